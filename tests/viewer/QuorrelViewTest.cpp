// quorrel-view --export as scripts run it: the files it writes and its exit status.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

// Exit code of the viewer, or -1 when it did not end normally; err holds its standard error.
struct Outcome {
    int status;
    QString err;
};

// Runs the viewer program whose path the build gives, with neither a platform setting nor a
// display inherited, so every export here must work without a screen.
Outcome View(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the export needs no platform of its own
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORREL_VIEW_PROGRAM), args);
    process.waitForFinished(60000);
    // A crash gives -1, which matches none of the statuses the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

class QuorrelViewTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding run1.lpt, a valid trace of 3200 points, and
    // bad.lpt, two bytes that are no trace.
    void SetUp() override {
        TraceBuilder().Block({.points = TraceBuilder::Curve(3200)}).Write(dir / "run1.lpt");
        WriteBytes(dir / "bad.lpt", {'x', 'y'});
    }
    // Names are resolved inside the test's temporary folder.
    QString Path(const char* name) const { return QString::fromStdString(dir / name); }
    TempDir dir;
};

TEST_F(QuorrelViewTest, ExportsWithNoDisplay) {
    // Band and carrier in the short suffix form; the PNG must have the size asked for.
    Outcome run = View({"--export", Path("a.png"), "--size", "640x400", "--band", "1k:1M",
                        "--carrier", "100M", Path("run1.lpt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(Path("a.png")).size(), QSize(640, 400));

    // The option also takes its value after "=".
    run = View({"--export=" + Path("a.svg"), Path("run1.lpt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(QSvgRenderer(Path("a.svg")).isValid());

    run = View({"--export", Path("a.pdf"), Path("run1.lpt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // rfind at position 0 checks that the file starts with the PDF header.
    EXPECT_EQ(ReadFile(dir / "a.pdf").rfind("%PDF-", 0), 0u);
    // With no --page the page is A4, which this MediaBox text shows; the Letter export below is
    // checked the same way.
    EXPECT_NE(ReadFile(dir / "a.pdf").find("/MediaBox [0 0 842"), std::string::npos);  // A4

    // A Letter page with a title; frequencies with their unit, as typed into the fields.
    run = View({"--export", Path("b.pdf"), "--page", "letter", "--title", "Run 1, board A",
                "--band", "1 kHz:1.5 MHz", "--carrier", "100 MHz", Path("run1.lpt")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_NE(ReadFile(dir / "b.pdf").find("/MediaBox [0 0 792"), std::string::npos);
}

// A failing trace gives status 1 and a message of program name, path and reason, yet the other
// trace is still drawn into the image.
TEST_F(QuorrelViewTest, FailingTraceIsReportedAndTheRestDrawn) {
    const Outcome run = View({"--export", Path("b.png"), Path("bad.lpt"), Path("run1.lpt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("quorrel-view: " + Path("bad.lpt") + ": "))
        << run.err.toStdString();
    EXPECT_FALSE(QImage(Path("b.png")).isNull());
}

// Trace paths in a workspace are resolved against the workspace's own folder, as the missing trace
// is reported under the temporary folder's path.
TEST_F(QuorrelViewTest, WorkspaceIsExportedWithItsMissingTracesNamed) {
    const std::string text = R"({"format": "quorrel-workspace", "version": 1,
        "traces": ["run1.lpt", "gone.lpt"], "band": {"from": "1k", "to": "1M"},
        "view": {"offset_hz": [100, 1e5], "level_db": [-150, -90]}})";
    WriteBytes(dir / "bench.json", std::vector<unsigned char>(text.begin(), text.end()));
    Outcome run = View({"--export", Path("w.png"), "--size", "640x400", Path("bench.json")});
    EXPECT_EQ(run.status, 1);
    // The missing trace is named exactly once in the errors.
    EXPECT_EQ(run.err.count(Path("gone.lpt")), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("quorrel-view: missing from the workspace: " + Path("gone.lpt")))
        << run.err.toStdString();
    // Status 1 for the missing trace, yet the image is still written at the size asked for.
    EXPECT_EQ(QImage(Path("w.png")).size(), QSize(640, 400));

    // Its normalisation and smoothing are drawn, not those the export would have by itself.
    const std::string settings = R"({"format": "quorrel-workspace", "version": 1,
        "traces": ["run1.lpt"], "carrier": "100M", "normalize_to": "1G", "smoothing": 2})";
    WriteBytes(dir / "set.json", std::vector<unsigned char>(settings.begin(), settings.end()));
    run = View({"--export", Path("s.svg"), Path("set.json")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QFile svg(Path("s.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The note in the SVG shows the workspace's normalisation and smoothing were used.
    EXPECT_TRUE(svg.readAll().contains("normalised to 1 GHz; smoothed over 2% of a decade"));

    // A file that is no workspace: said so, and nothing written.
    WriteBytes(dir / "bad.json", {'{', '"'});
    // Unreadable JSON gives status 1 and writes no file.
    run = View({"--export", Path("x.png"), Path("bad.json")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("quorrel-view: " + Path("bad.json") + ": not JSON"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.png")));

    const std::string empty = R"({"format": "quorrel-workspace", "version": 1, "traces": []})";
    WriteBytes(dir / "empty.json", std::vector<unsigned char>(empty.begin(), empty.end()));
    // A workspace with an empty trace list is refused the same way.
    run = View({"--export", Path("x.png"), Path("empty.json")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(Path("empty.json") + ": the workspace holds no trace"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.png")));
}

// Each of these argument lists must end with status 2 and the usage text, before anything is
// written.
TEST_F(QuorrelViewTest, UsageErrorsWriteNothing) {
    const std::vector<QStringList> cases = {
        {"--export", Path("c.png")},                                       // no trace
        {"--export", Path("c.gif"), Path("run1.lpt")},                     // unknown format
        {"--export", Path("c.png"), "--band", "1M:1k", Path("run1.lpt")},  // F1 above F2
        {"--export", Path("c.png"), "--band", "1k", Path("run1.lpt")},     // no F2
        {"--export", Path("c.png"), "--carrier", "1m", Path("run1.lpt")},  // no such suffix
        {"--export", Path("c.png"), "--size", "10x10", Path("run1.lpt")},
        {"--export", Path("c.png"), "--spot", "1k", Path("run1.lpt")},       // not an option here
        {"--export", Path("c.pdf"), "--size", "800x600", Path("run1.lpt")},  // a page instead
        {"--export", Path("c.png"), "--page", "A4", Path("run1.lpt")},       // for a PDF only
        {"--export", Path("c.pdf"), "--page", "A3", Path("run1.lpt")},
        {"--export"},
        {"--export", Path("c.png"), Path("a.json"), Path("b.JSON")},  // two workspaces
    };
    for (const QStringList& args : cases) {
        const Outcome run = View(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage: quorrel-view")) << args.join(' ').toStdString();
    }
    // No case may leave its output file behind, whatever its format.
    EXPECT_FALSE(QFile::exists(Path("c.png")));
    EXPECT_FALSE(QFile::exists(Path("c.gif")));
    EXPECT_FALSE(QFile::exists(Path("c.pdf")));
}

}  // namespace

}  // namespace quorrel

// What makes the viewer's results ready for a report: the clipboard, printing, Open Recent and
// workspaces, on the offscreen platform.

#include "viewer/ReportActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "viewer/FiguresPanel.h"
#include "viewer/PathBytes.h"
#include "viewer/RecentFiles.h"
#include "viewer/TraceChartView.h"
#include "viewer/TraceSet.h"
#include "viewer/ViewerWindow.h"

namespace quorrel {

namespace {

// Each test starts with two trace files in a temporary directory and an exposed 1000 by 640 window
// with messages turned off. One file sits in a subdirectory and has a comma in its name, so it
// tests quoting, relative paths and workspaces.
class ReportActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TraceBuilder()
            .Block({.points = TraceBuilder::Curve(40, 10.0, 1.0e7, -80.0, -160.0)})
            .Write(dir / "wide.lpt");
        // The subdirectory must exist before the second trace is written into it. Workspaces later
        // record that file as the relative path "sub/run, A.lpt".
        std::filesystem::create_directory(dir.Path() / "sub");
        TraceBuilder()
            .Block({.points = TraceBuilder::Curve(25, 1.0e3, 1.0e5, -110.0, -140.0)})
            .Write(dir / "sub/run, A.lpt");  // a comma: quoted in CSV, one field in TSV
        window.SetMessagesShown(false);
        window.resize(1000, 640);
        // The window is shown and awaited until exposed so the chart has its real size. CopyPlot's
        // image is checked against that size, and PaintPage draws from it.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Joins a name onto the temporary directory. It is also used for files that are never written,
    // such as "absent.json".
    QString Path(const char* name) const { return QString::fromStdString(dir / name); }

    // Opens both traces in one call, then sets the band to 1k to 100k and the carrier to 100M.
    // processEvents lets the panel recompute its figures before a test reads them; the workspace
    // tests expect these three texts back.
    void OpenBoth(ViewerWindow& into) {
        ASSERT_TRUE(into.OpenFiles({Path("wide.lpt"), Path("sub/run, A.lpt")}));
        into.Panel()->SetBandText(QStringLiteral("1k"), QStringLiteral("100k"));
        into.Panel()->SetCarrierText(QStringLiteral("100M"));
        QApplication::processEvents();
    }

    // The paths of the window's traces in their order, so two windows can be compared trace for
    // trace.
    QStringList Traces(const ViewerWindow& shown) const {
        QStringList paths;
        for (int i = 0; i < shown.TraceCount(); ++i) paths.push_back(shown.TracePath(i));
        return paths;
    }

    TempDir dir;
    ViewerWindow window;
};

TEST_F(ReportActionsTest, CopiesThePlotAsShownAndTheFiguresAsTabSeparatedRows) {
    ReportActions& report = *window.Report();
    QString error;
    // With no trace open, CopyFigures fails and fills the error text. The later success calls
    // reuse the same error string.
    EXPECT_FALSE(report.CopyFigures(&error));  // nothing open
    EXPECT_EQ(error, QStringLiteral("no trace is open"));
    OpenBoth(window);

    ASSERT_TRUE(report.CopyPlot(&error)) << error.toStdString();
    const QImage image = QApplication::clipboard()->image();
    // The clipboard image has the chart widget's size, so the plot is copied at its on-screen size
    // and not at some other resolution.
    EXPECT_EQ(image.size(), window.Chart()->size());
    // The first trace's colour is on it.
    const QColor color = window.Chart()->Series(0)->color();
    // Every second row is scanned for a pixel of exactly the first series' colour. The scan stops
    // at the first hit.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; y += 2) {
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y) == color;
    }
    EXPECT_TRUE(drawn);

    ASSERT_TRUE(report.CopyFigures(&error)) << error.toStdString();
    ASSERT_TRUE(window.ExportFigures(Path("figures.csv"), &error));
    const QStringList csv =
        QString::fromStdString(ReadFile(dir / "figures.csv")).split('\n', Qt::SkipEmptyParts);
    const QStringList tsv = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // Three lines each: the header, then one row per trace, in opening order.
    ASSERT_EQ(tsv.size(), 3);
    ASSERT_EQ(csv.size(), 3);
    // The header and the plain trace's row are the CSV's with tabs for commas; the quoted name
    // is one field, unquoted.
    EXPECT_EQ(tsv[0], QString(csv[0]).replace(',', '\t'));
    EXPECT_EQ(tsv[1], QString(csv[1]).replace(',', '\t'));
    // The comma name's row is split on tabs; it must have as many fields as the header. The
    // remaining fields are compared with the CSV row after its quoted name. For the CSV row
    // "…/sub/run, A.lpt",x,y, indexOf("\",") finds the closing quote, and adding 2 skips the quote
    // and the comma, leaving x,y.
    const QStringList quoted = tsv[2].split('\t');
    EXPECT_EQ(quoted.size(), tsv[0].split('\t').size());
    EXPECT_EQ(quoted.front(), Path("sub/run, A.lpt"));
    EXPECT_EQ(quoted.mid(1).join(','), csv[2].mid(csv[2].indexOf("\",") + 2));
}

TEST_F(ReportActionsTest, PrintedPageHoldsThePlotAndTheFigures) {
    OpenBoth(window);
    ReportActions& report = *window.Report();

    // Drawn onto an image: the plot above with the traces' colours, the figures' rows below.
    QImage page(800, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QString error;
    {
        QPainter painter(&page);
        report.PaintPage(painter, QRectF(0, 0, 800, 1100), &error);
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // With a valid colour, a pixel must match it exactly. An invalid QColor() instead matches any
    // dark pixel (lightness under 60), which is how the table's text is found.
    const auto inked = [&page](int fromY, int toY, const QColor& color) {
        for (int y = fromY; y < toY; ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor pixel = page.pixelColor(x, y);
                if (color.isValid() ? pixel == color : pixel.lightness() < 60) return true;
            }
        }
        return false;
    };
    const int plotBottom = 500;  // 800 wide at the plot's proportions
    EXPECT_TRUE(inked(0, plotBottom, window.Chart()->Series(0)->color()));
    EXPECT_TRUE(inked(0, plotBottom, window.Chart()->Series(1)->color()));
    // A 5-pixel gap below the plot keeps its axes and edge out of the table's band.
    EXPECT_TRUE(inked(plotBottom + 5, 700, QColor()));  // the table's text
    // Below y 750 the page stays white, so the table ends well above the page's foot.
    EXPECT_FALSE(inked(750, 1100, QColor()));           // and nothing further down

    // Printed to a PDF file: one page, and its text holds the figures.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("printed.pdf"));
    ASSERT_TRUE(report.Print(printer, &error)) << error.toStdString();
    const std::string pdf = ReadFile(dir / "printed.pdf");
    // A PDF file begins with "%PDF-". "/Count 1" in its page tree means one page.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without pdftotext on the PATH, the test ends here, having checked only the page count.
    if (pdftotext.isEmpty()) return;  // the text is read where a reader of PDFs is at hand
    QProcess reader;
    // "-" makes pdftotext write the text to standard output, which is read below.
    reader.start(pdftotext, {Path("printed.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    // The figure texts come from the panel itself, so the PDF must show them formatted exactly as
    // the panel does.
    for (const QString& expected :
         {QStringLiteral("Integrated"), QStringLiteral("Residual FM"), QStringLiteral("wide.lpt"),
          QStringLiteral("run, A.lpt"), window.Panel()->FigureText(0, QStringLiteral("integrated")),
          window.Panel()->FigureText(1, QStringLiteral("jitter"))}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
}

TEST_F(ReportActionsTest, RecentListsTheLastOpenedNewestFirstAndOpensThem) {
    // Ten traces, one a name that is not UTF-8, opened one at a time; then the second again.
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        // Index 3 gets the byte 0xFF, a name that is not UTF-8. PathBytes::FromBytes turns it into
        // a QString path that opens that exact file.
        std::string name = i == 3 ? "r\xFF" : "r";  // one name that is not UTF-8
        name += std::to_string(i);
        name += ".lpt";
        TraceBuilder().Block({.points = TraceBuilder::Curve(10)}).Write(dir / name);
        paths.push_back(PathBytes::FromBytes(dir / name));
        ASSERT_TRUE(window.OpenFiles({paths.back()}));
    }
    // paths[1] is removed and then reopened; the reopen moves it to the front. The list holds
    // eight entries, so paths[2] and paths[0], the oldest, have dropped off.
    window.RemoveTrace(1);
    ASSERT_TRUE(window.OpenFiles({paths[1]}));
    const QStringList expected = {paths[1], paths[9], paths[8], paths[7],
                                  paths[6], paths[5], paths[4], paths[3]};
    EXPECT_EQ(RecentFiles::List(), expected);

    // The menu lists them so, and an entry opens its file; a saved workspace comes first.
    QAction* recent = window.Action(QStringLiteral("Open Recent"));
    ASSERT_NE(recent, nullptr);
    QMenu* menu = recent->menu();
    ASSERT_NE(menu, nullptr);
    // The menu fills its entries on aboutToShow. The signal is emitted by hand because the menu is
    // never popped up.
    emit menu->aboutToShow();
    ASSERT_GE(menu->actions().size(), 8);
    // The eighth entry is paths[3]. Its 0xFF byte appears in the entry's text as the escape
    // "\xFF".
    EXPECT_TRUE(menu->actions()[7]->text().endsWith("r\\xFF3.lpt"))
        << menu->actions()[7]->text().toStdString();
    QString error;
    // Saving the workspace puts bench.json at the front. The menu then reads bench.json, paths[1],
    // paths[9], and so on, which is why index 2 below is paths[9].
    ASSERT_TRUE(window.Report()->SaveWorkspace(Path("bench.json"), &error)) << error.toStdString();
    while (window.TraceCount() > 0) window.RemoveTrace(0);
    emit menu->aboutToShow();
    menu->actions()[2]->trigger();  // paths[9]
    ASSERT_EQ(window.TraceCount(), 1);
    EXPECT_EQ(window.TracePath(0), paths[9]);
    EXPECT_EQ(RecentFiles::List().mid(0, 2), QStringList({paths[9], Path("bench.json")}));

    // A workspace opened from it is listed, not the traces it opens.
    emit menu->aboutToShow();
    // Now the list starts paths[9], bench.json, so index 1 is the workspace. It reopens the ten
    // traces it saved, yet only bench.json moves to the front.
    menu->actions()[1]->trigger();
    EXPECT_EQ(window.TraceCount(), 10);
    EXPECT_EQ(RecentFiles::List().mid(0, 2), QStringList({Path("bench.json"), paths[9]}));
}

TEST_F(ReportActionsTest, WorkspaceReopensTracesSettingsAndViewInAFreshWindow) {
    OpenBoth(window);
    window.SetTraceVisible(1, false);
    const std::string limit = "10,-110\n100,-110\n";
    // A two-row limit CSV that is loaded as the mask and later saved by its path relative to the
    // workspace.
    WriteBytes(dir / "limit.csv", std::vector<unsigned char>(limit.begin(), limit.end()));
    QString error;
    ASSERT_TRUE(window.LoadMask(Path("limit.csv"), &error)) << error.toStdString();
    window.Panel()->SetNormaliseText(QStringLiteral("1G"));
    TraceSet* set = window.Traces();
    // Trace 1 becomes the reference with the difference shown, and smoothing is 0.02. Two markers
    // are added: 2 kHz on trace 0 and 50 kHz on trace 1. Each of these must survive the round
    // trip.
    set->SetReference(1);
    set->SetDifference(true);
    set->SetSmoothing(0.02);
    ASSERT_TRUE(set->AddMarker(0, 2e3) && set->AddMarker(1, 5e4));
    QApplication::processEvents();
    // An explicit view, compared after reopening as the offset and level ranges.
    window.Chart()->SetRanges(100, 2e5, -150, -90);
    ASSERT_TRUE(window.Report()->SaveWorkspace(Path("bench.json"), &error)) << error.toStdString();
    const std::string text = ReadFile(dir / "bench.json");
    // Paths are written relative to the workspace file's directory. Smoothing is written as 2.0
    // where the set holds 0.02.
    for (const char* written : {"\"path\": \"sub/run, A.lpt\"", "\"mask\": \"limit.csv\"",
                                "\"normalize_to\": \"1G\"", "\"smoothing\": 2.0"}) {
        EXPECT_NE(text.find(written), std::string::npos) << written << "\n" << text;
    }

    // Opened in a fresh window that shows another trace: the workspace takes its place.
    ViewerWindow fresh;
    fresh.SetMessagesShown(false);
    fresh.resize(900, 600);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    TraceBuilder().Block({.points = TraceBuilder::Curve(10)}).Write(dir / "other.lpt");
    // The fresh window already shows other.lpt. After OpenWorkspace its traces equal the saved
    // window's, so other.lpt is gone.
    ASSERT_TRUE(fresh.OpenFiles({Path("other.lpt")}));
    ASSERT_TRUE(fresh.Report()->OpenWorkspace(Path("bench.json"), &error)) << error.toStdString();
    EXPECT_TRUE(fresh.Report()->MissingTraces().isEmpty());
    EXPECT_EQ(Traces(fresh), Traces(window));
    EXPECT_TRUE(fresh.Chart()->TraceVisible(0));
    EXPECT_FALSE(fresh.Chart()->TraceVisible(1));
    EXPECT_EQ(fresh.Panel()->FromField()->text(), QStringLiteral("1k"));
    EXPECT_EQ(fresh.Panel()->ToField()->text(), QStringLiteral("100k"));
    EXPECT_EQ(fresh.Panel()->CarrierField()->text(), QStringLiteral("100M"));
    const auto [fromHz, toHz] = fresh.Chart()->OffsetRange();
    const auto [fromDb, toDb] = fresh.Chart()->LevelRange();
    EXPECT_NEAR(fromHz, 100, 1e-6);
    // Wider tolerance at 2e5 than at 100, in proportion to the value's size.
    EXPECT_NEAR(toHz, 2e5, 1e-3);
    EXPECT_NEAR(fromDb, -150, 1e-9);
    EXPECT_NEAR(toDb, -90, 1e-9);
    EXPECT_EQ(fresh.Panel()->FigureText(0, QStringLiteral("jitter")),
              window.Panel()->FigureText(0, QStringLiteral("jitter")));
    const TraceSet* reopened = fresh.Traces();
    EXPECT_EQ(fresh.Panel()->NormaliseField()->text(), QStringLiteral("1G"));
    EXPECT_EQ(reopened->ShiftDb(), set->ShiftDb());
    ASSERT_TRUE(reopened->Mask());
    EXPECT_EQ(reopened->MaskPath(), Path("limit.csv"));
    EXPECT_EQ(fresh.Panel()->VerdictText(0), window.Panel()->VerdictText(0));
    EXPECT_EQ(reopened->Reference(), 1);
    EXPECT_TRUE(reopened->Difference());
    // The exact compare holds after the value is written as 2.0 and read back.
    EXPECT_EQ(reopened->Smoothing(), 0.02);
    // The menu's check marks follow the reopened settings, not only the trace set.
    EXPECT_TRUE(fresh.Action(QStringLiteral("Smoothing 2%"))->isChecked());
    EXPECT_FALSE(fresh.Action(QStringLiteral("Smoothing Off"))->isChecked());
    EXPECT_TRUE(fresh.Action(QStringLiteral("Show Difference"))->isChecked());
    EXPECT_EQ(fresh.Panel()->MarkerLines(), window.Panel()->MarkerLines());
    ASSERT_EQ(reopened->Markers().size(), 2u);
    EXPECT_EQ(reopened->Markers()[1].trace, 1);
    EXPECT_EQ(reopened->Markers()[1].offsetHz, 5e4);

    // File > Open takes a workspace as it takes a trace.
    ViewerWindow third;
    third.SetMessagesShown(false);
    // Open, given a .json file, opens it as a workspace, even in a window that was never shown.
    third.Report()->Open({Path("bench.json")});
    EXPECT_EQ(Traces(third), Traces(window));
}

TEST_F(ReportActionsTest, WorkspaceWithAMissingTraceOrMaskOpensTheRestAndNamesThem) {
    OpenBoth(window);
    const std::string limit = "10,-110\n100,-110\n";
    WriteBytes(dir / "limit.csv", std::vector<unsigned char>(limit.begin(), limit.end()));
    QString error;
    ASSERT_TRUE(window.LoadMask(Path("limit.csv"), &error)) << error.toStdString();
    // The reference and a marker on the second trace, which becomes the first when the first
    // is missing; the marker on the missing trace goes with it.
    window.Traces()->SetReference(1);
    ASSERT_TRUE(window.Traces()->AddMarker(0, 2e3) && window.Traces()->AddMarker(1, 5e4));
    ASSERT_TRUE(window.Report()->SaveWorkspace(Path("bench.json"), &error));
    // The files are removed after saving, so the workspace still names them.
    std::filesystem::remove(dir.Path() / "wide.lpt");
    std::filesystem::remove(dir.Path() / "limit.csv");

    ViewerWindow fresh;
    fresh.SetMessagesShown(false);
    ASSERT_TRUE(fresh.Report()->OpenWorkspace(Path("bench.json"), &error));
    EXPECT_EQ(Traces(fresh), QStringList{Path("sub/run, A.lpt")});
    const QStringList missing = fresh.Report()->MissingTraces();
    // One entry per missing file, the trace first and then the mask, each as "path: reason".
    ASSERT_EQ(missing.size(), 2);
    EXPECT_TRUE(missing[0].startsWith(Path("wide.lpt") + ": ")) << missing[0].toStdString();
    EXPECT_TRUE(missing[1].startsWith(Path("limit.csv") + ": ")) << missing[1].toStdString();
    const QString status = fresh.statusBar()->currentMessage();
    EXPECT_TRUE(status.contains("without 2 of its files")) << status.toStdString();
    EXPECT_TRUE(status.contains(Path("wide.lpt"))) << status.toStdString();
    EXPECT_FALSE(fresh.Traces()->Mask());
    EXPECT_EQ(fresh.Traces()->Reference(), 0);
    ASSERT_EQ(fresh.Traces()->Markers().size(), 1u);
    EXPECT_EQ(fresh.Traces()->Markers()[0].trace, 0);
    EXPECT_EQ(fresh.Traces()->Markers()[0].offsetHz, 5e4);
}

TEST_F(ReportActionsTest, BadWorkspaceFileIsRefusedAndTheWindowKeepsWhatItShows) {
    OpenBoth(window);
    struct Case {
        const char* name;
        std::string text;  // none: the file is not there
        const char* error;
    };
    // An empty text means the file is not written. cut.json is cut off mid-array. other.json is
    // valid JSON but lacks the workspace format field.
    const std::vector<Case> cases = {
        {"absent.json", "", "no such file"},
        {"cut.json", "{\"format\": \"quorrel-workspace\", \"version\": 1, \"traces\": [",
         "not JSON"},
        {"other.json", "{\"name\": \"run1\"}", "not a Quorrel workspace"},
    };
    for (const Case& c : cases) {
        if (!c.text.empty()) {
            WriteBytes(dir / c.name, std::vector<unsigned char>(c.text.begin(), c.text.end()));
        }
        QString error;
        EXPECT_FALSE(window.Report()->OpenWorkspace(Path(c.name), &error)) << c.name;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.name;
        // After each failure the window still shows both traces and the carrier set by OpenBoth.
        EXPECT_EQ(window.TraceCount(), 2) << c.name;
        EXPECT_EQ(window.Panel()->CarrierField()->text(), QStringLiteral("100M"));
        EXPECT_EQ(window.statusBar()->currentMessage(),
                  "Could not open the workspace " + Path(c.name) + ": " + c.error);
    }
    // File > Open goes the same way.
    window.statusBar()->clearMessage();
    window.Report()->Open({Path("other.json")});
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "Could not open the workspace " + Path("other.json") + ": not a Quorrel workspace");
}

}  // namespace

}  // namespace quorrel

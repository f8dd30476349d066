// The viewer's dialogs, played as a user plays them: File > Open with several traces whose
// extensions differ in case, File > Export Plot as PNG at a chosen size, a trace that fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include "core/Utf8Path.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "tests/ui/ModalDriver.h"
#include "viewer/ViewerWindow.h"

namespace quorrel {

namespace {

// Fixture: a.lpt and B.LPT are readable traces whose extensions differ in case, and c.lpt holds
// plain text and fails to open. The window is shown and exposed before each test, so the dialogs
// it opens have a visible parent for ModalDriver to play.
class ViewerDialogsTest : public ::testing::Test {
protected:
    // Each trace comes from TraceBuilder: 50 points in a.lpt and 60 in B.LPT.
    void SetUp() override {
        TraceBuilder().Block({.points = TraceBuilder::Curve(50)}).Write(dir / "a.lpt");
        TraceBuilder().Block({.points = TraceBuilder::Curve(60)}).Write(dir / "B.LPT");
        WriteBytes(dir / "c.lpt", {'t', 'e', 'x', 't'});
        window.resize(1000, 640);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Passes only if the driver handled every dialog it was told to expect and recorded no
    // problems. Any problems are joined one per line into the failure message.
    void ExpectDone(const ModalDriver& driver) {
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }

    TempDir dir;
    // The members are built in order, so dir already exists when folder is taken from its path as
    // UTF-8.
    QString folder = QString::fromStdString(Utf8Path::FromPath(dir.Path()));
    ViewerWindow window;
};

TEST_F(ViewerDialogsTest, OpenTakesSeveralTracesWhateverTheCaseOfTheirNames) {
    QStringList filters;
    bool caseSensitive = true;
    ModalDriver driver;
    // Quoted names in the file-name text select both files in one go. The callback only records
    // the dialog's settings; the driver types the names and accepts.
    driver.FileDialog(folder, QStringLiteral("\"a.lpt\" \"B.LPT\""), [&](QFileDialog& open) {
        filters = open.nameFilters();
        // With CaseSensitive unset, the *.lpt filter also lists B.LPT.
        caseSensitive = open.filter().testFlag(QDir::CaseSensitive);
        EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFiles);
        EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
    });
    window.Action(QStringLiteral("Open"))->trigger();
    ExpectDone(driver);
    EXPECT_EQ(filters, QStringList({QStringLiteral("Traces and Workspaces (*.lpt *.json)"),
                                    QStringLiteral("Binary Trace Files (*.lpt)"),
                                    QStringLiteral("Workspaces (*.json)")}));
    EXPECT_FALSE(caseSensitive);
    ASSERT_EQ(window.TraceCount(), 2);
    // The title lists the file names in the order they were opened.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorrel Viewer - a.lpt, B.LPT"));

    // The next dialog starts in the folder of the last one.
    QString started;
    // CancelFileDialog records the starting folder, then cancels, so nothing is opened.
    ModalDriver again;
    again.CancelFileDialog([&](QFileDialog& open) { started = open.directory().absolutePath(); });
    window.Action(QStringLiteral("Open"))->trigger();
    ExpectDone(again);
    // Both sides go through absolutePath so that different spellings of the same folder compare
    // equal.
    EXPECT_EQ(started, QDir(folder).absolutePath());
}

TEST_F(ViewerDialogsTest, SaveWorkspaceSuggestsANameByTheTraceAndOpenTakesItBack) {
    // The suggested workspace name is built from this single trace's base name.
    ASSERT_TRUE(window.OpenFiles({folder + QStringLiteral("/a.lpt")}));
    QString suggested;
    ModalDriver save;
    // fileNameEdit is the file-name field of Qt's own file dialog. Its text is the name the window
    // suggested before the driver typed "bench".
    save.FileDialog(folder, QStringLiteral("bench"), [&](QFileDialog& dialog) {
        suggested = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    });
    window.Action(QStringLiteral("Save Workspace"))->trigger();
    ExpectDone(save);
    EXPECT_EQ(suggested, QStringLiteral("a-workspace.json"));
    // "bench" was typed without an extension and is saved as bench.json. If the file is missing,
    // the status bar's message is shown to explain why.
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/bench.json")))
        << window.statusBar()->currentMessage().toStdString();

    // File > Open with the workspace and another trace: the workspace's trace, then the other.
    window.RemoveTrace(0);
    // The window is empty here, so the a.lpt it ends up with must come from the workspace. The
    // workspace's trace comes first, then the trace named beside it.
    ModalDriver open;
    open.FileDialog(folder, QStringLiteral("\"bench.json\" \"B.LPT\""));
    window.Action(QStringLiteral("Open"))->trigger();
    ExpectDone(open);
    ASSERT_EQ(window.TraceCount(), 2);
    EXPECT_TRUE(window.TracePath(0).endsWith(QStringLiteral("/a.lpt")));
    EXPECT_TRUE(window.TracePath(1).endsWith(QStringLiteral("/B.LPT")));
}

TEST_F(ViewerDialogsTest, FailingTraceIsNamedWithItsReasonInAMessage) {
    // With messages shown, a failure opens a QMessageBox that the driver must find and accept.
    // Otherwise the call would not return.
    window.SetMessagesShown(true);
    QString details;
    ModalDriver driver;
    // The box's informative text is kept so it can be compared with LastFailures.
    driver.Expect(
        QStringLiteral("the failure message"),
        [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            details = box->informativeText();
            box->accept();
        });
    // OpenFiles returns false when any file fails, but the files that can be read are still
    // opened: one trace here.
    EXPECT_FALSE(window.OpenFiles({folder + "/a.lpt", folder + "/c.lpt"}));
    ExpectDone(driver);
    EXPECT_EQ(window.TraceCount(), 1);
    EXPECT_EQ(details, window.LastFailures().join('\n'));
    // Each failure line starts with the full path, then ": ", then the reader's reason.
    EXPECT_TRUE(details.startsWith(folder + "/c.lpt: "));
}

TEST_F(ViewerDialogsTest, ExportPlotAsPngAtTheSizeChosen) {
    ASSERT_TRUE(window.OpenFiles({folder + "/a.lpt"}));
    ModalDriver driver;
    // Two dialogs follow each other: the file dialog, then the size dialog. The size dialog is
    // recognised as the widget with exactly two spin boxes.
    driver.FileDialog(folder, QStringLiteral("plot.png"))
        .Expect(
            QStringLiteral("the PNG size"),
            [](QWidget* w) { return w->findChildren<QSpinBox*>().size() == 2; },
            [](QWidget* w) {
                // The first spin box is the width and the second the height, as the 640 × 360
                // image read back confirms.
                const QList<QSpinBox*> sides = w->findChildren<QSpinBox*>();
                sides[0]->setValue(640);
                sides[1]->setValue(360);
                w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
    window.Action(QStringLiteral("Export Plot"))->trigger();
    ExpectDone(driver);
    // The PNG is loaded back so that its real pixel size is checked.
    EXPECT_EQ(QImage(folder + "/plot.png").size(), QSize(640, 360));
}

TEST_F(ViewerDialogsTest, OpenAndExportKeepTheirFoldersApartAndExportsSuggestAName) {
    // `out` is a second folder, so the test can tell whether the Open and Export dialogs remember
    // different folders.
    const QString out = folder + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    ModalDriver open;
    open.FileDialog(folder, QStringLiteral("\"B.LPT\""));
    window.Action(QStringLiteral("Open"))->trigger();
    ExpectDone(open);
    ASSERT_EQ(window.TraceCount(), 1);

    // The first export starts where the trace lies, named after it; it goes elsewhere, as a
    // PDF on a Letter page with a title.
    QString started, suggested;
    // The export's file dialog starts in the trace's folder with a name built from the trace. The
    // driver writes into `out` instead. The following options dialog is recognised by its page
    // combo box, and it sets a title and a Letter page.
    ModalDriver exportPlot;
    exportPlot
        .FileDialog(out, QStringLiteral("B.pdf"),
                    [&](QFileDialog& dialog) {
                        started = dialog.directory().absolutePath();
                        suggested =
                            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                    })
        .Expect(
            QStringLiteral("the export's title and page"),
            [](QWidget* w) { return w->findChild<QComboBox*>() != nullptr; },
            [](QWidget* w) {
                w->findChild<QLineEdit*>(QStringLiteral("title"))->setText(QStringLiteral("Run B"));
                auto* page = w->findChild<QComboBox*>();
                // MatchStartsWith finds the entry whose text begins with "Letter", whatever
                // follows in its label.
                page->setCurrentIndex(
                    page->findText(QStringLiteral("Letter"), Qt::MatchStartsWith));
                w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
    window.Action(QStringLiteral("Export Plot"))->trigger();
    ExpectDone(exportPlot);
    EXPECT_EQ(started, QDir(folder).absolutePath());
    // The suggestion is the trace's base name with .png, even though a PDF is then chosen.
    EXPECT_EQ(suggested, QStringLiteral("B.png"));
    // If the PDF cannot be opened, this gives an empty array, so the check below fails instead of
    // crashing.
    const QByteArray pdf = [&] {
        QFile file(out + QStringLiteral("/B.pdf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // A landscape Letter page is 792 points wide.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 792"));

    // Each dialog goes back to its own folder.
    QString openStarted, figuresStarted, figuresSuggested;
    // After the export, Open still starts in the trace's folder.
    ModalDriver again;
    again.CancelFileDialog(
        [&](QFileDialog& dialog) { openStarted = dialog.directory().absolutePath(); });
    window.Action(QStringLiteral("Open"))->trigger();
    ExpectDone(again);
    ModalDriver figures;
    // Export Figures starts in `out`, where the last export went. Exports share one folder,
    // separate from Open's, and the figures file name is built from the trace.
    figures.CancelFileDialog([&](QFileDialog& dialog) {
        figuresStarted = dialog.directory().absolutePath();
        figuresSuggested = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    });
    window.Action(QStringLiteral("Export Figures"))->trigger();
    ExpectDone(figures);
    EXPECT_EQ(openStarted, QDir(folder).absolutePath());
    EXPECT_EQ(figuresStarted, QDir(out).absolutePath());
    EXPECT_EQ(figuresSuggested, QStringLiteral("B-figures.csv"));
}

}  // namespace

}  // namespace quorrel

/*
 * Runs the converter dialog end to end in a fixture. SetUp writes three valid traces with
 * mixed-case extensions, a three-byte BAD.LPT and a text file into a fresh folder, then shows a
 * TestDialog. Each test feeds the dialog a selection through a real file dialog handled by a
 * ModalDriver, through the dialog's script, or by drag and drop. It lets the run reach its end or
 * holds it at a Gate, then checks the log's text, tooltips, colours and menus, the signals sent
 * and the CSV files on disk. Expected logs are written with CR LF and passed through Shown before
 * they are compared with LogText.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>

#include "core/CTraceData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/TestDialog.h"

namespace quorrel {

using namespace ResourceIds;
namespace fs = std::filesystem;

namespace {

// TempDir paths are UTF-8, so fromStdString keeps the folder's non-Latin letters intact.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Each CSV checked must start with this line; rfind(header, 0) == 0 tests that prefix and nothing
// else.
const char kCsvHeader[] = "X (Hz),Y (dB/Hz)\r\n";

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QObject& target, QEvent::Type type) : type_(type) {
        // The filter is in place from construction on, so only events after it are counted.
        target.installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        // Returning false lets every event go on to the widget; the counter only watches.
        return false;
    }

private:
    QEvent::Type type_;
};

class ConvertRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mixed-case extensions check that .LPT matches in any case. BAD.LPT holds three
        // bytes, fewer than a header, and notes.txt is no trace at all.
        for (const char* name : {"run1.lpt", "run2.LPT", "run3.lpt"}) {
            TraceBuilder().Block({.points = TraceBuilder::Curve(4)}).Write(dir / name);
        }
        WriteBytes(dir / "BAD.LPT", {1, 2, 3});
        WriteBytes(dir / "notes.txt", {'h', 'i'});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // Clicks Convert and handles events until the run has ended.
    void ClickConvert() {
        QTest::mouseClick(dialog.Get(IDC_CONVERT), Qt::LeftButton);
        EXPECT_TRUE(dialog.WaitForRunEnd());
    }
    // Clicks Convert and comes back while the run goes on.
    void ClickConvertAndGoOn() { QTest::mouseClick(dialog.Get(IDC_CONVERT), Qt::LeftButton); }
    void ClickCheckBox() { QTest::mouseClick(dialog.Get(IDC_NO_PROMPT), Qt::LeftButton); }

    void ExpectDriverDone(const ModalDriver& driver) {
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }

    QPlainTextEdit* Log() { return static_cast<QPlainTextEdit*>(dialog.Get(IDC_LOG)); }
    // Whether the log's line `line` (counted from 0) is wholly in view.
    bool LineInView(int line) {
        const QTextCursor at(Log()->document()->findBlockByNumber(line));
        // Compares the cursor rectangle at the line's start with the viewport, so a line that is
        // partly cut off counts as out of view.
        return Log()->viewport()->rect().contains(Log()->cursorRect(at));
    }
    // The log's last line with text.
    int LastTextLine() {
        // The log ends with CR LF, which leaves an empty last block; the loop walks back to the
        // last line with text.
        QTextBlock block = Log()->document()->lastBlock();
        while (block.isValid() && block.text().isEmpty()) block = block.previous();
        return block.blockNumber();
    }
    // A point on the log's line `line` (counted from 0), scrolled into view.
    QPoint PointOnLine(int line) {
        QTextCursor at(Log()->document()->findBlockByNumber(line));
        Log()->setTextCursor(at);
        Log()->ensureCursorVisible();
        // Moves 8 px right of the cursor rectangle's centre, onto the line's first characters.
        return Log()->cursorRect(at).center() + QPoint(8, 0);
    }
    // The tooltip that hovering the log's line `line` shows, or an empty text.
    QString TooltipOver(int line) {
        // Tooltips show at once, and the last one is gone first.
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
        // Hides any earlier tooltip and waits until it is gone, so a stale tooltip is not read as
        // this line's.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kRunTimeoutMs));

        const QPoint pos = PointOnLine(line);
        // A ToolTip help event is what hovering produces; sending it directly skips the hover
        // delay.
        QHelpEvent help(QEvent::ToolTip, pos, Log()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(Log()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Declaration order matters: folder is built from dir's path, and dialog is destroyed first,
    // before dir removes the folder and its files.
    TempDir dir;
    std::string folder = dir.Path().string();
    TestDialog dialog;
};

TEST_F(ConvertRunTest, AutomaticRunThroughTheOpenDialog) {
    QFileDialog* seen = nullptr;
    QStringList listed;
    ModalDriver driver;
    // The driver answers the open dialog with the folder and two quoted names, after running the
    // check below on it.
    driver.FileDialog(
        Q(folder), QStringLiteral("\"run1.lpt\" \"BAD.LPT\""), [&](QFileDialog& open) {
            seen = &open;
            EXPECT_EQ(open.parentWidget(), &dialog);
            EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFiles);
            EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(open.nameFilters(),
                      QStringList{QStringLiteral("Binary Trace Files (*.LPT)")});
            auto* edit = open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The file-name field starts with the filter pattern, leading space included.
            EXPECT_EQ(edit->text(), QStringLiteral(" *.LPT"));
            // The filter matches names in any case and hides the rest.
            open.setDirectory(Q(folder));
            auto* view = open.findChild<QListView*>(QStringLiteral("listView"));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 4; }));
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
                listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
            }
        });
    ClickConvert();
    ExpectDriverDone(driver);
    ASSERT_NE(seen, nullptr);
    // Sorted so the check does not rest on the model's order. notes.txt is hidden, while .lpt and
    // .LPT names both show.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("BAD.LPT"), QStringLiteral("run1.lpt"),
                                   QStringLiteral("run2.LPT"), QStringLiteral("run3.lpt")}));

    // Load lines show the path as selected, and save lines show the upper-cased folder and name
    // with .csv. A failed load writes no save line. Each file ends with a blank line, and one more
    // blank line comes before the summary.
    const std::string expected = "Loading: " + folder +
                                 "/run1.lpt...Done\r\nSaving: " + Upper(folder) +
                                 "/RUN1.csv...Done\r\n\r\nLoading: " + folder +
                                 "/BAD.LPT...Fail!\r\n\r\n\r\n2 file(s) processed with 1 "
                                 "error(s). Operation Completed.\r\n";
    EXPECT_EQ(dialog.LogText(), Shown(expected));
    ASSERT_TRUE(fs::exists(dir / "RUN1.csv"));
    EXPECT_EQ(ReadFile(dir / "RUN1.csv").rfind(kCsvHeader, 0), 0u);
    // A trace that failed to load has no output.
    EXPECT_FALSE(fs::exists(dir / "BAD.csv"));
}

TEST_F(ConvertRunTest, PromptRunThroughTheRealSaveDialog) {
    fs::create_directory(dir.Path() / "out");
    const std::string out = folder + "/out";
    WriteBytes(out + "/second.csv", {'o', 'l', 'd'});
    // NoPrompt starts true, so one click turns prompting on.
    ClickCheckBox();
    ASSERT_FALSE(dialog.NoPrompt());

    QFileDialog* firstSave = nullptr;
    ModalDriver driver;
    // The dialogs come in order: the open dialog, a save for each trace, and the overwrite
    // question for second.csv.
    driver.FileDialog(Q(folder), QStringLiteral("\"run1.lpt\" \"run2.LPT\""))
        .FileDialog(Q(out), QStringLiteral("first"),  // no extension: ".csv" is added
                    [&](QFileDialog& save) {
                        firstSave = &save;
                        EXPECT_EQ(save.windowTitle(),
                                  Q("Save conversion for '" + Upper(folder) + "/RUN1.LPT' as ..."));
                        EXPECT_EQ(save.parentWidget(), &dialog);
                        EXPECT_TRUE(save.testOption(QFileDialog::DontUseNativeDialog));
                        EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
                        EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
                        EXPECT_EQ(save.nameFilters(),
                                  QStringList{QStringLiteral("Comma Seperated (*.CSV)")});
                        auto* edit = save.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                        EXPECT_TRUE(edit->text().isEmpty());
                        // The user sees the load's outcome before being asked.
                        EXPECT_EQ(dialog.ControlText(),
                                  Q("Loading: " + folder + "/run1.lpt...Done\n"));
                    })
        .FileDialog(Q(out), QStringLiteral("second.csv"),
                    [&](QFileDialog& save) {
                        EXPECT_EQ(&save, firstSave);  // one save dialog for the whole run
                        EXPECT_EQ(save.windowTitle(),
                                  Q("Save conversion for '" + Upper(folder) + "/RUN2.LPT' as ..."));
                    })
        .MessageBox(QStringLiteral("already exists"), QStringLiteral("Yes"));
    ClickConvert();
    ExpectDriverDone(driver);

    // With prompting, the Saving line shows the name as chosen, not the full path.
    const std::string expected =
        "Loading: " + folder +
        "/run1.lpt...Done\r\nSaving: first.csv...Done\r\n\r\n"
        "Loading: " +
        folder +
        "/run2.LPT...Done\r\nSaving: second.csv...Done\r\n\r\n"
        "\r\n2 file(s) processed with 0 error(s). Operation Completed.\r\n";
    EXPECT_EQ(dialog.LogText(), Shown(expected));
    EXPECT_EQ(ReadFile(out + "/first.csv").rfind(kCsvHeader, 0), 0u);
    // second.csv now starts with the header, so its old content was replaced.
    EXPECT_EQ(ReadFile(out + "/second.csv").rfind(kCsvHeader, 0), 0u);
    // Prompting writes no automatic output beside the trace.
    EXPECT_FALSE(fs::exists(dir / "RUN1.csv"));
}

TEST_F(ConvertRunTest, CancelledPromptAnsweredNoGoesOnAndYesStopsTheRun) {
    struct Case {
        std::vector<int> answers;  // to the abort question, one per file
        // The number of Loading lines the run writes before it ends.
        int processed;
        const char* ending;
    };
    const Case cases[] = {
        {{QMessageBox::No, QMessageBox::No, QMessageBox::No}, 3, "Operation Completed."},
        {{QMessageBox::No, QMessageBox::Yes}, 2, "Operation Aborted!"},
    };
    for (const Case& c : cases) {
        // Each case has its own dialog, so its log and script start empty.
        TestDialog run;
        run.show();
        QTest::mouseClick(run.Get(IDC_NO_PROMPT), Qt::LeftButton);
        run.script.open =
            std::vector<std::string>{dir / "run1.lpt", dir / "run2.LPT", dir / "run3.lpt"};
        // Each nullopt answers a save with Cancel, which brings up the abort question that
        // script.modal answers.
        run.script.saves = {std::nullopt, std::nullopt, std::nullopt};
        std::size_t asked = 0;
        run.script.modal = [&](QDialog& box) {
            auto* question = qobject_cast<QMessageBox*>(&box);
            EXPECT_NE(question, nullptr);
            // Returning No for an unexpected box lets the run go on, so the failure above is
            // reported and the case still ends.
            if (question == nullptr) return int(QMessageBox::No);
            EXPECT_EQ(question->text(), QStringLiteral("Would you like to abort?"));
            EXPECT_EQ(question->windowTitle(), QStringLiteral("Abort"));
            EXPECT_EQ(question->icon(), QMessageBox::Question);
            EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(question->parentWidget(), &run);
            // at() throws if the run asks more often than the case gives answers.
            return c.answers.at(asked++);
        };
        QTest::mouseClick(run.Get(IDC_CONVERT), Qt::LeftButton);
        ASSERT_TRUE(run.WaitForRunEnd());

        // Every answer was used: three Nos reach the end, and a Yes on the second file stops the
        // run before the third.
        EXPECT_EQ(asked, c.answers.size());
        std::string expected;
        for (int i = 0; i < c.processed; ++i) {
            // Index 1 is run2.LPT with the capital extension from SetUp; the others are run1.lpt
            // and run3.lpt.
            expected += "Loading: " +
                        (dir / (i == 1 ? "run2.LPT" : "run" + std::to_string(i + 1) + ".lpt")) +
                        "...Done\r\n";
        }
        expected += "\r\n" + std::to_string(c.processed) + " file(s) processed with 0 error(s). " +
                    c.ending + "\r\n";
        EXPECT_EQ(run.LogText(), Shown(expected));
        // Cancelled saves leave no CSV in the folder.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            EXPECT_NE(entry.path().extension(), ".csv") << entry.path();
        }
    }
}

TEST_F(ConvertRunTest, CheckBoxChoosesPromptingForTheNextRun) {
    dialog.script.open = std::vector<std::string>{dir / "run1.lpt"};
    // Every abort question gets No, so a cancelled save does not end the run.
    dialog.script.modal = [](QDialog&) { return int(QMessageBox::No); };

    ClickCheckBox();  // prompting
    dialog.script.saves = {std::nullopt};
    ClickConvert();
    // The prompted run asked for a save once.
    EXPECT_EQ(dialog.script.saveTitles.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "RUN1.csv"));

    ClickCheckBox();  // automatic again
    ClickConvert();
    // Back in automatic mode the run saves without asking: the count stays at 1 and RUN1.csv
    // appears.
    EXPECT_EQ(dialog.script.saveTitles.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "RUN1.csv"));
    // A second run starts from an empty log.
    EXPECT_TRUE(dialog.LogText().startsWith(Q("Loading: " + (dir / "run1.lpt"))));
}

TEST_F(ConvertRunTest, ReaderWarningHasNoOwnerAndTheRunCannotBeRestartedOrClosedUnderIt) {
    // notes.txt makes the reader show its own warning during the load.
    dialog.script.open = std::vector<std::string>{dir / "notes.txt", dir / "run1.lpt"};
    bool stillShownDuringRun = false;
    ModalDriver driver;
    driver.Expect(
        QStringLiteral("the reader's warning"),
        [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            EXPECT_EQ(box->text(), QStringLiteral("Please specify a filename"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            // The reader's warning has no parent widget, unlike the converter's own boxes.
            EXPECT_EQ(box->parentWidget(), nullptr);
            // Neither a second Convert nor a close may cut into the run.
            dialog.OnCommand(IDC_CONVERT);
            dialog.close();
            // Read while the box is still open and the run is still in its load.
            stillShownDuringRun = dialog.isVisible();
            box->button(QMessageBox::Ok)->click();
        });
    ClickConvert();
    ExpectDriverDone(driver);
    // The Convert sent during the run asked for no second selection.
    EXPECT_EQ(dialog.script.openAsked, 1);
    EXPECT_TRUE(stillShownDuringRun);
    EXPECT_TRUE(dialog.LogText().endsWith(
        QStringLiteral("2 file(s) processed with 1 error(s). Operation Completed.\n")));
    EXPECT_TRUE(fs::exists(dir / "RUN1.csv"));
    EXPECT_FALSE(dialog.isVisible());  // the close came after the run
}

TEST_F(ConvertRunTest, DroppedTracesRunAsTheSelection) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "run1.lpt")),
                  QUrl::fromLocalFile(Q(dir / "notes.txt")),
                  QUrl::fromLocalFile(Q(dir / "run2.LPT"))});
    // The dialog must accept the drag enter. The event is sent directly here, so the dialog's own
    // checks decide.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(dialog.WaitForRunEnd());

    EXPECT_EQ(dialog.script.openAsked, 0);  // the drop is the selection
    // notes.txt is skipped without a log line, so two files are counted.
    const std::string expected = "Loading: " + folder +
                                 "/run1.lpt...Done\r\nSaving: " + Upper(folder) +
                                 "/RUN1.csv...Done\r\n\r\nLoading: " + folder +
                                 "/run2.LPT...Done\r\nSaving: " + Upper(folder) +
                                 "/RUN2.csv...Done\r\n\r\n\r\n2 file(s) processed with 0 "
                                 "error(s). Operation Completed.\r\n";
    EXPECT_EQ(dialog.LogText(), Shown(expected));
    EXPECT_TRUE(fs::exists(dir / "RUN1.csv"));
    EXPECT_TRUE(fs::exists(dir / "RUN2.csv"));

    // Nothing to convert among the dropped files: the drag is refused.
    QMimeData none;
    // Neither a local non-trace nor a non-local URL gives a trace, so the enter is refused.
    none.setUrls(
        {QUrl::fromLocalFile(Q(dir / "notes.txt")), QUrl(QStringLiteral("https://x/a.lpt"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A dropped folder stands for the traces directly inside it, in name order, wherever it comes
// among the dropped items; its other files and its subfolders are left alone.
TEST_F(ConvertRunTest, DroppedFolderConvertsItsTracesInNameOrder) {
    const fs::path batch = dir.Path() / "batch";
    fs::create_directories(batch / "sub");
    // A folder whose name ends in .lpt is not taken for a trace.
    fs::create_directory(batch / "folder.lpt");
    // d.lpt inside sub checks that the dropped folder is not searched below its own level.
    for (const char* name : {"c.Lpt", "A.LPT", "b.lpt", "sub/d.lpt"}) {
        TraceBuilder().Block({.points = TraceBuilder::Curve(4)}).Write((batch / name).string());
    }
    WriteBytes((batch / "notes.txt").string(), {'h', 'i'});

    QMimeData data;
    // The loose trace is dropped before the folder, so run3 must be loaded first.
    data.setUrls(
        {QUrl::fromLocalFile(Q(dir / "run3.lpt")), QUrl::fromLocalFile(Q(batch.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(dialog.WaitForRunEnd());

    QStringList loaded;
    for (const QString& line : dialog.LogText().split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Loading: "))) loaded << line.mid(9);
    }
    // Log paths use native separators, so the expected ones are converted the same way.
    const QString in = QDir::toNativeSeparators(Q(batch.string()) + QLatin1Char('/'));
    EXPECT_EQ(loaded, (QStringList{
                          QDir::toNativeSeparators(Q(dir / "run3.lpt")) + QStringLiteral("...Done"),
                          in + QStringLiteral("A.LPT...Done"), in + QStringLiteral("b.lpt...Done"),
                          in + QStringLiteral("c.Lpt...Done")}));
    EXPECT_TRUE(dialog.LogText().endsWith(
        QStringLiteral("4 file(s) processed with 0 error(s). Operation Completed.\n")));
    // Each output lands beside its trace with an upper-cased name: b.lpt gives B.csv.
    EXPECT_TRUE(fs::exists(batch / "B.csv"));
    EXPECT_FALSE(fs::exists(batch / "sub" / "D.csv"));
}

// A drop that holds no trace (a folder without traces, other files, a folder that is gone) is
// refused and changes nothing: no run starts and the log keeps what it showed.
TEST_F(ConvertRunTest, DropWithoutTracesChangesNothing) {
    const fs::path empty = dir.Path() / "empty";
    // sub.lpt is a folder, so this folder holds no trace.
    fs::create_directories(empty / "sub.lpt");
    WriteBytes((empty / "notes.txt").string(), {'h', 'i'});
    dialog.Append("Loading: earlier.lpt...Done\r\n");
    const QString before = dialog.LogText();

    QMimeData data;
    // The third URL names nothing on disk.
    data.setUrls({QUrl::fromLocalFile(Q(empty.string())), QUrl::fromLocalFile(Q(dir / "notes.txt")),
                  QUrl::fromLocalFile(Q(dir / "gone"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Dropped all the same, after a drag that did hold a trace.
    QMimeData trace;
    trace.setUrls({QUrl::fromLocalFile(Q(dir / "run1.lpt"))});
    // This enter is accepted, so the drop that follows, carrying the other data, must check its
    // own items.
    QDragEnterEvent traceEnter(QPoint(10, 10), Qt::CopyAction, &trace, Qt::LeftButton,
                               Qt::NoModifier);
    QApplication::sendEvent(&dialog, &traceEnter);
    ASSERT_TRUE(traceEnter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    // The drop is refused on its own data, although the enter before it was accepted.
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(dialog.IsConverting());
    EXPECT_EQ(dialog.script.openAsked, 0);
    // Nothing was appended to the log or cleared from it.
    EXPECT_EQ(dialog.LogText(), before);
}

// A load that blocks for a second or more holds neither the window nor its log: the window
// paints and runs its timers meanwhile, and the log shows that load's "Loading: " text. What
// the user does meanwhile keeps to the run's rules.
TEST_F(ConvertRunTest, WindowLivesThroughALoadThatBlocks) {
    const std::string slow = dir / "run2.LPT";
    dialog.script.open = std::vector<std::string>{dir / "run1.lpt", slow, dir / "run3.lpt"};
    // Taking the map entry creates the gate; the load of this path stops there until Open.
    Gate& gate = dialog.script.slowLoads[slow];
    // The run goes on through the event loop; the test waits on the gate, not on the run's end.
    ClickConvertAndGoOn();

    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, kRunTimeoutMs));
    // The log already shows the slow file's Loading text, without its outcome.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.ControlText().endsWith(Q("Loading: " + slow)); }, kRunTimeoutMs));

    // Counting starts here, so only paints made during the held load count.
    EventCounter paints(dialog, QEvent::Paint);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer must tick at least 5 times within the second of waiting.
    timer.start(10);
    QElapsedTimer held;
    held.start();
    // Asks for a repaint, which must be served while the load is held.
    dialog.update();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return held.elapsed() >= 1000 && ticks >= 5 && paints.count >= 1; }, kRunTimeoutMs))
        << ticks << " ticks, " << paints.count << " paints";
    // run3 has not started while run2's load is held.
    EXPECT_FALSE(dialog.ControlText().contains(QStringLiteral("run3")));
    EXPECT_TRUE(dialog.IsConverting());

    // Meanwhile Convert and a drop are ignored, and Escape waits for the run's end.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "run1.lpt"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QTest::mouseClick(dialog.Get(IDC_CONVERT), Qt::LeftButton);
    // Escape on the Exit button asks to close the dialog; during the run the close is held back.
    QTest::keyClick(dialog.Get(IDC_EXIT), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    // Releasing the load lets the run finish, and the held-back close then hides the window.
    gate.Open();
    ASSERT_TRUE(dialog.WaitForRunEnd());
    // The ignored Convert asked for no second selection.
    EXPECT_EQ(dialog.script.openAsked, 1);
    EXPECT_TRUE(dialog.LogText().endsWith(
        QStringLiteral("3 file(s) processed with 0 error(s). Operation Completed.\n")));
    EXPECT_TRUE(fs::exists(dir / "RUN3.csv"));
    EXPECT_FALSE(dialog.isVisible());  // Escape took effect at the end
}

// The newest line stays in view while the run adds to it; a user who scrolls away keeps that
// view until the run ends, and the run's end shows the summary.
TEST_F(ConvertRunTest, LogFollowsTheRunUnlessTheUserScrolledAway) {
    std::vector<std::string> paths;
    // 60 traces give about 180 log lines, more than the log shows, so it must scroll.
    for (int i = 0; i < 60; ++i) {
        const std::string path = dir / ("many" + std::to_string(i) + ".lpt");
        TraceBuilder().Block({.points = TraceBuilder::Curve(2)}).Write(path);
        paths.push_back(path);
    }
    dialog.script.open = paths;
    // The run stops twice: at file 20 to check that the log follows and to scroll away, and at
    // file 50 to check that the user's position held.
    Gate& first = dialog.script.slowLoads[paths[20]];
    Gate& second = dialog.script.slowLoads[paths[50]];
    QScrollBar* bar = Log()->verticalScrollBar();
    ClickConvertAndGoOn();

    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Reached(); }, kRunTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.ControlText().endsWith(Q("Loading: " + paths[20])); }, kRunTimeoutMs));
    EXPECT_GT(bar->maximum(), 0);
    // Following: the bar sits at its maximum and the last text line is visible.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(LineInView(LastTextLine()));

    // The user turns the wheel up.
    const QPoint middle = Log()->viewport()->rect().center();
    // An angle delta of +360 is three wheel notches of 120, turned up.
    QWheelEvent wheel(middle, Log()->viewport()->mapToGlobal(middle), QPoint(0, 0),
                      QPoint(0, 3 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Log()->viewport(), &wheel);
    // Remembered so the next stop can check that new lines did not move the view.
    const int userPosition = bar->value();
    ASSERT_LT(userPosition, bar->maximum());

    const int maximumThen = bar->maximum();
    first.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.Reached(); }, kRunTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.ControlText().endsWith(Q("Loading: " + paths[50])); }, kRunTimeoutMs));
    // The log grew while the position stayed where the user left it.
    EXPECT_GT(bar->maximum(), maximumThen);
    EXPECT_EQ(bar->value(), userPosition);

    second.Open();
    ASSERT_TRUE(dialog.WaitForRunEnd());
    const QString text = dialog.LogText();
    ASSERT_TRUE(text.endsWith(
        QStringLiteral("60 file(s) processed with 0 error(s). Operation Completed.\n")));
    // After the run the summary is the last text line and is in view, although the user had
    // scrolled away.
    EXPECT_EQ(Log()->document()->findBlockByNumber(LastTextLine()).text(),
              QStringLiteral("60 file(s) processed with 0 error(s). Operation Completed."));
    EXPECT_TRUE(LineInView(LastTextLine()));
}

// Hovering a failed line tells why it failed; other lines tell nothing, and the text is the run's.
TEST_F(ConvertRunTest, FailedLineShowsItsReasonWhenHovered) {
    const std::string bad = dir / "BAD.LPT";
    CTraceData reader;
    std::string badPath = bad;
    // A reader of its own loads BAD.LPT first, so the test learns the reason text the tooltip must
    // show.
    ASSERT_FALSE(reader.LoadTrace(badPath.data()));
    const QString loadReason = Q(reader.LastError());

    fs::create_directory(dir.Path() / "out");
    ClickCheckBox();  // prompting
    dialog.script.open = std::vector<std::string>{bad, dir / "run1.lpt", dir / "run2.LPT"};
    // Saves are taken in order by the traces that loaded: run1's save names the trace itself and
    // fails, and run2's goes to out/two.csv.
    dialog.script.saves = {dir / "run1.lpt", folder + "/out/two.csv"};
    ClickConvert();

    const std::string expected =
        "Loading: " + bad + "...Fail!\r\n\r\nLoading: " + (dir / "run1.lpt") +
        "...Done\r\nSaving: run1.lpt...Fail!\r\n\r\nLoading: " + (dir / "run2.LPT") +
        "...Done\r\nSaving: two.csv...Done\r\n\r\n\r\n3 file(s) "
        "processed with 2 error(s). Operation Completed.\r\n";
    ASSERT_EQ(dialog.LogText(), Shown(expected));
    struct Case {
        int line;
        QString tooltip;
    };
    // Lines: 0 is BAD's load, 2 run1's load, 3 run1's failed save, 6 run2's save and 9 the
    // summary.
    const Case cases[] = {
        {0, loadReason},
        {2, QString()},
        {3, QStringLiteral("the output would be the trace itself")},
        {6, QString()},
        {9, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(TooltipOver(c.line), c.tooltip) << c.line;
    // Hovering left the log's text as it was.
    EXPECT_EQ(dialog.LogText(), Shown(expected));
}

// Failed lines are drawn in a colour of their own while the text stays the run's; Copy Failures
// puts each failure's path and reason on the clipboard, one a line, while Select All and Copy
// still copy the log's text alone.
TEST_F(ConvertRunTest, FailedLinesAreColouredAndCopiedWithTheirReasons) {
    const std::string bad = dir / "BAD.LPT";
#ifdef _WIN32
    const std::string odd = dir / "odd name.lpt";
    const std::string oddShown = odd;
#else
    const std::string odd = dir / "odd\nname.lpt";  // a line feed must not split its failure
    // The expected log and clipboard name this file with its line feed written out as \x0A.
    const std::string oddShown = dir / "odd\\x0Aname.lpt";
#endif
    WriteBytes(odd, {4, 5, 6});
    std::string reasons[2];
    // Each reason comes from loading the file with a reader of its own, as the run does.
    for (int i = 0; i < 2; ++i) {
        CTraceData reader;
        std::string path = i == 0 ? bad : odd;
        ASSERT_FALSE(reader.LoadTrace(path.data()));
        reasons[i] = reader.LastError();
    }

    // Copy Failures is there, greyed, before anything failed.
    const auto chooseFromLogMenu = [this](const char* item) {
        // Opens the log's menu, finds the item by object name, and triggers it when it is enabled,
        // closing the menu otherwise. The lambda returns whether the item was enabled.
        ModalDriver driver;
        bool enabled = false;
        const auto isMenu = [](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; };
        driver.Expect(QStringLiteral("log menu"), isMenu, [&](QWidget* w) {
            auto* menu = static_cast<QMenu*>(w);
            QAction* action = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->objectName() == QLatin1String(item)) action = a;
            }
            ASSERT_NE(action, nullptr) << item;
            enabled = action->isEnabled();
            if (enabled) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        const QPoint pos(4, 4);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, Log()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(Log()->viewport(), &event);
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
        return enabled;
    };
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    // A greyed item is not chosen, so the clipboard keeps its marker text.
    EXPECT_FALSE(chooseFromLogMenu("CopyFailures"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));

    fs::create_directory(dir.Path() / "out");
    ClickCheckBox();  // prompting, so that a save can fail on the trace itself
    dialog.script.open = std::vector<std::string>{bad, dir / "run1.lpt", odd, dir / "run2.LPT"};
    dialog.script.saves = {dir / "run1.lpt", folder + "/out/two.csv"};
    ClickConvert();
    const std::string expected = "Loading: " + bad +
                                 "...Fail!\r\n\r\nLoading: " + (dir / "run1.lpt") +
                                 "...Done\r\nSaving: run1.lpt...Fail!\r\n\r\nLoading: " + oddShown +
                                 "...Fail!\r\n\r\nLoading: " + (dir / "run2.LPT") +
                                 "...Done\r\nSaving: two.csv...Done\r\n\r\n\r\n4 file(s) "
                                 "processed with 3 error(s). Operation Completed.\r\n";
    ASSERT_EQ(dialog.LogText(), Shown(expected));

    // Drawn: reddish pixels on the failed lines (0, 3 and 5) and on no other.
    dialog.resize(dialog.size() + QSize(600, 300));
    Log()->verticalScrollBar()->setValue(0);
    // Lets the resize and scroll be laid out and painted before the grab.
    QApplication::processEvents();
    const QImage drawn = Log()->viewport()->grab().toImage();
    for (QTextBlock block = Log()->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        // The line's band runs from the cursor rectangle at its start to the one at its end.
        const QRect line = Log()->cursorRect(QTextCursor(block)).united(Log()->cursorRect(end));
        int reddish = 0;
        for (int y = std::max(line.top(), 0); y <= line.bottom() && y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // A pixel counts as reddish when red exceeds green by more than 80, as in (200,
                // 60, 60). Plain grey or black pixels do not count.
                if (c.red() - c.green() > 80) ++reddish;
            }
        }
        // Whether a line failed is judged from its text, which must end in ...Fail!.
        const bool failed = block.text().endsWith(QStringLiteral("...Fail!"));
        EXPECT_EQ(reddish > 0, failed) << block.blockNumber() << " " << reddish;
    }
    EXPECT_EQ(Log()->toPlainText(), Shown(expected));

    ASSERT_TRUE(chooseFromLogMenu("CopyFailures"));
    // One line per failure, path then reason. run1's failed save is listed under the trace's path,
    // with the save's reason.
    EXPECT_EQ(QApplication::clipboard()->text(),
              Q(bad + ": " + reasons[0] + "\n" + (dir / "run1.lpt") +
                ": the output would be the trace itself\n" + oddShown + ": " + reasons[1] + "\n"));

    Log()->setFocus();
    QTest::keyClick(Log(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Log(), Qt::Key_C, Qt::ControlModifier);
    // Select All and Copy give the plain log, without any reasons.
    EXPECT_EQ(QApplication::clipboard()->text(), Shown(expected));
}

// A double-click on the line of a load that succeeded asks for that trace to be viewed, the
// file the run read even where the log shows its name escaped, during the run as after it.
// Other lines ask for nothing.
TEST_F(ConvertRunTest, DoubleClickOnALoadedLineAsksToViewThatTrace) {
#ifdef _WIN32
    const std::string odd = dir / "odd name.lpt";
#else
    // A control character in the name, which the log shows escaped.
    const std::string odd = dir / "odd\x01name.lpt";
#endif
    TraceBuilder().Block({.points = TraceBuilder::Curve(5)}).Write(odd);
    const std::string slow = dir / "run2.LPT";
    // odd loads and saves, BAD fails, and run2's load is held at the gate.
    dialog.script.open = std::vector<std::string>{odd, dir / "BAD.LPT", slow};
    Gate& gate = dialog.script.slowLoads[slow];
    QSignalSpy requests(&dialog, &CConverterDialog::viewRequested);
    const auto doubleClick = [this](int line) {
        QTest::mouseDClick(Log()->viewport(), Qt::LeftButton, Qt::NoModifier, PointOnLine(line));
    };
    // A request's first argument is the list of traces to view, and takeFirst consumes the
    // request.
    const auto requested = [&requests] { return requests.takeFirst().at(0).toStringList(); };

    ClickConvertAndGoOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, kRunTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.ControlText().endsWith(Q("Loading: " + slow)); }, kRunTimeoutMs));
    // Lines: odd's load and save, a blank, BAD's failure, a blank, run2's load under way.
    ASSERT_EQ(Log()->document()->findBlockByNumber(3).text(),
              Q("Loading: " + (dir / "BAD.LPT") + "...Fail!"));
    for (int line : {1, 2, 3, 4, 5}) {
        doubleClick(line);
        EXPECT_EQ(requests.count(), 0) << line;
    }
    doubleClick(0);
    ASSERT_EQ(requests.count(), 1);
    // The request carries the real file name, not the escaped text of the log.
    EXPECT_EQ(requested(), QStringList{Q(odd)});
    // Asking to view a trace does not interrupt the run.
    EXPECT_TRUE(dialog.IsConverting());
#ifndef _WIN32
    EXPECT_TRUE(dialog.ControlText().startsWith(Q("Loading: " + folder + "/odd\\x01name.lpt")));
#endif

    gate.Open();
    ASSERT_TRUE(dialog.WaitForRunEnd());
    doubleClick(6);  // run2's save
    EXPECT_EQ(requests.count(), 0);
    // Once run2's load is done, its line asks for that trace.
    doubleClick(5);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requested(), QStringList{Q(slow)});
    doubleClick(0);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requested(), QStringList{Q(odd)});
}

// The application may quit under a run: the window goes at once, its run ends after the step it
// is in, and nothing more is asked or shown.
TEST_F(ConvertRunTest, WindowGoingAwayEndsItsRunWithoutAsking) {
    for (const bool selectionGiven : {false, true}) {
        // Heap-allocated so it can be deleted in the middle of its run.
        auto* run = new TestDialog;
        run->show();
        // Without a scripted selection the run must ask for one; with a selection and prompting
        // on, each save would ask.
        if (selectionGiven) {
            run->script.open =
                std::vector<std::string>{dir / "run1.lpt", dir / "run2.LPT", dir / "run3.lpt"};
            QTest::mouseClick(run->Get(IDC_NO_PROMPT), Qt::LeftButton);  // each save asks
        }
        QTest::mouseClick(run->Get(IDC_CONVERT), Qt::LeftButton);
        delete run;
        // Runs queued events and deferred deletions, so the run can see that its window is gone.
        QCoreApplication::processEvents();
        // No modal widget of the run is left open or opened afterwards.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << selectionGiven;
    }
    // No file was converted.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().extension(), ".csv") << entry.path();
    }
}

}  // namespace

}  // namespace quorrel

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "ModalDriver.h"
#include "TempDir.h"
#include "TestDialog.h"
#include "TraceBuilder.h"

using namespace ResourceIds;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

const char kCsvHeader[] = "X (Hz),Y (dB/Hz)\r\n";

class ConvertRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"run1.lpt", "run2.LPT", "run3.lpt"}) {
            TraceBuilder().Block({.points = TraceBuilder::Curve(4)}).Write(dir / name);
        }
        WriteBytes(dir / "BAD.LPT", {1, 2, 3});
        WriteBytes(dir / "notes.txt", {'h', 'i'});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    void ClickConvert() { QTest::mouseClick(dialog.Get(IDC_CONVERT), Qt::LeftButton); }
    void ClickCheckBox() { QTest::mouseClick(dialog.Get(IDC_NO_PROMPT), Qt::LeftButton); }

    void ExpectDriverDone(const ModalDriver& driver) {
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }

    TempDir dir;
    std::string folder = dir.Path().string();
    TestDialog dialog;
};

TEST_F(ConvertRunTest, AutomaticRunThroughTheOpenDialog) {
    QFileDialog* seen = nullptr;
    QStringList listed;
    ModalDriver driver;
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
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("BAD.LPT"), QStringLiteral("run1.lpt"),
                                   QStringLiteral("run2.LPT"), QStringLiteral("run3.lpt")}));

    const std::string expected = "Loading: " + folder +
                                 "/run1.lpt...Done\r\nSaving: " + Upper(folder) +
                                 "/RUN1.csv...Done\r\n\r\nLoading: " + folder +
                                 "/BAD.LPT...Fail!\r\n\r\n\r\n2 file(s) processed with 1 "
                                 "error(s). Operation Completed.\r\n";
    EXPECT_EQ(dialog.LogText(), Shown(expected));
    ASSERT_TRUE(fs::exists(dir / "RUN1.csv"));
    EXPECT_EQ(ReadFile(dir / "RUN1.csv").rfind(kCsvHeader, 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "BAD.csv"));
}

TEST_F(ConvertRunTest, PromptRunThroughTheRealSaveDialog) {
    fs::create_directory(dir.Path() / "out");
    const std::string out = folder + "/out";
    WriteBytes(out + "/second.csv", {'o', 'l', 'd'});
    ClickCheckBox();
    ASSERT_FALSE(dialog.NoPrompt());

    QFileDialog* firstSave = nullptr;
    ModalDriver driver;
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

    const std::string expected =
        "Loading: " + folder +
        "/run1.lpt...Done\r\nSaving: first.csv...Done\r\n\r\n"
        "Loading: " +
        folder +
        "/run2.LPT...Done\r\nSaving: second.csv...Done\r\n\r\n"
        "\r\n2 file(s) processed with 0 error(s). Operation Completed.\r\n";
    EXPECT_EQ(dialog.LogText(), Shown(expected));
    EXPECT_EQ(ReadFile(out + "/first.csv").rfind(kCsvHeader, 0), 0u);
    EXPECT_EQ(ReadFile(out + "/second.csv").rfind(kCsvHeader, 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "RUN1.csv"));
}

TEST_F(ConvertRunTest, CancelledPromptAnsweredNoGoesOnAndYesStopsTheRun) {
    struct Case {
        std::vector<int> answers;  // to the abort question, one per file
        int processed;
        const char* ending;
    };
    const Case cases[] = {
        {{QMessageBox::No, QMessageBox::No, QMessageBox::No}, 3, "Operation Completed."},
        {{QMessageBox::No, QMessageBox::Yes}, 2, "Operation Aborted!"},
    };
    for (const Case& c : cases) {
        TestDialog run;
        run.show();
        QTest::mouseClick(run.Get(IDC_NO_PROMPT), Qt::LeftButton);
        run.script.open =
            std::vector<std::string>{dir / "run1.lpt", dir / "run2.LPT", dir / "run3.lpt"};
        run.script.saves = {std::nullopt, std::nullopt, std::nullopt};
        std::size_t asked = 0;
        run.script.modal = [&](QDialog& box) {
            auto* question = qobject_cast<QMessageBox*>(&box);
            EXPECT_NE(question, nullptr);
            if (question == nullptr) return int(QMessageBox::No);
            EXPECT_EQ(question->text(), QStringLiteral("Would you like to abort?"));
            EXPECT_EQ(question->windowTitle(), QStringLiteral("Abort"));
            EXPECT_EQ(question->icon(), QMessageBox::Question);
            EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(question->parentWidget(), &run);
            return c.answers.at(asked++);
        };
        QTest::mouseClick(run.Get(IDC_CONVERT), Qt::LeftButton);

        EXPECT_EQ(asked, c.answers.size());
        std::string expected;
        for (int i = 0; i < c.processed; ++i) {
            expected += "Loading: " +
                        (dir / (i == 1 ? "run2.LPT" : "run" + std::to_string(i + 1) + ".lpt")) +
                        "...Done\r\n";
        }
        expected += "\r\n" + std::to_string(c.processed) + " file(s) processed with 0 error(s). " +
                    c.ending + "\r\n";
        EXPECT_EQ(run.LogText(), Shown(expected));
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            EXPECT_NE(entry.path().extension(), ".csv") << entry.path();
        }
    }
}

TEST_F(ConvertRunTest, CheckBoxChoosesPromptingForTheNextRun) {
    dialog.script.open = std::vector<std::string>{dir / "run1.lpt"};
    dialog.script.modal = [](QDialog&) { return int(QMessageBox::No); };

    ClickCheckBox();  // prompting
    dialog.script.saves = {std::nullopt};
    ClickConvert();
    EXPECT_EQ(dialog.script.saveTitles.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "RUN1.csv"));

    ClickCheckBox();  // automatic again
    ClickConvert();
    EXPECT_EQ(dialog.script.saveTitles.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "RUN1.csv"));
    // A second run starts from an empty log.
    EXPECT_TRUE(dialog.LogText().startsWith(Q("Loading: " + (dir / "run1.lpt"))));
}

TEST_F(ConvertRunTest, ReaderWarningHasNoOwnerAndTheRunCannotBeRestartedOrClosedUnderIt) {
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
            EXPECT_EQ(box->parentWidget(), nullptr);
            // Neither a second Convert nor a close may cut into the run.
            dialog.OnCommand(IDC_CONVERT);
            dialog.close();
            stillShownDuringRun = dialog.isVisible();
            box->button(QMessageBox::Ok)->click();
        });
    ClickConvert();
    ExpectDriverDone(driver);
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
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    EXPECT_TRUE(drop.isAccepted());

    EXPECT_EQ(dialog.script.openAsked, 1);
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
    none.setUrls(
        {QUrl::fromLocalFile(Q(dir / "notes.txt")), QUrl(QStringLiteral("https://x/a.lpt"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

}  // namespace

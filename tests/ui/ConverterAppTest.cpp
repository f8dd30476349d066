/*
 * Checks the application object and the built program from outside. One test runs the main dialog
 * modally through a ModalDriver, which picks out the dialog by type and closes it in one of four
 * ways. It then checks that theApp.InitInstance returns false and that the driver reports no
 * problems. The other test starts the real program with Qt's own options and a file name, and
 * checks that it is still running two seconds later.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "tests/ui/ModalDriver.h"
#include "ui/CConverterApp.h"
#include "ui/CConverterDialog.h"
#include "ui/ResourceIds.h"

namespace quorrel {

using namespace ResourceIds;

namespace {

// InitInstance runs the main dialog to its end, however it is closed, and returns false.
TEST(ConverterApp, InitInstanceReturnsFalseWhenTheDialogEnds) {
    // The four ways are: click Exit, press Return in the log, press Escape on the dialog, and a
    // plain close. Each one must end the modal run.
    const std::function<void(CConverterDialog&)> ways[] = {
        [](CConverterDialog& d) { QTest::mouseClick(d.Control(IDC_EXIT), Qt::LeftButton); },
        [](CConverterDialog& d) { QTest::keyClick(d.Control(IDC_LOG), Qt::Key_Return); },
        [](CConverterDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CConverterDialog& d) { d.close(); },
    };
    for (const auto& close : ways) {
        // A fresh driver for each way, so a problem from one way is not reported under another.
        ModalDriver driver;
        driver.Expect(
            QStringLiteral("main dialog"),
            [](QWidget* w) { return qobject_cast<CConverterDialog*>(w) != nullptr; },
            [&close](QWidget* w) { close(*qobject_cast<CConverterDialog*>(w)); });
        // InitInstance does not return until the driver's action has closed the dialog.
        EXPECT_FALSE(theApp.InitInstance());
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }
}

// Qt's own options are ignored too: with them honoured, an unknown platform would end the
// program at once.
TEST(ConverterApp, ProgramIgnoresItsCommandLine) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform is set through the environment, so the program can run without a
    // display as long as the -platform argument is ignored.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORREL_PROGRAM),
                  {QStringLiteral("-platform"), QStringLiteral("no-such-platform"),
                   QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("run1.lpt")});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Still running after two seconds means it did not exit on the bad platform name or the file
    // argument; any stderr output is shown on failure.
    EXPECT_FALSE(program.waitForFinished(2000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    // Killed and waited for, so no process outlives the test.
    program.kill();
    program.waitForFinished(10000);
}

}  // namespace

}  // namespace quorrel

#include <gtest/gtest.h>
#include <QApplication>
#include <QStandardPaths>
#include <string>

// The window's suites run on the offscreen platform unless told otherwise, so they need no
// display. The checks of one screen scale (ScaledWindowChild) run only in the processes that
// ScaledWindowTest starts with that scale. The viewer that the dialog opens keeps its settings
// apart from the user's.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (!qEnvironmentVariableIsSet("QUORREL_SCALED_CHILD")) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-" : ":";
        GTEST_FLAG_SET(filter, filter + "ScaledWindowChild.*");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <QApplication>
#include <QStandardPaths>

// The viewer's suites run on the offscreen platform unless told otherwise, and keep their
// settings apart from the user's.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setApplicationName(QStringLiteral("quorrel-view-tests"));
    return RUN_ALL_TESTS();
}

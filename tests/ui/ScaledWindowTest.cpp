/*
 * Checks the main dialog and the about box at screen scales 1, 1.5 and 2. The parent test starts
 * this same program once per scale, with the offscreen platform, QT_SCALE_FACTOR and kScaledChild
 * set and a filter that keeps only the ScaledWindowChild tests. It passes when each child exits
 * with 0 and reports both of its tests passed. The child tests grab the window as an image: one
 * checks that every side of the log's frame is drawn, and the other checks that the about box's
 * icon equals the resource image made for that scale.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyle>
#include <QTest>

#include "tests/ui/TestDialog.h"
#include "ui/CAboutBox.h"

namespace quorrel {

using namespace ResourceIds;

namespace {

// A process has one screen scale, so each scale runs this program again with QT_SCALE_FACTOR
// set; the checks of ScaledWindowChild run only there (UiTestMain leaves them out elsewhere).
const char kScaledChild[] = "QUORREL_SCALED_CHILD";

TEST(ScaledWindow, NothingIsCutAndTheIconIsDrawnForTheScale) {
    for (const char* scale : {"1", "1.5", "2"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        env.insert(QString::fromLatin1(kScaledChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ScaledWindowChild.*")});
        // ASSERT ends the loop at the first child that does not finish in time.
        ASSERT_TRUE(child.waitForFinished(kRunTimeoutMs)) << scale;
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << scale << "\n" << output.toStdString();
        // The exact count checks that both child tests ran and were not filtered out; adding a
        // ScaledWindowChild test means changing this text.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests")))
            << scale << "\n"
            << output.toStdString();
    }
}

// Pixels of `image` along a line from `from`, `count` steps of `step`, that are darker than the
// window's background.
int DarkPixels(const QImage& image, QPoint from, QPoint step, int count, int background) {
    int dark = 0;
    for (int i = 0; i < count; ++i, from += step) {
        // Dark means more than 40 grey levels below the background.
        if (qGray(image.pixel(from)) < background - 40) ++dark;
    }
    return dark;
}

TEST(ScaledWindowChild, LogFrameIsWholeOnEverySide) {
    TestDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    QWidget* log = dialog.Get(IDC_LOG);
    // Geometry is in logical pixels and the grab in device pixels, so both corner and size are
    // scaled; at 1.5 a 100-wide control spans 150 image pixels.
    const QRect box(QPointF(log->geometry().topLeft() * ratio).toPoint(),
                    QSizeF(log->geometry().size() * ratio).toSize());
    const int background = qGray(dialog.palette().window().color().rgb());
    // Four pixels are left out at each end to skip the rounded corners; a box 150 wide gives 142
    // sampled columns.
    const int rows = box.height() - 8, columns = box.width() - 8;
    const int left = DarkPixels(image, box.topLeft() + QPoint(0, 4), {0, 1}, rows, background);
    const int right = DarkPixels(image, box.topRight() + QPoint(0, 4), {0, 1}, rows, background);
    const int top = DarkPixels(image, box.topLeft() + QPoint(4, 0), {1, 0}, columns, background);
    const int bottom =
        DarkPixels(image, box.bottomLeft() + QPoint(4, 0), {1, 0}, columns, background);
    // Every sampled pixel must be dark, so a single gap in the frame fails the test.
    EXPECT_EQ(left, rows);
    EXPECT_EQ(right, rows);
    EXPECT_EQ(top, columns);
    EXPECT_EQ(bottom, columns);
}

TEST(ScaledWindowChild, AboutBoxIconIsTheImageDrawnForTheScale) {
    CAboutBox about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QPixmap shown = about.findChild<QLabel*>(QStringLiteral("IDI_MAIN"))->pixmap();
    // The icon is 32 logical pixels, so at 1.5 the side is 48 and at 2 it is 64.
    const int side = qRound(32 * about.devicePixelRatioF());
    EXPECT_EQ(shown.size(), QSize(side, side));
    // The resource name is built from the side; the ASSERT stops the test when no image exists for
    // that size.
    const QImage drawn(QStringLiteral(":/quorrel/quorrel-%1.png").arg(side));
    ASSERT_FALSE(drawn.isNull()) << side;
    // Both premultiplied, as a pixmap keeps its pixels.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace

}  // namespace quorrel

/*
 * Checks the main converter dialog and the geometry helpers it is built with. DialogUnits turns
 * template dialog units into pixels. Every layout test compares control rectangles with
 * DialogUnits values computed from the dialog's own font, so the expected places follow whatever
 * font the platform gives. Most tests show a TestDialog, make it the active window and drive it
 * with QTest clicks and keys. The dialog's script answers the file prompt and counts how often it
 * was asked. MinimizedIcon's origin formula is checked on its own, and again through the pixels a
 * minimised dialog paints.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "tests/ui/TestDialog.h"
#include "ui/DialogUnits.h"
#include "ui/MinimizedIcon.h"

namespace quorrel {

using namespace ResourceIds;

// The expected values fit x = dlu × baseWidth / 4 and y = dlu × baseHeight / 8, rounded to nearest
// with halves going up. For example, 335 × 6 / 4 = 502.5 gives 503, and 140 × 13 / 8 = 227.5 gives
// 228.
TEST(DialogUnits, ConvertsWithTheBaseUnitsRoundingToNearest) {
    struct Case {
        int baseWidth, baseHeight, dlu, x, y;
    };
    for (const Case& c : {Case{6, 13, 335, 503, 544}, Case{6, 13, 140, 210, 228},
                          Case{7, 16, 7, 12, 14}, Case{8, 16, 1, 2, 2}, Case{6, 13, 0, 0, 0}}) {
        const DialogUnits du(c.baseWidth, c.baseHeight);
        EXPECT_EQ(du.X(c.dlu), c.x) << c.baseWidth << " " << c.dlu;
        EXPECT_EQ(du.Y(c.dlu), c.y) << c.baseHeight << " " << c.dlu;
    }
}

// On a screen scaled by a fraction, edges go to the nearest pixel that is a whole device pixel.
TEST(DialogUnits, PutsEdgesOnWholeDevicePixels) {
    struct Case {
        qreal ratio;
        int step;
        QRect pixels;  // of the rectangle 7, 63, 321 x 47 at base units 6 and 13
    };
    // At ratio 1.25 the step is 4 pixels, since 4 × 1.25 = 5 device pixels. The left edge 11 goes
    // to 12, the right edge 493 to 492, the top 102 to 104 and the bottom 178 to 180, giving 480 ×
    // 76. At 1.5 the step is 2, and 11 and 493 go up to 12 and 494.
    for (const Case& c : {Case{1.0, 1, {11, 102, 482, 76}}, Case{2.0, 1, {11, 102, 482, 76}},
                          Case{1.5, 2, {12, 102, 482, 76}}, Case{1.25, 4, {12, 104, 480, 76}},
                          Case{1.1, 1, {11, 102, 482, 76}}}) {
        const DialogUnits du(6, 13, c.ratio);
        EXPECT_EQ(du.Step(), c.step) << c.ratio;
        EXPECT_EQ(du.Rect(7, 63, 321, 47), c.pixels) << c.ratio;
    }
}

// Fixture that shows one dialog per test and makes it the active window, so focus and key events
// reach its controls.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Made active explicitly rather than waiting for the window manager, so
        // QApplication::focusWidget points into this dialog.
        QApplication::setActiveWindow(&dialog);
    }
    // IDC_LOG is a QPlainTextEdit, as ControlsFollowTheTemplate checks, so the static_cast holds.
    QPlainTextEdit* Log() { return static_cast<QPlainTextEdit*>(dialog.Get(IDC_LOG)); }

    TestDialog dialog;
};

TEST_F(MainDialogTest, ControlsFollowTheTemplate) {
    // Built from the dialog's font, so the expected pixels follow the base units that font yields.
    const DialogUnits du(dialog.font());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorrel"));
    // Opens at the template's size, which is also the smallest it can be made.
    EXPECT_EQ(dialog.size(), du.Size(335, 140));
    EXPECT_EQ(dialog.minimumSize(), du.Size(335, 140));
    // A maximum above 4000 pixels shows the size is not fixed at the minimum.
    EXPECT_GT(dialog.maximumSize().width(), 4000);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The title bar has maximise and close buttons but no minimise or context-help button.
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

    struct Row {
        int id;
        const char* className;
        const char* text;
        QRect dlu;
    };
    // Rectangles are in dialog units as x, y, width and height; the rows are in no set order, and
    // tab order is checked in its own test.
    const Row rows[] = {
        {IDC_EXIT, "QPushButton", "E&xit", {278, 119, 50, 14}},
        {IDC_CONVERT, "QPushButton", "&Convert", {217, 119, 50, 14}},
        {IDC_NO_PROMPT, "QCheckBox", "Don't prompt me for filenames", {7, 122, 130, 11}},
        {IDC_LOG, "QPlainTextEdit", "", {7, 63, 321, 47}},
    };
    for (const Row& row : rows) {
        QWidget* control = dialog.Get(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_TRUE(control->inherits(row.className)) << row.id;
        // Each control also carries its resource id as a property.
        EXPECT_EQ(control->property(kControlIdProperty).toInt(), row.id);
        EXPECT_EQ(control->geometry(),
                  du.Rect(row.dlu.x(), row.dlu.y(), row.dlu.width(), row.dlu.height()))
            << row.id;
        // Only the buttons and the check box have text to compare; the log row's empty text is
        // never checked.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(row.text));
        }
    }

    // The explanation has the shared static id, so it is found by object name instead of through
    // Get.
    auto* explanation = dialog.findChild<QLabel*>(QStringLiteral("IDC_EXPLANATION"));
    ASSERT_NE(explanation, nullptr);
    EXPECT_EQ(explanation->geometry(), du.Rect(7, 7, 321, 48));
    EXPECT_EQ(explanation->property(kControlIdProperty).toInt(), IDC_STATIC);
    EXPECT_EQ(explanation->text(),
              QStringLiteral("This application will convert binary traces as found in the phase "
                             "noise personality into a comma delimited format.\n\nClick on "
                             "Convert to select the files you wish to convert.  You may select "
                             "multiple files by using either the shift or control keys."));

    // Exit, not Convert, is the default button.
    EXPECT_TRUE(static_cast<QPushButton*>(dialog.Get(IDC_EXIT))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(dialog.Get(IDC_CONVERT))->isDefault());
    EXPECT_TRUE(Log()->isReadOnly());
    EXPECT_EQ(Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_NE(Log()->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(Log()->toPlainText().isEmpty());
    // The check box starts checked, so the dialog opens in no-prompt mode.
    EXPECT_TRUE(static_cast<QCheckBox*>(dialog.Get(IDC_NO_PROMPT))->isChecked());
    EXPECT_TRUE(dialog.NoPrompt());
}

// Resized, the log takes what the window gains; the explanation widens with it, the check box
// keeps to the bottom edge and the buttons to the bottom right corner, each as far from its
// edges as in the template. Back at the template's size, everything is where it began.
TEST_F(MainDialogTest, ResizedWindowGrowsTheLogAndKeepsTheControlsToTheirEdges) {
    const DialogUnits du(dialog.font());
    const QSize opening = du.Size(335, 140);
    const QRect exit = du.Rect(278, 119, 50, 14), convert = du.Rect(217, 119, 50, 14),
                box = du.Rect(7, 122, 130, 11), log = du.Rect(7, 63, 321, 47),
                text = du.Rect(7, 7, 321, 48);
    auto* explanation = dialog.findChild<QLabel*>(QStringLiteral("IDC_EXPLANATION"));
    const auto place = [&](QWidget* control) { return control->geometry(); };

    // Growth of (1, 0) checks that a single pixel moves the buttons by exactly one. Ending on (0,
    // 0) returns to the template size after the earlier growths, to check that nothing drifted.
    for (const QSize grown : {QSize(300, 200), QSize(1, 0), QSize(0, 517), QSize(0, 0)}) {
        dialog.resize(opening + grown);
        QApplication::processEvents();
        const QSize size = dialog.size();
        ASSERT_EQ(size, opening + grown);
        const int dx = grown.width(), dy = grown.height();
        // Distances to the right and bottom edges stay; left and top ones stay too.
        EXPECT_EQ(place(dialog.Get(IDC_EXIT)), exit.translated(dx, dy)) << dx << "x" << dy;
        EXPECT_EQ(place(dialog.Get(IDC_CONVERT)), convert.translated(dx, dy)) << dx << "x" << dy;
        EXPECT_EQ(place(dialog.Get(IDC_NO_PROMPT)), box.translated(0, dy)) << dx << "x" << dy;
        EXPECT_EQ(place(dialog.Get(IDC_LOG)), log.adjusted(0, 0, dx, dy)) << dx << "x" << dy;
        EXPECT_EQ(place(explanation), text.adjusted(0, 0, dx, 0)) << dx << "x" << dy;
        // QRect::right is left + width − 1, so measuring the margins from right() and bottom()
        // keeps them exact to the pixel.
        EXPECT_EQ(size.width() - place(dialog.Get(IDC_EXIT)).right(),
                  opening.width() - exit.right());
        EXPECT_EQ(size.height() - place(dialog.Get(IDC_LOG)).bottom(),
                  opening.height() - log.bottom());
    }

    // It cannot be made smaller than it opens.
    dialog.resize(opening - QSize(100, 50));
    // Qt clamps a resize below the minimum size to that minimum, which here is the opening size.
    EXPECT_EQ(dialog.size(), opening);
    EXPECT_EQ(place(dialog.Get(IDC_LOG)), log);

    // Maximised, a 600-line log shows many more lines than at the opening size.
    std::string runLog;
    // 600 lines are more than either view can show, so the count of visible lines is set by the
    // viewport, not by the text.
    for (int i = 0; i < 600; ++i) runLog += "Loading: /data/run" + std::to_string(i) + ".lpt\r\n";
    dialog.Append(runLog);
    dialog.FlushLog();
    // Counts the whole lines that fit, by integer division of the viewport height by the line
    // spacing.
    const auto linesInView = [&] {
        return Log()->viewport()->height() / Log()->fontMetrics().lineSpacing();
    };
    const int linesAtOpening = linesInView();
    dialog.showMaximized();
    // Maximising happens asynchronously, so the test waits for the size to change before
    // measuring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.size() != opening; }));
    EXPECT_EQ(place(dialog.Get(IDC_LOG)), log.adjusted(0, 0, dialog.width() - opening.width(),
                                                       dialog.height() - opening.height()));
    EXPECT_GT(linesInView(), 4 * linesAtOpening);
}

TEST_F(MainDialogTest, FocusStartsOnExitAndTabsInTemplateOrder) {
    EXPECT_EQ(QApplication::focusWidget(), dialog.Get(IDC_EXIT));
    // Tab from the read-only log moves focus on instead of being typed into it, then wraps back to
    // Exit.
    for (int id : {IDC_CONVERT, IDC_NO_PROMPT, IDC_LOG, IDC_EXIT}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.Get(id)) << id;
    }
}

// Each case gets a fresh dialog, since every key here is expected to close it.
TEST(MainDialogKeys, EnterAndEscapeEndTheDialogFromEveryControlButConvert) {
    struct Case {
        int focus;
        Qt::Key key;
    };
    for (const Case& c : {Case{IDC_LOG, Qt::Key_Return}, Case{IDC_LOG, Qt::Key_Enter},
                          Case{IDC_NO_PROMPT, Qt::Key_Return}, Case{IDC_EXIT, Qt::Key_Return},
                          Case{IDC_EXIT, Qt::Key_Escape}, Case{IDC_LOG, Qt::Key_Escape}}) {
        TestDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QApplication::setActiveWindow(&dialog);
        // Focus is set before the key so the key goes to that control. Return on the log or the
        // check box closing the dialog fits with Exit being the default button.
        dialog.Get(c.focus)->setFocus();
        QTest::keyClick(dialog.Get(c.focus), c.key);
        EXPECT_FALSE(dialog.isVisible()) << c.focus << " " << c.key;
        // openAsked stays 0, so no key here started a conversion run.
        EXPECT_EQ(dialog.script.openAsked, 0);
    }
}

TEST_F(MainDialogTest, EnterOnConvertStartsARunInsteadOfQuitting) {
    // The scripted file prompt answers with no value, and the run then logs an abort with 0 files.
    dialog.script.open = std::optional<std::vector<std::string>>{};
    dialog.Get(IDC_CONVERT)->setFocus();
    // With focus on Convert, Return presses Convert instead of the default Exit button.
    QTest::keyClick(dialog.Get(IDC_CONVERT), Qt::Key_Return);
    // The run finishes after the key event returns, so the test waits for its end before it reads
    // the log.
    ASSERT_TRUE(dialog.WaitForRunEnd());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.script.openAsked, 1);
    // The run's \r\n line ending shows in the log as \n.
    EXPECT_EQ(dialog.LogText(), QStringLiteral("0 file(s) processed. Operation Aborted!\n"));
}

TEST(MainDialogClose, ExitButtonAndCloseBoxEndTheDialog) {
    // Way 0 clicks Exit; way 1 closes the window as the close box would.
    for (int way = 0; way < 2; ++way) {
        TestDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (way == 0) {
            QTest::mouseClick(dialog.Get(IDC_EXIT), Qt::LeftButton);
        } else {
            dialog.close();
        }
        EXPECT_FALSE(dialog.isVisible()) << way;
    }
}

TEST_F(MainDialogTest, CheckBoxTogglesNoPromptOnEveryClick) {
    auto* box = static_cast<QCheckBox*>(dialog.Get(IDC_NO_PROMPT));
    // The box starts checked, so three clicks give off, on, off.
    for (bool expected : {false, true, false}) {
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(dialog.NoPrompt(), expected);
        EXPECT_EQ(box->isChecked(), expected);
    }
    box->setFocus();
    // Space on the focused box toggles it like a click, back to on.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(dialog.NoPrompt());
    EXPECT_TRUE(box->isChecked());
}

TEST_F(MainDialogTest, LogAppendsWhatTheRunAppendsAndANewRunStartsItAfresh) {
    std::string runLog;
    // Each line goes in as two appends, so the log must join them with no break in between.
    for (int i = 0; i < 300; ++i) {
        const std::string loading = "Loading: /data/run" + std::to_string(i) + ".lpt";
        dialog.Append(loading);
        dialog.Append("...Done\r\n");
        runLog += loading + "...Done\r\n";
    }
    EXPECT_EQ(dialog.LogText(), Shown(runLog));
    // The newest line stays in view; a view that the user moved elsewhere stays there.
    QScrollBar* bar = Log()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Moving the bar to half way stands for the user scrolling away from the newest line.
    bar->setValue(bar->maximum() / 2);
    const int userPosition = bar->value();
    const std::string summary =
        "\r\n300 file(s) processed with 0 error(s). Operation Completed.\r\n";
    dialog.Append(summary);
    runLog += summary;
    EXPECT_EQ(dialog.LogText(), Shown(runLog));
    // An append while the bar is below its maximum leaves the view where the user put it.
    EXPECT_EQ(bar->value(), userPosition);

    // A new run's text replaces the last run's.
    dialog.Log()->Clear();
    EXPECT_TRUE(dialog.LogText().isEmpty());
    dialog.Append("0 file(s) processed. Operation Aborted!\r\n");
    EXPECT_EQ(dialog.LogText(), QStringLiteral("0 file(s) processed. Operation Aborted!\n"));
}

// The expected origins fit (client − icon + 1) / 2 on each axis, using C++ integer division. Width
// 100 gives 69 / 2 = 34, width 33 gives 1, width 10 gives −21 / 2 = −10 rather than −11, and
// height 0 gives −15.
TEST(MinimizedIcon, IsCentredByTheFormulaTruncatingTowardZero) {
    struct Case {
        QSize client, icon;
        QPoint origin;
    };
    for (const Case& c : {Case{{100, 50}, {32, 32}, {34, 9}}, Case{{33, 33}, {32, 32}, {1, 1}},
                          Case{{31, 31}, {32, 32}, {0, 0}}, Case{{10, 0}, {32, 32}, {-10, -15}}}) {
        EXPECT_EQ(MinimizedIcon::Origin(c.client, c.icon), c.origin);
    }
}

TEST(MinimizedIcon, MinimisedDialogPaintsTheIconCentred) {
    TestDialog dialog;
    dialog.showMinimized();
    ASSERT_TRUE(dialog.isMinimized());
    // The dialog's own painting, without its controls.
    QImage painted(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Only DrawWindowBackground is passed, without DrawChildren, so the controls stay out of the
    // image.
    dialog.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    // The icon is drawn square, at the style's large icon size.
    const int side = dialog.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &dialog);
    QImage expected(painted.size(), painted.format());
    // The expected image is the window colour with the icon at Origin; the two images must match
    // pixel for pixel.
    expected.fill(dialog.palette().window().color());
    {
        QPainter painter(&expected);
        painter.drawPixmap(MinimizedIcon::Origin(dialog.rect().size(), QSize(side, side)),
                           dialog.Icon().pixmap(QSize(side, side)));
    }
    EXPECT_EQ(painted, expected);
}

}  // namespace quorrel

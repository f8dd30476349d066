/*
 * Drives the real about box and the main dialog's context menus under Qt Test. The about-box tests
 * compare its layout with the template in dialog units and check the ways to close it. The
 * window-menu tests open a context menu from each place listed by MenuPlaces and let a ModalDriver
 * meet the menu as it comes up and choose an item. They then check what the item did: a modal
 * about box for About, a viewRequested signal with no trace for View Traces. They also check that
 * the log and the checkbox are left as they were.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/ModalDriver.h"
#include "tests/ui/TestDialog.h"
#include "ui/CAboutBox.h"
#include "ui/DialogUnits.h"

namespace quorrel {

using namespace ResourceIds;

namespace {

// Controls are found by object name, which carries the resource id's name; the result is null when
// no child has that name.
QLabel* Label(QWidget& parent, const char* name) {
    return parent.findChild<QLabel*>(QString::fromLatin1(name));
}

TEST(AboutBox, FollowsItsTemplate) {
    CAboutBox about;
    // Dialog units scale with the font, so the expected pixels are derived from the box's own font
    // rather than fixed.
    const DialogUnits du(about.font());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quorrel"));
    EXPECT_EQ(about.size(), du.Size(279, 63));
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Row {
        const char* name;
        QString text;
        QRect dlu;
    };
    const Row rows[] = {
        {"IDC_NAME", QStringLiteral("Quorrel"), {40, 10, 170, 8}},
        {"IDC_VERSION", QStringLiteral("Version: 1.0"), {40, 23, 151, 8}},
        {"IDC_PURPOSE", QStringLiteral("Turns binary traces into CSV files."), {40, 36, 151, 8}},
        {"IDC_COPYRIGHT", QStringLiteral("Copyright (C) 2026 Quorrel authors"), {39, 49, 163, 8}},
    };
    const QFontMetrics metrics(about.font());
    for (const Row& row : rows) {
        QLabel* label = Label(about, row.name);
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->text(), row.text);
        // Converts the template's dialog-unit rectangle to pixels for this font, then requires the
        // exact geometry.
        const QRect expected = du.Rect(row.dlu.x(), row.dlu.y(), row.dlu.width(), row.dlu.height());
        EXPECT_EQ(label->geometry(), expected);
        // Our own lines must fit their controls.
        EXPECT_LE(metrics.horizontalAdvance(row.text), expected.width()) << row.name;
    }

    QLabel* icon = Label(about, "IDI_MAIN");
    ASSERT_NE(icon, nullptr);
    // Only the top-left corner is compared, so the icon's size may differ from the template's 21
    // by 20.
    EXPECT_EQ(icon->geometry().topLeft(), du.Rect(11, 17, 21, 20).topLeft());
    EXPECT_FALSE(icon->pixmap().isNull());

    auto* ok = about.findChild<QPushButton*>(QStringLiteral("IDOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    // As the default button, OK is what Return presses in the next test.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), du.Rect(222, 7, 50, 14));
}

TEST(AboutBox, OkEnterAndEscapeCloseIt) {
    // Uses a new box for each way: 0 clicks OK, 1 presses Return, 2 presses Escape. Each way must
    // hide the box.
    for (int way = 0; way < 3; ++way) {
        CAboutBox about;
        about.show();
        // Clicks and keys are sent only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        auto* ok = about.findChild<QPushButton*>(QStringLiteral("IDOK"));
        if (way == 0) QTest::mouseClick(ok, Qt::LeftButton);
        if (way == 1) QTest::keyClick(&about, Qt::Key_Return);
        if (way == 2) QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible()) << way;
    }
}

// The window's items end every context menu of the dialog, after a separator and the control's
// own items (object names in `ownItems`); chooses the one that carries `command`.
ModalDriver::Act ChooseWindowItem(QStringList ownItems, int command) {
    // The returned lambda runs on the menu when the driver meets it. An ASSERT inside it returns
    // from the lambda alone, not from the test.
    return [ownItems, command](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 3);
        // The last three actions are the separator and the two window items, and everything before
        // them is the control's own. Unnamed actions, such as the control's own separators, are
        // left out of the comparison.
        const qsizetype ownCount = actions.size() - 3;
        QStringList own;
        for (qsizetype i = 0; i < ownCount; ++i) {
            if (!actions[i]->objectName().isEmpty()) own << actions[i]->objectName();
        }
        EXPECT_EQ(own, ownItems);
        QAction* separator = actions[ownCount];
        EXPECT_TRUE(separator->isSeparator());
        EXPECT_TRUE(separator->isVisible());
        // A collapsible separator that came first, with no own items before it, could be hidden.
        // The menu must keep it shown in every place.
        EXPECT_FALSE(menu->separatorsCollapsible());
        QStringList texts;
        QList<int> commands;
        for (qsizetype i = ownCount + 1; i < actions.size(); ++i) {
            texts << actions[i]->text();
            commands << actions[i]->data().toInt();
        }
        EXPECT_EQ(texts, (QStringList{QStringLiteral("&View Traces..."),
                                      QStringLiteral("&About Quorrel...")}));
        EXPECT_EQ(commands, (QList<int>{IDM_VIEW_TRACES, IDM_ABOUT}));
        // Picks by command id, not by position: IDM_ABOUT is at index 1, so actions[ownCount + 2]
        // is activated.
        const qsizetype chosen = commands.indexOf(command);
        ASSERT_GE(chosen, 0);
        // Making the item active and pressing Return triggers it through the menu, as a user's
        // choice would.
        menu->setActiveAction(actions[ownCount + 1 + chosen]);
        QTest::keyClick(menu, Qt::Key_Return);
    };
}

bool IsMenu(QWidget* w) {
    return qobject_cast<QMenu*>(w) != nullptr;
}

void OpenContextMenu(QWidget* target, QContextMenuEvent::Reason reason) {
    // The event is sent straight to the target, so no real pointer is needed. (2, 2) lies inside
    // each target.
    QContextMenuEvent event(reason, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &event);
}

// Where a context menu comes from: right click on the background (through a child that has no
// menu of its own), the menu key on a button, and right click in the log, whose own menu (Copy,
// Select All, Copy Failures) ends with the same items.
struct MenuPlace {
    QWidget* target;
    QContextMenuEvent::Reason reason;
    QStringList ownItems;  // object names of the items before the window's
};

// The label has no menu of its own, so its event reaches the dialog. The Exit button's menu is
// asked for from the keyboard. The log's menu is opened on its viewport, where its mouse events
// arrive.
std::vector<MenuPlace> MenuPlaces(TestDialog& dialog) {
    return {
        {dialog.findChild<QLabel*>(QStringLiteral("IDC_EXPLANATION")),
         QContextMenuEvent::Mouse,
         {}},
        {dialog.Get(IDC_EXIT), QContextMenuEvent::Keyboard, {}},
        {static_cast<QPlainTextEdit*>(dialog.Get(IDC_LOG))->viewport(),
         QContextMenuEvent::Mouse,
         {QStringLiteral("edit-copy"), QStringLiteral("select-all"),
          QStringLiteral("CopyFailures")}},
    };
}

TEST(WindowMenu, OffersViewTracesAndAboutAfterASeparatorAndOpensANewAboutBoxEachTime) {
    TestDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.Append("Loading: x.lpt...Done\r\n");
    // Turns NoPrompt from its starting true to false, so the end can check that the menus left
    // that state alone.
    QTest::mouseClick(dialog.Get(IDC_NO_PROMPT), Qt::LeftButton);

    const std::vector<MenuPlace> places = MenuPlaces(dialog);
    std::vector<QWidget*> aboutSeen;
    // Each place gets its own driver: the menu must come first, then the about box. Closing the
    // box with Escape lets the next place start from the main dialog.
    for (const MenuPlace& place : places) {
        ModalDriver driver;
        driver
            .Expect(QStringLiteral("window menu"), IsMenu,
                    ChooseWindowItem(place.ownItems, IDM_ABOUT))
            .Expect(
                QStringLiteral("About box"),
                [](QWidget* w) { return qobject_cast<CAboutBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    aboutSeen.push_back(w);
                    EXPECT_TRUE(w->isModal());
                    EXPECT_EQ(w->windowTitle(), QStringLiteral("About Quorrel"));
                    QTest::keyClick(w, Qt::Key_Escape);
                });
        OpenContextMenu(place.target, place.reason);
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }
    // One about box was met for each place.
    EXPECT_EQ(aboutSeen.size(), places.size());
    // The box went with its dialog; the main dialog is as it was.
    EXPECT_EQ(dialog.findChildren<CAboutBox*>().size(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // The CR LF appended above shows as one line break, and the menus added nothing to the log.
    EXPECT_EQ(dialog.LogText(), QStringLiteral("Loading: x.lpt...Done\n"));
    EXPECT_FALSE(dialog.NoPrompt());
}

// View Traces asks for the viewer as it is, with no trace, from every place the window's menu
// opens; the run and the window stay as they were.
TEST(WindowMenu, ViewTracesAsksForTheViewer) {
    TestDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The spy records each viewRequested. takeFirst below removes the entry, so the count is back
    // to 0 before the next place.
    QSignalSpy requests(&dialog, &CConverterDialog::viewRequested);

    for (const MenuPlace& place : MenuPlaces(dialog)) {
        ModalDriver driver;
        driver.Expect(QStringLiteral("window menu"), IsMenu,
                      ChooseWindowItem(place.ownItems, IDM_VIEW_TRACES));
        OpenContextMenu(place.target, place.reason);
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
        ASSERT_EQ(requests.count(), 1);
        // An empty list is a request for the viewer with no trace.
        EXPECT_EQ(requests.takeFirst().at(0).toStringList(), QStringList());
    }
    // Choosing View Traces started no run.
    EXPECT_FALSE(dialog.IsConverting());
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace

}  // namespace quorrel

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "CAboutBox.h"
#include "DialogUnits.h"
#include "ModalDriver.h"
#include "TestDialog.h"

using namespace ResourceIds;

namespace {

QLabel* Label(QWidget& parent, const char* name) {
    return parent.findChild<QLabel*>(QString::fromLatin1(name));
}

TEST(AboutBox, FollowsItsTemplate) {
    CAboutBox about;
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
        {"IDC_PURPOSE", QString::fromLatin1(CAboutBox::kPurpose), {40, 36, 151, 8}},
        {"IDC_COPYRIGHT", QString::fromLatin1(CAboutBox::kCopyright), {39, 49, 163, 8}},
    };
    const QFontMetrics metrics(about.font());
    for (const Row& row : rows) {
        QLabel* label = Label(about, row.name);
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->text(), row.text);
        const QRect expected = du.Rect(row.dlu.x(), row.dlu.y(), row.dlu.width(), row.dlu.height());
        EXPECT_EQ(label->geometry(), expected);
        // Our own lines must fit their controls.
        EXPECT_LE(metrics.horizontalAdvance(row.text), expected.width()) << row.name;
    }
    EXPECT_TRUE(QString::fromLatin1(CAboutBox::kCopyright).startsWith(QStringLiteral("Copyright")));

    QLabel* icon = Label(about, "IDI_MAIN");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry().topLeft(), du.Rect(11, 17, 21, 20).topLeft());
    EXPECT_FALSE(icon->pixmap().isNull());

    auto* ok = about.findChild<QPushButton*>(QStringLiteral("IDOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), du.Rect(222, 7, 50, 14));
}

TEST(AboutBox, OkEnterAndEscapeCloseIt) {
    for (int way = 0; way < 3; ++way) {
        CAboutBox about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        auto* ok = about.findChild<QPushButton*>(QStringLiteral("IDOK"));
        if (way == 0) QTest::mouseClick(ok, Qt::LeftButton);
        if (way == 1) QTest::keyClick(&about, Qt::Key_Return);
        if (way == 2) QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible()) << way;
    }
}

// Right click on the background (through a child that has no menu of its own), the menu key on
// a button, and right click in the log, whose own menu (Copy, Select All) ends with the same
// items.
TEST(WindowMenu, OffersAboutAfterASeparatorAndOpensANewAboutBoxEachTime) {
    TestDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.ShowLog("Loading: x.lpt...Done\r\n");
    QTest::mouseClick(dialog.Get(IDC_NO_PROMPT), Qt::LeftButton);

    struct Case {
        QWidget* target;
        QContextMenuEvent::Reason reason;
        QStringList ownItems;  // object names of the items before the window's
    };
    const Case cases[] = {
        {dialog.findChild<QLabel*>(QStringLiteral("IDC_EXPLANATION")),
         QContextMenuEvent::Mouse,
         {}},
        {dialog.Get(IDC_EXIT), QContextMenuEvent::Keyboard, {}},
        {static_cast<QPlainTextEdit*>(dialog.Get(IDC_LOG))->viewport(),
         QContextMenuEvent::Mouse,
         {QStringLiteral("edit-copy"), QStringLiteral("select-all")}},
    };
    std::vector<QWidget*> aboutSeen;
    for (const Case& c : cases) {
        ModalDriver driver;
        driver
            .Expect(
                QStringLiteral("window menu"),
                [](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; },
                [&c](QWidget* w) {
                    auto* menu = qobject_cast<QMenu*>(w);
                    const QList<QAction*> actions = menu->actions();
                    ASSERT_GE(actions.size(), 2);
                    QStringList own;
                    for (int i = 0; i < actions.size() - 2; ++i) {
                        if (!actions[i]->objectName().isEmpty()) own << actions[i]->objectName();
                    }
                    EXPECT_EQ(own, c.ownItems);
                    QAction* separator = actions[actions.size() - 2];
                    QAction* about = actions.last();
                    EXPECT_TRUE(separator->isSeparator());
                    EXPECT_TRUE(separator->isVisible());
                    EXPECT_FALSE(menu->separatorsCollapsible());
                    EXPECT_EQ(about->text(), QStringLiteral("&About Quorrel..."));
                    EXPECT_EQ(about->data().toInt(), IDM_ABOUT);
                    menu->setActiveAction(about);
                    QTest::keyClick(menu, Qt::Key_Return);
                })
            .Expect(
                QStringLiteral("About box"),
                [](QWidget* w) { return qobject_cast<CAboutBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    aboutSeen.push_back(w);
                    EXPECT_TRUE(w->isModal());
                    EXPECT_EQ(w->windowTitle(), QStringLiteral("About Quorrel"));
                    QTest::keyClick(w, Qt::Key_Escape);
                });
        QContextMenuEvent event(c.reason, QPoint(2, 2), c.target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(c.target, &event);
        EXPECT_TRUE(driver.Problems().isEmpty()) << driver.Problems().join('\n').toStdString();
    }
    EXPECT_EQ(aboutSeen.size(), std::size(cases));
    // The box went with its dialog; the main dialog is as it was.
    EXPECT_EQ(dialog.findChildren<CAboutBox*>().size(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.LogText(), QStringLiteral("Loading: x.lpt...Done\n"));
    EXPECT_FALSE(dialog.NoPrompt());
}

// Pictures for people to look at: ui-main.png and ui-about.png in the build folder.
TEST(Pictures, MainDialogAndAboutBoxAreWrittenAsPng) {
    TestDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.ShowLog(
        "Loading: /home/user/traces/run1.lpt...Done\r\nSaving: /HOME/USER/TRACES/RUN1.csv..."
        "Done\r\n\r\n\r\n1 file(s) processed with 0 error(s). Operation Completed.\r\n");
    CAboutBox about(&dialog);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    const QDir folder(QStringLiteral(QUORREL_PICTURES_DIR));
    for (auto [widget, name] :
         {std::pair<QWidget*, const char*>{&dialog, "ui-main.png"}, {&about, "ui-about.png"}}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile::remove(path);
        const QImage image = widget->grab().toImage();
        ASSERT_TRUE(image.save(path)) << name;
        EXPECT_EQ(QImage(path).size(), image.size());
    }
}

}  // namespace

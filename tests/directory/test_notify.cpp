// The notification window: showing over a window it disables, the OK and Cancel states, the
// least time it stays up.
#include "tests/directory/DirectoryFixture.h"

#include <QAccessible>
#include <QDialog>
#include <QElapsedTimer>

namespace {

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        behind.setObjectName(QStringLiteral("frmBehind"));
        behind.show();
        behind.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&behind));
    }
    QWidget behind;
    TspeNotify notify;
};

} // namespace

TEST_F(NotifyTest, ShowsDisablesTheWindowBehindAndGivesItBackOnClose)
{
    notify.ShowNotify(QStringLiteral("Vantor"), MessageText(30), true);
    EXPECT_TRUE(notify.NotifyActive());
    EXPECT_TRUE(notify.isVisible());
    EXPECT_EQ(notify.windowTitle(), QStringLiteral("Vantor"));
    EXPECT_EQ(notify.Message->text(), QStringLiteral("Getting CP List."));
    EXPECT_TRUE(notify.stdCancelBtn->isVisible());
    EXPECT_EQ(notify.stdCancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(behind.isEnabled());

    // A failure turns the button into OK; pressing it closes the window.
    notify.NotifyMessage(QStringLiteral("URL could not be Found."), true);
    EXPECT_EQ(notify.stdCancelBtn->text(), QStringLiteral("OK"));
    QTest::mouseClick(notify.stdCancelBtn, Qt::LeftButton);
    EXPECT_FALSE(notify.NotifyActive());
    EXPECT_FALSE(notify.isVisible());
    EXPECT_TRUE(behind.isEnabled());

    // Closed, messages change nothing.
    notify.NotifyMessage(QStringLiteral("late"), false);
    EXPECT_EQ(notify.Message->text(), QStringLiteral("URL could not be Found."));
}

TEST_F(NotifyTest, WithoutButtonAnErrorChangesOnlyTheText)
{
    notify.ShowNotify(QStringLiteral("Vantor"), MessageText(28), false);
    EXPECT_FALSE(notify.stdCancelBtn->isVisible());
    notify.NotifyMessage(QStringLiteral("failed"), true);
    EXPECT_EQ(notify.Message->text(), QStringLiteral("failed"));
    // A service error and its explanation show on lines of their own, not run together.
    notify.NotifyMessage(QStringLiteral("ORVA Error 26: CPLostConnection\rThe panel is not connected."), true);
    EXPECT_EQ(notify.Message->text(), QStringLiteral("ORVA Error 26: CPLostConnection\nThe panel is not connected."));
    EXPECT_FALSE(notify.stdCancelBtn->isVisible());
    EXPECT_EQ(notify.stdCancelBtn->text(), QStringLiteral("Cancel"));
    notify.HideNotify();
    EXPECT_FALSE(notify.NotifyActive());
    EXPECT_TRUE(behind.isEnabled());
}

TEST_F(NotifyTest, CancelSoonAfterShowingClosesAfterTheLeastTimeAndSignals)
{
    QElapsedTimer clock;
    clock.start();
    notify.ShowNotify(QStringLiteral("Vantor"), MessageText(71), true);
    bool signalled = false;
    QObject::connect(&notify, &TspeNotify::cancelled, [&] { signalled = true; });
    qint64 closedAt = -1;
    QTimer::singleShot(100, &notify, [&] {
        QTest::mouseClick(notify.stdCancelBtn, Qt::LeftButton);
        closedAt = clock.elapsed();
    });
    notify.WaitClosed();
    EXPECT_TRUE(signalled);
    EXPECT_GE(closedAt, TspeNotify::MinimumShownMs - 10);
    EXPECT_LT(closedAt, TspeNotify::MinimumShownMs + 250);
}

TEST_F(NotifyTest, ShowingAgainAfterCloseStartsAnew)
{
    notify.ShowNotify(QStringLiteral("Vantor"), QStringLiteral("one"), true);
    notify.HideNotify();
    notify.ShowNotify(QStringLiteral("Vantor"), QStringLiteral("two"), true);
    EXPECT_TRUE(notify.NotifyActive());
    EXPECT_TRUE(notify.stdCancelBtn->isVisible());
    EXPECT_EQ(notify.Message->text(), QStringLiteral("two"));
    notify.HideNotify();
}

// The log-on shows its notice while its own modal dialog runs: the notice still takes the
// click on its button, and Enter or Esc from the keyboard.
TEST_F(NotifyTest, ANoticeOverAModalDialogTakesClicksAndKeys)
{
    QDialog dialog(&behind);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const int key : {0, int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        SCOPED_TRACE(key);
        notify.ShowNotify(QStringLiteral("Vantor"), MessageText(71), true);
        notify.NotifyMessage(QStringLiteral("Logged on as Supervisor."), false);
        ASSERT_TRUE(notify.NotifyActive());
        if (key == 0) {
            QTest::mouseClick(notify.stdCancelBtn, Qt::LeftButton);
        } else {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key(key));
        }
        EXPECT_FALSE(notify.NotifyActive());
        EXPECT_TRUE(dialog.isEnabled());
    }
}

// A screen reader meets the notice as an alert named by its caption, whose message is its
// description, so that it is read out as soon as it shows.
TEST_F(NotifyTest, ScreenReadersMeetTheNoticeAsAnAlert)
{
    notify.ShowNotify(QStringLiteral("Vantor"), MessageText(30), true);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&notify);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Vantor"));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Getting CP List."));
    notify.NotifyMessage(QStringLiteral("URL could not be Found."), true);
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("URL could not be Found."));
    EXPECT_TRUE(notify.stdCancelBtn->hasFocus());
    QTest::keyClick(notify.stdCancelBtn, Qt::Key_Return);
    EXPECT_FALSE(notify.NotifyActive());
}

// The directory windows against orva-sim: log on per access level and its failure texts, the
// list's paging, and the enrolment texts per error code.
#include "tests/directory/DirectoryFixture.h"

#include <QAccessible>

#include "controls/ColListView.h"
#include "directory/AddPanelDialog.h"
#include "directory/FindDialog.h"
#include "directory/LogOnDialog.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

class LogOnSimTest : public DirectoryTest {
protected:
    // Types the address, user and password into the dialog and presses Enter; true when the
    // dialog closed as logged on.
    bool logOn(const QString& url, const QString& user, const QString& password)
    {
        TfrmEnter& enter = *directory->Enter;
        enter.show();
        enter.stdOrvaUrls->lineEdit()->selectAll();
        QTest::keyClicks(enter.stdOrvaUrls->lineEdit(), url);
        enter.User->setFocus();
        enter.User->selectAll();
        QTest::keyClicks(enter.User, user);
        enter.Password->setFocus();
        enter.Password->selectAll();
        QTest::keyClicks(enter.Password, password);
        QTest::keyClick(enter.Password, Qt::Key_Return);
        const bool loggedOn = !enter.isVisible() && enter.result() == QDialog::Accepted;
        if (enter.isVisible()) enter.reject();
        return loggedOn;
    }
};

} // namespace

TEST_F(LogOnSimTest, EachAccessLevelLogsOnWithItsRole)
{
    const struct {
        const char* user;
        int level;
        const char* notice;
    } cases[] = {
        {"supervisor", ulSupervisor, "Logged on with Supervisor access."},
        {"technician", ulTechnician, "Logged on with Technician access."},
        {"operator", ulOperator, "Logged on with Operator access."},
        {"installer", ulInstaller, "Logged on with Installer access."},
    };
    QStringList connection;
    directory->SetConnectionText = [&](const QString& text) { connection << text; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        notices.clear();
        connection.clear();
        data->UserLevel = 0;
        ASSERT_TRUE(logOn(Sim().url(), QLatin1String(c.user), QStringLiteral("demo")));
        EXPECT_EQ(data->UserLevel, c.level);
        EXPECT_EQ(notices, QStringList{QLatin1String(c.notice)});
        EXPECT_EQ(connection, QStringList({"Logged Off", "Logged On"}));
        EXPECT_FALSE(directory->Notify->NotifyActive());
        EXPECT_TRUE(directory->Find->Refresh);
        // Remembered with the user name.
        EXPECT_EQ(data->Settings->ReadString(QStringLiteral("OrvaUrls"), Sim().url()), QLatin1String(c.user));
    }
    EXPECT_EQ(service->GroupNames, QStringList({"South", "South/Desert", "South/Port"}));
    // The address is now in the list, chosen.
    EXPECT_EQ(directory->Enter->stdOrvaUrls->count(), 1);
    EXPECT_EQ(directory->Enter->UrlIndex(), 0);
}

// The log-on dialog runs modally, as in the program: its notice still takes a click on OK, and
// Enter.
TEST_F(LogOnSimTest, TheNoticeOverTheModalDialogTakesAClickAndEnter)
{
    const std::function<void(TspeNotify&)> presses[] = {
        [](TspeNotify& notify) { QTest::mouseClick(notify.stdCancelBtn, Qt::LeftButton); },
        [](TspeNotify&) {
            if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
        },
    };
    directory->Enter->setWindowModality(Qt::ApplicationModal);
    for (const auto& press : presses) {
        notices.clear();
        blockedNotices.clear();
        pressOk = press;
        ASSERT_TRUE(logOn(Sim().url(), QStringLiteral("technician"), QStringLiteral("demo")));
        EXPECT_EQ(notices, QStringList{QStringLiteral("Logged on with Technician access.")});
        EXPECT_TRUE(blockedNotices.isEmpty()) << blockedNotices.join(u' ').toStdString();
    }
}

TEST_F(LogOnSimTest, FailuresShowTheirTextsAndTheDialogStaysOpen)
{
    const QString base = Sim().baseUrl();
    const struct {
        const char* name;
        QString url;
        const char* password;
        QString text;  // empty: the transport's own text
    } cases[] = {
        {"wrong password", Sim().url(), "wrong", MessageText(62)},
        {"wrong path", base + QStringLiteral("/orva/nothing.asmx"), "demo", MessageText(61)},
        {"unreachable", QStringLiteral("http://127.0.0.1:1/orva/rpws/rprequest.asmx"), "demo", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        data->UserLevel = 0;
        EXPECT_FALSE(logOn(c.url, QStringLiteral("supervisor"), QLatin1String(c.password)));
        EXPECT_EQ(data->UserLevel, 0);
        ASSERT_EQ(notices.size(), 1);
        if (!c.text.isEmpty()) EXPECT_EQ(notices[0], c.text);
        else {
            EXPECT_EQ(service->AccountErrorCode, 501);
            EXPECT_FALSE(notices[0].isEmpty());
            EXPECT_NE(notices[0], MessageText(61));
        }
        EXPECT_FALSE(data->Settings->ValueExists(QStringLiteral("OrvaUrls"), c.url));
        EXPECT_FALSE(directory->Notify->NotifyActive());
    }
}

TEST_F(DirectoryTest, FindPagesThroughTheDirectory)
{
    ASSERT_TRUE(connectAs(QStringLiteral("supervisor")));
    TfrmFind& find = *directory->Find;
    find.Mode = fmUpload;
    find.Refresh = false;
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&find));
    find.StartID->setText(QStringLiteral("100000"));  // CP IDs 10000001 to 10000099
    find.ICountUD->setValue(10);
    QTest::mouseClick(find.UpdBtn, Qt::LeftButton);
    EXPECT_EQ(find.Total, 99);
    EXPECT_EQ(find.Start, 0);
    EXPECT_EQ(find.CPList->topLevelItemCount(), 10);
    EXPECT_EQ(find.CPList->topLevelItem(0)->text(0), QStringLiteral("10000001"));
    // The directory tells whether a panel is armed (10000002 is), not whether it is online.
    EXPECT_EQ(find.CPList->headerItem()->text(4), QStringLiteral("Armed"));
    EXPECT_EQ(find.CPList->topLevelItem(0)->text(4), QStringLiteral("No"));
    EXPECT_EQ(find.CPList->topLevelItem(1)->text(4), QStringLiteral("Yes"));
    EXPECT_FALSE(find.PrevBtn->isEnabled());
    EXPECT_TRUE(find.NextBtn->isEnabled());
    // The first row is chosen as it is shown, so Upload is ready at once.
    ASSERT_EQ(find.CPList->selectedItems().size(), 1);
    EXPECT_EQ(find.CPList->selectedItems().front(), find.CPList->topLevelItem(0));
    EXPECT_EQ(find.CPList->currentItem(), find.CPList->topLevelItem(0));
    EXPECT_TRUE(find.stdSelect->isEnabled());
    QTest::mouseClick(find.NextBtn, Qt::LeftButton);
    QTest::mouseClick(find.NextBtn, Qt::LeftButton);
    EXPECT_EQ(find.Start, 20);
    EXPECT_TRUE(find.PrevBtn->isEnabled());
    EXPECT_EQ(find.CPList->topLevelItem(0)->text(0), QStringLiteral("10000021"));
    // The page size is remembered.
    EXPECT_EQ(data->Settings->ReadString(QStringLiteral("Configuration"), QStringLiteral("ListItemCount")), QStringLiteral("10"));

    // Choosing a row and Upload closes with its CP ID.
    find.CPList->setFocus();
    find.CPList->setCurrentItem(find.CPList->topLevelItem(2));
    EXPECT_TRUE(find.stdSelect->isEnabled());
    QTest::mouseClick(find.stdSelect, Qt::LeftButton);
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(find.LastCPID, QStringLiteral("10000023"));
}

// One search result is chosen as it is found: Enter uploads it. A screen reader hears the list
// and the two choice boxes by their labels, not by the values they hold.
TEST_F(DirectoryTest, FindPreselectsASingleResultAndNamesItsControls)
{
    ASSERT_TRUE(connectAs(QStringLiteral("supervisor")));
    TfrmFind& find = *directory->Find;
    find.Mode = fmUpload;
    find.Refresh = false;
    find.LastCPID.clear();
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&find));
    find.StartID->setText(QStringLiteral("10000042"));
    QTest::mouseClick(find.UpdBtn, Qt::LeftButton);
    ASSERT_EQ(find.CPList->topLevelItemCount(), 1);
    ASSERT_EQ(find.CPList->selectedItems().size(), 1);
    EXPECT_TRUE(find.stdSelect->isEnabled());
    find.CPList->setFocus();
    QTest::keyClick(find.CPList, Qt::Key_Return);
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(find.LastCPID, QStringLiteral("10000042"));

    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(find.CPList), QStringLiteral("Control Panel List"));
    EXPECT_EQ(name(find.stdGroupCbo), QStringLiteral("Search In"));
    EXPECT_EQ(name(find.stdShTypeCbo), QStringLiteral("Search By"));
}

TEST_F(DirectoryTest, FindNextSkipsPagesWithoutARowToShowAndStopsAtTheEnd)
{
    ASSERT_TRUE(connectAs(QStringLiteral("supervisor")));
    TfrmFind& find = *directory->Find;
    // Distribution of data of type 10, version S3.04.07, which takes the versions of its class
    // (S3.03.05 too): in the directory 10000001, then none up to 10000024.
    find.Mode = fmDistributeChanges;
    find.PanelType = 10;
    find.PanelVersion = QStringLiteral("S3.04.07");
    find.Refresh = false;
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&find));
    find.StartID->setText(QStringLiteral("10000"));
    find.ICountUD->setValue(10);
    find.UpdBtnClick(TfrmFind::pbUpdate);
    EXPECT_EQ(find.Total, 310);
    ASSERT_EQ(find.CPList->topLevelItemCount(), 1);
    EXPECT_EQ(find.Skipped, 9);
    find.UpdBtnClick(TfrmFind::pbNext);
    EXPECT_EQ(find.Start, 20);
    QStringList shown;
    for (int i = 0; i < find.CPList->topLevelItemCount(); ++i) shown << find.CPList->topLevelItem(i)->text(0);
    EXPECT_TRUE(shown.contains(QStringLiteral("10000024")) && shown.contains(QStringLiteral("10000028"))) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.size() + find.Skipped, 10);

    // Near the end: the last page without a match ends the search with Next disabled.
    find.StartID->setText(QStringLiteral("1000030"));  // 10000300 to 10000309
    find.UpdBtnClick(TfrmFind::pbUpdate);
    EXPECT_EQ(find.Total, 10);
    EXPECT_EQ(find.CPList->topLevelItemCount(), 0);
    EXPECT_FALSE(find.NextBtn->isEnabled());
    EXPECT_FALSE(find.PrevBtn->isEnabled());
    find.reject();
}

TEST_F(DirectoryTest, AddPanelShowsTheTextOfEachErrorCode)
{
    ASSERT_TRUE(connectAs(QStringLiteral("installer")));
    TfrmAddCPID dialog(*service);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.GNameCbo->currentText(), QStringLiteral("South"));
    QString statusLine;
    directory->ShowStatus = [&](const QString& text) { statusLine = text; };
    const struct {
        const char* fault;  // empty: the service's own answer
        const char* serial;
        int message;        // -1: the service's text
    } cases[] = {
        {"", "200000000000009", 110},  // a panel that has called in is added
        {"", "200000000000009", 106},  // and is then listed already
        {"", "123456789012345", 105},  // a panel that never called in
        {"ASInvalidCPID", "123456789012345", 107},
        {"ASAccessDenied", "123456789012345", 108},
        {"ASNoMoreCPsSupported", "123456789012345", 109},
        {"ASMaxCPsPerGroupExceeded", "123456789012345", 111},
        {"ASSystemException", "123456789012345", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.serial);
        if (*c.fault) {
            ASSERT_EQ(Sim().control(QByteArray("fault EnrolControlPanel taserror ") + c.fault), "ok");
        }
        boxes.clear();
        dialog.IDEdt[0]->setFocus();
        // Each key goes where the focus is, as the dialog moves it on.
        for (const QChar digit : QString::fromLatin1(c.serial)) QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
        QTest::keyClick(dialog.AddBtn, Qt::Key_Space);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], c.message < 0 ? QStringLiteral("ORVA Error 29: SystemException") : MessageText(c.message));
        // The status line tells the same as the message box.
        const QString status = c.message == 110 ? QStringLiteral("CP by ID is Added") : QStringLiteral("Adding CP by ID: ") + boxes[0];
        QTest::qWaitFor([&] { return statusLine == status; }, 10000);
        EXPECT_EQ(statusLine, status);
        EXPECT_TRUE(dialog.isVisible());
        // A refused number is kept for another try; an added one is cleared.
        EXPECT_EQ(dialog.IDEdt[4]->text(), c.message == 110 ? QString() : QString::fromLatin1(c.serial).right(3));
        for (QLineEdit* box : dialog.IDEdt) box->clear();
    }
}

// Pictures of each window as a user sees it, written to the build folder for review (named after
// the device pixel ratio: run with QT_SCALE_FACTOR=1.5 for 144 dpi). No caption of a label or
// button may be cut.
TEST_F(DirectoryTest, Screenshots)
{
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    ASSERT_TRUE(connectAs(QStringLiteral("installer")));
    data->Settings->WriteString(QStringLiteral("OrvaUrls"), Sim().url(), QStringLiteral("installer"));
    okPresser.stop();
    auto save = [&](QWidget* window, const QString& name) {
        QTest::qWait(30);
        for (auto* label : window->findChildren<QLabel*>())
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name.toStdString() << " " << label->text().toStdString();
            }
        for (auto* button : window->findChildren<QPushButton*>())
            if (button->isVisible()) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString() << " " << button->text().toStdString();
            }
        const QPixmap picture = window->grab();
        const QString ratio = QString::number(qRound(picture.devicePixelRatio() * 96));
        EXPECT_TRUE(picture.save(folder + u'/' + name + u'-' + ratio + QStringLiteral("dpi.png"))) << name.toStdString();
    };

    TfrmEnter& enter = *directory->Enter;
    for (const bool startUp : {true, false}) {
        enter.StartUp = startUp;
        enter.show();
        save(&enter, startUp ? QStringLiteral("logon-startup") : QStringLiteral("logon-menu"));
        enter.reject();
    }

    TfrmFind& find = *directory->Find;
    find.Mode = fmUpload;
    find.Refresh = false;
    find.show();
    find.ICountUD->setValue(20);
    find.UpdBtnClick(TfrmFind::pbUpdate);
    find.CPList->setCurrentItem(find.CPList->topLevelItem(1));
    save(&find, QStringLiteral("find-upload"));
    find.reject();

    TfrmAddCPID add(*service);
    add.show();
    for (int i = 0; i < 5; ++i) add.IDEdt[i]->setText(QStringLiteral("%1").arg(i * 111 + 123, 3, 10, QChar(u'0')));
    save(&add, QStringLiteral("add-panel"));
    add.reject();

    TspeNotify& notify = *directory->Notify;
    notify.ShowNotify(QStringLiteral("Vantor"), MessageText(71), true);
    save(&notify, QStringLiteral("notify-progress"));
    notify.NotifyMessage(MessageText(62), true);
    save(&notify, QStringLiteral("notify-error"));
    notify.HideNotify();
}

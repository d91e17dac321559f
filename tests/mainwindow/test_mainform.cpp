// The real main window driven offscreen: opening an exported data file, editing, the question
// about unsaved changes, and what an operator may do.
#include "ui/AppUi.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "mainwindow/MainForm.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "controls/ParEdit.h"
#include "panelforms/PanelForm.h"
#include "panelforms/ParamListForm.h"
#include "core/ProgramMaps.h"
#include "tools/ToolForms.h"
#include "directory/Directory.h"
#include "directory/LogOnDialog.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "controls/ColListView.h"
#include "directory/FindDialog.h"
#include "directory/Notify.h"
#include "tests/e2e/SimProcess.h"

#include <QAction>
#include <QPushButton>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InternalMode = USEdition = false;
        program = dir.filePath("prog");
        QDir().mkpath(program);
        writeSourceFile();
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{program, dir.filePath("user")});
        host.setMainWindow(nullptr);
        data->DynFormServ().setHost(&host);
        maps = std::make_unique<QObject>();
        const ParamMapSet set = CreateParamMaps(maps.get(), *data);
        RegisterToolForms(data->DynFormServ());
        RegisterParamListForms(data->DynFormServ(), set, *data);
        window = std::make_unique<TMainForm>(*data);
        window->AskPasscode = [](const QString&, QByteArray&) { return true; };
        window->show();
        window->FirstActivation();
        QApplication::setActiveWindow(window.get());
        SetMessageBoxHook([this](const QString& text, int flags) {
            asked << text;
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        window.reset();
        maps.reset();
        data.reset();
    }

    // A type-10 data file written by the file code, as the program would have saved it.
    void writeSourceFile()
    {
        TData1 source(nullptr, DataModuleFolders{.openSettings = false});
        source.PanelType = 10;
        source.PanelVersion = QStringLiteral("S5.02.06");
        source.SetUpImagesForType();
        source.ParData->allocateBuffer(4096);
        source.ParData->Buffer()[784] = 30;  // call time-out
        source.ParData->Buffer()[785] = 10;  // acknowledge time-out (1 to 255)
        WriteDataFile(source, path("Site.srp"), "Se7ret", QStringLiteral("Site 42"), false);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QByteArray fileBytes(const char* name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TParEdit* box(const char* name) const { return window->PanelForm()->findChild<TParEdit*>(QLatin1String(name)); }

    // Types a new call time-out into its box and leaves the box, as a user would.
    void editCallTimeout(const QString& text)
    {
        TParEdit* edit = box("CoCallTOut");
        ASSERT_NE(edit, nullptr);
        window->PanelForm()->Panes->setCurrentIndex(1);  // the page with the box
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        box("CoAckTOut")->setFocus();  // leaving the box writes the value
        QTest::qWait(10);
    }

    QTemporaryDir dir;
    QString program;
    WidgetFormHost host;
    std::unique_ptr<TData1> data;
    std::unique_ptr<QObject> maps;
    std::unique_ptr<TMainForm> window;
    QStringList asked;
    int answer = 6;
};

} // namespace

TEST_F(MainFormTest, OpenedFileShowsItsIdentity)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("My ORVA Vovavu Dorezevire - Site 42 (Tarvex)"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Site 42"));
    EXPECT_EQ(window->CurCPVer->text(), QStringLiteral("S5.02.06"));
    ASSERT_NE(window->PanelForm(), nullptr);
    EXPECT_TRUE(window->PanelForm()->isAncestorOf(window->DBItems));
    EXPECT_EQ(box("CoCallTOut")->text(), QStringLiteral("30"));
    EXPECT_TRUE(window->Action("FileSave")->isEnabled());
    EXPECT_TRUE(asked.isEmpty());

    // Only exported data opens; the extension test ignores letter case.
    QFile::copy(path("Site.srp"), path("DATA.Srp"));
    EXPECT_TRUE(window->OpenFile(path("DATA.Srp")));
    EXPECT_FALSE(window->OpenFile(path("data.txt")));
    QFile broken(path("broken.srp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a data file");
    broken.close();
    EXPECT_FALSE(window->OpenFile(path("broken.srp")));
    EXPECT_EQ(asked, QStringList{MessageText(49)});
}

TEST_F(MainFormTest, WithoutAPanelFormTheIdentityIsShownAlone)
{
    TData1 bare(nullptr, DataModuleFolders{program, dir.filePath("user")});
    bare.DynFormServ().setHost(&host);
    TMainForm plain(bare);
    plain.AskPasscode = [](const QString&, QByteArray&) { return true; };
    plain.show();
    plain.FirstActivation();
    ASSERT_TRUE(plain.OpenFile(path("Site.srp")));
    EXPECT_EQ(plain.PanelForm(), nullptr);
    EXPECT_TRUE(plain.DBItems->isVisible());
    EXPECT_EQ(plain.CurCPName->text(), QStringLiteral("Site 42"));
    plain.Action("FileCloseMI")->trigger();
    EXPECT_FALSE(plain.DBItems->isVisible());
}

TEST_F(MainFormTest, UnsavedChangesAreAskedAboutOnClose)
{
    const QByteArray original = fileBytes("Site.srp");
    const struct {
        int answer;
        bool closes;
        const char* valueAfter;  // in the image
        bool fileChanged;
    } cases[] = {{6, true, "45", true}, {7, true, "30", false}, {2, false, "45", false}};
    for (const auto& c : cases) {
        QFile::remove(path("Site.srp"));
        QFile restore(path("Site.srp"));
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
        restore.write(original);
        restore.close();
        ASSERT_TRUE(window->OpenFile(path("Site.srp")));
        editCallTimeout(QStringLiteral("45"));
        ASSERT_TRUE(data->ParData->Modified) << c.answer;

        asked.clear();
        answer = c.answer;
        EXPECT_EQ(window->close(), c.closes) << c.answer;
        EXPECT_EQ(asked, QStringList{ReplaceMark(MessageText(1), QStringLiteral("Site"))})
            << c.answer << " " << asked.join(" / ").toStdString();
        EXPECT_EQ(QString::number(data->ParData->Buffer()[784]), QLatin1String(c.valueAfter)) << c.answer;
        EXPECT_EQ(fileBytes("Site.srp") != original, c.fileChanged) << c.answer;
        if (c.closes) {
            window = std::make_unique<TMainForm>(*data);
            window->AskPasscode = [](const QString&, QByteArray&) { return true; };
            window->show();
            window->FirstActivation();
            QApplication::setActiveWindow(window.get());
        } else {
            data->ParData->Modified = false;
        }
    }
}

TEST_F(MainFormTest, SaveAsAsksForANewPasscodeAndName)
{
    data->UserLevel = 2;
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    QStringList captions;
    window->AskPasscode = [&](const QString& caption, QByteArray& code) {
        captions << caption;
        code = "N3wC0d";
        return true;
    };
    window->ChooseSaveFile = [this] { return path("Copy.srp"); };
    window->Action("SaveAs")->trigger();
    EXPECT_EQ(captions, QStringList{MessageText(39)});
    const auto copy = ParseDataFile(fileBytes("Copy.srp"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->passcode, QByteArray("N3wC0d"));
    EXPECT_EQ(copy->field(0), QByteArray("Site 42"));
    EXPECT_EQ(window->Doc.CurrentFilePath, path("Copy.srp"));
    EXPECT_EQ(window->statusBar()->currentMessage(), MessageText(3));
}

TEST_F(MainFormTest, OperatorCannotOpenSaveOrCompare)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    for (int level : {4, 2}) {
        data->UserLevel = level;
        window->UpdateEnabling();
        const bool can = level != 4;
        for (const char* name : {"FileOpen", "SaveAs", "Log"})
            EXPECT_EQ(window->Action(QLatin1String(name))->isEnabled(), can) << name << " at level " << level;
        EXPECT_TRUE(window->Action("FileCloseMI")->isEnabled());
        // Compare and New Template follow the same rule, but have no window yet.
        EXPECT_FALSE(window->Action("CompMI")->isEnabled());
        EXPECT_FALSE(window->Action("NewTmpl")->isEnabled());
    }
}

TEST_F(MainFormTest, EditCommandsFollowTheFocusAndSelection)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    window->PanelForm()->Panes->setCurrentIndex(1);
    const QString saved = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    TParEdit* edit = box("CoCallTOut");
    edit->setFocus();
    edit->deselect();
    EXPECT_TRUE(window->Action("EditPaste")->isEnabled());
    EXPECT_FALSE(window->Action("EditCut")->isEnabled());
    edit->selectAll();
    EXPECT_TRUE(window->Action("EditCut")->isEnabled());
    EXPECT_TRUE(window->Action("EditCopy")->isEnabled());
    window->PanelForm()->Panes->setFocus();
    for (const char* name : {"EditCut", "EditCopy", "EditPaste"})
        EXPECT_FALSE(window->Action(QLatin1String(name))->isEnabled()) << name;
    QGuiApplication::clipboard()->setText(saved);
}

// A file named on the command line takes File > Open's way; an operator's file waits for a level
// that may open files.
TEST_F(MainFormTest, CommandLineFileOpensAsFileOpenDoes)
{
    int asks = 0;
    window->AskPasscode = [&asks](const QString&, QByteArray&) { return ++asks, true; };
    data->UserLevel = ulOperator;
    window->UpdateEnabling();
    window->OpenCommandLineFile(path("Site.srp"));
    QTest::qWait(10);
    EXPECT_EQ(data->DataLoaded, 0);
    EXPECT_EQ(asks, 0);

    data->UserLevel = ulTechnician;  // log on
    window->UpdateEnabling();
    QTest::qWait(10);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(window->Doc.CurrentFilePath, path("Site.srp"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Site 42"));
    window->UpdateEnabling();  // opened once only
    QTest::qWait(10);
    EXPECT_EQ(asks, 1);

    // A file that cannot be read gives File > Open's message and leaves the open data alone.
    window->OpenCommandLineFile(path("missing.srp"));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(window->Doc.CurrentFilePath, path("Site.srp"));
}

TEST_F(MainFormTest, LanguageChoiceIsRemembered)
{
    window->UpdateEnabling();
    EXPECT_FALSE(window->Action("LngOther")->isEnabled()) << "no translation file";
    QFile languages(program + "/Lang.olt.uni");
    ASSERT_TRUE(languages.open(QIODevice::WriteOnly));
    languages.close();
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("LngOther")->isEnabled());
    window->Action("LngOther")->trigger();
    EXPECT_TRUE(window->Action("LngOther")->isChecked());
    EXPECT_FALSE(window->Action("LngEng")->isChecked());
    EXPECT_EQ(IniFile(program + "/Vantor.ini").ReadString("Configuration", "Language"), QStringLiteral("2"));
    window->Action("LngEng")->trigger();
    EXPECT_EQ(IniFile(program + "/Vantor.ini").ReadString("Configuration", "Language"), QStringLiteral("1"));
}

TEST_F(MainFormTest, ClosingRemembersTheWindowState)
{
    window->showNormal();
    ASSERT_TRUE(window->close());
    IniFile settings(program + "/Vantor.ini");
    EXPECT_EQ(settings.ReadString("Configuration", "WindowState"), QStringLiteral("Normal"));
    EXPECT_TRUE(settings.ValueExists("Debug", "FormClose"));
}

TEST_F(MainFormTest, LogOnShowsAtStartUpAndFromTheMenu)
{
    TAccountService service(DataModuleHost(*data));
    TDirectory directory(*data, service);
    data->Settings->WriteString("OrvaUrls", "http://127.0.0.1:9/orva", "ann");
    TMainForm fresh(*data);
    fresh.SetDirectory(&directory);
    QStringList showings;
    // The user looks at the dialog and chooses to work offline (Cancel).
    auto workOffline = [&] {
        QTimer::singleShot(0, directory.Enter, [&] {
            showings << (directory.Enter->NoteLbl->isVisible() ? directory.Enter->NoteLbl->text() : QStringLiteral("no note"));
            QTest::mouseClick(directory.Enter->stdCancelBtn, Qt::LeftButton);
        });
    };
    workOffline();
    fresh.show();
    fresh.FirstActivation();
    EXPECT_TRUE(fresh.isEnabled());
    EXPECT_FALSE(fresh.Doc.LoggedOn);
    EXPECT_TRUE(fresh.Action("FileLog")->isEnabled());

    workOffline();
    fresh.Action("FileLog")->trigger();
    EXPECT_EQ(showings, QStringList({"If you work offline, you can connect later by clicking File -> Log On...", "no note"}));
    EXPECT_FALSE(fresh.Doc.LoggedOn);

    // Closing remembers the chosen address's place in the list.
    ASSERT_TRUE(fresh.close());
    EXPECT_EQ(IniFile(program + "/Vantor.ini").ReadString("Configuration", "UrlIndex"), QStringLiteral("0"));
}

// Upload Parameters against the simulated service: the panel chosen in the list is uploaded
// and shown on its form.
TEST_F(MainFormTest, UploadParametersShowsTheChosenPanel)
{
    SimProcess sim(false);
    TAccountService service(DataModuleHost(*data));
    TCommandEngine engine(service, *data);
    TDirectory directory(*data, service);
    directory.SetEngine(&engine);
    window->SetDirectory(&directory);
    service.Connection = {sim.url(), QStringLiteral("technician"), QStringLiteral("demo")};
    QByteArray none, one = "1";
    ASSERT_TRUE(service.RunAccountRequest(akGetCPList, none, one));
    window->Doc.LoggedOn = true;
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("CommUpl")->isEnabled());

    // The user waits for the list, picks panel 10000002 and presses Upload.
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() == 0) return;
        user.stop();
        find.CPList->setCurrentItem(find.CPList->topLevelItem(1));
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);
    });
    user.start();
    window->Action("CommUpl")->trigger();
    EXPECT_EQ(directory.Find->LastCPID, QStringLiteral("10000002"));
    EXPECT_TRUE(data->DataLoaded);
    EXPECT_EQ(data->PanelType, 10u);
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.06"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("10000002"));
    EXPECT_TRUE(window->Doc.PanelConnected);
    EXPECT_FALSE(window->Doc.OpenedFromFile);
    EXPECT_NE(window->PanelForm(), nullptr);
    EXPECT_EQ(window->ConnectionText->text(), QStringLiteral("Online"));
    window->SetDirectory(nullptr);
}

// Pictures of the window as a user sees it, written to the build folder for review: empty, with
// a file open on each page, and with a message box up.
TEST_F(MainFormTest, Screenshots)
{
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    auto save = [&](QWidget* widget, const char* name) {
        QTest::qWait(30);
        const QPixmap picture = widget->grab();
        EXPECT_GT(picture.width(), 300) << name;
        EXPECT_TRUE(picture.save(folder + u'/' + QLatin1String(name) + QStringLiteral("-x") + scale + QStringLiteral(".png")));
    };
    data->UserLevel = 1;
    window->UpdateEnabling();
    window->resize(1000, 680);
    save(window.get(), "main-empty");
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    save(window.get(), "main-open-general");
    window->PanelForm()->Panes->setCurrentIndex(1);
    save(window.get(), "main-open-parameters");
    auto* params = window->PanelForm()->findChild<QScrollArea*>(QStringLiteral("ParamsBox"));
    ASSERT_NE(params, nullptr);
    params->verticalScrollBar()->setValue(params->verticalScrollBar()->maximum() * 2 / 3);
    save(window.get(), "main-open-parameter-tables");

    SetMessageBoxHook({});
    QTimer::singleShot(300, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        save(box, "main-message-box");
        const QPixmap whole = window->grab();
        box->close();
    });
    ShowMsg(ReplaceMark(MessageText(1), QStringLiteral("Site")), MsgKind::Confirmation);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

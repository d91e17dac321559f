// The real main window driven offscreen: opening an exported data file, editing, the question
// about unsaved changes, and what an operator may do.
#include "ui/AppUi.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "mainwindow/MainForm.h"
#include "ui/HelpWindow.h"
#include "ui/MessageBoxes.h"
#include "core/MessageTexts.h"
#include "core/ThrTimer.h"
#include "controls/HintWin.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "panelforms/PanelForm.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "tests/core/LoadedWLe6Panel.h"
#include "tools/ViewChanges.h"
#include "core/TemplateFile.h"
#include "core/ReportDocument.h"
#include "params/DataInfo.h"
#include "core/ProgramMaps.h"
#include "tools/ConvertDialog.h"
#include "tools/ToolForms.h"
#include "tests/support/ClippedTexts.h"
#include "tests/support/NextModalWindow.h"
#include "directory/Directory.h"
#include "directory/LogOnDialog.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/RPRequest.h"
#include "core/ChangeTracking.h"
#include "controls/ColListView.h"
#include "directory/FindDialog.h"
#include "directory/Notify.h"
#include "tests/e2e/SimProcess.h"
#include "logview/LogTimeline.h"
#include "logview/LogViewer.h"
#include "panelmonitor/MonitorForm.h"
#include "panelmonitor/ZoneTiles.h"
#include "params/CodePage.h"
#include <QProcess>
#include <QMenuBar>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QListWidget>
#include <bit>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QAccessible>
#include <QFile>
#include <QLockFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QSet>
#include <QFileDialog>
#include <QMenu>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QToolButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The window with a panel session on the simulated service, logged on as a technician.
struct SimSession {
    SimSession(TData1& data, const ParamMapSet& maps, TMainForm& window)
        : service(DataModuleHost(data)), engine(service, data), directory(data, service), session(engine, data, maps),
          window(window)
    {
        directory.SetEngine(&engine);
        window.SetDirectory(&directory);
        window.SetSession(&session, &maps);
        service.Connection = {sim.url(), QStringLiteral("technician"), QStringLiteral("demo")};
        QByteArray none, one = "1";
        loggedOn = service.RunAccountRequest(akGetCPList, none, one);
        window.Doc.LoggedOn = true;
        window.UpdateEnabling();
        QObject::connect(&reader, &QTimer::timeout, [this] {
            if (directory.Notify->isVisible() && directory.Notify->stdCancelBtn->text() == QLatin1String("OK"))
                QTest::mouseClick(directory.Notify->stdCancelBtn, Qt::LeftButton);
        });
    }
    ~SimSession()
    {
        window.SetSession(nullptr, nullptr);
        window.SetDirectory(nullptr);
    }
    // The user reads each failure the notification window shows and presses OK.
    void PressOkOnFailures(bool on) { on ? reader.start(50) : reader.stop(); }

    SimProcess sim{false};
    TAccountService service;
    TCommandEngine engine;
    TDirectory directory;
    TPanelSession session;
    TMainForm& window;
    bool loggedOn = false;
    QTimer reader;
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InternalMode = USEdition = false;
        program = dir.filePath("prog");
        QDir().mkpath(program);
        writeSourceFile();
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{program, dir.filePath("user")});
        data->UserLevel = ulInstaller;  // every page of the panel form
        host.setMainWindow(nullptr);
        data->DynFormServ().setHost(&host);
        maps = std::make_unique<QObject>();
        mapSet = CreateParamMaps(maps.get(), *data);
        const ParamMapSet& set = mapSet;
        RegisterToolForms(data->DynFormServ());
        RegisterParamListForms(data->DynFormServ(), set, *data);
        RegisterWLess10Form(data->DynFormServ(), set, *data);
        RegisterWLess6Form(data->DynFormServ(), set, *data);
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
    // A type-11 data file of the simulator's demo panel 10000005 (S0.70.11).
    void writeType11File()
    {
        TData1 source(nullptr, DataModuleFolders{.openSettings = false});
        source.PanelType = 11;
        source.PanelVersion = QStringLiteral("S0.70.11");
        source.SetUpImagesForType();
        const QByteArray memory = DemoPanelMemory("10000005");
        ASSERT_EQ(memory.size(), 4096);
        source.ParData->setBuffer(reinterpret_cast<const uint8_t*>(memory.constData()), 4096);
        WriteDataFile(source, path("Type11.srp"), "Se7ret", QStringLiteral("Site 11"), false);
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
        window->PanelForm()->Panes->setCurrentIndex(pageOf("CoCallTOut"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        box("CoAckTOut")->setFocus();  // leaving the box writes the value
        QTest::qWait(10);
    }

    // The user opens Upload Parameters, waits for the list, picks a panel and presses Upload.
    // Checks the stack logged on, then uploads `cpid` from the panel list, which connects it.
    void connectTo(SimSession& stack, const QString& cpid)
    {
        ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
        uploadFromList(stack.directory, cpid);
        ASSERT_TRUE(stack.session.PanelConnected);
    }
    void uploadFromList(TDirectory& directory, const QString& cpid)
    {
        QTimer user;
        user.setInterval(50);
        QObject::connect(&user, &QTimer::timeout, [&] {
            TfrmFind& find = *directory.Find;
            if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() == 0) return;
            const auto items = find.CPList->findItems(cpid, Qt::MatchExactly);
            if (items.isEmpty()) return;
            user.stop();
            find.CPList->setCurrentItem(items.first());
            QTest::mouseClick(find.stdSelect, Qt::LeftButton);
        });
        user.start();
        window->Action("CommUpl")->trigger();
        QApplication::setActiveWindow(window.get());  // back from the find dialog
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));
    }
    // Types into a box on its page and leaves it, as a user would.
    void typeInto(const char* name, const QString& text)
    {
        TParEdit* edit = box(name);
        ASSERT_NE(edit, nullptr) << name;
        window->PanelForm()->Panes->setCurrentIndex(pageOf(name));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);  // leaving the box writes the value
        QTest::qWait(10);
    }
    void saveScreen(QWidget* widget, const QString& name)
    {
        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(folder);
        QTest::qWait(30);
        EXPECT_TRUE(widget->grab().save(folder + u'/' + name + QStringLiteral(".png")));
        const QStringList clipped = ClippedTexts(widget);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << ": " << clipped.join("; ").toStdString();
    }

    // No label of the hosted form shows a component name, and every field a user can reach from
    // the keyboard has a name of its own on its page, as a screen reader announces it; `expected`
    // are among the names.
    void checkFieldNames(const QStringList& expected)
    {
        TPanelForm* form = window->PanelForm();
        ASSERT_NE(form, nullptr);
        // Component names are words run together ("CoCountr", "SyBaner") or carry '_'.
        static const QRegularExpression componentLike(QStringLiteral("[a-z][A-Z]|_"));
        QStringList raw;
        for (QLabel* label : form->findChildren<QLabel*>())
            if (componentLike.match(label->text()).hasMatch() && !label->text().contains(u' ')) raw << label->text();
        EXPECT_TRUE(raw.isEmpty()) << raw.join(", ").toStdString();

        // Every field a user can reach from the keyboard, as a screen reader announces it.
        QStringList names, repeated, unnamed;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const auto* edit = qobject_cast<TParEdit*>(w);
            if ((edit && edit->Grid()) || !(w->focusPolicy() & Qt::TabFocus) || !shownOnItsPage(w)) continue;
            if (!qobject_cast<TParEdit*>(w) && !qobject_cast<QAbstractItemView*>(w)) continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr) << w->objectName().toStdString();
            const QString name = face->text(QAccessible::Name);
            if (name.isEmpty()) unnamed << w->objectName();
            if (names.contains(name)) repeated << name;
            names << name;
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        EXPECT_TRUE(repeated.isEmpty()) << repeated.join(", ").toStdString();
        for (const QString& name : expected)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(", ").toStdString();
    }
    // Whether a control shows when its page does.
    static bool shownOnItsPage(const QWidget* control)
    {
        for (const QWidget* w = control; w && !qobject_cast<const QScrollArea*>(w); w = w->parentWidget())
            if (w->isHidden()) return false;
        return true;
    }
    // The page of the panel form that holds the box `name`.
    int pageOf(const char* name) const
    {
        QTabWidget* panes = window->PanelForm()->Panes;
        for (int page = 0; page < panes->count(); ++page)
            if (panes->widget(page)->findChild<TParEdit*>(QLatin1String(name))) return page;
        ADD_FAILURE() << name << " is on no page";
        return 0;
    }
    // A user's click on the tab of page `index`.
    void clickTab(int index)
    {
        QTabBar* bar = window->PanelForm()->Panes->tabBar();
        // A tab out of view is brought in with the bar's scroll arrows, as a user would.
        const QList<QToolButton*> arrows = bar->findChildren<QToolButton*>();
        for (int step = 0; step < 20 && !bar->rect().contains(bar->tabRect(index)) && arrows.size() == 2; ++step) {
            const bool right = bar->tabRect(index).left() >= bar->width() / 2;
            QToolButton* arrow = arrows[0]->arrowType() == (right ? Qt::RightArrow : Qt::LeftArrow) ? arrows[0] : arrows[1];
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QTest::qWait(10);
    }
    // A click into a box, its text selected, and `text` typed over it.
    void typeInto(TParEdit* edit, const QString& text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A key pressed where the focus is, as the keyboard sends it.
    void press(int key, Qt::KeyboardModifiers mods = {})
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), mods);
        QTest::qWait(10);
    }
    int sirenDelay() const { return data->ParData->Buffer()[698] & 0x3F; }

    QTemporaryDir dir;
    QString program;
    WidgetFormHost host;
    std::unique_ptr<TData1> data;
    std::unique_ptr<QObject> maps;
    ParamMapSet mapSet{};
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

// A type-11 file opens on its own form: the panel's own name is the ID shown, an edit is checked
// by that form's rules and is what View Changes lists, and the product buttons wait for a
// connection.
TEST_F(MainFormTest, AType11FileOpensOnItsOwnForm)
{
    writeType11File();
    ASSERT_TRUE(window->OpenFile(path("Type11.srp")));
    ASSERT_NE(window->PanelForm(), nullptr);
    EXPECT_EQ(window->PanelForm()->objectName(), QStringLiteral("panWLess_6"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("10000005")) << "the name the panel keeps, not the file's";
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("10000005")));
    EXPECT_TRUE(window->PanelForm()->isAncestorOf(window->DBItems));

    typeInto("IPAddr", QStringLiteral("10.9.8.7"));
    EXPECT_EQ(box("IPAddr")->text(), QStringLiteral("010.009.008.007"));
    EXPECT_TRUE(data->ParData->Modified);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" | ").toStdString();

    // A malformed address is refused with its message and not written.
    const QByteArray before(reinterpret_cast<const char*>(data->ParData->Buffer()), 4096);
    typeInto("IPMask", QStringLiteral("255.0"));
    EXPECT_EQ(asked, QStringList{MessageText(88)});
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data->ParData->Buffer()), 4096), before);

    for (const char* name : {"UplProd", "DnlProd", "DnlSMSCe"}) {
        auto* button = window->PanelForm()->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name << " without a connection";
    }
}

// The identity and address flags ask before a distribution to many panels; they belong to the
// data's unsent edits, so new data starts without them.
TEST_F(MainFormTest, NewDataStartsWithoutIdentityOrAddressChanges)
{
    SimSession stack(*data, mapSet, *window);
    TPanelSession& session = stack.session;
    writeType11File();
    ASSERT_TRUE(window->OpenFile(path("Type11.srp")));
    EXPECT_FALSE(session.IdentityChanged);
    EXPECT_FALSE(session.AddressChanged) << "showing the address box while loading is no change";
    typeInto("IPAddr", QStringLiteral("10.9.8.7"));
    EXPECT_TRUE(session.AddressChanged);
    EXPECT_FALSE(session.IdentityChanged);
    answer = AnswerNo;  // closed without saving
    window->Action("FileCloseMI")->trigger();
    ASSERT_TRUE(window->OpenFile(path("Type11.srp")));
    EXPECT_FALSE(session.AddressChanged) << "left over from the data closed before";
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

// An entry on a page that is switched away is checked and written before the page hides: a valid
// one reaches the image and the saved file, a refused one keeps the page and the focus.
TEST_F(MainFormTest, EntryIsCommittedBeforeItsPageIsSwitchedAway)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    const int timersPage = pageOf("SySDelay"), otherPage = timersPage - 1;
    clickTab(timersPage);
    ASSERT_EQ(window->PanelForm()->Panes->currentIndex(), timersPage);
    TParEdit* delay = box("SySDelay");
    ASSERT_NE(delay, nullptr);
    typeInto(delay, QStringLiteral("9"));
    clickTab(otherPage);
    EXPECT_EQ(window->PanelForm()->Panes->currentIndex(), otherPage);
    EXPECT_EQ(sirenDelay(), 9);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->statusBar()->currentMessage(), MessageText(3));
    const auto saved = ParseDataFile(fileBytes("Site.srp"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(uint8_t(saved->image[698]) & 0x3F, 9);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();

    // Out of range: the message, and the page and the box stay.
    clickTab(timersPage);
    typeInto(delay, QStringLiteral("77"));
    clickTab(otherPage);
    QTest::qWait(10);
    EXPECT_EQ(asked, QStringList{QStringLiteral("'77' is not a valid value! Enter a value from 0 to 63.")});
    EXPECT_EQ(window->PanelForm()->Panes->currentIndex(), timersPage);
    EXPECT_TRUE(delay->hasFocus());
    EXPECT_EQ(sirenDelay(), 9);

    // The keyboard's page switch commits the same way.
    asked.clear();
    typeInto(delay, QStringLiteral("12"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->PanelForm()->Panes->currentIndex(), otherPage);
    EXPECT_EQ(sirenDelay(), 12);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
}

// A choice from the value list of a box (outside a grid) is stored when the box is left, by
// keyboard (Alt+Down, a line, Enter) and by mouse (a click opens the list, a click on a line
// chooses it): the image holds it, the close asks about it, and Save writes it to the file.
TEST_F(MainFormTest, ValueListChoiceOfABoxIsStoredAndSaved)
{
    const struct {
        const char* box;
        int address;
        uint8_t mask;
        bool byMouse;
    } cases[] = {
        {"GeAOExit", 675, 0x04, false},
        {"GeAOExit", 675, 0x04, true},
        {"SyCLckOut", 674, 0x08, false},
        {"SyCLckOut", 674, 0x08, true},
        {"CoTestPer", 805, 0x03, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.byMouse ? " by mouse" : " by keyboard"));
        writeSourceFile();
        ASSERT_TRUE(window->OpenFile(path("Site.srp")));
        const QByteArray original = fileBytes("Site.srp");
        TParEdit* edit = box(c.box);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsLookup());
        const int before = edit->ListIndex;
        window->PanelForm()->Panes->setCurrentIndex(pageOf(c.box));
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 5000));
        if (c.byMouse) {
            QTest::mouseClick(edit, Qt::LeftButton);
            QListWidget* list = edit->DropDownList();
            ASSERT_TRUE(list && list->isVisible());
            QListWidgetItem* line = list->item(before + 1);
            ASSERT_NE(line, nullptr);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000)) << "the chosen line closes the list";
            // A click into a typed box shown on the same page leaves the box.
            TParEdit* other = nullptr;
            for (TParEdit* b : window->PanelForm()->Panes->currentWidget()->findChildren<TParEdit*>())
                if (b != edit && !b->Grid() && !b->IsLookup() && b->isVisible() && b->isEnabled()) {
                    other = b;
                    break;
                }
            ASSERT_NE(other, nullptr);
            QTest::mouseClick(other, Qt::LeftButton);
        } else {
            edit->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
            press(Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(edit->ListOpen());
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            ASSERT_TRUE(edit->hasFocus());
            press(Qt::Key_Tab);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }, 5000)) << "the box was left";
        const int chosen = before + 1;
        EXPECT_EQ(edit->ListIndex, chosen);
        TParameter* param = edit->Parameter;
        const uint8_t stored = data->ParData->Buffer()[c.address] & c.mask;
        EXPECT_EQ(stored, param->GetLookUpValue(chosen) << std::countr_zero(c.mask)) << "the image holds the choice";
        EXPECT_TRUE(data->ParData->Modified);
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(window->statusBar()->currentMessage(), MessageText(3));
        const auto saved = ParseDataFile(fileBytes("Site.srp"));
        ASSERT_TRUE(saved);
        EXPECT_NE(fileBytes("Site.srp"), original);
        EXPECT_EQ(uint8_t(saved->image[c.address]) & c.mask, stored) << "the file holds the choice";
        EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
        asked.clear();
    }
}

// Locked telephone cells take no typing on either form: tabbing onto the page of a type-11
// panel opens no editor on channel 1's always disabled number, and on the type-10 form a click on
// that greyed cell leaves the typing nowhere (never in row 2's cell, which stays current).
TEST_F(MainFormTest, DisabledCellsTakeNoTyping)
{
    const auto telephone = [this](TParamMap* map, int item) {
        QString text;
        map->Row(QStringLiteral("CoTel")).UpdValues(text, item, 'R');
        return text;
    };
    const auto communGrid = [this] { return window->PanelForm()->findChild<TParamGrid*>(QStringLiteral("Commun")); };
    const auto pageOfGrid = [this](QWidget* grid) {
        QTabWidget* panes = window->PanelForm()->Panes;
        for (int page = 0; page < panes->count(); ++page)
            if (panes->widget(page)->isAncestorOf(grid)) return page;
        return -1;
    };

    writeType11File();
    ASSERT_TRUE(window->OpenFile(path("Type11.srp")));
    TParamGrid* commun = communGrid();
    ASSERT_NE(commun, nullptr);
    ASSERT_FALSE(commun->IsCellEnabled(1, 1));
    const QString channel1 = telephone(mapSet.wless, 1);
    const int page = pageOfGrid(commun);
    ASSERT_GT(page, 0);
    window->PanelForm()->Panes->setCurrentIndex(page - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->PanelForm()->Panes->currentIndex() == page - 1; }, 5000));
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(window->PanelForm()->Panes->currentIndex(), page);
    press(Qt::Key_5);
    press(Qt::Key_7);
    EXPECT_FALSE(commun->ParamEditor->isVisible() && commun->Row() == 1 && commun->Col() == 1)
        << "no editor on the disabled cell";
    press(Qt::Key_Tab);
    EXPECT_EQ(telephone(mapSet.wless, 1), channel1);
    EXPECT_FALSE(data->ParData->Modified);

    // The type-10 form: row 2 current, a click on row 1's greyed cell, then typing.
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    commun = communGrid();
    ASSERT_NE(commun, nullptr);
    ASSERT_FALSE(commun->IsCellEnabled(1, 1));
    ASSERT_TRUE(commun->IsCellEnabled(1, 2));
    window->PanelForm()->Panes->setCurrentIndex(pageOfGrid(commun));
    ASSERT_TRUE(QTest::qWaitFor([&] { return commun->viewport()->isVisible(); }, 5000));
    const QString row1 = telephone(mapSet.wle10, 1), row2 = telephone(mapSet.wle10, 2);
    QTest::mouseClick(commun->viewport(), Qt::LeftButton, {}, commun->CellRect(1, 2).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return commun->Row() == 2; }, 5000));
    QTest::mouseClick(commun->viewport(), Qt::LeftButton, {}, commun->CellRect(1, 1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return commun->Row() == 1 || commun->hasFocus(); }, 5000));
    press(Qt::Key_5);
    press(Qt::Key_Tab);
    EXPECT_EQ(telephone(mapSet.wle10, 1), row1);
    EXPECT_EQ(telephone(mapSet.wle10, 2), row2) << "the digit went into row 2";
    EXPECT_FALSE(data->ParData->Modified);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
}

// Paste and Cut from the tool bar or the menu go through the box's key filter and length rule.
TEST_F(MainFormTest, PasteFromTheToolBarIsFiltered)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    clickTab(pageOf("TeSimCreTe"));
    TParEdit* phone = box("TeSimCreTe");  // digits, P, T and a few signs
    ASSERT_NE(phone, nullptr);
    const QString saved = QGuiApplication::clipboard()->text();
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    QWidget* pasteButton = bar->widgetForAction(window->Action("EditPaste"));
    ASSERT_NE(pasteButton, nullptr);

    const struct {
        const char* clipboard;
        const char* shown;
        const char* refused;  // the character the message names, or none
    } cases[] = {{"A1b2", "", "A"}, {"12P*x9", "12P*", "x"}, {"0123456789012345678", "0123456789012345", nullptr}};
    for (const auto& c : cases) {
        QTest::mouseClick(phone, Qt::LeftButton);
        phone->clear();
        asked.clear();
        QGuiApplication::clipboard()->setText(QLatin1String(c.clipboard));
        QTest::qWait(10);
        ASSERT_TRUE(window->Action("EditPaste")->isEnabled()) << c.clipboard;
        QTest::mouseClick(pasteButton, Qt::LeftButton);
        EXPECT_EQ(phone->text(), QLatin1String(c.shown)) << c.clipboard;
        const QStringList expected =
            c.refused ? QStringList{QStringLiteral("'%1' is not a valid character. The allowed range is "
                                                   "[0-9],'P','T',',','+','*','#'.")
                                        .arg(QLatin1String(c.refused))}
                      : QStringList();
        EXPECT_EQ(asked, expected) << c.clipboard;
    }
    // The menu's Paste is the same command.
    phone->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
    asked.clear();
    window->Action("EditPaste")->trigger();
    EXPECT_EQ(phone->text(), QString());
    EXPECT_EQ(asked.size(), 1);
    answer = AnswerYes;
    QGuiApplication::clipboard()->setText(saved);
}

// After a file opens the first field of the shown page has the focus; Ctrl+Tab and Ctrl+PageDown
// switch pages from anywhere in the window, and the new page's first field takes the focus.
TEST_F(MainFormTest, KeyboardReachesTheFieldsOfEveryPage)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    QTabWidget* panes = window->PanelForm()->Panes;
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(panes->isAncestorOf(focused)) << focused->objectName().toStdString();

    EXPECT_NE(qobject_cast<TParEdit*>(focused), nullptr) << "the first field, not " << focused->metaObject()->className();
    panes->setCurrentIndex(pageOf("GeAOExit"));
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    auto* cell = qobject_cast<TParEdit*>(first);
    EXPECT_TRUE(cell && cell->Grid()) << "the first cell of the first table, not " << first->metaObject()->className() << " "
                                       << first->objectName().toStdString();
    EXPECT_TRUE(panes->currentWidget()->isAncestorOf(first));

    QWidget* tools = window->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    for (const auto& [key, mods] : {std::pair{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::ControlModifier}}) {
        const int before = panes->currentIndex();
        int next = (before + 1) % panes->count();
        while (!panes->isTabVisible(next)) next = (next + 1) % panes->count();
        QTest::keyClick(tools, key, mods);  // no field has to have the focus
        EXPECT_EQ(panes->currentIndex(), next);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(panes->isAncestorOf(now));
    }
}

// Every command that is enabled does something: its window or session exists.
TEST_F(MainFormTest, EveryEnabledCommandRuns)
{
    InternalMode = true;
    data->UserLevel = 1;
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    window->UpdateEnabling();
    QStringList idle;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->objectName().isEmpty() || action->menu() || action->isCheckable() || !action->isEnabled()) continue;
        if (!action->property("runs").toBool()) idle << action->objectName();
    }
    EXPECT_TRUE(idle.isEmpty()) << idle.join(", ").toStdString();
    InternalMode = false;
}

// Templates do not open in the window yet: the Open dialog offers exported files only.
TEST_F(MainFormTest, OpenDialogOffersExportedFilesAndTemplates)
{
    QStringList filters;
    OnNextModalWindow<QFileDialog>(window.get(), [&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_EQ(window->ChooseOpenFile(), QString());
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Exported Files (*.srp)"), QStringLiteral("Temlate Files (*.tpl)")}));
}

// The panel form as a reader of the screen and a screen reader meet it: no label shows a component
// name, every field has a name of its own, tables are titled, value lists are presented as combo
// boxes with their choice, check boxes as check boxes.
TEST_F(MainFormTest, PanelFormNamesEveryField)
{
    writeType11File();
    const struct {
        const char* file;
        QStringList names;  // some of the names a screen reader must hear
    } forms[] = {
        {"Site.srp",
         {"Water Restore", "Siren Cut-off (SS)", "Siren Cut-off (MM)", "Exit, Indoor", "Registered Devices Keyfobs",
          "Devices Keyfobs"}},
        {"Type11.srp", {"Exit, Indoor", "Inactivity Time (HH)", "Inactivity Time (MM)", "Registered Devices Keyfobs",
                        "Devices Keyfobs"}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.file);
        ASSERT_TRUE(window->OpenFile(path(f.file)));
        checkFieldNames(f.names);
    }
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    TPanelForm* form = window->PanelForm();
    for (TParamGrid* g : form->findChildren<TParamGrid*>()) {
        EXPECT_FALSE(g->accessibleName().isEmpty()) << g->objectName().toStdString();
        EXPECT_LT(g->verticalHeader()->width(), g->fontMetrics().horizontalAdvance(QStringLiteral("No.")) * 12)
            << g->objectName().toStdString() << ": the fixed column fits its texts";
    }

    TParEdit* siren = box("SirenType");
    ASSERT_NE(siren, nullptr);
    QAccessibleInterface* lookup = QAccessible::queryAccessibleInterface(siren);
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->role(), QAccessible::ComboBox);
    EXPECT_EQ(lookup->text(QAccessible::Value), siren->text());
    EXPECT_EQ(lookup->text(QAccessible::Name), QStringLiteral("Wireless Siren"));
    TParEdit* check = nullptr;
    for (TParEdit* b : form->findChildren<TParEdit*>())
        if (b->IsCheckBox() && !b->Grid()) check = b;
    ASSERT_NE(check, nullptr);
    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(check);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_EQ(tick->state().checked, check->ListIndex != 0);
    EXPECT_EQ(check->width(), check->height()) << "a check box is drawn as a square";
}

// The modules a panel reported show in the form's module grid and beside the identity.
TEST_F(MainFormTest, ModuleVersionsOfTheOpenedPanelAreShown)
{
    TData1 source(nullptr, DataModuleFolders{.openSettings = false});
    source.PanelType = 10;
    source.PanelVersion = QStringLiteral("S5.02.06");
    source.SetUpImagesForType();
    source.ParData->allocateBuffer(4096);
    source.Names->allocateBuffer(1024);
    uint8_t* names = source.Names->Buffer();
    std::fill(names + 512, names + 512 + 360, 0xFF);
    const uint8_t panel[15] = {'W', 'P', 5, 2, 6, 0, 1, 2, 0x10, 0xFF, 0xFF, 0, 0, 0x1A, 0x23};
    const uint8_t gsm[15] = {'G', 'S', 1, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    std::copy_n(panel, 15, names + 512);
    std::copy_n(gsm, 15, names + 512 + 15 * 2);
    WriteDataFile(source, path("Modules.srp"), "Se7ret", QStringLiteral("Modules"), false);

    ASSERT_TRUE(window->OpenFile(path("Modules.srp")));
    auto* grid = window->PanelForm()->findChild<QTableWidget*>(QStringLiteral("HWDevSignatures"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("CP"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral(" 1.04.00"));
    auto* name = window->DBItems->findChild<QLabel*>(QStringLiteral("DevSignLabel1"));
    auto* version = window->DBItems->findChild<QLabel*>(QStringLiteral("DevSignVerLabel1"));
    EXPECT_EQ(name->text(), QStringLiteral("GSM"));
    EXPECT_EQ(version->text(), QStringLiteral("GS  1.04"));
    EXPECT_TRUE(name->isVisibleTo(window->DBItems));
    EXPECT_FALSE(window->DBItems->findChild<QLabel*>(QStringLiteral("DevSignLabel2"))->isVisibleTo(window->DBItems));

    // A panel without reports hides the grid and the labels again.
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    EXPECT_FALSE(grid->parentWidget()->isVisibleTo(window->PanelForm()));
    EXPECT_FALSE(name->isVisibleTo(window->DBItems));
}

// Tools > Convert to Version: the dialog converts the open data, the window shows them under the
// new version as changed data, and closing asks to save them.
TEST_F(MainFormTest, ConvertedDataShowUnderTheNewVersionAndAskToBeSaved)
{
    data->DataFolder = QStringLiteral(VANTOR_CONVINFO_DIR);
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("ConvToVer")->isEnabled());
    QString prefix;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmWLConvert*>(QApplication::activeModalWidget());
        if (!dialog) return;
        prefix = dialog->VerPrefixLbl->text();
        QTest::keyClicks(dialog->minorVersion, QStringLiteral("2.09"));
        QTest::mouseClick(dialog->stdOKBtn, Qt::LeftButton);
    });
    window->Action("ConvToVer")->trigger();
    EXPECT_EQ(prefix, QStringLiteral("S5."));
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.09"));
    EXPECT_EQ(window->CurCPVer->text(), QStringLiteral("S5.02.09"));
    EXPECT_TRUE(window->Doc.ConvertedUnsaved);
    EXPECT_EQ(window->PanelForm()->findChild<TParEdit*>(QStringLiteral("CoCallTOut"))->text(), QStringLiteral("30"));

    asked.clear();
    answer = 2;  // Cancel: the window stays
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, QStringList{ReplaceMark(MessageText(1), QStringLiteral("Site"))});

    // Saved, the file holds the new version and closing asks nothing more.
    window->Action("FileSave")->trigger();
    const auto saved = ParseDataFile(fileBytes("Site.srp"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->field(2), QByteArray("S5.02.09"));
    EXPECT_FALSE(window->Doc.ConvertedUnsaved);
}

// The focused field is scrolled into view; the hint window of the program shows a cut-off label.
TEST_F(MainFormTest, FocusedFieldIsShownAndCutOffLabelsHint)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    clickTab(pageOf("SySwing"));
    auto* params = qobject_cast<QScrollArea*>(window->PanelForm()->Panes->currentWidget());
    ASSERT_NE(params, nullptr);
    QList<TParEdit*> boxes;
    for (TParEdit* b : params->widget()->findChildren<TParEdit*>())
        if (!b->Grid() && b->isVisibleTo(params)) boxes << b;
    ASSERT_FALSE(boxes.isEmpty());
    TParEdit* last = boxes.last();
    last->setFocus(Qt::TabFocusReason);
    const auto shownRect = [&] { return QRect(last->mapTo(params->viewport(), QPoint(0, 0)), last->size()); };
    QTest::qWaitFor([&] { return params->viewport()->rect().contains(shownRect()); }, 10000);
    const QRect shown = shownRect();
    EXPECT_TRUE(params->viewport()->rect().contains(shown)) << "box at " << shown.y() << " in a viewport of "
                                                            << params->viewport()->height();

    ASSERT_NE(HintWin, nullptr) << "the main window creates the hint window";
    THintWin::RequireActivePointer = false;
    QLabel* label = nullptr;
    for (QLabel* l : window->PanelForm()->findChildren<QLabel*>())
        if (l->isVisible() && l->text().size() > 8 && !l->wordWrap()) label = l;
    ASSERT_NE(label, nullptr);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()) / 2);
    QTest::mouseMove(label, QPoint(3, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), label->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    EXPECT_TRUE(HintWin->isVisible());
    EXPECT_EQ(HintWin->text(), label->text());
    THintWin::RequireActivePointer = true;
    HintWin->HideHintWin();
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
    // The saying ends with the data it was about: after Close, and after opening another file.
    window->CloseData();
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());
    window->statusBar()->showMessage(MessageText(3));
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());
}

// Save takes the data file's lock as every other writer does: while another program writes the
// file, Save says so and leaves the file as it is.
TEST_F(MainFormTest, SaveWaitsForAnotherWriterOfTheFile)
{
    data->UserLevel = 2;
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    const QByteArray before = fileBytes("Site.srp");
    QLockFile other(path("Site.srp") + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    asked.clear();
    EXPECT_FALSE(window->SaveData(false));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("is being written by another process")) << asked[0].toStdString();
    EXPECT_EQ(fileBytes("Site.srp"), before);
    other.unlock();
    EXPECT_TRUE(window->SaveData(false));
}

// Open starts where the user opened or saved last (never the program's folder); Save As offers
// the open file, or a name made of the panel ID for data that came from a panel.
TEST_F(MainFormTest, FileDialogsStartWhereTheUserWorks)
{
    EXPECT_NE(window->OpenDialogFolder(), data->ProgramFolder);
    data->Settings->WriteString("Configuration", "LastFolder", dir.path());
    EXPECT_EQ(window->OpenDialogFolder(), dir.path());
    data->Settings->WriteString("Configuration", "LastFolder", dir.filePath("gone"));
    EXPECT_NE(window->OpenDialogFolder(), dir.filePath("gone"));

    data->Settings->WriteString("Configuration", "LastFolder", dir.path());
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    EXPECT_EQ(window->SaveDialogSelection(), path("Site.srp"));
    window->Doc.ForgetFile();  // as after an upload
    EXPECT_EQ(window->SaveDialogSelection(), QDir(dir.path()).filePath("Site 42.srp"));
}

// F1 opens the user guide installed with the program; without one the user is told so.
TEST_F(MainFormTest, F1OpensTheUserGuide)
{
    QList<QUrl> opened;
    window->OpenUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    asked.clear();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("not installed")) << asked[0].toStdString();

    QFile guide(QDir(data->DataFolder).filePath("UserGuide.html"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(guide.fileName())});
    // The program's own build ships the guide beside it.
    EXPECT_TRUE(QFile::exists(QStringLiteral(VANTOR_BIN_DIR "/UserGuide.html")));

    // Without a desktop browser the guide opens in the program's own window, links and search in it.
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write("<h1>User guide</h1><p><a href='logon.html'>Logging on</a></p><p>Download Changes sends the edits.</p>");
    guide.close();
    QFile page(QDir(data->DataFolder).filePath("logon.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<h1>Logging on</h1>");
    page.close();
    window->OpenUrl = [](const QUrl&) { return false; };
    asked.clear();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
    auto* help = window->findChild<THelpWindow*>();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_TRUE(help->Browser()->toPlainText().contains("User guide"));
    EXPECT_TRUE(help->Find(QStringLiteral("download changes")));
    EXPECT_EQ(help->Browser()->textCursor().selectedText(), QStringLiteral("Download Changes"));
    EXPECT_FALSE(help->Find(QStringLiteral("no such words")));
    help->Browser()->setSource(QUrl(QStringLiteral("logon.html")));
    EXPECT_TRUE(help->Browser()->toPlainText().contains("Logging on")) << "links are followed in the window";
    help->close();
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
        EXPECT_EQ(window->Action("CompMI")->isEnabled(), can) << "at level " << level;
        EXPECT_EQ(window->Action("NewTmpl")->isEnabled(), can) << "at level " << level;
    }
}

// The empty window suggests only what the user may do: an operator working offline is not told
// to open a file, which his level refuses.
TEST_F(MainFormTest, TheEmptyWindowSuggestsOnlyAllowedWays)
{
    auto* hint = window->findChild<QLabel*>(QStringLiteral("CurEmptyHint"));
    ASSERT_NE(hint, nullptr);
    const struct {
        int level;
        bool loggedOn;
        bool open, upload, logOn;
    } cases[] = {{4, false, false, false, true}, {4, true, false, true, false}, {2, false, true, false, false},
                 {2, true, true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.loggedOn ? " logged on" : " offline"));
        data->UserLevel = c.level;
        window->Doc.LoggedOn = c.loggedOn;
        window->UpdateEnabling();
        EXPECT_EQ(window->Action("FileOpen")->isEnabled(), c.open);
        EXPECT_EQ(hint->text().contains(u"File \u2192 Open"), c.open) << hint->text().toStdString();
        EXPECT_EQ(hint->text().contains(u"Upload Parameters"), c.upload) << hint->text().toStdString();
        EXPECT_EQ(hint->text().contains(u"Log On"), c.logOn) << hint->text().toStdString();
    }
}

TEST_F(MainFormTest, EditCommandsFollowTheFocusAndSelection)
{
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    window->PanelForm()->Panes->setCurrentIndex(pageOf("CoCallTOut"));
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
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    SimProcess& sim = stack.sim;
    TDirectory& directory = stack.directory;
    TPanelSession& session = stack.session;
    ASSERT_TRUE(window->Action("CommUpl")->isEnabled());

    const auto upload = [&](const QString& cpid) { uploadFromList(directory, cpid); };

    // A panel that does not answer, whose stored data the service offers: viewed, not connected.
    // The user reads the failure and presses OK.
    stack.PressOkOnFailures(true);
    asked.clear();
    upload(QStringLiteral("10000003"));
    stack.PressOkOnFailures(false);
    EXPECT_EQ(asked, QStringList{MessageText(112)});
    EXPECT_TRUE(data->DataLoaded);
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("10000003"));
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_FALSE(window->StatusPollTimer->isEnabled());
    EXPECT_NE(window->PanelForm(), nullptr);

    upload(QStringLiteral("10000002"));
    EXPECT_EQ(directory.Find->LastCPID, QStringLiteral("10000002"));
    EXPECT_TRUE(data->DataLoaded);
    EXPECT_EQ(data->PanelType, 10u);
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.06"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("10000002"));
    // The version of the panel's signature, as a data file of this upload shows it too.
    EXPECT_EQ(window->CurCPVer->text(), QStringLiteral("5.02.06"));
    EXPECT_TRUE(session.PanelConnected);
    EXPECT_FALSE(window->Doc.OpenedFromFile);
    EXPECT_NE(window->PanelForm(), nullptr);
    EXPECT_EQ(window->ConnectionText->text(), QStringLiteral("Online"));
    EXPECT_TRUE(window->StatusPollTimer->isEnabled());
    EXPECT_TRUE(window->Action("UplLog")->isEnabled());

    // An edit on the form goes to the panel with Download Changes, and nothing else does.
    ASSERT_EQ(sim.control("clear"), QByteArray("ok"));  // forget the simulator's own start writes
    QApplication::setActiveWindow(window.get());  // back from the find dialog
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));
    editCallTimeout(QStringLiteral("45"));
    ASSERT_EQ(data->ParData->Buffer()[784], 45);
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("CommDnl")->isEnabled());
    asked.clear();
    window->Action("CommDnl")->trigger();
    EXPECT_EQ(sim.control("written 10000002").trimmed(), QByteArray("784=FF")) << asked.join(" / ").toStdString() << " byte " << int(data->ParData->Buffer()[784]);
    EXPECT_EQ(QByteArray::fromHex(sim.control("memory 10000002").trimmed()).at(784), char(45));

    // A registered zone number typed in waits, marked, until the form's button sends it alone.
    ASSERT_EQ(sim.control("clear"), QByteArray("ok"));
    auto* form = qobject_cast<TpanWLess_10*>(window->PanelForm());
    ASSERT_NE(form, nullptr);
    data->ParData->Buffer()[2825] ^= 0x11;
    form->RefreshRegisteredDevices();
    auto* sendNumbers = qobject_cast<QAbstractButton*>(form->Control("DNloadRN"));
    ASSERT_TRUE(sendNumbers && sendNumbers->isEnabled());
    QTest::mouseClick(sendNumbers, Qt::LeftButton);
    // Zone 3's number goes, with any the panel still has pending; nothing else does.
    const QByteArray numbersWritten = sim.control("written 10000002");
    EXPECT_TRUE(numbersWritten.contains("2824=FF\n2825=FF\n2826=FF\n2827=FF")) << numbersWritten.toStdString();
    for (const QByteArray& line : numbersWritten.trimmed().split('\n')) {
        const int address = line.split('=').value(0).toInt();
        EXPECT_TRUE(address >= 2816 && address < 3128) << line.toStdString();
    }

    // Distribute Parameters sends the open data to a panel chosen in the list (all data, as nothing
    // is left to send as changes: one panel at a time); the list stays open with the panel that
    // took it deselected.
    ASSERT_EQ(sim.control("clear"), QByteArray("ok"));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("DistChg")->isEnabled());
    QStringList chosen, stillSelected;
    QTimer sender;
    sender.setInterval(50);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() < 2) return;
        sender.stop();
        find.CPList->setCurrentItem(find.CPList->topLevelItem(1));
        chosen << find.CPList->topLevelItem(1)->text(0);
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);
        for (QTreeWidgetItem* item : find.CPList->selectedItems()) stillSelected << item->text(0);
        find.reject();
    });
    sender.start();
    window->Action("DistChg")->trigger();
    ASSERT_EQ(chosen.size(), 1) << asked.join(" / ").toStdString();
    for (const QString& cpid : chosen)
        EXPECT_EQ(QByteArray::fromHex(sim.control(("memory " + cpid).toLatin1()).trimmed()).at(784), char(45))
            << cpid.toStdString();
    EXPECT_TRUE(stillSelected.isEmpty()) << stillSelected.join(", ").toStdString();

    // Closing the data ends the connection.
    window->Action("FileCloseMI")->trigger();
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_FALSE(window->StatusPollTimer->isEnabled());
}

// Communication > Monitor: the monitor made hidden by the upload is shown modally and watches
// the panel; Log > Clear goes through it and the log uploaded next is empty; closing the data
// ends the monitor with the connection.
TEST_F(MainFormTest, MonitorFromTheMenuWatchesTheUploadedPanel)
{
    SimSession stack(*data, mapSet, *window);
    SimProcess& sim = stack.sim;
    ASSERT_NO_FATAL_FAILURE(connectTo(stack, QStringLiteral("10000001")));
    auto* monitor = qobject_cast<QDialog*>(data->DynFormServ().form(QStringLiteral("monWLess_6")));
    ASSERT_NE(monitor, nullptr) << "made by the upload";
    EXPECT_FALSE(monitor->isVisible());
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("CommMon")->isEnabled());

    ASSERT_EQ(sim.control("zone 10000001 7 open"), QByteArray("ok"));
    QString seen;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!monitor->isVisible() || stack.engine.CommandRunning || stack.directory.Notify->NotifyActive()) return;
        auto* grid = monitor->findChild<QTableWidget*>(QStringLiteral("ZoneGrd"));
        if (!grid || !grid->item(6, 2)) return;
        seen = grid->item(6, 2)->text();
        monitor->reject();
    });
    user.start(30);
    window->Action("CommMon")->trigger();
    user.stop();
    EXPECT_EQ(seen, QStringLiteral("Open"));

    // Log > Clear asks first; the log uploaded after it is empty and the viewer says so.
    answer = AnswerYes;
    asked.clear();
    window->Action("ClearLog")->trigger();
    EXPECT_EQ(asked, QStringList{MessageText(22)});
    EXPECT_TRUE(sim.control("status 10000001").contains("\nlog=0\n"));
    asked.clear();
    window->Action("UplLog")->trigger();
    auto* viewer = qobject_cast<TlgvWLess_6*>(data->DynFormServ().form(QStringLiteral("lgvWLess_6")));
    ASSERT_NE(viewer, nullptr);
    for (int waited = 0; waited < 10000 && asked.isEmpty(); waited += 20) QTest::qWait(20);
    EXPECT_EQ(asked, QStringList{MessageText(52)});
    EXPECT_TRUE(viewer->ShownRows().empty());
    viewer->close();
    QTest::qWait(10);

    window->Action("FileCloseMI")->trigger();
    EXPECT_EQ(data->DynFormServ().form(QStringLiteral("monWLess_6")), nullptr);
}

// The monitor names the zones as the open data's own layout does, after every upload: panels of
// three layouts uploaded one after the other, and every zone name of the monitor's grid, its tiles
// and its registered-devices page read against the zone names the form's map reads from the data.
TEST_F(MainFormTest, MonitorNamesTheZonesOfEachUploadedPanel)
{
    SimSession stack(*data, mapSet, *window);
    answer = AnswerYes;  // the registered devices are uploaded when their page opens
    for (const char* cpid : {"10000002", "10000001", "10000005"}) {
        SCOPED_TRACE(cpid);
        ASSERT_NO_FATAL_FAILURE(connectTo(stack, QLatin1String(cpid)));
        TParameter* zones = mapSet.forType(data->PanelType).Param(QStringLiteral("ZoLCD"));
        ASSERT_NE(zones, nullptr);
        const auto expected = [&](int zone) {
            QString text;
            zones->UpdValues(text, zone, 'R');
            text.removeIf([](QChar c) { return !c.isPrint(); });
            return text.trimmed();
        };
        ASSERT_FALSE(expected(1).isEmpty()) << "the demo data name zone 1";
        auto* monitor = qobject_cast<TmonWLess_6*>(data->DynFormServ().form(QStringLiteral("monWLess_6")));
        ASSERT_NE(monitor, nullptr);
        QStringList wrong;
        int checkedDevices = 0;
        bool devicesOpened = false, done = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (done || !monitor->isVisible() || stack.engine.CommandRunning || stack.directory.Notify->NotifyActive()) return;
            auto* pages = monitor->findChild<QTabWidget*>(QStringLiteral("Pages"));
            if (!devicesOpened) {
                auto* grid = monitor->findChild<QTableWidget*>(QStringLiteral("ZoneGrd"));
                for (int row = 0; row < grid->rowCount(); ++row) {
                    const int zone = row + 1;
                    if (grid->item(row, 1)->text() != expected(zone))
                        wrong << QStringLiteral("grid %1: %2").arg(zone).arg(grid->item(row, 1)->text());
                    const QString tileName = monitor->findChild<TZoneTiles*>()->Tile(zone)->accessibleName();
                    const QString wanted = expected(zone).isEmpty() ? QStringLiteral("Zone %1").arg(zone)
                                                                    : QStringLiteral("Zone %1 %2").arg(zone).arg(expected(zone));
                    if (tileName != wanted) wrong << QStringLiteral("tile %1: %2").arg(zone).arg(tileName);
                }
                devicesOpened = true;
                pages->setCurrentWidget(monitor->findChild<QWidget*>(QStringLiteral("DevicesPage")));
                return;
            }
            auto* devices = monitor->findChild<QTableWidget*>(QStringLiteral("RegDev"));
            const QString zoneTitle = monitor->CategoryNames()[0] + u' ';
            for (int row = 0; row < devices->rowCount(); ++row) {
                const QString title = devices->item(row, 0)->text();
                if (!title.startsWith(zoneTitle)) continue;
                const int zone = title.mid(zoneTitle.size()).toInt();
                ++checkedDevices;
                if (devices->item(row, 1)->text() != expected(zone))
                    wrong << QStringLiteral("devices %1: %2").arg(zone).arg(devices->item(row, 1)->text());
            }
            done = true;
            monitor->reject();
        });
        user.start(30);
        QTimer::singleShot(20000, monitor, [&] { monitor->reject(); });  // a stuck walk ends the test, failing
        window->Action("CommMon")->trigger();
        user.stop();
        EXPECT_TRUE(done);
        EXPECT_GT(checkedDevices, 0) << "registered zones are listed";
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
}

// Panels of each type with every kind of device enrolled (types 10, 11 and 15, and a type 10
// panel of the newer registration layout): the monitor's registered devices list each kind under
// its own category with the running number and name of its slot, its signal level, and a low
// battery, an open tamper and lost mains reported at the site in exactly that device's cell.
TEST_F(MainFormTest, EveryDeviceKindOfEachPanelTypeShowsWhatTheSiteReports)
{
    using C = TDeviceCategory;
    struct Device {
        C category;
        int number;              // 0: the category's one unnumbered slot
        const char* descriptor;  // a prefix of the name the page shows
    };
    struct Panel {
        const char* cpid;
        QList<Device> devices;
        QList<Device> absent;
        int lowBattery, tamper;  // device items (registration record + 1) set at the site
        QList<int> acLoss;       // likewise (repeater 1, expander 2), where the family reports mains
    };
    const QList<Device> older{{C::Zone, 1, "FRONT DOOR"},  {C::Keyfob, 1, "KEYFOB "},         {C::Keypad, 1, "KEYPAD HALL"},
                              {C::Keypad, 2, "KEYPAD 2WAY"}, {C::Smartkey, 1, "SMARTKEY DOOR"}, {C::Siren, 0, ""},
                              {C::Repeater, 1, "REPEATER GARAGE"}};
    QList<Device> type11 = older;
    type11[4].descriptor = "";  // the type 6/11 form names no smartkeys
    QList<Device> type15 = older;
    type15.removeIf([](const Device& d) { return d.category == C::Smartkey; });  // the type 15 form has no smartkeys
    const Panel panels[] = {
        {"10000029", older, {}, 52, 1, {73}},
        {"10000026", type11, {}, 52, 1, {}},
        {"10000019", type15, {{C::Smartkey, 1, ""}}, 52, 1, {73}},
        {"10000017",
         {{C::Zone, 1, "FRONT DOOR"},
          {C::Keyfob, 1, "KEYFOB "},
          {C::Keypad, 1, "KEYPAD HALL"},
          {C::Keypad, 2, "KEYPAD 2WAY"},
          {C::Smartkey, 1, "SMARTKEY DOOR"},
          {C::Siren, 1, "SIREN OUTSIDE"},
          {C::Siren, 4, "SIREN HALL"},
          {C::Repeater, 1, "REPEATER GARAGE"},
          {C::Expander, 2, "EXPANDER GARAGE"}},
         {{C::Zone, 9, ""}, {C::Siren, 0, ""}, {C::Expander, 1, ""}},
         52, 1, {73, 78}},
    };
    SimSession stack(*data, mapSet, *window);
    answer = AnswerYes;  // the registered devices are uploaded when their page opens
    for (Panel panel : panels) {
        SCOPED_TRACE(panel.cpid);
        const QByteArray device = QByteArray("device ") + panel.cpid + ' ';
        ASSERT_EQ(stack.sim.control(device + QByteArray::number(panel.lowBattery) + " battery low"), "ok");
        ASSERT_EQ(stack.sim.control(device + QByteArray::number(panel.tamper) + " tamper on"), "ok");
        for (int item : panel.acLoss) ASSERT_EQ(stack.sim.control(device + QByteArray::number(item) + " ac on"), "ok");
        ASSERT_NO_FATAL_FAILURE(connectTo(stack, QLatin1String(panel.cpid)));
        auto* monitor = qobject_cast<TmonWLess_6*>(data->DynFormServ().form(QStringLiteral("monWLess_6")));
        ASSERT_NE(monitor, nullptr);

        // The page as the user reads it: title -> the cells of its row.
        QMap<QString, QStringList> rows;
        bool devicesOpened = false, done = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (done || !monitor->isVisible() || stack.engine.CommandRunning || stack.directory.Notify->NotifyActive()) return;
            auto* pages = monitor->findChild<QTabWidget*>(QStringLiteral("Pages"));
            if (!devicesOpened) {
                devicesOpened = true;
                pages->setCurrentWidget(monitor->findChild<QWidget*>(QStringLiteral("DevicesPage")));
                return;
            }
            auto* grid = monitor->findChild<QTableWidget*>(QStringLiteral("RegDev"));
            for (int row = 0; row < grid->rowCount(); ++row) {
                QStringList cells;
                for (int col = 0; col < grid->columnCount(); ++col) cells << (grid->item(row, col) ? grid->item(row, col)->text() : QString());
                EXPECT_FALSE(rows.contains(cells[0])) << "listed twice: " << cells[0].toStdString();
                rows[cells[0]] = cells;
            }
            done = true;
            monitor->reject();
        });
        user.start(30);
        QTimer::singleShot(20000, monitor, [&] { monitor->reject(); });  // a stuck walk ends the test, failing
        window->Action("CommMon")->trigger();
        user.stop();
        ASSERT_TRUE(done);

        const auto title = [&](const Device& d) {
            const QString& name = monitor->CategoryNames()[size_t(d.category)];
            return d.number ? name + u' ' + QString::number(d.number) : name;
        };
        const QString listed = QStringList(rows.keys()).join(u", ");
        for (const Device& d : panel.devices) {
            ASSERT_TRUE(rows.contains(title(d))) << title(d).toStdString() << " in " << listed.toStdString();
            const QString name = rows[title(d)][1];
            EXPECT_TRUE(*d.descriptor ? name.startsWith(QLatin1String(d.descriptor)) : name.isEmpty())
                << title(d).toStdString() << ": " << name.toStdString();
        }
        for (const Device& d : panel.absent) EXPECT_FALSE(rows.contains(title(d))) << title(d).toStdString();

        // Each state in exactly its device's cell; the others read "No" or stay empty.
        const QString keypad1 = title({C::Keypad, 1, ""}), zone1 = title({C::Zone, 1, ""});
        QStringList mains;
        for (int item : panel.acLoss) mains << (item == 73 ? title({C::Repeater, 1, ""}) : title({C::Expander, 2, ""}));
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const QStringList& cells = it.value();
            const auto expect = [&](int col, bool set) {
                EXPECT_TRUE(set ? cells[col] == "Yes" : (cells[col] == "No" || cells[col].isEmpty()))
                    << it.key().toStdString() << " column " << col << ": " << cells[col].toStdString();
            };
            expect(3, it.key() == keypad1);
            expect(5, it.key() == zone1);
            expect(7, mains.contains(it.key()));
            // Every device but a smartkey reports its signal, as a level its firmware names.
            const bool smartkey = it.key().startsWith(monitor->CategoryNames()[size_t(C::Smartkey)]);
            EXPECT_EQ(cells[4].isEmpty(), smartkey) << it.key().toStdString() << " signal: " << cells[4].toStdString();
        }
    }
}

// A type-11 panel's registered numbers read back from the panel through the hidden monitor: a
// keyfob enrolled at the site shows in its grid and is not offered back as a change; a cancelled
// read asks the panel for nothing more.
TEST_F(MainFormTest, UploadRegisteredNumbersReadsWhatTheSiteEnrolled)
{
    SimSession stack(*data, mapSet, *window);
    SimProcess& sim = stack.sim;
    ASSERT_NO_FATAL_FAILURE(connectTo(stack, QStringLiteral("10000005")));
    auto* form = qobject_cast<TpanWLess_6*>(window->PanelForm());
    ASSERT_NE(form, nullptr);
    auto* uploadRN = qobject_cast<QAbstractButton*>(form->Control(QStringLiteral("UploadRN")));
    ASSERT_NE(uploadRN, nullptr);
    window->UpdateEnabling();
    ASSERT_TRUE(uploadRN->isEnabled()) << "the hidden monitor carries the read";

    // The button first offers the monitor's upload of the device records; No reads nothing.
    answer = AnswerNo;
    asked.clear();
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(uploadRN)) form->Panes->setCurrentIndex(page);
    QTest::qWait(20);
    EXPECT_TRUE(asked.isEmpty()) << "opening the page asks nothing";
    QTest::mouseClick(uploadRN, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Actual Registered Devices information will be uploaded. Do you want to proceed?")});
    EXPECT_FALSE(stack.engine.CommandRunning);
    answer = AnswerYes;

    // Keyfob 2 and zone 1 are enrolled at the site (a plain tunnelled write of their numbers).
    TParameter& keyfobs = mapSet.wless->Row(QStringLiteral("RNKFob"));
    TParameter& zones = mapSet.wless->Row(QStringLiteral("RNZone"));
    const int keyfob2 = keyfobs.Address + keyfobs.ItemOffset;
    const int zone1 = zones.Address;
    const auto enrol = [&](int address, const QByteArray& number) {
        QByteArray cpid = "10000005=111111";
        Relay::DataArrayReq request;
        request.DataArray.push_back({address, number, 0});
        QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPDownloadChgs", request));
        ASSERT_TRUE(stack.service.RunAccountRequest(akSendCPRequest, cpid, buf)) << stack.service.LastAccountError.toStdString();
    };
    enrol(keyfob2, QByteArray("\x02\x00\x10\x01", 4));
    enrol(zone1, QByteArray("\x07\x00\x81\x00", 4));
    const auto slot = [&](int address) { return QByteArray(reinterpret_cast<const char*>(data->ParData->Buffer()) + address, 4); };
    const QByteArray keyfobBefore = slot(keyfob2);
    ASSERT_NE(keyfobBefore, QByteArray("\x02\x00\x10\x01", 4));

    // Cancelled while the zones are read: the keyfobs are never asked for.
    ASSERT_EQ(sim.control("fault CPUploadData delay 600"), QByteArray("ok"));
    QTimer::singleShot(250, [&] {
        if (stack.directory.Notify->NotifyActive()) QTest::mouseClick(stack.directory.Notify->stdCancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(uploadRN, Qt::LeftButton);
    EXPECT_EQ(slot(keyfob2), keyfobBefore);
    EXPECT_FALSE(stack.engine.CommandRunning);
    QTest::qWait(700);  // the abandoned reply, if any, has come and gone
    EXPECT_EQ(slot(keyfob2), keyfobBefore) << "nothing more was read after the cancel";

    // Read to the end: the grids show the site's numbers, and the panel holds what the form shows.
    data->ParData->Modified = false;
    window->UpdateEnabling();
    ASSERT_TRUE(uploadRN->isEnabled());
    QTest::mouseClick(uploadRN, Qt::LeftButton);
    EXPECT_EQ(slot(keyfob2), QByteArray("\x02\x00\x10\x01", 4));
    EXPECT_EQ(slot(zone1), QByteArray("\x07\x00\x81\x00", 4));
    EXPECT_EQ(form->GridNamed("KFobRN")->Cell(1, 2), QStringLiteral("01100002"));
    EXPECT_EQ(form->GridNamed("ZoneNum")->Cell(1, 1), QStringLiteral("00810007"));
    EXPECT_TRUE(data->ParData->Modified) << "the data differ from what was loaded";
    TChangeTracker tracker(*data, mapSet.wless, {});
    EXPECT_FALSE(tracker.ItemMarked(keyfobs, 2)) << "the reference holds the panel's number";
    EXPECT_FALSE(tracker.ItemMarked(zones, 1));
    EXPECT_EQ(data->ReferenceImage.mid(keyfob2, 4), slot(keyfob2));

    // The keyfob numbers take entries only while the monitor is shown.
    TParamGrid* keyfobGrid = form->GridNamed("KFobRN");
    EXPECT_TRUE(keyfobGrid->IsReadOnlyColumn(1));
    auto* monitor = qobject_cast<QDialog*>(data->DynFormServ().form(QStringLiteral("monWLess_6")));
    ASSERT_NE(monitor, nullptr);
    bool editableWhileShown = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!monitor->isVisible() || stack.engine.CommandRunning || stack.directory.Notify->NotifyActive()) return;
        editableWhileShown = !keyfobGrid->IsReadOnlyColumn(1);
        monitor->reject();
    });
    user.start(30);
    window->Action("CommMon")->trigger();
    user.stop();
    EXPECT_TRUE(editableWhileShown);
    EXPECT_TRUE(keyfobGrid->IsReadOnlyColumn(1)) << "closed again";
}

// Communication > Send CP Command: Set Limited Code sends the limited user chosen in the users
// grid through the monitor, which need not be shown; Service Mode takes the panel out of the
// session, which then ends.
TEST_F(MainFormTest, LimitedCodeAndServiceModeGoThroughTheHiddenMonitor)
{
    SimSession stack(*data, mapSet, *window);
    SimProcess& sim = stack.sim;
    ASSERT_NO_FATAL_FAILURE(connectTo(stack, QStringLiteral("10000001")));
    auto* form = qobject_cast<TpanWLess_10*>(window->PanelForm());
    ASSERT_NE(form, nullptr);
    TParamGrid* users = form->GridNamed("Users");
    ASSERT_NE(users, nullptr);

    ASSERT_TRUE(users->MoveTo(1, 3));
    window->UpdateEnabling();
    EXPECT_FALSE(window->Action("SLimCode")->isEnabled()) << "user 3 has no limited code";
    ASSERT_TRUE(users->MoveTo(1, 26));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("SLimCode")->isEnabled());
    TParameter& code = mapSet.wle10->Row(QStringLiteral("UserCode"));
    QString text = QStringLiteral("4321");
    code.UpdValues(text, 26, 'W');
    const int at = code.Address + 25 * code.ItemOffset;
    const QByteArray ours(reinterpret_cast<const char*>(data->ParData->Buffer()) + at, 2);
    ASSERT_NE(QByteArray::fromHex(sim.control("memory 10000001").trimmed()).mid(at, 2), ours);
    window->Action("SLimCode")->trigger();
    EXPECT_EQ(QByteArray::fromHex(sim.control("memory 10000001").trimmed()).mid(at, 2), ours);
    EXPECT_FALSE(data->DynFormServ().form(QStringLiteral("monWLess_6"))->property("visible").toBool());
    window->UpdateEnabling();
    EXPECT_FALSE(window->Action("CmdServMode")->isVisible()) << "no 2WRF receiver on this panel";

    window->Action("FileCloseMI")->trigger();
    uploadFromList(stack.directory, QStringLiteral("10000002"));
    ASSERT_TRUE(stack.session.PanelConnected);
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("CmdServMode")->isEnabled());
    window->Action("CmdServMode")->trigger();
    EXPECT_FALSE(stack.session.PanelConnected) << "the panel left the session";
    EXPECT_EQ(sim.control("session 10000002"), QByteArray("closed"));
    EXPECT_EQ(data->DynFormServ().form(QStringLiteral("monWLess_6")), nullptr);
}

// What a new user does with a connected panel, all from the window: the monitor from the menu
// sees a zone open at the site and close again on the next polls, the zone is marked with Space
// and bypassed, the panel armed and disarmed, a home-automation unit switched on and the clock
// set; then the log is cleared from the menu.
TEST_F(MainFormTest, ANewUserWatchesAndCommandsThePanelFromTheWindow)
{
    SimSession stack(*data, mapSet, *window);
    SimProcess& sim = stack.sim;
    ASSERT_NO_FATAL_FAILURE(connectTo(stack, QStringLiteral("10000001")));
    ASSERT_TRUE(window->StatusPollTimer->isEnabled()) << "the poll drives the monitor";
    const auto simStatus = [&](const QString& name) {
        for (const QString& line : QString::fromUtf8(sim.control("status 10000001")).split(u'\n'))
            if (line.startsWith(name + u'=')) return line.section(u'=', 1);
        return QString();
    };
    ASSERT_EQ(sim.control("zone 10000001 7 open"), QByteArray("ok"));

    auto* monitor = qobject_cast<QDialog*>(data->DynFormServ().form(QStringLiteral("monWLess_6")));
    ASSERT_NE(monitor, nullptr);
    const auto button = [&](const char* name) { return monitor->findChild<QPushButton*>(QLatin1String(name)); };
    QStringList done;
    int step = 0;
    bool acting = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (acting || !monitor->isVisible() || stack.engine.CommandRunning || stack.directory.Notify->NotifyActive()) return;
        acting = true;
        auto* zones = monitor->findChild<QTableWidget*>(QStringLiteral("ZoneGrd"));
        auto* pages = monitor->findChild<QTabWidget*>(QStringLiteral("Pages"));
        const QString zone7 = zones && zones->item(6, 2) ? zones->item(6, 2)->text() : QString();
        switch (step) {
        case 0:  // the zone opened at the site
            if (zone7 == u"Open") {
                done << "open";
                sim.control("zone 10000001 7 closed");
                ++step;
            }
            break;
        case 1:  // ... and closed again, seen on a later poll
            if (zone7 == u"Normal") {
                done << "closed";
                ++step;
            }
            break;
        case 2:
            zones->setFocus();
            zones->setCurrentCell(6, 1);
            QTest::keyClick(zones, Qt::Key_Space);
            QTest::mouseClick(button("Cmd5"), Qt::LeftButton);
            if (simStatus("bypassed") == u"7") done << "bypassed";
            QTest::mouseClick(button("CmdArm"), Qt::LeftButton);
            if (simStatus("armed") == u"yes") done << "armed";
            QTest::mouseClick(button("Cmd8"), Qt::LeftButton);
            if (simStatus("armed") == u"no") done << "disarmed";
            ++step;
            break;
        case 3: {
            pages->setCurrentWidget(monitor->findChild<QWidget*>(QStringLiteral("HAPage")));
            auto* units = monitor->findChild<QTableWidget*>(QStringLiteral("HAGrd"));
            units->setFocus();
            units->setCurrentCell(1, 1);
            QTest::keyClick(units, Qt::Key_Space);
            QTest::mouseClick(button("Cmd20"), Qt::LeftButton);
            if (simStatus("ha-on") == u"2") done << "ha on";
            pages->setCurrentIndex(0);
            ++step;
            break;
        }
        case 4:
            monitor->findChild<QSpinBox*>(QStringLiteral("StaYear"))->setValue(2031);
            monitor->findChild<QSpinBox*>(QStringLiteral("StaHour"))->setValue(9);
            monitor->findChild<QSpinBox*>(QStringLiteral("StaMin"))->setValue(5);
            QTest::mouseClick(button("Cmd4"), Qt::LeftButton);
            if (simStatus("clock").startsWith(u"2031-") && simStatus("clock").endsWith(u"T09:05")) done << "clock";
            monitor->reject();
            break;
        }
        acting = false;
    });
    user.start(50);
    QTimer::singleShot(20000, monitor, [&] { monitor->reject(); });  // a stuck walk ends the test, failing
    window->Action("CommMon")->trigger();
    user.stop();
    EXPECT_EQ(done, QStringList({"open", "closed", "bypassed", "armed", "disarmed", "ha on", "clock"}));

    answer = AnswerYes;
    window->Action("ClearLog")->trigger();
    EXPECT_TRUE(sim.control("status 10000001").contains("\nlog=0\n"));
}

// File > Log On ends the panel session first: after a log-on that fails, nothing is offered
// that would reach the panel under the old session, and the panel's relay session is over.
TEST_F(MainFormTest, LogOnEndsThePanelSessionFirst)
{
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    SimProcess& sim = stack.sim;
    TDirectory& directory = stack.directory;
    uploadFromList(directory, QStringLiteral("10000002"));
    ASSERT_TRUE(stack.session.PanelConnected);
    ASSERT_EQ(sim.control("session 10000002"), QByteArray("open"));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("DnloadAllMI")->isEnabled());

    // The user logs on again with a wrong password, reads the failure, and gives up.
    stack.PressOkOnFailures(true);
    bool tried = false;
    QTimer::singleShot(0, directory.Enter, [&] {
        TfrmEnter& enter = *directory.Enter;
        enter.stdOrvaUrls->setEditText(sim.url());
        enter.User->setText(QStringLiteral("technician"));
        enter.Password->setText(QStringLiteral("wrong"));
        tried = enter.stdOKBtn->isEnabled();
        QTest::mouseClick(enter.stdOKBtn, Qt::LeftButton);
        QTest::mouseClick(enter.stdCancelBtn, Qt::LeftButton);
    });
    window->Action("FileLog")->trigger();
    stack.PressOkOnFailures(false);
    ASSERT_TRUE(tried);

    EXPECT_FALSE(window->Doc.LoggedOn);
    EXPECT_FALSE(stack.session.PanelConnected);
    EXPECT_EQ(sim.control("session 10000002"), QByteArray("closed"));
    EXPECT_FALSE(window->Action("DnloadAllMI")->isEnabled());
    EXPECT_FALSE(window->Action("CommDnl")->isEnabled());
}

// A user's session with a simulated panel from start to end: upload, edits on two pages, the
// changes listed, downloaded, uploaded again and still there, the log, and one more change
// distributed to three panels. Pictures of each step go to the build folder.
TEST_F(MainFormTest, ASessionFromUploadToDistribution)
{
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    SimProcess& sim = stack.sim;
    TDirectory& directory = stack.directory;
    TPanelSession& session = stack.session;
    window->resize(1000, 680);
    const QByteArray panel = "10000013";
    const auto memory = [&](const QByteArray& cpid) { return QByteArray::fromHex(sim.control("memory " + cpid).trimmed()); };

    uploadFromList(directory, QString::fromLatin1(panel));
    ASSERT_TRUE(session.PanelConnected);
    saveScreen(window.get(), QStringLiteral("session-uploaded"));
    // The panel has the 2WRF module: its option replaces "Peripheral SN", and the language can be
    // distributed.
    EXPECT_TRUE(session.Has2WRFModule);
    EXPECT_TRUE(window->Action("Z2WRF")->isVisible());
    EXPECT_TRUE(window->Action("Z2WRF")->isEnabled());
    EXPECT_FALSE(window->Action("PeriphSN")->isEnabled());
    EXPECT_TRUE(window->Action("DistLang")->isVisible());
    window->Action("Z2WRF")->trigger();
    EXPECT_TRUE(session.Options.Zone2WRF());
    window->Action("Z2WRF")->trigger();
    EXPECT_FALSE(session.Options.Zone2WRF());

    typeInto("CoCallTOut", QStringLiteral("45"));
    typeInto("SyBaner", QStringLiteral("HELLO"));
    const int banner = box("SyBaner")->Parameter->Address;  // where this version keeps it
    ASSERT_EQ(data->ParData->Buffer()[784], 45);
    ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(data->ParData->Buffer()) + banner, 5), QByteArray("HELLO"));

    // View Changes lists both edits.
    QStringList listed;
    // The window is looked for until it is up, however long a loaded machine takes to show it.
    QTimer changesReader;
    changesReader.setInterval(20);
    QObject::connect(&changesReader, &QTimer::timeout, window.get(), [&] {
        auto* changes = qobject_cast<TfrmViewChanges*>(QApplication::activeModalWidget());
        if (!changes) return;
        changesReader.stop();
        for (int i = 0; i < changes->Lines->topLevelItemCount(); ++i) listed << changes->Lines->topLevelItem(i)->text(1);
        saveScreen(changes, QStringLiteral("session-view-changes"));
        changes->accept();
    });
    changesReader.start();
    window->Action("ViewChg")->trigger();
    changesReader.stop();
    EXPECT_TRUE(listed.contains("45")) << listed.join(" | ").toStdString();
    EXPECT_TRUE(listed.contains("HELLO")) << listed.join(" | ").toStdString();

    // Download Changes: the panel holds both, and nothing else was written.
    ASSERT_EQ(sim.control("clear"), QByteArray("ok"));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("CommDnl")->isEnabled());
    window->Action("CommDnl")->trigger();
    EXPECT_EQ(memory(panel).at(784), char(45));
    EXPECT_EQ(memory(panel).mid(banner, 5), QByteArray("HELLO"));
    const QByteArray sent = sim.control("written " + panel);
    for (const QByteArray& line : sent.trimmed().split('\n')) {
        const int address = line.split('=').value(0).toInt();
        EXPECT_TRUE(address == 784 || (address >= banner && address < banner + 16)) << line.toStdString();
    }

    // Uploaded again, the form shows what the panel now holds; no question about changes.
    asked.clear();
    uploadFromList(directory, QString::fromLatin1(panel));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
    EXPECT_EQ(box("CoCallTOut")->text(), QStringLiteral("45"));
    EXPECT_EQ(box("SyBaner")->text().trimmed(), QStringLiteral("HELLO"));

    // The log.
    data->Log->Length = 0;
    window->Action("UplLog")->trigger();
    EXPECT_GT(data->Log->Length, 0);
    // The uploaded log opens in the viewer, which the user closes to go on.
    const auto shownViewer = [&] { return qobject_cast<QWidget*>(data->DynFormServ().form(QStringLiteral("lgvWLess_6"))); };
    QTest::qWaitFor([&] { return shownViewer() && shownViewer()->isVisible(); }, 10000);
    QWidget* viewer = shownViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    viewer->close();
    QTest::qWait(10);

    // One more change, distributed to three panels chosen in the list.
    typeInto("CoCallTOut", QStringLiteral("46"));
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("DistChg")->isEnabled());
    const QStringList targets{"10000002", "10000012", "10000013"};  // the panels of this version, the connected one too
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive()) return;
        // The list may still be filling on a loaded machine: choose once every target is in it.
        for (const QString& cpid : targets)
            if (find.CPList->findItems(cpid, Qt::MatchExactly).isEmpty()) return;
        chooser.stop();
        find.CPList->clearSelection();
        for (const QString& cpid : targets)
            for (QTreeWidgetItem* item : find.CPList->findItems(cpid, Qt::MatchExactly)) item->setSelected(true);
        saveScreen(&find, QStringLiteral("session-distribute"));
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);
        find.reject();
    });
    chooser.start();
    asked.clear();
    window->Action("DistChg")->trigger();
    for (const QString& cpid : targets)
        EXPECT_EQ(memory(cpid.toLatin1()).at(784), char(46))
            << cpid.toStdString() << " asked: " << asked.join(" / ").toStdString();
    saveScreen(window.get(), QStringLiteral("session-distributed"));

    // Closing with a change asks; Yes downloads it. While the panel cannot take it, the data
    // stays open with the change.
    QApplication::setActiveWindow(window.get());  // back from the panel list
    typeInto("CoCallTOut", QStringLiteral("47"));
    ASSERT_EQ(data->ParData->Buffer()[784], 47);
    ASSERT_EQ(sim.control("panel 10000013 offline"), QByteArray("ok"));
    stack.PressOkOnFailures(true);
    asked.clear();
    window->Action("FileCloseMI")->trigger();
    EXPECT_EQ(asked.value(0), ReplaceMark(MessageText(1), QString::fromLatin1(panel)));
    EXPECT_TRUE(data->DataLoaded);
    EXPECT_EQ(data->ParData->Buffer()[784], 47);
    ASSERT_EQ(sim.control("panel 10000013 online"), QByteArray("ok"));
    window->Action("FileCloseMI")->trigger();
    stack.PressOkOnFailures(false);
    EXPECT_FALSE(data->DataLoaded);
    EXPECT_EQ(memory(panel).at(784), char(47));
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
        const QStringList clipped = ClippedTexts(widget);
        EXPECT_TRUE(clipped.isEmpty()) << name << ": " << clipped.join("; ").toStdString();
    };
    data->UserLevel = 1;
    window->UpdateEnabling();
    window->resize(1000, 680);
    save(window.get(), "main-empty");
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    save(window.get(), "main-open-general");
    QTabWidget* panes = window->PanelForm()->Panes;
    for (int page = 1; page < panes->count(); ++page) {
        if (!panes->isTabVisible(page)) continue;
        panes->setCurrentIndex(page);
        const QString name = QStringLiteral("main-page-%1").arg(panes->tabText(page)).replace(QRegularExpression("[^A-Za-z0-9-]"), "-");
        save(window.get(), name.toLatin1().constData());
    }
    panes->setCurrentIndex(pageOf("SySwing"));
    auto* system = qobject_cast<QScrollArea*>(panes->currentWidget());
    ASSERT_NE(system, nullptr);
    system->verticalScrollBar()->setValue(system->verticalScrollBar()->maximum());
    save(window.get(), "main-page-System-scrolled");

    // The same form laid out for a type 15 panel.
    TData1 source(nullptr, DataModuleFolders{.openSettings = false});
    source.PanelType = 15;
    source.PanelVersion = QStringLiteral("S4.10.02");
    source.SetUpImagesForType();
    source.ParData->allocateBuffer(4096);
    WriteDataFile(source, path("Type15.srp"), "Se7ret", QStringLiteral("Type 15"), false);
    ASSERT_TRUE(window->OpenFile(path("Type15.srp")));
    panes = window->PanelForm()->Panes;
    for (int page = 0; page < panes->count(); ++page) {
        if (!panes->isTabVisible(page)) continue;
        panes->setCurrentIndex(page);
        const QString name = QStringLiteral("type15-page-%1").arg(panes->tabText(page)).replace(QRegularExpression("[^A-Za-z0-9-]"), "-");
        save(window.get(), name.toLatin1().constData());
    }

    // The type 6/11 form with the simulator's demo panel of type 11, every page.
    writeType11File();
    ASSERT_TRUE(window->OpenFile(path("Type11.srp")));
    panes = window->PanelForm()->Panes;
    ASSERT_EQ(window->PanelForm()->objectName(), QStringLiteral("panWLess_6"));
    for (int page = 0; page < panes->count(); ++page) {
        if (!panes->isTabVisible(page)) continue;
        panes->setCurrentIndex(page);
        const QString name = QStringLiteral("type11-page-%1").arg(panes->tabText(page)).replace(QRegularExpression("[^A-Za-z0-9-]"), "-");
        save(window.get(), name.toLatin1().constData());
    }

    // The box is looked for until it is up, for at most 5 s, so that the test cannot hang.
    SetMessageBoxHook({});
    bool seen = false;
    QObject context;
    OnNextModalWindow<QWidget>(&context, [&](QWidget* box) {
        seen = true;
        save(box, "main-message-box");
        box->close();
    }, 50);
    ShowMsg(ReplaceMark(MessageText(1), QStringLiteral("Site")), MsgKind::Confirmation);
    EXPECT_TRUE(seen);
}

// A panel's log uploaded from the Log menu opens the viewer: the simulated household's alarm of
// the back door with its report, the heat alarm with its temperature; the main window's menus
// and commands stay disabled while the viewer is shown.
TEST_F(MainFormTest, LogUploadShowsTheSimulatedPanelsLog)
{
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    for (const char* cpid : {"10000002", "10000004"}) {
        SCOPED_TRACE(cpid);
        uploadFromList(stack.directory, QLatin1String(cpid));
        window->UpdateEnabling();
        ASSERT_TRUE(window->Action("UplLog")->isEnabled());
        window->Action("UplLog")->trigger();
        const auto shownViewer = [&] { return qobject_cast<TlgvWLess_6*>(data->DynFormServ().form(QStringLiteral("lgvWLess_6"))); };
        // Shown, and its first activation has decoded the log.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownViewer() && shownViewer()->isVisible() && !shownViewer()->ShownRows().empty(); }, 10000));
        TlgvWLess_6* viewer = shownViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        window->UpdateEnabling();
        EXPECT_FALSE(window->Action("CommUpl")->isEnabled());
        EXPECT_FALSE(window->menuBar()->actions().first()->isEnabled());

        QStringList rows;
        const QAbstractItemModel* model = viewer->Table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 2; c < 5; ++c) cells << model->index(r, c).data().toString();
            rows << cells.join(QStringLiteral(" | "));
        }
        EXPECT_TRUE(rows.contains(QStringLiteral("ALARM | Zone 2 - BACK DOOR | Reported"))) << rows.join('\n').toStdString();
        // 48 degrees Celsius, in the unit the panel's memory selects, in zone 4 under the name the
        // panel's memory gives it.
        const QRegularExpression heatAlarm(QStringLiteral("^HEAT ALARM: (48 C|118 F) \\| Zone 4 - \\S.* \\| Reported$"));
        EXPECT_TRUE(rows.indexOf(heatAlarm) >= 0) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("FIRE ALARM | Zone 1 - FRONT DOOR | Disabled"))) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("AC LOSS | Control Panel | Failed"))) << rows.join('\n').toStdString();
        EXPECT_FALSE(viewer->Timeline()->days().empty());

        // Saved with the data, the log prints the same rows from vantor-cli.
        QTemporaryDir dir;
        ASSERT_TRUE(viewer->SaveRows(dir.filePath("rows.csv")));
        QFile saved(dir.filePath("rows.csv"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        WriteDataFile(*data, dir.filePath("panel.srp"), "Abc123", QLatin1String(cpid), false);
        QFile code(dir.filePath("code"));
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("Abc123\n");
        code.close();
        code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QProcess cli;
        cli.start(QStringLiteral(VANTOR_BIN_DIR "/vantor-cli"),
                  {"log", dir.filePath("panel.srp"), "--csv", "--passcode-file", dir.filePath("code")});
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()), CodePage::toUnicode(1252, saved.readAll()))
            << cli.readAllStandardError().toStdString();

        viewer->close();
        QTest::qWait(10);
        window->UpdateEnabling();
        EXPECT_TRUE(window->Action("CommUpl")->isEnabled());
        EXPECT_TRUE(window->menuBar()->actions().first()->isEnabled());
    }
    // Log > View without any log record says so and opens nothing.
    data->Log->Length = 0;
    asked.clear();
    window->Action("ViewLog")->trigger();
    EXPECT_EQ(asked, QStringList{MessageText(52)});
    EXPECT_EQ(data->DynFormServ().form(QStringLiteral("lgvWLess_6")), nullptr);
}

int main(int argc, char** argv)
{
    // Offscreen unless a platform is asked for (the focus tests run again on an X server).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Marking type 6 data saves a type 11 template (the type the type 6/11 form's templates are read
// as), so that it opens again.
TEST_F(MainFormTest, MarkedType6DataSavesATemplateThatOpensAgain)
{
    window->SetSession(nullptr, &mapSet);
    TData1 source(nullptr, DataModuleFolders{.openSettings = false});
    source.PanelType = 6;
    source.PanelVersion = QStringLiteral("S0.40.07");
    source.SetUpImagesForType();
    const QByteArray memory = DemoPanelMemory("10000005");
    ASSERT_EQ(memory.size(), 4096);
    source.ParData->setBuffer(reinterpret_cast<const uint8_t*>(memory.constData()), 4096);
    WriteDataFile(source, path("Type6.srp"), "Se7ret", QStringLiteral("Site 6"), false);
    ASSERT_TRUE(window->OpenFile(path("Type6.srp")));
    window->NewTmpClick(QStringLiteral("EnabMark"));
    ASSERT_TRUE(window->Doc.TemplateMode);
    ASSERT_NE(box("CoCallTOut"), nullptr);
    box("CoCallTOut")->Marked = true;
    const QString callTimeout = box("CoCallTOut")->text();

    window->ChooseTemplateFile = [this] { return path("Six.tpl"); };
    ASSERT_TRUE(window->SaveData(false));
    TemplateContents saved;
    ASSERT_TRUE(ReadTemplate(path("Six.tpl"), saved));
    EXPECT_EQ(saved.panelType, 11u);

    window->CloseData();
    asked.clear();
    window->NewTmpClick(QStringLiteral("FileOpen"), path("Six.tpl"));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" | ").toStdString();
    EXPECT_TRUE(window->Doc.TemplateMode);
    EXPECT_TRUE(box("CoCallTOut")->Marked);
    EXPECT_EQ(box("CoCallTOut")->text(), callTimeout);
}

// Template mode: the changes of the open data marked, saved as a template, opened again with the
// same marks and values; a template that cannot be read leaves the window as it was.
TEST_F(MainFormTest, MarkedChangesSaveAsATemplateThatOpensWithItsMarks)
{
    window->SetSession(nullptr, &mapSet);  // the maps, without a panel session
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    editCallTimeout("45");
    ASSERT_EQ(data->ParData->Buffer()[784], 45);
    ASSERT_TRUE(window->Action("EnabMark")->isEnabled() || !InternalMode);
    // Asked about the change first, the user saves it: the template starts without marks.
    window->NewTmpClick(QStringLiteral("EnabMark"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The file 'Site' has changed."))) << asked[0].toStdString();
    EXPECT_TRUE(window->Doc.TemplateMode);
    EXPECT_FALSE(box("CoCallTOut")->Marked);
    EXPECT_FALSE(box("CoAckTOut")->Marked);
    box("CoCallTOut")->Marked = true;  // the user marks the box
    EXPECT_EQ(window->TmplMemo->toPlainText(), QStringLiteral("Template from Params"));
    EXPECT_EQ(window->NameLbl->text(), QStringLiteral("Template Name"));

    window->ChooseTemplateFile = [this] { return path("Night shift.tpl"); };
    ASSERT_TRUE(window->SaveData(false));
    TemplateContents saved;
    ASSERT_TRUE(ReadTemplate(path("Night shift.tpl"), saved));
    EXPECT_EQ(saved.panelType, 10u);
    EXPECT_EQ(saved.comment, QStringLiteral("Template from Params"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Night shift"));
    // Saved, the image is the template's values on the empty image.
    EXPECT_EQ(data->ParData->Buffer()[784], 45);
    EXPECT_EQ(data->ParData->Buffer()[785], 0);

    window->CloseData();
    window->NewTmpClick(QStringLiteral("FileOpen"), path("Night shift.tpl"));
    EXPECT_TRUE(window->Doc.TemplateMode);
    EXPECT_EQ(box("CoCallTOut")->text(), QStringLiteral("45"));
    EXPECT_TRUE(box("CoCallTOut")->Marked);
    EXPECT_FALSE(box("CoAckTOut")->Marked);
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Night shift"));

    // An edited template asks before it goes; No puts back the template as saved.
    editCallTimeout("52");
    asked.clear();
    answer = AnswerNo;
    EXPECT_TRUE(window->CheckUnsavedChanges());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(box("CoCallTOut")->text(), QStringLiteral("45"));
    EXPECT_TRUE(box("CoCallTOut")->Marked);
    answer = AnswerYes;

    // A file that is no template: text 0 with the storage status; the template stays open.
    QFile bad(path("bad.tpl"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a compound file");
    bad.close();
    asked.clear();
    window->NewTmpClick(QStringLiteral("FileOpen"), path("bad.tpl"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral(" Error Code: 80030050"))) << asked[0].toStdString();
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Night shift"));
    EXPECT_TRUE(box("CoCallTOut")->Marked);
}

// New Template opens in template mode on the empty image of the chosen model and range (the
// dialog itself is tested with the tool windows).
TEST_F(MainFormTest, NewTemplateOpensTheEmptyImageOfTheChosenRange)
{
    window->SetSession(nullptr, &mapSet);
    window->AskNewTemplate = [](TemplateDialogMemory&, unsigned& type, QString& version) {
        type = 10;
        version = QStringLiteral("S5.02.14 - S5.02.99");
        return true;
    };
    window->Action("NewTmpl")->trigger();
    EXPECT_TRUE(window->Doc.TemplateMode);
    EXPECT_EQ(data->PanelType, 10u);
    EXPECT_EQ(window->CurCPVer->text(), QStringLiteral("S5.02.14 - S5.02.99"));
    ASSERT_NE(box("CoCallTOut"), nullptr);
    EXPECT_EQ(box("CoCallTOut")->text(), QStringLiteral("0"));
    EXPECT_FALSE(box("CoCallTOut")->Marked);
    saveScreen(window.get(), QStringLiteral("new-template"));

    // The template's list needs a marked item.
    QList<ReportDocument> reports;
    window->ShowReport = [&](const ReportDocument& report, bool, QWidget*) { reports << report; };
    asked.clear();
    window->Action("FilePrev")->trigger();
    EXPECT_EQ(asked, QStringList{MessageText(21)});
    EXPECT_TRUE(reports.isEmpty());
    box("CoCallTOut")->Marked = true;
    asked.clear();
    window->Action("FilePrev")->trigger();
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].title, QStringLiteral("RP Template"));
}

// File > Compare: a file of another panel type is not relevant (text 87), identical data has
// nothing to print (text 37), otherwise the report lists the differences as the form shows them;
// the open data stays exactly as it was in every case.
TEST_F(MainFormTest, FileComparisonListsDifferencesAndLeavesTheOpenData)
{
    window->SetSession(nullptr, &mapSet);
    const auto writeFile = [this](const char* name, unsigned type, const char* version, uint8_t callTimeout,
                                  uint8_t languageVersion = 0xFF) {
        TData1 source(nullptr, DataModuleFolders{.openSettings = false});
        source.PanelType = type;
        source.PanelVersion = QLatin1String(version);
        source.SetUpImagesForType();
        source.Names->Buffer()[517] = languageVersion;  // the version byte of its current language
        source.ParData->allocateBuffer(4096);
        source.ParData->Buffer()[784] = callTimeout;
        source.ParData->Buffer()[785] = 10;
        WriteDataFile(source, path(name), "Se7ret", QStringLiteral("Other site"), false);
    };
    writeFile("Same.srp", 10, "S5.02.06", 30);
    writeFile("Other.srp", 10, "S5.02.06", 31);
    writeFile("Type15.srp", 15, "S4.10.03", 31);
    writeFile("OtherIdentity.srp", 10, "S5.02.06", 30, 0x01);
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    const auto bytes = [](const TDataInfo& image) {
        return QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.hasBuffer() ? image.bufferSize() : 0);
    };
    const QByteArray parData = bytes(*data->ParData), names = bytes(*data->Names), temp = bytes(*data->Temp);
    const QByteArray reference = data->ReferenceImage;

    QList<ReportDocument> reports;
    window->ShowReport = [&](const ReportDocument& report, bool print, QWidget*) {
        EXPECT_FALSE(print);
        reports << report;
    };
    CompareScope scope = CompareScope::OnlyDifferences;
    window->AskCompareOptions = [&](CompareScope& chosen, bool& print) {
        chosen = scope;
        print = false;
        return true;
    };
    struct Case {
        const char* file;
        CompareScope scope;
        QStringList messages;
        int reportsMade;
    };
    const Case cases[] = {
        {"Type15.srp", CompareScope::OnlyDifferences, {MessageText(87)}, 0},
        {"Same.srp", CompareScope::OnlyDifferences, {MessageText(37)}, 0},
        // Another identity: no area is left out, so the report is made; it finds no field differing.
        {"OtherIdentity.srp", CompareScope::OnlyDifferences, {MessageText(99)}, 0},
        {"Other.srp", CompareScope::OnlyDifferences, {}, 1},
        {"Same.srp", CompareScope::AllData, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        asked.clear();
        reports.clear();
        scope = c.scope;
        window->ChooseCompareFile = [&] { return path(c.file); };
        window->Action("CompMI")->trigger();
        EXPECT_EQ(asked, c.messages);
        EXPECT_EQ(reports.size(), c.reportsMade);
        EXPECT_EQ(bytes(*data->ParData), parData);
        EXPECT_EQ(bytes(*data->Names), names);
        EXPECT_EQ(bytes(*data->Temp), temp);
        EXPECT_EQ(data->ReferenceImage, reference);
        if (reports.isEmpty()) continue;
        const ReportDocument& report = reports.first();
        EXPECT_EQ(report.caption, QStringLiteral("Compare List"));
        EXPECT_EQ(report.fields.value(1).second, path(c.file));
        EXPECT_EQ(report.fields.value(3).second, CompareScopeText(c.scope));
        const QString callTimeout = QStringLiteral("    ") + mapSet.wle10->Row("CoCallTOut").ParamName;
        const ReportRow expected{{callTimeout, "30", c.scope == CompareScope::AllData ? "30" : "31"}, false};
        EXPECT_TRUE(report.rows.contains(expected)) << c.file;
        if (c.scope == CompareScope::OnlyDifferences) EXPECT_EQ(report.rows.size(), 2);  // its group and itself
        else EXPECT_GT(report.rows.size(), 500);
    }
}

// Communication > Compare against orva-sim: the chosen panel's memory is read and compared with
// the open file; the report names the panel, and the open data is exactly as it was afterwards.
TEST_F(MainFormTest, PanelComparisonReadsThePanelAndRestoresTheOpenData)
{
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    TDirectory& directory = stack.directory;
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    const auto bytes = [](const TDataInfo& image) {
        return QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.hasBuffer() ? image.bufferSize() : 0);
    };
    const QByteArray parData = bytes(*data->ParData), names = bytes(*data->Names), temp = bytes(*data->Temp);
    const QByteArray reference = data->ReferenceImage;
    QList<ReportDocument> reports;
    window->ShowReport = [&](const ReportDocument& report, bool, QWidget*) { reports << report; };
    ASSERT_TRUE(window->Action("CompCommMI")->isEnabled());

    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() == 0) return;
        const auto items = find.CPList->findItems(QStringLiteral("10000002"), Qt::MatchExactly);
        if (items.isEmpty()) return;
        user.stop();
        find.CPList->setCurrentItem(items.first());
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);  // compares; the dialog stays open
        find.reject();
    });
    user.start();
    window->Action("CompCommMI")->trigger();
    QApplication::setActiveWindow(window.get());

    ASSERT_EQ(reports.size(), 1) << asked.join(" | ").toStdString();
    EXPECT_EQ(reports[0].fields.value(1), (std::pair<QString, QString>{"Compare To (B):", "10000002"}));
    EXPECT_EQ(reports[0].fields.value(0).second, QStringLiteral("Site 42"));
    EXPECT_FALSE(reports[0].rows.isEmpty());
    EXPECT_EQ(bytes(*data->ParData), parData);
    EXPECT_EQ(bytes(*data->Names), names);
    EXPECT_EQ(bytes(*data->Temp), temp);
    EXPECT_EQ(data->ReferenceImage, reference);
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.06"));
    EXPECT_EQ(window->CurCPName->text(), QStringLiteral("Site 42"));
    EXPECT_FALSE(stack.session.PanelConnected);
}

// A template reaches panels: a marked value saved as a template, opened again and distributed to
// a simulated panel, which then holds that value and nothing else changed.
TEST_F(MainFormTest, ATemplateIsDistributedToAPanel)
{
    SimSession stack(*data, mapSet, *window);
    ASSERT_TRUE(stack.loggedOn) << stack.service.LastAccountError.toStdString();
    SimProcess& sim = stack.sim;
    TDirectory& directory = stack.directory;
    const auto memory = [&](const QByteArray& cpid) { return QByteArray::fromHex(sim.control("memory " + cpid).trimmed()); };
    const QByteArray panel = "10000012";
    const QByteArray before = memory(panel);
    ASSERT_EQ(before.size(), 4096);

    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    const char newTimeout = before.at(784) == 47 ? 48 : 47;
    editCallTimeout(QString::number(int(newTimeout)));
    window->NewTmpClick(QStringLiteral("EnabMark"));  // asked about the change, the user saves it
    box("CoCallTOut")->Marked = true;
    window->ChooseTemplateFile = [this] { return path("Timeout.tpl"); };
    ASSERT_TRUE(window->SaveData(false));
    window->CloseData();
    window->NewTmpClick(QStringLiteral("FileOpen"), path("Timeout.tpl"));
    ASSERT_TRUE(window->Doc.TemplateMode);
    EXPECT_TRUE(stack.session.CP01Panel);
    EXPECT_EQ(stack.session.ConnectedVersion, data->PanelVersion);
    window->UpdateEnabling();
    ASSERT_TRUE(window->Action("DistChg")->isEnabled());

    QStringList chosen;
    QTimer sender;
    sender.setInterval(50);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() == 0) return;
        const auto items = find.CPList->findItems(QString::fromLatin1(panel), Qt::MatchExactly);
        if (items.isEmpty()) return;
        sender.stop();
        find.CPList->clearSelection();
        items.first()->setSelected(true);
        chosen << items.first()->text(0);
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);
        find.reject();
    });
    sender.start();
    window->Action("DistChg")->trigger();
    ASSERT_EQ(chosen.size(), 1) << asked.join(" / ").toStdString();
    const QByteArray after = memory(panel);
    QStringList changed;
    for (int i = 0; i < 4096; ++i)
        if (after[i] != before[i]) changed << QStringLiteral("%1: %2 -> %3").arg(i).arg(uint8_t(before[i])).arg(uint8_t(after[i]));
    EXPECT_EQ(changed, QStringList{QStringLiteral("784: %1 -> %2").arg(uint8_t(before[784])).arg(int(newTimeout))});

    // Opening a type-10 file leaves template mode and the CP-01 flag the template set.
    ASSERT_TRUE(window->OpenFile(path("Site.srp")));
    EXPECT_FALSE(window->Doc.TemplateMode);
    EXPECT_FALSE(stack.session.CP01Panel);
}

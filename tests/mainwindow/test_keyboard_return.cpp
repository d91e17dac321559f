// The keyboard after each window of the main window's menus, on a real X server without a window
// manager: each window is opened by keyboard, closed with Esc sent to whatever window has the X
// input focus, and then a key sent the same way must reach the main window. Without a window
// manager nothing but the program puts the focus back, so a window that forgets to leaves the
// focus on the root window and the key goes nowhere.
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "directory/Directory.h"
#include "controls/ColListView.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "directory/FindDialog.h"
#include "directory/Notify.h"
#include "mainwindow/MainForm.h"
#include "panelforms/PanelForm.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "params/DataInfo.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/AccessibilityFaults.h"
#include "tools/ToolForms.h"
#include "ui/AppUi.h"
#include "ui/KeyboardReturn.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <functional>

namespace {

// ---- Keys sent through the X server to the window that has the input focus

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t xFocus()
{
    xcb_connection_t* c = xConnection();
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    free(reply);
    return focus;
}

xcb_window_t xRoot()
{
    return xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data->root;
}

// The key code that gives `keysym` at its first level.
xcb_keycode_t keycodeOf(uint32_t keysym)
{
    xcb_connection_t* c = xConnection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    xcb_keycode_t found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count && !found; ++i)
            if (syms[i * map->keysyms_per_keycode] == keysym) found = xcb_keycode_t(setup->min_keycode + i);
        free(map);
    }
    return found;
}

// A key press and release as the keyboard sends them, delivered by the X server to the window
// that has the input focus, whichever that is (none of ours when it is the root window).
void sendKey(uint32_t keysym, uint16_t modifiers = 0)
{
    xcb_connection_t* c = xConnection();
    const xcb_window_t focus = xFocus();
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = keycodeOf(keysym);
        event.time = XCB_CURRENT_TIME;
        event.root = xRoot();
        event.event = focus;
        event.child = XCB_NONE;
        event.state = modifiers;
        event.same_screen = 1;
        xcb_send_event(c, 1, XCB_SEND_EVENT_DEST_ITEM_FOCUS, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

constexpr uint16_t Ctrl = XCB_MOD_MASK_CONTROL;
constexpr uint16_t Alt = XCB_MOD_MASK_1;
constexpr uint32_t KeyEscape = 0xff1b, KeySpace = 0x20, KeyReturn = 0xff0d, KeyDown = 0xff54, KeyF1 = 0xffbe, KeyF12 = 0xffc9;
uint32_t letter(char c) { return uint32_t(c); }  // the keysyms of a to z are their ASCII codes

// ---- The window under test

// Everything the main window needs, with a panel session on the simulated service.
struct Program {
    Program()
    {
        InternalMode = USEdition = false;
        program = dir.filePath("prog");
        QDir().mkpath(program);
        writeSourceFile();
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{program, dir.filePath("user")});
        data->UserLevel = ulInstaller;
        data->DynFormServ().setHost(&host);
        mapSet = CreateParamMaps(&maps, *data);
        RegisterToolForms(data->DynFormServ());
        RegisterParamListForms(data->DynFormServ(), mapSet, *data);
        RegisterWLess10Form(data->DynFormServ(), mapSet, *data);
        RegisterWLess6Form(data->DynFormServ(), mapSet, *data);
        window = std::make_unique<TMainForm>(*data);
        host.setMainWindow(window.get());
        window->AskPasscode = [](const QString&, QByteArray&) { return true; };
    }
    ~Program()
    {
        if (window) {
            window->SetSession(nullptr, nullptr);
            window->SetDirectory(nullptr);
        }
        window.reset();
    }
    void writeSourceFile()
    {
        TData1 source(nullptr, DataModuleFolders{.openSettings = false});
        source.PanelType = 10;
        source.PanelVersion = QStringLiteral("S5.02.06");
        source.SetUpImagesForType();
        source.ParData->allocateBuffer(4096);
        source.ParData->Buffer()[784] = 30;
        source.ParData->Buffer()[785] = 10;
        WriteDataFile(source, dir.filePath("Site.srp"), "Se7ret", QStringLiteral("Site 42"), false);
    }

    QTemporaryDir dir;
    QString program;
    WidgetFormHost host;
    std::unique_ptr<TData1> data;
    QObject maps;
    ParamMapSet mapSet{};
    std::unique_ptr<TMainForm> window;
};

// Closes with Esc, through the X server, each window other than the main window that gets the
// keyboard; a window that never gets it, or does not close, is closed by hand and reported.
class Closer {
public:
    // While `hold` is true the closer leaves the windows alone (the test works in one); `inspect`
    // is shown each window once it has the keyboard, before it is closed.
    Closer(QWidget* main, std::function<bool()> hold, std::function<void(QWidget*)> inspect)
        : m_main(main), m_hold(std::move(hold)), m_inspect(std::move(inspect))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start(30);
    }
    // Windows met since the last call: "name" when closed by Esc, "name (no keyboard)" or
    // "name (Esc ignored)" when it had to be closed by hand.
    QStringList take() { return std::exchange(m_met, {}); }
    bool anyOpen() const { return openWindow() != nullptr; }
    bool metAny() const { return !m_met.isEmpty(); }

private:
    QWidget* openWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_main && w->isVisible() && TakesKeyboardBack(w) && w->objectName() != QLatin1String("speNotify")) return w;
        return nullptr;
    }
    static QString nameOf(const QWidget* w)
    {
        if (const auto* box = qobject_cast<const QMessageBox*>(w)) return QStringLiteral("box \"%1\"").arg(box->text());
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    void step()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("speNotify") && w->isVisible() && !m_met.contains(QStringLiteral("notice"))) {
                m_met << QStringLiteral("notice");
                if (m_inspect) m_inspect(w);
            }
        if (m_hold && m_hold()) return;
        QWidget* open = openWindow();
        if (!open) {
            m_current = nullptr;
            return;
        }
        if (open != m_current) {
            m_current = open;
            m_since.start();
            m_escSent = false;
        }
        const bool hasKeyboard = xFocus() == open->winId() && QApplication::activeWindow() == open;
        if (hasKeyboard && !m_escSent) {
            m_escSent = true;
            m_met << nameOf(open);
            if (m_inspect) m_inspect(open);
            sendKey(KeyEscape);
            return;
        }
        if (m_since.elapsed() > 8000) {
            if (!m_escSent) m_met << nameOf(open) + QStringLiteral(" (no keyboard)");
            else m_met.last() += QStringLiteral(" (Esc ignored)");
            open->close();
            m_current = nullptr;
        }
    }

    QWidget* m_main;
    std::function<bool()> m_hold;
    std::function<void(QWidget*)> m_inspect;
    QTimer m_timer;
    QPointer<QWidget> m_current;
    QElapsedTimer m_since;
    bool m_escSent = false;
    QStringList m_met;
};

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Waits for `done` with a generous bound, events processed (nested dialogs run inside).
bool waitFor(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

class KeyboardReturnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onX11()) GTEST_SKIP() << "needs the X11 platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
};


// Each window of the menus, opened by its keys, shown to `inspect` and closed with Esc; after
// each, a key is sent to the X focus. Returns the windows after which the key did not reach the
// main window.
QStringList WalkMenuWindows(const std::function<void(QWidget*)>& inspect)
{
    Program p;
    KeyboardReturn keyboardReturn;  // as in the program
    TMainForm& main = *p.window;
    SimProcess sim{false};
    QTimer picker;
    Closer closer(&main, [&] { return picker.isActive(); }, inspect);
    main.show();
    main.FirstActivation();  // before the service is set: no log-on dialog at start
    TAccountService service(DataModuleHost(*p.data));
    TCommandEngine engine(service, *p.data);
    TDirectory directory(*p.data, service);
    TPanelSession session(engine, *p.data, p.mapSet);
    directory.SetEngine(&engine);
    directory.RegisterForms(p.data->DynFormServ());
    main.SetDirectory(&directory);
    main.SetSession(&session, &p.mapSet);
    service.Connection = {sim.url(), QStringLiteral("technician"), QStringLiteral("demo")};
    QByteArray none, one = "1";
    if (!service.RunAccountRequest(akGetCPList, none, one)) {
        ADD_FAILURE() << service.LastAccountError.toStdString();
        return {};
    }
    main.Doc.LoggedOn = true;
    p.data->UserLevel = ulInstaller;  // Add Panel by ID is the installer's

    // The key that proves the keyboard is in the main window.
    int probes = 0;
    auto* probe = new QAction(&main);
    probe->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    static_cast<QWidget&>(main).addAction(probe);
    QObject::connect(probe, &QAction::triggered, [&] { ++probes; });

    main.activateWindow();
    if (!waitFor([&] { return xFocus() == main.winId(); })) {
        ADD_FAILURE() << "the main window never got the keyboard";
        return {};
    }
    if (inspect) inspect(&main);
    EXPECT_TRUE(main.OpenFile(p.dir.filePath("Site.srp")));
    main.UpdateEnabling();
    EXPECT_TRUE(closer.take().isEmpty()) << "nothing to answer while the file opens";

    // The panel is connected through the panel list, as the user picks it there.
    QObject::connect(&picker, &QTimer::timeout, [&] {
        TfrmFind& find = *directory.Find;
        if (!find.isVisible() || directory.Notify->NotifyActive() || find.CPList->topLevelItemCount() == 0) return;
        const auto items = find.CPList->findItems(QStringLiteral("10000001"), Qt::MatchExactly);
        if (items.isEmpty()) return;
        picker.stop();
        find.CPList->setCurrentItem(items.first());
        QTest::mouseClick(find.stdSelect, Qt::LeftButton);
    });
    picker.start(50);
    main.Action("CommUpl")->trigger();
    picker.stop();
    if (!waitFor([&] { return session.PanelConnected && !engine.CommandRunning; })) {
        ADD_FAILURE() << "no connection: " << qPrintable(directory.Notify->Message->text());
        return {};
    }
    closer.take();
    EXPECT_TRUE(waitFor([&] { return xFocus() == main.winId(); }));

    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint16_t>> keys;
        std::function<void()> before;
        std::function<bool()> done = [] { return true; };  // the work the window started has ended
    };
    const Case cases[] = {
        {"Upload Parameters (panel list)", {{letter('u'), Ctrl}}, {}},
        {"Save As (file dialog)", {{letter('f'), Alt}, {letter('a'), 0}}, {}},
        {"Open (file dialog)", {{letter('o'), Ctrl}}, {}},
        {"Print Preview", {{letter('p'), Ctrl | XCB_MOD_MASK_SHIFT}}, {}},
        // An edit first, so that there are changes to view; taken back by the next case.
        {"View Changes", {{letter('c'), Alt}, {letter('v'), 0}}, [&] { p.data->ParData->Buffer()[784] ^= 1; }},
        {"Monitor", {{letter('m'), Ctrl}}, [&] { p.data->ParData->Buffer()[784] ^= 1; }},
        {"Log > Clear (question, then the notice)", {{letter('c'), Alt}, {letter('l'), 0}, {letter('c'), 0}},
         [&] { SetMessageBoxHook([](const QString&, int) { return AnswerYes; }); }},
        {"Log > View (the log viewer)", {{letter('c'), Alt}, {letter('l'), 0}, {letter('v'), 0}},
         [&] { SetMessageBoxHook({}); }},
        {"Compare with a panel (panel list)", {{letter('c'), Alt}, {letter('p'), 0}}, {}},
        {"New Template", {{letter('t'), Ctrl}}, {}},
        {"Add Panel by ID", {{letter('t'), Alt}, {letter('a'), 0}}, [&] { p.data->UserLevel = ulInstaller; }},
        {"Convert to Version", {{letter('t'), Alt}, {letter('v'), 0}}, {}},
        {"HEX Converter", {{letter('r'), Ctrl}}, {}},
        {"About", {{letter('h'), Alt}, {letter('a'), 0}}, {}},
        {"Help Topics", {{KeyF1, 0}}, {}},
        {"Log On", {{letter('l'), Ctrl}}, {}},
    };

    QStringList lost;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fprintf(stderr, "-- %s\n", c.name);
        if (c.before) c.before();
        main.UpdateEnabling();
        for (const auto& [key, mods] : c.keys) {
            sendKey(key, mods);
            QCoreApplication::processEvents();
        }
        // The window (or chain of windows) comes, which may take a while on a busy machine, and
        // goes; then the keyboard must be back.
        waitFor([&] { return closer.metAny(); });
        const bool settled = waitFor([&] { return !closer.anyOpen() && !directory.Notify->NotifyActive() && c.done(); });
        if (QWidget* menu = QApplication::activePopupWidget()) {
            ADD_FAILURE() << "a menu stayed open: its entry was not available";
            menu->close();
        }
        const QStringList met = closer.take();
        std::fprintf(stderr, "   windows: %s\n", qPrintable(met.join(u',')));
        EXPECT_TRUE(settled) << "still open";
        EXPECT_FALSE(met.isEmpty()) << "no window opened";
        for (const QString& window : met)
            EXPECT_FALSE(window.endsWith(QLatin1String(" (no keyboard)")) || window.endsWith(QLatin1String(" (Esc ignored)")))
                << window.toStdString();
        const int before = probes;
        const bool back = waitFor([&] { return xFocus() == main.winId(); }, 10000);
        if (back) {
            sendKey(KeyF12, Ctrl);
            waitFor([&] { return probes > before; }, 10000);
        }
        if (probes == before)
            lost << QStringLiteral("%1 [%2] (X focus on %3)")
                        .arg(QLatin1String(c.name), met.join(u','), xFocus() == xRoot() ? QStringLiteral("the root window")
                                                                                       : QString::number(xFocus()));
        // The next case starts from the main window in any case.
        if (!back) GiveKeyboardBack(&main, nullptr);
        waitFor([&] { return xFocus() == main.winId(); }, 5000);
    }
    SetMessageBoxHook({});
    main.SetSession(nullptr, nullptr);
    main.SetDirectory(nullptr);
    return lost;
}

// One walk over the menus' windows serves both tests below (the program, once connected, is not
// set up a second time in the same process): the keyboard after each window, and what a screen
// reader meets in each window, the main window included.
struct MenuWalk {
    QStringList lost, faults;
};

const MenuWalk& WalkOnce()
{
    static const MenuWalk walk = [] {
        MenuWalk result;
        result.lost = WalkMenuWindows([&](QWidget* window) {
            const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                                : window->objectName();
            for (const QString& fault : AccessibilityFaults(window)) result.faults << name + QStringLiteral(": ") + fault;
        });
        return result;
    }();
    return walk;
}

} // namespace

TEST_F(KeyboardReturnTest, EveryMenuWindowGivesTheKeyboardBack)
{
    const QStringList& lost = WalkOnce().lost;
    EXPECT_TRUE(lost.isEmpty()) << "the keyboard was lost after:\n" << lost.join(u'\n').toStdString();
}

TEST_F(KeyboardReturnTest, EveryMenuWindowReadsForAScreenReader)
{
    const QStringList& faults = WalkOnce().faults;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Menu keys while a cell of the hosted form's zone grid is being edited: Alt+F, sent through the X
// server, opens the File menu, and neither its letter nor any complaint reaches the cell.
TEST_F(KeyboardReturnTest, MenuKeysWorkWhileAGridCellIsEdited)
{
    Program p;
    KeyboardReturn keyboardReturn;
    TMainForm& main = *p.window;
    QStringList shown;
    SetMessageBoxHook([&](const QString& text, int) {
        shown << text;
        return AnswerNo;
    });
    main.show();
    main.FirstActivation();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return xFocus() == main.winId(); })) << "the main window never got the keyboard";
    ASSERT_TRUE(main.OpenFile(p.dir.filePath("Site.srp")));
    TPanelForm* form = main.PanelForm();
    ASSERT_NE(form, nullptr);
    auto* zones = form->findChild<TParamGrid*>(QStringLiteral("Zones"));
    ASSERT_NE(zones, nullptr);
    for (int page = 0; page < form->Panes->count(); ++page)
        if (form->Panes->widget(page)->isAncestorOf(zones)) form->Panes->setCurrentIndex(page);
    ASSERT_TRUE(waitFor([&] { return zones->isVisible(); }));

    // The first cell of row 1 that takes typing, with its editor open and the keyboard in it.
    TParEdit* editor = zones->ParamEditor;
    bool editing = false;
    for (int col = 1; col < zones->ColCount() && !editing; ++col) {
        if (zones->IsReadOnlyColumn(col) || !zones->IsCellEnabled(col, 1) || !zones->MoveTo(col, 1)) continue;
        zones->ShowPEditor(true);
        editing = waitFor([&] { return editor->isVisible() && editor->hasFocus(); }, 5000) && !editor->IsLookup();
    }
    ASSERT_TRUE(editing) << "no cell of the zone grid takes typing";
    ASSERT_TRUE(waitFor([&] { return xFocus() == main.winId(); }));
    const QString before = editor->text();

    sendKey(letter('f'), Alt);
    const bool menuOpen = waitFor([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->title() == QStringLiteral("&File");
    }, 10000);
    EXPECT_TRUE(menuOpen) << "Alt+F did not open the File menu; the cell reads \"" << editor->text().toStdString() << '"';
    if (QWidget* menu = QApplication::activePopupWidget()) {
        sendKey(KeyEscape);
        waitFor([&] { return !QApplication::activePopupWidget(); }, 5000);
        if (QApplication::activePopupWidget()) menu->close();
    }
    EXPECT_EQ(editor->text().toStdString(), before.toStdString()) << "a letter landed in the cell";
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    SetMessageBoxHook({});
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    ActiveFormTracker tracker;  // as in the program
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

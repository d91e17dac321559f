// Interface translation on real windows, offscreen: which widget texts are collected, switching
// the whole program to another language and back, message boxes, the choice across a restart,
// and the translation utility.
#include "controls/ColListView.h"
#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/ReportDocument.h"
#include "core/ReportWalk.h"
#include "directory/Directory.h"
#include "directory/FindDialog.h"
#include "directory/LogOnDialog.h"
#include "directory/Notify.h"
#include "mainwindow/MainForm.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "params/Parameter.h"
#include "tests/support/ClippedTexts.h"
#include "tools/FolderDialogs.h"
#include "tools/ToolForms.h"
#include "translation/LangUtility.h"
#include "translation/Language.h"
#include "translation/WidgetTexts.h"
#include "ui/AppUi.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Every text of every component of `window`, by component, kind: what a switch may touch.
QStringList textsOf(QWidget* window)
{
    // One line per text, "component\kind=text", in the order TranslatableComponents gives, so two
    // snapshots of the same window compare line by line.
    QStringList texts;
    for (const TranslatableComponent& component : TranslatableComponents(window))
        for (const TextAccess& access : component.texts)
            texts << component.name + u'\\' + QString::number(access.kind) + u'=' + access.get();
    return texts;
}

// A translation that is easy to recognise: much longer than the English, with umlauts.
QString longer(const QString& text) { return QStringLiteral("Übersetzt ") + QString(text).remove(u'&') + QStringLiteral(" länger"); }

// German-like lengths: 40 % longer than the English (German runs 30 % longer on average), with
// umlauts, and the first letter marked so that a picture shows what was translated.
QString germanLength(const QString& text)
{
    // The mnemonic '&' is dropped, then ceil(40 %) of the plain length is added as 'ä': "Cancel"
    // (6) gets ceil(2.4) = 3, giving "ÜCanceläää", 10 characters.
    const QString plain = QString(text).remove(u'&');
    return u'Ü' + plain + QString(int(std::ceil(plain.size() * 0.4)), u'ä');
}

// Hebrew, right to left, 40 % longer.
QString hebrewLength(const QString& text)
{
    // Same length rule as germanLength, with right-to-left characters at the front and as padding:
    // "Cancel" also grows to 10 characters.
    const QString plain = QString(text).remove(u'&');
    return QString::fromUtf8("ת") + plain + QString(int(std::ceil(plain.size() * 0.4)), QChar(0x05D0));
}

// A dialog holding one widget for each case the collector treats in its own way; the pointers are
// to children owned by window.
struct SmallWindow {
    QDialog window;
    QLabel* label;
    QLabel* runtime;
    QPushButton* button;
    QComboBox* combo;
    TParameter* lookup;
    QTabWidget* tabs;
    // A dialog parented to window but a window of its own, so its label must not appear among
    // window's texts.
    QDialog* child;

    SmallWindow()
    {
        window.setObjectName("frmSample");
        window.setWindowTitle("Sample");
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel("  Zone name  \n10:30\nEntry delay", &window);
        label->setObjectName("NameLbl");
        runtime = new QLabel("Filled later", &window);
        runtime->setObjectName("CurValue");  // "Cur": filled at run time, never collected
        button = new QPushButton("&Apply", &window);
        button->setObjectName("ApplyBtn");
        // Hidden widgets are still collected under their own name.
        auto* hidden = new QPushButton("Hidden", &window);
        hidden->setObjectName("HiddenBtn");
        hidden->hide();
        // Named with the std prefix and absent from the collected keys.
        auto* standard = new QPushButton("OK", &window);
        standard->setObjectName("stdOKBtn");
        // Has no object name, so it gets no key and is not collected.
        auto* unnamed = new QLabel("No name", &window);
        combo = new QComboBox(&window);
        combo->setObjectName("ModeBox");
        // "125" is left out, so the keys skip item 1: ModeBox\1\0 and ModeBox\1\2.
        combo->addItems({"Home", "125", "Away"});
        auto* group = new QGroupBox("Options", &window);
        group->setObjectName("OptGrp");
        auto* check = new QCheckBox("Beep", group);
        check->setObjectName("BeepChk");
        // The tooltip is collected as kind 2, next to kind 1 for the text.
        check->setToolTip("Sound on arming");
        tabs = new QTabWidget(&window);
        tabs->setObjectName("Pages");
        auto* page = new QWidget;
        page->setObjectName("ZonesPage");
        // The tab text is keyed by the name of the page, ZonesPage, not by the name of the tab
        // widget.
        tabs->addTab(page, "Zones");
        lookup = new TParameter(&window, "ArmMode");
        // Lookup entries are kind 5 and hold the text before '='; "+/-" is not collected, and the
        // values after '=' stay as they are.
        lookup->SetLookUpList({"Disarmed=0", "Full Armed=1", "+/-=2"});
        auto* action = new QAction("&Refresh", &window);
        action->setObjectName("RefreshAct");
        action->setStatusTip("Reads again");
        action->setVisible(false);  // shown later, after log-on
        window.addAction(action);
        // A window of its own inside: walked as itself, not as part of this one.
        child = new QDialog(&window);
        child->setObjectName("frmInner");
        auto* inner = new QLabel("Inner text", child);
        inner->setObjectName("InnerLbl");
        for (QWidget* w : std::initializer_list<QWidget*>{label, runtime, button, hidden, standard, unnamed, combo, group, tabs})
            layout->addWidget(w);
        // A form row's label made without a name takes its key from the row's field.
        auto* form = new QFormLayout;
        layout->addLayout(form);
        auto* bell = new QLineEdit(&window);
        bell->setObjectName("StaBell");
        // The label QFormLayout makes for this row has no name; it is keyed by the field's name
        // plus "~Lbl".
        form->addRow("Bell Stop after", bell);
    }
};

} // namespace

TEST(WidgetTexts, CollectsTheNamedTextsShownOrHiddenByKeyAndKind)
{
    SmallWindow sample;
    // Keys read name\kind\line; the window title is collected under FormCap.
    const CollectedWindow collected = CollectWindowTexts(&sample.window);
    QStringList keys;
    for (const CollectedText& text : collected.texts) keys << text.key() + u'=' + text.line.text;
    EXPECT_EQ(keys, (QStringList{"FormCap\\1\\0=Sample", "NameLbl\\1\\0=Zone name", "NameLbl\\1\\2=Entry delay",
                                 "ApplyBtn\\1\\0=&Apply", "HiddenBtn\\1\\0=Hidden", "ModeBox\\1\\0=Home", "ModeBox\\1\\2=Away", "OptGrp\\1\\0=Options",
                                 "BeepChk\\1\\0=Beep", "BeepChk\\2\\0=Sound on arming", "ZonesPage\\1\\0=Zones",
                                 "ArmMode\\5\\0=Disarmed", "ArmMode\\5\\1=Full Armed", "RefreshAct\\1\\0=&Refresh",
                                 "RefreshAct\\2\\0=Reads again", "StaBell~Lbl\\1\\0=Bell Stop after"}));
}

TEST(WidgetTexts, OtherLanguageAndBackRestoresEveryTextAndSparesRunTimeTexts)
{
    SmallWindow sample;
    // The texts before any switch: the reference for the check at the end.
    const QStringList english = textsOf(&sample.window);
    // Collected once before translating: the defaults both name what to translate and hold the
    // English to restore.
    const CollectedWindow defaults = CollectWindowTexts(&sample.window);
    LangTable table;
    // Every collected text gets a common alternative, so any text left unchanged below was never
    // collected.
    for (const CollectedText& text : defaults.texts) table.setCommonAlternative(text.line.text, longer(text.line.text));
    table.setWindowEntry("frmSample", "ApplyBtn\\1\\0", "&Anwenden");

    // true applies the table's texts; the false call below puts the defaults back.
    ApplyWindowTexts(&sample.window, defaults, table, true);
    EXPECT_EQ(sample.window.windowTitle(), "Übersetzt Sample länger");
    // The "10:30" line is not collected and keeps its text while the lines around it change.
    EXPECT_EQ(sample.label->text(), "Übersetzt Zone name länger\n10:30\nÜbersetzt Entry delay länger");
    EXPECT_EQ(sample.button->text(), "&Anwenden") << "the window's own entry wins";
    // "+/-=2" stays as it is, and every value after '=' is kept.
    EXPECT_EQ(sample.lookup->LookUpList(), (QStringList{"Übersetzt Disarmed länger=0", "Übersetzt Full Armed länger=1", "+/-=2"}));
    EXPECT_EQ(sample.combo->itemText(1), "125");
    EXPECT_EQ(sample.runtime->text(), "Filled later");

    // The program fills the combo's first item itself while translated: that text is its own.
    sample.combo->setItemText(0, "Custom");
    // false puts the defaults back; item 0 keeps "Custom" because it no longer holds the text the
    // switch put there.
    ApplyWindowTexts(&sample.window, defaults, table, false);
    EXPECT_EQ(sample.combo->itemText(0), "Custom");
    // Set back to the English item so the last check can compare with the snapshot.
    sample.combo->setItemText(0, "Home");
    EXPECT_EQ(textsOf(&sample.window), english);
}

class TranslationTest : public ::testing::Test {
protected:
    // With InternalMode false, access to the translation utility depends on the user level alone,
    // which the supervisor test relies on.
    void SetUp() override
    {
        InternalMode = false;
        // Only the program folder is made; the user folder is made by the tests that write into
        // it.
        program = dir.filePath("prog");
        user = dir.filePath("user");
        QDir().mkpath(program);
        // The data file exists before start, so tests can open it.
        writeDataFile();
        start();
        // Installed after start; messages from later steps are recorded and answered with
        // AnswerOk.
        SetMessageBoxHook([this](const QString& text, int) {
            asked << text;
            return int(AnswerOk);
        });
    }
    // The hook goes first, then the objects. RestoreEnglishTexts resets texts that outlive these
    // objects, such as MessageText, so the next test starts in English.
    void TearDown() override
    {
        SetMessageBoxHook({});
        stop();
        RestoreEnglishTexts();
    }
    // `beforeActivation` runs once the main window exists, before its first activation.
    void start(const std::function<void()>& beforeActivation = {})
    {
        // The language is built with the main window and handed to both the form host and the main
        // window before FirstActivation, which applies a saved language choice, as the restart
        // tests show.
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{program, user});
        // Supervisor level, which the utility requires unless InternalMode is set.
        data->UserLevel = ulSupervisor;
        data->DynFormServ().setHost(&host);
        maps = std::make_unique<QObject>();
        mapSet = CreateParamMaps(maps.get(), *data);
        RegisterToolForms(data->DynFormServ());
        RegisterParamListForms(data->DynFormServ(), mapSet, *data);
        RegisterWLess10Form(data->DynFormServ(), mapSet, *data);
        window = std::make_unique<TMainForm>(*data);
        // Accepts every passcode request at once, so no step of the test waits for input.
        window->AskPasscode = [](const QString&, QByteArray&) { return true; };
        language = std::make_unique<TLanguage>(*data, window.get());
        // Zero keeps the notice that texts are being set from holding up each switch; the notice
        // test raises it.
        language->NoticeMilliseconds = 0;
        host.setLanguage(language.get());
        window->SetTranslation(language.get());
        window->show();
        // Runs after show but before FirstActivation, so objects made here already exist when a
        // saved language choice is applied.
        if (beforeActivation) beforeActivation();
        window->FirstActivation();
    }
    // Destroyed in reverse order of start: the window, the language and the maps all use data,
    // which goes last.
    void stop()
    {
        window.reset();
        language.reset();
        maps.reset();
        data.reset();
    }
    void writeDataFile()
    {
        // A type 10 image at version S5.02.06 with one byte set, written as Site.srp under the
        // name Site 42, which reports show as the customer.
        TData1 source(nullptr, DataModuleFolders{.openSettings = false});
        source.PanelType = 10;
        source.PanelVersion = QStringLiteral("S5.02.06");
        source.SetUpImagesForType();
        source.ParData->allocateBuffer(4096);
        source.ParData->Buffer()[785] = 10;
        WriteDataFile(source, dir.filePath("Site.srp"), "Se7ret", QStringLiteral("Site 42"), false);
    }
    // The shipped language file translating every collected text.
    void writeFullTranslation(const std::function<QString(const QString&)>& translate = longer, const QStringList& more = {})
    {
        // CollectAll runs first so distinctTexts covers every window; `more` adds texts of windows
        // that collection does not reach. The main window's own entry overrides the common text
        // there, and the tests then expect MessageText(TextOk) to read "Jawohl".
        language->CollectAll();
        LangTable table;
        for (const QString& text : language->Texts.distinctTexts() + more) table.setCommonAlternative(text, translate(text));
        table.setWindowEntry("MainForm", "NS43\\1\\0", "Jawohl");
        // Written to the program folder, where the shipped file lives, not to the user folder the
        // utility saves into.
        QFile file(QDir(program).filePath(LangFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SerializeLangFile(table.content()));
    }
    // The main window plus each dynamic form that exists right now; a form that was not created
    // gives null and is skipped.
    QList<QWidget*> programWindows() const
    {
        QList<QWidget*> windows{window.get()};
        for (const DynFormInfo& info : DynFormTable())
            if (auto* form = qobject_cast<QWidget*>(data->DynFormServ().form(QLatin1String(info.name)))) windows << form;
        return windows;
    }
    QMap<QString, QStringList> everyText() const
    {
        QMap<QString, QStringList> texts;
        // Keyed by object name, so snapshots taken at different times line up window by window.
        for (QWidget* w : programWindows()) texts[w->objectName()] = textsOf(w);
        return texts;
    }

    // Declared first, so the temporary folder is deleted after everything that reads or writes in
    // it.
    QTemporaryDir dir;
    QString program, user;
    // Declared before data, which start gives a pointer to it, so the host outlives data.
    TranslatingFormHost host;
    std::unique_ptr<TData1> data;
    std::unique_ptr<QObject> maps;
    ParamMapSet mapSet;
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<TLanguage> language;
    // Texts of the message boxes raised since the hook was installed.
    QStringList asked;
};

TEST_F(TranslationTest, EveryWindowSwitchesToTheOtherLanguageAndBackUnchanged)
{
    // Opening the file hosts the version 10 panel form, so its texts are part of the check.
    ASSERT_TRUE(window->OpenFile(dir.filePath("Site.srp")));  // the version-10 form is hosted
    // Creates every dynamic form and keeps it open, so all of them are switched and compared.
    data->ShowDynForm("All", DynFormService::CreateOnly);     // every window stays open
    // Written after the windows exist, so collection sees all their texts.
    writeFullTranslation();
    const QMap<QString, QStringList> english = everyText();
    ASSERT_GT(english.size(), 5);

    QElapsedTimer timer;
    timer.start();
    // Updates which actions are enabled, so the language action can be triggered.
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    // The action is checked only once the switch went through; on failure, asked shows why.
    ASSERT_TRUE(window->Action("LngOther")->isChecked()) << asked.join('\n').toStdString();
    const QMap<QString, QStringList> other = everyText();
    // A window without collected texts cannot change, so it is left out of the check.
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        if (!language->Texts.window(it.key())->texts.isEmpty())
            EXPECT_NE(other.value(it.key()), it.value()) << it.key().toStdString() << " was not translated";
    EXPECT_EQ(window->menuBar()->actions().first()->text(), "Übersetzt File länger");
    // TextOk takes the main window's own entry, while TextCancel takes the common alternative.
    EXPECT_EQ(MessageText(TextOk), "Jawohl");
    EXPECT_EQ(MessageText(TextCancel), "Übersetzt Cancel länger");
    EXPECT_EQ(ParEditMsg(0), longer(DefaultParEditMsgs().value(0))) << "the edit box's messages switch too";

    // Reports take their labels in the language too: the caption naming the model, and the group
    // headings as the form's groups show them.
    QString group;
    // The caption of the first group box on the panel form, so the report heading can be compared
    // with its translation.
    for (const CollectedText& text : language->Texts.window("panWLess_10")->texts)
        if (text.className == "TGroupBox" && group.isEmpty()) group = text.line.text;
    ASSERT_FALSE(group.isEmpty());
    // The known labels, the caption and the group heading are translated; "    Zone 1" is not a
    // collected text and stays as it is.
    const ReportDocument report = language->TranslateReport(
        ParameterListReport({ReportLine{group, {}, {}, true}, ReportLine{"    Zone 1", "Entry", {}}}, "Tarvex", "Site 42", "S5.02.06"));
    EXPECT_EQ(report.fields.value(0), std::make_pair(longer("Customer:"), QString("Site 42")));
    EXPECT_EQ(report.title, longer("RP Parameters"));
    EXPECT_EQ(report.caption, longer("Tarvex Parameter List"));
    EXPECT_EQ(report.rows.value(0).cells.value(0), longer(group));
    EXPECT_EQ(report.rows.value(1).cells.value(0), "    Zone 1");
    // The trailing part given to LogListReport is kept untranslated after the translated header.
    const ReportDocument log = language->TranslateReport(LogListReport({}, {}, "Tarvex", "Site 42", "S5.02.06", " (uploaded 10:30)"));
    EXPECT_EQ(log.pageHeader, longer("Tarvex Log List") + " (uploaded 10:30)");

    // Texts the main window builds from translated lists: the panel ID's label, the empty
    // window's hint with the menu path as the menus read now, the connection text.
    EXPECT_EQ(window->NameLbl->text(), longer("Control Panel ID"));
    const QString hint = window->findChild<QLabel*>("CurEmptyHint")->text();
    EXPECT_TRUE(hint.startsWith(longer("No data is open."))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(longer("File") + " \u2192 ")) << hint.toStdString();
    // Set while the other language is shown; the switch back must turn it into the English text.
    window->SetConnectionText(MessageText(57));

    // A window made now comes up translated.
    data->ShowDynForm("frmExpTFile", DynFormService::Destroy);
    // Destroyed and made again while translated, so the title below comes from the host
    // translating a new form and not from the switch.
    data->ShowDynForm("frmExpTFile", DynFormService::CreateOnly);
    EXPECT_EQ(qobject_cast<QWidget*>(data->DynFormServ().form("frmExpTFile"))->windowTitle(), "Übersetzt Choose Folder länger");

    window->Action("LngEng")->trigger();
    // After the switch back, reports use the English labels again.
    EXPECT_EQ(language->TranslateReport(ParameterListReport({}, "WL-10", "Site 42", "S5.02.06")).title, "RP Parameters");
    const QMap<QString, QStringList> back = everyText();
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QStringList now = back.value(it.key());
        // Sizes are compared first, so a missing or extra line fails here instead of shifting
        // every later comparison.
        ASSERT_EQ(now.size(), it.value().size()) << it.key().toStdString();
        for (int i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i], it.value()[i]) << it.key().toStdString() << " not restored";
    }
    EXPECT_EQ(MessageText(TextOk), EnglishMessageText(TextOk));
    EXPECT_EQ(window->menuBar()->actions().first()->text(), "&File");
    EXPECT_EQ(window->ConnectionText->text(), EnglishMessageText(57)) << "the connection text follows the switch back";
    EXPECT_TRUE(window->findChild<QLabel*>("CurEmptyHint")->text().startsWith("No data is open.\n\nOpen an exported data file with File"));
}

// With the panel directory and a session (no service behind them), the windows they register are
// collected too: the monitor, the log viewer, add panel by ID; and nothing is asked on the way.
TEST_F(TranslationTest, WindowsOfTheDirectoryAndTheSessionAreCollected)
{
    // A directory and a session with no service behind them, attached to the main window so their
    // forms are registered and can be collected.
    TAccountService service(DataModuleHost(*data));
    TCommandEngine engine(service, *data);
    TDirectory directory(*data, service);
    directory.SetEngine(&engine);
    directory.RegisterForms(data->DynFormServ());
    TPanelSession session(engine, *data, mapSet);
    window->SetDirectory(&directory);
    window->SetSession(&session, &mapSet);

    language->CollectAll();
    QStringList windows;
    for (const CollectedWindow& w : language->Texts.windows())
        if (!w.texts.isEmpty()) windows << w.name;
    // Each window expected to give texts, those of the directory and the session among them.
    for (const char* name : {"MainForm", "monWLess_6", "lgvWLess_6", "frmAddCPID", "frmExpTFile", "panWLess_10", "frmEnter", "frmFind"})
        EXPECT_TRUE(windows.contains(name)) << name << " not collected: " << windows.join(' ').toStdString();
    // Forms made only to collect texts must be destroyed again.
    for (const char* name : {"monWLess_6", "lgvWLess_6", "frmAddCPID"})
        EXPECT_FALSE(data->DynFormServ().form(name)) << name << " made for collecting and left open";
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    // directory and session are locals that end with the test while the window lives on, so the
    // window is detached from them first.
    window->SetSession(nullptr, nullptr);
    window->SetDirectory(nullptr);
}

// The monitor builds some labels and a page name when it is set up for the panel, the log viewer
// its column titles and caption; in the other language they are built from translated texts.
TEST_F(TranslationTest, MonitorAndLogViewerBuildTheirTextsInTheChosenLanguage)
{
    TAccountService service(DataModuleHost(*data));
    TCommandEngine engine(service, *data);
    TDirectory directory(*data, service);
    directory.SetEngine(&engine);
    directory.RegisterForms(data->DynFormServ());
    TPanelSession session(engine, *data, mapSet);
    window->SetDirectory(&directory);
    window->SetSession(&session, &mapSet);
    writeFullTranslation();
    window->UpdateEnabling();
    // The switch happens before the monitor is created, so its texts have to be built from the
    // translated lists.
    window->Action("LngOther")->trigger();
    ASSERT_TRUE(window->Action("LngOther")->isChecked());

    data->ShowDynForm("monWLess_6", DynFormService::CreateOnly);
    auto* monitor = qobject_cast<QWidget*>(data->DynFormServ().form("monWLess_6"));
    ASSERT_TRUE(monitor);
    // The monitor builds its labels and pages as it shows, so they are read only after show.
    monitor->show();  // set up for the panel as it shows
    QStringList labels, tabs;
    for (const QLabel* label : monitor->findChildren<QLabel*>()) labels << label->text();
    for (const QTabWidget* pages : monitor->findChildren<QTabWidget*>())
        for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
    EXPECT_TRUE(labels.contains(longer("Arm Type"))) << labels.join(" | ").toStdString();
    EXPECT_FALSE(labels.contains("Arm Type"));
    EXPECT_TRUE(tabs.contains(longer("Home Automation"))) << tabs.join(" | ").toStdString();
    monitor->hide();
    // Destroyed so the log viewer that follows is checked alone.
    data->ShowDynForm("monWLess_6", DynFormService::Destroy);

    // The log viewer's column titles likewise.
    data->ShowDynForm("lgvWLess_6", DynFormService::CreateOnly);
    auto* viewer = qobject_cast<QWidget*>(data->DynFormServ().form("lgvWLess_6"));
    ASSERT_TRUE(viewer);
    viewer->show();
    QStringList titles;
    for (const QTableView* table : viewer->findChildren<QTableView*>())
        for (int c = 0; table->model() && c < table->model()->columnCount(); ++c)
            titles << table->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(longer("Event Description"))) << titles.join(" | ").toStdString();
    // Once the (empty) log is shown, every title fits its column, the number's among them.
    const QTableView* events = viewer->findChild<QTableView*>();
    ASSERT_TRUE(events);
    // Column sizes are set through events after the viewer shows, so this waits until the third
    // column is wider than its title before checking all the columns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return events->horizontalHeader()->sectionSize(2) > events->fontMetrics().horizontalAdvance(titles[2]); }, 5000));
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_GE(events->horizontalHeader()->sectionSize(c), events->horizontalHeader()->fontMetrics().horizontalAdvance(titles[c]))
            << titles[c].toStdString();
    viewer->close();
    // Detached before the locals go, as in the test above.
    window->SetSession(nullptr, nullptr);
    window->SetDirectory(nullptr);
}

TEST_F(TranslationTest, TemplateMarksSurviveASwitch)
{
    // The maps are given without a panel session before the file is opened.
    window->SetSession(nullptr, &mapSet);  // the maps, without a panel session
    ASSERT_TRUE(window->OpenFile(dir.filePath("Site.srp")));
    writeFullTranslation();
    // Enters template mode, which the next line checks.
    window->NewTmpClick("EnabMark");
    ASSERT_TRUE(window->Doc.TemplateMode);
    auto box = [this](const char* name) { return window->PanelForm()->findChild<TParEdit*>(name); };
    ASSERT_TRUE(box("CoCallTOut") && box("CoAckTOut"));
    // One box is marked and its neighbour is not; a switch in either direction must keep both
    // states.
    box("CoCallTOut")->Marked = true;
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    ASSERT_TRUE(window->Action("LngOther")->isChecked());
    EXPECT_TRUE(box("CoCallTOut")->Marked);
    EXPECT_FALSE(box("CoAckTOut")->Marked);
    window->Action("LngEng")->trigger();
    EXPECT_TRUE(box("CoCallTOut")->Marked);
    EXPECT_FALSE(box("CoAckTOut")->Marked);
}

TEST_F(TranslationTest, TranslatedMessageBoxShowsTranslatedButtons)
{
    writeFullTranslation();
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    // Without the hook the real QMessageBox is shown, so its buttons carry the translated texts.
    SetMessageBoxHook({});
    QStringList buttons;
    // Runs inside the box's modal loop: reads every button without its '&', then rejects the box
    // so AskMsg returns.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* button : box->buttons()) buttons << button->text().remove(u'&');
        box->reject();
    });
    AskMsg(EnglishMessageText(41), MsgButtonsYesNo | MsgTypeConfirmation);
    // Sorted, since the order of the buttons depends on the platform's style.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{longer("No"), longer("Yes")}));
}

TEST_F(TranslationTest, TheChoiceAndTheTextsSurviveARestart)
{
    // The extra texts belong to directory windows that this session does not collect but that are
    // checked after the restart.
    writeFullTranslation(longer, {"User Name", "Log On", "&Next", "Control Panel ID", "Upload Parameters", "Any Group"});
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    // The choice is stored in the ini file in the program folder, which start reads again.
    EXPECT_EQ(IniFile(program + "/Vantor.ini").ReadString("Configuration", "Language"), "2");
    // stop, RestoreEnglishTexts and start together act like closing and starting the program.
    stop();
    RestoreEnglishTexts();
    start();
    EXPECT_TRUE(window->Action("LngOther")->isChecked());
    EXPECT_EQ(window->menuBar()->actions().first()->text(), "Übersetzt File länger");
    EXPECT_EQ(MessageText(TextOk), "Jawohl");

    // The directory's windows are made after the choice is applied, outside the dynamic-form
    // service (as at start): they come up in the language all the same.
    TAccountService service(DataModuleHost(*data));
    // Built after FirstActivation has applied the choice, so these windows get the translated
    // texts without a switch.
    TDirectory directory(*data, service);
    directory.Enter->show();
    EXPECT_EQ(directory.Enter->windowTitle(), longer("Log On"));
    EXPECT_EQ(directory.Enter->Label2->text(), longer("User Name"));
    directory.Enter->hide();
    directory.Find->Refresh = false;
    directory.Find->show();
    EXPECT_EQ(directory.Find->NextBtn->text(), longer("&Next"));
    EXPECT_EQ(directory.Find->CPList->headerItem()->text(0), longer("Control Panel ID"));
    // Texts the dialog sets when shown come from its translated list.
    EXPECT_EQ(directory.Find->windowTitle(), longer("Upload Parameters"));
    EXPECT_EQ(directory.Find->stdGroupCbo->itemText(0), longer("Any Group"));
    directory.Find->hide();
}

// When the notification window exists by the first activation, the choice applied at start
// shows the notice that the texts are being set, in that language, for the notice's time, and
// hides it again.
TEST_F(TranslationTest, TheChoiceAppliedAtStartShowsTheNotice)
{
    // Saves the other language as the choice and ends the program, so the start below applies it
    // at FirstActivation.
    writeFullTranslation();
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    stop();
    RestoreEnglishTexts();

    // Built inside the lambda once data exists, and kept here so they outlive the start call.
    std::optional<TAccountService> service;
    std::optional<TDirectory> directory;
    QString caption, text;
    bool shown = false;
    start([&] {
        service.emplace(DataModuleHost(*data));
        directory.emplace(*data, *service);
        window->SetDirectory(&*directory);
        // Long enough for the zero-delay timer below to find the notice still up.
        language->NoticeMilliseconds = 200;
        // Runs on the first pass of the event loop, which comes while the texts are being set, so
        // it sees the notice shown.
        QTimer::singleShot(0, [&] {
            shown = directory->Notify->isVisible();
            caption = directory->Notify->windowTitle();
            text = directory->Notify->Message->text();
        });
        // The start-up log-on follows; it is cancelled as soon as it shows.
        auto* closer = new QTimer(window.get());
        // The timer is parented to the main window and deleted with it. It polls every 20 ms and
        // rejects the log-on dialog the first time it is visible, so start does not wait on it.
        QObject::connect(closer, &QTimer::timeout, [&, closer] {
            if (!directory->Enter->isVisible()) return;
            directory->Enter->reject();
            closer->stop();
        });
        closer->start(20);
    });
    EXPECT_TRUE(window->Action("LngOther")->isChecked());
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, longer("Language"));
    EXPECT_EQ(text, longer("Setting Alternative Strings. Wait..."));
    // Once start has returned, the notice is hidden again.
    EXPECT_FALSE(directory->Notify->isVisible()) << "the notice goes once the texts are set";
    window->SetDirectory(nullptr);
}

TEST_F(TranslationTest, AnUnusableFileLeavesTheEnglishTexts)
{
    // A language file that cannot be decoded: the switch must fail with a message and leave every
    // text as it was.
    QFile file(QDir(program).filePath(LangFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xFF\xFE", 2) + QByteArray(3, 'x'));  // odd length: broken UTF-16
    file.close();
    const QStringList english = textsOf(window.get());
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    // The switch reports the file as wrong, and the action stays unchecked.
    EXPECT_EQ(asked, QStringList{"Wrong Language Files."});
    EXPECT_FALSE(window->Action("LngOther")->isChecked());
    EXPECT_EQ(textsOf(window.get()), english);

    asked.clear();
    // The utility reads the same file, refuses the same way and stays hidden.
    window->OpenTranslationUtility();
    EXPECT_EQ(asked, QStringList{"Wrong Language Files."});
    EXPECT_FALSE(window->TranslationUtility()->isVisible());
}

TEST_F(TranslationTest, UtilityIsForSupervisorsOrInternalMode)
{
    // An operator without InternalMode is refused with message 60, and no utility is created.
    data->UserLevel = ulOperator;
    window->OpenTranslationUtility();
    EXPECT_EQ(asked, QStringList{MessageText(60)});
    EXPECT_FALSE(window->TranslationUtility());
}

TEST_F(TranslationTest, UtilityEditsCommonAndWindowTextsAndSaves)
{
    TspeLang utility(*language, window.get());
    ASSERT_TRUE(utility.Prepare());
    const QStringList windows = [&] {
        QStringList lines;
        for (int i = 0; i < utility.WindowList->count(); ++i) lines << utility.WindowList->itemText(i);
        return lines;
    }();
    // The first entry shows the common texts; other entries name windows, such as Choose Folder.
    EXPECT_EQ(windows.value(0), "Common Translation");
    EXPECT_TRUE(windows.contains("Application"));
    EXPECT_TRUE(windows.contains("Choose Folder")) << "a window of the dynamic-form service";
    EXPECT_TRUE(windows.contains("10 Panes"));
    // Windows created only for collecting are destroyed again.
    EXPECT_FALSE(data->DynFormServ().form("frmExpTFile")) << "windows made for collecting are gone again";

    // Common: every text once, sorted; "OK" is on many windows.
    QStringList defaults;
    // Column 1 holds each default text, column 2 its alternative and column 0 the mark of a
    // window's own entry.
    for (int r = 0; r < utility.Grid->rowCount(); ++r) defaults << utility.Grid->item(r, 1)->text();
    // The common list holds each text once, however many windows show it, and holds no time text
    // such as 10:30.
    EXPECT_EQ(defaults.count("OK"), 1);
    EXPECT_FALSE(defaults.contains("10:30"));
    const int ok = defaults.indexOf("OK");
    utility.EditAlternative(ok, "Gut");
    const int cancel = defaults.indexOf("Cancel");
    utility.EditAlternative(cancel, "Abbrechen");
    EXPECT_TRUE(utility.Changed());

    // One window: its own entry overrides the common text there only.
    utility.WindowList->setCurrentIndex(windows.indexOf("Choose Folder"));
    int row = -1;
    for (int r = 0; r < utility.Grid->rowCount(); ++r)
        if (utility.Grid->item(r, 1)->text() == "OK") row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(utility.Grid->item(row, 2)->text(), "Gut");
    utility.EditAlternative(row, "Fertig");
    // "*" marks a row that has the window's own entry.
    EXPECT_EQ(utility.Grid->item(row, 0)->text(), "*");
    // Clearing the entry removes the mark and brings back the common "Gut".
    utility.EditAlternative(row, "");
    EXPECT_EQ(utility.Grid->item(row, 0)->text(), "") << "cleared: the common text again";
    EXPECT_EQ(utility.Grid->item(row, 2)->text(), "Gut");
    utility.EditAlternative(row, "Fertig");

    // Saving writes the user's file; an emptied common text leaves it.
    utility.WindowList->setCurrentIndex(0);
    // The Cancel alternative is emptied, so the saved file has no common pair for it.
    utility.EditAlternative(cancel, "");
    ASSERT_TRUE(utility.SaveChanges());
    // The user's file now holds only the OK pair and one section, for the folder window, with its
    // "Fertig" entry.
    const LangReadResult saved = ReadLangFile(QDir(user).filePath(LangFileName));
    ASSERT_TRUE(saved.content);
    EXPECT_EQ(saved.content->common, (QList<LangCommonPair>{{"OK", "Gut"}}));
    ASSERT_EQ(saved.content->sections.size(), 1);
    EXPECT_EQ(saved.content->sections[0].window, "frmExpTFile");
    EXPECT_EQ(saved.content->sections[0].entries.size(), 1);
    EXPECT_EQ(saved.content->sections[0].entries[0].value, "Fertig");
    // Saving writes to the user folder only.
    EXPECT_FALSE(QFile::exists(QDir(program).filePath(LangFileName))) << "the program's folder is not written";

    // Ctrl+A lists every text once.
    utility.show();
    // Ctrl+A writes every distinct text once, separated by CRLF, to a file in the user folder.
    QTest::keyClick(utility.Grid, Qt::Key_A, Qt::ControlModifier);
    QFile texts(QDir(user).filePath(AppTextsFileName));
    ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeLangText(texts.readAll())->split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.count("OK"), 1);
    // One line for each distinct collected text.
    EXPECT_EQ(lines.size(), language->Texts.distinctTexts().size());
}

// The file keeps every pair it holds: texts this session did not collect (hidden for this user,
// windows not made, other versions) survive a save; only the edited pair changes. With the English
// reference installed, a common text the program no longer has is left out.
TEST_F(TranslationTest, SavingKeepsPairsNotCollectedInThisSession)
{
    // Common pairs in sorted order, one of them unknown to the program, plus two window sections,
    // one of them for a window that does not exist.
    const LangFileContent before{{{"Enable &Marking", "&Markieren"},
                                  {"Not in this program", "Nicht mehr da"},
                                  {"OK", "Gut"},
                                  {"Peripheral SN", "Peripherie-SN"}},
                                 {{"frmGone", {{"OldLbl\\1\\0", "Alt"}}}, {"MainForm", {{"NS43\\1\\0", "Jawohl"}}}}};
    QDir().mkpath(user);
    QFile file(QDir(user).filePath(LangFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SerializeLangFile(before));
    file.close();

    // A fresh utility each time, so each save starts from what is on disk; it changes only the OK
    // alternative and returns the saved bytes.
    auto saveWithOkAs = [&](const QString& text) {
        TspeLang utility(*language, window.get());
        EXPECT_TRUE(utility.Prepare());
        int ok = -1;
        for (int r = 0; r < utility.Grid->rowCount(); ++r)
            if (utility.Grid->item(r, 1)->text() == "OK") ok = r;
        EXPECT_GE(ok, 0);
        utility.EditAlternative(ok, text);
        EXPECT_TRUE(utility.SaveChanges());
        QFile saved(QDir(user).filePath(LangFileName));
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
        return saved.readAll();
    };
    // Checks the premise that this text is not collected in this session.
    ASSERT_FALSE(language->Texts.textSet().contains("Not in this program"));
    LangFileContent expected = before;
    // Index 2 is the OK pair; everything else, unknown texts and sections included, must come back
    // unchanged.
    expected.common[2].alternative = "Prima";
    EXPECT_EQ(saveWithOkAs("Prima"), SerializeLangFile(expected));

    // The installed reference knows every text of the program; "Not in this program" is not one.
    QFile reference(QDir(program).filePath(EnglishReferenceFileName));
    ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
    // The reference knows only "Enable &Marking" and "Peripheral SN". OK is kept because it was
    // collected, and "Not in this program" goes because neither the session nor the reference
    // knows it.
    reference.write(SerializeLangFile({{}, {{"frmOther", {{"A\\1\\0", "Enable &Marking"}, {"B\\1\\0", "Peripheral SN"}}}}}));
    reference.close();
    ASSERT_TRUE(language->Reference.read(reference.fileName()));
    // Removing index 1 moves the OK pair to index 1.
    expected.common.removeAt(1);
    expected.common[1].alternative = "Fein";
    EXPECT_EQ(saveWithOkAs("Fein"), SerializeLangFile(expected));
}

TEST_F(TranslationTest, TranslationFilesAreExportedFromTheUsersCopy)
{
    // With no user file, the export only raises message 103.
    window->ExportTranslationFiles();
    EXPECT_EQ(asked, QStringList{MessageText(103)});

    QDir().mkpath(user);
    QFile file(QDir(user).filePath(LangFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SerializeLangFile({{{"OK", "Gut"}}, {}}));
    file.close();
    const QString target = dir.filePath("export");
    QDir().mkpath(target);
    // An older file in the destination, to show that it is replaced only after a Yes.
    QFile old(QDir(target).filePath(LangFileName));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    asked.clear();
    // Answers Yes, so the replace question is confirmed.
    SetMessageBoxHook([this](const QString& text, int) {
        asked << text;
        return int(AnswerYes);
    });
    QString label;
    // Runs inside the chooser's modal loop: reads its label, picks the target folder and clicks
    // Ok.
    QTimer::singleShot(50, [&] {
        if (auto* chooser = qobject_cast<TfrmExpTFile*>(QApplication::activeModalWidget())) {
            label = chooser->findChild<QLabel*>("Source")->text();
            chooser->setCurrentFolder(target);
            chooser->findChild<QPushButton*>("Ok")->click();
        }
    });
    window->ExportTranslationFiles();
    EXPECT_EQ(label, "Export translation files to:") << "the label asks for the destination, it does not name the source";
    EXPECT_EQ(asked, QStringList{MessageText(41)}) << "the file there is replaced only when confirmed";
    QFile copied(QDir(target).filePath(LangFileName));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // The copy matches the user's file byte for byte.
    EXPECT_EQ(copied.readAll(), SerializeLangFile({{{"OK", "Gut"}}, {}}));
}

TEST_F(TranslationTest, ClosingWithChangesAsks)
{
    TspeLang utility(*language, window.get());
    ASSERT_TRUE(utility.Prepare());
    // Cancel first, so closing must ask and stay open; then No closes without saving.
    int answer = AnswerCancel, asks = 0;
    // Replaces the save question with a counter that returns the current answer.
    utility.AskSave = [&] {
        ++asks;
        return answer;
    };
    utility.show();
    // One edit marks the utility as changed, so closing asks.
    utility.EditAlternative(0, "Eins");
    utility.reject();
    EXPECT_TRUE(utility.isVisible()) << "Cancel keeps the utility open";
    answer = AnswerNo;
    utility.reject();
    EXPECT_FALSE(utility.isVisible());
    EXPECT_EQ(asks, 2);
    EXPECT_FALSE(QFile::exists(QDir(user).filePath(LangFileName))) << "No discards";
}

// Headings of parameter grids narrower than their columns, as "grid: heading".
QStringList ClippedGridHeadings(const QWidget* root)
{
    QStringList clipped;
    for (const TParamGrid* grid : root->findChildren<TParamGrid*>()) {
        // Grids hidden within root, or without a model, show no headings to measure.
        if (!grid->isVisibleTo(root) || !grid->model()) continue;
        // The header's font, the one the headings are drawn in.
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (metrics.horizontalAdvance(heading) > grid->horizontalHeader()->sectionSize(c))
                clipped << grid->objectName() + ": " + heading;
        }
    }
    return clipped;
}

// Pictures of the utility and of translated windows, with German-like and Hebrew texts (the
// test runs again at 144 dpi); every text must fit its widget.
TEST_F(TranslationTest, TranslatedWindowsShowTheirWholeTexts)
{
    // The scale goes into the file names, so a run at another scale writes its own pictures.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    ASSERT_TRUE(window->OpenFile(dir.filePath("Site.srp")));
    QDir().mkpath(SCREENSHOT_DIR);
    const QList<std::pair<QString, std::function<QString(const QString&)>>> languages{
        {"german", germanLength},
        {"hebrew", hebrewLength},
    };
    for (const auto& [name, translate] : languages) {
        // The file is written again for each language, so the switch below loads that language's
        // texts.
        writeFullTranslation(translate);
        window->UpdateEnabling();
        window->Action("LngOther")->trigger();
        ASSERT_TRUE(window->Action("LngOther")->isChecked());
        // A fixed size, so the pictures and clipping checks do not depend on the window's default
        // size.
        window->resize(1100, 700);
        QTest::qWait(20);
        window->grab().save(QStringLiteral(SCREENSHOT_DIR "/main-%1-%2.png").arg(name, scale));
        EXPECT_TRUE(ClippedTexts(window.get()).isEmpty()) << name.toStdString() << ClippedTexts(window.get()).join('\n').toStdString();
        EXPECT_TRUE(ClippedGridHeadings(window.get()).isEmpty())
            << name.toStdString() << ClippedGridHeadings(window.get()).join('\n').toStdString();

        TspeLang utility(*language, window.get());
        ASSERT_TRUE(utility.Prepare());
        utility.show();
        QTest::qWait(20);
        utility.grab().save(QStringLiteral(SCREENSHOT_DIR "/utility-%1-%2.png").arg(name, scale));
        EXPECT_TRUE(ClippedTexts(&utility).isEmpty()) << ClippedTexts(&utility).join('\n').toStdString();
        utility.hide();

        // A message box in the language.
        SetMessageBoxHook({});
        // An init-capture copies name, since before C++20 a lambda cannot capture a structured
        // binding directly.
        QTimer::singleShot(50, [&, name = name] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(QStringLiteral(SCREENSHOT_DIR "/box-%1-%2.png").arg(name, scale));
                EXPECT_TRUE(ClippedTexts(box).isEmpty()) << ClippedTexts(box).join('\n').toStdString();
                // Closing the box ends AskMsg.
                box->close();
            }
        });
        AskMsg(MessageText(41), MsgButtonsYesNo | MsgTypeConfirmation);
        // The hook is back for the switch to English, answering Ok to any message it raises.
        SetMessageBoxHook([](const QString&, int) { return int(AnswerOk); });
        // Back to English, so the next language switches from the English texts.
        window->Action("LngEng")->trigger();
    }
}

// The panel form's grid column widths, by grid and column (the fixed one first).
QMap<QString, std::vector<int>> gridWidths(const QWidget* root)
{
    QMap<QString, std::vector<int>> widths;
    for (const TParamGrid* grid : root->findChildren<TParamGrid*>()) {
        std::vector<int>& columns = widths[grid->objectName()];
        // The fixed column is measured by the vertical header's width.
        columns.push_back(grid->verticalHeader()->width());
        // ColCount includes the fixed column, so the loop stops one short: a ColCount of 4 gives
        // the header width plus columns 0 to 2.
        for (int c = 0; c + 1 < grid->ColCount(); ++c) columns.push_back(grid->columnWidth(c));
    }
    return widths;
}

// A switch to a language with longer texts and back gives the form its English look again:
// every grid column has its former width, and each page tab bar starts with its first tab at the
// left edge and shows its current tab.
TEST_F(TranslationTest, SwitchingBackRestoresGridWidthsAndTabBars)
{
    ASSERT_TRUE(window->OpenFile(dir.filePath("Site.srp")));
    window->showNormal();
    window->resize(810, 500);  // too narrow for all the page tabs in either language
    QTest::qWait(20);
    QTabBar* bar = nullptr;
    // The last visible bar with more than five tabs, which is the panel form's page bar.
    for (QTabBar* candidate : window->PanelForm()->findChildren<QTabBar*>())
        if (candidate->isVisible() && candidate->count() > 5) bar = candidate;
    ASSERT_TRUE(bar);
    // The second page, which the bar must still show after the switch back.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());  // the second page
    ASSERT_EQ(bar->currentIndex(), 1);
    QTest::qWait(20);
    // The English widths, taken after the page is shown.
    const QMap<QString, std::vector<int>> english = gridWidths(window->PanelForm());
    ASSERT_FALSE(english.isEmpty());
    // germanLength makes texts 40 % longer, enough to widen columns and push tabs aside.
    writeFullTranslation(germanLength);
    window->UpdateEnabling();
    window->Action("LngOther")->trigger();
    ASSERT_TRUE(window->Action("LngOther")->isChecked());
    QTest::qWait(20);
    window->Action("LngEng")->trigger();
    QTest::qWait(20);

    const QMap<QString, std::vector<int>> back = gridWidths(window->PanelForm());
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
    // After the switch back, the bar starts at its first tab and keeps the current tab in view.
    EXPECT_EQ(bar->tabRect(0).left(), 0) << "the bar does not start at its first tab";
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(1))) << "the bar hides its current tab";
}

int main(int argc, char** argv)
{
    // Set before TApplication is built, since the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

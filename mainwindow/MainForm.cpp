#include "mainwindow/MainForm.h"
#include "core/InterfaceTexts.h"
#include "core/LangFile.h"
#include "translation/Language.h"
#include "translation/LangUtility.h"

#include "ui/AppUi.h"
#include "core/CommandEnabling.h"
#include "core/AppFolders.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "tools/ConvertDialog.h"
#include "tools/FileCompare.h"
#include "tools/TmplNew.h"
#include "tools/ViewChanges.h"
#include "core/ReportDocument.h"
#include "reports/PreviewWindow.h"
#include "core/FormFieldWalk.h"
#include "service/PanelSession.h"
#include "ui/FormScaling.h"
#include "ui/MessageBoxes.h"
#include "ui/TextLists.h"
#include "core/MessageTexts.h"
#include "core/ThrTimer.h"
#include "mainwindow/ToolIcons.h"
#include "core/Versions.h"
#include "core/WLe10Derived.h"
#include "core/WLe6Derived.h"
#include "controls/ControlsCommon.h"
#include "controls/HintWin.h"
#include "controls/ParEdit.h"
#include "directory/Directory.h"
#include "directory/FindDialog.h"
#include "service/CommandEngine.h"
#include "service/PanelUpload.h"
#include "directory/LogOnDialog.h"
#include "directory/Notify.h"
#include "logview/LogViewer.h"
#include "panelforms/FormMarks.h"
#include "panelforms/PanelForm.h"
#include "panelmonitor/MonitorLink.h"
#include "controls/ParGrid.h"
#include "panelforms/WLess10Commands.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "params/Parameter.h"
#include "tools/FolderDialogs.h"
#include "tools/KeyFilterEdit.h"
#include "tools/PasscodeDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include "ui/HelpWindow.h"
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kConfiguration = QStringLiteral("Configuration");
// The application's user message 1024. The wake-up timer posts it with code 1, which needs no
// work; the notification window and the monitor will post their own codes.
constexpr QEvent::Type kUserMessage = QEvent::Type(QEvent::User + 1024);

QLabel* boldLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TMainForm::TMainForm(TData1& data, QWidget* parent) : QMainWindow(parent), m_data(data)
{
    setObjectName(QStringLiteral("MainForm"));
    setEnabled(false);
    TitleBase = data.AppTitle;
    resize(933, 537);

    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("Page"));
    auto* pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The hint is built from HintMsges whenever the commands change: "Cur", so that the text
    // built is not taken for a text to translate; HintMsges is.
    m_emptyHint = new QLabel(m_page);
    m_emptyHint->setObjectName(QStringLiteral("CurEmptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setStyleSheet(QStringLiteral("color: #777; font-size: 14pt"));
    pageLayout->addWidget(m_emptyHint);
    setCentralWidget(m_page);

    // Texts the window builds its labels from, translated as lookup names like any list.
    Msges = AddTextList(this, QStringLiteral("Msges"),
                        {QStringLiteral("Dial Once"), QStringLiteral("Callback"), QStringLiteral("Control Panel ID"),
                         QStringLiteral("Template Name"), QStringLiteral("Do you want to proceed?"),
                         QStringLiteral("The connected CP does not support current character set."),
                         QStringLiteral("GSM Engine:"), QStringLiteral("version")});
    HintMsges = AddTextList(this, QStringLiteral("HintMsges"),
                            {QStringLiteral("No data is open."), QStringLiteral("Open an exported data file with ?"),
                             QStringLiteral("Upload a panel's parameters with ?"),
                             QStringLiteral("Log on with ? to work with a panel")});

    createIdentityPanel();
    createActionsAndMenus();
    nameMenus();
    registerConvertDialog();
    createStatusBar();
    createTimers();

    ChooseOpenFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Open File"), OpenDialogFolder(),
                           QStringLiteral("Exported Files (*.srp);;Temlate Files (*.tpl)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly);
        const QString chosen = ExecuteOpenDialog(dialog) ? dialog.selectedFiles().value(0) : QString();
        rememberFolderOf(chosen);
        return chosen;
    };
    ChooseCompareFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Open File"), OpenDialogFolder(), QStringLiteral("Exported Files (*.srp)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly);
        return ExecuteOpenDialog(dialog) ? dialog.selectedFiles().value(0) : QString();
    };
    AskCompareOptions = [this](CompareScope& scope, bool& print) {
        TfrmCompare dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        scope = dialog.Scope();
        print = dialog.Pressed() == dialog.PrintBtn;
        return true;
    };
    SetReportFolder({[this] { return OpenDialogFolder(); }, [this](const QString& file) { rememberFolderOf(file); }});
    ShowReport = [](const ReportDocument& report, bool print, QWidget* owner) {
        if (print)
            PrintReport(report, owner);
        else
            ShowReportPreview(report, owner);
    };
    ChooseTemplateFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Save Template"), OpenDialogFolder(), QStringLiteral("Temlate Files (*.tpl)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("tpl"));
        NameFileDialogBoxes(dialog);
        const QString chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        rememberFolderOf(chosen);
        return chosen;
    };
    AskNewTemplate = [this](TemplateDialogMemory& memory, unsigned& type, QString& version) {
        TfrmTmplNew dialog(*m_data.CPNames, memory, this);
        FitForm(&dialog, true);
        if (dialog.exec() != QDialog::Accepted) return false;
        type = dialog.PanelType;
        version = dialog.PanelVersion;
        return true;
    };
    ChooseSaveFile = [this] {
        const QString offered = SaveDialogSelection();
        QFileDialog dialog(this, QStringLiteral("Save Current Data"), QFileInfo(offered).absolutePath(),
                           QStringLiteral("Exported files (*.srp)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("srp"));
        NameFileDialogBoxes(dialog);
        dialog.selectFile(offered);
        const QString chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        rememberFolderOf(chosen);
        return chosen;
    };
    AskPasscode = [this](const QString& caption, QByteArray& passcode) {
        return ::AskPasscode(m_data.DynFormServ(), caption, passcode);
    };

    // The one hint window of the program: cut-off texts of boxes, cells and labels shown in place.
    m_hintWin = std::make_unique<THintWin>();
    HintWin = m_hintWin.get();

    qApp->installEventFilter(this);
    // The edit commands follow the focused box, its selection and the clipboard.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_focusLine) disconnect(m_focusLine, &QLineEdit::selectionChanged, this, nullptr);
        m_focusLine = qobject_cast<QLineEdit*>(now);
        if (m_focusLine) connect(m_focusLine, &QLineEdit::selectionChanged, this, &TMainForm::UpdateEnabling);
        UpdateEnabling();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::UpdateEnabling);
    SetConnectionText(MessageText(56));
    UpdateTitle();
    UpdateEnabling();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    // The children go after this object's members: nothing may ask for the enabling meanwhile.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (m_focusLine) disconnect(m_focusLine, nullptr, this, nullptr);
    SetReportFolder({});
    m_data.WriteDebug(QStringLiteral("MainFormDestroy"));
}

// ---- Construction

void TMainForm::createIdentityPanel()
{
    DBItems = new QWidget(this);  // the window keeps it while no form hosts it
    DBItems->setObjectName(QStringLiteral("DBItems"));
    auto* grid = new QGridLayout(DBItems);
    grid->setColumnStretch(1, 1);
    NameLbl = plainLabel(DBItems, "NameLbl", QStringLiteral("Control Panel ID"));
    CurCPName = boldLabel(DBItems, "CurCPName");
    CurCPVer = boldLabel(DBItems, "CurCPVer");
    grid->addWidget(NameLbl, 0, 0);
    grid->addWidget(CurCPName, 0, 1);
    grid->addWidget(plainLabel(DBItems, "Label20", QStringLiteral("Version")), 1, 0);
    grid->addWidget(CurCPVer, 1, 1);

    auto* tmplLbl = plainLabel(DBItems, "TmplLbl", QStringLiteral("Comments"));
    TmplMemo = new QPlainTextEdit(DBItems);
    TmplMemo->setObjectName(QStringLiteral("TmplMemo"));
    TmplMemo->setMaximumHeight(TmplMemo->fontMetrics().lineSpacing() * 4 + 10);
    auto* note2 = plainLabel(DBItems, "TmplNote2", QStringLiteral("Note"));
    auto* note1 = plainLabel(DBItems, "TmplNote1",
                             QStringLiteral("Press Ctrl+Shift+M or Ctrl+Shift+MouseClick in a parameter field to mark / "
                                            "unmark parameter."));
    note1->setWordWrap(true);
    grid->addWidget(tmplLbl, 2, 0, Qt::AlignTop);
    grid->addWidget(TmplMemo, 2, 1);
    grid->addWidget(note2, 3, 0, Qt::AlignTop);
    grid->addWidget(note1, 3, 1);

    auto* versions = new QWidget(DBItems);
    versions->setObjectName(QStringLiteral("DevVersionsPanel"));
    auto* versionGrid = new QGridLayout(versions);
    versionGrid->setContentsMargins(0, 4, 0, 0);
    // Grey bold fixed-pitch figures, 13 pixels high.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setBold(true);
    for (int i = 1; i <= 12; ++i) {
        auto* name = plainLabel(versions, qPrintable(QStringLiteral("DevSignLabel%1").arg(i)), QString());
        auto* version = plainLabel(versions, qPrintable(QStringLiteral("DevSignVerLabel%1").arg(i)), QString());
        version->setFont(mono);
        version->setStyleSheet(QStringLiteral("color: #666"));
        const int column = (i - 1) / 6 * 2, row = (i - 1) % 6;
        versionGrid->addWidget(name, row, column);
        versionGrid->addWidget(version, row, column + 1);
    }
    grid->addWidget(versions, 4, 0, 1, 2);

    APassCode = new TParEdit(DBItems);
    APassCode->setObjectName(QStringLiteral("APassCode"));
    APassCode->Parameter = m_data.RP_PCode;
    APassCode->LabelPosition = 0;
    APassCode->hide();
    for (QWidget* templateOnly : std::initializer_list<QWidget*>{tmplLbl, TmplMemo, note1, note2}) templateOnly->hide();
    DBItems->hide();
}

QAction* TMainForm::addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                              std::function<void()> run, bool commitFirst)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (run) connect(action, &QAction::triggered, this, [this, run, commitFirst] {
            if (!commitFirst || !EditInvalid()) run();
            UpdateEnabling();
        });
    action->setProperty("runs", bool(run));
    if (menu) menu->addAction(action);
    m_actions.insert(QLatin1String(name), action);
    return action;
}

void TMainForm::createActionsAndMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addAction(file, "FileLog", QStringLiteral("&Log On..."), QKeySequence(QStringLiteral("Ctrl+L")), [this] { logOn(); });
    addAction(file, "NewTmpl", QStringLiteral("New &Template"), QKeySequence(QStringLiteral("Ctrl+T")),
              [this] { NewTmpClick(QStringLiteral("NewTmpl")); }, true);
    addAction(file, "FileOpen", QStringLiteral("&Open..."), QKeySequence::Open, [this] {
        if (!CheckUnsavedChanges()) return;
        const QString path = ChooseOpenFile();
        if (path.endsWith(QLatin1String(".tpl"), Qt::CaseInsensitive))
            NewTmpClick(QStringLiteral("FileOpen"), path);
        else if (!path.isEmpty())
            OpenFile(path);
    });
    addAction(file, "FileSave", QStringLiteral("&Save"), QKeySequence::Save, [this] { SaveData(false); });
    addAction(file, "SaveAs", QStringLiteral("Save &As..."), {}, [this] { SaveData(true); });
    addAction(file, "FileCloseMI", QStringLiteral("&Close"), QKeySequence(QStringLiteral("Ctrl+F4")), [this] { CloseData(); });
    file->addSeparator();
    addAction(file, "CompMI", QStringLiteral("Co&mpare..."), {}, [this] { CompMIClick(); });
    file->addSeparator();
    // The parameter list, or in template mode the template's list, which needs a marked item.
    const auto parameterList = [this](bool print) {
        if (!m_maps || !m_data.DataLoaded || !ShowReport) return;
        if (Doc.TemplateMode) {
            const FormMarks marks = m_panelForm ? ReadFormMarks(*m_panelForm, shownFieldWalk()) : FormMarks{};
            const bool marked = !marks.boxes.isEmpty() || std::any_of(marks.cells.cbegin(), marks.cells.cend(),
                                                                      [](const auto& cells) { return !cells.isEmpty(); });
            if (!marked) {
                ShowMsg(MessageText(21), MsgKind::Information);
                return;
            }
        }
        ShowReport(ParameterReport(), print, this);
    };
    addAction(file, "FilePrev", QStringLiteral("Print Pre&view..."), QKeySequence(QStringLiteral("Ctrl+Shift+P")),
              [parameterList] { parameterList(false); }, true);
    addAction(file, "FilePrint", QStringLiteral("&Print..."), QKeySequence::Print, [parameterList] { parameterList(true); },
              true);
    file->addSeparator();
    addAction(file, "FileExitItem", QStringLiteral("E&xit"), {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    auto onFocusedLine = [](auto op) {
        return [op] {
            if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) op(*line);
        };
    };
    // Cut and Paste go through the box's own rules, as its keys do.
    addAction(edit, "EditCut", QStringLiteral("Cu&t"), QKeySequence::Cut, onFocusedLine([](QLineEdit& l) {
                  if (auto* box = qobject_cast<TParEdit*>(&l))
                      box->CutChecked();
                  else
                      l.cut();
              }),
              false);
    addAction(edit, "EditCopy", QStringLiteral("&Copy"), QKeySequence::Copy, onFocusedLine([](QLineEdit& l) { l.copy(); }),
              false);
    addAction(edit, "EditPaste", QStringLiteral("&Paste"), QKeySequence::Paste, onFocusedLine([](QLineEdit& l) {
                  if (auto* box = qobject_cast<TParEdit*>(&l))
                      box->PasteFiltered();
                  else if (KeyFilter* filter = KeyFilter::of(&l))
                      filter->paste();
                  else
                      l.paste();
              }),
              false);
    edit->addSeparator();
    addAction(edit, "EnAllGrpsMi", QStringLiteral("Enable &All Groups"));

    QMenu* comm = menuBar()->addMenu(QStringLiteral("&Communication"));
    addAction(comm, "CommConn", QStringLiteral("&Connect"), QKeySequence(QStringLiteral("Ctrl+E")), [this] { connectPanel(); }, true);
    addAction(comm, "CommMon", QStringLiteral("&Monitor..."), QKeySequence(QStringLiteral("Ctrl+M")), [this] {
        if (!m_monitorLink) return;
        m_monitorLink->MonitorWindow(2);
        showSessionState();
    }, true);
    addAction(comm, "CommUpl", QStringLiteral("&Upload Parameters..."), QKeySequence(QStringLiteral("Ctrl+U")),
              [this] { uploadParameters(); });
    addAction(comm, "CommDnl", QStringLiteral("&Download Changes"), QKeySequence(QStringLiteral("Ctrl+D")),
              [this] { download(false); }, true);
    addAction(comm, "DnloadAllMI", QStringLiteral("Download &All"), {}, [this] { download(true); }, true);
    QMenu* log = comm->addMenu(QStringLiteral("&Log"));
    log->setObjectName(QStringLiteral("Log"));
    m_actions.insert(QStringLiteral("Log"), log->menuAction());
    addAction(log, "UplLog", QStringLiteral("&Upload"), {}, [this] { uploadLog(); }, true);
    addAction(log, "ClearLog", QStringLiteral("&Clear"), {}, [this] {
        if (!m_monitorLink || !sessionReady()) return;
        if (AskMsg(MessageText(22), MsgButtonsYesNo | MsgTypeConfirmation) != AnswerYes) return;
        m_monitorLink->ClearLog();
        showSessionState();
    }, true);
    addAction(log, "ViewLog", QStringLiteral("&View..."), {}, [this] { viewLog(true); }, true);
    QMenu* commands = comm->addMenu(QStringLiteral("&Send CP Command"));
    m_actions.insert(QStringLiteral("SendCPCmd"), commands->menuAction());
    // Quick registration and service mode take the panel out of the connection: it ends with them.
    const auto snapshot = [this](int code) {
        return [this, code] {
            if (!m_monitorLink || !sessionReady()) return;
            if (m_monitorLink->Snapshot(code).snapshotSucceeded) endConnection();
            showSessionState();
        };
    };
    addAction(commands, "MakeSnapShot", QStringLiteral("Make Snap Shot"), {}, [this, snapshot] {
        const auto* form = version10Form();
        const int code = form && form->Commands() ? form->Commands()->SnapshotCode() : 0;
        if (code > 0) snapshot(code)();
    }, true);
    addAction(commands, "CmdQReg", QStringLiteral("&Quick Registration Mode"), {}, snapshot(128), true);
    addAction(commands, "CmdServMode", QStringLiteral("&Service Mode"), {}, snapshot(129), true);
    addAction(commands, "SLimCode", USEdition ? QStringLiteral("&Set Default User Codes") : QStringLiteral("Set &Limited Code"),
              {}, [this] { setLimitedCode(); }, true);
    // The communicator trace (internal mode): two exchanges with the panel through the monitor.
    QMenu* tracer = comm->addMenu(QStringLiteral("Turn EC &Tracer"));
    tracer->setObjectName(QStringLiteral("TurnECTacer"));
    m_actions.insert(QStringLiteral("TurnECTacer"), tracer->menuAction());
    for (const bool on : {true, false})
        addAction(tracer, on ? "ECTraceOn" : "ECTraceOff", on ? QStringLiteral("&On") : QStringLiteral("O&ff"), {}, [this, on] {
            if (!m_monitorLink || !sessionReady()) return;
            m_monitorLink->Trace(on);
            showSessionState();
        }, true);
    addAction(comm, "CompCommMI", QStringLiteral("Com&pare..."), {}, [this] { CompCommMIClick(); });
    addAction(comm, "ViewChg", QStringLiteral("&View Changes..."), {}, [this] { viewChanges(); }, true);
    addAction(comm, "DistChg", QStringLiteral("Distri&bute Parameters..."), {}, [this] { distribute(false); }, true);
    addAction(comm, "DistLang", QStringLiteral("Distribute Lan&guage..."), {}, [this] { distribute(true); }, true);
    for (const auto& [name, caption] : {std::pair{"PeriphSN", "Peripheral SN"}, std::pair{"Z2WRF", "2WRF Zone Parameters"}}) {
        QAction* option = addAction(comm, name, QLatin1String(caption));
        option->setCheckable(true);
        connect(option, &QAction::toggled, this, [this] { optionsToSession(); });
    }

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QMenu* language = tools->addMenu(QStringLiteral("&Language"));
    m_actions.insert(QStringLiteral("LangMenu"), language->menuAction());
    QAction* english = addAction(language, "LngEng", QStringLiteral("&English"), {}, [this] { setLanguage(false); });
    QAction* other = addAction(language, "LngOther", QStringLiteral("&Other Language"), {}, [this] { setLanguage(true); });
    english->setCheckable(true);
    english->setChecked(true);
    other->setCheckable(true);
    addAction(language, "Lang", QStringLiteral("&Translation Utility..."), {}, [this] { OpenTranslationUtility(); })->setVisible(false);
    addAction(language, "ExpTFiles", QStringLiteral("E&xport Translation Files"), {}, [this] { ExportTranslationFiles(); });
    addAction(tools, "HEXConvertor1", QStringLiteral("&HEX Converter..."), QKeySequence(QStringLiteral("Ctrl+R")),
              [this] { m_data.ShowDynForm(QStringLiteral("frmConvert"), 1); });
    addAction(tools, "AddPanelbyID", QStringLiteral("&Add Panel by ID..."), {}, [this] {
        if (!m_directory) return;
        m_directory->AddPanelByID();
        statusBar()->clearMessage();  // the dialog showed how the adding went; it is gone
    });
    addAction(tools, "EnabMark", QStringLiteral("Enable &Marking"), {}, [this] { NewTmpClick(QStringLiteral("EnabMark")); }, true);
    addAction(tools, "ConvToVer", QStringLiteral("Con&vert to Version..."), {},
              [this] { m_data.ShowDynForm(QStringLiteral("frmWLConvert"), 1); });
    connect(tools, &QMenu::aboutToShow, this, &TMainForm::UpdateEnabling);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addAction(help, "Help", QStringLiteral("Help &Topics"), QKeySequence::HelpContents, [this] { showHelp(); });
    addAction(help, "AboutRP", QStringLiteral("&About Vovavu Dorezevire"), {},
              [this] { m_data.ShowDynForm(QStringLiteral("speAbout"), 1); });

    // Pages of the panel form: Ctrl+PageDown and Ctrl+Tab forward, Ctrl+PageUp and Ctrl+Shift+Tab back,
    // from anywhere in the window.
    for (const auto& [keys, delta] : PageStepKeys()) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, delta = delta] {
            if (m_panelForm && m_panelForm->isVisible()) m_panelForm->StepPage(delta);
        });
    }

    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    const std::pair<const char*, const char*> buttons[] = {
        {"FileOpen", "open"},   {"FileSave", "save"},     {nullptr, nullptr},     {"CommUpl", "upload"},
        {"CommDnl", "download"}, {nullptr, nullptr},     {"FilePrint", "print"}, {"FilePrev", "preview"},
        {nullptr, nullptr},     {"EditCut", "cut"},       {"EditCopy", "copy"},   {"EditPaste", "paste"},
        {nullptr, nullptr},     {"CommConn", "connect"}, {"CommMon", "monitor"},
    };
    for (const auto& [name, icon] : buttons) {
        if (!name) {
            bar->addSeparator();
            continue;
        }
        QAction* action = m_actions.value(QLatin1String(name));
        action->setIcon(ToolIcon(QLatin1String(icon)));
        action->setStatusTip(QString(action->text()).remove(u'&').remove(QStringLiteral("...")));
        bar->addAction(action);
    }
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateEnabling);
}

void TMainForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setToolTip(QDate::currentDate().toString(Qt::ISODate) + u'|');
    StatIcon = new QLabel(bar);
    StatIcon->setObjectName(QStringLiteral("StatIcon"));
    StatIcon->setMinimumWidth(160);
    PrBar = new QProgressBar(StatIcon);
    PrBar->setObjectName(QStringLiteral("PrBar"));
    PrBar->hide();
    ConnectionText = new QLabel(bar);
    // "Cur": filled with a message of the table, in the language in use.
    ConnectionText->setObjectName(QStringLiteral("CurConnectionText"));
    ConnectionText->setMinimumWidth(90);
    bar->addPermanentWidget(StatIcon);
    bar->addPermanentWidget(ConnectionText);
}

void TMainForm::createTimers()
{
    StatusPollTimer = std::make_unique<ThrTimer>();
    StatusPollTimer->setPriority(QThread::NormalPriority);
    WakeTimer = std::make_unique<ThrTimer>();
    try {
        StatusPollTimer->WaitForTimer();
        WakeTimer->WaitForTimer();
    } catch (const std::exception& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        throw;
    }
    StatusPollTimer->setInterval(3000);  // enabled while a panel is connected
    WakeTimer->setInterval(2000);
    WakeTimer->setHandler([this] { QCoreApplication::postEvent(this, new QEvent(kUserMessage)); });
    WakeTimer->setEnabled(true);
}

// ---- State shown

void TMainForm::SetConnectionText(const QString& text)
{
    ConnectionText->setText(text);
    // The texts shown are messages of the table; which one is kept, to show it again in the
    // language chosen later.
    m_connectionMessage = -1;
    for (int i = 0; i < MessageTextCount && m_connectionMessage < 0; ++i)
        if (MessageText(i) == text) m_connectionMessage = i;
}

void TMainForm::showStatusMessage(const QString& text) { statusBar()->showMessage(text); }

void TMainForm::UpdateTitle()
{
    const QString suffix = DataTitleSuffix(m_data, CurCPName->text());
    QApplication::setApplicationDisplayName(m_data.AppTitle + suffix);
    setWindowTitle(TitleBase + suffix);
}

void TMainForm::setTemplateLook(bool on)
{
    for (const char* name : {"TmplLbl", "TmplMemo", "TmplNote1", "TmplNote2"})
        if (auto* widget = DBItems->findChild<QWidget*>(QLatin1String(name))) widget->setVisible(on);
    // The device versions take room only when the panel has reported some.
    auto* versions = DBItems->findChild<QWidget*>(QStringLiteral("DevVersionsPanel"));
    bool reported = false;
    for (const QLabel* label : versions->findChildren<QLabel*>()) reported = reported || !label->text().isEmpty();
    versions->setVisible(!on && reported);
    m_templateLook = on;
    showNameLabel();
}

void TMainForm::showNameLabel() { NameLbl->setText(TextListLine(Msges, m_templateLook ? 3 : 2)); }

// ---- Converting the open data to a newer version

void TMainForm::registerConvertDialog()
{
    m_data.DynFormServ().registerForm(QStringLiteral("frmWLConvert"), [this] {
        const ConvertHost host{m_data.DataFolder, [](const QString& text) { ShowMsg(text, MsgKind::Error); }};
        auto* dialog = new TfrmWLConvert(m_data, host);
        dialog->Converted = [this] { ShowConvertedData(); };
        return dialog;
    });
}

void TMainForm::ShowConvertedData()
{
    CurCPVer->setText(m_data.PanelVersion);
    m_hostedType = 0;  // the form is hosted again and laid out for the new version
    ShowPanelForm();
    Doc.ConvertedUnsaved = true;
    UpdateTitle();
}

// ---- Hosting the panel form

// The identity panel's twelve name and version label pairs show the modules after the panel.
void TMainForm::showModuleLabels(const ModuleVersionTable& table)
{
    auto* versions = DBItems->findChild<QWidget*>(QStringLiteral("DevVersionsPanel"));
    bool shown = false;
    for (int pair = 1; pair <= 12; ++pair) {
        auto* name = versions->findChild<QLabel*>(QStringLiteral("DevSignLabel%1").arg(pair));
        auto* version = versions->findChild<QLabel*>(QStringLiteral("DevSignVerLabel%1").arg(pair));
        const bool used = pair < int(table.rows.size());
        const ModuleVersionRow row = used ? table.rows[size_t(pair)] : ModuleVersionRow{};
        name->setText(used ? row.cells.value(0) : QString());
        version->setText(row.versionLabel);
        version->setToolTip(row.hint);
        name->setVisible(used);
        version->setVisible(used);
        shown = shown || used;
    }
    versions->setVisible(shown && TmplMemo->isHidden());
}

void TMainForm::dropPanelForm()
{
    if (!m_panelForm) return;
    m_panelForm->hide();
    m_panelForm->TakeIdentity();
    DBItems->setParent(this);
    DBItems->hide();
    m_data.ShowDynForm(m_hostedFormName, 3);
    m_panelForm = nullptr;
}

void TMainForm::hostFormFor(unsigned type)
{
    dropPanelForm();
    m_hostedFormName = type == ptWLess6 || type == ptWLess11 ? QStringLiteral("panWLess_6") : QStringLiteral("panWLess_10");
    try {
        m_data.ShowDynForm(m_hostedFormName, 2);
    } catch (const EDynFormError&) {
        return;  // this family has no form yet: the identity is shown on its own
    }
    m_panelForm = qobject_cast<TPanelForm*>(m_data.DynFormServ().form(m_hostedFormName));
    m_usersGrid = m_panelForm ? m_panelForm->findChild<TParamGrid*>(QStringLiteral("Users")) : nullptr;
    if (!m_panelForm) return;
    m_panelForm->SetUp(m_data.UserLevel & 0xF);
    m_panelForm->PlaceIdentity(DBItems);
    m_panelForm->ModuleVersionsShown = [this](const ModuleVersionTable& table) { showModuleLabels(table); };
    if (auto* form = version10Form()) {
        form->RefreshPanel = [this] { RefreshPanelControls(nullptr); };
        form->MainBusy = [this] { return m_directory && m_directory->Notify->NotifyActive(); };
        form->LogUploadAllowed = [this] { return Action(QStringLiteral("UplLog"))->isEnabled(); };
        // The form's commands to the panel (registered numbers, product data) go through the monitor.
        if (TWLess10Commands* commands = form->Commands()) {
            commands->MonitorExists = [this] { return m_monitorLink && m_monitorLink->Monitor(); };
            commands->MaySend = [this] { return !EditInvalid() && sessionReady(); };
            commands->SendCommand = [this](const QString& sender, const TPanelCommand& command) {
                const TCommandOutcome outcome = m_monitorLink ? m_monitorLink->FormCommand(sender, command) : TCommandOutcome{};
                showSessionState();
                return outcome;
            };
        }
        form->IdentityChanged = [this](bool address) {
            if (!m_session) return;
            m_session->IdentityChanged = true;
            m_session->AddressChanged = m_session->AddressChanged || address;
        };
    }
    if (auto* form = version6Form()) {
        form->CommandsAllowed = [this] { return Doc.LoggedOn && Action(QStringLiteral("UplLog"))->isEnabled(); };
        // Registered numbers and product data go to and come from the panel through the monitor.
        form->MonitorExists = [this] { return m_monitorLink && m_monitorLink->Monitor(); };
        form->SendFormCommand = [this](const QString& sender, const TPanelCommand& command) {
            if (EditInvalid() || !sessionReady() || !m_monitorLink) return TCommandOutcome{};
            const TCommandOutcome outcome = m_monitorLink->FormCommand(sender, command);
            showSessionState();
            return outcome;
        };
        form->ReadRegisteredNumbers = [this](const QList<TRegistrationGridSlots>& grids) {
            if (EditInvalid() || !sessionReady() || !m_monitorLink) return TRegisteredNumbersRead{.failed = true};
            const TRegisteredNumbersRead read = m_monitorLink->ReadRegisteredNumbers(grids);
            showSessionState();
            return read;
        };
        form->UploadDeviceDescriptors = [this] { return m_monitorLink && sessionReady() && m_monitorLink->UploadDeviceDescriptors(); };
        form->RefreshPanel = [this] { RefreshPanelControls(nullptr); };
        form->MainBusy = [this] { return m_directory && m_directory->Notify->NotifyActive(); };
        form->IdentityChanged = [this](bool address) {
            if (!m_session) return;
            m_session->IdentityChanged = true;
            m_session->AddressChanged = m_session->AddressChanged || address;
        };
        form->AddressChanged = [this] {
            if (m_session) m_session->AddressChanged = true;
        };
    }
    m_panelForm->hide();
    m_page->layout()->addWidget(m_panelForm);
}

void TMainForm::ShowPanelForm()
{
    if (m_data.DataLoaded && m_data.PanelType != m_hostedType) hostFormFor(m_data.PanelType);
    m_emptyHint->setVisible(!m_data.DataLoaded);
    if (m_data.DataLoaded && m_panelForm) {
        DBItems->show();
        APassCode->Loaded();
        QString empty;
        m_data.RP_PCode->UpdValues(empty, 1, 'W');
        m_data.Temp->Modified = false;
        forgetIdentityEdits();
        RefreshPanelControls(APassCode);
        m_panelForm->show();
        HintWin->HookLabels(m_panelForm);
        m_hostedType = m_data.PanelType;
    } else if (m_data.DataLoaded) {
        // No panel form for this family: the identity of the open data is shown on its own.
        m_page->layout()->addWidget(DBItems);
        DBItems->show();
        m_hostedType = 0;
    } else {
        m_hostedType = 0;
        dropPanelForm();
        DBItems->hide();
    }
    // The monitor's names are built from the open data as its form lays them out, so only once
    // the form shows them.
    if (m_monitorLink) m_monitorLink->DataShown();
    UpdateTitle();
    UpdateEnabling();
}

void TMainForm::RefreshPanelControls(QObject* sender)
{
    MarkMode = Doc.TemplateMode;  // a template shows its marks
    if (!m_panelForm) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* version10 = version10Form();
    // Pending registrations belong to the panel: kept when the data came from it.
    if (version10) version10->KeepRegistrationBytes = !Doc.OpenedFromFile && !Doc.TemplateMode;
    // The CP-01 rules are on for a type 11 panel, whether uploaded or from a file, and for a template.
    if (auto* version6 = version6Form()) version6->State.CP01Panel = m_data.PanelType == ptWLess11 || Doc.TemplateMode;
    m_panelForm->SetPanelVersion(m_data.PanelVersion);
    m_panelForm->RefreshControls();
    if (m_session) m_session->Has2WRFModule = version10 && version10->Has2WRFModule();
    QApplication::restoreOverrideCursor();

    if (!sender) return;
    const int level = m_data.UserLevel & ~0x10;
    const QString code = m_panelForm->RPAccessCodeText();
    QString shown = level == 1 ? code : QString();
    m_data.RP_PCode->UpdValues(shown, 1, 'W');
    m_data.Temp->Modified = false;
    APassCode->SetText();
    if (APassCode->text().isEmpty() && level != 1 && !APassCode->hasFocus())
        APassCode->setText(QString(code.size(), u'*'));
}

// ---- Enabling

void TMainForm::setActionVisible(const char* name, bool visible)
{
    if (QAction* action = m_actions.value(QLatin1String(name))) action->setVisible(visible);
}

TEnablingInputs TMainForm::enablingInputs() const
{
    auto shown = [this](const char* form) {
        const auto* window = qobject_cast<const QWidget*>(m_data.DynFormServ().form(QLatin1String(form)));
        return window && window->isVisible();
    };
    TEnablingInputs in;
    in.doc = Doc;
    in.UserLevel = m_data.UserLevel;
    in.InternalMode = InternalMode;
    in.USEdition = USEdition;
    in.DataLoaded = m_data.DataLoaded != 0;
    in.ImageAbsent = m_data.ImageAbsent;
    in.PeriphSNTicked = Action(QStringLiteral("PeriphSN"))->isChecked();
    in.LogViewerVisible = shown("lgvWLess_6");
    in.TranslationUtilityVisible = m_translationUtility && m_translationUtility->isVisible();
    in.Version6FormExists = m_data.DynFormServ().form(QStringLiteral("panWLess_6")) != nullptr;
    in.LanguageFileExists = !LangFileToRead(m_data.UserFolder, m_data.DataFolder).isEmpty();
    if (m_session) sessionFacts(in);
    const auto* line = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    const auto* box = qobject_cast<const TParEdit*>(line);
    in.focus.TextBox = line != nullptr;
    in.focus.Editable = line && !line->isReadOnly() && !(box && box->IsLookup());
    in.focus.HasSelection = line && line->hasSelectedText();
    in.focus.ClipboardHasText = !QGuiApplication::clipboard()->text().isEmpty();
    return in;
}

// The folder of the last file opened or saved, kept in the settings for the next run.
static const QString kLastFolderKey = QStringLiteral("LastFolder");

QString TMainForm::OpenDialogFolder() const
{
    const QString last = m_data.Settings ? m_data.Settings->ReadString(QStringLiteral("Configuration"), kLastFolderKey) : QString();
    return AppFolders::DialogStartFolder(last);
}

QString TMainForm::SaveDialogSelection() const
{
    if (!Doc.CurrentFilePath.isEmpty()) return Doc.CurrentFilePath;
    const QString name = AppFolders::DataFileNameFor(CurCPName->text());
    return QDir(OpenDialogFolder()).filePath(name.isEmpty() ? QStringLiteral("Untitled.srp") : name);
}

void TMainForm::rememberFolderOf(const QString& file)
{
    if (file.isEmpty() || !m_data.Settings) return;
    m_data.Settings->WriteString(QStringLiteral("Configuration"), kLastFolderKey, QFileInfo(file).absolutePath());
}

// What the empty window suggests: only the ways in that the user's level and log-on allow.
QString TMainForm::emptyHint(const TCommandStates& states) const
{
    // Menu and entry as the menus show them, in the language in use.
    const auto path = [this](const char* action) {
        QAction* entry = Action(QLatin1String(action));
        QString menu;
        for (QObject* holder : entry->associatedObjects())
            if (auto* owner = qobject_cast<QMenu*>(holder)) menu = owner->title().remove(u'&');
        return menu + QStringLiteral(" \u2192 ") + entry->text().remove(u'&');
    };
    const auto way = [&](int line, const char* action) { return TextListLine(HintMsges, line).replace(u'?', path(action)); };
    QStringList ways;
    if (states.enabled(QStringLiteral("FileOpen"))) ways << way(1, "FileOpen");
    if (states.enabled(QStringLiteral("CommUpl"))) ways << way(2, "CommUpl");
    if (ways.isEmpty() && states.enabled(QStringLiteral("FileLog"))) ways << way(3, "FileLog");
    return TextListLine(HintMsges, 0) + (ways.isEmpty() ? QString() : QStringLiteral("\n\n") + ways.join(u'\n'));
}

void TMainForm::UpdateEnabling()
{
    const TCommandStates states = MainCommandStates(enablingInputs());
    for (auto it = states.commands.cbegin(); it != states.commands.cend(); ++it) {
        QAction* action = m_actions.value(it.key());
        if (!action) continue;
        action->setEnabled(it.value().enabled);
        if (it.value().visible) action->setVisible(*it.value().visible);
    }
    for (QAction* menu : menuBar()->actions()) menu->setEnabled(states.MenusEnabled);
    m_emptyHint->setText(emptyHint(states));
    if (auto* form = version6Form()) form->UpdateCommandButtons();
    if (auto* form = version10Form())
        if (TWLess10Commands* commands = form->Commands()) commands->UpdateEnabling(states.FormProductButtons);
    optionsToSession();
    // A file named on the command line opens once File -> Open is allowed; from the event loop,
    // because enabling runs inside other commands and opening asks the user.
    if (!m_waitingFile.isEmpty() && states.enabled(QStringLiteral("FileOpen")))
        QTimer::singleShot(0, this, [this] {
            if (!m_waitingFile.isEmpty()) OpenCommandLineFile(m_waitingFile);
        });
}

// ---- Files

// A data file opens once the user has given its pass code (text 40).
PasscodeCheck TMainForm::filePasscodeCheck()
{
    return [this](const QByteArray& stored) {
        QByteArray code = stored;
        return AskPasscode(MessageText(40), code);
    };
}

bool TMainForm::OpenFile(const QString& path)
{
    if (!path.toUpper().endsWith(QStringLiteral(".SRP"))) return false;
    statusBar()->clearMessage();  // what it said was about the data this file replaces
    DataFileInfo info;
    DataFileRead result;
    try {
        result = ReadDataFile(m_data, path, 1, filePasscodeCheck(), &info).status;
    } catch (const EFileError& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        return false;
    }
    if (result == DataFileRead::WrongFormat) ShowMsg(MessageText(49));
    if (result != DataFileRead::Ok) return false;

    endConnection();  // the data of a file are not the panel's
    if (m_session) m_session->CP01Panel = m_data.PanelType == ptWLess11;  // a template may have set it
    Doc.TemplateMode = false;
    setTemplateLook(false);
    CurCPName->setText(info.panelId);
    CurCPVer->setText(info.versionLabel);
    Doc.LastFileIdentity = info.panelId;
    Doc.FilePassCode = info.passcode;
    Doc.OpenedFromFile = true;
    Doc.ConvertedUnsaved = false;
    Doc.CurrentFilePath = path;
    ShowPanelForm();
    // A type 6/11 panel keeps its own name (the panel ID of its form): that is the ID shown.
    if (const auto* form = version6Form(); form && !form->PanelName().isEmpty()) {
        CurCPName->setText(form->PanelName());
        UpdateTitle();
    }
    if (m_panelForm) m_panelForm->FocusFirstField();
    return true;
}

void TMainForm::OpenCommandLineFile(QString path)  // a copy: the waiting file is cleared below
{
    m_waitingFile.clear();
    if (!Action(QStringLiteral("FileOpen"))->isEnabled()) {
        m_waitingFile = path;
        return;
    }
    if (CheckUnsavedChanges()) OpenFile(path);
    UpdateEnabling();
}

namespace {
// How long Save waits for another program that is writing the same data file.
constexpr int SaveLockWaitMs = 3000;
} // namespace

bool TMainForm::SaveData(bool saveAs)
{
    statusBar()->clearMessage();
    if (m_data.DataLoaded && Doc.TemplateMode) {
        // Save As asks for a new file; cancelled, the template keeps the one it had.
        const QString kept = Template.fileName;
        if (saveAs) Template.fileName.clear();
        const bool saved = SaveTmpClick();
        if (!saved && Template.fileName.isEmpty()) Template.fileName = kept;
        return saved;
    }
    if (!m_data.DataLoaded) return false;
    QString path = saveAs ? QString() : Doc.CurrentFilePath;
    QByteArray passcode = saveAs ? QByteArray() : Doc.FilePassCode;
    if (path.isEmpty()) {
        if (!AskPasscode(MessageText(39), passcode)) return false;
        path = ChooseSaveFile();
        if (path.isEmpty()) return false;
    }
    try {
        // The same lock as every other writer of data files (vantor-cli set, upload, backup...).
        const DataFileLock lock(path, SaveLockWaitMs);
        WriteDataFile(m_data, path, passcode, CurCPName->text(), Doc.OpenedFromFile);
    } catch (const EFileError& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        return false;
    }
    Doc.CurrentFilePath = path;
    Doc.FilePassCode = passcode;
    Doc.OpenedFromFile = true;
    Doc.ConvertedUnsaved = false;
    m_data.Names->Modified = false;
    showStatusMessage(MessageText(3));
    return true;
}

void TMainForm::CloseData()
{
    if (!CheckUnsavedChanges()) return;
    endConnection();
    m_data.DataLoaded = 0;
    Doc.ForgetFile();
    CurCPName->clear();
    CurCPVer->clear();
    ShowPanelForm();
    statusBar()->clearMessage();  // what it said was about the data just closed
}

// ---- Unsaved changes

bool TMainForm::EditInvalid() { return !CommitFocusedEntry(); }

void TMainForm::restoreFromReference()
{
    const QByteArray& reference = m_data.ReferenceImage;
    if (m_data.ParData->hasBuffer())
        memcpy(m_data.ParData->Buffer(), reference.constData(),
               size_t(std::min<qsizetype>(reference.size(), m_data.ParData->bufferSize())));
    m_data.ParData->Modified = false;
    forgetIdentityEdits();
    RefreshPanelControls(nullptr);
}

// New data, or the data put back as the panel has it, carries no unsent change of the panel's ID
// or address, about which a distribution would ask.
void TMainForm::forgetIdentityEdits()
{
    if (m_session) m_session->IdentityChanged = m_session->AddressChanged = false;
}

bool TMainForm::CheckUnsavedChanges()
{
    if (EditInvalid()) return false;
    if (!m_data.DataLoaded) return true;
    TUnsavedFacts facts = UnsavedFactsOf(m_data, TmplMemo->document()->isModified());
    if (Doc.TemplateMode && m_panelForm) {
        const FormMarks marks = ReadFormMarks(*m_panelForm, shownFieldWalk());
        facts.MarkedItems = !marks.boxes.isEmpty() || !marks.cells.isEmpty();
    }
    if (ChangesCount(Doc, facts)) {
        switch (AskMsg(ReplaceMark(MessageText(1), UnsavedQuestionName(Doc, CurCPName->text())),
                       MsgButtonsYesNoCancel | MsgTypeConfirmation)) {
        case AnswerYes:
            switch (KeepChangesBy(Doc, m_session && m_session->PanelOnline)) {
            case KeepChanges::Save:
                if (!SaveData(false)) return false;
                break;
            case KeepChanges::SaveAs:
                if (!SaveData(true)) return false;
                break;
            case KeepChanges::Download:
                // Changes the panel did not take stay open, not lost.
                if (!download(false)) return false;
                break;
            }
            m_data.Names->Modified = false;
            break;
        case AnswerNo:
            if (Doc.TemplateMode)
                ApplyTemplate();  // the template as it was saved
            else
                restoreFromReference();
            break;
        default:
            return false;
        }
    }
    Doc.ConvertedUnsaved = false;
    return true;
}

// ---- Closing

void TMainForm::closeEvent(QCloseEvent* event)
{
    const bool commandRunning = m_directory && m_directory->Notify->NotifyActive();
    if (commandRunning || EditInvalid() || !CheckUnsavedChanges()) {
        event->ignore();
        return;
    }
    m_data.ParData->Modified = false;
    QApplication::setApplicationDisplayName(m_data.AppTitle + QStringLiteral(" - Closing Files..."));
    StatusPollTimer.reset();
    WakeTimer.reset();
    m_data.WriteDebug(QStringLiteral("FormClose"));
    if (m_data.Settings) {
        try {
            m_data.Settings->WriteString(kConfiguration, QStringLiteral("WindowState"),
                                         isMaximized() ? QString() : QStringLiteral("Normal"));
            if (m_directory && m_directory->Enter->UrlIndex() >= 0)
                m_data.Settings->WriteString(kConfiguration, QStringLiteral("UrlIndex"),
                                             QString::number(m_directory->Enter->UrlIndex()));
            m_data.Settings->UpdateFile();
        } catch (const std::exception& error) {
            ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
        }
    }
    event->accept();
}

// ---- Start, language, help, translation files

void TMainForm::FirstActivation()
{
    if (m_firstActivationDone) return;
    m_firstActivationDone = true;
    QApplication::restoreOverrideCursor();
    if (m_data.Settings && m_data.Settings->ReadString(kConfiguration, QStringLiteral("Language"), QStringLiteral("1")) ==
                               QLatin1String("2"))
        setLanguage(true);
    StartUpLogOn();
    const QString state = m_data.Settings ? m_data.Settings->ReadString(kConfiguration, QStringLiteral("WindowState")) : QString();
    if (state != QLatin1String("Normal")) showMaximized();
    QMainWindow::setEnabled(true);
    ShowPanelForm();
}

void TMainForm::StartUpLogOn()
{
    if (!m_directory) return;
    Doc.LoggedOn = m_directory->LogOn(true);
    takeActivation();
    UpdateEnabling();
}

// The main window takes the keyboard back once the log-on dialog and its notice, or the panel
// list, are gone; a desktop without a window manager would leave it inactive, and the first keys
// would go nowhere.
void TMainForm::takeActivation()
{
    raise();
    activateWindow();
}

void TMainForm::SetDirectory(TDirectory* directory)
{
    m_directory = directory;
    connectLanguageNotice();
    if (!directory) return;
    // Logging on anew ends the current panel session first: a session must not outlive the
    // log-on it was opened under.
    directory->Disconnect = [this] { endConnection(); };
    directory->SetConnectionText = [this](const QString& text) { SetConnectionText(text); };
    directory->LeaveLoggedOn = [this] {
        Doc.LoggedOn = false;
        UpdateEnabling();
    };
    directory->ShowStatus = [this](const QString& text) { showStatusMessage(text); };
    const QString file = menuBar()->actions().value(0)->text().remove(u'&');
    directory->Enter->LogOnMenuPath = file + QStringLiteral(" -> ") + Action(QStringLiteral("FileLog"))->text().remove(u'&');
}

void TMainForm::logOn()
{
    if (!m_directory || !CheckUnsavedChanges()) return;
    const bool loggedOn = m_directory->LogOn(false);
    takeActivation();
    if (!loggedOn) return;
    Doc.LoggedOn = true;
    CloseData();
}

void TMainForm::uploadParameters()
{
    if (!m_directory || !m_directory->Engine() || !sessionReady(false) || !CheckUnsavedChanges()) return;
    TfrmFind& find = *m_directory->Find;
    find.Mode = fmUpload;
    find.PanelType = m_data.PanelType;
    find.PanelVersion = m_data.PanelVersion;
    // The keyboard comes back once the panel list and the upload's notice are gone.
    const auto back = qScopeGuard([this] { takeActivation(); });
    if (find.exec() != QDialog::Accepted) return;
    const TCPListNodes& list = m_directory->Service.CPListNodes;
    if (list.Selected < 0 || list.Selected >= int(list.Nodes.size())) return;
    const bool open = m_session->Upload(TUploadEntry::FromNode(list.Nodes[size_t(list.Selected)]));
    if (open) {
        // The monitor is made first: it decides whether the module list shows an HA module.
        if (m_monitorLink && m_session->PanelConnected) m_monitorLink->MonitorWindow(1);
        // The uploaded memory (or the service's stored copy) is the open data now.
        setTemplateLook(false);
        CurCPName->setText(m_session->PanelIDLabel);
        const TDataInfo& names = *m_data.Names;
        CurCPVer->setText(VersionLabelText(
            m_data.PanelVersion,
            names.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(names.Buffer()), names.bufferSize()) : QByteArray()));
        ShowPanelForm();
    }
    showSessionState();
}

// ---- The session's commands

void TMainForm::SetSession(TPanelSession* session, const ParamMapSet* maps)
{
    m_monitorLink.reset();
    m_session = session;
    m_maps = maps;
    if (maps) RegisterLogViewer(m_data.DynFormServ(), m_data, *maps);
    if (!m_session) return;
    m_session->Doc = &Doc;
    m_session->Ask = [](const QString& question) { return AskMsg(question, MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes; };
    m_session->Show = [](const QString& text) { ShowMsg(text, MsgKind::Information); };
    m_session->ShownFields = [this] { return WalkParameters(shownFieldWalk()); };
    m_session->RegisteredDeviceChanges = [this] {
        const auto* form = version10Form();
        return form && form->RegisteredDeviceChanges();
    };
    m_session->PeripheralSerialLines = [this] {
        const auto* form = version10Form();
        return form ? form->PeripheralSerialLines() : TDownloadItems();
    };
    m_session->FormLanguageCode = [this] {
        if (version6Form()) return WLe6CheckedLanguageCode(m_data, *m_maps);
        const auto* form = version10Form();
        return form ? LanguageCode(m_data, *m_maps, form->State) : -1;
    };
    m_session->RefreshRegisteredDevices = [this] {
        if (auto* form = version10Form()) form->RefreshRegisteredDevices();
    };
    if (StatusPollTimer)
        StatusPollTimer->setHandler([this] { QMetaObject::invokeMethod(this, [this] { pollStatus(); }, Qt::QueuedConnection); });
    if (m_directory && m_directory->Engine())
        m_monitorLink = std::make_unique<TMonitorLink>(m_data, *maps, *m_directory->Engine(), *session, this);
    if (m_monitorLink) {
        m_monitorLink->Type15BForm = [this] {
            const auto* form = version10Form();
            return form && form->State.flags.Type15B;
        };
        m_monitorLink->CategoryHeadings = [this] { return registrationHeadings(); };
        m_monitorLink->SlotsInUse = [this]() -> TSlotInUse {
            if (!version10Form() || !m_maps) return {};
            return [walk = shownFieldWalk(), map = &m_maps->forType(m_data.PanelType)](TDeviceCategory category, int number) {
                return RegistrationSlotInUse(walk, *map, category, number);
            };
        };
        m_monitorLink->VisibilityChanged = [this](bool shown) {
            if (auto* form = version6Form()) form->SetMonitorTimeForm(shown);
            if (auto* form = version10Form()) form->SetMonitorTimeForm(shown);
        };
    }
}

// The session works on what the window shows: the panel ID label and the caption go in first.
bool TMainForm::sessionReady(bool needData)
{
    if (!m_session || !m_maps || (needData && !m_data.DataLoaded)) return false;
    m_session->EditInvalid = false;  // the command committed the focused entry first
    m_session->PanelIDLabel = CurCPName->text();
    if (m_session->ConnectedVersion.isEmpty()) m_session->ConnectedVersion = m_data.PanelVersion;
    m_session->FormState = hostedFormState();
    if (m_directory && m_directory->Engine()) m_directory->Engine()->Caption = windowTitle();
    return true;
}

// What the session changed shows in the window: the connection text, the option ticks, the
// status poll, the title and the enabling.
void TMainForm::showSessionState()
{
    if (!m_session->ConnectionText.isEmpty()) SetConnectionText(m_session->ConnectionText);
    const QSignalBlocker peripheral(Action(QStringLiteral("PeriphSN")));
    const QSignalBlocker zone(Action(QStringLiteral("Z2WRF")));
    Action(QStringLiteral("PeriphSN"))->setChecked(m_session->Options.PeripheralSNTicked);
    Action(QStringLiteral("Z2WRF"))->setChecked(m_session->Options.Zone2WRFTicked);
    if (StatusPollTimer) StatusPollTimer->setEnabled(m_session->StatusPollEnabled);
    if (m_monitorLink) m_monitorLink->ConnectionChanged();
    UpdateTitle();
    UpdateEnabling();
}

// The menu's download options as the session sees them: ticked, and usable as enabling says.
void TMainForm::optionsToSession()
{
    if (!m_session) return;
    const QAction* peripheral = Action(QStringLiteral("PeriphSN"));
    const QAction* zone = Action(QStringLiteral("Z2WRF"));
    TDownloadOptions& options = m_session->Options;
    options.PeripheralSNEnabled = peripheral->isEnabled();
    options.PeripheralSNTicked = peripheral->isChecked();
    options.Zone2WRFVisible = zone->isVisible();
    options.Zone2WRFTicked = zone->isChecked();
}

// A tick of the status poll: the session's refresh, never two at once.
void TMainForm::pollStatus()
{
    if (!m_session || m_polling) return;
    m_polling = true;
    // The monitor's refresh runs its request off this thread and shows the status when it comes.
    if (m_monitorLink && m_session->StatusPollEnabled) m_monitorLink->Poll();
    m_polling = false;
}

void TMainForm::sessionFacts(TEnablingInputs& in) const
{
    const TPanelSession& session = *m_session;
    TSessionFacts& facts = in.session;
    facts.PanelConnected = session.PanelConnected;
    facts.PanelOnline = session.PanelOnline;
    // A panel connected through the session has answered, and the data are its own or were
    // connected to it only when their type and version class fit.
    facts.PanelAnswered = facts.DataFitsPanel = facts.SameTypeAsPanel = session.PanelConnected;
    facts.LogClearingRefused = session.LogClearChecked && !session.LogClearAllowed;
    facts.ReceiverFeature = VersionHasFeature(session.ConnectedVersion, 27, m_data.PanelType);
    facts.LanguageFeature = VersionHasFeature(session.ConnectedVersion, 19, m_data.PanelType);
    if (const auto* form = version10Form()) {
        in.form.TwoWayRF = form->Has2WRFModule();
        in.form.ReceiverModule = form->Has2WRFModule();  // the 2WRF receiver
        in.form.DeviceChanges = form->RegisteredDeviceChanges();
        in.form.SnapshotCommand = form->Commands() && form->Commands()->SnapshotCode() > 0;
    }
    in.form.LimitedCode = limitedCodeUser() > 0;
}

// The headings of the hosted form's registration grids (zones, keyfobs, keypads, smart keys,
// repeaters, zone expanders); a grid's generic number heading names no category.
QStringList TMainForm::registrationHeadings() const
{
    if (!m_panelForm) return {};
    const bool v10 = version10Form() != nullptr;
    const QStringList grids = v10 ? QStringList{"ZoneNum", "KFobRN", "KPadRN", "SKeyRN", "WLRep", "WZExpRN"}
                                  : QStringList{"ZoneNum", "KFobRN", "KPadRN", "SKeyRN", "ReptRN"};
    QStringList headings;
    for (const QString& name : grids) {
        const auto* grid = m_panelForm->findChild<TParamGrid*>(name);
        const QString heading = grid ? grid->Cell(0, 0) : QString();
        headings << (heading == ParEditMsg(PemNumberHeading) ? QString() : heading);
    }
    return headings;
}

// The user whose limited code the hosted form's users grid offers (0: none).
int TMainForm::limitedCodeUser() const
{
    return m_usersGrid && m_data.DataLoaded ? LimitedCodeUser(m_usersGrid->Row()) : 0;
}

// Set Limited Code: the chosen user's code and name go to the panel through the monitor; the US
// edition restores the default user codes instead.
void TMainForm::setLimitedCode()
{
    if (!sessionReady()) return;
    if (USEdition) {
        m_session->RestoreDefaultUserCodes(m_data.ProgramFolder, m_maps->forType(m_data.PanelType).Param(QStringLiteral("UserCode")));
    } else if (const int user = limitedCodeUser(); user > 0 && m_monitorLink) {
        m_monitorLink->LimitedCode(user);
    }
    showSessionState();
}

// The hosted form when it is the type 10/15 form, else null.
TpanWLess_10* TMainForm::version10Form() const { return qobject_cast<TpanWLess_10*>(m_panelForm); }
// The hosted form when it is the type 6/11 form, else null.
TpanWLess_6* TMainForm::version6Form() const { return qobject_cast<TpanWLess_6*>(m_panelForm); }

// What loading the hosted form decided, when it is built from a layout table; null otherwise.
WLe10State* TMainForm::hostedFormState() const
{
    if (auto* form = version10Form()) return &form->State;
    if (auto* form = version6Form()) return &form->State;
    return nullptr;
}

// The fields the hosted form shows, in its tab order.
QList<FormField> TMainForm::shownFieldWalk() const
{
    if (!m_maps) return {};
    static const WLe10State none;
    const WLe10State* state = hostedFormState();
    return HostedFormFieldWalk(*m_maps, m_data, state ? *state : none);
}

// The connection with the panel ends with the data it belongs to.
void TMainForm::endConnection()
{
    if (!m_session || !m_session->PanelConnected) return;
    if (m_monitorLink) m_monitorLink->MonitorWindow(3);
    m_session->Disconnect();
    showSessionState();
}

void TMainForm::connectPanel()
{
    if (!sessionReady()) return;
    m_session->Connect();
    if (m_monitorLink && m_session->PanelConnected) m_monitorLink->MonitorWindow(1);
    showSessionState();
}

bool TMainForm::download(bool all)
{
    if (!sessionReady()) return false;
    const DownloadOutcome outcome = all ? m_session->DownloadAll() : m_session->DownloadChanges();
    if (m_monitorLink) m_monitorLink->RebuildPanelInfo();  // the names the panel has now
    showSessionState();
    RefreshPanelControls(nullptr);  // what was sent is the reference now
    return outcome == DownloadOutcome::Sent || outcome == DownloadOutcome::NoChanges;
}

// Sends the open data's changes (or everything, or the language) to panels chosen in the panel
// list; the list stays open so that panels that failed can be sent to again.
void TMainForm::distribute(bool language)
{
    if (!m_directory || !sessionReady()) return;
    if (Doc.TemplateMode && !language) StoreTemplateMarks();  // a template sends its marked items
    if (!m_session->PrepareDistribution(language)) return;
    TfrmFind& find = *m_directory->Find;
    find.Mode = language ? fmDistributeLanguage : m_session->DistributionMode == 2 ? fmDistributeAll : fmDistributeChanges;
    find.MarksMode = Doc.TemplateMode;
    find.PanelType = m_data.PanelType;
    find.PanelVersion = m_data.PanelVersion;
    find.Send = [this, language](const QStringList& lines, bool allData) {
        if (!language) m_session->DistributionMode = allData ? 2 : 1;
        m_session->Distribute(lines);
        QStringList done;
        for (const QString& line : m_session->DistributionList)
            if (line.section(u'=', 1) == QLatin1String("0")) done << line.section(u'=', 0, 0);
        return done;
    };
    find.exec();
    takeActivation();
    find.Send = nullptr;
    showSessionState();
}

void TMainForm::uploadLog()
{
    if (!sessionReady()) return;
    const bool uploaded = m_session->UploadLog();
    showSessionState();
    if (uploaded) viewLog(false);
}

// Shows the event log viewer; shown again after an upload (not from its own menu entry) it moves
// to the top-left corner and decodes the new log.
void TMainForm::viewLog(bool fromMenu)
{
    if (m_directory && m_directory->Engine() && m_directory->Engine()->CommandRunning) return;
    auto* viewer = qobject_cast<TlgvWLess_6*>(m_data.DynFormServ().form(QStringLiteral("lgvWLess_6")));
    if (m_data.Log->Length <= 0) {
        if (viewer && viewer->isVisible()) viewer->close();
        ShowMsg(MessageText(52), MsgKind::Information);
        return;
    }
    if (viewer && viewer->isVisible()) {
        if (!fromMenu) viewer->RequestReload();
        else viewer->move(viewer->screen()->availableGeometry().topLeft());
        viewer->raise();
        viewer->activateWindow();
        return;
    }
    m_data.ShowDynForm(QStringLiteral("lgvWLess_6"), 2);
    if (auto* created = qobject_cast<TlgvWLess_6*>(m_data.DynFormServ().form(QStringLiteral("lgvWLess_6")))) {
        // Closing the viewer gives the keyboard back to the main window.
        created->VisibilityChanged = [this, viewer = QPointer<TlgvWLess_6>(created)] {
            UpdateEnabling();
            if (viewer && !viewer->isVisible()) activateWindow();
        };
        created->ShowLogReport = [this, viewer = QPointer<TlgvWLess_6>(created)](bool print) {
            if (!viewer || !ShowReport) return;
            const QStringList titles = LogColumnTitles();
            const LogListRow headings{titles[0], titles[1], titles[2], titles[3], titles[4]};
            const ReportDocument report =
                LogListReport(LogListRowsOf(viewer->DecodedLog(), &viewer->ShownRows()), headings, m_data.PanelModelName,
                              CurCPName->text(), CurCPVer->text(), QStringLiteral(" - ") + viewer->windowTitle());
            ShowReport(report, print, viewer);
        };
        m_data.ShowDynForm(QStringLiteral("lgvWLess_6"), 1);
    }
}

void TMainForm::viewChanges()
{
    if (!m_maps || !m_data.DataLoaded) return;
    WLe10State none;
    WLe10State* state = hostedFormState();
    // The comparison report's view of the hosted form: the same walk, names and texts it prints.
    ShowViewChanges({m_data, &m_maps->forType(m_data.PanelType), HostedReportForm(*m_maps, m_data, state ? *state : none),
                     CurCPName->text()},
                    this);
}

// The parameter list of the open data as the hosted form shows it; in template mode the template's.
ReportDocument TMainForm::ParameterReport()
{
    WLe10State none;
    WLe10State* state = hostedFormState();
    ReportForm form = HostedReportForm(*m_maps, m_data, state ? *state : none);
    FormMarks marks;
    if (Doc.TemplateMode && m_panelForm) {
        marks = ReadFormMarks(*m_panelForm, form.walk);
        form.marks = &marks;
    }
    const QList<ReportLine> lines = ParameterListLines(form);
    if (Doc.TemplateMode)
        return TemplateListReport(lines, m_data.PanelModelName, CurCPName->text(), CurCPVer->text(), TmplMemo->toPlainText());
    return ParameterListReport(lines, m_data.PanelModelName, CurCPName->text(), CurCPVer->text());
}

void TMainForm::setLanguage(bool other)
{
    QAction* english = Action(QStringLiteral("LngEng"));
    QAction* alternative = Action(QStringLiteral("LngOther"));
    // A click has toggled the entry already: the marks show the language in use.
    auto showChoice = [&] {
        english->setChecked(!m_otherLanguage);
        alternative->setChecked(m_otherLanguage);
    };
    if (EditInvalid() || other == m_otherLanguage) return showChoice();
    if (m_language) {
        // The switch rewrites the boxes' texts: template marks are kept in the images meanwhile.
        if (Doc.TemplateMode) StoreTemplateMarks();
        const bool switched = m_language->SwitchAll(other, true);
        if (Doc.TemplateMode) showMarksFromReference();
        if (!switched) return showChoice();
        if (m_panelForm) RefreshPanelControls(nullptr);
        UpdateTitle();
    }
    m_otherLanguage = other;
    showChoice();
    // Texts the window builds from translated lists and messages.
    showNameLabel();
    UpdateEnabling();
    if (m_connectionMessage >= 0) SetConnectionText(MessageText(m_connectionMessage));
    if (!m_data.Settings) return;
    try {
        m_data.Settings->WriteString(kConfiguration, QStringLiteral("Language"), other ? QStringLiteral("2") : QStringLiteral("1"));
        m_data.Settings->UpdateFile();
    } catch (const std::exception& error) {
        ShowMsg(QString::fromUtf8(error.what()), MsgKind::Error);
    }
}

QString TMainForm::HelpFile() const
{
    // A maker's help file where one is installed, else the user guide shipped with the program.
    for (const char* file : {"RPOrva.chm", "RPOrva.hlp", "UserGuide.html"}) {
        const QString path = QDir(m_data.DataFolder).filePath(QLatin1String(file));
        if (QFile::exists(path)) return path;
    }
    return {};
}

void TMainForm::showHelp()
{
    const QString file = HelpFile();
    if (file.isEmpty()) {
        ShowMsg(QStringLiteral("The user guide is not installed (UserGuide.html in %1).").arg(QDir::toNativeSeparators(m_data.DataFolder)),
                MsgKind::Information);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url);
    if (opened) return;
    // Without a desktop browser the HTML guide opens in the program's own help window.
    if (file.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
        if (!m_helpWindow) m_helpWindow = new THelpWindow(this);
        if (m_helpWindow->Open(file)) {
            m_helpWindow->show();
            m_helpWindow->raise();
            m_helpWindow->activateWindow();
            return;
        }
    }
    ShowMsg(QStringLiteral("No program to show %1 was found.").arg(QDir::toNativeSeparators(file)), MsgKind::Warning);
}

void TMainForm::ExportTranslationFiles()
{
    // The user's copy when there is one (the one the utility writes), else the shipped one.
    QString source = QDir(m_data.UserFolder).filePath(LangFileName);
    if (!QFile::exists(source)) source = QDir(m_data.DataFolder).filePath(LangFileName);
    if (!QFile::exists(source)) return ShowMsg(MessageText(103));
    m_data.ShowDynForm(QStringLiteral("frmExpTFile"), 2);
    auto* chooser = qobject_cast<TfrmExpTFile*>(m_data.DynFormServ().form(QStringLiteral("frmExpTFile")));
    if (!chooser) return;
    // The label asks for the destination; the file exported is named where the pointer rests.
    chooser->setSource(TfrmExpTFile::Mess[2]);
    chooser->findChild<QLabel*>(QStringLiteral("Source"))->setToolTip(QDir::toNativeSeparators(source));
    chooser->setWindowTitle(QStringLiteral("Export Translation Files"));
    if (m_data.ShowDynForm(QStringLiteral("frmExpTFile"), 1) != 1) return;
    const QString target = QDir::cleanPath(m_data.ExportFolder);
    if (target.compare(QFileInfo(source).absolutePath(), Qt::CaseInsensitive) == 0) return;
    const QString copy = QDir(target).filePath(QStringLiteral("Lang.olt.uni"));
    if (QFile::exists(copy)) {
        if (AskMsg(MessageText(41), MsgButtonsYesNo | MsgTypeConfirmation) != AnswerYes) return;
        if (!QFile::remove(copy)) return ShowMsg(MessageText(63));
    }
    if (!QFile::copy(source, copy))
        ShowMsg(QStringLiteral("%1 could not be copied to %2.").arg(LangFileName, QDir::toNativeSeparators(target)), MsgKind::Error);
}

// ---- Events

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !m_firstActivationDone) FirstActivation();
    if (event->type() == kUserMessage) return true;
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The program has no context menus: right clicks do nothing anywhere.
    if (event->type() == QEvent::ContextMenu) return true;
    // While a parameter box's list is open the page does not scroll under it; the list itself may.
    if (event->type() == QEvent::Wheel) {
        const auto* box = qobject_cast<const TParEdit*>(QApplication::focusWidget());
        const auto* target = qobject_cast<const QWidget*>(watched);
        if (box && box->ListOpen() && target && !(box->DropDownList() && box->DropDownList()->isAncestorOf(target)) &&
            target != box->DropDownList())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Translation

void TMainForm::nameMenus()
{
    // Menus and their entries are translated by name, like every other component.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        if (it.value()->objectName().isEmpty()) it.value()->setObjectName(it.key());
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (menu->objectName().isEmpty()) menu->setObjectName(QString(menu->title()).remove(u'&') + QStringLiteral("1"));
}

void TMainForm::SetTranslation(TLanguage* language)
{
    m_language = language;
    // Collected now, before the panel form borrows the identity labels.
    if (language) language->Collect(this);
    setActionVisible("Lang", language != nullptr);
    connectLanguageNotice();
}

void TMainForm::connectLanguageNotice()
{
    if (!m_language || !m_directory) return;
    TspeNotify* notify = m_directory->Notify;
    m_language->ShowNotice = [notify](const QString& caption, const QString& text) { notify->ShowNotify(caption, text, false); };
    m_language->HideNotice = [notify] { notify->HideNotify(); };
}

void TMainForm::OpenTranslationUtility()
{
    if (!m_language) return;
    if (!TranslationUtilityAllowed(m_data.UserLevel, InternalMode)) return ShowMsg(MessageText(60), MsgKind::Information);
    if (!m_translationUtility) m_translationUtility = new TspeLang(*m_language, this);
    if (Doc.TemplateMode) StoreTemplateMarks();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool prepared = m_translationUtility->Prepare();
    QApplication::restoreOverrideCursor();
    if (prepared) {
        UpdateEnabling();
        m_translationUtility->exec();
    }
    if (Doc.TemplateMode) showMarksFromReference();
    UpdateEnabling();
}

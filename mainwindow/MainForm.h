#pragma once
// TMainForm: the main window. It hosts the panel form of the open data, carries the menus, the
// tool bar and the status bar, decides which commands are available, and opens, saves and
// closes exported data files.

#include "core/DataFile.h"
#include "core/DocState.h"
#include "core/ReportWalk.h"
#include "core/TemplateMode.h"
#include "panelforms/PanelForm.h"
#include "translation/LangUtility.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class THelpWindow;
class TMonitorLink;
class TParamGrid;

struct TEnablingInputs;
struct ReportDocument;
struct TCommandStates;
class QAction;
class QUrl;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class TData1;
class TDirectory;
class TPanelSession;
class TpanWLess_10;
class TpanWLess_6;
struct WLe10State;
struct ParamMapSet;
struct FormField;

class THintWin;
class TParEdit;
class TLanguage;
class TParameter;
class ThrTimer;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TData1& data, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Window fields
    TDocState Doc;  // the open data's state: where it came from, template mode, log-on
    QString TitleBase;
    std::unique_ptr<ThrTimer> StatusPollTimer;
    std::unique_ptr<ThrTimer> WakeTimer;

    // ---- Controls other parts and tests use
    QWidget* DBItems;
    QLabel* NameLbl;
    QLabel* CurCPName;
    // Texts the window builds labels from ("text=number" lines, translated as lookup names):
    // Msges lines 2 and 3 name the panel ID; HintMsges builds the empty window's hint.
    TParameter* Msges;
    TParameter* HintMsges;
    QLabel* CurCPVer;
    QPlainTextEdit* TmplMemo;
    TParEdit* APassCode;
    QLabel* StatIcon;
    QProgressBar* PrBar;
    QLabel* ConnectionText;
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    TPanelForm* PanelForm() const { return m_panelForm; }

    // ---- Operations offered to the rest of the program
    // Shows the open data again after a conversion to a newer version, as changed data.
    void ShowConvertedData();
    void ShowPanelForm();
    void RefreshPanelControls(QObject* sender);
    void SetConnectionText(const QString& text);
    void UpdateTitle();
    // The parameter list of the open data (the template list in template mode), for printing.
    ReportDocument ParameterReport();
    bool CheckUnsavedChanges();
    bool EditInvalid();
    // Applies the enabling of every command (menus and tool bar) to the current state.
    void UpdateEnabling();
    // The first activation: language, log on (when the directory is there), window state,
    // enabling, hosting.
    void FirstActivation();
    // The log-on of the program's start, with "Work Offline"; nothing without the directory.
    void StartUpLogOn();
    // The panel directory's windows (log on, add panel); without them those commands do nothing.
    void SetDirectory(TDirectory* directory);
    // The session with a panel: connect, downloads, the log, the changes report.
    void SetSession(TPanelSession* session, const ParamMapSet* maps);

    // ---- Commands
    bool OpenFile(const QString& path);
    // Opens a data file named on the program's command line as File > Open does: the question
    // about unsaved changes, the pass code, the checks and their messages. While the user's level
    // does not allow opening files, the file waits and opens once it does (after log on).
    void OpenCommandLineFile(QString path);
    bool SaveData(bool saveAs);
    void CloseData();

    // ---- Comparison
    // "Co&mpare...": the open data against an exported data file, previewed or printed.
    void CompMIClick();
    // The comparison report of the open data (A) against `otherImage` (B), named `otherName`:
    // text 37 when the images differ nowhere that counts (with equal identities), text 99 when no
    // shown field differs; otherwise printed (`print`) or previewed, over `owner`. The open data
    // is left exactly as it was.
    void CompareWithImage(bool print, const QByteArray& otherImage, bool identitiesEqual, const QString& otherName,
                          CompareScope scope, QWidget* owner);
    // "Com&pare..." of the Communication menu: the find dialog in its compare mode; the chosen
    // panel's memory is read for the comparison and the open data put back afterwards.
    void CompCommMIClick();
    // The comparison of the open data with the memory of the panel `entry`, over `owner`.
    void CompareWithPanel(const struct TUploadEntry& entry, bool print, CompareScope scope, QWidget* owner);
    // Where the window asks for the file to compare and how it is to be shown; tests replace them.
    std::function<QString()> ChooseCompareFile;
    // Returns false when cancelled; else the scope and whether to print.
    std::function<bool(CompareScope& scope, bool& print)> AskCompareOptions;
    // Hands a report to the preview window or the printer (`print`), over `owner`.
    std::function<void(const ReportDocument& report, bool print, QWidget* owner)> ShowReport;

    // ---- Templates
    // Enters template mode: `sender` "NewTmpl" (a new template of a chosen model and range),
    // "EnabMark" (the open data, its changes marked) or "FileOpen" (the template file `path`).
    void NewTmpClick(const QString& sender, const QString& path = {});
    // Saves the marked values as the template (asks for its file when it has none); false when
    // nothing was saved.
    bool SaveTmpClick();
    // The template's image: its values on the empty image, marked.
    void ApplyTemplate();
    bool AskTemplateFileName();
    // Puts the marks of the hosted form's controls into the reference images, so that change
    // tracking finds exactly the marked items; false when nothing is marked.
    bool StoreTemplateMarks();
    void SetTemplateMode(bool on);
    TemplateDoc Template;
    TemplateDialogMemory TemplateChoices;  // the new-template dialog's choices for the run
    // Where the window asks for a new template's file and model; tests replace them.
    std::function<QString()> ChooseTemplateFile;
    std::function<bool(TemplateDialogMemory&, unsigned& type, QString& version)> AskNewTemplate;
    void ExportTranslationFiles();
    // The interface language; without it the language menu only records the choice.
    void SetTranslation(TLanguage* language);
    // "&Translation Utility...": refused (text 60) below the supervisor level outside internal mode.
    void OpenTranslationUtility();
    TspeLang* TranslationUtility() const { return m_translationUtility; }

    // Where the window asks the user; tests replace them. Each returns an empty text or false
    // when the user cancels.
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;
    std::function<bool(const QString& caption, QByteArray& passcode)> AskPasscode;
    // Where Open starts (the folder used last, else the documents folder), and the file Save As
    // offers (the open file, else a name made of the panel ID in that folder).
    QString OpenDialogFolder() const;
    // The help file F1 opens (empty: none is installed), and how it is opened (unset: the
    // desktop's viewer).
    QString HelpFile() const;
    std::function<bool(const QUrl&)> OpenUrl;
    QString SaveDialogSelection() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createIdentityPanel();
    void createActionsAndMenus();
    void createStatusBar();
    void createTimers();
    // `run` is called once a pending entry is committed, unless `commitFirst` is false (the edit
    // commands, which work on the entry itself).
    QAction* addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                       std::function<void()> run = {}, bool commitFirst = true);
    void setActionVisible(const char* name, bool visible);
    TEnablingInputs enablingInputs() const;
    QString emptyHint(const TCommandStates& states) const;
    // The name part of line `line` of a list of "text=number" lines.
    // "Control Panel ID", or "Template Name" in template mode, from Msges.
    void showNameLabel();
    void rememberFolderOf(const QString& file);
    void setTemplateLook(bool on);
    void registerConvertDialog();
    // ---- The session's commands
    bool sessionReady(bool needData = true);
    void showSessionState();
    void optionsToSession();
    void pollStatus();
    QStringList registrationHeadings() const;
    int limitedCodeUser() const;
    void setLimitedCode();
    void sessionFacts(TEnablingInputs& in) const;
    TpanWLess_10* version10Form() const;
    TpanWLess_6* version6Form() const;
    PasscodeCheck filePasscodeCheck();
    WLe10State* hostedFormState() const;
    QList<FormField> shownFieldWalk() const;
    void connectPanel();
    void endConnection();
    // True when the panel took the download (or there was nothing to send).
    bool download(bool all);
    void uploadLog();
    void viewLog(bool fromMenu);
    void distribute(bool language);
    void viewChanges();
    void showModuleLabels(const struct ModuleVersionTable& table);
    void hostFormFor(unsigned type);
    void dropPanelForm();
    void showHelp();
    void setLanguage(bool other);
    void nameMenus();
    void connectLanguageNotice();
    void restoreFromReference();
    void forgetIdentityEdits();
    // Puts the marks of the reference images on the hosted form's controls.
    void showMarksFromReference();
    void showStatusMessage(const QString& text);
    void takeActivation();
    void logOn();
    void uploadParameters();

    TData1& m_data;
    QHash<QString, QAction*> m_actions;
    QPointer<TPanelForm> m_panelForm;
    // The hosted form's users grid, kept when the form is hosted: enabling runs while the form's
    // children are being destroyed, when searching them is not safe.
    QPointer<TParamGrid> m_usersGrid;
    QString m_hostedFormName;
    unsigned m_hostedType = 0;
    bool m_firstActivationDone = false;
    TDirectory* m_directory = nullptr;
    TPanelSession* m_session = nullptr;
    QPointer<THelpWindow> m_helpWindow;  // the user guide without a desktop browser
    std::unique_ptr<TMonitorLink> m_monitorLink;  // the monitor and the commands that go through it
    bool m_polling = false;  // a status poll runs
    const ParamMapSet* m_maps = nullptr;
    QString m_waitingFile;  // named on the command line, waiting for a level that may open files
    QWidget* m_page;
    QLabel* m_emptyHint;
    bool m_templateLook = false;  // the identity panel shows a template
    int m_connectionMessage = -1;  // the message the connection text shows, -1 for another text
    QPointer<QLineEdit> m_focusLine;
    TLanguage* m_language = nullptr;
    bool m_otherLanguage = false;  // "&Other Language" is the language in use
    QPointer<TspeLang> m_translationUtility;
    std::unique_ptr<THintWin> m_hintWin;  // the focused text box, whose selection the edit commands follow
};

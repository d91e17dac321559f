// Vantor: the start-up sequence. The data module comes first (configuration, images, modes),
// then the splash outside internal mode, the main window and the tool windows; once the window
// is painted, the parameter maps and the panel forms over them, and the data file named on the
// command line, if any; then the event loop runs.
#include "core/ProcessSecurity.h"
#include "ui/AppUi.h"
#include "core/DataModule.h"
#include "ui/FormScaling.h"
#include "ui/KeyboardReturn.h"
#include "mainwindow/MainForm.h"
#include "ui/Splash.h"
#include "translation/Language.h"
#include "controls/ParGrid.h"
#include "panelforms/ParamListForm.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "service/PanelSession.h"
#include "core/ProgramMaps.h"
#include "tools/ToolForms.h"
#include "directory/Directory.h"
#include "directory/LogOnDialog.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <optional>

int main(int argc, char* argv[])
{
    // The program holds the service password and pass codes: no core dump may hold them.
    DisableCoreDumps();
    TApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VANTOR_VERSION_TEXT));
    // Ties the windows to the installed desktop entry and its icon.
    QApplication::setDesktopFileName(QStringLiteral("com.halvern.Vantor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.halvern.Vantor")));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures wireless intruder-alarm panels through the ORVA service."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("An exported data file (.srp) to open."),
                                 QStringLiteral("[FILE.srp]"));
    const QCommandLineOption configOption(
        QStringLiteral("config"), QStringLiteral("Keep the settings in FILE instead of the usual Vantor.ini (made when missing)."),
        QStringLiteral("FILE"));
    parser.addOption(configOption);
    parser.process(app);
    const QString startFile = parser.positionalArguments().isEmpty()
                                  ? QString()
                                  : QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    try {
        TData1 data(nullptr, DataModuleFolders{.settingsFile = parser.value(configOption)});
        QApplication::setApplicationDisplayName(data.AppTitle);
        std::unique_ptr<TspeLogoBMap> splash;
        if (data.WantsSplash()) splash = ShowSplash(TData1::SplashMilliseconds, data.DataFolder);

        TranslatingFormHost host;
        data.DynFormServ().setHost(&host);
        ActiveFormTracker tracker;
        KeyboardReturn keyboardReturn;
        TParamGrid::InstallScaling();

        // The program's one account service and the panel directory's windows over it, made once
        // the main window is painted (declared here so that they outlive the window).
        std::optional<TAccountService> account;
        std::optional<TCommandEngine> engine;
        std::optional<TDirectory> directory;
        std::optional<TPanelSession> session;

        TMainForm window(data);
        host.setMainWindow(&window);
        TLanguage language(data, &window);
        host.setLanguage(&language);
        window.SetTranslation(&language);
        SetMainWindow(&window);
        InitProgramFont(&window);
        RegisterToolForms(data.DynFormServ());
        WaitAndCloseSplash(splash);
        window.show();
        window.FirstActivation();

        // The window is painted before the parameter maps and the directory's windows are made;
        // user input waits in the queue until they exist, so no command can reach them before.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The start-up benchmark and the install test end the program once the window has been
        // painted, before any log-on.
        if (qEnvironmentVariableIsSet("VANTOR_EXIT_WHEN_SHOWN")) {
            window.grab();
            return 0;
        }
        QObject maps;
        const ParamMapSet mapSet = CreateParamMaps(&maps, data);
        RegisterParamListForms(data.DynFormServ(), mapSet, data);
        RegisterWLess10Form(data.DynFormServ(), mapSet, data);
        RegisterWLess6Form(data.DynFormServ(), mapSet, data);
        account.emplace(DataModuleHost(data));
        engine.emplace(*account, data);
        directory.emplace(data, *account);
        directory->SetEngine(&*engine);
        // The demo (./run.sh) offers its simulated service's address at log-on.
        directory->Enter->OfferedUrl = qEnvironmentVariable("VANTOR_ORVA_URL");
        directory->RegisterForms(data.DynFormServ());
        window.SetDirectory(&*directory);
        session.emplace(*engine, data, mapSet);
        window.SetSession(&*session, &mapSet);
        window.StartUpLogOn();
        if (!startFile.isEmpty()) window.OpenCommandLineFile(startFile);
        return app.exec();
    } catch (const std::exception& error) {
        ShowException(error);
        return 1;
    }
}

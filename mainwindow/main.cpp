// Vantor: the start-up sequence. The data module comes first (configuration, images, modes),
// then the splash outside internal mode, the main window and the tool windows; once the window
// is painted, the parameter maps and the panel forms over them; then the event loop runs.
#include "ui/AppUi.h"
#include "core/DataModule.h"
#include "ui/FormScaling.h"
#include "mainwindow/MainForm.h"
#include "ui/Splash.h"
#include "controls/ParGrid.h"
#include "panelforms/ParamListForm.h"
#include "core/ProgramMaps.h"
#include "tools/ToolForms.h"

#include <QDir>

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    try {
        TData1 data;
        QApplication::setApplicationDisplayName(data.AppTitle);
        std::unique_ptr<TspeLogoBMap> splash;
        if (data.WantsSplash()) splash = ShowSplash(TData1::SplashMilliseconds, QDir::currentPath());

        WidgetFormHost host;
        data.DynFormServ().setHost(&host);
        ActiveFormTracker tracker;
        TParamGrid::InstallScaling();

        TMainForm window(data);
        host.setMainWindow(&window);
        SetMainWindow(&window);
        InitProgramFont(&window);

        RegisterToolForms(data.DynFormServ());
        WaitAndCloseSplash(splash);
        window.show();
        window.FirstActivation();

        // The window is painted before the parameter maps are built; user input waits in the
        // queue until they exist, so no command can reach a map that is not there yet.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The start-up benchmark ends the program once the window has been painted.
        if (qEnvironmentVariableIsSet("VANTOR_EXIT_WHEN_SHOWN")) {
            window.grab();
            return 0;
        }
        QObject maps;
        const ParamMapSet mapSet = CreateParamMaps(&maps, data);
        RegisterParamListForms(data.DynFormServ(), mapSet, data);
        return app.exec();
    } catch (const std::exception& error) {
        ShowException(error);
        return 1;
    }
}

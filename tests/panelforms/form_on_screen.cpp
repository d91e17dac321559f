// Shows a type 10 panel form (S5.04.04, zeroed image) and keeps it open until it is killed or a
// minute has passed: the window a screen reader is pointed at by the accessibility test.
// Prints "ready" once the form is loaded and shown.
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "panelforms/WLess10Form.h"
#include "params/DataInfo.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QObject owner;
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    ParamMapSet maps = CreateParamMaps(&owner, data);
    data.PanelType = 10;
    data.PanelVersion = QStringLiteral("S5.04.04");
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(4096);
    data.Temp->allocateBuffer();
    TpanWLess_10 form(maps, data);
    form.SetUp(1);
    form.resize(1000, 700);
    form.show();
    form.LoadData(data.PanelVersion);
    form.RefreshControls();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}

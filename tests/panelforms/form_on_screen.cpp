// Shows a panel form over a zeroed image and keeps it open until it is killed or a minute has
// passed: the window a screen reader is pointed at by the accessibility test. Without arguments
// the type 10/15 form of a type 10 panel (S5.04.04); with "6" the type 6/11 form of a type 11
// panel (S0.70.11). Prints "ready" once the form is loaded and shown.
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "panelforms/WLess10Form.h"
#include "panelforms/WLess6Form.h"
#include "params/DataInfo.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool version6 = argc > 1 && std::strcmp(argv[1], "6") == 0;
    QObject owner;
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    ParamMapSet maps = CreateParamMaps(&owner, data);
    data.PanelType = version6 ? 11 : 10;
    data.PanelVersion = QLatin1String(version6 ? "S0.70.11" : "S5.04.04");
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(4096);
    data.Temp->allocateBuffer();
    std::unique_ptr<TFormEngine> form;
    if (version6) {
        auto six = std::make_unique<TpanWLess_6>(maps, data);
        six->State.CP01Panel = true;  // a type 11 panel
        form = std::move(six);
    } else {
        form = std::make_unique<TpanWLess_10>(maps, data);
    }
    form->SetUp(1);
    form->resize(1000, 700);
    form->show();
    form->SetPanelVersion(data.PanelVersion);
    form->RefreshControls();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}

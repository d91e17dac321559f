#pragma once
// A type 6/11 panel loaded as its form loads it, with the context of the form's field rules. The
// image is the simulator's demo memory of the type-11 panel (10000004) unless another is given.
// The directory has no type-6 panel (the service reports every panel of the family as type 11);
// DemoType6Memory is the simulator's demo installation of a type-6 panel.

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe6Layout.h"
#include "core/WLe6Rules.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "sim/SimData.h"
#include "sim/SimDemoMemory.h"
#include "sim/SimPanel.h"

#include <gtest/gtest.h>

inline QByteArray DemoPanelMemory(const char* cpid = "10000004")
{
    sim::SimData demo;
    QString error;
    if (!sim::loadData(QStringLiteral(":/sim/demo"), demo, &error)) return {};
    const sim::SimPanel* panel = demo.panel(QLatin1String(cpid));
    return panel ? panel->memory : QByteArray();
}

// The simulator's demo installation of a type-6 panel (S0.40.07), written through its form.
inline QByteArray DemoType6Memory()
{
    sim::SimPanel panel;
    panel.cpid = QStringLiteral("10000600");
    panel.lastName = QStringLiteral("Hartley");
    panel.cellPhone = QStringLiteral("+972500000600");
    panel.accountNumber = QStringLiteral("AC10600");
    panel.type = 6;
    panel.version = QStringLiteral("S0.40.07");
    const sim::DemoMemory demo = sim::demoPanelMemory(panel);
    return demo.refused.isEmpty() ? demo.memory : QByteArray();
}

struct LoadedWLe6Panel {
    LoadedWLe6Panel(unsigned type, const char* version, bool cp01Panel, QByteArray memory = DemoPanelMemory())
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)),
          ctx{maps, data, state}
    {
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        data.SetUpImagesForType();
        if (memory.size() != 4096) memory = QByteArray(4096, '\0');
        data.ParData->setBuffer(reinterpret_cast<const uint8_t*>(memory.constData()), 4096);
        data.Temp->allocateBuffer();
        state.CP01Panel = cp01Panel;
        load();
    }

    void load()
    {
        LoadWLe6(maps, data, state, {.internalMode = true});
        AfterLoadWLe6(maps, data, state);
    }

    TParameter& row(const char* name) { return ctx.row(QLatin1String(name)); }
    QString text(const char* name, int item = 1)
    {
        QString t;
        row(name).UpdValues(t, item, 'R');
        return t;
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096); }
    uint8_t& par(int address) { return data.ParData->Buffer()[address]; }

    QObject owner;
    TData1 data;
    ParamMapSet maps;
    WLe6State state;
    WLe6Context ctx;
};

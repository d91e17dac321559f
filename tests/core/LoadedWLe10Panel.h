#pragma once
// A type 10/15 panel of one firmware version on a zeroed 4096-byte image, loaded as its form loads
// it, with the context of the form's field rules: what the rule and field-edit tests work on.

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Layout.h"
#include "core/WLe10Rules.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

struct LoadedWLe10Panel {
    LoadedWLe10Panel(unsigned type, const char* version, bool internalMode = false)
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)),
          ctx{maps, data, state}
    {
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096);
        data.Temp->allocateBuffer();
        LoadWLe10(maps, data, state, {.internalMode = internalMode});
        AfterLoadWLe10(maps, data, state);
        local = CreateWLe10LocalRows(&owner, maps);
        ctx.local = &local;
    }

    TParameter& row(const char* name) { return ctx.row(QLatin1String(name)); }
    QString text(const char* name, int item = 1)
    {
        QString t;
        row(name).UpdValues(t, item, 'R');
        return t;
    }
    QByteArray image() const { return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096); }

    QObject owner;
    TData1 data;
    ParamMapSet maps;
    WLe10State state;
    WLe10Context ctx;
    WLe10LocalRows local;
};

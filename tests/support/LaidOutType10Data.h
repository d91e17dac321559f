#pragma once
// A data module of a type-10 panel, version S5.02.06, with the program's maps bound to its images:
// what the command-line, event-log and log-viewer tests build their files and names from. With
// an image, ParData holds 4096 zero bytes and the type-10 map is laid out for that version.

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QObject>
#include <QString>

struct LaidOutType10Data {
    enum class Image { Laid, None };

    explicit LaidOutType10Data(Image image = Image::Laid)
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        data.PanelType = 10;
        data.PanelVersion = QStringLiteral("S5.02.06");
        data.SetUpImagesForType();
        if (image == Image::None) return;
        data.ParData->allocateBuffer(4096);
        LayOutParamWLe10(maps, 10, data.PanelVersion);
    }

    // Writes `text` into item `item` of the type-10 map's row `row`, as typed in the form's box.
    void write(const char* row, int item, QString text) { maps.wle10->Row(QLatin1String(row)).UpdValues(text, item, 'W'); }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
};

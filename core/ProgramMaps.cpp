/*
 * Binds the parameter maps to a data module's images and gives the module a lookup from panel type
 * to the RP access code parameter. The maps find their images by object name among the module's
 * direct children, and the default image is ParData. LayOutParamWLe10 picks the layout from the
 * panel type and the version.
 */
#include "core/ProgramMaps.h"

#include "core/DataModule.h"
#include "core/Versions.h"

ParamMapSet CreateParamMaps(QObject* owner, TData1& data) { return CreateParamMaps(owner, data, USEdition); }

ParamMapSet CreateParamMaps(QObject* owner, TData1& data, bool usEdition)
{
    MapImages images;
    images.lookup = [&data](const QString& name) {
        return data.findChild<TDataInfo*>(name, Qt::FindDirectChildrenOnly);
    };
    images.defaultImage = data.ParData;
    images.usEdition = usEdition;
    const ParamMapSet maps = CreateParamMaps(owner, images);

    // The lookup keeps QPointers, so once a map object is destroyed it returns nullptr and never
    // touches a deleted object.
    QPointer<TParamWLess> wless = maps.wless;
    QPointer<TParamWLe10> wle10 = maps.wle10;
    data.AccessCodeParamFor = [wless, wle10](unsigned type) -> TParameter* {
        switch (type) {
        case ptWLess6: case ptWLess11: return wless ? wless->Param(QStringLiteral("AccCodeRP")) : nullptr;
        case ptWLe10: case ptWLe15: return wle10 ? wle10->Param(QStringLiteral("AccCodeRP")) : nullptr;
        default: return nullptr;
        }
    };
    return maps;
}

void LayOutParamWLe10(const ParamMapSet& maps, unsigned type, const QString& version)
{
    // Type 15, and type 10 without feature 17, get the default layout.
    LayOutParamWLe10(maps, type == ptWLe10 && VersionHasFeature(version, 17, ptWLe10));
}

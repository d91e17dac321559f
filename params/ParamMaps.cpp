#include "params/ParamMaps.h"

#include "app/DataModule.h"
#include "app/Versions.h"

#include <QFile>

QPointer<TParamLog> ParamLog;
QPointer<TParamWLess> ParamWLess;
QPointer<TParamWLe10> ParamWLe10;
QPointer<TParamMap> ParamWLe10Orig;
QPointer<TParamMap> ParamWLe10Pel;

const QStringList SyGaCodePelLines{QStringLiteral("Disabled=0"), QStringLiteral("Regular=1"),
                                   QStringLiteral("CTR=2"), QStringLiteral("CTR Report=3")};

namespace {

TParamMap::ImageLookup imagesOf(TData1& data)
{
    return [&data](const QString& name) { return data.findChild<TDataInfo*>(name, Qt::FindDirectChildrenOnly); };
}

void loadMap(TParamMap& map, TData1& data)
{
    map.DefaultImage = data.ParData;
    map.LoadRows(MapFileText(map.objectName()), imagesOf(data));
}

// In the US edition emergencies are not called medical.
void applyUsEdition(TParamMap& map, const char* renamedRow)
{
    if (!USEdition) return;
    for (const char* name : {"SyPGM_TO", "ZoType"}) {
        TParameter& row = map.Row(QLatin1String(name));
        QStringList lines = row.LookUpList();
        for (QString& line : lines) {
            const qsizetype eq = line.lastIndexOf(u'=');
            const qsizetype at = line.indexOf(QLatin1String("Medical"));
            if (at >= 0 && (eq < 0 || at + 7 <= eq)) line.replace(at, 7, QStringLiteral("Emergency"));
        }
        row.SetLookUpList(lines);
    }
    map.Row(QLatin1String(renamedRow)).ParamName = QStringLiteral("Emergency");
}

} // namespace

QString MapFileText(const QString& mapName)
{
    QFile file(QStringLiteral(":/maps/%1.map").arg(mapName));
    if (!file.open(QIODevice::ReadOnly)) throw EMapError("no map file for " + mapName.toStdString());
    return QString::fromUtf8(file.readAll());
}

TParamWLe10::TParamWLe10(QObject* owner, TData1& data) : TParamMap(owner, QStringLiteral("ParamWLe10"))
{
    HWVerInfo = AddImage(QStringLiteral("HWVerInfo"), "0", 586, 15, true);
    loadMap(*this, data);
    HWVerInfo->allocateBuffer(HWVerInfo->Length, 0xFF);
    applyUsEdition(*this, "EvVDGR4");
}

TParamWLess::TParamWLess(QObject* owner, TData1& data) : TParamMap(owner, QStringLiteral("ParamWLess"))
{
    ConCPInfo = AddImage(QStringLiteral("ConCPInfo"), "0", 2236, 4, false);
    StaDTime = AddImage(QStringLiteral("StaDTime"), "0x2000", 10, 4, false);
    WDevInfo = AddImage(QStringLiteral("WDevInfo"), "0", 160, 4, false);
    loadMap(*this, data);
    for (TDataInfo* image : {ConCPInfo, StaDTime, WDevInfo}) image->allocateBuffer(image->Length);
    Row(QStringLiteral("StaZLCD")).ItemCount = Row(QStringLiteral("ZoLCD")).ItemCount;
    DeviceDescCount = 19;
    applyUsEdition(*this, "SyAW_Me");
}

TParamLog::TParamLog(QObject* owner, TData1& data) : TParamMap(owner, QStringLiteral("ParamLog"))
{
    LogV = AddImage(QStringLiteral("LogV"), "0", 100, 64, true);
    loadMap(*this, data);
}

TParamMap& ParamMapSet::forType(unsigned type) const
{
    return type == ptWLe10 || type == ptWLe15 ? static_cast<TParamMap&>(*wle10) : static_cast<TParamMap&>(*wless);
}

ParamMapSet CreateParamMaps(QObject* owner, TData1& data)
{
    ParamMapSet maps{};
    maps.log = new TParamLog(owner, data);
    maps.wless = new TParamWLess(owner, data);
    maps.wle10 = new TParamWLe10(owner, data);
    maps.orig = new TParamMap(owner, QStringLiteral("ParamWLe10Orig"));
    loadMap(*maps.orig, data);
    maps.pel = new TParamMap(owner, QStringLiteral("ParamWLe10Pel"));
    loadMap(*maps.pel, data);

    if (!ParamWLe10) {
        ParamLog = maps.log;
        ParamWLess = maps.wless;
        ParamWLe10 = maps.wle10;
        ParamWLe10Orig = maps.orig;
        ParamWLe10Pel = maps.pel;
    }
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
    TParamMap& map = *maps.wle10;
    ApplyMapOverlay(map, *maps.orig);
    const bool alternative = type == ptWLe10 && VersionHasFeature(version, 17, ptWLe10);
    if (alternative) ApplyMapOverlay(map, *maps.pel);
    for (const char* zoneRow : {"ZoType", "ZoBell", "ZoChim", "ZoFArm", "ZoSwing", "ZoBulRep"})
        map.Row(QLatin1String(zoneRow)).ItemCount = alternative ? 34 : 33;

    TParameter& houseCode = map.Row(QStringLiteral("DeX10"));
    if (houseCode.LookUpList().isEmpty()) {
        QStringList letters;
        for (int k = 0; k < 16; ++k) letters << QStringLiteral("%1=%2").arg(QChar(u'A' + k)).arg(k);
        houseCode.SetLookUpList(letters);
        houseCode.LookUpGet = nullptr;
    }
    map.Row(QStringLiteral("SyGaCode")).SetLookUpList(alternative ? SyGaCodePelLines : QStringList());
}

void LayOutParamWLe10(unsigned type, const QString& version)
{
    LayOutParamWLe10(ParamMapSet{ParamLog, ParamWLess, ParamWLe10, ParamWLe10Orig, ParamWLe10Pel}, type, version);
}

/*
 * Builds the program's parameter maps from their map files in the resources and adjusts them after
 * loading. Each subclass constructor adds its own images before loading, so that rows can name
 * them. It then allocates their buffers and applies the US-edition texts. CreateParamMaps builds
 * all five maps in a fixed order. LayOutParamWLe10 applies the overlay maps to the version-10 map
 * in place before panel data is loaded.
 */
#include "params/ParamMaps.h"

#include "params/PanelTypes.h"

#include <QFile>

const QStringList SyGaCodePelLines{QStringLiteral("Disabled=0"), QStringLiteral("Regular=1"),
                                   QStringLiteral("CTR=2"), QStringLiteral("CTR Report=3")};

namespace {

void loadMap(TParamMap& map, const MapImages& images)
{
    // DefaultImage must be set before LoadRows, because rows with a bare address take it while
    // they are parsed. The map's object name picks the resource file, e.g. ":/maps/ParamLog.map".
    map.DefaultImage = images.defaultImage;
    map.LoadRows(MapFileText(map.objectName()), images.lookup);
}

// In the US edition emergencies are not called medical.
void applyUsEdition(TParamMap& map, const char* renamedRow)
{
    for (const char* name : {"SyPGM_TO", "ZoType"}) {
        TParameter& row = map.Row(QLatin1String(name));
        QStringList lines = row.LookUpList();
        for (QString& line : lines) {
            const qsizetype eq = line.lastIndexOf(u'=');
            const qsizetype at = line.indexOf(QLatin1String("Medical"));
            // Only a "Medical" that ends before the last = is renamed, so the number after = stays
            // as it is. In a line without =, it is renamed wherever it stands. Example:
            // "Medical=5" becomes "Emergency=5". Only the first occurrence in a line is replaced.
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

TParamWLe10::TParamWLe10(QObject* owner, const MapImages& images) : TParamMap(owner, QStringLiteral("ParamWLe10"))
{
    // Added before loadMap, so rows that name this image find it through Image().
    HWVerInfo = AddImage(QStringLiteral("HWVerInfo"), "0", 586, 15, true);
    loadMap(*this, images);
    HWVerInfo->allocateBuffer(HWVerInfo->Length, 0xFF);
    if (images.usEdition) applyUsEdition(*this, "EvVDGR4");
}

TParamWLess::TParamWLess(QObject* owner, const MapImages& images) : TParamMap(owner, QStringLiteral("ParamWLess"))
{
    // These images are added before loadMap for the same reason: rows that name them must find
    // them.
    ConCPInfo = AddImage(QStringLiteral("ConCPInfo"), "0", 2236, 4, false);
    StaDTime = AddImage(QStringLiteral("StaDTime"), "0x2000", 10, 4, false);
    WDevInfo = AddImage(QStringLiteral("WDevInfo"), "0", 160, 4, false);
    loadMap(*this, images);
    for (TDataInfo* image : {ConCPInfo, StaDTime, WDevInfo}) image->allocateBuffer(image->Length);
    // StaZLCD takes its item count from ZoLCD as loaded, so both rows cover the same number of
    // items.
    Row(QStringLiteral("StaZLCD")).ItemCount = Row(QStringLiteral("ZoLCD")).ItemCount;
    DeviceDescCount = 19;
    if (images.usEdition) applyUsEdition(*this, "SyAW_Me");
}

TParamLog::TParamLog(QObject* owner, const MapImages& images) : TParamMap(owner, QStringLiteral("ParamLog"))
{
    LogV = AddImage(QStringLiteral("LogV"), "0", 100, 64, true);
    loadMap(*this, images);
}

TParamMap& ParamMapSet::forType(unsigned type) const
{
    return type == ptWLe10 || type == ptWLe15 ? static_cast<TParamMap&>(*wle10) : static_cast<TParamMap&>(*wless);
}

ParamMapSet CreateParamMaps(QObject* owner, const MapImages& images)
{
    ParamMapSet maps{};
    maps.log = new TParamLog(owner, images);
    maps.wless = new TParamWLess(owner, images);
    maps.wle10 = new TParamWLe10(owner, images);
    // The two overlays are plain maps with no images of their own. Their rows reach images only
    // through DefaultImage and the lookup.
    maps.orig = new TParamMap(owner, QStringLiteral("ParamWLe10Orig"));
    loadMap(*maps.orig, images);
    maps.pel = new TParamMap(owner, QStringLiteral("ParamWLe10Pel"));
    loadMap(*maps.pel, images);
    return maps;
}

void LayOutParamWLe10(const ParamMapSet& maps, bool alternative)
{
    TParamMap& map = *maps.wle10;
    // The overlays change the map in place, and the base overlay always goes first, so the
    // alternative one patches its result.
    ApplyMapOverlay(map, *maps.orig);
    if (alternative) ApplyMapOverlay(map, *maps.pel);
    for (const char* zoneRow : {"ZoType", "ZoBell", "ZoChim", "ZoFArm", "ZoSwing", "ZoBulRep"})
        map.Row(QLatin1String(zoneRow)).ItemCount = alternative ? 34 : 33;

    TParameter& houseCode = map.Row(QStringLiteral("DeX10"));
    // When the row still has no list after the overlays, it gets the letters A=0 to P=15. Any
    // shared-list link is cleared, so the new list is the one that counts.
    if (houseCode.LookUpList().isEmpty()) {
        QStringList letters;
        for (int k = 0; k < 16; ++k) letters << QStringLiteral("%1=%2").arg(QChar(u'A' + k)).arg(k);
        houseCode.SetLookUpList(letters);
        houseCode.LookUpGet = nullptr;
    }
    // Without the alternative layout, SyGaCode gets an empty list of its own, which removes the
    // alternative list left by an earlier call.
    map.Row(QStringLiteral("SyGaCode")).SetLookUpList(alternative ? SyGaCodePelLines : QStringList());
}

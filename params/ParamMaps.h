#pragma once
// The five parameter maps of the program, created once at start and kept to the end:
// the event-log map, the version-6 map, the version-10 map and its two overlays.

#include "params/ParamMap.h"

#include <QPointer>

// What the maps are built over: the images their rows name, the image of rows that name none,
// and whether the US edition's texts apply.
struct MapImages {
    TParamMap::ImageLookup lookup;
    TDataInfo* defaultImage = nullptr;
    bool usEdition = false;
};

// Panel types 10 and 15.
class TParamWLe10 : public TParamMap {
    Q_OBJECT
public:
    TParamWLe10(QObject* owner, const MapImages& images);
    TDataInfo* HWVerInfo;  // hardware versions of the panel's modules, 15-byte records
};

// Panel types 6 and 11, with the monitor's status rows.
class TParamWLess : public TParamMap {
    Q_OBJECT
public:
    TParamWLess(QObject* owner, const MapImages& images);
    TDataInfo* ConCPInfo;  // control panel information reply
    TDataInfo* StaDTime;   // panel date and time
    TDataInfo* WDevInfo;   // wireless device information reply
    // Key-fob descriptor slots sent and read together with the zone descriptors.
    int DeviceDescCount = 19;
};

// The columns of an event-log record.
class TParamLog : public TParamMap {
    Q_OBJECT
public:
    TParamLog(QObject* owner, const MapImages& images);
    TDataInfo* LogV;
};

// One set of the five maps over one set of images.
struct ParamMapSet {
    TParamLog* log;
    TParamWLess* wless;
    TParamWLe10* wle10;
    TParamMap* orig;
    TParamMap* pel;
    // The map of a panel type: ParamWLe10 for types 10 and 15, ParamWLess otherwise.
    TParamMap& forType(unsigned type) const;
};

// Creates the maps in their start-up order (log, v6, v10, the two overlays), owned by `owner`.
// Raises EMapError when a map file is faulty.
ParamMapSet CreateParamMaps(QObject* owner, const MapImages& images);

// The value list of the guard code with the alternative layout.
extern const QStringList SyGaCodePelLines;

// Lays out ParamWLe10 for the panel data about to be loaded: the base layout, then, with
// `alternative`, the one of type 10 panels with 34 zones instead of 33; the house-code letters
// and the guard-code list.
void LayOutParamWLe10(const ParamMapSet& maps, bool alternative);

// The map data file of a map by its name (the resource text), for tools and benchmarks.
QString MapFileText(const QString& mapName);

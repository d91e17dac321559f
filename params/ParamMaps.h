#pragma once
// The five parameter maps of the program, created once at start and kept to the end:
// the event-log map, the version-6 map, the version-10 map and its two overlays.

#include "params/ParamMap.h"

#include <QPointer>

class TData1;

// Panel types 10 and 15.
class TParamWLe10 : public TParamMap {
    Q_OBJECT
public:
    TParamWLe10(QObject* owner, TData1& data);
    TDataInfo* HWVerInfo;  // hardware versions of the panel's modules, 15-byte records
};

// Panel types 6 and 11, with the monitor's status rows.
class TParamWLess : public TParamMap {
    Q_OBJECT
public:
    TParamWLess(QObject* owner, TData1& data);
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
    TParamLog(QObject* owner, TData1& data);
    TDataInfo* LogV;
};

// The maps of the run; each becomes null again when its map is destroyed.
extern QPointer<TParamLog> ParamLog;
extern QPointer<TParamWLess> ParamWLess;
extern QPointer<TParamWLe10> ParamWLe10;
extern QPointer<TParamMap> ParamWLe10Orig;
extern QPointer<TParamMap> ParamWLe10Pel;

// One set of the five maps, bound to the images of one data module.
struct ParamMapSet {
    TParamLog* log;
    TParamWLess* wless;
    TParamWLe10* wle10;
    TParamMap* orig;
    TParamMap* pel;
    // The map of a panel type: ParamWLe10 for types 10 and 15, ParamWLess otherwise.
    TParamMap& forType(unsigned type) const;
};

// Creates the maps in their start-up order (log, v6, v10, the two overlays), owned by `owner`,
// and tells the data module where the RP access codes are. The first set made becomes the
// program's maps (the globals above); tools may make more, each for its own data module.
// Raises EMapError when a map file is faulty.
ParamMapSet CreateParamMaps(QObject* owner, TData1& data);

// The value list of the guard code with the alternative layout.
extern const QStringList SyGaCodePelLines;

// Lays out ParamWLe10 for the panel data about to be loaded: the base layout, then the
// alternative one for a type 10 panel whose version has feature 17 (34 zones instead of 33),
// the house-code letters and the guard-code list.
void LayOutParamWLe10(const ParamMapSet& maps, unsigned type, const QString& version);
// The same for the program's maps.
void LayOutParamWLe10(unsigned type, const QString& version);

// The map data file of a map by its name (the resource text), for tools and benchmarks.
QString MapFileText(const QString& mapName);

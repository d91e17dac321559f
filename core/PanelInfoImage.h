#pragma once
// The images behind the monitor's controls besides the live status: the status image's set-up
// and the name image (ConCPInfo of the version-6 map), which holds the descriptors of zones,
// keyfobs, keypads, smartkeys, sirens, repeaters, zone expanders, HA units and PGM outputs and
// the device registration records, copied in one block from the parameter image. Interface
// thread (the maps' rows are changed).

class QByteArray;
class TData1;
struct ParamMapSet;
class QString;
struct TRegisteredDevicesInput;

// For the wireless panel types the status image gets 54 one-byte records, zero-filled.
void PrepareStatusImage(TData1& data);

// Marks the home-automation module's record of the module list (in the identity image) as absent,
// so that a panel without the module shows no row for it.
void MarkHAModuleAbsent(TData1& data);

// Rebuilds ConCPInfo from the parameter image (when data of the connected panel's type is open;
// otherwise it is all blanks) and points the HA descriptor and registration record rows
// (StaHADesc, StaRDDes) at their parts. StaZLCD takes the zone descriptor count.
void BuildPanelInfo(TData1& data, const ParamMapSet& maps, int detectedPanelType, const QString& connectedVersion);

// The device registration records as the name image holds them, from the panel's own layout:
// for types 10 and 15 with features 17 and 23 the four siren records, which the panel keeps one
// record after the (12) smartkey records, move up to follow the smartkeys, and the record after
// them is zeroed. The name image's build and the
// monitor's upload of the records both pass through it, so the registered-devices page keeps one
// layout before and after an upload.
void AlignRegistrationRecords(QByteArray& records, const ParamMapSet& maps, int panelType, const QString& connectedVersion);

// What the registered-devices grid is built from, besides the category names and the slot
// question: the registration records of the name image, the item counts and offsets of the
// descriptor rows as the open form left them, and the features of the connected firmware.
TRegisteredDevicesInput RegisteredDevicesLayout(const ParamMapSet& maps, unsigned panelType, const QString& connectedVersion);

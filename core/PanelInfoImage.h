#pragma once
// The images behind the monitor's controls besides the live status: the status image's set-up
// and the name image (ConCPInfo of the version-6 map), which holds the descriptors of zones,
// keyfobs, keypads, smartkeys, sirens, repeaters, zone expanders, HA units and PGM outputs and
// the device registration records, copied in one block from the parameter image. Interface
// thread (the maps' rows are changed).

class TData1;
struct ParamMapSet;
class QString;

// For the wireless panel types the status image gets 54 one-byte records, zero-filled.
void PrepareStatusImage(TData1& data);

// Marks the home-automation module's record of the module list (in the identity image) as absent,
// so that a panel without the module shows no row for it.
void MarkHAModuleAbsent(TData1& data);

// Rebuilds ConCPInfo from the parameter image (when data of the connected panel's type is open;
// otherwise it is all blanks) and points the HA descriptor and registration record rows
// (StaHADesc, StaRDDes) at their parts. StaZLCD takes the zone descriptor count.
void BuildPanelInfo(TData1& data, const ParamMapSet& maps, int detectedPanelType, const QString& connectedVersion);

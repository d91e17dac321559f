#pragma once
// Laying out the type 6/11 form and its map (ParamWLess) for the panel being loaded, without
// widgets: what loading decides about the rows (addresses, masks, lists, limits) and the
// form's controls (recorded in WLe6State). Each rule sets both of its alternatives, so loading
// panels of different kinds one after another leaves no trace.
//
// Controls that the form does not name by a map row are recorded under these names:
//   pages by caption ("General", ..., "Factory"); groups: SKeyGrp (smart keys), SMSCeGrp,
//   AlWordsGrp (alarm words), KPadToGrp (keypad tones), CP01Grp; boxes: CanAlarm, SyBatType,
//   Lang, SvPSTN, SSLEna, HTTPPo, IPMask, DNSSer; the label CP01Label; the link CurURL
//   (labelText holds its text).

#include "core/WLe6State.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TData1;
struct ParamMapSet;

struct WLe6LoadOptions {
    bool internalMode = false;  // the Factory page is shown
    bool usEdition = false;     // passcodes of the users grid are not editable
};

// The load of the form for the panel type and version of `data` (state.CP01Panel set by the
// caller). Sets state.Loading; AfterLoadWLe6 clears it.
void LoadWLe6(const ParamMapSet& maps, TData1& data, WLe6State& state, const WLe6LoadOptions& options);

// The finishing steps after every field shows its value: Loading cleared, the registration
// editing rule.
void AfterLoadWLe6(const ParamMapSet& maps, TData1& data, WLe6State& state);

// The CP-01 rules, at load and when FaCP01 changes. Outside loading, with CP-01 in force, the
// indoor entry beeps are set to their line 2 and written; returns whether that happened.
bool ApplyCP01Mode(const ParamMapSet& maps, TData1& data, WLe6State& state);

// Whether CP-01 is in force: a CP-01 panel whose CP-01 option is 0.
bool CP01InForce(const ParamMapSet& maps, const WLe6State& state);

// Hides sections by user level for the whole run: 2 hides the user management and the RP access
// code, 4 every page but the general one as well.
void SetWLe6AccessLevel(WLe6State& state, int level);

// Whether a registered-number grid takes entries: keyfobs while the monitor is shown, smart keys
// then or while a keypad of the newer kind is registered among keypads 1..4, zones with feature 4.
bool RegisteredNumbersTakeEntries(const ParamMapSet& maps, const WLe6State& state, const QString& grid);
// Which registered-number grids are editable, and their read-only columns.
void SetRegistrationEditing(const ParamMapSet& maps, WLe6State& state);

// The text of the service address link: "URL: " + scheme + host + port + path + file, the file
// shown without its trailing "S" characters.
QString ServiceAddressText(const ParamMapSet& maps);

// The grids of the form (from its layout table) with the map row of their first data column.
const std::vector<std::pair<QString, QString>>& WLe6Grids();
// The page captions of the form, in order.
const QStringList& WLe6Pages();

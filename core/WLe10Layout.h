#pragma once
// Laying out the type 10/15 form and its map for the panel being loaded, without widgets: every
// decision of a load that changes the rows of ParamWLe10 (addresses, masks, item counts, chains,
// lists, names) or the form's controls (recorded in WLe10State). Each rule sets both of its
// alternatives, so loading panels of different kinds one after another leaves no trace.
//
// Controls that the form does not name by a map row are recorded under these names:
//   pages by caption ("General", "Zones", "Zone 2WRF", ..., "Factory");
//   groups: UManGB, SpTelGrd (the speed-dial part), LANPan, WiFiPan, SimGrp (SIM preparation), BS8243Grp, TempGrp, LangGrp,
//     SKeyGrp (smart keys), DeWZExpGrp, DeWSirGrp, BusSVGrb, PowerGrp and EvGrp10 (the panels of event groups 9 and 10),
//     ArmSchGrp (arming schedules), EvAccGrGrb, PowerGrp (caption only);
//   boxes named by the form: SirenType, StandType, FaCurLang, FaCurDef, SyFaCurDef, FaMLangFeat,
//     SVLossTam, SvArmDev, ArmSpVol, WLSyren, AutoApn, DNS_IP, MicSp, Country, RDMPer, QuickReg,
//     SMS_SIA_Hea, EnExTro, GardCdCo, GardCdEv, DNloadRN, YesNoVals, TranPart, Lang, SyLangNew;
//   labels (labelText): "InPrIPAddr" (the server address label), "RNKeyPrompt" (the prompt of
//     the registered-number keys; its visibility too), "FaProdSN" (the production serial label).
// A fixed column text line left empty means "keep the form's own text".

#include "core/WLe10State.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TData1;
class TParamMap;
struct ParamMapSet;

struct WLe10LoadOptions {
    bool internalMode = false;   // the Factory page is shown
    bool usEdition = false;      // passcodes of the users grid are not editable
    // The data came from the panel itself: with Gen5 bytes 998..1007 are kept as the
    // registration copy, otherwise the copy starts at zero.
    bool keepRegistrationBytes = false;
    // A live monitor window exists: registered keyfob and smart key numbers of older panels can
    // then be changed through it.
    bool liveMonitor = false;
    // Texts of the form's two sample time labels; their last two characters name the unit of
    // the second half of a time field ("SS" and "MM" when shorter than 3 characters).
    QString minSecSample = QStringLiteral("MM:SS");
    QString hourMinSample = QStringLiteral("HH:MM");
    // Steps of the load that other units own, called at their place in the order. Each is
    // optional. languageList: the list of SyLang; nameLists: default sets and languages (with
    // "refresh"); spreadDerived: the scratch items from packed panel bytes.
    std::function<void()> languageList;
    std::function<void()> nameLists;
    std::function<void()> spreadDerived;
};

// The load of the form for the panel type and version of `data` (its PanelType and
// PanelVersion). Sets state.Loading; AfterLoadWLe10 clears it.
void LayOutWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state, const WLe10LoadOptions& options);

// The whole load without widgets, as the form runs it: the layout with the language list, the
// name lists and the scratch items from the packed panel bytes at their place in the order,
// then the display language. Hooks already set in `options` are kept.
void LoadWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state, WLe10LoadOptions options);

// The map and state parts of the finishing steps after every field shows its value: frequency
// and battery lists trimmed, the production serial label, the camera-to-zone bytes rebuilt from
// the registered zones and ZoCamNu.
void AfterLoadWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state);

// Which sections the user level hides (low four bits): 2 the user management and the RP access
// code, 4 also every page except "General". Acts only while UManGB is still visible; what it
// hides stays hidden through later loads.
void SetAccessLevel(WLe10State& state, int level);

// Enables the supervision, loop and speed cells of the zone grid by whether each zone is
// wireless. Also run again by the field rules when the standard type, the expander
// registrations or the module supervision change.
void SetZoneColumnEnabling(const ParamMapSet& maps, WLe10State& state);
struct WLe10Context;
// The zone column enabling again after a value it reads changed (the standard type, an expander
// registration, the module supervision), on the layouts that have those columns.
void RerunZoneColumnEnabling(const WLe10Context& ctx);

// The swinger choices of SySwing, by whether the wireless zone expander group is shown.
void SetSwingerChoices(const ParamMapSet& maps, WLe10State& state);

// Columns of a grid whose first data column is `firstRow`: the fixed column and one per row of
// the NextColParam chain.
int WLe10ColumnCount(const TParamMap& map, const QString& firstRow);

// The grids of the form (from its layout table) with the map row of their first data column, in page order.
const std::vector<std::pair<QString, QString>>& WLe10Grids();

// Column widths in pixels (at 96 dpi) of the grids whose widths are set whenever their column
// count changes, fixed column first; a grid uses as many as it has columns. Empty for others.
const QList<int>& WLe10ColumnWidths(const QString& grid);

// The page captions of the form, in order.
const QStringList& WLe10Pages();


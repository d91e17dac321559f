#pragma once
#include <optional>
// The field rules of the type 10/15 panel form, headless: what a field shows, what it refuses,
// what it writes besides its own value and what it enables. The form calls them from its edit
// events; vantor-cli calls the same functions, so a value the form refuses cannot be written
// from a shell either.
//
// Fields are named by the map row they edit (a box bound to another row passes that row).
// Items are numbered from 1, as the parameters number them. Every function does nothing while
// the form is loading.
//
// Not handled here: packing of the scratch rows into their panel bytes (the form joins that
// after AfterUpdate), and everything that needs a live monitor (the R and W keys of the key
// grids, sending or uploading registered numbers, the factory page's buttons).

#include "core/DownloadItem.h"
#include "core/MessageTexts.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10State.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class TData1;
class TParameter;
class TParamMap;
struct ParamMapSet;
struct WLe10LocalRows;

// What the rules work on: the maps laid out for the loaded panel, its images and the form state.
struct WLe10Context {
    const ParamMapSet& maps;
    TData1& data;
    WLe10State& state;
    int languageClass = 1;  // display-language class of the panel: 1, 4, 16 or 20
    bool mainBusy = false;  // the main window runs a command
    const WLe10LocalRows* local = nullptr;  // the form-local rows, when the caller made them
    // The dual-sensor dialog, when the caller has one: the offered zones and the preselected
    // one in, the chosen zone out (0: none). Without it a dual sensor keeps its own zone.
    std::function<int(const QList<int>& zones, int preselected)> chooseDualZone;

    TParameter& row(const QString& name) const;
};

// The verdict of a rule on an entry. A cancelled entry is not written; a message is shown
// either way (an information after a partly accepted entry, a warning with a refusal).
struct WLe10Verdict {
    bool cancelled = false;
    bool storedByRule = false;  // the rule wrote the value itself; the caller writes nothing
    QString message;
    MsgKind kind = MsgKind::Warning;
};

// A question with Yes and No; true is Yes.
using WLe10Asker = std::function<bool(const QString& question)>;

// What an edit changed besides its own value.
struct WLe10Effects {
    QStringList refresh;  // rows and controls whose texts must be shown again
    bool identityChanged = false;
    bool addressChanged = false;
};

// How the editor of a field is set up when the field (or grid cell) is selected: the
// duplicate rule, the edit-box messages replaced for this field, its hint and the limits that
// depend on other fields or on the cell. The limits are returned, never written into the
// parameter rows, which every other field and tool shares. Value lists and bit masks that
// decide what the write stores are still set on the row for the cell being edited.
struct WLe10EditSetup {
    int differCode = 0;             // DifferIndex low byte ('e', 'f', ...), 0 = no check
    bool compareImage = false;      // duplicates are compared with the stored items
    QHash<int, QString> parEditMsgs;  // ParEditMsgIndex -> text for this field
    QString hint;                   // empty: the parameter's own
    bool ownCheck = false;  // the typed form differs from the stored one: BeforeUpdate checks it all
    FieldLimits limits;     // limits of this cell besides the row's own
};

// The two form-local rows of the wireless zone grid, `ZoSensLH` and `ZoAlDelNF`, over ParData.
struct WLe10LocalRows {
    TParameter* ZoSensLH = nullptr;
    TParameter* ZoAlDelNF = nullptr;
};
WLe10LocalRows CreateWLe10LocalRows(QObject* owner, const ParamMapSet& maps);

// ---- Events

WLe10EditSetup SelectCell(const WLe10Context& ctx, const QString& row, int item);

// Keystroke conversions of a field applied to a whole text (capitals in display texts unless
// the language is double-byte, upper-case P and T in telephone numbers, A to F in accounts).
QString ConvertTyped(const WLe10Context& ctx, const QString& row, const QString& text);

// Checks an entry before it is written; may rewrite `text` into the stored form. Questions go
// through `ask`. Registered numbers are stored by the rule itself (RegisterDevice), with its
// effects in `out`.
WLe10Verdict BeforeUpdate(const WLe10Context& ctx, const QString& row, int item, QString& text,
                          const WLe10Asker& ask, WLe10Effects& out);

// Follow-up rules after item `item` of `row` was written.
void AfterUpdate(const WLe10Context& ctx, const QString& row, int item, WLe10Effects& out);

// The text shown for a stored text.
QString DisplayText(const WLe10Context& ctx, const QString& row, int item, const QString& stored);
// Whether DisplayText can show anything but the stored text for `row`: a field of a row without
// a display rule shows what is stored, and a form refreshing many cells need not ask per cell.
bool HasDisplayRule(const QString& row);

// ---- Rules that the form calls by themselves

// Ctrl + left click on the fixed cell of row `item` of the account groups grid: every group
// of that account enabled.
void ClearAccountGroups(const WLe10Context& ctx, int item, WLe10Effects& out);

// The "Disable" button of an arming schedule: `row` is the schedule's first day row.
void DisableSchedule(const WLe10Context& ctx, const QString& row, WLe10Effects& out);

// Registration marks of panels that register devices from the form: every registered-number
// slot with a changed byte (`changed`: address ranges first..last of the change list) or,
// without a change, still pending at the panel gets its bit in the state's registration copy.
// Returns the marked items by grid (`ZoneNum`, `KFobRN`, ...), whose rows the form marks " *".
QHash<QString, QList<int>> RegistrationMarks(const WLe10Context& ctx, const QList<std::pair<int, int>>& changed);

// The changed address ranges the registration marks follow: maximal runs first..last of bytes
// where ParData differs from the reference image, within the areas the marks compare, by
// address. Bytes the reference lacks count as unchanged.
QList<std::pair<int, int>> RegistrationChangedRanges(const WLe10Context& ctx);

// The download lines "address=length" of the marked registered numbers (marks as
// RegistrationMarks returns them), one per slot, by address: what a "Peripheral SN" download
// sends besides the changes.
TDownloadItems PeripheralSerialLines(const WLe10Context& ctx, const QHash<QString, QList<int>>& marks);

// The PGM rows 2 module - 1 and 2 module of the zone-expander PGM grid (every column), and the
// grid enabled while any of its rows is.
// `because`: the field that decides the rows ("RNWZExp[1]", "FaMod_SV[2]").
void SetZonePgmRows(const WLe10Context& ctx, int module, bool on, const QString& because);

// The loop-type (swinger) cells of keyswitch zones 1..8 are disabled while those zones take
// their loop type from the first module; other zones' cells are enabled.
void SetLoopTypeCells(const WLe10Context& ctx);
// The wireless zone grid: in a zone's row every cell after one that shows "N/A" has nothing to
// set and is disabled, named after the zone's registered number (which decides the sensor);
// a cell this rule disabled is enabled again once no "N/A" stands before it.
void SetNotApplicableCells(const WLe10Context& ctx);
// The first enabled row of the zone-expander PGM grid, 0 when none is.
int FirstZonePgmRow(const WLe10Context& ctx);

// The headings of the forced-arm and swinger columns of the zone grid (labels "Zones.ZoFArm" and
// "Zones.ZoSwing"): with a keyswitch zone they name the keyswitch and loop types too.
void SetKeyswitchHeadings(const WLe10Context& ctx);

// The enabling that follows the value of `row` (its own rule; nothing for a row without one).
void ApplyValueEnabling(const WLe10Context& ctx, const QString& row);
// Every such enabling as the image's values decide it, and the cells of each communication row as
// its protocol decides them: run at load, so the form's state follows the image alone.
void ApplyValueEnablingOfImage(const WLe10Context& ctx);
// The cells of communication row `item` as its protocol decides them.
void SetCommunRowCells(const WLe10Context& ctx, int item);

// The account column of the communication grid: disabled in every row while CMS reports are on,
// otherwise in the rows of protocol 6.
void SetAccountColumnEnabling(const WLe10Context& ctx);

// The device-type name of a registered number ("" when none matches).
QString DeviceTypeName(const WLe10Context& ctx, uint32_t number);

// Rebuilds the camera-to-zone bytes from the registered zones and their camera numbers.
void RebuildCameraBytes(const WLe10Context& ctx);

// An IP address as the panels store it: four decimal parts below 256, each padded to three
// digits; nothing when the text is no such address.
std::optional<QString> PaddedIpAddress(const QString& text);

// Text fields of the double-byte display: a lead byte keeps its pair at even positions, is
// moved to one by a blank at odd positions; single bytes are upper-cased.
QByteArray AlignDoubleByte(const QByteArray& text, int limit);

// Registers an accepted number in item `item` of registered-number row `row` (also for an
// unchanged number of a dual sensor): cameras, dual sensors, smoke-and-heat and Farlook
// defaults, then the number. Cancelled when a ninth camera detector would be registered.
WLe10Verdict RegisterDevice(const WLe10Context& ctx, const QString& row, int item, const QString& number,
                            WLe10Effects& out);

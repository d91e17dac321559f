/*
 * Editing rules of the type 10/15 panel form, run against a WLe10Context that joins the parameter
 * maps, the panel image (data.ParData) and the form's WLe10State. The form calls SelectCell when a
 * cell is entered, for limits, messages and value lists. It calls BeforeUpdate to check or reshape
 * typed text, which can refuse through a WLe10Verdict or store bytes itself and set storedByRule.
 * It calls AfterUpdate to adjust dependent fields and enabling, and DisplayText to turn stored
 * text into what a cell shows; all four return at once while state.Loading is set. Enabling is
 * recorded in the state together with a reason, so a rule can undo only what it disabled itself,
 * and out.refresh names what the form must redraw.
 */
#include "core/WLe10Rules.h"

#include "core/WLe10Derived.h"
#include "core/WLe10Layout.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/RegisteredDevices.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Lists.h"
#include "core/WLeSharedRules.h"
#include "params/CodePage.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>
#include <algorithm>
#include <limits>
#include <map>

namespace {

using namespace WLe10Lists;

// ---- Reading and writing items

QString readText(TParameter& p, int item)
{
    QString text;
    // 'R' fills `text` from the item's stored value; writeText uses 'W' to store it.
    p.UpdValues(text, item, 'R');
    return text;
}

// The value is read through the parameter's current mask; callers that need only some bits wrap
// this call in withMask.
int rawValue(TParameter& p, int item) { return p.GetIntValue(item); }

void writeText(TParameter& p, int item, QString text) { p.UpdValues(text, item, 'W'); }

// Writes line `line` of the parameter's value list.
void writeLine(TParameter& p, int item, int line)
{
    // The line's name is written as text, so UpdValues turns it back into that line's value
    // through the same list.
    p.LookUpIndex = line;
    QString text = p.GetLookUpName(line);
    p.UpdValues(text, item, 'W');
}

// Runs `body` with the parameter's mask set to `mask`, then puts the mask back.
template <typename Body>
auto withMask(TParameter& p, const char* mask, Body body)
{
    // The Restore destructor puts the old mask back even when `body` returns early. The body's
    // result is passed through, so reads and writes both fit: cameraOfZone reads only the top
    // three bits of ZoCamNu this way.
    const QByteArray saved = p.BoolinMask();
    p.SetBoolinMask(mask);
    struct Restore {
        TParameter& p;
        QByteArray mask;
        ~Restore() { p.SetBoolinMask(mask); }
    } restore{p, saved};
    return body();
}

uint8_t& parByte(const WLe10Context& ctx, int address)
{
    static uint8_t none = 0;
    TDataInfo* image = ctx.data.ParData;
    // With no buffer, or an address outside it, the reference goes to a static dummy that is reset
    // to 0. Reads then give 0, and writes land in the dummy rather than the image.
    if (!image->hasBuffer() || address < 0 || address >= image->bufferSize()) return none = 0;
    return image->Buffer()[address];
}

WLe10Verdict refuse(const QString& message)
{
    // A cancelled verdict. refuse({}) cancels with an empty message and is used after the user
    // declines a question.
    WLe10Verdict verdict;
    verdict.cancelled = true;
    verdict.message = message;
    return verdict;
}

// Lines are taken by position; an index past the end gives an empty name.
QString msges(int line) { return LineName(Msges().value(line)); }
QString descName(int line) { return LineName(Desc().value(line)); }

// "'?' is not a valid value. The allowed range is ?." with the value and the range.
WLe10Verdict refuseRange(const QString& value, const QString& range)
{
    // msges(11) has two '?' marks, which FillMarks fills with the value and then the range.
    return refuse(FillMarks(msges(11), {value, range}));
}

bool isOneOf(const QString& row, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return row == QLatin1String(n); });
}

// ---- Registered numbers

struct RnGrid {
    const char* row;
    const char* grid;
};
// Each registered-number row is paired with the grid that shows it. A row counts as a registered
// number exactly when gridOfRow finds it here. RegistrationMarks and PeripheralSerialLines walk
// the rows in this order.
constexpr RnGrid kRnGrids[] = {
    {"RNZone", "ZoneNum"}, {"RNKFob", "KFobRN"},   {"RNSkey", "SKeyRN"},   {"RNKPad", "KPadRN"},
    {"RNWLRep", "WLRep"},  {"RNWZExp", "WZExpRN"}, {"RNWSir", "WSirRN"},   {"RNWLSyren", "WLSyren"},
};

QString gridOfRow(const QString& row)
{
    for (const RnGrid& g : kRnGrids)
        if (row == QLatin1String(g.row)) return QLatin1String(g.grid);
    return {};
}

// Panels that register devices from the form: type 15, and type 10 with feature 17 and 27.
bool newRegistration(const WLe10Flags& f) { return f.Type15 || (f.Gen5 && f.F(27)); }

// The areas first..last in which the registration marks look for changes, merged and by address.
// The 2WRF generation adds the areas of its own download, which together cover the whole image,
// the registered numbers' block included; the others leave that block out.
std::vector<std::pair<int, int>> registrationAreas(bool gen5)
{
    // The areas overlap, so they are sorted and merged. For Gen5 the sorted list begins {0,863},
    // {0,3391}, {928,2815}, {3128,4096}; these fold into {0,3391}, then {3128,4096} joins because
    // 3128 <= 3392, leaving the single area {0,4096}. The other generations keep two areas with a
    // gap from 2816 to 3127.
    std::vector<std::pair<int, int>> areas =
        gen5 ? std::vector<std::pair<int, int>>{{0, 863}, {928, 2815}, {3128, 4096}, {0, 3391}, {3424, 3439}, {3472, 4096}}
             : std::vector<std::pair<int, int>>{{0, 2815}, {3128, 4096}};
    std::sort(areas.begin(), areas.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& area : areas) {
        // The +1 also joins areas that only touch: {0,10} and {11,20} become {0,20}.
        if (!merged.empty() && area.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, area.second);
        else
            merged.push_back(area);
    }
    return merged;
}

uint32_t numberOf(const QString& text)
{
    bool ok = false;
    // Parsed as hex. Empty or invalid text gives 0, so an empty cell and "00000000" both mean no
    // device.
    const uint32_t n = text.toUInt(&ok, 16);
    return ok ? n : 0;
}

QString numberText(uint32_t number)
{
    // 0 gives empty text, which clears the slot. Other numbers give eight upper-case hex digits:
    // 0x4A000012 becomes "4A000012".
    return number == 0 ? QString() : QString::number(number, 16).toUpper().rightJustified(8, u'0');
}

struct CodeRange {
    int low, high;
};
using CodeTable = std::vector<CodeRange>;

bool inTable(int code, const CodeTable& table)
{
    // Both bounds are inclusive.
    return std::any_of(table.begin(), table.end(), [&](CodeRange r) { return code >= r.low && code <= r.high; });
}

// The type codes a grid accepts.
CodeTable validCodes(const WLe10Flags& f, const QString& grid)
{
    // Gen5 codes are the top byte of the number. The zone grid, the fallback, takes PIR-to-dual
    // ranges whose upper ends grow with features 36, 39 and 40. Example: feature 39 without 40
    // gives {48..51}, {53..57}, {64..75}, or {64..76} with feature 36.
    if (f.Gen5) {
        if (grid == "WSirRN" || grid == "WLSyren") return {{1, 2}};
        if (grid == "KFobRN") return {{16, 19}};
        if (grid == "SKeyRN") return {{21, 21}};
        if (grid == "KPadRN") return {{32, 34}};
        if (grid == "WZExpRN") return {{96, 96}};
        if (grid == "WLRep") return {{254, 254}};
        const int farlook = f.F(40) ? 58 : f.F(39) ? 57 : 55;
        return {{48, 51}, {53, farlook}, {64, f.F(36) ? 76 : 75}};
    }
    // Older panels compare the code taken from bits 20..27 instead; the last line is the zone
    // grid's table.
    if (grid == "WSirRN" || grid == "WLSyren") return {{97, 99}, {103, 105}};
    if (grid == "KFobRN") return {{17, 31}, {33, 47}, {49, 63}};
    if (grid == "SKeyRN") return {{21, 21}};
    if (grid == "KPadRN") return {{65, 79}};
    if (grid == "WZExpRN") return {{96, 96}};
    if (grid == "WLRep") return {{100, 102}};
    return {{129, 143}, {177, 191}, {193, 207}, {209, 223}, {225, 239}};
}

bool validNumber(const WLe10Flags& f, const QString& grid, uint32_t n)
{
    // Gen5 checks the top byte. Older numbers must have a zero top hex digit before bits 20..27
    // are checked: 0x01100000 gives code 0x11 = 17, which KFobRN accepts.
    if (f.Gen5) return inTable(int(n >> 24), validCodes(f, grid));
    if ((n >> 24) >= 16) return false;  // type 15: the top byte is never 16 or more
    return inTable(int((n >> 20) & 0xFF), validCodes(f, grid));
}

bool startsWithHex(uint32_t n, std::initializer_list<int> tops)
{
    // Only the top byte is compared: 0x4B000123 matches {0x4B}.
    const int top = int(n >> 24);
    return std::find(tops.begin(), tops.end(), top) != tops.end();
}

bool isDualSensor(uint32_t n) { return startsWithHex(n, {0x4A, 0x4C}); }

// The additional-zone entry of the multi-zone sensor of `zone`.
uint32_t additionalEntry(int zone) { return 0xFC000000u | uint32_t(zone & 0xFF); }

// The type names of the two camera detectors, as the panel's table names them.
struct CameraDetectorNames {
    // The names are looked up through DeviceTypeName, so they follow the same table and renaming
    // as the number being tested. holds() rejects an empty name, so unknown codes never count as
    // cameras.
    explicit CameraDetectorNames(const WLe10Context& ctx)
        : pir(DeviceTypeName(ctx, 0x32000000u)), farlook(DeviceTypeName(ctx, 0x39000000u))
    {
    }
    bool holds(const QString& name) const { return !name.isEmpty() && (name == pir || name == farlook); }
    QString pir, farlook;
};

bool isCameraDetector(const WLe10Context& ctx, uint32_t n)
{
    return n != 0 && CameraDetectorNames(ctx).holds(DeviceTypeName(ctx, n));
}

int zoneCount(const WLe10Context& ctx) { return ctx.row(QStringLiteral("RNZone")).ItemCount; }

uint32_t zoneNumber(const WLe10Context& ctx, int zone) { return uint32_t(rawValue(ctx.row(QStringLiteral("RNZone")), zone)); }

// Camera number of a zone (0-based camera, in the top three bits of ZoCamNu).
int cameraOfZone(const WLe10Context& ctx, int zone)
{
    TParameter& p = ctx.row("ZoCamNu");
    // 0 is the first camera; RebuildCameraBytes and cameraAssignment add one to get camera numbers
    // 1..8.
    return withMask(p, "11100000", [&] { return rawValue(p, zone); });
}

void setCameraOfZone(const WLe10Context& ctx, int zone, int camera)
{
    TParameter& p = ctx.row("ZoCamNu");
    // The value is 0-based, like the read. The lambda returns 0 only so that withMask has a return
    // type.
    withMask(p, "11100000", [&] { writeText(p, zone, QString::number(camera)); return 0; });
}

// The state's latest word on a grid cell; `fallback` when loading set none.
bool cellEnabled(const WLe10State& state, const QString& grid, int col, int row, bool fallback = true)
{
    // The newest record is searched first, so the last word on a cell wins; cellEnabled is a list
    // of records, not a map.
    for (auto it = state.cellEnabled.rbegin(); it != state.cellEnabled.rend(); ++it)
        if (it->first == WLe10Cell{grid, col, row}) return it->second;
    return fallback;
}

// ---- Texts, addresses

bool doubleByteRow(const QString& row)
{
    // With languageClass 20, BeforeUpdate realigns the two-byte characters of these rows.
    return isOneOf(row, {"UserName", "ZoLCD", "ZoLCD2W", "DeKFDesc", "DeSmKey", "DeKPad", "DeWLRep", "DeWZExp",
                         "DeWSir", "DeHADesc", "TeSimCreMsg", "SyBaner", "InCPID", "InEPWord", "InApn", "InUsName",
                         "InPWord", "InProHost"});
}

// ---- Camera zone assignment

// The zones of a camera's assignment: the non-zero bytes from the lowest.
QList<int> assignedZones(uint32_t packed)
{
    QList<int> zones;
    // Bytes are read lowest first and zero bytes are skipped wherever they sit: 0x00000C03 gives
    // zones 3 and 12.
    for (int k = 0; k < 4; ++k)
        if (const int z = int((packed >> (8 * k)) & 0xFF)) zones << z;
    return zones;
}

WLe10Verdict cameraAssignment(const WLe10Context& ctx, int camera, QString& text)
{
    static const QRegularExpression allowed(QStringLiteral("^[0-9,]*$"));
    // Only digits and commas are allowed, in at most 11 characters, which is room for four
    // two-digit zones and three commas.
    if (!allowed.match(text).hasMatch() || text.size() > 11) {
        const QChar bad = *std::find_if(text.begin(), text.end(), [](QChar c) { return !c.isDigit() && c != u','; });
        return refuse(text.size() > 11 && allowed.match(text).hasMatch()
                          ? QStringLiteral("At most 11 characters are allowed.")
                          : FillMarks(DefaultParEditMsgs()[PemBadChar], {QString(bad), QStringLiteral("[0-9],','")}));
    }
    QList<int> valid;
    bool adjusted = false;
    // Empty parts are skipped, so "3,,5" reads as "3,5".
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const int zone = part.toInt();
        // A zone is kept when it is in 1..34, not already listed, and fewer than four zones are
        // kept so far.
        bool ok = zone >= 1 && zone <= 34 && !valid.contains(zone) && valid.size() < 4;
        // The camera's own detector is a zone that is registered as a camera detector and whose
        // camera number (0-based plus one) is this camera.
        if (ok && zone <= zoneCount(ctx) && isCameraDetector(ctx, zoneNumber(ctx, zone)) &&
            cameraOfZone(ctx, zone) + 1 == camera)
            ok = false;  // the camera's own detector
        if (ok) valid << zone;
        adjusted |= !ok;
    }
    uint32_t packed = 0;
    // The first kept zone goes in the lowest byte. Example: camera 2 with "3,3,40,5" keeps 3 and
    // 5, packs 0x00000503 and stores "00000503", with the message because two parts were dropped.
    for (int k = 0; k < valid.size(); ++k) packed |= uint32_t(valid[k]) << (8 * k);
    text = numberText(packed);
    WLe10Verdict verdict;
    if (adjusted) {
        // The verdict is not cancelled, so the adjusted text is still stored; the message only
        // informs.
        verdict.message = MessageText(102);
        verdict.kind = MsgKind::Information;
    }
    return verdict;
}

// ---- Timers

// No-motion timeout in hours and minutes, at most 4320 minutes in all.
constexpr int kNoMotionLimit = 4320;

// Siren cut-off seconds for a number of minutes: 10..59 at 0 minutes, 0..0 at 20, else 0..59.
std::pair<int, int> cutOffSeconds(int minutes)
{
    if (minutes == 0) return {10, 59};
    if (minutes == 20) return {0, 0};
    return {0, 59};
}

// valueRangeHint(10, 59) gives "Value Range: [10 - 59]".
QString valueRangeHint(int low, int high) { return QStringLiteral("Value Range: [%1 - %2]").arg(low).arg(high); }

// "5" becomes "05"; text of any other length is returned as it is.
QString twoDigits(const QString& text) { return text.size() == 1 ? QStringLiteral("0") + text : text; }

// ---- Temperatures

bool fahrenheit(const WLe10Context& ctx) { return rawValue(ctx.row("SyTeDeTy"), 1) == 1; }

// Sign and magnitude: bit 7 is the sign and the low six bits the degrees, so 0x8A reads -10; bit 6
// is ignored.
int celsiusOfByte(uint8_t b) { return (b & 0x80) ? -(b & 0x3F) : (b & 0x3F); }
// -10 gives 0x8A. Only six bits of magnitude are kept, which holds the -40..60 range that
// BeforeUpdate allows.
uint8_t byteOfCelsius(int c) { return c < 0 ? uint8_t(0x80 | (-c & 0x3F)) : uint8_t(c & 0x3F); }
// Integer division truncates: -40 stays -40, 60 gives 140, and 1 gives 33.
int toFahrenheit(int c) { return c * 9 / 5 + 32; }
int toCelsius(int f)
{
    // Inexact results round away from zero, so 33 °F gives 1 °C and -39 °F (n = -355) gives -40.
    const int n = f * 5 - 160;
    return n % 9 == 0 ? n / 9 : (n > 0 ? n / 9 + 1 : n / 9 - 1);  // away from zero when not exact
}

// ---- Radio channel

// Channels offered for a band and serial-number parity, by stored index.
QList<int> channelTable(int band, bool odd)
{
    // BeforeUpdate stores a channel's position in this list and DisplayText shows the entry at the
    // stored position. Example: band 1 stores channel 8 as 0 and channel 7 as 6. Odd serials on
    // bands 0 and 1 store by offset instead.
    switch (band) {
    case 0: return {2, 3, 4, 5, 1, 6};
    case 1: return {8, 9, 10, 11, 12, 13, 7, 14};
    case 2: {
        QList<int> t = odd ? QList<int>{1, 2, 3, 4, 5} : QList<int>{2, 3, 4, 5};
        for (int c = 15; c <= 39; ++c) t << c;
        t << (odd ? QList<int>{6, 3} : QList<int>{1, 6, 1});
        return t;
    }
    case 3: return {3};
    default: return {};
    }
}

std::pair<int, int> channelLimits(int band)
{
    static const std::pair<int, int> limits[] = {{1, 6}, {7, 14}, {1, 39}, {3, 3}};
    // An unknown band falls back to band 0's limits, 1..6.
    return band >= 0 && band < 4 ? limits[band] : std::pair<int, int>{1, 6};
}

// The band is the value of FaFreq item 1.
int band(const WLe10Context& ctx) { return rawValue(ctx.row("FaFreq"), 1); }

bool oddSerial(const WLe10Context& ctx)
{
    TParameter& sn = ctx.row("FaProdSN");
    // The parity is the low bit of the last byte of the production serial, read straight from the
    // image.
    return parByte(ctx, sn.Address + sn.MaxLength - 1) & 1;
}

QString channelRangeText(int b)
{
    // Band 2's channels are two spans, so its range is written out in full.
    if (b == 2) return QStringLiteral("[1-6],[15-39]");
    if (b == 3) return QStringLiteral("[3-3]");
    const auto [low, high] = channelLimits(b);
    return QStringLiteral("[%1-%2]").arg(low).arg(high);
}

// ---- Home automation schedule

// ---- PGM outputs

// The triggers of the main board's PGM outputs: the device triggers 14..16 as the panel knows them.
void pgmTriggerList(const WLe10Context& ctx)
{
    const WLe10Flags& f = ctx.state.flags;
    QStringList kept;
    // Lines valued 14..16 are dropped first, so each call rebuilds those triggers rather than
    // adding them again.
    for (const QString& line : ctx.row("SyPGM_TO").GetLookUpList()) {
        const int v = LineValue(line);
        if (v >= 14 && v <= 16) continue;
        kept << line;
    }
    const bool full = ctx.state.IsVisible(QStringLiteral("ZE_PGM")) || f.Type15;
    // Appended whole, so the list gains its value 14.
    kept << Msges().value(27);  // the wireless siren triggers every panel's outputs
    if (full) {
        kept << Msges().value(13) << Msges().value(f.Type15 ? 31 : 16);
        if (f.Gen5 || (f.Type15 && !f.F(29))) kept.removeLast();
    }
    ctx.row("SyPGM_TO").SetLookUpList(kept);
}

// ---- Communications

bool accountHoldsA(const WLe10Context& ctx, int item) { return readText(ctx.row("CoAccount"), item).contains(u'A'); }

// An earlier row is a primary account in use: primary type and an account number.
bool activePrimaryBefore(const WLe10Context& ctx, int item)
{
    // Rows are counted from 1, so item 1 has no earlier row and BeforeUpdate can never give it the
    // backup type.
    for (int j = 1; j < item; ++j)
        if (rawValue(ctx.row("CoAccType"), j) == 0 && rawValue(ctx.row("CoAccount"), j) != 0) return true;
    return false;
}

// ---- Wireless zones

// What the registered number of a wireless zone says about its options.
struct SensorKind {
    int t = 0;  // type code: the top byte of the number
    bool dual = false, smokeHeat = false, optionless = false, farlook = false, camera = false;
};

// `numbers`: the zones' registered numbers (RNZone), which the caller may have looked up already.
SensorKind sensorOf(TParameter& numbers, int zone)
{
    SensorKind k;
    // A zone past the RNZone count reads type 0, which is optionless.
    k.t = zone <= numbers.ItemCount ? int(uint32_t(rawValue(numbers, zone)) >> 24) : 0;
    const int h = k.t >> 4;
    k.dual = k.t == 0x4A || k.t == 0x4C;
    k.smokeHeat = k.t == 0x4B;
    // Optionless means the high hex digit is below 3, or the type is 0x35, or the high digit is
    // above 3 except for dual sensors and 0xFC entries. Example: 0x40 is optionless and 0x33 is
    // not.
    k.optionless = h < 3 || k.t == 0x35 || (h > 3 && !k.dual && k.t != 0xFC);
    k.farlook = k.t == 0x39 || k.t == 0x3A;
    k.camera = k.t == 0x32 || k.t == 0x39;
    return k;
}

SensorKind sensorOf(const WLe10Context& ctx, int zone) { return sensorOf(ctx.row(QStringLiteral("RNZone")), zone); }

int masked(const WLe10Context& ctx, const char* row, int item, const char* mask)
{
    TParameter& p = ctx.row(QLatin1String(row));
    return withMask(p, mask, [&] { return rawValue(p, item); });
}

QString fixedText(const WLe10State& state, const char* grid, const char* fallback)
{
    // An empty recorded text falls back to the word given, so a grid with no recorded text still
    // shows a readable label.
    const QString text = state.fixedColText.value(QLatin1String(grid)).value(0);
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

// setNotApplicableCellsOfZones compares shown texts with this value to find where a zone's options
// end.
const QString kNA = QStringLiteral("N/A");

// The text of a wireless-zone cell, or a null text when the stored one stands.
QString wirelessZoneText(const WLe10Context& ctx, TParameter& numbers, const QString& row, int zone)
{
    // A null QString means "show the stored text"; callers test isNull, so returning an empty but
    // non-null text would blank the cell instead.
    const SensorKind k = sensorOf(numbers, zone);
    const WLe10Flags& f = ctx.state.flags;
    if (row == QLatin1String("ZoLED")) {
        // 0x36, 0xFC and optionless sensors other than smoke-and-heat show N/A. Dual sensors name
        // their three LED bits from Desc 26..30, capped at 4; smoke-and-heat uses 31..33, capped
        // at 2.
        if (k.t == 0x36 || k.t == 0xFC || (k.optionless && !k.smokeHeat)) return kNA;
        const int v = masked(ctx, "ZoLED", zone, "00000111");
        if (k.dual) return descName(26 + std::min(v, 4));
        if (k.smokeHeat) return descName(31 + std::min(v, 2));
        return {};
    }
    if (row == QLatin1String("ZoSens") || row == QLatin1String("ZoPCou") || row == QLatin1String("ZoSensLH")) {
        // A dual sensor whose LED type is above 2 shows its ZoPCouNu value in this column instead.
        if (k.dual && masked(ctx, "ZoLED", zone, "00000111") > 2) return readText(ctx.row("ZoPCouNu"), zone);
        if (k.dual || k.optionless) return kNA;
        // With feature 26, sensors other than 0x36 show the local ZoSensLH row, or the stored text
        // when that row was not created.
        if (f.F(26) && k.t != 0x36) {
            if (ctx.local && ctx.local->ZoSensLH) return readText(*ctx.local->ZoSensLH, zone);
            return {};
        }
        // Type 0x36 shows the whole byte; other types show bits 1-2.
        return QString::number(masked(ctx, "ZoSens", zone, k.t == 0x36 ? "11111111" : "00000110"));
    }
    if (row == QLatin1String("ZoAlDe") || row == QLatin1String("ZoAlDelNF")) {
        if (k.dual && masked(ctx, "ZoLED", zone, "00000111") > 2) return readText(ctx.row("ZoInpProt"), zone);
        if (k.t == 0xFC || k.dual || k.t == 0x36 || k.optionless) return kNA;
        // Farlook sensors show the local ZoAlDelNF row when it exists; others keep the stored
        // text.
        if (k.farlook && ctx.local && ctx.local->ZoAlDelNF) return readText(*ctx.local->ZoAlDelNF, zone);
        return {};
    }
    if (isOneOf(row, {"ZoMwSens", "ZoPosSens", "ZoAmDet"})) return k.farlook ? QString() : kNA;
    if (row == QLatin1String("ZoCamNu")) {
        // Camera detectors show the camera (top three bits plus one); dual sensors show their
        // chosen second zone from the low six bits, for example "Zone #7".
        if (k.camera)
            return fixedText(ctx.state, "CamerasGrd", "Camera") + QStringLiteral(" #") +
                   QString::number(masked(ctx, "ZoCamNu", zone, "11100000") + 1);
        if (k.dual)
            return fixedText(ctx.state, "Zones", "Zone") + QStringLiteral(" #") +
                   QString::number(masked(ctx, "ZoCamNu", zone, "00111111"));
        return kNA;
    }
    return {};
}

// The data column of the zone grid that shows `row` (from 1), 0 when the grid shows none.
int zoneColumn(const WLe10Context& ctx, const char* row)
{
    int col = 1;
    QSet<const TParameter*> seen;
    // Column 1 is ZoLCD, and each NextColParam step is one column further. The seen set ends the
    // walk if the chain loops back on itself.
    for (const TParameter* p = ctx.maps.wle10->Param(QStringLiteral("ZoLCD")); p && !seen.contains(p); p = p->NextColParam, ++col) {
        seen.insert(p);
        if (p->objectName() == QLatin1String(row)) return col;
    }
    return 0;
}

// Keyswitch zones (type 13) use the swinger and forced-arm columns for loop and keyswitch type.
bool keyswitchZone(const WLe10Context& ctx, int zone) { return rawValue(ctx.row("ZoType"), zone) == 13; }

// The loop type of zones 1..8 follows the first module's supervision.
bool loopTypeFixed(const WLe10Context& ctx, int zone)
{
    // Zones 1..8 only, and not while the main unit is busy; a value of 1 in FaMod_SV item 1 frees
    // the loop type.
    return zone <= 8 && !ctx.mainBusy && rawValue(ctx.row("FaMod_SV"), 1) != 1;
}

QStringList descLines(std::initializer_list<int> lines)
{
    QStringList out;
    // Whole lines are returned, so each keeps its Desc value; an index past the end adds an empty
    // line.
    for (int line : lines) out << Desc().value(line);
    return out;
}

// ---- Communication lists

bool simpleProtocol(int protocol) { return protocol == 0 || protocol == 2 || protocol == 5 || protocol == 7; }

// The interfaces a communication path may use: GSM, PSTN, GPRS, LAN, WiFi.
// The type list of one keyfob: Gen5 panels with one-button keyfobs (types 18 and 19) call them
// Medical or Panic; the others are controlled or uncontrolled.
QStringList keyfobTypeList(const WLe10Context& ctx, int item)
{
    const WLe10Flags& f = ctx.state.flags;
    // The type is the top byte of the keyfob's registered number.
    const int t = int(uint32_t(rawValue(ctx.row("RNKFob"), item)) >> 24);
    return f.Gen5 && f.F(34) && (t == 18 || t == 19) ? descLines({38, 39}) : descLines({36, 37});
}

// The name of `value` in a list of "name=value" lines; a null string when the list lacks it.
QString nameOfValue(const QStringList& lines, int value)
{
    // The first line with the value wins.
    for (const QString& line : lines)
        if (WLe10Lists::LineValue(line) == value) return WLe10Lists::LineName(line);
    return {};
}

// Gives GSM=0, PSTN=1, GPRS=2, LAN=3 and WiFi=4.
QStringList allInterfaces() { return descLines({4, 5, 0, 6, 35}); }

bool gprsShown(const WLe10State& state) { return state.IsVisible(QStringLiteral("GPRSPan")); }

// The interface list of a cell of the communication grid: what the row's protocol can use.
void communInterfacesFor(const WLe10Context& ctx, int item)
{
    const bool gprs = gprsShown(ctx.state);
    const int protocol = rawValue(ctx.row("CoProt"), item);
    QStringList interfaces = allInterfaces();
    // Only row 1 with protocol 5 takes the last three lines (GPRS, LAN, WiFi). Every other row
    // takes GSM and PSTN, losing GSM while GPRSPan is hidden; row 2 then offers "PSTN=1" alone.
    if (item != 1 || protocol != 5) {
        interfaces = interfaces.mid(0, 2);
        if (!gprs) interfaces.removeFirst();
    } else {
        interfaces = interfaces.mid(interfaces.size() - 3);
    }
    ctx.row("CoInterf").SetLookUpList(interfaces);
}

// The interface and protocol lists of a cell of the communication grid.
void communListsFor(const WLe10Context& ctx, int item)
{
    const WLe10Flags& f = ctx.state.flags;
    const bool gprs = gprsShown(ctx.state);
    communInterfacesFor(ctx, item);

    // Protocol lines for values 0..7 in value order; position 6 (value 6) is then removed.
    QStringList protocols = descLines({7, 8, 9, 10, 11, 1, 2, 13});
    protocols.removeAt(6);
    QStringList kept;
    for (const QString& line : protocols) {
        const int v = LineValue(line);
        if (!gprs && (v == 0 || v == 2)) continue;
        if (!f.F(12) && v == 7) continue;
        if (item == 1 && v == 6) kept << descName(1) + QStringLiteral("=6");
        else if (item != 1 && v == 5) kept << descName(2) + QStringLiteral("=5");
        else kept << line;
    }
    // The list is set on the shared CoProt parameter, so it reflects whichever communication row
    // was entered last.
    TParameter& prot = ctx.row("CoProt");
    prot.LookUpGet = nullptr;
    prot.SetLookUpList(kept);
}

// The interface list offered by the single interface fields and the special telephones.
void interfaceFieldList(const WLe10Context& ctx, const QString& row)
{
    TParameter& interf = ctx.row("CoInterf");
    QStringList lines = interf.GetLookUpList();
    // A grid cell may have left a two- or three-line list on CoInterf, so any list shorter than
    // four lines is replaced by the full one.
    if (lines.size() < 4) lines = allInterfaces();
    const bool gprs = gprsShown(ctx.state);
    if (row == QLatin1String("CoSTInterf") || row == QLatin1String("CoSpTInterf")) {
        lines = lines.mid(0, 2);
        if (!gprs) lines.removeFirst();
    } else if (gprs) {
        // WiFi (index 4) is removed before LAN (index 3), so index 3 still points at LAN when it
        // is checked.
        if (!ctx.state.IsVisible(QStringLiteral("WiFiPan")) && lines.size() > 4) lines.removeAt(4);
        if (!ctx.state.IsVisible(QStringLiteral("LANPan")) && lines.size() > 3) lines.removeAt(3);
    } else {
        // Without GPRS the list keeps PSTN, LAN and WiFi.
        if (lines.size() > 2) lines.removeAt(2);
        lines.removeFirst();
    }
    interf.SetLookUpList(lines);
}

} // namespace

// ======================================================================================

TParameter& WLe10Context::row(const QString& name) const
{
    // ZoSensLH and ZoAlDelNF come from the local rows when those were created; every other name,
    // or a missing local row, goes to the map.
    if (local) {
        if (name == QLatin1String("ZoSensLH") && local->ZoSensLH) return *local->ZoSensLH;
        if (name == QLatin1String("ZoAlDelNF") && local->ZoAlDelNF) return *local->ZoAlDelNF;
    }
    return maps.wle10->Row(name);
}

WLe10LocalRows CreateWLe10LocalRows(QObject* owner, const ParamMapSet& maps)
{
    // Each row is created under `owner` and shares ZoSens's DataInfo, so it reads and writes the
    // same image. It has 32 one-byte items two bytes apart, and its mask picks its bits from the
    // zone's byte. Each holds value 1 or 2 from a two-line list.
    const auto make = [&](const char* name, const char* title, int address, const char* mask, QStringList lines) {
        auto* p = new TParameter(owner, QLatin1String(name));
        p->ParamName = QLatin1String(title);
        p->DataInfo = maps.wle10->Row(QStringLiteral("ZoSens")).DataInfo;
        p->Address = address;
        p->SetBoolinMask(mask);
        p->ItemCount = 32;
        p->ItemOffset = 2;
        p->MaxLength = 1;
        p->MinValue = 1;
        p->MaxValue = 2;
        p->MinLength = 1;
        p->SetLookUpList(lines);
        return p;
    };
    WLe10LocalRows rows;
    // The rows start at 864 and 865, so zone z uses bytes 864 + 2(z-1) and 865 + 2(z-1).
    rows.ZoSensLH = make("ZoSensLH", "Sensitivity / Pulses", 864, "00000110", {"Low=2", "High=1"});
    rows.ZoAlDelNF = make("ZoAlDelNF", "Alarm Delay / Input Protect", 865, "00011111", {"Normal=1", "Fast=2"});
    return rows;
}


// Four decimal parts below 256, each of 1 to 3 digits, padded to three digits.
std::optional<QString> PaddedIpAddress(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) return std::nullopt;
    QStringList padded;
    for (const QString& part : parts) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
        if (!digits.match(part).hasMatch() || part.toInt() > 255) return std::nullopt;
        padded << part.rightJustified(3, u'0');
    }
    return padded.join(u'.');
}

QString DeviceTypeName(const WLe10Context& ctx, uint32_t number)
{
    const bool gen5 = ctx.state.flags.Gen5;
    // Gen5 takes the code from the top byte and the built-in table. Others take bits 20..27 and
    // the wireless map's RegDType range.
    const int code = gen5 ? int(number >> 24) : int((number >> 20) & 0xFF);
    const QString name = ::DeviceTypeName(gen5 ? RegDType2W() : ctx.maps.wless->Row(QStringLiteral("RegDType")).Range, code);
    // With feature 34, Gen5 keyfob names become button counts: "Keyfob" becomes "4 Buttons".
    if (gen5 && ctx.state.flags.F(34)) {
        if (name == QLatin1String("Keyfob")) return QStringLiteral("4 Buttons");
        if (name == QLatin1String("Medical") || name == QLatin1String("Panic")) return QStringLiteral("1 Button");
    }
    return name;
}

void RebuildCameraBytes(const WLe10Context& ctx)
{
    // Afterwards cameraBytes[c] holds the zone of camera c, or 0xFF when camera c is free.
    ctx.state.cameraBytes.fill(0xFF);
    ctx.state.cameraBytes[0] = 0;  // cameras count from 1
    const CameraDetectorNames cameras(ctx);
    for (int zone = 1; zone <= zoneCount(ctx); ++zone) {
        const uint32_t number = zoneNumber(ctx, zone);
        if (number == 0 || !cameras.holds(DeviceTypeName(ctx, number))) continue;
        const int c = cameraOfZone(ctx, zone) + 1;
        // A camera number outside 1..8 is ignored. When two zones claim the same camera, the
        // higher zone wins.
        if (c >= 1 && c <= 8) ctx.state.cameraBytes[c] = uint8_t(zone);
    }
}

QByteArray AlignDoubleByte(const QByteArray& text, int limit)
{
    QByteArray out = text;
    int pos = 0;
    // Only the first `limit` bytes are examined; inserted spaces lengthen the text, and bytes past
    // the limit stay as they were.
    while (pos < limit && pos < out.size()) {
        const uint8_t b = uint8_t(out[pos]);
        if (b & 0x80) {
            // A byte with bit 7 set starts a two-byte character, which must start at an even
            // position, so a space is put before it. Example: 'a', 0xB0, 0xA1 becomes 'A', ' ',
            // 0xB0, 0xA1.
            if (pos % 2 == 1) {
                out.insert(pos, ' ');
                pos += 1;
                continue;
            }
            // A lead byte whose pair would fall past the limit or the end becomes a space.
            if (pos + 1 >= limit || pos + 1 >= out.size()) out[pos] = ' ';  // a lead byte without its pair
            pos += 2;
            continue;
        }
        // Single-byte letters are raised to capitals, as ConvertTyped does for other languages.
        if (b >= 'a' && b <= 'z') out[pos] = char(b - 'a' + 'A');
        pos += 1;
    }
    return out;
}

// ---- Selecting a field

WLe10EditSetup SelectCell(const WLe10Context& ctx, const QString& row, int item)
{
    WLe10EditSetup setup;
    // During a load no setup is given. Otherwise several branches change the shared parameter's
    // list or mask, so these follow the last cell entered.
    if (ctx.state.Loading) return setup;
    const WLe10Flags& f = ctx.state.flags;
    if (row == QLatin1String("UserCode")) {
        setup.differCode = 'e';
        setup.compareImage = true;
        setup.parEditMsgs.insert(PemTooShort, msges(1));
        setup.parEditMsgs.insert(PemDuplicate, msges(3));
        // maxValue is 9999 for items 1 and 32 and 0 for every other user.
        setup.limits.maxValue = (item == 1 || item == 32) ? 9999 : 0;
    } else if (row == QLatin1String("CoProt") || row == QLatin1String("CoInterf")) {
        communListsFor(ctx, item);
    } else if (isOneOf(row, {"CoRPInterf", "CoSTInterf", "CoSpTInterf"})) {
        interfaceFieldList(ctx, row);
    } else if (row == QLatin1String("AccCodeRP")) {
        setup.parEditMsgs.insert(PemTooShort, msges(0));
    } else if (row == QLatin1String("CoAccount")) {
        // The account setup depends on the row's protocol and replaces the whole setup.
        setup = AccountCellSetup(rawValue(ctx.row("CoProt"), item));
    } else if (row == QLatin1String("DeKFB1") || row == QLatin1String("DeKFB2")) {
        // The hint appears only while ZE_PGM is visible, the same condition BeforeUpdate checks.
        if (ctx.state.IsVisible(QStringLiteral("ZE_PGM")))
            setup.hint = QStringLiteral("Value Range: [0 - 16],30") + (f.Gen5 ? QStringLiteral(",31") : QString());
    } else if (row == QLatin1String("SySCOTimeS")) {
        // The limits follow the minutes: 0 minutes gives 10..59, and 20 minutes allows only 0.
        const auto [low, high] = cutOffSeconds(readText(ctx.row("SySCOTimeM"), 1).toInt());
        setup.limits.minValue = low;
        setup.limits.maxValue = high;
        setup.hint = valueRangeHint(low, high);
    } else if (row == QLatin1String("SyWIATimeM") || row == QLatin1String("SyWIAFirTimeM")) {
        const QString hours = row == QLatin1String("SyWIATimeM") ? QStringLiteral("SyWIATimeH") : QStringLiteral("SyWIAFirTimeH");
        // With 0 hours at least 12 minutes are needed; AfterUpdate raises the minutes to 12 when
        // the hours are set to 0.
        setup.limits.minValue = readText(ctx.row(hours), 1).toInt() == 0 ? 12 : 0;
        setup.hint = valueRangeHint(*setup.limits.minValue, ctx.row(row).MaxValue);
    } else if (row == QLatin1String("CoSDC_TOutS")) {
        const int minutes = rawValue(ctx.row("CoSDC_TOutM"), 1);
        // With 0 minutes, the seconds start at the state's sdcTimeoutMinValue.
        setup.limits.minValue = minutes != 0 ? 0 : ctx.state.sdcTimeoutMinValue;
        setup.hint = valueRangeHint(*setup.limits.minValue, 59);
    } else if (row == QLatin1String("GeNMTiOut_MM")) {
        setup.limits.minValue = 0;
        setup.hint = valueRangeHint(0, 59);
    } else if (row == QLatin1String("SyHdaConf")) {
        setup.hint = QStringLiteral("Value Range: [0,[8-20]]");
    } else if (row == QLatin1String("FaRfFr")) {
        const int b = band(ctx);
        const auto [low, high] = channelLimits(b);
        setup.limits.minValue = low;
        setup.limits.maxValue = high;
        // Bands 2 and 3 show their written-out ranges; ownCheck leaves the check to BeforeUpdate's
        // channel table.
        setup.hint = b >= 2 ? QStringLiteral("Value Range: ") + channelRangeText(b) : valueRangeHint(low, high);
        setup.ownCheck = true;
    } else if (row == QLatin1String("PrRTON")) {
        setup = ProductionCellSetup(item);
    } else if (row == QLatin1String("DeHASch")) {
        setup = ScheduleCellSetup();
    } else if (row == QLatin1String("ZoCaZoAsn") || row == QLatin1String("SyTeRaMax") || row == QLatin1String("SyTeRaMin")) {
        setup.ownCheck = true;
    } else if (row == QLatin1String("ZoSwing") || row == QLatin1String("ZoFArm")) {
        // Keyswitch zones offer their own lists; other zones the shared Enabled/Disabled list.
        TParameter& swing = ctx.row("ZoSwing");
        TParameter& farm = ctx.row("ZoFArm");
        // Both lists are cleared first, so a zone that is not a keyswitch gets no list of its own.
        swing.SetLookUpList({});
        farm.SetLookUpList({});
        if (keyswitchZone(ctx, item)) {
            if (!loopTypeFixed(ctx, item)) swing.SetLookUpList(descLines({15, 16}));
            // The forced-arm values are reversed between generations: Gen5 stores Momentary as 0,
            // others Latching as 0. DisplayText follows the same rule.
            farm.SetLookUpList(f.Gen5 ? QStringList{"Momentary=0", "Latching=1"} : descLines({17, 18}));
        }
    } else if (row == QLatin1String("SyPGM_TO")) {
        pgmTriggerList(ctx);
    } else if (row == QLatin1String("DeKFType")) {
        ctx.row(row).SetLookUpList(keyfobTypeList(ctx, item));
    } else if (row == QLatin1String("ZoLED")) {
        const SensorKind k = sensorOf(ctx, item);
        TParameter& led = ctx.row(row);
        // Dual sensors get five types and smoke-and-heat three, both over three bits; other
        // sensors get a single bit with no list.
        if (k.dual || k.smokeHeat) {
            led.SetLookUpList(k.dual ? descLines({26, 27, 28, 29, 30}) : descLines({31, 32, 33}));
            led.SetBoolinMask("00000111");
        } else {
            led.SetLookUpList({});
            led.SetBoolinMask("00000001");
        }
    } else if (row == QLatin1String("ZoSens")) {
        const SensorKind k = sensorOf(ctx, item);
        TParameter& sens = ctx.row(row);
        // Type 0x36 takes the whole byte as 1..100. Type 0x33 takes 0..1, and other types take
        // 1..2, in one digit.
        sens.SetBoolinMask(k.t == 0x36 ? "" : "00000110");
        if (k.t == 0x36) {
            setup.limits.maxLength = 3;
            setup.limits.minValue = 1;
            setup.limits.maxValue = 100;
        } else if (k.t == 0x33) {
            setup.limits.maxLength = 1;
            setup.limits.minValue = 0;
            setup.limits.maxValue = 1;
        } else {
            setup.limits.maxLength = 1;
            setup.limits.minValue = 1;
            setup.limits.maxValue = 2;
        }
    } else if (!gridOfRow(row).isEmpty()) {
        setup.parEditMsgs.insert(PemTooShort, msges(5));
        if (ctx.row(row).Range.isEmpty()) setup.limits.firstRange = QStringLiteral("[0-9],[a-f],[A-F]");
    }
    return setup;
}

QString ConvertTyped(const WLe10Context& ctx, const QString& row, const QString& text)
{
    QString out = text;
    // The display shows capitals, except under languageClass 20, whose two-byte texts are handled
    // in BeforeUpdate.
    if (IsDisplayTextRow(row) && ctx.languageClass != 20) {
        out = out.toUpper();  // the display shows capitals only
    } else if (isOneOf(row, {"CoTel", "CoCBTel", "CoServTel", "CoSpTel", "CoIncTel", "TeSimCreTe", "TeSimProvTe"})) {
        // Telephone pause and tone marks are raised: "12p3t" becomes "12P3T".
        out.replace(u'p', u'P');
        out.replace(u't', u'T');
    } else if (isOneOf(row, {"CoAccount", "AccCodeRP"})) {
        // Only a-f are raised, so "ab12cdef" becomes "AB12CDEF" while other letters stay as typed.
        for (QChar& c : out)
            if (c >= u'a' && c <= u'f') c = c.toUpper();
    }
    return out;
}

// ---- Before a value is written

namespace {

WLe10Verdict registeredNumber(const WLe10Context& ctx, const QString& row, int item, QString& text,
                              const WLe10Asker& ask, WLe10Effects& out)
{
    const WLe10Flags& f = ctx.state.flags;
    const QString grid = gridOfRow(row);
    const uint32_t old = uint32_t(rawValue(ctx.row(row), item));
    const uint32_t number = numberOf(text);
    // Text must be empty or exactly eight hex digits. "1234567" and "0000000G" are refused, and
    // "00000000" clears the slot.
    if (!text.isEmpty() && (text.size() != 8 || (number == 0 && text != QStringLiteral("00000000"))))
        return refuse(msges(5));
    // While the main unit is busy nothing passes. On older registration only keyfob and smart key
    // slots get as far as the code check below.
    if (ctx.mainBusy || (!newRegistration(f) && grid != "KFobRN" && grid != "SKeyRN"))
        return refuse(QStringLiteral("Registered numbers of this panel are changed only at the panel."));
    if (!newRegistration(f)) {
        // Keyfobs and smart keys of the older registration are written through the monitor.
        const int code = int((number >> 20) & 0xFF);
        // Keyfobs take codes 17..63 and smart keys 81..95. Both are still refused afterwards; only
        // the message differs.
        const bool valid = grid == "KFobRN" ? code >= 17 && code <= 63 : code >= 81 && code <= 95;
        if (number != 0 && !valid) return refuse(ReplaceMark(MessageText(96), text));
        return refuse(QStringLiteral("Registered numbers of this panel are changed only at the panel."));
    }
    // A slot holding an additional-zone entry belongs to a dual sensor and is refused.
    if (startsWithHex(old, {0xFC})) return refuse(QStringLiteral("The additional zone of a sensor is not edited."));
    if (number != 0 && !validNumber(f, grid, number)) return refuse(ReplaceMark(MessageText(96), text));
    if (grid == "WZExpRN" && number != 0) {
        // An expander slot covers eight zones, so item 2 covers zones 9..16; any registered zone
        // among them blocks it.
        for (int zone = 8 * (item - 1) + 1; zone <= 8 * item && zone <= zoneCount(ctx); ++zone)
            if (zoneNumber(ctx, zone) != 0) return refuse(ReplaceMark(MessageText(96), text));
    }
    // The user is asked only when an existing number is replaced or cleared; declining cancels
    // with no message.
    if (old != 0 && number != old &&
        !ask(MessageText(97) + QLatin1Char(' ') + msges(8)))
        return refuse({});
    WLe10Verdict verdict = RegisterDevice(ctx, row, item, text, out);
    // RegisterDevice stores the number itself, so the form must not write it again.
    verdict.storedByRule = !verdict.cancelled;
    return verdict;
}

WLe10Verdict communications(const WLe10Context& ctx, const QString& row, int item, QString& text,
                            const WLe10Asker& ask)
{
    if (row == QLatin1String("CoProt")) {
        const int protocol = ctx.row(row).GetLookUpValByName(text);
        // Protocols 3 and 7 cannot keep an 'A' in the account. After the user confirms, the
        // account is cleared before the protocol is written.
        if ((protocol == 3 || protocol == 7) && accountHoldsA(ctx, item)) {
            if (!ask(msges(10))) return refuse({});
            writeText(ctx.row("CoAccount"), item, QString());
        }
        // This reads the value before the new one is written; afterProtocolChange uses it as the
        // previous protocol.
        ctx.state.lastProtocol.insert(item, rawValue(ctx.row(row), item));
    } else if (row == QLatin1String("CoAccType")) {
        // Backup (value 1) needs a primary account in use on an earlier row.
        if (ctx.row(row).GetLookUpValByName(text) == 1 && !activePrimaryBefore(ctx, item)) return refuse(msges(12));
    } else if (row == QLatin1String("CoTel") || row == QLatin1String("CoCBTel")) {
        // "**" is refused only while SyTimeFo is shown.
        if (text.contains(QStringLiteral("**")) && ctx.state.IsVisible(QStringLiteral("SyTimeFo")))
            return refuse(msges(9));
        // Only the text before the first space is kept.
        if (row == QLatin1String("CoCBTel")) text = text.section(u' ', 0, 0);
    }
    return {};
}

} // namespace

WLe10Verdict BeforeUpdate(const WLe10Context& ctx, const QString& row, int item, QString& text,
                          const WLe10Asker& ask, WLe10Effects& out)
{
    // Rows without a rule return a default verdict, and the typed text is stored as it stands.
    if (ctx.state.Loading) return {};
    const WLe10Flags& f = ctx.state.flags;

    if (!gridOfRow(row).isEmpty()) return registeredNumber(ctx, row, item, text, ask, out);
    if (isOneOf(row, {"CoProt", "CoAccType", "CoTel", "CoCBTel"})) return communications(ctx, row, item, text, ask);

    if (isOneOf(row, {"InPrIPAddr", "InLanIP", "InLanMask", "InGateway"})) {
        const auto padded = PaddedIpAddress(text);
        if (!padded) return refuse(MessageText(88));
        text = *padded;
        return {};
    }
    if (row == QLatin1String("InPrPort")) {
        // The port is zero-padded to the row's MaxLength: "80" with MaxLength 5 becomes "00080".
        text = text.rightJustified(ctx.row(row).MaxLength, u'0');
        return {};
    }
    if (row == QLatin1String("CoGSMML")) {
        // Only the values 1 and 2 are refused.
        if (text.toInt() == 1 || text.toInt() == 2) return refuse(MessageText(89));
        return {};
    }
    if (row == QLatin1String("SyHdaConf")) {
        const int v = text.toInt();
        // Allowed values are 0 and 8..20, so both 5 and 21 are refused.
        if ((v >= 1 && v <= 7) || v > 20) return refuseRange(text, QStringLiteral("0,[8-20]"));
        return {};
    }
    if ((row == QLatin1String("DeKFB1") || row == QLatin1String("DeKFB2")) &&
        ctx.state.IsVisible(QStringLiteral("ZE_PGM"))) {
        const int v = text.toInt();
        // Allowed values are 0..16 and 30, plus 31 on Gen5.
        if (v > 16 && v != 30 && !(f.Gen5 && v == 31))
            return refuseRange(text, QStringLiteral("[0 - 16],30") + (f.Gen5 ? QStringLiteral(",31") : QString()));
        return {};
    }
    if (row == QLatin1String("ZoType")) {
        TParameter& p = ctx.row(row);
        const int value = p.GetLookUpValByName(text);
        // Values 8 and 13 may be used by one zone only; choosing either on a second zone is
        // refused.
        if (value == 8 || value == 13)
            for (int other = 1; other <= p.ItemCount; ++other)
                if (other != item && rawValue(p, other) == value) return refuse(ReplaceMark(MessageText(98), text));
    }
    if (row == QLatin1String("ZoCaZoAsn")) return cameraAssignment(ctx, item, text);
    if (row == QLatin1String("FaRfFr")) {
        const int b = band(ctx);
        const QList<int> table = channelTable(b, oddSerial(ctx));
        bool isNumber = false;
        const int channel = text.toInt(&isNumber);
        // The channel must appear in the band's table; its position is the stored index.
        const qsizetype index = isNumber ? table.indexOf(channel) : -1;
        if (index < 0) return refuseRange(text, channelRangeText(b));
        const bool byIndex = !(oddSerial(ctx) && b <= 1);
        // Odd serials on bands 0 and 1 store the channel minus the band's lower limit. Example:
        // band 1, channel 7 stores 6 by index, or 0 by offset.
        text = QString::number(byIndex ? int(index) : channel - channelLimits(b).first);
        WLe10Verdict verdict;
        // The byte is written straight to the image, bypassing the parameter's limits.
        parByte(ctx, ctx.row(row).Address) = uint8_t(text.toInt());
        ctx.data.ParData->Modified = true;
        verdict.storedByRule = true;  // the stored index may lie outside the channel limits
        return verdict;
    }
    if (row == QLatin1String("PrRTON")) return ProductionBeforeUpdate(item, text);
    if (row == QLatin1String("DeHASch")) return StoreScheduleDigits(ctx.row(row), item, text);
    if (row == QLatin1String("SyTeRaMax") || row == QLatin1String("SyTeRaMin")) {
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,3}$"));
        const bool f2 = fahrenheit(ctx);
        // The range is -40..60 °C, or -40..140 °F when Fahrenheit is selected.
        const int low = f2 ? toFahrenheit(-40) : -40, high = f2 ? toFahrenheit(60) : 60;
        if (!number.match(text).hasMatch() || text.toInt() < low || text.toInt() > high)
            return refuse(FillMarks(DefaultParEditMsgs()[PemBadValue], {text, QString::number(low), QString::number(high)}));
        // Fahrenheit input is turned into Celsius first: 33 gives 1.
        const int celsius = f2 ? toCelsius(text.toInt()) : text.toInt();
        const bool isMax = row == QLatin1String("SyTeRaMax");
        const int other = celsiusOfByte(parByte(ctx, ctx.row(isMax ? "SyTeRaMin" : "SyTeRaMax").Address));
        // The maximum may not be below the minimum, nor the minimum above the maximum; equal
        // values pass.
        if (isMax ? celsius < other : celsius > other)
            return refuse(FillMarks(MessageText(94), {ctx.row("SyTeRaMin").ParamName, ctx.row("SyTeRaMax").ParamName}));
        parByte(ctx, ctx.row(row).Address) = byteOfCelsius(celsius);
        ctx.data.ParData->Modified = true;
        WLe10Verdict verdict;
        verdict.storedByRule = true;  // a sign-and-magnitude byte
        return verdict;
    }
    if (ctx.languageClass == 20 && doubleByteRow(row)) {
        // InProHost allows 31 bytes and the other texts 16.
        const int limit = row == QLatin1String("InProHost") ? 31 : 16;
        // The text goes through code page 20936 so the alignment works on the bytes the panel
        // stores.
        text = CodePage::toUnicode(20936, AlignDoubleByte(CodePage::fromUnicode(20936, text), limit));
    }
    return {};
}

// ---- Registering a device

WLe10Verdict RegisterDevice(const WLe10Context& ctx, const QString& row, int item, const QString& text,
                            WLe10Effects& out)
{
    // This is called after registeredNumber's checks. The side data for zones is set before the
    // number is written.
    TParameter& rn = ctx.row(row);
    const uint32_t old = uint32_t(rawValue(rn, item));
    const uint32_t number = numberOf(text);
    const bool isNew = number != old;
    const bool zones = row == QLatin1String("RNZone");
    WLe10State& state = ctx.state;

    if (zones) {
        // 1. Camera detectors own one of the eight camera bytes.
        int owned = 0;
        // `owned` is the camera byte that already names this zone, or 0.
        for (int c = 1; c <= 8; ++c)
            if (state.cameraBytes[c] == item) owned = c;
        if (isCameraDetector(ctx, number)) {
            int others = 0;
            for (int zone = 1; zone <= zoneCount(ctx); ++zone)
                others += zone != item && isCameraDetector(ctx, zoneNumber(ctx, zone));
            // At most eight camera detectors are allowed, counting the other zones only, so
            // re-registering an existing detector still passes.
            if (others >= 8) return refuse(msges(30));
            if (!owned) {
                // A new detector takes the first free camera byte, and its ZoCamNu gets the
                // 0-based camera. With no free byte the zone gets no camera.
                for (int c = 1; c <= 8 && !owned; ++c)
                    if (state.cameraBytes[c] == 0xFF) owned = c;
                if (owned) {
                    state.cameraBytes[owned] = uint8_t(item);
                    setCameraOfZone(ctx, item, owned - 1);
                }
            }
        } else if (owned) {
            // A zone that stops being a camera detector frees its byte.
            state.cameraBytes[owned] = 0xFF;
        }

        // 2. Dual sensors may own a second zone, marked by the additional-zone entry.
        if (isDualSensor(number)) {
            int remembered = 0;
            // Old additional entries that point at this zone are cleared, and the last such zone
            // is remembered for a re-registration.
            for (int zone = 1; zone <= zoneCount(ctx); ++zone)
                if (zone != item && zoneNumber(ctx, zone) == additionalEntry(item)) {
                    writeText(rn, zone, QString());
                    remembered = zone;
                    out.refresh << QStringLiteral("ZoneNum");
                }
            TParameter& led = ctx.row("ZoLED");
            TParameter& camNu = ctx.row("ZoCamNu");
            if (isNew) {
                // The LED byte sits at Address + (item-1)·ItemOffset. A new number clears its
                // three type bits, sets the pulse count to 1 and makes the zone its own second
                // zone.
                parByte(ctx, led.Address + (item - 1) * led.ItemOffset) &= uint8_t(~0x07);
                writeText(ctx.row("ZoPCouNu"), item, QStringLiteral("1"));
                withMask(camNu, "00111111", [&] { writeText(camNu, item, QString::number(item)); return 0; });
            }
            QList<int> offered;
            // Offered zones are this zone and empty zones whose column-11 cell has no record or a
            // disabled record (fallback false).
            for (int zone = 1; zone <= zoneCount(ctx); ++zone)
                if ((zone == item || zoneNumber(ctx, zone) == 0) && !cellEnabled(state, QStringLiteral("Zones"), 11, zone, false))
                    offered << zone;
            const int preselected = isNew ? 0 : remembered;
            // A new number preselects nothing; a re-registration preselects the remembered zone.
            // Without a chooser, the remembered zone or the zone itself is taken.
            const int chosen = ctx.chooseDualZone ? ctx.chooseDualZone(offered, preselected)
                                                  : (preselected ? preselected : item);
            const int type = withMask(led, "00000111", [&] { return rawValue(led, item); });
            // The choice is stored only for LED types 2 and 4. Example: zone 3 choosing zone 7
            // writes 7 into ZoCamNu[3] and "FC000003" into RNZone[7].
            if ((type == 2 || type == 4) && chosen > 0 && (chosen == item || offered.contains(chosen))) {
                withMask(camNu, "00111111", [&] { writeText(camNu, item, QString::number(chosen)); return 0; });
                if (chosen != item) writeText(rn, chosen, numberText(additionalEntry(item)));
            }
            out.refresh << QStringLiteral("ZonesWLGrd");
        }
        // 3. Smoke-and-heat sensors start as smoke sensors.
        if (startsWithHex(number, {0x4B})) {
            if (isNew) parByte(ctx, ctx.row("ZoLED").Address + (item - 1) * ctx.row("ZoLED").ItemOffset) &= uint8_t(~0x07);
            out.refresh << QStringLiteral("ZonesWLGrd");
        }
        // 4. Farlook sensors start with their default settings.
        if (startsWithHex(number, {0x39, 0x3A})) {
            if (isNew) {
                writeLine(ctx.row("ZoLED"), item, 0);
                if (ctx.local && ctx.local->ZoSensLH) writeLine(*ctx.local->ZoSensLH, item, 1);
                if (ctx.local && ctx.local->ZoAlDelNF) writeLine(*ctx.local->ZoAlDelNF, item, 0);
                writeLine(ctx.row("ZoMwSens"), item, 3);
                writeLine(ctx.row("ZoPosSens"), item, 1);
                writeLine(ctx.row("ZoAmDet"), item, 1);
            }
            out.refresh << QStringLiteral("ZonesWLGrd");
        }
    }

    // 5. The number itself, and what follows from it.
    writeText(rn, item, numberText(number));
    ctx.data.ParData->Modified = true;
    out.refresh << gridOfRow(row);
    if (row == QLatin1String("RNWZExp")) {
        // An expander slot changes which zone cells apply; on Gen5, expanders 1 and 2 also switch
        // their ZE_PGM rows.
        RerunZoneColumnEnabling(ctx);
        out.refresh << QStringLiteral("Zones");
        if (state.flags.Gen5 && item <= 2) SetZonePgmRows(ctx, item, number != 0, QStringLiteral("RNWZExp[%1]").arg(item));
    }
    if (row == QLatin1String("RNKFob")) out.refresh << QStringLiteral("DeKFob");
    out.refresh << QStringLiteral("RegistrationMarks");
    return {};
}

// ---- After a value was written

namespace {

// The cells of a communication row follow its protocol; the interface goes back to a line that
// the protocol can use.
void afterProtocolChange(const WLe10Context& ctx, int item, WLe10Effects& out)
{
    WLe10State& state = ctx.state;
    const WLe10Flags& f = state.flags;
    const int protocol = rawValue(ctx.row("CoProt"), item);
    // -1 when BeforeUpdate recorded nothing for the row.
    const int previous = state.lastProtocol.value(item, -1);  // recorded by BeforeUpdate
    // The interface is chosen from the list of the new protocol, not from the one the cell
    // offered while the old protocol stood.
    communInterfacesFor(ctx, item);
    TParameter& interf = ctx.row("CoInterf");
    const int position = interf.FindLookUpValue(rawValue(interf, item));
    if (protocol == 5) {
        const bool line1 = (!f.Type15 && rawValue(ctx.row("FaMod_SV"), 2) == 0) || rawValue(ctx.row("FaMod_SV"), 3) == 1;
        writeLine(interf, item, std::min<int>(line1 ? 1 : 0, interf.GetLookUpList().size() - 1));
    } else if ((simpleProtocol(protocol) && protocol != 5) || position < 0 || previous == 5) {
        writeLine(interf, item, 0);
    }
    // Row 1 goes back to the primary type (0) whenever its protocol changes.
    if (item == 1 && rawValue(ctx.row("CoAccType"), 1) != 0) writeLine(ctx.row("CoAccType"), 1, 0);
    SetCommunRowCells(ctx, item);
    ctx.data.ParData->Modified = true;
    out.refresh << QStringLiteral("Commun");
}

} // namespace

namespace {

// The columns of the wireless zone grid, first to last.
QList<const TParameter*> wirelessZoneColumns(const WLe10Context& ctx)
{
    QList<const TParameter*> columns;
    // The walk starts at ZoLCD2W and follows NextColParam; the contains check stops a chain that
    // loops.
    for (const TParameter* p = ctx.maps.wle10->Param(QStringLiteral("ZoLCD2W")); p && !columns.contains(p); p = p->NextColParam)
        columns << p;
    return columns;
}

// Disables the wireless zone cells after a cell that reads "N/A", for zones `first` to `last`,
// and enables again what an earlier "N/A" of the same zone had disabled.
void setNotApplicableCellsOfZones(const WLe10Context& ctx, int first, int last)
{
    const QString grid = QStringLiteral("ZonesWLGrd");
    WLe10State& state = ctx.state;
    const QList<const TParameter*> columns = wirelessZoneColumns(ctx);
    if (columns.isEmpty()) return;
    // The row count is the smaller of the column's ItemCount and the grid's recorded row count.
    const int rows = std::min(int(columns.first()->ItemCount), state.rowCount.value(grid, int(columns.first()->ItemCount)));
    for (int zone = std::max(first, 1); zone <= std::min(last, rows); ++zone) {
        const QString cause = QStringLiteral("RNZone[%1]").arg(zone);
        bool after = false;
        // Columns are scanned left to right. Once one shows N/A, each later cell is disabled with
        // cause "RNZone[z]". Cells before that which this same cause had disabled are enabled
        // again; cells disabled for any other reason are left alone.
        for (int col = 1; col <= int(columns.size()); ++col) {
            const QString key = WLe10State::CellKey(grid, col, zone);
            if (after) {
                if (state.IsCellEnabled(grid, col, zone)) state.SetCell(grid, col, zone, false, cause);
            } else if (!state.IsCellEnabled(grid, col, zone) && state.disabledBy.value(key) == cause) {
                state.SetCell(grid, col, zone, true);
            }
            const QString name = columns[col - 1]->objectName();
            // `after` is updated after the cell is handled, so the N/A cell itself stays enabled.
            after = after || (HasDisplayRule(name) && DisplayText(ctx, name, zone, QString()) == kNA);
        }
    }
}

} // namespace

void AfterUpdate(const WLe10Context& ctx, const QString& row, int item, WLe10Effects& out)
{
    if (ctx.state.Loading) return;
    WLe10State& state = ctx.state;
    const WLe10Flags& f = state.flags;
    // Reads item 1 unless another item is given.
    const auto value = [&](const char* name, int i = 1) { return rawValue(ctx.row(QLatin1String(name)), i); };

    if (row == QLatin1String("ZoType") || row == QLatin1String("ZoLCD")) {
        // The headings depend on whether any zone is a keyswitch, so they are redone after each
        // type or LCD edit.
        SetKeyswitchHeadings(ctx);
        const bool keyswitch = keyswitchZone(ctx, item);
        const QString zones = QStringLiteral("Zones");
        // The bell and chime cells have no use on a keyswitch zone.
        for (const char* column : {"ZoBell", "ZoChim"})
            if (const int col = zoneColumn(ctx, column))
                state.SetCell(zones, col, item, !keyswitch, QStringLiteral("ZoType[%1]").arg(item));
        SetLoopTypeCells(ctx);
        if (const int forcedArm = zoneColumn(ctx, "ZoFArm"); f.Gen5 && forcedArm) {
            // Zones 1..8 belong to expander 1 and 9..16 to expander 2.
            const int expander = (item - 1) / 8 + 1;
            // On zones up to 16, the cell three columns right of ZoFArm is enabled only while that
            // zone's expander slot is empty. For example, zone 10 needs RNWZExp[2] empty.
            const bool expanderFree = item > 16 || rawValue(ctx.row("RNWZExp"), expander) == 0;
            if (forcedArm + 3 < WLe10ColumnCount(*ctx.maps.wle10, QStringLiteral("ZoLCD")))
                state.SetCell(zones, forcedArm + 3, item, item > 32 || expanderFree,
                              item > 16 ? kDisabledOnThisPanel : QStringLiteral("RNWZExp[%1]").arg(expander));
        }
        out.refresh << QStringLiteral("Zones");
    } else if (row == QLatin1String("CoProt")) {
        afterProtocolChange(ctx, item, out);
    } else if (row == QLatin1String("SyPartEn")) {
        // 0 = partitions enabled, shown as a fourth column of the users grid.
        const bool on = value("SyPartEn") == 0;
        // The form redraws its controls only when the partition setting differs from what it
        // shows.
        if (on != state.PartitionsOn) out.refresh << QStringLiteral("RefreshPanelControls");
    } else if (row == QLatin1String("GeNMTiOut_HH") || row == QLatin1String("GeNMTiOut_MM")) {
        if (!state.NewTimers) return;
        TParameter& hh = ctx.row("GeNMTiOut_HH");
        TParameter& mm = ctx.row("GeNMTiOut_MM");
        const int h = value("GeNMTiOut_HH"), m = value("GeNMTiOut_MM");
        // The hours and minutes together may not pass 4320 minutes. Example: setting 72 hours with
        // 30 minutes cuts the minutes to 0.
        if (row == QLatin1String("GeNMTiOut_HH") && h * 60 <= kNoMotionLimit && kNoMotionLimit < h * 60 + m)
            writeText(mm, 1, QString::number(kNoMotionLimit - h * 60));
        else if (row == QLatin1String("GeNMTiOut_MM") && h * 60 + m > kNoMotionLimit) {
            writeText(mm, 1, QStringLiteral("0"));
            writeText(hh, 1, QString::number(hh.MaxValue));
        }
        ctx.data.ParData->Modified = true;
        out.refresh << QStringLiteral("GeNMTiOut_HH") << QStringLiteral("GeNMTiOut_MM");
    } else if (row == QLatin1String("CoSDC_TOutM")) {
        const int max = ctx.row("CoSDC_TOut").MaxValue;
        const int m = value("CoSDC_TOutM"), s = value("CoSDC_TOutS");
        // The total seconds may not pass CoSDC_TOut's MaxValue. With 0 minutes, the seconds are
        // raised to the state's minimum.
        if (m * 60 <= max && max < m * 60 + s)
            writeText(ctx.row("CoSDC_TOutS"), 1, QString::number(max - m * 60));
        else if (m == 0 && s < state.sdcTimeoutMinValue)
            writeText(ctx.row("CoSDC_TOutS"), 1, QString::number(state.sdcTimeoutMinValue));
        ctx.data.ParData->Modified = true;
        out.refresh << QStringLiteral("CoSDC_TOutS");
    } else if (row == QLatin1String("SySCOTimeM")) {
        TParameter& s = ctx.row("SySCOTimeS");
        const auto [low, high] = cutOffSeconds(readText(ctx.row(row), 1).toInt());
        const int seconds = readText(s, 1).toInt();
        // Seconds are clamped to the new limits: setting 20 minutes forces 0 seconds.
        if (seconds < low || seconds > high) writeText(s, 1, QString::number(std::clamp(seconds, low, high)));
        out.refresh << QStringLiteral("SySCOTimeS");
    } else if (row == QLatin1String("SyWIATimeH") || row == QLatin1String("SyWIAFirTimeH")) {
        TParameter& minutes = ctx.row(row == QLatin1String("SyWIATimeH") ? "SyWIATimeM" : "SyWIAFirTimeM");
        // 0 hours raises minutes below 12 to 12, matching the limit SelectCell sets.
        if (readText(ctx.row(row), 1).toInt() == 0 && readText(minutes, 1).toInt() < 12)
            writeText(minutes, 1, QStringLiteral("12"));
        out.refresh << minutes.objectName();
    } else if (row == QLatin1String("SyGaCode") || row == QLatin1String("SyGardCdCo")) {
        ApplyValueEnabling(ctx, row);
        out.refresh << QStringLiteral("Users");
    } else if (row == QLatin1String("SySiType")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("SyTrbTones")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("SyStanTy")) {
        ApplyValueEnabling(ctx, row);
        RerunZoneColumnEnabling(ctx);
        out.refresh << QStringLiteral("Zones");
    } else if (row == QLatin1String("InAutoApn")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("InCPID")) {
        // The CP ID changes both the identity and the address that the form uses; the password
        // changes the identity only.
        out.identityChanged = out.addressChanged = true;
    } else if (row == QLatin1String("InEPWord")) {
        out.identityChanged = true;
    } else if (row == QLatin1String("EvVDGR1")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("EvTWARep")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("DeHACon")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("FaMulLangFeat")) {
        ApplyValueEnabling(ctx, row);
    } else if (row == QLatin1String("FaMod_SV")) {
        // Module r's supervision (0 = supervised) enables the PGM rows of that module.
        SetZonePgmRows(ctx, item, value("FaMod_SV", item) == 0, QStringLiteral("FaMod_SV[%1]").arg(item));
        SetLoopTypeCells(ctx);
        RerunZoneColumnEnabling(ctx);
        out.refresh << QStringLiteral("ZE_PGM") << QStringLiteral("Zones");
    } else if (row == QLatin1String("FaCMS_R") || row == QLatin1String("FaQuickReg")) {
        // The protocol list of the current communication row depends on both.
        if (row == QLatin1String("FaCMS_R")) SetAccountColumnEnabling(ctx);
        out.refresh << QStringLiteral("Commun.SelectCell");
    } else if (row == QLatin1String("FaFreq")) {
        // The channel text depends on the band, so it is redrawn; the stored index is not
        // converted.
        out.refresh << QStringLiteral("FaRfFr");
    } else if (row == QLatin1String("SyTeDeTy") || row == QLatin1String("SyTeSeLCD")) {
        out.refresh << QStringLiteral("SyTeRaMax") << QStringLiteral("SyTeRaMin");
    }
    // A zone's registered number or its LED option may put "N/A" before its other wireless zone
    // cells; no other edit changes which cells read "N/A", so only that zone is looked at again.
    if (item > 0 && (row == QLatin1String("RNZone") || wirelessZoneColumns(ctx).contains(ctx.maps.wle10->Param(row))))
        setNotApplicableCellsOfZones(ctx, item, item);
}

namespace {

// The enabling that follows the value of one field, by that field. Each rule names its field as
// the reason of what it disables.
using ValueEnablingRule = void (*)(const WLe10Context&, const QString& row);

// Single fields keep their value in item 1.
int fieldValue(const WLe10Context& ctx, const QString& row) { return rawValue(ctx.row(row), 1); }

void guardCodeEnabling(const WLe10Context& ctx, const QString&)
{
    WLe10State& state = ctx.state;
    const QString code = QStringLiteral("SyGaCode"), codeOption = QStringLiteral("SyGardCdCo");
    // GardCdCo is enabled only when SyGaCode is 1. GardCdEv also needs GardCdCo shown and enabled,
    // with SyGardCdCo at 0.
    state.Enable(QStringLiteral("GardCdCo"), fieldValue(ctx, code) == 1, code);
    const bool evOn = state.IsVisible(QStringLiteral("GardCdCo")) && state.IsEnabled(QStringLiteral("GardCdCo")) &&
                      fieldValue(ctx, codeOption) == 0;
    // The reason names whichever field switched the event box off.
    const QString evReason = state.IsEnabled(QStringLiteral("GardCdCo")) ? codeOption : code;
    state.Enable(QStringLiteral("GardCdEv"), evOn, evReason);
    // The users-grid passcode cell at column 2, row 31 is editable only while the event box is
    // off, and never in the US edition.
    state.SetCell(QStringLiteral("Users"), 2, 31, !evOn && !USEdition, evOn ? codeOption : kDisabledOnThisPanel);
}

void sirenTypeEnabling(const WLe10Context& ctx, const QString& row)
{
    const int v = fieldValue(ctx, row);
    // The camera trigger applies only to siren values 1 and 3.
    ctx.state.Enable(QStringLiteral("DeCamTrig"), v == 1 || v == 3, row);
}

void troubleTonesEnabling(const WLe10Context& ctx, const QString& row)
{
    const bool on = fieldValue(ctx, row) == 0;
    ctx.state.Enable(QStringLiteral("TelTrblTon"), on, row);
    ctx.state.Enable(QStringLiteral("FirTrTones"), on, row);
}

void standardTypeEnabling(const WLe10Context& ctx, const QString& row)
{
    WLe10State& state = ctx.state;
    const int v = fieldValue(ctx, row);
    // SyT014A is enabled only if it is shown; it is enabled for standard value 1.
    if (state.IsVisible(QStringLiteral("SyT014A"))) state.Enable(QStringLiteral("SyT014A"), v == 1, row);
    state.Enable(QStringLiteral("SyShoTrou"), v == 0 || v == 3, row);
    // The BS8243 line by its name: the lists of the panel kinds order their lines differently.
    const int line = ctx.row(row).FindLookUpValue(v);
    const bool bs8243 = line >= 0 && ctx.row(row).GetLookUpName(line) == msges(34);
    state.Enable(QStringLiteral("BS8243Grp"), bs8243, row);
    state.Enable(QStringLiteral("SyDisByCode"), bs8243, row);
}

void autoApnEnabling(const WLe10Context& ctx, const QString& row)
{
    // The APN fields are enabled unless the AutoApn box is enabled and set to 1.
    const bool off = !(ctx.state.IsEnabled(QStringLiteral("AutoApn")) && fieldValue(ctx, row) == 1);
    for (const char* name : {"InApn", "InUsName", "InPWord"}) ctx.state.Enable(QLatin1String(name), off, row);
}

void videoTamperEnabling(const WLe10Context& ctx, const QString& row)
{
    ctx.state.Enable(QStringLiteral("CoVM_Rep_Tamp"), fieldValue(ctx, row) == 0, row);
}

void twoWayAudioEnabling(const WLe10Context& ctx, const QString& row)
{
    ctx.state.Enable(QStringLiteral("EvTWATime"), fieldValue(ctx, row) == 0, row);
}

void homeAutomationEnabling(const WLe10Context& ctx, const QString& row)
{
    const bool on = fieldValue(ctx, row) == 0;
    for (const char* name : {"HAGrp", "DeHaTone", "HA"}) ctx.state.Enable(QLatin1String(name), on, row);
}

void languageFeatureEnabling(const WLe10Context& ctx, const QString& row)
{
    WLe10State& state = ctx.state;
    // Type 15 keeps the language boxes on whatever the value.
    const bool on = fieldValue(ctx, row) == 0 || state.flags.Type15;
    state.Enable(QStringLiteral("SyFaCurDef"), on, row);
    const bool alMem = state.flags.Gen5 && state.IsVisible(QStringLiteral("SyAlMemRes"));
    state.Enable(QStringLiteral("SyLangNew"), on || alMem, row);
    // With the alarm memory field shown on Gen5, SyLangNew stays on and SyFaCurDef is hidden.
    if (alMem) state.Show(QStringLiteral("SyFaCurDef"), false);
}

// The table is shared by ApplyValueEnabling, for one field, and ApplyValueEnablingOfImage, for all
// fields.
const std::vector<std::pair<QString, ValueEnablingRule>>& valueEnablingRules()
{
    static const std::vector<std::pair<QString, ValueEnablingRule>> rules{
        {QStringLiteral("SyGaCode"), guardCodeEnabling},     {QStringLiteral("SyGardCdCo"), guardCodeEnabling},
        {QStringLiteral("SySiType"), sirenTypeEnabling},     {QStringLiteral("SyTrbTones"), troubleTonesEnabling},
        {QStringLiteral("SyStanTy"), standardTypeEnabling},  {QStringLiteral("InAutoApn"), autoApnEnabling},
        {QStringLiteral("EvVDGR1"), videoTamperEnabling},    {QStringLiteral("EvTWARep"), twoWayAudioEnabling},
        {QStringLiteral("DeHACon"), homeAutomationEnabling}, {QStringLiteral("FaMulLangFeat"), languageFeatureEnabling},
    };
    return rules;
}

} // namespace

void ApplyValueEnabling(const WLe10Context& ctx, const QString& row)
{
    // Only the first matching rule runs; a row with no rule changes nothing.
    for (const auto& [name, rule] : valueEnablingRules())
        if (name == row) {
            rule(ctx, row);
            return;
        }
}

void ApplyValueEnablingOfImage(const WLe10Context& ctx)
{
    // Needs a loaded image. Fields missing from this panel's map are skipped, and every
    // communication row's cells are then set.
    if (!ctx.data.ParData->hasBuffer()) return;
    for (const auto& [name, rule] : valueEnablingRules())
        if (ctx.maps.wle10->Param(name)) rule(ctx, name);
    TParameter& protocol = ctx.row("CoProt");
    for (int item = 1; item <= protocol.ItemCount; ++item) SetCommunRowCells(ctx, item);
}

void SetCommunRowCells(const WLe10Context& ctx, int item)
{
    WLe10State& state = ctx.state;
    const int protocol = rawValue(ctx.row("CoProt"), item);
    const bool gprs = state.IsVisible(QStringLiteral("GPRSPan"));
    const bool lanOrWifi = state.IsVisible(QStringLiteral("LANPan")) || state.IsVisible(QStringLiteral("WiFiPan"));
    // With the CMS option shown and set on Gen5, the account column is disabled for every row.
    const bool cms = state.flags.Gen5 && state.IsVisible(QStringLiteral("FaCMS_R")) && rawValue(ctx.row("FaCMS_R"), 1) == 1;
    const QString grid = QStringLiteral("Commun");
    const QString because = QStringLiteral("CoProt[%1]").arg(item);
    // Channel 1's telephone number stays disabled whatever its protocol.
    if (item == 1) state.SetCell(grid, 1, item, false, kDisabledOnThisPanel);
    else state.SetCell(grid, 1, item, protocol != 5, because);
    state.SetCell(grid, 3, item, (gprs && !simpleProtocol(protocol)) || (protocol == 5 && lanOrWifi), because);
    state.SetCell(grid, 4, item, protocol != 6 && !cms, cms ? QStringLiteral("FaCMS_R") : because);
    state.SetCell(grid, 5, item, protocol != 6 && item != 1, item == 1 ? kDisabledOnThisPanel : because);
    // Protocol 6 disables columns 4..6. Row 1's column 5 stays disabled whatever its protocol.
    state.SetCell(grid, 6, item, protocol != 6, because);
}

void SetLoopTypeCells(const WLe10Context& ctx)
{
    const int swing = zoneColumn(ctx, "ZoSwing");
    if (!swing) return;
    // Only zones 1..8 can have a fixed loop type, so only their cells in the swinger column are
    // set.
    for (int zone = 1; zone <= 8; ++zone)
        ctx.state.SetCell(QStringLiteral("Zones"), swing, zone, !(keyswitchZone(ctx, zone) && loopTypeFixed(ctx, zone)),
                          QStringLiteral("ZoType[%1]").arg(zone));
}

// Covers every zone of the wireless grid.
void SetNotApplicableCells(const WLe10Context& ctx) { setNotApplicableCellsOfZones(ctx, 1, std::numeric_limits<int>::max()); }

void SetZonePgmRows(const WLe10Context& ctx, int module, bool on, const QString& because)
{
    WLe10State& state = ctx.state;
    const QString grid = QStringLiteral("ZE_PGM");
    // The fixed column is not counted.
    const int columns = WLe10ColumnCount(*ctx.maps.wle10, QStringLiteral("SyPGM_TO2")) - 1;
    // Module m owns rows 2m-1 and 2m: module 2 owns rows 3 and 4.
    for (int r : {2 * module - 1, 2 * module})
        for (int col = 1; col <= columns; ++col) state.SetCell(grid, col, r, on, because);
    // The grid itself is enabled while it has a row to set; a cell names its own cause.
    state.Enable(grid, FirstZonePgmRow(ctx) > 0);
}

int FirstZonePgmRow(const WLe10Context& ctx)
{
    // A row with no record counts as enabled, because cellEnabled falls back to true.
    for (int r = 1; r <= ctx.row("SyPGM_TO2").ItemCount; ++r)
        if (cellEnabled(ctx.state, QStringLiteral("ZE_PGM"), 1, r)) return r;
    return 0;
}

void SetKeyswitchHeadings(const WLe10Context& ctx)
{
    bool anyKeyswitch = false;
    // One keyswitch zone is enough to change both headings.
    for (int zone = 1; zone <= ctx.row("ZoType").ItemCount; ++zone) anyKeyswitch |= keyswitchZone(ctx, zone);
    const QString armName = ctx.row("ZoFArm").ParamName, swingName = ctx.row("ZoSwing").ParamName;
    ctx.state.labelText.insert(QStringLiteral("Zones.ZoFArm"), anyKeyswitch ? armName + u'/' + msges(23) : armName);
    ctx.state.labelText.insert(QStringLiteral("Zones.ZoSwing"), anyKeyswitch ? swingName + u'/' + msges(24) : swingName);
}

void SetAccountColumnEnabling(const WLe10Context& ctx)
{
    WLe10State& state = ctx.state;
    const bool cms = state.flags.Gen5 && state.IsVisible(QStringLiteral("FaCMS_R")) && rawValue(ctx.row("FaCMS_R"), 1) == 1;
    TParameter& protocol = ctx.row("CoProt");
    // Column 4 of each row is enabled unless CMS is set or the row's protocol is 6.
    for (int item = 1; item <= protocol.ItemCount; ++item)
        state.SetCell(QStringLiteral("Commun"), 4, item, !cms && rawValue(protocol, item) != 6,
                      cms ? QStringLiteral("FaCMS_R") : QStringLiteral("CoProt[%1]").arg(item));
}

// ---- Display

namespace {

// The rows whose shown text a rule may change; every other row shows its stored text. Checked
// first, since every cell of every grid asks on each refresh.
// The display rules by the rows they serve, looked up once per cell: the registered numbers and
// the wireless zone columns fill most cells of the big grids.
enum class DisplayGroup { None, RegisteredNumber, DeviceType, WirelessZone, Other };

DisplayGroup displayGroupOf(const QString& row)
{
    // Built once. Rows starting with "CoEvGO" are not listed and are matched by prefix below.
    static const QHash<QString, DisplayGroup> groups = [] {
        QHash<QString, DisplayGroup> g;
        for (const char* name : {"ZoCaZoAsn", "DeHASch", "PrRTON", "FaRfFrOff", "FaPin", "FaSN", "CoAccount",
                                 "GeNMTiOut_MM", "CoSDC_TOutS", "CoSDC_TOutM", "SySCOTimeS", "FaRfFr", "SyTeRaMax",
                                 "SyTeRaMin", "UserCode", "UserPart", "TranPart", "ZoSwing", "ZoFArm", "DeKFType"})
            g.insert(QLatin1String(name), DisplayGroup::Other);
        for (const char* name : {"ZoLED", "ZoSens", "ZoPCou", "ZoSensLH", "ZoAlDe", "ZoAlDelNF", "ZoMwSens", "ZoPosSens",
                                 "ZoAmDet", "ZoCamNu"})
            g.insert(QLatin1String(name), DisplayGroup::WirelessZone);
        for (const RnGrid& rn : kRnGrids) g.insert(QLatin1String(rn.row), DisplayGroup::RegisteredNumber);
        g.insert(QStringLiteral("RegDType"), DisplayGroup::DeviceType);
        return g;
    }();
    // A grid shows a column's cells one after another: the row asked last is mostly asked again.
    thread_local QString lastRow;
    thread_local DisplayGroup lastGroup = DisplayGroup::None;
    // A one-entry cache per thread; a grid asks for one column's cells in a row.
    if (row == lastRow) return lastGroup;
    const auto found = groups.constFind(row);
    lastGroup = found != groups.cend()                      ? *found
                : row.startsWith(QLatin1String("CoEvGO")) ? DisplayGroup::Other
                                                          : DisplayGroup::None;
    lastRow = row;
    return lastGroup;
}

} // namespace

bool HasDisplayRule(const QString& row) { return displayGroupOf(row) != DisplayGroup::None; }

QString DisplayText(const WLe10Context& ctx, const QString& row, int item, const QString& stored)
{
    const DisplayGroup group = displayGroupOf(row);
    // No rule, or a load in progress, shows the stored text.
    if (group == DisplayGroup::None || ctx.state.Loading) return stored;
    const WLe10Flags& f = ctx.state.flags;
    if (group == DisplayGroup::WirelessZone) {
        TParameter& numbers = ctx.row(QStringLiteral("RNZone"));
        // Zones past the RNZone count show their stored text.
        if (item > numbers.ItemCount) return stored;
        const QString text = wirelessZoneText(ctx, numbers, row, item);
        return text.isNull() ? stored : text;
    }
    if (group == DisplayGroup::DeviceType) {
        // The type column names the device its row's number registers; an empty slot names none.
        const uint32_t n = numberOf(stored);
        // An empty slot names no device. Older numbers whose top hex digit is F are looked up with
        // that digit cleared.
        return n == 0 ? QString() : DeviceTypeName(ctx, f.Gen5 || (n >> 28) != 0xF ? n : n & 0x0FFFFFFF);
    }
    if (group == DisplayGroup::RegisteredNumber) {
        const uint32_t n = numberOf(stored);
        // The wireless siren shows "Not Registered" when empty or when its top byte is 0xF0 or
        // more.
        if (row == QLatin1String("RNWLSyren") && (n == 0 || (n >> 24) >= 0xF0)) return msges(4);
        // An empty keyfob slot is called "Not Registered" only while the monitor is hidden.
        const bool enrolling = row == QLatin1String("RNKFob") && ctx.state.monitorTimeForm;
        if (!newRegistration(f) && stored.isEmpty() && !enrolling) return msges(4);
        // Older panels show a leading F as 0: "F1100000" shows "01100000".
        if (!f.Gen5 && stored.startsWith(u'F')) return QStringLiteral("0") + stored.mid(1);
        return stored;
    }
    if (row == QLatin1String("ZoCaZoAsn")) {
        QStringList zones;
        // "00000C03" shows "3,12".
        for (int z : assignedZones(numberOf(stored))) zones << QString::number(z);
        return zones.join(u',');
    }
    if (row == QLatin1String("DeHASch")) return ScheduleDigits(ctx.row(row), item);
    if (IsFactoryDisplayRow(row)) {
        const QString shown = FactoryDisplayText(row, item, stored);
        return shown.isNull() ? stored : shown;
    }
    if (stored.isEmpty()) {
        if (row == QLatin1String("CoAccount") && !ctx.state.IsVisible(QStringLiteral("SMSCeGrp")))
            return QStringLiteral("00000000");
        if (row.startsWith(QLatin1String("CoEvGO"))) return ctx.row(row).GetLookUpName(2);
    }
    if (row == QLatin1String("GeNMTiOut_MM")) return twoDigits(stored);
    if (row == QLatin1String("CoSDC_TOutS") || row == QLatin1String("CoSDC_TOutM"))
        return ctx.state.IsEnabled(QStringLiteral("SDC_TOutMM")) ? (row.endsWith(u'S') ? twoDigits(stored) : stored)
                                                                   : QString();
    if (row == QLatin1String("SySCOTimeS")) return twoDigits(stored);
    if (row == QLatin1String("FaRfFr")) {
        const int b = band(ctx);
        const int raw = rawValue(ctx.row(row), 1);
        // Odd serials on bands 0 and 1 add the lower limit, so band 1 with raw 0 shows 7.
        // Otherwise the table entry is shown, or the stored text when the index is outside the
        // table.
        if (oddSerial(ctx) && b <= 1) return QString::number(raw + channelLimits(b).first);
        const QList<int> table = channelTable(b, oddSerial(ctx));
        return raw >= 0 && raw < table.size() ? QString::number(table[raw]) : stored;
    }
    if (row == QLatin1String("SyTeRaMax") || row == QLatin1String("SyTeRaMin")) {
        // Read from the byte itself: 0x8A shows -10, or 14 in Fahrenheit.
        const int c = celsiusOfByte(parByte(ctx, ctx.row(row).Address));
        return QString::number(fahrenheit(ctx) ? toFahrenheit(c) : c);
    }
    // In the US edition a disabled passcode cell shows stars.
    if (row == QLatin1String("UserCode") && USEdition && !cellEnabled(ctx.state, QStringLiteral("Users"), 2, item))
        return QStringLiteral("****");
    if (row == QLatin1String("UserPart") || row == QLatin1String("TranPart")) {
        // The fixed users: telecontrol and two-way audio in no partition, guard and installer in all.
        if (item == 29 || item == 30) return ctx.row("UserPart").GetLookUpName(0);
        if (item == 31 || item == 32) return ctx.row("UserPart").GetLookUpName(7);
    }
    if (row == QLatin1String("DeKFType")) {
        // Each keyfob's type is named from its own list, not the list of the last cell entered.
        const QString name = nameOfValue(keyfobTypeList(ctx, item), rawValue(ctx.row(row), item));
        return name.isNull() ? stored : name;
    }
    if (row == QLatin1String("ZoSwing") || row == QLatin1String("ZoFArm")) {
        // Only keyswitch zones are renamed, and a fixed loop type keeps its stored text.
        if (!keyswitchZone(ctx, item) || (row == QLatin1String("ZoSwing") && loopTypeFixed(ctx, item))) return stored;
        const int v = rawValue(ctx.row(row), item);
        if (row == QLatin1String("ZoSwing")) return descName(15 + v);
        // Gen5 counts down from Momentary and others up from Latching, matching the lists
        // SelectCell offers.
        return descName(f.Gen5 ? 18 - v : 17 + v);
    }
    return stored;
}

// ---- Rules the form calls by themselves

void ClearAccountGroups(const WLe10Context& ctx, int item, WLe10Effects& out)
{
    if (ctx.state.Loading || item < 1) return;
    TParameter& p = ctx.row("EvAccG1");
    QByteArray unused;
    // Both bytes at the item's address are zeroed; during a load, or for an item below 1, nothing
    // changes.
    const int address = p.GetAddress(item, unused);
    parByte(ctx, address) = 0;
    parByte(ctx, address + 1) = 0;
    ctx.data.ParData->Modified = true;
    out.refresh << QStringLiteral("EvAccGrGrd");
}

void DisableSchedule(const WLe10Context& ctx, const QString& row, WLe10Effects& out)
{
    if (ctx.state.Loading) return;
    // Only the first byte at the row's Address is zeroed.
    parByte(ctx, ctx.row(row).Address) = 0;
    ctx.data.ParData->Modified = true;
    out.refresh << row;
}

QHash<QString, QList<int>> RegistrationMarks(const WLe10Context& ctx, const QList<std::pair<int, int>>& changed)
{
    QHash<QString, QList<int>> marks;
    WLe10State& state = ctx.state;
    // The copy is zeroed first, so older registration returns with no marks and a clear copy.
    state.registrationCopy.fill(0);
    if (!newRegistration(state.flags)) return marks;
    const int base = ctx.row("RNZone").Address;
    const QByteArray& reference = ctx.data.ReferenceImage;
    for (const RnGrid& g : kRnGrids) {
        TParameter& p = ctx.row(QLatin1String(g.row));
        const int step = p.ItemOffset > 0 ? p.ItemOffset : 4;
        for (int item = 1; item <= p.ItemCount; ++item) {
            QByteArray unused;
            const int address = p.GetAddress(item, unused);
            // Slots are counted from the RNZone base in steps of ItemOffset, or 4 when it is 0.
            // Only slots 0..79 are considered.
            const int k = (address - base) / step;
            if (address < base || k >= 80) continue;
            const bool isChanged = std::any_of(changed.begin(), changed.end(), [&](const std::pair<int, int>& r) {
                // A slot is changed when any of its four bytes lies in a changed range.
                return address <= r.second && address + 3 >= r.first;
            });
            bool pending = false;
            // Type 15 keeps a slot pending while the reference's fourth byte is above 15 or the
            // image's fourth byte is 0xF0 or more.
            if (!isChanged && state.flags.Type15)  // not taken by the panel yet, or stored with a leading F
                pending = (address + 3 < reference.size() && uint8_t(reference[address + 3]) > 15) ||
                          parByte(ctx, address + 3) >= 0xF0;
            else if (!isChanged)
                pending = parByte(ctx, 997 + k / 8 + 1) & (1 << (k % 8));
            if (!isChanged && !pending) continue;
            // The copy sets the same bit at index k/8 + 1, so slot 10 sets bit 2 of
            // registrationCopy[2].
            state.registrationCopy[k / 8 + 1] |= uint8_t(1 << (k % 8));
            marks[QLatin1String(g.grid)] << item;
        }
    }
    return marks;
}

QList<std::pair<int, int>> RegistrationChangedRanges(const WLe10Context& ctx)
{
    QList<std::pair<int, int>> ranges;
    const TDataInfo* image = ctx.data.ParData;
    if (!image->hasBuffer()) return ranges;
    const uint8_t* bytes = image->Buffer();
    const QByteArray& reference = ctx.data.ReferenceImage;
    // Bytes past the shorter of the image and the reference count as unchanged; with no reference
    // the loop does not run.
    const int compared = std::min(image->bufferSize(), int(reference.size()));  // beyond: unchanged
    for (auto [first, last] : registrationAreas(ctx.state.flags.Gen5)) {
        last = std::min(last, compared - 1);
        int run = -1;
        for (int address = first; address <= last; ++address) {
            // Runs of differing bytes become inclusive ranges: bytes 10, 11 and 12 give {10,12}.
            const bool differs = bytes[address] != uint8_t(reference[address]);
            if (differs && run < 0) run = address;
            if (!differs && run >= 0) {
                ranges.push_back({run, address - 1});
                run = -1;
            }
        }
        // A run still open at the end of an area closes at that area's last compared byte.
        if (run >= 0) ranges.push_back({run, last});
    }
    return ranges;
}

TDownloadItems PeripheralSerialLines(const WLe10Context& ctx, const QHash<QString, QList<int>>& marks)
{
    std::map<int, int> lengthAt;  // by address; a slot two rows share is sent once
    for (const RnGrid& g : kRnGrids) {
        const QList<int> items = marks.value(QLatin1String(g.grid));
        if (items.isEmpty()) continue;
        TParameter& p = ctx.row(QLatin1String(g.row));
        for (int item : items) {
            QByteArray unused;
            // emplace keeps the first length for an address, so a slot two rows share is sent
            // once; the map also sorts the runs by address.
            lengthAt.emplace(p.GetAddress(item, unused), p.GetByteLength());
        }
    }
    TDownloadItems items;
    for (const auto& [address, length] : lengthAt) items << TDownloadItem::Run(address, length);
    return items;
}

/*
 * Turns the name image's device registration records into the rows of the "Registered Devices"
 * grid, and reads device status bytes and device type tables for that grid. RegisteredDeviceRows
 * walks the records in slot order, finds each slot's category from the descriptor byte ends the
 * input gives, and skips empty or excluded slots. DeviceTypeName feeds the AC column of each type
 * 10/15 row. RegistrationSlotInUse is the form-backed test a caller can put in the input's
 * slotInUse.
 */
#include "core/RegisteredDevices.h"

#include "core/FormFieldWalk.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"

#include <QtEndian>

namespace {

// A line "name=low-high" of a device-type table.
struct DeviceTypeRange {
    int low = 0;
    int high = 0;
    QString name;
};

// Splits at the last '=' and needs exactly one '-' after it, so a line with a second dash is
// dropped. Base 0 reads hex: "GAS=0x20-0x2F" gives low 32, high 47, name "GAS".
std::vector<DeviceTypeRange> parseTypeRanges(const QStringList& table)
{
    std::vector<DeviceTypeRange> ranges;
    for (const QString& line : table) {
        const qsizetype eq = line.lastIndexOf(u'=');
        const qsizetype dash = eq < 0 ? -1 : line.indexOf(u'-', eq + 1);
        if (dash < 0 || line.indexOf(u'-', dash + 1) >= 0) continue;
        bool okLow = false, okHigh = false;
        const int low = QStringView(line).sliced(eq + 1, dash - eq - 1).trimmed().toInt(&okLow, 0);
        const int high = QStringView(line).sliced(dash + 1).trimmed().toInt(&okHigh, 0);
        if (okLow && okHigh) ranges.push_back({low, high, line.left(eq).trimmed()});
    }
    return ranges;
}

// The tables are read for every registered row of every refresh: each is parsed once while it
// stays the same list.
const std::vector<DeviceTypeRange>& typeRangesOf(const QStringList& table)
{
    // One entry per table seen on this thread, at most four, the oldest dropped first; a table
    // matches when it shares the cached list's data or compares equal.
    struct Parsed {
        QStringList source;
        std::vector<DeviceTypeRange> ranges;
    };
    thread_local std::vector<Parsed> cache;
    for (const Parsed& parsed : cache)
        if (parsed.source.isSharedWith(table) || parsed.source == table) return parsed.ranges;
    if (cache.size() >= 4) cache.erase(cache.begin());
    cache.push_back({table, parseTypeRanges(table)});
    return cache.back().ranges;
}

} // namespace

// Type 6/11 reads the two low bits as a battery level: 0x00 is low, while 0x01, 0x02 and 0x03 are
// not.
bool DeviceLowBattery(unsigned panelType, uint8_t statusByte0)
{
    if (panelType == 10 || panelType == 15) return statusByte0 & 0x01;
    return (statusByte0 & 0x03) == 0;
}

bool DeviceACLoss(unsigned panelType, uint8_t statusByte0)
{
    return (panelType == 10 || panelType == 15) && (statusByte0 & 0x02);
}

// The first range holding `code` wins, with both ends included; an empty string means no range
// holds it.
QString DeviceTypeName(const QStringList& ranges, int code)
{
    for (const DeviceTypeRange& range : typeRangesOf(ranges))
        if (code >= range.low && code <= range.high) return range.name;
    return {};
}

// Each record j takes category c, the first whose end passes j x L, and a running number within c.
// The number still counts slots that are skipped, so a row's number is its slot in the category.
std::vector<TRegisteredDeviceRow> RegisteredDeviceRows(const TRegisteredDevicesInput& in)
{
    const bool v10 = in.panelType == 10 || in.panelType == 15;
    // Here feature 17 counts only for type 10 panels.
    const bool f17 = in.feature17 && in.panelType == 10;
    const bool sirensApply = f17 && in.feature23;
    // A zone offset of zero or less falls back to 16.
    const int L = in.zoneOffset > 0 ? in.zoneOffset : 16;

    // The categories' ends, in descriptor bytes (record j lies at j x L).
    std::array<int, 7> ends{};
    // The 32 zone records come first: with L = 16, zones end at 512, and 8 keyfobs of offset 16
    // end at 640. That makes records 32..39 keyfobs.
    ends[0] = 32 * L;
    ends[1] = ends[0] + (v10 ? in.keyfobs.bytes() : in.keyfobSlotsV6 * in.keyfobs.offset);
    ends[2] = ends[1] + in.keypads.bytes();
    ends[3] = ends[2] + in.smartkeys.bytes();
    ends[4] = ends[3] + in.smartkeys.offset + (v10 && sirensApply ? in.sirens.bytes() : 0);
    ends[5] = v10 ? ends[4] + in.repeaters.bytes() : L * in.registrationCount;
    // A sentinel end, so a record past every category lands in category 6, the expanders, because
    // the search stops at 6.
    ends[6] = 1 << 30;

    int records = in.registrationCount;
    if (v10) {
        records = in.keyfobs.count + in.keypads.count + in.smartkeys.count + in.repeaters.count + 33;
        if (f17 && in.feature20) records += (sirensApply ? in.sirens.count : 0) + in.expanders.count;
    }

    std::vector<TRegisteredDeviceRow> rows;
    int category = -1, number = 0;
    for (int j = 0; j < records; ++j) {
        int c = 0;
        while (c < 6 && j * L >= ends[c]) ++c;
        if (c != category) {
            category = c;
            number = 0;
        }
        ++number;
        // The category search uses steps of L, but the record's bytes are read in steps of
        // recordLength; a record that runs past the data is left out.
        const int at = j * in.recordLength;
        if (at < 0 || at + 4 > in.records.size()) continue;
        const quint32 value = qFromLittleEndian<quint32>(in.records.constData() + at);
        const uint8_t byte3 = uint8_t(value >> 24);
        // A zero record and the reserved high values of byte 3 are left out; which values count
        // depends on feature 17.
        if (value == 0) continue;
        if (byte3 > 239 && !f17) continue;
        if (byte3 == 252 && f17) continue;
        const auto kind = TDeviceCategory(c);
        // The form is asked only on type 10 with features 17 and 27, and only when a test was
        // given.
        if (in.panelType == 10 && f17 && in.feature27 && in.slotInUse && !in.slotInUse(kind, number)) continue;

        TRegisteredDeviceRow row;
        row.record = j;
        row.category = kind;
        row.number = number;
        const QString& name = in.names[size_t(c)];
        // A siren past the configured siren count gets the bare category name and no descriptor.
        const bool numbered = kind != TDeviceCategory::Siren || (sirensApply && number <= in.sirens.count);
        row.title = numbered ? name + u' ' + QString::number(number) : name;
        row.showDescriptor = numbered;
        // Other categories shift by zoneDescriptorCount - 31; the default 32 gives j + 1, the same
        // as zones.
        row.descriptorItem = kind == TDeviceCategory::Zone ? j + 1 : j + (in.zoneDescriptorCount - 31);
        row.statusItem = j + 1;
        row.sirenStatusItem = kind == TDeviceCategory::Siren && f17 && !in.feature20 ? j + 9 : j + 1;

        const bool smartkey = kind == TDeviceCategory::Smartkey, keyfob = kind == TDeviceCategory::Keyfob;
        row.empty[3] = row.empty[4] = smartkey;
        row.empty[5] = keyfob || smartkey;
        row.empty[6] = kind != TDeviceCategory::Zone;
        bool acShown = kind == TDeviceCategory::Expander;
        if (v10) {
            // The device type code is bits 20..27 of the record, looked up in the type table.
            const QString type = DeviceTypeName(in.deviceTypeRanges, int(value >> 20 & 0xFF));
            acShown = acShown || (kind == TDeviceCategory::Zone && type == u"GAS" && (value >> 20 & 0xFF) != 234)
                      || (kind == TDeviceCategory::Siren && !f17) || kind == TDeviceCategory::Repeater
                      || (kind == TDeviceCategory::Keypad && in.feature9 && type == u"KYPD2W");
        }
        row.empty[7] = !acShown;
        row.empty[8] = keyfob || smartkey;
        row.empty[9] = smartkey || !f17;
        rows.push_back(row);
    }
    return rows;
}

bool RegistrationSlotInUse(const QList<FormField>& walk, const TParamMap& map, TDeviceCategory category, int number)
{
    // The registration row of each category, in the order of TDeviceCategory.
    static constexpr std::array<const char*, 7> kRows{"RNZone", "RNKFob", "RNKPad", "RNSkey", "RNWSir", "RNWLRep", "RNWZExp"};
    // The category picks the registration row parameter by its index in kRows; if the map lacks
    // it, the slot counts as unused.
    const TParameter* row = map.Param(QLatin1String(kRows[size_t(category)]));
    return row && FieldShown(walk, *row, number);
}

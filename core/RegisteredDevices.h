#pragma once
// Which rows the monitor's "Registered Devices" grid shows: the device registration records of
// the name image, one per slot, sorted into categories (zones, keyfobs, keypads, smartkeys,
// sirens, repeaters, zone expanders) with a running number per category, the slots that are
// left out, the item each row's descriptor and status cells are read at, and the status cells
// that stay empty for the device's kind; and whether the open type 10 form uses a slot. Pure
// functions; any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TParamMap;
struct FormField;

enum class TDeviceCategory { Zone, Keyfob, Keypad, Smartkey, Siren, Repeater, Expander };

struct TDeviceSlots {
    int count = 0, offset = 0;  // item count and item offset of the descriptor parameter
    int bytes() const { return count * offset; }
};

// Whether the open panel form uses device slot `number` of a category.
using TSlotInUse = std::function<bool(TDeviceCategory, int number)>;

struct TRegisteredDevicesInput {
    unsigned panelType = 10;
    bool feature9 = false, feature17 = false, feature20 = false, feature23 = false, feature27 = false;
    QByteArray records;       // the registration records (from the name image)
    int recordLength = 4;     // bytes per record
    int zoneOffset = 16;      // item offset of the zone descriptors
    TDeviceSlots keyfobs, keypads, smartkeys, sirens, repeaters, expanders;
    int keyfobSlotsV6 = 19;   // keyfob descriptors of the version-6 layout
    int registrationCount = 0;  // item count of the device type parameter
    int zoneDescriptorCount = 32;
    std::array<QString, 7> names;  // category names, in the order of TDeviceCategory
    QStringList deviceTypeRanges;  // lines NAME=0xLO-0xHI of the device type parameter
    // For a type 10 panel with features 17 and 27 and an open version-10 form: whether the form
    // uses the slot (category, running number). Unset: every slot counts as used.
    TSlotInUse slotInUse;
};

struct TRegisteredDeviceRow {
    int record = 0;  // j, from 0
    TDeviceCategory category = TDeviceCategory::Zone;
    int number = 0;       // running number within the category, from 1
    QString title;        // column 0
    bool showDescriptor = true;
    int descriptorItem = 1;  // item of the zone descriptor parameter for column 1
    int statusItem = 1;      // item of the status parameters for columns 2..9
    int sirenStatusItem = 1; // item for columns 2..5 and 7 (differs for sirens of some firmware)
    std::array<bool, 10> empty{};  // per column: left empty
};

std::vector<TRegisteredDeviceRow> RegisteredDeviceRows(const TRegisteredDevicesInput& input);

// What a wireless device reports in the first of its two status bytes (the device information
// image), read as its panel family encodes it: types 10 and 15 report a low battery in bit 0 and
// an AC loss in bit 1; types 6 and 11 use bits 0..1 for the battery alone, where 0 means low.
bool DeviceLowBattery(unsigned panelType, uint8_t statusByte0);
bool DeviceACLoss(unsigned panelType, uint8_t statusByte0);

// The name of the device type range that holds `code` ("GAS", "KYPD2W", ...), or empty.
QString DeviceTypeName(const QStringList& ranges, int code);

// Whether the open type 10/15 form, whose shown fields are `walk`, uses device slot `number` of
// `category`: the form shows that row of the category's registration grid (for a type 10 panel
// of the newer layout, only 12 smartkeys and 4 sirens, and no fifth siren slot).
bool RegistrationSlotInUse(const QList<FormField>& walk, const TParamMap& map, TDeviceCategory category, int number);

#pragma once
// Which rows the monitor's "Registered Devices" grid shows: the device registration records of
// the name image, one per slot, sorted into categories (zones, keyfobs, keypads, smartkeys,
// sirens, repeaters, zone expanders) with a running number per category, the slots that are
// left out, the item each row's descriptor and status cells are read at, and the status cells
// that stay empty for the device's kind. Pure function; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

enum class TDeviceCategory { Zone, Keyfob, Keypad, Smartkey, Siren, Repeater, Expander };

struct TDeviceSlots {
    int count = 0, offset = 0;  // item count and item offset of the descriptor parameter
    int bytes() const { return count * offset; }
};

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
    std::function<bool(TDeviceCategory, int number)> slotInUse;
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

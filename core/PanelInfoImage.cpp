/*
 * Builds the buffers that describe a connected wireless panel. It sizes the status image and marks
 * one module record as absent in the names image. BuildPanelInfo assembles the ConCPInfo block:
 * descriptor bytes copied from the parameter image, followed by the registration records, whose
 * siren records AlignRegistrationRecords may move. While doing this, it writes ItemCount or
 * Address into the version-6 map's rows StaZLCD, StaHADesc and StaRDDes, so that those rows point
 * into the block. RegisteredDevicesLayout reads the records back from ConCPInfo at StaRDDes's
 * address, so it relies on BuildPanelInfo having run first. Types 10 and 15 use the wle10 map, and
 * the other wireless types use wless.
 */
#include "core/PanelInfoImage.h"

#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/PanelStatus.h"
#include "core/RegisteredDevices.h"
#include "core/Versions.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QByteArray>
#include <algorithm>

namespace {

// BuildPanelInfo acts only for these four panel types. PrepareStatusImage uses StatusImageLength
// only for these types.
bool wirelessType(unsigned type) { return type == 6 || type == 10 || type == 11 || type == 15; }

// The bytes of `count` x `offset` from the parameter image at `address` (zeros outside it).
QByteArray imageBytes(const TDataInfo& image, int address, int length)
{
    // A negative length gives an empty array. Otherwise the result always has `length` bytes, and
    // positions outside the image stay 0. For example, starting two bytes before the end of the
    // image and reading four gives two image bytes and two zeros.
    QByteArray bytes(std::max(0, length), 0);
    for (int i = 0; i < length; ++i) {
        const int at = address + i;
        if (image.hasBuffer() && at >= 0 && at < image.bufferSize()) bytes[i] = char(image.Buffer()[at]);
    }
    return bytes;
}

// A missing parameter counts as zero items with zero offset, so a copy for it adds no bytes.
int itemCount(const TParameter* p) { return p ? p->ItemCount : 0; }
int itemOffset(const TParameter* p) { return p ? p->ItemOffset : 0; }

} // namespace

void PrepareStatusImage(TData1& data)
{
    TDataInfo& status = *data.Status;
    // Other panel types keep their current Length. The old buffer is dropped and a zero-filled one
    // of byteSize() is allocated, so no earlier status survives.
    if (wirelessType(data.PanelType)) status.Length = StatusImageLength;
    status.freeBuffer();
    status.allocateBuffer(status.byteSize(), 0);
}

void MarkHAModuleAbsent(TData1& data)
{
    // The record sits at 512 + 15 x ModuleSlot(65). A slot that puts it before 512, or a record
    // running past the end of the names image, leaves the image untouched.
    constexpr int ModuleRecordsAt = 512, ModuleRecordLength = 15, HAModuleIdentifier = 65;
    TDataInfo& names = *data.Names;
    const int at = ModuleRecordsAt + ModuleRecordLength * ModuleSlot(HAModuleIdentifier);
    if (!names.hasBuffer() || at < ModuleRecordsAt || at + ModuleRecordLength > names.bufferSize()) return;
    // All 15 bytes of the record are set to 0xFF.
    std::fill_n(names.Buffer() + at, ModuleRecordLength, uint8_t(0xFF));
}

void BuildPanelInfo(TData1& data, const ParamMapSet& maps, int detectedPanelType, const QString& connectedVersion)
{
    const unsigned type = unsigned(detectedPanelType);
    if (!wirelessType(type)) return;
    const bool v10 = type == 10 || type == 15;
    const TParamMap& map = v10 ? static_cast<const TParamMap&>(*maps.wle10) : static_cast<const TParamMap&>(*maps.wless);
    const auto feature = [&](int n) { return VersionHasFeature(connectedVersion, n, 10); };
    // Siren descriptors are read together with the smartkeys only when the version has both
    // features 17 and 23.
    const bool sirensFollowSmartkeys = v10 && feature(17) && feature(23);
    const TDataInfo& parData = *data.ParData;

    QByteArray block;
    // Appends count x ItemOffset bytes from the parameter's address. If the map lacks the name,
    // nothing is appended, and every later part moves forward.
    const auto copy = [&](const char* name, int count) {
        const TParameter* p = map.Param(QLatin1String(name));
        if (!p) return;
        block += imageBytes(parData, p->Address, count * p->ItemOffset);
    };
    const TParameter* zones = map.Param(QStringLiteral("ZoLCD"));
    copy("ZoLCD", itemCount(zones));
    // Gives StaZLCD as many items as the zone descriptors just copied. This changes the shared
    // wless map.
    if (TParameter* staZones = maps.wless->Param(QStringLiteral("StaZLCD"))) staZones->ItemCount = itemCount(zones);
    copy("DeKFDesc", v10 ? itemCount(map.Param(QStringLiteral("DeKFDesc"))) : maps.wless->DeviceDescCount);
    copy("DeKPad", itemCount(map.Param(QStringLiteral("DeKPad"))));
    const TParameter* smartkeys = map.Param(QStringLiteral("DeSmKey"));
    // The siren count is added to the smartkey count and multiplied by DeSmKey's ItemOffset. This
    // reads the siren descriptors that follow the smartkeys in the parameter image.
    copy("DeSmKey", itemCount(smartkeys) + (sirensFollowSmartkeys ? itemCount(map.Param(QStringLiteral("DeWSir"))) : 0));
    // One empty item of the smartkey size follows, as zero bytes.
    block += QByteArray(itemOffset(smartkeys), 0);
    copy(v10 ? "DeWLRep" : "DeRept", itemCount(map.Param(QLatin1String(v10 ? "DeWLRep" : "DeRept"))));
    if (v10) copy("DeWZExp", itemCount(map.Param(QStringLiteral("DeWZExp"))));
    // StaHADesc gets the offset inside the block where the DeHADesc bytes are about to start, not
    // an address in the parameter image.
    if (TParameter* haNames = maps.wless->Param(QStringLiteral("StaHADesc"))) haNames->Address = int(block.size());
    copy("DeHADesc", itemCount(map.Param(QStringLiteral("DeHADesc"))));
    if (v10 && feature(17) && feature(30)) copy("SyPGMDesc", itemCount(map.Param(QStringLiteral("SyPGMDesc"))));

    // The registration records start where the descriptors end, and StaRDDes records that offset
    // for RegisteredDevicesLayout.
    const int recordsAt = int(block.size());
    if (TParameter* records = maps.wless->Param(QStringLiteral("StaRDDes"))) records->Address = recordsAt;
    const TParameter* registration = map.Param(QStringLiteral("RNZone"));
    const TParameter* deviceTypes = map.Param(QStringLiteral("RegDType"));
    // The record length comes from RegDType for types 10 and 15, and from RNZone otherwise. The
    // record count always comes from RegDType, so a map without it reads no records.
    const int recordLength = itemOffset(v10 ? deviceTypes : registration);
    QByteArray records = registration ? imageBytes(parData, registration->Address, itemCount(deviceTypes) * recordLength)
                                      : QByteArray();
    AlignRegistrationRecords(records, maps, detectedPanelType, connectedVersion);
    block += records;

    TDataInfo& info = *maps.wless->ConCPInfo;
    // When no data is loaded or it belongs to another panel type, the block keeps its full length
    // but is left as 0x20 bytes. This keeps the offsets written above valid.
    const bool fits = data.DataLoaded && data.PanelType == type;
    info.freeBuffer();
    info.Length = int(block.size());
    info.allocateBuffer(int(block.size()), 0x20);
    if (fits) std::copy_n(reinterpret_cast<const uint8_t*>(block.constData()), block.size(), info.Buffer());
}

void AlignRegistrationRecords(QByteArray& records, const ParamMapSet& maps, int panelType, const QString& connectedVersion)
{
    const unsigned type = unsigned(panelType);
    // Acts only for types 10 and 15 on versions with both features 17 and 23, the same case in
    // which BuildPanelInfo counts sirens with the smartkeys.
    if (!(type == 10 || type == 15)) return;
    if (!VersionHasFeature(connectedVersion, 17, 10) || !VersionHasFeature(connectedVersion, 23, 10)) return;
    const TParamMap& map = *maps.wle10;
    const TParameter* first = map.Param(QStringLiteral("RNZone"));
    const TParameter* sirens = map.Param(QStringLiteral("RNWSir"));
    if (!first || !sirens) return;
    // This layout keeps 12 smartkeys and then one unused record before the siren records; the
    // descriptors of the name image have the sirens right after the smartkeys. The siren records
    // move into the unused record so that both read the same slots, and the record they leave
    // behind is cleared. (Moving the records that directly follow the smartkeys instead would
    // overwrite the last smartkey and leave the fourth siren one slot late.)
    const int recordLength = itemOffset(map.Param(QStringLiteral("RegDType")));
    // Counts 32 leading records plus the keyfob, keypad and smartkey records. For example, with a
    // record length of 4 and 8, 4 and 12 items, the result is (32 + 24) x 4 = 224.
    const int smartkeysEnd = (32 + itemCount(map.Param(QStringLiteral("DeKFDesc"))) + itemCount(map.Param(QStringLiteral("DeKPad"))) +
                              itemCount(map.Param(QStringLiteral("DeSmKey")))) *
                             recordLength;
    // The offset of the siren records inside `records`, which starts at RNZone's address.
    const int sirensAt = sirens->Address - first->Address;
    const int length = sirens->ItemCount * sirens->ItemOffset;
    // Moves nothing unless the sirens lie after smartkeysEnd and end inside the records.
    if (smartkeysEnd < 0 || sirensAt <= smartkeysEnd || sirensAt + length > records.size()) return;
    // mid() takes the siren bytes as a separate array before replace() writes them, so the source
    // and target ranges may overlap.
    records.replace(smartkeysEnd, length, records.mid(sirensAt, length));
    const int left = smartkeysEnd + length;
    // Zeroes the bytes from the end of the moved block to the old end of the sirens. For example,
    // with smartkeysEnd 224, sirensAt 228 and length 16, the sirens move to 224–239 and bytes
    // 240–243 are cleared.
    records.replace(left, sirensAt + length - left, QByteArray(sirensAt + length - left, 0));
}

TRegisteredDevicesInput RegisteredDevicesLayout(const ParamMapSet& maps, unsigned panelType, const QString& connectedVersion)
{
    const bool v10 = panelType == 10 || panelType == 15;
    const TParamMap& map = v10 ? static_cast<const TParamMap&>(*maps.wle10) : static_cast<const TParamMap&>(*maps.wless);
    const auto slotsOf = [&](const char* name) {
        const TParameter* p = map.Param(QLatin1String(name));
        // A missing parameter gives a default-constructed TDeviceSlots.
        return p ? TDeviceSlots{p->ItemCount, p->ItemOffset} : TDeviceSlots{};
    };
    const auto feature = [&](int n) { return VersionHasFeature(connectedVersion, n, 10); };
    TRegisteredDevicesInput in;
    in.panelType = panelType;
    in.feature9 = feature(9);
    in.feature17 = feature(17);
    in.feature20 = feature(20);
    in.feature23 = feature(23);
    in.feature27 = feature(27);
    const TParameter* records = maps.wless->Param(QStringLiteral("StaRDDes"));
    const TDataInfo& info = *maps.wless->ConCPInfo;
    // The records run from StaRDDes's address to the end of ConCPInfo. If there is no buffer or
    // the address lies outside it, `records` is not set.
    if (records && info.hasBuffer() && records->Address >= 0 && records->Address < info.bufferSize())
        in.records = QByteArray(reinterpret_cast<const char*>(info.Buffer()) + records->Address, info.bufferSize() - records->Address);
    const TParameter* registration = map.Param(QStringLiteral("RNZone"));
    const TParameter* types = map.Param(QStringLiteral("RegDType"));
    // Without RNZone, a record length of 4 is used.
    in.recordLength = registration ? registration->ItemOffset : 4;
    in.zoneOffset = slotsOf("ZoLCD").offset;
    in.keyfobs = slotsOf("DeKFDesc");
    in.keypads = slotsOf("DeKPad");
    in.smartkeys = slotsOf("DeSmKey");
    in.sirens = slotsOf("DeWSir");
    in.repeaters = slotsOf(v10 ? "DeWLRep" : "DeRept");
    in.expanders = slotsOf("DeWZExp");
    in.keyfobSlotsV6 = maps.wless->DeviceDescCount;
    in.registrationCount = types ? types->ItemCount : 0;
    // Reads the StaZLCD item count that BuildPanelInfo set to the number of zone descriptors.
    in.zoneDescriptorCount = maps.wless->Row(QStringLiteral("StaZLCD")).ItemCount;
    // The device kinds (gas detectors, two-way keypads) are named by the version-6 map's list,
    // which knows every kind of both families.
    const TParameter* kinds = maps.wless->Param(QStringLiteral("RegDType"));
    in.deviceTypeRanges = kinds ? kinds->Range : QStringList();
    return in;
}

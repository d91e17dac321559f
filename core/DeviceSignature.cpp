#include "core/DeviceSignature.h"

#include "core/DataModule.h"
#include "core/Versions.h"
#include "params/DataInfo.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Module identifiers by slot.
constexpr std::array<int, 24> SlotIdentifiers = {1,  239, 243, 244, 65, 17, 18, 19,  20,  21,  22,  23,
                                                 24, 245, 33,  34,  35, 36, 225, 226, 247, 242, 238, 237};

constexpr int ModuleRecordLength = 15;
constexpr int HWVersionImageLength = 480;
constexpr int NamesModuleOffset = 512;
constexpr int NamesModuleBytes = 360;

uint8_t byteAt(const QByteArray& bytes, int index) { return uint8_t(bytes.at(index)); }

void copyTo(TDataInfo& image, int offset, const QByteArray& bytes)
{
    const int count = std::min<int>(int(bytes.size()), image.bufferSize() - offset);
    if (count > 0) std::copy_n(bytes.constData(), count, image.Buffer() + offset);
}

} // namespace

int ModuleSlot(int identifier)
{
    const auto found = std::find(SlotIdentifiers.begin(), SlotIdentifiers.end(), identifier);
    return found == SlotIdentifiers.end() ? -1 : int(found - SlotIdentifiers.begin());
}

uint8_t LanguageOfLetter(char letter)
{
    static const std::pair<char, uint8_t> letters[] = {{'A', 0},  {'B', 4},  {'C', 2},  {'E', 3},  {'F', 17}, {'G', 8},
                                                       {'K', 13}, {'L', 1},  {'M', 20}, {'N', 19}, {'P', 7},  {'Q', 18},
                                                       {'R', 21}, {'S', 5},  {'U', 15}, {'V', 29}, {'Y', 6}};
    for (const auto& [l, code] : letters)
        if (l == letter) return code;
    return 255;
}

bool DecodeDeviceSignature(TData1& data, TDataInfo* hwVerInfo, const QByteArray& cpVersionsBuf,
                           const QByteArray& signature, bool showVersion, TDeviceSignature& out)
{
    out.DeviceInfoBytes.fill(0, 22);
    QByteArray& info = out.DeviceInfoBytes;
    if (signature.size() < 13) {
        out.CP01Panel = false;
        data.PanelType = 11;
        data.SetUpImagesForType();
        return false;
    }
    if (cpVersionsBuf.size() > 3) {
        info.replace(11, 4, cpVersionsBuf.left(4));
    } else {
        for (int i = 0; i < 3; ++i) info[11 + i] = char(LanguageOfLetter(signature[5 + i]));
        info[14] = char(0xFF);
    }
    out.CP01Panel = data.PanelType == 11;
    info[0] = signature[3];
    info[1] = signature[2];
    info[2] = signature[11];
    if (showVersion) {
        out.VersionLabel = SignVersionText(signature);
        data.SetUpImagesForType();
    }
    const bool withModules = hwVerInfo && data.Names->Length >= 992;
    if (withModules) {
        if (hwVerInfo->bufferSize() < HWVersionImageLength) hwVerInfo->allocateBuffer(hwVerInfo->byteSize(), 0xFF);
        std::fill_n(hwVerInfo->Buffer(), std::min(HWVersionImageLength, hwVerInfo->bufferSize()), 0xFF);
        copyTo(*hwVerInfo, 0, signature.left(ModuleRecordLength));
    }
    if (signature.size() == 39) {
        const std::pair<int, int> fromSignature[] = {{3, 16}, {4, 15}, {5, 29}, {6, 28}, {7, 24}, {8, 37}};
        for (const auto& [to, from] : fromSignature) info[to] = signature[from];
        if (withModules) {
            copyTo(*hwVerInfo, 195, signature.mid(13, 13));
            if (byteAt(signature, 26) != 0xFF) copyTo(*hwVerInfo, 60, signature.mid(26, 13));
        }
    } else if (signature.size() > 30 && withModules) {
        for (int at = 15; at + 16 <= signature.size(); at += 16) {
            const QByteArray record = signature.mid(at, 16);
            const int slot = ModuleSlot(byteAt(record, 0));
            if (slot < 0) continue;
            copyTo(*hwVerInfo, ModuleRecordLength * slot, record.mid(1));
            if (slot == 4) {
                info[6] = record[3];
                info[5] = record[4];
                info[8] = record[12];
            }
        }
    }
    if (showVersion && withModules && data.Names->bufferSize() >= NamesModuleOffset + NamesModuleBytes) {
        std::copy_n(hwVerInfo->Buffer(), std::min(NamesModuleBytes, hwVerInfo->bufferSize()),
                    data.Names->Buffer() + NamesModuleOffset);
    }
    return true;
}

void StoreIdentityBytes(TData1& data, const QByteArray& deviceInfoBytes)
{
    if (data.Names->bufferSize() < 11 || deviceInfoBytes.size() < 17) return;
    uint8_t* names = data.Names->Buffer();
    for (int position = 1; position <= 10; ++position) {
        uint8_t value = uint8_t(deviceInfoBytes[position + 6]);
        const bool language = position >= 5 && position <= 8;
        if (language) {
            if (value == 0) value = 254;
        } else if (value == 0) {
            continue;
        }
        if (names[position] != value) data.Names->Modified = true;
        names[position] = value;
    }
}

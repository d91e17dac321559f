/*
 * Decodes a panel's device signature into identity bytes and the hardware version image, stores
 * identity bytes into the identity memory Names, and renders the module records kept in Names as
 * table rows and version texts. Every module record is 15 bytes, and one slot number indexes both
 * SlotIdentifiers and SlotNameLines, so a slot's record sits at 15 × slot in the hardware version
 * image and at 512 + 15 × slot in Names. DecodeDeviceSignature fills the image first and, with
 * showVersion, copies its 24 records into Names. ModuleVersions and the version-text functions
 * later read those Names bytes back.
 */
#include "core/DeviceSignature.h"

#include "core/DataModule.h"
#include "core/Versions.h"
#include "core/WLe10Lists.h"
#include "params/DataInfo.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Module identifiers by slot.
constexpr std::array<int, 24> SlotIdentifiers = {1,  239, 243, 244, 65, 17, 18, 19,  20,  21,  22,  23,
                                                 24, 245, 33,  34,  35, 36, 225, 226, 247, 242, 238, 237};

// 24 slots × 15 bytes = 360 = NamesModuleBytes, so the module area of Names runs from byte 512 to
// byte 871.
constexpr int ModuleRecordLength = 15;
// The part of the hardware version image that decoding blanks to 0xFF before filling it, so slots
// the signature does not name read as blank.
constexpr int HWVersionImageLength = 480;
constexpr int NamesModuleOffset = 512;
constexpr int NamesModuleBytes = 360;

// Reads the byte unsigned, so 0xFF compares as 255 and not as -1.
uint8_t byteAt(const QByteArray& bytes, int index) { return uint8_t(bytes.at(index)); }

void copyTo(TDataInfo& image, int offset, const QByteArray& bytes)
{
    // Copies only what fits after offset; an offset at or past the buffer's end gives a count of 0
    // or less and writes nothing.
    const int count = std::min<int>(int(bytes.size()), image.bufferSize() - offset);
    if (count > 0) std::copy_n(bytes.constData(), count, image.Buffer() + offset);
}

} // namespace

int ModuleSlot(int identifier)
{
    // Linear search; the first matching position is the slot.
    const auto found = std::find(SlotIdentifiers.begin(), SlotIdentifiers.end(), identifier);
    return found == SlotIdentifiers.end() ? -1 : int(found - SlotIdentifiers.begin());
}

uint8_t LanguageOfLetter(char letter)
{
    static const std::pair<char, uint8_t> letters[] = {{'A', 0},  {'B', 4},  {'C', 2},  {'E', 3},  {'F', 17}, {'G', 8},
                                                       {'K', 13}, {'L', 1},  {'M', 20}, {'N', 19}, {'P', 7},  {'Q', 18},
                                                       {'R', 21}, {'S', 5},  {'U', 15}, {'V', 29}, {'Y', 6}};
    // Only the upper-case letters in the table are matched, so a lower-case letter yields 255.
    for (const auto& [l, code] : letters)
        if (l == letter) return code;
    return 255;
}

bool DecodeDeviceSignature(TData1& data, TDataInfo* hwVerInfo, const QByteArray& cpVersionsBuf,
                           const QByteArray& signature, bool showVersion, TDeviceSignature& out)
{
    // fill resizes to 22 zero bytes, so every index written below (up to 14) exists whatever out
    // held before.
    out.DeviceInfoBytes.fill(0, 22);
    QByteArray& info = out.DeviceInfoBytes;
    // Too short: the type falls back to 11 and its images are set up, while out keeps zeroed
    // identity bytes and CP01Panel false.
    if (signature.size() < 13) {
        out.CP01Panel = false;
        data.PanelType = 11;
        data.SetUpImagesForType();
        return false;
    }
    // Identity bytes 11 to 14 come from the last upload's panel information when it has at least 4
    // bytes; otherwise signature bytes 5 to 7 are read as language letters and byte 14 is set to
    // 0xFF.
    if (cpVersionsBuf.size() > 3) {
        info.replace(11, 4, cpVersionsBuf.left(4));
    } else {
        for (int i = 0; i < 3; ++i) info[11 + i] = char(LanguageOfLetter(signature[5 + i]));
        info[14] = char(0xFF);
    }
    // Read before SetUpImagesForType below, so it reflects the type the data already had.
    out.CP01Panel = data.PanelType == 11;
    info[0] = signature[3];
    info[1] = signature[2];
    info[2] = signature[11];
    if (showVersion) {
        out.VersionLabel = SignVersionText(signature);
        data.SetUpImagesForType();
    }
    // The hardware version image is touched only when it is given and Names reports a Length of at
    // least 992; otherwise only the identity bytes are decoded.
    const bool withModules = hwVerInfo && data.Names->Length >= 992;
    if (withModules) {
        // A buffer shorter than 480 bytes is reallocated, then up to 480 bytes are blanked. The
        // first 15 signature bytes become slot 0's record.
        if (hwVerInfo->bufferSize() < HWVersionImageLength) hwVerInfo->allocateBuffer(hwVerInfo->byteSize(), 0xFF);
        std::fill_n(hwVerInfo->Buffer(), std::min(HWVersionImageLength, hwVerInfo->bufferSize()), 0xFF);
        copyTo(*hwVerInfo, 0, signature.left(ModuleRecordLength));
    }
    // A 39-byte signature holds three 13-byte blocks. Identity bytes 3 to 8 are picked from fixed
    // positions. The block at 13 goes to offset 195 (slot 13). The block at 26 goes to offset 60
    // (slot 4), unless its first byte is 0xFF. Each 13-byte block leaves the last two bytes of its
    // 15-byte record at 0xFF.
    if (signature.size() == 39) {
        const std::pair<int, int> fromSignature[] = {{3, 16}, {4, 15}, {5, 29}, {6, 28}, {7, 24}, {8, 37}};
        for (const auto& [to, from] : fromSignature) info[to] = signature[from];
        if (withModules) {
            copyTo(*hwVerInfo, 195, signature.mid(13, 13));
            if (byteAt(signature, 26) != 0xFF) copyTo(*hwVerInfo, 60, signature.mid(26, 13));
        }
    } else if (signature.size() > 30 && withModules) {
        // Longer signatures carry 16-byte records after the 15-byte main record: an identifier
        // byte, then the 15 bytes for that slot. For example, a 47-byte signature has records at
        // 15 and 31. A trailing piece shorter than 16 bytes is ignored, and unknown identifiers
        // are skipped.
        for (int at = 15; at + 16 <= signature.size(); at += 16) {
            const QByteArray record = signature.mid(at, 16);
            const int slot = ModuleSlot(byteAt(record, 0));
            if (slot < 0) continue;
            copyTo(*hwVerInfo, ModuleRecordLength * slot, record.mid(1));
            // Slot 4 also supplies identity byte 6 from module record byte 2, byte 5 from byte 3
            // and byte 8 from byte 11 (record indices are one less than here because of the
            // identifier).
            if (slot == 4) {
                info[6] = record[3];
                info[5] = record[4];
                info[8] = record[12];
            }
        }
    }
    // Names must reach byte 871 for the 24 records to be copied to offset 512, where
    // ModuleVersions and the version texts read them.
    if (showVersion && withModules && data.Names->bufferSize() >= NamesModuleOffset + NamesModuleBytes) {
        std::copy_n(hwVerInfo->Buffer(), std::min(NamesModuleBytes, hwVerInfo->bufferSize()),
                    data.Names->Buffer() + NamesModuleOffset);
    }
    return true;
}

void StoreIdentityBytes(TData1& data, const QByteArray& deviceInfoBytes)
{
    // Needs Names bytes 0 to 10 and identity bytes 7 to 16; anything shorter writes nothing at
    // all.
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
        // Modified is raised only when a byte actually changes, so storing the same identity again
        // leaves the flag as it was.
        if (names[position] != value) data.Names->Modified = true;
        names[position] = value;
    }
}

namespace {

// The DevSignMsgs line that names each module slot.
constexpr std::array<int, 24> SlotNameLines = {10, 11, 13, 12, 14, 15, 16, 17, 18, 19, 20, 21,
                                               22, 23, 24, 25, 26, 27, 28, 29, 0,  30, 34, 35};
constexpr int CommunicationModule = 242;

QString devSignText(int line) { return WLe10Lists::LineName(WLe10Lists::DevSignMsgs().value(line)); }

// Two upper-case hexadecimal digits padded with zero: 0x0A gives "0A". hexPadded pads with a blank
// instead and gives " A".
QString hex2(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }
QString hexPadded(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char(' ')).toUpper(); }

QString languageText(const uint8_t* r)
{
    // A first language byte up to 64 shows as three decimal digits, a bar, then the next two bytes
    // in hex: 5, 1, 2 gives "005|0102". Three letter-like bytes show as characters with 0xFF
    // dropped; any other bytes show in hex, each followed by a blank.
    if (r[5] <= 64) return QStringLiteral("%1|").arg(r[5], 3, 10, QLatin1Char('0')) + hex2(r[6]) + hex2(r[7]);
    auto letter = [](uint8_t b) { return b == 0xFF || b <= 90 || (b >= 97 && b <= 122); };
    QString text;
    if (letter(r[5]) && letter(r[6]) && letter(r[7])) {
        for (int i = 5; i <= 7; ++i)
            if (r[i] != 0xFF) text += QChar(r[i]);
        return text;
    }
    for (int i = 5; i <= 7; ++i)
        if (r[i] != 0xFF) text += hex2(r[i]) + u' ';
    return text;
}

QString defaultsText(const uint8_t* r)
{
    // Bytes below 154, or 0xFF, show in hex with blanks. Otherwise byte 8 minus 153 shows as three
    // decimal digits, then bytes 9 and 10 in hex: 160, 1, 2 gives "007|0102".
    if (r[8] == 0xFF || r[8] < 154) {
        QString text;
        for (int i = 8; i <= 10; ++i)
            if (r[i] != 0xFF) text += hex2(r[i]) + u' ';
        return text;
    }
    return QStringLiteral("%1|").arg(r[8] - 153, 3, 10, QLatin1Char('0')) + hex2(r[9]) + hex2(r[10]);
}

QString engineHint(const uint8_t* r)
{
    static const char* engines[] = {"MC55", "MC55i", "BGS2", "EHS6"};
    // Bits 3 to 6 of byte 12 pick the engine name from 1 to 4. For example, 0x10 gives 2, the
    // second name. Bytes 13 and 14 print in decimal as its version.
    const int g = (r[12] >> 3) & 0xF;
    if (g < 1 || g > 4) return {};
    return QStringLiteral("GSM Engine: %1 version %2.%3").arg(QLatin1String(engines[g - 1])).arg(r[13]).arg(r[14]);
}

ModuleVersionRow moduleRow(int slot, const uint8_t* r, unsigned panelType, QString& gridHint)
{
    ModuleVersionRow row;
    row.slot = slot;
    row.cells = QStringList(9, QString());
    row.cells[0] = devSignText(SlotNameLines[size_t(slot)]);
    if (std::all_of(r, r + ModuleRecordLength, [](uint8_t b) { return b == 0; })) {
        row.cells[1] = row.versionLabel = devSignText(8);
        return row;
    }
    row.cells[1] = QString(QChar(r[0])) + QChar(r[1]);
    row.cells[2] = hexPadded(r[2]) + u'.' + hex2(r[3]) + u'.' + hex2(r[4]);
    row.versionLabel = row.cells[1] + u' ' + hexPadded(r[2]) + u'.' + hex2(r[3]);
    if (SlotIdentifiers[size_t(slot)] == CommunicationModule) row.hint = engineHint(r);
    row.cells[3] = languageText(r);
    row.cells[4] = defaultsText(r);
    row.cells[5] = hex2(r[11]);
    row.cells[6] = hex2(r[12]);
    const QString hardware = hex2(r[13]) + hex2(r[14]);
    const bool panel = slot == 0;
    // Only slot 0 sets gridHint. For types 10 and 15, column 7 is byte 13 in hex. Column 8 is a
    // letter from byte 14's high nibble plus its low nibble: 0x23 gives "B3". A high nibble of 0
    // or 15 leaves column 8 empty.
    if (panel) gridHint = u'|' + devSignText(33) + u' ' + hardware;
    if (panel && (panelType == 10 || panelType == 15)) {
        row.cells[7] = hex2(r[13]);
        const int h = r[14] >> 4;
        if (h >= 1 && h <= 14) row.cells[8] = QString(QChar(h + 64)) + QString::number(r[14] & 0xF);
    } else {
        row.cells[7] = hardware;
    }
    return row;
}

} // namespace

QString ModuleSlotName(int slot)
{
    // Slots outside 0 to 23 give an empty text.
    return slot >= 0 && slot < int(SlotNameLines.size()) ? devSignText(SlotNameLines[size_t(slot)]) : QString();
}

ModuleVersionTable ModuleVersions(const QByteArray& names, unsigned panelType)
{
    ModuleVersionTable table;
    for (int line : {0, 1, 2, 3, 4, 5, 6, 7, 32}) table.titles << devSignText(line);
    // Titles are always filled, but Names shorter than 992 bytes gives no rows. Records that are
    // all 0xFF, as decoding blanks them, are skipped. All-zero records still get a row.
    if (names.size() < 992) return table;
    for (int slot = 0; slot < 24; ++slot) {
        const auto* r = reinterpret_cast<const uint8_t*>(names.constData()) + NamesModuleOffset + ModuleRecordLength * slot;
        if (std::all_of(r, r + ModuleRecordLength, [](uint8_t b) { return b == 0xFF; })) continue;
        table.rows.push_back(moduleRow(slot, r, panelType, table.gridHint));
    }
    return table;
}

namespace {

constexpr int HAModuleSlot = 4;
constexpr int CommunicatorSlot = 13;  // where the three-module signatures put the communicator

// The two prefix bytes of a slot's record in the identity memory, or empty.
QByteArray namesPrefix(const QByteArray& names, int slot)
{
    const int at = NamesModuleOffset + ModuleRecordLength * slot;
    // Empty when Names does not reach the record's second byte.
    return names.size() >= at + 2 ? names.mid(at, 2) : QByteArray();
}

// A version reported in the identity bytes: the word at `word` (low byte first) and the
// hardware byte at `hardware`.
QString identityVersionText(const QByteArray& info, int word, int hardware, const QByteArray& prefix)
{
    // Empty when info lacks either byte of the word or the hardware byte.
    if (info.size() <= std::max(word + 1, hardware)) return {};
    const uint16_t version = uint16_t(byteAt(info, word) | byteAt(info, word + 1) << 8);
    // Blank memory (0xFF) reports no module as much as zero does.
    if (version == 0 || version == 0xFFFF) return {};
    return ModuleVersionText(prefix, version, byteAt(info, hardware));
}

} // namespace

QString ModuleVersionText(const QByteArray& prefix, uint16_t version, uint8_t hardware)
{
    QString text;
    for (const char c : prefix)
        if (c >= 0x20 && c < 0x7F) text += QLatin1Char(c);
    // Non-printable prefix bytes are dropped but the blank after them stays, so an empty prefix
    // still starts the text with a blank.
    const QString digits = QStringLiteral("%1").arg(version, 4, 16, QLatin1Char('0')).toUpper();
    return text + u' ' + digits.left(2) + u'.' + digits.mid(2) + u'H' + hex2(hardware);
}

QString HAModuleVersionText(const QByteArray& deviceInfoBytes, const QByteArray& names)
{
    // Identity bytes 5 and 6 with hardware byte 8. Decoding sets these from the 39-byte signature
    // or from slot 4's record. In the slot 4 case the low byte is record byte 3, giving the same
    // word as record bytes 2 and 3 read high byte first.
    return identityVersionText(deviceInfoBytes, 5, 8, namesPrefix(names, HAModuleSlot));
}

QString CommunicatorVersionText(const QByteArray& deviceInfoBytes, const QByteArray& names)
{
    // Identity bytes 3 and 4 with hardware byte 7, which decoding sets only from a 39-byte
    // signature.
    return identityVersionText(deviceInfoBytes, 3, 7, namesPrefix(names, CommunicatorSlot));
}

QString CommunicatorVersionText(const QByteArray& hwVerInfo)
{
    // The communication module's own slot is tried first, then slot 13. A record cut short by a
    // small image, or one that is all 0xFF or all 0, falls through to the next. The word is record
    // bytes 2 then 3, high byte first; the hardware byte is byte 11.
    for (const int slot : {ModuleSlot(CommunicationModule), CommunicatorSlot}) {
        const QByteArray record = hwVerInfo.mid(ModuleRecordLength * slot, ModuleRecordLength);
        if (record.size() < ModuleRecordLength) continue;
        const auto* r = reinterpret_cast<const uint8_t*>(record.constData());
        const bool blank = std::all_of(r, r + ModuleRecordLength, [](uint8_t b) { return b == 0xFF; }) ||
                           std::all_of(r, r + ModuleRecordLength, [](uint8_t b) { return b == 0; });
        if (!blank) return ModuleVersionText(record.left(2), uint16_t(r[2] << 8 | r[3]), r[11]);
    }
    return {};
}

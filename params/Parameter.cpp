/*
 * Reads and writes one parameter's value in the bytes of its memory image, and keeps its value
 * list and character tables. locate turns a 1-based item number into an address and bit mask. It
 * uses a packed mask of 1, 2 or 4 bits per item, or otherwise the fixed 8-bit mask stepped by
 * ItemOffset. UpdValues then reads or writes the masked bits as a lookup value, a multi-byte hex
 * number, a scaled integer or a string. Value lists are parsed into LookupLine entries when set,
 * and a row without its own list uses LookUpGet's. Strings pass through the code page in
 * ParamCodePage and, with CharConvert lines, through the encode and decode tables.
 */
#include "params/Parameter.h"

#include "params/CodePage.h"
#include "params/Convert.h"
#include "params/DataInfo.h"

int ParamCodePage = 0;

namespace {

// ParamCodePage 0 means unset, and the ANSI page is used instead.
int effectiveCodePage() { return ParamCodePage != 0 ? ParamCodePage : CodePage::Ansi; }

TParameter::LookupLine parseLookupLine(const QString& line)
{
    TParameter::LookupLine parsed;
    // The value is the text after the last =, at most 10 characters of it. Example: "CTR Report=3"
    // gives the name "CTR Report" and the value 3, while "=5" gives the value 5 with no name. A
    // line without = is returned as the default entry.
    const qsizetype eq = line.lastIndexOf(u'=');
    if (eq < 0) return parsed;
    parsed.name = line.left(eq);
    parsed.hasName = eq > 0;
    parsed.numeric = TryStrToInt(QStringView(line).mid(eq + 1, 10), parsed.value);
    // A value that is not a number is stored as -1, the same result callers get for "not found".
    if (!parsed.numeric) parsed.value = -1;
    return parsed;
}

// Mask byte of an 8-character mask text, leftmost character = bit 7; 0xFF for any other text.
uint8_t maskOfText(const QByteArray& text)
{
    // Example: "00001100" gives 0x0C.
    if (text.size() != 8) return 0xFF;
    uint8_t m = 0;
    for (int k = 0; k < 8; ++k)
        if (text[7 - k] == '1') m |= uint8_t(1u << k);
    return m;
}

QByteArray textOfMask(uint8_t m)
{
    QByteArray text(8, '0');
    for (int k = 0; k < 8; ++k)
        if (m & (1u << k)) text[7 - k] = '1';
    return text;
}

// Returns the mask's lowest set bit, the unit that a masked byte is divided by on reading and
// multiplied by on writing. Example: 0x30 gives 0x10; an empty mask gives 1.
uint8_t lowestBit(uint8_t m) { return m == 0 ? 1 : uint8_t(m & -m); }

} // namespace

TParameter::TParameter(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

TParameter::~TParameter() = default;

void TParameter::SetBoolinMask(const QByteArray& mask)
{
    m_boolinMask = mask;
    m_packedBits = 0;
    // Only the one-character masks 1, 2 and 4 mean packed items of that many bits. Any other text
    // is an 8-character bit mask, and a text of any other length gives the full mask 0xFF.
    if (mask.size() == 1 && (mask[0] == '1' || mask[0] == '2' || mask[0] == '4')) m_packedBits = mask[0] - '0';
    m_fixedMask = maskOfText(mask);
}

void TParameter::locate(int item, int& address, uint8_t& mask) const
{
    if (m_packedBits) {
        // Packed items run on from bit 0 of Address, item 1 first. Example with 2 bits per item:
        // item 6 is bit 10, so it lies in byte Address + 1 under mask 0x0C.
        const int bit = m_packedBits * (item - 1);
        address = Address + bit / 8;
        mask = uint8_t(((1u << m_packedBits) - 1) << (bit % 8));
    } else {
        // Other items lie ItemOffset bytes apart, all under the same mask.
        address = Address + (item - 1) * ItemOffset;
        mask = m_fixedMask;
    }
}

int32_t TParameter::GetAddress(int item, QByteArray& mask) const
{
    int address = 0;
    uint8_t m = 0;
    locate(item, address, m);
    // For packed items the mask text is built from the computed byte, so callers get the item's
    // real bits rather than "2".
    mask = m_packedBits ? textOfMask(m) : m_boolinMask;
    return address;
}

int32_t TParameter::GetByteLength() const
{
    // A lookup or integer value fills one byte. A multi-byte or 4-bit value takes half of
    // MaxLength rounded up, so MaxLength 5 gives 3 bytes.
    if (!GetLookUpList().isEmpty() || DataType == dtInteger) return 1;
    if (DataType == dtMBInt || CharLength == cl4Bits) return (MaxLength + 1) / 2;
    return MaxLength;
}

uint8_t TParameter::byteAt(int address) const
{
    // Reads outside the buffer or without an image give 0, and putByte drops writes there. This
    // also covers an image with no buffer loaded, since its bufferSize is 0.
    if (!DataInfo || address < 0 || address >= DataInfo->bufferSize()) return 0;
    return DataInfo->Buffer()[address];
}

void TParameter::putByte(int address, uint8_t value)
{
    if (!DataInfo || address < 0 || address >= DataInfo->bufferSize()) return;
    DataInfo->Buffer()[address] = value;
}

int32_t TParameter::GetIntValue(int item)
{
    QString unused;
    UpdValues(unused, item, 'V');
    return LastValue;
}

void TParameter::UpdValues(QString& text, int item, char mode)
{
    int address = 0;
    uint8_t m = 0;
    locate(item, address, m);
    const uint8_t u = lowestBit(m);
    const bool isLookup = !effectiveLines().empty();

    // Every mode except 'W' reads the raw value into LastValue. 'R' also formats it into text, and
    // 'V' stops there.
    if (mode != 'W') {
        if (DataType == dtMBInt) {
            uint32_t raw = 0;
            // Multi-byte values are little-endian, with the byte at address the lowest; the loop
            // builds the value from the highest byte down.
            for (int k = mbIntBytes() - 1; k >= 0; --k) raw = (raw << 8) | byteAt(address + k);
            LastValue = int32_t(raw);
        } else {
            // Example: byte 0x5A under mask 0x30 gives 0x10 / 0x10 = 1.
            LastValue = (byteAt(address) & m) / u;
        }
        if (mode != 'R') return;

        if (isLookup) {
            // ValName also sets LookUpIndex to the matched line, or to -1 when no line has the
            // value.
            text = ValName(GetLookUpList(), LastValue);
        } else if (DataType == dtMBInt) {
            // Zero shows as empty. Any other value shows as upper-case hex padded with zeros to
            // MaxLength digits, so 0x1A with MaxLength 4 gives "001A".
            text = LastValue == 0 ? QString()
                                  : QString::number(uint32_t(LastValue), 16).toUpper().rightJustified(MaxLength, u'0');
        } else if (DataType == dtInteger) {
            if (CharLength == cl4Bits) {
                // A 4-bit integer holds two BCD digits: 0x42 (66) shows as 42.
                text = QString::number((LastValue / 16) * 10 + LastValue % 16);
            } else {
                // With an Increment, the stored number counts steps from MinValue. With Increment
                // 5 and MinValue 10, a stored 3 shows as 25.
                const int step = Increment > 0 ? Increment : 1;
                const int offset = Increment > 0 ? MinValue : 0;
                text = QString::number(LastValue * step + offset);
            }
        } else {
            text = readString(address);
        }
        return;
    }

    // The bits outside the mask are kept, so other values that share the byte survive the write.
    const uint8_t rest = byteAt(address) & uint8_t(~m);
    if (DataInfo) DataInfo->Modified = true;

    if (isLookup) {
        // A lookup write uses LookUpIndex, the chosen line, and not the text. A line without a
        // numeric value gives -1 and writes nothing.
        const int32_t v = GetLookUpValue(LookUpIndex);
        if (v >= 0) putByte(address, uint8_t(v * u) | rest);
    } else if (DataType == dtMBInt) {
        writeMBInt(text, address);
    } else if (DataType == dtInteger) {
        writeInteger(text, address, m, u, rest);
    } else if (DataType == dtString && MaxLength == 1) {
        // A one-character string stores the low byte of the character code in the masked bits.
        if (!text.isEmpty()) putByte(address, uint8_t((text[0].unicode() & 0xFF) * u) | rest);
    } else {
        writeString(text, address);
    }
}

void TParameter::writeMBInt(const QString& text, int address)
{
    // The text is hex digits without a prefix. "1A" becomes 0x1A and is written low byte first,
    // with any bytes past the fourth set to 0.
    const uint32_t value = text.isEmpty() ? 0u : uint32_t(StrToInt(QStringLiteral("0x") + text));
    for (int k = 0; k < mbIntBytes(); ++k) putByte(address + k, k < 4 ? uint8_t(value >> (8 * k)) : 0);
}

void TParameter::writeInteger(const QString& text, int address, uint8_t mask, uint8_t unit, uint8_t rest)
{
    if (CharLength == cl4Bits) {
        // Zero or one digit is padded to two, so "7" becomes "07" and is stored as 0x07. The first
        // two characters must be decimal digits.
        QString digits = text.isEmpty() ? QStringLiteral("00") : text.size() == 1 ? QStringLiteral("0") + text : text;
        StrToInt(digits);  // a text that is not a number raises the conversion error
        if (!digits[0].isDigit() || !digits[1].isDigit())
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        putByte(address, uint8_t((digits[0].digitValue() << 4) + digits[1].digitValue()));
        return;
    }
    const int step = Increment > 0 ? Increment : 1;
    const int offset = Increment > 0 ? MinValue : 0;
    // Inverts the read scaling: with Increment 5 and MinValue 10, the text "25" stores 3. The
    // result is shifted into the mask bits and cut to them.
    const int n = (StrToInt(text) - offset) / step;
    putByte(address, (uint8_t(n * unit) & mask) | rest);
}

QString TParameter::readString(int address) const
{
    const int length = std::max(MaxLength, 0);
    QByteArray bytes(length, ' ');
    const uint8_t* decode = DecodeTable();
    // Without CharConvert lines the bytes are taken as they are. With them, each byte, or each
    // 4-bit half (high half first) for 4-bit characters, goes through the decode table.
    if (m_charConvert.isEmpty() || !decode) {
        for (int j = 0; j < length; ++j) bytes[j] = char(byteAt(address + j));
    } else if (CharLength == cl8Bits) {
        for (int j = 0; j < length; ++j) bytes[j] = char(decode[byteAt(address + j)]);
    } else {
        for (int j = 0; j < length; ++j) {
            const uint8_t b = byteAt(address + j / 2);
            bytes[j] = char(decode[j % 2 == 0 ? b >> 4 : b & 15]);
        }
    }
    qsizetype end = bytes.size();
    while (end > 0 && uint8_t(bytes[end - 1]) <= 32) --end;
    return CodePage::toUnicode(effectiveCodePage(), bytes.constData(), end);
}

void TParameter::writeString(const QString& text, int address)
{
    QByteArray bytes = CodePage::fromUnicode(effectiveCodePage(), text);
    // Leading blanks and control bytes are removed only when the text starts with a blank.
    if (!bytes.isEmpty() && bytes[0] == ' ') {
        qsizetype start = 0;
        while (start < bytes.size() && uint8_t(bytes[start]) <= 32) ++start;
        bytes.remove(0, start);
    }
    // The bytes are padded with blanks or cut so they are exactly MaxLength long.
    const int length = std::max(MaxLength, 0);
    bytes.append(QByteArray(length, ' '));
    bytes.truncate(length);

    const uint8_t* encode = EncodeTable();
    if (m_charConvert.isEmpty() || !encode) {
        for (int j = 0; j < length; ++j) putByte(address + j, uint8_t(bytes[j]));
    } else if (CharLength == cl8Bits) {
        for (int j = 0; j < length; ++j) putByte(address + j, encode[uint8_t(bytes[j])]);
    } else {
        // 4-bit characters are packed two to a byte, the first in the high half.
        for (int j = 0; j + 1 < length; j += 2) {
            const uint8_t high = encode[uint8_t(bytes[j])] & 15;
            const uint8_t low = encode[uint8_t(bytes[j + 1])] & 15;
            putByte(address + j / 2, uint8_t(high << 4 | low));
        }
    }
}

// ---- Value lists

const std::vector<TParameter::LookupLine>& TParameter::effectiveLines() const
{
    // The row's own lines always win. LookUpGet's lines are used only when the row has none, and
    // only one link deep; GetLookUpList must follow the same rule.
    if (m_lookupLines.empty() && LookUpGet) return LookUpGet->m_lookupLines;
    return m_lookupLines;
}

const QStringList& TParameter::GetLookUpList() const
{
    if (m_lookUpList.isEmpty() && LookUpGet) return LookUpGet->m_lookUpList;
    return m_lookUpList;
}

int32_t TParameter::GetLookUpValue(int line) const
{
    const auto& lines = effectiveLines();
    // An out-of-range line and a line without a number both give -1.
    if (line < 0 || line >= int(lines.size())) return -1;
    return lines[size_t(line)].numeric ? lines[size_t(line)].value : -1;
}

QString TParameter::GetLookUpName(int line) const
{
    const auto& lines = effectiveLines();
    if (line < 0 || line >= int(lines.size()) || !lines[size_t(line)].hasName) return {};
    return lines[size_t(line)].name;
}

int32_t TParameter::GetLookUpValByName(const QString& name) const
{
    const QStringList& list = GetLookUpList();
    const auto& lines = effectiveLines();
    for (size_t k = 0; k < lines.size(); ++k) {
        // The first line with that name wins. A named line whose value is not a number raises
        // EConvertError through StrToInt on its text.
        if (!lines[k].hasName || lines[k].name != name) continue;
        if (!lines[k].numeric) {
            const QString& line = list[qsizetype(k)];
            StrToInt(QStringView(line).mid(line.lastIndexOf(u'=') + 1, 10));  // raises
        }
        return lines[k].value;
    }
    return -1;
}

// Searches only the row's own lines, never a shared list, and gives the index of the first named,
// numeric line with that value.
int32_t TParameter::FindLookUpValue(int32_t value) const
{
    for (size_t k = 0; k < m_lookupLines.size(); ++k)
        if (m_lookupLines[k].hasName && m_lookupLines[k].numeric && m_lookupLines[k].value == value) return int32_t(k);
    return -1;
}

QString TParameter::ValName(const QStringList& list, int32_t value)
{
    // The effective list is parsed already; any other list is parsed line by line.
    const auto& cached = effectiveLines();
    // The address comparison tells whether list is the effective list itself, whose parsed lines
    // are cached. A copy with the same content takes the line-by-line path.
    if (&list == &GetLookUpList()) {
        for (size_t k = 0; k < cached.size(); ++k) {
            if (cached[k].numeric && cached[k].value == value) {
                LookUpIndex = int32_t(k);
                return cached[k].name;
            }
        }
    } else {
        for (qsizetype k = 0; k < list.size(); ++k) {
            const LookupLine line = parseLookupLine(list[k]);
            if (line.numeric && line.value == value) {
                LookUpIndex = int32_t(k);
                return line.name;
            }
        }
    }
    // -1 marks that no line matched, and the name returned is empty.
    LookUpIndex = -1;
    return {};
}

void TParameter::SetLookUpList(const QStringList& lines)
{
    m_lookUpList = lines;
    m_lookupLines.clear();
    // The text lines and their parsed entries are kept index for index, so a line index means the
    // same in both.
    m_lookupLines.reserve(size_t(lines.size()));
    for (const QString& line : lines) m_lookupLines.push_back(parseLookupLine(line));
}

// ---- Character conversion

void TParameter::SetCharConvert(const QStringList& lines)
{
    m_charConvert = lines;
    SetConvTbls();
}

void TParameter::SetConvTbls()
{
    // Empty lines leave the tables as they are. readString and writeString then ignore the tables,
    // because they check the lines first.
    if (m_charConvert.isEmpty()) return;
    if (!m_encode) m_encode = std::make_unique<Table>();
    if (!m_decode) m_decode = std::make_unique<Table>();
    // Bytes that no line lists map to a blank in both directions.
    m_encode->fill(32);
    m_decode->fill(32);
    for (const QString& line : m_charConvert) {
        const qsizetype eq = line.lastIndexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        int key = 0;
        if (name.size() == 1) {
            const char16_t c = name[0].unicode();
            // A character of the panel's code page is keyed by its byte in that page.
            const QByteArray inPage = c < 128 ? QByteArray() : CodePage::fromUnicode(effectiveCodePage(), name);
            // A one-character name is keyed by its byte in the code page, and any longer name is
            // read as a number. Example: "A=1" sets encode[65] = 1 and decode[1] = 65. A later
            // line overwrites an earlier one that has the same key or value.
            key = inPage.size() == 1 ? uint8_t(inPage[0]) : (c & 0xFF);
        } else {
            key = StrToIntDef(name, 0);
        }
        // A line without = maps its key to 0.
        const int value = eq < 0 ? 0 : StrToIntDef(QStringView(line).mid(eq + 1), 0);
        (*m_encode)[uint8_t(key)] = uint8_t(value);
        (*m_decode)[uint8_t(value)] = uint8_t(key);
    }
}

// The converter's own reader and writer of exported data files. The header scrambling is the
// program's (converter/DataFileScramble.h, which needs nothing but the standard library).
#include "converter/KelvixCore.h"
#include "converter/DataFileScramble.h"

#include <cstring>

namespace kelvix {

namespace {

// Most length fields a file of the newer layout may declare; more is refused.
constexpr int64_t MaxLengthFields = 50;
constexpr int64_t PasscodeLength = 6;

// Reads four bytes little-endian; the caller must check that they exist. F9 FF FF FF gives -7.
int32_t int32At(const Bytes& bytes, std::size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + std::size_t(i)];
    return int32_t(value);
}

void appendInt32(Bytes& out, int32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

} // namespace

// Type 6 accepts 3168 or 4090 bytes as found, otherwise 4096; `present` is passed only for this
// case.
std::size_t ExpectedImageLength(int32_t type, std::size_t present)
{
    switch (type) {
    case 2: case 3: case 5: return 500;
    case 4: return 138;
    case 7: return 189;
    case 8: return 154;
    case 6: return present == 3168 || present == 4090 ? present : 4096;
    default: return 4096;
    }
}

// A non-negative first word means the legacy layout: five length fields, the first being that
// word, and the panel type after the header. A negative word -n means n length fields after the
// panel type. The header holds a six-byte pass code followed by the fields.
std::optional<ParFile> ParseParFile(const Bytes& bytes)
{
    if (bytes.size() < 4) return std::nullopt;
    const int64_t first = int32At(bytes, 0);
    const bool legacy = first >= 0;
    const int64_t count = legacy ? 5 : -first;
    if (count > MaxLengthFields) return std::nullopt;
    std::vector<int64_t> lengths;
    std::size_t pos = 4;
    int32_t type = 0;
    if (legacy) {
        lengths.push_back(first);
    } else {
        if (bytes.size() < pos + 4) return std::nullopt;
        type = int32At(bytes, pos);
        pos += 4;
    }
    while (int64_t(lengths.size()) < count) {
        if (bytes.size() < pos + 4) return std::nullopt;
        lengths.push_back(int32At(bytes, pos));
        pos += 4;
        // Negative lengths fail, so the sum of at most fifty 32-bit lengths cannot overflow int64.
        if (lengths.back() < 0) return std::nullopt;
    }
    int64_t headerLength = PasscodeLength;
    for (int64_t length : lengths) headerLength += length;
    // Eight spare bytes past the header keep the legacy type read after it in bounds.
    if (int64_t(bytes.size() - pos) < headerLength + 8) return std::nullopt;

    Bytes header(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + std::size_t(headerLength)));
    pos += std::size_t(headerLength);
    if (legacy) {
        DataFileScramble::AddLegacyOffset(header.data(), header.size());
        type = int32At(bytes, pos);
        pos += 4;
    } else {
        DataFileScramble::Unscramble(header.data(), header.size());
    }
    const std::size_t present = bytes.size() - pos;
    if (present != ExpectedImageLength(type, present)) return std::nullopt;

    ParFile file;
    file.passcode.assign(header.begin(), header.begin() + PasscodeLength);
    file.panelType = std::to_string(type);
    std::size_t at = PasscodeLength;
    // Only the first nine fields are kept, although the header covers all of them.
    for (std::size_t i = 0; i < lengths.size() && i < 9; ++i) {
        file.fields.emplace_back(header.begin() + std::ptrdiff_t(at), header.begin() + std::ptrdiff_t(at + std::size_t(lengths[i])));
        at += std::size_t(lengths[i]);
    }
    // Field 2 must be present and non-empty.
    if (file.fields.size() < 3 || file.fields[2].empty()) return std::nullopt;
    file.image.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.end());
    return file;
}

// Always writes the newer layout: -7, the panel type (0 when it does not parse), seven lengths,
// the scrambled header and the image. Fields past seven are dropped, missing ones are written
// empty, and the pass code is cut or padded with spaces to six bytes.
Bytes BuildParFile(const ParFile& file)
{
    constexpr std::size_t fieldCount = 7;
    Bytes out;
    appendInt32(out, -int32_t(fieldCount));
    appendInt32(out, int32_t(ParseInt(file.panelType).value_or(0)));
    Bytes header(file.passcode.begin(), file.passcode.end());
    header.resize(PasscodeLength, ' ');
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string field = i < file.fields.size() ? file.fields[i] : std::string();
        appendInt32(out, int32_t(field.size()));
        header.insert(header.end(), field.begin(), field.end());
    }
    DataFileScramble::Scramble(header.data(), header.size());
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), file.image.begin(), file.image.end());
    return out;
}

ReadStatus ReadParFile(const std::string& path, ParFile& file)
{
    bool tooLarge = false;
    const auto bytes = ReadRegularFile(path, MaxDataFileBytes, &tooLarge);
    // A file over the size limit counts as the wrong format; any other read failure counts as not
    // opened. `file` is changed only on success.
    if (!bytes) return tooLarge ? ReadStatus::WrongFormat : ReadStatus::CannotOpen;
    auto parsed = ParseParFile(*bytes);
    if (!parsed) return ReadStatus::WrongFormat;
    file = std::move(*parsed);
    return ReadStatus::Ok;
}

} // namespace kelvix

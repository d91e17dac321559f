// Numbers, version texts, ini files and plain file access of the converter.
#include "converter/KelvixCore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvix {

namespace {

// Strips spaces, tabs, CR and LF at both ends; a text of only these becomes empty.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Compares byte by byte through tolower, so only single-byte letters fold.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

std::string lowerCase(std::string text)
{
    for (char& c : text) c = char(std::tolower(uint8_t(c)));
    return text;
}

std::string withoutPoints(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    return text;
}

} // namespace

// The sign comes before the base prefix: "-0x10" gives -16, while "$-10" fails. At most ten digit
// characters keeps the value inside int64 before the check, and the result must fit int32. A bare
// "+", "$" or "0x" fails.
std::optional<int64_t> ParseInt(const std::string& raw)
{
    std::string text = trim(raw);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.erase(0, 1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.erase(0, 2);
    }
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        const int digit = std::isdigit(uint8_t(c)) ? c - '0'
                          : base == 16 && std::isxdigit(uint8_t(c)) ? std::tolower(uint8_t(c)) - 'a' + 10
                                                                      : -1;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseHex(const std::string& text)
{
    // Eight hex digits always fit uint32.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(uint8_t(c))) return std::nullopt;
        value = value * 16 + uint32_t(std::isdigit(uint8_t(c)) ? c - '0' : std::tolower(uint8_t(c)) - 'a' + 10);
    }
    return value;
}

// Pads on the right: "502" gives "50200"; five or more digits stay as they are.
std::string PadDigits(std::string digits)
{
    if (digits.size() < 5) digits.append(5 - digits.size(), '0');
    return digits;
}

// Reads at most the seven characters after the 'S', so "S5.02" gives "50200" and "S5.02.001" gives
// "50200" too. A text of only zeros is refused.
std::optional<std::string> TargetDigits(const std::string& version)
{
    if (version.empty() || version[0] != 'S') return std::nullopt;
    const std::string digits = PadDigits(withoutPoints(version.substr(1, 7)));
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(uint8_t(c)); })) return std::nullopt;
    if (digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
    return digits;
}

// The 'S' stays as the first character and is skipped by the substring: "S5.02" becomes "S502",
// then "S50200", then 0x50200. Characters after the sixth are ignored.
uint32_t SourceNumber(const std::string& version)
{
    std::string text = withoutPoints(version);
    if (text.size() < 6) text.append(6 - text.size(), '0');
    return ParseHex(text.substr(1, 5)).value_or(0x99999);
}

std::optional<uint32_t> KnotNumber(const std::string& key)
{
    if (key.empty() || key.size() > 5) return std::nullopt;
    return ParseHex(PadDigits(key));
}

// "50200" gives "5.0200" and then "5.02.00"; "502" stays at one point, "S5.02".
std::string RewriteVersion(const std::string& digits)
{
    std::string text = digits;
    text.insert(1, ".");
    if (text.size() > 5) text.insert(4, ".");
    return "S" + text;
}

// ---- Ini files

IniDocument IniDocument::Parse(const std::string& text)
{
    // Comment lines (';'), lines without '=' and key lines before the first section are skipped.
    // Keys keep their order, and duplicates are kept.
    IniDocument document;
    IniSection* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // Without ']' the rest of the line is the name.
            const std::string name = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A repeated section adds to the first one of that name.
            const auto [at, added] = document.m_index.try_emplace(lowerCase(name), document.m_sections.size());
            if (added) document.m_sections.push_back(IniSection{name, {}});
            // The pointer is taken again after every push_back, so a reallocation of m_sections
            // never leaves it dangling.
            current = &document.m_sections[at->second];
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos) continue;
        current->keys.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return document;
}

std::optional<IniDocument> IniDocument::Load(const std::string& path)
{
    const auto text = ReadTextFile(path, MaxDataFileBytes);
    if (!text) return std::nullopt;
    return Parse(*text);
}

const IniSection* IniDocument::Section(const std::string& name) const
{
    const auto at = m_index.find(lowerCase(name));
    return at == m_index.end() ? nullptr : &m_sections[at->second];
}

// A linear scan; of duplicate keys the first one wins.
std::optional<std::string> IniDocument::Value(const IniSection& section, const std::string& key) const
{
    for (const auto& [name, value] : section.keys)
        if (sameText(name, key)) return value;
    return std::nullopt;
}

int64_t IniDocument::Integer(const IniSection& section, const std::string& key, int64_t fallback) const
{
    const auto value = Value(section, key);
    if (!value) return fallback;
    return ParseInt(*value).value_or(fallback);
}

// ---- Files

bool FileExists(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links; a folder or device gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens without blocking and checks the type with fstat. It then reads up to the stat size plus
// one byte, so a file that grew since fstat is detected. `tooLarge` is set only for a non-empty
// file over the limit.
std::optional<Bytes> ReadRegularFile(const std::string& path, std::size_t limit, bool* tooLarge)
{
    if (tooLarge) *tooLarge = false;
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is then checked
    // on the open file itself, so it cannot be swapped between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || uint64_t(info.st_size) > limit) {
        if (tooLarge) *tooLarge = info.st_size > 0;
        return std::nullopt;
    }
    // Read at most one byte past the limit: a file that grew since fstat is refused, not read on.
    Bytes bytes(std::size_t(info.st_size));
    std::size_t total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (bytes.size() > limit) break;
            // Grows by at most 4096 bytes and never past limit + 1. With limit 10 and a 10-byte
            // file, one extra byte is asked for, read returns 0 and the file is accepted.
            bytes.resize(std::min(limit + 1, bytes.size() + 4096));
        }
        const ssize_t got = ::read(fd, bytes.data() + total, bytes.size() - total);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        total += std::size_t(got);
    }
    if (total > limit) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    bytes.resize(total);
    return bytes;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::size_t limit)
{
    const auto bytes = ReadRegularFile(path, limit);
    if (!bytes) return std::nullopt;
    // The bytes are copied unchanged, with no conversion of encoding or line ends.
    return std::string(bytes->begin(), bytes->end());
}

} // namespace kelvix

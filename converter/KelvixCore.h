#pragma once
// The converter's workings behind its C exports: version texts, ini files, data files, the path
// of conversion steps and the application of one step. Standard C++ only.

#include "converter/DataFileLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvix {

// Largest data file the library reads, the same as the program's.
inline constexpr std::size_t MaxDataFileBytes = std::size_t(DataFileLimits::MaxFileSize);

using Bytes = std::vector<uint8_t>;

// ---- Numbers and version texts

// An integer in the usual syntax: decimal with an optional sign, or hexadecimal after "0x" or "$".
std::optional<int64_t> ParseInt(const std::string& text);
// Hexadecimal digits only (no prefix, no sign); nothing for an empty text or another character.
std::optional<uint32_t> ParseHex(const std::string& text);
// Target form: characters 2..8 of the text without points, padded with '0' to five; nothing
// unless the text starts with "S" and those characters read as a non-zero decimal number.
std::optional<std::string> TargetDigits(const std::string& version);
// Number form of a source version: its digits without points, padded with '0' to six characters
// with the "S", characters 2..6 read as hexadecimal; 0x99999 when they do not parse.
uint32_t SourceNumber(const std::string& version);
// A knot key or MaxKnownVer (one to five digits): padded with '0' to five, read as hexadecimal.
std::optional<uint32_t> KnotNumber(const std::string& key);
std::string PadDigits(std::string digits);
// "50200" -> "S5.02.00".
std::string RewriteVersion(const std::string& digits);

// ---- Ini files (sections in file order, keys compared without regard to case)

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

class IniDocument {
public:
    static IniDocument Parse(const std::string& text);
    static std::optional<IniDocument> Load(const std::string& path);

    const std::vector<IniSection>& Sections() const { return m_sections; }
    const IniSection* Section(const std::string& name) const;
    std::optional<std::string> Value(const IniSection& section, const std::string& key) const;
    // The value as an integer; `fallback` when the key is missing or does not parse.
    int64_t Integer(const IniSection& section, const std::string& key, int64_t fallback) const;

private:
    std::vector<IniSection> m_sections;
    // Section names folded to lower case -> index in m_sections, so that finding a section, and
    // with it parsing a file of many sections, takes constant time per section.
    std::unordered_map<std::string, std::size_t> m_index;
};

// ---- Data files

struct ParFile {
    std::string passcode;
    std::string panelType;             // decimal text
    std::vector<std::string> fields;   // header fields 0 to 8 as far as present
    Bytes image;
};

// The image length a file of the type must carry, given how many image bytes it holds.
std::size_t ExpectedImageLength(int32_t type, std::size_t present);
std::optional<ParFile> ParseParFile(const Bytes& bytes);
// The current layout with seven length fields: pass code, fields 0 to 6, image.
Bytes BuildParFile(const ParFile& file);

enum class ReadStatus { Ok, CannotOpen, WrongFormat };
ReadStatus ReadParFile(const std::string& path, ParFile& file);

// ---- Conversion path

struct ConversionPath {
    bool reverse = false;
    std::vector<std::string> steps;     // step file paths, in the order they are applied
    std::vector<std::string> defaults;  // the default file of the knot each step leads to
    std::string start;                  // digits of the first knot of the path
    std::string reachable;              // digits of the version reached
};

// Searches the path from `source` to the target digits through the knots of `folder`.
std::optional<ConversionPath> FindPath(const std::string& folder, const std::string& source,
                                       const std::string& targetDigits);

// ---- One step

// Applies the moves of a step file to `image` with the default image of the knot it leads to.
// On failure `image` is unchanged.
bool ApplyStep(const IniDocument& step, const Bytes& defaults, bool reverse, Bytes& image);
// "50100to50200.ini" (with or without folder) -> "5010050200".
std::string StepName(const std::string& stepPath);

// ---- New parameters

// The lines of NewPars.txt between the two knots, as the text _GetNewParams returns.
std::string NewParamsText(const std::vector<std::string>& lines, const std::string& startDigits,
                          const std::string& reachDigits);

// ---- Files

bool FileExists(const std::string& path);
// The whole of a regular file of at most `limit` bytes; nothing for anything else (a FIFO, a
// device or a folder is refused without waiting for a writer or reading without end).
std::optional<std::string> ReadTextFile(const std::string& path, std::size_t limit);
// The same for bytes; `tooLarge` tells a file over the limit from one that cannot be read.
std::optional<Bytes> ReadRegularFile(const std::string& path, std::size_t limit, bool* tooLarge = nullptr);

} // namespace kelvix

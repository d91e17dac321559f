// The converter's ini reader on files from outside: parsed from text and loaded from a file
// alike, every section found again by its name in any letter case, and every key's value read
// as text and as an integer without reading out of bounds.
#include "converter/KelvixCore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace kelvix;

namespace {

const std::string& iniPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-kelvix-ini-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/file.ini";
    }();
    return path;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const IniDocument ini = IniDocument::Parse(text);
    for (const IniSection& section : ini.Sections()) {
        if (!ini.Section(section.name) || !ini.Section(upper(section.name))) abort();
        for (const auto& [key, value] : section.keys) {
            if (!ini.Value(section, key) || !ini.Value(section, upper(key))) abort();
            ini.Integer(section, key, -1);
        }
        ini.Value(section, "");
    }
    std::ofstream(iniPath(), std::ios::binary | std::ios::trunc) << text;
    const std::optional<IniDocument> loaded = IniDocument::Load(iniPath());
    // A file is read up to the converter's limit of outside files; within it, as parsed.
    if (size <= MaxDataFileBytes && (!loaded || loaded->Sections().size() != ini.Sections().size())) abort();
    return 0;
}

// Fuzz target for the converter's readers of outside files: a step file applied in both
// directions, the same bytes as a folder's Kelvix.ini for the path search, and as a data file.
#include "converter/KelvixCore.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace kelvix;

namespace {

const std::string& folder()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-kelvix-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const IniDocument step = IniDocument::Parse(text);
    const Bytes defaults(4096, 0xD0);
    for (bool reverse : {false, true}) {
        Bytes image(4096);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
        ApplyStep(step, defaults, reverse, image);
        Bytes shorter(17, 1);
        ApplyStep(step, Bytes(16, 0), reverse, shorter);
    }
    std::ofstream(folder() + "/Kelvix.ini", std::ios::binary | std::ios::trunc) << text;
    FindPath(folder(), "S3.01.07", "30201");
    FindPath(folder(), "S5.02.00", "10000");
    ParseParFile(Bytes(data, data + size));
    return 0;
}

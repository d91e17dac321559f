// Exported data files from outside: the reader must reject or accept without reading out of
// bounds, and what it accepts in the current layout must write back to the same bytes.
#include "core/DataFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto file = ParseDataFile(bytes);
    if (file && !file->legacy) {
        const auto again = ParseDataFile(BuildDataFile(*file));
        if (!again || again->fields != file->fields || again->image != file->image ||
            again->passcode != file->passcode || again->panelType != file->panelType)
            abort();
    }
    return 0;
}

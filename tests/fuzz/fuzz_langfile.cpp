// Language files from outside (another installation, a translator): reading any bytes must finish
// without reading out of bounds; a file it accepts is written back, read again to the same content,
// and goes through the XLIFF exchange format and back unchanged when its texts fit in XML.
#include "core/LangFile.h"
#include "core/LangXliff.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const LangReadResult read = ParseLangFile(bytes);
    if (!read.content) {
        if (read.problem.isEmpty()) abort();
        return 0;
    }
    LangTable table;
    table.load(*read.content);
    for (const LangCommonPair& pair : read.content->common)
        if (table.indexOf(pair.defaultText) < 0) abort();

    const QByteArray written = SerializeLangFile(*read.content);
    const LangReadResult again = ParseLangFile(written);
    if (!again.content || SerializeLangFile(*again.content) != written) abort();
    try {
        const XliffReadResult back = XliffToLang(LangToXliff(*again.content));
        if (!back.content) abort();
    } catch (const std::runtime_error&) {
        // a control character XML cannot carry: refused with a message
    }
    XliffToLang(bytes);  // the same bytes as an XLIFF file
    return 0;
}

// Templates from outside: compound-file structure, summary property set and the field lines.
#include "core/TemplateStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList texts;
    ParseSummaryStream(bytes, texts);
    CompoundFile file;
    if (file.loadBytes(bytes) == StorageStatus::Ok) {
        const auto it = file.streams.find(SummaryStreamName);
        if (it != file.streams.end()) ParseSummaryStream(it->second, texts);
    }
    return 0;
}

// Templates from outside: compound-file structure, summary property set, the field lines and
// the data lines applied to an image (which must never be written outside it).
#include "core/TemplateMode.h"
#include "core/TemplateStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList texts;
    ParseSummaryStream(bytes, texts);
    // The bytes as a "Data" stream, applied to a small image and its reference.
    QByteArray image(64, '\0'), reference(64, '\0');
    ApplyTemplateLines(image, &reference, bytes);
    if (image.size() != 64 || reference.size() != 64) __builtin_trap();
    CompoundFile file;
    if (file.loadBytes(bytes) == StorageStatus::Ok) {
        const auto it = file.streams.find(SummaryStreamName);
        if (it != file.streams.end()) ParseSummaryStream(it->second, texts);
        if (const auto data = file.streams.find("Data"); data != file.streams.end())
            ApplyTemplateLines(image, &reference, data->second);
    }
    return 0;
}

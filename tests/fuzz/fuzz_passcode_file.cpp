// Pass-code files from outside: the first line is read within its bound whatever the bytes, and
// what is found is that line, trimmed.
#include "core/ProcessSecurity.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly)) abort();
    const PasscodeLine line = ReadPasscodeLine(device);
    if (device.pos() > PasscodeFileMostBytes + 1) abort();
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray first = bytes.left(end < 0 ? bytes.size() : end);
    if (line.found != (first.size() <= PasscodeFileMostBytes)) abort();
    if (line.found && line.passcode != first.trimmed()) abort();
    return 0;
}

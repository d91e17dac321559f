#include "core/ProcessSecurity.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

bool DisableCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable: no core file whatever the limit, and no ptrace or /proc/PID/mem by others.
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

void WipeBytes(QByteArray& secret)
{
    // data() would copy a shared buffer first and wipe only the copy.
    if (secret.isDetached() && !secret.isEmpty()) explicit_bzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

void WipeString(QString& secret)
{
    if (secret.isDetached() && !secret.isEmpty())
        explicit_bzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

namespace {

// The blanks that QByteArray::trimmed() takes away.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

PasscodeLine ReadPasscodeLine(QIODevice& device)
{
    QByteArray head;
    head.reserve(PasscodeFileMostBytes + 1);  // appending never moves (and leaves) the bytes read
    char chunk[PasscodeFileMostBytes + 1];
    while (head.size() <= PasscodeFileMostBytes && !head.contains('\n')) {
        const qint64 got = device.read(chunk, PasscodeFileMostBytes + 1 - head.size());
        if (got <= 0) break;
        head.append(chunk, got);
    }
    explicit_bzero(chunk, sizeof chunk);
    PasscodeLine line;
    const qsizetype end = head.indexOf('\n');
    line.found = end >= 0 || head.size() <= PasscodeFileMostBytes;
    if (line.found) {
        // Trimmed in place of trimmed(), which would leave an untrimmed copy behind unwiped.
        qsizetype first = 0, last = end < 0 ? head.size() : end;
        while (first < last && isAsciiSpace(head[first])) ++first;
        while (last > first && isAsciiSpace(head[last - 1])) --last;
        line.passcode = QByteArray(head.constData() + first, last - first);
    }
    WipeBytes(head);
    return line;
}

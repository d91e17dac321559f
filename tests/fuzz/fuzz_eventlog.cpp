// Event logs from outside (a data file's log field): decoding any bytes must finish, read nothing
// out of bounds and give one row per shown event, each with an event text; the CSV of the rows
// has one line per row after the heading. The first byte chooses the panel type and the options.
#include "core/EventLog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const unsigned types[] = {6, 10, 11, 15};
    const uint8_t choice = data[0];
    LogDecodeOptions options;
    options.panelType = types[choice & 3];
    options.panelVersion = (choice & 4) ? QStringLiteral("S5.02.06") : QStringLiteral("S3.01.00");
    options.internalMode = choice & 8;
    options.fahrenheit = choice & 16;
    options.partitions = choice & 32;
    options.watchdogDetail = options.watchdogLine = choice & 64;
    options.usEdition = choice & 128;
    options.names = LogNames::DefaultTitles();
    options.names.list(LogNameKind::Zone) = QStringList{QStringLiteral("Hall"), QStringLiteral(" ")};
    options.shortDatePattern = (choice & 1) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd/MM/yyyy");

    const QByteArray raw(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const TDecodedLog log = DecodeEventLog(raw, options);
    if (log.records != int(raw.size() / LogRecordLength)) abort();
    if (int(log.rows.size()) + log.filtered != std::max(log.records - 1, 0)) abort();
    for (const TLogRow& row : log.rows)
        if (row.eventText.isEmpty() || row.dateTimeText.isEmpty() || row.reportText.isEmpty()) abort();
    const QByteArray csv = LogCsv(log, {u';', 1252, QStringLiteral("No.")});
    if (csv.count("\r\n") != qsizetype(log.rows.size()) + 1) abort();
    LogWindowTitle(QStringLiteral("View Log"), QStringLiteral("1234"), log, options, raw);
    return 0;
}

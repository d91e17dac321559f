// log: the event log of an exported data file, decoded as the log viewer shows it.
#include "core/CommFunc.h"
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "core/EventLog.h"
#include "params/CodePage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kCsv = QStringLiteral("csv");
const QString kJson = QStringLiteral("json");

QJsonObject rowObject(const TLogRow& row)
{
    QJsonArray channels;
    for (uint8_t state : row.channelStates) channels.append(int(state));
    QJsonObject object{
        {QStringLiteral("record"), row.record},
        {QStringLiteral("code"), row.code},
        {QStringLiteral("number"), row.number},
        {QStringLiteral("subCode"), row.subCode},
        {QStringLiteral("class"), int(row.eventClass)},
        {QStringLiteral("time"), row.time.isValid() ? row.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString()},
        {QStringLiteral("report"), LogReportStateName(row.report)},
        {QStringLiteral("dateTime"), row.dateTimeText},
        {QStringLiteral("event"), row.eventText},
        {QStringLiteral("zoneUserDevice"), row.zoneUserText},
        {QStringLiteral("reportText"), row.reportText},
    };
    if (row.channelNumber) object.insert(QStringLiteral("channel"), row.channelNumber);
    object.insert(QStringLiteral("channels"), channels);
    return object;
}

// Plain text: one line per row, the columns padded to their widest text.
QString tableText(const TDecodedLog& log)
{
    QList<QStringList> lines{LogColumnTitles().mid(1)};
    for (const TLogRow& r : log.rows) lines.append({r.dateTimeText, r.eventText, r.zoneUserText, r.reportText});
    QList<qsizetype> widths(4, 0);
    for (const QStringList& line : lines)
        for (int c = 0; c < 4; ++c) widths[c] = std::max(widths[c], line[c].size());
    QString text;
    for (const QStringList& line : lines) {
        QString out;
        for (int c = 0; c < 4; ++c) out += c < 3 ? line[c].leftJustified(widths[c] + 2) : line[c];
        text += out.trimmed() + u'\n';
    }
    return text;
}

} // namespace

namespace {

// How the file's event log is decoded: with the names and settings of its own parameters.
LogDecodeOptions fileLogOptions(OpenFile& file)
{
    const TData1& data = file.data;
    const bool wide = data.PanelType == ptWLe10 || data.PanelType == ptWLe15;
    return LogOptionsForData(data, &file.map(), wide ? &file.formState : nullptr);
}

} // namespace

TDecodedLog DecodedFileLog(OpenFile& file)
{
    return DecodeEventLog(LogImageBytes(*file.data.Log), fileLogOptions(file));
}

namespace {

QString jsonText(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return EscapedJsonForDisplay(QString::fromUtf8(array.mid(1, array.size() - 2)));
}

// The log as one JSON object, written row by row as the rows are decoded: however long the log,
// no more than one row is held. A first pass over the raw records counts the hidden events, so
// the keys come in the same (sorted) order as a whole document would give them.
void writeJsonLog(OpenFile& file, const CliCall& call)
{
    const QByteArray raw = LogImageBytes(*file.data.Log);
    const LogDecodeOptions options = fileLogOptions(file);
    const TLogScan counts = ScanEventLog(raw, options, nullptr);
    call.out << "{\n"
             << "    \"hidden\": " << counts.filtered << ",\n"
             << "    \"logVersion\": " << jsonText(counts.trailer.present ? counts.trailer.versionText() : QString()) << ",\n"
             << "    \"panelType\": " << file.data.PanelType << ",\n"
             << "    \"records\": " << counts.records << ",\n"
             << "    \"rows\": [";
    bool first = true;
    ScanEventLog(raw, options, [&](TLogRow&& row) {
        call.out << (first ? "\n        " : ",\n        ")
                 << EscapedJsonForDisplay(QString::fromUtf8(QJsonDocument(rowObject(row)).toJson(QJsonDocument::Compact)));
        first = false;
    });
    call.out << (first ? "]" : "\n    ]") << ",\n"
             << "    \"version\": " << jsonText(file.data.PanelVersion) << "\n"
             << "}\n";
}

CliExit showLog(const CliCall& call)
{
    const QStringList args = CliArguments(call, 1, 1);
    if (call.isSet(kCsv) && call.isSet(kJson)) throw CliWrongCall(QStringLiteral("Choose one of --csv and --json"));
    OpenFile file;
    file.open(args[0], PasscodeSource(call.option(kPasscodeFile), call.prompts));
    if (call.isSet(kJson)) {
        writeJsonLog(file, call);
        return CliExit::Ok;
    }
    const TDecodedLog log = DecodedFileLog(file);

    if (log.isEmpty()) {
        call.err << MessageText(52) << '\n';
        return CliExit::Ok;
    }
    if (call.isSet(kCsv)) {
        // The rows the viewer's Save As writes, as text of the terminal's encoding.
        const QString separator = call.option(QStringLiteral("separator"));
        LogCsvFormat format{separator.isEmpty() ? SystemListSeparator() : separator.at(0), 1252, QStringLiteral("No."),
                            SystemShortDatePattern(), InternalMode};
        call.out << EscapedLinesForDisplay(CodePage::toUnicode(format.codePage, LogCsv(log, format)));
        return CliExit::Ok;
    }
    call.out << EscapedLinesForDisplay(tableText(log));
    return CliExit::Ok;
}

} // namespace

std::vector<CliCommand> LogCommands()
{
    return {
        {"log", "FILE.srp [--csv [--separator C] | --json] [--passcode-file F]",
         "The event log of an exported data file, decoded as the log viewer shows it.\n"
         "Names of zones, users and devices come from the file's own parameters. Without options a\n"
         "table; --csv the rows the viewer saves (heading row, row numbers, the system list separator\n"
         "unless --separator is given); --json every row with its raw fields. An empty log prints\n"
         "\"The log is empty!\" on the error stream.\n",
         {passcodeFileOption(), {kCsv, QStringLiteral("Comma-separated rows, as the viewer saves them.")},
          {kJson, QStringLiteral("Rows with their raw fields, as JSON.")},
          {QStringLiteral("separator"), QStringLiteral("List separator of the CSV (default: the system's)."), QStringLiteral("C")}},
         showLog},
    };
}

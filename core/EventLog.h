#pragma once
// Decoding a panel's raw event log into readable rows: date and time, event, the zone, user or
// device concerned with its programmed name, and the reporting result. The log viewer, the
// command-line tool and the tests call the same functions, so all of them show the same rows.
//
// A raw log is N records of 8 bytes: N-1 events in the order the panel delivered them, then one
// version trailer. Types 6 and 11 keep a byte record with a packed date-time; types 10 and 15 a
// 64-bit bit field with six report channels.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TData1;
class TDataInfo;
class TParamMap;
struct WLe10State;

inline constexpr int LogRecordLength = 8;

// The kinds of named things a log row may mention, as the panel form's grids hold them.
enum class LogNameKind { Zone, User, Keyfob, Smartkey, Keypad, Repeater, ZoneExpander, Siren, Count };

// Grid titles and descriptor texts taken from the open panel form. An empty title stays empty;
// names are by item (index 0 = item 1); a name counts only when it is not blank after trimming.
struct LogNames {
    std::array<QString, size_t(LogNameKind::Count)> titles;
    std::array<QStringList, size_t(LogNameKind::Count)> names;

    QString& title(LogNameKind kind) { return titles[size_t(kind)]; }
    const QString& title(LogNameKind kind) const { return titles[size_t(kind)]; }
    QStringList& list(LogNameKind kind) { return names[size_t(kind)]; }
    // The trimmed name of item `number`, or an empty text.
    QString name(LogNameKind kind, int number) const;
    // The titles a form shows when none is given: "Zone", "User", "Keyfob", ...
    static LogNames DefaultTitles();
};

// Everything the decoding depends on besides the raw bytes.
struct LogDecodeOptions {
    unsigned panelType = 10;
    QString panelVersion;      // the open data's version, for the feature tests
    bool internalMode = false; // no filter, seconds and channel letters shown
    bool usEdition = false;    // "MEDICAL" reads "EMERGENCY"
    LogNames names;
    // Settings of the version-10 panel form; all off without that form.
    bool fahrenheit = false;       // temperature unit
    bool watchdogDetail = false;   // task state of a watchdog reset
    bool watchdogLine = false;     // program line of a watchdog reset
    bool partitions = false;       // schedule and partition texts of user events
    // The system short date pattern (letters d, M, y); the year is left out of the rows.
    QString shortDatePattern = QStringLiteral("dd/MM/yyyy");
};

enum class LogReportState : uint8_t { NotReported = 0, Reported = 1, Failed = 2, Canceled = 3, Disabled = 4 };
// "Not Reported", "Reported", "Failed", "Canceled", "Disabled".
QString LogReportStateName(LogReportState state);

// Event classes: what the record's number n and sub-code d mean.
enum class LogEventClass : int8_t { None = -1, Zone = 0, User = 1, Device = 2, Jamming = 3, Watchdog = 4, Signal = 5, RadioWatchdog = 6 };

// One shown event.
struct TLogRow {
    int record = 0;            // 0-based index of the raw record
    int code = 0;              // event code
    int number = 0;            // n: zone, user or unit
    int subCode = 0;           // d: device type or sub-code
    LogEventClass eventClass = LogEventClass::None;
    // Date and time fields as stored (the year from 2000); `time` is invalid when they are not a date.
    int16_t year = 2000;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QDateTime time;
    LogReportState report = LogReportState::NotReported;
    int channelNumber = 0;     // types 6 and 11: the channel that reported
    uint8_t channelFlags = 0;  // types 10 and 15: bit c-1 set when channel c (1..5) reported
    std::array<uint8_t, 6> channelStates{};  // types 10 and 15: 0 none, 1 reported, 2 cancelled, 3 failed
    // The texts of the row as the viewer's columns show them.
    QString dateTimeText;      // "dd/MM HH:MM" in the short date order (":s" in internal mode)
    QString eventText;         // event name, with a temperature appended
    QString zoneUserText;      // zone / user / device
    QString reportText;        // the report state; in internal mode with channels

    QDate date() const { return time.date(); }
};

// The version trailer of a log.
struct TLogTrailer {
    bool present = false;
    bool isLong = false;
    uint16_t w1 = 0;   // bytes 0..1
    uint16_t w2 = 0;   // bytes 1..2
    uint8_t hardware = 0;  // byte 2
    uint16_t cellular = 0; // bytes 3..4
    uint16_t homeAutomation = 0;  // bytes 5..6
    uint16_t versionWord() const { return isLong ? w1 : w2; }
    // "S" + the last three hexadecimal digits of the version word ("S135" for 0x0135).
    QString versionText() const;
};

// Writes dates in the order and with the separators of a short date pattern (letters d, M, y),
// with two-digit day, month, hour and minute and a four-digit year. The viewer's rows, the CSV
// and the chart all write their dates through it, so they agree.
class LogDateFormat {
public:
    explicit LogDateFormat(const QString& shortDatePattern);
    // The viewer's text: day and month (at most 5 characters, so that the time's colon stands at
    // position 9), a blank, "HH:MM", and ":s" with `seconds`.
    QString rowText(const TLogRow& r, bool seconds) const;
    // As rowText, with the year in the date.
    QString fullText(const TLogRow& r, bool seconds) const;
    // Day and month of a date, as the rows write them.
    QString dayMonth(const QDate& date) const;

private:
    QString dateText(const QString& pattern, int year, int month, int day) const;
    // " HH:MM", and ":s" with `seconds`.
    static void appendTime(QString& text, const TLogRow& r, bool seconds);
    QString m_noYear, m_withYear;  // the pattern with %d, %m and %Y
};

struct TDecodedLog {
    TLogTrailer trailer;
    std::vector<TLogRow> rows;
    int records = 0;   // raw records including the trailer
    int filtered = 0;  // events the normal mode hides
    bool stopped = false;
    bool isEmpty() const { return rows.empty(); }
};

// Event name of a code; "Unknown" for codes without one.
QString LogEventName(int code, bool usEdition);
// Class of a code for the panel type; `logVersion` is the trailer's version text.
LogEventClass LogClassOf(int code, unsigned panelType, const QString& logVersion);
// Entry of the device texts ("Control Panel", "HA Module", ..., "Schedule"); empty outside 0..25.
QString LogDeviceText(int index);

TLogTrailer ReadLogTrailer(const uint8_t* record);

// The raw bytes of a log image: its records as far as its buffer holds them.
QByteArray LogImageBytes(const TDataInfo& log);

// What a pass over a raw log found besides its rows.
struct TLogScan {
    TLogTrailer trailer;
    int records = 0;   // raw records including the trailer
    int filtered = 0;  // events the normal mode hides
    bool stopped = false;
};

// Decodes a raw log one row at a time, handing each shown row to `visit` and keeping none, so
// that a caller that writes the rows out needs the memory of one row, not of the log. Without
// `visit` only the counts are made. `progress` as for DecodeEventLog.
TLogScan ScanEventLog(const QByteArray& raw, const LogDecodeOptions& options, const std::function<void(TLogRow&&)>& visit,
                      const std::function<bool()>& progress = {});

// Decodes a raw log. Any length is accepted: bytes that do not fill a record are ignored, and a
// log of at most one record has no events. `progress`, when given, is called every 4096 records
// (so that a window can process its events during a long decoding); when it returns false the
// decoding stops and `stopped` is set.
TDecodedLog DecodeEventLog(const QByteArray& raw, const LogDecodeOptions& options,
                           const std::function<bool()>& progress = {});

// The column headings: the row-number heading, "Date Time", "Event Description",
// "Zone / User / Device", "Report".
QStringList LogColumnTitles(const QString& numberHeading = QStringLiteral("No."));

// How the rows are written as comma-separated text; the defaults come from the system.
struct LogCsvFormat {
    QChar listSeparator = u',';
    int codePage = 1252;
    QString numberHeading = QStringLiteral("No.");
    QString shortDatePattern = QStringLiteral("dd/MM/yyyy");  // order of the date column
    bool seconds = false;                                      // ":s" after the time (internal mode)
};
// The list separator of the system's locale: ";" where the decimal separator is a comma, else ",".
QChar SystemListSeparator();
// The heading row and one row per event (row number first), cells joined by the list separator,
// each line ended by CR LF, in the code page; the date column carries the year. Cells are written
// as spreadsheets read them: a cell holding the separator, a quote or a line break is quoted
// (quotes doubled), and a cell starting with "=", "+", "-" or "@" gets a leading apostrophe inside
// quotes so that it is never taken for a formula. With `shown`, only those rows (indexes into
// log.rows), each keeping its number in the whole log.
QByteArray LogCsv(const TDecodedLog& log, const LogCsvFormat& format, const std::vector<int>* shown = nullptr);

// The buttons of the log viewer that wait for a window another part brings, with the reason.
struct TLogViewerCommand {
    const char* name;
    const char* missing;  // null: available
};
std::span<const TLogViewerCommand> LogViewerCommands();

// The viewer's caption: `caption` + " - Log Uploaded: " + the upload time (a packed file
// date-time as decimal text; the current time when empty) as short date and "HH:MM"; in
// internal mode the versions of the trailer (and, for types 10 and 15, of the identity
// memory's module records) follow.
QString LogWindowTitle(const QString& caption, const QString& logUploadTime, const TDecodedLog& log,
                       const LogDecodeOptions& options, const QByteArray& names);

// The grid titles and descriptor texts of the panel form over `map` (the version-6 or the
// version-10 map): zones, users, keyfobs, smartkeys, keypads, repeaters, zone expanders and
// sirens, as many as the map holds (at most 34). A title the form's load set is used, else the
// default title. Rows the map lacks give no names.
LogNames LogNamesFromMap(TParamMap& map, const WLe10State* formState);

// The decoding options of the open data: its type, version, the run-wide modes and the system
// short date pattern; names and form settings from the panel form over `formMap` when one is
// open (`formState` only for the version-10 form, whose temperature unit and partitions count).
LogDecodeOptions LogOptionsForData(const TData1& data, TParamMap* formMap, const WLe10State* formState);

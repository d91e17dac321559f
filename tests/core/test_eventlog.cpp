// Decoding raw event-log records into the viewer's row texts: report states of both record
// formats, temperatures, the user, device and module texts, the normal-mode filter, the trailer
// and the window title; and one log per panel family against its known-answer CSV, written by
// tests/core/golden/make_eventlog_golden.py from the record layouts.
#include "tests/support/QtPrinters.h"
#include "core/CommFunc.h"
#include "core/EventLog.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/WLe10State.h"
#include "tests/support/LaidOutType10Data.h"
#include "params/Parameter.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The raw fields of one event record; the time defaults to a moment with non-zero seconds so that
// formats that drop seconds can be told apart.
struct Fields {
    int code = 0, n = 0, d = 0;
    int report = 0;  // types 10/15: the 12 channel bits and bit 13; types 6/11: byte 0
    // 14:05:10 gives a packed seconds field of 5 in the byte format and nothing in the wide
    // format.
    QDateTime time{QDate(2026, 3, 7), QTime(14, 5, 10)};
};

// Packs one record into a 64-bit little-endian word: report in bits 0 to 13, code in 14 to 21, n
// in 22 to 29, d in 30 to 37, minute in 38 to 43, hour in 44 to 48, day in 49 to 53, month in 54
// to 57 and the year minus 2000 in 58 to 63. Only the report is masked, so a wider value spills
// into the next field.
QByteArray wideRecord(const Fields& f)
{
    const QDate d = f.time.date();
    const QTime t = f.time.time();
    // For 2026 the year field holds 26; there is no seconds field, which is why the wide format
    // later prints seconds as 0.
    const quint64 bits = quint64(f.report & 0x3FFF) | quint64(f.code) << 14 | quint64(f.n) << 22 | quint64(f.d) << 30 |
                         quint64(t.minute()) << 38 | quint64(t.hour()) << 44 | quint64(d.day()) << 49 |
                         quint64(d.month()) << 54 | quint64(d.year() - 2000) << 58;
    QByteArray record(8, '\0');
    qToLittleEndian(bits, record.data());
    return record;
}

// Writes report, code, n and d as one byte each, then a 32-bit little-endian date word. Its bits
// hold the year minus 2000 at 25, the month at 21, the day at 16, the hour at 11, the minute at 5
// and half the seconds at 0.
QByteArray byteRecord(const Fields& f)
{
    const QDate d = f.time.date();
    const QTime t = f.time.time();
    // For example, 14:05:10 packs hour 14, minute 5 and seconds 10 / 2 = 5.
    const quint32 packed = quint32(d.year() - 2000) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16 |
                           quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    QByteArray record(8, '\0');
    // char() keeps only the low byte, so a report above 255 is cut in this format.
    record[0] = char(f.report);
    record[1] = char(f.code);
    record[2] = char(f.n);
    record[3] = char(f.d);
    qToLittleEndian(packed, record.data() + 4);
    return record;
}

// A long trailer (byte 0 not zero) of version word 0x0205: log version S205.
const QByteArray kTrailer("\x05\x02\x00\x00\x00\x00\x00\x00", 8);

// List index 0 is number 1: zone 1 is "Hall" and user 1 is "Anna". Zones 2 and 3 are empty or only
// spaces, which must read as unnamed. Keyfob 3 is the only named keyfob.
LogDecodeOptions optionsFor(unsigned type, const QString& version = QStringLiteral("S5.02.06"))
{
    LogDecodeOptions o;
    o.panelType = type;
    o.panelVersion = version;
    o.names = LogNames::DefaultTitles();
    o.names.list(LogNameKind::Zone) = QStringList{"Hall", "", "  ", "Kitchen"};
    o.names.list(LogNameKind::User) = QStringList{"Anna", "Ben"};
    o.names.list(LogNameKind::Keyfob) = QStringList{"", "", "Car fob"};
    o.names.list(LogNameKind::Siren) = QStringList{"Garden"};
    return o;
}

// Types 10 and 15 use the wide record and every other type the byte record. The trailer is
// appended because the decoder takes the last 8 bytes as the trailer, not as a record.
TDecodedLog decodeOne(const Fields& f, const LogDecodeOptions& o)
{
    const bool wide = o.panelType == 10 || o.panelType == 15;
    return DecodeEventLog((wide ? wideRecord(f) : byteRecord(f)) + kTrailer, o);
}

// adjust, when set, changes the options just before decoding, for cases that need internal mode,
// Fahrenheit, partitions or another version.
struct RowCase {
    const char* what;
    unsigned type;
    Fields fields;
    const char* event;
    const char* subject;
    const char* report;
    std::function<void(LogDecodeOptions&)> adjust = {};
};

// The wide report field is read two bits per channel from the low end. 0b00'00'00'10'01'11 reads
// 11 failed, 01 reported, 10 cancelled, then three empty channels, which internal mode prints as
// "Rep FRCNNN". Temperatures carry a sign in bit 7: 0x85 is -5 C, and d = 63 is out of range.
// Fahrenheit is 32 plus C·9/5 cut toward zero: -3 gives 32 + (-27 / 5 = -5) = 27.
TEST(EventLogRows, RecordsDecodeToTheViewerTexts)
{
    const auto internal = [](LogDecodeOptions& o) { o.internalMode = true; };
    const auto fahrenheit = [](LogDecodeOptions& o) { o.fahrenheit = true; };
    const auto partitions = [](LogDecodeOptions& o) { o.partitions = true; };
    // In the byte format, 0x80 | 3 << 3 | 2 << 1 | 1 means state valid, channel 3, state 2 and
    // reporting on, which internal mode shows as "Fail R3". In n, 0x40, 0x80 and 0xC0 mark keyfob,
    // smartkey and keypad, and keypad 18 is wired keypad 2.
    const RowCase cases[] = {
        // Report states, types 10 and 15: channel pairs 0 none, 1 reported, 2 cancelled, 3 failed.
        {"no channel, reporting on", 10, {3, 1, 0, 0}, "ALARM", "Zone 1 - Hall", "Not Reported"},
        {"one reported channel wins over failed ones", 10, {3, 1, 0, 0b11'01'11'11'11'11}, "ALARM", "Zone 1 - Hall", "Reported"},
        {"cancelled after failed", 10, {3, 1, 0, 0b10'11}, "ALARM", "Zone 1 - Hall", "Canceled"},
        {"failed", 15, {3, 1, 0, 0b11'00'00}, "ALARM", "Zone 1 - Hall", "Failed"},
        {"reporting disabled", 10, {3, 1, 0, (1 << 13) | 1}, "ALARM", "Zone 1 - Hall", "Disabled"},
        {"channel letters in internal mode", 10, {3, 1, 0, 0b00'00'00'10'01'11}, "ALARM", "Zone 1 - Hall", "Rep FRCNNN", internal},
        // Report states, types 6 and 11: bit 0 reporting applies, bit 7 state valid, bits 1..2 state, 3..5 channel.
        {"type 6 reporting off", 6, {3, 1, 0, 0x80}, "ALARM", "Zone 1 - Hall", "Disabled"},
        {"type 6 state not valid", 6, {3, 1, 0, 0x03}, "ALARM", "Zone 1 - Hall", "Not Reported"},
        {"type 6 reported", 11, {3, 1, 0, 0x83}, "ALARM", "Zone 1 - Hall", "Reported"},
        {"type 6 failed on channel 3, internal", 6, {3, 1, 0, 0x80 | 3 << 3 | 2 << 1 | 1}, "ALARM", "Zone 1 - Hall", "Fail R3", internal},
        // Zones: blank names do not count; heat and freeze carry a temperature behind the event name.
        {"blank zone name", 10, {3, 3, 0}, "ALARM", "Zone 3", "Not Reported"},
        {"heat, minus 5 C", 10, {103, 4, 0x85}, "HEAT ALARM: -5 C", "Zone 4 - Kitchen", "Not Reported"},
        {"heat, out of range", 10, {103, 4, 63}, "HEAT ALARM: Out of Range", "Zone 4 - Kitchen", "Not Reported"},
        {"freeze in Fahrenheit", 10, {105, 4, 0x8A}, "FREEZ ALARM: 14 F", "Zone 4 - Kitchen", "Not Reported", fahrenheit},
        {"Fahrenheit truncates toward zero", 10, {106, 2, 0x83}, "FREEZ ALARM RESTORE: 27 F", "Zone 2", "Not Reported", fahrenheit},
        {"positive heat", 6, {104, 1, 40, 0x80}, "HEAT ALARM RESTORE: 40 C", "Zone 1 - Hall", "Disabled"},
        // Users and user devices: n bits 6..7 name the kind.
        {"user 0 arms with the button", 10, {13, 0, 0}, "FULL ARM", "User 0 - One Button Arm", "Not Reported"},
        {"user 0 by schedule with partitions", 10, {13, 0, 0}, "FULL ARM", "Schedule", "Not Reported", partitions},
        {"named user through the web", 10, {16, 1, 4}, "DISARMED", "User 1 - Anna WEB Access", "Not Reported"},
        {"sub-code needs a name", 10, {16, 7, 4}, "DISARMED", "User 7", "Not Reported"},
        {"no remote texts on type 6", 6, {16, 2, 2, 0x80}, "DISARMED", "User 2 - Ben", "Disabled"},
        {"snapshot with partitions names the zone", 10, {111, 1, 4}, "LOCAL SNAPSHOT", "User 1 - Anna, Zone 4 - Kitchen", "Not Reported", partitions},
        {"remote access user", 10, {13, 34, 0}, "FULL ARM", "User 34 - Remote Access", "Not Reported"},
        {"keyfob", 10, {14, 0x40 | 3, 0}, "PART ARM", "Keyfob 3 - Car fob", "Not Reported"},
        {"key switch", 10, {14, 0x40 | 35, 0}, "PART ARM", "KeySwitch", "Not Reported"},
        {"smartkey", 10, {16, 0x80 | 2, 0}, "DISARMED", "Smartkey 2", "Not Reported"},
        {"wireless keypad", 10, {16, 0xC0 | 2, 0}, "DISARMED", "Keypad 2", "Not Reported"},
        {"wired keypad", 10, {16, 0xC0 | 18, 0}, "DISARMED", "Wired Keypad 2", "Not Reported"},
        // Devices (class 2) by device type d; d = 0 reads the module table.
        {"wired keypad module", 10, {24, 0x13, 0}, "BATTERY LOW", "Wired Keypad 3", "Not Reported"},
        {"control panel module", 10, {28, 0x01, 0}, "AC LOSS", "Control Panel", "Not Reported"},
        {"communication module", 10, {32, 0xF2, 0}, "COMM. TROUBLE", "CM", "Not Reported", internal},
        {"GSM module", 6, {34, 0xF4, 0, 0x80}, "MEDIA LOSS", "GSM Module", "Disabled"},
        {"unknown module", 10, {36, 0x33, 0}, "DEVICE TROUBLE", "Unknown", "Not Reported"},
        {"wireless keypad any number", 10, {36, 20, 17}, "DEVICE TROUBLE", "Keypad 20", "Not Reported"},
        {"keyfob device", 10, {24, 3, 18}, "BATTERY LOW", "Keyfob 3 - Car fob", "Not Reported"},
        {"siren named on new firmware", 10, {36, 1, 20}, "DEVICE TROUBLE", "Siren 1 - Garden", "Not Reported"},
        {"siren on older firmware", 10, {36, 1, 20}, "DEVICE TROUBLE", "External Siren", "Not Reported",
         [](LogDecodeOptions& o) { o.panelVersion = QStringLiteral("S5.01.00"); }},
        {"zone device", 10, {53, 4, 21}, "SUPERVISION LOSS", "Zone 4 - Kitchen", "Not Reported"},
        {"repeater", 10, {53, 2, 24}, "SUPERVISION LOSS", "Repeater 2", "Not Reported"},
        {"other device type keeps the number", 10, {53, 9, 40}, "SUPERVISION LOSS", " 9", "Not Reported"},
        // The small classes.
        {"jamming kind", 10, {38, 2, 0}, "FM JAMMING", "Partial Frames", "Not Reported"},
        {"jamming, other kind", 10, {38, 7, 0}, "FM JAMMING", " 7", "Not Reported"},
        {"watchdog task", 10, {60, 5, 1}, "WDT RESET", "Task 5", "Not Reported"},
        {"watchdog details", 10, {60, 5, 1}, "WDT RESET", "Task 5 (state 1) (line 261)", "Not Reported",
         [](LogDecodeOptions& o) { o.watchdogDetail = o.watchdogLine = true; }},
        {"signal level", 10, {71, 20, 0}, "GSM Signal Level", " 20", "Not Reported"},
        {"radio watchdog", 10, {116, 3, 7}, "RF DEVICE WDT RESET", "3, 7", "Not Reported", internal},
        {"unknown code", 10, {120, 3, 7}, "Unknown", "", "Not Reported"},
        {"unknown code above the names", 6, {200, 3, 7, 0x80}, "Unknown", "", "Disabled"},
        // Codes 82 and 83 are device events on a type 10 log of version 2 firmware (the trailer's S205).
        {"exit alarm as device on type 10", 10, {83, 1, 0}, "EXIT ALARM", "Control Panel", "Not Reported"},
        {"exit alarm as zone on type 15", 15, {83, 1, 0}, "EXIT ALARM", "Zone 1 - Hall", "Not Reported"},
        {"US wording", 10, {2, 1, 0}, "EMERGENCY ALARM", "Zone 1 - Hall", "Not Reported",
         [](LogDecodeOptions& o) { o.usEdition = true; }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        LogDecodeOptions o = optionsFor(c.type);
        // An empty std::function is false, so cases without a tweak keep optionsFor's defaults.
        if (c.adjust) c.adjust(o);
        const TDecodedLog log = decodeOne(c.fields, o);
        // ASSERT, because front() on an empty row list would be undefined.
        ASSERT_EQ(log.rows.size(), 1u);
        const TLogRow& row = log.rows.front();
        EXPECT_EQ(row.eventText, QLatin1String(c.event));
        EXPECT_EQ(row.zoneUserText, QLatin1String(c.subject));
        EXPECT_EQ(row.reportText, QLatin1String(c.report));
    }
}

// Normal mode hides code 61 on types 6, 11 and 15, and on type 10 below version 3. It hides code
// 49 only on type 10. Internal mode shows every one of these records.
TEST(EventLogRows, NormalModeHidesHousekeepingEventsByPanelKind)
{
    struct FilterCase {
        unsigned type;
        const char* version;
        int code;
        bool shown;
    } cases[] = {
        {6, "S4.00.11", 61, false},  {11, "S4.00.11", 61, false}, {15, "S4.01.40", 61, false},
        {10, "S5.02.06", 61, true},  {10, "S3.01.00", 61, true},  {10, "S2.05.00", 61, false},
        {10, "S5.02.06", 49, false}, {6, "S4.00.11", 49, true},   {15, "S4.01.40", 49, true},
        {15, "S4.01.40", 89, true},  {10, "S5.02.06", 13, true},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.version << " code " << c.code);
        LogDecodeOptions o = optionsFor(c.type, QLatin1String(c.version));
        // Only code, n and d are given; report 0 and the default time are used.
        EXPECT_EQ(decodeOne({c.code, 1, 0}, o).rows.size(), c.shown ? 1u : 0u);
        o.internalMode = true;
        // The same record is decoded again with only the mode changed, so a missing row is due to
        // the filter alone.
        EXPECT_EQ(decodeOne({c.code, 1, 0}, o).rows.size(), 1u);
    }
}

// The row shows day and month in the order of the short date pattern, without the year, and
// two-digit padding even for "d/M/yy". Internal mode adds seconds. The wide format stores none and
// prints a bare 0.
TEST(EventLogRows, DateAndTimeFollowTheShortDateOrder)
{
    // Report 0x80 marks the byte-format state as valid.
    const Fields f{13, 1, 0, 0x80, QDateTime(QDate(2026, 3, 7), QTime(14, 5, 10))};
    struct DateCase {
        unsigned type;
        const char* pattern;
        bool internal;
        const char* text;
        const char* full;
    } cases[] = {
        {6, "dd/MM/yyyy", false, "07/03 14:05", "07/03/2026 14:05"},
        {6, "M/d/yyyy", false, "03/07 14:05", "03/07/2026 14:05"},
        {6, "yyyy-MM-dd", false, "03-07 14:05", "2026-03-07 14:05"},
        {6, "d/M/yy", false, "07/03 14:05", "07/03/2026 14:05"},
        {6, "dd.MM.yyyy", true, "07.03 14:05:10", "07.03.2026 14:05"},
        {10, "dd.MM.yyyy", true, "07.03 14:05:0", "07.03.2026 14:05"},  // the wide format keeps no seconds
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        LogDecodeOptions o = optionsFor(c.type);
        o.shortDatePattern = QLatin1String(c.pattern);
        o.internalMode = c.internal;
        const TDecodedLog log = decodeOne(f, o);
        ASSERT_EQ(log.rows.size(), 1u);
        EXPECT_EQ(log.rows[0].dateTimeText, QLatin1String(c.text));
        EXPECT_EQ(log.rows[0].time.date(), QDate(2026, 3, 7));
        // The CSV's date carries the year in the same order; the chart writes day and month as the rows.
        const LogDateFormat dates{QLatin1String(c.pattern)};
        EXPECT_EQ(dates.fullText(log.rows[0], false), QLatin1String(c.full));
        // left(5) takes the day-month part of the row text, for example "07/03" from "07/03
        // 14:05".
        EXPECT_EQ(dates.dayMonth(QDate(2026, 3, 7)), QLatin1String(c.text).left(5));
    }
}

// An all-0xFF byte record decodes to an invalid time, yet the row text still prints the raw field
// values. Bytes after the last whole 8-byte block are tolerated.
TEST(EventLogRows, ImpossibleDatesAndShortInputDoNotBreakTheDecoding)
{
    LogDecodeOptions o = optionsFor(6);
    // As the comment states, 0xFF in the packed date word puts every field at its maximum.
    QByteArray record(8, char(0xFF));  // month 15, day 31, hour 31, minute 63
    // One record, the trailer and 5 stray bytes make 21 bytes; the test expects records to be 2.
    const TDecodedLog log = DecodeEventLog(record + kTrailer + QByteArray(5, '\0'), o);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_FALSE(log.rows[0].time.isValid());
    EXPECT_EQ(log.rows[0].dateTimeText, QStringLiteral("31/15 31:63"));
    EXPECT_EQ(log.records, 2);
    // Input shorter than one 8-byte block, or empty, decodes to no rows rather than failing.
    EXPECT_TRUE(DecodeEventLog(QByteArray(7, '\x01'), o).isEmpty());
    EXPECT_TRUE(DecodeEventLog({}, o).isEmpty());
}

// An input that is only a trailer gives a log with no rows but a parsed trailer. A non-zero first
// byte marks a long trailer. Internal mode appends the trailer's version texts to the window
// title.
TEST(EventLogTrailer, TrailerOnlyIsAnEmptyLogAndItsVersionsReachTheTitle)
{
    const TDecodedLog onlyTrailer = DecodeEventLog(kTrailer, optionsFor(10));
    EXPECT_TRUE(onlyTrailer.isEmpty());
    EXPECT_TRUE(onlyTrailer.trailer.isLong);
    EXPECT_EQ(onlyTrailer.trailer.versionText(), QStringLiteral("S205"));

    struct TitleCase {
        unsigned type;
        QByteArray trailer;
        bool longTrailer;
        const char* versions;
    } cases[] = {
        {6, QByteArray("\x35\x01\x02\x10\x02\x00\x03\x00", 8), true, " CP:135H02 CM:0210 HA:0300"},
        {11, QByteArray("\x35\x01\x00\x00\x00\x00\x00\x00", 8), true, " CP:135H00"},
        {6, QByteArray("\x00\x35\x01\x00\x00\x00\x00\x00", 8), false, " CP:135"},
        {10, QByteArray("\x00\x00\x00\x00\x00\x00\x00\x00", 8), false, ""},
    };
    // The upload time's year field counts from 1980: 26 + 20 = 46 makes the title show 2026,
    // unlike the records' base of 2000.
    const QString upload = QString::number((quint32(26 + 20) << 25) | (3u << 21) | (7u << 16) | (14u << 11) | (5u << 5));
    for (const TitleCase& c : cases) {
        LogDecodeOptions o = optionsFor(c.type);
        o.shortDatePattern = QStringLiteral("dd/MM/yyyy");
        // Each case's input is only the trailer, so the title's versions come from it alone.
        const TDecodedLog log = DecodeEventLog(c.trailer, o);
        EXPECT_EQ(log.trailer.isLong, c.longTrailer);
        const QString normal = QStringLiteral("View Log - ") + MessageText(53) + QStringLiteral(" 07/03/2026 14:05");
        EXPECT_EQ(LogWindowTitle(QStringLiteral("View Log"), upload, log, o, {}), normal);
        o.internalMode = true;
        // The normal title must stay the same in internal mode except for the appended versions;
        // the short trailer of zeros adds nothing.
        EXPECT_EQ(LogWindowTitle(QStringLiteral("View Log"), upload, log, o, {}), normal + QLatin1String(c.versions));
    }
}

// With a long wide-format trailer, internal mode reads the module records in the names image and
// lists their versions at the end of the title.
TEST(EventLogTrailer, LongTrailerOfTheWideFormatListsTheModuleRecords)
{
    // Unused bytes of the names image are 0xFF; the two module records are 15 bytes long, placed
    // at offset 512 and two slots further on.
    QByteArray names(992, char(0xFF));
    names.replace(512, 15, QByteArray("CP\x05\x02\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15));
    names.replace(512 + 2 * 15, 15, QByteArray("PS\x01\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15));
    LogDecodeOptions o = optionsFor(10);
    o.internalMode = true;
    const TDecodedLog log = DecodeEventLog(QByteArray("\x06\x52\x00\x00\x00\x00\x00\x01", 8), o);
    ASSERT_TRUE(log.trailer.isLong);
    // Only the end of the title is checked, since the rest follows the same rule as in the
    // previous test.
    EXPECT_TRUE(LogWindowTitle(QStringLiteral("View Log"), {}, log, o, names).endsWith(QStringLiteral(" CP:005.02 GSM:001.20")));
}

// LogCsv writes a header row and then one line per row, numbered from 1 and ending in CRLF, with
// the date in full. Text is encoded in the given code page, so "ü" becomes the single Windows-1252
// byte 0xFC.
TEST(EventLogCsv, RowsAreJoinedByTheListSeparatorInTheCodePage)
{
    LogDecodeOptions o = optionsFor(10);
    o.names.list(LogNameKind::Zone)[0] = QStringLiteral("Küche");
    const TDecodedLog log = DecodeEventLog(wideRecord({3, 1, 0, 1}) + wideRecord({103, 4, 0x85}) + kTrailer, o);
    // The format gives the separator, the code page number and the title of the number column.
    const QByteArray csv = LogCsv(log, {u';', 1252, QStringLiteral("No.")});
    EXPECT_EQ(csv, QByteArray("No.;Date Time;Event Description;Zone / User / Device;Report\r\n"
                              "1;07/03/2026 14:05;ALARM;Zone 1 - K\xFC" "che;Reported\r\n"
                              "2;07/03/2026 14:05;HEAT ALARM: -5 C;Zone 4 - Kitchen;Not Reported\r\n"));
}

// Reads CSV text as a spreadsheet does (quoted fields, doubled quotes, line breaks inside quotes).
std::vector<QStringList> readCsv(const QString& text, QChar separator)
{
    // Records are pushed only at a CRLF, so a last line without one is dropped and the record
    // count also checks the line ends.
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    // atStart lets a quote open a field only as its first character; a quote later in an unquoted
    // field is kept as text.
    bool quoted = false, atStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, two quotes stand for one literal quote, so the second is skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && atStart) {
            quoted = true;
            atStart = false;
        } else if (c == separator) {
            fields << field;
            field.clear();
            atStart = true;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            records.push_back(fields);
            fields.clear();
            field.clear();
            atStart = true;
            ++i;
        } else {
            field += c;
            atStart = false;
        }
    }
    return records;
}

// Decoded texts hold the list separator (", " in a name and in the radio watchdog's values),
// quotes and formula starts; a spreadsheet reads every record as five cells with the texts the
// viewer shows, the date with its year, and no cell that it would evaluate.
TEST(EventLogCsv, EveryRecordReadsBackAsFiveCellsWithTheYear)
{
    LogDecodeOptions o = optionsFor(10);
    o.internalMode = true;  // shows the radio watchdog's record
    o.names.list(LogNameKind::Zone)[0] = QStringLiteral("Hall, front");
    // This name holds both separators, a quote and an embedded "=", to check that every separator
    // is quoted away.
    o.names.list(LogNameKind::Zone)[1] = QStringLiteral("X,=1+2,\"Q;R");
    // A title starting with "=" makes the user row's subject begin with a formula sign.
    o.names.title(LogNameKind::User) = QStringLiteral("=HYPERLINK(\"http://x\")");
    // The year change checks that the CSV date carries the record's own year.
    Fields newYear{13, 1, 0, 0, QDateTime(QDate(2027, 1, 1), QTime(0, 5))};
    const TDecodedLog log = DecodeEventLog(wideRecord({3, 1, 0, 1}) + wideRecord({3, 2}) + wideRecord({116, 3, 7}) +
                                               wideRecord(newYear) + kTrailer,
                                           o);
    ASSERT_EQ(log.rows.size(), 4u);
    // The radio watchdog's "3, 7" holds a comma, so at least one cell depends on quoting when the
    // separator is a comma.
    ASSERT_TRUE(log.rows[2].zoneUserText.contains(u','));

    for (const QChar separator : {u',', u';'}) {
        SCOPED_TRACE(QString(separator).toStdString());
        // The fields are the separator, code page, number-column title and date pattern, then a
        // flag left false here.
        LogCsvFormat format{separator, 1252, QStringLiteral("No."), QStringLiteral("dd/MM/yyyy"), false};
        // These texts are ASCII, so reading the bytes as Latin-1 gives the same characters as
        // Windows-1252.
        const std::vector<QStringList> records = readCsv(QString::fromLatin1(LogCsv(log, format)), separator);
        // One header record and one record for each of the four rows.
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(records[0], LogColumnTitles());
        for (size_t r = 1; r < records.size(); ++r) {
            const TLogRow& row = log.rows[r - 1];
            ASSERT_EQ(records[r].size(), 5) << records[r].join(u'|').toStdString();
            EXPECT_EQ(records[r][0], QString::number(r));
            EXPECT_EQ(records[r][2], row.eventText);
            // Only subjects that start with "=" get the apostrophe in this data; every other cell
            // must read back unchanged.
            const QString subject = row.zoneUserText.startsWith(u'=') ? u'\'' + row.zoneUserText : row.zoneUserText;
            EXPECT_EQ(records[r][3], subject);
            EXPECT_EQ(records[r][4], row.reportText);
        }
        EXPECT_EQ(records[1][1], QStringLiteral("07/03/2026 14:05"));
        EXPECT_EQ(records[2][3], QStringLiteral("Zone 2 - X,=1+2,\"Q;R"));
        EXPECT_EQ(records[4][1], QStringLiteral("01/01/2027 00:05"));
        EXPECT_TRUE(records[4][3].startsWith(QStringLiteral("'=HYPERLINK("))) << "a cell starting with = is written as text";
    }
}

// A cell is quoted when it holds the separator, a quote or a line break, with inner quotes
// doubled. A leading =, +, - or @ gets an apostrophe and quotes. An "=" later in the text and an
// empty text are left as they are.
TEST(EventLogCsv, CellsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        const char* text;
        const char* cell;
    } cases[] = {
        {"Zone 1", "Zone 1"},
        {"Zone 1 - Hall, front", "\"Zone 1 - Hall, front\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=1+2", "\"'=1+2\""},
        {"+1", "\"'+1\""},
        {"-5 C", "\"'-5 C\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    // fromUtf8 keeps the escapes of the cases exactly as written.
    for (const Case& c : cases) EXPECT_EQ(CsvCell(QString::fromUtf8(c.text), u','), QString::fromUtf8(c.cell)) << c.text;
}

// The log options come from the type 10 form data: names from the name parameters by number, and
// the zone title from the form's fixed column text. Fahrenheit comes from the unit parameter and
// partitions from the form state. A title the form does not set keeps its default.
TEST(EventLogNames, NamesTitlesAndFormSettingsComeFromTheFormsData)
{
    LaidOutType10Data type10;
    TData1& data = type10.data;
    const ParamMapSet& maps = type10.maps;
    type10.write("ZoLCD", 3, QStringLiteral("PORCH"));
    type10.write("DeKFDesc", 19, QStringLiteral("BLUE FOB"));
    QString unused;
    // Row returns a reference, so the change below is made to the map's own parameter.
    TParameter& unit = maps.wle10->Row("SyTeDeTy");
    unit.LookUpIndex = 1;  // "F (Fahrenheit)"
    unit.UpdValues(unused, 1, 'W');

    WLe10State state;
    state.PartitionsOn = true;
    state.fixedColText.insert(QStringLiteral("Zones"), QStringList{QStringLiteral("Detector")});
    // maps.wle10 and the state are both optional; a null form gives the defaults checked below.
    const LogDecodeOptions o = LogOptionsForData(data, maps.wle10, &state);
    EXPECT_EQ(o.names.title(LogNameKind::Zone), QStringLiteral("Detector"));
    EXPECT_EQ(o.names.title(LogNameKind::User), QStringLiteral("User"));  // the form sets none
    EXPECT_EQ(o.names.name(LogNameKind::Zone, 3), QStringLiteral("PORCH"));
    EXPECT_EQ(o.names.name(LogNameKind::Keyfob, 19), QStringLiteral("BLUE FOB"));
    EXPECT_TRUE(o.names.name(LogNameKind::Zone, 4).isEmpty());
    EXPECT_TRUE(o.fahrenheit);
    EXPECT_TRUE(o.partitions);
    EXPECT_FALSE(o.watchdogDetail || o.watchdogLine);

    // Without a form: the default titles, no names, no form settings.
    const LogDecodeOptions none = LogOptionsForData(data, nullptr, nullptr);
    // With no form, no names or form settings are read, even though the data itself holds "PORCH"
    // for zone 3.
    EXPECT_TRUE(none.names.name(LogNameKind::Zone, 3).isEmpty());
    EXPECT_FALSE(none.fahrenheit || none.partitions);
}

// ---- Known answer

QByteArray goldenFile(const QString& name)
{
    // VANTOR_SOURCE_DIR is a string literal joined to the path at compile time; a missing file
    // reads as empty and is caught by the ASSERTs in the test.
    QFile file(QStringLiteral(VANTOR_SOURCE_DIR "/tests/core/golden/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names, version and date pattern must be those the generating script used, or the CSV will
// differ even when the decoding is right.
TEST(EventLogKnownAnswer, EachFamilysLogDecodesToTheScriptsCsv)
{
    // The names, versions and locale the script wrote its expected texts for.
    for (const auto& [type, version, stem] : {std::tuple{10u, "S5.02.06", "eventlog-type10"},
                                              std::tuple{6u, "S4.00.11", "eventlog-type6"}}) {
        SCOPED_TRACE(stem);
        // Built in full here rather than by optionsFor, because the script's names differ from the
        // row tests' names.
        LogDecodeOptions o;
        o.panelType = type;
        o.panelVersion = QLatin1String(version);
        o.names = LogNames::DefaultTitles();
        o.names.list(LogNameKind::Zone) = QStringList{"Front door", "Hall PIR", "", "Küche", "Garage"};
        o.names.list(LogNameKind::User) = QStringList{"Master", "Cleaner", "Renée"};
        o.names.list(LogNameKind::Keyfob) = QStringList{"Car fob", "Spare fob"};
        o.names.list(LogNameKind::Siren) = QStringList{"Garden siren"};
        // This pattern is used both for the decoding and for the CSV dates, as the script expects.
        o.shortDatePattern = QStringLiteral("dd.MM.yyyy");
        const QByteArray raw = goldenFile(QLatin1String(stem) + QStringLiteral(".log"));
        const QByteArray expected = goldenFile(QLatin1String(stem) + QStringLiteral(".csv"));
        ASSERT_FALSE(raw.isEmpty());
        ASSERT_FALSE(expected.isEmpty());
        // The whole CSV is compared byte for byte, including the separator, encoding and line
        // ends.
        EXPECT_EQ(LogCsv(DecodeEventLog(raw, o), {u';', 1252, QStringLiteral("No."), o.shortDatePattern}), expected);
    }
}

} // namespace

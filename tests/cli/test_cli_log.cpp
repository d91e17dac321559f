// vantor-cli log: the event log of a data file, decoded with the names of the file's own
// parameters, as a table, the viewer's CSV rows or JSON; an empty log says so.
#include "tests/support/QtPrinters.h"
#include "cli/Cli.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Layout.h"
#include "tests/support/LaidOutType10Data.h"
#include "params/Parameter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A type 10 record: report bits, code, n, d, 7 March 2026 at hh:mm.
QByteArray record(int report, int code, int n, int d, int hour, int minute)
{
    const quint64 bits = quint64(report) | quint64(code) << 14 | quint64(n) << 22 | quint64(d) << 30 |
                         quint64(minute) << 38 | quint64(hour) << 44 | quint64(7) << 49 | quint64(3) << 54 |
                         quint64(26) << 58;
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

class CliLog : public ::testing::Test {
protected:
    // A type 10 file with user 2 named "FRONT DOOR" and zone 1 "HALL", holding `log`.
    QString writeFile(const char* name, const QByteArray& log)
    {
        LaidOutType10Data type10;
        type10.write("UserName", 2, QStringLiteral("FRONT DOOR"));
        type10.write("ZoLCD", 1, QStringLiteral("HALL"));
        TData1& data = type10.data;
        data.Log->Length = int(log.size()) / 8;
        data.Log->setBuffer(reinterpret_cast<const uint8_t*>(log.constData()), int(log.size()));
        const QString path = dir.filePath(QLatin1String(name));
        WriteDataFile(data, path, "Se7ret", QStringLiteral("Site 42"), false);
        QFile code(dir.filePath("code"));
        EXPECT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("Se7ret\n");
        code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    struct Run {
        int code;
        QString out, err;
    };
    Run run(QStringList args)
    {
        args << "--passcode-file" << dir.filePath("code");
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = RunCli(args, o, e, {});
        o.flush();
        e.flush();
        return {code, out, err};
    }

    QTemporaryDir dir;
};

const QByteArray kTrailer("\x05\x02\x00\x00\x00\x00\x00\x00", 8);

TEST_F(CliLog, PrintsTheViewersRowsAsTableCsvAndJson)
{
    qputenv("LC_ALL", "C");  // the C locale: dates year first (the table leaves the year out), list separator ","
    const QString file = writeFile("a.srp", record(0b01, 13, 2, 0, 8, 30) + record(0b11, 3, 1, 0, 9, 5) +
                                                record(0, 49, 1, 0, 9, 6) /* hidden on type 10 */ + kTrailer);
    const Run table = run({"log", file});
    ASSERT_EQ(table.code, 0) << table.err.toStdString();
    EXPECT_EQ(table.out, QStringLiteral("Date Time    Event Description  Zone / User / Device  Report\n"
                                        "03-07 08:30  FULL ARM           User 2 - FRONT DOOR   Reported\n"
                                        "03-07 09:05  ALARM              Zone 1 - HALL         Failed\n"));

    // The log list report prints the same rows.
    const Run list = run({"report", file, "--kind", "log", "--text"});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("Log List"))) << list.out.toStdString();
    for (const char* row : {"FULL ARM", "User 2 - FRONT DOOR", "Zone 1 - HALL", "Failed"})
        EXPECT_TRUE(list.out.contains(QLatin1String(row))) << row;

    const Run csv = run({"log", file, "--csv", "--separator", ";"});
    EXPECT_EQ(csv.out, QStringLiteral("No.;Date Time;Event Description;Zone / User / Device;Report\r\n"
                                      "1;2026-03-07 08:30;FULL ARM;User 2 - FRONT DOOR;Reported\r\n"
                                      "2;2026-03-07 09:05;ALARM;Zone 1 - HALL;Failed\r\n"));
    EXPECT_TRUE(run({"log", file, "--csv"}).out.startsWith(QStringLiteral("No.,Date Time,")));

    const QJsonObject json = QJsonDocument::fromJson(run({"log", file, "--json"}).out.toUtf8()).object();
    EXPECT_EQ(json["records"].toInt(), 4);
    EXPECT_EQ(json["hidden"].toInt(), 1);
    const QJsonArray rows = json["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["code"].toInt(), 3);
    EXPECT_EQ(rows[1]["time"].toString(), QStringLiteral("2026-03-07T09:05:00"));
    EXPECT_EQ(rows[1]["channels"].toArray()[0].toInt(), 3);
    EXPECT_EQ(rows[1]["zoneUserDevice"].toString(), QStringLiteral("Zone 1 - HALL"));

    EXPECT_NE(run({"log", file, "--csv", "--json"}).code, 0);
}

TEST_F(CliLog, TrailerOnlyAndNoLogAreEmpty)
{
    for (const QByteArray& log : {kTrailer, QByteArray()}) {
        const Run r = run({"log", writeFile("empty.srp", log)});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, QStringLiteral("The log is empty!\n"));
    }
}

} // namespace

namespace {

// Records how much each write hands over: a writer that streams hands over small pieces.
class WriteRecorder : public QIODevice {
public:
    WriteRecorder() { open(QIODevice::WriteOnly); }
    QByteArray bytes;
    qint64 largestWrite = 0;
    int writes = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        bytes.append(data, size);
        largestWrite = std::max(largestWrite, size);
        ++writes;
        return size;
    }
};

} // namespace

// A long log is written as JSON row by row: the output reaches the stream in pieces of a few
// kilobytes while the rows are decoded, not as one document built in memory; it is still one
// valid JSON object with every row.
TEST_F(CliLog, JsonIsStreamedRowByRow)
{
    constexpr int Events = 20000;
    QByteArray log;
    for (int i = 0; i < Events; ++i) log += record(0, 13, 1, 0, i % 24, i % 60);
    const QString file = writeFile("long.srp", log + kTrailer);
    WriteRecorder out;
    QString err;
    QTextStream o(&out), e(&err);
    ASSERT_EQ(RunCli({"log", file, "--json", "--passcode-file", dir.filePath("code")}, o, e, {}), 0) << err.toStdString();
    o.flush();
    EXPECT_GT(out.bytes.size(), 2'000'000);
    EXPECT_LT(out.largestWrite, 256 * 1024);
    QJsonParseError parsed;
    const QJsonObject json = QJsonDocument::fromJson(out.bytes, &parsed).object();
    ASSERT_EQ(parsed.error, QJsonParseError::NoError) << parsed.errorString().toStdString();
    EXPECT_EQ(json["records"].toInt(), Events + 1);
    const QJsonArray rows = json["rows"].toArray();
    ASSERT_EQ(rows.size(), Events - json["hidden"].toInt());
    ASSERT_GT(rows.size(), 0);
    EXPECT_FALSE(rows.last().toObject()["event"].toString().isEmpty());
    EXPECT_EQ(rows.first().toObject()["event"], rows.last().toObject()["event"]);
}

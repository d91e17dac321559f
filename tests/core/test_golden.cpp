// Known-answer files built from the file layouts by tests/core/golden/make_golden.py: the readers
// get the expected values from them and the writers reproduce them byte for byte, so that a
// changed scrambling table, addend, offset or field order cannot pass unnoticed.
#include "tests/support/QtPrinters.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/TemplateFile.h"
#include "core/TemplateStorage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Folder of the known-answer files, fixed at compile time from VANTOR_SOURCE_DIR so that the tests
// read the source tree whatever folder they run in. The trailing slash lets file names be appended
// directly.
const QString kGolden = QStringLiteral(VANTOR_SOURCE_DIR "/tests/core/golden/");

// Returns the whole named known-answer file, or an empty array when it cannot be opened. The
// writing tests assert that the result is non-empty, so a missing file fails instead of matching
// an empty output.
QByteArray golden(const char* name)
{
    QFile file(kGolden + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the files the tests write into their temporary folder. A file that was never written reads
// as empty and so differs from any non-empty known answer.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fill patterns of the script: byte k is (k * multiplier + offset) mod 256.
QByteArray pattern(int length, int multiplier, int offset)
{
    // Left uninitialized because the loop below assigns every byte.
    QByteArray bytes(length, Qt::Uninitialized);
    // The modulo keeps each value in 0..255 before the cast. For example, pattern(4, 7, 1) gives
    // 1, 8, 15, 22, and in pattern(4096, 13, 5) byte 20 is (260 + 5) mod 256 = 9.
    for (int k = 0; k < length; ++k) bytes[k] = char((k * multiplier + offset) % 256);
    return bytes;
}

// Copies bufferSize bytes of an image into a QByteArray, or yields an empty array when the image
// has no buffer. This lets EXPECT_EQ compare images directly and lets an absent Names or Log image
// match an empty expectation.
QByteArray bytesOf(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

// The log upload time of the known-answer files that carry a log. MS-DOS date/time keeps seconds
// in two-second steps, so the even seconds value survives the round trip exactly.
const QDateTime kUploaded(QDate(2026, 3, 7), QTime(14, 5, 10));

// One known-answer file with every value its reader must produce and its writer must consume. An
// empty names or log array means the file holds none.
struct DataFileAnswer {
    const char* file;
    unsigned type;
    // The passcode stored in the file: the reader hands it to the callback, and the writer is
    // given it to store.
    const char* passcode;
    const char* panelId;
    const char* version;
    QByteArray names;
    QByteArray log;
    QByteArray image;  // as ParData holds it: 4096 bytes
};

// The legacy row's image is 4090 pattern bytes followed by six zero bytes, which makes up the 4096
// bytes ParData holds.
const DataFileAnswer kAnswers[] = {
    {"seven.srp", 10, "Se7ret", "Site 42", "S5.02.06", pattern(992, 1, 0), {}, pattern(4096, 7, 1)},
    {"nine.srp", 11, "Lg9Abc", "Lobby", "S0.40.11", pattern(992, 3, 0x80), pattern(24, 1, 0x40), pattern(4096, 13, 5)},
    {"legacy.srp", 11, "Old123", "CP 7", "S0.40.11", {}, {}, pattern(4090, 1, 0x21) + QByteArray(6, '\0')},
};

} // namespace

TEST(GoldenDataFiles, ReadWithTheExpectedValues)
{
    for (const DataFileAnswer& a : kAnswers) {
        SCOPED_TRACE(a.file);
        // Built without opening a settings file, so the test neither reads nor touches any
        // Vantor.ini.
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        QByteArray asked;
        DataFileInfo info;
        // The callback records the passcode that the reader found stored and returns true to
        // accept it; the test then checks what was recorded.
        const DataFileReadResult read = ReadDataFile(data, kGolden + QLatin1String(a.file), 1,
                                                     [&](const QByteArray& stored) { asked = stored; return true; }, &info);
        ASSERT_EQ(read.status, DataFileRead::Ok) << read.reason.toStdString();
        EXPECT_EQ(asked, QByteArray(a.passcode));
        EXPECT_EQ(data.PanelType, a.type);
        EXPECT_EQ(data.PanelVersion, QLatin1String(a.version));
        EXPECT_EQ(info.panelId, QLatin1String(a.panelId));
        EXPECT_EQ(bytesOf(*data.ParData), a.image);
        EXPECT_EQ(data.Names->Length, a.names.size());
        EXPECT_EQ(bytesOf(*data.Names), a.names);
        // Log->Length counts records, not bytes: the 24-byte log of nine.srp gives 24 / 8 = 3.
        EXPECT_EQ(data.Log->Length, a.log.size() / 8);
        EXPECT_EQ(bytesOf(*data.Log), a.log);
        // Only a file with a log carries an upload time. LogUploadTime holds the MS-DOS value as a
        // decimal string.
        if (!a.log.isEmpty()) EXPECT_EQ(FromMsDosDateTime(data.LogUploadTime.toUInt()), kUploaded);
    }
}

TEST(GoldenDataFiles, WrittenByteForByte)
{
    QTemporaryDir dir;
    for (const DataFileAnswer& a : kAnswers) {
        if (QByteArray(a.file) == "legacy.srp") continue;  // the older layout is read, never written
        SCOPED_TRACE(a.file);
        // The writer starts from a fresh data module for each file, so nothing carries over from
        // the previous answer.
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        data.PanelType = a.type;
        data.PanelVersion = QLatin1String(a.version);
        // The images are set up for the panel type, so type and version are assigned first and the
        // buffers are filled only afterwards.
        data.SetUpImagesForType();
        data.ParData->setBuffer(reinterpret_cast<const uint8_t*>(a.image.constData()), int(a.image.size()));
        data.Names->setBuffer(reinterpret_cast<const uint8_t*>(a.names.constData()), int(a.names.size()));
        if (!a.log.isEmpty()) {
            data.Log->setBuffer(reinterpret_cast<const uint8_t*>(a.log.constData()), int(a.log.size()));
            // Derived from the byte count, e.g. 24 bytes give 3 records with the 8-byte records
            // that the reading test divides by.
            data.Log->Length = int(a.log.size()) / data.Log->RecordLength;
            data.LogUploadTime = QString::number(ToMsDosDateTime(kUploaded));
        }
        const QString written = dir.filePath(QLatin1String(a.file));
        // Each answer row's passcode and panel id go into the written file, so those header bytes
        // must match what the script wrote.
        WriteDataFile(data, written, a.passcode, QLatin1String(a.panelId), false);
        const QByteArray expected = golden(a.file);
        // Without this check, an unreadable golden file and a failed write would both be empty and
        // compare equal.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(readBytes(written), expected);
    }
}

TEST(GoldenTemplate, StreamsAndSummaryAsKnown)
{
    QTemporaryDir dir;
    // Keyed by stream name. std::map equality compares the names and every byte, so the written
    // container must hold exactly these three streams.
    const std::map<QByteArray, QByteArray> expected{{"Data", golden("template-Data.bin")},
                                                    {"Fields", golden("template-Fields.bin")},
                                                    {SummaryStreamName, golden("template-SummaryInformation.bin")}};
    // A missing golden file would otherwise stand in the map as an empty stream and be compared as
    // one.
    for (const auto& [name, bytes] : expected) ASSERT_FALSE(bytes.isEmpty()) << name.constData();

    // Written by the program: the streams hold exactly the known bytes.
    const TemplateContents contents{10, QStringLiteral("S5.02.06"), QStringLiteral("Night shift"), "592=AQ==\r674=64,192"};
    const QString written = dir.filePath("written.tpl");
    // The two trailing strings come back as the first two summary fields, as the summary check
    // further down expects.
    ASSERT_TRUE(WriteTemplate(written, true, contents, QStringLiteral("installer"), QStringLiteral("Brevik")));
    CompoundFile file;
    ASSERT_EQ(file.load(written), StorageStatus::Ok);
    EXPECT_EQ(file.streams, expected);

    // Read by the program from a container holding the known streams.
    CompoundFile known;
    // The container is built straight from the golden streams, so the reading half does not depend
    // on the writer tested above.
    known.streams = expected;
    const QString knownFile = dir.filePath("known.tpl");
    ASSERT_EQ(known.save(knownFile), StorageStatus::Ok);
    TemplateContents read;
    ASSERT_TRUE(ReadTemplate(knownFile, read));
    EXPECT_EQ(read.panelType, 10u);
    EXPECT_EQ(read.version, QStringLiteral("S5.02.06"));
    EXPECT_EQ(read.comment, QStringLiteral("Night shift"));
    EXPECT_EQ(read.data, QByteArray("592=AQ==\r674=64,192"));
    QStringList summary;
    ASSERT_TRUE(ReadSummary(knownFile, summary));
    // The summary lists author, second name, version, an empty field and the comment, in that
    // order.
    EXPECT_EQ(summary, (QStringList{"installer", "Brevik", "S5.02.06", "", "Night shift"}));

    // An independent compound-file reader finds the same bytes in the written file.
    QProcess reader;
    // The script gets the written file, the expected summary values and the golden folder, and
    // reports through its exit code.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTOR_SOURCE_DIR "/tests/core/check_template_olefile.py"),
                                                      written, "installer", "Brevik", "S5.02.06", "Night shift", kGolden});
    // If python3 cannot be started, the test is skipped rather than failed.
    if (!reader.waitForStarted()) GTEST_SKIP() << "no system python3";
    ASSERT_TRUE(reader.waitForFinished(30000));
    // Both output channels are joined, so the missing-module message can be found and any failure
    // output is shown in full.
    const QByteArray output = reader.readAllStandardOutput() + reader.readAllStandardError();
    if (output.contains("No module named 'olefile'")) GTEST_SKIP() << "python3-olefile is not installed";
    EXPECT_EQ(reader.exitCode(), 0) << output.constData();
}

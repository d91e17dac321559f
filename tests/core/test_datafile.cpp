/*
 * Tests for reading and writing panel data files. Files are built by hand in the current layout: a
 * negated field count, the panel type, one length per field, a scrambled run of passcode and
 * fields, then the image. They go to ParseDataFile for structural checks, or are written to disk
 * and read with ReadDataFile into a TData1. The fixture gives each test a type 10 module with
 * patterned images in a temporary folder. The tests cover round trips through WriteDataFile, a
 * legacy layout, refused reads that leave the open data untouched, comparison reads, the size
 * limit, saves that fail partway and the permissions of saved files.
 */
#include "tests/support/QtPrinters.h"
#include "core/DataFile.h"
#include "converter/DataFileLimits.h"
#include "converter/DataFileScramble.h"
#include "core/DataModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

// Each value becomes four little-endian bytes, the order the tests also use to read counts and
// lengths back.
QByteArray int32Bytes(std::initializer_list<int32_t> values)
{
    QByteArray out;
    for (int32_t v : values) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    return out;
}

// A file of the current layout made by hand: count, type, lengths, scrambled header, image.
QByteArray handMadeFile(int32_t type, const QList<QByteArray>& fields, qsizetype imageLength, int32_t count = 0)
{
    // The count defaults to minus the number of fields, so seven fields give -7. A nonzero `count`
    // overrides it, which builds files whose count disagrees with their fields. The passcode gets
    // no length word.
    QByteArray out = int32Bytes({count ? count : -int32_t(fields.size()), type});
    QByteArray header = "Ab3456";
    for (const QByteArray& f : fields) {
        out += int32Bytes({int32_t(f.size())});
        header += f;
    }
    // The passcode and the fields are scrambled as one run, while the count, type and lengths stay
    // plain.
    DataFileScramble::Scramble(reinterpret_cast<uint8_t*>(header.data()), size_t(header.size()));
    // The image is filled with 0x5A so the tests can tell bytes read from a file apart from the
    // fixture's pattern.
    return out + header + QByteArray(imageLength, '\x5A');
}

QList<QByteArray> sevenFields(const QByteArray& version = "S5.02.06")
{
    // Field 0 holds the panel id, field 2 the version and field 5 the 992-byte identity memory,
    // and the tests read each one back at that position.
    return {"CP 42", "", version, "", "8", QByteArray(992, '\x11'), "FALSE"};
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        data->PanelType = 10;
        data->PanelVersion = QStringLiteral("S5.02.06");
        data->SetUpImagesForType();
        data->ParData->allocateBuffer(4096);
        // i * 7 wraps modulo 256, which gives every byte a known value that a round trip must
        // reproduce exactly.
        for (int i = 0; i < 4096; ++i) data->ParData->Buffer()[i] = uint8_t(i * 7);
        for (int i = 0; i < 992; ++i) data->Names->Buffer()[i] = uint8_t(i);
    }

    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // This passcode callback accepts any code, for tests that are not about the passcode.
    static bool accept(const QByteArray&) { return true; }

    QTemporaryDir dir;
    std::unique_ptr<TData1> data;
};

} // namespace

TEST(DataFileScramble, RoundTripsEveryFirstByte)
{
    // Every possible first byte is tried, so the tests show the scrambling can be reversed
    // whatever the text starts with.
    for (int first = 0; first < 256; ++first) {
        QByteArray text = QByteArray(1, char(first)) + "passcode and fields of some length";
        const QByteArray plain = text;
        DataFileScramble::Scramble(reinterpret_cast<uint8_t*>(text.data()), size_t(text.size()));
        EXPECT_NE(text, plain);
        DataFileScramble::Unscramble(reinterpret_cast<uint8_t*>(text.data()), size_t(text.size()));
        ASSERT_EQ(text, plain) << first;
    }
}

TEST(DataFileFormat, StructuralChecks)
{
    // Fifty fields is the largest count accepted, so the same fifty fields with count -51 are
    // refused.
    const auto fifty = [] {
        QList<QByteArray> fields = sevenFields();
        while (fields.size() < 50) fields << "x";
        return fields;
    }();
    // `refusal`: a part of the reason a refused file is given; nullptr for a file that is accepted.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* refusal;
    } cases[] = {
        {"seven fields", handMadeFile(10, sevenFields(), 4096), nullptr},
        {"fifty fields", handMadeFile(10, fifty, 4096), nullptr},
        {"count -51", handMadeFile(10, fifty, 4096, -51), "51 fields, more than 50"},
        {"image 4095", handMadeFile(10, sevenFields(), 4095), "Image of 4095 bytes, where type 10 takes 3168, 4090 or 4096"},
        {"image 3168", handMadeFile(10, sevenFields(), 3168), nullptr},
        {"image 4090", handMadeFile(11, sevenFields(), 4090), nullptr},
        {"image 4097", handMadeFile(10, sevenFields(), 4097), "Image of 4097 bytes"},
        {"empty version", handMadeFile(10, sevenFields(""), 4096), "Empty version field"},
        {"type 7", handMadeFile(7, sevenFields(), 4096), "Panel type 7, which has no data files"},
        {"negative length", int32Bytes({-7, 10, 5, 0, 8, 0, 1, 992, -1}) + QByteArray(6000, 'x'),
         "Field 6 has the negative length -1"},
        {"lengths beyond the file", int32Bytes({-7, 10, 0x7FFFFFFF, 0x7FFFFFFF, 8, 0, 1, 992, 5}),
         "past the end of the file (0 bytes left)"},
        {"cut before the type", int32Bytes({-7}), "The file ends before the panel type"},
        {"cut inside the lengths", int32Bytes({-7, 10, 5}), "The file ends inside the field lengths"},
        {"empty file", QByteArray(), "File of 0 bytes, too short"},
        {"three bytes", QByteArray("abc"), "File of 3 bytes, too short"},
    };
    // Each case is parsed from bytes alone, without a file or a data module. An accepted file must
    // carry an empty refusal, and a refused one a reason that contains the expected text. In
    // "negative length" the seven words after -7 and 10 are the field lengths, and the last one is
    // -1.
    for (const auto& c : cases) {
        const ParsedDataFile parsed = ParseDataFile(c.bytes);
        EXPECT_EQ(parsed.has_value(), c.refusal == nullptr) << c.what;
        const QString expected = c.refusal ? QLatin1String(c.refusal) : QString();
        EXPECT_TRUE(expected.isEmpty() ? parsed.refusal.isEmpty() : parsed.refusal.contains(expected))
            << c.what << ": " << parsed.refusal.toStdString();
    }

    // A 3168-byte image is accepted and kept at that size here. Padding to 4096 happens only when
    // the file is read into a module.
    const auto parsed = ParseDataFile(handMadeFile(10, sevenFields(), 3168));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->passcode, QByteArray("Ab3456"));
    EXPECT_EQ(parsed->field(0), QByteArray("CP 42"));
    EXPECT_EQ(parsed->field(2), QByteArray("S5.02.06"));
    EXPECT_EQ(parsed->field(5).size(), 992);
    EXPECT_EQ(parsed->image.size(), 3168);
}

TEST(DataFileFormat, LegacyLayoutWithOffsetHeaderAndTrailingType)
{
    // The header holds only the passcode, field 0 and field 2, which matches the lengths 4, 0, 8,
    // 0, 0 given for fields 0 to 4.
    QByteArray header = QByteArray("Old123") + "CP 7" + "S0.40.11";  // pass code, field 0, field 2
    for (char& c : header) c = char(uint8_t(c) - DataFileScramble::LegacyOffset);  // the reader adds it back
    // Five length words come first, with no count or type before them. Type 11 follows the header,
    // and the image follows the type.
    const QByteArray bytes =
        int32Bytes({4, 0, 8, 0, 0}) + header + int32Bytes({11}) + QByteArray(4096, '\x01');
    const auto file = ParseDataFile(bytes);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->legacy);
    EXPECT_EQ(file->panelType, 11);
    EXPECT_EQ(file->passcode, QByteArray("Old123"));
    EXPECT_EQ(file->field(0), QByteArray("CP 7"));
    EXPECT_EQ(file->field(2), QByteArray("S0.40.11"));
    // A field the legacy header does not carry comes back empty.
    EXPECT_TRUE(file->field(5).isEmpty());
}

TEST_F(DataFileTest, WriteThenReadGivesTheSameData)
{
    const struct {
        int logRecords;
        int32_t count;
    } cases[] = {{0, -7}, {3, -9}};
    for (const auto& c : cases) {
        data->Log->Length = c.logRecords;
        data->Log->allocateBuffer(c.logRecords * data->Log->RecordLength, 0x4C);
        data->LogUploadTime.clear();
        const QString file = path("panel.srp");
        WriteDataFile(*data, file, "Pa55wd", QStringLiteral("CP 42"), false);

        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData()), c.count);
        if (c.logRecords) {
            // Offset 8 skips the count and the type, so this is field 7's length: 3 records of 8
            // bytes give 24, matching the log buffer size checked below.
            EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 8 + 4 * 7), 24) << "L[7]";
        }

        TData1 other(nullptr, DataModuleFolders{.openSettings = false});
        QByteArray asked;
        DataFileInfo info;
        // Purpose 1 opens the file. The callback records the passcode it is shown and accepts it,
        // and `info` receives the panel id.
        ASSERT_EQ(ReadDataFile(other, file, 1, [&](const QByteArray& code) { asked = code; return true; }, &info).status,
                  DataFileRead::Ok);
        EXPECT_EQ(asked, QByteArray("Pa55wd"));
        EXPECT_EQ(info.panelId, QStringLiteral("CP 42"));
        EXPECT_EQ(other.PanelType, 10u);
        EXPECT_EQ(other.PanelVersion, QStringLiteral("S5.02.06"));
        EXPECT_EQ(other.DataLoaded, 1);
        ASSERT_EQ(other.ParData->bufferSize(), 4096);
        EXPECT_EQ(memcmp(other.ParData->Buffer(), data->ParData->Buffer(), 4096), 0);
        ASSERT_EQ(other.Names->bufferSize(), 992);
        EXPECT_EQ(memcmp(other.Names->Buffer(), data->Names->Buffer(), 992), 0);
        EXPECT_EQ(other.Log->Length, c.logRecords);
        EXPECT_EQ(other.Log->bufferSize(), c.logRecords * 8);
        // Opening also keeps a copy of the parameter image as ReferenceImage.
        EXPECT_EQ(other.ReferenceImage, QByteArray(reinterpret_cast<char*>(data->ParData->Buffer()), 4096));
        if (c.logRecords) {
            EXPECT_FALSE(other.LogUploadTime.isEmpty());
        }
    }
}

TEST_F(DataFileTest, SavingTwiceDiffersOnlyInTheUploadTime)
{
    data->Log->Length = 2;
    data->Log->allocateBuffer(16, 0x4C);
    // A fixed upload time makes the two saves byte-identical, which the comparison below needs.
    data->LogUploadTime = QString::number(ToMsDosDateTime(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 10))));
    WriteDataFile(*data, path("a.srp"), "Pa55wd", "CP", false);
    WriteDataFile(*data, path("b.srp"), "Pa55wd", "CP", false);
    QFile a(path("a.srp")), b(path("b.srp"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // Building in memory from CurrentDataFile shows that field 8 holds the upload time in MS-DOS
    // form, and that it converts back to the same second.
    const auto file = ParseDataFile(BuildDataFile(CurrentDataFile(*data, "Pa55wd", "CP")));
    ASSERT_TRUE(file);
    EXPECT_EQ(FromMsDosDateTime(file->field(8).toUInt()), QDateTime(QDate(2026, 3, 7), QTime(14, 5, 10)));
}

TEST_F(DataFileTest, RefusalsLeaveTheOpenDataAlone)
{
    // The open image is captured first, so the test can prove that no refused read touched it.
    const QByteArray before(reinterpret_cast<char*>(data->ParData->Buffer()), 4096);
    writeBytes(path("short.srp"), handMadeFile(10, sevenFields(), 4095));
    writeBytes(path("good.srp"), handMadeFile(10, sevenFields(), 4096));
    writeBytes(path("old.srp"), handMadeFile(10, sevenFields("S3.00.00"), 4096));

    // A structural refusal comes back as status WrongFormat with the parser's reason, not as an
    // exception.
    const DataFileReadResult wrong = ReadDataFile(*data, path("short.srp"), 1, accept);
    EXPECT_EQ(wrong.status, DataFileRead::WrongFormat);
    EXPECT_TRUE(wrong.reason.startsWith("Image of 4095 bytes")) << wrong.reason.toStdString();
    // A passcode callback that returns false cancels the read.
    EXPECT_EQ(ReadDataFile(*data, path("good.srp"), 1, [](const QByteArray&) { return false; }).status,
              DataFileRead::Cancelled);
    // Purpose 2 reads for comparison. A file of version S3.00.00 does not fit the open S5.02.06
    // data and is refused as DoesNotFit.
    const DataFileReadResult unfit = ReadDataFile(*data, path("old.srp"), 2, accept);
    EXPECT_EQ(unfit.status, DataFileRead::DoesNotFit);
    EXPECT_EQ(unfit.reason, QStringLiteral("Panel type 10 version S3.00.00 against the open type 10 version S5.02.06"));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(data->ParData->Buffer()), 4096), before);
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.06"));
    // A missing file throws, unlike the refusals above.
    EXPECT_THROW(ReadDataFile(*data, path("missing.srp"), 1, accept), EFileError);

    // A fitting file read for comparison replaces the image and identity memory only.
    EXPECT_EQ(ReadDataFile(*data, path("good.srp"), 2, accept).status, DataFileRead::Ok);
    // The image byte 0x5A and the identity byte 0x11 now come from the file. DataLoaded stays 0
    // because nothing was opened.
    EXPECT_EQ(data->ParData->Buffer()[0], 0x5A);
    EXPECT_EQ(data->Names->Buffer()[0], 0x11);
    EXPECT_EQ(data->DataLoaded, 0);
}

// Reading for a comparison keeps the open data's unsaved-changes flags; only opening clears them.
TEST_F(DataFileTest, OnlyOpeningClearsTheModifiedFlags)
{
    writeBytes(path("good.srp"), handMadeFile(10, sevenFields(), 4096));
    // The comparison (2) runs before the opening (1), so the clearing done by opening cannot hide
    // a comparison read that clears the flags too.
    for (int purpose : {2, 1}) {
        data->ParData->Modified = data->Names->Modified = data->Log->Modified = true;
        ASSERT_EQ(ReadDataFile(*data, path("good.srp"), purpose, accept).status, DataFileRead::Ok) << purpose;
        const bool kept = purpose == 2;
        EXPECT_EQ(data->ParData->Modified, kept) << purpose;
        EXPECT_EQ(data->Names->Modified, kept) << purpose;
        EXPECT_EQ(data->Log->Modified, kept) << purpose;
    }
}

// Files over the size limit are refused without being read whole: a sparse regular file by its
// size, an endless device after one byte past the limit.
TEST_F(DataFileTest, FilesOverTheSizeLimitAreRefusedUnread)
{
    QFile sparse(path("huge.srp"));
    // Resizing makes a sparse file one byte past the limit without writing its data, so the test
    // shows a refusal by size alone.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(DataFileLimits::MaxFileSize + 1));
    sparse.close();
    // A file of exactly the limit puts all its padding into the image, so it passes the size check
    // and the parser refuses it instead.
    const QByteArray atLimit = handMadeFile(10, sevenFields(), 4096).leftJustified(DataFileLimits::MaxFileSize, 'x');
    writeBytes(path("limit.srp"), atLimit);
    // The image size is 4096 plus the number of padding bytes, that is, the difference between the
    // padded file and the unpadded one.
    const qsizetype imageAtLimit = 4096 + atLimit.size() - handMadeFile(10, sevenFields(), 4096).size();
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {path("huge.srp"), "File of more than 16777216 bytes"},
        {"/dev/zero", "File of more than 16777216 bytes"},
        {path("limit.srp"),  // read and parsed
         QStringLiteral("Image of %1 bytes, where type 10 takes 3168, 4090 or 4096").arg(imageAtLimit)},
    };
    for (const auto& c : cases) {
        // Both size refusals give the same reason, whether the size is known from the file or from
        // reading /dev/zero past the limit.
        const DataFileReadResult read = ReadDataFile(*data, c.file, 1, accept);
        EXPECT_EQ(read.status, DataFileRead::WrongFormat) << c.file.toStdString();
        EXPECT_EQ(read.reason, c.reason);
    }
    EXPECT_EQ(data->PanelVersion, QStringLiteral("S5.02.06"));
}

TEST_F(DataFileTest, ShortImagesFillAZeroedParameterImage)
{
    writeBytes(path("short.srp"), handMadeFile(11, sevenFields("S0.40.11"), 3168));
    ASSERT_EQ(ReadDataFile(*data, path("short.srp"), 1, accept).status, DataFileRead::Ok);
    ASSERT_EQ(data->ParData->bufferSize(), 4096);
    // The file's 3168 bytes fill the front, and the rest of the 4096-byte buffer is zero. Seven
    // fields carry no log, so the log is empty and has no buffer.
    EXPECT_EQ(data->ParData->Buffer()[3167], 0x5A);
    EXPECT_EQ(data->ParData->Buffer()[3168], 0);
    EXPECT_EQ(data->PanelType, 11u);
    EXPECT_EQ(data->Log->Length, 0);
    EXPECT_FALSE(data->Log->hasBuffer());
}

// A save that fails halfway (the file size limit is reached while writing) must leave the old
// file exactly as it was.
TEST_F(DataFileTest, FailedSaveKeepsThePreviousFile)
{
    // The fast style forks the test process, so the limit and the signal setting below stay in the
    // child.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString file = path("keep.srp");
    WriteDataFile(*data, file, "Pa55wd", "Old", false);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    // Flipping a byte makes the new save differ, so an unchanged file proves that the old one
    // survived.
    data->ParData->Buffer()[100] ^= 0xFF;
    const auto saveWithinTwoKilobytes = [&] {
        // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of killing
        // the child. 2048 bytes is less than the 4096-byte image alone, so the save must fail
        // partway.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 2048;
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteDataFile(*data, file, "Pa55wd", "New", false);
        } catch (const EFileError&) {
            // Exit code 0 only when the save reports EFileError; a save that finishes exits 1, and
            // the test fails.
            _exit(0);
        }
        _exit(1);
    };
    EXPECT_EXIT(saveWithinTwoKilobytes(),
        ::testing::ExitedWithCode(0), "");
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
    // No temporary file is left beside the kept one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.srp")});
}

TEST_F(DataFileTest, VersionLabelComesFromThePanelSignatureInTheIdentityMemory)
{
    QByteArray signed992(992, '\x11');
    signed992.replace(512, 5, QByteArray::fromHex("5031050207"));  // "P1", version 5.02.07
    QByteArray unsigned992 = signed992;
    // With byte 512 set to 0xFF, no signature counts as stored.
    unsigned992[512] = '\xFF';
    const struct {
        QByteArray names;
        QByteArray version;
        const char* label;
    } cases[] = {
        {signed992, "S5.02.06", "5.02.07"},
        {unsigned992, "S5.02.06", "S5.02.06"},     // no signature stored
        {signed992, "5.02.06", "5.02.06"},         // only "S" versions carry one
        {signed992.left(520), "S5.02.06", "S5.02.06"},  // identity memory too short
    };
    // Each case writes a type 10 file with its own identity memory and version, then reads it into
    // a fresh module. The label comes from the signature only when the version starts with "S",
    // the signature is present and the identity memory is not cut to 520 bytes.
    for (const auto& c : cases) {
        QList<QByteArray> fields = sevenFields(c.version);
        fields[5] = c.names;
        const QString file = path("signed.srp");
        writeBytes(file, handMadeFile(10, fields, 4096));
        TData1 other(nullptr, DataModuleFolders{.openSettings = false});
        DataFileInfo info;
        ASSERT_EQ(ReadDataFile(other, file, 1, accept, &info).status, DataFileRead::Ok) << c.label;
        EXPECT_EQ(info.versionLabel, QString::fromLatin1(c.label));
    }
}

// Data files hold user and alarm codes: a new one is its owner's alone, whatever the umask; a
// replaced one keeps the mode its owner gave it.
TEST(SaveFile, NewFilesWithCodesAreTheOwnersAlone)
{
    // These are the group and other bits, none of which a new file may carry.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QTemporaryDir dir;
    const QString fresh = dir.filePath("new.srp");
    // A path that did not exist yet gets owner read and no group or other bits.
    SaveFileAtomically(fresh, "codes");
    EXPECT_TRUE(QFile::permissions(fresh) & QFile::ReadOwner);
    EXPECT_FALSE(QFile::permissions(fresh) & others);

    const QString shared = dir.filePath("shared.srp");
    SaveFileAtomically(shared, "first");
    // Group read is granted by hand, and replacing the file must keep exactly that bit.
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    SaveFileAtomically(shared, "second");
    EXPECT_EQ(QFile::permissions(shared) & others, QFile::ReadGroup);
    QFile read(shared);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "second");
}

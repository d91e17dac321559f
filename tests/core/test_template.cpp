/*
 * Checks the template file format from end to end. WriteTemplate stores a panel type, version,
 * comment and data as streams of a compound file with a summary stream, and ReadTemplate and
 * ReadSummary get them back. The storage helpers create, load, edit and save such files directly,
 * to build partial or broken templates. A failed read must report a status and a refusal text and
 * leave the caller's contents untouched. Damaged files must report their problems in those fields,
 * not on standard error, and one test hands a written file to an external Python checker when one
 * is installed.
 */
#include "core/TemplateFile.h"
#include "core/TemplateStorage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TemplateTest : public ::testing::Test {
protected:
    // Builds a path inside the fixture's temporary directory, so each test's files are removed
    // when the fixture is destroyed.
    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TemplateTest, WrittenTemplateReadsBack)
{
    TemplateContents written;
    written.panelType = 10;
    written.version = QStringLiteral("S5.02.06");
    // The comment holds a non-ASCII character and a CR LF pair, so the round trip checks both the
    // encoding and that the line break survives.
    written.comment = QStringLiteral("Caf\u00e9 zones\r\nsecond line");
    written.data = "592=AQ==\r674=64,192";
    const QString file = path("site.tpl");
    // The last two arguments come back as the first two summary entries checked below.
    ASSERT_TRUE(WriteTemplate(file, true, written, QStringLiteral("installer"), QStringLiteral("Tarvex")));

    TemplateContents read;
    const TemplateRead result = ReadTemplate(file, read);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.status, 0u);
    EXPECT_TRUE(result.refusal.isEmpty());
    EXPECT_EQ(read.panelType, 10u);
    EXPECT_EQ(read.version, written.version);
    EXPECT_EQ(read.comment, written.comment);
    EXPECT_EQ(read.data, written.data);

    QStringList summary;
    ASSERT_TRUE(ReadSummary(file, summary));
    // Five summary texts: the two names given to WriteTemplate, the version, an empty fourth entry
    // and the comment.
    EXPECT_EQ(summary, (QStringList{"installer", "Tarvex", "S5.02.06", "", written.comment}));

    QByteArray fields;
    ASSERT_EQ(ReadStorageStream(file, "Fields", fields), 0u);
    // Fields is CR-separated key=value text, and the comment is Base64 of its Latin-1 bytes (é as
    // the single byte 0xE9), so its own CR LF cannot split a line.
    EXPECT_EQ(fields, QByteArray("CPType=10\rVersion=S5.02.06\rComments=") +
                          QByteArray("Caf\xe9 zones\r\nsecond line").toBase64());
}

TEST_F(TemplateTest, StreamsAreReplacedAndTheCommentFallsBackToFields)
{
    const QString file = path("plain.tpl");
    // CreateTemplateStorage leaves no summary stream, as the failing ReadSummary at the end shows,
    // so the comment can only come from Fields.
    ASSERT_TRUE(CreateTemplateStorage(file, "1=AA=="));
    // The first line ends in CR LF and the next in CR alone, so the reader must accept both
    // separators.
    ASSERT_TRUE(WriteStorageStream(file, "Fields", "CPType=11\r\nVersion=S0.40.11\rComments=" +
                                                       QByteArray("no summary").toBase64()));
    // Writing an existing stream replaces it: the Data read back is this text, not the one given
    // at creation.
    ASSERT_TRUE(WriteStorageStream(file, "Data", "2=AQ=="));
    TemplateContents read;
    ASSERT_TRUE(ReadTemplate(file, read));
    EXPECT_EQ(read.panelType, 11u);
    EXPECT_EQ(read.comment, QStringLiteral("no summary"));
    EXPECT_EQ(read.data, QByteArray("2=AQ=="));
    QStringList summary;
    EXPECT_FALSE(ReadSummary(file, summary));
}

TEST_F(TemplateTest, FailuresCarryTheirStatus)
{
    const QString wrongType = path("type12.tpl");
    ASSERT_TRUE(CreateTemplateStorage(wrongType, ""));
    ASSERT_TRUE(WriteStorageStream(wrongType, "Fields", "CPType=12\rVersion=S4.10.00\rComments="));
    QFile text(path("text.tpl"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a compound file at all");
    text.close();
    const QString noFields = path("nofields.tpl");
    ASSERT_TRUE(CreateTemplateStorage(noFields, "1=AA=="));
    const QString noVersion = path("noversion.tpl");
    ASSERT_TRUE(CreateTemplateStorage(noVersion, "1=AA=="));
    ASSERT_TRUE(WriteStorageStream(noVersion, "Fields", "CPType=10\rComments="));
    const QString noData = path("nodata.tpl");
    ASSERT_TRUE(CreateTemplateStorage(noData, ""));
    ASSERT_TRUE(WriteStorageStream(noData, "Fields", "CPType=10\rVersion=S5.02.06\rComments="));
    // Loading, erasing Data and saving again gives a file that has Fields but no Data stream.
    CompoundFile withoutData;
    ASSERT_EQ(withoutData.load(noData), StorageStatus::Ok);
    withoutData.streams.erase("Data");
    ASSERT_EQ(withoutData.save(noData), StorageStatus::Ok);

    // A status of 0 with a refusal means the storage opened but does not hold a usable template;
    // the missing-stream cases reuse the file-not-found status.
    const struct {
        QString file;
        uint32_t status;
        const char* refusal;
    } cases[] = {{wrongType, 0, "Panel type \"12\", where a template takes 10, 11 or 15"},
                 {noVersion, 0, "No version in the \"Fields\" stream"},
                 {path("text.tpl"), StorageStatus::NotCompoundFile, "Not a compound file"},
                 {path("missing.tpl"), StorageStatus::FileNotFound, "No such file"},
                 {noFields, StorageStatus::FileNotFound, "No \"Fields\" stream"},
                 {noData, StorageStatus::FileNotFound, "No \"Data\" stream"}};
    for (const auto& c : cases) {
        TemplateContents read;
        // A sentinel version proves that a failed read leaves the output as it was instead of
        // half-filled.
        read.version = QStringLiteral("untouched");
        const TemplateRead result = ReadTemplate(c.file, read);
        EXPECT_FALSE(result) << c.file.toStdString();
        EXPECT_EQ(result.status, c.status) << c.file.toStdString();
        EXPECT_EQ(result.refusal, QLatin1String(c.refusal)) << c.file.toStdString();
        EXPECT_EQ(read.version, QStringLiteral("untouched")) << c.file.toStdString();
    }
    // The status appears as eight uppercase hex digits, zero-padded, as the second case shows for
    // 0.
    EXPECT_EQ(TemplateErrorText(QStringLiteral("/t/x.tpl"), 0x80030050),
              QStringLiteral("Could not access data in the file '/t/x.tpl'. Error Code: 80030050"));
    EXPECT_EQ(TemplateErrorText(QStringLiteral("y.tpl"), 0),
              QStringLiteral("Could not access data in the file 'y.tpl'. Error Code: 00000000"));
}

TEST(SummaryStream, ReadsEightBitPropertiesAndRejectsDamage)
{
    const QByteArray stream = BuildSummaryStream({"a", "b", "c", "", "d"});
    QStringList texts;
    ASSERT_TRUE(ParseSummaryStream(stream, texts));
    EXPECT_EQ(texts, (QStringList{"a", "b", "c", "", "d"}));
    // Each cut, from empty to one byte short of the whole, must be rejected instead of yielding
    // partial texts.
    for (qsizetype cut : {qsizetype(0), qsizetype(10), qsizetype(40), qsizetype(60), qsizetype(100), stream.size() - 1}) {
        QStringList partial;
        EXPECT_FALSE(ParseSummaryStream(stream.left(cut), partial)) << cut;
    }
}

TEST(TemplateNames, BaseNameRule)
{
    QString base;
    // Only the final .tpl counts as the extension, so the inner dot stays in the base name.
    EXPECT_EQ(TemplateFileNameFor("/t", "site.one.tpl", &base), QStringLiteral("/t/site.one.tpl"));
    EXPECT_EQ(base, QStringLiteral("site.one"));
    // A name with only a leading dot keeps it as part of the base and gets .tpl appended.
    EXPECT_EQ(TemplateFileNameFor("/t", ".hidden", &base), QStringLiteral("/t/.hidden.tpl"));
    // A 60-character base is cut to 50: "/t/" (3) plus 50 plus ".tpl" (4) gives 57.
    EXPECT_EQ(TemplateFileNameFor("/t", QString(60, u'x') + ".tpl", &base).size(), 3 + 50 + 4);
}

// A template must open in a compound-file reader that is not ours, with its summary shown there.
TEST_F(TemplateTest, IndependentReaderSeesStreamsAndSummary)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(VANTOR_SOURCE_DIR "/tests/core/check_template_olefile.py");
    if (!QFile::exists(python)) GTEST_SKIP() << "no system python3";
    TemplateContents written{10, QStringLiteral("S5.02.06"), QStringLiteral("Caf\u00e9 line"), "592=AQ=="};
    const QString file = path("other.tpl");
    ASSERT_TRUE(WriteTemplate(file, true, written, QStringLiteral("installer"), QStringLiteral("Tarvex")));

    QProcess reader;
    // The script gets the file and the summary values it should find there, and reports its
    // verdict through its exit code.
    reader.start(python, {script, file, "installer", "Tarvex", "S5.02.06", written.comment});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QByteArray output = reader.readAllStandardOutput() + reader.readAllStandardError();
    // A missing Python module means a skip, not a failure; otherwise the script's combined output
    // is printed if it exits nonzero.
    if (output.contains("No module named 'olefile'")) GTEST_SKIP() << "python3-olefile is not installed";
    EXPECT_EQ(reader.exitCode(), 0) << output.constData();
}

// What is wrong with a damaged file (the structure check's reason or libgsf's complaints) ends up
// in the refusal, never on the terminal.
TEST_F(TemplateTest, DamagedFilesAreReportedWithoutTerminalOutput)
{
    // 5000 bytes of data make the file large enough that the scan below reaches many different
    // offsets.
    TemplateContents written{10, QStringLiteral("S5.02.06"), QStringLiteral("c"), QByteArray(5000, 'd')};
    ASSERT_TRUE(WriteTemplate(path("good.tpl"), true, written, "u", "m"));
    QFile file(path("good.tpl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // Overwrites four bytes from the given offset, stopping at the end of the file, and writes the
    // result to the same bad.tpl path on every call.
    const auto damaged = [&](qsizetype at, char fill) {
        QByteArray bytes = good;
        for (qsizetype k = at; k < at + 4 && k < bytes.size(); ++k) bytes[k] = fill;
        QFile out(path("bad.tpl"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return path("bad.tpl");
    };

    // Standard error is captured across all the damaged reads, so the test can check that nothing
    // was printed.
    testing::internal::CaptureStderr();
    TemplateContents read;
    const TemplateRead directory = ReadTemplate(damaged(48, '\0'), read);  // the directory's first sector
    int warned = 0;
    // Every twelfth offset is filled with 0x7F; a load counts as noticed when it leaves warnings
    // or a problem, and more than ten must.
    for (qsizetype at = 0; at < good.size(); at += 12) {
        CompoundFile damagedFile;
        damagedFile.load(damaged(at, '\x7F'));
        warned += !damagedFile.warnings.isEmpty() || !damagedFile.problem.isEmpty();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(directory);
    EXPECT_EQ(directory.status, StorageStatus::Corrupt);
    EXPECT_TRUE(directory.refusal.startsWith("Not a template's structure: ")) << directory.refusal.toStdString();
    EXPECT_GT(warned, 10);
}

// vantor-cli convert, run as a user would run it: the real program beside the installed
// conversion-information folders of the build (build/bin/ConvInfoGPRS).
#include "CliFixture.h"
#include "core/MessageTexts.h"
#include "core/VersionConvert.h"

#include "CliProcess.h"

#include <QProcess>

namespace {

constexpr int NoMotion = 676, OldBattery = 4063, NewBattery = 682, Minutes = 683;

class CliConvert : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        writeS3("s3.srp", QStringLiteral("S3.01.07"));
    }

    // A type-10 file of the version with a value in every image byte, named identity memory with
    // module signatures, and a log of two records.
    void writeS3(const char* name, const QString& version)
    {
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        data.PanelType = 10;
        data.PanelVersion = version;
        data.SetUpImagesForType();
        image.resize(4096);
        for (int i = 0; i < 4096; ++i) image[i] = char(i * 13 + 5);
        image[NoMotion] = char((image[NoMotion] & ~7) | 3);  // 24 hours
        image[OldBattery] = char((image[OldBattery] & ~7) | 4);  // 3.6 Ah
        data.ParData->setBuffer(reinterpret_cast<const uint8_t*>(image.constData()), 4096);
        std::vector<uint8_t> names(992, 'N');
        std::fill(names.begin() + 512, names.end(), 0x12);
        data.Names->setBuffer(std::move(names));
        data.Log->Length = 2;
        data.Log->allocateBuffer(16, 0x33);
        WriteDataFile(data, path(name), "Se7ret", QStringLiteral("Site S3"), false);
    }

    CliRun cli(QStringList args) const
    {
        args << "--passcode-file" << path("code");
        return RunCliProcess(args);
    }

    QByteArray image;
};

} // namespace

TEST_F(CliConvert, S3_01_07ToS3_02_01KeepsWhatBothLayoutsHold)
{
    const CliRun run = cli({"convert", path("s3.srp"), "--to", "S3.02.01", "-o", path("out.srp")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(ConvertMessage(11)));

    const ParsedDataFile file = ParseDataFile(readFile(path("out.srp")));
    ASSERT_TRUE(file) << file.refusal.toStdString();
    EXPECT_EQ(file->field(2), "S3.02.01");
    EXPECT_EQ(file->field(0), "Site S3");
    EXPECT_EQ(file->passcode, "Se7ret");
    EXPECT_EQ(file->fields.size(), 7);  // the event log is gone
    const QByteArray names = file->field(5);
    ASSERT_EQ(names.size(), 992);
    EXPECT_EQ(names.left(512), QByteArray(512, 'N'));  // the names stay
    EXPECT_EQ(names.mid(512), QByteArray(480, '\xFF'));  // the module signatures are cleared

    const QByteArray& out = file->image;
    ASSERT_EQ(out.size(), 4096);
    for (int i = 0; i < 4096; ++i)
        if (i != OldBattery && (i < NewBattery || i > Minutes + 1)) {
            ASSERT_EQ(out[i], image[i]) << "byte " << i;
        }
    EXPECT_EQ(out[NewBattery], image[OldBattery]);
    EXPECT_EQ(uint8_t(out[Minutes]) | uint8_t(out[Minutes + 1]) << 8, 1440);

    // Every field either form shows reads the same in both files, but for the battery type (each
    // file is laid out for its version, and the old one keeps it at 4063, in the factory range a
    // comparison leaves out) and the no-motion time, which only the new version's form shows in
    // hours and minutes of its packed total.
    const CliRun diff = cli({"diff", path("s3.srp"), path("out.srp")});
    EXPECT_EQ(diff.code, 1) << diff.err.toStdString();
    EXPECT_EQ(diff.out, QStringLiteral("FaBatType: (none) | \"3.6 Ah\"\nGeNMTiOut_HH: \"0\" | \"24\"\n"))
        << diff.out.toStdString();
}

TEST_F(CliConvert, RefusalsOfTheDialogWriteNothing)
{
    writeS3("latest.srp", QStringLiteral("S3.02.01"));
    writeS3("zenta.srp", QStringLiteral("S1.02.00"));
    const struct {
        const char* file;
        const char* version;
        int message;
    } cases[] = {
        {"s3.srp", "S3.01.00", 4},     // downgrade
        {"s3.srp", "S3.01.07", 7},     // the version it has
        {"s3.srp", "S5.01.00", 0},     // another kind's version
        {"s3.srp", "S3.1.2.3", 0},     // typed as the edit would not take it
        {"s3.srp", "S3.04.00", 5},     // beyond the highest known: asks
        {"latest.srp", "S3.04.00", 10},
        {"zenta.srp", "S1.03.00", 6},  // a kind without a conversion folder
    };
    for (const auto& c : cases) {
        const CliRun run = cli({"convert", path(c.file), "--to", c.version, "-o", path("out.srp")});
        EXPECT_EQ(run.code, 2) << c.version;
        const QString expected = c.message == 5   ? ReplaceMark(ConvertMessage(5), QStringLiteral("S3.02.01"))
                                 : c.message == 6 ? QStringLiteral("No conversion data exists for this panel kind (ConvInfoZenta)")
                                                  : ConvertMessage(c.message);
        EXPECT_TRUE(run.err.contains(expected)) << c.version << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.srp"))) << c.version;
    }
    // An endless input is refused at the data-file limit, not read until memory runs out.
    const CliRun endless = cli({"convert", "/dev/zero", "--to", "S3.02.01", "-o", path("out.srp")});
    EXPECT_EQ(endless.code, 2);
    EXPECT_TRUE(endless.err.contains("File of more than")) << endless.err.toStdString();
    const CliRun upTo = cli({"convert", path("s3.srp"), "--to", "S3.04.00", "--up-to-highest", "-o", path("out.srp")});
    ASSERT_EQ(upTo.code, 0) << upTo.err.toStdString();
    EXPECT_EQ(ParseDataFile(readFile(path("out.srp")))->field(2), "S3.02.01");
}

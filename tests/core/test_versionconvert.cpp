// The convert dialog's decisions: panel kinds, version numbers, typed targets and the checks
// against the delivered folder ConvInfoGPRS.
#include "core/DataModule.h"
#include "core/VersionConvert.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VersionConvert, KindsByTypeAndFeature)
{
    const struct {
        unsigned type;
        const char* version;
        ConvertKindId id;
        const char* prefix;
        const char* folder;
    } cases[] = {
        {6, "S2.03.04", ConvertKindId::Type6, "S2.", "ConvInfo"},
        {10, "S2.01.00", ConvertKindId::Hybrid, "S2.", "ConvInfoHyb"},
        {10, "S3.01.07", ConvertKindId::Gprs, "S3.", "ConvInfoGPRS"},
        {10, "S5.02.06", ConvertKindId::Family5, "S5.", "ConvInfoTavu"},
        {10, "S1.02.00", ConvertKindId::Base10, "S1.", "ConvInfoZenta"},
        {10, "V3.01.07", ConvertKindId::Base10, "S1.", "ConvInfoZenta"},  // no features without "S"
        {15, "S4.01.36", ConvertKindId::Type15A, "S4.", "ConvInfoDune"},
        {15, "S4.10.02", ConvertKindId::Type15B, "S4.10.", "ConvInfoTessik"},
        {11, "S0.40.11", ConvertKindId::Broadband, "S0.", "ConvInfoBB"},
    };
    for (const auto& c : cases) {
        const ConvertKind kind = ConvertKindFor(c.type, c.version);
        EXPECT_EQ(kind.id, c.id) << c.version;
        EXPECT_EQ(kind.prefix, c.prefix) << c.version;
        EXPECT_EQ(kind.folder, c.folder) << c.version;
    }
}

// ConvertVersionNumber reads the dotted parts as hexadecimal, one byte each: "S3.01.07" becomes
// 0x30107. The leading letter is optional in either case. A two-part text packs two bytes, so
// "s2.05" gives 0x205. A part that is not hexadecimal, such as "0G", or an empty text gives 0.
TEST(VersionConvert, VersionNumbersAndTexts)
{
    EXPECT_EQ(ConvertVersionNumber("S3.01.07"), 0x30107);
    EXPECT_EQ(ConvertVersionNumber("s2.05"), 0x205);
    EXPECT_EQ(ConvertVersionNumber("2.06"), 0x206);
    EXPECT_EQ(ConvertVersionNumber("S5.0G"), 0);
    EXPECT_EQ(ConvertVersionNumber(""), 0);
    // ConvertVersionText reverses the packing for three bytes, writing each as two upper-case hex
    // digits after "S". So 0x30A0B gives "S3.0A.0B".
    EXPECT_EQ(ConvertVersionText(0x20500), "S2.05.00");
    EXPECT_EQ(ConvertVersionText(0x41003), "S4.10.03");
    EXPECT_EQ(ConvertVersionText(0x30A0B), "S3.0A.0B");

    // ConvertAcceptsChar filters what the user types as a target. The type 6 kind takes no dot at
    // all. The GPRS kind takes a dot after "02", but refuses one at the start or in "02.0", and
    // refuses the letter 'a'.
    const ConvertKind type6 = ConvertKindFor(6, "S2.03.04");
    EXPECT_FALSE(ConvertAcceptsChar(type6, "2", u'.'));
    const ConvertKind gprs = ConvertKindFor(10, "S3.01.07");
    EXPECT_TRUE(ConvertAcceptsChar(gprs, "02", u'.'));
    EXPECT_FALSE(ConvertAcceptsChar(gprs, "", u'.'));
    EXPECT_FALSE(ConvertAcceptsChar(gprs, "02.0", u'.'));
    EXPECT_FALSE(ConvertAcceptsChar(gprs, "02", u'a'));
}

// PlanConversion completes the typed text with the kind's prefix, then rules on the target before
// any converter runs. The host folder "/nonexistent" holds no conversion data, so a target that
// passes the version checks ends as NoConversionData instead of Convert. A target equal to the
// current version, such as "1.07" on S3.01.07, needs no conversion. A lower one is a downgrade:
// "3" gives 0x20300, below 0x20304.
TEST(VersionConvert, TypedTargetsAndRefusalsBeforeTheConverter)
{
    const ConvertHost host{QStringLiteral("/nonexistent"), {}};
    const struct {
        unsigned type;
        const char* current;
        const char* typed;
        int target;
        ConvertVerdict verdict;
    } cases[] = {
        {6, "S2.03.04", "05", 0x20500, ConvertVerdict::NoConversionData},  // passes the checks; no folder here
        {6, "S2.03.04", "3", 0x20300, ConvertVerdict::Downgrade},
        {6, "S2.03", "03", 0x20300, ConvertVerdict::NoConversionNeeded},  // a current version without build
        {10, "S1.02.00", "2.06", 0x10206, ConvertVerdict::NoConversionData},  // 0x206 is not shifted
        {10, "S1.02.00", "05", 0x10500, ConvertVerdict::NoConversionData},    // the minor part
        {10, "S3.01.07", "1.07", 0x30107, ConvertVerdict::NoConversionNeeded},
        {10, "S3.01.07", "FF.FF", 0x3FFFF, ConvertVerdict::NoConversionData},
        {10, "S3.01.07", "FF.FF.F", 0x12FFFF, ConvertVerdict::InvalidVersion},
        {10, "S3.01.07", "", 0x30000, ConvertVerdict::InvalidVersion},
        {15, "S4.10.02", "01", 0x41001, ConvertVerdict::Downgrade},
    };
    for (const auto& c : cases) {
        const ConvertPlan plan = PlanConversion(ConvertKindFor(c.type, c.current), c.type, c.current, c.typed, host);
        EXPECT_EQ(plan.target, c.target) << c.current << " " << c.typed;
        EXPECT_EQ(plan.verdict, c.verdict) << c.current << " " << c.typed;
    }
    // A conversion folder that exists but holds nothing usable is a damaged installation.
    QTemporaryDir installed;
    ASSERT_TRUE(QDir(installed.path()).mkdir(QStringLiteral("ConvInfoGPRS")));
    const ConvertHost damaged{installed.path(), {}};
    EXPECT_EQ(PlanConversion(ConvertKindFor(10, "S3.01.07"), 10, "S3.01.07", "FF.FF", damaged).verdict, ConvertVerdict::Corrupted);
    const ConvertKind hybrid = ConvertKindFor(10, "S2.01.00");
    EXPECT_EQ(PlanConversion(hybrid, 10, "S2.01.00", "10.00.0", host).verdict, ConvertVerdict::InvalidVersion);  // 0x30000
}

// These checks read the real conversion data in the folder named by VANTOR_CONVINFO_DIR. With that
// data, S3.02.01 is the highest GPRS version reachable from S3.01.07. A target at it converts; a
// target above it makes the plan ask about going up to the highest; a panel already at it is
// AlreadyLatest.
TEST(VersionConvert, ChecksAgainstTheDeliveredFolder)
{
    const ConvertHost host{QStringLiteral(VANTOR_CONVINFO_DIR), {}};
    const ConvertKind gprs = ConvertKindFor(10, "S3.01.07");
    ConvertPlan plan = PlanConversion(gprs, 10, "S3.01.07", "02.01", host);
    EXPECT_EQ(plan.verdict, ConvertVerdict::Convert);
    EXPECT_EQ(plan.reachable, "S3.02.01");
    EXPECT_EQ(plan.highest, 0x30201);

    plan = PlanConversion(gprs, 10, "S3.01.07", "04.07", host);
    EXPECT_EQ(plan.verdict, ConvertVerdict::AskUpToHighest);
    EXPECT_EQ(plan.highestText, "S3.02.01");
    // AcceptHighest moves the plan's target to the highest reachable version. ConvertTargetText
    // then reports it as a full version text.
    AcceptHighest(plan);
    EXPECT_EQ(ConvertTargetText(gprs, plan), "S3.02.01");

    EXPECT_EQ(PlanConversion(gprs, 10, "S3.02.01", "04.07", host).verdict, ConvertVerdict::AlreadyLatest);
    // Between the knots' versions with the layout of the first: only the label changes.
    EXPECT_EQ(PlanConversion(gprs, 10, "S3.01.08", "02.00", host).verdict, ConvertVerdict::Relabel);
}

// This test expects RunConversion to return 11 for a completed run, after which the label,
// parameter image, reference image, Names and Log have all changed together. ReferenceImage
// becomes a copy of the converted 4096 bytes. Names keep their 992-byte size: bytes up to 511 keep
// their content and bytes 512 to 991 become 0xFF. The log is emptied and its buffer released.
TEST(VersionConvert, EffectsOnTheData)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    data.PanelType = 10;
    data.PanelVersion = QStringLiteral("S3.01.07");
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(4096, 0x21);
    data.Names->allocateBuffer(992, 0x44);
    data.Log->Length = 3;
    data.Log->allocateBuffer(24, 1);
    const ConvertHost host{QStringLiteral(VANTOR_CONVINFO_DIR), {}};
    const ConvertKind gprs = ConvertKindFor(10, data.PanelVersion);
    const ConvertPlan plan = PlanConversion(gprs, 10, data.PanelVersion, "02.01", host);
    ASSERT_EQ(RunConversion(data, gprs, plan, host), 11);

    EXPECT_EQ(data.PanelVersion, "S3.02.01");
    EXPECT_EQ(data.ParData->Buffer()[0], 0x21);
    EXPECT_EQ(data.ParData->Buffer()[682], 0x21);  // the battery byte moved from 4063
    EXPECT_TRUE(data.ParData->Modified);
    EXPECT_EQ(data.ReferenceImage, QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096));
    ASSERT_EQ(data.Names->byteSize(), 992);
    EXPECT_EQ(data.Names->Buffer()[511], 0x44);
    EXPECT_EQ(data.Names->Buffer()[512], 0xFF);
    EXPECT_EQ(data.Names->Buffer()[991], 0xFF);
    EXPECT_TRUE(data.Names->Modified);
    EXPECT_EQ(data.Log->Length, 0);
    EXPECT_FALSE(data.Log->hasBuffer());

    // A failing converter leaves the data as they were.
    data.ParData->allocateBuffer(100, 0x21);
    const ConvertPlan again = PlanConversion(gprs, 10, "S3.01.07", "02.01", host);
    EXPECT_EQ(RunConversion(data, gprs, again, host), 6);
    EXPECT_EQ(data.ParData->bufferSize(), 100);
    EXPECT_EQ(data.PanelVersion, "S3.02.01");
}

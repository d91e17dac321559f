/*
 * Covers the version helpers: reading a version text into a packed number, whether a panel type
 * and version have a numbered feature, the index and class of a version, and the address ranges
 * chosen for a version, purpose, type and flag. It also covers splitting range text into lines,
 * telling the panel type from a directory text, the image lengths each type accepts, and the
 * version text held in a signature. Each test walks a table of inputs and expected results, and
 * streams the failing row's input into the assertion message.
 */
#include "core/Versions.h"

#include <gtest/gtest.h>

TEST(Versions, VersionNumber)
{
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"S5.02.06", 0x50206}, {"S04.00", 0x4000}, {"S3.03.00", 0x30300}, {"S5", 0x50000},
        {"S5.0A.FF", 0x50AFF}, {"S5.0G", 0},       {"", 0},               {"V5.02.06.99", 0x50206},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

// Each row gives a feature and the version just below and at the boundary where it changes.
TEST(Versions, FeatureBoundaries)
{
    // A version not starting with "S" has no feature, as "X0.40.08" shows. On types 6 and 11,
    // feature 1 holds from S0.40.08, is absent from S0.70.00, and holds again from S0.70.08. Type
    // 10 features can end as well as start: feature 1 holds only within S2, feature 2 ends before
    // S5, and features 28 and 42 fail even at S9.00.00. On type 15, feature 17 holds at S4.0F.FF
    // but not at S4.10.00.
    const struct {
        unsigned type;
        int feature;
        const char* version;
        bool has;
    } cases[] = {
        // wireless types 6 and 11 (and any other type)
        {6, 1, "S0.40.07", false},  {6, 1, "S0.40.08", true},   {11, 1, "S0.6F.FF", true},  {11, 1, "S0.70.00", false},
        {11, 1, "S0.70.08", true},  {11, 2, "S0.70.00", true},  {11, 2, "S1.00.00", false}, {11, 3, "S1.00.00", true},
        {11, 4, "S0.40.10", false}, {11, 4, "S0.40.11", true},  {11, 4, "S0.70.11", true},  {11, 5, "S0.70.11", false},
        {99, 3, "S1.00.00", true},  {6, 1, "X0.40.08", false},
        // type 10
        {10, 1, "S1.FF.FF", false}, {10, 1, "S2.00.00", true},  {10, 1, "S3.00.00", false}, {10, 2, "S4.FF.FF", true},
        {10, 2, "S5.00.00", false}, {10, 3, "S3.00.08", false}, {10, 3, "S3.00.09", true},  {10, 12, "S3.02.04", false},
        {10, 12, "S9.00.00", true}, {10, 17, "S4.FF.FF", false}, {10, 17, "S5.00.00", true}, {10, 21, "S3.04.07", true},
        {10, 30, "S5.02.05", false}, {10, 30, "S5.02.06", true}, {10, 36, "S5.02.14", true}, {10, 41, "S5.04.03", false},
        {10, 41, "S5.04.04", true}, {10, 6, "S5.04.04", false},  {10, 28, "S9.00.00", false}, {10, 42, "S9.00.00", false},
        // type 15
        {15, 12, "S4.10.00", true}, {15, 17, "S4.10.00", false}, {15, 32, "S4.10.02", false}, {15, 32, "S4.10.03", true},
        {15, 37, "S4.10.07", false}, {15, 37, "S4.10.08", true}, {15, 31, "S4.0F.FF", false}, {15, 17, "S4.0F.FF", true},
        {15, 5, "S4.00.00", false}, {15, 21, "S4.01.36", false}, {15, 21, "S4.01.37", true}, {15, 35, "S4.01.45", false},
        {15, 35, "S4.01.46", true}, {15, 50, "S4.00.00", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionHasFeature(QString::fromLatin1(c.version), c.feature, c.type), c.has)
            << "type " << c.type << " feature " << c.feature << " " << c.version;
}

// A version without "S" has index 0, and type 7 gets 0 even at S5.00.00. Type 10 S5 versions start
// at 100: S5.02.06 is 110 and S5.04.05 is 117. VersionClass matches the index for the type 10 and
// type 11 versions checked in both places. For type 11 it gives 0 at S0.40.00 and 1 at S1.00.00.
TEST(Versions, IndexAndClass)
{
    const struct {
        unsigned type;
        const char* version;
        int index;
    } cases[] = {
        {10, "S3.03.00", 6},   {10, "S3.03.01", 7},   {10, "S2.00.00", 0},   {10, "V3.03.00", 0},
        {10, "S5.00.00", 100}, {10, "S5.04.05", 117}, {10, "S5.02.06", 110}, {15, "S4.10.01", 151},
        {15, "S4.01.40", 5},   {11, "S0.40.08", 2},   {6, "S0.40.11", 3},    {7, "S5.00.00", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionIndex(c.type, QString::fromLatin1(c.version)), c.index) << c.type << " " << c.version;

    EXPECT_EQ(VersionClass(10, QStringLiteral("S5.02.06")), 110);
    EXPECT_EQ(VersionClass(11, QStringLiteral("S1.00.00")), 1);
    EXPECT_EQ(VersionClass(11, QStringLiteral("S0.40.11")), 3);
    EXPECT_EQ(VersionClass(11, QStringLiteral("S0.40.08")), 2);
    EXPECT_EQ(VersionClass(11, QStringLiteral("S0.40.00")), 0);
    EXPECT_EQ(VersionClass(6, QStringLiteral("S1.00.00")), 0);
}

// RangesFor returns address ranges as four-digit "first-last" texts. For type 10 at S5.02.06,
// purpose 1 gives nine ranges, and setting the last argument changes the first one from 0054-0057
// to 0004-0061. One build lower, at S5.02.05, the eighth range is 3472-4062 instead of 4048-4062.
// A two-part version, a version without "S", purpose 2, or type 7 each give an empty list.
TEST(Versions, RangesForChoosesTheRowAndEdition)
{
    const QStringList type10 = RangesFor(QStringLiteral("S5.02.06"), 1, 10, false);
    ASSERT_EQ(type10.size(), 9);
    EXPECT_EQ(type10.first(), QStringLiteral("0054-0057"));
    EXPECT_EQ(type10.mid(7), (QStringList{QStringLiteral("4048-4062"), QStringLiteral("4063-4095")}));
    EXPECT_EQ(RangesFor(QStringLiteral("S5.02.06"), 1, 10, true).first(), QStringLiteral("0004-0061"));
    EXPECT_EQ(RangesFor(QStringLiteral("S5.02.05"), 1, 10, false).at(7), QStringLiteral("3472-4062"));
    EXPECT_EQ(RangesFor(QStringLiteral("S3.00.00"), 4, 10, true).size(), 3);
    EXPECT_TRUE(RangesFor(QStringLiteral("S2.00"), 1, 10, false).isEmpty());
    EXPECT_TRUE(RangesFor(QStringLiteral("V5.02"), 1, 10, false).isEmpty());
    EXPECT_TRUE(RangesFor(QStringLiteral("S5.02.06"), 2, 10, false).isEmpty());
    EXPECT_TRUE(RangesFor(QStringLiteral("S5.02.06"), 1, 7, false).isEmpty());

    // Type 6 drops the sixth of its purpose-1 ranges; type 11 keeps it.
    const QStringList type6 = RangesFor(QStringLiteral("S0.40.00"), 1, 6, false);
    EXPECT_EQ(type6.size(), 5);
    EXPECT_FALSE(type6.contains(QStringLiteral("4077-4095")));
    EXPECT_EQ(RangesFor(QStringLiteral("S0.40.00"), 1, 11, false).size(), 6);
    EXPECT_EQ(RangesFor(QStringLiteral("S0.40.11"), 1, 11, true).at(1), QStringLiteral("3621-3678"));

    // Type 15 rows differ by the minor part: the sixth range starts at 3472 for S4.10.00 but at
    // 3411 for S4.00.00.
    EXPECT_EQ(RangesFor(QStringLiteral("S4.10.00"), 1, 15, false).at(5), QStringLiteral("3472-4062"));
    EXPECT_EQ(RangesFor(QStringLiteral("S4.00.00"), 1, 15, false).at(5), QStringLiteral("3411-4062"));
}

// RangeTextToLines splits on both ',' and ';', and drops items that are empty or only blanks, so
// six separators leave three lines.
TEST(Versions, RangeTextDropsPlaceHolders)
{
    EXPECT_EQ(RangeTextToLines(QStringLiteral("1-2,         ;3-4,,  ,5-6;")),
              (QStringList{QStringLiteral("1-2"), QStringLiteral("3-4"), QStringLiteral("5-6")}));
}

// A text of only "Ondara" gives type 11. The other name gives 10 alone, with a number outside
// 16777216 to 33554431, or with a word that is not a number. Numbers inside that span give 15.
TEST(Versions, PanelTypeFromDirectoryText)
{
    const struct {
        const char* text;
        unsigned type;
    } cases[] = {
        {"Ondara", 11},
        {"VIRURurerOR", 10},
        {"VIRURurerOR 16777215", 10},
        {"VIRURurerOR 16777216", 15},
        {"VIRURurerOR 33554431", 15},
        {"VIRURurerOR 33554432", 10},
        {"VIRURurerOR abc", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectPanelType(QString::fromLatin1(c.text)), c.type) << c.text;

    // Image lengths must match exactly per type: 4096 for type 10, 3168 for type 6 and 4090 for
    // type 11. One byte short fails, and type 7 refuses 4096.
    EXPECT_TRUE(IsAcceptedImageLength(10, 4096));
    EXPECT_TRUE(IsAcceptedImageLength(6, 3168));
    EXPECT_TRUE(IsAcceptedImageLength(11, 4090));
    EXPECT_FALSE(IsAcceptedImageLength(10, 4095));
    EXPECT_FALSE(IsAcceptedImageLength(7, 4096));
}

// SignVersionText skips two leading bytes. It writes the next byte's low hex digit alone (0x1a
// gives "A"), then two hex digits for each of the next two bytes; a further byte is ignored. Two
// bytes alone give an empty text.
TEST(Versions, SignatureVersionText)
{
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("000005020600")), "5.02.06");
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("00001a0bcd")), "A.0B.CD");
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("0000")), "");
}

/*
 * Tests how a TParameter maps items and text onto bytes of a TDataInfo image through UpdValues in
 * modes 'R', 'W' and 'V'. The tests cover bit masks and packed items, lookup lists (its own or one
 * shared through LookUpGet), multi-byte hexadecimal, stepped, masked and BCD integers, padded
 * strings with code pages and conversion tables, byte lengths, and the image bounds. The fixture
 * gives each test a 4096-byte image with the row at address 100.
 */
#include "params/Convert.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

namespace {

// Turns C strings into the QStringList form that the list setters take.
QStringList lines(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

class ParameterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        image.allocateBuffer(4096);
        param.DataInfo = &image;
        param.Address = 100;
    }
    // ParamCodePage is a global; resetting it to 0 keeps one test's code page out of the next.
    void TearDown() override { ParamCodePage = 0; }

    uint8_t& at(int address) { return image.Buffer()[address]; }
    QByteArray bytes(int address, int count) { return QByteArray(reinterpret_cast<char*>(&at(address)), count); }
    QString read(int item = 1)
    {
        // The sentinel shows whether a read overwrote the text; reads with nothing to show return
        // an empty string.
        QString text = QStringLiteral("unchanged");
        param.UpdValues(text, item, 'R');
        return text;
    }
    void write(const QString& text, int item = 1)
    {
        QString t = text;
        param.UpdValues(t, item, 'W');
    }
    // Picks a lookup line and writes it. For lookup rows the text argument is not used.
    void writeLine(int line, int item = 1)
    {
        param.LookUpIndex = line;
        write(QString(), item);
    }

    TDataInfo image;
    TParameter param;
};

} // namespace

TEST_F(ParameterTest, ItemAddressAndMask)
{
    const struct {
        const char* mask;
        int offset;
        int item;
        int address;
        const char* maskOut;
    } cases[] = {
        {"2", 9, 3, 100, "00110000"},  {"2", 9, 5, 101, "00000011"}, {"1", 9, 10, 101, "00000010"},
        {"4", 9, 2, 100, "11110000"},  {"4", 9, 3, 101, "00001111"}, {"", 2, 3, 104, ""},
        {"00001111", 3, 2, 103, "00001111"}, {"0001111", 1, 1, 100, "0001111"}, {"3", 4, 2, 104, "3"},
    };
    // A mask of "1", "2" or "4" packs 8, 4 or 2 items into each byte, low bits first, and ignores
    // ItemOffset. For example, mask "2" with item 5 gives byte 101 and mask 00000011. With an
    // empty mask, "3" or an 8-character mask, items are ItemOffset bytes apart, as in "" with
    // offset 2: item 3 is at 100 + 2 × 2 = 104.
    for (const auto& c : cases) {
        param.SetBoolinMask(c.mask);
        param.ItemOffset = c.offset;
        QByteArray mask;
        EXPECT_EQ(param.GetAddress(c.item, mask), c.address) << c.mask << " item " << c.item;
        EXPECT_EQ(mask, QByteArray(c.maskOut)) << c.mask << " item " << c.item;
    }
}

TEST_F(ParameterTest, LookupReadsAndWritesOnlyItsBits)
{
    param.SetLookUpList(lines({"Zero=0", "One=1", "Three=3", "Seven=7"}));
    const struct {
        const char* mask;
        uint8_t before;
        const char* readText;
        int readIndex;
        int writeLine;
        uint8_t after;
    } cases[] = {
        {"00001111", 0xA7, "Seven", 3, 2, 0xA3},
        {"11000000", 0x3F, "Zero", 0, 1, 0x7F},   // value 1 -> 0x40, low six bits kept
        {"11000000", 0xC5, "Three", 2, 0, 0x05},
        {"", 0x07, "Seven", 3, 1, 0x01},           // empty mask: whole byte
        {"0000111", 0x03, "Three", 2, 3, 0x07},    // seven characters: whole byte
        {"00001111", 0x25, "", -1, 1, 0x21},       // value 5 is in no line
    };
    // Only the mask bits are read and written, right-aligned. With mask 11000000, byte 0x3F reads
    // value 0 ("Zero"), and writing value 1 gives 0x40 | 0x3F = 0x7F. An empty mask or a
    // 7-character mask covers the whole byte.
    for (const auto& c : cases) {
        param.SetBoolinMask(c.mask);
        at(100) = c.before;
        EXPECT_EQ(read(), QString::fromLatin1(c.readText)) << c.mask;
        EXPECT_EQ(param.LookUpIndex, c.readIndex) << c.mask;
        writeLine(c.writeLine);
        EXPECT_EQ(at(100), c.after) << c.mask;
    }
}

TEST_F(ParameterTest, PackedLookupItemsShareBytes)
{
    param.SetBoolinMask("2");
    param.SetLookUpList(lines({"A=0", "B=1", "C=2", "D=3"}));
    // Values 0, 1, 2 and 3 placed low bits first give 0 + 1×4 + 2×16 + 3×64 = 0xE4 in each of the
    // two bytes.
    for (int item = 1; item <= 8; ++item) writeLine((item - 1) % 4, item);
    EXPECT_EQ(bytes(100, 2), QByteArray("\xE4\xE4"));
    EXPECT_EQ(read(7), QStringLiteral("C"));
    EXPECT_EQ(param.GetIntValue(8), 3);
}

TEST_F(ParameterTest, LookupWriteWithoutValidLineWritesNothing)
{
    param.SetLookUpList(lines({"Yes=1", "Broken=x", "NoEquals"}));
    // Writing with line -1, a line with a non-numeric value, a line without '=', or a line past
    // the end leaves the byte as it was, but still marks the image as modified.
    for (int line : {-1, 1, 2, 3}) {
        at(100) = 0x55;
        image.Modified = false;
        writeLine(line);
        EXPECT_EQ(at(100), 0x55) << line;
        EXPECT_TRUE(image.Modified) << line;
    }
}

TEST_F(ParameterTest, MultiByteHexadecimal)
{
    param.DataType = dtMBInt;
    param.MaxLength = 6;
    // MaxLength 6 means 6 hex digits in (6+1)/2 = 3 bytes, stored low byte first. Reads return the
    // digits in upper case, padded with zeros to 6.
    write(QStringLiteral("12ab56"));
    EXPECT_EQ(bytes(100, 3), QByteArray("\x56\xAB\x12"));
    EXPECT_EQ(read(), QStringLiteral("12AB56"));

    at(100) = 5, at(101) = 0, at(102) = 0;
    EXPECT_EQ(read(), QStringLiteral("000005"));
    at(100) = 0;
    // An all-zero value reads as an empty text, and writing an empty text stores zeros.
    EXPECT_EQ(read(), QString());
    write(QString());
    EXPECT_EQ(bytes(100, 3), QByteArray(3, '\0'));

    param.MaxLength = 4;
    write(QStringLiteral("FFFF"));
    EXPECT_EQ(param.GetIntValue(1), 0xFFFF);
    EXPECT_EQ(at(102), 0) << "only (MaxLength+1)/2 bytes are written";

    image.Modified = false;
    // A non-hex digit throws EConvertError before any byte changes, but the image is already
    // marked as modified.
    EXPECT_THROW(write(QStringLiteral("12G4")), EConvertError);
    EXPECT_EQ(bytes(100, 2), QByteArray("\xFF\xFF"));
    EXPECT_TRUE(image.Modified);
}

TEST_F(ParameterTest, SteppedBcdAndMaskedIntegers)
{
    param.DataType = dtInteger;
    param.Increment = 5;
    param.MinValue = 10;
    // With Increment 5 and MinValue 10, "35" is stored as (35 − 10) / 5 = 5, and a stored 0 reads
    // back as 10.
    write(QStringLiteral("35"));
    EXPECT_EQ(at(100), 5);
    at(100) = 0;
    EXPECT_EQ(read(), QStringLiteral("10"));

    param.Increment = 0;  // no step: MinValue is only a bound
    write(QStringLiteral("200"));
    EXPECT_EQ(at(100), 200);
    EXPECT_EQ(read(), QStringLiteral("200"));

    param.SetBoolinMask("01110000");
    at(100) = 0x8F;
    // The value goes into the mask bits: 5 << 4 = 0x50, and 0x50 | 0x8F = 0xDF. For 9, 0x90 & 0x70
    // leaves 0x10, which gives 0x9F.
    write(QStringLiteral("5"));
    EXPECT_EQ(at(100), 0xDF);
    EXPECT_EQ(read(), QStringLiteral("5"));
    write(QStringLiteral("9"));  // 9 does not fit three bits: clipped to the mask
    EXPECT_EQ(at(100), 0x9F);

    param.SetBoolinMask("");
    param.CharLength = cl4Bits;
    const struct {
        const char* text;
        uint8_t stored;
        const char* readBack;
    } bcd[] = {{"7", 0x07, "7"}, {"", 0x00, "0"}, {"59", 0x59, "59"}, {"10", 0x10, "10"}};
    for (const auto& c : bcd) {
        write(QString::fromLatin1(c.text));
        EXPECT_EQ(at(100), c.stored) << c.text;
        EXPECT_EQ(read(), QString::fromLatin1(c.readBack)) << c.text;
    }

    // Texts that are not numbers raise the conversion error and leave the byte alone.
    const struct {
        TCharLength chars;
        const char* text;
    } bad[] = {{cl8Bits, "4x"}, {cl8Bits, ""}, {cl4Bits, "4x"}, {cl4Bits, "-1"}};
    for (const auto& c : bad) {
        param.CharLength = c.chars;
        at(100) = 0x42;
        EXPECT_THROW(write(QString::fromLatin1(c.text)), EConvertError) << c.text;
        EXPECT_EQ(at(100), 0x42) << c.text;
    }
}

TEST_F(ParameterTest, StringsArePaddedCutAndTrimmed)
{
    param.MaxLength = 16;
    // Leading spaces are trimmed and the text is padded with spaces to MaxLength. A read trims
    // trailing spaces and zero bytes.
    write(QStringLiteral("  ABC"));
    EXPECT_EQ(bytes(100, 16), QByteArray("ABC             "));
    EXPECT_EQ(read(), QStringLiteral("ABC"));

    memset(&at(103), 0, 13);
    EXPECT_EQ(read(), QStringLiteral("ABC"));

    write(QStringLiteral("A long text that is cut"));
    // Only MaxLength bytes are written; byte 116 keeps its 0.
    EXPECT_EQ(bytes(100, 17), QByteArray("A long text that\0", 17));

    write(QStringLiteral("\tTab"));  // only a leading blank starts the trimming
    EXPECT_EQ(bytes(100, 4), QByteArray("\tTab"));

    // With ParamCodePage 0, é is stored as the single byte 0xE9.
    write(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(bytes(100, 4), QByteArray("Caf\xe9"));
    EXPECT_EQ(read(), QStringLiteral("Caf\u00e9"));

    // Code page 1251 is used for both writing and reading, so the three letters take one byte each
    // plus padding.
    ParamCodePage = 1251;
    write(QStringLiteral("\u041c\u0438\u0440"));
    EXPECT_EQ(bytes(100, 4), QByteArray("\xcc\xe8\xf0 "));
    EXPECT_EQ(read(), QStringLiteral("\u041c\u0438\u0440"));
}

TEST_F(ParameterTest, OneCharacterStringWritesTheCode)
{
    param.MaxLength = 1;
    // A one-character string stores the character code inside the mask; bit 7 keeps its 1.
    param.SetBoolinMask("01111111");
    at(100) = 0x80;
    write(QStringLiteral("A"));
    EXPECT_EQ(at(100), 0x80 | 'A');
    write(QString());  // nothing to write: the byte keeps its value
    EXPECT_EQ(at(100), 0x80 | 'A');
}

TEST_F(ParameterTest, CharacterConversionInBothWidths)
{
    param.MaxLength = 4;
    // Each line maps a character to a code. A key of two or more characters is read as a decimal
    // character number, so "66" means 'B'. The split is at the last '=', so "==12" maps '=' to 12.
    param.SetCharConvert(lines({"0=0", "1=1", "2=2", "A=10", "66=11", "==12", "junk"}));
    ASSERT_NE(param.EncodeTable(), nullptr);
    EXPECT_EQ(param.EncodeTable()['A'], 10);
    EXPECT_EQ(param.EncodeTable()['B'], 11);  // a decimal key
    EXPECT_EQ(param.EncodeTable()['='], 12);  // the separator is the last '='
    EXPECT_EQ(param.EncodeTable()['Z'], 32);  // no line: encodes to a space
    EXPECT_EQ(param.DecodeTable()[0], 0);     // "junk" maps 0 to 0
    EXPECT_EQ(param.DecodeTable()[200], ' ');

    // Each character is stored as its code in one byte, padded with the code for a space (32).
    write(QStringLiteral("A1B"));
    EXPECT_EQ(bytes(100, 4), QByteArray("\x0a\x01\x0b\x20", 4));
    EXPECT_EQ(read(), QStringLiteral("A1B"));

    param.CharLength = cl4Bits;
    memset(&at(100), 0xEE, 4);
    // With cl4Bits two codes share a byte, high nibble first: "12A" gives 0x12 and 0xA0. Only
    // GetByteLength = (4+1)/2 = 2 bytes are touched.
    write(QStringLiteral("12A"));
    EXPECT_EQ(bytes(100, 3), QByteArray("\x12\xA0\xEE", 3)) << "pairs of nibbles, the last byte untouched";
    EXPECT_EQ(read(), QStringLiteral("12A")) << "the low nibble 0 decodes to code 0 and is trimmed";
    EXPECT_EQ(param.GetByteLength(), 2);

    param.MaxLength = 3;  // an unpaired last character is not written
    memset(&at(100), 0xEE, 4);
    write(QStringLiteral("21A"));
    EXPECT_EQ(bytes(100, 2), QByteArray("\x21\xEE", 2));
}

TEST_F(ParameterTest, ValueListHelpers)
{
    // The value is read after the last '=' and the name is everything before it. A value that is
    // not a number gives -1 from GetLookUpValue, and GetLookUpValByName throws EConvertError for
    // it.
    param.SetLookUpList(lines({"No=0", "=3", "Zone=1=5", "Bad=x", "Long=00000000009", "Yes=1"}));
    EXPECT_EQ(param.GetLookUpValue(0), 0);
    EXPECT_EQ(param.GetLookUpValue(2), 5);
    EXPECT_EQ(param.GetLookUpValue(3), -1);
    // Only the first 10 characters after '=' are parsed, and "0000000000" is 0.
    EXPECT_EQ(param.GetLookUpValue(4), 0) << "the value is read from at most 10 characters";
    EXPECT_EQ(param.GetLookUpValue(-1), -1);
    EXPECT_EQ(param.GetLookUpValue(6), -1);

    EXPECT_EQ(param.GetLookUpName(2), QStringLiteral("Zone=1"));
    EXPECT_EQ(param.GetLookUpName(1), QString());
    EXPECT_EQ(param.GetLookUpName(9), QString());

    // The name has to match exactly, including case.
    EXPECT_EQ(param.GetLookUpValByName(QStringLiteral("Yes")), 1);
    EXPECT_EQ(param.GetLookUpValByName(QStringLiteral("yes")), -1);
    EXPECT_THROW(param.GetLookUpValByName(QStringLiteral("Bad")), EConvertError);

    // FindLookUpValue takes a value and returns the index of the first line with a non-empty name
    // and that value. "Zone=1=5" has the value 5, so value 1 is first found at "Yes=1", index 5.
    EXPECT_EQ(param.FindLookUpValue(3), -1) << "needs a name before '='";
    EXPECT_EQ(param.FindLookUpValue(1), 5);

    // ValName returns the name of the first line with the given value and sets LookUpIndex to that
    // line, or to -1 when no line has it.
    EXPECT_EQ(param.ValName(param.GetLookUpList(), 3), QString());
    EXPECT_EQ(param.LookUpIndex, 1) << "an empty name is accepted";
    EXPECT_EQ(param.ValName(lines({"x=y", "A=2", "B=2"}), 2), QStringLiteral("A"));
    EXPECT_EQ(param.LookUpIndex, 1);
    EXPECT_EQ(param.ValName(lines({"A=2"}), 4), QString());
    EXPECT_EQ(param.LookUpIndex, -1);
}

TEST_F(ParameterTest, SharedListServesEverythingButFindLookUpValue)
{
    TParameter shared;
    shared.SetLookUpList(lines({"No=0", "Yes=1"}));
    // LookUpGet points at another parameter whose list this one uses.
    param.LookUpGet = &shared;
    param.SetBoolinMask("00000001");

    EXPECT_EQ(&param.GetLookUpList(), &shared.LookUpList());
    EXPECT_EQ(param.GetLookUpName(1), QStringLiteral("Yes"));
    EXPECT_EQ(param.GetLookUpValByName(QStringLiteral("No")), 0);
    // FindLookUpValue looks only at the parameter's own list, which is empty here, so it returns
    // -1.
    EXPECT_EQ(param.FindLookUpValue(1), -1);
    EXPECT_EQ(param.GetByteLength(), 1);

    at(100) = 0xF0;
    writeLine(1);
    EXPECT_EQ(at(100), 0xF1);
    EXPECT_EQ(read(), QStringLiteral("Yes"));

    // Once the parameter has a list of its own, it is used instead of the shared one.
    param.SetLookUpList(lines({"Off=0", "On=1"}));  // an own list takes over
    EXPECT_EQ(read(), QStringLiteral("On"));
}

TEST_F(ParameterTest, ModesAndRawValues)
{
    param.DataType = dtInteger;
    param.SetBoolinMask("11110000");
    at(100) = 0x9C;
    QString text = QStringLiteral("keep");
    // Mode 'V' leaves the text alone and puts the raw masked value into LastValue: the high nibble
    // of 0x9C is 9.
    param.UpdValues(text, 1, 'V');
    EXPECT_EQ(text, QStringLiteral("keep"));
    EXPECT_EQ(param.LastValue, 9);

    param.LastValue = -5;
    write(QStringLiteral("3"));
    EXPECT_EQ(param.LastValue, -5) << "a write does not read";
    EXPECT_EQ(at(100), 0x3C);
}

TEST_F(ParameterTest, ByteLengthPerKind)
{
    const struct {
        TDataType type;
        TCharLength chars;
        int maxLength;
        bool lookup;
        int bytes;
    } cases[] = {
        {dtString, cl8Bits, 16, false, 16}, {dtString, cl4Bits, 5, false, 3}, {dtMBInt, cl8Bits, 6, false, 3},
        {dtMBInt, cl8Bits, 3, false, 2},    {dtInteger, cl8Bits, 3, false, 1}, {dtString, cl8Bits, 16, true, 1},
        {dtCheckBox, cl8Bits, 0, true, 1},  {dtMBInt, cl8Bits, 6, true, 1},
    };
    for (const auto& c : cases) {
        param.DataType = c.type;
        param.CharLength = c.chars;
        param.MaxLength = c.maxLength;
        // Any lookup list, or a dtCheckBox row, makes the row one byte long whatever its type.
        // Otherwise strings take MaxLength bytes, or (MaxLength+1)/2 with cl4Bits, MBInt takes
        // (MaxLength+1)/2 bytes and Integer takes 1.
        param.SetLookUpList(c.lookup ? lines({"A=1"}) : QStringList());
        EXPECT_EQ(param.GetByteLength(), c.bytes) << c.type << "/" << c.chars << "/" << c.maxLength;
    }
}

TEST_F(ParameterTest, NothingOutsideTheImageIsTouched)
{
    param.Address = 4094;
    param.MaxLength = 8;
    // The row is cut at the end of the image: at 4094 only 2 of the 8 characters fit.
    write(QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(bytes(4094, 2), QByteArray("AB"));
    EXPECT_EQ(read(), QStringLiteral("AB"));

    // With no buffer, a read gives an empty text, a write does nothing, and GetIntValue returns 0.
    image.freeBuffer();
    EXPECT_EQ(read(), QString());
    write(QStringLiteral("X"));
    param.DataType = dtMBInt;
    EXPECT_EQ(param.GetIntValue(1), 0);
}

/*
 * Unit tests for the helpers in CommFunc and ProcessSecurity: menu-text stripping, bit strings,
 * short date formats, charset codes, temperatures, range lists, byte copies, key filtering, bit
 * groups in buffers and images, event-processing pauses and core dumps. Most tests walk a table of
 * cases and add the input to each failure message, so a failing case names itself.
 */
#include "core/ProcessSecurity.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include "core/CommFunc.h"

#include "params/Convert.h"
#include "params/DataInfo.h"
#include "tests/support/CoreAppEnvironment.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <gtest/gtest.h>

TEST(StripAmpDot, RemovesAmpersandsAndDots)
{
    // Every ampersand and dot is removed wherever it appears, including a doubled "&&" and the
    // trailing ellipsis.
    EXPECT_EQ(StripAmpDot(QStringLiteral("&Save as File...")), QStringLiteral("Save as File"));
    EXPECT_EQ(StripAmpDot(QStringLiteral("A&&B.C")), QStringLiteral("ABC"));
    EXPECT_EQ(StripAmpDot(QString()), QString());
}

TEST(MaskValue, ReadsEightBitsMostSignificantFirst)
{
    // Only strings of exactly eight characters are read; the 3- and 9-character inputs and the
    // empty input give 0. Any character other than '1' counts as a 0 bit, so "0000010x" gives 4.
    const std::pair<const char*, int> cases[] = {
        {"00000101", 5}, {"10000000", 128}, {"11111111", 255}, {"00000000", 0},
        {"101", 0},      {"", 0},           {"000001010", 0},  {"0000010x", 4},
    };
    for (const auto& [bits, expected] : cases)
        EXPECT_EQ(MaskValue(bits), expected) << bits;
}

TEST(FormatShortDateTime, FollowsTheShortDatePattern)
{
    const QDateTime time(QDate(2024, 3, 7), QTime(14, 5, 59));
    struct Case {
        const char* pattern;
        int flags;
        const char* expected;
    };
    // Single-letter patterns still give two-digit fields and a four-digit year, so "M/d/yy" yields
    // "03/07/2024". FmtNoYear drops the year together with its separator. FmtNoTime drops the "
    // 14:05" suffix. No output shows the seconds.
    const Case cases[] = {
        {"dd/MM/yyyy", 0, "07/03/2024 14:05"},
        {"dd/MM/yyyy", FmtNoTime | FmtNoYear, "07/03"},
        {"dd/MM/yyyy", FmtNoTime, "07/03/2024"},
        {"dd/MM/yyyy", FmtNoYear, "07/03 14:05"},
        {"M/d/yy", 0, "03/07/2024 14:05"},
        {"yyyy-MM-dd", 0, "2024-03-07 14:05"},
        {"yyyy-MM-dd", FmtNoYear, "03-07 14:05"}, // year first: its separator goes with it
        {"dd.MM.yyyy", FmtNoTime | FmtNoYear, "07.03"},
        {"dd'/'MM'/'yyyy", FmtNoTime, "07/03/2024"}, // quotes are removed
        {"dd%MM", FmtNoTime, "07%03"},               // a stray % is copied
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatShortDateTime(time, c.flags, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
            << c.pattern << " flags " << c.flags;
}

TEST(FormatShortDateTime, SystemPatternGivesTwoDigitFields)
{
    // Without a pattern the system's short date pattern applies, so the test checks only what
    // every pattern gives: the padded time suffix and the padded day.
    const QDateTime time(QDate(2024, 3, 7), QTime(4, 5));
    const QString text = FormatShortDateTime(time, 0);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" 04:05"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("07"))) << text.toStdString();
    EXPECT_FALSE(FormatShortDateTime(time, FmtNoTime).contains(u':'));
}

TEST(CharsetClass, MapsLanguageCodes)
{
    // Codes 4 and 20 map to themselves, and 15 and 33 map to 16. Every other code tried, including
    // 0 and a negative one, maps to 1.
    const std::pair<int, int> cases[] = {{4, 4}, {20, 20}, {15, 16}, {33, 16}, {0, 1}, {1, 1}, {16, 1}, {-4, 1}};
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(CharsetClass(code), expected) << code;
}

TEST(CelsiusFahrenheit, ConvertsWithTheDocumentedRounding)
{
    struct Case {
        int t;
        bool toFahrenheit;
        int expected;
    };
    // Results in Fahrenheit truncate toward zero, while results in Celsius round to nearest: 33 F
    // is 0.56 C, giving 1, and 0 F is -17.8 C, giving -18.
    const Case cases[] = {
        {-5, true, 23},  {100, true, 212}, {-40, true, -40}, {0, true, 32},
        {-1, true, 31},  // -9/5 truncates toward zero
        {33, false, 1},  {31, false, -1},  {32, false, 0},   {212, false, 100},
        {-40, false, -40}, {0, false, -18}, {50, false, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CelsiusFahrenheit(c.t, c.toFahrenheit), c.expected)
            << c.t << (c.toFahrenheit ? " to F" : " to C");
}

TEST(FindRangeLine, FindsTheFirstLineHoldingTheValue)
{
    // In "[-5-3]" the leading minus belongs to the lower bound, so that range holds -2 through 3.
    // Both ends of a range match (73 and 80), and a gap such as 81 gives -1.
    const QStringList list = {"1,2,[5-9]", "[73-80],83", "[90],[100-200]", "[-5-3], 300"};
    const std::pair<int, int> cases[] = {
        {75, 1}, {83, 1}, {73, 1}, {80, 1}, {7, 0}, {2, 0},
        {150, 2}, {90, -1}, // "[90]" has no dash and is skipped
        {-2, 3}, {3, 3}, {300, 3}, {81, -1}, {4, -1},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FindRangeLine(value, list), expected) << value;
    // An empty entry and a trailing comma are skipped rather than refused, so the search reaches
    // index 2.
    EXPECT_EQ(FindRangeLine(5, {"", "4,", "5"}), 2); // empty entries hold nothing
    EXPECT_EQ(FindRangeLine(5, {}), -1);
}

TEST(FindRangeLine, MalformedNumberRaisesConversionError)
{
    // A bad plain entry or a bad bound on either side of a range throws EConvertError instead of
    // returning -1.
    EXPECT_THROW(FindRangeLine(5, {"1,x"}), EConvertError);
    EXPECT_THROW(FindRangeLine(5, {"[1-z]"}), EConvertError);
    EXPECT_THROW(FindRangeLine(5, {"[a-9]"}), EConvertError);
    // Reading stops at the first match, so a later bad line is not reached.
    EXPECT_EQ(FindRangeLine(1, {"1", "x"}), 0);
}

TEST(BytesToText, CopiesBytesOneToOne)
{
    // Zero bytes and bytes above 0x7F come through unchanged, and an embedded zero does not end
    // the text.
    const std::vector<uint8_t> bytes = {0x00, 0x41, 0xFF, 0x80, 0x00};
    const QByteArray text = BytesToText(bytes);
    ASSERT_EQ(text.size(), 5);
    EXPECT_EQ(text, QByteArray("\x00\x41\xFF\x80\x00", 5));
    EXPECT_EQ(TextToBytes(text), bytes);
    EXPECT_TRUE(TextToBytes(QByteArray()).empty());
}

TEST(KeyFilter, AllowsKeysInsideTheEntries)
{
    struct Case {
        const char* allowed;
        char16_t key;
        bool passes;
    };
    // "[,]" and "[-]" allow the comma and the dash themselves, in either position. Brackets and
    // separators are otherwise refused, and an empty allowed text refuses every key.
    const Case cases[] = {
        {"[0-9]", u'5', true},   {"[0-9]", u'0', true},  {"[0-9]", u'9', true},
        {"[0-9]", u'a', false},  {"[0-9]", u'/', false}, {"[0-9]", u':', false},
        {"[0-9],[A-F],[a-f]", u'C', true}, {"[0-9],[A-F],[a-f]", u'f', true},
        {"[0-9],[A-F],[a-f]", u'g', false}, {"[0-9],[A-F],[a-f]", u',', false},
        {"[,],[0-9]", u',', true}, {"[0-9],[,]", u',', true}, {"[,],[0-9]", u'-', false},
        {"[-],[a-c]", u'-', true}, {"[-],[a-c]", u'b', true}, {"[-],[a-c]", u']', false},
        {"[x]", u'x', true},     {"[x]", u'[', false},   {"", u'a', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyFilterAllows(QChar(c.key), QString::fromLatin1(c.allowed), false), c.passes)
            << c.allowed << " key " << char(c.key);
}

TEST(KeyFilter, EditingKeysAndFullBoxAlwaysPass)
{
    // These control codes pass even against a digits-only filter.
    for (char16_t key : {0x03, 0x16, 0x1A, 0x1B, 0x09, 0x0D, 0x08})
        EXPECT_TRUE(KeyFilterAllows(QChar(key), QStringLiteral("[0-9]"), false)) << int(key);
    EXPECT_FALSE(KeyFilterAllows(QChar(0x01), QStringLiteral("[0-9]"), false)); // Ctrl+A
    // With the last argument true, every key passes whatever the allowed text.
    EXPECT_TRUE(KeyFilterAllows(QChar(u'z'), QStringLiteral("[0-9]"), true));
}

TEST(KeyFilter, MessageNamesKeyAndAllowedText)
{
    EXPECT_EQ(KeyFilterMessage(QChar(u'a'), QStringLiteral("[0-9]")),
              QStringLiteral("'a' is not a valid character. The allowed range is [0-9]."));
    // A refused "?" must not take the place of the allowed text.
    EXPECT_EQ(KeyFilterMessage(QChar(u'?'), QStringLiteral("[0-9],[A-F]")),
              QStringLiteral("'?' is not a valid character. The allowed range is [0-9],[A-F]."));
}

TEST(MoveTempBits, WritesAndReadsBitGroups)
{
    // Writing 0xE4 in 2-bit groups at shift 6 over bytes 10 to 13 puts the least significant group
    // first. The groups 00, 01, 10 and 11 land in bits 6-7 as 0x00, 0x40, 0x80 and 0xC0. 0x2A has
    // those bits clear, so the OR shows that the other bits are kept.
    std::vector<uint8_t> temp(16, 0x2A); // other bits must survive
    int value = 0xE4;
    MoveTempBits(value, 2, 10, 13, true, 6, temp.data(), int(temp.size()));
    EXPECT_EQ(temp[10], 0x00 | 0x2A);
    EXPECT_EQ(temp[11], 0x40 | 0x2A);
    EXPECT_EQ(temp[12], 0x80 | 0x2A);
    EXPECT_EQ(temp[13], 0xC0 | 0x2A);
    EXPECT_EQ(temp[9], 0x2A);
    EXPECT_EQ(temp[14], 0x2A);

    int back = -1;
    MoveTempBits(back, 2, 10, 13, false, 6, temp.data(), int(temp.size()));
    EXPECT_EQ(back, 0xE4);
}

TEST(MoveTempBits, WorksOnAnImageAndAcrossWidths)
{
    TDataInfo image;
    // With 4-bit groups at shift 0, 0xAB writes 0xB into byte 0 and 0xA into byte 1, and the high
    // nibble 0xF keeps its value.
    image.allocateBuffer(8, 0xF0);
    int value = 0xAB;
    MoveTempBits(value, 4, 0, 1, true, 0, image);
    EXPECT_EQ(image.Buffer()[0], 0xFB);
    EXPECT_EQ(image.Buffer()[1], 0xFA);

    value = -1; // all 32 bits through four whole bytes
    MoveTempBits(value, 8, 4, 7, true, 0, image);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(image.Buffer()[i], 0xFF);
    int back = 0;
    MoveTempBits(back, 8, 4, 7, false, 0, image);
    EXPECT_EQ(back, -1);

    // Groups beyond the value's 32 bits are written as 0.
    value = 0x12345678;
    // Bytes 0 to 3 take 0x78, 0x56, 0x34 and 0x12 in that order.
    MoveTempBits(value, 8, 0, 5, true, 0, image);
    EXPECT_EQ(image.Buffer()[3], 0x12);
    EXPECT_EQ(image.Buffer()[4], 0x00);
    EXPECT_EQ(image.Buffer()[5], 0x00);
}

TEST(MoveTempBits, RefusesBytesOutsideTheBuffer)
{
    std::vector<uint8_t> temp(4, 0x55);
    int value = 3;
    // Byte 4 lies past a 4-byte buffer and byte -1 lies before it, so both ranges throw
    // std::out_of_range.
    EXPECT_THROW(MoveTempBits(value, 2, 2, 4, true, 0, temp.data(), 4), std::out_of_range);
    EXPECT_THROW(MoveTempBits(value, 2, -1, 1, false, 0, temp.data(), 4), std::out_of_range);
    EXPECT_EQ(temp, std::vector<uint8_t>(4, 0x55)); // nothing written before the refusal
    // A 36-bit group is wider than the value, and a 2-bit group at shift 8 lies past the byte's
    // top bit, so both are invalid arguments.
    EXPECT_THROW(MoveTempBits(value, 9 * 4, 0, 1, true, 0, temp.data(), 4), std::invalid_argument);
    EXPECT_THROW(MoveTempBits(value, 2, 0, 1, true, 8, temp.data(), 4), std::invalid_argument);

    TDataInfo unloaded;
    // An image without a buffer has no bytes, so even byte 0 is out of range.
    EXPECT_THROW(MoveTempBits(value, 2, 0, 0, false, 0, unloaded), std::out_of_range);

    value = 7; // an empty range reads as 0
    MoveTempBits(value, 2, 3, 2, false, 0, temp.data(), 4);
    EXPECT_EQ(value, 0);
}

namespace {

// Posts a call to the main thread's event queue that sets `flag` when it is processed.
void postSetFlag(bool& flag)
{
    // The queued connection holds the lambda back until an event loop processes it. The flag is
    // captured by reference, so it must outlive that moment.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&flag] { flag = true; }, Qt::QueuedConnection);
}

} // namespace

TEST(PauseMs, ModeNProcessesEventsOtherModesDoNot)
{
    bool processed = false;
    postSetFlag(processed);
    QElapsedTimer clock;
    clock.start();
    // Mode 'H' waits without running events, so the posted call stays pending until mode 'N' runs
    // it.
    PauseMs(30, 'H');
    EXPECT_GE(clock.elapsed(), 30);
    EXPECT_FALSE(processed);

    clock.restart();
    PauseMs(30, 'N');
    EXPECT_GE(clock.elapsed(), 30);
    EXPECT_TRUE(processed);
}

TEST(WaitAndProcess, ProcessesPendingEventsAndDoesNotWaitForever)
{
    bool first = false;
    bool second = false;
    postSetFlag(first);
    postSetFlag(second);
    WaitAndProcess();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);

    QElapsedTimer clock;
    clock.start();
    WaitAndProcess(); // nothing pending
    // With an empty queue the call still returns, well within a second.
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(ProcessAndSleep, ProcessesThenSleeps)
{
    bool processed = false;
    postSetFlag(processed);
    QElapsedTimer clock;
    clock.start();
    ProcessAndSleep();
    EXPECT_TRUE(processed);
    EXPECT_GE(clock.elapsed(), 5);
}

TEST(ProcessSecurity, CoreDumpsCanBeTurnedOff)
{
    // The call changes the running test process itself: the process stops being dumpable, and its
    // soft core-file limit becomes 0.
    ASSERT_TRUE(DisableCoreDumps());
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 0u);
}

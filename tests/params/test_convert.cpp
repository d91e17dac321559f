/*
 * GoogleTest checks for integer parsing and code page conversion. StrToInt accepts decimal,
 * hexadecimal with a 0x, 0X or $ prefix, leading spaces and a sign, and rejects anything else.
 * TryStrToInt, StrToInt and StrToIntDef must agree on every rejected input. CodePage cases are
 * checked in both directions, and characters a page cannot hold become '?'.
 */
#include "params/CodePage.h"
#include "params/Convert.h"

#include <gtest/gtest.h>

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},           {"42", 42},          {"-17", -17},  {"  8", 8},           {"0x2000", 0x2000},
        {"0XB600", 0xB600}, {"$ff", 255},        {"+5", 5},     {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"0xFFFFFFFF", -1},
    };
    // Hex is read as a 32-bit pattern, so 0xFFFFFFFF gives -1, while decimal 2147483648 is
    // rejected as too large; streaming c.text names the failing input.
    for (const auto& c : cases) EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(StrToInt, RejectsWhatIsNotANumber)
{
    // Leading spaces pass but a trailing space fails, and 0x100000000 needs more than 32 bits.
    for (const char* text : {"", " ", "abc", "12a", "0x", "1 ", "2147483648", "0x100000000", "1.5", "--1"}) {
        int value = 99;
        EXPECT_FALSE(TryStrToInt(QString::fromLatin1(text), value)) << text;
        EXPECT_THROW(StrToInt(QString::fromLatin1(text)), EConvertError) << text;
        EXPECT_EQ(StrToIntDef(QString::fromLatin1(text), -7), -7) << text;
    }
    try {
        StrToInt(u"x1");
    } catch (const EConvertError& e) {
        // The message quotes the whole input in single quotes.
        EXPECT_EQ(e.text(), QStringLiteral("'x1' is not a valid integer value"));
    }
}

TEST(CodePage, RoundTripsTheSupportedPages)
{
    const struct {
        int page;
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {1252, u"Caf\u00e9 \u20ac", "Caf\xe9 \x80"},
        {0, u"\u00c5ngstr\u00f6m", "\xc5ngstr\xf6m"},
        {1255, u"\u05e9\u05dc\u05d5\u05dd", "\xf9\xec\xe5\xed"},
        {1251, u"\u041c\u0438\u0440", "\xcc\xe8\xf0"},
        {20936, u"\u4e2d\u6587A", "\xd6\xd0\xce\xc4" "A"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // This constructor stops at the first zero byte, so the cases hold none.
        const QByteArray bytes(c.bytes);
        // Checking both directions means each pair must survive encoding and decoding alike.
        EXPECT_EQ(CodePage::fromUnicode(c.page, text), bytes) << c.page;
        EXPECT_EQ(CodePage::toUnicode(c.page, bytes), text) << c.page;
    }
}

TEST(CodePage, ReplacesWhatThePageCannotHold)
{
    EXPECT_EQ(CodePage::fromUnicode(1252, u"a\u4e2db"), QByteArray("a?b"));
    EXPECT_EQ(CodePage::fromUnicode(20936, u"a\u05e9b"), QByteArray("a?b"));
    // Unassigned bytes of a single-byte page keep their number, as on Windows.
    EXPECT_EQ(CodePage::toUnicode(1252, QByteArray("\x81", 1)), QString(QChar(0x81)));
    // A truncated double-byte sequence does not stop the conversion.
    EXPECT_EQ(CodePage::toUnicode(20936, QByteArray("A\xd6", 2)).left(1), QStringLiteral("A"));
}

// What a parameter item accepts: characters, length, integer range, minimum length, duplicates.
#include "core/ValueAcceptance.h"
#include "params/Parameter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Shape holds only the TParameter fields the acceptance checks read. The constants below fill it
// by position in declaration order: type, range, maxLength, minLength, minValue, maxValue, lookup.
// So kCode's {dtString, {"[0-9]"}, 4, 4} sets both the maximum and the minimum length to 4, and
// its value bounds stay 0.
struct Shape {
    TDataType type = dtString;
    QStringList range;
    int maxLength = 0, minLength = 0, minValue = 0, maxValue = 0;
    QStringList lookup;
};

// Each case gets a fresh heap TParameter, so no check sees state left by an earlier one. The
// look-up list is set only when the shape has one, so every other parameter has no value list.
std::unique_ptr<TParameter> parameter(const Shape& shape)
{
    auto p = std::make_unique<TParameter>();
    p->DataType = shape.type;
    p->Range = shape.range;
    p->MaxLength = shape.maxLength;
    p->MinLength = shape.minLength;
    p->MinValue = shape.minValue;
    p->MaxValue = shape.maxValue;
    if (!shape.lookup.isEmpty()) p->SetLookUpList(shape.lookup);
    return p;
}

// kDelay allows two characters and the values 0 to 63. kProgram's minimum of 1 is what makes an
// empty entry, read as 0, fail.
const Shape kDelay{dtInteger, {}, 2, 0, 0, 63};
const Shape kProgram{dtInteger, {}, 3, 0, 1, 255};
const Shape kDigits{dtString, {"[0-9]"}, 4, 0, 0, 9999};  // digits read as a number
// kCode has no value bounds, and its equal minimum and maximum length require exactly four digits.
// kPhone's single range line mixes a class with quoted single characters, and the refusal message
// quotes that whole line back.
const Shape kCode{dtString, {"[0-9]"}, 4, 4};
const Shape kPhone{dtString, {"[0-9],'P','T',',','+','*','#'"}, 8};
const Shape kName{dtString, {}, 16};
// kZone's value list writes each entry as name=number. The "Fire" case shows that a name from the
// list is accepted and written back as the name, not the number.
const Shape kZone{dtInteger, {}, 0, 0, 0, 0, {"Not Used=0", "Fire=5"}};

// One row per input. An empty message means the case must be accepted, and only then is written
// compared with the verdict's text.
struct ValueCase {
    const char* name;
    Shape shape;
    QString text;
    QString message;  // the default message shown; empty: accepted
    QString written;  // the text to write when accepted
};

} // namespace

TEST(ValueAcceptance, WholeValuesAsTheCommandLineGivesThem)
{
    // Character refusals name the first offending character ('x' in "4x", '-' in "-1"). Range
    // refusals quote the value as read, so an empty entry is reported as '0'. The default
    // too-short text is fixed wording and does not carry kCode's minimum of 4.
    const ValueCase cases[] = {
        {"integer in range", kDelay, "42", {}, "42"},
        {"integer above maximum", kDelay, "64", "'64' is not a valid value! Enter a value from 0 to 63.", {}},
        {"empty integer reads as 0, below minimum", kProgram, "", "'0' is not a valid value! Enter a value from 1 to 255.", {}},
        {"empty integer reads as 0", kDelay, "", {}, "0"},
        {"letter in an integer without range", kDelay, "4x", "'x' is not a valid entry.", {}},
        {"negative integer", kProgram, "-1", "'-' is not a valid entry.", {}},
        {"digits as a number within range", kDigits, "9999", {}, "9999"},
        {"letter outside the range", kCode, "12a4", "'a' is not a valid character. The allowed range is [0-9].", {}},
        {"code too short", kCode, "12", "Only 2 digit Event Codes are acceptable.", {}},
        {"code at full length", kCode, "1234", {}, "1234"},
        {"code too long", kCode, "12345", "At most 4 characters are allowed.", {}},
        {"phone with range items", kPhone, "12P,#*", {}, "12P,#*"},
        {"phone with a letter outside", kPhone, "12A",
         "'A' is not a valid character. The allowed range is [0-9],'P','T',',','+','*','#'.", {}},
        {"free text", kName, "Hall 2", {}, "Hall 2"},
        {"free text too long", kName, QString(17, u'x'), "At most 16 characters are allowed.", {}},
        {"value-list name", kZone, "Fire", {}, "Fire"},
        {"not a value-list name", kZone, "Volcano", "'Volcano' is not one of the values: Not Used=0, Fire=5", {}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = parameter(c.shape);
        const ValueVerdict verdict = AcceptValue(*p, c.text);
        // The message and the accepted flag are checked together. A verdict that is refused with
        // an empty text, or accepted with a text, fails either way.
        EXPECT_EQ(VerdictText(verdict, DefaultParEditMsgs()), c.message);
        EXPECT_EQ(verdict.accepted(), c.message.isEmpty());
        if (verdict.accepted()) {
            EXPECT_EQ(verdict.text, c.written);
        }
    }
}

// AcceptEntry is the check run when an entry leaves its box. VerdictText picks the message by its
// index in the list it is given. Copying the PemCodeLength text into the PemTooShort slot makes
// the same TooShort refusal read as the access-code message.
TEST(ValueAcceptance, EntriesLeavingTheBoxUseItsMessageTexts)
{
    // The box checks range, minimum length and duplicates; its texts may be replaced.
    QStringList texts = DefaultParEditMsgs();
    texts[PemTooShort] = texts[PemCodeLength];
    const auto code = parameter(kCode);
    const ValueVerdict shortCode = AcceptEntry(*code, "12");
    EXPECT_EQ(shortCode.refusal, ValueRefusal::TooShort);
    EXPECT_EQ(VerdictText(shortCode, texts), QStringLiteral("Only 4 digit Access Codes/Account Numbers are acceptable."));
    EXPECT_TRUE(AcceptEntry(*code, "").accepted()) << "an empty code is no short code";

    // A numeric box with a minimum length: the empty entry becomes "0", which is too short.
    Shape twoDigits = kDigits;
    twoDigits.minLength = 2;
    const ValueVerdict zero = AcceptEntry(*parameter(twoDigits), "");
    EXPECT_EQ(zero.refusal, ValueRefusal::TooShort);
    EXPECT_EQ(zero.text, QStringLiteral("0"));

    // Out of range wins over every later check.
    Shape ranged = kProgram;
    ranged.minLength = 3;
    // Here "0" is below the minimum of 1, shorter than 3 and equal to a peer in group 'c'. Getting
    // OutOfRange back shows that the range check runs before the length and duplicate checks.
    const ValueVerdict out = AcceptEntry(*parameter(ranged), "0", {'c', false, {"0"}});
    EXPECT_EQ(out.refusal, ValueRefusal::OutOfRange);
    // For a range refusal, marks hold the refused value followed by the minimum and maximum as
    // text.
    EXPECT_EQ(out.marks, (QStringList{"0", "1", "255"}));
}

// Each DifferPeers is built from a group code, a flag that the case names call grid versus boxes,
// and the sibling texts. Per the cases: code 0 never clashes; boxes clash on equal texts only; in
// a grid, 'e' also clashes on a prefix either way but skips zero codes, 'f' skips empty rows, and
// 'g' clashes by prefix only with the longer sibling shown.
TEST(ValueAcceptance, DuplicatesAmongSiblingItems)
{
    struct Case {
        const char* name;
        DifferPeers peers;
        QString text;
        QString clashesWith;  // the message's value; empty: accepted
    };
    const Case cases[] = {
        {"no group", {0, true, {"1234"}}, "1234", {}},
        {"equal texts in a group of boxes", {'c', false, {"1111", "2222"}}, "1111", "1111"},
        {"boxes compare equal texts only, even with a prefix code", {'e', false, {"123"}}, "12", {}},
        {"'e' in a grid: a prefix clashes and names the code there", {'e', true, {"", "123"}}, "12", "123"},
        {"'e' in a grid: the longer entry clashes too", {'e', true, {"12"}}, "1234", "12"},
        {"'e' in a grid: zero codes never clash", {'e', true, {"0000", "0"}}, "0000", {}},
        {"'f' in a grid names the entry", {'f', true, {"55"}}, "5512", "5512"},
        {"'f' in a grid skips empty rows", {'f', true, {"", "99"}}, "12", {}},
        {"'g' in a grid: short texts never clash", {'g', true, {"12"}}, "123", {}},
        {"'g' in a grid: long texts clash by prefix", {'g', true, {"1234"}}, "123", "123"},
        {"other codes in a grid: equal texts", {'c', true, {"12", "123"}}, "123", "123"},
        {"other codes in a grid: a prefix is no clash", {'c', true, {"1234"}}, "123", {}},
        {"an empty entry is never a duplicate", {'c', false, {""}}, "", {}},
    };
    // One free-text parameter serves every case, so only the peers decide the outcome. kName has
    // no range and a length of 16, so no text here is refused for another reason.
    const auto name = parameter(kName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValueVerdict verdict = AcceptEntry(*name, c.text, c.peers);
        if (c.clashesWith.isEmpty()) {
            EXPECT_TRUE(verdict.accepted());
        } else {
            EXPECT_EQ(verdict.refusal, ValueRefusal::Duplicate);
            // The message quotes clashesWith: the sibling's code for the 'e' cases, and the entry
            // itself for 'f', 'g' and equal texts.
            EXPECT_EQ(VerdictText(verdict, DefaultParEditMsgs()),
                      QStringLiteral("Code \"%1\" already exists. Enter a different code.").arg(c.clashesWith));
        }
    }
    // The command line checks duplicates the same way once it knows the groups.
    EXPECT_EQ(AcceptValue(*name, "1111", {'c', false, {"1111"}}).refusal, ValueRefusal::Duplicate);
}

// AcceptKey checks one typed character. An integer parameter without a range refuses a letter as a
// bad entry. Range stays empty after the call, so no character filter is stored on the parameter,
// and a second refusal gives the same PemBadEntry message index.
TEST(ValueAcceptance, KeysAreFilteredWithoutChangingTheParameter)
{
    const auto integer = parameter(kDelay);
    const ValueVerdict letter = AcceptKey(*integer, u'x');
    EXPECT_EQ(VerdictText(letter, DefaultParEditMsgs()), QStringLiteral("'x' is not a valid entry."));
    EXPECT_TRUE(AcceptKey(*integer, u'7').accepted());
    EXPECT_TRUE(integer->Range.isEmpty()) << "the shared definition stays as it is";
    EXPECT_EQ(AcceptKey(*integer, u'y').message, PemBadEntry) << "and the next refusal reads the same";

    const auto phone = parameter(kPhone);
    EXPECT_TRUE(AcceptKey(*phone, u'P').accepted());
    EXPECT_TRUE(AcceptKey(*phone, u',').accepted());
    // For a character outside the range, marks hold the character and then the whole range line.
    // These fill the invalid-character message seen in the first test.
    EXPECT_EQ(AcceptKey(*phone, u'A').marks, (QStringList{"A", kPhone.range.first()}));
    EXPECT_TRUE(AcceptKey(*parameter(kName), u'%').accepted()) << "free text has no range";
}

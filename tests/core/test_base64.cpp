/*
 * Checks the Base64 encoder and decoder against fixed vectors in both directions, round-trips
 * every byte value, and encodes a slice of a buffer with range checks. With wrapping on, output
 * breaks into lines of 76 characters, 57 input bytes each, with no trailing line feed. The decoder
 * skips CR, LF and bit 7 of each character, and stops after the first four-character group that
 * holds '=' fill.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Base64, KnownVectorsBothWays)
{
    // RFC 4648 test vectors, plus the three letters abc.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    };
    // Each pair is checked both ways, so a table error shows up in the encoder and the decoder
    // alike.
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(QByteArray(plain)), QByteArray(encoded)) << plain;
        EXPECT_EQ(Base64Decode(encoded), QByteArray(plain)) << encoded;
    }
}

TEST(Base64, AllByteValuesRoundTrip)
{
    QByteArray bytes;
    // Every value 0 to 255 appears once, so every output character and each fill case is
    // exercised.
    for (int i = 0; i < 256; ++i) bytes += char(i);
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
}

TEST(Base64, EncodesAPartOfTheBytes)
{
    const QByteArray bytes("xxabcyy");
    // Offset 2, length 3 selects "abc" from "xxabcyy", giving the same text as the full-buffer
    // vector.
    EXPECT_EQ(Base64Encode(bytes, 2, 3, false), QByteArray("YWJj"));
    // An offset equal to the size (7) with length 0 is accepted and yields an empty result.
    EXPECT_EQ(Base64Encode(bytes, 7, 0, false), QByteArray());
    // Offset 5 plus length 3 reaches 8, one past the 7 bytes, so it throws.
    EXPECT_THROW(Base64Encode(bytes, 5, 3, false), std::out_of_range);
    EXPECT_THROW(Base64Encode(bytes, -1, 2, false), std::out_of_range);
    // Offset 8 lies past the end, so even length 0 throws.
    EXPECT_THROW(Base64Encode(bytes, 8, 0, false), std::out_of_range);
}

TEST(Base64, LineBreakAfterEvery76Characters)
{
    QByteArray bytes;
    for (int i = 0; i < 120; ++i) bytes += char(i * 7);
    const QByteArray text = Base64Encode(bytes, 0, bytes.size(), true); // 160 characters
    const QList<QByteArray> lines = text.split('\n');
    // 160 characters split as 76 + 76 + 8, so there are two line feeds and none after the last
    // line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    EXPECT_EQ(lines[2].size(), 8);
    EXPECT_EQ(Base64Decode(text), bytes);

    // Exactly one full line: no line feed at the end.
    EXPECT_FALSE(Base64Encode(bytes, 0, 57, true).contains('\n'));
    EXPECT_FALSE(Base64Encode(bytes, 0, bytes.size(), false).contains('\n'));
}

TEST(Base64, DecodeIgnoresLineBreaksAndHighBits)
{
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), QByteArray("foobar"));
    EXPECT_EQ(Base64Decode("Zm\n9vY\rmFy\r\n"), QByteArray("foobar"));
    QByteArray high("Zm9v");
    // Setting bit 7 on each character of "Zm9v" must still decode to "foo".
    for (char& c : high) c = char(c | 0x80);
    EXPECT_EQ(Base64Decode(high), QByteArray("foo"));
}

TEST(Base64, DecodeStopsAfterTheFirstGroupWithFill)
{
    EXPECT_EQ(Base64Decode("Zg==Zm9v"), QByteArray("f"));
    EXPECT_EQ(Base64Decode("Zm8=YWJj"), QByteArray("fo"));
    // Line breaks before the rest do not stop decoding; the "Zm8=" group does.
    EXPECT_EQ(Base64Decode("YWJjZm8=\r\nYWJj"), QByteArray("abcfo"));
}

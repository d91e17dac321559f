// The fix-ups of libzubrin.so.
#include "plugin/Zubrin.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Fills each byte with i × 31 + 7, so a byte changed by mistake is unlikely to keep its value.
std::vector<uint8_t> patterned(std::size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 31 + 7);
    return bytes;
}

} // namespace

TEST(Zubrin, NoMotionCodeBecomesMinutesAndBatteryMoves)
{
    const std::vector<std::pair<uint8_t, uint16_t>> cases = {{0x00, 0},    {0x01, 360},  {0x0A, 720}, {0x0B, 1440},
                                                             {0xFC, 2880}, {0x05, 4320}, {0x06, 0},   {0x07, 0}};
    // For step "3010730201" the code at byte 676 of the previous image becomes minutes stored low
    // byte first at bytes 683–684 of the converted image, so 0x0A gives 720. Byte 4063 of the
    // previous image is copied to byte 682. Codes 0x06 and 0x07 give 0.
    for (const auto& [code, minutes] : cases) {
        std::vector<uint8_t> previous = patterned(4096), converted = patterned(4096);
        previous[676] = code;
        previous[4063] = 0x93;
        const std::vector<uint8_t> before = converted;
        _Kelvix_External(previous.data(), int(previous.size()), converted.data(), "3010730201");
        EXPECT_EQ(converted[683] | converted[684] << 8, minutes) << int(code);
        EXPECT_EQ(converted[682], 0x93);
        for (int i = 0; i < 4096; ++i)
            if (i < 682 || i > 684) {
                ASSERT_EQ(converted[i], before[i]) << i;
            }
    }
}

TEST(Zubrin, OtherStepsAndShortImagesAreLeftAlone)
{
    // Any other step name leaves the converted image unchanged, including names that are shorter
    // than the step or not made of digits.
    for (const char* name : {"5010050200", "3010730200", "4010730201", "30107302", "", "zz10730201"}) {
        std::vector<uint8_t> previous = patterned(4096), converted(4096, 0x55);
        previous[676] = 3;
        _Kelvix_External(previous.data(), 4096, converted.data(), name);
        EXPECT_EQ(converted, std::vector<uint8_t>(4096, 0x55)) << name;
    }
    // A 4063-byte previous image has no byte 4063, so nothing is converted.
    std::vector<uint8_t> previous = patterned(4063), converted(4063, 0x55);
    _Kelvix_External(previous.data(), 4063, converted.data(), "3010730201");  // too short for byte 4063
    EXPECT_EQ(converted, std::vector<uint8_t>(4063, 0x55));
}

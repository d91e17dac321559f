// The delivered folder ConvInfoGPRS: S3.01.07 to S3.02.01 and back, with and without the plug-in.
#include "converter/Kelvix.h"
#include "converter/KelvixCore.h"

#include <gtest/gtest.h>

using kelvix::Bytes;

namespace {

// Byte addresses in the 4096-byte image: the no-motion time-out code sits in the low three bits of
// 676, the battery type sits at 4063 in S3.01.07 and at 682 in S3.02.01, and a little-endian
// minute count at 683 and 684 is filled only by the plug-in.
constexpr int NoMotion = 676, OldBattery = 4063, NewBattery = 682, Minutes = 683;

class ConvInfoGprs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kelvix_SetProgramFolder(VANTOR_CONVINFO_DIR);
        // A null plug-in file brings back the usual plug-in, so a test that names a missing
        // library does not carry it into the next test.
        Kelvix_SetPluginFile(nullptr);
        Kelvix_SetMessageHandler(nullptr, nullptr);
        ASSERT_EQ(kelvix::ReadParFile(folder + "/30107Def.srp", low), kelvix::ReadStatus::Ok);
        ASSERT_EQ(kelvix::ReadParFile(folder + "/30201Def.srp", high), kelvix::ReadStatus::Ok);
        // An S3.01.07 image with a value in every byte, 24 hours of no-motion time-out and the
        // battery type 3.6 Ah (the other bits of its byte as the default file has them).
        image.resize(4096);
        // The odd factor 13 gives neighbouring bytes different values, so a byte moved to a wrong
        // address shows up. Byte 676 starts as (676*13+5) & 0xFF = 0x59, and the next line makes
        // it 0x58 | 3 = 0x5B.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 5);
        image[NoMotion] = uint8_t((image[NoMotion] & ~7) | 3);
        image[OldBattery] = uint8_t((low.image[OldBattery] & ~7) | 4);
    }

    // Returns 100 plus any non-zero check code, so a failed check cannot be mistaken for a
    // conversion code. The target is copied into a zeroed ten-byte buffer, at most nine characters
    // so it stays terminated, because the check may rewrite it. The conversion gets the rewritten
    // text, and its output is copied only when it returns 0.
    int convert(const Bytes& from, const std::string& source, std::string target, Bytes& out)
    {
        char buffer[10] = {};
        target.copy(buffer, 9);
        int maxKnown = 0;
        if (const int checked = _Kelvix_Check(source.c_str(), buffer, "ConvInfoGPRS", &maxKnown)) return 100 + checked;
        EXPECT_STREQ(buffer, target.c_str());
        EXPECT_EQ(maxKnown, 0x30201);
        uint8_t* converted = nullptr;
        int length = 0;
        const int result = _Kelvix_BufToBuf(from.data(), int(from.size()), &converted, &length, source.c_str(), buffer);
        if (result == 0) out.assign(converted, converted + length);
        return result;
    }

    const std::string folder = std::string(VANTOR_CONVINFO_DIR) + "/ConvInfoGPRS";
    kelvix::ParFile low, high;
    Bytes image;
};

// Little-endian: 1440 = 0x05A0 is stored as 0xA0 at the address and 0x05 at the next.
uint16_t word(const Bytes& bytes, int at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

TEST_F(ConvInfoGprs, DefaultFilesAreOfTheirKnots)
{
    EXPECT_EQ(low.fields[2], "S3.01.07");
    EXPECT_EQ(high.fields[2], "S3.02.01");
    EXPECT_EQ(low.panelType, "10");
    EXPECT_EQ(low.image.size(), 4096u);
}

TEST_F(ConvInfoGprs, ForwardWithThePluginMovesTheBatteryAndCountsMinutes)
{
    Bytes out;
    ASSERT_EQ(convert(image, "S3.01.07", "S3.02.01", out), 0);
    ASSERT_EQ(out.size(), image.size());
    for (int i = 0; i < 4096; ++i) {
        if (i == NewBattery || i == Minutes || i == Minutes + 1 || i == OldBattery) continue;
        ASSERT_EQ(out[i], image[i]) << "byte " << i;
    }
    EXPECT_EQ(out[NewBattery], image[OldBattery]);
    EXPECT_EQ(word(out, Minutes), 1440);
    EXPECT_EQ(out[OldBattery], high.image[OldBattery]);  // no longer used: the default's
}

TEST_F(ConvInfoGprs, ForwardWithoutThePluginMovesOnlyWhatTheStepFileSays)
{
    Kelvix_SetPluginFile("libkelvix-test-no-plugin.so");
    Bytes out;
    ASSERT_EQ(convert(image, "S3.01.07", "S3.02.01", out), 0);
    // Without the plug-in, the step file moves only the three battery-type bits. The rest of the
    // new byte and the minute count stay as the S3.02.01 default has them.
    EXPECT_EQ(out[NewBattery] & 7, image[OldBattery] & 7);
    EXPECT_EQ(out[NewBattery] & ~7, high.image[NewBattery] & ~7);
    EXPECT_EQ(word(out, Minutes), word(high.image, Minutes));  // the default's minute count
}

TEST_F(ConvInfoGprs, ForwardAndBackKeepsEveryByteOfTheOldLayout)
{
    Bytes up, down;
    ASSERT_EQ(convert(image, "S3.01.07", "S3.02.01", up), 0);
    ASSERT_EQ(convert(up, "S3.02.01", "S3.01.07", down), 0);
    for (int i = 0; i < 4096; ++i) {
        // Bytes 682 to 684 are overwritten on the way up, so they are left out of the comparison.
        if (i >= NewBattery && i <= Minutes + 1) continue;  // unused before feature 8
        ASSERT_EQ(down[i], image[i]) << "byte " << i;
    }
}

// A target past the last knot is accepted and rewritten to that knot. The new-parameter text
// between the two versions is longer than its terminator alone.
TEST_F(ConvInfoGprs, TargetsBeyondTheLastKnotReachIt)
{
    char buffer[10] = "S3.04.07";
    int maxKnown = 0;
    EXPECT_EQ(_Kelvix_Check("S3.01.07", buffer, "ConvInfoGPRS", &maxKnown), 0);
    EXPECT_STREQ(buffer, "S3.02.01");
    EXPECT_EQ(maxKnown, 0x30201);
    char* text = nullptr;
    EXPECT_GT(_GetNewParams("S3.01.07", "S3.02.01", &text), 1);
    EXPECT_NE(std::string(text).find("No Motion Timeout"), std::string::npos);
}

TEST(ConvInfoTavu, QuickRegistrationMovesInTheS5Family)
{
    Kelvix_SetProgramFolder(VANTOR_CONVINFO_DIR);
    Kelvix_SetPluginFile(nullptr);
    // Runs once with bit 2 of byte 676 clear and once with it set. The conversion copies that bit
    // to bit 0 of byte 685 and keeps byte 676 and the other bits of 685.
    for (const uint8_t quickRegistration : {0x00, 0x04}) {
        Bytes image(4096, 0x5A);
        image[676] = uint8_t(0xF0 | quickRegistration | 0x03);
        image[685] = 0x1E;  // the other settings of the byte
        char target[10] = "S5.02.09";
        ASSERT_EQ(_Kelvix_Check("S5.00.00", target, "ConvInfoTavu", nullptr), 0);
        uint8_t* out = nullptr;
        int length = 0;
        ASSERT_EQ(_Kelvix_BufToBuf(image.data(), 4096, &out, &length, "S5.00.00", target), 0);
        ASSERT_EQ(length, 4096);
        EXPECT_EQ(out[685], 0x1E | (quickRegistration ? 1 : 0));
        EXPECT_EQ(out[676], image[676]);  // the bit is also a camera setting there
        EXPECT_EQ(Bytes(out, out + 676), Bytes(image.begin(), image.begin() + 676));
    }
}

// The fix-ups of libzubrin.so, chosen by the step name.
#include "plugin/Zubrin.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Hexadecimal text to a number; 0 when it does not parse.
uint32_t hexOrZero(const std::string& text)
{
    if (text.empty() || text.size() > 8) return 0;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return 0;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

// The step name as a 64-bit number: the characters before the last eight are the upper 32 bits,
// the last eight a signed 32-bit value added to them.
int64_t stepNumber(const std::string& name)
{
    const std::size_t split = name.size() > 8 ? name.size() - 8 : 0;
    const int64_t upper = int64_t(hexOrZero(name.substr(0, split))) << 32;
    return upper + int32_t(hexOrZero(name.substr(split)));
}

// Knot 30107 to knot 30201: the no-motion time-out becomes a minute count (16 bits at 683) and
// the battery type moves from 4063 to 682.
constexpr int64_t Step30107To30201 = (int64_t(0x30) << 32) + 0x10730201;
constexpr int NoMotionCode = 676, NoMotionMinutes = 683, OldBatteryType = 4063, NewBatteryType = 682;

void fixNoMotionAndBattery(const uint8_t* previous, uint8_t* converted)
{
    static constexpr uint16_t minutes[8] = {0, 360, 720, 1440, 2880, 4320, 0, 0};
    const uint16_t value = minutes[previous[NoMotionCode] & 0x07];
    converted[NoMotionMinutes] = uint8_t(value & 0xFF);
    converted[NoMotionMinutes + 1] = uint8_t(value >> 8);
    converted[NewBatteryType] = previous[OldBatteryType];
}

} // namespace

extern "C" void _Kelvix_External(const uint8_t* previous, int previousLength, uint8_t* converted, const char* stepName)
{
    if (!previous || !converted || !stepName) return;
    if (stepNumber(stepName) != Step30107To30201) return;
    // Both images have the same length; the fix-up reads and writes below the old battery byte.
    if (previousLength <= OldBatteryType) return;
    fixNoMotionAndBattery(previous, converted);
}

#pragma once
// Scrambling of the header text of exported data files. The program and the converter library
// must use the same values, so this header depends on nothing but the standard library.

#include <array>
#include <cstddef>
#include <cstdint>

namespace DataFileScramble {

inline constexpr std::array<uint8_t, 20> Table{0x5B, 0x13, 0xA7, 0x3C, 0x91, 0x2E, 0xC4, 0x6F, 0x08, 0xD9,
                                               0x47, 0xB2, 0x1D, 0x86, 0xE5, 0x39, 0x70, 0xCB, 0x24, 0x9E};
inline constexpr uint8_t FirstByteAddend = 0x6D;
// Added to every header byte of an older-layout file when it is read.
inline constexpr uint8_t LegacyOffset = 0x35;

inline void Scramble(uint8_t* text, size_t length)
{
    if (length == 0) return;
    size_t i = text[0] % Table.size();
    text[0] = uint8_t(text[0] + FirstByteAddend);
    for (size_t k = 1; k < length; ++k) {
        text[k] = uint8_t(text[k] + Table[i]);
        i = (i + 1) % Table.size();
    }
}

inline void Unscramble(uint8_t* text, size_t length)
{
    if (length == 0) return;
    text[0] = uint8_t(text[0] - FirstByteAddend);
    size_t i = text[0] % Table.size();
    for (size_t k = 1; k < length; ++k) {
        text[k] = uint8_t(text[k] - Table[i]);
        i = (i + 1) % Table.size();
    }
}

inline void AddLegacyOffset(uint8_t* text, size_t length)
{
    for (size_t k = 0; k < length; ++k) text[k] = uint8_t(text[k] + LegacyOffset);
}

} // namespace DataFileScramble

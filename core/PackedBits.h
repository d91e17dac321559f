#pragma once
// What the forms' derived values share: packed panel bytes shown bit by bit in scratch rows.
// Every byte access is checked: an image without the byte reads 0 and is not written.
#include "params/DataInfo.h"

#include <QString>
#include <cstdint>

namespace PackedBits {

// One bit of a packed panel byte and the scratch bit that shows it.
struct BitLink {
    int par;
    int parBit;
    int temp;
    int tempBit;
};

inline uint8_t byteOf(const TDataInfo& image, int address)
{
    return image.hasBuffer() && address >= 0 && address < image.bufferSize() ? image.Buffer()[address] : 0;
}

inline void setBit(TDataInfo& image, int address, int bit, bool on)
{
    if (!image.hasBuffer() || address < 0 || address >= image.bufferSize()) return;
    uint8_t& b = image.Buffer()[address];
    b = on ? uint8_t(b | (1u << bit)) : uint8_t(b & ~(1u << bit));
}

// Whether `row` is one of the event-group rows CoEvGO`first` to CoEvGO`last`.
inline bool isEventGroupRow(const QString& row, int first, int last)
{
    for (int n = first; n <= last; ++n)
        if (row == QStringLiteral("CoEvGO%1").arg(n)) return true;
    return false;
}

} // namespace PackedBits

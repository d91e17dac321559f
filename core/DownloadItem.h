#pragma once
// One download item: what a download writes into the panel's memory. Either a run of whole
// bytes (Count bytes from Offset, sent as the edited image holds them) or one byte's masked bits
// (the bits set in Mask take those of Value; the panel keeps its other bits). Items travel as
// this type from change tracking through the session to the relay request; the text form
// "offset=count" / "offset=value,mask" is only for what is stored or shown (templates, the
// command line's output).

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

struct TDownloadItem {
    int Offset = 0;
    int Count = 0;      // whole bytes; 0 for a masked byte
    uint8_t Value = 0;  // masked byte: the bits to write
    uint8_t Mask = 0;   // masked byte: which bits

    static TDownloadItem Run(int offset, int count) { return {offset, count, 0, 0}; }
    static TDownloadItem Bits(int offset, uint8_t value, uint8_t mask) { return {offset, 0, uint8_t(value & mask), mask}; }

    bool IsRun() const { return Count > 0; }
    // The first and last byte the item writes.
    int First() const { return Offset; }
    int Last() const { return Offset + (IsRun() ? Count : 1) - 1; }
    // "offset=count" or "offset=value,mask", all decimal.
    QString Line() const;
    // The item of a line in that form; none for anything else (a negative offset, a count below
    // 1, a value or mask above 255).
    static std::optional<TDownloadItem> FromLine(QStringView line);
    bool operator==(const TDownloadItem&) const = default;
};

using TDownloadItems = QList<TDownloadItem>;

QStringList LinesOf(const TDownloadItems& items);
// The items of lines in the text form; none when a line is malformed.
std::optional<TDownloadItems> ItemsOf(const QStringList& lines);

// Writes what `item` sends (taken from `image`) into `target`: a run's bytes, or a masked byte's
// bits. Bytes outside either buffer are left alone.
void ApplyDownloadItem(const TDownloadItem& item, const QByteArray& image, QByteArray& target);

// An area of the memory as its lines read: "first-last", decimal (leading zeros allowed); none for
// anything else.
std::optional<std::pair<int, int>> AreaOf(QStringView line);
// Whether `address` lies inside one of `areas` (lines "first-last").
bool AddressInAreas(int address, const QStringList& areas);

// The first item that writes a byte inside one of `holes` (lines "first-last"); none when every
// item stays outside them.
std::optional<TDownloadItem> ItemInHoles(const TDownloadItems& items, const QStringList& holes);

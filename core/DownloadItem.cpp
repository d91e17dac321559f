/*
 * Converts download items to and from text lines, applies one item to a byte buffer, and tests
 * items and addresses against areas written as "first-last". ItemsOf fails as a whole on the first
 * bad line. AddressInAreas is built on ItemInHoles' overlap test.
 */
#include "core/DownloadItem.h"

#include <QByteArray>
#include <algorithm>

QString TDownloadItem::Line() const
{
    const QString offset = QString::number(Offset) + u'=';
    if (IsRun()) return offset + QString::number(Count);
    return offset + QString::number(Value) + u',' + QString::number(Mask);
}

std::optional<TDownloadItem> TDownloadItem::FromLine(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    bool ok = false;
    const int offset = line.left(eq).trimmed().toInt(&ok);
    if (!ok || offset < 0) return std::nullopt;
    const QStringView value = line.mid(eq + 1).trimmed();
    // The part after the first '=' is a count without a comma, and a value and mask with one;
    // parts are trimmed, so " 12 = 3,7 " parses.
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0) {
        const int count = value.toInt(&ok);
        if (!ok || count < 1) return std::nullopt;
        return Run(offset, count);
    }
    bool okMask = false;
    const int bits = value.left(comma).trimmed().toInt(&ok);
    const int mask = value.mid(comma + 1).trimmed().toInt(&okMask);
    if (!ok || !okMask || bits < 0 || bits > 255 || mask < 0 || mask > 255) return std::nullopt;
    // Bits masks the value, so "5=255,15" stores value 15.
    return Bits(offset, uint8_t(bits), uint8_t(mask));
}

QStringList LinesOf(const TDownloadItems& items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const TDownloadItem& item : items) lines << item.Line();
    return lines;
}

std::optional<TDownloadItems> ItemsOf(const QStringList& lines)
{
    TDownloadItems items;
    items.reserve(lines.size());
    for (const QString& line : lines) {
        const std::optional<TDownloadItem> item = TDownloadItem::FromLine(line);
        if (!item) return std::nullopt;
        items << *item;
    }
    return items;
}

void ApplyDownloadItem(const TDownloadItem& item, const QByteArray& image, QByteArray& target)
{
    // Only offsets inside both buffers are written.
    const int size = int(std::min(image.size(), target.size()));
    if (!item.IsRun()) {
        if (item.Offset < size) {
            const uint8_t old = uint8_t(target[item.Offset]);
            // A masked byte takes its bits from the item, not from image, and keeps the target's
            // other bits: old 0xF0, value 0x05, mask 0x0F gives 0xF5.
            target[item.Offset] = char((old & ~item.Mask) | (item.Value & item.Mask));
        }
        return;
    }
    const int end = std::min(size, item.Offset + item.Count);
    for (int offset = item.Offset; offset < end; ++offset) target[offset] = image[offset];
}

std::optional<std::pair<int, int>> AreaOf(QStringView line)
{
    const qsizetype dash = line.indexOf(u'-');
    if (dash < 0) return std::nullopt;
    bool okFirst = false, okLast = false;
    const int first = line.left(dash).trimmed().toInt(&okFirst);
    const int last = line.mid(dash + 1).trimmed().toInt(&okLast);
    if (!okFirst || !okLast) return std::nullopt;
    return std::pair{first, last};
}

bool AddressInAreas(int address, const QStringList& areas)
{
    // A one-byte item whose First and Last are both address reuses the overlap test.
    return ItemInHoles({TDownloadItem::Bits(address, 0, 1)}, areas).has_value();
}

std::optional<TDownloadItem> ItemInHoles(const TDownloadItems& items, const QStringList& holes)
{
    QList<std::pair<int, int>> areas;
    for (const QString& line : holes)
        if (const auto area = AreaOf(line); area && area->first <= area->second) areas << *area;
    for (const TDownloadItem& item : items)
        for (const auto& [first, last] : areas)
            if (item.First() <= last && item.Last() >= first) return item;
    return std::nullopt;
}

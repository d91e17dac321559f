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
    const int size = int(std::min(image.size(), target.size()));
    if (!item.IsRun()) {
        if (item.Offset < size) {
            const uint8_t old = uint8_t(target[item.Offset]);
            target[item.Offset] = char((old & ~item.Mask) | (item.Value & item.Mask));
        }
        return;
    }
    const int end = std::min(size, item.Offset + item.Count);
    for (int offset = item.Offset; offset < end; ++offset) target[offset] = image[offset];
}

std::optional<TDownloadItem> ItemInHoles(const TDownloadItems& items, const QStringList& holes)
{
    struct Hole {
        int first, last;
    };
    QList<Hole> parsed;
    for (const QString& line : holes) {
        bool ok1 = false, ok2 = false;
        const int first = line.section(u'-', 0, 0).trimmed().toInt(&ok1);
        const int last = line.section(u'-', 1, 1).trimmed().toInt(&ok2);
        if (ok1 && ok2 && first <= last) parsed.append({first, last});
    }
    for (const TDownloadItem& item : items)
        for (const Hole& hole : parsed)
            if (item.First() <= hole.last && item.Last() >= hole.first) return item;
    return std::nullopt;
}

/*
 * Applies template lines to a parameter image, explains the lines it skips, checks whether a
 * template fits the data by panel type and version class, and builds the choices and names of the
 * new-template dialog. ApplyTemplateToData drives the main path. It zero-fills ParData, re-writes
 * the number parameters and copies that image as the reference. ApplyTemplateLines then writes
 * each line into a copy of the buffer and marks what it wrote in the reference, and the copy is
 * stored back. The skipped lines are kept as SkippedTemplateLine records, which SkippedLinesText
 * later turns into texts, naming the form's fields first and the map's other rows second.
 */
#include "core/TemplateMode.h"

#include "core/Base64.h"
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/ProtectedAreas.h"
#include "core/Versions.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A decimal number, or nothing (not a number, or out of int's range).
std::optional<int> decimal(const QByteArray& text)
{
    bool ok = false;
    // Spaces around the number are allowed: " 12 " gives 12, while "12a" or "" gives nothing.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool isBase64(QByteArray text)
{
    // Line breaks are removed before checking. An empty value is refused, so a line such as "7="
    // is unreadable.
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9+/]*=*$"));
    return !text.isEmpty() && valid.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

bool TemplatePanelType(unsigned type) { return type == ptWLe10 || type == ptWLess11 || type == ptWLe15; }

TemplateApplied ApplyTemplateLines(QByteArray& image, QByteArray* reference, const QByteArray& data,
                                   const QStringList& protectedAreas)
{
    TemplateApplied result;
    // Counts one skip and records it. Base64 lines keep the default mask 0xFF, so every bit of
    // their bytes counts when the fields are named.
    const auto skip = [&](const QByteArray& line, SkippedTemplateLine::Why why, int offset = -1, int length = 0,
                          const QString& area = {}, uint8_t mask = 0xFF) {
        ++result.skipped;
        result.skippedLines << SkippedTemplateLine{line.trimmed(), why, offset, length, area, mask};
    };
    // The new bytes are zero. Once the lengths match, every offset that is checked against the
    // image is also inside the reference.
    if (reference && reference->size() != image.size()) reference->resize(image.size(), '\0');
    QByteArray lines = data;
    // CR, LF and CRLF all end a line; the empty piece that CRLF leaves is dropped by the
    // blank-line test.
    lines.replace('\n', '\r');
    for (const QByteArray& line : lines.split('\r')) {
        const qsizetype eq = line.indexOf('=');
        if (line.trimmed().isEmpty()) continue;
        // An offset needs at least one character before the "=", so "=abc" and a line without "="
        // are unreadable.
        const std::optional<int> offset = eq > 0 ? decimal(line.left(eq)) : std::nullopt;
        if (!offset) {
            skip(line, SkippedTemplateLine::Why::NotReadable);
            continue;
        }
        if (*offset < 0 || *offset >= image.size()) {
            skip(line, SkippedTemplateLine::Why::OutsideImage, *offset);
            continue;
        }
        const QByteArray value = line.mid(eq + 1);
        const qsizetype comma = value.indexOf(',');
        if (comma < 0) {
            const QByteArray bytes = isBase64(value) ? Base64Decode(value) : QByteArray();
            if (bytes.isEmpty()) {
                skip(line, SkippedTemplateLine::Why::NotReadable, *offset);
                continue;
            }
            // The whole line is refused before anything is written. For example, offset 100 with 8
            // bytes in a 104-byte image gives 108 > 104.
            if (qsizetype(*offset) + bytes.size() > image.size()) {
                skip(line, SkippedTemplateLine::Why::OutsideImage, *offset, int(bytes.size()));
                continue;
            }
            // Bytes inside a protected area are left out, run by run; the others of the line are
            // written, so that a run merging several values loses only the protected ones.
            int written = 0;
            // Example: offset 10, four bytes, and an area covering 11-12. Byte 10 is written, one
            // skip covers bytes 11-12 with length 2, and byte 13 is written.
            for (qsizetype k = 0; k < bytes.size();) {
                const int at = *offset + int(k);
                if (const QString area = AreaTouched(protectedAreas, at, at); !area.isEmpty()) {
                    qsizetype end = k + 1;
                    while (end < bytes.size() && AreaTouched(protectedAreas, *offset + int(end), *offset + int(end)) == area)
                        ++end;
                    skip(line, SkippedTemplateLine::Why::Protected, at, int(end - k), area);
                    k = end;
                    continue;
                }
                image[at] = bytes[k];
                // For an image byte of 0xFF the mark wraps to 0x00, which still differs from it.
                if (reference) (*reference)[at] = char(uint8_t(bytes[k]) + 1);
                ++written;
                ++k;
            }
            // A line whose bytes were all protected is not counted as applied; its skips are
            // already recorded.
            if (written == 0) continue;
        } else {
            // A text that is not a number counts as 0; the mask is read from at most five characters.
            const uint8_t v = uint8_t(decimal(value.left(comma)).value_or(0));
            // Both numbers are cut to 8 bits, so "300" gives 44.
            const uint8_t m = uint8_t(decimal(value.mid(comma + 1, 5)).value_or(0));
            if (const QString area = AreaTouched(protectedAreas, *offset, *offset); !area.isEmpty()) {
                skip(line, SkippedTemplateLine::Why::Protected, *offset, 1, area, m);
                continue;
            }
            // The bits of m are cleared and v is ORed in. Example: image 0xF0, m 0x0F, v 0x03
            // gives 0xF3.
            image[*offset] = char((uint8_t(image[*offset]) & ~m) | v);
            // Inside m the reference holds the complement of v, and outside m it keeps its bits.
            // With m 0x0F and v 0x03 its low bits become 0x0C, so each masked bit differs from the
            // image.
            if (reference) (*reference)[*offset] = char((m & ~v) | (uint8_t((*reference)[*offset]) & ~m));
        }
        // Counts lines, not bytes.
        ++result.applied;
    }
    return result;
}

QString TemplateFitRefusal(unsigned templateType, const QString& templateVersion, unsigned dataType,
                           const QString& dataVersion)
{
    if (templateType != TemplateTypeOfData(dataType))
        return QStringLiteral("the template is for panel type %1, the data is of type %2").arg(templateType).arg(dataType);
    // Type 6 data is judged by the type 11 classes: its form reads the features the same way.
    const int templateClass = VersionClass(templateType, templateVersion);
    // Type 6 data is looked up under type 11, matching the type comparison above.
    const int dataClass = VersionClass(TemplateTypeOfData(dataType), dataVersion);
    if (templateClass != dataClass)
        return QStringLiteral("the template's version %1 (class %2) does not fit the data's version %3 (class %4)")
            .arg(templateVersion)
            .arg(templateClass)
            .arg(dataVersion)
            .arg(dataClass);
    // An empty text means the template fits.
    return {};
}

unsigned TemplateTypeOfData(unsigned panelType) { return panelType == ptWLess6 ? unsigned(ptWLess11) : panelType; }

QString SkippedLineText(const SkippedTemplateLine& skipped, const QStringList& names)
{
    // Field names are used when known, then the byte range, then the raw line. Offset 20 with
    // length 3 reads "bytes 20-22".
    const QString what = !names.isEmpty() ? names.join(QStringLiteral(", "))
                         : skipped.offset >= 0
                             ? (skipped.length > 1 ? QStringLiteral("bytes %1-%2").arg(skipped.offset).arg(skipped.offset + skipped.length - 1)
                                                   : QStringLiteral("byte %1").arg(skipped.offset))
                             : QStringLiteral("line \"%1\"").arg(QString::fromLatin1(skipped.line));
    switch (skipped.why) {
    case SkippedTemplateLine::Why::Protected:
        return QStringLiteral("%1: not applied, it lies in %2, which no download of changes sends").arg(what, skipped.area);
    case SkippedTemplateLine::Why::OutsideImage:
        return QStringLiteral("%1: not applied, it lies outside the image").arg(what);
    case SkippedTemplateLine::Why::NotReadable:
        // Unreadable lines, and any value the switch does not list, fall through to the text
        // below.
        break;
    }
    return QStringLiteral("%1: not applied, its value is not readable").arg(what);
}

QStringList SkippedLinesText(const TemplateApplied& applied, const QList<TParameter*>& fields,
                             const QList<TParameter*>& otherRows, const TData1& data)
{
    QStringList texts;
    for (const SkippedTemplateLine& skipped : applied.skippedLines) {
        QStringList names;
        // Only records with a length are looked up. An unreadable line has length 0, so it is
        // shown by its byte or by its raw line.
        if (skipped.offset >= 0 && skipped.length > 0) {
            const int last = skipped.offset + skipped.length - 1;
            // The map's other rows are searched only when no form field holds the bytes.
            names = ItemsTouching(fields, data, skipped.offset, last, skipped.mask);
            if (names.isEmpty()) names = ItemsTouching(otherRows, data, skipped.offset, last, skipped.mask);
        }
        texts << SkippedLineText(skipped, names);
    }
    return texts;
}

void RewriteNumberParams(const ParamMapSet& maps, TData1& data)
{
    const unsigned type = data.PanelType;
    // Data of any other panel type is left unchanged.
    if (type != ptWLess6 && type != ptWLess11 && type != ptWLe10 && type != ptWLe15) return;
    const TParamMap& map = maps.forType(type);
    for (const char* name : {"CoTel", "CoServTel", "CoCBTel", "CoSMSCe"}) {
        TParameter* param = map.Param(QLatin1String(name));
        if (!param || !param->DataInfo || !param->DataInfo->hasBuffer()) continue;
        // Runs at least once, so a parameter whose ItemCount is 0 still has item 1 re-written.
        for (int item = 1; item <= std::max(1, int(param->ItemCount)); ++item) {
            QString text;
            // Reads the item into `text`, then writes that same text back.
            param->UpdValues(text, item, 'R');
            param->UpdValues(text, item, 'W');
        }
    }
}

void RewriteNumberParamsOfReference(const ParamMapSet& maps, TData1& data)
{
    // Does nothing without a buffer, or when the reference length differs from ParData's buffer.
    if (!data.ParData->hasBuffer() || data.ReferenceImage.size() != data.ParData->bufferSize()) return;
    // While `reference` lives, the re-write below works on the reference image.
    const ImageBufferSwap reference(*data.ParData, data.ReferenceImage);
    RewriteNumberParams(maps, data);
}

TemplateApplied ApplyTemplateToData(const ParamMapSet& maps, TData1& data, const QByteArray& templateData)
{
    TDataInfo& image = *data.ParData;
    image.allocateBuffer(image.Length);
    // This runs before the reference is copied, so the re-written numbers match in both images and
    // are not marked as changes.
    RewriteNumberParams(maps, data);
    data.SetReferenceImage(image.Buffer(), image.bufferSize());
    QByteArray bytes(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    const TemplateApplied applied =
        ApplyTemplateLines(bytes, &data.ReferenceImage, templateData, data.RangesFor(data.PanelVersion, 1));
    // The buffer is replaced only after every line has been applied to the copy.
    image.setBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    return applied;
}

namespace {

QString versionText(int number, bool upperBound)
{
    // Gives five uppercase hex digits; right(5) keeps the lowest five for larger numbers. 0x30305
    // gives "30305" and then "S3.03.05".
    QString digits = QStringLiteral("%1").arg(number, 5, 16, QLatin1Char('0')).toUpper().right(5);
    // Example: 0x303FF gives "303FF", then "30399", then "S3.03.99". The first digit is never
    // changed.
    if (upperBound)
        for (int k = 1; k < 5; ++k)
            if (digits[k] == u'F') digits[k] = u'9';
    return QStringLiteral("S%1.%2.%3").arg(digits.left(1), digits.mid(1, 2), digits.mid(3, 2));
}

} // namespace

QStringList TemplateVersionChoices(int modelCode)
{
    const std::vector<int> known = KnownVersionList(modelCode);
    QStringList choices;
    for (size_t i = 0; i < known.size(); ++i) {
        const QString lower = versionText(known[i] + 1, false);
        QString text = lower;
        // A range is shown only when known versions are not adjacent. Known 0x30304 and 0x30310
        // give "S3.03.05 - S3.03.10". The newest entry is always a single version.
        if (i + 1 < known.size() && known[i] + 1 < known[i + 1]) {
            const QString upper = versionText(known[i + 1], true);
            if (upper != lower) text += QStringLiteral(" - ") + upper;
        }
        choices << text;
    }
    return choices;
}

// 151 gives 15, and 11 stays 11.
unsigned TemplatePanelTypeOf(int modelCode) { return unsigned(modelCode > 100 ? modelCode / 10 : modelCode); }

QString TemplateShownName(const QString& fileName)
{
    if (fileName.isEmpty()) return {};
    QString name = QFileInfo(fileName).fileName().left(50);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot is looked for only in the first 50 characters, and a leading dot keeps the name
    // whole (".tpl" stays ".tpl").
    if (dot > 0) name.truncate(dot);
    return name;
}

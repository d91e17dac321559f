#include "core/TemplateMode.h"

#include "core/Base64.h"
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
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
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool isBase64(QByteArray text)
{
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9+/]*=*$"));
    return !text.isEmpty() && valid.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

bool TemplatePanelType(unsigned type) { return type == ptWLe10 || type == ptWLess11 || type == ptWLe15; }

TemplateApplied ApplyTemplateLines(QByteArray& image, QByteArray* reference, const QByteArray& data)
{
    TemplateApplied result;
    if (reference && reference->size() != image.size()) reference->resize(image.size(), '\0');
    QByteArray lines = data;
    lines.replace('\n', '\r');
    for (const QByteArray& line : lines.split('\r')) {
        const qsizetype eq = line.indexOf('=');
        if (line.trimmed().isEmpty()) continue;
        const std::optional<int> offset = eq > 0 ? decimal(line.left(eq)) : std::nullopt;
        if (!offset || *offset < 0 || *offset >= image.size()) {
            ++result.skipped;
            continue;
        }
        const QByteArray value = line.mid(eq + 1);
        const qsizetype comma = value.indexOf(',');
        if (comma < 0) {
            const QByteArray bytes = isBase64(value) ? Base64Decode(value) : QByteArray();
            if (bytes.isEmpty() || qsizetype(*offset) + bytes.size() > image.size()) {
                ++result.skipped;
                continue;
            }
            for (qsizetype k = 0; k < bytes.size(); ++k) {
                image[*offset + k] = bytes[k];
                if (reference) (*reference)[*offset + k] = char(uint8_t(bytes[k]) + 1);
            }
        } else {
            // A text that is not a number counts as 0; the mask is read from at most five characters.
            const uint8_t v = uint8_t(decimal(value.left(comma)).value_or(0));
            const uint8_t m = uint8_t(decimal(value.mid(comma + 1, 5)).value_or(0));
            image[*offset] = char((uint8_t(image[*offset]) & ~m) | v);
            if (reference) (*reference)[*offset] = char((m & ~v) | (uint8_t((*reference)[*offset]) & ~m));
        }
        ++result.applied;
    }
    return result;
}

void RewriteNumberParams(const ParamMapSet& maps, TData1& data)
{
    const unsigned type = data.PanelType;
    if (type != ptWLess6 && type != ptWLess11 && type != ptWLe10 && type != ptWLe15) return;
    const TParamMap& map = maps.forType(type);
    for (const char* name : {"CoTel", "CoServTel", "CoCBTel", "CoSMSCe"}) {
        TParameter* param = map.Param(QLatin1String(name));
        if (!param || !param->DataInfo || !param->DataInfo->hasBuffer()) continue;
        for (int item = 1; item <= std::max(1, int(param->ItemCount)); ++item) {
            QString text;
            param->UpdValues(text, item, 'R');
            param->UpdValues(text, item, 'W');
        }
    }
}

void RewriteNumberParamsOfReference(const ParamMapSet& maps, TData1& data)
{
    if (!data.ParData->hasBuffer() || data.ReferenceImage.size() != data.ParData->bufferSize()) return;
    const ImageBufferSwap reference(*data.ParData, data.ReferenceImage);
    RewriteNumberParams(maps, data);
}

TemplateApplied ApplyTemplateToData(const ParamMapSet& maps, TData1& data, const QByteArray& templateData)
{
    TDataInfo& image = *data.ParData;
    image.allocateBuffer(image.Length);
    RewriteNumberParams(maps, data);
    data.SetReferenceImage(image.Buffer(), image.bufferSize());
    QByteArray bytes(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    const TemplateApplied applied = ApplyTemplateLines(bytes, &data.ReferenceImage, templateData);
    image.setBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    return applied;
}

namespace {

QString versionText(int number, bool upperBound)
{
    QString digits = QStringLiteral("%1").arg(number, 5, 16, QLatin1Char('0')).toUpper().right(5);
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
        if (i + 1 < known.size() && known[i] + 1 < known[i + 1]) {
            const QString upper = versionText(known[i + 1], true);
            if (upper != lower) text += QStringLiteral(" - ") + upper;
        }
        choices << text;
    }
    return choices;
}

unsigned TemplatePanelTypeOf(int modelCode) { return unsigned(modelCode > 100 ? modelCode / 10 : modelCode); }

QString TemplateShownName(const QString& fileName)
{
    if (fileName.isEmpty()) return {};
    QString name = QFileInfo(fileName).fileName().left(50);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    return name;
}

#include "core/TemplateFile.h"

#include "core/Base64.h"
#include "core/MessageTexts.h"
#include "core/TemplateStorage.h"
#include "params/CodePage.h"
#include "params/Convert.h"

#include <QFileInfo>
#include <QHash>

namespace {

QByteArray toAnsi(const QString& text) { return CodePage::fromUnicode(CodePage::Ansi, text); }
QString fromAnsi(const QByteArray& bytes) { return CodePage::toUnicode(CodePage::Ansi, bytes); }

QHash<QByteArray, QByteArray> nameValueLines(const QByteArray& text)
{
    QHash<QByteArray, QByteArray> values;
    QByteArray normalized = text;
    normalized.replace('\n', '\r');
    for (const QByteArray& line : normalized.split('\r')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !values.contains(line.left(eq))) values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

} // namespace

QByteArray TemplateFieldsText(const TemplateContents& contents)
{
    return "CPType=" + QByteArray::number(contents.panelType) + "\rVersion=" + toAnsi(contents.version) +
           "\rComments=" + Base64Encode(toAnsi(contents.comment));
}

bool ReadTemplate(const QString& path, TemplateContents& contents, uint32_t& status)
{
    QStringList summary;
    const bool haveSummary = ReadSummary(path, summary);

    QByteArray fieldsText;
    status = ReadStorageStream(path, "Fields", fieldsText);
    if (status != StorageStatus::Ok) return false;
    const auto fields = nameValueLines(fieldsText);
    int type = 0;
    const QByteArray version = fields.value("Version");
    if (version.isEmpty() || !TryStrToInt(QString::fromLatin1(fields.value("CPType")), type) ||
        (type != 10 && type != 11))
        return false;  // status stays 0

    TemplateContents read;
    read.panelType = unsigned(type);
    read.version = fromAnsi(version);
    read.comment = haveSummary ? summary.value(4) : fromAnsi(Base64Decode(fields.value("Comments")));
    status = ReadStorageStream(path, "Data", read.data);
    if (status != StorageStatus::Ok) return false;
    contents = read;
    return true;
}

QString TemplateErrorText(const QString& path, uint32_t status)
{
    return ReplaceMark(MessageText(0), path) + QStringLiteral(" Error Code: ") +
           QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0')).toUpper();
}

bool WriteTemplate(const QString& path, bool create, const TemplateContents& contents, const QString& userName,
                   const QString& modelName)
{
    CompoundFile file;
    if (!create && file.load(path) != StorageStatus::Ok) return false;
    file.streams["Data"] = contents.data;
    file.streams["Fields"] = TemplateFieldsText(contents);
    file.streams[SummaryStreamName] =
        BuildSummaryStream({userName, modelName, contents.version, QString(), contents.comment});
    return file.save(path) == StorageStatus::Ok;
}

QString TemplateFileNameFor(const QString& folder, const QString& chosenName, QString* baseName)
{
    QString name = QFileInfo(chosenName).fileName().left(50);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    if (baseName) *baseName = name;
    return folder + u'/' + name + QStringLiteral(".tpl");
}

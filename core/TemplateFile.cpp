/*
 * Reads and writes template files: compound files whose "Data" stream holds the template's bytes
 * and whose "Fields" stream holds CR-separated name=value lines (panel type, version, Base64
 * comment), beside a summary-properties stream. ReadTemplate checks the structure before filling
 * TemplateContents, WriteTemplate writes all three streams, and TemplateErrorText formats a load
 * status for the user.
 */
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

// LF is turned into CR, so CR, LF and CRLF all end a line; the empty pieces a CRLF leaves have no
// '=' and are skipped. A line starting with '=' has no name and is dropped. A repeated name keeps
// its first value, and a value may itself contain '='.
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
    // The comment is written Base64-encoded, and ReadTemplate decodes it with Base64Decode when it
    // falls back to this stream.
    return "CPType=" + QByteArray::number(contents.panelType) + "\rVersion=" + toAnsi(contents.version) +
           "\rComments=" + Base64Encode(toAnsi(contents.comment));
}

TemplateRead ReadTemplate(const QString& path, TemplateContents& contents)
{
    CompoundFile file;
    // The reason, with what the compound-file library said about a damaged file.
    const auto refuse = [&file](uint32_t status, const QString& reason) {
        const QString said = file.warnings.join(QStringLiteral("; "));
        return TemplateRead{false, status, said.isEmpty() ? reason : reason + QStringLiteral(" (") + said + u')'};
    };
    // Each load failure keeps its own status code for TemplateErrorText; any status not listed
    // here gets a generic reason.
    switch (const uint32_t status = file.load(path)) {
    case StorageStatus::Ok: break;
    case StorageStatus::FileNotFound: return refuse(status, QStringLiteral("No such file"));
    case StorageStatus::NotCompoundFile: return refuse(status, QStringLiteral("Not a compound file"));
    case StorageStatus::Corrupt: return refuse(status, QStringLiteral("Not a template's structure: ") + file.problem);
    case StorageStatus::TooLarge:
        return refuse(status, QStringLiteral("File or stream of more than %1 bytes").arg(MaxTemplateFileSize));
    default: return refuse(status, QStringLiteral("The file cannot be read"));
    }
    const auto stream = [&file](const QByteArray& name) { return file.streams.find(name); };
    const auto fieldsStream = stream("Fields");
    if (fieldsStream == file.streams.end())
        return refuse(StorageStatus::FileNotFound, QStringLiteral("No \"Fields\" stream"));
    const auto fields = nameValueLines(fieldsStream->second);
    const QByteArray version = fields.value("Version");
    // A structural problem inside "Fields" returns ok false but status Ok.
    if (version.isEmpty()) return refuse(StorageStatus::Ok, QStringLiteral("No version in the \"Fields\" stream"));
    int type = 0;
    const QByteArray typeText = fields.value("CPType");
    // Type 15 is read too: the new-template dialog offers its models, so its templates must open.
    if (!TryStrToInt(QString::fromLatin1(typeText), type) || (type != 10 && type != 11 && type != 15))
        return refuse(StorageStatus::Ok, QStringLiteral("Panel type \"%1\", where a template takes 10, 11 or 15")
                                             .arg(QString::fromLatin1(typeText)));
    const auto dataStream = stream("Data");
    if (dataStream == file.streams.end()) return refuse(StorageStatus::FileNotFound, QStringLiteral("No \"Data\" stream"));

    // The comment comes from the summary properties when they can be read, else from "Fields".
    QStringList summary;
    const auto summaryStream = stream(SummaryStreamName);
    const bool haveSummary = summaryStream != file.streams.end() && ParseSummaryStream(summaryStream->second, summary);
    // `contents` is filled only here, after every check has passed, so a refused template leaves
    // it unchanged.
    contents.panelType = unsigned(type);
    contents.version = fromAnsi(version);
    // Index 4 is where WriteTemplate puts the comment in the summary list. A shorter list yields
    // an empty comment rather than a fallback to "Fields".
    contents.comment = haveSummary ? summary.value(4) : fromAnsi(Base64Decode(fields.value("Comments")));
    contents.data = dataStream->second;
    return {true, StorageStatus::Ok, {}};
}

QString TemplateErrorText(const QString& path, uint32_t status)
{
    // The status is printed as eight upper-case hex digits, e.g. status 26 gives "0000001A".
    return ReplaceMark(MessageText(0), path) + QStringLiteral(" Error Code: ") +
           QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0')).toUpper();
}

bool WriteTemplate(const QString& path, bool create, const TemplateContents& contents, const QString& userName,
                   const QString& modelName)
{
    CompoundFile file;
    // When not creating, the existing file is loaded first so that its other streams survive the
    // save. If that load fails, nothing is written.
    if (!create && file.load(path) != StorageStatus::Ok) return false;
    file.streams["Data"] = contents.data;
    file.streams["Fields"] = TemplateFieldsText(contents);
    file.streams[SummaryStreamName] =
        BuildSummaryStream({userName, modelName, contents.version, QString(), contents.comment});
    return file.save(path) == StorageStatus::Ok;
}

QString TemplateFileNameFor(const QString& folder, const QString& chosenName, QString* baseName)
{
    // The folder part of the chosen name is dropped and the name is cut to 50 characters before
    // its extension is removed. For example, "/x/Shop.v2.tpl" gives "Shop.v2". A name whose only
    // dot is its first character is kept whole.
    QString name = QFileInfo(chosenName).fileName().left(50);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    if (baseName) *baseName = name;
    return folder + u'/' + name + QStringLiteral(".tpl");
}

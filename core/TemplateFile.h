#pragma once
// Templates (".tpl"): a selection of parameter values for many panels, kept in a compound file
// with the streams "Fields" (type, version, comment) and "Data" (address=value lines) and the
// summary properties.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TemplateContents {
    unsigned panelType = 0;
    QString version;
    QString comment;
    QByteArray data;  // lines address=Base64 or address=value,mask
};

// The outcome of ReadTemplate. On failure `status` is the storage status of the failing read (0
// when the streams were read but the type or version did not fit) and `refusal` says what was
// wrong (for example "No \"Data\" stream").
struct TemplateRead {
    bool ok = false;
    uint32_t status = 0;
    QString refusal;
    explicit operator bool() const { return ok; }
};

// Reads a template; `contents` changes only when it was read. Only types 10, 11 and 15 are accepted.
TemplateRead ReadTemplate(const QString& path, TemplateContents& contents);
// Text 0 with the file name, then " Error Code: " and the status as eight hexadecimal digits.
QString TemplateErrorText(const QString& path, uint32_t status);

// Writes a template: a new file is created with its "Data" stream, an existing one gets that
// stream replaced; then "Fields" and the summary properties (user, model, version, "", comment).
// Returns false when the file could not be created or written.
bool WriteTemplate(const QString& path, bool create, const TemplateContents& contents, const QString& userName,
                   const QString& modelName);

// The "Fields" stream of a template and its parsing.
QByteArray TemplateFieldsText(const TemplateContents& contents);

// The file name for a template saved as `chosenName` in `folder`: the chosen name's first 50
// characters without the part from its last "." on (unless that "." is the first character),
// with ".tpl".
QString TemplateFileNameFor(const QString& folder, const QString& chosenName, QString* baseName = nullptr);

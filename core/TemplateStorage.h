#pragma once
// Compound files ("structured storage") as used by templates: named streams in the root storage
// and the summary-information property set. Errors are reported as the storage status codes
// of the compound-file format's home platform, so they read the same everywhere.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace StorageStatus {
constexpr uint32_t Ok = 0;
constexpr uint32_t FileNotFound = 0x80030002;     // no such file or stream
constexpr uint32_t AccessDenied = 0x80030005;
constexpr uint32_t WriteFault = 0x8003001D;
constexpr uint32_t NotCompoundFile = 0x80030050;  // the file is not a compound file
constexpr uint32_t TooLarge = 0x80030111;         // the file is larger than a template may be
constexpr uint32_t Corrupt = 0x80030109;          // the file's structure is damaged or hostile
} // namespace StorageStatus

// The largest template file that is read: far above any real template (a few thousand value
// lines), so that a hostile file cannot fill the memory. Longer files are refused unread.
inline constexpr qint64 MaxTemplateFileSize = 16 * 1024 * 1024;

// The streams of a compound file's root storage, by name. A file is read and written whole;
// writing goes through a temporary file, so a failed write leaves the old file as it was.
class CompoundFile {
public:
    uint32_t load(const QString& path);  // StorageStatus
    uint32_t loadBytes(const QByteArray& bytes);
    uint32_t save(const QString& path) const;
    std::map<QByteArray, QByteArray> streams;
    // What the compound-file library reported while the file was read (a damaged file), instead
    // of printing it to the terminal.
    QStringList warnings;
    // Why a file was refused with StorageStatus::Corrupt before the library read it.
    QString problem;
};

// The five summary texts, in the order author, title, subject, keywords, comments.
bool ReadSummary(const QString& path, QStringList& texts);
bool WriteSummary(const QString& path, const QStringList& texts);
uint32_t ReadStorageStream(const QString& path, const QByteArray& name, QByteArray& text);
bool WriteStorageStream(const QString& path, const QByteArray& name, const QByteArray& text);
bool CreateTemplateStorage(const QString& path, const QByteArray& data);

// The summary-information property set stream: five wide-string properties (author 4, title 2,
// subject 3, keywords 5, comments 6) with code page 1200.
QByteArray BuildSummaryStream(const QStringList& texts);
// Reads the five texts back (also from 8-bit string properties); false for a malformed stream.
bool ParseSummaryStream(const QByteArray& stream, QStringList& texts);

extern const QByteArray SummaryStreamName;  // "\005SummaryInformation"

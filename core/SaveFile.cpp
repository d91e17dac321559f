#include "core/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, bool directWriteFallback, bool ownerOnly)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error) *error = QStringLiteral("It is not a regular file.");
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(directWriteFallback);
    // The temporary file takes the mode before any byte is written, so the codes are never
    // readable by others, not even for a moment.
    const bool restrict = ownerOnly && !target.exists();
    // The explicit flush matters: a write that fails while the buffer is flushed inside commit()
    // (disk full, file size limit) would otherwise go unnoticed and replace the old file with a
    // cut one.
    const bool written = file.open(QIODevice::WriteOnly)
                         && (!restrict || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                         && file.write(bytes) == bytes.size() && file.flush() &&
                         file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (written && file.commit()) return true;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
}

void SaveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!WriteWholeFile(path, bytes, &error, false, true))
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, error).toStdString());
}

FileBytes ReadFileUpTo(const QString& path, qint64 limit)
{
    FileBytes result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {FileBytes::CannotRead, {}, file.errorString()};
    if (!file.isSequential() && file.size() > limit) return {FileBytes::TooLarge, {}, {}};
    constexpr qint64 Chunk = 1 << 20;
    while (result.bytes.size() <= limit) {
        const QByteArray chunk = file.read(std::min(Chunk, limit + 1 - result.bytes.size()));
        if (chunk.isEmpty()) break;
        result.bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError) return {FileBytes::CannotRead, {}, file.errorString()};
    if (result.bytes.size() > limit) return {FileBytes::TooLarge, {}, {}};
    return result;
}

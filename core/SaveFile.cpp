#include "core/SaveFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, bool directWriteFallback)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(directWriteFallback);
    // The explicit flush matters: a write that fails while the buffer is flushed inside commit()
    // (disk full, file size limit) would otherwise go unnoticed and replace the old file with a
    // cut one.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
                         file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (written && file.commit()) return true;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
}

void SaveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!WriteWholeFile(path, bytes, &error))
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, error).toStdString());
}

#pragma once
// Whole files: reading with a size limit, and writing safely (the bytes go to a temporary file in
// the same folder, which replaces the old file only once everything is written).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

// A file that cannot be opened, read or written (the operating system's reason in the text).
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns false, with the reason in `error`, when the file could not be written; the old file is
// then unchanged. A target that exists and is not a regular file (a device, a pipe, a folder) is
// refused: replacing it would turn it into a plain file. A symbolic link to a regular file is
// followed. `directWriteFallback`: when the folder refuses new files, write the existing
// file in place instead (for files whose folder only allows editing them). `ownerOnly`: a new
// file is readable and writable by its owner alone; a replaced file keeps its mode.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    bool directWriteFallback = false, bool ownerOnly = false);

// As WriteWholeFile for the files that hold user and alarm codes (data files, templates): a new
// file is the owner's alone. Raises EFileError on failure.
void SaveFileAtomically(const QString& path, const QByteArray& bytes);

// The bytes of a file of at most `limit` bytes. A longer regular file is refused before anything
// is read; a device or pipe is read no further than one byte past the limit.
struct FileBytes {
    enum Status { Ok, CannotRead, TooLarge } status = Ok;
    QByteArray bytes;
    QString error;  // the operating system's reason when the file cannot be read
};
FileBytes ReadFileUpTo(const QString& path, qint64 limit);

#pragma once
// Writing a whole file safely: the bytes go to a temporary file in the same folder, which
// replaces the old file only once everything is written.

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A file that cannot be opened, read or written (the operating system's reason in the text).
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns false, with the reason in `error`, when the file could not be written; the old file is
// then unchanged. `directWriteFallback`: when the folder refuses new files, write the existing
// file in place instead (for files whose folder only allows editing them).
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    bool directWriteFallback = false);

// As WriteWholeFile, raising EFileError on failure.
void SaveFileAtomically(const QString& path, const QByteArray& bytes);

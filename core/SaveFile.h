#pragma once
// Whole files: reading with a size limit, and writing safely (the bytes go to a temporary file in
// the same folder, which replaces the old file only once everything is written).

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

// A file that cannot be opened, read or written (the operating system's reason in the text).
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where an output file may be written: `path` with every link on the way resolved, or the reason
// it may not be written. Refused: a path that is, or passes through, a symbolic link owned by
// another user (as the last name of the path, anywhere; on the way, in a folder that everyone may
// write to and that has the sticky bit, where anyone can plant such a link), and a target that
// exists and is not a regular file (a device, a pipe, a folder), which replacing would turn into a
// plain file. Every writer of a file a user names asks this first.
struct OutputTarget {
    QString path;     // the file that is written
    QString problem;  // empty when it may be written
    explicit operator bool() const { return problem.isEmpty(); }
};
OutputTarget CheckOutputPath(const QString& path);

// Returns false, with the reason in `error`, when the file could not be written; the old file is
// then unchanged. The path is checked with CheckOutputPath first. `directWriteFallback`: when the
// folder refuses new files, write the existing file in place instead (for files whose folder only
// allows editing them). `ownerOnly`: a new file is readable and writable by its owner alone (for
// every file that holds pass codes or user data); a replaced file keeps its mode.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    bool directWriteFallback = false, bool ownerOnly = false);

// As WriteWholeFile for the files that hold user and alarm codes (data files, templates): a new
// file is the owner's alone. Raises EFileError on failure.
void SaveFileAtomically(const QString& path, const QByteArray& bytes);

// The lock every writer of a data file holds from before it reads what it changes until the file
// is written, so that two writers of one file take turns instead of one losing the other's update.
// The lock file lies beside the file's real target ("NAME.lock"), so writers through other names
// of the same file take turns as well. Raises EFileError when the lock cannot be had within
// `waitMs` (another process holds it) or cannot be created (with the system's reason).
class DataFileLock {
public:
    DataFileLock(const QString& path, int waitMs);
    ~DataFileLock() = default;
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    static QString lockName(const QString& path);

private:
    QLockFile m_lock;
};

// The bytes of a file of at most `limit` bytes. A longer regular file is refused before anything
// is read; a device or pipe is read no further than one byte past the limit.
struct FileBytes {
    enum Status { Ok, CannotRead, TooLarge } status = Ok;
    QByteArray bytes;
    QString error;  // the operating system's reason when the file cannot be read
};
FileBytes ReadFileUpTo(const QString& path, qint64 limit);

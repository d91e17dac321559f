#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxLinksFollowed = 40;

bool folderOpenToAll(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData(), &st) == 0 &&
           (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

OutputTarget refused(const QString& problem) { return {{}, problem}; }

} // namespace

OutputTarget CheckOutputPath(const QString& path)
{
    if (path.isEmpty()) return refused(QStringLiteral("No file name was given."));
    // The path is resolved one name at a time, so that every link on the way is seen with its
    // owner and the folder it lies in.
    QStringList pending = QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts);
    QString resolved;  // "" stands for the root folder
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) {
            resolved.truncate(std::max<qsizetype>(0, resolved.lastIndexOf(u'/')));
            continue;
        }
        const QString next = resolved + u'/' + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(next).constData(), &st) != 0) {
            // Not there (yet): the rest of the path is taken as it stands; writing creates it or fails.
            resolved = next + (pending.isEmpty() ? QString() : u'/' + pending.join(u'/'));
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = next;
            continue;
        }
        if (++links > MaxLinksFollowed) return refused(QStringLiteral("%1: too many levels of symbolic links.").arg(path));
        if (st.st_uid != ::geteuid()) {
            if (pending.isEmpty())
                return refused(QStringLiteral("%1 is a symbolic link owned by another user; it is not followed.").arg(next));
            if (folderOpenToAll(resolved))
                return refused(QStringLiteral("%1 is a symbolic link owned by another user in a folder everyone may write "
                                              "to; it is not followed.")
                                   .arg(next));
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(next).constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) return refused(QStringLiteral("%1: %2").arg(next, QString::fromLocal8Bit(std::strerror(errno))));
        target.truncate(length);
        if (target.startsWith('/')) resolved.clear();
        pending = QFile::decodeName(target).split(u'/', Qt::SkipEmptyParts) + pending;
    }
    if (resolved.isEmpty()) resolved = QStringLiteral("/");
    struct stat st {};
    if (::stat(QFile::encodeName(resolved).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return refused(QStringLiteral("It is not a regular file."));
    return {resolved, {}};
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, bool directWriteFallback, bool ownerOnly)
{
    const OutputTarget target = CheckOutputPath(path);
    if (!target) {
        if (error) *error = target.problem;
        return false;
    }
    QSaveFile file(target.path);
    file.setDirectWriteFallback(directWriteFallback);
    // The temporary file takes the mode before any byte is written, so the codes are never
    // readable by others, not even for a moment.
    const bool restrict = ownerOnly && !QFileInfo::exists(target.path);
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

namespace {

// Why a lock file cannot be created, as the system says it: the same creation, tried once.
QString lockCreationReason(const QString& lockFile)
{
    const QByteArray name = QFile::encodeName(lockFile);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(name.constData());
    return QStringLiteral("the lock could not be taken");
}

} // namespace

DataFileLock::DataFileLock(const QString& path, int waitMs) : m_lock(lockName(path))
{
    m_lock.setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (m_lock.tryLock(std::max(0, waitMs))) return;
    if (m_lock.error() == QLockFile::LockFailedError)
        throw EFileError(QStringLiteral("%1 is being written by another process (lock %2); nothing was written")
                             .arg(path, m_lock.fileName())
                             .toStdString());
    throw EFileError(QStringLiteral("Cannot create the lock file %1: %2; nothing was written")
                         .arg(m_lock.fileName(), lockCreationReason(m_lock.fileName()))
                         .toStdString());
}

QString DataFileLock::lockName(const QString& path)
{
    const QFileInfo file(path);
    QString real = file.canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        real = folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
    }
    return real + QStringLiteral(".lock");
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

// Writing outputs: which paths may be written (planted links, devices, pipes), the mode of new
// files, and the lock every writer of a data file takes.
#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t OtherUser = 65534;  // "nobody"

class OutputPaths : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A link that another user planted (only root can give a link away).
    static bool plantLink(const QString& target, const QString& link)
    {
        return QFile::link(target, link) && ::lchown(QFile::encodeName(link).constData(), OtherUser, OtherUser) == 0;
    }

    QTemporaryDir dir;
};

} // namespace

// The victim's file must survive every refused write, and a refusal names its reason.
TEST_F(OutputPaths, LinksOfAnotherUserAndNonRegularTargetsAreRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    write(path("victim.txt"), "precious");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("plain"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 01777), 0);  // as /tmp
    ASSERT_EQ(::chmod(QFile::encodeName(path("plain")).constData(), 0777), 0);
    ASSERT_TRUE(plantLink(path("victim.txt"), path("shared/out.pdf")));
    ASSERT_TRUE(plantLink(path("victim.txt"), path("plain/out.pdf")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("victimdir"));
    ASSERT_TRUE(plantLink(path("victimdir"), path("shared/reports")));  // a folder link on the way
    ASSERT_TRUE(plantLink(path("victimdir"), path("plain/reports")));
    ASSERT_TRUE(QFile::link(path("shared/out.pdf"), path("mine.pdf")));  // my link to a planted one
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("fifo"), path("tofifo")));

    const struct {
        QString path;
        QString problem;  // empty: written
    } cases[] = {
        {path("new.pdf"), {}},
        {path("shared/out.pdf"), "is a symbolic link owned by another user; it is not followed."},
        {path("plain/out.pdf"), "is a symbolic link owned by another user; it is not followed."},
        {path("mine.pdf"), "is a symbolic link owned by another user; it is not followed."},
        {path("shared/reports/r.pdf"), "in a folder everyone may write to; it is not followed."},
        {path("plain/reports/r.pdf"), {}},  // another user's folder link outside a shared folder
        {path("fifo"), "It is not a regular file."},
        {path("tofifo"), "It is not a regular file."},
        {path("victimdir"), "It is not a regular file."},
        {"/dev/null", "It is not a regular file."},
    };
    for (const auto& c : cases) {
        const OutputTarget target = CheckOutputPath(c.path);
        QString error;
        const bool written = WriteWholeFile(c.path, "report", &error);
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(target) << c.path.toStdString() << ": " << target.problem.toStdString();
            EXPECT_TRUE(written) << c.path.toStdString() << ": " << error.toStdString();
        } else {
            EXPECT_FALSE(target) << c.path.toStdString();
            EXPECT_TRUE(target.problem.endsWith(c.problem)) << c.path.toStdString() << ": " << target.problem.toStdString();
            EXPECT_FALSE(written) << c.path.toStdString();
            EXPECT_EQ(error, target.problem);
        }
    }
    EXPECT_EQ(read(path("victim.txt")), "precious");
    EXPECT_EQ(read(path("victimdir/r.pdf")), "report");  // through the allowed folder link
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("fifo")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // A link of my own to a regular file is followed: the file it names is written.
    ASSERT_TRUE(QFile::link(path("victim.txt"), path("own-link.txt")));
    const OutputTarget own = CheckOutputPath(path("own-link.txt"));
    EXPECT_EQ(own.path, QFileInfo(path("victim.txt")).canonicalFilePath());
}

TEST_F(OutputPaths, NewFilesWithUserDataAreTheOwnersAlone)
{
    const mode_t umask = ::umask(022);
    const bool codes = WriteWholeFile(path("codes.pdf"), "codes", nullptr, false, true);
    const bool plain = WriteWholeFile(path("plain.txt"), "text");
    ::umask(umask);
    ASSERT_TRUE(codes && plain);
    EXPECT_EQ(QFile::permissions(path("codes.pdf")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(QFile::permissions(path("plain.txt")) & QFile::ReadOther);  // the umask's mode
}

// The lock of a data file: a second writer waits and then gives up with a clear text; a lock
// that cannot be created says why, in the system's words.
TEST_F(OutputPaths, TheDataFileLockTakesTurnsAndNamesTheSystemsReason)
{
    const QString file = path("a.srp");
    {
        const DataFileLock first(file, 0);
        EXPECT_TRUE(QFile::exists(file + ".lock"));
        try {
            const DataFileLock second(file, 200);
            ADD_FAILURE() << "a second lock was granted";
        } catch (const EFileError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("%1 is being written by another process (lock %2.lock); nothing was written")
                          .arg(file, QFileInfo(file).absoluteDir().canonicalPath() + "/a.srp"));
        }
    }
    EXPECT_NO_THROW(DataFileLock(file, 0));
    try {
        const DataFileLock missing(path("no/such/folder/a.srp"), 0);
        ADD_FAILURE() << "a lock in a missing folder was granted";
    } catch (const EFileError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(": No such file or directory; nothing was written"))
            << error.what();
    }
}

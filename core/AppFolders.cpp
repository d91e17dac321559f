#include "core/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AppFolders {

QString NormalizeProgramFolder(QString folder)
{
    if (folder.endsWith(QStringLiteral("/.")) || folder.endsWith(QStringLiteral("\\."))) folder.chop(2);
    return folder;
}

QString ProgramFolder()
{
    // Without an application object (library use, tests) the current folder stands in.
    if (!QCoreApplication::instance()) return QDir::currentPath();
    return NormalizeProgramFolder(QCoreApplication::applicationDirPath());
}

QString UserFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString base = !appData.isEmpty() ? appData
                                            : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Halvern");
}

std::unique_ptr<IniFile> OpenSettings(const QString& programFolder, const QString& userFolder)
{
    const QString programCopy = programFolder + u'/' + ConfigFileName;
    auto settings = std::make_unique<IniFile>(programCopy);
    try {
        settings->WriteString(QStringLiteral("Configuration"), QStringLiteral("TestWrite"), QStringLiteral("1"));
        return settings;
    } catch (const EIniFileException&) {
    }
    QDir().mkpath(userFolder);
    const QString userCopy = userFolder + u'/' + ConfigFileName;
    if (!QFile::exists(userCopy) && QFileInfo(programCopy).isFile() && QFile::copy(programCopy, userCopy)) {
        // The copy keeps the source's permission bits; the user's own copy must be writable.
        QFile::setPermissions(userCopy, QFile::permissions(userCopy) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return std::make_unique<IniFile>(userCopy);
}

} // namespace AppFolders

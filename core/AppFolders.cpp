/*
 * Finds where the program's data, private libraries and settings live. An installed program has
 * its share and lib folders next to its bin folder; a program run from its build folder keeps
 * everything beside itself. DataFolder, LibraryFolder and IsInstalled all test for those folders
 * under the given program folder, so they agree only when given the same folder. OpenSettings uses
 * that test to pick a per-user copy, seeded from a template, or the program folder's own copy when
 * it can be written. The last helpers choose where dialogs start and turn user text into file
 * names.
 */
#include "core/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppFolders {

QString NormalizeProgramFolder(QString folder)
{
    // Removes one trailing "/." or "\." only: "/opt/app/." gives "/opt/app".
    if (folder.endsWith(QStringLiteral("/.")) || folder.endsWith(QStringLiteral("\\."))) folder.chop(2);
    return folder;
}

QString ProgramFolder()
{
    // Without an application object (library use, tests) the current folder stands in.
    if (!QCoreApplication::instance()) return QDir::currentPath();
    return NormalizeProgramFolder(QCoreApplication::applicationDirPath());
}

namespace {

// `relative` below the program folder when that folder exists.
QString installedFolder(const QString& programFolder, const QString& relative)
{
    // cleanPath resolves "..", so "/usr/bin" gives "/usr/share/vantor"; the result is empty when
    // that is not a folder.
    const QString folder = QDir::cleanPath(programFolder + u'/' + relative);
    return QFileInfo(folder).isDir() ? folder : QString();
}

// Copies the template to the user's copy when that does not exist yet.
void copyTemplate(const QString& templateFile, const QString& userCopy)
{
    // An existing user copy is never overwritten. A missing template or a failed copy is silently
    // ignored, and the settings then open a file that does not exist yet.
    if (QFile::exists(userCopy) || !QFileInfo(templateFile).isFile() || !QFile::copy(templateFile, userCopy)) return;
    // The copy keeps the source's permission bits; the user's own copy must be writable.
    QFile::setPermissions(userCopy, QFile::permissions(userCopy) | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace

QString DataFolder(const QString& programFolder)
{
    const QString installed = installedFolder(programFolder, InstalledDataFolder);
    return installed.isEmpty() ? programFolder : installed;
}

QString LibraryFolder(const QString& programFolder)
{
    const QString installed = installedFolder(programFolder, InstalledLibraryFolder);
    return installed.isEmpty() ? programFolder : installed;
}

bool IsInstalled(const QString& programFolder)
{
    return !installedFolder(programFolder, InstalledDataFolder).isEmpty();
}

QString UserFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    // A set but empty APPDATA counts as unset.
    const QString base = !appData.isEmpty() ? appData
                                            : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Halvern");
}

std::unique_ptr<IniFile> OpenSettings(const QString& programFolder, const QString& userFolder,
                                      const QString& systemConfigFolder)
{
    const QString userCopy = userFolder + u'/' + ConfigFileName;
    if (IsInstalled(programFolder)) {
        QDir().mkpath(userFolder);
        const QString systemTemplate = systemConfigFolder + u'/' + ConfigFileName;
        copyTemplate(QFileInfo(systemTemplate).isFile() ? systemTemplate : DataFolder(programFolder) + u'/' + ConfigFileName,
                     userCopy);
        return std::make_unique<IniFile>(userCopy);
    }
    const QString programCopy = programFolder + u'/' + ConfigFileName;
    auto settings = std::make_unique<IniFile>(programCopy);
    try {
        // Writability is tested by writing, which leaves TestWrite=1 in the file. Only
        // EIniFileException falls through to the per-user copy; any other exception propagates.
        settings->WriteString(QStringLiteral("Configuration"), QStringLiteral("TestWrite"), QStringLiteral("1"));
        return settings;
    } catch (const EIniFileException&) {
    }
    QDir().mkpath(userFolder);
    // The program folder's copy seeds the user copy only when none exists yet.
    copyTemplate(programCopy, userCopy);
    return std::make_unique<IniFile>(userCopy);
}

QString DialogStartFolder(const QString& lastUsed)
{
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir()) return lastUsed;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString DataFileNameFor(const QString& panelText) { return FileNameFor(panelText, QStringLiteral(".srp")); }

QString FileNameFor(const QString& text, const QString& suffix)
{
    // " a/b " gives "a_b.srp" for a data file; control characters and the characters listed below
    // also become '_'.
    QString name = text.trimmed();
    if (name.isEmpty()) return {};
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (c.unicode() < 32 || unsafe.contains(c)) c = u'_';
    // ".x" becomes "_.x".
    if (name.startsWith(u'.')) name.prepend(u'_');  // not a hidden file
    return name + suffix;
}

} // namespace AppFolders

#pragma once
// Where the program keeps its files, and the choice of the configuration file.

#include "core/IniFile.h"

#include <QString>
#include <memory>

namespace AppFolders {

inline const QString ConfigFileName = QStringLiteral("Vantor.ini");

// The folder of the program file, without a trailing "/." (or "\.").
QString ProgramFolder();
QString NormalizeProgramFolder(QString folder);

// An installed program lives in <prefix>/bin and reads its data from <prefix>/share/vantor and
// its private libraries from <prefix>/lib/vantor; the install rules use the same layout. A
// program run from its build folder has no such folders and finds both beside itself.
inline const QString InstalledDataFolder = QStringLiteral("../share/vantor");
inline const QString InstalledLibraryFolder = QStringLiteral("../lib/vantor");

// The folder of the files the program reads beside itself (configuration template, language
// and character files, default data): the installed data folder when it exists, otherwise the
// program folder.
QString DataFolder(const QString& programFolder);
// The folder of the program's private libraries (converter, plug-in), chosen the same way.
QString LibraryFolder(const QString& programFolder);
// True when the program runs from an installation (its data folder exists).
bool IsInstalled(const QString& programFolder);

// The per-user folder: "$APPDATA/Halvern" when APPDATA is set, else "Halvern" in the XDG
// configuration folder. Not created here.
QString UserFolder();

// The system's configuration folder. Its Vantor.ini is the administrator's template: the package
// manager keeps edits to it across upgrades, which it does not for the data folder's copy.
inline const QString SystemConfigFolder = QStringLiteral("/etc/vantor");

// Opens the configuration file. An installed program always uses the per-user copy, first copied
// when it does not exist yet from the system configuration folder's Vantor.ini, or when there is
// none from the data folder's (the installation's template); neither template is ever written. A
// program run from its build folder uses the copy in the program folder when it can be written
// (tested by writing [Configuration] TestWrite=1), otherwise the per-user copy, first copied from
// the program folder. The per-user folder is created when needed.
std::unique_ptr<IniFile> OpenSettings(const QString& programFolder, const QString& userFolder,
                                      const QString& systemConfigFolder = SystemConfigFolder);

// Where the Open and Save As dialogs start: the folder used last while it exists, else the
// user's documents folder, else the home folder; never the program's own folder.
QString DialogStartFolder(const QString& lastUsed);
// The file name offered for saving data of a panel (its ID or customer text): characters a file
// name should not hold become "_", and ".srp" follows; empty when the text is.
QString DataFileNameFor(const QString& panelText);
// The same for any text and suffix (".pdf" for a report): empty when the text is.
QString FileNameFor(const QString& text, const QString& suffix);

} // namespace AppFolders

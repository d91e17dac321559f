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

// The per-user folder: "$APPDATA/Halvern" when APPDATA is set, else "Halvern" in the XDG
// configuration folder. Not created here.
QString UserFolder();

// Opens the configuration file: the copy in the program folder when it can be written (tested
// by writing [Configuration] TestWrite=1), otherwise the per-user copy, which is first copied
// from the program folder when it does not exist yet. The per-user folder is created when needed.
std::unique_ptr<IniFile> OpenSettings(const QString& programFolder, const QString& userFolder);

} // namespace AppFolders

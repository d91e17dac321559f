#pragma once
// A data file opened by a command, with the maps bound to its images.

#include "cli/Commands.h"
#include "cli/PasscodeSource.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Layout.h"
#include "params/PanelTypes.h"

// One open data file with the maps bound to its images.
class OpenFile {
public:
    OpenFile() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)) {}

    void open(const QString& path, const PasscodeSource& passcodes)
    {
        ParsedDataFile parsed;
        try {
            parsed = LoadDataFile(path);
        } catch (const EFileError& error) {
            throw CliError(QString::fromStdString(error.what()));
        }
        if (!parsed) throw CliError(QStringLiteral("%1: %2 %3").arg(path, MessageText(49), parsed.refusal));
        layout = std::move(*parsed);
        const QByteArray given = passcodes.passcodeFor(path);
        const auto check = [&](const QByteArray& stored) { return stored == given; };
        const DataFileReadResult read = ReadDataFile(data, path, 1, check, &info);
        if (read.status == DataFileRead::WrongFormat)  // the file changed since it was parsed
            throw CliError(QStringLiteral("%1: %2 %3").arg(path, MessageText(49), read.reason));
        if (read.status != DataFileRead::Ok) throw CliError(path + QStringLiteral(": ") + MessageText(17));
        passcode = info.passcode;
        if (data.PanelType == ptWLe10 || data.PanelType == ptWLe15) {
            // The map as the panel form lays it out for this type and version.
            LoadWLe10(maps, data, formState, WLe10LoadOptions{.internalMode = InternalMode, .usEdition = USEdition});
            AfterLoadWLe10(maps, data, formState);
        }
    }

    TParamMap& map() const { return maps.forType(data.PanelType); }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
    DataFileImage layout;
    DataFileInfo info;
    QByteArray passcode;
    WLe10State formState;  // what laying out the type 10/15 form decided
};

// Opens two files for a command that compares them: both must be of the same panel type.
inline void OpenComparable(OpenFile& a, const QString& pathA, OpenFile& b, const QString& pathB,
                           const PasscodeSource& passcodes)
{
    a.open(pathA, passcodes);
    b.open(pathB, passcodes);
    if (a.data.PanelType != b.data.PanelType) throw CliError(MessageText(87));
}

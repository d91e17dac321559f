#pragma once
// A data file opened by a command, with the maps bound to its images.

#include "cli/Commands.h"
#include "cli/PasscodeSource.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/FieldAccess.h"
#include "core/FormFieldWalk.h"
#include "core/WLe10Layout.h"
#include "core/WLe6Layout.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/Parameter.h"

#include <cstring>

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
        layOutForm();
    }

    // Lays the panel's form out for the image as it stands (again after the image was changed
    // as a whole), so that its state follows the image alone.
    void layOutForm()
    {
        if (data.PanelType == ptWLe10 || data.PanelType == ptWLe15) {
            // The map as the panel form lays it out for this type and version.
            LoadWLe10(maps, data, formState, WLe10LoadOptions{.internalMode = InternalMode, .usEdition = USEdition});
            AfterLoadWLe10(maps, data, formState);
        } else if (IsWLe6Type(data.PanelType)) {
            // The map as the type 6/11 form lays it out; a file of type 11 is a CP-01 panel.
            if (!data.Temp->hasBuffer()) data.Temp->allocateBuffer();
            formState.CP01Panel = data.PanelType == ptWLess11;
            LoadWLe6(maps, data, formState, WLe6LoadOptions{.internalMode = InternalMode, .usEdition = USEdition});
            AfterLoadWLe6(maps, data, formState);
        }
    }

    static bool IsWLe6Type(unsigned type) { return type == ptWLess6 || type == ptWLess11; }
    bool wle6() const { return IsWLe6Type(data.PanelType); }

    // The fields the panel's form shows, as change tracking walks them.
    QList<FormField> walk() const
    {
        return wle6() ? WLe6FieldWalk(*maps.wless, formState) : HostedFormFieldWalk(maps, data, formState);
    }

    TParamMap& map() const { return maps.forType(data.PanelType); }

    // Whether the bytes of any of the named parameters differ between the image and its
    // reference: what the panel form notes when those parameters are edited.
    bool anyParameterEdited(std::initializer_list<const char*> names) const
    {
        const TDataInfo& image = *data.ParData;
        const QByteArray& reference = data.ReferenceImage;
        for (const char* name : names) {
            const TParameter* parameter = map().Param(QLatin1String(name));
            if (!parameter) continue;
            QByteArray mask;
            const int address = parameter->GetAddress(1, mask);
            const int length = std::max(1, int(parameter->GetByteLength()));
            if (address < 0 || address + length > image.bufferSize() || address + length > reference.size()) continue;
            if (std::memcmp(image.Buffer() + address, reference.constData() + address, size_t(length)) != 0) return true;
        }
        return false;
    }
    // The panel's ID or password (the type 6/11 form: its panel ID and password boxes).
    bool identityEdited() const
    {
        return wle6() ? anyParameterEdited({"InUName", "InPass", "AccCodeRP"}) : anyParameterEdited({"InCPID", "AccCodeRP"});
    }
    // The panel's ID or IP address.
    bool addressEdited() const
    {
        return wle6() ? anyParameterEdited({"InUName", "IPAddr"}) : anyParameterEdited({"InCPID", "InLanIP"});
    }

    // Whether the panel's form takes an entry into item `item` of `param` as it stands now.
    FieldAccess access(const TParameter& param, int item) const { return FieldAccessOf(walk(), formState, param, item); }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
    DataFileImage layout;
    DataFileInfo info;
    QByteArray passcode;
    WLe6State formState;  // what laying out the panel's form (type 10/15 or 6/11) decided
};

// The pass-code files of a command on two data files: --passcode-file given once serves both,
// given twice the first names the first file's and the second the second's.
inline std::pair<QString, QString> PasscodeFilesOfTwo(const CliCall& call)
{
    const QStringList files = call.parser.values(kPasscodeFile);
    if (files.size() > 2)
        throw CliWrongCall(QStringLiteral("--passcode-file is given once for both files, or once for each"));
    return {files.value(0), files.value(files.size() > 1 ? 1 : 0)};
}

// Opens two files for a command that compares them: both must be of the same panel type.
inline void OpenComparable(OpenFile& a, const QString& pathA, const PasscodeSource& passcodesA, OpenFile& b,
                           const QString& pathB, const PasscodeSource& passcodesB)
{
    a.open(pathA, passcodesA);
    b.open(pathB, passcodesB);
    if (a.data.PanelType != b.data.PanelType) throw CliError(MessageText(87));
}

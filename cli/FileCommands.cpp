// vantor-cli commands on data files and templates: show, get, set, diff, template.
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/TemplateFile.h"
#include "core/Versions.h"
#include "cli/Commands.h"
#include "core/ValueAcceptance.h"
#include "core/ProgramMaps.h"

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <termios.h>
#include <unistd.h>

namespace {

class CliError : public std::runtime_error {
public:
    explicit CliError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Where pass codes come from: a file named on the command line, or the terminal without echo.
// They are never taken from the command line itself, so they never show in the process list.
class PasscodeSource {
public:
    explicit PasscodeSource(QString file) : m_file(std::move(file)) {}

    QByteArray passcodeFor(const QString& dataFile, QTextStream& err)
    {
        if (!m_file.isEmpty()) {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly)) throw CliError(QStringLiteral("Cannot read pass code file %1").arg(m_file));
            return file.readLine().trimmed();
        }
        if (!isatty(STDIN_FILENO))
            throw CliError(QStringLiteral("%1 needs its pass code: give --passcode-file FILE").arg(dataFile));
        err << "Pass code for " << dataFile << ": " << Qt::flush;
        termios saved{};
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        QTextStream in(stdin);
        const QString line = in.readLine();
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << '\n';
        return line.trimmed().toLatin1();
    }

private:
    QString m_file;
};

// Takes "--passcode-file FILE" and "-o FILE" out of the arguments.
QString takeOption(QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0) return {};
    if (at + 1 >= args.size()) throw CliError(name + QStringLiteral(" needs a file name"));
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

// One open data file with the maps bound to its images.
class OpenFile {
public:
    OpenFile() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)) {}

    void open(const QString& path, PasscodeSource& passcodes, QTextStream& err)
    {
        QFile raw(path);
        if (!raw.open(QIODevice::ReadOnly)) throw CliError(QStringLiteral("Cannot open %1: %2").arg(path, raw.errorString()));
        layout = ParseDataFile(raw.readAll());
        if (!layout) throw CliError(path + QStringLiteral(": ") + MessageText(49));
        const QByteArray given = passcodes.passcodeFor(path, err);
        const auto check = [&](const QByteArray& stored) { return stored == given; };
        if (ReadDataFile(data, path, 1, check, &info) != DataFileRead::Ok)
            throw CliError(path + QStringLiteral(": ") + MessageText(17));
        passcode = info.passcode;
        if (data.PanelType == ptWLe10 || data.PanelType == ptWLe15) LayOutParamWLe10(maps, data.PanelType, data.PanelVersion);
    }

    TParamMap& map() const { return maps.forType(data.PanelType); }

    TData1 data;
    QObject owner;
    ParamMapSet maps;
    std::optional<DataFileImage> layout;
    DataFileInfo info;
    QByteArray passcode;
};

struct ParamRef {
    TParameter* param;
    int item;  // 0: all items
};

ParamRef resolve(const OpenFile& file, const QString& wanted)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\w+)(?:\[(\d+)\])?$)"));
    const auto match = pattern.match(wanted);
    if (!match.hasMatch()) throw CliError(QStringLiteral("Not a parameter: %1 (NAME or NAME[ITEM])").arg(wanted));
    TParameter* param = file.map().Param(match.captured(1));
    if (!param) throw CliError(QStringLiteral("No parameter %1 in %2").arg(match.captured(1), file.map().objectName()));
    if (param->DataInfo != file.data.ParData)
        throw CliError(QStringLiteral("%1 is not kept in the parameter image").arg(match.captured(1)));
    const int item = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    if (item < 0 || item > param->ItemCount)
        throw CliError(QStringLiteral("%1 has items 1 to %2").arg(param->objectName()).arg(param->ItemCount));
    return {param, item};
}

QString itemName(const TParameter& param, int item)
{
    return param.ItemCount == 1 ? param.objectName() : QStringLiteral("%1[%2]").arg(param.objectName()).arg(item);
}

QString readItem(TParameter& param, int item)
{
    QString text;
    param.UpdValues(text, item, 'R');
    return text;
}

int showCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    PasscodeSource passcodes(takeOption(args, QStringLiteral("--passcode-file")));
    if (args.size() != 1) return CliUsage(err);
    OpenFile file;
    file.open(args.first(), passcodes, err);
    const TData1& d = file.data;
    out << "File:       " << args.first() << '\n'
        << "Layout:     "
        << (file.layout->legacy ? QStringLiteral("older layout")
                                : QStringLiteral("current layout, %1 fields").arg(file.layout->fields.size()))
        << '\n'
        << "Panel type: " << d.PanelType << '\n'
        << "Model:      " << d.PanelModelName << '\n'
        << "Version:    " << d.PanelVersion << '\n'
        << "Panel ID:   " << file.info.panelId << '\n'
        << "Image:      " << file.layout->image.size() << " bytes\n"
        << "Identity:   " << d.Names->bufferSize() << " bytes\n"
        << "Log:        " << d.Log->Length << " records";
    if (d.Log->Length > 0) {
        const QDateTime uploaded = FromMsDosDateTime(d.LogUploadTime.toUInt());
        if (uploaded.isValid()) out << ", uploaded " << uploaded.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    out << '\n';
    return 0;
}

int getCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    PasscodeSource passcodes(takeOption(args, QStringLiteral("--passcode-file")));
    if (args.size() < 2) return CliUsage(err);
    OpenFile file;
    file.open(args.takeFirst(), passcodes, err);
    for (const QString& wanted : args) {
        const ParamRef ref = resolve(file, wanted);
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : ref.param->ItemCount); ++item)
            out << itemName(*ref.param, item) << '=' << readItem(*ref.param, item) << '\n';
    }
    return 0;
}

int setCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    PasscodeSource passcodes(takeOption(args, QStringLiteral("--passcode-file")));
    const QString output = takeOption(args, QStringLiteral("-o"));
    if (args.size() < 2 || output.isEmpty()) return CliUsage(err);
    OpenFile file;
    file.open(args.takeFirst(), passcodes, err);
    for (const QString& assignment : args) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0) throw CliError(QStringLiteral("Not an assignment: %1 (NAME[ITEM]=TEXT)").arg(assignment));
        const ParamRef ref = resolve(file, assignment.left(eq));
        const QString text = assignment.mid(eq + 1);
        TParameter& param = *ref.param;
        // The same acceptance as the edit box, with the box's messages.
        const ValueVerdict verdict = AcceptValue(param, text);
        if (!verdict.accepted())
            throw CliError(QStringLiteral("%1: %2").arg(assignment.left(eq), VerdictText(verdict, DefaultParEditMsgs())));
        for (int line = 0; line < param.GetLookUpList().size(); ++line)
            if (param.GetLookUpName(line) == text) {
                param.LookUpIndex = line;
                break;
            }
        QString value = verdict.text;
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : param.ItemCount); ++item)
            param.UpdValues(value, item, 'W');
    }
    WriteDataFile(file.data, output, file.passcode, file.info.panelId, false);
    out << "Written " << output << '\n';
    return 0;
}

// Display texts of every item of the parameter image, by "NAME[ITEM]", outside the given ranges.
std::map<QString, QString> valuesOf(const OpenFile& file, const QStringList& holes)
{
    std::vector<std::pair<int, int>> ranges;
    for (const QString& line : holes) {
        const QStringList ends = line.split(u'-');
        if (ends.size() == 2) ranges.push_back({ends[0].toInt(), ends[1].toInt()});
    }
    std::map<QString, QString> values;
    for (TParameter* param : file.map().Rows()) {
        if (param->DataInfo != file.data.ParData) continue;
        for (int item = 1; item <= param->ItemCount; ++item) {
            QByteArray mask;
            const int address = param->GetAddress(item, mask);
            const bool excluded = std::any_of(ranges.begin(), ranges.end(),
                                              [&](auto r) { return address >= r.first && address <= r.second; });
            if (!excluded) values[itemName(*param, item)] = readItem(*param, item);
        }
    }
    return values;
}

int diffCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    PasscodeSource passcodes(takeOption(args, QStringLiteral("--passcode-file")));
    if (args.size() != 2) return CliUsage(err);
    OpenFile a, b;
    a.open(args[0], passcodes, err);
    b.open(args[1], passcodes, err);
    if (a.data.PanelType != b.data.PanelType) throw CliError(MessageText(87));
    const QStringList holes = a.data.RangesFor(a.data.PanelVersion, 4) + b.data.RangesFor(b.data.PanelVersion, 4);
    const auto left = valuesOf(a, holes), right = valuesOf(b, holes);
    int differences = 0;
    for (const auto& [name, text] : left) {
        const auto other = right.find(name);
        const QString otherText = other == right.end() ? QStringLiteral("(none)") : other->second;
        if (text == otherText) continue;
        out << name << ": \"" << text << "\" | \"" << otherText << "\"\n";
        ++differences;
    }
    for (const auto& [name, text] : right)
        if (!left.count(name)) {
            out << name << ": (none) | \"" << text << "\"\n";
            ++differences;
        }
    return differences ? 1 : 0;
}

int templateCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) return CliUsage(err);
    TemplateContents contents;
    uint32_t status = 0;
    if (!ReadTemplate(args.first(), contents, status)) throw CliError(TemplateErrorText(args.first(), status));
    out << "Panel type: " << contents.panelType << '\n'
        << "Version:    " << contents.version << '\n'
        << "Comment:    " << QString(contents.comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n            "))
        << '\n'
        << "Data:\n";
    QByteArray data = contents.data;
    for (const QByteArray& line : data.replace('\n', '\r').split('\r'))
        if (!line.isEmpty()) out << "  " << line << '\n';
    return 0;
}

// A new data file: every parameter of the image at its lowest valid value, the identity memory
// empty (0xFF), no log.
int newCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    PasscodeSource passcodes(takeOption(args, QStringLiteral("--passcode-file")));
    const QString typeText = takeOption(args, QStringLiteral("--type"));
    const QString version = takeOption(args, QStringLiteral("--version"));
    const QString panelId = takeOption(args, QStringLiteral("--panel-id"));
    if (args.size() != 1 || typeText.isEmpty() || version.isEmpty()) return CliUsage(err);
    const unsigned type = typeText.toUInt();
    if (ExpectedImageLength(type) == 0) throw CliError(QStringLiteral("Unknown panel type %1").arg(typeText));
    const QByteArray passcode = passcodes.passcodeFor(args.first(), err);
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Za-z]{6}$"));
    if (!valid.match(QString::fromLatin1(passcode)).hasMatch()) throw CliError(MessageText(20));

    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    data.PanelType = type;
    data.PanelVersion = version;
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(data.ParData->Length);
    data.Log->Length = 0;
    if (type == ptWLe10 || type == ptWLe15) LayOutParamWLe10(maps, type, version);
    for (TParameter* row : maps.forType(type).Rows()) {
        if (row->DataInfo != data.ParData || row->DataType != dtInteger || row->MinValue <= 0) continue;
        QString lowest = QString::number(row->MinValue);
        for (int item = 1; item <= row->ItemCount; ++item) row->UpdValues(lowest, item, 'W');
    }
    WriteDataFile(data, args.first(), passcode, panelId.isEmpty() ? QStringLiteral("New Panel") : panelId, false);
    out << "Written " << args.first() << '\n';
    return 0;
}

template <int (*Command)(QStringList, QTextStream&, QTextStream&)>
int reportingErrors(QStringList args, QTextStream& out, QTextStream& err)
{
    try {
        return Command(std::move(args), out, err);
    } catch (const CliError& error) {
        err << "vantor-cli: " << error.what() << '\n';
        return 2;
    }
}

const CliCommandRegistration create{{
    "new",
    "  vantor-cli new FILE.srp --type T --version V [--panel-id ID] [--passcode-file F]\n"
    "      A new data file of panel type T and firmware version V, every parameter at its lowest\n"
    "      valid value; the pass code (six letters or digits) is the file's.\n",
    reportingErrors<newCommand>,
}};
const CliCommandRegistration show{{
    "show",
    "  vantor-cli show FILE.srp [--passcode-file F]\n"
    "      Type, model, version, panel ID, image and log of an exported data file.\n",
    reportingErrors<showCommand>,
}};
const CliCommandRegistration get{{
    "get",
    "  vantor-cli get FILE.srp NAME[ITEM]... [--passcode-file F]\n"
    "      Display texts of parameters by map row name (all items without [ITEM]; items from 1).\n",
    reportingErrors<getCommand>,
}};
const CliCommandRegistration set{{
    "set",
    "  vantor-cli set FILE.srp NAME[ITEM]=TEXT... -o OUT.srp [--passcode-file F]\n"
    "      Writes parameters through their own conversion and checks; OUT keeps FILE's pass code.\n",
    reportingErrors<setCommand>,
}};
const CliCommandRegistration diff{{
    "diff",
    "  vantor-cli diff A.srp B.srp [--passcode-file F]\n"
    "      The parameters whose values differ (outside the ranges left out of comparisons).\n"
    "      Exit code 0: no difference, 1: differences.\n",
    reportingErrors<diffCommand>,
}};
const CliCommandRegistration tpl{{
    "template",
    "  vantor-cli template FILE.tpl\n"
    "      Type, version, comment and data lines of a template.\n"
    "  Pass codes are read from --passcode-file F (first line) or asked on the terminal.\n"
    "  Exit codes: 0 done, 1 the files differ (diff), 2 a wrong call or an error.\n",
    reportingErrors<templateCommand>,
}};

} // namespace

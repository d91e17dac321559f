// vantor-cli commands on data files and templates: show, get, set, diff, new, template.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "cli/PasscodeSource.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/TemplateFile.h"
#include "core/ValueAcceptance.h"
#include "core/Versions.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Rules.h"
#include "params/PanelTypes.h"

#include <QFile>
#include <QRegularExpression>
#include <map>

namespace {

struct ParamRef {
    TParameter* param;
    int item;  // 0: all items
};

ParamRef resolve(const OpenFile& file, const QString& wanted)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\w+)(?:\[([0-9]+)\])?$)"));
    const auto match = pattern.match(wanted);
    if (!match.hasMatch()) throw CliError(QStringLiteral("Not a parameter: %1 (NAME or NAME[ITEM])").arg(wanted));
    TParameter* param = file.map().Param(match.captured(1));
    if (!param) throw CliError(QStringLiteral("No parameter %1 in %2").arg(match.captured(1), file.map().objectName()));
    // Besides the parameter image: the values of the type 10/15 form that are packed into it.
    const bool packed = param->DataInfo == file.data.Temp && DerivedRows().contains(param->objectName()) &&
                        (file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15);
    if (param->DataInfo != file.data.ParData && !packed)
        throw CliError(QStringLiteral("%1 is not kept in the parameter image").arg(match.captured(1)));
    if (match.captured(2).isEmpty()) return {param, 0};
    // An index that does not fit an int fails the conversion: refused like any other out of range.
    bool converted = false;
    const int item = match.captured(2).toInt(&converted);
    if (!converted || item < 1 || item > param->ItemCount)
        throw CliError(QStringLiteral("%1: %2 has items 1 to %3").arg(wanted, param->objectName()).arg(param->ItemCount));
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

// ---- show

struct ShowOptions {
    QString file;
    QString passcodeFile;
};

CliExit show(const ShowOptions& options, const CliCall& call)
{
    OpenFile file;
    file.open(options.file, PasscodeSource(options.passcodeFile, call.prompts));
    const TData1& d = file.data;
    call.out << "File:       " << options.file << '\n'
             << "Layout:     "
             << (file.layout.legacy ? QStringLiteral("older layout")
                                    : QStringLiteral("current layout, %1 fields").arg(file.layout.fields.size()))
             << '\n'
             << "Panel type: " << d.PanelType << '\n'
             << "Model:      " << d.PanelModelName << '\n'
             << "Version:    " << d.PanelVersion << '\n'
             << "Panel ID:   " << file.info.panelId << '\n'
             << "Image:      " << file.layout.image.size() << " bytes\n"
             << "Identity:   " << d.Names->bufferSize() << " bytes\n"
             << "Log:        " << d.Log->Length << " records";
    if (d.Log->Length > 0) {
        const QDateTime uploaded = FromMsDosDateTime(d.LogUploadTime.toUInt());
        if (uploaded.isValid()) call.out << ", uploaded " << uploaded.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    call.out << '\n';
    return CliExit::Ok;
}

// ---- get

struct GetOptions {
    QString file;
    QStringList names;  // NAME or NAME[ITEM]
    QString passcodeFile;
};

CliExit get(const GetOptions& options, const CliCall& call)
{
    OpenFile file;
    file.open(options.file, PasscodeSource(options.passcodeFile, call.prompts));
    for (const QString& wanted : options.names) {
        const ParamRef ref = resolve(file, wanted);
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : ref.param->ItemCount); ++item)
            call.out << itemName(*ref.param, item) << '=' << readItem(*ref.param, item) << '\n';
    }
    return CliExit::Ok;
}

// ---- set

struct SetOptions {
    QString file;
    QStringList assignments;  // NAME[ITEM]=TEXT
    QString output;
    QString passcodeFile;
    bool yes = false;  // the answer to the rules' questions
};

// The text to write: refused, with the edit box's message, unless the box would accept it.
QString acceptedText(const TParameter& param, const QString& name, const QString& text, const DifferPeers& peers = {},
                     const QStringList& messages = DefaultParEditMsgs())
{
    const ValueVerdict verdict = AcceptValue(param, text, peers);
    if (!verdict.accepted()) throw CliError(QStringLiteral("%1: %2").arg(name, VerdictText(verdict, messages)));
    return verdict.text;
}

// Writes an accepted text to the item (every item without [ITEM]) through the parameter's own
// conversion; a value-list parameter first selects the line of that name.
void assign(const ParamRef& ref, const QString& text)
{
    TParameter& param = *ref.param;
    for (int line = 0; line < param.GetLookUpList().size(); ++line)
        if (param.GetLookUpName(line) == text) {
            param.LookUpIndex = line;
            break;
        }
    QString value = text;
    for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : param.ItemCount); ++item)
        param.UpdValues(value, item, 'W');
}

// The form of panel types 10 and 15 in the command line: its field rules check and complete
// every assignment as its edit events do.
class FormRules {
public:
    FormRules(OpenFile& file, const SetOptions& options, const CliCall& call)
        : m_ctx{file.maps, file.data, file.formState}, m_options(options), m_call(call)
    {
        m_local = CreateWLe10LocalRows(&m_owner, file.maps);
        m_ctx.local = &m_local;
        m_ctx.languageClass = LanguageClass(file.data, file.maps, file.formState);
    }

    // Checks, writes and follows up one item; a refusal is a CliError with the form's message.
    void assign(const ParamRef& ref, const QString& name, const QString& typed, int item)
    {
        TParameter& param = *ref.param;
        const QString row = param.objectName();
        QString text = ConvertTyped(m_ctx, row, typed);
        const WLe10EditSetup setup = SelectCell(m_ctx, row, item);
        if (!setup.ownCheck) {
            QStringList messages = DefaultParEditMsgs();
            for (auto it = setup.parEditMsgs.begin(); it != setup.parEditMsgs.end(); ++it) messages[it.key()] = it.value();
            text = acceptedText(param, name, text, peers(param, item, setup), messages);
        }
        WLe10Effects effects;
        const auto ask = [this](const QString& question) {
            m_call.out << question << (m_options.yes ? " Yes\n" : " No\n");
            return m_options.yes;
        };
        const WLe10Verdict verdict = BeforeUpdate(m_ctx, row, item, text, ask, effects);
        if (verdict.cancelled)
            throw CliError(verdict.message.isEmpty() ? QStringLiteral("%1: not changed").arg(name)
                                                     : QStringLiteral("%1: %2").arg(name, verdict.message));
        if (!verdict.message.isEmpty()) m_call.out << name << ": " << verdict.message << '\n';
        if (!verdict.storedByRule) ::assign({ref.param, item}, text);
        AfterUpdate(m_ctx, row, item, effects);
        PackDerived(row, m_ctx.data, m_ctx.state);  // a value shown through a scratch row
    }

private:
    // The items an entry must differ from, as the form's editor compares them.
    DifferPeers peers(TParameter& param, int item, const WLe10EditSetup& setup) const
    {
        DifferPeers result;
        result.code = setup.differCode;
        result.prefixRules = true;
        if (!setup.differCode) return result;
        for (int other = 1; other <= param.ItemCount; ++other)
            if (other != item) result.values << readItem(param, other);
        return result;
    }

    QObject m_owner;
    WLe10Context m_ctx;
    WLe10LocalRows m_local;
    const SetOptions& m_options;
    const CliCall& m_call;
};

CliExit set(const SetOptions& options, const CliCall& call)
{
    OpenFile file;
    file.open(options.file, PasscodeSource(options.passcodeFile, call.prompts));
    std::unique_ptr<FormRules> rules;
    if (file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15)
        rules = std::make_unique<FormRules>(file, options, call);
    for (const QString& assignment : options.assignments) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0) throw CliError(QStringLiteral("Not an assignment: %1 (NAME[ITEM]=TEXT)").arg(assignment));
        const QString name = assignment.left(eq), text = assignment.mid(eq + 1);
        const ParamRef ref = resolve(file, name);
        if (!rules) {
            assign(ref, acceptedText(*ref.param, name, text));
            continue;
        }
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : ref.param->ItemCount); ++item)
            rules->assign(ref, name, text, item);
    }
    try {
        // A target that is not a regular file (a device, a pipe, a folder) is refused here.
        WriteDataFile(file.data, options.output, file.passcode, file.info.panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    call.out << "Written " << options.output << '\n';
    return CliExit::Ok;
}

// ---- diff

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

struct DiffOptions {
    QString first, second;
    QString passcodeFile;
};

CliExit diff(const DiffOptions& options, const CliCall& call)
{
    OpenFile a, b;
    OpenComparable(a, options.first, b, options.second, PasscodeSource(options.passcodeFile, call.prompts));
    const QStringList holes = a.data.RangesFor(a.data.PanelVersion, 4) + b.data.RangesFor(b.data.PanelVersion, 4);
    const auto left = valuesOf(a, holes), right = valuesOf(b, holes);
    int differences = 0;
    for (const auto& [name, text] : left) {
        const auto other = right.find(name);
        const QString otherText = other == right.end() ? QStringLiteral("(none)") : other->second;
        if (text == otherText) continue;
        call.out << name << ": \"" << text << "\" | \"" << otherText << "\"\n";
        ++differences;
    }
    for (const auto& [name, text] : right)
        if (!left.count(name)) {
            call.out << name << ": (none) | \"" << text << "\"\n";
            ++differences;
        }
    return differences ? CliExit::FilesDiffer : CliExit::Ok;
}

// ---- new

struct NewOptions {
    QString file;
    QString type;
    QString version;
    QString panelId;
    QString passcodeFile;
};

// A new data file: every parameter of the image at its lowest valid value, the identity memory
// empty (0xFF), no log.
CliExit create(const NewOptions& options, const CliCall& call)
{
    const unsigned type = options.type.toUInt();
    if (ExpectedImageLength(type) == 0) throw CliError(QStringLiteral("Unknown panel type %1").arg(options.type));
    const QByteArray passcode = PasscodeSource(options.passcodeFile, call.prompts).passcodeFor(options.file);
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Za-z]{6}$"));
    if (!valid.match(QString::fromLatin1(passcode)).hasMatch()) throw CliError(MessageText(20));

    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    data.PanelType = type;
    data.PanelVersion = options.version;
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(data.ParData->Length);
    data.Log->Length = 0;
    if (type == ptWLe10 || type == ptWLe15) LayOutParamWLe10(maps, type, options.version);
    // An empty image is valid for most parameters; the others get their lowest valid value.
    for (TParameter* row : maps.forType(type).Rows()) {
        if (row->DataInfo != data.ParData) continue;
        for (int item = 1; item <= row->ItemCount; ++item)
            if (!StoredValueValid(*row, item)) WriteLowestValidValue(*row, item);
    }
    WriteDataFile(data, options.file, passcode, options.panelId.isEmpty() ? QStringLiteral("New Panel") : options.panelId,
                  false);
    call.out << "Written " << options.file << '\n';
    return CliExit::Ok;
}

// ---- template

CliExit showTemplate(const QString& path, const CliCall& call)
{
    TemplateContents contents;
    if (const TemplateRead read = ReadTemplate(path, contents); !read)
        throw CliError(QStringLiteral("%1 %2").arg(TemplateErrorText(path, read.status), read.refusal));
    call.out << "Panel type: " << contents.panelType << '\n'
             << "Version:    " << contents.version << '\n'
             << "Comment:    "
             << QString(contents.comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n            ")) << '\n'
             << "Data:\n";
    QByteArray data = contents.data;
    for (const QByteArray& line : data.replace('\n', '\r').split('\r'))
        if (!line.isEmpty()) call.out << "  " << line << '\n';
    return CliExit::Ok;
}

} // namespace

QByteArray CliPasscodeFor(const QString& passcodeFile, const CliPrompts& prompts, const QString& dataFile)
{
    return PasscodeSource(passcodeFile, prompts).passcodeFor(dataFile);
}

std::vector<CliCommand> FileCommands()
{
    return {
        {"show", "FILE.srp [--passcode-file F]", "Type, model, version, panel ID, image and log of an exported data file.\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 1, 1);
             return show({args[0], call.option(kPasscodeFile)}, call);
         }},
        {"get", "FILE.srp NAME[ITEM]... [--passcode-file F]",
         "Display texts of parameters by map row name (all items without [ITEM]; items from 1).\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, -1);
             return get({args[0], args.mid(1), call.option(kPasscodeFile)}, call);
         }},
        {"set", "FILE.srp NAME[ITEM]=TEXT... -o OUT.srp [--yes] [--passcode-file F]",
         "Writes parameters through their own conversion and checks; OUT keeps FILE's pass code.\n"
         "Panels of types 10 and 15 apply the field rules of their form: a refused value writes nothing,\n"
         "and a question of a rule is answered No unless --yes is given.\n",
         {{QStringLiteral("o"), QStringLiteral("The file written (required)."), QStringLiteral("OUT.srp")},
          {QStringLiteral("yes"), QStringLiteral("Answer Yes to the questions of the field rules.")},
          passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, -1);
             if (call.option("o").isEmpty()) throw CliWrongCall(QStringLiteral("set needs -o OUT.srp"));
             return set({args[0], args.mid(1), call.option("o"), call.option(kPasscodeFile), call.isSet("yes")}, call);
         }},
        {"diff", "A.srp B.srp [--passcode-file F]",
         "The parameters whose values differ (outside the ranges left out of comparisons).\n"
         "Exit code 0: no difference, 1: differences.\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, 2);
             return diff({args[0], args[1], call.option(kPasscodeFile)}, call);
         }},
        {"new", "FILE.srp --type T --version V [--panel-id ID] [--passcode-file F]",
         "A new data file, every parameter at its lowest valid value.\n"
         "Its panel type is T and its firmware version V; the pass code (six letters or digits) is the file's.\n",
         {{QStringLiteral("type"), QStringLiteral("The panel type code (required)."), QStringLiteral("T")},
          {QStringLiteral("version"), QStringLiteral("The firmware version, for example S5.02.06 (required)."), QStringLiteral("V")},
          {QStringLiteral("panel-id"), QStringLiteral("The panel ID kept in the file (else \"New Panel\")."), QStringLiteral("ID")},
          passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 1, 1);
             if (call.option("type").isEmpty() || call.option("version").isEmpty())
                 throw CliWrongCall(QStringLiteral("new needs --type T and --version V"));
             return create({args[0], call.option("type"), call.option("version"), call.option("panel-id"),
                            call.option(kPasscodeFile)},
                           call);
         }},
        {"template", "FILE.tpl", "Type, version, comment and data lines of a template.\n", {},
         [](const CliCall& call) { return showTemplate(CliArguments(call, 1, 1)[0], call); }},
    };
}

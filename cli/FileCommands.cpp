// vantor-cli commands on data files: show, get, set, diff, new.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "cli/PasscodeSource.h"
#include "core/DataFile.h"
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/ReportWalk.h"
#include "core/MessageTexts.h"
#include "core/ProtectedAreas.h"
#include "core/ProgramMaps.h"
#include "core/TemplateFile.h"
#include "core/ValidImage.h"
#include "core/ValueAcceptance.h"
#include "core/Versions.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Rules.h"
#include "core/WLe6Derived.h"
#include "core/WLe6Rules.h"
#include "params/PanelTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <optional>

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
    const bool packed = param->DataInfo == file.data.Temp &&
                        (file.wle6() ? WLe6DerivedRows().contains(param->objectName())
                                     : DerivedRows().contains(param->objectName()) &&
                                           (file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15));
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
    call.out << "File:       " << EscapedForDisplay(options.file) << '\n'
             << "Layout:     "
             << (file.layout.legacy ? QStringLiteral("older layout")
                                    : QStringLiteral("current layout, %1 fields").arg(file.layout.fields.size()))
             << '\n'
             << "Panel type: " << d.PanelType << '\n'
             << "Model:      " << d.PanelModelName << '\n'
             << "Version:    " << EscapedForDisplay(d.PanelVersion) << '\n'
             << "Panel ID:   " << EscapedForDisplay(file.info.panelId) << '\n'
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
    // Each value as the panel's form shows it (its display rules: an HA schedule's weekday digits,
    // a masked pass code), so that get prints what the window and the reports show.
    const ReportForm form = HostedReportForm(file.maps, file.data, file.formState);
    for (const QString& wanted : options.names) {
        const ParamRef ref = resolve(file, wanted);
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : ref.param->ItemCount); ++item)
            call.out << itemName(*ref.param, item) << '=' << EscapedForDisplay(form.valueText(*ref.param, item)) << '\n';
    }
    return CliExit::Ok;
}

// ---- set

struct SetOptions {
    QString file;
    QStringList assignments;  // NAME[ITEM]=TEXT
    QString output;
    QString passcodeFile;
    bool yes = false;    // the answer to the rules' questions
    int lockWait = DefaultLockWaitSeconds;  // seconds to wait for another writer of the output
};

// The field rules of the type 10/15 form, as its edit events apply them.
struct FormRules {
    explicit FormRules(OpenFile& file) : ctx{file.maps, file.data, file.formState}
    {
        local = CreateWLe10LocalRows(&owner, file.maps);
        ctx.local = &local;
        ctx.languageClass = LanguageClass(file.data, file.maps, file.formState);
    }

    QObject owner;
    WLe10Context ctx;
    WLe10LocalRows local;
};

// The field rules of the type 6/11 form.
struct FormRules6 {
    explicit FormRules6(OpenFile& file) : ctx{file.maps, file.data, file.formState}
    {
        ctx.languageClass = WLe6LanguageClass(file.data, file.maps);
    }

    WLe6Context ctx;
};

// What each assigned item holds after its own edit, in the order first assigned.
struct AssignedItem {
    TParameter* param;
    int item;
    QString name;
    QString stored;
};

// Reads every assigned item again as a fresh load of the written image would show it: the
// scratch values of the form spread again from the panel bytes alone. An item that does not hold
// what its edit stored (a value the panel bytes cannot keep, or one a later assignment changed)
// is named; the image is left as it was.
QStringList itemsThatDidNotStick(OpenFile& file, const std::vector<AssignedItem>& assigned)
{
    const bool form = file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15 || file.wle6();
    QByteArray scratch(form && file.data.Temp->hasBuffer() ? file.data.Temp->bufferSize() : 0, '\0');
    const ImageBufferSwap temp(*file.data.Temp, scratch, form && file.data.Temp->hasBuffer());
    if (file.wle6()) SpreadDerivedWLe6(file.data);
    else if (form) SpreadDerived(file.data, file.formState);
    QStringList failures;
    for (const AssignedItem& a : assigned) {
        const QString now = readItem(*a.param, a.item);
        if (now != a.stored)
            failures << QStringLiteral("%1: the file would hold \"%2\", not \"%3\"").arg(a.name, now, a.stored);
    }
    return failures;
}

CliExit set(const SetOptions& options, const CliCall& call)
{
    const auto lock = LockOutput(options.output, options.lockWait);
    OpenFile file;
    file.open(options.file, PasscodeSource(options.passcodeFile, call.prompts));
    std::unique_ptr<FormRules> rules;
    if (file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15) rules = std::make_unique<FormRules>(file);
    std::unique_ptr<FormRules6> rules6;
    if (file.wle6()) rules6 = std::make_unique<FormRules6>(file);
    // The form reminds that the SSL and port settings go together and takes the next attempt;
    // a shell has no second attempt, so --yes stands for having read the reminder.
    if (rules6 && options.yes) file.formState.sslReminderShown = true;
    const auto ask = [&](const QString& question) {
        call.out << question << (options.yes ? " Yes\n" : " No\n");
        return options.yes;
    };
    std::vector<AssignedItem> assigned;
    QStringList notices;
    for (const QString& assignment : options.assignments) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0) throw CliError(QStringLiteral("Not an assignment: %1 (NAME[ITEM]=TEXT)").arg(assignment));
        const QString name = assignment.left(eq), text = assignment.mid(eq + 1);
        const ParamRef ref = resolve(file, name);
        for (int item = ref.item ? ref.item : 1; item <= (ref.item ? ref.item : ref.param->ItemCount); ++item) {
            const QString shownName = ref.item ? name : itemName(*ref.param, item);
            // The form as the earlier assignments of this call left it.
            const FieldAccess access = file.access(*ref.param, item);
            if (!access.shown)
                throw CliError(QStringLiteral("%1: not a field of the form for this panel (type %2, version %3)")
                                   .arg(shownName)
                                   .arg(file.data.PanelType)
                                   .arg(file.data.PanelVersion));
            if (!access.enabled) throw CliError(FieldDisabledText(access, shownName, file.map()) + QStringLiteral("; nothing was written."));
            // A value in an area no download of changes sends goes into the file only when
            // another command sends that area; the user is told which.
            const ItemProtection protection = ProtectionOf(file.data, file.map(), *ref.param, item);
            if (protection.isProtected() && protection.sentBy.isEmpty())
                throw CliError(ProtectedWriteRefusal(shownName, protection) + QStringLiteral("; nothing was written."));
            if (protection.isProtected()) notices << ProtectedWriteNotice(shownName, protection);
            const FieldEditResult result =
                rules6 ? ApplyFieldEdit(&rules6->ctx, *ref.param, item, FieldEdit{.text = text}, ask)
                       : ApplyFieldEdit(rules ? &rules->ctx : nullptr, *ref.param, item, FieldEdit{.text = text}, ask);
            if (!result.written)
                throw CliError(result.message.isEmpty() ? QStringLiteral("%1: not changed").arg(shownName)
                                                        : QStringLiteral("%1: %2").arg(shownName, result.message));
            if (!result.message.isEmpty()) call.out << shownName << ": " << result.message << '\n';
            const QString stored = readItem(*ref.param, item);
            const auto same = [&](const AssignedItem& a) { return a.param == ref.param && a.item == item; };
            if (auto it = std::find_if(assigned.begin(), assigned.end(), same); it != assigned.end())
                it->stored = stored;
            else
                assigned.push_back({ref.param, item, shownName, stored});
        }
    }
    if (const QStringList failures = itemsThatDidNotStick(file, assigned); !failures.isEmpty())
        throw CliError(failures.join(u'\n') + QStringLiteral("\nNothing was written."));
    try {
        // A target that is not a regular file (a device, a pipe, a folder) is refused here.
        WriteDataFile(file.data, options.output, file.passcode, file.info.panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    for (const QString& notice : notices) call.out << notice << '\n';
    call.out << "Written " << options.output << '\n';
    return CliExit::Ok;
}

// ---- diff

// The fields the file's form shows, by "NAME[ITEM]": the same walk as `changes` and the window's
// list of changes, so a value the form shows apart but the panel keeps packed is a field of its
// own name.
std::map<QString, std::pair<QString, int>> shownItems(const OpenFile& file)
{
    std::map<QString, std::pair<QString, int>> items;
    for (const FormField& field : file.walk())
        for (const TParameter* param : field.parameters) {
            const int rows = field.grid ? std::min(field.rows, std::max(1, int(param->ItemCount))) : 1;
            for (int item = 1; item <= rows; ++item) items[itemName(*param, item)] = {param->objectName(), item};
        }
    return items;
}

// The text the file's form shows for an item, or none: no such row or item, no image behind it,
// or an address in the given ranges.
std::optional<QString> valueOf(const OpenFile& file, const ReportForm& form, const QString& row, int item,
                               const QStringList& holes)
{
    TParameter* param = file.map().Param(row);
    if (!param || item > std::max(1, int(param->ItemCount)) || !param->DataInfo || !param->DataInfo->hasBuffer())
        return std::nullopt;
    if (param->DataInfo == file.data.ParData) {
        QByteArray mask;
        if (AddressInAreas(param->GetAddress(item, mask), holes)) return std::nullopt;
    }
    return form.valueText(*param, item);
}

struct DiffOptions {
    QString first, second;
    std::pair<QString, QString> passcodeFiles;
};

// Every field either file's form shows is compared, read in both files.
CliExit diff(const DiffOptions& options, const CliCall& call)
{
    OpenFile a, b;
    OpenComparable(a, options.first, PasscodeSource(options.passcodeFiles.first, call.prompts), b, options.second,
                   PasscodeSource(options.passcodeFiles.second, call.prompts));
    const QStringList holes = a.data.RangesFor(a.data.PanelVersion, 4) + b.data.RangesFor(b.data.PanelVersion, 4);
    std::map<QString, std::pair<QString, int>> items = shownItems(a);
    items.merge(shownItems(b));
    const auto shown = [](const std::optional<QString>& text) {
        return text ? QStringLiteral("\"%1\"").arg(EscapedForDisplay(*text)) : QStringLiteral("(none)");
    };
    const ReportForm formA = HostedReportForm(a.maps, a.data, a.formState);
    const ReportForm formB = HostedReportForm(b.maps, b.data, b.formState);
    int differences = 0;
    for (const auto& [name, ref] : items) {
        const std::optional<QString> left = valueOf(a, formA, ref.first, ref.second, holes);
        const std::optional<QString> right = valueOf(b, formB, ref.first, ref.second, holes);
        if (left == right) continue;
        call.out << name << ": " << shown(left) << " | " << shown(right) << '\n';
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
// empty (0xFF), no log. For panels of types 10 and 15 every field of their form then holds a
// value the form takes, by the form's own rules.
CliExit create(const NewOptions& options, const CliCall& call)
{
    const unsigned type = options.type.toUInt();
    if (ExpectedImageLength(type) == 0) throw CliError(QStringLiteral("Unknown panel type %1").arg(options.type));
    const QString panelId = options.panelId.isEmpty() ? QStringLiteral("New Panel") : options.panelId;
    for (const auto& [what, text] : {std::pair{QStringLiteral("The panel ID"), panelId},
                                     std::pair{QStringLiteral("The version"), options.version}})
        if (const QString refusal = TextNotForDataFile(what, text); !refusal.isEmpty())
            throw CliError(refusal + QStringLiteral("; nothing was written."));
    const QByteArray passcode = PasscodeSource(options.passcodeFile, call.prompts).passcodeFor(options.file);
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Za-z]{6}$"));
    if (!valid.match(QString::fromLatin1(passcode)).hasMatch()) throw CliError(MessageText(20));

    const auto lock = LockOutput(options.file);
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    data.PanelType = type;
    data.PanelVersion = options.version;
    data.SetUpImagesForType();
    data.ParData->allocateBuffer(data.ParData->Length);
    data.Log->Length = 0;
    WLe10State state;
    LoadFormForValidity(maps, data, state);
    WriteLowestValidImage(maps, data, state);
    try {
        WriteDataFile(data, options.file, passcode, panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    call.out << "Written " << options.file << '\n';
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
         "Parameters by map row name, each as the panel's form shows it.\n"
         "Without [ITEM] every item; items count from 1.\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, -1);
             return get({args[0], args.mid(1), call.option(kPasscodeFile)}, call);
         }},
        {"set", "FILE.srp NAME[ITEM]=TEXT... -o OUT.srp [--yes] [--lock-wait S] [--passcode-file F]",
         "Writes parameters through their own conversion and checks; OUT keeps FILE's pass code.\n"
         "Only fields the panel form shows for FILE's panel are set. Panels of types 10, 15, 6 and 11\n"
         "apply the field rules of their form; a question of a rule is answered No unless --yes is given\n"
         "(for types 6 and 11 --yes also stands for the reminder that SSL and the port go together).\n"
         "A value in an area a download of changes does not send is written only where another command\n"
         "sends it (the limited codes, registered numbers, factory data), and set names that command;\n"
         "vantor-cli command sends them (limited-code, registered-numbers, product, sms-centre).\n"
         "A refused value, or one the file would not keep as set, writes nothing. While it runs, set\n"
         "holds the lock OUT.lock; another set of the same OUT waits for it.\n",
         {{QStringLiteral("o"), QStringLiteral("The file written (required)."), QStringLiteral("OUT.srp")},
          {QStringLiteral("yes"), QStringLiteral("Answer Yes to the questions of the field rules.")},
          {QStringLiteral("lock-wait"), QStringLiteral("Seconds to wait for another writer of OUT (default 10)."),
           QStringLiteral("S")},
          passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, -1);
             if (call.option("o").isEmpty()) throw CliWrongCall(QStringLiteral("set needs -o OUT.srp"));
             int lockWait = DefaultLockWaitSeconds;
             if (!call.option("lock-wait").isEmpty()) {
                 bool ok = false;
                 lockWait = call.option("lock-wait").toInt(&ok);
                 if (!ok || lockWait < 0) throw CliWrongCall(QStringLiteral("--lock-wait needs a number of seconds"));
             }
             return set({args[0], args.mid(1), call.option("o"), call.option(kPasscodeFile), call.isSet("yes"), lockWait},
                        call);
         }},
        {"diff", "A.srp B.srp [--passcode-file F [--passcode-file G]]",
         "The fields whose values differ (outside the ranges left out of comparisons).\n"
         "The fields are those the panel form shows for the files' panel, including values it shows\n"
         "apart but keeps packed.\n"
         "One --passcode-file serves both files; given twice, F is A's and G is B's.\n"
         "Exit code 0: no difference, 1: differences.\n",
         {passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, 2);
             return diff({args[0], args[1], PasscodeFilesOfTwo(call)}, call);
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
    };
}

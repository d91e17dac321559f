// vantor-cli commands on templates: template show, new and apply.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "core/ChangeTracking.h"
#include "core/FieldAccess.h"
#include "core/FormFieldWalk.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"

#include <QRegularExpression>

namespace {

const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kMark = QStringLiteral("mark");
const QString kComment = QStringLiteral("comment");
const QString kOutput = QStringLiteral("o");

CliExit show(const QString& path, const CliCall& call)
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

// Marks NAME (every item) or NAME[ITEM] of the file's parameter image.
void mark(TChangeTracker& tracker, const OpenFile& file, const QString& wanted, QTextStream& out)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\w+)(?:\[([0-9]+)\])?$)"));
    const auto match = pattern.match(wanted);
    if (!match.hasMatch()) throw CliError(QStringLiteral("Not a parameter: %1 (NAME or NAME[ITEM])").arg(wanted));
    TParameter* param = file.map().Param(match.captured(1));
    if (!param || param->DataInfo != file.data.ParData)
        throw CliError(QStringLiteral("No parameter %1 in the parameter image").arg(match.captured(1)));
    const int items = std::max(1, int(param->ItemCount));
    // Only what the form takes can be marked: a hidden or disabled field is never sent.
    const auto refusal = [&](int item) {
        const FieldAccess access = file.access(*param, item);
        const QString name = FieldItemName(*param, item);
        if (!access.shown) return QStringLiteral("%1 is not shown on the form for this panel").arg(name);
        return FieldDisabledText(access, name, file.map());
    };
    if (match.captured(2).isEmpty()) {
        QStringList refused;
        for (int item = 1; item <= items; ++item) {
            if (const QString why = refusal(item); !why.isEmpty()) refused << why;
            else tracker.MarkItem(*param, item);
        }
        if (refused.size() == items) throw CliError(refused.join(u'\n') + QStringLiteral("; nothing was marked"));
        for (const QString& why : refused) out << why << "; not marked\n";
        return;
    }
    bool ok = false;
    const int item = match.captured(2).toInt(&ok);
    if (!ok || item < 1 || item > items)
        throw CliError(QStringLiteral("%1: %2 has items 1 to %3").arg(wanted, param->objectName()).arg(items));
    if (const QString why = refusal(item); !why.isEmpty()) throw CliError(why + QStringLiteral("; nothing was written"));
    tracker.MarkItem(*param, item);
}

CliExit create(const QString& output, const CliCall& call)
{
    if (!call.isSet(kFrom)) throw CliWrongCall(QStringLiteral("template new needs --from A.srp"));
    const QStringList marks = call.parser.values(kMark);
    if (marks.isEmpty() == !call.isSet(kTo))
        throw CliWrongCall(QStringLiteral("template new takes either --mark NAME[ITEM]... or --to B.srp"));
    const auto [passcodeA, passcodeB] = PasscodeFilesOfTwo(call);
    OpenFile from, to;
    OpenFile* values = &from;
    if (call.isSet(kTo)) {
        // The differences: B's values wherever B differs from A.
        OpenComparable(from, call.option(kFrom), PasscodeSource(passcodeA, call.prompts), to, call.option(kTo),
                       PasscodeSource(passcodeB, call.prompts));
        values = &to;
        const TDataInfo& image = *from.data.ParData;
        to.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    } else {
        from.open(call.option(kFrom), PasscodeSource(passcodeA, call.prompts));
        const TDataInfo& image = *from.data.ParData;
        from.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    }
    if (!TemplatePanelType(values->data.PanelType))
        throw CliError(QStringLiteral("A template holds panels of types 10, 11 and 15, not %1").arg(values->data.PanelType));
    TChangeTracker tracker(values->data, &values->map(),
                           WalkParameters(HostedFormFieldWalk(values->maps, values->data, values->formState)));
    for (const QString& wanted : marks) mark(tracker, *values, wanted, call.out);
    if (!tracker.CollectChanges(0)) throw CliError(MessageText(58));
    const TemplateContents contents{values->data.PanelType, values->data.PanelVersion, call.option(kComment),
                                    tracker.TemplateDataText().toLatin1()};
    if (!WriteTemplate(output, true, contents, QString(), values->data.PanelModelName))
        throw CliError(QStringLiteral("Cannot write %1").arg(output));
    call.out << "Written " << output << " (" << tracker.ChangeList.size() << " lines)\n";
    return CliExit::Ok;
}

CliExit apply(const QString& templatePath, const QString& dataPath, const CliCall& call)
{
    const QString output = call.option(kOutput);
    if (output.isEmpty()) throw CliWrongCall(QStringLiteral("template apply needs -o OUT.srp"));
    TemplateContents contents;
    if (const TemplateRead read = ReadTemplate(templatePath, contents); !read)
        throw CliError(QStringLiteral("%1 %2").arg(TemplateErrorText(templatePath, read.status), read.refusal));
    OpenFile file;
    file.open(dataPath, PasscodeSource(call.option(kPasscodeFile), call.prompts));
    const unsigned type = file.data.PanelType;
    // A type 11 template serves the panels of the type 6 and 11 form alike.
    if (contents.panelType != type && !(contents.panelType == ptWLess11 && type == ptWLess6))
        throw CliError(QStringLiteral("%1 is a template for panel type %2; %3 holds type %4")
                           .arg(templatePath)
                           .arg(contents.panelType)
                           .arg(dataPath)
                           .arg(type));
    TDataInfo& image = *file.data.ParData;
    const QByteArray before(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    QByteArray bytes = before;
    const TemplateApplied applied = ApplyTemplateLines(bytes, nullptr, contents.data);
    image.setBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    // The form laid out for the image with the whole template in it takes what it shows enabled;
    // every other item the template wrote keeps the file's own value.
    file.layOutForm();
    const QList<RefusedItem> skipped = RevertItemsTheFormRefuses(file.map(), image, before, file.walk(), file.formState);
    try {
        WriteDataFile(file.data, output, file.passcode, file.info.panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    call.out << "Written " << output << " (" << applied.applied << " lines applied";
    if (applied.skipped) call.out << ", " << applied.skipped << " skipped: outside the image or not readable";
    call.out << ")\n";
    for (const RefusedItem& item : skipped) call.out << "Skipped " << item.reason << '\n';
    return skipped.isEmpty() ? CliExit::Ok : CliExit::PartlyApplied;
}

} // namespace

std::vector<CliCommand> TemplateCommands()
{
    return {
        {"template",
         "show FILE.tpl | new OUT.tpl --from A.srp (--mark NAME[ITEM]... | --to B.srp) [--comment TEXT] | "
         "apply FILE.tpl DATA.srp -o OUT.srp",
         "Templates: values for many panels.\n"
         "show: type, version, comment and data lines of a template (also: template FILE.tpl).\n"
         "new: a template of A's values of the marked parameters (NAME: every item), or of B's values\n"
         "  wherever B differs from A; areas the panel keeps are left out.\n"
         "apply: DATA with the template's values, written to OUT (with DATA's pass code); lines outside\n"
         "  the image are skipped.\n"
         "One --passcode-file serves both data files; given twice, the first is A's and the second B's.\n",
         {{kFrom, QStringLiteral("new: the data file whose values are taken (or the base of --to)."), QStringLiteral("A.srp")},
          {kTo, QStringLiteral("new: take B's values where they differ from A's."), QStringLiteral("B.srp")},
          {kMark, QStringLiteral("new: a parameter to take, NAME or NAME[ITEM]; repeatable."), QStringLiteral("NAME")},
          {kComment, QStringLiteral("new: the template's comment."), QStringLiteral("TEXT")},
          {kOutput, QStringLiteral("apply: the data file written."), QStringLiteral("OUT.srp")},
          passcodeFileOption()},
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 1, 3);
             const QString verb = args[0];
             if (verb == QLatin1String("show")) return show(CliArguments(call, 2, 2)[1], call);
             if (verb == QLatin1String("new")) return create(CliArguments(call, 2, 2)[1], call);
             if (verb == QLatin1String("apply")) {
                 const QStringList a = CliArguments(call, 3, 3);
                 return apply(a[1], a[2], call);
             }
             return show(CliArguments(call, 1, 1)[0], call);  // template FILE.tpl
         }},
    };
}

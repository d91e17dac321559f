// vantor-cli commands on templates: template show, new and apply.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "core/ChangeTracking.h"
#include "core/FieldAccess.h"
#include "core/FormFieldWalk.h"
#include "core/ProtectedAreas.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"

#include <QRegularExpression>

namespace {

const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kMark = QStringLiteral("mark");
const QString kComment = QStringLiteral("comment");
const QString kOutput = QStringLiteral("o");

// Fails with the read status text and the refusal when ReadTemplate reports a failure; otherwise
// it prints the header fields, the comment and the data lines escaped for display, and returns Ok.
CliExit show(const QString& path, const CliCall& call)
{
    TemplateContents contents;
    if (const TemplateRead read = ReadTemplate(path, contents); !read)
        throw CliError(QStringLiteral("%1 %2").arg(TemplateErrorText(path, read.status), read.refusal));
    call.out << "Panel type: " << contents.panelType << '\n'
             << "Version:    " << EscapedForDisplay(contents.version) << '\n'
             << "Comment:    ";
    // The comment's lines are shown one under the other; nothing else of the file is let through.
    const QStringList commentLines = contents.comment.split(QStringLiteral("\r\n"));
    // Lines after the first are indented by twelve spaces, the width of "Comment:    ", so a
    // comment a CRLF b prints b straight under a.
    for (qsizetype i = 0; i < commentLines.size(); ++i)
        call.out << (i ? QStringLiteral("\n            ") : QString()) << EscapedForDisplay(commentLines[i]);
    call.out << '\n' << "Data:\n";
    // replace works in place, so it runs on this copy. Turning LF into CR lets one split on CR
    // cover CR, LF and CRLF endings, and the empty piece a CRLF leaves is skipped: A=1 CRLF B=2
    // splits into A=1, an empty piece and B=2.
    QByteArray data = contents.data;
    for (const QByteArray& line : data.replace('\n', '\r').split('\r'))
        if (!line.isEmpty()) call.out << "  " << EscapedForDisplay(QString::fromLatin1(line)) << '\n';
    return CliExit::Ok;
}

// Why NAME[ITEM] may not be marked because it lies in an area no download of changes sends (the
// template would carry what a panel never receives from it); empty when it may.
QString protectedRefusal(const OpenFile& file, const TParameter& param, int item, const QString& shownName)
{
    const ItemProtection protection = ProtectionOf(file.data, file.map(), param, item);
    if (!protection.isProtected()) return {};
    return QStringLiteral("%1 cannot be marked: it lies in %2, which a download of changes does not send%3")
        .arg(shownName, protection.area,
             protection.sentBy.isEmpty() ? QString() : QStringLiteral(" (%1 sends it)").arg(protection.sentBy));
}

// Marks NAME (every item the form takes; the others are named on `out`) or NAME[ITEM] of the
// file's parameter image; returns the parameter.
TParameter* mark(TChangeTracker& tracker, const OpenFile& file, const QString& wanted, QTextStream& out)
{
    // Compiled once. It captures the name and the optional item index, so Speed[3] gives Speed and
    // 3, while Speed leaves the second capture empty.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\w+)(?:\[([0-9]+)\])?$)"));
    const auto match = pattern.match(wanted);
    if (!match.hasMatch()) throw CliError(QStringLiteral("Not a parameter: %1 (NAME or NAME[ITEM])").arg(wanted));
    // The name must resolve in the file's map and belong to the parameter image itself; a
    // parameter of another data block is reported as not found.
    TParameter* param = file.map().Param(match.captured(1));
    if (!param || param->DataInfo != file.data.ParData)
        throw CliError(QStringLiteral("No parameter %1 in the parameter image").arg(match.captured(1)));
    // An ItemCount of 0 is treated as one item, so a parameter without items is item 1.
    const int items = std::max(1, int(param->ItemCount));
    // Only what the form takes and a download of changes sends can be marked: a hidden or disabled
    // field is never sent, nor is a value in an area the panel keeps.
    const auto refusal = [&](int item) {
        // A single-item parameter named without an index is reported as typed; otherwise each item
        // gets its own item name.
        const QString name = items == 1 && match.captured(2).isEmpty() ? wanted : FieldItemName(*param, item);
        // Checks run in this order and the first reason found wins: protected area, then hidden
        // field, then disabled field. An empty result means the item may be marked.
        if (const QString why = protectedRefusal(file, *param, item, name); !why.isEmpty()) return why;
        const FieldAccess access = file.access(*param, item);
        if (!access.shown) return QStringLiteral("%1 is not shown on the form for this panel").arg(name);
        return FieldDisabledText(access, name, file.map());
    };
    // Without an index every item is tried. Markable items are marked and refused ones are only
    // reported: with 3 items and item 2 hidden, items 1 and 3 are marked and one not-marked line
    // is printed.
    if (match.captured(2).isEmpty()) {
        QStringList refused;
        for (int item = 1; item <= items; ++item) {
            if (const QString why = refusal(item); !why.isEmpty()) refused << why;
            else tracker.MarkItem(*param, item);
        }
        // The command fails only when every item is refused, and then no item was marked.
        if (refused.size() == items) throw CliError(refused.join(u'\n') + QStringLiteral("; nothing was marked. Nothing was written."));
        for (const QString& why : refused) out << why << "; not marked\n";
        return param;
    }
    bool ok = false;
    const int item = match.captured(2).toInt(&ok);
    // toInt also fails on an index too large for int, so an overflowing index lands here, as do 0
    // and any index past the count.
    if (!ok || item < 1 || item > items)
        throw CliError(QStringLiteral("%1: %2 has items 1 to %3").arg(wanted, param->objectName()).arg(items));
    // A refused explicit item ends the whole command, unlike the NAME form, which only reports
    // refusals.
    if (const QString why = refusal(item); !why.isEmpty()) throw CliError(why + QStringLiteral(". Nothing was written."));
    tracker.MarkItem(*param, item);
    return param;
}

CliExit create(const QString& output, const CliCall& call)
{
    if (!call.isSet(kFrom)) throw CliWrongCall(QStringLiteral("template new needs --from A.srp"));
    const QStringList marks = call.parser.values(kMark);
    // Exactly one of --mark and --to must be given. With both, false equals false, and with
    // neither, true equals true, so either case throws.
    if (marks.isEmpty() == !call.isSet(kTo))
        throw CliWrongCall(QStringLiteral("template new takes either --mark NAME[ITEM]... or --to B.srp"));
    const auto [passcodeA, passcodeB] = PasscodeFilesOfTwo(call);
    OpenFile from, to;
    // values is the file whose data goes into the template: A for marks, B for a comparison.
    OpenFile* values = &from;
    if (call.isSet(kTo)) {
        // The differences: B's values wherever B differs from A.
        OpenComparable(from, call.option(kFrom), PasscodeSource(passcodeA, call.prompts), to, call.option(kTo),
                       PasscodeSource(passcodeB, call.prompts));
        values = &to;
        const TDataInfo& image = *from.data.ParData;
        // B's reference is A's parameter image, so the changes the tracker collects are measured
        // against A.
        to.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    } else {
        from.open(call.option(kFrom), PasscodeSource(passcodeA, call.prompts));
        const TDataInfo& image = *from.data.ParData;
        // With marks only, the reference is A's own image, so no byte differs from it.
        from.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    }
    // Data of panel type 6 maps to a type 11 template. A type whose template type is not accepted
    // is refused before anything is written.
    const unsigned templateType = TemplateTypeOfData(values->data.PanelType);
    if (!TemplatePanelType(templateType))
        throw CliError(QStringLiteral("A template holds panels of types 10, 11 and 15, not %1").arg(values->data.PanelType));
    QList<TParameter*> fields = WalkParameters(values->walk());
    QList<TParameter*> marked;
    {
        // This tracker lives only for the marking, so it is gone before the collecting tracker is
        // built over the same data.
        TChangeTracker marking(values->data, &values->map(), fields);
        for (const QString& wanted : marks) marked << mark(marking, *values, wanted, call.out);
    }
    // A marked parameter is taken whole, with its own length, even where the form does not walk
    // it: otherwise only the changed bits of its first byte would go into the template.
    TChangeTracker tracker(values->data, &values->map(), fields + marked);
    // A false result ends the command with the program's numbered message, and no file is written.
    if (!tracker.CollectChanges(0)) throw CliError(MessageText(58));
    const TemplateContents contents{templateType, values->data.PanelVersion, call.option(kComment),
                                    tracker.TemplateDataText().toLatin1()};
    if (const OutputTarget target = CheckOutputPath(output); !target)
        throw CliError(QStringLiteral("Cannot write %1: %2").arg(output, target.problem));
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
    // The lock on OUT is taken only after the template reads well and before the data file is
    // opened. It waits as long as LockWaitSeconds allows.
    const auto lock = LockOutput(output, LockWaitSeconds(call));
    OpenFile file;
    file.open(dataPath, PasscodeSource(call.option(kPasscodeFile), call.prompts));
    // A template of another panel type or version class is refused before any byte changes.
    if (const QString refusal =
            TemplateFitRefusal(contents.panelType, contents.version, file.data.PanelType, file.data.PanelVersion);
        !refusal.isEmpty())
        throw CliError(QStringLiteral("%1 does not fit %2: %3. Nothing was written.").arg(templatePath, dataPath, refusal));
    TDataInfo& image = *file.data.ParData;
    // before keeps the file's original image for reverting refused items later. The template is
    // applied to the copy in bytes, so the image stays untouched if no line applies.
    const QByteArray before(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    QByteArray bytes = before;
    const TemplateApplied applied =
        ApplyTemplateLines(bytes, nullptr, contents.data, file.data.RangesFor(file.data.PanelVersion, 1));
    const QStringList notApplied = SkippedLinesText(applied, WalkParameters(file.walk()), file.map().Rows(), file.data);
    for (const QString& text : notApplied) call.err << "vantor-cli: " << text << '\n';
    // With no line applied, the image was never replaced and no file is written; the exit is
    // PartlyDone.
    if (applied.applied == 0) {
        call.err << "vantor-cli: no line of " << templatePath << " was applied; nothing was written.\n";
        return CliExit::PartlyDone;
    }
    // The image must hold the templated bytes before the form is laid out, or the revert step
    // would judge the old values.
    image.setBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    // The form laid out for the image with the whole template in it takes what it shows enabled;
    // every other item the template wrote keeps the file's own value.
    file.layOutForm();
    const QList<RefusedItem> skipped = RevertItemsTheFormRefuses(file.map(), image, before, file.walk(), file.formState);
    try {
        // The file is written with the data file's own pass code and panel id. A file error
        // becomes a CliError, so it is reported like the others.
        WriteDataFile(file.data, output, file.passcode, file.info.panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    call.out << "Written " << output << " (" << applied.applied << " lines applied";
    if (applied.skipped) call.out << ", " << applied.skipped << " not applied";
    call.out << ")\n";
    for (const RefusedItem& item : skipped) call.out << "Skipped " << item.reason << '\n';
    // Any unapplied template line or any reverted item makes the result PartlyDone, even though
    // the file was written.
    return applied.skipped || !skipped.isEmpty() ? CliExit::PartlyDone : CliExit::Ok;
}

} // namespace

std::vector<CliCommand> TemplateCommands()
{
    return {
        {"template",
         "show FILE.tpl | new OUT.tpl --from A.srp (--mark NAME[ITEM]... | --to B.srp) [--comment TEXT] | "
         "apply FILE.tpl DATA.srp -o OUT.srp [--lock-wait S]",
         "Templates: values for many panels.\n"
         "show: type, version, comment and data lines of a template (also: template FILE.tpl).\n"
         "new: a template of A's values of the marked parameters (NAME: every item), or of B's values\n"
         "  wherever B differs from A; areas the panel keeps are left out, and a mark there is refused.\n"
         "  Data of type 6 makes a type 11 template.\n"
         "apply: DATA with the template's values, written to OUT (with DATA's pass code). The template must\n"
         "  be of DATA's panel type (a type 11 template also serves type 6) and version class. Lines outside\n"
         "  the image, or inside an area no download of changes sends, are not applied and are named;\n"
         "  then the exit code is 1. It holds the lock OUT.lock while it runs, as set does.\n"
         "One --passcode-file serves both data files; given twice, the first is A's and the second B's.\n",
         {{kFrom, QStringLiteral("new: the data file whose values are taken (or the base of --to)."), QStringLiteral("A.srp")},
          {kTo, QStringLiteral("new: take B's values where they differ from A's."), QStringLiteral("B.srp")},
          {kMark, QStringLiteral("new: a parameter to take, NAME or NAME[ITEM]; repeatable."), QStringLiteral("NAME")},
          {kComment, QStringLiteral("new: the template's comment."), QStringLiteral("TEXT")},
          {kOutput, QStringLiteral("apply: the data file written."), QStringLiteral("OUT.srp")},
          LockWaitOption(),
          passcodeFileOption()},
         [](const CliCall& call) {
             // At most three arguments are taken overall; each verb then checks its own exact
             // count: two for show and new, three for apply.
             const QStringList args = CliArguments(call, 1, 3);
             const QString verb = args[0];
             if (verb == QLatin1String("show")) return show(CliArguments(call, 2, 2)[1], call);
             if (verb == QLatin1String("new")) return create(CliArguments(call, 2, 2)[1], call);
             if (verb == QLatin1String("apply")) {
                 const QStringList a = CliArguments(call, 3, 3);
                 return apply(a[1], a[2], call);
             }
             // Any other first argument is taken as the template path itself, which must then be
             // the only argument.
             return show(CliArguments(call, 1, 1)[0], call);  // template FILE.tpl
         }},
    };
}

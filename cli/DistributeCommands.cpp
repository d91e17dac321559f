// vantor-cli distribute: one set of items (a template's marked items, or the changes from one
// data file to another) sent to many panels, several at a time, with a progress line, a journal
// that makes a stopped run resumable, and a report of what happened to each panel.
#include "cli/InterruptGuard.h"
#include "cli/CsvText.h"
#include "cli/OpenFile.h"
#include "cli/ServiceAccess.h"
#include "core/ChangeTracking.h"
#include "core/FleetItems.h"
#include "core/SaveFile.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"
#include "core/Versions.h"
#include "service/AccountRequests.h"
#include "service/FleetDistribution.h"
#include "service/PanelUpload.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <unistd.h>

namespace {

// The range that jobsOption enforces on --jobs: without the option 4 panels are sent to at a time,
// and 32 is the most it takes.
constexpr int DefaultJobs = 4;
constexpr int MostJobs = 32;

const QString kBase = QStringLiteral("base");
const QString kPanel = QStringLiteral("panel");
const QString kGroup = QStringLiteral("group");
const QString kJobs = QStringLiteral("jobs");
const QString kJournal = QStringLiteral("journal");
const QString kReport = QStringLiteral("report");
const QString kYes = QStringLiteral("yes");

// A copy of the image's bytes; empty when the image has no buffer.
QByteArray bytesOf(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

// The items and what sending them would change on a panel that asks first.
struct BuiltItems {
    // The panel type, version, changed items and the whole current image, as built once and sent
    // to every panel.
    TFleetItems items;
    bool identityChanged = false;  // the panel's ID or password
    bool addressChanged = false;   // the panel's ID or IP address
};

// The items that `file` holds against its reference, walked over the fields its form shows.
BuiltItems collectItems(OpenFile& file)
{
    // The tracker walks the fields the laid-out form shows; a message left in LastMessage ends the
    // command as a refusal.
    TChangeTracker tracker(file.data, &file.map(), WalkParameters(file.walk()));
    tracker.CollectChanges(0);
    if (!tracker.LastMessage.isEmpty()) throw CliError(tracker.LastMessage);
    return {{file.data.PanelType, file.data.PanelVersion, tracker.Items, bytesOf(*file.data.ParData)},
            file.identityEdited(),
            file.addressEdited()};
}

// A template's marked items, as the window sends them in template mode: the template's values
// over an empty image, each marked in the reference.
BuiltItems templateItems(const QString& path, OpenFile& file)
{
    TemplateContents contents;
    if (const TemplateRead read = ReadTemplate(path, contents); !read)
        throw CliError(QStringLiteral("%1 %2").arg(TemplateErrorText(path, read.status), read.refusal));
    // Type and version are set before the images are set up, so the images take the size of the
    // template's type before its values are applied.
    file.data.PanelType = contents.panelType;
    file.data.PanelVersion = contents.version;
    file.data.SetUpImagesForType();
    ApplyTemplateToData(file.maps, file.data, contents.data);
    // The form is laid out before collecting, since the walk follows the form's fields.
    file.layOutForm();
    BuiltItems built = collectItems(file);
    // An empty template is a refusal here, whereas empty changes from BASE to FILE reach
    // distribute, which prints message 58 and exits 0.
    if (built.items.Items.isEmpty()) throw CliError(QStringLiteral("%1: %2").arg(path, MessageText(21)));
    return built;
}

// The changes that turn BASE into FILE, as a download from FILE to a panel holding BASE sends them.
BuiltItems changeItems(const QString& path, const QString& basePath, const CliCall& call, OpenFile& file)
{
    // BASE and FILE each take their own pass code source, from the two pass code files of the call
    // or from the prompts.
    OpenFile base;
    const auto [passcodeBase, passcodeFile] = PasscodeFilesOfTwo(call);
    OpenComparable(base, basePath, PasscodeSource(passcodeBase, call.prompts), file, path,
                   PasscodeSource(passcodeFile, call.prompts));
    // Both files must be of one version class and hold images of one size; only then is BASE's
    // image set as FILE's reference, against which collectItems collects the items.
    if (VersionClass(base.data.PanelType, base.data.PanelVersion) != VersionClass(file.data.PanelType, file.data.PanelVersion))
        throw CliError(QStringLiteral("%1 and %2 are of different version classes").arg(basePath, path));
    if (!base.data.ParData->hasBuffer() || base.data.ParData->bufferSize() != file.data.ParData->bufferSize())
        throw CliError(QStringLiteral("%1 and %2 hold images of different sizes").arg(basePath, path));
    file.data.ReferenceImage = bytesOf(*base.data.ParData);
    return collectItems(file);
}

// The questions the window asks before such a distribution: answered by --yes, else asked on the
// terminal. False (with the reason on err) when one is not answered Yes.
bool confirmed(const BuiltItems& built, const CliCall& call)
{
    // At most two questions, the address one first; the first one not answered Yes stops the
    // command with nothing sent.
    QList<int> questions;
    if (built.addressChanged) questions << 34;
    if (built.identityChanged) questions << 35;
    // --yes answers every question, so none is asked.
    if (call.isSet(kYes)) return true;
    for (const int number : questions) {
        const QString text = MessageText(number).replace(u'\r', u'\n');
        // Without a confirm prompt (no terminal) there is no answer, and the text points to --yes;
        // a No only says that nothing was sent.
        const std::optional<bool> answer = call.prompts.confirm ? call.prompts.confirm(text) : std::nullopt;
        if (answer && *answer) continue;
        call.err << "vantor-cli: " << text << '\n'
                 << (answer ? "vantor-cli: nothing was sent.\n" : "vantor-cli: nothing was sent; give --yes to proceed.\n");
        return false;
    }
    return true;
}

// The target's refusal is worked out from the items against the panel's type and version as
// listed; a refused panel is skipped in the run with that reason.
TDistributionTarget targetOf(const TCPListNode& node, const TFleetItems& items)
{
    const TUploadEntry entry = TUploadEntry::FromNode(node);
    TDistributionTarget target{entry.CPID, DetectPanelType(entry.TypeText), VersionFromListText(entry.ListVersion), {}};
    target.Refusal = DistributionRefusal(items, target.PanelType, target.PanelVersion, USEdition);
    return target;
}

// The panels chosen on the command line, each once, in the order given or listed.
std::optional<std::vector<TDistributionTarget>> chooseTargets(TAccountService& service, const ServiceOptions& options,
                                                              const TFleetItems& items, const CliCall& call)
{
    // Each CPID is kept once in the order first given: --panel A --panel B --panel A gives A, B.
    std::vector<TDistributionTarget> targets;
    QSet<QString> seen;
    const QStringList panels = call.parser.values(kPanel);
    if (!panels.isEmpty()) {
        for (const QString& cpid : panels) {
            if (seen.contains(cpid)) continue;
            seen.insert(cpid);
            // An ID that is not acceptable becomes a target with type 0 and a reason, so it is
            // reported as skipped rather than ending the command.
            if (!IsAcceptableCPID(cpid)) {
                targets.push_back({cpid, 0, {}, QStringLiteral("not a panel ID")});
                continue;
            }
            const std::optional<TCPListNode> node = FindPanel(service, cpid);
            if (node) {
                targets.push_back(targetOf(*node, items));
                continue;
            }
            // A panel the account does not reach is skipped; a request that failed (the account,
            // the service) ends the command.
            if (!service.LastAccountError.startsWith(QStringLiteral("No panel "))) return std::nullopt;
            targets.push_back({cpid, 0, {}, QStringLiteral("not in the account's directory")});
        }
        return targets;
    }
    // The group is set on the service's find choices before listing, so every page listed comes
    // from it.
    if (call.isSet(kGroup)) {
        service.FindChoices.GroupIndex = 1;
        service.FindChoices.GroupText = call.option(kGroup);
    }
    // The pages arrive one after another; a panel listed twice is taken once. False when the
    // listing failed.
    const bool listed = ForEachPanelPage(service, options, call.err, [&](const std::vector<TCPListNode>& nodes) {
        for (const TCPListNode& node : nodes)
            if (!seen.contains(node.Text)) {
                seen.insert(node.Text);
                targets.push_back(targetOf(node, items));
            }
    });
    if (!listed) return std::nullopt;
    return targets;
}

// Only a stream on a QFile whose handle is a terminal counts; a string, pipe or file stream gets
// one line per panel.
bool isTerminal(QTextStream& stream)
{
    const auto* file = qobject_cast<QFile*>(stream.device());
    return file && file->handle() >= 0 && isatty(file->handle());
}

QString stateText(TDistributionState state)
{
    switch (state) {
    case TDistributionState::Sent: return QStringLiteral("sent");
    case TDistributionState::AlreadySent: return QStringLiteral("already sent");
    case TDistributionState::Failed: return QStringLiteral("failed");
    case TDistributionState::Skipped: return QStringLiteral("skipped");
    case TDistributionState::Cancelled: return QStringLiteral("not started");
    case TDistributionState::Unknown: return QStringLiteral("unknown");
    }
    // Reached only for a value outside the enumerators: an empty text.
    return {};
}

// A panel the journal already records as sent counts as a success, as one sent now does.
bool succeeded(const TDistributionOutcome& outcome)
{
    return outcome.State == TDistributionState::Sent || outcome.State == TDistributionState::AlreadySent;
}

// The progress of the distribution on err: one line rewritten in place on a terminal, else a line
// per panel.
class Progress {
public:
    Progress(QTextStream& err, size_t total) : m_err(err), m_total(total), m_terminal(isTerminal(err)) {}

    // Cancelled panels count neither as sent nor as not sent. On a terminal "\r" goes back to the
    // line's start and "\x1b[K" clears what a longer earlier line left behind; off a terminal
    // cancelled panels print nothing.
    void ended(const TDistributionOutcome& outcome, size_t finished)
    {
        if (!succeeded(outcome) && outcome.State != TDistributionState::Cancelled) ++m_notSent;
        if (m_terminal) {
            m_err << "\rDistribute: " << finished << '/' << m_total << " panels, " << m_notSent << " not sent (last "
                  << EscapedForDisplay(outcome.CPID) << ")\x1b[K";
        } else if (outcome.State != TDistributionState::Cancelled) {
            m_err << '[' << finished << '/' << m_total << "] " << EscapedForDisplay(outcome.CPID) << ": " << stateText(outcome.State);
            if (!outcome.Reason.isEmpty()) m_err << ": " << EscapedForDisplay(outcome.Reason);
            m_err << '\n';
        }
        m_err.flush();
    }
    void close()
    {
        // Ends the rewritten line, so the summary starts on its own line; with no panels nothing
        // was written to end.
        if (m_terminal && m_total > 0) m_err << '\n';
        m_err.flush();  // before the summary on the standard output
    }

private:
    QTextStream& m_err;
    size_t m_total;
    bool m_terminal;
    size_t m_notSent = 0;
};

// The report of the run: CSV (CPID, outcome, reason) or, for a name ending in .json, an array of
// objects with those members.
void writeReport(const QString& path, const std::vector<TDistributionTarget>& targets,
                 const std::vector<TDistributionOutcome>& outcomes)
{
    // Outcome i is written with target i, so the outcomes must come in the order of the targets.
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        QJsonArray rows;
        for (size_t i = 0; i < outcomes.size(); ++i)
            rows.append(QJsonObject{{QStringLiteral("cpid"), outcomes[i].CPID},
                                    {QStringLiteral("type"), int(targets[i].PanelType)},
                                    {QStringLiteral("version"), targets[i].PanelVersion},
                                    {QStringLiteral("outcome"), stateText(outcomes[i].State)},
                                    {QStringLiteral("reason"), outcomes[i].Reason}});
        bytes = QJsonDocument(rows).toJson();
    } else {
        // The header row, then one row per panel: the type as a bare number, every text through
        // CsvField.
        bytes = "cpid,type,version,outcome,reason\n";
        for (size_t i = 0; i < outcomes.size(); ++i)
            bytes += CsvField(outcomes[i].CPID) + ',' + QByteArray::number(targets[i].PanelType) + ','
                     + CsvField(targets[i].PanelVersion) + ',' + CsvField(stateText(outcomes[i].State)) + ','
                     + CsvField(outcomes[i].Reason) + '\n';
    }
    QString error;
    // A report that cannot be written ends the command as a refusal after the summary has been
    // printed.
    if (!WriteWholeFile(path, bytes, &error)) throw CliError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

// No --jobs gives 4; "--jobs 8" gives 8; "--jobs 0", "--jobs 33" or "--jobs x" is a wrong call.
int jobsOption(const CliCall& call)
{
    if (!call.isSet(kJobs)) return DefaultJobs;
    bool ok = false;
    const int jobs = call.option(kJobs).toInt(&ok);
    if (!ok || jobs < 1 || jobs > MostJobs)
        throw CliWrongCall(QStringLiteral("--jobs takes a number from 1 to %1").arg(MostJobs));
    return jobs;
}

// Either --panel alone or any mix of --filter, --group and --online; neither, or both kinds, is a
// wrong call.
void checkSelection(const CliCall& call)
{
    const bool panels = call.isSet(kPanel);
    const bool listed = call.isSet(QStringLiteral("filter")) || call.isSet(kGroup) || call.isSet(QStringLiteral("online"));
    if (!panels && !listed) throw CliWrongCall(QStringLiteral("distribute needs --panel CPID..., --filter TEXT, --group G or --online"));
    if (panels && listed) throw CliWrongCall(QStringLiteral("--panel names the panels; it does not go with --filter, --group or --online"));
}

CliExit distribute(const CliCall& call)
{
    // URL and the template or data file.
    const QStringList args = CliArguments(call, 2, 2);
    const ServiceOptions options{args[0], call.option(QStringLiteral("user")), call.option(QStringLiteral("filter")),
                                 call.option(QStringLiteral("cafile")), call.isSet(QStringLiteral("online"))};
    if (options.user.isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
    checkSelection(call);
    const int jobs = jobsOption(call);
    const QString source = args[1];
    // The file's suffix decides: "a.tpl" with --base and "a.srp" without it both make the two
    // sides equal and are wrong calls.
    const bool fromTemplate = source.endsWith(QStringLiteral(".tpl"), Qt::CaseInsensitive);
    if (fromTemplate == call.isSet(kBase))
        throw CliWrongCall(QStringLiteral("distribute takes TEMPLATE.tpl, or FILE.srp with --base BASE.srp"));

    OpenFile file;
    const BuiltItems built =
        fromTemplate ? templateItems(source, file) : changeItems(source, call.option(kBase), call, file);
    // Nothing to send ends the command before the service is reached.
    if (built.items.Items.isEmpty()) {
        call.out << MessageText(58) << '\n';
        return CliExit::Ok;
    }
    if (!confirmed(built, call)) return CliExit::Refused;

    // The journal is opened with the fingerprint of these items; a refusal text it returns ends
    // the command before the service is reached.
    const QString fingerprint = FleetItemsFingerprint(built.items);
    std::unique_ptr<TDistributionJournal> journal;
    if (call.isSet(kJournal)) {
        journal = std::make_unique<TDistributionJournal>();
        if (const std::optional<QString> refusal = journal->Open(call.option(kJournal), fingerprint))
            throw CliError(*refusal);
    }

    TAccountService service;
    if (!ConnectService(options, call, service)) return CliExit::ServiceFailed;
    const std::optional<std::vector<TDistributionTarget>> targets = chooseTargets(service, options, built.items, call);
    // A failed listing or lookup is reported through the service's error, exit code 1.
    if (!targets) return ServiceFailure(service, call);

    // The items and the first 16 characters of their fingerprint go to out and are flushed before
    // the progress starts on err.
    for (const TDownloadItem& item : built.items.Items) call.out << item.Line() << '\n';
    call.out << "Items: " << built.items.Items.size() << " for type " << built.items.PanelType << " version "
             << built.items.PanelVersion << " (" << fingerprint.left(16) << ")\n";
    call.out.flush();
    const TDistributionSettings settings{service.Connection, PanelPasscodeOf(call), jobs};
    Progress progress(call.err, targets->size());
    std::vector<TDistributionOutcome> outcomes;
    {
        // The guard is scoped to the distribution alone: the first Ctrl+C or SIGTERM stops new
        // panels, the second gives up the running ones.
        const InterruptGuard interrupts;
        outcomes = DistributeToPanels(settings, built.items, *targets, journal.get(), InterruptGuard::Interrupted(),
                                      InterruptGuard::InterruptedTwice(),
                                      [&](const TDistributionOutcome& outcome, size_t finished) { progress.ended(outcome, finished); });
    }
    // Called after the guard is gone, ending the progress before the summary on out.
    progress.close();

    QMap<TDistributionState, int> counts;
    QStringList notSent;
    for (const TDistributionOutcome& outcome : outcomes) {
        ++counts[outcome.State];
        // Failed, skipped and unknown panels are listed as not sent; cancelled ones were never
        // started.
        if (!succeeded(outcome) && outcome.State != TDistributionState::Cancelled)
            notSent << QStringLiteral("  %1: %2: %3").arg(EscapedForDisplay(outcome.CPID), stateText(outcome.State),
                                                          EscapedForDisplay(outcome.Reason));
    }
    call.out << "Sent to " << counts.value(TDistributionState::Sent) << " of " << outcomes.size() << " panels";
    if (const int already = counts.value(TDistributionState::AlreadySent)) call.out << " (" << already << " already sent before)";
    call.out << "; " << counts.value(TDistributionState::Failed) << " failed, " << counts.value(TDistributionState::Skipped)
             << " skipped\n";
    if (!notSent.isEmpty()) call.err << "Not sent: " << notSent.size() << " panels\n" << notSent.join(u'\n') << '\n';
    // The report comes after the summary, so that a report that cannot be written loses nothing of it.
    if (call.isSet(kReport)) writeReport(call.option(kReport), *targets, outcomes);
    // Unknown panels count both as not sent and as stopped. With 10 panels, 7 sent, 1 failed and 2
    // cancelled, the exit code is 130, not 1.
    const int stopped = counts.value(TDistributionState::Cancelled) + counts.value(TDistributionState::Unknown);
    if (stopped > 0) {
        call.err << "vantor-cli: interrupted; " << stopped << " panels not sent"
                 << (journal ? "; run again with the same journal to go on\n" : "\n");
        return CliExit::Interrupted;
    }
    // 0 only when every panel was sent to now or before; one skipped panel is enough for 1.
    return notSent.isEmpty() ? CliExit::Ok : CliExit::ServiceFailed;
}

QList<QCommandLineOption> distributeOptionList()
{
    // The service options (user, filter, online, cafile) come first, then those of distribute
    // alone.
    QList<QCommandLineOption> options = ServiceOptionList();
    options << QCommandLineOption(kBase, QStringLiteral("With FILE.srp: send the changes that turn BASE into FILE."), QStringLiteral("BASE.srp"))
            << QCommandLineOption(kPanel, QStringLiteral("A panel to send to; repeatable."), QStringLiteral("CPID"))
            << QCommandLineOption(kGroup, QStringLiteral("The panels of group G and its subgroups."), QStringLiteral("G"))
            << QCommandLineOption(kJobs, QStringLiteral("Panels sent to at a time (1 to %1, default %2).").arg(MostJobs).arg(DefaultJobs),
                                  QStringLiteral("N"))
            << QCommandLineOption(kJournal,
                                  QStringLiteral("Record each panel in FILE; a second run with it sends to no panel recorded as sent."),
                                  QStringLiteral("FILE"))
            << QCommandLineOption(kReport, QStringLiteral("Write each panel's outcome to OUT (.csv, or .json)."), QStringLiteral("OUT"))
            << QCommandLineOption(kYes, QStringLiteral("Answer Yes to the questions the window asks before such a distribution."))
            << passcodeFileOption()
            << QCommandLineOption(QStringLiteral("panel-passcode"),
                                  QStringLiteral("The pass code sent to the panels instead of the default."), QStringLiteral("CODE"));
    return options;
}

} // namespace

std::vector<CliCommand> DistributeCommands()
{
    return {
        {"distribute",
         "URL --user NAME (TEMPLATE.tpl | FILE.srp --base BASE.srp) (--panel CPID... | --filter TEXT | --group G | --online) "
         "[--jobs N] [--journal FILE] [--report OUT.csv|OUT.json] [--yes] [--passcode-file F] [--panel-passcode CODE] [--cafile FILE]",
         "Sends a template's marked items, or the changes from BASE to FILE, to many panels.\n"
         "The items are built once and sent to each chosen panel of the same type, version class and version\n"
         "index whose version keeps none of the written areas; every other panel is skipped with the reason.\n"
         "Several panels at a time, with a progress line. With --journal a stopped run can be resumed: no panel\n"
         "recorded as sent gets the items again. Changing a panel's ID, password or address needs --yes (or a Yes\n"
         "on the terminal). Exit code 0: every panel took the items; 1: any failed or was skipped; 130: stopped\n"
         "by Ctrl+C (the running panels end first; a second Ctrl+C gives them up).\n",
         distributeOptionList(), distribute},
    };
}

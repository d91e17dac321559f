// vantor-cli backup: every panel an account can reach, uploaded into one data file each, several
// panels at a time, with a progress line and a list of the panels that failed.
#include "cli/InterruptGuard.h"
#include "cli/ServiceAccess.h"
#include "service/PanelBackup.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <unistd.h>

namespace {

// Four uploads run at a time by default; --jobs accepts from 1 up to MostJobs.
constexpr int DefaultJobs = 4;
constexpr int MostJobs = 32;

// Only a stream on a QFile with an open handle that isatty accepts counts as a terminal; a stream
// writing to a buffer or string counts as none.
bool isTerminal(QTextStream& stream)
{
    const auto* file = qobject_cast<QFile*>(stream.device());
    return file && file->handle() >= 0 && isatty(file->handle());
}

// The progress of the backup on err: one line rewritten in place on a terminal, else a line per
// panel.
class Progress {
public:
    Progress(QTextStream& err, size_t total) : m_err(err), m_total(total), m_terminal(isTerminal(err)) {}

    // Cancelled uploads are not counted as failed. On a terminal, \r returns to the line start and
    // \x1b[K clears what is left of the previous, longer line.
    void ended(const TBackupOutcome& outcome, size_t finished)
    {
        if (!outcome.Ok() && !outcome.Cancelled) ++m_failed;
        if (m_terminal) {
            m_err << "\rBackup: " << finished << '/' << m_total << " panels, " << m_failed << " failed (last "
                  << outcome.CPID << ")\x1b[K";
        } else if (!outcome.Cancelled) {  // the interrupted ones are counted in the summary
            m_err << '[' << finished << '/' << m_total << "] " << outcome.CPID << ": "
                  << (outcome.Ok() ? QStringLiteral("written") : EscapedForDisplay(outcome.Error)) << '\n';
        }
        // Each update is flushed so the progress shows while the uploads are still running, not
        // only at the end.
        m_err.flush();
    }
    void close()
    {
        // The line rewritten in place has no newline, so one is added here; with no panels nothing
        // was written and nothing is added.
        if (m_terminal && m_total > 0) m_err << '\n';
    }

private:
    QTextStream& m_err;
    size_t m_total;
    bool m_terminal;
    size_t m_failed = 0;
};

// The account's panels in list order, each once.
std::optional<std::vector<TUploadEntry>> listPanels(TAccountService& service, const ServiceOptions& options,
                                                    QTextStream& err)
{
    std::vector<TUploadEntry> panels;
    QSet<QString> seen;
    // A panel listed twice under the same Text keeps its first place only. A failed listing gives
    // nullopt, not a partial list.
    const bool listed = ForEachPanelPage(service, options, err, [&](const std::vector<TCPListNode>& nodes) {
        for (const TCPListNode& node : nodes)
            if (!seen.contains(node.Text)) {
                seen.insert(node.Text);
                panels.push_back(TUploadEntry::FromNode(node));
            }
    });
    if (!listed) return std::nullopt;
    return panels;
}

int jobsOption(const CliCall& call)
{
    if (!call.isSet(QStringLiteral("jobs"))) return DefaultJobs;
    bool ok = false;
    const int jobs = call.option(QStringLiteral("jobs")).toInt(&ok);
    // Text that is not a number, 0, or anything above 32 is a wrong call; for example, "--jobs 33"
    // is refused.
    if (!ok || jobs < 1 || jobs > MostJobs)
        throw CliWrongCall(QStringLiteral("--jobs takes a number from 1 to %1").arg(MostJobs));
    return jobs;
}

CliExit backup(const CliCall& call)
{
    const ServiceOptions options = ServiceOptionsOf(call);
    const QString folder = call.option(QStringLiteral("folder"));
    if (folder.isEmpty()) throw CliWrongCall(QStringLiteral("-d FOLDER is required"));
    const int jobs = jobsOption(call);
    // The data files' pass code is obtained before connecting to the service, so a prompt or a
    // refusal comes before any network work.
    const QByteArray passcode =
        NewDataFilePasscode(call.option(QStringLiteral("passcode-file")), call, QDir(folder).filePath(QStringLiteral("*.srp")));
    if (!QDir().mkpath(folder)) throw CliError(QStringLiteral("Cannot make the folder %1").arg(folder));

    TAccountService service;
    if (!ConnectService(options, call, service)) return CliExit::ServiceFailed;
    const std::optional<std::vector<TUploadEntry>> panels = listPanels(service, options, call.err);
    if (!panels) return ServiceFailure(service, call);

    const TBackupSettings settings{service.Connection, PanelPasscodeOf(call), passcode, folder, jobs};
    Progress progress(call.err, panels->size());
    std::vector<TBackupOutcome> outcomes;
    {
        // Ctrl+C is handled only while this guard lives, which is just for the duration of the
        // uploads; BackupPanels checks the interrupted flag it is given.
        const InterruptGuard interrupts;
        outcomes = BackupPanels(settings, *panels, InterruptGuard::Interrupted(),
                                [&](const TBackupOutcome& outcome, size_t finished) { progress.ended(outcome, finished); });
    }
    progress.close();

    // Each outcome falls in exactly one bucket: written, cancelled, or failed with its error.
    size_t written = 0, cancelled = 0;
    QStringList failures;
    for (const TBackupOutcome& outcome : outcomes) {
        if (outcome.Ok()) ++written;
        else if (outcome.Cancelled) ++cancelled;
        else failures << QStringLiteral("  %1: %2").arg(outcome.CPID, EscapedForDisplay(outcome.Error));
    }
    call.out << "Backed up " << written << " of " << outcomes.size() << " panels into " << folder << '\n';
    if (!failures.isEmpty()) call.err << "Failed: " << failures.size() << " panels\n" << failures.join(u'\n') << '\n';
    // An interruption outranks failures: with both, the exit is Interrupted, and the failures are
    // still listed above.
    if (cancelled > 0) {
        call.err << "vantor-cli: interrupted; " << cancelled << " panels not backed up\n";
        return CliExit::Interrupted;
    }
    return failures.isEmpty() ? CliExit::Ok : CliExit::ServiceFailed;
}

QList<QCommandLineOption> backupOptionList()
{
    QList<QCommandLineOption> options = ServiceOptionList();
    options << QCommandLineOption({QStringLiteral("d"), QStringLiteral("folder")},
                                  QStringLiteral("The folder of the data files, one CPID.srp per panel (required)."),
                                  QStringLiteral("FOLDER"))
            << QCommandLineOption(QStringLiteral("jobs"),
                                  QStringLiteral("Panels uploaded at a time (1 to %1, default %2).").arg(MostJobs).arg(DefaultJobs),
                                  QStringLiteral("N"))
            << QCommandLineOption(QStringLiteral("passcode-file"),
                                  QStringLiteral("The data files' pass code is the first line of F; without it, it is asked."),
                                  QStringLiteral("F"))
            << QCommandLineOption(QStringLiteral("panel-passcode"),
                                  QStringLiteral("The pass code sent to the panels instead of the default."),
                                  QStringLiteral("CODE"));
    return options;
}

} // namespace

std::vector<CliCommand> BackupCommands()
{
    return {
        {"backup",
         "URL --user NAME -d FOLDER [--filter TEXT] [--online] [--jobs N] [--passcode-file F] [--panel-passcode CODE] "
         "[--cafile FILE]",
         "Uploads every panel the account can reach (with the filters of list) into FOLDER/CPID.srp.\n"
         "Several panels at a time; a panel that fails leaves no new or partial file, and the failures are listed\n"
         "at the end (exit code 1). Ctrl+C stops the running uploads without leaving a partial file (exit code 130).\n",
         backupOptionList(), backup},
    };
}

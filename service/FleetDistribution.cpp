/*
 * Sends one set of items to many panels in parallel and keeps a journal of each panel's progress
 * on disk. DistributeToPanels starts worker threads that take target indexes from a shared
 * counter. For each target, distributeOne checks the journal, records "started", sends through a
 * private data module, account service and command engine built in sendOne, and then records the
 * outcome. The journal is an append-only file held under an exclusive flock, and every line is
 * fsynced before the run goes on. Open replays the existing lines into m_last, so WasSent and
 * InFlight answer from memory.
 */
#include "service/FleetDistribution.h"

#include "core/DataModule.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray JournalHeader = "vantor-distribution-journal 1";
const QStringList JournalVerbs{QStringLiteral("started"), QStringLiteral("sent"), QStringLiteral("failed"),
                               QStringLiteral("skipped")};

// A panel ID goes into the journal as one word.
bool usableInJournal(const QString& cpid)
{
    // A usable ID lets a journal line split back into verb and ID at its first space. append
    // refuses any other ID, and Open treats one as damage.
    if (cpid.isEmpty() || cpid.size() > 64) return false;
    return std::none_of(cpid.begin(), cpid.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// A reason stays on its line.
QString oneLine(QString text)
{
    // Newlines become spaces and simplified() collapses the runs, so a reason "a\n\n b" is written
    // as "a b" and cannot start a journal line of its own.
    for (QChar& c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control) c = u' ';
    return text.simplified();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Partial writes are continued and EINTR is retried. A zero or failed write returns false,
        // and the fsync makes the caller go on only once the bytes are on disk.
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return ::fsync(fd) == 0;
}

void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // Syncing the folder makes a newly created file's name durable. If the folder cannot be
    // opened, the sync is silently skipped.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QByteArray readAll(int fd)
{
    QByteArray content;
    char buffer[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, n);
    }
    return content;
}

// The headless notification window of one panel's download: it closes (as by its Cancel button)
// once the run is aborted, and the command engine then ends the running request.
class AbortNotifier : public TNotifier {
public:
    explicit AbortNotifier(const std::atomic<bool>& abort) : m_abort(abort) {}
    // The window counts as closed once the shared abort flag is set or the base notifier closes
    // it.
    bool NotifyActive() const override { return TNotifier::NotifyActive() && !m_abort.load(); }

private:
    const std::atomic<bool>& m_abort;
};

// Sends the items to one panel as a distribution does; the failure text, none on success.
std::optional<QString> sendOne(const TDistributionSettings& settings, const TFleetItems& items,
                               const TDistributionTarget& target, const std::atomic<bool>& abort)
{
    // Each panel gets its own data module without opened settings, so parallel workers share no
    // images or service state.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    data.PanelType = items.PanelType;
    TAccountService service(DataModuleHost(data));
    service.Connection = settings.Connection;
    service.DetectedPanelType = int(target.PanelType);
    AbortNotifier notifier(abort);
    TCommandEngine engine(service, data);
    engine.SetNotifier(&notifier);
    if (!settings.PanelPassCode.isEmpty()) engine.PanelPassCode = settings.PanelPassCode;
    engine.DistributionRunning = true;  // failures are reported per panel, not waited on
    return SendToDistributionPanel(engine, items.PanelType, items.Items, items.Image,
                                   target.CPID + u'=' + engine.PanelPassCode, false);
}

TDistributionOutcome distributeOne(const TDistributionSettings& settings, const TFleetItems& items,
                                   const TDistributionTarget& target, TDistributionJournal* journal,
                                   const std::atomic<bool>& stop, const std::atomic<bool>& abort)
{
    // Starts as Cancelled, which is what the early return on `stop` reports.
    TDistributionOutcome outcome{target.CPID, TDistributionState::Cancelled, {}};
    // A panel that took the items stays recorded as such, whatever it says of itself now.
    if (journal && journal->WasSent(target.CPID)) {
        outcome.State = TDistributionState::AlreadySent;
        return outcome;
    }
    if (target.Refusal) {
        outcome.State = TDistributionState::Skipped;
        outcome.Reason = *target.Refusal;
        if (journal) journal->Skipped(target.CPID, outcome.Reason);
        return outcome;
    }
    // `stop` is checked after the journal and refusal checks, so panels that were already sent or
    // refused are still reported as such after a stop.
    if (stop.load()) return outcome;
    // "started" must be on disk before sending; otherwise a crash could leave a panel that took
    // the items with no trace in the journal.
    if (journal && !journal->Started(target.CPID)) {
        outcome.State = TDistributionState::Failed;
        outcome.Reason = QStringLiteral("The journal could not be written; nothing was sent.");
        return outcome;
    }
    const std::optional<QString> failure = sendOne(settings, items, target, abort);
    if (!failure) {
        outcome.State = TDistributionState::Sent;
        // The panel took the items, so the state stays Sent even when the journal write fails.
        if (journal && !journal->Sent(target.CPID))
            outcome.Reason = QStringLiteral("Sent, but the journal could not record it.");
    } else if (abort.load()) {
        // The request was given up: the panel may or may not have taken the items. The journal
        // keeps it as started, so that a resumed run sends the same items again.
        outcome.State = TDistributionState::Unknown;
        outcome.Reason = QStringLiteral("Stopped while sending; a resumed run sends again.");
    } else {
        outcome.State = TDistributionState::Failed;
        outcome.Reason = *failure;
        // The return value of Failed is ignored. The outcome already carries the reason either
        // way.
        if (journal) journal->Failed(target.CPID, outcome.Reason);
    }
    return outcome;
}

} // namespace

TDistributionJournal::~TDistributionJournal()
{
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

std::optional<QString> TDistributionJournal::Open(const QString& path, const QString& fingerprint)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT makes a missing journal readable and writable only by its owner. O_APPEND puts every
    // write at the end of the file.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return QStringLiteral("cannot open the journal %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    // LOCK_NB makes a journal held by another run fail at once instead of waiting for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return QStringLiteral("the journal %1 is in use by another run").arg(path);
    }
    const QByteArray content = readAll(fd);
    // A fingerprint "ab12" gives the binding line "items ab12", which must match line two of an
    // existing journal.
    const QByteArray binding = "items " + fingerprint.toLatin1();
    // An empty file, whether new or created just before a crash, gets the header and binding.
    if (content.isEmpty()) {
        if (!writeAll(fd, JournalHeader + '\n' + binding + '\n')) {
            ::close(fd);
            return QStringLiteral("cannot write the journal %1").arg(path);
        }
        syncFolderOf(path);  // the new file's name survives a crash too
        m_fd = fd;
        return std::nullopt;
    }
    QList<QByteArray> lines = content.split('\n');
    // The last piece is empty after a complete last line; otherwise it was cut off while it was
    // written (the run ended mid-line) and is left out.
    const bool cut = !content.endsWith('\n');
    // Content "h\nitems x\nsent A" splits into three pieces and drops the cut "sent A". With a
    // trailing newline, only the empty last piece is dropped.
    lines.removeLast();
    const auto refuse = [&](const QString& why) {
        ::close(fd);
        return std::optional<QString>(why);
    };
    // Fewer than two complete lines, a cut header included, is refused.
    if (lines.size() < 2 || lines[0] != JournalHeader || !lines[1].startsWith("items "))
        return refuse(QStringLiteral("%1 is not a distribution journal").arg(path));
    if (lines[1] != binding)
        return refuse(QStringLiteral("the journal %1 belongs to a distribution of other items").arg(path));
    for (qsizetype n = 2; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines[n]);
        // Only the first two words are checked. Any reason after them is not read back.
        const QString verb = line.section(u' ', 0, 0), cpid = line.section(u' ', 1, 1);
        if (!JournalVerbs.contains(verb) || !usableInJournal(cpid))
            return refuse(QStringLiteral("the journal %1 is damaged at line %2").arg(path).arg(n + 1));
        // Later lines overwrite earlier ones, so "started A" followed by "sent A" leaves A as
        // sent.
        m_last.insert(cpid, verb);
    }
    // The next line starts on a line of its own.
    if (cut && !writeAll(fd, "\n")) return refuse(QStringLiteral("cannot write the journal %1").arg(path));
    m_fd = fd;
    return std::nullopt;
}

bool TDistributionJournal::WasSent(const QString& cpid) const
{
    std::lock_guard guard(m_mutex);
    // A panel with no line in the journal gives false.
    return m_last.value(cpid) == u"sent";
}

bool TDistributionJournal::InFlight(const QString& cpid) const
{
    std::lock_guard guard(m_mutex);
    return m_last.value(cpid) == u"started";
}

bool TDistributionJournal::Started(const QString& cpid) { return append(QStringLiteral("started"), cpid); }
bool TDistributionJournal::Sent(const QString& cpid) { return append(QStringLiteral("sent"), cpid); }
bool TDistributionJournal::Failed(const QString& cpid, const QString& reason) { return append(QStringLiteral("failed"), cpid, reason); }
bool TDistributionJournal::Skipped(const QString& cpid, const QString& reason) { return append(QStringLiteral("skipped"), cpid, reason); }

bool TDistributionJournal::append(const QString& verb, const QString& cpid, const QString& reason)
{
    if (!usableInJournal(cpid)) return false;
    QString line = verb + u' ' + cpid;
    if (const QString text = oneLine(reason); !text.isEmpty()) line += u' ' + text;
    std::lock_guard guard(m_mutex);
    // m_last changes only after the line is on disk, so memory never records more than the file
    // holds.
    if (m_fd < 0 || !writeAll(m_fd, line.toUtf8() + '\n')) return false;
    m_last.insert(cpid, verb);
    return true;
}

std::vector<TDistributionOutcome> DistributeToPanels(
    const TDistributionSettings& settings, const TFleetItems& items, const std::vector<TDistributionTarget>& targets,
    TDistributionJournal* journal, const std::atomic<bool>& stop, const std::atomic<bool>& abort,
    const std::function<void(const TDistributionOutcome& outcome, size_t finished)>& done)
{
    std::vector<TDistributionOutcome> outcomes(targets.size());
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    size_t finished = 0;
    auto work = [&] {
        // The atomic post-increment hands each index to exactly one worker. A worker ends once the
        // counter passes the last target.
        for (size_t index = next++; index < targets.size(); index = next++) {
            TDistributionOutcome outcome = distributeOne(settings, items, targets[index], journal, stop, abort);
            // One lock covers both the store and the callback, so `done` never runs twice at once
            // and `finished` counts 1, 2, … up to the number of targets.
            std::lock_guard guard(doneMutex);
            outcomes[index] = std::move(outcome);
            if (done) done(outcomes[index], ++finished);
        }
    };
    // Jobs is clamped between 1 and the target count. For example, Jobs 4 with 2 targets starts 2
    // threads, and Jobs 0 starts 1.
    const size_t jobs = std::clamp<size_t>(size_t(std::max(settings.Jobs, 1)), 1, std::max<size_t>(targets.size(), 1));
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < jobs; ++i) workers.emplace_back(work);
    // Clearing the vector destroys each jthread, and the destructor joins it. The outcomes are
    // therefore complete before they are returned, and the locals the workers reference stay alive
    // until then.
    workers.clear();  // joins
    return outcomes;
}

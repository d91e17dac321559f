#pragma once
// A distribution to many panels from the command line: the same items sent to each chosen panel
// as the window's distribution sends them, several panels at a time, with a journal that lets a
// stopped run be resumed without any panel receiving the items twice. Every panel gets its own
// data module, account service and command engine on a worker thread.

#include "core/FleetItems.h"
#include "service/AccountRequests.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A panel chosen for the distribution, as the service's directory lists it.
struct TDistributionTarget {
    QString CPID;
    unsigned PanelType = 0;
    QString PanelVersion;           // "S" and the dotted version
    std::optional<QString> Refusal;  // why it must not receive the items; none: it may
};

enum class TDistributionState {
    Sent,         // the panel took the items in this run
    AlreadySent,  // the journal says an earlier run sent them; nothing was sent now
    Failed,
    Skipped,      // not sent, by decision (another version, an item in a kept area, unknown panel)
    Cancelled,    // not started: the run was stopped first
    Unknown,      // stopped while in flight: whether the panel took the items is not known
};

struct TDistributionOutcome {
    QString CPID;
    TDistributionState State = TDistributionState::Cancelled;
    QString Reason;  // failed, skipped, unknown: why
};

// The journal of a distribution: a text file bound to one set of items by their fingerprint,
// one line per event, each appended and flushed to the disk before the run goes on:
//   vantor-distribution-journal 1
//   items <fingerprint>
//   started CPID          (written before anything is sent to the panel)
//   sent CPID | failed CPID REASON | skipped CPID REASON
// A panel's last line tells its state; "started" as the last one means the outcome is unknown.
// The file is locked while a run uses it, so two runs cannot share it.
class TDistributionJournal {
public:
    ~TDistributionJournal();

    // Opens the journal at `path` for items of `fingerprint`, making it when it does not exist.
    // None on success; otherwise why it cannot be used (another set of items, not a journal, a
    // damaged line, locked by another run, not writable).
    std::optional<QString> Open(const QString& path, const QString& fingerprint);

    bool WasSent(const QString& cpid) const;
    // Started in an earlier run without a recorded outcome.
    bool InFlight(const QString& cpid) const;

    // Appends a line and flushes it to the disk; false when that failed. Thread-safe.
    bool Started(const QString& cpid);
    bool Sent(const QString& cpid);
    bool Failed(const QString& cpid, const QString& reason);
    bool Skipped(const QString& cpid, const QString& reason);

private:
    bool append(const QString& verb, const QString& cpid, const QString& reason = {});

    int m_fd = -1;
    QHash<QString, QString> m_last;  // the last verb per panel
    mutable std::mutex m_mutex;
};

struct TDistributionSettings {
    TAccountConnection Connection;  // the account, copied into each panel's service
    QString PanelPassCode;          // sent to the panels; empty: the default
    int Jobs = 4;                   // panels sent to at a time
};

// Sends `items` to every target that may receive them, at most Settings.Jobs at a time, and
// returns an outcome per target in the order of `targets`. With a journal, a panel it records as
// sent is left alone, every other one is recorded as started before anything is sent and then
// with its outcome; a panel whose start cannot be recorded is not sent to. One panel failing
// does not stop the others. `stop` (which a signal handler may set) lets the running panels end
// and starts no more; `abort` also ends the running requests (their outcomes become Unknown).
// `done` is called once per target as it ends, from a worker thread, never two calls at a time.
std::vector<TDistributionOutcome> DistributeToPanels(
    const TDistributionSettings& settings, const TFleetItems& items, const std::vector<TDistributionTarget>& targets,
    TDistributionJournal* journal, const std::atomic<bool>& stop, const std::atomic<bool>& abort,
    const std::function<void(const TDistributionOutcome& outcome, size_t finished)>& done);

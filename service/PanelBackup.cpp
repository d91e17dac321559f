/*
 * Backs up panels in parallel. BackupPanels starts worker threads that take panel indexes from a
 * shared atomic counter. Each index goes to backUpOne, which builds its own data module, parameter
 * maps, account service and command engine, uploads the panel and writes its data file. Each
 * outcome lands in the slot of its panel's index, so the result order is the input order whatever
 * order the workers finish in.
 */
#include "service/PanelBackup.h"

#include "core/DataModule.h"
#include "core/SaveFile.h"
#include "core/ProgramMaps.h"
#include "service/CommandEngine.h"

#include <QDir>
#include <QObject>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// The headless notification window of one panel's upload, closed (as by its Cancel button) once
// the backup is cancelled: the command engine then ends the running request.
class BackupNotifier : public TNotifier {
public:
    explicit BackupNotifier(const std::atomic<bool>& cancel) : m_cancel(cancel) {}
    // The engine reads NotifyActive to learn of a cancel, so setting the shared flag makes the
    // window look closed without any call to HideNotify.
    bool NotifyActive() const override { return TNotifier::NotifyActive() && !m_cancel.load(); }

private:
    const std::atomic<bool>& m_cancel;
};

// Runs one panel's whole backup on the calling thread. An EFileError from the write becomes Error,
// and File is set only once the write has returned.
TBackupOutcome backUpOne(const TBackupSettings& settings, const TUploadEntry& entry, const std::atomic<bool>& cancel)
{
    TBackupOutcome outcome{entry.CPID, {}, {}, false};
    const QString name = BackupFileName(entry.CPID);
    // An ID that fails the name check, such as "a/b", is refused before any connection is made.
    if (name.isEmpty()) {
        outcome.Error = QStringLiteral("The panel ID is not usable as a file name.");
        return outcome;
    }
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    TAccountService service(DataModuleHost(data));
    service.Connection = settings.Connection;
    BackupNotifier notifier(cancel);
    TCommandEngine engine(service, data);
    engine.SetNotifier(&notifier);
    if (!settings.PanelPassCode.isEmpty()) engine.PanelPassCode = settings.PanelPassCode;

    TRelaySessionEnd sessionEnd(engine, entry);
    const TUploadResult result = UploadParameters(engine, data, maps.wle10->HWVerInfo, entry);
    // Cancel is checked before the connection result, so an upload that connected and was then
    // cancelled is still reported as Cancelled.
    if (cancel.load()) {
        sessionEnd.Dismiss();  // stopping fast matters more now
        outcome.Cancelled = true;
        outcome.Error = QStringLiteral("Cancelled.");
    } else if (!result.Connected) {
        outcome.Error = UploadFailureText(engine);
    } else {
        const QString path = QDir(settings.Folder).filePath(name);
        try {
            WriteUploadedPanel(data, path, settings.FilePassCode, entry.CPID);
            outcome.File = path;
        } catch (const EFileError& error) {
            outcome.Error = QString::fromStdString(error.what());
        }
    }
    return outcome;
}

} // namespace

QString BackupFileName(const QString& cpid)
{
    // Anchored pattern of 1 to 64 letters, digits, underscores or hyphens, so no dot or slash can
    // appear: "P_01" gives "P_01.srp", while "" or "../x" gives an empty string.
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    return safe.match(cpid).hasMatch() ? cpid + QStringLiteral(".srp") : QString();
}

std::vector<TBackupOutcome> BackupPanels(const TBackupSettings& settings, const std::vector<TUploadEntry>& panels,
                                         const std::atomic<bool>& cancel,
                                         const std::function<void(const TBackupOutcome& outcome, size_t finished)>& done)
{
    std::vector<TBackupOutcome> outcomes(panels.size());
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    size_t finished = 0;
    auto work = [&] {
        // Each next++ hands out a distinct index. With 3 panels and 2 workers, indexes 0 and 1 go
        // first, and whichever worker ends first takes 2.
        for (size_t index = next++; index < panels.size(); index = next++) {
            TBackupOutcome outcome = cancel.load() ? TBackupOutcome{panels[index].CPID, {}, QStringLiteral("Cancelled."), true}
                                                   : backUpOne(settings, panels[index], cancel);
            // The lock runs done calls one at a time and makes finished count 1, 2, 3 and so on.
            std::lock_guard guard(doneMutex);
            outcomes[index] = std::move(outcome);
            if (done) done(outcomes[index], ++finished);
        }
    };
    // Jobs 4 with 2 panels starts 2 workers; Jobs 0 gives 1; an empty list still starts one
    // worker, which exits at once.
    const size_t jobs = std::clamp<size_t>(size_t(std::max(settings.Jobs, 1)), 1, std::max<size_t>(panels.size(), 1));
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < jobs; ++i) workers.emplace_back(work);
    // Clearing the vector waits for every worker before outcomes, next and the mutex go out of
    // scope.
    workers.clear();  // joins
    return outcomes;
}

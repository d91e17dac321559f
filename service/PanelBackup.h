#pragma once
// The backup of many panels: each panel's whole memory uploaded into a data file of its own,
// several panels at a time. Every panel gets its own data module, account service and command
// engine on a worker thread, so the workers share nothing but the list of panels to take.

#include "service/AccountRequests.h"
#include "service/PanelUpload.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

struct TBackupSettings {
    TAccountConnection Connection;  // the account, copied into each panel's service
    QString PanelPassCode;          // sent to the panels; empty: the default
    QByteArray FilePassCode;        // the pass code of the written data files
    QString Folder;                 // where CPID.srp is written
    int Jobs = 4;                   // panels uploaded at a time
};

struct TBackupOutcome {
    QString CPID;
    QString File;   // the data file written, empty when none was
    QString Error;  // why the panel was not backed up; empty on success
    bool Cancelled = false;
    bool Ok() const { return !File.isEmpty(); }
};

// The data file name of a panel in the backup folder; empty for an ID that is not a safe file
// name (a CP ID comes from the service and must not lead outside the folder).
QString BackupFileName(const QString& cpid);

// Uploads every panel into Settings.Folder/CPID.srp, at most Settings.Jobs at a time, and returns
// an outcome per panel in the order of `panels`. A file appears only complete (written aside and
// renamed); a panel that fails leaves any earlier file of its own as it was. `cancel` (which a
// signal handler may set) stops the running uploads within a fraction of a second and starts no
// more; their outcomes are Cancelled. `done` is called once per panel as it ends, from a worker
// thread, never two calls at a time; `finished` counts the panels ended so far.
std::vector<TBackupOutcome> BackupPanels(const TBackupSettings& settings, const std::vector<TUploadEntry>& panels,
                                         const std::atomic<bool>& cancel,
                                         const std::function<void(const TBackupOutcome& outcome, size_t finished)>& done);

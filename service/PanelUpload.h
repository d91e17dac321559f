#pragma once
// The upload of a panel's parameters: the panel's type and signature from the service (or from
// its directory entry), the whole memory through the command engine, the identity memory from
// the decoded signature and a renewed reference image. The window shows the form afterwards;
// everything here runs headless on the interface thread.

#include "core/DeviceSignature.h"
#include "params/PanelTypes.h"

#include <QByteArray>
#include <QString>

class TCommandEngine;
class TData1;
class TDataInfo;
struct TCPListNode;

// The panel as the directory lists it.
struct TUploadEntry {
    QString CPID;
    QByteArray Signature;  // the composed signature of the list (child 6)
    QString TypeText;      // the main module's device name (child 8)
    QString ListVersion;   // the version column (child 2), such as "WL 5.02.06"

    static TUploadEntry FromNode(const TCPListNode& node);
};

struct TUploadResult {
    bool Connected = false;         // the memory arrived and is the open data now
    bool SignatureDecoded = false;
    bool OfflineDataAvailable = false;  // the upload failed, but the service sent stored data
    QString ConnectedVersion;       // "S" and the dotted version
    TDeviceSignature Signature;
};

// Uploads the panel of `entry` into the images of `data` (the engine's data module) and sets
// PanelType, PanelVersion and the identity memory; `hwVerInfo` is the hardware version image of
// the maps (none: not filled). CurrentCPID becomes the panel's ID. On failure (also a cancel or
// a relay error) the parameter image, the status buffers, the panel type and CurrentCPID are as
// they were.
TUploadResult UploadParameters(TCommandEngine& engine, TData1& data, TDataInfo* hwVerInfo, const TUploadEntry& entry);

// Whether a panel of `type` keeps a relay session that its client ends (types 10 and 15; the
// others get no end-of-session request).
inline bool PanelTypeEndsRelaySession(unsigned type) { return type == ptWLe10 || type == ptWLe15; }

// Ends the relay session of a panel that a command works with once the command is done, as the
// window's Disconnect does: when it goes out of scope (or at End, once), whether the command
// succeeded or failed. Only the panel types whose session the window ends (10 and 15, by the
// directory entry's type) get the end-of-session request. What the command reports is left as it
// was: the engine's and the account service's last error texts are kept.
class TRelaySessionEnd {
public:
    TRelaySessionEnd(TCommandEngine& engine, const TUploadEntry& entry);
    ~TRelaySessionEnd() { End(); }
    TRelaySessionEnd(const TRelaySessionEnd&) = delete;
    TRelaySessionEnd& operator=(const TRelaySessionEnd&) = delete;
    // Sends the request now, unless it was sent or dismissed. True when the panel ended the session.
    bool End();
    // No request at all (for example when the command was cancelled).
    void Dismiss() { m_pending = false; }

private:
    TCommandEngine& m_engine;
    QString m_cpid;
    bool m_pending;
};

// Why an upload that did not connect failed: the panel's side (a relay error, an empty,
// unreadable or incomplete reply), else the account service's error, else the error the
// notification window showed, else a plain text.
QString UploadFailureText(TCommandEngine& engine);

// Writes the data of a finished upload as a data file for `cpid`, without a log (none was
// uploaded), holding the file's lock (waiting at most UploadLockWaitMs for another writer).
// Raises EFileError; the file is replaced only once the new one is complete.
inline constexpr int UploadLockWaitMs = 10000;
void WriteUploadedPanel(TData1& data, const QString& path, const QByteArray& passcode, const QString& cpid);

// The version of a directory entry's version column: "WL 5.02.06" gives "S5.02.06"; an empty
// one gives "202".
QString VersionFromListText(const QString& listVersion);

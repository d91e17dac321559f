#pragma once
// One simulated control panel: its memory, identity, event log, status and device information,
// and the changes that relay operations make to them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

inline constexpr int kMemorySize = 4096;
inline constexpr int kGeneralStatusSize = 22;
inline constexpr int kBypassStatusSize = 16;
inline constexpr int kLogRecordSize = 8;
inline constexpr int kLogCapacity = 256;  // events; the uploaded log ends in one trailer record

// Relay error codes in identifier order.
enum class CPError { NoError = 0, InvalidReq = 1, Error = 2, NoAccess = 3 };
QString cpErrorName(CPError error);
// Reads "CPInvalidReq" or "1"; false when neither.
bool parseCPError(const QString& text, CPError& error);

struct RangeSize {
    qint64 address = 0;
    qint64 size = 0;
};

struct RangeData {
    qint64 address = 0;
    QByteArray data;
    qint64 mask = 0;
};

struct DebugProc {
    qint64 id = 0;
    qint64 level = 0;
    QString name;
};

struct LogEvent {
    int code = 0;
    int number = 0;     // zone, user or unit
    int subCode = 0;    // device type or sub-code
    QDateTime time;
    int report = 1;     // report channel pairs (2 bits each, channel 1 lowest); -1: reporting disabled
};

// A directory entry and, behind it, the panel.
struct SimPanel {
    // Directory fields
    QString cpid;
    QString lastName;
    QString webLoginId;
    QString email;
    QString cellPhone;
    QString provider;
    QString accountNumber;
    QString group;
    int type = 10;            // 10, 11 or 15
    QString version;          // "S5.02.06"
    QString deviceName;       // main module name; carries the type for the program
    QString cfgSource = QStringLiteral("CP");
    bool online = true;
    bool hasStatus = true;    // the service knows the panel's status and modules
    bool trouble = false;
    bool haModule = false;
    bool offlineData = false; // the service keeps offline data for it
    bool damaged = false;     // its memory holds values the form refuses (for robustness tests)
    bool allDevices = false;  // keyfobs, keypads (one- and two-way), a smartkey, sirens, a repeater (and zone expander) enrolled too

    // Panel state
    QByteArray memory;         // 4096 bytes
    QList<LogEvent> log;
    QByteArray generalStatus;  // 22 bytes; the time bytes are filled when read
    QByteArray bypassStatus;   // 16 bytes
    QByteArray haStatus;       // one byte per HA unit 1..16
    QByteArray languages, defaults, versions;
    QByteArray wirelessDevices;  // device information block
    QList<DebugProc> debugProcs;
    qint64 clockOffsetMs = 0;  // the panel clock ahead of the host's, to the millisecond
    bool sessionOpen = false;
    QByteArray offlineParams, offlineLog;  // stored when the panel was last seen
    // The bits of memory that relay requests have written, one mask byte per memory byte
    // (empty until the first write).
    QByteArray writtenBits;
    // "ADDRESS=MASK" lines (decimal address, two hexadecimal digits) of the bytes written so far.
    QStringList writtenLines() const;

    bool armed() const { return operationState() != 0; }
    int operationState() const;

    // 13-byte module signatures and status blocks as the directory reports them.
    QByteArray mainSignature() const;
    QByteArray communicatorSignature() const;
    QByteArray haSignature() const;
    QByteArray mainDeviceStatus() const;  // [0][22][general] [1][16][bypass]
    QByteArray communicatorStatus() const;

    // Relay operations. Each returns the relay error; outputs go to the out parameters.
    CPError uploadData(const QList<RangeSize>& sizes, QList<RangeData>& out) const;
    CPError downloadData(const QList<RangeData>& ranges);  // all or nothing
    CPError bypassZones(const QByteArray& zones);
    CPError armDisarm(qint64 armType);
    void cancelBell();
    // Device `item` (1-based, two status bytes each) on a low battery or not, as this panel's
    // family encodes it; its mains lost or not (types 10 and 15 only: false for the others).
    void setDeviceBatteryLow(int item, bool low);
    bool setDeviceACLoss(int item, bool lost);
    void setDeviceTamper(int item, bool open);
    CPError updateRegistration(const RangeData& range, RangeData& out);
    CPError setLimitedCode(const RangeData& range);
    CPError updateHADevices(const QList<QPair<qint64, qint64>>& units);
    CPError setDebug(const QByteArray& desKey, const QList<DebugProc>& procs, bool hasUrl);
    void clearLog();

    QByteArray statusNow() const;  // general status with the current panel clock
    QDateTime panelTime() const;
    QByteArray logBytes() const;
    void addEvent(int code, int number = 0, int subCode = 0);

private:
    void recordWrite(qint64 address, qint64 count, quint8 mask);
};

// Packed panel date-time: year-2000, month, day, hour, minute, seconds/2.
quint32 packPanelDateTime(const QDateTime& time);

// A panel with deterministic memory, log and status built from its directory fields: the memory
// of a plausible installation (SimDemoMemory.h), or seeded random bytes for a damaged panel.
void buildPanelState(SimPanel& panel);

}  // namespace sim

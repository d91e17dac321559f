#pragma once
// The panel's live status: how the two status buffers of the service (the 22 general bytes and
// the 16 bypass bytes) become the bytes of the status image that the monitor's controls read,
// and a typed reading of that image for callers without controls (vantor-cli, tests).
//
// The status image holds, for the wireless panel types, 54 one-byte records:
//   byte 0: operation state (bits 0..2, 0..3 for types 10 and 15), bit 3 instant armed, bit 5
//           home-automation module missing, bit 6 battery low, bit 7 AC loss;
//   byte 1: the general byte 1 (bit 5 hides the zone expanders; bits 0..1 both set: the panel
//           clock is confirmed);
//   byte 2: bell stop time;
//   byte 2+z: zone z (bits 0..1: 0 normal, 1 open, 2 bypassed) and HA unit z (bits 2..3: 0 off,
//           1 on); byte 3 bits 4..6 keep the arm type chosen in the monitor.
// Pure functions and plain data: any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int StatusImageLength = 54;
inline constexpr int GeneralStatusLength = 22;
inline constexpr int BypassStatusLength = 16;
inline constexpr int MonitorZoneCount = 34;   // zone rows of the status image
inline constexpr int MonitorHAUnitCount = 18; // units 1..16 and the two PGM outputs 17, 18

// Packed panel date-time, 32 bits little-endian: bits 25..31 year - 2000, 21..24 month, 16..20
// day, 11..15 hour, 5..10 minute, 0..4 seconds / 2.
struct TPanelDateTime {
    int year = 2000, month = 0, day = 0, hour = 0, minute = 0, seconds = 0;

    static TPanelDateTime Unpack(quint32 packed);
    static TPanelDateTime FromBytes(const QByteArray& bytes, int at);  // 4 bytes at `at`
    quint32 Pack() const;
    // An invalid QDateTime when the fields do not form a real date and time.
    QDateTime ToDateTime() const;
};

// What the monitor remembers between two status decodings.
struct TStatusMemory {
    quint32 lastDateTime = 0;   // the last panel date-time (general bytes 9..12)
    quint64 zoneOpenMask = 0;   // the last zone-open mask (general bytes 2..9)
};

// The data side of decoding a status: the general and bypass buffers into the status image.
// A general buffer of 12 bytes or fewer changes neither the clock, the flags nor the open mask,
// but bypass states are still applied to the zones (open bits from the remembered mask).
// `status` must hold StatusImageLength bytes; `zoneCount` zones (1..MonitorZoneCount) are set.
// True when the general part was applied.
bool ApplyStatusBuffers(const QByteArray& general, const QByteArray& bypass, uint8_t* status, int zoneCount,
                        TStatusMemory& memory);

// The second pass over the zones when commands are allowed and the bypass buffer holds more
// than 7 bytes: a bypassed zone becomes 2, a zone no longer bypassed loses bit 1 only.
void ApplyBypassDisplay(const QByteArray& bypass, uint8_t* status, int zoneCount);

// The PGM/extended HA units above 16 from general byte 14 (two bits per unit: present, on);
// `unitCount` is the number of HA rows (17 or 18; 16 or fewer does nothing).
void ApplyExtendedHA(const QByteArray& general, uint8_t* status, int unitCount);

// The zone expander status bytes (4 expanders, bit 0 low battery ... bit 4 communication) from
// general bytes 16..20; empty when the buffer is shorter than 21 bytes.
std::optional<std::array<uint8_t, 4>> ExpanderStatusBytes(const QByteArray& general);

// Whether arming uses the per-partition model: general byte 21 non-zero with byte 1 bit 6, or,
// when byte 21 is 0 (or missing), the firmware's per-partition feature.
bool PerPartitionArmModel(const QByteArray& general, bool firmwareHasPartitions);

// Whether the monitor's HA page is hidden: always for type 15, otherwise when the HA module is
// missing (general byte 0 bit 5) and the panel has no extended HA (a type 10 panel with
// feature 8 or 17 reporting a PGM output in general byte 14).
bool HAPageHidden(unsigned panelType, const QByteArray& general, bool feature8, bool feature17);

// Bits of the operation state field: 0x07 for types 6 and 11, 0x0F for types 10 and 15.
uint8_t OperationStateMask(unsigned panelType);

// The operation state texts of the monitor's own list (per-partition model), by value 0..15.
const QStringList& PartitionOperationStates();
// The arm types the per-partition model offers: "Full Armed" 1, "P1 Armed" 2, "P2 Armed" 3,
// "P1 + P2 Armed" 5, as value-list lines.
QStringList PartitionArmTypeLines();

// The bell stop value (seconds; in units of 10 seconds for types 10 and 15) as the monitor
// shows it: minutes and seconds, each two digits at least.
struct TBellStopText {
    QString minutes, seconds;
};
TBellStopText BellStopText(int value, unsigned panelType);

// The cellular label: the signal level (general byte 13, bits 0..4); none when the buffer holds
// 13 bytes or fewer. `module15B` is the cellular module byte b of a type 15 panel with the newer
// module report: 0 leaves the level, 1 shows "N.A." in its place, 2 or more add the reported
// generation ("(4G)", or "(4/3G)" when the module's own differs); any non-zero b then adds "/"
// and the second level (byte 16, when b bit 0 is set and the buffer holds it) or "N.A.". An
// engine text adds "; Engine: " and the text.
std::optional<QString> CellularLevelText(const QByteArray& general, std::optional<uint8_t> module15B = {},
                                         const QString& engine = {});

// A typed reading of the status image and the general buffer.
struct TZoneStatus {
    int zone = 0;  // 1-based
    bool open = false;
    bool bypassed = false;
};

struct TPanelStatus {
    int operationState = 0;  // masked by OperationStateMask
    bool instantArmed = false;
    bool acLoss = false;
    bool batteryLow = false;
    bool haModuleMissing = false;
    bool expanderPageHidden = false;
    bool clockConfirmed = false;
    int bellStop = 0;                       // raw status byte 2
    std::optional<QDateTime> panelTime;     // from the last date-time kept
    std::vector<TZoneStatus> zones;
    std::vector<bool> haUnitsOn;            // units 1..n
    std::optional<int> cellularLevel;       // general byte 13 bits 0..4
    std::optional<int> cellularGeneration;  // (byte 13 >> 5) + 2
    std::optional<int> secondLevel;         // general byte 16
    std::optional<int> rssi;                // general byte 15 bits 0..3
    std::optional<std::array<uint8_t, 4>> expanders;
    uint8_t pgmFlags = 0;                   // general byte 14

    bool armed() const { return (operationState & 0x07) != 0; }
    // The troubles a user should look at, as short texts ("AC Loss", "Battery Low", ...).
    QStringList troubles() const;
};

TPanelStatus ReadPanelStatus(const uint8_t* status, const QByteArray& general, const TStatusMemory& memory,
                             unsigned panelType, int zoneCount, int haUnits = 16);

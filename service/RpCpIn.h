#pragma once
// The panel relay service CPServicePortType: its types, the request envelopes of every
// operation the program uses (SOAP 1.1 RPC with SOAP encoding, written untyped, empty values
// left out, arrays inline with items named "item") and the reader of the replies. The
// envelopes never travel on their own connection: they are carried inside account requests.

#include "service/SoapXml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace Relay {

inline constexpr char RelayNamespace[] = "http://vantor.example/RP";

enum class TCPError { CPNoError, CPInvalidReq, CPError, NoCPAccess };

struct TRangeSize {
    int Address = 0;
    int Size = 0;
};

struct TRangeData {
    int Address = 0;
    QByteArray Data;
    int Mask = 0;  // 0: Data replaces the bytes; else the bits of a one-byte Data to change
    bool operator==(const TRangeData&) const = default;
};

struct TUpdateMem {
    unsigned Address = 0;
    unsigned Data = 0;
};

// Status and information blocks of the relay namespace (not the account types of that name).
struct TCPStatus {
    QByteArray GeneralStatus;
    QByteArray BypassStatus;
    QByteArray HAStatus;
};

struct TCPInfo {
    QByteArray Languages;
    QByteArray Defaults;
    QByteArray Versions;
};

struct TECInetSet {
    QByteArray IPAddr, Netmask, DgwIP, DhcpIP, DnsIP;
};

struct TECErrorStatus {
    QDateTime TimeStamp;
    QByteArray ErrorTag;
    QByteArray ErrorMsg;
};

struct TECInternalStatus {
    QByteArray Parameter;
    QByteArray Value;
};

struct TECStatus {
    QDateTime ECTime;
    int ECTimeZone = 0;
    int ECDayLight = 0;
    int AlTimeArmed = 0;
    int AlTimeNotArmed = 0;
    int AlTimeCurrent = 0;
    int UdpPort = 0;
    QByteArray MACAddr;
    std::optional<TECInetSet> ECInetSet, FlashInetSet, RamInetSet;  // absent sets are not refilled
    std::vector<QByteArray> ECURLsList;
    std::vector<TECErrorStatus> ECErrorList;
    std::vector<TECInternalStatus> ECInternalsList;
};

struct TDebugURL {
    QByteArray Address;
    int Port = 0;
};

struct TDebugProc {
    int ProcID = 0;
    int ProcLevel = 0;
    QByteArray ProcName;
};

// ---- Inputs of the operations
// UploadLogReq, GetStatusReq, GetCPInfoReq, ClearLogReq, CancelBellReq, EndRPSessionReq,
// UploadWDSReq, ECGetStatusReq: one byte string that the program sends empty.
struct DummyReq {
    QByteArray Dummy;
};
struct UploadDataReq {
    std::vector<TRangeSize> SizeArray;
};
// DownloadChgsReq (and DownloadDataReq, ConfigDataReq).
struct DataArrayReq {
    std::vector<TRangeData> DataArray;
};
struct BypassZonesReq {
    QByteArray ZoneS;  // one byte per zone
};
struct ArmDisarmReq {
    unsigned ArmType = 0;
};
// UpdRegistrNumReq and SetLimCodeReq.
struct RangeDataReq {
    TRangeData Data;
};
struct UpdHADeviceReq {
    std::vector<TUpdateMem> Data;
};
struct CPSetDebugReq {
    std::optional<TDebugURL> DebugURL;
    QByteArray DESKey;
    std::vector<TDebugProc> DebugProcArray;
};

// The request envelope of `operation` (such as "CPUploadData") with its Input. The relay
// namespace has the prefix NS1 here; TunnelPrefix turns it into s1 before the envelope is sent.
QByteArray RelayRequest(const QString& operation, const DummyReq& input);
QByteArray RelayRequest(const QString& operation, const UploadDataReq& input);
QByteArray RelayRequest(const QString& operation, const DataArrayReq& input);
QByteArray RelayRequest(const QString& operation, const BypassZonesReq& input);
QByteArray RelayRequest(const QString& operation, const ArmDisarmReq& input);
QByteArray RelayRequest(const QString& operation, const RangeDataReq& input);
QByteArray RelayRequest(const QString& operation, const UpdHADeviceReq& input);
QByteArray RelayRequest(const QString& operation, const CPSetDebugReq& input);

// Renames the prefix NS1 to s1 in the markup of an envelope: element names and the namespace
// declaration. Text content (such as base64 data that happens to hold "NS1=") is left alone.
QByteArray TunnelPrefix(const QByteArray& envelope);

// The outputs of a relay operation. Every output keeps its default when the reply's Body is
// empty (the transport's empty envelope, for example when the tunnel delivered nothing).
struct RelayReply {
    bool Answered = false;
    TCPError Error = TCPError::CPNoError;  // CPError, ECError or the function result
    std::vector<TRangeData> DataArray;     // CPUploadData
    QByteArray Data;                       // CPUploadLog, CPUploadWDS
    TRangeData RangeData;                  // CPUpdRegistrNum's Data
    TCPStatus CPStatus;
    TCPInfo CPInfo;
    TECStatus ECStatus;
    std::vector<TDebugProc> DebugProcArray;
};

// Reads the reply of `operation`; raises Soap::SoapError for a reply it cannot read (not an
// envelope, a fault, the reply of another operation, a value of the wrong type).
RelayReply ReadRelayReply(const QString& operation, const QByteArray& reply);

QString TCPErrorName(TCPError error);

} // namespace Relay

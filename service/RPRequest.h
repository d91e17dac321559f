#pragma once
// The account service RPRequestSoap: its types, enumerations and error codes, the request
// envelopes the program sends (SOAP 1.1 document/literal, wrapped: one element named after the
// operation holding the request parts) and the readers of the replies (one element named after
// the operation plus "Response").

#include "service/SoapXml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Orva {

inline constexpr char AccountNamespace[] = "http://vantor.example/ORVA";

// ---- Enumerations (numeric value = position)
enum class CustomersListFilter { LastName, CPLoginID, WebLoginID, Email, CellPhone, SProvider, AccountNumber };
enum class TCPCfgSource { CP, RP };
enum class TDeviceParamsSource { PSunknown, PSCPlocal, PSCPremote, PSECwebRP, PSECwebUsr, PSECoffLine };
enum class AccessLevels {
    NoneNone, AUFullAccess, AUCustomerDataChangeOnly, AUReadOnly, RPSupervisor, RPOperator, RPTechnician,
    WUFullAccess, CMSNone, AUPanelRegistrar, AUDistributor, RPInstaller, AUTranslator
};
enum class TOffLineActionSubj {
    CPfull, CPmain, ECmodule, HAmodule, GSMmodule, PSTNmodule, KPmodule, ECFirmwareold, CPFirmwareold,
    ECFirmwaremain, ECFirmwarersrv, CPFirmware, SSLCertReqfile, SSLCertfile, SSLCAfile, SSLValidationon,
    SSLValidationoff, CPInfoStatus, CPInfoParams, CPInfoAll, ECTraceon, ECTraceoff
};

// TASError travels as its identifier; codes are plain ints (0 = ASNoError, 1..72 named).
inline constexpr int ASNoError = 0;
inline constexpr int ASEntityRecordLockedOut = 55;
inline constexpr int LastNamedASError = 72;

QString CustomersListFilterName(CustomersListFilter value);
QString AccessLevelName(AccessLevels value);
// "ASDBError" for 1; empty for a code without name.
QString TASErrorIdentifier(int code);
// The short name the program shows: "DB" for 1, "NoCustomerSpecified" for 10; empty beyond 72.
QString TASErrorShortName(int code);
// "ORVA Error n: short name", or "ORVA Error n" for a code without name.
QString OrvaErrorText(int code);

// ---- Requests
struct TRPRequest {
    QDateTime ReqTime;
    std::optional<QString> CPID;
    std::optional<QString> PassCode;
    std::optional<QString> ReqID;
};

struct TRPGetCPListReq : TRPRequest {
    CustomersListFilter FilterType = CustomersListFilter::LastName;
    std::optional<QString> FilterValue;
    int MaxRecords = 0;
    int Count = 0;
    int Start = 0;
    bool OnlineOnly = false;
};

struct TRPGetCPListReqBCB6 : TRPGetCPListReq {
    int CPTypeFilter = -1;
    std::optional<QString> CPGrpFilter;
};

struct TRPGenericCPReq : TRPRequest {
    std::optional<QByteArray> ReqData;
    bool bReturnOfflineData = false;
};

// ---- Replies
struct TRPReply {
    QDateTime RepTime;
    std::optional<QString> ReqID;
    AccessLevels AccessLevel = AccessLevels::NoneNone;
};

struct TDeviceParams {
    TDeviceParamsSource Source = TDeviceParamsSource::PSunknown;
    std::optional<QByteArray> Params;
};

// One module of a panel.
struct TCPInfo {
    TOffLineActionSubj DeviceID = TOffLineActionSubj::CPfull;
    std::optional<QString> DeviceName;
    std::optional<QByteArray> DeviceSign;
    std::optional<QByteArray> DeviceStatus;
    std::optional<TDeviceParams> DeviceParams;
};

struct TCPStatus {
    bool IsArmed = false;
    bool IsTrouble = false;
    std::vector<TCPInfo> CPInfoList;  // unbounded
    std::optional<QString> CMIP;
};

struct TCPStatusBCB6 {
    bool IsArmed = false;
    bool IsTrouble = false;
    std::vector<TCPInfo> CPInfoListBCB6;
};

struct TRPCPInfo {
    std::optional<QString> CPID;
    TCPCfgSource CfgSource = TCPCfgSource::CP;
    std::optional<QString> LastName;
    std::optional<TCPStatus> CPStatus;
};

struct TRPCPInfoBCB6 {
    std::optional<QString> CPID;
    TCPCfgSource CfgSource = TCPCfgSource::CP;
    std::optional<QString> LastName;
    std::optional<TCPStatusBCB6> CPStatus;
};

struct TRPGetCPListReply : TRPReply {
    std::vector<TRPCPInfo> CPInfo;  // unbounded
};

struct TRPGetCPListReplyBCB6 : TRPReply {
    std::vector<TRPCPInfoBCB6> CPInfoBCB6;
    QStringList AssignedGroupNames;
};

struct TRPGenericCPReply : TRPReply {
    std::optional<QByteArray> RspData;
    std::optional<QByteArray> OfflineCPParams;
    std::optional<QByteArray> OfflineCPLog;
};

// The outputs of an operation. `Answered` is false when the reply's Body was empty (the
// transport's empty envelope): then every output keeps its default.
template <class Reply>
struct AccountResult {
    bool Answered = false;
    int ErrorCode = ASNoError;
    std::optional<Reply> RPReply;
};

struct CountResult {
    bool Answered = false;
    int ErrorCode = ASNoError;
    int count = 0;
};

struct PlainResult {
    bool Answered = false;
    int ErrorCode = ASNoError;  // EnrolControlPanel's return value
};

// SOAP action of an operation: the account namespace, "/" and the operation name.
QString SoapActionOf(const QString& operation);

// ---- Request envelopes
QByteArray GetCPListRequest(const TRPGetCPListReq& request);
QByteArray GetCPListBCB6Request(const TRPGetCPListReqBCB6& request);
QByteArray EnrolControlPanelRequest(const QString& serialNumber, const QString& targetGroup);
QByteArray SendGenericCPRequestRequest(const TRPGenericCPReq& request);
QByteArray GetControlPanelsCountRequest(const TRPGetCPListReqBCB6& request);
QByteArray IsServiceAliveRequest();

// ---- Reply readers; each raises Soap::SoapError for a reply it cannot read.
AccountResult<TRPGetCPListReply> ReadGetCPListResponse(const QByteArray& reply);
AccountResult<TRPGetCPListReplyBCB6> ReadGetCPListBCB6Response(const QByteArray& reply);
AccountResult<TRPGenericCPReply> ReadSendGenericCPRequestResponse(const QByteArray& reply);
CountResult ReadGetControlPanelsCountResponse(const QByteArray& reply);
PlainResult ReadEnrolControlPanelResponse(const QByteArray& reply);
std::optional<bool> ReadIsServiceAliveResponse(const QByteArray& reply);

} // namespace Orva

#pragma once
// TCommandEngine: turns panel commands into service traffic and back into the program's images
// and buffers. RunRelayCommand builds one relay request, TunnelRelayPost carries it inside an
// account request (SendGenericCPRequest), and the answer is stored: memory ranges into the
// parameter image by their own addresses, status bytes into the status buffers, log and device
// blocks into their images. Account requests run on the worker thread TThrCmd while the
// interface thread waits in AccountRequestWait, processing its events, behind the notification
// window (TNotifier), which offers Cancel.
//
// Threads. The engine and every member below belong to the interface thread: commands are
// issued there and their results are stored there. The worker only runs RunAccountRequest on
// copies of the request's inputs (TThrCmd); outputs are handed back when it has finished, so a
// cancelled or failed request leaves every image and buffer as it was. The status buffers
// (GeneralStatusBuf, BypassStatusBuf) and DetectedPanelType are the account service's members,
// shared with its requests.

#include "core/DownloadItem.h"
#include "service/AccountRequests.h"
#include "service/Notifier.h"
#include "service/RpCpIn.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TData1;
class TDataInfo;
class TThrCmd;

enum RelayCommandKind : int {
    rcCancelBell = 0,
    rcGetStatus = 1,
    rcUploadLog = 3,
    rcBypassZones = 4,
    rcArmDisarm = 5,
    rcUpdHADevice = 8,
    rcClearLog = 9,
    rcSetLimCode = 10,
    rcUploadWDS = 11,
    rcUploadData = 12,
    rcUpdRegistrNum = 13,
    rcDownloadChgs = 14,
    rcEndSession = 15,
    rcSetDebug = 16,
    rcECGetStatus = 18,
};

// The panel's pass code sent with a command when no access list names another.
inline constexpr char DefaultCPPassCode[] = "111111";

// Communicator status from the last rcECGetStatus.
struct TECStatusResults {
    QString ECTime;
    int ECTimeZone = 0, ECDayLight = 0, AlTimeArmed = 0, AlTimeNotArmed = 0, AlTimeCurrent = 0, UdpPort = 0;
    QString MACAddr;
    // Five lines each: IPAddr, Netmask, DgwIP, DhcpIP, DnsIP.
    QStringList ECInetSet, FlashInetSet, RamInetSet;
    QStringList URLs;       // one line per entry
    QStringList Errors;     // time - tag - message
    QStringList Internals;  // parameter=value
};

// Whether the received ranges hold every requested byte. With `image` (start address, length)
// only bytes inside it count, and a request reaching outside it cannot be met.
bool ReplyCoversRequest(const std::vector<Relay::TRangeSize>& requested, const std::vector<Relay::TRangeData>& received,
                        std::optional<std::pair<qint64, qint64>> image);

class TCommandEngine {
public:
    // `data` supplies the images and the panel's type and version; both must outlive the engine.
    TCommandEngine(TAccountService& service, TData1& data);
    ~TCommandEngine();
    TCommandEngine(const TCommandEngine&) = delete;
    TCommandEngine& operator=(const TCommandEngine&) = delete;

    TAccountService& Service() { return m_service; }

    // The notification window; null gives back the headless one. Not owned.
    void SetNotifier(TNotifier* notifier);
    TNotifier& Notifier() { return *m_notifier; }
    QString Caption;  // caption of the notification window (the main window's)
    // The panel's pass code sent when no access list names another.
    QString PanelPassCode = QLatin1String(DefaultCPPassCode);

    // ---- Session state
    QString CurrentCPID;
    QString CPAccessList;  // CP-ID=pass-code entries separated by "," or ";"
    QStringList RangeList;          // uploads: lines address=size
    TDownloadItems DownloadItems;   // what rcDownloadChgs writes
    QByteArray CPLanguagesBuf, CPVersionsBuf, CPDefaultsBuf;
    TECStatusResults ECStatusResults;
    bool UploadDone = false;
    bool CommandRunning = false;
    bool AccountBusy = false;
    bool DistributionRunning = false;
    bool RefreshRunning = false;  // the periodic status refresh runs
    int CommunicationMode = 2;    // through the relay service
    QByteArray DeviceInfoBytes = QByteArray(22, 0);  // decoded from the device signature
    // Why the last command failed on the panel's side of the tunnel (also when no window was up
    // to show it): a relay error, an empty reply ("Empty CP '?' Response."), a reply that could
    // not be read (the reader's reason), or an upload that lacks requested bytes. Empty after a
    // success and after a failure of the tunnel itself (the account service's error says why).
    QString LastRelayError;

    // ---- Commands
    bool RunRelayCommand(int kind);
    bool RunRelayCommand(int kind, TDataInfo* image);   // 3, 11, 12: an image or none
    bool RunRelayCommand(int kind, QByteArray& bytes);  // 4, 5, 8, 10, 13, 14
    bool RunRelayCommand(int kind, QStringList& list);  // 16: the procedures come back in the list

    void SetRangeList(const QString& text);

    // Runs an account request on the worker and waits behind the notification window, processing
    // the interface thread's events (a pass at least every 5 ms). Refused (false) while another
    // wait runs (AccountBusy). Cancel is the window closing (NotifyActive turning false): the
    // request's connection is closed and the call returns within a fraction of a second with the
    // caller's data and buf as they were. A failure is shown in the window on this thread (so
    // the window layer need not show AccountFailureShown of worker requests) and waited on.
    bool AccountRequestWait(int kind, QByteArray& data, QByteArray& buf);
    int StartAccountRequest(int kind, QByteArray& data, QByteArray& buf);
    void StopAccountRequest(int kind, QByteArray& data, QByteArray& buf);

    // The hook of every relay transport.
    void TunnelRelayPost(TidHTTPReqResp& sender, const QByteArray& url, QByteArray& response, const QStringList& request);

    // Stores received ranges into an image by their own addresses; a byte block into the Log
    // image (whole records) or the wireless device image.
    bool StoreRanges(TDataInfo& image, const std::vector<Relay::TRangeData>& received);
    bool StoreRanges(TDataInfo& image, const QByteArray& received);
    // Fills a fresh buffer of the image with a block and gives it to the image on success.
    bool StoreBlock(TDataInfo& image, const QByteArray& bytes);

    // The text of a relay error for a CP name (an access list is cut to its first CP ID).
    static QString RelayErrorText(int code, const QString& cpName);
    void ShowRelayError(int code, const QString& cpName);

private:
    struct RelayData {
        TDataInfo* image = nullptr;
        QByteArray* bytes = nullptr;
        QStringList* list = nullptr;
    };
    bool run(int kind, const RelayData& data);
    // Shows LastRelayError as ShowRelayError shows a relay error.
    void showRelayText(const QString& cpName);
    void storeStatus(const Relay::TCPStatus& status);
    void storePanelInfo(const Relay::TCPInfo& info);
    void storeECStatus(const Relay::TECStatus& status);
    void appendLogTrailer(TDataInfo& image);
    // Processes interface events and waits up to 5 ms for the worker.
    void waitAMoment();
    TThrCmd& worker();

    TAccountService& m_service;
    TData1& m_data;
    TNotifier m_headless;
    TNotifier* m_notifier = &m_headless;
    std::unique_ptr<TThrCmd> m_worker;
    bool m_rangeListCreated = false;
};

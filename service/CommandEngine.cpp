/*
 * Runs panel commands through the account service's relay tunnel and stores what the panel
 * answers. run() builds a relay envelope for each command kind and hands it to a local transport
 * whose OnPost hook, TunnelRelayPost, sends it as a generic CP request through AccountRequestWait.
 * AccountRequestWait holds the service's AccountLock and polls the worker thread with
 * StartAccountRequest until the request ends or the notification window is closed. A failure
 * travels back in the transport's UserName and becomes an exception inside run(). Replies go into
 * the service's status buffers, the engine's panel-info buffers, or a TDataInfo image through
 * StoreRanges and StoreBlock, and relay errors are worded by RelayErrorText and shown by
 * showRelayText.
 */
#include "service/CommandEngine.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "params/Convert.h"
#include "params/DataInfo.h"
#include "service/ThrCmd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace Relay;

namespace {

// The relay proxy's own address; the envelope never travels there, TunnelRelayPost carries it.
const QString RelayPlaceholderURL = QStringLiteral("http://localhost/rp");

const QRegularExpression& lineBreak()
{
    // Static, so it is compiled only once. "\r\n" comes first, so a Windows line break counts as
    // one break and not as two, which would add an empty line.
    static const QRegularExpression expression(QStringLiteral("\r\n|\r|\n"));
    return expression;
}

QStringList linesOf(const QString& text)
{
    // A trailing break leaves one empty last element, and that element is dropped: "a\nb\n" gives
    // ["a","b"] and empty text gives an empty list. Empty lines inside the text stay.
    QStringList lines = text.split(lineBreak());
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// The text before the first '='. A line without '=' gives the whole line as its name and an empty
// value.
QString namePart(const QString& line) { return line.section(u'=', 0, 0); }
// Everything after the first '=', so "5=a=b" gives "a=b".
QString valuePart(const QString& line) { return line.section(u'=', 1); }

// Copies bytes into the start of a fixed-length buffer, at most its length; the rest keeps its
// old bytes.
void copyInto(QByteArray& buffer, const QByteArray& bytes)
{
    // Copies the smaller of the two sizes, so an empty buffer receives nothing and a longer reply
    // is cut to the buffer.
    std::copy_n(bytes.constData(), std::min(bytes.size(), buffer.size()), buffer.data());
}

QStringList inetLines(const TECInetSet& set)
{
    // The order is address, netmask, gateway, DHCP server, DNS server; callers keep it as the line
    // order.
    return {QString::fromLatin1(set.IPAddr), QString::fromLatin1(set.Netmask), QString::fromLatin1(set.DgwIP),
            QString::fromLatin1(set.DhcpIP), QString::fromLatin1(set.DnsIP)};
}

// An invalid time gives empty text, so a missing time leaves an empty field rather than a false
// date.
QString timeText(const QDateTime& time) { return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString(); }

// Only these three kinds are sent to the whole CPAccessList when one is set; all other kinds go to
// the current panel.
bool usesAccessList(int kind) { return kind == rcUploadData || kind == rcDownloadChgs || kind == rcEndSession; }

// A command that failed on the panel's side of the tunnel without a relay error code: the reply
// was empty, could not be read, or lacks what the command asked for. Its text is shown as a relay
// error is and kept in LastRelayError.
class ReplyFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The text is converted with toStdString, and run() reads what() back with fromUtf8.
    explicit ReplyFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace

// Example: a request {Address 100, Size 20} against received ranges {100, 10 bytes} and {108, 15
// bytes} merges them to [100,123), which covers [100,120). With an image of start 100 and size 16,
// the same request ends at 120, past 116, and fails.
bool ReplyCoversRequest(const std::vector<TRangeSize>& requested, const std::vector<TRangeData>& received,
                        std::optional<std::pair<qint64, qint64>> image)
{
    // The received bytes as sorted, merged intervals [first, last), cut to the image.
    std::vector<std::pair<qint64, qint64>> got;
    for (const TRangeData& range : received) {
        // The end is computed in qint64, so an address near the top of its type plus the data size
        // does not overflow.
        qint64 first = range.Address, last = qint64(range.Address) + range.Data.size();
        if (image) {
            first = std::max(first, image->first);
            last = std::min(last, image->first + image->second);
        }
        // Ranges that are empty, or wholly outside the image after the cut, are dropped.
        if (first < last) got.emplace_back(first, last);
    }
    std::sort(got.begin(), got.end());
    std::vector<std::pair<qint64, qint64>> merged;
    for (const auto& interval : got) {
        // Touching intervals merge as well, because of <=: [0,4) and [4,8) become [0,8).
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    for (const TRangeSize& want : requested) {
        // A request of zero or negative size needs no bytes.
        if (want.Size <= 0) continue;
        const qint64 first = want.Address, last = qint64(want.Address) + want.Size;
        // Bytes the image cannot hold are never delivered into it.
        if (image && (first < image->first || last > image->first + image->second)) return false;
        // Pairing with the largest second value finds the first interval that starts after
        // `first`. Its predecessor is the only merged interval that can hold `first`, since merged
        // intervals never overlap.
        const auto holder = std::upper_bound(merged.begin(), merged.end(), std::pair{first, std::numeric_limits<qint64>::max()});
        // No interval starts at or before `first`, or the one that does ends before `last`: a gap,
        // so the reply is incomplete.
        if (holder == merged.begin() || std::prev(holder)->second < last) return false;
    }
    return true;
}

TCommandEngine::TCommandEngine(TAccountService& service, TData1& data) : m_service(service), m_data(data) {}

TCommandEngine::~TCommandEngine()
{
    // This is read before the worker is destroyed. The service's pointer is cleared only when it
    // names this engine's worker, so another engine's registered worker stays known to the
    // service.
    const bool serviceKnowsOurs = m_worker && m_service.AccountWorkerThread == m_worker.get();
    m_worker.reset();
    if (serviceKnowsOurs) m_service.AccountWorkerThread = nullptr;
}

// A null notifier falls back to the engine's own headless one, so later calls through m_notifier
// need no null check.
void TCommandEngine::SetNotifier(TNotifier* notifier) { m_notifier = notifier ? notifier : &m_headless; }

void TCommandEngine::SetRangeList(const QString& text)
{
    // The range list counts as created even when the text is empty and RangeList ends up empty.
    m_rangeListCreated = true;
    RangeList = linesOf(text);
}

// ---------------------------------------------------------------- worker and waiting

TThrCmd& TCommandEngine::worker()
{
    // The worker thread is created and started lazily, on the first request of this engine.
    if (!m_worker) {
        m_worker = std::make_unique<TThrCmd>(m_service);
        m_worker->start();
    }
    // Engines that share an account service one after the other each have a worker; the service
    // must know the one that runs the request now, or its request would wait for the lock that
    // the waiting interface thread holds.
    m_service.AccountWorkerThread = m_worker.get();
    return *m_worker;
}

void TCommandEngine::waitAMoment()
{
    // Keeps the interface thread's events flowing during the wait. The worker is only waited on
    // when it holds a request.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_worker && m_worker->Holding()) m_worker->WaitFinished(5);
}

// A request is polled in steps. A worker that holds nothing is given the request and busy is
// returned. A worker that has stopped is dropped, and busy is returned so that the next call
// creates a fresh one. A worker that holds a finished request gives its result here, and its state
// is returned.
int TCommandEngine::StartAccountRequest(int kind, QByteArray& data, QByteArray& buf)
{
    TThrCmd& thread = worker();
    if (!thread.Holding()) {
        if (!thread.isRunning()) {
            m_worker.reset();
            m_service.AccountWorkerThread = nullptr;
            return WorkerBusy;
        }
        thread.Give(kind, data, buf);
        return WorkerBusy;
    }
    const int state = thread.WorkerState();
    if (state != WorkerBusy) {
        QString resultText;
        thread.TakeResult(data, buf, resultText);
        // On failure the result text replaces the buffer that AccountRequestWait reads the failure
        // from: data for relay requests, buf for all other kinds.
        if (state != WorkerDone) (kind == akSendCPRequest ? data : buf) = resultText.toUtf8();
    }
    return state;
}

void TCommandEngine::StopAccountRequest(int kind, QByteArray& data, QByteArray& buf)
{
    // Nothing to stop when no worker exists or it holds no request.
    if (!m_worker || !m_worker->Holding()) return;
    // Closing the connection ends the post; repeated, because the worker may not have begun it.
    while (m_worker->WorkerState() == WorkerBusy) {
        m_service.AbortAccountRequest();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_worker->WaitFinished(5);
    }
    // Collects the ended request's result, so the worker no longer holds it and can take the next
    // request.
    StartAccountRequest(kind, data, buf);
}

bool TCommandEngine::AccountRequestWait(int kind, QByteArray& data, QByteArray& buf)
{
    // Refuses a call made while this engine already waits, for example from events handled in
    // waitAMoment. The recursive AccountLock would not stop the same thread from entering again.
    if (AccountBusy) return false;
    TNotifier& notifier = *m_notifier;
    // The window is opened only when none is shown yet. `opened` records this, so only this call
    // hides it again.
    const bool opened = !notifier.NotifyActive();
    if (opened) notifier.ShowNotify(Caption, MessageText(kind == akGetCPList ? 30 : 42), true);

    // The lock is held for the whole wait. This is why the worker's own requests must not take it.
    std::lock_guard lock(m_service.AccountLock);
    AccountBusy = true;
    int state = StartAccountRequest(kind, data, buf);
    // The loop ends when the request is done, when it failed with an error code, or when the user
    // closed the notification window.
    while (notifier.NotifyActive() && (state == WorkerBusy || state == WorkerFailedWithoutCode)) {
        if (state == WorkerFailedWithoutCode) {
            // Ended without an error code: try again after a pause, unless cancelled.
            QElapsedTimer pause;
            // A failure without an error code is retried after a five-second pause. The pause
            // checks the window, so closing it cancels at once.
            pause.start();
            while (pause.elapsed() < 5000 && notifier.NotifyActive()) waitAMoment();
            if (!notifier.NotifyActive()) break;
        } else {
            waitAMoment();
        }
        state = StartAccountRequest(kind, data, buf);
    }
    const bool cancelled = !notifier.NotifyActive();
    // A request that is still running, or a result that was not collected, is stopped. This keeps
    // a cancelled request from lingering into the next one. With no worker left, the request
    // counts as failed.
    if (state == WorkerBusy || (m_worker && m_worker->Holding())) {
        StopAccountRequest(kind, data, buf);
        state = m_worker ? m_worker->WorkerState() : WorkerFailedWithoutCode;
    }
    AccountBusy = false;
    // A CP list run on the worker leaves its outcome pending; it is applied here, on the interface
    // thread, and only on success.
    if (kind == akGetCPList && state == WorkerDone) m_service.ApplyPendingCPList();

    // The failure text comes from the same buffer that StartAccountRequest wrote it to.
    const QString failure = state == WorkerDone ? QString() : QString::fromUtf8(kind == akSendCPRequest ? data : buf);
    if (state != WorkerDone) {
        if (cancelled) {
            if (!failure.isEmpty()) notifier.ShowMessageBox(failure);
        } else if (!DistributionRunning) {
            notifier.NotifyMessage(FailureForUser(failure.isEmpty() ? m_service.LastAccountError : failure, m_service.AccountErrorCode), true);
            notifier.WaitUntilClosed();
        }
    } else if (opened && notifier.NotifyActive()) {
        // On success the window stays up for a second and is then hidden, but only if this call
        // opened it.
        notifier.Pause(1000);
        notifier.HideNotify();
    }
    return state == WorkerDone;
}

void TCommandEngine::TunnelRelayPost(TidHTTPReqResp& sender, const QByteArray&, QByteArray& response,
                                     const QStringList& request)
{
    // The relay envelope, joined line by line and prefixed by TunnelPrefix, goes out as buf. The
    // transport's Password, which is an access list or "ID=passcode", becomes the data.
    QByteArray buf = TunnelPrefix(request.join(u'\n').toUtf8());
    QStringList entries;
    // Entries are split on ',' or ';', so "A=1;B=2" gives two entries.
    for (const QString& entry : sender.Password.split(QRegularExpression(QStringLiteral("[,;]")))) {
        // Empty entries, such as those from ";;" or a trailing separator, are skipped rather than
        // refused.
        if (entry.trimmed().isEmpty()) continue;
        const QString id = entry.section(u'=', 0, 0).trimmed();
        // One unacceptable ID stops the whole request before anything is sent.
        if (!IsAcceptableCPID(id)) {
            sender.UserName = QStringLiteral("'%1' is not a panel ID; nothing was sent.").arg(EscapedForDisplay(id));
            return;
        }
        entries << entry;
    }
    QByteArray data = entries.join(u'\n').toUtf8();
    if (AccountRequestWait(akSendCPRequest, data, buf)) {
        // A trailing NUL is dropped. An empty reply leaves `response` untouched, and run() then
        // reads it as unreadable.
        if (data.endsWith('\0')) data.chop(1);
        if (!data.isEmpty()) response = data;
        return;
    }
    // The transport's user name carries the failure back to RunRelayCommand.
    QString failure = AccountBusy ? QStringLiteral("Another request to the service is still running.")
                                  : QString::fromUtf8(data);
    if (failure.isEmpty()) failure = m_service.LastAccountError;
    if (failure.isEmpty()) failure = QStringLiteral("The request to the service failed.");
    sender.UserName = failure;
}

// ---------------------------------------------------------------- relay commands

bool TCommandEngine::RunRelayCommand(int kind) { return run(kind, {}); }
// Each overload fills one member of RelayData; the others stay null, and the cases below check for
// them.
bool TCommandEngine::RunRelayCommand(int kind, TDataInfo* image) { return run(kind, {.image = image}); }
bool TCommandEngine::RunRelayCommand(int kind, QByteArray& bytes) { return run(kind, {.bytes = &bytes}); }
bool TCommandEngine::RunRelayCommand(int kind, QStringList& list) { return run(kind, {.list = &list}); }

bool TCommandEngine::run(int kind, const RelayData& data)
{
    QElapsedTimer started;
    // Times the command, for the fifteen-second window that rcSetLimCode gets on a panel error.
    started.start();
    // Cleared, so that after the call it holds only this command's error.
    LastRelayError.clear();
    TidHTTPReqResp transport;
    transport.URL = RelayPlaceholderURL;
    transport.OnPost = [this](TidHTTPReqResp& sender, const QByteArray& url, QByteArray& response, const QStringList& request) {
        TunnelRelayPost(sender, url, response, request);
    };
    // With an access list, cpName is the list itself, whose '=' makes showRelayText send a report.
    // Otherwise cpName is the bare CP ID, and the password pairs it with the pass code.
    const bool accessList = usesAccessList(kind) && !CPAccessList.isEmpty();
    const QString cpName = accessList ? CPAccessList : CurrentCPID;
    transport.Password = accessList ? CPAccessList : CurrentCPID + u'=' + PanelPassCode;

    // Sends one envelope and reads the reply. A failed tunnel raises its text (the account request
    // has shown it); an empty or unreadable reply raises a ReplyFailure.
    QString errorText;
    const auto call = [&](const QString& operation, const QByteArray& envelope) {
        QByteArray reply;
        // A non-empty UserName is the tunnel's failure text, already shown by the account request.
        // It is raised as a plain exception, which ends in errorText and is not shown again.
        transport.Execute(envelope, reply);
        if (!transport.UserName.isEmpty()) throw std::runtime_error(transport.UserName.toStdString());
        RelayReply read;
        try {
            read = ReadRelayReply(operation, reply);
        } catch (const Soap::SoapError& unreadable) {
            // An unreadable reply becomes a ReplyFailure, which run() shows as a relay error.
            throw ReplyFailure(unreadable.what());
        }
        // The panel's answer is the reply element; a body without one carries nothing.
        if (!read.Answered) throw ReplyFailure(RelayErrorText(4, cpName));
        return read;
    };
    // Commands given no byte buffer send an empty payload.
    const auto bytesOf = [&]() { return data.bytes ? *data.bytes : QByteArray(); };

    // `evaluate` false means `result` is returned as it stands; otherwise `error` decides the
    // outcome and is shown when it is an error.
    TCPError error = TCPError::CPNoError;
    bool result = false;
    bool evaluate = true;
    try {
        switch (kind) {
        case rcCancelBell:
        case rcGetStatus:
        case rcBypassZones:
        case rcArmDisarm: {
            RelayReply reply;
            // The arm state arrives as decimal text in the bytes, trimmed first, so " 3" gives 3.
            if (kind == rcBypassZones) reply = call("CPBypassZones", RelayRequest("CPBypassZones", BypassZonesReq{bytesOf()}));
            else if (kind == rcArmDisarm)
                reply = call("CPArmDisarm", RelayRequest("CPArmDisarm", ArmDisarmReq{unsigned(StrToInt(QString::fromLatin1(bytesOf()).trimmed()))}));
            else {
                const QString operation = kind == rcCancelBell ? QStringLiteral("CPCancelBell") : QStringLiteral("CPGetStatus");
                reply = call(operation, RelayRequest(operation, DummyReq{}));
            }
            error = reply.Error;
            // The reported status is stored whatever the error; storeStatus leaves parts the reply
            // does not carry.
            storeStatus(reply.CPStatus);
            // A status request is answered by the status; other commands report it by the way.
            if (kind == rcGetStatus && error == TCPError::CPNoError && reply.CPStatus.GeneralStatus.isEmpty())
                throw ReplyFailure(RelayErrorText(4, cpName));
            break;
        }
        case rcUploadLog: {
            const RelayReply reply = call("CPUploadLog", RelayRequest("CPUploadLog", DummyReq{}));
            error = reply.Error;
            // An error with no data stores nothing, but an error that comes with data still has
            // that data stored.
            if (error != TCPError::CPNoError && reply.Data.isEmpty()) break;
            // Without an image, a received log counts as success without being stored.
            result = data.image ? StoreBlock(*data.image, reply.Data) : true;
            evaluate = false;
            break;
        }
        case rcUpdHADevice: {
            UpdHADeviceReq request;
            // Each line is "device=value", both read as integers.
            for (const QString& line : linesOf(QString::fromLatin1(bytesOf())))
                request.Data.push_back({unsigned(StrToInt(namePart(line).trimmed())), unsigned(StrToInt(valuePart(line).trimmed()))});
            error = call("CPUpdHADevice", RelayRequest("CPUpdHADevice", request)).Error;
            break;
        }
        case rcClearLog:
        case rcEndSession: {
            const QString operation = kind == rcClearLog ? QStringLiteral("CPClearLog") : QStringLiteral("CPEndRPSession");
            error = call(operation, RelayRequest(operation, DummyReq{})).Error;
            break;
        }
        case rcSetLimCode: {
            const QByteArray bytes = bytesOf();
            RangeDataReq request;
            // The first byte is the address and the rest is the data: bytes {0x10, 0, 0} give
            // address 16 and data {0, 0}.
            request.Data.Address = bytes.isEmpty() ? 0 : uint8_t(bytes[0]);
            request.Data.Data = bytes.mid(1);
            error = call("CPSetLimCode", RelayRequest("CPSetLimCode", request)).Error;
            break;
        }
        case rcUploadWDS: {
            const RelayReply reply = call("CPUploadWDS", RelayRequest("CPUploadWDS", DummyReq{}));
            // A WDS upload with no data fails as an empty answer, whatever error code came with
            // it.
            if (reply.Data.isEmpty()) throw ReplyFailure(RelayErrorText(4, cpName));
            result = data.image ? StoreBlock(*data.image, reply.Data) : true;
            evaluate = false;
            break;
        }
        case rcUploadData: {
            // An empty range list asks for nothing and succeeds without contacting the panel.
            if (RangeList.isEmpty()) {
                result = true;
                evaluate = false;
                break;
            }
            UploadDataReq request;
            for (const QString& line : RangeList)
                request.SizeArray.push_back({StrToInt(namePart(line).trimmed()), StrToInt(valuePart(line).trimmed())});
            const RelayReply reply = call("CPUploadData", RelayRequest("CPUploadData", request));
            error = reply.Error;
            storeStatus(reply.CPStatus);
            // An upload counts only when every requested byte arrived: nothing of a partial
            // answer is stored, so no zeroed or stale byte can pass for the panel's memory.
            if (error != TCPError::CPNoError) break;
            const bool anyData = std::any_of(reply.DataArray.begin(), reply.DataArray.end(),
                                             [](const TRangeData& range) { return !range.Data.isEmpty(); });
            if (!anyData) throw ReplyFailure(RelayErrorText(4, cpName));
            std::optional<std::pair<qint64, qint64>> bounds;
            // Bounds apply only to non-record images: the start address, and the buffer's size if
            // it has a buffer, else the byte size.
            if (data.image && !data.image->Record) {
                const TDataInfo& image = *data.image;
                bounds = {image.startAddress(), image.hasBuffer() ? image.bufferSize() : image.byteSize()};
            }
            if (!ReplyCoversRequest(request.SizeArray, reply.DataArray, bounds))
                throw ReplyFailure(QStringLiteral("The reply of CP '%1' does not hold all of the requested memory.")
                                       .arg(cpName.section(u'=', 0, 0)));
            // StoreRanges refuses record images and WDevInfo. The text is set but not shown,
            // because it is not a relay message.
            if (data.image && !StoreRanges(*data.image, reply.DataArray)) {
                errorText = QStringLiteral("The panel's answer does not fit the image.");
                break;
            }
            // Panel info and UploadDone are set only after the full reply was checked and stored.
            storePanelInfo(reply.CPInfo);
            UploadDone = true;
            break;
        }
        case rcUpdRegistrNum: {
            // Without bytes or a range list, there is nothing to send, and the call succeeds.
            if (!data.bytes || RangeList.isEmpty()) {
                result = true;
                evaluate = false;
                break;
            }
            const QString& line = RangeList.front();
            RangeDataReq request;
            // The first RangeList line "offset=count" picks the slice to send, and the offset is
            // also the address: "32=8" sends image bytes 32 to 39 at address 32.
            request.Data.Address = StrToInt(namePart(line).trimmed());
            request.Data.Data = data.bytes->mid(request.Data.Address, StrToInt(valuePart(line).trimmed()));
            error = call("CPUpdRegistrNum", RelayRequest("CPUpdRegistrNum", request)).Error;
            break;
        }
        case rcDownloadChgs: {
            if (!data.bytes || DownloadItems.isEmpty()) {
                result = true;
                evaluate = false;
                break;
            }
            DataArrayReq request;
            for (const TDownloadItem& item : DownloadItems) {
                // Every item must lie inside the image. The break leaves only the loop, so
                // errorText is checked after it and nothing is sent.
                if (item.Offset < 0 || item.Last() >= data.bytes->size()) {
                    errorText = QStringLiteral("A download item lies outside the image: %1").arg(item.Line());
                    break;
                }
                TRangeData range;
                range.Address = item.Offset;
                // A run item sends Count bytes copied from the image; any other item sends a
                // single byte value together with its mask.
                if (item.IsRun()) {
                    range.Data = data.bytes->mid(item.Offset, item.Count);
                } else {
                    range.Data = QByteArray(1, char(item.Value));
                    range.Mask = item.Mask;
                }
                request.DataArray.push_back(range);
            }
            if (!errorText.isEmpty()) break;
            error = call("CPDownloadChgs", RelayRequest("CPDownloadChgs", request)).Error;
            break;
        }
        case rcSetDebug: {
            QStringList lines = data.list ? *data.list : QStringList();
            CPSetDebugReq request;
            // Two or more lines: the first is "URL=port" and the rest are "procID=level". One
            // line: a base64 DES key. No lines: the request goes out empty.
            if (lines.size() >= 2) {
                const QString first = lines.takeFirst();
                request.DebugURL = TDebugURL{namePart(first).toLatin1(), StrToInt(valuePart(first).trimmed())};
                // A procedure whose value is still its name (from the list of the first call)
                // keeps level 0.
                for (const QString& line : lines)
                    request.DebugProcArray.push_back({StrToInt(namePart(line).trimmed()), StrToIntDef(valuePart(line).trimmed(), 0), {}});
            } else if (lines.size() == 1) {
                request.DESKey = QByteArray::fromBase64(lines.front().toLatin1());
            }
            const RelayReply reply = call("CPSetDebug", RelayRequest("CPSetDebug", request));
            error = reply.Error;
            if (data.list && !reply.DebugProcArray.empty()) {
                // The reply's procedure list replaces the caller's list as "id=name" lines.
                data.list->clear();
                for (const TDebugProc& proc : reply.DebugProcArray)
                    *data.list << QString::number(proc.ProcID) + u'=' + QString::fromLatin1(proc.ProcName);
            }
            break;
        }
        case rcECGetStatus: {
            const RelayReply reply = call("ECGetStatus", RelayRequest("ECGetStatus", DummyReq{}));
            error = reply.Error;
            // The communicator status is stored only when the command succeeded.
            if (error == TCPError::CPNoError) storeECStatus(reply.ECStatus);
            break;
        }
        default:
            // An unknown kind sends nothing and fails without a message.
            errorText = QStringLiteral("Unknown panel command %1").arg(kind);
        }
    } catch (const ReplyFailure& failure) {
        // Reply failures are shown here. Tunnel failures go on to errorText, because the account
        // request already showed them.
        LastRelayError = QString::fromUtf8(failure.what());
        showRelayText(cpName);
        return false;
    } catch (const std::exception& failure) {
        errorText = QString::fromUtf8(failure.what());
    }

    if (!errorText.isEmpty()) return false;  // shown where it arose, or not a relay message
    if (!evaluate) return result;
    // A log upload reaches this line only with an error and no data, and still counts as done.
    if (error == TCPError::CPNoError || kind == rcUploadLog) return true;
    if (kind == rcSetLimCode && error == TCPError::CPError && started.elapsed() < 15000) {
        const QByteArray bytes = bytesOf();
        // Within fifteen seconds, a CPError on a limit code whose two data bytes after the address
        // are both zero counts as success.
        if (bytes.size() >= 3 && bytes[1] == 0 && bytes[2] == 0) return true;
    }
    // A parameter upload that the panel refused has no memory to show: it fails (the caller may
    // then offer the service's stored data), with the access text.
    ShowRelayError(kind == rcUploadData ? 5 : int(error), cpName);
    return false;
}

void TCommandEngine::storeStatus(const TCPStatus& status)
{
    // Status parts missing from the reply keep their previous bytes.
    if (!status.GeneralStatus.isEmpty()) copyInto(m_service.GeneralStatusBuf, status.GeneralStatus);
    if (!status.BypassStatus.isEmpty()) copyInto(m_service.BypassStatusBuf, status.BypassStatus);
}

void TCommandEngine::storePanelInfo(const TCPInfo& info)
{
    // Language bytes of more than three give a versions buffer made of the first four language
    // bytes followed by the versions. Shorter ones clear both buffers. The defaults are always
    // replaced.
    if (info.Languages.size() > 3) {
        CPLanguagesBuf = info.Languages;
        CPVersionsBuf = info.Languages.left(4) + info.Versions;
    } else {
        CPLanguagesBuf.clear();
        CPVersionsBuf.clear();
    }
    CPDefaultsBuf = info.Defaults;
}

void TCommandEngine::storeECStatus(const TECStatus& status)
{
    TECStatusResults& r = ECStatusResults;
    r.ECTime = timeText(status.ECTime);
    r.ECTimeZone = status.ECTimeZone;
    r.ECDayLight = status.ECDayLight;
    r.AlTimeArmed = status.AlTimeArmed;
    r.AlTimeNotArmed = status.AlTimeNotArmed;
    r.AlTimeCurrent = status.AlTimeCurrent;
    r.UdpPort = status.UdpPort;
    r.MACAddr = QString::fromLatin1(status.MACAddr);
    // Network sets missing from the reply keep their old lines, while the lists below are rebuilt
    // each time.
    if (status.ECInetSet) r.ECInetSet = inetLines(*status.ECInetSet);
    if (status.FlashInetSet) r.FlashInetSet = inetLines(*status.FlashInetSet);
    if (status.RamInetSet) r.RamInetSet = inetLines(*status.RamInetSet);
    r.URLs.clear();
    for (const QByteArray& url : status.ECURLsList) r.URLs << QString::fromLatin1(url);
    r.Errors.clear();
    for (const TECErrorStatus& e : status.ECErrorList)
        r.Errors << timeText(e.TimeStamp) + QStringLiteral(" - ") + QString::fromLatin1(e.ErrorTag) + QStringLiteral(" - ")
                        + QString::fromLatin1(e.ErrorMsg);
    r.Internals.clear();
    for (const TECInternalStatus& i : status.ECInternalsList)
        r.Internals << QString::fromLatin1(i.Parameter) + u'=' + QString::fromLatin1(i.Value);
}

// ---------------------------------------------------------------- relay errors

QString TCommandEngine::RelayErrorText(int code, const QString& cpName)
{
    // Only the text before the first '=' names the panel, so an access list "A=1,B=2" is shown as
    // "A".
    const QString cp = cpName.section(u'=', 0, 0);
    switch (code) {
    case 1: return ReplaceMark(MessageText(65), cp);
    case 2: return ReplaceMark(MessageText(66), cp);
    // Code 3 adds message 74 as a second line, while code 5 shows the same first text without it.
    // Any other code gives empty text, which showRelayText does not show.
    case 3: return ReplaceMark(MessageText(67), cp) + u'\n' + MessageText(74);
    case 4: return ReplaceMark(MessageText(68), cp);
    case 5: return ReplaceMark(MessageText(67), cp);
    default: return {};
    }
}

void TCommandEngine::ShowRelayError(int code, const QString& cpName)
{
    LastRelayError = RelayErrorText(code, cpName);
    showRelayText(cpName);
}

void TCommandEngine::showRelayText(const QString& cpName)
{
    // Nothing is shown when there is no text or no notification window is active.
    if (LastRelayError.isEmpty() || !m_notifier->NotifyActive()) return;
    // A '=' in cpName means run() passed an access list.
    if (cpName.contains(u'=')) {
        m_notifier->NotifyReport(LastRelayError, true, true);  // an access list was in use
    } else {
        m_notifier->NotifyMessage(LastRelayError, true);
        m_notifier->WaitUntilClosed();
    }
}

// ---------------------------------------------------------------- storing answers

bool TCommandEngine::StoreRanges(TDataInfo& image, const std::vector<TRangeData>& received)
{
    // Record images and WDevInfo are filled only by the byte overload below.
    if (image.Record || image.objectName() == QLatin1String("WDevInfo")) return false;
    if (!image.hasBuffer()) image.allocateBuffer();
    const qint64 base = image.startAddress();
    const qint64 length = image.bufferSize();
    for (const TRangeData& range : received) {
        // Each range lands at its own address, whatever the order of the answer.
        if (range.Address < base || range.Address >= base + length || range.Data.isEmpty()) continue;
        const qint64 offset = range.Address - base;
        // A range that runs past the end is cut: with base 0 and length 100, ten bytes at address
        // 96 copy four.
        const qint64 count = std::min<qint64>(range.Data.size(), length - offset);
        std::copy_n(range.Data.constData(), count, image.Buffer() + offset);
    }
    return true;
}

bool TCommandEngine::StoreRanges(TDataInfo& image, const QByteArray& received)
{
    if (image.Record) {
        // Only the log is stored as records.
        if (image.objectName() != QLatin1String("Log") || image.RecordLength <= 0) return false;
        // Only whole records count: a record length of 16 and 100 bytes give 6 records, and the
        // last 4 bytes are dropped.
        const int n = int(received.size() / image.RecordLength);
        // The buffer is reallocated to hold n+1 records; the extra record is the room
        // appendLogTrailer writes into.
        if (n >= image.Length || !image.hasBuffer()) image.allocateBuffer((n + 1) * image.RecordLength);
        image.Length = n;
        std::copy_n(received.constData(), qsizetype(n) * image.RecordLength, image.Buffer());
        return true;
    }
    if (image.objectName() != QLatin1String("WDevInfo")) return false;
    if (!image.hasBuffer()) image.allocateBuffer();
    QByteArray bytes = received;
    qsizetype L = bytes.size();
    // A reply over 160 bytes is cut to 160. When it is over 163 and the panel version has features
    // 17 and 23, the 8 bytes at 156 first replace those at 134.
    if (L > 160) {
        if (L > 163 && VersionHasFeature(m_data.PanelVersion, 17, m_data.PanelType)
            && VersionHasFeature(m_data.PanelVersion, 23, m_data.PanelType))
            bytes.replace(134, 8, bytes.mid(156, 8));
        L = 160;
    }
    const qsizetype size = image.bufferSize();
    uint8_t* buffer = image.Buffer();
    if (L >= size) L = size;
    // Exactly 80 bytes into a buffer of at least 160 are widened: byte i goes to 2i, and a zero
    // goes to 2i+1.
    if (L == 80 && size >= 160) {
        for (int i = 0; i < 80; ++i) {
            buffer[2 * i] = uint8_t(bytes[i]);
            buffer[2 * i + 1] = 0;
        }
    } else {
        std::copy_n(bytes.constData(), L, buffer);
    }
    // For panel types other than WLe10 and WLe15, bytes 40–43 are copied to 51–54 and bytes 44–48
    // to 71–75. Each copy happens only when the buffer reaches its last target byte.
    if (L > 48 && m_data.PanelType != ptWLe10 && m_data.PanelType != ptWLe15) {
        if (size >= 55) std::copy_n(buffer + 40, 4, buffer + 51);
        if (size >= 76) std::copy_n(buffer + 44, 5, buffer + 71);
    }
    // An empty reply or an empty buffer copies nothing and fails.
    return L != 0;
}

bool TCommandEngine::StoreBlock(TDataInfo& image, const QByteArray& bytes)
{
    const bool isLog = image.objectName() == QLatin1String("Log");
    // The fresh buffer is filled on a scratch image and given to the image only on success.
    TDataInfo scratch(nullptr, image.objectName());
    scratch.Address = image.Address;
    scratch.Record = image.Record;
    scratch.RecordLength = image.RecordLength;
    scratch.Length = image.Length;
    if (isLog) {
        // The log's record count comes from the detected panel type: 101 for types 2, 3 and 5, and
        // 257 for types 6, 10, 11 and 15. Any other type is refused.
        const int type = m_service.DetectedPanelType;
        if (type == 2 || type == 3 || type == 5) scratch.Length = 101;
        else if (type == 6 || type == 10 || type == 11 || type == 15) scratch.Length = 257;
        else return false;
    }
    scratch.allocateBuffer(scratch.byteSize());
    CommandRunning = true;
    while (RefreshRunning && m_notifier->NotifyActive()) waitAMoment();
    m_notifier->NotifyMessage(MessageText(28), false);
    // Only communication modes 0 and 2 store. On failure the image keeps its old buffer.
    if ((CommunicationMode != 0 && CommunicationMode != 2) || !StoreRanges(scratch, bytes)) return false;

    m_notifier->NotifyMessage(MessageText(28) + u'\n' + ReplaceMark(MessageText(36), QStringLiteral("100")), false);
    m_notifier->Pause(1000);
    // The trailer is written, and then the scratch buffer becomes the image's buffer. Modified is
    // cleared, since the buffer now holds the panel's own data.
    if (isLog && scratch.Length >= 1) appendLogTrailer(scratch);
    image.Length = scratch.Length;
    image.setBuffer(scratch.Buffer(), scratch.bufferSize());
    image.Modified = false;
    return true;
}

// One more record after the last (room the fresh buffer keeps): the upload time bytes (type 6)
// or the panel's version number. The record count stays that of the panel's records.
void TCommandEngine::appendLogTrailer(TDataInfo& log)
{
    const int at = log.Length * log.RecordLength;
    // The trailer record needs room after the last record. It also needs at least 8 bytes, because
    // type 6 writes bytes 0 to 7.
    if (log.bufferSize() < at + log.RecordLength || log.RecordLength < 8) return;
    uint8_t* record = log.Buffer() + at;
    if (m_service.DetectedPanelType == 6) {
        std::copy_n(reinterpret_cast<const uint8_t*>(DeviceInfoBytes.constData()), 7, record);
        // The seven device-info bytes are followed by a 0xFF end byte.
        record[7] = 0xFF;
    } else {
        const QString v = m_data.PanelVersion;
        QString digits;
        const qsizetype s = v.indexOf(u'S');
        // Where the three version digits are taken depends on the position of 'S'. 'S' first in a
        // four-character version, or 'S' at index 4: the three characters after it. Any other 'S',
        // or an eight-character version: characters 2 to 4. Otherwise no trailer is written.
        if ((s == 0 && v.size() == 4) || s == 4) digits = v.mid(s + 1, 3);
        else if (s >= 0 || v.size() == 8) digits = v.mid(2, 3);
        else return;
        bool ok = false;
        // The digits are read as hex, low byte first: "S1A2" gives 0x1A2, so record[1] = 0xA2 and
        // record[2] = 0x01. Unreadable digits write zeros.
        const int number = digits.toInt(&ok, 16);
        record[1] = uint8_t(ok ? number : 0);
        record[2] = uint8_t(ok ? number >> 8 : 0);
    }
}

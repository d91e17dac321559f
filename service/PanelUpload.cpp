/*
 * Uploads one panel's parameter image through the command engine and turns the answer into the
 * open data, then helps close the relay and store the file. UploadParameters saves the image and
 * the engine and service state first, takes type and signature from the service or else from the
 * directory entry, then sizes and fills the image with a relay upload. On failure everything saved
 * is put back; on success the signature is decoded and the data takes the panel's type, version
 * and reference image. TRelaySessionEnd ends a relay session at most once, and UploadFailureText
 * picks the error text to show.
 */
#include "service/PanelUpload.h"

#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "params/DataInfo.h"
#include "service/CommandEngine.h"

namespace {

constexpr int GeneralStatusLength = 22;
constexpr int BypassStatusLength = 16;
constexpr int MemorySignatureAddress = 4000;

// The parameter image as it was, to be put back when the upload fails.
struct SavedImage {
    QByteArray address;
    int length = 0;
    bool loaded = false;
    std::vector<uint8_t> bytes;

    explicit SavedImage(const TDataInfo& image)
        : address(image.Address), length(image.Length), loaded(image.hasBuffer())
    {
        if (loaded) bytes.assign(image.Buffer(), image.Buffer() + image.bufferSize());
    }
    void restore(TDataInfo& image) const
    {
        image.Address = address;
        image.Length = length;
        if (loaded) image.setBuffer(bytes);
        else image.freeBuffer();
    }
};

// Older panels keep their module signatures in memory at 4000, 4016 and 4032.
QByteArray memorySignature(const TDataInfo& image)
{
    // The last module starts at 4032 and 13 bytes are read from it, so the image must reach 4032 +
    // 13 = 4045 bytes.
    if (image.bufferSize() < MemorySignatureAddress + 45) return {};
    const uint8_t* at = image.Buffer() + MemorySignatureAddress;
    // A first byte of 0 or 0xFF means no signature is kept there; the empty result makes the
    // caller keep the signature it already has.
    if (at[0] == 0 || at[0] == 0xFF) return {};
    QByteArray signature;
    // Three 13-byte pieces taken 16 bytes apart give a 39-byte signature.
    for (int module = 0; module < 3; ++module) signature.append(reinterpret_cast<const char*>(at + 16 * module), 13);
    return signature;
}

} // namespace

TUploadEntry TUploadEntry::FromNode(const TCPListNode& node)
{
    return {node.Text, node.ChildBytes(cpcSignature), node.Children.value(cpcDeviceName), node.Children.value(cpcVersion)};
}

QString VersionFromListText(const QString& listVersion)
{
    QString version = listVersion;
    // Example: "ab 1.2.3" has a space at index 2 and becomes "S1.2.3"; text without that space is
    // kept as it is, and empty text falls back to "202".
    if (version.size() > 2 && version[2] == u' ') version = QStringLiteral("S") + version.mid(3, 10);
    return version.isEmpty() ? QStringLiteral("202") : version;
}

TUploadResult UploadParameters(TCommandEngine& engine, TData1& data, TDataInfo* hwVerInfo, const TUploadEntry& entry)
{
    TUploadResult result;
    TAccountService& service = engine.Service();
    TNotifier& notifier = engine.Notifier();
    // What a failed or cancelled upload puts back.
    const QString previousCPID = engine.CurrentCPID;
    const int previousType = service.DetectedPanelType;
    const QByteArray previousGeneral = service.GeneralStatusBuf, previousBypass = service.BypassStatusBuf;
    engine.CurrentCPID = entry.CPID;
    TDataInfo& parData = *data.ParData;
    const SavedImage saved(parData);

    // Type and signature: asked of the service, else taken from the directory entry.
    QByteArray signature;
    {
        QByteArray cpid = entry.CPID.toUtf8();
        QByteArray none;
        // The request writes the signature into the local buffer; when it fails, the entry's
        // signature and the type read from its type text are used instead.
        service.SignatureTarget = &signature;
        if (!service.RunAccountRequest(akGetCPList, cpid, none)) {
            signature = entry.Signature;
            service.DetectedPanelType = int(DetectPanelType(entry.TypeText));
        }
    }
    const int type = service.DetectedPanelType;
    parData.Address = type == 2 || type == 3 || type == 5 ? "0xB600" : "0";
    parData.Length = ExpectedImageLength(unsigned(type));
    // A notification window is opened only when none is up, and only the one opened here is hidden
    // at the end.
    const bool opened = !notifier.NotifyActive();
    if (opened) notifier.ShowNotify(engine.Caption, MessageText(100), true);

    parData.allocateBuffer(parData.Length);
    engine.CPAccessList.clear();
    service.GeneralStatusBuf = QByteArray(GeneralStatusLength, 0);
    service.BypassStatusBuf = QByteArray(BypassStatusLength, 0);
    engine.SetRangeList(QStringLiteral("0=4096"));
    service.ReturnOfflineData = true;

    // The upload fails on a relay error and on an answer that lacks any of the memory: a zeroed
    // image must not pass for the panel's data.
    engine.LastRelayError.clear();
    const bool uploaded = engine.RunRelayCommand(rcUploadData, &parData) && engine.LastRelayError.isEmpty();
    // OfflineDataAvailable is read before the state is put back, so the caller can still offer the
    // service's offline data.
    if (!uploaded) {
        result.OfflineDataAvailable = !service.OfflineParamsBuf.isEmpty();
        saved.restore(parData);
        service.DetectedPanelType = previousType;
        service.GeneralStatusBuf = previousGeneral;
        service.BypassStatusBuf = previousBypass;
        engine.CurrentCPID = previousCPID;
    } else {
        result.Connected = true;
        data.DataLoaded = true;
        data.PanelType = unsigned(type);
        // For panels other than version 10 and 15, a signature found in the uploaded memory
        // replaces the one from the service or the entry.
        if (type != ptWLe10 && type != ptWLe15) {
            const QByteArray inMemory = memorySignature(parData);
            if (!inMemory.isEmpty()) signature = inMemory;
        }
        result.SignatureDecoded =
            DecodeDeviceSignature(data, hwVerInfo, engine.CPVersionsBuf, signature, true, result.Signature);
        engine.DeviceInfoBytes = result.Signature.DeviceInfoBytes;
        // The uploaded bytes become the reference, against which changes are later compared.
        data.SetReferenceImage(parData.Buffer(), parData.bufferSize());
        if (result.SignatureDecoded) {
            result.ConnectedVersion = QStringLiteral("S") + SignVersionText(signature);
            StoreIdentityBytes(data, result.Signature.DeviceInfoBytes);
        } else {
            // Without a decoded signature, the version comes from the directory list text.
            result.ConnectedVersion = VersionFromListText(entry.ListVersion);
        }
        data.PanelVersion = result.ConnectedVersion;
        data.UpdateModelName();
    }
    if (notifier.NotifyActive()) {
        notifier.Pause(1000);
        if (opened) notifier.HideNotify();
    }
    return result;
}

TRelaySessionEnd::TRelaySessionEnd(TCommandEngine& engine, const TUploadEntry& entry)
    : m_engine(engine), m_cpid(entry.CPID)
{
    m_pending = PanelTypeEndsRelaySession(DetectPanelType(entry.TypeText));
}

bool TRelaySessionEnd::End()
{
    // m_pending is cleared before the command runs, so a second call returns false even when the
    // first one failed.
    if (!m_pending) return false;
    m_pending = false;
    TCommandEngine& engine = m_engine;
    TNotifier& notifier = engine.Notifier();
    // The caller's errors, target CPID and access list are saved and put back after the end
    // command, so ending the session does not overwrite what the caller reports.
    const QString relayError = engine.LastRelayError, accountError = engine.Service().LastAccountError;
    const QString cpid = engine.CurrentCPID, accessList = engine.CPAccessList;
    engine.CurrentCPID = m_cpid;
    engine.CPAccessList.clear();
    const bool opened = !notifier.NotifyActive();
    if (opened) notifier.ShowNotify(engine.Caption, MessageText(32), false);
    const bool ended = engine.RunRelayCommand(rcEndSession);
    if (opened && notifier.NotifyActive()) notifier.HideNotify();
    engine.CurrentCPID = cpid;
    engine.CPAccessList = accessList;
    engine.LastRelayError = relayError;
    engine.Service().LastAccountError = accountError;
    return ended;
}

QString UploadFailureText(TCommandEngine& engine)
{
    const TNotifier& notifier = engine.Notifier();
    // Order of precedence: the relay error, then the account error, then the last notifier message
    // when it is marked as an error, then a fixed text.
    if (!engine.LastRelayError.isEmpty()) return engine.LastRelayError;
    if (!engine.Service().LastAccountError.isEmpty()) return engine.Service().LastAccountError;
    if (notifier.IsError && !notifier.Messages.isEmpty()) return notifier.Messages.back();
    return QStringLiteral("The upload failed.");
}

void WriteUploadedPanel(TData1& data, const QString& path, const QByteArray& passcode, const QString& cpid)
{
    // The lock is held for the whole write; the log's length is set to 0 first, so the file is
    // written without log data.
    const DataFileLock lock(path, UploadLockWaitMs);
    data.Log->Length = 0;
    WriteDataFile(data, path, passcode, cpid, false);
}

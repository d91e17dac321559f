/*
 * Runs a panel connection through the command engine: connecting by the panel's signature or by
 * uploading its parameters, downloading changed or all items to the connected panel or to each
 * panel of a distribution list, uploading the log, reading the log-clearing permission and
 * restoring default user codes from a text file. Change downloads pack the edited derived rows,
 * collect items with a change tracker, check them against the areas the panel keeps, send them,
 * and afterDownload then copies what went (LastItems) into the reference image. The engine's
 * CPAccessList, LastRelayError, DownloadItems, CommandRunning and notifier are shared by every
 * step. Most relay calls clear CPAccessList and LastRelayError first, because success is judged by
 * the call's result together with an empty error text.
 */
#include "service/PanelSession.h"

#include "core/ChangeTracking.h"
#include "core/CommFunc.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/IniFile.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "core/WLe10Derived.h"
#include "core/WLe6Derived.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelCommands.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

// Connect resets the service's general and bypass status buffers to zero-filled buffers of these
// lengths.
constexpr int GeneralStatusLength = 22;
constexpr int BypassStatusLength = 16;
// The single byte that a language-only distribution sends.
constexpr int LanguageByteAddress = 4078;
// The 10 hardware-info bytes live at offset 480 of HWVerInfo; ReadHWInfoBlock fills them and
// UploadLog copies them into the names image at offset 22.
constexpr int HWInfoBlockLength = 10;
constexpr int HWInfoBlockOffset = 480;
// 32 user codes of 2 bytes each make the 64-byte block that starts at the user-code grid's
// address.
constexpr int UserCodeCount = 32;
constexpr int UserCodeBlockLength = 2 * UserCodeCount;
const QString DefaultCodesFile = QStringLiteral("DefUserCodes.txt");

// Types 10 and 15 share the version-10 handling: the HW info block, derived-row packing and the
// serial-number range at index 2.
bool isVersion10Type(unsigned type) { return type == ptWLe10 || type == ptWLe15; }

// A copy of the image's bytes, or an empty array without a buffer, so callers that take mid() and
// resize get a zero-filled block.
QByteArray bytesOf(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

// The address of the parameter's first element; the mask that GetAddress fills is not used.
int addressOf(const TParameter& parameter)
{
    QByteArray mask;
    return parameter.GetAddress(1, mask);
}

// Waits `milliseconds` behind the notification window, processing events, even where the window
// itself does not pause (the headless one): for the wait between repeated downloads.
void waitBehind(TNotifier& notifier, int milliseconds)
{
    // Without the loop a notifier whose Pause returns at once would give no delay at all; the 10
    // ms sleeps keep the loop from spinning, and closing the window ends the wait early.
    QElapsedTimer timer;
    timer.start();
    notifier.Pause(milliseconds);
    while (timer.elapsed() < milliseconds && notifier.NotifyActive()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// The relay's error comes first, then the account service's, then a generic text.
QString downloadFailureText(TCommandEngine& engine)
{
    if (!engine.LastRelayError.isEmpty()) return engine.LastRelayError;
    if (!engine.Service().LastAccountError.isEmpty()) return engine.Service().LastAccountError;
    return QStringLiteral("The download failed.");
}

} // namespace

// Packs the moment in the DOS layout: years since 1980 in bits 25 and up, month in bits 21-24, day
// 16-20, hour 11-15, minute 5-10 and seconds halved in bits 0-4. Example: 4 minutes and 7 seconds
// put 4 << 5 and 3 into the low bits, so the odd second is lost.
quint32 DosDateTime(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return quint32(d.year() - 1980) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16 | quint32(t.hour()) << 11
           | quint32(t.minute()) << 5 | quint32(t.second() / 2);
}

// The session keeps references only: the engine, data and maps must outlive it.
TPanelSession::TPanelSession(TCommandEngine& engine, TData1& data, const ParamMapSet& maps)
    : m_engine(engine), m_data(data), m_maps(maps)
{
}

// Without an Ask callback every confirmation counts as declined, so downloads that need one return
// Declined.
bool TPanelSession::askYes(const QString& text) const { return Ask && Ask(text); }

// The state of a connection that starts (`on`) or ends.
void TPanelSession::setConnected(bool on)
{
    // LogClearChecked follows `on`, so while connected CheckLogClearing answers from
    // LogClearAllowed, which each caller sets right after this call.
    PanelOnline = PanelConnected = on;
    StatusPollEnabled = on;
    LogClearChecked = on;
    ConnectionText = MessageText(on ? 55 : 48);
}

// A notification still up stays a moment so that its last text can be read, then goes.
void TPanelSession::endNotify() const
{
    TNotifier& notifier = m_engine.Notifier();
    if (!notifier.NotifyActive()) return;
    // The one-second pause lets the last text be read before the window goes.
    notifier.Pause(1000);
    notifier.HideNotify();
}

void TPanelSession::show(const QString& text) const
{
    if (Show) Show(text);
    else m_engine.Notifier().ShowMessageBox(text);
}

QList<TParameter*> TPanelSession::fields() const
{
    // The caller's list of shown fields wins; otherwise the hosted form is walked with FormState,
    // or with a default unloaded state when no form state is set.
    if (ShownFields) return ShownFields();
    const WLe10State unloaded;
    return WalkParameters(HostedFormFieldWalk(m_maps, m_data, FormState ? *FormState : unloaded));
}

void TPanelSession::packScratchRows()
{
    // Types 6 and 11 always pack their derived rows; types 10 and 15 only when a form state
    // exists; other types pack nothing. This must run before change tracking so that edits in
    // derived rows reach the image.
    if (m_data.PanelType == ptWLess6 || m_data.PanelType == ptWLess11) {
        PackEditedDerivedWLe6(m_data);
        return;
    }
    if (!FormState || !isVersion10Type(m_data.PanelType)) return;
    PackEditedDerived(m_data, *FormState);
}

bool TPanelSession::collect(int mode, TDownloadItems& items, bool keepHoles)
{
    packScratchRows();
    // Mode 0 serves change downloads and distributions, mode 1 the Download All path; `keepHoles`
    // is handed to the tracker unchanged. The result says whether changes were found, and any
    // tracker message is shown.
    TChangeTracker tracker(m_data, &m_maps.forType(m_data.PanelType), fields());
    tracker.Has2WRFModule = Has2WRFModule;
    const bool found = tracker.CollectChanges(mode, keepHoles);
    items = tracker.Items;
    if (!tracker.LastMessage.isEmpty()) show(tracker.LastMessage);
    return found;
}

bool TPanelSession::logClearingAllowedByMap() const
{
    TParameter* setting = m_maps.forType(m_data.PanelType).Param(QStringLiteral("FaClrLog"));
    // A map without the FaClrLog setting allows clearing; otherwise only a value of 0 allows it.
    return !setting || setting->GetIntValue(1) == 0;
}

// ---- Upload and connect

bool TPanelSession::Upload(const TUploadEntry& entry)
{
    // A different panel ID ends the current connection before the upload.
    if (entry.CPID != PanelIDLabel) Disconnect();
    OfflineWanted = true;
    const TUploadResult result = UploadParameters(m_engine, m_data, m_maps.wle10->HWVerInfo, entry);
    if (!result.Connected) {
        // A failed upload puts the session's panel ID back in the engine; stored data is offered
        // only when the service has some and the user agrees.
        m_engine.CurrentCPID = PanelIDLabel;
        return result.OfflineDataAvailable && askYes(MessageText(112)) && viewStoredData(entry);
    }
    PanelConnected = true;
    Options.ClearTicks();
    CP01Panel = m_data.PanelType == ptWLess11;
    // For types 10 and 15 the HW block comes from the freshly uploaded image (fromPanel false);
    // its result is not checked.
    if (isVersion10Type(m_data.PanelType))
        if (TParameter* block = m_maps.wle10->Param(QStringLiteral("FaProdSN"))) ReadHWInfoBlock(*block, false);
    // The old log is emptied and marked unmodified, so that the automatic UploadLog below replaces
    // it.
    m_data.Log->freeBuffer();
    m_data.Log->Length = 0;
    m_data.Log->Modified = false;
    setConnected(true);
    becomePanelData();
    ConnectedVersion = result.ConnectedVersion;
    PanelIDLabel = m_engine.CurrentCPID;
    LogClearAllowed = logClearingAllowedByMap();
    // User level 4 skips the automatic log upload.
    if (m_data.UserLevel != 4) UploadLog(false);
    return true;
}

// The service's stored data of a panel that did not answer, only viewed: the connection stays
// offline.
bool TPanelSession::viewStoredData(const TUploadEntry& entry)
{
    TAccountService& service = m_engine.Service();
    const unsigned type = DetectPanelType(entry.TypeText);
    // The stored image must have the exact length expected for the entry's type; otherwise nothing
    // is changed and false is returned.
    if (service.OfflineParamsBuf.size() != ExpectedImageLength(type)) return false;
    m_data.PanelType = type;
    m_data.SetUpImagesForType();
    // The parameter image is allocated at that length so that ViewOfflineData's size check passes.
    m_data.ParData->allocateBuffer(ExpectedImageLength(type));
    // The stored log is laid out for the panel's type; the connection's type stays as it was.
    const int previousType = service.DetectedPanelType;
    service.DetectedPanelType = int(type);
    const bool viewed = ViewOfflineData();
    service.DetectedPanelType = previousType;
    if (!viewed) return false;
    m_data.DataLoaded = true;
    m_data.PanelVersion = ConnectedVersion = VersionFromListText(entry.ListVersion);
    m_data.UpdateModelName();
    // The reference equals the viewed data, so change tracking starts with nothing changed.
    m_data.SetReferenceImage(m_data.ParData->Buffer(), m_data.ParData->bufferSize());
    m_engine.CurrentCPID = PanelIDLabel = entry.CPID;
    CP01Panel = type == ptWLess11;
    becomePanelData();
    PanelConnected = false;
    return true;
}

// The open data is the panel's own now: not a file's, not a template.
void TPanelSession::becomePanelData()
{
    Doc->ForgetFile();
    Doc->TemplateMode = false;
    Doc->ConvertedUnsaved = false;
}

bool TPanelSession::ViewOfflineData()
{
    const QByteArray& offline = m_engine.Service().OfflineParamsBuf;
    TDataInfo& parData = *m_data.ParData;
    // Stored bytes of a different length are not copied: false, and the image is left as it was.
    if (!parData.hasBuffer() || offline.size() != parData.bufferSize()) return false;
    std::memcpy(parData.Buffer(), offline.constData(), size_t(offline.size()));
    // Storing a block marks a command as running; viewing stored data runs none.
    const bool running = m_engine.CommandRunning;
    m_engine.StoreBlock(*m_data.Log, m_engine.Service().OfflineLogBuf);
    m_engine.CommandRunning = running;
    return true;
}

bool TPanelSession::Connect()
{
    // An invalid edit refuses the connect before anything is sent.
    if (EditInvalid) return false;
    TNotifier& notifier = m_engine.Notifier();
    TAccountService& service = m_engine.Service();
    // The window is cancellable; a cancel is detected afterwards through NotifyActive.
    notifier.ShowNotify(m_engine.Caption, MessageText(72), true);
    m_engine.CurrentCPID = PanelIDLabel;
    service.GeneralStatusBuf = QByteArray(GeneralStatusLength, 0);
    service.BypassStatusBuf = QByteArray(BypassStatusLength, 0);
    m_engine.CPAccessList.clear();

    // SignatureTarget points at the local signature only while the request runs. The detected type
    // is saved and restored, and the reported one is adopted only when the whole connect succeeds.
    QByteArray signature, cpid = PanelIDLabel.toUtf8(), none;
    const int previousType = service.DetectedPanelType;
    service.SignatureTarget = &signature;
    const bool asked = service.RunAccountRequest(akGetCPList, cpid, none);
    service.SignatureTarget = nullptr;
    const int reportedType = service.DetectedPanelType;
    service.DetectedPanelType = previousType;
    TDeviceSignature decoded;
    // Decoding a missing signature would turn the open data into type 11: a connect without a
    // signature fails and leaves the open data alone.
    constexpr int ShortestSignature = 13;
    bool ok = asked && signature.size() >= ShortestSignature && DecodeDeviceSignature(m_data, m_maps.wle10->HWVerInfo, m_engine.CPVersionsBuf, signature, false, decoded);
    if (ok) m_engine.DeviceInfoBytes = decoded.DeviceInfoBytes;
    // Types 10 and 15 also read the HW block from the panel while the window is open; a failed
    // read fails the connect.
    if (ok && notifier.NotifyActive() && isVersion10Type(m_data.PanelType))
        if (TParameter* block = m_maps.wle10->Param(QStringLiteral("FaProdSN"))) ok = ReadHWInfoBlock(*block, true);
    if (ok && !notifier.NotifyActive()) ok = false;  // cancelled
    if (ok) {
        service.DetectedPanelType = reportedType;
        // The version text is "S" followed by the version taken from the signature.
        ConnectedVersion = QStringLiteral("S") + SignVersionText(signature);
        setConnected(true);
        // After a signature connect LogClearChecked is already set, so CheckLogClearing reports
        // clearing as not allowed.
        LogClearAllowed = false;
    }
    endNotify();
    return ok;
}

bool TPanelSession::ReadHWInfoBlock(TParameter& parameter, bool fromPanel)
{
    TDataInfo* hw = m_maps.wle10->HWVerInfo;
    // HWVerInfo must hold at least 490 bytes (offset 480 plus 10).
    if (!hw->hasBuffer() || hw->bufferSize() < HWInfoBlockOffset + HWInfoBlockLength) return false;
    const int address = addressOf(parameter);
    QByteArray block;
    if (fromPanel) {
        // The block is uploaded into a temporary 10-byte image with range "address=10"; it counts
        // as read only when the call succeeds and leaves no relay error.
        TDataInfo temporary;
        temporary.Address = QByteArray::number(address);
        temporary.Length = HWInfoBlockLength;
        temporary.allocateBuffer(HWInfoBlockLength);
        m_engine.SetRangeList(QStringLiteral("%1=%2").arg(address).arg(HWInfoBlockLength));
        m_engine.CPAccessList.clear();
        m_engine.LastRelayError.clear();
        if (!m_engine.RunRelayCommand(rcUploadData, &temporary) || !m_engine.LastRelayError.isEmpty()) return false;
        block = bytesOf(temporary);
    } else {
        // mid() returns fewer bytes near the end of the image; resize pads them with zeros to 10.
        block = bytesOf(*m_data.ParData).mid(address, HWInfoBlockLength);
        block.resize(HWInfoBlockLength, char(0));
    }
    std::memcpy(hw->Buffer() + HWInfoBlockOffset, block.constData(), HWInfoBlockLength);
    return true;
}

// ---- Downloads

DownloadOutcome TPanelSession::DownloadChanges() { return download(false); }
DownloadOutcome TPanelSession::DownloadAll() { return download(true); }

DownloadOutcome TPanelSession::download(bool all)
{
    if (EditInvalid) return DownloadOutcome::Refused;
    TDownloadItems items;
    // Change detection runs for Download All as well, which also shows any tracker message.
    bool changed = collect(0, items);
    // Registered devices waiting to be sent go along, with their serial numbers.
    if (!all && RegisteredDeviceChanges && RegisteredDeviceChanges()) {
        if (!askYes(MessageText(113))) return DownloadOutcome::Declined;
        // Both the enabled and the ticked flags of the serial-number option are set, so the serial
        // numbers go with this download.
        Options.PeripheralSNEnabled = Options.PeripheralSNTicked = true;
        changed = true;
    }
    // A change download with no changes sends nothing, unless the data is a template.
    if (!all && !changed && !Doc->TemplateMode) {
        show(MessageText(58));
        return DownloadOutcome::NoChanges;
    }
    // Download All and a changed identity each need a confirmation.
    if ((all || IdentityChanged) && !askYes(MessageText(35))) return DownloadOutcome::Declined;
    // An empty distribution list sends to the connected panel only.
    DistributionList.clear();
    const DownloadOutcome outcome = runDownload(all);
    // With the Zone 2WRF option visible, the serial-number option is disabled again after each
    // download.
    if (Options.Zone2WRFVisible) Options.PeripheralSNEnabled = false;
    if (RefreshRegisteredDevices) RefreshRegisteredDevices();
    return outcome;
}

DownloadOutcome TPanelSession::runDownload(bool all)
{
    // Only one sequence at a time: an open window or a running command refuses the download.
    if (m_engine.Notifier().NotifyActive() || m_engine.CommandRunning) return DownloadOutcome::Refused;
    // Download All with serial numbers asks for an extra confirmation.
    if (all && Options.PeripheralSN() && !askYes(MessageText(69) + u'\r' + MessageText(23)))
        return DownloadOutcome::Declined;
    // Download All goes through DownloadToPanels(false), a change download through
    // DownloadToPanels(true).
    const bool ok = all ? repeatDownloadAll() : DownloadToPanels(true);
    Options.ClearTicks();
    afterDownload(ok);
    return ok ? DownloadOutcome::Sent : DownloadOutcome::Failed;
}

// Everything, once; in internal mode with [Configuration] ContDnLoad = m > 0 again every m
// minutes until the notification window is closed, counting the seconds in between.
bool TPanelSession::repeatDownloadAll()
{
    // A repeat interval is read only in internal mode and when settings exist; otherwise it is 0
    // and there is a single pass.
    const int minutes = InternalMode && m_data.Settings
                            ? m_data.Settings->ReadInteger(QStringLiteral("Configuration"), QStringLiteral("ContDnLoad"), 0)
                            : 0;
    TNotifier& notifier = m_engine.Notifier();
    QElapsedTimer sinceStart;
    bool ok = false;
    do {
        sinceStart.start();
        ok = DownloadToPanels(false);
        if (minutes <= 0) break;
        // The wait is measured from the start of the last download. Example: 2 minutes wait until
        // 2 * RepeatMinuteMs ms after it began, updating the seconds shown; closing the window
        // ends the wait and the loop. The result is that of the last pass.
        while (notifier.NotifyActive() && sinceStart.elapsed() < qint64(minutes) * RepeatMinuteMs) {
            notifier.NotifyMessage(QStringLiteral("Delay: %1 seconds...").arg(sinceStart.elapsed() / 1000), false);
            waitBehind(notifier, std::min(1000, RepeatMinuteMs));
        }
    } while (notifier.NotifyActive());
    return ok;
}

void TPanelSession::afterDownload(bool ok)
{
    // A distribution does not touch the reference: only a single-panel download acknowledges.
    if (ok && DistributionList.isEmpty()) {
        IdentityChanged = AddressChanged = false;
        // Data from a file or a template keeps its reference and its modified flag.
        if (!Doc->OpenedFromFile && !Doc->TemplateMode) {
            acknowledge(LastItems);
            m_data.ParData->Modified = false;
            // The downloaded items may include the log-clearing setting, so the permission is read
            // from the map again.
            LogClearAllowed = logClearingAllowedByMap();
        }
    }
    endNotify();
}

bool TPanelSession::characterSetSupported(int languageCode) const
{
    const int wanted = CharsetClass(languageCode);
    // The panel's language list, or bytes 11..13 of the device info when no list came; an empty
    // list supports nothing.
    const QByteArray languages =
        !m_engine.CPLanguagesBuf.isEmpty() ? m_engine.CPLanguagesBuf : m_engine.DeviceInfoBytes.mid(11, 3);
    for (const char language : languages)
        if (CharsetClass(uint8_t(language)) == wanted) return true;
    return false;
}

bool TPanelSession::DownloadToPanels(bool withImage)
{
    // Without a language callback (-1) the character-set check is skipped; it is done only for the
    // connected panel, not for a distribution.
    const int languageCode = FormLanguageCode ? FormLanguageCode() : -1;
    if (DistributionList.isEmpty() && languageCode >= 0 && !characterSetSupported(languageCode)
        && !askYes(QStringLiteral("The connected CP does not support current character set.\rDo you want to proceed?")))
        return false;
    TNotifier& notifier = m_engine.Notifier();
    // CommandRunning holds for the whole send and is cleared below whatever happens.
    m_engine.CommandRunning = true;
    // A language-only distribution (mode 4) sends just the language byte.
    const bool languageOnly = withImage && DistributionMode == 4 && !DistributionList.isEmpty();
    // The registered serial lines are fetched only for a change download that is not
    // language-only.
    const TDownloadItems serialLines =
        withImage && !languageOnly && PeripheralSerialLines ? PeripheralSerialLines() : TDownloadItems();
    const bool peripheralSN = Options.PeripheralSN();
    // The window's text depends on whether serial numbers are wanted but no serial lines were
    // given.
    notifier.ShowNotify(m_engine.Caption, MessageText(peripheralSN && serialLines.isEmpty() ? 70 : 29), true);
    bool ok = true;
    LastItems.clear();
    // In any other communication mode nothing is sent and the result stays true.
    if (m_engine.CommunicationMode == 2) {
        TDownloadItems items;
        if (languageOnly) {
            items = {TDownloadItem::Run(LanguageByteAddress, 1)};
        } else if (withImage) {
            // The change items are checked without the 2WRF holes; the serial lines are appended
            // after the check, so they are not checked.
            collect(0, items);
            ok = itemsOutsideProtectedAreas(items, false);
            if (peripheralSN) items += serialLines;
        } else {
            // Download All sends the serial-number range first, then collects with mode 1, keeping
            // holes when Zone 2WRF is set, and checks against all protected areas.
            if (peripheralSN) {
                ok = sendPeripheralSNRange();
                if (ok) notifier.NotifyMessage(MessageText(29), false);
            }
            if (ok) collect(1, items, Options.Zone2WRF());
            ok = ok && itemsOutsideProtectedAreas(items, true);
        }
        // An empty item list counts as a failure.
        ok = ok && !items.isEmpty() && sendItems(items);
    }
    m_engine.CommandRunning = false;
    // The 100 percent message is shown only for a single-panel download.
    if (ok && DistributionList.isEmpty()) {
        notifier.NotifyMessage(MessageText(29) + u'\r' + ReplaceMark(MessageText(36), QStringLiteral("100")), false);
        notifier.Pause(1000);
    }
    return ok;
}

// Sends `items` to the current panel or to every panel of DistributionList; what went is added
// to LastItems.
bool TPanelSession::sendItems(const TDownloadItems& items)
{
    // The relay takes the items from the engine and a non-const image, so a copy is passed.
    m_engine.DownloadItems = items;
    QByteArray image = bytesOf(*m_data.ParData);
    bool sent = false;
    if (DistributionList.isEmpty()) {
        m_engine.CPAccessList.clear();
        m_engine.LastRelayError.clear();
        sent = m_engine.RunRelayCommand(rcDownloadChgs, image);
    } else {
        sent = sendToDistribution(image);
    }
    // A distribution counts the items as sent when any panel took them.
    const auto took = [](const QString& line) { return line.section(u'=', 1) == u"0"; };
    // A distribution line reads "cpid=0" once that panel took the items.
    if (sent || std::any_of(DistributionList.cbegin(), DistributionList.cend(), took)) LastItems += items;
    return sent;
}

QStringList TPanelSession::ProtectedAreas(bool all) const
{
    // The connected version wins over the data's version when choosing the ranges.
    const QString version = ConnectedVersion.isEmpty() ? m_data.PanelVersion : ConnectedVersion;
    QStringList areas = RangesFor(version, 1, m_data.PanelType, USEdition);
    // Download All also keeps off the 2WRF holes on types 10 and 15 when the module is present and
    // Zone 2WRF is off.
    if (all && !Options.Zone2WRF() && Has2WRFModule && isVersion10Type(m_data.PanelType))
        areas += m_data.PelZ2WRFHoles->Range;
    return areas;
}

// A second line of defence behind change tracking: a change download or Download All never
// writes into an area the panel keeps. Commands that write such an area on purpose (the serial
// numbers, the language byte, registrations, default user codes) send their items by name and
// are not checked here.
bool TPanelSession::itemsOutsideProtectedAreas(const TDownloadItems& items, bool all) const
{
    const std::optional<TDownloadItem> inside = ItemInHoles(items, ProtectedAreas(all));
    if (!inside) return true;
    show(QStringLiteral("The download was stopped: the item %1 would write into an area the panel keeps.")
             .arg(inside->Line()));
    return false;
}

// The reference takes what the panel acknowledged, and only that: bytes of the image that were
// not sent (areas the panel keeps, a failed part) still differ from it afterwards.
void TPanelSession::acknowledge(const TDownloadItems& items)
{
    const QByteArray image = bytesOf(*m_data.ParData);
    QByteArray& reference = m_data.ReferenceImage;
    // A reference of another size is replaced by zeros, so every byte that was not acknowledged
    // differs afterwards.
    if (reference.size() != image.size()) reference = QByteArray(image.size(), char(0));
    for (const TDownloadItem& item : items) ApplyDownloadItem(item, image, reference);
}

// Download All with the registered devices' serial numbers: the version's serial-number area,
// excluded from every other download, goes first as one run. True when it went (or the version
// has no such area).
bool TPanelSession::sendPeripheralSNRange()
{
    const QStringList ranges = RangesFor(m_data.PanelVersion, 1, m_data.PanelType, USEdition);
    // Ranges are "first-last" text; index 2 is used for types 10 and 15, index 0 otherwise.
    // Example: "100-199" gives one run of 100 bytes at 100. A missing or empty range yields first
    // 0, and true is returned with nothing sent.
    const QString range = ranges.value(isVersion10Type(m_data.PanelType) ? 2 : 0);
    const int first = range.section(u'-', 0, 0).toInt();
    const int last = range.section(u'-', 1, 1).toInt();
    if (first <= 0 || first >= last) return true;
    const TDownloadItem area = TDownloadItem::Run(first, last - first + 1);
    m_engine.DownloadItems = {area};
    // The access list is the first distribution line, or empty for the connected panel.
    m_engine.CPAccessList = DistributionList.value(0);
    m_engine.LastRelayError.clear();
    QByteArray image = bytesOf(*m_data.ParData);
    const bool sent = m_engine.RunRelayCommand(rcDownloadChgs, image);
    if (sent) LastItems << area;
    return sent;
}

QString TPanelSession::failureText() const { return downloadFailureText(m_engine); }

bool TPanelSession::sendToDistribution(const QByteArray& image)
{
    TNotifier& notifier = m_engine.Notifier();
    const int n = int(DistributionList.size());
    int done = 0;
    DistributionFailures.clear();
    m_engine.DistributionRunning = true;
    const auto progress = [&](const QString& cpid) {
        notifier.NotifyMessage(FillMarks(MessageText(64), {cpid, QString::number(done), QString::number(n)}), false);
    };
    const TDownloadItems items = m_engine.DownloadItems;
    QString cpid;
    // The loop stops when the window closes. A failing panel is recorded and skipped; a successful
    // one has its line rewritten to "cpid=0" and counts as done.
    for (int i = 0; i < n && notifier.NotifyActive(); ++i) {
        const QString line = DistributionList[i];
        cpid = line.section(u'=', 0, 0);
        progress(cpid);
        // The connected panel the user goes on working with keeps its relay session.
        const bool keepOpen = PanelConnected && cpid == m_engine.CurrentCPID;
        if (const std::optional<QString> failure = SendToDistributionPanel(m_engine, m_data.PanelType, items, image, line, keepOpen)) {
            DistributionFailures.append({cpid, *failure});
            continue;
        }
        DistributionList[i] = cpid + QStringLiteral("=0");
        ++done;
    }
    // A last progress line shows the final count.
    if (!cpid.isEmpty()) progress(cpid);
    m_engine.CPAccessList.clear();
    m_engine.DistributionRunning = false;
    // True only when every panel took the items; a cancel leaves done below n.
    return done == n;
}

std::optional<QString> SendToDistributionPanel(TCommandEngine& engine, unsigned dataPanelType, const TDownloadItems& items,
                                               const QByteArray& image, const QString& line, bool keepOpen)
{
    // Both error texts are cleared first, so the returned failure text belongs to this panel.
    engine.DownloadItems = items;
    engine.CPAccessList = line;
    engine.LastRelayError.clear();
    engine.Service().LastAccountError.clear();
    QByteArray bytes = image;
    if (!engine.RunRelayCommand(rcDownloadChgs, bytes)) return downloadFailureText(engine);
    // The panel's relay session ends with the download.
    if (!keepOpen && (PanelTypeEndsRelaySession(unsigned(engine.Service().DetectedPanelType))
                      || PanelTypeEndsRelaySession(dataPanelType)))
        engine.RunRelayCommand(rcEndSession);
    return std::nullopt;
}

bool TPanelSession::PrepareDistribution(bool language)
{
    if (EditInvalid) return false;
    // Mode 4 sends the language byte only, with no further questions.
    if (language) {
        DistributionMode = 4;
        return true;
    }
    TDownloadItems items;
    // Mode 1 sends the found changes; mode 2 (none found) takes the Download All path in
    // DownloadToPanels.
    DistributionMode = collect(0, items) ? 1 : 2;
    if ((AddressChanged || DistributionMode == 2) && !askYes(MessageText(34))) return false;
    if ((IdentityChanged || DistributionMode == 2) && !askYes(MessageText(35))) return false;
    // A template sends its marked items: the marks are its changes.
    if (Doc->TemplateMode) {
        // A template with no marked items has nothing to send.
        if (DistributionMode == 2) {
            show(MessageText(21));
            return false;
        }
        DistributionMode = 1;
    }
    return true;
}

DownloadOutcome TPanelSession::Distribute(const QStringList& targets)
{
    if (EditInvalid) return DownloadOutcome::Refused;
    if (m_engine.Notifier().NotifyActive() || m_engine.CommandRunning) return DownloadOutcome::Refused;
    DistributionList = targets;
    // Modes 1 and 4 use the change path, mode 2 the Download All path.
    const bool ok = DownloadToPanels(DistributionMode != 2);
    afterDownload(ok);
    // Failures are listed per panel after the window has closed.
    if (!DistributionFailures.isEmpty()) {
        QStringList lines{QStringLiteral("The download failed for %1 of %2 panels:").arg(DistributionFailures.size()).arg(targets.size())};
        for (const TDistributionFailure& failure : DistributionFailures) lines << failure.CPID + QStringLiteral(": ") + failure.Text;
        show(lines.join(u'\r'));
    }
    return ok ? DownloadOutcome::Sent : DownloadOutcome::Failed;
}

// ---- End of the connection, log, status

void TPanelSession::Disconnect()
{
    // Only a loaded, logged-on, connected session is ended; otherwise nothing changes.
    if (!m_data.DataLoaded || !Doc->LoggedOn || !PanelConnected) return;
    TNotifier& notifier = m_engine.Notifier();
    m_engine.CPAccessList.clear();
    // The relay session is ended only for panel types that end it.
    if (PanelTypeEndsRelaySession(unsigned(m_engine.Service().DetectedPanelType))) {
        notifier.ShowNotify(m_engine.Caption, MessageText(32), true);
        m_engine.RunRelayCommand(rcEndSession);
    }
    m_engine.UploadDone = false;
    setConnected(false);
    // After a disconnect, clearing is allowed and LogClearChecked is false, so the next check
    // reads the setting again.
    LogClearAllowed = true;
    endNotify();
}

bool TPanelSession::UploadLog(bool fromMenu)
{
    // Refused while polling is disabled or another command runs.
    if (!StatusPollEnabled || m_engine.CommandRunning) return false;
    TNotifier& notifier = m_engine.Notifier();
    TDataInfo& log = *m_data.Log;
    // A failed upload restores the old length, so the previous log stays visible.
    const int oldLength = log.Length;
    m_engine.CommandRunning = true;
    // The automatic upload after the parameters says what it does: without a window of its own the
    // request would open one saying "Sending Command.", which the user never asked for.
    if (fromMenu) notifier.ShowNotify(m_engine.Caption, MessageText(28), true);
    else if (notifier.NotifyActive()) notifier.NotifyMessage(MessageText(101), false);
    else notifier.ShowNotify(m_engine.Caption, MessageText(101), true);
    m_engine.LastRelayError.clear();
    const bool replaced = m_engine.RunRelayCommand(rcUploadLog, &log) && m_engine.LastRelayError.isEmpty();
    // The upload time is stored as the decimal text of the DOS date-time.
    if (replaced) m_data.LogUploadTime = QString::number(DosDateTime(QDateTime::currentDateTime()));
    else log.Length = oldLength;
    m_engine.CommandRunning = false;
    if (notifier.NotifyActive()) notifier.HideNotify();

    // The hardware version information travels with the identity memory.
    TDataInfo& names = *m_data.Names;
    const TDataInfo* hw = m_maps.wle10->HWVerInfo;
    // The names image needs 392 bytes (32 + 360). Bytes 0..359 of HWVerInfo go to names 32..391
    // and the HW block to names 22..31; each copy happens only when bytes differ, so Modified is
    // set only on a real change.
    if (replaced && names.bufferSize() >= 392 && hw->bufferSize() >= HWInfoBlockOffset + HWInfoBlockLength) {
        const auto copy = [&](int from, int to, int count) {
            if (std::memcmp(names.Buffer() + to, hw->Buffer() + from, size_t(count)) == 0) return;
            std::memcpy(names.Buffer() + to, hw->Buffer() + from, size_t(count));
            names.Modified = true;
        };
        copy(0, 32, 360);
        copy(HWInfoBlockOffset, 22, HWInfoBlockLength);
    }
    return replaced;
}

bool TPanelSession::CheckLogClearing()
{
    // Checking needs communication mode 2; any other mode denies clearing.
    if (m_engine.CommunicationMode != 2) return false;
    // Once checked, the cached answer is reused, showing the refusal again if needed.
    if (LogClearChecked) {
        if (!LogClearAllowed) show(MessageText(24));
        return LogClearAllowed;
    }
    // The setting is read from the panel where the map keeps it; the edited image keeps its value.
    TParameter* setting = m_maps.forType(m_data.PanelType).Param(QStringLiteral("FaClrLog"));
    TDataInfo& parData = *m_data.ParData;
    if (!setting || !parData.hasBuffer()) return false;
    const int address = addressOf(*setting);
    if (address < 0 || address >= parData.bufferSize()) return false;
    // The upload writes the panel's byte into the edited image; the byte is put back on both paths
    // so the user's edit survives.
    const uint8_t remembered = parData.Buffer()[address];
    TNotifier& notifier = m_engine.Notifier();
    m_engine.SetRangeList(QStringLiteral("%1=1").arg(address));
    m_engine.CPAccessList.clear();
    notifier.ShowNotify(m_engine.Caption, MessageText(28), true);
    m_engine.LastRelayError.clear();
    const bool read = m_engine.RunRelayCommand(rcUploadData, m_data.ParData) && m_engine.LastRelayError.isEmpty();
    endNotify();
    if (!read) {
        parData.Buffer()[address] = remembered;
        return false;
    }
    LogClearChecked = true;
    // GetIntValue reads the image while it still holds the panel's byte.
    LogClearAllowed = setting->GetIntValue(1) == 0;
    parData.Buffer()[address] = remembered;
    if (!LogClearAllowed) show(MessageText(24));
    return LogClearAllowed;
}

bool TPanelSession::IsPanelLanguageSupported() const
{
    TParameter* language = m_maps.wle10->Param(QStringLiteral("SyLangNew"));
    const TDataInfo& parData = *m_data.ParData;
    if (!language || !parData.hasBuffer()) return false;
    const int address = addressOf(*language);
    if (address < 0 || address >= parData.bufferSize()) return false;
    // Without the 2WRF module the stored value's low two bits pick one of names bytes 5..8, which
    // holds the code.
    int code = parData.Buffer()[address];
    if (!Has2WRFModule) {
        const TDataInfo& names = *m_data.Names;
        const int at = 5 + (code & 3);
        if (at >= names.bufferSize()) return false;
        code = names.Buffer()[at];
    }
    // 254 is treated as code 0 and 255 as unsupported; the code must match one of device-info
    // bytes 11..13.
    if (code == 254) code = 0;
    if (code == 255) return false;
    const QByteArray& info = m_engine.DeviceInfoBytes;
    for (int i = 11; i <= 13 && i < info.size(); ++i)
        if (uint8_t(info[i]) == code) return true;
    return false;
}

QString TPanelSession::TitleSuffix() const { return DataTitleSuffix(m_data, PanelIDLabel); }

// ---- Default user codes

int TPanelSession::RestoreDefaultUserCodes(const QString& folder, TParameter* userCodeGrid, const QSet<int>& excludedCodes)
{
    // Each failure shows its text with the file's name, then returns its error code.
    const auto fail = [&](int code, const QString& text) {
        show(ReplaceMark(text, DefaultCodesFile) + u'\r' + MessageText(82));
        return code;
    };
    QFile file(folder + u'/' + DefaultCodesFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return fail(1, MessageText(76));
    // Read as Latin-1, empty lines dropped and every line trimmed.
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.trimmed();
    // Keys are matched case-insensitively against the text before the first '='.
    const auto lineOf = [&](const QString& key) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };

    // Codes the form leaves out keep their current values.
    const int address = userCodeGrid ? addressOf(*userCodeGrid) : -1;
    // A missing grid makes the block start at 0; bytes past the image end are zero-filled.
    QByteArray block = bytesOf(*m_data.ParData).mid(address < 0 ? 0 : address, UserCodeBlockLength);
    block.resize(UserCodeBlockLength, char(0));
    QList<quint16> earlier;
    // Keys run from UserCode01 to UserCode32; excluded codes keep their current bytes.
    for (int i = 1; i <= UserCodeCount; ++i) {
        if (excludedCodes.contains(i)) continue;
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString key = QStringLiteral("UserCode") + number;
        const int at = lineOf(key);
        if (at < 0) return fail(6, ReplaceMark(MessageText(80), key));
        const QString value = lines[at].section(u'=', 1).trimmed();
        quint16 code = 0;
        if (!value.isEmpty()) {
            // A value must be exactly four ASCII digits and is read as hexadecimal: "1234" becomes
            // 0x1234 and is stored low byte first (0x34, 0x12). A bad value returns i + 20, i.e.
            // 21..52.
            bool digits = value.size() == 4;
            for (const QChar c : value) digits = digits && c.isDigit() && c.unicode() < 128;
            if (!digits) return fail(i + 20, ReplaceMark(MessageText(77), number));
            code = quint16(value.toUInt(nullptr, 16));
        }
        // Users 1 and 32 must have a code; an empty value counts as 0.
        if ((i == 1 || i == UserCodeCount) && code == 0) return fail(3, MessageText(78));
        // A non-zero code used twice returns 4.
        if (code != 0 && earlier.contains(code)) return fail(4, ReplaceMark(MessageText(79), value));
        earlier << code;
        block[2 * (i - 1)] = char(code & 0xFF);
        block[2 * (i - 1) + 1] = char(code >> 8);
        // The line is removed so that a second line with the same key is found and rejected as an
        // error.
        lines.removeAt(at);
        if (lineOf(key) >= 0) return fail(6, ReplaceMark(MessageText(80), key));
    }
    // A declined question or a missing grid returns 0 with nothing sent.
    if (!askYes(MessageText(81)) || !userCodeGrid) return 0;

    TDataInfo& parData = *m_data.ParData;
    // The block must lie inside the image; otherwise 5.
    if (address < 0 || address + UserCodeBlockLength > parData.bufferSize()) return 5;
    // A zero image holding only the block is sent, with one item covering the 64 bytes.
    QByteArray scratch(parData.bufferSize(), char(0));
    scratch.replace(address, UserCodeBlockLength, block);
    m_engine.DownloadItems = {TDownloadItem::Run(address, UserCodeBlockLength)};
    m_engine.CPAccessList.clear();
    TNotifier& notifier = m_engine.Notifier();
    notifier.ShowNotify(m_engine.Caption, MessageText(29), true);
    m_engine.CommandRunning = true;
    m_engine.LastRelayError.clear();
    const bool sent = m_engine.RunRelayCommand(rcDownloadChgs, scratch);
    m_engine.CommandRunning = false;
    // On success the image takes the block, and the reference too when it is long enough.
    if (sent) {
        std::memcpy(parData.Buffer() + address, block.constData(), UserCodeBlockLength);
        if (m_data.ReferenceImage.size() >= address + UserCodeBlockLength)
            m_data.ReferenceImage.replace(address, UserCodeBlockLength, block);
        notifier.NotifyMessage(MessageText(29) + u'\r' + ReplaceMark(MessageText(36), QStringLiteral("100")), false);
        notifier.Pause(1000);
    }
    if (notifier.NotifyActive()) notifier.HideNotify();
    // 0 after a successful send, 5 after a failed one.
    return sent ? 0 : 5;
}

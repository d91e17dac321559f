#pragma once
// TPanelSession: the work with one live panel through the service, headless. It owns the
// connection state (connected, online, the panel's version, the log-clearing permission, the
// distribution targets) and runs the session's operations over the command engine and the data
// module: upload (with the service's offline data), connecting open data to its panel,
// downloading the changes or everything, distributing them to several panels, ending the
// connection, the log upload and its clearing permission, the default user codes and the
// hardware information block. Questions go to the caller's Ask; texts the window shows are
// returned or shown through the engine's notifier. Interface thread only.

#include "core/DocState.h"
#include "core/DownloadItem.h"
#include "service/PanelCommands.h"
#include "service/PanelUpload.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TCommandEngine;
class TData1;
class TParameter;
struct ParamMapSet;
struct WLe10State;

// How a download ended.
enum class DownloadOutcome {
    Sent,       // every panel took the download
    NoChanges,  // nothing to send (text 58 shown)
    Declined,   // the user answered No
    Refused,    // not now: an entry is invalid, a command runs or the notification window is up
    Failed,     // the service or a panel failed (for a distribution: at least one panel)
};

// The menu's download options: "Peripheral SN" (the registered devices' serial numbers go with
// the download) and "2WRF Zone Parameters" (Download All keeps the 2WRF zone areas in).
struct TDownloadOptions {
    bool PeripheralSNEnabled = false;
    bool PeripheralSNTicked = false;
    bool Zone2WRFVisible = false;
    bool Zone2WRFTicked = false;

    bool PeripheralSN() const { return PeripheralSNEnabled && PeripheralSNTicked; }
    bool Zone2WRF() const { return (Zone2WRFVisible && Zone2WRFTicked) || PeripheralSN(); }
    void ClearTicks() { PeripheralSNTicked = Zone2WRFTicked = false; }
};

// One panel of a distribution that did not take the download.
struct TDistributionFailure {
    QString CPID;
    QString Text;
};

class TPanelSession {
public:
    TPanelSession(TCommandEngine& engine, TData1& data, const ParamMapSet& maps);

    // ---- Connection state
    bool PanelConnected = false;   // uploaded, or the open data connected to its panel
    bool PanelOnline = false;      // log upload and commands are offered
    bool StatusPollEnabled = false;
    bool LogClearChecked = false;
    bool LogClearAllowed = true;
    bool CP01Panel = false;
    bool OfflineWanted = false;
    bool IdentityChanged = false;  // the panel's ID or password parameter was edited
    bool AddressChanged = false;   // the panel's ID or IP address parameter was edited
    bool EditInvalid = false;      // a parameter entry holds an invalid value
    bool Has2WRFModule = false;    // the loaded version-10 data has the 2WRF receiver module
    TDownloadOptions Options;
    QString ConnectedVersion;      // "S" and the dotted version
    QString PanelIDLabel;          // the panel ID the window shows for the open data
    QString ConnectionText;        // text 55 "Online" / 48 "Offline"
    // Lines CP-ID=pass-code of the panels a download is distributed to; empty: the current
    // panel. A panel that took the download gets the value "0".
    QStringList DistributionList;
    // The find dialog's distribution mode: 1 changes, 2 everything, 4 the language byte.
    int DistributionMode = 1;
    QList<TDistributionFailure> DistributionFailures;  // of the last distribution
    TDownloadItems LastItems;  // the download items of the last download (what was sent)
    // The open data's state (where it came from, template mode, the log-on). The window points
    // this at its own; a headless session keeps its own, logged on.
    TDocState* Doc = &m_ownDoc;
    // Minutes of the repeated Download All are this many milliseconds (tests shorten them).
    int RepeatMinuteMs = 60000;

    // ---- What the caller plugs in
    // Yes/No questions (texts 34, 35, 112, 81, ...); true is Yes. Unset: every answer is No.
    std::function<bool(const QString& text)> Ask;
    // Information and error boxes. Unset: the notifier's message box.
    std::function<void(const QString& text)> Show;
    // The shown parameter fields of the hosted form in walk order. Unset: the walk of the form
    // that hosts the data's type, laid out as FormState says.
    std::function<QList<TParameter*>()> ShownFields;
    // What laying out the type 10/15 form decided; with it the scratch rows are packed into the
    // panel image before changes are collected. Not owned.
    const WLe10State* FormState = nullptr;
    // The hosted form's current display language code (negative: no form that has one); with it
    // a download to the connected panel first checks that the panel supports its character set.
    std::function<int()> FormLanguageCode;
    // The hosted version-10 form's registered devices: changes wait to be sent (its DNloadRN
    // button is enabled), the download lines of the marked serial numbers, and the refresh of
    // its marks after a download. Unset: no registered-device state.
    std::function<bool()> RegisteredDeviceChanges;
    std::function<TDownloadItems()> PeripheralSerialLines;
    std::function<void()> RefreshRegisteredDevices;

    // ---- Operations
    // Uploads the panel of `entry` (the find dialog's selection). A failed upload that brought
    // offline data asks text 112; Yes shows that data (PanelConnected stays false). True when
    // the data is open now.
    bool Upload(const TUploadEntry& entry);
    // Connects the open data to the panel of PanelIDLabel: its signature and its hardware
    // information block must arrive.
    bool Connect();
    DownloadOutcome DownloadChanges();
    // Everything outside the version's download holes. In internal mode with [Configuration]
    // ContDnLoad = m > 0 it repeats every m minutes until the notification window is closed.
    DownloadOutcome DownloadAll();
    // Prepares a distribution of the parameters (or of the language byte): sets DistributionMode
    // and asks texts 34 and 35 where needed. False: stopped (the reason was shown).
    bool PrepareDistribution(bool language);
    // Sends to every line of `targets` (CP-ID=pass-code) in DistributionMode; one panel failing
    // does not stop the others; afterwards a summary names the failed panels and their texts.
    DownloadOutcome Distribute(const QStringList& targets);
    // Sends the changes of `withImage` (or, without, everything) to the current panel or to
    // every line of DistributionList. A panel without the form's character set asks first.
    bool DownloadToPanels(bool withImage);
    // The areas of the connected panel that a change download or Download All never writes
    // (lines first-last): the version's download holes, and for Download All without the 2WRF
    // zone parameters the 2WRF module's areas too.
    QStringList ProtectedAreas(bool all) const;
    void Disconnect();
    // Uploads the panel's event log into the Log image (sender: the menu, which opens its own
    // notification window). False when nothing was uploaded.
    bool UploadLog(bool fromMenu = true);
    // The first step of clearing the log: reads the panel's log-clearing setting once per
    // connection. False when clearing is not allowed (text 24 shown) or the read failed.
    bool CheckLogClearing();
    bool IsPanelLanguageSupported() const;
    // Reads "DefUserCodes.txt" from `folder` and, confirmed, sends the 64 code bytes at the
    // address of `userCodeGrid`. 0 done (or declined, or no grid), else the failure code.
    int RestoreDefaultUserCodes(const QString& folder, TParameter* userCodeGrid, const QSet<int>& excludedCodes = {});
    // The 10-byte hardware information block of `parameter` into HWVerInfo at 480: read from
    // the panel, or taken from the open data.
    bool ReadHWInfoBlock(TParameter& parameter, bool fromPanel);
    // Puts the service's offline parameters and log into the images when they fit.
    bool ViewOfflineData();

    // What the window's title adds to its base while data is open (DataTitleSuffix).
    QString TitleSuffix() const;

private:
    QList<TParameter*> fields() const;
    void packScratchRows();
    bool collect(int mode, TDownloadItems& items, bool keepHoles = false);
    bool sendItems(const TDownloadItems& items);
    bool itemsOutsideProtectedAreas(const TDownloadItems& items, bool all) const;
    void acknowledge(const TDownloadItems& items);
    bool askYes(const QString& text) const;
    bool characterSetSupported(int languageCode) const;
    void show(const QString& text) const;
    void setConnected(bool on);
    void endNotify() const;
    bool logClearingAllowedByMap() const;
    void afterDownload(bool ok);
    DownloadOutcome download(bool all);
    bool sendToDistribution(const QByteArray& image);
    bool sendPeripheralSNRange();
    bool viewStoredData(const TUploadEntry& entry);
    void becomePanelData();
    DownloadOutcome runDownload(bool all);
    bool repeatDownloadAll();
    QString failureText() const;

    TCommandEngine& m_engine;
    TData1& m_data;
    const ParamMapSet& m_maps;
    TDocState m_ownDoc{.LoggedOn = true};
};

// One panel of a distribution: `items` (their bytes taken from `image`) go to the panel of `line`
// (CP-ID=pass-code). On success a panel that keeps a relay session (the type of the data sent,
// or the type the service reported) has it ended, unless `keepOpen` (the connected panel the user
// goes on working with). Returns the failure text; none when the panel took the download.
std::optional<QString> SendToDistributionPanel(TCommandEngine& engine, unsigned dataPanelType, const TDownloadItems& items,
                                               const QByteArray& image, const QString& line, bool keepOpen);

// The MS-DOS file date-time of a moment: year - 1980, month, day, hour, minute, seconds / 2.
quint32 DosDateTime(const QDateTime& moment);

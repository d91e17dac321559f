// vantor-cli commands that watch and command a live panel as the monitor window does: status and
// command. They read the status the same way the monitor's periodic refresh does and send the
// monitor's own commands, built by the same functions.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "cli/ServiceAccess.h"
#include "core/DataModule.h"
#include "core/PanelStatus.h"
#include "core/ProgramMaps.h"
#include "core/Versions.h"
#include "core/WLe10Rules.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelCommands.h"
#include "service/PanelSession.h"
#include "service/PanelUpload.h"
#include "service/StatusPoll.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <array>

namespace {

// Option names shared by the option lists below and by the lookups in openPanel, printStatus,
// confirmed and command, so each is spelled in one place.
const QString kUser = QStringLiteral("user"), kPanel = QStringLiteral("panel"), kJson = QStringLiteral("json"),
              kYes = QStringLiteral("yes"), kCaFile = QStringLiteral("cafile");

// The connected panel: its directory entry, type and version, a data module with maps for its
// type, and the status as the monitor decodes it.
struct LivePanel {
    // data and owner are declared before maps because members are initialized in declaration
    // order. The constructor's CreateParamMaps(&owner, data) needs both to exist already.
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    QObject owner;
    ParamMapSet maps;
    TUploadEntry entry;
    unsigned type = 0;
    QString version;
    // Upper bound for zone numbers. openPanel sets it before decode, and zonesOf checks typed
    // zones against it.
    int zoneRows = 0;
    bool perPartition = false;
    // The raw status buffers start zero-filled at their fixed lengths. openPanel and command
    // replace them with each reading, and decode turns them into `status`.
    QByteArray general = QByteArray(GeneralStatusLength, 0), bypass = QByteArray(BypassStatusLength, 0);
    TStatusMemory memory;
    std::array<uint8_t, StatusImageLength> status{};

    LivePanel() : maps(CreateParamMaps(&owner, data)) {}

    // Decodes the buffers into the status image as the monitor does after a refresh.
    void decode()
    {
        // The status image is written from both buffers first, then the bypass display is applied
        // over it. decode uses version and zoneRows, so openPanel sets both before its first call;
        // command calls it again after the reading that follows a command.
        ApplyStatusBuffers(general, bypass, status.data(), zoneRows, memory);
        ApplyBypassDisplay(bypass, status.data(), zoneRows);
        perPartition = PerPartitionArmModel(general, VersionHasFeature(version, 11, 10));
    }
    // Reads whatever the last decode left in the image, together with the raw general buffer and
    // memory.
    TPanelStatus read() const { return ReadPanelStatus(status.data(), general, memory, type, zoneRows); }

    QString operationText(int value)
    {
        // In the per-partition model the value is named from PartitionOperationStates. Otherwise
        // it is named from the StatOper row's lookup list in the ParamWLess map. Either way an
        // unnamed value prints as its number: a value 7 with no name gives "7".
        if (perPartition) return PartitionOperationStates().value(value, QString::number(value));
        TParameter& states = maps.wless->Row(QStringLiteral("StatOper"));
        const QString text = states.ValName(states.GetLookUpList(), value);
        return text.isEmpty() ? QString::number(value) : text;
    }
};

// Types 10 and 15: the only types given instant arming, time setting and the cellular and RSSI
// lines here.
bool fourStateType(unsigned type) { return type == ptWLe10 || type == ptWLe15; }

QString clockText(const TPanelStatus& s)
{
    // Without a panel time the clock reads "unknown". Otherwise it is shown to the minute, with "
    // (unconfirmed)" appended while clockConfirmed is false.
    if (!s.panelTime) return QStringLiteral("unknown");
    return s.panelTime->toString(QStringLiteral("yyyy-MM-dd HH:mm")) + (s.clockConfirmed ? QString() : QStringLiteral(" (unconfirmed)"));
}

QString zoneList(const TPanelStatus& s, bool bypassed)
{
    // Collects the open (or, with `bypassed`, the bypassed) zone numbers in the order of s.zones.
    // Open zones 2 and 5 give "2, 5"; no match gives "none".
    QStringList zones;
    for (const TZoneStatus& z : s.zones)
        if (bypassed ? z.bypassed : z.open) zones << QString::number(z.zone);
    return zones.isEmpty() ? QStringLiteral("none") : zones.join(QStringLiteral(", "));
}

// Connects, finds the panel and reads its status. CliExit::Ok when the panel is ready.
CliExit openPanel(const CliCall& call, TAccountService& service, LivePanel& panel)
{
    // args[0] is the service URL. --user and --panel are checked before any connection, and a
    // missing one is a wrong call rather than a service failure.
    const QStringList args = call.arguments();
    const QString cpid = call.option(kPanel);
    if (call.option(kUser).isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
    if (cpid.isEmpty()) throw CliWrongCall(QStringLiteral("--panel CPID is required"));
    // If the connection fails, the call ends with ServiceFailed before the panel is looked up.
    if (!ConnectService({args.value(0), call.option(kUser), {}, call.option(kCaFile)}, call, service)) return CliExit::ServiceFailed;
    const std::optional<TCPListNode> node = FindPanel(service, cpid);
    // A panel not found in the account's list ends through ServiceFailure, which is given the
    // service and the call.
    if (!node) return ServiceFailure(service, call);
    panel.entry = TUploadEntry::FromNode(*node);
    // The version comes from the list entry's text. The feature checks, the ParamWLe10 layout and
    // the version-class check of data files all use it.
    panel.version = VersionFromListText(panel.entry.ListVersion);

    // Without this panel's whole status nothing is shown: a made-up "Disarmed" would read as the
    // panel's state.
    const TStatusReading reading = ReadStatusBuffers(service.Connection, cpid, panel.general, panel.bypass);
    if (!reading.statusKnown()) {
        call.err << "vantor-cli: " << EscapedForDisplay(reading.error) << '\n';
        return CliExit::ServiceFailed;
    }
    // The reading is copied into both the panel and the service's fields, so both hold the same
    // buffers and detected type.
    panel.general = reading.general;
    panel.bypass = reading.bypass;
    panel.type = unsigned(reading.detectedPanelType);
    service.DetectedPanelType = reading.detectedPanelType;
    service.GeneralStatusBuf = panel.general;
    service.BypassStatusBuf = panel.bypass;
    // For types 10 and 15, ParamWLe10 is laid out for this version before its ZoLCD row is read,
    // so the zone count follows that layout. If ZoLCD has more items than MonitorZoneCount,
    // zoneRows is MonitorZoneCount.
    if (panel.type == ptWLe10 || panel.type == ptWLe15) LayOutParamWLe10(panel.maps, panel.type, panel.version);
    panel.zoneRows = std::min(MonitorZoneCount, panel.maps.forType(panel.type).Row(QStringLiteral("ZoLCD")).ItemCount);
    // Decoding comes last because it needs version and zoneRows set.
    panel.decode();
    return CliExit::Ok;
}

void printStatus(const CliCall& call, LivePanel& panel, const QString& cpid)
{
    const TPanelStatus s = panel.read();
    // What the monitor shows for this panel type: the cellular level and the RSSI only for types
    // 10 and 15 (the RSSI with its firmware feature), the HA module for the others, and the PGM
    // output of a type 15 panel that reports one.
    const bool cellular = fourStateType(panel.type);
    // RSSI is shown only for types 10 and 15 whose version passes VersionHasFeature(version, 8,
    // 10).
    const bool rssi = cellular && VersionHasFeature(panel.version, 8, 10);
    // The PGM line appears only for type 15 with bit 0x01 of pgmFlags set. Bit 0x02 then gives its
    // ON or OFF state.
    const bool pgm = panel.type == ptWLe15 && (s.pgmFlags & 0x01);
    // The JSON keeps the operation's number as well as its text. The clock becomes ISO text, or
    // null without a panel time. The optional members follow the same conditions as the text lines
    // below.
    if (call.isSet(kJson)) {
        QJsonArray zones;
        for (const TZoneStatus& z : s.zones)
            zones.append(QJsonObject{{"zone", z.zone}, {"open", z.open}, {"bypassed", z.bypassed}});
        QJsonObject o{{"panel", cpid},
                      {"type", int(panel.type)},
                      {"version", panel.version},
                      {"operation", QJsonObject{{"value", s.operationState}, {"text", panel.operationText(s.operationState)}}},
                      {"armed", s.armed()},
                      {"instantArmed", s.instantArmed},
                      {"perPartition", panel.perPartition},
                      {"clock", s.panelTime ? QJsonValue(s.panelTime->toString(Qt::ISODate)) : QJsonValue()},
                      {"clockConfirmed", s.clockConfirmed},
                      {"bellStop", s.bellStop},
                      {"zones", zones},
                      {"troubles", QJsonArray::fromStringList(s.troubles())}};
        if (cellular && s.cellularLevel)
            o.insert("cellular", QJsonObject{{"level", *s.cellularLevel}, {"generation", *s.cellularGeneration}});
        if (rssi && s.rssi) o.insert("rssi", *s.rssi);
        // haModule is present for every type but 15, true or false. The text form prints a line
        // only when the module is missing.
        if (panel.type != ptWLe15) o.insert("haModule", !s.haModuleMissing);
        if (pgm) o.insert("pgm", bool(s.pgmFlags & 0x02));
        // The whole JSON text passes through EscapedJsonForDisplay before it is printed.
        call.out << EscapedJsonForDisplay(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
        return;
    }
    // Bell stop minutes and seconds as BellStopText gives them for this panel type, printed as
    // minutes, a colon, then seconds.
    const TBellStopText bell = BellStopText(s.bellStop, panel.type);
    call.out << "Panel " << cpid << ": type " << panel.type << ", version " << EscapedForDisplay(panel.version) << '\n'
             << "Operation: " << panel.operationText(s.operationState) << '\n'
             << "Clock: " << clockText(s) << '\n'
             << "Zones open: " << zoneList(s, false) << '\n'
             << "Zones bypassed: " << zoneList(s, true) << '\n'
             << "Troubles: " << (s.troubles().isEmpty() ? QStringLiteral("none") : s.troubles().join(QStringLiteral(", "))) << '\n'
             << "Bell stop: " << bell.minutes << ':' << bell.seconds << '\n';
    if (cellular && s.cellularLevel) call.out << "Cellular level: " << *s.cellularLevel << " (" << *s.cellularGeneration << "G)\n";
    if (rssi && s.rssi) call.out << "RSSI level: " << *s.rssi << '\n';
    if (panel.type != ptWLe15 && s.haModuleMissing) call.out << "HA module: missing\n";
    if (pgm) call.out << "PGM: " << ((s.pgmFlags & 0x02) ? "ON" : "OFF") << '\n';
}

CliExit status(const CliCall& call)
{
    // status takes exactly one positional argument, the URL. The returned list is not kept because
    // openPanel reads call.arguments() itself.
    CliArguments(call, 1, 1);
    TAccountService service;
    LivePanel panel;
    // Any result other than Ok from openPanel becomes the exit code, and nothing is printed on
    // stdout.
    if (const CliExit opened = openPanel(call, service, panel); opened != CliExit::Ok) return opened;
    printStatus(call, panel, call.option(kPanel));
    return CliExit::Ok;
}

// The zone numbers of "1,3,5" within 1..rows; CliError for anything else.
QList<int> zonesOf(const QString& text, int rows)
{
    QList<int> zones;
    // Empty pieces are skipped and each piece is trimmed. "3, 1,3," gives [3, 1], since a repeated
    // zone keeps its first place. Any piece outside 1..rows, such as "0", throws before a list is
    // returned. Text of only commas leaves the list empty and is a wrong call.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int zone = part.trimmed().toInt(&ok);
        if (!ok || zone < 1 || zone > rows)
            throw CliError(QStringLiteral("'%1' is not a zone of this panel (1..%2).").arg(part, QString::number(rows)));
        if (!zones.contains(zone)) zones << zone;
    }
    if (zones.isEmpty()) throw CliWrongCall(QStringLiteral("bypass needs zone numbers, such as 1,3"));
    return zones;
}

bool confirmed(const CliCall& call, const QString& question)
{
    // --yes answers without asking. Otherwise the prompt's answer decides, and having no prompt or
    // getting no answer counts as no.
    if (call.isSet(kYes)) return true;
    if (call.prompts.confirm) {
        if (const std::optional<bool> answer = call.prompts.confirm(question)) return *answer;
    }
    return false;
}

// The commands that send what a data file holds in the areas a download of changes leaves out,
// as the windows send them: Set Limited Code, the registered-numbers download and the product
// and SMS centre downloads.
bool sendsFromFile(const QString& verb)
{
    // These four verbs read a data file named by the last argument. Every other verb works on the
    // panel alone.
    return verb == u"limited-code" || verb == u"registered-numbers" || verb == u"product" || verb == u"sms-centre";
}

// Opens the data file a command sends from. It must be of the panel's type and, for the
// commands that write its bytes where they lie, of the panel's version class: another layout's
// bytes would land on other settings.
void openFileFor(const CliCall& call, const QString& path, const LivePanel& panel, bool sameLayout, OpenFile& file)
{
    file.open(path, PasscodeSource(call.option(kPasscodeFile), call.prompts));
    const TData1& d = file.data;
    // The file's type must equal the panel's. When sameLayout is set, its version class must match
    // too; command clears sameLayout only for limited-code. For example, a type 10 file sent to a
    // type 15 panel is refused with both types and versions in the message.
    const bool fits = d.PanelType == panel.type &&
                      (!sameLayout || VersionClass(d.PanelType, d.PanelVersion) == VersionClass(panel.type, panel.version));
    if (!fits)
        throw CliError(QStringLiteral("%1 holds type %2 version %3, but panel %4 is type %5 version %6%7: nothing was sent.")
                           .arg(path)
                           .arg(d.PanelType)
                           .arg(d.PanelVersion, call.option(kPanel))
                           .arg(panel.type)
                           .arg(panel.version, sameLayout ? QStringLiteral(" of another version class") : QString()));
    // A file with no parameter image is refused before any command is built.
    if (!d.ParData->hasBuffer()) throw CliError(QStringLiteral("%1 holds no parameter image: nothing was sent.").arg(path));
}

// The panel's memory as it stands, the reference the registration marks compare the file with.
std::optional<QByteArray> uploadedMemory(TAccountService& service, const LivePanel& panel, const QString& passcode,
                                         QString& failure)
{
    // A separate data module receives the upload, so panel.data and the file's image are left as
    // they are. The result is a copy of its buffer.
    TData1 memory(nullptr, DataModuleFolders{.openSettings = false});
    TCommandEngine uploader(service, memory);
    // An empty pass code leaves the engine's default in place.
    if (!passcode.isEmpty()) uploader.PanelPassCode = passcode;
    const TUploadResult uploaded = UploadParameters(uploader, memory, nullptr, panel.entry);
    // Only an upload that did not connect counts as failure here; its text goes back through
    // `failure`.
    if (!uploaded.Connected) {
        failure = UploadFailureText(uploader);
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(memory.ParData->Buffer()), memory.ParData->bufferSize());
}

// The registered numbers the form marks for the download: the slots whose bytes differ from the
// panel's memory `reference` or that wait to be enrolled.
TDownloadItems markedRegisteredNumbers(OpenFile& file, const QByteArray& reference)
{
    // The reference is stored in the file's data module before the ranges are computed, so the
    // marks compare the file's image with the panel's memory. The local rows live only in this
    // call, and ctx points at them.
    file.data.ReferenceImage = reference;
    QObject owner;
    const WLe10LocalRows local = CreateWLe10LocalRows(&owner, file.maps);
    WLe10Context ctx{file.maps, file.data, file.formState};
    ctx.local = &local;
    return PeripheralSerialLines(ctx, RegistrationMarks(ctx, RegistrationChangedRanges(ctx)));
}

CliExit command(const CliCall& call)
{
    // Between two and four positional arguments: the URL, the verb, and up to two verb arguments.
    // The arity table then narrows the count for each verb.
    const QStringList args = CliArguments(call, 2, 4);
    const QString verb = args[1];
    const QString cpid = call.option(kPanel);
    // The verb and its arguments are checked before anything is sent.
    static const QMap<QString, std::pair<int, int>> arity{
        {"arm", {0, 1}},   {"disarm", {0, 0}}, {"instant-arm", {0, 0}}, {"bypass", {1, 1}}, {"unbypass-all", {0, 0}},
        {"cancel-bell", {0, 0}}, {"ha", {2, 2}}, {"set-time", {0, 1}}, {"clear-log", {0, 0}},
        {"limited-code", {2, 2}}, {"registered-numbers", {1, 1}}, {"product", {1, 1}}, {"sms-centre", {1, 1}}};
    if (!arity.contains(verb)) throw CliWrongCall(QStringLiteral("unknown panel command '%1'").arg(verb));
    // extra counts the arguments after the verb, and the file path of the file verbs is one of
    // them. "ha 3 on" gives extra 2, within {2, 2}; "bypass" alone gives 0 and fails against {1,
    // 1}.
    const int extra = int(args.size()) - 2;
    if (extra < arity[verb].first || extra > arity[verb].second)
        throw CliWrongCall(QStringLiteral("wrong arguments for '%1'").arg(verb));

    TAccountService service;
    LivePanel panel;
    // The panel is opened before the file is read. A mismatched file is therefore refused after
    // connecting but before anything is sent.
    if (const CliExit opened = openPanel(call, service, panel); opened != CliExit::Ok) return opened;

    OpenFile file;
    // limited-code passes sameLayout false, so its file needs only the panel's type.
    if (sendsFromFile(verb)) openFileFor(call, args.last(), panel, verb != u"limited-code", file);

    std::optional<TPanelCommand> c;
    QString question;
    if (verb == u"arm") {
        bool ok = true;
        // With no type argument arming uses type 1. Text that is not a number, or a type not
        // offered, throws with the list: in the per-partition model "arm 4" is refused with "1, 2,
        // 3, 5".
        const int type = extra ? args[2].toInt(&ok) : 1;
        // The arm types the monitor offers: the map's five, or four in the per-partition model.
        const QList<int> offered = panel.perPartition ? QList<int>{1, 2, 3, 5} : QList<int>{1, 2, 3, 4, 5};
        if (!ok || !offered.contains(type)) {
            QStringList numbers;
            for (int offer : offered) numbers << QString::number(offer);
            throw CliError(QStringLiteral("the arm type is one of %1 for this panel (1: full).").arg(numbers.join(QStringLiteral(", "))));
        }
        c = ArmCommand(type);
        question = QStringLiteral("Arm panel %1 (arm type %2)?").arg(cpid).arg(type);
    } else if (verb == u"disarm") {
        // Disarming always passes 0 along with the per-partition flag.
        c = DisarmCommand(panel.perPartition, 0);
        question = QStringLiteral("Disarm panel %1?").arg(cpid);
    } else if (verb == u"instant-arm") {
        if (!fourStateType(panel.type)) throw CliError(QStringLiteral("panels of type %1 have no instant arming.").arg(panel.type));
        c = InstantArmCommand();
        question = QStringLiteral("Instant-arm panel %1?").arg(cpid);
    } else if (verb == u"bypass") {
        // The monitor toggles the marked zones; here the named zones end up bypassed, so the
        // marks are the named zones that are not bypassed yet.
        QList<int> marks;
        // Bit 0x02 of status[2 + zone] is read as the zone's bypass flag, so zone 5 looks at
        // status[7]. With zone 3 already bypassed, bypass "1,3" marks only zone 1.
        for (int zone : zonesOf(args[2], panel.zoneRows))
            if (!(panel.status[2 + zone] & 0x02)) marks << zone;
        if (marks.isEmpty()) {
            call.out << "The zones are bypassed already; nothing was sent.\n";
            return CliExit::Ok;
        }
        c = BypassCommand(marks, panel.status.data(), panel.zoneRows);
        question = QStringLiteral("Bypass zone(s) %1 of panel %2?").arg(args[2], cpid);
    } else if (verb == u"unbypass-all") {
        c = UnbypassAllCommand();
        question = QStringLiteral("Remove every bypass of panel %1?").arg(cpid);
    } else if (verb == u"cancel-bell") {
        c = CancelBellCommand();
    } else if (verb == u"ha") {
        bool ok = false;
        const int unit = args[2].toInt(&ok);
        // The unit must lie in 1..MonitorHAUnitCount and the state must be on or off, before the
        // panel's status is consulted.
        if (!ok || unit < 1 || unit > MonitorHAUnitCount) throw CliError(QStringLiteral("the HA unit is 1 to 18 (17, 18: PGM outputs)."));
        if (args[3] != u"on" && args[3] != u"off") throw CliWrongCall(QStringLiteral("ha UNIT on|off"));
        // Only the units the monitor offers: 1-16 with the HA module, 17 and 18 when the panel
        // reports the PGM output.
        const TPanelStatus s = panel.read();
        // Units up to 16 need the HA module present and a type other than 15. Unit 17 needs bit
        // 0x01 of pgmFlags, and any higher unit needs bit 0x04.
        const bool available = unit <= 16 ? !s.haModuleMissing && panel.type != ptWLe15 : unit == 17 ? (s.pgmFlags & 0x01) : (s.pgmFlags & 0x04);
        if (!available) throw CliError(QStringLiteral("panel %1 reports no HA unit %2.").arg(cpid).arg(unit));
        c = HACommand(args[3] == u"on" ? THACommand::On : THACommand::Off, {unit}, MonitorHAUnitCount);
    } else if (verb == u"set-time") {
        if (!fourStateType(panel.type)) throw CliError(QStringLiteral("the clock of a type %1 panel is not set from here.").arg(panel.type));
        QDateTime when = QDateTime::currentDateTime();
        // No argument, or "now" in any case, uses the local current time. Otherwise the text must
        // match the format exactly, and only the date, hour and minute are sent.
        if (extra && args[2].compare(QLatin1String("now"), Qt::CaseInsensitive) != 0) {
            when = QDateTime::fromString(args[2], QStringLiteral("yyyy-MM-ddTHH:mm"));
            if (!when.isValid()) throw CliError(QStringLiteral("'%1' is not a time YYYY-MM-DDTHH:MM.").arg(args[2]));
        }
        c = SetTimeCommand(when.date(), when.time().hour(), when.time().minute());
    } else if (verb == u"limited-code") {
        bool ok = false;
        // The code is taken from the file's image through its map. An invalid number, or a user
        // LimitedCodeUser turns into 0, is refused before that.
        const int user = LimitedCodeUser(args[2].toInt(&ok));
        if (!ok || !user) throw CliError(QStringLiteral("the limited codes are those of users 26 and 27."));
        c = LimitedCodeOfImage(file.data.PanelType, file.map(), *file.data.ParData, user, panel.general);
        if (!c) throw CliError(QStringLiteral("%1 holds no code of user %2: nothing was sent.").arg(args.last()).arg(user));
    } else if (verb == u"registered-numbers") {
        // Only panels that register devices from the form download them as a list.
        const bool listed = (file.data.PanelType == ptWLe10 || file.data.PanelType == ptWLe15) &&
                            file.formState.IsVisible(QStringLiteral("DNloadRN"));
        if (!listed)
            throw CliError(QStringLiteral("panel %1 takes its registered numbers one at a time at the panel: nothing was sent.").arg(cpid));
    }
    // Only arm, disarm, instant-arm, bypass and unbypass-all set a question. Every other verb is
    // sent without confirmation.
    if (!question.isEmpty() && !confirmed(call, question)) {
        call.err << "vantor-cli: " << question << " Nothing was sent; give --yes to proceed.\n";
        return CliExit::Refused;
    }

    // The parameter image only serves the log-clearing permission check; the commands that send
    // a file's bytes work on the file's data.
    panel.data.PanelType = panel.type;
    // Type and version are set before SetUpImagesForType, and the buffer is allocated after it.
    panel.data.PanelVersion = panel.version;
    panel.data.SetUpImagesForType();
    panel.data.ParData->allocateBuffer(4096);
    // The engine works on the file's data for the four file verbs and on panel.data otherwise.
    // sessionEnd is ended explicitly once a command succeeded or when there was nothing to send.
    TCommandEngine engine(service, sendsFromFile(verb) ? file.data : panel.data);
    engine.CurrentCPID = cpid;
    // A non-empty pass code from PanelPasscodeOf replaces the engine's default.
    if (const QString code = PanelPasscodeOf(call); !code.isEmpty()) engine.PanelPassCode = code;
    TRelaySessionEnd sessionEnd(engine, panel.entry);

    TCommandOutcome outcome;
    if (verb == u"clear-log") {
        TPanelSession session(engine, panel.data, panel.maps);
        QStringList shown;
        session.Show = [&](const QString& text) { shown << text; };
        // Texts the session shows are gathered. If nothing was sent, gathered texts mean a refusal
        // (Refused); none means a relay failure reported from LastRelayError (ServiceFailed).
        outcome = ClearPanelLog(session, engine, QStringLiteral("vantor-cli"), 0);
        if (!outcome.sent) {
            call.err << "vantor-cli: " << EscapedForDisplay(shown.isEmpty() ? engine.LastRelayError : shown.join(u' ')) << '\n';
            return shown.isEmpty() ? CliExit::ServiceFailed : CliExit::Refused;
        }
    } else if (verb == u"registered-numbers" || verb == u"product" || verb == u"sms-centre") {
        TDownloadItems sent;
        // The sender keeps the download items of the last command it forwards in `sent`, then
        // sends a copy of that command against the file's parameter image.
        const TFormCommandSender send = [&](const QString&, const TPanelCommand& formCommand) {
            TPanelCommand copy = formCommand;
            if (copy.downloadItems) sent = *copy.downloadItems;
            return SendPanelCommand(engine, QStringLiteral("vantor-cli"), copy, file.data.ParData, 0);
        };
        if (verb == u"registered-numbers") {
            QString failure;
            // The panel's memory is uploaded with the engine's pass code, so the marks compare
            // against what the panel holds now.
            const std::optional<QByteArray> memory = uploadedMemory(service, panel, engine.PanelPassCode, failure);
            if (!memory) {
                call.err << "vantor-cli: " << EscapedForDisplay(failure) << '\n';
                return CliExit::ServiceFailed;
            }
            const TDownloadItems numbers = markedRegisteredNumbers(file, *memory);
            if (numbers.isEmpty()) {
                sessionEnd.End();
                call.out << "No registered number differs from the panel's or waits to be enrolled; nothing was sent.\n";
                return CliExit::Ok;
            }
            const auto& pending = file.formState.registrationCopy;
            // The pending registration copy's ten bytes after its first go along with the marked
            // numbers, the file's image and its reference.
            outcome = SendRegisteredNumbers(numbers, QByteArray(reinterpret_cast<const char*>(pending.data()) + 1, 10),
                                            *file.data.ParData, file.data.ReferenceImage, send);
        } else {
            const QByteArray image(reinterpret_cast<const char*>(file.data.ParData->Buffer()), file.data.ParData->bufferSize());
            // product sends under DnlProd and sms-centre under DnlSMSCe, with the bytes
            // ProductBytesOf reads from the image through the file's map.
            outcome = RunProductCommand(verb == u"product" ? QStringLiteral("DnlProd") : QStringLiteral("DnlSMSCe"),
                                        ProductBytesOf(file.data.PanelType, file.map(), image), *file.data.ParData,
                                        file.data.ReferenceImage, send);
            // Nothing sent and no items recorded means the file had nothing to send, so it is an
            // error rather than a service failure.
            if (!outcome.sent && sent.isEmpty()) throw CliError(QStringLiteral("%1 holds no product data to send.").arg(args.last()));
        }
        // The items are printed only after success, one per line in their Line() form.
        if (outcome.succeeded)
            for (const TDownloadItem& item : sent) call.out << item.Line() << '\n';
    } else {
        // Every verb that reaches here set c above, limited-code included, so dereferencing it is
        // covered.
        outcome = SendPanelCommand(engine, QStringLiteral("vantor-cli"), *c, panel.data.ParData, 0);
    }
    if (!outcome.succeeded) {
        // The reason shown is the relay error first, then the account error, then a generic text.
        const QString reason = !engine.LastRelayError.isEmpty() ? engine.LastRelayError
                               : !service.LastAccountError.isEmpty() ? service.LastAccountError
                                                                     : QStringLiteral("The command failed.");
        call.err << "vantor-cli: " << EscapedForDisplay(reason) << '\n';
        return CliExit::ServiceFailed;
    }
    sessionEnd.End();
    call.out << "Sent " << verb << " to " << cpid << '\n';
    // The status after the command, as the monitor's next refresh shows it.
    const TStatusReading after = ReadStatusBuffers(service.Connection, cpid, panel.general, panel.bypass);
    if (after.ok) {
        panel.general = after.general;
        panel.bypass = after.bypass;
        panel.decode();
        printStatus(call, panel, cpid);
    }
    return CliExit::Ok;
}

// The options of status. command adds --yes, --panel-passcode and the passcode-file option to
// these.
QList<QCommandLineOption> commonOptions()
{
    return {{kUser, QStringLiteral("The account's user name (required)."), QStringLiteral("NAME")},
            {kPanel, QStringLiteral("The CP ID of the panel (required)."), QStringLiteral("CPID")},
            {kJson, QStringLiteral("Print the status as JSON.")},
            {kCaFile, QStringLiteral("Trust this certificate authority for HTTPS instead of the system's."), QStringLiteral("FILE")}};
}

} // namespace

std::vector<CliCommand> MonitorCommands()
{
    // commonOptions is called twice: once as the base of command's list and once for status's own
    // list.
    QList<QCommandLineOption> commandOptions = commonOptions();
    commandOptions << QCommandLineOption(kYes, QStringLiteral("Confirm arming, disarming and bypassing (asked on a terminal otherwise)."))
                   << QCommandLineOption(QStringLiteral("panel-passcode"),
                                         QStringLiteral("The pass code sent to the panel instead of the default (VANTOR_PANEL_PASSCODE is safer)."),
                                         QStringLiteral("CODE"))
                   << passcodeFileOption();
    return {
        {"status", "URL --user NAME --panel CPID [--json] [--cafile FILE]",
         "Prints a panel's live status as the monitor shows it.\n"
         "Operation state, clock, open and bypassed zones, troubles, bell stop and module levels.\n"
         "The password is asked as for list.\n",
         commonOptions(), status},
        {"command",
         "URL --user NAME --panel CPID arm [TYPE] | disarm | instant-arm | bypass Z[,Z...] | unbypass-all | cancel-bell | "
         "ha UNIT on|off | set-time [NOW|YYYY-MM-DDTHH:MM] | clear-log | limited-code USER FILE.srp | "
         "registered-numbers FILE.srp | product FILE.srp | sms-centre FILE.srp [--yes] [--json] [--passcode-file F]",
         "Sends one of the monitor's commands to a panel and prints its status afterwards.\n"
         "arm TYPE: 1 full (default), 2 P1 / part, 3 P2 / perimeter, 4 full + perimeter (not in the per-partition\n"
         "model), 5 P1 + P2 / part + perimeter. bypass: the named zones end up bypassed. ha: units 1-16 (with\n"
         "the HA module), 17 and 18 are the PGM outputs (when the panel reports them). set-time: types 10 and\n"
         "15. clear-log: only when the panel allows its log to be cleared. Arming, disarming and bypassing need\n"
         "--yes (asked on a terminal; refused with exit 2 without one).\n"
         "From a data file of the panel's type, what a download of changes does not send: limited-code sends\n"
         "user 26's or 27's code and name (Set Limited Code); registered-numbers sends the registered numbers\n"
         "that differ from the panel's or wait to be enrolled (panels that register devices from the form);\n"
         "product sends the production data from the clear-log setting (types 10, 15) or the battery type\n"
         "(types 6, 11) to the end; sms-centre sends the SMS centre's number. The last three need the panel's\n"
         "version class as well and print the items sent, OFFSET=COUNT or OFFSET=VALUE,MASK.\n",
         commandOptions, command},
    };
}

/*
 * Lays out the type 10/15 form state and parameter map for one loaded panel, from its generation
 * and firmware features. The form state covers which controls show or are enabled, the grids'
 * fixed column texts, row counts and read-only flags. In the map it moves rows to other bytes and
 * bit masks, sets item counts and limits, and rewires the grid column chains (NextColParam).
 * LoadWLe10 fills in default callbacks, runs the Layout steps in a fixed order, because later
 * steps read what earlier ones decided, and then applies the display language. AfterLoadWLe10 runs
 * once the values are in place: it ends Loading, trims lists and applies the enabling that follows
 * from the image's values.
 */
#include "core/WLe10Layout.h"

#include "core/FormLayout.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Rules.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Lists.h"
#include "params/ParamMaps.h"

#include <QRegularExpression>

using WLe10Lists::Desc;
using WLe10Lists::DevSignMsgs;
using WLe10Lists::LineName;
using WLe10Lists::LineValue;
using WLe10Lists::Msges;

namespace {

// ---- Value lists

bool hasValue(const QStringList& lines, int value)
{
    // An empty list has no value, so the result is false.
    for (const QString& line : lines)
        if (LineValue(line) == value) return true;
    return false;
}

// The list is taken by value, so the caller's list changes only if the result is assigned back.
QStringList withoutValues(QStringList lines, std::initializer_list<int> values)
{
    lines.removeIf([&](const QString& line) { return std::find(values.begin(), values.end(), LineValue(line)) != values.end(); });
    return lines;
}

// The line present or absent, kept in the order of the values when added.
QStringList withLine(QStringList lines, const QString& line, bool present)
{
    // Any line that already holds this value is removed first, so toggling the same line on each
    // load never duplicates it.
    const int value = LineValue(line);
    lines = withoutValues(lines, {value});
    if (!present) return lines;
    // Inserts before the first line whose value is not below the new one. Example: values 1, 3, 7
    // and a new 5 give 1, 3, 5, 7.
    qsizetype at = 0;
    while (at < lines.size() && LineValue(lines[at]) < value) ++at;
    lines.insert(at, line);
    return lines;
}

void setLine(QStringList& lines, int index, const QString& line)
{
    // An index past the end is ignored: a shorter list is neither grown nor changed.
    if (index < lines.size()) lines[index] = line;
}

// ---- Registered numbers

uint32_t number32(const TDataInfo* image, int address)
{
    // Returns 0 for a missing image or buffer, or when any of the 4 bytes falls outside the
    // buffer. Callers read 0 as "nothing registered".
    if (!image || !image->Buffer() || address < 0 || address + 4 > image->bufferSize()) return 0;
    const uint8_t* b = image->Buffer() + address;
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The stored number of item `item` (from 1) of a registered-number row.
uint32_t registeredNumber(const TParameter& row, int item)
{
    // Item 1 is at Address and each later item is ItemOffset further on. Example: Address 100,
    // ItemOffset 4, item 3 reads bytes 108..111.
    return number32(row.DataInfo, row.Address + (item - 1) * row.ItemOffset);
}

// ---- The load

const QString kModuleText = QStringLiteral("Module");  // the first line of the module grid
// The fixed column of the main-board PGM grid as the form has it.
const QStringList kMbPgmFixed{LineName(DevSignMsgs().at(10))};
// The read-only flags of the wireless zone grid's six-column layout: the camera column is set
// by registration only.
const QStringList kZonesWLReadOnly{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                   QStringLiteral("0"), QStringLiteral("1")};

// One load's layout pass. `fl` refers to state.flags, which run() reassigns first, so every step
// sees the new panel's flags. zePgm and expanders carry visibility decisions from one step to the
// steps after it.
class Layout {
public:
    Layout(const ParamMapSet& maps, TData1& data, WLe10State& state, const WLe10LoadOptions& options)
        : maps(maps), map(*maps.wle10), data(data), s(state), opt(options), fl(state.flags)
    {
    }

    void run()
    {
        // Must come first: every step reads the flags through `fl`.
        s.flags = WLe10Flags::For(data.PanelVersion, data.PanelType);
        s.Loading = true;
        // Runs before any step writes to the state.
        s.ResetForLoad();
        // In the order of the form's load: later decisions read earlier ones.
        overlays();
        // The Zones visibility read here is the state as it stands after overlays().
        s.Show(QStringLiteral("Zone 2WRF"), fl.Gen5 && s.IsVisible(QStringLiteral("Zones")));
        // The callbacks may be empty when LayOutWLe10 is called directly. Each empty step is then
        // skipped. LoadWLe10 always supplies all three.
        if (opt.languageList) opt.languageList();
        s.Show(QStringLiteral("SyLangNew"), true);
        s.Show(QStringLiteral("Lang"), false);
        if (opt.nameLists) opt.nameLists();
        usersFixedColumn();
        modulesAndTimers();
        partitions();
        zoneColumns();
        moduleSupervision();
        lists();
        timeFields();
        versionRows();
        factoryPage();
        systemPage();
        internetPage();
        zoneExpanders();
        keysAndKeypads();
        registeredNumbers();
        camerasAndGroups();
        // These two run last, after every chain, visibility and count above is settled.
        SetAccountColumnEnabling(WLe10Context{maps, data, s});
        SetKeyswitchHeadings(WLe10Context{maps, data, s});
    }

private:
    TParameter& row(const char* name) const { return map.Row(QLatin1String(name)); }
    // A null target ends the chain. WLe10ColumnCount walks these chains, so each call here changes
    // a grid's column count.
    void next(const char* from, const char* to) const { row(from).NextColParam = to ? &row(to) : nullptr; }
    bool F(int n) const { return fl.F(n); }
    void show(const char* control, bool on) { s.Show(QLatin1String(control), on); }
    // What loading enables or not follows the panel's version and features.
    void enable(const char* control, bool on) { s.Enable(QLatin1String(control), on, kDisabledOnThisPanel); }
    // Moves a bit-flag row to another byte and bit mask, which differ between panel kinds.
    void place(const char* name, int address, const char* mask)
    {
        row(name).Address = address;
        row(name).SetBoolinMask(QByteArray(mask));
    }

    void overlays()
    {
        // The map is laid out for this type and version before any row below is adjusted.
        LayOutParamWLe10(maps, fl.type, fl.version);
        // Non-Gen5 panels get {"Module", board PGM name}. Gen5 drops the heading and keeps only
        // the name.
        QStringList mbPgm = kMbPgmFixed;
        mbPgm.prepend(kModuleText);
        if (fl.Gen5) mbPgm.removeFirst();
        s.fixedColText.insert(QStringLiteral("MB_PGM"), mbPgm);
    }

    // Rows 1..32: the user number and its role.
    void usersFixedColumn()
    {
        // A blank header line, then rows 1..ItemCount. Example: ItemCount 32 passes 33 and yields
        // the texts of users 1..32.
        s.fixedColText.insert(QStringLiteral("Users"), QStringList{QString()} + UsersFixedColText(row("UserName").ItemCount + 1));
    }

    void modulesAndTimers()
    {
        show("LANPan", F(5) || fl.Gen5);
        show("WiFiPan", fl.Type15B);
        show("ZE_PGM", fl.V1 || F(8) || fl.Gen5);
        // Cached because later steps depend on this visibility.
        zePgm = s.IsVisible(QStringLiteral("ZE_PGM"));
        // Must be set before spreadDerived: the spread of the no-motion time depends on NewTimers.
        s.NewTimers = zePgm || fl.Type15;
        if (opt.spreadDerived) opt.spreadDerived();
        show("Factory", opt.internalMode);
        // Registered keyfob and smart key numbers change only through a live monitor of an
        // older panel.
        const QString editable = opt.liveMonitor && !fl.Gen5 && !fl.Type15 ? QStringLiteral("0") : QStringLiteral("1");
        s.readOnlyCol.insert(QStringLiteral("KFobRN"), {editable, QStringLiteral("1")});
        s.readOnlyCol.insert(QStringLiteral("SKeyRN"), {editable, QStringLiteral("1")});
        // "Module" followed by ten module names in this order. moduleSupervision() later renames
        // or removes some of these lines by index.
        QStringList modules{kModuleText};
        for (int line : {24, 25, 26, 27, 11, 13, 12, 14, 28, 29}) modules << LineName(DevSignMsgs().at(line));
        s.fixedColText.insert(QStringLiteral("ModuSV"), modules);
    }

    void partitions()
    {
        show("SyPartEn", F(11));
        show("SyP1_Desc", F(11));
        show("SyP2_Desc", F(11));
        // Partitions count as on only when feature 11 is present and SyPartEn's first value is 0.
        s.PartitionsOn = F(11) && row("SyPartEn").GetIntValue(1) == 0;
        const bool on = s.PartitionsOn;
        next("DeKFType", "DeKFB1");
        // The keyfob chain reaches the partition column only with partitions on.
        next("DeKFB2", on ? "DeKFPart" : nullptr);
        next("UserCode", on ? "UserPart" : nullptr);
        next("DeSKType", on ? "DeSKPart" : nullptr);
        // Type 15 without partitions overrides the DeKFType link set just above.
        if (!on && fl.Type15) next("DeKFType", "DeKF_PGM");
        if (on) {
            // With partitions, column 3 of the users grid is disabled for user 1 and users 28..32.
            s.SetCell(QStringLiteral("Users"), 3, 1, false, kDisabledOnThisPanel);
            for (int r = 28; r <= 32; ++r) s.SetCell(QStringLiteral("Users"), 3, r, false, kDisabledOnThisPanel);
        }
        QStringList pgm = row("SyPGM_TO").LookUpList();
        setLine(pgm, 2, Msges().at(on ? 20 : 18));
        setLine(pgm, 3, Msges().at(on ? 21 : 19));
        row("SyPGM_TO").SetLookUpList(pgm);
        // The entry/exit grid names its partition rows after the partitions' descriptions.
        const bool named = on && F(11);
        // Two blank header lines, then the two partition rows' names, or blanks.
        s.fixedColText.insert(QStringLiteral("EnExitGrd"),
                              {QString(), QString(), named ? row("SyP1_Desc").ParamName : QString(),
                               named ? row("SyP2_Desc").ParamName : QString()});
    }

    void zoneColumns()
    {
        const bool on = s.PartitionsOn;
        // Decided here rather than with the rest of the system page: the column enabling below
        // reads it, and must not see the previous panel's decision.
        show("SyDisByCode", fl.Type15A && F(35));
        // Layouts with zone-expander PGMs, and type 15, chain extra zone columns. Every branch
        // sets each link explicitly, so the previous panel's chain does not carry over.
        if (zePgm || fl.Type15) {
            next("ZoRepeat", "ZoLoop");
            const bool burglary = F(15) || fl.Gen5;
            if (fl.Type15) {
                next("ZoFArm", "ZoRepeat");
                next("ZoLoop", fl.Type15A && F(35) ? "ZoAlaConf" : nullptr);
            } else {
                next("ZoFArm", "ZoSwing");
                next("ZoLoop", "ZoSpeed");
            }
            next("ZoType", on ? "ZoPart" : "ZoArmPe");
            // Burglary panels add the bulk-repeat column after speed and narrow the zone type to 4
            // mask bits instead of 5.
            next("ZoSpeed", burglary ? "ZoBulRep" : nullptr);
            row("ZoType").SetBoolinMask(burglary ? "00001111" : "00011111");
            // Must follow the chain changes, because it counts the ZoLCD columns.
            SetZoneColumnEnabling(maps, s);
            row("DeHASMS").ParamName = LineName(Msges().at(13));
        } else {
            // The chains as the form has them, so an earlier panel's leave no trace.
            next("ZoRepeat", nullptr);
            next("ZoType", "ZoArmPe");
            next("ZoFArm", "ZoSwing");
            next("ZoLoop", "ZoSpeed");
            next("ZoSpeed", nullptr);
            row("ZoType").SetBoolinMask("00011111");
            // Only a grid reaching column 10 has that column: it is enabled for zones 1..32 and
            // disabled for row 33.
            if (WLe10ColumnCount(map, QStringLiteral("ZoLCD")) > 10) {
                for (int r = 1; r <= 32; ++r) s.SetCell(QStringLiteral("Zones"), 10, r, true);
                s.SetCell(QStringLiteral("Zones"), 10, 33, false, kDisabledOnThisPanel);
            }
            row("DeHASMS").ParamName = LineName(Msges().at(17));
        }
    }

    void moduleSupervision()
    {
        TParameter& mic = row("CoMic");
        QStringList micLines = mic.LookUpList();
        // A reference into the state, so the edits below change the stored fixed column directly.
        // It relies on modulesAndTimers() having inserted it.
        QStringList& modules = s.fixedColText[QStringLiteral("ModuSV")];
        // Four wireless keypads are supervised only on a Gen5 panel with LAN; the map's eight
        // otherwise, so that no earlier panel's count stays behind.
        row("FaKP_SV").ItemCount = 8;
        if (fl.V1) {
            // V1 panels keep all 11 module rows, and the microphone list gains the hybrid line
            // once, when it has exactly 3 lines.
            s.rowCount.insert(QStringLiteral("ModuSV"), 11);
            if (micLines.size() == 3) micLines << WLe10Lists::MicSpeakHybr();
        } else {
            if (s.IsVisible(QStringLiteral("LANPan"))) {
                row("FaKP_SV").ItemCount = fl.Gen5 ? 4 : 8;
                setLine(modules, 2, LineName(Desc().at(6)));
                setLine(modules, 3, LineName(DevSignMsgs().at(31)));
                setLine(modules, 4, LineName(DevSignMsgs().at(30)));
                s.rowCount.insert(QStringLiteral("ModuSV"), fl.Gen5 ? 8 : 9);
            } else {
                modules.remove(1, 2);
                setLine(modules, 1, LineName(DevSignMsgs().at(31)));
                setLine(modules, 2, LineName(DevSignMsgs().at(30)));
                s.rowCount.insert(QStringLiteral("ModuSV"), 7);
            }
            // Trims the microphone list back to 3 lines on non-V1 panels, undoing a V1 panel's
            // hybrid line.
            if (micLines.size() > 3) micLines.remove(3, micLines.size() - 3);
        }
        mic.SetLookUpList(micLines);
    }

    void lists()
    {
        // The zone-expander PGM grid stays disabled while loading. AfterLoadWLe10 enables it when
        // one of its rows is enabled.
        enable("ZE_PGM", false);
        s.SetCell(QStringLiteral("Commun"), 1, 1, false, kDisabledOnThisPanel);
        // Replaced only when the list has at most 4 lines. The new list holds five Desc lines in
        // this order.
        if (row("CoInterf").LookUpList().size() <= 4) {
            QStringList lines;
            for (int k : {4, 5, 0, 6, 35}) lines << Desc().at(k);
            row("CoInterf").SetLookUpList(lines);
        }
        TParameter& protocol = row("CoProt");
        // LookUpGet is cleared before the protocol row gets its fixed list of eight Desc lines.
        protocol.LookUpGet = nullptr;
        QStringList protocols;
        for (int k : {7, 8, 9, 10, 11, 1, 2, 13}) protocols << Desc().at(k);
        protocol.SetLookUpList(protocols);
        QStringList batteries = row("FaBatType").LookUpList();
        // The sixth battery line is added only below 6 lines, so a reload does not add it twice.
        // AfterLoadWLe10 may remove it again.
        if (batteries.size() < 6) row("FaBatType").SetLookUpList(batteries << Desc().at(12));
        row("ZoSwing").SetLookUpList({});
        row("ZoFArm").SetLookUpList({});
        QStringList pgm = withoutValues(row("SyPGM_TO").LookUpList(), {14, 15, 16});
        pgm << Msges().at(27) << Msges().at(13) << Msges().at(fl.Type15 ? 31 : 16);
        row("SyPGM_TO").SetLookUpList(pgm);
        if (opt.usEdition) {
            const int rows = row("UserName").ItemCount + 1;
            // Disables column 2 for all but the last three rows. Example: ItemCount 32 gives rows
            // 33, so rows 0..29 are disabled.
            for (int r = 0; r <= rows - 4; ++r) s.SetCell(QStringLiteral("Users"), 2, r, false, kDisabledOnThisPanel);
        }
    }

    static QString unitSuffix(const QString& sample, const char* fallback)
    {
        // Uses the sample's last two characters when it has at least 3, else the fallback.
        // Example: an empty sample with "SS" gives " (SS)".
        const QString unit = sample.size() < 3 ? QLatin1String(fallback) : sample.right(2);
        return QStringLiteral(" (") + unit + u')';
    }

    void timeFields()
    {
        const QString seconds = unitSuffix(opt.minSecSample, "SS");
        const QString minutes = unitSuffix(opt.hourMinSample, "MM");
        const auto follow = [&](const char* second, const char* first, const QString& suffix) {
            // The second-half row is named after the first-half row plus the unit suffix, so the
            // pair reads as one time.
            row(second).ParamName = row(first).ParamName + suffix;
        };
        follow("CoSDC_TOutS", "CoSDC_TOutM", seconds);
        follow("SySCOTimeS", "SySCOTimeM", seconds);
        follow("CoFTestM", "CoFTestH", minutes);
        follow("SyWIATimeM", "SyWIATimeH", minutes);
        follow("SyWIAFirTimeM", "SyWIAFirTimeH", minutes);
        for (const char* schedule : {"AdSchF", "AdSchPa", "AdSchPe"})
            for (const char* half : {"A", "D"}) {
                // Builds the names like AdSchFAM from AdSchFAH for each schedule's A and D halves.
                const QByteArray base = QByteArray(schedule) + half;
                follow((base + 'M').constData(), (base + 'H').constData(), minutes);
            }
        // Keeps the time-out row's minimum in the state for later use.
        s.sdcTimeoutMinValue = row("CoSDC_TOut").MinValue;
        const bool timeouts = (fl.V2 && F(3)) || fl.Gen5 || fl.Type15;
        enable("SDC_TOutSS", timeouts);
        enable("SDC_TOutMM", timeouts);
    }

    void versionRows()
    {
        // Disarm status.
        TParameter& disarm = row("SyDiArSta");
        QStringList disarmLines = disarm.LookUpList();
        // Newer disarm status lives in byte 678 under three bits and has a third line. Otherwise
        // it uses the top bit of byte 675 and loses that line.
        if ((fl.V2 && F(4)) || fl.Gen5 || fl.Type15) {
            place("SyDiArSta", 678, "01110000");
            if (disarmLines.size() == 2) disarmLines << Desc().at(3);
        } else {
            place("SyDiArSta", 675, "10000000");
            if (disarmLines.size() > 2) disarmLines.removeAt(2);
        }
        disarm.SetLookUpList(disarmLines);

        // Supervision loss and tamper.
        show("SVLossTam", fl.type == ptWLe10 && !(fl.V2 && F(4)));
        // On Gen5 the box shows RF_Sync instead, read-only.
        s.boundTo.insert(QStringLiteral("SVLossTam"), fl.Gen5 ? QStringLiteral("RF_Sync") : QStringLiteral("FaSVLossTam"));
        s.readOnly.insert(QStringLiteral("SVLossTam"), fl.Gen5);
        const bool standard = (fl.V2 && F(4)) || fl.Type15 || fl.Gen5;
        show("SvArmDev", standard);
        show("StandType", standard);

        // Supervision hours: the rows the boxes TiSVH and TiSVFirH edit.
        for (const char* name : {"SyWIATimeH", "SyWIAFirTimeH"})
            row(name).MinValue = fl.Gen5 ? 0 : (fl.Type15 || F(7)) ? 2 : 4;

        // No-motion time-out: one list box, or hours and minutes with the new timers.
        show("GeNMTiOut", !s.NewTimers);
        show("GeNMTiOut_HH", s.NewTimers);
        show("GeNMTiOut_MM", s.NewTimers);

        // Keyfob buttons and battery.
        row("DeKFB1").MaxValue = zePgm ? 100 : 16;
        row("DeKFB2").MaxValue = zePgm ? 100 : 16;
        row("FaBatType").Address = zePgm ? 682 : 4063;
        if (!zePgm) {
            QStringList types = row("ZoType").LookUpList();
            setLine(types, 11, Msges().at(14));
            row("ZoType").SetLookUpList(types);
        }
        show("TempGrp", false);
        show("SyBatType", zePgm && !fl.Type15);
        show("FaBatType", !zePgm && !fl.Gen5 && !fl.Type15);
        show("SyWUImmArm", zePgm || fl.Type15);
        enable("SyRFTrTo", zePgm || fl.Type15);
        enable("SyAutoVLog", !fl.Type15);
    }

    void factoryPage()
    {
        show("SirenType", !fl.Gen5);
        show("FaSN", !fl.Gen5);
        show("FaRfFr", fl.Gen5);
        show("FaRfFrOff", fl.Gen5);
        show("FaRepSou", !fl.Type15);
        show("FaClrLog", !fl.Type15);
        show("FaLowBatInd", !fl.Type15);
        show("FaCurLang", !fl.Type15 || F(19));
        show("FaCurDef", !fl.Type15 || F(19));
        show("DeWZExpGrp", fl.Gen5 && F(20));
        // Cached for zoneExpanders(), which also calls SetSwingerChoices, which reads the same
        // visibility.
        expanders = s.IsVisible(QStringLiteral("DeWZExpGrp"));
        show("FaMLangFeat", !expanders && !fl.Type15);
        show("FaCMS_R", fl.Gen5 && F(27));
        show("QuickReg", fl.Gen5 && F(30) && !F(32));
    }

    void systemPage()
    {
        show("EnExTro", F(10) || fl.Type15);
        show("GardCdCo", F(13));
        show("GardCdEv", F(13));
        show("SySwing", !fl.Type15);
        show("SyShoCut8", fl.Type15 || fl.Gen5);
        // The short-cut flag sits in a different byte and bit for type 15 than for type 10.
        if (fl.Type15) place("SyShoCut8", 674, "01000000");
        else place("SyShoCut8", 677, "00001000");
        enable("SyShoCut8", (fl.Type15 && F(28)) || (fl.Gen5 && F(27)));
        show("DeCamTrig", !fl.Gen5 && F(14));
        show("SpTelGrd", !fl.Type15 && !fl.Gen5);

        QStringList sirens = row("SySiType").LookUpList();
        if (fl.Type15) sirens = withoutValues(sirens, {0});
        else if (!hasValue(sirens, 0)) sirens.prepend(Msges().at(22));
        row("SySiType").SetLookUpList(sirens);

        show("SyT014A", F(16) || fl.Gen5);
        // Called after the SyT014A decision above.
        standardType();

        show("SyCCC", fl.Gen5 && F(27));
        show("SyAlMemRes", (fl.Gen5 && F(19)) || (!fl.Gen5 && F(21)));
        if (fl.Type15) place("SyAlMemRes", 685, "00000001");

        const bool prepSim = (fl.Gen5 && F(30)) || fl.Type15B;
        // Each SIM text moves 67 bytes on type 15B, for example 3360 becomes 3427.
        row("TeSimCreTe").Address = fl.Type15B ? 3427 : 3360;
        row("TeSimProvTe").Address = fl.Type15B ? 3443 : 3376;
        row("TeSimCreMsg").Address = fl.Type15B ? 3411 : 3344;
        show("SimGrp", prepSim);
        show("AutoApn", fl.Gen5 || fl.Type15B);
        enable("AutoApn", prepSim);
        show("PgmDescrGrd", prepSim && !fl.Type15B);
        show("SyShoTrou", prepSim && !fl.Type15B);

        const bool quickReg = fl.Gen5 && F(32);
        const bool quickDel = fl.Type15 && F(32);
        show("SyAutoReg", (fl.Type15 && F(29)) || quickReg);
        // With quick registration the auto-register flag moves to bit 0 of byte 685, which type 15
        // also uses for SyAlMemRes.
        if (quickReg) place("SyAutoReg", 685, "00000001");
        else place("SyAutoReg", 676, "00000100");
        show("SyQuickDel", quickReg || quickDel);
        show("SyServMode", quickReg || quickDel);
        show("SyCIDSpace", (fl.Type15 || fl.Gen5) && F(33));
        if (fl.Type15) place("SyCIDSpace", 685, "00001000");
        else place("SyCIDSpace", 780, "00000001");

        const bool eventGroups = fl.Gen5 && F(34);
        // The label keeps one space on each side of the Desc name.
        s.labelText.insert(QStringLiteral("PowerGrp"), u' ' + LineName(Desc().at(eventGroups ? 41 : 40)) + u' ');
        show("SyCamByp", eventGroups);
        show("SyShcArm", eventGroups);
        enable("LangGrp", !fl.Type15 || F(19));

        QStringList types = row("ZoType").LookUpList();
        // withLine adds or removes each optional zone type, so a reload for another version
        // toggles both correctly.
        types = withLine(types, Desc().at(14), F(18) || fl.Gen5);
        types = withLine(types, Desc().at(20), (fl.V2 && F(21)) || (fl.Gen5 && F(22)));
        row("ZoType").SetLookUpList(types);

        enable("RDMPer", !fl.Type15);
        for (const char* control : {"SKeyGrp", "SKeyRN", "MicSp", "ModuSV"}) show(control, !fl.Type15);
        // Type 15 and Gen5 show FaFreq in the SMS-format box.
        s.boundTo.insert(QStringLiteral("FaSMSFo"), fl.Type15 || fl.Gen5 ? QStringLiteral("FaFreq") : QStringLiteral("FaSMSFo"));
        s.boundTo.insert(QStringLiteral("ArmSpVol"), fl.Gen5 ? QStringLiteral("SyCPSpkVol") : QStringLiteral("SySpkBeepVol"));
        show("WKPSVolGrd", fl.Gen5);
        row("CoSTInterf").Address = fl.Gen5 ? 3328 : 3408;
        show("CoAcc1BUI", fl.Gen5 || fl.Type15B);
        for (const char* timeout : {"CoCallTOut", "CoAckTOut", "CoTWATOut"}) show(timeout, !fl.Type15);
        show("Country", !fl.Gen5 || F(22));
        show("CoCID", !fl.Gen5);
        show("SMS_SIA_Hea", s.IsVisible(QStringLiteral("SimGrp")) && !fl.Type15);
        show("ProdGrd", !fl.Type15 && !fl.Gen5);
    }

    void standardType()
    {
        TParameter& standard = row("SyStanTy");
        // Only the first two lines belong to every panel; the others are added per kind.
        QStringList lines = standard.LookUpList().mid(0, 2);
        const bool graded = F(16) || fl.Gen5 || fl.Type15;
        const bool bs8243 = graded && fl.Type15A && F(35);
        if (graded) {
            if (!fl.Type15) lines << Msges().at(32);
            if (F(38)) lines << Msges().at(35);
            if (bs8243) lines << Msges().at(34);
        }
        // Ungraded panels get an empty mask.
        standard.SetBoolinMask(graded ? "00001111" : "");
        standard.SetLookUpList(lines);
        show("BS8243Grp", bs8243);
    }

    void internetPage()
    {
        show("DNS_IP", fl.Gen5 && F(19));
        // A host name replaces the IP address when DNS_IP is shown, or on type 15 with feature 28.
        // Label, binding and row name follow this choice.
        const bool hostName = s.IsVisible(QStringLiteral("DNS_IP")) || (fl.Type15 && F(28));
        const QString label = LineName(Msges().at(hostName ? 26 : 25));
        s.labelText.insert(QStringLiteral("InPrIPAddr"), label);
        s.boundTo.insert(QStringLiteral("InPrIPAddr"), hostName ? QStringLiteral("InProHost") : QStringLiteral("InPrIPAddr"));
        row("InProHost").Address = fl.Type15 && F(28) ? 897 : 833;
        row("InPrIPAddr").ParamName = label;
        if (fl.Gen5) {
            QStringList frequencies = row("FaFreq").LookUpList();
            // Extends a Gen5 frequency list to 4 lines: 2 lines gain Desc 19 and Desc 34, and 3
            // lines gain Desc 34. AfterLoadWLe10 removes the lines the features do not allow.
            if (frequencies.size() < 3) frequencies << Desc().at(19);
            if (frequencies.size() <= 3) frequencies << Desc().at(34);
            row("FaFreq").SetLookUpList(frequencies);
        }
    }

    void zoneExpanders()
    {
        row("ZoAlDe").MinValue = fl.Gen5 && F(19) ? 0 : 1;
        show("WZExpRN", expanders);
        // Module supervision row 1, column 1, is enabled only on non-Gen5 panels.
        s.SetCell(QStringLiteral("ModuSV"), 1, 1, !fl.Gen5, kDisabledOnThisPanel);
        // Gen5 has four second-PGM items 2 bytes apart, others two adjacent items. The CO2 row
        // starts at 753 rather than 754.
        row("SyPGM_TO2").ItemCount = fl.Gen5 ? 4 : 2;
        for (const char* name : {"SyPGM_TO2", "SyPGM_OT2", "SyPGM_Po2", "SyPGM_CO2"}) row(name).ItemOffset = fl.Gen5 ? 2 : 1;
        row("SyPGM_CO2").Address = fl.Gen5 ? 753 : 754;
        // Expander layouts continue the LED column with sensitivity, the others with the pulse
        // count.
        next("ZoLED", expanders ? "ZoSens" : "ZoPCou");
        SetSwingerChoices(maps, s);
    }

    void keysAndKeypads()
    {
        const bool smartKeys = fl.Gen5 && F(23);
        // Gen5 with smart keys keeps 12 smart keys (16 otherwise) and gains wireless sirens. The
        // WLSyren box then shows ZoInpProt instead.
        row("DeSmKey").ItemCount = smartKeys ? 12 : 16;
        row("RNSkey").ItemCount = smartKeys ? 12 : 16;
        show("DeWSirGrp", smartKeys);
        show("WSirRN", smartKeys);
        show("WLSyren", !smartKeys);
        s.boundTo.insert(QStringLiteral("WLSyren"), smartKeys ? QStringLiteral("ZoInpProt") : QStringLiteral("RNWLSyren"));
        s.readOnly.insert(QStringLiteral("WLSyren"), true);
        s.labelText.insert(QStringLiteral("RNKeyPrompt"), LineName(Msges().at(fl.Gen5 ? 29 : 28)));
        const bool keypads = fl.Gen5 && F(24);
        // Gen5 keypads with feature 24 add a repeater column to the keypad, siren and expander
        // grids. Otherwise those chains end there.
        next("DeKPad", keypads ? "DeKPRep" : nullptr);
        next("DeWSir", keypads ? "DeWSRep" : nullptr);
        next("DeWZExp", keypads ? "DeZERep" : nullptr);
    }

    void registeredNumbers()
    {
        const bool newRegistration = fl.Type15 || (fl.Gen5 && F(27));
        show("RNKeyPrompt", !newRegistration);
        show("DNloadRN", newRegistration);
        enable("DNloadRN", false);
        // Cleared on every load, so nothing of an earlier panel's registration bytes remains.
        s.registrationCopy.fill(0);
        // Copies image bytes 998..1007 into slots 1..10. Slot 0 stays 0. The 1008-byte check
        // covers the last read, j = 10 at byte 1007.
        if (fl.Gen5 && opt.keepRegistrationBytes && data.ParData->Buffer() && data.ParData->bufferSize() >= 1008)
            for (int j = 1; j <= 10; ++j) s.registrationCopy[size_t(j)] = data.ParData->Buffer()[997 + j];
        // Every camera byte starts at 0xFF except slot 0. AfterLoadWLe10 rebuilds them from the
        // image.
        s.cameraBytes.fill(0xFF);
        s.cameraBytes[0] = 0;
    }

    void camerasAndGroups()
    {
        // Gen5 with feature 27 follows the camera user-mode column with the trigger-method column.
        next("ZoCaUsMo", fl.Gen5 && F(27) ? "ZoCaTriMe" : "ZoCaZoAsn");
        show("BusSVGrb", !fl.Type15);
        const bool eventGroups = fl.Gen5 && F(34);
        // The panels of event groups 9 and 10, the arming schedules and the account groups.
        for (const char* group : {"PowerGrp", "EvGrp10", "ArmSchGrp", "EvAccGrGrb"}) show(group, eventGroups);
        show("InWFTroub", F(37));
        microwave(fl.Gen5 && F(39));
        show("CoVM_Rep_Tamp", fl.Gen5 && F(41));
    }

    // The wireless zone grid gains the microwave sensitivity, position and anti-masking columns.
    void microwave(bool on)
    {
        const QString grid = QStringLiteral("ZonesWLGrd");
        // A grid with no stored flags starts from the six-column defaults.
        QStringList readOnlyCols = s.readOnlyCol.value(grid, kZonesWLReadOnly);
        const int columns = WLe10ColumnCount(map, QStringLiteral("ZoLCD2W"));
        // Switches only from the 6-column layout to 9 columns, or back. Any other combination
        // leaves the chain and flags as they are.
        if (on && columns == 6) {
            next("ZoAlDe", "ZoMwSens");
            next("ZoMwSens", "ZoPosSens");
            next("ZoPosSens", "ZoAmDet");
            // Inserting at index 4 keeps the camera flag "1" last. Example: 0,0,0,0,1 becomes
            // 0,0,0,0,0,0,0,1.
            next("ZoAmDet", "ZoCamNu");
            while (readOnlyCols.size() < 8) readOnlyCols.insert(4, QStringLiteral("0"));
        } else if (!on && columns == 9) {
            // Removing at index 4 takes out the microwave flags and keeps the camera flag last.
            next("ZoAlDe", "ZoCamNu");
            while (readOnlyCols.size() > 5) readOnlyCols.removeAt(4);
        }
        s.readOnlyCol.insert(grid, readOnlyCols);
    }

    const ParamMapSet& maps;
    TParamMap& map;
    TData1& data;
    WLe10State& s;
    const WLe10LoadOptions& opt;
    // Refers to s.flags, not a copy, so run()'s reassignment is visible through it.
    const WLe10Flags& fl;
    bool zePgm = false;
    bool expanders = false;
};

} // namespace

// Runs the layout steps with the options as given: empty callbacks are skipped.
void LayOutWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state, const WLe10LoadOptions& options)
{
    Layout(maps, data, state, options).run();
}

// The options are taken by value so that missing callbacks can be filled in. The lambdas capture
// by reference, which holds because they run within this call.
void LoadWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state, WLe10LoadOptions options)
{
    if (!options.languageList) options.languageList = [&] { LoadLanguageList(data, maps); };
    if (!options.nameLists) options.nameLists = [&] { LoadNameLists(data, maps, state); };
    if (!options.spreadDerived)
        options.spreadDerived = [&] {
            // The spread needs both buffers, so a panel without an image or scratch bytes is laid
            // out unspread.
            if (data.Temp->hasBuffer() && data.ParData->hasBuffer()) SpreadDerived(data, state);
        };
    LayOutWLe10(maps, data, state, options);
    // The language is applied only after the layout has shown SyLangNew.
    ApplyLanguage(QStringLiteral("SyLangNew"), data, maps, state);
}

// Only the low 4 bits count: 0x12 acts as 2. Level 2 hides the users group and AccCodeRP, and
// level 4 hides every page but the first plus the users group. Other levels change nothing.
// Nothing happens once the users group is hidden, so a second call does nothing. Hidden controls
// are recorded in accessHidden.
void SetAccessLevel(WLe10State& state, int level)
{
    const QString users = QStringLiteral("UManGB");
    if (!state.IsVisible(users)) return;
    QStringList hidden;
    switch (level & 0x0F) {
    case 2: hidden = {users, QStringLiteral("AccCodeRP")}; break;
    case 4:
        hidden = WLe10Pages().mid(1);
        hidden << users;
        break;
    default: return;
    }
    for (const QString& control : hidden) {
        state.Show(control, false);
        state.accessHidden.insert(control);
    }
}

void SetZoneColumnEnabling(const ParamMapSet& maps, WLe10State& state)
{
    const TParamMap& map = *maps.wle10;
    const WLe10Flags& fl = state.flags;
    const QString zones = QStringLiteral("Zones");
    // Fewer than 13 ZoLCD columns puts the wireless, wired and third columns at 8..10, otherwise
    // at 10..12.
    const int a = WLe10ColumnCount(map, QStringLiteral("ZoLCD")) < 13 ? 8 : 10;
    TParameter& expanders = map.Row(QStringLiteral("RNWZExp"));
    TParameter& modules = map.Row(QStringLiteral("FaMod_SV"));
    // Zones 1..8 of older panels are wired only when the on-board module's first value is 1.
    const bool wiredOnBoard = !fl.Gen5 && modules.GetIntValue(1) == 1;
    const bool byCode = state.IsVisible(QStringLiteral("SyDisByCode"));
    const bool byCodeOn = state.IsEnabled(QStringLiteral("SyDisByCode"));
    const QString byCodeCause = state.disabledBy.value(QStringLiteral("SyDisByCode"));
    for (int i = 1; i <= 32; ++i) {
        bool wireless;
        // What makes the zone wireless or wired: the expander slot or the on-board module where
        // a value decides it, else the panel itself.
        QString cause = kDisabledOnThisPanel;
        if (fl.Gen5) {
            // Gen5 zones 1..16 are wired only when their expander slot is registered. Zones 17..32
            // are always wireless. Example: zone 10 is in slot (10 - 1) / 8 + 1 = 2, so it is
            // wireless when item 2 of RNWZExp is 0.
            wireless = i > 16 || registeredNumber(expanders, (i - 1) / 8 + 1) == 0;
            if (i <= 16) cause = QStringLiteral("RNWZExp[%1]").arg((i - 1) / 8 + 1);
        } else {
            wireless = i > 8 || !wiredOnBoard;
            if (i <= 8) cause = QStringLiteral("FaMod_SV[1]");
        }
        wireless = wireless || fl.Type15;
        if (fl.Type15) cause = kDisabledOnThisPanel;
        // Column a is enabled for wireless zones, a + 1 for wired zones and on type 15, a + 2 for
        // wired zones only. Type 15 forces every zone wireless.
        state.SetCell(zones, a, i, wireless, cause);
        state.SetCell(zones, a + 1, i, !wireless || fl.Type15, cause);
        state.SetCell(zones, a + 2, i, !wireless, cause);
        if (byCode) {
            // Column 11 follows the SyDisByCode control, with its disabling reason. Row 33 also
            // gets it, once, after zone 32.
            state.SetCell(zones, 11, i, byCodeOn, byCodeCause);
            if (i == 32) state.SetCell(zones, 11, 33, byCodeOn, byCodeCause);
        }
    }
    // Rows beyond zone 32, up to ZoLCD's item count: column a is enabled on type 15, a + 1
    // elsewhere, and a + 2 always.
    for (int r = 33; r <= map.Row(QStringLiteral("ZoLCD")).ItemCount; ++r) {
        state.SetCell(zones, a, r, fl.Type15, kDisabledOnThisPanel);
        state.SetCell(zones, a + 1, r, !fl.Type15, kDisabledOnThisPanel);
        state.SetCell(zones, a + 2, r, true);
    }
}

void RerunZoneColumnEnabling(const WLe10Context& ctx)
{
    // Only the layouts with the wireless and wired zone columns have them to enable.
    if (ctx.state.IsVisible(QStringLiteral("ZE_PGM")) || ctx.state.flags.Type15) SetZoneColumnEnabling(ctx.maps, ctx.state);
}

void SetSwingerChoices(const ParamMapSet& maps, WLe10State& state)
{
    TParameter& swinger = maps.wle10->Row(QStringLiteral("SySwing"));
    // Values 2..4 are removed, then two Desc lines (24, 25) with expanders or three (21..23)
    // without are appended, with a mask of 2 or 3 bits.
    QStringList lines = withoutValues(swinger.LookUpList(), {2, 3, 4});
    const bool expanders = state.IsVisible(QStringLiteral("DeWZExpGrp"));
    const std::vector<int> choices = expanders ? std::vector<int>{24, 25} : std::vector<int>{21, 22, 23};
    for (int k : choices) lines << Desc().at(k);
    swinger.SetLookUpList(lines);
    swinger.SetBoolinMask(expanders ? "00000011" : "00000111");
}

void AfterLoadWLe10(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    TParamMap& map = *maps.wle10;
    const WLe10Flags& fl = state.flags;
    // Cleared first, so the enabling calls below run outside Loading.
    state.Loading = false;

    if (fl.Gen5) {
        QStringList frequencies = map.Row(QStringLiteral("FaFreq")).LookUpList();
        // Index 3 is removed before index 2, so each removal still names the line added in
        // internetPage().
        if (!fl.F(25) && frequencies.size() > 3) frequencies.removeAt(3);
        if (!fl.F(19) && frequencies.size() > 2) frequencies.removeAt(2);
        map.Row(QStringLiteral("FaFreq")).SetLookUpList(frequencies);
    }

    // The production serial label: the leading digits of the serial number.
    QString serial;
    // The serial's value text of item 1 is read into `serial`.
    map.Row(QStringLiteral("FaProdSN")).UpdValues(serial, 1, 'R');
    // Example: "1234AB" gives the label with "1234". A serial that starts with any other character
    // gives the plain label.
    const QString digits = QRegularExpression(QStringLiteral("^[0-9]*")).match(serial).captured(0);
    state.labelText.insert(QStringLiteral("FaProdSN"), digits.isEmpty() ? LineName(DevSignMsgs().at(8))
                                                                         : LineName(DevSignMsgs().at(9)) + QStringLiteral("    ") + digits);

    if (!state.IsVisible(QStringLiteral("ZE_PGM")) || fl.Gen5) {
        QStringList batteries = map.Row(QStringLiteral("FaBatType")).LookUpList();
        // Drops the sixth battery line that lists() may add, except on non-Gen5 panels with
        // zone-expander PGMs.
        if (batteries.size() > 5) batteries.removeAt(5);
        map.Row(QStringLiteral("FaBatType")).SetLookUpList(batteries);
    }
    state.Show(QStringLiteral("YesNoVals"), false);
    state.Show(QStringLiteral("TranPart"), false);

    const WLe10Context ctx{maps, data, state};
    // The zone-expander PGM rows of the wireless zone expanders 1 and 2 follow their
    // registration; the grid, disabled while loading, is enabled when a row is.
    if (fl.Gen5)
        for (int module = 1; module <= 2; ++module)
            SetZonePgmRows(ctx, module, registeredNumber(map.Row(QStringLiteral("RNWZExp")), module) != 0,
                           QStringLiteral("RNWZExp[%1]").arg(module));
    // Expects FirstZonePgmRow to return 0 or less when no zone-PGM row is enabled.
    state.Enable(QStringLiteral("ZE_PGM"), FirstZonePgmRow(ctx) > 0);

    // What the fields' values enable, from the image alone: a load keeps nothing of an earlier
    // panel's edits. The zone columns read the standard type's enabling decided here.
    ApplyValueEnablingOfImage(ctx);
    // Runs after the value enabling, because the zone columns read the SyDisByCode enabling
    // decided there.
    RerunZoneColumnEnabling(ctx);

    SetLoopTypeCells(ctx);
    RebuildCameraBytes(ctx);
    map.Row(QStringLiteral("ZoCamNu")).SetBoolinMask("00111111");  // the zone a dual sensor adds
    SetNotApplicableCells(ctx);
}

int WLe10ColumnCount(const TParamMap& map, const QString& firstRow)
{
    // Counts 1 plus each row along the chain, stopping at a repeated row, so a cycle still ends. A
    // missing first row gives 1. Example: a chain of 5 rows gives 6.
    int columns = 1;
    QSet<const TParameter*> seen;
    for (const TParameter* row = map.Param(firstRow); row && !seen.contains(row); row = row->NextColParam) {
        seen.insert(row);
        ++columns;
    }
    return columns;
}

const std::vector<std::pair<QString, QString>>& WLe10Grids()
{
    // Built once, on first call, from the form layout's Grid items as name and row pairs.
    static const std::vector<std::pair<QString, QString>> grids = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const FormLayoutItem* item : FormLayout::WLe10().Controls())
            if (item->kind == FormLayoutItem::Grid) out.emplace_back(item->name, item->row);
        return out;
    }();
    return grids;
}

const QStringList& WLe10Pages()
{
    // The page captions in form order. SetAccessLevel hides all but the first.
    static const QStringList pages = [] {
        QStringList out;
        for (const FormLayoutPage& page : FormLayout::WLe10().pages) out << page.caption;
        return out;
    }();
    return pages;
}

const QList<int>& WLe10ColumnWidths(const QString& grid)
{
    static const QHash<QString, QList<int>> widths{
        {QStringLiteral("Zones"), {30, 149, 67, 44, 44, 44, 42, 41, 54, 45, 48, 41, 37, 53}},
        {QStringLiteral("ZonesWLGrd"), {30, 149, 67, 44, 44, 44, 44, 44, 44}},
        {QStringLiteral("CamerasGrd"), {30, 44, 44, 67, 54, 44, 44, 67, 67, 67, 54, 54, 67, 67}},
        {QStringLiteral("DeKPad"), {50, 102, 32}},
        {QStringLiteral("DeWSirGrd"), {50, 102, 32}},
        {QStringLiteral("DeWZExpGrd"), {50, 102, 32}},
    };
    // An unknown grid gets this empty list. The reference stays valid because both tables are
    // static.
    static const QList<int> none;
    const auto it = widths.constFind(grid);
    return it == widths.cend() ? none : *it;
}

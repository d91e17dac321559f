/*
 * Lays out the type 6/11 form for a loaded panel without widgets. LoadWLe6 runs Layout::run, which
 * marks the state as loading and resets it. In a fixed order it then rewrites lookup lists,
 * ranges, addresses and masks of shared map rows and records which controls and grid cells are
 * shown or enabled. AfterLoadWLe6 ends loading and applies the enabling the image's values decide.
 * Access levels hide controls through accessHidden, which every later load keeps.
 */
#include "core/WLe6Layout.h"

#include "core/DataModule.h"
#include "core/FormLayout.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Lists.h"
#include "core/WLe6Derived.h"
#include "core/WLe6Lists.h"
#include "core/WLe6Rules.h"
#include "params/ParamMaps.h"

#include <QSet>

using WLe10Lists::LineValue;

namespace {

TParameter& rowOf(const ParamMapSet& maps, const char* name) { return maps.wless->Row(QLatin1String(name)); }

// The line at `index` replaced, or added when the list is shorter by exactly that line.
QStringList withLineAt(QStringList lines, int index, const QString& line)
{
    // An index more than one past the end leaves the list unchanged.
    if (index < lines.size()) lines[index] = line;
    else if (index == lines.size()) lines << line;
    return lines;
}

// The list cut to `count` lines.
QStringList cutTo(QStringList lines, int count)
{
    while (lines.size() > count) lines.removeLast();
    return lines;
}

uint32_t le32(const TDataInfo& image, int address)
{
    // The four bytes are read little-endian. A missing buffer or one too short for them yields 0,
    // as byteOf does for one byte.
    if (!image.hasBuffer() || address < 0 || address + 4 > image.bufferSize()) return 0;
    const uint8_t* b = image.Buffer() + address;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int byteOf(const TDataInfo& image, int address)
{
    return image.hasBuffer() && address >= 0 && address < image.bufferSize() ? image.Buffer()[address] : 0;
}

class Layout {
public:
    Layout(const ParamMapSet& maps, TData1& data, WLe6State& state, const WLe6LoadOptions& options)
        : maps(maps), data(data), s(state), opt(options)
    {
    }

    void run()
    {
        // The flags come first because most steps below read them. Loading stays true until
        // AfterLoadWLe6.
        s.flags = WLe10Flags::For(data.PanelVersion, data.PanelType);
        s.Loading = true;
        s.ResetForLoad();
        houseCodes();                                          // 1
        language();                                            // 2
        usersFixedColumn();                                    // 3
        // Scratch bytes are spread only when both images have buffers.
        if (data.Temp->hasBuffer() && data.ParData->hasBuffer()) SpreadDerivedWLe6(data);  // 4
        show("Factory", opt.internalMode);                     // 5
        show("ProdGrd", opt.internalMode);
        telephoneRanges();                                     // 6
        protocols();                                           // 7
        regionalTelephones();                                  // 8
        hiddenParts();                                         // 9
        // Loading is set here, so ApplyCP01Mode only lays out and writes no value.
        ApplyCP01Mode(maps, data, s);                          // 10
        show("SMSCeGrp", false);
        s.sslReminderShown = false;
        versionRows();                                         // 11
        show("AlWordsGrp", s.flags.F(4));                      // 12
        // Loading is still set, which ApplyWLe6Language needs in order to change the display-text
        // rows.
        ApplyWLe6Language(data, maps, s);
        s.labelText.insert(QStringLiteral("CurURL"), ServiceAddressText(maps));
    }

private:
    TParameter& row(const char* name) const { return rowOf(maps, name); }
    void show(const char* control, bool on) { s.Show(QLatin1String(control), on); }
    // What loading enables or not follows the panel's version and regional data.
    void enable(const char* control, bool on) { s.Enable(QLatin1String(control), on, kDisabledOnThisPanel); }

    void houseCodes()
    {
        TParameter& x10 = row("DeX10");
        // Only an empty list is filled, with A=0 to P=15, so a later load leaves it as it is.
        if (x10.LookUpList().isEmpty()) {
            QStringList letters;
            for (int k = 0; k < 16; ++k) letters << QString(QChar(u'A' + k)) + u'=' + QString::number(k);
            x10.SetLookUpList(letters);
            x10.LookUpGet = nullptr;
        }
    }

    void language()
    {
        row("SyLang").SetLookUpList(LanguageListLines(data));
        const auto& fl = s.flags;
        // The first matching flag wins: F(3) gives 1 even with F(4) set, F(4) gives 3, F(1) alone
        // gives 2, none gives 0.
        s.modelClass = fl.F(3) ? 1 : fl.F(4) ? 3 : fl.F(1) ? 2 : 0;
    }

    void usersFixedColumn()
    {
        s.fixedColText.insert(QStringLiteral("Users"),
                              QStringList{QString()} + UsersFixedColText(row("UserName").ItemCount + 1, WLe6Lists::UsersFText()));
        if (opt.usEdition) {
            const int rows = row("UserName").ItemCount + 1;
            // In the US edition, column 2 is disabled in rows 0 to ItemCount - 3. With 20 items,
            // rows 0 to 17 are disabled and the last three rows, 18 to 20, stay editable.
            for (int r = 0; r <= rows - 4; ++r) s.SetCell(QStringLiteral("Users"), 2, r, false, kDisabledOnThisPanel);
        }
    }

    void telephoneRanges()
    {
        const QStringList range = row("CoTel").Range;
        for (const char* name : {"CoCBTel", "CoServTel", "CoSMSCe"}) row(name).SetRange(range);
    }

    void protocols()
    {
        TParameter& protocol = row("CoProt");
        protocol.LookUpGet = nullptr;
        protocol.SetLookUpList(WLe6Lists::CoProt());
        TParameter& interfaces = row("CoInterf");
        // The line is appended only to a one-line list, so a second load does not add it again.
        if (interfaces.GetLookUpList().size() == 1) {
            interfaces.SetLookUpList(QStringList(interfaces.GetLookUpList()) << WLe6Lists::Desc().at(0));
            interfaces.LookUpGet = nullptr;
        }
    }

    void regionalTelephones()
    {
        // Names bytes 707 and 708 holding "IL" enable rows 2 and 3 of column 1 and the service
        // telephone. Row 1 stays disabled in columns 1 and 3 to 7 on every panel.
        const bool il = byteOf(*data.Names, 707) == 'I' && byteOf(*data.Names, 708) == 'L';
        const QString commun = QStringLiteral("Commun");
        s.SetCell(commun, 1, 2, il, kDisabledOnThisPanel);
        s.SetCell(commun, 1, 3, il, kDisabledOnThisPanel);
        enable("SvPSTN", il);
        show("CoServTel", il);
        enable("CoServTel", il);
        s.SetCell(commun, 1, 1, false, kDisabledOnThisPanel);
        for (int col = 3; col <= 7; ++col) s.SetCell(commun, col, 1, false, kDisabledOnThisPanel);
    }

    void hiddenParts()
    {
        show("InADisCy", false);
        show("InAArmCy", false);
        show("SKeyGrp", false);
    }

    void versionRows()
    {
        TParameter& battery = row("FaBatType");
        TParameter& exitRestart = row("GeExitRestart");
        const bool v1 = s.flags.F(1);
        show("SyBatType", v1);
        show("FaCP01Rep", v1);
        show("FaManTest", v1);
        show("FaPhIPChg", v1);
        show("FaBatType", !v1);
        // With flag 1 the battery type and the exit-restart bit sit at other bytes and bits, so
        // the rows are re-pointed on each load.
        battery.Address = v1 ? 1547 : 4077;
        exitRestart.Address = v1 ? 3694 : 4065;
        exitRestart.SetBoolinMask(v1 ? "01000000" : "00000001");
    }

    const ParamMapSet& maps;
    TData1& data;
    WLe6State& s;
    const WLe6LoadOptions& opt;
};

} // namespace

void LoadWLe6(const ParamMapSet& maps, TData1& data, WLe6State& state, const WLe6LoadOptions& options)
{
    Layout(maps, data, state, options).run();
}

void AfterLoadWLe6(const ParamMapSet& maps, TData1& data, WLe6State& state)
{
    // Loading is cleared first. SetRegistrationEditing then sets the number grids' read-only
    // columns and ranges, and the value enabling follows the loaded image.
    state.Loading = false;
    SetRegistrationEditing(maps, state);
    ApplyWLe6ValueEnablingOfImage(WLe6Context{maps, data, state});
}

bool CP01InForce(const ParamMapSet& maps, const WLe6State& state)
{
    return state.CP01Panel && rowOf(maps, "FaCP01").GetIntValue(1) == 0;
}

bool ApplyCP01Mode(const ParamMapSet& maps, TData1& data, WLe6State& state)
{
    (void)data;
    for (const char* box : {"SyHWSiren", "SyHWSirSV", "SyFiTroBeeps", "SyInstAcc", "SyKFDisarm"})
        state.Show(QLatin1String(box), false);
    const bool panel = state.CP01Panel;
    for (const char* control : {"CanAlarm", "SyCroZone", "CP01Label", "CP01Grp", "SyKFArm", "FaCP01", "KPadToGrp"})
        state.Show(QLatin1String(control), panel);

    TParameter& battery = rowOf(maps, "FaBatType");
    TParameter& pgm = rowOf(maps, "SyPGM_TO");
    const QStringList& desc = WLe6Lists::Desc();
    if (panel) {
        state.Enable(QStringLiteral("CanAlarm"), rowOf(maps, "FaCP01").GetIntValue(1) != 0, QStringLiteral("FaCP01"));
        battery.SetLookUpList(withLineAt(battery.LookUpList(), 5, desc.at(1)));
        pgm.SetLookUpList(withLineAt(pgm.LookUpList(), 14, desc.at(2)));
    } else {
        state.Enable(QStringLiteral("CanAlarm"), true);
        battery.SetLookUpList(cutTo(battery.LookUpList(), 5));
        pgm.SetLookUpList(cutTo(pgm.LookUpList(), 14));
    }

    const bool inForce = CP01InForce(maps, state);
    TParameter& swinger = rowOf(maps, "SySwing");
    swinger.LookUpGet = nullptr;
    swinger.SetLookUpList(inForce ? WLe6Lists::SwingerCP01() : WLe6Lists::Swinger());
    // With CP01 in force, exit time is at least 45, entry time at least 30 and siren delay 15 to
    // 45; otherwise these are 0, 0 and 0 to 63.
    rowOf(maps, "GeExTime").MinValue = inForce ? 45 : 0;
    rowOf(maps, "GeEnTime").MinValue = inForce ? 30 : 0;
    TParameter& sirenDelay = rowOf(maps, "SySDelay");
    sirenDelay.MinValue = inForce ? 15 : 0;
    sirenDelay.MaxValue = inForce ? 45 : 63;
    state.Enable(QStringLiteral("SyBpEnID"), !inForce, QStringLiteral("FaCP01"));
    // Only outside loading, with CP01 in force, is SyBpEnID written, with its third line (index
    // 2). A list shorter than three lines writes nothing. True means a value was written.
    if (!inForce || state.Loading) return false;
    TParameter& beeps = rowOf(maps, "SyBpEnID");
    const int line = 2;
    if (line >= beeps.GetLookUpList().size()) return false;
    QString text = beeps.GetLookUpName(line);
    beeps.LookUpIndex = line;
    beeps.UpdValues(text, 1, 'W');
    return true;
}

void SetWLe6AccessLevel(WLe6State& state, int level)
{
    const QString users = QStringLiteral("UManGB");
    QStringList hidden;
    // Only the low nibble counts: 0x24 acts as 4 and hides every page but the first, plus UManGB.
    // Level 2 hides UManGB and AccCodeRP; other levels hide nothing.
    switch (level & 0x0F) {
    case 2: hidden = {users, QStringLiteral("AccCodeRP")}; break;
    case 4: hidden = WLe6Pages().mid(1) << users; break;
    default: return;
    }
    for (const QString& control : hidden) {
        state.Show(control, false);
        // Recorded in accessHidden, so ResetForLoad and Show keep these controls hidden on later
        // loads.
        state.accessHidden.insert(control);
    }
}

bool RegisteredNumbersTakeEntries(const ParamMapSet& maps, const WLe6State& state, const QString& grid)
{
    if (grid == u"KFobRN") return state.monitorTimeForm;
    if (grid == u"ZoneNum") return state.flags.F(4);
    if (grid != u"SKeyRN") return false;
    if (state.monitorTimeForm) return true;
    // Smart keys register through a keypad of the newer kind (numbers 0x4500000..0x4CFFFFF).
    TParameter& keypads = rowOf(maps, "RNKPad");
    // At most the first four keypads are checked, each number read as four little-endian bytes at
    // Address + (k - 1) * ItemOffset.
    for (int k = 1; k <= std::min(4, int(keypads.ItemCount)); ++k) {
        const uint32_t number = keypads.DataInfo ? le32(*keypads.DataInfo, keypads.Address + (k - 1) * keypads.ItemOffset) : 0;
        if (number >= 0x4500000 && number <= 0x4CFFFFF) return true;
    }
    return false;
}

void SetRegistrationEditing(const ParamMapSet& maps, WLe6State& state)
{
    // One flag per data column, as the grids read them: the number column as decided, the
    // columns after it (the device type the number names) never typed.
    const auto columns = [&](const char* grid, const char* firstRow, bool editable) {
        // "0" marks a typed column and "1" a read-only one: an editable grid with two further
        // columns gets 0, 1, 1.
        QStringList flags{editable ? QStringLiteral("0") : QStringLiteral("1")};
        QSet<const TParameter*> seen;
        // The seen set ends the walk if the NextColParam chain leads back to a row already
        // visited.
        for (const TParameter* p = rowOf(maps, firstRow).NextColParam; p && !seen.contains(p); p = p->NextColParam) {
            seen.insert(p);
            flags << QStringLiteral("1");
        }
        state.readOnlyCol.insert(QLatin1String(grid), flags);
    };
    static const std::pair<const char*, const char*> grids[] = {{"SKeyRN", "RNSkey"}, {"KFobRN", "RNKFob"}, {"ZoneNum", "RNZone"}};
    for (const auto& [grid, firstRow] : grids) columns(grid, firstRow, RegisteredNumbersTakeEntries(maps, state, QLatin1String(grid)));
    // Where a grid's numbers are editable they take the character range of the smart keys';
    // otherwise their own, which the map leaves empty.
    const QStringList range = rowOf(maps, "RNSkey").Range;
    // These ranges follow the same conditions that RegisteredNumbersTakeEntries uses for the
    // keyfob and zone grids.
    rowOf(maps, "RNKFob").SetRange(state.monitorTimeForm ? range : QStringList{});
    rowOf(maps, "RNZone").SetRange(state.flags.F(4) ? range : QStringList{});
}

QString ServiceAddressText(const ParamMapSet& maps)
{
    auto text = [&](const char* name) {
        QString t;
        rowOf(maps, name).UpdValues(t, 1, 'R');
        return t;
    };
    // Value 0 of InSSLEna selects https.
    const bool ssl = rowOf(maps, "InSSLEna").GetIntValue(1) == 0;  // the first line: Enabled
    QString file = text("ORVAFile");
    while (file.endsWith(u'S')) file.chop(1);
    // The port box shows its digits with leading zeros; the address carries the number.
    QString port = text("InHTTPPort");
    while (port.size() > 1 && port.startsWith(u'0')) port.remove(0, 1);
    // Leading zeros were dropped from the port, keeping one digit: "08080" becomes "8080" and
    // "000" stays "0". Every trailing S was dropped from the file, so "abcSS" becomes "abc". An
    // empty port text leaves out the colon.
    return QStringLiteral("URL: ") + (ssl ? QStringLiteral("https://") : QStringLiteral("http://")) + text("SiteHead") +
           text("SiteTail") + (port.isEmpty() ? QString() : u':' + port) + text("ORVAPath") + file;
}

const std::vector<std::pair<QString, QString>>& WLe6Grids()
{
    // Built once, on the first call, from the form layout's grid controls in their order; each
    // pair holds a grid's name and its map row.
    static const std::vector<std::pair<QString, QString>> grids = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const FormLayoutItem* item : FormLayout::WLe6().Controls())
            if (item->kind == FormLayoutItem::Grid) out.emplace_back(item->name, item->row);
        return out;
    }();
    return grids;
}

const QStringList& WLe6Pages()
{
    // The captions are in layout order. SetWLe6AccessLevel relies on that order: level 4 keeps
    // only the first page.
    static const QStringList pages = [] {
        QStringList out;
        for (const FormLayoutPage& page : FormLayout::WLe6().pages) out << page.caption;
        return out;
    }();
    return pages;
}

/*
 * Tests the type-10 and type-15 layout step against a real 4096-byte parameter image. Each test
 * builds a Form, loads it as a panel kind given by type and version text, and may patch image
 * bytes or set load options first. It then checks the parameter map rows and the form state that
 * the load produced. A load runs LayOutWLe10 and then AfterLoadWLe10 on the same maps, data and
 * state, so a second load on one Form starts from whatever the first left. Snapshot turns a whole
 * load result into sorted text so that two forms can be compared line by line.
 */
#include "core/WLe10Layout.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Lists.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <map>

namespace {

// Panel kinds the layout tells apart.
struct Kind {
    const char* name;
    unsigned type;
    const char* version;
};
// The kinds differ only in type and version text, and the layout derives its feature flags from
// these two. The version test further down shows that a version without a leading S gets no
// features.
const Kind kOld10NoExpander{"type 10 before the zone expander PGM", ptWLe10, "S3.00.00"};
const Kind kOld10{"type 10 with zone expander PGM", ptWLe10, "S3.03.01"};
const Kind kGen5{"type 10 with feature 17", ptWLe10, "S5.02.06"};
const Kind kGen5Late{"type 10 with feature 17, latest", ptWLe10, "S5.04.04"};
const Kind kType15A{"type 15 A", ptWLe15, "S4.01.46"};
const Kind kType15B{"type 15 B", ptWLe15, "S4.10.08"};

// A form's map and state over a real 4096-byte image.
struct Form {
    // Members are initialised in declaration order, and data and owner are declared before maps.
    // CreateParamMaps therefore receives a constructed owner and data; moving maps above them
    // would pass unconstructed objects.
    Form() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data)) {}

    // Loads the image as a panel of `kind`; `edit` changes the image before the load.
    void load(const Kind& kind, const std::function<void(uint8_t*)>& edit = {})
    {
        // Type and version are set before the images are set up and laid out, so every later step
        // sees the new kind rather than the one from a previous load.
        data.PanelType = kind.type;
        data.PanelVersion = QLatin1String(kind.version);
        data.SetUpImagesForType();
        // Both buffers are allocated again on each load, and edit patches the parameter image only
        // after that, so the layout reads the patched bytes.
        data.ParData->allocateBuffer(4096);
        data.Temp->allocateBuffer(4096);
        if (edit) edit(data.ParData->Buffer());
        // Only the layout receives options; callbacks in options, such as spreadDerived, run
        // inside this call.
        LayOutWLe10(maps, data, state, options);
        AfterLoadWLe10(maps, data, state);
    }
    TParameter& row(const char* name) const { return maps.wle10->Row(QLatin1String(name)); }
    QString place(const char* name) const
    {
        // Formats a row as "address mask", for example "682 00000111". A row whose mask is empty
        // gives a trailing space, as in "3360 ".
        return QStringLiteral("%1 %2").arg(row(name).Address).arg(QString::fromLatin1(row(name).BoolinMask()));
    }
    int columns(const char* grid) const
    {
        // Grids are looked up by name to find their first row, which WLe10ColumnCount counts from.
        // An unknown grid records a non-fatal failure and yields 0.
        for (const auto& [name, first] : WLe10Grids())
            if (name == QLatin1String(grid)) return WLe10ColumnCount(*maps.wle10, first);
        ADD_FAILURE() << "no grid " << grid;
        return 0;
    }
    // The last decision about a cell; -1 when loading made none.
    int cell(const char* grid, int col, int r) const
    {
        // All recorded decisions are scanned in order and the last match wins, so a later disable
        // overrides an earlier enable for the same cell.
        int on = -1;
        for (const auto& [c, enabled] : state.cellEnabled)
            if (c == WLe10Cell{QLatin1String(grid), col, r}) on = enabled;
        return on;
    }

    // Changing the order of these fields changes the constructor's initialisation order.
    TData1 data;
    QObject owner;
    ParamMapSet maps;
    WLe10State state;
    WLe10LoadOptions options;
};

// Everything a load decides, as text, for comparing two forms.
QStringList Snapshot(const Form& f)
{
    // The dump of the map rows comes first; the state follows as one line per entry.
    QStringList out = f.maps.wle10->Dump();
    const WLe10State& s = f.state;
    // Generic over the hash type; each value is printed through QVariant. Each group is sorted on
    // its own because hash iteration order is not fixed.
    const auto keyed = [&out](const char* what, const auto& hash) {
        QStringList lines;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            lines << QStringLiteral("%1 %2=%3").arg(QLatin1String(what), it.key(), QVariant::fromValue(it.value()).toString());
        lines.sort();
        out << lines;
    };
    keyed("visible", s.visible);
    keyed("enabled", s.enabled);
    keyed("boundTo", s.boundTo);
    keyed("readOnly", s.readOnly);
    keyed("label", s.labelText);
    keyed("rows", s.rowCount);
    // The ':' and '#' separators keep fixed column texts and read-only column flags apart when
    // they share a grid key.
    for (auto it = s.fixedColText.cbegin(); it != s.fixedColText.cend(); ++it) out << it.key() + u':' + it.value().join(u'|');
    for (auto it = s.readOnlyCol.cbegin(); it != s.readOnlyCol.cend(); ++it) out << it.key() + u'#' + it.value().join(u'|');
    for (const auto& [c, on] : s.cellEnabled) out << QStringLiteral("cell %1 %2 %3 %4").arg(c.grid).arg(c.col).arg(c.row).arg(on);
    out << QStringLiteral("timers %1 partitions %2 sdc %3").arg(s.NewTimers).arg(s.PartitionsOn).arg(s.sdcTimeoutMinValue);
    // Camera and registration bytes become bare numbers with no key, so only their multiset
    // survives the final sort.
    for (uint8_t b : s.cameraBytes) out << QString::number(b);
    for (uint8_t b : s.registrationCopy) out << QString::number(b);
    // The final sort makes the result independent of the order in which the load filled the state.
    out.sort();
    return out;
}

// The joined form matches the fact strings, for example "No Swinger=0; 1 Per Arm Period=1".
QString Lines(const TParameter& row) { return row.LookUpList().join(QStringLiteral("; ")); }

} // namespace

// One fresh Form is made per kind, and each fact is checked against it separately.
TEST(WLe10Layout, MapRowsAndControlsPerPanelKind)
{
    // Facts: "cols GRID" column count, "at ROW" address and mask, "show CONTROL" 1/0,
    // "bound BOX", "list ROW", "items ROW".
    const struct {
        Kind kind;
        std::map<QString, QString> facts;
    } cases[] = {
        {kOld10NoExpander,
         {{"cols Zones", "11"}, {"at FaBatType", "4063 00000111"}, {"at SyDiArSta", "675 10000000"},
          {"at SyShoCut8", "677 00001000"}, {"show SyShoCut8", "0"}, {"show ZE_PGM", "0"}, {"show GeNMTiOut", "1"},
          {"show GeNMTiOut_HH", "0"}, {"show FaBatType", "1"}, {"show Zone 2WRF", "0"}, {"show SyPartEn", "0"},
          {"max DeKFB1", "16"}, {"list SySwing", "No Swinger=0; 1 Per Arm Period=1; 1 Per Hour=2; 1 Per Day=3; 1 Per Week=4"},
          {"list SyStanTy", "Regular Type=0; EN 50131=1"}, {"at SyStanTy", "681 "}, {"bound FaSMSFo", "FaSMSFo"},
          {"label InPrIPAddr", "Proxy IP Address"}, {"rows ModuSV", "7"}, {"show SpTelGrd", "1"}}},
        {kOld10,
         {{"cols Zones", "11"}, {"cols Users", "4"}, {"cols DeKFob", "6"}, {"cols DeSKey", "4"}, {"cols DeKPad", "2"},
          {"at FaBatType", "682 00000111"}, {"at ZoType", "592 00011111"}, {"at SyAlMemRes", "681 00100000"},
          {"at SyCIDSpace", "780 00000001"}, {"at SyAutoReg", "676 00000100"}, {"at CoSTInterf", "3408 00000111"},
          {"at TeSimCreTe", "3360 "}, {"at InProHost", "833 "}, {"at SyPGM_CO2", "754 11111111"}, {"items SyPGM_TO2", "2"},
          {"show ZE_PGM", "1"}, {"show GeNMTiOut", "0"}, {"show GeNMTiOut_HH", "1"}, {"show SyPartEn", "1"},
          {"show SyBatType", "1"}, {"show FaBatType", "0"}, {"show SyT014A", "0"}, {"show SVLossTam", "0"},
          {"max DeKFB1", "100"}, {"list SyStanTy", "Regular Type=0; EN 50131=1"}, {"at SyStanTy", "681 "},
          {"list SySiType", "1-way Siren=0; 2-way Siren=1; No Siren=2; 2-way Siren/KPD=3"},
          {"name DeHASMS", "Telecontrol"}, {"rows ModuSV", "9"}, {"show DNloadRN", "0"}, {"show RNKeyPrompt", "1"}}},
        {kGen5,
         {{"cols Zones", "14"}, {"cols ZonesWLGrd", "6"}, {"cols CamerasGrd", "13"}, {"cols DeKPad", "3"},
          {"cols DeWZExpGrd", "3"}, {"at FaBatType", "682 00000111"}, {"at SyShoCut8", "677 00001000"},
          {"at SyAlMemRes", "674 01000000"}, {"at CoSTInterf", "3328 00000111"}, {"at SyPGM_CO2", "753 11111111"},
          {"at SyAutoReg", "676 00000100"}, {"items SyPGM_TO2", "4"}, {"items DeSmKey", "12"}, {"items RNSkey", "12"},
          {"items FaKP_SV", "4"}, {"min ZoAlDe", "0"}, {"show Zone 2WRF", "1"}, {"show DNS_IP", "1"},
          {"show DeWZExpGrp", "1"}, {"show WZExpRN", "1"}, {"show WSirRN", "1"}, {"show WLSyren", "0"},
          {"show SimGrp", "1"}, {"show QuickReg", "1"}, {"show ProdGrd", "0"}, {"show FaBatType", "0"},
          {"show SyCamByp", "0"}, {"bound SVLossTam", "RF_Sync"}, {"bound InPrIPAddr", "InProHost"},
          {"bound WLSyren", "ZoInpProt"}, {"bound ArmSpVol", "SyCPSpkVol"}, {"bound FaSMSFo", "FaFreq"},
          {"label InPrIPAddr", "DNS IP"}, {"name InPrIPAddr", "DNS IP"}, {"label RNKeyPrompt", "Press 'R' to remove selected registered number."},
          {"list SySwing", "No Swinger=0; 1 Per Arm Period=1; 2 Per Arm Period=2; 3 Per Arm Period=3"},
          {"at SySwing", "678 00000011"}, {"list FaFreq", "868 MHz(g1,2,3)=0; 433 MHz(f)=1; 868 MHz(g)=2; 868 MHz RUSSIA=3"},
          {"list FaBatType", "1.2 Ah=0; 1.5 Ah=1; 1.8 Ah=2; 3.0 Ah=3; 3.6 Ah=4"}, {"rows ModuSV", "8"},
          {"show DNloadRN", "1"}, {"show RNKeyPrompt", "0"}, {"fixed MB_PGM", "CP"}, {"show SpTelGrd", "0"}}},
        {kGen5Late,
         {{"cols ZonesWLGrd", "9"}, {"show SyCamByp", "1"}, {"show EvAccGrGrb", "1"}, {"show CoVM_Rep_Tamp", "1"},
          {"show QuickReg", "0"}, {"show SyQuickDel", "1"}, {"at SyAutoReg", "685 00000001"}, {"show SyCIDSpace", "1"},
          {"label PowerGrp", " AC power "}, {"list SyStanTy", "Regular Type=0; EN 50131=1; ZIRAZE=2; NON GRADED=3"},
          {"list FaFreq", "868 MHz(g1,2,3)=0; 433 MHz(f)=1; 868 MHz(g)=2; 868 MHz RUSSIA=3"}}},
        {kType15A,
         {{"cols Zones", "12"}, {"cols DeKFob", "4"}, {"at SyShoCut8", "674 01000000"}, {"at SyAlMemRes", "685 00000001"},
          {"at SyCIDSpace", "685 00001000"}, {"at SyDiArSta", "678 01110000"}, {"at FaBatType", "4063 00000111"},
          {"at TeSimCreTe", "3360 "}, {"show SySwing", "0"}, {"show SyDisByCode", "1"}, {"show BS8243Grp", "1"},
          {"show ZE_PGM", "0"}, {"show GeNMTiOut_HH", "1"}, {"show CoCallTOut", "0"}, {"show SKeyRN", "0"},
          {"show Zone 2WRF", "0"}, {"show WiFiPan", "0"}, {"show DNloadRN", "1"}, {"show SyBatType", "0"},
          {"list SySiType", "2-way Siren=1; No Siren=2; 2-way Siren/KPD=3"},
          {"list SyStanTy", "Regular Type=0; EN 50131=1; NON GRADED=3; BS8243 2010=2"},
          {"at InProHost", "897 "}, {"label InPrIPAddr", "DNS IP"},
          {"list SyPGM_TO 16", "Siren Module=16"}, {"name DeHASMS", "Telecontrol"}}},
        {kType15B,
         {{"at TeSimCreTe", "3427 "}, {"at TeSimProvTe", "3443 "}, {"at TeSimCreMsg", "3411 "}, {"at InProHost", "897 "},
          {"show WiFiPan", "1"}, {"show SimGrp", "1"}, {"show AutoApn", "1"}, {"show PgmDescrGrd", "0"},
          {"show CoAcc1BUI", "1"}, {"show InWFTroub", "1"}, {"show SyDisByCode", "0"}, {"show BS8243Grp", "0"},
          {"bound InPrIPAddr", "InProHost"}, {"label InPrIPAddr", "DNS IP"}, {"show DNS_IP", "0"}}},
    };
    // std::map keeps the facts in key order, so the failures of one kind appear sorted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        Form f;
        f.load(c.kind);
        for (const auto& [fact, expected] : c.facts) {
            // Only the first space separates keyword from argument, so arguments such as "Zone
            // 2WRF" or "SyPGM_TO 16" keep their spaces.
            const QString kind = fact.section(u' ', 0, 0);
            const QString what = fact.section(u' ', 1);
            const QByteArray name = what.toLatin1();
            QString actual;
            // "show" prints IsVisible as 1 or 0; "label" and "rows" fall back to an empty string
            // and 0 for missing keys.
            if (kind == u"cols") actual = QString::number(f.columns(name.constData()));
            else if (kind == u"at") actual = f.place(name.constData());
            else if (kind == u"show") actual = QString::number(f.state.IsVisible(what));
            else if (kind == u"bound") actual = f.state.RowOf(what);
            else if (kind == u"label") actual = f.state.labelText.value(what);
            else if (kind == u"rows") actual = QString::number(f.state.rowCount.value(what));
            else if (kind == u"items") actual = QString::number(f.row(name.constData()).ItemCount);
            else if (kind == u"max") actual = QString::number(f.row(name.constData()).MaxValue);
            else if (kind == u"min") actual = QString::number(f.row(name.constData()).MinValue);
            else if (kind == u"name") actual = f.row(name.constData()).ParamName;
            else if (kind == u"fixed") actual = f.state.fixedColText.value(what).join(u'|');
            else if (kind == u"list") {
                // A second word selects a single lookup line by its value, so "list SyPGM_TO 16"
                // expects "Siren Module=16". If no line matches, actual stays empty; if several
                // match, the last one wins.
                const QStringList parts = what.split(u' ');
                const TParameter& r = f.row(parts[0].toLatin1().constData());
                if (parts.size() == 1) actual = Lines(r);
                else
                    for (const QString& line : r.LookUpList())
                        if (WLe10Lists::LineValue(line) == parts[1].toInt()) actual = line;
            } else ADD_FAILURE() << "unknown fact " << fact;
            EXPECT_EQ(actual, expected) << fact;
        }
    }
}

TEST(WLe10Layout, LoadingOtherKindsFirstLeavesNoTrace)
{
    // Each order ends in a different kind and mixes both panel types, switching versions both up
    // and down before the final load.
    const std::vector<std::vector<Kind>> orders = {
        {kType15B, kGen5Late, kOld10},
        {kGen5Late, kType15A, kOld10NoExpander},
        {kOld10, kType15B, kGen5},
        {kOld10NoExpander, kGen5Late, kType15A},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.back().name);
        Form fresh;
        fresh.load(order.back());
        Form reused;
        // The reused form loads every kind in order; only its last load should count.
        for (const Kind& kind : order) reused.load(kind);
        const QStringList expected = Snapshot(fresh);
        const QStringList actual = Snapshot(reused);
        // Lines prefixed "+" appear only after reuse, and lines prefixed "-" appear only in the
        // fresh form.
        QStringList traces;  // what differs, both ways
        for (const QString& line : actual)
            if (!expected.contains(line)) traces << QStringLiteral("+ ") + line;
        for (const QString& line : expected)
            if (!actual.contains(line)) traces << QStringLiteral("- ") + line;
        EXPECT_EQ(traces, QStringList());
        // contains() cannot see a line that is repeated, so comparing sizes also catches leftovers
        // that duplicate an expected line.
        EXPECT_EQ(actual.size(), expected.size());
    }
}

TEST(WLe10Layout, PartitionsSwitchGridColumnsAndPgmTexts)
{
    // SyPartEn: bit 6 of 674, 0 = enabled.
    const struct {
        Kind kind;
        bool on;
        int users, keyfobs, smartKeys, zones;
        const char* pgm2;
    } cases[] = {
        {kOld10, true, 4, 6, 4, 11, "Partition 2 Arm=2"},
        {kOld10, false, 3, 5, 3, 13, "Perimeter Arm=2"},
        {kType15A, false, 3, 4, 3, 12, "Perimeter Arm=2"},
    };
    // Reusing one form checks that each load restores whichever alternative the previous case
    // switched away from.
    Form f;  // one form through all cases: each load sets both alternatives
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + (c.on ? " partitions on" : " partitions off"));
        // 0x40 sets bit 6, which means partitions off; 0x00 clears it, which means on.
        f.load(c.kind, [&](uint8_t* image) { image[674] = c.on ? 0x00 : 0x40; });
        EXPECT_EQ(f.state.PartitionsOn, c.on);
        EXPECT_EQ(f.columns("Users"), c.users);
        EXPECT_EQ(f.columns("DeKFob"), c.keyfobs);
        EXPECT_EQ(f.columns("DeSKey"), c.smartKeys);
        EXPECT_EQ(f.columns("Zones"), c.zones);
        EXPECT_EQ(f.row("SyPGM_TO").LookUpList().value(2), QLatin1String(c.pgm2));
        // With partitions on, the load disables this Users cell; with them off, it records no
        // decision, so cell() returns -1.
        EXPECT_EQ(f.cell("Users", 3, 30), c.on ? 0 : -1);
        // value() returns an empty QString when the key or the index is missing, which is what the
        // partitions-off cases expect.
        EXPECT_EQ(f.state.fixedColText.value(QStringLiteral("EnExitGrd")).value(2), c.on ? QStringLiteral("Partition 1") : QString());
    }
}

// Two loads of the late Gen5 kind must not add the extra columns twice, and a later Gen5 load must
// shrink the grid back.
TEST(WLe10Layout, MicrowaveColumnsOfTheWirelessZoneGridChangeOnce)
{
    Form f;
    const QString grid = QStringLiteral("ZonesWLGrd");
    f.load(kGen5Late);
    f.load(kGen5Late);
    EXPECT_EQ(f.columns("ZonesWLGrd"), 9);
    EXPECT_EQ(f.state.readOnlyCol.value(grid), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
    // ZoCamNu follows ZoAmDet in the late layout but ZoAlDe in the earlier one, so the column
    // chain is relinked on every load.
    EXPECT_EQ(f.row("ZoAmDet").NextColParam, &f.row("ZoCamNu"));
    f.load(kGen5);
    EXPECT_EQ(f.columns("ZonesWLGrd"), 6);
    EXPECT_EQ(f.state.readOnlyCol.value(grid), QStringList({"0", "0", "0", "0", "1"}));
    EXPECT_EQ(f.row("ZoAlDe").NextColParam, &f.row("ZoCamNu"));
}

TEST(WLe10Layout, ZoneColumnsEnabledByWirelessZones)
{
    // Zones grid with 14 columns: a = 10 (supervision), 11 (loop), 12 (speed).
    const struct {
        const char* name;
        Kind kind;
        std::function<void(uint8_t*)> edit;
        // Each triple lists the last recorded decision for cells a, a+1 and a+2. For example, {1,
        // 0, 0} means the supervision cell is enabled and the loop and speed cells are disabled.
        std::vector<std::pair<int, std::array<int, 3>>> zones;  // zone -> cells a, a+1, a+2
        // Defaults to false, so the cases that omit it leave scratch byte 7 clear.
        bool wiredModule = false;  // item 1 of FaMod_SV (bit 6 of scratch byte 7) is 1
    } cases[] = {
        {"Gen5, expander 2 registered", kGen5, [](uint8_t* image) { image[3124 + 3] = 0x60; },
         {{1, {1, 0, 0}}, {8, {1, 0, 0}}, {9, {0, 1, 1}}, {16, {0, 1, 1}}, {17, {1, 0, 0}}, {33, {0, 1, 1}}}},
        {"Gen5, no expander", kGen5, {}, {{9, {1, 0, 0}}, {32, {1, 0, 0}}}},
        {"older type 10 without the wired zone module", kOld10, [](uint8_t* image) { image[674] = 0x40; },
         {{1, {1, 0, 0}}, {9, {1, 0, 0}}}},
        {"older type 10 with the wired zone module", kOld10, [](uint8_t* image) { image[674] = 0x40; },
         {{1, {0, 1, 1}}, {8, {0, 1, 1}}, {9, {1, 0, 0}}, {33, {0, 1, 1}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        // The scratch items are filled at their place in the load.
        f.options.spreadDerived = [&f, &c] { f.data.Temp->Buffer()[7] = c.wiredModule ? 0x40 : 0; };
        f.load(c.kind, c.edit);
        // Stops this case if the grid has fewer than 13 columns, since the checks below read
        // columns 10 to 12.
        ASSERT_GE(f.columns("Zones"), 13);
        for (const auto& [zone, cells] : c.zones)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(f.cell("Zones", 10 + k, zone), cells[size_t(k)]) << "zone " << zone << " cell " << 10 + k;
    }

    // Type 15: every zone wireless, even with the wired zone module: supervision and loop cells
    // on, speed off; the disarm-by-code column follows its box.
    Form f15;
    // Sets bit 6 of scratch byte 7, so the wired zone module is present even for type 15.
    f15.options.spreadDerived = [&f15] { f15.data.Temp->Buffer()[7] = 0x40; };
    // The standard type BS8243 enables the disarm-by-code box.
    f15.load(kType15A, [](uint8_t* image) {
        image[674] = 0x40;
        image[681] = 2;
    });
    // Type 15 has a 12-column grid, so the cells in question are columns 8 to 11.
    ASSERT_EQ(f15.columns("Zones"), 12);
    EXPECT_EQ(f15.cell("Zones", 8, 5), 1);
    EXPECT_EQ(f15.cell("Zones", 9, 5), 1);
    EXPECT_EQ(f15.cell("Zones", 10, 5), 0);
    EXPECT_EQ(f15.cell("Zones", 11, 33), 1);
    // Only SetZoneColumnEnabling is run again, after the box is disabled and old decisions are
    // cleared. Without the clear, cell() would still report the 1 from the load.
    f15.state.Enable(QStringLiteral("SyDisByCode"), false);
    f15.state.cellEnabled.clear();
    SetZoneColumnEnabling(f15.maps, f15.state);
    EXPECT_EQ(f15.cell("Zones", 11, 7), 0);
    EXPECT_EQ(f15.cell("Zones", 11, 33), 0);
}

TEST(WLe10Layout, CameraBytesFromRegisteredCameraDetectors)
{
    Form f;
    // RNZone: 32 numbers of 4 bytes from 2816, top byte last; ZoCamNu: bits 5..7 of 865 + 2(i-1).
    const auto zone = [](uint8_t* image, int i, uint8_t type, uint8_t cameraBits) {
        image[2816 + 4 * (i - 1) + 3] = type;
        image[2816 + 4 * (i - 1)] = 0x01;
        image[865 + 2 * (i - 1)] = uint8_t(cameraBits << 5 | 0x05);
    };
    f.load(kGen5, [&](uint8_t* image) {
        zone(image, 3, 0x32, 7);  // PIR camera detector on camera 8
        zone(image, 5, 0x39, 0);  // Farlook sensor on camera 1
        zone(image, 6, 0x30, 2);  // PIR detector without camera: ignored
    });
    // Slots with no assigned camera stay 0xFF. Slot cameraBits+1 holds the zone number: zone 3
    // with bits 7 fills slot 8, and zone 5 with bits 0 fills slot 1. Zone 6 has a detector type
    // without a camera, so it adds nothing.
    std::array<uint8_t, 9> expected;
    expected.fill(0xFF);
    expected[0] = 0;
    expected[8] = 3;
    expected[1] = 5;
    EXPECT_EQ(f.state.cameraBytes, expected);
    // The load narrows ZoCamNu to the low six bits, so zone 3's byte 0xE5 reads as 0xE5 & 0x3F =
    // 0x25.
    EXPECT_EQ(f.row("ZoCamNu").BoolinMask(), QByteArray("00111111"));
    EXPECT_EQ(f.row("ZoCamNu").GetIntValue(3), 0x25);
}

TEST(WLe10Layout, RegistrationCopyKeptOnlyForGen5DataFromThePanel)
{
    const struct {
        Kind kind;
        bool fromPanel;
        uint8_t first;
    } cases[] = {{kGen5, true, 0xA1}, {kGen5, false, 0}, {kType15B, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        Form f;
        f.options.keepRegistrationBytes = c.fromPanel;
        f.load(c.kind, [](uint8_t* image) {
            // Writes 0xA1 to 0xAA into bytes 998 to 1007, which registrationCopy[1..10] should
            // mirror.
            for (int j = 1; j <= 10; ++j) image[997 + j] = uint8_t(0xA0 + j);
        });
        // A copy is kept only for Gen5 data with keepRegistrationBytes set; the other cases leave
        // index 1 and index 10 at 0.
        EXPECT_EQ(f.state.registrationCopy[1], c.first);
        EXPECT_EQ(f.state.registrationCopy[10], c.first ? 0xAA : 0);
    }
}

TEST(WLe10Layout, AccessLevelHidesSectionsForTheWholeRun)
{
    Form operatorForm;
    // At this level with internal mode on, the General page is the only visible page.
    SetAccessLevel(operatorForm.state, 0x14);
    operatorForm.options.internalMode = true;
    operatorForm.load(kGen5);
    for (const QString& page : WLe10Pages()) EXPECT_EQ(operatorForm.state.IsVisible(page), page == u"General") << page;
    EXPECT_FALSE(operatorForm.state.IsVisible(QStringLiteral("UManGB")));

    Form technician;
    SetAccessLevel(technician.state, 2);
    SetAccessLevel(technician.state, 4);  // no effect once the user management is hidden
    technician.options.internalMode = true;
    technician.load(kGen5);
    EXPECT_FALSE(technician.state.IsVisible(QStringLiteral("AccCodeRP")));
    EXPECT_TRUE(technician.state.IsVisible(QStringLiteral("Zones")));
    EXPECT_TRUE(technician.state.IsVisible(QStringLiteral("Factory")));

    Form installer;
    SetAccessLevel(installer.state, 17);
    installer.load(kGen5);
    EXPECT_TRUE(installer.state.IsVisible(QStringLiteral("UManGB")));
    // Factory stays hidden without internal mode, even though user management is shown.
    EXPECT_FALSE(installer.state.IsVisible(QStringLiteral("Factory")));  // not in internal mode
}

TEST(WLe10Layout, VersionWithoutLeadingSHasNoFeatures)
{
    Form f10;
    // The version has the Gen5 digits but no leading S, so the layout falls back to the basic
    // type-10 grid with no ZoRepeat successor.
    f10.load({"type 10", ptWLe10, "X5.02.06"});
    EXPECT_FALSE(f10.state.flags.Gen5 || f10.state.flags.V1 || f10.state.flags.V2);
    EXPECT_EQ(f10.columns("Zones"), 11);
    EXPECT_EQ(f10.row("ZoRepeat").NextColParam, nullptr);

    Form f15;
    f15.load({"type 15", ptWLe15, "X4.10.08"});
    // Without a leading S, type 15 is treated as A, so WiFiPan, which the B version shows, stays
    // hidden.
    EXPECT_TRUE(f15.state.flags.Type15A);
    EXPECT_FALSE(f15.state.IsVisible(QStringLiteral("WiFiPan")));
}

TEST(WLe10Layout, UsersFixedColumnNamesRoles)
{
    Form f;
    f.load(kOld10);
    const QStringList texts = f.state.fixedColText.value(QStringLiteral("Users"));
    // Index 0 is not checked; indices 1 to 32 hold a two-digit user number followed by its role.
    ASSERT_EQ(texts.size(), 33);
    const std::pair<int, const char*> rows[] = {{1, "01 Master"}, {2, "02 Controlled"}, {19, "19 Controlled"},
                                                {20, "20 Non-controlled"}, {26, "26 Limited"}, {28, "28 Duress"},
                                                {29, "29 Telecontrol"}, {30, "30 Central station two-way audio"},
                                                {31, "31 Guard"}, {32, "32 Installer"}};
    for (const auto& [r, text] : rows) EXPECT_EQ(texts[r], QLatin1String(text));
}

#include "core/ChangeTracking.h"

#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "core/ProgramMaps.h"
#include "core/ReportWalk.h"
#include "core/ViewChanges.h"
#include "core/WLe10Layout.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A real 4096-byte panel image with the program's maps, its reference equal to it.
struct Panel {
    Panel(unsigned type, const char* version)
        : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        if (type == ptWLe10 || type == ptWLe15) LayOutParamWLe10(maps, type, data.PanelVersion);
        data.ParData->allocateBuffer(4096);
        for (int i = 0; i < 4096; ++i) data.ParData->Buffer()[i] = uint8_t(i * 7);
        data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096);
        data.Temp->allocateBuffer();
    }
    uint8_t& at(int offset) { return data.ParData->Buffer()[offset]; }
    // `shown`: the names of the fields walked; "*" for the whole map in map order.
    QStringList collect(int mode = 0, const QStringList& shown = {QStringLiteral("*")})
    {
        QList<TParameter*> fields;
        if (shown == QStringList{QStringLiteral("*")}) {
            fields = FieldsInMapOrder(maps, data.PanelType);
        } else {
            for (const QString& name : shown) fields << &maps.forType(data.PanelType).Row(name);
        }
        TChangeTracker tracker(data, &maps.forType(data.PanelType), fields);
        tracker.CollectChanges(mode);
        return tracker.ChangeList;
    }
    TData1 data;
    QObject owner;
    ParamMapSet maps;
};

// One byte of the reference and of the edited image.
struct Edit {
    int offset;
    uint8_t before;
    uint8_t after;
};

} // namespace

TEST(ChangeTracking, DownloadItemsOfEditedVersion10Images)
{
    const struct {
        const char* name;
        std::vector<Edit> edits;
        QStringList shown;  // empty: no field is shown, every changed byte is a stray one
        QStringList items;
    } cases[] = {
        {"unchanged image", {{7, 1, 1}}, {"*"}, {}},
        // UserCode: 32 two-byte items from 4 on.
        {"second byte of a two-byte item", {{7, 0, 0x12}}, {"*"}, {"6=2"}},
        {"adjacent changed items merge", {{5, 0, 1}, {6, 0, 1}}, {"*"}, {"4=4"}},
        {"one-byte items 756 and 757 merge", {{756, 0, 1}, {757, 0, 1}}, {"*"}, {"756=2"}},
        {"unchanged item between two changed", {{756, 0, 1}, {758, 0, 1}}, {"*"}, {"756=1", "758=1"}},
        // 780: CoGSM_RX bit 7 and CoLMon bit 6 share the byte with other bit fields.
        {"bit set goes with its mask", {{780, 0x15, 0x95}}, {"*"}, {"780=128,128"}},
        {"bits of one byte share a mask", {{780, 0x55, 0x95}}, {"*"}, {"780=128,192"}},
        {"bit cleared", {{780, 0x55, 0x15}}, {"*"}, {"780=0,64"}},
        // Only CoGSM_RX is shown: the changed bit of the hidden field beside it goes along.
        {"bits beside a shown bit field", {{780, 0x15, 0xD5}}, {"CoGSM_RX"}, {"780=192,192"}},
        {"unchanged shown bit field beside a changed bit", {{780, 0x15, 0x55}}, {"CoGSM_RX"}, {"780=64,64"}},
        {"stray byte goes bit by bit", {{756, 0xF0, 0xA5}}, {}, {"756=5,85"}},
        {"stray bytes from the gap's start", {{58, 0, 1}, {60, 0x80, 0}}, {}, {"58=1,1", "60=0,128"}},
        {"bytes in holes are never sent", {{54, 0, 1}, {747, 0, 1}, {748, 0, 1}, {4090, 0, 1}}, {"*"}, {}},
        {"hole bytes beside a stray byte", {{746, 0, 1}, {747, 0, 1}}, {}, {"746=1,1"}},
    };
    for (const auto& c : cases) {
        Panel panel(ptWLe10, "S5.02.06");
        for (const Edit& e : c.edits) {
            panel.data.ReferenceImage[e.offset] = char(e.before);
            panel.at(e.offset) = e.after;
        }
        EXPECT_EQ(panel.collect(0, c.shown), c.items) << c.name;
    }
}

TEST(ChangeTracking, EveryChangedBitOfAGapIsSentOnce)
{
    // Item lines as collected for one gap [100, 109] of a small image; `edits` change the image
    // against its reference (all bytes zero).
    const struct {
        const char* name;
        QStringList itemLines;
        std::vector<std::pair<int, uint8_t>> edits;
        QStringList items;
    } cases[] = {
        {"a changed bit item and another changed bit of its byte", {"000065=00111111"}, {{101, 0x81}}, {"101=129,191"}},
        {"an unchanged bit item leaves the changed bit alone", {"000065=00111111"}, {{101, 0x80}}, {"101=128,128"}},
        {"two bit items, one changed", {"000065=00000011", "000065=00001100"}, {{101, 0x01}}, {"101=1,3"}},
        {"overlapping whole-byte items stay one run", {"000064=2", "000065=1"}, {{101, 1}}, {"100=2"}},
        {"a bit item inside a run goes with the run", {"000064=2", "000065=00000001"}, {{100, 1}, {101, 0x41}}, {"100=2"}},
        {"a run never passes the gap", {"00006D=4"}, {{109, 1}, {110, 1}}, {"109=1"}},
        {"an unchanged item before a changed stray byte", {"000064=2"}, {{102, 0x10}}, {"102=16,16"}},
        {"a changed item and a stray byte after it", {"000064=1"}, {{100, 2}, {101, 4}}, {"100=1", "101=4,4"}},
    };
    for (const auto& c : cases) {
        const QByteArray reference(128, '\0');
        QByteArray image = reference;
        for (const auto& [offset, value] : c.edits) image[offset] = char(value);
        TDownloadItems items;
        BuildDownloadItems(100, 109, c.itemLines, image, reference, items);
        EXPECT_EQ(LinesOf(items), c.items) << c.name;
    }
}

TEST(ChangeTracking, Version6FixedBitFieldAt93)
{
    for (const bool set : {true, false}) {
        Panel panel(ptWLess6, "S0.40.11");
        panel.data.ReferenceImage[93] = char(set ? 0x00 : 0x01);
        panel.at(93) = set ? 0x01 : 0x00;
        EXPECT_EQ(panel.collect(), QStringList{set ? QStringLiteral("93=1,1") : QStringLiteral("93=0,1")});
    }
}

TEST(ChangeTracking, AreasBetweenHolesForDownloadAll)
{
    Panel panel(ptWLe10, "S5.02.06");
    const QStringList areas{"0=54", "58=422", "512=235", "749=249", "1008=1808", "3136=112", "3264=784"};
    EXPECT_EQ(panel.collect(1), areas);
    // The 2WRF module's holes cut the areas further.
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), {});
    tracker.Has2WRFModule = true;
    ASSERT_TRUE(tracker.CollectChanges(1));
    EXPECT_TRUE(tracker.ChangeList.contains(QStringLiteral("749=115"))) << tracker.ChangeList.join(u' ');
    EXPECT_TRUE(tracker.ChangeList.contains(QStringLiteral("928=70"))) << tracker.ChangeList.join(u' ');
    ASSERT_TRUE(tracker.CollectChanges(1, true));
    EXPECT_EQ(tracker.ChangeList, areas);
}

TEST(ChangeTracking, HoleListOfModeTwoAndNoHoles)
{
    Panel panel(ptWLe10, "S5.02.06");
    panel.at(7) = 0x12;
    panel.at(3000) ^= 0xFF;  // inside a download hole
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), {});
    tracker.HoleList = QStringList{QStringLiteral("0-100")};
    ASSERT_TRUE(tracker.CollectChanges(2));
    EXPECT_EQ(tracker.ChangeList, QStringList{QStringLiteral("3000=%1,255").arg(uint8_t(3000 * 7) ^ 0xFF)});
    // Mode 0 takes the version's download holes again: 7 is sent, 3000 is not.
    ASSERT_TRUE(tracker.CollectChanges(0));
    EXPECT_EQ(tracker.ChangeList, QStringList{QStringLiteral("7=2,35")});
    tracker.HoleList.clear();
    EXPECT_FALSE(tracker.CollectChanges(2));
    TChangeTracker noForm(panel.data, nullptr, {});
    EXPECT_FALSE(noForm.CollectChanges(0));
}

TEST(ChangeTracking, ParameterItemsInAGap)
{
    Panel panel(ptWLe10, "S5.02.06");
    const TParameter& userCode = panel.maps.wle10->Row(QStringLiteral("UserCode"));
    QStringList lines;
    EXPECT_FALSE(AddParameterItems(4, 9, userCode, lines));  // continues after the gap
    EXPECT_EQ(lines, (QStringList{"000004=2", "000006=2", "000008=2"}));
    lines.clear();
    EXPECT_TRUE(AddParameterItems(58, 100, userCode, lines));
    EXPECT_EQ(lines, (QStringList{"00003A=2", "00003C=2", "00003E=2", "000040=2", "000042=2"}));

    TParameter bad(nullptr, QStringLiteral("Broken"));
    bad.Address = 10;
    bad.SetBoolinMask("0101");
    QString message;
    lines.clear();
    EXPECT_FALSE(AddParameterItems(0, 100, bad, lines, &message));
    EXPECT_EQ(message, QStringLiteral("Broken BoolinMask Length is not 8."));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ChangeTracking, TemplateDataTextCarriesTheBytes)
{
    Panel panel(ptWLe10, "S5.02.06");
    panel.at(4) = 'A';
    panel.at(5) = 'B';
    panel.at(780) = 0x54 | 0x80;
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), FieldsInMapOrder(panel.maps, ptWLe10));
    ASSERT_TRUE(tracker.CollectChanges(0));
    EXPECT_EQ(tracker.TemplateDataText(), QStringLiteral("4=QUI=\n780=128,128"));
    EXPECT_EQ(tracker.ChangeList, (QStringList{"4=2", "780=128,128"}));
}

TEST(ChangeTracking, MarkedItemsBecomeDownloadItems)
{
    Panel panel(ptWLe10, "S5.02.06");
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), FieldsInMapOrder(panel.maps, ptWLe10));
    TParameter& userCode = panel.maps.wle10->Row(QStringLiteral("UserCode"));
    TParameter& lineMonitor = panel.maps.wle10->Row(QStringLiteral("CoLMon"));
    EXPECT_FALSE(tracker.ItemMarked(userCode, 3));
    // Marking makes an item differ from its reference although its value is the same.
    tracker.MarkItem(userCode, 3);
    tracker.MarkItem(lineMonitor, 1);
    EXPECT_TRUE(tracker.ItemMarked(userCode, 3));
    EXPECT_TRUE(tracker.ItemMarked(lineMonitor, 0));
    EXPECT_FALSE(tracker.ItemMarked(userCode, 2));
    EXPECT_FALSE(tracker.ItemMarked(panel.maps.wle10->Row(QStringLiteral("CoWFDTone")), 1));  // same byte, other bit
    ASSERT_TRUE(tracker.CollectChanges(0));
    EXPECT_EQ(tracker.ChangeList, (QStringList{"8=2", QStringLiteral("780=%1,64").arg(uint8_t(780 * 7) & 0x40)}));
}

namespace {

// A type 10 panel loaded as its form loads it, with the form's field walk and derive step.
struct LoadedPanel : Panel {
    LoadedPanel() : Panel(ptWLe10, "S5.02.06")
    {
        // Packed bytes as the form writes them: keyfob types of 19 bits, a time-out total below
        // 256 units.
        at(708) &= 0x07;
        at(792) = 100;
        at(793) = 0;
        LoadWLe10(maps, data, state, {});
        AfterLoadWLe10(maps, data, state);
        syncReference();
    }
    void syncReference()
    {
        data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096);
    }
    TChangeTracker tracker()
    {
        TChangeTracker t(data, maps.wle10, WalkParameters(walk()));
        t.DeriveTemp = HostedFormDeriveStep(data, state);
        return t;
    }
    QList<FormField> walk() const { return WLe10FieldWalk(*maps.wle10, state); }
    WLe10State state;
};

} // namespace

void PrintTo(const FormMarks& marks, std::ostream* os)
{
    QStringList parts(marks.boxes.begin(), marks.boxes.end());
    for (auto it = marks.cells.cbegin(); it != marks.cells.cend(); ++it)
        for (const auto& [col, row] : it.value()) parts << QStringLiteral("%1(%2,%3)").arg(it.key()).arg(col).arg(row);
    parts.sort();
    *os << parts.join(u' ').toStdString();
}

namespace {

const FormField* fieldNamed(const QList<FormField>& walk, const QString& control)
{
    for (const FormField& field : walk)
        if (field.control == control) return &field;
    return nullptr;
}

} // namespace

TEST(FormFieldWalk, Version10FieldsFollowWhatLoadingDecided)
{
    LoadedPanel panel;
    const QList<FormField> walk = panel.walk();
    // A grid gives its whole column chain; a box gives the row loading bound it to.
    const FormField* zones = fieldNamed(walk, QStringLiteral("Zones"));
    ASSERT_TRUE(zones);
    EXPECT_TRUE(zones->grid);
    EXPECT_EQ(zones->parameters.value(0)->objectName(), QStringLiteral("ZoLCD"));
    EXPECT_GT(zones->parameters.size(), 3);
    EXPECT_EQ(zones->parameters.value(1), zones->parameters.value(0)->NextColParam);
    const FormField* rebound = fieldNamed(walk, QStringLiteral("SVLossTam"));
    if (rebound) EXPECT_EQ(rebound->parameters.value(0)->objectName(), panel.state.RowOf(QStringLiteral("SVLossTam")));
    // Controls kept hidden are never walked, nor are those on a hidden page or in a hidden group.
    EXPECT_FALSE(fieldNamed(walk, QStringLiteral("TranPart")));
    EXPECT_FALSE(fieldNamed(walk, QStringLiteral("YesNoVals")));
    for (const char* hidden : {"Communications", "DialGrp", "CoCallTOut"}) {
        WLe10State state = panel.state;
        state.Show(QLatin1String(hidden), false);
        const QList<FormField> less = WLe10FieldWalk(*panel.maps.wle10, state);
        EXPECT_FALSE(fieldNamed(less, QStringLiteral("CoCallTOut"))) << hidden;
        EXPECT_TRUE(fieldNamed(less, QStringLiteral("Zones"))) << hidden;
    }
}

TEST(FormFieldWalk, ParameterListShowsEachRowOnce)
{
    Panel panel(ptWLess6, "S0.40.11");
    const QList<FormField> walk = ParamListFieldWalk(*panel.maps.wless, *panel.data.ParData);
    ASSERT_FALSE(walk.isEmpty());
    // A row is a box or the columns of tables, never both; a box is on the image.
    QSet<const TParameter*> seen, boxes;
    for (const FormField& field : walk)
        for (const TParameter* p : field.parameters) {
            if (field.grid) {
                EXPECT_FALSE(boxes.contains(p)) << p->objectName().toStdString();
            } else {
                EXPECT_FALSE(seen.contains(p)) << p->objectName().toStdString();
                EXPECT_EQ(p->DataInfo, panel.data.ParData);
                boxes.insert(p);
            }
            seen.insert(p);
        }
    // Every row on the image is shown, as a box or as a column of a table.
    for (const TParameter* row : panel.maps.wless->Rows())
        if (row->DataInfo == panel.data.ParData) EXPECT_TRUE(seen.contains(row)) << row->objectName().toStdString();
}

TEST(ChangeTracking, AFieldOnAHiddenPageIsSentBitByBit)
{
    LoadedPanel panel;
    const TParameter& callTimeout = panel.maps.wle10->Row(QStringLiteral("CoCallTOut"));
    const int at = callTimeout.Address;
    panel.at(at) ^= 0x03;
    TChangeTracker shown = panel.tracker();
    ASSERT_TRUE(shown.CollectChanges(0));
    EXPECT_EQ(shown.ChangeList, QStringList{QStringLiteral("%1=%2").arg(at).arg(callTimeout.GetByteLength())});
    panel.state.Show(QStringLiteral("Communications"), false);
    TChangeTracker hidden = panel.tracker();
    ASSERT_TRUE(hidden.CollectChanges(0));
    EXPECT_EQ(hidden.ChangeList, QStringList{QStringLiteral("%1=%2,3").arg(at).arg(panel.at(at) & 3)});
}

TEST(ChangeTracking, MarksSurviveAReload)
{
    LoadedPanel panel;
    const QList<FormField> walk = panel.walk();
    FormMarks marks;
    marks.boxes = {QStringLiteral("CoCallTOut"), QStringLiteral("CoLMon")};
    marks.cells[QStringLiteral("Zones")] = {{1, 2}, {2, 5}};
    TChangeTracker tracker = panel.tracker();
    ASSERT_TRUE(tracker.SyncMarks(1, walk, marks));
    const QStringList items = tracker.ChangeList;
    // Marked items equal to their values are still sent: the reference was made to differ.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(panel.data.ParData->Buffer()), 4096) == panel.data.ReferenceImage,
              false);

    // A fresh tracker over the same image and reference shows the same marks and the same items.
    TChangeTracker reloaded = panel.tracker();
    reloaded.EvaluateReferenceTemp();
    FormMarks shown;
    shown.boxes << QStringLiteral("stale");
    ASSERT_TRUE(reloaded.SyncMarks(0, walk, shown));
    EXPECT_EQ(reloaded.ChangeList, items);
    // The wireless zones grid shows the zone names of the same bytes: its cell is marked too.
    FormMarks expected = marks;
    expected.cells[QStringLiteral("ZonesWLGrd")] = {{1, 2}};
    EXPECT_EQ(shown, expected);
    // Saving the shown marks again keeps the same items.
    const QByteArray reference = panel.data.ReferenceImage;
    ASSERT_TRUE(reloaded.SyncMarks(1, walk, shown));
    EXPECT_EQ(reloaded.ChangeList, items);
    EXPECT_EQ(panel.data.ReferenceImage, reference);

    // Saving the marks of no control clears them all.
    FormMarks none;
    EXPECT_FALSE(reloaded.SyncMarks(1, walk, none));
    EXPECT_TRUE(reloaded.ChangeList.isEmpty());
}

TEST(ChangeTracking, DerivedValuesReachThePackedReferenceBytes)
{
    const struct {
        unsigned type;
        const char* version;
        const char* row;
        int bit;        // the scratch bit of every Temp byte of the row
        int count;      // Temp bytes set
        std::vector<std::pair<int, uint8_t>> bytes;  // reference bytes expected
        bool with2WRF = false;
    } cases[] = {
        {ptWLe10, "S5.02.06", "DeKFType", 1, 19, {{706, 0xFF}, {707, 0xFF}, {708, 0x07}}},
        {ptWLe10, "S5.02.06", "DeKFType", 1, 9, {{706, 0xFF}, {707, 0x01}, {708, 0x00}}},
        {ptWLe10, "S5.02.06", "SyKPSpkVol", 6, 4, {{688, 0x55}}, true},
        {ptWLe10, "S5.02.06", "SyKPSpkVol", 6, 4, {{688, uint8_t(688 * 7)}}, false},
        {ptWLess6, "S0.40.11", "DeSKType", 2, 10, {{1550, 0xFF}, {1551, 0x03}}},
        {ptWLess6, "S0.40.11", "DeKFType", 1, 3, {{1552, 0x07}}},
        // The low nibble of 4090 only: its high nibble keeps the reference's bits.
        {ptWLess6, "S0.40.11", "CoEvGO1", 5, 4, {{4090, uint8_t((4090 * 7) & 0xF0 | 0x0F)}}},
    };
    for (const auto& c : cases) {
        Panel panel(c.type, c.version);
        TChangeTracker tracker(panel.data, &panel.maps.forType(c.type), {});
        tracker.Has2WRFModule = c.with2WRF;
        const TParameter& row = panel.maps.forType(c.type).Row(QLatin1String(c.row));
        for (int i = 0; i < c.count; ++i) tracker.TempRef()[row.Address + i] = char(1 << c.bit);
        tracker.EncodeDerivedIntoReference();
        for (const auto& [offset, value] : c.bytes)
            EXPECT_EQ(uint8_t(panel.data.ReferenceImage[offset]), value) << c.row << " " << offset;
    }
}

TEST(ChangeTracking, PackedTimeAndCallContinueInTheReference)
{
    Panel v10(ptWLe10, "S5.02.06");
    TChangeTracker t10(v10.data, v10.maps.wle10, {});
    const int timeout = v10.maps.wle10->Row(QStringLiteral("CoSDC_TOutM")).Address;
    t10.TempRef()[timeout] = 5;
    t10.TempRef()[timeout + 1] = 7;
    t10.EncodeDerivedIntoReference();
    EXPECT_EQ(uint8_t(v10.data.ReferenceImage[792]) | uint8_t(v10.data.ReferenceImage[793]) << 8, 5 * 60 + 7);

    Panel v6(ptWLess6, "S0.40.11");
    v6.data.ReferenceImage[89] = char(0x0A);
    v6.data.ReferenceImage[93] = char(0xF0);
    TChangeTracker t6(v6.data, v6.maps.wless, {});
    const int cont = v6.maps.wless->Row(QStringLiteral("CoCCont")).Address;
    const uint8_t temp[3] = {0x01 | 0x3 << 3, 0x00 | 0xC << 3, 0x01 | 0x5 << 3};  // 12 bits 0x5C3, 3 bits 101
    for (int i = 0; i < 3; ++i) t6.TempRef()[cont + i] = char(temp[i]);
    t6.EncodeDerivedIntoReference();
    EXPECT_EQ(uint8_t(v6.data.ReferenceImage[93]), 0xF5);
    // Account 1's attempts (3) in the high nibble of 88, account 2's (C) in its low nibble,
    // account 3's (5) in the high nibble of 89: as they are spread from these bytes.
    EXPECT_EQ(uint8_t(v6.data.ReferenceImage[88]), 0x3C);
    EXPECT_EQ(uint8_t(v6.data.ReferenceImage[89]), 0x5A);
}

TEST(ChangeTracking, ReferenceScratchValuesComeFromTheReference)
{
    LoadedPanel panel;
    TChangeTracker tracker = panel.tracker();
    const TParameter& keyfobType = panel.maps.wle10->Row(QStringLiteral("DeKFType"));
    panel.data.ReferenceImage[706] = char(0x05);
    const QByteArray image(reinterpret_cast<const char*>(panel.data.ParData->Buffer()), 4096);
    const QByteArray reference = panel.data.ReferenceImage;
    tracker.EvaluateReferenceTemp();
    EXPECT_EQ(tracker.TempRef()[keyfobType.Address] & 2, 2);
    EXPECT_EQ(tracker.TempRef()[keyfobType.Address + 1] & 2, 0);
    EXPECT_EQ(tracker.TempRef()[keyfobType.Address + 2] & 2, 2);
    // Both images are put back.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(panel.data.ParData->Buffer()), 4096), image);
    EXPECT_EQ(panel.data.ReferenceImage, reference);
}

TEST(ViewChanges, LinesOfTheChangedFields)
{
    LoadedPanel panel;
    TChangeTracker tracker = panel.tracker();
    EXPECT_FALSE(ViewChangesLines(tracker, HostedReportForm(panel.maps, panel.data, panel.state)).has_value());

    TParameter& callTimeout = panel.maps.wle10->Row(QStringLiteral("CoCallTOut"));
    QString before;
    callTimeout.UpdValues(before, 1, 'R');
    QString text = QStringLiteral("%1").arg(callTimeout.GetIntValue(1) == 10 ? 20 : 10);
    callTimeout.UpdValues(text, 1, 'W');
    QString now;
    callTimeout.UpdValues(now, 1, 'R');
    const auto lines = ViewChangesLines(tracker, HostedReportForm(panel.maps, panel.data, panel.state));
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->at(0), (ReportLine{QStringLiteral("Dialing"), {}, {}, true}));
    EXPECT_EQ(lines->at(1), (ReportLine{QStringLiteral("    ") + callTimeout.ParamName.trimmed(), now, before}));

    // A changed byte that no shown field holds: changes, but no line.
    panel.syncReference();
    panel.at(callTimeout.Address) = uint8_t(panel.data.ReferenceImage[callTimeout.Address]);
    panel.state.Show(QStringLiteral("DialGrp"), false);
    panel.at(callTimeout.Address) ^= 1;
    TChangeTracker hidden = panel.tracker();
    const auto none = ViewChangesLines(hidden, HostedReportForm(panel.maps, panel.data, panel.state));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

namespace {

// Seeded random edits of an image: flipped bits, single bytes and runs of bytes.
void editAtRandom(uint8_t* bytes, int length, std::mt19937& random)
{
    const int edits = std::uniform_int_distribution<int>(1, 24)(random);
    std::uniform_int_distribution<int> offset(0, length - 1), byte(0, 255), bit(0, 7), kind(0, 2), run(2, 24);
    for (int e = 0; e < edits; ++e) {
        const int at = offset(random);
        switch (kind(random)) {
        case 0: bytes[at] ^= uint8_t(1u << bit(random)); break;
        case 1: bytes[at] = uint8_t(byte(random)); break;
        default:
            for (int i = at, end = std::min(length, at + run(random)); i < end; ++i) bytes[i] = uint8_t(byte(random));
        }
    }
}

} // namespace

// The items of a change download, written into the panel's memory as the panel writes them,
// leave it equal to the edited image outside the areas the panel keeps and unchanged inside
// them; Download All does the same from any memory of the panel.
TEST(ChangeTracking, RandomEditsReachThePanelExactly)
{
    const struct {
        unsigned type;
        const char* version;
    } panels[] = {{ptWLe10, "S3.04.07"}, {ptWLe10, "S5.02.06"}, {ptWLe10, "S5.04.03"}, {ptWLe10, "S5.02.13"},
                  {ptWLess6, "S0.40.07"},  {ptWLess11, "S0.40.10"}, {ptWLess11, "S0.70.11"}, {ptWLe15, "S4.01.37"},
                  {ptWLe15, "S4.10.02"}};
    for (const auto& kind : panels) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::string name = std::string(kind.version) + " seed " + std::to_string(seed);
            std::mt19937 random(seed * 7919u + kind.type);
            Panel panel(kind.type, kind.version);
            for (int i = 0; i < 4096; ++i) panel.at(i) = uint8_t(random());
            WLe10State state;
            if (kind.type != ptWLess11 && kind.type != ptWLess6) {
                LoadWLe10(panel.maps, panel.data, state, {});
                AfterLoadWLe10(panel.maps, panel.data, state);
            }
            const QByteArray memory(reinterpret_cast<const char*>(panel.data.ParData->Buffer()), 4096);
            panel.data.ReferenceImage = memory;
            editAtRandom(panel.data.ParData->Buffer(), 4096, random);
            const QByteArray edited(reinterpret_cast<const char*>(panel.data.ParData->Buffer()), 4096);

            TChangeTracker tracker(panel.data, &panel.maps.forType(kind.type),
                                   WalkParameters(HostedFormFieldWalk(panel.maps, panel.data, state)));
            const QStringList holes = panel.data.RangesFor(panel.data.PanelVersion, 1);
            ASSERT_FALSE(holes.isEmpty()) << name;

            for (const int mode : {0, 1}) {
                tracker.CollectChanges(mode);
                EXPECT_FALSE(ItemInHoles(tracker.Items, holes)) << name << " mode " << mode;
                // Download All starts from memory that differs everywhere.
                QByteArray written = memory;
                if (mode == 1)
                    for (char& b : written) b = char(~b);
                const QByteArray before = written;
                for (const TDownloadItem& item : tracker.Items) ApplyDownloadItem(item, edited, written);
                int wrong = 0;
                for (int i = 0; i < 4096 && wrong < 3; ++i) {
                    const char expected = AddressInAreas(i, holes) ? before[i] : edited[i];
                    if (written[i] != expected) {
                        ++wrong;
                        ADD_FAILURE() << name << " mode " << mode << ": byte " << i << " is " << int(uint8_t(written[i]))
                                      << ", expected " << int(uint8_t(expected)) << "; items "
                                      << tracker.ChangeList.join(u' ').toStdString();
                    }
                }
            }
        }
    }
}

TEST(DownloadItem, TextFormAndAreas)
{
    const struct {
        const char* line;
        std::optional<TDownloadItem> item;
    } lines[] = {
        {"4078=1", TDownloadItem::Run(4078, 1)},
        {"883=26,191", TDownloadItem::Bits(883, 26, 191)},
        {" 12 = 3 , 7 ", TDownloadItem::Bits(12, 3, 7)},
        {"883=26,256", std::nullopt},
        {"-1=1", std::nullopt},
        {"5=0", std::nullopt},
        {"5", std::nullopt},
        {"x=1", std::nullopt},
    };
    for (const auto& c : lines) {
        EXPECT_EQ(TDownloadItem::FromLine(QString::fromLatin1(c.line)), c.item) << c.line;
        if (c.item) EXPECT_EQ(TDownloadItem::FromLine(c.item->Line()), c.item) << c.line;
    }
    // A run touches a hole with any of its bytes; a masked byte with its one byte.
    const QStringList holes{"0054-0057", "747-748"};
    EXPECT_FALSE(ItemInHoles({TDownloadItem::Run(50, 4), TDownloadItem::Run(58, 689), TDownloadItem::Bits(749, 1, 1)}, holes));
    EXPECT_EQ(ItemInHoles({TDownloadItem::Run(50, 5)}, holes), TDownloadItem::Run(50, 5));
    EXPECT_EQ(ItemInHoles({TDownloadItem::Run(1, 1), TDownloadItem::Bits(748, 0, 8)}, holes), TDownloadItem::Bits(748, 0, 8));
    EXPECT_EQ(AreaOf(u"0054-0057"), (std::pair{54, 57}));
    EXPECT_FALSE(AreaOf(u"54"));
    EXPECT_TRUE(AddressInAreas(57, holes));
    EXPECT_FALSE(AddressInAreas(58, holes));
}

#include "core/ChangeTracking.h"

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "params/PanelTypes.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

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
        // Only CoGSM_RX is shown: the byte is its, and the other bits stay as the panel has them.
        {"bits beside a shown bit field", {{780, 0x15, 0xD5}}, {"CoGSM_RX"}, {"780=128,128"}},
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

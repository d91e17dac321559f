/*
 * Checks the parameter maps that CreateParamMaps builds over a TData1: their rows against the
 * table lines of each map file, the images the maps own, bytes read and written through rows of
 * each kind, the layouts chosen by panel type and version, the US edition texts, and TParamMap
 * overlays and load errors. The fixture rebuilds the data module and the maps before each test, so
 * every test starts from a fresh 4096-byte ParData image and the USEdition setting it chose.
 */
#include "core/DataModule.h"
#include "core/ProgramMaps.h"

#include <gtest/gtest.h>

namespace {

class MapsTest : public ::testing::Test {
protected:
    // Each test starts with the USEdition flag off; a test that needs it on calls build(true)
    // again.
    void SetUp() override { build(false); }
    // USEdition is a global, so it is switched off again here and later tests still see the plain
    // texts.
    void TearDown() override { USEdition = false; }

    void build(bool usEdition)
    {
        // The maps go first because their rows point at images that data owns, such as data->Temp.
        maps.reset();
        data.reset();
        // The flag is set before CreateParamMaps runs, because the US texts are chosen while the
        // maps are built.
        USEdition = usEdition;
        data = std::make_unique<TData1>(nullptr, DataModuleFolders{.openSettings = false});
        maps = std::make_unique<QObject>();
        set = CreateParamMaps(maps.get(), *data);
        data->ParData->allocateBuffer(4096);
    }

    // Looks up a row of the wle10 map by its name.
    TParameter& v10(const char* name) { return set.wle10->Row(QLatin1String(name)); }
    // Runs UpdValues in mode 'R', which fills text from the image for the given item.
    QString read(TParameter& row, int item)
    {
        QString text;
        row.UpdValues(text, item, 'R');
        return text;
    }
    // Runs UpdValues in mode 'W', which stores the text, or the row's chosen LookUpIndex line,
    // into the image.
    void write(TParameter& row, int item, const QString& text)
    {
        QString t = text;
        row.UpdValues(t, item, 'W');
    }
    // Gives direct access to a byte of the ParData image, so a test can preset a byte or check it
    // afterwards.
    uint8_t& at(int address) { return data->ParData->Buffer()[address]; }

    std::unique_ptr<TData1> data;
    std::unique_ptr<QObject> maps;
    ParamMapSet set{};
};

// Keeps only the table lines of the map file, those that start with '|'. Dump is expected to
// return exactly these lines.
QStringList rowsOfFile(const QString& mapName)
{
    QStringList rows;
    for (const QString& line : MapFileText(mapName).split(u'\n'))
        if (line.startsWith(u'|')) rows << line;
    return rows;
}

} // namespace

TEST_F(MapsTest, EveryMapIsBuiltFromItsFileAndDumpsItBack)
{
    const struct {
        TParamMap* map;
        int rows;
    } cases[] = {{set.wle10, 365}, {set.orig, 16}, {set.pel, 16}, {set.wless, 225}, {set.log, 16}};
    for (const auto& c : cases) {
        ASSERT_NE(c.map, nullptr);
        const QString name = c.map->objectName();
        EXPECT_EQ(c.map->Rows().size(), c.rows) << name.toStdString();
        QStringList expected = rowsOfFile(name);
        // The ParamWLess file lists 32 zone items for StaZOpen, but the built map follows the zone
        // table, which has 33.
        if (name == QLatin1String("ParamWLess"))  // the monitor's zone names follow the zone table
            expected.replaceInStrings(QStringLiteral("| 32×16 |  | `StaZOpen`"), QStringLiteral("| 33×16 |  | `StaZOpen`"));
        EXPECT_EQ(c.map->Dump(), expected) << name.toStdString();
    }
    EXPECT_EQ(set.wless->DeviceDescCount, 19);
    EXPECT_EQ(set.wless->Row("StaZLCD").ItemCount, 33);
    EXPECT_EQ(set.wless->Row("ZoLCD").ItemCount, 33);
    // The access-code row depends on the panel type: type 15 takes it from wle10 and type 6 from
    // wless.
    EXPECT_EQ(data->AccessCodeParamFor(15), &v10("AccCodeRP"));
    EXPECT_EQ(data->AccessCodeParamFor(6), &set.wless->Row("AccCodeRP"));
}

TEST_F(MapsTest, OwnImagesAreFilledAtConstruction)
{
    // The HWVerInfo image has 586 bytes. Its last byte, index 585, holds 0xFF after construction.
    ASSERT_EQ(set.wle10->HWVerInfo->bufferSize(), 586);
    EXPECT_EQ(set.wle10->HWVerInfo->Buffer()[585], 0xFF);
    for (TDataInfo* image : {set.wless->ConCPInfo, set.wless->StaDTime, set.wless->WDevInfo}) {
        // Each of these images has a buffer exactly Length bytes long, and its last byte is 0.
        ASSERT_EQ(image->bufferSize(), image->Length) << image->objectName().toStdString();
        EXPECT_EQ(image->Buffer()[image->Length - 1], 0);
    }
    EXPECT_EQ(set.log->LogV->byteSize(), 6400);
    EXPECT_EQ(v10("HwiVer").DataInfo, set.wle10->HWVerInfo);
    EXPECT_EQ(set.wless->Row("StaZLCD").DataInfo, set.wless->ConCPInfo);
    EXPECT_EQ(v10("CoCCont").DataInfo, data->Temp);
    // Rows are linked both as next-column rows and as shared lookup lists.
    EXPECT_EQ(v10("ZoType").NextColParam, &v10("ZoArmPe"));
    EXPECT_EQ(v10("ZoArmPa").LookUpGet, &v10("ZoArmPe"));
}

TEST_F(MapsTest, RowsOfEachKindReadAndWriteThePanelImage)
{
    TParameter& zoneType = v10("ZoType");
    // A lookup write stores the value of the line picked by LookUpIndex; the text argument is not
    // used.
    zoneType.LookUpIndex = zoneType.GetLookUpList().indexOf(QStringLiteral("Fire=6"));
    // ZoType items are 2 bytes apart, so item 5 is at 592 + 2 × 4 = 600. The 0xE0 bits preset here
    // must survive the write: 0xE0 with value 6 gives 0xE6.
    at(592 + 2 * 4) = 0xE0;
    write(zoneType, 5, QString());
    EXPECT_EQ(at(600), 0xE6);
    EXPECT_EQ(read(zoneType, 5), QStringLiteral("Fire"));

    TParameter& code = v10("UserCode");  // four hexadecimal digits over two bytes
    write(code, 2, QStringLiteral("1234"));
    // The code is stored low byte first: "1234" gives 0x34 at byte 6 and 0x12 at byte 7.
    EXPECT_EQ(at(6), 0x34);
    EXPECT_EQ(at(7), 0x12);
    EXPECT_EQ(read(code, 2), QStringLiteral("1234"));

    TParameter& name = v10("UserName");
    write(name, 3, QStringLiteral("Front door"));
    // Names are 16 bytes apart and padded with spaces, so item 3 starts at 80 + 2 × 16.
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(&at(80 + 32)), 16), QByteArray("Front door      "));
    EXPECT_EQ(read(name, 3), QStringLiteral("Front door"));

    TParameter& cutOff = v10("SyPGM_CO");
    write(cutOff, 1, QStringLiteral("200"));
    EXPECT_EQ(at(673), 200);

    TParameter& alarmConfirm = v10("ZoAlaConf");  // one bit per zone
    alarmConfirm.LookUpIndex = 1;
    write(alarmConfirm, 10, QString());
    // Item 10 falls in bit 1 of byte 659 (0x02). Item 9 uses bit 0 of the same byte and still
    // reads 0.
    EXPECT_EQ(at(659), 0x02);
    EXPECT_EQ(read(alarmConfirm, 10), alarmConfirm.GetLookUpName(1));
    EXPECT_EQ(alarmConfirm.GetIntValue(9), 0);
}

TEST_F(MapsTest, LayoutFollowsEachLoadAndComesBack)
{
    // With type 10 and version S5.00.00 the ZoArmPe bit moves to 592 with mask 10000000, zone rows
    // get 34 items, and SyGaCode gets the SyGaCodePelLines list.
    LayOutParamWLe10(set, 10, QStringLiteral("S5.00.00"));
    EXPECT_EQ(v10("ZoArmPe").Address, 592);
    EXPECT_EQ(v10("ZoArmPe").BoolinMask(), QByteArray("10000000"));
    EXPECT_EQ(v10("ZoType").ItemCount, 34);
    EXPECT_EQ(v10("SyGaCode").LookUpList(), SyGaCodePelLines);

    // Laying out again for S4.00.00 restores the other layout: byte 593, mask 01000000, 33 items
    // and no SyGaCode list.
    LayOutParamWLe10(set, 10, QStringLiteral("S4.00.00"));
    EXPECT_EQ(v10("ZoArmPe").Address, 593);
    EXPECT_EQ(v10("ZoArmPe").BoolinMask(), QByteArray("01000000"));
    for (const char* zoneRow : {"ZoType", "ZoBell", "ZoChim", "ZoFArm", "ZoSwing", "ZoBulRep"})
        EXPECT_EQ(v10(zoneRow).ItemCount, 33) << zoneRow;
    EXPECT_TRUE(v10("SyGaCode").LookUpList().isEmpty());

    // Type 15 never takes the alternative layout.
    LayOutParamWLe10(set, 15, QStringLiteral("S5.00.00"));
    EXPECT_EQ(v10("ZoType").ItemCount, 33);

    TParameter& houseCode = v10("DeX10");
    EXPECT_EQ(houseCode.LookUpGet, nullptr);
    // DeX10 has its own 16-line list, with no shared list; the line named "P" has the value 15.
    EXPECT_EQ(houseCode.GetLookUpValByName(QStringLiteral("P")), 15);
    EXPECT_EQ(houseCode.LookUpList().size(), 16);
}

TEST_F(MapsTest, TaggedRowUsesTheSharedYesNoList)
{
    TParameter& repeater = v10("ZoRepeat");
    LayOutParamWLe10(set, 10, QStringLiteral("S4.00.00"));
    EXPECT_TRUE(repeater.LookUpList().isEmpty());
    EXPECT_EQ(repeater.LookUpGet, &v10("ZoArmPe"));
    // ZoRepeat has no list of its own and reads through ZoArmPe's Yes/No lines. With the byte at
    // 0x20 it reads "Yes", and at 0 it reads "No".
    at(592) = 0x20;
    EXPECT_EQ(read(repeater, 1), QStringLiteral("Yes"));
    at(592) = 0x00;
    EXPECT_EQ(read(repeater, 1), QStringLiteral("No"));
}

TEST_F(MapsTest, UsEditionSaysEmergency)
{
    // Rebuilds the data and maps with the US edition texts. In the ZoType list, value 5 then reads
    // "Emergency".
    build(true);
    TParameter& zoneType = v10("ZoType");
    at(592) = 5;
    EXPECT_EQ(read(zoneType, 1), QStringLiteral("Emergency"));
    EXPECT_TRUE(v10("SyPGM_TO").LookUpList().contains(QStringLiteral("Emergency=8")));
    EXPECT_EQ(v10("EvVDGR4").ParamName, QStringLiteral("Emergency"));
    EXPECT_EQ(set.wless->Row("SyAW_Me").ParamName, QStringLiteral("Emergency"));
    EXPECT_TRUE(set.wless->Row("ZoType").LookUpList().contains(QStringLiteral("Emergency=5")));
}

TEST(ParamMap, OverlayPatchesUntaggedRowsAndReplacesTaggedOnes)
{
    TDataInfo image;
    TParamMap base(nullptr, QStringLiteral("Base"));
    base.DefaultImage = &image;
    // Each table line has 14 cells. In the "8×2" cell the first number becomes ItemCount, as "9×2"
    // later gives 9.
    base.LoadRows(QStringLiteral("| `Yes` | Answer | 1 |  | S |  |  |  |  |  |  |  | No=0; Yes=1 |  |\n"
                                 "| `A` | Alpha | 5 | 00001111 | S |  |  |  |  | 8×2 |  | `B` | One=1 | [0-9] |\n"
                                 "| `B` | Beta | 6 |  | I | 3 |  | 255 |  |  |  |  |  |  |\n"),
                  {});
    TParamMap overlay(nullptr, QStringLiteral("Overlay"));
    overlay.DefaultImage = &image;
    // A "(Tag 1)" row replaces the base row whole. An untagged row with a known name only patches
    // the layout of the base row, and an unknown name adds a new row.
    overlay.LoadRows(QStringLiteral("| `A` | New | no image 7 | 11110000 | S |  |  |  |  | 9×2 |  |  |  |  |\n"
                                    "| `B` (Tag 1) | Bravo | 8 |  | S |  |  |  |  |  |  |  | as `Yes` |  |\n"
                                    "| `Yes` |  | 1 |  | S |  |  |  |  |  |  |  |  |  |\n"
                                    "| `C` | Gamma | 9 | 1 | S |  |  |  |  | 4×0 |  |  | X=1 |  |\n"),
                     {});
    // "as `Yes`" in a replacing row is resolved against the base map, so B ends up sharing the
    // base's Yes row.
    ApplyMapOverlay(base, overlay);

    TParameter& a = base.Row("A");  // layout patched, lists, links, image and name kept
    EXPECT_EQ(a.Address, 7);
    EXPECT_EQ(a.BoolinMask(), QByteArray("11110000"));
    EXPECT_EQ(a.ItemCount, 9);
    EXPECT_EQ(a.LookUpList(), QStringList{QStringLiteral("One=1")});
    EXPECT_EQ(a.Range, QStringList{QStringLiteral("[0-9]")});
    EXPECT_EQ(a.NextColParam, &base.Row("B"));
    EXPECT_EQ(a.DataInfo, &image);
    EXPECT_EQ(a.ParamName, QStringLiteral("Alpha"));

    TParameter& b = base.Row("B");  // replaced whole, its shared list from the base map
    EXPECT_EQ(b.Tag, 1);
    EXPECT_EQ(b.DataType, dtString);
    // B becomes a string row, so the 255 maximum it had as an integer row is gone and MaxValue is
    // 0.
    EXPECT_EQ(b.MaxValue, 0);
    EXPECT_EQ(b.LookUpGet, &base.Row("Yes"));
    EXPECT_EQ(b.ParamName, QStringLiteral("Bravo"));

    TParameter& c = base.Row("C");  // new in the base
    EXPECT_EQ(base.Rows().size(), 4);
    EXPECT_EQ(c.Address, 9);
    EXPECT_EQ(c.LookUpList(), QStringList{QStringLiteral("X=1")});
    EXPECT_TRUE(c.ParamName.isEmpty()) << "names come only with a Tag";
}

TEST(ParamMap, FaultyFilesNameTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"| `A` |  | 1 |  | S |  |  |  |  |  |  | `Missing` |  |  |", "line 1: reference to a missing row Missing"},
        {"# comment\n| `A` |  | 1 |  | Q |  |  |  |  |  |  |  |  |  |", "line 2: malformed kind: Q"},
        {"| `A` |  | 1 |  | S |", "line 1: expected 14 cells"},
        {"| `A` |  | Nowhere 1 |  | S |  |  |  |  |  |  |  |  |  |", "line 1: unknown image: Nowhere"},
        {"| `A` |  | 1 |  | S | x |  |  |  |  |  |  |  |  |", "line 1: length is not a number: x"},
        {"| `A` |  | 1 |  | S |  |  |  |  |  |  |  |  |  |\n| `A` |  | 2 |  | S |  |  |  |  |  |  |  |  |  |",
         "line 2: duplicate row A"},
    };
    for (const auto& c : cases) {
        TParamMap map(nullptr, QStringLiteral("M"));
        try {
            // Every faulty text must throw EMapError. The message is the map name followed by
            // "line N: …", where N counts all lines of the text, comment lines included.
            map.LoadRows(QString::fromUtf8(c.text), {});
            ADD_FAILURE() << c.text;
        } catch (const EMapError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("M ") + c.message);
        }
    }
}

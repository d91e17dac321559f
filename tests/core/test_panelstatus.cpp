// Decoding the panel's status buffers into the status image, and reading the image back.
#include "core/PanelStatus.h"
#include "tests/support/QtPrinters.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray general(std::initializer_list<std::pair<int, int>> bytes, int size = GeneralStatusLength)
{
    QByteArray g(size, 0);
    for (const auto& [at, value] : bytes)
        if (at < size) g[at] = char(value);
    return g;
}

QByteArray withTime(QByteArray g, const TPanelDateTime& t)
{
    qToLittleEndian(t.Pack(), g.data() + 9);
    return g;
}

struct StatusImage {
    std::array<uint8_t, StatusImageLength> bytes{};
    int zone(int z) const { return bytes[2 + z] & 0x03; }
};

TEST(PanelDateTime, PacksAndUnpacksEveryField)
{
    const TPanelDateTime t{2026, 12, 13, 23, 59, 58};
    const TPanelDateTime back = TPanelDateTime::Unpack(t.Pack());
    EXPECT_EQ(back.ToDateTime(), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58)));
    EXPECT_EQ(TPanelDateTime::Unpack(0).ToDateTime(), QDateTime());  // month 0: no date
    EXPECT_EQ(TPanelDateTime::FromBytes(QByteArray(3, 0), 0).month, 0);  // too short
}

TEST(ApplyStatus, GeneralBytesSetFlagsZonesAndClock)
{
    StatusImage image;
    TStatusMemory memory;
    // Full armed (1) with the instant flag in byte 1 bit 4, battery low, zones 1 and 10 open,
    // zone 3 bypassed, bell stop 12.
    QByteArray g = general({{0, 0x41 | 0x08}, {1, 0x13}, {2, 0x01}, {3, 0x02}, {8, 12}});
    g = withTime(g, {2026, 3, 4, 5, 6, 0});
    g[8] = 12;  // byte 8 is both the bell stop and the top of the open mask
    QByteArray bypass(16, 0);
    bypass[0] = 0x04;
    ASSERT_TRUE(ApplyStatusBuffers(g, bypass, image.bytes.data(), 34, memory));
    EXPECT_EQ(image.bytes[0], 0x41 | 0x08) << "bit 3 comes from byte 1 bit 4";
    EXPECT_EQ(image.bytes[1], 0x13);
    EXPECT_EQ(image.bytes[2], 12);
    EXPECT_EQ(image.zone(1), 1);
    EXPECT_EQ(image.zone(2), 0);
    EXPECT_EQ(image.zone(3), 2) << "bypassed wins over open";
    EXPECT_EQ(image.zone(10), 1);
    const TPanelStatus s = ReadPanelStatus(image.bytes.data(), g, memory, 10, 34);
    EXPECT_EQ(s.operationState, 9);
    EXPECT_TRUE(s.instantArmed);
    EXPECT_TRUE(s.batteryLow);
    EXPECT_FALSE(s.acLoss);
    EXPECT_TRUE(s.clockConfirmed);
    EXPECT_EQ(s.panelTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6)));
    EXPECT_EQ(ReadPanelStatus(image.bytes.data(), g, memory, 11, 34).operationState, 1) << "three state bits for type 11";
}

TEST(ApplyStatus, ShortGeneralBufferKeepsClockFlagsAndOpenMaskButAppliesBypass)
{
    StatusImage image;
    TStatusMemory memory;
    QByteArray g = withTime(general({{0, 0x80}, {1, 0x03}, {2, 0x05}}), {2025, 1, 2, 3, 4, 0});
    QByteArray bypass(16, 0);
    ASSERT_TRUE(ApplyStatusBuffers(g, bypass, image.bytes.data(), 8, memory));
    const quint32 kept = memory.lastDateTime;
    const auto before = image.bytes;

    for (int size : {12, 5, 0}) {
        SCOPED_TRACE(size);
        const QByteArray shortGeneral = general({{0, 0x01}, {1, 0x00}, {2, 0x00}}, size);
        QByteArray newBypass(16, 0);
        newBypass[0] = 0x01;  // zone 1 bypassed now
        EXPECT_FALSE(ApplyStatusBuffers(shortGeneral, newBypass, image.bytes.data(), 8, memory));
        EXPECT_EQ(memory.lastDateTime, kept);
        EXPECT_EQ(image.bytes[0], before[0]);
        EXPECT_EQ(image.bytes[1], before[1]);
        EXPECT_EQ(image.zone(1), 2);
        EXPECT_EQ(image.zone(3), 1) << "open from the last kept mask";
        EXPECT_EQ(image.zone(2), 0);
    }
    // A bypass buffer of 5 bytes or fewer counts as nothing bypassed.
    EXPECT_FALSE(ApplyStatusBuffers({}, QByteArray(5, char(0xFF)), image.bytes.data(), 8, memory));
    EXPECT_EQ(image.zone(1), 1);
}

TEST(ApplyStatus, ZonesBeyondTheRowsAndHABitsAreLeftAlone)
{
    StatusImage image;
    image.bytes[2 + 5] = 0x04 | 0x03;  // unit 5 on, zone 5 state garbage
    image.bytes[2 + 9] = 0x01;
    TStatusMemory memory;
    ApplyStatusBuffers(general({}), QByteArray(16, 0), image.bytes.data(), 8, memory);
    EXPECT_EQ(image.bytes[2 + 5], 0x04) << "zone bits cleared, HA bits kept";
    EXPECT_EQ(image.bytes[2 + 9], 0x01) << "zone 9 is not a row";
}

TEST(ApplyStatus, BypassDisplayAndExtendedHA)
{
    StatusImage image;
    image.bytes[2 + 1] = 0x03;
    image.bytes[2 + 2] = 0x02;
    QByteArray bypass(16, 0);
    bypass[0] = 0x01;
    ApplyBypassDisplay(bypass, image.bytes.data(), 4);
    EXPECT_EQ(image.zone(1), 2);
    EXPECT_EQ(image.zone(2), 0);
    ApplyBypassDisplay(QByteArray(7, 0), image.bytes.data(), 4);  // 7 bytes: not applied
    EXPECT_EQ(image.zone(1), 2);

    // Unit 17 present and on, unit 18 present and off.
    ApplyExtendedHA(general({{14, 0x03 | 0x04}}), image.bytes.data(), 18);
    EXPECT_EQ(image.bytes[2 + 17] & 0x0C, 0x04);
    EXPECT_EQ(image.bytes[2 + 18] & 0x0C, 0x00);
    EXPECT_EQ(image.bytes[2 + 18] & 0xF0, 0xF0);
}

TEST(ApplyStatus, ExpanderBitsComeFromFiveBytes)
{
    // Expander 2 (bit 1 of each byte): low battery (byte 17) and tamper (byte 19).
    const auto bytes = ExpanderStatusBytes(general({{17, 0x02}, {19, 0x02}, {16, 0x01}}));
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[1], 0x01 | 0x08);
    EXPECT_EQ((*bytes)[0], 0x02) << "byte 16 gives bit 1 (AC)";
    EXPECT_FALSE(ExpanderStatusBytes(QByteArray(20, 0)));
}

TEST(ApplyStatus, PerPartitionModelAndArmTypes)
{
    EXPECT_TRUE(PerPartitionArmModel(general({{21, 1}, {1, 0x40}}), false));
    EXPECT_FALSE(PerPartitionArmModel(general({{21, 1}}), true)) << "byte 21 decides when set";
    EXPECT_TRUE(PerPartitionArmModel(general({}), true)) << "else the firmware";
    EXPECT_EQ(PartitionArmTypeLines(), (QStringList{"Full Armed=1", "P1 Armed=2", "P2 Armed=3", "P1 + P2 Armed=5"}));
}

TEST(ApplyStatus, BellStopTextAndTroubles)
{
    EXPECT_EQ(BellStopText(9, 10).minutes, "01");
    EXPECT_EQ(BellStopText(9, 10).seconds, "30");
    EXPECT_EQ(BellStopText(75, 11).minutes, "01");
    EXPECT_EQ(BellStopText(75, 11).seconds, "15");

    StatusImage image;
    image.bytes[0] = 0x80;
    image.bytes[1] = 0x01;
    const TPanelStatus s = ReadPanelStatus(image.bytes.data(), general({{20, 0x08}}), {}, 10, 4);
    EXPECT_EQ(s.troubles(), (QStringList{"AC Loss", "Panel time not confirmed", "Zone Expander 4: Communication Trouble"}));
}

} // namespace

// ---- The registered devices grid's rows

#include "core/RegisteredDevices.h"

namespace {

TRegisteredDevicesInput typeTenInput()
{
    TRegisteredDevicesInput in;
    in.panelType = 10;
    in.keyfobs = {8, 16};
    in.keypads = {4, 16};
    in.smartkeys = {16, 16};
    in.sirens = {4, 16};
    in.repeaters = {4, 16};
    in.expanders = {2, 16};
    in.zoneDescriptorCount = 33;
    in.names = {"Zone", "Keyfob", "Keypad", "Smartkey", "Wireless Siren", "Repeater", "Zone Expander"};
    in.deviceTypeRanges = {"KYPD=0x41-0x49", "KYPD2W=0x4A-0x4F", "GAS=0xDD-0xDF"};
    in.records = QByteArray(100 * 4, 0);
    return in;
}

void setRecord(TRegisteredDevicesInput& in, int j, quint32 value) { qToLittleEndian(value, in.records.data() + 4 * j); }

TEST(RegisteredDevices, EmptySlotsAreCountedButNotShown)
{
    TRegisteredDevicesInput in = typeTenInput();
    setRecord(in, 2, 0x00812345);       // zone 3
    setRecord(in, 32, 0x00112345);      // keyfob 1
    setRecord(in, 34, 0x00112346);      // keyfob 3 (keyfob 2 empty)
    setRecord(in, 5, 0xF0000001);       // zone 6: byte 3 above 239, no feature 17
    const auto rows = RegisteredDeviceRows(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Zone 3");
    EXPECT_EQ(rows[0].descriptorItem, 3);
    EXPECT_EQ(rows[1].title, "Keyfob 1");
    EXPECT_EQ(rows[2].title, "Keyfob 3") << "the empty slot still counts";
    EXPECT_EQ(rows[2].descriptorItem, 34 + 2) << "other categories read after the zones";
    EXPECT_TRUE(rows[1].empty[5]) << "no tamper for keyfobs";
    EXPECT_TRUE(rows[0].empty[9]) << "no communication trouble without feature 17";
    EXPECT_FALSE(rows[0].empty[6]) << "zones show On";
    EXPECT_TRUE(rows[1].empty[6]);
}

TEST(RegisteredDevices, FeatureSeventeenSkipsSlotsTheFormDoesNotUseAndShowsAC)
{
    TRegisteredDevicesInput in = typeTenInput();
    in.feature17 = in.feature23 = in.feature27 = in.feature9 = true;
    setRecord(in, 0, 0x0DD00001);  // zone 1, a gas detector
    setRecord(in, 1, 0xFC000001);  // zone 2: byte 3 is 252
    setRecord(in, 3, 0xF1000001);  // zone 4: shown with feature 17
    setRecord(in, 40, 0x04A00001); // keypad 1, two-way (after 32 zones and 8 keyfobs)
    setRecord(in, 41, 0x04100001); // keypad 2, one-way
    in.slotInUse = [](TDeviceCategory c, int n) { return !(c == TDeviceCategory::Zone && n == 4); };
    auto rows = RegisteredDeviceRows(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Zone 1");
    EXPECT_FALSE(rows[0].empty[7]) << "AC loss for a gas detector";
    EXPECT_FALSE(rows[0].empty[9]);
    EXPECT_EQ(rows[1].title, "Keypad 1");
    EXPECT_FALSE(rows[1].empty[7]) << "AC loss for a two-way keypad";
    EXPECT_TRUE(rows[2].empty[7]);
    in.slotInUse = {};
    in.panelType = 15;  // feature 17 does not count for type 15 here: byte 3 above 239 is skipped
    rows = RegisteredDeviceRows(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Zone 1");
    EXPECT_EQ(rows[1].title, "Keypad 1");
    EXPECT_TRUE(rows[0].empty[9]) << "no communication trouble without feature 17";
}

} // namespace

namespace {

// A device's first status byte read per panel family: types 10 and 15 a set bit 0 for a low
// battery and bit 1 for lost mains; types 6 and 11 bits 0..1 for the battery, 0 meaning low.
TEST(RegisteredDevices, BatteryAndMainsReadPerPanelFamily)
{
    struct Case {
        unsigned type;
        uint8_t byte0;
        bool lowBattery, acLoss;
    } cases[] = {
        {10, 0x10, false, false}, {10, 0x11, true, false}, {10, 0x12, false, true}, {15, 0x03, true, true},
        {11, 0x13, false, false}, {11, 0x11, false, false}, {11, 0x10, true, false}, {6, 0x02, false, false},
        {6, 0xFC, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceLowBattery(c.type, c.byte0), c.lowBattery) << c.type << " " << int(c.byte0);
        EXPECT_EQ(DeviceACLoss(c.type, c.byte0), c.acLoss) << c.type << " " << int(c.byte0);
    }
}

TEST(ApplyStatus, HAPageHiddenForType15AndAMissingModuleWithoutPGM)
{
    QByteArray g(GeneralStatusLength, 0);
    EXPECT_TRUE(HAPageHidden(15, g, true, true));
    EXPECT_FALSE(HAPageHidden(10, g, false, false));
    g[0] = 0x20;  // module missing
    EXPECT_TRUE(HAPageHidden(10, g, true, false));
    g[14] = 0x01;  // a PGM output: extended HA on a type 10 panel with feature 8
    EXPECT_FALSE(HAPageHidden(10, g, true, false));
    EXPECT_TRUE(HAPageHidden(11, g, true, false)) << "extended HA is a type 10 matter";
}

} // namespace

// The cellular label by the module byte of a newer type 15 panel: the level, its generation as
// reported and as the module says, and the second level.
TEST(ApplyStatus, CellularLevelTextByModuleByte)
{
    QByteArray general(22, 0);
    general[13] = char(2 << 5 | 17);  // 4G reported, level 17
    general[16] = 9;
    struct Case {
        std::optional<uint8_t> module;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, "17"}, {0, "17"}, {1, "N.A./9"}, {3, "17(4/2G)/9"}, {4, "17(4/3G)/N.A."}, {5, "17(4/3G)/9"},
        {0x0E, "17(4/2G)/N.A."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellularLevelText(general, c.module), QString::fromLatin1(c.text)) << int(c.module.value_or(255));
    EXPECT_EQ(CellularLevelText(general.left(16), uint8_t(1)), QStringLiteral("N.A./N.A.")) << "no second level";
    EXPECT_EQ(CellularLevelText(general, {}, "EC25"), QStringLiteral("17; Engine: EC25"));
    EXPECT_FALSE(CellularLevelText(general.left(13)));
}

// The simulated panel: memory ranges, downloads, commands, log records, and the demo data.

#include "sim/SimData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace sim;

namespace {

// Builds a panel with a fixed ID and a version picked by type: type 11 gets S0.40.10, every other
// type S5.02.06. The version is set before buildPanelState, since the panel-file tests show that
// where fields such as zone 1's name lie follows the version.
SimPanel makePanel(int type = 10)
{
    SimPanel panel;
    panel.cpid = QStringLiteral("12345678");
    panel.type = type;
    panel.version = type == 11 ? QStringLiteral("S0.40.10") : QStringLiteral("S5.02.06");
    buildPanelState(panel);
    return panel;
}

}  // namespace

// Ranges are answered in request order, each tagged with its start address. A range running past
// the end is cut, not refused: {4090, 100} on the 4096-byte memory gives 4096 - 4090 = 6 bytes.
TEST(SimPanel, UploadReturnsEachRangeAtItsAddress)
{
    const SimPanel panel = makePanel();
    QList<RangeData> out;
    ASSERT_EQ(panel.uploadData({{4000, 16}, {0, 4096}, {4090, 100}}, out), CPError::NoError);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].address, 4000);
    EXPECT_EQ(out[0].data, panel.memory.mid(4000, 16));
    EXPECT_EQ(out[1].data, panel.memory);
    EXPECT_EQ(out[2].data.size(), 6);  // cut at the end of the memory
}

TEST(SimPanel, UploadRefusesRangesOutsideTheMemory)
{
    const SimPanel panel = makePanel();
    // The bad cases are a negative start, a start equal to the size (4096), a zero size and a
    // negative size. Each follows the valid {0, 4}, so the check proves that one bad range refuses
    // the whole request and leaves out empty rather than partly filled.
    for (const RangeSize bad : {RangeSize{-1, 4}, RangeSize{4096, 1}, RangeSize{10, 0}, RangeSize{10, -3}}) {
        QList<RangeData> out;
        EXPECT_EQ(panel.uploadData({{0, 4}, bad}, out), CPError::InvalidReq) << bad.address << "/" << bad.size;
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(SimPanel, DownloadWritesBytesAndMaskedBits)
{
    SimPanel panel = makePanel();
    // Preset so the masked write shows both kept and replaced bits: F0 & ~3C keeps C0, 0F & 3C
    // adds 0C.
    panel.memory[100] = char(0xF0);
    // A mask of 0 writes the whole byte. The entries are given out of address order on purpose.
    ASSERT_EQ(panel.downloadData({{4078, QByteArray(1, 3), 0}, {100, QByteArray(1, 0x0F), 0x3C}, {0, "\x01\x02", 0}}),
              CPError::NoError);
    EXPECT_EQ(quint8(panel.memory[4078]), 3);
    EXPECT_EQ(quint8(panel.memory[100]), 0xCC);  // (F0 & ~3C) | (0F & 3C)
    EXPECT_EQ(panel.memory.left(2), QByteArray("\x01\x02"));
    EXPECT_EQ(panel.memory.size(), kMemorySize);
    // Every written byte is recorded with the bits written, also where the value did not change.
    EXPECT_EQ(panel.writtenLines(), QStringList({"0=FF", "1=FF", "100=3C", "4078=FF"}));
}

TEST(SimPanel, InvalidDownloadChangesNothing)
{
    // Every bad case follows a valid write at 0, so this proves the whole request is checked
    // before any byte lands. For example, 4090 + 7 = 4097 runs one byte past the 4096-byte memory.
    // A mask is allowed only with exactly one byte and only within 8 bits.
    const struct {
        const char* name;
        RangeData bad;
    } cases[] = {
        {"past the end", {4090, QByteArray(7, 'x'), 0}},
        {"negative address", {-1, QByteArray(1, 'x'), 0}},
        {"no data", {10, QByteArray(), 0}},
        {"mask with two bytes", {10, QByteArray(2, 'x'), 0x0F}},
        {"mask above a byte", {10, QByteArray(1, 'x'), 0x100}},
    };
    for (const auto& c : cases) {
        SimPanel panel = makePanel();
        const QByteArray before = panel.memory;
        EXPECT_EQ(panel.downloadData({{0, QByteArray(4, 'A'), 0}, c.bad}), CPError::InvalidReq) << c.name;
        EXPECT_EQ(panel.memory, before) << c.name;
        // A refused download also leaves no written lines behind.
        EXPECT_TRUE(panel.writtenLines().isEmpty()) << c.name;
    }
}

TEST(SimPanel, ArmDisarmAndBypassShowInTheStatus)
{
    SimPanel panel = makePanel();
    EXPECT_FALSE(panel.armed());
    ASSERT_EQ(panel.armDisarm(6), CPError::NoError);  // instant arm
    EXPECT_EQ(panel.operationState(), 1);
    // Bit 0x10 of general status byte 1 tracks the armed state: it is set by arming and cleared
    // again by code 0.
    EXPECT_TRUE(quint8(panel.generalStatus[1]) & 0x10);
    ASSERT_EQ(panel.armDisarm(0), CPError::NoError);
    EXPECT_FALSE(panel.armed());
    EXPECT_FALSE(quint8(panel.generalStatus[1]) & 0x10);
    ASSERT_EQ(panel.armDisarm(5), CPError::NoError);
    ASSERT_EQ(panel.armDisarm(13), CPError::NoError);  // disarm partition 1 of P1 + P2
    EXPECT_EQ(panel.operationState(), 4);
    // An unknown arm code is refused.
    EXPECT_EQ(panel.armDisarm(99), CPError::InvalidReq);

    // The six-byte argument lands at the start of bypassStatus, which keeps its full size. An
    // all-zero argument clears it again.
    ASSERT_EQ(panel.bypassZones(QByteArray("\x05\x00\x00\x00\x00\x00", 6)), CPError::NoError);
    EXPECT_EQ(panel.bypassStatus.size(), kBypassStatusSize);
    EXPECT_EQ(quint8(panel.bypassStatus[0]), 0x05);
    ASSERT_EQ(panel.bypassZones(QByteArray(6, '\0')), CPError::NoError);
    EXPECT_EQ(panel.bypassStatus, QByteArray(kBypassStatusSize, '\0'));
}

TEST(SimPanel, StatusCarriesThePanelClock)
{
    SimPanel panel = makePanel();
    // 8-byte day count for 2030-01-02 03:04 (days since 1899-12-30).
    const double days = QDate(1899, 12, 30).daysTo(QDate(2030, 1, 2)) + (3 * 60 + 4) / 1440.0;
    QByteArray key(8, '\0');
    qToLittleEndian(days, key.data());
    ASSERT_EQ(panel.setDebug(key, {}, false), CPError::NoError);
    // The clock is a packed 32-bit little-endian word at offset 9 of the status. The top seven
    // bits hold 30 for 2030, bits 21 to 24 the month (1), bits 16 to 20 the day (2) and bits 11 to
    // 15 the hour (3); the minute bits are not checked.
    const quint32 packed = qFromLittleEndian<quint32>(panel.statusNow().constData() + 9);
    EXPECT_EQ(packed >> 25, 30u);
    EXPECT_EQ(packed >> 21 & 0xF, 1u);
    EXPECT_EQ(packed >> 16 & 0x1F, 2u);
    EXPECT_EQ(packed >> 11 & 0x1F, 3u);
    // The key must be exactly 8 bytes.
    EXPECT_EQ(panel.setDebug(QByteArray(3, '\0'), {}, false), CPError::InvalidReq);
}

TEST(SimPanel, LogRecordsFollowTheFamilyLayout)
{
    const QDateTime when(QDate(2026, 5, 17), QTime(14, 42));
    // Type 11 uses byte-aligned records, with the code at byte 1, the second field at byte 2 and
    // the packPanelDateTime word at byte 4. Type 10 packs the same record into one 64-bit word.
    for (int type : {10, 11}) {
        SimPanel panel = makePanel(type);
        panel.log = {{13, 7, 2, when}};
        const QByteArray bytes = panel.logBytes();
        ASSERT_EQ(bytes.size(), 2 * kLogRecordSize);  // the event and the version trailer
        // The trailer word holds the major number in the high byte and the minor digits as hex in
        // the low byte: 5.02 gives 0x502 and 0.40 gives 0x040.
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + kLogRecordSize), type == 11 ? 0x040 : 0x502);  // S0.40.10, S5.02.06
        if (type == 11) {
            EXPECT_EQ(quint8(bytes[1]), 13);
            EXPECT_EQ(quint8(bytes[2]), 7);
            EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), packPanelDateTime(when));
        } else {
            // Layout traced with 2026-05-17 14:42: the three fields sit 8 bits wide from bit 14,
            // then the minute (42, 6 bits), hour (14), day (17), month (5) and year less 2000 (26)
            // in the top bits.
            const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
            EXPECT_EQ(bits >> 14 & 0xFF, 13u);
            EXPECT_EQ(bits >> 22 & 0xFF, 7u);
            EXPECT_EQ(bits >> 30 & 0xFF, 2u);
            EXPECT_EQ(bits >> 38 & 0x3F, 42u);
            EXPECT_EQ(bits >> 44 & 0x1F, 14u);
            EXPECT_EQ(bits >> 49 & 0x1F, 17u);
            EXPECT_EQ(bits >> 54 & 0xF, 5u);
            EXPECT_EQ(bits >> 58, 26u);
        }
    }
}

TEST(SimPanel, SignatureCarriesTheVersion)
{
    SimPanel panel = makePanel();
    panel.version = QStringLiteral("S4.01.37");
    const QByteArray sign = panel.mainSignature();
    ASSERT_EQ(sign.size(), 13);
    // The three version parts are copied as hex digits, so S4.01.37 gives the bytes 04 01 37 at
    // offsets 2 to 4.
    EXPECT_EQ(QByteArray(sign.constData() + 2, 3), QByteArray("\x04\x01\x37", 3));
}

TEST(SimPanelFile, AppliesOverridesAndRejectsBadLines)
{
    SimPanel panel = makePanel();
    // `mem` takes a hex or decimal address and hex bytes. `text` takes address/width and pads with
    // spaces to the width. `clearlog` empties the demo log, so the single event left afterwards
    // proves it ran before the `event` line.
    ASSERT_TRUE(applyPanelFile("# note\nmem 0x10=0A0B\ntext 1536/16=GATE\nclearlog\n"
                               "event 44 0 0 2026-11-22T00:00\n",
                               panel, nullptr));
    EXPECT_EQ(panel.memory.mid(16, 2), QByteArray("\x0A\x0B"));
    EXPECT_EQ(panel.memory.mid(1536, 16), QByteArray("GATE            "));
    ASSERT_EQ(panel.log.size(), 1);
    EXPECT_EQ(panel.log[0].code, 44);

    // The bad lines are two bytes starting at the last address, a non-hex digit, text without a
    // width, an event with too few fields and an unknown command. Each one must fail with a
    // message.
    for (const char* bad : {"mem 4095=0102", "mem 10=0G", "text 10=NOWIDTH", "event 1 2", "poke 1=2"}) {
        QString error;
        EXPECT_FALSE(applyPanelFile(bad, panel, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(SimDemoData, LoadsAccountsDirectoryAndPanels)
{
    SimData data;
    QString error;
    ASSERT_TRUE(loadData(QStringLiteral(":/sim/demo"), data, &error)) << error.toStdString();
    EXPECT_GE(data.panels.size(), 300);
    // All four demo accounts must exist by name.
    for (const char* name : {"supervisor", "technician", "operator", "installer"}) EXPECT_NE(data.account(name), nullptr);
    QSet<int> types;
    for (const SimPanel& panel : data.panels) {
        types.insert(panel.type);
        ASSERT_EQ(panel.memory.size(), kMemorySize) << panel.cpid.toStdString();
        ASSERT_EQ(panel.generalStatus.size(), kGeneralStatusSize);
    }
    EXPECT_EQ(types, (QSet<int>{10, 11, 15}));
    const SimPanel* offline = data.panel(QStringLiteral("10000003"));
    ASSERT_NE(offline, nullptr);
    EXPECT_FALSE(offline->online);
    // An offline panel's stored parameters equal its memory, and it keeps a log of its own.
    EXPECT_EQ(offline->offlineParams, offline->memory);
    EXPECT_FALSE(offline->offlineLog.isEmpty());
    EXPECT_EQ(data.panel(QStringLiteral("10000001"))->memory.mid(1536, 16), QByteArray("MAIN ENTRANCE   "));
    // Zone 1's descriptor: at 1536 before firmware 5 of type 10 and for type 15, at 1520 from it.
    const struct {
        const char* cpid;
        int address;
        QByteArray name;
    } zoneOne[] = {{"10000003", 1520, "SHOP FRONT      "}, {"10000002", 1520, "FRONT DOOR      "},
                   {"10000024", 1536, "FRONT DOOR      "}, {"10000007", 1536, "FRONT DOOR      "}};
    for (const auto& z : zoneOne) EXPECT_EQ(data.panel(QLatin1String(z.cpid))->memory.mid(z.address, 16), z.name) << z.cpid;
}

TEST(SimDataFolder, ReportsTheBadLine)
{
    // A data folder needs groups.txt, accounts.txt and directory.txt. A directory line has eleven
    // |-separated cells: the ninth must be 10, 11 or 15, the eighth a group listed in groups.txt,
    // and the last holds known flags.
    const struct {
        const char* name;
        QByteArray directory;
        const char* expected;
    } cases[] = {
        {"unknown flag", "10000001|A|a|a@x|1|P|1|G|10|S5.02.06|online shiny\n", "directory.txt:1"},
        {"wrong type", "10000001|A|a|a@x|1|P|1|G|12|S5.02.06|online\n", "directory.txt:1"},
        {"unknown group", "10000001|A|a|a@x|1|P|1|H|10|S5.02.06|online\n", "directory.txt:1"},
        {"repeated ID", "10000001|A|a|a@x|1|P|1|G|10|S5.02.06|online\n# c\n10000001|B|b|b@x|1|P|1|G|11|S0.40.10|online\n",
         "directory.txt:3"},
        {"too few cells", "10000001|A|a\n", "directory.txt:1"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        auto write = [&](const char* name, const QByteArray& text) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write("groups.txt", "G\n");
        write("accounts.txt", "a | p | RPOperator | *\n");
        write("directory.txt", c.directory);
        SimData data;
        QString error;
        EXPECT_FALSE(loadData(dir.path(), data, &error)) << c.name;
        // Errors start with file:line.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.expected))) << c.name << ": " << error.toStdString();
    }
    SimData data;
    QString error;
    EXPECT_FALSE(loadData(QStringLiteral("/nonexistent/folder"), data, &error));
    // A missing folder is reported by naming groups.txt.
    EXPECT_TRUE(error.contains(QLatin1String("groups.txt")));
}

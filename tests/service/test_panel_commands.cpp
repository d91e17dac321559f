// The command entry's table: which number a sender stands for and what relay kind and data
// that number sends; and the sequence that sends it, waiting for a running status poll.
#include "service/PanelCommands.h"

#include "core/DataModule.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"

#include <QtEndian>
#include <array>
#include <gtest/gtest.h>

namespace {

TEST(PanelCommands, NumberOfEverySender)
{
    const struct {
        TCommandSource source;
        const char* name;
        int number;
    } cases[] = {
        {TCommandSource::Control, "Cmd8", 8},       {TCommandSource::Control, "CmdArm", 0},
        {TCommandSource::Control, "CmdInstArm", 0}, {TCommandSource::Control, "Cmd3", 3},
        {TCommandSource::Control, "Cmd22", 22},     {TCommandSource::Control, "PGMOnBtn", 0},
        {TCommandSource::Control, "UplProd", 14},   {TCommandSource::Control, "DNloadRN", 14},
        {TCommandSource::Control, "DnlLangDef", 14}, {TCommandSource::Control, "ZoneNum", 13},
        {TCommandSource::Control, "KFobRN", 13},    {TCommandSource::Monitor, "", 15},
        {TCommandSource::LimitedCode, "", 7},       {TCommandSource::Snapshot, "", 18},
        {TCommandSource::ClearLog, "", 12},         {TCommandSource::TraceOn, "", 16},
        {TCommandSource::TraceOff, "", 17},
    };
    // A Cmd name gives its own number; the arm and PGM buttons give 0; the product buttons give 14
    // and ZoneNum and KFobRN give 13. The other sources have fixed numbers whatever the name.
    for (const auto& c : cases) EXPECT_EQ(CommandNumber(c.source, QLatin1String(c.name)), c.number) << c.name;
    // IsHACommand accepts PGMOfBtn and Cmd20 but not Cmd5.
    EXPECT_TRUE(IsHACommand("PGMOfBtn"));
    EXPECT_TRUE(IsHACommand("Cmd20"));
    EXPECT_FALSE(IsHACommand("Cmd5"));
}

TEST(PanelCommands, KindAndDataOfTheMonitorsCommands)
{
    const struct {
        const char* what;
        TPanelCommand command;
        int number, kind;
        QByteArray bytes;
    } cases[] = {
        {"disarm", DisarmCommand(false, 2), 2, rcArmDisarm, "0"},
        {"disarm partition line 0", DisarmCommand(true, 0), 2, rcArmDisarm, "0"},
        {"disarm partition line 2", DisarmCommand(true, 2), 2, rcArmDisarm, "14"},
        {"arm", ArmCommand(3), 2, rcArmDisarm, "3"},
        {"instant", InstantArmCommand(), 2, rcArmDisarm, "6"},
        {"unbypass all", UnbypassAllCommand(), 6, rcBypassZones, QByteArray(6, 0)},
        {"snapshot", SnapshotCommand(129), 18, rcBypassZones, QByteArray("\x81\0\0\0\0\0\0", 7)},
        {"HA on", HACommand(THACommand::On, {2, 17, 18}, 18), 20, rcUpdHADevice, "2=1\n30=1\n31=1"},
        {"HA off", HACommand(THACommand::Off, {5}, 16), 21, rcUpdHADevice, "5=0"},
        {"PGM on", PGMCommand(true), 0, rcUpdHADevice, "30=1"},
        {"PGM off", PGMCommand(false), 0, rcUpdHADevice, "30=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.command.number, c.number);
        EXPECT_EQ(c.command.kind, c.kind);
        // Each of these carries its data as Bytes.
        EXPECT_EQ(c.command.data, TPanelCommand::Data::Bytes);
        EXPECT_EQ(c.command.bytes, c.bytes);
    }
    EXPECT_EQ(CancelBellCommand().kind, rcCancelBell);
    EXPECT_EQ(CancelBellCommand().data, TPanelCommand::Data::None);
    EXPECT_EQ(StatusRefreshCommand().kind, rcGetStatus);
    EXPECT_EQ(ClearLogCommand().kind, rcClearLog);
    EXPECT_EQ(TraceCommand(false).number, 17);
    EXPECT_EQ(TraceCommand(true).data, TPanelCommand::Data::List);
    EXPECT_TRUE(SnapshotCommand(128).isSnapshot());
    EXPECT_FALSE(UnbypassAllCommand().isSnapshot());
}

TEST(PanelCommands, AllUnitsOffCoversEveryUnitWhateverTheMarks)
{
    // AllOff ignores the mark on unit 3: all 17 units go out, one "unit=0" line each, from 1=0 to
    // 30=0.
    const TPanelCommand c = HACommand(THACommand::AllOff, {3}, 17);
    const QList<QByteArray> lines = c.bytes.split('\n');
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines.front(), "1=0");
    EXPECT_EQ(lines.back(), "30=0");

    // The zone and unit flags of number n sit at offset 2 + n.
    std::array<uint8_t, 54> status{};
    status[2 + 3] = 0x04 | 0x01;  // unit 3 on, zone 3 open
    status[2 + 4] = 0x04;
    // AllOff clears 0x04 on every unit and keeps the other bits: 0x05 becomes 0x01 and 0x04
    // becomes 0x00.
    ApplyHAResult(status.data(), THACommand::AllOff, {}, 17);
    EXPECT_EQ(status[2 + 3], 0x01) << "zone bits kept";
    EXPECT_EQ(status[2 + 4], 0x00);
    ApplyHAResult(status.data(), THACommand::On, {4}, 17);
    EXPECT_EQ(status[2 + 4], 0x04);
    EXPECT_EQ(status[2 + 3], 0x01);
}

TEST(PanelCommands, BypassMaskIsMarksAgainstBypassedZones)
{
    std::array<uint8_t, 54> status{};
    status[2 + 3] = 0x02;  // zone 3 bypassed
    status[2 + 5] = 0x02;  // zone 5 bypassed
    status[2 + 9] = 0x01;  // zone 9 open
    // Marking 1 and 3: zone 1 becomes bypassed, zone 3 no longer, zone 5 stays bypassed.
    const TPanelCommand c = BypassCommand({1, 3}, status.data(), 34);
    EXPECT_EQ(c.number, 5);
    EXPECT_EQ(c.kind, rcBypassZones);
    EXPECT_EQ(c.bytes, QByteArray("\x11\0\0\0\0\0", 6));
    // Zone 34 marked on a panel of 34 zone rows lands in byte 4 bit 1.
    EXPECT_EQ(BypassCommand({34}, std::array<uint8_t, 54>{}.data(), 34).bytes, QByteArray("\0\0\0\0\x02\0", 6));
    // A mark beyond the zone rows is ignored.
    EXPECT_EQ(BypassCommand({9}, std::array<uint8_t, 54>{}.data(), 8).bytes, QByteArray(6, 0));
}

TEST(PanelCommands, SetTimeSendsTheDayCountOfTheTypedMoment)
{
    const auto c = SetTimeCommand(QDate(2026, 12, 13), 18, 30);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->number, 4);
    EXPECT_EQ(c->kind, rcSetDebug);
    ASSERT_EQ(c->list.size(), 1);
    // The list's single entry is the base64 text of a little-endian 8-byte double.
    const QByteArray raw = QByteArray::fromBase64(c->list.front().toLatin1());
    ASSERT_EQ(raw.size(), 8);
    const double days = qFromLittleEndian<double>(raw.constData());
    // The day count plus the fraction of the day: 18:30 is 18.5 / 24.
    EXPECT_DOUBLE_EQ(days, 46369.0 + 18.5 / 24.0);
    // An impossible date and hour 24 each yield no command.
    EXPECT_FALSE(SetTimeCommand(QDate(2026, 2, 30), 1, 1));
    EXPECT_FALSE(SetTimeCommand(QDate(2026, 2, 3), 24, 0));
}

TEST(PanelCommands, LimitedCodeBytes)
{
    const QByteArray name = QByteArray("JOHN").leftJustified(16, ' ');
    // Type 10 layout: byte 0 is 5, bytes 1 and 2 hold the code 0x1234 low byte first, bytes 3..18
    // the 16 name bytes, and byte 19 the partition, 20 bytes in all.
    const TPanelCommand v10 = LimitedCodeCommand(10, 5, 0x1234, name, 2);
    ASSERT_EQ(v10.bytes.size(), 20);
    EXPECT_EQ(uint8_t(v10.bytes[0]), 5);
    EXPECT_EQ(uint8_t(v10.bytes[1]), 0x34);
    EXPECT_EQ(uint8_t(v10.bytes[2]), 0x12);
    EXPECT_EQ(v10.bytes.mid(3, 16), name);
    EXPECT_EQ(v10.bytes[19], 2);
    const TPanelCommand v6 = LimitedCodeCommand(11, 30, 0x1234, name, 2);
    // Type 11 gives 19 bytes, and byte 0 is again expected to be 5.
    EXPECT_EQ(v6.bytes.size(), 19) << "no partition byte for other types";
    EXPECT_EQ(uint8_t(v6.bytes[0]), 5);
    EXPECT_EQ(v6.kind, rcSetLimCode);
}

TEST(PanelCommands, RegistrationAndProductRanges)
{
    const TPanelCommand write = RegistrationCommand(1200, false);
    EXPECT_EQ(write.kind, rcUpdRegistrNum);
    EXPECT_EQ(write.data, TPanelCommand::Data::ImageBytes);
    // Writing takes 4 image bytes from 1200 and drops the notification; reading is an upload that
    // keeps it.
    EXPECT_EQ(write.rangeList, QStringList{"1200=4"});
    EXPECT_FALSE(write.keepNotification);
    const TPanelCommand read = RegistrationCommand(1200, true);
    EXPECT_EQ(read.kind, rcUploadData);
    EXPECT_TRUE(read.keepNotification);

    TProductBytes bytes{.from = 4063, .smsCentreAddress = 300, .languageBytes = {TDownloadItem::Bits(4078, 1, 0x0F)}};
    const auto upl = ProductCommand("UplProd", bytes);
    ASSERT_TRUE(upl);
    EXPECT_EQ(upl->kind, rcUploadData);
    // The product block covers 33 bytes from 4063.
    EXPECT_EQ(upl->rangeList, QStringList{"4063=33"});
    const auto dnl = ProductCommand("DnlProd", bytes);
    EXPECT_EQ(dnl->kind, rcDownloadChgs);
    EXPECT_EQ(LinesOf(*dnl->downloadItems), QStringList{"4063=33"});
    EXPECT_EQ(LinesOf(*ProductCommand("DnlSMSCe", bytes)->downloadItems), QStringList{"300=16"});
    // A Bits item is listed as address=value,mask: Bits(4078, 1, 0x0F) gives "4078=1,15".
    EXPECT_EQ(LinesOf(*ProductCommand("DnlLangDef", bytes)->downloadItems), QStringList{"4078=1,15"});
    EXPECT_FALSE(ProductCommand("Other", bytes));
    // An unknown name, or product bytes left at their defaults, yields no command.
    EXPECT_FALSE(ProductCommand("DnlProd", TProductBytes{}));
}

// A notification window whose user presses Cancel after a few looks.
class CancellingNotifier : public TNotifier {
public:
    // The number of further NotifyActive calls answered true while the base notifier is active.
    int looksLeft = 3;
    bool NotifyActive() const override
    {
        // An inactive base notifier answers false without using up a look.
        if (!TNotifier::NotifyActive()) return false;
        // The override is const, so the counter is changed through a cast; the post-decrement
        // answers true for three calls, then false.
        return const_cast<CancellingNotifier*>(this)->looksLeft-- > 0;
    }
};

TEST(PanelCommands, CancelledWhileAPollRunsIsNeverSent)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    TAccountService service;
    service.Connection.OrvaURL = QStringLiteral("http://127.0.0.1:9/never");
    TCommandEngine engine(service, data);
    CancellingNotifier notifier;
    engine.SetNotifier(&notifier);
    // A status poll marked as running makes SendPanelCommand wait, and the fourth look ends the
    // wait as a cancel.
    engine.RefreshRunning = true;
    int enablings = 0;
    TPanelCommand c = ArmCommand(1);
    // The callback counts how often SendPanelCommand calls it; the check below expects 2.
    const TCommandOutcome outcome = SendPanelCommand(engine, "Monitor", c, nullptr, 0, [&] { ++enablings; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.sent);
    EXPECT_FALSE(engine.CommandRunning);
    EXPECT_EQ(enablings, 2);
    // The empty status text shows no request was made to the URL.
    EXPECT_TRUE(service.AccountStatusText.isEmpty()) << "no request was started";
}

} // namespace

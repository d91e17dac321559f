// Reading registered numbers back from the panel: the slots of each grid, the one upload per grid
// through the command entry, what the parameter and reference images take, and how a failure or a
// cancel stops the read.
#include "service/RegisteredNumbersRead.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/DownloadItem.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "service/CommandEngine.h"
#include "service/Notifier.h"

#include <QSet>
#include <gtest/gtest.h>
#include <random>

namespace {

class RegisteredNumbersRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.PanelType = 11;
        data.PanelVersion = QStringLiteral("S0.70.11");
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096);
        maps = CreateParamMaps(&owner, data);
        panel = QByteArray(4096, 0);
        for (int i = 0; i < 4096; ++i) panel[i] = char(i * 7 + 3);
        data.ReferenceImage = QByteArray(4096, 0);
    }

    // The monitor's command entry over a panel whose memory is `panel`: an upload stores the
    // requested ranges into the parameter image, as the engine does.
    TFormCommandSender panelEntry()
    {
        return [this](const QString& sender, const TPanelCommand& command) {
            senders << sender;
            sent.push_back(command);
            if (!notifier.NotifyActive()) return TCommandOutcome{.cancelled = true};
            if (refuseAt == int(sent.size())) return TCommandOutcome{.sent = true, .succeeded = false};
            for (const QString& line : command.rangeList.value_or(QStringList{})) {
                const auto item = TDownloadItem::FromLine(line);
                if (!item) continue;
                for (int a = item->Offset; a < item->Offset + item->Count; ++a) data.ParData->Buffer()[a] = uint8_t(panel[a]);
            }
            if (cancelAfter == int(sent.size())) notifier.HideNotify();
            return TCommandOutcome{.sent = true, .succeeded = true};
        };
    }
    TRegisteredNumbersRead read()
    {
        return ReadRegisteredNumbers(notifier, QStringLiteral("Monitor"), RegisteredNumberSlots(*maps.wless, 4096), *data.ParData,
                                     data.ReferenceImage, panelEntry());
    }
    QByteArray image(int address, int count) const
    {
        return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()) + address, count);
    }

    QObject owner;
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    ParamMapSet maps{};
    QByteArray panel;
    TNotifier notifier;
    QStringList senders;
    std::vector<TPanelCommand> sent;
    int refuseAt = 0, cancelAfter = 0;
};

// Seeded random images against a model panel: after a full read, every slot holds the panel's
// bytes in the image and the reference, and every other byte of both is what it was.
TEST_F(RegisteredNumbersRead, RandomImagesTakeThePanelsSlotsAndNothingElse)
{
    std::mt19937 random(20261213);
    const auto randomBytes = [&] {
        QByteArray bytes(4096, 0);
        for (char& b : bytes) b = char(random() & 0xFF);
        return bytes;
    };
    QSet<int> slotBytes;
    for (const TRegistrationGridSlots& grid : RegisteredNumberSlots(*maps.wless, 4096))
        for (int address : grid.addresses)
            for (int b = 0; b < 4; ++b) slotBytes.insert(address + b);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        panel = randomBytes();
        const QByteArray before = randomBytes(), referenceBefore = randomBytes();
        std::copy(before.begin(), before.end(), data.ParData->Buffer());
        data.ReferenceImage = referenceBefore;
        const TRegisteredNumbersRead result = read();
        ASSERT_FALSE(result.failed || result.cancelled);
        const QByteArray after = image(0, 4096);
        for (int a = 0; a < 4096; ++a) {
            const bool slot = slotBytes.contains(a);
            ASSERT_EQ(after[a], slot ? panel[a] : before[a]) << a;
            ASSERT_EQ(data.ReferenceImage[a], slot ? panel[a] : referenceBefore[a]) << a;
        }
    }
}

TEST_F(RegisteredNumbersRead, SlotsOfTheZoneKeyfobAndSmartKeyGrids)
{
    const QList<TRegistrationGridSlots> grids = RegisteredNumberSlots(*maps.wless, 4096);
    ASSERT_EQ(grids.size(), 3);
    const struct {
        const char* grid;
        int first, count;
    } expected[] = {{"ZoneNum", 326, 32}, {"KFobRN", 838, 8}, {"SKeyRN", 1206, 16}};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(grids[g].grid, QLatin1String(expected[g].grid));
        ASSERT_EQ(grids[g].addresses.size(), expected[g].count) << expected[g].grid;
        EXPECT_EQ(grids[g].addresses.first(), expected[g].first);
        EXPECT_EQ(grids[g].addresses.last(), expected[g].first + (expected[g].count - 1) * 16);
    }
    // A short image keeps only the slots that lie in it.
    const QList<TRegistrationGridSlots> shortImage = RegisteredNumberSlots(*maps.wless, 330);
    ASSERT_EQ(shortImage.size(), 1);
    EXPECT_EQ(shortImage[0].addresses, QList<int>{326});
}

// One upload per grid, number 13 flagged for reading; the slots' bytes become the image's and the
// reference's, and nothing else of either changes.
TEST_F(RegisteredNumbersRead, EachGridInOneUploadAndTheReferenceTakesWhatArrived)
{
    data.ParData->Buffer()[100] = 0x55;  // an edit of another field, not yet at the panel
    data.ParData->Modified = false;
    const TRegisteredNumbersRead result = read();
    EXPECT_EQ(result.gridsRead, QStringList({"ZoneNum", "KFobRN", "SKeyRN"}));
    EXPECT_FALSE(result.cancelled || result.failed);
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(data.ParData->Modified);
    EXPECT_FALSE(notifier.NotifyActive()) << "the window closes at the end";
    EXPECT_EQ(notifier.Message, MessageText(28));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(senders, QStringList({"ZoneNum", "KFobRN", "SKeyRN"}));
    for (const TPanelCommand& c : sent) {
        EXPECT_EQ(c.number, 13);
        EXPECT_EQ(c.kind, rcUploadData);
        EXPECT_EQ(c.data, TPanelCommand::Data::Image);
        EXPECT_TRUE(c.keepNotification);
    }
    EXPECT_EQ(sent[1].rangeList->first(), QStringLiteral("838=4"));
    EXPECT_EQ(sent[1].rangeList->last(), QStringLiteral("950=4"));

    for (int slot = 0; slot < 8; ++slot) {
        const int a = 838 + slot * 16;
        EXPECT_EQ(image(a, 4), panel.mid(a, 4));
        EXPECT_EQ(data.ReferenceImage.mid(a, 4), panel.mid(a, 4));
        EXPECT_EQ(image(a + 4, 12), QByteArray(12, 0)) << "the rest of the record is not the number";
        EXPECT_EQ(data.ReferenceImage.mid(a + 4, 12), QByteArray(12, 0));
    }
    EXPECT_EQ(data.ParData->Buffer()[100], 0x55);
    EXPECT_EQ(data.ReferenceImage[100], 0) << "the other edit is still a change";

    // Reading again what the image already holds changes nothing.
    data.ParData->Modified = false;
    sent.clear();
    EXPECT_FALSE(read().changed);
    EXPECT_FALSE(data.ParData->Modified);
}

TEST_F(RegisteredNumbersRead, AFailureOrACancelStopsAndKeepsWhatWasRead)
{
    refuseAt = 2;  // the keyfobs' upload fails
    TRegisteredNumbersRead result = read();
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.gridsRead, QStringList{"ZoneNum"});
    EXPECT_EQ(sent.size(), 2u) << "the smart keys are not asked for";
    EXPECT_EQ(image(326, 4), panel.mid(326, 4));
    EXPECT_EQ(data.ReferenceImage.mid(326, 4), panel.mid(326, 4));
    EXPECT_EQ(image(838, 4), QByteArray(4, 0));

    // Cancelled after the first grid: nothing more is sent.
    data.ParData->allocateBuffer(4096);
    sent.clear();
    refuseAt = 0;
    cancelAfter = 1;
    result = read();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(result.gridsRead, QStringList{"ZoneNum"});
}

// The command entry runs a reading grid in the caller's open window: a cancel there is seen by the
// caller, not lost to a new window.
class CountingNotifier : public TNotifier {
public:
    int shown = 0;
    void ShowNotify(const QString& caption, const QString& message, bool cancellable) override
    {
        ++shown;
        TNotifier::ShowNotify(caption, message, cancellable);
    }
};

TEST(RegisteredNumbersReadEntry, AReadingGridKeepsTheCallersWindow)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    TAccountService service;
    service.Connection.OrvaURL = QStringLiteral("http://127.0.0.1:9/never");
    TCommandEngine engine(service, data);
    CountingNotifier notifier;
    engine.SetNotifier(&notifier);
    notifier.ShowNotify("Monitor", MessageText(28), true);
    TPanelCommand read = RegistrationReadCommand({838});
    SendPanelCommand(engine, "Monitor", read, nullptr, 0);
    EXPECT_EQ(notifier.shown, 1);
    TPanelCommand write = RegistrationCommand(838, false);
    SendPanelCommand(engine, "Monitor", write, nullptr, 0);
    EXPECT_EQ(notifier.shown, 2) << "other commands show their own";
}

} // namespace

// The decisions of a distribution to many panels that need no service: which panels may receive
// the items, the items' fingerprint, and the journal that makes a stopped run resumable.
#include "core/FleetItems.h"
#include "core/Versions.h"
#include "service/FleetDistribution.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The image holds "FRONT DOOR" at 1536..1545, which only the Run item sends; the other item is a
// Bits item at address 100.
TFleetItems someItems(unsigned type, const QString& version)
{
    QByteArray image(4096, 0);
    image.replace(1536, 10, "FRONT DOOR");
    return {type, version, {TDownloadItem::Run(1536, 10), TDownloadItem::Bits(100, 4, 12)}, image};
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT in this void helper returns only from the helper; the calling test keeps
    // running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(DistributionRefusal, OnlyTheSameTypeClassAndIndexOutsideTheKeptAreas)
{
    const TFleetItems items = someItems(10, QStringLiteral("S5.02.06"));
    // A panel of the same type and version gets nullopt, meaning no refusal.
    EXPECT_EQ(DistributionRefusal(items, 10, QStringLiteral("S5.02.06"), false), std::nullopt);

    const std::optional<QString> otherType = DistributionRefusal(items, 15, QStringLiteral("S5.02.06"), false);
    ASSERT_TRUE(otherType);
    EXPECT_TRUE(otherType->contains("panel type 15")) << otherType->toStdString();

    // Another version of type 10 is another class (its class is its index).
    ASSERT_NE(VersionIndex(10, QStringLiteral("S3.04.07")), VersionIndex(10, QStringLiteral("S5.02.06")));
    const std::optional<QString> otherVersion = DistributionRefusal(items, 10, QStringLiteral("S3.04.07"), false);
    ASSERT_TRUE(otherVersion);
    EXPECT_TRUE(otherVersion->contains("version class")) << otherVersion->toStdString();

    // An item in an area the panel's version keeps refuses the panel.
    const QStringList kept = RangesFor(QStringLiteral("S5.02.06"), 1, 10, false);
    ASSERT_FALSE(kept.isEmpty());
    // The first address of the first kept area, read from its "from-to" text.
    const int first = kept.front().section(u'-', 0, 0).toInt();
    TFleetItems intoKept = items;
    intoKept.Items << TDownloadItem::Bits(first, 1, 1);
    const std::optional<QString> keptArea = DistributionRefusal(intoKept, 10, QStringLiteral("S5.02.06"), false);
    ASSERT_TRUE(keptArea);
    // The refusal quotes the offending item as address=value,mask.
    EXPECT_TRUE(keptArea->contains(QStringLiteral("%1=1,1").arg(first))) << keptArea->toStdString();
}

// Type 11 panels of one version class may lie at different version indexes: the class alone
// does not make the layouts equal.
TEST(DistributionRefusal, AType11PanelOfTheSameClassAtAnotherIndexIsRefused)
{
    const QString older = QStringLiteral("S0.40.00"), newer = QStringLiteral("S0.70.05");
    // Both versions share a class but differ in index.
    ASSERT_EQ(VersionClass(11, older), VersionClass(11, newer));
    ASSERT_NE(VersionIndex(11, older), VersionIndex(11, newer));
    const std::optional<QString> refusal = DistributionRefusal(someItems(11, older), 11, newer, false);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains("version index")) << refusal->toStdString();
}

TEST(FleetItemsFingerprint, ChangesWithEveryByteSentAndNothingElse)
{
    const TFleetItems items = someItems(10, QStringLiteral("S5.02.06"));
    const QString fingerprint = FleetItemsFingerprint(items);
    // The fingerprint is a 64-character text.
    EXPECT_EQ(fingerprint.size(), 64);

    TFleetItems unsentByte = items;
    // Offset 2000 lies outside 1536..1545 and address 100, so no item sends it.
    unsentByte.Image[2000] = 'x';  // no item sends it
    EXPECT_EQ(FleetItemsFingerprint(unsentByte), fingerprint);

    TFleetItems sentByte = items;
    // Offset 1540 lies inside the Run item's 1536..1545.
    sentByte.Image[1540] = 'x';
    TFleetItems otherBits = items;
    // Only the bit item's value changes, from 4 to 8.
    otherBits.Items[1] = TDownloadItem::Bits(100, 8, 12);
    TFleetItems otherIndex = items;
    otherIndex.PanelVersion = QStringLiteral("S3.04.07");
    for (const TFleetItems* changed : {&sentByte, &otherBits, &otherIndex})
        EXPECT_NE(FleetItemsFingerprint(*changed), fingerprint);
}

TEST(DistributionJournal, RecordsEachPanelAndReadsItsLastStateBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.journal");
    {
        // The scope closes this journal before its file is read and reopened; a second Open while
        // it is still open is refused as in use.
        TDistributionJournal journal;
        // nullopt means success; Open writes the header line and the items line with the given
        // fingerprint.
        ASSERT_EQ(journal.Open(path, "abc"), std::nullopt);
        EXPECT_TRUE(journal.Started("10000001"));
        EXPECT_TRUE(journal.Sent("10000001"));
        EXPECT_TRUE(journal.Started("10000002"));
        // The CR LF inside the reason is written as one space, keeping each record on one line.
        EXPECT_TRUE(journal.Failed("10000002", "CP '10000002'\r\nAccess is not available."));
        EXPECT_TRUE(journal.Started("10000003"));
        EXPECT_TRUE(journal.Skipped("10000004", "panel type 11"));
        // An ID with a space is rejected: false is returned and nothing is written.
        EXPECT_FALSE(journal.Started("1000 0005"));  // not one word: never recorded, never sent
    }
    EXPECT_EQ(contentOf(path), "vantor-distribution-journal 1\nitems abc\n"
                               "started 10000001\nsent 10000001\nstarted 10000002\n"
                               "failed 10000002 CP '10000002' Access is not available.\n"
                               "started 10000003\nskipped 10000004 panel type 11\n");
    TDistributionJournal again;
    ASSERT_EQ(again.Open(path, "abc"), std::nullopt);
    // Only a "sent" line makes a panel sent. A failed panel is neither sent nor in flight; a panel
    // whose last line is "started" is in flight; a skipped one is not sent.
    EXPECT_TRUE(again.WasSent("10000001"));
    EXPECT_FALSE(again.WasSent("10000002"));
    EXPECT_FALSE(again.InFlight("10000002"));
    EXPECT_TRUE(again.InFlight("10000003"));
    EXPECT_FALSE(again.WasSent("10000004"));
}

TEST(DistributionJournal, RefusesAnotherRunsItemsAForeignFileADamagedLineAndASecondUser)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.journal");
    TDistributionJournal first;
    ASSERT_EQ(first.Open(path, "abc"), std::nullopt);
    ASSERT_TRUE(first.Sent("10000001"));

    TDistributionJournal concurrent;
    // The first journal is still open, so a second Open of the same file fails with "in use".
    const std::optional<QString> locked = concurrent.Open(path, "abc");
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->contains("in use")) << locked->toStdString();

    const struct {
        QByteArray content;
        const char* why;
    } cases[] = {
        {"vantor-distribution-journal 1\nitems abd\nsent 10000001\n", "other items"},
        {"some other file\n", "not a distribution journal"},
        {"vantor-distribution-journal 1\nitems abc\nsent 10000001\nsnet 10000002\n", "damaged at line 4"},
    };
    for (const auto& c : cases) {
        // One path serves every case and is rewritten each time.
        const QString other = dir.filePath("other.journal");
        writeFile(other, c.content);
        TDistributionJournal journal;
        const std::optional<QString> refusal = journal.Open(other, "abc");
        ASSERT_TRUE(refusal) << c.why;
        EXPECT_TRUE(refusal->contains(c.why)) << refusal->toStdString();
        // A refused Open leaves the file unchanged.
        EXPECT_EQ(contentOf(other), c.content);  // left as it was
    }
}

// A run that ended while it wrote a line leaves it cut off: the line does not count, and the
// next one starts on a line of its own.
TEST(DistributionJournal, ALineCutOffByTheEndOfARunIsLeftOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.journal");
    // The last line, "sen", has no newline and does not count.
    writeFile(path, "vantor-distribution-journal 1\nitems abc\nstarted 10000001\nsen");
    TDistributionJournal journal;
    ASSERT_EQ(journal.Open(path, "abc"), std::nullopt);
    EXPECT_TRUE(journal.InFlight("10000001"));
    EXPECT_FALSE(journal.WasSent("10000001"));
    ASSERT_TRUE(journal.Sent("10000001"));
    // Sent first ends the cut-off line with a newline, then appends its own line.
    EXPECT_EQ(contentOf(path), "vantor-distribution-journal 1\nitems abc\nstarted 10000001\nsen\nsent 10000001\n");
}

// Panels that are refused, already sent, or not started because the run was stopped are decided
// without any request: no service is given.
TEST(DistributeToPanels, SkipsRefusedPanelsLeavesSentOnesAndStartsNoneOnceStopped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.journal");
    TDistributionJournal journal;
    ASSERT_EQ(journal.Open(path, "abc"), std::nullopt);
    ASSERT_TRUE(journal.Sent("10000002"));
    ASSERT_TRUE(journal.Sent("10000004"));
    // 10000004 took the items in an earlier run and reports another version now: it stays sent.
    const std::vector<TDistributionTarget> targets{
        {"10000001", 11, "S0.40.10", QStringLiteral("panel type 11")},
        {"10000002", 10, "S5.02.06", {}},
        {"10000003", 10, "S5.02.06", {}},
        {"10000004", 10, "S5.04.03", QStringLiteral("version S5.04.03 is of version class 116")},
    };
    // stop is set before the run begins, so no panel is started; abort stays false.
    const std::atomic<bool> stop{true}, abort{false};
    std::vector<size_t> finished;
    const std::vector<TDistributionOutcome> outcomes =
        DistributeToPanels({{}, {}, 2}, someItems(10, "S5.02.06"), targets, &journal, stop, abort,
                           [&](const TDistributionOutcome&, size_t count) { finished.push_back(count); });
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].State, TDistributionState::Skipped);
    EXPECT_EQ(outcomes[0].Reason, "panel type 11");
    // A panel marked sent in the journal is AlreadySent even when its refusal reason is set, as
    // with 10000004; 10000003 is Cancelled because of stop.
    EXPECT_EQ(outcomes[1].State, TDistributionState::AlreadySent);
    EXPECT_EQ(outcomes[2].State, TDistributionState::Cancelled);
    EXPECT_EQ(outcomes[3].State, TDistributionState::AlreadySent);
    EXPECT_EQ(finished.size(), 4u);
    // Only the skip is appended; already-sent and cancelled panels add no lines.
    EXPECT_EQ(contentOf(path),
              "vantor-distribution-journal 1\nitems abc\nsent 10000002\nsent 10000004\nskipped 10000001 panel type 11\n");
}

} // namespace

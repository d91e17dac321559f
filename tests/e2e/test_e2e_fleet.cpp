// Fleet work against orva-sim: a template distributed to a group of panels where some are of
// another version, offline or failing (each reported, the others written exactly the items and
// nothing else), a distribution resumed from its journal that writes no panel twice, and the
// audit of a folder of data files against a template.
#include "CliRun.h"
#include "SimProcess.h"
#include "tests/support/CoreAppEnvironment.h"
#include "service/FleetDistribution.h"

#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

class FleetE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<SimProcess>(false); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override
    {
        ASSERT_EQ(sim->control("clear"), "ok");
        ASSERT_TRUE(dir.isValid());
        code = WritePasscodeFile(dir, "Abc123");
        ASSERT_FALSE(code.isEmpty());
    }
    void TearDown() override { sim->control("clear"); }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // A data file of a panel's memory as the service has it now.
    void uploadTo(const QString& cpid, const QString& file)
    {
        ASSERT_EQ(run({"upload", sim->url(), "--user", "supervisor", "--panel", cpid, "-o", file, "--passcode-file", code}), 0)
            << run.err.toStdString();
    }

    // A template of zone names 2 and 3 (and, with `exitTime`, another field) set on panel
    // 10000013's data: type 10, version S5.02.06.
    QString makeTemplate(const char* name, const QString& zone2, const QString& zone3)
    {
        const QString a = path("a.srp"), b = path("b.srp"), tpl = path(name);
        uploadTo("10000013", a);
        EXPECT_EQ(run({"set", a, "ZoLCD[2]=" + zone2, "ZoLCD[3]=" + zone3, "-o", b, "--passcode-file", code}), 0)
            << run.err.toStdString();
        EXPECT_EQ(run({"template", "new", tpl, "--from", a, "--to", b, "--passcode-file", code}), 0) << run.err.toStdString();
        return tpl;
    }

    // What the items printed by distribute write, as the simulator lists written bytes.
    static QString writtenBy(const QString& out)
    {
        static const QRegularExpression item(QStringLiteral("^(\\d+)=(\\d+)(?:,(\\d+))?$"), QRegularExpression::MultilineOption);
        QMap<int, int> bits;
        for (auto match = item.globalMatch(out); match.hasNext();) {
            const auto m = match.next();
            const int offset = m.captured(1).toInt();
            if (m.captured(3).isEmpty()) {
                for (int k = 0; k < m.captured(2).toInt(); ++k) bits[offset + k] |= 0xFF;
            } else {
                bits[offset] |= m.captured(3).toInt();
            }
        }
        QStringList lines;
        for (auto it = bits.begin(); it != bits.end(); ++it)
            lines << QStringLiteral("%1=%2").arg(it.key()).arg(it.value(), 2, 16, QLatin1Char('0')).toUpper();
        return lines.isEmpty() ? QStringLiteral("none") : lines.join(u'\n');
    }

    QString written(const QString& cpid) const { return QString::fromUtf8(sim->control("written " + cpid.toUtf8())); }

    static QMap<QString, QJsonObject> reportOf(const QString& file)
    {
        QFile report(file);
        EXPECT_TRUE(report.open(QIODevice::ReadOnly));
        QMap<QString, QJsonObject> rows;
        for (const QJsonValue& row : QJsonDocument::fromJson(report.readAll()).array())
            rows.insert(row[QStringLiteral("cpid")].toString(), row.toObject());
        return rows;
    }

    static inline std::unique_ptr<SimProcess> sim;
    QTemporaryDir dir;
    QString code;
    CliRun run;
};

TEST_F(FleetE2E, ATemplateGoesToEveryPanelOfTheGroupThatMayTakeItAndTheOthersAreReported)
{
    const QString tpl = makeTemplate("zones.tpl", "PATIO DOOR", "GARAGE");
    ASSERT_EQ(sim->control("clear\nfault CPDownloadChgs tcperror NoCPAccess"), "ok");
    const QString report = path("report.json");
    EXPECT_EQ(run({"distribute", sim->url(), "--user", "supervisor", tpl, "--group", "North/Coast", "--report", report}), 1)
        << run.err.toStdString();
    const QString expected = writtenBy(run.out);
    ASSERT_NE(expected, "none") << run.out.toStdString();

    const QMap<QString, QJsonObject> rows = reportOf(report);
    ASSERT_GE(rows.size(), 10);
    int sent = 0, refused = 0;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QString outcome = it.value()["outcome"].toString(), reason = it.value()["reason"].toString();
        const bool sameVersion = it.value()["type"].toInt() == 10 && it.value()["version"].toString() == "S5.02.06";
        if (!sameVersion) {
            EXPECT_EQ(outcome, "skipped");
            EXPECT_FALSE(reason.isEmpty());
        } else if (it.key() == "10000301") {  // offline
            EXPECT_EQ(outcome, "failed");
            EXPECT_TRUE(reason.contains("CPLostConnection") || reason.contains("connection")) << reason.toStdString();
        } else if (outcome == "failed") {
            EXPECT_TRUE(reason.contains("Access is not available")) << reason.toStdString();
            ++refused;
        } else {
            EXPECT_EQ(outcome, "sent");
            ++sent;
        }
        EXPECT_EQ(written(it.key()), outcome == "sent" ? expected : QStringLiteral("none"));
        if (outcome == "sent") {
            EXPECT_EQ(sim->control("session " + it.key().toUtf8()), "closed");
        }
    }
    EXPECT_EQ(refused, 1);  // the one download the service refused
    EXPECT_EQ(sent, 4);
    EXPECT_TRUE(run.out.contains("Sent to 4 of")) << run.out.toStdString();
    // The values are the template's: zone 2 of a panel that took them reads back as set.
    QString taker;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (it.value()["outcome"].toString() == "sent") taker = it.key();
    uploadTo(taker, path("taker.srp"));
    ASSERT_EQ(run({"get", path("taker.srp"), "ZoLCD[2]", "ZoLCD[3]", "--passcode-file", code}), 0);
    EXPECT_TRUE(run.out.contains("PATIO DOOR") && run.out.contains("GARAGE")) << run.out.toStdString();
}

TEST_F(FleetE2E, AResumedDistributionSendsToNoPanelTwiceAndAgainToOneInFlight)
{
    const QString tpl = makeTemplate("zones.tpl", "PATIO DOOR", "GARAGE");
    const QString journal = path("run.journal");
    const QStringList base{"distribute", sim->url(), "--user", "supervisor", tpl, "--journal", journal};
    ASSERT_EQ(sim->control("clear"), "ok");
    ASSERT_EQ(run(base + QStringList{"--panel", "10000002", "--panel", "10000013"}), 0) << run.err.toStdString();
    const QString expected = writtenBy(run.out);

    // The run that follows finds 10000085 started without an outcome, as a run that ended while
    // sending to it leaves it.
    ASSERT_EQ(sim->control("clear"), "ok");
    {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("started 10000085\n");
    }
    const QStringList all{"--panel", "10000002", "--panel", "10000013", "--panel", "10000085", "--panel", "10000157"};
    ASSERT_EQ(run(base + all), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Sent to 2 of 4 panels (2 already sent before)")) << run.out.toStdString();
    EXPECT_EQ(written("10000002"), "none");
    EXPECT_EQ(written("10000013"), "none");
    EXPECT_EQ(written("10000085"), expected);
    EXPECT_EQ(written("10000157"), expected);

    // A journal of other items is refused before anything is sent.
    const QString other = makeTemplate("other.tpl", "CELLAR", "ATTIC");
    ASSERT_EQ(sim->control("clear"), "ok");
    EXPECT_EQ(run({"distribute", sim->url(), "--user", "supervisor", other, "--journal", journal, "--panel", "10000229"}), 2);
    EXPECT_TRUE(run.err.contains("belongs to a distribution of other items")) << run.err.toStdString();
    EXPECT_EQ(written("10000229"), "none");
}

// The changes between two data files go as a template's items do; changing the panels' ID is
// asked first, and without a terminal to ask nothing is sent unless --yes answers.
TEST_F(FleetE2E, TheChangesBetweenTwoFilesGoToEachPanelAndAnIdentityChangeNeedsYes)
{
    makeTemplate("zones.tpl", "PATIO DOOR", "GARAGE");  // a.srp and b.srp
    ASSERT_EQ(sim->control("clear"), "ok");
    const QStringList base{"distribute", sim->url(), "--user", "supervisor", path("b.srp"), "--base", path("a.srp"),
                           "--panel", "10000085", "--panel", "10000157", "--passcode-file", code};
    ASSERT_EQ(run(base), 0) << run.err.toStdString();
    const QString expected = writtenBy(run.out);
    ASSERT_NE(expected, "none");
    EXPECT_EQ(written("10000085"), expected);
    EXPECT_EQ(written("10000157"), expected);

    ASSERT_EQ(run({"set", path("a.srp"), "InCPID=10000999", "-o", path("id.srp"), "--passcode-file", code}), 0);
    ASSERT_EQ(sim->control("clear"), "ok");
    QStringList identity = base;
    identity[4] = path("id.srp");
    EXPECT_EQ(run(identity), 2);
    // The ID is also the panel's address: the first question is about two panels of one ID.
    EXPECT_TRUE(run.err.contains("More than one Control panel with the same ID")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("give --yes")) << run.err.toStdString();
    EXPECT_EQ(written("10000085"), "none");
    ASSERT_EQ(run(identity + QStringList{"--yes"}), 0) << run.err.toStdString();
    EXPECT_NE(written("10000085"), "none");
}

// Ctrl+C stops before the next panel: the running one ends, the journal records every panel it
// started with its outcome, and the run with the same journal sends to the rest only.
TEST_F(FleetE2E, CtrlCStopsBeforeTheNextPanelAndTheResumedRunSendsTheRest)
{
    const QString tpl = makeTemplate("zones.tpl", "PATIO DOOR", "GARAGE");
    const QString journal = path("run.journal");
    ASSERT_EQ(sim->control("clear\nlatency 150"), "ok");
    QStringList distribute{"distribute", sim->url(), "--user", "supervisor", tpl, "--journal", journal, "--jobs", "1"};
    for (const char* cpid : {"10000002", "10000012", "10000013", "10000036", "10000060", "10000061", "10000085", "10000109"})
        distribute << "--panel" << cpid;
    // A signal that came after the run would end the test program; ignored, it fails the test.
    std::signal(SIGINT, SIG_IGN);
    std::atomic<bool> finished{false};
    std::thread interrupter([&] {
        // The first panel recorded as sent: the run is under way, with panels left to go.
        QDeadlineTimer bound(60000);
        while (!finished.load() && !bound.hasExpired()) {
            QFile file(journal);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("\nsent ")) {
                kill(getpid(), SIGINT);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int exit = run(distribute);
    finished.store(true);
    interrupter.join();
    std::signal(SIGINT, SIG_DFL);
    ASSERT_EQ(exit, 130) << run.out.toStdString() << run.err.toStdString();
    const QString expected = writtenBy(run.out);

    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QMap<QString, QString> last;
    for (const QString& line : lines.mid(2)) last[line.section(u' ', 1, 1)] = line.section(u' ', 0, 0);
    QStringList sentFirst;
    for (auto it = last.begin(); it != last.end(); ++it) {
        EXPECT_NE(it.value(), "started") << it.key().toStdString();  // nothing left in flight
        if (it.value() == "sent") sentFirst << it.key();
    }
    ASSERT_FALSE(sentFirst.isEmpty());

    ASSERT_EQ(sim->control("clear"), "ok");
    const QString report = path("report.json");
    EXPECT_EQ(run(distribute + QStringList{"--report", report}), 0) << run.err.toStdString();
    int sentNow = 0;
    const QMap<QString, QJsonObject> rows = reportOf(report);
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const QString outcome = it.value()["outcome"].toString();
        EXPECT_EQ(outcome == "already sent", sentFirst.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(written(it.key()), outcome == "sent" ? expected : QStringLiteral("none")) << it.key().toStdString();
        if (outcome == "sent") {
            ++sentNow;
        } else {
            EXPECT_EQ(outcome, "already sent") << it.key().toStdString();
        }
    }
    EXPECT_EQ(sentNow + sentFirst.size(), 8);
    EXPECT_GT(sentNow, 0);
}

// Giving up a running request (a second Ctrl+C) leaves the panel started in the journal, so that
// a resumed run sends the same items again; it does not wait for the slow reply.
TEST_F(FleetE2E, AGivenUpRequestLeavesThePanelInFlightInTheJournal)
{
    ASSERT_EQ(sim->control("fault CPDownloadChgs delay 20000"), "ok");
    const QString journalPath = path("run.journal");
    TDistributionJournal journal;
    QByteArray image(4096, 0);
    image.replace(1536, 10, "PATIO DOOR");
    const TFleetItems items{10, QStringLiteral("S5.02.06"), {TDownloadItem::Run(1536, 10)}, image};
    ASSERT_EQ(journal.Open(journalPath, FleetItemsFingerprint(items)), std::nullopt);
    TDistributionSettings settings;
    settings.Connection.OrvaURL = sim->url();
    settings.Connection.OrvaUserName = QStringLiteral("supervisor");
    settings.Connection.OrvaPassword = QStringLiteral("demo");
    const std::vector<TDistributionTarget> targets{{"10000013", 10, "S5.02.06", {}}, {"10000085", 10, "S5.02.06", {}}};
    settings.Jobs = 1;

    std::atomic<bool> stop{false}, abort{false}, finished{false};
    std::thread interrupter([&] {
        // Once the panel is recorded as started, its request is given up whether it has left or
        // not: either way the panel's outcome is unknown and it stays started in the journal.
        QDeadlineTimer bound(60000);
        while (!finished.load() && !journal.InFlight("10000013") && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.store(true);
        abort.store(true);
    });
    QElapsedTimer clock;
    clock.start();
    const std::vector<TDistributionOutcome> outcomes = DistributeToPanels(settings, items, targets, &journal, stop, abort, {});
    finished.store(true);
    interrupter.join();
    EXPECT_LT(clock.elapsed(), 15000);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].State, TDistributionState::Unknown) << outcomes[0].Reason.toStdString();
    EXPECT_EQ(outcomes[1].State, TDistributionState::Cancelled);
    QFile file(journalPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("\nstarted 10000013\n"));
    EXPECT_EQ(written("10000085"), "none");
}

TEST_F(FleetE2E, AnAuditNamesEveryPanelAndFieldThatDiffersFromTheTemplate)
{
    const QString tpl = makeTemplate("zones.tpl", "PATIO DOOR", "GARAGE");
    const QString folder = path("backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The edited data matches the template; two panels of its version differ in both zone names;
    // a type 11 panel is skipped.
    ASSERT_TRUE(QFile::copy(path("b.srp"), folder + "/edited.srp"));
    for (const char* cpid : {"10000013", "10000002", "10000004"}) uploadTo(cpid, folder + u'/' + cpid + ".srp");
    ASSERT_EQ(run({"get", folder + "/10000002.srp", "ZoLCD[2]", "ZoLCD[3]", "--passcode-file", code}), 0);
    const QString zones2 = run.out;

    ASSERT_EQ(run({"audit", folder, "--template", tpl, "--csv", "--passcode-file", code}), 1) << run.err.toStdString();
    const QStringList rows = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], "cpid,file,group,field,template,panel");
    QStringList panels;
    for (const QString& row : rows.mid(1)) {
        const QStringList cells = row.split(u',');
        ASSERT_EQ(cells.size(), 6) << row.toStdString();
        panels << cells[0];
        EXPECT_TRUE(cells[4] == "PATIO DOOR" || cells[4] == "GARAGE") << row.toStdString();
        EXPECT_NE(cells[4], cells[5]) << row.toStdString();
        if (cells[0] == "10000002") {
            EXPECT_TRUE(zones2.contains(cells[5])) << row.toStdString();
        }
    }
    // The form shows the zone names twice (the zones' page and the wireless zones' page): two
    // names, two fields each.
    EXPECT_EQ(panels.count("10000013"), 4);
    EXPECT_EQ(panels.count("10000002"), 4);
    EXPECT_FALSE(panels.contains("10000004"));
    EXPECT_TRUE(run.err.contains("Skipped 10000004.srp: the template is for panel type 10, the data is of type 11")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Audited 3 of 4 data files: 2 differ")) << run.err.toStdString();

    // JSON: the same, each file with its differences or the reason it was skipped.
    ASSERT_EQ(run({"audit", folder, "--template", tpl, "--json", "--passcode-file", code}), 1);
    const QJsonArray files = QJsonDocument::fromJson(run.out.toUtf8())["panels"].toArray();
    ASSERT_EQ(files.size(), 4);
    for (const QJsonValue& file : files) {
        const QString name = file["file"].toString();
        if (name == "10000004.srp") {
            EXPECT_TRUE(file["skipped"].toString().contains("type 11"));
        } else {
            EXPECT_EQ(file["differences"].toArray().size(), name == "edited.srp" ? 0 : 4) << name.toStdString();
        }
    }

    // A folder that matches the template throughout.
    const QString matching = path("matching");
    ASSERT_TRUE(QDir().mkpath(matching));
    ASSERT_TRUE(QFile::copy(path("b.srp"), matching + "/edited.srp"));
    EXPECT_EQ(run({"audit", matching, "--template", tpl, "--passcode-file", code}), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

} // namespace

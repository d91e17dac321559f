// A session with simulated panels: upload, edit, download the changes or everything, and the
// simulated panel's memory equals the edited image with nothing else written; distribution with
// a failing panel; the log and its clearing permission; connecting open data; vantor-cli
// download.
#include "CliRun.h"
#include "SimSuite.h"
#include "tests/support/CoreAppEnvironment.h"
#include "tests/support/QtPrinters.h"
#include "cli/Cli.h"
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/IniFile.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/WLe6Layout.h"
#include "core/WLe6Rules.h"
#include "params/PanelTypes.h"
#include "core/ProgramMaps.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelCommands.h"
#include "service/PanelSession.h"
#include "service/StatusPoll.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

class SessionE2E : public SimSuite<SessionE2E> {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        session.Ask = [this](const QString& text) {
            questions << text;
            return answer;
        };
        session.Show = [this](const QString& text) { shown << text; };
    }

    QByteArray simMemory(const QString& cpid) const
    {
        return QByteArray::fromHex(sim->control(("memory " + cpid).toUtf8()));
    }
    QStringList written(const QString& cpid) const
    {
        const QString text = QString::fromUtf8(sim->control(("written " + cpid).toUtf8()));
        return text == u"none" ? QStringList() : text.split(u'\n');
    }
    // Writes bytes into a panel's memory with a plain relay request, as another program would.
    void writePanel(const QString& cpid, int address, const QByteArray& bytes)
    {
        QByteArray access = (cpid + QStringLiteral("=111111")).toUtf8();
        Relay::DataArrayReq request;
        request.DataArray.push_back({address, bytes, 0});
        QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPDownloadChgs", request));
        ASSERT_TRUE(service.RunAccountRequest(akSendCPRequest, access, buf)) << service.LastAccountError;
    }

    TUploadEntry entryOf(const QString& cpid)
    {
        service.FindChoices.SearchType = int(Orva::CustomersListFilter::CPLoginID);
        QByteArray filter = cpid.toUtf8();
        QByteArray buf = "10";
        EXPECT_TRUE(service.RunAccountRequest(akGetCPList, filter, buf)) << service.LastAccountError;
        for (const TCPListNode& node : service.CPListNodes.Nodes)
            if (node.Text == cpid) return TUploadEntry::FromNode(node);
        ADD_FAILURE() << "no directory entry for " << cpid.toStdString();
        return {};
    }

    QByteArray image() const
    {
        return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), data.ParData->bufferSize());
    }
    int addressOf(const char* row) const
    {
        QByteArray mask;
        return maps.wle10->Row(QLatin1String(row)).GetAddress(1, mask);
    }
    // Edits a one-byte field, one character of a text and one bit of a bit field.
    void editSomeFields()
    {
        uint8_t* bytes = data.ParData->Buffer();
        bytes[addressOf("InLanIP") + 2] ^= 0x01;
        bytes[addressOf("SyCIDSpace")] ^= 0x08;
        bytes[addressOf("CoCID")] ^= 0x03;
    }

    // The bytes the download items name, as the simulator lists written bytes: whole bytes of
    // the OFFSET=COUNT items, the mask of the OFFSET=VALUE,MASK items.
    static QStringList writtenByItems(const TDownloadItems& downloadItems) { return writtenByItems(LinesOf(downloadItems)); }
    static QStringList writtenByItems(const QStringList& items)
    {
        std::map<int, int> bytes;
        for (const QString& item : items) {
            const int offset = item.section(u'=', 0, 0).toInt();
            const QString value = item.section(u'=', 1);
            if (value.contains(u','))
                bytes[offset] |= value.section(u',', 1).toInt();
            else
                for (int i = 0; i < value.toInt(); ++i) bytes[offset + i] = 0xFF;
        }
        QStringList lines;
        for (const auto& [address, mask] : bytes)
            lines << QStringLiteral("%1=%2").arg(address).arg(mask, 2, 16, QLatin1Char('0')).toUpper();
        return lines;
    }

    // vantor-cli upload of panel `cpid` into `file`, the pass code in the file `code`; true when the
    // file was written (otherwise the failure is reported).
    bool cliUpload(CliRun& run, const QString& cpid, const QString& file, const QString& code) const
    {
        const int exit = run({"upload", sim->url(), "--user", "supervisor", "--panel", cpid, "-o", file, "--passcode-file", code});
        if (exit != 0) ADD_FAILURE() << "upload of " << cpid.toStdString() << ": " << run.err.toStdString();
        return exit == 0;
    }

    TPanelSession session{engine, data, maps};
    QStringList questions, shown;
    bool answer = true;
};

} // namespace

TEST_F(SessionE2E, DownloadChangesWritesExactlyTheEditedBytes)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    EXPECT_TRUE(session.PanelConnected);
    EXPECT_TRUE(session.PanelOnline);
    EXPECT_EQ(session.ConnectedVersion, "S5.02.06");
    EXPECT_EQ(session.ConnectionText, MessageText(55));
    const QByteArray before = image();
    ASSERT_EQ(simMemory("10000002"), before);

    editSomeFields();
    const QByteArray edited = image();
    ASSERT_EQ(session.DownloadChanges(), DownloadOutcome::Sent);
    EXPECT_TRUE(questions.isEmpty());  // no identity parameter changed
    EXPECT_EQ(simMemory("10000002"), edited);
    EXPECT_EQ(written("10000002"), writtenByItems(session.LastItems));
    // The whole text goes, the bit field only with its mask.
    EXPECT_TRUE(LinesOf(session.LastItems).contains(QStringLiteral("%1=15").arg(addressOf("InLanIP")))) << LinesOf(session.LastItems).join(' ').toStdString();
    EXPECT_TRUE(LinesOf(session.LastItems).contains(QStringLiteral("%1=%2,8").arg(addressOf("SyCIDSpace")).arg(uint8_t(edited[addressOf("SyCIDSpace")]) & 8)))
        << LinesOf(session.LastItems).join(' ').toStdString();

    // The reference is the panel's memory now: nothing more to send.
    EXPECT_EQ(session.DownloadChanges(), DownloadOutcome::NoChanges);
    EXPECT_EQ(shown.value(0), MessageText(58));
}

TEST_F(SessionE2E, DownloadAllAsksAndSendsEverythingOutsideTheHoles)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    editSomeFields();
    answer = false;
    EXPECT_EQ(session.DownloadAll(), DownloadOutcome::Declined);
    EXPECT_EQ(questions, QStringList{MessageText(35)});
    EXPECT_TRUE(written("10000002").isEmpty());

    answer = true;
    ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
    TChangeTracker tracker(data, maps.wle10, {});
    ASSERT_TRUE(tracker.CollectChanges(1));
    EXPECT_EQ(session.LastItems, tracker.Items);
    EXPECT_EQ(written("10000002"), writtenByItems(tracker.ChangeList));
    EXPECT_EQ(simMemory("10000002"), image());
}

// Download All without the 2WRF zone parameters leaves their areas as the panel has them; the
// reference keeps them unsent, so the next change download sends them.
TEST_F(SessionE2E, AreasDownloadAllLeftOutAreSentByTheNextChangeDownload)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    session.Has2WRFModule = true;
    EXPECT_TRUE(session.ProtectedAreas(true).contains(QStringLiteral("0864-0927")));
    EXPECT_FALSE(session.ProtectedAreas(false).contains(QStringLiteral("0864-0927")));
    constexpr int ZoneByte = 900;
    data.ParData->Buffer()[ZoneByte] ^= 0x21;
    editSomeFields();
    answer = true;
    ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
    EXPECT_NE(simMemory("10000002")[ZoneByte], image()[ZoneByte]);
    ASSERT_EQ(session.DownloadChanges(), DownloadOutcome::Sent);
    EXPECT_TRUE(ItemInHoles(session.LastItems, {QStringLiteral("900-900")})) << LinesOf(session.LastItems).join(u' ').toStdString();
    EXPECT_EQ(simMemory("10000002"), image());
}

TEST_F(SessionE2E, DistributionGoesOnPastAFailingPanelAndNamesIt)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    editSomeFields();
    ASSERT_TRUE(session.PrepareDistribution(false));
    EXPECT_EQ(session.DistributionMode, 1);
    ASSERT_EQ(sim->control("panel 10000008 offline"), "ok");
    const QByteArray before8 = simMemory("10000008");

    EXPECT_EQ(session.Distribute({"10000001=111111", "10000008=111111", "10000009=111111"}), DownloadOutcome::Failed);
    EXPECT_EQ(session.DistributionList, QStringList({"10000001=0", "10000008=111111", "10000009=0"}));
    for (const char* cpid : {"10000001", "10000009"}) {
        SCOPED_TRACE(cpid);
        EXPECT_EQ(written(cpid), writtenByItems(session.LastItems));
        const QByteArray memory = simMemory(cpid);
        EXPECT_EQ(memory.mid(addressOf("InLanIP"), 15), image().mid(addressOf("InLanIP"), 15));
    }
    EXPECT_TRUE(written("10000008").isEmpty());
    EXPECT_EQ(simMemory("10000008"), before8);
    ASSERT_EQ(session.DistributionFailures.size(), 1);
    EXPECT_EQ(session.DistributionFailures[0].CPID, "10000008");
    EXPECT_FALSE(session.DistributionFailures[0].Text.isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.back().contains("10000008")) << shown.back().toStdString();
    EXPECT_TRUE(shown.back().contains(session.DistributionFailures[0].Text));
    // One progress text per panel, and the final count once more.
    const QStringList& messages = engine.Notifier().Messages;
    EXPECT_TRUE(messages.contains(FillMarks(MessageText(64), {"10000008", "1", "3"})));
    EXPECT_TRUE(messages.contains(FillMarks(MessageText(64), {"10000009", "1", "3"})));
    EXPECT_TRUE(messages.contains(FillMarks(MessageText(64), {"10000009", "2", "3"})));
}

TEST_F(SessionE2E, LanguageDistributionSendsOnlyTheLanguageByte)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    editSomeFields();
    ASSERT_TRUE(session.PrepareDistribution(true));
    ASSERT_EQ(session.Distribute({"10000012=111111"}), DownloadOutcome::Sent);
    EXPECT_EQ(written("10000012"), QStringList{"4078=FF"});
    EXPECT_EQ(simMemory("10000012")[4078], image()[4078]);
}

TEST_F(SessionE2E, LogUploadAndTheClearingPermissionReadOncePerConnection)
{
    engine.Notifier().Messages.clear();
    ASSERT_TRUE(session.Upload(entryOf("10000004")));  // type 11: the permission bit is at 4080
    EXPECT_GT(data.Log->bufferSize(), 0);                // uploaded with the parameters
    // The log's upload says so, and no command is announced that the user did not send.
    EXPECT_TRUE(engine.Notifier().Messages.contains(MessageText(101))) << engine.Notifier().Messages.join(u'|').toStdString();
    EXPECT_FALSE(engine.Notifier().Messages.contains(MessageText(42))) << engine.Notifier().Messages.join(u'|').toStdString();
    EXPECT_FALSE(data.LogUploadTime.isEmpty());
    EXPECT_TRUE(session.UploadLog());
    EXPECT_TRUE(session.LogClearAllowed);

    // The panel forbids clearing now; the edited image keeps its own byte.
    writePanel("10000004", 4080, QByteArray(1, char(simMemory("10000004")[4080] | 0x02)));
    data.ParData->Buffer()[4080] = 0x5A;
    session.LogClearChecked = false;
    EXPECT_FALSE(session.CheckLogClearing());
    EXPECT_EQ(shown, QStringList{MessageText(24)});
    EXPECT_EQ(data.ParData->Buffer()[4080], 0x5A);
    EXPECT_TRUE(session.LogClearChecked);
    // Read once: a failing panel is not asked again.
    ASSERT_EQ(sim->control("fault CPUploadData tcperror CPError"), "ok");
    EXPECT_FALSE(session.CheckLogClearing());
    ASSERT_EQ(sim->control("clear"), "ok");

    session.LogClearChecked = false;
    writePanel("10000004", 4080, QByteArray(1, char(simMemory("10000004")[4080] & ~0x02)));
    EXPECT_TRUE(session.CheckLogClearing());
}

TEST_F(SessionE2E, ConnectingOpenDataKeepsItAndDownloadAllMakesThePanelEqual)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    session.Disconnect();
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_EQ(session.ConnectionText, MessageText(48));
    EXPECT_TRUE(engine.Notifier().Messages.contains(MessageText(32)));  // type 10 ends its relay session
    const QByteArray file = image();
    writePanel("10000002", addressOf("InLanIP"), "10.9.8.7");
    session.Doc->OpenedFromFile = true;
    data.Names->Modified = false;

    // A panel whose signature the service does not know: the open data stays as it is.
    session.PanelIDLabel = QStringLiteral("10000091");
    EXPECT_FALSE(session.Connect());
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_EQ(data.PanelType, 10u);
    EXPECT_EQ(image(), file);

    session.PanelIDLabel = QStringLiteral("10000002");
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(session.PanelConnected);
    EXPECT_TRUE(session.PanelOnline);
    EXPECT_EQ(session.ConnectedVersion, "S5.02.06");
    EXPECT_EQ(image(), file);
    const TDataInfo& hw = *maps.wle10->HWVerInfo;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(hw.Buffer()) + 480, 10), simMemory("10000002").mid(4080, 10));

    ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
    EXPECT_EQ(simMemory("10000002"), file);
}

TEST_F(SessionE2E, OfflineDataIsOnlyViewedWhenTheUserWantsIt)
{
    answer = false;
    EXPECT_FALSE(session.Upload(entryOf("10000003")));
    EXPECT_EQ(questions, QStringList{MessageText(112)});
    // The window says in words why the panel did not answer.
    EXPECT_TRUE(engine.Notifier().Messages.contains(
        "ORVA Error 26: CPLostConnection\rThe panel is not connected to the service now. Try again when it is online."))
        << engine.Notifier().Messages.join(u'|').toStdString();
    EXPECT_FALSE(data.DataLoaded);

    answer = true;
    ASSERT_TRUE(session.Upload(entryOf("10000003")));
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_FALSE(session.PanelOnline);
    EXPECT_EQ(image(), simMemory("10000003"));
    EXPECT_GT(data.Log->bufferSize(), 0);
    EXPECT_FALSE(engine.CommandRunning);  // later commands are not locked out
}

TEST_F(SessionE2E, CliDownloadSendsTheFileAndRefusesAnotherVersionClass)
{
    QTemporaryDir dir;
    const QString code = WritePasscodeFile(dir, "abc123"), fileName = dir.filePath("baker.srp");
    ASSERT_FALSE(code.isEmpty());
    CliRun run;
    ASSERT_TRUE(cliUpload(run, "10000002", fileName, code));
    const QByteArray file = simMemory("10000002");
    writePanel("10000002", addressOf("InLanIP"), "10.9.8.7");
    const QStringList download{"download", sim->url(), "--user", "supervisor", "--passcode-file", code, fileName};

    ASSERT_EQ(run(download + QStringList{"--panel", "10000002"}), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("%1=15\n").arg(addressOf("InLanIP")))) << run.out.toStdString();
    EXPECT_EQ(simMemory("10000002").mid(addressOf("InLanIP"), 15), file.mid(addressOf("InLanIP"), 15));
    QStringList items = run.out.split(u'\n', Qt::SkipEmptyParts);
    items.removeLast();  // the count line
    // Our own write lies inside the text item: the panel saw nothing beyond the items.
    EXPECT_EQ(written("10000002"), writtenByItems(items)) << run.out.toStdString();
    // The panel holds the file's parameters now: nothing differs.
    ASSERT_EQ(run(download + QStringList{"--panel", "10000002"}), 0) << run.err.toStdString();
    EXPECT_EQ(run.out, MessageText(58) + u'\n');

    // Everything needs --yes.
    EXPECT_EQ(run(download + QStringList{"--panel", "10000002", "--all"}), 2);
    EXPECT_TRUE(run.err.contains("--yes")) << run.err.toStdString();
    sim->control("clear");
    ASSERT_EQ(run(download + QStringList{"--panel", "10000002", "--all", "--yes"}), 0) << run.err.toStdString();
    EXPECT_FALSE(written("10000002").contains("864=FF"));  // the 2WRF zone areas stay the panel's
    ASSERT_EQ(run(download + QStringList{"--panel", "10000002", "--all", "--yes", "--2wrf-zones"}), 0) << run.err.toStdString();
    EXPECT_TRUE(written("10000002").contains("864=FF"));
    EXPECT_EQ(run(download + QStringList{"--panel", "10000002", "--2wrf-zones"}), 2);  // only with --all
    EXPECT_TRUE(run.err.contains("--all")) << run.err.toStdString();

    // 10000001 (S3.04.07) and 10000004 (type 11) are not of the file's kind: nothing is sent.
    for (const char* other : {"10000001", "10000004"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(run(download + QStringList{"--panel", other}), 2);
        EXPECT_TRUE(run.err.contains("version class")) << run.err.toStdString();
        EXPECT_TRUE(written(other).isEmpty());
    }
}

// Seeded random changes made on the panel behind a data file's back: `changes` and `download`
// find the same items, the download puts the file's parameters back outside the areas the panel
// keeps and writes nothing inside them, and a download that fails on the way is completed by the
// next one. Three seeds per panel; VANTOR_RANDOM_SEEDS runs more.
TEST_F(SessionE2E, RandomPanelChangesAreUndoneExactlyByADownload)
{
    const int seeds = std::max(3, qEnvironmentVariableIntValue("VANTOR_RANDOM_SEEDS"));
    QTemporaryDir dir;
    const QString code = WritePasscodeFile(dir, "abc123");
    ASSERT_FALSE(code.isEmpty());
    CliRun run;
    const struct {
        const char* cpid;
        unsigned type;
        const char* version;
    } panels[] = {{"10000002", ptWLe10, "S5.02.06"}, {"10000016", ptWLe10, "S5.02.13"}, {"10000004", ptWLess11, "S0.40.10"},
                  {"10000006", ptWLe15, "S4.01.37"}};
    for (const auto& [cpid, type, version] : panels) {
        for (int seed = 1; seed <= seeds; ++seed) {
            SCOPED_TRACE(std::string(cpid) + " seed " + std::to_string(seed));
            sim->control("clear");
            const QString file = dir.filePath("file.srp"), current = dir.filePath("current.srp");
            const QStringList account{sim->url(), "--user", "supervisor", "--panel", cpid, "--passcode-file", code};
            ASSERT_TRUE(cliUpload(run, cpid, file, code));
            const QByteArray original = simMemory(cpid);

            // Flipped bits, single bytes and runs, written as another program would.
            std::mt19937 random(unsigned(seed) * 104729u + QByteArray(cpid).toUInt());
            std::uniform_int_distribution<int> offset(0, 4095), byte(0, 255), bit(0, 7), kind(0, 2), length(2, 24);
            QSet<int> editedBytes;
            // A type 11 panel tells its version from its signature bytes at 4000 to 4047: left alone.
            const auto signature = [&](int at, int n) { return type == ptWLess11 && at < 4048 && at + n > 4000; };
            for (int e = std::uniform_int_distribution<int>(1, 16)(random); e > 0; --e) {
                const int at = offset(random);
                QByteArray bytes = original.mid(at, 1);
                switch (kind(random)) {
                case 0: bytes[0] = char(bytes[0] ^ (1 << bit(random))); break;
                case 1: bytes[0] = char(byte(random)); break;
                default:
                    bytes = QByteArray(std::min(length(random), 4096 - at), '\0');
                    for (char& b : bytes) b = char(byte(random));
                }
                if (signature(at, int(bytes.size()))) continue;
                writePanel(cpid, at, bytes);
                for (int i = 0; i < bytes.size(); ++i) editedBytes << at + i;
            }
            const QByteArray edited = simMemory(cpid);
            ASSERT_TRUE(cliUpload(run, cpid, current, code));
            run({"changes", current, file, "--passcode-file", code});
            ASSERT_TRUE(run.err.isEmpty()) << run.err.toStdString();
            const QString changes = run.out;

            // A download the service drops, then one that goes through.
            const QStringList download = QStringList{"download"} + account + QStringList{"--yes", file};
            if (!changes.isEmpty()) {
                sim->control("fault CPDownloadChgs drop");
                EXPECT_NE(run(download), 0);
                EXPECT_EQ(simMemory(cpid), edited);
            }
            ASSERT_EQ(run(download), 0) << run.err.toStdString();
            QStringList sent = run.out.split(u'\n', Qt::SkipEmptyParts);
            if (!sent.isEmpty() && sent.last().startsWith(u"Sent ")) sent.removeLast();
            else sent.clear();  // nothing to send
            EXPECT_EQ(sent, changes.split(u'\n', Qt::SkipEmptyParts));

            const QStringList holes = RangesFor(QLatin1String(version), 1, type, USEdition);
            const QByteArray now = simMemory(cpid);
            int wrong = 0;
            for (int i = 0; i < 4096 && wrong < 3; ++i) {
                const bool kept = AddressInAreas(i, holes);
                if (now[i] != (kept ? edited[i] : original[i])) {
                    ++wrong;
                    ADD_FAILURE() << "byte " << i << (kept ? " (kept by the panel)" : "") << " is " << int(uint8_t(now[i]))
                                  << "; sent " << sent.join(u' ').toStdString();
                }
            }
            for (const QString& line : written(cpid)) {
                const int at = line.section(u'=', 0, 0).toInt();
                EXPECT_FALSE(AddressInAreas(at, holes) && !editedBytes.contains(at))
                    << "the download wrote byte " << at << " of an area the panel keeps";
            }
        }
    }
}

// A download whose reply carries nothing is a failure that names the empty answer; either way the
// command ends the panel's relay session (types 10 and 15; a type-11 panel gets no request).
TEST_F(SessionE2E, CliDownloadFailsOnAnEmptyReplyAndEndsTheRelaySession)
{
    QTemporaryDir dir;
    const QString code = WritePasscodeFile(dir, "abc123"), fileName = dir.filePath("baker.srp");
    ASSERT_FALSE(code.isEmpty());
    CliRun run;
    ASSERT_TRUE(cliUpload(run, "10000002", fileName, code));
    EXPECT_EQ(sim->control("session 10000002"), "closed");
    writePanel("10000002", addressOf("InLanIP"), "10.9.8.7");
    ASSERT_EQ(sim->control("session 10000002"), "open");
    const QStringList before = written("10000002");
    const QStringList download{"download", sim->url(), "--user", "supervisor", "--passcode-file", code, "--panel", "10000002", fileName};

    for (const char* fault : {"reply emptybody", "reply nodata"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(sim->control(QByteArray("fault CPDownloadChgs ") + fault), "ok");
        EXPECT_EQ(run(download), 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("Empty CP '10000002' Response.")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Sent")) << run.out.toStdString();
        EXPECT_EQ(written("10000002"), before);
        EXPECT_EQ(sim->control("session 10000002"), "closed");
    }
    ASSERT_EQ(run(download), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Sent")) << run.out.toStdString();
    EXPECT_EQ(sim->control("session 10000002"), "closed");

    ASSERT_TRUE(cliUpload(run, "10000004", dir.filePath("dunmore.srp"), code));
    EXPECT_EQ(sim->control("session 10000004"), "open");
}

TEST_F(SessionE2E, DefaultUserCodesGoToThePanelAndBothImages)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    QTemporaryDir dir;
    QFile codes(dir.filePath("DefUserCodes.txt"));
    ASSERT_TRUE(codes.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 32; ++i) codes.write(QStringLiteral("UserCode%1=%2\n").arg(i, 2, 10, QLatin1Char('0')).arg(i == 1 ? QStringLiteral("1234") : i == 32 ? QStringLiteral("9876") : QString()).toLatin1());
    codes.close();
    const int at = addressOf("UserCode");
    ASSERT_EQ(session.RestoreDefaultUserCodes(dir.path(), &maps.wle10->Row("UserCode")), 0);
    QByteArray block(64, 0);
    block[0] = 0x34, block[1] = 0x12, block[62] = char(0x76), block[63] = char(0x98);
    EXPECT_EQ(simMemory("10000002").mid(at, 64), block);
    QStringList expected;
    for (int i = 0; i < 64; ++i) expected << QStringLiteral("%1=FF").arg(at + i);
    EXPECT_EQ(written("10000002"), expected);
    EXPECT_EQ(image().mid(at, 64), block);
    EXPECT_EQ(data.ReferenceImage.mid(at, 64), block);
}

TEST_F(SessionE2E, OnlyVersion10PanelsHaveTheirRelaySessionEnded)
{
    ASSERT_TRUE(session.Upload(entryOf("10000004")));
    session.Disconnect();
    EXPECT_FALSE(session.PanelConnected);
    EXPECT_FALSE(session.PanelOnline);
    EXPECT_FALSE(engine.UploadDone);
    EXPECT_FALSE(engine.Notifier().Messages.contains(MessageText(32)));
}

TEST_F(SessionE2E, RegisteredDeviceChangesAskAndGoWithTheirSerialNumbers)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    int refreshed = 0;
    session.RegisteredDeviceChanges = [] { return true; };
    session.PeripheralSerialLines = [] { return TDownloadItems{TDownloadItem::Run(2820, 4)}; };
    session.RefreshRegisteredDevices = [&] { ++refreshed; };
    data.ParData->Buffer()[2821] ^= 0x5A;  // a registered zone's number, outside every other download

    answer = false;
    EXPECT_EQ(session.DownloadChanges(), DownloadOutcome::Declined);
    EXPECT_EQ(questions, QStringList{MessageText(113)});
    EXPECT_TRUE(written("10000002").isEmpty());

    answer = true;
    ASSERT_EQ(session.DownloadChanges(), DownloadOutcome::Sent);
    EXPECT_EQ(LinesOf(session.LastItems), QStringList{"2820=4"});
    EXPECT_EQ(written("10000002"), QStringList({"2820=FF", "2821=FF", "2822=FF", "2823=FF"}));
    EXPECT_EQ(simMemory("10000002")[2821], image()[2821]);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(session.Options.PeripheralSNTicked);  // the download clears the ticks
}

TEST_F(SessionE2E, DownloadAllWithPeripheralSNSendsTheSerialNumberAreaFirst)
{
    ASSERT_TRUE(session.Upload(entryOf("10000001")));  // S3.04.07: serial numbers at 2816-3119
    session.Options.PeripheralSNEnabled = session.Options.PeripheralSNTicked = true;
    const auto ask = session.Ask;
    session.Ask = [&](const QString& text) { return ask(text) && text == MessageText(35); };  // No to overwriting
    EXPECT_EQ(session.DownloadAll(), DownloadOutcome::Declined);
    EXPECT_EQ(questions, QStringList({MessageText(35), MessageText(69) + u'\r' + MessageText(23)}));
    EXPECT_TRUE(written("10000001").isEmpty());

    session.Ask = ask;
    ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
    ASSERT_FALSE(session.LastItems.isEmpty());
    EXPECT_EQ(session.LastItems.first().Line(), "2816=304");
    EXPECT_EQ(written("10000001"), writtenByItems(session.LastItems));
    EXPECT_TRUE(engine.Notifier().Messages.contains(MessageText(70)));
    EXPECT_FALSE(session.Options.PeripheralSNTicked);

    // Without the option the area stays out.
    sim->control("clear");
    ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
    EXPECT_FALSE(written("10000001").contains("2816=FF"));
}

TEST_F(SessionE2E, DownloadAllKeepsThe2WRFZoneAreasOutUnlessTicked)
{
    const struct {
        bool ticked;
        bool areaSent;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked);
        sim->control("clear");
        ASSERT_TRUE(session.Upload(entryOf("10000002")));
        session.Has2WRFModule = true;
        session.Options.Zone2WRFVisible = true;
        session.Options.Zone2WRFTicked = c.ticked;
        ASSERT_EQ(session.DownloadAll(), DownloadOutcome::Sent);
        EXPECT_EQ(written("10000002").contains("864=FF"), c.areaSent);
        EXPECT_EQ(written("10000002").contains("3392=FF"), c.areaSent);
        EXPECT_EQ(written("10000002"), writtenByItems(session.LastItems));
    }
}

TEST_F(SessionE2E, DistributionKeepsTheConnectedPanelsRelaySessionOpen)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    editSomeFields();
    ASSERT_TRUE(session.PrepareDistribution(false));
    ASSERT_EQ(session.Distribute({"10000002=111111", "10000012=111111"}), DownloadOutcome::Sent);
    EXPECT_EQ(sim->control("session 10000002"), "open");  // still the user's connection
    EXPECT_EQ(sim->control("session 10000012"), "closed");
    session.Disconnect();
    EXPECT_EQ(sim->control("session 10000002"), "closed");
}

// A notification window the user closes once `rounds` downloads have started.
class ClosingNotifier : public TNotifier {
public:
    explicit ClosingNotifier(int rounds) : m_rounds(rounds) {}
    void ShowNotify(const QString& caption, const QString& message, bool cancellable) override
    {
        if (message == MessageText(29)) ++Started;
        TNotifier::ShowNotify(caption, message, cancellable);
    }
    void NotifyMessage(const QString& text, bool isError) override
    {
        TNotifier::NotifyMessage(text, isError);
        if (text.startsWith(u"Delay: ") && Started >= m_rounds) HideNotify();
    }
    int Started = 0;

private:
    int m_rounds;
};

TEST_F(SessionE2E, InternalModeRepeatsDownloadAllUntilTheWindowCloses)
{
    QTemporaryDir folder;
    data.Settings = std::make_unique<IniFile>(folder.filePath("settings.ini"));
    data.Settings->WriteString("Configuration", "ContDnLoad", "1");
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    ClosingNotifier notifier(3);
    engine.SetNotifier(&notifier);
    InternalMode = true;
    session.RepeatMinuteMs = 200;
    QElapsedTimer timer;
    timer.start();
    const DownloadOutcome outcome = session.DownloadAll();
    InternalMode = false;
    engine.SetNotifier(nullptr);
    EXPECT_EQ(outcome, DownloadOutcome::Sent);
    EXPECT_EQ(notifier.Started, 3);
    EXPECT_GE(timer.elapsed(), 2 * 200);  // each round waits its minute
    EXPECT_TRUE(notifier.Messages.contains(QStringLiteral("Delay: 0 seconds...")));
    EXPECT_EQ(simMemory("10000002"), image());
}

TEST_F(SessionE2E, TheStatusPollRenewsTheStatusOnlyWhileTheMonitorShowsIt)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    service.GeneralStatusBuf.fill(0);
    TStatusPoll poll(engine);
    EXPECT_FALSE(poll.Start(session.PanelConnected, false, {}));  // no monitor shown
    std::optional<bool> renewed;
    ASSERT_TRUE(poll.Start(session.PanelConnected, true, [&](bool ok) { renewed = ok; }));
    QElapsedTimer timer;
    timer.start();
    while (!renewed && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(renewed.value_or(false));
    EXPECT_NE(service.GeneralStatusBuf.count('\0'), service.GeneralStatusBuf.size());
    session.Disconnect();
    EXPECT_FALSE(poll.Start(session.PanelConnected, true, {}));
}

// The simulator's directory filter matches every ID that starts with the one asked for: a poll for
// "1000000" gets the records of 10000001 and the others, none of which is that panel's. The poll
// reports the status unknown and leaves the buffers as they were.
TEST_F(SessionE2E, ThePollTakesNoStatusFromAnotherPanelWhoseIdStartsTheSame)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    engine.CurrentCPID = QStringLiteral("1000000");
    service.GeneralStatusBuf.fill('\x5A');
    const QByteArray before = service.GeneralStatusBuf;
    TStatusPoll poll(engine);
    std::optional<bool> renewed;
    ASSERT_TRUE(poll.Start(session.PanelConnected, true, [&](bool ok) { renewed = ok; }));
    QElapsedTimer timer;
    timer.start();
    while (!renewed && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(renewed.has_value());
    EXPECT_FALSE(*renewed);
    EXPECT_TRUE(poll.LastReading().ok);
    EXPECT_EQ(poll.LastReading().found, TStatusFound::NoRecord);
    EXPECT_EQ(poll.LastReading().error, QStringLiteral("Status unknown: the service sent no record of panel 1000000."));
    EXPECT_EQ(service.GeneralStatusBuf, before);
}

// The form's registered-number download through the command entry: only the numbers go, the
// reference takes them, the pending bytes land at 998; a failed send changes neither.
TEST_F(SessionE2E, RegisteredNumbersGoAloneAndWaitAsPendingForThePanel)
{
    ASSERT_TRUE(session.Upload(entryOf("10000002")));
    data.ParData->Buffer()[2825] ^= 0x11;  // zone 3's number
    data.ParData->Buffer()[addressOf("InLanIP")] ^= 0x01;  // an ordinary change stays unsent
    const QByteArray pending("\x04\0\0\0\0\0\0\0\0\0", 10);
    const auto send = [&] {
        TPanelCommand command = *ProductCommand(QStringLiteral("DNloadRN"), {.registeredNumbers = {TDownloadItem::Run(2824, 4)}});
        const TCommandOutcome outcome = SendPanelCommand(engine, QStringLiteral("Monitor"), command, data.ParData, 0);
        if (outcome.succeeded) AfterFormCommand(QStringLiteral("DNloadRN"), command, *data.ParData, data.ReferenceImage, pending);
        return outcome.succeeded;
    };
    ASSERT_TRUE(send());
    EXPECT_EQ(written("10000002"), QStringList({"2824=FF", "2825=FF", "2826=FF", "2827=FF"}));
    EXPECT_EQ(data.ReferenceImage.mid(2824, 4), image().mid(2824, 4));  // the panel's now
    EXPECT_NE(data.ReferenceImage[addressOf("InLanIP")], image()[addressOf("InLanIP")]);
    EXPECT_EQ(image().mid(998, 10), pending);

    // Refused by the panel: the reference keeps its bytes and 998 is not touched.
    sim->control("clear");
    ASSERT_EQ(sim->control("fault CPDownloadChgs tcperror CPError"), "ok");
    data.ParData->Buffer()[2825] ^= 0x22;
    const QByteArray referenceBefore = data.ReferenceImage;
    data.ParData->Buffer()[998] = 0;
    EXPECT_FALSE(send());
    EXPECT_EQ(data.ReferenceImage, referenceBefore);
    EXPECT_EQ(image()[998], 0);
}

// A type-11 panel uploaded from the simulator, edited through its own form's rules on two pages
// (the Internet page's IP address, the Communications page's call attempts, kept packed in a
// nibble), downloaded: the panel's memory equals the edited image and nothing else was written.
TEST_F(SessionE2E, AType11PanelEditedOnItsFormGetsExactlyItsEdits)
{
    ASSERT_TRUE(session.Upload(entryOf("10000004")));
    ASSERT_EQ(data.PanelType, ptWLess11);
    const QByteArray before = image();
    ASSERT_EQ(simMemory("10000004"), before);
    if (!data.Temp->hasBuffer()) data.Temp->allocateBuffer();
    WLe6State state;
    EXPECT_TRUE(session.CP01Panel);  // the session's flag for an uploaded type-11 panel
    state.CP01Panel = session.CP01Panel;
    LoadWLe6(maps, data, state, {.internalMode = true});
    AfterLoadWLe6(maps, data, state);
    const WLe6Context ctx{maps, data, state};

    TParameter& attempts = maps.wless->Row("CoAcRet");
    const int other = attempts.GetIntValue(3) % 15 + 1;
    ASSERT_TRUE(ApplyFieldEdit(&ctx, maps.wless->Row("IPAddr"), 1, FieldEdit{.text = "10.1.2.3"}).written);
    ASSERT_TRUE(ApplyFieldEdit(&ctx, attempts, 3, FieldEdit{.text = QString::number(other)}).written);
    const QByteArray edited = image();
    ASSERT_EQ(uint8_t(edited[89]) >> 4, other);
    ASSERT_EQ(edited.mid(3696, 15), QByteArray("010.001.002.003"));

    session.FormState = &state;
    session.ShownFields = [&] { return WalkParameters(WLe6FieldWalk(*maps.wless, state)); };
    ASSERT_EQ(session.DownloadChanges(), DownloadOutcome::Sent);
    EXPECT_EQ(simMemory("10000004"), edited);
    QStringList expected{"89=F0"};
    for (int a = 3696; a < 3712; ++a) expected << QStringLiteral("%1=FF").arg(a);
    EXPECT_EQ(written("10000004"), expected) << LinesOf(session.LastItems).join(' ').toStdString();
    EXPECT_EQ(session.DownloadChanges(), DownloadOutcome::NoChanges);
}

// The type 6/11 form's product buttons through the command entry: the product area starts at the
// battery-type address the form's load gave the map (1547 on this version, where older ones keep
// the battery type at 4077). An upload reads the panel's bytes there and nothing before; a
// download sends exactly that area, which the panel then holds.
TEST_F(SessionE2E, Type11ProductDataRunsFromTheBatteryTypeAddress)
{
    ASSERT_TRUE(session.Upload(entryOf("10000004")));
    if (!data.Temp->hasBuffer()) data.Temp->allocateBuffer();
    WLe6State state;
    state.CP01Panel = session.CP01Panel;
    LoadWLe6(maps, data, state, {.internalMode = true});
    AfterLoadWLe6(maps, data, state);
    const int from = maps.wless->Row("FaBatType").Address;
    ASSERT_EQ(from, 1547);
    // The command entry as the monitor runs it (its window and offline check aside).
    const auto product = [&](const char* button) {
        return RunProductCommand(QLatin1String(button), WLe6ProductBytes(*maps.wless), *data.ParData, data.ReferenceImage,
                                 [&](const QString&, const TPanelCommand& command) {
                                     TPanelCommand sent = command;
                                     return SendPanelCommand(engine, QStringLiteral("Monitor"), sent, data.ParData, 0);
                                 });
    };
    // The addresses the panel was written since `before` (its write log keeps each address once).
    const auto newlyWritten = [&](const QStringList& before) {
        QStringList added;
        for (const QString& line : written("10000004"))
            if (!before.contains(line)) added << line;
        return added;
    };

    // The panel's bytes change inside the area and before it.
    writePanel("10000004", 2000, QByteArray(1, char(0x5A)));
    writePanel("10000004", from - 1, QByteArray(1, char(0x33)));
    QStringList before = written("10000004");
    const QByteArray image0 = image();
    data.ParData->Modified = false;
    ASSERT_TRUE(product("UplProd").succeeded);
    EXPECT_EQ(uint8_t(image()[2000]), 0x5A);
    EXPECT_EQ(image()[from - 1], image0[from - 1]) << "before the area nothing is read";
    EXPECT_TRUE(data.ParData->Modified);
    EXPECT_TRUE(newlyWritten(before).isEmpty());

    // The SMS centre goes as its 16 bytes.
    before = written("10000004");
    const int smsCentre = maps.wless->Row("CoSMSCe").Address;
    data.ReferenceImage[smsCentre] = char(~image()[smsCentre]);  // not yet known to the panel
    ASSERT_TRUE(product("DnlSMSCe").succeeded);
    QStringList expected;
    for (int a = smsCentre; a < smsCentre + 16; ++a) expected << QStringLiteral("%1=FF").arg(a);
    EXPECT_EQ(newlyWritten(before), expected);
    EXPECT_EQ(data.ReferenceImage.mid(smsCentre, 16), image().mid(smsCentre, 16)) << "the panel holds the SMS centre now";

    // A product download sends the whole area and nothing before it.
    data.ParData->Buffer()[3000] ^= 0x01;
    data.ParData->Buffer()[from - 2] ^= 0x01;  // outside the area: stays unsent
    ASSERT_TRUE(product("DnlProd").succeeded);
    const QStringList all = written("10000004");
    for (int a = from; a < 4096; ++a) ASSERT_TRUE(all.contains(QStringLiteral("%1=FF").arg(a))) << a;
    EXPECT_FALSE(all.contains(QStringLiteral("%1=FF").arg(from - 2)));
    EXPECT_EQ(simMemory("10000004").mid(from), image().mid(from));
    EXPECT_EQ(data.ReferenceImage.mid(from), image().mid(from)) << "the panel holds the area now";
    EXPECT_NE(data.ReferenceImage[from - 2], image()[from - 2]);
}

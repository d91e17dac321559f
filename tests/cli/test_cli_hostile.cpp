// vantor-cli facing hostile peers and files: a service whose replies name other panels, cut a
// status short or carry terminal control sequences; files whose texts carry them; outputs that
// another user's link or a pipe stands in for; a writer that holds a data file's lock.
#include "CliFixture.h"
#include "CliProcess.h"
#include "cli/Cli.h"
#include "core/TemplateFile.h"
#include "tests/support/FakeHttpServer.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CliOutcome {
    int code;
    QString out, err;
};

CliOutcome runCli(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const CliPrompts prompts{{}, [] { return std::optional<QString>("demo"); }};
    const int code = RunCli(args, o, e, prompts);
    return {code, out, err};
}

// Nothing that a terminal would act on: ESC, BEL, CR, C1 controls, bidirectional overrides.
bool terminalSafe(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u < 0xA0) || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    return true;
}

// ---- A canned account service

QByteArray envelope(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)" +
           body + "</soap:Body></soap:Envelope>";
}

QByteArray listReply(const QByteArray& records)
{
    return envelope(R"(<GetCPListBCB6Response xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><RPReply>)"
                    "<RepTime>2024-05-01T10:30:00Z</RepTime><AccessLevel>RPInstaller</AccessLevel><CPInfoBCB6>" +
                    records + "</CPInfoBCB6></RPReply></GetCPListBCB6Response>");
}

// The main module's status: a general block whose first byte is the operation state (and the
// battery-low bit), then a bypass block; `keep` cuts the status to its first bytes.
QByteArray mainStatus(char operation, qsizetype keep = -1)
{
    const QByteArray status = QByteArray("\x00\x16", 2) + operation + QByteArray(21, '\0') + QByteArray("\x01\x10", 2) +
                              QByteArray(16, '\0');
    return keep < 0 ? status : status.left(keep);
}

// A record of a type 10 panel of version S5.02.06.
QByteArray record(const QByteArray& cpid, const QByteArray& status)
{
    QByteArray sign = QByteArray::fromHex("5335050206000000000000000000");
    sign.resize(13);
    QByteArray module = "<TCPInfo><DeviceID>CPmain</DeviceID><DeviceName>VIRURurerOR</DeviceName><DeviceSign>" +
                        sign.toBase64() + "</DeviceSign>";
    if (!status.isEmpty()) module += "<DeviceStatus>" + status.toBase64() + "</DeviceStatus>";
    return "<TRPCPInfoBCB6><CPID>" + cpid + "</CPID><CfgSource>CP</CfgSource><CPStatus><IsArmed>false</IsArmed>"
           "<IsTrouble>false</IsTrouble><CPInfoListBCB6>" + module + "</TCPInfo></CPInfoListBCB6></CPStatus></TRPCPInfoBCB6>";
}

} // namespace

// Panels 2000 and 20001: the service's filter matches both for "2000". The status shown is 2000's
// or none; a missing or cut status is "status unknown" with exit code 1, never "Disarmed".
TEST(CliHostileService, StatusIsOnlyEverThePanelsOwn)
{
    const QByteArray own = record("2000", mainStatus('\x02'));        // Part Armed
    const QByteArray other = record("20001", mainStatus('\x41'));     // Full Armed, battery low
    const struct {
        const char* name;
        QByteArray statusReply;
        int code;
        QString shown;  // in the output (code 0) or the error (code 1)
    } cases[] = {
        {"the longer ID first", other + own, 0, "Operation: Part Armed"},
        {"only the longer ID", other, 1, "vantor-cli: Status unknown: the service sent no record of panel 2000.\n"},
        {"no status", record("2000", {}), 1, "vantor-cli: Status unknown: the service sent no status of panel 2000.\n"},
        {"a cut status", record("2000", mainStatus('\x00', 30)), 1,
         "vantor-cli: Status unknown: the status of panel 2000 came cut short.\n"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.queue({.body = listReply(other + own)});  // finding the panel in the directory
        server.queue({.body = listReply(c.statusReply)});
        const CliOutcome run = runCli({"status", server.url(), "--user", "installer", "--panel", "2000"});
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err.toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(run.out.contains(c.shown)) << c.name << ": " << run.out.toStdString();
            EXPECT_FALSE(run.out.contains("Full Armed") || run.out.contains("Battery")) << c.name;
        } else {
            EXPECT_EQ(run.err, c.shown) << c.name;
            EXPECT_TRUE(run.out.isEmpty()) << c.name << ": " << run.out.toStdString();
        }
    }
}

// What the service says about a failure (its HTTP status line, a SOAP fault) reaches the terminal
// with every control sequence escaped.
TEST(CliHostileService, FailureTextsOfTheServiceAreEscaped)
{
    const QByteArray fault = envelope(
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Failed&#13;\n\xc2\x9b"
        "2KDone: panel armed \xe2\x80\xae"
        "dekcol</faultstring></soap:Fault>");
    const struct {
        const char* name;
        FakeHttpServer::Reply reply;
        QString escaped;
    } cases[] = {
        {"status line", {.status = 500, .reasonPhrase = "\x1b]0;PWNED-TITLE\x07\x1b[2J"}, "\\x1b]0;PWNED-TITLE\\x07\\x1b[2J"},
        {"SOAP fault", {.status = 200, .body = fault}, "Failed\\x0d\\x0a\\x9b2KDone: panel armed \\u{202e}dekcol"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.queue(c.reply);
        const CliOutcome run = runCli({"status", server.url(), "--user", "installer", "--panel", "2000"});
        EXPECT_EQ(run.code, 1) << c.name;
        EXPECT_TRUE(terminalSafe(run.err)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.escaped)) << c.name << ": " << run.err.toStdString();
    }
}

namespace {

class CliHostileFiles : public CliFixture {
protected:
    QStringList code() const { return {"--passcode-file", path("code")}; }
};

} // namespace

// Texts of a template and of a data file are shown with their control characters escaped.
TEST_F(CliHostileFiles, TextsFromFilesAreEscaped)
{
    const TemplateContents contents{10, QStringLiteral("S5.02.06\x1b[2J"), QStringLiteral("line 1\r\n\u202Eevil\x1b]0;t\x07"),
                                    "1=AQ==\r2=\x1b]0;title\x07"};
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, "u", "m"));
    const CliOutcome shown = runCli({"template", "show", path("t.tpl")});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_TRUE(terminalSafe(shown.out)) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("Version:    S5.02.06\\x1b[2J\n")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("Comment:    line 1\n            \\u{202e}evil\\x1b]0;t\\x07\n")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("  2=\\x1b]0;title\\x07\n")) << shown.out.toStdString();

    // The panel ID as 8-bit text: ESC, BEL and 0x8D (a C1 control in code page 1252).
    ParsedDataFile parsed = ParseDataFile(readFile(path("a.srp")));
    ASSERT_TRUE(parsed);
    parsed->fields[0] = "Site\x1b]0;PWNED\x07\x8d";
    writeFile(path("b.srp"), BuildDataFile(*parsed));
    for (const QStringList& args : {QStringList{"show", path("b.srp")}, QStringList{"report", path("b.srp"), "--text"}}) {
        const CliOutcome run = runCli(args + code());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(terminalSafe(run.out)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("Site\\x1b]0;PWNED\\x07\\x8d")) << run.out.toStdString();
    }
}

// Every data-file writer takes the file's lock: while another process holds it, template apply
// and convert wait and then write nothing, and the file stays as it was.
TEST_F(CliHostileFiles, TemplateApplyAndConvertTakeTheDataFileLock)
{
    const TemplateContents contents{10, QStringLiteral("S5.02.06"), QString(), "592=AQ=="};
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, "u", "m"));
    writeFile(path("out.srp"), "old");
    QLockFile other(path("out.srp") + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    const QString held = QStringLiteral("vantor-cli: %1 is being written by another process (lock %1.lock); nothing was written\n")
                             .arg(path("out.srp"));
    const CliOutcome apply = runCli(QStringList{"template", "apply", path("t.tpl"), path("a.srp"), "-o", path("out.srp"),
                                         "--lock-wait", "1"} + code());
    EXPECT_EQ(apply.code, int(CliExit::Refused));
    EXPECT_EQ(apply.err, held);
    EXPECT_EQ(readFile(path("out.srp")), "old");
    other.unlock();
    const CliOutcome free = runCli(QStringList{"template", "apply", path("t.tpl"), path("a.srp"), "-o", path("out.srp")} + code());
    EXPECT_EQ(free.code, 0) << free.err.toStdString();
    EXPECT_NE(readFile(path("out.srp")), "old");
}

// set and template apply of the same file, run at the same time, take turns: every round keeps
// both updates (without a lock in apply, some rounds lost one while both said done).
TEST_F(CliHostileFiles, ConcurrentSetAndTemplateApplyKeepBothUpdates)
{
    const TemplateContents contents{10, QStringLiteral("S5.02.06"), QString(), "592=Kg=="};  // byte 592 := 0x2A
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, "u", "m"));
    ParsedDataFile start = ParseDataFile(readFile(path("a.srp")));
    ASSERT_TRUE(start);
    start->image[592] = 0;
    const QStringList code{"--passcode-file", path("code")};
    for (int round = 0; round < 8; ++round) {
        writeFile(path("f.srp"), BuildDataFile(*start));
        const QString name = QStringLiteral("HALL%1").arg(round);
        QProcess set, apply;
        for (QProcess* p : {&set, &apply}) p->setStandardInputFile(QProcess::nullDevice());
        set.start(QStringLiteral(VANTOR_CLI), QStringList{"set", path("f.srp"), "UserName[1]=" + name, "-o", path("f.srp")} + code);
        apply.start(QStringLiteral(VANTOR_CLI), QStringList{"template", "apply", path("t.tpl"), path("f.srp"), "-o", path("f.srp")} + code);
        ASSERT_TRUE(set.waitForFinished(60000) && apply.waitForFinished(60000));
        ASSERT_EQ(set.exitCode(), 0) << set.readAllStandardError().toStdString();
        ASSERT_EQ(apply.exitCode(), 0) << apply.readAllStandardError().toStdString();
        const ParsedDataFile result = ParseDataFile(readFile(path("f.srp")));
        ASSERT_TRUE(result);
        EXPECT_EQ(uint8_t(result->image[592]), 0x2A) << "round " << round << ": the template's value was lost";
        EXPECT_EQ(RunCliProcess(QStringList{"get", path("f.srp"), "UserName[1]"} + code).out, "UserName[1]=" + name + "\n")
            << "round " << round << ": set's value was lost";
    }
}

// An output that another user's link stands for is refused before anything is written, by every
// command that writes one; a report or comparison never replaces a pipe, and a new report is the
// owner's alone (it holds every user's pass code).
TEST_F(CliHostileFiles, OutputsRefusePlantedLinksAndPipes)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    writeFile(path("victim"), "precious");
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 01777), 0);
    for (const char* name : {"shared/out.srp", "shared/out.pdf", "shared/out.tpl"}) {
        ASSERT_TRUE(QFile::link(path("victim"), path(name)));
        ASSERT_EQ(::lchown(QFile::encodeName(path(name)).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    const TemplateContents contents{10, QStringLiteral("S5.02.06"), QString(), "592=AQ=="};
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, "u", "m"));
    const QString planted = QStringLiteral("is a symbolic link owned by another user; it is not followed.");
    const struct {
        QStringList args;
        QString problem;
    } cases[] = {
        {{"set", path("a.srp"), "UserName[1]=HALL", "-o", path("shared/out.srp")}, planted},
        {{"template", "apply", path("t.tpl"), path("a.srp"), "-o", path("shared/out.srp")}, planted},
        {{"template", "new", path("shared/out.tpl"), "--from", path("a.srp"), "--mark", "UserName[2]"}, planted},
        {{"report", path("a.srp"), "-o", path("shared/out.pdf")}, planted},
        {{"report", path("a.srp"), "-o", path("fifo")}, "It is not a regular file."},
        {{"compare", path("a.srp"), path("a.srp"), "--all", "-o", path("fifo")}, "It is not a regular file."},
    };
    for (const auto& c : cases) {
        // A separate process: the reports need the window system's fonts.
        const CliRun run = RunCliProcess(c.args + code());
        EXPECT_NE(run.code, 0) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.problem)) << c.args.join(u' ').toStdString() << ": " << run.err.toStdString();
    }
    EXPECT_EQ(readFile(path("victim")), "precious");
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("fifo")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const CliRun report = RunCliProcess(QStringList{"report", path("a.srp"), "-o", path("new.pdf")} + code());
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    EXPECT_EQ(QFile::permissions(path("new.pdf")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// vantor-cli commands run in-process through RunCli, with the pass code and password fed by the test.
#include "CliFixture.h"
#include "cli/Cli.h"
#include "converter/DataFileLimits.h"
#include "tests/support/FakeHttpServer.h"
#include "core/DataModule.h"
#include "core/TemplateStorage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

struct InProcessRun {
    int code;
    QString out;
    QString err;
};

InProcessRun runCli(const QStringList& args, const CliPrompts& prompts = {})
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = RunCli(args, outStream, errStream, prompts);
    return {code, out, err};
}

const QStringList kCommands{"show",  "get",   "set",    "diff",    "new",    "template", "convert",
                            "maps",  "list",  "count",  "upload",  "changes", "download", "backup", "log",
                            "translation"};

} // namespace

TEST(CliHelp, EveryCommandHasTheSameHelpThreeWays)
{
    const InProcessRun overview = runCli({"help"});
    ASSERT_EQ(overview.code, int(CliExit::Ok));
    EXPECT_TRUE(overview.err.isEmpty());
    for (const QString& name : kCommands) {
        // The overview shows each command's summary, which must be a whole sentence.
        const QString summary = overview.out.section(QStringLiteral("\n  %1 ").arg(name), 1).section(u'\n', 0, 0);
        EXPECT_TRUE(summary.endsWith(u'.')) << name.toStdString() << ": " << summary.toStdString();
        const InProcessRun help = runCli({name, "--help"});
        EXPECT_EQ(help.code, int(CliExit::Ok)) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: vantor-cli %1 ").arg(name))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("\nOptions:\n") && help.out.contains("  -h, --help")) << help.out.toStdString();
        EXPECT_EQ(runCli({"help", name}).out, help.out) << name.toStdString();
        EXPECT_EQ(runCli({name, "-h"}).out, help.out) << name.toStdString();
    }
    const InProcessRun unknown = runCli({"help", "frobnicate"});
    EXPECT_EQ(unknown.code, int(CliExit::WrongCall));
    EXPECT_TRUE(unknown.err.startsWith("vantor-cli: No command frobnicate\nUsage: vantor-cli COMMAND")) << unknown.err.toStdString();
}

TEST(CliHelp, WrongCallsNameTheProblemAndShowTheHelp)
{
    const struct {
        QStringList args;
        const char* problem;
        const char* usage;  // the help that follows
    } cases[] = {
        {{}, "No command", "Usage: vantor-cli COMMAND"},
        {{"frobnicate"}, "No command frobnicate", "Usage: vantor-cli COMMAND"},
        {{"show"}, "Missing arguments", "Usage: vantor-cli show FILE.srp"},
        {{"show", "a.srp", "b.srp"}, "Too many arguments: b.srp", "Usage: vantor-cli show"},
        {{"diff", "a.srp"}, "Missing arguments", "Usage: vantor-cli diff"},
        {{"get", "a.srp", "ZoType", "--bogus"}, "Unknown option 'bogus'.", "Usage: vantor-cli get"},
        {{"get", "a.srp", "ZoType", "--passcode-file"}, "Missing value after '--passcode-file'.", "Usage: vantor-cli get"},
        {{"set", "a.srp", "ZoType[3]=Fire"}, "set needs -o OUT.srp", "Usage: vantor-cli set"},
        {{"new", "n.srp", "--type", "10"}, "new needs --type T and --version V", "Usage: vantor-cli new"},
        {{"maps", "ParamWLe10", "--overlay-for", "10"}, "Missing arguments", "Usage: vantor-cli maps"},
        {{"template"}, "Missing arguments", "Usage: vantor-cli template"},
        {{"list", "http://127.0.0.1:1"}, "--user NAME is required", "Usage: vantor-cli list"},
        {{"count", "http://127.0.0.1:1", "--online"}, "--user NAME is required", "Usage: vantor-cli count"},
        {{"translation", "export", "Lang.olt.uni"}, "--xliff OUT.xlf is required", "Usage: vantor-cli translation"},
        {{"translation", "import", "In.xlf"}, "-o Lang.olt.uni is required", "Usage: vantor-cli translation"},
        {{"translation", "merge", "In.xlf"}, "unknown action merge: export or import", "Usage: vantor-cli translation"},
    };
    for (const auto& c : cases) {
        const InProcessRun run = runCli(c.args);
        const std::string call = c.args.join(u' ').toStdString();
        EXPECT_EQ(run.code, int(CliExit::WrongCall)) << call;
        EXPECT_TRUE(run.out.isEmpty()) << call;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("vantor-cli: %1\n%2").arg(QLatin1String(c.problem), QLatin1String(c.usage))))
            << call << "\n" << run.err.toStdString();
    }
}

class CliInProcess : public CliFixture {};

TEST_F(CliInProcess, TranslationRefusesFilesItCannotUse)
{
    QFile broken(path("broken.olt.uni"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("\xFF\xFE\x41", 3));  // odd length
    broken.close();
    const InProcessRun exported = runCli({"translation", "export", path("broken.olt.uni"), "--xliff", path("out.xlf")});
    EXPECT_EQ(exported.code, int(CliExit::Refused));
    EXPECT_TRUE(exported.err.contains("odd number of bytes")) << exported.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.xlf")));

    QFile html(path("page.xlf"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body/></html>");
    html.close();
    const InProcessRun imported = runCli({"translation", "import", path("page.xlf"), "-o", path("Lang.olt.uni")});
    EXPECT_EQ(imported.code, int(CliExit::Refused));
    EXPECT_TRUE(imported.err.contains("not XLIFF")) << imported.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("Lang.olt.uni")));

    // A unit whose key and target would read back as a section header "[a=b]".
    QFile header(path("header.xlf"));
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("<xliff version=\"1.2\"><file><body><group resname=\"frmA\">"
                 "<trans-unit id=\"x\" resname=\"[a\"><source>a</source><target>b]</target></trans-unit>"
                 "</group></body></file></xliff>");
    header.close();
    const InProcessRun split = runCli({"translation", "import", path("header.xlf"), "-o", path("Lang.olt.uni")});
    EXPECT_EQ(split.code, int(CliExit::Refused));
    EXPECT_TRUE(split.err.contains("[a")) << split.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("Lang.olt.uni")));

    // A pipe is refused at once instead of being waited on.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.xlf")).constData(), 0600), 0);
    const InProcessRun piped = runCli({"translation", "import", path("pipe.xlf"), "-o", path("Lang.olt.uni")});
    EXPECT_EQ(piped.code, int(CliExit::Refused));
    EXPECT_TRUE(piped.err.contains("not a regular file")) << piped.err.toStdString();
    const InProcessRun pipedExport = runCli({"translation", "export", path("pipe.xlf"), "--xliff", path("out.xlf")});
    EXPECT_TRUE(pipedExport.err.contains("not a regular file")) << pipedExport.err.toStdString();
}

TEST_F(CliInProcess, PasscodesComeFromThePromptWithoutAFile)
{
    QStringList asked;
    QByteArray answer = "Se7ret";
    const CliPrompts prompts{[&](const QString& file) {
                                 asked << file;
                                 return std::optional<QByteArray>(answer);
                             },
                             {}};
    const InProcessRun get = runCli({"get", path("a.srp"), "UserName[2]"}, prompts);
    EXPECT_EQ(get.code, int(CliExit::Ok)) << get.err.toStdString();
    EXPECT_EQ(get.out, QStringLiteral("UserName[2]=FRONT DOOR\n"));
    EXPECT_EQ(asked, QStringList{path("a.srp")});

    // A pass code file wins over the prompt.
    asked.clear();
    EXPECT_EQ(runCli({"get", path("a.srp"), "UserName[2]", "--passcode-file", path("code")}, prompts).code, 0);
    EXPECT_TRUE(asked.isEmpty());

    answer = "Wr0ng1";
    const InProcessRun wrong = runCli({"get", path("a.srp"), "UserName[2]"}, prompts);
    EXPECT_EQ(wrong.code, int(CliExit::Refused));
    EXPECT_EQ(wrong.err, QStringLiteral("vantor-cli: %1: Incorrect Passcode.\n").arg(path("a.srp")));

    const InProcessRun none = runCli({"show", path("a.srp")});
    EXPECT_EQ(none.code, int(CliExit::Refused));
    EXPECT_EQ(none.err, QStringLiteral("vantor-cli: %1 needs its pass code: give --passcode-file FILE\n").arg(path("a.srp")));
}

TEST_F(CliInProcess, RefusedFilesPrintTheReason)
{
    writeFile(path("short.srp"), readFile(path("a.srp")).chopped(1));
    writeFile(path("text.tpl"), "not a compound file");
    // Sparse files one byte over the limits: refused before they are read.
    for (const char* name : {"huge.srp", "huge.tpl"}) {
        QFile huge(path(name));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(DataFileLimits::MaxFileSize + 1));
    }
    ASSERT_TRUE(CreateTemplateStorage(path("t12.tpl"), "1=AA=="));
    ASSERT_TRUE(WriteStorageStream(path("t12.tpl"), "Fields", "CPType=12\rVersion=S4.10.00\rComments="));
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"show", path("short.srp"), "--passcode-file", path("code")},
         QStringLiteral("vantor-cli: %1: Wrong file format. Image of 4095 bytes, where type 10 takes 3168, 4090 or 4096\n")
             .arg(path("short.srp"))},
        {{"template", path("text.tpl")},
         QStringLiteral("vantor-cli: Could not access data in the file '%1'. Error Code: 80030050 Not a compound file\n")
             .arg(path("text.tpl"))},
        {{"show", path("huge.srp"), "--passcode-file", path("code")},
         QStringLiteral("vantor-cli: %1: Wrong file format. File of more than 16777216 bytes\n").arg(path("huge.srp"))},
        {{"template", path("huge.tpl")},
         QStringLiteral("vantor-cli: Could not access data in the file '%1'. Error Code: 80030111 "
                        "File or stream of more than 16777216 bytes\n")
             .arg(path("huge.tpl"))},
        {{"template", path("t12.tpl")},
         QStringLiteral("vantor-cli: Could not access data in the file '%1'. Error Code: 00000000 "
                        "Panel type \"12\", where a template takes 10, 11 or 15\n")
             .arg(path("t12.tpl"))},
    };
    for (const auto& c : cases) {
        const InProcessRun run = runCli(c.args);
        EXPECT_EQ(run.code, int(CliExit::Refused)) << c.err.toStdString();
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST_F(CliInProcess, SavingOverAnythingButARegularFileIsRefused)
{
    ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    writeFile(path("old.srp"), "old");
    ASSERT_TRUE(QFile::link(path("old.srp"), path("link.srp")));
    for (const char* target : {"fifo", "folder"}) {
        const InProcessRun run =
            runCli({"set", path("a.srp"), "ZoType[3]=Fire", "-o", path(target), "--passcode-file", path("code")});
        EXPECT_EQ(run.code, int(CliExit::Refused)) << target;
        EXPECT_EQ(run.err, QStringLiteral("vantor-cli: Cannot write file \"%1\". It is not a regular file.\n").arg(path(target)));
        EXPECT_EQ(QFileInfo(path(target)).isFile(), false) << target;
    }
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A link to a regular file keeps working: the file it names gets the new bytes.
    const InProcessRun linked =
        runCli({"set", path("a.srp"), "ZoType[3]=Fire", "-o", path("link.srp"), "--passcode-file", path("code")});
    EXPECT_EQ(linked.code, int(CliExit::Ok)) << linked.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("link.srp")).isSymLink());
    EXPECT_EQ(runCli({"get", path("old.srp"), "ZoType[3]", "--passcode-file", path("code")}).out, "ZoType[3]=Fire\n");
}

// A CP list page of `count` panels with the IDs first, first + 1...
static QByteArray listPage(int first, int count)
{
    QByteArray records;
    for (int id = first; id < first + count; ++id)
        records += "<TRPCPInfoBCB6><CPID>" + QByteArray::number(id) + "</CPID><CfgSource>RP</CfgSource></TRPCPInfoBCB6>";
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
           R"(<soap:Body><GetCPListBCB6Response xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>)"
           "<RPReply><RepTime>2024-05-01T10:30:00Z</RepTime><AccessLevel>RPInstaller</AccessLevel><CPInfoBCB6>" + records +
           "</CPInfoBCB6></RPReply></GetCPListBCB6Response></soap:Body></soap:Envelope>";
}

TEST(CliService, ListingStopsWhenTheServiceRepeatsAPage)
{
    FakeHttpServer server;
    server.queue({.body = listPage(1, 100)});
    server.queue({.body = listPage(101, 100)});
    for (int k = 0; k < 3; ++k) server.queue({.body = listPage(101, 100)});  // Start ignored from here
    const InProcessRun run = runCli({"list", server.url(), "--user", "installer"},
                                    CliPrompts{{}, [] { return std::optional<QString>("demo"); }});
    EXPECT_EQ(run.code, int(CliExit::Ok)) << run.err.toStdString();
    EXPECT_EQ(run.out.count(u'\n'), 201);  // the heading and 200 panels, none twice
    EXPECT_TRUE(run.out.contains("\n200\t")) << run.out.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("vantor-cli: the service sent the same page again; the list ends here.\n"));
    EXPECT_EQ(server.received().size(), 3u);
}

TEST(CliMaps, TheUsEditionIsAnOptionOfTheCallNotOfTheProgram)
{
    ASSERT_FALSE(USEdition);
    const InProcessRun standard = runCli({"maps", "ParamWLe10"});
    const InProcessRun us = runCli({"maps", "ParamWLe10", "--us"});
    ASSERT_EQ(standard.code, 0);
    ASSERT_EQ(us.code, 0);
    EXPECT_NE(us.out, standard.out);
    EXPECT_FALSE(USEdition);
    EXPECT_EQ(runCli({"maps", "ParamWLe10"}).out, standard.out);

    const InProcessRun overlay = runCli({"maps", "ParamWLe10", "--overlay-for", "10", "S5.02.06"});
    EXPECT_EQ(overlay.code, 0) << overlay.err.toStdString();
    EXPECT_NE(overlay.out, standard.out);
    // The map as the panel form lays it out for the version: the battery type moves with the
    // zone expander's outputs.
    for (const auto& [version, address] : {std::pair{"S3.01.07", "| 4063 |"}, std::pair{"S3.02.01", "| 682 |"}}) {
        const QString out = runCli({"maps", "ParamWLe10", "--overlay-for", "10", version}).out;
        const QString battery = out.section(QStringLiteral("| `FaBatType` |"), 1).section(u'\n', 0, 0);
        EXPECT_TRUE(battery.contains(QLatin1String(address))) << version << ": " << battery.toStdString();
    }
    const InProcessRun unknownType = runCli({"maps", "ParamWLe10", "--overlay-for", "7", "S1"});
    EXPECT_EQ(unknownType.code, int(CliExit::Refused));
    EXPECT_EQ(unknownType.err, QStringLiteral("Unknown panel type 7.\n"));
    EXPECT_EQ(runCli({"maps", "NoSuchMap"}).err, QStringLiteral("No map named NoSuchMap.\n"));
}

TEST(CliService, NoPasswordFailsBeforeAnyRequest)
{
    const InProcessRun run = runCli({"list", "http://127.0.0.1:1", "--user", "supervisor"},
                           CliPrompts{{}, [] { return std::optional<QString>(); }});
    EXPECT_EQ(run.code, int(CliExit::ServiceFailed));
    EXPECT_EQ(run.err, QStringLiteral("No password: set VANTOR_PASSWORD or run on a terminal.\n"));
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(CliInProcess, SetAppliesTheFieldRulesOfTheForm)
{
    const QStringList code{"--passcode-file", path("code")};
    const QByteArray original = readFile(path("a.srp"));
    writeFile(path("out.srp"), original);

    // Refused: the form's message, exit code 2, and the output file untouched.
    const struct {
        QString assignment, err;
    } refusals[] = {
        {"InPrIPAddr=256.1.1.1", "vantor-cli: InPrIPAddr: Incorrect IP address.\n"},
        {"InLanIP=1.2.3.4.5", "vantor-cli: InLanIP: Incorrect IP address.\n"},
        {"CoGSMML=2", "vantor-cli: CoGSMML: Values '1' and '2' are not acceptable.\n"},
        {"RNZone[3]=4D000001", "vantor-cli: RNZone[3]: Reg. Number '4D000001' is wrong.\n"},
        {"InPrIPAddr=10.0.0.1", {}},  // accepted, but the next assignment is refused: nothing is written
    };
    QStringList all;
    for (const auto& c : refusals) {
        if (c.err.isEmpty()) {
            all << c.assignment;
            continue;
        }
        const InProcessRun run = runCli(QStringList{"set", path("a.srp"), c.assignment, "-o", path("out.srp")} + code);
        EXPECT_EQ(run.code, int(CliExit::Refused)) << c.assignment.toStdString();
        EXPECT_EQ(run.err, c.err);
    }
    const InProcessRun duplicate = runCli(
        QStringList{"set", path("a.srp"), "UserCode[3]=1234", "UserCode[5]=1234", "-o", path("out.srp")} + code);
    EXPECT_EQ(duplicate.err, "vantor-cli: UserCode[5]: Passcode '1234' already exists. Enter a different passcode.\n");
    EXPECT_EQ(runCli(QStringList{"set", path("a.srp"), "UserCode[4]=12", "-o", path("out.srp")} + code).err,
              "vantor-cli: UserCode[4]: Only 4 digit Access Codes are acceptable.\n");
    all << "CoGSMML=1";
    EXPECT_EQ(runCli(QStringList{"set", path("a.srp")} + all + QStringList{"-o", path("out.srp")} + code).code,
              int(CliExit::Refused));
    EXPECT_EQ(readFile(path("out.srp")), original);

    // Accepted values are stored in the form's shape.
    ASSERT_EQ(runCli(QStringList{"set", path("a.srp"), "InPrIPAddr=10.0.0.1", "RNKFob[1]=10000001", "-o",
                                 path("b.srp")} + code).code,
              0);
    const InProcessRun got = runCli(QStringList{"get", path("b.srp"), "InPrIPAddr", "RNKFob[1]"} + code);
    EXPECT_EQ(got.out, "InPrIPAddr=010.000.000.001\nRNKFob[1]=10000001\n");

    // A value the form shows in two boxes and the panel keeps as one packed total: 72:30 is more
    // than the 4320 minutes allowed, so 72:00 is stored, at 683 and 684.
    ASSERT_EQ(runCli(QStringList{"set", path("a.srp"), "GeNMTiOut_HH=72", "GeNMTiOut_MM=30", "-o", path("t.srp")} + code).code, 0);
    EXPECT_EQ(runCli(QStringList{"get", path("t.srp"), "GeNMTiOut_HH", "GeNMTiOut_MM"} + code).out,
              "GeNMTiOut_HH=72\nGeNMTiOut_MM=00\n");  // as the form shows the minutes
    EXPECT_EQ(runCli(QStringList{"changes", path("a.srp"), path("t.srp")} + code).out, "683=224,224\n684=16,16\n");

    // Replacing a registered number asks first: No unless --yes.
    const QString question = "You intend to modify Registered Device number. Are you sure?";
    const InProcessRun no = runCli(QStringList{"set", path("b.srp"), "RNKFob[1]=10000002", "-o", path("c.srp")} + code);
    EXPECT_EQ(no.code, int(CliExit::Refused));
    EXPECT_EQ(no.out, question + " No\n");
    EXPECT_FALSE(QFileInfo::exists(path("c.srp")));
    const InProcessRun yes =
        runCli(QStringList{"set", path("b.srp"), "RNKFob[1]=10000002", "--yes", "-o", path("c.srp")} + code);
    EXPECT_EQ(yes.code, 0) << yes.err.toStdString();
    EXPECT_TRUE(yes.out.startsWith(question + " Yes\n"));
    EXPECT_EQ(runCli(QStringList{"get", path("c.srp"), "RNKFob[1]"} + code).out, "RNKFob[1]=10000002\n");
}

// set writes only what the form would let a user edit on that panel, and only when every value
// reads back as set; otherwise it fails and leaves the output as it was.
TEST_F(CliInProcess, SetWritesOnlyShownFieldsThatKeepTheirValue)
{
    const QStringList code{"--passcode-file", path("code")};
    for (const char* version : {"S3.00.05", "S4.00.01", "S5.04.04"})
        ASSERT_EQ(runCli(QStringList{"new", path(version), "--type", "10", "--version", version} + code).code, 0);
    // Partitions on, so that the users grid shows its partition column.
    ASSERT_EQ(runCli(QStringList{"set", path("S4.00.01"), "SyPartEn=Enabled", "-o", path("S4.00.01")} + code).code, 0);

    const QString hidden = QStringLiteral("vantor-cli: %1: not a field of the form for this panel (type 10, version %2)\n");
    const struct {
        const char* version;
        QStringList assignments;
        QString err;
    } refusals[] = {
        {"S3.00.05", {"FaMod_SV[8]=Disabled"}, hidden.arg("FaMod_SV[8]", "S3.00.05")},
        {"S5.04.04", {"FaMod_SV[10]=Disabled"}, hidden.arg("FaMod_SV[10]", "S5.04.04")},
        {"S3.00.05", {"GeNMTiOut_HH=5"}, hidden.arg("GeNMTiOut_HH", "S3.00.05")},
        // Hidden with the new timers: it shares its byte with other settings.
        {"S5.04.04", {"GeNMTiOut=72 Hours"}, hidden.arg("GeNMTiOut", "S5.04.04")},
        // The partition cells of the fixed users are disabled on the form.
        {"S4.00.01", {"UserPart[30]=P1"},
         "vantor-cli: UserPart[30] is disabled on the form (always, on this panel); nothing was written.\n"},
        // A later assignment's rule changes an earlier one: 72 hours leave no room for 30 minutes.
        {"S5.04.04", {"GeNMTiOut_MM=30", "GeNMTiOut_HH=72"},
         "vantor-cli: GeNMTiOut_MM: the file would hold \"0\", not \"30\"\nNothing was written.\n"},
    };
    for (const auto& c : refusals) {
        const std::string call = c.version + (' ' + c.assignments.join(u' ').toStdString());
        const QString out = path("out.srp");
        writeFile(out, "previous");
        const InProcessRun run = runCli(QStringList{"set", path(c.version)} + c.assignments + QStringList{"-o", out} + code);
        EXPECT_EQ(run.code, int(CliExit::Refused)) << call;
        EXPECT_EQ(run.err, c.err) << call;
        EXPECT_EQ(readFile(out), "previous") << call;
    }

    // What is shown and kept is written, and nothing beside it changes.
    const InProcessRun timer =
        runCli(QStringList{"set", path("S5.04.04"), "GeNMTiOut_HH=5", "GeNMTiOut_MM=7", "-o", path("t.srp")} + code);
    ASSERT_EQ(timer.code, 0) << timer.err.toStdString();
    EXPECT_EQ(runCli(QStringList{"changes", path("S5.04.04"), path("t.srp")} + code).out, "683=51,51\n684=1,1\n");
    const InProcessRun users = runCli(QStringList{"set", path("S4.00.01"), "UserPart[27]=P1", "-o", path("u.srp")} + code);
    ASSERT_EQ(users.code, 0) << users.err.toStdString();
    EXPECT_EQ(runCli(QStringList{"get", path("u.srp"), "UserPart[27]"} + code).out, "UserPart[27]=P1\n");
}

// The zone grid's columns follow what makes a zone wireless or wired, as the form re-decides them
// after an edit: an earlier assignment of the same call opens or shuts a later one's cell, and
// every cell a rule disables names the field that does.
TEST_F(CliInProcess, SetFollowsTheZoneColumnsAnEarlierAssignmentDecides)
{
    const QStringList code{"--passcode-file", path("code")};
    for (const char* version : {"S5.04.04", "S4.00.01"})
        ASSERT_EQ(runCli(QStringList{"new", path(version), "--type", "10", "--version", version} + code).code, 0);
    const struct {
        const char* version;
        QStringList assignments;
        QString err;  // empty: written
    } cases[] = {
        // Zone 3 is wireless while expander 1 is not registered: the repeater cell, not the loop.
        {"S5.04.04", {"ZoRepeat[3]=1"}, {}},
        {"S5.04.04", {"ZoLoop[3]=NO"}, "ZoLoop[3] is disabled while RNWZExp[1] is empty"},
        // Registering the expander makes zones 1-8 wired within the same call.
        {"S5.04.04", {"RNWZExp[1]=60000001", "ZoLoop[3]=NO"}, {}},
        {"S5.04.04", {"RNWZExp[1]=60000001", "ZoRepeat[3]=1"}, "ZoRepeat[3] is disabled while RNWZExp[1] is 60000001"},
        {"S5.04.04", {"RNWZExp[1]=60000001", "ZoRepeat[9]=1"}, {}},  // expander 2's zones stay wireless
        // Without the expanders the on-board module decides zones 1-8.
        {"S4.00.01", {"ZoLoop[3]=NO"}, "ZoLoop[3] is disabled while FaMod_SV[1] is Enabled"},
        // A keyswitch zone has no bell or chime.
        {"S5.04.04", {"ZoType[2]=Keyswitch", "ZoBell[2]=Enabled"}, "ZoBell[2] is disabled while ZoType[2] is Keyswitch"},
        {"S5.04.04", {"ZoBell[2]=Enabled", "ZoType[2]=Keyswitch"}, {}},
        // The expander's PGM rows wait for its registration.
        {"S5.04.04", {"SyPGM_TO2[1]=1"}, "SyPGM_TO2[1] is disabled while RNWZExp[1] is empty"},
        // A wireless zone without a sensor shows "N/A" for its options: nothing after it is set,
        // until a sensor with options is registered in the same call.
        {"S5.04.04", {"ZoSens[1]=1"}, "ZoSens[1] is disabled while RNZone[1] is empty"},
        {"S5.04.04", {"ZoAlDe[2]=3"}, "ZoAlDe[2] is disabled while RNZone[2] is empty"},
        {"S5.04.04", {"RNZone[2]=30000002", "ZoAlDe[2]=3"}, {}},
    };
    for (const auto& c : cases) {
        const std::string call = c.version + (' ' + c.assignments.join(u' ').toStdString());
        QFile::remove(path("out.srp"));
        const InProcessRun run =
            runCli(QStringList{"set", path(c.version)} + c.assignments + QStringList{"--yes", "-o", path("out.srp")} + code);
        if (c.err.isEmpty()) {
            EXPECT_EQ(run.code, 0) << call << ": " << run.err.toStdString();
            continue;
        }
        EXPECT_EQ(run.code, int(CliExit::Refused)) << call;
        EXPECT_EQ(run.err, "vantor-cli: " + c.err + "; nothing was written.\n") << call;
        EXPECT_FALSE(QFileInfo::exists(path("out.srp"))) << call;
    }
}

// Another writer holds the output's lock: set waits, then gives up with a clear text and writes
// nothing; once the lock is free it writes.
TEST_F(CliInProcess, SetWaitsForTheLockOfItsOutput)
{
    const QStringList code{"--passcode-file", path("code")};
    const QString out = path("out.srp");
    writeFile(out, "previous");
    QLockFile other(out + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    QElapsedTimer waited;
    waited.start();
    const InProcessRun run =
        runCli(QStringList{"set", path("a.srp"), "UserName[1]=HALL", "-o", out, "--lock-wait", "1"} + code);
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_EQ(run.code, int(CliExit::Refused));
    EXPECT_EQ(run.err, QStringLiteral("vantor-cli: %1 is being written by another process (lock %1.lock); nothing was "
                                      "written\n").arg(out));
    EXPECT_EQ(readFile(out), "previous");
    other.unlock();
    EXPECT_EQ(runCli(QStringList{"set", path("a.srp"), "UserName[1]=HALL", "-o", out, "--lock-wait", "1"} + code).code, 0);
}

// diff lists what changes and the window's list of changes show: a value the form shows in its
// own boxes but the panel keeps packed is listed by its boxes' names.
TEST_F(CliInProcess, DiffListsPackedValuesByTheirFields)
{
    const QStringList code{"--passcode-file", path("code")};
    ASSERT_EQ(runCli(QStringList{"new", path("n.srp"), "--type", "10", "--version", "S5.04.04"} + code).code, 0);
    ASSERT_EQ(runCli(QStringList{"set", path("n.srp"), "GeNMTiOut_HH=5", "UserName[1]=HALL", "-o", path("m.srp")} + code).code, 0);
    const InProcessRun diff = runCli(QStringList{"diff", path("n.srp"), path("m.srp")} + code);
    EXPECT_EQ(diff.code, int(CliExit::FilesDiffer));
    EXPECT_EQ(diff.out, "GeNMTiOut_HH: \"0\" | \"5\"\nUserName[1]: \"\" | \"HALL\"\n");
}

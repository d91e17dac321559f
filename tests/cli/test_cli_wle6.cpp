// vantor-cli on data files of panel types 6 and 11: the type 6/11 form's load, scratch values
// and field rules, run as a user would run the program.
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "params/PanelTypes.h"
#include "params/Parameter.h"

#include <QFile>
#include "CliProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A type-11 file ("p11.srp") and a type-6 file ("p6.srp"), pass code "Se7ret": keypad tone 1 is
// the only one on, the CP-01 option is 0, call attempts 1, 2 and 3 of the accounts.
class CliWLe6Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        write(ptWLess11, "S0.70.11", "p11.srp");
        write(ptWLess6, "S0.40.07", "p6.srp");
        QFile code(path("code"));
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("Se7ret\n");
        code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    void write(unsigned type, const char* version, const char* name)
    {
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        QObject owner;
        const ParamMapSet maps = CreateParamMaps(&owner, data);
        data.PanelType = type;
        data.PanelVersion = QLatin1String(version);
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096);
        uint8_t* b = data.ParData->Buffer();
        b[4064] = 0x10;
        b[88] = 0x12;
        b[89] = 0x30;
        WriteDataFile(data, path(name), "Se7ret", QStringLiteral("Site 6"), false);
    }

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    CliRun cli(QStringList args) const
    {
        for (QString& arg : args)
            if (arg.endsWith(".srp")) arg = path(arg.toLatin1().constData());
        if (args.first() != "maps") args << "--passcode-file" << path("code");
        return RunCliProcess(args);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CliWLe6Test, SetRefusesWhatTheFormRefuses)
{
    const struct {
        const char* file;
        QStringList assignments;
        QString message;
    } cases[] = {
        {"p11.srp", {"SyKPadTo1=Disabled"}, MessageText(84)},
        {"p11.srp", {"GeExTime[1]=44"}, "'44' is not a valid value"},  // CP-01 in force on a type-11 file
        {"p11.srp", {"SySDelay=50"}, "'50' is not a valid value"},
        {"p11.srp", {"IPAddr=1.2.3"}, MessageText(88)},
        {"p11.srp", {"InHTTPPort=8080"}, "Please check if parameter"},  // the reminder, without --yes
        {"p11.srp", {"CoEvGO1=Enabled", "SmsNoSuchRow=1"}, "No parameter SmsNoSuchRow"},
        {"p11.srp", {"CoSMSCe=123"}, "not a field of the form"},  // the SMS centre group is hidden
        {"p6.srp", {"SyKPadTo2=Enabled"}, "not a field of the form"},  // no keypad tones without CP-01
    };
    for (const auto& c : cases) {
        const CliRun run = cli(QStringList{"set", c.file} + c.assignments + QStringList{"-o", "out.srp"});
        EXPECT_EQ(run.code, 2) << c.assignments.join(' ').toStdString() << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.srp")));
    }
    // Where the form has no CP-01 limits the same values are taken.
    EXPECT_EQ(cli({"set", "p6.srp", "GeExTime[1]=44", "SySDelay=50", "-o", "out6.srp"}).code, 0);
}

// A field or cell the form shows disabled is refused with its reason, also when an earlier
// assignment of the same call disabled it; the same assignments pass where the form enables them.
TEST_F(CliWLe6Test, SetRefusesDisabledFieldsNamingWhatDisablesThem)
{
    {
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        data.PanelType = ptWLe10;
        data.PanelVersion = QStringLiteral("S5.02.06");
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096);
        WriteDataFile(data, path("p10.srp"), "Se7ret", QStringLiteral("Site 10"), false);
    }
    const struct {
        const char* file;
        QStringList assignments;
        QString message;  // empty: written
    } cases[] = {
        {"p11.srp", {"CoTel[1]=123"}, "CoTel[1] is disabled on the form (always, on this panel)"},
        {"p11.srp", {"CoTel[2]=123"}, "CoTel[2] is disabled on the form (always, on this panel)"},  // not "IL"
        {"p11.srp", {"CoAccount[1]=12345678"}, "CoAccount[1] is disabled on the form (always, on this panel)"},
        {"p11.srp", {"CoAcRet[1]=4"}, "CoAcRet[1] is disabled on the form (always, on this panel)"},
        {"p11.srp", {"SyBpEnID=Four Tones"}, "SyBpEnID is disabled while FaCP01 is "},  // CP-01 option 0
        {"p11.srp", {"SyCanAlarm=Disabled"}, "SyCanAlarm is disabled while FaCP01 is "},
        {"p11.srp", {"SyAW_Gl=Disabled", "SyAW_No=Disabled"}, "SyAW_No is disabled while SyAW_Gl is Disabled"},
        {"p10.srp", {"SyTrbTones=Disabled", "SyTeTrTo=Delay"}, "SyTeTrTo is disabled while SyTrbTones is Disabled"},
        {"p11.srp", {"CoAcRet[2]=4", "SyAW_No=Disabled"}, {}},
        {"p10.srp", {"SyTeTrTo=Delay", "SyTrbTones=Disabled"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignments.join(' ').toStdString());
        QFile::remove(path("out.srp"));
        const CliRun run = cli(QStringList{"set", c.file} + c.assignments + QStringList{"-o", "out.srp"});
        if (c.message.isEmpty()) {
            EXPECT_EQ(run.code, 0) << run.err.toStdString();
            continue;
        }
        EXPECT_EQ(run.code, 2) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.srp")));
    }

    // A file saved with the words switched off loads with them disabled; switching them on in
    // the same call lets a word be set.
    ASSERT_EQ(cli({"set", "p11.srp", "SyAW_Gl=Disabled", "-o", "off.srp"}).code, 0);
    const CliRun refused = cli({"set", "off.srp", "SyAW_Ho=Disabled", "-o", "out.srp"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains("SyAW_Ho is disabled while SyAW_Gl is Disabled")) << refused.err.toStdString();
    const CliRun taken = cli({"set", "off.srp", "SyAW_Gl=Enabled", "SyAW_Ho=Disabled", "-o", "on.srp"});
    EXPECT_EQ(taken.code, 0) << taken.err.toStdString();
    EXPECT_EQ(cli({"get", "on.srp", "SyAW_Ho"}).out, QStringLiteral("SyAW_Ho=Disabled\n"));
}

TEST_F(CliWLe6Test, SetGetDiffAndChangesOnTheForm)
{
    const CliRun get = cli({"get", "p11.srp", "CoAcRet", "IPAddr"});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    EXPECT_EQ(get.out, QStringLiteral("CoAcRet[1]=1\nCoAcRet[2]=2\nCoAcRet[3]=3\nIPAddr=\n"));

    const CliRun set = cli({"set", "p11.srp", "CoAcRet[3]=9", "IPAddr=192.168.1.5", "InHTTPPort=8080", "--yes", "-o",
                            "b.srp"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    const CliRun after = cli({"get", "b.srp", "CoAcRet", "IPAddr", "InHTTPPort", "ORVAFile"});
    EXPECT_EQ(after.out, QStringLiteral("CoAcRet[1]=1\nCoAcRet[2]=2\nCoAcRet[3]=9\nIPAddr=192.168.001.005\n"
                                        "InHTTPPort=08080\nORVAFile=\n"))
        << after.err.toStdString();

    const CliRun diff = cli({"diff", "p11.srp", "b.srp"});
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out, QStringLiteral("CoAcRet[3]: \"3\" | \"9\"\nIPAddr: \"\" | \"192.168.001.005\"\n"
                                       "InHTTPPort: \"\" | \"08080\"\n"))
        << diff.out.toStdString();

    // The call attempts of account 3 are the high nibble of byte 89; the address and the port
    // their own bytes.
    const CliRun changes = cli({"changes", "p11.srp", "b.srp"});
    EXPECT_EQ(changes.code, 1) << changes.err.toStdString();
    EXPECT_TRUE(changes.out.startsWith(QStringLiteral("89=144,240\n"))) << changes.out.toStdString();
    EXPECT_TRUE(changes.out.contains(QStringLiteral("3696=16\n"))) << changes.out.toStdString();
}

TEST_F(CliWLe6Test, MapsOverlayLaysOutParamWLess)
{
    const struct {
        const char* type;
        const char* version;
        const char* battery;
        const char* exitTimeLimits;
    } kinds[] = {{"11", "S0.70.11", "| 1547 |", "| 45 | 255 |"}, {"6", "S0.40.07", "| 4077 |", "|  | 255 |"}};
    for (const auto& k : kinds) {
        const CliRun run = cli({"maps", "ParamWLess", "--overlay-for", k.type, k.version});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QString battery = run.out.section(QStringLiteral("| `FaBatType` |"), 1).section(u'\n', 0, 0);
        EXPECT_TRUE(battery.contains(QLatin1String(k.battery))) << battery.toStdString();
        const QString exitTime = run.out.section(QStringLiteral("| `GeExTime` |"), 1).section(u'\n', 0, 0);
        EXPECT_TRUE(exitTime.contains(QLatin1String(k.exitTimeLimits))) << exitTime.toStdString();
    }
}

// Templates take only what the form takes: a mark of a hidden or disabled field is refused with
// its reason, and apply judges the target laid out with the whole template in it: a template that
// switches the alarm words on may set a word, one that only sets a word skips it and says so.
TEST_F(CliWLe6Test, TemplatesMarkAndApplyOnlyWhatTheFormTakes)
{
    ASSERT_EQ(cli({"set", "p11.srp", "SyAW_Gl=Disabled", "-o", "off.srp"}).code, 0);
    ASSERT_EQ(cli({"set", "p11.srp", "SyAW_No=Disabled", "-o", "on.srp"}).code, 0);
    const struct {
        const char* from;
        const char* mark;
        QString message;
    } refusals[] = {
        {"p11.srp", "CoSMSCe", "CoSMSCe is not shown on the form"},
        {"p11.srp", "CoTel[1]", "CoTel[1] is disabled on the form (always, on this panel)"},
        {"off.srp", "SyAW_No", "SyAW_No is disabled while SyAW_Gl is Disabled"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.mark);
        const CliRun run = cli({"template", "new", path("t.tpl"), "--from", r.from, "--mark", r.mark});
        EXPECT_EQ(run.code, 2) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(r.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("t.tpl")));
    }

    // Both the switch and the word: applied whole.
    ASSERT_EQ(cli({"template", "new", path("both.tpl"), "--from", "on.srp", "--mark", "SyAW_Gl", "--mark", "SyAW_No"}).code, 0);
    const CliRun both = cli({"template", "apply", path("both.tpl"), "off.srp", "-o", "both.srp"});
    EXPECT_EQ(both.code, 0) << both.out.toStdString() << both.err.toStdString();
    EXPECT_EQ(cli({"get", "both.srp", "SyAW_Gl", "SyAW_No"}).out, QStringLiteral("SyAW_Gl=Enabled\nSyAW_No=Disabled\n"));

    // The word alone, onto a target whose words are switched off: skipped and named.
    ASSERT_EQ(cli({"template", "new", path("word.tpl"), "--from", "on.srp", "--mark", "SyAW_No"}).code, 0);
    const CliRun word = cli({"template", "apply", path("word.tpl"), "off.srp", "-o", "word.srp"});
    EXPECT_EQ(word.code, 1);
    EXPECT_TRUE(word.out.contains("Skipped SyAW_No is disabled while SyAW_Gl is Disabled")) << word.out.toStdString();
    EXPECT_EQ(cli({"get", "word.srp", "SyAW_Gl", "SyAW_No"}).out, QStringLiteral("SyAW_Gl=Disabled\nSyAW_No=Enabled\n"));
}

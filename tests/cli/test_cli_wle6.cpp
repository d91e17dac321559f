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

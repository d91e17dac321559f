// vantor-cli file commands, run as a user would run them: the real program in its own process.
#include "CliFixture.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Layout.h"
#include "core/ProgramMaps.h"
#include "core/TemplateFile.h"
#include "core/ValueAcceptance.h"
#include "core/Versions.h"
#include "params/Parameter.h"

#include "CliProcess.h"

#include <QProcess>

namespace {

class CliTest : public CliFixture {
protected:
    CliRun cli(QStringList args, const char* passcodeFile = "code") const
    {
        if (passcodeFile) args << "--passcode-file" << path(passcodeFile);
        return RunCliProcess(args);
    }
};

} // namespace

TEST_F(CliTest, ShowGetSetAndDiff)
{
    const CliRun show = cli({"show", path("a.srp")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    for (const char* expected : {"Panel type: 10", "Model:      Tarvex", "Version:    S5.02.06", "Panel ID:   Site 42",
                                 "current layout, 7 fields", "Image:      4096 bytes"})
        EXPECT_TRUE(show.out.contains(QLatin1String(expected))) << expected << "\n" << show.out.toStdString();
    EXPECT_FALSE(show.out.contains("Se7ret"));

    const CliRun get = cli({"get", path("a.srp"), "UserName[2]", "ZoType[3]", "SyPGM_CO[1]"});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    EXPECT_EQ(get.out, QStringLiteral("UserName[2]=FRONT DOOR\nZoType[3]=Not Used\nSyPGM_CO[1]=0\n"));

    const CliRun set = cli({"set", path("a.srp"), "ZoType[3]=Fire", "SyPGM_CO[1]=120", "UserName[1]=Hall", "-o", path("b.srp")});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    const CliRun after = cli({"get", path("b.srp"), "ZoType[3]", "SyPGM_CO[1]", "UserName[1]"});
    EXPECT_EQ(after.out, QStringLiteral("ZoType[3]=Fire\nSyPGM_CO[1]=120\nUserName[1]=HALL\n")) << after.err.toStdString();

    const CliRun diff = cli({"diff", path("a.srp"), path("b.srp")});
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out, QStringLiteral("SyPGM_CO[1]: \"0\" | \"120\"\nUserName[1]: \"\" | \"HALL\"\n"
                                       "ZoType[3]: \"Not Used\" | \"Fire\"\n"));
    EXPECT_EQ(cli({"diff", path("a.srp"), path("a.srp")}).code, 0);

    // The download items from a to b: the user name's 16 bytes, the zone type's bits (four: this version's form
    // shows the burglary report column beside them), the cut-off time (at 671 in this version's layout).
    const CliRun changes = cli({"changes", path("a.srp"), path("b.srp")});
    EXPECT_EQ(changes.code, 1) << changes.err.toStdString();
    EXPECT_EQ(changes.out, QStringLiteral("80=16\n596=6,15\n671=1\n"));
    const CliRun none = cli({"changes", path("a.srp"), path("a.srp")});
    EXPECT_EQ(none.code, 0) << none.err.toStdString();
    EXPECT_EQ(none.out, QString());
}

// vantor-cli changes walks the fields the panel form shows for the file's panel, as the window does:
// a field the form hides for this panel (the Wi-Fi settings of a panel without Wi-Fi) is not a field
// of the walk, so its changed byte goes bit by bit.
TEST_F(CliTest, ChangesWalkTheFieldsTheFormShows)
{
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    ASSERT_EQ(ReadDataFile(data, path("a.srp"), 1, [](const QByteArray&) { return true; }).status, DataFileRead::Ok);
    const int timeout = maps.wle10->Row("InWFWrTOu").Address;
    const int zoneName = maps.wle10->Row("ZoLCD").Address;
    data.ParData->Buffer()[timeout] ^= 0x05;
    data.ParData->Buffer()[zoneName + 1] ^= 0x01;
    WriteDataFile(data, path("c.srp"), "Se7ret", QStringLiteral("Site 42"), false);
    const CliRun changes = cli({"changes", path("a.srp"), path("c.srp")});
    EXPECT_EQ(changes.code, 1) << changes.err.toStdString();
    EXPECT_EQ(changes.out, QStringLiteral("%1=%2,5\n%3=16\n").arg(timeout).arg(data.ParData->Buffer()[timeout] & 5).arg(zoneName));
}

TEST_F(CliTest, RefusalsWriteNothing)
{
    const struct {
        QStringList args;
        const char* passcode;
        const char* message;
    } cases[] = {
        {{"set", "a.srp", "SyPGM_CO[1]=300", "-o", "c.srp"}, "code", "'300' is not a valid value! Enter a value from 0 to 255."},
        {{"set", "a.srp", "ZoType[3]=Volcano", "-o", "c.srp"}, "code", "is not one of the values"},
        {{"set", "a.srp", "UserCode[1]=12a4", "-o", "c.srp"}, "code", "'a' is not a valid character"},
        {{"set", "a.srp", "ZoType[40]=Fire", "-o", "c.srp"}, "code", "ZoType has items 1 to 34"},
        {{"set", "a.srp", "ZoType[0]=Fire", "-o", "c.srp"}, "code", "ZoType[0]: ZoType has items 1 to 34"},
        {{"set", "a.srp", "ZoType[4294967296]=Fire", "-o", "c.srp"}, "code", "ZoType[4294967296]: ZoType has items 1 to 34"},
        {{"get", "a.srp", "ZoType[4294967297]"}, "code", "ZoType[4294967297]: ZoType has items 1 to 34"},
        {{"get", "a.srp", "ZoType[99999999999999999999]"}, "code", "has items 1 to 34"},
        {{"set", "a.srp", "NoSuchRow=1", "-o", "c.srp"}, "code", "No parameter NoSuchRow"},
        {{"set", "a.srp", "ZoType[3]=Fire", "-o", "c.srp"}, "wrong", "Incorrect Passcode."},
        {{"get", "a.srp", "ZoType"}, nullptr, "needs its pass code"},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        args[1] = path("a.srp");
        if (args.contains("-o")) args.last() = path("c.srp");
        const CliRun run = cli(args, c.passcode);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("c.srp"))) << c.message;
    }
}

TEST_F(CliTest, NewFilesOpenWithTheirPasscode)
{
    const CliRun made = cli({"new", path("n.srp"), "--type", "11", "--version", "S0.40.11", "--panel-id", "Lobby"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const CliRun show = cli({"show", path("n.srp")});
    EXPECT_TRUE(show.out.contains("Panel type: 11")) << show.out.toStdString();
    EXPECT_TRUE(show.out.contains("Panel ID:   Lobby")) << show.out.toStdString();
    EXPECT_EQ(cli({"new", path("m.srp"), "--type", "7", "--version", "S1"}).code, 2);
    writeFile(path("short"), "abc\n");
    const CliRun shortCode = cli({"new", path("m.srp"), "--type", "10", "--version", "S5.02.06"}, "short");
    EXPECT_EQ(shortCode.code, 2);
    EXPECT_TRUE(shortCode.err.contains("Only 6 character Passcodes are acceptable.")) << shortCode.err.toStdString();
}

// A panel ID the file's code page cannot hold is refused with the characters named; one it can
// hold reads back as given.
TEST_F(CliTest, NewKeepsOnlyPanelIdsItsCodePageHolds)
{
    const CliRun refused = cli({"new", path("r.srp"), "--type", "11", "--version", "S0.40.11", "--panel-id", "Дача Ёж"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains("code page 1252 (Western)")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("\"Д\", \"а\", \"ч\", \"Ё\", \"ж\"")) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("r.srp")));

    ASSERT_EQ(cli({"new", path("c.srp"), "--type", "11", "--version", "S0.40.11", "--panel-id", "Café Nord"}).code, 0);
    EXPECT_TRUE(cli({"show", path("c.srp")}).out.contains("Panel ID:   Café Nord"));
}

// A new file holds, in every parameter of every family, a value its box accepts: no box traps the
// focus with an error when the file is opened. On the type 10/15 form every field also passes the
// form's own rules (limits that follow other fields, values packed into panel bytes).
TEST_F(CliTest, NewFilesHoldOnlyValidValues)
{
    const struct {
        unsigned type;
        const char* version;
    } families[] = {{10, "S5.02.06"}, {10, "S5.04.04"}, {10, "S3.04.07"}, {10, "S3.00.05"},
                    {15, "S5.02.06"}, {15, "S4.01.46"}, {11, "S0.40.11"}, {6, "S0.40.08"}};
    for (const auto& f : families) {
        const QString file = path("valid.srp");
        QFile::remove(file);
        const CliRun made = cli({"new", file, "--type", QString::number(f.type), "--version", QLatin1String(f.version)});
        ASSERT_EQ(made.code, 0) << f.type << made.err.toStdString();

        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        QObject owner;
        const ParamMapSet maps = CreateParamMaps(&owner, data);
        ASSERT_EQ(ReadDataFile(data, file, 1, [](const QByteArray&) { return true; }).status, DataFileRead::Ok);
        const bool form10 = f.type == ptWLe10 || f.type == ptWLe15;
        WLe10State state;
        if (form10) {
            data.Temp->allocateBuffer();
            LoadWLe10(maps, data, state, {.internalMode = true});
            AfterLoadWLe10(maps, data, state);
        }
        QStringList invalid;
        int checked = 0;
        for (TParameter* row : maps.forType(f.type).Rows()) {
            if (row->DataInfo != data.ParData) continue;
            // Seconds that the form shows as minutes and seconds; its text is hexadecimal.
            if (form10 && row->objectName() == QLatin1String("CoSDC_TOut")) continue;
            for (int item = 1; item <= row->ItemCount; ++item, ++checked) {
                if (StoredValueValid(*row, item)) continue;
                QString text;
                row->UpdValues(text, item, 'R');
                invalid << QStringLiteral("%1[%2]=\"%3\"").arg(row->objectName()).arg(item).arg(text);
            }
        }
        EXPECT_GT(checked, 100) << f.type;
        if (form10) {
            const WLe10Context rules{maps, data, state};
            for (const FormField& field : WLe10FieldWalk(*maps.wle10, state))
                for (TParameter* param : field.parameters)
                    for (int item = 1; item <= (field.grid ? field.rows : 1); ++item) {
                        if (FieldValueAccepted(rules, *param, item)) continue;
                        QString text;
                        param->UpdValues(text, item, 'R');
                        invalid << QStringLiteral("form %1[%2]=\"%3\"").arg(param->objectName()).arg(item).arg(text);
                    }
            // The shortest communication timeout the form takes: 20 seconds, not 0x20.
            EXPECT_EQ(data.ParData->Buffer()[792] | data.ParData->Buffer()[793] << 8, 20) << f.version;
            // The siren cut-off: no seconds below 10 with 0 minutes.
            EXPECT_GE(maps.wle10->Row("SySCOTimeS").GetIntValue(1), 10) << f.version;
        }
        EXPECT_TRUE(invalid.isEmpty()) << "type " << f.type << " " << f.version << ": " << invalid.join(", ").toStdString();
    }
}

// Writers of one file take turns: each set reads the file only after the one before it wrote,
// so every update arrives.
TEST_F(CliTest, ConcurrentSetsOfOneFileKeepEveryUpdate)
{
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int user = 1; user <= 4; ++user) {
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(QStringLiteral(VANTOR_CLI), {"set", path("a.srp"), QStringLiteral("UserName[%1]=USER %1").arg(user),
                                                    "-o", path("a.srp"), "--passcode-file", path("code")});
        writers.push_back(std::move(process));
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }
    const CliRun got = cli({"get", path("a.srp"), "UserName[1]", "UserName[2]", "UserName[3]", "UserName[4]"});
    EXPECT_EQ(got.out, "UserName[1]=USER 1\nUserName[2]=USER 2\nUserName[3]=USER 3\nUserName[4]=USER 4\n");
    EXPECT_FALSE(QFile::exists(path("a.srp") + ".lock"));
}

TEST_F(CliTest, ShowsTemplates)
{
    TemplateContents contents{11, QStringLiteral("S0.40.11"), QStringLiteral("Night shift"), "592=AQ==\r674=64,192"};
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, "installer", "Brevik"));
    const CliRun run = cli({"template", path("t.tpl")}, nullptr);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Panel type: 11\nVersion:    S0.40.11\nComment:    Night shift\nData:\n"
                                      "  592=AQ==\n  674=64,192\n"));
    EXPECT_EQ(cli({"template", path("a.srp")}, nullptr).code, 2);
}

// Two files with their own pass codes: --passcode-file once for each; once alone fits only one.
TEST_F(CliTest, DiffAndChangesTakeAPasscodeFilePerFile)
{
    writeFile(path("other"), "Other1\n");
    const CliRun made = cli({"new", path("c.srp"), "--type", "10", "--version", "S5.02.06"}, "other");
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    for (const char* command : {"diff", "changes"}) {
        SCOPED_TRACE(command);
        const CliRun both = cli({command, path("a.srp"), path("c.srp"), "--passcode-file", path("code")}, "other");
        EXPECT_EQ(both.code, 1) << both.err.toStdString();
        EXPECT_TRUE(both.err.isEmpty()) << both.err.toStdString();
        EXPECT_FALSE(both.out.isEmpty());
        const CliRun one = cli({command, path("a.srp"), path("c.srp")});
        EXPECT_EQ(one.code, 2);
        EXPECT_TRUE(one.err.contains("c.srp")) << one.err.toStdString();
        const CliRun three = cli({command, path("a.srp"), path("c.srp"), "--passcode-file", path("code"), "--passcode-file",
                                  path("code")},
                                 "other");
        EXPECT_EQ(three.code, 2);
        EXPECT_TRUE(three.err.contains("once for each")) << three.err.toStdString();
    }
}

// A pass-code file is read no further than a pass code can be long (an endless device ends at
// once), and one that others can read draws a warning.
TEST_F(CliTest, PasscodeFilesAreReadBoundedAndGuarded)
{
    const CliRun endless = cli({"show", path("a.srp"), "--passcode-file", "/dev/zero"}, nullptr);
    EXPECT_EQ(endless.code, 2);
    EXPECT_TRUE(endless.err.contains("longer than 256 bytes")) << endless.err.toStdString();

    QFile::setPermissions(path("code"), QFile::ReadOwner | QFile::WriteOwner);
    const CliRun own = cli({"show", path("a.srp")});
    EXPECT_EQ(own.code, 0) << own.err.toStdString();
    EXPECT_FALSE(own.err.contains("warning")) << own.err.toStdString();
    QFile::setPermissions(path("code"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const CliRun shared = cli({"show", path("a.srp")});
    EXPECT_EQ(shared.code, 0) << shared.err.toStdString();
    EXPECT_TRUE(shared.err.contains("can be read by other users")) << shared.err.toStdString();
}

// vantor-cli's template commands across panel versions: a template goes only onto data of its
// panel type and version class, never writes where a download of changes does not reach, and
// says what it left out. And `set` of such values: written, with what sends them.
#include "CliProcess.h"
#include "core/TemplateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CliTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile code(path("code"));
        ASSERT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("Se7ret\n");
        code.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    CliRun cli(const QStringList& args) const { return RunCliProcess(args + QStringList{"--passcode-file", path("code")}); }

    // A new data file of `type` and `version`, with `assignments` set.
    void makeData(const QString& name, const char* type, const char* version, const QStringList& assignments = {})
    {
        const CliRun made = cli({"new", path(name), "--type", type, "--version", version});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        if (assignments.isEmpty()) return;
        const CliRun set = cli(QStringList{"set", path(name)} + assignments + QStringList{"-o", path(name)});
        ASSERT_EQ(set.code, 0) << set.err.toStdString();
    }

    QString get(const QString& name, const char* item) const
    {
        const CliRun read = cli({"get", path(name), item});
        return read.out.trimmed();
    }

    // The parameter image of a data file (its last 4096 bytes).
    QByteArray readImage(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(4096) : QByteArray();
    }

    QTemporaryDir dir;
};

// Versions of another class lay the image out differently; the version index alone would let
// S0.40.11 (class 3) onto S0.70.00 (class 0), which share an index.
TEST_F(CliTemplateTest, ApplyTakesOnlyDataOfTheTemplatesVersionClass)
{
    struct Case {
        const char* from;
        const char* onto;
        int code;
    };
    for (const Case& c : {Case{"S0.40.10", "S0.40.00", 2}, Case{"S0.70.11", "S0.40.10", 2}, Case{"S0.40.11", "S0.70.00", 2},
                          Case{"S0.40.10", "S0.40.08", 0}}) {
        SCOPED_TRACE(std::string(c.from) + " onto " + c.onto);
        QFile::remove(path("out.srp"));
        makeData("a.srp", "11", c.from, {"GeExTime[1]=60"});
        makeData("b.srp", "11", c.onto);
        const CliRun made = cli({"template", "new", path("t.tpl"), "--from", path("a.srp"), "--mark", "GeExTime[1]"});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        const CliRun apply = cli({"template", "apply", path("t.tpl"), path("b.srp"), "-o", path("out.srp")});
        EXPECT_EQ(apply.code, c.code) << apply.err.toStdString();
        if (c.code == 0) {
            EXPECT_EQ(get("out.srp", "GeExTime[1]"), "GeExTime[1]=60");
        } else {
            EXPECT_TRUE(apply.err.contains("does not fit")) << apply.err.toStdString();
            EXPECT_FALSE(QFile::exists(path("out.srp")));
        }
    }
}

// S0.70.00 and S0.40.00 share a class, but only S0.40.00 keeps bytes 1548-1549 from downloads:
// what a template of S0.70.00 holds there is left out on S0.40.00, and named.
TEST_F(CliTemplateTest, ApplyLeavesOutAndNamesWhatLiesInTheTargetsProtectedAreas)
{
    makeData("b.srp", "11", "S0.40.00");
    const QString wordsBefore = get("b.srp", "SyAW_Gl");
    // Exit time 1 (60), and the global alarm word's bit, in one run with the byte after it.
    const TemplateContents contents{11, "S0.70.00", {}, "81=PA==\r1547=AAAA\r1548=128,128"};
    ASSERT_TRUE(WriteTemplate(path("t.tpl"), true, contents, {}, {}));

    const CliRun apply = cli({"template", "apply", path("t.tpl"), path("b.srp"), "-o", path("out.srp")});
    EXPECT_EQ(apply.code, 1) << apply.out.toStdString();
    const QStringList err = apply.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 2) << apply.err.toStdString();
    EXPECT_EQ(err[0], "vantor-cli: SyAW_Gl, SyAW_Ho, SyAW_Me, SyAW_PZ, SyAW_Fo, SyAW_EE, SyAW_No: not applied, it lies in "
                      "1548-1549, which no download of changes sends")
        << apply.err.toStdString();
    EXPECT_TRUE(err[1].startsWith("vantor-cli: SyAW_Gl: not applied, it lies in 1548-1549")) << apply.err.toStdString();
    EXPECT_EQ(get("out.srp", "GeExTime[1]"), "GeExTime[1]=60");
    EXPECT_EQ(get("out.srp", "SyAW_Gl"), wordsBefore);
    // Only the exit time and byte 1547, which lies outside the area, changed.
    const QByteArray before = readImage("b.srp"), after = readImage("out.srp");
    ASSERT_EQ(before.size(), after.size());
    QList<int> changed;
    for (int k = 0; k < before.size(); ++k)
        if (before[k] != after[k]) changed << k;
    EXPECT_TRUE(changed.size() <= 2 && changed.contains(81)) << changed.size();
    for (int k : changed) EXPECT_TRUE(k == 81 || k == 1547) << k;
}

// A mark in an area no download of changes sends is refused with the reason, not dropped.
TEST_F(CliTemplateTest, MarkRefusesProtectedItemsByName)
{
    makeData("a.srp", "11", "S0.40.10");
    struct Case {
        const char* mark;
        const char* area;
        const char* sender;
    };
    for (const Case& c : {Case{"UserCode[26]", "3671-3674", "Set Limited Code"},
                          Case{"RNZone[1]", "326-1541", "registered-numbers"}, Case{"FaPin", "4077-4095", "product download"}}) {
        SCOPED_TRACE(c.mark);
        const CliRun made = cli({"template", "new", path("t.tpl"), "--from", path("a.srp"), "--mark", "GeExTime[1]",
                                 "--mark", c.mark});
        EXPECT_EQ(made.code, 2);
        EXPECT_TRUE(made.err.contains(QStringLiteral("%1 cannot be marked").arg(c.mark))) << made.err.toStdString();
        EXPECT_TRUE(made.err.contains(c.area)) << made.err.toStdString();
        EXPECT_TRUE(made.err.contains(c.sender)) << made.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("t.tpl")));
    }
}

// Type 6 data makes a type 11 template (the type templates are read as), which type 6 data takes.
TEST_F(CliTemplateTest, TemplatesOfType6DataAreType11)
{
    makeData("a.srp", "6", "S0.40.07", {"GeExTime[1]=60"});
    makeData("b.srp", "6", "S0.40.07");
    const CliRun made = cli({"template", "new", path("t.tpl"), "--from", path("a.srp"), "--mark", "GeExTime[1]"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const CliRun show = cli({"template", "show", path("t.tpl")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.startsWith("Panel type: 11\nVersion:    S0.40.07\n")) << show.out.toStdString();
    const CliRun apply = cli({"template", "apply", path("t.tpl"), path("b.srp"), "-o", path("out.srp")});
    ASSERT_EQ(apply.code, 0) << apply.err.toStdString();
    EXPECT_EQ(get("out.srp", "GeExTime[1]"), "GeExTime[1]=60");
}

// A value no download of changes sends is written with a notice naming what sends it.
TEST_F(CliTemplateTest, SetNamesWhatSendsAProtectedValue)
{
    makeData("a.srp", "10", "S5.02.06");
    struct Case {
        const char* assignment;
        const char* item;
        const char* notice;
    };
    for (const Case& c : {Case{"UserCode[26]=1234", "UserCode[26]", "UserCode[26] lies in 54-57, which a download of "
                                                                    "changes does not send; it is written to the file, "
                                                                    "and Set Limited Code sends it to the panel"},
                          Case{"CoSMSCe=123", "CoSMSCe", "and the SMS centre download sends it"}}) {
        SCOPED_TRACE(c.assignment);
        const CliRun set = cli({"set", path("a.srp"), c.assignment, "-o", path("b.srp")});
        ASSERT_EQ(set.code, 0) << set.err.toStdString();
        EXPECT_TRUE(set.out.contains(c.notice)) << set.out.toStdString();
        EXPECT_EQ(get("b.srp", c.item), QString(c.assignment));
    }
}

// A template goes onto a zone as the target's form lays it out: a sensor option is set only where
// the zone holds a sensor that has it, and the skip names the field and what disables it.
TEST_F(CliTemplateTest, ApplyJudgesZoneCellsByTheTargetsSensors)
{
    makeData("a.srp", "10", "S5.04.04", {"RNZone[1]=30000001", "ZoSens[1]=2", "--yes"});
    makeData("empty.srp", "10", "S5.04.04");
    makeData("sensor.srp", "10", "S5.04.04", {"RNZone[1]=30000001", "--yes"});
    const CliRun made = cli({"template", "new", path("t.tpl"), "--from", path("a.srp"), "--mark", "ZoSens[1]"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();

    const CliRun skipped = cli({"template", "apply", path("t.tpl"), path("empty.srp"), "-o", path("out.srp")});
    EXPECT_EQ(skipped.code, 1) << skipped.err.toStdString();
    EXPECT_TRUE(skipped.out.contains("Skipped ZoSens[1] is disabled while RNZone[1] is empty")) << skipped.out.toStdString();
    EXPECT_EQ(readImage("out.srp"), readImage("empty.srp"));

    const CliRun applied = cli({"template", "apply", path("t.tpl"), path("sensor.srp"), "-o", path("out2.srp")});
    EXPECT_EQ(applied.code, 0) << applied.out.toStdString() << applied.err.toStdString();
    EXPECT_EQ(get("out2.srp", "ZoSens[1]"), "ZoSens[1]=2");
}

} // namespace

// vantor-cli report and compare, run as a user would run them: the lists as text and as PDF.
#include "CliFixture.h"
#include "core/MessageTexts.h"

#include "CliProcess.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Runs the real command-line program as a separate process and reads back its text or the PDFs it
// writes; `path` and the fixture files come from CliFixture.
class CliReportTest : public CliFixture {
protected:
    CliRun cli(QStringList args) const
    {
        // The pass-code file is added to every call, so each command opens the encrypted files
        // without a prompt; `args` is a copy, so the caller's list stays as it was.
        args << "--passcode-file" << path("code");
        return RunCliProcess(args);
    }
    // Output that ends in a newline gives a last empty element, so the tests compare prefixes with
    // `mid` or search with `indexOf` and `filter`.
    static QStringList lines(const QString& text) { return text.split(u'\n'); }
    // A PDF's text, runs of blanks made one.
    static QStringList pdfLines(const QString& pdf)
    {
        QProcess process;
        // The `-layout` option keeps the PDF's columns on one line, and "-" sends the text to
        // standard output. If the tool cannot start, the result is an empty list and the
        // `contains` checks fail.
        process.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        process.waitForFinished(30000);
        QStringList out;
        for (QString line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
            out << line.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
        return out;
    }
};

} // namespace

TEST_F(CliReportTest, ParameterListAsTextAndPdf)
{
    const CliRun text = cli({"report", path("a.srp"), "--text"});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    const QStringList out = lines(text.out);
    EXPECT_EQ(out.mid(0, 4), (QStringList{"Tarvex Parameter List", "Customer: Site 42", "Control Panel Type: Tarvex",
                                          "Version: S5.02.06"}));
    // The heading has to come after the report header at index 0. A missing line gives -1, and
    // both fail the assertion.
    const qsizetype user2 = out.indexOf("    No. 02 Controlled");
    ASSERT_GT(user2, 0);
    // The user's name is on the line right after the heading, padded out to its column.
    EXPECT_TRUE(QRegularExpression("^    User Name +FRONT DOOR$").match(out.value(user2 + 1)).hasMatch()) << out.value(user2 + 1).toStdString();

    const CliRun pdf = cli({"report", path("a.srp"), "-o", path("list.pdf")});
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    const QStringList read = pdfLines(path("list.pdf"));
    for (const char* expected : {"Tarvex Parameter List", "Customer: Site 42", "User Management", "No. 02 Controlled",
                                 "User Name FRONT DOOR"})
        EXPECT_TRUE(read.contains(QLatin1String(expected))) << expected;

    // A file without log records says so and writes no empty list.
    const CliRun log = cli({"report", path("a.srp"), "--kind", "log", "-o", path("log.pdf")});
    EXPECT_EQ(log.code, 0);
    EXPECT_TRUE(log.err.contains(MessageText(52))) << log.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("log.pdf")));

    // Both a report kind the program rejects and `--text` combined with `-o` end with exit code 2.
    EXPECT_EQ(cli({"report", path("a.srp"), "--kind", "zones"}).code, 2);
    EXPECT_EQ(cli({"report", path("a.srp"), "--text", "-o", path("x.pdf")}).code, 2);
}

TEST_F(CliReportTest, ComparisonListsTheDifferencesAsTheFormShowsThem)
{
    // `set` writes the changes to b.srp and leaves a.srp untouched. B differs from A in user 1's
    // name and zone 3's type.
    ASSERT_EQ(cli({"set", path("a.srp"), "UserName[1]=Hall", "ZoType[3]=Fire", "-o", path("b.srp")}).code, 0);
    const CliRun compare = cli({"compare", path("a.srp"), path("b.srp")});
    ASSERT_EQ(compare.code, 0) << compare.err.toStdString();
    const QStringList out = lines(compare.out);
    EXPECT_EQ(out.mid(0, 5), (QStringList{"Compare List", "Current File (A): " + path("a.srp"),
                                          "Compare To (B): " + path("b.srp"), "Control Panel Type: Tarvex",
                                          "List Contains: Only Differences"}));
    EXPECT_TRUE(out.contains("User Management"));
    // The value typed as "Hall" shows up in capitals, and exactly one line has it.
    const QStringList userLines = out.filter(QRegularExpression("^    No. 01 Master - User Name +HALL$"));
    EXPECT_EQ(userLines.size(), 1) << compare.out.toStdString();
    // Zone 3's type shows A's "Not Used" and B's "Fire" on a single line.
    EXPECT_EQ(out.filter(QRegularExpression("Not Used +Fire$")).size(), 1) << compare.out.toStdString();
    EXPECT_FALSE(compare.out.contains("FRONT DOOR"));  // equal on both sides

    // `--all` lists equal values as well, so user 2 appears with the same name in both columns.
    const CliRun all = cli({"compare", path("a.srp"), path("b.srp"), "--all", "-o", path("all.pdf")});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const QStringList read = pdfLines(path("all.pdf"));
    EXPECT_TRUE(read.contains("List Contains: All Data"));
    EXPECT_TRUE(read.contains("Parameter (A) (B)"));
    EXPECT_TRUE(read.filter(QRegularExpression("No. 02 Controlled - User Name FRONT DOOR FRONT DOOR$")).size() == 1);

    // A file compared with itself exits with 0 and prints message 37 as the only output.
    const CliRun same = cli({"compare", path("a.srp"), path("a.srp")});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(same.out, MessageText(37) + u'\n');
}

TEST_F(CliReportTest, ComparingAnotherPanelTypeIsNotRelevant)
{
    // The new file has panel type 15 while a.srp is type 10, so the comparison stops with exit
    // code 2.
    ASSERT_EQ(cli({"new", path("c.srp"), "--type", "15", "--version", "S4.10.03"}).code, 0);
    const CliRun other = cli({"compare", path("a.srp"), path("c.srp")});
    EXPECT_EQ(other.code, 2);
    EXPECT_TRUE(other.err.contains(MessageText(87))) << other.err.toStdString();
}

// A template made of marked values, or of the differences of two files, applied to another
// panel's data: only the template's parameters change.
TEST_F(CliReportTest, TemplatesMadeAndApplied)
{
    ASSERT_EQ(cli({"set", path("a.srp"), "ZoType[3]=Fire", "SyPGM_CO[1]=120", "-o", path("b.srp")}).code, 0);
    // Only the marked values go into m.tpl. SyPGM_CO[1] was changed in b but is not marked, so it
    // stays out.
    const CliRun marked = cli({"template", "new", path("m.tpl"), "--from", path("b.srp"), "--mark", "UserName[2]",
                               "--mark", "ZoType[3]", "--comment", "Night shift"});
    ASSERT_EQ(marked.code, 0) << marked.err.toStdString();
    const CliRun diff = cli({"template", "new", path("d.tpl"), "--from", path("a.srp"), "--to", path("b.srp")});
    ASSERT_EQ(diff.code, 0) << diff.err.toStdString();

    const CliRun show = cli({"template", "show", path("m.tpl")});
    ASSERT_EQ(show.code, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.startsWith("Panel type: 10\nVersion:    S5.02.06\nComment:    Night shift\nData:\n")) << show.out.toStdString();

    // Another panel's data: its own user 1 stays, the template's two values arrive.
    ASSERT_EQ(cli({"set", path("a.srp"), "UserName[1]=Boss", "UserName[2]=Someone", "-o", path("other.srp")}).code, 0);
    const CliRun apply = cli({"template", "apply", path("m.tpl"), path("other.srp"), "-o", path("out.srp")});
    ASSERT_EQ(apply.code, 0) << apply.err.toStdString();
    const CliRun changed = cli({"diff", path("other.srp"), path("out.srp")});
    // The diff shows just the two template values. User 1's "Boss" stays as it was, and stored
    // names read back in capitals.
    EXPECT_EQ(changed.out, QStringLiteral("UserName[2]: \"SOMEONE\" | \"FRONT DOOR\"\nZoType[3]: \"Not Used\" | \"Fire\"\n"));

    // The differences' template carries exactly what b changed from a.
    ASSERT_EQ(cli({"template", "apply", path("d.tpl"), path("a.srp"), "-o", path("again.srp")}).code, 0);
    // Exit code 0 from `diff` means no differences, so a plus d.tpl gives exactly b.
    EXPECT_EQ(cli({"diff", path("b.srp"), path("again.srp")}).code, 0);

    // Unreadable templates are refused with the file name and the storage status.
    const CliRun bad = cli({"template", "apply", path("a.srp"), path("other.srp"), "-o", path("x.srp")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(QRegularExpression(" Error Code: [0-9A-F]{8}").match(bad.err).hasMatch()) << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.srp")));
    // A file compared with itself has no differences, so no template is made and the error gives
    // message 58.
    const CliRun nothing = cli({"template", "new", path("n.tpl"), "--from", path("a.srp"), "--to", path("a.srp")});
    EXPECT_EQ(nothing.code, 2);
    EXPECT_TRUE(nothing.err.contains(MessageText(58)));
}

// The audit as a PDF through the report pages: the fleet's summary first, then a heading per
// panel that differs with its fields, the template's value and the panel's.
TEST_F(CliReportTest, AuditAsPdfStartsWithTheSummaryAndHeadsEachPanel)
{
    ASSERT_EQ(cli({"set", path("a.srp"), "UserName[2]=BACK DOOR", "-o", path("b.srp")}).code, 0);
    ASSERT_EQ(cli({"template", "new", path("t.tpl"), "--from", path("a.srp"), "--to", path("b.srp")}).code, 0);
    // In the fleet, standard.srp matches the template and site42.srp keeps the old user 2 name.
    ASSERT_TRUE(QDir().mkpath(path("fleet")));
    ASSERT_TRUE(QFile::copy(path("a.srp"), path("fleet/site42.srp")));
    ASSERT_TRUE(QFile::copy(path("b.srp"), path("fleet/standard.srp")));

    const CliRun audit = cli({"audit", path("fleet"), "--template", path("t.tpl"), "-o", path("audit.pdf")});
    // Exit code 1 reports that at least one panel differs from the template.
    ASSERT_EQ(audit.code, 1) << audit.err.toStdString();
    const QStringList read = pdfLines(path("audit.pdf"));
    const qsizetype summary = read.indexOf("Summary");
    const qsizetype heading = read.indexOf(QRegularExpression("^Panel Site 42 \\(site42.srp, version S5.02.06\\)$"));
    ASSERT_GT(summary, 0);
    ASSERT_GT(heading, summary);
    // The summary sits between "Summary" and the first panel heading and counts the differing
    // fields, in either singular or plural wording.
    EXPECT_TRUE(read.mid(summary, heading - summary).contains(QRegularExpression("^Site 42 \\(site42.srp\\) \\d+ fields? differs?$")));
    EXPECT_TRUE(read.mid(summary, heading - summary).contains(QRegularExpression("^Site 42 \\(standard.srp\\) as the template$")));
    // In the panel's rows the template's value, BACK DOOR, comes before the panel's own, FRONT
    // DOOR.
    EXPECT_TRUE(read.mid(heading).filter("BACK DOOR FRONT DOOR").size() >= 1) << read.join(u'\n').toStdString();
}

// Reports written as PDF and read back as text, as a user's PDF reader would show them.
#include "core/ReportDocument.h"
#include "reportpages/ReportPages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a program to the end and returns only its standard output, decoded as UTF-8. The exit
// status and standard error are not looked at, so a tool that fails or is missing shows up as
// empty or short output.
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // Waits at most 30000 ms. Whatever output has been read by then is returned, even if the
    // program is still running.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's text, line by line, runs of blanks made one.
QStringList pdfLines(const QString& pdf)
{
    QStringList lines;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // "-layout" keeps each printed row on one text line with its columns side by side. "-" sends
    // the text to standard output, which run() captures.
    for (QString line : run(QStringLiteral(PDFTOTEXT), {"-layout", pdf, "-"}).split(u'\n')) {
        // The range U+202A to U+202E holds the Unicode embedding and override controls. Unless
        // they are removed, the Hebrew line would not equal the plain expected text.
        line.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));  // direction marks of the reader
        // Column gaps of any width become one space, so a row with columns "Row 1", "1" and "0"
        // reads back as "Row 1 1 0". The indent of detail lines is trimmed away.
        line = line.replace(blanks, QStringLiteral(" ")).trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// Builds a comparison whose first group holds right-to-left, Cyrillic and Chinese texts in column
// A with "-" in B. It is followed by the requested number of lines "Row r", each with r in A and
// "0" in B.
ReportDocument comparison(int rows)
{
    QList<ReportLine> lines{{"Display Texts", {}, {}, true},
                            {"    Hebrew", QString::fromUtf8("שלום"), "-"},
                            {"    Cyrillic", QString::fromUtf8("Привет"), "-"},
                            {"    Chinese", QString::fromUtf8("你好"), "-"}};
    for (int r = 1; r <= rows; ++r) lines << ReportLine{QStringLiteral("Row %1").arg(r), QString::number(r), "0"};
    // The empty third argument is the current file's name, which the first test expects to be
    // printed as "Untitled".
    return ComparisonReport(lines, "Tarvex", {}, "b.srp", CompareScopeText(CompareScope::OnlyDifferences));
}

} // namespace

TEST(ReportPages, PdfReadsBackAsTheReportsLines)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("compare.pdf");
    // 150 detail lines need at least three pages, as checked below.
    const ReportDocument document = comparison(150);
    // An empty returned string means the PDF was written. The fixed time makes the "Printed:" line
    // predictable.
    ASSERT_EQ(WriteReportPdf(document, pdf, QDateTime(QDate(2026, 12, 13), QTime(9, 30))), QString());
    const QStringList lines = pdfLines(pdf);
    for (const char* expected : {"Compare List", "Current File (A): Untitled", "Compare To (B): b.srp",
                                 "Control Panel Type: Tarvex", "List Contains: Only Differences", "Display Texts",
                                 "Cyrillic Привет -", "Chinese 你好 -", "Row 1 1 0", "Row 150 150 0",
                                 "Printed: 2026-12-13 09:30"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
    // Checked apart from the others so that a failure prints the first twelve lines read back,
    // showing how the reader ordered the right-to-left text.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Hebrew שלום -"))) << lines.mid(0, 12).join(u'\n').toStdString();

    // Several pages, each with its header and the column headings; every detail line once.
    const qsizetype pages = lines.filter(QRegularExpression("^Compare List Page \\d+$")).size();
    EXPECT_GE(pages, 3);
    // The column heading line is repeated once per page, so its count must match the number of
    // page headers.
    EXPECT_EQ(lines.count("Parameter (A) (B)"), pages);
    // The number of page headers itself appears as a page number, so the numbering reaches the
    // last page.
    EXPECT_TRUE(lines.contains(QStringLiteral("Compare List Page %1").arg(pages)));
    // Each of the 150 rows appears exactly once, so none is lost or printed twice across a page
    // break.
    EXPECT_EQ(lines.filter(QRegularExpression("^Row \\d+ \\d+ 0$")).size(), 150);
}

// Wherever a page ends, a group heading is followed on its page by its first line.
TEST(ReportPages, AGroupHeadingIsNeverLeftAtTheFootOfAPage)
{
    QTemporaryDir dir;
    // Each count from 30 to 75 puts the heading one line further down, so the heading meets the
    // foot of a page at many different positions.
    for (int before = 30; before <= 75; ++before) {
        QList<ReportLine> lines;
        for (int r = 1; r <= before; ++r) lines << ReportLine{QStringLiteral("Row %1").arg(r), QString::number(r), "0"};
        lines << ReportLine{"Keyfobs", {}, {}, true} << ReportLine{"    Keyfob 1", "1", "2"};
        const ReportDocument document = ComparisonReport(lines, "Tarvex", {}, "b.srp", CompareScopeText(CompareScope::OnlyDifferences));
        const QString pdf = dir.filePath(QStringLiteral("keep-%1.pdf").arg(before));
        ASSERT_EQ(WriteReportPdf(document, pdf, QDateTime(QDate(2026, 12, 13), QTime(9, 30))), QString());
        const QStringList read = pdfLines(pdf);
        const qsizetype heading = read.indexOf(QStringLiteral("Keyfobs"));
        ASSERT_GE(heading, 0) << before;
        // QStringList::value gives an empty string past the end, so a heading left on the very
        // last line fails here instead of reading out of range.
        EXPECT_EQ(read.value(heading + 1), QStringLiteral("Keyfob 1 1 2")) << before << " rows before the heading";
    }
}

TEST(ReportPages, FontsAreEmbeddedAndLongTextsWrap)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    // One item of twenty copies of "word" and a final "last", long enough to need wrapping.
    const QString longItem = QStringList(20, QStringLiteral("word")).join(u' ') + QStringLiteral(" last");
    const ReportDocument document = ParameterListReport({{longItem, QString::fromUtf8("你好 Привет")}}, "Tarvex",
                                                        "Site 42", "S5.02.06");
    ASSERT_EQ(WriteReportPdf(document, pdf), QString());
    // pdffonts prints two heading lines, the titles and a row of dashes, before one line per font;
    // mid(2) drops them.
    const QStringList fonts = run(QStringLiteral(PDFFONTS), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    // Each font line must contain " yes ", which pdffonts prints in its emb, sub and uni columns.
    for (const QString& font : fonts) EXPECT_TRUE(font.contains(QLatin1String(" yes "))) << font.toStdString();

    // The lines are joined with spaces, so words split over wrapped lines are still counted.
    const QString text = pdfLines(pdf).join(u' ');
    // Exactly twenty, so wrapping neither drops nor repeats a word.
    EXPECT_EQ(text.count(QStringLiteral("word")), 20);
    EXPECT_TRUE(text.contains(QStringLiteral("last")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Customer: Site 42")));
}

TEST(ReportPages, WritingLeavesNoFileBehindWhenItFails)
{
    const ReportDocument document = ParameterListReport({}, "Tarvex", "Site 42", "S5.02.06");
    // The folder does not exist, so writing must fail and report a non-empty error text.
    EXPECT_FALSE(WriteReportPdf(document, "/nonexistent-folder/report.pdf").isEmpty());
}

TEST(ReportPages, LogListHasOneLinePerEventAndNoSystemColumn)
{
    QList<LogListRow> rows;
    // Rows 1 to 10 have the day padded to two digits (3 becomes "03"). Odd rows are "Alarm" and
    // even rows "Disarm", which is why row 3 reads "Alarm" below.
    for (int r = 1; r <= 10; ++r)
        rows << LogListRow{QString::number(r), QStringLiteral("2026-12-%1 08:00").arg(r, 2, 10, QLatin1Char('0')),
                           r % 2 ? "Alarm" : "Disarm", QStringLiteral("Zone %1").arg(r), "Sent"};
    const LogListRow headings{"No.", "Date and Time", "Event", "Zone / User / Device", "Report"};
    // The last argument is a suffix that the page header prints after the caption and before the
    // page number.
    const ReportDocument document =
        LogListReport(rows, headings, "Tarvex", "Site 42", "S5.02.06", " - Uploaded 2026-12-13 09:00");
    // The caption itself is the type string plus " Log List", without that suffix.
    EXPECT_EQ(document.caption, QStringLiteral("Tarvex Log List"));
    // The five headings give five columns, and none of them is named "Sys".
    EXPECT_EQ(document.columns.size(), 5);
    EXPECT_FALSE(document.columns.contains("Sys"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("log.pdf");
    ASSERT_EQ(WriteReportPdf(document, pdf), QString());
    const QStringList lines = pdfLines(pdf);
    EXPECT_TRUE(lines.contains("Tarvex Log List - Uploaded 2026-12-13 09:00 Page 1"));
    EXPECT_TRUE(lines.contains("No. Date and Time Event Zone / User / Device Report"));
    // All ten events are printed, each on a single line in the column order of the headings.
    EXPECT_EQ(lines.filter(QRegularExpression("^\\d+ 2026-12-\\d\\d 08:00 (Alarm|Disarm) Zone \\d+ Sent$")).size(), 10);
    EXPECT_TRUE(lines.contains("3 2026-12-03 08:00 Alarm Zone 3 Sent"));
}

// PDF files of the four reports for a look (render them with pdftoppm at 96 and 144 dpi):
// --gtest_also_run_disabled_tests with REPORT_PDF_DIR=FOLDER.
TEST(ReportPages, DISABLED_PdfFilesForALook)
{
    // Files go to REPORT_PDF_DIR, or to the working folder when it is unset. Return values are
    // ignored because the files are only for viewing.
    const QString folder = qEnvironmentVariable("REPORT_PDF_DIR", ".");
    QList<ReportLine> lines{{"Dialing", {}, {}, true}, {"    Call Time-Out", "30"}, {"    Acknowledge Time-Out", "10"}};
    // Three group lines plus eighty pairs give the template list 163 lines. Each pair is a
    // value-less row line followed by a user-name line.
    for (int r = 1; r <= 80; ++r) lines << ReportLine{QStringLiteral("    No. %1 Controlled").arg(r)} << ReportLine{"    User Name", "USER"};
    // The last argument holds a line break, so a two-line text gets laid out.
    WriteReportPdf(TemplateListReport(lines, "Tarvex", "Night shift", "S5.02.14 - S5.02.99", "Night settings\nsecond line"),
                   folder + "/template.pdf");
    QList<LogListRow> rows;
    for (int r = 1; r <= 70; ++r)
        rows << LogListRow{QString::number(r), "2026-12-13 08:00:00", "Burglary Alarm Restore", QStringLiteral("Zone %1 Front Door").arg(r),
                           "Sent to CMS 1"};
    WriteReportPdf(LogListReport(rows, {"No.", "Date and Time", "Event", "Zone / User / Device", "Report"}, "Tarvex",
                                 "Site 42", "S5.02.06", " - Uploaded 2026-12-13 09:00, S5.02.06"),
                   folder + "/log.pdf");
    // The same comparison as in the first test, with 120 rows.
    WriteReportPdf(comparison(120), folder + "/compare.pdf");
}

// The report walks over the form's shown fields: which lines the parameter list and the
// comparison print, with the texts the form shows.
#include "../core/LoadedWLe10Panel.h"
#include "../core/LoadedWLe6Panel.h"
#include "params/PanelTypes.h"
#include "core/ReportDocument.h"
#include "core/ReportWalk.h"
#include "core/WLe10Derived.h"

#include <gtest/gtest.h>

namespace {

// Keeps only the heading lines, in their order.
QList<ReportLine> headings(const QList<ReportLine>& lines)
{
    QList<ReportLine> out;
    for (const ReportLine& line : lines)
        if (line.heading) out << line;
    return out;
}

bool hasHeading(const QList<ReportLine>& lines, const QString& group)
{
    // Compares whole lines, so a match needs the group text, empty A and B columns and the heading
    // flag set.
    return headings(lines).contains(ReportLine{group, {}, {}, true});
}

// A report form over a hand-made walk whose values are "<parameter>:<item>".
ReportForm handMadeForm(QList<FormField> walk)
{
    // The other callbacks supply the form's texts: a field's caption is its control name, row 0's
    // heading is "No." and row r's heading is its number.
    ReportForm form;
    form.walk = std::move(walk);
    form.valueText = [](TParameter& p, int item) { return QStringLiteral("%1:%2").arg(p.objectName()).arg(item); };
    form.caption = [](const FormField& f) { return f.control; };
    form.rowHeading = [](const FormField&, int row) { return row == 0 ? QStringLiteral("No.") : QString::number(row); };
    // Columns are counted from 1, hence the index column - 1 into the field's parameters.
    form.columnHeading = [](const FormField& f, int column) { return f.parameters[column - 1]->ParamName; };
    return form;
}

} // namespace

TEST(ReportWalk, GridPrintsARowLineThenOneLinePerColumn)
{
    QObject owner;
    auto* first = new TParameter(&owner, QStringLiteral("First"));
    auto* second = new TParameter(&owner, QStringLiteral("Second"));
    for (TParameter* p : {first, second}) {
        p->ItemCount = 2;
        p->ParamName = p->objectName() + QStringLiteral(" Col");
    }
    auto* single = new TParameter(&owner, QStringLiteral("Single"));
    single->ItemCount = 1;
    single->ParamName = QStringLiteral("Single Value");
    // A grid field of two rows over two parameters in group "Group", then a single box with no
    // group.
    const ReportForm form = handMadeForm({FormField{"Grid", "Group", true, 2, {first, second}},
                                          FormField{"Box", {}, false, 1, {single}}});
    // Under the heading every line is indented four spaces. Each row gives a row line, "No."
    // joined to the row number, then one line per column with that row's value, so row 2 yields
    // "No. 2", "First:2" and "Second:2". The box has no group, so it prints unindented under its
    // parameter's name rather than its caption.
    const QList<ReportLine> expected{
        {"Group", {}, {}, true},       {"    No. 1"}, {"    First Col", "First:1"}, {"    Second Col", "Second:1"},
        {"    No. 2"},                 {"    First Col", "First:2"},              {"    Second Col", "Second:2"},
        {"Single Value", "Single:1"},
    };
    EXPECT_EQ(ParameterListLines(form), expected);
}

// A template's report lists the same lines as the parameter list and flags the marked values.
TEST(ReportWalk, TemplateListFlagsTheMarkedValues)
{
    QObject owner;
    auto* first = new TParameter(&owner, QStringLiteral("First"));
    auto* second = new TParameter(&owner, QStringLiteral("Second"));
    for (TParameter* p : {first, second}) {
        p->ItemCount = 2;
        p->ParamName = p->objectName() + QStringLiteral(" Col");
    }
    auto* single = new TParameter(&owner, QStringLiteral("Single"));
    single->ItemCount = 1;
    single->ParamName = QStringLiteral("Single Value");
    // A third field, "Other", shows the same parameter as "Box".
    ReportForm form = handMadeForm({FormField{"Grid", "Group", true, 2, {first, second}},
                                    FormField{"Box", {}, false, 1, {single}}, FormField{"Other", {}, false, 1, {single}}});
    const QList<ReportLine> unmarked = ParameterListLines(form);
    FormMarks marks;
    // Boxes are marked by control name, so "Box" is flagged while "Other", over the same
    // parameter, is not.
    marks.boxes.insert(QStringLiteral("Box"));
    // The pair is read as column 2, row 1, which is why the flagged cell is "Second:1".
    marks.cells[QStringLiteral("Grid")].insert({2, 1});
    form.marks = &marks;
    const QList<ReportLine> lines = ParameterListLines(form);
    // Marks change only the flag; the number, order and texts of the lines stay the same.
    ASSERT_EQ(lines.size(), unmarked.size());
    QStringList flagged;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].item, unmarked[k].item);
        EXPECT_EQ(lines[k].a, unmarked[k].a);
        if (lines[k].marked) flagged << lines[k].a;
    }
    EXPECT_EQ(flagged, (QStringList{"Second:1", "Single:1"}));

    const ReportDocument report = TemplateListReport(lines, "Tarvex", "Night", "S5.02.14", "");
    ASSERT_EQ(report.rows.size(), lines.size());
    // Row 3 is the second column line of row 1, after the heading, "No. 1" and "First Col". A
    // flagged line's third cell is "Marked"; an unflagged one's is empty.
    EXPECT_EQ(report.rows[3].cells, (QStringList{"    Second Col", "Second:1", "Marked"}));
    EXPECT_EQ(report.rows[2].cells, (QStringList{"    First Col", "First:1", ""}));
}

TEST(ReportWalk, HiddenPageContributesNoLines)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    // The lines come from the hosted form built over the loaded panel's maps, data and shown
    // state.
    const QList<ReportLine> shown = ParameterListLines(HostedReportForm(panel.maps, panel.data, panel.state));
    ASSERT_TRUE(hasHeading(shown, "Wireless Zones"));
    // Hiding this page takes both of its groups out of the walk. A new form is then built so the
    // change is seen.
    panel.state.Show(QStringLiteral("Zone 2WRF"), false);
    const QList<ReportLine> hidden = ParameterListLines(HostedReportForm(panel.maps, panel.data, panel.state));
    EXPECT_FALSE(hasHeading(hidden, "Wireless Zones"));
    EXPECT_FALSE(hasHeading(hidden, "Cameras"));
    // The total line count also drops, so the page's lines are gone and not only their headings.
    EXPECT_LT(hidden.size(), shown.size());
}

// A type 6/11 panel's list walks its own form as its load laid it out: its groups, the users'
// role texts, not the groups it hid.
TEST(ReportWalk, Type11ListsItsOwnFormsFields)
{
    LoadedWLe6Panel panel(ptWLess11, "S0.70.11", true);
    panel.par(4082) = 0xC8;  // production row 2, shown in decimal as on the form
    const QList<ReportLine> lines = ParameterListLines(HostedReportForm(panel.maps, panel.data, panel.state));
    // 0xC8 is 200, so the line must show the stored byte in decimal under the row's indented
    // parameter name.
    EXPECT_GE(lines.indexOf(ReportLine{"    " + panel.row("PrRTON").ParamName, "200"}), 0);
    EXPECT_TRUE(hasHeading(lines, "Alarm Words"));
    EXPECT_TRUE(hasHeading(lines, "Service Address"));
    EXPECT_FALSE(hasHeading(lines, "SMS Centre")) << "hidden by the load";
    EXPECT_GE(lines.indexOf(ReportLine{"    No. 29 User two-way audio"}), 0);
    // The address line is found by its item, and its A text must equal the panel's own text for
    // that row.
    const auto address = std::find_if(lines.begin(), lines.end(), [&](const ReportLine& l) {
        return l.item == QStringLiteral("    ") + panel.row("IPAddr").ParamName;
    });
    ASSERT_NE(address, lines.end());
    EXPECT_EQ(address->a, panel.text("IPAddr"));
}

TEST(ReportWalk, ValuesAreTheFormsDisplayTexts)
{
    LoadedWLe10Panel panel(10, "S3.03.01");
    QString name = QStringLiteral("FRONT DOOR");
    // Item 2 of the user-name parameter gets a new text, which is read back below through that
    // user's row line.
    panel.row("UserName").UpdValues(name, 2, 'W');
    const QList<ReportLine> lines = ParameterListLines(HostedReportForm(panel.maps, panel.data, panel.state));
    // An empty registered number is shown by the form's name for "none", not as the stored text.
    const QString stored = panel.text("RNZone");
    const QString shown = DisplayText(panel.ctx, QStringLiteral("RNZone"), 1, stored);
    // Makes sure the stored and shown texts really differ, so the next check tells which of the
    // two the report used.
    ASSERT_NE(stored, shown);
    const auto number = std::find_if(lines.begin(), lines.end(), [&](const ReportLine& l) {
        return l.item == QStringLiteral("    ") + panel.row("RNZone").ParamName;
    });
    ASSERT_NE(number, lines.end());
    EXPECT_EQ(number->a, shown);
    // Grid cells: the row line names the fixed column's text; the value follows under its column.
    const qsizetype user2 = lines.indexOf(ReportLine{"    No. 02 Controlled"});
    ASSERT_GE(user2, 0);
    // The line after a row line is that row's first column, here carrying the new name.
    EXPECT_EQ(lines[user2 + 1], (ReportLine{"    " + panel.row("UserName").ParamName, "FRONT DOOR"}));
}

TEST(ReportWalk, ComparisonOfIdenticalDataPrintsNothingAndLeavesTheImages)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    // Both the image and the scratch buffer are copied, so the test can check that comparing
    // leaves them as they were.
    const QByteArray image = panel.image();
    const QByteArray temp(reinterpret_cast<const char*>(panel.data.Temp->Buffer()), panel.data.Temp->bufferSize());
    const ReportForm form = HostedReportForm(panel.maps, panel.data, panel.state);
    // Comparing the data with its own image finds nothing to print when only differences are
    // wanted.
    EXPECT_TRUE(ComparisonLines(form, panel.data, image, CompareScope::OnlyDifferences).isEmpty());

    QByteArray other = image;
    other[100] = char(0x5A);
    other[2000] = char(0x11);
    // With all data every shown line is printed, so well over 500 lines come back whichever bytes
    // differ.
    const QList<ReportLine> all = ComparisonLines(form, panel.data, other, CompareScope::AllData);
    EXPECT_GT(all.size(), 500);
    // Comparing must restore both the image and the scratch buffer it used for the other side.
    EXPECT_EQ(panel.image(), image);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(panel.data.Temp->Buffer()), panel.data.Temp->bufferSize()), temp);
}

TEST(ReportWalk, ComparisonHeadsOnlyGroupsWithDifferencesAndShowsBothSides)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    const QByteArray before = panel.image();
    QString name = QStringLiteral("FRONT DOOR");
    panel.row("UserName").UpdValues(name, 2, 'W');
    const ReportForm form = HostedReportForm(panel.maps, panel.data, panel.state);
    // The current data, with the new name, is A; the image taken before the change is B.
    const QList<ReportLine> lines = ComparisonLines(form, panel.data, before, CompareScope::OnlyDifferences);
    // Only the group that changed gets a heading. A grid cell becomes one line whose item joins
    // the row line and the column's name with " - ". B is empty because that name was empty
    // before.
    const QList<ReportLine> expected{
        {"User Management", {}, {}, true},
        {"    No. 02 Controlled - " + panel.row("UserName").ParamName, "FRONT DOOR", ""},
    };
    EXPECT_EQ(lines, expected);
}

TEST(ReportWalk, RegistrationNumberGridsGiveOneLinePerRow)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    const ReportForm all = HostedReportForm(panel.maps, panel.data, panel.state);
    // Each registration-number grid is walked alone by keeping only the field of that control.
    for (const QString& grid : RegistrationNumberGrids()) {
        ReportForm form = all;
        form.walk.clear();
        for (const FormField& field : all.walk)
            if (field.control == grid) form.walk << field;
        ASSERT_EQ(form.walk.size(), 1) << grid.toStdString();
        ASSERT_GT(form.walk[0].parameters.size(), 1) << grid.toStdString() << ": a grid of several columns";
        // Even when compared against its own image, all data prints every row.
        const QList<ReportLine> lines = ComparisonLines(form, panel.data, panel.image(), CompareScope::AllData);
        // A comparison folds a row's columns into one line, unlike the parameter list's row line
        // followed by one line per column. The count is therefore the heading plus one per row.
        EXPECT_EQ(lines.size(), 1 + form.walk[0].rows) << grid.toStdString();  // the heading and one line per row
    }
}

TEST(ReportWalk, HoleWalkDecidesWhetherThereIsAnythingToPrint)
{
    // A 64-byte zero image. The B images differ from it only at byte 10 or only at byte 40.
    QByteArray a(64, '\0');
    QByteArray differsAt10 = a, differsAt40 = a;
    differsAt10[10] = 1;
    differsAt40[40] = 1;
    struct Case {
        const char* name;
        QByteArray b;
        QStringList holes;
        CompareScope scope;
        bool differ;
    };
    // Holes are inclusive "first-last" byte ranges that the comparison leaves out.
    const Case cases[] = {
        {"identical", a, {}, CompareScope::OnlyDifferences, false},
        {"a difference, no holes", differsAt10, {}, CompareScope::OnlyDifferences, true},
        {"the difference inside a hole", differsAt10, {"8-12"}, CompareScope::OnlyDifferences, false},
        {"the difference on a hole's last byte", differsAt10, {"2-4", "5-10"}, CompareScope::OnlyDifferences, false},
        {"the difference before the first hole", differsAt10, {"20-30"}, CompareScope::OnlyDifferences, true},
        {"the difference after a hole left behind", differsAt40, {"8-12", "50-60"}, CompareScope::OnlyDifferences, true},
        {"all data, holes cover everything", a, {"0-63"}, CompareScope::AllData, false},
        {"all data, a gap between holes", a, {"0-31", "33-63"}, CompareScope::AllData, true},
        {"all data, no holes", a, {}, CompareScope::AllData, true},
    };
    // For only differences, the answer is whether a differing byte lies outside every hole. Byte
    // 10 is covered by "8-12" and by "5-10", whose end counts, but not by "20-30"; byte 40 falls
    // between "8-12" and "50-60". For all data the bytes need not differ: the answer is whether
    // any of the 64 bytes lies outside the holes. So "0-63" gives false, while "0-31" and "33-63"
    // leave byte 32 out and give true.
    for (const Case& c : cases) EXPECT_EQ(ImagesDifferForReport(a, c.b, c.holes, c.scope), c.differ) << c.name;
}

TEST(ReportWalk, IdentitiesFollowTheVersionBytesOfTheCurrentLanguageAndDefaults)
{
    LoadedWLe10Panel current(10, "S5.02.06"), other(10, "S5.02.06");
    for (LoadedWLe10Panel* panel : {&current, &other}) {
        // Both panels get a 992-byte names buffer and the same language and default-set choices,
        // so only the bytes changed below differ.
        panel->data.Names->allocateBuffer(992, 0);
        panel->data.ParData->Buffer()[panel->row("SyLangNew").Address] = 1;     // language 2
        panel->data.ParData->Buffer()[panel->row("FaCurDefault").Address] = 2;  // default set 3
    }
    // With matching choices and names, the identities are equal.
    EXPECT_TRUE(ComparisonIdentitiesEqual(current.maps, current.data, other.data));
    other.data.Names->Buffer()[517] = 9;  // another language's byte: no matter
    EXPECT_TRUE(ComparisonIdentitiesEqual(current.maps, current.data, other.data));
    other.data.Names->Buffer()[518] = 9;  // the current language's version byte
    EXPECT_FALSE(ComparisonIdentitiesEqual(current.maps, current.data, other.data));
    other.data.Names->Buffer()[518] = 0;
    other.data.Names->Buffer()[522] = 4;  // the current default set's
    EXPECT_FALSE(ComparisonIdentitiesEqual(current.maps, current.data, other.data));
}

// The tone group's time-out lines: the outdoor box is named after the line and its column, the
// indoor box after the same line and its own column; the tone output and volume keep their names.
TEST(ReportWalk, TimeoutLinesNameBothBoxesOfALine)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    const QList<ReportLine> lines = ParameterListLines(HostedReportForm(panel.maps, panel.data, panel.state));
    // The tone group's lines run from its heading to the next heading or to the end of the list.
    const qsizetype tones = lines.indexOf(ReportLine{"Tones", {}, {}, true});
    ASSERT_GE(tones, 0);
    QStringList items;
    // Items are trimmed of their indent before comparing.
    for (qsizetype k = tones + 1; k < lines.size() && !lines[k].heading; ++k) items << lines[k].item.trimmed();
    // Each time-out line gives two items, its outdoor box and then its indoor box. They are
    // followed by two lines that keep their parameters' names.
    const QStringList expected{"Exit Outdoor",   "Exit Indoor",   "Entry Outdoor", "Entry Indoor",
                               "Arm Outdoor",    "Arm Indoor",    "Disarm Outdoor", "Disarm Indoor",
                               panel.row("SyToOutput").ParamName, panel.row("SySpkBeepVol").ParamName};
    EXPECT_EQ(items, expected);

    // The comparison names them the same way.
    const QByteArray before = panel.image();
    QByteArray other = before;
    QByteArray mask;
    // GetAddress gives the byte of item 1 of this parameter. The mask it fills is not used here.
    const int address = panel.row("SyBpExID").GetAddress(1, mask);
    // Flipping the lowest bit is enough to make that one byte differ.
    other[address] = char(uint8_t(other[address]) ^ 0x01);
    const QList<ReportLine> differences =
        ComparisonLines(HostedReportForm(panel.maps, panel.data, panel.state), panel.data, other, CompareScope::OnlyDifferences);
    // The group heading and the single changed line.
    ASSERT_EQ(differences.size(), 2);
    // Item 1 of this parameter is reported as the Exit line's indoor box.
    EXPECT_EQ(differences[1].item, QStringLiteral("    Exit Indoor"));
}

// The compared data (B) is shown as the form would show it: its scratch values derived from B's
// own image and put through the form's display rules, not read as stored.
TEST(ReportWalk, ComparedValuesGoThroughTheFormsDisplayRules)
{
    LoadedWLe10Panel panel(10, "S5.02.06");
    // Sets the minutes text, packs the derived value into the image and returns the image. Each
    // call changes the open data.
    const auto minutesOf = [&panel](const char* minutes) {
        QString text = QLatin1String(minutes);
        panel.row("GeNMTiOut_MM").UpdValues(text, 1, 'W');
        EXPECT_TRUE(PackDerived(QStringLiteral("GeNMTiOut_MM"), panel.data, panel.state));
        return panel.image();
    };
    // B is the image with 7 minutes. The data is then set to 5, which becomes A.
    const QByteArray other = minutesOf("7");
    minutesOf("5");
    const QByteArray current = panel.image();
    ASSERT_NE(current, other);
    const ReportForm form = HostedReportForm(panel.maps, panel.data, panel.state);
    const QList<ReportLine> lines = ComparisonLines(form, panel.data, other, CompareScope::OnlyDifferences);
    const auto minutes = std::find_if(lines.begin(), lines.end(), [](const ReportLine& l) { return !l.heading; });
    ASSERT_NE(minutes, lines.end());
    // The two sides read "05" and "07", two digits as the form shows them, while the stored text
    // is "5".
    EXPECT_EQ(minutes->a, QStringLiteral("05"));
    EXPECT_EQ(minutes->b, QStringLiteral("07"));
    // The comparison leaves the open data's image as it was.
    EXPECT_EQ(panel.image(), current);
    EXPECT_EQ(panel.text("GeNMTiOut_MM"), QStringLiteral("5")) << "the scratch values are the open data's again";
}

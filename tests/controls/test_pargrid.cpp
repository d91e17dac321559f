// What a user does with parameter grids: moving, editing cells, disabled cells, marks, shape.
#include "GuiFixture.h"

#include "controls/ParGrid.h"
#include "params/DataInfo.h"

#include <QAccessible>
#include <QListWidget>
#include <QScrollBar>
#include <QHeaderView>
#include <QStyle>

namespace {

class ParGridTest : public ControlsTest {
protected:
    TParamGrid* grid(TParameter& first, QRect geometry = QRect(10, 10, 600, 300))
    {
        auto* g = new TParamGrid(window.get());
        g->Parameter = &first;
        g->setGeometry(geometry);
        g->show();
        g->Loaded();
        g->SetText();
        return g;
    }
    void click(TParamGrid* g, int col, int row)
    {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, row).center());
        QCoreApplication::processEvents();
    }
    void goTo(TParamGrid* g, int col, int row)
    {
        focus(g);
        ASSERT_TRUE(g->MoveTo(col, row));
        ASSERT_TRUE(g->ParamEditor->hasFocus());
    }
    // A grid of the test's own: one text column of four items at `address`.
    TParameter& textColumn(int address)
    {
        TParameter& p = ownParameter(address, 4, {});
        p.ItemCount = 4;
        p.ItemOffset = 4;
        return p;
    }
};

TEST_F(ParGridTest, ShapeFollowsTheParameterChain)
{
    TParamGrid* zones = grid(row("ZoLCD"));
    EXPECT_EQ(zones->RowCount(), 34);
    EXPECT_EQ(zones->ColCount(), 13);
    EXPECT_EQ(zones->Cell(0, 0), QStringLiteral("No."));
    EXPECT_EQ(zones->Cell(0, 33), QStringLiteral("33"));
    EXPECT_EQ(zones->Cell(1, 0), QStringLiteral("Descriptor"));
    EXPECT_EQ(zones->Cell(2, 0), QStringLiteral("Type"));
    EXPECT_EQ(zones->Cell(2, 1), QStringLiteral("Not Used"));

    auto* devices = new TParamGrid(window.get());
    devices->Parameter = &row("UserName");
    devices->FixedColText = QStringList{QStringLiteral("Device")};
    devices->Loaded();
    devices->SetText();
    EXPECT_EQ(devices->Cell(0, 0), QStringLiteral("Device"));
    EXPECT_EQ(devices->Cell(0, 1), QStringLiteral("1"));
}

TEST_F(ParGridTest, EditingACellWritesItsItem)
{
    TParameter& name = row("UserName");
    TParamGrid* users = grid(name);
    goTo(users, 1, 3);
    QTest::keyClicks(users->ParamEditor, QStringLiteral("Alice"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Down);
    EXPECT_EQ(read(name, 3), QStringLiteral("Alice"));
    EXPECT_EQ(read(name, 2), QString());
    EXPECT_EQ(users->Cell(1, 3), QStringLiteral("Alice"));
    EXPECT_EQ(users->Row(), 4);
    EXPECT_EQ(users->ParamEditor->ParamIndex, 4);

    // A lookup cell: the chosen line's value lands in the masked bits of that zone's byte.
    TParamGrid* zones = grid(row("ZoLCD"), QRect(10, 320, 600, 150));
    at(600) = 0xA0;  // zone 5's type byte
    zones->SetText();
    goTo(zones, 2, 5);
    QTest::keyClick(zones->ParamEditor, Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = zones->ParamEditor->DropDownList();
    ASSERT_TRUE(list && list->isVisible());
    list->setCurrentRow(6);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(zones->ParamEditor, Qt::Key_Right);
    EXPECT_EQ(at(600), 0xA6);
    EXPECT_EQ(zones->Cell(2, 5), QStringLiteral("Fire"));
    EXPECT_EQ(zones->Col(), 3);
}

// Enter commits the cell where it is: the item is written and the editor stays on the cell.
TEST_F(ParGridTest, EnterCommitsTheCell)
{
    TParameter& name = row("UserName");
    TParamGrid* users = grid(name);
    goTo(users, 1, 2);
    QTest::keyClicks(users->ParamEditor, QStringLiteral("Bob"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Return);
    EXPECT_EQ(read(name, 2), QStringLiteral("Bob"));
    EXPECT_EQ(users->Cell(1, 2), QStringLiteral("Bob"));
    EXPECT_EQ(users->Row(), 2);
    EXPECT_TRUE(users->ParamEditor->hasFocus());
    EXPECT_FALSE(users->ParamEditor->isModified());
}

TEST_F(ParGridTest, RefusedEntryKeepsTheEditorOnItsCell)
{
    TParameter& code = row("UserCode");
    TParamGrid* users = grid(row("UserName"));
    goTo(users, 2, 3);
    users->ParamEditor->selectAll();
    QTest::keyClicks(users->ParamEditor, QStringLiteral("12"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Only 2 digit Event Codes are acceptable.")});
    EXPECT_EQ(users->Row(), 3);
    EXPECT_TRUE(users->ParamEditor->isVisible());
    EXPECT_TRUE(users->ParamEditor->hasFocus());
    EXPECT_EQ(read(code, 3), QString());
}

TEST_F(ParGridTest, DuplicateRulesOfGridColumns)
{
    struct Case {
        int code;
        QString others;  // rows 2..4, separated by '|'
        QString typed;
        QString message;  // empty: accepted
    };
    const QString dup = QStringLiteral("Code \"%1\" already exists. Enter a different code.");
    const Case cases[] = {
        {'e', QStringLiteral("123||"), QStringLiteral("12"), dup.arg(QStringLiteral("123"))},
        {'e', QStringLiteral("0000|0|"), QStringLiteral("0000"), {}},
        {'e', QStringLiteral("|4|"), QStringLiteral("5"), {}},
        {'f', QStringLiteral("Fire||"), QStringLiteral("Fi"), dup.arg(QStringLiteral("Fi"))},
        {'g', QStringLiteral("Fire||"), QStringLiteral("Fi"), {}},
        {'g', QStringLiteral("Fire||"), QStringLiteral("Fir"), dup.arg(QStringLiteral("Fir"))},
        {'x', QStringLiteral("ab||"), QStringLiteral("a"), {}},
        {'x', QStringLiteral("ab||"), QStringLiteral("ab"), dup.arg(QStringLiteral("ab"))},
    };
    int address = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QChar(c.code)) + u' ' + c.typed);
        messages.clear();
        TParameter& p = textColumn(address);
        address += 16;
        const QStringList others = c.others.split(u'|');
        for (int i = 0; i < 3; ++i) write(p, i + 2, others[i]);
        TParamGrid* g = grid(p, QRect(10, 10, 300, 150));
        g->ParamEditor->DifferIndex = c.code;
        goTo(g, 1, 1);
        QTest::keyClicks(g->ParamEditor, c.typed);
        QTest::keyClick(g->ParamEditor, Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(read(p, 1), c.message.isEmpty() ? c.typed : QString());
        delete g;
    }
}

TEST_F(ParGridTest, DisabledCellsCannotBeEntered)
{
    TParameter& name = row("UserName");
    TParamGrid* users = grid(name);
    users->CellSetEnabled(1, 5, true, false);
    goTo(users, 1, 4);
    click(users, 1, 5);
    EXPECT_EQ(users->Row(), 4) << "a click on a disabled cell does nothing";
    goTo(users, 1, 4);
    QTest::keyClick(users->ParamEditor, Qt::Key_Down);
    EXPECT_EQ(users->Row(), 6) << "the keyboard steps over it";
    EXPECT_FALSE(users->MoveTo(1, 5));
    // Cells outside the grid are ignored.
    users->CellSetEnabled(40, 1, true, false);
    users->CellSetEnabled(1, 400, true, false);
    EXPECT_TRUE(users->IsCellEnabled(1, 6));

    // A grid may show a text of its own in disabled cells from a column on; the value stays.
    const QModelIndex cell = users->model()->index(4, 0);  // column 1, row 5
    const QString value = users->Cell(1, 5);
    users->DisabledCellText = QStringLiteral("N/A");
    users->DisabledTextFromCol = 2;
    EXPECT_EQ(cell.data().toString(), value) << "column 1 is before the first such column";
    users->DisabledTextFromCol = 1;
    EXPECT_EQ(cell.data().toString(), QStringLiteral("N/A"));
    EXPECT_EQ(users->Cell(1, 5), value);
    users->CellSetEnabled(1, 5, true, true);
    EXPECT_EQ(cell.data().toString(), value);
}

// A disabled cell takes no typing, whether the grid is entered from the keyboard while it is the
// current cell, or it was clicked while another cell was current: the typing reaches no cell.
TEST_F(ParGridTest, DisabledCellsTakeNoTyping)
{
    TParameter& name = row("UserName");
    TParamGrid* users = grid(name);
    const QString first = read(name, 1), second = read(name, 2);
    users->CellSetEnabled(1, 1, true, false);

    // Tabbing onto the grid whose current cell is disabled opens no editor there.
    users->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(users->ParamEditor->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AB"));
    EXPECT_FALSE(users->ParamEditor->isVisible());

    // A click on the disabled cell while row 2 is current: the typing goes nowhere.
    goTo(users, 1, 2);
    click(users, 1, 1);
    EXPECT_EQ(users->Row(), 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CD"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(read(name, 1), first);
    EXPECT_EQ(read(name, 2), second);
    EXPECT_EQ(users->Cell(1, 2), second);

    // Moving with the keyboard to an enabled cell takes typing again.
    users->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(users->MoveTo(1, 3));
    users->ShowPEditor(true);
    ASSERT_TRUE(users->ParamEditor->hasFocus());
    users->ParamEditor->selectAll();
    QTest::keyClicks(users->ParamEditor, QStringLiteral("EF"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Return);
    EXPECT_EQ(read(name, 3), QStringLiteral("EF"));
}

TEST_F(ParGridTest, MarksAreToggledAndReported)
{
    TParameter& name = row("UserName");
    write(name, 2, QStringLiteral("Anna"));
    MarkMode = true;
    TParamGrid* users = grid(name);
    goTo(users, 1, 2);
    data->ParData->Modified = false;
    QTest::mouseClick(users->ParamEditor, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(users->IsCellMarked(1, 2));
    EXPECT_TRUE(data->ParData->Modified);

    goTo(users, 1, 3);
    QTest::keyClick(users->ParamEditor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(users->IsCellMarked(1, 3));
    EXPECT_TRUE(users->ParamEditor->Marked);
    QTest::keyClick(users->ParamEditor, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(users->IsCellMarked(1, 3));
    EXPECT_EQ(users->Row(), 4);

    // An edit of an unmarked cell is not written; of a marked one it is.
    QTest::keyClicks(users->ParamEditor, QStringLiteral("Zed"));
    EXPECT_EQ(users->ParamEditor->text(), QString()) << "an unmarked cell takes no typing";
    QTest::keyClick(users->ParamEditor, Qt::Key_Up);
    EXPECT_EQ(read(name, 4), QString());
    goTo(users, 1, 2);
    users->ParamEditor->selectAll();
    QTest::keyClicks(users->ParamEditor, QStringLiteral("Bob"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Down);
    EXPECT_EQ(read(name, 2), QStringLiteral("Bob"));

    MarkMode = false;
    users->SetText();
    EXPECT_FALSE(users->IsCellMarked(1, 2)) << "outside marking mode the marks are dropped";
}

TEST_F(ParGridTest, GridEventsCarryColumnAndRow)
{
    TParameter& name = row("UserName");
    write(name, 2, QStringLiteral("Anna"));
    auto* users = new TParamGrid(window.get());
    users->Parameter = &name;
    users->setGeometry(10, 10, 600, 300);
    QStringList seen;
    users->BeforeSetText = [&](QObject* sender, int col, QString& text, int row) {
        if (row == 2) seen << QStringLiteral("%1:%2:%3").arg(col).arg(row).arg(text);
        if (col == 0 && row == 2) text = text.toUpper();
    };
    QStringList updates;
    users->BeforeUpdate = [&](QObject* sender, QString& text) {
        EXPECT_EQ(sender, users);
        updates << text;
    };
    users->show();
    users->Loaded();
    users->SetText();
    EXPECT_EQ(seen.first(), QStringLiteral("0:2:Anna"));
    EXPECT_EQ(users->Cell(1, 2), QStringLiteral("ANNA"));
    goTo(users, 1, 5);
    QTest::keyClicks(users->ParamEditor, QStringLiteral("Eve"));
    QTest::keyClick(users->ParamEditor, Qt::Key_Down);
    EXPECT_EQ(updates, QStringList{QStringLiteral("Eve")});
}

TEST_F(ParGridTest, HeightShrinksToTheRows)
{
    TParamGrid* times = grid(row("GeExTime"), QRect(10, 10, 300, 400));
    EXPECT_EQ(times->RowCount(), 4);
    EXPECT_LT(times->height(), 400);
    EXPECT_EQ(times->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GE(times->height(), times->horizontalHeader()->height() + 3 * times->rowHeight(0));

    // Too narrow for its texts, the grid scrolls sideways and grows by the scroll bar: every row
    // stays in sight.
    TParamGrid* narrow = grid(row("GeExTime"), QRect(10, 10, 60, 400));
    EXPECT_EQ(narrow->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(narrow->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const int last = narrow->RowCount() - 2;
    EXPECT_LE(narrow->rowViewportPosition(last) + narrow->rowHeight(last), narrow->viewport()->height());

    TParamGrid* zones = grid(row("ZoLCD"), QRect(10, 10, 1200, 200));
    EXPECT_EQ(zones->height(), 200);
    EXPECT_EQ(zones->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // With room for every text, the columns fill the width exactly.
    int sum = zones->verticalHeader()->width();
    for (int c = 0; c + 1 < zones->ColCount(); ++c) sum += zones->columnWidth(c);
    EXPECT_EQ(sum, zones->viewport()->width() + zones->verticalHeader()->width());
}

// Headings and values that do not fit their cells, as "column row: text"; the margins are
// those the header and the cells draw their texts with.
QStringList CutTexts(const TParamGrid& g)
{
    QStringList cut;
    const QFontMetrics headingMetrics(g.horizontalHeader()->font());
    const int headingMargin = 2 * g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g.horizontalHeader());
    for (int c = 1; c < g.ColCount(); ++c) {
        const int width = g.columnWidth(c - 1);
        if (headingMetrics.horizontalAdvance(g.Cell(c, 0)) + headingMargin > width)
            cut << QStringLiteral("%1 0: %2").arg(c).arg(g.Cell(c, 0));
        for (int r = 1; r < g.RowCount(); ++r)
            if (g.fontMetrics().horizontalAdvance(g.Cell(c, r)) + 6 > width)
                cut << QStringLiteral("%1 %2: %3").arg(c).arg(r).arg(g.Cell(c, r));
    }
    return cut;
}

std::vector<int> ColumnWidths(const TParamGrid& g)
{
    std::vector<int> widths{g.verticalHeader()->width()};
    for (int c = 0; c + 1 < g.ColCount(); ++c) widths.push_back(g.columnWidth(c));
    return widths;
}

// A translation makes a heading and a column's values longer: no text is cut, whether the grid
// has room to give (it keeps filling its width) or is as wide as its English texts (it scrolls
// sideways); back in English every column has its former width again and nothing scrolls.
TEST_F(ParGridTest, LongerTextsWidenColumnsAndEnglishWidthsReturn)
{
    const QString english = row("ZoType").ParamName;
    const QStringList englishList = row("ZoType").LookUpList();
    QStringList longList;
    for (const QString& line : englishList) {
        const qsizetype eq = line.lastIndexOf(u'=');
        longList << QStringLiteral("Übersetzt ") + line.left(eq) + line.mid(eq);
    }
    for (const bool fitted : {true, false}) {
        SCOPED_TRACE(fitted ? "grid as wide as its texts" : "grid with room to spare");
        TParamGrid* zones = grid(row("ZoLCD"), QRect(10, 10, 600, 300));
        if (fitted) {
            zones->resize(4000, zones->height());
            zones->setFixedWidth(zones->FitColumnWidths());
        } else {
            zones->setFixedWidth(3000);
        }
        QCoreApplication::processEvents();
        const std::vector<int> before = ColumnWidths(*zones);
        ASSERT_TRUE(CutTexts(*zones).isEmpty()) << CutTexts(*zones).join('\n').toStdString();

        row("ZoType").ParamName = QStringLiteral("Art der Meldergruppe (Übersetzung)");
        row("ZoType").SetLookUpList(longList);
        zones->SetText();
        EXPECT_TRUE(CutTexts(*zones).isEmpty()) << CutTexts(*zones).join('\n').toStdString();
        int sum = 0;
        for (int c = 0; c + 1 < zones->ColCount(); ++c) sum += zones->columnWidth(c);
        if (fitted) {
            EXPECT_EQ(zones->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            EXPECT_GT(sum, zones->viewport()->width());
        } else {
            EXPECT_EQ(zones->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            EXPECT_EQ(sum, zones->viewport()->width()) << "the columns still fill the grid exactly";
        }

        row("ZoType").ParamName = english;
        row("ZoType").SetLookUpList(englishList);
        zones->SetText();
        EXPECT_EQ(ColumnWidths(*zones), before);
        EXPECT_EQ(zones->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        delete zones;
    }
}

TEST_F(ParGridTest, ReadOnlyColumnsOnlyWithOneLinePerColumn)
{
    TParamGrid* times = new TParamGrid(window.get());
    times->Parameter = &row("GeExTime");
    times->ReadOnlyCol = QStringList{QStringLiteral("1")};  // two data columns: ignored
    times->setGeometry(10, 10, 300, 200);
    times->show();
    times->Loaded();
    EXPECT_FALSE(times->IsReadOnlyColumn(1));
    times->ReadOnlyCol = QStringList{QStringLiteral("0"), QStringLiteral("1")};
    EXPECT_TRUE(times->IsReadOnlyColumn(2));
    times->SetText();
    focus(times);
    ASSERT_TRUE(times->MoveTo(2, 1));
    EXPECT_FALSE(times->ParamEditor->isVisible());
    EXPECT_TRUE(times->hasFocus());
}

}  // namespace

// A screen reader follows the editor from cell to cell: each arrow key moves the focus once (the
// editor keeps it; it never passes through the grid), the editor is named by column and row, and
// its role is the kind of the column it is on.
TEST_F(ParGridTest, ScreenReadersFollowTheEditorFromCellToCell)
{
    TParamGrid* zones = grid(row("ZoLCD"));  // column 1 typed text, column 2 a list
    goTo(zones, 1, 1);
    TParEdit* editor = zones->ParamEditor;
    auto face = [&] { return QAccessible::queryAccessibleInterface(editor); };
    EXPECT_EQ(face()->role(), QAccessible::EditableText);
    EXPECT_EQ(face()->text(QAccessible::Name), QStringLiteral("Descriptor, No. 1"));

    struct FocusCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) ++count;
            return false;
        }
    } focusChanges;
    qApp->installEventFilter(&focusChanges);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Down);
    qApp->removeEventFilter(&focusChanges);
    EXPECT_EQ(focusChanges.count, 0) << "the focus stays on the editor while it moves";
    EXPECT_EQ(zones->Col(), 2);
    EXPECT_EQ(zones->Row(), 2);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_EQ(face()->role(), QAccessible::ComboBox) << "the role follows the column";
    EXPECT_EQ(face()->text(QAccessible::Name), QStringLiteral("Type, No. 2"));
    ASSERT_TRUE(face()->textInterface());
    EXPECT_EQ(face()->text(QAccessible::Value), zones->Cell(2, 2));

    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(zones->Col(), 1);
    EXPECT_EQ(face()->role(), QAccessible::EditableText);
    EXPECT_EQ(face()->text(QAccessible::Name), QStringLiteral("Descriptor, No. 2"));
    // Typing still goes to the cell the editor now stands on.
    QTest::keyClicks(editor, QStringLiteral("AB"));
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(zones->Cell(1, 2), QStringLiteral("AB"));
    EXPECT_EQ(zones->Row(), 3);

    // A refresh reads every column through the editor, the list column among them; the editor
    // then stands on its typed column again, and says so.
    EXPECT_EQ(face()->role(), QAccessible::EditableText);
    zones->SetText();
    EXPECT_EQ(face()->role(), QAccessible::EditableText);
    goTo(zones, 2, 3);
    EXPECT_EQ(face()->role(), QAccessible::ComboBox);
    zones->SetText();
    EXPECT_EQ(face()->role(), QAccessible::ComboBox);
}

// A list column fits its longest list text beside the open editor's arrow, whatever its cells
// show: the zone types and the PGM triggers ("PGM Not Used", "Telephone Line Trouble").
TEST_F(ParGridTest, ListColumnsShowTheirLongestTextInTheOpenEditor)
{
    for (const char* first : {"ZoLCD", "SyPGM_TO"}) {
        // Sized as a form sizes its grids: as wide as the fitted columns.
        TParamGrid* g = grid(row(first), QRect(0, 0, 2400, 200));
        g->setFixedWidth(g->FitColumnWidths());
        g->AdjCellArea(false);
        int lists = 0;
        for (int col = 1; col < g->ColCount(); ++col) {
            const TParameter& column = *g->ColParams[size_t(col - 1)];
            if (column.GetLookUpList().isEmpty() || column.DataType == dtCheckBox || !g->IsCellEnabled(col, 1)) continue;
            ++lists;
            goTo(g, col, 1);
            const TParEdit& editor = *g->ParamEditor;
            ASSERT_TRUE(editor.ArrowDrawn()) << first << " column " << col;
            for (int k = 0; k < column.GetLookUpList().size(); ++k) {
                const QString text = column.GetLookUpName(k);
                EXPECT_LE(editor.fontMetrics().horizontalAdvance(text) + 4, editor.TextAreaWidth())
                    << first << " column " << col << ": " << text.toStdString();
            }
        }
        EXPECT_GT(lists, 0) << first;
        delete g;
    }
}

// Only the grid that takes the typing shows a current cell: the other grid's current cell is
// painted as any other cell.
TEST_F(ParGridTest, OnlyTheFocusedGridShowsItsCurrentCell)
{
    TParamGrid* users = grid(row("UserName"), QRect(10, 10, 300, 150));
    TParamGrid* phones = grid(row("ZoLCD"), QRect(10, 200, 600, 150));
    goTo(users, 1, 2);
    const auto cellColour = [](TParamGrid* g, int col, int row) {
        const QRect cell = g->CellRect(col, row);
        return g->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y()).name();
    };
    const QString base = phones->palette().color(QPalette::Base).name();
    EXPECT_EQ(cellColour(phones, phones->Col(), phones->Row()), base);

    // A read-only column keeps the focus on the grid itself, which then shows its current cell.
    phones->ReadOnlyCol = QStringList(phones->ColCount() - 1, QStringLiteral("1"));
    focus(phones);
    ASSERT_TRUE(phones->hasFocus());
    EXPECT_FALSE(phones->ParamEditor->isVisible());
    EXPECT_EQ(cellColour(phones, phones->Col(), phones->Row()), phones->palette().color(QPalette::Highlight).name());
    focus(users);
    EXPECT_EQ(cellColour(phones, phones->Col(), phones->Row()), base);
}

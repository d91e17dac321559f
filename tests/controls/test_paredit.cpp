// What a user does with parameter boxes: typing, leaving, choosing from lists, toggling, marking.
#include "GuiFixture.h"
#include "params/ParamEntry.h"

#include "core/MessageTexts.h"
#include "params/DataInfo.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// One typing scenario: the range given to the parameter, the keys typed, the text the box must
// show afterwards and the single message expected.
struct KeyCase {
    const char* name;
    QStringList range;  // empty: an integer without range
    QString keys;
    QString shown;
    QString message;  // empty: none
};

class ParEditTest : public ControlsTest {};

TEST_F(ParEditTest, TypedCharactersAreFilteredAgainstTheRange)
{
    const QString phoneRange = QStringLiteral("[0-9],'P','T',',','+','*','#'");
    // 'P' and the quoted comma are items of the range; 'A' is refused with a message that quotes
    // the range; an integer box without a range refuses 'x' with a shorter message; with length 3
    // the fourth key "x" is dropped without any message.
    const KeyCase cases[] = {
        {"letter of the range", {phoneRange}, QStringLiteral("1P"), QStringLiteral("1P"), {}},
        {"comma item", {phoneRange}, QStringLiteral("1,#"), QStringLiteral("1,#"), {}},
        {"letter outside", {phoneRange}, QStringLiteral("1A"), QStringLiteral("1"),
         QStringLiteral("'A' is not a valid character. The allowed range is [0-9],'P','T',',','+','*','#'.")},
        {"integer without range", {}, QStringLiteral("x4"), QStringLiteral("4"), QStringLiteral("'x' is not a valid entry.")},
        {"full box is not filtered", {QStringLiteral("[0-9]")}, QStringLiteral("123x"), QStringLiteral("123"), {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // An empty range makes an integer parameter with maximum 255; any other range makes a
        // string parameter.
        TParameter& p = ownParameter(4000, 3, c.range, c.range.isEmpty() ? dtInteger : dtString);
        if (c.range.isEmpty()) p.MaxValue = 255;
        TParEdit* b = box(p);
        // The box starts empty so that the typed keys alone decide its text.
        b->clear();
        focus(b);
        QTest::keyClicks(b, c.keys);
        EXPECT_EQ(b->text(), c.shown);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            // Refusals use the same flags value, 64 (0x40), that ShowMsg uses for an Information
            // message.
            EXPECT_EQ(lastFlags, 64);
        }
        if (c.range.isEmpty()) {
            // The filter leaves the shared definition alone: the next refusal reads the same.
            EXPECT_TRUE(p.Range.isEmpty());
            messages.clear();
            QTest::keyClicks(b, c.keys);
            EXPECT_EQ(messages, QStringList{c.message});
        }
        // Typing changes only the box; byte 4000 stays 0 until the box is left.
        EXPECT_EQ(at(4000), 0) << "typing writes nothing";
        delete b;
    }
}

TEST_F(ParEditTest, PasteStopsAtTheFirstRefusedCharacter)
{
    TParameter& p = ownParameter(4000, 4, {QStringLiteral("[0-9]")});
    TParEdit* b = box(p);
    focus(b);
    const QString saved = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a45"));
    // Pasting "12a45" inserts "12", refuses 'a' with one message and drops "45" after it; the
    // clipboard itself is left as it was, and the saved text is put back afterwards.
    QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b->text(), QStringLiteral("12"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("'a' is not a valid character. The allowed range is [0-9].")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12a45"));
    QGuiApplication::clipboard()->setText(saved);
}

struct LeaveCase {
    const char* name;
    const char* row;
    // A minValue of 0 or more replaces the row's minimum before the box is built.
    int minValue;  // -1: as in the map
    QString typed;
    QString message;   // empty: accepted
    QString stored;    // the item's text afterwards
};

TEST_F(ParEditTest, LeavingValidatesRangeAndLengthAndKeepsTheFocusOnError)
{
    // SySDelay allows 0 to 63, so 99 is refused and 7 stays stored; SyPGM_CO with its minimum
    // forced to 1 reads an empty box as 0 and refuses it; UserCode is stored zero-padded to four
    // digits, so 7 reads back as "0007" and "12" is refused.
    const LeaveCase cases[] = {
        {"value in range", "SySDelay", -1, QStringLiteral("42"), {}, QStringLiteral("42")},
        {"value above maximum", "SySDelay", -1, QStringLiteral("99"),
         QStringLiteral("'99' is not a valid value! Enter a value from 0 to 63."), QStringLiteral("7")},
        {"empty becomes 0 below minimum", "SyPGM_CO", 1, QString(),
         QStringLiteral("'0' is not a valid value! Enter a value from 1 to 255."), QStringLiteral("7")},
        {"code too short", "UserCode", -1, QStringLiteral("12"), QStringLiteral("Only 2 digit Event Codes are acceptable."),
         QStringLiteral("0007")},
        {"full-length code", "UserCode", -1, QStringLiteral("1234"), {}, QStringLiteral("1234")},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TParameter& p = row(c.row);
        if (c.minValue >= 0) p.MinValue = c.minValue;
        // Seeding item 1 with 7 shows whether a refused entry left the stored value alone.
        write(p, 1, QStringLiteral("7"));
        TParEdit* b = box(p);
        focus(b);
        b->selectAll();
        // With everything selected, Backspace empties the box; that is the empty-input case.
        if (c.typed.isEmpty())
            QTest::keyClick(b, Qt::Key_Backspace);
        else
            QTest::keyClicks(b, c.typed);
        leave();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(read(p, 1), c.stored);
        EXPECT_EQ(b->hasFocus(), !c.message.isEmpty()) << "an error keeps the focus in the box";
        delete b;
    }
}

TEST_F(ParEditTest, DuplicateAmongSiblingBoxesIsRefused)
{
    TParameter& code = row("UserCode");
    write(code, 1, QStringLiteral("1111"));
    write(code, 2, QStringLiteral("2222"));
    TParEdit* first = box(code, 1, QRect(160, 20, 80, 22));
    TParEdit* second = box(code, 2, QRect(160, 60, 80, 22));
    // Boxes sharing the same non-zero DifferIndex form a group whose values must differ, so
    // leaving the second box with the first box's "1111" is refused and the old "2222" stays.
    first->DifferIndex = second->DifferIndex = 'c';
    focus(second);
    second->selectAll();
    QTest::keyClicks(second, QStringLiteral("1111"));
    leave();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Code \"1111\" already exists. Enter a different code.")});
    EXPECT_EQ(read(code, 2), QStringLiteral("2222"));
    EXPECT_TRUE(second->hasFocus());

    // Without the group code the same entry is fine.
    messages.clear();
    // Group code 0 turns the check off, so the same leave now writes "1111" and leaves the first
    // box's value in place.
    second->DifferIndex = 0;
    leave();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(read(code, 2), QStringLiteral("1111"));
    EXPECT_FALSE(first->text().isEmpty());
}

TEST_F(ParEditTest, EventsRunInOrderAndBeforeUpdateCanRefuse)
{
    TParameter& name = row("UserName");
    write(name, 1, QStringLiteral("Anna"));
    QStringList order;
    auto* b = new TParEdit(window.get());
    b->Parameter = &name;
    b->setGeometry(160, 20, 150, 22);
    // BeforeSetText receives the stored text by reference before it is shown and may rewrite it:
    // the box shows "ANNA" while "Anna" stays stored.
    b->BeforeSetText = [&](QObject* sender, QString& text) {
        order << QStringLiteral("before:") + text;
        text = text.toUpper();
    };
    b->OnSetText = [&](QObject* sender) { order << QStringLiteral("set:") + static_cast<TParEdit*>(sender)->text(); };
    b->Loaded();
    b->show();
    b->SetText();
    EXPECT_EQ(order, (QStringList{QStringLiteral("before:Anna"), QStringLiteral("set:ANNA")}));

    bool refuse = true;
    // BeforeUpdate runs on leaving, before the write; setting UpdateCancelled on the sender
    // refuses the write, keeps the focus and keeps the typed text.
    b->BeforeUpdate = [&](QObject* sender, QString& text) {
        order << QStringLiteral("update:") + text;
        static_cast<TParEdit*>(sender)->UpdateCancelled = refuse;
    };
    order.clear();
    focus(b);
    b->selectAll();
    QTest::keyClicks(b, QStringLiteral("Bob"));
    leave();
    // A refused update writes nothing, so neither display event runs.
    EXPECT_EQ(order, QStringList{QStringLiteral("update:Bob")});
    EXPECT_EQ(read(name, 1), QStringLiteral("Anna"));
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->text(), QStringLiteral("Bob")) << "the typed text stays";

    refuse = false;
    order.clear();
    leave();
    EXPECT_EQ(read(name, 1), QStringLiteral("Bob"));
    // An accepted update writes first and then redisplays through the same two hooks, so "Bob" is
    // stored while the box shows "BOB".
    EXPECT_EQ(order, (QStringList{QStringLiteral("update:Bob"), QStringLiteral("before:Bob"), QStringLiteral("set:BOB")}));
}

TEST_F(ParEditTest, ChoosingALookupLineWritesOnlyTheMaskedBits)
{
    TParameter& type = row("ZoType");  // bits 0..4 of byte 592
    struct Case {
        const char* how;
        int line;
        uint8_t expected;
    };
    const Case cases[] = {{"keys", 2, 0xE2}, {"keys", 12, 0xEC}, {"mouse", 9, 0xE9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        at(592) = 0xE0;  // the other bits of the byte are set and must stay
        TParEdit* b = box(type);
        EXPECT_EQ(b->text(), QStringLiteral("Not Used"));
        EXPECT_EQ(b->ListIndex, 0);
        focus(b);
        // Alt+Down opens the drop-down; the list has 13 lines and must be at least as wide as
        // "Environmental" plus 10 px.
        QTest::keyClick(b, Qt::Key_Down, Qt::AltModifier);
        QListWidget* list = b->DropDownList();
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_EQ(list->count(), 13);
        EXPECT_GE(list->width(), list->fontMetrics().horizontalAdvance(QStringLiteral("Environmental")) + 10);
        if (QString(c.how) == QStringLiteral("keys")) {
            list->setCurrentRow(c.line);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(c.line)).center());
        }
        EXPECT_EQ(b->ListIndex, c.line);
        EXPECT_EQ(b->text(), type.GetLookUpName(c.line));
        // Choosing changes only ListIndex and the text; the byte is written only on leaving.
        EXPECT_EQ(at(592), 0xE0) << "nothing is written before the box is left";
        leave();
        EXPECT_EQ(at(592), c.expected);
        delete b;
    }
}

// An open list lies inside its window: below the box, above it when the room is there, and with
// fewer rows (scrolling) when neither the room below nor above holds it.
TEST_F(ParEditTest, AnOpenListStaysInsideItsWindow)
{
    TParameter& type = row("ZoType");  // 13 lines
    const struct {
        const char* where;
        int windowHeight;
        int boxTop;
        bool whole;
        bool below;
    } cases[] = {
        {"room below", 480, 20, true, true},
        {"room above only", 480, 400, true, false},
        {"no room for the whole list", 110, 40, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        window->resize(640, c.windowHeight);
        TParEdit* b = box(type, 1, QRect(160, c.boxTop, 120, 22));
        focus(b);
        QTest::keyClick(b, Qt::Key_Down, Qt::AltModifier);
        QListWidget* list = b->DropDownList();
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_TRUE(window->rect().contains(list->geometry())) << list->geometry().y() << "+" << list->height();
        // OpenListHeight(count) is the height for all rows, so the two are equal only when the
        // whole list fits.
        EXPECT_EQ(list->height() == b->OpenListHeight(list->count()), c.whole) << list->height();
        EXPECT_EQ(list->geometry().top() >= b->geometry().bottom(), c.below);
        EXPECT_GE(list->height(), list->sizeHintForRow(0)) << "at least one row";
        // Esc closes the list before the box is deleted.
        QTest::keyClick(list, Qt::Key_Escape);
        delete b;
    }
}

TEST_F(ParEditTest, UpAndDownStepTheListOfA3DBoxWithoutWrapping)
{
    TParameter& type = row("ZoType");
    TParEdit* b = box(type);
    b->Ctl3D = true;
    focus(b);
    QTest::keyClick(b, Qt::Key_Up);
    EXPECT_EQ(b->ListIndex, 0);
    EXPECT_FALSE(b->isModified());
    QTest::keyClick(b, Qt::Key_Down);
    QTest::keyClick(b, Qt::Key_Down);
    EXPECT_EQ(b->ListIndex, 2);
    EXPECT_EQ(b->text(), QStringLiteral("Entry/Exit"));
    EXPECT_TRUE(b->isModified());
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_EQ(b->ListIndex, 0) << "Esc shows the stored value again";
    EXPECT_EQ(b->text(), QStringLiteral("Not Used"));
}

// In a dialog, Enter and Esc in a value-list box belong to the dialog once the box has nothing of
// its own to do with them: Enter presses the default button unless the list is open (then it
// chooses the line), Esc closes the dialog unless it takes back an entry.
TEST_F(ParEditTest, EnterAndEscReachTheDialogFromAValueListBox)
{
    TParameter& type = row("ZoType");
    at(592) = 0xE0;
    // Each run opens a modal dialog with the box and a default OK button; singleShot(0) sends the
    // keys once exec's loop is running, and done(-2) marks a run whose keys left the dialog open,
    // so -2 is distinguishable from Accepted and Rejected.
    const auto run = [&](const std::function<void(TParEdit*)>& keys) {
        QDialog dialog(window.get());
        auto* b = new TParEdit(&dialog);
        b->Parameter = &type;
        b->ParamIndex = 1;
        b->setGeometry(10, 10, 120, 22);
        b->Loaded();
        b->SetText();
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->move(10, 50);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        int result = -1;
        QTimer::singleShot(0, &dialog, [&] {
            b->setFocus();
            keys(b);
            if (dialog.isVisible()) dialog.done(-2);  // still open after the keys
        });
        result = dialog.exec();
        return result;
    };
    EXPECT_EQ(run([](TParEdit* b) { QTest::keyClick(b, Qt::Key_Return); }), QDialog::Accepted);
    EXPECT_EQ(run([](TParEdit* b) { QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier); }), QDialog::Accepted);
    EXPECT_EQ(run([](TParEdit* b) { QTest::keyClick(b, Qt::Key_Escape); }), QDialog::Rejected);
    // Esc that takes back a stepped value keeps the dialog; the next Esc closes it.
    EXPECT_EQ(run([](TParEdit* b) {
                  // The stepped value counts as an entry, so this Esc only takes it back and the
                  // dialog stays open.
                  b->Ctl3D = true;
                  QTest::keyClick(b, Qt::Key_Down);
                  QTest::keyClick(b, Qt::Key_Escape);
                  EXPECT_EQ(b->text(), QStringLiteral("Not Used"));
              }),
              -2);
    // With the list open, Enter chooses the line and the dialog stays.
    EXPECT_EQ(run([](TParEdit* b) {
                  QTest::keyClick(b, Qt::Key_Down, Qt::AltModifier);
                  QListWidget* list = b->DropDownList();
                  ASSERT_TRUE(list && list->isVisible());
                  list->setCurrentRow(2);
                  QTest::keyClick(list, Qt::Key_Return);
                  EXPECT_EQ(b->text(), QStringLiteral("Entry/Exit"));
              }),
              -2);
}

// In a flat box Up and Down never change the value: they move to the control above or below,
// however far, and without one to the previous or next control in tab order.
TEST_F(ParEditTest, UpAndDownInAFlatLookupBoxMoveTheFocus)
{
    TParameter& type = row("ZoType");
    at(592) = 0xE0;
    TParEdit* upper = box(type, 1, QRect(160, 20, 120, 22));
    TParEdit* lower = box(type, 2, QRect(160, 60, 120, 22));  // a layout's gap below
    auto* right = new QLineEdit(window.get());                  // to the side, not below
    right->setGeometry(300, 100, 100, 22);
    right->show();
    // Tab order runs from the fixture's other control to upper, to lower and then to right; right
    // sits beside the column of boxes, not below lower.
    QWidget::setTabOrder(other, upper);
    QWidget::setTabOrder(upper, lower);
    QWidget::setTabOrder(lower, right);
    const int before = upper->ListIndex;

    focus(upper);
    // A flat box moves the focus instead of stepping: ListIndex is unchanged, nothing is marked
    // modified, and the box 40 px below gets the focus.
    QTest::keyClick(upper, Qt::Key_Down);
    EXPECT_EQ(upper->ListIndex, before);
    EXPECT_FALSE(upper->isModified());
    EXPECT_TRUE(lower->hasFocus());

    QTest::keyClick(lower, Qt::Key_Up);
    EXPECT_TRUE(upper->hasFocus());
    QTest::keyClick(upper, Qt::Key_Up);  // nothing above: the previous control in tab order
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(upper->ListIndex, before);

    focus(lower);
    QTest::keyClick(lower, Qt::Key_Down);  // nothing below it: the next control in tab order
    EXPECT_TRUE(right->hasFocus());
    EXPECT_EQ(lower->ListIndex, before);
    // Moving the focus out of the boxes must not raise any validation message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
}

TEST_F(ParEditTest, CheckBoxTogglesItsBit)
{
    TParameter& saturday = row("AdSchFSt");  // bit 6 of byte 3572
    // 0x81 has bit 6 clear, so the box starts unchecked (index 0); Space sets index 1, and leaving
    // writes 0x81 | 0x40 = 0xC1 without touching the other bits.
    at(3572) = 0x81;
    TParEdit* b = box(saturday, 1, QRect(160, 20, 22, 22));
    ASSERT_TRUE(b->IsCheckBox());
    EXPECT_EQ(b->ListIndex, 0);
    focus(b);
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(b->ListIndex, 1);
    leave();
    EXPECT_EQ(at(3572), 0xC1);
    // A click on the label toggles it back and focuses the box.
    ASSERT_TRUE(b->Label());
    QTest::mouseClick(b->Label(), Qt::LeftButton);
    EXPECT_TRUE(b->hasFocus());
    leave();
    EXPECT_EQ(at(3572), 0x81);
}

TEST_F(ParEditTest, MarkingModeMarksBoxesAndIgnoresEditsOfUnmarkedOnes)
{
    TParameter& name = row("UserName");
    write(name, 1, QStringLiteral("Anna"));
    // In marking mode an unmarked box ignores both typing and Delete, and leaving it writes
    // nothing.
    MarkMode = true;
    TParEdit* b = box(name);
    focus(b);
    b->selectAll();
    QTest::keyClicks(b, QStringLiteral("Bob"));
    QTest::keyClick(b, Qt::Key_Delete);
    EXPECT_EQ(b->text(), QStringLiteral("Anna")) << "an unmarked box takes no typing";
    leave();
    EXPECT_EQ(read(name, 1), QStringLiteral("Anna")) << "an unmarked box is not written";
    EXPECT_EQ(b->text(), QStringLiteral("Anna"));

    // Modified is cleared first so the next check proves that Ctrl+Shift+M itself flags the data
    // as changed.
    data->ParData->Modified = false;
    focus(b);
    QTest::keyClick(b, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(b->Marked);
    EXPECT_TRUE(data->ParData->Modified);
    // Qt::green is the lime colour given to a marked box, which then accepts typing and writes on
    // leaving.
    EXPECT_EQ(b->palette().color(QPalette::Base), QColor(Qt::green)) << "a marked box is lime";
    b->selectAll();
    QTest::keyClicks(b, QStringLiteral("Bob"));
    leave();
    EXPECT_EQ(read(name, 1), QStringLiteral("Bob"));

    // Nor does an unmarked value list step to another value.
    TParEdit* type = box(row("ZoType"), 1, QRect(20, 60, 120, 22));
    const int before = type->ListIndex;
    focus(type);
    QTest::keyClick(type, Qt::Key_Down);
    // An unmarked value list in marking mode keeps its line when Down is pressed.
    EXPECT_EQ(type->ListIndex, before);

    MarkMode = false;
    // Once marking mode is off, the next SetText clears the mark.
    b->SetText();
    EXPECT_FALSE(b->Marked) << "leaving marking mode drops the mark";
}

TEST_F(ParEditTest, LoadingSetsLabelsLimitsAndHints)
{
    TParEdit* delay = box(row("SySDelay"), 1, QRect(160, 20, 60, 22));
    // The label is placed from the box's geometry: it starts at x 50, sits 3 px below the box's
    // top (20 + 3), and ends 1 px before the box (160 - 50 - 1 = 109 px wide).
    EXPECT_EQ(delay->Label()->text(), QStringLiteral("Siren Delay"));
    EXPECT_EQ(delay->Label()->x(), 50);
    EXPECT_EQ(delay->Label()->y(), 23);
    EXPECT_EQ(delay->Label()->width(), 160 - 50 - 1);
    EXPECT_EQ(delay->maxLength(), 2);
    // Numeric parameters get "Value Range: [min - max]" as their hint, and character ranges get
    // "Character Range: " followed by the range.
    EXPECT_EQ(delay->Hint(), QStringLiteral("Value Range: [0 - 63]"));
    EXPECT_EQ(box(row("UserCode"))->Hint(), QStringLiteral("Character Range: [0-9]"));

    // A table parameter spreads itself over generated boxes, one per item.
    auto* exit = new TParEdit(window.get());
    exit->Parameter = &row("GeExTime");
    // With AutoGenerate the box keeps item 1 (label "Exit Time 1") and creates the rest: two more
    // boxes, the second for item 3, each placed 21 px below the previous one, so y = 100 + 2 * 21.
    exit->AutoGenerate = true;
    exit->setGeometry(160, 100, 60, 22);
    exit->Loaded();
    ASSERT_EQ(exit->GeneratedBoxes().size(), 2u);
    EXPECT_EQ(exit->Label()->text(), QStringLiteral("Exit Time 1"));
    EXPECT_EQ(exit->GeneratedBoxes()[1]->Label()->text(), QStringLiteral("Exit Time 3"));
    EXPECT_EQ(exit->GeneratedBoxes()[1]->ParamIndex, 3);
    EXPECT_EQ(exit->GeneratedBoxes()[1]->y(), 100 + 2 * 21);
}

TEST_F(ParEditTest, ScaleKeepsTheFormsOf120Dpi)
{
    EXPECT_DOUBLE_EQ(DpiScale(96.0), 1.0);
    // 96 and 144 dpi scale linearly (1.0 and 1.5), but 120 dpi gives 1.2317708… rather than 120 /
    // 96 = 1.25; 50 px at that scale is 61.59, rounded to 62.
    EXPECT_DOUBLE_EQ(DpiScale(120.0), 1.2317708333333333);
    EXPECT_DOUBLE_EQ(DpiScale(144.0), 1.5);
    EXPECT_EQ(ScaledPx(50, DpiScale(120.0)), 62);
}

TEST_F(ParEditTest, BoxWithoutImageDataIsDisabledUntilDataReturns)
{
    TParEdit* b = box(row("UserName"));
    EXPECT_TRUE(b->isEnabled());
    // Without an image buffer, SetText disables the box and its label; after allocateBuffer(4096)
    // the next SetText enables them again.
    data->ParData->freeBuffer();
    b->SetText();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->Label()->isEnabled());
    data->ParData->allocateBuffer(4096);
    b->SetText();
    EXPECT_TRUE(b->isEnabled());
}

TEST_F(ParEditTest, RangeScanMatchesTheItems)
{
    // The range quotes single characters, including the quote (''') and the comma (','), and adds
    // the classes [0-9] and [A-Z].
    const QStringList display{QStringLiteral("' ','!','\"','#','$','&',''','(',')','*','+',',','-','.','/','@',[0-9],[A-Z]")};
    for (QChar ok : QStringLiteral(" !\"'&,@09AZ")) EXPECT_TRUE(RangeAdmits(display, ok)) << ok.toLatin1();
    // Lower-case letters fall outside [A-Z], and the bracket characters only delimit classes, so
    // they are not admitted themselves; an empty range admits nothing.
    for (QChar bad : QStringLiteral("a%;[]")) EXPECT_FALSE(RangeAdmits(display, bad)) << bad.toLatin1();
    EXPECT_FALSE(RangeAdmits({}, u'1'));
}

}  // namespace

// The window's shortcuts reach it from a box: Ctrl+U runs the window's command and leaves the
// text alone, and a Control or Alt key no command uses changes nothing either; the box's own
// editing keys still work.
TEST_F(ParEditTest, WindowShortcutsPassThroughTheBox)
{
    int uploads = 0;
    auto* upload = new QAction(window.get());
    upload->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    window->addAction(upload);
    // The window-level Ctrl+U action must fire exactly once, even though the focus is in the box.
    QObject::connect(upload, &QAction::triggered, [&] { ++uploads; });
    TParameter& p = row("SySDelay");
    write(p, 1, QStringLiteral("42"));
    TParEdit* b = box(p);
    focus(b);
    b->setCursorPosition(2);
    QTest::keyClick(b, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(b->text(), QStringLiteral("42"));
    // With the cursor at 0, any key that edits would visibly change "42", so the unchanged text
    // shows that these unused Control and Alt keys did nothing.
    b->setCursorPosition(0);
    for (const auto& [key, mods] : {std::pair{Qt::Key_D, Qt::ControlModifier}, {Qt::Key_K, Qt::ControlModifier}, {Qt::Key_H, Qt::AltModifier}}) {
        QTest::keyClick(b, key, mods);
        EXPECT_EQ(b->text(), QStringLiteral("42"));
    }
    // Ctrl+A and Delete are still the box's own keys: they select everything and clear it.
    QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(b, Qt::Key_Delete);
    EXPECT_EQ(b->text(), QString());
    delete b;
}

// A stored value longer than the box's length is shown whole, never cut into another value: the
// range check tells the user it is out of range, and the image keeps it until an entry replaces it.
TEST_F(ParEditTest, AStoredValueLongerThanTheBoxIsShownWhole)
{
    // The length is 2 and the maximum 99; byte 131 is shown as "131" rather than cut to "13",
    // leaving reports it as out of range, and the byte keeps 131.
    TParameter& p = ownParameter(4000, 2, {}, dtInteger);
    p.MaxValue = 99;
    at(4000) = 131;
    TParEdit* b = box(p);
    EXPECT_EQ(b->text(), QStringLiteral("131"));
    focus(b);
    leave();
    EXPECT_EQ(at(4000), 131);
    EXPECT_EQ(messages, QStringList{QStringLiteral("'131' is not a valid value! Enter a value from 0 to 99.")});
    at(4000) = 7;
    b->SetText();
    EXPECT_EQ(b->text(), QStringLiteral("7"));
    focus(b);
    b->selectAll();
    // Typed entries are held to the length: "123" stops at "12".
    QTest::keyClicks(b, QStringLiteral("123"));
    EXPECT_EQ(b->text(), QStringLiteral("12"));  // typing keeps to the length
    delete b;
}

// What a screen reader learns of a box: a list box's value through its text (the interface the
// desktop's bus publishes a combo box's value by), and the range hint as the description.
TEST_F(ParEditTest, ScreenReadersHearTheValueAndTheRange)
{
    TParEdit* type = box(row("ZoType"));
    // A Ctl3D list box reports the combo-box role, is read-only, and exposes its value through the
    // text interface.
    type->Ctl3D = true;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(type);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_TRUE(text) << "a list box publishes its value as text";
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Not Used"));
    EXPECT_TRUE(face->state().readOnly);
    focus(type);
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Normal"));
    EXPECT_EQ(text->text(2, 4), QStringLiteral("rm"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("Normal"));

    TParEdit* delay = box(row("SySDelay"), 1, QRect(160, 60, 60, 22));
    // The accessible description is the same hint string that Hint() returns.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(delay)->text(QAccessible::Description), QStringLiteral("Value Range: [0 - 63]"));
    TParEdit* code = box(row("UserCode"), 1, QRect(160, 100, 60, 22));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(code)->text(QAccessible::Description), QStringLiteral("Character Range: [0-9]"));

    // Bit 6 is clear in 0x81, so the check box starts unchecked; it exposes a checked state
    // instead of a text, and Space sets that state.
    at(3572) = 0x81;
    TParEdit* saturday = box(row("AdSchFSt"), 1, QRect(160, 140, 22, 22));
    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(saturday);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_FALSE(tick->textInterface()) << "a check box has a state, not a text";
    focus(saturday);
    QTest::keyClick(saturday, Qt::Key_Space);
    EXPECT_TRUE(tick->state().checked);
}

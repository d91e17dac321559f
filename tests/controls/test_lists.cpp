// Column list views, the in-place hint window, the check mark and the message boxes.
#include "GuiFixture.h"

#include "core/MessageTexts.h"
#include "controls/CheckMark.h"
#include "controls/ColListView.h"
#include "controls/HintWin.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryFile>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

// The fixture builds a hidden source tree and a three-column list view fed from it; both are
// children of the fixture's window, which owns them, so the tests never delete them.
class ListsTest : public ControlsTest {
protected:
    // A tree of panels: node text = ID, children = ID, name, count.
    QTreeWidget* tree()
    {
        auto* t = new QTreeWidget(window.get());
        t->hide();
        // Nodes 11 to 13 get three children each (ID, name, count), while node 14 gets only two,
        // so with three field lines it yields no list row.
        const QStringList rows[] = {
            {QStringLiteral("11"), QStringLiteral("beta"), QStringLiteral("10")},
            {QStringLiteral("12"), QStringLiteral("Alpha"), QStringLiteral("9")},
            {QStringLiteral("13"), QStringLiteral("gamma"), QStringLiteral("100")},
            {QStringLiteral("14"), QStringLiteral("short")},  // too few children
        };
        for (const QStringList& r : rows) {
            // The node's own text is the ID, and the inner loop adds every string of the row as a
            // child, so child 0 repeats the ID.
            auto* node = new QTreeWidgetItem(t, QStringList{r.first()});
            for (const QString& child : r) new QTreeWidgetItem(node, QStringList{child});
        }
        return t;
    }
    TColListViewTxt* view(QTreeWidget* source)
    {
        auto* v = new TColListViewTxt(window.get());
        v->setColumnCount(3);
        v->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Count")});
        // There is one field line per column; the first test shows that a list with fewer lines
        // than columns loads no rows at all.
        v->FieldNames = QStringList{QStringLiteral("0=0"), QStringLiteral("1=0"), QStringLiteral("2=2")};
        v->TreeView = source;
        v->setGeometry(10, 10, 400, 200);
        v->show();
        return v;
    }
    // Collects the texts of column c over the top-level rows in their current order, so sort
    // results can be compared as one list.
    QStringList column(TColListView* v, int c)
    {
        QStringList out;
        for (int r = 0; r < v->topLevelItemCount(); ++r) out << v->topLevelItem(r)->text(c);
        return out;
    }
};

TEST_F(ListsTest, RowsComeFromNodesWithEnoughChildren)
{
    TColListViewTxt* v = view(tree());
    // Node 14 has too few children, so only 11, 12 and 13 become rows.
    v->LoadItems();
    EXPECT_EQ(column(v, 0), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")}));

    // OnAddTNode can veto each node by clearing accept; here node 12 is left out.
    v->OnAddTNode = [](QObject*, QTreeWidgetItem* node, bool& accept) { accept = node->text(0) != QStringLiteral("12"); };
    v->LoadItems();
    EXPECT_EQ(column(v, 0), (QStringList{QStringLiteral("11"), QStringLiteral("13")}));

    v->FieldNames.removeLast();  // fewer lines than columns
    v->LoadItems();
    EXPECT_EQ(v->topLevelItemCount(), 0);
}

TEST_F(ListsTest, RowsComeFromATreeFile)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // A line without a tab starts a node and tab-indented lines are its children; "noise" has one
    // child only and gets no row, like node 14.
    file.write("21\n\t21\n\tdelta\n\t5\nnoise\n\tignored\n22\n\t22\n\tepsilon\n\t6\n");
    file.close();
    TColListViewTxt* v = view(tree());
    // With TreeViewFile set, LoadItems takes its rows from the file, so none of the in-memory
    // names (beta, Alpha, gamma) appear.
    v->TreeViewFile = file.fileName();
    v->LoadItems();
    EXPECT_EQ(column(v, 1), (QStringList{QStringLiteral("delta"), QStringLiteral("epsilon")}));
    // SelectItem needs both the ID and the text in the given column to match: "22" with "epsilon"
    // is found, "22" with "delta" is not.
    EXPECT_TRUE(v->SelectItem(QStringLiteral("22"), QStringLiteral("epsilon"), 1));
    EXPECT_EQ(v->currentItem()->text(0), QStringLiteral("22"));
    EXPECT_EQ(v->TreeView->currentItem()->text(0), QStringLiteral("22")) << "the tree follows the list";
    EXPECT_FALSE(v->SelectItem(QStringLiteral("22"), QStringLiteral("delta"), 1));
}

TEST_F(ListsTest, HeaderClicksSortByTheColumnKind)
{
    TColListViewTxt* v = view(tree());
    v->LoadItems();
    struct Click {
        int column;
        QStringList expected;
    };
    // Column 2 holds 10, 9 and 100 for beta, Alpha and gamma; a numeric sort gives Alpha, beta,
    // gamma, where a text sort would give beta, gamma, Alpha.
    const Click clicks[] = {
        {1, {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},  // case-insensitive text
        {1, {QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")}},  // same column: descending
        {1, {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},  // third click: ascending
        {2, {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},  // numbers: 9 < 10 < 100
    };
    for (const Click& c : clicks) {
        // Emitting the header signal drives the view's sort handler without needing mouse
        // positions.
        emit v->header()->sectionClicked(c.column);
        EXPECT_EQ(column(v, 1), c.expected);
    }
    v->SetSorting(false);
    EXPECT_EQ(v->SortColumn(), -1);
}

TEST_F(ListsTest, HintShowsOnlyTruncatedTextsInPlace)
{
    // The flag is static and shared by every hint window, so the test turns it off only for itself
    // and restores it at the end.
    THintWin::RequireActivePointer = false;
    auto* hint = new THintWin();
    HintWin = hint;
    auto* label = new QLabel(QStringLiteral("A rather long label text"), window.get());
    label->setGeometry(10, 10, 300, 20);
    label->show();
    // The width argument is what the text must fit: at 300 px the label text fits and no hint
    // appears, while at 40 px it is cut and the hint opens.
    EXPECT_FALSE(hint->ShowHintWin(label, -2, 300, label->text(), -2)) << "a text that fits shows no hint";
    EXPECT_TRUE(hint->ShowHintWin(label, -2, 40, label->text(), -2));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), label->text());
    // The hint opens at the offsets (-2, -2) from the label's corner, mapped to screen
    // coordinates.
    EXPECT_EQ(hint->pos(), label->mapToGlobal(QPoint(-2, -2)));
    hint->HideHintWin();
    EXPECT_FALSE(hint->isVisible());

    label->setWordWrap(true);
    label->resize(40, 20);
    // This goes through the label's mouse-move path; word wrap suppresses the hint even though 40
    // px cuts the text.
    hint->LblMouseMove(label, QPoint(5, 5));
    EXPECT_FALSE(hint->isVisible()) << "labels with word wrap never show hints";
    // The doubled ampersand is shown as a single one in the hint.
    EXPECT_TRUE(hint->ShowHintWin(label, 0, 10, QStringLiteral("R&&D department"), 0));
    EXPECT_EQ(hint->text(), QStringLiteral("R&D department"));
    delete hint;
    THintWin::RequireActivePointer = true;
}

TEST_F(ListsTest, CheckMarkIsDrawnOnlyForSetItems)
{
    TParameter& saturday = row("AdSchFSt");
    auto inkOf = [&](uint8_t byte) {
        // Byte 3572 is the one the parameter reads; 0x40 sets only bit 6.
        at(3572) = byte;
        // The red background makes any pixel the drawing leaves untouched detectable, and dark
        // counts near-black pen pixels.
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::black);
        DrawCheckMark(painter, image.rect(), &saturday, 1);
        painter.end();
        int dark = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QRgb px = image.pixel(x, y);
                dark += qRed(px) < 128 && qGreen(px) < 128 && qBlue(px) < 128;
            }
        // Pixel (12, 0) lies in the top row; it stays red only if drawing keeps off the
        // rectangle's first line.
        return std::make_pair(dark, image.pixel(12, 0) == QColor(Qt::red).rgb());
    };
    const auto [clearInk, clearKeepsTop] = inkOf(0x00);
    const auto [setInk, setKeepsTop] = inkOf(0x40);
    EXPECT_EQ(clearInk, 0);
    EXPECT_GT(setInk, 10);
    EXPECT_TRUE(clearKeepsTop && setKeepsTop) << "the rectangle shrinks by one pixel at top and bottom";
}

TEST_F(ListsTest, MessageBoxesUseTheTableAndAnswerByButton)
{
    // The fixture's hook records the flags instead of opening a box; an Information message gives
    // 0x40.
    ShowMsg(QStringLiteral("Saved"), MsgKind::Information);
    EXPECT_EQ(lastFlags, 0x40);
    EXPECT_EQ(AskMsg(QStringLiteral("Go?"), MsgButtonsYesNo | MsgTypeConfirmation), AnswerOk) << "the hook answers";

    // A real box: buttons captioned from the table, the caption of the active named window.
    SetMessageBoxHook({});
    window->setWindowTitle(QStringLiteral("Vantor test"));
    MessageTexts[TextYes] = QStringLiteral("Ja");
    QString title, yesCaption;
    // AskMsg blocks in the box's event loop, so a 20 ms timer looks for the active modal box;
    // after 5000 ms without one it stops and the expectations below fail instead of the test
    // hanging.
    QTimer poll;  // waits for the box, at most 5 s
    QDeadlineTimer deadline(5000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && !deadline.hasExpired()) return;
        poll.stop();
        if (!box) return;
        title = box->windowTitle();
        yesCaption = box->button(QMessageBox::Yes)->text();
        // Clicking No closes the box, which makes AskMsg return AnswerNo.
        box->button(QMessageBox::No)->click();
    });
    poll.start(20);
    EXPECT_EQ(AskMsg(QStringLiteral("Continue?"), MsgButtonsYesNo | MsgTypeConfirmation), AnswerNo);
    EXPECT_EQ(title, QStringLiteral("Vantor test"));
    // The button gets a mnemonic ampersand, while the table entry itself stays "Ja".
    EXPECT_EQ(yesCaption, QStringLiteral("&Ja")) << "the box gives the caption its mnemonic";
    EXPECT_EQ(MessageTexts[TextYes], QStringLiteral("Ja"));
    // Puts the English table back so later tests do not see "Ja".
    RestoreEnglishTexts();
}

}  // namespace

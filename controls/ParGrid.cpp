/*
 * Shows one parameter per column (the columns follow the NextColParam chain) and one item per row
 * in a table view, with a fixed column of row headings. All texts live in one flat column-major
 * array whose row 0 holds the column headings and whose column 0 holds the row headings; the model
 * shows the rest shifted by one and serves row 0 and column 0 as the view's headers. A single
 * TParEdit, a child of the viewport, is placed over the current cell to edit it. The same box is
 * also rebound column by column to read the stored values into the cells. Loaded must run once the
 * chain is set, before SetText. Column widths keep design proportions, fill the grid's width and
 * grow to fit their texts.
 */
#include "controls/ParGrid.h"

#include "ui/FormScaling.h"

#include "controls/CheckMark.h"
#include "controls/ControlsCommon.h"
#include "controls/HintWin.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QHash>
#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <set>

// The grid's cells as a table model: data rows and columns, with the heading row and the fixed
// column as the view's headers.
class ParamGridModel : public QAbstractTableModel {
public:
    explicit ParamGridModel(TParamGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}
    // The count is less one because row 0 of the cell array is served as the horizontal header.
    // Example: ItemCount 5 gives m_rowCount 6, so the model has 5 rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_grid->m_rowCount - 1; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_grid->m_colCount - 1; }
    // Model cell (r, c) is grid cell (c+1, r+1). ShownCell lets a disabled cell report
    // DisabledCellText instead of its value.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_grid->ShownCell(index.column() + 1, index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return orientation == Qt::Horizontal ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        // Horizontal section s shows column heading Cell(s+1, 0); vertical section s shows the
        // fixed column's Cell(0, s+1).
        return orientation == Qt::Horizontal ? m_grid->Cell(section + 1, 0) : m_grid->Cell(0, section + 1);
    }
    // An empty reset is enough, because the model reads its counts and texts straight from the
    // grid; it is needed after Loaded changes the shape.
    void reshape()
    {
        beginResetModel();
        endResetModel();
    }
    // `last` is the last header section. A grid with no data rows passes m_rowCount - 2 = -1, and
    // nothing is emitted.
    void headingsChanged(Qt::Orientation orientation, int last)
    {
        if (last >= 0) emit headerDataChanged(orientation, 0, last);
    }

private:
    TParamGrid* m_grid;
};

// Paints data cells: disabled cells grey, marked cells lime, selected rows highlighted, the
// current cell highlighted while the grid has the focus and no editor is over it, check marks for
// check-box columns.
class ParamGridDelegate : public QStyledItemDelegate {
public:
    explicit ParamGridDelegate(TParamGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int col = index.column() + 1;
        const int row = index.row() + 1;
        const TParamGrid& g = *m_grid;
        const QPalette& pal = option.palette;
        const bool gridEnabled = g.isEnabled();
        // Greying covers both the whole grid being disabled and a single disabled cell; a grey
        // cell is never painted lime.
        const bool grey = !gridEnabled || !g.IsCellEnabled(col, row);
        const bool lime = !grey && g.IsCellMarked(col, row);
        QColor back = lime ? QColor(Qt::green) : pal.color(QPalette::Base);
        QColor fore = grey ? pal.color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::Text);

        // A selected row outranks the current-cell highlight. On a disabled grid its text keeps
        // the disabled colour on the highlight.
        if (g.AllowRowSel && g.IsRowSelected(row)) {
            back = pal.color(QPalette::Highlight);
            if (gridEnabled) fore = pal.color(QPalette::HighlightedText);
        } else if (col == g.Col() && row == g.Row() && !g.ParamEditor->isVisible() && g.hasFocus() && !lime) {
            // Only the grid that takes the typing shows its current cell: a highlight on a grid
            // without the focus would tell the user that keys go there.
            back = pal.color(QPalette::Highlight);
            fore = pal.color(QPalette::HighlightedText);
        }
        painter->fillRect(option.rect, back);

        // ColParams holds one entry per data column, so a column past its end paints as plain
        // text.
        TParameter* parameter = col - 1 < int(g.ColParams.size()) ? g.ColParams[size_t(col - 1)] : nullptr;
        painter->save();
        painter->setPen(fore);
        if (parameter && parameter->DataType == dtCheckBox && parameter->DataInfo && parameter->DataInfo->hasBuffer()) {
            // The mark is drawn in a square centred across the cell. Example: a 60×19 cell gives
            // side 19 at left offset (60-19)/2 = 20.
            const int side = std::min(option.rect.height(), option.rect.width());
            const QRect square(option.rect.left() + (option.rect.width() - side) / 2, option.rect.top(), side, side);
            painter->setBrush(back);
            DrawCheckMark(*painter, square, parameter, row);
        } else {
            // The text is inset 4 px on the left and 2 px on the right and clipped to its cell, so
            // a long value never spills into its neighbour.
            const QRect textRect = option.rect.adjusted(4, 0, -2, 0);
            painter->setClipRect(option.rect);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, g.Cell(col, row));
        }
        painter->restore();
    }

private:
    TParamGrid* m_grid;
};

namespace {
// Returns -1, 0 or 1. selectCell uses it for the direction in which keyboard moves skip disabled
// cells.
int sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TParamGrid::TParamGrid(QWidget* parent) : QTableView(parent), m_model(new ParamGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new ParamGridDelegate(this));
    // The view's own selection and editing stay off: the grid tracks its current cell itself, and
    // all entry goes through ParamEditor.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Header sections are fixed and not clickable, so only this class's layout code sets the
    // widths.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(4);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    verticalHeader()->setDefaultSectionSize(rowHeightPx());
    m_defaultColWidth = ScaledPx(30, DpiScale(this));
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    // The filter lets eventFilter paint the fixed column's heading into the corner button.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);

    // As a child of the viewport the editor shares visualRect's coordinates, so a cell's rectangle
    // can be used as its geometry directly.
    ParamEditor = new TParEdit(viewport());
    ParamEditor->hide();
    ParamEditor->LabelPosition = 0;
    ParamEditor->ArrowVisible = false;
    ParamEditor->setFrame(false);
    // ClickFocus keeps the hidden editor out of the tab chain; ShowPEditor gives it the focus
    // explicitly.
    ParamEditor->setFocusPolicy(Qt::ClickFocus);
    ParamEditor->resize(10, rowHeightPx());
    ParamEditor->BindToGrid(this);
}

TParamGrid::~TParamGrid() = default;

int TParamGrid::rowHeightPx() const
{
    // Example: at scale 1 with a 16 px font the height is max(19, 22) = 22.
    return std::max(ScaledPx(19, DpiScale(this)), fontMetrics().height() + 6);
}

// ---- Cells

QString TParamGrid::Cell(int col, int row) const
{
    // Cells are stored column by column. Example: with m_rowCount 6, cell (2, 3) is entry 2*6+3 =
    // 15. Anything out of range reads as empty.
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount) return {};
    return m_cells[size_t(col * m_rowCount + row)];
}

void TParamGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount) return;
    QString& cell = m_cells[size_t(col * m_rowCount + row)];
    if (cell == text) return;
    cell = text;
    // While m_busy (bulk reads, cell moves) only the text is stored; the caller repaints and
    // relays once at the end.
    if (m_busy) return;
    updateCell(col, row);
    // Forms set single cells in runs (headings, a committed value): the widths follow once after.
    m_leastKnown = false;
    // One queued check serves every SetCell made before control returns to the event loop.
    if (m_widthCheckQueued) return;
    m_widthCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_widthCheckQueued = false;
            followTextWidths();
        },
        Qt::QueuedConnection);
}

void TParamGrid::SetColumnTexts(int col, const QStringList& texts)
{
    if (col < 0 || col >= m_colCount) return;
    bool changed = false;
    // texts[0] goes to row 1, and the heading row is never touched. Texts past the last row are
    // dropped, and rows past the last text keep their values.
    for (int row = 1; row < m_rowCount && row <= texts.size(); ++row) {
        QString& cell = m_cells[size_t(col * m_rowCount + row)];
        if (cell == texts[row - 1]) continue;
        cell = texts[row - 1];
        changed = true;
    }
    if (!changed || m_busy) return;
    // Column 0 holds the row headings, which live in the vertical header and not in the viewport.
    if (col == 0)
        m_model->headingsChanged(Qt::Vertical, m_rowCount - 2);
    else
        viewport()->update();
    followTextWidths();
}

void TParamGrid::updateCell(int col, int row)
{
    // Row 0 is the horizontal header and column 0 the vertical one; only data cells repaint their
    // own rectangle.
    if (row == 0)
        m_model->headingsChanged(Qt::Horizontal, m_colCount - 2);
    else if (col == 0)
        m_model->headingsChanged(Qt::Vertical, m_rowCount - 2);
    else
        viewport()->update(visualRect(m_model->index(row - 1, col - 1)));
}

QString TParamGrid::ShownCell(int col, int row) const
{
    // The substitute text applies only from DisabledTextFromCol on and only to data rows.
    if (!DisabledCellText.isEmpty() && col >= DisabledTextFromCol && row >= 1 && !IsCellEnabled(col, row))
        return DisabledCellText;
    return Cell(col, row);
}

bool TParamGrid::IsCellEnabled(int col, int row) const
{
    // A column or row with no flags counts as enabled; CellSetEnabled creates the flags on first
    // use.
    if (col < 0 || col >= int(CellEnabled.size())) return true;
    const auto& flags = CellEnabled[size_t(col)];
    return row < 0 || row >= int(flags.size()) || flags[size_t(row)];
}

bool TParamGrid::IsCellMarked(int col, int row) const
{
    if (col < 0 || col >= int(CellMarks.size())) return false;
    const auto& flags = CellMarks[size_t(col)];
    // Unlike enabling, a missing flag means not marked.
    return row >= 0 && row < int(flags.size()) && flags[size_t(row)];
}

bool TParamGrid::IsRowSelected(int row) const
{
    return row >= 0 && row < int(RowSelected.size()) && RowSelected[size_t(row)];
}

bool TParamGrid::IsReadOnlyColumn(int col) const
{
    // ReadOnlyCol is read only when it has exactly one entry per data column, and an entry marks
    // its column when it trims to "1".
    return ReadOnlyCol.size() == m_colCount - 1 && col >= 1 && col < m_colCount &&
           ReadOnlyCol[col - 1].trimmed() == QStringLiteral("1");
}

QRect TParamGrid::CellRect(int col, int row) const
{
    if (col < 1 || row < 1 || col >= m_colCount || row >= m_rowCount) return {};
    const QRect rect = visualRect(m_model->index(row - 1, col - 1));
    // A cell with no part in the viewport returns an empty rectangle; callers use that to keep the
    // editor out of sight.
    return rect.intersects(viewport()->rect()) ? rect : QRect();
}

void TParamGrid::SetColWidths(const std::vector<int>& widths)
{
    // Widths come in 96-dpi units with the fixed column first; they are scaled to pixels here.
    const double s = DpiScale(this);
    std::vector<int> pixels;
    for (int width : widths) pixels.push_back(ScaledPx(width, s));
    SetColumnPixelWidths(pixels);
}

void TParamGrid::SetColumnPixelWidths(const std::vector<int>& widths)
{
    // Each width set resizes the view; the layout runs once, over all of them.
    m_adjusting = true;
    // Entry 0 sizes the fixed column (the vertical header); widths past the column count are
    // ignored.
    for (size_t c = 0; c < widths.size() && int(c) < m_colCount; ++c) {
        if (c == 0)
            verticalHeader()->setFixedWidth(widths[0]);
        else
            setColumnWidth(int(c) - 1, widths[c]);
    }
    m_adjusting = false;
    // With m_shownWidths empty, layoutColumns sees the current widths as set from outside and
    // takes them as its new base.
    m_shownWidths.clear();  // the widths just set are the proportions from now on
    AdjCellArea(m_lastFit);
}

std::vector<int> TParamGrid::ColumnPixelWidths() const
{
    std::vector<int> widths{verticalHeader()->width()};
    for (int c = 0; c + 1 < m_colCount; ++c) widths.push_back(columnWidth(c));
    return widths;
}

int TParamGrid::FitColumnWidths()
{
    m_leastKnown = false;
    const std::vector<int> least = leastWidths();
    // The result is the outer width the grid needs: both frame edges and the vertical scroll bar
    // added to the columns. Example: least {40, 60, 80}, frame 1, bar 17 gives 2 + 17 + 180 = 199.
    int total = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int width : least) total += width;
    SetColumnPixelWidths(least);
    return total;
}

// A list column is as wide as its longest list text beside the editor's arrow, whatever its
// cells show now, so that neither the open editor nor a value chosen later is cut.
int TParamGrid::listColumnWidth(int col) const
{
    const TParameter* parameter = col > 0 && col <= int(ColParams.size()) ? ColParams[size_t(col - 1)] : nullptr;
    // Returns 0 for the fixed column, a check-box column or a column with no list; the width then
    // comes from the texts alone.
    if (!parameter || parameter->DataType == dtCheckBox) return 0;
    const qsizetype lines = parameter->GetLookUpList().size();
    if (lines == 0) return 0;
    int widest = 0;
    for (int k = 0; k < lines; ++k)
        widest = std::max(widest, ParamEditor->fontMetrics().horizontalAdvance(parameter->GetLookUpName(k)));
    return widest + ParamEditor->ListFrameRoom();
}

// ---- Shape

void TParamGrid::SetupArrays(bool allocate)
{
    ColParams.clear();
    CellEnabled.clear();
    CellMarks.clear();
    RowSelected.clear();
    if (!allocate) return;
    // CellEnabled and CellMarks get one slot per column, the fixed column included, each left
    // empty until a flag is set.
    ColParams.assign(size_t(std::max(m_colCount - 1, 0)), nullptr);
    CellEnabled.assign(size_t(m_colCount), {});
    CellMarks.assign(size_t(m_colCount), {});
    if (AllowRowSel) RowSelected.assign(size_t(m_rowCount), false);
}

void TParamGrid::Loaded()
{
    // A negative DesignHeight means unset, so the first Loaded records the height the grid was
    // given.
    if (DesignHeight < 0) DesignHeight = height();
    std::vector<TParameter*> chain;
    std::set<TParameter*> seen;  // a chain that loops back ends where it would repeat
    // Example: a chain A→B→A gives the columns A and B.
    for (TParameter* p = Parameter; p && seen.insert(p).second; p = p->NextColParam) chain.push_back(p);

    m_colCount = int(chain.size()) + 1;
    // A negative ItemCount counts as zero, which leaves only the heading row.
    m_rowCount = Parameter ? std::max(Parameter->ItemCount, 0) + 1 : 1;
    m_cells.assign(size_t(m_colCount * m_rowCount), QString());
    for (int c = 1; c < m_colCount; ++c) m_cells[size_t(c * m_rowCount)] = chain[size_t(c - 1)]->ParamName;
    setGridHeight(DesignHeight);
    m_leastKnown = false;
    SetupArrays(true);
    for (size_t c = 0; c < chain.size(); ++c) ColParams[c] = chain[c];
    fillFixedColumn();
    m_model->reshape();
    verticalHeader()->setDefaultSectionSize(rowHeightPx());
    // The fixed column is given a width only when nothing set one: the widest row heading plus 12
    // scaled px, and never less than the default column width.
    if (verticalHeader()->width() <= 0 || verticalHeader()->minimumWidth() == 0) {
        int fixed = m_defaultColWidth;
        for (int r = 0; r < m_rowCount; ++r)
            fixed = std::max(fixed, fontMetrics().horizontalAdvance(Cell(0, r)) + ScaledPx(12, DpiScale(this)));
        verticalHeader()->setFixedWidth(fixed);
    }
    AdjCellArea(false);

    // The editor first takes its looks from column 1; m_editorLoadedFor records this so bindEditor
    // skips a repeat Loaded for the same binding.
    ParamEditor->Parameter = Parameter;
    ParamEditor->GridColumn = 1;
    ParamEditor->Loaded();
    m_editorLoadedFor = {Parameter, 1};
    // A current cell beyond the new shape falls back to row or column 1.
    if (m_col >= m_colCount) m_col = 1;
    if (m_row >= m_rowCount) m_row = 1;
    if (m_col != 1) bindEditor(m_col);
    ParamEditor->ParamIndex = m_row;
    ParamEditor->OnSetText = OnSetText;
    ParamEditor->BeforeUpdate = BeforeUpdate;
    placeEditor();
    if (ParamEditor->IsLookup()) ParamEditor->update();
    UnSelAll();
    // Set last: followTextWidths, resizeEvent and focusInEvent do nothing before it.
    m_loaded = true;
}

void TParamGrid::fillFixedColumn()
{
    bool changed = false;
    for (int r = 0; r < m_rowCount; ++r) {
        QString text;
        // FixedColText overrides from the top. Example: ["Name", "A"] on a grid of 4 rows gives
        // "Name", "A", "2", "3".
        if (r < FixedColText.size())
            text = FixedColText[r];
        else
            text = r == 0 ? ParEditMsg(PemNumberHeading) : QString::number(r);
        if (m_cells[size_t(r)] == text) continue;
        m_cells[size_t(r)] = text;
        changed = true;
    }
    // Headings that stay as they were cost the header no new layout.
    if (!changed) return;
    m_model->headingsChanged(Qt::Vertical, m_rowCount - 2);
    // The corner button paints Cell(0, 0), so it needs a repaint of its own.
    if (auto* corner = findChild<QAbstractButton*>()) corner->update();
}

void TParamGrid::setGridHeight(int h)
{
    QLayout* layout = parentWidget() ? parentWidget()->layout() : nullptr;
    // Inside a layout a plain resize would be undone by the next layout pass, so the height is
    // fixed instead.
    if (layout && layout->indexOf(this) >= 0)
        setFixedHeight(h);
    else
        resize(width(), h);
}

void TParamGrid::InstallScaling()
{
    // The scaler takes only TParamGrid widgets: it scales their design height by fy and lays them
    // out again. For any other widget it returns false.
    SetParamGridScaler([](QWidget* widget, double fy) {
        auto* grid = qobject_cast<TParamGrid*>(widget);
        if (!grid) return false;
        if (grid->DesignHeight > 0) grid->DesignHeight = qRound(grid->DesignHeight * fy);
        grid->AdjCellArea(false);
        return true;
    });
}

void TParamGrid::AdjCellArea(bool fit)
{
    // Showing or hiding a scroll bar resizes the grid's view, which would start this again.
    if (m_adjusting) return;
    m_adjusting = true;
    // Relayouts that come later (new widths, new text widths) reuse this fit.
    m_lastFit = fit;
    // Columns wider than the grid bring a horizontal scroll bar, which takes room from the rows.
    const bool widthScrolled = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // Heights come first, using the current horizontal bar. If the columns then change whether
    // that bar is needed, the height is fitted again with the bar's room. The columns are then
    // laid out once more, because the vertical bar may have come or gone.
    fitHeight(fit, widthScrolled);
    if (const bool widthScrolls = layoutColumns(); widthScrolls != widthScrolled) {
        fitHeight(fit, widthScrolls);
        layoutColumns();
    }
    placeEditor();
    m_adjusting = false;
}

void TParamGrid::fitHeight(bool fit, bool widthScrolls)
{
    const int frame = 2 * frameWidth();
    int rows = horizontalHeader()->height() > 0 ? horizontalHeader()->sizeHint().height() : 0;
    for (int r = 0; r + 1 < m_rowCount; ++r) rows += rowHeight(r);
    // Example: a 22 px header, 5 rows of 22 and a 2 px frame need 134. With DesignHeight 200 the
    // grid shrinks to 134 and has no bar; with 10 rows (244) it stays 200 and shows the vertical
    // bar.
    const int needed = rows + frame + (widthScrolls ? horizontalScrollBar()->sizeHint().height() : 0);
    if ((DesignHeight > 0 && needed < DesignHeight) || fit) {
        setGridHeight(needed);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setGridHeight(std::max(DesignHeight, 0));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

bool TParamGrid::layoutColumns()
{
    const int frame = 2 * frameWidth();
    const bool scrollBar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // The room for the columns is the inner width, less the vertical bar when it is shown.
    const int w = width() - frame - (scrollBar ? verticalScrollBar()->sizeHint().width() : 0);
    std::vector<int> widths{verticalHeader()->width()};
    for (int c = 0; c + 1 < m_colCount; ++c) widths.push_back(columnWidth(c));
    // Widths set from outside (a fit, a form's design widths) are the new proportions; widths
    // this layout set itself are not, so room once given to a long text is given back.
    if (widths != m_shownWidths) m_baseWidths = widths;
    widths = m_baseWidths;

    // Columns (the fixed one first) are rescaled so that they fill the width exactly.
    long q = 0;
    for (int width : widths) q += width;
    if (q > 0 && q != w && w > 0) {
        long a = 0, b = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            a += widths[c];
            const int width = int(a * w / q - b);
            b += width;
            widths[c] = width;
        }
        m_baseWidths = widths;
    }

    // Every column is at least as wide as its heading and its widest value. A column short of
    // that takes what others have beyond their own need; what is still lacking widens the
    // columns past the grid's width, and the grid scrolls sideways.
    const std::vector<int>& least = leastWidths();
    int lacking = 0, spare = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        lacking += std::max(0, least[c] - widths[c]);
        spare += std::max(0, widths[c] - least[c]);
    }
    // Spare room is taken from the leftmost columns first. Example: least {40, 50, 50} and widths
    // {45, 45, 61} lack 5 in column 1; column 0 gives its 5 and becomes 40, column 1 rises to 50,
    // and the total stays 151.
    int give = std::min(spare, lacking);
    for (size_t c = 0; c < widths.size() && give > 0; ++c) {
        const int taken = std::min(std::max(0, widths[c] - least[c]), give);
        widths[c] -= taken;
        give -= taken;
    }
    long total = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        widths[c] = std::max(widths[c], least[c]);
        total += widths[c];
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        if (c == 0)
            verticalHeader()->setFixedWidth(widths[c]);
        else
            setColumnWidth(int(c) - 1, widths[c]);
    }
    // Recording the result lets the next run tell its own widths from widths set from outside.
    m_shownWidths = widths;
    const bool scrolls = w > 0 && total > w;
    setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    return scrolls;
}

int TParamGrid::textWidth(const QString& text, bool heading)
{
    // Each text is measured once: list columns repeat a few texts in every row.
    QHash<QString, int>& known = heading ? m_headingTextWidths : m_cellTextWidths;
    // Both caches are cleared on a font change, because every measured width depends on the font.
    if (const auto found = known.constFind(text); found != known.cend()) return *found;
    const QFontMetrics metrics = heading ? QFontMetrics(horizontalHeader()->font()) : fontMetrics();
    return *known.insert(text, metrics.horizontalAdvance(text));
}

const std::vector<int>& TParamGrid::leastWidths()
{
    // The cached widths serve only while valid and sized for the current column count; SetCell,
    // SetText and FitColumnWidths invalidate them.
    if (m_leastKnown && int(m_leastWidths.size()) == m_colCount) return m_leastWidths;
    const int pad = ScaledPx(12, DpiScale(this));
    m_leastWidths.assign(size_t(m_colCount), 0);
    for (int c = 0; c < m_colCount; ++c) {
        const TParameter* column = c > 0 && c <= int(ColParams.size()) ? ColParams[size_t(c - 1)] : nullptr;
        // A check-box column shows a mark, not its value's text.
        const bool marks = column && column->DataType == dtCheckBox;
        int widest = textWidth(Cell(c, 0), true);
        for (int r = 1; r < m_rowCount && !marks; ++r) {
            // Fixed-column texts are header sections, so they are measured with the heading font.
            widest = std::max(widest, textWidth(Cell(c, r), c == 0));
            // A disabled cell may show DisabledCellText in place of its value, so that text must
            // fit as well.
            if (c > 0 && !DisabledCellText.isEmpty()) widest = std::max(widest, textWidth(ShownCell(c, r), false));
        }
        m_leastWidths[size_t(c)] = std::max(widest + pad, listColumnWidth(c));
    }
    m_leastKnown = true;
    return m_leastWidths;
}

void TParamGrid::followTextWidths()
{
    if (!m_loaded) return;
    const std::vector<int> before = m_leastWidths;
    m_leastKnown = false;
    // Columns are laid out again only when some least width actually changed.
    if (leastWidths() != before) AdjCellArea(m_lastFit);
}

// ---- Filling

void TParamGrid::readColumn(int col)
{
    // Binding for reading gives the editor only the column's kind, not its looks. Values go
    // straight into the array without repaints, since callers hold m_busy and repaint once.
    bindEditor(col, true);
    for (int row = 1; row < m_rowCount; ++row) {
        ParamEditor->ParamIndex = row;
        m_cells[size_t(col * m_rowCount + row)] = ParamEditor->CellValue();
        // Outside MarkMode a reread clears any leftover mark on the cell.
        if (!MarkMode && IsCellMarked(col, row)) CellMarks[size_t(col)][size_t(row)] = false;
    }
}

void TParamGrid::SetText()
{
    if (ColParams.empty()) return;
    fillFixedColumn();
    // m_busy makes SetCell calls from the editor's OnSetText handlers store their text without
    // repainting or scheduling a width check.
    m_busy = true;
    bool headingsChanged = false;
    for (int col = 1; col < m_colCount; ++col) {
        QString& heading = m_cells[size_t(col * m_rowCount)];
        // Headings are taken from ParamName again, so a renamed parameter shows its new name.
        if (heading != ColParams[size_t(col - 1)]->ParamName) {
            heading = ColParams[size_t(col - 1)]->ParamName;
            headingsChanged = true;
        }
        readColumn(col);
    }
    m_editorLoadedFor = {};  // a refresh renews the editor's hint and limits too
    bindEditor(m_col);
    ParamEditor->ParamIndex = m_row;
    ParamEditor->Marked = IsCellMarked(m_col, m_row);
    ParamEditor->SetText();
    m_busy = false;
    if (headingsChanged) m_model->headingsChanged(Qt::Horizontal, m_colCount - 2);
    viewport()->update();
    followTextWidths();
    // Runs after every cell, the editor and the widths are up to date.
    if (OnSetAllText) OnSetAllText(this);
}

// Rereads only the columns marked read-only, then shows the current cell's value in the editor
// again.
void TParamGrid::UpdateROnly()
{
    if (ColParams.empty()) return;
    m_busy = true;
    for (int col = 1; col < m_colCount; ++col)
        if (IsReadOnlyColumn(col)) readColumn(col);
    bindEditor(m_col);
    ParamEditor->ParamIndex = m_row;
    ParamEditor->SetText();
    m_busy = false;
    viewport()->update();
    followTextWidths();
}

void TParamGrid::bindEditor(int col, bool forReading)
{
    if (col < 1 || col >= m_colCount) return;
    TParameter* parameter = ColParams[size_t(col - 1)];
    ParamEditor->Parameter = parameter;
    ParamEditor->GridColumn = col;
    ParamEditor->TakeParameterKind(forReading);
    // The editor's looks follow the column it is shown in, not every column it reads.
    if (forReading || m_editorLoadedFor == std::pair<const TParameter*, int>{parameter, col}) return;
    ParamEditor->Loaded();
    ParamEditor->setReadOnly(false);
    m_editorLoadedFor = {parameter, col};
}

// ---- Cell flags

void TParamGrid::CellSetEnabled(int col, int row, bool repaint, bool enabled)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount || col >= int(CellEnabled.size())) return;
    auto& flags = CellEnabled[size_t(col)];
    // The first change to a column fills all its flags with true before the one cell is set.
    if (flags.empty()) flags.assign(size_t(m_rowCount), true);
    flags[size_t(row)] = enabled;
    if (repaint) updateCell(col, row);
}

void TParamGrid::CellSetMarked(int col, int row, bool repaint, bool marked)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount || col >= int(CellMarks.size())) return;
    auto& flags = CellMarks[size_t(col)];
    if (flags.empty()) flags.assign(size_t(m_rowCount), false);
    const bool changed = flags[size_t(row)] != marked;
    flags[size_t(row)] = marked;
    // The editor copies the mark when it stands on this cell, so its own painting agrees with the
    // grid.
    if (ParamEditor->GridColumn == col && ParamEditor->ParamIndex == row) {
        ParamEditor->Marked = marked;
        ParamEditor->update();
    }
    if (repaint && changed) updateCell(col, row);
}

void TParamGrid::ChangeMarked() { CellSetMarked(m_col, m_row, true, !IsCellMarked(m_col, m_row)); }

void TParamGrid::ToggleRowSel()
{
    if (!AllowRowSel || m_row >= int(RowSelected.size())) return;
    RowSelected[size_t(m_row)] = !RowSelected[size_t(m_row)];
    viewport()->update();
}

void TParamGrid::UnSelAll()
{
    std::fill(RowSelected.begin(), RowSelected.end(), false);
    viewport()->update();
}

// ---- Moving

bool TParamGrid::MoveTo(int col, int row)
{
    if (!selectCell(col, row)) return false;
    return true;
}

bool TParamGrid::selectCell(int col, int row)
{
    if (HintWin) HintWin->HideHintWin();
    if (col < 1 || row < 1 || col >= m_colCount || row >= m_rowCount) return false;
    if (ColParams.empty()) {
        setCurrent(col, row);
        return true;
    }
    if (ParamEditor->isVisible()) {
        // A move is refused while the editor's list is open. When the entry fails its check, the
        // editor is shown with the focus again and the current cell stays.
        if (ParamEditor->ListOpen()) return false;
        if (ParamEditor->ErrorCheck()) {
            ShowPEditor(true);
            return false;
        }
        // The checked entry is copied into the cell being left before the move.
        SetCell(m_col, m_row, ParamEditor->text());
    }

    bool allowed = IsCellEnabled(col, row);
    // OnSelectCell may veto an enabled cell by clearing `allowed`.
    if (allowed && OnSelectCell) OnSelectCell(this, col, row, allowed);
    if (!allowed) {
        if (!m_keyNavigation) return false;
        // Keyboard moves skip disabled cells in the direction of travel.
        const int dc = sign(col - m_col), dr = sign(row - m_row);
        if (dc == 0 && dr == 0) return false;
        for (int c = col + dc, r = row + dr; c >= 1 && r >= 1 && c < m_colCount && r < m_rowCount; c += dc, r += dr) {
            bool ok = IsCellEnabled(c, r);
            if (ok && OnSelectCell) OnSelectCell(this, c, r, ok);
            if (ok) return selectCell(c, r);
        }
        return false;
    }

    const bool hadFocus = hasFocus() || ParamEditor->hasFocus();
    // An editor that has the focus moves to the next cell with it: the focus never passes
    // through the grid, so a screen reader hears one move to the new cell, not four.
    const bool keepEditor = ParamEditor->hasFocus() && ParamEditor->isVisible() && !IsReadOnlyColumn(col);
    // m_busy keeps EditorExited and focusInEvent from reacting while the editor is hidden and
    // refocused during the move.
    m_busy = true;
    if (!keepEditor) {
        if (ParamEditor->hasFocus()) setFocus(Qt::OtherFocusReason);
        ParamEditor->hide();
    }
    if (col != ParamEditor->GridColumn) bindEditor(col);
    ParamEditor->ParamIndex = row;
    ParamEditor->Marked = IsCellMarked(col, row);
    setCurrent(col, row);
    m_typingRefused = false;
    nameEditor();
    ParamEditor->SetText();
    m_busy = false;

    if (hadFocus && !CellRect(col, row).isEmpty()) {
        // A read-only cell is never edited, so the grid itself keeps the focus and becomes a tab
        // stop.
        if (IsReadOnlyColumn(col)) {
            setFocus(Qt::OtherFocusReason);
            setTabStop(true);
        } else {
            ShowPEditor(true);
            if (keepEditor) {
                QAccessibleEvent moved(ParamEditor, QAccessible::Focus);
                QAccessible::updateAccessibility(&moved);
            }
        }
    } else if (keepEditor) {
        // The new cell is out of sight: the grid holds the focus until it is shown again.
        m_busy = true;
        setFocus(Qt::OtherFocusReason);
        ParamEditor->hide();
        m_busy = false;
        setTabStop(true);
    }
    viewport()->update();
    return true;
}

void TParamGrid::nameEditor()
{
    // The editor stands for the current cell: its name gives the column and the row.
    const QString rowHeading = Cell(0, 0);
    const QString rowLabel = Cell(0, m_row);
    const bool numbered = FixedColText.size() <= m_row;
    QString name = Cell(m_col, 0) + QStringLiteral(", ");
    // Example: column heading "Speed", heading "No." and numbered row 3 give "Speed, No. 3". A row
    // with its own FixedColText label uses that label alone.
    name += numbered && !rowHeading.isEmpty() ? rowHeading + u' ' + rowLabel : rowLabel;
    if (ParamEditor->accessibleName() != name) ParamEditor->setAccessibleName(name);
}

void TParamGrid::setCurrent(int col, int row)
{
    m_col = col;
    m_row = row;
    const QModelIndex index = m_model->index(row - 1, col - 1);
    // scrollTo may scroll the contents, which moves the editor, so the editor is placed again once
    // the view has settled.
    m_busy = true;
    setCurrentIndex(index);
    scrollTo(index);
    m_busy = false;
    placeEditor();
}

void TParamGrid::placeEditor()
{
    const QRect rect = CellRect(m_col, m_row);
    if (rect.isEmpty()) {
        // An out-of-sight cell moves the editor above the view instead of hiding it, so it keeps
        // its shown state and any focus.
        ParamEditor->move(ParamEditor->x(), -50);
        return;
    }
    ParamEditor->setGeometry(rect);
}

// While the editor is shown the grid leaves the tab chain, so Tab from the editor does not stop on
// the grid itself.
void TParamGrid::setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

void TParamGrid::ShowPEditor(bool focus)
{
    // In a read-only column the editor is only repositioned when it is already visible, never
    // opened.
    if (IsReadOnlyColumn(m_col) && !ParamEditor->isVisible()) return;
    // A disabled cell never takes an entry, however the grid is entered (a tab onto the page, a
    // click, typing on the grid).
    if (!IsCellEnabled(m_col, m_row)) return;
    QRect rect = CellRect(m_col, m_row);
    if (rect.isEmpty()) {
        // A grid resized since it was last drawn lays its headers and cells out later; the
        // editor needs the cell's place now.
        executeDelayedItemsLayout();
        updateGeometries();
        rect = CellRect(m_col, m_row);
    }
    // A cell scrolled above the top or still without a place leaves the editor closed.
    if (rect.isEmpty() || rect.top() < 0) return;
    if (ParamEditor->GridColumn != m_col) bindEditor(m_col);
    nameEditor();
    ParamEditor->setGeometry(rect);
    ParamEditor->show();
    ParamEditor->raise();
    if (!ParamEditor->hasFocus()) {
        // The pending click lets the editor open its list or toggle its check box once it takes
        // the focus.
        if (m_clickPending) ParamEditor->SetClickPending(true);
        if (focus) ParamEditor->setFocus(Qt::OtherFocusReason);
    }
    // Selecting the whole text lets the first typed key replace the value; a lookup box's text is
    // not edited, so nothing is selected there.
    if (!ParamEditor->IsLookup()) ParamEditor->selectAll();
    setTabStop(false);
    viewport()->update();
}

void TParamGrid::EditorExited()
{
    // Leaving during a move (m_busy) is part of selectCell's own handling, so it is ignored.
    if (m_busy) return;
    ParamEditor->hide();
    setTabStop(true);
    viewport()->update();
}

void TParamGrid::EditorKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys forwarded by the editor count as keyboard moves, so disabled cells are skipped rather
    // than refused.
    m_keyNavigation = true;
    navigate(key, modifiers);
    m_keyNavigation = false;
}

bool TParamGrid::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    // A page is the visible rows less one, at least 1. Example: a 220 px viewport with 22 px rows
    // pages by 9.
    const int page = std::max(1, viewport()->height() / std::max(rowHeightPx(), 1) - 1);
    int col = m_col, row = m_row;
    switch (key) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_PageUp: row = std::max(1, row - page); break;
    case Qt::Key_PageDown: row = std::min(m_rowCount - 1, row + page); break;
    case Qt::Key_Home: col = 1; break;
    case Qt::Key_End: col = m_colCount - 1; break;
    default: return false;
    }
    // Keys that would leave the grid or stay on the same cell are still reported as handled, so
    // they are consumed at the edges.
    if (col < 1 || row < 1 || col >= m_colCount || row >= m_rowCount || (col == m_col && row == m_row)) return true;
    selectCell(col, row);
    return true;
}

// ---- Events

void TParamGrid::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    m_keyNavigation = true;
    // Only keys with no modifier navigate; others fall through to the typing checks.
    const bool moved = mods == Qt::NoModifier && navigate(event->key(), mods);
    m_keyNavigation = false;
    if (moved) {
        m_typingRefused = false;
        return;
    }
    const bool typing = !event->text().isEmpty() || event->key() == Qt::Key_F2;
    // Typing is swallowed while the current cell is disabled or the last click landed on a
    // disabled cell.
    if (typing && (m_typingRefused || !IsCellEnabled(m_col, m_row)) && !ParamEditor->isVisible()) {
        event->accept();
        return;
    }
    // Typing on the grid opens the editor and hands it the key.
    if (!IsReadOnlyColumn(m_col) && typing && !ParamEditor->isVisible()) {
        ShowPEditor(true);
        if (event->key() != Qt::Key_F2 && ParamEditor->isVisible()) {
            // The key is sent again to the newly shown editor as the first character of the entry;
            // F2 only opens it.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(ParamEditor, &copy);
        }
        return;
    }
    // Other keys go on to the parent.
    event->ignore();
}

void TParamGrid::mousePressEvent(QMouseEvent* event)
{
    // While the editor is taking the focus back after an error, clicks are ignored, so the current
    // cell cannot change.
    if (ParamEditor->ErrorPending()) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) return;
    const int col = index.column() + 1, row = index.row() + 1;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // In MarkMode, Ctrl+Shift+click on the current cell toggles its mark and flags the parameter's
    // data as modified.
    if (MarkMode && mods == (Qt::ShiftModifier | Qt::ControlModifier) && col == m_col && row == m_row) {
        ChangeMarked();
        TParameter* parameter = ColParams.empty() ? nullptr : ColParams[size_t(col - 1)];
        if (parameter && parameter->DataInfo) parameter->DataInfo->Modified = true;
        return;
    }
    // Set only for the length of this press, so that only a click that opens the editor asks it to
    // open its list.
    m_clickPending = !ParamEditor->isVisible();
    m_keyNavigation = false;
    // Typing after a click on a disabled cell belongs to that cell, which takes none: it must
    // not reach the cell that stays current.
    m_typingRefused = !IsCellEnabled(col, row);
    if (col != m_col || row != m_row) {
        if (selectCell(col, row) && !ParamEditor->isVisible()) ShowPEditor(true);
    } else {
        ShowPEditor(true);
    }
    m_clickPending = false;
}

void TParamGrid::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TParamGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (HintWin) HintWin->StringGridMouseMove(this, event->position().toPoint());
}

void TParamGrid::wheelEvent(QWheelEvent* event)
{
    // The wheel is blocked while the editor's list is open, so the cells under the list do not
    // scroll away.
    if (ParamEditor->ListOpen()) return;
    QTableView::wheelEvent(event);
}

void TParamGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Focus by keyboard or code opens the editor at once; mouse focus is left to mousePressEvent.
    if (!m_busy && event->reason() != Qt::MouseFocusReason && m_loaded && !ColParams.empty()) ShowPEditor(true);
}

void TParamGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!ParamEditor->isVisible()) return;
    const QRect rect = CellRect(m_col, m_row);
    // When the current cell scrolls out of sight the editor is moved away and the grid takes a tab
    // stop again.
    if (rect.isEmpty()) {
        ParamEditor->move(ParamEditor->x(), -50);
        setTabStop(true);
    } else {
        ParamEditor->setGeometry(rect);
    }
}

void TParamGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    // The cached text widths were measured with the old font, so they are cleared before
    // recomputing.
    m_headingTextWidths.clear();
    m_cellTextWidths.clear();
    followTextWidths();
}

void TParamGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A resize lays the grid out without fitting, whatever fit was last used.
    if (m_loaded) AdjCellArea(false);
}

bool TParamGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only the corner button has this filter installed; every other event goes to the view.
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        // The corner shows the heading of the fixed column.
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = Cell(0, 0);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

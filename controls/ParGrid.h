#pragma once
// TParamGrid: a table parameter and its companions as a grid. One row per item, one column per
// parameter of a NextColParam chain, a heading row with the parameter names and a fixed column
// with item numbers or fixed texts. Cells are edited through one TParEdit that the grid moves
// over the current cell, so every rule of the edit box holds for cells. Adds per-cell enabling,
// per-cell marks for templates, row selection, read-only columns and a height that shrinks to
// the rows.
//
// Cells are addressed as in the grids the forms were designed with: column 0 is the fixed
// column, row 0 the heading row, data cells start at (1, 1).

#include "controls/ParEdit.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <utility>
#include <vector>

class TParameter;
class ParamGridModel;

class TParamGrid : public QTableView {
    Q_OBJECT
public:
    // (Sender, ACol = data column - 1, text, ARow = item number)
    using CellTextEvent = std::function<void(QObject* sender, int col, QString& text, int row)>;
    using HintTextEvent = std::function<void(QObject* sender, int col, QByteArray& text, int row)>;
    using KeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers modifiers)>;
    // (Sender, col, row, allowed): a form may refuse a cell.
    using SelectCellEvent = std::function<void(QObject* sender, int col, int row, bool& allowed)>;

    explicit TParamGrid(QWidget* parent = nullptr);
    ~TParamGrid() override;

    // ---- Settings
    TParameter* Parameter = nullptr;
    QStringList FixedColText;
    QStringList ReadOnlyCol;  // one line per data column, "1" = read-only
    bool Dependent = false;
    bool AllowRowSel = false;
    // Disabled cells of the columns from DisabledTextFromCol on show this text instead of their
    // value (empty: they show their value greyed).
    QString DisabledCellText;
    int DisabledTextFromCol = 1;
    TParEdit::NotifyEvent OnSetText;
    TParEdit::NotifyEvent OnSetAllText;
    CellTextEvent BeforeSetText;
    TParEdit::TextEvent BeforeUpdate;
    HintTextEvent OnGetHintText;
    TParEdit::KeyPressEvent OnKeyPress;
    KeyDownEvent OnKeyDown;
    SelectCellEvent OnSelectCell;

    // ---- Run-time state
    TParEdit* ParamEditor;
    std::vector<TParameter*> ColParams;          // data column c -> entry c - 1
    std::vector<std::vector<bool>> CellEnabled;  // per column; an empty column = all enabled
    std::vector<std::vector<bool>> CellMarks;    // per column; an empty column = none marked
    std::vector<bool> RowSelected;               // only with AllowRowSel
    int DesignHeight = -1;

    // ---- Shape and cells
    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    QString Cell(int col, int row) const;
    // The text a cell shows: its value, or DisabledCellText when that stands for it.
    QString ShownCell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Sets the cells of column `col` from row 1 on; the view hears of the change once.
    void SetColumnTexts(int col, const QStringList& texts);
    bool IsCellEnabled(int col, int row) const;
    bool IsCellMarked(int col, int row) const;
    bool IsRowSelected(int row) const;
    bool IsReadOnlyColumn(int col) const;
    bool Busy() const { return m_busy; }
    QRect CellRect(int col, int row) const;  // in viewport coordinates; empty when not visible
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetColWidths(const std::vector<int>& widths);  // fixed column first, 96-dpi units
    // Pixel widths, fixed column first; they become the proportions the columns keep.
    void SetColumnPixelWidths(const std::vector<int>& widths);
    std::vector<int> ColumnPixelWidths() const;
    // Sizes every column to its widest heading or cell text, then fills the width.
    // Returns the width the grid needs to show every column at its fitted width.
    int FitColumnWidths();

    // Lets the form scaling of the application treat parameter grids as such: their design
    // height grows with the form and the cell area is fitted again.
    static void InstallScaling();

    // ---- Operations
    void Loaded();
    void SetText();
    void UpdateROnly();
    void SetupArrays(bool allocate);
    void AdjCellArea(bool fit);
    void ShowPEditor(bool focus);
    void CellSetEnabled(int col, int row, bool repaint, bool enabled);
    void CellSetMarked(int col, int row, bool repaint, bool marked);
    void ChangeMarked();
    void ToggleRowSel();
    void UnSelAll();
    // Moves the current cell, with the checks of a user's move; false when refused.
    bool MoveTo(int col, int row);
    // A key the editor hands over: arrows, Page Up/Down, Home/End move the current cell.
    void EditorKey(int key, Qt::KeyboardModifiers modifiers);
    // The editor was left without error: it hides and the grid takes tab stops again.
    void EditorExited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ParamGridModel;
    friend class ParamGridDelegate;
    bool selectCell(int col, int row);
    void setCurrent(int col, int row);
    // Binds the editor to column `col`; for reading cells only what reading needs.
    void bindEditor(int col, bool forReading = false);
    void placeEditor();
    int listColumnWidth(int col) const;
    // The height part of AdjCellArea; `widthScrolls` leaves room for the horizontal scroll bar.
    void fitHeight(bool fit, bool widthScrolls);
    // The width part: returns whether the columns need more than the grid's width.
    bool layoutColumns();
    // Per column (fixed one first): the width its heading and its widest value need.
    const std::vector<int>& leastWidths();
    int textWidth(const QString& text, bool heading);
    // Lays the columns out again when a text change made one too narrow or left it wider
    // than it need be.
    void followTextWidths();
    void nameEditor();
    void hideEditor();
    void setTabStop(bool on);
    bool navigate(int key, Qt::KeyboardModifiers modifiers);
    void fillFixedColumn();
    void readColumn(int col);
    void updateCell(int col, int row);
    int rowHeightPx() const;
    void setGridHeight(int height);

    ParamGridModel* m_model;
    std::vector<QString> m_cells;  // m_colCount x m_rowCount, column-major
    int m_colCount = 1;
    int m_rowCount = 1;
    int m_col = 1;
    int m_row = 1;
    int m_defaultColWidth = 30;
    bool m_busy = false;
    std::pair<const TParameter*, int> m_editorLoadedFor{nullptr, 0};  // what the editor's looks were set up for
    bool m_keyNavigation = false;
    bool m_clickPending = false;
    bool m_typingRefused = false;  // the last click was on a disabled cell
    bool m_loaded = false;
    bool m_lastFit = false;
    bool m_adjusting = false;
    // Column widths before the room for texts is added (they keep filling the width as the grid
    // is resized), the widths last set by the layout, and what the texts need.
    std::vector<int> m_baseWidths;
    std::vector<int> m_shownWidths;
    std::vector<int> m_leastWidths;
    bool m_leastKnown = false;
    bool m_widthCheckQueued = false;
    QHash<QString, int> m_headingTextWidths;
    QHash<QString, int> m_cellTextWidths;
};

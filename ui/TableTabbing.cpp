/*
 * Lets Tab leave a table. LetTabLeaveTable turns on the view's own Tab navigation between cells
 * and installs a TabLeaver filter once per view. On Tab or Shift+Tab the filter lets the view move
 * between cells unless the current cell is the last (first) visible one, or there is none. In that
 * case it moves focus to the next eligible control in the window's focus chain and consumes the
 * key.
 */
#include "ui/TableTabbing.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace {

// The first (last) column the user sees, in the order shown.
int edgeColumn(const QAbstractItemView* view, bool last)
{
    // For a QTableView, columns are taken in the order shown and hidden ones are skipped. With the
    // shown order 2, 0, 1 and column 1 hidden, the last column is 0. If every column is hidden the
    // result is -1.
    const auto* table = qobject_cast<const QTableView*>(view);
    const int count = view->model()->columnCount(view->rootIndex());
    if (!table) return last ? count - 1 : 0;
    const QHeaderView* header = table->horizontalHeader();
    for (int step = 0; step < count; ++step) {
        const int column = header->logicalIndex(last ? count - 1 - step : step);
        if (!table->isColumnHidden(column)) return column;
    }
    return -1;
}

int edgeRow(const QAbstractItemView* view, bool last)
{
    const auto* table = qobject_cast<const QTableView*>(view);
    // Views other than tables hide no rows, so the first step already answers.
    const int count = view->model()->rowCount(view->rootIndex());
    for (int step = 0; step < count; ++step) {
        const int row = last ? count - 1 - step : step;
        if (!table || !table->isRowHidden(row)) return row;
    }
    return -1;
}

class TabLeaver : public QObject {
public:
    explicit TabLeaver(QAbstractItemView* view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress || !m_view->model()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Keys with Ctrl, Alt or Meta pass on, so combinations such as Ctrl+Tab keep the window's
        // own meaning.
        if (mods) return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!forward && !back) return false;
        const QModelIndex current = m_view->currentIndex();
        // Having no current cell also counts as the edge, so Tab leaves at once.
        const bool atEdge = !current.isValid() || (current.row() == edgeRow(m_view, forward) &&
                                                   current.column() == edgeColumn(m_view, forward));
        if (!atEdge) return false;
        // Past the edge: on to the window's next (previous) control, as from any other control.
        QWidget* next = forward ? m_view->nextInFocusChain() : m_view->previousInFocusChain();
        // Candidates are skipped unless they take Tab focus, are shown and enabled, and belong to
        // the same window. Widgets inside the view, such as an open cell editor, are skipped as
        // well. The walk ends when the chain returns to the view.
        while (next && next != m_view && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
                                           next->window() == m_view->window() && !m_view->isAncestorOf(next)))
            next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (next && next != m_view) next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // The key is consumed even when no other control was found, so focus stays in the table
        // rather than wrapping around.
        return true;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void LetTabLeaveTable(QAbstractItemView* view)
{
    static const char* const Installed = "tabLeavesTable";
    // The property keeps a second call from installing a second filter; the filter is a child of
    // the view and dies with it.
    if (!view || view->property(Installed).toBool()) return;
    view->setProperty(Installed, true);
    view->setTabKeyNavigation(true);
    view->installEventFilter(new TabLeaver(view));
}

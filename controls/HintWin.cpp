/*
 * Implements the shared hint window. Each control's mouse-move handler finds the cell or text area
 * under the pointer and passes it to ShowHintWin. ShowHintWin shows the full text in a
 * tooltip-style label only when that text is wider than the visible part of the area. An
 * application-wide event filter feeds mouse moves from hooked labels and hides the hint on key
 * presses, deactivation, non-client moves or the pointer leaving the shown control. m_control and
 * m_lastPos remember the current hint, so that repeated moves over the same spot change nothing.
 */
#include "controls/HintWin.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>

QPointer<THintWin> HintWin;

THintWin::THintWin(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(1);
    setTextFormat(Qt::PlainText);
    // The filter watches every object: hooked labels reach LblMouseMove without handlers of their
    // own.
    qApp->installEventFilter(this);
}

THintWin::~THintWin()
{
    // The application object may already be destroyed when this window is.
    if (qApp) qApp->removeEventFilter(this);
}

bool THintWin::controlUnderMouse(QWidget* control) const
{
    if (!RequireActivePointer) return true;
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && (under == control || control->isAncestorOf(under));
}

int THintWin::visibleWidth(QWidget* control, int x, int width) const
{
    // The part of the control past the right edge of its scroll area (or window) is not seen.
    QWidget* bound = control->window();
    // The nearest enclosing scroll area's viewport bounds what is seen; without one, the window
    // does.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            bound = area->viewport();
            break;
        }
    }
    const int right = control->mapTo(bound->window(), QPoint(x + width, 0)).x();
    const int limit = bound->mapTo(bound->window(), QPoint(bound->width(), 0)).x();
    // Example: a span ending at window x 300, inside a viewport ending at 260, keeps width - 40.
    return right > limit ? width - (right - limit) : width;
}

bool THintWin::ShowHintWin(QWidget* control, int x, int width, const QString& text, int y)
{
    if (!control || !control->window()) return false;
    if (RequireActivePointer && (!QApplication::activeWindow() || QApplication::mouseButtons() != Qt::NoButton))
        return false;
    if (!controlUnderMouse(control)) return false;
    // A doubled ampersand is shown as one, and the width test measures this shown text.
    const QString shown = QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
    setFont(control->window()->font());
    const int available = visibleWidth(control, x, width);
    // Text that fits needs no hint; returning false makes the callers hide any open one.
    if (fontMetrics().horizontalAdvance(shown) <= available) return false;

    const QPoint at = control->mapToGlobal(QPoint(x, y));
    const QSize size = sizeHint();
    if (const QScreen* screen = control->screen()) {
        // No hint is shown when it would reach within 4 pixels of the screen's bottom.
        if (at.y() + size.height() > screen->geometry().bottom() - 4) return false;
    }
    // The same control, text and position are already shown, so nothing is set again.
    if (isVisible() && m_control == control && text == this->text() && at == m_lastPos) return true;
    m_control = control;
    m_lastPos = at;
    setText(shown);
    setGeometry(QRect(at, size));
    show();
    raise();
    return true;
}

void THintWin::HideHintWin()
{
    if (!isVisible()) return;
    hide();
    // Repaints the control the hint covered.
    if (m_control) m_control->update();
    m_control = nullptr;
}

void THintWin::LViewMouseMove(QTreeWidget* view, QPoint pos)
{
    QTreeWidgetItem* item = view->itemAt(pos);
    if (!item) return HideHintWin();
    const QRect row = view->visualItemRect(item);
    if (!ShowHintWin(view->viewport(), row.left() + 1, row.width() - 6, item->text(0), row.top() - 2)) HideHintWin();
}

void THintWin::ColLViewMouseMove(QTreeWidget* view, QPoint pos)
{
    QTreeWidgetItem* item = view->itemAt(pos);
    if (!item) return HideHintWin();
    const int column = view->header()->logicalIndexAt(pos.x());
    if (column < 0) return HideHintWin();
    const QRect row = view->visualItemRect(item);
    // Columns after the first start 2 pixels further right.
    const int left = view->header()->sectionViewportPosition(column) + (column > 0 ? 2 : 0);
    if (!ShowHintWin(view->viewport(), left, view->columnWidth(column) - 6, item->text(column), row.top() - 2))
        HideHintWin();
}

void THintWin::ListBoxMouseMove(QListWidget* list, QPoint pos)
{
    QListWidgetItem* item = list->itemAt(pos);
    if (!item) return HideHintWin();
    const QRect row = list->visualItemRect(item);
    if (!ShowHintWin(list->viewport(), row.left() + 1, row.width() - 6, item->text(), row.top() - 2)) HideHintWin();
}

void THintWin::StringGridMouseMove(TParamGrid* grid, QPoint pos)
{
    const QModelIndex index = grid->indexAt(pos);
    if (!index.isValid()) return HideHintWin();
    // The grid's column and row numbers are one-based, while model indexes are zero-based.
    const int col = index.column() + 1, row = index.row() + 1;
    // While the editor is visible, the current cell gets no grid hint.
    if (grid->ParamEditor->isVisible() && col == grid->Col() && row == grid->Row()) return HideHintWin();
    const QRect cell = grid->CellRect(col, row);
    QString text = grid->Cell(col, row);
    bool replaced = false;
    if (grid->OnGetHintText) {
        // The handler works on local 8-bit bytes, and only a changed text counts as replaced.
        QByteArray hint = text.toLocal8Bit();
        const QByteArray before = hint;
        grid->OnGetHintText(grid, col - 1, hint, row);
        replaced = hint != before;
        if (replaced) text = QString::fromLocal8Bit(hint);
    }
    // A replaced text shows whatever its width.
    const int width = replaced ? 0 : cell.width() - 6;
    // A width of 0 makes any non-empty text count as too wide.
    if (!ShowHintWin(grid->viewport(), cell.left() + 2, width, text, cell.top() - 1)) HideHintWin();
}

void THintWin::ParEditMouseMove(TParEdit* box, QPoint pos)
{
    const int width = box->TextAreaWidth();
    // A pointer over the arrow, or over the bottom border, hides the hint.
    if (pos.x() >= width || pos.y() >= box->height() - 2) return HideHintWin();
    if (!ShowHintWin(box, -1, width, box->text(), -1)) HideHintWin();
}

void THintWin::LblMouseMove(QLabel* label, QPoint pos)
{
    if (label->wordWrap()) return HideHintWin();
    if (!ShowHintWin(label, -2, label->contentsRect().width(), label->text(), -2)) HideHintWin();
}

void THintWin::HookLabels(QWidget* form)
{
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // The hint window is itself a label and must not hook itself.
        if (label->wordWrap() || label == this) continue;
        label->setMouseTracking(true);
        label->setProperty("vantorHintLabel", true);
    }
}

bool THintWin::eventFilter(QObject* watched, QEvent* event)
{
    // The property set by HookLabels marks which labels feed hints.
    if (event->type() == QEvent::MouseMove && watched->property("vantorHintLabel").toBool()) {
        auto* label = static_cast<QLabel*>(watched);
        LblMouseMove(label, static_cast<QMouseEvent*>(event)->position().toPoint());
        // Returning false lets the label still receive the move.
        return false;
    }
    // The remaining events matter only while a hint is shown.
    if (!m_control || !isVisible()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ApplicationDeactivate:
    case QEvent::NonClientAreaMouseMove: HideHintWin(); break;
    case QEvent::Leave:
        // A Leave event from any other widget keeps the hint.
        if (watched == m_control) HideHintWin();
        break;
    default: break;
    }
    return false;
}

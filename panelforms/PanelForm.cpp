#include "panelforms/PanelForm.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "ui/PageTabsAccessible.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page control. A page that scrolls carries its tab's caption as its name, so that a screen
// reader never meets an unnamed area.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent = nullptr) : QTabWidget(parent)
    {
        GuardPageTabs(this);
        connect(this, &QTabWidget::currentChanged, this, [this] { keepTabsFromTheirStart(); });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTabWidget::resizeEvent(event);
        keepTabsFromTheirStart();
    }

    // The bar asks for a new layout when its tabs change size, as with the texts of another
    // language.
    bool event(QEvent* event) override
    {
        const bool handled = QTabWidget::event(event);
        if (event->type() == QEvent::LayoutRequest) keepTabsFromTheirStart();
        return handled;
    }

    // A scrolling page is named, and it is no stop of its own in the tab chain: Tab goes from
    // the page tabs straight to the page's first control.
    void tabInserted(int index) override
    {
        QTabWidget::tabInserted(index);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget(index))) {
            if (area->accessibleName().isEmpty()) area->setAccessibleName(tabText(index).remove(u'&'));
            area->setFocusPolicy(Qt::NoFocus);
        }
    }

private:
    // While the last tab is hidden, a tab bar too narrow for its tabs pushes them to the right
    // when a page is chosen, leaving a blank start and hiding the later tabs: it measures the free
    // space after the hidden tab's empty place. Showing that tab for a moment makes the bar place
    // its tabs again from a real one.
    void keepTabsFromTheirStart()
    {
        QTabBar* bar = tabBar();
        const int last = bar->count() - 1;
        if (last < 1 || bar->isTabVisible(last)) return;
        int first = 0;
        while (first < last && !bar->isTabVisible(first)) ++first;
        if (bar->tabRect(first).x() <= 0) return;
        bar->setTabVisible(last, true);
        bar->setTabVisible(last, false);
    }
};

}  // namespace

TPanelForm::TPanelForm(QWidget* parent) : QWidget(parent)
{
    Panes = new PageControl(this);
    Panes->setObjectName(QStringLiteral("Panes"));
    // The tab list is the page control's one stop: the control around it takes no focus of its
    // own, which a screen reader would announce as an unnamed stop.
    Panes->setFocusPolicy(Qt::NoFocus);
    Panes->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    GeneralBox = new QScrollArea;
    GeneralBox->setObjectName(QStringLiteral("GeneralBox"));
    GeneralBox->setWidgetResizable(true);
    GeneralBox->setFrameShape(QFrame::NoFrame);
    auto* general = new QWidget;
    GeneralLayout = new QVBoxLayout(general);
    GeneralLayout->setAlignment(Qt::AlignTop);
    GeneralBox->setWidget(general);
    Panes->addTab(GeneralBox, QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panes);
    // The focused control is always scrolled into view within its page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now)) return;
        for (QWidget* w = now->parentWidget(); w && w != this; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(now);
                return;
            }
    });
    // Qt hides the old page before its focused box hears of it: the entry is committed first.
    Panes->installEventFilter(this);
    Panes->tabBar()->installEventFilter(this);
}

// The pages go with the page control after this object's own part: their removal must not reach
// the handlers of a page change or the page control's guard.
TPanelForm::~TPanelForm()
{
    Panes->disconnect(this);
    Panes->blockSignals(true);
}

void TPanelForm::StepPage(int delta)
{
    const int count = Panes->count();
    if (count < 2 || delta == 0 || !CommitFocusedEntry()) return;
    const int step = delta > 0 ? 1 : -1;
    int index = Panes->currentIndex();
    for (int moved = 0; moved != delta;) {
        int next = index;
        do next = ((next + step) % count + count) % count;
        while (!PageShown(next) && next != index);
        if (next == index) break;  // no other page is shown
        index = next;
        moved += step;
    }
    Panes->setCurrentIndex(index);
    FocusFirstField();
}

bool TPanelForm::PageShown(int index) const { return ::PageShown(Panes, index); }

void TPanelForm::ShowPage(int index, bool on)
{
    QWidget* page = Panes->widget(index);
    if (!page) return;
    Panes->setTabVisible(index, on);
    Panes->setTabEnabled(index, on);
    page->setEnabled(on);
    if (!on && Panes->currentIndex() == index) Panes->setCurrentIndex(0);
}

void TPanelForm::FocusFirstField()
{
    QWidget* page = Panes->currentWidget();
    if (!page) return;
    // The page's first control in tab order that takes the focus from the keyboard.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w)) continue;
        // A grid counts even while its cell editor keeps it out of the tab chain: the grid hands
        // the focus to the editor of its current cell.
        const bool stop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || qobject_cast<TParamGrid*>(w);
        if (stop && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    Panes->tabBar()->setFocus(Qt::TabFocusReason);  // a page without fields: its tab
}

bool TPanelForm::eventFilter(QObject* watched, QEvent* event)
{
    QTabBar* bar = Panes->tabBar();
    bool switches = false;
    if (watched == bar && event->type() == QEvent::MouseButtonPress) {
        const int tab = bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        switches = tab >= 0 && tab != bar->currentIndex();
    } else if (watched == bar && event->type() == QEvent::Wheel) {
        switches = true;
    } else if (watched == Panes && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        switches = ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                            key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    }
    if (switches && !CommitFocusedEntry()) return true;
    return QWidget::eventFilter(watched, event);
}

void TPanelForm::RefreshControls()
{
    for (TParEdit* box : findChildren<TParEdit*>())
        if (box->Parameter && !box->Grid()) box->SetText();
    for (TParamGrid* grid : findChildren<TParamGrid*>())
        if (grid->Parameter) grid->SetText();
    AfterRefresh();
}

void TPanelForm::PlaceIdentity(QWidget* identity)
{
    m_identity = identity;
    GeneralLayout->insertWidget(0, identity);
    GeneralBox->verticalScrollBar()->setValue(0);
    GeneralBox->horizontalScrollBar()->setValue(0);
}

QWidget* TPanelForm::TakeIdentity()
{
    QWidget* identity = m_identity;
    if (identity) {
        GeneralLayout->removeWidget(identity);
        identity->setParent(nullptr);
    }
    m_identity = nullptr;
    return identity;
}

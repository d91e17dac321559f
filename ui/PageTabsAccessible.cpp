/*
 * Gives a form's page tabs their own screen-reader interfaces. The first call of ExposePageTabs
 * installs a factory once per process, and each bar it is called on is marked by a property. When
 * Qt asks for a marked QTabBar's interface, the factory builds a PageTabBarAccessible. That
 * creates one PageTabAccessible per tab index on demand, registers and caches it, and deletes it
 * when it is itself destroyed. A connection on currentChanged sends state-change events for the
 * old and new tab. GuardPageTabs adds a second connection that turns a change to a hidden or
 * disabled page back to a page that may be shown.
 */
#include "ui/PageTabsAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <map>
#include <memory>

namespace {

// Marks the bars whose interface the factory replaces; unmarked tab bars keep Qt's own interface.
const char* const kPageTabsProperty = "vantorPageTabs";

class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTabAccessible(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    // The QPointer turns null when the bar is destroyed, and removing tabs can leave the index
    // past the count; either makes the tab invalid.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        // Every '&' is removed because it only marks the mnemonic, so "&General" is read as
        // "General".
        if (t == QAccessible::Name) return QString(m_bar->tabText(m_index)).remove(u'&');
        if (t == QAccessible::Description) return m_bar->tabToolTip(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool current = m_bar->currentIndex() == m_index;
        s.focusable = true;
        s.selectable = true;
        s.selected = current;
        // A tab reports focus only while it is current and the bar holds the keyboard.
        s.focused = current && m_bar->hasFocus();
        s.disabled = !m_bar->isTabEnabled(m_index);
        s.invisible = !m_bar->isTabVisible(m_index);
        return s;
    }
    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect r = m_bar->tabRect(m_index);
        // The tab rectangle is mapped to screen coordinates, which is what accessibility clients
        // expect.
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Pressing a tab asks for its page; a hidden or disabled tab cannot be pressed, as with the
    // mouse, and the page control refuses a page the user may not see in any case.
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid()) return;
        if (!m_bar->isTabVisible(m_index) || !m_bar->isTabEnabled(m_index)) return;
        m_bar->setCurrentIndex(m_index);
    }

    int index() const { return m_index; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

class PageTabBarAccessible : public QAccessibleWidget {
public:
    explicit PageTabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~PageTabBarAccessible() override
    {
        // The interfaces were registered with Qt's accessibility cache in child(), so they are
        // deleted here through their ids.
        for (const auto& [index, id] : m_tabIds) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    // Interfaces are cached per index rather than per tab, so after tabs move the same interface
    // describes whichever tab now sits at that index.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count()) return nullptr;
        const auto found = m_tabIds.find(index);
        if (found != m_tabIds.end()) return QAccessible::accessibleInterface(found->second);
        auto* tab = new PageTabAccessible(bar(), index);
        m_tabIds[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The static_cast relies on this bar creating every PageTab child whose parent is this
        // interface, and only as a PageTabAccessible.
        if (!child || child->role() != QAccessible::PageTab || child->parent() != this) return -1;
        return static_cast<const PageTabAccessible*>(child)->index();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt hands over screen coordinates, but tabAt expects bar coordinates; a point on no tab
        // gives -1 and so no child.
        const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
        const int index = bar()->tabAt(local);
        return index >= 0 ? child(index) : nullptr;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
    mutable std::map<int, QAccessible::Id> m_tabIds;
};

QAccessibleInterface* pageTabsFactory(const QString& className, QObject* object)
{
    // Any other class, or an unmarked bar, returns null so that Qt falls back to its default
    // interface.
    if (className == QLatin1String("QTabBar") && object && object->property(kPageTabsProperty).toBool())
        return new PageTabBarAccessible(static_cast<QTabBar*>(object));
    return nullptr;
}

// The selection moved from tab `from` to tab `to`: both change their selected state.
void announceSelection(QTabBar* bar, int from, int to)
{
    // One event per tab tells the client that the selected state changed. An index of -1, as when
    // there was no current tab, is skipped.
    QAccessible::State selected;
    selected.selected = true;
    for (int index : {from, to}) {
        if (index < 0 || index >= bar->count()) continue;
        QAccessibleStateChangeEvent event(bar, selected);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

void ExposePageTabs(QTabBar* bar)
{
    // The static initialiser installs the factory exactly once, however many bars are exposed.
    static const bool installed = [] {
        QAccessible::installFactory(pageTabsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    bar->setProperty(kPageTabsProperty, true);
    // The shared_ptr lets the lambda keep the previous index across calls, updating it only after
    // both tabs were announced.
    auto previous = std::make_shared<int>(bar->currentIndex());
    QObject::connect(bar, &QTabBar::currentChanged, bar, [bar, previous](int index) {
        announceSelection(bar, *previous, index);
        *previous = index;
    });
}

bool PageShown(const QTabWidget* pages, int index)
{
    // Range checks come first, so an index of -1 or one past the end is simply not shown.
    return index >= 0 && index < pages->count() && pages->isTabVisible(index) && pages->isTabEnabled(index);
}

void GuardPageTabs(QTabWidget* pages)
{
    ExposePageTabs(pages->tabBar());
    auto lastShown = std::make_shared<int>(pages->currentIndex());
    QObject::connect(pages, &QTabWidget::currentChanged, pages, [pages, lastShown](int index) {
        // A change to -1, meaning no page is left, is accepted as it stands.
        if (index < 0 || PageShown(pages, index)) {
            *lastShown = index;
            return;
        }
        int back = *lastShown;
        // The page shown before is tried first, then pages 0, 1 and so on. For example, if the
        // last shown page 3 is now hidden, page 0 is disabled and page 1 is shown, the loop stops
        // at 1. The setCurrentIndex below raises this handler again with a shown index, which
        // updates lastShown.
        for (int i = 0; !PageShown(pages, back) && i < pages->count(); ++i) back = i;
        if (PageShown(pages, back)) pages->setCurrentIndex(back);
    });
}

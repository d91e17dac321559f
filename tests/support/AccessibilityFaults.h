#pragma once
// What a screen reader would stumble over in a window, read through the same accessibility
// interfaces the desktop bridge publishes: the window not announced as a window, a control the
// keyboard reaches without a name or with the name of another, a choice box that does not read
// out its value, a tab list whose shown page is not its one selected tab, and menu entries
// without a letter of their own.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace accessibility_faults {

inline QString describe(QAccessibleInterface* face)
{
    const QObject* object = face->object();
    QString where = object ? (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                             : object->objectName())
                           : QStringLiteral("?");
    return QStringLiteral("%1 (role %2)").arg(where).arg(int(face->role()), 0, 16);
}

// `names` gathers the names of the controls the keyboard reaches, to find two that share one.
inline void walk(QAccessibleInterface* face, QStringList& faults, QStringList& names, int depth)
{
    if (!face || depth > 40) return;
    // Cells, headings and items are named by their texts, which may be empty.
    static const QSet<QAccessible::Role> namedByText{QAccessible::Cell,     QAccessible::RowHeader, QAccessible::ColumnHeader,
                                                     QAccessible::ListItem, QAccessible::TreeItem,  QAccessible::Row};
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (!child) continue;
        const QAccessible::State state = child->state();
        if (state.invisible) continue;  // not showing: neither it nor what it holds is met
        const QAccessible::Role role = child->role();
        const QString name = child->text(QAccessible::Name).trimmed();
        if (state.focusable && !state.disabled && !namedByText.contains(role)) {
            // A page tab may share its name with the list or table on its page; a text is named
            // by what it reads.
            const bool mayRepeat = role == QAccessible::PageTab || role == QAccessible::StaticText;
            if (name.isEmpty()) faults << QStringLiteral("unnamed: %1").arg(describe(child));
            else if (!mayRepeat && names.contains(name)) faults << QStringLiteral("name \"%1\" heard twice: %2").arg(name, describe(child));
            else if (!mayRepeat) names << name;
        }
        if (role == QAccessible::ComboBox) {
            const auto* box = qobject_cast<const QComboBox*>(child->object());
            if (box && box->isEditable()) continue;  // its typing box carries the value
            QAccessibleTextInterface* text = child->textInterface();
            const QString shown = box ? box->currentText() : child->text(QAccessible::Value);
            if (!text || text->text(0, text->characterCount()) != shown || child->text(QAccessible::Value) != shown)
                faults << QStringLiteral("choice box without its value \"%1\": %2").arg(shown, describe(child));
            continue;  // its list is a popup
        }
        if (role == QAccessible::PageTabList) {
            int selected = 0;
            for (int tab = 0; tab < child->childCount(); ++tab)
                if (QAccessibleInterface* t = child->child(tab); t && t->state().selected) ++selected;
            if (selected != 1) faults << QStringLiteral("%1 selected tabs: %2").arg(selected).arg(describe(child));
        }
        // The rows of a table or list are read by their texts: no need to visit each.
        if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) continue;
        walk(child, faults, names, depth + 1);
    }
}

// Each shown entry of `menu` (and of its submenus) needs a letter, and no two share one.
inline void checkMenuLetters(const QString& title, const QList<QAction*>& actions, QStringList& faults)
{
    static const QRegularExpression mnemonic(QStringLiteral("&([^&])"));
    QSet<QChar> letters;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
        const auto match = mnemonic.match(QString(action->text()).replace(QStringLiteral("&&"), QString()));
        if (!match.hasMatch()) faults << QStringLiteral("no letter: %1 > %2").arg(title, action->text());
        else if (letters.contains(match.captured(1).at(0).toLower()))
            faults << QStringLiteral("letter used twice: %1 > %2").arg(title, action->text());
        else letters << match.captured(1).at(0).toLower();
        if (QMenu* sub = action->menu()) checkMenuLetters(title + QStringLiteral(" > ") + action->text(), sub->actions(), faults);
    }
}

}  // namespace accessibility_faults

// The faults of top-level `window` and everything showing in it.
inline QStringList AccessibilityFaults(QWidget* window)
{
    QStringList faults;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window);
    if (!face) return {QStringLiteral("no interface")};
    const QAccessible::Role role = face->role();
    if (role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
        faults << QStringLiteral("not announced as a window: %1").arg(accessibility_faults::describe(face));
    QStringList names;
    accessibility_faults::walk(face, faults, names, 0);
    if (auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        accessibility_faults::checkMenuLetters(QStringLiteral("menu bar"), bar->actions(), faults);
    return faults;
}

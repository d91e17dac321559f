/*
 * Gives screen readers the value of choice boxes (combo boxes that take no typing) and the window
 * role of announced plain widgets, by installing Qt accessibility factories. ValueTextAccessible
 * answers both the Value text and the whole text interface from one ValueText string, with no
 * selection and the caret at zero; ChoiceBoxAccessible supplies that string from the box's current
 * choice. Each factory is installed once, through a function-local static. ExposeChoiceValue and
 * AnnounceAsWindow also drop an interface Qt made earlier, so that the next query goes through the
 * factory; AnnounceAsWindow marks its window with a property that the window factory checks.
 */
#include "ui/AccessibleRoles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <algorithm>

void* ValueTextAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Only the text interface is answered here and every other type goes to the base; the cast
    // picks the QAccessibleTextInterface base of this object, whose address differs from this
    // under multiple inheritance.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString ValueTextAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) return ValueText();
    return QAccessibleWidget::text(t);
}

void ValueTextAccessible::selection(int, int* startOffset, int* endOffset) const { *startOffset = *endOffset = 0; }

QString ValueTextAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = ValueText();
    // Offsets are clamped so that a request out of range gives part of the value or nothing: for
    // "Auto", text(2, 9) gives "to", and text(5, 1) clamps both offsets to 4 and gives "".
    startOffset = std::clamp(startOffset, 0, int(shown.size()));
    endOffset = std::clamp(endOffset, startOffset, int(shown.size()));
    return shown.mid(startOffset, endOffset - startOffset);
}

int ValueTextAccessible::characterCount() const { return int(ValueText().size()); }

// The whole value is one run without attributes, from 0 to its length.
QString ValueTextAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

namespace {

class ChoiceBoxAccessible : public ValueTextAccessible {
public:
    explicit ChoiceBoxAccessible(QComboBox* box) : ValueTextAccessible(box, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString ValueText() const override { return box()->currentText(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = ValueTextAccessible::state();
        s.readOnly = true;  // chosen from the list, never typed
        s.hasPopup = true;
        // Expanded is true only while the popup list is visible.
        s.expanded = box()->view() && box()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // Showing the menu is the only action; other names are ignored.
        if (name == showMenuAction()) box()->showPopup();
    }

    // The list of choices stays the box's one child, as with any combo box.
    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* choiceBoxAccessible(const QString& className, QObject* object)
{
    // Qt asks each factory with the object's class name; null leaves the object to Qt's own
    // interface.
    if (className != QLatin1String("QComboBox")) return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    // Editable boxes keep Qt's stock interface.
    return box && !box->isEditable() ? new ChoiceBoxAccessible(box) : nullptr;
}

// AnnounceAsWindow sets this property and windowAccessible reads it.
constexpr char kAnnouncedWindow[] = "vantorAnnouncedWindow";

QAccessibleInterface* windowAccessible(const QString&, QObject* object)
{
    // Only widgets marked by AnnounceAsWindow get the window role; any other object is left to Qt.
    if (!object || !object->isWidgetType() || !object->property(kAnnouncedWindow).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void ExposeChoiceValues()
{
    // The static initializer installs the factory only on the first call, so repeated calls never
    // install it twice.
    static const bool installed = [] {
        QAccessible::installFactory(choiceBoxAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void ExposeChoiceValue(QComboBox* box)
{
    ExposeChoiceValues();
    // An interface made before the factory was there is Qt's own; the next query makes ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box))
        if (made->interface_cast(QAccessible::TextInterface) == nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void AnnounceAsWindow(QWidget* window)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // The property is set before the query, so that the factory sees it when the interface is made
    // again; an interface that already has the window role is kept.
    window->setProperty(kAnnouncedWindow, true);
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(window))
        if (made->role() != QAccessible::Window) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

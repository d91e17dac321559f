#pragma once
// Roles and values a screen reader needs where Qt's stock interfaces fall short.
//
// Choice boxes (combo boxes that take no typing) as a screen reader meets them: a combo box whose
// value is the shown choice, published through the text interface as well, which is what the
// desktop's accessibility bus reads a combo box's value from. Qt's own interface gives the value
// only as a property that the bus never asks for.

#include <QAccessibleWidget>

class QComboBox;
class QWidget;

// A control whose value a screen reader reads as a text: the value both as the interface's
// value and as its (read-only) text, without caret or selection.
class ValueTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    using QAccessibleWidget::QAccessibleWidget;
    virtual QString ValueText() const = 0;

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override;
};

// From now on every choice box of the program is exposed this way (once is enough).
void ExposeChoiceValues();

// The same for `box`, also when an interface was made for it before: that one is dropped.
void ExposeChoiceValue(QComboBox* box);

// A top-level window made from a plain widget is announced as a window; Qt's stock interface
// gives it the role of a client area, which the bus reads out as "filler".
void AnnounceAsWindow(QWidget* window);

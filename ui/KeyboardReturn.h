#pragma once
// The keyboard's way back: when a window, dialog, notice or file dialog that had the keyboard
// closes, the keyboard returns to the window that is now on top of the program's open windows
// (the one it was over, unless another has been opened since), to the control that had the focus
// there, else that window's first control that takes it. A desktop with a window manager does this
// itself; without one the X server leaves the focus on the root window and every key goes nowhere
// until a click.

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

class KeyboardReturn : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; one at a time.
    explicit KeyboardReturn(QObject* parent = nullptr);
    ~KeyboardReturn() override;

    // The window the keyboard would go back to now: the most recently shown or activated open
    // window that takes input and is not blocked by a modal window; null when there is none.
    QWidget* returnTarget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringToTop(QWidget* window);
    void closed(QWidget* window);
    void giveBack(QWidget* closedWindow);

    // Open windows in the order they were shown or last activated, most recent last.
    std::vector<QPointer<QWidget>> m_order;
};

// True for windows the keyboard can be handed to and that are tracked: not menus, tool tips,
// splash screens or the desktop.
bool TakesKeyboardBack(const QWidget* window);

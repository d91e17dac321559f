#include "ui/KeyboardReturn.h"

#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

const char* const HadKeyboardProperty = "keyboardReturnHadKeyboard";

KeyboardReturn*& returnSlot()
{
    static KeyboardReturn* instance = nullptr;
    return instance;
}

bool openForInput(const QWidget* window)
{
    return window && window->isVisible() && window->isEnabled() && !window->isMinimized();
}

// A window below the topmost application-modal window takes no input, unless it belongs to it.
bool blockedByModal(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window) return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return false;
    return true;
}

} // namespace

bool TakesKeyboardBack(const QWidget* window)
{
    if (!window || !window->isWindow()) return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    return !window->testAttribute(Qt::WA_ShowWithoutActivating) && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

KeyboardReturn::KeyboardReturn(QObject* parent) : QObject(parent)
{
    if (returnSlot()) qApp->removeEventFilter(returnSlot());
    returnSlot() = this;
    qApp->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (TakesKeyboardBack(window) && window->isVisible()) m_order.emplace_back(window);
    if (QWidget* active = QApplication::activeWindow()) bringToTop(active);
}

KeyboardReturn::~KeyboardReturn()
{
    if (returnSlot() == this) returnSlot() = nullptr;
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (TakesKeyboardBack(window)) {
            if (type == QEvent::Hide) {
                closed(window);
            } else {
                if (type == QEvent::WindowActivate) window->setProperty(HadKeyboardProperty, true);
                bringToTop(window);
            }
        }
    }
    return false;
}

void KeyboardReturn::bringToTop(QWidget* window)
{
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [window](const QPointer<QWidget>& w) { return !w || w == window; }),
                  m_order.end());
    m_order.emplace_back(window);
}

QWidget* KeyboardReturn::returnTarget() const
{
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        QWidget* window = *it;
        if (openForInput(window) && !blockedByModal(window)) return window;
    }
    return nullptr;
}

void KeyboardReturn::closed(QWidget* window)
{
    // Only a window that had the keyboard, or the last one shown (its activation may still be on
    // its way when it closes at once), hands it on: a window in the background that was never
    // active leaves the keyboard where it is.
    const bool wasOnTop = !m_order.empty() && m_order.back() == window;
    const bool hadKeyboard =
        wasOnTop || window->property(HadKeyboardProperty).toBool() || QApplication::activeWindow() == window;
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [window](const QPointer<QWidget>& w) { return !w || w == window; }),
                  m_order.end());
    if (!hadKeyboard) return;
    // After the hide has run its course, and the activations it caused: the code that closed
    // the window may open the next one, and a window manager may have placed the keyboard.
    QPointer<QWidget> gone(window);
    QTimer::singleShot(0, this, [this, gone] { giveBack(gone); });
}

void KeyboardReturn::giveBack(QWidget* closedWindow)
{
    QWidget* active = QApplication::activeWindow();
    // Someone (a window manager, or the code that opened the next window) has placed it already.
    if (active && active != closedWindow && openForInput(active) && !blockedByModal(active)) return;
    QWidget* target = returnTarget();
    if (!target) return;
    GiveKeyboardBack(target, target->focusWidget());
}

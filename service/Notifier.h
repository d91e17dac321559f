#pragma once
// TNotifier: what command execution needs of the notification window. The command engine shows
// progress and failures through it and reads NotifyActive to learn whether the user cancelled.
// This base class is the headless window: it keeps the state a window would have (shown or
// not, the last message, whether it is an error) and never waits for anyone. The window layer
// derives from it and shows the real window. Interface thread only.

#include <QString>
#include <QStringList>

class TNotifier {
public:
    virtual ~TNotifier() = default;

    // Shows the window with a caption and a message; the button is Cancel when cancellable.
    virtual void ShowNotify(const QString& caption, const QString& message, bool cancellable)
    {
        Caption = caption;
        Cancellable = cancellable;
        m_shown = true;
        setMessage(message, false);
    }

    // Closes the window as its Cancel button does.
    virtual void HideNotify() { m_shown = false; }

    // The window is up and the user has not cancelled it.
    virtual bool NotifyActive() const { return m_shown; }

    // Replaces the message while the window is up; an error turns the button to OK.
    virtual void NotifyMessage(const QString& text, bool isError)
    {
        if (NotifyActive()) setMessage(text, isError);
    }

    // NotifyMessage, or with `modal` a warning box over the disabled window.
    virtual void NotifyReport(const QString& text, bool isError, bool modal)
    {
        if (!NotifyActive()) return;
        if (modal) ShowMessageBox(text);
        else NotifyMessage(text, isError);
    }

    // A warning message box (shown whether the window is up or not).
    virtual void ShowMessageBox(const QString& text) { Reported << text; }

    // Waits, processing interface messages, until the user closes the window that shows an
    // error. Headless, nobody will: the window closes at once.
    virtual void WaitUntilClosed() { HideNotify(); }

    // One of the window's fixed pauses (the "100% complete" moment before it closes). Headless
    // there is nothing to look at, so there is no pause.
    virtual void Pause(int /*milliseconds*/) {}

    // ---- What the window shows (the last state), for callers without a window and for tests.
    QString Caption;
    QString Message;
    bool IsError = false;
    bool Cancellable = false;
    QStringList Messages;  // every message shown, in order
    QStringList Reported;  // every message box, in order

protected:
    void setMessage(const QString& text, bool isError)
    {
        Message = text;
        IsError = isError;
        Messages << text;
    }

private:
    bool m_shown = false;
};

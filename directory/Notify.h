#pragma once
// TspeNotify: the program's notification window. A borderless, always-on-top box with one bold,
// centred message and one button, shown while a service request runs (progress text, Cancel)
// and for the final result (the button then reads "OK"). While it is up, the window that was
// active behind it is disabled. Interface thread only.
//
// Callers that wait for a request poll NotifyActive() in their loops to learn whether the user
// cancelled; the signal cancelled() tells the same to whoever aborts the request.

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

class TspeNotify : public QWidget {
    Q_OBJECT
public:
    explicit TspeNotify(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Message;
    QPushButton* stdCancelBtn;

    // The shortest time the window stays up once shown, so that it never merely flashes.
    static inline int MinimumShownMs = 300;

    void ShowNotify(const QString& caption, const QString& message, bool cancellable);
    void HideNotify();
    // Shown and not cancelled, or in the middle of closing.
    bool NotifyActive() const;
    // Only while active: the message, and with a visible button its caption ("OK" with the
    // warning sound for an error, otherwise "Cancel") and the focus.
    void NotifyMessage(const QString& text, bool isError);
    void NotifyText(const QString& text) { NotifyMessage(text, false); }
    // Only while active: modal shows the text in a warning box over the disabled window,
    // otherwise as NotifyMessage.
    void NotifyReport(const QString& text, bool isError, bool modal);

    // Processes interface messages for `ms` milliseconds (the window's pauses).
    static void Pause(int ms);
    // Processes interface messages until the user has closed the window.
    void WaitClosed();

signals:
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString shownText(const QString& text);
    void cancelClick();

    QPointer<QWidget> m_disabledWindow;  // the window disabled behind this one
    QPointer<QWidget> m_focusBefore;     // its focused control, which gets the keys back
    bool m_cancelled = true;
    bool m_closing = false;
    QElapsedTimer m_shown;
    bool m_dragging = false;
    QPoint m_dragStart;
};

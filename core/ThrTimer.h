#pragma once
// ThrTimer: a timer that runs in a thread of its own, so that its ticks do not wait for a busy
// main thread.

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <stdexcept>

class QTimer;

// Raised by WaitForTimer when the thread did not create its timer in time.
class EThrTimerError : public std::runtime_error {
public:
    EThrTimerError() : std::runtime_error("ThrTimer could not be Created properly.") {}
};

// The thread creates its timer (disabled) and runs its event loop; the timer's ticks run on this
// thread. Before each call of the handler `Ticked` is set; the handler tests and clears it.
//
// The handler runs on the timer thread. It may only set flags or hand work to the main thread,
// for example:
//     QMetaObject::invokeMethod(mainWindow, [=] { pollStatus(); }, Qt::QueuedConnection);
// It must never wait for the main thread (no blocking connections), because the owner's
// destructor waits for this thread.
//
// Interval, enabled state and handler may be set from any thread, also before the timer exists;
// they reach the timer in its own thread.
class ThrTimer : public QThread {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // Starts the thread with low priority unless `createSuspended`; a suspended timer thread is
    // started with Resume().
    explicit ThrTimer(bool createSuspended = false, QObject* parent = nullptr);
    // Stops the event loop and waits for the thread.
    ~ThrTimer() override;

    void Resume();

    // Waits until the thread has created its timer, processing the application's events when
    // called on the main thread. Returns as soon as the timer exists; raises EThrTimerError when
    // it still does not after `limitMs` (about 6.2 seconds by default).
    void WaitForTimer(int limitMs = 6200);

    bool timerCreated() const;

    void setInterval(int ms);
    void setEnabled(bool enabled);
    void setHandler(Handler handler);
    int interval() const;
    bool isEnabled() const;

    std::atomic<bool> Ticked{false};

protected:
    void run() override;

private:
    void applySettings();   // on the timer thread
    void tick();            // on the timer thread
    void settingsChanged(); // from any thread

    mutable QMutex m_lock;
    QWaitCondition m_created;
    QTimer* m_timer = nullptr; // lives on the timer thread; guarded by m_lock
    int m_interval = 1000;
    bool m_enabled = false;
    Handler m_handler;
    std::atomic<bool> m_stopping{false};
};

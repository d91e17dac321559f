/*
 * Runs a QTimer on a thread of its own. run() creates the timer on its stack, publishes it under
 * m_lock and wakes WaitForTimer, applies the stored interval and enabled state, then runs the
 * event loop until the destructor quits it. Setters store values under the lock and pass them to
 * the timer's thread. Each tick copies the handler under the lock and calls it outside the lock.
 */
#include "core/ThrTimer.h"

#include "core/CommFunc.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

ThrTimer::ThrTimer(bool createSuspended, QObject* parent) : QThread(parent)
{
    if (!createSuspended) Resume();
}

ThrTimer::~ThrTimer()
{
    m_stopping = true;
    requestInterruption();
    quit();
    wait();
}

void ThrTimer::Resume()
{
    start(QThread::LowPriority);
}

void ThrTimer::run()
{
    QTimer timer;
    // The timer itself is the connection's context, so ticks call tick() directly on this thread.
    connect(&timer, &QTimer::timeout, &timer, [this] { tick(); }, Qt::DirectConnection);
    {
        QMutexLocker locker(&m_lock);
        m_timer = &timer;
        m_created.wakeAll();
    }
    applySettings();
    if (!m_stopping) exec();
    QMutexLocker locker(&m_lock);
    m_timer = nullptr;
}

void ThrTimer::tick()
{
    Ticked = true;
    Handler handler;
    {
        QMutexLocker locker(&m_lock);
        handler = m_handler;
    }
    // The handler is called outside m_lock, so a handler that calls setHandler or setInterval does
    // not block on the lock it would otherwise hold.
    if (handler) handler();
}

void ThrTimer::applySettings()
{
    QMutexLocker locker(&m_lock);
    if (!m_timer) return;
    m_timer->setInterval(m_interval);
    if (!m_enabled)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

void ThrTimer::settingsChanged()
{
    QMutexLocker locker(&m_lock);
    if (!m_timer) return; // run() applies the settings when it creates the timer
    // applySettings takes m_lock itself, and QMutex is not recursive, so on the timer's own thread
    // the lock is released before the direct call.
    if (QThread::currentThread() == this) {
        locker.unlock();
        applySettings();
        return;
    }
    // Queued on the timer itself: dropped if the timer is gone before it runs.
    QMetaObject::invokeMethod(m_timer, [this] { applySettings(); }, Qt::QueuedConnection);
}

void ThrTimer::setInterval(int ms)
{
    {
        QMutexLocker locker(&m_lock);
        m_interval = ms;
    }
    settingsChanged();
}

void ThrTimer::setEnabled(bool enabled)
{
    {
        QMutexLocker locker(&m_lock);
        m_enabled = enabled;
    }
    settingsChanged();
}

void ThrTimer::setHandler(Handler handler)
{
    QMutexLocker locker(&m_lock);
    m_handler = std::move(handler);
}

int ThrTimer::interval() const
{
    QMutexLocker locker(&m_lock);
    return m_interval;
}

bool ThrTimer::isEnabled() const
{
    QMutexLocker locker(&m_lock);
    return m_enabled;
}

bool ThrTimer::timerCreated() const
{
    QMutexLocker locker(&m_lock);
    return m_timer != nullptr;
}

void ThrTimer::WaitForTimer(int limitMs)
{
    constexpr int stepMs = 20;
    const bool mainThread = IsMainThread();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            QMutexLocker locker(&m_lock);
            if (m_timer) return;
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0) break;
            // Waits at most 20 ms at a time so that, on the main thread, events are processed
            // between waits; the default 6200 ms limit allows about 310 rounds.
            m_created.wait(&m_lock, QDeadlineTimer(qMin<qint64>(left, stepMs)));
            if (m_timer) return;
        }
        if (mainThread) QCoreApplication::processEvents();
    }
    throw EThrTimerError();
}

/*
 * Tests ThrTimer, which runs a timer on its own thread and calls a handler there on each tick.
 * Tests call WaitForTimer before relying on ticks, unless the timer thread is meant never to
 * create its timer. Settings made before the timer exists must still take effect once it does. The
 * handlers post work to the main thread, which the helpers keep processing so queued calls run,
 * and destruction must stay prompt whether the timer ticks fast, waits a long interval or was just
 * created.
 */
#include "core/ThrTimer.h"

#include "tests/support/CoreAppEnvironment.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Processes the main thread's events until `done` holds or `limitMs` have passed.
template <typename Done>
bool processUntil(Done done, int limitMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sleeping a millisecond between passes keeps the loop from spinning while the timer
        // thread works.
        QThread::msleep(1);
    }
    // Checks once more, so a condition met during the last pass still counts.
    return done();
}

void processFor(int ms)
{
    // A condition that never holds turns processUntil into a plain wait that keeps events flowing.
    processUntil([] { return false; }, ms);
}

// Counts ticks the way an owner should: the handler only posts work to the main thread.
struct TickCounter {
    // Atomic because the timer thread increments it while the main thread reads it.
    std::atomic<int> onTimerThread{0};
    // Both flags start true and are only ever cleared, so a single bad tick is enough to fail the
    // test.
    std::atomic<bool> sawTicked{true};
    std::atomic<bool> ranOffMainThread{true};
    // A plain int, since only the queued calls running on the main thread change it.
    int onMainThread = 0;

    ThrTimer::Handler handler(ThrTimer& timer)
    {
        QThread* mainThread = QCoreApplication::instance()->thread();
        return [this, &timer, mainThread] {
            // Ticked must be set before each handler call; exchanging it to false checks and
            // resets it in one step.
            if (!timer.Ticked.exchange(false)) sawTicked = false;
            if (QThread::currentThread() == mainThread) ranOffMainThread = false;
            ++onTimerThread;
            // The queued call runs on the main thread only when its events are processed, which
            // processUntil does.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ++onMainThread; },
                                      Qt::QueuedConnection);
        };
    }
};

} // namespace

TEST(ThrTimer, TicksRunOnTheTimerThreadAndReachTheMainThread)
{
    TickCounter counter;
    ThrTimer timer;
    EXPECT_EQ(timer.priority(), QThread::LowPriority);

    QElapsedTimer clock;
    clock.start();
    // Blocks until the timer thread has created its timer, which is expected within a second.
    timer.WaitForTimer();
    EXPECT_TRUE(timer.timerCreated());
    EXPECT_LT(clock.elapsed(), 1000);

    timer.setHandler(counter.handler(timer));
    timer.setInterval(10);
    timer.setEnabled(true);
    EXPECT_TRUE(processUntil([&] { return counter.onMainThread >= 3; }));
    EXPECT_TRUE(counter.sawTicked);
    EXPECT_TRUE(counter.ranOffMainThread);
}

TEST(ThrTimer, DisabledTimerDoesNotTick)
{
    TickCounter counter;
    ThrTimer timer;
    timer.WaitForTimer();
    timer.setHandler(counter.handler(timer));
    timer.setInterval(5);
    processFor(100);
    EXPECT_EQ(counter.onTimerThread, 0);

    timer.setEnabled(true);
    ASSERT_TRUE(processUntil([&] { return counter.onTimerThread >= 2; }));
    timer.setEnabled(false);
    processFor(50); // let a tick already under way finish
    const int stoppedAt = counter.onTimerThread;
    processFor(100);
    EXPECT_EQ(counter.onTimerThread, stoppedAt);
}

TEST(ThrTimer, SettingsMadeBeforeTheTimerExistsAreApplied)
{
    TickCounter counter;
    // Constructed suspended, so the thread creates no timer until Resume, as the check below
    // confirms.
    ThrTimer timer(true);
    timer.setHandler(counter.handler(timer));
    timer.setInterval(10);
    timer.setEnabled(true);
    processFor(50);
    EXPECT_FALSE(timer.timerCreated());

    timer.Resume();
    timer.WaitForTimer();
    EXPECT_TRUE(processUntil([&] { return counter.onMainThread >= 2; }));
}

TEST(ThrTimer, HandlerMayStopItsOwnTimer)
{
    std::atomic<int> ticks{0};
    ThrTimer timer;
    timer.WaitForTimer();
    timer.setHandler([&] {
        ++ticks;
        // The handler disables its own timer from the timer thread, so exactly one tick may
        // happen.
        timer.setEnabled(false);
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(processUntil([&] { return ticks >= 1; }));
    processFor(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isEnabled());
}

TEST(ThrTimer, WaitForTimerFailsWhenTheThreadNeverCreatesIt)
{
    ThrTimer timer(true); // never started
    QElapsedTimer clock;
    clock.start();
    try {
        // The elapsed check below shows the full 300 ms limit passes before the error is thrown.
        timer.WaitForTimer(300);
        FAIL() << "no error raised";
    } catch (const EThrTimerError& error) {
        EXPECT_STREQ(error.what(), "ThrTimer could not be Created properly.");
    }
    EXPECT_GE(clock.elapsed(), 300);
}

TEST(ThrTimer, DestructionIsPromptWhileTheTimerRuns)
{
    std::atomic<int> ticks{0};
    // A 1 ms interval keeps ticking, while a 60 s one is mid-wait, so the destructor must not wait
    // out the interval.
    for (int interval : {1, 60000}) {
        auto timer = std::make_unique<ThrTimer>();
        timer->WaitForTimer();
        timer->setHandler([&] { ++ticks; });
        timer->setInterval(interval);
        timer->setEnabled(true);
        processFor(20);
        QElapsedTimer clock;
        clock.start();
        timer.reset();
        EXPECT_LT(clock.elapsed(), 500) << "interval " << interval;
    }
    // The ticks come from the 1 ms round, which shows the timer really ran before being destroyed.
    EXPECT_GT(ticks, 0);
}

TEST(ThrTimer, DestructionRightAfterCreationIsPrompt)
{
    // Covers the loop being told to stop before or while the thread creates its timer.
    QElapsedTimer clock;
    clock.start();
    // Each timer is set up and destroyed at once, without waiting for the thread to create its
    // timer.
    for (int i = 0; i < 20; ++i) {
        ThrTimer timer;
        timer.setInterval(1);
        timer.setEnabled(true);
    }
    { ThrTimer suspended(true); }
    EXPECT_LT(clock.elapsed(), 2000);
}

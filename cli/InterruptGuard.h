#pragma once
// Ctrl+C (SIGINT) and SIGTERM during a command that works through many panels: while a guard
// lives, the handler only counts them; the workers read the flags. The first asks the command to
// start no more panels, a second to give up the requests still running.

#include <atomic>
#include <csignal>

namespace interrupts {
inline std::atomic<bool> g_once{false};
inline std::atomic<bool> g_twice{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" inline void onInterrupt(int)
{
    if (g_once.exchange(true)) g_twice.store(true);
}
} // namespace interrupts

// Routes SIGINT and SIGTERM to the flags while it lives; the previous handlers come back after.
class InterruptGuard {
public:
    InterruptGuard()
    {
        interrupts::g_once.store(false);
        interrupts::g_twice.store(false);
        struct sigaction action {};
        action.sa_handler = interrupts::onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    ~InterruptGuard()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Set by the first signal.
    static const std::atomic<bool>& Interrupted() { return interrupts::g_once; }
    // Set by a second one.
    static const std::atomic<bool>& InterruptedTwice() { return interrupts::g_twice; }

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

#pragma once
// TThrCmd: the one worker thread that runs account requests while the interface thread waits for
// them (TCommandEngine::AccountRequestWait). It is created on first use and kept to the end; it
// rests on a condition variable between requests and is never stopped in the middle of one.
//
// Threads. Give, TakeResult and the destructor are called by the interface thread only. The
// request's copies of data and buf belong to the worker from Give until the state leaves
// WorkerBusy, and to the interface thread after that; WorkerState is readable from any thread.

#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class TAccountService;

// WorkerState values other than these are the error code the request ended with.
inline constexpr int WorkerBusy = 1002;
inline constexpr int WorkerDone = 0;
inline constexpr int WorkerFailedWithoutCode = -1;

class TThrCmd : public QThread {
public:
    explicit TThrCmd(TAccountService& service);
    // A resting worker is woken to end; a busy one has its request aborted and is waited for.
    ~TThrCmd() override;

    // Hands a request over and wakes the worker; state := WorkerBusy.
    void Give(int kind, const QByteArray& data, const QByteArray& buf);
    // True while a request is given and its outputs not yet taken.
    bool Holding() const { return m_holding; }
    int WorkerState() const { return m_state.load(); }
    // Waits up to `milliseconds` for the running request to end; true when it has.
    bool WaitFinished(int milliseconds);
    // After the request ended: its outputs (on failure the inputs as given) and the failure
    // text; the worker rests again.
    void TakeResult(QByteArray& data, QByteArray& buf, QString& resultText);

protected:
    void run() override;

private:
    TAccountService& m_service;
    std::mutex m_mutex;
    std::condition_variable m_wake;      // a request or the end for the worker
    std::condition_variable m_finished;  // the end of a request for the waiting thread
    bool m_pending = false;
    bool m_terminate = false;
    bool m_holding = false;
    std::atomic<int> m_state{WorkerDone};
    int m_kind = 0;
    QByteArray m_data, m_buf;
    QString m_resultText;
};

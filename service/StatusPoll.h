#pragma once
// The periodic status refresh, run off the interface thread. The request that renews the status
// buffers (a CP list in signature mode with "Timer", which reads the panel's status block held
// by the service) runs on a thread of its own, over an account service of its own made from the
// same connection settings, so it shares no state with the program's service while it runs. The
// interface thread hands the result over when the request has ended: the status buffers and the
// detected panel type are copied into the program's service, RefreshRunning is cleared, and the
// caller's completion runs (the monitor decodes and shows the status).
//
// A command that arrives while a poll runs waits for it (SendPanelCommand waits, processing
// events, while RefreshRunning is set; closing its notification window abandons the command).
//
// Threads. Start, the completion and the destructor: interface thread. ReadStatusBuffers: any
// thread (it touches nothing but its arguments).

#include "service/AccountRequests.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TCommandEngine;

// What one status request brought.
struct TStatusReading {
    bool ok = false;                                 // the request succeeded
    TStatusFound found = TStatusFound::NoRecord;     // what it found of the panel's status
    QByteArray general, bypass;  // the buffers after the request (their old bytes where none came)
    QByteArray signature;        // the composed signature
    int detectedPanelType = 0;
    QString error;  // why no status was read: the request's failure, or what the reply lacked

    // Whether the buffers hold the panel's status now: anything else is "status unknown".
    bool statusKnown() const { return ok && found == TStatusFound::Status; }
};

// The text for a status that was not read whole ("Status unknown: ..."); empty for Status.
QString UnknownStatusText(const QString& cpid, TStatusFound found);

// One status request for `cpid` over a fresh account service with `connection`. `general` and
// `bypass` are the buffers as they stand (their lengths are kept).
TStatusReading ReadStatusBuffers(const TAccountConnection& connection, const QString& cpid, const QByteArray& general,
                                 const QByteArray& bypass);

class TStatusPoll : public QObject {
public:
    explicit TStatusPoll(TCommandEngine& engine, QObject* parent = nullptr);
    ~TStatusPoll() override;  // waits for a running request (it is aborted first)

    // Starts a refresh when a panel is connected, the monitor is shown, the panel type is 10 or
    // 15, and no command, account wait or refresh runs. `done(ok)` runs on the interface thread
    // when the request has ended; `ok` is true only when the panel's status was read and stored
    // (a failed request, or a reply without this panel's whole status, gives false and leaves the
    // buffers as they were). LastReading() then tells what came. True when started.
    bool Start(bool panelConnected, bool monitorShown, std::function<void(bool ok)> done);
    bool Running() const;
    const TStatusReading& LastReading() const { return m_lastReading; }

private:
    struct Flight;
    TCommandEngine& m_engine;
    std::shared_ptr<Flight> m_flight;
    TStatusReading m_lastReading;
};

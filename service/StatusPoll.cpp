/*
 * Reads the panel status through an account request, either directly (ReadStatusBuffers) or on a
 * worker thread (TStatusPoll). Both paths go through readWith, which primes a service's status
 * buffers, runs the "Timer" CP list request, and collects the service's results into a
 * TStatusReading. Start copies the connection, CPID and current buffers into a Flight and runs
 * readWith on a QThread. The completion is queued to the interface thread, where it clears the
 * flight and RefreshRunning, stores the reading, and copies the buffers into the engine's service
 * only when the status is known. m_flight and RefreshRunning are set and cleared together.
 */
#include "service/StatusPoll.h"

#include "params/PanelTypes.h"
#include "service/CommandEngine.h"

#include <QThread>
#include <algorithm>

namespace {

TStatusReading readWith(TAccountService& service, const QString& cpid, const QByteArray& general, const QByteArray& bypass)
{
    TStatusReading reading;
    service.GeneralStatusBuf = general;
    service.BypassStatusBuf = bypass;
    // SignatureTarget points at the local reading only while the request runs and is reset after
    // it, so the service keeps no pointer into the returned value.
    service.SignatureTarget = &reading.signature;
    QByteArray data = cpid.toUtf8(), buf("Timer");
    reading.ok = service.RunAccountRequest(akGetCPList, data, buf);
    service.SignatureTarget = nullptr;
    reading.general = service.GeneralStatusBuf;
    reading.bypass = service.BypassStatusBuf;
    reading.detectedPanelType = service.DetectedPanelType;
    reading.found = service.LastStatusFound;
    reading.error = service.LastAccountError;
    // A request that succeeded without a whole status still gets an explanation, from
    // UnknownStatusText.
    if (reading.ok && reading.found != TStatusFound::Status) reading.error = UnknownStatusText(cpid, reading.found);
    return reading;
}

void copyInto(QByteArray& buffer, const QByteArray& bytes)
{
    // Copies at most the buffer's length, so its size never changes. A 10-byte buffer given 6
    // bytes keeps its last 4 old bytes, and a longer reading is cut.
    std::copy_n(bytes.constData(), std::min(bytes.size(), buffer.size()), buffer.data());
}

} // namespace

QString UnknownStatusText(const QString& cpid, TStatusFound found)
{
    switch (found) {
    case TStatusFound::Status: return {};
    case TStatusFound::NoRecord: return QStringLiteral("Status unknown: the service sent no record of panel %1.").arg(cpid);
    case TStatusFound::NoStatus: return QStringLiteral("Status unknown: the service sent no status of panel %1.").arg(cpid);
    case TStatusFound::CutStatus: return QStringLiteral("Status unknown: the status of panel %1 came cut short.").arg(cpid);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

TStatusReading ReadStatusBuffers(const TAccountConnection& connection, const QString& cpid, const QByteArray& general,
                                 const QByteArray& bypass)
{
    // A fresh service per call, so nothing is shared with any other.
    TAccountService service;
    service.Connection = connection;
    return readWith(service, cpid, general, bypass);
}

struct TStatusPoll::Flight {
    TAccountService service;  // the request's own; only its thread uses it while it runs
    QThread* thread = nullptr;
    TStatusReading reading;
    std::function<void(bool)> done;
};

TStatusPoll::TStatusPoll(TCommandEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {}

TStatusPoll::~TStatusPoll()
{
    // With no flight there is nothing to wait for and RefreshRunning is left alone.
    if (!m_flight) return;
    // The request is aborted and waited for; its completion never runs.
    while (!m_flight->thread->wait(5)) m_flight->service.AbortAccountRequest();
    delete m_flight->thread;
    m_engine.RefreshRunning = false;
}

bool TStatusPoll::Running() const { return m_flight != nullptr; }

bool TStatusPoll::Start(bool panelConnected, bool monitorShown, std::function<void(bool)> done)
{
    TAccountService& service = m_engine.Service();
    const int type = service.DetectedPanelType;
    // Refused while another flight exists, when the guards fail, or for panel types other than
    // ptWLe10 and ptWLe15.
    if (m_flight || !panelConnected || !monitorShown || m_engine.CommandRunning || m_engine.AccountBusy
        || m_engine.RefreshRunning || (type != ptWLe10 && type != ptWLe15))
        return false;
    // Shared by the thread body and the queued completion, so the Flight lives until both have
    // finished with it.
    auto flight = std::make_shared<Flight>();
    flight->service.Connection = service.Connection;
    flight->done = std::move(done);
    const QString cpid = m_engine.CurrentCPID;
    // Copies are taken on the interface thread before the thread starts, so the worker reads none
    // of the engine's state.
    const QByteArray general = service.GeneralStatusBuf, bypass = service.BypassStatusBuf;
    flight->thread = QThread::create([this, flight, cpid, general, bypass] {
        flight->reading = readWith(flight->service, cpid, general, bypass);
        QMetaObject::invokeMethod(
            this,
            [this, flight] {
                // A completion for a flight that is no longer current does nothing.
                if (m_flight != flight) return;
                // Posting the completion is the thread body's last step, so this wait is brief and
                // makes the delete come after the thread has ended.
                flight->thread->wait();
                delete flight->thread;
                m_flight.reset();
                m_engine.RefreshRunning = false;
                TAccountService& own = m_engine.Service();
                m_lastReading = flight->reading;
                const bool known = flight->reading.statusKnown();
                // When the status is unknown the engine's buffers and panel type stay as they
                // were; only m_lastReading changes.
                if (known) {
                    copyInto(own.GeneralStatusBuf, flight->reading.general);
                    copyInto(own.BypassStatusBuf, flight->reading.bypass);
                    own.DetectedPanelType = flight->reading.detectedPanelType;
                }
                if (flight->done) flight->done(known);
            },
            Qt::QueuedConnection);
    });
    m_flight = flight;
    // Set before the thread starts; the completion cannot run earlier because it is queued to this
    // same thread.
    m_engine.RefreshRunning = true;
    flight->thread->start();
    return true;
}

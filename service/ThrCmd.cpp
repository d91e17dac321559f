#include "service/ThrCmd.h"

#include "service/AccountRequests.h"

TThrCmd::TThrCmd(TAccountService& service) : m_service(service)
{
    setObjectName(QStringLiteral("TThrCmd"));
}

TThrCmd::~TThrCmd()
{
    {
        std::lock_guard lock(m_mutex);
        m_terminate = true;
    }
    m_wake.notify_all();
    if (m_state == WorkerBusy) m_service.AbortAccountRequest();
    while (!wait(20)) m_service.AbortAccountRequest();  // a cancel that came before the post began
}

void TThrCmd::Give(int kind, const QByteArray& data, const QByteArray& buf)
{
    {
        std::lock_guard lock(m_mutex);
        m_kind = kind;
        m_data = data;
        m_buf = buf;
        m_resultText.clear();
        m_state = WorkerBusy;
        m_pending = true;
        m_holding = true;
    }
    m_wake.notify_all();
}

bool TThrCmd::WaitFinished(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_state != WorkerBusy; });
}

void TThrCmd::TakeResult(QByteArray& data, QByteArray& buf, QString& resultText)
{
    std::lock_guard lock(m_mutex);
    data = m_data;
    buf = m_buf;
    resultText = m_resultText;
    m_holding = false;
}

void TThrCmd::run()
{
    for (;;) {
        int kind = 0;
        QByteArray data, buf;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pending || m_terminate; });
            if (m_terminate) return;
            m_pending = false;
            kind = m_kind;
            data = m_data;
            buf = m_buf;
        }
        const QByteArray dataIn = data, bufIn = buf;
        m_service.AccountErrorCode = WorkerFailedWithoutCode;
        const bool ok = m_service.RunAccountRequest(kind, data, buf);
        {
            std::lock_guard lock(m_mutex);
            if (ok) {
                m_data = data;
                m_buf = buf;
                m_state = WorkerDone;
            } else {
                // The failure text comes back in the output; the inputs are handed back as given.
                // Only the generic request and the enrolment return their failure text in data;
                // the list and the count leave their input, so the service's text is taken.
                if (kind == akSendCPRequest || kind == akEnrolCP) m_resultText = QString::fromUtf8(data);
                if (m_resultText.isEmpty()) m_resultText = m_service.LastAccountError;
                m_data = dataIn;
                m_buf = bufIn;
                const int code = m_service.AccountErrorCode;
                m_state = code == WorkerBusy || code == WorkerDone ? WorkerFailedWithoutCode : code;
            }
        }
        m_finished.notify_all();
    }
}

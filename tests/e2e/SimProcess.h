#pragma once
// Starts orva-sim on a free loopback port for one test program, over HTTP or HTTPS, and talks
// to its control address.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <curl/curl.h>
#include <stdexcept>

class SimProcess {
public:
    explicit SimProcess(bool https)
    {
        QStringList args{"--port", "0"};
        if (https)
            args << "--https" << "--cert" << QStringLiteral(E2E_CERT_DIR "/server.pem") << "--key"
                 << QStringLiteral(E2E_CERT_DIR "/server.key");
        m_process.setProgram(QStringLiteral(ORVA_SIM_PATH));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000)) throw std::runtime_error("orva-sim did not start");
        // It makes its demo panels before it serves: a while in a sanitizer build on a busy machine.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000)) throw std::runtime_error("orva-sim printed no address");
        const QByteArray line = m_process.readLine().trimmed();
        const QByteArray prefix = "orva-sim: serving ";
        if (!line.startsWith(prefix)) throw std::runtime_error("unexpected first line of orva-sim: " + line.toStdString());
        m_url = QString::fromUtf8(line.mid(prefix.size()));
    }

    ~SimProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }

    // The account service address, such as http://127.0.0.1:PORT/orva/rpws/rprequest.asmx.
    const QString& url() const { return m_url; }
    QString baseUrl() const { return m_url.left(m_url.indexOf(u"/orva/")); }

    // Sends control lines; returns the reply body (the simulator answers "ok").
    QByteArray control(const QByteArray& lines) const
    {
        CURL* curl = curl_easy_init();
        const QByteArray address = (baseUrl() + QStringLiteral("/sim/control")).toUtf8();
        QByteArray reply;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain");
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, lines.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(lines.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CAINFO, E2E_CERT_DIR "/ca.pem");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* r) {
            static_cast<QByteArray*>(r)->append(d, qsizetype(s * n));
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_perform(curl);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return reply.trimmed();
    }

private:
    QProcess m_process;
    QString m_url;
};

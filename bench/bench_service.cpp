// One tunnelled CPUploadData of the whole 4096-byte memory through the service layer against
// orva-sim on loopback, beside a plain curl POST of the same account envelope to the same server.
#include "bench/RatioReporter.h"
#include "core/DataModule.h"
#include "service/AccountRequests.h"
#include "service/RPRequest.h"
#include "service/RpCpIn.h"
#include "tests/e2e/SimProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<SimProcess> sim;
std::unique_ptr<TAccountService> service;

const QByteArray kAccess = "10000001=111111";

QByteArray uploadEnvelope() { return Relay::TunnelPrefix(Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{0, 4096}}})); }

void BM_TunnelledUpload(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray data = kAccess;
        QByteArray buf = uploadEnvelope();
        if (!service->RunAccountRequest(akSendCPRequest, data, buf)) {
            state.SkipWithError(service->LastAccountError.toUtf8().constData());
            return;
        }
        const Relay::RelayReply reply = Relay::ReadRelayReply(QStringLiteral("CPUploadData"), data);
        benchmark::DoNotOptimize(reply);
    }
}

// The same account envelope, posted with libcurl alone: no envelope code, no reply reading.
void BM_PlainCurlPost(benchmark::State& state)
{
    Orva::TRPGenericCPReq request;
    request.ReqTime = QDateTime::currentDateTimeUtc();
    request.ReqID = QStringLiteral("bench");
    request.CPID = QStringLiteral("10000001");
    request.PassCode = QStringLiteral("111111");
    request.ReqData = uploadEnvelope();
    const QByteArray body = Orva::SendGenericCPRequestRequest(request);
    const QByteArray url = sim->url().toUtf8();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
    headers = curl_slist_append(headers, "SOAPAction: \"http://vantor.example/ORVA/SendGenericCPRequest\"");
    headers = curl_slist_append(headers, "Connection: close");
    QByteArray reply;
    for (auto _ : state) {
        reply.clear();
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERPWD, "supervisor:demo");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* r) {
            static_cast<QByteArray*>(r)->append(d, qsizetype(s * n));
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK) {
            state.SkipWithError(curl_easy_strerror(result));
            break;
        }
        if (!reply.contains("SendGenericCPRequestResponse")) {
            state.SkipWithError("the simulator refused the request");
            break;
        }
    }
    state.counters["request_bytes"] = double(body.size());
    state.counters["reply_bytes"] = double(reply.size());
    curl_slist_free_all(headers);
}

BENCHMARK(BM_PlainCurlPost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TunnelledUpload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    sim = std::make_unique<SimProcess>(false);
    service = std::make_unique<TAccountService>(DataModuleHost(data));
    service->Connection.OrvaURL = sim->url();
    service->Connection.OrvaUserName = QStringLiteral("supervisor");
    service->Connection.OrvaPassword = QStringLiteral("demo");

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.nanos["BM_PlainCurlPost"], tunnelled = reporter.nanos["BM_TunnelledUpload"];
    if (plain > 0 && tunnelled > 0)
        std::printf("Tunnelled upload of 4096 bytes: %.2f ms; plain curl POST of the same envelope: %.2f ms; "
                    "ratio %.2fx\n",
                    tunnelled / 1e6, plain / 1e6, tunnelled / plain);
    benchmark::Shutdown();
    service.reset();
    sim.reset();
    return 0;
}

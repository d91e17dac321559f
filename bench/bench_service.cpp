// One tunnelled CPUploadData of the whole 4096-byte memory through the service layer against
// orva-sim on loopback, beside a plain curl POST of the same account envelope to the same server;
// and the same upload as a command (RunRelayCommand with the upload kind, run on the worker
// thread while this thread waits, until the image is filled) beside the bare tunnelled request.
#include "bench/RatioReporter.h"
#include "core/DataModule.h"
#include "params/DataInfo.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/RPRequest.h"
#include "service/RpCpIn.h"
#include "tests/e2e/SimProcess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// These are set up in main before any benchmark runs. They are torn down in reverse order after
// Shutdown, because the engine is built on the service and the data.
std::unique_ptr<SimProcess> sim;
std::unique_ptr<TAccountService> service;
std::unique_ptr<TCommandEngine> engine;
// This points at main's local data module, so it is valid only while main runs.
TData1* benchData = nullptr;

// This starts as the data argument of each account request. After the request succeeds, the same
// array is read as the relay reply.
const QByteArray kAccess = "10000001=111111";

// A CPUploadData relay request for a single range starting at 0 and 4096 bytes long, with the
// tunnel prefix added. It is built again on each call, so the tunnelled benchmark times building
// it too.
QByteArray uploadEnvelope() { return Relay::TunnelPrefix(Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{0, 4096}}})); }

void BM_TunnelledUpload(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray data = kAccess;
        QByteArray buf = uploadEnvelope();
        // If the request fails, the service's last error skips the benchmark and the loop is left
        // at once.
        if (!service->RunAccountRequest(akSendCPRequest, data, buf)) {
            state.SkipWithError(service->LastAccountError.toUtf8().constData());
            return;
        }
        const Relay::RelayReply reply = Relay::ReadRelayReply(QStringLiteral("CPUploadData"), data);
        benchmark::DoNotOptimize(reply);
    }
}

// The upload as the program runs it: from the call to the image filled. The notification window
// is the headless one, so there are no fixed pauses.
void BM_RunRelayCommandUpload(benchmark::State& state)
{
    TDataInfo& image = *benchData->ParData;
    image.Length = 4096;
    engine->CurrentCPID = QStringLiteral("10000001");
    for (auto _ : state) {
        // The buffer is allocated again for every upload. A zero at byte 1536 after the command
        // counts as the upload having failed.
        image.allocateBuffer(4096);
        // The range list is set again before each command, covering the whole 4096 bytes.
        engine->SetRangeList(QStringLiteral("0=4096"));
        if (!engine->RunRelayCommand(rcUploadData, &image) || image.Buffer()[1536] == 0) {
            state.SkipWithError("the upload failed");
            return;
        }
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
    // The request body is serialised once, so the loop times only the HTTP exchange.
    const QByteArray body = Orva::SendGenericCPRequestRequest(request);
    const QByteArray url = sim->url().toUtf8();
    // The header list is built once, shared by every handle and freed after the loop.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
    headers = curl_slist_append(headers, "SOAPAction: \"http://vantor.example/ORVA/SendGenericCPRequest\"");
    headers = curl_slist_append(headers, "Connection: close");
    QByteArray reply;
    for (auto _ : state) {
        reply.clear();
        // Each iteration takes a new handle and sends "Connection: close", so every post opens its
        // own connection, just as the tunnelled request is timed per call.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERPWD, "supervisor:demo");
        // The unary plus turns the captureless lambda into the plain function pointer that curl's
        // C interface takes. The lambda appends every chunk and returns its full size, since
        // returning less makes curl stop the transfer.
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
        // A reply without the response element counts as a refusal even when HTTP succeeded.
        if (!reply.contains("SendGenericCPRequestResponse")) {
            state.SkipWithError("the simulator refused the request");
            break;
        }
    }
    // The counters are still set after a break, and they hold the sizes from the last exchange.
    state.counters["request_bytes"] = double(body.size());
    state.counters["reply_bytes"] = double(reply.size());
    curl_slist_free_all(headers);
}

BENCHMARK(BM_PlainCurlPost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TunnelledUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunRelayCommandUpload)->Unit(benchmark::kMillisecond);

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
    // Both status buffers start zero-filled, at 22 and 16 bytes.
    service->GeneralStatusBuf = QByteArray(22, 0);
    service->BypassStatusBuf = QByteArray(16, 0);
    benchData = &data;
    engine = std::make_unique<TCommandEngine>(*service, data);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.nanos["BM_PlainCurlPost"], tunnelled = reporter.nanos["BM_TunnelledUpload"];
    if (plain > 0 && tunnelled > 0)
        std::printf("Tunnelled upload of 4096 bytes: %.2f ms; plain curl POST of the same envelope: %.2f ms; "
                    "ratio %.2fx\n",
                    tunnelled / 1e6, plain / 1e6, tunnelled / plain);
    const double command = reporter.nanos["BM_RunRelayCommandUpload"];
    // The command's time is set against the bare tunnelled request, and the target is 1.5x.
    if (command > 0 && tunnelled > 0)
        std::printf("RunRelayCommand upload to the filled image: %.2f ms; bare tunnelled request: %.2f ms; "
                    "ratio %.2fx (target 1.5x)\n",
                    command / 1e6, tunnelled / 1e6, command / tunnelled);
    benchmark::Shutdown();
    // The engine goes first, then the service it was built on, then the simulator they talk to.
    engine.reset();
    service.reset();
    sim.reset();
    return 0;
}

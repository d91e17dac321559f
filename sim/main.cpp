// orva-sim: the simulated account service, relay service and panels, on a loopback port.

#include "sim/SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 1 is the end the handler writes to and index 0 the end the notifier watches; both stay -1
// until socketpair succeeds.
int signalPipe[2] = {-1, -1};

// The handler only calls write, which may be called from a signal handler, and leaves quitting to
// the event loop.
void onSignal(int)
{
    const char byte = 1;
    // The result is ignored; if the write fails, that signal simply does not stop the loop.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop through a socket pair (the handler itself only writes).
void quitOnSignals(QCoreApplication& app)
{
    // If the socket pair cannot be made, no handlers are installed and the signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    // Parented to app, so it is deleted with the application.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Returns 1 so that main can return its result directly as the exit code.
int failWith(const QString& text)
{
    std::fprintf(stderr, "orva-sim: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orva-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated ORVA account service with panels, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Data folder (default: built-in demo data)."), QStringLiteral("DIR"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption httpsOpt(QStringLiteral("https"), QStringLiteral("Serve HTTPS (needs --cert and --key)."));
    const QCommandLineOption certOpt(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption faultsOpt(QStringLiteral("faults"), QStringLiteral("Control lines to run at start."), QStringLiteral("FILE"));
    parser.addOptions({dataOpt, portOpt, httpsOpt, certOpt, keyOpt, faultsOpt});
    parser.process(app);

    bool ok = false;
    // toUInt rejects negative and non-numeric text; the upper bound matters because quint16 would
    // wrap 70000 to 4464.
    const uint port = parser.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535) return failWith(QStringLiteral("--port needs a number from 0 to 65535"));
    if (parser.isSet(httpsOpt) && (!parser.isSet(certOpt) || !parser.isSet(keyOpt)))
        return failWith(QStringLiteral("--https needs --cert FILE and --key FILE"));

    sim::SimData data;
    QString error;
    // The leading colon names Qt's resource system, so the demo data is built into the program.
    const QString folder = parser.isSet(dataOpt) ? parser.value(dataOpt) : QStringLiteral(":/sim/demo");
    if (!sim::loadData(folder, data, &error)) return failWith(error);
    sim::SimService service(std::move(data));

    if (parser.isSet(faultsOpt)) {
        QFile file(parser.value(faultsOpt));
        if (!file.open(QIODevice::ReadOnly)) return failWith(QStringLiteral("cannot read ") + file.fileName());
        // The whole file goes to control in one call; a non-empty result is the error text, and it
        // is applied before listening, so no client sees the state from before it ran.
        error = service.control(QString::fromUtf8(file.readAll()));
        if (!error.isEmpty()) return failWith(file.fileName() + QStringLiteral(": ") + error);
    }

    sim::SimServer server(service);
    const bool listening = parser.isSet(httpsOpt)
                               ? server.listenTls(quint16(port), parser.value(certOpt), parser.value(keyOpt), &error)
                               : server.listen(quint16(port), &error);
    if (!listening) return failWith(error);
    // Handlers are installed only once the server listens, so a startup failure still exits
    // through failWith.
    quitOnSignals(app);
    std::printf("orva-sim: serving %s\n", qPrintable(server.url()));
    // Flushed because stdout to a pipe is buffered, and a parent process waiting for the URL would
    // otherwise not see it.
    std::fflush(stdout);
    return app.exec();
}

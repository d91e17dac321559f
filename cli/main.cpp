// vantor-cli: the command-line companion of Vantor, built from the same core libraries.
#include "cli/Cli.h"
#include "core/ProcessSecurity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>

namespace {

// Writing a PDF lays text out with the system's fonts, which needs a GUI application; it runs on
// the offscreen platform, so no display is needed. Every other command stays a console program.
bool writesPdf(int argc, char* argv[])
{
    if (argc < 2 || (std::strcmp(argv[1], "report") != 0 && std::strcmp(argv[1], "compare") != 0 && std::strcmp(argv[1], "audit") != 0)) return false;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "-o") == 0 || std::strncmp(argv[i], "-o=", 3) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // The commands read service passwords and pass codes: no core dump may hold them.
    DisableCoreDumps();
    std::unique_ptr<QCoreApplication> app;
    if (writesPdf(argc, argv)) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCli(app->arguments().mid(1), out, err, TerminalPrompts(err));
}

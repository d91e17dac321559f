// vantor-cli: the command-line companion of Vantor, built from the same core libraries.
#include "cli/Cli.h"
#include "core/ProcessSecurity.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // The commands read service passwords and pass codes: no core dump may hold them.
    DisableCoreDumps();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCli(app.arguments().mid(1), out, err, TerminalPrompts(err));
}

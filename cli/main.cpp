// vantor-cli: the command-line companion of Vantor, built from the same core libraries.
#include "cli/Commands.h"

#include <QCoreApplication>

std::vector<CliCommand>& CliCommands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

int CliUsage(QTextStream& err)
{
    err << "Usage:\n";
    for (const CliCommand& command : CliCommands()) err << command.usage;
    return 2;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return CliUsage(err);
    const QString name = args.takeFirst();
    try {
        for (const CliCommand& command : CliCommands())
            if (name == QLatin1String(command.name)) return command.run(args, out, err);
        return CliUsage(err);
    } catch (const std::exception& error) {
        err << "vantor-cli: " << error.what() << '\n';
        return 1;
    }
}

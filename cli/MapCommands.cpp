// vantor-cli maps: dumps parameter maps in the notation of their data files.
#include "core/DataModule.h"
#include "core/Versions.h"
#include "cli/Commands.h"
#include "core/ProgramMaps.h"

namespace {

int mapsCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) return CliUsage(err);
    const QString name = args.takeFirst();
    bool overlay = false;
    unsigned type = 0;
    QString version;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--us")) {
            USEdition = true;
        } else if (option == QLatin1String("--overlay-for") && args.size() >= 2) {
            overlay = true;
            type = args.takeFirst().toUInt();
            version = args.takeFirst();
        } else {
            return CliUsage(err);
        }
    }

    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject maps;
    const ParamMapSet set = CreateParamMaps(&maps, data);
    if (overlay) {
        if (ExpectedImageLength(type) == 0) {
            err << "Unknown panel type " << type << ".\n";
            return 2;
        }
        LayOutParamWLe10(set, type, version);
        if (name != QLatin1String("ParamWLe10")) err << "Note: the layout changes only ParamWLe10.\n";
    }
    const auto* map = maps.findChild<TParamMap*>(name, Qt::FindDirectChildrenOnly);
    if (!map) {
        err << "No map named " << name << ".\n";
        return 2;
    }
    for (const QString& line : map->Dump()) out << line << '\n';
    return 0;
}

const CliCommandRegistration maps{{
    "maps",
    "  vantor-cli maps NAME [--us] [--overlay-for TYPE VERSION]\n"
    "      Prints the rows of a parameter map (ParamWLe10, ParamWLe10Orig, ParamWLe10Pel,\n"
    "      ParamWLess, ParamLog), one per line, as they stand after the map is built.\n"
    "      --us                       as in the US edition\n"
    "      --overlay-for TYPE VERSION ParamWLe10 as laid out for loading data of that panel\n"
    "                                 type and firmware version (for example 10 S5.02.06)\n",
    mapsCommand,
}};

} // namespace

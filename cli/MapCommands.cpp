// vantor-cli maps: dumps parameter maps in the notation of their data files.
#include "cli/Commands.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Layout.h"
#include "core/WLe6Layout.h"
#include "params/PanelTypes.h"
#include "core/Versions.h"

namespace {

// Options of one maps call as mapsOptions fills them from the parser. The type and version are
// read only when overlay is set.
struct MapsOptions {
    QString name;
    bool usEdition = false;
    bool overlay = false;  // ParamWLe10 laid out for loading data of `type` and `version`
    unsigned type = 0;
    QString version;
};

// "maps NAME [--us] [--overlay-for TYPE VERSION]": the version is the argument after the name.
MapsOptions mapsOptions(const CliCall& call)
{
    MapsOptions options;
    options.overlay = call.parser.isSet(QStringLiteral("overlay-for"));
    // With --overlay-for the call takes exactly two positional arguments, NAME and VERSION;
    // otherwise it takes exactly one. For example, "maps ParamWLe10 --overlay-for 10 S5.02.06"
    // gives args ["ParamWLe10", "S5.02.06"] and type 10.
    const QStringList args = CliArguments(call, options.overlay ? 2 : 1, options.overlay ? 2 : 1);
    options.name = args[0];
    options.usEdition = call.parser.isSet(QStringLiteral("us"));
    if (options.overlay) {
        // Text that is not a number becomes 0 through toUInt. That 0 then goes through the same
        // ExpectedImageLength check in maps as any other type.
        options.type = call.option(QStringLiteral("overlay-for")).toUInt();
        options.version = args[1];
    }
    return options;
}

CliExit maps(const MapsOptions& options, const CliCall& call)
{
    // A fresh data module with no settings and no file loaded, so the maps are printed as built
    // from scratch unless the overlay lays one out.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject maps;
    // The maps are created as children of the local QObject. That is where findChild looks for
    // NAME at the end, and they live only for this call.
    const ParamMapSet set = CreateParamMaps(&maps, data, options.usEdition);
    if (options.overlay) {
        // A type with no expected image length is refused before the data module is changed in any
        // way.
        if (ExpectedImageLength(options.type) == 0) {
            call.err << "Unknown panel type " << options.type << ".\n";
            return CliExit::Refused;
        }
        if (options.type == ptWLe10 || options.type == ptWLe15) {
            // As the panel form lays the map out for data of this type and version.
            data.PanelType = options.type;
            // The order matters: PanelType and PanelVersion are set first, SetUpImagesForType
            // follows the type, and only then are the buffers allocated for the load and
            // after-load steps to work on.
            data.PanelVersion = options.version;
            data.SetUpImagesForType();
            data.ParData->allocateBuffer(ExpectedImageLength(options.type));
            data.Temp->allocateBuffer();
            WLe10State state;
            LoadWLe10(set, data, state, {});
            AfterLoadWLe10(set, data, state);
        }
        // A type with a known image length other than 10, 15, 6 or 11 passes the check but lays
        // out no map. The note below then names ParamWLe10.
        const bool wle6 = options.type == ptWLess6 || options.type == ptWLess11;
        if (wle6) {
            // As the type 6/11 form lays ParamWLess out; type 11 is a CP-01 panel.
            data.PanelType = options.type;
            data.PanelVersion = options.version;
            data.SetUpImagesForType();
            data.ParData->allocateBuffer(ExpectedImageLength(options.type));
            data.Temp->allocateBuffer();
            WLe6State state;
            state.CP01Panel = options.type == ptWLess11;
            LoadWLe6(set, data, state, {});
            AfterLoadWLe6(set, data, state);
        }
        const QString laidOut = wle6 ? QStringLiteral("ParamWLess") : QStringLiteral("ParamWLe10");
        // Only one map is changed by the overlay. Asking for another map still prints it, with
        // this note on stderr.
        if (options.name != laidOut) call.err << "Note: the layout changes only " << laidOut << ".\n";
    }
    // Only direct children of the local owner are searched, by object name, so NAME must match
    // exactly.
    const auto* map = maps.findChild<TParamMap*>(options.name, Qt::FindDirectChildrenOnly);
    if (!map) {
        call.err << "No map named " << options.name << ".\n";
        return CliExit::Refused;
    }
    // Each string the map's Dump returns goes out as one line on stdout.
    for (const QString& line : map->Dump()) call.out << line << '\n';
    return CliExit::Ok;
}

} // namespace

std::vector<CliCommand> MapCommands()
{
    return {{"maps", "NAME [--us] [--overlay-for TYPE VERSION]",
             "Prints the rows of a parameter map, one per line.\n"
             "NAME is ParamWLe10, ParamWLe10Orig, ParamWLe10Pel, ParamWLess or ParamLog; the rows are\n"
             "printed as they stand after the map is built.\n",
             {{QStringLiteral("us"), QStringLiteral("As in the US edition.")},
              {QStringLiteral("overlay-for"),
               QStringLiteral("ParamWLe10 (types 10 and 15) or ParamWLess (types 6 and 11) as the panel form lays\n"
                              "it out for data of that panel type and firmware version (for example 10 S5.02.06)."),
               QStringLiteral("TYPE VERSION")}},
             [](const CliCall& call) { return maps(mapsOptions(call), call); }}};
}

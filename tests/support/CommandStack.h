#pragma once
// What a panel command runs on, as the program builds it: a data module of its own (no
// configuration file), the parameter maps over its images, an account service and the command
// engine over them.

#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"

struct CommandStack {
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    QObject owner;
    ParamMapSet maps = CreateParamMaps(&owner, data);
    TAccountService service{DataModuleHost(data)};
    TCommandEngine engine{service, data};
};

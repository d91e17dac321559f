// vantor-cli commands that talk to the service.
#include "cli/Commands.h"

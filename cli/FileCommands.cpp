// vantor-cli commands on data files and templates.
#include "cli/Commands.h"

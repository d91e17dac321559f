#include "app/AppFolders.h"

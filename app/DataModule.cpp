#include "app/DataModule.h"

#include "app/Versions.h"

#include "app/ThrTimer.h"

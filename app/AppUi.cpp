#include "app/AppUi.h"

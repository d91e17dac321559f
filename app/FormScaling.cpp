#include "app/FormScaling.h"

#include "app/CommFunc.h"

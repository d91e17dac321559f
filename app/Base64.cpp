#include "app/Base64.h"

#include "app/MessageTexts.h"

#include "app/DynForms.h"

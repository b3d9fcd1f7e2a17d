#include "pointtable.h"

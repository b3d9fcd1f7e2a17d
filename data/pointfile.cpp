#include "pointfile.h"

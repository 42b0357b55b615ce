#include "app/document/preflight/halvaneLight.h"

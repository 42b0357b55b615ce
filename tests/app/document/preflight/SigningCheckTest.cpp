#include "tests/app/document/preflight/CheckFixture.h"

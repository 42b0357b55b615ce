// The full-size Scripting page (the generated build-step scripts). The
// window embeds it alone below its partial toolbar; its segments, script
// views and copy button come with their own parts, so for now it is the bare
// page at its design size.
#pragma once

#include "app/pages/base/controlsHolder.h"

class scriptingOptions401 : public controlsHolder {
public:
    scriptingOptions401();
};

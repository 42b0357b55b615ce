// The full-size Scripting page (the generated build-step scripts). So far it
// shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class scriptingOptions401 : public controlsHolder {
public:
    scriptingOptions401();
};

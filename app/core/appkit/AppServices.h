// The GUI program's AppKit bridge: the kit's GUI start-up, then the keychain
// code's colours and icons registered from it (the kit cannot reach the
// signing layer itself).
#pragma once

#include "shared/kit/gui/AppKitGuiServices.h"

namespace AppKit {

class AppServices : public GuiServices {
public:
    void init() override;
};

// Registers the program's bridge (before AppKit::init runs).
void registerAppServices();

} // namespace AppKit

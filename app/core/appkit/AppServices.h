// The GUI program's AppKit bridge: the kit's GUI start-up, then the keychain
// code's colours and icons registered from it (the kit cannot reach the
// signing layer itself), and the application object's About panel message.
#pragma once

#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Ref.h"

namespace AppKit {

class AppServices : public GuiServices {
public:
    void init() override;
    kx::ns::Object* helpManager() const override;
    // The program's help manager (its help viewer), kept for the whole run;
    // nil removes it.
    static void setHelpManager(kx::ns::Ref<kx::ns::Object> manager);
};

// Registers the program's bridge (before AppKit::init runs).
void registerAppServices();

// The application object's orderFrontStandardAboutPanelWithOptions:, which
// shows the options (an NSDictionary or a map of message values) in the
// shared About panel. Installed by the start-up (init); once only.
void installStandardAboutPanel();

} // namespace AppKit

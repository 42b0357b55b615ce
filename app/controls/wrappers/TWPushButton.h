// A push button with AppKit's control size, a border that may show only
// under the pointer or not at all, and the destructive look (a red title)
// where the system has it; all applied when it opens.
#pragma once

#include "app/controls/wrappers/TWControlBorder.h"

#include "platform/core/Variant.h"
#include "platform/foundation/Object.h"
#include "platform/ui/controls/PushButton.h"

class TWPushButton : public kx::ui::PushButton {
public:
    TWPushButton();

    kx::Variant tag;
    Tarnkit::TWControlBorder border = Tarnkit::bordered;
    AppKit::NSControlSizeValue controlSize = 0;
    bool destructive = false;

    kx::ui::Event<void(TWPushButton&)> Open{this, "Open"};
    void Event_Open() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

    // Borderless, showing only the image (an NSImage), scaled down to the
    // button, never up; no image shows none.
    void showImageOnly(kx::ns::Object* image);

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWPushButton>(); }
};

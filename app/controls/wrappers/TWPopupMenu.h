// A popup menu that may pull down, with a chosen bezel, AppKit's control
// size and a border that may show only under the pointer or not at all; all
// applied when it opens.
#pragma once

#include "app/controls/wrappers/TWControlBorder.h"

#include "platform/core/Variant.h"
#include "platform/ui/menus/PopupMenu.h"

class TWPopupMenu : public kx::ui::PopupMenu {
public:
    TWPopupMenu();

    bool isDropDown = false;
    // AppKit's bezel style; 0 and 1 keep the framework's.
    std::int64_t controlStyle = 0;
    AppKit::NSControlSizeValue controlSize = 0;
    Tarnkit::TWControlBorder border = Tarnkit::bordered;
    kx::Variant tag;

    kx::ui::Event<void(TWPopupMenu&)> Open{this, "Open"};
    void Event_Open() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWPopupMenu>(); }
};

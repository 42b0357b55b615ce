// A check box with AppKit's control size, applied when it opens.
#pragma once

#include "app/controls/wrappers/TWControlBorder.h"

#include "platform/core/Variant.h"
#include "platform/ui/controls/CheckBox.h"

class TWCheckBox : public kx::ui::CheckBox {
public:
    TWCheckBox();

    AppKit::NSControlSizeValue controlSize = 0;
    kx::Variant tag;

    kx::ui::Event<void(TWCheckBox&)> Open{this, "Open"};
    void Event_Open() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWCheckBox>(); }
};

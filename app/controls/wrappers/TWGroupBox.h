// A group box whose visibility is its transparency: hiding it fades the box
// and everything in it out (or, when the interface must not animate, makes
// it transparent at once) while it keeps its room and the framework still
// reports it visible.
#pragma once

#include "platform/ui/controls/GroupBox.h"

class TWGroupBox : public kx::ui::GroupBox {
public:
    // True while the box's view is not fully transparent.
    bool visible() const;
    void visible(bool value);

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWGroupBox>(); }
};

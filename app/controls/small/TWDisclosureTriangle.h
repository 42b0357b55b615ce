// The disclosure triangle of a settings page, whose action collapses or expands it.
#pragma once

#include "platform/ui/controls/DisclosureTriangle.h"

class TWDisclosureTriangle : public kx::ui::DisclosureTriangle {
protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWDisclosureTriangle>(); }
};

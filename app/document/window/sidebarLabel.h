// A section label of the document window's sidebar ("Code signing", "Page",
// "Application"): bold, small, one line; members of one set by index.
#pragma once

#include "platform/ui/controls/Label.h"

class sidebarLabel : public kx::ui::Label {
public:
    explicit sidebarLabel(int index = 0);

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<sidebarLabel>(); }
};

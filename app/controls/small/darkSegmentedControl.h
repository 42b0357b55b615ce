// The segmented control the settings pages place; its Open goes on to the page.
#pragma once

#include "app/controls/wrappers/TWSegmentedControl.h"

class darkSegmentedControl : public TWSegmentedControl {
public:
    darkSegmentedControl() { TWSegmentedControl::Open.seal(); }

    kx::ui::Event<void(darkSegmentedControl&)> Open{this, "Open"};
    void Event_Open() override
    {
        TWSegmentedControl::Event_Open();
        Open.raise(*this);
    }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<darkSegmentedControl>(); }
};

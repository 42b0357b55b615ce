// A check box whose inherited tag ties it to what a page lets it stand for.
#pragma once

#include "app/controls/wrappers/TWCheckBox.h"

class checkBoxWithTag : public TWCheckBox {
protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<checkBoxWithTag>(); }
};

// A text field that carries the key of the value it edits (an Info.plist or
// entitlement key, or a dotted path into a nested dictionary), so a page can
// write a change back without a table of its own.
#pragma once

#include "platform/ui/controls/TextField.h"

class textFieldWithTag : public kx::ui::TextField {
public:
    QString tag;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<textFieldWithTag>(); }
};

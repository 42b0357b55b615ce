// A control of a test's own page made by hand where the test puts it: added
// to its parent, named and numbered as the page's handlers find it, then
// framed. (The program's pages make theirs from their row tables.)
#pragma once

#include "platform/ui/controls/Control.h"

#include <QString>

#include <memory>

namespace pageLayout {

template <typename T>
T* placed(kx::ui::Control& parent, const char* name, int left, int top, int width, int height, int index = -1)
{
    auto* control = parent.addControl(std::make_unique<T>());
    control->setName(QString::fromLatin1(name));
    control->setIndex(index);
    control->setFrame(left, top, width, height);
    return control;
}

} // namespace pageLayout

// Target and action of controls and cells made by code: the pair is kept on
// the sender's handle, and a control sends its action to its target with
// itself as the only argument, as AppKit's controls do.
#pragma once

#include "platform/foundation/Class.h"

#include <functional>

class QWidget;

namespace kx::ui::appkit {

// Gives the class "target", "setTarget:", "action" and "setAction:" (once
// per class; a class that already answers them keeps its own).
void addTargetActionMessages(const kx::ns::Class* cls);

// Sends the sender's action to its target; false when either is missing.
bool sendAction(kx::ns::Handle sender);

// A view made by "alloc" of cls: the widget registered under the class while
// it lives (the class methods of the hosted control classes use it).
void registerMadeView(QWidget* view, const kx::ns::Class* cls);

// Gives a hosted control class "alloc" (a widget from make, registered under
// the class the message went to, so subclasses made at run time keep their
// class) and "initWithFrame:".
void addViewMaking(const kx::ns::Class* cls, std::function<QWidget*()> make);

} // namespace kx::ui::appkit

// The list box's native side: the class of its list view ("RDOListboxView",
// a table view), which the run-time's method table may patch. The layer asks
// the table at these moments:
//   isOpaque                             every paint (false: no background of its own)
//   drawFocusRingMask                    a paint while the list has the focus
//   viewDidChangeEffectiveAppearance     the application's or the window's appearance changed
//   viewDidHide / viewDidUnhide          the view was hidden / shown again
// Frame-change notifications are every view's ("setPostsFrameChangedNotifications:"
// of the native view messages), the list view's included.
#pragma once

#include "platform/foundation/Class.h"

namespace kx::ui::native {

const kx::ns::Class* listboxViewClass();   // "RDOListboxView"

} // namespace kx::ui::native

// The list box's native side: the class of its list view ("RDOListboxView"),
// which the run-time's method table may patch, and the messages the view
// answers itself. The layer asks the table at these moments:
//   isOpaque                             every paint (false: no background of its own)
//   drawFocusRingMask                    a paint while the list has the focus
//   viewDidChangeEffectiveAppearance     the theme's or the window's appearance changed
//   viewDidHide / viewDidUnhide          the view was hidden / shown again
// and, after "setPostsFrameChangedNotifications:" YES, posts
// "NSViewFrameDidChangeNotification" for the view (ViewNotifications) at
// every move or resize.
#pragma once

#include "platform/foundation/Class.h"

namespace kx::ui::native {

const kx::ns::Class* listboxViewClass();   // "RDOListboxView"

// Whether the view posts its frame changes (set by the message above).
bool postsFrameChangedNotifications(kx::ns::Handle view);

} // namespace kx::ui::native

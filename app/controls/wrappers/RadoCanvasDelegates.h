// The patch of the canvas view class ("RDOCanvasView", the native view of
// every canvas and container): init replaces seven of its methods, once for
// the run, with handlers that pass each call to the delegate registered for
// the receiving view. A view without a live delegate gets the fallback: a
// gesture does nothing, the focus ring follows the bounds, clipping stays on,
// appearance and backing changes go unheard. The class's own methods are
// gone for good once replaced.
//
// Delegates are held weakly: registering keeps nothing alive, and a delegate
// that is gone leaves its view as if unregistered. Main thread only.
#pragma once

#include "app/controls/wrappers/RadoCanvasDelegate.h"

#include "platform/foundation/Class.h"

#include <memory>
#include <type_traits>

namespace kx::ui {
class Canvas;
class ContainerControl;
class Control;
}

namespace RadoCanvasDelegates {

// Installs the handlers and makes the (empty) forwarding dictionary; later
// calls do nothing.
void init();
bool isInstalled();

// Stores the delegate under the control's handle, replacing an earlier
// entry. Before init, or with a nil control, raises kx::NilObjectException
// and stores nothing.
void registerDelegateForCanvas(const std::weak_ptr<RadoCanvasDelegate>& delegate, kx::ui::Canvas* canvas);
void registerDelegateForContainerControl(const std::weak_ptr<RadoCanvasDelegate>& delegate,
                                         kx::ui::ContainerControl* container);
// Removes the entry under the control's handle. A nil control only logs;
// any other control before init raises kx::NilObjectException.
void unregisterCanvas(kx::ui::Canvas* canvas);
void unregisterContainerControl(kx::ui::ContainerControl* container);

// A delegate that lives as long as a control or window (anything with
// guard()): held through that lifetime.
template <typename T, typename = decltype(std::declval<const T&>().guard())>
std::weak_ptr<RadoCanvasDelegate> weakDelegate(T* delegate)
{
    static_assert(std::is_base_of_v<RadoCanvasDelegate, T>);
    if (!delegate)
        return {};
    auto lifetime = delegate->guard().lock();
    if (!lifetime)
        return {};
    return std::shared_ptr<RadoCanvasDelegate>(lifetime, static_cast<RadoCanvasDelegate*>(delegate));
}

// The dictionary, for tests: whether the view has an entry (live or not),
// and the number of entries; -1 before init.
bool hasEntry(kx::ns::Handle view);
int entryCount();

} // namespace RadoCanvasDelegates

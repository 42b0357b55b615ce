// The framework's list view class ("RDOListboxView") made to behave like a
// native table's view: never opaque (what lies behind it shows through), its
// focus-ring mask chosen by its list box, and its appearance changes, hiding,
// showing again and frame changes handed to that list box. Six methods of the
// class are replaced once per run; a list box that wants the calls registers
// five handlers for its own view.
//
// A list view whose list box never registered (or unregistered) is not opaque,
// fills its bounds as the focus-ring mask and ignores the other four calls.
// Handlers are called as they are: what they raise reaches the sender.
//
// Main thread only.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx::ui {
class ListBox;
}

namespace RadoListBoxHacker {

// One list box's handlers, by their fixed positions; an empty one is none.
struct Handlers {
    std::function<bool()> drawFocusRingMask;              // 0: true when it drew the mask itself
    std::function<void()> viewDidChangeEffectiveAppearance;  // 1
    std::function<void()> viewDidHide;                    // 2
    std::function<void()> frameChanged;                   // 3: the notification is not passed on
    std::function<void()> viewDidUnhide;                  // 4
};
// The caller's own handler array: a slot holds the object itself.
using HandlerArray = std::shared_ptr<const Handlers>;

// Replaces the methods on the first call; later calls return at once.
void hack();
bool isHacked();

// Binds the list box's view (its native handle) to the handlers in a free
// slot: the oldest recycled one, else a new one at the end. Call it once per
// list box, after hack() and once its view exists; an earlier registration of
// the same view is not looked for.
void registerListbox(kx::ui::ListBox& listbox, HandlerArray handlers);
// Ends the view's registration, if it has one; its slot's index is recycled.
void unregisterListbox(kx::ui::ListBox& listbox);

// The key under which a registered view carries its slot index (a property
// of the list view widget, an unsigned 32-bit number); empty until hack().
QByteArray callbackObjectIndexSelector();
// The slots, one per registration ever made (null once ended), and the freed
// indexes, oldest first.
const std::vector<HandlerArray>& radoObjectMap();
const QList<std::uint32_t>& recycledObjectMapIndexes();

} // namespace RadoListBoxHacker

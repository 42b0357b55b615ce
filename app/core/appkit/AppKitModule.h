// The AppKit module's class objects fetched on first read, its settings read
// from the user defaults, and its helpers for alerts, boxes, cursors, the
// poof, animation groups and toolbar item views. (The start-up and its
// properties are the kit's: shared/kit/AppKit.h and AppKitGuiServices.h.)
#pragma once

#include "shared/kit/AppKit.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Runtime.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx::ui {
class MouseCursor;
class Window;
} // namespace kx::ui

namespace AppKit {

// AppKit's modal responses: the first, second and third button of an alert.
enum NSModalResponse : std::int64_t {
    NSAlertFirstButtonReturn = 1000,
    NSAlertSecondButtonReturn = 1001,
    NSAlertThirdButtonReturn = 1002,
};
using NSAlert_completionHandler = std::function<void(NSModalResponse response)>;

// AppKit's animation effects; every caller asks for the poof.
enum NSAnimationEffect : std::int64_t {
    NSAnimationEffectDisappearingItemDefault = 0,
    NSAnimationEffectPoof = 10,
};

// Looked up at the first read and kept; nil where the class is missing.
const kx::ns::Class* NSAppearanceClass();
const kx::ns::Class* NSCursorClass();
const kx::ns::Class* NSWindowClass();
const kx::ns::Class* NSSharingServiceClass();
const kx::ns::Class* NSAnimationContextClass();
const kx::ns::Class* NSBezierPathClass();
const kx::ns::Class* NSEventClass();
kx::ns::Object* NSDocumentControllerSharedDocumentController();

// Read from the standard user defaults at every read.
bool NSCloseAlwaysConfirmsChanges();
// The stored value when the key is there; else whether sharing services exist.
bool NSQuitAlwaysKeepsWindows();

// An autoreleased alert of the dialog: its message and explanation, the
// action, cancel and alternate buttons in that order (each hidden unless the
// dialog shows it, so they answer 1000, 1001 and 1002), icon 1 critical,
// 0 informational, others the default warning style.
kx::ns::Object* NSAlert_fromMessageDialog(const Tarnkit::MessageDialog& dialog);
// Shows the alert as a sheet on the window and returns at once; the handler
// hears the response when the sheet ends (and is kept until then).
void NSAlert_beginSheetModalForWindow(kx::ns::Object* alert, kx::ui::Window& window, NSAlert_completionHandler handler);

// A new custom box (type 4, no border, wanting a layer) that the caller owns;
// the fill colour only when one is given.
kx::ns::Handle NSBoxCreate(const QRectF& frame, std::int64_t autoresizingMask, kx::ns::Object* fillColor);
inline kx::ns::Handle NSBox_create(const QRectF& frame, std::int64_t autoresizingMask, kx::ns::Object* fillColor)
{
    return NSBoxCreate(frame, autoresizingMask, fillColor);
}

// A framework mouse cursor of the native cursor: its image at 1 and 2 pixels
// per point, the hot spot cut to whole points.
std::shared_ptr<kx::ui::MouseCursor> radoCursorFromNSCursor(kx::ns::Object* cursor);

// The effect centred on a point of the view (in the view's coordinates).
void NSShowAnimationEffectInView(kx::ns::Handle view, NSAnimationEffect effect, const QPointF& centre, const QSizeF& size,
                                 kx::ns::Handle delegate, const QByteArray& endSelector, std::int64_t& context);

// Animation groups opened and closed through the module, with their count.
void NSAnimationContext_beginGrouping();
void NSAnimationContext_endGrouping();
void NSAnimationContext_endAllGrouping();
std::int64_t NSAnimationContext_isWithinGroup();

// Puts the view into the toolbar's item at the index, sized to the view's
// bounds plus 5 by 2 points.
void NSToolbar_setNSView(kx::ns::Handle toolbar, kx::ns::Handle view, int index);

} // namespace AppKit

namespace CoreAnimation {

const kx::ns::Class* CAMediaTimingFunctionClass();

} // namespace CoreAnimation

/*
 * Wraps AppKit features in plain functions that send messages by name to classes found at run
 * time. Class objects and the shared document controller are fetched on the first call and kept in
 * function statics, while settings are read from the user defaults on each call. The animation
 * group functions share one counter, so groups must be opened and closed through them for it to
 * stay right. Ownership differs by helper: an alert comes back autoreleased, a box belongs to the
 * caller.
 */
#include "app/core/appkit/AppKitModule.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/KitStartup.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/MouseCursor.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AnimationEffect.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NSAlert.h"

#include <cmath>

namespace AppKit {

namespace {

const kx::ns::Class* classNamed(const char* name)
{
    return kx::ui::appkit::NSClassFromString(QLatin1String(name));
}

// The number of groups opened through the module and not yet closed.
std::int64_t gGroupCount = 0;

// Draws the cursor's image over the whole of a picture whose graphics are
// scaled to hold w × h points.
void drawCursorImage(kx::ns::Object* image, kx::ui::Picture& picture, double scale, double w, double h)
{
    // The scale lets the drawing stay in points: for a 16 by 16 cursor the second picture has 32
    // by 32 pixels and scale 2, yet the rectangle is still 16 by 16.
    kx::ui::Graphics& graphics = picture.Graphics();
    graphics.setScaleX(scale);
    graphics.setScaleY(scale);
    const bool began = Tarnkit::beginNSDrawing(graphics, false);
    const QRectF whole(0, 0, w, h);
    kx::ns::sendMessage(image, "drawInRect:fromRect:operation:fraction:", {whole, whole, 2, 1.0});
    // Native drawing is closed only if it was opened, while the graphics are ended in both cases.
    if (began)
        Tarnkit::endNSDrawing(graphics);
    graphics.end();
}

} // namespace

const kx::ns::Class* NSAppearanceClass()
{
    // The static also keeps a nil result, so a class missing at the first call is not looked for
    // again in this run. The getters below work the same way.
    static const kx::ns::Class* const cls = classNamed("NSAppearance");
    return cls;
}

const kx::ns::Class* NSCursorClass()
{
    static const kx::ns::Class* const cls = classNamed("NSCursor");
    return cls;
}

const kx::ns::Class* NSWindowClass()
{
    static const kx::ns::Class* const cls = classNamed("NSWindow");
    return cls;
}

// Also serves as a feature test: NSQuitAlwaysKeepsWindows takes its default from whether this
// class exists.
const kx::ns::Class* NSSharingServiceClass()
{
    static const kx::ns::Class* const cls = classNamed("NSSharingService");
    return cls;
}

const kx::ns::Class* NSAnimationContextClass()
{
    static const kx::ns::Class* const cls = classNamed("NSAnimationContext");
    return cls;
}

const kx::ns::Class* NSBezierPathClass()
{
    static const kx::ns::Class* const cls = classNamed("NSBezierPath");
    return cls;
}

const kx::ns::Class* NSEventClass()
{
    static const kx::ns::Class* const cls = classNamed("NSEvent");
    return cls;
}

kx::ns::Object* NSDocumentControllerSharedDocumentController()
{
    // The message is sent only on the first call. The pointer is kept without a retain of its own,
    // so it relies on AppKit keeping the shared controller alive.
    static kx::ns::Object* const shared =
        kx::ns::objectFromValue(kx::ns::sendMessage(classNamed("NSDocumentController"), "sharedDocumentController"));
    return shared;
}

bool NSCloseAlwaysConfirmsChanges()
{
    const kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard();
    // Missing defaults and a missing key both read as false.
    return defaults && defaults->boolForKey(QStringLiteral("NSCloseAlwaysConfirmsChanges"));
}

bool NSQuitAlwaysKeepsWindows()
{
    const QString key = QStringLiteral("NSQuitAlwaysKeepsWindows");
    const kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard();
    // The key is looked for first because boolForKey: answers false both for a stored false and
    // for no value. Without this test a user's explicit false could not be told from the default.
    if (defaults && defaults->objectForKey(key))
        return defaults->boolForKey(key);
    return NSSharingServiceClass() != nullptr;
}

kx::ns::Object* NSAlert_fromMessageDialog(const Tarnkit::MessageDialog& dialog)
{
    const QVariant made = kx::ns::sendMessage(classNamed("NSAlert"), "alloc");
    kx::ns::Object* alert = kx::ns::objectFromValue(made);
    kx::ns::sendMessage(alert, "init");
    // Balances the alloc above, so the caller must retain the alert to keep it beyond the current
    // pool.
    kx::ns::autorelease(alert);
    kx::ns::sendMessage(alert, "setMessageText:", {dialog.message});
    kx::ns::sendMessage(alert, "setInformativeText:", {dialog.explanation});
    // All three always go in, so each keeps its response whether it shows or not.
    for (const Tarnkit::MessageDialog::ButtonFace* face : {&dialog.actionButton, &dialog.cancelButton, &dialog.alternateButton}) {
        // The message answers the new button, which is then hidden or shown. The caption is passed
        // even for a button that stays hidden.
        const QVariant button = kx::ns::sendMessage(alert, "addButtonWithTitle:", {face->caption});
        kx::ns::sendMessage(kx::ns::handleFromValue(button), "setHidden:", {!face->visible});
    }
    // Any other icon sends nothing, which leaves the style the alert was created with.
    if (dialog.icon == Tarnkit::MessageDialog::Icon::Caution)
        kx::ns::sendMessage(alert, "setAlertStyle:", {2});
    else if (dialog.icon == Tarnkit::MessageDialog::Icon::Note)
        kx::ns::sendMessage(alert, "setAlertStyle:", {1});
    return alert;
}

void NSAlert_beginSheetModalForWindow(kx::ns::Object* alert, kx::ui::Window& window, NSAlert_completionHandler handler)
{
    // The block holds the handler until the sheet ends.
    const kx::ui::appkit::NSAlert::Completion block = [handler = std::move(handler)](qint64 response) {
        // An empty handler is allowed, and the response is then dropped. The enum has a fixed
        // 64-bit type, so the cast also keeps responses it does not name.
        if (handler)
            handler(NSModalResponse(response));
    };
    kx::ns::sendMessage(alert, "beginSheetModalForWindow:completionHandler:",
                        {kx::ns::handleValue(window.handle()), QVariant::fromValue(block)});
}

kx::ns::Handle NSBoxCreate(const QRectF& frame, std::int64_t autoresizingMask, kx::ns::Object* fillColor)
{
    // The reference from alloc goes to the caller as a bare handle. Nothing here autoreleases it,
    // unlike the alert above.
    const kx::ns::Handle box = kx::ns::handleFromValue(kx::ns::sendMessage(classNamed("NSBox"), "alloc"));
    kx::ns::sendMessage(box, "initWithFrame:", {frame});
    kx::ns::sendMessage(box, "setAutoresizingMask:", {qint64(autoresizingMask)});
    kx::ns::sendMessage(box, "setWantsLayer:", {true});
    kx::ns::sendMessage(box, "setBoxType:", {4});
    kx::ns::sendMessage(box, "setBorderWidth:", {0.0});
    // Without a colour no message is sent, so the box keeps its own fill.
    if (fillColor)
        kx::ns::sendMessage(box, "setFillColor:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(fillColor))});
    return box;
}

std::shared_ptr<kx::ui::MouseCursor> radoCursorFromNSCursor(kx::ns::Object* cursor)
{
    kx::ns::Object* image = kx::ns::objectFromValue(kx::ns::sendMessage(cursor, "image"));
    const QSizeF size = kx::ns::sendMessage(image, "size").toSizeF();
    const double w = size.width();
    const double h = size.height();
    // Picture sizes are cut to whole pixels, each after its own scaling: a width of 16.5 points
    // gives 16 and 33 pixels. The drawing still uses the uncut size.
    auto single = std::make_shared<kx::ui::Picture>(int(w), int(h));
    drawCursorImage(image, *single, 1.0, w, h);
    auto twice = std::make_shared<kx::ui::Picture>(int(2 * w), int(2 * h));
    drawCursorImage(image, *twice, 2.0, w, h);
    // Joins the two renderings in one picture measured in points, so the sharper one is there for
    // screens with two pixels per point.
    auto picture = std::make_shared<kx::ui::Picture>(int(w), int(h), QList<std::shared_ptr<kx::ui::Picture>>{single, twice});
    const QPointF hotSpot = kx::ns::sendMessage(cursor, "hotSpot").toPointF();
    // trunc cuts toward zero, so a hot spot at 7.9 becomes 7.
    return std::make_shared<kx::ui::MouseCursor>(picture, nullptr, int(std::trunc(hotSpot.x())), int(std::trunc(hotSpot.y())));
}

void NSShowAnimationEffectInView(kx::ns::Handle view, NSAnimationEffect effect, const QPointF& centre, const QSizeF& size,
                                 kx::ns::Handle delegate, const QByteArray& endSelector, std::int64_t& context)
{
    const kx::ns::Handle window = kx::ns::handleFromValue(kx::ns::sendMessage(view, "window"));
    // The effect needs a screen position, so the point goes from view to window and then from
    // window to screen. The empty value stands for nil, which means the window's own coordinates.
    const QPointF inWindow = kx::ns::sendMessage(view, "convertPoint:toView:", {centre, QVariant()}).toPointF();
    QPointF onScreen;
    if (kx::ns::respondsToSelector(window, "convertPointToScreen:"))
        onScreen = kx::ns::sendMessage(window, "convertPointToScreen:", {inWindow}).toPointF();
    else
        onScreen = kx::ns::sendMessage(window, "convertRectToScreen:", {QRectF(inWindow, QSizeF(0, 0))}).toRectF().topLeft();
    // The context goes by its address, as the platform's context pointer does.
    kx::ui::appkit::NSShowAnimationEffect(int(effect), onScreen, size, delegate, endSelector,
                                          qint64(reinterpret_cast<std::intptr_t>(&context)));
}

void NSAnimationContext_beginGrouping()
{
    kx::ns::sendMessage(NSAnimationContextClass(), "beginGrouping");
    // Counts the open groups, so that NSAnimationContext_endAllGrouping knows how many to close.
    ++gGroupCount;
}

void NSAnimationContext_endGrouping()
{
    kx::ns::sendMessage(NSAnimationContextClass(), "endGrouping");
    // Each call must match an earlier NSAnimationContext_beginGrouping, or the count no longer
    // equals the open groups.
    --gGroupCount;
}

void NSAnimationContext_endAllGrouping()
{
    // Sends one endGrouping for each group still counted: three begun and one ended leave two to
    // send. Groups opened directly on the class are not counted and stay open.
    for (std::int64_t open = gGroupCount; open > 0; --open)
        kx::ns::sendMessage(NSAnimationContextClass(), "endGrouping");
    gGroupCount = 0;
}

std::int64_t NSAnimationContext_isWithinGroup()
{
    // The answer is the depth and not just yes or no: 0 outside any counted group, 2 inside two
    // nested ones.
    return gGroupCount;
}

void NSToolbar_setNSView(kx::ns::Handle toolbar, kx::ns::Handle view, int index)
{
    // Read before the view goes into the item, so the size is the one the caller gave the view.
    // The index counts from 0 and must name an existing item.
    const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
    const QVariant items = kx::ns::sendMessage(toolbar, "items");
    // The toolbar answers its items as a list of handles or as an NSArray.
    kx::ns::Handle item = 0;
    if (items.typeId() == QMetaType::QVariantList)
        item = kx::ns::handleFromValue(items.toList().at(index));
    else
        item = kx::ns::handleFromValue(kx::ns::sendMessage(kx::ns::objectFromValue(items), "objectAtIndex:", {qulonglong(index)}));
    kx::ns::sendMessage(item, "setView:", {kx::ns::handleValue(view)});
    const Foundation::NSSize fixed = Foundation::NSMakeSize(bounds.width() + 5, bounds.height() + 2);
    const QSizeF size(fixed.width, fixed.height);
    // Equal minimum and maximum sizes fix the item's size: a view of 100 by 22 points gives 105 by
    // 24.
    kx::ns::sendMessage(item, "setMinSize:", {size});
    kx::ns::sendMessage(item, "setMaxSize:", {size});
    // The system test comes first, so older systems skip the class question. isKindOfClass: also
    // accepts subclasses, and for these controls the item's menu form is hidden.
    if (Tarnkit::operatingSystemisAtLeastBigSur
        && kx::ns::sendMessage(view, "isKindOfClass:", {kx::ns::classValue(kx::ns::Class::named(QStringLiteral("NSSegmentedControl")))}).toBool()) {
        const kx::ns::Handle menuForm = kx::ns::handleFromValue(kx::ns::sendMessage(item, "menuFormRepresentation"));
        kx::ns::sendMessage(menuForm, "setHidden:", {true});
    }
}

} // namespace AppKit

namespace CoreAnimation {

const kx::ns::Class* CAMediaTimingFunctionClass()
{
    // Kept from the first call like the AppKit classes above, a nil result included.
    static const kx::ns::Class* const cls = kx::ui::appkit::NSClassFromString(QStringLiteral("CAMediaTimingFunction"));
    return cls;
}

} // namespace CoreAnimation

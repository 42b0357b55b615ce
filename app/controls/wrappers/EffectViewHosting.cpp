/*
 * Creates the native effect view, carries subviews between it and the canvas's own view, and fills
 * rectangles in the separator colour through native drawing. The functions keep no state of their
 * own: callers hold the handles and pass them in, with 0 standing for no effect view.
 */
#include "app/controls/wrappers/EffectViewHosting.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

namespace EffectViewHosting {

using kx::ns::Handle;

Handle makeEffectView(const QRectF& frame)
{
    const kx::ns::Class* cls = kx::ui::appkit::NSClassFromString(QStringLiteral("NSVisualEffectView"));
    if (!cls)
        return 0;
    const Handle allocated = kx::ns::handleFromValue(kx::ns::sendMessage(cls, "alloc"));
    if (!allocated)
        return 0;
    // The handle from the initialiser is the one to keep, since an initialiser may return another
    // object than the allocated one.
    return kx::ns::handleFromValue(kx::ns::sendMessage(allocated, "initWithFrame:", {frame}));
}

void moveControls(Handle canvasView, Handle effectView, Handle target)
{
    if (!effectView)
        return;
    const Handle source = target == effectView ? canvasView : effectView;
    // The views are collected first, so that taking them out does not disturb the list being
    // walked. The effect view is itself a subview of the canvas and must stay there.
    QList<Handle> moving;
    for (const QVariant& value : kx::ns::sendMessage(source, "subviews").toList())
        if (const Handle view = kx::ns::handleFromValue(value); view && view != effectView)
            moving << view;
    for (const Handle view : moving) {
        kx::ns::sendMessage(view, "removeFromSuperviewWithoutNeedingDisplay");
        kx::ns::sendMessage(target, "addSubview:", {kx::ns::handleValue(view)});
    }
}

void fillWithSeparatorColor(kx::ui::Graphics& g, const QList<QRectF>& rectangles)
{
    kx::ns::Object* color = AppKit::NSColor_seperatorColorToUse();
    if (!color) // before the bridge's start-up: the colour it would choose
        color = kx::ui::appkit::NSColor::named(Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("separatorColor")
                                                                                        : QStringLiteral("gridColor"));
    // The colour is set after native drawing has begun, because it applies to the current context.
    // Drawing is ended only if this call began it, which leaves a surrounding session open.
    const bool began = Tarnkit::beginNSDrawing(g, false);
    kx::ns::sendMessage(color, "set");
    for (const QRectF& rectangle : rectangles)
        kx::ui::appkit::NSRectFill(rectangle);
    if (began)
        Tarnkit::endNSDrawing(g);
}

} // namespace EffectViewHosting

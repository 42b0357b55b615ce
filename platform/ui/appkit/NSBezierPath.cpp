/*
 * Makes path objects from rectangles and draws them when they are told to fill. The two class
 * messages build a QPainterPath from their arguments and hand it out wrapped in an autoreleased
 * object; fill takes the path back from the receiver and sends it to the current graphics context
 * or, without one, to the focus-ring mask. installBezierPathMessages() must run before these
 * messages are sent.
 */
#include "platform/ui/appkit/NSBezierPath.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

QVariant autoreleased(kx::ns::Ref<NSBezierPath> path)
{
    // Read before leak() gives up the reference: the pool then owns it, and the returned value is
    // built from this pointer.
    NSBezierPath* raw = path.get();
    kx::ns::autorelease(path.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

} // namespace

NSBezierPath::NSBezierPath(const QPainterPath& path) : NativeObject(objectClass()), m_path(path) {}

const kx::ns::Class* NSBezierPath::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSBezierPath"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSBezierPath> NSBezierPath::withPath(const QPainterPath& path)
{
    return kx::ns::Ref<NSBezierPath>::adopt(new NSBezierPath(path));
}

void installBezierPathMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSBezierPath::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("bezierPathWithRect:", [](Handle, const QByteArray&, Args a) {
            QPainterPath path;
            path.addRect(a.value(0).toRectF());
            return autoreleased(NSBezierPath::withPath(path));
        }, "@@:{CGRect=}");
        meta->addMethod("bezierPathWithRoundedRect:xRadius:yRadius:", [](Handle, const QByteArray&, Args a) {
            QPainterPath path;
            // Qt limits each radius to half the side: xRadius 15 on a width of 20 rounds by 10.
            path.addRoundedRect(a.value(0).toRectF(), a.value(1).toDouble(), a.value(2).toDouble());
            return autoreleased(NSBezierPath::withPath(path));
        }, "@@:{CGRect=}dd");
        cls->addMethod("fill", [](Handle, const QByteArray&, Args) -> QVariant {
            auto* path = dynamic_cast<NSBezierPath*>(kx::ns::currentReceiverObject());
            if (!path)
                return {};
            if (NSGraphicsContext* context = NSGraphicsContext::current()) {
                context->fillPath(path->path());
            } else if (Graphics* mask = CanvasView::focusRingMask()) {
                // A focus-ring mask being drawn (y up in the view).
                QPainter* painter = mask->nativePainter();
                if (painter && painter->isActive()) {
                    painter->save();
                    painter->setRenderHint(QPainter::Antialiasing);
                    // Turns y up into y down with y' = height - y: in a mask 20 high, a rectangle
                    // from y 2 to 8 lands at 12 to 18. The mask is painted black whatever fill
                    // colour is set.
                    painter->fillPath(QTransform(1, 0, 0, -1, 0, mask->Height()).map(path->path()), QColor(0, 0, 0));
                    painter->restore();
                }
            }
            return {};
        }, "v@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit

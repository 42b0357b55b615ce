/*
 * Makes cursor objects and answers their messages. System cursors come from system(), which builds
 * each kind once and keeps it; others come from alloc followed by initWithImage:hotSpot:, which
 * fills in the empty object. Only system() sets a kind, and set and push act only on a cursor that
 * has one. The class is registered on first use, but its messages exist only after
 * installCursorMessages() has run.
 */
#include "platform/ui/appkit/NSCursor.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"

#include <QHash>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

NSCursor* cursorReceiver()
{
    return dynamic_cast<NSCursor*>(kx::ns::currentReceiverObject());
}

QVariant cursorValue(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

} // namespace

NSCursor::NSCursor() : NativeObject(objectClass()) {}

const kx::ns::Class* NSCursor::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSCursor"), kx::ns::Class::NSObject());
    return cls;
}

NSCursor* NSCursor::system(kx::ui::CursorKind kind)
{
    static QHash<int, NSCursor*> cache; // kept for the run
    // A missing kind is inserted as null and built below. The slot is a reference into the hash,
    // so nothing may insert into the cache before it is written: growth would leave the reference
    // dangling.
    NSCursor*& slot = cache[int(kind)];
    if (!slot) {
        kx::ns::Ref<NSImage> image = NSImage::fromQImage(kx::ui::Cursors::image(kind, 1.0));
        image->addRepresentation(NSImageRep::make(kx::ui::Cursors::image(kind, 2.0)));
        // leak() gives up the reference without releasing it, so the cached plain pointer stays
        // valid.
        slot = make(image.get(), QPointF(kx::ui::Cursors::hotSpot(kind))).leak();
        slot->m_kind = kind;
    }
    return slot;
}

kx::ns::Ref<NSCursor> NSCursor::make(NSImage* image, QPointF hotSpot)
{
    auto cursor = kx::ns::Ref<NSCursor>::adopt(new NSCursor());
    cursor->setImage(image, hotSpot);
    return cursor;
}

void NSCursor::setImage(NSImage* image, QPointF hotSpot)
{
    m_image = image;
    m_hotSpot = hotSpot;
}

NSImage* NSCursor::image() const
{
    // The cast holds because m_image is written only by setImage(), which takes an NSImage.
    return static_cast<NSImage*>(m_image.get());
}

void installCursorMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSCursor::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        for (kx::ui::CursorKind kind : kx::ui::Cursors::all()) {
            // The kind is captured by value, since the method runs long after the loop variable is
            // gone.
            meta->addMethod(kx::ui::Cursors::selector(kind).toLatin1(), [kind](Handle, const QByteArray&, Args) {
                return cursorValue(NSCursor::system(kind));
            }, "@@:");
        }
        meta->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // The leaked reference belongs to the sender of alloc.
            return cursorValue(NSCursor::make(nullptr, {}).leak());
        }, "@@:");
        // The type string lists the result, receiver, selector and arguments, here an object and a
        // point; keep it in step with what the lambda reads from its list.
        cls->addMethod("initWithImage:hotSpot:", [](Handle receiverHandle, const QByteArray&, Args a) -> QVariant {
            NSCursor* cursor = cursorReceiver();
            if (!cursor)
                return {};
            cursor->setImage(imageFromValue(a.value(0)), a.value(1).toPointF());
            return kx::ns::handleValue(receiverHandle);
        }, "@@:@{CGPoint=dd}");
        cls->addMethod("image", [](Handle, const QByteArray&, Args) -> QVariant {
            NSCursor* cursor = cursorReceiver();
            return cursor ? cursorValue(cursor->image()) : QVariant();
        }, "@@:");
        cls->addMethod("hotSpot", [](Handle, const QByteArray&, Args) -> QVariant {
            NSCursor* cursor = cursorReceiver();
            return cursor ? QVariant(cursor->hotSpot()) : QVariant();
        }, "{CGPoint=dd}@:");
        cls->addMethod("set", [](Handle, const QByteArray&, Args) -> QVariant {
            if (NSCursor* cursor = cursorReceiver(); cursor && cursor->kind())
                kx::ui::Cursors::setApplicationCursor(cursor->kind());
            return {};
        }, "v@:");
        cls->addMethod("push", [](Handle, const QByteArray&, Args) -> QVariant {
            // The kind must be tested before it is dereferenced: a cursor made from an image has
            // none, and pushing it does nothing.
            if (NSCursor* cursor = cursorReceiver(); cursor && cursor->kind())
                kx::ui::Cursors::push(*cursor->kind());
            return {};
        }, "v@:");
        cls->addMethod("pop", [](Handle, const QByteArray&, Args) -> QVariant {
            kx::ui::Cursors::pop();
            return {};
        }, "v@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit

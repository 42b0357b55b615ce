/*
 * Keeps a target and an action selector as associated values on a handle and sends the one to the
 * other on demand. The messages write the same two values that sendAction reads, so a sender needs
 * nothing but its handle. The rest turns widgets into runtime objects: alloc makes a widget and
 * registers its address as a handle until the widget is destroyed.
 */
#include "platform/ui/appkit/NativeTargetAction.h"

#include "platform/ui/appkit/NativeView.h"

#include "platform/foundation/Runtime.h"

#include <QObject>
#include <QWidget>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

const QByteArray kTarget = QByteArrayLiteral("TWTargetAction.target");
const QByteArray kAction = QByteArrayLiteral("TWTargetAction.action");

} // namespace

void addTargetActionMessages(const kx::ns::Class* cls)
{
    if (!cls)
        return;
    cls->addMethod("target", [](Handle receiver, const QByteArray&, Args) {
        return kx::ns::handleValue(kx::ns::handleFromValue(kx::ns::associatedObject(receiver, kTarget)));
    }, "@@:");
    cls->addMethod("setTarget:", [](Handle receiver, const QByteArray&, Args a) {
        // The target is not retained, as AppKit's controls do not retain theirs.
        const Handle target = kx::ns::handleFromValue(a.value(0));
        // Nil stores an invalid QVariant instead of a zero handle, which empties the entry.
        kx::ns::setAssociatedObject(receiver, kTarget, target ? QVariant(qulonglong(target)) : QVariant());
        return QVariant();
    }, "v@:@");
    cls->addMethod("action", [](Handle receiver, const QByteArray&, Args) {
        return kx::ns::associatedObject(receiver, kAction);
    }, ":@:");
    cls->addMethod("setAction:", [](Handle receiver, const QByteArray&, Args a) {
        const QByteArray selector = kx::ns::selectorFromValue(a.value(0));
        kx::ns::setAssociatedObject(receiver, kAction, selector.isEmpty() ? QVariant() : QVariant(selector));
        return QVariant();
    }, "v@::");
}

// True means that a message was sent, not that the target did anything with it.
bool sendAction(Handle sender)
{
    const Handle target = kx::ns::handleFromValue(kx::ns::associatedObject(sender, kTarget));
    const QByteArray action = kx::ns::associatedObject(sender, kAction).toByteArray();
    if (!target || action.isEmpty())
        return false;
    kx::ns::sendMessage(target, action, {kx::ns::handleValue(sender)});
    return true;
}

void registerMadeView(QWidget* view, const kx::ns::Class* cls)
{
    const Handle handle = Handle(quintptr(view));
    kx::ns::NativeHandles::add(handle, cls);
    // The lambda holds just the number, so it asks nothing of the widget while that is being
    // destroyed.
    QObject::connect(view, &QObject::destroyed, [handle] { kx::ns::NativeHandles::remove(handle); });
}

void addViewMaking(const kx::ns::Class* cls, std::function<QWidget*()> make)
{
    cls->metaclass()->addMethod("alloc", [cls, make](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
        // With no lookup class to tell which class was asked, the widget is registered under cls.
        const kx::ns::Class* meta = kx::ns::currentLookupClass();
        QWidget* view = make();
        registerMadeView(view, meta ? meta->instanceClass() : cls);
        return kx::ns::handleValue(kx::ns::Handle(quintptr(view)));
    }, "@@:");
    // Answers the receiver even if it is no view, so the call can be chained after alloc.
    cls->addMethod("initWithFrame:", [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& a) -> QVariant {
        if (QWidget* widget = viewOfHandle(receiver))
            setViewFrame(widget, a.value(0).toRectF());
        return kx::ns::handleValue(receiver);
    }, "@@:{CGRect=}");
}

} // namespace kx::ui::appkit

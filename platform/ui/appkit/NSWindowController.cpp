/*
 * Links windows and their controllers, with the two directions stored apart. A controller keeps
 * plain handles of its window and document, while a window keeps its controller as an associated
 * object. Neither setter updates the other side: initWithWindow: fills the controller's handle,
 * and setWindowController: fills the window's association. The messages are added to the
 * superclasses of the framework's own controller and window classes, which inherit them, and
 * objectClass() installs them on first use.
 */
#include "platform/ui/appkit/NSWindowController.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSDocument.h"

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// Where a window keeps the controller it was given (the reference with it).
constexpr char kControllerKey[] = "NSWindowController.windowController";

// Searches the framework's current windows for the handle. Handle 0 is turned away first, so it
// cannot match a window that has no handle. A window that has gone, or one of another kind, gives
// null.
kx::ui::Window* windowOfHandle(Handle handle)
{
    if (!handle)
        return nullptr;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        if (window->handle() == handle)
            return window;
    return nullptr;
}

NSWindowController* windowControllerReceiver()
{
    return dynamic_cast<NSWindowController*>(kx::ns::currentReceiverObject());
}

} // namespace

const kx::ns::Class* NSWindowController::objectClass()
{
    // The framework layer registers it as its own controller's superclass.
    static const kx::ns::Class* const cls = kx::ui::native::windowControllerClass()->superclass();
    // Runs on every call, but the installer does its work once. Since make() passes through here,
    // a controller made in C++ has its messages too.
    installWindowControllerMessages();
    return cls;
}

// The window may be 0, which is how alloc makes a controller before initWithWindow: supplies one.
kx::ns::Ref<NSWindowController> NSWindowController::make(Handle window)
{
    auto controller = kx::ns::Ref<NSWindowController>::adopt(new NSWindowController(objectClass()));
    controller->setWindow(window);
    return controller;
}

NSWindowController* NSWindowController::fromHandle(Handle handle)
{
    return dynamic_cast<NSWindowController*>(kx::ns::NativeHandles::objectOf(handle));
}

// The pointer is borrowed from the window's association; take a Ref to use it beyond a point where
// the window may get another controller.
NSWindowController* NSWindowController::ofWindow(Handle window)
{
    return dynamic_cast<NSWindowController*>(kx::ns::objectFromValue(kx::ns::associatedObject(window, kControllerKey)));
}

// A null controller stores an invalid value, which removes the window's hold on the previous one.
void NSWindowController::setOfWindow(Handle window, const kx::ns::Ref<NSWindowController>& controller)
{
    kx::ns::setAssociatedObject(window, kControllerKey,
                                controller ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(controller.get())) : QVariant());
}

void installWindowControllerMessages()
{
    static const bool installed = [] {
        // Fetches the class directly and not through objectClass(), which calls this installer:
        // coming back here while the static is still being initialised would never finish
        // properly.
        const kx::ns::Class* cls = kx::ui::native::windowControllerClass()->superclass();
        cls->metaclass()->replaceMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // leak() passes the new object's reference to the sender, who owns what alloc answers.
            return kx::ns::handleValue(kx::ns::handleOf(NSWindowController::make(0).leak()));
        }, "@@:");
        cls->addMethod("initWithWindow:", [](Handle self, const QByteArray&, Args a) -> QVariant {
            if (NSWindowController* controller = windowControllerReceiver())
                controller->setWindow(kx::ns::handleFromValue(a.value(0)));
            // Answers the receiver itself, so that alloc and initWithWindow: can be chained.
            return kx::ns::handleValue(self);
        }, "@@:@");
        cls->addMethod("window", [](Handle, const QByteArray&, Args) -> QVariant {
            NSWindowController* controller = windowControllerReceiver();
            return controller ? kx::ns::handleValue(controller->window()) : QVariant();
        }, "@@:");
        cls->addMethod("document", [](Handle, const QByteArray&, Args) -> QVariant {
            NSWindowController* controller = windowControllerReceiver();
            // Without a document the handle is 0, and the answer is nil.
            return controller && controller->document() ? kx::ns::handleValue(controller->document()) : QVariant();
        }, "@@:");
        cls->addMethod("setDocument:", [](Handle, const QByteArray&, Args a) -> QVariant {
            if (NSWindowController* controller = windowControllerReceiver())
                controller->setDocument(kx::ns::handleFromValue(a.value(0)));
            return {};
        }, "v@:@");

        // Every window answers for the controller it holds.
        const kx::ns::Class* window = kx::ui::native::windowClass()->superclass();
        // The receiver here is a window, so its handle is used as the key of the association; the
        // controller helper above would find nothing.
        window->addMethod("windowController", [](Handle self, const QByteArray&, Args) -> QVariant {
            NSWindowController* controller = NSWindowController::ofWindow(self);
            return controller ? kx::ns::handleValue(controller->handle()) : QVariant();
        }, "@@:");
        window->addMethod("setWindowController:", [](Handle self, const QByteArray&, Args a) -> QVariant {
            // Nil or a handle of some other object becomes a null Ref, and so clears the window's
            // controller.
            NSWindowController::setOfWindow(self, kx::ns::Ref<NSWindowController>(NSWindowController::fromHandle(kx::ns::handleFromValue(a.value(0)))));
            return {};
        }, "v@:@");
        // The subtitle, where the system has subtitles (the availability
        // table answers for the system version).
        window->addMethod("subtitle", [](Handle self, const QByteArray&, Args) -> QVariant {
            kx::ui::Window* owner = windowOfHandle(self);
            return owner ? QVariant(owner->subtitle()) : QVariant();
        }, "@@:");
        window->addMethod("setSubtitle:", [](Handle self, const QByteArray&, Args a) -> QVariant {
            // With no matching window the message does nothing.
            if (kx::ui::Window* owner = windowOfHandle(self))
                owner->setSubtitle(a.value(0).toString());
            return {};
        }, "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit

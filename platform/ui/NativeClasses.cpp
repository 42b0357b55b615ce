/*
 * Builds the native class tree of the layer once and hands out its framework classes. The first
 * call of an accessor, or of registerClasses, runs the whole registration; later calls read the
 * same stored pointers. A superclass is registered before its subclasses, because each
 * registration takes the superclass pointer as an argument.
 */
#include "platform/ui/NativeClasses.h"

namespace kx::ui::native {

namespace {

using kx::ns::Class;

// Filled by position in registered(), so a field added or moved here needs the same change in the
// initializer there; all fields share one type, and the compiler would not notice a swap.
struct Registered {
    const Class* view;
    const Class* window;
    const Class* windowController;
    const Class* canvasView;
    const Class* scrollView;
    const Class* textView;
    const Class* toolbarDelegate;
    const Class* scroller;
};

// The function-local static makes registration happen on first use, so other static initializers
// may call the accessors whatever the order of initialization. C++ also guarantees that concurrent
// first callers wait for one run of the lambda.
const Registered& registered()
{
    // The platform's base classes first, so the framework's classes answer
    // isSubclassOf for them as the platform's do.
    static const Registered classes = [] {
        const Class* object = Class::NSObject();
        const Class* responder = Class::registerClass(QStringLiteral("NSResponder"), object);
        const Class* view = Class::registerClass(QStringLiteral("NSView"), responder);
        const Class* control = Class::registerClass(QStringLiteral("NSControl"), view);
        const Class* window = Class::registerClass(QStringLiteral("NSWindow"), responder);
        const Class* controller = Class::registerClass(QStringLiteral("NSWindowController"), responder);
        const Class* scrollView = Class::registerClass(QStringLiteral("NSScrollView"), view);
        const Class* text = Class::registerClass(QStringLiteral("NSText"), view);
        const Class* textView = Class::registerClass(QStringLiteral("NSTextView"), text);
        // Hangs under NSControl, not directly under NSView, so RDOScroller has the chain
        // NSScroller, NSControl, NSView, NSResponder, NSObject.
        const Class* scroller = Class::registerClass(QStringLiteral("NSScroller"), control);
        // Labels are text fields on the native side.
        Class::registerClass(QStringLiteral("NSTextField"), control);
        return Registered{
            view,
            Class::registerClass(QStringLiteral("RDOWindow"), window),
            Class::registerClass(QStringLiteral("RDOWindowController"), controller),
            Class::registerClass(QStringLiteral("RDOCanvasView"), view),
            Class::registerClass(QStringLiteral("RDOScrollView"), scrollView),
            Class::registerClass(QStringLiteral("RDOTextView"), textView),
            Class::registerClass(QStringLiteral("RDOToolbarDelegate"), object),
            Class::registerClass(QStringLiteral("RDOScroller"), scroller),
        };
    }();
    return classes;
}

} // namespace

const kx::ns::Class* windowClass() { return registered().window; }
const kx::ns::Class* windowControllerClass() { return registered().windowController; }
const kx::ns::Class* canvasViewClass() { return registered().canvasView; }
const kx::ns::Class* scrollViewClass() { return registered().scrollView; }
const kx::ns::Class* textViewClass() { return registered().textView; }
const kx::ns::Class* toolbarDelegateClass() { return registered().toolbarDelegate; }
const kx::ns::Class* scrollerClass() { return registered().scroller; }
const kx::ns::Class* viewClass() { return registered().view; }

// For callers that look classes up by name and need no pointer from here, such as the list box's
// class, which fetches NSControl with Class::named. Repeated calls register nothing new.
void registerClasses()
{
    registered();
}

} // namespace kx::ui::native

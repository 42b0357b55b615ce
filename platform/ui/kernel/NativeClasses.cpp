#include "platform/ui/kernel/NativeClasses.h"

#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/windows/Window.h"

namespace kx::ui::native {

namespace {

using kx::ns::Class;

struct Registered {
    const Class* view;
    const Class* window;
    const Class* windowController;
    const Class* canvasView;
    const Class* scrollView;
    const Class* textView;
    const Class* toolbarDelegate;
    const Class* scroller;
    const Class* listboxView;
};

// The framework's own methods of its classes; programs add to them and
// replace them at run time.
QVariant nothing(kx::ns::Handle, const QByteArray&, const QVariantList&)
{
    return {};
}

// The window controller is the window's delegate: it hears of the window's
// moments and may change what the window proposes. Its own methods hear
// nothing and take what is proposed, as a delegate that does not implement
// them lets the window go on.
void addWindowDelegateMethods(const Class* controller)
{
    for (const char* selector : {"windowDidChangeOcclusionState:", "windowDidChangeScreen:", "windowWillEnterFullScreen:",
                                 "windowWillExitFullScreen:", "windowWillMove:", "windowWillStartLiveResize:"})
        controller->addMethod(selector, nothing, "v@:@");
    controller->addMethod(
        "window:willPositionSheet:usingRect:",
        [](kx::ns::Handle, const QByteArray&, const QVariantList& arguments) { return arguments.value(2); },
        "{NSRect}@:@{NSRect}");
    controller->addMethod(
        "window:willUseFullScreenPresentationOptions:",
        [](kx::ns::Handle, const QByteArray&, const QVariantList& arguments) { return arguments.value(1); }, "L@:@L");
}

// What a list view is asked at its moments. It fills its background unless
// the list is transparent; it draws no focus-ring mask of its own (a list
// shows a ring where a program's method draws one); hiding, showing and
// appearance changes need nothing of the class itself.
void addListViewMethods(const Class* listboxView)
{
    listboxView->addMethod(
        "isOpaque",
        [](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
            const ListBoxView* view = ListBoxView::ofHandle(receiver);
            return view ? QVariant(view->opaque()) : QVariant();
        },
        "c@:");
    for (const char* selector : {"drawFocusRingMask", "viewDidHide", "viewDidUnhide", "viewDidChangeEffectiveAppearance"})
        listboxView->addMethod(selector, nothing, "v@:");
}

void addFrameworkMethods(const Class* window, const Class* canvasView, const Class* scroller)
{
    window->addMethod(
        "performWindowDragWithEvent:",
        [](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
            if (Window* w = Window::fromHandle(receiver))
                w->performWindowDrag();
            return {};
        },
        "v@:@");
    // A canvas or container clips to its bounds, and its focus ring follows them.
    canvasView->addMethod(
        "wantsDefaultClipping", [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant { return true; },
        "c@:");
    canvasView->addMethod(
        "drawFocusRingMask",
        [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
            if (Graphics* mask = CanvasView::focusRingMask()) {
                mask->setDrawingColor(kx::Color{0, 0, 0, 0});
                mask->FillRectangle(0, 0, mask->Width(), mask->Height());
            }
            return {};
        },
        "v@:");
    // A canvas hears of appearance and backing-scale changes; the class itself needs nothing.
    canvasView->addMethod("viewDidChangeEffectiveAppearance", nothing, "v@:");
    canvasView->addMethod("viewDidChangeBackingProperties", nothing, "v@:");
    // The scroller's knob slot is the style's groove; the answer tells the
    // scroller the slot is drawn, so it adds only the knob.
    scroller->addMethod(
        "drawKnobSlotInRect:highlight:",
        [](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) -> QVariant {
            if (NativeScroller* bar = NativeScroller::ofHandle(receiver))
                bar->drawKnobSlot(arguments.value(0).toRectF(), arguments.value(1).toBool());
            return true;
        },
        "v@:{NSRect=ffff}B");
}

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
        const Class* scroller = Class::registerClass(QStringLiteral("NSScroller"), control);
        // Labels are text fields on the native side.
        Class::registerClass(QStringLiteral("NSTextField"), control);
        const Class* tableView = Class::registerClass(QStringLiteral("NSTableView"), control);
        Registered classes{
            view,
            Class::registerClass(QStringLiteral("RDOWindow"), window),
            Class::registerClass(QStringLiteral("RDOWindowController"), controller),
            Class::registerClass(QStringLiteral("RDOCanvasView"), view),
            Class::registerClass(QStringLiteral("RDOScrollView"), scrollView),
            Class::registerClass(QStringLiteral("RDOTextView"), textView),
            Class::registerClass(QStringLiteral("RDOToolbarDelegate"), object),
            Class::registerClass(QStringLiteral("RDOScroller"), scroller),
            Class::registerClass(QStringLiteral("RDOListboxView"), tableView),
        };
        addFrameworkMethods(classes.window, classes.canvasView, classes.scroller);
        addWindowDelegateMethods(classes.windowController);
        addListViewMethods(classes.listboxView);
        return classes;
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
const kx::ns::Class* listboxViewClass() { return registered().listboxView; }

void registerClasses()
{
    registered();
}

} // namespace kx::ui::native

/*
 * Walks up the widget tree from the focus to find a responder that accepts the panel, then sends
 * it the begin and end messages. The widget's address serves as its handle, and the native
 * registry tells its class. The walk ends at the first window, so a dialog's parent window is not
 * asked. No state is kept here: the caller holds the handle begin() returns and passes it to
 * end().
 */
#include "platform/ui/controls/PreviewPanelControl.h"

#include "platform/foundation/Class.h"
#include "platform/ui/kernel/NativeClasses.h"

#include <QApplication>
#include <QWidget>

namespace kx::ui {

namespace {

const QByteArray kAccepts = QByteArrayLiteral("acceptsPreviewPanelControl:");

// The classes whose views and windows take part.
bool takesPart(const kx::ns::Class* cls)
{
    const kx::ns::Class* classes[] = {native::windowClass(), native::textViewClass(), native::canvasViewClass(),
                                      native::scrollViewClass(), native::listboxViewClass()};
    for (const kx::ns::Class* candidate : classes)
        if (cls && cls->isSubclassOf(candidate))
            return true;
    return false;
}

} // namespace

kx::ns::Handle PreviewPanelControl::findController(kx::ns::Handle panel, QWidget* focus)
{
    native::registerClasses();
    QWidget* start = focus ? focus : QApplication::focusWidget();
    if (!start)
        start = QApplication::activeWindow();
    // Widgets are registered under their address; the window's is its top-level widget.
    for (QWidget* w = start; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const kx::ns::Handle handle = kx::ns::Handle(quintptr(w));
        const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(handle);
        // takesPart() is false for a null class, so unregistered widgets are skipped before cls is
        // used.
        if (!takesPart(cls) || !cls->instancesRespondToSelector(kAccepts))
            continue;
        // An invalid answer converts to false, which counts as declining.
        if (kx::ns::sendMessage(handle, kAccepts, {kx::ns::handleValue(panel)}).toBool())
            return handle;
    }
    return 0;
}

kx::ns::Handle PreviewPanelControl::begin(kx::ns::Handle panel, QWidget* focus)
{
    const kx::ns::Handle controller = findController(panel, focus);
    if (controller)
        kx::ns::sendMessage(controller, "beginPreviewPanelControl:", {kx::ns::handleValue(panel)});
    return controller;
}

void PreviewPanelControl::end(kx::ns::Handle controller, kx::ns::Handle panel)
{
    // The class is looked up again because the controller may have gone since begin(); a handle of
    // 0 is ignored too.
    if (controller && kx::ns::NativeHandles::classOf(controller))
        kx::ns::sendMessage(controller, "endPreviewPanelControl:", {kx::ns::handleValue(panel)});
}

} // namespace kx::ui

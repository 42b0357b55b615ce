#include "app/core/appkit/RadoListBoxHacker.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NativeView.h"

#include <QRectF>
#include <QWidget>

#include <optional>

namespace RadoListBoxHacker {

namespace {

using kx::ns::Handle;
using Args = const QVariantList&;

// The property a registered view carries its slot index under.
constexpr char kIndexKey[] = "radoListBoxHackerIndex";

bool gHacked = false;
QByteArray gIndexKey;
std::vector<HandlerArray> gObjectMap;
QList<std::uint32_t> gRecycled;

// The slot index a view carries, if it is registered.
std::optional<std::uint32_t> slotIndexOf(const QWidget* view)
{
    if (!view)
        return std::nullopt;
    const QVariant value = view->property(kIndexKey);
    if (!value.isValid())
        return std::nullopt;
    return value.value<std::uint32_t>();
}

// The handlers registered for the receiver's view; null for none.
const Handlers* handlersOf(Handle receiver)
{
    const std::optional<std::uint32_t> index = slotIndexOf(kx::ui::appkit::viewOfHandle(receiver));
    if (!index || *index >= gObjectMap.size())
        return nullptr;
    return gObjectMap[*index].get();
}

template <std::function<void()> Handlers::*handler>
QVariant forward(Handle receiver, const QByteArray&, Args)
{
    const Handlers* handlers = handlersOf(receiver);
    if (handlers && handlers->*handler)
        (handlers->*handler)();
    return {};
}

QVariant isOpaque(Handle, const QByteArray&, Args)
{
    return false;
}

QVariant handleDrawFocusRingMask(Handle receiver, const QByteArray&, Args)
{
    const Handlers* handlers = handlersOf(receiver);
    if (handlers && handlers->drawFocusRingMask && handlers->drawFocusRingMask())
        return {};
    // The whole view is the mask.
    kx::ui::appkit::NSRectFill(kx::ns::sendMessage(receiver, "bounds").toRectF());
    return {};
}

QWidget* viewOf(const kx::ui::ListBox& listbox)
{
    return kx::ui::appkit::viewOfHandle(listbox.handle());
}

} // namespace

void hack()
{
    if (gHacked)
        return;
    // The framework's classes and AppKit's view messages exist from the start,
    // as they do in a native runtime.
    kx::ui::native::registerClasses();
    kx::ui::appkit::install();
    if (const kx::ns::Class* listView = kx::ui::appkit::NSClassFromString(QStringLiteral("RDOListboxView"))) {
        listView->replaceMethod("isOpaque", isOpaque, "b@:");
        listView->replaceMethod("viewDidChangeEffectiveAppearance", forward<&Handlers::viewDidChangeEffectiveAppearance>, "v@:");
        listView->replaceMethod("drawFocusRingMask", handleDrawFocusRingMask, "v@:");
        listView->replaceMethod("viewDidHide", forward<&Handlers::viewDidHide>, "v@:");
        listView->replaceMethod("viewDidUnhide", forward<&Handlers::viewDidUnhide>, "v@:");
        listView->replaceMethod("frameChanged:", forward<&Handlers::frameChanged>, "v@:@");
    }
    gHacked = true;
    gIndexKey = kIndexKey;
}

bool isHacked()
{
    return gHacked;
}

void registerListbox(kx::ui::ListBox& listbox, HandlerArray handlers)
{
    std::uint32_t index = 0;
    if (gRecycled.isEmpty()) {
        gObjectMap.push_back(std::move(handlers));
        index = std::uint32_t(gObjectMap.size() - 1);
    } else {
        index = gRecycled.takeFirst();
        gObjectMap[index] = std::move(handlers);
    }
    if (QWidget* view = viewOf(listbox))
        view->setProperty(kIndexKey, QVariant::fromValue(index));
}

void unregisterListbox(kx::ui::ListBox& listbox)
{
    QWidget* view = viewOf(listbox);
    const std::optional<std::uint32_t> index = slotIndexOf(view);
    if (!index)
        return;
    gRecycled.append(*index);
    if (*index < gObjectMap.size())
        gObjectMap[*index] = nullptr;
    view->setProperty(kIndexKey, QVariant());
}

QByteArray callbackObjectIndexSelector()
{
    return gIndexKey;
}

const std::vector<HandlerArray>& radoObjectMap()
{
    return gObjectMap;
}

const QList<std::uint32_t>& recycledObjectMapIndexes()
{
    return gRecycled;
}

} // namespace RadoListBoxHacker

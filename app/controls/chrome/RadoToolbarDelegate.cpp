/*
 * Routes the toolbar callbacks of a patched Objective-C class to the control registered for the
 * toolbar concerned. Event_Open stores a weak reference under the toolbar's handle in one
 * process-wide map, the static handlers look the control up there, and Event_Close takes the entry
 * out. hack has to run before the window opens: the map doesn't exist until then, and Event_Open
 * skips the registration without it.
 */
#include "app/controls/chrome/RadoToolbarDelegate.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "platform/ui/menus/ToolbarDelegate.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/Availability.h"

namespace {

using kx::ns::Handle;

NSObjectToRadoMap* gToolbarForwardingMap = nullptr;
bool gHacked = false;

const QByteArray kItemSelector = QByteArrayLiteral("toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:");
const QByteArray kKeptSelector = QByteArrayLiteral("oldtoolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:");

} // namespace

RadoToolbarDelegate::RadoToolbarDelegate()
{
    kx::ui::Control::Open.seal();
    Closing.seal();
}

NSObjectToRadoMap* RadoToolbarDelegate::forwardingMap()
{
    return gToolbarForwardingMap;
}

void RadoToolbarDelegate::hack()
{
    // A second run would put an empty map in place of the first and lose the toolbars already
    // registered.
    if (gHacked)
        return;
    kx::ui::ToolbarDelegate::nativeClass();
    const kx::ns::Class* cls = kx::ui::appkit::NSClassFromString(QStringLiteral("RDOToolbarDelegate"));
    if (cls) {
        // The framework's answer stays reachable under a selector of its own.
        if (const std::optional<kx::ns::Method> original = cls->instanceMethod(kItemSelector))
            cls->addMethod(kKeptSelector, original->implementation, "@@:@@c");
        // The copy above has to come first, since from here on the selector leads to our handler.
        // The type string reads: object result, receiver, selector, two objects, and a char for
        // the BOOL.
        cls->replaceMethod(kItemSelector, &RadoToolbarDelegate::handleItemForIdentifier, "@@:@@c");
        cls->replaceMethod("toolbarWillAddItem:", &RadoToolbarDelegate::handleToolbarWillAddItem, "v@:@");
    }
    gToolbarForwardingMap = new NSObjectToRadoMap(); // kept for the run
    gHacked = true;
}

RadoToolbarDelegate* RadoToolbarDelegate::controlOfToolbar(std::int64_t toolbar)
{
    if (!gToolbarForwardingMap || !toolbar)
        return nullptr;
    const std::shared_ptr<RadoWeakRef> reference = gToolbarForwardingMap->find(toolbar);
    // A toolbar without an entry, or with a control of another type, gives null, which the
    // handlers take as not theirs.
    return dynamic_cast<RadoToolbarDelegate*>(reference ? reference->valueAs<kx::ui::Control>() : nullptr);
}

QVariant RadoToolbarDelegate::handleItemForIdentifier(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    const auto toolbar = static_cast<std::int64_t>(kx::ns::handleFromValue(arguments.value(0)));
    if (RadoToolbarDelegate* control = controlOfToolbar(toolbar)) {
        // Starts at 0 so that a guarded call that ends early still leaves a defined answer. For a
        // registered toolbar 0 is final; the framework isn't asked as well.
        std::int64_t item = 0;
        kx::appkit::forwardGuarded([&] { item = control->itemFor(arguments.value(1).toString(), arguments.value(2).toBool()); });
        return kx::ns::handleValue(Handle(item));
    }
    if (kx::ns::respondsToSelector(receiver, kKeptSelector))
        return kx::ns::sendMessage(receiver, kKeptSelector, arguments);
    return {};
}

QVariant RadoToolbarDelegate::handleToolbarWillAddItem(Handle, const QByteArray&, const QVariantList& arguments)
{
    // The notification arrives as a map with the item inside its userInfo; the toolbar is then
    // asked from the item.
    const QVariantMap userInfo = arguments.value(0).toMap().value(QStringLiteral("userInfo")).toMap();
    const Handle item = kx::ns::handleFromValue(userInfo.value(QStringLiteral("item")));
    const auto toolbar = static_cast<std::int64_t>(kx::ns::handleFromValue(kx::ns::sendMessage(item, "toolbar")));
    if (RadoToolbarDelegate* control = controlOfToolbar(toolbar))
        kx::appkit::forwardGuarded([&] { control->itemWillBeAdded(static_cast<std::int64_t>(item)); });
    return {};
}

std::int64_t RadoToolbarDelegate::itemFor(const QString& identifier, bool willBeInserted)
{
    return itemForIdentifier.raise(*this, identifier, willBeInserted);
}

void RadoToolbarDelegate::itemWillBeAdded(std::int64_t item)
{
    willAddItem.raise(*this, item);
}

void RadoToolbarDelegate::insertItemWithItemIdentifier(const QString& identifier, std::int64_t index)
{
    kx::ui::Window* host = window();
    const Handle toolbar = host ? kx::ns::handleFromValue(kx::ns::sendMessage(host->handle(), "toolbar")) : 0;
    kx::ns::sendMessage(toolbar, "insertItemWithItemIdentifier:atIndex:", {identifier, qlonglong(index)});
}

void RadoToolbarDelegate::Event_Open()
{
    kx::ui::Window* host = window();
    // Kept in a member so that Event_Close unregisters the same key even if the window's toolbar
    // has changed since. Without a window the key is 0, which controlOfToolbar refuses to look up.
    mToolbarHandle = host ? static_cast<std::int64_t>(kx::ns::handleFromValue(kx::ns::sendMessage(host->handle(), "toolbar"))) : 0;
    if (gToolbarForwardingMap)
        gToolbarForwardingMap->register_(mToolbarHandle, RadoWeakRef::to(guard()));
    mReady = true;
}

void RadoToolbarDelegate::Event_Close()
{
    if (gToolbarForwardingMap)
        gToolbarForwardingMap->unregister(mToolbarHandle);
}

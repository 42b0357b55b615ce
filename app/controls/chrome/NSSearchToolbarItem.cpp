/*
 * Chooses the native item class at run time, creates the item under the given identifier and from
 * then on works by sending messages to mHandle. With no item behind the wrapper the setters do
 * nothing, the label reads as empty and itemHandle answers 0.
 */
#include "app/controls/chrome/NSSearchToolbarItem.h"

#include "platform/ui/appkit/Availability.h"

NSSearchToolbarItem::NSSearchToolbarItem(const QString& identifier, const QString& label)
{
    // The class lookup decides: no search item class before macOS 11.
    const kx::ns::Class* cls = kx::ui::appkit::NSClassFromString(QStringLiteral("NSSearchToolbarItem"));
    if (!cls)
        cls = kx::ui::appkit::NSClassFromString(QStringLiteral("NSToolbarItem"));
    const kx::ns::Handle made = kx::ns::handleFromValue(kx::ns::sendMessage(cls, "alloc"));
    kx::ns::sendMessage(made, "initWithItemIdentifier:", {identifier});
    kx::ns::Object* item = kx::ns::NativeHandles::objectOf(made);
    // The wrapper takes its reference here, before alloc's is given up below, so the item is held
    // throughout.
    setHandle(item);
    // alloc's own reference goes when the pool drains; the wrapper's stays.
    if (item)
        kx::ns::autorelease(item);
    this->label(label);
}

kx::ns::Handle NSSearchToolbarItem::itemHandle() const
{
    return mHandle ? kx::ns::handleOf(mHandle) : 0;
}

void NSSearchToolbarItem::searchField(kx::ns::Handle field)
{
    if (!mHandle)
        return;
    // The selector is probed on the item itself, so the choice follows whichever class the
    // constructor found.
    if (kx::ns::respondsToSelector(mHandle, QByteArrayLiteral("setSearchField:")))
        kx::ns::sendMessage(mHandle, "setSearchField:", {kx::ns::handleValue(field)});
    else
        kx::ns::sendMessage(mHandle, "setView:", {kx::ns::handleValue(field)});
}

QString NSSearchToolbarItem::label() const
{
    return mHandle ? kx::ns::sendMessage(mHandle, "label").toString() : QString();
}

void NSSearchToolbarItem::label(const QString& text)
{
    if (mHandle)
        kx::ns::sendMessage(mHandle, "setLabel:", {text});
}

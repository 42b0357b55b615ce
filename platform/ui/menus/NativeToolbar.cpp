/*
 * Exposes a toolbar's items and settings to message senders and to C++ callers over the same
 * methods. The registered native methods unpack their arguments and call the class's own setters,
 * so range checks and change notices apply on both routes. Items come from the delegate, are held
 * by reference in m_items and carry a raw pointer back to their toolbar, which is set and cleared
 * along with membership. Changes to items, modes or visibility end in changed(), which runs the
 * one handler.
 */
#include "platform/ui/menus/NativeToolbar.h"

#include "platform/foundation/Runtime.h"

namespace kx::ui {

using kx::ns::Handle;

namespace {

// Wraps a body written for NativeToolbar as a method implementation. The receiver is taken from
// the runtime's current call, not from the handle argument, and a receiver of another type gets an
// invalid QVariant without the body running.
template <typename Body>
kx::ns::Implementation onToolbar(Body body)
{
    return [body](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        auto* toolbar = dynamic_cast<NativeToolbar*>(kx::ns::currentReceiverObject());
        return toolbar ? body(*toolbar, arguments) : QVariant();
    };
}

void installToolbarMethods(const kx::ns::Class* cls)
{
    using Args = const QVariantList&;
    // The last string is the Objective-C type encoding: result, receiver, selector, then
    // arguments. "v@:@q" below means no result, an object and a 64-bit integer.
    cls->addMethod("identifier", onToolbar([](NativeToolbar& t, Args) { return QVariant(t.identifier()); }), "@@:");
    cls->addMethod("delegate", onToolbar([](NativeToolbar& t, Args) {
        // A delegate handle with no class behind it reads as 0.
        return kx::ns::handleValue(kx::ns::NativeHandles::classOf(t.delegate()) ? t.delegate() : 0);
    }), "@@:");
    cls->addMethod("setDelegate:", onToolbar([](NativeToolbar& t, Args a) {
        t.setDelegate(kx::ns::handleFromValue(a.value(0)));
        return QVariant();
    }), "v@:@");
    cls->addMethod("items", onToolbar([](NativeToolbar& t, Args) {
        QVariantList handles;
        for (const auto& item : t.items())
            handles << kx::ns::handleValue(item->handle());
        return QVariant(handles);
    }), "@@:");
    cls->addMethod("visibleItems", onToolbar([](NativeToolbar& t, Args) {
        QVariantList handles;
        if (t.isVisible()) {
            for (const auto& item : t.items()) {
                if (item->isVisible())
                    handles << kx::ns::handleValue(item->handle());
            }
        }
        return QVariant(handles);
    }), "@@:");
    // QVariantList::value gives an invalid QVariant when an argument is absent, which toString and
    // toInt turn into an empty string and 0.
    cls->addMethod("insertItemWithItemIdentifier:atIndex:", onToolbar([](NativeToolbar& t, Args a) {
        t.insertItemWithItemIdentifier(a.value(0).toString(), a.value(1).toInt());
        return QVariant();
    }), "v@:@q");
    cls->addMethod("removeItemAtIndex:", onToolbar([](NativeToolbar& t, Args a) {
        t.removeItemAtIndex(a.value(0).toInt());
        return QVariant();
    }), "v@:q");
    cls->addMethod("displayMode", onToolbar([](NativeToolbar& t, Args) { return QVariant(t.displayMode()); }), "Q@:");
    cls->addMethod("setDisplayMode:", onToolbar([](NativeToolbar& t, Args a) {
        t.setDisplayMode(a.value(0).toInt());
        return QVariant();
    }), "v@:Q");
    cls->addMethod("sizeMode", onToolbar([](NativeToolbar& t, Args) { return QVariant(t.sizeMode()); }), "Q@:");
    cls->addMethod("setSizeMode:", onToolbar([](NativeToolbar& t, Args a) {
        t.setSizeMode(a.value(0).toInt());
        return QVariant();
    }), "v@:Q");
    cls->addMethod("showsBaselineSeparator", onToolbar([](NativeToolbar& t, Args) { return QVariant(t.showsBaselineSeparator()); }), "c@:");
    cls->addMethod("setShowsBaselineSeparator:", onToolbar([](NativeToolbar& t, Args a) {
        t.setShowsBaselineSeparator(a.value(0).toBool());
        return QVariant();
    }), "v@:c");
    cls->addMethod("isVisible", onToolbar([](NativeToolbar& t, Args) { return QVariant(t.isVisible()); }), "c@:");
    cls->addMethod("setVisible:", onToolbar([](NativeToolbar& t, Args a) {
        t.setVisible(a.value(0).toBool());
        return QVariant();
    }), "v@:c");
}

} // namespace

const kx::ns::Class* NativeToolbar::nativeClass()
{
    // The static initialiser runs once, so the name is registered a single time and its methods
    // are in place before the constructor passes the class to the first NativeObject.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSToolbar"), kx::ns::Class::NSObject());
        installToolbarMethods(c);
        return c;
    }();
    return cls;
}

kx::ns::Ref<NativeToolbar> NativeToolbar::make(const QString& identifier)
{
    return kx::ns::Ref<NativeToolbar>::adopt(new NativeToolbar(identifier));
}

NativeToolbar* NativeToolbar::fromHandle(Handle handle)
{
    return dynamic_cast<NativeToolbar*>(kx::ns::NativeHandles::objectOf(handle));
}

NativeToolbar::NativeToolbar(const QString& identifier) : NativeObject(nativeClass()), m_identifier(identifier)
{
}

NativeToolbar::~NativeToolbar()
{
    // Items may outlive the toolbar through other references; clearing the pointer keeps them from
    // reaching a destroyed one.
    for (const auto& item : m_items)
        item->m_toolbar = nullptr;
}

ToolbarItem* NativeToolbar::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).get() : nullptr;
}

int NativeToolbar::indexOf(const ToolbarItem* item) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).get() == item)
            return i;
    }
    return -1;
}

ToolbarItem* NativeToolbar::insertItemWithItemIdentifier(const QString& identifier, int index)
{
    // The platform raises on an index past the end; here the call does nothing.
    if (index < 0 || index > count())
        return nullptr;
    const QVariant answer = kx::ns::sendMessage(m_delegate, "toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:",
                                                {kx::ns::handleValue(handle()), identifier, true});
    const kx::ns::Ref<ToolbarItem> item(ToolbarItem::fromHandle(kx::ns::handleFromValue(answer)));
    // An item already in a toolbar, this one or another, is refused, so an item belongs to one
    // toolbar at a time.
    if (!item || item->m_toolbar)
        return nullptr;
    // The item knows its toolbar while the delegate is told, as it asks for it.
    item->m_toolbar = this;
    const QVariantMap notification{
        {QStringLiteral("name"), QStringLiteral("NSToolbarWillAddItemNotification")},
        {QStringLiteral("object"), kx::ns::handleValue(handle())},
        {QStringLiteral("userInfo"), QVariantMap{{QStringLiteral("item"), kx::ns::handleValue(item->handle())}}},
    };
    // Index 3 in a toolbar of three items is valid on entry; if the delegate removes one here,
    // min(3, 2) inserts at 2 instead of past the end.
    kx::ns::sendMessage(m_delegate, "toolbarWillAddItem:", {notification});
    // The delegate may have changed the items meanwhile.
    m_items.insert(std::min(index, count()), item);
    changed();
    return item.get();
}

void NativeToolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    // The local reference keeps the item alive until its pointer is cleared and the handler has
    // run, even when the list held the last one.
    const kx::ns::Ref<ToolbarItem> item = m_items.takeAt(index);
    item->m_toolbar = nullptr;
    changed();
}

void NativeToolbar::setDisplayMode(int mode)
{
    // Modes outside 0 to 3 are ignored, and setting the present mode stays silent, so a handler
    // that sets it again does not loop.
    if (mode < DisplayModeDefault || mode > LabelOnly || mode == m_displayMode)
        return;
    m_displayMode = mode;
    changed();
}

void NativeToolbar::setSizeMode(int mode)
{
    if (mode < SizeModeDefault || mode > Small || mode == m_sizeMode)
        return;
    m_sizeMode = mode;
    changed();
}

void NativeToolbar::setShowsBaselineSeparator(bool shows)
{
    if (shows == m_showsBaselineSeparator)
        return;
    m_showsBaselineSeparator = shows;
    changed();
}

void NativeToolbar::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    changed();
}

void NativeToolbar::itemChanged(ToolbarItem*)
{
    changed();
}

void NativeToolbar::changed()
{
    if (m_changeHandler)
        m_changeHandler();
}

} // namespace kx::ui

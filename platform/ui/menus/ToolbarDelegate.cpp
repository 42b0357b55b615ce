/*
 * Registers the native delegate class and answers its methods from the C++ object behind the
 * receiver. The item and identifier methods find that object through the runtime's current
 * receiver, then ask the item maker or the identifier function given to make. When the receiver is
 * no delegate, they answer with an empty value.
 */
#include "platform/ui/menus/ToolbarDelegate.h"

#include "platform/foundation/Runtime.h"

namespace kx::ui {

using kx::ns::Handle;

namespace {

ToolbarDelegate* toolbarDelegateReceiver()
{
    return dynamic_cast<ToolbarDelegate*>(kx::ns::currentReceiverObject());
}

QVariant identifiersOfReceiver(Handle, const QByteArray&, const QVariantList&)
{
    ToolbarDelegate* delegate = toolbarDelegateReceiver();
    return delegate ? QVariant(delegate->itemIdentifiers()) : QVariant();
}

void installDelegateMethods(const kx::ns::Class* cls)
{
    cls->addMethod("toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:",
                   [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
                       ToolbarDelegate* delegate = toolbarDelegateReceiver();
                       if (!delegate)
                           return {};
                       // Argument 0 is the toolbar, which is not used; 1 is the identifier and 2
                       // the insertion flag. value() gives an empty variant past the end of the
                       // list, so a missing flag reads as false.
                       kx::ns::Ref<ToolbarItem> item = delegate->makeItem(arguments.value(1).toString(), arguments.value(2).toBool());
                       if (!item)
                           return {};
                       // The release is put off here, and leak then gives up this Ref's hold
                       // without releasing, so the handle outlives the Ref.
                       kx::ns::autorelease(item.get());
                       return kx::ns::handleValue(item.leak()->handle());
                   }, "@@:@@c");
    cls->addMethod("toolbarWillAddItem:", [](Handle, const QByteArray&, const QVariantList&) -> QVariant { return {}; }, "v@:@");
    cls->addMethod("toolbarDefaultItemIdentifiers:", identifiersOfReceiver, "@@:@");
    cls->addMethod("toolbarAllowedItemIdentifiers:", identifiersOfReceiver, "@@:@");
}

// Code may look the class up by name and patch it before any toolbar exists,
// so the framework's methods are there from the start of the program.
const bool installedAtLoad = ToolbarDelegate::nativeClass() != nullptr;

} // namespace

const kx::ns::Class* ToolbarDelegate::nativeClass()
{
    // The initialiser runs once, on the first call. Later calls return the same class and do not
    // install the methods again, which would overwrite a patch made in between.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("RDOToolbarDelegate"), kx::ns::Class::NSObject());
        installDelegateMethods(c);
        return c;
    }();
    Q_UNUSED(installedAtLoad)
    return cls;
}

kx::ns::Ref<ToolbarDelegate> ToolbarDelegate::make(ItemMaker maker, std::function<QStringList()> identifiers)
{
    return kx::ns::Ref<ToolbarDelegate>::adopt(new ToolbarDelegate(std::move(maker), std::move(identifiers)));
}

ToolbarDelegate::ToolbarDelegate(ItemMaker maker, std::function<QStringList()> identifiers)
    : NativeObject(nativeClass()), m_maker(std::move(maker)), m_identifiers(std::move(identifiers))
{
}

kx::ns::Ref<ToolbarItem> ToolbarDelegate::makeItem(const QString& identifier, bool willBeInserted) const
{
    // The spaces are handled before the maker, so they work when no maker is set and the maker is
    // not asked for them.
    if (identifier == ToolbarItem::FlexibleSpaceIdentifier || identifier == ToolbarItem::SpaceIdentifier
        || identifier == ToolbarItem::SeparatorIdentifier)
        return ToolbarItem::make(identifier);
    return m_maker ? m_maker(identifier, willBeInserted) : nullptr;
}

} // namespace kx::ui

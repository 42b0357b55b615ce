/*
 * Registers the item's native class on first use and creates items of it. Messages arrive with a
 * handle, which is resolved to the C++ object before its getter or setter is called.
 */
#include "platform/ui/menus/SearchToolbarItem.h"

#include "platform/foundation/Runtime.h"

namespace kx::ui {

using kx::ns::Handle;
using Args = const QVariantList&;

const kx::ns::Class* SearchToolbarItem::nativeClass()
{
    // The static's initialiser runs once, so repeated calls share one registered class.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSSearchToolbarItem"), ToolbarItem::nativeClass());
        // alloc of the item class would make a plain item.
        c->metaclass()->replaceMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // leak() keeps the reference from being released with the temporary Ref, so the item
            // outlives this call.
            return kx::ns::handleValue(SearchToolbarItem::make(QString()).leak()->handle());
        }, "@@:");
        c->addMethod("searchField", [](Handle self, const QByteArray&, Args) -> QVariant {
            auto* item = dynamic_cast<SearchToolbarItem*>(kx::ns::NativeHandles::objectOf(self));
            return item ? kx::ns::handleValue(item->searchField()) : QVariant();
        }, "@@:");
        c->addMethod("setSearchField:", [](Handle self, const QByteArray&, Args a) -> QVariant {
            // A receiver of another type is ignored, and value(0) gives an invalid QVariant when
            // the argument is missing.
            if (auto* item = dynamic_cast<SearchToolbarItem*>(kx::ns::NativeHandles::objectOf(self)))
                item->setSearchField(kx::ns::handleFromValue(a.value(0)));
            return {};
        }, "v@:@");
        return c;
    }();
    return cls;
}

kx::ns::Ref<SearchToolbarItem> SearchToolbarItem::make(const QString& identifier)
{
    return kx::ns::Ref<SearchToolbarItem>::adopt(new SearchToolbarItem(identifier));
}

SearchToolbarItem::SearchToolbarItem(const QString& identifier) : ToolbarItem(identifier, nativeClass()) {}

void SearchToolbarItem::setSearchField(Handle field)
{
    // Kept as well as the view, so searchField can answer the handle itself.
    m_searchField = field;
    // The field is what the band shows for the item.
    setViewHandle(field);
}

} // namespace kx::ui

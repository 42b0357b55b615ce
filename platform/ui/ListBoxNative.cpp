#include "platform/ui/ListBoxNative.h"

#include "platform/ui/NativeClasses.h"

namespace kx::ui::native {

const kx::ns::Class* listboxViewClass()
{
    static const kx::ns::Class* const cls = [] {
        // The platform's base classes first, so the list view answers isKindOfClass: for them.
        registerClasses();
        const kx::ns::Class* control = kx::ns::Class::named(QStringLiteral("NSControl"));
        const kx::ns::Class* table = kx::ns::Class::registerClass(QStringLiteral("NSTableView"), control);
        return kx::ns::Class::registerClass(QStringLiteral("RDOListboxView"), table);
    }();
    return cls;
}

} // namespace kx::ui::native

// The framework's toolbar delegate ("RDOToolbarDelegate"): one per framework
// toolbar, answering the framework's own items. Its class's methods are the
// framework's first implementations, added to the class before any code can
// look it up, so a patch may keep one under another selector and replace it:
//   toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar: (toolbar handle,
//     identifier, flag) → an item handle: the standard spaces, or what the
//     delegate's item maker makes for the identifier; nil otherwise;
//   toolbarWillAddItem: (notification) → nothing;
//   toolbarDefaultItemIdentifiers: / toolbarAllowedItemIdentifiers: → the
//     identifiers of the framework's items, in order.
// An item answered is kept alive until the main loop comes round, long enough
// for the toolbar that asked to take its own reference.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QStringList>

#include <functional>

namespace kx::ui {

class ToolbarDelegate : public kx::ns::NativeObject {
public:
    using ItemMaker = std::function<kx::ns::Ref<ToolbarItem>(const QString& identifier, bool willBeInserted)>;

    // The "RDOToolbarDelegate" class with the framework's methods.
    static const kx::ns::Class* nativeClass();
    static kx::ns::Ref<ToolbarDelegate> make(ItemMaker maker, std::function<QStringList()> identifiers);

    kx::ns::Ref<ToolbarItem> makeItem(const QString& identifier, bool willBeInserted) const;
    QStringList itemIdentifiers() const { return m_identifiers ? m_identifiers() : QStringList(); }

protected:
    ToolbarDelegate(ItemMaker maker, std::function<QStringList()> identifiers);

private:
    ItemMaker m_maker;
    std::function<QStringList()> m_identifiers;
};

} // namespace kx::ui

// The search toolbar item ("NSSearchToolbarItem"): a toolbar item whose view
// is a search field, given with setSearchField:. The class and the message
// exist from macOS 11 on (the availability table answers for the emulated
// system); before that code makes a plain item and gives it the field as its
// view.
#pragma once

#include "platform/ui/menus/ToolbarItem.h"

namespace kx::ui {

class SearchToolbarItem : public ToolbarItem {
public:
    static const kx::ns::Class* nativeClass();
    static kx::ns::Ref<SearchToolbarItem> make(const QString& identifier);

    kx::ns::Handle searchField() const { return m_searchField; }
    void setSearchField(kx::ns::Handle field);

protected:
    explicit SearchToolbarItem(const QString& identifier);

private:
    kx::ns::Handle m_searchField = 0;
};

} // namespace kx::ui

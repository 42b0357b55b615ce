/*
 * Builds the toolbar from a table: the constructor makes one named, enabled button per row and
 * appends it. Row order is item order, so moving a row changes the index by which the window finds
 * an item.
 */
#include "app/tools/icon-views/iconEditorToolbar.h"

#include "platform/ui/menus/ToolbarButton.h"

namespace {

using Style = kx::ui::ToolbarButton::Style;

struct ItemDesign {
    kx::ui::ToolbarButton* iconEditorToolbar::*member;
    const char* name;
    const char* caption;
    Style style;
};

const ItemDesign kItems[] = {
    {&iconEditorToolbar::viewButton, "viewButton", "View", Style::PushButton},
    {&iconEditorToolbar::ToolItem2, "ToolItem2", "Untitled", Style::FlexibleSpace},
    {&iconEditorToolbar::zoomButton, "zoomButton", "Zoom", Style::PushButton},
    {&iconEditorToolbar::ToolItem1, "ToolItem1", "Background", Style::PushButton},
};

} // namespace

iconEditorToolbar::iconEditorToolbar() : kx::ui::Toolbar(QStringLiteral("iconEditorToolbar"))
{
    for (const ItemDesign& design : kItems) {
        auto button = std::make_unique<kx::ui::ToolbarButton>(QString::fromUtf8(design.caption), design.style);
        button->setName(QString::fromUtf8(design.name));
        button->setEnabled(true);
        // The name and enabled state are set first, because the move leaves button empty; the
        // member keeps Append's pointer.
        this->*design.member = Append(std::move(button));
    }
}

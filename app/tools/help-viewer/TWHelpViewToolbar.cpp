/*
 * Builds the help window's toolbar from a table, one button for each row. Keep the order:
 * TWHelpViewer::toolbarOpened places its views by index, 0, 2 and 3. Keep the name "info" too, as
 * toolbarAction knows its button by it.
 */
#include "app/tools/help-viewer/TWHelpViewToolbar.h"

#include "platform/ui/menus/ToolbarButton.h"

namespace {

struct ItemRow {
    const char* name;
    const char* caption;
    kx::ui::ToolbarButton::Style style;
};

constexpr ItemRow kItems[] = {
    {"navigator", "Navigate", kx::ui::ToolbarButton::Style::PushButton},
    {"ToolItem1", "Untitled", kx::ui::ToolbarButton::Style::FlexibleSpace},
    {"info", "Action", kx::ui::ToolbarButton::Style::PushButton},
    {"searchButton", "Search", kx::ui::ToolbarButton::Style::PushButton},
};

} // namespace

TWHelpViewToolbar::TWHelpViewToolbar() : kx::ui::Toolbar(QStringLiteral("TWHelpViewToolbar"))
{
    for (const ItemRow& row : kItems) {
        auto button = std::make_unique<kx::ui::ToolbarButton>(QString::fromLatin1(row.caption), row.style);
        button->setName(QString::fromLatin1(row.name));
        Append(std::move(button));
    }
}

#include "app/tools/packagetools/packageToolsToolbar.h"

#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/windows/Window.h"

packageToolsToolbar::packageToolsToolbar() : kx::ui::Toolbar(QStringLiteral("packageToolsToolbar"))
{
    const auto item = [this](kx::ui::ToolbarButton::Style style) {
        auto button = std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Untitled"));
        button->setStyle(style);
        return Append(std::move(button));
    };
    ToolItem1 = item(kx::ui::ToolbarButton::Style::FlexibleSpace);
    ToolItem2 = item(kx::ui::ToolbarButton::Style::PushButton);
    ToolItem3 = item(kx::ui::ToolbarButton::Style::FlexibleSpace);
}

void packageToolsToolbarSlot::Event_Open()
{
    if (kx::ui::Window* host = window(); host && !m_toolbar.isAttached())
        m_toolbar.attach(*host);
    kx::ui::NonVisualControl::Event_Open();
}

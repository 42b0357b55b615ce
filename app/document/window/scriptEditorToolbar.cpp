/*
 * Builds the document window's native toolbar and attaches it to its window when the slot control
 * opens.
 */
#include "app/document/window/scriptEditorToolbar.h"

#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/windows/Window.h"

scriptEditorToolbar::scriptEditorToolbar() : kx::ui::Toolbar(QStringLiteral("scriptEditorToolbar"))
{
    auto process = std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Process"));
    process->setStyle(kx::ui::ToolbarButton::Style::PushButton);
    Append(std::move(process));
    // The order matters: configureToolbar finds Process at 0, this space at 1 and Help at 2.
    auto space = std::make_unique<kx::ui::ToolbarButton>(QString());
    space->setStyle(kx::ui::ToolbarButton::Style::FlexibleSpace);
    Append(std::move(space));
    auto help = std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Help"));
    help->setStyle(kx::ui::ToolbarButton::Style::PushButton);
    Append(std::move(help));
}

void scriptEditorToolbarSlot::Event_Open()
{
    // An attached toolbar is left alone, so opening the slot again does not attach it twice.
    if (kx::ui::Window* host = window(); host && !m_toolbar.isAttached())
        m_toolbar.attach(*host);
    kx::ui::NonVisualControl::Event_Open();
}

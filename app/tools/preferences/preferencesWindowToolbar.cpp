/*
 * Builds three toggle buttons and makes them act as one group: a click pushes the clicked item and
 * releases the others, then goes on to the base class.
 */
#include "app/tools/preferences/preferencesWindowToolbar.h"

namespace {

kx::ui::ToolbarButton* toggle(kx::ui::Toolbar& bar, const char* name, const QString& caption)
{
    auto button = std::make_unique<kx::ui::ToolbarButton>(caption, kx::ui::ToolbarButton::Style::ToggleButton);
    button->setName(QString::fromLatin1(name));
    button->setEnabled(true);
    button->setHelpTag(QString());
    // The toolbar takes ownership; the returned pointer is only borrowed from it.
    return bar.Append(std::move(button));
}

} // namespace

preferencesWindowToolbar::preferencesWindowToolbar() : kx::ui::Toolbar(QStringLiteral("preferencesWindowToolbar"))
{
    // The order of these calls fixes each item's index, and with it the page it chooses.
    mgeneral = toggle(*this, "general", QStringLiteral(" General "));
    maccounts = toggle(*this, "accounts", QStringLiteral(" Accounts "));
    mUIButton = toggle(*this, "UIButton", QStringLiteral("Interface"));
}

void preferencesWindowToolbar::pressOnly(int index)
{
    for (int i = 0; i < Count(); ++i)
        Item(i)->setPushed(i == index);
}

void preferencesWindowToolbar::Event_Action(kx::ui::ToolbarButton& button)
{
    // Found by address, so a button that isn't in this bar leaves the pressed state unchanged.
    for (int i = 0; i < Count(); ++i)
        if (Item(i) == &button)
            pressOnly(i);
    kx::ui::Toolbar::Event_Action(button);
}

// The preferences window's toolbar: three toggle items, General, Accounts
// and Interface; item i chooses page i. Exactly one stays pressed: the one
// last clicked (the native toolbar's selectable items behave so).
#pragma once

#include "platform/ui/menus/Toolbar.h"

class preferencesWindowToolbar : public kx::ui::Toolbar {
public:
    preferencesWindowToolbar();

    kx::ui::ToolbarButton* general() const { return mgeneral; }
    kx::ui::ToolbarButton* accounts() const { return maccounts; }
    kx::ui::ToolbarButton* UIButton() const { return mUIButton; }

    // Presses the item at index alone.
    void pressOnly(int index);
    void Event_Action(kx::ui::ToolbarButton& button) override;

private:
    kx::ui::ToolbarButton* mgeneral = nullptr;
    kx::ui::ToolbarButton* maccounts = nullptr;
    kx::ui::ToolbarButton* mUIButton = nullptr;
};

// The full-size Bundle Contents page: a tab panel of five tabs (Icons, Add
// Files, Modify Files, Build Help, Translations) filling the page. Every tab
// change is raised as the page's tabChanged, so that the window keeps the tab
// to show next time. The tabs' contents come with their own parts.
#pragma once

#include "app/pages/base/controlsHolder.h"

namespace kx::ui {
class TabPanel;
}

class cGroupBundleMods2 : public controlsHolder {
public:
    cGroupBundleMods2();

    // Values 0 to 4, in the order above.
    kx::ui::TabPanel* thePanel() const { return mthePanel; }

    kx::ui::Event<void(cGroupBundleMods2&, int tab)> tabChanged{this, "tabChanged"};
    virtual void thePanel_Change();

private:
    kx::ui::TabPanel* mthePanel = nullptr;
};

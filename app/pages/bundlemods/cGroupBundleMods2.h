// The full-size Bundle Contents page: a tab panel of five tabs (Icons, Add
// Files, Modify Files, Build Help, Translations) filling the page. Whoever
// holds the page learns of every tab change through the panel's Change (the
// window keeps the tab to show next time). The tabs' contents come with their
// own parts.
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

private:
    kx::ui::TabPanel* mthePanel = nullptr;
};

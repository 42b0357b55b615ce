// The App Sandbox's network entitlements (connecting out as a client,
// listening as a server) and the local-network usage text. The boxes take
// their keys as tags when they open; a cleared box removes its key only when
// the document holds it, so clearing an absent key changes nothing.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class TWCheckBox;
class textFieldWithTag;

namespace kx::ui {
class Label;
}

class cGroupAccessNetworking : public controlsHolder {
public:
    cGroupAccessNetworking();

    TWCheckBox* networkClient() const { return mnetworkClient; }
    TWCheckBox* networkServer() const { return mnetworkServer; }
    textFieldWithTag* networkUsage() const { return mnetworkUsage; }
    // 0 "UDP Privacy", 1 "App Sandbox".
    kx::ui::Label* tLabel(int index) const;

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    TWCheckBox* mnetworkClient = nullptr;
    TWCheckBox* mnetworkServer = nullptr;
    textFieldWithTag* mnetworkUsage = nullptr;
    std::array<kx::ui::Label*, 2> mtLabel{};
};

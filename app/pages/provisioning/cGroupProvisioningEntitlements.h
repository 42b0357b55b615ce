// The application and team identifier entitlements that tie the application
// to its provisioning profile, the same for every channel. Each field writes
// its whole text at every keystroke into the document's entitlements under
// the key it carries: untrimmed, unchecked, an empty field storing "" (the
// page never removes a key). Other changes to the two keys show at the next
// fill: the page listens to nothing.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class textFieldWithTag;
class TWGroupBox;

namespace kx::ui {
class Label;
}

class cGroupProvisioningEntitlements : public controlsHolder {
public:
    cGroupProvisioningEntitlements();

    TWGroupBox* GroupBox1() const { return mGroupBox1; }
    // The row captions, members 0 and 1 of the control set.
    kx::ui::Label* TextLabel(int index) const;
    textFieldWithTag* applicationIdentifier() const { return mapplicationIdentifier; }
    textFieldWithTag* teamidentifier() const { return mteamidentifier; }
    kx::ui::Label* Label1() const { return mLabel1; }

private:
    TWGroupBox* mGroupBox1 = nullptr;
    std::array<kx::ui::Label*, 2> mTextLabel{};
    textFieldWithTag* mapplicationIdentifier = nullptr;
    textFieldWithTag* mteamidentifier = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
};

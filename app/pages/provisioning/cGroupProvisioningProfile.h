// The provisioning profile of one distribution channel (1 website, 2 App
// Store, 8 internal release). The window makes one page per channel and
// gives it its channel with customize before appending it. So far the page
// shows its title row: the channel's name once customised.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <cstdint>

namespace kx::ui {
class Label;
}

class cGroupProvisioningProfile : public controlsHolder {
public:
    cGroupProvisioningProfile();

    // Records the channel the page serves and shows its name.
    virtual void customize(std::int64_t channel);
    virtual void updateChannelInformation();

    std::int64_t channel() const { return mchannel; }
    kx::ui::Label* sectionTitle() const { return msectionTitle; }

private:
    std::int64_t mchannel = 0;
    kx::ui::Label* msectionTitle = nullptr;
};

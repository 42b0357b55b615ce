// The sidebar's channel, team and signing-identity selector. So far it
// offers the three distribution channels and shows the signing team; the
// identity list comes with the rest of the header. A pick by the user
// raises channelChanged or teamChanged; values set by code raise nothing.
#pragma once

#include "platform/ui/controls/Canvas.h"

#include <cstdint>
#include <memory>

class DocumentSigningTeam;

namespace kx::ui {
class Label;
class PopupMenu;
} // namespace kx::ui

class IdentitySelectorV14pte3 : public kx::ui::Canvas {
public:
    IdentitySelectorV14pte3();

    // The chosen channel: 1, 2 or 8 (0 until one is set).
    std::uint64_t selectedChannel() const { return mselectedChannel; }
    void setSelectedChannel(std::uint64_t channel);
    std::shared_ptr<DocumentSigningTeam> team() const { return mteam; }
    void setTeam(std::shared_ptr<DocumentSigningTeam> team);

    // The user's picks (tests call them as the user would).
    void userSelectsChannel(std::uint64_t channel);
    void userSelectsTeam(std::shared_ptr<DocumentSigningTeam> team);

    kx::ui::Event<void(IdentitySelectorV14pte3&)> channelChanged{this, "channelChanged"};
    kx::ui::Event<void(IdentitySelectorV14pte3&)> teamChanged{this, "teamChanged"};
    kx::ui::Event<void(IdentitySelectorV14pte3&)> Open{this, "Open"};
    void Event_Open() override;

    kx::ui::PopupMenu* channelMenu() const { return mchannelMenu; }

private:
    void showTeam();

    std::uint64_t mselectedChannel = 0;
    std::shared_ptr<DocumentSigningTeam> mteam;
    kx::ui::PopupMenu* mchannelMenu = nullptr;
    kx::ui::Label* mteamLabel = nullptr;
};

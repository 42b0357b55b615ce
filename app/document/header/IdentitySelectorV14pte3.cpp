#include "app/document/header/IdentitySelectorV14pte3.h"

#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/menus/PopupMenu.h"

namespace {

// The channels in the order the menu offers them.
constexpr std::uint64_t kChannels[] = {1, 2, 8};

} // namespace

IdentitySelectorV14pte3::IdentitySelectorV14pte3()
{
    kx::ui::Control::Open.seal();
    setTransparent(true);
}

void IdentitySelectorV14pte3::Event_Open()
{
    // The selector's own rows, placed at its left top corner.
    auto menu = std::make_unique<kx::ui::PopupMenu>();
    menu->setName(QStringLiteral("channelMenu"));
    menu->setFrame(left() + 10, top() + 6, width() - 20, 24);
    menu->setLocks(true, true, true, false);
    for (const std::uint64_t channel : kChannels)
        menu->AddRow(kestrixDocument::channelDisplayName(qint64(channel)), kx::Variant(qint64(channel)));
    mchannelMenu = addControl(std::move(menu));
    for (int row = 0; row < mchannelMenu->RowCount(); ++row)
        if (quint64(mchannelMenu->RowTagAt(row).toInt64()) == mselectedChannel)
            mchannelMenu->setSelectedRowIndex(row);
    mchannelMenu->Change.attach([this](kx::ui::Control&) {
        const auto picked = std::uint64_t(mchannelMenu->selectedRowTag().toInt64());
        if (picked != mselectedChannel)
            userSelectsChannel(picked);
    });
    auto team = std::make_unique<kx::ui::Label>();
    team->setName(QStringLiteral("teamLabel"));
    team->setFrame(left() + 12, top() + 38, width() - 24, 20);
    team->setFontSize(11);
    mteamLabel = addControl(std::move(team));
    showTeam();
    Open.raise(*this);
}

void IdentitySelectorV14pte3::setSelectedChannel(std::uint64_t channel)
{
    mselectedChannel = channel;
    if (!mchannelMenu)
        return;
    for (int row = 0; row < mchannelMenu->RowCount(); ++row) {
        if (quint64(mchannelMenu->RowTagAt(row).toInt64()) == channel && mchannelMenu->selectedRowIndex() != row) {
            // The menu's own change handler sees the value already set and stays quiet.
            mchannelMenu->setSelectedRowIndex(row);
        }
    }
}

void IdentitySelectorV14pte3::setTeam(std::shared_ptr<DocumentSigningTeam> team)
{
    mteam = std::move(team);
    showTeam();
}

void IdentitySelectorV14pte3::userSelectsChannel(std::uint64_t channel)
{
    setSelectedChannel(channel);
    channelChanged.raise(*this);
}

void IdentitySelectorV14pte3::userSelectsTeam(std::shared_ptr<DocumentSigningTeam> team)
{
    setTeam(std::move(team));
    teamChanged.raise(*this);
}

void IdentitySelectorV14pte3::showTeam()
{
    if (mteamLabel)
        mteamLabel->setText(mteam ? mteam->name() : QStringLiteral("No team chosen"));
}

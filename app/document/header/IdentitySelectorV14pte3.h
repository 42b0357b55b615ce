// The signing choices at the top of the document window's sidebar: the
// signing team (a pop-up that opens the identity selector sheet instead of
// its menu), the distribution channel (three radio buttons, each with the
// channel's icon and the status icon of the certificates it needs), the
// status message of the chosen channel and an options menu. Without a team
// it shows "Do not code sign" instead of the channels.
//
// The selector never touches the document: the window sets team and
// selectedChannel from it, and a user's choice comes back as teamChanged or
// channelChanged, which the window writes into the document.
//
// Display and status live in IdentitySelectorV14pte3.cpp, the behaviour that
// changes the state in IdentitySelectorV14pte3Behaviour.cpp.
#pragma once

#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/RadioButton.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Ref.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class DocumentSigningTeam;
class codesigningTeam;

namespace kx::ns {
class Object;
}

namespace kx::ui {
class Label;
class PagePanel;
class PopupMenu;
class PushButton;
} // namespace kx::ui

class IdentitySelectorV14pte3 : public kx::ui::ContainerControl, public twNotificationListener {
public:
    // The radio buttons and the two icons of each: control sets of three that
    // carry their element's index.
    class channelSelectorButton : public kx::ui::RadioButton {};
    class channelIconWell : public kx::ui::ImageWell {};
    class statusIconWell : public kx::ui::ImageWell {};

    IdentitySelectorV14pte3();
    ~IdentitySelectorV14pte3() override;

    // The chosen channel value (1, 2 or 8 in normal use).
    std::uint64_t selectedChannel() const { return mselectedChannel; }
    void setSelectedChannel(std::uint64_t channel);
    // The signing team, the very object handed in; null for none.
    std::shared_ptr<DocumentSigningTeam> team() const { return mteam; }
    void setTeam(std::shared_ptr<DocumentSigningTeam> team);

    // The status icon and message of a channel's certificates; none without a
    // team or for a channel other than 1, 2 and 8.
    using Status = std::pair<kx::ns::Object*, QString>;
    virtual std::optional<Status> channelStatus(std::uint64_t channel) const;
    virtual kx::ns::Object* iconCaution(bool bold) const;
    virtual void updateStatus();
    virtual void updateTeamSelector();
    void updateChannelIndicators();
    void updateFading();
    void openIdentitySelector();
    void confirmInternalRelease(std::int64_t response);
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // The keychain's "All Items" picture, loaded once (null while missing).
    static kx::ns::Object* allItemsIcon();
    static bool useFading();
    static void setUseFading(bool fading);

    static constexpr kx::LocalizedText kDefaultCaption{"IdentitySelectorV14pte3.kDefaultCaption",
                                                       "Select Signing Identity..."};
    static constexpr const char* kFadingChanged = "identitySelectorV14.fading-changed";
    static constexpr const char* kFadingKey = "identitySelectorV14.fading";
    static constexpr const char* kInternalReleaseIgnoreKey = "dialog.internalRelease.ignore";

    kx::ui::Event<void(IdentitySelectorV14pte3&)> channelChanged{this, "channelChanged"};
    kx::ui::Event<void(IdentitySelectorV14pte3&)> teamChanged{this, "teamChanged"};
    kx::ui::Event<void(IdentitySelectorV14pte3&)> Open{this, "Open"};

    void Event_Open() override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_Activate() override;
    void Event_Deactivate() override;

    // The controls, for the window and the tests.
    kx::ui::PopupMenu& teamSelector() const { return *mteamSelector; }
    kx::ui::PushButton& actionButton() const { return *mactionButton; }
    kx::ui::PagePanel& pagePanel() const { return *mpagePanel; }
    kx::ui::ImageWell& cautionWell() const { return *mcautionWell; }
    channelSelectorButton& channelSelector(int index) const { return *mchannelSelector[std::size_t(index)]; }
    channelIconWell& channelIcon(int index) const { return *mchannelIcon[std::size_t(index)]; }
    statusIconWell& statusIcon(int index) const { return *mstatusIcon[std::size_t(index)]; }
    kx::ui::Label& statusMessage() const { return *mstatusMessage; }
    kx::ui::ImageWell& certIcon() const { return *mcertIcon; }
    bool isMouseIn() const { return misMouseIn; }
    bool withAnimation() const { return mwithAnimation; }
    kx::ns::Object* currentAlert() const { return mcurrentAlert.get(); }

    // The native image an image well shows (not a new reference), or null.
    static kx::ns::Object* shownImage(const kx::ui::ImageWell& well);

    // The shared images of the status display (null until loaded).
    static kx::ns::Object* iconProblem();
    static kx::ns::Object* iconCertValid();
    static kx::ns::Object* iconCertIssue();

protected:
    void channelSelector_Action(channelSelectorButton& button);
    bool channelSelector_MouseDown(channelSelectorButton& button, int x, int y);
    void actionButton_Action(kx::ui::PushButton& button);

private:
    using Row = kx::ui::table::Row<IdentitySelectorV14pte3>;
    // The keychain team behind the document's team; null when there is none.
    std::shared_ptr<codesigningTeam> signingTeam() const;
    // Tool tips and status icons of the signing team.
    void refreshTeamDisplay();
    void buildControls();

    std::uint64_t mselectedChannel = 1;
    std::shared_ptr<DocumentSigningTeam> mteam;
    bool mupdating = false;
    bool mwithAnimation = false;
    kx::ns::Ref<kx::ns::Object> mcurrentAlert;
    bool misMouseIn = false;

    kx::ui::PopupMenu* mteamSelector = nullptr;
    kx::ui::PushButton* mactionButton = nullptr;
    kx::ui::PagePanel* mpagePanel = nullptr;
    kx::ui::ImageWell* mcautionWell = nullptr;
    kx::ui::Label* mlabel1 = nullptr;
    kx::ui::Label* mlabel2 = nullptr;
    std::array<channelSelectorButton*, 3> mchannelSelector{};
    std::array<channelIconWell*, 3> mchannelIcon{};
    std::array<statusIconWell*, 3> mstatusIcon{};
    kx::ui::Label* mstatusMessage = nullptr;
    kx::ui::ImageWell* mcertIcon = nullptr;
};

// The identity selector sheet: the code-signing teams the keychains hold, one
// row each, beside "Do not code sign"; Select hands the chosen team back,
// Cancel leaves the caller's team as it was. The header's selector makes a
// new sheet for every choice and waits in selectTeam until it closes.
#pragma once

#include "platform/core/LocalizedText.h"
#include "platform/ui/windows/Window.h"

#include <memory>

class codesigningTeam;

namespace kx::ui {
class ListBox;
class PushButton;
} // namespace kx::ui

class identitySelectorWindow2021 : public kx::ui::Window {
public:
    identitySelectorWindow2021();

    // Shows the sheet on `parent` and returns once it has closed: true when
    // the user confirmed a choice other than `team` (which then holds a new
    // team, or null for "Do not code sign").
    bool selectTeam(std::shared_ptr<codesigningTeam>& team, kx::ui::Window& parent);
    // Fills the list from the keychain and selects the row of selectedTeamID.
    void updateTeamSelector();

    kx::ui::ListBox& teamSelector() const { return *mteamSelector; }
    kx::ui::PushButton& selectButton() const { return *mselectButton; }
    kx::ui::PushButton& cancelButton() const { return *mcancelButton; }

    static constexpr kx::LocalizedText kCodeSigningTeams{"identitySelectorWindow2021.kCodeSigningTeams",
                                                         "Code signing teams"};
    static constexpr kx::LocalizedText kAuthorityCertificates{"identitySelectorWindow2021.kAuthorityCertificates",
                                                              "Authority Certificates"};
    static constexpr kx::LocalizedText kCaptionNoIdentitiesFound{"identitySelectorWindow2021.kCaptionNoIdentitiesFound",
                                                                 "\u26A0\uFE0F No Identities found"};
    static constexpr const char* kAuthorityTag = "Authority Intermediate Certificates";
    static constexpr const char* kSizeKey = "identitySelector2021Size";

protected:
    void teamSelector_Change();
    void selectButton_Action();
    void cancelButton_Action();

private:
    // Rows that only head or stand in for teams.
    bool rowIsSelectable(int row) const;

    std::shared_ptr<codesigningTeam> rValue;
    QString selectedTeamID;
    bool updating = false;
    QList<int> unselectableRows;

    kx::ui::ListBox* mteamSelector = nullptr;
    kx::ui::PushButton* mselectButton = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
};

// The "App Store Encryption Compliance" settings page: the document's answer
// to the App Store's export-compliance question on encryption. The answer is
// two bits of the submission section's options (8 "Yes", 16 "No"); the
// console helper turns "Yes" into ITSAppUsesNonExemptEncryption = NO when it
// rewrites the processed application's Info.plist. The page writes no
// Info.plist key itself and does not depend on the channel.
//
// "No" is part of the layout but never shown, so the user can only choose
// "No answer" or "Yes"; a document that holds bit 16 (written elsewhere)
// shows it selected, with the link to the documentation. The page starts
// collapsed.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class iconWell;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class Label;
class PushButton;
class RadioButton;
}

class cGroupPackingAppStoreEncryption : public controlsHolder {
public:
    // The answer's bits in the submission section's options.
    static constexpr quint64 kAnswerYes = 8;
    static constexpr quint64 kAnswerNo = 16;

    cGroupPackingAppStoreEncryption();

    // ---- controls, in the order the page creates them ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* GroupBox2() const { return mGroupBox2; }
    kx::ui::Label* Label1() const { return mLabel1; }
    // 0 "No answer", 1 "Yes", 2 "No" (hidden).
    kx::ui::RadioButton* encryptionComplianceOption(int index) const;
    kx::ui::Label* encryptionComplianceLink() const { return mencryptionComplianceLink; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    kx::ui::PushButton* encryptionCompilanceHelp() const { return mencryptionCompilanceHelp; }

    // ---- handlers ----
    // The App Store channel's icon, set once.
    virtual void sectionIcon_Open();
    // Both open the documentation on export compliance in the browser; the
    // link answers False (the click is not kept).
    virtual bool encryptionComplianceLink_MouseDown(int x, int y);
    virtual void encryptionCompilanceHelp_Action();

    // The link's colour as the theme now has it.
    void Event_updateColors() override;
    void Event_pageOpen() override;

private:
    void layOut();
    void showLink();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mGroupBox2 = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    std::array<kx::ui::RadioButton*, 3> mencryptionComplianceOption{};
    kx::ui::Label* mencryptionComplianceLink = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    kx::ui::PushButton* mencryptionCompilanceHelp = nullptr;
};

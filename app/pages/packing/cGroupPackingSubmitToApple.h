// The "Submit To Apple" settings page: the submission account the document
// submits with, whether Apple's complete responses go to the log, and for
// which channels the archives are submitted automatically once made. All of
// it lives in the document's submission section; the page does not depend
// on the channel (internal releases are never submitted, whatever the bits).
//
// An account id that names no stored account shows "Select an account" and
// stays in the document until the user picks a row.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class ASAccountSelector;
class iconWell;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class CheckBox;
class Label;
class PushButton;
}

class cGroupPackingSubmitToApple : public controlsHolder {
public:
    // Bits of the submission section this page owns.
    static constexpr quint64 kLogCompleteResponses = 4; // options
    static constexpr quint64 kAutoNotarize = 1;         // autoSubmit: the website channel
    static constexpr quint64 kAutoAppStore = 2;         // autoSubmit: the App Store channel

    cGroupPackingSubmitToApple();

    // ---- controls, in the order the page creates them ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* GroupBox1() const { return mGroupBox1; }
    // Members 5, 6, 9 and 10.
    kx::ui::Label* tLabel(int index) const;
    ASAccountSelector* accountSelector() const { return maccountSelector; }
    kx::ui::PushButton* accountEditButton() const { return maccountEditButton; }
    kx::ui::CheckBox* includeAllResponses() const { return mincludeAllResponses; }
    kx::ui::CheckBox* autoSubmitNotarization() const { return mautoSubmitNotarization; }
    kx::ui::CheckBox* autoSubmitAppStore() const { return mautoSubmitAppStore; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }

    // ---- handlers ----
    // The header mark, white on a dark page, black otherwise; chosen once.
    virtual void sectionIcon_Open();
    virtual void accountSelector_Change();
    // Opens the account editor over the window for the selected account.
    virtual void accountEditButton_Action();

    void Event_pageOpen() override;
    // The internal-release note follows the document's channel.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    static constexpr quint64 kInternalReleaseChannel = 8;
    static inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");

private:
    void layOut();
    void showAccount(kestrixDocument& document);
    void showInternalReleaseNote(const kestrixDocument& document);

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mGroupBox1 = nullptr;
    std::array<kx::ui::Label*, 4> mtLabel{};
    ASAccountSelector* maccountSelector = nullptr;
    kx::ui::PushButton* maccountEditButton = nullptr;
    kx::ui::CheckBox* mincludeAllResponses = nullptr;
    kx::ui::CheckBox* mautoSubmitNotarization = nullptr;
    kx::ui::CheckBox* mautoSubmitAppStore = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
};

// The "MacUpdater information" settings page: the Info.plist keys an outside
// update catalogue reads from an application bundle (a short description, a
// home page, a long description, and a switch that keeps the application out
// of the public catalogue). Every edit goes straight into the document's
// Info.plist overrides; the wrap run merges them into the processed
// application and replaces their tokens then. The page keeps nothing of its
// own and sends no notification.
//
// "AppInfo.ShortDescription" and "AppInfo.HomepageAddress" are single keys
// whose names hold a dot, not paths.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class iconWell;
class textFieldWithTag;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class CheckBox;
class Label;
class PushButton;
class TextArea;
}

class cGroupMacUpdater : public controlsHolder {
public:
    static const QString kLongDescriptionKey;
    static const QString kSensitiveKey;
    static const QString kHelpPage;

    cGroupMacUpdater();

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWGroupBox* sectiongroup() const { return msectiongroup; }
    // tLabel 6 to 8.
    kx::ui::Label* tLabel(int index) const;
    textFieldWithTag* shortDescription() const { return mshortDescription; }
    textFieldWithTag* homepageAddress() const { return mhomepageAddress; }
    kx::ui::TextArea* longDescription() const { return mlongDescription; }
    kx::ui::CheckBox* sensitiveApps() const { return msensitiveApps; }
    kx::ui::PushButton* helpButton() const { return mhelpButton; }

    // ---- handlers ----
    virtual void longDescription_TextChange();
    virtual void longDescription_Open();
    virtual void helpButton_Action();
    // Opens the help viewer at the page on these keys.
    virtual void showMacUpdateInfo();

    void Event_pageOpen() override;

private:
    void layOut();
    void showTooltip(kx::ui::Control& control, const QString& text);
    void enableTexts();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWGroupBox* msectiongroup = nullptr;
    std::array<kx::ui::Label*, 3> mtLabel{};
    textFieldWithTag* mshortDescription = nullptr;
    textFieldWithTag* mhomepageAddress = nullptr;
    kx::ui::TextArea* mlongDescription = nullptr;
    kx::ui::CheckBox* msensitiveApps = nullptr;
    kx::ui::PushButton* mhelpButton = nullptr;
};

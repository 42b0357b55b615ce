// The "Publisher Information" settings page: who publishes the application
// (name, main website, support site, support e-mail). Each value is an
// Info.plist override of the document, under the key its field carries in
// its tag; the wrap run writes the overrides into the processed application,
// replacing the tokens a value may hold.
//
// Beside the document the page keeps one program-wide set of publisher
// defaults in the standard user defaults. Its options menu stores the four
// texts as those defaults ("Set as defaults", then the bus hears
// kDefaultsUpdated so the preferences window reloads them) and, after the
// user confirms, loads them back into the fields and the document ("Revert
// to defaults"). New documents are seeded from the same defaults.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class iconWell;
class textFieldWithTag;
class TWActionButton;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class Label;
}

class cGroupPublisher : public controlsHolder {
public:
    // Posted after "Set as defaults", no value, the options button as sender.
    static const QString kDefaultsUpdated;

    // One row per field, in the order every loop of the page visits them.
    struct Row {
        const char* field;       // the control's name
        const char* label;       // its label's text
        const char* infoKey;     // the Info.plist key (the field's tag)
        const char* hint;        // the placeholder
        const char* defaultsKey; // the user-defaults key
    };
    static const std::array<Row, 4>& rows();

    cGroupPublisher();

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWGroupBox* publisher() const { return mpublisher; }
    // tLabel 6 to 9.
    kx::ui::Label* tLabel(int index) const;
    textFieldWithTag* publisherName() const { return mfields[0]; }
    textFieldWithTag* publisherURL() const { return mfields[1]; }
    textFieldWithTag* publisherSupportSite() const { return mfields[2]; }
    textFieldWithTag* publisherSupportemail() const { return mfields[3]; }
    // By row of rows().
    textFieldWithTag* field(int row) const;
    TWActionButton* optionsMenu() const { return moptionsMenu; }

    // ---- handlers ----
    // Gives the rows their symbol images.
    virtual void optionsMenu_buildMenu();
    // Acts on the button's selected row: 1 stores the defaults, 2 reverts.
    virtual void optionsMenu_action();

    void Event_pageOpen() override;

private:
    void layOut();
    void setAsDefaults();
    void revertToDefaults();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWGroupBox* mpublisher = nullptr;
    std::array<kx::ui::Label*, 4> mtLabel{};
    std::array<textFieldWithTag*, 4> mfields{};
    TWActionButton* moptionsMenu = nullptr;
};

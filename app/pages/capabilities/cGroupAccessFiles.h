// The "Files & Folders" settings page: the usage texts the system shows
// when the application first reaches the Desktop, Documents and Downloads
// folders, network and removable volumes and system administration, and
// whether the system quarantines the files the application makes. All seven
// are keys of the document's Info.plist overrides. A usage text is stored
// as typed (untrimmed); a blank one removes its key. The quarantine choice
// removes the key ("Sandbox Only") or stores true ("Always") or false
// ("Never"): the one place where a page stores a false.
//
// A stored value of an unexpected kind is shown, not repaired: a number in
// a usage key shows as its text, a quarantine value that is no number shows
// "Sandbox Only", and the document keeps it until the user changes that row.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class darkSegmentedControl;
class iconWell;
class textFieldWithTag;
class TWGroupBox;

namespace kx::ui {
class Label;
}

class cGroupAccessFiles : public controlsHolder {
public:
    static constexpr int kUsageFields = 6;

    cGroupAccessFiles();

    // ---- controls ----
    TWGroupBox* groupGeneral() const { return mgroupGeneral; }
    // Members 0 to 6, the row labels.
    kx::ui::Label* tLabel(int index) const;
    textFieldWithTag* desktopFolderUsage() const { return musage[0]; }
    textFieldWithTag* documentsFolderUsage() const { return musage[1]; }
    textFieldWithTag* downloadsFolderUsage() const { return musage[2]; }
    textFieldWithTag* networkDisksUsage() const { return musage[3]; }
    textFieldWithTag* removableDisksUsage() const { return musage[4]; }
    textFieldWithTag* NSSystemAdministrationUsageDescription() const { return musage[5]; }
    // The six usage fields, Desktop to System Admin.
    textFieldWithTag* usageField(int index) const;
    // Members 0 to 4, 10 and 11, the row icons.
    iconWell* tlabelIcon(int index) const;
    darkSegmentedControl* LSFileQuarantineEnabled() const { return mLSFileQuarantineEnabled; }

    // ---- handlers ----
    virtual void tlabelIcon_Open(iconWell& icon);
    virtual void LSFileQuarantineEnabled_Open();

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();

    TWGroupBox* mgroupGeneral = nullptr;
    std::array<kx::ui::Label*, 7> mtLabel{};
    std::array<textFieldWithTag*, kUsageFields> musage{};
    std::array<iconWell*, 7> mtlabelIcon{};
    darkSegmentedControl* mLSFileQuarantineEnabled = nullptr;
};

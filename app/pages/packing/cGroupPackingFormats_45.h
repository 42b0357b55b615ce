// The "Packing" settings page: how the archives of a packed application are
// named (the name template, its cleaning and case, and a live example of the
// zip archive's name), where they go, which formats are made (zip archive,
// installer package, disk image, split per architecture), the disk-image
// builder and its options, and automatic packing. Everything it edits lives
// in the document's packing section, which the packing jobs read later.
//
// The naming controls are rows of the page's control table; the format,
// builder, destination, identity and auto-pack handlers are not written yet:
// those controls show their layout state.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class iconWell;
class pathField;
class requiredIcon;
class TWGroupBox;

namespace kx::ui {
class Canvas;
class CheckBox;
class ComboBox;
class Label;
class PagePanel;
class PopupMenu;
class PushButton;
class RadioButton;
class TextField;
}

class cGroupPackingFormats_45 : public controlsHolder {
public:
    cGroupPackingFormats_45();

    // ---- controls, in the order of their first row in the layout ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* naming() const { return mnaming; }
    kx::ui::Label* tLabel(int index) const;
    kx::ui::TextField* packageName() const { return mpackageName; }
    kx::ui::CheckBox* namingMakeWebsafe() const { return mnamingMakeWebsafe; }
    kx::ui::TextField* namingSafeChar() const { return mnamingSafeChar; }
    kx::ui::CheckBox* namingAllowNonAscii() const { return mnamingAllowNonAscii; }
    kx::ui::PopupMenu* namingCase() const { return mnamingCase; }
    kx::ui::CheckBox* formatDMG() const { return mformatDMG; }
    kx::ui::CheckBox* formatPKG() const { return mformatPKG; }
    iconWell* tlabelIcon(int index) const;
    kx::ui::CheckBox* formatZip() const { return mformatZip; }
    kx::ui::RadioButton* DMGGenerator(int index) const;
    kx::ui::PagePanel* DMGOptions() const { return mDMGOptions; }
    pathField* DMGTemplate() const { return mDMGTemplate; }
    kx::ui::PushButton* DropDMGConfigurationsUpdateList() const { return mDropDMGConfigurationsUpdateList; }
    requiredIcon* reqIcon(int index) const;
    kx::ui::ComboBox* DropDMGConfiguration() const { return mDropDMGConfiguration; }
    kx::ui::CheckBox* DMGCanvasForceApplication() const { return mDMGCanvasForceApplication; }
    kx::ui::CheckBox* ubsplitting(int index) const;
    pathField* destinationPath() const { return mdestinationPath; }
    kx::ui::Label* exampleName() const { return mexampleName; }
    kx::ui::Canvas* destintionPickerGroup() const { return mdestintionPickerGroup; }
    kx::ui::RadioButton* destinationSelector(int index) const;
    kx::ui::CheckBox* autoPack() const { return mautoPack; }

    // ---- handlers ----
    // The section icon: the system's icon of installer packages.
    virtual void sectionIcon_Open();
    // The name field's help tag: the dynamic-text list and the field's text
    // as the document fills it in, made afresh each time the pointer enters.
    virtual void packageName_MouseEnter();
    // The example label: the name the zip archive would get now.
    virtual void updateExample();

    void Event_pageOpen() override;

private:
    void layOut();
    void bindNaming();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mnaming = nullptr;
    std::array<kx::ui::Label*, 11> mtLabel{};
    kx::ui::TextField* mpackageName = nullptr;
    kx::ui::CheckBox* mnamingMakeWebsafe = nullptr;
    kx::ui::TextField* mnamingSafeChar = nullptr;
    kx::ui::CheckBox* mnamingAllowNonAscii = nullptr;
    kx::ui::PopupMenu* mnamingCase = nullptr;
    kx::ui::CheckBox* mformatDMG = nullptr;
    kx::ui::CheckBox* mformatPKG = nullptr;
    std::array<iconWell*, 5> mtlabelIcon{};
    kx::ui::CheckBox* mformatZip = nullptr;
    std::array<kx::ui::RadioButton*, 2> mDMGGenerator{};
    kx::ui::PagePanel* mDMGOptions = nullptr;
    pathField* mDMGTemplate = nullptr;
    kx::ui::PushButton* mDropDMGConfigurationsUpdateList = nullptr;
    std::array<requiredIcon*, 2> mreqIcon{};
    kx::ui::ComboBox* mDropDMGConfiguration = nullptr;
    kx::ui::CheckBox* mDMGCanvasForceApplication = nullptr;
    std::array<kx::ui::CheckBox*, 2> mubsplitting{};
    pathField* mdestinationPath = nullptr;
    kx::ui::Label* mexampleName = nullptr;
    kx::ui::Canvas* mdestintionPickerGroup = nullptr;
    std::array<kx::ui::RadioButton*, 2> mdestinationSelector{};
    kx::ui::CheckBox* mautoPack = nullptr;
};

// The "Packing" settings page: how the archives of a packed application are
// named (the name template, its cleaning and case, and a live example of the
// zip archive's name), where they go, which formats are made (zip archive,
// installer package, disk image, split per architecture), the disk-image
// builder and its options, and automatic packing. Everything it edits lives
// in the document's packing section, which the packing jobs read later.
//
// Most controls are rows of the page's control table. The three format
// boxes are handled by hand: an Option-click keeps one format only, and
// their fill belongs to the channel's option availability, which also runs
// when the window announces a new channel. The disk-image template field and
// the builders' "Update" button are ordinary handlers too.
//
// The installer identity row is the document header's certificate row,
// which the page gets through identityRowSlot (none when the slot is empty).
#pragma once

#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/pageRows.h"

#include <array>

class iconWell;
class pathField;
class requiredIcon;
class TWGroupBox;

namespace kx::ui {
class Control;
class DragItem;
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
    // The header's certificate row; none while identityRowSlot is empty.
    kx::ui::Control* installerCert() const { return minstallerCert; }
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
    // The format boxes: store the box's bit in the channel's format set (with
    // Option held: make it the only format), and bring the per-architecture
    // box or the builder controls in step.
    virtual void formatDMG_Action();
    virtual void formatPKG_Action();
    virtual void tlabelIcon_Open(iconWell& well);
    virtual void formatZip_Action();
    // Choosing a template, and what the field does with a changed path or a
    // drop (dropped DMG Canvas templates are taken; nothing else is).
    virtual void DMGTemplate_selectPath();
    virtual void DMGTemplate_pathChanged();
    virtual bool DMGTemplate_dragEnter(kx::ui::DragItem& item, int action);
    virtual void DMGTemplate_dropObject(kx::ui::DragItem& item, int action);
    virtual void DMGTemplate_Open();
    // Asks DropDMG for the names of its configurations.
    virtual void DropDMGConfigurationsUpdateList_Action();
    // The last names fetched, kept in the user's defaults.
    virtual void DropDMGConfiguration_Open();
    virtual void destinationPath_selectPath();
    virtual bool destinationPath_dragEnter(kx::ui::DragItem& item, int action);
    virtual void destinationPath_dropObject(kx::ui::DragItem& item, int action);
    virtual void destinationPath_Open();
    // The example label: the name the zip archive would get now.
    virtual void updateExample();
    // The installer certificate of the document's signing team for its channel.
    virtual void updateIdentityInfo();
    // The format options the document's channel allows, and their values.
    virtual void updateOptionAvailability();

    void Event_pageOpen() override;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // What the bus carries.
    static inline const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");
    static inline const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");
    static inline const QString kArchitectureChanged =
        QStringLiteral("com.tarnwell.kestrix4.compatibility.architecture.changed");
    static inline const QString kListUpdated =
        QStringLiteral("com.tarnwell.KX4.cGroupPacking.dropDMGUpdateButton.listUpdated");
    // The user-defaults key of the configuration names fetched last.
    static inline const QString kConfigurationListKey = QStringLiteral("dropDMGConfiguration.list");

private:
    void layOut();
    // The layout's rows from the formats on, in creation order.
    pageRows::Rows<cGroupPackingFormats_45> formatRows();
    void requireMarks();
    // The template mark's message; empty when no mark is due.
    QString templateProblem() const;
    bool configurationMissing() const;
    // A format box's handler: bit 1 zip, 2 installer, 4 disk image.
    void formatAction(quint64 bit);
    void formatShown(quint64 bit);
    void formatAfterWrite(quint64 bit);
    kx::ui::CheckBox* formatBox(quint64 bit) const;
    // The document's channel; 0 outside a document window.
    quint64 channel() const;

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
    kx::ui::Control* minstallerCert = nullptr;
    kx::ui::Label* mexampleName = nullptr;
    kx::ui::Canvas* mdestintionPickerGroup = nullptr;
    std::array<kx::ui::RadioButton*, 2> mdestinationSelector{};
    kx::ui::CheckBox* mautoPack = nullptr;
};

// The "Destination" settings page: where the wrap run writes the wrapped
// application. Either beside the source application or into a folder the
// user chooses, in both cases optionally inside a sub-folder whose name may
// hold text tokens ("$(bundleName)").
//
// The page edits the document's destination dictionary and nothing else:
// "options" (bit 1 "To folder", bit 2 "Use Subfolder", every other bit kept),
// "path" and "subFolderName". That dictionary has no change hooks, so every
// write marks the document itself (the control table does). No control is
// ever disabled: the path and the name stay stored whatever is chosen; the
// two required-field marks only show what the wrap run will miss.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class iconWell;
class pathField;
class requiredIcon;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class CheckBox;
class DragItem;
class Label;
class RadioButton;
class TextField;
}

class cGroupDestination : public controlsHolder {
public:
    // The bits of "options" that are the page's.
    static constexpr quint64 kToFolder = 1;
    static constexpr quint64 kUseSubfolder = 2;

    cGroupDestination();

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWGroupBox* general() const { return mgeneral; }
    // 0 "Same as source application", 1 "To folder".
    kx::ui::RadioButton* destinationLocation(int index) const;
    pathField* destinationPath() const { return mdestinationPath; }
    kx::ui::CheckBox* useSubfolder() const { return museSubfolder; }
    kx::ui::TextField* destinationSubFolderName() const { return mdestinationSubFolderName; }
    // 0 beside the path, 1 beside the sub-folder name.
    requiredIcon* reqIcon(int index) const;

    // ---- handlers ----
    virtual void destinationPath_Open();
    // The folder chooser with its check; the chosen folder is stored through
    // the field's text change.
    virtual void destinationPath_selectPath();
    // Always false: the drag is never refused, so the field shows its ring.
    virtual bool destinationPath_dragEnter(kx::ui::DragItem& item, int action);
    virtual void destinationPath_dropObject(kx::ui::DragItem& item, int action);
    virtual void destinationSubFolderName_MouseEnter();

    void Event_pageOpen() override;

private:
    void layOut();
    bool toFolder() const;

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWGroupBox* mgeneral = nullptr;
    std::array<kx::ui::RadioButton*, 2> mdestinationLocation{};
    pathField* mdestinationPath = nullptr;
    kx::ui::CheckBox* museSubfolder = nullptr;
    kx::ui::TextField* mdestinationSubFolderName = nullptr;
    std::array<requiredIcon*, 2> mreqIcon{};
};

// The "Additional files and folders" settings page: the extra files and
// folders that the packing jobs put beside the application in zip archives
// and in disk images made with DropDMG, and which of those two receive them.
//
// The extra items are not settings: they are the entries of the document
// package's "packingAdditionalItems" folder (alias files, or copies), and
// the list shows that folder as it is. Only the two format bits are stored
// in the document; adding or removing items marks nothing.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "platform/core/FileItem.h"

#include <QStringList>

#include <array>

class iconWell;
class TWGroupBox;
class TWStackView;

namespace kx::ui {
class CheckBox;
class DragItem;
class Label;
}

class cGroupPackingAdditionalFiles : public controlsHolder {
public:
    cGroupPackingAdditionalFiles();

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* box() const { return mbox; }
    kx::ui::CheckBox* includeForZip() const { return mincludeForZip; }
    kx::ui::CheckBox* includeForDropDMG() const { return mincludeForDropDMG; }
    iconWell* tlabelIcon(int index) const;
    TWStackView* fileList() const { return mfileList; }
    kx::ui::Label* bundleAdditionsNotice() const { return mbundleAdditionsNotice; }

    // Rebuilds the list from the folder, in the order the file system lists it.
    virtual void updateList();

    // ---- handlers ----
    virtual void tlabelIcon_Open(int index);
    virtual void fileList_Open();
    // True refuses a drag that carries no file.
    virtual bool fileList_dragEnter(kx::ui::DragItem& item, int action);
    virtual void fileList_dropObject(kx::ui::DragItem& item, int action);
    virtual void fileList_itemRemoved(TWStackViewItem& row);

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_updateLayout() override;

private:
    void layOut();
    // The folder, or none when the document has no package yet.
    kx::FileItem itemsFolder() const;
    // Adds one dropped item to the folder; an error line when it failed in a
    // way the user is told about, empty when it was added or skipped.
    QString addDropped(const kx::FileItem& folder, const kx::FileItem& source, int action);
    void appendRow(const kx::FileItem& item);
    void showNoticeWhenEmpty();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mbox = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    kx::ui::CheckBox* mincludeForZip = nullptr;
    kx::ui::CheckBox* mincludeForDropDMG = nullptr;
    std::array<iconWell*, 2> mtlabelIcon{};
    TWStackView* mfileList = nullptr;
    kx::ui::Label* mbundleAdditionsNotice = nullptr;
};

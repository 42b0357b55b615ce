// One row of the Build Help tab's folder list: one folder of HTML pages of
// the document's help book manifest, with its language code. The row shows
// the folder's name, where it lies and its icon; the code is chosen from the
// language folders the window's bundle inventory found in the application.
// Its confirmed delete takes the folder out of the manifest, marks the
// document and takes the row out of its list.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include <memory>

class TWConfirmDeletePopover;
class kxdAppleHelpManifestFolder;
class kestrixDocument;

namespace kx::ui {
class ComboBox;
class ImageWell;
class Label;
class PushButton;
} // namespace kx::ui

class helpFolderRow : public TWStackViewItem {
public:
    helpFolderRow();
    ~helpFolderRow() override;

    std::shared_ptr<kxdAppleHelpManifestFolder> item() const { return mitem; }
    void item(const std::shared_ptr<kxdAppleHelpManifestFolder>& folder);

    kx::ui::ImageWell* folderIcon() const { return mfolderIcon; }
    kx::ui::Label* folderName() const { return mfolderName; }
    kx::ui::Label* folderPath() const { return mfolderPath; }
    kx::ui::ComboBox* languageCode() const { return mlanguageCode; }
    kx::ui::PushButton* deleteButton() const { return mdeleteButton; }

    // The codes of the ".lproj" folders the inventory found, sorted; the
    // row's own code stays its text.
    virtual void updateComboBox();
    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    TWConfirmDeletePopover* confirmPopover() const { return mconfirmPopover.get(); }

protected:
    virtual void languageCode_Change();

private:
    std::shared_ptr<kestrixDocument> owningDocument() const;

    std::shared_ptr<kxdAppleHelpManifestFolder> mitem;
    kx::ui::ImageWell* mfolderIcon = nullptr;
    kx::ui::Label* mfolderName = nullptr;
    kx::ui::Label* mfolderPath = nullptr;
    kx::ui::ComboBox* mlanguageCode = nullptr;
    kx::ui::PushButton* mdeleteButton = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
};

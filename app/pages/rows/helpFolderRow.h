// One folder of the document's help book: its Finder icon, its name, the
// folder that holds it, a reveal button, and a combo box with its language
// code, whose suggestions are the language folders the window's bundle
// inventory found. A typed code goes straight into the manifest entry and
// marks the document and its manifest changed (only in a document window).
// Removal, after a confirmation popover, takes the entry out of the
// manifest; the folder on disk is never touched. The host learns of it only
// through its stack view's item-removed event.
//
// An entry without a path shows empty labels and the caution picture, and
// revealing it does nothing.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include <memory>

class ShellDocumentWindow;
class TWConfirmDeletePopover;
class TWPushButton;
class kxdAppleHelpManifestFolder;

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
    // Fills the row; changes neither the entry nor the document.
    void item(const std::shared_ptr<kxdAppleHelpManifestFolder>& value);

    TWPushButton* showInFinder() const { return mshowInFinder; }
    kx::ui::ImageWell* fileIcon() const { return mfileIcon; }
    kx::ui::Label* fileName() const { return mfileName; }
    kx::ui::Label* filePath() const { return mfilePath; }
    kx::ui::ComboBox* languageCode() const { return mlanguageCode; }
    TWConfirmDeletePopover* popover() const { return m_popover.get(); }

    // Refills the suggestions from the window's inventory; nothing while it
    // scans or has no database, or outside a document window.
    virtual void updateComboBox();
    void updateIcon();
    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    void showInFinder_Action();
    void languageCode_TextChanged();

    void Event_updateColors() override;
    bool Event_MouseDown(int x, int y) override;

    // The statement the suggestions come from.
    static QString languageFoldersQuery();

private:
    ShellDocumentWindow* documentWindow() const;
    // The manifest's owner marked changed, in a document window only.
    void markChanged();

    TWPushButton* mshowInFinder = nullptr;
    kx::ui::ImageWell* mfileIcon = nullptr;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfilePath = nullptr;
    kx::ui::ComboBox* mlanguageCode = nullptr;
    std::shared_ptr<kxdAppleHelpManifestFolder> mitem;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
};

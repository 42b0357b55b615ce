// One row of the Modify Files list: an item inside the application bundle
// (one entry of the document's bundleModifications) with its processing
// option. The row edits the entry in place and marks the document; the page
// makes the rows and adds new entries to the list.
//
// The entry holds "path" (the item's path inside the application, beginning
// with "/") and, once the user chose one, "options": exactly one value of the
// popup's tags (0, 128, 8, 32, 256, 1024, 512, 2048). Any other stored value
// stays until the user picks a row.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NotificationBus.h"

#include "platform/ui/kernel/InputState.h"

#include <memory>

class TWConfirmDeletePopover;
class TWPopupMenu;
class TWPushButton;
class controlsHolder;
class kestrixDocument;
class ShellDocumentWindow;

namespace kx::ui {
class ImageWell;
class Label;
class PushButton;
} // namespace kx::ui

// A named image as a button's picture, drawn sharp at twice its size.
void setButtonPicture(kx::ui::PushButton& button, const QString& name);

class bundleModificationRow : public TWStackViewItem, public twNotificationListener {
public:
    bundleModificationRow();
    ~bundleModificationRow() override;

    TWPopupMenu* actionMenu() const { return mactionMenu; }
    TWPushButton* showInFinder() const { return mshowInFinder; }
    kx::ui::ImageWell* fileIcon() const { return mfileIcon; }
    kx::ui::Label* fileName() const { return mfileName; }
    kx::ui::Label* filePath() const { return mfilePath; }

    // The page that made the row; set before an entry is bound.
    controlsHolder* UI = nullptr;
    // The entry's "path" as the last binding read it.
    QString path;

    std::shared_ptr<Foundation::NSMutableDictionary> dataDictionary() const { return mdataDictionary; }
    void dataDictionary(const std::shared_ptr<Foundation::NSMutableDictionary>& entry);

    // The application's native path followed by path; empty when the
    // window, document, application or its file is missing.
    QString fullPath() const;
    ShellDocumentWindow* scriptEditor() const;
    void updateIcon();
    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    TWConfirmDeletePopover* confirmPopover() const { return mconfirmPopover.get(); }

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // The popup's tags, row by row (-1: a separator or the untagged row 0).
    static int tagOfRow(int row);

protected:
    virtual void actionMenu_Open();
    virtual void actionMenu_Change();
    virtual void showInFinder_Action();
    virtual void showInFinder_Open();
    virtual void fileIcon_Open();
    virtual bool fileIcon_MouseDown(int x, int y);
    bool Event_MouseDown(int x, int y) override;
    void Event_updateColors() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    std::shared_ptr<kestrixDocument> owningDocument() const;

    TWPushButton* mshowInFinder = nullptr;
    kx::ui::ImageWell* mfileIcon = nullptr;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfilePath = nullptr;
    TWPopupMenu* mactionMenu = nullptr;
    std::shared_ptr<Foundation::NSMutableDictionary> mdataDictionary;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
    kx::ns::Ref<kx::ui::NativeEvent> mlastMenuEvent;
};

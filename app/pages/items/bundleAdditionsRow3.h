// One row of the Add Files list: a file the document adds into the bundle
// (a kxdBundleItem), with its destination folder, channels, signing choice
// and debug hard-linking. Every change is written into the item at once and
// marks the document; filling the controls (with updating set) writes
// nothing. The row opens collapsed; expanded it shows where the file is,
// when it was made and its size.
//
// bundleAdditionsRow3.cpp holds the controls, the binding and the control
// handlers; bundleAdditionsRow3Info.cpp the opening, collapsing, file
// information, context menu, Quick Look and removal.
#pragma once

#include "app/controls/small/TWQLPreviewController.h"
#include "app/controls/views/TWStackViewItem.h"

#include "platform/foundation/Ref.h"
#include "platform/ui/kernel/InputState.h"

#include <memory>

class TWCheckBox;
class TWConfirmDeletePopover;
class TWDisclosureTriangle;
class TWPopupMenu;
class TWPushButton;
class kxdBundleItem;
class iconWell;

namespace kx::ui {
class CheckBox;
class Label;
class PushButton;
class TextArea;
} // namespace kx::ui

class bundleAdditionsRow3 : public TWStackViewItem, public TWQLPreviewController::TWQLPreviewControllerDelegate {
public:
    bundleAdditionsRow3();
    ~bundleAdditionsRow3() override;

    std::shared_ptr<kxdBundleItem> item() const { return mitem; }
    void item(const std::shared_ptr<kxdBundleItem>& bound);

    iconWell* fileIcon() const { return mfileIcon; }
    kx::ui::Label* fileName() const { return mfileName; }
    TWPopupMenu* destinationMenu() const { return mdestinationMenu; }
    TWPushButton* showInFinder() const { return mshowInFinder; }
    kx::ui::TextArea* fileInfo() const { return mfileInfo; }
    TWPopupMenu* signingMenu() const { return msigningMenu; }
    TWCheckBox* symlinkWhileDebuggin() const { return msymlinkWhileDebuggin; }
    kx::ui::CheckBox* targetWebsite() const { return mtargetWebsite; }
    kx::ui::CheckBox* targetAppStore() const { return mtargetAppStore; }
    kx::ui::CheckBox* targetDebug() const { return mtargetDebug; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWQLPreviewController::TWQLPreviewPanelDataSource* QLDataProvider() const { return mQLDataProvider; }

    // The destination menu's tags, row by row.
    static constexpr qint64 kDestinationTags[] = {1, 3, 2, 4, 5, 0};

    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    TWConfirmDeletePopover* confirmPopover() const { return mconfirmPopover.get(); }
    virtual void markAsDirty();
    virtual std::int64_t calcHeight();
    virtual void updateFileInfo();
    // The information text as updateFileInfo fills it.
    QString fileInfoText();

    bool Quicklook_acceptsPanelControl(std::int64_t panel) override;
    void Quicklook_beginPanelControl(std::int64_t panel) override;
    void Quicklook_endPanelControl(std::int64_t panel) override;

protected:
    virtual void fileIcon_Open();
    virtual bool fileIcon_MouseDown(int x, int y);
    virtual void destinationMenu_Open();
    virtual void destinationMenu_Change();
    virtual void showInFinder_Action();
    virtual void showInFinder_Open();
    virtual void fileInfo_Open();
    virtual bool fileInfo_MouseWheel(int x, int y, int deltaX, int deltaY);
    virtual bool fileInfo_MouseDown(int x, int y);
    virtual void signingMenu_Open();
    virtual void signingMenu_Change();
    virtual void symlinkWhileDebuggin_Action();
    virtual void targetWebsite_Action();
    virtual void targetAppStore_Action();
    virtual void targetDebug_Action();
    virtual void DisclosureTriangle1_Action();
    virtual std::int64_t QLDataProvider_itemAtIndex(std::int64_t index);
    virtual std::int64_t QLDataProvider_numberOfItems();

    bool Event_MouseDown(int x, int y) override;
    void Event_collapsedChanged(bool collapsed) override;
    void Event_Open() override;

private:
    std::shared_ptr<kxdBundleItem> mitem;
    iconWell* mfileIcon = nullptr;
    kx::ui::Label* mfileName = nullptr;
    TWPopupMenu* mdestinationMenu = nullptr;
    TWPushButton* mshowInFinder = nullptr;
    kx::ui::TextArea* mfileInfo = nullptr;
    TWPopupMenu* msigningMenu = nullptr;
    TWCheckBox* msymlinkWhileDebuggin = nullptr;
    kx::ui::CheckBox* mtargetWebsite = nullptr;
    kx::ui::CheckBox* mtargetAppStore = nullptr;
    kx::ui::CheckBox* mtargetDebug = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWQLPreviewController::TWQLPreviewPanelDataSource* mQLDataProvider = nullptr;
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
    kx::ns::Ref<kx::ui::NativeEvent> mlastMenuEvent;
    // The URL last handed to the preview panel, kept while it may ask.
    kx::ns::Ref<kx::ns::Object> mpreviewURL;
};

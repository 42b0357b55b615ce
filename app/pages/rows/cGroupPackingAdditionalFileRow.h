// One row of the additional-files list: an entry of the document package's
// "packingAdditionalItems" folder (a copied file or folder, a symbolic link,
// or an alias to an item elsewhere), with its icon, its name and one detail
// line (its kind, the link's destination as stored, or the folder holding
// the alias's item). It reveals the entry (an alias's item), drags the entry
// out as a file, and removes it after a confirmation popover: a link or alias
// is deleted at once, a copied item goes to the Trash. The host learns of a
// removal only through its stack view's item-removed event.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/FileItem.h"

#include <memory>

class iconWell;
class TWConfirmDeletePopover;
class TWPushButton;

namespace kx::ui {
class Label;
class PushButton;
} // namespace kx::ui

class cGroupPackingAdditionalFileRow : public TWStackViewItem, public twNotificationListener {
public:
    cGroupPackingAdditionalFileRow();
    ~cGroupPackingAdditionalFileRow() override;

    TWPushButton* showInFinder() const { return mshowInFinder; }
    iconWell* fileIcon() const { return mfileIcon; }
    kx::ui::Label* fileName() const { return mfileName; }
    // The detail line (its control is named "filePath").
    kx::ui::Label* filePath() const { return mfilePath; }
    kx::ui::Label* fileLocation() const { return mfilePath; }
    TWPushButton* removeItem() const { return mremoveItem; }
    TWConfirmDeletePopover* popover() const { return m_popover.get(); }

    // The entry the row shows; setting it fills name, detail line and icon.
    kx::FileItem file() const { return mfile; }
    void file(const kx::FileItem& item);

    // Set for an alias whose item cannot be found; never cleared.
    bool problem = false;

    // The detail line of an entry: a link's destination as stored, the
    // folder that holds an alias's item ("Not Found: " and the resolved path
    // when there is none), the kind of a plain item.
    static QString locationText(const kx::FileItem& item);

    void updateIcon();
    virtual void confirmDelete();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);
    void showInFinder_Action();
    bool fileIcon_MouseDown();

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    void Event_Open() override;
    void Event_Close() override;
    void Event_updateColors() override;
    bool Event_MouseDown(int x, int y) override;

    static constexpr const char* kSourceFileSet = "com.tarnwell.kestrix4.scriptEditor.sourceFileSet";

private:
    static bool isSymbolicLink(const kx::FileItem& item);
    // Whether the alias (not a link) leads to nothing usable.
    static bool aliasNotFound(const kx::FileItem& item);

    TWPushButton* mshowInFinder = nullptr;
    iconWell* mfileIcon = nullptr;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfilePath = nullptr;
    TWPushButton* mremoveItem = nullptr;
    kx::FileItem mfile;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
};

// The row of a document window's progress list that shows one job record: the
// job's file (icon, name, version and architecture), its state (text, bar,
// wheel, buttons, laid out by updateProgress) and its follow-up actions (the
// action button, the action menu, the file actions). The row holds its record
// strongly; the record reaches the row only through a weak link, so a removed
// row simply stops drawing.
//
// Main thread only. The menu's probes are synchronous on purpose: the menu
// must show the file's current staple and quarantine state. A staple chosen
// there runs as a job in a row of its own below this one.
#pragma once

#include "app/controls/views/TWStackViewItem.h"
#include "shared/bridge/FoundationStructures.h"

#include "platform/core/FileItem.h"

#include "platform/foundation/Ref.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/appkit/NSSharingService.h"

#include <QList>
#include <QString>

#include <memory>

class iconWell;
class kxdProgressItem;
class progressRowWindow;
class TWPushButton;

namespace kx::ui {
class Label;
class MenuItem;
class ProgressBar;
class ProgressWheel;
class PushButton;
class PopupMenu;
}

class progressRow : public TWStackViewItem {
public:
    progressRow();
    ~progressRow() override;

    // ---- controls, in creation (and tab) order ----
    iconWell* iconWell1 = nullptr;
    kx::ui::ProgressWheel* ProgressWheel1 = nullptr;
    kx::ui::Label* itemName = nullptr;
    kx::ui::Label* itemInfo = nullptr;
    kx::ui::PushButton* showInFinder = nullptr;
    kx::ui::Label* progressLabel = nullptr;
    kx::ui::ProgressBar* ProgressBar1 = nullptr;
    TWPushButton* actionButton = nullptr;
    TWPushButton* testInstallerButton = nullptr;
    kx::ui::PushButton* cancelButton = nullptr;
    kx::ui::PopupMenu* actionMenu = nullptr;

    // Tick count (60 a second) of the last single press on the icon.
    double lastMouseClick = 0;
    Foundation::NSPoint lastMousePos{0, 0};
    bool isDragging = false;

    // The bound record; null before binding.
    std::shared_ptr<kxdProgressItem> item() const { return mitem; }
    // Binds the row (once, right after it was inserted into the list).
    virtual void item(const std::shared_ptr<kxdProgressItem>& record);

    virtual void updateFileInformation();
    virtual void updateProgress();
    virtual void moveApplicationToApplicationsFolder();
    // The action pop-up when it was pressed, null for a contextual click.
    virtual void showActionMenu(kx::ui::PopupMenu* menu);
    // The entries of the action menu as they are now (probing the file);
    // null without a record or file.
    std::shared_ptr<kx::ui::MenuItem> actionMenuItems();
    // The menu's first entry that starts the archive's failed step again:
    // "retrySubmission", "checkAgain", or empty when there is none.
    QString retryEntry() const;

    // ---- control handlers ----
    virtual bool iconWell1_MouseDown(int x, int y);
    virtual void iconWell1_MouseDrag(int x, int y);
    virtual void showInFinder_Open();
    virtual void showInFinder_Action();
    virtual bool progressLabel_MouseDown(int x, int y);
    virtual void actionButton_Action(TWPushButton& button);
    virtual void testInstallerButton_Action();
    virtual void cancelButton_Action();
    virtual void cancelButton_Open();
    virtual bool actionMenu_MouseDown(int x, int y);
    virtual void actionMenu_Open();

    bool Event_MouseDown(int x, int y) override;
    void Event_Resized() override;
    void Event_Resizing() override;
    void Event_updateColors() override;

    // The host of the window the row stands in; null outside a registered window.
    std::shared_ptr<progressRowWindow> host() const;

private:
    class Link;

    void updateHeight();
    void rowContextualClick();
    void setQuanrantine(const kx::FileItem& file);
    void errorLayout();
    void endStateLook();
    double measuredHeight(const kx::ui::Label& label) const;
    double measuredLineWidth(const kx::ui::Label& label) const;
    bool fileExists() const;
    void writeLog(const QString& line) const;
    // The menu's actions (menu file).
    void stapleRun(const kx::FileItem& file);
    void removeQuarantine(const kx::FileItem& file);
    void retrySubmission();
    // The status check of an archive whose checks failed several times in a
    // row, asked again with the receipt it has.
    void checkAgain();
    void startSubmission(TWPushButton& button);

    std::shared_ptr<kxdProgressItem> mitem;
    std::shared_ptr<Link> mLink;
    // The press that opened the last contextual menu.
    kx::ns::Ref<kx::ui::NativeEvent> mLastMenuEvent;
    // The sharing services listed by the menu that is open.
    QList<kx::ns::Ref<kx::ui::appkit::NSSharingService>> mSharingServices;
};

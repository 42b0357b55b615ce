// The "Apple Online Services" page: the iCloud services (Cloud Kit, Cloud
// Documents, edited inside the services array itself), the production and
// development container lists, the container and push environments, the
// key-value store, Game Center, and whether the iCloud entitlements are for
// App Store submission only (bit 4 of the code-signing section's "iCloud",
// set when they apply to distribution on the web as well).
//
// Token texts such as "$(bundleID)" are stored unresolved; only the
// development list's "Copy computed container id" resolves them, for the
// clipboard.
//
// Documents edited by hand: the popups find their value ignoring letter
// case; a services value that is not an array shows both boxes cleared, a
// tick replaces it with a new array and a clear leaves it alone; elements
// that are not strings are kept and ignored.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "app/pages/rows/stringListHandlers.h"

#include <memory>

class NSArrayStringListForAqua;
class TWCheckBox;
class TWGroupBox;
class TWPopupMenu;

namespace kx::ui {
class Label;
class MenuItem;
class PushButton;
class TabPanel;
}

class cGroupAppleOnlineServices : public controlsHolder {
public:
    cGroupAppleOnlineServices();

    // ---- controls ----
    TWPopupMenu* iCloudStatus() const { return miCloudStatus; }
    TWCheckBox* appStoreOnly() const { return mappStoreOnly; }
    kx::ui::TabPanel* TabPanel1() const { return mTabPanel1; }
    NSArrayStringListForAqua* productionContainers() const { return mproductionContainers; }
    NSArrayStringListForAqua* DevelopmentContainers() const { return mDevelopmentContainers; }
    kx::ui::PushButton* groupAddButton() const { return mgroupAddButton; }
    TWGroupBox* appSandbox() const { return mappSandbox; }
    TWCheckBox* iCloudKit() const { return miCloudKit; }
    TWCheckBox* iCloudDocs() const { return miCloudDocs; }
    TWCheckBox* kvs() const { return mkvs; }
    TWCheckBox* gameCenter() const { return mgameCenter; }
    kx::ui::Label* Label1() const { return mLabel1; }
    TWPopupMenu* apn() const { return mapn; }

    // ---- handlers ----
    virtual void iCloudKit_Action();
    virtual void iCloudDocs_Action();
    virtual void groupAddButton_Action();
    virtual void DevelopmentContainers_customizeContextualMenu(std::shared_ptr<kx::ui::MenuItem>& menu);
    virtual bool DevelopmentContainers_processSelectedContextualMenuItem(kx::ui::MenuItem* item);

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();
    // A service box's change: its word appended or every copy removed.
    void serviceChanged(TWCheckBox& box);

    TWPopupMenu* miCloudStatus = nullptr;
    TWCheckBox* mappStoreOnly = nullptr;
    kx::ui::TabPanel* mTabPanel1 = nullptr;
    NSArrayStringListForAqua* mproductionContainers = nullptr;
    NSArrayStringListForAqua* mDevelopmentContainers = nullptr;
    kx::ui::PushButton* mgroupAddButton = nullptr;
    TWGroupBox* mappSandbox = nullptr;
    TWCheckBox* miCloudKit = nullptr;
    TWCheckBox* miCloudDocs = nullptr;
    TWCheckBox* mkvs = nullptr;
    TWCheckBox* mgameCenter = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    TWPopupMenu* mapn = nullptr;
    std::unique_ptr<stringListHandlers> m_productionHandlers;
    std::unique_ptr<stringListHandlers> m_developmentHandlers;
};

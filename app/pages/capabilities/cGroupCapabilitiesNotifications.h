// The "Default Notification Style" settings page: the default alert style of
// the application's notifications, stored as "none", "banner" or "alert"
// under NSUserNotificationAlertStyle in the document's Info.plist overrides.
// Every press on a choice is stored, also on the one already chosen; the
// page never removes the key. A document without the key shows Banners,
// which is what the system does without it.
#pragma once

#include "app/pages/base/controlsHolder.h"

class notificationTypeSelector;
class TWGroupBox;

class cGroupCapabilitiesNotifications : public controlsHolder {
public:
    cGroupCapabilitiesNotifications();

    // ---- controls ----
    TWGroupBox* general() const { return mgeneral; }
    notificationTypeSelector* typeSelector() const { return mtypeSelector; }

    // ---- handlers ----
    virtual void typeSelector_valueChanged();

    void Event_pageOpen() override;
    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    // Centres the picker in the box (the picker keeps its width).
    void Event_updateLayout() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    TWGroupBox* mgeneral = nullptr;
    notificationTypeSelector* mtypeSelector = nullptr;
};

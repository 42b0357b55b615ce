// The four buttons that open the developer account site's lists
// (identifiers, devices, certificates, profiles) in the default browser, so
// the user can make or mend what a profile needs. The page reads and writes
// nothing of the document; what opening an address gives is not looked at.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <QString>

namespace kx::ui {
class Label;
class PushButton;
}

class cGroupProvisioningManage : public controlsHolder {
public:
    cGroupProvisioningManage();

    // The secure address of a list page: the account site's host, then `path`.
    static QString accountPage(const QString& path);

    kx::ui::PushButton* manageIdentifiers() const { return mmanageIdentifiers; }
    kx::ui::PushButton* manageDevices() const { return mmanageDevices; }
    kx::ui::PushButton* manageProfiles() const { return mmanageProfiles; }
    kx::ui::Label* Label1() const { return mLabel1; }
    kx::ui::PushButton* manageCertificates() const { return mmanageCertificates; }

    virtual void manageIdentifiers_Action();
    virtual void manageDevices_Action();
    virtual void manageProfiles_Action();
    virtual void manageCertificates_Action();

    void Event_pageOpen() override;

private:
    kx::ui::PushButton* mmanageIdentifiers = nullptr;
    kx::ui::PushButton* mmanageDevices = nullptr;
    kx::ui::PushButton* mmanageProfiles = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    kx::ui::PushButton* mmanageCertificates = nullptr;
};

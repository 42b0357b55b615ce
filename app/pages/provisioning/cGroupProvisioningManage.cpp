#include "app/pages/provisioning/cGroupProvisioningManage.h"

#include "app/pages/base/placedControl.h"

#include "app/core/services/ShellSettings.h"

#include "platform/system/Workspace.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

using pageLayout::placed;

namespace {

// Made in keyboard-focus order (Identifiers, Devices, Profiles,
// Certificates); placed left to right as Identifiers, Devices,
// Certificates, Profiles.
kx::ui::PushButton* button(kx::ui::Control& page, const char* name, const char* caption, int left)
{
    auto* made = placed<kx::ui::PushButton>(page, name, left, 20, 100, 20);
    made->setCaption(QString::fromLatin1(caption));
    made->setLocks(true, true, false, false);
    return made;
}

} // namespace

cGroupProvisioningManage::cGroupProvisioningManage()
{
    setFrame(0, 0, 578, 60);

    mLabel1 = placed<kx::ui::Label>(*this, "Label1", 20, 20, 100, 20);
    mLabel1->setText(QStringLiteral("Manage"));
    mLabel1->setLocks(true, true, false, false);

    mmanageIdentifiers = button(*this, "manageIdentifiers", "Identifiers...", 128);
    mmanageDevices = button(*this, "manageDevices", "Devices...", 236);
    mmanageProfiles = button(*this, "manageProfiles", "Profiles...", 452);
    mmanageCertificates = button(*this, "manageCertificates", "Certificates...", 344);

    mmanageIdentifiers->Action.attach([this](kx::ui::Control&) { manageIdentifiers_Action(); });
    mmanageDevices->Action.attach([this](kx::ui::Control&) { manageDevices_Action(); });
    mmanageProfiles->Action.attach([this](kx::ui::Control&) { manageProfiles_Action(); });
    mmanageCertificates->Action.attach([this](kx::ui::Control&) { manageCertificates_Action(); });
}

QString cGroupProvisioningManage::accountPage(const QString& path)
{
    return QStringLiteral("https://") + shell::settings::kDeveloperAccountHost + path;
}

void cGroupProvisioningManage::Event_pageOpen()
{
    identifier = QStringLiteral("accessProvisionProfilesManager");
}

void cGroupProvisioningManage::manageIdentifiers_Action()
{
    (void)kx::system::workspace::open(accountPage(QStringLiteral("/account/resources/identifiers/list")));
}

void cGroupProvisioningManage::manageDevices_Action()
{
    (void)kx::system::workspace::open(accountPage(QStringLiteral("/account/resources/devices/list")));
}

void cGroupProvisioningManage::manageProfiles_Action()
{
    (void)kx::system::workspace::open(accountPage(QStringLiteral("/account/resources/profiles/list")));
}

void cGroupProvisioningManage::manageCertificates_Action()
{
    (void)kx::system::workspace::open(accountPage(QStringLiteral("/account/resources/certificates/list")));
}

/*
 * Lays out a caption and four buttons that each open one list of the developer account site
 * through the system workspace. Each action handler hands its own path to accountPage, which puts
 * the scheme and the configured host in front, so the host is chosen in one place.
 */
#include "app/pages/provisioning/cGroupProvisioningManage.h"

#include "app/pages/base/pageRows.h"

#include "app/core/services/ShellSettings.h"

#include "platform/system/Workspace.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

cGroupProvisioningManage::cGroupProvisioningManage()
{
    // The buttons are 100 wide and step by 108 (128, 236, 344, 452), so the last ends at 552.
    // Reordering rows changes the focus order but not the look; changing a left value does the
    // reverse.
    setFrame(0, 0, 578, 60);

    using P = cGroupProvisioningManage;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Made in keyboard-focus order (Identifiers, Devices, Profiles,
    // Certificates); placed left to right as Identifiers, Devices,
    // Certificates, Profiles.
    const pageRows::Rows<P> rows = {
        pageRows::control({.name = "Label1", .left = 20, .top = 20, .width = 100, .height = 20}, &P::mLabel1, "Manage"),
        pageRows::button({.name = "manageIdentifiers", .left = 128, .top = 20, .width = 100, .height = 20}, &P::mmanageIdentifiers,
                         "Identifiers...", &P::manageIdentifiers_Action),
        pageRows::button({.name = "manageDevices", .left = 236, .top = 20, .width = 100, .height = 20}, &P::mmanageDevices,
                         "Devices...", &P::manageDevices_Action),
        pageRows::button({.name = "manageProfiles", .left = 452, .top = 20, .width = 100, .height = 20}, &P::mmanageProfiles,
                         "Profiles...", &P::manageProfiles_Action),
        pageRows::button({.name = "manageCertificates", .left = 344, .top = 20, .width = 100, .height = 20}, &P::mmanageCertificates,
                         "Certificates...", &P::manageCertificates_Action),
    };
    pageRows::build(*this, "cGroupProvisioningManage", rows);
}

// Joins the parts as they are and adds no slash, so the path must begin with one, as the paths of
// the four handlers do.
QString cGroupProvisioningManage::accountPage(const QString& path)
{
    return QStringLiteral("https://") + shell::settings::kDeveloperAccountHost + path;
}

void cGroupProvisioningManage::Event_pageOpen()
{
    identifier = QStringLiteral("accessProvisionProfilesManager");
}

// The button's row holds a pointer to this virtual method, so a click runs a subclass's override
// if there is one. The same goes for the other three.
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

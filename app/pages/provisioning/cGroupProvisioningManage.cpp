#include "app/pages/provisioning/cGroupProvisioningManage.h"

#include "app/pages/base/pageRows.h"

#include "app/core/services/ShellSettings.h"

#include "platform/system/Workspace.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

cGroupProvisioningManage::cGroupProvisioningManage()
{
    setFrame(0, 0, 578, 60);

    using P = cGroupProvisioningManage;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const auto button = [](const char* name, const char* caption, int left, kx::ui::PushButton* P::*member,
                           void (P::*action)()) {
        return pageRows::Row<P>{.control = {.name = name, .left = left, .top = 20, .width = 100, .height = 20,
                                            .make = make<kx::ui::PushButton>(),
                                            .handlers = [member, action](P& p, Control& c) {
                                                p.*member = &as<kx::ui::PushButton>(c);
                                                (p.*member)->Action.attach([&p, action](Control&) { (p.*action)(); });
                                            }},
                                .label = caption};
    };
    // Made in keyboard-focus order (Identifiers, Devices, Profiles,
    // Certificates); placed left to right as Identifiers, Devices,
    // Certificates, Profiles.
    const pageRows::Rows<P> rows = {
        {.control = {.name = "Label1", .left = 20, .top = 20, .width = 100, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mLabel1 = &as<kx::ui::Label>(c); }},
         .label = "Manage"},
        button("manageIdentifiers", "Identifiers...", 128, &P::mmanageIdentifiers, &P::manageIdentifiers_Action),
        button("manageDevices", "Devices...", 236, &P::mmanageDevices, &P::manageDevices_Action),
        button("manageProfiles", "Profiles...", 452, &P::mmanageProfiles, &P::manageProfiles_Action),
        button("manageCertificates", "Certificates...", 344, &P::mmanageCertificates, &P::manageCertificates_Action),
    };
    pageRows::build(*this, "cGroupProvisioningManage", rows);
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

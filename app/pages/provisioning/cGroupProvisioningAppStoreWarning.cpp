/*
 * Shows an information icon beside a wrapped paragraph and keeps both in step with two display
 * preferences. The constructor only places the controls, with the paragraph still holding its raw
 * placeholder; Event_pageOpen then fills them through updateIcon and subscribes to the preference
 * messages. A later message of either name runs updateIcon again, which works from the template
 * and the current settings, so no earlier text has to be remembered.
 */
#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"

#include "app/pages/base/pageRows.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/icons.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/LetterCase.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeImageView.h"
#include "platform/ui/controls/Label.h"

namespace {

const QString kFullColorIcons = QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey");
// Feeds both the label's first text and kTemplate. The placeholder must stay spelled exactly as
// updateIcon searches for it, or the tag itself would be shown to the user.
constexpr const char* kAppStoreWarningTemplate =
    "When enabling functionality that requires a Provisioning Profile, use the <channelName/> "
    "channel for testing Mac App Store apps before submission.";

} // namespace

QString cGroupProvisioningAppStoreWarning::kTemplate()
{
    return QString::fromUtf8(kAppStoreWarningTemplate);
}

cGroupProvisioningAppStoreWarning::cGroupProvisioningAppStoreWarning()
{
    setFrame(0, 0, 578, 50);

    using P = cGroupProvisioningAppStoreWarning;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const pageRows::Rows<P> rows = {
        {.control = {.name = "icon", .left = 20, .top = 8, .width = 20, .height = 20,
                     .make = make<iconWell>(),
                     .handlers = [](P& p, Control& c) {
                         p.micon = &as<iconWell>(c);
                         // Goes through the virtual icon_Open, so an override in a subclass is
                         // what runs.
                         p.micon->Open.attach([&p](iconWell&) { p.icon_Open(); });
                     }}},
        {.control = {.name = "Label1", .left = 48, .top = 8, .width = 510, .height = 41, .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mLabel1 = &as<kx::ui::Label>(c);
                         p.mLabel1->setMultiline(true);
                     }},
         .label = kAppStoreWarningTemplate},
    };
    pageRows::build(*this, "cGroupProvisioningAppStoreWarning", rows);
}

void cGroupProvisioningAppStoreWarning::icon_Open()
{
    // No scaling: the prepared 16-point image is drawn at its own size.
    kx::ui::appkit::installImageViewMessages();
    kx::ns::sendMessage(micon->handle(), "setImageScaling:", {2});
}

void cGroupProvisioningAppStoreWarning::Event_pageOpen()
{
    identifier = QStringLiteral("provisionProfilesAppStoreWarning");
    updateIcon();
    twNotificationCenter::listen(this, {kFullColorIcons, channelDisplayInfo::kUseAppleNamesChanged});
}

void cGroupProvisioningAppStoreWarning::updateIcon()
{
    kx::ns::Object* info = icons::infoIcon();
    // Without an information image the well is given null, and the scaling call is skipped.
    micon->setNSImage(info ? AppKit::NSImage_scaleAndPadToSize(info, 16, 16) : nullptr);
    // Starts from the template and not from the label: once the name is filled in, the label has
    // no placeholder left, and a later change of wording would find nothing to replace.
    QString text = kTemplate();
    text.replace(QStringLiteral("<channelName/>"), kestrixDocument::channelDisplayName(8));
    mLabel1->setText(text);
}

void cGroupProvisioningAppStoreWarning::notificationReceived(const QString& name, const kx::Variant& value,
                                                             const kx::Variant& sender)
{
    controlsHolder::notificationReceived(name, value, sender);
    // Either preference refreshes icon and text together.
    if (Tarnkit::sameText(name, kFullColorIcons) || Tarnkit::sameText(name, channelDisplayInfo::kUseAppleNamesChanged))
        updateIcon();
}

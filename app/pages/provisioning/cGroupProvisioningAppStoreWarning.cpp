#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"

#include "app/pages/base/placedControl.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/icons.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/LetterCase.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeImageView.h"
#include "platform/ui/controls/Label.h"

using pageLayout::placed;

namespace {

const QString kFullColorIcons = QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey");

} // namespace

QString cGroupProvisioningAppStoreWarning::kTemplate()
{
    return QStringLiteral("When enabling functionality that requires a Provisioning Profile, use the <channelName/> "
                          "channel for testing Mac App Store apps before submission.");
}

cGroupProvisioningAppStoreWarning::cGroupProvisioningAppStoreWarning()
{
    setFrame(0, 0, 578, 50);

    micon = placed<iconWell>(*this, "icon", 20, 8, 20, 20);
    micon->setLocks(true, true, false, false);
    micon->Open.attach([this](iconWell&) { icon_Open(); });

    mLabel1 = placed<kx::ui::Label>(*this, "Label1", 48, 8, 510, 41);
    mLabel1->setLocks(true, true, true, false);
    mLabel1->setMultiline(true);
    mLabel1->setText(kTemplate());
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
    micon->setNSImage(info ? AppKit::NSImage_scaleAndPadToSize(info, 16, 16) : nullptr);
    QString text = kTemplate();
    text.replace(QStringLiteral("<channelName/>"), kestrixDocument::channelDisplayName(8));
    mLabel1->setText(text);
}

void cGroupProvisioningAppStoreWarning::notificationReceived(const QString& name, const kx::Variant& value,
                                                             const kx::Variant& sender)
{
    controlsHolder::notificationReceived(name, value, sender);
    if (Tarnkit::sameText(name, kFullColorIcons) || Tarnkit::sameText(name, channelDisplayInfo::kUseAppleNamesChanged))
        updateIcon();
}

#include "app/pages/provisioning/cGroupProvisioningProfile.h"

#include "app/pages/base/sectionTitle.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Label.h"

cGroupProvisioningProfile::cGroupProvisioningProfile()
{
    msectionTitle = sectionTitle::add(*this, QStringLiteral("accessProvisionProfiles"), QStringLiteral("Provisioning Profile"));
}

void cGroupProvisioningProfile::customize(std::int64_t channel)
{
    mchannel = channel;
    updateChannelInformation();
}

void cGroupProvisioningProfile::updateChannelInformation()
{
    msectionTitle->setText(kestrixDocument::channelDisplayName(mchannel));
}

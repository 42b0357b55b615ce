// The provisioning profile of one distribution channel (1 website, 2 App
// Store, 8 internal release) and the switch that says whether that channel
// embeds it. The window makes one page per channel and gives it its channel
// with customize before appending it; the page never follows the document's
// own channel.
//
// The page answers its well: an accepted profile is stored for the channel
// (a store that fails is told, and the well keeps showing the file), a
// removal clears it, the page adds its checks (platform, team, channel by
// the first certificate's kind) and asks before a profile with a problem is
// taken. While the page is filled it asks nothing and writes nothing.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "shared/signing/SecCertificate.h"

#include <QList>
#include <QString>

#include <cstdint>

class iconWell;
class provisioningProfileObject;
class TWProvisionProfileWell;
class TWSwitch;

namespace kx::ui {
class Label;
}

class cGroupProvisioningProfile : public controlsHolder {
public:
    cGroupProvisioningProfile();

    // Records the channel the page serves and shows its name and icon.
    virtual void customize(std::int64_t channel);
    // Title: the channel's long name; icon: the channel's (other values keep it).
    virtual void updateChannelInformation();
    // The channel a profile was made for, told by its first developer
    // certificate's kind; -1 when it cannot be told.
    virtual std::int64_t profileChannel(provisioningProfileObject& profile);

    std::int64_t channel() const { return mchannel; }

    // ---- controls ----
    kx::ui::Label* sectionTitle() const;
    iconWell* sectionIcon() const;
    TWSwitch* TWSwitch1() const { return mTWSwitch1; }
    TWProvisionProfileWell* TWProvisionProfileWell1() const { return mTWProvisionProfileWell1; }

    // ---- handlers ----
    // The switch's Action is its bound row's (handler "TWSwitch1_Action").
    virtual void TWProvisionProfileWell1_changed();
    // True refuses the profile.
    virtual bool TWProvisionProfileWell1_rejectProfile(provisioningProfileObject& profile, QString& reason);
    virtual void TWProvisionProfileWell1_removeProfile();
    // The page's problem with a profile that passed the well's checks; empty when none.
    virtual QString TWProvisionProfileWell1_performAdditionalChecksOnProfile(
        provisioningProfileObject* profile, const QList<Security::SecCertificateRef>& certificates);

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

private:
    void layOut();

    std::int64_t mchannel = 0;
    TWSwitch* mTWSwitch1 = nullptr;
    TWProvisionProfileWell* mTWProvisionProfileWell1 = nullptr;
};

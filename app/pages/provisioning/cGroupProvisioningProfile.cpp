/*
 * Shows and edits the provisioning profile of one channel through a profile well and a switch. The
 * constructor builds the controls, customize then sets mchannel, and that number steers the rest:
 * the switch's bit, the stored profile, the heading and the certificate check. The well calls back
 * into the page for extra checks, for the user's consent to a doubtful profile, and to store or
 * remove one. The updating flag silences storing and asking while the page itself puts a profile
 * into the well.
 */
#include "app/pages/provisioning/cGroupProvisioningProfile.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/provisioning/TWProvisionProfileWell.h"

#include "app/controls/small/TWSwitch.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdProvisionProfiles.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

using pageBinding::Rule;
using pageBinding::Target;

namespace {

const QString kProfileFullColorIcons = QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey");
// Carries as its value the document whose channel changed, which notificationReceived compares
// with the page's own.
const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");

// The rows in layOut are placed against this size: the well spans 20 to 558 across and ends at 49
// + 84 = 133, just inside the height.
constexpr int kDesignWidth = 578;
constexpr int kDesignHeight = 136;

} // namespace

cGroupProvisioningProfile::cGroupProvisioningProfile()
{
    // Runs while mchannel is still 0. That works because the lambdas made in layOut read mchannel
    // when they are called, not when they are created.
    layOut();
}

// The title and icon belong to the frame and not to the rows, so both accessors give null until
// layOut has made it.
kx::ui::Label* cGroupProvisioningProfile::sectionTitle() const
{
    return madeFrame() ? madeFrame()->sectionTitle() : nullptr;
}

iconWell* cGroupProvisioningProfile::sectionIcon() const
{
    return madeFrame() ? madeFrame()->sectionIcon() : nullptr;
}

void cGroupProvisioningProfile::layOut()
{
    // The three pages share one collapsed record and never collapse.
    pageFrame& made = makeFrame({.title = QStringLiteral("Provisioning Profile"),
                                 .identifier = QStringLiteral("accessProvisionProfiles"),
                                 .width = kDesignWidth,
                                 .height = kDesignHeight,
                                 .collapsible = false});
    TWGroupBox& body = *made.body();
    // The well's row names its parent by this string, so the two must match.
    body.setName(QStringLiteral("general"));

    // The switch is this page's channel bit of useProfilesWithChannels: the
    // accessor shows the bit as 1 or nothing and sets or clears only it, so
    // the other channels' bits keep their values.
    const Target channelBit = Target::accessor(
        QStringLiteral("useProfilesWithChannels"),
        [this](kestrixDocument& document) {
            // A document without profiles reads as off, the same as a clear bit.
            if (!document.profiles)
                return kx::Variant();
            return Tarnkit::hasBitSet(quint64(document.profiles->useProfilesWithChannels), quint64(mchannel))
                       ? kx::Variant(qint64(1))
                       : kx::Variant();
        },
        [this](kestrixDocument& document, const kx::Variant& value) {
            // Reading gets by without profiles, but a write has nowhere to go, so it throws
            // instead of losing the change silently.
            if (!document.profiles)
                throw kx::NilObjectException(QStringLiteral("cGroupProvisioningProfile: the document has no profiles"));
            // Only nil clears the bit. Any other value sets it, even a zero, so "off" has to
            // arrive here as nil.
            document.profiles->useProfilesWithChannels = qint64(
                Tarnkit::setBit(quint64(document.profiles->useProfilesWithChannels), quint64(mchannel), !value.isNil()));
        });

    using P = cGroupProvisioningProfile;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const pageRows::Rows<P> rows = {
        // Under the title row across the body (page coordinates, as every
        // control of the page is placed).
        {.control = {.name = "TWProvisionProfileWell1", .parent = "general", .left = 20, .top = 49, .width = 538,
                     .height = 84, .lockRight = true,
                     .make = make<TWProvisionProfileWell>(),
                     .handlers = [](P& p, Control& c) {
                         p.mTWProvisionProfileWell1 = &as<TWProvisionProfileWell>(c);
                         // The lambdas attached to the well hold the page by reference, so they
                         // must not be called after the page is gone.
                         p.mTWProvisionProfileWell1->changed.attach(
                             [&p](TWProvisionProfileWell&) { p.TWProvisionProfileWell1_changed(); });
                         p.mTWProvisionProfileWell1->rejectProfile.attach(
                             [&p](TWProvisionProfileWell&, provisioningProfileObject& profile, QString& reason) {
                                 return p.TWProvisionProfileWell1_rejectProfile(profile, reason);
                             });
                         p.mTWProvisionProfileWell1->removeProfile.attach(
                             [&p](TWProvisionProfileWell&) { p.TWProvisionProfileWell1_removeProfile(); });
                         p.mTWProvisionProfileWell1->performAdditionalChecksOnProfile.attach(
                             [&p](TWProvisionProfileWell&, provisioningProfileObject& profile,
                                  const QList<Security::SecCertificateRef>& certificates) {
                                 return p.TWProvisionProfileWell1_performAdditionalChecksOnProfile(&profile, certificates);
                             });
                     }}},
        pageRows::control({.name = "TWSwitch1", .left = 520, .top = 20, .width = 38, .height = 25, .lockLeft = false,
                           .lockRight = true},
                          &P::mTWSwitch1, nullptr, "Use a Provisioning Profile for the current channel.")
            .bound({.target = channelBit, .rule = Rule::bits(1), .handler = QStringLiteral("TWSwitch1_Action")}),
        // The stored copy, or none; the error text is not shown. The well
        // reads and checks the file again at every fill (a new reference),
        // and its events do nothing while the page is updating.
        {.step = [this](kestrixDocument& document) {
             QString error;
             // A document without profiles hands the well a null file, just as a channel with
             // nothing stored is meant to.
             const kx::FileItem stored =
                 document.profiles ? document.profiles->profileForChannel(mchannel, error) : kx::FileItem();
             mTWProvisionProfileWell1->profileFileFromNewReference(stored);
         }},
    };
    pageRows::build(*this, "cGroupProvisioningProfile", rows);
}

// Call this before the page is filled, because the switch and well rows read mchannel. It renews
// only the title and icon: on a page already filled, the switch and the well would go on showing
// the previous channel until the next fill.
void cGroupProvisioningProfile::customize(std::int64_t channel)
{
    mchannel = channel;
    updateChannelInformation();
}

void cGroupProvisioningProfile::updateChannelInformation()
{
    sectionTitle()->setText(kestrixDocument::channelDisplayName(mchannel));
    kx::ns::Object* icon = nullptr;
    // An unlisted channel returns before setNSImage, since falling through would pass on the
    // initial null. The title has already been changed by then.
    switch (mchannel) {
    case 1:
        icon = channelDisplayInfo::websiteChannelIcon();
        break;
    case 2:
        icon = channelDisplayInfo::appStoreChannelIcon();
        break;
    case 8:
        icon = channelDisplayInfo::developerChannelIcon();
        break;
    default:
        return;
    }
    sectionIcon()->setNSImage(icon);
}

// Judges by the short name of the first certificate alone. For example "Developer ID Application"
// gives 1, "3rd Party Mac Developer Application" gives 2 and "Mac Developer" gives 8.
std::int64_t cGroupProvisioningProfile::profileChannel(provisioningProfileObject& profile)
{
    const QList<Security::SecCertificateRef> certificates = profile.certificates();
    // The first entry may itself be null, so it is tested before shortName is called on it.
    if (certificates.isEmpty() || !certificates.first())
        return -1;
    const QString kind = certificates.first()->shortName();
    if (Tarnkit::sameText(kind, QStringLiteral("Developer ID Application")))
        return 1;
    // Development and distribution certificates each go by a newer and an older name, and profiles
    // may carry either.
    if (Tarnkit::sameText(kind, QStringLiteral("Apple Development")) || Tarnkit::sameText(kind, QStringLiteral("Mac Developer")))
        return 8;
    if (Tarnkit::sameText(kind, QStringLiteral("Apple Distribution")) ||
        Tarnkit::sameText(kind, QStringLiteral("3rd Party Mac Developer Application")))
        return 2;
    return -1;
}

// ---- opening and the bus ----

void cGroupProvisioningProfile::Event_pageOpen()
{
    // The same string that layOut gives the frame; keep the two equal.
    identifier = QStringLiteral("accessProvisionProfiles");
    twNotificationCenter::listen(this, {kProfileFullColorIcons, channelDisplayInfo::kUseAppleNamesChanged, kChannelChanged});
}

void cGroupProvisioningProfile::Event_collapsedChanged(bool collapsed)
{
    // The stack view records the state under the identifier; nothing else.
    controlsHolder::Event_collapsedChanged(collapsed);
}

void cGroupProvisioningProfile::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    controlsHolder::notificationReceived(name, value, sender);
    // These preferences touch only the heading, so the profile is not checked again for them.
    if (Tarnkit::sameText(name, kProfileFullColorIcons) || Tarnkit::sameText(name, channelDisplayInfo::kUseAppleNamesChanged)) {
        updateChannelInformation();
        return;
    }
    if (Tarnkit::sameText(name, kChannelChanged)) {
        // Only this window's document: another window's change is not ours.
        if (!scriptEditor())
            return;
        const std::shared_ptr<kestrixDocument> owner = document();
        // The owner is tested first because two null pointers compare equal: a message without a
        // document would otherwise match a page without one.
        if (owner && value.toObject<kestrixDocument>() == owner)
            mTWProvisionProfileWell1->recheckProfile();
    }
}

// ---- the well ----

void cGroupProvisioningProfile::TWProvisionProfileWell1_changed()
{
    // A fill sets the well too. Without this return, a file just read from the document would be
    // stored straight back into it.
    if (updating)
        return;
    const kx::FileItem file = mTWProvisionProfileWell1->profileFile();
    // An emptied well is not treated as a removal; TWProvisionProfileWell1_removeProfile does that
    // work and then empties the well itself.
    if (file.isNull())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    QString error;
    // Each pointer is tested before the next is followed. If the document or its profiles are
    // absent, nothing fills the error, and the message is shown with an empty detail text.
    if (!owner || !owner->profiles || !owner->profiles->setProfileForChannel(file, mchannel, error)) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to use the profile \"") + Tarnkit::nameWithoutExtension(file) +
                                 QStringLiteral("\"."),
                             error, QStringLiteral("cGroupProvisioningProfile.TWProvisionProfileWell1.changed"), file);
        // The well shows what the channel uses: the profile it had before,
        // or none, never the one that was refused. Nothing is asked or
        // stored again on the way back.
        QString ignored;
        const kx::FileItem stored =
            owner && owner->profiles ? owner->profiles->profileForChannel(mchannel, ignored) : kx::FileItem();
        // While the flag is up, changed and rejectProfile return at their first test, so a failed
        // store can't lead back into this method. Afterwards the flag gets its earlier value back.
        const bool wasUpdating = updating;
        updating = true;
        mTWProvisionProfileWell1->profileFileFromNewReference(stored);
        updating = wasUpdating;
    }
}

bool cGroupProvisioningProfile::TWProvisionProfileWell1_rejectProfile(provisioningProfileObject& profile, QString& reason)
{
    // An empty reason means there is nothing to ask about. During a fill the profile comes from
    // the document, so it is let through without a dialog.
    if (updating || reason.isEmpty())
        return false;
    kx::MessageDialog dialog;
    dialog.icon = kx::MessageDialog::Icon::Caution;
    dialog.message = QStringLiteral("Sure you want to use profile \"") + profile.name() + QStringLiteral("\"?");
    dialog.explanation = reason;
    dialog.actionButton = {QStringLiteral("Try anyway"), true};
    dialog.cancelButton = {QStringLiteral("Cancel"), true};
    kx::ui::Window* window = mTWProvisionProfileWell1->trueWindow();
    // Only Cancel gives true and so refuses the profile; "Try anyway" lets it through.
    return kx::ui::Interaction::current()->showMessageDialog(dialog, window ? window->widget() : nullptr) ==
           kx::MessageDialog::Button::Cancel;
}

void cGroupProvisioningProfile::TWProvisionProfileWell1_removeProfile()
{
    const std::shared_ptr<kestrixDocument> owner = document();
    QString error;
    // The document is changed first and the well emptied only after that succeeds, so on failure
    // the well goes on showing its profile.
    if (!owner || !owner->profiles || !owner->profiles->removeProfileForChannel(mchannel, error)) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to remove the current profile"), error,
                             QStringLiteral("cGroupProvisioningProfile.TWProvisionProfileWell1.removeProfile"));
        return;
    }
    mTWProvisionProfileWell1->profileFile(kx::FileItem());
}

// The tests run in order and the first problem found is the answer, so later ones may rely on what
// earlier ones have ruled out. The certificate list is not used, as profileChannel reads the
// certificates from the profile.
QString cGroupProvisioningProfile::TWProvisionProfileWell1_performAdditionalChecksOnProfile(
    provisioningProfileObject* profile, const QList<Security::SecCertificateRef>&)
{
    if (!profile)
        return QStringLiteral("Unable to read the profile data");
    const QStringList platforms = profile->platforms();
    bool forMac = false;
    // One "OSX" entry is enough: with iOS and OSX listed, forMac becomes true and stays so.
    for (const QString& platform : platforms)
        forMac = forMac || Tarnkit::sameText(platform, QStringLiteral("OSX"));
    // Must come before the test that reads the extension from this file.
    if (profile->file.isNull())
        return QStringLiteral("Unable to read the profile's data file");

    // A gap anywhere from document to signing to team ends in a null team, so one message covers
    // all three cases.
    const std::shared_ptr<kestrixDocument> owner = document();
    const std::shared_ptr<kxdCodeSigning> signing = owner ? owner->codesigning() : nullptr;
    const std::shared_ptr<DocumentSigningTeam> team = signing ? signing->team() : nullptr;
    if (!team)
        return QStringLiteral("Unable to check the profile code signing certificate, please ensure a code signing "
                              "identity has been selected in the Kestrix window.");
    // The extension alone is enough to object, even when the platforms include OSX. The message
    // lists every platform found, joined as in "iOS, OSX".
    if (Tarnkit::sameText(Tarnkit::nameExtension(profile->file), QStringLiteral("mobileprovision")) || !forMac)
        return QStringLiteral("Profile may not be for Mac, ") + platforms.join(QStringLiteral(", "));
    if (!Tarnkit::sameText(profile->teamIdentifier(), team->ID()))
        return QStringLiteral("Profile may be for a different code signing team");
    // On the page for channel 2, a profile whose first certificate is "Apple Development" gives 8,
    // so the text names channel 8. A kind that can't be told gives -1, which equals none of the
    // channels 1, 2 and 8 and is reported as well.
    const std::int64_t made = profileChannel(*profile);
    if (made != mchannel)
        return QStringLiteral("Profile appears to be for \"") + kestrixDocument::channelDisplayName(made) +
               QStringLiteral("\".");
    return QString();
}

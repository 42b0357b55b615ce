// The row "provisionProfile": the channel's provisioning profile as the wrap
// would embed it. The file must be there and readable; the profile is then
// judged rule by rule (platform, expiry, bundle identifier, certificate,
// entitlements, devices), each problem a message of its own and the rules
// that pass gathered into one passed line. The profile read is kept for the
// entitlement checks of the next row, also when a rule failed.
//
// Bundle identifiers are compared as they are: a wildcard profile ("*") never
// matches, and draws the caution that names the asterisk.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"

#include <QStringList>

// Judges the provisioning profile of the document's channel in two stages. Trouble with getting
// the file, or with the bundle's property list, ends the check at once, while a rule that fails
// posts its own error and lets the next rule run. The texts of the rules that pass collect in a
// local list that is posted only at the very end, so an early return drops them. The check reads
// bundlePlist and appSigningIdentity, which have to be filled in beforehand, and leaves what it
// read in the profile member.
void kx4CheckingThread::checkProvisionProfile()
{
    const QString function = QStringLiteral("kx4CheckingThread.checkProvisionProfile");
    // Dropped before anything can return, so that a failure below leaves no profile at all rather
    // than the one of an earlier call.
    profile.reset();
    QStringList passed;

    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdProvisionProfiles> profiles = checked ? checked->profiles : nullptr;
    if (!profiles)
        throw kx::NilObjectException(QStringLiteral("The document has no provisioning profiles."));
    const qint64 channel = qint64(checked->channel());

    // ---- the file ----
    QString error;
    // Only the answer "failed" ends the check here. With any other answer the file is asked for,
    // and a channel that yields none is caught by the null test below.
    if (profiles->willInstallProfileForChannel(channel, error) == kxdProvisionProfiles::failed) {
        log(function,
            QStringLiteral("willInstallProfileForChannel returned the error \"") + error + QStringLiteral("\"."));
        addError(QStringLiteral("Failed basic check"), error, FindingLevel::stop, function);
        return;
    }
    // One text serves several calls in turn. It is emptied before each further one, so that a
    // message left by an earlier call cannot be shown as the reason for a later failure.
    error.clear();
    const kx::FileItem file = profiles->profileForChannel(channel, error);
    if (file.isNull()) {
        log(function, QStringLiteral("Failed to get Profile file \"") + error + QStringLiteral("\"."));
        addError(QStringLiteral("Failed to get Profile file"), error, FindingLevel::stop, function);
        return;
    }
    const QString path = file.nativePath();
    // Existence is tested before readability, so that a missing file is reported as missing and
    // does not send the user looking at permissions.
    if (!file.exists()) {
        log(function, QStringLiteral("Profile File doesn't exist \"") + path + QStringLiteral("\"."));
        addError(QStringLiteral("Profile File doesn't exist"), path, FindingLevel::stop, function);
        return;
    }
    if (!file.isReadable()) {
        log(function, QStringLiteral("Profile file cannot be read, please check permissions \"") + path
                          + QStringLiteral("\"."));
        addError(QStringLiteral("Profile file cannot be read, please check permissions"), path, FindingLevel::stop,
                 function);
        return;
    }
    error.clear();
    profile = provisioningProfileObject::createWithFile(file, error);
    // Past this test the member stays set: nothing below clears it, not even the two returns over
    // the bundle's property list.
    if (!profile) {
        log(function, QStringLiteral("Error reading Profile file \"") + error + QStringLiteral("\"."));
        addError(QStringLiteral("Error reading Profile file "), error, FindingLevel::stop, function);
        return;
    }
    const QString name = profile->name();

    // ---- platform ----
    const QStringList platforms = profile->platforms();
    // One match is enough, so a profile for both iOS and OSX passes. An empty list matches nothing
    // and draws the caution with empty brackets, "supports ()".
    bool forTheMac = false;
    for (const QString& platform : platforms) {
        if (Tarnkit::sameText(platform, QStringLiteral("OSX")))
            forTheMac = true;
        // Reached once for each platform, since the loop does not break off at a match.
        yieldPoint();
    }
    if (forTheMac) {
        passed << QStringLiteral("Supports the Mac");
    } else {
        log(function, QStringLiteral("Profile ") + name + QStringLiteral(" doesn't appear to be for the Mac"));
        addError(QStringLiteral("Profile ") + name + QStringLiteral(" doesn't support Mac"),
                 QStringLiteral("The Provision Profile supports (") + platforms.join(QStringLiteral(", "))
                     + QStringLiteral("), please try to obtain a Mac specific Provisioning Profile instead."),
                 FindingLevel::caution, function);
    }

    // ---- expiry ----
    // Whole seconds on both sides: a profile that ends this very second has
    // not expired yet.
    const std::optional<kx::DateTime> expiry = profile->expirationDate();
    // The integer divisions drop the milliseconds. With an expiry at 10400 ms, a clock at 10900 ms
    // gives 10 > 10, which is false, and the profile passes; at 11000 ms it gives 11 > 10 and the
    // profile has expired.
    if (!expiry) {
        // Nothing to judge it by; the user is asked for a profile that has one.
        addError(QStringLiteral("Profile ") + name + QStringLiteral(" has no expiry date"),
                 QStringLiteral("Please re-issue a new profile"), FindingLevel::caution, function);
    } else if (kx::Clock::current().wallMilliseconds() / 1000 > expiry->msecsSinceEpoch() / 1000) {
        log(function, QStringLiteral("Profile ") + name + QStringLiteral(" has expired."));
        addError(QStringLiteral("Profile ") + name + QStringLiteral(" expired ")
                     + Tarnkit::relativeDateAndTime(*expiry),
                 QStringLiteral("Please re-issue a new profile"), FindingLevel::caution, function);
    } else {
        passed << QStringLiteral("Expires ") + Tarnkit::relativeDateAndTime(*expiry);
    }

    // ---- bundle identifier ----
    if (!bundlePlist) {
        // Without the property list there is no identifier to compare. The return also skips the
        // certificate, entitlement and device rules and leaves the passed texts unposted.
        addError(QStringLiteral("Bundle Information not available"), QStringLiteral("Please report this to Tarnwell"),
                 FindingLevel::stop, function);
        return;
    }
    // Asks only whether the key is there. A key with an empty value gets past this test and is
    // judged by the comparison below, whose caution then shows the empty text.
    if (!bundlePlist->hasKey(QStringLiteral("CFBundleIdentifier"))) {
        addError(QStringLiteral("Bundle Identifier not available"), QStringLiteral("Please report this to Tarnwell"),
                 FindingLevel::stop, function);
        return;
    }
    const QString applicationIdentifier = bundlePlist->value(QStringLiteral("CFBundleIdentifier")).toString();
    const QString profileIdentifier = profile->bundleIdentifier();
    if (Tarnkit::sameText(applicationIdentifier, profileIdentifier))
        passed << QStringLiteral("Bundle Identifier matches");
    else
        addError(QStringLiteral("Profile is for \"") + profileIdentifier + QStringLiteral("\"."),
                 QStringLiteral("This application is \"") + applicationIdentifier + QStringLiteral("\"."),
                 FindingLevel::caution, function);

    // ---- certificate ----
    const QList<Security::SecCertificateRef> certificates = profile->certificates();
    // The comparison further down looks at the first certificate only, so it is made just when
    // there is exactly one. A profile with none or with two gets the caution with the count and is
    // not compared, which also keeps first() from being called on an empty list.
    if (certificates.size() != 1) {
        addError(QStringLiteral("Profile ") + name + QStringLiteral(" has an unusual number of certificates (")
                     + QString::number(certificates.size()) + QStringLiteral(")."),
                 QStringLiteral("Please re-issue a new profile"), FindingLevel::caution, function);
    } else if (!appSigningIdentity) {
        // The code signing row found no team (or did not run): there is
        // nothing to hold the profile's certificate against.
        log(function, QStringLiteral("No signing identity to compare with the profile's certificate."));
    } else {
        // The count shows that the list has an element, not that the element refers to a
        // certificate, hence the separate null test.
        const Security::SecCertificateRef& certificate = certificates.first();
        if (!certificate)
            throw kx::NilObjectException(QStringLiteral("The profile's certificate is missing."));
        // The serial number decides because a subject name does not tell certificates apart: a
        // renewed certificate can carry the same name under a new serial number. The subject and
        // the expiry date only help the user find the certificate that the profile expects.
        if (Tarnkit::sameText(certificate->serialNumber(), appSigningIdentity->serialNumber)) {
            passed << QStringLiteral("Code signing certificate matches");
        } else {
            // The date is optional. Without one the text after "expires" stays empty, and the
            // empty optional is not dereferenced.
            const std::optional<kx::DateTime> certificateExpiry = certificate->expiryDate();
            addError(QStringLiteral("Code signing certificate does not match"),
                     QStringLiteral("Please select a different profile or use the signing certificate \"")
                         + certificate->subjectSummary() + QStringLiteral("\" that expires ")
                         + (certificateExpiry ? Tarnkit::relativeDateAndTime(*certificateExpiry) : QString()),
                     FindingLevel::stop, function);
        }
    }

    // ---- entitlements ----
    const std::shared_ptr<Foundation::NSDictionary> entitlements = profile->entitlements();
    // Fails for a missing object as well as for an object without a native dictionary behind it.
    // The null test has to stand first, as the second test calls through the pointer. Only
    // presence is judged here, not which entitlements are granted.
    if (!entitlements || !entitlements->nativeDictionary())
        addError(QStringLiteral("There's a problem with the Profile's entitlements"),
                 QStringLiteral("Please contact Tarnwell for help"), FindingLevel::stop, function);

    // ---- devices ----
    if (profile->isRestrictedToDevices() && !profile->isCurrentMacInRestrictedList())
        addError(QStringLiteral("This profile is restricted to certain machines, and the current machine doesn't "
                                "appear to be in the list."),
                 QStringLiteral("Please ensure that this Mac is registered with Apple and create a new profile "
                                "including this machine."),
                 FindingLevel::stop, function);

    // Posted even when other rules failed: a Mac profile that is still valid but has the wrong
    // certificate gets its stop message and then a checked line "Supports the Mac. Expires …". If
    // nothing passed, no empty checked line appears.
    if (!passed.isEmpty())
        addUIMessageAndCheck(passed.join(QStringLiteral(". ")), function);
}

// The row "entitlements": the entitlements the document asks for, with their
// tokens filled and the App Sandbox added as the wrap would sign them, tested
// against the minimum system, App Store review, the provisioning profile and
// the usage descriptions of the effective Info.plist.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Dictionary.h"

#include <QStringList>

namespace {

// Origin name that checkEntitlements passes with its findings and log lines, so they can be traced
// to this row.
const QString kEntitlementsFunction = QStringLiteral("kx4CheckingThread.checkEntitlements");
const QString kExplainWhy = QStringLiteral("On submission explain why this is needed.");

constexpr kx::LocalizedText kNoEntitlementsWeb{
    "kx4CheckingThread.kNoEntitlementsWeb",
    "If this is intentional, disabling \"Uses Entitlements\" will suppress this warning. Otherwise, overview the "
    "\"Capabilities\" Page and make sure that the needed options are correctly filled out."};

// Both keys share one minimum system, 10.7.3, and so one branch of the key loop.
const QStringList kBookmarkKeys = {QStringLiteral("com.apple.security.files.bookmarks.app-scope"),
                                   QStringLiteral("com.apple.security.files.bookmarks.document-scope")};
const QString kApplicationGroups = QStringLiteral("com.apple.security.application-groups");
const QString kAppleEventsException = QStringLiteral("com.apple.security.temporary-exception.apple-events");
const QString kScriptingTargets = QStringLiteral("com.apple.security.scripting-targets");
// A prefix rather than a key. The key loop compares it with the first 18 characters of a key, its
// own length: "keychain-access-groups" is cut to "keychain-access-gr", differs, and so goes to the
// provisioning profile check.
const QString kSecurityFamily = QStringLiteral("com.apple.security");

// Keys the App Store reviews as possible grounds for rejection.
const QStringList kReviewedKeys = {
    QStringLiteral("com.apple.security.temporary-exception.audio-unit-host"),
    QStringLiteral("com.apple.security.temporary-exception.mach-lookup.global-name"),
    QStringLiteral("com.apple.security.files.user-selected.executable"),
    QStringLiteral("com.apple.security.temporary-exception.shared-preference.read-only"),
    QStringLiteral("com.apple.security.temporary-exception.shared-preference.read-write"),
    QStringLiteral("com.apple.security.temporary-exception.files.absolute-path.read-only"),
    QStringLiteral("com.apple.security.temporary-exception.files.absolute-path.read-write"),
    QStringLiteral("com.apple.security.temporary-exception.files.home-relative-path.read-only"),
    QStringLiteral("com.apple.security.temporary-exception.files.home-relative-path.read-write"),
};

// Applications whose scripting the App Store looks at closely.
const QStringList kReviewedScriptingTargets = {QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.terminal"),
                                               QStringLiteral("com.apple.systemevents"),
                                               QStringLiteral("com.apple.systempreferences")};

// Pairs an entitlement with the Info.plist key that has to hold a text once the entitlement is
// present. Both are read with fromLatin1, so entries must stay within Latin-1.
struct UsageDescription {
    const char* entitlement;
    const char* infoKey;
};
// checkEntitlements walks this table row by row, so a new pair needs no code beyond its row here.
const UsageDescription kUsageDescriptions[] = {
    {"com.apple.security.device.bluetooth", "NSBluetoothAlwaysUsageDescription"},
    {"com.apple.security.personal-information.addressbook", "NSContactsUsageDescription"},
    {"com.apple.security.personal-information.calendars", "NSCalendarsUsageDescription"},
    {"com.apple.security.personal-information.location", "NSLocationAlwaysUsageDescription"},
    {"com.apple.security.device.camera", "NSCameraUsageDescription"},
    {"com.apple.security.personal-information.photos-library", "NSPhotoLibraryUsageDescription"},
    {"com.apple.security.device.microphone", "NSMicrophoneUsageDescription"},
    {"com.apple.security.automation.apple-events", "NSAppleEventsUsageDescription"},
};

// Goes through Tarnkit::sameText, as the comparisons with a single key do, so that a key is
// matched by the same rule whether it stands in a list or alone. An empty list gives false.
bool isEntitlementOneOf(const QString& key, const QStringList& keys)
{
    for (const QString& candidate : keys)
        if (Tarnkit::sameText(key, candidate))
            return true;
    return false;
}

// How a property-list value is named in a message.
QString kindOf(const kx::ns::Object* object)
{
    using kx::ns::Class;
    // Has to come first, because the tests below call through the pointer. A missing value then
    // reads "Expected a dictionary, found nothing."
    if (!object)
        return QStringLiteral("nothing");
    if (object->isKindOfClass(Class::NSDictionary()))
        return QStringLiteral("a dictionary");
    if (object->isKindOfClass(Class::NSArray()))
        return QStringLiteral("an array");
    if (object->isKindOfClass(Class::NSString()))
        return QStringLiteral("a text");
    // Must stay ahead of the NSNumber test: Foundation's Booleans are NSNumber objects too, so in
    // the other order true and false would be named "a number".
    if (object->isKindOfClass(Class::Boolean()))
        return QStringLiteral("a Boolean");
    if (object->isKindOfClass(Class::NSNumber()))
        return QStringLiteral("a number");
    if (object->isKindOfClass(Class::NSDate()))
        return QStringLiteral("a date");
    if (object->isKindOfClass(Class::NSData()))
        return QStringLiteral("data");
    // Reached by a class outside the property-list types above; the class name at least tells the
    // reader of the message what turned up.
    return QStringLiteral("an object of class ") + object->className();
}

} // namespace

// Works in a fixed order: serialise the entitlements, fill tokens, add the sandbox key, settle
// which Info.plist to judge by, then test key by key and finally by usage description. Input that
// can't be read adds a stop finding and returns, so later steps can rely on what earlier ones
// produced. A missing document is thrown instead, since there is nothing to report on.
void kx4CheckingThread::checkEntitlements()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkEntitlements: there is no document."));

    // The wrapper can exist without a native dictionary behind it, so both are tested before
    // Handle() is passed on for serialising.
    const std::shared_ptr<DocumentDictionary> entitlements = checked->entitlements();
    if (!entitlements || !entitlements->Handle()) {
        addError(QStringLiteral("Unable to read the Entitlements from this project at the moment"),
                 QStringLiteral("The Entitlements object is invalid"), FindingLevel::stop, kEntitlementsFunction);
        return;
    }

    // The replacer works on text, so the dictionary is turned into XML first. The same text is
    // what gets logged if a value later proves to be of the wrong type.
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock serialised =
        Foundation::NSDictionaryToString(entitlements->Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    // An empty block or a set error counts as failure just as a null block does. The error may be
    // null in the first two cases, hence the empty detail text.
    if (!serialised || serialised.size() == 0 || error) {
        addError(QStringLiteral("Error while trying to process entitlements"),
                 error ? error->localizedDescription() : QString(), FindingLevel::stop, kEntitlementsFunction);
        return;
    }
    QString text = QString::fromUtf8(serialised.toByteArray());

    // Tested before needsReplacing is called through it, so a missing replacer stops the check
    // even for entitlements that hold no tokens.
    if (!checked->textReplacer) {
        addError(QStringLiteral("The dynamic text replacer has problems"), QStringLiteral("The object is invalid"),
                 FindingLevel::stop, kEntitlementsFunction);
        return;
    }

    // The check works on its own copy: the document stays as it is.
    std::shared_ptr<Foundation::NSMutableDictionary> working;
    if (checked->textReplacer->needsReplacing(text)) {
        // Inserted values are encoded for XML, as the wrap does when it writes
        // the entitlements, so what is checked is what gets signed: a value
        // with "&" or markup stays one value.
        text = checked->textReplacer->replaceWithXMLEncoding(text);
        // Cleared so that the test after parsing judges the parser's outcome alone.
        error = nullptr;
        const kx::ns::Ref<kx::ns::Object> parsed =
            Foundation::NSDictionaryFromString(text, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
        // A property list may parse well and still have an array or a text at its root, so the
        // class is checked before the object is used as a dictionary. The log gets the text with
        // its tokens filled, which is where broken XML would show.
        if (!parsed || error || !parsed->isKindOfClass(kx::ns::Class::NSDictionary())) {
            addError(QStringLiteral("Unable to process the \"Entitlements\""),
                     error ? error->localizedDescription() : QString(), FindingLevel::stop, kEntitlementsFunction);
            log(kEntitlementsFunction, text);
            return;
        }
        working = std::make_shared<Foundation::NSMutableDictionary>(parsed.get(), true);
    } else {
        // Without tokens there is nothing to parse again. A copy is still needed, because the
        // sandbox key may be written into it below.
        working = entitlements->mutableCopy();
    }

    // The sandbox setting is a set of bits tested against the document's channel, so the same
    // document can be sandboxed for one channel and not for another. The key has to be added
    // before allKeys is read: a sandboxed document with no other entitlements then has one key and
    // does not get the "no entitlements" caution.
    const bool sandboxed = Tarnkit::hasBitSet(checked->codesigning()->appSandbox(), checked->channel());
    if (sandboxed)
        working->value(QStringLiteral("com.apple.security.app-sandbox"), kx::ns::Number::withBool(true).get());

    // A tool without an Info.plist has no usage descriptions (each privacy
    // entitlement then asks for its own) and no minimum system in a plist to
    // judge the bookmark and group entitlements by; the Info.plist row has
    // already noted the missing list.
    std::shared_ptr<Foundation::NSMutableDictionary> info = bundlePlist;
    if (!info && executableWithoutInfoPlist)
        info = Foundation::NSMutableDictionary::createWithCapacity(0);
    if (!info) {
        addError(QStringLiteral("There is a problem reading the plist data of the application."),
                 QStringLiteral("Plist object is invalid"), FindingLevel::stop, kEntitlementsFunction);
        return;
    }
    // Taken from bundlePlist, not from info, which at this point is non-null even when an empty
    // dictionary was made for a tool without a list.
    const bool judgesMinimumSystem = bool(bundlePlist);
    const Foundation::NSOperatingSystemVersion minimumSystem =
        Foundation::NSMakeOperatingSystemVersionFromString(info->value(QStringLiteral("LSMinimumSystemVersion")).toString());
    // Answers true when there is no plist to judge by, which keeps the version cautions quiet.
    // Otherwise equal versions pass: a minimum of 10.8.0 satisfies 10.7.3 for bookmarks but not
    // 10.8.3 for application groups.
    const auto atLeast = [&](std::int64_t major, std::int64_t minor, std::int64_t patch) {
        return !judgesMinimumSystem || Foundation::NSOperatingSystemIsAtLeastVersion(minimumSystem, major, minor, patch);
    };

    const std::shared_ptr<Foundation::NSArray> keys = working->allKeys();
    if (!keys) {
        addError(QStringLiteral("There is a problem getting the keys from the Entitlements"),
                 QStringLiteral("Keys Array is invalid"), FindingLevel::stop, kEntitlementsFunction);
        return;
    }
    // A caution, not a stop, as having no entitlements can be intended. Returning here skips
    // nothing of use, since the usage descriptions are asked for by entitlements that are present.
    if (keys->count() == 0) {
        addError(QStringLiteral("There are no entitlements specified, this may impact the app's functionality"),
                 kNoEntitlementsWeb(), FindingLevel::caution, kEntitlementsFunction);
        return;
    }

    // Declared outside the try block so that the handler can name the key being worked on.
    QString key;
    try {
        // Each key takes at most one branch. A key of the com.apple.security family that no branch
        // names, such as the sandbox key added above, passes without a finding.
        for (std::uint64_t index = 0; index < keys->count(); ++index) {
            key = keys->stringAtIndex(std::int64_t(index));
            if (isEntitlementOneOf(key, kBookmarkKeys)) {
                if (!atLeast(10, 7, 3))
                    addError(QStringLiteral("Bookmarks require macOS 10.7.3 or newer"),
                             QStringLiteral("Please set the minimum OS version to at least macOS 10.7.3"),
                             FindingLevel::caution, kEntitlementsFunction);
            } else if (Tarnkit::sameText(key, kApplicationGroups)) {
                if (!atLeast(10, 8, 3))
                    addError(QStringLiteral("Application Groups require macOS 10.8.3 or newer"),
                             QStringLiteral("Please set the minimum OS version to at least macOS 10.8.3"),
                             FindingLevel::caution, kEntitlementsFunction);
            } else if (isEntitlementOneOf(key, kReviewedKeys)) {
                // Tested inside the branch, so with App Store checks off a listed key simply ends
                // here.
                if (checkForAppStoreIssues)
                    addError(QStringLiteral("\"") + key + QStringLiteral("\" may cause a rejection from the \uF8FF App Store."),
                             kExplainWhy, FindingLevel::appStore, kEntitlementsFunction);
            } else if (Tarnkit::sameText(key, kAppleEventsException)) {
                if (checkForAppStoreIssues)
                    addError(QStringLiteral("\"com.apple.security.scripting-targets\" should be used instead of \"") + key
                                 + QStringLiteral("\". May be rejected from the \uF8FF App Store"),
                             kExplainWhy, FindingLevel::appStore, kEntitlementsFunction);
            } else if (Tarnkit::sameText(key, kScriptingTargets)) {
                // The class must be confirmed before the static_cast below. The throw leaves the
                // whole try block, so neither the remaining keys nor the usage descriptions are
                // tested after it. This holds with App Store checks off as well.
                const kx::ns::Object* value = working->objectForKey(key);
                if (!value || !value->isKindOfClass(kx::ns::Class::NSDictionary()))
                    throw kx::TypeMismatchException(QStringLiteral("Expected a dictionary, found ") + kindOf(value)
                                                    + QLatin1Char('.'));
                // The dictionary's keys name the applications to be scripted, and they alone
                // decide the finding; the values under them are not read.
                for (const QString& target : static_cast<const kx::ns::Dictionary*>(value)->keys()) {
                    if (checkForAppStoreIssues && isEntitlementOneOf(target, kReviewedScriptingTargets))
                        addError(QStringLiteral("Scripting \"") + target
                                     + QStringLiteral("\" may cause rejection from the \uF8FF App Store"),
                                 kExplainWhy, FindingLevel::appStore, kEntitlementsFunction);
                }
            } else if (!Tarnkit::sameText(key.left(kSecurityFamily.size()), kSecurityFamily)) {
                // Everything outside the App Sandbox family must be granted by the profile.
                checkEntitlementWithProfile(key, working->value(key));
            }
        }

        // Runs over the table instead of the keys, so findings come in table order. The presence
        // of the entitlement decides, not its value.
        for (const UsageDescription& usage : kUsageDescriptions) {
            const QString entitlement = QString::fromLatin1(usage.entitlement);
            if (!working->hasKey(entitlement))
                continue;
            const QString infoKey = QString::fromLatin1(usage.infoKey);
            // Trimming makes a description of nothing but spaces count as missing, like an empty
            // or absent one.
            if (info->value(infoKey).toString().trimmed().isEmpty())
                addError(QStringLiteral("The entitlement \"") + entitlement
                             + QStringLiteral("\" requires the matching usage description \"") + infoKey
                             + QStringLiteral("\"."),
                         QStringLiteral("These can be filled in via the Capabilities pane, or by manually editing the "
                                        "plist from the Edit menu."),
                         FindingLevel::caution, kEntitlementsFunction);
        }
    } catch (const kx::TypeMismatchException& failure) {
        // Handles the wrong-type case alone; other exceptions go on to the caller. Findings added
        // before the throw remain.
        addError(QStringLiteral("Unable to process the value for \"") + key + QStringLiteral("\"."), failure.message(),
                 FindingLevel::stop, kEntitlementsFunction);
        log(kEntitlementsFunction, text);
    }
}

// One entitlement of the entitlements row against the provisioning profile
// of the run: the profile must grant the key, and where it lists the values it
// allows (texts, or texts ending in "*" that allow a prefix), the document's
// value must be among them.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"

#include "platform/core/RuntimeException.h"

#include <QByteArray>

namespace {

const QString kEntitlementWithProfileFunction = QStringLiteral("kx4CheckingThread.checkEntitlementWithProfile");

// The length in UTF-8 bytes of the prefix a profile text allows, or 0 when the
// text is no pattern: a "*" in the first place stands for itself.
qsizetype prefixLength(const QByteArray& profileText)
{
    const qsizetype star = profileText.indexOf('*');
    return star >= 1 ? star : 0;
}

} // namespace

void kx4CheckingThread::checkEntitlementWithProfile(const QString& key, const kx::Variant& value)
{
    const auto report = [this](const QString& message, const QString& explanation) {
        addError(message, explanation, FindingLevel::caution, kEntitlementWithProfileFunction);
    };

    if (!profile) {
        report(QStringLiteral("The entitlement \"") + key + QStringLiteral("\" requires a provision profile."),
               QStringLiteral("Please add a profile via the Capabilities pane"));
        return;
    }
    const std::shared_ptr<Foundation::NSDictionary> granted = profile->entitlements();
    if (!granted || !granted->hasKey(key)) {
        report(QStringLiteral("The entitlement \"") + key + QStringLiteral("\" needs to be allowed by the provision profile."),
               QStringLiteral("Please update the provision profile."));
        return;
    }
    log(kEntitlementWithProfileFunction, QStringLiteral("Checking \"") + key + QStringLiteral("\" against the provision profile."));

    const kx::Variant allowed = granted->value(key);
    const std::shared_ptr<Foundation::NSArray> documentItems = Foundation::NSArray::fromVariant(value);

    if (const std::shared_ptr<Foundation::NSArray> allowedItems = Foundation::NSArray::fromVariant(allowed)) {
        if (!documentItems) {
            report(key + QStringLiteral(", was expecting an Array, instead we got a single value"),
                   QStringLiteral("Please confirm that this data type is correct."));
            return;
        }
        for (std::uint64_t index = 0; index < documentItems->count(); ++index) {
            const QString item = documentItems->stringAtIndex(std::int64_t(index));
            const QByteArray itemBytes = item.toUtf8();
            bool isAllowed = false;
            for (std::uint64_t scan = 0; scan < allowedItems->count() && !isAllowed; ++scan) {
                const QByteArray pattern = allowedItems->stringAtIndex(std::int64_t(scan)).toUtf8();
                const qsizetype length = prefixLength(pattern);
                if (length == 0) {
                    isAllowed = itemBytes == pattern;
                } else if (itemBytes.left(length) == pattern.left(length)) {
                    // A wildcard in the document would sign for more than the profile names.
                    if (item.contains(QLatin1Char('*')))
                        report(key + QStringLiteral(" value \"") + item
                                   + QStringLiteral("\" contains a wildcard \"*\" when it should not"),
                               QStringLiteral("Please update using exact value"));
                    else
                        isAllowed = true;
                }
            }
            if (!isAllowed)
                report(key + QStringLiteral(" value \"") + item + QStringLiteral("\" doesn't match profile"),
                       QStringLiteral("Please correct and try again"));
        }
        return;
    }

    if (allowed.kind() != kx::Variant::String)
        return;   // Booleans, numbers and the rest: granting the key is all the profile says.

    if (documentItems) {
        report(key + QStringLiteral(" value is a NSArray when we were expecting a string"),
               QStringLiteral("Please confirm that this data type can take an array."));
        return;
    }
    // A dictionary has no text to compare; the entitlements row reports it.
    if (Foundation::NSDictionary::fromVariant(value))
        throw kx::TypeMismatchException(QStringLiteral("Expected a text, found a dictionary."));

    const QString text = value.toString();
    const QByteArray textBytes = text.toUtf8();
    const QString allowedText = allowed.toString();
    const QByteArray allowedBytes = allowedText.toUtf8();
    const auto mismatch = [&](const QString& documentPart, const QString& profilePart) {
        report(key + QStringLiteral(" value doesn't match profile"),
               QStringLiteral("\"") + documentPart + QStringLiteral("\" should be \"") + profilePart + QStringLiteral("\"."));
    };
    if (const qsizetype length = prefixLength(allowedBytes)) {
        if (text.contains(QLatin1Char('*'))) {
            report(key + QStringLiteral(" value contains a wildcard \"*\" when it should not"),
                   QStringLiteral("Please update using exact value"));
            return;
        }
        const QString documentPart = QString::fromUtf8(textBytes.left(length));
        const QString profilePart = QString::fromUtf8(allowedBytes.left(length));
        if (!Tarnkit::sameText(documentPart, profilePart))
            mismatch(documentPart, profilePart);
        return;
    }
    if (textBytes != allowedBytes)
        mismatch(text, allowedText);
}

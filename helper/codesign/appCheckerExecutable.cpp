#include "helper/codesign/appCheckerExecutable.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecStaticCode.h"
#include "shared/signing/SecurityKeychain.h"

namespace {

// Status codes of the code-signing layer that get words of their own.
constexpr qint32 kResourceRulesInvalid = -67013;   // weak resource rules: a version 1 signature
constexpr qint32 kResourceEnvelopeWeak = -67007;   // weak resource envelope: the same
constexpr qint32 kUnsigned = -67062;
constexpr qint32 kResourcesInvalid = -67054;       // a sealed resource is missing or changed

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

void appCheckerExecutable::process(bool checkOnly)
{
    processExecutable(checkOnly);
    if (checkOnly)
        checkSignature();
}

void appCheckerExecutable::processExecutable(bool)
{
}

void appCheckerExecutable::checkSignature()
{
    auto code = Security::SecStaticCode::createWithPath(component);
    if (!code) {
        addIssue(-1, QStringLiteral("Code sign: failed to do anything!"), {}, component.nativePath(), true);
        return;
    }
    const auto status = qint32(code->checkValidity(kValidityFlags));
    if (status == 0) {
        const auto chain = code->certificates();
        if (chain && !chain->isEmpty()) {
            Security::SecCertificate leaf(chain->first());
            signedBy = leaf.subjectSummary();
        }
        return;
    }
    QString text;
    switch (status) {
    case kResourceRulesInvalid:
    case kResourceEnvelopeWeak:
        text = QStringLiteral("v1 Singature, needs resigning on 10.9 or newer");
        break;
    case kUnsigned:
        text = quoted(component.name()) + QStringLiteral(" is not code signed.");
        break;
    case kResourcesInvalid:
        text = quoted(component.name()) + QStringLiteral(" has been tampered with since it was signed.");
        break;
    default:
        text = QString::number(status) + u' ' + Security::SecCopyErrorMessageString(status);
        break;
    }
    addIssue(-1, QStringLiteral("Code sign: ") + text, {}, component.nativePath(), true);
}

void appCheckerExecutable::signatureMatches(const QString& expectedIdentity)
{
    if (Tarnkit::sameText(signedBy, expectedIdentity))
        return;
    addIssue(-1,
             QStringLiteral("Signing identity ") + quoted(signedBy) + QStringLiteral(" doesn't match ")
                 + quoted(expectedIdentity) + u'.',
             QStringLiteral("Resign the application"), component.nativePath(), true);
}


// What the signing and profile check tests share: the kit's certificates as
// the keychain layer reads them.
#pragma once

#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/kit/DateFormatting.h"
#include "shared/signing/SecCertificate.h"

#include "platform/security/Certificate.h"

namespace kxtest {

inline Security::SecCertificateRef kitCertificate(const QString& name)
{
    auto read = kx::security::Certificate::fromFile(fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")));
    if (!read)
        return nullptr;
    return std::make_shared<Security::SecCertificate>(*read);
}

// The passed line of a kit authority: its summary and abbreviated expiry.
inline QString authorityLine(const QString& kitName)
{
    const auto certificate = kitCertificate(kitName);
    return "appendWithCheck: \"" + certificate->subjectSummary() + "\" - "
           + Tarnkit::abbreviatedDate(*certificate->expiryDate()) + " @6 [checkCertAuthorities]";
}

using SigningFixture = CheckTest;

} // namespace kxtest

// What the signing and profile check tests share: the kit's certificates as
// the keychain layer reads them.
#pragma once

#include "tests/app/document/preflight/CheckFixture.h"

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

using SigningFixture = CheckTest;

} // namespace kxtest

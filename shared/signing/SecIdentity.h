// A signing identity of the keychain: a certificate together with its
// private key. The key stays inside the identity and is never shown.
#pragma once

#include "platform/security/Identity.h"
#include "shared/signing/SecCertificate.h"

#include <memory>

namespace Security {

class SecIdentity {
public:
    explicit SecIdentity(kx::security::Identity identity = {}) : m_identity(std::move(identity)) {}

    const kx::security::Identity& handle() const { return m_identity; }

    // The identity's certificate, made on the first read and kept, so every
    // later read gives the same object; null when the identity holds none
    // (and then the next read asks again).
    SecCertificateRef certificate();

private:
    kx::security::Identity m_identity;
    SecCertificateRef iCertificate;
};

using SecIdentityRef = std::shared_ptr<SecIdentity>;

} // namespace Security

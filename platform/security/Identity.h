// A signing identity: a keychain certificate together with the private key
// that belongs to it. The key is held, never printed or logged.
#pragma once

#include "platform/security/Certificate.h"

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace kx::security {

class Identity {
public:
    Identity() = default;   // none
    // Takes a reference of its own on the key.
    Identity(Certificate certificate, EVP_PKEY* privateKey);

    bool isNull() const { return m_certificate.isNull() || !m_key; }
    explicit operator bool() const { return !isNull(); }
    const Certificate& certificate() const { return m_certificate; }
    // For signing only.
    EVP_PKEY* privateKey() const { return m_key.get(); }

private:
    Certificate m_certificate;
    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace kx::security

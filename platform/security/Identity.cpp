/*
 * Joins a certificate to a reference-counted private key.
 */
#include "platform/security/Identity.h"

#include <openssl/evp.h>

namespace kx::security {

Identity::Identity(Certificate certificate, EVP_PKEY* privateKey)
    : m_certificate(std::move(certificate))
{
    // A null key or failed up-ref leaves m_key empty, so isNull() holds.
    if (privateKey && EVP_PKEY_up_ref(privateKey) == 1)
        m_key.reset(privateKey, EVP_PKEY_free);
}

} // namespace kx::security

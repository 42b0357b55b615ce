/*
 * Wraps the platform identity's certificate on demand; an empty iCertificate means none was made
 * yet.
 */
#include "shared/signing/SecIdentity.h"

namespace Security {

SecCertificateRef SecIdentity::certificate()
{
    if (!iCertificate && !m_identity.certificate().isNull())
        iCertificate = std::make_shared<SecCertificate>(m_identity.certificate());
    return iCertificate;
}

} // namespace Security

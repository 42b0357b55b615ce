// A certificate as a Foundation object, for the "certificates" array of the
// signing-information dictionary. Its description is the certificate's
// subject summary.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/security/Certificate.h"

namespace kx::codesign {

class CertificateObject : public ns::Object {
public:
    static ns::Ref<CertificateObject> make(const security::Certificate& certificate);
    static const ns::Class* secCertificateClass();

    const security::Certificate& certificate() const { return m_certificate; }
    bool isEqual(const ns::Object* other) const override;
    QString description() const override;

private:
    explicit CertificateObject(security::Certificate certificate);
    security::Certificate m_certificate;
};

} // namespace kx::codesign

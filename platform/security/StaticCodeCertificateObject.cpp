/*
 * Wraps a certificate value in a Foundation object so it can sit in arrays; make() is the public
 * way to create one and hands the new object straight to a counted reference.
 */
#include "platform/security/StaticCodeCertificateObject.h"

namespace kx::codesign {

const ns::Class* CertificateObject::secCertificateClass()
{
    static const ns::Class* cls = ns::Class::registerClass(QStringLiteral("SecCertificate"), ns::Class::NSObject());
    return cls;
}

CertificateObject::CertificateObject(security::Certificate certificate)
    : ns::Object(secCertificateClass()), m_certificate(std::move(certificate))
{
}

ns::Ref<CertificateObject> CertificateObject::make(const security::Certificate& certificate)
{
    return ns::Ref<CertificateObject>::adopt(new CertificateObject(certificate));
}

bool CertificateObject::isEqual(const ns::Object* other) const
{
    // A null pointer or an object of another C++ type fails the cast and compares unequal.
    const auto* that = dynamic_cast<const CertificateObject*>(other);
    return that && that->m_certificate.isEqual(m_certificate);
}

QString CertificateObject::description() const
{
    return m_certificate.subjectSummary();
}

} // namespace kx::codesign

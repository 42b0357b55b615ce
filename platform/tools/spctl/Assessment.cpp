/*
 * Reduces one path to a verdict by running checks in a fixed order and returning at the first that
 * fails: existence, loading, the disk image context, signature validity, app shape, signer and
 * stapled ticket. The signer chain is read only once validation has passed, so refusals after that
 * point can carry an origin and earlier ones leave it empty.
 */
#include "Assessment.h"

#include "platform/security/NotarizationTicket.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeRequirement.h"

#include <QFileInfo>

#include <openssl/objects.h>
#include <openssl/x509.h>

namespace kx::tools {

namespace {

using namespace kx::codesign;

constexpr const char* kDeveloperIdApplicationOid = "1.2.840.113635.100.6.1.13";

bool hasExtension(const security::Certificate& certificate, const char* oid)
{
    // The 1 makes OpenSSL accept dotted numbers only, not names. The search returns an index, so 0
    // is a hit and a negative value means absent; freeing a null object is harmless.
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    const bool present = object && X509_get_ext_by_OBJ(certificate.x509(), object, -1) >= 0;
    ASN1_OBJECT_free(object);
    return present;
}

Assessment rejected(QString source, QString origin = {})
{
    return Assessment{QStringLiteral("rejected"), std::move(source), std::move(origin), 3};
}

} // namespace

Assessment assess(const QString& path, AssessmentType type, bool primarySignature)
{
    if (!QFileInfo(path).exists())
        return Assessment{QStringLiteral("No such file or directory"), {}, {}, 1};
    auto code = StaticCode::createWithPath(path);
    if (!code)
        return Assessment{code.error().message(), {}, {}, 3};
    // This precedes the signature checks, so even an unsigned image gets this source.
    if (type == AssessmentType::Open && code->kind() == CodeKind::DiskImage && !primarySignature)
        return rejected(QStringLiteral("Insufficient Context"));
    if (!code->isSigned())
        return rejected(QStringLiteral("no usable signature"));
    const CodeCheck check = code->validate(csflags::kCheckAllArchitectures | csflags::kCheckNestedCode
                                           | csflags::kStrictValidate | csflags::kRestrictSymlinks);
    if (!check.ok())
        return Assessment{check.message(), {}, {}, 3};

    const CmsChain chain = code->signerChain();
    const QString origin = chain.certificates.isEmpty()
        ? QString()
        : certificateField(chain.certificates.first(), "subject.CN").value_or(QString());
    // A validly signed disk image assessed for execution stops here, before its signer is judged.
    if (type == AssessmentType::Execute && !(code->kind() == CodeKind::Bundle && code->bundleShape() == BundleShape::AppLike))
        return Assessment{statusText(errSecCSNotAppLike).prepend(QStringLiteral("rejected (")) + QLatin1Char(')'), {}, origin, 3};
    // The emptiness test must stay ahead of first(), which needs a non-empty list.
    const bool developerId = chain.trusted && chain.systemAnchor && !chain.certificates.isEmpty()
        && hasExtension(chain.certificates.first(), kDeveloperIdApplicationOid);
    if (!developerId)
        return rejected(QStringLiteral("no usable signature"), origin);
    if (!NotarizationTicket::checkStapled(*code).ok())
        return rejected(QStringLiteral("Unnotarized Developer ID"), origin);
    return Assessment{QStringLiteral("accepted"), QStringLiteral("Notarized Developer ID"), origin, 0};
}

} // namespace kx::tools

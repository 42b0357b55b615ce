/*
 * Judges the signature of a xar archive and returns the verdict with the carried chain, the
 * signing time and a reason. judgeSignature() decodes the certificates, has signatureMatches()
 * test the table's checksum against the first one's key, and then passes the chain to
 * buildChain(). Each step returns at its first failure, so later steps can rely on the earlier
 * ones.
 */
#include "platform/tools/pkgutil/PackageSignature.h"

#include "platform/core/Clock.h"
#include "platform/security/CmsReader.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace kx::tools::pkg {

namespace {

constexpr const char* kDeveloperIdInstallerOid = "1.2.840.113635.100.6.1.14";

bool hasExtension(const security::Certificate& certificate, const char* oid)
{
    // The 1 accepts dotted numbers only, not OpenSSL's names. An unparsable OID gives null, which
    // counts as absent and is harmless to free.
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    const bool present = object && X509_get_ext_by_OBJ(certificate.x509(), object, -1) >= 0;
    ASN1_OBJECT_free(object);
    return present;
}

} // namespace

bool signatureMatches(const security::Certificate& leaf, const archive::XarArchive& archive)
{
    EVP_PKEY* key = leaf.isNull() ? nullptr : X509_get0_pubkey(leaf.x509());
    EVP_PKEY_CTX* context = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    // EVP_PKEY_verify() takes the digest itself, so the checksum is not hashed again. It returns 0
    // for a mismatch and may return negative values for errors, hence the comparison with 1. The
    // key is borrowed from the certificate; only the context is freed.
    const bool ok = context && EVP_PKEY_verify_init(context) == 1
        && EVP_PKEY_CTX_set_signature_md(context, EVP_sha1()) == 1
        && EVP_PKEY_verify(context, reinterpret_cast<const unsigned char*>(archive.signature().constData()),
                           size_t(archive.signature().size()),
                           reinterpret_cast<const unsigned char*>(archive.tableChecksum().constData()),
                           size_t(archive.tableChecksum().size())) == 1;
    EVP_PKEY_CTX_free(context);
    return ok;
}

PackageSignature judgeSignature(const archive::XarArchive& archive)
{
    PackageSignature result;
    if (!archive.isSigned() || archive.certificates().isEmpty())
        return result;
    result.timestamp = archive.signatureTime();
    QList<security::Certificate> chain;
    for (const QByteArray& der : archive.certificates()) {
        const auto certificate = security::Certificate::fromData(der);
        if (!certificate) {
            result.verdict = SignatureVerdict::BadSignature;
            result.problem = QStringLiteral("a certificate of the signature does not decode");
            return result;
        }
        chain.append(*certificate);
    }
    // Set before the signature is tested, so a mismatch still returns the chain, though the
    // verdict is BadSignature.
    result.chain = chain;
    // The signature first: a chain says nothing of a table its key did not sign.
    if (!signatureMatches(chain.first(), archive)) {
        result.verdict = SignatureVerdict::BadSignature;
        result.problem = QStringLiteral("the signature does not match the table of contents");
        return result;
    }
    // The stamp is inside the signed table, so it is the signer's word for
    // when it signed, as a time-stamped code signature's is.
    const QDateTime moment = result.timestamp.value_or(
        QDateTime::fromMSecsSinceEpoch(Clock::current().wallMilliseconds(), Qt::UTC));
    const codesign::CmsChain built = codesign::buildChain(chain.first(), chain.mid(1), moment);
    if (!built.trusted) {
        result.verdict = built.expired ? SignatureVerdict::Expired : SignatureVerdict::Untrusted;
        result.problem = built.problem;
        return result;
    }
    // Both conditions are needed: a leaf with the extension under an anchor that is not the
    // system's is merely Trusted.
    result.verdict = built.systemAnchor && hasExtension(chain.first(), kDeveloperIdInstallerOid)
        ? SignatureVerdict::DeveloperId
        : SignatureVerdict::Trusted;
    return result;
}

} // namespace kx::tools::pkg

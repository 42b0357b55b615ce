#include "platform/security/CmsSigner.h"

#include "platform/security/CodeDirectory.h"
#include "platform/security/OpenSslHandles.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>

namespace kx::codesign {

namespace {

using security::Owned;

constexpr const char* kCdHashesOid = "1.2.840.113635.100.9.1";
constexpr const char* kCdHashesV2Oid = "1.2.840.113635.100.9.2";

const char* digestOid(HashType type)
{
    switch (type) {
    case HashType::Sha1: return "1.3.14.3.2.26";
    case HashType::Sha384: return "2.16.840.1.101.3.4.2.2";
    case HashType::Sha512: return "2.16.840.1.101.3.4.2.3";
    default: return "2.16.840.1.101.3.4.2.1";
    }
}

void appendDer(QByteArray& out, quint8 tag, const QByteArray& content)
{
    out.append(static_cast<char>(tag));
    const qsizetype n = content.size();
    if (n < 0x80) {
        out.append(static_cast<char>(n));
    } else {
        QByteArray length;
        for (qsizetype v = n; v > 0; v >>= 8)
            length.prepend(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(0x80 | length.size()));
        out.append(length);
    }
    out.append(content);
}

// SEQUENCE { OID of the digest, OCTET STRING full hash }, tag included.
QByteArray hashAgilityValue(HashType type, const QByteArray& blob)
{
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> oid(OBJ_txt2obj(digestOid(type), 1));
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_OBJECT(oid.get(), &der);
    QByteArray body(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    appendDer(body, 0x04, digest(type, blob));
    QByteArray out;
    appendDer(out, 0x30, body);
    return out;
}

QString opensslFailure(const QString& step)
{
    return QStringLiteral("the CMS signature could not be made (%1)").arg(step);
}

} // namespace

QByteArray CmsSigner::cdhashesPlist(const QList<QByteArray>& cdhashes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n\t<key>cdhashes</key>\n\t<array>\n";
    for (const QByteArray& hash : cdhashes)
        out += "\t\t<data>\n\t\t" + hash.toBase64() + "\n\t\t</data>\n";
    out += "\t</array>\n</dict>\n</plist>\n";
    return out;
}

Expected<QByteArray> CmsSigner::sign(const CmsSigningRequest& request)
{
    if (request.identity.isNull())
        return unexpected(QStringLiteral("no signing identity"));
    if (request.directories.isEmpty())
        return unexpected(QStringLiteral("nothing to sign"));
    constexpr unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;

    Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        return unexpected(opensslFailure(QStringLiteral("SignedData")));
    CMS_SignerInfo* signer = CMS_add1_signer(cms.get(), request.identity.certificate().x509(),
                                             request.identity.privateKey(), EVP_sha256(), flags);
    if (!signer)
        return unexpected(opensslFailure(QStringLiteral("signer")));
    for (const security::Certificate& certificate : request.chain) {
        if (CMS_add1_cert(cms.get(), certificate.x509()) != 1)
            return unexpected(opensslFailure(QStringLiteral("certificate chain")));
    }

    // The time is pinned, or OpenSSL would insert the wall clock when finishing.
    Owned<ASN1_TIME, ASN1_TIME_free> time(ASN1_UTCTIME_set(nullptr, static_cast<time_t>(request.signingTime.toSecsSinceEpoch())));
    if (!time || CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, V_ASN1_UTCTIME, time.get(), -1) != 1)
        return unexpected(opensslFailure(QStringLiteral("signing time")));

    QList<QByteArray> cdhashes;
    for (const CmsSigningRequest::Directory& directory : request.directories)
        cdhashes.append(CodeDirectory::cdhash(directory.hashType, directory.blob));
    const QByteArray plist = cdhashesPlist(cdhashes);
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> cdhashesOid(OBJ_txt2obj(kCdHashesOid, 1));
    if (CMS_signed_add1_attr_by_OBJ(signer, cdhashesOid.get(), V_ASN1_OCTET_STRING, plist.constData(),
                                    static_cast<int>(plist.size())) != 1)
        return unexpected(opensslFailure(QStringLiteral("cdhashes")));

    Owned<ASN1_OBJECT, ASN1_OBJECT_free> agilityOid(OBJ_txt2obj(kCdHashesV2Oid, 1));
    X509_ATTRIBUTE* agility = nullptr;
    for (const CmsSigningRequest::Directory& directory : request.directories) {
        const QByteArray value = hashAgilityValue(directory.hashType, directory.blob);
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData());
        if (!agility) {
            agility = X509_ATTRIBUTE_create_by_OBJ(nullptr, agilityOid.get(), V_ASN1_SEQUENCE, bytes, static_cast<int>(value.size()));
            if (!agility)
                return unexpected(opensslFailure(QStringLiteral("hash agility")));
        } else if (X509_ATTRIBUTE_set1_data(agility, V_ASN1_SEQUENCE, bytes, static_cast<int>(value.size())) != 1) {
            X509_ATTRIBUTE_free(agility);
            return unexpected(opensslFailure(QStringLiteral("hash agility")));
        }
    }
    const int added = CMS_signed_add1_attr(signer, agility);
    X509_ATTRIBUTE_free(agility);
    if (added != 1)
        return unexpected(opensslFailure(QStringLiteral("hash agility")));

    const QByteArray& signedBlob = request.directories.first().blob;
    Owned<BIO, BIO_free_all> content(BIO_new_mem_buf(signedBlob.constData(), static_cast<int>(signedBlob.size())));
    if (!content || CMS_final(cms.get(), content.get(), nullptr, flags) != 1)
        return unexpected(opensslFailure(QStringLiteral("signature")));

    if (request.authority) {
        // The token stamps the signature value, so it can only come now.
        const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(signer);
        const QByteArray value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(signature)), ASN1_STRING_length(signature));
        auto token = request.authority->timestampToken(sha256(value), request.signingTime);
        if (!token)
            return unexpected(token.error());
        if (CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token->constData(),
                                          static_cast<int>(token->size())) != 1)
            return unexpected(opensslFailure(QStringLiteral("time stamp")));
    }

    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        return unexpected(opensslFailure(QStringLiteral("encoding")));
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

} // namespace kx::codesign

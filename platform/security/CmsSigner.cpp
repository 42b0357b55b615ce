#include "platform/security/CmsSigner.h"

#include "platform/security/CodeDirectory.h"
#include "platform/security/DerParts.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/security/ThreadSigningKey.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kx::codesign {

namespace {

using security::Owned;
namespace der = security::der;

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

// SEQUENCE { OID of the digest, OCTET STRING full hash }, tag included.
QByteArray hashAgilityValue(HashType type, const QByteArray& blob)
{
    return der::element(0x30, der::oid(digestOid(type)) + der::element(0x04, digest(type, blob)));
}

QString opensslFailure(const QString& step)
{
    return QStringLiteral("the CMS signature could not be made (%1)").arg(step);
}

// The parts of an identity's SignedData that do not change from one
// signature to the next (the digest algorithms, the empty content's type,
// the certificates, the signer's identifier and algorithms), cut out of a
// signature OpenSSL made, so that the signatures put together around them
// have OpenSSL's encoding of them exactly.
struct SignerShape {
    QByteArray contentType;      // the ContentInfo's type
    QByteArray signedDataHead;   // SignedData up to its signer infos
    QByteArray signerHead;       // SignerInfo up to its signed attributes
    QByteArray signatureAlgorithm;
};

std::optional<SignerShape> shapeOf(const QByteArray& signature)
{
    const auto data = der::signedData(signature);   // ..., the signer infos last
    if (!data || data->fields.empty() || data->fields.back().tag != 0x31)
        return std::nullopt;
    const auto parts = der::onlySignerParts(data->fields.back().content);
    if (!parts)
        return std::nullopt;
    SignerShape shape;
    shape.contentType = data->type.whole.toByteArray();
    shape.signedDataHead = data->content.first(data->content.size() - data->fields.back().whole.size()).toByteArray();
    for (int i = 0; i < 3; ++i)
        shape.signerHead += (*parts)[i].whole.toByteArray();
    shape.signatureAlgorithm = (*parts)[4].whole.toByteArray();
    return shape;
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

namespace {

// The signature as OpenSSL's CMS code puts it together.
Expected<QByteArray> signWithOpenSsl(const CmsSigningRequest& request)
{
    constexpr unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;

    Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        return unexpected(opensslFailure(QStringLiteral("SignedData")));
    CMS_SignerInfo* signer = CMS_add1_signer(cms.get(), request.identity.certificate().x509(),
                                             security::threadSigningKey(request.identity.privateKey()), EVP_sha256(), flags);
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
    const QByteArray plist = CmsSigner::cdhashesPlist(cdhashes);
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

// The shapes of the identities signed with lately. Each entry holds its
// identity, so no other key can take the address of the one it was made for.
struct CachedShape {
    security::Identity identity;
    QList<security::Certificate> chain;
    SignerShape shape;
};

// The same certificates, and a key with the same public half (so the key of
// that certificate too: the shape was made by OpenSSL, which checks that),
// as a later signing call that reads the identity again has.
bool sameSigner(const CachedShape& cached, const CmsSigningRequest& request)
{
    if (!cached.identity.certificate().isEqual(request.identity.certificate()) || cached.chain.size() != request.chain.size())
        return false;
    if (cached.identity.privateKey() != request.identity.privateKey()
        && EVP_PKEY_eq(cached.identity.privateKey(), request.identity.privateKey()) != 1)
        return false;
    for (qsizetype i = 0; i < cached.chain.size(); ++i)
        if (!cached.chain[i].isEqual(request.chain[i]))
            return false;
    return true;
}

// The shape of the request's signer, cut from a signature OpenSSL makes the
// first time (which also checks that the key is the certificate's). The
// signing threads that ask at once wait for that one signature.
std::optional<SignerShape> shapeFor(const CmsSigningRequest& request)
{
    static QMutex lock;
    static std::vector<CachedShape> cache;
    QMutexLocker locker(&lock);
    for (const CachedShape& cached : cache)
        if (sameSigner(cached, request))
            return cached.shape;
    CmsSigningRequest plain = request;
    plain.authority = nullptr;
    auto reference = signWithOpenSsl(plain);
    if (!reference)
        return std::nullopt;
    auto shape = shapeOf(*reference);
    if (!shape)
        return std::nullopt;
    constexpr std::size_t kMost = 8;
    if (cache.size() >= kMost)
        cache.erase(cache.begin());
    cache.push_back({request.identity, request.chain, *shape});
    return shape;
}

} // namespace

Expected<QByteArray> CmsSigner::sign(const CmsSigningRequest& request)
{
    if (request.identity.isNull())
        return unexpected(QStringLiteral("no signing identity"));
    if (request.directories.isEmpty())
        return unexpected(QStringLiteral("nothing to sign"));

    // An RSA or EC identity's signature is put together here around the parts
    // OpenSSL encoded for its first one: building the SignedData with
    // OpenSSL's CMS code each time costs more than the key's operation
    // itself. Any other key, or a time a UTCTime cannot hold, goes
    // OpenSSL's way, which also words each failure.
    EVP_PKEY_CTX* signer = security::threadSha256Signer(request.identity.privateKey());
    const std::optional<QByteArray> time = der::utcTime(request.signingTime);
    const std::optional<SignerShape> shape = signer && time ? shapeFor(request) : std::nullopt;
    if (!shape)
        return signWithOpenSsl(request);

    static const QByteArray kContentTypeOid = der::oid("1.2.840.113549.1.9.3");
    static const QByteArray kDataOid = der::oid("1.2.840.113549.1.7.1");
    static const QByteArray kSigningTimeOid = der::oid("1.2.840.113549.1.9.5");
    static const QByteArray kMessageDigestOid = der::oid("1.2.840.113549.1.9.4");
    static const QByteArray kCdHashesOidDer = der::oid(kCdHashesOid);
    static const QByteArray kCdHashesV2OidDer = der::oid(kCdHashesV2Oid);
    static const QByteArray kTimeStampTokenOid = der::oid("1.2.840.113549.1.9.16.2.14");

    QList<QByteArray> cdhashes;
    std::vector<QByteArray> agility;
    for (const CmsSigningRequest::Directory& directory : request.directories) {
        cdhashes.append(CodeDirectory::cdhash(directory.hashType, directory.blob));
        agility.push_back(hashAgilityValue(directory.hashType, directory.blob));
    }
    const QByteArray attributes = der::sortedSet({
        der::attribute(kContentTypeOid, kDataOid),
        der::attribute(kSigningTimeOid, der::element(0x17, *time)),
        der::attribute(kMessageDigestOid, der::element(0x04, sha256(request.directories.first().blob))),
        der::attribute(kCdHashesOidDer, der::element(0x04, cdhashesPlist(cdhashes))),
        der::element(0x30, kCdHashesV2OidDer + der::element(0x31, der::sortedSet(std::move(agility)))),
    });

    // The signature is over the attributes' encoding as a SET.
    const QByteArray signedDigest = sha256(der::element(0x31, attributes));
    size_t length = 0;
    const auto* digestBytes = reinterpret_cast<const unsigned char*>(signedDigest.constData());
    if (EVP_PKEY_sign(signer, nullptr, &length, digestBytes, size_t(signedDigest.size())) != 1)
        return unexpected(opensslFailure(QStringLiteral("signature")));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_PKEY_sign(signer, reinterpret_cast<unsigned char*>(signature.data()), &length, digestBytes, size_t(signedDigest.size())) != 1)
        return unexpected(opensslFailure(QStringLiteral("signature")));
    signature.truncate(qsizetype(length));

    QByteArray unsignedAttributes;
    if (request.authority) {
        // The token stamps the signature value, so it can only come now.
        auto token = request.authority->timestampToken(sha256(signature), request.signingTime);
        if (!token)
            return unexpected(token.error());
        unsignedAttributes = der::element(0xA1, der::attribute(kTimeStampTokenOid, *token));
    }
    const QByteArray signerInfo = der::element(0x30, shape->signerHead + der::element(0xA0, attributes) + shape->signatureAlgorithm
                                                + der::element(0x04, signature) + unsignedAttributes);
    const QByteArray signedData = der::element(0x30, shape->signedDataHead + der::element(0x31, signerInfo));
    return der::element(0x30, shape->contentType + der::element(0xA0, signedData));
}

} // namespace kx::codesign

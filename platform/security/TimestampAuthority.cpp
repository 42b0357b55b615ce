#include "platform/security/TimestampAuthority.h"

#include "platform/security/DerParts.h"
#include "platform/security/Keychain.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/security/ThreadSigningKey.h"
#include "platform/core/ReadingOpen.h"
#include "platform/system/StandardFolders.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/bio.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kx::security {

namespace {

namespace der = security::der;

// The policy every token names; any registered OID would do for a local authority.
constexpr const char* kPolicy = "2.5.29.32.0";

bool maySignTimestamps(const Certificate& certificate)
{
    return X509_check_purpose(certificate.x509(), X509_PURPOSE_TIMESTAMP_SIGN, 0) == 1;
}

// What the folder's identities follow from: each entry's name, inode, size
// and change times. Listing and stat-ing a few files is cheap beside decoding
// every key in them, which a signer would otherwise do for each slice it signs.
// Empty when the folder cannot be listed.
QByteArray folderState(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const int fd = kx::openReadOnly(AT_FDCWD, native.constData(), O_DIRECTORY);
    if (fd < 0)
        return {};
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return {};
    }
    struct Entry {
        QByteArray name;
        struct stat status;
    };
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(listing)) {
        Entry item{QByteArray(entry->d_name), {}};
        if (item.name == "." || item.name == "..")
            continue;
        if (::fstatat(fd, entry->d_name, &item.status, 0) != 0)
            item.status = {};
        entries.push_back(std::move(item));
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    QByteArray state = native + '\0';
    for (const Entry& entry : entries) {
        state += entry.name + '\0';
        for (const qint64 value : {qint64(entry.status.st_dev), qint64(entry.status.st_ino), qint64(entry.status.st_mode),
                                   qint64(entry.status.st_size), qint64(entry.status.st_mtim.tv_sec),
                                   qint64(entry.status.st_mtim.tv_nsec), qint64(entry.status.st_ctim.tv_sec),
                                   qint64(entry.status.st_ctim.tv_nsec)})
            state += QByteArray::number(value) + ',';
    }
    return state;
}

} // namespace

TimestampAuthority::TimestampAuthority(Identity identity) : m_identity(std::move(identity))
{
}

QString TimestampAuthority::configuredFolder()
{
    const QString configured = qEnvironmentVariable("KX_TIMESTAMP_AUTHORITY");
    if (!configured.isEmpty())
        return configured;
    return system::folders::systemRoot() + QStringLiteral("/System/Library/Keychains/TimestampAuthority.keychain");
}

Expected<TimestampAuthority> TimestampAuthority::configured()
{
    // One codesign run signs hundreds of slices: the authority is read again
    // only when the setting names another folder or the folder's files change.
    static QMutex mutex;
    static QByteArray cachedState;
    static std::optional<Expected<TimestampAuthority>> cached;
    const QString folder = configuredFolder();
    const QByteArray state = folderState(folder);
    if (state.isEmpty())
        return fromKeychain(folder);
    QMutexLocker lock(&mutex);
    if (!cached || cachedState != state) {
        cached = fromKeychain(folder);
        cachedState = state;
    }
    return *cached;
}

Expected<TimestampAuthority> TimestampAuthority::fromKeychain(const QString& folder)
{
    QList<Identity> identities;
    if (Keychain(folder).identities(identities) != errSecSuccess)
        return unexpected(QStringLiteral("no time-stamp authority keychain at %1").arg(folder));
    for (const Identity& identity : identities) {
        if (maySignTimestamps(identity.certificate()))
            return TimestampAuthority(identity);
    }
    return unexpected(QStringLiteral("no time-stamping identity in %1").arg(folder));
}

TimestampAuthority TimestampAuthority::withOwnSerials() const
{
    return withSerialsFrom(1);
}

TimestampAuthority TimestampAuthority::withSerialsFrom(quint64 first) const
{
    TimestampAuthority counted = *this;
    counted.m_serials = std::make_shared<QAtomicInteger<quint64>>(first);
    return counted;
}

namespace {

// The token as OpenSSL's PKCS #7 code puts it together.
Expected<QByteArray> tokenWithOpenSsl(const Identity& identity, QByteArrayView sha256Imprint, time_t seconds, quint64 serialNumber)
{
    // The token is put together here rather than by OpenSSL's responder,
    // which stamps its signature's signingTime from the system's clock: the
    // signed attributes must tell the moment the token states, so that a
    // token follows from its inputs alone (one signature, not two).
    Owned<TS_TST_INFO, TS_TST_INFO_free> info(TS_TST_INFO_new());
    Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
    Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj(kPolicy, 1));
    Owned<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
    Owned<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free> genTime(ASN1_GENERALIZEDTIME_set(nullptr, seconds));
    if (!info || !imprint || !algorithm || !policy || !serial || !genTime)
        return unexpected(QStringLiteral("out of memory"));
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    ASN1_INTEGER_set_uint64(serial.get(), serialNumber);
    if (TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1
        || TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(sha256Imprint.data())),
                                  static_cast<int>(sha256Imprint.size()))
               != 1
        || TS_TST_INFO_set_version(info.get(), 1) != 1 || TS_TST_INFO_set_policy_id(info.get(), policy.get()) != 1
        || TS_TST_INFO_set_msg_imprint(info.get(), imprint.get()) != 1
        || TS_TST_INFO_set_serial(info.get(), serial.get()) != 1 || TS_TST_INFO_set_time(info.get(), genTime.get()) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));

    X509* signer = identity.certificate().x509();
    Owned<PKCS7, PKCS7_free> signedData(PKCS7_new());
    if (!signedData || PKCS7_set_type(signedData.get(), NID_pkcs7_signed) != 1
        || ASN1_INTEGER_set(signedData.get()->d.sign->version, 3) != 1
        || PKCS7_add_certificate(signedData.get(), signer) != 1)
        return unexpected(QStringLiteral("out of memory"));
    PKCS7_SIGNER_INFO* signerInfo = PKCS7_add_signature(signedData.get(), signer, threadSigningKey(identity.privateKey()), EVP_sha256());
    if (!signerInfo)
        return unexpected(QStringLiteral("the time-stamp authority's identity cannot sign time stamps"));
    // Signed attributes as an RFC 3161 authority gives them: the content's
    // type, the moment and the signer's certificate (RFC 2634's
    // SigningCertificate, by its SHA-1).
    Owned<ESS_SIGNING_CERT, ESS_SIGNING_CERT_free> essCertificate(OSSL_ESS_signing_cert_new_init(signer, nullptr, 0));
    Owned<ASN1_STRING, ASN1_STRING_free> essEncoded(ASN1_STRING_new());
    unsigned char* essDer = nullptr;
    const int essLength = essCertificate ? i2d_ESS_SIGNING_CERT(essCertificate.get(), &essDer) : -1;
    const bool essSet = essLength > 0 && essEncoded && ASN1_STRING_set(essEncoded.get(), essDer, essLength) == 1;
    OPENSSL_free(essDer);
    if (!essSet
        || PKCS7_add_signed_attribute(signerInfo, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_id_smime_ct_TSTInfo)) != 1
        || PKCS7_add_signed_attribute(signerInfo, NID_id_smime_aa_signingCertificate, V_ASN1_SEQUENCE, essEncoded.release()) != 1
        || PKCS7_add0_attrib_signing_time(signerInfo, ASN1_UTCTIME_set(nullptr, seconds)) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));

    // The content: the TSTInfo's DER in an octet string of its own type.
    Owned<PKCS7, PKCS7_free> content(PKCS7_new());
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    if (!content || !octets) {
        ASN1_OCTET_STRING_free(octets);
        return unexpected(QStringLiteral("out of memory"));
    }
    content.get()->type = OBJ_nid2obj(NID_id_smime_ct_TSTInfo);
    content.get()->d.other = ASN1_TYPE_new();
    if (!content.get()->d.other) {
        ASN1_OCTET_STRING_free(octets);
        return unexpected(QStringLiteral("out of memory"));
    }
    ASN1_TYPE_set(content.get()->d.other, V_ASN1_OCTET_STRING, octets);
    if (PKCS7_set_content(signedData.get(), content.get()) != 1)
        return unexpected(QStringLiteral("out of memory"));
    content.release();   // the signed data owns it now
    Owned<BIO, BIO_free_all> body(PKCS7_dataInit(signedData.get(), nullptr));
    if (!body || i2d_TS_TST_INFO_bio(body.get(), info.get()) != 1 || PKCS7_dataFinal(signedData.get(), body.get()) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));

    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(signedData.get(), &der);
    if (length <= 0)
        return unexpected(QStringLiteral("the time-stamp token could not be encoded"));
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// The parts of an authority's tokens that do not change from one to the
// next, cut out of a token OpenSSL made, so that the tokens put together
// around them have OpenSSL's encoding of them exactly.
struct TokenShape {
    QByteArray contentType;        // the ContentInfo's type
    QByteArray signedDataHead;     // version and digest algorithms
    QByteArray tstInfoType;        // the encapsulated content's type
    QByteArray signedDataMiddle;   // the certificates
    QByteArray signerHead;         // version, signer, digest algorithm
    QByteArray contentTypeAttribute;
    QByteArray signingCertificateAttribute;
    QByteArray signatureAlgorithm;
    QByteArray tstInfoHead;        // version and policy
    QByteArray imprintAlgorithm;
};

std::optional<TokenShape> tokenShapeOf(const QByteArray& token)
{
    static const QByteArray kContentTypeOid = der::oid("1.2.840.113549.1.9.3");
    static const QByteArray kSigningCertificateOid = der::oid("1.2.840.113549.1.9.16.2.12");
    const auto data = der::signedData(token);
    // Version, digest algorithms, content, certificates, signer infos.
    const std::vector<der::Element>* fields = data ? &data->fields : nullptr;
    if (!fields || fields->size() != 5 || (*fields)[2].tag != 0x30 || (*fields)[3].tag != 0xA0 || (*fields)[4].tag != 0x31)
        return std::nullopt;
    const auto content = der::elements((*fields)[2].content);   // type, [0] OCTET STRING
    if (!content || content->size() != 2 || (*content)[0].tag != 0x06 || (*content)[1].tag != 0xA0)
        return std::nullopt;
    const auto octets = der::elements((*content)[1].content);
    if (!octets || octets->size() != 1 || (*octets)[0].tag != 0x04)
        return std::nullopt;
    const auto tstWhole = der::elements((*octets)[0].content);
    if (!tstWhole || tstWhole->size() != 1 || (*tstWhole)[0].tag != 0x30)
        return std::nullopt;
    // Version, policy, imprint, serial, time: nothing more.
    const auto tst = der::elements((*tstWhole)[0].content);
    if (!tst || tst->size() != 5 || (*tst)[2].tag != 0x30 || (*tst)[3].tag != 0x02 || (*tst)[4].tag != 0x18)
        return std::nullopt;
    const auto imprint = der::elements((*tst)[2].content);
    if (!imprint || imprint->size() != 2 || (*imprint)[0].tag != 0x30 || (*imprint)[1].tag != 0x04)
        return std::nullopt;
    const auto parts = der::onlySignerParts((*fields)[4].content);
    if (!parts)
        return std::nullopt;
    const auto attributes = der::elements((*parts)[3].content);
    if (!attributes || attributes->size() != 4)
        return std::nullopt;
    TokenShape shape;
    for (const der::Element& attribute : *attributes) {
        QByteArrayView inside = attribute.content;
        const auto type = der::take(inside);
        if (!type)
            return std::nullopt;
        if (type->whole == kContentTypeOid)
            shape.contentTypeAttribute = attribute.whole.toByteArray();
        else if (type->whole == kSigningCertificateOid)
            shape.signingCertificateAttribute = attribute.whole.toByteArray();
    }
    if (shape.contentTypeAttribute.isEmpty() || shape.signingCertificateAttribute.isEmpty())
        return std::nullopt;
    shape.contentType = data->type.whole.toByteArray();
    shape.signedDataHead = (*fields)[0].whole.toByteArray() + (*fields)[1].whole.toByteArray();
    shape.tstInfoType = (*content)[0].whole.toByteArray();
    shape.signedDataMiddle = (*fields)[3].whole.toByteArray();
    for (int i = 0; i < 3; ++i)
        shape.signerHead += (*parts)[i].whole.toByteArray();
    shape.signatureAlgorithm = (*parts)[4].whole.toByteArray();
    shape.tstInfoHead = (*tst)[0].whole.toByteArray() + (*tst)[1].whole.toByteArray();
    shape.imprintAlgorithm = (*imprint)[0].whole.toByteArray();
    return shape;
}

// The shape of the identity's tokens, from one OpenSSL makes the first time
// (the threads that ask at once wait for it), kept for the same certificate
// with a key of the same public half.
std::optional<TokenShape> tokenShapeFor(const Identity& identity)
{
    struct Cached {
        Identity identity;
        TokenShape shape;
    };
    static QMutex lock;
    static std::vector<Cached> cache;
    QMutexLocker locker(&lock);
    for (const Cached& cached : cache)
        if (cached.identity.certificate().isEqual(identity.certificate())
            && (cached.identity.privateKey() == identity.privateKey() || EVP_PKEY_eq(cached.identity.privateKey(), identity.privateKey()) == 1))
            return cached.shape;
    auto reference = tokenWithOpenSsl(identity, QByteArray(32, '\0'), time_t(1700000000), 1);
    if (!reference)
        return std::nullopt;
    auto shape = tokenShapeOf(*reference);
    if (!shape)
        return std::nullopt;
    constexpr std::size_t kMost = 4;
    if (cache.size() >= kMost)
        cache.erase(cache.begin());
    cache.push_back({identity, *shape});
    return shape;
}

} // namespace

Expected<QByteArray> TimestampAuthority::timestampToken(QByteArrayView sha256Imprint, const QDateTime& moment) const
{
    static QAtomicInteger<quint64> serials(1);
    if (m_identity.isNull())
        return unexpected(QStringLiteral("the time-stamp authority has no identity"));
    if (!maySignTimestamps(m_identity.certificate()))
        return unexpected(QStringLiteral("the time-stamp authority's identity cannot sign time stamps"));
    const quint64 serial = (m_serials ? *m_serials : serials).fetchAndAddOrdered(1);

    // An RSA or EC authority's token is put together here around the parts
    // OpenSSL encoded for its first one, as a signature's is; any other key,
    // or a moment a UTCTime cannot hold, goes OpenSSL's way.
    EVP_PKEY_CTX* signer = threadSha256Signer(m_identity.privateKey());
    const std::optional<QByteArray> signingTime = der::utcTime(moment);
    const std::optional<QByteArray> genTime = der::generalizedTime(moment);
    const std::optional<TokenShape> shape = signer && signingTime && genTime && sha256Imprint.size() == 32
                                                ? tokenShapeFor(m_identity)
                                                : std::nullopt;
    if (!shape)
        return tokenWithOpenSsl(m_identity, sha256Imprint, static_cast<time_t>(moment.toSecsSinceEpoch()), serial);

    static const QByteArray kSigningTimeOid = der::oid("1.2.840.113549.1.9.5");
    static const QByteArray kMessageDigestOid = der::oid("1.2.840.113549.1.9.4");
    const QByteArray info = der::element(0x30, shape->tstInfoHead + der::element(0x30, shape->imprintAlgorithm + der::element(0x04, sha256Imprint))
                                                   + der::integer(serial) + der::element(0x18, *genTime));
    const QByteArray attributes = der::sortedSet({
        shape->contentTypeAttribute,
        shape->signingCertificateAttribute,
        der::attribute(kSigningTimeOid, der::element(0x17, *signingTime)),
        der::attribute(kMessageDigestOid, der::element(0x04, QCryptographicHash::hash(info, QCryptographicHash::Sha256))),
    });
    // The signature is over the attributes' encoding as a SET.
    const QByteArray signedDigest = QCryptographicHash::hash(der::element(0x31, attributes), QCryptographicHash::Sha256);
    const auto* digestBytes = reinterpret_cast<const unsigned char*>(signedDigest.constData());
    size_t length = 0;
    if (EVP_PKEY_sign(signer, nullptr, &length, digestBytes, size_t(signedDigest.size())) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_PKEY_sign(signer, reinterpret_cast<unsigned char*>(signature.data()), &length, digestBytes, size_t(signedDigest.size())) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));
    signature.truncate(qsizetype(length));

    const QByteArray signerInfo = der::element(0x30, shape->signerHead + der::element(0xA0, attributes) + shape->signatureAlgorithm
                                                         + der::element(0x04, signature));
    const QByteArray content = der::element(0x30, shape->tstInfoType + der::element(0xA0, der::element(0x04, info)));
    const QByteArray signedData = der::element(0x30, shape->signedDataHead + content + shape->signedDataMiddle + der::element(0x31, signerInfo));
    return der::element(0x30, shape->contentType + der::element(0xA0, signedData));
}

} // namespace kx::security

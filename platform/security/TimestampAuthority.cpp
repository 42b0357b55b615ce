#include "platform/security/TimestampAuthority.h"

#include "platform/security/Keychain.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/system/StandardFolders.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/bio.h>
#include <openssl/ess.h>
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
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

Expected<QByteArray> TimestampAuthority::timestampToken(QByteArrayView sha256Imprint, const QDateTime& moment) const
{
    static QAtomicInteger<quint64> serials(1);
    if (m_identity.isNull())
        return unexpected(QStringLiteral("the time-stamp authority has no identity"));

    // The token is put together here rather than by OpenSSL's responder,
    // which stamps its signature's signingTime from the system's clock: the
    // signed attributes must tell the moment the token states, so that a
    // token follows from its inputs alone (one signature, not two).
    Owned<TS_TST_INFO, TS_TST_INFO_free> info(TS_TST_INFO_new());
    Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
    Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj(kPolicy, 1));
    Owned<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
    const time_t seconds = static_cast<time_t>(moment.toSecsSinceEpoch());
    Owned<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free> genTime(ASN1_GENERALIZEDTIME_set(nullptr, seconds));
    if (!info || !imprint || !algorithm || !policy || !serial || !genTime)
        return unexpected(QStringLiteral("out of memory"));
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    ASN1_INTEGER_set_uint64(serial.get(), (m_serials ? *m_serials : serials).fetchAndAddOrdered(1));
    if (TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1
        || TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(sha256Imprint.data())),
                                  static_cast<int>(sha256Imprint.size()))
               != 1
        || TS_TST_INFO_set_version(info.get(), 1) != 1 || TS_TST_INFO_set_policy_id(info.get(), policy.get()) != 1
        || TS_TST_INFO_set_msg_imprint(info.get(), imprint.get()) != 1
        || TS_TST_INFO_set_serial(info.get(), serial.get()) != 1 || TS_TST_INFO_set_time(info.get(), genTime.get()) != 1)
        return unexpected(QStringLiteral("the time-stamp authority failed"));

    X509* signer = m_identity.certificate().x509();
    if (!maySignTimestamps(m_identity.certificate()))
        return unexpected(QStringLiteral("the time-stamp authority's identity cannot sign time stamps"));
    Owned<PKCS7, PKCS7_free> signedData(PKCS7_new());
    if (!signedData || PKCS7_set_type(signedData.get(), NID_pkcs7_signed) != 1
        || ASN1_INTEGER_set(signedData.get()->d.sign->version, 3) != 1
        || PKCS7_add_certificate(signedData.get(), signer) != 1)
        return unexpected(QStringLiteral("out of memory"));
    PKCS7_SIGNER_INFO* signerInfo = PKCS7_add_signature(signedData.get(), signer, m_identity.privateKey(), EVP_sha256());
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

} // namespace kx::security

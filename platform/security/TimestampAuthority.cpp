#include "platform/security/TimestampAuthority.h"

#include "platform/security/Keychain.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/system/StandardFolders.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/bio.h>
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

struct Stamp {
    qint64 seconds = 0;
    quint64 serial = 0;
};

int stampTime(TS_RESP_CTX*, void* data, long* sec, long* usec)
{
    *sec = static_cast<long>(static_cast<Stamp*>(data)->seconds);
    *usec = 0;
    return 1;
}

ASN1_INTEGER* stampSerial(TS_RESP_CTX*, void* data)
{
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    if (serial)
        ASN1_INTEGER_set_uint64(serial, static_cast<Stamp*>(data)->serial);
    return serial;
}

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

    // The request, as a client would send it.
    Owned<TS_REQ, TS_REQ_free> request(TS_REQ_new());
    Owned<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
    Owned<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
    if (!request || !imprint || !algorithm)
        return unexpected(QStringLiteral("out of memory"));
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_REQ_set_version(request.get(), 1);
    TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get());
    TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(sha256Imprint.data())),
                           static_cast<int>(sha256Imprint.size()));
    TS_REQ_set_msg_imprint(request.get(), imprint.get());
    TS_REQ_set_cert_req(request.get(), 1);
    Owned<BIO, BIO_free_all> requestBio(BIO_new(BIO_s_mem()));
    if (!requestBio || i2d_TS_REQ_bio(requestBio.get(), request.get()) != 1)
        return unexpected(QStringLiteral("the time-stamp request could not be encoded"));

    // The authority's answer.
    Stamp stamp{moment.toSecsSinceEpoch(), (m_serials ? *m_serials : serials).fetchAndAddOrdered(1)};
    Owned<TS_RESP_CTX, TS_RESP_CTX_free> context(TS_RESP_CTX_new());
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj(kPolicy, 1));
    if (!context || !policy)
        return unexpected(QStringLiteral("out of memory"));
    if (TS_RESP_CTX_set_signer_cert(context.get(), m_identity.certificate().x509()) != 1
        || TS_RESP_CTX_set_signer_key(context.get(), m_identity.privateKey()) != 1
        || TS_RESP_CTX_set_signer_digest(context.get(), EVP_sha256()) != 1
        || TS_RESP_CTX_set_def_policy(context.get(), policy.get()) != 1
        || TS_RESP_CTX_add_md(context.get(), EVP_sha256()) != 1)
        return unexpected(QStringLiteral("the time-stamp authority's identity cannot sign time stamps"));
    TS_RESP_CTX_set_time_cb(context.get(), stampTime, &stamp);
    TS_RESP_CTX_set_serial_cb(context.get(), stampSerial, &stamp);
    Owned<TS_RESP, TS_RESP_free> response(TS_RESP_create_response(context.get(), requestBio.get()));
    if (!response)
        return unexpected(QStringLiteral("the time-stamp authority failed"));
    const ASN1_INTEGER* status = TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get()));
    if (ASN1_INTEGER_get(status) != TS_STATUS_GRANTED)
        return unexpected(QStringLiteral("the time-stamp authority refused the request"));
    PKCS7* token = TS_RESP_get_token(response.get());
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(token, &der);
    if (length <= 0)
        return unexpected(QStringLiteral("the time-stamp token could not be encoded"));
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

} // namespace kx::security

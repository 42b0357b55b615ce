#include "platform/security/Keychain.h"

#include "platform/core/AtOnce.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/OpenSslHandles.h"
#include "platform/system/OwnWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kx::security {

namespace {

using KeyHandle = std::shared_ptr<EVP_PKEY>;

struct Contents {
    QList<Certificate> certificates;
    QList<KeyHandle> keys;
    // False when only the certificates are asked for: decoding a private key
    // costs far more than a certificate, and a trust evaluation reads every
    // keychain on the search list.
    bool wantKeys = true;
};

// Keys in a keychain folder carry no password; never ask on a terminal.
int noPassword(char*, int, int, void*) { return 0; }

KeyHandle adoptKey(EVP_PKEY* key) { return key ? KeyHandle(key, EVP_PKEY_free) : KeyHandle(); }

void addCertificate(Contents& contents, const Certificate& certificate)
{
    for (const Certificate& held : contents.certificates)
        if (held.isEqual(certificate))
            return;
    contents.certificates.append(certificate);
}

void addCertificate(Contents& contents, X509* x509, const QString& keychain)
{
    if (x509)
        addCertificate(contents, Certificate::fromX509(x509, keychain));
}

// Making a decoder context looks up every decoder the providers offer, most
// of a millisecond, and reading a key through d2i_PrivateKey makes one for
// each key: each thread keeps one for unencrypted RSA keys in DER (PKCS#8 or
// traditional) and decodes every such key through it. Nothing when the
// bytes are not one whole RSA private key.
EVP_PKEY* decodeRsaKey(const unsigned char* der, size_t length)
{
    struct Decoder {
        EVP_PKEY* key = nullptr;
        OSSL_DECODER_CTX* context = OSSL_DECODER_CTX_new_for_pkey(&key, "DER", nullptr, "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr);
        ~Decoder() { OSSL_DECODER_CTX_free(context); }
    };
    thread_local Decoder decoder;
    if (!decoder.context)
        return nullptr;
    decoder.key = nullptr;
    const unsigned char* at = der;
    size_t left = length;
    const bool whole = OSSL_DECODER_from_data(decoder.context, &at, &left) == 1 && left == 0;
    EVP_PKEY* key = std::exchange(decoder.key, nullptr);
    if (!whole || !key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

// One PEM block at a time, so that a block we cannot read (an encrypted key)
// does not hide the ones after it.
// OpenSSL's general reader of PEM keys looks up its decoders afresh for each
// key, close to a millisecond a key: the kit's keychain of forty keys took
// 35 ms, which every signing run waited for before its first time stamp. An
// unencrypted RSA key, by far the commonest, reads through the RSA decoder in
// a quarter of that; any other key, or one that decoder does not take whole,
// goes the general way.
EVP_PKEY* readPrivateKey(BIO* bio, const QByteArray& label)
{
    if (label == "PRIVATE KEY" || label == "RSA PRIVATE KEY") {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* der = nullptr;
        long length = 0;
        if (PEM_read_bio(bio, &name, &header, &der, &length) == 1) {
            EVP_PKEY* key = nullptr;
            if (header && !*header && length > 0)
                key = decodeRsaKey(der, size_t(length));
            OPENSSL_free(name);
            OPENSSL_free(header);
            OPENSSL_free(der);
            if (key)
                return key;
        }
        ERR_clear_error();
        (void)BIO_reset(bio);
    }
    return PEM_read_bio_PrivateKey(bio, nullptr, noPassword, nullptr);
}

void readPem(const QByteArray& bytes, Contents& contents, const QString& keychain)
{
    qsizetype from = 0;
    while ((from = bytes.indexOf("-----BEGIN ", from)) >= 0) {
        const qsizetype labelEnd = bytes.indexOf("-----", from + 11);
        if (labelEnd < 0)
            break;
        const QByteArray label = bytes.mid(from + 11, labelEnd - from - 11);
        const QByteArray endMarker = "-----END " + label + "-----";
        const qsizetype end = bytes.indexOf(endMarker, labelEnd);
        if (end < 0)
            break;
        const QByteArray block = bytes.mid(from, end + endMarker.size() - from);
        from = end + endMarker.size();
        const Owned<BIO, BIO_free> bio(BIO_new_mem_buf(block.constData(), int(block.size())));
        if (label == "CERTIFICATE" || label == "TRUSTED CERTIFICATE") {
            X509* x509 = label == "CERTIFICATE" ? PEM_read_bio_X509(bio.get(), nullptr, noPassword, nullptr)
                                                : PEM_read_bio_X509_AUX(bio.get(), nullptr, noPassword, nullptr);
            addCertificate(contents, x509, keychain);
            X509_free(x509);
        } else if (contents.wantKeys && label.endsWith("PRIVATE KEY") && !label.startsWith("ENCRYPTED")) {
            if (KeyHandle key = adoptKey(readPrivateKey(bio.get(), label)))
                contents.keys.append(key);
        }
    }
}

void readPkcs12(const QByteArray& bytes, Contents& contents, const QString& keychain)
{
    const Owned<BIO, BIO_free> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    PKCS12* bundle = d2i_PKCS12_bio(bio.get(), nullptr);
    if (!bundle)
        return;
    for (const char* password : {"", static_cast<const char*>(nullptr)}) {
        EVP_PKEY* key = nullptr;
        X509* x509 = nullptr;
        STACK_OF(X509)* others = nullptr;
        if (PKCS12_parse(bundle, password, &key, &x509, &others) != 1)
            continue;
        if (KeyHandle handle = adoptKey(key))
            contents.keys.append(handle);
        addCertificate(contents, x509, keychain);
        X509_free(x509);
        for (int i = 0; i < sk_X509_num(others); ++i)
            addCertificate(contents, sk_X509_value(others, i), keychain);
        sk_X509_pop_free(others, X509_free);
        break;
    }
    PKCS12_free(bundle);
}

enum class FileKind { Ignored, Pem, Key, Pkcs12 };

FileKind kindOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"pem" || suffix == u"crt" || suffix == u"cer")
        return FileKind::Pem;
    if (suffix == u"key")
        return FileKind::Key;
    if (suffix == u"p12" || suffix == u"pfx")
        return FileKind::Pkcs12;
    return FileKind::Ignored;
}

void readFile(const QString& path, FileKind kind, Contents& contents, const QString& keychain)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    switch (kind) {
    case FileKind::Pem:
    case FileKind::Key:
        if (bytes.contains("-----BEGIN ")) {
            readPem(bytes, contents, keychain);
        } else if (kind == FileKind::Pem) {
            const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.constData());
            X509* x509 = d2i_X509(nullptr, &cursor, long(bytes.size()));
            addCertificate(contents, x509, keychain);
            X509_free(x509);
        }
        break;
    case FileKind::Pkcs12:
        readPkcs12(bytes, contents, keychain);
        break;
    case FileKind::Ignored:
        break;
    }
    ERR_clear_error();
}

// The files are read several at once, each into contents of its own, and
// joined in name order as one reader would have met them: a signing run's
// workers all wait for the time-stamp authority's forty certificates and
// keys, and decoding a certificate's public key alone costs a quarter of a
// millisecond.
OSStatus load(const QString& path, Contents& contents)
{
    const QDir folder(path);
    if (path.isEmpty() || !folder.exists())
        return errSecNoSuchKeychain;
    QList<std::pair<QString, FileKind>> files;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (const FileKind kind = kindOf(name); kind != FileKind::Ignored)
            files.append({folder.filePath(name), kind});
    // OpenSSL decodes each certificate's public key through its shared
    // tables of decoders, whose locks more than a few threads fight over:
    // six took nearly four times one thread's processor time, for hardly
    // less wall time than four. A reader of its own for fewer than four
    // files costs more than it saves: the signing keychain's four files took
    // about 3 ms longer on four threads than on one, before the first copy.
    constexpr unsigned kMostReaders = 4;
    constexpr qsizetype kFilesPerReader = 4;
    std::vector<Contents> read(size_t(files.size()));
    forEachAtOnce(
        files.size(),
        [&](qsizetype i) {
            read[size_t(i)].wantKeys = contents.wantKeys;
            readFile(files[i].first, files[i].second, read[size_t(i)], path);
        },
        unsigned(std::clamp<qsizetype>(files.size() / kFilesPerReader, 1, kMostReaders)));
    for (const Contents& file : read) {
        for (const Certificate& certificate : file.certificates)
            addCertificate(contents, certificate);
        contents.keys.append(file.keys);
    }
    return errSecSuccess;
}

// What a keychain folder's readable files are, as far as its contents go:
// each one's name, inode, size and change times.
QByteArray folderStamp(const QString& path)
{
    QByteArray stamp;
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (kindOf(name) == FileKind::Ignored)
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(path + u'/' + name).constData(), &info) != 0)
            continue;
        stamp += name.toUtf8() + '\0';
        stamp += QByteArray::number(qulonglong(info.st_ino)) + ':' + QByteArray::number(qlonglong(info.st_size)) + ':'
                 + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(info.st_mtim.tv_nsec))
                 + ':' + QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.'
                 + QByteArray::number(qlonglong(info.st_ctim.tv_nsec)) + '\n';
    }
    return stamp;
}

// The certificates of each keychain folder, parsed once while its files stay
// as they were: every trust evaluation reads every keychain on the search
// list, and parsing them again each time made a few hundred certificates
// take minutes. Certificates are shared read-only between threads (the
// reference counts and OpenSSL's own caches are thread-safe).
struct ParsedKeychain {
    QByteArray stamp;
    QList<Certificate> certificates;
};

QMutex& parsedMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, ParsedKeychain>& parsedKeychains()
{
    static QHash<QString, ParsedKeychain> parsed;
    return parsed;
}

// The identities of each keychain folder, read once while its files stay as
// they were: a signing run looks its identity up for every codesign call,
// and decoding the keys of a keychain costs tens of milliseconds. The keys
// are shared read-only; each signature makes its own context.
struct ReadIdentities {
    QByteArray stamp;
    QList<Identity> identities;
};

QHash<QString, ReadIdentities>& readIdentities()
{
    static QHash<QString, ReadIdentities> read;
    return read;
}

// A new file `name` in the keychain folder `keychain`, held: written whole
// under a draft name and given its name only where nothing stands, so a
// half-written key never has it.
OSStatus writeNew(const QString& keychain, const QString& name, const QByteArray& bytes, bool holdsKey)
{
    const auto folder = KeychainSearchList::holdKeychain(keychain, false);
    if (!folder)
        return errSecIO;
    const int error = system::placeNewFile(folder->descriptor(), name, bytes, holdsKey ? 0600 : 0644);
    return error == 0 ? errSecSuccess : error == EEXIST ? errSecDuplicateItem : errSecIO;
}

} // namespace

bool Keychain::exists() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}

OSStatus Keychain::create(const QString& path, Keychain& keychain)
{
    if (QFileInfo::exists(path))
        return errSecDuplicateItem;
    bool made = false;
    if (!KeychainSearchList::holdKeychain(path, true, &made))
        return errSecIO;
    if (!made)
        return errSecDuplicateItem;
    keychain = Keychain(path);
    return errSecSuccess;
}

OSStatus Keychain::certificates(QList<Certificate>& result) const
{
    if (!exists())
        return errSecNoSuchKeychain;
    const QByteArray stamp = folderStamp(m_path);
    {
        QMutexLocker lock(&parsedMutex());
        const auto parsed = parsedKeychains().constFind(m_path);
        if (parsed != parsedKeychains().cend() && parsed->stamp == stamp) {
            result = parsed->certificates;
            return errSecSuccess;
        }
    }
    Contents contents;
    contents.wantKeys = false;
    const OSStatus status = load(m_path, contents);
    if (status != errSecSuccess)
        return status;
    result = contents.certificates;
    // A file changed while it was read gives a new stamp next time, so the
    // folder is read again then.
    QMutexLocker lock(&parsedMutex());
    parsedKeychains().insert(m_path, {stamp, contents.certificates});
    return errSecSuccess;
}

OSStatus Keychain::identities(QList<Identity>& result) const
{
    if (!exists())
        return errSecNoSuchKeychain;
    const QByteArray stamp = folderStamp(m_path);
    {
        QMutexLocker lock(&parsedMutex());
        const auto read = readIdentities().constFind(m_path);
        if (read != readIdentities().cend() && read->stamp == stamp) {
            result.append(read->identities);
            return errSecSuccess;
        }
    }
    Contents contents;
    const OSStatus status = load(m_path, contents);
    if (status != errSecSuccess)
        return status;
    QList<Identity> identities;
    for (const Certificate& certificate : std::as_const(contents.certificates)) {
        const EVP_PKEY* publicKey = X509_get0_pubkey(certificate.x509());
        if (!publicKey)
            continue;
        for (const KeyHandle& key : std::as_const(contents.keys)) {
            if (EVP_PKEY_eq(publicKey, key.get()) == 1) {
                identities.append(Identity(certificate, key.get()));
                break;
            }
        }
    }
    ERR_clear_error();
    result.append(identities);
    // A file changed while it was read gives a new stamp next time, so the
    // folder is read again then.
    // The certificates were parsed on the way: the trust evaluation that
    // follows an identity's lookup reads them from here, not afresh.
    QMutexLocker lock(&parsedMutex());
    readIdentities().insert(m_path, {stamp, identities});
    parsedKeychains().insert(m_path, {stamp, contents.certificates});
    return errSecSuccess;
}

OSStatus Keychain::importFile(const QString& source) const
{
    if (!exists())
        return errSecNoSuchKeychain;
    const FileKind kind = kindOf(source);
    QFile file(source);
    if (kind == FileKind::Ignored || !file.open(QIODevice::ReadOnly))
        return kind == FileKind::Ignored ? errSecUnknownFormat : errSecIO;
    const QByteArray bytes = file.readAll();
    Contents contents;
    readFile(source, kind, contents, {});
    if (contents.certificates.isEmpty() && contents.keys.isEmpty())
        return errSecUnknownFormat;
    // A PKCS#12 file holds its key even when we could not open it.
    const bool holdsKey = !contents.keys.isEmpty() || kind == FileKind::Pkcs12 || kind == FileKind::Key
                          || bytes.contains("PRIVATE KEY-----");
    return writeNew(m_path, QFileInfo(source).fileName(), bytes, holdsKey);
}

OSStatus Keychain::addCertificate(const Certificate& certificate) const
{
    if (!exists())
        return errSecNoSuchKeychain;
    if (certificate.isNull())
        return errSecParam;
    const QString name = QString::fromLatin1(certificate.sha1().toHex().toUpper()) + QStringLiteral(".pem");
    return writeNew(m_path, name, certificate.pem(), false);
}

} // namespace kx::security

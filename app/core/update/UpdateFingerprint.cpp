/*
 * Computes the keyed digest of an archive as Base64, either from bytes in memory or from a device
 * read piece by piece. Both ways use the same key bytes and digest, so they give the same text for
 * the same content. The streamed way also enforces the expected size and can pass each piece on to
 * the caller.
 */
#include "app/core/update/UpdateFingerprint.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QMessageAuthenticationCode>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>

namespace UpdateFingerprint {

QString fingerprint(const QByteArray& bytes)
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(bytes, QByteArray(kFingerprintKey), QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toBase64());
}

namespace {

// HMAC-SHA-256 fed a piece at a time, by the crypto library, whose digest
// keeps up with the disk on an archive of gigabytes.
class StreamedMac {
public:
    StreamedMac()
    {
        // The context keeps its own reference to the algorithm, so the fetched handle can be freed
        // when the constructor ends.
        std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
        m_context = mac ? EVP_MAC_CTX_new(mac.get()) : nullptr;
        char digest[] = "SHA256";
        // A length of 0 lets the library measure the digest name itself; the end marker closes the
        // array.
        const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
        // The terminating zero is left out of the key, as it is in the in-memory version; counting
        // it would change every fingerprint.
        m_ok = m_context
            && EVP_MAC_init(m_context, reinterpret_cast<const unsigned char*>(kFingerprintKey), sizeof kFingerprintKey - 1,
                            parameters)
                   == 1;
    }
    ~StreamedMac() { EVP_MAC_CTX_free(m_context); }
    StreamedMac(const StreamedMac&) = delete;
    StreamedMac& operator=(const StreamedMac&) = delete;

    bool add(QByteArrayView bytes)
    {
        // A failure sticks: once m_ok is false, later pieces are not fed in and result gives
        // nothing.
        m_ok = m_ok && EVP_MAC_update(m_context, reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size())) == 1;
        return m_ok;
    }
    std::optional<QByteArray> result()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t length = 0;
        if (!m_ok || EVP_MAC_final(m_context, out, &length, sizeof out) != 1)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(out), qsizetype(length));
    }

private:
    EVP_MAC_CTX* m_context = nullptr;
    bool m_ok = false;
};

} // namespace

std::optional<QString> fingerprint(QIODevice& in, qint64 size, const std::function<bool(QByteArrayView)>& piece)
{
    constexpr qint64 kPiece = 1 << 20;
    StreamedMac mac;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // One byte past the size is asked for at the end, to see that none follows.
        const qint64 read = in.read(buffer.data(), qMin(kPiece, qMax<qint64>(size - total, 0) + 1));
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        // For a size of 2500000 the reads give 1048576, 1048576 and 402848 bytes; a last request
        // for one byte gives 0 and ends the loop.
        total += read;
        if (total > size)
            return std::nullopt;
        const QByteArrayView bytes(buffer.constData(), read);
        // Pieces are handed over before the total is known to be right, so a caller must discard
        // what it received when the result is empty.
        if (!mac.add(bytes) || (piece && !piece(bytes)))
            return std::nullopt;
    }
    const std::optional<QByteArray> result = total == size ? mac.result() : std::nullopt;
    if (!result)
        return std::nullopt;
    return QString::fromLatin1(result->toBase64());
}

} // namespace UpdateFingerprint

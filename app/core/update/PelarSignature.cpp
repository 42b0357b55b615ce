/*
 * Checks an RSA signature over a SHA-256 digest through OpenSSL, with key and signature given as
 * hexadecimal text. verify parses the key with rsaKey, the helper isValidPublicKey also asks, and
 * only then decodes the signature, so a bad key is reported even when the signature is unusable
 * too. Failures come back as an Outcome, and OpenSSL's error queue is emptied after them so that
 * later callers find no stale entry.
 */
#include "app/core/update/PelarSignature.h"

#include "platform/security/OpenSslHandles.h"
#include "platform/core/HexDigits.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace PelarSignature {

namespace {

using kx::security::Owned;
using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;

PKey rsaKey(const QByteArray& keyHex)
{
    QByteArray der;
    if (keyHex.isEmpty() || !decodeHex(keyHex, der))
        return {};
    // d2i_PUBKEY advances p past the bytes it parsed, so the test below compares p with a freshly
    // computed end of der.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    PKey key(d2i_PUBKEY(nullptr, &p, long(der.size())));
    // Trailing bytes after the key's DER mean the text is not one key.
    if (!key || p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()
        || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        ERR_clear_error();
        return {};
    }
    return key;
}

Result cryptoError()
{
    // The error code is read before ERR_clear_error, which would leave nothing to report.
    Result result;
    result.outcome = Outcome::CryptoError;
    result.errorNumber = ERR_peek_last_error();
    char text[256] = {};
    ERR_error_string_n(result.errorNumber, text, sizeof text);
    result.errorMessage = QString::fromUtf8(text);
    ERR_clear_error();
    return result;
}

} // namespace

bool decodeHex(const QByteArray& hex, QByteArray& bytes)
{
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    // Decoded apart from the caller's array, which stays empty if a later digit is bad. For
    // example "3082" gives 3 << 4 | 0 = 0x30, then 8 << 4 | 2 = 0x82.
    QByteArray out(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = kx::hexDigitValue(hex[2 * i]);
        const int lo = kx::hexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = char(hi << 4 | lo);
    }
    bytes = out;
    return true;
}

bool isValidPublicKey(const QByteArray& keyHex)
{
    return bool(rsaKey(keyHex));
}

Result verify(const QByteArray& keyHex, const QByteArray& signatureHex, const QByteArray& data)
{
    // Outcome starts as NotVerified, so a return that sets nothing is a refusal.
    Result result;
    PKey key = rsaKey(keyHex);
    if (!key) {
        result.outcome = Outcome::BadKey;
        return result;
    }
    QByteArray signature;
    if (signatureHex.isEmpty() || !decodeHex(signatureHex, signature))
        return result;   // NotVerified

    Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return cryptoError();
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    size_t(signature.size()),
                                    reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    // 0 is a signature that does not match; a negative value is a malformed
    // signature (wrong length and the like), which is just as unverified.
    ERR_clear_error();
    result.outcome = rc == 1 ? Outcome::Verified : Outcome::NotVerified;
    return result;
}

} // namespace PelarSignature

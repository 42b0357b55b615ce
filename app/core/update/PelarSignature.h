// The check behind signed payloads: an RSA signature (PKCS #1 v1.5 padding over
// a SHA-256 digest, what `openssl dgst -sha256 -sign` writes) of some bytes,
// verified with a public key given as hexadecimal text of a DER
// SubjectPublicKeyInfo. The key's length is not checked: any valid RSA key is
// accepted, so a deployment may move to a longer key.
#pragma once

#include <QByteArray>
#include <QString>

namespace PelarSignature {

enum class Outcome { Verified, BadKey, NotVerified, CryptoError };

struct Result {
    Outcome outcome = Outcome::NotVerified;
    unsigned long errorNumber = 0;   // OpenSSL's packed error code, for CryptoError
    QString errorMessage;
};

// True when `keyHex` decodes to an RSA public key.
bool isValidPublicKey(const QByteArray& keyHex);

// Hexadecimal text with an odd number of digits or other characters gives no
// bytes (nothing then verifies).
bool decodeHex(const QByteArray& hex, QByteArray& bytes);

Result verify(const QByteArray& keyHex, const QByteArray& signatureHex, const QByteArray& data);

} // namespace PelarSignature

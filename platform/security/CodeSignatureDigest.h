// The digests a CodeDirectory names by its hashType, computed with OpenSSL.
// Type 3 is SHA-256 cut to 20 bytes. SHA-512 (type 5) is known to the system's
// reader but written by nobody; we read it too.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::codesign {

enum class HashType : std::uint8_t {
    None = 0,
    Sha1 = 1,
    Sha256 = 2,
    Sha256Truncated = 3,
    Sha384 = 4,
    Sha512 = 5,
};

// The size in bytes of a hashType's digest; nullopt for a number we cannot compute.
std::optional<std::uint8_t> digestSize(std::uint8_t hashType);
// "sha1", "sha256", "sha256-truncated", "sha384", "sha512".
QString hashTypeName(HashType type);

// The digest of `bytes`; the type must be one digestSize() knows.
QByteArray digest(HashType type, QByteArrayView bytes);
inline QByteArray sha1(QByteArrayView bytes) { return digest(HashType::Sha1, bytes); }
inline QByteArray sha256(QByteArrayView bytes) { return digest(HashType::Sha256, bytes); }

} // namespace kx::codesign

// The digests a CodeDirectory names by its hashType, computed with OpenSSL.
// Type 3 is SHA-256 cut to 20 bytes. SHA-512 (type 5) is known to the system's
// reader but written by nobody; we read it too.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

struct evp_md_ctx_st;   // OpenSSL's digest state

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

// The same digest of bytes given a piece at a time, for a text too big to
// hold whole: result() is digest() of the pieces joined. One thread at a time.
class PiecewiseDigest {
public:
    explicit PiecewiseDigest(HashType type);
    ~PiecewiseDigest();
    PiecewiseDigest(PiecewiseDigest&& other) noexcept;
    PiecewiseDigest& operator=(PiecewiseDigest&&) = delete;
    PiecewiseDigest(const PiecewiseDigest&) = delete;
    PiecewiseDigest& operator=(const PiecewiseDigest&) = delete;

    // False once a piece could not be added, or for a type digestSize() does not know.
    bool add(QByteArrayView piece);
    // The digest once every piece is given, asked once; nothing after a failure.
    std::optional<QByteArray> result();

private:
    HashType m_type;
    evp_md_ctx_st* m_context = nullptr;
    bool m_failed = false;
};

} // namespace kx::codesign

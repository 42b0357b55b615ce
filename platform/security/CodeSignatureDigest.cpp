#include "platform/security/CodeSignatureDigest.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <utility>

namespace kx::codesign {

std::optional<std::uint8_t> digestSize(std::uint8_t hashType)
{
    switch (static_cast<HashType>(hashType)) {
    case HashType::Sha1: return 20;
    case HashType::Sha256: return 32;
    case HashType::Sha256Truncated: return 20;
    case HashType::Sha384: return 48;
    case HashType::Sha512: return 64;
    case HashType::None: break;
    }
    return std::nullopt;
}

QString hashTypeName(HashType type)
{
    switch (type) {
    case HashType::Sha1: return QStringLiteral("sha1");
    case HashType::Sha256: return QStringLiteral("sha256");
    case HashType::Sha256Truncated: return QStringLiteral("sha256-truncated");
    case HashType::Sha384: return QStringLiteral("sha384");
    case HashType::Sha512: return QStringLiteral("sha512");
    case HashType::None: break;
    }
    return QStringLiteral("hash type %1").arg(static_cast<int>(type));
}

namespace {

// The algorithm fetched once for the program: a digest named by EVP_sha256()
// and the like is looked up again in the provider tables at every call, under
// a lock all the hashing threads share, and signing hashes every page of
// every slice and every sealed file. Kept past static destruction, as the
// library may be cleaned up first.
const EVP_MD* fetched(const char* name, const EVP_MD* named)
{
    const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    return md ? md : named;
}

// The algorithm of a hash type; nullptr for one digestSize() does not know.
const EVP_MD* algorithmOf(HashType type)
{
    static const EVP_MD* const kSha1 = fetched("SHA1", EVP_sha1());
    static const EVP_MD* const kSha256 = fetched("SHA2-256", EVP_sha256());
    static const EVP_MD* const kSha384 = fetched("SHA2-384", EVP_sha384());
    static const EVP_MD* const kSha512 = fetched("SHA2-512", EVP_sha512());
    switch (type) {
    case HashType::Sha1: return kSha1;
    case HashType::Sha256:
    case HashType::Sha256Truncated: return kSha256;
    case HashType::Sha384: return kSha384;
    case HashType::Sha512: return kSha512;
    case HashType::None: break;
    }
    return nullptr;
}

// The digest's bytes as the type has them: type 3 keeps the first 20.
QByteArray digestBytes(HashType type, const unsigned char* out, unsigned int length)
{
    if (type == HashType::Sha256Truncated)
        length = 20;
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

} // namespace

QByteArray digest(HashType type, QByteArrayView bytes)
{
    const EVP_MD* md = algorithmOf(type);
    if (!md)
        throw std::invalid_argument("digest: unknown hash type");
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), out, &length, md, nullptr) != 1)
        throw std::runtime_error("digest: OpenSSL failed");
    return digestBytes(type, out, length);
}

PiecewiseDigest::PiecewiseDigest(HashType type) : m_type(type)
{
    const EVP_MD* md = algorithmOf(type);
    m_context = md ? EVP_MD_CTX_new() : nullptr;
    m_failed = !m_context || EVP_DigestInit_ex(m_context, md, nullptr) != 1;
}

PiecewiseDigest::~PiecewiseDigest()
{
    EVP_MD_CTX_free(m_context);
}

PiecewiseDigest::PiecewiseDigest(PiecewiseDigest&& other) noexcept
    : m_type(other.m_type), m_context(std::exchange(other.m_context, nullptr)), m_failed(std::exchange(other.m_failed, true))
{
}

bool PiecewiseDigest::add(QByteArrayView piece)
{
    if (!m_failed && EVP_DigestUpdate(m_context, piece.data(), static_cast<size_t>(piece.size())) != 1)
        m_failed = true;
    return !m_failed;
}

std::optional<QByteArray> PiecewiseDigest::result()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_context, out, &length) != 1) {
        m_failed = true;
        return std::nullopt;
    }
    m_failed = true;   // asked once
    return digestBytes(m_type, out, length);
}

} // namespace kx::codesign

#include "platform/security/CodeSignatureDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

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

QByteArray digest(HashType type, QByteArrayView bytes)
{
    const EVP_MD* md = nullptr;
    switch (type) {
    case HashType::Sha1: md = EVP_sha1(); break;
    case HashType::Sha256:
    case HashType::Sha256Truncated: md = EVP_sha256(); break;
    case HashType::Sha384: md = EVP_sha384(); break;
    case HashType::Sha512: md = EVP_sha512(); break;
    case HashType::None: break;
    }
    if (!md)
        throw std::invalid_argument("digest: unknown hash type");
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), out, &length, md, nullptr) != 1)
        throw std::runtime_error("digest: OpenSSL failed");
    if (type == HashType::Sha256Truncated)
        length = 20;
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

} // namespace kx::codesign

#include "platform/security/SignatureBuilder.h"

#include "platform/security/CmsSigner.h"
#include "platform/security/CodeDirectory.h"

namespace kx::codesign {

namespace {

constexpr std::uint32_t kHashSize = 32;
constexpr std::uint32_t kCmsOverhead = 4096;
constexpr std::uint32_t kTimestampOverhead = 8192;

} // namespace

std::uint32_t SignatureBuilder::estimatedSize(const SignatureParameters& p, std::uint64_t codeLimit)
{
    const std::uint64_t page = p.pageSizeLog2 ? (std::uint64_t(1) << p.pageSizeLog2) : 0;
    const std::uint64_t pages = page ? (codeLimit + page - 1) / page : 1;
    std::uint64_t size = 1024;                                   // index, headers and slack
    size += 128 + static_cast<std::uint64_t>(p.identifier.size()) + 16 + (pages + 8) * kHashSize;
    size += static_cast<std::uint64_t>(p.requirements.serialize().size());
    if (p.entitlements)
        size += static_cast<std::uint64_t>(p.entitlements->serialize().size());
    if (p.entitlementsDer)
        size += static_cast<std::uint64_t>(p.entitlementsDer->serialize().size());
    if (!p.isAdhoc()) {
        size += kCmsOverhead + static_cast<std::uint64_t>(p.identity.certificate().der().size());
        for (const security::Certificate& certificate : p.chain)
            size += static_cast<std::uint64_t>(certificate.der().size());
        if (p.authority)
            size += kTimestampOverhead;
    }
    return static_cast<std::uint32_t>((size + 15) / 16 * 16);
}

Expected<SuperBlob> SignatureBuilder::build(const SignatureParameters& p, QByteArrayView code, std::uint64_t codeLimit)
{
    if (static_cast<std::uint64_t>(code.size()) < codeLimit)
        return unexpected(QStringLiteral("the code is shorter than its limit"));

    SuperBlob blob;
    const QByteArray requirements = p.requirements.serialize();
    blob.setBlob(slotNumber(SlotType::Requirements), requirements);
    if (p.entitlements)
        blob.setBlob(slotNumber(SlotType::Entitlements), p.entitlements->serialize());
    if (p.entitlementsDer)
        blob.setBlob(slotNumber(SlotType::EntitlementsDer), p.entitlementsDer->serialize());

    CodeDirectory cd;
    cd.flags = p.flags | (p.isAdhoc() ? cdflags::kAdhoc : 0);
    cd.flags &= ~cdflags::kLinkerSigned;
    cd.hashType = HashType::Sha256;
    cd.pageSizeLog2 = p.pageSizeLog2;
    cd.identifier = p.identifier;
    cd.setCodeLimit(codeLimit);
    // Every version up to the executable segment is written, as codesign does;
    // an unset team identifier is then simply an offset of 0.
    cd.scatterOffset = 0;
    cd.spare3 = 0;
    cd.codeLimit64 = cd.codeLimit64.value_or(0);
    cd.teamIdentifier = p.teamIdentifier;
    cd.execSegBase = p.execSegBase.value_or(0);
    cd.execSegLimit = p.execSegLimit.value_or(0);
    cd.execSegFlags = p.execSegFlags.value_or(0);
    if (p.runtime) {
        cd.runtime = *p.runtime;
        cd.preEncryptOffset = 0;
    }
    for (auto it = p.externalFiles.begin(); it != p.externalFiles.end(); ++it) {
        const auto known = p.externalSha256.constFind(it.key());
        const bool made = cd.hashType == HashType::Sha256 && known != p.externalSha256.cend() && known->first.isSharedWith(it.value());
        cd.setSpecialSlotHash(it.key(), made ? known->second : digest(cd.hashType, it.value()));
    }
    for (auto it = p.externalDigests.cbegin(); it != p.externalDigests.cend(); ++it)
        cd.setSpecialSlotHash(it.key(), it.value());
    for (const SuperBlob::Entry& entry : blob.entries())
        cd.setSpecialSlotHash(entry.slot, digest(cd.hashType, entry.blob));
    cd.trimSpecialSlots();
    cd.computeCodeHashes(code.first(static_cast<qsizetype>(codeLimit)));
    const QByteArray directory = cd.serialize();
    blob.setBlob(slotNumber(SlotType::CodeDirectory), directory);

    QByteArray cms;
    if (!p.isAdhoc()) {
        CmsSigningRequest request;
        request.identity = p.identity;
        request.chain = p.chain;
        request.directories.append({cd.hashType, directory});
        request.signingTime = p.signingTime;
        request.authority = p.authority;
        auto signature = CmsSigner::sign(request);
        if (!signature)
            return unexpected(signature.error());
        cms = *signature;
    }
    blob.setBlob(slotNumber(SlotType::Signature), wrapBlob(cms));
    return blob;
}

} // namespace kx::codesign

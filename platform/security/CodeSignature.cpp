#include "platform/security/CodeSignature.h"

#include <algorithm>

namespace kx::codesign {

namespace {

int strength(HashType type)
{
    switch (type) {
    case HashType::Sha512: return 5;
    case HashType::Sha384: return 4;
    case HashType::Sha256: return 3;
    case HashType::Sha256Truncated: return 2;
    case HashType::Sha1: return 1;
    case HashType::None: break;
    }
    return 0;
}

QString inSlot(std::uint32_t slot, const QString& reason)
{
    return QStringLiteral("%1 (slot 0x%2): %3").arg(slotName(slot)).arg(slot, 0, 16).arg(reason);
}

} // namespace

Expected<CodeSignature> CodeSignature::parse(QByteArrayView signature)
{
    auto superBlob = SuperBlob::parse(signature);
    if (!superBlob)
        return unexpected(superBlob.error());
    CodeSignature result;
    result.m_superBlob = std::move(*superBlob);

    for (const SuperBlob::Entry& entry : result.m_superBlob.entries()) {
        if (isCodeDirectorySlot(entry.slot)) {
            auto cd = CodeDirectory::parse(entry.blob);
            if (!cd)
                return unexpected(inSlot(entry.slot, cd.error()));
            result.m_directories.append({entry.slot, std::move(*cd), entry.blob});
            continue;
        }
        switch (entry.slotType()) {
        case SlotType::Requirements: {
            auto set = RequirementSet::parse(entry.blob);
            if (!set)
                return unexpected(inSlot(entry.slot, set.error()));
            result.m_requirements = std::move(*set);
            break;
        }
        case SlotType::Entitlements: {
            auto xml = Entitlements::parse(entry.blob);
            if (!xml)
                return unexpected(inSlot(entry.slot, xml.error()));
            result.m_entitlements = std::move(*xml);
            break;
        }
        case SlotType::EntitlementsDer: {
            auto der = EntitlementsDer::parse(entry.blob);
            if (!der)
                return unexpected(inSlot(entry.slot, der.error()));
            result.m_entitlementsDer = std::move(*der);
            break;
        }
        case SlotType::Signature: {
            auto cms = unwrapBlob(entry.blob);
            if (!cms)
                return unexpected(inSlot(entry.slot, cms.error()));
            result.m_cms = std::move(*cms);
            break;
        }
        default:
            break;
        }
    }
    std::sort(result.m_directories.begin(), result.m_directories.end(),
              [](const Directory& a, const Directory& b) { return a.slot < b.slot; });
    if (result.m_directories.isEmpty() || result.m_directories.first().slot != 0)
        return unexpected(QStringLiteral("SuperBlob: there is no CodeDirectory in slot 0"));
    return result;
}

const CodeSignature::Directory& CodeSignature::strongest() const
{
    const Directory* best = &m_directories.first();
    for (const Directory& d : m_directories) {
        if (strength(d.directory.hashType) > strength(best->directory.hashType))
            best = &d;
    }
    return *best;
}

} // namespace kx::codesign

/*
 * Turns raw numbers from a signature into enumerators and into the names used in messages.
 * slotName goes through slotTypeFrom first, so a slot number gets a name only if that function's
 * ranges let it through. The functions keep no state between calls, and a number they do not
 * recognise gives Unknown or a fallback text, not an error.
 */
#include "platform/security/CodeSignatureTypes.h"

#include <QStringList>

namespace kx::codesign {

BlobMagic blobMagicFrom(std::uint32_t value)
{
    // The enum has a fixed 32-bit underlying type, so casting an arbitrary value is well defined.
    // A new magic must be listed here too, or it comes back as Unknown.
    switch (static_cast<BlobMagic>(value)) {
    case BlobMagic::Requirement:
    case BlobMagic::RequirementSet:
    case BlobMagic::CodeDirectory:
    case BlobMagic::EmbeddedSignature:
    case BlobMagic::EmbeddedSignatureOld:
    case BlobMagic::DetachedSignature:
    case BlobMagic::EntitlementsXml:
    case BlobMagic::EntitlementsDer:
    case BlobMagic::ConstraintsDer:
    case BlobMagic::BlobWrapper:
        return static_cast<BlobMagic>(value);
    case BlobMagic::Unknown:
        break;
    }
    return BlobMagic::Unknown;
}

SlotType slotTypeFrom(std::uint32_t value)
{
    // These ranges must cover the enumerators of SlotType exactly. A new one outside them, such as
    // 12, would become Unknown and never reach its case in slotName.
    if (value <= 11 || (value >= 0x1000 && value <= 0x1004) || (value >= 0x10000 && value <= 0x10002))
        return static_cast<SlotType>(value);
    return SlotType::Unknown;
}

bool isCodeDirectorySlot(std::uint32_t slot)
{
    // The same alternate range stands in slotTypeFrom, and slotName lists its members; all three
    // have to change together.
    return slot == 0 || (slot >= 0x1000 && slot <= 0x1004);
}

QString slotName(std::uint32_t slot)
{
    switch (slotTypeFrom(slot)) {
    case SlotType::CodeDirectory: return QStringLiteral("CodeDirectory");
    case SlotType::InfoPlist: return QStringLiteral("Info.plist");
    case SlotType::Requirements: return QStringLiteral("Requirements");
    case SlotType::ResourceDirectory: return QStringLiteral("CodeResources");
    case SlotType::Application: return QStringLiteral("Application");
    case SlotType::Entitlements: return QStringLiteral("Entitlements");
    case SlotType::RepresentationSpecific: return QStringLiteral("RepresentationSpecific");
    case SlotType::EntitlementsDer: return QStringLiteral("EntitlementsDER");
    case SlotType::LaunchConstraintSelf: return QStringLiteral("LaunchConstraintSelf");
    case SlotType::LaunchConstraintParent: return QStringLiteral("LaunchConstraintParent");
    case SlotType::LaunchConstraintResponsible: return QStringLiteral("LaunchConstraintResponsible");
    case SlotType::LibraryConstraint: return QStringLiteral("LibraryConstraint");
    case SlotType::Signature: return QStringLiteral("Signature");
    case SlotType::Identification: return QStringLiteral("Identification");
    case SlotType::Ticket: return QStringLiteral("Ticket");
    case SlotType::AlternateCodeDirectory0:
    case SlotType::AlternateCodeDirectory1:
    case SlotType::AlternateCodeDirectory2:
    case SlotType::AlternateCodeDirectory3:
    case SlotType::AlternateCodeDirectory4:
        // Subtracting the first alternate slot gives the index: 0x1002 becomes
        // AlternateCodeDirectory2.
        return QStringLiteral("AlternateCodeDirectory%1").arg(slot - 0x1000);
    case SlotType::Unknown:
        break;
    }
    // Prints the raw number, since the enumerator is the same for all unknown slots: 12 gives
    // "slot 0xc".
    return QStringLiteral("slot 0x%1").arg(slot, 0, 16);
}

QString codeDirectoryFlagNames(std::uint32_t flags)
{
    // The table's order is the order of the names in the output, whichever bits are set.
    static const std::pair<std::uint32_t, const char*> names[] = {
        {cdflags::kHost, "host"}, {cdflags::kAdhoc, "adhoc"}, {cdflags::kForceHard, "hard"},
        {cdflags::kForceKill, "kill"}, {cdflags::kForceExpiration, "expires"}, {cdflags::kRestrict, "restrict"},
        {cdflags::kEnforcement, "enforcement"}, {cdflags::kLibraryValidation, "library-validation"},
        {cdflags::kRuntime, "runtime"}, {cdflags::kLinkerSigned, "linker-signed"},
    };
    QStringList out;
    // Bits without an entry are dropped silently: 0x10004 gives just "runtime".
    for (const auto& [bit, name] : names) {
        if (flags & bit)
            out << QLatin1String(name);
    }
    // The result is "none" for 0 and also when only unnamed bits are set, as with 0x4, so the text
    // cannot stand in for the raw flags.
    return out.isEmpty() ? QStringLiteral("none") : out.join(QLatin1Char(','));
}

} // namespace kx::codesign

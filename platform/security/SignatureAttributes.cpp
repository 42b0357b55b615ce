#include "platform/security/SignatureAttributes.h"

#include "platform/core/ExtendedAttributes.h"

#include <cerrno>

namespace kx::codesign {

const QList<std::pair<std::uint32_t, const char*>>& signatureAttributeSlots()
{
    static const QList<std::pair<std::uint32_t, const char*>> slots = {
        {0, xattrnames::kCodeDirectory},
        {2, xattrnames::kRequirements},
        {5, xattrnames::kEntitlements},
        {0x1000, xattrnames::kAlternateDirectory},
        {0x10000, xattrnames::kSignature},
    };
    return slots;
}

SuperBlob readSignatureAttributes(const QString& path)
{
    SuperBlob blobs;
    for (const auto& [slot, name] : signatureAttributeSlots())
        if (auto value = xattr::get(path, QString::fromLatin1(name)))
            blobs.setBlob(slot, *value);
    return blobs;
}

Expected<void> writeSignatureAttributes(int descriptor, const SuperBlob& signature)
{
    for (const auto& [slot, name] : signatureAttributeSlots()) {
        const auto value = signature.blob(slot);
        auto done = value ? xattr::setOn(descriptor, QLatin1String(name), *value) : xattr::removeOn(descriptor, QLatin1String(name));
        // Removing an attribute that is not there is no failure.
        if (!done && (value || done.error().error != ENODATA))
            return unexpected(done.error().message);
    }
    return {};
}

} // namespace kx::codesign

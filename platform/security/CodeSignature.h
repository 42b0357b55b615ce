// An embedded code signature read into its parts: the SuperBlob, every
// CodeDirectory (slot 0 and the alternates) with the exact bytes it was read
// from (cdhashes are taken over those bytes, never over a re-serialisation),
// the requirement set, the entitlements blobs and the CMS wrapper's payload.
// The bytes given are those LC_CODE_SIGNATURE points at; finding them in a
// Mach-O slice is the Mach-O reader's job.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CodeDirectory.h"
#include "platform/security/Entitlements.h"
#include "platform/security/RequirementSet.h"
#include "platform/security/SuperBlob.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace kx::codesign {

class CodeSignature {
public:
    struct Directory {
        std::uint32_t slot = 0;
        CodeDirectory directory;
        QByteArray blob;               // as read; what the cdhash covers
        QByteArray cdhash() const { return CodeDirectory::cdhash(directory.hashType, blob); }
        QByteArray fullHash() const { return CodeDirectory::fullHash(directory.hashType, blob); }
    };

    // Reads and checks every blob it knows; unknown slots are kept as bytes.
    static Expected<CodeSignature> parse(QByteArrayView signature);

    const SuperBlob& superBlob() const { return m_superBlob; }
    // In slot order; the first is slot 0. Never empty.
    const QList<Directory>& codeDirectories() const { return m_directories; }
    const Directory& primary() const { return m_directories.first(); }
    // The directory with the strongest hash (SHA-384 > SHA-256 > truncated SHA-256 > SHA-1).
    const Directory& strongest() const;

    const std::optional<RequirementSet>& requirements() const { return m_requirements; }
    const std::optional<Entitlements>& entitlements() const { return m_entitlements; }
    const std::optional<EntitlementsDer>& entitlementsDer() const { return m_entitlementsDer; }
    // The CMS wrapper's payload (empty for an ad-hoc signature), or nullopt without a wrapper.
    const std::optional<QByteArray>& cms() const { return m_cms; }
    bool isAdhoc() const { return primary().directory.flags & cdflags::kAdhoc; }

private:
    SuperBlob m_superBlob;
    QList<Directory> m_directories;
    std::optional<RequirementSet> m_requirements;
    std::optional<Entitlements> m_entitlements;
    std::optional<EntitlementsDer> m_entitlementsDer;
    std::optional<QByteArray> m_cms;
};

} // namespace kx::codesign

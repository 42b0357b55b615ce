// Builds the embedded signature (SuperBlob) of one piece of code: a Mach-O
// slice, a disk image or a flat file. One SHA-256 CodeDirectory in slot 0, the
// requirement set in slot 2, entitlements in slots 5 and 7, and the CMS
// wrapper in slot 0x10000 (empty for an ad-hoc signature), blobs packed after
// the index as codesign writes them.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Entitlements.h"
#include "platform/security/Identity.h"
#include "platform/security/RequirementSet.h"
#include "platform/security/SuperBlob.h"
#include "platform/security/TimestampAuthority.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>
#include <utility>

namespace kx::codesign {

struct SignatureParameters {
    QByteArray identifier;
    std::optional<QByteArray> teamIdentifier;
    std::uint32_t flags = 0;                    // CodeDirectory flags; adhoc is added for ad-hoc signing
    std::optional<std::uint32_t> runtime;       // hardened-runtime version
    std::optional<Entitlements> entitlements;
    std::optional<EntitlementsDer> entitlementsDer;
    RequirementSet requirements;
    QHash<std::uint32_t, QByteArray> externalFiles;   // bound by special slots 1, 3, 6
    // SHA-256 digests of external files the caller has made already, each
    // beside the bytes it is of: used only for those very bytes.
    QHash<std::uint32_t, std::pair<QByteArray, QByteArray>> externalSha256;
    // SHA-256 digests of external files not held as bytes (a big bundle's
    // seal, hashed as it was written to its file), bound as those files.
    QHash<std::uint32_t, QByteArray> externalDigests;
    std::uint8_t pageSizeLog2 = 12;
    std::optional<std::uint64_t> execSegBase;
    std::optional<std::uint64_t> execSegLimit;
    std::optional<std::uint64_t> execSegFlags;

    security::Identity identity;                // none: ad hoc
    QList<security::Certificate> chain;         // the leaf's issuers
    QDateTime signingTime;
    const security::TimestampAuthority* authority = nullptr;

    bool isAdhoc() const { return identity.isNull(); }
};

class SignatureBuilder {
public:
    // Room to reserve before hashing, for code of `codeLimit` bytes.
    static std::uint32_t estimatedSize(const SignatureParameters& parameters, std::uint64_t codeLimit);
    // `code` holds at least `codeLimit` bytes; the directory covers exactly those.
    static Expected<SuperBlob> build(const SignatureParameters& parameters, QByteArrayView code, std::uint64_t codeLimit);
};

} // namespace kx::codesign

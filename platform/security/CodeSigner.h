// Signs code in place: a Mach-O file (thin or universal, slice by slice), a
// bundle (nested code must be signed first: the bundle's seal records it, it
// never signs it), a UDIF disk image, or any other file (its blobs go into
// extended attributes). Ad hoc when no identity is given; otherwise with a CMS
// signature by the identity's key and certificate chain, a designated
// requirement synthesised from the certificates, and, when asked, a time stamp
// from the configured authority.
//
// Failures carry the real tool's wording, so the codesign stand-in prints
// them unchanged, and the nested item at fault when there is one.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Identity.h"
#include "platform/security/RequirementSet.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kx::security {
class TimestampAuthority;
}

namespace kx::codesign {
struct EntitlementParts;
}

namespace kx::codesign {

enum class TimestampChoice {
    Default,   // believed: a token for Developer ID signatures, none otherwise
    None,
    Request,
};

struct CodeSigningSettings {
    security::Identity identity;                   // none: ad hoc
    QList<security::Certificate> chain;            // the leaf's issuers; empty: built from the keychains
    std::optional<QString> identifier;             // replaces the implicit one
    QString prefix;                                // put before an implicit identifier without a dot
    std::optional<QByteArray> entitlements;        // property-list bytes (XML or binary)
    std::optional<RequirementSet> requirements;    // stored over the synthesised designated one
    std::uint32_t flags = 0;                       // CodeDirectory flags (runtime, library-validation, …)
    std::optional<std::uint32_t> runtimeVersion;   // packed major<<16 | minor<<8 | patch
    TimestampChoice timestamp = TimestampChoice::Default;
    bool force = false;                            // replace a signature that is there
    bool dryRun = false;                           // do everything but write
    QDateTime signingTime;                         // invalid: now, by the program's clock
};

struct SigningResult {
    bool replacedSignature = false;
    QString format;        // "app bundle with Mach-O universal (x86_64 arm64)"
    QString identifier;
};

struct SigningFailure {
    QString message;       // "is already signed", "code object is not signed at all", …
    QString subcomponent;  // the nested item at fault, or empty
};

class CodeSigner {
public:
    // "1": signed files are written without a flush to disk each; the caller
    // syncs the whole tree before it publishes it.
    static constexpr const char* kDeferSyncVariable = "KX_DEFER_SIGNED_FILE_SYNC";

    explicit CodeSigner(CodeSigningSettings settings);

    Expected<SigningResult, SigningFailure> sign(const QString& path) const;

    // The same signer for the item at `place` among the items of one call.
    // Its time stamps are numbered from place × kStampsPerPlace + 1, so that
    // the numbers follow the items' order however many are signed at once and
    // in whatever order they end; the first item's start at 1, as those of a
    // call of its own do.
    CodeSigner atPlace(quint64 place) const;
    static constexpr quint64 kStampsPerPlace = 65536;

    // The certificates above `leaf` found in the user's keychains, leaf-most first.
    static QList<security::Certificate> issuerChain(const security::Certificate& leaf);
    // Whether the certificate is a Developer ID Application certificate.
    static bool isDeveloperId(const security::Certificate& leaf);
    // "11.0.0" for 0x0B0000.
    static QString versionText(std::uint32_t packed);
    static std::optional<std::uint32_t> parseVersion(const QString& text);

private:
    struct Item;
    // `bytes`: the file as sign() read it, so it is read once.
    Expected<SigningResult, SigningFailure> signMachOFile(const QString& path, const QByteArray& bytes) const;
    Expected<SigningResult, SigningFailure> signBundle(const QString& path) const;
    Expected<SigningResult, SigningFailure> signDiskImage(const QString& path, const QByteArray& bytes) const;
    Expected<SigningResult, SigningFailure> signGeneric(const QString& path, const QByteArray& bytes) const;
    Expected<QByteArray, SigningFailure> signMachOBytes(const QByteArray& bytes, const Item& item, QString& format) const;
    // The same for the Mach-O file at `path`, read whole.
    Expected<QByteArray, SigningFailure> signMachOFileBytes(const QString& path, const Item& item, QString& format) const;
    // The time-stamp authority and the entitlements' parts, read when the
    // first slice asks for them and kept for the others: one signing call
    // signs hundreds of slices with the same ones, and telling whether the
    // authority's files changed costs a status read of each of them.
    const Expected<security::TimestampAuthority>& authority() const;
    const Expected<EntitlementParts, SigningFailure>& entitlements(bool executable) const;

    CodeSigningSettings m_settings;
    struct AuthorityCache;
    std::shared_ptr<AuthorityCache> m_authority;
    struct PlaceAuthority;
    std::shared_ptr<PlaceAuthority> m_placeAuthority;   // null: the call's own numbering
};

} // namespace kx::codesign

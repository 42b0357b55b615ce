// A static code object: the code at a path on disk and the signature it
// carries now. The code is one of
// - a Mach-O file, thin or universal: each slice carries its own signature;
// - a bundle: an app-like bundle (Contents/Info.plist, Contents/MacOS/<exe>),
//   a versioned framework (Versions/Current/…) or a shallow bundle
//   (Info.plist at its root); its main executable's signature binds the
//   Info.plist (slot 1) and the resource seal _CodeSignature/CodeResources
//   (slot 3), and the seal lists every sealed file and nested code;
// - a disk image (UDIF): the last 512 bytes are the "koly" trailer, whose
//   big-endian u64 fields at 0x128 and 0x130 give the signature's offset and
//   reserved size (0 and 0: unsigned). The signature (a SuperBlob, zero slack
//   after it) lies before the trailer; its directory covers every byte before
//   the signature (codeLimit = offset) and binds the whole 512-byte trailer,
//   as finally written, in special slot 6;
// - any other file ("generic"): its blobs are stored in extended attributes,
//   one per blob (com.apple.cs.CodeDirectory, …).
//
// Everything is read once, when the object is made: later reads and checks
// describe the code as it was then, except that validation re-reads the
// resources of a bundle and its nested code. The bytes on disk are outside
// data: every offset and count is checked before use.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CmsReader.h"
#include "platform/security/CodeKind.h"
#include "platform/security/CodeSignature.h"
#include "platform/security/StaticCodeCheck.h"
#include "platform/security/StaticCodeInformation.h"
#include "platform/security/StaticCodeMachO.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kx::codesign {

class CodeResources;
class SealForCheck;

// Validation flags, with the values of the system's code-signing layer.
namespace csflags {
inline constexpr std::uint32_t kCheckAllArchitectures = 1;
inline constexpr std::uint32_t kDoNotValidateExecutable = 2;
inline constexpr std::uint32_t kDoNotValidateResources = 4;
inline constexpr std::uint32_t kCheckNestedCode = 8;
inline constexpr std::uint32_t kStrictValidate = 16;
inline constexpr std::uint32_t kRestrictSymlinks = 128;
inline constexpr std::uint32_t kRestrictToAppLike = 256;
} // namespace csflags

class StaticCode {
public:
    // One signed unit: a Mach-O slice, a disk image, or a flat file.
    struct Piece {
        QString architecture;                    // empty for disk images and flat files
        std::uint64_t offset = 0;                // of the code in m_bytes
        std::uint64_t size = 0;                  // bytes of code given to the page check
        std::optional<std::uint64_t> signatureOffset;   // where the directory's limit must end
        std::optional<CodeSignature> signature;  // none: not signed
        QString problem;                         // why a present signature cannot be read
        QByteArray boundInfoPlist;               // slot 1 for a tool (__info_plist)
        bool isExecutable = false;
    };

    // Fails with errSecCSStaticCodeNotFound when nothing is at the path and
    // errSecCSBadBundleFormat for a folder that is not a bundle.
    static Expected<StaticCode, CodeCheck> createWithPath(const QString& path);

    const QString& path() const { return m_path; }
    CodeKind kind() const { return m_kind; }
    BundleShape bundleShape() const { return m_shape; }
    // The main executable: the file itself for a Mach-O or flat file.
    const QString& mainExecutablePath() const { return m_executablePath; }
    // The folder a bundle's seal paths are relative to (Contents, Versions/A).
    const QString& sealRoot() const { return m_sealRoot; }
    const QList<Piece>& pieces() const { return m_pieces; }
    bool isUniversal() const { return m_universal; }

    // Every piece carries a signature.
    bool isSigned() const;
    // The strongest directory's cdhash of the first piece; empty when unsigned.
    QByteArray cdhash() const;
    // The cdhash of every directory of every piece, in order.
    QList<QByteArray> allCdhashes() const;
    // The stored designated requirement, else the implicit one (cdhashes).
    std::optional<Requirement> designatedRequirement() const;

    // Signing information as the system reports it (identifier, team,
    // certificates, times, entitlements, flags, …). Unsigned code gives the
    // information with isSigned false and no signature entries.
    SigningInformation signingInformation() const;

    // Validates the signature with the csflags above.
    CodeCheck validate(std::uint32_t flags) const;
    // Evaluates a requirement against the code's signature (it is not validated first).
    CodeCheck checkRequirement(const Requirement& requirement) const;
    CodeCheck checkDesignatedRequirement() const;
    // The first piece's signer chain as its CMS gives it, judged at the
    // time-stamp's time (else now); empty for ad-hoc and unsigned code.
    CmsChain signerChain() const;

    // Raw pieces for neighbours (ticket reader, display).
    const QByteArray& bytes() const { return m_bytes; }
    const QByteArray& infoPlistBytes() const { return m_infoPlist; }
    // A disk image's signature SuperBlob as stored, for its ticket slot.
    const QByteArray& diskImageTrailer() const { return m_trailer; }

private:
    // The information; without what the CMS signature holds (times and
    // certificates) when `withSigner` is false. Judging the chain is the
    // costly part, and a requirement check judges the signer's chain once,
    // on its own (signerChain).
    SigningInformation signingInformation(bool withSigner) const;
    // `sealDigest`: the resource seal's digest by a hash type, as validate()
    // read it; nothing when there is no seal.
    using SealDigest = std::function<std::optional<QByteArray>(HashType)>;
    CodeCheck validatePiece(const Piece& piece, std::uint32_t flags, const SealDigest& sealDigest) const;
    // `sealed`: whether the bundle has a resource seal; `seal`: the seal
    // read meanwhile, waited for here.
    CodeCheck validateResources(std::uint32_t flags, bool sealed, const std::function<Expected<SealForCheck>()>& seal) const;

    CodeCheck validateBundleRoot(std::uint32_t flags) const;
    // The first piece's CMS: as its validation read it, else read now.
    // Reading a CMS costs about as much as checking it, and a deep check
    // asks for each nested item's signer chain right after validating it.
    std::optional<CmsReader> firstCms() const;

    QString m_path;
    CodeKind m_kind = CodeKind::Generic;
    BundleShape m_shape = BundleShape::None;
    QString m_executablePath;
    QString m_sealRoot;
    QString m_infoPlistRelative;     // "Info.plist", "Resources/Info.plist"
    QByteArray m_bytes;              // the executable, image or file
    QByteArray m_infoPlist;          // bundles
    QByteArray m_trailer;            // disk images: the 512-byte trailer
    QList<Piece> m_pieces;
    bool m_universal = false;
    // The first piece's CMS once validation read and checked it; copies
    // share it, as they share the bytes it was read from.
    struct ReadCms {
        std::mutex lock;
        std::optional<CmsReader> first;
    };
    std::shared_ptr<ReadCms> m_readCms = std::make_shared<ReadCms>();
};

// The text a symbolic link holds (not resolved); empty when it is none.
QString linkText(const QString& path);
// The whole of a file a check reads (an executable, a bundle's Info.plist or
// seal); nothing when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace kx::codesign

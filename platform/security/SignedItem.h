// An item on disk as a signer or a signature display sees it: what kind of
// code it is (Mach-O, bundle, disk image, any other file), where its signature
// lives, and that signature read into the format model. Reading never fails
// on a missing or broken signature: a slice then has no signature and the
// reason is kept; only an item that cannot be read at all is an error.
//
// A Mach-O's signature is the blob LC_CODE_SIGNATURE points at; a bundle's is
// its main executable's, with Info.plist and the seal bound by the executable;
// a disk image's lies before its UDIF trailer; any other file keeps its blobs
// in extended attributes ("com.apple.cs.CodeDirectory", …).
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/BundleLayout.h"
#include "platform/security/CodeKind.h"
#include "platform/security/CodeSignature.h"
#include "platform/security/DiskImageTrailer.h"
#include "platform/security/MachOSliceLayout.h"
#include "platform/security/SignatureAttributes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kx::codesign {

// "x86_64", "arm64", … for a Mach-O CPU type and subtype.
QString architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype);

class SignedItem {
public:
    using Kind = CodeKind;

    struct Code {
        QString architecture;                 // empty for a disk image or a generic file
        QByteArray bytes;                     // the slice, or the whole file
        std::optional<MachOSliceLayout> layout;
        std::optional<CodeSignature> signature;
        QString signatureError;               // why a signature that is there cannot be read
        std::uint64_t codeLimit() const;      // where the signed code ends
    };

    // Errors: the item is missing or unreadable, or a folder that is no bundle.
    static Expected<SignedItem> read(const QString& path);
    // A Mach-O file at `path` whose bytes the caller has read.
    static Expected<SignedItem> fromMachOBytes(const QString& path, const QByteArray& bytes);

    Kind kind = Kind::Generic;
    QString path;
    QString codePath;                          // the file that holds the code
    std::optional<BundleLayout> bundle;
    bool universal = false;
    QList<Code> codes;                         // one per slice; one for other kinds
    std::optional<DiskImageTrailer> trailer;
    QByteArray sealBytes;                      // a bundle's CodeResources, when present
    bool hasSeal = false;

    // Every slice carries a signature we could read.
    bool isSigned() const;
    // Some slice carries a signature (possibly unreadable).
    bool hasAnySignature() const;
    // Every signature present is a linker's (ld64's ad-hoc "linker-signed" directory).
    bool isLinkerSigned() const;
    const CodeSignature* primarySignature() const;
    // "app bundle with Mach-O universal (x86_64 arm64)", "Mach-O thin (arm64)", "disk image", "generic".
    QString formatText() const;
    // The cdhash a parent records: the first slice's strongest directory.
    QByteArray cdhash() const;
    // The stored designated requirement's text, or the implicit one: cdhash H"…" ORed over every directory.
    QString designatedRequirementText() const;
    // The files special slots bind: 1 Info.plist, 3 the seal, 6 a disk image's trailer.
    QHash<std::uint32_t, QByteArray> externalFiles(const Code& code) const;
    // Pages and special slots of every signed slice.
    Expected<void> verifyBlobs() const;
};

} // namespace kx::codesign

// The checks a static-code validator makes at the blob level: the code pages
// of a slice against a CodeDirectory, and the special slots against the blobs
// and files they bind. Each answers nothing or one precise reason; mapping it
// to the system's error codes and wording belongs to the validator.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CodeSignature.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <functional>
#include <optional>

namespace kx::codesign {

// The page hashes of `slice` (the Mach-O bytes of one slice, or a flat file)
// against `cd`. `signatureOffset`, when given, is LC_CODE_SIGNATURE's dataoff:
// the directory must cover exactly the bytes before it.
Expected<void> verifyCodePages(const CodeDirectory& cd, QByteArrayView slice,
                               std::optional<std::uint64_t> signatureOffset = std::nullopt);

// Special slots 1…n of `directory` (and every blob in the signature that a
// slot would bind) against the signature's own blobs and the external files
// given by slot number: 1 Info.plist bytes, 3 CodeResources bytes. A non-zero
// hash with nothing to compare fails; a blob present under a zero hash fails;
// an external file under a zero hash is simply not bound.
// `externalDigest`, when given, gives the digest of an external file a
// caller hashed as it read it (nothing when there is no such file), for the
// slots `externalFiles` does not hold.
using ExternalDigest = std::function<std::optional<QByteArray>(std::uint32_t slot, HashType type)>;
Expected<void> verifySpecialSlots(const CodeSignature& signature, const CodeSignature::Directory& directory,
                                  const QHash<std::uint32_t, QByteArray>& externalFiles = {},
                                  const ExternalDigest& externalDigest = {});

// Every directory of the signature, pages and special slots.
Expected<void> verifySignatureBlobs(const CodeSignature& signature, QByteArrayView slice,
                                    std::optional<std::uint64_t> signatureOffset,
                                    const QHash<std::uint32_t, QByteArray>& externalFiles = {});

} // namespace kx::codesign

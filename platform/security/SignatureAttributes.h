// A file that is neither Mach-O nor a disk image keeps its signature in
// extended attributes, one blob per attribute, named by the blob's slot. The
// signer writes them and the signer and validator read them back through this
// one table, so the names and slots cannot drift apart.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/SuperBlob.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

namespace kx::codesign {

namespace xattrnames {
inline constexpr const char* kCodeDirectory = "com.apple.cs.CodeDirectory";
inline constexpr const char* kRequirements = "com.apple.cs.CodeRequirements";
inline constexpr const char* kAlternateDirectory = "com.apple.cs.CodeRequirements-1";
inline constexpr const char* kSignature = "com.apple.cs.CodeSignature";
inline constexpr const char* kEntitlements = "com.apple.cs.CodeEntitlements";
} // namespace xattrnames

// Every signature attribute with the slot its blob fills, in the order the
// blobs sit in a SuperBlob.
const QList<std::pair<std::uint32_t, const char*>>& signatureAttributeSlots();

// The blobs the file's signature attributes hold, gathered into one
// SuperBlob; empty (no entries) when it has none.
SuperBlob readSignatureAttributes(const QString& path);

// Stores each blob of `signature` in its attribute of the file open at
// `descriptor` and removes the attributes of slots it lacks, all on that one
// file; the reason of the first change that fails.
Expected<void> writeSignatureAttributes(int descriptor, const SuperBlob& signature);

} // namespace kx::codesign

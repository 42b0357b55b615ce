/*
 * Converts a CodeDirectory between its big binary form and a value object, and fills in the hashes
 * that the binary form carries. Parsing checks the version, then the fixed fields, then the
 * strings and the two hash tables, and gives up at the first check that fails. Writing goes the
 * other way: it derives the version from the optional fields present, lays out strings and hashes,
 * and emits the header last. A caller building a directory sets the hash type, page size and code
 * limit before computing code hashes, because that step reads all three. The cdhash is taken over
 * finished blob bytes, so any later field change calls for a new serialization and a new cdhash.
 */
#include "platform/security/CodeDirectory.h"

#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/SuperBlob.h"

#include <algorithm>
#include <limits>

namespace kx::codesign {

namespace {

constexpr std::uint32_t kVersionScatter = 0x20100;
constexpr std::uint32_t kVersionTeam = 0x20200;
constexpr std::uint32_t kVersionCodeLimit64 = 0x20300;
constexpr std::uint32_t kVersionExecSeg = 0x20400;
constexpr std::uint32_t kVersionRuntime = 0x20500;
constexpr std::uint32_t kVersionLinkage = 0x20600;

QString fail(const QString& reason) { return QStringLiteral("CodeDirectory: ") + reason; }

} // namespace

// Each size is the end of the last field its version added: 0x20400 ends with the eight-byte
// execSegFlags at offset 80, hence 88. The tests run from newest to oldest, so an in-between
// version gets the header of the nearest lower known one. The parser and the writer both place the
// strings by this number, so it must agree with the fields they read and write.
std::uint32_t CodeDirectory::headerSize(std::uint32_t version)
{
    if (version >= kVersionLinkage) return 108;
    if (version >= kVersionRuntime) return 96;
    if (version >= kVersionExecSeg) return 88;
    if (version >= kVersionCodeLimit64) return 64;
    if (version >= kVersionTeam) return 52;
    if (version >= kVersionScatter) return 48;
    return 44;
}

// Presence counts here, not value: an optional holding zero still raises the version. Setting
// runtime alone gives 0x20500 and a 96-byte header, in which the absent older fields are written
// as zeros. The newest group must be tested first, since the first match wins.
std::uint32_t CodeDirectory::version() const
{
    if (linkageHashType || linkageApplicationType || linkageApplicationSubType || linkageOffset || linkageSize)
        return kVersionLinkage;
    if (runtime || preEncryptOffset)
        return kVersionRuntime;
    if (execSegBase || execSegLimit || execSegFlags)
        return kVersionExecSeg;
    if (spare3 || codeLimit64)
        return kVersionCodeLimit64;
    if (teamIdentifier)
        return kVersionTeam;
    if (scatterOffset)
        return kVersionScatter;
    return kCodeDirectoryEarliestVersion;
}

// An unsupported hash type yields 0, which would make every slot empty.
std::uint8_t CodeDirectory::hashSize() const
{
    return digestSize(static_cast<std::uint8_t>(hashType)).value_or(0);
}

std::uint64_t CodeDirectory::effectiveCodeLimit() const
{
    // A stored 64-bit limit of zero means the 32-bit field applies, so a present but zero
    // codeLimit64 falls through to codeLimit.
    return codeLimit64.value_or(0) ? *codeLimit64 : codeLimit;
}

void CodeDirectory::setCodeLimit(std::uint64_t limit)
{
    // A limit of exactly 4294967295 still fits the 32-bit field; one more moves it to codeLimit64
    // and leaves codeLimit at 0. That can raise the version to 0x20300 and lengthen the header.
    if (limit > std::numeric_limits<std::uint32_t>::max()) {
        codeLimit = 0;
        codeLimit64 = limit;
    } else {
        codeLimit = static_cast<std::uint32_t>(limit);
        // The field is zeroed, not removed, so a directory that already had it keeps its version
        // and header size.
        if (codeLimit64)
            codeLimit64 = 0;
    }
}

QByteArray CodeDirectory::specialSlotHash(std::uint32_t slot) const
{
    if (slot >= 1 && slot <= static_cast<std::uint32_t>(specialSlotHashes.size()))
        return specialSlotHashes[slot - 1];
    return QByteArray(hashSize(), '\0');
}

void CodeDirectory::setSpecialSlotHash(std::uint32_t slot, const QByteArray& hash)
{
    // Slots count from 1, so slot 0 has no index in the list.
    if (slot == 0)
        return;
    // Setting slot 5 in an empty list first appends five zero hashes, then replaces index 4. The
    // zero hashes take the size of the current hashType, so that is set beforehand.
    while (static_cast<std::uint32_t>(specialSlotHashes.size()) < slot)
        specialSlotHashes.append(QByteArray(hashSize(), '\0'));
    specialSlotHashes[slot - 1] = hash;
}

// Only the tail may go, because a slot's number is its position: with slots 1 and 3 filled, the
// zero hash in slot 2 stays. An empty hash also counts as all zeros, since both counts are 0.
void CodeDirectory::trimSpecialSlots()
{
    while (!specialSlotHashes.isEmpty() && specialSlotHashes.last().count('\0') == specialSlotHashes.last().size())
        specialSlotHashes.removeLast();
}

void CodeDirectory::computeCodeHashes(QByteArrayView slice)
{
    codeHashes.clear();
    // A slice shorter than the limit is hashed only as far as it goes, which gives fewer code
    // slots than the limit implies.
    const std::uint64_t limit = std::min<std::uint64_t>(effectiveCodeLimit(), static_cast<std::uint64_t>(slice.size()));
    const std::uint64_t page = pageSize();
    // Without pages there is always one hash, even over zero bytes; with pages, a limit of zero
    // leaves the list empty.
    if (page == 0) {
        codeHashes.append(digest(hashType, slice.first(static_cast<qsizetype>(limit))));
        return;
    }
    // The last page is hashed at its real length, without padding: a limit of 10000 with 4096-byte
    // pages gives hashes over 4096, 4096 and 1808 bytes.
    for (std::uint64_t at = 0; at < limit; at += page) {
        const std::uint64_t length = std::min(page, limit - at);
        codeHashes.append(digest(hashType, slice.sliced(static_cast<qsizetype>(at), static_cast<qsizetype>(length))));
    }
}

QByteArray CodeDirectory::cdhash(HashType type, QByteArrayView blob)
{
    // Longer digests are cut, so a 32-byte SHA-256 loses its last 12 bytes.
    return digest(type, blob).first(20);
}

Expected<CodeDirectory> CodeDirectory::parse(QByteArrayView input)
{
    auto whole = blobBytes(input, BlobMagic::CodeDirectory, 44, QStringLiteral("CodeDirectory"));
    if (!whole)
        return unexpected(whole.error());
    ByteCursor c(*whole, QStringLiteral("CodeDirectory"));
    const std::uint32_t version = c.u32(8, "version");
    if (version < kCodeDirectoryEarliestVersion || version > kCodeDirectoryCompatibilityLimit)
        return unexpected(fail(QStringLiteral("version 0x%1 is outside 0x20001…0x2f000").arg(version, 0, 16)));
    const std::uint32_t header = headerSize(version);
    // The 44 bytes required above cover only the earliest header. A 60-byte blob claiming version
    // 0x20400 needs 88 and stops here, before its newer fields are read.
    c.bytes(0, header, "header");
    if (!c.ok())
        return unexpected(c.error());

    CodeDirectory cd;
    cd.flags = c.u32(12, "flags");
    const std::uint32_t hashOffset = c.u32(16, "hashOffset");
    const std::uint32_t identOffset = c.u32(20, "identOffset");
    const std::uint32_t nSpecialSlots = c.u32(24, "nSpecialSlots");
    const std::uint32_t nCodeSlots = c.u32(28, "nCodeSlots");
    cd.codeLimit = c.u32(32, "codeLimit");
    const std::uint8_t hashSize = c.u8(36, "hashSize");
    const std::uint8_t hashType = c.u8(37, "hashType");
    cd.platform = c.u8(38, "platform");
    cd.pageSizeLog2 = c.u8(39, "pageSize");
    cd.spare2 = c.u32(40, "spare2");
    std::uint32_t teamOffset = 0;
    // Fields of a newer version are read only when the version has them. Otherwise the optionals
    // stay unset, so that version() does not report more than the blob had.
    if (version >= kVersionScatter)
        cd.scatterOffset = c.u32(44, "scatterOffset");
    if (version >= kVersionTeam)
        teamOffset = c.u32(48, "teamOffset");
    if (version >= kVersionCodeLimit64) {
        cd.spare3 = c.u32(52, "spare3");
        cd.codeLimit64 = c.u64(56, "codeLimit64");
    }
    if (version >= kVersionExecSeg) {
        cd.execSegBase = c.u64(64, "execSegBase");
        cd.execSegLimit = c.u64(72, "execSegLimit");
        cd.execSegFlags = c.u64(80, "execSegFlags");
    }
    if (version >= kVersionRuntime) {
        cd.runtime = c.u32(88, "runtime");
        cd.preEncryptOffset = c.u32(92, "preEncryptOffset");
    }
    if (version >= kVersionLinkage) {
        cd.linkageHashType = c.u8(96, "linkageHashType");
        cd.linkageApplicationType = c.u8(97, "linkageApplicationType");
        cd.linkageApplicationSubType = c.u16(98, "linkageApplicationSubType");
        cd.linkageOffset = c.u32(100, "linkageOffset");
        cd.linkageSize = c.u32(104, "linkageSize");
    }
    if (!c.ok())
        return unexpected(c.error());

    const auto expectedSize = digestSize(hashType);
    if (!expectedSize)
        return unexpected(fail(QStringLiteral("hashType %1 is not supported").arg(hashType)));
    // The slot positions below are multiples of hashSize, so it has to agree with the digest
    // length of the type.
    if (*expectedSize != hashSize)
        return unexpected(fail(QStringLiteral("hashSize %1 does not match hashType %2 (%3 bytes)").arg(hashSize).arg(hashType).arg(*expectedSize)));
    cd.hashType = static_cast<HashType>(hashType);
    if (cd.pageSizeLog2 != 0 && (cd.pageSizeLog2 < 9 || cd.pageSizeLog2 > 30))
        return unexpected(fail(QStringLiteral("pageSize 2^%1 is outside 2^9…2^30").arg(cd.pageSizeLog2)));
    // An absent field and a present zero both pass, and the present zero is kept so the version
    // survives a rewrite.
    if (cd.scatterOffset.value_or(0) != 0)
        return unexpected(fail(QStringLiteral("scatter vectors are not supported")));
    if (cd.preEncryptOffset.value_or(0) != 0)
        return unexpected(fail(QStringLiteral("pre-encryption hashes are not supported")));
    if (cd.linkageOffset.value_or(0) != 0 || cd.linkageSize.value_or(0) != 0)
        return unexpected(fail(QStringLiteral("linkage data is not supported")));

    if (identOffset < header)
        return unexpected(fail(QStringLiteral("identOffset %1 lies inside the %2-byte header").arg(identOffset).arg(header)));
    cd.identifier = c.cString(identOffset, "identifier");
    // The end includes the terminating NUL and is the lowest offset at which hashes may begin. The
    // team identifier can push it further.
    std::uint64_t stringsEnd = std::uint64_t(identOffset) + cd.identifier.size() + 1;
    if (teamOffset != 0) {
        if (teamOffset < header)
            return unexpected(fail(QStringLiteral("teamOffset %1 lies inside the %2-byte header").arg(teamOffset).arg(header)));
        cd.teamIdentifier = c.cString(teamOffset, "team identifier");
        stringsEnd = std::max<std::uint64_t>(stringsEnd, std::uint64_t(teamOffset) + cd.teamIdentifier->size() + 1);
    }
    if (!c.ok())
        return unexpected(c.error());

    // Hashes: special slots below hashOffset, code slots from it, all inside the blob.
    const std::uint64_t specialBytes = std::uint64_t(nSpecialSlots) * hashSize;
    // The first test keeps the subtraction from wrapping below zero. With 7 slots of 32 bytes and
    // hashOffset 320, the special hashes begin at 96, so the strings must end at 96 or earlier.
    if (specialBytes > hashOffset || hashOffset - specialBytes < stringsEnd)
        return unexpected(fail(QStringLiteral("%1 special-slot hashes before hashOffset %2 overlap the header or strings ending at %3")
                                   .arg(nSpecialSlots).arg(hashOffset).arg(stringsEnd)));
    // The product needs 64 bits: 0x8000001 slots of 32 bytes would wrap to 32 in 32-bit arithmetic
    // and pass the check.
    const std::uint64_t hashesEnd = std::uint64_t(hashOffset) + std::uint64_t(nCodeSlots) * hashSize;
    if (hashesEnd > c.size())
        return unexpected(fail(QStringLiteral("%1 code-slot hashes at hashOffset %2 extend past the length %3")
                                   .arg(nCodeSlots).arg(hashOffset).arg(c.size())));
    cd.specialSlotHashes.reserve(nSpecialSlots);
    // Special slots run backwards from hashOffset: with 32-byte hashes, slot 1 starts 32 bytes
    // before it and slot 2 starts 64 before.
    for (std::uint32_t slot = 1; slot <= nSpecialSlots; ++slot)
        cd.specialSlotHashes.append(c.bytes(hashOffset - std::uint64_t(slot) * hashSize, hashSize, "special slot").toByteArray());
    cd.codeHashes.reserve(nCodeSlots);
    for (std::uint32_t i = 0; i < nCodeSlots; ++i)
        cd.codeHashes.append(c.bytes(hashOffset + std::uint64_t(i) * hashSize, hashSize, "code slot").toByteArray());
    if (!c.ok())
        return unexpected(c.error());
    return cd;
}

QByteArray CodeDirectory::serialize(const CodeDirectoryLayout& layout) const
{
    const std::uint32_t v = version();
    const std::uint32_t header = headerSize(v);
    const std::uint32_t size = hashSize();

    // Strings and padding first, so every offset is known before the header.
    ByteWriter tail;
    const std::uint32_t identOffset = header;
    tail.bytes(identifier);
    tail.u8(0);
    std::uint32_t teamOffset = 0;
    if (teamIdentifier) {
        teamOffset = header + static_cast<std::uint32_t>(tail.size());
        tail.bytes(*teamIdentifier);
        tail.u8(0);
    }
    // The tail begins after the header, so its origin is shifted by both amounts. With alignment
    // 16, origin 24, an 88-byte header and a 6-byte string, the position is 118; 10 bytes of
    // padding bring it to 128, which is offset 104 in the blob.
    tail.padTo(layout.hashAlignment, std::uint64_t(layout.originInSuperBlob) + header);
    // The highest slot is written first so that slot 1 ends right at hashOffset, where the parser
    // looks for it.
    for (qsizetype i = specialSlotHashes.size() - 1; i >= 0; --i) {
        QByteArray hash = specialSlotHashes[i];
        hash.resize(size, '\0');
        tail.bytes(hash);
    }
    const std::uint32_t hashOffset = header + static_cast<std::uint32_t>(tail.size());
    for (QByteArray hash : codeHashes) {
        // The loop works on a copy, so fitting a hash to the slot size, by zero padding or
        // cutting, leaves the stored one unchanged.
        hash.resize(size, '\0');
        tail.bytes(hash);
    }

    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(BlobMagic::CodeDirectory));
    // The length relies on the header fields below adding up to exactly headerSize(v); a field
    // added here needs the same change there.
    out.u32(header + static_cast<std::uint32_t>(tail.size()));
    out.u32(v);
    out.u32(flags);
    out.u32(hashOffset);
    out.u32(identOffset);
    out.u32(static_cast<std::uint32_t>(specialSlotHashes.size()));
    out.u32(static_cast<std::uint32_t>(codeHashes.size()));
    out.u32(codeLimit);
    out.u8(static_cast<std::uint8_t>(size));
    out.u8(static_cast<std::uint8_t>(hashType));
    out.u8(platform);
    out.u8(pageSizeLog2);
    out.u32(spare2);
    if (v >= kVersionScatter)
        out.u32(scatterOffset.value_or(0));
    if (v >= kVersionTeam)
        out.u32(teamOffset);
    if (v >= kVersionCodeLimit64) {
        out.u32(spare3.value_or(0));
        out.u64(codeLimit64.value_or(0));
    }
    if (v >= kVersionExecSeg) {
        out.u64(execSegBase.value_or(0));
        out.u64(execSegLimit.value_or(0));
        out.u64(execSegFlags.value_or(0));
    }
    if (v >= kVersionRuntime) {
        out.u32(runtime.value_or(0));
        out.u32(preEncryptOffset.value_or(0));
    }
    if (v >= kVersionLinkage) {
        out.u8(linkageHashType.value_or(0));
        out.u8(linkageApplicationType.value_or(0));
        out.u16(linkageApplicationSubType.value_or(0));
        out.u32(linkageOffset.value_or(0));
        out.u32(linkageSize.value_or(0));
    }
    out.bytes(tail.data());
    return out.take();
}

} // namespace kx::codesign

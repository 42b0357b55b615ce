/*
 * Reads an item on disk into a model of its code and signatures, then answers questions from that
 * model. SignedItem::read settles what the path holds and fills `codes`, one entry per Mach-O
 * slice or a single entry for a disk image or generic file. A signature that fails to parse stays
 * as text in its entry, while an unreadable container or executable ends the read with an error.
 * The later queries work on what was stored then and do not open the files again, and several of
 * them take the first entry as the one that speaks for the item.
 */
#include "platform/security/SignedItem.h"

#include "platform/macho/MachOArchitectures.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeSignatureCheck.h"
#include "platform/security/UniversalBinary.h"

#include <QFile>

namespace kx::codesign {

namespace {

Expected<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(file.errorString());
    return file.readAll();
}

// Offsets in `layout` count from the start of `bytes`, so a slice of a universal file must come
// with its own bytes, not the whole file's. An entry ends in one of three states: no signature and
// no error (unsigned), a signature, or an error text. isSigned, hasAnySignature and isLinkerSigned
// tell these apart.
SignedItem::Code machOCode(const QByteArray& bytes, const MachOSliceLayout& layout)
{
    SignedItem::Code code;
    code.bytes = bytes;
    code.layout = layout;
    code.architecture = architectureName(layout.cpuType, layout.cpuSubtype);
    if (layout.hasSignature()) {
        auto signature = CodeSignature::parse(QByteArrayView(bytes).sliced(layout.signatureOffset, layout.signatureSize));
        if (signature)
            code.signature = *signature;
        else
            code.signatureError = signature.error();
    }
    return code;
}

// Appends to `item.codes` in the order of the universal header, which decides the slice that
// primarySignature and cdhash use. One slice whose layout cannot be read fails the whole item,
// unlike a bad signature, which stays with its slice. On error the item may already hold some
// slices, so callers drop it.
Expected<void> readMachO(SignedItem& item, const QByteArray& bytes)
{
    if (UniversalBinary::looksUniversal(bytes)) {
        auto fat = UniversalBinary::parse(bytes);
        if (!fat)
            return unexpected(fat.error());
        item.universal = true;
        for (const UniversalBinary::Slice& slice : fat->slices) {
            auto layout = MachOSliceLayout::read(slice.bytes);
            if (!layout)
                return unexpected(layout.error());
            item.codes.append(machOCode(slice.bytes, *layout));
        }
        return {};
    }
    auto layout = MachOSliceLayout::read(bytes);
    if (!layout)
        return unexpected(layout.error());
    item.codes.append(machOCode(bytes, *layout));
    return {};
}

bool isMachOBytes(const QByteArray& bytes)
{
    return CodeOnDisk::classify(bytes, CodeOnDisk::signerLimits).kind == CodeKind::MachO;
}

// A generic file's blobs, gathered from its extended attributes into one
// SuperBlob; without a directory there is no signature to read.
std::optional<QByteArray> signatureFromAttributes(const QString& path)
{
    const SuperBlob blob = readSignatureAttributes(path);
    // Slot 0 is the CodeDirectory's. Other blobs without it give nothing, so the file then counts
    // as unsigned and no signatureError is set.
    if (!blob.contains(0))
        return std::nullopt;
    return blob.serialize();
}

} // namespace

QString architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    // The mask drops the top byte of the subtype, which holds capability flags and not the CPU
    // variant. If no family name is known, type 99 with subtype 0x80000002 reads "cputype 99
    // cpusubtype 2".
    return macho::familyName(cpuType, cpuSubtype)
        .value_or(QStringLiteral("cputype %1 cpusubtype %2").arg(cpuType).arg(cpuSubtype & 0x00FFFFFF));
}

std::uint64_t SignedItem::Code::codeLimit() const
{
    // A Mach-O slice keeps its signature within `bytes`, so the limit is where that starts: 8192
    // for a 10000-byte slice signed at 8192, or 10000 if it is unsigned. A disk image has no
    // layout, but read() has already cut its bytes down to the code.
    if (layout)
        return layout->hasSignature() ? layout->signatureOffset : static_cast<std::uint64_t>(bytes.size());
    return static_cast<std::uint64_t>(bytes.size());
}

// Does not open `path`, only records it. The kind is set to Mach-O without classifying the bytes,
// so bytes of another format surface as an error from readMachO.
Expected<SignedItem> SignedItem::fromMachOBytes(const QString& path, const QByteArray& bytes)
{
    SignedItem item;
    item.path = path;
    item.codePath = path;
    item.kind = Kind::MachO;
    auto read = readMachO(item, bytes);
    if (!read)
        return unexpected(read.error());
    return item;
}

Expected<SignedItem> SignedItem::read(const QString& given)
{
    SignedItem item;
    item.path = given;
    const CodeOnDisk disk = CodeOnDisk::inspect(given);
    if (!disk.exists)
        return unexpected(QStringLiteral("No such file or directory"));
    if (disk.isFolder) {
        auto layout = BundleLayout::resolve(given);
        if (!layout)
            return unexpected(layout.error());
        item.kind = Kind::Bundle;
        item.bundle = *layout;
        item.codePath = layout->executablePath;
        // A seal that cannot be opened is no error here; hasSeal just stays false. The flag is
        // separate from the bytes because an empty seal file is still a seal, and externalFiles
        // must then hand out slot 3 with empty content.
        QFile seal(layout->sealPath);
        if (seal.open(QIODevice::ReadOnly)) {
            item.sealBytes = seal.readAll();
            item.hasSeal = true;
        }
        if (item.codePath.isEmpty())
            return unexpected(QStringLiteral("the bundle names no main executable"));
        auto bytes = readWhole(item.codePath);
        if (!bytes)
            return unexpected(QStringLiteral("the main executable cannot be read: ") + bytes.error());
        if (!isMachOBytes(*bytes))
            return unexpected(QStringLiteral("the main executable is not Mach-O"));
        auto read = readMachO(item, *bytes);
        if (!read)
            return unexpected(read.error());
        return item;
    }
    item.codePath = given;
    auto bytes = readWhole(given);
    if (!bytes)
        return unexpected(bytes.error());
    const CodeOnDisk::FileBytes file = CodeOnDisk::classify(*bytes, CodeOnDisk::signerLimits);
    if (file.kind == CodeKind::MachO) {
        item.kind = Kind::MachO;
        auto read = readMachO(item, *bytes);
        if (!read)
            return unexpected(read.error());
        return item;
    }
    Code code;
    if (file.kind == CodeKind::DiskImage) {
        auto trailer = DiskImageTrailer::read(*bytes);
        if (!trailer)
            return unexpected(trailer.error());
        item.kind = Kind::DiskImage;
        item.trailer = *trailer;
        code.bytes = *bytes;
        // The code ends where the signature starts, or where the trailer starts if there is none.
        // With a 512-byte trailer, an unsigned image of 10512 bytes leaves 10000 bytes of code,
        // while one signed at offset 8000 leaves 8000. The signature is cut from `*bytes`, since
        // code.bytes no longer reaches that far after the truncation.
        if (trailer->signatureLength() > 0) {
            code.bytes.truncate(static_cast<qsizetype>(trailer->signatureOffset()));
            auto signature = CodeSignature::parse(QByteArrayView(*bytes).sliced(
                static_cast<qsizetype>(trailer->signatureOffset()), static_cast<qsizetype>(trailer->signatureLength())));
            if (signature)
                code.signature = *signature;
            else
                code.signatureError = signature.error();
        } else {
            code.bytes.chop(DiskImageTrailer::kSize);
        }
    } else {
        item.kind = Kind::Generic;
        code.bytes = *bytes;
        if (auto blob = signatureFromAttributes(given)) {
            auto signature = CodeSignature::parse(*blob);
            if (signature)
                code.signature = *signature;
            else
                code.signatureError = signature.error();
        }
    }
    item.codes.append(code);
    return item;
}

bool SignedItem::isSigned() const
{
    // Without this test an item with no codes would pass the loop below and count as signed.
    if (codes.isEmpty())
        return false;
    for (const Code& code : codes)
        if (!code.signature)
            return false;
    return true;
}

bool SignedItem::hasAnySignature() const
{
    for (const Code& code : codes)
        if (code.signature || !code.signatureError.isEmpty())
            return true;
    return false;
}

bool SignedItem::isLinkerSigned() const
{
    // Slices without a signature do not count: ld64.lld signs only arm64 slices.
    bool any = false;
    for (const Code& code : codes) {
        // An unreadable signature might be anyone's, so it rules out the answer at once, whereas
        // an unsigned slice is only skipped. `any` keeps an item with no signature at all from
        // counting as linker-signed.
        if (!code.signatureError.isEmpty())
            return false;
        if (!code.signature)
            continue;
        if (!(code.signature->primary().directory.flags & cdflags::kLinkerSigned))
            return false;
        any = true;
    }
    return any;
}

const CodeSignature* SignedItem::primarySignature() const
{
    // The pointer leads into `codes`, so it holds only while this item lives and its list is
    // unchanged. It is null when the first slice is unsigned, even if a later one has a signature.
    return codes.isEmpty() || !codes.first().signature ? nullptr : &*codes.first().signature;
}

QString SignedItem::formatText() const
{
    if (kind == Kind::DiskImage)
        return QStringLiteral("disk image");
    if (kind == Kind::Generic)
        return QStringLiteral("generic");
    QStringList architectures;
    for (const Code& code : codes)
        architectures.append(code.architecture);
    QString machO = universal ? QStringLiteral("Mach-O universal (%1)").arg(architectures.join(QLatin1Char(' ')))
                              : QStringLiteral("Mach-O thin (%1)").arg(architectures.value(0));
    if (kind == Kind::Bundle)
        return (bundle && bundle->isApplication ? QStringLiteral("app bundle with ") : QStringLiteral("bundle with ")) + machO;
    return machO;
}

QByteArray SignedItem::cdhash() const
{
    const CodeSignature* signature = primarySignature();
    return signature ? signature->strongest().cdhash() : QByteArray();
}

QString SignedItem::designatedRequirementText() const
{
    const CodeSignature* signature = primarySignature();
    // Only the first slice's stored requirement is consulted. Failing that, the text names the
    // hashes of all readable directories in all slices, so two slices with two directories each
    // give four hashes, and whichever slice runs can match.
    if (signature && signature->requirements()) {
        if (auto designated = signature->requirements()->designated())
            return designated->toText();
    }
    QList<QByteArray> hashes;
    for (const Code& code : codes) {
        if (!code.signature)
            continue;
        for (const CodeSignature::Directory& directory : code.signature->codeDirectories())
            hashes.append(directory.cdhash());
    }
    return Requirement::cdhashes(hashes).toText();
}

QHash<std::uint32_t, QByteArray> SignedItem::externalFiles(const Code& code) const
{
    QHash<std::uint32_t, QByteArray> files;
    // Slot 1 comes from the bundle's file or, for a lone tool, from the plist embedded in that
    // slice, which is why the slice is a parameter. A bundle's own file wins over an embedded one.
    if (bundle) {
        files.insert(1, bundle->infoPlistBytes);
        if (hasSeal)
            files.insert(3, sealBytes);
    } else if (code.layout && code.layout->embeddedInfoPlist) {
        files.insert(1, *code.layout->embeddedInfoPlist);
    }
    if (trailer)
        files.insert(6, trailer->bytes());
    return files;
}

Expected<void> SignedItem::verifyBlobs() const
{
    for (const Code& code : codes) {
        if (!code.signature)
            return unexpected(code.signatureError.isEmpty() ? QStringLiteral("no signature") : code.signatureError);
        // Stays unset for disk images and generic files, which have no Mach-O layout. For a slice
        // it is a real offset, because a signature is only parsed when the layout has one.
        std::optional<std::uint64_t> offset;
        if (code.layout)
            offset = code.layout->signatureOffset;
        auto checked = verifySignatureBlobs(*code.signature, code.bytes, offset, externalFiles(code));
        if (!checked)
            return unexpected((code.architecture.isEmpty() ? QString() : code.architecture + QStringLiteral(": ")) + checked.error());
    }
    return {};
}

} // namespace kx::codesign

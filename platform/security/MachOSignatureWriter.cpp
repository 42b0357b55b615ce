#include "platform/security/MachOSignatureWriter.h"

#include <QtEndian>

#include <algorithm>

namespace kx::codesign {

namespace {

constexpr std::uint64_t kLinkeditVmRounding = 0x4000;

void putU32(QByteArray& bytes, std::uint64_t at, std::uint32_t value)
{
    qToLittleEndian<std::uint32_t>(value, bytes.data() + at);
}

void putU64(QByteArray& bytes, std::uint64_t at, std::uint64_t value)
{
    qToLittleEndian<std::uint64_t>(value, bytes.data() + at);
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

Expected<MachOSignatureWriter::Prepared> MachOSignatureWriter::prepare(QByteArrayView slice, const MachOSliceLayout& layout,
                                                                       std::uint32_t reserve)
{
    const MachOSegment linkedit = *layout.linkedit;
    std::uint64_t dataoff = 0;
    if (layout.hasSignature()) {
        dataoff = layout.signatureOffset;
        if (dataoff < linkedit.fileoff)
            return unexpected(QStringLiteral("the existing signature lies outside __LINKEDIT"));
        // The commands patched below must lie in the bytes kept before the signature.
        if (dataoff < layout.loadCommandsEnd())
            return unexpected(QStringLiteral("the existing signature overlaps the load commands"));
    } else {
        if (linkedit.fileoff + linkedit.filesize != layout.sliceSize)
            return unexpected(QStringLiteral("__LINKEDIT does not end the file, so a signature cannot be added"));
        const std::uint64_t room = layout.firstSectionOffset > layout.loadCommandsEnd()
                                       ? layout.firstSectionOffset - layout.loadCommandsEnd()
                                       : 0;
        const QByteArrayView gap = slice.sliced(static_cast<qsizetype>(layout.loadCommandsEnd()),
                                                static_cast<qsizetype>(std::min<std::uint64_t>(room, 16)));
        if (room < 16 || gap.toByteArray().count('\0') != gap.size())
            return unexpected(QStringLiteral("the signature's load command does not fit in the header padding "
                                             "(relink with more header padding)"));
        dataoff = roundUp(layout.sliceSize, 16);
    }
    if (dataoff + reserve > 0xFFFFFFFFull)
        return unexpected(QStringLiteral("the file is too large to sign"));

    Prepared prepared;
    prepared.signatureOffset = static_cast<std::uint32_t>(dataoff);
    prepared.reserve = reserve;
    QByteArray& out = prepared.slice;
    out = slice.first(static_cast<qsizetype>(std::min<std::uint64_t>(dataoff, layout.sliceSize))).toByteArray();
    out.resize(static_cast<qsizetype>(dataoff + reserve), '\0');

    if (layout.hasSignature()) {
        putU32(out, *layout.signatureCommandOffset + 12, reserve);
    } else {
        const std::uint64_t at = layout.loadCommandsEnd();
        putU32(out, at, kLoadCommandCodeSignature);
        putU32(out, at + 4, 16);
        putU32(out, at + 8, prepared.signatureOffset);
        putU32(out, at + 12, reserve);
        putU32(out, 16, layout.ncmds + 1);
        putU32(out, 20, layout.sizeofcmds + 16);
    }
    const std::uint64_t filesize = dataoff + reserve - linkedit.fileoff;
    const std::uint64_t vmsize = std::max(linkedit.vmsize, roundUp(filesize, kLinkeditVmRounding));
    if (linkedit.is64) {
        putU64(out, linkedit.commandOffset + 32, vmsize);
        putU64(out, linkedit.commandOffset + 48, filesize);
    } else {
        putU32(out, linkedit.commandOffset + 28, static_cast<std::uint32_t>(vmsize));
        putU32(out, linkedit.commandOffset + 36, static_cast<std::uint32_t>(filesize));
    }
    auto reread = MachOSliceLayout::read(out);
    if (!reread)
        return unexpected(QStringLiteral("the prepared file does not read back: ") + reread.error());
    prepared.layout = *reread;
    return prepared;
}

Expected<QByteArray> MachOSignatureWriter::embed(const Prepared& prepared, QByteArrayView signature)
{
    if (static_cast<std::uint64_t>(signature.size()) > prepared.reserve)
        return unexpected(QStringLiteral("the signature (%1 bytes) does not fit in the %2 bytes reserved")
                              .arg(signature.size())
                              .arg(prepared.reserve));
    QByteArray out = prepared.slice;
    std::copy(signature.begin(), signature.end(), out.begin() + prepared.signatureOffset);
    return out;
}

} // namespace kx::codesign

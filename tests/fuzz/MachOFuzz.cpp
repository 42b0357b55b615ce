// Mach-O files come from the user's applications. Every reader of them sits on
// the platform's Mach-O reader, so one target feeds any bytes to all of them:
// the checked reader and its pieces, the bundle's container (from memory and
// from a file, edits included), the signer's slice layout (then room for a
// signature, an ad-hoc signature embedded into it) and universal header (laid
// out again), and the validator's signature locator. Nothing may crash, hang,
// allocate from an unchecked count, or write outside the file or buffer.
#include "platform/macho/MachOArchitectures.h"
#include "platform/macho/MachOReader.h"
#include "platform/security/MachOSignatureWriter.h"
#include "platform/security/MachOSliceLayout.h"
#include "platform/security/SignatureBuilder.h"
#include "platform/security/StaticCodeMachO.h"
#include "platform/security/UniversalBinary.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exerciseReader(const kx::macho::ByteSource& source)
{
    if (auto image = kx::macho::read(source)) {
        for (const kx::macho::Slice& slice : image->slices) {
            (void)kx::macho::architectureName(slice.entry.cpuType, slice.entry.cpuSubtype);
            (void)kx::macho::descriptionWord(slice.entry.cpuType, slice.entry.cpuSubtype);
            if (!slice.header)
                continue;
            const QByteArray list = source.readAt(slice.offset + slice.header->size(), slice.header->sizeofcmds);
            for (const auto& command : kx::macho::walkCommands(list, slice.header->littleEndian, slice.header->ncmds))
                (void)kx::macho::commandName(command.cmd);
        }
    }
    (void)kx::macho::readFatTable(source, 64);
}

void exerciseContainer(MachO2020& file, bool edit)
{
    QString error;
    if (edit && !file.edit(error))
        return;
    (void)file.formatDisplayName();
    for (const auto& slice : file.slices) {
        (void)slice->architectureCode();
        (void)slice->findCommandByID(0x2A);
        for (const auto& command : slice->loadCommands()) {
            (void)machoSlice::commandDisplayName(command.cmd);
            (void)slice->extractFormattedData(command);
            (void)slice->extractRAWData(command);
            (void)slice->segmentName(command);
            (void)slice->extractOffset(command);
            for (const auto& section : slice->sgementCommandsForLoadCommand(command)) {
                (void)slice->extractRAWData(section);
                (void)slice->extractRAWData(section, command);
            }
            qint64 platform = 0;
            Foundation::NSOperatingSystemVersion minimum, sdk;
            slice->extractMinOSAndSDK(command, platform, minimum, sdk);
            if (edit) {
                (void)slice->replaceMinOSAndSDK(command, platform, {12, 1, 0}, {14, 2, 1}, error);
                (void)slice->replaceCommand(command, kx::MemoryBlock(qsizetype(command.size)), error);
            }
        }
    }
}

void exerciseSigner(QByteArrayView bytes)
{
    using namespace kx::codesign;
    if (auto layout = MachOSliceLayout::read(bytes)) {
        SignatureParameters parameters;
        parameters.identifier = "fuzz";
        const std::uint32_t reserve = SignatureBuilder::estimatedSize(parameters, layout->sliceSize);
        if (layout->sliceSize < (1u << 20)) {
            if (auto prepared = MachOSignatureWriter::prepare(bytes, *layout, reserve)) {
                if (auto blob = SignatureBuilder::build(parameters, prepared->slice, prepared->signatureOffset))
                    (void)MachOSignatureWriter::embed(*prepared, blob->serialize());
            }
        }
    }
    if (auto fat = UniversalBinary::parse(bytes))
        (void)UniversalBinary::parse(fat->serialize());
    if (auto file = readMachO(bytes); file && *file)
        for (const MachOSlice& slice : (*file)->slices)
            (void)slice.architecture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    exerciseReader(kx::macho::MemorySource(bytes));
    exerciseSigner(bytes);
    QString error;
    if (auto memory = MachO2020::createWithData(kx::MemoryBlock::fromBytes(bytes), error))
        exerciseContainer(*memory, false);

    // The file path also reads the 64-bit fat table, through the read-ahead
    // window, and can edit.
    static const QString path = QDir::tempPath() + QStringLiteral("/kx-macho-fuzz-%1").arg(QCoreApplication::applicationPid());
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(bytes);
    }
    if (auto source = kx::macho::FileSource::open(path))
        exerciseReader(**source);
    error.clear();
    if (auto file = MachO2020::createWithFile(kx::FileItem(path), error)) {
        exerciseContainer(*file, false);
        exerciseContainer(*file, true);
    }
    if (QFileInfo(path).size() != qint64(size))
        std::abort();   // an edit wrote outside the file
    QFile::remove(path);
    return 0;
}

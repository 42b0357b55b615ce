// Feeds arbitrary bytes to what the signer reads before it writes: the Mach-O
// slice layout (then prepares room for a signature and signs ad hoc into it),
// the universal header (then lays the slices out again), and the disk-image
// trailer. Nothing may crash, hang, or write outside the buffer it made.

#include "platform/security/DiskImageTrailer.h"
#include "platform/security/MachOSignatureWriter.h"
#include "platform/security/MachOSliceLayout.h"
#include "platform/security/SignatureBuilder.h"
#include "platform/security/UniversalBinary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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
    if (auto trailer = DiskImageTrailer::read(bytes))
        (void)trailer->withSignature(trailer->codeLimit(), 16);
    return 0;
}

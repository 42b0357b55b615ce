// Feeds arbitrary bytes to the UDIF reader, expands what it accepts (within a
// small limit) and lists the ISO image inside. Nothing may crash, hang, or
// read outside the buffer; decompression is bounded by the chunk sizes.

#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Udif.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::archive;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto image = UdifImage::read(bytes);
    if (!image)
        return 0;
    (void)image->format();
    if (const auto disk = image->expand(std::uint64_t(16) << 20))
        (void)listIsoImage(*disk);
    return 0;
}

// Feeds arbitrary bytes to the disk-image trailer the signer reads before it
// writes, then asks for a trailer with room for a signature. Nothing may
// crash, hang, or describe bytes outside the buffer.

#include "platform/security/DiskImageTrailer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto trailer = DiskImageTrailer::read(bytes))
        (void)trailer->withSignature(trailer->codeLimit(), 16);
    return 0;
}

// Feeds arbitrary bytes to the xar reader and reads every file it lists.
// Nothing may crash, hang, or read outside the buffer; inflation is bounded
// by the sizes the table of contents gives.

#include "platform/tools/archive/Xar.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::archive;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto archive = XarArchive::read(bytes);
    if (!archive)
        return 0;
    for (const XarEntry& entry : archive->entries())
        (void)archive->data(entry);
    return 0;
}

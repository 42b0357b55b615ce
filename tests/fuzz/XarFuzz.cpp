// Feeds arbitrary bytes to the xar reader and reads every file it lists:
// whole up to the bound the package readers give their XML files, a piece at
// a time beyond it. Nothing may crash, hang, or read outside the buffer;
// inflation is bounded by the sizes the table of contents gives, and a file
// read whole costs no more than its bound.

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
    constexpr std::uint64_t kWhole = 16 << 20;
    for (const XarEntry& entry : archive->entries()) {
        if (entry.size <= kWhole) {
            (void)archive->data(entry, kWhole);
        } else if (auto reader = archive->open(entry)) {
            (void)reader->finish();
        }
    }
    return 0;
}

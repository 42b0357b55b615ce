// Alias files are read from folders the user can fill: any bytes must give a
// record or a reason, never a crash.
#include "platform/system/AliasFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    (void)kx::system::AliasFile::parse(bytes);
    (void)kx::system::AliasFile::parse(QByteArray(kx::system::AliasFile::kMagic) + bytes);
    return 0;
}

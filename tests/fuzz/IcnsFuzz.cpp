// icns bytes from outside (opened files, the clipboard) through the reader,
// every element's decoder and the writer: none may crash, hang or read outside
// its data, and what was read must write back to a file that reads again.

#include "app/tools/icons/icnsObject.h"

#include "platform/core/RuntimeException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto icon = icnsObject::createFromData(kx::MemoryBlock::fromBytes(bytes), error);
    if (!icon)
        return 0;
    for (const auto& element : icon->elements) {
        try {
            element->dataToImage();
        } catch (const kx::RuntimeException&) {
        }
    }
    const kx::MemoryBlock written = icon->createICNSData();
    if (!icnsObject::createFromData(written, error))
        std::abort();
    return 0;
}

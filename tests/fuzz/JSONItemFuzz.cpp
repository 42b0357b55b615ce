// JSON text from outside (restored window state, manifests, feeds) through the
// ordered reader; whatever it accepts must write and read back to the same text.

#include "platform/core/JSONItem.h"
#include "platform/core/RuntimeException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        kx::JSONItem item = kx::JSONItem::parse(text);
        item.setCompact(true);
        const QString once = item.toString();
        kx::JSONItem again = kx::JSONItem::parse(once);
        again.setCompact(true);
        if (again.toString() != once)
            std::abort();
        item.setCompact(false);
        (void)item.toString();
    } catch (const kx::JSONException&) {
    }
    return 0;
}

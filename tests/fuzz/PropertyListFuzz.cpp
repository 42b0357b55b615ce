// Feeds arbitrary bytes to the property-list reader, then writes whatever it
// accepted back out in both formats: neither side may crash, hang or leak.

#include "platform/foundation/PropertyListSerialization.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::ns;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto options = size % 2 ? PropertyListMutability::MutableContainersAndLeaves : PropertyListMutability::Immutable;
    auto root = PropertyListSerialization::propertyListWithData(bytes, options);
    if (root) {
        (void)PropertyListSerialization::dataWithPropertyList(root->get(), PropertyListFormat::XML);
        (void)PropertyListSerialization::dataWithPropertyList(root->get(), PropertyListFormat::Binary);
    }
    return 0;
}

// Feeds arbitrary bytes to the readers of a flat package's stapled ticket:
// the trailer, the table-of-contents digest and the ticket itself. Nothing
// may crash, hang, or read outside the buffer.

#include "platform/security/NotarizationTicket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)NotarizationTicket::packageDigest(bytes);
    (void)NotarizationTicket::withoutTicket(bytes);
    if (auto ticket = NotarizationTicket::stapledToPackage(bytes))
        (void)NotarizationTicket::read(*ticket);
    return 0;
}

// Feeds arbitrary bytes to the static-code readers of outside data, selected
// by the first byte: the CMS signature reader (with its checks over some
// content) and the notarization ticket reader. (Mach-O has its own target.)
// Nothing may crash, hang, or allocate from an unchecked count.

#include "platform/security/CmsReader.h"
#include "platform/security/NotarizationTicket.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 2) {
    case 0: {
        auto cms = CmsReader::parse(bytes);
        if (cms) {
            (void)cms->verifyContent(bytes);
            (void)cms->verifyTimestamp();
            (void)cms->certificates();
            (void)cms->cdhashes();
        }
        break;
    }
    default:
        (void)NotarizationTicket::read(bytes);
        break;
    }
    return 0;
}

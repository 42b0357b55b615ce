// Feeds arbitrary bytes to the static-code readers of outside data, selected
// by the first byte: the CMS signature reader (with its checks over some
// content) and the notarization ticket reader. (Mach-O has its own target.)
// Nothing may crash, hang, or allocate from an unchecked count.

#include "platform/security/CmsReader.h"
#include "platform/security/NotarizationTicket.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

// OpenSSL 3.0.19's CMS_verify leaks the read-only memory BIO it makes of the
// content (BIO_new_mem_buf) when CMS_dataInit then fails, for instance on a
// digest algorithm it does not know; every object of ours is freed. That one
// function's allocations are not reported. Its frame lies beyond libcrypto's
// frames without frame pointers, so allocations are traced with the slow
// unwinder, or the suppression would never see it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:CMS_verify\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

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

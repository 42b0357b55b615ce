// Certificates from outside (keychain files, provisioning profiles, signatures)
// through our reader: whatever it accepts must give its values, serial and
// summary without a fault, and its DER must read back as the same certificate.

#include "platform/security/Certificate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto certificate = kx::security::Certificate::fromData(bytes);
    if (!certificate)
        return 0;
    (void)certificate->copyValues();
    (void)certificate->serialNumberText();
    (void)certificate->subjectSummary();
    (void)certificate->notAfter();
    const auto again = kx::security::Certificate::fromData(certificate->der());
    if (!again || !again->isEqual(*certificate))
        std::abort();
    return 0;
}

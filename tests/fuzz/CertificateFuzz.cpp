// Certificates from outside (keychain files, provisioning profiles, signatures)
// through our reader: whatever it accepts must give its values, serial and
// summary without a fault, its DER must be the bytes it was read from and
// read back as the same certificate, and its PEM must hold that DER.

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
    const QByteArray der = certificate->der();
    if (!bytes.contains("-----BEGIN") && !bytes.startsWith(der))
        std::abort();
    const auto again = kx::security::Certificate::fromData(der);
    if (!again || !again->isEqual(*certificate))
        std::abort();
    const auto fromPem = kx::security::Certificate::fromData(certificate->pem());
    if (!fromPem || fromPem->der() != der)
        std::abort();
    return 0;
}

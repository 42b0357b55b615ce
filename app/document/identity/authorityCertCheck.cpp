/*
 * Counts the authority certificates that fail trust evaluation plus the expected ones that are
 * absent; a thread run posts the total as a single dictionary update, while a direct caller of
 * countProblems gets it as the return value.
 */
#include "app/document/identity/authorityCertCheck.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityLookups.h"

authorityCertCheck::authorityCertCheck()
{
    setRun([](kx::Thread& thread) {
        const int count = countProblems();
        kx::Dictionary result;
        result.setValue(QString::fromLatin1(kErrorCountKey), count);
        thread.addUserInterfaceUpdate(result);
    });
}

int authorityCertCheck::countProblems()
{
    int count = 0;
    bool serialFound = false;
    bool nameFound = false;
    for (const auto& certificate : Security::obtainAuthorityCertificates()) {
        if (!serialFound && Tarnkit::sameText(certificate->serialNumber(), QString::fromLatin1(kExpectedSerial)))
            serialFound = true;
        if (!nameFound && Tarnkit::sameText(certificate->subjectSummary(), QString::fromLatin1(kDeveloperIDName)))
            nameFound = true;
        // One authority must stand above an intermediate; one that cannot be
        // evaluated at all counts as failed too.
        QString reason;
        bool trusted = false;
        try {
            trusted = certificate->evalulateTrustAndAuthority(reason, 1);
        } catch (...) {
            trusted = false;
        }
        if (!trusted)
            ++count;
    }
    // Three certificates of which one fails, with the serial matched but no Developer ID name,
    // give 1 + 0 + 1 = 2; an empty list also gives 2.
    return count + (serialFound ? 0 : 1) + (nameFound ? 0 : 1);
}

// The checker of a component's code signature. A check pass validates the
// signature strictly (restricted symbolic links, no network) and lists what is
// wrong; a fix pass does not look at the signature, since signing comes later
// in the run. Every signature problem counts as fixable: re-signing fixes it.
#pragma once

#include "helper/codesign/appComponentChecker.h"

#include <QString>

#include <cstdint>

class appCheckerExecutable : public appComponentChecker {
public:
    // Adds an issue when signedBy differs from the expected identity (letter
    // case aside).
    virtual void signatureMatches(const QString& expectedIdentity);

    // The subject summary of the signing certificate, filled by a check pass
    // that finds a valid signature with certificates.
    QString signedBy;

    // Validation flags: strict, restricted symbolic links, no network access.
    static constexpr std::uint32_t kValidityFlags = 0x20000090;

protected:
    void process(bool checkOnly) final;
    // The hook of this class, for its subclass.
    virtual void processExecutable(bool checkOnly);

private:
    void checkSignature();
};


// Trust evaluation of one certificate under the basic X.509 policy: the chain
// is built from the certificate through the issuers held in the user's
// search-list keychains and the system keychain up to an anchor. Anchors are
// the system's roots (KeychainSearchList::systemRootsPath) and every
// certificate the user set to "trustRoot"; a "deny" setting on any
// certificate of the chain refuses it. The moment judged is the program's
// clock (kx::Clock), so tests can move it.
//
// Two readings, as the Mac gives them: evaluateWithError (a Boolean and an
// error with a status code and a description that quotes the failing
// certificate's subject summary in curly quotes) and, for systems before
// 10.14, evaluate (a status and a result type).
#pragma once

#include "platform/security/Certificate.h"
#include "platform/security/SecurityStatus.h"

#include <QList>

#include <memory>

namespace kx::security {

enum class TrustPolicy { BasicX509 };

enum class TrustResultType : std::uint32_t {
    Invalid = 0,
    Proceed = 1,                  // trusted through a user's trust setting
    Confirm = 2,
    Deny = 3,                     // a certificate of the chain is set to Deny
    Unspecified = 4,              // trusted through the system's anchors
    RecoverableTrustFailure = 5,  // expired, not yet valid, no anchor, issuer missing
    FatalTrustFailure = 6,        // a broken signature or certificate
    OtherError = 7,
};

struct TrustError {
    OSStatus code = errSecSuccess;
    QString localizedDescription;
    QString debugDescription;
};

class Trust {
public:
    // errSecParam for a null certificate.
    static OSStatus create(const Certificate& certificate, TrustPolicy policy, Trust& trust);

    // True when trusted; otherwise false with the error filled in.
    bool evaluateWithError(TrustError* error) const;
    // errSecSuccess with the result type, or a status when the evaluation
    // itself could not run.
    OSStatus evaluate(TrustResultType& result) const;

    // The chain as built, the certificate itself at 0 and the anchor (when
    // one was reached) last. Building it needs no evaluation call first.
    int certificateCount() const;
    Certificate certificateAtIndex(int index) const;

private:
    struct Outcome;
    const Outcome& outcome() const;

    Certificate m_certificate;
    mutable std::shared_ptr<Outcome> m_outcome;
};

} // namespace kx::security

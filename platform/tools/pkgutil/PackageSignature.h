// The judgement of a flat package's signature, shared by pkgutil, the
// installer and the notary service, so that all three refuse the same
// packages for the same reason.
//
// A signed xar container carries an RSA signature (PKCS#1 v1.5) over the
// SHA-1 of its compressed table of contents, the digest the heap holds, and
// the signer's chain, leaf first, in the table. The signature must verify
// with the leaf's key; the chain is then built from the carried certificates
// to the emulated Mac's anchors as code signatures' chains are (buildChain),
// judged at the signing time the table states (it is part of what is signed)
// or else now, by the program's clock.
#pragma once

#include "platform/security/Certificate.h"
#include "platform/tools/archive/Xar.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kx::tools::pkg {

enum class SignatureVerdict {
    Unsigned,       // no signature, or one without certificates
    BadSignature,   // the signature does not verify with the leaf's key, or a certificate does not decode
    Untrusted,      // the chain reaches no anchor, or an anchor the user denied
    Expired,        // a certificate of the chain had ended at the moment judged
    DeveloperId,    // a Developer ID Installer leaf anchored in the system's roots
    Trusted,        // trusted otherwise (an anchor the user set, or another leaf)
};

struct PackageSignature {
    SignatureVerdict verdict = SignatureVerdict::Unsigned;
    // The chain as the package carries it, leaf first; empty when unsigned
    // or when a certificate does not decode.
    QList<security::Certificate> chain;
    std::optional<QDateTime> timestamp;
    QString problem;   // why it is not trusted, in the chain check's words

    bool trusted() const { return verdict == SignatureVerdict::DeveloperId || verdict == SignatureVerdict::Trusted; }
};

// Whether the archive's signature verifies with `leaf`'s public key over the
// table's checksum.
bool signatureMatches(const security::Certificate& leaf, const archive::XarArchive& archive);

// The whole judgement of a container that read (its table and checksum whole).
PackageSignature judgeSignature(const archive::XarArchive& archive);

} // namespace kx::tools::pkg

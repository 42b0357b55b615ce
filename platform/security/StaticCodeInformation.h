// The signing information of a code object, as the system's code-signing
// layer hands it out: what the signature says (identifier, team, flags,
// entitlements, requirements text, cdhashes) and what its CMS says (the
// certificate chain, leaf first; the signer's stated signing time and the
// time-stamp authority's time, kept apart because only the second is proven).
// toDictionary() gives it with the keys the system's dictionary uses.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/security/Certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::codesign {

struct SigningInformation {
    bool isSigned = false;
    QString mainExecutable;                    // absolute path
    QString format;                            // "app bundle with Mach-O thin (arm64)", "generic", …
    QString identifier;
    QString teamIdentifier;
    std::uint32_t flags = 0;                   // the CodeDirectory's flags
    QList<security::Certificate> certificates; // empty for ad-hoc and unsigned code
    std::optional<QDateTime> signingTime;      // signingTime attribute (the signer's word)
    std::optional<QDateTime> timestamp;        // time-stamp token's genTime
    QByteArray entitlementsXml;                // the blob's text as signed
    ns::Ref<ns::Dictionary> entitlements;
    QString requirementsText;                  // "designated => …", one line per requirement
    QByteArray cdhash;                         // 20 bytes; strongest of the first piece
    QList<QByteArray> cdhashes;                // every directory of every piece
    std::optional<std::uint32_t> runtimeVersion;
    ns::Ref<ns::Dictionary> infoPlist;         // a bundle's, when readable
    QString source;                            // "embedded"

    // Keys: "identifier", "teamid", "certificates" (certificate objects),
    // "signing-time", "signing-timestamp", "entitlements-dict", "format",
    // "requirements", "flags", "main-executable", "unique" (cdhash), "source",
    // "info-plist", "entitlements" (the text); absent when the value is.
    ns::Ref<ns::Dictionary> toDictionary() const;
};

} // namespace kx::codesign

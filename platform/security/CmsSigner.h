// The CMS signature of slot 0x10000: a detached SignedData over the slot-0
// CodeDirectory, signed with the identity's key, carrying its certificate
// chain, the signing time, the list of every directory's cdhash (as a
// property list) and their full hashes, and, when an authority is given, an
// RFC 3161 token over the signature value as an unsigned attribute.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/Identity.h"
#include "platform/security/TimestampAuthority.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace kx::codesign {

struct CmsSigningRequest {
    struct Directory {
        HashType hashType = HashType::Sha256;
        QByteArray blob;
    };
    security::Identity identity;
    QList<security::Certificate> chain;    // issuers of the leaf, leaf-most first
    QList<Directory> directories;          // slot order; the first is signed
    QDateTime signingTime;
    const security::TimestampAuthority* authority = nullptr;
};

class CmsSigner {
public:
    // DER of the ContentInfo.
    static Expected<QByteArray> sign(const CmsSigningRequest& request);
    // The plist of the cdhashes attribute, as the system writes it.
    static QByteArray cdhashesPlist(const QList<QByteArray>& cdhashes);
};

} // namespace kx::codesign

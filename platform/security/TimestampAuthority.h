// The time-stamp authority a signer asks for an RFC 3161 token. There is no
// time-stamp service on this machine, so the authority is emulated locally
// with OpenSSL's TS and PKCS#7 types: it signs the message imprint and the
// current moment of the program's clock with its own identity, whose
// certificate must carry the critical timeStamping extended key usage.
//
// Its identity is read from a keychain folder: $KX_TIMESTAMP_AUTHORITY when
// set, else <root>/System/Library/Keychains/TimestampAuthority.keychain. The
// first identity there whose certificate may sign time stamps is taken, so
// the certificate kit's folder can be named directly. No identity: the
// service is "not available", as codesign reports an unreachable server.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Identity.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QDateTime>

#include <memory>

namespace kx::security {

class TimestampAuthority {
public:
    // The authority of this machine's setting, or the reason there is none.
    static Expected<TimestampAuthority> configured();
    static QString configuredFolder();
    // The first time-stamping identity of a keychain folder.
    static Expected<TimestampAuthority> fromKeychain(const QString& folder);
    explicit TimestampAuthority(Identity identity);

    // A TimeStampToken (DER ContentInfo of SignedData over TSTInfo) for the
    // SHA-256 `imprint`, stamped with `moment` (whole seconds).
    Expected<QByteArray> timestampToken(QByteArrayView sha256Imprint, const QDateTime& moment) const;

    const Identity& identity() const { return m_identity; }

    // The same authority numbering its tokens from 1 on a count of its own
    // (copies share it), not on the program's: one signing call numbers its
    // stamps as a codesign run of its own does, whatever ran in the program
    // before it.
    TimestampAuthority withOwnSerials() const;
    // The same numbering from `first`.
    TimestampAuthority withSerialsFrom(quint64 first) const;

private:
    Identity m_identity;
    std::shared_ptr<QAtomicInteger<quint64>> m_serials;   // null: the program's count
};

} // namespace kx::security

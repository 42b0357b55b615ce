// A notarization ticket: the notary's signed record of the cdhashes it
// accepted. Our form is a DER CMS SignedData with its content attached; the
// content is an XML property list {"cdhashes": [data …], "issued": date,
// "version": 1}. The signer is a notary certificate: it carries the notary's
// extended key usage (kNotaryKeyUsageOid) and chains to a system root of the
// emulated Mac.
//
// Where a ticket is stapled: a bundle's Contents/CodeResources file (the
// bundle seal leaves that name out); a disk image's signature, slot 0x10002,
// inside a 0xFADE0B01 wrapper (that slot is bound by no directory, so adding
// it leaves the signature valid); a flat installer package (xar): appended
// after the archive, followed by a 16-byte trailer ("t8lr", version 1, type 1,
// the ticket's length, big-endian), which xar readers never reach since they
// address the heap from the table of contents. A package is recorded in a
// ticket by the SHA-1 of its compressed table of contents, which its signature
// covers. Bare Mach-O and other flat files take no ticket.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Identity.h"
#include "platform/security/StaticCodeCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace kx::codesign {

class StaticCode;

inline constexpr const char* kNotaryKeyUsageOid = "2.25.2628974924804105913";
inline constexpr std::uint32_t kTicketSlot = 0x10002;

class NotarizationTicket {
public:
    QList<QByteArray> cdhashes;        // 20-byte truncated cdhashes
    QDateTime issued;

    // The signed ticket bytes, signed by `notary` (with its issuers carried).
    static Expected<QByteArray> sign(const QList<QByteArray>& cdhashes, const QDateTime& issued,
                                     const security::Identity& notary,
                                     const QList<security::Certificate>& issuers = {});
    // Decodes a ticket and checks its signature, the notary's key usage and
    // its chain to a system root (at the issue time).
    static Expected<NotarizationTicket> read(QByteArrayView bytes);

    bool covers(const QByteArray& cdhash) const;

    // The ticket stapled to `code`, when it has one.
    static std::optional<QByteArray> stapled(const StaticCode& code);
    // Whether `code` carries a sound ticket that records one of its cdhashes.
    static CodeCheck checkStapled(const StaticCode& code);
    // Attaches `ticket` to the bundle, disk image or package at `path`,
    // replacing one there.
    static Expected<void> staple(const QString& path, const QByteArray& ticket);

    // Flat installer packages.
    static bool isPackage(QByteArrayView bytes);
    // The digest a ticket records for the package; none when it is no xar archive.
    static std::optional<QByteArray> packageDigest(QByteArrayView bytes);
    static std::optional<QByteArray> stapledToPackage(QByteArrayView bytes);
    // The package's bytes without a stapled ticket.
    static QByteArrayView withoutTicket(QByteArrayView bytes);
};

} // namespace kx::codesign

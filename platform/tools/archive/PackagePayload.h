// Unpacking a component package's payload (a cpio archive, compressed or not)
// into a folder. Every entry is written through BeneathRoot: no entry, whatever
// the entries before it made, writes through a link, climbs out with "..",
// starts at "/", or links a second name to a file outside. The first entry
// that cannot be written ends the unpacking and is named.
//
// Folders are made with the owner's full rights added (so a read-only folder
// of the payload can still be filled, and later removed); set-user-ID and
// set-group-ID bits never reach the disk; owners are not restored. Device
// nodes, pipes and sockets are passed over unless the caller refuses them.
//
// A payload writes no more than its limit: what its package states it
// installs, or else a cap. An entry whose bytes would take the payload past
// it, or one entry more than the package states, is refused before anything
// of it is written.
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kx::archive {

struct PayloadEntry {
    QString path;           // as the payload names it ("./Sample.app/Contents")
    mode_t type = 0;        // the S_IF… type bits
    QString linkTarget;     // a symbolic link's target
    QString hardLinkTarget; // the earlier entry this one is a second name of
};

// As much as ditto lets one archive write.
inline constexpr std::uint64_t kMostUnstatedPayload = std::uint64_t(16) << 30;

struct PayloadLimit {
    std::uint64_t bytes = kMostUnstatedPayload; // the files' bytes together
    std::optional<std::uint64_t> entries;       // entries below the payload's top
    bool stated = false;                        // the package states `bytes` (else a cap)
};

struct PayloadRules {
    // The caller's own reason to refuse an entry, or empty.
    std::function<QString(const PayloadEntry&)> refusal;
    // A file or link that an earlier entry (or payload) made is replaced;
    // otherwise the second one is refused.
    bool replaceExisting = false;
    // The entries' modification dates are set once everything is written.
    bool keepDates = false;
    PayloadLimit limit;
};

struct PayloadRefusal {
    QString entry;   // as the payload names it; empty when the payload itself is unreadable
    QString reason;  // begins with the entry
    // The entry's bytes could not be written (a full volume): the folder's
    // fault, not the payload's.
    bool writeFailed = false;
};

struct UnpackedPayload {
    QStringList top;          // the names at the payload's top, in the order they first appear
    std::uint64_t bytes = 0;  // the files' bytes written
};

// The payload a piece at a time: the next bytes (valid until the next call),
// empty at its end, or why it cannot be read. A payload stored encoded in
// its package is inflated as it is unpacked, never held whole.
using PayloadPieces = std::function<Expected<QByteArrayView>()>;

Expected<UnpackedPayload, PayloadRefusal> unpackPayload(QByteArrayView payload, BeneathRoot& folder, const PayloadRules& rules);
Expected<UnpackedPayload, PayloadRefusal> unpackPayload(const PayloadPieces& pieces, BeneathRoot& folder, const PayloadRules& rules);

} // namespace kx::archive

// The notary's judgement of a submitted archive: the archive is unpacked (zip,
// UDIF disk image, flat installer package) into a private temporary folder and
// every code item in it is checked as the notary requires of distributed code:
// a valid signature (all architectures, nested code, strict), a Developer ID
// leaf chaining to a system root, a secure time stamp, the hardened runtime on
// executables, no get-task-allow entitlement, an SDK of 10.9 or later. A disk
// image's and a package's own signatures are judged too.
//
// Archives found inside (zips, flat packages, disk images, known by their
// bytes) are unpacked and judged the same way, a few levels deep at most and
// all of them together within the one cap the submission has; one that lies
// deeper, or past the cap, is an item that could not be checked.
//
// Paths in issues are "<archive name>/<path inside>", as the developer log
// shows them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kx::notary {

struct JudgeIssue {
    QString path;
    QString message;
    QString architecture;   // empty: none
};

struct TicketEntry {
    QString path;
    QString cdhash;         // hex of the cdhash as the ticket records it (20 bytes)
    QString architecture;
};

struct Judgement {
    QList<JudgeIssue> issues;
    QList<TicketEntry> tickets;
    bool accepted() const { return issues.isEmpty(); }
};

enum class ArchiveKind { Zip, DiskImage, Package, Unknown };
ArchiveKind archiveKind(const QString& path);

// `name` is the archive's file name as submitted.
Judgement judgeArchive(const QString& path, const QString& name);


} // namespace kx::notary

// A copy a run keeps in a folder of its own while the run goes on from it
// (the wrapped application that waits, with the archives made beside it,
// until they are notarized and the release is renewed) is the run's, not yet
// the person's: when the run ends as it should, the copy goes into the
// release or is handed to the person, who is told where it stays. A run that
// ends without that (the program killed, the machine down) leaves the copy
// behind, and a later start removes it, but only when it can prove the copy
// is one of this user's own runs' and that run is over.
//
// The proof is a record sealed with this user's key (RecordSeal), made when
// the run takes the copy over, in "~/Library/Caches/RunRecords/kept-copies":
// it names this user and the copy's folder by device, inode, a random token
// written into the folder and its path. The run holds it locked for as long
// as it lives; a lock, unlike a process id, cannot be taken over by a
// process that reuses the number. A copy is never taken for one on its name,
// owner or place: another user, or an archive the person unpacks, can make a
// folder of that name and form, but cannot seal a record naming it.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace kx::system {

class KeptCopyRecord {
public:
    // Records the folder at `folder` (this user's own folder, not a link) as
    // the copy a run of this process goes on from, and holds the record
    // locked. Why not (no key to seal with, a folder that is not one).
    static Expected<std::unique_ptr<KeptCopyRecord>> hold(const QString& folder);

    KeptCopyRecord(const KeptCopyRecord&) = delete;
    KeptCopyRecord& operator=(const KeptCopyRecord&) = delete;
    // Lets the lock go; the record stays, so a run that never settled (the
    // program ended first) leaves its copy for the next start to remove.
    ~KeptCopyRecord();

    // The run settled: its copy went into the release, or it is the
    // person's now and they were told where it stays. The record goes, and
    // no start removes the copy.
    void forget();

private:
    KeptCopyRecord(FileDescriptor record, QByteArray name) : m_record(std::move(record)), m_name(std::move(name)) {}
    FileDescriptor m_record; // open and locked
    QByteArray m_name;
};

struct AbandonedCopies {
    int removed = 0;
    qint64 bytes = 0;    // what the removed copies' files held
    QStringList left;    // one line for each copy a record named that was left, and why

    // What a start says of it: how many copies went and how much they held
    // ("Removed 2 copies … freeing 1,523,456 bytes."); empty when none went.
    QString freedLine() const;
};

// Removes the copies that runs of this user recorded and that are over
// (nobody holds the record), each only while it is the very folder recorded
// (device, inode, token), this user's own, in a place nobody else can
// rename anything into or away, and not one of `goingOn` (a copy a run this
// start resumes goes on from). Each is removed beneath its held folder,
// never by its path. A record whose seal fails, that is another user's or
// that does not name a kept copy is left as it is and named in `left`; a
// record dealt with goes, whatever became of its copy.
AbandonedCopies removeAbandonedKeptCopies(const QStringList& goingOn = {});

} // namespace kx::system

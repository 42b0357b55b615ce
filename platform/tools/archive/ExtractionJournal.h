// The record a staged extraction keeps of its commit: each rename is written
// down before it is made, and the end once everything is in place or put
// back. A run killed part-way (SIGKILL, a crash, a power cut after the write
// reached the disk) leaves it behind, and the next extraction into that
// destination reads it to put back what the dead run set aside and to take
// out again what it moved in, newest first.
//
// Recovery acts only on what a run of this user recorded, and only while it
// is still what the run left (RunRecord.h states the rule in full). So the
// journal is kept as the run's record in the user's own caches, never in the
// destination, each line sealed with the user's key, so that neither an
// archive nor another user can plant one (a journal whose seal fails is
// named and left as it is, and one that names any other place than names
// beneath the destination is not acted on); the private
// folder it names is known by its identity and the token the run wrote into
// it, never by its name; and an item moved in is taken out again only while
// it is the very item moved in and unchanged since: the same device and
// inode, and for a file or link the same size and change time, for a folder
// the same tree (the same names, inodes, sizes and change times of what it
// holds). What changed stays and is named; what is taken out is kept in the
// dead run's folder, never removed, and named with where it lies. Folder
// modes and dates are never set back from a journal: only a folder the run
// made could be, and such a folder is taken out whole.
//
// One line per step after the record's first, names percent-encoded so that
// any byte of a name fits:
//   aside <name> <n>                        the destination's <name> goes to replaced/<n>
//   in <name> <device> <inode> <size> <tree> the staged <name> goes into the destination
//   at <name> <seconds> <nanoseconds>       a file or link moved in, and its change time there
//   ended                                   nothing is left to undo
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"
#include "platform/tools/archive/RunRecord.h"

#include <QString>
#include <QStringList>

namespace kx::archive {

// The folders, in the private folder, that keep what a commit replaced and
// what an undo took out again.
inline const QString kReplacedFolder = QStringLiteral("replaced");
inline const QString kTakenOutFolder = QStringLiteral("taken-out");

class ExtractionJournal {
public:
    // A new journal for the extraction whose private folder `holder` is
    // named `name` in `destination`. Refused when the user has no private
    // place for it.
    static Expected<ExtractionJournal> begin(const BeneathRoot& destination, BeneathRoot& holder, const QString& name);

    Expected<void> aside(const QString& name, qsizetype number);
    // Before the staged item `name` of `staging` is moved in.
    Expected<void> in(const QString& name, const BeneathRoot& staging);
    // After it was moved into `destination`.
    Expected<void> movedIn(const QString& name, const BeneathRoot& destination);
    Expected<void> ended();
    // The private folder went: the journal goes too.
    void end();

    // Deals with what this user's extractions into `destination` that were
    // killed part-way left, by the rule above; what the user is told, each
    // one line (empty when nothing was left).
    static QStringList recover(BeneathRoot& destination);

    // This user's commits go one at a time: two extractions into one
    // destination at once would each judge it before the other moved
    // anything in, and the later one's moves then fail on what the other put
    // there. Held (a lock in the user's record folder, waited for) while the
    // returned descriptor is open; -1 where there is no record folder, and
    // then the commit goes unheld.
    static int holdCommits();

private:
    explicit ExtractionJournal(RunRecord record) : m_record(std::move(record)) {}

    RunRecord m_record;
};

} // namespace kx::archive

// The archives sent to the notary that still wait for its verdict, as the
// queue takes them up: each start resumes every record (WaitingCheckRecords.h)
// as a status check, the checks of one held run behind a stand-in of its
// wrap, and a handled verdict ends the record.
#pragma once

#include "app/progress/jobs/WaitingCheckRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class kxdProgressArchive;
class kxdProgressItem;
class kxdProgressWindow;

namespace workplace {

class JobQueue;

// The record of `archive` (sent, with its receipt), ready to be written.
WaitingCheck waitingCheckOf(const kxdProgressArchive& archive);

// The status-check record of one waiting archive, ready for the queue. Its
// account is the user's own account of that ID (none when it is gone), a
// copy given the team the archive was sent for.
std::shared_ptr<kxdProgressArchive> resumedCheck(const WaitingCheck& check);

// The resumed checks of one held run, joined as that run's archives behind a
// stand-in of its wrap, so that the staple of its last archive renews the
// release as the run that submitted them would have.
void joinHeldRun(const QList<std::shared_ptr<kxdProgressArchive>>& archives, const WaitingCheck& check);

// Whether `window` has archives in the queue that were sent and wait for
// (or are being given) their verdict or staple: the next start asks again.
bool windowHasWaitingChecks(const JobQueue& queue, const kxdProgressWindow* window);

// Resumes in `queue` every record that `wanted` takes and no job of this run
// of the program resumed before: each is shown by `show` (which gives it its
// row), then queued as a status check. The resumed jobs.
QList<std::shared_ptr<kxdProgressArchive>> resumeWaitingChecks(
    JobQueue& queue, const std::function<bool(const WaitingCheck&)>& wanted,
    const std::function<void(const std::shared_ptr<kxdProgressArchive>&)>& show);
// Whether a job of this run of the program has resumed the record `name`.
bool waitingCheckResumed(const QString& name);

// The archive left the queue: a handled verdict ends its record, at once or,
// for a held run, once the run is settled.
void waitingCheckEnded(kxdProgressArchive& archive);
// A held run was settled: the records of its archives whose verdict was
// handled go; with `renewed` false, and an archive of the run refused or
// never sent, the others no longer renew the release.
void heldRunSettled(const kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives,
                    bool renewed);

} // namespace workplace

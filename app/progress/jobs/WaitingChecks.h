// The archives sent to the notary that still wait for its verdict: one sealed
// record per archive in the user's own state ("~/Library/Caches/RunRecords/
// Submissions"), written as soon as the service gave its receipt and removed
// once the verdict was handled (stapled, or refused), so that a close, a quit,
// a logout or a kill never drops a submitted archive. Every start resumes
// every record.
//
// A record is acted on only while its seal holds (one of this user's runs
// wrote it as it stands) and every path it names lies where its kind may
// touch: the archive inside the held run's kept folder, or inside the folder
// of the release it names. Any other file there is left as it is and named in
// one line. A document's own list of waiting checks (what earlier versions
// kept in the package, or what someone else put there) is never read.
#pragma once

#include "platform/core/Expected.h"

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

struct WaitingCheck {
    // The record's file name in the record folder; empty before it is written.
    QString name;
    QString path;
    QString receipt;
    QString accountID;
    // The team the archive was submitted for, as the submission used it.
    QString teamID;
    bool notaryTool = true;
    quint64 channel = 1;
    // The document whose window submitted the archive; its next window
    // shows the resumed check.
    QString document;
    // A run held back from its release: the folder it keeps the new
    // application and archives in ("… (kept by Kestrix)-…"), the new
    // application there, where it goes and the destination sub-folder renewed
    // then. Only `release` for a run that held nothing: the folder the
    // archive was made in.
    QString kept;
    QString application;
    QString release;
    QString releaseFolder;
    // False once the run ended with an archive refused or never sent: a
    // staple that comes later no longer renews the release.
    bool renew = true;
    // The archive's completion actions as its document gave them (the
    // script still runs only once the user confirmed it as it is then).
    // Records written without them run none.
    QString completionScript;
    quint64 completionOptions = 0;
    // When the submission began, in wall-clock milliseconds; 0 in records
    // written without it.
    qint64 submittedAt = 0;
};

// The record of `archive` (sent, with its receipt), ready to be written.
WaitingCheck waitingCheckOf(const kxdProgressArchive& archive);

// Writes (or rewrites) the record of `check` and names it on `check`; the
// reason when it could not be written.
kx::Expected<void> storeWaitingCheck(WaitingCheck& check);
// Removes the record named `name`, if it is one of ours by its name.
void forgetWaitingCheck(const QString& name);

struct WaitingChecks {
    QList<WaitingCheck> checks;
    // One line for each file of the folder that is not acted on, and why.
    QStringList passedOver;
};
// Every record that holds, and a line for each one that does not.
WaitingChecks readWaitingChecks();

// Why the paths of `check` are not its own to act on; empty when they are.
QString waitingCheckRefusal(const WaitingCheck& check);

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

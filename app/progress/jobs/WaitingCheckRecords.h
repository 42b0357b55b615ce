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

namespace workplace {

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

} // namespace workplace

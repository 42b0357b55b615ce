// The archives a document window still waits for the notary's verdict on,
// kept with the document when the window closes on them: each archive's path,
// its receipt and the account that submitted it. The next opening of the
// document asks about them again and staples those the notary accepted, so
// a close or a quit never drops a submitted archive.
#pragma once

#include "platform/core/FileItem.h"

#include <QList>
#include <QString>

#include <memory>

class kxdProgressArchive;
class kxdProgressWindow;

namespace workplace {

class JobQueue;

struct WaitingCheck {
    QString path;
    QString receipt;
    QString accountID;
    bool notaryTool = true;
    quint64 channel = 1;
};

// The queued archives of `window` that were submitted and wait for (or are
// being given) their verdict or staple.
QList<WaitingCheck> waitingChecks(const JobQueue& queue, const kxdProgressWindow* window);

// Kept in the document's package, beside what the document keeps there;
// nothing is written for none, and an earlier list is replaced. False when
// the file could not be written.
bool storeWaitingChecks(const kx::FileItem& document, const QList<WaitingCheck>& checks);

// The list the document keeps, taken out of it (the file goes, so a check is
// resumed once); none when there is none or it cannot be read.
QList<WaitingCheck> takeWaitingChecks(const kx::FileItem& document);

// A status-check record for one waiting archive, ready for the queue; its
// account is looked up by its ID (none when it is gone).
std::shared_ptr<kxdProgressArchive> resumedCheck(const WaitingCheck& check);

} // namespace workplace

/*
 * Turns job news, messages and cautions into rows of the progress list and lines of the window's
 * log. Rows are added through the list, whose itemAdded event comes back to rowAdded, so the
 * adding methods write nothing to the log themselves. Job news moves the window's busy counter,
 * and a job's end is then passed to the handler given to setJobEnded. The pane keeps no rows of
 * its own: it finds one again by walking the list and matching its type and its job or run.
 */
#include "app/document/window/documentProgressPane.h"

#include "app/document/window/documentControls.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"

#include <algorithm>

// Controls, queue and host are kept as references and must outlive the pane, while the log is
// shared and may outlast it. The document source is asked anew at each document() call, so callers
// must be ready for null.
documentProgressPane::documentProgressPane(documentControls& controls, documentSource document,
                                           workplace::JobQueue& jobs, std::shared_ptr<windowLog> log,
                                           documentPaneHost& host)
    : m_controls(controls), m_document(std::move(document)), m_jobs(jobs), m_host(host), m_log(std::move(log))
{
}

documentProgressPane::~documentProgressPane() = default;

bool documentProgressPane::isBusy() const
{
    return m_controls.busyIndicator().isBusy();
}

std::shared_ptr<kestrixDocument> documentProgressPane::document() const
{
    return m_document();
}

QString documentProgressPane::documentPath() const
{
    const std::shared_ptr<kestrixDocument> owner = document();
    // An empty path stands both for no document and for one that has no file yet.
    return owner && !owner->file().isNull() ? owner->file().nativePath() : QString();
}

kx::FileItem documentProgressPane::logFilePreviousSession()
{
    // A document that was never saved has no package to keep a log in.
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || owner->file().isNull())
        return {};
    return owner->logFilePreviousSession();
}

QString documentProgressPane::logAllData() const
{
    return m_log->allData();
}

workplace::JobQueue& documentProgressPane::jobs()
{
    return m_jobs;
}

void documentProgressPane::jobIsBusy(const kxdProgressItem& job)
{
    // Each call must be matched by one jobIsNoLongerBusy, since the removal there names no job and
    // cannot tell which task it ends.
    m_controls.busyIndicator().userTaskAddWithCompletionNotification(job.identifier);
}

void documentProgressPane::jobIsNoLongerBusy(const kxdProgressItem& job)
{
    // The counter drops before the handler runs, so a handler that asks isBusy() no longer finds
    // this job counted. The handler is empty before a launcher sets it and after the launcher
    // goes, and calling an empty std::function throws, hence the test.
    m_controls.busyIndicator().userTaskRemove();
    if (m_jobEnded)
        m_jobEnded(job);
}

std::int64_t documentProgressPane::sharingDelegate() const
{
    return m_host.sharingDelegate();
}

void documentProgressPane::rowAdded(TWStackViewItem& row)
{
    // Rows that are neither headers nor messages, such as job rows, match no branch and leave no
    // line in the log.
    if (auto* header = dynamic_cast<progressHeader*>(&row)) {
        m_log->addDivider(header->leftCaption()->text() + QStringLiteral(" - ") + header->rightCaption()->text());
    } else if (auto* message = dynamic_cast<progressMessage*>(&row)) {
        QString text = message->message()->text();
        const QString explanation = message->explaination()->text();
        // Notes from addMessage have an empty explanation; the test keeps them to one line instead
        // of ending them with a stray line break.
        if (!explanation.isEmpty())
            text += windowLog::kEndOfLine + explanation;
        m_log->append(text);
    }
}

TWStackView& documentProgressPane::list() const
{
    return m_controls.myProgressList();
}

void documentProgressPane::deleteAll()
{
    // The log is left alone, so lines of deleted rows stay in it.
    list().deleteAllItems();
}

void documentProgressPane::insertRow(int index, const std::shared_ptr<kxdProgressItem>& item)
{
    auto* row = new progressRow();
    // With 3 rows, an index of 10 becomes 3, after the last row, and -1 becomes 0. The row gets
    // its item after it is in the list, so a listener called during the insert finds none yet.
    list().insert(std::clamp<std::int64_t>(index, 0, list().count), row, false);
    row->item(item);
}

void documentProgressPane::removeRow(const std::shared_ptr<kxdProgressItem>& item)
{
    TWStackView& rows = list();
    for (std::int64_t i = 0; i < rows.count; ++i) {
        auto* row = dynamic_cast<progressRow*>(rows.item(i));
        // Compares the pointers, not the contents: another item with equal values does not match.
        // The walk ends at the first hit, because the removal shifts the rows behind it.
        if (row && row->item() == item) {
            rows.remove(row, false);
            return;
        }
    }
}

void documentProgressPane::addMessage(const QString& message)
{
    list().append(new progressMessage(message, QString(), icons::note()), true);
}

void documentProgressPane::addCaution(const QString& message, const QString& explanation)
{
    // A run settled again with the same outcome (a step retried that failed
    // again) says nothing new: the note right above says it already.
    TWStackView& rows = list();
    // Looks at the last row alone, so cautions A, B, A give three rows while A, A gives one. The
    // count test also keeps an empty list from being asked for row -1.
    if (rows.count > 0) {
        const auto* last = dynamic_cast<const progressMessage*>(rows.item(rows.count - 1));
        if (last && last->message() && last->explaination() && last->message()->text() == message
            && last->explaination()->text() == explanation)
            return;
    }
    appendCaution(message, explanation);
}

progressMessage& documentProgressPane::appendCaution(const QString& message, const QString& explanation)
{
    // The list holds the row from the append on; the returned reference is good until the row is
    // removed.
    auto* row = new progressMessage(message, explanation, icons::caution());
    list().append(row, true);
    // Measured again at the width the list gave it: a long explanation wraps
    // rather than being cut off at the row's edge.
    row->updateHeight();
    return *row;
}

progressMessage* documentProgressPane::cautionAbout(const kxdProgressItem& run) const
{
    TWStackView& rows = list();
    // The first match is enough, since setRunCaution removes a run's earlier row before it adds
    // another.
    for (std::int64_t i = 0; i < rows.count; ++i)
        if (auto* row = dynamic_cast<progressMessage*>(rows.item(i)); row && row->isAbout(&run))
            return row;
    return nullptr;
}

void documentProgressPane::setRunCaution(const kxdProgressItem& run, const QString& message, const QString& explanation)
{
    // An unchanged outcome keeps its row and place. A changed one is removed and added again at
    // the end: in a list of 5, a caution at index 1 moves to index 4. The texts are compared
    // before the removal, after which the earlier row must not be used.
    if (progressMessage* earlier = cautionAbout(run)) {
        if (earlier->message() && earlier->explaination() && earlier->message()->text() == message
            && earlier->explaination()->text() == explanation)
            return;
        list().remove(earlier, true);
    }
    // The row's link to the run is weak, so a caution does not keep a finished run alive. The run
    // must be owned by a shared_ptr, or weak_from_this gives an empty link.
    appendCaution(message, explanation).setAbout(run.weak_from_this());
}

void documentProgressPane::withdrawRunCaution(const kxdProgressItem& run)
{
    // A run without a caution is no error: nothing happens.
    if (progressMessage* row = cautionAbout(run))
        list().remove(row, true);
}

int documentProgressPane::rowCount() const
{
    return int(list().count);
}

kx::ui::Control& documentProgressPane::rowProgress()
{
    return m_controls.rowProgress();
}

taskProgress& documentProgressPane::busyIndicator()
{
    // The same counter isBusy() reads, so tasks the runs add through it count as well as the jobs.
    return m_controls.busyIndicator();
}

kx::ui::Window& documentProgressPane::window()
{
    return m_host.window();
}

twNotificationCenter::ListenerReferencePtr documentProgressPane::listenerReference()
{
    return m_host.listenerReference();
}

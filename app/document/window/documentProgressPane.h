// The document window's progress pane: the progress list's rows (job rows,
// message and caution rows, headers) and the window's log, which every row
// added to the list is written to. It is the host the progress rows reach
// through their framework window (their record's log, the busy state, the
// document, the sharing delegate), so a job's window link is the pane, and
// the log the quit sequence keeps in the document's log file. The window owns
// one for its life; the list itself is a control of the window's table. Main
// thread only.
#pragma once

#include "app/core/kit/QuitLogWindow.h"
#include "app/document/window/documentSource.h"
#include "app/progress/rows/progressRowWindow.h"

#include "shared/kit/NotificationBus.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class documentControls;
class kxdProgressItem;
class progressMessage;
class taskProgress;
class TWStackView;
class TWStackViewItem;
class windowLog;

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

// What the pane needs of the window it is on, and no more.
class documentPaneHost {
public:
    virtual ~documentPaneHost() = default;
    // The window the rows sit on, whose life bounds a check.
    virtual kx::ui::Window& window() = 0;
    // The window as a listener of the notification bus, held weakly.
    virtual twNotificationCenter::ListenerReferencePtr listenerReference() = 0;
    // The native delegate the window registered for sharing when it opened
    // (0 before it opens).
    virtual std::int64_t sharingDelegate() const = 0;
};

class documentProgressPane : public progressRowWindow, public shell::QuitLog {
public:
    // `jobs`: the window's job queue, which it hands to the rows; `log`: the
    // window's log, which the rows' lines go to.
    documentProgressPane(documentControls& controls, documentSource document, workplace::JobQueue& jobs,
                         std::shared_ptr<windowLog> log, documentPaneHost& host);
    ~documentProgressPane() override;
    documentProgressPane(const documentProgressPane&) = delete;
    documentProgressPane& operator=(const documentProgressPane&) = delete;

    // ---- progressRowWindow ----
    windowLog* log() override { return m_log.get(); }
    // The window's job queue, and its news of the window's jobs on the
    // window's busy indicator.
    workplace::JobQueue& jobs() override;
    void jobIsBusy(const kxdProgressItem& job) override;
    void jobIsNoLongerBusy(const kxdProgressItem& job) override;
    bool isBusy() const override;
    std::shared_ptr<kestrixDocument> document() const override;
    QString documentPath() const override;
    // The native delegate the window registered for sharing when it opened.
    std::int64_t sharingDelegate() const override;

    // Who hears that a job of the window is no longer busy: the run
    // launcher hands the pane its runs' end of a job (none: nobody).
    using jobEndedCall = std::function<void(const kxdProgressItem& job)>;
    void setJobEnded(jobEndedCall ended) { m_jobEnded = std::move(ended); }

    // ---- the log ----
    // Shared so that a checking thread can hold it weakly.
    std::shared_ptr<windowLog> sharedLog() const { return m_log; }
    // A header row becomes a divider of the log, a message row a line.
    void rowAdded(TWStackViewItem& row);

    // ---- the quit sequence's log (shell::QuitLog) ----
    // Set when a close ended the window's work; cleared once the log is
    // written to the document's log file.
    bool lastLogNeedsSaving() const override { return m_lastLogNeedsSaving; }
    void setLastLogNeedsSaving(bool needs) override { m_lastLogNeedsSaving = needs; }
    bool hasDocument() const override { return document() != nullptr; }
    // None for a document that was never saved.
    kx::FileItem logFilePreviousSession() override;
    QString logAllData() const override;

    // ---- the rows ----
    void deleteAll();
    // A job row at `index` (kept inside the list).
    void insertRow(int index, const std::shared_ptr<kxdProgressItem>& item);
    void removeRow(const std::shared_ptr<kxdProgressItem>& item);
    // A message row with the note icon after the list's last row.
    void addMessage(const QString& message);
    // A message row with the caution icon after the list's last row.
    void addCaution(const QString& message, const QString& explanation) override;
    // The run's one caution row: replaced by a new outcome (kept where it
    // says the same), removed when withdrawn.
    void setRunCaution(const kxdProgressItem& run, const QString& message, const QString& explanation) override;
    void withdrawRunCaution(const kxdProgressItem& run) override;
    int rowCount() const;

    // ---- what the runs reach through the pane ----
    // The progress list (a control of the window's table).
    TWStackView& list() const;
    // The wheel beside "Results" in the page list.
    kx::ui::Control& rowProgress();
    // The window's busy counter (user tasks: jobs and checks).
    taskProgress& busyIndicator();
    kx::ui::Window& window();
    // The window as a listener of the notification bus, held weakly.
    twNotificationCenter::ListenerReferencePtr listenerReference();

private:
    // The caution row about `run`, or null.
    progressMessage* cautionAbout(const kxdProgressItem& run) const;
    // A caution row after the list's last one, fitted to its explanation.
    progressMessage& appendCaution(const QString& message, const QString& explanation);

    documentControls& m_controls;
    documentSource m_document;
    workplace::JobQueue& m_jobs;
    documentPaneHost& m_host;
    jobEndedCall m_jobEnded;
    std::shared_ptr<windowLog> m_log;
    bool m_lastLogNeedsSaving = false;
};

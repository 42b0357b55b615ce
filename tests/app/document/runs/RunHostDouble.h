// A run host over a bare window: the progress list fills the window, the
// Results wheel, the busy counter and an inventory reader sit on it, the log
// is a real window log, and the page shown, the checkpoints of the run record
// and every job handed to the queue are recorded. With `forwardJobs` the jobs
// also reach the job queue the double owns. The double is the window's bus
// listener for what a checking thread sends it, as the window is, and counts
// the busy news the queue gives the rows' window; its progress rows find it as
// their window.
#pragma once

#include "app/progress/rows/documentRunHost.h"
#include "app/document/runs/documentRuns.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressRowWindow.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NotificationBus.h"

#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/windows/Window.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace kxtest {

// Every checkpoint of every registered method, in order: "method: checkpoint",
// then "released method" when its tracker goes.
class RecordingTracker : public documentRunTracker {
public:
    RecordingTracker(QStringList& record, QString method) : m_record(record), m_method(std::move(method)) {}
    ~RecordingTracker() override { m_record << QStringLiteral("released ") + m_method; }
    void setCheckpoint(const QString& checkpoint) override { m_record << checkpoint; }

private:
    QStringList& m_record;
    QString m_method;
};

class RunHostDouble : public documentRunHost, public twNotificationListener {
public:
    struct Queued {
        std::shared_ptr<kxdProgressItem> job;
        std::shared_ptr<kestrixDocument> document;
    };
    // The runs, each job they hand to the queue recorded on the double.
    class RecordingRuns : public documentRuns {
    public:
        explicit RecordingRuns(RunHostDouble& host) : documentRuns(host, *host.jobs), m_double(host) {}

    protected:
        void queueJob(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document) override
        {
            m_double.queued.append({job, document});
            if (m_double.forwardJobs)
                documentRuns::queueJob(job, document);
        }

    private:
        RunHostDouble& m_double;
    };

    // The host's controls on `window`, resized to the page side (578 x 662).
    explicit RunHostDouble(std::shared_ptr<kx::ui::Window> window) : m_window(std::move(window))
    {
        m_window->setWidth(578);
        m_window->setHeight(662);
        auto list = std::make_unique<TWStackView>();
        list->setFrame(0, 0, 578, 662);
        list->setLocks(true, true, true, true);
        progressList = m_window->addControl(std::move(list));
        auto wheel = std::make_unique<kx::ui::ProgressWheel>();
        wheel->setFrame(550, 4, 16, 16);
        wheel->setVisible(false);
        wheelControl = m_window->addControl(std::move(wheel));
        busy = m_window->addControl(std::make_unique<taskProgress>());
        inventory = m_window->addControl(std::make_unique<halvaneLight>());
    }

    // ---- documentRunHost ----
    TWStackView& myProgressList() override { return *progressList; }
    std::shared_ptr<windowLog> sharedLog() override { return log; }
    kx::ui::Control& rowProgress() override { return *wheelControl; }
    taskProgress& busyIndicator() override { return *busy; }
    kx::ui::Window& window() override { return *m_window; }
    std::shared_ptr<kestrixDocument> document() const override { return doc; }
    twNotificationCenter::ListenerReferencePtr listenerReference() override
    {
        return twNotificationCenter::ListenerReference::to(static_cast<twNotificationListener*>(this), m_window->guard());
    }
    void buildPage(int page) override { pagesShown << page; }
    void useSourceApplication(const std::shared_ptr<TWSourceApplication>& application) override
    {
        sourcesTaken.append(application);
        doc->sourceApp = application;
    }
    void setMaChecka(std::shared_ptr<kx4CheckingThread> thread) override { checking = std::move(thread); }
    std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method, const QString& firstCheckpoint) override
    {
        checkpoints << method + QStringLiteral(": ") + firstCheckpoint;
        return std::make_unique<RecordingTracker>(checkpoints, method);
    }
    bool isBusy() const { return busy->isBusy(); }

    // ---- what a checking thread sends the window ----
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        if (name == workplace::kItemIsBusy) {
            busyNotices << value.toString();
            busy->userTaskAdd();
        }
    }

    std::shared_ptr<kestrixDocument> doc;
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
    TWStackView* progressList = nullptr;
    kx::ui::ProgressWheel* wheelControl = nullptr;
    taskProgress* busy = nullptr;
    halvaneLight* inventory = nullptr;
    std::shared_ptr<kx4CheckingThread> checking;
    // The test's own job queue, which the runs are made with.
    std::unique_ptr<workplace::JobQueue> jobs = std::make_unique<workplace::JobQueue>();
    std::unique_ptr<documentRuns> runs = std::make_unique<RecordingRuns>(*this);

    QList<int> pagesShown;
    QList<std::shared_ptr<TWSourceApplication>> sourcesTaken;
    QStringList checkpoints;
    QList<Queued> queued;
    QStringList busyNotices;
    bool forwardJobs = false;

private:
    std::shared_ptr<kx::ui::Window> m_window;
};

// What the progress rows reach of the window they stand in.
class RowWindowDouble : public progressRowWindow {
public:
    explicit RowWindowDouble(RunHostDouble& host) : m_host(host) {}
    windowLog* log() override { return m_host.log.get(); }
    workplace::JobQueue& jobs() override { return *m_host.jobs; }
    // A job the queue started counts on the busy counter, as on the window.
    void jobIsBusy(const kxdProgressItem&) override { m_host.busy->userTaskAdd(); }
    // A job that left the queue is news for the runs, as the window's pane
    // passes it on.
    void jobIsNoLongerBusy(const kxdProgressItem& job) override { m_host.runs->jobEnded(job); }
    bool isBusy() const override { return m_host.isBusy(); }
    std::shared_ptr<kestrixDocument> document() const override { return m_host.doc; }
    std::int64_t sharingDelegate() const override { return 0; }

private:
    RunHostDouble& m_host;
};

} // namespace kxtest

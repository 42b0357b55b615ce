// The document window's run launcher: the runs it starts (the wrap, the
// packing chain behind a job, the pre-flight check launch), the checking
// thread of the latest check and the run record the program gave the window.
// It is the runs' documentRunHost, made of the window's other parts: the
// progress pane's list, log and wheels and the page stack's page builder;
// the runs are made with the window's job queue, and the pane's jobs that end
// are handed to them. The window owns one for its life. Main thread only.
#pragma once

#include "app/progress/rows/documentRunHost.h"

#include <QString>

#include <functional>
#include <memory>

class documentPageStack;
class documentProgressPane;
class documentRuns;
class kx4CheckingThread;
class kxdProgressItem;
class TWSourceApplication;

namespace workplace {
class JobQueue;
}

class documentRunLauncher : public documentRunHost {
public:
    // `jobs`: the window's job queue, which the runs are made with.
    documentRunLauncher(documentProgressPane& pane, documentPageStack& pages, workplace::JobQueue& jobs);
    ~documentRunLauncher() override;
    documentRunLauncher(const documentRunLauncher&) = delete;
    documentRunLauncher& operator=(const documentRunLauncher&) = delete;

    // The runs (a test may put a recording one in its place).
    documentRuns& runs() { return *m_runs; }
    void setRuns(std::unique_ptr<documentRuns> runs);

    // Stops the latest check while it still runs.
    void stopChecking();

    // The program's run record, when the program gave the window one; a
    // tracker that records nothing otherwise.
    using runRecord = std::function<std::unique_ptr<documentRunTracker>(const QString& method, const QString& checkpoint)>;
    void setRunRecord(runRecord record) { m_runRecord = std::move(record); }
    // How the window takes a new source application.
    using sourceSetter = std::function<void(const std::shared_ptr<TWSourceApplication>&)>;
    void setSourceSetter(sourceSetter setter) { m_sourceSetter = std::move(setter); }

    // A pack of a job: the archive names' tokens come from the given
    // application when there is one (a pack of the source itself), else from
    // the document's own replacer.
    void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& item, bool startNow,
                                                   const std::shared_ptr<TWSourceApplication>& wrappedApplication,
                                                   int position);

    // ---- documentRunHost ----
    TWStackView& myProgressList() override;
    std::shared_ptr<windowLog> sharedLog() override;
    kx::ui::Control& rowProgress() override;
    taskProgress& busyIndicator() override;
    kx::ui::Window& window() override;
    std::shared_ptr<kestrixDocument> document() const override;
    twNotificationCenter::ListenerReferencePtr listenerReference() override;
    void buildPage(int page) override;
    void useSourceApplication(const std::shared_ptr<TWSourceApplication>& application) override;
    void setMaChecka(std::shared_ptr<kx4CheckingThread> thread) override { m_maChecka = std::move(thread); }
    std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method,
                                                            const QString& firstCheckpoint) override;

private:
    documentProgressPane& m_pane;
    documentPageStack& m_pages;
    std::unique_ptr<documentRuns> m_runs;
    // The checking thread of the latest check launch; none before the first.
    std::shared_ptr<kx4CheckingThread> m_maChecka;
    runRecord m_runRecord;
    sourceSetter m_sourceSetter;
};

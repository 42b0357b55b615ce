// The document window's run launcher: the runs it starts (the wrap, the
// packing chain behind a job, the pre-flight check launch), the checking
// thread of the latest check and the program's run record. The runs work on
// the window as their documentRunHost; the launcher keeps what the window
// hands them. The window owns one for its life. Main thread only.
#pragma once

#include "app/progress/rows/documentRunHost.h"

#include <QString>

#include <functional>
#include <memory>

class documentRuns;
class kx4CheckingThread;
class kxdProgressItem;
class TWSourceApplication;

namespace workplace {
class JobQueue;
}

class documentRunLauncher {
public:
    // `jobs`: the window's job queue, which the runs are made with.
    documentRunLauncher(documentRunHost& host, workplace::JobQueue& jobs);
    ~documentRunLauncher();
    documentRunLauncher(const documentRunLauncher&) = delete;
    documentRunLauncher& operator=(const documentRunLauncher&) = delete;

    // The runs (a test may put a recording one in its place).
    documentRuns& runs() { return *m_runs; }
    void setRuns(std::unique_ptr<documentRuns> runs);

    // The checking thread of the latest check launch; none before the first.
    std::shared_ptr<kx4CheckingThread> maChecka() const { return m_maChecka; }
    void setMaChecka(std::shared_ptr<kx4CheckingThread> thread) { m_maChecka = std::move(thread); }
    // Stops the latest check while it still runs.
    void stopChecking();

    // The program's run record, when the program gave the windows one; a
    // tracker that records nothing otherwise. Never null.
    using runRecord = std::function<std::unique_ptr<documentRunTracker>(const QString& method, const QString& checkpoint)>;
    static void setRunRecord(runRecord record);
    static std::unique_ptr<documentRunTracker> startWithMethodName(const QString& method,
                                                                   const QString& firstCheckpoint);

    // A pack of a job: the archive names' tokens come from the given
    // application when there is one (a pack of the source itself), else from
    // the document's own replacer.
    void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& item, bool startNow,
                                                   const std::shared_ptr<TWSourceApplication>& wrappedApplication,
                                                   int position);

private:
    documentRunHost& m_host;
    std::unique_ptr<documentRuns> m_runs;
    std::shared_ptr<kx4CheckingThread> m_maChecka;
};

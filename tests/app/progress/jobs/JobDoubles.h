// A row and a window standing in for the progress list and the document
// window: the window holds a real window log and the test's job queue and
// records the queue's busy news of its jobs, the row counts its redraws.
#pragma once

#include "app/controls/small/windowLog.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"

#include "tests/support/OwnJobQueue.h"

#include <QHash>

#include <memory>

namespace kxtest {

class WindowDouble : public kxdProgressWindow {
public:
    windowLog* log() override { return m_log.get(); }
    workplace::JobQueue& jobs() override { return *queue; }
    void jobIsBusy(const kxdProgressItem& job) override { busyNews.append("busy:" + job.identifier); }
    void jobIsNoLongerBusy(const kxdProgressItem& job) override { busyNews.append("done:" + job.identifier); }
    void addCaution(const QString& message, const QString& explanation) override
    {
        cautions.append(message + u'\n' + explanation);
    }
    void setRunCaution(const kxdProgressItem& run, const QString& message, const QString& explanation) override
    {
        addCaution(message, explanation);
        runCautions[&run] = message + u'\n' + explanation;
    }
    void withdrawRunCaution(const kxdProgressItem& run) override { runCautions.remove(&run); }
    std::shared_ptr<windowLog> m_log = std::make_shared<windowLog>();
    // The test's queue; set before a row or menu asks for it.
    workplace::JobQueue* queue = nullptr;
    QStringList busyNews;
    // The notes given for the results: message and explanation, a line each.
    QStringList cautions;
    // The note each run stands with now, by its first job.
    QHash<const kxdProgressItem*, QString> runCautions;
};

class RowDouble : public kxdProgressRowLink {
public:
    void updateProgress() override { ++progressUpdates; }
    void updateFileInformation() override { ++fileUpdates; }
    std::shared_ptr<kxdProgressWindow> window() const override { return host; }
    std::shared_ptr<WindowDouble> host = std::make_shared<WindowDouble>();
    int progressUpdates = 0;
    int fileUpdates = 0;
};

// The text of each entry after its time column (and label column).
inline QStringList logTexts(const windowLog& log)
{
    QStringList texts;
    for (const QString& entry : log.data.mid(1))
        texts.append(entry.section(u'\t', -1));
    return texts;
}

} // namespace kxtest

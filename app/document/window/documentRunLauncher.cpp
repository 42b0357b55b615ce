#include "app/document/window/documentRunLauncher.h"

#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

namespace {

documentRunLauncher::runRecord& theRunRecord()
{
    static documentRunLauncher::runRecord record;
    return record;
}

// Records nothing: the program has no run record to keep.
class idleTracker : public documentRunTracker {
public:
    void setCheckpoint(const QString&) override {}
};

} // namespace

documentRunLauncher::documentRunLauncher(documentRunHost& host, workplace::JobQueue& jobs)
    : m_host(host), m_runs(std::make_unique<documentRuns>(host, jobs))
{
}

documentRunLauncher::~documentRunLauncher() = default;

void documentRunLauncher::setRuns(std::unique_ptr<documentRuns> runs)
{
    m_runs = std::move(runs);
}

void documentRunLauncher::stopChecking()
{
    if (m_maChecka && m_maChecka->state() != 4)
        m_maChecka->stop();
}

void documentRunLauncher::setRunRecord(runRecord record)
{
    theRunRecord() = std::move(record);
}

std::unique_ptr<documentRunTracker> documentRunLauncher::startWithMethodName(const QString& method,
                                                                             const QString& firstCheckpoint)
{
    if (theRunRecord())
        if (std::unique_ptr<documentRunTracker> tracker = theRunRecord()(method, firstCheckpoint))
            return tracker;
    return std::make_unique<idleTracker>();
}

void documentRunLauncher::addPackingItemsToProgressWithProgressItem(
    const std::shared_ptr<kxdProgressItem>& item, bool startNow,
    const std::shared_ptr<TWSourceApplication>& wrappedApplication, int position)
{
    const std::shared_ptr<kestrixDocument> document = m_host.document();
    std::shared_ptr<dynamicTextReplacement> replacer = document ? document->textReplacer : nullptr;
    if (wrappedApplication) {
        replacer = std::make_shared<dynamicTextReplacement>();
        replacer->wrappedApplication = wrappedApplication;
    }
    m_runs->addPackingItemsToProgressWithProgressItem(item, startNow, replacer, position);
}

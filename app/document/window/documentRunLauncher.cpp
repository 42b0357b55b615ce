/*
 * Gives the runs what they ask for from the progress pane and the page stack, and hands them the
 * jobs that end. The news of an ended job travels from the pane through the handler set in the
 * constructor to the documentRuns object in place at that moment. Pane and page stack are held by
 * reference and must outlive the launcher, whose destructor still calls the pane.
 */
#include "app/document/window/documentRunLauncher.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentPageStack.h"
#include "app/document/window/documentProgressPane.h"

#include "app/progress/jobs/workplace.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"

namespace {

// Records nothing: the program has no run record to keep.
class idleTracker : public documentRunTracker {
public:
    void setCheckpoint(const QString&) override {}
};

} // namespace

// The runs get *this while the launcher is still being built: the pane and page stack are set by
// then, but the check thread, run record and source setter are declared after m_runs and do not
// exist yet. The runs' constructor must not call host methods that use them.
documentRunLauncher::documentRunLauncher(documentProgressPane& pane, documentPageStack& pages,
                                         workplace::JobQueue& jobs)
    : m_pane(pane), m_pages(pages), m_runs(std::make_unique<documentRuns>(*this, jobs))
{
    // The runs in place when a job ends (a test may have put its own there).
    m_pane.setJobEnded([this](const kxdProgressItem& job) { m_runs->jobEnded(job); });
}

documentRunLauncher::~documentRunLauncher()
{
    // The handler captures this launcher; left in place, a job ending later would call into a
    // destroyed object.
    m_pane.setJobEnded({});
}

void documentRunLauncher::setRuns(std::unique_ptr<documentRuns> runs)
{
    // The pane's handler reads m_runs at each call, so it needs no new registration. Null must not
    // be passed, since runs() and the handler dereference it.
    m_runs = std::move(runs);
}

void documentRunLauncher::stopChecking()
{
    // Null until a first check is handed over by setMaChecka; a later one replaces it, so an
    // earlier check is not reached from here.
    if (m_maChecka && m_maChecka->state() != 4)
        m_maChecka->stop();
}

std::unique_ptr<documentRunTracker> documentRunLauncher::startWithMethodName(const QString& method,
                                                                             const QString& firstCheckpoint)
{
    // A record that is unset or returns null both end in the idle tracker, so callers can use the
    // result without a null test.
    if (m_runRecord)
        if (std::unique_ptr<documentRunTracker> tracker = m_runRecord(method, firstCheckpoint))
            return tracker;
    return std::make_unique<idleTracker>();
}

void documentRunLauncher::addPackingItemsToProgressWithProgressItem(
    const std::shared_ptr<kxdProgressItem>& item, bool startNow,
    const std::shared_ptr<TWSourceApplication>& wrappedApplication, int position)
{
    const std::shared_ptr<kestrixDocument> document = m_pane.document();
    std::shared_ptr<dynamicTextReplacement> replacer = document ? document->textReplacer : nullptr;
    if (wrappedApplication) {
        // A fresh replacer takes the application, because writing it into the document's own would
        // change the names of later packs too. With neither document nor application, the runs get
        // a null replacer.
        replacer = std::make_shared<dynamicTextReplacement>();
        replacer->wrappedApplication = wrappedApplication;
    }
    m_runs->addPackingItemsToProgressWithProgressItem(item, startNow, replacer, position);
}

// ---- documentRunHost ----

TWStackView& documentRunLauncher::myProgressList()
{
    return m_pane.list();
}

std::shared_ptr<windowLog> documentRunLauncher::sharedLog()
{
    return m_pane.sharedLog();
}

kx::ui::Control& documentRunLauncher::rowProgress()
{
    return m_pane.rowProgress();
}

taskProgress& documentRunLauncher::busyIndicator()
{
    return m_pane.busyIndicator();
}

kx::ui::Window& documentRunLauncher::window()
{
    return m_pane.window();
}

std::shared_ptr<kestrixDocument> documentRunLauncher::document() const
{
    return m_pane.document();
}

twNotificationCenter::ListenerReferencePtr documentRunLauncher::listenerReference()
{
    return m_pane.listenerReference();
}

void documentRunLauncher::buildPage(int page)
{
    // Goes straight to the builder, not through buildWhenOpen, so the page is not put off until
    // the window opens.
    m_pages.builder().buildPage(std::int64_t(page));
}

void documentRunLauncher::useSourceApplication(const std::shared_ptr<TWSourceApplication>& application)
{
    // A setter takes over completely: the document's sourceApp is then not written here. With
    // neither setter nor document, the application is dropped.
    if (m_sourceSetter)
        m_sourceSetter(application);
    else if (const std::shared_ptr<kestrixDocument> doc = document())
        doc->sourceApp = application;
}

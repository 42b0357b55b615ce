// Whole runs from the document window's launch through the real job queue:
// the built kxhelper wraps the sample application, then the chain behind it
// makes the zip archive, the installer package and the disk image in order
// with the stand-in tools and builders; each archive is read by tools made
// elsewhere (unzip, bsdtar, dmg2img). A repack of the wrapped application
// follows. An additional-commands text with an open quote fails the wrap and
// leaves its chain unstarted.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/app/progress/jobs/JobDoubles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <optional>

namespace kxtest {
namespace {

class RunsEndToEndTest : public RunsTest {
protected:
    void SetUp() override
    {
        RunsTest::SetUp();
        // The kit's certificates were made today: the signing roles are judged
        // on today's date.
        m_now.emplace(QDateTime::currentMSecsSinceEpoch());
        wholerun::prepare(m_sandbox, jobs());
        host->forwardJobs = true;
    }

    std::shared_ptr<kestrixDocument> openDocument()
    {
        auto doc = wholerun::sampleDocument(m_sandbox, m_app);
        host->doc = doc;
        return doc;
    }

    // Runs the loop until `job` has ended (completed or failed).
    void runUntilEnded(const std::shared_ptr<kxdProgressItem>& job)
    {
        ASSERT_TRUE(wholerun::runUntilEnded(jobs(), job, *m_now)) << host->log->allData().toStdString();
    }
    void TearDown() override
    {
        QDeadlineTimer deadline(60000);
        while (!jobs().employees().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_now.reset();
        kx::Clock::install(&clock);
        RunsTest::TearDown();
    }
    QString logText() const { return host->log->allData(); }

    std::optional<kx::ManualClock> m_now;
};

TEST_F(RunsEndToEndTest, WrapThenZipPackageAndImageInChainOrderThenRepack)
{
    auto doc = openDocument();
    host->runs->performWrap(false);

    ASSERT_EQ(host->queued.size(), 1);
    const auto wrap = host->queued.first().job;
    const QStringList jobs = chain(wrap);
    ASSERT_EQ(jobs, (QStringList{"Sample 1.2.3.zip", "Sample 1.2.3.pkg", "Sample 1.2.3.dmg"}));
    const QString header = "header " + kestrixDocument::channelDisplayName(1);
    const QString noAccount = "note Submission account required for Notarization | Please select or enter a "
                              "submission account on the \"Packing\" pane for this application.";
    EXPECT_EQ(rows(), (QStringList{header, "job Sample.app", noAccount, "job Sample 1.2.3.zip", "job Sample 1.2.3.pkg",
                                   "job Sample 1.2.3.dmg"}));
    std::shared_ptr<kxdProgressItem> image = wrap;
    while (image->nextJob)
        image = image->nextJob;
    runUntilEnded(image);

    // Every job completed, each started after the one before it had ended.
    double started = -1;
    for (auto job = wrap; job; job = job->nextJob) {
        SCOPED_TRACE(job->identifier.toStdString());
        EXPECT_TRUE(job->errors.isEmpty()) << (job->errors.isEmpty() ? "" : job->errors.first()->message.toStdString())
                                           << "\n" << logText().toStdString();
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
        EXPECT_GT(job->startedTime, started);
        started = job->startedTime;
    }
    EXPECT_EQ(wrap->filePath(), m_sandbox.path("Out/Sample.app"));
    EXPECT_EQ(host->runs->wrappedApplication(), wrap);

    wholerun::expectSampleInArchives(wrap->nextJob->filePath(), wrap->nextJob->nextJob->filePath(), image->filePath(),
                                     m_sandbox.scratch());

    // Repack: under a new header, the wrapped application packed again at once.
    doc->setChannel(1);
    setFormats(*doc, 1);
    host->runs->progressAddHeader(kestrixDocument::channelDisplayName(1));
    host->runs->addPackingItemsToProgressWithProgressItem(host->runs->wrappedApplication(), true, doc->textReplacer, 0);
    ASSERT_EQ(rows().mid(0, 4), (QStringList{header, noAccount, "job Sample 1.2.3.zip", header}));
    const auto repacked = jobAt(2);
    EXPECT_EQ(host->queued.last().job, repacked);
    runUntilEnded(repacked);
    EXPECT_EQ(repacked->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    EXPECT_EQ(repacked->sourceFile, wrap);
}

TEST_F(RunsEndToEndTest, OpenQuoteInTheAdditionalCommandsFailsTheWrapChainUnstarted)
{
    auto doc = openDocument();
    doc->wrappingAdditionalCommands = "--verbose 'open";
    host->runs->performWrap(false);

    ASSERT_EQ(host->queued.size(), 1);
    const auto wrap = host->queued.first().job;
    ASSERT_EQ(chain(wrap).size(), 3);
    for (int i = 0; i < 20; ++i) {
        m_now->advanceMilliseconds(5);
        QCoreApplication::processEvents();
    }
    wholerun::expectWrapFailedChainUnstarted(jobs(), wrap);
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.path("Out/Sample.app")));
}

} // namespace
} // namespace kxtest

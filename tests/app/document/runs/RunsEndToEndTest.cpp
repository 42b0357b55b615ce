// Whole runs from the document window's launch through the real job queue:
// the built kxhelper wraps the sample application, then the chain behind it
// makes the zip archive, the installer package and the disk image in order
// with the stand-in tools and builders; each archive is read by tools made
// elsewhere (unzip, bsdtar, dmg2img). A repack of the wrapped application
// follows. An additional-commands text with an open quote fails the wrap and
// leaves its chain unstarted. A wrap of a damaged copy leaves the release in
// the output folder as it was, its log naming the copy where it is kept.
// The notice that no archive type is selected follows only a wrap that made
// its application.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/app/progress/jobs/JobDoubles.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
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
    // The test clock moves on once per pass of the event loop, and a job that
    // ends within a pass hands over in that same tick, so two neighbours may
    // share a start time; none starts before the one ahead of it.
    double started = -1;
    for (auto job = wrap; job; job = job->nextJob) {
        SCOPED_TRACE(job->identifier.toStdString());
        EXPECT_TRUE(job->errors.isEmpty()) << (job->errors.isEmpty() ? "" : job->errors.first()->message.toStdString())
                                           << "\n" << logText().toStdString();
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
        EXPECT_GE(job->startedTime, started);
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

// Every item below `root` with its size and time of change: equal listings
// mean nothing there was replaced.
QStringList listing(const QString& root)
{
    QStringList items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        items << QDir(root).relativeFilePath(info.filePath()) + u' ' + QString::number(info.size()) + u' '
                     + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    items.sort();
    return items;
}

TEST_F(RunsEndToEndTest, AFailedWrapLeavesTheLastReleaseInTheOutputFolder)
{
    auto doc = openDocument();
    // The output folder of a new document: a sub-folder named after the application.
    doc->destination->value(DocumentSettingsKeys::Destination::kOptions.key, kx::ns::Number::withInteger(1 | 2).get());
    doc->destination->value(DocumentSettingsKeys::Destination::kSubFolderName.key,
                            kx::ns::String::make(QStringLiteral("$(bundleName) - Release")).get());
    setFormats(*doc, 1);
    QString error;
    ASSERT_TRUE(doc->save(error)) << error.toStdString();
    const QString release = m_sandbox.path("Out/Sample - Release");

    host->runs->performWrap(false);
    ASSERT_EQ(host->queued.size(), 1);
    const auto first = host->queued.first().job;
    ASSERT_TRUE(first->nextJob);
    runUntilEnded(first->nextJob);
    ASSERT_TRUE(first->errors.isEmpty()) << logText().toStdString();
    ASSERT_TRUE(QFileInfo(release + "/Sample.app").isDir()) << logText().toStdString();
    ASSERT_TRUE(QFileInfo(first->nextJob->filePath()).isFile()) << logText().toStdString();
    const QStringList before = listing(release);

    // A copy of the application, its executable cut short, picked up by the same document.
    const QString broken = m_sandbox.path("Broken.app");
    ASSERT_TRUE(runProgram("cp", {"-R", m_app, broken}).ok());
    {
        QFile executable(broken + "/Contents/MacOS/Sample");
        ASSERT_TRUE(executable.open(QIODevice::ReadWrite));
        ASSERT_TRUE(executable.resize(100));
    }
    doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(broken), error);
    ASSERT_TRUE(doc->sourceApp) << error.toStdString();
    host->queued.clear();
    host->runs->performWrap(false);
    ASSERT_EQ(host->queued.size(), 1);
    const auto second = host->queued.first().job;
    runUntilEnded(second);

    EXPECT_FALSE(second->errors.isEmpty()) << logText().toStdString();
    EXPECT_EQ(listing(release).join('\n').toStdString(), before.join('\n').toStdString());
    const QRegularExpressionMatch kept =
        QRegularExpression("\"Broken\\.app\" is not signed or did not pass its check: it stays in \"([^\"]+)\"")
            .match(logText());
    ASSERT_TRUE(kept.hasMatch()) << logText().toStdString();
    QString temporary = kept.captured(1);
    if (temporary.startsWith("~/"))
        temporary = m_sandbox.home() + temporary.mid(1);
    EXPECT_TRUE(QFileInfo(temporary + "/Broken.app/Contents/Info.plist").isFile()) << temporary.toStdString();
    // The helper's standard error reaches the log once the copy was kept:
    // what it says of the copy names the copy where it is now.
    const QString unreadable = "can't figure out the architecture type of: ";
    ASSERT_TRUE(logText().contains(unreadable)) << logText().toStdString();
    EXPECT_TRUE(logText().contains(unreadable + temporary + "/Broken.app/Contents/MacOS/Sample"))
        << temporary.toStdString() << "\n" << logText().toStdString();
    for (auto job = second->nextJob; job; job = job->nextJob)
        EXPECT_EQ(job->currentTask(), kxdProgressItem::notStarted) << job->identifier.toStdString();
    // Nor does Pack take the copy afterwards.
    EXPECT_EQ(host->runs->wrappedApplication(), nullptr);
}

// A run asked to pack with no archive type selected says so only once its
// wrap made the application: a wrap that fails never reaches packing, and
// the notice under its failure would send the user to the wrong page.
TEST_F(RunsEndToEndTest, TheNoArchiveTypeNoticeFollowsOnlyAWrapThatMadeItsApplication)
{
    const QString notice = "caution Please select an archive type on the \"Packing\" page. | There are no archive "
                           "types specified, please select at least one and try again.";
    auto doc = openDocument();
    setFormats(*doc, 0);
    const QString broken = m_sandbox.path("Broken.app");
    ASSERT_TRUE(runProgram("cp", {"-R", m_app, broken}).ok());
    {
        QFile executable(broken + "/Contents/MacOS/Sample");
        ASSERT_TRUE(executable.open(QIODevice::ReadWrite));
        ASSERT_TRUE(executable.resize(100));
    }
    QString error;
    doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(broken), error);
    ASSERT_TRUE(doc->sourceApp) << error.toStdString();
    host->runs->performWrap(false);
    ASSERT_EQ(host->queued.size(), 1);
    const auto failed = host->queued.first().job;
    runUntilEnded(failed);
    ASSERT_FALSE(failed->errors.isEmpty()) << logText().toStdString();
    EXPECT_FALSE(rows().contains(notice)) << rows().join('\n').toStdString();

    // The sample itself: nothing said at the launch, the notice right below
    // the wrap's row once it is wrapped.
    doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(m_app), error);
    ASSERT_TRUE(doc->sourceApp) << error.toStdString();
    host->queued.clear();
    host->runs->performWrap(false);
    ASSERT_EQ(host->queued.size(), 1);
    const auto wrap = host->queued.first().job;
    const QString header = "header " + kestrixDocument::channelDisplayName(1);
    EXPECT_EQ(rows(), (QStringList{header, "job Sample.app"}));
    runUntilEnded(wrap);
    ASSERT_TRUE(wrap->completedWithoutError()) << logText().toStdString();
    EXPECT_EQ(rows(), (QStringList{header, "job Sample.app", notice}));
}

} // namespace
} // namespace kxtest

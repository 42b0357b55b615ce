// Whole runs from the document window's launch through the real job queue:
// the built kxhelper wraps the sample application, then the chain behind it
// makes the zip archive, the installer package and the disk image in order
// with the stand-in tools and builders; each archive is read by tools made
// elsewhere (unzip, bsdtar, dmg2img). A repack of the wrapped application
// follows. An additional-commands text with an open quote fails the wrap and
// leaves its chain unstarted.
#include "tests/app/document/runs/RunsFixture.h"
#include "tests/app/progress/jobs/JobDoubles.h"
#include "tests/helper/WrapKit.h"
#include "tests/support/Program.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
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
        m_sandbox.setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path("workspace.jsonl").toUtf8());
        workplace::halvaneEngine = kx::FileItem(builtProgram("kxhelper"));
        host->forwardJobs = true;
        const auto copied =
            runProgram("cp", {"-a", toolboxSourceDir() + "/Applications/DMG Canvas.app", m_sandbox.root() + "/Applications/"});
        ASSERT_TRUE(copied.ok()) << copied;
    }

    // The sample's document as the document model saves it, its packing set
    // for all three archives and a disk-image template of the builder's own.
    std::shared_ptr<kestrixDocument> openDocument()
    {
        EXPECT_EQ(wrapkit::installSigningKeychain(fixture("certs"),
                                                  {"developer-id-application", "developer-id-installer"}),
                  QString());
        wrapkit::WrapDocument settings;
        settings.destination = m_sandbox.path("Out");
        settings.hardenRuntime = 1;
        QDir().mkpath(settings.destination);
        const QString path = m_sandbox.path("Sample.kx4");
        EXPECT_EQ(wrapkit::saveWrapDocument(path, settings), QString());
        QString error;
        auto doc = kestrixDocument::createWithFile(kx::FileItem(path), error);
        EXPECT_TRUE(doc) << error.toStdString();
        doc->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(m_app), error);
        EXPECT_TRUE(doc->sourceApp) << error.toStdString();
        setFormats(*doc, 1 | 2 | 4);
        const QString layout = m_sandbox.path("Layouts/Release.dmgcanvas");
        // The template's own copy of the application, which the run replaces.
        QDir().mkpath(layout + "/Old/Sample.app/Contents");
        const auto plist = runProgram("python3", {"-c",
                                                  "import plistlib, sys\nplistlib.dump({'VolumeName': 'Sample', 'Format': "
                                                  "'UDZO', 'Items': [{'Name': 'Sample.app', 'Path': 'Old/Sample.app'}, "
                                                  "{'Name': 'Applications', 'Link': '/Applications'}]}, "
                                                  "open(sys.argv[1], 'wb'))",
                                                  layout + "/Template.plist"});
        EXPECT_TRUE(plist.ok()) << plist;
        doc->packing()->setDMGGenerator(kxdPacking::DMGCanvas);
        doc->packing()->setDMGCanvasTemplate(layout);
        host->doc = doc;
        return doc;
    }

    // Runs the loop until `job` has ended (completed or failed).
    void runUntilEnded(const std::shared_ptr<kxdProgressItem>& job)
    {
        QDeadlineTimer deadline(240000);
        while (!deadline.hasExpired()) {
            const qint64 task = job->currentTask();
            if ((task == kxdProgressItem::completed || task == kxdProgressItem::error || job->hasErrors())
                && workplace::workingEmployees.isEmpty())
                break;
            m_now->advanceMilliseconds(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(deadline.hasExpired()) << host->log->allData().toStdString();
    }
    void TearDown() override
    {
        QDeadlineTimer deadline(60000);
        while (!workplace::workingEmployees.isEmpty() && !deadline.hasExpired())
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

    const QString zip = wrap->nextJob->filePath();
    const auto zipped = runProgram("unzip", {"-l", zip});
    ASSERT_TRUE(zipped.ok()) << zipped;
    EXPECT_TRUE(zipped.outText().contains("Sample.app/Contents/MacOS/Sample")) << zipped;

    const QString package = wrap->nextJob->nextJob->filePath();
    const auto payload = runProgram("bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -tf -", "-", package});
    ASSERT_TRUE(payload.ok()) << payload;
    EXPECT_TRUE(payload.outText().contains("Sample.app/Contents/Info.plist")) << payload;

    const QString iso = m_sandbox.path("image.iso");
    const auto converted = runProgram("dmg2img", {"-s", image->filePath(), iso});
    ASSERT_TRUE(converted.ok()) << converted;
    const auto listed = runProgram("bsdtar", {"-tf", iso});
    ASSERT_TRUE(listed.ok()) << listed;
    EXPECT_TRUE(listed.outText().contains("Sample.app/Contents/Info.plist")) << listed;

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
    ASSERT_EQ(wrap->errors.size(), 1);
    EXPECT_TRUE(wrap->errors.first()->message.startsWith("The additional commands cannot be read: "));
    EXPECT_TRUE(workplace::workingEmployees.isEmpty());
    EXPECT_TRUE(workplace::itemQueue.isEmpty());
    for (auto job = wrap->nextJob; job; job = job->nextJob) {
        EXPECT_EQ(job->currentTask(), kxdProgressItem::notStarted) << job->identifier.toStdString();
        EXPECT_EQ(job->startedTime, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.path("Out/Sample.app")));
}

} // namespace
} // namespace kxtest

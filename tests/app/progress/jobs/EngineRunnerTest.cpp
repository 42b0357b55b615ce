// The engine runner on the real kxhelper (the sample application, a document
// saved by the document model, the stand-in tools), on a recorder script in
// its place, and the guard of the shared helper link.

#include "tests/app/progress/jobs/JobDoubles.h"
#include "tests/helper/WrapKit.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/system/StandardFolders.h"

#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

// Keeps every task the record passes through.
class TaskRow : public RowDouble {
public:
    void updateProgress() override
    {
        RowDouble::updateProgress();
        if (const auto item = record.lock(); item && (tasks.isEmpty() || tasks.last() != item->currentTask()))
            tasks.append(item->currentTask());
    }
    std::weak_ptr<kxdProgressItem> record;
    QList<qint64> tasks;
};

class EngineRunnerTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::registerGuiServices();
        AppKit::init();
        prepareHelperRuns(sandbox());
        m_app = sandbox().path("In/Sample.app");
        makeSampleApp(m_app);
        m_documentPath = sandbox().path("Sample.kx4");
        m_row->host->queue = m_jobs.get();
        jobs().setHelper(kx::FileItem(builtProgram("kxhelper")));
    }
    void TearDown() override
    {
        m_jobs.reset();
        AppKit::registerServices(nullptr);
        SandboxTest::TearDown();
    }

    std::shared_ptr<kestrixDocument> document(bool withKeychain = true)
    {
        if (withKeychain) {
            EXPECT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", wrapkit::kAllIdentities), QString());
        }
        wrapkit::WrapDocument settings;
        settings.destination = sandbox().path("Out");
        QDir().mkpath(settings.destination);
        EXPECT_EQ(wrapkit::saveWrapDocument(m_documentPath, settings), QString());
        QString error;
        auto opened = kestrixDocument::createWithFile(kx::FileItem(m_documentPath), error);
        EXPECT_TRUE(opened) << error.toStdString();
        if (opened)
            opened->sourceApp = TWSourceApplication::createWithFile(kx::FileItem(m_app), error);
        return opened;
    }

    std::shared_ptr<kxdProgressItem> wrapJob()
    {
        auto item = std::make_shared<kxdProgressItem>();
        item->identifier = "Sample.app";
        item->bundleVersion = "1.2.3";
        item->setRow(m_row);
        m_row->record = item;
        item->setCurrentJob(kxdProgressItem::wrap);
        auto next = std::make_shared<kxdProgressItem>();
        next->identifier = "Sample.zip";
        item->nextJob = next;
        return item;
    }

    // Lets the employees' processes end; their output and completion arrive
    // as events of this loop.
    void runUntilIdle()
    {
        QDeadlineTimer deadline(120000);
        while (!jobs().employees().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(jobs().employees().isEmpty());
    }

    QString script(const QString& path, const QByteArray& body)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The test's own job queue.
    workplace::JobQueue& jobs() const { return *m_jobs; }

    QString m_app;
    QString m_documentPath;
    std::shared_ptr<TaskRow> m_row = std::make_shared<TaskRow>();
    std::unique_ptr<workplace::JobQueue> m_jobs = std::make_unique<workplace::JobQueue>();
};

TEST_F(EngineRunnerTest, RealHelperRunsTheWrap)
{
    auto doc = document();
    auto job = wrapJob();
    jobs().addItem(job, doc);
    runUntilIdle();
    EXPECT_EQ(m_row->tasks, (QList<qint64>{0, 1, 2, 3, -1})) << m_row->host->m_log->allData().toStdString();
    EXPECT_EQ(job->filePath(), sandbox().path("Out/Sample.app"));
    EXPECT_FALSE(job->errors.isEmpty() && job->currentTask() != -1);
    ASSERT_EQ(jobs().items().size(), 1);
    EXPECT_EQ(jobs().items().first(), job->nextJob);
    EXPECT_EQ(job->nextJob->bundleVersion, "1.2.3");
    EXPECT_TRUE(m_row->host->m_log->allData().contains("Wrapping da App \"Sample.app\"."));
}


// A main executable cut short: codesign refuses the bundle, yet the helper
// reaches its end with status 0. Nothing is packed or submitted, and the row
// names the cause as the pre-flight check does, not codesign's option mask.
TEST_F(EngineRunnerTest, TruncatedExecutableStopsTheChainAndIsNamedOnTheRow)
{
    auto doc = document();
    const QString main = m_app + "/Contents/MacOS/Sample";
    {
        QFile file(main);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(100));
    }
    QString readError;
    ASSERT_FALSE(MachO2020::createWithFile(kx::FileItem(main), readError));
    // The sample's universal executable, cut inside its fat table's first slice.
    ASSERT_TRUE(readError.startsWith("slice 1: offset ")) << readError.toStdString();
    ASSERT_TRUE(readError.endsWith("extends past the end of the file (100 bytes)")) << readError.toStdString();
    auto job = wrapJob();
    jobs().addItem(job, doc);
    runUntilIdle();
    EXPECT_EQ(job->currentTask(), -2);
    ASSERT_FALSE(job->errors.isEmpty());
    EXPECT_EQ(job->errors.first()->message, "Unable to read \"Sample\" " + readError);
    EXPECT_TRUE(job->displayStatus.contains("Unable to read \"Sample\" " + readError)) << job->displayStatus.toStdString();
    EXPECT_FALSE(job->displayStatus.contains("options:")) << job->displayStatus.toStdString();
    // The follow-up job never started: no archive, no submission.
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_EQ(job->nextJob->currentTask(), kxdProgressItem::notStarted);
    EXPECT_TRUE(QDir(sandbox().path("Out")).entryList({"*.zip", "*.pkg", "*.dmg"}, QDir::Files).isEmpty());
    EXPECT_TRUE(logTexts(*m_row->host->m_log).contains("The application is not signed or did not pass its check: no "
                                                       "archive is made and nothing is submitted."));
}

// The records of the signing and verification steps stop the chain; other
// records are warnings that leave a signed application to pack.
TEST_F(EngineRunnerTest, OnlyRecordsThatTheAppIsNotSignedOrNotVerifiedStopTheChain)
{
    auto doc = document(false);
    struct Case {
        const char* name;
        QByteArray record;
        bool packs;
    };
    const QList<Case> cases = {
        {"codesign failed", R"({"code":1,"message":"Unable to code sign \"Sample.app\"","type":"troubleshooting/issuesCodeSigning.html"})", false},
        {"entitlements not written", R"({"code":-1,"message":"Failed to create entitlement","type":"troubleshooting/issuesCodeSigning.html"})", false},
        {"check refused", R"({"code":-67062,"message":"\"Sample.app\" is not code signed.","type":"codeSigningIssues"})", false},
        {"unexplained signing record", R"({"code":3,"message":"","type":"troubleshooting/issuesCodeSigning.html"})", false},
        {"profile not installed", R"({"code":-1,"message":"no profile","type":"troubleshooting/issuesModifyingBundle.html"})", true},
        {"a remark of codesign that succeeded", R"({"code":0,"message":"In subcomponent: x","type":"troubleshooting/issuesCodeSigning.html"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobs().setHelper(kx::FileItem(script(sandbox().path("engine"),
            "#!/bin/bash\nprintf '!p:s\\t1\\n'\ncat <<'EOF'\n!KXEO\t" + c.record + "\nEOF\n")));
        auto job = wrapJob();
        jobs().addItem(job, doc);
        runUntilIdle();
        EXPECT_EQ(job->currentTask(), -2);
        ASSERT_EQ(job->errors.size(), 1);
        if (c.packs)
            EXPECT_EQ(jobs().items(), (QList<std::shared_ptr<kxdProgressItem>>{job->nextJob}));
        else {
            EXPECT_TRUE(jobs().items().isEmpty());
            EXPECT_EQ(job->nextJob->currentTask(), kxdProgressItem::notStarted);
        }
        queuedItems(jobs()).clear();
    }
}

TEST_F(EngineRunnerTest, MissingDocumentStopsTheChain)
{
    auto doc = document(false);
    QDir(m_documentPath).removeRecursively();
    auto job = wrapJob();
    jobs().addItem(job, doc);
    runUntilIdle();
    EXPECT_EQ(job->currentTask(), -2);
    ASSERT_FALSE(job->errors.isEmpty());
    EXPECT_NE(job->errors.last()->code, 0);
    EXPECT_EQ(job->errors.last()->type, "troubleshooting/issuesModifyingBundle.html");
    EXPECT_TRUE(jobs().items().isEmpty());
}

// The additional commands reach the helper as the words a POSIX shell makes
// of them, nothing expanded: the same words python3's shlex.split gives.
TEST_F(EngineRunnerTest, AdditionalCommandsAreWordsNotShellText)
{
    const QString calls = sandbox().path("calls.bin");
    const QString recorder = script(sandbox().path("recorder"),
                                    "#!/bin/bash\nprintf '%s\\0' \"$@\" > '" + calls.toUtf8() + "'\n");
    jobs().setHelper(kx::FileItem(recorder));
    auto doc = document(false);
    auto job = wrapJob();
    const QString extra = "  -x \"a b\" 'c;d' $HOME \\; `id` \"q\\\"r\"  ";
    job->wrappingAdditionalCommands = extra;
    jobs().addItem(job, doc);
    runUntilIdle();
    QFile file(calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList words = QString::fromUtf8(file.readAll()).split(QChar(0));
    words.removeLast();
    const ProgramResult shlex = runProgram("python3", {"-c", "import shlex,sys; print('\\0'.join(shlex.split(sys.argv[1])), end='')",
                                                        extra.trimmed()});
    const QStringList expected = QString::fromUtf8(shlex.out).split(QChar(0));
    EXPECT_EQ(words.mid(4, expected.size()), expected);
    EXPECT_EQ(words.mid(0, 4), (QStringList{"-IDE", "-v", "-doc", m_documentPath}));
    EXPECT_EQ(words.last(), m_app);
    // A run that printed no task lines is moved on once at its end: 0 to task 1.
    EXPECT_EQ(job->currentTask(), 1);
}

// A run whose chain submits an archive asks the helper to hold the release
// back (-holdRelease), and takes the held release's place and folder from
// its line; a run that submits nothing asks for no such thing.
TEST_F(EngineRunnerTest, ARunThatSubmitsHoldsTheReleaseBack)
{
    const QString calls = sandbox().path("calls.bin");
    const QString recorder = script(sandbox().path("recorder"),
                                    "#!/bin/bash\nprintf '%s\\0' \"$@\" > '" + calls.toUtf8()
                                        + "'\nprintf '!r:h\\t/Out/Sample - Builds/Sample.app\\t/Out/Sample - Builds\\n'\n");
    jobs().setHelper(kx::FileItem(recorder));
    auto doc = document(false);
    for (const bool submits : {true, false}) {
        SCOPED_TRACE(submits);
        auto job = wrapJob();
        auto archive = std::make_shared<kxdProgressArchive>();
        archive->identifier = "Sample.zip";
        archive->suitableForSubmission = true;
        archive->autoSubmit = submits;
        archive->submissionAccount = std::make_shared<ASAccount>();
        job->nextJob = archive;
        jobs().addItem(job, doc);
        runUntilIdle();
        QFile file(calls);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList words = QString::fromUtf8(file.readAll()).split(QChar(0));
        EXPECT_EQ(words.contains("-holdRelease"), submits) << words.join(' ').toStdString();
        EXPECT_EQ(job->releaseTarget.nativePath(), "/Out/Sample - Builds/Sample.app");
        EXPECT_EQ(job->releaseFolder.nativePath(), "/Out/Sample - Builds");
        jobs().removeFromQueue(archive);
    }
}

// Error records during a run mark the job but do not stop its chain when the
// helper still ends with 0; standard error reaches the window log.
TEST_F(EngineRunnerTest, ErrorLinesThenExitZeroKeepTheChain)
{
    jobs().setHelper(kx::FileItem(script(sandbox().path("engine"),
        "#!/bin/bash\n"
        "printf '!p:s\\t1\\n!KXEO\\t{\"code\":3,\"message\":\"half\",\"type\":\"t\"}\\n'\n"
        "echo 'a diagnostic' >&2\n")));
    auto doc = document(false);
    auto job = wrapJob();
    jobs().addItem(job, doc);
    runUntilIdle();
    EXPECT_EQ(job->currentTask(), -2);
    ASSERT_EQ(job->errors.size(), 1);
    EXPECT_EQ(job->errors.first()->message, "half");
    EXPECT_EQ(jobs().items(), (QList<std::shared_ptr<kxdProgressItem>>{job->nextJob}));
    EXPECT_TRUE(logTexts(*m_row->host->m_log).contains("a diagnostic"));
}

// "Log signing commands" is read once, when the run starts: the helper's
// lines are logged by the setting the run began with, whatever it is set to
// while the run reads them.
TEST_F(EngineRunnerTest, TheLoggingSettingIsReadOnceWhenTheRunStarts)
{
    jobs().setHelper(kx::FileItem(script(sandbox().path("engine"),
        "#!/bin/bash\nprintf '!p+f\\tSample.app\\tModify\\n!p:s\\t0\\n!p-f\\tSample.app\\n'\n")));
    auto doc = document(false);
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "on at the start" : "off at the start");
        m_row->host->m_log = std::make_shared<windowLog>();
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setBool(atStart, "mlogSigningCommands").has_value());
        auto job = wrapJob();
        jobs().addItem(job, doc);
        // The output is read only in the event loop, after this change.
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setBool(!atStart, "mlogSigningCommands").has_value());
        runUntilIdle();
        const QString logged = m_row->host->m_log->data.join(u'\n');
        EXPECT_EQ(logged.contains("!p+f\tSample.app"), atStart) << logged.toStdString();
        EXPECT_EQ(logged.contains("!p:s\t0"), atStart) << logged.toStdString();
        queuedItems(jobs()).clear();
    }
}

// The real helper refusing a package without its settings file: the row says
// why in the helper's own words, not only "failed".
TEST_F(EngineRunnerTest, UnreadableDocumentIsNamedOnTheRow)
{
    auto doc = document(false);
    ASSERT_TRUE(QFile::remove(m_documentPath + "/mainData.plist"));
    auto job = wrapJob();
    jobs().addItem(job, doc);
    runUntilIdle();
    EXPECT_EQ(job->currentTask(), -2);
    ASSERT_FALSE(job->errors.isEmpty());
    EXPECT_TRUE(job->errors.last()->message.startsWith("Unable to open the document \"Sample.kx4\". Unable to read mainData")
                && job->errors.last()->message.count("Unable to open") == 1)
        << job->errors.last()->message.toStdString();
    EXPECT_TRUE(job->displayStatus.contains("Unable to read mainData")) << job->displayStatus.toStdString();
    EXPECT_TRUE(jobs().items().isEmpty());
}

// However the helper ends in error, every error on the row has words: its
// error lines, else its standard error, else a sentence of the runner's own.
TEST_F(EngineRunnerTest, EveryFailureHasItsReasonInWords)
{
    auto doc = document(false);
    struct Case {
        const char* name;
        QByteArray body;
        QStringList messages;   // each error's message contains its entry
    };
    const QList<Case> cases = {
        {"exit without a word", "exit 3\n", {"stopped with status 3"}},
        {"error line then exit",
         "printf '!E:\\tUnable to open the document \"X\".\\tUnable to read mainData.\\n'\nexit 255\n",
         {"Unable to open the document \"X\". Unable to read mainData."}},
        {"empty record then standard error",
         "printf '!KXEO\\t{\"code\":255,\"message\":\"\",\"type\":\"t\"}\\n'\necho 'disk full' >&2\nexit 1\n",
         {"disk full"}},
        {"empty record, exit 0", "printf '!KXEO\\t{\"code\":9,\"message\":\" \",\"type\":\"t\"}\\n'\n",
         {"without describing it"}},
        {"record with words then a silent exit",
         "printf '!KXEO\\t{\"code\":4,\"message\":\"bad seal\",\"type\":\"t\"}\\n'\nexit 2\n", {"bad seal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobs().setHelper(kx::FileItem(script(sandbox().path("engine"), "#!/bin/bash\n" + c.body)));
        auto job = wrapJob();
        jobs().addItem(job, doc);
        runUntilIdle();
        EXPECT_EQ(job->currentTask(), -2);
        ASSERT_EQ(job->errors.size(), c.messages.size());
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            EXPECT_TRUE(job->errors.at(i)->message.contains(c.messages.at(i))) << job->errors.at(i)->message.toStdString();
        for (const QString& line : job->displayStatus.split(u'\n'))
            EXPECT_FALSE(line.trimmed().endsWith("failed")) << job->displayStatus.toStdString();
    }
}

// A cancelled wrap's process ends; its completion only logs, and the chain stops.
TEST_F(EngineRunnerTest, KilledRunReachesNoFollowUp)
{
    jobs().setHelper(kx::FileItem(script(sandbox().path("engine"), "#!/bin/bash\nexec tail -f /dev/null\n")));
    auto doc = document(false);
    auto job = wrapJob();
    jobs().addItem(job, doc);
    ASSERT_EQ(jobs().employees().size(), 1);
    jobs().killItem(job);
    EXPECT_TRUE(jobs().employees().isEmpty());
    QDeadlineTimer deadline(60000);
    while (!logTexts(*m_row->host->m_log).contains("Terminated: workplace.wrappingEmployee.Completed") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(logTexts(*m_row->host->m_log).contains("Terminated: workplace.wrappingEmployee.Completed"));
    EXPECT_EQ(job->currentTask(), -5);
    EXPECT_TRUE(jobs().items().isEmpty());
}

TEST_F(EngineRunnerTest, OpenQuoteRunsNothing)
{
    auto doc = document(false);
    auto job = wrapJob();
    job->wrappingAdditionalCommands = "-x 'open";
    jobs().addItem(job, doc);
    EXPECT_TRUE(jobs().employees().isEmpty());
    EXPECT_TRUE(jobs().items().isEmpty());
    ASSERT_EQ(job->errors.size(), 1);
    EXPECT_EQ(job->errors.first()->code, -1);
    EXPECT_TRUE(job->errors.first()->message.startsWith("The additional commands cannot be read: "));
}

TEST_F(EngineRunnerTest, SharedHelperLinkIsCheckedBeforeItRuns)
{
    const QString marker = sandbox().path("ran");
    // The marker records the path the helper was started by.
    const QByteArray body = "#!/bin/bash\necho \"$0\" > '" + marker.toUtf8() + "'\n";
    const QString apps = sandbox().path("Apps");
    const QString good = script(apps + "/Kestrix.app/Contents/Helpers/kxhelper", body);
    const QString stray = script(sandbox().path("elsewhere/kxhelper"), body);
    const QString link = kx::system::folders::usersShared() + "/kxhelper";
    auto doc = document(false);
    jobs().setHelper(kx::FileItem(sandbox().path("missing/kxhelper")));

    struct Case {
        const char* name;
        QString target;
        QFile::Permissions extra;
        mode_t appsMode;   // a folder above the application
        bool runs;
    };
    const QList<Case> cases = {
        {"outside an application", stray, {}, 0700, false},
        {"group-writable helper", good, QFile::WriteGroup, 0700, false},
        {"an application in a folder others may change", good, {}, 0777, false},
        {"an application in a sticky folder", good, {}, 01777, true},
        {"the helper of an application", good, {}, 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(link);
        QFile::remove(marker);
        ASSERT_TRUE(QFile::link(c.target, link));
        QFile::setPermissions(c.target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | c.extra);
        ASSERT_EQ(::chmod(QFile::encodeName(apps).constData(), c.appsMode), 0);
        auto job = wrapJob();
        jobs().addItem(job, doc);
        runUntilIdle();
        EXPECT_EQ(QFile::exists(marker), c.runs);
        if (c.runs) {
            // The checked file itself ran, not the link that another user
            // could point elsewhere between the check and the start.
            QFile started(marker);
            ASSERT_TRUE(started.open(QIODevice::ReadOnly));
            EXPECT_EQ(started.readAll().trimmed(), QFileInfo(good).canonicalFilePath().toUtf8());
        } else {
            ASSERT_EQ(job->errors.size(), 1);
            EXPECT_TRUE(job->errors.first()->message.startsWith("The shared helper at \"" + link + "\" was not run: "))
                << job->errors.first()->message.toStdString();
        }
    }
    // Another owner (as root, chown makes one): refused.
    if (::geteuid() == 0) {
        QFile::remove(marker);
        ASSERT_EQ(::chown(QFile::encodeName(good).constData(), 4242, 4242), 0);
        auto job = wrapJob();
        jobs().addItem(job, doc);
        runUntilIdle();
        EXPECT_FALSE(QFile::exists(marker));
        ASSERT_EQ(job->errors.size(), 1);
        EXPECT_TRUE(job->errors.first()->message.contains("belongs to another user"));
    }
}

} // namespace
} // namespace kxtest

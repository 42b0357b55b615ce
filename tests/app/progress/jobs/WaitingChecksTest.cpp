// The sealed records of submissions waiting for a verdict: written when the
// service gives its receipt (before any close or quit, so a kill loses
// nothing), resumed by the next start and removed once the verdict is
// handled; a held run's release is renewed by whichever run staples its last
// archive. A record whose seal fails, or whose paths leave what it may touch,
// is left as it is, named, and never acted on.

#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/submission/accounts/ASAccount.h"

#include "platform/core/Shell.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Program.h"

#include "app/progress/jobs/completionScriptConfirmation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/MessageDialog.h"

#include "platform/system/RecordSeal.h"
#include "platform/system/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kxtest {
namespace {

constexpr const char* kReceipt = "2EFE2717-4F44-4D3A-B2F2-ABCDEF012345";

class WaitingChecksTest : public NotaryTest {
protected:
    void SetUp() override
    {
        NotaryTest::SetUp();
        kx::system::installPlatformHooks();
        m_account->ID = "ACCOUNT-1";
        ASAccount::allAccounts.append(m_account);
    }
    QString folder() const { return m_sandbox.home() + "/Library/Caches/RunRecords/Submissions"; }
    QStringList records() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Sample.app with a README and a licence beside it, zipped by ditto as
    // the folder's contents.
    QString sampleZip(const QString& zip, const QByteArray& version)
    {
        const QString root = m_sandbox.path("zipping");
        QDir(root).removeRecursively();
        write(root + "/Sample.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
        write(root + "/Sample.app/Contents/MacOS/Sample", version);
        write(root + "/README.txt", "read me\n");
        write(root + "/LICENSE.txt", "licence\n");
        QDir().mkpath(QFileInfo(zip).path());
        kx::Shell ditto;
        const auto made = ditto.run("/usr/bin/ditto", {"-c", "-k", root, zip});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        QDir(root).removeRecursively();
        return zip;
    }
    QStringList zipEntries(const QString& zip)
    {
        const auto listed =
            runProgram("python3", {"-c", "import sys, zipfile\nfor n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()): print(n)", zip});
        EXPECT_EQ(listed.exitCode, 0) << listed.errText().toStdString();
        return listed.outLines();
    }
    // Every file under `root`, relative, with its contents.
    static QStringList tree(const QString& root)
    {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            files << relative + (relative.endsWith(".zip") ? QString() : "=" + QString::fromUtf8(read(path)).trimmed());
        }
        files.sort();
        return files;
    }
    void acceptEverything()
    {
        answer("notarytool-info", plist("<key>id</key><string>x</string><key>status</key><string>Accepted</string>"
                                        "<key>message</key><string>Successfully received submission info</string>"));
        answer("stapler-staple", "Processing: x\nThe staple and validate action worked!\n");
    }
    QList<std::shared_ptr<kxdProgressArchive>> resumeAll()
    {
        return workplace::resumeWaitingChecks(jobs(), [](const workplace::WaitingCheck&) { return true; },
                                              [this](const std::shared_ptr<kxdProgressArchive>& record) { record->setRow(m_row); });
    }
    // A confirmed completion script that notes its argument and whether it
    // names a file at the moment the script runs.
    QString notingScript()
    {
        const QString script = m_sandbox.path("Scripts/noting.sh");
        write(script, "#!/bin/bash\nif [ -e \"$1\" ]; then there=there; else there=missing; fi\n"
                      "printf '%s %s\\n' \"$1\" \"$there\" >> \"$(dirname \"$0\")/noted.runs\"\n");
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(completionScriptConfirmation::confirm(script));
        return script;
    }
    QStringList notedRuns() const
    {
        const QString runs = m_sandbox.path("Scripts/noted.runs");
        return QFileInfo::exists(runs) ? QString::fromUtf8(read(runs)).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // A held run's old release and its new application and zip waiting in
    // the kept folder.
    void heldRunOnDisk(const QString& release, const QString& kept)
    {
        QDir(release).removeRecursively();
        QDir(kept).removeRecursively();
        write(release + "/Sample.app/Contents/MacOS/Sample", "old");
        sampleZip(release + "/Sample.zip", "old");
        write(kept + "/Sample.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
        write(kept + "/Sample.app/Contents/MacOS/Sample", "new");
        sampleZip(kept + "/Sample.zip", "new");
    }
    // The zip job of a held run whose application is wrapped in the kept
    // folder, the release it renews beside it.
    std::shared_ptr<kxdProgressArchive> heldZipJob(const QString& release, const QString& kept)
    {
        auto source = std::make_shared<kxdProgressItem>();
        source->identifier = "Sample.app";
        source->setRow(m_row);
        source->setFilePath(kept + "/Sample.app");
        source->file = kx::FileItem(kept + "/Sample.app");
        source->releaseTarget = kx::FileItem(release + "/Sample.app");
        source->releaseFolder = kx::FileItem(release);
        source->setCurrentJob(kxdProgressItem::wrap);
        source->setCurrentTask(kxdProgressItem::completed);
        auto zip = archiveJob(kept + "/Sample.zip");
        zip->sourceFile = source;
        source->nextJob = zip;
        return zip;
    }
    // The Finder's reveals reach the workspace record for the test's span.
    struct Finder {
        explicit Finder(Sandbox& sandbox) : record(sandbox) { AppKit::consoleInit(); }
        ~Finder() { AppKit::registerServices(nullptr); }
        WorkspaceRecord record;
    };
    static QStringList revealed(const WorkspaceRecord& record)
    {
        QStringList paths;
        for (const WorkspaceAction& action : record.actions())
            if (action.action == kx::system::workspace::kReveal)
                paths += action.arguments;
        return paths;
    }
    bool queueDone()
    {
        const bool done = runUntil([this] { return jobs().items().isEmpty() && jobs().employees().isEmpty(); });
        // The release is settled in a look queued after the last job left.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return done;
    }
    // What the service answers a submission it took.
    static QByteArray uploaded()
    {
        return plist(QByteArray("<key>id</key><string>") + kReceipt
                     + "</string><key>message</key><string>Successfully uploaded file</string>");
    }
    // `job` submitted and every check after it accepted, the clock moved on
    // until the queue lets it go.
    void submitAndSettle(const std::shared_ptr<kxdProgressArchive>& job)
    {
        answer("notarytool-submit", uploaded());
        acceptEverything();
        job->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(job);
        for (int tick = 0; tick < 5 && jobs().items().contains(job); ++tick) {
            ASSERT_TRUE(runUntil([this] { return jobs().employees().isEmpty() && !workplace::uploader; }));
            m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
        }
        ASSERT_TRUE(queueDone());
    }
};

// The receipt comes back and the record is there at once, with all a later
// start needs; a kill then (the queue and its jobs gone without a close or
// a quit) loses nothing: the next start resumes it, staples the archive and
// the record goes.
TEST_F(WaitingChecksTest, ASubmissionIsRecordedWhenItIsSentAndSurvivesAKill)
{
    const QString zip = sampleZip(m_sandbox.path("Out/Sample.zip"), "v1");
    answer("notarytool-submit", uploaded());
    auto job = archiveJob(zip);
    job->setCurrentJob(kxdProgressItem::submit);
    jobs().addItem(job);
    ASSERT_TRUE(runUntil([] { return !workplace::uploader; }));
    ASSERT_EQ(job->submissionReceipt, kReceipt) << logText().toStdString();

    ASSERT_EQ(records().size(), 1) << "recorded when sent, before any close or quit";
    const workplace::WaitingChecks read = workplace::readWaitingChecks();
    ASSERT_EQ(read.checks.size(), 1) << read.passedOver.join('\n').toStdString();
    const workplace::WaitingCheck& check = read.checks.first();
    EXPECT_EQ(check.path, zip);
    EXPECT_EQ(check.receipt, kReceipt);
    EXPECT_EQ(check.accountID, "ACCOUNT-1");
    EXPECT_EQ(check.teamID, "A1B2C3D4E5");
    EXPECT_EQ(check.release, m_sandbox.path("Out"));
    EXPECT_TRUE(check.kept.isEmpty());
    EXPECT_EQ(QFileInfo(folder() + "/" + check.name).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // The kill: nothing of this run is left but what is on disk.
    m_jobs = std::make_unique<workplace::JobQueue>(workplace::notarizationClient());
    m_row->host->queue = m_jobs.get();
    job.reset();
    // The account's team is the recorded one, whatever the store's copy says now.
    m_account->notary_TEAM_ID = "ZZZZZZZZZZ";
    acceptEverything();
    const auto resumed = resumeAll();
    ASSERT_EQ(resumed.size(), 1);
    EXPECT_EQ(resumed.first()->submissionAccount->notary_TEAM_ID, "A1B2C3D4E5");
    EXPECT_NE(resumed.first()->submissionAccount, m_account) << "a copy: the store's account is not changed";
    EXPECT_TRUE(resumeAll().isEmpty()) << "resumed once";
    ASSERT_TRUE(queueDone());
    EXPECT_EQ(resumed.first()->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    EXPECT_TRUE(zipEntries(zip).contains("Sample.app/Contents/ticket")) << zipEntries(zip).join(' ').toStdString();
    EXPECT_TRUE(records().isEmpty()) << records().join(' ').toStdString();
}

// A submission resumed at the next start, an hour and a half later, ends
// stapled with the tick and the whole wait since it was sent; a record of an
// earlier version, which kept no time, is still read and its row says the
// time counts from the resume.
TEST_F(WaitingChecksTest, AResumedRowTimesTheWaitFromTheSubmissionAndEndsWithTheTick)
{
    const struct {
        const char* what;
        bool timeKept;
    } rows[] = {{"a record that keeps the submission's time", true}, {"a record written without it", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A folder of its own: a record is resumed once per run of the program.
        const QString zip = sampleZip(m_sandbox.path(row.timeKept ? "Kept/Sample.zip" : "Old/Sample.zip"), "v1");
        answer("notarytool-submit", uploaded());
        const qint64 sent = m_clock.wallMilliseconds();
        auto job = archiveJob(zip);
        job->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(job);
        ASSERT_TRUE(runUntil([] { return !workplace::uploader; }));
        ASSERT_EQ(records().size(), 1) << logText().toStdString();
        const workplace::WaitingChecks found = workplace::readWaitingChecks();
        ASSERT_EQ(found.checks.size(), 1) << found.passedOver.join('\n').toStdString();
        const qint64 recorded = found.checks.first().submittedAt;
        EXPECT_NEAR(double(recorded), double(sent), 1000.0) << "the submit job's start, on the wall clock";
        if (!row.timeKept) {
            // The record as an earlier version wrote it: no time, sealed whole.
            const QString path = folder() + "/" + records().first();
            const auto seal = kx::system::RecordSeal::open();
            ASSERT_TRUE(seal.has_value());
            const auto body = seal->opened("submission", read(path));
            ASSERT_TRUE(body.has_value()) << body.error().toStdString();
            QJsonObject object = QJsonDocument::fromJson(*body).object();
            ASSERT_TRUE(object.contains("submitted"));
            object.remove("submitted");
            write(path, seal->sealed("submission", QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'));
            const workplace::WaitingChecks old = workplace::readWaitingChecks();
            ASSERT_EQ(old.checks.size(), 1) << "an old record is still read: " << old.passedOver.join('\n').toStdString();
            EXPECT_EQ(old.checks.first().submittedAt, 0);
        }

        // A kill, and the next start an hour and a half on.
        m_jobs = std::make_unique<workplace::JobQueue>(workplace::notarizationClient());
        m_row->host->queue = m_jobs.get();
        job.reset();
        m_clock.advanceSeconds(90 * 60);
        acceptEverything();
        const auto resumed = resumeAll();
        ASSERT_EQ(resumed.size(), 1);
        ASSERT_TRUE(queueDone());
        const auto& record = resumed.first();
        ASSERT_EQ(record->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        ASSERT_TRUE(record->stapled);
        const QString whole =
            Tarnkit::formatTimeDuration(double(m_clock.wallMilliseconds() - recorded) / 1000.0, Tarnkit::kTimeClockWithDays);
        const QString status = record->progressLabel();
        EXPECT_TRUE(status.startsWith(QString::fromUtf8("\u2713 Notarized in "))) << status.toStdString();
        EXPECT_TRUE(status.contains(". Stapled Sample.zip")) << status.toStdString();
        if (row.timeKept) {
            EXPECT_TRUE(status.startsWith(QString::fromUtf8("\u2713 Notarized in ") + whole + '.'))
                << status.toStdString() << " (the wait since it was sent: " << whole.toStdString() << ")";
        } else {
            EXPECT_TRUE(status.contains(" since the check resumed. Stapled")) << status.toStdString();
            EXPECT_FALSE(status.contains(whole)) << status.toStdString();
        }
        EXPECT_TRUE(records().isEmpty());
    }
}

// A check that brought no verdict keeps the record for the next start; a
// refusal ends it.
TEST_F(WaitingChecksTest, OnlyAHandledVerdictEndsTheRecord)
{
    struct Row {
        const char* name;
        QByteArray output;
        int exitCode;
        bool stays;
    };
    const Row rows[] = {
        {"no verdict", "", 1, true},
        {"refused", plist("<key>id</key><string>x</string><key>status</key><string>Invalid</string>"), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder()).removeRecursively();
        const QString zip = sampleZip(m_sandbox.path(QString("Out/%1.zip").arg(QString(row.name).replace(' ', '-'))), "v1");
        workplace::WaitingCheck check;
        check.path = zip;
        check.receipt = kReceipt;
        check.accountID = "ACCOUNT-1";
        check.release = m_sandbox.path("Out");
        ASSERT_TRUE(workplace::storeWaitingCheck(check).has_value());
        answer("notarytool-info", row.output, row.exitCode);
        answer("notarytool-log", "{}", 1);
        const auto resumed = resumeAll();
        ASSERT_EQ(resumed.size(), 1);
        for (int tick = 0; tick < kxdProgressArchive::kFailedChecksBeforeError && jobs().items().contains(resumed.first()); ++tick) {
            ASSERT_TRUE(runUntil([this] { return jobs().employees().isEmpty(); }));
            m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
        }
        ASSERT_TRUE(runUntil([this] { return jobs().items().isEmpty() && jobs().employees().isEmpty(); }));
        EXPECT_EQ(resumed.first()->currentTask(), kxdProgressItem::error);
        EXPECT_EQ(records().size(), row.stays ? 1 : 0) << records().join(' ').toStdString();
    }
}

// Records that do not hold, or that name what their kind may not touch:
// each is left as it is, named in one line, and never acted on.
TEST_F(WaitingChecksTest, ARecordThatDoesNotHoldOrLeavesItsPlacesIsNotActedOn)
{
    const QString zip = sampleZip(m_sandbox.home() + "/Releases/Sample-1.0.zip", "v1");
    const QStringList entries = zipEntries(zip);
    const QString kept = m_sandbox.path("tmp/Sample.app (kept by Kestrix)-A1b2C3");
    write(kept + "/Sample.app/Contents/MacOS/Sample", "new");
    struct Row {
        const char* name;
        std::function<void(workplace::WaitingCheck&)> change;
        std::function<void(const QString& record)> afterwards;
        const char* reason;
    };
    const Row rows[] = {
        {"changed after it was sealed",
         [&](workplace::WaitingCheck& c) { c.path = m_sandbox.home() + "/Releases/Other.zip"; },
         [&](const QString& record) {
             QByteArray bytes = read(record);
             bytes.replace("Other.zip", "Sample-1.0.zip");
             write(record, bytes);
         },
         "its seal does not hold"},
        // Sealed whole, but standing in the place of another archive's record.
        {"under another archive's name", [](workplace::WaitingCheck&) {},
         [&](const QString& record) {
             workplace::WaitingCheck other;
             other.path = m_sandbox.home() + "/Releases/Other.zip";
             other.receipt = kReceipt;
             other.accountID = "ACCOUNT-1";
             other.release = m_sandbox.home() + "/Releases";
             ASSERT_TRUE(workplace::storeWaitingCheck(other).has_value());
             const QString theirs = folder() + "/" + other.name;
             ASSERT_NE(theirs, record);
             ASSERT_TRUE(QFile::remove(theirs));
             ASSERT_TRUE(QFile::rename(record, theirs));
         },
         "its name is not that of the archive it names"},
        {"archive outside the folder it names", [&](workplace::WaitingCheck& c) { c.release = m_sandbox.path("Out"); }, {},
         "does not lie in the folder"},
        {"archive outside the kept folder",
         [&](workplace::WaitingCheck& c) {
             c.kept = kept;
             c.application = kept + "/Sample.app";
             c.release = m_sandbox.home() + "/Releases/Sample.app";
         },
         {}, "does not lie in the run's folder"},
        {"a path with a step back", [&](workplace::WaitingCheck& c) {
             c.path = m_sandbox.home() + "/Releases/x/../Sample-1.0.zip";
             c.release = m_sandbox.home() + "/Releases/x";
         }, {}, "not named by a full path"},
        {"release elsewhere than the application's name",
         [&](workplace::WaitingCheck& c) {
             c.path = kept + "/Sample.zip";
             c.kept = kept;
             c.application = kept + "/Sample.app";
             c.release = m_sandbox.home() + "/Documents";
         },
         {}, "is not where the run's application goes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder()).removeRecursively();
        workplace::WaitingCheck check;
        check.path = zip;
        check.receipt = kReceipt;
        check.accountID = "ACCOUNT-1";
        check.release = m_sandbox.home() + "/Releases";
        row.change(check);
        ASSERT_TRUE(workplace::storeWaitingCheck(check).has_value());
        if (row.afterwards)
            row.afterwards(folder() + "/" + records().first());
        const QStringList before = records();
        acceptEverything();
        const workplace::WaitingChecks read = workplace::readWaitingChecks();
        EXPECT_TRUE(read.checks.isEmpty());
        ASSERT_EQ(read.passedOver.size(), 1);
        EXPECT_TRUE(read.passedOver.first().contains(records().first())) << read.passedOver.first().toStdString();
        EXPECT_TRUE(read.passedOver.first().contains(row.reason)) << read.passedOver.first().toStdString();
        EXPECT_TRUE(resumeAll().isEmpty());
        EXPECT_TRUE(queueDone());
        EXPECT_EQ(records(), before) << "left as it is";
        EXPECT_EQ(zipEntries(zip), entries);
        EXPECT_EQ(calls().size(), 0);
    }
}

// A held run's archive resumed at the next start and stapled renews the
// release as the run that submitted it would have: the release folder then
// holds the new, stapled application and archive, and the old ones went to
// the Trash. A run that had ended without passing keeps the last release and
// says where the new one stays.
TEST_F(WaitingChecksTest, AResumedSubmissionOfAHeldRunRenewsTheReleaseWhenStapled)
{
    for (const bool renew : {true, false}) {
        SCOPED_TRACE(renew ? "renews" : "withheld");
        QDir(m_sandbox.home() + "/.Trash").removeRecursively();
        QDir(folder()).removeRecursively();
        const QString release = m_sandbox.home() + "/Releases/Sample 1.0";
        const QString kept = m_sandbox.path(renew ? "tmp/Sample.app (kept by Kestrix)-A1b2C3" : "tmp/Sample.app (kept by Kestrix)-D4e5F6");
        QDir(release).removeRecursively();
        write(release + "/Sample.app/Contents/MacOS/Sample", "old");
        sampleZip(release + "/Sample.zip", "old");
        write(kept + "/Sample.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
        write(kept + "/Sample.app/Contents/MacOS/Sample", "new");
        sampleZip(kept + "/Sample.zip", "new");
        workplace::WaitingCheck check;
        check.path = kept + "/Sample.zip";
        check.receipt = kReceipt;
        check.accountID = "ACCOUNT-1";
        check.kept = kept;
        check.application = kept + "/Sample.app";
        check.release = release + "/Sample.app";
        check.releaseFolder = release;
        check.renew = renew;
        ASSERT_TRUE(workplace::storeWaitingCheck(check).has_value());

        acceptEverything();
        const auto resumed = resumeAll();
        ASSERT_EQ(resumed.size(), 1);
        ASSERT_TRUE(queueDone());
        EXPECT_EQ(resumed.first()->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_TRUE(records().isEmpty()) << records().join(' ').toStdString();
        if (renew) {
            EXPECT_EQ(tree(release), (QStringList{"Sample.app/Contents/Info.plist=<plist version=\"1.0\"><dict/></plist>",
                                                  "Sample.app/Contents/MacOS/Sample=new", "Sample.app/Contents/ticket=ticket",
                                                  "Sample.zip"}))
                << logText().toStdString();
            EXPECT_TRUE(zipEntries(release + "/Sample.zip").contains("Sample.app/Contents/ticket"));
            EXPECT_TRUE(zipEntries(release + "/Sample.zip").contains("README.txt"));
            EXPECT_TRUE(tree(kx::system::folders::userTrash()).contains("Sample 1.0/Sample.app/Contents/MacOS/Sample=old"))
                << tree(kx::system::folders::userTrash()).join(' ').toStdString();
            EXPECT_FALSE(QFileInfo::exists(kept));
        } else {
            EXPECT_EQ(read(release + "/Sample.app/Contents/MacOS/Sample"), "old");
            EXPECT_TRUE(QFileInfo::exists(kept + "/Sample.app/Contents/ticket")) << "the loose application is stapled too";
            EXPECT_TRUE(logText().contains("The release was not renewed")) << logText().toStdString();
            EXPECT_TRUE(logText().contains("(kept by Kestrix)-D4e5F6")) << logText().toStdString();
        }
    }
}

// A held run whose archive did not pass in this run keeps the last release;
// Retry Submission (after a submission the service did not take) or Check
// Again (after checks that brought no verdict), as the row's menu does them,
// then staple it in the same run and renew the release: the release folder
// holds the new, stapled application and archive, the old one went to the
// Trash and no record is left. Checks that brought no verdict leave the
// record free to renew the release at a later start.
TEST_F(WaitingChecksTest, ARetryOrCheckAgainInTheSameRunRenewsTheRelease)
{
    const QByteArray receipt = uploaded();
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry Submission" : "Check Again");
        QDir(answers()).removeRecursively();
        QDir().mkpath(answers());
        QDir(kx::system::folders::userTrash()).removeRecursively();
        QDir(folder()).removeRecursively();
        const QString release = m_sandbox.home() + "/Releases/Sample 1.0";
        const QString kept = m_sandbox.path(retry ? "tmp/Sample.app (kept by Kestrix)-R1r2R3" : "tmp/Sample.app (kept by Kestrix)-C1c2C3");
        QDir(release).removeRecursively();
        write(release + "/Sample.app/Contents/MacOS/Sample", "old");
        sampleZip(release + "/Sample.zip", "old");
        write(kept + "/Sample.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
        write(kept + "/Sample.app/Contents/MacOS/Sample", "new");
        sampleZip(kept + "/Sample.zip", "new");

        auto zip = heldZipJob(release, kept);

        if (retry) {
            answer("notarytool-submit", "Error: HTTP status code: 500\n", 1, 1);
            answer("notarytool-submit", receipt);
        } else {
            answer("notarytool-submit", receipt);
            for (int call = 1; call <= kxdProgressArchive::kFailedChecksBeforeError; ++call)
                answer("notarytool-info", "", 1, call);
            answer("notarytool-log", "{}", 1);
        }
        // The job runs to its end: each check waits for the checking period.
        const auto drive = [&] {
            jobs().addItem(zip);
            for (int tick = 0; tick < 3 * kxdProgressArchive::kFailedChecksBeforeError && jobs().items().contains(zip); ++tick) {
                if (!runUntil([this] { return jobs().employees().isEmpty() && !workplace::uploader; }))
                    return false;
                m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
            }
            return queueDone();
        };
        zip->setCurrentJob(kxdProgressItem::submit);
        ASSERT_TRUE(drive());
        ASSERT_EQ(zip->currentTask(), kxdProgressItem::error) << logText().toStdString();
        EXPECT_TRUE(logText().contains("The run did not pass every step")) << logText().toStdString();
        EXPECT_EQ(read(release + "/Sample.app/Contents/MacOS/Sample"), "old") << "the last release is kept";
        EXPECT_TRUE(m_row->host->runCautions.value(zip->sourceFile.get()).contains(QFileInfo(kept).fileName()))
            << m_row->host->cautions.join('\n').toStdString();
        if (retry) {
            ASSERT_EQ(zip->submissionStatus(), kxdProgressArchive::submissionFailed);
            EXPECT_TRUE(records().isEmpty()) << "nothing was sent";
            zip->errorsReset();
            zip->setCurrentJob(kxdProgressItem::submit);
            zip->warningsReset();
        } else {
            ASSERT_TRUE(zip->checkFailedForGood);
            const workplace::WaitingChecks read = workplace::readWaitingChecks();
            ASSERT_EQ(read.checks.size(), 1) << "no verdict came: " << read.passedOver.join('\n').toStdString();
            EXPECT_TRUE(read.checks.first().renew) << "only waiting: a later start may still renew the release";
            zip->errorsReset();
            zip->warningsReset();
            zip->checkFailedForGood = false;
            zip->setCurrentJob(kxdProgressItem::checkStatus);
        }
        acceptEverything();
        ASSERT_TRUE(drive());

        EXPECT_EQ(zip->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_EQ(tree(release), (QStringList{"Sample.app/Contents/Info.plist=<plist version=\"1.0\"><dict/></plist>",
                                              "Sample.app/Contents/MacOS/Sample=new", "Sample.app/Contents/ticket=ticket",
                                              "Sample.zip"}))
            << logText().toStdString();
        EXPECT_TRUE(zipEntries(release + "/Sample.zip").contains("Sample.app/Contents/ticket"));
        EXPECT_TRUE(tree(kx::system::folders::userTrash()).contains("Sample 1.0/Sample.app/Contents/MacOS/Sample=old"))
            << tree(kx::system::folders::userTrash()).join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(kept));
        EXPECT_FALSE(m_row->host->runCautions.contains(zip->sourceFile.get())) << "the caution follows the run";
        EXPECT_TRUE(records().isEmpty()) << records().join(' ').toStdString();
    }
}


// A held run's archive is notarized and stapled while it waits in the run's
// kept folder; only the renewed release is where it stays. Its script and
// its Finder reveal are given it there, once it is there, and only then.
TEST_F(WaitingChecksTest, AHeldRunsCompletionActionsAreGivenTheArchiveInTheRenewedRelease)
{
    const Finder finder(m_sandbox);
    const WorkspaceRecord& record = finder.record;
    const QString release = m_sandbox.home() + "/Releases/Sample 1.0";
    const QString kept = m_sandbox.path("tmp/Sample.app (kept by Kestrix)-A1b2C3");
    heldRunOnDisk(release, kept);
    auto zip = heldZipJob(release, kept);
    zip->completionShellScriptPath = notingScript();
    zip->completionOptions = kxdProgressArchive::kRevealInFinder;
    ASSERT_NO_FATAL_FAILURE(submitAndSettle(zip));
    ASSERT_EQ(zip->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(kept)) << "the release was renewed";
    EXPECT_EQ(notedRuns(), QStringList{release + "/Sample.zip there"}) << logText().toStdString();
    EXPECT_EQ(revealed(record), QStringList{release + "/Sample.zip"});
    EXPECT_TRUE(zip->completionActionsRan());
}

// A submission resumed from its sealed record (after a close, a quit, a
// logout or a kill) carries the archive's completion actions: the run that
// renews the release runs them once, with the archive in the release. A
// record written before it carried them resumes and renews as it did, and
// runs none.
TEST_F(WaitingChecksTest, AResumedSubmissionRunsTheCompletionActionsOnceFromItsRecord)
{
    const Finder finder(m_sandbox);
    const WorkspaceRecord& record = finder.record;
    for (const bool olderRecord : {false, true}) {
        SCOPED_TRACE(olderRecord ? "a record without the actions" : "a record with them");
        QFile::remove(m_sandbox.path("Scripts/noted.runs"));
        QFile::remove(m_sandbox.path("workspace-record.jsonl"));
        QDir(folder()).removeRecursively();
        const QString release = m_sandbox.home() + "/Releases/Sample 1.0";
        // A record is resumed once per run of the program: each row its own.
        const QString kept = m_sandbox.path(olderRecord ? "tmp/Sample.app (kept by Kestrix)-O1o2O3"
                                                        : "tmp/Sample.app (kept by Kestrix)-K1k2K3");
        heldRunOnDisk(release, kept);

        // What the submitting run recorded from its archive, before it ended.
        {
            auto source = std::make_shared<kxdProgressItem>();
            source->file = kx::FileItem(kept + "/Sample.app");
            source->releaseTarget = kx::FileItem(release + "/Sample.app");
            source->releaseFolder = kx::FileItem(release);
            auto sent = archiveJob(kept + "/Sample.zip");
            sent->sourceFile = source;
            sent->submissionReceipt = kReceipt;
            sent->submittedViaNotaryTool = true;
            sent->completionShellScriptPath = notingScript();
            sent->completionOptions = kxdProgressArchive::kRevealInFinder;
            workplace::WaitingCheck check = workplace::waitingCheckOf(*sent);
            ASSERT_TRUE(workplace::storeWaitingCheck(check).has_value());
        }
        ASSERT_EQ(records().size(), 1);
        if (olderRecord) {
            // The same record as an earlier version wrote it: no actions in it.
            const QString path = folder() + "/" + records().first();
            const auto seal = kx::system::RecordSeal::open();
            ASSERT_TRUE(seal.has_value());
            const auto body = seal->opened("submission", read(path));
            ASSERT_TRUE(body.has_value());
            QJsonObject object = QJsonDocument::fromJson(*body).object();
            ASSERT_TRUE(object.contains("completionScript"));
            object.remove("completionScript");
            object.remove("completionOptions");
            write(path, seal->sealed("submission", QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'));
        }

        acceptEverything();
        const auto resumed = resumeAll();
        ASSERT_EQ(resumed.size(), 1) << workplace::readWaitingChecks().passedOver.join('\n').toStdString();
        ASSERT_TRUE(queueDone());
        EXPECT_EQ(resumed.first()->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(kept)) << "the release was renewed";
        EXPECT_TRUE(zipEntries(release + "/Sample.zip").contains("Sample.app/Contents/ticket"));
        EXPECT_TRUE(records().isEmpty());
        EXPECT_TRUE(resumeAll().isEmpty());
        ASSERT_TRUE(queueDone());
        if (olderRecord) {
            EXPECT_TRUE(notedRuns().isEmpty()) << notedRuns().join(' ').toStdString();
            EXPECT_TRUE(revealed(record).isEmpty());
        } else {
            EXPECT_EQ(notedRuns(), QStringList{release + "/Sample.zip there"}) << logText().toStdString();
            EXPECT_EQ(revealed(record), QStringList{release + "/Sample.zip"});
        }
    }
}

// The completion script's question is put with the submission's record
// still there: a kill while it is open (the records as they were then, the
// archive stapled where it stays) leaves the next start to check, staple and
// ask again, and the script then runs once, with the record already gone, so
// a kill during the script never runs it twice. For an archive of a held run
// the record kept names the archive in the renewed release.
TEST_F(WaitingChecksTest, AKillWhileTheCompletionQuestionIsOpenLeavesTheRecordToAskAgain)
{
    // Puts down the records of the first question (what a kill then would
    // leave) and answers with the test's choice.
    struct Questions : Tarnkit::DialogService {
        QString folder, snapshot;
        bool run = false;
        int asked = 0;
        QStringList pathsWhenAsked;
        Tarnkit::MessageDialog::Button show(const Tarnkit::MessageDialog& dialog, QObject*) override
        {
            if (!dialog.message.startsWith(QLatin1String("Run the completion script")))
                return Tarnkit::MessageDialog::Button::None;
            if (asked++ == 0) {
                QDir().mkpath(snapshot);
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot))
                    QFile::copy(folder + u'/' + name, snapshot + u'/' + name);
                for (const workplace::WaitingCheck& check : workplace::readWaitingChecks().checks)
                    pathsWhenAsked << check.path;
            }
            return run ? Tarnkit::MessageDialog::Button::Alternate : Tarnkit::MessageDialog::Button::Action;
        }
    };
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a held run" : "a run that held nothing");
        QDir(folder()).removeRecursively();
        QDir(m_sandbox.path("Scripts")).removeRecursively();
        const QString release = m_sandbox.home() + (held ? "/Releases/Held 1.0" : "/Releases/Plain 1.0");
        const QString kept = m_sandbox.path("tmp/Sample.app (kept by Kestrix)-Q1q2Q3");
        // Not confirmed: the question is put. It notes its argument and how
        // many records there are while it runs.
        const QString script = m_sandbox.path(held ? "Scripts/asked-held.sh" : "Scripts/asked-plain.sh");
        write(script, ("#!/bin/bash\nprintf '%s %s\\n' \"$1\" \"$(ls '" + folder()
                       + "' 2>/dev/null | wc -l | tr -d ' ')\" >> \"$(dirname \"$0\")/noted.runs\"\n")
                          .toUtf8());
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto questions = std::make_shared<Questions>();
        questions->folder = folder();
        questions->snapshot = m_sandbox.path(held ? "snapshot-held" : "snapshot-plain");
        Tarnkit::setDialogService(questions);

        std::shared_ptr<kxdProgressArchive> zip;
        if (held) {
            heldRunOnDisk(release, kept);
            zip = heldZipJob(release, kept);
        } else {
            QDir(release).removeRecursively();
            zip = archiveJob(sampleZip(release + "/Sample.zip", "new"));
        }
        zip->completionShellScriptPath = script;
        ASSERT_NO_FATAL_FAILURE(submitAndSettle(zip));
        // A held run's release is settled in a look of its own.
        ASSERT_TRUE(runUntil([&] { return questions->asked > 0; }, 10000)) << logText().toStdString();
        ASSERT_EQ(zip->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        ASSERT_EQ(questions->asked, 1) << logText().toStdString();
        EXPECT_EQ(questions->pathsWhenAsked, QStringList{release + "/Sample.zip"}) << "the record, while the question is open";
        EXPECT_TRUE(records().isEmpty()) << "answered: the record went";
        EXPECT_TRUE(notedRuns().isEmpty()) << "Don't Run";

        // That question ended in a kill: its records are what the next start finds.
        for (const QString& name : QDir(questions->snapshot).entryList(QDir::Files | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QFile::copy(questions->snapshot + u'/' + name, folder() + u'/' + name));
        questions->run = true;
        acceptEverything();
        const auto resumed = resumeAll();
        ASSERT_EQ(resumed.size(), 1) << workplace::readWaitingChecks().passedOver.join('\n').toStdString();
        ASSERT_TRUE(queueDone());
        ASSERT_TRUE(runUntil([&] { return questions->asked > 1; }, 10000)) << logText().toStdString();
        EXPECT_EQ(resumed.first()->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_EQ(questions->asked, 2);
        EXPECT_EQ(notedRuns(), QStringList{release + "/Sample.zip 0"}) << "once, the record gone as it runs";
        EXPECT_TRUE(zipEntries(release + "/Sample.zip").contains("Sample.app/Contents/ticket"));
        EXPECT_TRUE(records().isEmpty());
        Tarnkit::setDialogService(nullptr);
    }
}

// A held run that did not pass yet, but may (its other archive only waits
// for a verdict), keeps the record of a stapled archive whose completion
// script is still to be asked about: a later start that resumes only the
// waiting one would renew the release and never ask about it. Without a
// script, or once the run cannot pass, the record goes as before.
TEST_F(WaitingChecksTest, AHeldRunThatMayStillPassKeepsTheRecordOfAnArchiveStillToBeAskedAbout)
{
    struct Case {
        const char* name;
        bool script;
        bool otherRefused;   // else the other's checks only failed for now
        bool kept;
    };
    const Case cases[] = {
        {"a script to ask about, the other waiting", true, false, true},
        {"no script", false, false, false},
        {"a script, the other refused", true, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        const QString release = m_sandbox.home() + "/Releases/Sample 1.0";
        const QString kept = m_sandbox.path(QString("tmp/Sample.app (kept by Kestrix)-M%1").arg(index++));
        heldRunOnDisk(release, kept);
        sampleZip(kept + "/Other.zip", "new");
        auto source = std::make_shared<kxdProgressItem>();
        source->file = kx::FileItem(kept + "/Sample.app");
        source->releaseTarget = kx::FileItem(release + "/Sample.app");
        source->releaseFolder = kx::FileItem(release);
        const auto sent = [&](const QString& name) {
            auto archive = archiveJob(kept + "/" + name);
            archive->sourceFile = source;
            archive->submissionReceipt = kReceipt;
            workplace::WaitingCheck check = workplace::waitingCheckOf(*archive);
            EXPECT_TRUE(workplace::storeWaitingCheck(check).has_value());
            archive->submissionRecord = check.name;
            return archive;
        };
        auto stapled = sent("Sample.zip");
        if (c.script)
            stapled->completionShellScriptPath = notingScript();
        stapled->setCurrentTask(kxdProgressItem::completed);
        stapled->submissionVerdictHandled = true;
        auto other = sent("Other.zip");
        other->setCurrentTask(kxdProgressItem::error);
        other->checkFailedForGood = !c.otherRefused;
        other->submissionVerdictHandled = c.otherRefused;
        source->nextJob = stapled;
        stapled->nextJob = other;

        workplace::heldRunSettled(*source, {stapled, other}, false);
        QStringList paths;
        for (const workplace::WaitingCheck& check : workplace::readWaitingChecks().checks)
            paths << QFileInfo(check.path).fileName();
        paths.sort();
        EXPECT_EQ(paths.contains("Sample.zip"), c.kept) << paths.join(' ').toStdString();
        EXPECT_EQ(stapled->submissionRecord.isEmpty(), !c.kept);
        EXPECT_EQ(paths.contains("Other.zip"), !c.otherRefused) << "a check that failed for now stays";
    }
}

} // namespace
} // namespace kxtest

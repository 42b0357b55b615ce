// Job records: the walk of their tasks, their labels and fractions, the
// completion texts with the elapsed time, and the archive's completion script.

#include "tests/app/progress/jobs/JobDoubles.h"

#include "app/progress/jobs/completionScriptConfirmation.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/submission/accounts/ASAccount.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace kxtest {
namespace {

// Drives job records by hand through their task lists on a manual clock and checks the task
// number, the status text and what reaches the row and its log. Each test makes its records
// through one helper, which ties them to the fixture's row and stamps their start from the
// fixture's clock, so advancing the clock before the last step fixes the elapsed time in the text.
// Stepping past the last task is what completes a record. The final tests leave the task walk and
// cover the archive's submission state and its completion script, which runs as a real process.
class JobRecordTest : public SandboxTest {
protected:
    // T selects the plain record or the archive subclass. The start time is read when the record
    // is made, so only clock advances after this call count as elapsed.
    template <typename T = kxdProgressItem>
    std::shared_ptr<T> record(qint64 job, const QString& identifier = "Sample.app")
    {
        auto item = std::make_shared<T>();
        item->identifier = identifier;
        item->setRow(m_row);
        item->setCurrentJob(job);
        item->startedTime = m_clock.ticks();
        return item;
    }
    kx::ManualClock m_clock;
    // Its window double holds the log the tests read. The window's queue pointer stays null in
    // this fixture, so a record here must not lead to a call of jobs().
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
};

TEST_F(JobRecordTest, NewRecord)
{
    kxdProgressItem item;
    EXPECT_EQ(item.currentJob(), 0);
    EXPECT_EQ(item.currentTask(), 0);
    EXPECT_EQ(item.progressLabel(), "Not Started");
    // A record without a job has no fraction at all, which is NaN and not 0. NaN equals nothing,
    // itself included, so it needs isnan.
    EXPECT_TRUE(std::isnan(item.progressValue()));
    EXPECT_FALSE(item.hasErrors());
    EXPECT_FALSE(item.completedWithoutError());
}

TEST_F(JobRecordTest, WrapWalksItsTasksAndWordsItsTime)
{
    auto item = record(kxdProgressItem::wrap);
    const QList<std::pair<qint64, double>> steps = {{1, 1.0 / 3}, {2, 2.0 / 3}, {3, 1.0}};
    for (const auto& [task, value] : steps) {
        // The fraction is the task's place in the list over the list's length: task 2 of 3 gives
        // 2/3, and the last task already shows 1 while it is still running.
        item->incrementTask();
        EXPECT_EQ(item->currentTask(), task);
        EXPECT_DOUBLE_EQ(item->progressValue(), value);
    }
    m_clock.advanceSeconds(75);
    // The fourth step leaves the three-task list: the task becomes -1, the fraction falls back to
    // 0 and the 75 seconds are worded as 1:15.
    item->incrementTask();
    EXPECT_EQ(item->currentTask(), -1);
    EXPECT_EQ(item->progressValue(), 0);
    EXPECT_EQ(item->displayStatus, QString::fromUtf8("\u2713 Wrapped App in 1:15"));
    EXPECT_TRUE(item->completedWithoutError());
    EXPECT_TRUE(logTexts(*m_row->host->m_log).last().startsWith("Completed Sample.app "));
}

TEST_F(JobRecordTest, TaskListsAndTransitions)
{
    auto source = std::make_shared<kxdProgressItem>();
    source->file = kx::FileItem(sandbox().scratch());
    auto submit = record<kxdProgressArchive>(kxdProgressItem::submit, "Sample.zip");
    EXPECT_EQ(submit->tasks, (QList<qint64>{8, 9, 10}));
    submit->sourceFile = source;
    // The task list is built when the job is set, so a source file given afterwards changes
    // nothing until the job is set again; then task 11 joins the list.
    submit->setCurrentJob(kxdProgressItem::submit);
    EXPECT_EQ(submit->tasks, (QList<qint64>{8, 9, 10, 11}));
    submit->incrementTask();   // 0 → 8
    submit->displayStatus = "x";
    // Task 8 is not left by stepping: the number stays, but the step still clears the display
    // status.
    submit->incrementTask();   // 8 stays 8
    EXPECT_EQ(submit->currentTask(), 8);
    EXPECT_EQ(submit->displayStatus, QString());

    auto check = record<kxdProgressArchive>(kxdProgressItem::checkStatus, "Sample.zip");
    // Task 12 is not in the submit list above; from it a step leads back to 10.
    check->setCurrentTask(12);
    check->incrementTask();
    EXPECT_EQ(check->currentTask(), 10);

    // Task -5 is final: a new job, a step and an error all leave it in place, whereas an error on
    // a running record sets -2. The error text still shows in the label.
    auto cancelled = record(kxdProgressItem::wrap);
    cancelled->setCurrentTask(-5);
    cancelled->setCurrentJob(kxdProgressItem::zip);
    cancelled->incrementTask();
    cancelled->setError(std::make_shared<kxErrorObject>(1, "", "m", "", ""), "test");
    EXPECT_EQ(cancelled->currentTask(), -5);
    EXPECT_EQ(cancelled->progressLabel(), QString::fromUtf8("\u26A0\uFE0F  failed m"));

    kxdProgressItem empty;
    empty.setCurrentJob(kxdProgressItem::none);
    // With no job the task list is empty, so there is nothing to step to and the call throws
    // instead of completing.
    EXPECT_THROW(empty.incrementTask(), kx::OutOfBoundsException);
}

TEST_F(JobRecordTest, CompletionTexts)
{
    auto account = std::make_shared<ASAccount>();
    struct Case {
        const char* name;
        qint64 job;
        quint64 channel;
        QString signing;
        bool suitable;
        QString status;
        qint64 endTask;
        bool stapled;
        QString stapledApplication;
    };
    // The job and channel choose the wording, a signing identifier adds "signed", and the stapled
    // application is named by its last path component, /Out/Sample.app giving Sample.app.
    // Completion ends at -1, except for the signed disk image suitable for submission, which ends
    // at -3.
    const QList<Case> cases = {
        {"notarized", 3, 1, {}, false, "\u2713 Notarized in 5 s", -1, false, {}},
        {"notarized and stapled", 3, 1, {}, false, "\u2713 Notarized in 5 s. Stapled Sample.dmg.", -1, true, {}},
        {"notarized, stapled with its application", 3, 1, {}, false,
         "\u2713 Notarized in 5 s. Stapled Sample.dmg and Sample.app.", -1, true, "/Out/Sample.app"},
        {"app store", 3, 2, {}, false, "\u2713 Uploaded to the \uF8FF App Store in 5 s", -1, false, {}},
        {"internal", 3, 8, {}, false, "Completed in 5 s", -1, false, {}},
        {"status check", 4, 1, {}, false, "Notarized in 5 s", -1, false, {}},
        {"status check, stapled", 4, 1, {}, false, "Notarized in 5 s. Stapled Sample.dmg.", -1, true, {}},
        {"staple", 7, 1, {}, false, "\u2713 Stapled Sample.dmg in 5 s", -1, true, {}},
        {"zip", 2, 1, {}, false, "\u2713 Zipped app in 5 s", -1, false, {}},
        {"signed package", 5, 1, "Dev", false, "\u2713  Made signed Apple installer in 5 s", -1, false, {}},
        {"package", 5, 1, {}, false, "\u2713  Made Apple installer in 5 s", -1, false, {}},
        {"disk image ready to submit", 6, 1, "Dev", true, "\u2713 Made signed DMG file in 5 s", -3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case restarts the elapsed time, so every text says 5 s although
        // the shared clock keeps running through the loop.
        auto item = record<kxdProgressArchive>(c.job, "Sample.dmg");
        item->channel = c.channel;
        item->signingIdentifier = c.signing;
        item->suitableForSubmission = c.suitable;
        item->submissionAccount = account;
        item->stapled = c.stapled;
        if (!c.stapledApplication.isEmpty())
            item->stapledApplication = kx::FileItem(c.stapledApplication);
        // last() needs a non-empty list, so a job that brings no tasks gets one here.
        if (item->tasks.isEmpty())
            item->tasks = {kxdProgressItem::stapling};
        // Jumping to the last task makes the single step below the completing one, without walking
        // the tasks before it.
        item->setCurrentTask(item->tasks.last());
        m_clock.advanceSeconds(5);
        item->incrementTask();
        EXPECT_EQ(item->displayStatus, c.status);
        EXPECT_EQ(item->currentTask(), c.endTask);
        EXPECT_EQ(item->progressLabel(), c.status);
    }
}

TEST_F(JobRecordTest, LabelsWarningsErrorsAndHeader)
{
    auto item = record<kxdProgressArchive>(kxdProgressItem::submit, "A-very-long-identifier-of-30.zip");
    item->incrementTask();
    item->warningAdd("one");
    item->warningAdd("two");
    EXPECT_EQ(item->progressLabel(), QString::fromUtf8("Queued for submission.\n\u26A0\uFE0F one\n\u26A0\uFE0F two"));
    // The header is the identifier's last 18 characters, here "entifier-of-30.zip". The comparison
    // with the last 17 only guards the sample name: if that were changed, the expected value would
    // turn into "?" and the test would fail.
    EXPECT_EQ(item->msgHeader, "ntifier-of-30.zip" == item->identifier.right(17) ? item->identifier.right(18) : "?");
    item->warningsReset();
    item->setError(std::make_shared<kxErrorObject>(3, "", "first", "", ""), "test");
    // A second error does not replace the first; each gets its own line in the status.
    item->setError(std::make_shared<kxErrorObject>(4, "", "second", "", ""), "test");
    EXPECT_EQ(item->currentTask(), -2);
    EXPECT_EQ(item->displayStatus,
              QString::fromUtf8("\u26A0\uFE0F  failed first\n\u26A0\uFE0F  failed second"));
    // A record whose row is gone logs nothing and raises nothing.
    const int before = int(m_row->host->m_log->data.size());
    auto orphan = record(kxdProgressItem::wrap);
    orphan->setRow(nullptr);
    orphan->printMessage("lost");
    EXPECT_EQ(int(m_row->host->m_log->data.size()), before);
}

// A new file reaches the row, which reloads it (icon, name, size); the icon
// itself is the rows' to make (ProgressRowTest.FileIcon).
TEST_F(JobRecordTest, FileInfoReachesTheRow)
{
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    item->setFilePath(sandbox().scratch());
    item->updateFileInfo();
    // The count covers both calls above, so setting the path and updating together must redraw the
    // row's file information exactly once.
    EXPECT_EQ(m_row->fileUpdates, 1);
}

TEST_F(JobRecordTest, SubmissionStatusAndReadiness)
{
    QStringList debug;
    // The sink captures a local list by reference, so it must be replaced before the test returns.
    // The lines show the identifier until a path is set, then the path, and setting the same
    // status twice logs twice.
    kx::SystemLog::setSink([&](const QString& line) { debug.append(line); });
    auto item = record<kxdProgressArchive>(kxdProgressItem::zip, "Sample.zip");
    // Before the archive has its place, as the builders set it.
    item->setSubmissionStatus(1);
    item->setFilePath("/tmp/Sample.zip");
    item->setSubmissionStatus(2);
    item->setSubmissionStatus(2);
    kx::SystemLog::setSink({});
    EXPECT_EQ(debug, (QStringList{"kxdProgressArchive.submissionStatus.Set 1 Sample.zip",
                                  "kxdProgressArchive.submissionStatus.Set 2 /tmp/Sample.zip",
                                  "kxdProgressArchive.submissionStatus.Set 2 /tmp/Sample.zip"}));
    item->setCurrentTask(-3);
    // Readiness needs both task -3 and an account: -3 alone fails here, and -1 with an account
    // fails below.
    EXPECT_FALSE(item->readyForAppleSubmissionHelper());
    item->submissionAccount = std::make_shared<ASAccount>();
    EXPECT_TRUE(item->readyForAppleSubmissionHelper());
    item->setCurrentTask(-1);
    EXPECT_FALSE(item->readyForAppleSubmissionHelper());
}

// The completion script gets the archive's path as its one argument, whatever
// characters it holds, and runs the named file.
TEST_F(JobRecordTest, CompletionScriptGetsTheArchiveAsOneArgument)
{
    // Quotes, spaces and dollar signs would split or expand if the path passed through a shell
    // unquoted. The record path is kept plain because it is pasted between single quotes in the
    // script.
    const QString folder = sandbox().path("odd 'dir' $HOME \"q\"");
    QDir().mkpath(folder);
    const QString script = folder + "/done $1.sh";
    const QString record = sandbox().path("args.txt");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its argument count and then its first argument, so a path split at its
    // spaces would show as a count other than 1.
    file.write(("#!/bin/bash\nprintf '%s\\n' \"$#\" \"$1\" > '" + record + "'\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The local string named record hides the fixture's helper, hence this->.
    auto item = this->record<kxdProgressArchive>(kxdProgressItem::zip, "Sample.zip");
    item->file = kx::FileItem(folder + "/My App; rm -rf $HOME.zip");
    item->completionShellScriptPath = script;
    // The user has confirmed the script (it runs only then).
    ASSERT_TRUE(completionScriptConfirmation::confirm(script));
    item->runCompletion();
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is read straight after runCompletion(), so that call must not return before the
    // script has ended.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "1\n" + item->file.nativePath() + "\n");
    EXPECT_TRUE(logTexts(*m_row->host->m_log).last().startsWith("Shell Script: "));

    // A failing script: its output and the command line are logged.
    QFile failing(script);
    // Opening for writing empties the existing file but keeps its permissions, so the script stays
    // executable.
    ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
    failing.write("#!/bin/bash\necho 'no luck'\nexit 3\n");
    failing.close();
    ASSERT_TRUE(completionScriptConfirmation::confirm(script));
    item->runCompletion();
    EXPECT_TRUE(m_row->host->m_log->data.last().endsWith("Shell Script failed: no luck\n\n"
                                                          + kx::FileItem::shellEscaped(script) + " "
                                                          + kx::FileItem::shellEscaped(item->file.nativePath())));

    // Mask 2 set: nothing runs and nothing is logged about the script.
    QFile::remove(record);
    const int before = int(m_row->host->m_log->data.size());
    // The script in place is the failing one that has just logged its exit, so an unchanged log
    // count shows that the option stopped it.
    item->completionOptions = kxdProgressArchive::kSkipScript;
    item->runCompletion();
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_EQ(int(m_row->host->m_log->data.size()), before);
}

} // namespace
} // namespace kxtest

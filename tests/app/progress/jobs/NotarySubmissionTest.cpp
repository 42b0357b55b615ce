// Submitting archives: the commands of both tools and both channels (the
// password never in an argument list or a log), every kind of answer read to
// the job's state, receipt and error, the receipt map as sqlite3 reads it,
// the starts that cannot run, and the one submission at a time.

#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/submission/accounts/ASAccount.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/support/Program.h"

#include <QFile>

namespace kxtest {
namespace {

// Submits small archives through the job queue to a scripted xcrun and checks what each answer
// makes of the job: its task, submission status, receipt, error and place in the queue. Two values
// in the workplace namespace steer this: notaryToolStatus chooses the tool (2 notarytool, 0 or 1
// altool), and uploader is set while a submission runs. So a test sets the status, the answers and
// the account first, queues the job, and then waits until uploader is empty. An accepted
// notarization stays queued for the status poll, so the loops over several cases take it out
// before the next one.
const QByteArray kId = "2EFE2717-4F44-4D3A-B2F2-ABCDEF012345";

class NotarySubmissionTest : public NotaryTest {
protected:
    // Any bytes will do as the content, since the scripted tool takes its answers from files of
    // its own. Channel 1 is notarized; channel 2 is validated and then uploaded to the App Store.
    std::shared_ptr<kxdProgressArchive> submit(quint64 channel = 1, const QString& name = "Sample.zip")
    {
        const QString path = m_sandbox.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("archive");
        file.close();
        auto job = archiveJob(path, channel);
        job->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(job);
        return job;
    }
    // Tests with several jobs rely on uploader staying set while one submission hands over to the
    // next, so one wait covers the whole line. It does not cover the later status poll.
    bool submissionsEnded() { return runUntil([] { return !workplace::uploader; }); }
    QString receipts()
    {
        const QString database = m_sandbox.home() + "/Library/Application Support/com.tarnwell.kestrix4/receiptDatabase.sqlite";
        if (!QFile::exists(database))
            return "<no database>";
        return runProgram("sqlite3", {database, "SELECT id || '|' || display FROM map;"}).outText();
    }
};

TEST_F(NotarySubmissionTest, CommandsOfBothToolsCarryNoPassword)
{
    // Only the invocations are built here and nothing is run, so the file need not exist. The
    // space in its name shows that the path stays one argument.
    auto job = archiveJob("/tmp/Sample App.zip");
    // Extra text is split as a shell would do it: the quotes go and "a b" stays whole, giving the
    // two arguments seen at the end of the altool command.
    job->appleSubmissionExtras = "--asc-public-id \"a b\"";
    m_account->appleIDPassword = kPassword;
    m_account->manualExtra = "--verbose";

    const auto n1 = workplace::notarytoolSubmit(*job, *m_account);
    // The list is compared whole, so it also shows that neither the account's manualExtra nor the
    // job's extras reach notarytool.
    EXPECT_EQ(n1.arguments, (QStringList{"notarytool", "submit", "/tmp/Sample App.zip", "--apple-id", "dev@example.com",
                                         "--team-id", "A1B2C3D4E5", "--output-format", "plist"}));
    // The command has no password option, so notarytool reads the password as a line from standard
    // input; the newline ends that line.
    EXPECT_EQ(n1.standardInput, QByteArray(kPassword) + "\n");

    const auto n2 = workplace::altoolNotarize(*job, *m_account);
    // With the keychain in use, altool gets only the name of the item and looks up the password
    // itself, which is why the environment stays empty. The account's extra comes before the
    // job's.
    EXPECT_EQ(n2.arguments, (QStringList{"altool", "--notarize-app", "-f", "/tmp/Sample App.zip", "--primary-bundle-id",
                                         "com.example.sample", "--output-format", "xml", "-u", "dev@example.com", "-p",
                                         "@keychain:Kestrix-AppleID: Team", "--verbose", "--asc-public-id", "a b"}));
    EXPECT_TRUE(n2.environment.isEmpty());

    // Without the keychain the password goes into a variable, and the argument only names that
    // variable. The flag must change before the two App Store commands are built, as they read it
    // then.
    m_account->useKeychain = false;
    const auto a1 = workplace::altoolAppStore(*job, *m_account, false);
    const auto a2 = workplace::altoolAppStore(*job, *m_account, true);
    EXPECT_EQ(a1.arguments.mid(0, 8), (QStringList{"altool", "--validate-app", "-f", "/tmp/Sample App.zip", "-t", "osx",
                                                   "--output-format", "xml"}));
    EXPECT_EQ(a2.arguments.at(1), "--upload-app");
    EXPECT_EQ(a1.arguments.mid(8), (QStringList{"-u", "dev@example.com", "-p", "@env:KESTRIX_APPLE_PASSWORD", "--verbose"}));
    EXPECT_EQ(a1.environment, (QList<std::pair<QString, QString>>{{"KESTRIX_APPLE_PASSWORD", kPassword}}));
    // abcd is the beginning of kPassword, so even a cut-off password would be found. text() is
    // checked as well, since that is the form that gets logged.
    for (const auto* invocation : {&n1, &n2, &a1, &a2}) {
        EXPECT_FALSE(invocation->arguments.join(' ').contains("abcd")) << invocation->text().toStdString();
        EXPECT_FALSE(invocation->text().contains("abcd"));
    }
    EXPECT_EQ(n1.text(), "xcrun notarytool submit /tmp/Sample\\ App.zip --apple-id dev@example.com --team-id A1B2C3D4E5 "
                         "--output-format plist");
}

TEST_F(NotarySubmissionTest, AnswersTable)
{
    const QByteArray accepted = plist("<key>id</key><string>" + kId
                                      + "</string><key>message</key><string>Successfully uploaded file</string>"
                                        "<key>path</key><string>/x/Sample.zip</string>");
    const QByteArray uploaded = plist("<key>notarization-upload</key><dict><key>RequestUUID</key><string>" + kId
                                      + "</string></dict><key>success-message</key><string>No errors uploading 'x'.</string>");
    // Carries two texts: the reason inside userInfo is the one expected as the error, not the
    // shorter message "Sign in failed.".
    const QByteArray productError = plist(
        "<key>product-errors</key><array><dict><key>code</key><integer>-22016</integer><key>message</key>"
        "<string>Sign in failed.</string><key>userInfo</key><dict><key>NSLocalizedFailureReason</key>"
        "<string>Your Apple ID or password was entered incorrectly.</string></dict></dict></array>");
    struct Row {
        const char* name;
        int toolStatus;   // quickToolCheck.notaryToolStatus
        const char* command;
        QByteArray output;
        int exitCode;
        // Accepted rows end with task 10 and status 3, refused ones with -2 and 4; the loop below
        // picks its checks by the -2.
        qint64 task;
        qint64 submissionStatus;
        QString receipt;
        qint64 errorCode;
        QString errorMessage;
    };
    const QString xcodeMessage = "Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" from "
                                 "the \"Xcode\" menu. Select \"Locations\" from the toolbar, and choose a version from the "
                                 "menu next to \"Command Line Tools\".";
    const QString unable = workplace::kErrorUnableToProcessResult();
    // For notarytool an exit code of 0 is not enough: without an id the job fails, and the
    // messages of both plists are joined by a line break. Text before a plist is skipped, as in
    // the first row. Exit code 1 with a plain message gives the general text and code 1; the 401
    // line, which is no plist, gives its own trimmed text and code -1; the xcrun failure keeps 72
    // with the Xcode advice. For altool a success message alone is a failure too, and so is an
    // empty request id.
    const Row rows[] = {
        {"notarytool id", 2, "notarytool-submit", "warning: slow\n" + accepted, 0, 10, 3, kId, 0, {}},
        {"notarytool messages only", 2, "notarytool-submit",
         plist("<key>message</key><string>first</string>") + plist("<key>message</key><string>second</string>"), 0, -2, 4,
         "", 0, "first\nsecond"},
        {"notarytool fails without errors", 2, "notarytool-submit", plist("<key>message</key><string>x</string>"), 1, -2, 4,
         "", 1, unable},
        {"notarytool 401", 2, "notarytool-submit", "Error: HTTP status code: 401. Unable to authenticate.\n", 1, -2, 4, "",
         -1, "Error: HTTP status code: 401. Unable to authenticate."},
        {"xcrun broken", 2, "notarytool-submit", "xcrun: error: unable to find utility \"notarytool\"\n", 72, -2, 4, "", 72,
         xcodeMessage},
        {"altool request id", 1, "altool--notarize-app", uploaded, 0, 10, 3, kId, 0, {}},
        {"altool unprobed uses altool", 0, "altool--notarize-app", uploaded, 0, 10, 3, kId, 0, {}},
        {"altool success without upload", 1, "altool--notarize-app",
         plist("<key>success-message</key><string>ok</string>"), 0, -2, 4, "", 0, unable},
        {"altool empty error list", 1, "altool--notarize-app",
         plist("<key>product-errors</key><array/>"), 0, -2, 4, "", 0, unable},
        {"altool empty request id", 1, "altool--notarize-app",
         plist("<key>notarization-upload</key><dict><key>RequestUUID</key><string></string></dict>"
               "<key>success-message</key><string>ok</string>"),
         0, -2, 4, "", 0, "No receipt issued, Please try later."},
        {"altool wrong password", 1, "altool--notarize-app", productError, 1, -2, 4, "", -22016,
         "Your Apple ID or password was entered incorrectly."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(answers()).removeRecursively();
        QDir().mkpath(answers());
        // The tool is chosen from this value once the job is submitted, so it must be set before
        // submit. The unprobed value 0 takes the altool path.
        workplace::notaryToolStatus = row.toolStatus;
        answer(row.command, row.output, row.exitCode);
        // row must stay a reference, as its distance from rows gives the index in the name. Rows
        // 0, 5 and 6 are accepted with the same id, yet the map read at the end holds only Sample
        // 0.zip: the first entry of an id is kept.
        auto job = submit(1, QString("Sample %1.zip").arg(&row - rows));
        ASSERT_TRUE(submissionsEnded());
        EXPECT_EQ(job->currentTask(), row.task);
        EXPECT_EQ(job->submissionStatus(), row.submissionStatus);
        EXPECT_EQ(job->submissionReceipt, row.receipt);
        EXPECT_EQ(job->submittedViaNotaryTool, row.toolStatus == 2);
        if (row.task == -2) {
            ASSERT_EQ(job->errors.size(), 1);
            EXPECT_EQ(job->errors[0]->code, row.errorCode);
            EXPECT_EQ(job->errors[0]->message, row.errorMessage);
            EXPECT_EQ(job->errors[0]->type, "troubleshooting/issuesAppleSubmission.html");
            EXPECT_FALSE(jobs().items().contains(job));
            // The whole answer is in the log after its exit code.
            EXPECT_TRUE(rawLog().contains(QString::number(row.exitCode) + "\t" + row.output)) << rawLog().toStdString();
        }
        else {
            EXPECT_TRUE(job->errors.isEmpty());
            EXPECT_TRUE(jobs().items().contains(job)) << "waits for the status poll";
            EXPECT_TRUE(logText().contains("submitted to Apple, given receipt \"" + kId + "\", now wait for results."));
            EXPECT_TRUE(jobs().isPolling());
            // Takes the accepted job out so that each round starts with none waiting.
            jobs().removeFromQueue(job);
        }
        if (row.errorCode == -22016) {
            EXPECT_EQ(job->errors[0]->resolution, "Check connection & ensure username is a developer account e-mail, "
                                                  "password is app specific password.");
        }
    }
    // Each accepted upload left its receipt, named by the archive and version.
    EXPECT_EQ(receipts(), kId + "|Sample 0.zip    1.0\n");
}

TEST_F(NotarySubmissionTest, PasswordReachesToolsOnlyOutsideTheirArgumentLists)
{
    // Puts the commands in the log. Without them the check that the log holds no password would
    // have no command line to look at.
    kx::ns::UserDefaults::standard().setBool(true, "mlogSigningCommands");
    // notarytool: standard input; altool outside the keychain: its variable.
    answer("notarytool-submit", plist("<key>id</key><string>" + kId + "</string>"));
    answer("altool--notarize-app", plist("<key>notarization-upload</key><dict><key>RequestUUID</key><string>" + kId
                                         + "</string></dict><key>success-message</key><string>ok</string>"));
    auto first = submit(1, "One.zip");
    ASSERT_TRUE(submissionsEnded());
    // Changed only after the first upload has ended. That job must keep to notarytool for its
    // status query, although the shared value now says altool; recorded[2] below checks this.
    workplace::notaryToolStatus = 1;
    m_account->useKeychain = false;
    auto second = submit(1, "Two.zip");
    ASSERT_TRUE(submissionsEnded());
    // The status query of each, through the poll.
    m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
    ASSERT_TRUE(runUntil([this] { return jobs().employees().isEmpty(); }));

    auto recorded = calls();
    ASSERT_EQ(recorded.size(), 4) << rawLog().toStdString();
    // The two checks run side by side, in either order.
    if (recorded[2].arguments.value(0) != "notarytool")
        std::swap(recorded[2], recorded[3]);
    EXPECT_EQ(recorded[0].standardInput, QByteArray(kPassword) + "\n");
    EXPECT_EQ(recorded[1].passwordVariable, kPassword);
    EXPECT_EQ(recorded[1].arguments.mid(8), (QStringList{"-u", "dev@example.com", "-p", "@env:KESTRIX_APPLE_PASSWORD"}));
    EXPECT_EQ(recorded[2].arguments.mid(0, 3), (QStringList{"notarytool", "info", QString(kId)}));
    EXPECT_EQ(recorded[2].standardInput, QByteArray(kPassword) + "\n");
    EXPECT_EQ(recorded[3].arguments.mid(0, 2), (QStringList{"altool", "--notarization-info"}));
    EXPECT_EQ(recorded[3].passwordVariable, kPassword);
    for (const ToolCall& call : recorded) {
        EXPECT_FALSE(call.cmdline.contains("abcd")) << call.cmdline.toStdString();
        EXPECT_TRUE(call.cmdline.contains("xcrun")) << "the recorder's own command line was read";
    }
    // Only one child ever had the variable.
    EXPECT_TRUE(recorded[0].passwordVariable.isEmpty());
    EXPECT_TRUE(recorded[2].passwordVariable.isEmpty());
    // Logged command lines mask nothing because they hold nothing.
    EXPECT_FALSE(logText().contains("abcd")) << logText().toStdString();
    EXPECT_TRUE(logText().contains("xcrun notarytool submit ")) << logText().toStdString();
    (void)first;
    (void)second;
}

TEST_F(NotarySubmissionTest, AppStoreValidatesThenUploads)
{
    answer("altool--validate-app", plist("<key>success-message</key><string>No errors validating archive.</string>"));
    answer("altool--upload-app", plist("<key>success-message</key><string>No errors uploading archive.</string>"));
    auto job = submit(2, "Sample.pkg");
    // Read once the upload has ended: nothing is stapled to an App Store
    // package, so it is finished then and its completion actions run.
    withCompletionScript(*job);
    ASSERT_TRUE(submissionsEnded());
    EXPECT_EQ(completionRuns(), QStringList{job->file.nativePath()});
    const auto recorded = calls();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].arguments.at(1), "--validate-app");
    EXPECT_EQ(recorded[1].arguments.at(1), "--upload-app");
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
    EXPECT_EQ(job->submissionStatus(), kxdProgressArchive::submitted);
    EXPECT_TRUE(log().contains("submitted to Apple."));
    EXPECT_FALSE(jobs().items().contains(job));

    // An identifier App Store Connect does not know: 1190 with its advice.
    QDir(answers()).removeRecursively();
    // Emptying the folder also forgets the recorded calls, so the count of 1 at the end is the
    // second job's validation alone: after it fails, no upload is tried.
    QDir().mkpath(answers());
    answer("altool--validate-app",
           plist("<key>product-errors</key><array><dict><key>code</key><integer>1190</integer><key>message</key>"
                 "<string>No suitable application records were found.</string></dict></array>"),
           1);
    auto unknown = submit(2, "Other.pkg");
    withCompletionScript(*unknown);
    ASSERT_TRUE(submissionsEnded());
    EXPECT_EQ(completionRuns().size(), 1) << "a failed upload runs none";
    ASSERT_EQ(unknown->errors.size(), 1);
    EXPECT_EQ(unknown->errors[0]->code, 1190);
    EXPECT_EQ(unknown->errors[0]->resolution, "Please visit appstoreconnect and register the application with Apple.");
    EXPECT_EQ(unknown->submissionStatus(), kxdProgressArchive::submissionFailed);
    EXPECT_EQ(calls().size(), 1);
}

// Cancelled while its tool runs: the tool stops, the job stays cancelled with
// its cancellation in the log, nothing is reported as submitted, and the job
// waiting for the submission shell runs next.
TEST_F(NotarySubmissionTest, CancelStopsTheRunningSubmission)
{
    // The upload is scripted to succeed, so if the job went on after being cancelled, it would
    // show as one more call and a line saying submitted.
    answer("altool--validate-app", plist("<key>success-message</key><string>No errors validating archive.</string>"));
    answer("altool--upload-app", plist("<key>success-message</key><string>No errors uploading archive.</string>"));
    answer("notarytool-submit", plist("<key>id</key><string>" + kId + "</string>"));
    const struct {
        const char* name;
        quint64 channel;
        QString command;
    } cases[] = {
        {"App Store validation", 2, "altool--validate-app"},
        {"notarization upload", 1, "notarytool-submit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = calls().size();
        const qsizetype logged = log().size();
        hold(c.command);
        auto held = submit(c.channel, "Held.zip");
        // The next one logs to a row of its own.
        auto otherRow = std::make_shared<RowDouble>();
        auto next = archiveJob(m_sandbox.path("Sample.zip"));
        next->setRow(otherRow);
        next->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(next);
        // Needed before the cancel for two reasons: the tool must really be running when it is
        // stopped, and the hold must be lifted, because in the second case the waiting job uses
        // the same command and would hang as well.
        ASSERT_TRUE(heldRunning(c.command));

        jobs().killItem(held);
        ASSERT_TRUE(submissionsEnded());
        EXPECT_EQ(held->currentTask(), kxdProgressItem::cancelled);
        EXPECT_EQ(held->submissionStatus(), kxdProgressArchive::notSubmitted);
        EXPECT_TRUE(held->submissionReceipt.isEmpty());
        EXPECT_TRUE(held->errors.isEmpty());
        // The waiting job logs to its own row, so "submitted to Apple" in these lines could come
        // only from the cancelled one.
        const QStringList lines = log().mid(logged);
        EXPECT_TRUE(lines.contains("workplace.killItem")) << logText().toStdString();
        EXPECT_TRUE(lines.contains("Cancelled workplace.submitToAppleCompleted")) << logText().toStdString();
        EXPECT_FALSE(lines.join('\n').contains("submitted to Apple")) << logText().toStdString();
        // Only the stopped command ran for it; the waiting job ran after it.
        const auto recorded = calls();
        // The entry at before is the stopped command, and the one after it is the waiting job's.
        // In the App Store case an upload after the cancelled validation would make three.
        ASSERT_EQ(recorded.size(), before + 2);
        EXPECT_EQ(recorded[before + 1].arguments.mid(0, 2), (QStringList{"notarytool", "submit"}));
        EXPECT_EQ(next->submissionStatus(), kxdProgressArchive::submitted);
        jobs().removeFromQueue(next);
    }
}

TEST_F(NotarySubmissionTest, StartsThatCannotRunEndTheJobAndPassTheSlotOn)
{
    answer("notarytool-submit", plist("<key>id</key><string>" + kId + "</string>"));
    // No password in the keychain for this account.
    auto nobody = std::make_shared<ASAccount>();
    // The keychain item is named without the space, as NoBody in the expected message shows.
    nobody->name = "No Body";
    auto locked = archiveJob(m_sandbox.path("Locked.zip"));
    locked->submissionAccount = nobody;
    auto internal = archiveJob(m_sandbox.path("Internal.zip"), 8);
    auto orphan = archiveJob(m_sandbox.path("Orphan.zip"));
    orphan->submissionAccount = nullptr;
    auto good = archiveJob(m_sandbox.path("Good.zip"));
    QFile(good->filePath()).open(QIODevice::WriteOnly);
    // The job that can run is queued last, so it gets its turn only if the refusals before it give
    // the slot free again.
    for (const auto& job : {locked, internal, orphan, good}) {
        job->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(job);
    }
    ASSERT_TRUE(submissionsEnded());
    const struct {
        std::shared_ptr<kxdProgressArchive> job;
        QString message;
    } refused[] = {
        {locked, "\"Kestrix-AppleID: NoBody\" Unable to get password: The specified item could not be found in the keychain."},
        {internal, "Archives of the \"Development Release\" channel are not submitted to Apple."},
        {orphan, "No submission account is chosen for this archive."},
    };
    for (const auto& row : refused) {
        ASSERT_EQ(row.job->errors.size(), 1);
        EXPECT_EQ(row.job->errors[0]->message, row.message);
        // There is no exit code to report, as no tool was run for these jobs; -1 takes its place.
        EXPECT_EQ(row.job->errors[0]->code, -1);
        EXPECT_EQ(row.job->currentTask(), kxdProgressItem::error);
        EXPECT_FALSE(jobs().items().contains(row.job));
    }
    // The one that could run did, and alone.
    EXPECT_EQ(good->submissionReceipt, kId);
    EXPECT_EQ(calls().size(), 1);
}

} // namespace
} // namespace kxtest

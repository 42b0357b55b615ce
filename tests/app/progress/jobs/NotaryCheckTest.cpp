// The status check: every kind of answer of both tools read to the job's
// state and error (no answer without a verdict leaves a job waiting for good),
// notarytool's log of a rejection turned into the error, and the poll on the
// manual clock.

#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/NotaryRemoteLog.h"
#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/workplace.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

const QByteArray kCheckId = "2EFE2717-4F44-4D3A-B2F2-ABCDEF012345";

class NotaryCheckTest : public NotaryTest {
protected:
    std::shared_ptr<kxdProgressArchive> check(bool notarytool, quint64 channel = 1, QList<qint64> tasks = {10})
    {
        auto job = archiveJob(m_sandbox.path("Sample.zip"), channel);
        job->setCurrentJob(kxdProgressItem::checkStatus);
        job->tasks = tasks;
        job->submissionReceipt = kCheckId;
        job->submittedViaNotaryTool = notarytool;
        jobs().addItem(job);
        return job;
    }
    bool checksEnded()
    {
        return runUntil([this] { return jobs().employees().isEmpty() && workplace::remoteLogGetters.isEmpty(); });
    }
};

QByteArray info(const QByteArray& status, const QByteArray& message = "Successfully received submission info")
{
    return plist("<key>id</key><string>" + kCheckId + "</string><key>message</key><string>" + message
                 + "</string><key>status</key><string>" + status + "</string>");
}

QByteArray altoolInfo(const QByteArray& entries)
{
    return plist("<key>notarization-info</key><dict>" + entries
                 + "</dict><key>success-message</key><string>No errors getting notarization info.</string>");
}

TEST_F(NotaryCheckTest, AnswersTable)
{
    const QString unable = workplace::kErrorUnableToProcessResult();
    const QByteArray developerLog = R"({"logFormatVersion":1,"jobId":"x","status":"Invalid",
        "statusSummary":"Archive contains critical validation errors","statusCode":4000,"issues":[
        {"severity":"error","path":"Sample.zip/Sample.app/Contents/MacOS/Sample","message":"The executable does not have the hardened runtime enabled."},
        {"severity":"error","message":"The binary is not signed."}]})";
    struct Row {
        const char* name;
        bool notarytool;
        QByteArray output;
        int exitCode;
        QByteArray log;      // notarytool log's answer ("" for none)
        int logExit;
        qint64 task;         // afterwards
        bool queued;         // still waiting for the next poll
        qint64 errorCode;
        QString errorMessage;
        quint64 channel = 1;
    };
    const Row rows[] = {
        {"accepted", true, info("Accepted", "Processing complete"), 0, "", 0, -1, false, 0, {}},
        {"accepted in other case", true, info("accepted"), 0, "", 0, -1, false, 0, {}},
        {"in progress", true, info("In Progress"), 0, "", 0, 10, true, 0, {}},
        {"IN PROGRESS", true, info("IN PROGRESS"), 0, "", 0, 10, true, 0, {}},
        {"invalid with its log", true, info("Invalid", "Processing complete"), 0, developerLog, 0, -2, false, 4000,
         "Archive contains critical validation errors\n"
         "• The executable does not have the hardened runtime enabled. \"Sample.zip/Sample.app/Contents/MacOS/Sample\".\n"
         "• The binary is not signed. \"Unknown\"."},
        {"invalid, log unreadable", true, info("Invalid", "m"), 0, "Error: HTTP status code: 500", 1, -2, false, 0,
         "Unknown status: \"Invalid\". With message \"m\". Unable to collect more information"},
        {"invalid, log not JSON", true, info("Invalid", "m"), 0, "not json", 0, -2, false, 0,
         "An error occurred, please see the wrapping log for details."},
        {"invalid, log without issues", true, info("Rejected", "m"), 0, R"({"statusSummary":"Rejected"})", 0, -2, false, 0,
         "Rejected, please see the wrapping log for details."},
        {"notarytool without a verdict", true, plist("<key>message</key><string>hm</string>"), 0, "", 0, -2, false, 0,
         unable},
        {"altool success", false, altoolInfo("<key>Status</key><string>success</string>"), 0, "", 0, -1, false, 0, {}},
        {"altool in progress", false, altoolInfo("<key>Status</key><string>in progress</string>"), 0, "", 0, 10, true, 0, {}},
        {"altool package invalid", false,
         altoolInfo("<key>Status</key><string>invalid</string><key>Status Code</key><integer>2</integer>"
                    "<key>Status Message</key><string>Package Invalid</string>"
                    "<key>LogFileURL</key><string>http://127.0.0.1:1/log.json</string>"),
         0, "", 0, -2, false, 2, "Invalid package, see log as to why"},
        {"altool other status", false,
         altoolInfo("<key>Status</key><string>invalid</string><key>Status Code</key><integer>3</integer>"), 0, "", 0, -2,
         false, 3, unable},
        {"altool no status", false, altoolInfo("<key>Status Code</key><integer>7</integer>"), 0, "", 0, -2, false, 7,
         "Failed to get the status of analysis"},
        {"altool without success", false, plist("<key>other</key><string>x</string>"), 0, "", 0, -2, false, 0, unable},
        {"altool success without info", false, plist("<key>success-message</key><string>odd</string>"), 0, "", 0, -2, false,
         0, "odd"},
        // Checks that bring no verdict are asked again at the next poll: the
        // job waits, and its log says why the check failed.
        {"xcrun broken", true, "xcrun: error: invalid active developer path (/x), missing xcrun at: /x/usr/bin/xcrun\n", 72,
         "", 0, 10, true, 72,
         "Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" from the \"Xcode\" menu. "
         "Select \"Locations\" from the toolbar, and choose a version from the menu next to \"Command Line Tools\"."},
        {"no property list", true, "HTTPClientError.connectTimeout\n", 1, "", 0, 10, true, -1,
         "Apple's notary service did not answer: the connection timed out."},
        {"failed with Apple's error", false,
         plist("<key>product-errors</key><array><dict><key>code</key><integer>1519</integer><key>message</key>"
               "<string>Internal error.</string></dict></array>"),
         1, "", 0, 10, true, 1519, "Internal error."},
        {"failed without Apple's error", true, info("Accepted"), 3, "", 0, 10, true, 3, unable},
        {"answer of another channel", false, altoolInfo("<key>Status</key><string>success</string>"), 0, "", 0, -2, false,
         0, unable, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(answers()).removeRecursively();
        QDir().mkpath(answers());
        m_row->host->m_log->data.clear();
        const QString command = row.notarytool ? "notarytool-info" : "altool--notarization-info";
        answer(command, row.output, row.exitCode);
        if (!row.log.isEmpty())
            answer("notarytool-log", row.log, row.logExit);
        auto job = check(row.notarytool, row.channel);
        ASSERT_TRUE(checksEnded());
        EXPECT_EQ(job->currentTask(), row.task);
        EXPECT_EQ(jobs().items().contains(job), row.queued);
        if (row.task == -2) {
            ASSERT_EQ(job->errors.size(), 1);
            EXPECT_EQ(job->errors[0]->code, row.errorCode);
            EXPECT_EQ(job->errors[0]->message, row.errorMessage);
            // The whole answer stands in the log once.
            EXPECT_EQ(rawLog().count("workplace.packingEmployee.checkingComplete "), 1);
        }
        else
            EXPECT_TRUE(job->errors.isEmpty());
        if (row.queued && !row.errorMessage.isEmpty()) {
            EXPECT_TRUE(log().contains("The status check failed: " + row.errorMessage + " It is asked again at the next check."))
                << logText().toStdString();
        } else if (row.queued) {
            EXPECT_TRUE(log().contains("Apple Analysis still in progress..."));
        }
        if (QByteArray(row.name) == "altool package invalid") {
            EXPECT_TRUE(log().contains("Getting Apple's remote log from http://127.0.0.1:1/log.json"));
            EXPECT_TRUE(logText().contains("Remote Log status: 0 data: ")) << logText().toStdString();
        }
        if (row.task == -1) {
            EXPECT_TRUE(logText().contains("Apple Analysis was successful \""));
        }
        // The log query carries the password on standard input only.
        for (const ToolCall& call : calls()) {
            EXPECT_FALSE(call.cmdline.contains("abcd"));
        }
        jobs().removeFromQueue(job);
    }
}

// The issues of a rejection's log are looked up in the table of the tools'
// failures: each issue's message (the log gives it no code), each advice once
// in the order of the issues. The record, advice and all, stands in the log.
TEST_F(NotaryCheckTest, LogIssuesGetTheAdviceOfTheFailureTheyName)
{
    // An issue as the notary service writes it.
    const auto issue = [](const QByteArray& message, const QByteArray& path = "Sample.zip/Sample.app") {
        return R"({"severity":"error","code":null,"path":")" + path + R"(","message":)" + message
            + R"(,"docUrl":"https://developer.apple.com/documentation/security","architecture":null})";
    };
    const QString agreements = workplace::adviceForCode(1048);
    const struct {
        const char* name;
        QByteArray issues;
        QString advice;
    } rows[] = {
        {"a known failure's words", "[" + issue(R"("The upload was refused: HTTP status code: 403.")") + "]", agreements},
        {"two failures, in the order of the issues",
         "[" + issue(R"("HTTPClientError.connectTimeout")") + "," + issue(R"("HTTP status code: 401")") + "]",
         workplace::adviceForCode(-20101) + "\n" + workplace::adviceForCode(-22016)},
        {"one failure twice is advised once",
         "[" + issue(R"("HTTP status code: 503")") + "," + issue(R"("The binary is not signed.")") + ","
             + issue(R"("HTTP status code: 502")") + "]",
         workplace::adviceForCode(1519)},
        {"signing issues have none",
         "[" + issue(R"("The executable does not have the hardened runtime enabled.")") + ","
             + issue(R"("The binary is not signed.")") + "]",
         {}},
        {"only the message is looked up, not the path",
         "[" + issue(R"("The binary is not signed.")", "HTTP status code: 403/Sample.app") + "]", {}},
        {"a message that is not text has none", "[" + issue(R"(["HTTP status code: 403"])") + "]", {}},
        {"no issues", "null", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(answers()).removeRecursively();
        QDir().mkpath(answers());
        m_row->host->m_log->data.clear();
        answer("notarytool-info", info("Invalid", "Processing complete"));
        answer("notarytool-log",
               R"({"logFormatVersion":1,"status":"Invalid","statusSummary":"Archive contains critical validation errors",)"
               R"("statusCode":4000,"issues":)" + row.issues + "}");
        auto job = check(true);
        ASSERT_TRUE(checksEnded());
        ASSERT_EQ(job->errors.size(), 1);
        const auto& error = *job->errors[0];
        EXPECT_EQ(error.code, 4000);
        EXPECT_TRUE(error.message.startsWith("Archive contains critical validation errors")) << error.message.toStdString();
        EXPECT_EQ(error.resolution, row.advice);
        EXPECT_TRUE(rawLog().contains(error.stringValue())) << rawLog().toStdString();
        EXPECT_EQ(rawLog().contains("\"resolution\""), !row.advice.isEmpty());
        jobs().removeFromQueue(job);
    }
}

// A check that fails for a passing reason (the service not reached, an
// error of its own) stays a check: only the fifth failure in a row is the
// job's error, told apart as a check that may be asked again, and a verdict
// in between starts the count afresh. Its text has no blanks around it, a
// failure the tool names by an internal name is said in words, and
// notarytool's known failures carry the advice altool's codes carry.
TEST_F(NotaryCheckTest, FailedChecksAreAskedAgainUntilSeveralInARow)
{
    const QByteArray timeout = "Error: HTTPClientError.connectTimeout\n";
    answer("notarytool-info", timeout, 1);
    answer("notarytool-info", info("In Progress"), 0, 3);
    auto job = check(true, 1, {10, 11});
    ASSERT_TRUE(checksEnded());
    // The row says at once that the service does not answer and is asked
    // again, and says it no more once a check brings an answer.
    const QString noAnswer = "Apple's notary service does not answer. It is asked again at the next check...";
    EXPECT_EQ(job->progressLabel(), noAnswer);
    const auto poll = [&] {
        m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
        return checksEnded();
    };
    ASSERT_TRUE(poll());
    ASSERT_TRUE(poll()); // the third call answers "In Progress"
    EXPECT_EQ(job->failedChecks, 0);
    EXPECT_EQ(job->progressLabel(), "Waiting for Apple's analysis...");
    for (int failure = 1; failure < kxdProgressArchive::kFailedChecksBeforeError; ++failure) {
        ASSERT_TRUE(poll());
        EXPECT_EQ(job->currentTask(), kxdProgressItem::waiting) << failure;
        EXPECT_TRUE(jobs().items().contains(job));
        EXPECT_TRUE(job->errors.isEmpty());
        EXPECT_EQ(job->progressLabel(), noAnswer) << failure;
    }
    ASSERT_TRUE(poll());
    EXPECT_EQ(calls().size(), 3 + kxdProgressArchive::kFailedChecksBeforeError);
    EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
    EXPECT_FALSE(jobs().items().contains(job));
    EXPECT_TRUE(job->checkFailedForGood);
    ASSERT_EQ(job->errors.size(), 1);
    // The cause in words, not the tool's internal name for it.
    EXPECT_EQ(job->errors[0]->message, "Apple's notary service did not answer: the connection timed out.");
    EXPECT_FALSE(job->progressLabel().contains("HTTPClientError")) << job->progressLabel().toStdString();
    EXPECT_EQ(job->errors[0]->resolution, workplace::adviceForCode(-20101));

    // A verdict is an error at once, and not a check to ask again.
    answer("notarytool-info", info("Invalid", "m"));
    answer("notarytool-log", "not json");
    auto rejected = check(true);
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(rejected->currentTask(), kxdProgressItem::error);
    EXPECT_FALSE(rejected->checkFailedForGood);
}

// A keychain that gives no password is named as the reason: the status
// check is not sent with an empty password for the service to call wrong,
// and the row may check again once the keychain answers.
TEST_F(NotaryCheckTest, AKeychainThatRefusesThePasswordIsTheReason)
{
    m_keychain->items.clear();
    answer("notarytool-info", info("In Progress"));
    auto job = check(true);
    ASSERT_TRUE(checksEnded());
    EXPECT_TRUE(calls().isEmpty()) << "nothing was asked of the service";
    EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
    ASSERT_EQ(job->errors.size(), 1);
    EXPECT_TRUE(job->errors[0]->message.startsWith("\"Kestrix-AppleID: Team\" Unable to get password: "))
        << job->errors[0]->message.toStdString();
    EXPECT_TRUE(job->checkFailedForGood);
    EXPECT_FALSE(jobs().items().contains(job));
}

// notarytool's failures in words reach the same advice as altool's codes.
TEST(NotaryToolAdvice, KnownFailuresInWords)
{
    const std::pair<const char*, qint64> known[] = {
        {"Error: HTTP status code: 401. Invalid credentials.", -22016},
        {"Error: HTTP status code: 403. A required agreement is missing or has expired.", 1048},
        {"Error: HTTP status code: 500. Internal Server Error", 1519},
        {"Error: HTTPClientError.connectTimeout", -20101},
    };
    for (const auto& [said, code] : known) {
        SCOPED_TRACE(said);
        EXPECT_FALSE(workplace::adviceForCode(code).isEmpty());
        EXPECT_EQ(workplace::adviceForToolOutput(QString::fromLatin1(said) + "\n"), workplace::adviceForCode(code));
    }
    EXPECT_EQ(workplace::adviceForToolOutput("Error: something else"), QString());
}

// Every advice text word for word, whether a code of altool's or the words
// of notarytool (its output or its log's issues) lead to it.
TEST(NotaryToolAdvice, EachTextWordForWord)
{
    const QString agreements = QStringLiteral("Visit \"") + workplace::kAppleDeveloperAccountURL
                               + QStringLiteral("\" and \"") + workplace::kAppStoreConnectAgreementsURL
                               + QStringLiteral("\" to sign agreements.");
    const QString credentials = QStringLiteral(
        "Check connection & ensure username is a developer account e-mail, password is app specific password.");
    const QString later = QStringLiteral("Internal Apple error, try again later.");
    const QString connection =
        QStringLiteral("Check your connection to ") + workplace::kAppleDomain + QStringLiteral(" servers.");
    const std::pair<qint64, QString> codes[] = {
        {1048, agreements},
        {-19208, agreements},
        {-22016, credentials},
        {1519, later},
        {-20101, connection},
        {-1011, connection},
        {1091, QStringLiteral("Delete the revoked certificate and download a new one from ")
                   + workplace::kAppleCertificatesURL},
        {-18000, QStringLiteral("Increase the build number in your application and wrap again. This is known as "
                                "\"Non-Release Version\" in Rado.")},
        {1190, QStringLiteral("Please visit appstoreconnect and register the application with Apple.")},
        {0, QString()},
        {4000, QString()},
    };
    for (const auto& [code, advice] : codes)
        EXPECT_EQ(workplace::adviceForCode(code), advice) << code;

    const std::pair<const char*, QString> words[] = {
        {"Error: HTTP status code: 401. Invalid credentials.", credentials},
        {"Error: HTTP status code: 403. A required agreement is missing or has expired.", agreements},
        {"Error: HTTP status code: 502. Bad Gateway", later},
        {"Error: HTTPClientError.connectTimeout", connection},
        {"The binary is not signed.", QString()},
    };
    for (const auto& [said, advice] : words) {
        EXPECT_EQ(workplace::adviceForToolOutput(QString::fromLatin1(said)), advice) << said;
        EXPECT_EQ(workplace::adviceForLogIssues({QString::fromLatin1(said)}), advice) << said;
    }
}

// An accepted archive with no staple to wait for is finished at the verdict:
// its completion actions run then, once.
TEST_F(NotaryCheckTest, AnAcceptedArchiveWithoutAStapleRunsItsCompletionActions)
{
    answer("notarytool-info", info("Accepted"));
    const struct {
        const char* name;
        bool ignoreStaple;
        QList<qint64> tasks;
    } cases[] = {
        {"staple ignored (a single executable)", true, {10, 11}},
        {"no staple among its tasks", false, {10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_sandbox.path("Scripts/completion.runs"));
        auto job = check(true, 1, c.tasks);
        job->ignoreStaple = c.ignoreStaple;
        withCompletionScript(*job);
        ASSERT_TRUE(checksEnded());
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
        EXPECT_EQ(completionRuns(), QStringList{job->file.nativePath()}) << logText().toStdString();
        job->archiveFinished();
        EXPECT_EQ(completionRuns().size(), 1);
    }
}

TEST_F(NotaryCheckTest, AcceptedWithStapleIgnoredCompletesWithoutStapling)
{
    answer("notarytool-info", info("Accepted"));
    auto job = check(true, 1, {10, 11});
    job->ignoreStaple = true;
    // addItem started the check already; the flag is read at the answer.
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
    EXPECT_TRUE(log().contains("Staple ignored as staple only works on application bundles."));
    EXPECT_EQ(calls().size(), 1);
}

// An accepted archive is still the queue's (and its window busy) while its
// ticket is stapled: a close or a quit that waits for the work to end waits
// for the staple too.
TEST_F(NotaryCheckTest, AnAcceptedArchiveStaysQueuedWhileItIsStapled)
{
    answer("notarytool-info", info("Accepted"));
    hold("stapler-staple");
    QFile package(m_sandbox.path("Sample.pkg"));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write("xar!");
    package.close();
    auto job = archiveJob(package.fileName());
    job->setCurrentJob(kxdProgressItem::checkStatus);
    job->tasks = {10, 11};
    job->submissionReceipt = kCheckId;
    job->submittedViaNotaryTool = true;
    jobs().addItem(job);
    ASSERT_TRUE(heldRunning("stapler-staple"));
    EXPECT_EQ(job->currentTask(), kxdProgressItem::stapling);
    EXPECT_TRUE(jobs().items().contains(job));
    EXPECT_EQ(m_row->host->busyNews, QStringList{"busy:" + job->identifier}) << "not announced as done";
    jobs().killItem(job);
    EXPECT_FALSE(jobs().items().contains(job));
}

TEST_F(NotaryCheckTest, PollAsksEveryThirtySecondsUntilTheVerdict)
{
    answer("notarytool-info", info("In Progress"), 0, 1);
    answer("notarytool-info", info("In Progress"), 0, 2);
    answer("notarytool-info", info("Accepted"), 0, 3);
    auto job = archiveJob(m_sandbox.path("Sample.zip"));
    job->setCurrentJob(kxdProgressItem::submit);
    job->tasks = {8, 9, 10};
    job->submissionReceipt = kCheckId;
    job->submittedViaNotaryTool = true;
    job->setCurrentTask(10);
    queuedItems(jobs()).append(job);
    jobs().checkingTimerStart();

    m_clock.advanceMilliseconds(29999);
    EXPECT_EQ(calls().size(), 0);
    for (int tick = 1; tick <= 3; ++tick) {
        m_clock.advanceMilliseconds(tick == 1 ? 1 : workplace::kCheckingPeriodMs);
        ASSERT_TRUE(checksEnded());
        EXPECT_EQ(calls().size(), tick);
    }
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
    EXPECT_FALSE(jobs().items().contains(job));
    // The next tick finds the queue empty and stops the poll.
    m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
    EXPECT_FALSE(jobs().isPolling());
}

} // namespace
} // namespace kxtest

// The notary tools end to end on the emulated Mac: what xcrun finds in which
// developer folder, notarytool's and altool's answers as the client reads
// them, the service's judgement of a good and a defective app, stapling, the
// faults the service can be told to answer with, and where passwords go.
#include "tests/platform/tools/notary/NotaryFixture.h"

#include "platform/security/GenericPassword.h"
#include "tests/support/Plistlib.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace notarytest;

// Lays out just enough to count as an installed Xcode: an empty bin folder and a version.plist. No
// tool is placed in bin, yet the tests expect xcrun to name paths there, so what it finds must
// follow from the version and not from files on disk.
void writeXcode(const QString& root, const QString& version)
{
    const QString app = root + "/Applications/Xcode.app";
    QDir().mkpath(app + "/Contents/Developer/usr/bin");
    // The content is a Python dict literal, so the version goes through pythonString to be quoted
    // as a Python string before it is put in.
    kxtest::plistlib::write(app + "/Contents/version.plist",
                            QStringLiteral("{'CFBundleShortVersionString': %1}").arg(kxtest::plistlib::pythonString(version)));
}

// Each row builds its own developer folder state, asks for one tool and compares status, output
// and error text exactly. A tool that is absent gives 72; an active folder that does not exist
// gives 1, before the tool's name matters.
TEST_F(NotaryTest, XcrunFindsTheToolsOfTheActiveDeveloperFolder)
{
    struct Case {
        const char* setup;        // "none", "xcode-15.0", "xcode-12.5", "missing-selection"
        const char* tool;
        int status;
        QString out;
        QString err;
    };
    const QString clt = "/Library/Developer/CommandLineTools/usr/bin/";
    const QString xcode = "/Applications/Xcode.app/Contents/Developer/usr/bin/";
    // With no Xcode and no selection the command line tools answer, and they have no altool. Xcode
    // 12.5 has altool but no notarytool, and 15.0 has both, so the same query gives different
    // results as the version changes.
    const QList<Case> cases = {
        {"none", "notarytool", 0, clt + "notarytool\n", ""},
        {"none", "stapler", 0, clt + "stapler\n", ""},
        {"none", "altool", 72, "", "xcrun: error: unable to find utility \"altool\", not a developer tool or in PATH\n"},
        {"none", "nosuchtool", 72, "", "xcrun: error: unable to find utility \"nosuchtool\", not a developer tool or in PATH\n"},
        {"xcode-15.0", "altool", 0, xcode + "altool\n", ""},
        {"xcode-15.0", "notarytool", 0, xcode + "notarytool\n", ""},
        {"xcode-12.5", "notarytool", 72, "", "xcrun: error: unable to find utility \"notarytool\", not a developer tool or in PATH\n"},
        {"xcode-12.5", "altool", 0, xcode + "altool\n", ""},
        {"missing-selection", "stapler", 1, "",
         "xcrun: error: invalid active developer path (/Applications/Gone.app/Contents/Developer), missing xcrun at: "
         "/Applications/Gone.app/Contents/Developer/usr/bin/xcrun\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.tool);
        // Both traces of the row before are cleared, or its Xcode or its selection link would
        // decide this one. The results are not checked, because on many rows there is nothing to
        // remove.
        QDir(sandbox().root() + "/Applications/Xcode.app").removeRecursively();
        QFile::remove(sandbox().root() + "/var/db/xcode_select_link");
        const QString setup = c.setup;
        // The version is what follows the six characters of "xcode-": "xcode-12.5" gives "12.5".
        if (setup.startsWith("xcode-"))
            writeXcode(sandbox().root(), setup.mid(6));
        // The link's target is a path as the emulated Mac sees it, without the sandbox root in
        // front. The expected error quotes that same path, so the root must not show up in the
        // message either.
        if (setup == "missing-selection") {
            QDir().mkpath(sandbox().root() + "/var/db");
            // link-outside: a dangling selection link as the system writes it; only read
            ASSERT_EQ(::symlink("/Applications/Gone.app/Contents/Developer", QFile::encodeName(sandbox().root() + "/var/db/xcode_select_link").constData()), 0);
        }
        const auto result = xcrun({"-find", c.tool});
        EXPECT_EQ(result.exitCode, c.status) << result;
        EXPECT_EQ(result.outText(), c.out);
        EXPECT_EQ(result.errText(), c.err);
    }
}

// The steps build on each other: the default choice, an explicit selection, an override by the
// environment, and the reset. Moving one changes what the later answers should be.
TEST_F(NotaryTest, XcodeSelectSwitchesPrintsAndRecordsInstallRequests)
{
    writeXcode(sandbox().root(), "15.0");
    // Nothing has been selected yet, so this is the default: an Xcode in the Applications folder
    // is taken without being asked for.
    EXPECT_EQ(tool("/usr/bin/xcode-select", {"-p"}).outText(), "/Applications/Xcode.app/Contents/Developer\n");
    QDir().mkpath(sandbox().root() + "/Library/Developer/CommandLineTools");
    ASSERT_TRUE(tool("/usr/bin/xcode-select", {"-s", "/Library/Developer/CommandLineTools"}).ok());
    EXPECT_EQ(tool("/usr/bin/xcode-select", {"-p"}).outText(), "/Library/Developer/CommandLineTools\n");
    // Shows that the selection also moves xcrun and not just what -p prints: Xcode 15.0 is still
    // installed and has altool, but the selected tools do not.
    EXPECT_EQ(xcrun({"-find", "altool"}).exitCode, 72);
    // DEVELOPER_DIR wins over the selection.
    kxtest::RunOptions withXcode;
    // The variable names the app itself, and the expected answer lies in Contents/Developer inside
    // it, so the tool has to complete the path.
    withXcode.environment = {"DEVELOPER_DIR=/Applications/Xcode.app"};
    EXPECT_EQ(xcrun({"-find", "altool"}, withXcode).outText(), "/Applications/Xcode.app/Contents/Developer/usr/bin/altool\n");
    // The reset drops the selection made with -s, so the default rule applies again and Xcode is
    // back.
    ASSERT_TRUE(tool("/usr/bin/xcode-select", {"-r"}).ok());
    EXPECT_EQ(tool("/usr/bin/xcode-select", {"-p"}).outText(), "/Applications/Xcode.app/Contents/Developer\n");

    const auto install = tool("/usr/bin/xcode-select", {"--install"});
    EXPECT_TRUE(install.ok()) << install;
    EXPECT_EQ(install.errText(), "xcode-select: note: install requested for command line developer tools\n");
    // Requests are kept one to a line, so one newline stands for the one install asked for above.
    EXPECT_EQ(readFile(sandbox().root() + "/var/db/xcode_select_install_requests").count('\n'), 1);
    // xcodebuild asks the same folder.
    const auto build = tool("/usr/bin/xcodebuild", {"-license", "check"}, kxtest::RunOptions{{}, {}, {"DEVELOPER_DIR=/Library/Developer/CommandLineTools"}});
    // Xcode is installed and is the default again at this point, so the refusal can come only from
    // DEVELOPER_DIR pointing at the command line tools.
    EXPECT_EQ(build.exitCode, 1);
    EXPECT_TRUE(build.errText().contains("'/Library/Developer/CommandLineTools' is a command line tools instance")) << build;
}

// Follows one app from upload to assessment, and the order of calls carries the test: the service
// moves from "In Progress" to its verdict by the number of times it is asked, and the ticket
// exists only after that.
TEST_F(NotaryTest, AcceptedAppIsStapledAndAssessedAsNotarized)
{
    const QString app = signedApp("Sample.app");
    const QString zip = zipped(app, "Sample.zip");

    // submit as the client runs it: plist, password on standard input.
    const auto submitted = xcrun(QStringList{"notarytool", "submit", zip} + credentials() + QStringList{"--output-format", "plist"},
                                 passwordInput());
    // An ASSERT, because everything below needs the submission's id; going on without it would
    // only pile up failures that say nothing.
    ASSERT_TRUE(submitted.ok()) << submitted;
    const QJsonObject answer = kxtest::plistlib::readBytes(submitted.out).toObject();
    // QJsonObject returns its keys sorted, so this checks which keys there are and not the order
    // in which the tool wrote them.
    EXPECT_EQ(answer.keys(), QStringList({"id", "message", "path"}));
    EXPECT_EQ(answer.value("message").toString(), "Successfully uploaded file");
    EXPECT_EQ(answer.value("path").toString(), zip);
    const QString id = answer.value("id").toString();

    // Stapling before the verdict finds no record.
    const auto early = xcrun({"stapler", "staple", "-v", app});
    // 65 is the stapler's status for a ticket that is not there. Other refusals have their own: 64
    // for a wrong call, 66 for a kind of file that takes no ticket, 73 for a bundle that cannot be
    // written.
    EXPECT_EQ(early.exitCode, 65) << early;

    const QStringList info = QStringList{"notarytool", "info", id} + credentials() + QStringList{"--output-format", "plist"};
    // By default the service answers one poll with "In Progress", so the first call gets that and
    // the second gets the verdict. An extra info call before this line would use up the first
    // answer and break the check.
    QJsonObject first = kxtest::plistlib::readBytes(xcrun(info, passwordInput()).out).toObject();
    EXPECT_EQ(first.value("status").toString(), "In Progress");
    EXPECT_EQ(first.value("message").toString(), "Successfully received submission info");
    EXPECT_EQ(first.value("name").toString(), "Sample.zip");
    QJsonObject second = kxtest::plistlib::readBytes(xcrun(info, passwordInput()).out).toObject();
    EXPECT_EQ(second.value("status").toString(), "Accepted") << QJsonDocument(second).toJson().toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(second.value("createdDate").toString()).hasMatch());

    const auto log = xcrun(QStringList{"notarytool", "log", id} + credentials() + QStringList{"--output-format", "json"}, passwordInput());
    ASSERT_TRUE(log.ok()) << log;
    const QString logText = log.outText();
    // The order of the keys has to be read from the raw text, since a parsed QJsonObject sorts
    // them. Each key is looked up with both its quotes, so "status" does not match inside
    // "statusSummary".
    QStringList order;
    for (const QString key : {"logFormatVersion", "jobId", "status", "statusSummary", "statusCode", "archiveFilename", "uploadDate",
                              "sha256", "ticketContents", "issues"})
        order.append(QString::number(logText.indexOf('"' + key + '"')));
    QStringList sorted = order;
    // The positions are kept as strings and must be compared as numbers: as text "102" would come
    // before "35". A later key that is absent has position -1, sorts to the front and so makes the
    // two lists differ.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(order, sorted) << logText.toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(log.out).object();
    EXPECT_EQ(parsed.value("statusSummary").toString(), "Ready for distribution");
    // The default of -1 keeps a missing statusCode from passing as 0, which is the value expected
    // here.
    EXPECT_EQ(parsed.value("statusCode").toInt(-1), 0);
    // This asks for an explicit null: an absent key gives an undefined value, for which isNull()
    // is false.
    EXPECT_TRUE(parsed.value("issues").isNull()) << logText.toStdString();
    QStringList ticketPaths;
    for (const QJsonValue& entry : parsed.value("ticketContents").toArray())
        ticketPaths.append(entry.toObject().value("path").toString());
    // Paths in the log start with the archive's name and go on inside it. The framework's binary
    // is listed under its real place in Versions/A.
    EXPECT_TRUE(ticketPaths.contains("Sample.zip/Sample.app/Contents/MacOS/Sample")) << ticketPaths.join(", ").toStdString();
    EXPECT_TRUE(ticketPaths.contains("Sample.zip/Sample.app/Contents/Frameworks/Demo.framework/Versions/A/Demo"));

    // The same command that ended with 65 above now works, because the second info call brought
    // the verdict and with it the ticket.
    const auto stapled = xcrun({"stapler", "staple", "-v", app});
    ASSERT_TRUE(stapled.ok()) << stapled;
    EXPECT_TRUE(stapled.outText().startsWith("Processing: " + app + "\n"));
    EXPECT_TRUE(stapled.outText().endsWith("The staple and validate action worked!\n"));
    const auto validated = xcrun({"stapler", "validate", app});
    EXPECT_TRUE(validated.ok()) << validated;
    const auto assessed = tool("/usr/sbin/spctl", {"--assess", "--type", "exec", "-vvv", app});
    EXPECT_EQ(assessed.exitCode, 0) << assessed;
    // spctl gives its assessment on standard error, so the source line is looked for there.
    EXPECT_TRUE(assessed.errText().contains("source=Notarized Developer ID"));
    // The re-made zip reads with unzip.
    QFile::remove(zip);
    // The ticket goes into the app's Contents/CodeResources, which the uploaded zip does not hold
    // because it was made before stapling. The old zip is removed first so that the listing is of
    // the new one.
    const QString rezipped = zipped(app, "Sample.zip");
    const auto listing = kxtest::runProgram("unzip", {"-l", rezipped});
    EXPECT_TRUE(listing.ok() && listing.outText().contains("Sample.app/Contents/CodeResources")) << listing;
}

// Submits the same zip in several ways and compares the shape of the answers. Each submission
// counts in the history read at the end, so adding or dropping one here changes the number
// expected there.
TEST_F(NotaryTest, NotarytoolAnswersInTextJsonAndPlistWithTheSameKeys)
{
    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    // Two polls must pass before the verdict, so --wait has to ask more than once.
    admin({"set", "in-progress-polls", "2"});
    const auto text = xcrun(QStringList{"notarytool", "submit", zip} + credentials(), passwordInput());
    ASSERT_TRUE(text.ok()) << text;
    const QStringList lines = text.outText().split('\n');
    // Seven lines are examined below, and splitting at the final newline gives one more, empty
    // piece, which makes eight at least.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "Conducting pre-submission checks for Sample.zip and initiating connection to the Apple notary service...");
    EXPECT_EQ(lines[1], "Submission ID received");
    // The id is a UUID in its plain text form: 36 characters of lower-case hex digits and dashes,
    // without braces.
    EXPECT_TRUE(QRegularExpression("^  id: [0-9a-f-]{36}$").match(lines[2]).hasMatch()) << lines[2].toStdString();
    // The \1 repeats the first size, so the amount sent and the total must read the same at
    // 100.00%.
    EXPECT_TRUE(QRegularExpression("^Upload progress: 100\\.00% \\((.+) of \\1\\)$").match(lines[3]).hasMatch()) << lines[3].toStdString();
    // The id line is printed a second time after the upload; comparing with lines[2] makes sure
    // that both name the same submission.
    EXPECT_EQ(lines.mid(4, 3), QStringList({"Successfully uploaded file", lines[2], "  path: " + zip}));

    // --wait polls through the service's "In Progress" answers at once; JSON
    // and plist carry the same keys, and the exit status is 0 whatever the verdict.
    struct Case {
        const char* format;
        bool wait;
        QStringList keys;
    };
    const QList<Case> cases = {
        {"json", false, {"id", "message", "path"}},
        {"plist", true, {"id", "message", "status"}},
        {"json", true, {"id", "message", "status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.wait ? " --wait" : ""));
        QStringList arguments = QStringList{"notarytool", "submit", zip} + credentials() + QStringList{"--output-format", c.format};
        // Without --wait the answer ends with the upload and gives the path; with it the path
        // gives way to the status, which is why the expected keys differ by row.
        if (c.wait)
            arguments << "--wait";
        const auto result = xcrun(arguments, passwordInput());
        ASSERT_TRUE(result.ok()) << result;
        const QJsonObject answer = QString(c.format) == "json" ? QJsonDocument::fromJson(result.out).object()
                                                                 : kxtest::plistlib::readBytes(result.out).toObject();
        QStringList keys = answer.keys();
        EXPECT_EQ(keys, c.keys);
        if (c.wait) {
            EXPECT_EQ(answer.value("status").toString(), "Accepted");
            EXPECT_EQ(answer.value("message").toString(), "Processing complete");
        }
    }
    const auto waited = xcrun(QStringList{"notarytool", "submit", zip, "--wait"} + credentials(), passwordInput());
    // The three lines must follow each other directly. Two polls are answered "In Progress" here,
    // yet that line appears once, so repeated equal answers are not printed again.
    EXPECT_TRUE(waited.outText().contains("Waiting for processing to complete. Wait timeout is set to 3600.0 second(s).\n"
                                          "Current status: In Progress...\n"
                                          "Current status: Accepted........Processing complete\n"))
        << waited;
    EXPECT_TRUE(waited.outText().endsWith("  status: Accepted\n"));

    const auto history = xcrun(QStringList{"notarytool", "history"} + credentials() + QStringList{"--output-format", "json"},
                               passwordInput());
    ASSERT_TRUE(history.ok()) << history;
    const QJsonObject listed = QJsonDocument::fromJson(history.out).object();
    EXPECT_EQ(listed.value("message").toString(), "Successfully received submission history.");
    // Five submissions: the text one, the three rows of the table and the text one with --wait.
    // All sent the same zip, so equal uploads are kept apart.
    EXPECT_EQ(listed.value("history").toArray().size(), 5);
    EXPECT_EQ(listed.value("history").toArray().first().toObject().keys(), QStringList({"createdDate", "id", "name", "status"}));
}

// The second argument of signedApp asks for the defective app. Its main executable lacks the
// hardened runtime and carries get-task-allow, its helper lacks the runtime, and its framework is
// there to show what is not complained about.
TEST_F(NotaryTest, DefectiveAppIsInvalidWithItsPathsInTheLog)
{
    const QString zip = zipped(signedApp("Sample.app", true), "Sample.zip");
    const QString id = submit(zip);
    ASSERT_FALSE(id.isEmpty());
    const QStringList info = QStringList{"notarytool", "info", id} + credentials() + QStringList{"--output-format", "json"};
    EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, passwordInput()).out).object().value("status").toString(), "In Progress");
    EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, passwordInput()).out).object().value("status").toString(), "Invalid");

    const auto log = xcrun(QStringList{"notarytool", "log", id} + credentials() + QStringList{"--output-format", "json"}, passwordInput());
    ASSERT_TRUE(log.ok()) << log;
    const QJsonObject parsed = QJsonDocument::fromJson(log.out).object();
    EXPECT_EQ(parsed.value("status").toString(), "Invalid");
    EXPECT_EQ(parsed.value("statusSummary").toString(), "Archive contains critical validation errors");
    EXPECT_EQ(parsed.value("statusCode").toInt(), 4000);
    // An invalid submission has null ticket contents and a list of issues; for an accepted one it
    // is the other way round.
    EXPECT_TRUE(parsed.value("ticketContents").isNull());
    QSet<QString> found;
    for (const QJsonValue& value : parsed.value("issues").toArray()) {
        const QJsonObject issue = value.toObject();
        EXPECT_EQ(issue.keys(), QStringList({"architecture", "code", "docUrl", "message", "path", "severity"}));
        // Path and message are joined into one entry of a set, so the checks below tie each
        // message to its file without depending on the order of the issues.
        found.insert(issue.value("path").toString() + " | " + issue.value("message").toString());
    }
    const QString main = "Sample.zip/Sample.app/Contents/MacOS/Sample";
    EXPECT_TRUE(found.contains(main + " | The executable does not have the hardened runtime enabled.")) << log.outText().toStdString();
    EXPECT_TRUE(found.contains(main + " | The executable requests the com.apple.security.get-task-allow entitlement."));
    // Code in the Helpers folder is judged as the main executable is: a program of its own needs
    // the hardened runtime.
    EXPECT_TRUE(found.contains("Sample.zip/Sample.app/Contents/Helpers/sample-tool | The executable does not have the hardened runtime enabled."));
    // The libraries need no runtime: the framework is not named.
    for (const QString& entry : found)
        EXPECT_FALSE(entry.contains("Demo.framework")) << entry.toStdString();
    // Nothing to staple.
    EXPECT_EQ(xcrun({"stapler", "staple", zip}).exitCode, 66);
}

// Runs the same sound app through two ways of reading the verdict, by --wait and by info, and then
// makes the same checks on the log, the stapler and the tickets folder for both.
TEST_F(NotaryTest, WithoutANotaryIdentityNothingIsAcceptedAndTheReasonIsTold)
{
    // The authority missing when the archive arrives, or gone before the
    // verdict is told: either way the sound app is Invalid, notarytool and the
    // developer log say why, and there is no ticket to staple.
    const QString authority = sandbox().root() + "/System/Library/Keychains/NotaryAuthority.keychain";
    // The message quotes the whole path, sandbox root included, so it names the place on this
    // machine where the identity was looked for.
    const QString reason = "The notary service cannot issue tickets: no notary identity in " + authority + ".";
    for (const bool goneLater : {false, true}) {
        SCOPED_TRACE(goneLater ? "gone before the verdict" : "missing at submission");
        const QString app = signedApp(goneLater ? "Later.app" : "Sample.app");
        const QString zip = zipped(app, goneLater ? "Later.zip" : "Sample.zip");
        QString id;
        if (goneLater) {
            id = submit(zip);
            ASSERT_TRUE(QDir(authority).removeRecursively());
            const QStringList info = QStringList{"notarytool", "info", id} + credentials() + QStringList{"--output-format", "json"};
            EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, passwordInput()).out).object().value("status").toString(), "In Progress");
            EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, passwordInput()).out).object().value("status").toString(), "Invalid");
        } else {
            ASSERT_TRUE(QDir(authority).removeRecursively());
            const auto waited = xcrun(QStringList{"notarytool", "submit", zip, "--wait"} + credentials(), passwordInput());
            // The command succeeds although the verdict is Invalid: its exit status says that the
            // wait came to an end, and the verdict has to be read from the output.
            ASSERT_TRUE(waited.ok()) << waited;
            EXPECT_TRUE(waited.outText().contains("Current status: Invalid........Processing complete\n")) << waited;
            // With --wait the reason follows the status as an issue line, so it can be seen
            // without fetching the log.
            EXPECT_TRUE(waited.outText().endsWith("  status: Invalid\n  issue: Sample.zip: " + reason + "\n")) << waited;
            // Takes the first id line of the text output. The leading blanks belong to the
            // pattern, as the tool indents its fields by two.
            id = QRegularExpression("  id: (\\S+)").match(waited.outText()).captured(1);
        }
        // No output format is given here, and the log is still JSON.
        const auto log = xcrun(QStringList{"notarytool", "log", id} + credentials(), passwordInput());
        ASSERT_TRUE(log.ok()) << log;
        const QJsonObject parsed = QJsonDocument::fromJson(log.out).object();
        EXPECT_EQ(parsed.value("status").toString(), "Invalid");
        EXPECT_EQ(parsed.value("statusCode").toInt(), 4000);
        EXPECT_TRUE(parsed.value("ticketContents").isNull());
        const QJsonArray issues = parsed.value("issues").toArray();
        ASSERT_EQ(issues.size(), 1) << log;
        // The issue names the archive as a whole and no file inside it, because the cause lies
        // with the service and not with the app.
        EXPECT_EQ(issues.first().toObject().value("path").toString(), QFileInfo(zip).fileName());
        EXPECT_EQ(issues.first().toObject().value("message").toString(), reason);
        EXPECT_EQ(xcrun({"stapler", "staple", app}).exitCode, 65);
        // The tickets folder may be missing or may be there and empty; both mean that no ticket
        // was made.
        EXPECT_FALSE(QDir(serviceFolder() + "/tickets").exists() && !QDir(serviceFolder() + "/tickets").isEmpty());
    }
}

// Without an emulated root the default authority would be read from this
// machine's own /System: the service signs no ticket with a key found there,
// and says that KX_ROOT is missing.
TEST_F(NotaryTest, NoTicketIsSignedWithAKeyOfThisMachinesOwnRoot)
{
    const QString app = signedApp("Sample.app");
    const QString id = submit(zipped(app, "Sample.zip"));
    const QStringList info = QStringList{"notarytool", "info", id} + credentials() + QStringList{"--output-format", "json"};
    // This poll still runs with the emulated root and uses up the single "In Progress" answer, so
    // that the next one is the poll that brings the verdict.
    EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, passwordInput()).out).object().value("status").toString(), "In Progress");
    kxtest::RunOptions hostRoot = passwordInput();
    // KX_ROOT is changed for this one poll, which is enough: the verdict is reached by the call
    // that asks for it, in that call's environment.
    hostRoot.environment << "KX_ROOT=";
    EXPECT_EQ(QJsonDocument::fromJson(xcrun(info, hostRoot).out).object().value("status").toString(), "Invalid");
    // The log is read with the usual environment again and still gives the reason, so the verdict
    // was stored and is not worked out anew for each call.
    const auto log = xcrun(QStringList{"notarytool", "log", id} + credentials(), passwordInput());
    ASSERT_TRUE(log.ok()) << log;
    const QJsonArray issues = QJsonDocument::fromJson(log.out).object().value("issues").toArray();
    ASSERT_EQ(issues.size(), 1) << log;
    EXPECT_TRUE(issues.first().toObject().value("message").toString().startsWith(
        "The notary service cannot issue tickets: no emulated Mac is set (KX_ROOT ")) << log;
    EXPECT_EQ(xcrun({"stapler", "staple", app}).exitCode, 65);
}

// Puts each fault to both tools, because they report the same cause differently: notarytool in a
// line on standard error, altool as a numbered product error in a plist on standard output.
TEST_F(NotaryTest, FaultsAndWrongCredentialsFailAtOnceInEachTool)
{
    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    struct Case {
        const char* fault;
        QString notarytoolError;
        int altoolCode;
    };
    // The last row is no fault of the service's: the loop makes it by sending a wrong password
    // while the fault is "none". The texts are compared by their start, so more may follow them.
    const QList<Case> cases = {
        {"connect-timeout", "Error: HTTPClientError.connectTimeout\n", -20101},
        {"agreement", "Error: HTTP status code: 403. A required agreement is missing or has expired.", 1048},
        {"internal", "Error: HTTP status code: 500.", 1519},
        {"wrong-password", "Error: HTTP status code: 401. Invalid credentials.", -22016},
    };
    // notarytool from the command-line tools, altool from an Xcode 12.5.
    writeXcode(sandbox().root(), "12.5");
    QDir().mkpath(sandbox().root() + "/Library/Developer/CommandLineTools");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const bool wrongPassword = QString(c.fault) == "wrong-password";
        // A fault set here stays until it is changed, which lets both tools of a row meet it. For
        // the wrong password it must be put back to "none", or the 500 of the row before would
        // answer first.
        admin({"set", "fault", wrongPassword ? "none" : c.fault});
        kxtest::RunOptions input = passwordInput();
        if (wrongPassword)
            input.input = "not-the-password\n";
        // Each call names its own developer folder. Without this the Xcode 12.5 made above would
        // be the active one, and it has no notarytool.
        input.environment = {"DEVELOPER_DIR=/Library/Developer/CommandLineTools"};
        const auto notarytool = xcrun(QStringList{"notarytool", "submit", zip} + credentials() + QStringList{"--output-format", "plist"}, input);
        EXPECT_EQ(notarytool.exitCode, 1) << notarytool;
        EXPECT_TRUE(notarytool.errText().startsWith(c.notarytoolError)) << notarytool;
        // Even with plist output asked for, a failure leaves standard output empty, so a client
        // must look at the exit status before it parses anything.
        EXPECT_TRUE(notarytool.out.isEmpty());

        kxtest::RunOptions environment;
        // altool gets the name of the variable through "@env:", so the password itself does not
        // appear in the argument list.
        environment.environment = {QStringLiteral("KESTRIX_APPLE_PASSWORD=") + (wrongPassword ? "not-the-password" : kPassword),
                                   "DEVELOPER_DIR=/Applications/Xcode.app"};
        const auto altool = xcrun({"altool", "--notarize-app", "-f", zip, "--primary-bundle-id", "com.example.sample", "--output-format",
                                   "xml", "-u", kAppleId, "-p", "@env:KESTRIX_APPLE_PASSWORD"},
                                  environment);
        EXPECT_EQ(altool.exitCode, 1) << altool;
        const QJsonObject errors = kxtest::plistlib::readBytes(altool.out).toObject();
        const QJsonObject first = errors.value("product-errors").toArray().first().toObject();
        EXPECT_EQ(first.value("code").toInt(), c.altoolCode) << altool;
        EXPECT_FALSE(first.value("userInfo").toObject().value("NSLocalizedFailureReason").toString().isEmpty());
    }
    // Nothing was submitted by any of them.
    EXPECT_TRUE(admin({"submissions"}).out.isEmpty());
}

// This fault is spent by a single lookup. The first staple meets it and fails, and the second,
// with no setting changed in between, succeeds.
TEST_F(NotaryTest, RecordNotFoundOnceLeavesTheItemUntouched)
{
    const QString app = signedApp("Sample.app");
    const QString id = submit(zipped(app, "Sample.zip"));
    // Setting the polls to 0 also works for a submission already made. The one info call after it
    // then brings the verdict, so a ticket exists and the failure below can come only from the
    // fault.
    admin({"set", "in-progress-polls", "0"});
    ASSERT_TRUE(xcrun(QStringList{"notarytool", "info", id} + credentials(), passwordInput()).ok());
    admin({"set", "fault", "record-not-found"});
    // Read before the failing call and compared after it, to show that a failed staple writes
    // nothing into the app.
    const QByteArray before = readFile(app + "/Contents/CodeResources");
    const auto missing = xcrun({"stapler", "staple", app});
    EXPECT_EQ(missing.exitCode, 65) << missing;
    // Anchored at both ends, so the three lines must be the whole error output. The record's name
    // is "2/" and 40 hex digits, and it is given both in the query line and in the line about the
    // ticket.
    EXPECT_TRUE(QRegularExpression("^CloudKit query for Sample\\.app \\(2/[0-9a-f]{40}\\) failed due to \"Record not found\"\\.\n"
                                   "Could not find base64 encoded ticket in response for 2/[0-9a-f]{40}\n"
                                   "The staple and validate action failed! Error 65\\.\n$")
                    .match(missing.errText())
                    .hasMatch())
        << missing;
    EXPECT_EQ(readFile(app + "/Contents/CodeResources"), before);
    EXPECT_TRUE(xcrun({"stapler", "staple", app}).ok());
}

// Each reason for a refusal has its own exit status, and a client can tell them apart by it. The
// table holds those that need no submission; the write-protected bundle needs a real ticket and
// comes after it.
TEST_F(NotaryTest, StaplerRefusesWhatTakesNoTicket)
{
    const QString app = signedApp("Sample.app");
    const QString folder = sandbox().path("Plain Folder");
    QDir().mkpath(folder);
    struct Case {
        QStringList arguments;
        int status;
        QString err;
    };
    // An empty text in the last column means that the error output is not compared, not that it
    // must be empty.
    const QList<Case> cases = {
        {{"staple", folder}, 66, "Stapler is incapable of working with Folder files.\n"},
        {{"validate", app}, 65, app + " does not have a ticket stapled to it.\nThe validate action failed! Error 65.\n"},
        {{"staple"}, 64, ""},
        {{"frobnicate", app}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = tool("/usr/bin/stapler", c.arguments);
        EXPECT_EQ(result.exitCode, c.status) << result;
        if (!c.err.isEmpty()) {
            EXPECT_EQ(result.errText(), c.err);
        }
    }
    // A write-protected bundle: the ticket cannot go in (checked on the mode, so root is refused too).
    const QString id = submit(zipped(app, "Sample.zip"));
    // A ticket must be ready to fetch, or stapling would end with 65 for the missing record and
    // not reach the write.
    admin({"set", "in-progress-polls", "0"});
    ASSERT_TRUE(xcrun(QStringList{"notarytool", "info", id} + credentials(), passwordInput()).ok());
    // Reading and entering stay allowed, so the stapler can still examine the app; what it lacks
    // is the right to add an entry to Contents.
    QFile::setPermissions(app + "/Contents", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto locked = tool("/usr/bin/stapler", {"staple", app});
    // The right to write is given back before the check, so whatever the result, the folder can be
    // emptied when the sandbox is cleared away.
    QFile::setPermissions(app + "/Contents", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(locked.exitCode, 73) << locked;
}

// altool takes its password here from a keychain item named by "@keychain:". The first part reads
// plists, the last part the text output, all for the one defective submission.
TEST_F(NotaryTest, AltoolNotarizesWithTheKeychainReferenceAndGivesLogAddressesWhenSet)
{
    writeXcode(sandbox().root(), "12.5");
    const QString keychain = sandbox().home() + "/Library/Keychains/login.keychain-db";
    // The fields are service, account, label and comment. The service is the name that
    // "@keychain:" refers to below, so the two must agree.
    ASSERT_EQ(kx::security::GenericPassword::add(keychain, {"com.example.kestrix.notary", kAppleId, "Notary", ""}, kPassword), 0);
    const QString zip = zipped(signedApp("Sample.app", true), "Sample.zip");
    const QStringList account = {"--output-format", "xml", "-u", kAppleId, "-p", "@keychain:com.example.kestrix.notary"};
    const auto upload = xcrun(QStringList{"altool", "--notarize-app", "-f", zip, "--primary-bundle-id", "com.example.sample"} + account);
    ASSERT_TRUE(upload.ok()) << upload;
    const QJsonObject uploaded = kxtest::plistlib::readBytes(upload.out).toObject();
    EXPECT_EQ(uploaded.value("success-message").toString(), "No errors uploading 'Sample.zip'.");
    const QString id = uploaded.value("notarization-upload").toObject().value("RequestUUID").toString();
    ASSERT_FALSE(id.isEmpty());

    const QStringList query = QStringList{"altool", "--notarization-info", id} + account;
    // altool's query counts as a poll just as notarytool's info does: the first is answered "in
    // progress" and the second brings the verdict.
    QJsonObject info = kxtest::plistlib::readBytes(xcrun(query).out).toObject().value("notarization-info").toObject();
    EXPECT_EQ(info.value("Status").toString(), "in progress");
    info = kxtest::plistlib::readBytes(xcrun(query).out).toObject().value("notarization-info").toObject();
    EXPECT_EQ(info.value("Status").toString(), "invalid");
    EXPECT_EQ(info.value("Status Message").toString(), "Package Invalid");
    EXPECT_FALSE(info.contains("LogFileURL"));   // this build names no log address
    admin({"set", "log-base-url", "https://127.0.0.1:8443/logs/"});
    info = kxtest::plistlib::readBytes(xcrun(query).out).toObject().value("notarization-info").toObject();
    // The id is put straight after the base, which therefore has to end with its own slash. The
    // setting also shows for a submission judged before it was made.
    EXPECT_EQ(info.value("LogFileURL").toString(), "https://127.0.0.1:8443/logs/" + id);

    // A literal password is refused rather than taken from the argument list.
    const auto literal = xcrun({"altool", "--notarization-info", id, "--output-format", "xml", "-u", kAppleId, "-p", kPassword});
    EXPECT_EQ(literal.exitCode, 1);
    // Besides refusing, the tool must not repeat the password in what it prints.
    EXPECT_FALSE(literal.out.contains(kPassword));

    // The history and the information as text: fixed columns, keys on their colons.
    const QStringList reference = {"-u", kAppleId, "-p", "@keychain:com.example.kestrix.notary"};
    const auto history = xcrun(QStringList{"altool", "--notarization-history", "0"} + reference);
    ASSERT_TRUE(history.ok()) << history;
    EXPECT_TRUE(history.outText().startsWith("No errors getting notarization history.\n\n   Notarization History - page 0\n"));
    QStringList requests;
    // Data rows are told from headings by length and by the colon at column 13, between hours and
    // minutes: the date takes columns 0 to 9 and the hour 11 and 12. The zone is at 20 to 24, the
    // id at 25 to 61, and the status starts at 63.
    for (const QString& line : history.outText().split('\n'))
        if (line.size() > 71 && line.at(13) == ':')
            requests << line.mid(25, 37).trimmed() + "|" + line.mid(63, 8) + "|" + line.mid(20, 5);
    // "invalid" has seven letters and its column is eight wide, hence the blank kept before the
    // bar. The one row belongs to the one submission of this test.
    EXPECT_EQ(requests, QStringList{id + "|invalid |+0000"});
    EXPECT_FALSE(history.outText().contains("Next page value"));
    const auto text = xcrun(QStringList{"altool", "--notarization-info", id} + reference);
    ASSERT_TRUE(text.ok()) << text;
    EXPECT_TRUE(text.outText().startsWith("No errors getting notarization info.\n\n")) << text.outText().toStdString();
    // The keys are set flush right on their colons: "RequestUUID" has 11 letters after 3 blanks
    // and "LogFileURL" has 10 after 4, so both colons stand at column 14.
    EXPECT_TRUE(text.outText().contains("\n   RequestUUID: " + id + "\n")) << text.outText().toStdString();
    EXPECT_TRUE(text.outText().contains("\n    LogFileURL: https://127.0.0.1:8443/logs/" + id + "\n"));
}

// Checks the provider list in three states: the default provider of an account, providers added to
// it, and refusals where the password is wrong or cannot be found.
TEST_F(NotaryTest, AltoolListsTheAccountsTeamAsItsProviderOnlyForGoodCredentials)
{
    writeXcode(sandbox().root(), "12.5");
    const QString keychain = sandbox().home() + "/Library/Keychains/login.keychain-db";
    ASSERT_EQ(kx::security::GenericPassword::add(keychain, {"good", kAppleId, "Notary", ""}, kPassword), 0);
    // The same account under another service name, with another password. Which of the two is sent
    // depends on the service name after "@keychain:" alone.
    ASSERT_EQ(kx::security::GenericPassword::add(keychain, {"wrong", kAppleId, "Notary", ""}, "abcd-efgh-ijkl-zzzz"), 0);
    const auto listed = [&](const QString& service, const QString& format) {
        return xcrun({"altool", "--list-providers", "-u", kAppleId, "-p", "@keychain:" + service, "--output-format", format});
    };

    const auto accepted = listed("good", "xml");
    ASSERT_EQ(accepted.exitCode, 0) << accepted;
    const QJsonObject answer = kxtest::plistlib::readBytes(accepted.out).toObject();
    EXPECT_EQ(answer.value("success-message").toString(), "Successfully retrieved providers.");
    const QJsonArray providers = answer.value("providers").toArray();
    // An account to which nothing was added still has one provider, whose short name is the team's
    // id.
    ASSERT_EQ(providers.size(), 1);
    const QJsonObject provider = providers.first().toObject();
    EXPECT_EQ(provider.value("ProviderShortname").toString(), kTeam);
    EXPECT_EQ(provider.value("WWDRTeamID").toString(), kTeam);
    EXPECT_EQ(provider.value("PublicID").toString().size(), 36);
    const auto text = listed("good", "normal");
    EXPECT_EQ(text.exitCode, 0) << text;
    EXPECT_TRUE(text.outText().contains(QStringLiteral("\t%1\n").arg(kTeam))) << text;

    // Providers added to the account replace the default one, in their order.
    admin({"add-provider", kAppleId, "Sample Dev Ltd", "SAMPLEDEV"});
    admin({"add-provider", kAppleId, "Other Works Incorporated of Somewhere", "OTHERWORKS"});
    // The refused call stands between the additions and the listing, so the exact list below also
    // shows that it left no provider behind.
    EXPECT_NE(kxtest::runProgram(kxtest::builtProgram("kx-notary"), {"add-provider", "nobody@example.com", "X", "X"}, {}).exitCode, 0);
    const QJsonArray both =
        kxtest::plistlib::readBytes(listed("good", "xml").out).toObject().value("providers").toArray();
    QStringList names;
    // Name, short name and team id are joined in one string, so a single comparison covers the
    // values and their order. The team id stays that of the account for both providers, while the
    // short names differ.
    for (const QJsonValue& entry : both)
        names << entry.toObject().value("ProviderName").toString() + "|" + entry.toObject().value("ProviderShortname").toString() + "|"
                     + entry.toObject().value("WWDRTeamID").toString();
    EXPECT_EQ(names, (QStringList{"Sample Dev Ltd|SAMPLEDEV|" + QString(kTeam),
                                  "Other Works Incorporated of Somewhere|OTHERWORKS|" + QString(kTeam)}));

    struct Case {
        const char* service;
        int code;
    };
    // The first item exists, but the service rejects its password, with the code also seen for
    // wrong credentials elsewhere. For the second there is no such item, and the keychain's own
    // "not found" code is passed on.
    for (const Case& c : {Case{"wrong", -22016}, Case{"missing", -25300}}) {
        SCOPED_TRACE(c.service);
        const auto refused = listed(c.service, "xml");
        EXPECT_EQ(refused.exitCode, 1) << refused;
        const QJsonObject errors = kxtest::plistlib::readBytes(refused.out).toObject();
        EXPECT_EQ(errors.value("product-errors").toArray().first().toObject().value("code").toInt(), c.code) << refused;
        EXPECT_FALSE(errors.contains("providers"));
    }
}

// The four calls depend on their order: the bundle id must be registered before validation passes,
// and a second upload fails because the first was kept.
TEST_F(NotaryTest, AppStorePackageValidatesOnlyWhenRegisteredThenUploadsOnce)
{
    writeXcode(sandbox().root(), "15.0");
    // The App Store takes packages signed with this kind of installer certificate; a Developer ID
    // Installer one is for distribution outside it.
    const QString pkg = package(signedApp("Sample.app"), "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)", "Sample.pkg");
    kxtest::RunOptions environment;
    environment.environment = {QStringLiteral("KESTRIX_APPLE_PASSWORD=") + kPassword};
    const QStringList account = {"-t", "osx", "--output-format", "xml", "-u", kAppleId, "-p", "@env:KESTRIX_APPLE_PASSWORD"};
    // Turns an answer into one number: 0 for a success message with exit status 0, 999 for a
    // success message whose exit status disagrees, and otherwise the code of the first product
    // error.
    auto code = [&](const char* action) {
        const auto result = xcrun(QStringList{"altool", action, "-f", pkg} + account, environment);
        const QJsonObject answer = kxtest::plistlib::readBytes(result.out).toObject();
        if (answer.contains("success-message"))
            return result.exitCode == 0 ? 0 : 999;
        return answer.value("product-errors").toArray().first().toObject().value("code").toInt();
    };
    EXPECT_EQ(code("--validate-app"), 1190);
    admin({"register", kAppleId, "com.example.sample"});
    // Nothing but the registration has changed since the 1190 above. Validation keeps no trace of
    // the package, as the upload after it still counts as the first.
    EXPECT_EQ(code("--validate-app"), 0);
    EXPECT_EQ(code("--upload-app"), 0);
    EXPECT_EQ(code("--upload-app"), -18000);
}

// A signed package goes to the service as it is, without a zip around it, and the ticket is
// stapled to the package file itself.
TEST_F(NotaryTest, DeveloperIdPackageIsNotarizedAndStapled)
{
    const QString pkg = package(signedApp("Sample.app"), "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", "Sample.pkg");
    const QString id = submit(pkg);
    admin({"set", "in-progress-polls", "0"});
    const auto info = xcrun(QStringList{"notarytool", "info", id} + credentials() + QStringList{"--output-format", "json"}, passwordInput());
    EXPECT_EQ(QJsonDocument::fromJson(info.out).object().value("status").toString(), "Accepted") << info;
    // The ticket exists by now but is not yet in the file, so validation fails; this makes the
    // success further down the work of the staple in between.
    EXPECT_EQ(tool("/usr/bin/stapler", {"validate", pkg}).exitCode, 65);
    const auto stapled = tool("/usr/bin/stapler", {"staple", pkg});
    ASSERT_TRUE(stapled.ok()) << stapled;
    EXPECT_TRUE(tool("/usr/bin/stapler", {"validate", pkg}).ok());
    // Still a package the archive readers take.
    const auto listed = kxtest::runProgram("bsdtar", {"-tf", pkg});
    // Stapling changes the package file, so a reader that knows nothing of tickets must still be
    // able to list what the archive holds.
    EXPECT_TRUE(listed.ok() && listed.outText().contains("Distribution")) << listed;
}

// First stores and uses a password in both places, then searches each file that this left behind.
// Without the add and the submission there would be nothing that could have kept it.
TEST_F(NotaryTest, PasswordsAppearInNoFileOfTheServiceOrTheKeychain)
{
    const QString keychain = sandbox().home() + "/Library/Keychains/login.keychain-db";
    ASSERT_EQ(kx::security::GenericPassword::add(keychain, {"svc", kAppleId, "Label", "Comment"}, kPassword), 0);
    // A second item with the same service and account is refused as a duplicate, and the find
    // below still returns the first password, so the refusal overwrote nothing.
    EXPECT_EQ(kx::security::GenericPassword::add(keychain, {"svc", kAppleId, "Label", "Comment"}, "other"), -25299);
    kx::security::GenericPasswordItem item;
    QByteArray password;
    ASSERT_EQ(kx::security::GenericPassword::find(keychain, "svc", kAppleId, item, password), 0);
    EXPECT_EQ(password, kPassword);
    EXPECT_EQ(item.label, "Label");
    EXPECT_EQ(item.comment, "Comment");
    // Service and account must both match: the service exists here, but under another account.
    EXPECT_EQ(kx::security::GenericPassword::find(keychain, "svc", "someone@else", item, password), -25300);
    submit(zipped(signedApp("Sample.app"), "Sample.zip"));

    // The keychain is a folder of files here, so it can be walked just as the service's folder is.
    // Hidden files are asked for by name, since QDir leaves them out otherwise.
    for (const QString& folder : {keychain, serviceFolder()}) {
        QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            EXPECT_FALSE(readFile(path).contains(kPassword)) << path.toStdString();
            if (path.endsWith(".genp") || path.endsWith(".seal")) {
                struct stat info {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
                // st_mode also carries the type of the file; the mask leaves the permission bits,
                // which must allow reading and writing to the owner alone.
                EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
            }
        }
    }
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(serviceFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // A sealed item that was tampered with does not open.
    QDirIterator items(keychain, {"*.genp"}, QDir::Files);
    // There is one item to find, because the duplicate above was refused.
    const QString itemPath = items.next();
    QJsonObject record = QJsonDocument::fromJson(readFile(itemPath)).object();
    // The text is decoded before the change and encoded again after it, so what is damaged is the
    // sealed data and not its base64 form.
    QByteArray sealed = QByteArray::fromBase64(record.value("sealed").toString().toLatin1());
    // One flipped bit is enough: the item must fail to open and not yield a slightly different
    // password. The cast is needed because the XOR gives an int.
    sealed[0] = char(sealed[0] ^ 1);
    record.insert("sealed", QString::fromLatin1(sealed.toBase64()));
    QFile file(itemPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(record).toJson());
    // Closing writes out what QFile has buffered; without it the find below could still read an
    // incomplete file.
    file.close();
    EXPECT_NE(kx::security::GenericPassword::find(keychain, "svc", kAppleId, item, password), 0);
}

// The service's folder holds the user's unreleased builds: one that is a
// link (here to a folder open to everyone, as another user could make), that
// others may write in, or that is another user's (made so by root only) is
// not used, and nothing of the upload lands where it leads; a link planted
// inside it is not followed either.
TEST_F(NotaryTest, AServiceFolderThatIsALinkOpenToOthersOrAnotherUsersIsNotUsed)
{
    // Signed and zipped before the service's folder is touched, so that the refusals below concern
    // the submission alone.
    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    const QString service = serviceFolder();
    const QString real = sandbox().path("real service");
    // Each case starts with the service's name free and its folder lying at "real". A case then
    // puts something at that name, and the end of the loop brings this state back.
    ASSERT_TRUE(QDir().rename(service, real));
    const QString victim = sandbox().path("open to all");
    ASSERT_TRUE(QDir().mkpath(victim));
    // Set explicitly, since the mode that mkpath gives depends on the umask. The folder is empty,
    // so anything found in it later came through a link.
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0777), 0);
    // "make" brings about the bad state, and "said" is the text expected after the folder's path.
    // An ASSERT inside "make" leaves that lambda and not the whole test.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* said;
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"a link", [&] { ASSERT_TRUE(QFile::link(victim, service)); }, "the notary service's folder is a link"},
        {"open to others' writes",
         [&] {
             // The real folder goes back to its name first, so that its mode is the one thing
             // wrong with it; the case after this does the same with the owner.
             ASSERT_TRUE(QDir().rename(real, service));
             ASSERT_EQ(::chmod(QFile::encodeName(service).constData(), 0777), 0);
         },
         "others may write in the notary service's folder"},
        {"another user's",
         [&] {
             ASSERT_TRUE(QDir().rename(real, service));
             ASSERT_EQ(::chown(QFile::encodeName(service).constData(), 65534, 65534), 0);
         },
         "the notary service's folder is another user's", true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0)
            continue;   // only root can give a folder to another user
        SCOPED_TRACE(c.name);
        c.make();
        const auto refused = xcrun(QStringList{"notarytool", "submit", zip} + credentials(), passwordInput());
        EXPECT_FALSE(refused.ok()) << refused;
        EXPECT_TRUE(refused.errText().contains(service + ": " + c.said)) << refused;
        EXPECT_TRUE(QDir(victim).isEmpty());
        // Put back as it was for the next case.
        if (QFileInfo(service).isSymLink()) {
            // Removing a link takes away the link itself and leaves the folder that it leads to.
            ASSERT_TRUE(QFile::remove(service));
        } else {
            // Owner and mode are both put back whichever case it was. For a user who is not root
            // the chown names the ids the folder already has, so it is allowed and changes
            // nothing.
            ASSERT_EQ(::chown(QFile::encodeName(service).constData(), ::geteuid(), ::getegid()), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(service).constData(), 0700), 0);
            ASSERT_TRUE(QDir().rename(service, real));
        }
    }
    ASSERT_TRUE(QDir().rename(real, service));
    // A link in place of its submissions folder leads nowhere either.
    QDir(service + "/submissions").removeRecursively();
    // The folder had to go first, because QFile::link does not replace an existing name. The
    // service's own folder is in order at this point, so it is the link inside it that is refused.
    ASSERT_TRUE(QFile::link(victim, service + "/submissions"));
    const auto stored = xcrun(QStringList{"notarytool", "submit", zip} + credentials(), passwordInput());
    EXPECT_FALSE(stored.ok()) << stored;
    EXPECT_TRUE(QDir(victim).isEmpty());
    ASSERT_TRUE(QFile::remove(service + "/submissions"));
    // With the link gone the service works again and makes its submissions folder anew.
    submit(zip);
}

// What the service keeps in its folder is held as the folder is: a link (to a
// file or folder of the user's elsewhere) or the wrong kind of item at its
// state's, lock's, submissions' or tickets' name is said by every tool,
// naming the place, and never taken for a state not made yet; what the link
// leads to stays as it was.
TEST_F(NotaryTest, ALinkOrAStrangeItemInTheServiceFolderIsSaidAndNotUsed)
{
    // The state in the service's folder must survive all the cases, as each case moves an item
    // aside and back again; the submission at the end relies on it.
    const QString app = signedApp("Sample.app");
    const QString zip = zipped(app, "Sample.zip");
    const QString service = serviceFolder();
    // The file is closed and written out when the QFile goes out of scope, before the lambda
    // returns.
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString victims = sandbox().path("victims");
    ASSERT_TRUE(QDir().mkpath(victims + "/folder"));
    const QString victimFile = victims + "/file.json";
    // Valid JSON, so that a tool which followed the link would not stop at a parse error but would
    // take this for a state.
    writeFile(victimFile, "{\"mine\": true}\n");
    const QString kept = sandbox().path("kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    struct Case {
        const char* name;
        bool link;         // else the other kind of item: a folder for a file, a file for a folder
        const char* said;
    };
    // The item behind a link is of the right kind, file for file and folder for folder, so those
    // rows fail for being a link alone. The later rows use no link but an item of the wrong kind.
    const Case cases[] = {
        {"state.json", true, "is a link, not used"},
        {"lock", true, "is a link, not used"},
        {"submissions", true, "is a link, not used"},
        {"tickets", true, "is a link, not used"},
        {"state.json", false, "is not a plain file, not used"},
        {"submissions", false, "is not a folder, not used"},
    };
    // A command that writes, one that reads and one of another tool. Each is expected to refuse
    // for every row, even where the item is not one it would need for its own work.
    const QList<QStringList> runs = {
        QStringList{"notarytool", "submit", zip} + credentials(),
        QStringList{"notarytool", "history"} + credentials(),
        QStringList{"stapler", "staple", app},
    };
    for (const Case& c : cases) {
        const QString place = service + "/" + c.name;
        const bool isFolder = QByteArray(c.name) == "submissions" || QByteArray(c.name) == "tickets";
        SCOPED_TRACE(std::string(c.name) + (c.link ? " (a link)" : " (another kind)"));
        // Moved aside, so the service's own item comes back after the case.
        const bool had = QFileInfo::exists(place);
        // An item may not have been made yet when its turn comes. "had" remembers this, so that
        // only what was there is brought back.
        if (had) {
            ASSERT_TRUE(QDir().rename(place, kept + "/" + c.name));
        }
        if (c.link) {
            ASSERT_TRUE(QFile::link(isFolder ? victims + "/folder" : victimFile, place));
        } else if (isFolder) {
            writeFile(place, "not a folder\n");
        } else {
            ASSERT_TRUE(QDir().mkpath(place));
        }
        for (const QStringList& arguments : runs) {
            const auto refused = xcrun(arguments, passwordInput());
            EXPECT_FALSE(refused.ok()) << refused;
            EXPECT_TRUE(refused.errText().contains(place + ": " + c.said)) << refused;
        }
        // This local name hides the fixture's admin() for the rest of the loop body. Reading the
        // settings is refused as well, with the same words as the other tools use.
        const auto admin = kxtest::runProgram(kxtest::builtProgram("kx-notary"), {"settings"}, {});
        EXPECT_NE(admin.exitCode, 0) << admin;
        EXPECT_TRUE(admin.errText().contains(place + ": " + c.said)) << admin;
        EXPECT_EQ(readFile(victimFile), "{\"mine\": true}\n");
        EXPECT_TRUE(QDir(victims + "/folder").isEmpty());
        // isDir() follows links, so the second condition is needed: without it a link to a folder
        // would be handed to removeRecursively(), which would work on what it leads to.
        if (QFileInfo(place).isDir() && !QFileInfo(place).isSymLink()) {
            ASSERT_TRUE(QDir(place).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(place));
        }
        if (had) {
            ASSERT_TRUE(QDir().rename(kept + "/" + c.name, place));
        }
    }
    submit(zip);
}

// Runs the service on a folder named by the environment and then on the default one, to show that
// modes are left alone in the first and that settings do not pass between the two.
TEST_F(NotaryTest, ANamedServiceFolderKeepsItsModesAndAnotherStateOfItsOwn)
{
    // An existing folder named by KX_NOTARY_SERVICE is used as it is: the
    // service makes only the folders it creates private.
    const QString shared = sandbox().path("shared-folder");
    QDir().mkpath(shared);
    // Sets 0755 whatever the umask was. The service's default folder has 0700, so tightening this
    // one in the same way would show below.
    QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    sandbox().setEnv("KX_NOTARY_SERVICE", QFile::encodeName(shared));
    admin({"set", "in-progress-polls", "3"});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // One setting to a line, name and value parted by a tab. log-base-url has no value yet, so its
    // tab is followed directly by the newline.
    EXPECT_EQ(admin({"settings"}).outText(), "in-progress-polls\t3\nhistory-page-size\t50\nlog-base-url\t\nfault\tnone\n");
    const auto refused = kxtest::runProgram(kxtest::builtProgram("kx-notary"), {"set", "history-page-size", "0"}, {});
    EXPECT_EQ(refused.exitCode, 1) << "a page holds one request at least";
    admin({"set", "history-page-size", "20"});
    // The newline in front makes the match start at the beginning of a line, and the one behind
    // keeps 20 from matching a longer number.
    EXPECT_TRUE(admin({"settings"}).outText().contains("\nhistory-page-size\t20\n"));
    // The default service, where the fixture's account is, is untouched.
    sandbox().setEnv("KX_NOTARY_SERVICE", std::nullopt);
    // Both settings changed above are back at their defaults, 1 and 50, because the changes were
    // stored in the named folder.
    EXPECT_EQ(admin({"settings"}).outText(), "in-progress-polls\t1\nhistory-page-size\t50\nlog-base-url\t\nfault\tnone\n");
}

} // namespace

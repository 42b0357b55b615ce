// The whole road on the emulated Mac: the sample application signed for
// distribution and zipped, submitted through xcrun to the local notary
// service, polled every 30 seconds on the manual clock, accepted, stapled and
// zipped anew; the stapled application passes spctl. Again under Xcode 12.5,
// where only altool exists, with the password in the child's environment; and
// a defective application ending Invalid with its issues. A recorder in front
// of xcrun keeps each child's /proc/<pid>/cmdline, and no password may appear
// there, in the job's log or in the keychain's and the service's files.

#include "tests/app/progress/jobs/DocumentHost.h"
#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/NotaryRemoteLog.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/ASKeychain.h"
#include "app/submission/history/submissionHistory.h"
#include "app/submission/manual/archiveInfo.h"
#include "app/submission/manual/manuallyAddArchive.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/FileTypes1.h"
#include "shared/document/kestrixDocument.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/shellWithTag.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/appkit/AppKitRuntime.h"

#include "platform/core/Shell.h"

#include "tests/support/UpdateTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace kxtest {
namespace {

// signedZip and the test that signs again after zipping both pass this to codesign's -s, so it has
// to name the application certificate that SetUp puts into the login keychain. The team in
// brackets is the one SetUp registers the account with.
constexpr const char* kDeveloperId = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

// A test builds an archive with signedZip, hands it to the queue with submit, drives the manual
// clock with pollUntilDone, and then judges the files on disk with assessment.
// expectNoPasswordAnywhere comes last, because it looks only at the commands, log lines and files
// that exist by then.
class NotaryEndToEndTest : public NotaryTest {
protected:
    void SetUp() override
    {
        // The service unpacks and judges what it is sent as whoever runs it:
        // every test runs again as an ordinary user, then goes on as root.
        kxtest::ranAgainAsNobody();
        NotaryTest::SetUp();
        const QString roots = m_sandbox.root() + "/System/Library/Keychains/SystemRootCertificates.keychain";
        // QFile::copy makes no folders and does not overwrite, so each keychain folder is made
        // before anything is copied into it.
        QDir().mkpath(roots);
        QFile::copy(fixture("certs/root-ca.pem"), roots + "/root-ca.pem");
        const QString keychain = m_sandbox.home() + "/Library/Keychains/login.keychain-db";
        QDir().mkpath(keychain);
        // The two signing identities need their private keys beside the certificates. The
        // intermediate authorities below come without keys, as they only complete the chain from
        // an identity up to the root.
        for (const QString name : {"developer-id-application", "developer-id-installer"}) {
            QFile::copy(fixture("certs/" + name + ".pem"), keychain + "/" + name + ".pem");
            QFile::copy(fixture("certs/" + name + ".key"), keychain + "/" + name + ".key");
        }
        for (const QString name : {"developer-id-ca", "wwdr-ca"})
            QFile::copy(fixture("certs/" + name + ".pem"), keychain + "/" + name + ".pem");
        // Unlike the intermediates these two come with their keys, since an authority that signs
        // time stamps or tickets needs one. Each has a keychain folder of its own on the system's
        // side, apart from the user's login keychain.
        for (const auto& [folder, name] : {std::pair{"TimestampAuthority.keychain", "tsa"},
                                           std::pair{"NotaryAuthority.keychain", "notary"}}) {
            const QString path = m_sandbox.root() + "/System/Library/Keychains/" + folder;
            QDir().mkpath(path);
            QFile::copy(fixture(QStringLiteral("certs/") + name + ".pem"), path + "/" + name + ".pem");
            QFile::copy(fixture(QStringLiteral("certs/") + name + ".key"), path + "/" + name + ".key");
        }
        // A value left from outside would lead the tools past the sandbox. DEVELOPER_DIR matters
        // most: xcrun prefers it to the selected developer folder, so it would hide the Xcode that
        // installXcode sets up.
        for (const char* name : {"KX_TIMESTAMP_AUTHORITY", "KX_NOTARY_AUTHORITY", "KX_NOTARY_SERVICE", "DEVELOPER_DIR"})
            m_sandbox.setEnv(name, std::nullopt);
        RunOptions input;
        // The password goes in on standard input, ended by a newline as if typed, so that it does
        // not stand among the program's arguments.
        input.input = QByteArray(kPassword) + "\n";
        const auto added = runProgram(builtProgram("kx-notary"), {"add-account", "dev@example.com", "A1B2C3D4E5"}, input);
        ASSERT_TRUE(added.ok()) << added;

        // The account's password in the login keychain, as the account editor keeps it.
        ASKeychain::setStore(nullptr);
        // The item's name has to stay the one uploadByHand passes after "@keychain:", because
        // altool finds the password by that name.
        ASSERT_TRUE(ASKeychain::store().add({"Kestrix-AppleID: Team", "dev@example.com", "Kestrix-AppleID: Team",
                                            ASAccount::kKeychainComment, kPassword}));

        // The real xcrun behind a recorder of each child's command line.
        const QString real = m_sandbox.toolbox() + "/usr/bin/xcrun.real";
        // The real tool needs a name of its own: the recorder takes over /usr/bin/xcrun, and if it
        // called that path it would start itself again without end.
        QFile::link(toolboxSourceDir() + "/usr/bin/xcrun", real);
        // $$ is the script's own process, whose cmdline holds all the arguments separated by NUL
        // bytes, turned into blanks here. The time in nanoseconds gives each call its own file.
        // exec then hands over the streams and the exit code unchanged, and "$@" keeps an argument
        // with blanks, such as "@keychain:Kestrix-AppleID: Team", in one piece.
        m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\n"
                                                "n=$(date +%s%N)\n"
                                                "tr '\\000' ' ' < /proc/$$/cmdline > \"$KX_TEST_NOTARY/cmdline.$n\"\n"
                                                "exec \"" + real.toUtf8() + "\" \"$@\"\n");
    }

    // /Applications/Xcode.app of that version, which the developer folder
    // then names; altool lives only there.
    void installXcode(const QByteArray& versionText)
    {
        // The version decides which tools xcrun finds: with 12.5 there is altool but no
        // notarytool, with 14.3 there are both. The tests therefore set notaryToolStatus to suit
        // the version they install.
        const QString xcode = m_sandbox.root() + "/Applications/Xcode.app/Contents";
        QDir().mkpath(xcode + "/Developer/usr/bin");
        QFile version(xcode + "/version.plist");
        ASSERT_TRUE(version.open(QIODevice::WriteOnly));
        version.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleShortVersionString</key><string>" + versionText + "</string></dict></plist>\n");
    }

    // The AppKit layer and the canvas delegates the GUI tests' windows need.
    static void startGui()
    {
        // The tests that call this end with AppKit::registerServices(nullptr), so the services
        // registered here do not stay behind for the next test in the same process.
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        RadoCanvasDelegates::init();
    }

    // An upload past the queue, as a developer makes it by hand: the request
    // id the service answered with, and all that altool printed.
    struct HandUpload {
        // Stays empty when altool's output has no "RequestUUID = " in it, so a caller has to check
        // it before use.
        QString requestId;
        QString output;
    };
    // The result comes back through a parameter because ASSERT_EQ can only be used in a function
    // returning void. The assertion leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    static void uploadByHand(const QString& zip, HandUpload& upload)
    {
        kx::Shell altool;
        // This call goes through the recorder like those of the queue. It names the keychain item
        // instead of the password, or expectNoPasswordAnywhere would find the password in the
        // recorded line.
        const auto uploaded = altool.run("xcrun", {"altool", "--notarize-app", "-f", zip, "--primary-bundle-id", "com.example.sample",
                                                   "-u", "dev@example.com", "-p", "@keychain:Kestrix-AppleID: Team"});
        // Stored before the assertion, so that the caller still has altool's words when the upload
        // fails.
        upload.output = uploaded.output;
        ASSERT_EQ(uploaded.exitCode, 0) << uploaded.output.toStdString();
        // The match takes everything up to the next white space: "RequestUUID = 2EFE2717-4F44" at
        // the end of a line would give "2EFE2717-4F44".
        upload.requestId = QRegularExpression("RequestUUID = (\\S+)").match(uploaded.output).captured(1);
    }

    // Builds the sample application anew, signs it and returns the path of its zip. The signed
    // application stays in build/, where submit and the package test pick it up. A defective one
    // is validly signed, but without the hardened runtime and with the debugging entitlement, the
    // two issues the rejection test looks for. Failures are EXPECTs, as ASSERT cannot be used in a
    // function that returns a value.
    QString signedZip(const QString& name, bool defective)
    {
        const QString app = m_sandbox.path("build/Sample.app");
        // A test may call this more than once, and nothing of the application signed before, its
        // stapled ticket included, may get into the new one.
        QDir(m_sandbox.path("build")).removeRecursively();
        makeSampleApp(app);
        // -f replaces a signature that is already there. The secure time stamp is one of the
        // things notarization asks of a Developer ID signature, so the defective application has
        // it too and fails only for its intended defects.
        QStringList arguments = {"-f", "-s", kDeveloperId, "--timestamp"};
        if (!defective)
            arguments << "--options" << "runtime";
        kx::Shell codesign;
        // Nested code is signed from the inside out: the application's signature seals that of the
        // framework, the extension and the helper, so signing them after it would break its seal.
        const QStringList nested = {app + "/Contents/Frameworks/Demo.framework/Versions/A",
                                    app + "/Contents/PlugIns/Widget.appex", app + "/Contents/Helpers/sample-tool"};
        auto signedNested = codesign.run("/usr/bin/codesign", arguments + nested);
        EXPECT_EQ(signedNested.exitCode, 0) << signedNested.output.toStdString();
        // The entitlement is added only once the nested code is signed, so it is the application's
        // own signature alone that carries it.
        if (defective) {
            const QString entitlements = m_sandbox.path("debug.entitlements");
            QFile file(entitlements);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
                       "<key>com.apple.security.get-task-allow</key><true/></dict></plist>\n");
            // Closing writes out what is still buffered. codesign is another process and would
            // otherwise find an empty or partial file.
            file.close();
            arguments << "--entitlements" << entitlements;
        }
        const auto signedApp = codesign.run("/usr/bin/codesign", arguments + QStringList{app});
        EXPECT_EQ(signedApp.exitCode, 0) << signedApp.output.toStdString();
        const QString zip = m_sandbox.path(name);
        kx::Shell ditto;
        // With --keepParent the archive's entries start with "Sample.app/" and not with
        // "Contents/". The tests that unpack it, and the issue paths that begin
        // "Sample.zip/Sample.app/", depend on that.
        const auto made = ditto.run("/usr/bin/ditto", {"-c", "-k", "--keepParent", app, zip});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return zip;
    }

    // The source item ties the archive to the application in build/, which is how the job knows
    // what to staple besides the zip. An archive added through the sheet for manual submissions
    // has no such application behind it. The upload may still be running when this returns.
    std::shared_ptr<kxdProgressArchive> submit(const QString& zip)
    {
        auto job = archiveJob(zip);
        auto wrap = std::make_shared<kxdProgressItem>();
        wrap->file = kx::FileItem(m_sandbox.path("build/Sample.app"));
        job->sourceFile = wrap;
        job->setCurrentJob(kxdProgressItem::submit);
        jobs().addItem(job);
        return job;
    }

    // Polls every 30 seconds until the job has left the queue and every
    // employee is done.
    bool pollUntilDone(const std::shared_ptr<kxdProgressArchive>& job, int ticks = 5)
    {
        // The upload runs in real time and not on the manual clock, so it has to end before the
        // clock is moved. A job that failed while uploading has left the queue by then, and the
        // loop below does not run for it.
        if (!runUntil([] { return !workplace::uploader; }))
            return false;
        // Five ticks stand for two and a half minutes on the manual clock. The loop ends sooner
        // when the job leaves the queue, on success as well as on an error, so the caller still
        // has to look at the job's task.
        for (int tick = 0; tick < ticks && jobs().items().contains(job); ++tick) {
            m_clock.advanceMilliseconds(workplace::kCheckingPeriodMs);
            // Each tick starts real child processes. They, and the fetching of a remote log that
            // may follow the verdict, have to end before the next tick, so that one tick brings
            // one complete check.
            if (!runUntil([this] { return jobs().employees().isEmpty() && workplace::remoteLogGetters.isEmpty(); }))
                return false;
        }
        // False also when the ticks ran out with the job still waiting for its verdict.
        return !jobs().items().contains(job) && jobs().employees().isEmpty();
    }

    // Every file under the folder whose bytes hold the password.
    static QStringList filesHoldingPassword(const QString& folder)
    {
        // Hidden and system files have to be asked for, since QDirIterator passes over names that
        // start with a dot otherwise.
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kPassword))
                found.append(file.fileName());
        }
        return found;
    }

    // Call this at the end of a test: it reads the command lines recorded up to now, the raw log,
    // and the files under the keychains, the service's folder and the preferences.
    void expectNoPasswordAnywhere()
    {
        QStringList lines;
        QDirIterator it(answers(), {"cmdline.*"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            lines.append(QString::fromUtf8(file.readAll()));
        }
        // Without this the loop below would also pass when the recorder had written nothing at
        // all.
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
        EXPECT_FALSE(rawLog().contains(kPassword));
        // SetUp did store the password in the login keychain, so this says that it does not stand
        // there as plain bytes.
        EXPECT_TRUE(filesHoldingPassword(m_sandbox.home() + "/Library/Keychains").isEmpty());
        EXPECT_TRUE(filesHoldingPassword(m_sandbox.home() + "/.kx-notary-service").isEmpty());
        EXPECT_TRUE(filesHoldingPassword(m_sandbox.home() + "/Library/Preferences").isEmpty());
    }

    // Read with the sqlite3 program and not through the application's own code, so that it shows
    // what really reached the disk. Each upload is one line, its request id, a bar and the shown
    // name, such as "<id>|Sample.zip    1.0".
    QString receipts()
    {
        const QString database =
            m_sandbox.home() + "/Library/Application Support/com.tarnwell.kestrix4/receiptDatabase.sqlite";
        return runProgram("sqlite3", {database, "SELECT id || '|' || display FROM map;"}).outText();
    }

    // The stapled application out of the zip, as spctl judges it.
    QString assessment(const QString& zip)
    {
        // Emptied first, because a test may judge several archives and a ticket left from the one
        // before would speak for the next.
        const QString out = m_sandbox.path("unpacked");
        QDir(out).removeRecursively();
        kx::Shell ditto;
        EXPECT_EQ(ditto.run("/usr/bin/ditto", {"-x", "-k", zip, out}).exitCode, 0);
        kx::Shell spctl;
        // The output is returned whatever the exit code, since spctl ends with an error for an
        // application it rejects and some tests expect just that.
        return spctl.run("/usr/sbin/spctl", {"-vvv", "--assess", "--type", "exec", out + "/Sample.app"}).output;
    }
};

// The plain road with notarytool. It needs at least two polls, as the service answers the first
// query with "in progress". After the verdict the application is stapled and the zip made anew,
// and only then do the completion actions run.
TEST_F(NotaryEndToEndTest, SignedSampleIsNotarizedStapledAndZippedAnew)
{
    const QString zip = signedZip("Sample.zip", false);
    auto job = submit(zip);
    withCompletionScript(*job);
    ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    EXPECT_TRUE(job->errors.isEmpty()) << logText().toStdString();
    EXPECT_TRUE(job->stapled);
    // Once, with the archive made anew after the staple.
    EXPECT_EQ(completionRuns(), QStringList{zip});
    EXPECT_TRUE(job->submittedViaNotaryTool);
    EXPECT_EQ(job->submissionStatus(), kxdProgressArchive::submitted);
    EXPECT_TRUE(log().contains("Apple Analysis still in progress...")) << "the first query finds it in progress";

    const auto listed = runProgram("unzip", {"-l", zip});
    EXPECT_TRUE(listed.ok());
    // A second reader beside unzip: testzip checks the CRC of each entry and gives None when all
    // are right. The first entry has to be inside Sample.app, which shows that the new zip was
    // packed with its parent folder like the first.
    const auto python = runProgram("python3", {"-c", "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                                      "assert z.testzip() is None\nprint(z.namelist()[0])", zip});
    EXPECT_TRUE(python.ok()) << python.errText().toStdString();
    EXPECT_TRUE(python.outText().startsWith("Sample.app/"));
    const QString verdict = assessment(zip);
    EXPECT_TRUE(verdict.contains("accepted")) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains("source=Notarized Developer ID")) << verdict.toStdString();

    // One upload leaves one line, so its start and its end can be checked apart: the id the job
    // holds, then the name with the version.
    EXPECT_TRUE(receipts().endsWith("|Sample.zip    1.0\n")) << receipts().toStdString();
    EXPECT_TRUE(receipts().startsWith(job->submissionReceipt + "|"));
    expectNoPasswordAnywhere();
}

// The ticket of a notarized zip archive is for the code of the application it
// was made of: the application the user wrapped is stapled where it is, and
// passes spctl there. One changed since it was zipped has other code: the
// service has no ticket for it, and the row says so.
TEST_F(NotaryEndToEndTest, TheWrappedApplicationOnDiskIsStapledToo)
{
    // signedZip builds here each time and submit names the same path as the source, so this is the
    // application the job tries to staple on disk.
    const QString app = m_sandbox.path("build/Sample.app");
    for (const bool changedSinceZipped : {false, true}) {
        SCOPED_TRACE(changedSinceZipped ? "changed since it was zipped" : "as it was zipped");
        const QString zip = signedZip("Sample.zip", false);
        // Signing again without "--options runtime" changes the code directory and with it the
        // hash a ticket is looked up by. The application is still validly signed, but the ticket
        // of the zipped copy no longer fits it.
        if (changedSinceZipped) {
            kx::Shell codesign;
            const auto resigned = codesign.run("/usr/bin/codesign", {"-f", "-s", kDeveloperId, "--timestamp", app});
            ASSERT_EQ(resigned.exitCode, 0) << resigned.output.toStdString();
        }
        // The log goes on growing through both rounds, so only the lines from here on belong to
        // this one.
        const qsizetype logBefore = log().size();
        auto job = submit(zip);
        ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
        const QString lines = log().mid(logBefore).join('\n');
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << lines.toStdString();
        EXPECT_TRUE(job->errors.isEmpty()) << lines.toStdString();
        EXPECT_TRUE(job->stapled);
        EXPECT_TRUE(assessment(zip).contains("source=Notarized Developer ID"));
        // This judges the application where it lies in build/, while assessment above judged the
        // copy unpacked from the zip.
        kx::Shell spctl;
        const auto assessed = spctl.run("/usr/sbin/spctl", {"-vvv", "--assess", "--type", "exec", app});
        kx::Shell stapler;
        const int validated = stapler.run("xcrun", {"stapler", "validate", app}).exitCode;
        const QString label = job->progressLabel();
        if (!changedSinceZipped) {
            EXPECT_EQ(assessed.exitCode, 0) << assessed.output.toStdString();
            EXPECT_TRUE(assessed.output.contains("accepted")) << assessed.output.toStdString();
            EXPECT_TRUE(assessed.output.contains("source=Notarized Developer ID")) << assessed.output.toStdString();
            EXPECT_EQ(validated, 0);
            EXPECT_EQ(job->stapledApplication.nativePath(), app);
            EXPECT_TRUE(job->warnings().isEmpty()) << label.toStdString();
            // The duration may be one word or two, so both "Notarized in 45s." and "Notarized in 1
            // minute." would match. The anchors at both ends make sure that no warning follows.
            EXPECT_TRUE(QRegularExpression("^\u2713 Notarized in \\S+( \\S+)?\\. Stapled Sample\\.zip and Sample\\.app\\.$")
                            .match(label)
                            .hasMatch())
                << label.toStdString();
            EXPECT_TRUE(lines.contains("Stapling the ticket to the application \"" + app + "\"...")) << lines.toStdString();
        } else {
            // Failing to staple the application on disk is a warning and not an error of the job:
            // the checks above still want it completed, without errors and with its zip stapled.
            EXPECT_NE(assessed.exitCode, 0) << assessed.output.toStdString();
            EXPECT_TRUE(assessed.output.contains("source=Unnotarized Developer ID")) << assessed.output.toStdString();
            EXPECT_NE(validated, 0);
            EXPECT_TRUE(job->stapledApplication.isNull());
            // The line break right after the full stop shows that the sentence names the zip alone
            // and that the warning starts on a line of its own.
            EXPECT_TRUE(label.contains(". Stapled Sample.zip.\n")) << label.toStdString();
            EXPECT_TRUE(label.contains("The ticket was stapled to Sample.zip only: stapling Sample.app failed: "
                                       "CloudKit query for Sample.app"))
                << label.toStdString();
            EXPECT_TRUE(label.contains("\"Record not found\". Staple it with Staple Application in its row's action menu."))
                << label.toStdString();
        }
    }
    expectNoPasswordAnywhere();
}

// The same road with altool alone. The account gives its password directly here and not through
// the keychain, so it has to reach the child in its environment, and the recorded command lines
// show that it stays out of the arguments.
TEST_F(NotaryEndToEndTest, UnderXcode12OnlyAltoolServesWithThePasswordInItsEnvironment)
{
    installXcode("12.5");
    // What the launch-time probe finds there.
    kx::Shell probe;
    EXPECT_NE(probe.run("xcrun", {"-find", "notarytool"}).exitCode, 0);
    // The probe at launch does not run in the test, so its result is set by hand: 1 stands for
    // altool, 2 for notarytool.
    workplace::notaryToolStatus = 1;
    m_account->useKeychain = false;
    m_account->appleIDPassword = kPassword;

    const QString zip = signedZip("Sample.zip", false);
    auto job = submit(zip);
    ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    EXPECT_FALSE(job->submittedViaNotaryTool);
    EXPECT_TRUE(assessment(zip).contains("source=Notarized Developer ID"));
    EXPECT_TRUE(logText().contains("via altool.")) << logText().toStdString();
    expectNoPasswordAnywhere();
}

TEST_F(NotaryEndToEndTest, DefectiveAppEndsInvalidWithItsIssues)
{
    const QString zip = signedZip("Sample.zip", true);
    // The bytes are kept so that they can be compared after the rejection. Stapling or zipping
    // anew by mistake would change them.
    QFile original(zip);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    auto job = submit(zip);
    ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
    EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
    ASSERT_EQ(job->errors.size(), 1);
    // The message is the summary of notarytool's log followed by a line for each issue. Both
    // defects that signedZip puts in have to be named, each with its path inside the archive.
    const QString message = job->errors[0]->message;
    EXPECT_EQ(job->errors[0]->code, 4000) << message.toStdString();
    EXPECT_TRUE(message.contains("• The executable does not have the hardened runtime enabled. \"Sample.zip/Sample.app/"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("• The executable requests the com.apple.security.get-task-allow entitlement. "
                                 "\"Sample.zip/Sample.app/Contents/MacOS/"))
        << message.toStdString();
    EXPECT_FALSE(job->stapled);
    // The request id stays in the job's log for the user's enquiries.
    EXPECT_TRUE(logText().contains("given receipt \"" + job->submissionReceipt + "\"")) << logText().toStdString();
    QFile after(zip);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "a rejected archive is left as it was";
    expectNoPasswordAnywhere();
}

// altool's answer carries only the address of the developer log, so the job has to fetch it by
// itself. The test serves the service's own log at that address and looks for its issues in the
// job's log.
TEST_F(NotaryEndToEndTest, AltoolNamesTheLogOfARejectionWhichIsFetchedOverHttps)
{
    installXcode("12.5");
    workplace::notaryToolStatus = 1;
    m_account->useKeychain = false;
    m_account->appleIDPassword = kPassword;
    // The program has to trust the test server's certificate before it fetches anything over
    // HTTPS, or the connection would be refused.
    updatetest::trustTestAuthority();
    updatetest::TestHttpsServer server;
    // Set before the upload, so that the address altool reports is on the test server: the base
    // with the request id behind it.
    const auto set = runProgram(builtProgram("kx-notary"), {"set", "log-base-url", server.url("/logs/")});
    ASSERT_TRUE(set.ok()) << set;

    auto job = submit(signedZip("Sample.zip", true));
    // Only the upload is awaited here and the clock stands still. The request id is then known,
    // but no check has run yet, which leaves time to set up the route that the first verdict will
    // lead to.
    ASSERT_TRUE(runUntil([] { return !workplace::uploader; }));
    const QString id = job->submissionReceipt;
    ASSERT_FALSE(id.isEmpty()) << logText().toStdString();
    // The service's developer log, served where altool says it is.
    QFile developerLog(m_sandbox.home() + "/.kx-notary-service/submissions/" + id + "/log.json");
    ASSERT_TRUE(developerLog.open(QIODevice::ReadOnly));
    server.route(("/logs/" + id).toUtf8(), updatetest::Response{200, {{"Content-Type", "application/json"}}, developerLog.readAll()});

    ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
    EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
    ASSERT_EQ(job->errors.size(), 1);
    // altool's own code for an invalid package. Under notarytool the same defects end with 4000,
    // the status code of the developer log, because there the log itself is turned into the error.
    EXPECT_EQ(job->errors[0]->code, 2);
    EXPECT_EQ(job->errors[0]->message, "Invalid package, see log as to why");
    EXPECT_TRUE(log().contains("Getting Apple's remote log from " + server.url("/logs/" + id))) << logText().toStdString();
    EXPECT_TRUE(logText().contains("The executable does not have the hardened runtime enabled. in Sample.zip/Sample.app/"))
        << logText().toStdString();
    // The log is fetched once, even though the queue may poll several times.
    EXPECT_EQ(server.hits().size(), 1);
    expectNoPasswordAnywhere();
}

// Each row breaks one thing and submits the same archive again. The job has to end in an error,
// never as completed, with the archive byte for byte as it was. Only "record-not-found" gets past
// the submission and fails at the staple.
TEST_F(NotaryEndToEndTest, FaultMatrixHasNoFalseSuccess)
{
    const auto notary = [](const QStringList& arguments) {
        const auto result = runProgram(builtProgram("kx-notary"), arguments);
        EXPECT_TRUE(result.ok()) << result;
    };
    struct Row {
        const char* fault;        // the service's fault setting, or "password" for a wrong one
        int toolStatus;           // 2 notarytool, 1 altool
        // Left at 0 for notarytool, which reports these failures in words. The codes of altool
        // given in the rows also lead to advice, so the error's resolution must not be empty for
        // them.
        qint64 altoolCode;        // Apple's code altool reports (0: not checked)
    };
    const Row rows[] = {
        {"connect-timeout", 2, 0}, {"connect-timeout", 1, -20101}, {"agreement", 2, 0}, {"agreement", 1, 1048},
        {"internal", 2, 0},        {"internal", 1, 1519},          {"password", 2, 0},  {"password", 1, -22016},
        {"record-not-found", 2, 0},
    };
    // Both tools are needed, as the rows switch between them through notaryToolStatus.
    installXcode("14.3");
    const QString zip = signedZip("Sample.zip", false);
    QFile original(zip);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fault) + (row.toolStatus == 2 ? " notarytool" : " altool"));
        // A wrong password is no setting of the service: it works normally in that row, and it is
        // the account that changes. The keychain holds the right password, so it has to be
        // switched off for the wrong one to be used.
        const bool password = QByteArray(row.fault) == "password";
        notary({"set", "fault", password ? "none" : row.fault});
        workplace::notaryToolStatus = row.toolStatus;
        m_account->useKeychain = !password;
        m_account->appleIDPassword = password ? "wrong-pass-word" : "";
        const qsizetype logBefore = log().size();
        auto job = submit(zip);
        ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
        const QString lines = log().mid(logBefore).join('\n');
        EXPECT_EQ(job->currentTask(), kxdProgressItem::error) << lines.toStdString();
        ASSERT_EQ(job->errors.size(), 1) << lines.toStdString();
        EXPECT_FALSE(job->stapled);
        if (row.altoolCode != 0) {
            EXPECT_EQ(job->errors[0]->code, row.altoolCode) << job->errors[0]->message.toStdString();
            EXPECT_FALSE(job->errors[0]->resolution.isEmpty());
        }
        if (QByteArray(row.fault) == "record-not-found") {
            // Accepted, then the ticket is not there yet: the stapler's 65.
            EXPECT_EQ(job->errors[0]->code, 65) << lines.toStdString();
            EXPECT_TRUE(job->errors[0]->message.contains("Record not found")) << job->errors[0]->message.toStdString();
        }
        else
            EXPECT_EQ(job->submissionStatus(), kxdProgressArchive::submissionFailed);
        QFile after(zip);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << "the archive is untouched";
        // The log may speak of success only for a job that ended in an error all the same, as in
        // the last row, where the archive is accepted before stapling fails.
        EXPECT_FALSE(lines.contains("Apple Analysis was successful") && job->currentTask() != kxdProgressItem::error);
    }
    notary({"set", "fault", "none"});
    expectNoPasswordAnywhere();
}

// The history window lists what the service knows of the account. An upload made through the queue
// is shown by the name kept in the receipt database, any other by its bare request id.
TEST_F(NotaryEndToEndTest, TheHistoryNamesUploadsByTheirReceiptAndOthersByTheirId)
{
    startGui();
    installXcode("14.3"); // altool, which the history asks, is there too
    // Uploaded through the queue: its receipt names the archive.
    const QString zip = signedZip("Sample.zip", false);
    // Taken before the upload, so that the date check at the end can tell whether midnight has
    // passed since.
    const QDateTime beforeUpload = QDateTime::currentDateTime();
    auto job = submit(zip);
    ASSERT_TRUE(pollUntilDone(job)) << logText().toStdString();
    ASSERT_EQ(job->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    const QString known = job->submissionReceipt;
    // Uploaded by hand, past the queue: the map does not know it.
    HandUpload upload;
    ASSERT_NO_FATAL_FAILURE(uploadByHand(zip, upload));
    const QString unknown = upload.requestId;
    // The length of a UUID as text: 32 hexadecimal digits and 4 hyphens. An empty id would
    // otherwise show up only later as a puzzling difference in the list.
    ASSERT_EQ(unknown.size(), 36) << upload.output.toStdString();

    // The dates are the service's, on the wall clock: the program's clock reads today.
    m_clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - m_clock.wallMilliseconds());
    submissionHistory* window = submissionHistory::open(m_account);
    const auto held = window->weak_from_this().lock(); // past its close
    // The list is filled from a child process. It is complete only when that has ended and the
    // progress window is gone.
    ASSERT_TRUE(runUntil([window] { return !window->Shell1()->isRunning() && !window->myprogressWindow(); }));
    TWListboxForAqua* list = window->historyList();
    // Each row becomes "status|name|tag". The status has eight characters, so "in progress" reads
    // "in progr" and "success" has a blank behind it. The tag is the full request id, whatever
    // name is shown.
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row)
        rows << list->cell(row, 0) + "|" + list->cell(row, 1) + "|" + list->rowTag(row).toString();
    // Newest first: the hand-made one is still in progress, the other accepted.
    EXPECT_EQ(rows, (QStringList{"in progr|" + unknown + "|" + unknown, "success |Sample.zip    1.0|" + known}))
        << rows.join("\n").toStdString();
    // Dated today, unless midnight came between the upload and now.
    const QString date = list->cell(1, 2);
    if (beforeUpload.date() == QDateTime::fromMSecsSinceEpoch(m_clock.wallMilliseconds()).date())
        EXPECT_TRUE(date.startsWith("Today at ")) << date.toStdString();
    else
        EXPECT_TRUE(date.startsWith("Today at ") || date.startsWith("Yesterday at ")) << date.toStdString();
    window->Close();
    runUntil([window] { return window->isClosed(); }, 5000);
    AppKit::registerServices(nullptr);
    expectNoPasswordAnywhere();
}

// The same zip goes through the sheet twice. The upload comes first because it leaves the zip
// without a ticket, while the round with a receipt ends with it stapled. The other way round, the
// upload would start from a zip that is already stapled.
TEST_F(NotaryEndToEndTest, AZipSubmittedByHandIsAcceptedAndWithAReceiptCheckedAndStapled)
{
    startGui();
    FileTypes1::start();
    installXcode("14.3");
    // The sheet's selector finds the account by this ID in the list of all accounts, so both have
    // to be set before the sheet is made.
    m_account->ID = "account-1";
    ASAccount::allAccounts = {m_account};
    const QString zip = signedZip("Sample.zip", false);
    for (const bool receipt : {false, true}) {
        SCOPED_TRACE(receipt ? "with a receipt" : "uploaded");
        QString given;
        if (receipt) {
            // Uploaded earlier, elsewhere: the sheet is given its request id.
            HandUpload upload;
            ASSERT_NO_FATAL_FAILURE(uploadByHand(zip, upload));
            given = upload.requestId;
        }
        auto host = std::make_shared<DocumentHost>();
        host->setBounds(100, 100, 800, 662);
        host->Show();
        auto sheet = manuallyAddArchive::make();
        QStringList applications;
        // Registered before showForFile, which does not return until the sheet is closed. All that
        // a user would do in the sheet therefore happens in here, and the results are looked at
        // afterwards.
        interaction().whenModal([&](QWidget*) {
            // The sheet examines the archive in the background. Its applications and its fields
            // can be used only when that shell is gone and the progress group is hidden, for which
            // up to 20 seconds are given.
            runUntil([&] { return sheet->archive && !sheet->archive->callBackShell() && !sheet->groupProgress().visible(); }, 20000);
            for (const auto& app : sheet->archive->applications)
                applications << app->displayName + " " + app->identifier;
            sheet->accountSelector().selectAccountViaID(m_account->ID);
            sheet->updateSendButton();
            if (receipt) {
                sheet->hasReceipt().setValue(true);
                sheet->uploadReceipt().setText(given);
            }
            EXPECT_TRUE(sheet->submitButton().enabled());
            sheet->submitButton_Action(sheet->submitButton());
        });
        sheet->showForFile(kx::FileItem(zip), *host);
        EXPECT_EQ(applications, QStringList{"Sample com.example.sample"});
        ASSERT_EQ(host->rows.size(), 1u);
        auto record = std::dynamic_pointer_cast<kxdProgressArchive>(host->rows.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->channel, 1u);
        // The receipt decides where the job begins: with one there is nothing left to upload and
        // it starts with the status check.
        EXPECT_EQ(record->currentJob(), receipt ? kxdProgressItem::checkStatus : kxdProgressItem::submit);
        // The record was added to the document made for this test. It gets the harness's row,
        // whose host keeps the log that log() and logText() read.
        record->setRow(m_row);
        jobs().addItem(record);
        ASSERT_TRUE(pollUntilDone(record)) << logText().toStdString();
        EXPECT_EQ(record->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_TRUE(record->errors.isEmpty()) << logText().toStdString();
        if (receipt) {
            // A status check ends with the ticket stapled.
            EXPECT_EQ(record->submissionReceipt, given);
            EXPECT_TRUE(record->stapled) << logText().toStdString();
            EXPECT_TRUE(assessment(zip).contains("source=Notarized Developer ID"));
        } else {
            // A submission with no processed application behind it ends once
            // accepted: there is no bundle of ours to staple, and the zip stays as it was.
            EXPECT_FALSE(record->stapled);
            EXPECT_TRUE(logText().contains("Apple Analysis was successful")) << logText().toStdString();
            EXPECT_TRUE(receipts().contains(record->submissionReceipt + "|")) << receipts().toStdString();
            EXPECT_FALSE(assessment(zip).contains("source=Notarized Developer ID"));
        }
        host->Close();
    }
    // The list is static and outlives the test, so the account must not stay in it for the next
    // one.
    ASAccount::allAccounts.clear();
    AppKit::registerServices(nullptr);
    expectNoPasswordAnywhere();
}

// Two packages of the same application that differ in the certificate they are signed with. The
// sheet has to tell the channel from that: 1 is sent for notarization, 2 is validated and uploaded
// to the App Store.
TEST_F(NotaryEndToEndTest, PackagesSubmittedByHandAreNotarizedOrUploadedByTheirSigningChannel)
{
    startGui();
    FileTypes1::start();
    installXcode("14.3");
    const QString keychain = m_sandbox.home() + "/Library/Keychains/login.keychain-db";
    // Only this test needs the App Store identity, so SetUp does not install it. productbuild
    // needs the key as well as the certificate to sign.
    for (const char* extension : {".pem", ".key"})
        QFile::copy(fixture(QStringLiteral("certs/mac-installer-distribution") + extension),
                    keychain + "/mac-installer-distribution" + extension);
    // An upload to the App Store needs its bundle identifier registered with the service first.
    // Notarization in the other tests works without it.
    const auto registered = runProgram(builtProgram("kx-notary"), {"register", "dev@example.com", "com.example.sample"});
    ASSERT_TRUE(registered.ok()) << registered;
    m_account->ID = "account-1";
    ASAccount::allAccounts = {m_account};
    signedZip("Unused.zip", false); // leaves the signed application in build/
    const struct {
        const char* name;
        const char* identity;
        quint64 channel;
        const char* logged;
    } cases[] = {
        {"Developer ID", "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", 1, "Apple Analysis was successful"},
        {"App Store", "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)", 2, "Submitting package to Apple Store.pkg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each channel has a file name of its own, Sample.pkg or Store.pkg, and the log line
        // expected of the second one contains it.
        const QString pkg = m_sandbox.path(QStringLiteral("%1.pkg").arg(c.channel == 1 ? "Sample" : "Store"));
        kx::Shell productbuild;
        const auto built = productbuild.run("/usr/bin/productbuild", {"--component", m_sandbox.path("build/Sample.app"), "/Applications",
                                                                     "--sign", c.identity, pkg});
        ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
        auto host = std::make_shared<DocumentHost>();
        host->setBounds(100, 100, 800, 662);
        host->Show();
        auto sheet = manuallyAddArchive::make();
        // Starts as false, so the check after the sheet also fails if the handler never ran.
        bool manualFields = false;
        interaction().whenModal([&](QWidget*) {
            runUntil([&] { return sheet->archive && !sheet->archive->callBackShell() && !sheet->groupProgress().visible(); }, 20000);
            // A package lists no applications: identifier and version are typed.
            manualFields = sheet->groupManualAppInfo().visible();
            sheet->bundleIdentifierComboBox().setText("com.example.sample");
            sheet->bundleVersionField().setText("1.0");
            sheet->accountSelector().selectAccountViaID(m_account->ID);
            sheet->updateSendButton();
            EXPECT_TRUE(sheet->submitButton().enabled());
            sheet->submitButton_Action(sheet->submitButton());
        });
        sheet->showForFile(kx::FileItem(pkg), *host);
        EXPECT_TRUE(manualFields);
        ASSERT_EQ(host->rows.size(), 1u);
        auto record = std::dynamic_pointer_cast<kxdProgressArchive>(host->rows.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->channel, c.channel);
        EXPECT_EQ(record->bundleIdentifier, "com.example.sample");
        // Taken before the job is queued, so that the lines looked at below include its very first
        // ones.
        const qsizetype before = log().size();
        record->setRow(m_row);
        jobs().addItem(record);
        ASSERT_TRUE(pollUntilDone(record)) << logText().toStdString();
        const QString lines = log().mid(before).join('\n');
        EXPECT_EQ(record->currentTask(), kxdProgressItem::completed) << lines.toStdString();
        EXPECT_TRUE(record->errors.isEmpty()) << lines.toStdString();
        EXPECT_TRUE(lines.contains(c.logged)) << lines.toStdString();
        if (c.channel == 2) {
            // Validated first, then uploaded once: the service refuses a second upload.
            EXPECT_TRUE(lines.contains("Validating package with Apple")) << lines.toStdString();
            // Sent past the queue with the same build number. The service's refusal shows that the
            // job's upload really arrived, and -18000 is the code whose advice is to increase the
            // build number.
            kx::Shell altool;
            const auto again = altool.run("xcrun", {"altool", "--upload-app", "-f", pkg, "-t", "osx", "-u", "dev@example.com", "-p",
                                                    "@keychain:Kestrix-AppleID: Team"});
            EXPECT_NE(again.exitCode, 0) << again.output.toStdString();
            EXPECT_TRUE(again.output.contains("(-18000)")) << again.output.toStdString();
        }
        host->Close();
        if (c.channel == 1) {
            // Stapled now, the package is refused when it comes again.
            kx::Shell stapler;
            // The job ended once the package was accepted, without stapling it, so the ticket is
            // attached by hand here.
            const auto stapled = stapler.run("xcrun", {"stapler", "staple", pkg});
            ASSERT_EQ(stapled.exitCode, 0) << stapled.output.toStdString();
            auto again = std::make_shared<DocumentHost>();
            again->Show();
            auto second = manuallyAddArchive::make();
            QString shown;
            // Starts as true, so that only the sheet itself, by hiding its submit group, can turn
            // it to false.
            bool sendable = true;
            interaction().whenModal([&](QWidget*) {
                runUntil([&] { return second->archive && !second->archive->callBackShell() && !second->groupProgress().visible(); }, 20000);
                shown = second->errorMessage().text();
                sendable = second->groupSubmit().visible();
                // Nothing can be submitted here, so the handler has to close the sheet itself for
                // showForFile to return.
                second->Close();
            });
            second->showForFile(kx::FileItem(pkg), *again);
            EXPECT_EQ(shown, "There's no need to Notarize \"Sample.pkg\".\n\nIt has already been Notarized and stapled.\n");
            EXPECT_FALSE(sendable);
            EXPECT_TRUE(again->rows.empty());
            again->Close();
        }
    }
    ASAccount::allAccounts.clear();
    AppKit::registerServices(nullptr);
    expectNoPasswordAnywhere();
}

} // namespace
} // namespace kxtest

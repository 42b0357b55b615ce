// The submission row: the signing and packing verdicts restated, the account
// (made in the shared account list, its password in the login keychain, as
// the account editor stores it), the password's form, Apple's answer through
// xcrun altool on the local notary service (its account made with kx-notary)
// and the automatic-submission note. Scripted altool stand-ins give the
// answers the service does not, and a recording one shows what the child got.
#include "tests/app/document/preflight/SigningFixture.h"

#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/ASKeychain.h"


#include "tests/support/Program.h"

#include <QElapsedTimer>
#include <QThread>

#include <signal.h>

#include <thread>

namespace {

using kxtest::SigningFixture;

const QString kAppleID = QStringLiteral("dev@example.com");
// Nineteen characters with hyphens at positions 4, 9 and 14, counted from 0, which is the form
// checkSubmissionPassword accepts.
const QString kPassword = QStringLiteral("abcd-efgh-ijkl-mnop");
const QString kTeam = QStringLiteral("A1B2C3D4E5");

// The lines of a run keep one order: signing, packing, account, and last the note on automatic
// submission if there is one.
const QString kSigningOkay = "appendWithCheck: Application code signing appears to be okay @6 [checkSubmission]";
const QString kPackingOkay = "appendWithCheck: Packing settings seem to be good @6 [checkSubmission]";
const QString kAccountOkay = "appendWithCheck: Account username and password appear to be valid @6 [checkSubmission]";
const QString kNoAutoSubmit = "error: Auto submission to Apple is disabled; Each archive needs to be manually "
                              "submitted after creation, or enable \"Auto-Submit\" on the \"Packing\" pane. @1 "
                              "[checkSubmission]";

// The password helper made callable.
class SubmissionThread : public kxtest::CheckedThread {
public:
    using kx4CheckingThread::checkSubmissionPassword;
    using kx4CheckingThread::submissionAccount;
};

// SetUp builds a document and an account that pass every test of the row, so a test changes one
// thing and looks for one different line. The thread takes its copy of the account when
// renewSubmission() builds it, so changes to the document or account come before that call. The
// password is read from the keychain during the run.
class SubmissionCheck : public SigningFixture {
protected:
    void SetUp() override
    {
        SigningFixture::SetUp();
        // The account list is static and shared by the tests of the process, so it is reset here
        // and again in TearDown.
        ASAccount::resetForTesting();
        ASKeychain::setStore(nullptr);
        // mkpath creates the last component too, so login.keychain-db is itself a directory here.
        QDir().mkpath(m_sandbox.home() + "/Library/Keychains/login.keychain-db");
        // altool ships only inside Xcode.
        const QString xcode = m_sandbox.root() + "/Applications/Xcode.app";
        // xcrun has to find this bundle before it can start altool. Removing it is how
        // WithoutXcodeXcrunAnswers72 gets its error.
        QDir().mkpath(xcode + "/Contents/Developer/usr/bin");
        writePlist(xcode + "/Contents/version.plist", "{'CFBundleShortVersionString': '12.5'}");
        // The notary gets the same name and password that go into the keychain below, so an
        // unchanged fixture is accepted.
        notaryAccount(kAppleID, kPassword);

        m_account = ASAccount::newBlank();
        m_account->name = QStringLiteral("sample dev");
        m_account->appleID = kAppleID;
        ASAccount::allAccounts = {m_account};
        // The keychain item carries the account's appleID, so it is written after that field is
        // set.
        storePassword(kPassword);

        setSource(sampleApp());
        document->setChannel(1);
        document->codesigning()->setHardenRuntime(1);
        document->packing()->setMakeZipFile(true);
        document->submission()->setAppleAccountID(m_account->ID);
        // The value matches channel 1, which keeps the note on automatic submission out of tests
        // that are not about it.
        document->submission()->setAutoSubmit(1);
        renewSubmission();
    }
    void TearDown() override
    {
        ASAccount::resetForTesting();
        SigningFixture::TearDown();
    }

    // A new thread whose earlier rows found signing and packing in order.
    void renewSubmission()
    {
        // The new thread replaces the one from the base fixture, and submissionThread() relies on
        // this type for its unchecked cast.
        thread = std::make_shared<SubmissionThread>();
        records.clear();
        raised.clear();
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate, thread.get(),
                         [this](const kx::Dictionary& record) { records << record; });
        relink();
        // The row is run alone here, so the verdicts that the signing and packing rows would have
        // left are set by hand. A test that wants a failed verdict must overwrite them after this
        // call.
        thread->codesignAppSeemsOkay = true;
        thread->codesignPKGSeemsOkay = true;
    }
    SubmissionThread& submissionThread() { return static_cast<SubmissionThread&>(*thread); }

    void runCheck()
    {
        check([](kxtest::CheckedThread& t) { t.checkSubmission(); });
        // The run is expected to end without an exception. EXPECT rather than ASSERT lets the
        // caller still compare the lines and show them.
        EXPECT_EQ(raised, "");
    }

    static void notaryAccount(const QString& appleID, const QString& password)
    {
        kxtest::RunOptions options;
        // The password goes in through standard input, ended by a newline, and so stays out of the
        // argument list of kx-notary.
        options.input = password.toUtf8() + "\n";
        const auto added =
            kxtest::runProgram(kxtest::builtProgram("kx-notary"), {"add-account", appleID, kTeam}, options);
        ASSERT_TRUE(added.ok()) << added;
    }

    // The account's keychain item, as the account editor writes it.
    void storePassword(const QString& password)
    {
        // Any earlier item is removed first, so that a loop over several passwords leaves just the
        // latest one to be found.
        removePassword();
        const auto added = ASKeychain::store().add({m_account->keychainIdentifier(), m_account->appleID, "Kestrix",
                                                    ASAccount::kKeychainComment, password});
        ASSERT_TRUE(added.has_value());
    }

    // Through the store, as the account editor removes it: the store names
    // no account, so the service's item must go whatever its account.
    void removePassword()
    {
        (void)ASKeychain::store().remove(m_account->keychainIdentifier());
        // The result of the removal is ignored because there may have been nothing to remove. What
        // counts is that a lookup now finds no item.
        EXPECT_FALSE(ASKeychain::store().find(m_account->keychainIdentifier()).has_value());
    }

    // altool replaced by a script; `body` runs after it kept its command line.
    QString scriptAltool(const QByteArray& body)
    {
        m_calls = m_sandbox.path("altool-cmdline");
        // In bash $$ is the script's own process number, and /proc/$$/cmdline holds its arguments,
        // each ended by a NUL. Both writes append, with a newline after each call, so several
        // calls stay apart in one file. An argument that itself held a newline would be read back
        // as two calls.
        return m_sandbox.replaceTool("/usr/bin/altool", "#!/bin/bash\ncat /proc/$$/cmdline >> '" + m_calls.toUtf8()
                                                            + "'\nprintf '\\n' >> '" + m_calls.toUtf8() + "'\n" + body
                                                            + "\n");
    }
    // Each call's arguments as the kernel held them (the script's own path first).
    QList<QStringList> altoolCalls() const
    {
        QFile file(m_calls);
        QList<QStringList> calls;
        // No file means that the script was not started, and the empty list is the answer a test
        // compares with.
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // For the bytes bash NUL script NUL -u NUL the split gives "bash", "script", "-u" and
            // an empty text. removeLast() drops the empty one and mid(2) the first two, leaving
            // "-u".
            QStringList call;
            for (const QByteArray& argument : line.split('\0'))
                call << QString::fromUtf8(argument);
            call.removeLast();   // after the last NUL
            calls << call.mid(2);   // without bash and the script
        }
        return calls;
    }

    // The code is the tool's exit status as text. The reason is placed between the quotes as it
    // stands, including a trailing newline if the tool printed one.
    static QString failed(const QString& code, const QString& reason)
    {
        return "error: Failed to validate username and password; " + code + " \"" + reason
             + "\" , please select \"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then click on "
               "the \"Edit\" button next to \"sample dev\" and check the settings. @5 [checkSubmission]";
    }

    // The shared list holds this same object, so an edit made through this pointer is an edit of
    // the shared account.
    std::shared_ptr<ASAccount> m_account;
    // Empty until scriptAltool() is called; altoolCalls() then cannot open a file and reports no
    // calls.
    QString m_calls;
};

TEST_F(SubmissionCheck, SigningAndPackingVerdictsAreRestated)
{
    struct Case {
        const char* name;
        quint64 channel;
        bool signingOkay;
        quint64 hardened;
        bool zip;
        bool packingOkay;
        QStringList expected;
    };
    const QString signingProblem = "error: Application code signing appears to have a problem; Please check and "
                                   "correct any errors with the \"Code signing\" section. @5 [checkSubmission]";
    const QString notHardened = "error: Hardened Runtime is disabled; Please select \"Hardened\" from the left hand "
                                "sidebar before trying again. @5 [checkSubmission]";
    const QString noArchive = "error: Submission to Apple requires the application be sent via an archive; Please "
                              "click on \"Packing\" in the sidebar and select either \"Zip File\", \"Installer\" or "
                              "\"DMG File\" in the \"Packing\" section. @5 [checkSubmission]";
    const QString packingProblem = "error: Packing appears to have a problem; Please check and correct any errors "
                                   "with the \"Packing\" section of the \"Results\". @5 [checkSubmission]";
    // The rows also fix which message wins. With signing failed and hardened at 0, just the
    // signing problem is reported; with no archive and packing failed, just the missing archive.
    // Channel 1 with hardened 2 counts as disabled, and channel 2 does not ask for it.
    const QList<Case> cases = {
        {"all in order", 1, true, 1, true, true, {kSigningOkay, kPackingOkay, kAccountOkay}},
        {"website without the hardened runtime", 1, true, 2, true, true, {notHardened, kPackingOkay, kAccountOkay}},
        {"store without the hardened runtime", 2, true, 0, true, true, {kSigningOkay, kPackingOkay, kAccountOkay}},
        {"signing failed", 1, false, 0, true, true, {signingProblem, kPackingOkay, kAccountOkay}},
        {"no archive", 1, true, 1, false, false, {kSigningOkay, noArchive, kAccountOkay}},
        {"packing failed", 1, true, 1, true, false, {kSigningOkay, packingProblem, kAccountOkay}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->setChannel(c.channel);
        document->codesigning()->setHardenRuntime(c.hardened);
        document->packing()->setMakeZipFile(c.zip);
        // Giving the channel's own value enables automatic submission for that channel, so the
        // note does not appear in these rows.
        document->submission()->setAutoSubmit(c.channel);
        renewSubmission();
        // Set after renewSubmission(), which has just put both flags to true.
        thread->codesignAppSeemsOkay = c.signingOkay;
        thread->codesignPKGSeemsOkay = c.packingOkay;
        runCheck();
        EXPECT_EQ(posted(), c.expected);
    }
}

TEST_F(SubmissionCheck, AutomaticSubmissionNeedsTheChannelsBit)
{
    struct Case {
        quint64 channel;
        quint64 autoSubmit;
        bool note;
    };
    // The note is absent when autoSubmit contains the channel's bit. 3 is 1 + 2 and covers channel
    // 1, but 3 & 8 is 0, so channel 8 gets the note.
    for (const Case& c : {Case{1, 1, false}, Case{1, 3, false}, Case{1, 2, true}, Case{1, 0, true}, Case{2, 1, true},
                          Case{8, 8, false}, Case{8, 3, true}}) {
        SCOPED_TRACE(QString("channel %1, autoSubmit %2").arg(c.channel).arg(c.autoSubmit).toStdString());
        document->setChannel(c.channel);
        document->submission()->setAutoSubmit(c.autoSubmit);
        renewSubmission();
        runCheck();
        // On a string list endsWith() compares the last entry, so this also checks that the note
        // comes after the other lines.
        EXPECT_EQ(posted().endsWith(kNoAutoSubmit), c.note) << posted().join('\n').toStdString();
    }
}

TEST_F(SubmissionCheck, PasswordForms)
{
    const QString correct = ", please select \"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then "
                            "click on the \"Edit\" button next to \"Anna <account/>\" and enter in the App-Specific "
                            "password.";
    const QString spaces = "This password contains extra spaces at the end or beginning";
    const QString blank = "The account password is blank";
    const QString form = "The entered password does not appear to be an \"App-Specific password\"";
    struct Case {
        QString password;
        QString problem;   // empty: accepted
        // Level 5 for outer white space or a blank password, 4 for a wrong form. It also decides
        // which of the two titles is expected.
        int level;
    };
    // An accepted password has 19 characters with hyphens at 4, 9 and 14 and nowhere else:
    // "abcd-efgh-ijkl-mn-p" has the length but a fourth hyphen at 17. White space at the ends is
    // tested before the form, so a password of 20 characters with a trailing blank reports the
    // blank. "my secret password!" has 19 characters and inner blanks, and so fails on form.
    const QList<Case> cases = {
        {"abcd-efgh-ijkl-mnop", "", 0},
        {"ABCD-1234-!@#$-%^&*", "", 0},   // only the hyphens are tested
        {"abcd-efgh-ijkl-mnop ", spaces, 5},
        {" abcd-efgh-ijkl-mnop", spaces, 5},
        {"\tabcd-efgh-ijkl-mnop", spaces, 5},
        {"", blank, 5},
        {"abcd-efgh-ijkl-mno", form, 4},
        {"abcd-efgh-ijkl-mnopq", form, 4},
        {"abcd-efgh-ijkl-mn-p", form, 4},
        {"abcde-fgh-ijkl-mnop", form, 4},
        {"abcdefghijklmnopqrs", form, 4},
        {"abcd--efgh-ijkl-mno", form, 4},
        {"my secret password!", form, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        renewSubmission();
        bool accepted = false;
        // The helper is called directly with a made-up account name, so neither the shared account
        // nor the keychain plays a part.
        check([&](kxtest::CheckedThread&) {
            accepted = submissionThread().checkSubmissionPassword(c.password, "Anna <account/>");
        });
        EXPECT_EQ(accepted, c.problem.isEmpty());
        // An accepted password leaves no line at all; the row's own passed line is written
        // elsewhere.
        if (c.problem.isEmpty()) {
            EXPECT_EQ(posted(), QStringList());
            continue;
        }
        // The name replaces the token once; the token inside the name stays.
        QString explanation = c.problem + correct;
        EXPECT_EQ(posted(), QStringList{"error: " + QString(c.level == 5 ? "Submission Account Error"
                                                                         : "Submission Account Warning")
                                        + "; " + explanation + " @" + QString::number(c.level)
                                        + " [checkSubmissionPassword]"});
    }
}

TEST_F(SubmissionCheck, AccountProblemsSkipTheToolButNotTheNote)
{
    // The recording script is here for its call file: one call in any of the cases would leave an
    // entry for the last assertion to find.
    scriptAltool("echo should not run; exit 0");
    const QString required = "error: Submission account required; Please select or add a Submission account, by "
                             "clicking on \"Packing\" in the sidebar, scrolling down to \"Submit to Apple\" and "
                             "selecting an option from the menu next to \"Developer Account\". @5 [checkSubmission]";
    struct Case {
        const char* name;
        // A null text stands for the fixture's own account, whereas "" is empty but not null and
        // reaches the document as a blank ID. The password field tells null from empty in the same
        // way.
        QString accountID;
        QString password;    // null: no keychain item
        QString expected;
    };
    const QList<Case> cases = {
        {"blank id", "", kPassword, required},
        {"spaces as id", "  ", kPassword, required},
        {"unknown id", "no-such-account", kPassword, required},
        {"no keychain item", QString(), QString(),
         "error: Unable to check account password; An error occurred while trying to read the password from the "
         "keychain \"Kestrix-AppleID: SampleDev\", \"The specified item could not be found in the keychain.\". @5 "
         "[checkSubmission]"},
        {"a trailing space", QString(), kPassword + " ",
         "error: Submission Account Error; This password contains extra spaces at the end or beginning, please select "
         "\"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then click on the \"Edit\" button next to "
         "\"sample dev\" and enter in the App-Specific password. @5 [checkSubmissionPassword]"},
        {"18 characters", QString(), "abcd-efgh-ijkl-mno",
         "error: Submission Account Warning; The entered password does not appear to be an \"App-Specific password\", "
         "please select \"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then click on the \"Edit\" "
         "button next to \"sample dev\" and enter in the App-Specific password. @4 [checkSubmissionPassword]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->submission()->setAppleAccountID(c.accountID.isNull() ? m_account->ID : c.accountID);
        // With automatic submission off, the note is due in each case, which shows that an account
        // error does not end the row early.
        document->submission()->setAutoSubmit(0);
        if (c.password.isNull())
            removePassword();
        else
            storePassword(c.password);
        renewSubmission();
        runCheck();
        // The two verdicts stand in front of the account error, so a bad account does not suppress
        // them either.
        EXPECT_EQ(posted(), (QStringList{kSigningOkay, kPackingOkay, c.expected, kNoAutoSubmit}));
    }
    // Placed after the loop, so it covers the cases together.
    EXPECT_EQ(altoolCalls(), QList<QStringList>());
}

TEST_F(SubmissionCheck, ToolAnswersBecomeTheReason)
{
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
                        "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
    struct Case {
        const char* name;
        QByteArray script;   // empty: the stand-in itself
        QString password;
        QString expected;
    };
    // The refused password has the right form, since otherwise the form test would stop the run
    // before the tool. In the known error, the word printed before the XML must be skipped by the
    // reader. Without a property list, the text from standard error becomes the reason.
    const QList<Case> cases = {
        {"the service accepts", "", kPassword, kAccountOkay},
        {"the service refuses", "", "zzzz-efgh-ijkl-mnop",
         failed("1", "Your Apple ID or password was entered incorrectly.")},
        {"a known error", "echo 'Starting'; cat <<'EOF'\n" + xml.toUtf8()
                              + "<dict><key>product-errors</key><array><dict><key>code</key><integer>1048</integer>"
                                "<key>message</key><string>A required agreement is missing.</string></dict></array>"
                                "</dict></plist>\nEOF\nexit 1",
         kPassword, failed("1", "A required agreement is missing.")},
        {"an answer the reader does not know", "cat <<'EOF'\n" + xml.toUtf8()
                                                   + "<dict><key>os-version</key><string>14.5</string></dict></plist>"
                                                     "\nEOF\nexit 2",
         kPassword, failed("2", "Unable to process the result, please see the log")},
        {"no property list", "echo 'Segmentation fault' >&2; exit 139", kPassword,
         failed("139", "Segmentation fault\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing in the loop puts the former altool back, so cases with an empty script must come
        // before those that bring their own.
        if (!c.script.isEmpty())
            scriptAltool(c.script);
        storePassword(c.password);
        renewSubmission();
        runCheck();
        EXPECT_EQ(posted(), (QStringList{kSigningOkay, kPackingOkay, c.expected}));
    }
}

TEST_F(SubmissionCheck, WithoutXcodeXcrunAnswers72)
{
    // The whole bundle goes, not just the tool. The password and account stay valid, so the error
    // has to come from xcrun, whose status 72 is quoted in the line.
    QDir(m_sandbox.root() + "/Applications/Xcode.app").removeRecursively();
    runCheck();
    EXPECT_EQ(posted(),
              (QStringList{kSigningOkay, kPackingOkay,
                           failed("72", "Xcode tools are not configured correctly. Please open Xcode, select "
                                        "\"Preferences\" from the \"Xcode\" menu. Select \"Locations\" from the "
                                        "toolbar, and choose a version from the menu next to \"Command Line "
                                        "Tools\".")}));
}

TEST_F(SubmissionCheck, NoPasswordReachesAnArgumentListOrARecord)
{
    // A user name that a shell would split and expand stays one argument.
    const QString oddID = QStringLiteral("dev $(touch pwned); x@example.com");
    // The notary must know the odd name as well, or the run would end in a refusal instead of the
    // passed line.
    notaryAccount(oddID, kPassword);
    m_account->appleID = oddID;
    storePassword(kPassword);
    const QString real = kxtest::toolboxSourceDir() + "/usr/bin/altool";
    scriptAltool("exec '" + real.toUtf8() + "' \"$@\"");
    renewSubmission();
    runCheck();
    EXPECT_EQ(posted(), (QStringList{kSigningOkay, kPackingOkay, kAccountOkay}));
    // The tool is given a reference to the keychain item in place of the password, and the odd
    // name arrives as a single argument.
    EXPECT_EQ(altoolCalls(), (QList<QStringList>{{"--list-providers", "-u", oddID, "-p",
                                                  "@keychain:Kestrix-AppleID: SampleDev", "--output-format", "xml"}}));
    // Had a shell expanded the name, touch would have left a file in its working directory. Both
    // the home folder and the test's own directory are looked at.
    EXPECT_FALSE(QFile::exists(m_sandbox.home() + "/pwned"));
    EXPECT_FALSE(QFile::exists("pwned"));
    // The log lines are included here, since a password could turn up there as well as in the
    // posted ones.
    for (const QString& line : posted(true))
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
    // The raw bytes are searched rather than the parsed calls, so the part that altoolCalls() cuts
    // off is covered too.
    QFile calls(m_calls);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_FALSE(calls.readAll().contains(kPassword.toUtf8()));
}

TEST_F(SubmissionCheck, TheRunKeepsItsOwnCopyOfTheAccount)
{
    // A password of 18 characters is used on purpose: it yields a line that quotes the account's
    // name, and that shows which copy the run used.
    storePassword("abcd-efgh-ijkl-mno");
    renewSubmission();
    // The main thread edits the shared account after the run took its copy.
    m_account->name = QStringLiteral("someone else");
    m_account->appleID = QStringLiteral("other@example.com");
    ASAccount::allAccounts.clear();
    runCheck();
    // Index 2 is the account line, after signing and packing. value() gives an empty text if the
    // list is shorter, so the comparison fails instead of reading past the end.
    EXPECT_EQ(posted().value(2),
              "error: Submission Account Warning; The entered password does not appear to be an \"App-Specific "
              "password\", please select \"Packing\" from the sidebar, scroll down to \"Submit to Apple\", then click "
              "on the \"Edit\" button next to \"sample dev\" and enter in the App-Specific password. @4 "
              "[checkSubmissionPassword]");
    // The keychain read filled the copy only.
    ASSERT_TRUE(submissionThread().submissionAccount);
    EXPECT_EQ(submissionThread().submissionAccount->appleIDPassword, "abcd-efgh-ijkl-mno");
    // The shared object must stay without the password; it sits in the list that other code reads.
    EXPECT_EQ(m_account->appleIDPassword, "");
    EXPECT_EQ(m_account->name, "someone else");
}

TEST_F(SubmissionCheck, AStoppedRunEndsTheTool)
{
    const QString pidFile = m_sandbox.path("altool.pid");
    // The shell writes its process number first, and exec keeps that number for sleep, so the file
    // names the process that has to end. The 60 seconds lie well above the 30 allowed below, so
    // waiting for the tool would fail the test.
    scriptAltool("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60");
    renewSubmission();
    QElapsedTimer elapsed;
    elapsed.start();
    bool unwound = false;
    // Stopping has to come from another thread because checkSubmission() blocks this one. The
    // stopper waits up to 30 seconds for the pid file and then 100 ms more, so that the stop
    // arrives while the tool is running.
    std::thread stopper([this, pidFile] {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(pidFile) && waited.elapsed() < 30000)
            QThread::msleep(10);
        QThread::msleep(100);
        thread->stop();
    });
    // The row is called directly rather than through check(), so that the exception can be told
    // apart here. A RuntimeException is an ordinary failure and leaves unwound false, and its
    // handler must stand before the general one.
    try {
        thread->checkSubmission();
    } catch (const kx::RuntimeException&) {
    } catch (...) {
        unwound = true;   // the run's own stop, which ends the walk quietly
    }
    // Joined before the assertions: destroying a std::thread that is still joinable ends the
    // program, and ASSERT can return early.
    stopper.join();
    EXPECT_TRUE(unwound);
    EXPECT_LT(elapsed.elapsed(), 30000);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pid.readAll().trimmed().toLongLong());
    // A number of 0 would make kill() address the test's own process group, and a negative one
    // other groups.
    ASSERT_GT(child, 0);
    // Signal 0 delivers nothing and just asks whether the process exists. A child that has ended
    // but was not waited for still exists, so this also requires that the run collected it.
    EXPECT_NE(::kill(child, 0), 0) << "the tool still runs";
}

} // namespace

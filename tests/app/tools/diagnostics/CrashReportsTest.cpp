// The crash reports of earlier runs: the six folders, the name tests, newest
// first, the threshold, and the mail (decoded by python3's urllib.parse, its
// "errorID" checked against md5sum).
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "tests/app/tools/diagnostics/DiagnosticsTestSupport.h"

#include "app/submission/accounts/ASAccount.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/DateTime.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/bridge/gui/UserNotifications.h"

#include "tests/support/GuiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace kxtest {
namespace {

using kx::ns::Dictionary;
using kx::ns::Ref;

// The detector searches the sandbox's home and root instead of the real ones, its log lines are
// caught in m_log, and what it asks the system to open goes to a record file. A test therefore
// plants report files, calls the detector and reads the mail back from that record.
class CrashReportsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::SystemLog::setSink([this](const QString& line) { m_log << line; });
        m_saved = Tarnkit::application().executableFile;
        // Reports are chosen by the program's name, and the test program has another one. The path
        // need not exist.
        Tarnkit::application().executableFile = kx::FileItem(QStringLiteral("/Applications/Kestrix.app/Contents/MacOS/Kestrix"));
        m_record = m_sandbox.path(QStringLiteral("workspace.jsonl"));
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
        // A mail link opens only where a mail program takes it.
        m_sandbox.installMailApplication();
        // Made last, because a new detector looks at once for the record of a crash in the user
        // defaults and may offer to report it; the log, the record file and the executable have to
        // be the test's own by then.
        m_detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    }
    void TearDown() override
    {
        // The detector goes first, while the settings it was made with still hold. The log sink
        // must be cleared as well, since it points into this fixture.
        m_detector.reset();
        ASAccount::resetForTesting();
        kx::FileItem::setFaultHook({});
        Tarnkit::application().executableFile = m_saved;
        kx::SystemLog::setSink({});
        GuiTest::TearDown();
    }
    QString userFolder(const QString& rest) const { return m_sandbox.home() + QStringLiteral("/Library/Logs/") + rest; }
    QString systemFolder(const QString& rest) const { return m_sandbox.root() + QStringLiteral("/Library/Logs/") + rest; }
    static QString write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // An EXPECT, because gtest's ASSERT can return only from functions without a result.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    // The date is used without a check, so the file must exist.
    static double createdAt(const QString& path) { return kx::FileItem(path).creationDate()->totalSeconds(); }
    static QStringList names(const QList<kx::FileItem>& items)
    {
        QStringList result;
        for (const kx::FileItem& item : items)
            result << item.name();
        return result;
    }
    // The mail reportCrashes opened, decoded.
    QJsonObject mailFor(const Dictionary& record)
    {
        m_detector->reportCrashes(record);
        const QStringList opened = diagnostics::openedAddresses(m_record);
        EXPECT_EQ(opened.size(), 1);
        // Removed so that the next call counts only its own mail. Without this the second case of
        // a loop would find two addresses.
        QFile::remove(m_record);
        return opened.isEmpty() ? QJsonObject() : diagnostics::decodedAddress(opened.last());
    }
    static QString body(const QJsonObject& mail) { return mail.value(QStringLiteral("values")).toObject().value(QStringLiteral("body")).toString(); }

    QStringList m_log;
    QString m_record;
    kx::FileItem m_saved;
    std::shared_ptr<NodwellCrashDetector> m_detector;
};

TEST_F(CrashReportsTest, FindsTheProgramsReportsInTheSixFoldersNewestFirst)
{
    // The user's Retired and the system's CrashReporter folders are missing.
    const QStringList kept = {
        write(userFolder(QStringLiteral("CrashReporter/Kestrix_2026-01-01.crash")), "a"),
        write(userFolder(QStringLiteral("DiagnosticReports/kestrix-2026.IPS")), "b"),
        write(userFolder(QStringLiteral("DiagnosticReports/KestrixHelper_1.spin")), "c"),
        write(systemFolder(QStringLiteral("DiagnosticReports/KESTRIX.Diag")), "d"),
        write(systemFolder(QStringLiteral("DiagnosticReports/Retired/Kestrix_x.spindump")), "e"),
        write(userFolder(QStringLiteral("DiagnosticReports/Kestrix_2026-01-02 10-00-00_Mac.error")), "f"),
    };
    // Each of these fails one test: a wrong extension, another program's name, a name one letter
    // short, and a file called "crash" that has no extension at all.
    write(userFolder(QStringLiteral("DiagnosticReports/Kestrix.log")), "ignored");
    write(userFolder(QStringLiteral("DiagnosticReports/Other_2026.crash")), "ignored");
    write(systemFolder(QStringLiteral("DiagnosticReports/Kestri.crash")), "ignored");
    write(userFolder(QStringLiteral("DiagnosticReports/crash")), "ignored");

    m_log.clear();
    // A threshold of 0 takes reports of any age.
    const QList<kx::FileItem> all = m_detector->findCrashReports(0);
    QStringList expected;
    for (const QString& path : kept)
        expected << QFileInfo(path).fileName();
    QStringList found = names(all);
    // Files written this quickly may share a creation time, so their order cannot be foretold. The
    // names are compared sorted, and the order is checked separately by dates, where equal ones
    // are allowed.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // Newest first, over all folders.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].creationDate()->totalSeconds(), all[i].creationDate()->totalSeconds());
    // A missing folder costs one log line and the search goes on with the rest, the user's folders
    // before the system's.
    EXPECT_EQ(m_log, (QStringList{
                         QStringLiteral("TarnkitAppDiagnostics.findCrashReports path invalid: \"") + userFolder(QStringLiteral("DiagnosticReports/Retired")) + QStringLiteral("\"."),
                         QStringLiteral("TarnkitAppDiagnostics.findCrashReports path invalid: \"") + systemFolder(QStringLiteral("CrashReporter")) + QStringLiteral("\"."),
                     }));

    // The threshold keeps a report made at it and drops one made a second before.
    for (const QString& path : kept) {
        const double at = createdAt(path);
        const QString name = QFileInfo(path).fileName();
        EXPECT_TRUE(names(m_detector->findCrashReports(at)).contains(name)) << name.toStdString();
        EXPECT_TRUE(names(m_detector->findCrashReports(at - 1)).contains(name));
        EXPECT_FALSE(names(m_detector->findCrashReports(at + 1)).contains(name));
    }
}

// A report is read only where it lies and only when it is the user's own:
// a link at a report's name, a second name of another file, a folder on the
// way that is a link, or (as root can make it) another user's file is
// passed over, so nothing it leads to is mailed.
TEST_F(CrashReportsTest, OnlyTheUsersOwnReportsWhereTheyLieAreReadAndMailed)
{
    // The linked files all contain the word "thesis", so a single search of the mail covers every
    // way of reaching them.
    const QString victim = write(m_sandbox.path("victim/thesis.txt"), "the thesis");
    const QString elsewhere = m_sandbox.path("elsewhere");
    // The name is that of a proper report, so only the link on the way to it can be the reason for
    // leaving it out.
    write(elsewhere + "/Kestrix_3.crash", "the thesis elsewhere");
    QDir().mkpath(userFolder("DiagnosticReports"));
    ASSERT_TRUE(QFile::link(victim, userFolder("DiagnosticReports/Kestrix_1.crash")));
    // A hard link looks like an ordinary file at its path and belongs to the same owner. What
    // gives it away is the file's link count, which is now 2.
    ASSERT_EQ(::link(QFile::encodeName(victim), QFile::encodeName(userFolder("DiagnosticReports/Kestrix_2.crash"))), 0);
    ASSERT_TRUE(QFile::link(elsewhere, userFolder("CrashReporter")));
    // Only root may give a file to another user, so under any other account this case is left out.
    if (::geteuid() == 0) {
        const QString theirs = write(userFolder("DiagnosticReports/Kestrix_4.crash"), "theirs");
        ASSERT_EQ(::chown(QFile::encodeName(theirs), 65534, 65534), 0);
    }
    EXPECT_TRUE(m_detector->findCrashReports(0).isEmpty());
    const QString text = body(mailFor(*Dictionary::make()));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCrashInformation: None found"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("thesis")));

    // The user's own report beside them is the one read.
    write(userFolder("DiagnosticReports/Kestrix_5.crash"), "Thread 0 Crashed\n");
    // Shows that the empty result before came from the files themselves: the same folder still
    // yields a proper report while the links lie in it.
    EXPECT_EQ(names(m_detector->findCrashReports(0)), QStringList{"Kestrix_5.crash"});
    EXPECT_TRUE(body(mailFor(*Dictionary::make())).contains(QStringLiteral("CrashInformation: Thread 0 Crashed")));
}

TEST_F(CrashReportsTest, MailCarriesReferenceRestartSleepAndTheNewestReport)
{
    const QByteArray crash = "Process: Kestrix\nException Type: EXC_BAD_ACCESS\n";
    write(userFolder(QStringLiteral("DiagnosticReports/Kestrix_1.ips")), crash);

    // An empty sleepLine means that no such line may appear. The expected lines are matched as one
    // block, so an extra one between them would fail the case.
    struct Case {
        const char* label;
        QList<std::pair<QString, Ref<kx::ns::Object>>> keys;
        QString reference;
        QString restarted;
        QString sleepLine;
    };
    // The reference is the function name, a dot and the checkpoint. Without the function the dot
    // stays, as in ".Saving"; without the checkpoint there is none; with neither it reads "None
    // set". Sleep values other than 1 and 2 give no line.
    const QList<Case> cases = {
        {"nothing set", {}, QStringLiteral("None set"), QStringLiteral("NO"), {}},
        {"method and checkpoint, restarted, preparing",
         {{QStringLiteral("functionName"), kx::ns::String::make(QStringLiteral("Doc.build"))},
          {QStringLiteral("checkPoint"), kx::ns::String::make(QStringLiteral("Saving"))},
          {TarnkitAppDiagnostics::kRestartedKey, kx::ns::Number::withBool(true)},
          {QStringLiteral("macAsleep"), kx::ns::Number::withInteger(1)}},
         QStringLiteral("Doc.build.Saving"), QStringLiteral("YES"), QStringLiteral("Mac Sleep: Preparing")},
        {"checkpoint only, asleep",
         {{QStringLiteral("checkPoint"), kx::ns::String::make(QStringLiteral("Saving"))},
          {QStringLiteral("macAsleep"), kx::ns::Number::withInteger(2)}},
         QStringLiteral(".Saving"), QStringLiteral("NO"), QStringLiteral("Mac Sleep: Should have been")},
        {"other sleep value",
         {{QStringLiteral("functionName"), kx::ns::String::make(QStringLiteral("Doc.build"))},
          {QStringLiteral("macAsleep"), kx::ns::Number::withInteger(3)}},
         QStringLiteral("Doc.build"), QStringLiteral("NO"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QJsonObject mail = mailFor(*Dictionary::make(c.keys));
        EXPECT_EQ(mail.value(QStringLiteral("scheme")).toString(), QStringLiteral("mailto"));
        // A mailto link has no host part, so the recipient is found in the path.
        EXPECT_EQ(mail.value(QStringLiteral("path")).toString(), QStringLiteral("support@tarnwell.invalid"));
        const QString subject = mail.value(QStringLiteral("values")).toObject().value(QStringLiteral("subject")).toString();
        EXPECT_TRUE(subject.startsWith(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Crash Report"))) << subject.toStdString();
        // The two empty strings become the two line breaks the body opens with. The digest is
        // taken over the report's bytes as they are, including the last line break.
        QStringList lines = {QString(), QString(), QStringLiteral("errorID: ") + diagnostics::md5sum(crash),
                             QStringLiteral("ReferencePoint: ") + c.reference, QStringLiteral("MacRestarted: ") + c.restarted};
        if (!c.sleepLine.isEmpty())
            lines << c.sleepLine;
        lines << QString() << QStringLiteral("CrashInformation: Process: Kestrix") << QStringLiteral("Exception Type: EXC_BAD_ACCESS");
        const QString text = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(body(mail).startsWith(text + QStringLiteral("\n\n"))) << body(mail).toStdString();
    }
}

TEST_F(CrashReportsTest, NoReportUnreadableReportPasswordsAndTheLongMailCut)
{
    // No report at all: "None found", the digest of nothing.
    QString text = body(mailFor(*Dictionary::make()));
    // The digest here is that of zero bytes, not of the words "None found". For an unreadable
    // report, below, it is taken over the explanation instead.
    EXPECT_TRUE(text.contains(QStringLiteral("errorID: ") + diagnostics::md5sum({}) + QLatin1Char('\n')));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCrashInformation: None found")));

    // An unreadable newest report: the explanation is the crash text.
    const QString path = write(userFolder(QStringLiteral("DiagnosticReports/Kestrix_1.crash")), "secret");
    // Only reading this one path fails; 0 lets every other operation through. Removing the file's
    // permissions would not do, since root can read it all the same.
    kx::FileItem::setFaultHook([path](const QString& operation, const QString& at) {
        return operation == QStringLiteral("read") && at == path ? EACCES : 0;
    });
    text = body(mailFor(*Dictionary::make()));
    const qsizetype at = text.indexOf(QStringLiteral("CrashInformation: Unable to read crash report: "));
    ASSERT_GE(at, 0) << text.toStdString();
    // "CrashInformation: " is 18 characters long, so this takes the explanation up to the first
    // blank line.
    const QString explanation = text.mid(at + 18).section(QStringLiteral("\n\n"), 0, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("errorID: ") + diagnostics::md5sum(explanation.toUtf8())));
    kx::FileItem::setFaultHook({});

    // A password the program holds never leaves in the mail.
    auto account = ASAccount::newBlank();
    account->appleIDPassword = QStringLiteral("abcd-efgh-ijkl-mnop");
    // The accounts are shared by the whole program, and the mail is searched for their passwords.
    // The list is emptied after this part so that the long report is tested without it.
    ASAccount::allAccounts = {account};
    write(path, "Arguments: --password abcd-efgh-ijkl-mnop\n");
    text = body(mailFor(*Dictionary::make()));
    EXPECT_FALSE(text.contains(QStringLiteral("abcd-efgh-ijkl-mnop")));
    // Only the password is replaced and the words around it stay, so the report can still be read.
    EXPECT_TRUE(text.contains(QStringLiteral("Arguments: --password XXXX-XXXX-XXXX-XXXX")));
    ASAccount::allAccounts.clear();

    // A report too long for one argument of the opener is cut; the file is not.
    QByteArray big;
    // The spaces, "&", "=" and "%" each take three characters when encoded, so the address grows
    // well beyond the text and a cut measured on the plain text would come out too long. A bare
    // "&" would also end the body early when decoded.
    for (int i = 0; big.size() < 300'000; ++i)
        big += "Thread 0 frame " + QByteArray::number(i) + " Kestrix & co = 100%\n";
    write(path, big);
    m_detector->reportCrashes(*Dictionary::make());
    const QStringList opened = diagnostics::openedAddresses(m_record);
    ASSERT_EQ(opened.size(), 1);
    // Linux takes at most 128 KiB, 131072 bytes, for one argument including its closing zero byte,
    // so the address has to stay below that.
    EXPECT_LT(opened[0].toUtf8().size(), 128 * 1024);
    const QString cut = body(diagnostics::decodedAddress(opened[0]));
    EXPECT_TRUE(cut.contains(QStringLiteral("\n[Cut here; the whole report is ") + path + QStringLiteral(".]\n\n"))) << cut.right(400).toStdString();
    // The digest covers the whole report, so a cut mail carries the same errorID as an uncut one
    // would.
    EXPECT_TRUE(cut.contains(QStringLiteral("errorID: ") + diagnostics::md5sum(big)));
    EXPECT_EQ(QFileInfo(path).size(), big.size());
}

TEST_F(CrashReportsTest, TheNotificationsReportButtonMailsTheCrashReport)
{
    write(userFolder(QStringLiteral("DiagnosticReports/Kestrix_1.crash")), "Thread 0 Crashed\n");
    Ref<Dictionary> record = Dictionary::makeMutable();
    record->setObject(kx::ns::String::make(QStringLiteral("Doc.build")), QStringLiteral("functionName"));
    // The record has to be stored before the new detector is made, as that is when it is looked
    // for.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(record, TarnkitAppDiagnostics::kRecordKey));
    interaction().respond(1001);   // the alert that stands in for it: Not Now
    m_detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    // Lets whatever the detector put off to the event loop happen before the notification is
    // looked for.
    QCoreApplication::processEvents();
    const QList<kx::ns::Object*> delivered = userNotifications::deliveredNotifications();
    ASSERT_FALSE(delivered.isEmpty());

    // Clicking the notification itself only brings the program forward.
    userNotifications::activate(delivered.last(), userNotifications::NSUserNotificationActivationTypeContentsClicked);
    // This also shows that Not Now, answered to the alert before, sent nothing.
    EXPECT_TRUE(diagnostics::openedAddresses(m_record).isEmpty());
    userNotifications::activate(delivered.last(), userNotifications::NSUserNotificationActivationTypeActionButtonClicked);
    const QStringList opened = diagnostics::openedAddresses(m_record);
    ASSERT_EQ(opened.size(), 1);
    const QString text = body(diagnostics::decodedAddress(opened[0]));
    EXPECT_TRUE(text.contains(QStringLiteral("ReferencePoint: Doc.build\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CrashInformation: Thread 0 Crashed")));
}

// Notifications never reach the screen here, so the offer after a crash is
// an alert at start as well: Report mails the crash report of that run, Not
// Now (or closing it) sends nothing.
TEST_F(CrashReportsTest, WithoutNotificationsOnScreenTheCrashOfferIsAnAlert)
{
    // The test holds only under this condition, so it stops here if notifications are ever shown
    // on the screen.
    ASSERT_FALSE(userNotifications::notificationsReachTheScreen);
    write(userFolder(QStringLiteral("DiagnosticReports/Kestrix_1.crash")), "Thread 0 Crashed\n");
    // The detector from SetUp was made without a record. It is dropped so that one detector at a
    // time is alive in the rounds below.
    m_detector.reset();
    for (const bool report : {true, false}) {
        SCOPED_TRACE(report ? "Report" : "Not Now");
        QFile::remove(m_record);
        interaction().clear();
        Ref<Dictionary> record = Dictionary::makeMutable();
        record->setObject(kx::ns::String::make(QStringLiteral("Doc.build")), QStringLiteral("functionName"));
        // Each round stores a record of its own, so the second does not depend on what the first
        // left behind.
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(record, TarnkitAppDiagnostics::kRecordKey));
        // The answers count the buttons from 1000, so 1000 is Report and 1001 is Not Now.
        interaction().respond(report ? 1000 : 1001);
        m_detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
        QCoreApplication::processEvents();
        ASSERT_EQ(interaction().questions().size(), 1);
        const kx::ui::Alert& alert = interaction().questions().first().alert;
        const QString name = Tarnkit::infoLocalizedAppName();
        EXPECT_EQ(alert.messageText, QStringLiteral("Possible ") + name + QStringLiteral(" crash"));
        EXPECT_EQ(alert.informativeText,
                  name + QStringLiteral(" unexpectedly quit. Please report this to Tarnwell. Ref: Doc.build"));
        ASSERT_EQ(alert.buttons.size(), 2);
        EXPECT_EQ(alert.buttons.at(0).title, QStringLiteral("Report"));
        EXPECT_EQ(alert.buttons.at(1).title, QStringLiteral("Not Now"));
        // Escape belongs to Not Now, so dismissing the alert from the keyboard sends nothing.
        EXPECT_EQ(alert.buttons.at(1).keyEquivalent, QStringLiteral("Escape"));
        const QStringList opened = diagnostics::openedAddresses(m_record);
        // In the Not Now round the record file was removed and never written again, which reads as
        // an empty list.
        ASSERT_EQ(opened.size(), report ? 1 : 0);
        if (report) {
            const QString text = body(diagnostics::decodedAddress(opened[0]));
            EXPECT_TRUE(text.contains(QStringLiteral("ReferencePoint: Doc.build\n"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("CrashInformation: Thread 0 Crashed")));
        }
        m_detector.reset();
    }
}

// A crash while no tracked method ran has no reference: the notification
// says "not available", the alert in its place leaves the reference out.
TEST_F(CrashReportsTest, TheCrashAlertNamesNoReferenceWhenThereIsNone)
{
    m_detector.reset();
    QFile::remove(m_record);
    interaction().clear();
    // The record is empty but present, and that is enough for the offer: its contents decide only
    // the reference.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(Dictionary::makeMutable(), TarnkitAppDiagnostics::kRecordKey));
    interaction().respond(1001);
    m_detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    QCoreApplication::processEvents();
    const QString name = Tarnkit::infoLocalizedAppName();
    const QString said = name + QStringLiteral(" unexpectedly quit. Please report this to Tarnwell.");
    ASSERT_EQ(interaction().questions().size(), 1);
    // Compared as a whole, so a trailing "Ref:" with nothing after it would fail too.
    EXPECT_EQ(interaction().questions().first().alert.informativeText, said);
    const QList<kx::ns::Object*> delivered = userNotifications::deliveredNotifications();
    ASSERT_FALSE(delivered.isEmpty());
    EXPECT_EQ(userNotifications::userNotification(delivered.last()).informativeText(),
              said + QStringLiteral(" Ref: not available"));
    EXPECT_TRUE(diagnostics::openedAddresses(m_record).isEmpty());
}

} // namespace
} // namespace kxtest

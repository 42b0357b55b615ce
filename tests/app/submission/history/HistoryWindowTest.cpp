// The notarization history window against scripted altools: the parse table
// (request lines amid the heading, titles and rule, a status cut to eight
// characters, an id the receipt map names and one it lacks, a short line
// logged with empty quotes, an answer without heading), today's date, the
// failure box, the information window of a double-click and a double-click
// on nothing, a reload, a second request while one runs, the frame kept, and
// the window and its progress sheet as pictures.
#include "tests/support/GuiFixture.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/shellWithTag.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/NotificationCenter.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/notarizationReceiptMap.h"
#include "app/submission/history/progressWindow.h"
#include "app/submission/history/submissionHistory.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/controls/Label.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

namespace kxtest {
namespace {

// Both ids are 36 characters long, so they fill the id column of line() exactly. The first is put
// into the receipt map by the table test, the second is not.
const QString kKnown = "2D1A4C9E-0000-4000-8000-0000000000A1";
const QString kUnknown = "2D1A4C9E-0000-4000-8000-0000000000B2";

// The tool is a real child process running a shell script, so its results reach the window only
// while events are processed. A test therefore scripts the answer, starts a request and then waits
// with waitFor() and idle() before it looks at the rows.
class HistoryTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        AppKit::init();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        bus = twNotificationCenter::installBus();
        // This sink and the hook below capture the fixture and are held by objects that outlive
        // it, so TearDown must take both out before the fixture goes.
        kx::SystemLog::setSink([this](const QString& line) { logged << line; });
        WindowRegistry::instance().log.show = [this](const QString& title, const QString& text) {
            infoWindows.append({title, text});
        };
        account = ASAccount::newBlank();
        account->name = "Team";
        account->appleID = "dev@example.com";
        account->appleIDPassword = "abcd-efgh-ijkl-mnop";
        account->useKeychain = false;  // the history asks with the keychain reference all the same
    }
    void TearDown() override
    {
        WindowRegistry::instance().log.show = nullptr;
        kx::SystemLog::setSink({});
        twNotificationCenter::setBus(nullptr);
        Tarnkit::removeInteractionDialogs();
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }
    // xcrun answering `output` with `status`, recording its arguments.
    void scriptedAltool(const QByteArray& output, int status = 0)
    {
        QFile file(m_sandbox.path("answer"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The answer goes into a file that the script prints with cat, so it may hold quotes,
        // blanks or line breaks without shell quoting. It is closed before the script is put in
        // place, so the tool reads all of it.
        file.write(output);
        file.close();
        // Arguments are appended one per line before anything else, so they pile up over several
        // runs until a test removes the file. If the "hold" file exists, the script turns into a
        // sleep by exec, leaving a single process to stop, and never prints an answer.
        m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + m_sandbox.path("arguments").toUtf8()
                                                    + "\"\nif [ -e \"" + m_sandbox.path("hold").toUtf8()
                                                    + "\" ]; then exec sleep 30; fi\ncat \"" + m_sandbox.path("answer").toUtf8()
                                                    + "\"\nexit " + QByteArray::number(status) + "\n");
    }
    QString arguments() const
    {
        QFile file(m_sandbox.path("arguments"));
        // No file means that the tool has not run since the last removal, and the result is empty.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asking once more turns a timeout into false, so ASSERT_TRUE around the call reports it,
        // and a condition met in the last round still counts.
        return done();
    }
    // Both halves are needed: the process may have ended while the progress sheet still stands and
    // the answer is not yet worked into the list.
    static bool idle(submissionHistory& window) { return !window.Shell1()->isRunning() && !window.myprogressWindow(); }
    // The fourth part is the row's tag. It holds the request id even where the Receipt column
    // shows a name from the map.
    static QStringList rows(submissionHistory& window)
    {
        QStringList all;
        TWListboxForAqua* list = window.historyList();
        for (int row = 0; row < list->rowCount(); ++row)
            all << list->cell(row, 0) + "|" + list->cell(row, 1) + "|" + list->cell(row, 2) + "|" + list->rowTag(row).toString();
        return all;
    }
    static QByteArray line(const QString& date, const QString& id, const QString& status, const QString& code,
                           const QString& message)
    {
        // The columns start at 0, 26, 63, 75 and 87: widths of 25, 36, 11 and 11 with one blank
        // after each. leftJustified pads but does not cut, so a longer value would push the later
        // columns to the right.
        return (date.leftJustified(25) + " " + id.leftJustified(36) + " " + status.leftJustified(11) + " "
                + code.leftJustified(11) + " " + message + "\n")
            .toUtf8();
    }

    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<ASAccount> account;
    QStringList logged;
    QList<std::pair<QString, QString>> infoWindows;
};

TEST_F(HistoryTest, ReadsTheToolsTableIntoRows)
{
    // The tests' program has no Application Support folder of its own: a map of the sandbox's.
    auto folder = kx::system::HeldFolder::open(m_sandbox.scratch());
    ASSERT_TRUE(folder) << folder.error().toStdString();
    const auto map = std::make_shared<notarizationReceiptMap>(
        std::make_shared<const kx::system::HeldFolder>(std::move(*folder)), "receiptDatabase.sqlite");
    map->addRecord(kKnown, "Sample.zip    1.2; arm64 x86_64");
    ASSERT_TRUE(map->hasConnection()) << map->error.toStdString();
    // Made from the current UTC time in the tool's own form, 25 characters with the offset, so the
    // row counts as today's whenever the test runs.
    const QString today = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss") + " +0000";
    const QByteArray answer = "No errors getting notarization history.\n\n   Notarization History - page 0\n\n"
        + line("Date", "RequestUUID", "Status", "Status Code", "Status Message")
        + QByteArray(25, '-') + " " + QByteArray(36, '-') + " " + QByteArray(11, '-') + "\n"
        + line(today, kKnown, "in progress", "", "")
        + line("2024-01-05 10:11:12 +0000", kUnknown, "success", "0", "Package Approved")
        + "short\n";
    scriptedAltool(answer);
    auto window = std::make_shared<submissionHistory>();
    window->Show();
    EXPECT_TRUE(window->receiptUUIDResolver) << "taken when the window opens";
    // The order matters: opening the window sets its own resolver, so the test's map replaces it
    // afterwards, and setAccount, which starts the request, comes last.
    window->receiptUUIDResolver = map;
    window->setAccount(account);
    EXPECT_EQ(window->title(), "Team Notarization History");
    // The sheet stands as soon as setAccount returns. No events have been processed since, so the
    // tool's end cannot have taken it away yet.
    ASSERT_TRUE(window->myprogressWindow());
    EXPECT_EQ(window->myprogressWindow()->message()->text(), "Getting Notarization History...");
    EXPECT_EQ(window->myprogressWindow()->width(), 400);
    EXPECT_EQ(window->myprogressWindow()->height(), 72);
    screenshot(window->myprogressWindow()->widget(), "submission-history-progress");
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));

    const auto stamp = Tarnkit::dateFromSQLDateTime(today);
    ASSERT_TRUE(stamp);
    // The expected time is built from the locale's short format, so the comparison holds under
    // 12-hour and 24-hour settings alike.
    const QString time = QLocale().toString(QTime(stamp->hour(), stamp->minute(), stamp->second()), QLocale::ShortFormat);
    // The status is a fixed slice of eight characters: "in progress" becomes "in progr", and
    // "success" keeps one blank of its padding. An id the map lacks stands in the Receipt column
    // itself.
    EXPECT_EQ(rows(*window), (QStringList{"in progr|Sample.zip    1.2; arm64 x86_64|Today at " + time + "|" + kKnown,
                                          "success |" + kUnknown + "|" + submissionHistory::dateText(
                                              "2024-01-05 10:11:12 +0000") + "|" + kUnknown}));
    // 10:11:12 is moved by the local offset in hours; with an offset of 2 the text must end in
    // 12:11:12. addSecs wraps at midnight, and as just the ending is compared, a changed date does
    // no harm.
    EXPECT_TRUE(submissionHistory::dateText("2024-01-05 10:11:12 +0000").endsWith(" at "
        + QLocale().toString(QTime(10, 11, 12).addSecs(stamp->gmtOffset() * 3600), QLocale::ShortFormat)));
    // Text that is no date is shown as it stands, cut to 25 characters, the width of the date
    // column.
    EXPECT_EQ(submissionHistory::dateText("not a date at all, no sir, x"), "not a date at all, no sir");
    EXPECT_TRUE(logged.contains("submissionHistory.Shell1.Completed \"\" = short"));
    EXPECT_TRUE(logged.contains("submissionHistory.Shell1.Completed closing window"));
    EXPECT_EQ(arguments(), "altool\n--notarization-history\n0\n-u\ndev@example.com\n-p\n@keychain:Kestrix-AppleID: Team\n");
    EXPECT_FALSE(arguments().contains("abcd")) << "the keychain reference, never the password";
    screenshot(window->widget(), "submission-history");

    // A double-click on a row: its information in a window of its own,
    // titled with the Receipt column; on nothing: nothing.
    QFile::remove(m_sandbox.path("arguments"));
    scriptedAltool("No errors getting notarization info.\n\n          Date: x\n   RequestUUID: " + kUnknown.toUtf8() + "\n");
    window->historyList()->setListIndex(-1);
    // With no row selected the click must start nothing. Checking at once is enough, because a
    // request starts within the raise, as the click on row 1 shows.
    window->historyList()->DoubleClick.raise(*window->historyList());
    EXPECT_FALSE(window->Shell1()->isRunning());
    window->historyList()->setListIndex(1);
    window->historyList()->DoubleClick.raise(*window->historyList());
    ASSERT_TRUE(window->myprogressWindow());
    EXPECT_EQ(window->myprogressWindow()->message()->text(), "Getting Notarization Info...");
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));
    ASSERT_EQ(infoWindows.size(), 1);
    EXPECT_EQ(infoWindows.first().first, kUnknown + " Information");
    EXPECT_TRUE(infoWindows.first().second.contains("RequestUUID: " + kUnknown));
    EXPECT_EQ(arguments(), "altool\n--notarization-info\n" + kUnknown + "\n-u\ndev@example.com\n-p\n@keychain:Kestrix-AppleID: Team\n");

    // Reloading empties the list and asks again.
    scriptedAltool("nothing of the sort\n");
    window->updateList();
    // The list is emptied by the call itself, before the new answer is in; the same check after
    // the wait covers the answer.
    EXPECT_EQ(window->historyList()->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));
    EXPECT_EQ(window->historyList()->rowCount(), 0) << "an answer without heading or requests: no rows, no box";
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    EXPECT_TRUE(logged.contains("submissionHistory.Shell1.Completed \"e\" = nothing of the sort"))
        << "read from its first character";
}

TEST_F(HistoryTest, AFailureShowsTheBoxAndLeavesTheListEmpty)
{
    scriptedAltool("*** Error: Unable to get the password.\n", 1);
    auto window = std::make_shared<submissionHistory>();
    window->Show();
    window->setAccount(account);
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));
    EXPECT_EQ(window->historyList()->rowCount(), 0);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "There was an error collecting the Notarization history");
    // The explanation begins with the tool's own output, followed by a blank line and the place
    // that reports it.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        "*** Error: Unable to get the password.\n\nsubmissionHistory.Shell1.Completed"));
}

TEST_F(HistoryTest, ASecondRequestStopsTheFirstAndOneSheetStands)
{
    scriptedAltool(line("2024-01-05 10:11:12 +0000", kKnown, "invalid", "2", "Package Invalid"));
    // The file keeps the first tool run asleep, so it is surely still running when the second
    // request comes.
    QFile hold(m_sandbox.path("hold"));
    ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
    hold.close();
    auto window = std::make_shared<submissionHistory>();
    window->Show();
    window->setAccount(account);
    ASSERT_TRUE(window->Shell1()->isRunning());
    const auto firstSheet = window->myprogressWindow();
    // Removed while the first run sleeps, so the second one answers at once. The sleeping run
    // never prints, so the single row checked below comes from the second.
    QFile::remove(m_sandbox.path("hold"));
    window->updateList();
    EXPECT_EQ(window->myprogressWindow(), firstSheet) << "no second sheet";
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));
    EXPECT_EQ(window->historyList()->rowCount(), 1);
    EXPECT_TRUE(firstSheet->isClosed());

    // Closing stops a running request; the frame is kept for the next window.
    ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
    hold.close();
    window->updateList();
    ASSERT_TRUE(window->Shell1()->isRunning());
    // A size other than the default of 800 by 400, so the next window can only have it from the
    // kept frame.
    window->setBounds(50, 160, 700, 300);
    shellWithTag* shell = window->Shell1();
    window->Close();
    // Closing need not be finished when Close returns, so the test waits for the window and the
    // process together. The window is still owned here, which keeps the shell pointer valid.
    ASSERT_TRUE(waitFor([&] { return window->isClosed() && !shell->isRunning(); }));
    QFile::remove(m_sandbox.path("hold"));
    auto next = std::make_shared<submissionHistory>();
    next->Show();
    EXPECT_EQ(next->width(), 700);
    EXPECT_EQ(next->height(), 300);
    EXPECT_EQ(next->left(), 50);
}

TEST_F(HistoryTest, ClosingWhileQuittingClosesAtOnce)
{
    scriptedAltool("");
    auto window = std::make_shared<submissionHistory>();
    window->Show();
    window->setAccount(account);
    ASSERT_TRUE(waitFor([&] { return idle(*window); }));
    // False means that the close is not held back.
    EXPECT_FALSE(window->Event_CancelClose(true)) << "no fade while quitting";
}

TEST_F(HistoryTest, OneWindowPerAccount)
{
    scriptedAltool("");
    submissionHistory* shown = submissionHistory::open(account);
    ASSERT_TRUE(shown);
    // The lookup ignores case: the id is passed in lower case and the same window must come back.
    EXPECT_EQ(submissionHistory::findFor(account->ID.toLower()), shown);
    EXPECT_EQ(submissionHistory::findFor("other"), nullptr);
    ASSERT_TRUE(waitFor([&] { return idle(*shown); }));
    shown->Close();
}

TEST_F(HistoryTest, OpeningSetsTheAnimationBehaviourAndTheMenuBarAndClosingKeepsTheFrame)
{
    scriptedAltool("");
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "no animation");
        Tarnkit::animationDisabledForApplication(!animated);
        submissionHistory* window = submissionHistory::open(account);
        // open() returns a plain pointer; without this owner, isClosed() below could be called on
        // a window already destroyed.
        const auto held = window->weak_from_this().lock(); // past its close
        EXPECT_EQ(window->animationBehavior(), animated ? 3 : 2);
        EXPECT_EQ(window->menuBar(), MainMenuBar::instance().get());
        ASSERT_TRUE(waitFor([&] { return idle(*window); }));
        window->Close();
        ASSERT_TRUE(waitFor([&] { return window->isClosed(); }));
    }
    // The setting holds for the whole application and would carry over into later tests.
    Tarnkit::animationDisabledForApplication(false);
    // What the closed window kept: origin and size.
    const QStringList kept = kx::ns::UserDefaults::standard().stringForKey("NSWindow Frame submissionHistory").split(' ');
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.at(2), "800");
    EXPECT_EQ(kept.at(3), "400");
}

TEST_F(HistoryTest, AWindowMadeWithoutItsAccountAsksForNothingUntilGivenOne)
{
    scriptedAltool(line("2024-01-05 10:11:12 +0000", kKnown, "success", "0", "Package Approved"));
    submissionHistory* made = submissionHistory::make();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->visible());
    // Without an account the reload returns before any process or progress sheet exists. The empty
    // argument file confirms that the tool was not called.
    made->updateList(); // the View menu's reload
    EXPECT_FALSE(made->Shell1()->isRunning());
    EXPECT_EQ(made->myprogressWindow(), nullptr);
    EXPECT_TRUE(arguments().isEmpty());
    made->setAccount(account);
    ASSERT_TRUE(waitFor([&] { return idle(*made); }));
    EXPECT_EQ(made->historyList()->rowCount(), 1);
    made->Close();
}

} // namespace
} // namespace kxtest

// The application's menu commands, chosen through the menu bar's dispatch by
// name: the windows they reach, the web pages, the support mail and
// detailed logging with its file name and lines.
#include "tests/app/shell/AppFixture.h"

#include "app/core/kit/WindowRegistry.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include <QClipboard>
#include <QDateTime>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextCursor>

namespace kxtest {
namespace {

// Runs menu commands by name through the menu bar's dispatch and checks what each one reached.
// SetUp() replaces the preferences, share, report and log windows with functions that write to a
// shared list, calls, and sends requests to open something to a record file in the sandbox. After
// choose() a test reads calls, that record through opened(), the clipboard, the boxes and panels
// kept by interaction(), or a log file through capture(). Answers to a box or panel have to be
// queued before choose(), because the command has finished by the time it returns.
class MenuCommandsTest : public AppShellTest {
protected:
    void SetUp() override
    {
        // The base comes first because the next line already needs the sandbox.
        AppShellTest::SetUp();
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path("workspace.jsonl").toUtf8());
        auto& s = shell::services();
        auto& w = WindowRegistry::instance();
        w.preferences.show = [this] { calls << "preferences"; };
        w.share.show = [this] { calls << "share"; };
        // The text returned here should come back through the log hook below, so one diagnostics
        // command leaves two entries in calls, the report and then the window showing it.
        s.codesigningDiagnostics = [this] {
            calls << "report";
            return QString("report text");
        };
        w.log.show = [this](const QString& title, const QString& text) { calls << title + ": " + text; };
        makeApp();
        open();
        // Drops whatever start-up recorded, so a test sees only its own commands.
        calls.clear();
    }
    bool choose(const QString& name)
    {
        kx::ui::MenuItem* item = app->menuBar()->findByName(name);
        EXPECT_TRUE(item) << name.toStdString();
        // EXPECT_TRUE lets the method go on after a failure, so the null check is still needed.
        // ASSERT_TRUE cannot be used in a method that returns a value.
        return item && kx::ui::dispatchMenuCommand(*item);
    }
    // Each line of the record is a JSON object whose "arguments" are joined with spaces, so ["-a",
    // "Mail"] becomes "-a Mail". No record file means that nothing was opened. The record grows
    // through the whole test, so counts include earlier commands.
    QStringList opened() const
    {
        QStringList found;
        QFile file(m_sandbox.path("workspace.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                found << QJsonDocument::fromJson(line).object().value("arguments").toVariant().toStringList().join(' ');
        }
        return found;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    QString capture(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(MenuCommandsTest, WindowsAndReportsTheCommandsReach)
{
    EXPECT_TRUE(choose("EditPreferences"));
    EXPECT_TRUE(choose("HelpSpreadthewordaboutKestrix"));
    EXPECT_TRUE(choose("helpcodesigningdiagnostics"));
    EXPECT_TRUE(choose("HelpCodesigningDiagnostics"));
    // Six entries: one each for preferences and share, and two for each of the two diagnostics
    // commands. The different spellings of that name reach the same item.
    EXPECT_EQ(calls, QStringList({"preferences", "share", "report", "Code Signing Diagnostics: report text", "report",
                                  "Code Signing Diagnostics: report text"}));
}

TEST_F(MenuCommandsTest, WebPagesOpenTheirAddresses)
{
    // The prerelease item is marked not visible in the bar's table, yet its command still answers
    // when dispatched by name.
    for (const char* name : {"HelpWriteareviewofKestrix", "HelpVisittheTarnwellWebsite",
                             "HelpTryaPrereleaseversionofKestrix", "HelpJointheTarnwellmailinglist",
                             "HelpFollowTarnwellonSocialMedia"})
        EXPECT_TRUE(choose(name)) << name;
    EXPECT_EQ(opened(), QStringList({"https://reviews.invalid/kestrix", "https://www.tarnwell.invalid/",
                                     "https://www.tarnwell.invalid/kestrix/prerelease.html",
                                     "https://www.tarnwell.invalid/uptodate/", "https://social.invalid/tarnwell"}));
}

TEST_F(MenuCommandsTest, SupportMailOpensOrGoesToTheClipboardWithOption)
{
    // Ends at "Feedback" because the real subject goes on with a bracketed part, which is not
    // compared. Percent encoding turns a space into %20.
    const QString prefix = "mailto:support@tarnwell.invalid?subject="
                           + QString::fromUtf8(QUrl::toPercentEncoding(Tarnkit::infoLocalizedAppName() + " Feedback"));
    // Without this the command takes the other road, the box tested below.
    m_sandbox.installMailApplication();
    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    ASSERT_EQ(opened().size(), 1);
    EXPECT_TRUE(opened().first().startsWith(prefix)) << opened().first().toStdString();
    // Decoded, the body is the request for a message, a colon and three line breaks.
    EXPECT_TRUE(opened().first().contains("&body=Please%20enter%20your%20message%20below%3A%0A%0A%0A"));

    // Emptied first, so that the text found afterwards can only come from this command.
    QGuiApplication::clipboard()->clear();
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    // Option is held for the one dispatch only.
    kx::ui::InputState::scriptModifiers(Qt::NoModifier);
    EXPECT_EQ(opened().size(), 1) << "nothing more is opened";
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(prefix));
}

// On a Mac without a mail program the command still answers: a box says so
// and gives the support address (or the whole message) to copy.
TEST_F(MenuCommandsTest, SupportMailWithoutAMailApplicationOffersTheAddress)
{
    QGuiApplication::clipboard()->clear();
    interaction().pressCaption("Copy Address");
    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    EXPECT_TRUE(opened().isEmpty());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "No mail application is set up to send this message.");
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains("support@tarnwell.invalid"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "support@tarnwell.invalid");

    interaction().pressCaption("Copy Message");
    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    const QString message = QGuiApplication::clipboard()->text();
    // Copy Message gives readable text with To and Subject lines, where the Option road copies an
    // encoded mailto address.
    EXPECT_TRUE(message.startsWith("To: support@tarnwell.invalid\nSubject: " + Tarnkit::infoLocalizedAppName() + " Feedback ["))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Please enter your message below:"));
}

// Both commands write to the tag of the Find item: Find Next leaves its 2 there and not on an item
// of its own. Nothing clears the tag after a dispatch.
TEST_F(MenuCommandsTest, FindSetsTheFinderActionOnFindsItem)
{
    kx::ui::MenuItem* find = app->menuBar()->findByName("EditFind");
    EXPECT_TRUE(choose("EditFind"));
    EXPECT_EQ(find->Tag().toInt(), 1);
    EXPECT_TRUE(choose("EditFindNext"));
    EXPECT_EQ(find->Tag().toInt(), 2) << "the last value set stays";
}

TEST_F(MenuCommandsTest, FindReachesTheFocusedTextView)
{
    auto window = std::make_shared<kx::ui::Window>();
    auto* area = window->addControl(std::make_unique<kx::ui::TextArea>());
    area->setFrame(0, 0, 300, 200);
    window->Show();
    area->setText("one two one two");
    kx::ui::StyledText* text = area->styledText();
    ASSERT_TRUE(text);
    text->setUsesFindBar(true);
    // QApplication reports a focus widget only for the active window, so the window is activated
    // before the view is given the focus.
    QApplication::setActiveWindow(window->widget());
    text->view()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), text->view()) << "the offscreen window takes the focus";

    EXPECT_TRUE(choose("EditFind"));
    ASSERT_TRUE(text->findBar());
    EXPECT_TRUE(text->findBar()->isVisible());
    text->findBar()->setSearchText("two");
    // The find command goes to the focused text view, so the focus is put back in case the find
    // bar has taken it.
    text->view()->setFocus();
    const int before = text->selectedRange().location;
    EXPECT_TRUE(choose("EditFindNext"));
    const int after = text->selectedRange().location;
    // "two" stands at 4 and at 12 in the text. With a single match the search could come round to
    // the same place and the selection would not move.
    EXPECT_NE(after, before);
    EXPECT_EQ(text->selectedRange().length, 3);
    window->Close();
}

TEST_F(MenuCommandsTest, DetailedLoggingStartsAndStopsWithItsLines)
{
    // This clock stands still, so the suggested file name and both log lines carry the same known
    // time and can be compared exactly.
    kx::ManualClock clock(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)).toMSecsSinceEpoch());
    kx::Clock::install(&clock);

    // Cancelled: nothing changes.
    interaction().cancelPanel();
    EXPECT_TRUE(choose("HelpStartDetailedLogging"));
    EXPECT_FALSE(Tarnkit::log_shouldCaptureToFile());
    ASSERT_EQ(interaction().questions().size(), 1);
    const kx::ui::SavePanel panel = interaction().questions().first().savePanel;
    // The replacements apply to the application's name alone: "My App: X" would become
    // "My_App-_X", while the space between date and time stays.
    const QString expectedName = Tarnkit::infoLocalizedAppName().replace(':', '-').replace(' ', '_')
                                 + "_2025-03-01 14-05-09.log";
    EXPECT_EQ(panel.nameFieldStringValue, expectedName);
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"log"});

    const QString file = m_sandbox.path("detail.log");
    interaction().choose({file});
    EXPECT_TRUE(choose("helpstartDetailedLogging"));
    EXPECT_TRUE(Tarnkit::log_shouldCaptureToFile());
    // The same command toggles. The second call ends the capture, and no further file is queued
    // for it.
    EXPECT_TRUE(choose("HelpStartDetailedLogging"));
    EXPECT_FALSE(Tarnkit::log_shouldCaptureToFile());
    const QString marker = "\"" + Tarnkit::infoLocalizedAppName() + "\" " + Tarnkit::infoVersionString()
                           + "****************";
    // Read after the stop, so both lines are there. SkipEmptyParts drops the empty piece behind
    // the last line break.
    const QStringList lines = capture(file).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << capture(file).toStdString();
    EXPECT_EQ(lines[0], "2025-03-01 14:05:09  **************** started recording " + marker);
    EXPECT_EQ(lines[1], "2025-03-01 14:05:09  **************** stopped recording " + marker);
    kx::Clock::install(nullptr);
}

TEST_F(MenuCommandsTest, UnwritableCaptureFileIsShownAndLoggingStaysOff)
{
    // The folder is never made, so the file cannot be created in it.
    interaction().choose({m_sandbox.path("missing-folder/detail.log")});
    interaction().pressCaption("Darn It");
    // The command counts as handled even though the capture could not start; the failure shows in
    // the box and in the capture state.
    EXPECT_TRUE(choose("HelpStartDetailedLogging"));
    EXPECT_FALSE(Tarnkit::log_shouldCaptureToFile());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              "There was a problem capturing log data to the file \"detail.log\".");
    // The second line of the explanation names the method that failed. Whatever follows it is not
    // compared.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        "Unable to write to log data to \"detail.log\".\nApp.helpstartDetailedLogging"));
}

} // namespace
} // namespace kxtest

// The package tools window's Test and Result pages: the installed copies the
// query finds (and the ones it leaves out), later changes on the clock, the
// Trash option, the test installation's log lines, the installer's arguments
// and output, a refused authorization, and closing.
#include "tests/app/tools/packagetools/PackageToolsFixture.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/tools/packagetools/packageToolsInstalledRow.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/ScriptedInteraction.h"

#include "platform/core/ToolResolver.h"

#include "platform/core/ManualClock.h"
#include "platform/core/Timer.h"
#include "platform/foundation/AppleScript.h"
#include "platform/system/MetadataQuery.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <utime.h>

namespace {

// Here pkgutil is a script with fixed output, so most packages can be a file of four bytes. What
// is tested is the window: the query, the rows, the log and the delayed run.
class PackageTestInstall : public kxtest::PackageToolsTest {
protected:
    void SetUp() override
    {
        PackageToolsTest::SetUp();
        kx::ui::Interaction::installAuthorizationPrompt();
        // The payload listing names Sample.app, the application whose installed copies the Test
        // page looks for. The signature text is empty, as no test here reads it.
        scriptTools("", ".\n./Sample.app\n./Sample.app/Contents\n");
    }
    void TearDown() override
    {
        kx::ns::AppleScript::setAuthorizationHook(nullptr);
        PackageToolsTest::TearDown();
    }
    // Writes just enough of a bundle for a row to show. An empty build leaves the CFBundleVersion
    // key out altogether. Called again for the same path it overwrites the Info.plist, which is
    // how a test changes a version. The path is returned so that the call can stand inside another
    // one.
    QString bundle(const QString& path, const QByteArray& version = "2.1", const QByteArray& build = "310")
    {
        QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleShortVersionString</key><string>" + version + "</string>";
        if (!build.isEmpty())
            plist += "<key>CFBundleVersion</key><string>" + build + "</string>";
        plist += "</dict></plist>\n";
        QDir().mkpath(path + "/Contents/MacOS");
        QFile out(path + "/Contents/Info.plist");
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(plist);
        return path;
    }
    // Shows the Test page and lets the first gathering end.
    void showTest(packageTools& window)
    {
        // Page 0 is the first page, 1 the Test page and 2 the Result page.
        window.pageSwitcher_Action(1);
        ASSERT_TRUE(window.spotlightQueryIsRunning());
        // The deadline runs on real time, not on m_clock: gathering ends through the event loop,
        // and a query that never finishes should fail after 10 seconds rather than hang. An ASSERT
        // in this helper returns from the helper only; the calling test goes on.
        QDeadlineTimer deadline(10000);
        while (window.SpotlightQuery1().isGathering() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(window.SpotlightQuery1().isGathering());
    }
    // Joins folder and name as the row displays them. An item of another type becomes "?", so that
    // a comparison fails visibly instead of a null pointer being used.
    static QStringList rows(packageTools& window)
    {
        QStringList list;
        for (std::int64_t i = 0; i < window.installedApps().count; ++i) {
            auto* row = dynamic_cast<packageToolsInstalledRow*>(window.installedApps().item(i));
            list << (row ? row->filePath().text() + "/" + row->appname().text() : QString("?"));
        }
        return list;
    }
    static QStringList logLines(packageTools& window)
    {
        QStringList lines = window.logViewer().text().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Moving the clock makes timers due; handling the events afterwards delivers whatever they
    // have posted.
    void tick(qint64 ms)
    {
        m_clock.advanceMilliseconds(ms);
        QCoreApplication::processEvents();
    }

    // Alerts and error boxes are recorded in the same list, so only the questions of the
    // Authorization kind are counted.
    int asked()
    {
        int count = 0;
        for (const auto& question : interaction().questions())
            count += question.kind == kxtest::ScriptedInteraction::Question::Kind::Authorization;
        return count;
    }

    // Stands still until tick() moves it, which lets the tests check the moment just before a
    // delay ends as well as the end itself.
    kx::ManualClock m_clock;
};

TEST_F(PackageTestInstall, TheTestPageListsCopiesOnTheStartupVolumeAndFollowsChanges)
{
    const QString root = m_sandbox.root();
    const QString home = m_sandbox.home();
    // Four copies, of which two are to be listed: the one on the other volume and the one in the
    // Trash are left out.
    bundle(root + "/Applications/Sample.app");
    bundle(home + "/Desktop/Old/Sample.app", "1.0", "");
    bundle(root + "/Volumes/Backup/Sample.app");
    bundle(home + "/.Trash/Sample.app");
    packageTools* window = open(package());
    showTest(*window);
    QStringList listed = rows(*window);
    // The order of the first gathering is not part of what is promised, so both lists are compared
    // sorted.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"/Applications/Sample.app", "~/Desktop/Old/Sample.app"}));
    EXPECT_EQ(window->spotlightQueryIsRunning(), true);

    // A copy added goes to the end; one deleted goes 1 ms after the update; a
    // touched Info.plist refills its row.
    const std::int64_t before = window->installedApps().count;
    bundle(root + "/Users/Shared/Sample.app");
    tick(kx::system::MetadataQuery::kUpdateIntervalMilliseconds);
    ASSERT_EQ(window->installedApps().count, before + 1);
    // Not sorted here: the position at the end is the point.
    EXPECT_EQ(rows(*window).last(), "/Users/Shared/Sample.app");

    ASSERT_TRUE(QDir(home + "/Desktop/Old/Sample.app").removeRecursively());
    bundle(root + "/Applications/Sample.app", "3.0", "400");
    // A time in 2033 is sure to differ from that of the first write, even when both writes fall
    // within the same second and the file system keeps no finer times.
    struct utimbuf later {2000000000, 2000000000};
    ASSERT_EQ(::utime(QFile::encodeName(root + "/Applications/Sample.app/Contents/Info.plist").constData(), &later), 0);
    tick(kx::system::MetadataQuery::kUpdateIntervalMilliseconds);
    // Still three rows: the deleted copy's row outlives the update and goes with the next
    // millisecond.
    EXPECT_EQ(window->installedApps().count, before + 1);
    tick(1);
    listed = rows(*window);
    listed.sort();
    EXPECT_EQ(listed, QStringList({"/Applications/Sample.app", "/Users/Shared/Sample.app"}));
    // The changed row is found by its folder, as its index is not fixed.
    for (std::int64_t i = 0; i < window->installedApps().count; ++i) {
        auto* row = dynamic_cast<packageToolsInstalledRow*>(window->installedApps().item(i));
        if (row->filePath().text() == "/Applications") {
            EXPECT_TRUE(row->appVersion().text().startsWith("3.0 (400) - ")) << row->appVersion().text().toStdString();
        }
    }

    // Leaving the page stops the query and keeps the rows; coming back
    // gathers anew.
    window->pageSwitcher_Action(0);
    EXPECT_FALSE(window->spotlightQueryIsRunning());
    EXPECT_EQ(window->installedApps().count, 2);
    bundle(root + "/Applications/Beta/Sample.app");
    showTest(*window);
    // Three, not the two kept rows plus three new ones: a new gathering replaces what was listed.
    // The Beta copy was made while the query was stopped, so only gathering anew can find it.
    EXPECT_EQ(window->installedApps().count, 3);
    QCoreApplication::processEvents();
    screenshot(window->widget(), "package-tools-test-rows");
}

TEST_F(PackageTestInstall, AnUnsupportedQueryReachesTheUncaughtErrorHandler)
{
    packageTools* window = open(package());
    window->SpotlightQuery1().setQueryText("kMDItemFSName like \"x\"");
    // The operator "like" is not supported, and the text is only rejected on start(), not when it
    // is set.
    EXPECT_THROW(window->SpotlightQuery1().start(), kx::UnsupportedFormatException);
    // Names with a quote and a backslash are searched for unchanged.
    const QString text = packageTools::queryText(R"(Say "Hi" \ Now.app)");
    EXPECT_EQ(text, R"(kMDItemFSName == "Say \"Hi\" \\ Now.app" && kMDItemContentType == "com.apple.application-bundle")");
    EXPECT_EQ(kx::system::MetadataQuery::parse(text).name, R"(Say "Hi" \ Now.app)");
}

TEST_F(PackageTestInstall, RowsShowVersionBuildDateFolderAndVerdict)
{
    const QString home = m_sandbox.home();
    // The row works without a window or a query; it reads all it shows from the file it is given.
    packageToolsInstalledRow row;
    row.file(kx::FileItem(bundle(home + "/Desktop/Old/Sample.app")));
    EXPECT_EQ(row.appname().text(), "Sample.app");
    EXPECT_EQ(row.filePath().text(), "~/Desktop/Old");
    EXPECT_TRUE(row.appVersion().text().startsWith("2.1 (310) - ")) << row.appVersion().text().toStdString();
    EXPECT_TRUE(row.appVersion().text().contains(" at "));
    EXPECT_EQ(row.appSignature().text(), "Unsigned");
    // The version is placed 6 to the right of the name's end, so it has to move whenever the
    // name's width changes.
    EXPECT_EQ(row.appVersion().left(), row.appname().left() + row.appname().width() + 6);
    const double rightEdge = row.appSignature().left() + row.appSignature().width();
    // The verdict is held at its right edge: this sum stays 580 whatever the name beside it.
    EXPECT_EQ(rightEdge, 580);

    // A longer name pushes the version right; a missing build shows "()".
    const QString longer = bundle(home + "/Desktop/A Much Longer Application Name.app", "2.1", "");
    const double versionLeft = row.appVersion().left();
    // The same row is given another file, which must lay it out again and not just change the
    // texts.
    row.file(kx::FileItem(longer));
    EXPECT_GT(row.appVersion().left(), versionLeft);
    EXPECT_TRUE(row.appVersion().text().startsWith("2.1 () - "));
    EXPECT_EQ(row.appSignature().left() + row.appSignature().width(), rightEdge);

    // A copy that is gone empties the row until the query removes it.
    ASSERT_TRUE(QDir(longer).removeRecursively());
    // The row doesn't notice the deletion by itself; update() reads the file again and finds
    // nothing to show.
    row.update();
    EXPECT_EQ(row.appname().text(), QString());
    EXPECT_EQ(row.appVersion().text(), QString());
    EXPECT_EQ(row.appSignature().text(), QString());
}

TEST_F(PackageTestInstall, TheTrashOptionAsksFirstAndCancellingUnticksIt)
{
    packageTools* window = open(package());
    window->pageSwitcher_Action(1);
    // The answer has to be waiting before the box is ticked, because ticking brings up the alert.
    interaction().respond(kx::ui::ModalResponse::SecondButton);
    window->trashInstalledCopies().setValue(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& alert = interaction().questions().last().alert;
    EXPECT_EQ(alert.messageText, "Are you sure you want to move all the listed copies of the application to the Trash?");
    EXPECT_TRUE(alert.informativeText.startsWith("The Apple installer will try to replace an existing copy"));
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].title, "Trash Existing copies");
    // The second button is the cancelling one and takes the tick back, which changes the value
    // once more.
    EXPECT_FALSE(window->trashInstalledCopies().value());
    EXPECT_EQ(interaction().questions().size(), 1); // unticking asks nothing

    interaction().respond(kx::ui::ModalResponse::FirstButton);
    window->trashInstalledCopies().setValue(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->trashInstalledCopies().value());
}

TEST_F(PackageTestInstall, TestingLogsMovesCopiesToTheTrashAndRunsTheInstaller16msLater)
{
    const QString home = m_sandbox.home();
    bundle(home + "/Desktop/Old/Sample.app");
    const QString args = m_sandbox.path("installer-args.txt");
    // The script puts each argument in brackets, so one split at a space would show up as two. Its
    // output has a prefix on each line and stray spaces around one of them, to see what the log
    // makes of it.
    m_sandbox.replaceTool("/usr/sbin/installer",
                          "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " + quoted(args) +
                              "\necho 'installer: Package name is Sample'\necho '  installer: Installing at base path /  '\n"
                              "echo 'installer: The install was successful.'\n");
    // The name passes through an AppleScript string and then a shell. Each of its special
    // characters means something to one or both, and $HOME would be replaced if it weren't quoted.
    const QString path = write("In/My \"odd\" 'pkg' \\ $HOME.pkg", "xar!");
    auto log = std::make_shared<windowLog>();
    packageTools* window = open(path);
    window->setLog(log.get());
    showTest(*window);
    ASSERT_EQ(window->installedApps().count, 1);
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    window->trashInstalledCopies().setValue(true);
    QCoreApplication::processEvents();

    window->RunInstaller().Push();
    // All five lines are in the log as soon as the button is pushed: the copies go to the Trash
    // before the password is asked for.
    const QStringList header = {"// ------------------------------------------------- ",
                                "//    Testing the installer \"My \"odd\" 'pkg' \\ $HOME.pkg\".",
                                "//    at: " + QFileInfo(path).absolutePath(), "",
                                "Trashed: ~/Desktop/Old/Sample.app -> ~/.Trash/Sample.app"};
    EXPECT_EQ(logLines(*window), header);
    EXPECT_EQ(window->PagePanel1().value(), 2);
    EXPECT_FALSE(window->spotlightQueryIsRunning());
    EXPECT_TRUE(window->pageSwitcher().segmentEnabled(2));
    EXPECT_TRUE(window->pageSwitcher().segmentSelected(2));
    EXPECT_TRUE(QFileInfo::exists(home + "/.Trash/Sample.app"));
    EXPECT_EQ(asked(), 0);

    interaction().authorize("admin");
    // 15 ms must not be enough and one more must: the script starts at exactly 16.
    tick(15);
    EXPECT_EQ(asked(), 0);
    tick(1);
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(interaction().questions().last().prompt, QString());
    QFile recorded(args);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), "[-store][-pkg][" + path + "][-target][/]");
    // The "installer: " prefix and the outer spaces are gone: "  installer: Installing at base
    // path /  " is logged as "Installing at base path /".
    EXPECT_EQ(logLines(*window), header + QStringList({"Package name is Sample", "Installing at base path /",
                                                       "The install was successful."}));
    // Every line also went to the document window's log, which outlives it.
    QStringList logged;
    // The text after an entry's first tab is the line itself; what precedes the tab is dropped,
    // and entries without a tab are not counted.
    for (const QString& entry : log->data)
        if (entry.contains('\t'))
            logged << entry.section('\t', 1);
    EXPECT_EQ(logged, logLines(*window)) << log->allData().toStdString();
    QCoreApplication::processEvents();
    screenshot(window->widget(), "package-tools-result");
}

// The log names a trashed copy as its row does: a copy in the system's
// Applications folder by its path there, the package by its own.
TEST_F(PackageTestInstall, TheLogNamesCopiesAsTheirRowsDo)
{
    bundle(m_sandbox.root() + "/Applications/Sample.app");
    const QString path = write("Sample.pkg", "xar!");
    packageTools* window = open(path);
    showTest(*window);
    ASSERT_EQ(rows(*window), QStringList{"/Applications/Sample.app"});
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    window->trashInstalledCopies().setValue(true);
    QCoreApplication::processEvents();
    window->RunInstaller().Push();
    const QStringList lines = logLines(*window);
    // Rule, title, folder, blank line and one trashed copy make five; checked first, since the
    // lines are then read by index.
    ASSERT_EQ(lines.size(), 5);
    // The package lies in the sandbox, and macPath gives its folder the form in which the log
    // writes it.
    EXPECT_EQ(lines[2], "//    at: " + kx::system::folders::macPath(QFileInfo(path).absolutePath()));
    EXPECT_EQ(lines[4], "Trashed: /Applications/Sample.app -> ~/.Trash/Sample.app");
}

TEST_F(PackageTestInstall, ARefusedAuthorizationLogsTheScriptAndTheError)
{
    const QString path = package();
    packageTools* window = open(path);
    window->RunInstaller().Push();
    // Set after the push and before the tick, as the question only comes when the delay is over.
    interaction().refuseAuthorization();
    tick(16);
    EXPECT_EQ(asked(), 1);
    const QStringList lines = logLines(*window);
    // Four header lines without a "Trashed" one, then the failure, the script, a blank line and
    // the error.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[4], "Failed to execute the Apple Script: ");
    // The path stands in single quotes for the shell, inside the double quotes of the AppleScript
    // string.
    EXPECT_EQ(lines[5], "do shell script \"installer -store -pkg '" + path + "' -target /\" with administrator privileges");
    EXPECT_EQ(lines[6], "");
    EXPECT_TRUE(lines[7].startsWith("Error: ")) << lines[7].toStdString();
    // -128 is AppleScript's number for a cancelled action.
    EXPECT_TRUE(lines[7].contains("-128")) << lines[7].toStdString();
    EXPECT_TRUE(lines[7].contains("User canceled.")) << lines[7].toStdString();
    EXPECT_EQ(window->PagePanel1().value(), 2);
}

TEST_F(PackageTestInstall, NoPackageShowsOnlyTheErrorBox)
{
    packageTools* window = packageTools::make();
    // The missing package is noticed before anything else happens: nothing is logged, the page
    // stays the first one and the delay is not started.
    window->RunInstaller().Push();
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().last().dialog.message, "Installer seems to have disappeared on us.");
    EXPECT_EQ(window->logViewer().text(), QString());
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_FALSE(window->delayedInstaller().isRunning());
}

TEST_F(PackageTestInstall, ClosingStopsTheQueryAndFadesUnlessQuitting)
{
    packageTools* window = open(package());
    showTest(*window);
    // The window may be deleted once its fade ends, so its plain pointer can't be relied on after
    // the tick. The weak guard is asked first, and isClosed() is only called when the window still
    // exists.
    const std::weak_ptr<kx::ui::Window> alive = window->guard();
    // False here because the window is still fading; the query, however, has to stop at once and
    // not at the end of the fade.
    EXPECT_FALSE(window->Close());
    EXPECT_FALSE(window->spotlightQueryIsRunning());
    EXPECT_FALSE(window->SpotlightQuery1().isStarted());
    EXPECT_FALSE(window->isClosed());
    tick(310);
    EXPECT_TRUE(alive.expired() || window->isClosed());

    packageTools* quitting = open(package("Other.pkg"));
    showTest(*quitting);
    // With true the handler is told that the program is quitting. It doesn't hold up the close,
    // and it must stop the query all the same.
    EXPECT_FALSE(quitting->Event_CancelClose(true));
    EXPECT_FALSE(quitting->SpotlightQuery1().isStarted());
}

} // namespace

namespace {

// The productbuild stand-in's package installed by the installer stand-in
// through the privileged script, as the button does it.
TEST_F(PackageTestInstall, ARealPackageIsInstalledIntoTheEmulatedApplicationsFolder)
{
    const QString app = m_sandbox.path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    const QString path = m_sandbox.path("Out/Sample.pkg");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto made = kxtest::runProgram(kx::tools::resolve("productbuild"), {"--component", app, "/Applications", path});
    ASSERT_EQ(made.exitCode, 0) << made;
    packageTools* window = open(path);
    window->RunInstaller().Push();
    interaction().authorize("admin");
    tick(16);
    const QStringList lines = logLines(*window);
    // Four header lines and the installer's three; nothing is trashed, as the option isn't ticked.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(4), QStringList({"Package name is Sample", "Installing at base path /", "The install was successful."}));
    EXPECT_TRUE(QFileInfo(m_sandbox.root() + "/Applications/Sample.app/Contents/Info.plist").isFile());
}

} // namespace

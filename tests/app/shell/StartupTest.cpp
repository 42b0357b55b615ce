// Start-up in its fixed order with recording doubles, what the launch
// settings and keys change, a failing step, and the application-level events.
#include "tests/app/shell/AppFixture.h"

#include "app/controls/small/TWQLPreviewController.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/shell/AppURLScheme.h"
#include "app/shell/ProgramLog.h"
#include "app/shell/URLDeliveryServer.h"
#include "app/shell/joinMailingListWindow.h"
#include "app/tools/help-viewer/TWHelpViewer.h"

#include "shared/bridge/Bundle.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/KeptCopyRecord.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/URLDelivery.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/PackageCopyJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QDeadlineTimer>

#include <QImage>

#include <future>

#include <unistd.h>

namespace kxtest {
namespace {

using StartupTest = AppShellTest;

// Runs the application's start-up against recording doubles and checks what it leaves behind. A
// start-up test fills service slots, settings and planted files first, then calls makeApp and
// open, and reads the step names, the recorded calls, the scripted dialogs or the log lines. That
// order matters, because start-up reads its surroundings while open runs. Tests of arguments clear
// calls before they hand anything over, since start-up writes to the same list. Some values are
// process-wide and outlive a test's application, so tests that change them put them back. The last
// tests cover logging, deliveries between launches, appearance changes and the window background.
TEST_F(StartupTest, StepsRunInOrderAndCallWhatEachStepOwns)
{
    // Without this script the probe's answer would depend on the developer tools of the machine.
    // It has to be in place before open, which runs the probe.
    m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\nexit 72\n");
    makeApp();
    open();
    // The whole list is compared, so a step that is added, dropped or moved in start-up has to be
    // changed here as well.
    EXPECT_EQ(app->startupSteps(),
              QStringList({"debugOptions", "initWithArguments", "crashDetection", "interfacePatches",
                           "interfaceDefaults", "upgradeDocumentStructure", "dataFolders", "helperLocation",
                           "helperLink", "menus", "helpMenuIcons", "helpBook", "softwareUpdate",
                           "osNotification", "notarytoolProbe", "windowRestoration", "waitingSubmissions", "toolsCheck", "mailingList"}));
    // Only steps that reach a double leave an entry, hence 10 calls for 19 steps. The viewer is
    // asked whether help is available before it is given its header and menu item.
    EXPECT_EQ(calls, QStringList({"makeCrashDetector", "logMessages:0", "quickLookHack", "upgradeDocumentStructure",
                                  "aboutBoxMenuItem", "helpAvailable", "helpHeader:kx4://showHelp=", "helpMenuItem",
                                  "restoreWindows", "mailingListAtLaunch"}));
    EXPECT_TRUE(app->diagnostics);
    EXPECT_EQ(app->jobs()->helper().nativePath(), helperPath());
    EXPECT_EQ(TWControlAnimator::defaultTimingFunction, "TWAnimationTimingEaseOutBack");
    EXPECT_EQ(Tarnkit::menuitemIconSize, 16);
    EXPECT_TRUE(kx::ns::UserDefaults::standard().boolForKey("NSApplicationCrashOnExceptions"));
    // xcrun cannot find notarytool here: it counts as missing.
    EXPECT_EQ(quickToolCheck::notaryToolStatus, quickToolCheck::missing);
    ASSERT_TRUE(app->quickCheck);
    // Save As shows in the File menu without Option, beside Duplicate.
    EXPECT_FALSE(app->menuBar()->findByName("FileSaveAs")->isAlternate());
}

TEST_F(StartupTest, NotarytoolFoundAndLaunchSettingsSkipTheirSteps)
{
    // Success is tied to exactly the two arguments "-find notarytool"; a probe that asked in
    // another way would get 3 and the status would not be found.
    m_sandbox.replaceTool("/usr/bin/xcrun", "#!/bin/sh\n[ \"$1 $2\" = \"-find notarytool\" ] && exit 0\nexit 3\n");
    // Each of the two settings switches off one step. They are stored before the application is
    // made, so that start-up finds them.
    auto& defaults = kx::ns::UserDefaults::standard();
    (void)defaults.setBool(true, "quickToolCheck.ignore");
    (void)defaults.setBool(true, "overrideDisableWindowRestoration");
    makeApp();
    open();
    EXPECT_EQ(quickToolCheck::notaryToolStatus, quickToolCheck::found);
    // The submission reads the very same value.
    EXPECT_EQ(workplace::notaryToolStatus, quickToolCheck::found);
    EXPECT_FALSE(app->quickCheck) << "the tools check is skipped";
    EXPECT_FALSE(calls.contains("restoreWindows"));
    EXPECT_TRUE(calls.contains("mailingListAtLaunch")) << "later steps still run";
}

// With no double in their slots, start-up reaches the program's own modules:
// the Quick Look patch, the mailing-list count (every fifth launch), and the
// notarization client that takes job 3 on.
TEST_F(StartupTest, EmptySlotsReachTheProgramsOwnModules)
{
    shell::services().quickLookHack = nullptr;
    WindowRegistry::instance().mailingList.showAtLaunch = nullptr;
    // The starting value differs from the 5 expected below, so that check shows that start-up
    // itself sets the number.
    joinMailingListWindow::showOnLaunchNumber = 3;
    makeApp();
    open();
    EXPECT_EQ(app->startupSteps().last(), "mailingList");
    EXPECT_TRUE(TWQLPreviewController::mHacked());
    EXPECT_EQ(joinMailingListWindow::showOnLaunchNumber, 5);
    // This launch is counted; the first shows nothing.
    EXPECT_EQ(joinMailingListWindow::launchCount(), 1);
    EXPECT_TRUE(kx::ui::Window::windowsFrontToBack().isEmpty());

    // Job 3 no longer waits at task 8: the submission takes it and, with no
    // account, ends it with an error.
    auto submit = std::make_shared<kxdProgressArchive>();
    // Identifier and job are set before addItem, because adding the item already hands it to the
    // submission.
    submit->identifier = "a.zip";
    submit->setCurrentJob(kxdProgressItem::submit);
    app->jobs()->addItem(submit);
    // Checked right after addItem, with no event loop run in between. Whichever task the
    // submission ends at passes, as long as the item is not left at 8.
    EXPECT_NE(submit->currentTask(), 8);
}

TEST_F(StartupTest, DebugOptionsNeedCommandAndOptionTogether)
{
    struct Case {
        Qt::KeyboardModifiers held;
        bool asks;
    };
    // On macOS, Qt reports the Command key as ControlModifier and Option as AltModifier. The first
    // two cases therefore hold one key each, and only the third holds both.
    for (const Case& c : {Case{Qt::AltModifier, false}, Case{Qt::ControlModifier, false},
                          Case{Qt::AltModifier | Qt::ControlModifier, true}}) {
        SCOPED_TRACE(int(c.held));
        // Dialogs of the case before would otherwise still be in the list, and first() below would
        // look at the wrong one.
        interaction().clear();
        // The keys have to be down before open, because debugOptions is the first step.
        kx::ui::InputState::scriptModifiers(c.held);
        // The answer is queued ahead, since the dialog comes up in the middle of open.
        if (c.asks)
            interaction().pressCaption("Cancel");
        // The application of the case before goes first, then the shared menu bar state is reset,
        // and only then is a new application made, so that the cases do not overlap.
        app.reset();
        MainMenuBar::resetForTesting();
        makeApp();
        open();
        // The emptiness test has to come first, because first() needs a list with an entry. Only
        // the end of the message is compared.
        const bool asked = !interaction().dialogs().isEmpty()
                           && interaction().dialogs().first().message.endsWith(" debug options");
        EXPECT_EQ(asked, c.asks);
        // Cancelling the dialog does not stop start-up: the last step is reached with and without
        // the question.
        EXPECT_EQ(app->startupSteps().last(), "mailingList");
    }
    // The scripted keys are not part of the application and would still be held in later tests.
    kx::ui::InputState::scriptModifiers(Qt::NoModifier);
}

TEST_F(StartupTest, RefusedUpgradeIsShownAndStartupGoesOn)
{
    // A refusal is a false result with the reason in the out parameter. Unlike an exception from
    // the same slot, it lets the later steps run.
    shell::services().upgradeDocumentStructure = [](QString& reason) {
        reason = "the old folder is busy";
        return false;
    };
    makeApp();
    open();
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().first().message, "There was a problem upgrading the document structure");
    // The explanation is the given reason, a line break and a reference point that begins with
    // "App.Open". What follows it is left open by startsWith.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith("the old folder is busy\nApp.Open"));
    EXPECT_EQ(app->startupSteps().last(), "mailingList");
}

// The data folder's own folders are made beneath it: a link at one's name is
// not made through, and is named once.
TEST_F(StartupTest, ADataFolderAtALinkIsNotMadeThroughAndIsNamed)
{
    const QString data = m_sandbox.path("Data");
    // Neither this folder nor its parent is created, so the link dangles. Folders made through the
    // link would show up here.
    const QString victim = m_sandbox.path("victim/Made");
    ASSERT_TRUE(QDir().mkpath(data));
    // The first argument is the target and the second the link's own name, so the link sits
    // exactly where start-up wants the Aliases folder.
    ASSERT_TRUE(QFile::link(victim, data + "/Aliases"));
    shell::services().dataAliasesFolder = [data] { return kx::FileItem(data + "/Aliases"); };
    makeApp();
    open();
    EXPECT_FALSE(QFileInfo::exists(victim));
    // A count of exactly 1 fails both when the link is passed over in silence and when it is named
    // again.
    EXPECT_EQ(logLines("\"" + data + "/Aliases\" is a link").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(app->startupSteps().last(), "mailingList");
}

// A Save As that the end of the last run cut short is named at the next
// start, once; what it left stays where it is.
TEST_F(StartupTest, WhatACutShortSaveAsLeftIsToldOnce)
{
    const QString left = m_sandbox.path("Elsewhere/Sample.kx4");
    // Only the profiles folder is made and no mainData.plist, so what is left looks like a copy
    // that stopped before its settings were written.
    ASSERT_TRUE(QDir().mkpath(left + "/profiles"));
    PackageCopyJournal::Record record;
    record.from = m_sandbox.path("Here/Sample.kx4");
    record.to = left;
    QString error;
    // An empty path means that the record could not be begun; error then goes into the failure
    // message.
    const QString file = PackageCopyJournal::begin(PackageCopyJournal::defaultFolder(), record, error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    PackageCopyJournal::leave(file); // the end of the last run
    makeApp();
    open();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "A copy of a document did not finish when Kestrix last ended.");
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        "A Save As that did not finish left \"" + left + "\" without its settings: it is no document. The document is "
        "still at \"" + record.from + "\".\nApp.Open"))
        << interaction().dialogs().first().explanation.toStdString();
    EXPECT_TRUE(QFileInfo(left).isDir());
    // Start-up has used up the record, so another sweep has nothing to tell, although the
    // unfinished folder itself is still there.
    EXPECT_TRUE(PackageCopyJournal::sweep(PackageCopyJournal::defaultFolder()).isEmpty());
}

// A record of the old version's form (no seal), left where that version kept
// them, or one without this user's seal among the records kept now (an
// archive's, another user's), moves nothing at the start: each is named, and
// the original stays set aside.
TEST_F(StartupTest, AnUnsealedCopyRecordIsNamedAndMovesNothing)
{
    const QString from = m_sandbox.home() + "/Documents/Sample.kx4";
    const QString to = m_sandbox.path("Elsewhere/Sample.kx4");
    // The name comes from the journal's own rule, so the planted folder sits where a real move
    // would have put the original.
    const QString setAside = PackageCopyJournal::setAsideNameFor(from);
    ASSERT_TRUE(QDir().mkpath(setAside + "/profiles"));
    QFile settings(setAside + "/mainData.plist");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The file stays empty; here it only has to exist.
    settings.close();
    // The fields are filled in as for a real move, so that the missing seal, and not a malformed
    // record, is what keeps start-up from acting.
    const QByteArray unsealed = QJsonDocument(QJsonObject{{"step", "Move To"},
                                                           {"from", from},
                                                           {"to", to},
                                                           {"copying", PackageCopyJournal::copyingNameFor(to)},
                                                           {"setAside", setAside}})
                                    .toJson();
    // One record goes into the former folder and one into the current folder, because each place
    // has its own wording in the dialog below.
    const QString former = PackageCopyJournal::formerFolder() + "/0F2A6C1E-5B7D-4E8A-9C3B-1D2E3F4A5B6C.json";
    const QString current = PackageCopyJournal::defaultFolder() + "/7C1D2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F.record";
    ASSERT_TRUE(QDir().mkpath(PackageCopyJournal::formerFolder()));
    // The current folder is opened through the platform's own function, which returns a file
    // descriptor. The test owns it and closes it at once, as the records are written by path.
    const kx::Expected<int> records = kx::system::openRecordFolder(QFileInfo(PackageCopyJournal::defaultFolder()).fileName());
    ASSERT_TRUE(records.has_value()) << records.error().toStdString();
    ::close(*records);
    for (const QString& file : {former, current}) {
        QFile planted(file);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(unsealed);
    }
    makeApp();
    open();
    // Both records are told in a single dialog, the current one first and the former one after it.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const QString told = interaction().dialogs().first().explanation;
    EXPECT_TRUE(told.startsWith("The record \"" + current + "\" carries no seal of this user's")) << told.toStdString();
    EXPECT_TRUE(told.contains(": it is left as it is, and nothing it names is touched. The record \"" + former
                              + "\" was written by an earlier version, without a seal: it is left as it is, and "
                                "nothing it names is touched.\nApp.Open"))
        << told.toStdString();
    // Had either record been acted on, the original could have been moved back to this place. Its
    // absence, with the set-aside folder still present, shows that nothing moved.
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_TRUE(QFileInfo(setAside).isDir());
    EXPECT_TRUE(QFileInfo::exists(former));
    EXPECT_TRUE(QFileInfo::exists(current));
}

TEST_F(StartupTest, AnExceptionEndsStartupAtItsStepAndIsReported)
{
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a slot that returns bool.
    shell::services().upgradeDocumentStructure = [](QString&) -> bool { throw kx::RuntimeException("disk gone", 5); };
    makeApp();
    open();
    // The name of the failing step is in the list although the step threw, so the last entry tells
    // where start-up ended.
    EXPECT_EQ(app->startupSteps().last(), "upgradeDocumentStructure");
    EXPECT_FALSE(calls.contains("mailingListAtLaunch"));
    // The crash detector of step 3 gives the reference point.
    EXPECT_TRUE(calls.contains("reportException:disk gone|Tarnwell|support@tarnwell.invalid|Window.Open.3"))
        << calls.join('\n').toStdString();
}

TEST_F(StartupTest, WithoutHelpBookTheHelpItemGoesAndItsSeparatorsStay)
{
    // Set before the application is made, because the helpBook step asks this slot while open
    // runs.
    WindowRegistry::instance().helpViewer.available = [] { return false; };
    makeApp();
    open();
    kx::ui::MenuItem* help = app->menuBar()->findByName("HelpMenu");
    ASSERT_TRUE(help);
    // The item is removed from the menu rather than disabled: looking it up by name gives null,
    // while the separators are still found.
    EXPECT_FALSE(help->Child("HelpapplicationHelp"));
    EXPECT_TRUE(help->Child("UntitledSeparator11"));
    EXPECT_TRUE(help->Child("UntitledSeparator15"));
    EXPECT_FALSE(calls.contains("helpMenuItem"));
}

// With the program's own Info.plist and the viewer, not a double, answering:
// with a help book (true) or without.
class StartupHelpBookTest : public AppShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartupHelpBookTest, TheHelpViewerInstallsItsItemOnlyWithAHelpBook)
{
    const bool withBook = GetParam();
    QFile plist(QStringLiteral(KX_PROGRAM_INFO_PLIST));
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    // The program's real property list is copied into the sandbox bundle, so the viewer reads the
    // same keys as in the program.
    writeFile(bundle() + QStringLiteral("/Contents/Info.plist"), plist.readAll());
    // An empty dictionary is enough: it is the presence of the book that makes the two cases
    // differ.
    if (withBook)
        writeFile(bundle() + QStringLiteral("/Contents/Resources/Kestrix Help.help/Contents/Info.plist"),
                  "<plist version=\"1.0\"><dict/></plist>\n");
    // Makes the sandbox bundle the main one. This has to happen before start-up looks for the help
    // book.
    Foundation::Bundle::setMainExecutablePath(bundle() + QStringLiteral("/Contents/MacOS/Kestrix"));
    // The header is static, so a value from an earlier test could otherwise pass for one set in
    // this run.
    TWHelpViewer::sharingLinkHeader.clear();
    WindowRegistry::HelpViewer& viewer = WindowRegistry::instance().helpViewer;
    viewer.available = {};
    viewer.setSharingLinkHeader = {};
    viewer.takeMenuItem = {};
    makeApp();
    open();
    kx::ui::MenuItem* help = app->menuBar()->findByName("HelpMenu");
    ASSERT_TRUE(help);
    // Names compare ignoring letter case: the menu's item under its new name.
    kx::ui::MenuItem* item = help->Child("helpApplicationHelp");
    EXPECT_EQ(item != nullptr, withBook);
    if (item) {
        EXPECT_EQ(item->Text(), QStringLiteral("Kestrix Help"));
        // The lookup above ignores letter case and would also find the old name
        // "HelpapplicationHelp", so the exact spelling is checked here.
        EXPECT_EQ(item->Name(), QStringLiteral("helpApplicationHelp"));
    }
    EXPECT_EQ(TWHelpViewer::sharingLinkHeader, withBook ? QStringLiteral("kx4://showHelp=") : QString());
    // The header and the main executable path both outlive this test's application and are put
    // back for the tests that follow.
    TWHelpViewer::sharingLinkHeader.clear();
    Foundation::Bundle::setMainExecutablePath({});
}

// Bool() runs the test with false and true, and the function replaces the numeric suffix of the
// test names with a readable one.
INSTANTIATE_TEST_SUITE_P(HelpBook, StartupHelpBookTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithBook" : "WithoutBook"; });

TEST_F(StartupTest, WrongTypedDefaultsReadAsFalseWithoutRaising)
{
    // None of the three values is a stored boolean: one is the number 0, one the text "no" and one
    // a text that is neither yes nor no.
    auto& defaults = kx::ns::UserDefaults::standard();
    (void)defaults.setInteger(0, "overrideDisableWindowRestoration");
    (void)defaults.setString("no", "quickToolCheck.ignore");
    (void)defaults.setString("maybe", "mlogSigningCommands");
    makeApp();
    open();
    EXPECT_EQ(app->startupSteps().last(), "mailingList");
    // Restoration and the tools check both run, which shows that their two settings were read as
    // false.
    EXPECT_TRUE(calls.contains("restoreWindows"));
    EXPECT_TRUE(app->quickCheck);
    EXPECT_FALSE(App::logSigningCommands());
    App::setDontClearProgress(true);
    EXPECT_TRUE(App::dontClearProgress());
    // Reads the stored key directly, so the setter is shown to write to the defaults and not just
    // to a variable in memory.
    EXPECT_TRUE(defaults.boolForKey("dontClearProgress"));
}

TEST_F(StartupTest, UnhandledExceptionAfterQuitStillReportsAndAnswersHandled)
{
    makeApp();
    open();
    // Leaves the application as it is once the crash detector is gone; the handler must then do
    // without it.
    app->diagnostics.reset();
    EXPECT_TRUE(app->Event_UnhandledException(kx::RuntimeException("late")));
    // The last field is empty, because the reference point came from the detector that was just
    // dropped. The other fields are still filled in.
    EXPECT_TRUE(calls.contains("reportException:late|Tarnwell|support@tarnwell.invalid|"));
}

// A URL scheme that only records the addresses it is handed.
class RecordingScheme : public AppURLScheme {
public:
    // The base gets a null pointer, which is enough here because handleURL is overridden. The list
    // is held by reference and has to outlive the scheme.
    explicit RecordingScheme(QStringList& calls) : AppURLScheme(nullptr), m_calls(calls) {}
    // The address is recorded as it came, without parsing, so a scheme in capitals stays visible
    // in the cases below.
    void handleURL(const QByteArray& url) override { m_calls << "url:" + QString::fromUtf8(url); }

private:
    QStringList& m_calls;
};

TEST_F(StartupTest, ArgumentsOpenFilesFirstThenAddresses)
{
    shell::services().openDocument = [this](const kx::FileItem& file) { calls << "open:" + file.name(); };
    shell::services().newDocument = [this] { calls << "new"; };
    makeApp();
    // Set after makeApp and without open, so the recording scheme is the one that handleArguments
    // uses.
    app->setURLScheme(std::make_unique<RecordingScheme>(calls));
    calls.clear();
    // The address is given first and the file second, so the result shows that files are opened
    // first whatever the order of the arguments.
    app->handleArguments({"kx4://showHelp=index.html", m_sandbox.path("a.kx4")});
    EXPECT_EQ(calls, QStringList({"open:a.kx4", "url:kx4://showHelp=index.html"}));
    // Only a delivery that asks for nothing raises the new document: a URL
    // brings up its own window.
    const struct {
        QStringList arguments;
        QStringList calls;
    } cases[] = {
        {{"KX4://log=1"}, {"url:KX4://log=1"}},
        {{"-psn_0_1", "kx4://getHelp"}, {"url:kx4://getHelp"}},
        {{"-psn_0_1"}, {"new"}},
        {{}, {"new"}},
    };
    // "-psn_0_1" has the form of the process serial number that macOS can pass to a launched
    // program. It is ignored: alone it counts as an empty delivery and raises the new document,
    // beside an address it changes nothing.
    for (const auto& c : cases) {
        calls.clear();
        app->handleArguments(c.arguments);
        EXPECT_EQ(calls, c.calls) << c.arguments.join(' ').toStdString();
    }
}

// kx4: arguments reach the URL scheme after the files, the program's own
// scheme as the wiring sets it.
// The copy a run that never settled kept goes at the next start, which says
// how much that freed; a copy without a record of a run of this user's is
// named and stays.
TEST_F(StartupTest, AStartRemovesTheCopiesOfRunsThatEndedUnsettledAndSaysWhatItFreed)
{
    const QString temporary = QDir::tempPath();
    // Start-up deletes folders in the temporary folder, so the test goes on only if that folder
    // lies beneath the one that holds the sandbox's scratch folder, and not in the user's own.
    ASSERT_TRUE(temporary.startsWith(QFileInfo(m_sandbox.scratch()).path() + u'/')) << temporary.toStdString();
    // The two folders have the same form of name and the same content. What sets them apart is
    // that only this one gets a record.
    const QString abandoned = temporary + QStringLiteral("/Sample.app (kept by Kestrix)-K1k2K3");
    const QString unrecorded = temporary + QStringLiteral("/Sample.app (kept by Kestrix)-U1u2U3");
    // The 100 bytes written here are the amount that the "Removed" line has to report; the second
    // folder's 100 must not be added.
    writeFile(abandoned + QStringLiteral("/Sample.app/Contents/MacOS/Sample"), QByteArray(100, 'x'));
    writeFile(unrecorded + QStringLiteral("/Sample.app/Contents/MacOS/Sample"), QByteArray(100, 'x'));
    {
        // The block limits the life of the record object: it is destroyed without being settled,
        // and start-up then takes the copy for abandoned.
        auto held = kx::system::KeptCopyRecord::hold(abandoned);
        ASSERT_TRUE(held) << held.error().toStdString();
    } // its run ends without settling
    makeApp();
    open();
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(unrecorded + QStringLiteral("/Sample.app/Contents/MacOS/Sample")));
    EXPECT_EQ(logLines(QStringLiteral("Removed ")),
              QStringList{QStringLiteral("Removed 1 copy that a run which ended before its clean-up kept, freeing 100 bytes.")});
    // The matching lines are joined before counting, so the copy that stays must be named once
    // over all of them.
    EXPECT_EQ(logLines(QStringLiteral("Copies that earlier runs kept for you")).join(u'\n').count(QStringLiteral("U1u2U3")), 1);
}

// The developers' lines go to the program's log file and not to the terminal
// it was started from, unless detailed logging is on; a line for the person
// goes to both.
TEST_F(StartupTest, TheDevelopersLinesGoToTheProgramsLogAndNotToTheTerminal)
{
    // The program's identifier names its Application Support folder.
    writeFile(bundle() + QStringLiteral("/Contents/Info.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4RG2</string></dict></plist>\n");
    Foundation::Bundle::setMainExecutablePath(bundle() + QStringLiteral("/Contents/MacOS/Kestrix"));
    // A guard rather than a last line, because a failing ASSERT returns early and the path would
    // stay set for later tests.
    const auto restore = qScopeGuard([] { Foundation::Bundle::setMainExecutablePath(QString()); });
    makeApp();
    open();
    // Capture starts before the log does, so that its start is included. No ASSERT may stand
    // between here and the matching Get call: its early return would leave stderr redirected.
    testing::internal::CaptureStderr();
    ProgramLog::start();
    Tarnkit::log(QStringLiteral("icnsObject.openICNSFile mask \"s8mk\"."));
    kx::SystemLog::tell(QStringLiteral("A line for the person."));
    // The switch is process-wide, so it is on for just one line and is turned off again at once.
    Tarnkit::useDetailedLogging = true;
    Tarnkit::log(QStringLiteral("icnsObject.openICNSFile asked for in detail"));
    Tarnkit::useDetailedLogging = false;
    const QString terminal = QString::fromStdString(testing::internal::GetCapturedStderr());
    // The path is asked for while the log is still running, and the file is read after stop.
    const QString path = ProgramLog::filePath();
    ProgramLog::stop();
    ASSERT_FALSE(path.isEmpty()) << logLines(QStringLiteral("ProgramLog")).join(u'\n').toStdString();
    EXPECT_TRUE(path.startsWith(m_sandbox.home() + u'/')) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The file gets all three lines, whatever the switch says; the terminal gets the last two.
    for (const char* line : {"icnsObject.openICNSFile mask \"s8mk\".\n", "A line for the person.\n", "asked for in detail\n"})
        EXPECT_TRUE(written.contains(QLatin1String(line))) << line << "\n" << written.toStdString();
    // "mask" occurs only in the first line. The common prefix would not do, since the detailed
    // line also carries it and does belong on the terminal.
    EXPECT_FALSE(terminal.contains(QStringLiteral("mask"))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("A line for the person.\n"))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("asked for in detail\n"))) << terminal.toStdString();
}

TEST_F(StartupTest, AddressArgumentsReachTheURLSchemeAfterTheFiles)
{
    shell::services().openDocument = [this](const kx::FileItem& file) { calls << "open:" + file.name(); };
    WindowRegistry::instance().log.append = [this](const QString& title, const QString& text) {
        calls << "log:" + title + "|" + text;
    };
    makeApp();
    open();
    calls.clear();
    // Here the program's own scheme parses the address: logID becomes the title, and
    // "first%20line" is decoded to "first line".
    app->handleArguments({"kx4://logID=Build&log=first%20line", m_sandbox.path("a.kx4")});
    EXPECT_EQ(calls, QStringList({"open:a.kx4", "log:Build|first line"}));
}

// The first launch listens and records itself as the kx4 handler; what a
// later launch or `open` delivers is handled like arguments.
TEST_F(StartupTest, RunningProgramTakesDeliveredArguments)
{
    WindowRegistry::instance().log.append = [this](const QString& title, const QString& text) {
        calls << "log:" + title + "|" + text;
    };
    writeFile(bundle() + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4RG2</string>"
              "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>kx4</string>"
              "</array></dict></array></dict></plist>\n");
    int startWindows = 0;
    shell::services().newDocument = [&startWindows] { ++startWindows; };
    makeApp();
    // True means that no other launch was listening, so this one goes on as the running program.
    ASSERT_TRUE(app->listenForDeliveries({}));
    EXPECT_EQ(kx::system::delivery::handlerForScheme("kx4"), bundle());
    calls.clear();
    // The delivery waits for an answer from this very program, so it runs on a second thread while
    // the loop below keeps this thread's events going. Made on this thread, it would wait for
    // itself.
    auto delivered = std::async(std::launch::async,
                                [] { return kx::system::delivery::deliver({"kx4://logID=Later&log=hello"}); });
    while (delivered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(delivered.get());
    // A delivery that has been accepted may not have been handled yet, so events are run until the
    // log line arrives, for ten seconds at most.
    QDeadlineTimer deadline(10000);
    while (calls.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, QStringList{"log:Later|hello"});
    // One more round of events gives a queued start window the chance to appear before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(startWindows, 0) << "a URL brought up an empty document beside its own window";

    // A later launch without arguments brings up the start window, so the
    // user who asked for the program sees it.
    startWindows = 0;
    auto bare = std::async(std::launch::async, [] { return kx::system::delivery::deliver({}); });
    while (bare.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(bare.get());
    QDeadlineTimer later(10000);
    while (startWindows == 0 && !later.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Exactly one window: the delivery with an address raised none, the empty one raises the start
    // window once.
    EXPECT_EQ(startWindows, 1);
}

// A second launch finds the first listening, hands its arguments over and
// answers false (the program then quits).
TEST_F(StartupTest, SecondLaunchHandsItsArgumentsToTheFirst)
{
    QList<QStringList> received;
    // The handler writes to received by reference. As received is declared first, it is destroyed
    // after the server.
    URLDeliveryServer first([&](const QStringList& arguments) { received.append(arguments); });
    ASSERT_TRUE(first.listen());
    makeApp();
    const QStringList arguments{m_sandbox.path("a.kx4"), "kx4://getHelp"};
    // Runs on another thread because the first server needs this thread's event loop to answer.
    // The arguments are copied into the lambda.
    auto second = std::async(std::launch::async, [this, arguments] { return app->listenForDeliveries(arguments); });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(second.get());
    QDeadlineTimer deadline(10000);
    while (received.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The arguments arrive as one delivery, in the order given; sorting files before addresses is
    // left to whoever handles them.
    EXPECT_EQ(received, QList<QStringList>{arguments});
}

TEST_F(StartupTest, AppearanceChangeRefreshesColoursAndIsAnnounced)
{
    struct Listener : twNotificationListener {
        void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
        {
            // A value or a sender would add " with a value" to the entry, so the exact comparison
            // at the end also shows that the notification carries neither.
            seen << name + (value.isNil() && sender.isNil() ? "" : " with a value");
        }
        QStringList seen;
    };
    makeApp();
    auto listener = std::make_shared<Listener>();
    twNotificationCenter::listen(listener, {"app.appearanceChanged"});
    // Cleared first, so that the check after the call shows that the call itself set it.
    macOSThemeColors::needsUpdating = false;
    app->appearanceChanged();
    EXPECT_TRUE(macOSThemeColors::needsUpdating);
    QDeadlineTimer deadline(10000);
    // The colour flag is checked right after the call, but the notification may need the event
    // loop, so events run until it arrives or ten seconds have passed.
    while (listener->seen.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(listener->seen, QStringList{"app.appearanceChanged"});
}

TEST_F(StartupTest, WindowBackgroundStripes)
{
    struct Case {
        double height;
        QList<double> lines;
    };
    // Lines stand 4 points apart from 0 up to and including the height: 10 gives 0, 4 and 8, as 12
    // is beyond it, and 8 still includes 8. A height of 0 or 3.5 leaves only the line at 0.
    for (const Case& c : {Case{10, {0, 4, 8}}, Case{8, {0, 4, 8}}, Case{0, {0}}, Case{3.5, {0}}}) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(App::windowBackgroundLines(c.height), c.lines);
    }
    EXPECT_DOUBLE_EQ(App::windowBackgroundOpacity("NSAppearanceNameDarkAqua"), 5.0 / 255.0);
    EXPECT_DOUBLE_EQ(App::windowBackgroundOpacity("NSAppearanceNameAqua"), 85.0 / 255.0);

    // Drawn on black in the light appearance: 2-point lines at 0, 4 and 8
    // (the pen hangs below its line) at one third white; the rows between
    // stay black.
    QImage image(12, 10, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        kx::ui::Graphics g(&image);
        // Without smoothing, a line covers whole pixel rows, which keeps the grey values below
        // exact.
        g.setAntiAlias(false);
        App::windowBackgroundDraw(nullptr, g);
    }
    QStringList rows;
    // One column is enough, as the lines run across; 6 is in the middle of the 12 pixels, away
    // from the edges.
    for (int y = 0; y < image.height(); ++y)
        rows << QString::number(qGray(image.pixel(6, y)));
    // White at 85/255 over black gives 255 × 85/255 = 85. The lines at 0, 4 and 8 fill rows 0–1,
    // 4–5 and 8–9.
    EXPECT_EQ(rows, QStringList({"85", "85", "0", "0", "85", "85", "0", "0", "85", "85"}));
}

} // namespace
} // namespace kxtest

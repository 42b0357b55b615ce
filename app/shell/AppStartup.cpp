// The open event: the whole start-up, one step after the other. A step that
// throws ends start-up there (the framework hands the exception to the
// unhandled-exception event); the program keeps running.
#include "app/shell/App.h"

#include "app/core/services/MainMenuBar.h"
#include "app/core/services/ShellSettings.h"

#include "app/controls/chrome/RadoToolbarDelegate.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/NSWindowDelegates.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/workplace.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/NotificationCenter.h"
#include "app/core/services/appKitWindowRestora.h"
#include "app/core/update/TLUpdateEngineV9.h"

#include "platform/core/CLocale.h"
#include "platform/core/Pair.h"
#include "platform/core/Shell.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/KeptCopyRecord.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/HelperLinkCheck.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PackageCopyJournal.h"
#include "shared/kit/VisibleText.h"
#include "shared/kit/gui/DebugOptions.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

#include <cerrno>

namespace {

const QString kNoUpdateFeed = QStringLiteral("No update feed is set in this build, so it cannot check for updates.");

kx::ui::MenuItem* barItem(const QString& name)
{
    auto bar = kx::ui::Application::instance() ? kx::ui::Application::instance()->menuBar() : nullptr;
    return bar ? bar->findByName(name) : nullptr;
}

bool linkExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void setMenuSymbol(const QString& itemName, kx::ns::Object* image)
{
    kx::ui::MenuItem* item = barItem(itemName);
    if (!item || !image)
        return;
    // 0 by 0: the menu-item icon size.
    if (kx::ns::Object* scaled = AppKit::NSImage_scaleAndPadToSize(image, 0, 0))
        Tarnkit::NSImage(item, kx::ns::handleOf(scaled));
}

} // namespace

// Thrown by a step that a signal's quit has made pointless; start-up ends
// there without a report.
namespace {
struct StartupEnded {};
} // namespace

void App::step(const QString& name)
{
    if (m_endedUnderAlert)
        throw StartupEnded{};
    m_startupSteps.append(name);
}

void App::Event_Open()
{
    m_startupSteps.clear();
    m_startupFinished = false;
    // However start-up ends (a step that failed too): from then on a quit
    // stores the windows open.
    const auto finished = qScopeGuard([this] { m_startupFinished = true; });
    try {
        startupSteps1to9();
        startupSteps10to19();
    } catch (const StartupEnded&) {
        Tarnkit::log(QStringLiteral("App.Open ends start-up: the program quit under an alert of its step \"")
                     + (m_startupSteps.isEmpty() ? QString() : m_startupSteps.constLast()) + QStringLiteral("\"."));
        return;
    }
    kx::ui::Application::Event_Open();
}

void App::startupSteps1to9()
{
    // 1. Debug options: Command and Option held together, now.
    step(QStringLiteral("debugOptions"));
    if (kx::ui::InputState::commandKey() && kx::ui::InputState::optionKey())
        Tarnkit::debugOptionsPresent();

    // 2. The kit, and AppKit's switch that ends the process on a Cocoa exception.
    step(QStringLiteral("initWithArguments"));
    Tarnkit::initWithArguments(QList<kx::Pair>{{kx::Variant(QStringLiteral("NSApplicationCrashOnExceptions")),
                                                kx::Variant(true)}});

    // 3. Crash detection.
    step(QStringLiteral("crashDetection"));
    if (ShellSlots::instance().makeCrashDetector)
        diagnostics = ShellSlots::instance().makeCrashDetector();
    else
        Tarnkit::log(QStringLiteral("App.Open no crash detector is available"));
    // On when "Enable logging" was chosen in the debug options of step 1.
    if (ShellSlots::instance().setDiagnosticsLogMessages)
        ShellSlots::instance().setDiagnosticsLogMessages(Tarnkit::useDetailedLogging);

    // 4. Interface patches.
    step(QStringLiteral("interfacePatches"));
    RadoListBoxHacker::hack();
    RadoCanvasDelegates::init();
    NSWindowDelegates::init();
    RadoToolbarDelegate::hack();
    if (ShellSlots::instance().quickLookHack)
        ShellSlots::instance().quickLookHack();

    // 5. Defaults of the interface kit.
    step(QStringLiteral("interfaceDefaults"));
    TWControlAnimator::defaultTimingFunction = QStringLiteral("TWAnimationTimingEaseOutBack");
    Tarnkit::menuitemIconSize = 16;

    // 6. The data folder's older layout.
    step(QStringLiteral("upgradeDocumentStructure"));
    if (ShellSlots::instance().upgradeDocumentStructure) {
        QString reason;
        if (!ShellSlots::instance().upgradeDocumentStructure(reason))
            Tarnkit::msgBoxError(QStringLiteral("There was a problem upgrading the document structure"), reason,
                                 QStringLiteral("App.Open"));
    }

    // 7. The data sub-folders (the outcome is seen where they are used).
    step(QStringLiteral("dataFolders"));
    for (const auto& folder : {ShellSlots::instance().dataAliasesFolder, ShellSlots::instance().dataDocumentsFolder}) {
        if (!folder)
            continue;
        // Made beneath the data folder held, never through a link at the
        // name; one that cannot be made or held is said once, naming it.
        const kx::FileItem item = folder();
        if (item)
            if (const auto made = DataFolderPlaces::hold(item, true); !made)
                kx::system::StateRoot::sayOnce(made.error());
    }
    // A Save As or Move To that the end of the last run cut short: what it
    // left is told once, and an original it had set aside is back in place.
    // A record that is not this user's sealed one is only named.
    if (const QStringList left = PackageCopyJournal::sweep(PackageCopyJournal::defaultFolder()) + PackageCopyJournal::formerRecords();
        !left.isEmpty())
        Tarnkit::msgBoxError(QStringLiteral("A copy of a document did not finish when Kestrix last ended."),
                             left.join(QLatin1Char(' ')), QStringLiteral("App.Open"));

    // 8. The helper the job queue runs, whether it is there or not.
    step(QStringLiteral("helperLocation"));
    const kx::FileItem helper = Tarnkit::folderHelpers().child(QStringLiteral("kxhelper"));
    if (m_jobs)
        m_jobs->setHelper(helper);

    // 9. The link build scripts call.
    step(QStringLiteral("helperLink"));
    if (helper.exists())
        makeHelperLink(helper);
}

void App::makeHelperLink(const kx::FileItem& helper)
{
    const QString linkPath = kx::system::folders::systemPath(QStringLiteral("/Users/Shared/") + helper.name());
    kx::FileItem link(linkPath);
    helperAlias = link;

    const bool exists = linkExists(linkPath);
    const QString target = QFileInfo(linkPath).canonicalFilePath();
    const QString ownPath = QFileInfo(helper.nativePath()).canonicalFilePath();
    const bool leadsElsewhere = target != ownPath;

    bool makeAnew = !exists || target.isEmpty() || (!leadsElsewhere && !link.locked());
    // The folder is writable by every user: a link to "another copy" is only
    // kept when nobody else could have planted it or what it leads to.
    if (!makeAnew && leadsElsewhere) {
        const QString refusal = Tarnkit::sharedHelperRefusal(linkPath);
        if (!refusal.isEmpty()) {
            Tarnkit::log(QStringLiteral("App.Open replaces the helper link at \"") + linkPath
                         + QStringLiteral("\", because ") + refusal);
            makeAnew = true;
        }
    }
    if (!makeAnew)
        return;

    // The shared folder is held first, and the old link taken out beneath it
    // as the link (a lock set on it names that link only, and goes with it):
    // a folder reached through a link that anyone else could have put on
    // the way is not written into.
    QString error;
    const auto shared = kx::system::HeldFolder::open(QFileInfo(linkPath).path());
    bool made = false;
    if (!shared) {
        error = shared.error();
    } else if (const auto removed = exists ? DataFolderPlaces::removeEntry(*shared, helper.name()) : kx::Expected<void>();
               !removed) {
        error = removed.error();
    } else {
        made = Tarnkit::createSymbolicLinkIn(*shared, link.name(), helper.nativePath(), error);
    }
    if (!made) {
        // Said in words: the system's bare error text names no place and no
        // cause. The link's path stands on a line of its own, as every value
        // from outside does in an alert, and the cause follows it.
        const QString parentPath = QFileInfo(linkPath).absolutePath();
        QString reason = error;
        if (error.endsWith(kx::systemErrorText(EEXIST)) && linkExists(linkPath))
            reason = QStringLiteral("Another item came to be at that place as the link was made (another start of "
                                    "Kestrix at the same moment, perhaps); it is left as it is, and the next start "
                                    "looks again");
        else if (!kx::FileItem(parentPath).isWriteable())
            reason = QStringLiteral("Kestrix may not write in the folder that holds it:\n") + error;
        Tarnkit::msgBoxError(QStringLiteral("Unable to create a link to Kestrix helper"),
                             QStringLiteral("Build scripts run the helper through this link, which could not be made:\n\"")
                                 + Tarnkit::visibleValue(linkPath) + QStringLiteral("\"\n") + reason + u'.',
                             QStringLiteral("App.Open"));
        return;
    }
    Tarnkit::log(QStringLiteral("App.Open created symbolic link at \"") + linkPath
                 + QStringLiteral("\"; which points to \"") + QFileInfo(linkPath).canonicalFilePath()
                 + QStringLiteral("\"."));
}

void App::resumeWaitingSubmissions()
{
    const workplace::WaitingChecks waiting = workplace::readWaitingChecks();
    for (const QString& line : waiting.passedOver)
        Tarnkit::log(QStringLiteral("App.Open ") + line);
    // What earlier runs kept for the person is named once, never removed
    // unasked; a kept folder whose archives wait for their verdict goes on
    // in this run.
    QStringList goingOn;
    for (const workplace::WaitingCheck& check : waiting.checks)
        if (!check.kept.isEmpty())
            goingOn.append(check.kept);
    // Copies of runs that ended before they settled go, where a record of
    // this user's own proves them a run's that is over; the rest are named.
    const kx::system::AbandonedCopies abandoned = kx::system::removeAbandonedKeptCopies(goingOn);
    for (const QString& line : abandoned.left)
        kx::SystemLog::tell(line);
    if (const QString line = abandoned.freedLine(); !line.isEmpty())
        kx::SystemLog::tell(line);
    if (const QString line = kx::system::keptCopiesLine(goingOn); !line.isEmpty())
        kx::SystemLog::tell(line);
    QStringList opened;
    for (const workplace::WaitingCheck& check : waiting.checks) {
        if (workplace::waitingCheckResumed(check.name) || opened.contains(check.document))
            continue;
        if (check.document.isEmpty() || !QFileInfo(check.document).exists() || !ShellSlots::instance().openDocument) {
            Tarnkit::log(QStringLiteral("App.Open the submission of \"") + check.path
                         + QStringLiteral("\" waits for its document \"") + check.document
                         + QStringLiteral("\", which is not there; it is asked about when the document opens."));
            continue;
        }
        opened.append(check.document);
        ShellSlots::instance().openDocument(kx::FileItem(check.document));
    }
}

void App::startupSteps10to19()
{
    // 10. Menus the kit takes over.
    step(QStringLiteral("menus"));
    Tarnkit::makeWindowMenu(barItem(QStringLiteral("WindowMenu")), true);
    if (kx::ui::MenuItem* about = barItem(QStringLiteral("HelpAboutAppname"))) {
        if (const auto& takeMenuItem = WindowRegistry::instance().about.takeMenuItem)
            takeMenuItem(about);
        else
            about->setText(QStringLiteral("About ") + Tarnkit::infoLocalizedAppName());
    }
    Tarnkit::makeOpenRecent(barItem(QStringLiteral("FileOpenRecent")));
    Tarnkit::makeCloseAll(barItem(QStringLiteral("FileCloseAll")));

    // 11. Help-menu icons.
    step(QStringLiteral("helpMenuIcons"));
    kx::ns::Object* help = AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("questionmark.circle"),
                                                                     QStringLiteral("Help Icon"), {});
    setMenuSymbol(QStringLiteral("HelpContactTarnwellforsupportorFeedback"), help);
    setMenuSymbol(QStringLiteral("HelpapplicationHelp"), help);
    setMenuSymbol(QStringLiteral("HelpSpreadthewordaboutKestrix"),
                  AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("heart"), QStringLiteral("spread the love"), {}));
    setMenuSymbol(QStringLiteral("HelpJointheTarnwellmailinglist"),
                  AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("mail"), QStringLiteral("e-mail icon"), {}));
    setMenuSymbol(QStringLiteral("HelpWriteareviewofKestrix"),
                  AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("square.and.pencil"),
                                                            QStringLiteral("Write review"), {}));
    setMenuSymbol(QStringLiteral("HelpVisittheTarnwellWebsite"), AppKit::NSImage_withName(QStringLiteral("NSToolbarSafari")));

    // 12. The help book.
    step(QStringLiteral("helpBook"));
    kx::ui::MenuItem* applicationHelp = barItem(QStringLiteral("HelpapplicationHelp"));
    const WindowRegistry::HelpViewer& helpViewer = WindowRegistry::instance().helpViewer;
    if (helpViewer.available && helpViewer.available()) {
        if (helpViewer.setSharingLinkHeader)
            helpViewer.setSharingLinkHeader(QStringLiteral("kx4://showHelp="));
        if (helpViewer.takeMenuItem && applicationHelp)
            helpViewer.takeMenuItem(applicationHelp);
    } else if (applicationHelp) {
        applicationHelp->Close();
    }

    // 13. Save As stays an item of its own beside Duplicate, not an
    // alternate shown only while Option is down: no one finds it there, and
    // a window manager may keep Option for itself while a menu is open.

    // 14. Software update.
    step(QStringLiteral("softwareUpdate"));
    TLUpdateEngineV9::signingPublicKey = shell::settings::kUpdateFeedKey;
    TLUpdateEngineV9::showIfUpdatesFoundWhileOnSilent = true;
    TLUpdateEngineV9::updateFileURLDefault = shell::settings::kUpdateFeedAddress;
    if (kx::ui::MenuItem* updates = barItem(QStringLiteral("HelpCheckforUpdates"))) {
        updates->setText(TLUpdateEngineV9::kMenuCaptionCheckForUpdates());
        updates->setAutoEnable(false);
        updates->Action.detach();
        updates->Action.attach([](kx::ui::MenuItem&) { return TLUpdateEngineV9::menuItemAction(); });
        // A build without a feed address has nothing to check: the item
        // stays off and says why, rather than ending in an error each time.
        if (TLUpdateEngineV9::updateFileURLDefault.isEmpty())
            updates->setToolTip(kNoUpdateFeed);
        // The wiring's enabler reaches the item now that it is there.
        TLUpdateEngineV9::setDisable(TLUpdateEngineV9::disable());
        // The enabling rule disables every item without automatic enabling
        // before each menu shows: the item is enabled again at every
        // refresh while there is a feed, and choosing it while the checker
        // is off does nothing (checkNow looks at disable).
        updates->EnableMenu.detach();
        updates->EnableMenu.attach([](kx::ui::MenuItem& item) {
            item.setEnabled(!TLUpdateEngineV9::updateFileURLDefault.isEmpty());
        });
    }
    TLUpdateEngineV9::checkAtLaunch();

    // 15. One system notification re-posted on the bus.
    step(QStringLiteral("osNotification"));
    twNotificationCenter::registerForOSNotifications(
        QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"),
        kx::ns::handleOf(kx::ns::NotificationCenter::workspaceCenter()));

    // 16. Whether notarytool can be found; start-up waits for it.
    step(QStringLiteral("notarytoolProbe"));
    {
        kx::Shell probe;
        probe.setMode(kx::Shell::Mode::Synchronous);
        probe.execute(QStringLiteral("xcrun"), {QStringLiteral("-find"), QStringLiteral("notarytool")});
        quickToolCheck::notaryToolStatus = quickToolCheck::notaryToolStatusForExitCode(probe.exitCode());
    }

    // 17. Window restoration.
    step(QStringLiteral("windowRestoration"));
    if (!kx::ns::UserDefaults::standard().boolForKey(QStringLiteral("overrideDisableWindowRestoration"))) {
        if (ShellSlots::instance().restoreWindows)
            ShellSlots::instance().restoreWindows();
        else {
            appKitWindowRestora restoration;   // making it restores; it is not kept
        }
    }

    // 17b. Every submission still waiting for its verdict is asked about
    // again: a restored window resumed those of its document already; the
    // documents of the others are opened, and their windows resume them.
    step(QStringLiteral("waitingSubmissions"));
    resumeWaitingSubmissions();

    // 18. The tools check runs on while start-up ends.
    step(QStringLiteral("toolsCheck"));
    if (!quickToolCheck::ignore()) {
        quickCheck = std::make_unique<quickToolCheck>();
        quickCheck->check();
    }

    // 19. The mailing-list prompt.
    step(QStringLiteral("mailingList"));
    if (const auto& showAtLaunch = WindowRegistry::instance().mailingList.showAtLaunch)
        showAtLaunch();
}

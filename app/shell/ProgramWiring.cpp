// The list itself. Order matters where one entry uses another: the platform's
// hooks come before any file item, the native classes before any window, the
// bus before its users. A slot left empty is one its user does without (it
// has a default there) and no menu item or button reaches: it is named in its
// group's comment; the wiring's test (tests/app/shell) holds the same names
// and fails on any other empty slot.
#include "app/shell/ProgramWiring.h"

#include "app/shell/App.h"
#include "app/shell/AppDataFolder.h"
#include "app/shell/AppOpening.h"
#include "app/shell/AppURLScheme.h"
#include "app/shell/ShellServices.h"
#include "app/shell/ShellURLSchemeServices.h"
#include "app/shell/ShellWindows.h"
#include "app/shell/quickToolCheck.h"
#include "app/shell/joinMailingListWindow.h"

#include "app/document/header/pageIdentityRow.h"
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/pages/provisioning/provisionProfileInformation.h"
#include "app/pages/items/bundleItemIcons.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/small/TWQLPreviewController.h"
#include "app/core/appkit/AppServices.h"
#include "app/core/appkit/MailSharingService.h"
#include "app/core/kit/NotificationBridge.h"
#include "app/core/kit/ShellSlots.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/appKitWindowRestora.h"
#include "app/core/services/NotificationCenter.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/core/update/TLUpdateEngineV9.h"
#include "app/tools/update-window/TLUpdateEngineV9Window.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/history/submissionHistory.h"
#include "app/tools/diagnostics/TWLargeAboutBox.h"
#include "app/tools/symbol-images/addSFSymbolWindow.h"
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"
#include "app/tools/diagnostics/TarnkitExceptionReporter.h"
#include "app/tools/diagnostics/socialMediaWindow.h"
#include "app/tools/help-viewer/TWHelpViewer.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/log/documentSender.h"
#include "app/tools/editors/NSDictionaryEditorWindow.h"
#include "app/tools/editors/textEditor.h"
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/log/logWindow.h"
#include "app/tools/preferences/Preferences.h"
#include "app/tools/packagetools/packageTools.h"

#include "platform/ui/interaction/Interaction.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "shared/document/DocumentHelpViewer.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/UserInput.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/signingTools.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ProgramWiring {

namespace {

// The kit's view of the keyboard and the clipboard: the framework's input
// state (which tests script) and the system clipboard.
class GuiUserInput : public Tarnkit::UserInput {
public:
    bool optionKeyDown() const override { return kx::ui::InputState::optionKey(); }
    bool commandKeyDown() const override { return kx::ui::InputState::commandKey(); }
    void setClipboardText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

// The shell's view of the run record: the application's detector, which its
// trackers keep alive until the last of them ends.
class runRecordOfApp : public shell::AppDiagnostics {
public:
    runRecordOfApp() : m_detector(TarnkitAppDiagnostics::make<NodwellCrashDetector>()) {}
    QString checkPointWithMethodName() const override { return m_detector->checkPointWithMethodName(); }
    std::unique_ptr<shell::AppMethodTracker> startWithMethodName(const QString& method,
                                                                 const QString& checkpoint) override
    {
        struct Tracker : shell::AppMethodTracker {
            explicit Tracker(std::shared_ptr<TarnkitMethodTracker> t) : tracker(std::move(t)) {}
            void setCheckpoint(const QString& checkpoint) override { tracker->setCheckpoint(checkpoint); }
            std::shared_ptr<TarnkitMethodTracker> tracker;
        };
        return std::make_unique<Tracker>(m_detector->startWithMethodName(method, checkpoint));
    }

private:
    std::shared_ptr<NodwellCrashDetector> m_detector;
};

// The platform, the kit and the services every window relies on.
void wireFoundations()
{
    // Before any file item asks whether it is an alias.
    kx::system::installPlatformHooks();
    // The native classes, the bridge and the icon reader, before any window.
    kx::ui::appkit::install();
    // A privileged shell script asks for an administrator first.
    kx::ui::Interaction::installAuthorizationPrompt();
    AppKit::registerAppServices();
    IcnsImageReader::registerReader();
    // The bus before its users; system notifications reach it through the
    // kit's observer.
    twNotificationCenter::installBus();
    twNotificationCenter::setOSNotificationSubscriber(
        [](kx::ns::Handle center, const QString& name, twNotificationCenter::OSNotificationHandler handler,
           kx::ns::Handle object) { Tarnkit::NSNotificationCenterAddObserver(center, name, std::move(handler), object); });
    FileTypes1::start();
    // The document's keychain services (teams rebuilt from their stored text,
    // certificates found by label), with teams that listen on the bus.
    Security::installDocumentSigningServices(codesigningTeam::Build::Application);
    SecurityInterfaceImages::install();
    kx::appkit::registerMailSharingService();
    NSScroller::hack();
    Tarnkit::installInteractionDialogs();
    Tarnkit::registerUserInput(std::make_shared<GuiUserInput>());
}

// The program's one job queue, held by the application: job 3 hands its
// archive to the submission, and every document window is given the queue
// (wireWindows).
workplace::JobQueue& wireJobs(App& app)
{
    app.setJobs(std::make_unique<workplace::JobQueue>(workplace::notarizationClient()));
    return *app.jobs();
}

// The program's one table of shell slots: what the document windows and the
// pages ask of the shell, what the preferences window asks, and the shell's
// own services; each slot once. Left empty: restoreWindows (start-up then
// makes the application's restoration object).
void wireShellSlots()
{
    ShellSlots& s = ShellSlots::instance();
    // The shell's own.
    s.makeCrashDetector = []() -> std::unique_ptr<shell::AppDiagnostics> { return std::make_unique<runRecordOfApp>(); };
    s.setDiagnosticsLogMessages = [](bool on) { TarnkitAppDiagnostics::logMessages = on; };
    s.quickLookHack = [] { TWQLPreviewController::hack(); };
    // Help's report marks no team's certificates.
    s.codesigningDiagnostics = [] { return signingTools::codesigningDiagnostics(nullptr); };
    // The data folder, its index and the previous generation's data.
    s.upgradeDocumentStructure = [](QString& reason) { return AppDataFolder::upgradeDocumentStructure(reason); };
    s.dataFolder = [] { return AppDataFolder::dataFolder(); };
    s.setDataFolder = [](const kx::FileItem& folder) { AppDataFolder::setDataFolder(folder); };
    s.dataAliasesFolder = [] { return AppDataFolder::dataAliasesFolder(); };
    s.dataDocumentsFolder = [] { return AppDataFolder::dataDocumentsFolder(); };
    s.dataLastSourcesFolder = [] { return AppDataFolder::dataLastSourcesFolder(); };
    s.documentForApplication = [](DocumentSourceApplication& application, QString& errorText, bool aliasOnly) {
        return AppDataFolder::documentForApplication(application, errorText, aliasOnly);
    };
    s.setDocumentForIdentifier = [](const kx::FileItem& document, const QString& identifier, QString& errorText) {
        return AppDataFolder::setDocumentForIdentifier(document, identifier, errorText);
    };
    s.documentForApplicationName = [](const QString& name) { return AppDataFolder::documentForApplicationName(name); };
    s.kestrix3Datafile = [](const QString& identifier, QString& errorText) {
        return AppDataFolder::kestrix3Datafile(identifier, errorText);
    };
    s.confirmPreviousImport = [](const kestrixDocument& document, const kx::FileItem& previous, const QString& report) {
        return AppOpening::confirmPreviousImport(document, previous, report);
    };
    s.isIndexableIdentifier = [](const QString& identifier) { return AppDataFolder::isIndexableIdentifier(identifier); };
    // Opening.
    s.openDocument = [](const kx::FileItem& file) { AppOpening::Event_OpenDocument(file); };
    s.newDocument = [] { AppOpening::Event_NewDocument(); };
    s.isDocumentWindow = [](const kx::ui::Window& window) { return ShellWindows::documentWindowFor(&window) != nullptr; };
    // The launch-time tools check and the helper start-up found.
    s.quickToolCheckIgnore = [] { return quickToolCheck::ignore(); };
    s.setQuickToolCheckIgnore = [](bool ignore) { quickToolCheck::setIgnore(ignore); };
    s.helperAlias = [] {
        const App* app = App::instance();
        return app ? app->helperAlias : kx::FileItem();
    };
    // Every user of the developer-tools probe (the check run's Tools row, the
    // diagnostics report) gets a full probe of its own, which reports the
    // helper link start-up made.
    Xcodecheck::setProbeMaker([]() -> std::shared_ptr<Xcodecheck::Probe> {
        const App* app = App::instance();
        return std::make_shared<Xcodecheck::ToolsProbe>(app ? app->helperAlias : kx::FileItem());
    });
}

// One entry per window kind, registered from the window's folder. The
// windows also register here what lower
// libraries ask of them: the restorable window classes
// (appKitWindowRestora::registerWindowClass; the document window's is), the bundle items' file icons
// (DocumentFileIcons, for the settings pages) and the help book manifest
// (DocumentHelpManifest, for the help builder).
// The application's run record as a document window's runs see it.
documentRunLauncher::runRecord appRunRecord();

void wireWindows(workplace::JobQueue& jobs)
{
    WindowRegistry& windows = WindowRegistry::instance();
    const auto documentWindow = [&jobs] {
        auto window = std::make_shared<scriptEditorV4RG2>(jobs);
        window->setRunRecord(appRunRecord());
        return window;
    };
    windows.document.make = [documentWindow]() -> std::shared_ptr<ShellDocumentWindow> { return documentWindow(); };
    windows.mailingList.showAtLaunch = [] { joinMailingListWindow::showAtLaunch(); };
    windows.preferences.show = [] { Preferences::showWindow(); };
    // The log viewer and the support request reach a document window's own
    // log object.
    windows.document.logOf = [](kx::ui::Window& window) -> std::shared_ptr<windowLog> {
        auto* editor = dynamic_cast<scriptEditorV4RG2*>(&window);
        return editor ? editor->sharedLog() : nullptr;
    };
    // The quit sequence keeps a document window's log through its progress pane.
    windows.document.quitLogOf = [](kx::ui::Window& window) -> shell::QuitLog* {
        auto* editor = dynamic_cast<scriptEditorV4RG2*>(&window);
        return editor ? &editor->quitLog() : nullptr;
    };
    windows.supportRequest.sheet = [](kx::ui::Window& window, std::shared_ptr<kestrixDocument> document) {
        documentSender::openOn(window, std::move(document));
    };
    // The first document window; when it has no saved document (nothing to
    // send along) or there is none, the application's plain support mail.
    windows.supportRequest.open = [] {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
            auto* editor = dynamic_cast<scriptEditorV4RG2*>(window);
            if (!editor)
                continue;
            if (editor->document() && !editor->document()->file().isNull()) {
                documentSender::openOn(*editor, editor->document());
                return;
            }
            break;
        }
        if (App* app = App::instance())
            app->generateSupportEmail();
    };
    windows.packageTools.make = []() -> packageToolsWindowAccess* { return packageTools::make(); };
    windows.symbolImage.make = []() -> kx::ui::Window* { return addSFSymbolWindow::make(); };
    windows.symbolImage.sheetFor = [](kx::ui::Window& parent, std::function<std::shared_ptr<kestrixDocument>()> document,
                                      std::function<void(const kx::FileItem&)> saved) {
        addSFSymbolWindow::sheetFor(parent, {std::move(document), std::move(saved)});
    };
    windows.log.open = [](const kx::FileItem& file) -> kx::ui::Window* { return logWindow::openFile(file); };
    windows.creditsEditor.open = [](const kx::FileItem& file) -> kx::ui::Window* { return textEditor::open(file); };
    windows.iconEditor.open = [](const kx::FileItem& file, QString& errorText) -> kx::ui::Window* {
        return iconEditor::open(file, errorText).get();
    };
    windows.iconEditor.make = []() -> std::shared_ptr<ShellIconEditor> { return iconEditor::make(); };
    windows.propertyListEditor.open = [](std::shared_ptr<Foundation::NSDictionary> dictionary,
                                         const kx::FileItem& file) -> kx::ui::Window* {
        return NSDictionaryEditorWindow::open(std::move(dictionary), file);
    };
    windows.propertyListEditor.edit = [](std::shared_ptr<Foundation::NSDictionary> dictionary,
                                         std::function<void()> editTaken) -> kx::ui::Window* {
        return NSDictionaryEditorWindow::edit(std::move(dictionary), std::move(editTaken));
    };
    windows.log.show = [](const QString& title, const QString& text) { logWindow::showText(title, text); };
    windows.log.append = [](const QString& title, const QString& text) { logWindow::appendTo(title, text); };
    windows.log.findFor = [](kx::ui::Window& window) -> kx::ui::Window* { return logWindow::findFor(window); };
    windows.log.makeFor = [](kx::ui::Window& window, const QString& title) -> kx::ui::Window* {
        return logWindow::makeFor(window, title);
    };
    windows.share.show = [] { socialMediaWindow::shared()->showSections(false); };
    windows.update.make = [] { return TLUpdateEngineV9Window::make(); };
    windows.about.takeMenuItem = [](kx::ui::MenuItem* item) { TWLargeAboutBox::setMenuItem(item); };
    windows.exceptionReporter.report = [](const kx::RuntimeException& error, const QString& publisher,
                                          const QString& supportAddress, const QString& reference) {
        TarnkitExceptionReporter::reportException(error, publisher, supportAddress, reference);
    };
    // The help viewer: an empty page is the help home.
    windows.helpViewer.available = [] { return TWHelpViewer::isHelpAvailable(); };
    windows.helpViewer.setSharingLinkHeader = [](const QString& header) { TWHelpViewer::sharingLinkHeader = header; };
    windows.helpViewer.takeMenuItem = [](kx::ui::MenuItem* item) { TWHelpViewer::setHelpMenuItem(item); };
    windows.helpViewer.showPage = [](const QString& page) {
        if (page.isEmpty())
            TWHelpViewer::showHelpHome();
        else
            TWHelpViewer::showPage(page);
    };
    DocumentHelpViewer::setPageOpener([](const QString& page) { TWHelpViewer::showPage(page); });
    // Help anchors (helpShowAnchor) open in the viewer.
    AppKit::AppServices::setHelpManager(TWHelpViewer::helpManager());
    windows.profileInformation.open = [](const kx::FileItem& file) {
        provisionProfileInformation::createWithProfile(file);
    };
    // One notarization history window per account.
    windows.history.accountOf = [](kx::ui::Window& window) -> QString {
        const auto* history = dynamic_cast<submissionHistory*>(&window);
        return history && history->account() ? history->account()->ID : QString();
    };
    windows.history.open = [](std::shared_ptr<ASAccount> account) -> kx::ui::Window* {
        return submissionHistory::open(account);
    };
    windows.history.show = []() -> kx::ui::Window* { return submissionHistory::make(); };
    // Pages host the header's certificate row, which they cannot make themselves.
    pageIdentityRow::install();
    // Documents load and make their help book manifests through it.
    kxdAppleHelpManifest::registerFactory();
    // The bundle items' file icons, for the Add Files rows and icon items.
    bundleItemIcons::install();
    // A document window stored without a file comes back from its class
    // identifier (and then hands over to a new untitled document).
    appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"),
                                             [documentWindow]() -> std::shared_ptr<kx::ui::Window> {
                                                 return documentWindow();
                                             });

    // Its Check for Updates item (start-up makes it at step 14) is enabled
    // while the checker is on.
    TLUpdateEngineV9::setMenuItemEnabler([](bool enabled) {
        kx::ui::Application* application = kx::ui::Application::instance();
        const std::shared_ptr<kx::ui::MenuBar> bar = application ? application->menuBar() : nullptr;
        if (kx::ui::MenuItem* item = bar ? bar->findByName(QStringLiteral("HelpCheckforUpdates")) : nullptr)
            item->setEnabled(enabled);
    });
    // The update engine (below the windows) asks for its window object here;
    // with no update window registered it runs on its own plain object.
    TLUpdateEngineV9::setWindowFactory([]() -> TLUpdateEngineV9* {
        const auto& make = WindowRegistry::instance().update.make;
        return make ? make() : new TLUpdateEngineV9();
    });
}

} // namespace

namespace {

// The document windows' runs record their phases in the application's run
// record while there is one; without it their trackers record nothing.
class runTrackerOfApp : public documentRunTracker {
public:
    explicit runTrackerOfApp(std::unique_ptr<shell::AppMethodTracker> tracker) : m_tracker(std::move(tracker)) {}
    void setCheckpoint(const QString& checkpoint) override { m_tracker->setCheckpoint(checkpoint); }

private:
    std::unique_ptr<shell::AppMethodTracker> m_tracker;
};

documentRunLauncher::runRecord appRunRecord()
{
    return [](const QString& method, const QString& checkpoint) -> std::unique_ptr<documentRunTracker> {
        App* app = App::instance();
        if (!app || !app->diagnostics)
            return nullptr;
        std::unique_ptr<shell::AppMethodTracker> tracker = app->diagnostics->startWithMethodName(method, checkpoint);
        if (!tracker)
            return nullptr;
        return std::make_unique<runTrackerOfApp>(std::move(tracker));
    };
}

} // namespace

void wire(App& app)
{
    wireFoundations();
    // kx4: addresses act on the registry's windows and the hand-back.
    app.setURLScheme(std::make_unique<AppURLScheme>(std::make_shared<ShellURLSchemeServices>()));
    wireShellSlots();
    wireWindows(wireJobs(app));
}

} // namespace ProgramWiring

// The document window's lifecycle members as far as the frame and its
// handlers use them: construction (where the parts are made and connected),
// the window's Open (the layout at open and the toolbar configuration),
// binding a document, the mode, the channel refresh of the sidebar, the log,
// what the shell asks of a document window (log lines and the progress list),
// and the window's answers to what its parts ask of it.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/scriptEditorV4RG2_p.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentMenus.h"
#include "app/document/window/documentNativeDelegates.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/documentStartView.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/start/splashScreen.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/core/Clock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QDateTime>
#include <QToolBar>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

// The hosts object is made before the body runs because most parts are handed it. The parts
// receive the document through a function and not as a pointer: mdocument is still null here and
// setDocument may replace it later, so each call reads the one bound at that moment.
scriptEditorV4RG2::scriptEditorV4RG2(workplace::JobQueue& jobs, const savingMaker& makeSaving)
    : kx::ui::Window(kx::ui::Window::Type::Document), m_jobs(jobs), m_hosts(std::make_unique<scriptEditorV4RG2Hosts>(*this))
{
    // The one place the parts are made and connected: each is handed the
    // parts it uses, so they are made in this order.
    const documentSource document = [this] { return mdocument; };
    // Comes first because the control set is built around it.
    m_toolbar = std::make_unique<scriptEditorToolbar>();
    m_controlSet = std::make_unique<documentControls>(*m_toolbar);
    // Saving and the start view take the log by reference, while the progress pane takes a share.
    // Once this constructor ends, it is the pane's share that keeps the log alive for them.
    const auto log = std::make_shared<windowLog>();
    m_saving = std::make_unique<documentSaving>(document, m_notes, *m_controlSet, *log, *m_hosts);
    // A caller can put its own saving part in place of the standard one, which the maker is shown
    // first. The assignment then destroys the standard one, so the maker's result must not go on
    // using it. This has to happen before the menus and the start view are made, as both are given
    // *m_saving.
    if (makeSaving)
        m_saving = makeSaving(*m_saving);
    m_pages = std::make_unique<documentPageStack>(*m_controlSet, document, m_notes, *this);
    m_progress = std::make_unique<documentProgressPane>(*m_controlSet, document, jobs, log, *m_hosts);
    m_launcher = std::make_unique<documentRunLauncher>(*m_progress, *m_pages, jobs);
    // An application set by a run skips both the link check and the save, so no question about
    // another document comes up during the run.
    m_launcher->setSourceSetter([this](const std::shared_ptr<TWSourceApplication>& app) { setSourceApp(app, false, false); });
    m_sidebar = std::make_unique<documentSidebar>(*m_controlSet, document, *m_pages, *m_hosts);
    // The last argument lets the menus part make a further document window, which shares this
    // window's job queue.
    m_menus = std::make_unique<documentMenus>(*m_controlSet, document, *m_saving, *m_pages, *m_progress, *m_launcher,
                                              *m_hosts, [this] { return std::make_shared<scriptEditorV4RG2>(m_jobs); });
    m_delegates = std::make_unique<documentNativeDelegates>(*this);
    m_startView = std::make_unique<documentStartView>(*m_controlSet, *m_saving, *log, *m_hosts);

    // The menus part binds its handlers after CreateControls, so that the controls exist by then.
    Layout();
    CreateControls();
    m_menus->bindHandlers();
    // The toolbar is configured once, when it first opens.
    m_toolbar->Open.attach([this](kx::ui::Toolbar&) {
        // The wheel's visibility serves as the mark for "configured", since configureToolbar shows
        // it as its last step. If that method gives up early because the toolbar is not attached,
        // the wheel stays hidden and the next opening tries again.
        if (!controls().tbProgressWheel().visible())
            configureToolbar();
    });
}

// Defined here and not in the class because a unique_ptr can delete its part only where the part's
// type is complete, which the includes above provide.
scriptEditorV4RG2::~scriptEditorV4RG2() = default;

void scriptEditorV4RG2::updateWindowTitle()
{
    m_saving->updateWindowTitle();
}

void scriptEditorV4RG2::setNativeDelegates(std::unique_ptr<documentNativeDelegates> delegates)
{
    // The former delegates are destroyed at once, so nothing may still be using them.
    m_delegates = std::move(delegates);
}

void scriptEditorV4RG2::setRunRecord(documentRunLauncher::runRecord record)
{
    m_launcher->setRunRecord(std::move(record));
}

std::unique_ptr<documentRunTracker> scriptEditorV4RG2::startWithMethodName(const QString& method,
                                                                          const QString& firstCheckpoint)
{
    // The tracker belongs to the caller; the window keeps no share in it.
    return m_launcher->startWithMethodName(method, firstCheckpoint);
}

std::shared_ptr<windowLog> scriptEditorV4RG2::sharedLog() const
{
    // Callers get a share in the log, which can therefore outlive the window.
    return m_progress->sharedLog();
}

shell::QuitLog& scriptEditorV4RG2::quitLog()
{
    // The progress pane is itself the quit log, so the reference is good only as long as this
    // window.
    return *m_progress;
}

// ---- the window's events ----

// ---- frame ----

void scriptEditorV4RG2::configureToolbar()
{
    if (!m_toolbar->isAttached())
        return;
    kx::ui::NativeToolbar* native = m_toolbar->nativeToolbar();
    if (native && native->count() > 0) {
        // The window's own controls take the place of two native items. The numbers follow the
        // order in which scriptEditorToolbar appends them: 0 is Process and 2 is Help, with the
        // flexible space between them left as it is.
        AppKit::NSToolbar_setNSView(m_toolbar->handle(), controls().tbWrapButton().handle(), 0);
        AppKit::NSToolbar_setNSView(m_toolbar->handle(), controls().tbHelpButton().handle(), 2);
    }
    // The band is configured once the native items carry their final views, and the pages are then
    // placed below the band.
    controls().partialToolbar().configureWithToolbar(*m_toolbar);
    m_pages->placeBelowToolbarBand();
    // Navigational items exist from Big Sur on. Item 1 is the flexible space, hence the check for
    // more than one item.
    if (Tarnkit::operatingSystemisAtLeastBigSur && native && native->count() > 1)
        native->itemAt(1)->setNavigational(true);
    // Also marks the toolbar as configured for the Open handler, so it has to stay the last step.
    controls().tbProgressWheel().setVisible(true);
}

void scriptEditorV4RG2::updateLayout()
{
    TWScrollView& list = controls().TWScrollView20201();
    // The selector sits at the window's bottom edge but never closer than 12 below the list. With
    // a window height of 600, a selector of 40 and a list that ends at 400, the top is max(560,
    // 412) = 560. At a height of 420 it is max(380, 412) = 412, so the selector runs past the edge
    // instead of covering the list.
    controls().appSelector().setTop(std::max(height() - controls().appSelector().height(), list.top() + list.height() + 12));
}

// ---- document and mode ----

void scriptEditorV4RG2::setDocument(std::shared_ptr<kestrixDocument> document)
{
    // A null document is ignored: the window keeps the one it has and cannot be unbound this way.
    if (!document)
        return;
    // Others may keep the former document alive, and its listener would go on changing this
    // window's edited mark. When the same document is set again, its listener is simply replaced
    // below.
    if (mdocument && mdocument != document)
        mdocument->setSaveStateListener({});
    mdocument = std::move(document);
    // The edited mark follows the document's save state, read when it
    // changes.
    mdocument->setSaveStateListener([guard = this->guard(), this] {
        // The document can outlive the window, so the guard is tested first: mdocument is read
        // through this, which is valid only while the guard has not expired.
        if (guard.expired() || !mdocument)
            return;
        setContentsChanged(mdocument->needsSaving() > 0);
    });
    // Updating stays on while the page, the sidebar and the mode change, and is turned off once
    // the start view is gone.
    m_pages->setUpdating(true);
    m_pages->buildWhenOpen(std::int64_t(General));
    m_sidebar->showDocument();
    setMode(documentEditor);
    if (nwo) {
        nwo->Close();
        // Cleared because splashScreenShow makes a new start view only when this pointer is null;
        // a stale one would also be closed a second time.
        nwo = nullptr;
    }
    m_pages->setUpdating(false);
    // The Results page is requested only when there were checks to resume, and after updating has
    // been turned off.
    if (resumeWaitingChecks())
        m_pages->buildWhenOpen(std::int64_t(Results));
}

void scriptEditorV4RG2::setMode(std::int64_t mode)
{
    // Only stores the mode and logs it. Showing or hiding the controls that go with a mode is left
    // to the caller, as in splashScreenShow.
    mmode = mode;
    // Indexed by the mode, so the order has to follow the mode values 0 to 2. The range check
    // below keeps any other value from reading past the array; such a mode is stored but not
    // logged.
    static const char* const names[] = {"splashscreen ", "scriptEditor ", "uploadsOnly "};
    if (mode >= 0 && mode <= 2)
        kx::SystemLog::write(QStringLiteral("scriptEditorV4RG2.mode.Set -> ") + QString::fromLatin1(names[mode])
                             + QString::number(handle()));
}

void scriptEditorV4RG2::channelChanged()
{
    // Without a document there is no channel to show, to announce or to save.
    if (!mdocument)
        return;
    // The sidebar is brought up to date before the announcement, so that a listener finds the
    // switches already showing the new channel.
    m_sidebar->showChannelSwitches();
    m_sidebar->showEntitlementsSwitch();
    twNotificationCenter::send(QString::fromLatin1(scriptEditorV4RG2::kChannelChanged), kx::Variant::fromObject(mdocument),
                               kx::Variant::fromGuardedObject(guard()));
    // Marking the document reaches the edited mark through the listener that setDocument
    // installed.
    mdocument->markAsDirty(0);
    // Read again: the rows follow the document as it stands now.
    m_pages->builder().applyChannelToHiddenRows(std::int64_t(mdocument->channel()));
}

void scriptEditorV4RG2::splashScreenShow()
{
    controls().sidebar().setVisible(false);
    controls().PagePanel1().setVisible(false);
    controls().partialToolbar().setVisible(false);
    m_startView->setNativeToolbarVisible(false);
    setMode(startView);
    // Showing the start view again reuses the one already there. It covers the whole window, and
    // the locks on all four sides keep it so when the window is resized.
    if (!nwo) {
        auto start = std::make_unique<splashScreen>();
        start->setName(QStringLiteral("nwo"));
        start->setFrame(0, 0, width(), height());
        start->setLocks(true, true, true, true);
        // The window takes ownership of the control, and nwo is only a plain pointer to it.
        nwo = addControl(std::move(start));
    }
    // A window that shows the start view has nothing to save yet, so its document is marked
    // accordingly.
    if (mdocument)
        mdocument->setNeedsSaving(0);
}

// ---- saving, the log, the source application ----

void scriptEditorV4RG2::showLog()
{
    // One log window per document window: asking again brings it forward.
    const WindowRegistry::Log& logs = WindowRegistry::instance().log;
    // Both functions of the registry may be unset. Without findFor the log counts as not shown
    // yet; without makeFor the request ends in a log line and no window opens.
    kx::ui::Window* shown = logs.findFor ? logs.findFor(*this) : nullptr;
    if (!shown) {
        // A window titled Foo gets a log window titled "Foo" - Wrapping Log, with the quotes
        // included.
        const QString logTitle = QLatin1Char('"') + title() + QLatin1Char('"') + QStringLiteral(" - Wrapping Log");
        if (!logs.makeFor) {
            Tarnkit::log(QStringLiteral("scriptEditorV4RG2.showLog: no log window registered for ") + logTitle);
            return;
        }
        shown = logs.makeFor(*this, logTitle);
    }
    // makeFor may have returned null, in which case nothing is shown.
    if (shown)
        shown->Show();
}

// ---- pages and the progress list ----

void scriptEditorV4RG2::buildPage(int page)
{
    // Goes straight to the page builder, whereas setDocument and setSourceApp make their requests
    // through buildWhenOpen.
    m_pages->builder().buildPage(std::int64_t(page));
}

void scriptEditorV4RG2::logAppend(const QString& label, const QString& text, double duration)
{
    m_progress->log()->append(label, text, duration);
}

void scriptEditorV4RG2::logAppend(const QString& text)
{
    m_progress->log()->append(text);
}

void scriptEditorV4RG2::logInsert(const QString& text)
{
    m_progress->log()->insertLog(text);
}

bool scriptEditorV4RG2::isBusy() const
{
    // The indicator control holds the busy state; the window keeps no flag of its own that could
    // differ from it.
    return controls().busyIndicator().isBusy();
}

void scriptEditorV4RG2::deleteAllProgress()
{
    m_progress->deleteAll();
}

void scriptEditorV4RG2::insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item)
{
    m_progress->insertRow(index, item);
}

void scriptEditorV4RG2::removeProgressRow(std::shared_ptr<kxdProgressItem> item)
{
    m_progress->removeRow(item);
}

void scriptEditorV4RG2::addProgressMessage(const QString& message)
{
    m_progress->addMessage(message);
}

void scriptEditorV4RG2::addProgressCaution(const QString& message, const QString& explanation)
{
    m_progress->addCaution(message, explanation);
}

int scriptEditorV4RG2::progressRowCount() const
{
    return m_progress->rowCount();
}

// ---- the runs: the run launcher's ----

void scriptEditorV4RG2::progressAddHeader(const QString& caption)
{
    // The runs are reached through the launcher on each call, so the window holds no reference to
    // them.
    m_launcher->runs().progressAddHeader(caption);
}

std::shared_ptr<kxdProgressItem> scriptEditorV4RG2::wrappedApplication()
{
    return m_launcher->runs().wrappedApplication();
}

void scriptEditorV4RG2::addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem> item, bool startNow,
                                                                  std::shared_ptr<TWSourceApplication> wrappedApplication,
                                                                  int position)
{
    m_launcher->addPackingItemsToProgressWithProgressItem(item, startNow, wrappedApplication, position);
}

// ---- what the parts ask of the window ----

kx::ui::Window& scriptEditorV4RG2Hosts::window()
{
    // The hosts object holds nothing here but a reference to its window and passes requests on.
    // Parts that need the window can thus be given this narrower interface.
    return m_window;
}

QString scriptEditorV4RG2Hosts::title() const
{
    return m_window.title();
}

void scriptEditorV4RG2Hosts::setTitle(const QString& title)
{
    m_window.setTitle(title);
}

QWidget* scriptEditorV4RG2Hosts::modalParent() const
{
    return m_window.widget();
}

void scriptEditorV4RG2Hosts::bindNativeDocument(kx::ns::Handle document)
{
    Tarnkit::NSDocument(m_window, document);
}

twNotificationCenter::ListenerReferencePtr scriptEditorV4RG2Hosts::listenerReference()
{
    // The cast picks the listener base of the window, and the guard goes along so that the
    // reference can tell when the window is gone.
    return twNotificationCenter::ListenerReference::to(static_cast<twNotificationListener*>(&m_window),
                                                       m_window.guard());
}

std::int64_t scriptEditorV4RG2Hosts::sharingDelegate() const
{
    // A window that is not open offers no delegate, which is expressed as 0.
    if (!m_window.isOpen())
        return 0;
    // The cast selects the sharing delegate among the bases of the delegates object before the
    // handle is asked for.
    return NSSharingServiceDelegates::delegateHandle(
        static_cast<const NSSharingServiceDelegates::NSSharingServiceDelegate*>(&m_window.nativeDelegates()));
}

void scriptEditorV4RG2Hosts::teamChanged()
{
    // The same announcement as the one in channelChanged, but without refreshing the switches or
    // marking the document dirty.
    twNotificationCenter::send(QString::fromLatin1(scriptEditorV4RG2::kChannelChanged), kx::Variant::fromObject(m_window.document()),
                               kx::Variant::fromGuardedObject(m_window.guard()));
}

void scriptEditorV4RG2Hosts::filesDropped(const kx::Variant& files, const kx::Variant& sender)
{
    // Takes the same path as Event_DropObject, except that the caller names the sender.
    twNotificationCenter::sendDirectly(&m_window, QString::fromLatin1(scriptEditorV4RG2::kHandleDroppedFiles), files, sender);
}

void scriptEditorV4RG2Hosts::closeSplashScreen()
{
    // A second call finds null and does nothing, so parts may call this without knowing whether
    // the start view is showing.
    if (!m_window.nwo)
        return;
    m_window.nwo->Close();
    m_window.nwo = nullptr;
}

void scriptEditorV4RG2Hosts::channelChanged()
{
    m_window.channelChanged();
}

void scriptEditorV4RG2Hosts::setDocument(std::shared_ptr<kestrixDocument> document)
{
    m_window.setDocument(std::move(document));
}

void scriptEditorV4RG2Hosts::setSourceApp(std::shared_ptr<TWSourceApplication> app)
{
    // An application set by a part is checked and the document saved first, as for a drop on an
    // editor window. The run launcher's setter does neither.
    m_window.setSourceApp(std::move(app), true, true);
}

void scriptEditorV4RG2Hosts::setUploadOnlyMode()
{
    // Changes the mode alone; the start view and the other controls stay as they are.
    m_window.setMode(scriptEditorV4RG2::uploadOnly);
}

std::int64_t scriptEditorV4RG2Hosts::mode() const
{
    return m_window.mode();
}

bool scriptEditorV4RG2Hosts::editsDocument() const
{
    return m_window.mode() == scriptEditorV4RG2::documentEditor;
}

void scriptEditorV4RG2Hosts::showLog()
{
    m_window.showLog();
}

void scriptEditorV4RG2Hosts::handleDroppedFiles(const std::vector<kx::FileItem>& files)
{
    // A direct call that handles the files before it returns, whereas filesDropped goes through
    // the notification centre.
    m_window.handleDroppedFiles(files);
}

void scriptEditorV4RG2Hosts::takeDictionaryEdit()
{
    m_window.takeDictionaryEdit();
}

// The document window's lifecycle members as far as the frame and its
// handlers use them: construction, the window's Open (the layout at open and
// the toolbar configuration), activation, resizing and closing, binding a
// document, the mode, the channel refresh of the sidebar, autosave, the log,
// dropped files for one application, and what the shell asks of a document
// window (log lines and the progress list).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/document/runs/documentRuns.h"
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
#include "shared/document/dynamicTextReplacement.h"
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

scriptEditorV4RG2::scriptEditorV4RG2()
    : kx::ui::Window(kx::ui::Window::Type::Document),
      m_toolbar(std::make_unique<scriptEditorToolbar>()),
      m_pageBuilder(std::make_unique<documentPageBuilder>(*this)),
      m_runs(std::make_unique<documentRuns>(*this)),
      mlog(std::make_shared<windowLog>())
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    m_toolbar->Open.attach([this](kx::ui::Toolbar&) { scriptEditorToolbar1_Open(*m_toolbar); });
}

scriptEditorV4RG2::~scriptEditorV4RG2() = default;

documentPageBuilder& scriptEditorV4RG2::pageBuilder()
{
    return *m_pageBuilder;
}

void scriptEditorV4RG2::setPageBuilder(std::unique_ptr<documentPageBuilder> builder)
{
    m_pageBuilder = std::move(builder);
}

// ---- the window's events ----

// ---- frame ----

void scriptEditorV4RG2::configureToolbar()
{
    if (!m_toolbar->isAttached())
        return;
    kx::ui::NativeToolbar* native = m_toolbar->nativeToolbar();
    if (native && native->count() > 0) {
        AppKit::NSToolbar_setNSView(m_toolbar->handle(), tbWrapButton().handle(), 0);
        AppKit::NSToolbar_setNSView(m_toolbar->handle(), tbHelpButton().handle(), 2);
    }
    partialToolbar().configureWithToolbar(*m_toolbar);
    if (Tarnkit::operatingSystemisAtLeastBigSur && native && native->count() > 1)
        native->itemAt(1)->setNavigational(true);
    tbProgressWheel().setVisible(true);
}

void scriptEditorV4RG2::updateLayout()
{
    TWScrollView& list = TWScrollView20201();
    appSelector().setTop(std::max(height() - appSelector().height(), list.top() + list.height() + 12));
}

void scriptEditorV4RG2::fadeInPagePanel()
{
    Tarnkit::alphaValueAnimates(PagePanel1(), 1.0);
}

// ---- document and mode ----

void scriptEditorV4RG2::setDocument(std::shared_ptr<kestrixDocument> document)
{
    if (!document)
        return;
    mdocument = std::move(document);
    mupdating = true;
    buildPageWhenOpen(std::int64_t(General));
    const std::shared_ptr<kxdCodeSigning> codesigning = mdocument->codesigning();
    identitySelector().setTeam(codesigning ? codesigning->team() : nullptr);
    identitySelector().setSelectedChannel(mdocument->channel());
    showChannelSwitches();
    updateEntitlementsCheckbox();
    const auto source = std::dynamic_pointer_cast<TWSourceApplication>(mdocument->sourceApp);
    appInfo().displayAppInfo(source);
    showSourceAppInFinder().setVisible(source != nullptr);
    setMode(documentEditor);
    if (nwo) {
        nwo->Close();
        nwo = nullptr;
    }
    mupdating = false;
}

void scriptEditorV4RG2::setMode(std::int64_t mode)
{
    mmode = mode;
    static const char* const names[] = {"splashscreen ", "scriptEditor ", "uploadsOnly "};
    if (mode >= 0 && mode <= 2)
        kx::SystemLog::write(QStringLiteral("scriptEditorV4RG2.mode.Set -> ") + QString::fromLatin1(names[mode])
                             + QString::number(handle()));
}

bool scriptEditorV4RG2::showCoreOptions() const
{
    return mdocument && mdocument->infoPlist() && mdocument->infoPlist()->hasKey(QStringLiteral("CFBundleIdentifier"));
}

void scriptEditorV4RG2::channelChanged()
{
    if (!mdocument)
        return;
    showChannelSwitches();
    updateEntitlementsCheckbox();
    twNotificationCenter::send(QString::fromLatin1(kChannelChanged), kx::Variant::fromObject(mdocument),
                               kx::Variant::fromGuardedObject(guard()));
    mdocument->markAsDirty(0);
    // Read again: the rows follow the document as it stands now.
    pageBuilder().applyChannelToHiddenRows(std::int64_t(mdocument->channel()));
}

void scriptEditorV4RG2::showChannelSwitches()
{
    const auto codesigning = mdocument ? mdocument->codesigning() : nullptr;
    if (!codesigning)
        return;
    const bool was = mupdating;
    mupdating = true;
    securitySwitchTable().fill(*mdocument);
    mupdating = was;
}

void scriptEditorV4RG2::updateEntitlementsCheckbox()
{
    if (!mdocument || !mdocument->codesigning())
        return;
    const auto codesigning = mdocument->codesigning();
    const quint64 channel = mdocument->channel();
    const bool sandbox = Tarnkit::hasBitSet(codesigning->appSandbox(), channel);
    const bool hardened = Tarnkit::hasBitSet(codesigning->hardenRuntime(), channel);
    const bool was = mupdating;
    mupdating = true;
    securityHardenRuntimeUsesEntitlements().setEnabled(!sandbox && hardened);
    securityHardenRuntimeUsesEntitlements().setValue(sandbox || !Tarnkit::hasBitSet(codesigning->hardenRuntime(), kxdCodeSigning::kHardenRuntimeWithoutEntitlements));
    mupdating = was;
}

void scriptEditorV4RG2::splashScreenShow()
{
    sidebar().setVisible(false);
    PagePanel1().setVisible(false);
    partialToolbar().setVisible(false);
    setNativeToolbarVisible(false);
    setMode(startView);
    if (!nwo) {
        auto start = std::make_unique<splashScreen>();
        start->setName(QStringLiteral("nwo"));
        start->setFrame(0, 0, width(), height());
        start->setLocks(true, true, true, true);
        nwo = addControl(std::move(start));
    }
    if (mdocument)
        mdocument->setNeedsSaving(0);
}

// ---- saving, the log, the source application ----

kx::FileItem scriptEditorV4RG2::logFilePreviousSession()
{
    // A document that was never saved has no package to keep a log in.
    if (!mdocument || mdocument->file().isNull())
        return {};
    return mdocument->logFilePreviousSession();
}

QString scriptEditorV4RG2::logAllData() const
{
    return mlog->allData();
}

void scriptEditorV4RG2::showLog()
{
    // One log window per document window: asking again brings it forward.
    const WindowRegistry::Log& logs = WindowRegistry::instance().log;
    kx::ui::Window* shown = logs.findFor ? logs.findFor(*this) : nullptr;
    if (!shown) {
        const QString logTitle = QLatin1Char('"') + title() + QLatin1Char('"') + QStringLiteral(" - Wrapping Log");
        if (!logs.makeFor) {
            Tarnkit::log(QStringLiteral("scriptEditorV4RG2.showLog: no log window registered for ") + logTitle);
            return;
        }
        shown = logs.makeFor(*this, logTitle);
    }
    if (shown)
        shown->Show();
}

// ---- pages and the progress list ----

void scriptEditorV4RG2::buildPage(int page)
{
    buildPage(std::int64_t(page));
}

void scriptEditorV4RG2::buildPage(std::int64_t page)
{
    pageBuilder().buildPage(page);
}

void scriptEditorV4RG2::buildPageWhenOpen(std::int64_t page)
{
    // Before the window opens only the page is noted: its opening builds the
    // page once, with the document and the application it has by then (a
    // new window is given both before it opens, and each built the page).
    if (!isOpen() && !isClosed()) {
        setMcurrentPage(page);
        return;
    }
    buildPage(page);
}

void scriptEditorV4RG2::logAppend(const QString& label, const QString& text, double duration)
{
    mlog->append(label, text, duration);
}

void scriptEditorV4RG2::logAppend(const QString& text)
{
    mlog->append(text);
}

void scriptEditorV4RG2::logInsert(const QString& text)
{
    mlog->insertLog(text);
}

bool scriptEditorV4RG2::isBusy() const
{
    return const_cast<scriptEditorV4RG2*>(this)->busyIndicator().isBusy();
}

void scriptEditorV4RG2::deleteAllProgress()
{
    myProgressList().deleteAllItems();
}

void scriptEditorV4RG2::insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item)
{
    auto* row = new progressRow();
    myProgressList().insert(std::clamp<std::int64_t>(index, 0, myProgressList().count), row, false);
    row->item(item);
}

void scriptEditorV4RG2::removeProgressRow(std::shared_ptr<kxdProgressItem> item)
{
    TWStackView& list = myProgressList();
    for (std::int64_t i = 0; i < list.count; ++i) {
        auto* row = dynamic_cast<progressRow*>(list.item(i));
        if (row && row->item() == item) {
            list.remove(row, false);
            return;
        }
    }
}

void scriptEditorV4RG2::addProgressMessage(const QString& message)
{
    myProgressList().append(new progressMessage(message, QString(), icons::note()), true);
}

int scriptEditorV4RG2::progressRowCount() const
{
    return int(const_cast<scriptEditorV4RG2*>(this)->myProgressList().count);
}

// ---- the runs: the run launcher's, forwarded ----

namespace {

scriptEditorV4RG2::runRecord& theRunRecord()
{
    static scriptEditorV4RG2::runRecord record;
    return record;
}

// Records nothing: the program has no run record to keep.
class idleTracker : public documentRunTracker {
public:
    void setCheckpoint(const QString&) override {}
};

} // namespace

void scriptEditorV4RG2::setRunRecord(runRecord record)
{
    theRunRecord() = std::move(record);
}

std::unique_ptr<documentRunTracker> scriptEditorV4RG2::startWithMethodName(const QString& method,
                                                                           const QString& firstCheckpoint)
{
    if (theRunRecord())
        if (std::unique_ptr<documentRunTracker> tracker = theRunRecord()(method, firstCheckpoint))
            return tracker;
    return std::make_unique<idleTracker>();
}

std::int64_t scriptEditorV4RG2::sharingDelegate() const
{
    if (!isOpen())
        return 0;
    return NSSharingServiceDelegates::delegateHandle(static_cast<const NSSharingServiceDelegates::NSSharingServiceDelegate*>(this));
}

twNotificationCenter::ListenerReferencePtr scriptEditorV4RG2::listenerReference()
{
    return twNotificationCenter::ListenerReference::to(static_cast<twNotificationListener*>(this), guard());
}

documentRuns& scriptEditorV4RG2::runs()
{
    return *m_runs;
}

void scriptEditorV4RG2::setRuns(std::unique_ptr<documentRuns> runs)
{
    m_runs = std::move(runs);
}

void scriptEditorV4RG2::progressAddHeader(const QString& caption)
{
    m_runs->progressAddHeader(caption);
}

std::shared_ptr<kxdProgressItem> scriptEditorV4RG2::wrappedApplication()
{
    return m_runs->wrappedApplication();
}

bool scriptEditorV4RG2::cancelWrap()
{
    return m_runs->cancelWrap();
}

void scriptEditorV4RG2::performChecking()
{
    m_runs->performChecking();
}

void scriptEditorV4RG2::performWrap(bool wrapOnly)
{
    saveBeforeRun();
    m_runs->performWrap(wrapOnly);
}

void scriptEditorV4RG2::addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem> item, bool startNow,
                                                                  std::shared_ptr<TWSourceApplication> wrappedApplication,
                                                                  int position)
{
    // The archive names' tokens: from the given application when there is
    // one (a pack of the source itself), else the document's own replacer.
    std::shared_ptr<dynamicTextReplacement> replacer = mdocument ? mdocument->textReplacer : nullptr;
    if (wrappedApplication) {
        replacer = std::make_shared<dynamicTextReplacement>();
        replacer->wrappedApplication = wrappedApplication;
    }
    m_runs->addPackingItemsToProgressWithProgressItem(item, startNow, replacer, position);
}


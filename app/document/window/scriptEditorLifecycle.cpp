// The document window's life: opening with its registrations, activation,
// the background, resizing, and the close's end of the registrations (the
// close's prompts and its session log are scriptEditorClose.cpp).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentNativeDelegates.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "shared/bundle/gui/halvaneLight.h"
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
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"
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
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"
#include "platform/ui/windows/Screens.h"

#include <QDateTime>
#include <QToolBar>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <sys/stat.h>

namespace {

// What the window listens to on the bus, in the order it registers them.
const QStringList& listenedNames()
{
    static const QStringList names{
        QStringLiteral("com.tarnwell.kestrix4.document.channelChanged"),
        QStringLiteral("NSDictionaryEditor.dictionary.saved"),
        QStringLiteral("com.tarnwell.textEditor.fileSaved"),
        QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"),
        QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"),
    };
    return names;
}

} // namespace

void scriptEditorV4RG2::Event_Open()
{
    const auto self = std::dynamic_pointer_cast<scriptEditorV4RG2>(weak_from_this().lock());
    if (self)
        progressRowWindows::setHost(this, std::shared_ptr<progressRowWindow>(self, m_progress.get()));
    // The window's log is made with the window (the constructor), so that
    // whatever reaches for it before the window opens finds one.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        controls().tbWrapButton().setWidth(35);
    // The native window's open animation and tabbing: no tabs, and the
    // document window's own animation only while animations are wanted.
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    m_tabbingMode = 2;
    const int top = std::max(controls().partialToolbar().top() + controls().partialToolbar().height(), 0);
    controls().mainArea().setTop(top);
    controls().mainArea().setHeight(height() - top);
    // The page of the window: the General page of a new window, or the page
    // a restored state built before the window opened.
    m_pages->builder().buildPage(m_pages->mcurrentPage());
    // The delegates live as long as the window: held weakly through it.
    const std::shared_ptr<documentNativeDelegates> delegates =
        self ? std::shared_ptr<documentNativeDelegates>(self, m_delegates.get()) : nullptr;
    NSWindowDelegates::registerDelegateForWindow(std::weak_ptr<NSWindowDelegates::NSWindowDelegate>(delegates), *this);
    NSSharingServiceDelegates::registerDelegate(
        std::weak_ptr<NSSharingServiceDelegates::NSSharingServiceDelegate>(delegates));
    twNotificationCenter::listen(m_progress->listenerReference(), listenedNames());
    AcceptFileDrop(QStringLiteral("????"));
    controls().TWScrollView20201().setScrollbarVertically(false);
    controls().TWScrollView20201().setScrollbarHorizontally(false);
    controls().TWScrollView20201().setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
    controls().TWScrollView20201().setDocument(&controls().pageSelector());
    if (!controls().tbProgressWheel().visible())
        configureToolbar();
    // The busy display is centred in the strip the sidebar keeps free above
    // its first label, the band over the sidebar. The content starts below
    // the title bar and the toolbar band (it never runs under them), so a top
    // measured from the window's chrome put the display partly under the band.
    const int strip = controls().sidebarLabel(0) ? controls().sidebarLabel(0)->top() : controls().progressIndicator().height();
    controls().progressIndicator().setTop(std::max(0, (strip - controls().progressIndicator().height()) / 2));
    updateLayout();
    kx::ui::Window::Event_Open();
    // What the window names as it opens (what failed while the last close
    // waited, the submissions checked again) is on Results: it opens there.
    const bool failures = showFailuresOfLastClose();
    if (resumeWaitingChecks() || failures)
        m_pages->builder().buildPage(std::int64_t(Results));
}

bool scriptEditorV4RG2::resumeWaitingChecks()
{
    if (!isOpen() || !mdocument || mdocument->file().isNull())
        return false;
    const kx::FileItem file = mdocument->file();
    // Earlier versions kept the waiting checks in the package, where anyone
    // who can write the document can write them too: such a list is never
    // read, whoever made it.
    // Looked at, never through: a link there is named as the file it is.
    struct stat stale {};
    if (file.isFolder()
        && ::lstat(QFile::encodeName(file.nativePath() + QStringLiteral("/waitingChecks.json")).constData(), &stale) == 0)
        m_progress->log()->append(QStringLiteral("\"waitingChecks.json\" in the document is not read: Kestrix asks again "
                                                 "only about what this user's own runs recorded."));
    const QString own = QFileInfo(file.nativePath()).canonicalFilePath();
    const auto isOwn = [&](const workplace::WaitingCheck& check) {
        return check.document == file.nativePath() || (!own.isEmpty() && QFileInfo(check.document).canonicalFilePath() == own);
    };
    bool resumed = false;
    workplace::resumeWaitingChecks(jobs(), isOwn, [this, &resumed](const std::shared_ptr<kxdProgressArchive>& record) {
        m_progress->insertRow(m_progress->rowCount(), record);
        resumed = true;
    });
    return resumed;
}


void scriptEditorV4RG2::Event_Activate()
{
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    if (mdocument && !mdocument->file().isNull() && title() != mdocument->file().displayName())
        updateWindowTitle();
    if (mdocument) {
        if (const auto source = std::dynamic_pointer_cast<TWSourceApplication>(mdocument->sourceApp)) {
            if (source->hasChanged()) {
                // Rebuilt while the window was in the background: read it
                // afresh and take a new inventory.
                source->reset();
                controls().appInfo().displayAppInfo(source);
                const kx::FileItem file = source->file();
                if (file.exists()) {
                    controls().halvaneLight1().reset();
                    controls().halvaneLight1().read(file, QString());
                    twNotificationCenter::send(QString::fromLatin1(kSourceFileSet), kx::Variant::fromObject(mdocument),
                                               kx::Variant::fromGuardedObject(guard()));
                }
            } else {
                controls().appInfo().displayAppInfo(source);
            }
        }
    }
    kx::ui::Window::Event_Activate();
}


void scriptEditorV4RG2::Event_Deactivate()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    kx::ui::Window::Event_Deactivate();
}


void scriptEditorV4RG2::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::backgroundTextureUseHoneyComb()) {
        if (!controls().sidebar().visible())
            Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, g.Width(), g.Height());
        else
            Tarnkit::fillRectangleWithHoneyCombTexture(g, controls().mainArea().left(), 0, controls().mainArea().width(), g.Height());
    }
    kx::ui::Window::Event_Paint(g, areas);
}


void scriptEditorV4RG2::Event_Close()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    controls().UIUpdateTimer().setMode(kx::Timer::Mode::Off);
    progressRowWindows::setHost(this, nullptr);
    NSWindowDelegates::unregisterWindow(*this);
    twNotificationCenter::stopListening(static_cast<twNotificationListener*>(this));
    kx::ui::Window::Event_Close();
}


void scriptEditorV4RG2::Event_Resized()
{
    updateLayout();
    kx::ui::Window::Event_Resized();
}


void scriptEditorV4RG2::Event_Resizing()
{
    updateLayout();
    kx::ui::Window::Event_Resizing();
}

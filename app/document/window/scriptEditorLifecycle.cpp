// The document window's life: opening with its registrations, activation,
// the background, resizing, the close with its prompts and its session log,
// and the native window's delegate callbacks.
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

void scriptEditorV4RG2::Event_Open()
{
    if (auto self = std::dynamic_pointer_cast<scriptEditorV4RG2>(weak_from_this().lock()))
        progressRowWindows::setHost(this, self);
    // The job queue's busy notices; the results wheel goes out on the last.
    twNotificationCenter::listen(listenerReference(),
                                 {workplace::kItemIsBusy, workplace::kItemIsNoLongerBusy, workplace::kCancelledItem});
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        tbWrapButton().setWidth(35);
    const int top = std::max(partialToolbar().top() + partialToolbar().height(), 0);
    mainArea().setTop(top);
    mainArea().setHeight(height() - top);
    TWScrollView20201().setScrollbarVertically(false);
    TWScrollView20201().setScrollbarHorizontally(false);
    TWScrollView20201().setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
    TWScrollView20201().setDocument(&pageSelector());
    if (!tbProgressWheel().visible())
        configureToolbar();
    const double chrome = Tarnkit::NSWIndow_chromeHeight(handle());
    progressIndicator().setTop(int((chrome - progressIndicator().height()) / 2));
    updateLayout();
    kx::ui::Window::Event_Open();
}


void scriptEditorV4RG2::Event_Activate()
{
    UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    kx::ui::Window::Event_Activate();
}


void scriptEditorV4RG2::Event_Deactivate()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    UIUpdateTimer().setMode(kx::Timer::Mode::Single);
    kx::ui::Window::Event_Deactivate();
}


void scriptEditorV4RG2::Event_Close()
{
    if (m_notes.status() == 2)
        documentNotesSave();
    UIUpdateTimer().setMode(kx::Timer::Mode::Off);
    progressRowWindows::setHost(this, nullptr);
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


// ---- native delegates ----

void scriptEditorV4RG2::NSWindow_didChangeOcclusionState(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_didChangeScreen(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_willEnterFullScreen(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_willExitFullScreen(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_willMove(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_willStartLiveResize(std::int64_t) {}
void scriptEditorV4RG2::NSWindow_willPositionSheetUsingRect(std::int64_t, std::int64_t, Foundation::NSRect&) {}
void scriptEditorV4RG2::NSWindow_willUseFullScreenPresentationOptions(std::int64_t, std::uint64_t&) {}
void scriptEditorV4RG2::NSWindow_newWindowForTab(std::int64_t) {}
void scriptEditorV4RG2::NSSharingService_didShare(std::int64_t, std::int64_t, const QVariant&) {}
void scriptEditorV4RG2::NSSharingService_failedToShare(std::int64_t, std::int64_t, const QVariant&, const QVariant&) {}
kx::ui::Window* scriptEditorV4RG2::NSSharingService_windowForItems(std::int64_t, std::int64_t, const QVariant&, std::int64_t)
{
    return this;
}

// The sidebar's and the window's control events: those of the security
// switches, the identity selector, the code-signing options button and the
// application box go to the sidebar part (documentSidebar), the progress
// list's to the progress pane; the help button, the interface refresh on
// activation changes, the section labels and tint and the notes field are
// handled here.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentSidebar.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/window/helpPages.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/pages/advanced/advancedOptions.h"
#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/InputState.h"

namespace {

} // namespace

// ---- security switches ----

void scriptEditorV4RG2::securityAppSandbox_Action(TWCheckBox& box)
{
    m_sidebar->applySwitch(0, box.value());
}

void scriptEditorV4RG2::securityHardenRuntime_Action(TWCheckBox& box)
{
    m_sidebar->applySwitch(1, box.value());
}

void scriptEditorV4RG2::securityHardenRuntimeUsesEntitlements_Action(TWCheckBox& box)
{
    m_sidebar->applySwitch(2, box.value());
}

void scriptEditorV4RG2::securityIcon_Open(iconWell& well)
{
    m_sidebar->securityIconOpened(well);
}

// ---- identity selector and options ----

void scriptEditorV4RG2::identitySelector_channelChanged(IdentitySelectorV14pte3& selector)
{
    m_sidebar->channelChosen(selector);
}

void scriptEditorV4RG2::identitySelector_teamChanged(IdentitySelectorV14pte3& selector)
{
    m_sidebar->teamChosen(selector);
}

void scriptEditorV4RG2::identitySelector_Open(IdentitySelectorV14pte3&) {}

void scriptEditorV4RG2::codesigningOptions_Open(kx::ui::Control&) {}

void scriptEditorV4RG2::codesigningOptions_Action(kx::ui::Control&)
{
    m_sidebar->showSigningOptions();
}

// ---- application drop and the Finder button ----

bool scriptEditorV4RG2::appInfo_DragEnter(kx::ui::DragItem&, int)
{
    m_sidebar->applicationDragEntered();
    return false;
}

void scriptEditorV4RG2::appInfo_DragExit(kx::ui::DragItem&, int)
{
    m_sidebar->applicationDragExited();
}

void scriptEditorV4RG2::appInfo_DropObject(kx::ui::DragItem& item, int)
{
    m_sidebar->applicationDropped(item);
}

void scriptEditorV4RG2::showSourceAppInFinder_Open(kx::ui::Control& control)
{
    m_sidebar->finderButtonOpened(control);
}

void scriptEditorV4RG2::showSourceAppInFinder_Action(kx::ui::Control&)
{
    m_sidebar->revealApplication();
}

// ---- help ----

void scriptEditorV4RG2::tbHelpButton_Action(kx::ui::Control&)
{
    if (kx::ui::InputState::optionKey()) {
        const bool dark = Tarnkit::isDark(*this);
        setAppearanceName(dark ? QStringLiteral("NSAppearanceNameAqua")
                               : (Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                          : QStringLiteral("NSAppearanceNameVibrantDark")));
        TWWC().update();
        Refresh();
        return;
    }
    int tab = -1;
    if (auto* contents = dynamic_cast<cGroupBundleMods2*>(staticPanel()); contents && contents->thePanel())
        tab = contents->thePanel()->value();
    const helpPages::choice choice = helpPages::forWindow(mmode, mcurrentPage(), tab);
    if (choice.what == helpPages::choice::nothing)
        return;
    // An empty page is the help home.
    WindowRegistry::showHelpPage(QStringLiteral("scriptEditorV4RG2.tbHelpButton_Action"), choice.path,
                                 choice.what == helpPages::choice::home ? QStringLiteral("the help home") : QString());
}

// ---- interface refresh ----

void scriptEditorV4RG2::UIUpdateTimer_Action(windowTimer&)
{
    Refresh();
    const bool key = Window::frontmost() == this && visible();
    codesigningOptions().setEnabled(key);
    securityIcon().setEnabled(key);
    securityHardenRuntime().setEnabled(key);
    securityAppSandbox().setEnabled(key);
    if (!key)
        securityHardenRuntimeUsesEntitlements().setEnabled(false);
    else
        updateEntitlementsCheckbox();
    AppKit::setTextNSColor(progressLabel(), AppKit::NSColor_system(key ? "labelColor" : "disabledControlTextColor"));
}

// ---- sidebar ----

void scriptEditorV4RG2::sidebarLabel_Open(::sidebarLabel& label)
{
    AppKit::setTextNSColor(label, AppKit::NSColor_system("secondaryLabelColor"));
}

void scriptEditorV4RG2::sidebar_Paint(TWSidebar&) {}

void scriptEditorV4RG2::sidebar_tintChanged(TWSidebar&)
{
    TWScrollView20201().updateSelectionBackgroundStyle();
}

// ---- notes ----

void scriptEditorV4RG2::notesField_Open(kx::ui::Control&)
{
    // Typed text stays as typed: our text area makes no links, dashes, smart
    // quotes or pictures from what is typed, so there is nothing to turn off.
}

void scriptEditorV4RG2::notesField_TextChange(kx::ui::Control&)
{
    m_notes.textChanged();
}

void scriptEditorV4RG2::documentNotesSave()
{
    m_notes.save(notesField(), mdocument);
}

// ---- progress rows to the log ----

void scriptEditorV4RG2::myProgressList_itemAdded(TWStackViewItem& row)
{
    m_progress->rowAdded(row);
}

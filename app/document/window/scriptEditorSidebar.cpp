// The window's own control events: the help button, the interface refresh
// on activation changes and the notes field. The security switches', the
// identity selector's, the code-signing options button's and the application
// box's events are bound to the sidebar part (documentSidebar) in the control
// table, the progress list's to the progress pane.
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

// ---- help ----

void scriptEditorV4RG2::tbHelpButton_Action(kx::ui::Control&)
{
    // With Option held, the button switches the window's appearance instead of opening help. The
    // return at the end of this branch keeps a help page from opening as well.
    if (kx::ui::InputState::optionKey()) {
        const bool dark = Tarnkit::isDark(*this);
        // A dark window goes to Aqua. From light, the name depends on the system: DarkAqua exists
        // from Mojave on, so an earlier system gets VibrantDark.
        setAppearanceName(dark ? QStringLiteral("NSAppearanceNameAqua")
                               : (Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                          : QStringLiteral("NSAppearanceNameVibrantDark")));
        // Comes after the new appearance is set, so that the concealer and the repaint work from
        // it and not from the one just left.
        controls().TWWC().update();
        Refresh();
        return;
    }
    // -1 stands for no tab. It reaches helpPages when the static panel is no cGroupBundleMods2 or
    // has no panel of its own yet.
    int tab = -1;
    if (auto* contents = dynamic_cast<cGroupBundleMods2*>(m_pages->staticPanel()); contents && contents->thePanel())
        tab = contents->thePanel()->value();
    const helpPages::choice choice = helpPages::forWindow(mmode, m_pages->mcurrentPage(), tab);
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
    // Both conditions are needed: a window that is in front but hidden counts as inactive, and its
    // sidebar controls are disabled.
    const bool key = Window::frontmost() == this && visible();
    controls().codesigningOptions().setEnabled(key);
    controls().securityIcon().setEnabled(key);
    controls().securityHardenRuntime().setEnabled(key);
    controls().securityAppSandbox().setEnabled(key);
    // This switch does not simply follow the window's activation as the others do. An inactive
    // window turns it off, while an active one leaves the decision to the sidebar part, which
    // channelChanged asks in the same way.
    if (!key)
        controls().securityHardenRuntimeUsesEntitlements().setEnabled(false);
    else
        m_sidebar->showEntitlementsSwitch();
    // The label shows its state by colour alone, with the system's own names, so that it follows
    // light and dark appearance.
    AppKit::setTextNSColor(controls().progressLabel(), AppKit::NSColor_system(key ? "labelColor" : "disabledControlTextColor"));
}

// ---- notes ----

void scriptEditorV4RG2::notesField_TextChange(kx::ui::Control&)
{
    // Only notes that the text changed; the field itself is handed over in documentNotesSave.
    m_notes.textChanged();
}

void scriptEditorV4RG2::documentNotesSave()
{
    // The document is passed as it stands now, which is null until setDocument has bound one.
    m_notes.save(controls().notesField(), mdocument);
}

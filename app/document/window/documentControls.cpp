/*
 * Maps each named accessor to a numbered slot of the control table and returns the control there
 * as its own class. The slots are filled through place() while the window builds its table, so an
 * accessor may be called only after its row has been placed. controlAt casts without a runtime
 * check, which means that number and class here must agree with the table's row. The bodies stand
 * here because the cast needs the complete control classes, which the header only declares.
 */
#include "app/document/window/documentControls.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"
#include "shared/bundle/gui/halvaneLight.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/iconWell.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"

// Row numbers start at 1 and the array at 0, so row 1 is read from index 0.
kx::ui::PushButton& documentControls::tbHelpButton() const { return controlAt<kx::ui::PushButton>(1); }
windowTimer& documentControls::UIUpdateTimer() const { return controlAt<windowTimer>(2); }
TWSidebar& documentControls::sidebar() const { return controlAt<TWSidebar>(3); }
IdentitySelectorV14pte3& documentControls::identitySelector() const { return controlAt<IdentitySelectorV14pte3>(4); }
// Row 5 is passed over here, as are 7 and 17 further down: these are the labels, reached by index
// through sidebarLabel().
kx::ui::PushButton& documentControls::codesigningOptions() const { return controlAt<kx::ui::PushButton>(6); }
kx::ui::Canvas& documentControls::progressIndicator() const { return controlAt<kx::ui::Canvas>(8); }
kx::ui::ProgressWheel& documentControls::tbProgressWheel() const { return controlAt<kx::ui::ProgressWheel>(9); }
kx::ui::Label& documentControls::progressLabel() const { return controlAt<kx::ui::Label>(10); }
TWCheckBox& documentControls::securityAppSandbox() const { return controlAt<TWCheckBox>(11); }
iconWell& documentControls::securityIcon() const { return controlAt<iconWell>(12); }
// Rows 13 and 14 are both check boxes, so swapping their numbers would still compile and each
// accessor would quietly return the other switch.
TWCheckBox& documentControls::securityHardenRuntimeUsesEntitlements() const { return controlAt<TWCheckBox>(13); }
TWCheckBox& documentControls::securityHardenRuntime() const { return controlAt<TWCheckBox>(14); }
kx::ui::Canvas& documentControls::appSelector() const { return controlAt<kx::ui::Canvas>(15); }
cGroupAppInfoShort& documentControls::appInfo() const { return controlAt<cGroupAppInfoShort>(16); }
kx::ui::PushButton& documentControls::showSourceAppInFinder() const { return controlAt<kx::ui::PushButton>(18); }
TWScrollView& documentControls::TWScrollView20201() const { return controlAt<TWScrollView>(19); }
kx::ui::PagePanel& documentControls::PagePanel1() const { return controlAt<kx::ui::PagePanel>(20); }
kx::ui::TextArea& documentControls::notesField() const { return controlAt<kx::ui::TextArea>(21); }
TWStackView& documentControls::myProgressList() const { return controlAt<TWStackView>(22); }
TWStackView& documentControls::mainArea() const { return controlAt<TWStackView>(23); }
TWPartialToolbar& documentControls::partialToolbar() const { return controlAt<TWPartialToolbar>(24); }
TWPopupMenu& documentControls::tbWrapButton() const { return controlAt<TWPopupMenu>(25); }
TWFakeWindowTitle& documentControls::TWFakeWindowTitle1() const { return controlAt<TWFakeWindowTitle>(26); }
halvaneLight& documentControls::halvaneLight1() const { return controlAt<halvaneLight>(27); }
TWDropRing& documentControls::dropRing() const { return controlAt<TWDropRing>(28); }
// Row 29 has no accessor over the slots; scriptEditorToolbar1() returns the reference given to the
// constructor instead.
NSWindowCloseAnimation& documentControls::closeAnimation() const { return controlAt<NSWindowCloseAnimation>(30); }
TWWallpaperConcealer& documentControls::TWWC() const { return controlAt<TWWallpaperConcealer>(31); }
kx::ui::ProgressWheel& documentControls::rowProgress() const { return controlAt<kx::ui::ProgressWheel>(32); }
taskProgress& documentControls::busyIndicator() const { return controlAt<taskProgress>(33); }
// The last slot, index 33; a number of 35 would make at() throw std::out_of_range.
TWSourceList& documentControls::pageSelector() const { return controlAt<TWSourceList>(34); }

::sidebarLabel* documentControls::sidebarLabel(int index) const
{
    // The label index is not a row number: index 2, for example, is row 17. The class is written
    // with a leading :: because this method's name hides it inside the class.
    switch (index) {
    case 0: return &controlAt<::sidebarLabel>(5);
    case 1: return &controlAt<::sidebarLabel>(7);
    case 2: return &controlAt<::sidebarLabel>(17);
    // Callers must be ready for null with an index such as -1 or 3; for 0 to 2 the row must
    // already have been placed.
    default: return nullptr;
    }
}


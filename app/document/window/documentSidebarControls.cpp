// The document window's sidebar in its control table: the sidebar itself and
// the refresh timer that shows its key state, the identity selector with the
// code-signing options button, the section labels, the security switches and
// the application box with its Finder button. Their events go to the sidebar
// part.
#include "app/document/window/documentControlRows.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/PushButton.h"

namespace documentRows {

// Builds the rows for the sidebar's part of the window. Handlers that reach the sidebar or the
// window's controls hold them by reference, so both must outlive the controls made from these
// rows. The checkbox rows' numbers matter beyond this table: documentSidebar finds its switches by
// control number, so they must agree with securitySwitches::controlNumber.
Rows sidebar()
{
    using kx::ui::Control;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // A row names its parent by name and index, and the parent's row comes earlier in the list;
    // keep that order when adding rows. Positions are not relative to the parent: the Finder
    // button at 196 lies in the label that starts at 10 and is 202 wide, and both end at 212.
    Rows t;
    // 2
    t.push_back({2, "UIUpdateTimer", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<windowTimer>(), set<windowTimer>([](auto& timer) { timer.setPeriod(16); }),
                 bind<documentSidebar, windowTimer>([](documentSidebar& sidebar, auto& timer) {
                     // The tick passes nothing on; showKeyState reads the window's state afresh
                     // each time, so a late or repeated tick does no harm to the result.
                     timer.Action.attach([&sidebar](windowTimer&) { sidebar.showKeyState(); });
                 })});
    // 3
    t.push_back({3, "sidebar", -1, nullptr, -1, -1, true, 0, 0, 222, 662, true, true, false, true, true, true,
                 make<TWSidebar>(),
                 set<TWSidebar>([](auto& bar) {
                     bar.setTransparent(true);
                     bar.setAcceptFocus(false);
                     bar.setUseVibrancy(false);
                 }),
                 bind<documentControls, TWSidebar>([](documentControls& controls, auto& bar) {
                     // The sidebar draws itself; its paint handler adds nothing.
                     bar.Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {});
                     // This row binds to the window's controls and not to the sidebar part,
                     // because the handler needs the scroll view, whose selection background has
                     // to be worked out again when the tint changes.
                     bar.tintChanged.attach(
                         [&controls](TWSidebar&) { controls.TWScrollView20201().updateSelectionBackgroundStyle(); });
                 })});
    // 4
    t.push_back({4, "identitySelector", -1, "sidebar", -1, -1, true, 0, 75, 222, 126, true, true, true, false, true, true,
                 make<IdentitySelectorV14pte3>(),
                 set<IdentitySelectorV14pte3>([](auto& selector) {
                     selector.setTransparent(true);
                     // A starting value only: showDocument replaces it with the document's own
                     // channel.
                     selector.setSelectedChannel(0);
                 }),
                 bind<documentSidebar, IdentitySelectorV14pte3>([](documentSidebar& sidebar, auto& selector) {
                     // The selector hands itself over, and the sidebar reads the chosen channel or
                     // team from it. Both events are ignored while the page stack is updating.
                     selector.channelChanged.attach([&sidebar](IdentitySelectorV14pte3& c) { sidebar.channelChosen(c); });
                     selector.teamChanged.attach([&sidebar](IdentitySelectorV14pte3& c) { sidebar.teamChosen(c); });
                     // Nothing to do on opening, since the team and channel are filled in when a
                     // document is bound.
                     selector.Open.attach([](IdentitySelectorV14pte3&) {});
                 })});
    // Shared by the three label rows; the controls parameter is there for the binding and is not
    // used. Those rows have their own maker because sidebarLabel takes its index in the
    // constructor. That index must equal the one in the row (0, 1 or 2), as child rows name their
    // label by it.
    const auto labelHandlers = bind<documentControls, sidebarLabel>([](documentControls&, auto& label) {
        // The label is captured by reference in its own handler, so it exists whenever the handler
        // runs.
        label.Open.attach([&label](Control&) {
            AppKit::setTextNSColor(label, AppKit::NSColor_system("secondaryLabelColor"));
        });
    });
    // 5
    t.push_back({5, "sidebarLabel", 0, "sidebar", -1, -1, true, 10, 50, 202, 20, true, true, false, false, true, true,
                 [] { return std::make_unique<sidebarLabel>(0); },
                 set<sidebarLabel>([](auto& label) { label.setText(QStringLiteral("Code signing")); }), labelHandlers});
    // 6
    t.push_back({6, "codesigningOptions", -1, "sidebarLabel", 0, -1, true, 141, 52, 68, 18, true, true, false, false, true,
                 true, make<kx::ui::PushButton>(),
                 set<kx::ui::PushButton>([](auto& b) {
                     b.setCaption(QStringLiteral("Options..."));
                     b.setTextStyle(smallSystemFont());
                 }),
                 bind<documentSidebar, kx::ui::PushButton>([](documentSidebar& sidebar, auto& b) {
                     // The button can be pressed only while the window is key, once showKeyState
                     // has run; the sheet gets the document that is current at the press.
                     b.Action.attach([&sidebar](Control&) { sidebar.showSigningOptions(); });
                     b.Open.attach([](Control&) {});
                 })});
    // 7
    t.push_back({7, "sidebarLabel", 1, "sidebar", -1, -1, true, 10, 260, 202, 20, true, true, false, false, true, true,
                 [] { return std::make_unique<sidebarLabel>(1); },
                 set<sidebarLabel>([](auto& label) { label.setText(QStringLiteral("Page")); }), labelHandlers});
    // Gives the setup shared by the three security checkboxes. The lambda keeps the two bare
    // pointers and not copies of the text, so caption and tip must be string literals or otherwise
    // outlive the row.
    const auto box = [](const char* caption, const char* tip) {
        return set<TWCheckBox>([caption, tip](auto& b) {
            b.controlSize = 1;
            b.setCaption(QString::fromUtf8(caption));
            b.setTextStyle(smallSystemFont());
            b.setHelpTag(QString::fromUtf8(tip));
            // The box starts ticked. The real value comes from showChannelSwitches, which returns
            // early without a document or its code signing, so until then the tick says nothing
            // about any settings.
            b.setValue(true);
        });
    };
    // 11
    t.push_back({11, "securityAppSandbox", -1, "sidebar", -1, -1, true, 40, 206, 95, 20, true, true, false, false, true,
                 true, make<TWCheckBox>(),
                 box("App Sandbox", "When selected the App Sandbox security protocol will be applied to this "
                                    "application. Required for the Mac App Store."),
                 bind<documentSidebar, TWCheckBox>([](documentSidebar& sidebar, auto& b) {
                     // The switch travels as an int because documentSidebar.h only
                     // forward-declares securitySwitches and so cannot name its nested Box;
                     // applySwitch casts it back.
                     b.Action.attach([&sidebar](Control&) { sidebar.applySwitch(int(securitySwitches::Box::appSandbox)); });
                 })});
    // 12
    t.push_back({12, "securityIcon", -1, "sidebar", -1, -1, true, 21, 208, 16, 16, true, true, false, false, true, true,
                 make<iconWell>(), nullptr, bind<documentSidebar, iconWell>([](documentSidebar& sidebar, auto& well) {
                     // The row has no setup function; the well gets its image and scaling when it
                     // opens.
                     well.Open.attach([&sidebar](iconWell& c) { sidebar.securityIconOpened(c); });
                 })});
    // 13
    t.push_back({13, "securityHardenRuntimeUsesEntitlements", -1, "sidebar", -1, -1, true, 40, 231, 95, 20, true, true,
                 false, false, true, true, make<TWCheckBox>(),
                 box("Entitlements", "Selected means that Entitlements will be used when signing with Harden Runtime."),
                 bind<documentSidebar, TWCheckBox>([](documentSidebar& sidebar, auto& b) {
                     // The user reaches this handler for a hardened, unsandboxed channel;
                     // otherwise showEntitlementsSwitch keeps the box disabled.
                     b.Action.attach([&sidebar](Control&) {
                         sidebar.applySwitch(int(securitySwitches::Box::usesEntitlements));
                     });
                 })});
    // 14
    t.push_back({14, "securityHardenRuntime", -1, "sidebar", -1, -1, true, 138, 206, 79, 20, true, true, false, false,
                 true, true, make<TWCheckBox>(),
                 box("Hardened", "When selected the Hardened Runtime security protocol will be applied to this "
                                 "application. Required for distribution via a Website or outside of the Mac App Store."),
                 bind<documentSidebar, TWCheckBox>([](documentSidebar& sidebar, auto& b) {
                     // This box shares a line with App Sandbox, which ends at 40 + 95 = 135. It
                     // starts at 138 and ends at 138 + 79 = 217, in a sidebar 222 wide, so a
                     // longer caption has little room to grow.
                     b.Action.attach([&sidebar](Control&) { sidebar.applySwitch(int(securitySwitches::Box::hardenRuntime)); });
                 })});
    // 15
    t.push_back({15, "appSelector", -1, "sidebar", -1, -1, true, 0, 528, 222, 134, true, true, false, false, true, true,
                 make<kx::ui::Canvas>(), set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); }), nullptr});
    // 16
    t.push_back({16, "appInfo", -1, "appSelector", -1, -1, true, 0, 553, 222, 108, true, true, false, false, true, true,
                 make<cGroupAppInfoShort>(), nullptr,
                 bind<documentSidebar, cGroupAppInfoShort>([](documentSidebar& sidebar, auto& info) {
                     // The drop is where the content is looked at: applicationDropped picks out
                     // the files and leaves it to the window to take them.
                     info.DropObject.attach([&sidebar](Control&, kx::ui::DragItem& item, int) { sidebar.applicationDropped(item); });
                     // The highlight comes on for whatever is dragged over the box, as the item is
                     // not passed on, and the result is false in each case.
                     info.DragEnter.attach([&sidebar](Control&, kx::ui::DragItem&, int) {
                         sidebar.applicationDragEntered();
                         return false;
                     });
                     // Takes away the highlight that DragEnter put on when the drag leaves without
                     // a drop.
                     info.DragExit.attach([&sidebar](Control&, kx::ui::DragItem&, int) { sidebar.applicationDragExited(); });
                 })});
    // 17
    t.push_back({17, "sidebarLabel", 2, "appSelector", -1, -1, true, 10, 528, 202, 20, true, true, false, false, true, true,
                 [] { return std::make_unique<sidebarLabel>(2); },
                 set<sidebarLabel>([](auto& label) { label.setText(QStringLiteral("Application")); }), labelHandlers});
    // 18
    t.push_back({18, "showSourceAppInFinder", -1, "sidebarLabel", 2, -1, true, 196, 530, 16, 16, true, true, false, false,
                 false, true, make<kx::ui::PushButton>(), set<kx::ui::PushButton>([](auto& b) { b.setCaption(QString()); }),
                 bind<documentSidebar, kx::ui::PushButton>([](documentSidebar& sidebar, auto& b) {
                     // The caption is empty, so the arrow set on opening is all that the button
                     // shows. finderButtonOpened casts the control to PushButton unchecked, which
                     // ties it to the type made in this row.
                     b.Open.attach([&sidebar](Control& c) { sidebar.finderButtonOpened(c); });
                     // showDocument shows the button just for a TWSourceApplication, but
                     // revealApplication checks the document, its application and the file again,
                     // as they may have changed since.
                     b.Action.attach([&sidebar](Control&) { sidebar.revealApplication(); });
                 })});
    return t;
}

} // namespace documentRows

// The document window's toolbar and title band in its control table: the help
// button and the Process pull-down the native toolbar shows, the band they sit
// on with the window's title, the toolbar's own slot (the window makes its
// control, see CreateControls) and the wallpaper concealer that tints the band.
#include "app/document/window/documentControlRows.h"

#include "app/document/window/documentControls.h"
#include "app/document/window/documentMenus.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/wrappers/TWPopupMenu.h"

#include "platform/ui/controls/PushButton.h"

namespace documentRows {

// Describes the controls as data. Each row that makes its own control pairs a maker with a
// function that sets the fresh control's properties and, where it has events, a binder that
// attaches them to the part that answers. Rows name their parent by text, so renaming
// "partialToolbar" means changing the rows of the pull-down and the title too.
Rows toolbar()
{
    using kx::ui::Control;
    using kx::ui::table::make;
    using kx::ui::table::set;
    Rows t;
    // 1
    t.push_back({1, "tbHelpButton", -1, nullptr, -1, -1, true, 754, -110, 20, 20, true, true, false, false, true, true,
                 make<kx::ui::PushButton>(),
                 set<kx::ui::PushButton>([](auto& b) {
                     // The Help style draws its own question mark, so the button needs no caption.
                     b.setButtonStyle(kx::ui::PushButton::Style::Help);
                     b.setCaption(QString());
                 }),
                 bind<documentMenus, kx::ui::PushButton>([](documentMenus& menus, auto& b) {
                     // The handler keeps a reference to the menus part, which therefore has to
                     // exist for as long as the button can be pressed. The same holds for the
                     // pull-down's handlers.
                     b.Action.attach([&menus](Control&) { menus.helpPressed(); });
                 })});
    // 24
    t.push_back({24, "partialToolbar", -1, nullptr, -1, -1, true, 222, -78, 578, 42, true, true, true, false, true, true,
                 make<TWPartialToolbar>(),
                 set<TWPartialToolbar>([](auto& band) {
                     band.setTransparent(true);
                     // The same text that scriptEditorToolbar passes to its base class as its
                     // name.
                     band.identifier = QStringLiteral("scriptEditorToolbar");
                     band.autoHide(false);
                     band.backgroundStyle(TWPartialToolbarTitlebarStyle::titlebar);
                     band.seperatorStyle(TWPartialToolbarSeperatorStyle::always);
                     band.showSeperator(false);
                     band.disable = false;
                     band.layoutInset = 0;
                 }),
                 nullptr});
    // 25
    t.push_back({25, "tbWrapButton", -1, "partialToolbar", -1, -1, true, 234, -68, 90, 20, true, true, false, false, true,
                 true, make<TWPopupMenu>(),
                 set<TWPopupMenu>([](auto& popup) {
                     // A "-" is a separator and takes a row number like any other. The commands
                     // therefore start at row 2 with "Choose Application..."; Check, Wrap and Pack
                     // are 4, 5 and 6, and the process log is 8. Adding a row shifts the numbers
                     // after it.
                     for (const char* row : {"Process", "-", "Choose Application...", "-", "Check", "Wrap", "Pack", "-",
                                             "Show Process Log..."})
                         popup.AddRow(QString::fromUtf8(row));
                     // In a pull-down the first row is the caption on the button and not a
                     // command, which is why the list begins with "Process".
                     popup.isDropDown = true;
                     popup.controlStyle = 1;
                     popup.controlSize = 0;
                     popup.border = Tarnkit::bordered;
                     // Keeps "Process" on the button's face.
                     popup.setSelectedRowIndex(0);
                 }),
                 bind<documentMenus, TWPopupMenu>([](documentMenus& menus, auto& popup) {
                     popup.Change.attach([&menus](Control& c) { menus.processChosen(c); });
                     popup.Open.attach([&menus](TWPopupMenu& c) { menus.processOpened(c); });
                     // An event filter sees the events of the native widget before the widget
                     // does. It is installed only when there is a widget, and the watcher receives
                     // the window's guard, not the window itself.
                     if (QWidget* face = popup.widget())
                         face->installEventFilter(new pressWatcher(menus, popup.window()->guard(), face));
                 })});
    // 26
    t.push_back({26, "TWFakeWindowTitle1", -1, "partialToolbar", -1, -1, true, 336, -78, 391, 42, true, true, true, true,
                 true, true, make<TWFakeWindowTitle>(),
                 set<TWFakeWindowTitle>([](auto& title) {
                     title.showOnBigSur = false;
                     // With no subtitle and an icon width of zero, only the title itself takes up
                     // room in the band.
                     title.Subtitle(QString());
                     title.iconWidth = 0;
                 }),
                 nullptr});
    // 29: made by the window (it holds the toolbar), see CreateControls.
    t.push_back({29, "scriptEditorToolbar1", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 nullptr, nullptr, nullptr});
    // 31
    t.push_back({31, "TWWC", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<TWWallpaperConcealer>(),
                 set<TWWallpaperConcealer>([](auto& concealer) {
                     concealer.disable = false;
                     concealer.forceForThisWindow(false);
                     concealer.isBlockingWallpaperTinting = false;
                     // Zero is only the starting value; the band receives a colour when the
                     // concealer's updated event fires.
                     concealer.preferredToolbarNSColor = 0;
                 }),
                 bind<documentControls, TWWallpaperConcealer>([](documentControls& controls, auto& concealer) {
                     // The colour is read from the concealer at the time of the event, so the band
                     // gets the current value and not the zero set above. The band belongs to
                     // another row, which is why this binder is given the whole control set.
                     concealer.updated.attach([&controls](TWWallpaperConcealer& c) {
                         controls.partialToolbar().toolbarBackgroundNSColor(c.preferredToolbarNSColor);
                     });
                 })});
    return t;
}

} // namespace documentRows

// The document window's frame: its settings and its 34 controls, made from
// one table in creation order. Each row names the control, its parent (and
// the page of the page panel it sits on), its frame in the window's content
// coordinates, its anchors and state at creation, its settings, and the
// window's handlers for its events, attached only after the settings. Every
// control exists before any of them opens; the layout test walks the table.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/window/documentMenus.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWFakeWindowTitle.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/MainMenuBar.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextStyle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>

namespace {

using kx::ui::Control;
using W = scriptEditorV4RG2;

using kx::ui::table::make;
using kx::ui::table::set;

template <typename T>
std::function<void(W&, Control&)> on(std::function<void(W&, T&)> attach)
{
    return [attach](W& window, Control& control) { attach(window, static_cast<T&>(control)); };
}

kx::ui::TextStyle smallSystemFont(bool bold = false)
{
    kx::ui::TextStyle style;
    style.fontSize = 11;
    style.bold = bold;
    return style;
}

// The pull-down asks the menus for its rows at every press, before the
// menu opens (the framework's pop-up raises no MouseDown of its own).
class pressWatcher : public QObject {
public:
    pressWatcher(W& window, QObject* parent) : QObject(parent), m_window(window.guard()), m_owner(&window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !m_window.expired() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (m_owner->menus().processPressed())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<kx::ui::Window> m_window;
    W* m_owner;
};

std::vector<W::controlRow> makeTable()
{
    std::vector<W::controlRow> t;
    // 1
    t.push_back({1, "tbHelpButton", -1, nullptr, -1, -1, true, 754, -110, 20, 20, true, true, false, false, true, true,
                 make<kx::ui::PushButton>(),
                 set<kx::ui::PushButton>([](auto& b) {
                     b.setButtonStyle(kx::ui::PushButton::Style::Help);
                     b.setCaption(QString());
                 }),
                 on<kx::ui::PushButton>([](W& w, auto& b) {
                     b.Action.attach([&w](Control&) { w.menus().helpPressed(); });
                 })});
    // 2
    t.push_back({2, "UIUpdateTimer", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<windowTimer>(), set<windowTimer>([](auto& timer) { timer.setPeriod(16); }),
                 on<windowTimer>([](W& w, auto& timer) {
                     timer.Action.attach([&w](windowTimer&) { w.sidebarPart().showKeyState(); });
                 })});
    // 3
    t.push_back({3, "sidebar", -1, nullptr, -1, -1, true, 0, 0, 222, 662, true, true, false, true, true, true,
                 make<TWSidebar>(),
                 set<TWSidebar>([](auto& bar) {
                     bar.setTransparent(true);
                     bar.setAcceptFocus(false);
                     bar.setUseVibrancy(false);
                 }),
                 on<TWSidebar>([](W& w, auto& bar) {
                     // The sidebar draws itself; its paint handler adds nothing.
                     bar.Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {});
                     bar.tintChanged.attach(
                         [&w](TWSidebar&) { w.controls().TWScrollView20201().updateSelectionBackgroundStyle(); });
                 })});
    // 4
    t.push_back({4, "identitySelector", -1, "sidebar", -1, -1, true, 0, 75, 222, 126, true, true, true, false, true, true,
                 make<IdentitySelectorV14pte3>(),
                 set<IdentitySelectorV14pte3>([](auto& selector) {
                     selector.setTransparent(true);
                     selector.setSelectedChannel(0);
                 }),
                 on<IdentitySelectorV14pte3>([](W& w, auto& selector) {
                     selector.channelChanged.attach([&w](IdentitySelectorV14pte3& c) { w.sidebarPart().channelChosen(c); });
                     selector.teamChanged.attach([&w](IdentitySelectorV14pte3& c) { w.sidebarPart().teamChosen(c); });
                     selector.Open.attach([](IdentitySelectorV14pte3&) {});
                 })});
    const auto labelHandlers = on<sidebarLabel>([](W&, auto& label) {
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
                 on<kx::ui::PushButton>([](W& w, auto& b) {
                     b.Action.attach([&w](Control&) { w.sidebarPart().showSigningOptions(); });
                     b.Open.attach([](Control&) {});
                 })});
    // 7
    t.push_back({7, "sidebarLabel", 1, "sidebar", -1, -1, true, 10, 260, 202, 20, true, true, false, false, true, true,
                 [] { return std::make_unique<sidebarLabel>(1); },
                 set<sidebarLabel>([](auto& label) { label.setText(QStringLiteral("Page")); }), labelHandlers});
    // 8
    t.push_back({8, "progressIndicator", -1, "sidebar", -1, -1, true, 90, 9, 100, 20, true, true, false, false, false, true,
                 make<kx::ui::Canvas>(), set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); }), nullptr});
    // 9
    t.push_back({9, "tbProgressWheel", -1, "progressIndicator", -1, -1, true, 97, 11, 16, 16, true, true, false, false,
                 false, true, make<kx::ui::ProgressWheel>(), nullptr, nullptr});
    // 10
    t.push_back({10, "progressLabel", -1, "progressIndicator", -1, -1, true, 118, 10, 65, 18, true, true, false, false,
                 true, true, make<kx::ui::Label>(),
                 set<kx::ui::Label>([](auto& label) {
                     label.setText(QStringLiteral("Busy..."));
                     label.setBold(true);
                     label.setFontSize(11);
                 }),
                 nullptr});
    const auto box = [](const char* caption, const char* tip) {
        return set<TWCheckBox>([caption, tip](auto& b) {
            b.controlSize = 1;
            b.setCaption(QString::fromUtf8(caption));
            b.setTextStyle(smallSystemFont());
            b.setHelpTag(QString::fromUtf8(tip));
            b.setValue(true);
        });
    };
    // 11
    t.push_back({11, "securityAppSandbox", -1, "sidebar", -1, -1, true, 40, 206, 95, 20, true, true, false, false, true,
                 true, make<TWCheckBox>(),
                 box("App Sandbox", "When selected the App Sandbox security protocol will be applied to this "
                                    "application. Required for the Mac App Store."),
                 on<TWCheckBox>([](W& w, auto& b) {
                     b.Action.attach([&w](Control&) { w.sidebarPart().applySwitch(int(securitySwitches::Box::appSandbox)); });
                 })});
    // 12
    t.push_back({12, "securityIcon", -1, "sidebar", -1, -1, true, 21, 208, 16, 16, true, true, false, false, true, true,
                 make<iconWell>(), nullptr, on<iconWell>([](W& w, auto& well) {
                     well.Open.attach([&w](iconWell& c) { w.sidebarPart().securityIconOpened(c); });
                 })});
    // 13
    t.push_back({13, "securityHardenRuntimeUsesEntitlements", -1, "sidebar", -1, -1, true, 40, 231, 95, 20, true, true,
                 false, false, true, true, make<TWCheckBox>(),
                 box("Entitlements", "Selected means that Entitlements will be used when signing with Harden Runtime."),
                 on<TWCheckBox>([](W& w, auto& b) {
                     b.Action.attach([&w](Control&) {
                         w.sidebarPart().applySwitch(int(securitySwitches::Box::usesEntitlements));
                     });
                 })});
    // 14
    t.push_back({14, "securityHardenRuntime", -1, "sidebar", -1, -1, true, 138, 206, 79, 20, true, true, false, false,
                 true, true, make<TWCheckBox>(),
                 box("Hardened", "When selected the Hardened Runtime security protocol will be applied to this "
                                 "application. Required for distribution via a Website or outside of the Mac App Store."),
                 on<TWCheckBox>([](W& w, auto& b) {
                     b.Action.attach([&w](Control&) { w.sidebarPart().applySwitch(int(securitySwitches::Box::hardenRuntime)); });
                 })});
    // 15
    t.push_back({15, "appSelector", -1, "sidebar", -1, -1, true, 0, 528, 222, 134, true, true, false, false, true, true,
                 make<kx::ui::Canvas>(), set<kx::ui::Canvas>([](auto& c) { c.setTransparent(true); }), nullptr});
    // 16
    t.push_back({16, "appInfo", -1, "appSelector", -1, -1, true, 0, 553, 222, 108, true, true, false, false, true, true,
                 make<cGroupAppInfoShort>(), nullptr, on<cGroupAppInfoShort>([](W& w, auto& info) {
                     info.DropObject.attach([&w](Control&, kx::ui::DragItem& item, int) { w.sidebarPart().applicationDropped(item); });
                     info.DragEnter.attach([&w](Control&, kx::ui::DragItem&, int) {
                         w.sidebarPart().applicationDragEntered();
                         return false;
                     });
                     info.DragExit.attach([&w](Control&, kx::ui::DragItem&, int) { w.sidebarPart().applicationDragExited(); });
                 })});
    // 17
    t.push_back({17, "sidebarLabel", 2, "appSelector", -1, -1, true, 10, 528, 202, 20, true, true, false, false, true, true,
                 [] { return std::make_unique<sidebarLabel>(2); },
                 set<sidebarLabel>([](auto& label) { label.setText(QStringLiteral("Application")); }), labelHandlers});
    // 18
    t.push_back({18, "showSourceAppInFinder", -1, "sidebarLabel", 2, -1, true, 196, 530, 16, 16, true, true, false, false,
                 false, true, make<kx::ui::PushButton>(), set<kx::ui::PushButton>([](auto& b) { b.setCaption(QString()); }),
                 on<kx::ui::PushButton>([](W& w, auto& b) {
                     b.Open.attach([&w](Control& c) { w.sidebarPart().finderButtonOpened(c); });
                     b.Action.attach([&w](Control&) { w.sidebarPart().revealApplication(); });
                 })});
    // 19
    t.push_back({19, "TWScrollView20201", -1, "sidebar", -1, -1, true, 0, 285, 222, 220, true, true, true, false, true, true,
                 make<TWScrollView>(),
                 set<TWScrollView>([](auto& view) {
                     view.setTransparent(true);
                     view.setScrollbarVertically(false);
                     view.setScrollbarHorizontally(false);
                     view.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
                     view.setScrollingLineStep(30);
                     view.setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
                     view.setSelectionBackground(TWScrollView::selectionBackgroundValue::selectionMaterial);
                     view.hPadding = 0;
                     view.contentsCenterHorizontally = false;
                     view.contentsCenterVertically = false;
                 }),
                 nullptr});
    // 20
    t.push_back({20, "PagePanel1", -1, nullptr, -1, -1, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 [] { return std::make_unique<kx::ui::PagePanel>(4); },
                 set<kx::ui::PagePanel>([](auto& panel) { panel.setValue(0); }),
                 on<kx::ui::PagePanel>([](W& w, auto& panel) {
                     panel.Change.attach([&w](Control&) { w.pageStack().panelChanged(); });
                 })});
    // 21
    t.push_back({21, "notesField", -1, "PagePanel1", -1, 3, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 make<kx::ui::TextArea>(),
                 set<kx::ui::TextArea>([](auto& field) {
                     kx::ui::TextStyle style;
                     style.fontName = QStringLiteral("menlo");
                     style.fontSize = 12;
                     style.textColor = kx::Color{0, 0, 0, 0};
                     field.setTextStyle(style);
                     field.setStyled(true);
                     field.setAllowSpellChecking(true);
                     field.setAllowTabs(true);
                     field.setHasBorder(false);
                     field.setScrollbarVertical(true);
                     field.setScrollbarHorizontal(false);
                     field.setReadOnly(false);
                 }),
                 on<kx::ui::TextArea>([](W& w, auto& field) {
                     // Typed text stays as typed: our text area makes no links, dashes,
                     // smart quotes or pictures from what is typed, so there is
                     // nothing to turn off when it opens.
                     field.Open.attach([](Control&) {});
                     field.TextChange.attach([&w](Control&) { w.notes().textChanged(); });
                 })});
    const auto stack = [](std::int64_t rowHeight, std::int64_t style) {
        return set<TWStackView>([rowHeight, style](auto& view) {
            view.setTransparent(true);
            view.defaultRowHeight = rowHeight;
            view.setBackgroundStyle(style);
            view.animationShouldUse = true;
            view.setScrollingLineStep(20);
            view.setDrawsBorder(false);
        });
    };
    // 22
    t.push_back({22, "myProgressList", -1, "PagePanel1", -1, 2, true, 221, 42, 580, 621, true, true, true, true, true, true,
                 make<TWStackView>(), stack(80, 0), on<TWStackView>([](W& w, auto& list) {
                     list.itemAdded.attach([&w](TWStackView&, TWStackViewItem& row) { w.progressPane().rowAdded(row); });
                 })});
    // 23
    t.push_back({23, "mainArea", -1, "PagePanel1", -1, 0, true, 222, 0, 578, 662, true, true, true, true, true, true,
                 make<TWStackView>(), stack(0, 2), nullptr});
    // 24
    t.push_back({24, "partialToolbar", -1, nullptr, -1, -1, true, 222, -78, 578, 42, true, true, true, false, true, true,
                 make<TWPartialToolbar>(),
                 set<TWPartialToolbar>([](auto& band) {
                     band.setTransparent(true);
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
                     for (const char* row : {"Process", "-", "Choose Application...", "-", "Check", "Wrap", "Pack", "-",
                                             "Show Process Log..."})
                         popup.AddRow(QString::fromUtf8(row));
                     popup.isDropDown = true;
                     popup.controlStyle = 1;
                     popup.controlSize = 0;
                     popup.border = Tarnkit::bordered;
                     popup.setSelectedRowIndex(0);
                 }),
                 on<TWPopupMenu>([](W& w, auto& popup) {
                     popup.Change.attach([&w](Control& c) { w.menus().processChosen(c); });
                     popup.Open.attach([&w](TWPopupMenu& c) { w.menus().processOpened(c); });
                     if (QWidget* face = popup.widget())
                         face->installEventFilter(new pressWatcher(w, face));
                 })});
    // 26
    t.push_back({26, "TWFakeWindowTitle1", -1, "partialToolbar", -1, -1, true, 336, -78, 391, 42, true, true, true, true,
                 true, true, make<TWFakeWindowTitle>(),
                 set<TWFakeWindowTitle>([](auto& title) {
                     title.showOnBigSur = false;
                     title.Subtitle(QString());
                     title.iconWidth = 0;
                 }),
                 nullptr});
    // 27
    t.push_back({27, "halvaneLight1", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<halvaneLight>(), nullptr, on<halvaneLight>([](W& w, auto& reader) {
                     reader.completedRead.attach([&w](halvaneLight& c) {
                         w.controls().busyIndicator().backgroundTaskRemove();
                         twNotificationCenter::send(QString::fromLatin1(W::kInventoryCompleted),
                                                    kx::Variant::fromGuardedObject(c.guard()),
                                                    kx::Variant::fromGuardedObject(w.guard()));
                     });
                     reader.startedRead.attach([&w](halvaneLight&) { w.controls().busyIndicator().backgroundTaskAdd(); });
                 })});
    // 28
    t.push_back({28, "dropRing", -1, nullptr, -1, -1, true, 0, -159, 100, 100, true, true, false, false, true, true,
                 make<TWDropRing>(),
                 set<TWDropRing>([](auto& ring) {
                     ring.setMode(TWDropRing::drawMode::ring);
                     ring.setCornerRadius(0);
                     ring.setInset(0);
                 }),
                 nullptr});
    // 29: made by the window (it holds the toolbar), see CreateControls.
    t.push_back({29, "scriptEditorToolbar1", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 nullptr, nullptr, nullptr});
    // 30
    t.push_back({30, "closeAnimation", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<NSWindowCloseAnimation>(), nullptr, nullptr});
    // 31
    t.push_back({31, "TWWC", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<TWWallpaperConcealer>(),
                 set<TWWallpaperConcealer>([](auto& concealer) {
                     concealer.disable = false;
                     concealer.forceForThisWindow(false);
                     concealer.isBlockingWallpaperTinting = false;
                     concealer.preferredToolbarNSColor = 0;
                 }),
                 on<TWWallpaperConcealer>([](W& w, auto& concealer) {
                     concealer.updated.attach([&w](TWWallpaperConcealer& c) {
                         w.controls().partialToolbar().toolbarBackgroundNSColor(c.preferredToolbarNSColor);
                     });
                 })});
    // 32
    t.push_back({32, "rowProgress", -1, nullptr, -1, -1, true, 182, -68, 16, 16, true, true, false, false, false, true,
                 make<kx::ui::ProgressWheel>(), nullptr, nullptr});
    // 33
    t.push_back({33, "busyIndicator", -1, nullptr, -1, -1, false, 0, 0, 0, 0, false, false, false, false, true, true,
                 make<taskProgress>(), nullptr, on<taskProgress>([](W& w, auto& indicator) {
                     indicator.updated.attach([&w](taskProgress& c) {
                         w.controls().progressIndicator().setVisible(c.isBusy());
                         w.controls().rowProgress().setVisible(c.hasUserTasks());
                     });
                 })});
    // 34
    t.push_back({34, "pageSelector", -1, nullptr, -1, -1, true, -257, 292, 222, 200, true, true, true, false, true, true,
                 make<TWSourceList>(),
                 set<TWSourceList>([](auto& list) {
                     list.setTransparent(true);
                     for (const char* row : {"General", "Provision Profiles", "Capabilities", "Bundle Contents", "Packing",
                                             "Scripting", "Results", "Notes"})
                         list.AddRow(QString::fromUtf8(row));
                     list.setColumnCount(1);
                     list.setRowHeight(24);
                     list.setHasHeader(false);
                     list.setHasBorder(false);
                     list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
                     list.setVibrantLabels(false);
                     list.setSize(TWSourceList::medium);
                     list.setHighlightRowID(0);
                 }),
                 on<TWSourceList>([](W& w, auto& list) {
                     list.cellTextPaint.attach([&w](TWSourceList&, kx::ui::Graphics& g, int row, int, int, int) {
                         return w.pageStack().paintRowText(g, row);
                     });
                     list.Change.attach([&w](TWSourceList& c) { w.pageStack().pageChosen(c); });
                     list.Open.attach([&w](TWSourceList& c) { w.pageStack().listOpened(c); });
                     list.updateIconsEvent.attach([&w](TWSourceList& c) { w.pageStack().updateListIcons(c); });
                 })});
    return t;
}

} // namespace

const std::vector<scriptEditorV4RG2::controlRow>& scriptEditorV4RG2::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

void scriptEditorV4RG2::Layout()
{
    // The program's one bar, shared with its other windows: the window's menu
    // item accessors look their items up in it.
    setMenuBar(MainMenuBar::instance());
    setTitle(QStringLiteral("Untitled"));
    setWidth(800);
    setHeight(662);
    setMinimumSize(800, 600);
    setMaximumSize(32000, 32000);
    setType(Type::Document);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setResizeable(true);
    setPlacement(2);
    setBackgroundColor(std::nullopt);
    setMenuBarVisible(true);
}

void scriptEditorV4RG2::CreateControls()
{
    kx::ui::table::Builder<scriptEditorV4RG2> builder(*this, "scriptEditorV4RG2");
    builder.whenPlaced([this](const controlRow& row, Control& placed) { m_controlSet->place(row.number, placed); });
    for (const controlRow& row : controlTable()) {
        if (row.number == 29)
            builder.build(row, std::make_unique<scriptEditorToolbarSlot>(*m_toolbar));
        else
            builder.build(row);
    }
}

kx::SQLiteDatabase* scriptEditorV4RG2::inventoryDatabase() { return m_controlSet->halvaneLight1().database(); }
bool scriptEditorV4RG2::inventoryScanning() { return m_controlSet->halvaneLight1().isRunning(); }
halvaneLight* scriptEditorV4RG2::inventoryReader() { return &m_controlSet->halvaneLight1(); }

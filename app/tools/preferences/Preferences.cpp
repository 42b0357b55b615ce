#include "app/tools/preferences/Preferences.h"

#include "app/tools/preferences/helperSelectorMenu.h"
#include "app/tools/preferences/preferencesWindowToolbar.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/contentCacheCanvas.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/SingleWindow.h"
#include "app/core/services/MainMenuBar.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <utility>

namespace {

using namespace kx::ui::table;

// What a row applies and attaches once its control is placed.
using Handlers = kx::ui::table::Row<Preferences>::Handlers;

// A switch: everything but its place comes from the switch table.
Handlers switchBox()
{
    return [](Preferences& w, kx::ui::Control& c) {
        auto& box = as<kx::ui::CheckBox>(c);
        const Preferences::switchRow& row = Preferences::switchNamed(c.name());
        box.setCaption(row.caption());
        if (row.tooltip)
            box.setHelpTag(row.tooltip());
        if (!row.guardedByUpdating)
            box.Open.attach([&w](kx::ui::Control& s) { w.switch_Open(as<kx::ui::CheckBox>(s)); });
        box.Action.attach([&w](kx::ui::Control& s) { w.switch_Action(as<kx::ui::CheckBox>(s)); });
    };
}

Handlers publisher(const char* name)
{
    return [name](Preferences&, kx::ui::Control& c) {
        auto& field = as<textFieldWithTag>(c);
        for (const Preferences::publisherRow& row : Preferences::publisherTable())
            if (qstrcmp(row.name, name) == 0) {
                field.setHint(QString::fromUtf8(row.hint));
                field.tag = QString::fromUtf8(row.key);
            }
    };
}

std::vector<Preferences::controlRow> makeTable()
{
    using P = Preferences;
    using kx::ui::Control;
    std::vector<P::controlRow> t;
    t.push_back({.name = "PagePanel1", .left = 0, .top = 0, .width = 600, .height = 400,
                 .make = [] { return std::make_unique<kx::ui::PagePanel>(3); },
                 .handlers = [](P& w, Control& c) {
                     as<kx::ui::PagePanel>(c).setValue(0);
                     as<kx::ui::PagePanel>(c).Change.attach([&w](Control&) { w.PagePanel1_Change(); });
                 }});
    // General: the data folder group.
    t.push_back(group<P>({.name = "dataLocation", .parent = "PagePanel1", .page = 0,
                          .left = 20, .top = 12, .width = 560, .height = 90, .lockRight = true},
                         {.caption = "Kestrix Data folder"}));
    t.push_back({.name = "dataPath", .parent = "dataLocation",
                 .left = 14, .top = 26, .width = 532, .height = 22, .lockRight = true,
                 .make = make<kx::ui::TextField>(),
                 .handlers = [](P&, Control& c) { as<kx::ui::TextField>(c).setReadOnly(true); }});
    t.push_back(button({.name = "dataFolderMove", .parent = "dataLocation", .left = 42, .top = 56, .width = 118, .height = 24},
                       {.caption = "Move to...",
                        .help = "Choose a new location for the data folder, and move the current data files to that location."},
                       &P::dataFolderMove_Action));
    t.push_back(button({.name = "dataFolderLink", .parent = "dataLocation", .left = 164, .top = 56, .width = 118, .height = 24},
                       {.caption = "Link to...", .help = "Select an existing Kestrix data folder to use"},
                       &P::dataFolderLink_Action));
    t.push_back(button({.name = "dataFolderCreate", .parent = "dataLocation", .left = 286, .top = 56, .width = 118, .height = 24},
                       {.caption = "Create at...", .help = "Create a new data folder and start using it."},
                       &P::dataFolderCreate_Action));
    t.push_back(button({.name = "showInFinder", .parent = "dataLocation", .left = 14, .top = 58, .width = 20, .height = 20},
                       {.help = "Show the current data folder in the Finder"}, &P::showInFinder_Action,
                       [](P& w, kx::ui::PushButton& b) { b.Open.attach([&w](Control&) { w.showInFinder_Open(); }); }));
    t.push_back(button({.name = "dataFolderDefault", .parent = "dataLocation", .left = 428, .top = 56, .width = 118, .height = 24},
                       {.caption = "Use Default",
                        .help = "Resets the preferences, forcing Kestrix 4 to use it's default location."},
                       &P::dataFolderDefault_Action));
    // General: the publisher group (rows Name, Main Website, Support Site, Support e-mail).
    t.push_back(group<P>({.name = "GroupBox1", .parent = "PagePanel1", .page = 0,
                          .left = 20, .top = 182, .width = 560, .height = 140, .lockRight = true},
                         {.caption = "Default Publisher Information"}));
    for (const auto& [name, top] : {std::pair{"publisherName", 24}, {"publisherSupportemail", 105}, {"publisherSupportSite", 78},
                                    {"publisherURL", 51}})
        t.push_back({.name = name, .parent = "GroupBox1", .left = 134, .top = top, .width = 412, .height = 22, .lockRight = true,
                     .make = make<textFieldWithTag>(), .handlers = publisher(name)});
    for (const auto& [index, text] : {std::pair{6, "Name"}, {7, "Main Website"}, {8, "Support Site"}, {9, "Support e-mail"}})
        t.push_back(label<P>({.name = "tLabel", .index = index, .parent = "GroupBox1",
                              .left = 14, .top = 25 + 27 * (index - 6), .width = 112, .height = 20},
                             {.text = text, .align = kx::ui::TextAlign::Right}));
    t.push_back({.name = "moreDetailedLogging", .parent = "PagePanel1", .page = 0,
                 .left = 320, .top = 328, .width = 260, .height = 20, .lockLeft = false, .lockRight = true, .visible = false,
                 .make = make<kx::ui::CheckBox>(), .handlers = switchBox()});
    // General: the helper group.
    t.push_back(group<P>({.name = "GroupBox2", .parent = "PagePanel1", .page = 0,
                          .left = 20, .top = 110, .width = 560, .height = 64, .lockRight = true},
                         {.caption = "Kestrix Helper"}));
    t.push_back({.name = "helperSelectorMenu1", .parent = "GroupBox2",
                 .left = 134, .top = 26, .width = 412, .height = 24, .lockRight = true,
                 .make = make<helperSelectorMenu>()});
    t.push_back(label<P>({.name = "tLabel", .index = 10, .parent = "GroupBox2", .left = 14, .top = 28, .width = 112, .height = 20},
                         {.text = "Version", .align = kx::ui::TextAlign::Right}));
    t.push_back({.name = "XcodeToolCheckOnLaunch", .parent = "PagePanel1", .page = 0,
                 .left = 20, .top = 328, .width = 280, .height = 20,
                 .make = make<kx::ui::CheckBox>(), .handlers = switchBox()});
    // Interface: one switch every 32 points from the top, made in this order.
    for (const auto& [name, top] : {std::pair{"clearProgressWhenWrapping", 20}, {"UIDrawPinstripes", 52}, {"UIUseFullColorIcons", 148},
                                    {"UIDisableAnimation", 180}, {"UITintSidebar", 116}, {"UIDisableWallPaperTinting", 84}})
        t.push_back({.name = name, .parent = "PagePanel1", .page = 2,
                     .left = 20, .top = top, .width = 560, .height = 20, .lockRight = true,
                     .make = make<kx::ui::CheckBox>(), .handlers = switchBox()});
    // The page heights: never shown.
    for (int page = 0; page < 3; ++page) {
        static const int tops[] = {360, 392, 244};
        t.push_back({.name = "panelHeightIndicator", .index = page, .parent = "PagePanel1", .page = page,
                     .left = 20, .top = tops[page], .width = 64, .height = 4, .visible = false,
                     .make = make<kx::ui::Canvas>()});
    }
    // Accounts.
    t.push_back({.name = "accountsList", .parent = "PagePanel1", .page = 1,
                 .left = 20, .top = 20, .width = 560, .height = 360, .lockRight = true, .lockBottom = true,
                 .make = make<TWListboxAquaContentList>(),
                 .handlers = [](P& w, Control& c) {
                     auto& list = as<TWListboxAquaContentList>(c);
                     list.setColumnCount(3);
                     list.setColumnWidths(QStringLiteral("*, *, 30"));
                     list.setHasHeader(true);
                     list.setHeading(0, QStringLiteral("Account Name"));
                     list.setHeading(1, QStringLiteral("e-mail address"));
                     list.setHeading(2, QStringLiteral(" "));
                     list.setRowHeight(26);
                     list.setHasVerticalScrollbar(true);
                     list.setHasHorizontalScrollbar(false);
                     list.setAllowAutoHideScrollbars(true);
                     list.setAllowExpandableRows(false);
                     list.setRemoveColumnIndex(2);
                     list.setIcon(1);
                     list.setRowStyle(2);
                     list.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
                     list.setBackgroundStyle(1);
                     list.setBorderStyle(0);
                     list.setWallpaperTinting(0);
                     list.setTextFont(QStringLiteral("System"));
                     list.DoubleClick.attach([&w](Control&) { w.accountsList_DoubleClick(); });
                     list.handleContextualMenu.attach([&w](TWListboxAquaContentList&, int row, int column, int x, int y) {
                         return w.accountsList_handleContextualMenu(row, column, x, y);
                     });
                     list.confirmDelete.attach([&w](TWListboxAquaContentList&) { w.accountsList_confirmDelete(); });
                     list.cancelRemove.attach(
                         [&w](TWListboxAquaContentList&, int row) { return w.accountsList_cancelRemove(row); });
                     // Cut asks as Delete does: it would otherwise delete accounts and
                     // their keychain passwords at once, and the page copies nothing.
                     list.menuHandlers().add(QStringLiteral("EditCut"), [&list](kx::ui::MenuItem&) {
                         if (!list.selectedRowIDs().isEmpty())
                             list.confirmDelete.raise(list);
                         return true;
                     });
                 }});
    t.push_back({.name = "disableWindowRestoration", .parent = "PagePanel1", .page = 2,
                 .left = 20, .top = 212, .width = 560, .height = 20, .lockRight = true,
                 .make = make<kx::ui::CheckBox>(), .handlers = switchBox()});
    // Outside the visible content until a page slides.
    t.push_back({.name = "contentCacheCanvas1", .left = 0, .top = -100, .width = 100, .height = 100,
                 .make = make<contentCacheCanvas>(),
                 .handlers = [](P&, Control& c) { as<contentCacheCanvas>(c).setTransparent(true); }});
    t.push_back({.name = "closeAnimation", .left = 0, .top = 0, .width = 0, .height = 0,
                 .make = make<NSWindowCloseAnimation>()});
    t.push_back({.name = "TWWC", .left = 0, .top = 0, .width = 0, .height = 0,
                 .make = make<TWWallpaperConcealer>()});
    return t;
}

} // namespace

// ---- the one window

std::shared_ptr<Preferences> Preferences::shared()
{
    return Tarnkit::sharedSingleWindow<Preferences>();
}

Preferences* Preferences::open()
{
    return Tarnkit::openSingleWindow<Preferences>();
}

void Preferences::showWindow()
{
    shared()->Show();
}

const std::vector<Preferences::controlRow>& Preferences::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

Preferences::Preferences(bool withToolbar) : kx::ui::Window(Type::Document)
{
    setMenuBar(MainMenuBar::instance());
    setMenuBarVisible(true);
    setTitle(QStringLiteral("Kestrix Preferences"));
    setBounds(left(), top(), 600, 400);
    setResizeable(false);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setFullScreenButton(false);
    setBackgroundColor(std::nullopt);
    setPlacement(3);
    createControls();
    if (withToolbar) {
        mtoolie = std::make_unique<preferencesWindowToolbar>();
        mtoolie->Action.attach([this](kx::ui::Toolbar& bar, kx::ui::ToolbarButton& clicked) {
            int index = 0;
            for (int i = 0; i < bar.Count(); ++i)
                if (bar.Item(i) == &clicked)
                    index = i;
            toolie_Action(index);
        });
    }
    menuHandlers().add(QStringLiteral("fileClose"), [this](kx::ui::MenuItem&) { return _fileClose_Action(); });
}

Preferences::~Preferences()
{
    if (mconfirmation)
        mconfirmation->action = nullptr;
}

void Preferences::createControls()
{
    kx::ui::table::Builder<Preferences> rows(*this, "Preferences");
    // A group's controls are laid out in the group's own coordinates.
    rows.framesInParent([](const controlRow& row) { return row.page < 0; });
    rows.buildAll(controlTable());
}

// ---- accessors

kx::ui::Control& Preferences::named(const QString& name, int index) const
{
    return kx::ui::table::named(*this, "Preferences", name, index);
}

kx::ui::PagePanel& Preferences::PagePanel1() const { return as<kx::ui::PagePanel>(named(QStringLiteral("PagePanel1"))); }
kx::ui::TextField& Preferences::dataPath() const { return as<kx::ui::TextField>(named(QStringLiteral("dataPath"))); }
kx::ui::PushButton& Preferences::button(const char* name) const
{
    return as<kx::ui::PushButton>(named(QString::fromLatin1(name)));
}
textFieldWithTag& Preferences::publisherField(const char* name) const
{
    return as<textFieldWithTag>(named(QString::fromLatin1(name)));
}
kx::ui::CheckBox& Preferences::checkBox(const QString& name) const { return as<kx::ui::CheckBox>(named(name)); }
helperSelectorMenu& Preferences::helperSelectorMenu1() const
{
    return as<helperSelectorMenu>(named(QStringLiteral("helperSelectorMenu1")));
}
TWListboxAquaContentList& Preferences::accountsList() const
{
    return as<TWListboxAquaContentList>(named(QStringLiteral("accountsList")));
}
contentCacheCanvas& Preferences::contentCacheCanvas1() const
{
    return as<contentCacheCanvas>(named(QStringLiteral("contentCacheCanvas1")));
}
NSWindowCloseAnimation& Preferences::closeAnimation() const
{
    return as<NSWindowCloseAnimation>(named(QStringLiteral("closeAnimation")));
}

int Preferences::pageHeight(int page) const
{
    return named(QStringLiteral("panelHeightIndicator"), page).top() + 8;
}

// ---- opening

void Preferences::Event_Open()
{
    if (mtoolie && !mtoolie->isAttached())
        mtoolie->attach(*this);

    updating = true;
    manimationBehavior = Tarnkit::animationUse() ? 3 : 2;
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        setToolbarStyle(2);
    if (const kx::ui::NativeToolbar* native = kx::ui::Toolbar::ofWindow(handle()); native && native->count() >= 1) {
        updateToolbarIcons();
        if (mtoolie)
            mtoolie->pressOnly(0);
    }
    displayCurrentLocation();
    loadPublisherFields();
    twNotificationCenter::listen(this, {kDataFolderMoved, kPublisherDefaultsUpdated, kAccountChanged, kAccountCreated,
                                        kDisplayOptionsChanged});
    // The switches Open fills itself, guarded by `updating`.
    const auto& moreDetailed = switchNamed(QStringLiteral("moreDetailedLogging"));
    if (kx::ui::InputState::optionKey() || moreDetailed.load())
        checkBox(QStringLiteral("moreDetailedLogging")).setVisible(true);
    for (const switchRow& row : switchTable())
        if (row.guardedByUpdating)
            checkBox(QString::fromLatin1(row.name)).setValue(row.load());
    updating = false;
    setHeight(pageHeight(0));
    kx::ui::Window::Event_Open();
}

// ---- page switching

void Preferences::toolie_Action(int index)
{
    kx::ui::PagePanel& panel = PagePanel1();
    // A slide still waiting for an earlier switch's resize is not wanted now.
    const bool resizing = std::exchange(mslideAfterResize, -1) >= 0;
    if (!Tarnkit::animationUse()) {
        panel.setValue(index);
        setHeight(pageHeight(index));
        return;
    }
    // A resize still running goes on towards the earlier page's height
    // unless a new one replaces it.
    if (resizing || height() != pageHeight(index)) {
        // The platform's animated resize returns once it has ended; ours runs
        // on. The slide's frames are bottom-up, measured from the content's
        // height when recorded: recorded before the window has its new
        // height, the page would end up shifted by the rest of the change,
        // its first rows under the toolbar. So it starts when the resize has
        // ended, however late a busy machine makes that.
        mslideAfterResize = index;
        Tarnkit::smoothResize(*this, width(), pageHeight(index), false, [this] {
            if (const int page = std::exchange(mslideAfterResize, -1); page >= 0)
                slideToPage(page);
        });
        return;
    }
    slideToPage(index);
}

void Preferences::slideToPage(int index)
{
    kx::ui::PagePanel& panel = PagePanel1();
    contentCacheCanvas& canvas = contentCacheCanvas1();
    canvas.setCachedImage(Tarnkit::copyViewAsCGImage(panel));
    canvas.setFrame(panel.left(), panel.top(), panel.width(), panel.height());
    const bool fromRight = lastButtonIndex < index;
    panel.setLeft(fromRight ? canvas.left() + canvas.width() : -panel.width());

    TWControlAnimator animator(QStringLiteral("Preferences.toolie.Action"));
    animator.register_(&canvas, 0);
    animator.register_(&panel, 0);
    panel.setValue(index);
    panel.setLeft(0);
    canvas.setLeft(fromRight ? -canvas.width() : panel.left() + panel.width());
    lastButtonIndex = index;
}

void Preferences::PagePanel1_Change()
{
    if (PagePanel1().value() == 1)
        updateAccountList();
}

void Preferences::updateToolbarIcons()
{
    kx::ui::NativeToolbar* native = kx::ui::Toolbar::ofWindow(handle());
    if (!native) {
        Tarnkit::log(QStringLiteral("Preferences.updateToolbarIcons Toolbar is NIL"));
        return;
    }
    if (native->count() < 1) {
        Tarnkit::log(QStringLiteral("Preferences.updateToolbarIcons Toolbar item count is less than 1"));
        return;
    }
    QList<QIcon> icons;
    if (Tarnkit::fullColorToolbarIconsShouldUse()) {
        icons << kx::ui::ImageCatalogue::named(kx::ui::ImageCatalogue::imageNameConstant(QStringLiteral("NSImageNamePreferencesGeneral"))).icon()
              << kx::ui::ImageCatalogue::named(kx::ui::ImageCatalogue::imageNameConstant(QStringLiteral("NSImageNameUserAccounts"))).icon();
        // Our own artwork from the bundle's Resources; the symbol where it is missing.
        const auto* art = dynamic_cast<const kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("interfaceIcon")));
        const QImage drawn = art ? art->rendered(2.0) : QImage();
        icons << (!drawn.isNull() ? QIcon(QPixmap::fromImage(drawn))
                                  : kx::ui::ImageCatalogue::symbol(QStringLiteral("macwindow.on.rectangle")).icon());
    } else {
        icons << kx::ui::ImageCatalogue::symbol(QStringLiteral("gearshape")).icon()
              << kx::ui::ImageCatalogue::symbol(QStringLiteral("person.crop.circle")).icon()
              << kx::ui::ImageCatalogue::symbol(QStringLiteral("macwindow.on.rectangle")).icon();
    }
    const auto& items = native->items();
    for (int i = 0; i < 3 && i < items.size(); ++i) {
        if (kx::ui::ToolbarButton* owner = mtoolie ? mtoolie->buttonOfItem(items.at(i).get()) : nullptr)
            owner->setIcon(icons.at(i));
        else
            items.at(i)->setImage(icons.at(i));
    }
    // The band grows with its first icons: lay it out now and keep the
    // content's height under it.
    if (mtoolie)
        mtoolie->refresh();
    setHeight(height());
}

// ---- closing

bool Preferences::Event_KeyDown(const QString& key)
{
    if (key.size() == 1 && key.at(0).unicode() == 27) {
        Close();
        return true;
    }
    return kx::ui::Window::Event_KeyDown(key);
}

bool Preferences::_fileClose_Action()
{
    Close();
    return true;
}

bool Preferences::Event_CancelClose(bool appQuitting)
{
    if (appQuitting || !closeAnimation().shouldAnimate())
        return kx::ui::Window::Event_CancelClose(appQuitting);
    closeAnimation().animate();
    return true;
}

void Preferences::Event_Close()
{
    savePublisherFields();
    kx::ui::Window::Event_Close();
}

// ---- drawing

void Preferences::Event_Activate()
{
    Refresh();
    kx::ui::Window::Event_Activate();
}

void Preferences::Event_Deactivate()
{
    Refresh();
    kx::ui::Window::Event_Deactivate();
}

void Preferences::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::backgroundTextureUseHoneyComb())
        Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, g.Width(), g.Height());
    kx::ui::Window::Event_Paint(g, areas);
}

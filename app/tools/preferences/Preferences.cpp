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
#include "app/core/kit/ControlTables.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/SingleWindow.h"
#include "app/core/services/MainMenuBar.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/Timer.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

namespace {

using controlTables::make;
using controlTables::as;

using Settings = std::function<void(Preferences&, kx::ui::Control&)>;

Settings group(const QString& caption)
{
    return [caption](Preferences&, kx::ui::Control& c) { as<kx::ui::GroupBox>(c).setCaption(caption); };
}

Settings label(const QString& text)
{
    return [text](Preferences&, kx::ui::Control& c) {
        auto& l = as<kx::ui::Label>(c);
        l.setText(text);
        l.setTextAlign(3);
    };
}

// A data folder button: caption, tooltip and its action.
Settings dataButton(const QString& caption, const QString& tooltip, void (Preferences::*action)())
{
    return [caption, tooltip, action](Preferences& w, kx::ui::Control& c) {
        auto& b = as<kx::ui::PushButton>(c);
        b.setCaption(caption);
        b.setHelpTag(tooltip);
        b.Action.attach([&w, action](kx::ui::Control&) { (w.*action)(); });
    };
}

// A switch: everything but its place comes from the switch table.
Settings switchBox()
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

Settings publisher(const char* name)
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

Settings none()
{
    return [](Preferences&, kx::ui::Control&) {};
}

std::vector<Preferences::controlRow> makeTable()
{
    using P = Preferences;
    using kx::ui::Control;
    std::vector<P::controlRow> t;
    constexpr bool T = true;
    constexpr bool F = false;
    t.push_back({"PagePanel1", -1, nullptr, -1, 0, 0, 600, 400, T, T, F, F, T, [] { return std::make_unique<kx::ui::PagePanel>(3); },
                 [](P& w, Control& c) {
                     as<kx::ui::PagePanel>(c).setValue(0);
                     as<kx::ui::PagePanel>(c).Change.attach([&w](Control&) { w.PagePanel1_Change(); });
                 }});
    // General: the data folder group.
    t.push_back({"dataLocation", -1, nullptr, 0, 20, 12, 560, 90, T, T, T, F, T, make<kx::ui::GroupBox>(),
                 group(QStringLiteral("Kestrix Data folder"))});
    t.push_back({"dataPath", -1, "dataLocation", -1, 14, 26, 532, 22, T, T, T, F, T, make<kx::ui::TextField>(),
                 [](P&, Control& c) { as<kx::ui::TextField>(c).setReadOnly(true); }});
    t.push_back({"dataFolderMove", -1, "dataLocation", -1, 42, 56, 118, 24, T, T, F, F, T, make<kx::ui::PushButton>(),
                 dataButton(QStringLiteral("Move to..."),
                            QStringLiteral("Choose a new location for the data folder, and move the current data files "
                                           "to that location."),
                            &P::dataFolderMove_Action)});
    t.push_back({"dataFolderLink", -1, "dataLocation", -1, 164, 56, 118, 24, T, T, F, F, T, make<kx::ui::PushButton>(),
                 dataButton(QStringLiteral("Link to..."), QStringLiteral("Select an existing Kestrix data folder to use"),
                            &P::dataFolderLink_Action)});
    t.push_back({"dataFolderCreate", -1, "dataLocation", -1, 286, 56, 118, 24, T, T, F, F, T, make<kx::ui::PushButton>(),
                 dataButton(QStringLiteral("Create at..."), QStringLiteral("Create a new data folder and start using it."),
                            &P::dataFolderCreate_Action)});
    t.push_back({"showInFinder", -1, "dataLocation", -1, 14, 58, 20, 20, T, T, F, F, T, make<kx::ui::PushButton>(),
                 [](P& w, Control& c) {
                     auto& b = as<kx::ui::PushButton>(c);
                     b.setHelpTag(QStringLiteral("Show the current data folder in the Finder"));
                     b.Open.attach([&w](Control&) { w.showInFinder_Open(); });
                     b.Action.attach([&w](Control&) { w.showInFinder_Action(); });
                 }});
    t.push_back({"dataFolderDefault", -1, "dataLocation", -1, 428, 56, 118, 24, T, T, F, F, T, make<kx::ui::PushButton>(),
                 dataButton(QStringLiteral("Use Default"),
                            QStringLiteral("Resets the preferences, forcing Kestrix 4 to use it's default location."),
                            &P::dataFolderDefault_Action)});
    // General: the publisher group (rows Name, Main Website, Support Site, Support e-mail).
    t.push_back({"GroupBox1", -1, nullptr, 0, 20, 182, 560, 140, T, T, T, F, T, make<kx::ui::GroupBox>(),
                 group(QStringLiteral("Default Publisher Information"))});
    t.push_back({"publisherName", -1, "GroupBox1", -1, 134, 24, 412, 22, T, T, T, F, T, make<textFieldWithTag>(),
                 publisher("publisherName")});
    t.push_back({"publisherSupportemail", -1, "GroupBox1", -1, 134, 105, 412, 22, T, T, T, F, T, make<textFieldWithTag>(),
                 publisher("publisherSupportemail")});
    t.push_back({"publisherSupportSite", -1, "GroupBox1", -1, 134, 78, 412, 22, T, T, T, F, T, make<textFieldWithTag>(),
                 publisher("publisherSupportSite")});
    t.push_back({"publisherURL", -1, "GroupBox1", -1, 134, 51, 412, 22, T, T, T, F, T, make<textFieldWithTag>(),
                 publisher("publisherURL")});
    t.push_back({"tLabel", 6, "GroupBox1", -1, 14, 25, 112, 20, T, T, F, F, T, make<kx::ui::Label>(), label(QStringLiteral("Name"))});
    t.push_back({"tLabel", 7, "GroupBox1", -1, 14, 52, 112, 20, T, T, F, F, T, make<kx::ui::Label>(),
                 label(QStringLiteral("Main Website"))});
    t.push_back({"tLabel", 8, "GroupBox1", -1, 14, 79, 112, 20, T, T, F, F, T, make<kx::ui::Label>(),
                 label(QStringLiteral("Support Site"))});
    t.push_back({"tLabel", 9, "GroupBox1", -1, 14, 106, 112, 20, T, T, F, F, T, make<kx::ui::Label>(),
                 label(QStringLiteral("Support e-mail"))});
    t.push_back({"moreDetailedLogging", -1, nullptr, 0, 320, 328, 260, 20, F, T, T, F, F, make<kx::ui::CheckBox>(), switchBox()});
    // General: the helper group.
    t.push_back({"GroupBox2", -1, nullptr, 0, 20, 110, 560, 64, T, T, T, F, T, make<kx::ui::GroupBox>(),
                 group(QStringLiteral("Kestrix Helper"))});
    t.push_back({"helperSelectorMenu1", -1, "GroupBox2", -1, 134, 26, 412, 24, T, T, T, F, T, make<helperSelectorMenu>(), none()});
    t.push_back({"tLabel", 10, "GroupBox2", -1, 14, 28, 112, 20, T, T, F, F, T, make<kx::ui::Label>(), label(QStringLiteral("Version"))});
    t.push_back({"XcodeToolCheckOnLaunch", -1, nullptr, 0, 20, 328, 280, 20, T, T, F, F, T, make<kx::ui::CheckBox>(), switchBox()});
    // Interface: one switch every 32 points from the top.
    t.push_back({"clearProgressWhenWrapping", -1, nullptr, 2, 20, 20, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    t.push_back({"UIDrawPinstripes", -1, nullptr, 2, 20, 52, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    t.push_back({"UIUseFullColorIcons", -1, nullptr, 2, 20, 148, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    t.push_back({"UIDisableAnimation", -1, nullptr, 2, 20, 180, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    t.push_back({"UITintSidebar", -1, nullptr, 2, 20, 116, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    t.push_back({"UIDisableWallPaperTinting", -1, nullptr, 2, 20, 84, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    // The page heights: never shown.
    for (int page = 0; page < 3; ++page) {
        static const int tops[] = {360, 392, 244};
        t.push_back({"panelHeightIndicator", page, nullptr, page, 20, tops[page], 64, 4, T, T, F, F, F, make<kx::ui::Canvas>(), none()});
    }
    // Accounts.
    t.push_back({"accountsList", -1, nullptr, 1, 20, 20, 560, 360, T, T, T, T, T, make<TWListboxAquaContentList>(),
                 [](P& w, Control& c) {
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
    t.push_back({"disableWindowRestoration", -1, nullptr, 2, 20, 212, 560, 20, T, T, T, F, T, make<kx::ui::CheckBox>(), switchBox()});
    // Outside the visible content until a page slides.
    t.push_back({"contentCacheCanvas1", -1, nullptr, -1, 0, -100, 100, 100, T, T, F, F, T, make<contentCacheCanvas>(),
                 [](P&, Control& c) { as<contentCacheCanvas>(c).setTransparent(true); }});
    t.push_back({"closeAnimation", -1, nullptr, -1, 0, 0, 0, 0, T, T, F, F, T, make<NSWindowCloseAnimation>(), none()});
    t.push_back({"TWWC", -1, nullptr, -1, 0, 0, 0, 0, T, T, F, F, T, make<TWWallpaperConcealer>(), none()});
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
    for (const controlRow& row : controlTable()) {
        std::unique_ptr<kx::ui::Control> made = row.make();
        made->setName(QString::fromLatin1(row.name));
        if (row.index >= 0)
            made->setIndex(row.index);
        made->setFrame(row.left, row.top, row.width, row.height);
        made->setLocks(row.lockLeft, row.lockTop, row.lockRight, row.lockBottom);
        made->setVisible(row.visible);
        kx::ui::Control* placed = nullptr;
        if (row.parent)
            placed = named(QString::fromLatin1(row.parent)).addControl(std::move(made), true);
        else if (row.page >= 0)
            placed = PagePanel1().addControlToPage(std::move(made), row.page);
        else
            placed = addControl(std::move(made));
        row.settings(*this, *placed);
    }
}

// ---- accessors

kx::ui::Control& Preferences::named(const QString& name, int index) const
{
    return controlTables::named(*this, "Preferences", name, index);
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
    if (!Tarnkit::animationUse()) {
        panel.setValue(index);
        setHeight(pageHeight(index));
        return;
    }
    if (mslideAfterResize)
        mslideAfterResize->setMode(kx::Timer::Mode::Off);
    if (height() != pageHeight(index)) {
        Tarnkit::smoothResize(*this, width(), pageHeight(index), false);
        // The platform's animated resize returns once it has ended; ours runs
        // on. The slide's frames are bottom-up, measured from the content's
        // height when recorded: recorded now, the page would end up shifted
        // by the change of height, its first rows under the toolbar. So it
        // starts once the window has its new height.
        if (!mslideAfterResize)
            mslideAfterResize = std::make_unique<kx::Timer>();
        mslideAfterResize->setPeriod(Tarnkit::kSmoothResizeMilliseconds + 16);
        mslideAfterResize->setAction([this, index] { slideToPage(index); });
        mslideAfterResize->setMode(kx::Timer::Mode::Single);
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

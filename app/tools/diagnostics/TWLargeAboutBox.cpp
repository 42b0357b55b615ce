/*
 * Builds the About window's controls from a table of rows, fills them when the window opens and
 * stacks them by their measured heights. The constructor runs makeControls first, because the
 * other methods use the control pointers it stores without testing them. Event_Open then goes
 * through texts, credits and layout in that order, since each height depends on the content
 * already set. A close request starts an animation and is refused while the animation plays,
 * unless the program is quitting or no animation is wanted.
 */
#include "app/tools/diagnostics/TWLargeAboutBox.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/SingleWindow.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuItem.h"

#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Returns a reference to the static pointer, so setMenuItem can assign through it. Only the
// address is kept here; nothing in this file deletes the item.
kx::ui::MenuItem*& storedItem()
{
    static kx::ui::MenuItem* item = nullptr;
    return item;
}

QString infoText(const QString& key)
{
    return Tarnkit::RadoValue(Foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key)).toString();
}

QString localizedName()
{
    return Tarnkit::infoLocalizedAppName();
}

} // namespace

// ---- the single window and its menu item

std::shared_ptr<TWLargeAboutBox> TWLargeAboutBox::shared()
{
    return Tarnkit::sharedSingleWindow<TWLargeAboutBox>();
}

TWLargeAboutBox* TWLargeAboutBox::open()
{
    return Tarnkit::openSingleWindow<TWLargeAboutBox>();
}

kx::ui::MenuItem* TWLargeAboutBox::menuItem()
{
    return storedItem();
}

void TWLargeAboutBox::setMenuItem(kx::ui::MenuItem* item)
{
    // Null is stored as well, so passing null makes menuItem() return null; there is then no
    // caption to set or action to attach.
    storedItem() = item;
    if (!item)
        return;
    item->setText(QStringLiteral("About <appName/>").replace(QStringLiteral("<appName/>"), localizedName()));
    item->Action.attach([](kx::ui::MenuItem& chosen) { return menuItemAction(chosen); });
}

bool TWLargeAboutBox::menuItemAction(kx::ui::MenuItem&)
{
    shared()->Show();
    return true;
}

// "2.1" and "345" give "Version 2.1 (345)"; an empty short version leaves the build alone, as
// "Version 345".
QString TWLargeAboutBox::versionText(const QString& shortVersion, const QString& build)
{
    const QString version = shortVersion.isEmpty() ? build : shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
    return QStringLiteral("Version ") + version;
}

// ---- the window

TWLargeAboutBox::TWLargeAboutBox() : kx::ui::Window(Type::Document)
{
    setTitle(QStringLiteral("About"));
    // 324 is only the starting height; layOut raises it when the text column needs more room.
    setBounds(left(), top(), 600, 324);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(false);
    setCloseButton(true);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    setBackgroundColor(std::nullopt);
    setPlacement(3);

    makeControls();
    // File > Close (Command-W) closes it as its close button does, with the fade.
    menuHandlers().add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
}

void TWLargeAboutBox::makeControls()
{
    using A = TWLargeAboutBox;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The place of a label in the text column.
    const auto textColumn = [](const char* name, int top, int height) {
        // The column runs from 274 to 580, leaving 20 points to the right edge of the 600-point
        // window. The credits row below is 6 points wider on both sides.
        return Row{.name = name, .left = 274, .top = top, .width = 306, .height = height};
    };
    // The tops given here are provisional: layOut moves all four texts and the icon once the
    // contents are known. Lefts and widths stay as written until the closing animation enlarges
    // the icon.
    const std::vector<Row> rows = {
        label<A>(textColumn("appName", 66, 40), {.size = 29}, keep(&A::mappName)),
        label<A>(textColumn("appVersion", 108, 20), {.size = 11}, keep(&A::mappVersion)),
        label<A>(textColumn("appCopyright", 270, 34), {.size = 10, .multiline = true}, keep(&A::mappCopyright)),
        {.name = "credits", .left = 268, .top = 158, .width = 318, .height = 100,
         .make = make<kx::ui::TextArea>(),
         .handlers = on<A, kx::ui::TextArea>([](A& w, kx::ui::TextArea& credits) {
             w.mcredits = &credits;
             credits.setReadOnly(true);
             credits.setStyled(true);
             credits.setHasBorder(false);
             credits.setScrollbarVertical(true);
             credits.setScrollbarHorizontal(false);
             credits.setAllowSpellChecking(false);
             credits.Open.attach([&credits](Control&) {
                 // The window's background shows behind the credits.
                 if (kx::ui::StyledText* styled = credits.styledText()) {
                     // Two settings are needed: the palette makes the view's base colour
                     // transparent, and the viewport, a widget of its own, must also stop filling
                     // its background.
                     QPalette palette = styled->view()->palette();
                     palette.setColor(QPalette::Base, Qt::transparent);
                     styled->view()->setPalette(palette);
                     styled->view()->viewport()->setAutoFillBackground(false);
                 }
             });
         })},
        {.name = "appIcon", .left = 49, .top = 66, .width = 192, .height = 192,
         .make = make<kx::ui::ImageWell>(),
         .handlers = on<A, kx::ui::ImageWell>([](A& w, kx::ui::ImageWell& icon) {
             w.mappIcon = &icon;
             icon.Open.attach([&icon](Control&) {
                 icon.setFrameStyle(kx::ui::ImageWell::FrameNone);
                 Tarnkit::NSImage(icon, kx::ns::handleOf(AppKit::NSImage_withName(QStringLiteral("NSApplicationIcon"))));
                 // Scaling in both directions lets the picture follow the well when
                 // Event_CancelClose enlarges it from 192 to 512 points.
                 icon.setImageScaling(kx::ui::ImageWell::ScaleProportionallyUpOrDown);
             });
         })},
        {.name = "TWWC", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](A& w, Control& c) { w.mTWWC = &as<TWWallpaperConcealer>(c); }},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](A& w, Control& c) { w.mcloseAnimation = &as<NSWindowCloseAnimation>(c); }},
    };
    kx::ui::table::Builder<A>(*this, "TWLargeAboutBox").buildAll(rows);
}

TWLargeAboutBox::~TWLargeAboutBox() = default;

void TWLargeAboutBox::Event_Open()
{
    setTitlebarAppearsTransparent(true);
    setTitleVisibility(1);
    setMovableByBackground(true);
    // The bit is added to the current mask, so the style bits already set survive.
    setStyleMask(styleMask() | 0x8000);
    manimationBehavior = Tarnkit::animationUse() ? 5 : 2;
    setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(QStringLiteral("About <appName/>").replace(QStringLiteral("<appName/>"), localizedName()));

    mappCopyright->setText(infoText(QStringLiteral("NSHumanReadableCopyright")));
    mappName->setText(localizedName());
    // The version in the label colour, the architecture in the secondary one.
    const QString version = versionText(infoText(QStringLiteral("CFBundleShortVersionString")),
                                        infoText(QStringLiteral("CFBundleVersion")));
    // The separator belongs to the architecture text, so it takes the secondary colour together
    // with it.
    const QString architecture = QStringLiteral(" - ") + Tarnkit::infoArchitecture(true);
    // The plain text is set first and remains in place if the label's widget turns out not to be a
    // QLabel.
    mappVersion->setText(version + architecture);
    if (auto* label = qobject_cast<QLabel*>(mappVersion->widget())) {
        const QColor secondary = label->palette().color(QPalette::PlaceholderText);
        label->setTextFormat(Qt::RichText);
        // Both parts are escaped because the label now parses markup: a "<" or "&" in a version
        // would otherwise be read as a tag or entity. HexArgb keeps the alpha of a translucent
        // secondary colour.
        label->setText(version.toHtmlEscaped() + QStringLiteral("<span style=\"color:") + secondary.name(QColor::HexArgb)
                       + QStringLiteral("\">") + architecture.toHtmlEscaped() + QStringLiteral("</span>"));
    }

    readCredits();
    layOut();
    kx::ui::Window::Event_Open();
}

// Credits.rtfd is preferred to Credits.rtf. With neither present the credits stay empty and no
// message appears.
void TWLargeAboutBox::readCredits()
{
    const kx::FileItem resources = Tarnkit::folderResources();
    kx::FileItem file = resources.child(QStringLiteral("Credits.rtfd"));
    if (!file.exists())
        file = resources.child(QStringLiteral("Credits.rtf"));
    if (!file.exists())
        return;
    kx::ui::StyledText* styled = mcredits->styledText();
    if (!styled)
        return;
    Tarnkit::beginEditing(*mcredits);
    // A failed read shows a message but does not return, so the endEditing below still pairs with
    // beginEditing.
    if (!styled->readRTFDFromFile(file.nativePath())) {
        kx::MessageDialog box;
        box.message = QStringLiteral("Unable to open the file \"") + file.displayName() + QLatin1Char('.');
        kx::ui::Interaction::current()->showMessageDialog(box, widget());
    }
    Tarnkit::endEditing(*mcredits);
}

// Measures the four texts, then centres them as one column with 6 points above and below the
// credits. With heights of 36, 18, 60 and 28 the column is 154, so in a 324-point window the tops
// become 85, 121, 145 and 211.
void TWLargeAboutBox::layOut()
{
    mappName->setHeight(std::floor(Tarnkit::contentHeight(*mappName) + 4));
    mappVersion->setHeight(std::floor(Tarnkit::contentHeight(*mappVersion) + 4));
    mcredits->setHeight(std::floor(Tarnkit::contentSize(*mcredits).height + 4));
    mappCopyright->setHeight(std::floor(Tarnkit::contentHeight(*mappCopyright) + 4));
    const int column = mappName->height() + mappVersion->height() + 6 + mcredits->height() + 6 + mappCopyright->height();
    // Keeps at least 20 points above and below the column. Credits 300 points high, with the other
    // heights as above, make a column of 394 and a window of 434. The credits' height is not
    // capped, so long credits make a tall window.
    if (column + 40 > height())
        setHeight(column + 40);
    const int top = (height() - column) / 2;
    mappName->setTop(top);
    mappVersion->setTop(mappName->top() + mappName->height());
    mcredits->setTop(mappVersion->top() + mappVersion->height() + 6);
    mappCopyright->setTop(mcredits->top() + mcredits->height() + 6);
    // The icon sits a third of the way down the spare height, but never above 66. At 324 points
    // the third is 44, so 66 is used; at 434 it is 80.
    mappIcon->setTop(std::max(int(std::floor((height() - mappIcon->height()) / 3.0)), 66));
}

void TWLargeAboutBox::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The texture goes down before the base class paints, so that whatever the base class draws
    // lies over it.
    if (Tarnkit::backgroundTextureUseHoneyComb())
        Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, g.Width(), g.Height());
    kx::ui::Window::Event_Paint(g, areas);
}

bool TWLargeAboutBox::Event_CancelClose(bool appQuitting)
{
    // Only these two cases reach the base class, which then decides about the close. Quitting must
    // not be held up by an animation.
    if (appQuitting || !mcloseAnimation->shouldAnimate())
        return kx::ui::Window::Event_CancelClose(appQuitting);
    mcloseAnimation->animate();
    {
        TWControlAnimator animator(QStringLiteral("TWLargeAboutBox.CancelClose"));
        animator.register_(mappIcon, 0);
        mappIcon->setWidth(512);
        mappIcon->setHeight(512);
        // The enlarged icon is centred even where it exceeds the window: at 600 by 324 its left is
        // 44 and its top -94, so it overhangs equally above and below.
        mappIcon->setLeft((width() - 512) / 2);
        mappIcon->setTop((height() - 512) / 2);
    }
    // True refuses this close, which keeps the window on screen while the animation plays.
    return true;
}

// The start view's design, the drop target (which items it takes, the drop
// state and its painted cover, the drop itself), the open button and menu,
// the image well and the view's own events. The grid, the search and the
// layout pass are in splashScreenGrid.cpp.
#include "app/submission/start/splashScreen.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/windows/Window.h"

#include <QPainter>

namespace {

constexpr kx::LocalizedText defaultDragCaption("splashScreen.kDefaultDragCaption",
                                               "Drag a macOS application\nhere to get started");
// DragEnter replaces <fileName/> with the dragged item's name, so a translation has to keep that
// token letter for letter.
constexpr kx::LocalizedText captionDropApp("splashScreen.kCaptionDropApp",
                                           "Drop \"<fileName/>\" here, to begin wrapping...");
constexpr kx::LocalizedText captionDropArchive("splashScreen.kCaptionDropArchive",
                                               "Drop \"<fileName/>\" here, to submit it to Apple...");

// Used for both entering and ending a drag, so the two transitions run equally long.
constexpr double kDropDuration = 0.3;
// Opacity of the grid, segments, search field and open button while the cover shows; endDrag
// brings them back to 1.0.
constexpr double kDimmedAlpha = 0.05;

// A type that is not available gives an empty identifier, so building a filter list never
// dereferences null.
QString typeOf(const FileTypes1::FileType* type)
{
    return type ? type->UTI : QString();
}

// A type that is not available matches nothing, so a drag of that kind is refused.
bool conformsTo(const QString& identifier, const FileTypes1::FileType* type)
{
    return type && Tarnkit::UTTypeConformsTo(identifier, {type->UTI});
}

// The running application's icon, as the image well shows it.
QImage applicationIcon()
{
    // dynamic_cast passes null through, so a missing icon ends as an empty image. The 2.0 is the
    // same factor the callers give to Picture::fromQImage; change them together or the icon's size
    // changes.
    auto* icon = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSApplicationIcon")));
    return icon ? icon->rendered(2.0) : QImage();
}

using kx::ui::table::make;
using kx::ui::table::as;

// Describes each control as a row: its frame, its locks, a factory and a function that configures
// it and attaches the events. The rows are shared by all views, so nothing belonging to one view
// may be stored in them; the view comes in as a parameter. The attached lambdas keep a reference
// to it, so the view must outlive their events.
std::vector<splashScreen::controlRow> makeTable()
{
    using S = splashScreen;
    using kx::ui::Control;
    std::vector<S::controlRow> t;
    // Same size as the view and locked on the right and bottom, so a file can be dropped anywhere
    // on it, also after a resize.
    t.push_back({.name = "dragHandler",
                 .left = 0, .top = 0, .width = 800, .height = 550, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::Canvas>(),
                 .handlers = [](S& v, Control& c) {
                     auto& canvas = as<kx::ui::Canvas>(c);
                     canvas.setTransparent(true);
                     canvas.setAcceptFocus(false);
                     canvas.Open.attach([&v](Control& s) { v.dragHandler_Open(as<kx::ui::Canvas>(s)); });
                     // The answer is passed on: DragEnter returns true for a drag it does not
                     // take.
                     canvas.DragEnter.attach([&v](Control& s, kx::ui::DragItem& item, int action) {
                         return v.dragHandler_DragEnter(as<kx::ui::Canvas>(s), item, action);
                     });
                     canvas.DragExit.attach([&v](Control& s, kx::ui::DragItem& item, int action) {
                         v.dragHandler_DragExit(as<kx::ui::Canvas>(s), item, action);
                     });
                     canvas.DropObject.attach([&v](Control& s, kx::ui::DragItem& item, int action) {
                         v.dragHandler_DropObject(as<kx::ui::Canvas>(s), item, action);
                     });
                     canvas.Paint.attach([&v](kx::ui::Canvas& s, kx::ui::PaintContext& g, const QList<QRect>&) {
                         v.dragHandler_Paint(s, g);
                     });
                     // The target covers the view: presses on it are the view's.
                     canvas.MouseDown.attach([&v](Control&, int x, int y) { return v.Event_MouseDown(x, y); });
                 }});
    t.push_back({.name = "openOther", .left = 319, .top = 245, .width = 110, .height = 20,
                 .make = make<kx::ui::PushButton>(),
                 .handlers = [](S& v, Control& c) {
                     auto& button = as<kx::ui::PushButton>(c);
                     button.setCaption(QStringLiteral("Open Other..."));
                     button.Action.attach([&v](Control& s) { v.openOther_Action(as<kx::ui::PushButton>(s)); });
                 }});
    t.push_back({.name = "Label1", .left = 242, .top = 182, .width = 318, .height = 44,
                 .make = make<kx::ui::Label>(),
                 .handlers = [](S&, Control& c) {
                     auto& label = as<kx::ui::Label>(c);
                     label.setText(S::kDefaultDragCaption());
                     label.setFontSize(15);
                     label.setMultiline(true);
                     label.setTextAlign(kx::ui::TextAlign::Center);
                 }});
    t.push_back({.name = "ImageWell1", .left = 336, .top = 42, .width = 128, .height = 128,
                 .make = make<kx::ui::ImageWell>(),
                 .handlers = [](S& v, Control& c) {
                     c.Open.attach([&v](Control& s) { v.ImageWell1_Open(as<kx::ui::ImageWell>(s)); });
                 }});
    t.push_back({.name = "gridViewSelector", .left = 50, .top = 244, .width = 250, .height = 24,
                 .make = make<TWSegmentedControl>(),
                 .handlers = [](S& v, Control& c) {
                     auto& selector = as<TWSegmentedControl>(c);
                     selector.setSelectionStyle(kx::ui::SegmentedControl::Single);
                     // The order is relied on elsewhere: Event_Activate takes 0 as Recent and 1 as
                     // Running. Three segments of 83 make 249, which fits the width of 250.
                     for (const char* caption : {"Recent", "Running", "Managed Docs"})
                         selector.AddSegment(QString::fromLatin1(caption), 83);
                     // Selected before Action is attached, so this first selection cannot reach
                     // gridViewSelector_Action.
                     selector.setSegmentSelected(0, true);
                     selector.SizeToFit();
                     selector.Open.attach([&v](TWSegmentedControl& s) { v.gridViewSelector_Open(s); });
                     selector.Action.attach([&v](Control& s, int) { v.gridViewSelector_Action(as<TWSegmentedControl>(s)); });
                 }});
    // Holds on to the right edge instead of the left: 800 - 612 - 138 leaves 50 points there,
    // matching the 50 left of the segments.
    t.push_back({.name = "gridSearchField",
                 .left = 612, .top = 244, .width = 138, .height = 22, .lockLeft = false, .lockRight = true,
                 .make = make<NSSearchField>(),
                 .handlers = [](S& v, Control& c) {
                     auto& field = as<NSSearchField>(c);
                     field.searchAction(NSSearchField::searchAsTyped);
                     field.placeholder(QString());
                     field.performSearchEvent.attach([&v](NSSearchField& s) { v.gridSearchField_performSearch(s); });
                 }});
    t.push_back({.name = "appInformation",
                 .left = 20, .top = 523, .width = 760, .height = 20, .lockTop = false, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::Label>(),
                 .handlers = [](S&, Control& c) {
                     auto& label = as<kx::ui::Label>(c);
                     label.setFontName(QStringLiteral("SmallSystem"));
                     label.setTextAlign(kx::ui::TextAlign::Center);
                     label.setText(QStringLiteral("Untitled"));
                 }});
    // Placed beyond the left edge: it runs from -181 to -71, so at this position nothing of it
    // shows.
    t.push_back({.name = "openOtherMenu", .left = -181, .top = 182, .width = 110, .height = 20,
                 .make = make<TWPopupMenu>(),
                 .handlers = [](S& v, Control& c) {
                     auto& menu = as<TWPopupMenu>(c);
                     menu.isDropDown = true;
                     menu.controlStyle = 1;
                     menu.setPullsDown(true);
                     // openOtherMenu_Change goes by row number. The title is row 0 and the
                     // separator row 1, so the two commands are rows 2 and 3; a row inserted
                     // before them shifts those numbers.
                     menu.AddRow(QStringLiteral("Open Other"));
                     menu.AddSeparator();
                     menu.AddRow(QStringLiteral("Select application or document..."));
                     menu.AddRow(QStringLiteral("Managed documents..."));
                     menu.Change.attach([&v](Control& s) { v.openOtherMenu_Change(as<TWPopupMenu>(s)); });
                 }});
    // Grows with the view in both directions. Its lower edge at 280 + 227 = 507 leaves 16 points
    // to the information line at 523.
    t.push_back({.name = "iconGrid",
                 .left = 40, .top = 280, .width = 720, .height = 227, .lockRight = true, .lockBottom = true,
                 .make = make<TWGridView>(),
                 .handlers = [](S& v, Control& c) {
                     auto& grid = as<TWGridView>(c);
                     grid.setTransparent(true);
                     grid.setAutohideScrollbars(true);
                     grid.setScrollingLineStep(20);
                     grid.setStyle(1);
                     grid.useAnimationOnResize = true;
                     grid.hPadding = 0;
                     grid.vPadding = 0;
                     grid.Open.attach([&v](Control& s) { v.iconGrid_Open(as<TWGridView>(s)); });
                     grid.updateLayoutEvent.attach([&v](TWGridView& s) { v.iconGrid_updateLayout(s); });
                     grid.scrollChanged.attach([&v](TWGridView& s) { v.iconGrid_scrollChanged(s); });
                 }});
    return t;
}

} // namespace

// A plain string, unlike the localized captions above, but with the same <fileName/> token, so
// DragEnter can treat them alike.
const char* const splashScreen::kCaptionDropConsoleApp = "Drop console app \"<fileName/>\" here to begin wrapping...";
const char* const splashScreen::kPromptOpen = "Select either a macOS application or a Kestrix 4 document to open.";
const char* const splashScreen::kPromptManaged = "Select a Kestrix 4 document to open.";
// The message name sent with dropped files. The receiving window has to compare against the same
// text, or the drop goes unanswered.
const char* const splashScreen::kHandleDroppedFiles = "com.tarnwell.kestrix4RG3.handleDroppedFiles";

QString splashScreen::kDefaultDragCaption(const QString& language) { return defaultDragCaption.text(language); }
QString splashScreen::kCaptionDropApp(const QString& language) { return captionDropApp.text(language); }
QString splashScreen::kCaptionDropArchive(const QString& language) { return captionDropArchive.text(language); }

const std::vector<splashScreen::controlRow>& splashScreen::controlTable()
{
    // Built at the first call and then shared by later views; initialization of a function's
    // static is thread-safe in C++.
    static const std::vector<controlRow> table = makeTable();
    return table;
}

splashScreen::splashScreen()
{
    Open.seal();
    Paint.seal();
    MouseDown.seal();
    Activate.seal();
    setFrame(0, 0, 800, 550);
    setLocks(true, true, false, false);
    setTransparent(true);
    setEraseBackground(true);
    setAllowTabs(true);
    // Has to run before the lookups below, because it creates the controls they search for by
    // name.
    kx::ui::table::Builder<splashScreen>(*this, "splashScreen").buildAll(controlTable());
    const auto find = [this](const char* name) { return findControl(QString::fromLatin1(name)); };
    // These casts are unchecked: each type has to be the one made by the row of the same name in
    // makeTable. Renaming a row or changing its control type there means changing the line here as
    // well.
    m_dragHandler = static_cast<kx::ui::Canvas*>(find("dragHandler"));
    m_openOther = static_cast<kx::ui::PushButton*>(find("openOther"));
    m_label1 = static_cast<kx::ui::Label*>(find("Label1"));
    m_imageWell1 = static_cast<kx::ui::ImageWell*>(find("ImageWell1"));
    m_gridViewSelector = static_cast<TWSegmentedControl*>(find("gridViewSelector"));
    m_gridSearchField = static_cast<NSSearchField*>(find("gridSearchField"));
    m_appInformation = static_cast<kx::ui::Label*>(find("appInformation"));
    m_openOtherMenu = static_cast<TWPopupMenu*>(find("openOtherMenu"));
    m_iconGrid = static_cast<TWGridView*>(find("iconGrid"));
}

splashScreen::~splashScreen() = default;

// ---- the drop target ----

void splashScreen::dragHandler_Open(kx::ui::Canvas& sender)
{
    // Every file may enter; the type test is made when one does.
    sender.AcceptFileDrop(QStringLiteral("????"));
    // At rest the cover is faded out.
    Tarnkit::alphaValue(sender, 0);
}

// Returns true to refuse the drag and false to take it. Both refusals come before the first change
// to the view, so a refused drag leaves no trace. Only the item's first file is examined; the
// others are not tested for their type.
bool splashScreen::dragHandler_DragEnter(kx::ui::Canvas& sender, kx::ui::DragItem& item, int)
{
    const kx::FileItem file = item.FolderItem();
    if (file.isNull())
        return true;
    const QString type = Tarnkit::UTI(file);
    QString caption;
    // The first match decides the caption, so the order matters for a type that conforms to more
    // than one. Installer packages, zip archives and disk images share one caption.
    if (conformsTo(type, FileTypes1::appBundles()))
        caption = kCaptionDropApp();
    else if (conformsTo(type, FileTypes1::PKG()) || conformsTo(type, FileTypes1::Zip()) || conformsTo(type, FileTypes1::DMG()))
        caption = kCaptionDropArchive();
    else if (conformsTo(type, FileTypes1::MachOExecutable()))
        caption = QString::fromUtf8(kCaptionDropConsoleApp);
    else
        return true;

    // Held to the end: the moves and fades below are one transaction.
    std::shared_ptr<TWControlAnimator> animator;
    // With animation switched off the pointer stays null and no duration is set; the same changes
    // are made either way.
    if (Tarnkit::animationUse()) {
        animator = TWControlAnimator::currentAnimator();
        animator->setDuration(kDropDuration);
    }
    m_imageWell1->setImage(kx::ui::Picture::fromQImage(AppKit::iconImageForFile(file.nativePath()), 2.0));
    // For a display name of Foo the archive caption becomes: Drop "Foo" here, to submit it to
    // Apple...
    m_label1->setText(caption.replace(QStringLiteral("<fileName/>"), file.displayName()));
    m_label1->setBold(true);
    // No search can be typed while the cover is up; endDrag enables the field again.
    m_gridSearchField->enabled(false);
    // Set before the repaint is requested, because dragHandler_Paint draws nothing while the flag
    // is false.
    showDropCover = true;
    sender.Invalidate(false);
    updateLayout(true);
    setAlphas(kDimmedAlpha);
    // Set to 0 without animation first, so the fade-in starts from transparent even if the drag
    // returns while an earlier fade-out is still running.
    Tarnkit::alphaValue(sender, 0);
    Tarnkit::alphaValueAnimates(sender, 1.0);
    return false;
}

void splashScreen::dragHandler_DragExit(kx::ui::Canvas&, kx::ui::DragItem&, int)
{
    // Leaving the view and dropping nothing usable end the same way, so both go through endDrag.
    endDrag();
}

// Undoes what DragEnter changed: the cover flag, icon, caption, bold type, search field, layout
// and opacities. Anything added to the drop state there needs its counterpart here, or it stays
// after the drag has left.
void splashScreen::endDrag()
{
    std::shared_ptr<TWControlAnimator> animator;
    if (Tarnkit::animationUse()) {
        animator = TWControlAnimator::currentAnimator();
        animator->setDuration(kDropDuration);
    }
    showDropCover = false;
    m_dragHandler->Invalidate(false);
    m_imageWell1->setImage(kx::ui::Picture::fromQImage(applicationIcon(), 2.0));
    m_label1->setText(kDefaultDragCaption());
    m_label1->setBold(false);
    m_gridSearchField->enabled(true);
    updateLayout(true);
    setAlphas(1.0);
    // Back to 0, the resting value set in dragHandler_Open.
    Tarnkit::alphaValueAnimates(*m_dragHandler, 0);
}

// The image well and the caption are left out on purpose of the effect: they show the dragged file
// and its message, so they stay fully visible while the rest is dimmed.
void splashScreen::setAlphas(double alpha)
{
    Tarnkit::alphaValueAnimates(*m_iconGrid, alpha);
    Tarnkit::alphaValueAnimates(*m_gridViewSelector, alpha);
    Tarnkit::alphaValueAnimates(*m_gridSearchField, alpha);
    Tarnkit::alphaValueAnimates(*m_openOther, alpha);
}

void splashScreen::dragHandler_DropObject(kx::ui::Canvas& sender, kx::ui::DragItem& item, int)
{
    QList<kx::Variant> files;
    // The item already stands on its first entry, so that one is read before NextItem moves on; a
    // while loop would lose it. Entries without a file are skipped.
    do {
        const kx::FileItem file = item.FolderItem();
        if (!file.isNull())
            files << kx::Variant(file);
    } while (item.NextItem());
    // With nothing to send, no message will end the drop state later, so it is ended here.
    if (files.isEmpty()) {
        endDrag();
        return;
    }
    // The window takes them after this handler has returned and closes the
    // view when it does; until then the view stays in the drop state.
    kx::ui::Window* window = sender.window();
    // A view outside a window is covered by the same test, since dynamic_cast of a null pointer
    // gives null.
    auto* listener = dynamic_cast<twNotificationListener*>(window);
    if (!listener)
        return;
    // The files travel as one list, so a drop of three gives one message, not three. Window and
    // canvas go along with their guards, because delivery happens later and either may be gone by
    // then.
    twNotificationCenter::sendDirectly(twNotificationCenter::ListenerReference::to(listener, window->guard()),
                                       QString::fromLatin1(kHandleDroppedFiles), kx::Variant(files),
                                       kx::Variant::fromGuardedObject(sender.guard()));
}

void splashScreen::dragHandler_Paint(kx::ui::Canvas& sender, kx::ui::PaintContext& g)
{
    Q_UNUSED(sender)
    if (!showDropCover)
        return;
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    // Looked up at each paint for the canvas's current appearance; a fixed blue is used if the
    // theme has no colour of that name.
    const kx::Color highlight = theme.frameworkColor(QStringLiteral("HighlightColor"), theme.effectiveAppearance(sender.widget()))
                                    .value_or(kx::Color{0, 99, 225, 0});
    const double w = g.Width(), h = g.Height();
    // Copy: each ring replaces what lies under it, transparency included.
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_Source);
    g.setPenWidth(10);
    g.setPenHeight(10);
    g.setAntiAlias(false);
    // Computed from the current size at each paint, so the rings follow a resize.
    const std::vector<TWDropRing::GlowRing> rings = TWDropRing::glowRings(w, h, highlight);
    for (const TWDropRing::GlowRing& ring : rings) {
        g.setDrawingColor(ring.color);
        // Centred by halving what the ring leaves free: in an 800 by 550 canvas a diameter of 300
        // starts at 250 and 125.
        g.DrawOval((w - ring.diameter) / 2, (h - ring.diameter) / 2, ring.diameter, ring.diameter);
    }
    // The distance from the centre to a corner, used as a diameter. For 800 by 550 it is the root
    // of 400² + 275², about 485, so the disc starts near 157 and 32 and stays inside the canvas.
    const double d = Tarnkit::pointDistance(w / 2, h / 2, 0, 0);
    g.setDrawingColor(kx::Color{highlight.red, highlight.green, highlight.blue, 10});
    // Drawn after the rings, so in copy mode it replaces the parts of them that lie inside the
    // disc.
    g.FillOval((w - d) / 2, (h - d) / 2, d, d);
    g.setAntiAlias(true);
    // Puts the usual blending back, so that later drawing with this painter does not erase what
    // lies under it.
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- the open button and menu ----

void splashScreen::openChosen(const QStringList& types, const QString& prompt, const QString& directory)
{
    // Shared by the button and both menu commands, which differ just in the types, the prompt and
    // the starting folder. Cancelling the panel opens nothing and leaves the window as it is.
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = types;
    // The text above the list; the button keeps its own short caption.
    panel.message = prompt;
    panel.directory = directory;
    auto interaction = kx::ui::Interaction::current();
    kx::ui::Window* window = this->window();
    if (!interaction)
        return;
    // Attached to the view's window if there is one; otherwise the panel runs without a parent.
    const kx::ui::PanelResult chosen = interaction->runOpenPanel(panel, window ? window->widget() : nullptr);
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return;
    // The window may go while the file opens; only its guard is trusted after.
    const std::weak_ptr<kx::ui::Window> guard = window ? window->guard() : std::weak_ptr<kx::ui::Window>();
    // The service may be unset, so it is tested before the call. One file is opened: the first
    // path, even if the panel returned more.
    if (const auto& open = DocumentShellServices::instance().openDocument)
        open(kx::FileItem(chosen.paths.first()));
    if (const std::shared_ptr<kx::ui::Window> still = guard.lock())
        still->Close();
}

void splashScreen::openOther_Action(kx::ui::PushButton&)
{
    openChosen({typeOf(FileTypes1::appBundles()), typeOf(FileTypes1::kestrixDocument())}, QString::fromUtf8(kPromptOpen),
               QString());
}

void splashScreen::openOtherMenu_Change(TWPopupMenu& sender)
{
    // Numbers follow the rows added in makeTable: 2 offers applications and documents, 3 documents
    // alone. The title and the separator match neither and do nothing.
    const int row = sender.selectedRowIndex();
    if (row == 2) {
        openChosen({typeOf(FileTypes1::appBundles()), typeOf(FileTypes1::kestrixDocument())}, QString::fromUtf8(kPromptOpen),
                   QString());
    } else if (row == 3) {
        const auto& documents = DocumentShellServices::instance().dataDocumentsFolder;
        // Starts in the managed documents folder when the service can name it; without the service
        // no folder is passed.
        openChosen({typeOf(FileTypes1::kestrixDocument())}, QString::fromUtf8(kPromptManaged),
                   documents ? documents().nativePath() : QString());
    }
}

// ---- the image well and the view ----

void splashScreen::ImageWell1_Open(kx::ui::ImageWell& sender)
{
    sender.setFrameStyle(kx::ui::ImageWell::FrameNone);
    sender.setImageScaling(kx::ui::ImageWell::ScaleProportionallyUpOrDown);
    // A native image view can accept dragged images itself. Withdrawing its types keeps it from
    // taking a file that is meant for the drop target covering the view.
    kx::ns::sendMessage(sender.handle(), "unregisterDraggedTypes");
    // The same picture that endDrag restores after a drag.
    sender.setImage(kx::ui::Picture::fromQImage(applicationIcon(), 2.0));
}

void splashScreen::Event_Open()
{
    updateItems();
    const QString copyright = Tarnkit::infoCopyright();
    const qsizetype lineEnd = copyright.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    m_appInformation->setText(Tarnkit::infoLocalizedAppName() + QStringLiteral(" - ") + Tarnkit::infoVersionString()
                              + QStringLiteral(" - ") + (lineEnd < 0 ? copyright : copyright.left(lineEnd)));
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    // Resolved here for the appearance in force as the view opens.
    m_appInformation->setTextColor(
        theme.color(QStringLiteral("secondaryLabelColor"), theme.effectiveAppearance(m_appInformation->widget())));
}

void splashScreen::Event_Activate()
{
    // Running is read anew at every activation; Recent when documents opened
    // meanwhile (from the Finder, File > Open) changed it, so the user comes
    // back to the list as it is, while an unchanged list keeps its tiles.
    const int segment = m_gridViewSelector->selectedSegmentIndex();
    // The check for a changed list runs only for Recent, because && and || stop as soon as the
    // answer is known. Segment 2 is not refreshed on activation.
    if (segment == 1 || (segment == 0 && recentListChanged()))
        updateItems();
}

void splashScreen::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    // The two flags work independently. The pockets lie one point outside the grid: with its
    // designed frame at 279 above and at 280 + 227 + 1 = 508 below, across the full width of the
    // view.
    if (showTopPocket)
        Tarnkit::drawPocket(g, 0, int(m_iconGrid->top() - 1), int(width()));
    if (showBottomPocket)
        Tarnkit::drawPocket(g, 0, int(m_iconGrid->top() + m_iconGrid->height() + 1), int(width()));
}

// Lets the user move the window by pressing on the view's background. The drop target forwards its
// presses here, as it lies over the whole view.
bool splashScreen::Event_MouseDown(int, int)
{
    if (kx::ui::Window* window = this->window()) {
        // performWindowDragWithEvent: needs the mouse-down event itself, so it is fetched right
        // away, while it is still the application's current event. A view without a window skips
        // this.
        const QVariant event = kx::ns::sendMessage(AppKit::NSApplication_sharedApplication(), "currentEvent");
        kx::ns::sendMessage(window->handle(), "performWindowDragWithEvent:", {event});
    }
    return false;
}

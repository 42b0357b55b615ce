/*
 * Builds the sheet from a table of control rows, ties their events to the window's methods, and
 * handles opening, painting, activation, resizing and the bottom buttons. The table's handlers
 * store the control pointers that the other methods use without a test, so the constructor builds
 * the controls before anything else can run. Refreshes go through the team list first and the
 * certificate list second, because the second reads the selected row of the first. The authority
 * check is a thread object owned by the window, and its two signals are connected once the
 * controls exist.
 */
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/document/identity/authorityCertCheck.h"
#include "app/document/identity/ncdCertificateRow.h"
#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/sharedStrings.h"
#include "shared/document/DocumentHelpViewer.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/codesigningTeam.h"
#include "shared/signing/signingTools.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"

#include <QPalette>
#include <QWidget>

// Blank lines split the text into three paragraphs, which is why its label is built as multiline.
QString identitySelectorWindow2021::dontCodeSignText()
{
    return QStringLiteral("Disabling code signing or not using code signing, may help with isolating issues related to "
                          "code signing, however unsigned applications cannot be run on other Macs, distributed online "
                          "or via Apple's App Store.")
        + QStringLiteral("\n\nTo distribute applications, select a code signing team from the sidebar.")
        + QStringLiteral("\n\nTo learn how to install Certificates, click on \"Certificates Help...\" at the bottom left.");
}

identitySelectorWindow2021::identitySelectorWindow2021() : kx::ui::Window(Type::Sheet)
{
    // Where a sheet shows its title (a window manager's frame), it says what
    // the sheet is for.
    setTitle(kSheetTitle());
    // The rows in buildControls are measured for this size: the page panel ends at 222 + 478 =
    // 700, and the buttons end at 412 + 20 = 432, leaving 18 below them. A change here needs those
    // numbers changed too.
    setBounds(left(), top(), 700, 450);
    // The minimum width equals the opening width, so the sheet can shrink only in height, by 50 at
    // most.
    setMinimumSize(700, 400);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    buildControls();
}

// Defaulted here and not in the header, because deleting the unique_ptr's authorityCertCheck needs
// the complete type, which the header only declares.
identitySelectorWindow2021::~identitySelectorWindow2021() = default;

void identitySelectorWindow2021::buildControls()
{
    using W = identitySelectorWindow2021;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The buttons along the bottom edge, held by the left or the right one.
    const auto bottomEdge = [](const char* name, int left, int width, bool right) {
        // Locking one side and not both makes a button move with its edge instead of stretching.
        // Select ends at 600 + 80 = 680 and so keeps 20 to the right edge; Cancel ends at 588,
        // which leaves 12 between the two.
        return Row{.name = name, .left = left, .top = 412, .width = width, .height = 20,
                   .lockLeft = !right, .lockTop = false, .lockRight = right, .lockBottom = true};
    };
    // Rows with a parent refer to it by name and stand after it in the table; keep that order when
    // adding one.
    const std::vector<Row> rows = {
        {.name = "PagePanel1", .left = 222, .top = 20, .width = 478, .height = 380, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::PagePanel>(),
         .settings = set<kx::ui::PagePanel>([](kx::ui::PagePanel& panel) {
             // The rows below address these pages by number: 0 explains working without code
             // signing, 1 holds the certificate list. The sheet starts on page 0.
             panel.Append();
             panel.Append();
             panel.setValue(0);
         }),
         .handlers = [](W& w, Control& c) { w.mPagePanel1 = &as<kx::ui::PagePanel>(c); }},
        // Page panels keep window coordinates for their pages' controls.
        label<W>({.name = "dontCodeSignLabel", .parent = "PagePanel1", .page = 0,
                  .left = 242, .top = 156, .width = 438, .height = 160, .lockRight = true},
                 {.text = dontCodeSignText(), .multiline = true}, keep(&W::mdontCodeSignLabel)),
        {.name = "dontCodeSignTitle", .parent = "PagePanel1", .page = 0,
         .left = 242, .top = 40, .width = 438, .height = 104, .lockRight = true,
         .make = make<ncdTitleRow>(),
         .settings = set<ncdTitleRow>([](ncdTitleRow& title) {
             title.setTitle(sharedStrings::kCaptionDoNotCodeSign());
             title.setSubTitle(QString());   // no team, so no team identifier below
         }),
         .handlers = [](W& w, Control& c) {
             w.mdontCodeSignTitle = &as<ncdTitleRow>(c);
             // Attached while the table is being built, right after the pointer is stored, so the
             // handler finds mdontCodeSignTitle set when the title opens.
             w.mdontCodeSignTitle->Open.attach([&w](Control&) { w.dontCodeSignTitle_Open(); });
         }},
        {.name = "certList", .parent = "PagePanel1", .page = 1,
         .left = 222, .top = 21, .width = 478, .height = 379, .lockRight = true, .lockBottom = true,
         .make = make<TWStackView>(),
         .settings = set<TWStackView>([](TWStackView& certificates) {
             certificates.defaultRowHeight = 36;
             certificates.setScrollingLineStep(20);
             certificates.animationShouldUse = true;
         }),
         .handlers = [](W& w, Control& c) {
             w.mcertList = &as<TWStackView>(c);
             w.mcertList->Open.attach([&w](Control&) { w.certList_Open(); });
         }},
        {.name = "TWSidebar1", .left = 0, .top = 20, .width = 222, .height = 380, .lockBottom = true,
         .make = make<TWSidebar>(),
         .settings = set<TWSidebar>([](TWSidebar& sidebar) { sidebar.setUseVibrancy(false); }),
         .handlers = [](W& w, Control& c) {
             w.mTWSidebar1 = &as<TWSidebar>(c);
             // The paint event serves only as the moment to recolour the note, so the canvas and
             // the areas are not passed on.
             w.mTWSidebar1->Paint.attach(
                 [&w](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) { w.TWSidebar1_Paint(); });
         }},
        label<W>({.name = "systemRootsNote", .parent = "TWSidebar1",
                  .left = 20, .top = 356, .width = 182, .height = 31, .lockTop = false, .lockBottom = true},
                 {.text = "Kestrix cannot see certs in the \"System Roots\" keychain.", .font = "SmallSystem",
                  .multiline = true},
                 keep(&W::msystemRootsNote)),
        {.name = "TWScrollView20201", .parent = "TWSidebar1",
         .left = 0, .top = 30, .width = 222, .height = 314, .lockRight = true, .lockBottom = true,
         .make = make<TWScrollView>(),
         .settings = set<TWScrollView>([](TWScrollView& scroll) {
             scroll.setScrollbarStyle(AppKit::NSScrollerStyleValue(3));
             scroll.setScrollingLineStep(30);
         }),
         .handlers = [](W& w, Control& c) { w.mTWScrollView20201 = &as<TWScrollView>(c); }},
        // Becomes the scroll view's document when the window opens.
        {.name = "teamSelector", .left = 0, .top = 31, .width = 222, .height = 311,
         .make = make<TWSourceList>(),
         .settings = set<TWSourceList>([](TWSourceList& list) {
             // The methods rely on this shape: they read a single listIndex and take the team's
             // name from column 0.
             list.setColumnCount(1);
             list.setRowHeight(30);
             list.setHasHeader(false);
             list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
         }),
         .handlers = [](W& w, Control& c) {
             w.mteamSelector = &as<TWSourceList>(c);
             w.mteamSelector->Change.attach([&w](TWSourceList&) { w.teamSelector_Change(); });
         }},
        button(bottomEdge("reportButton", 172, 158, false), {.caption = "Diagnostics Report..."}, &W::reportButton_Action,
               keep(&W::mreportButton)),
        button(bottomEdge("selectButton", 600, 80, true), {.caption = "Select", .isDefault = true}, &W::selectButton_Action,
               keep(&W::mselectButton)),
        button(bottomEdge("certificateHelp", 20, 140, false), {.caption = "Certificates Help..."},
               &W::certificateHelp_Action, keep(&W::mcertificateHelp)),
        button(bottomEdge("cancelButton", 508, 80, true), {.caption = "Cancel", .isCancel = true}, &W::cancelButton_Action,
               keep(&W::mcancelButton)),
        {.name = "TWWC", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](W& w, Control& c) { w.mTWWC = &as<TWWallpaperConcealer>(c); }},
    };
    // From here on the control pointers are set. The header's accessors dereference them without a
    // test, so nothing may call those earlier.
    kx::ui::table::Builder<W>(*this, "identitySelectorWindow2021").buildAll(rows);

    mauthorityCertCheck = std::make_unique<authorityCertCheck>();
    // The thread object is also the context of both connections, so they end when it is destroyed,
    // and the lambdas run in the thread that object belongs to rather than in the worker. A closed
    // sheet drops the count.
    QObject::connect(mauthorityCertCheck.get(), &kx::Thread::userInterfaceUpdate, mauthorityCertCheck.get(),
                     [this](const kx::Dictionary& update) {
                         // A run that a refill overtook reports on rows it never saw.
                         if (!mcheckAgain && !isClosed())
                             authorityCertCheck_UserInterfaceUpdate({update});
                     });
    // Connected without a test for a closed sheet, since the running flag has to be cleared either
    // way; authorityCheckFinished makes that test itself before it starts another run.
    QObject::connect(mauthorityCertCheck.get(), &kx::Thread::finished, mauthorityCertCheck.get(),
                     [this] { authorityCheckFinished(); });
}

void identitySelectorWindow2021::dontCodeSignTitle_Open()
{
    mdontCodeSignTitle->setIcon(kx::ns::handleOf(ncdCertificateRow::iconStop()));
    // Placed wider than designed before it opened, without a resize event.
    mdontCodeSignTitle->updateLayout();
}

void identitySelectorWindow2021::certList_Open()
{
    mcertList->setDrawsBorder(false);
    mcertList->hPadding = 0;
}

void identitySelectorWindow2021::TWSidebar1_Paint()
{
    // The shared colours may be stale after a change of appearance. Refreshing them after the read
    // below would leave the note in the old colour until the next paint.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // At every paint, so the note follows the appearance; set only when it
    // differs, as a new palette repaints the sidebar.
    QWidget* note = msystemRootsNote->widget();
    const QColor colour = kx::ui::toQColor(macOSThemeColors::labelSecondaryColor);
    if (note && note->palette().color(QPalette::WindowText) != colour) {
        // Starting from the note's own palette keeps its other colour roles as they are.
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, colour);
        note->setPalette(palette);
    }
}

namespace {

kx::ns::Handle contentViewOf(const kx::ui::Window& window)
{
    return kx::ns::handleFromValue(kx::ns::sendMessage(window.handle(), "contentView"));
}

kx::ns::Object* firstAlternatingColour()
{
    // The certificate list's title row takes the same entry of this array as its background, so
    // box and title match; change both together.
    return kx::ns::objectFromValue(
        kx::ns::sendMessage(AppKit::NSColor_alternatingContentBackgroundColors(), "objectAtIndex:", {0}));
}

} // namespace

void identitySelectorWindow2021::Event_Open()
{
    mTWScrollView20201->setScrollbarHorizontally(false);
    mTWScrollView20201->setScrollbarVertically(true);
    mTWScrollView20201->setDocument(mteamSelector);

    const kx::ns::Handle content = contentViewOf(*this);
    kx::ns::sendMessage(content, "setWantsLayer:", {true});
    twNotificationCenter::listen(this, {QString::fromLatin1(kFullColorIconsNotification),
                                        QString::fromLatin1(kAccessibilityNotification)});
    // One box behind everything, from the sidebar's top to a point below its
    // bottom across the whole width: the sheet's background with the line
    // above the buttons.
    QRectF frame = kx::ns::sendMessage(mTWSidebar1->handle(), "frame").toRectF();
    // QRectF::setX moves the left edge and so alters the width, which is why the width is set
    // after it. The next two lines lengthen the box by one point at one end only: y 50 with height
    // 380 becomes y 49 with height 381, and the far edge stays at 430.
    frame.setX(0);
    frame.setWidth(width());
    frame.moveTop(frame.y() - 1);
    frame.setHeight(frame.height() + 1);
    // System colours: the box gives them their value in its appearance as it draws.
    mbackingBox = AppKit::NSBoxCreate(frame, 18, firstAlternatingColour());
    kx::ns::sendMessage(mbackingBox, "setBorderWidth:", {1.0});
    kx::ns::sendMessage(mbackingBox, "setBorderColor:", {kx::ns::sendMessage(AppKit::NSColorClass(), "gridColor")});
    // Placed below with no view named to be below of, the box goes under all the subviews already
    // there; the controls were added in the constructor.
    kx::ns::sendMessage(content, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(mbackingBox), -1, QVariant()});
    // The base handler runs last, when the scroll view has its document and the box is in place.
    kx::ui::Window::Event_Open();
}

void identitySelectorWindow2021::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // The stripes go down before the base handler paints, so whatever that draws lies on top of
    // them.
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    kx::ui::Window::Event_Paint(g, areas);
}

void identitySelectorWindow2021::Event_Activate()
{
    // The first activation after opening refreshes nothing; once the user has
    // been elsewhere (installing a certificate, say) every return does.
    if (mneedsRefreshing) {
        // The order matters: updateCertificates reads the selected row and its tag from the list
        // that updateTeamSelector has just filled. Passing false shows the rebuilt rows without a
        // fade.
        updateTeamSelector();
        updateCertificates(false);
    }
    Tarnkit::NSView_invalidate(contentViewOf(*this));
    kx::ui::Window::Event_Activate();
}

void identitySelectorWindow2021::Event_Deactivate()
{
    mneedsRefreshing = true;
    Tarnkit::NSView_invalidate(contentViewOf(*this));
    kx::ui::Window::Event_Deactivate();
}

void identitySelectorWindow2021::Event_Resized()
{
    // Placed at once, as animating would register both controls with the animator at each resize
    // event. With the designed heights, 380 - 104 - 160 leaves 116 free; a third of it is about
    // 38.7, so the title's top becomes 20 + 38.7, cut to 58, and the label follows at 162.
    updateLayout(false);
    kx::ui::Window::Event_Resized();
}

void identitySelectorWindow2021::Event_Resizing()
{
    updateLayout(false);
    kx::ui::Window::Event_Resizing();
}

void identitySelectorWindow2021::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    // Accessibility display options change nothing here: no row of the sheet
    // tells its state by colour alone.
    if (Tarnkit::sameText(name, QString::fromLatin1(kFullColorIconsNotification))) {
        // Both lists are rebuilt and not merely repainted, because updateCertificates picks the
        // title's icon from this setting while it creates the row.
        updateTeamSelector();
        updateCertificates(false);
        // Its kind follows the same setting.
        mdontCodeSignTitle->setIcon(kx::ns::handleOf(ncdCertificateRow::iconStop()));
    }
}

void identitySelectorWindow2021::cancelButton_Action()
{
    // Only closes the sheet; rValue is not touched.
    Close();
}

void identitySelectorWindow2021::certificateHelp_Action()
{
    DocumentHelpViewer::showPage(QString::fromLatin1(kHelpPage));
}

void identitySelectorWindow2021::reportButton_Action()
{
    // Option turns the sheet dark instead, for looking at it that way; nothing
    // turns it back while it is open.
    if (kx::ui::InputState::optionKey()) {
        // NSAppearanceNameDarkAqua exists from macOS 10.14 on, so 10.13 and earlier get the
        // vibrant dark appearance instead.
        setAppearanceName(Tarnkit::operatingSystemIsAtLeastVersion(10, 14, 0) ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                             : QStringLiteral("NSAppearanceNameVibrantDark"));
        Tarnkit::NSView_invalidate(contentViewOf(*this));
        // Makes the next paint of the window or the sidebar fetch the colours again before using
        // them; otherwise the note would keep the colour of the former appearance.
        macOSThemeColors::needsUpdating = true;
        return;
    }
    std::shared_ptr<codesigningTeam> team;
    const int row = mteamSelector->listIndex();
    // Rows 0 and 1 and a missing selection leave the tag empty and the team null. From row 2 on
    // the tag is a team identifier, except on the authority row, which the test below excludes;
    // the diagnostics then run without a team.
    const QString tag = row > 1 ? mteamSelector->rowTag(row).toString() : QString();
    if (row > 1 && !Tarnkit::sameText(tag, QString::fromLatin1(kAuthorityTag))) {
        team = codesigningTeam::create();
        team->name = mteamSelector->cell(row, 0);
        team->ID = tag;
        // Called once both the name and the identifier are set.
        team->update();
    }
    const QString report = signingTools::codesigningDiagnostics(team);
    // Each report is a window of its own that outlives the sheet.
    if (const auto& show = WindowRegistry::instance().log.show)
        show(QString::fromLatin1(kReportTitle), report);
}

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
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"

#include <QPalette>
#include <QWidget>

namespace {

template <class T>
std::unique_ptr<T> made(const char* name, int left, int top, int width, int height, bool lockLeft, bool lockTop,
                        bool lockRight, bool lockBottom)
{
    auto control = std::make_unique<T>();
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    control->setLocks(lockLeft, lockTop, lockRight, lockBottom);
    return control;
}

std::unique_ptr<kx::ui::PushButton> button(const char* name, const char* caption, int left, int width, bool right)
{
    auto made_ = made<kx::ui::PushButton>(name, left, 412, width, 20, !right, false, right, true);
    made_->setCaption(QString::fromUtf8(caption));
    return made_;
}

} // namespace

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
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 700, 450);
    setMinimumSize(700, 400);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    buildControls();
}

identitySelectorWindow2021::~identitySelectorWindow2021() = default;

void identitySelectorWindow2021::buildControls()
{
    auto panel = made<kx::ui::PagePanel>("PagePanel1", 222, 20, 478, 380, true, true, true, true);
    panel->Append();
    panel->Append();
    panel->setValue(0);
    mPagePanel1 = addControl(std::move(panel));

    // Page panels keep window coordinates for their pages' controls.
    auto label = made<kx::ui::Label>("dontCodeSignLabel", 242, 156, 438, 160, true, true, true, false);
    label->setMultiline(true);
    label->setText(dontCodeSignText());
    mdontCodeSignLabel = mPagePanel1->addControlToPage(std::move(label), 0);

    auto title = made<ncdTitleRow>("dontCodeSignTitle", 242, 40, 438, 104, true, true, true, false);
    title->setTitle(sharedStrings::kCaptionDoNotCodeSign());
    mdontCodeSignTitle = mPagePanel1->addControlToPage(std::move(title), 0);
    mdontCodeSignTitle->Open.attach([this](kx::ui::Control&) { dontCodeSignTitle_Open(); });

    auto certificates = made<TWStackView>("certList", 222, 21, 478, 379, true, true, true, true);
    certificates->defaultRowHeight = 36;
    certificates->setScrollingLineStep(20);
    certificates->animationShouldUse = true;
    mcertList = mPagePanel1->addControlToPage(std::move(certificates), 1);
    mcertList->Open.attach([this](kx::ui::Control&) { certList_Open(); });

    auto sidebar = made<TWSidebar>("TWSidebar1", 0, 20, 222, 380, true, true, false, true);
    sidebar->setUseVibrancy(false);
    mTWSidebar1 = addControl(std::move(sidebar));

    auto note = made<kx::ui::Label>("systemRootsNote", 20, 356, 182, 31, true, false, false, true);
    note->setMultiline(true);
    note->setFontName(QStringLiteral("SmallSystem"));
    note->setText(QStringLiteral("Kestrix cannot see certs in the \"System Roots\" keychain."));
    msystemRootsNote = mTWSidebar1->addControl(std::move(note));
    mTWSidebar1->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) { TWSidebar1_Paint(); });

    auto scroll = made<TWScrollView>("TWScrollView20201", 0, 30, 222, 314, true, true, true, true);
    scroll->setScrollbarStyle(AppKit::NSScrollerStyleValue(3));
    scroll->setScrollingLineStep(30);
    mTWScrollView20201 = mTWSidebar1->addControl(std::move(scroll));

    // Becomes the scroll view's document when the window opens.
    auto list = made<TWSourceList>("teamSelector", 0, 31, 222, 311, true, true, false, false);
    list->setColumnCount(1);
    list->setRowHeight(30);
    list->setHasHeader(false);
    list->setSelectionType(kx::ui::ListBox::SelectionType::Single);
    mteamSelector = addControl(std::move(list));
    mteamSelector->Change.attach([this](TWSourceList&) { teamSelector_Change(); });

    mreportButton = addControl(button("reportButton", "Diagnostics Report...", 172, 158, false));
    mreportButton->Action.attach([this](kx::ui::Control&) { reportButton_Action(); });
    auto select = button("selectButton", "Select", 600, 80, true);
    select->setDefault(true);
    mselectButton = addControl(std::move(select));
    mselectButton->Action.attach([this](kx::ui::Control&) { selectButton_Action(); });
    mcertificateHelp = addControl(button("certificateHelp", "Certificates Help...", 20, 140, false));
    mcertificateHelp->Action.attach([this](kx::ui::Control&) { certificateHelp_Action(); });
    auto cancel = button("cancelButton", "Cancel", 508, 80, true);
    cancel->setCancel(true);
    mcancelButton = addControl(std::move(cancel));
    mcancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });

    auto concealer = std::make_unique<TWWallpaperConcealer>();
    concealer->setName(QStringLiteral("TWWC"));
    mTWWC = addControl(std::move(concealer));

    mauthorityCertCheck = std::make_unique<authorityCertCheck>();
    QObject::connect(mauthorityCertCheck.get(), &kx::Thread::userInterfaceUpdate, mauthorityCertCheck.get(),
                     [this](const kx::Dictionary& update) {
                         // A run that a refill overtook reports on rows it never saw.
                         if (!mcheckAgain && !isClosed())
                             authorityCertCheck_UserInterfaceUpdate({update});
                     });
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
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // At every paint, so the note follows the appearance; set only when it
    // differs, as a new palette repaints the sidebar.
    QWidget* note = msystemRootsNote->widget();
    const QColor colour = kx::ui::toQColor(macOSThemeColors::labelSecondaryColor);
    if (note && note->palette().color(QPalette::WindowText) != colour) {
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
    frame.setX(0);
    frame.setWidth(width());
    frame.moveTop(frame.y() - 1);
    frame.setHeight(frame.height() + 1);
    // System colours: the box gives them their value in its appearance as it draws.
    mbackingBox = AppKit::NSBoxCreate(frame, 18, firstAlternatingColour());
    kx::ns::sendMessage(mbackingBox, "setBorderWidth:", {1.0});
    kx::ns::sendMessage(mbackingBox, "setBorderColor:", {kx::ns::sendMessage(AppKit::NSColorClass(), "gridColor")});
    kx::ns::sendMessage(content, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(mbackingBox), -1, QVariant()});
    kx::ui::Window::Event_Open();
}

void identitySelectorWindow2021::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    kx::ui::Window::Event_Paint(g, areas);
}

void identitySelectorWindow2021::Event_Activate()
{
    // The first activation after opening refreshes nothing; once the user has
    // been elsewhere (installing a certificate, say) every return does.
    if (mneedsRefreshing) {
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
        updateTeamSelector();
        updateCertificates(false);
        // Its kind follows the same setting.
        mdontCodeSignTitle->setIcon(kx::ns::handleOf(ncdCertificateRow::iconStop()));
    }
}

void identitySelectorWindow2021::cancelButton_Action()
{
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
        setAppearanceName(Tarnkit::operatingSystemIsAtLeastVersion(10, 14, 0) ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                             : QStringLiteral("NSAppearanceNameVibrantDark"));
        Tarnkit::NSView_invalidate(contentViewOf(*this));
        macOSThemeColors::needsUpdating = true;
        return;
    }
    std::shared_ptr<codesigningTeam> team;
    const int row = mteamSelector->listIndex();
    const QString tag = row > 1 ? mteamSelector->rowTag(row).toString() : QString();
    if (row > 1 && !Tarnkit::sameText(tag, QString::fromLatin1(kAuthorityTag))) {
        team = codesigningTeam::create();
        team->name = mteamSelector->cell(row, 0);
        team->ID = tag;
        team->update();
    }
    const QString report = signingTools::codesigningDiagnostics(team);
    // Each report is a window of its own that outlives the sheet.
    if (const auto& show = WindowRegistry::instance().log.show)
        show(QString::fromLatin1(kReportTitle), report);
}

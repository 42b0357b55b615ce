// The profile well: its controls, the checked assignment, the checks, the
// drag feedback and the action menu with its confirmation popover.
#include "app/pages/provisioning/TWProvisionProfileWell.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/signing/SecurityLookups.h"

#include "platform/core/Clock.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeImageView.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QPixmap>

namespace {

// Builds a control that shows one provisioning profile and routes drops, menu choices and owner
// calls into a single assignment path. Drops, the open panel and the owner all end in assign,
// which reads the file, runs checkProfile, lets rejectProfile refuse it, and only then changes the
// stored file and the child controls. The stored file item is the state everything else depends
// on: it decides which labels show, which menu entries exist and whether a drag is taken.
// canUseAnimation is raised around user gestures and lowered right after, so clearing the file
// from code stays without the poof. Removal is only requested through removeProfile; the file goes
// when the owner assigns an empty item.
constexpr kx::LocalizedText kDragDropLabel("TWProvisionProfileWell.kCaptionDragDropLabel",
                                           "Drag and Drop a Provision Profile file here");

const QString kLocationSet = QStringLiteral("TWProvisionProfileWell.profileFile.Set");

kx::ns::Object* colour(const char* selector)
{
    return AppKit::NSColor_system(selector);
}

// The menu's icons: scaled and padded to the menu icon square.
void putIcon(kx::ui::MenuItem* item, kx::ns::Object* image)
{
    if (!image)
        return;
    // If scaling yields nothing, the unscaled image is used below, so the entry still gets an
    // icon.
    kx::ns::Object* padded = AppKit::NSImage_scaleAndPadToSize(image, Tarnkit::menuitemIconSize, Tarnkit::menuitemIconSize);
    Tarnkit::NSImage(item, kx::ns::handleOf(padded ? padded : image));
}

QString expiryText(const std::optional<kx::DateTime>& date)
{
    // A profile without a date states none; it never counts as expired.
    return date ? Tarnkit::relativeDateAndTime(*date) : QStringLiteral("Not stated");
}

} // namespace

TWProvisionProfileWell::TWProvisionProfileWell()
{
    // The row coordinates below are measured against this 400 by 84 frame, so change them together
    // with it.
    setFrame(0, 0, 400, 84);

    using W = TWProvisionProfileWell;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::keep;
    using kx::ui::table::label;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // Each row's handler stores its control in a member pointer, and the rest of the class uses
    // those pointers without a null test, so a row must not be dropped or left without that step.
    // The geometry is tight: the name line ends at 68 + 279 = 347, short of the button at 358,
    // while the expiry line runs on to 374 and clears the button only because it starts at 33,
    // below the button's bottom edge at 12 + 20 = 32. The drop ring starts hidden and above the
    // frame until a drag shows it.
    const kx::ui::table::Rows<W> rows = {
        {.name = "backgroundWell", .left = 0, .top = 0, .width = 400, .height = 84, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](W& w, Control& c) {
             w.mbackgroundWell = &as<kx::ui::ImageWell>(c);
             w.mbackgroundWell->Open.attach([&w](Control&) { w.backgroundWell_Open(); });
             // The result is handed back to the drag machinery: false for a profile the well
             // wants, true for a drag it does not take.
             w.mbackgroundWell->DragEnter.attach(
                 [&w](Control&, kx::ui::DragItem& item, int) { return w.backgroundWell_DragEnter(item); });
             // Leaving and dropping share dropEnded, so the drag feedback is taken down the same
             // way in both cases.
             w.mbackgroundWell->DragExit.attach([&w](Control&, kx::ui::DragItem&, int) { w.dropEnded(); });
             w.mbackgroundWell->DropObject.attach(
                 [&w](Control&, kx::ui::DragItem& item, int) { w.backgroundWell_DropObject(item); });
         }},
        {.name = "profileIcon", .left = 8, .top = 14, .width = 56, .height = 56, .visible = false,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](W& w, Control& c) {
             w.mprofileIcon = &as<kx::ui::ImageWell>(c);
             w.mprofileIcon->Open.attach([&w](Control&) { w.profileIcon_Open(); });
         }},
        // The profile's lines, shown once a profile is in.
        label<W>({.name = "profileName", .left = 68, .top = 14, .width = 279, .height = 20, .lockRight = true,
                  .visible = false},
                 {.text = "Untitled"}, keep(&W::mprofileName)),
        label<W>({.name = "profileExpiryDate", .left = 68, .top = 33, .width = 306, .height = 17, .lockRight = true,
                  .visible = false},
                 {.text = "Expires: At somepoint in the new future", .font = "SmallSystem"}, keep(&W::mprofileExpiryDate)),
        label<W>({.name = "profileCertificateInformation", .left = 68, .top = 50, .width = 306, .height = 17,
                  .lockRight = true, .visible = false},
                 {.text = "Certificate", .font = "SmallSystem"}, keep(&W::mprofileCertificateInformation)),
        {.name = "dragDropLabel", .left = 0, .top = 32, .width = 400, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& prompt) {
             prompt.setTextAlign(kx::ui::TextAlign::Center);
             prompt.setText(kCaptionDragDropLabel());
         }),
         .handlers = [](W& w, Control& c) {
             w.mdragDropLabel = &as<kx::ui::Label>(c);
             w.mdragDropLabel->Open.attach([&w](Control&) { w.dragDropLabel_Open(); });
         }},
        {.name = "actionButton", .left = 358, .top = 12, .width = 30, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](W& w, Control& c) {
             w.mactionButton = &as<kx::ui::PushButton>(c);
             w.mactionButton->Open.attach([&w](Control&) { w.actionButton_Open(); });
             w.mactionButton->Action.attach([&w](Control&) { w.actionButton_Action(); });
         }},
        {.name = "TWDropRing1", .left = 0, .top = -164, .width = 100, .height = 100, .visible = false,
         .make = make<TWDropRing>(),
         .settings = set<TWDropRing>([](TWDropRing& ring) { ring.setTransparent(true); }),
         .handlers = [](W& w, Control& c) { w.mTWDropRing1 = &as<TWDropRing>(c); }},
    };
    kx::ui::table::Builder<W>(*this, "TWProvisionProfileWell").buildAll(rows);
}

QStringList TWProvisionProfileWell::acceptedTypes()
{
    // The first is the macOS profile type, the second the iOS one.
    return {QStringLiteral("com.apple.provisionprofile"), QStringLiteral("com.apple.mobileprovision")};
}

QString TWProvisionProfileWell::kCaptionDragDropLabel(const QString& language)
{
    return kDragDropLabel.text(language);
}

// ---- opening ----

void TWProvisionProfileWell::backgroundWell_Open()
{
    // The image view takes no dropped images: only profile files.
    kx::ns::sendMessage(mbackgroundWell->handle(), "unregisterDraggedTypes");
    // The profile types are added after the unregistering, which clears every type registered up
    // to then; the other order would leave the well taking no drops.
    for (const QString& type : acceptedTypes())
        mbackgroundWell->AcceptFileDrop(type);
}

void TWProvisionProfileWell::profileIcon_Open()
{
    kx::ui::appkit::installImageViewMessages();
    kx::ns::sendMessage(mprofileIcon->handle(), "setImageFrameStyle:", {0});
    kx::ns::sendMessage(mprofileIcon->handle(), "setImageScaling:", {3});
}

void TWProvisionProfileWell::dragDropLabel_Open()
{
    AppKit::setTextNSColor(*mdragDropLabel, colour("secondaryLabelColor"));
}

void TWProvisionProfileWell::actionButton_Open()
{
    auto* gear = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate")));
    if (!gear)
        return;
    // Rendered at twice the size and then marked with a pixel ratio of 2, the gear stays sharp on
    // dense screens and keeps its logical size: 16 points become 32 pixels that still draw as 16
    // points.
    QImage rendered = gear->rendered(2.0);
    rendered.setDevicePixelRatio(2.0);
    mactionButton->setImage(QIcon(QPixmap::fromImage(rendered)));
}

// ---- the file ----

bool TWProvisionProfileWell::acceptThisFile(const kx::FileItem& file)
{
    if (file.isNull())
        return false;
    // The file already shown is refused too, so dragging it over the well gives no feedback and
    // dropping it does nothing. The open panel does not pass through this test, which is how the
    // same path can be read again.
    if (!mprofileFile.isNull() && Tarnkit::sameText(file.nativePath(), mprofileFile.nativePath()))
        return false;
    return Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), acceptedTypes());
}

void TWProvisionProfileWell::profileFile(const kx::FileItem& value)
{
    // A file item is a value: the same path is the same reference.
    if (value == mprofileFile)
        return;
    assign(value);
}

void TWProvisionProfileWell::profileFileFromNewReference(const kx::FileItem& value)
{
    // Without this test an empty well would raise changed, and during a gesture play the poof,
    // although nothing was removed.
    if (value.isNull() && mprofileFile.isNull())
        return;
    assign(value);
}

void TWProvisionProfileWell::assign(const kx::FileItem& value)
{
    // These outlive the block below because the display part needs them; for an empty value they
    // stay empty and unused.
    QList<Security::SecCertificateRef> certificates;
    QString problem;
    std::shared_ptr<provisioningProfileObject> profile;
    if (!value.isNull()) {
        QString error;
        profile = provisioningProfileObject::createWithFile(value, error);
        if (!profile) {
            // A read failure without an error text ends silently. Either way the return leaves the
            // previous file and its display as they were.
            if (!error.isEmpty())
                Tarnkit::msgBoxError(QStringLiteral("Unable to use the profile \"") + value.displayName() + QStringLiteral("\"."),
                                     error, kLocationSet, value);
            return;
        }
        certificates = profile->certificates();
        // A problem found here does not stop the assignment by itself. An expired profile, for
        // example, is still taken and shown with its warning unless the owner refuses it in the
        // next step.
        problem = checkProfile(*profile, certificates);
        // The problem text goes in by reference, so what the handler leaves in it is what the
        // certificate line shows. A refusal returns before any member or control has changed, and
        // changed is not raised.
        if (rejectProfile.raise(*this, *profile, problem))
            return;
    }

    // Everything that can refuse the value lies above this line. The file is stored before changed
    // is raised, so a handler that asks for profileFile gets the new one.
    mprofileFile = value;
    const bool shown = !value.isNull();
    mprofileIcon->setVisible(shown);
    mprofileName->setVisible(shown);
    mprofileExpiryDate->setVisible(shown);
    mprofileCertificateInformation->setVisible(shown);
    // The prompt and the four profile controls are never meant to show together at rest; only a
    // drag overlays them for a while.
    mdragDropLabel->setVisible(!shown);

    if (shown) {
        kx::ns::Object* finderIcon = kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {value.nativePath()}));
        Tarnkit::NSImage(*mprofileIcon, kx::ns::handleOf(finderIcon));
        // The profile pointer is set whenever shown is true, since a file that could not be read
        // has returned above.
        mprofileExpiryDate->setText(QStringLiteral("Expires: ") + expiryText(profile->expirationDate()));
        mprofileName->setText(Tarnkit::nameWithoutExtension(value));
        fillCertificateLine(problem, certificates);
        changed.raise(*this);
        return;
    }
    // Reached only when the well has just been emptied. The poof is centred in the well, at (200,
    // 42) for the initial 400 by 84 frame, and plays only if the emptying happens inside a user
    // gesture.
    if (canUseAnimation) {
        std::int64_t context = 0;
        AppKit::NSShowAnimationEffectInView(handle(), AppKit::NSAnimationEffectPoof, QPointF(width() / 2.0, height() / 2.0),
                                            QSizeF(0, 0), 0, QByteArray(), context);
    }
    changed.raise(*this);
}

void TWProvisionProfileWell::fillCertificateLine(const QString& problem, const QList<Security::SecCertificateRef>& certificates)
{
    kx::ui::Label& line = *mprofileCertificateInformation;
    // A problem takes precedence over the certificate's name, and the help tag is cleared so that
    // details of an earlier profile do not linger under the warning.
    if (!problem.isEmpty()) {
        line.setText(QStringLiteral("⚠️ ") + problem);
        line.setHelpTag(QString());
    } else if (!certificates.isEmpty() && certificates.first()) {
        const Security::SecCertificateRef& first = certificates.first();
        line.setText(first->subjectSummary());
        // A certificate without an expiry date keeps the "Expires:" line in the help tag, with
        // nothing after the label.
        const std::optional<kx::DateTime> expiry = first->expiryDate();
        line.setHelpTag(first->longDescription() + u'\n' + QStringLiteral("Expires:       ") +
                        (expiry ? Tarnkit::relativeDateAndTime(*expiry) : QString()) + u'\n' +
                        QStringLiteral("Serial number: ") + first->serialNumber());
    } else {
        // checkProfile reports a missing certificate as a problem, so this branch serves the case
        // where a rejectProfile handler has emptied that text.
        line.setText(QString());
        line.setHelpTag(QString());
    }
    AppKit::setTextNSColor(line, colour(problem.isEmpty() ? "secondaryLabelColor" : "systemRedColor"));
}

// Returns the first problem found, or an empty text when there is none. The order is expiry,
// certificate present, certificate in the keychain and trusted, device list, then the owner's own
// checks. Later problems stay hidden behind earlier ones: an expired profile whose certificate is
// also missing reports only the expiry.
QString TWProvisionProfileWell::checkProfile(provisioningProfileObject& profile,
                                             const QList<Security::SecCertificateRef>& certificates)
{
    const std::optional<kx::DateTime> expiry = profile.expirationDate();
    // The division drops the milliseconds: 10,999 ms counts as second 10. The comparison includes
    // equality, so an expiry at exactly second 10 is already expired then, while one at second 11
    // is not. A profile without a date skips the test.
    const qint64 nowSeconds = kx::Clock::current().wallMilliseconds() / 1000;
    if (expiry && double(nowSeconds) >= expiry->secondsSinceEpoch())
        return QStringLiteral("Profile Expired: ") + Tarnkit::relativeDateAndTime(*expiry);

    if (certificates.isEmpty() || !certificates.first())
        return QStringLiteral("The profile holds no developer certificate.");
    // Only the first certificate is looked up and named in messages; the whole list goes to the
    // owner's checks at the end.
    const Security::SecCertificateRef& first = certificates.first();
    const QString summary = first->subjectSummary();
    const QString serial = first->serialNumber();
    QString lookupError;
    bool found = false;
    // The name alone is not enough, because a renewed certificate can carry the same name as the
    // one it replaces. The serial number picks the one the profile really holds.
    for (const Security::SecCertificateRef& candidate : Security::certificatesbyName(summary, lookupError)) {
        if (!candidate || !Tarnkit::sameText(candidate->serialNumber(), serial))
            continue;
        QString reason;
        // The certificate with the right serial settles the matter: if it is not trusted, its
        // reason is returned at once and no further candidates are tried.
        if (!candidate->evalulateTrust(reason))
            return reason;
        found = true;
        break;
    }
    if (!found)
        return QStringLiteral("Cert not found: \"") + summary + QStringLiteral("\" in the keychain.");

    // The device list matters only for a restricted profile; one without such a restriction passes
    // whatever this Mac is.
    if (profile.isRestrictedToDevices() && !profile.isCurrentMacInRestrictedList())
        return QStringLiteral("Profile is restricted, this Mac is not included.");

    // The owner is asked last and only when the built-in checks found nothing, so its handler can
    // count on at least one certificate in the list.
    return performAdditionalChecksOnProfile.raise(*this, profile, certificates);
}

// Reads the stored file again and refreshes only the certificate line, for instance after the
// keychain has changed or the expiry has passed. It raises neither rejectProfile nor changed, so a
// profile already taken stays in the well even if it now has a problem; the owner's additional
// checks do run again through checkProfile.
void TWProvisionProfileWell::recheckProfile()
{
    if (mprofileFile.isNull())
        return;
    QString error;
    const std::shared_ptr<provisioningProfileObject> profile = provisioningProfileObject::createWithFile(mprofileFile, error);
    // A file that can no longer be read leaves the line as it was, without a message.
    if (!profile)
        return;
    const QList<Security::SecCertificateRef> certificates = profile->certificates();
    fillCertificateLine(checkProfile(*profile, certificates), certificates);
}

// ---- drags ----

bool TWProvisionProfileWell::backgroundWell_DragEnter(kx::ui::DragItem& item)
{
    const kx::FileItem file = item.FolderItem();
    // Returning here leaves cursor, ring and labels untouched, so a foreign file or the profile
    // already shown gets no drop feedback.
    if (file.isNull() || !acceptThisFile(file))
        return true;
    kx::ui::Cursors::setApplicationCursor(kx::ui::CursorKind::DragCopy);
    mTWDropRing1->setVisible(true);
    mTWDropRing1->showInNSView(mbackgroundWell->handle());
    // The profile's controls are faded rather than hidden, which keeps their visible flags in step
    // with the stored file; dropEnded only has to bring the opacity back.
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mprofileIcon), static_cast<kx::ui::Control*>(mprofileName),
                                     static_cast<kx::ui::Control*>(mprofileExpiryDate),
                                     static_cast<kx::ui::Control*>(mprofileCertificateInformation)})
        Tarnkit::alphaValueAnimates(*control, 0.2);
    mdragDropLabel->setText(QStringLiteral("Drop the ") + Tarnkit::UTIDescription(file) + QStringLiteral(" here"));
    mdragDropLabel->setBold(true);
    AppKit::setTextNSColor(*mdragDropLabel, colour("labelColor"));
    // The opacity is set to zero before the label becomes visible; otherwise the prompt would
    // flash at full strength before fading in.
    Tarnkit::alphaValue(*mdragDropLabel, 0.0);
    mdragDropLabel->setVisible(true);
    Tarnkit::alphaValueAnimates(*mdragDropLabel, 1.0);
    return false;
}

// Puts the resting look back outright instead of undoing what DragEnter did, so it also fits the
// exit of a drag that was never taken. Text, weight and colour must match the values the prompt is
// opened with.
void TWProvisionProfileWell::dropEnded()
{
    kx::ui::Cursors::setApplicationCursor(std::nullopt);
    mTWDropRing1->hide();
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mprofileIcon), static_cast<kx::ui::Control*>(mprofileName),
                                     static_cast<kx::ui::Control*>(mprofileExpiryDate),
                                     static_cast<kx::ui::Control*>(mprofileCertificateInformation)})
        Tarnkit::alphaValueAnimates(*control, 1.0);
    mdragDropLabel->setText(kCaptionDragDropLabel());
    mdragDropLabel->setBold(false);
    AppKit::setTextNSColor(*mdragDropLabel, colour("secondaryLabelColor"));
    // Only an empty well keeps the prompt. With a profile in, it disappears again and the restored
    // lines take its place.
    mdragDropLabel->setVisible(mprofileFile.isNull());
}

void TWProvisionProfileWell::backgroundWell_DropObject(kx::ui::DragItem& item)
{
    // The feedback comes down first, even for a file that is then refused. It also has to run
    // before the assignment, because it sets the prompt's visibility from the file stored at that
    // moment and assign then sets it for the new one.
    dropEnded();
    const kx::FileItem file = item.FolderItem();
    if (file.isNull() || !acceptThisFile(file))
        return;
    canUseAnimation = true;
    // Goes through the checked assignment, so a dropped profile can still be refused by a read
    // error or by the owner, and the old one then stays.
    profileFile(file);
    canUseAnimation = false;
}

// ---- the action menu ----

std::shared_ptr<kx::ui::MenuItem> TWProvisionProfileWell::actionMenu() const
{
    auto root = kx::ui::MenuItem::create(QString());
    // The tag, not the caption, identifies an entry. actOn compares these same strings, so a tag
    // changed here must be changed there too.
    kx::ui::MenuItem* choose = root->append(QStringLiteral("Choose Provision Profile..."), kx::Variant(QStringLiteral("choose")));
    if (Tarnkit::fullColorToolbarIconsShouldUse())
        putIcon(choose, AppKit::NSImage_withClassicIcon(QStringLiteral("docu")));
    else
        putIcon(choose, AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("doc"), QStringLiteral("document Icon"), QString()));
    // An empty well offers only the choosing; the entries below act on the stored file and need
    // one.
    if (mprofileFile.isNull())
        return root;
    root->append(QStringLiteral("-"));
    putIcon(root->append(QStringLiteral("Get Profile Info"), kx::Variant(QStringLiteral("info"))), icons::infoIcon());
    putIcon(root->append(QStringLiteral("Show in Finder"), kx::Variant(QStringLiteral("sif"))),
            AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
    root->append(QStringLiteral("-"));
    kx::ui::MenuItem* remove = root->append(QStringLiteral("Remove Profile"), kx::Variant(QStringLiteral("del")));
    // The circle is tinted red when the image can be found; without it the entry appears with no
    // icon but works the same.
    if (kx::ns::Object* circle = AppKit::NSImage_withName(QStringLiteral("NSCircleDelete")))
        putIcon(remove, AppKit::NSImage_colorize(circle, colour("systemRedColor")));
    Tarnkit::markAsDestructive(remove);
    return root;
}

void TWProvisionProfileWell::actionButton_Action()
{
    const std::shared_ptr<kx::ui::MenuItem> menu = actionMenu();
    // No choice comes back as null when the menu is dismissed, and nothing happens then.
    kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(*menu, 0, -8, *mactionButton, -1);
    if (!chosen)
        return;
    // The flag covers only what happens before actOn returns. The open panel and the removal
    // popover answer through callbacks, which is why those raise the flag again themselves.
    canUseAnimation = true;
    actOn(chosen->Tag().toString());
    canUseAnimation = false;
}

// Dispatches on the tags given out by actionMenu; an unknown tag does nothing.
void TWProvisionProfileWell::actOn(const QString& tag)
{
    if (tag == QLatin1String("choose"))
        chooseProfile();
    else if (tag == QLatin1String("info"))
        openInformation();
    else if (tag == QLatin1String("sif"))
        Tarnkit::showInFinder(mprofileFile);
    else if (tag == QLatin1String("del"))
        confirmRemoval();
}

void TWProvisionProfileWell::openInformation()
{
    // The window is the registry's; the well keeps no reference to it.
    if (const auto& open = WindowRegistry::instance().profileInformation.open)
        open(mprofileFile);
    else
        kx::SystemLog::write(QStringLiteral("TWProvisionProfileWell: no profile information window is registered"));
}

void TWProvisionProfileWell::chooseProfile()
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowedFileTypes = acceptedTypes();
    kx::ui::Window* window = mactionButton->trueWindow();
    // The panel can outlast the well, for instance when the page is closed meanwhile. The weak
    // guard lets the callback notice this, and it has to be tested before anything that touches
    // this.
    const std::weak_ptr<kx::ui::Control> alive = guard();
    kx::ui::Interaction::current()->beginOpenPanel(panel, window ? window->widget() : nullptr,
                                                   [this, alive](const kx::ui::PanelResult& result) {
                                                       if (alive.expired() || result.response != kx::ui::ModalResponse::OK ||
                                                           result.paths.isEmpty())
                                                           return;
                                                       // A new reference: the same path is read and shown again.
                                                       canUseAnimation = true;
                                                       // Only the first path is used.
                                                       profileFileFromNewReference(kx::FileItem(result.paths.first()));
                                                       canUseAnimation = false;
                                                   });
}

void TWProvisionProfileWell::confirmRemoval()
{
    // As with the open panel, the answer may come after the well is gone, so the callback tests
    // the guard before calling deleteConfirmed.
    const std::weak_ptr<kx::ui::Control> alive = guard();
    // Holding the popover in a member keeps it alive after this method returns. The question names
    // type and file: for Team.provisionprofile it ends in "Team"? with the extension left off.
    mconfirmPopover = TWConfirmDeletePopover::asking(
        {QStringLiteral("You sure you wanna remove the ") + Tarnkit::UTIDescription(mprofileFile) + u' ' + u'"' +
             Tarnkit::nameWithoutExtension(mprofileFile) + QStringLiteral("\"?"),
         TWConfirmDeletePopover::kCaptionCannotBeUndone(), QStringLiteral("Remove Profile"),
         kx::Variant::fromGuardedObject(mactionButton->guard()),
         [this, alive](TWConfirmDeletePopover& source, kx::ui::PushButton& button) {
             if (!alive.expired())
                 deleteConfirmed(source, button);
         }});
    mconfirmPopover->showForControl(*mprofileName, 3);
}

void TWProvisionProfileWell::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    // The callback passes on the button that was pressed, and only the popover's own delete button
    // counts as consent; any other leaves the profile in place.
    if (&button != popover.deleteButton())
        return;
    canUseAnimation = true;
    // The well does not clear its own file here. When the owner answers by assigning an empty item
    // inside its handler, assign runs while the flag is still up and the poof plays; an owner that
    // does nothing leaves the profile shown.
    removeProfile.raise(*this);
    canUseAnimation = false;
}

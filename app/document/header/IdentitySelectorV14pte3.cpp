// The selector's controls, what they show and the status of each channel.
#include "app/document/header/IdentitySelectorV14pte3.h"

#include "app/core/channels/channelDisplayInfo.h"

#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/icons.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/appkit/NSImage.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace {

// Radio button index to channel number. The third is 8, so an index cannot stand in for a channel.
constexpr std::uint64_t kChannelOfIndex[] = {1, 2, 8};
// The caption's leading spaces leave room for the channel icon inside the button.
const QString kCaptionIndent = QStringLiteral("      ");

// Shared images, loaded once and kept for the life of the process.
struct SharedImages {
    kx::ns::Ref<kx::ns::Object> problem, certValid, certIssue, allItems;
};

SharedImages& shared()
{
    // Allocated and never deleted, so no destructor releases the native images while the process
    // shuts down.
    static SharedImages* const kept = new SharedImages;
    return *kept;
}

// Gives an empty reference when the bundle cannot be found. The callers store that as it is, so a
// later call tries again.
kx::ns::Ref<kx::ns::Object> bundleImage(const QString& name)
{
    const auto bundle = Security::securityInterfaceBundle();
    if (!bundle)
        return {};
    const Security::ImageHandle image = bundle->imageForResource(name);
    return kx::ns::Ref<kx::ns::Object>(static_cast<kx::ns::Object*>(image.get()));
}

// A slot is filled only while it is empty, so all selectors share the same image objects. That
// matters for the problem image, which updateStatus recognises by its pointer.
void loadSharedImages()
{
    SharedImages& images = shared();
    if (!images.problem)
        images.problem = AppKit::NSImage_withName(QStringLiteral("NSStatusUnavailableFlat"));
    if (!images.certValid)
        images.certValid = bundleImage(QStringLiteral("CertSmallStd"));
    if (!images.certIssue)
        images.certIssue = bundleImage(QStringLiteral("CertSmallStd_Invalid"));
}

// The system symbol tinted in a system colour, optionally with a configuration.
kx::ns::Object* tintedSymbol(const QString& symbol, const QString& description, const QVariant& configuration,
                             const char* colour, int effect)
{
    // The symbol is looked up by name at run time; a null result means the system does not have
    // it, and the caller then shows no image.
    const QVariant made = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")),
                                              "imageWithSystemSymbolName:accessibilityDescription:", {symbol, description});
    kx::ns::Object* image = kx::ns::objectFromValue(made);
    if (!image)
        return nullptr;
    // The configuration does not change the image in place but gives another one, which has to
    // replace the pointer before the tint is applied.
    if (configuration.isValid())
        image = kx::ns::objectFromValue(kx::ns::sendMessage(image, "imageWithSymbolConfiguration:", {configuration}));
    QVariant color = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), colour);
    // With effect 0 the system colour is used as it is; otherwise the colour is exchanged for its
    // variant for that effect.
    if (effect != 0)
        color = kx::ns::sendMessage(kx::ns::objectFromValue(color), "colorWithSystemEffect:", {effect});
    return AppKit::NSImage_colorize(image, kx::ns::objectFromValue(color));
}

QVariant symbolConfiguration(double pointSize, const QString& weight)
{
    return kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")),
                               "configurationWithPointSize:weight:", {pointSize, Tarnkit::CGFloatConstant(weight)});
}

void showImage(kx::ui::ImageWell& well, kx::ns::Object* image)
{
    // Without a native view there is nothing to send the message to, so the call does nothing. A
    // null image is passed on as an empty value, which clears the well.
    if (!well.handle())
        return;
    kx::ns::sendMessage(well.handle(), "setImage:",
                        {image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant()});
}

// The width the label's text needs on one line.
double naturalWidth(const kx::ui::Label& label)
{
    // Measures with the label's own font when it has a widget, else with the default font.
    // updateStatus compares the result with the label's width to choose between one and two lines.
    const QWidget* view = label.widget();
    const QFontMetricsF metrics(view ? view->font() : QFont());
    return metrics.horizontalAdvance(label.text());
}

} // namespace

IdentitySelectorV14pte3::IdentitySelectorV14pte3()
{
    kx::ui::Control::Open.seal();
    // The size the rows in buildControls are laid out for: the panel starts at 20 and is 106 high,
    // which ends at 126.
    setFrame(0, 0, 222, 126);
    setTransparent(true);
    setHasBackgroundColor(false);
    // Only creates the controls. Their images, captions and native settings follow in Event_Open.
    buildControls();
}

IdentitySelectorV14pte3::~IdentitySelectorV14pte3()
{
    // The notification centre was given this object's address in Event_Open, so it has to be
    // withdrawn before the object is gone.
    twNotificationCenter::stopListening(this);
}

// Describes the controls as a table of rows and lets the builder create them. The handlers of the
// rows store a pointer to each control in a member, and the other methods use these pointers
// without testing them, so a row cannot be dropped without going through those methods.
void IdentitySelectorV14pte3::buildControls()
{
    using S = IdentitySelectorV14pte3;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    std::vector<Row> rows = {
        {.name = "teamSelector", .left = 20, .top = 1, .width = 166, .height = 20,
         .make = make<kx::ui::PopupMenu>(),
         .handlers = [](S& s, Control& c) {
             // The menu serves as a display: row 0 is the default caption, then a separator and
             // the row for the team. Selecting row 0 shows the caption until a team is set.
             s.mteamSelector = &as<kx::ui::PopupMenu>(c);
             s.mteamSelector->AddRow(kDefaultCaption());
             s.mteamSelector->AddSeparator();
             s.mteamSelector->AddRow(QStringLiteral("Team"));
             s.mteamSelector->setSelectedRowIndex(0);
             // A press opens the identity selector, never the menu.
             s.mteamSelector->MouseDown.attach([&s](Control&, int, int) {
                 s.openIdentitySelector();
                 return true;
             });
         }},
        {.name = "actionButton", .left = 192, .top = -1, .width = 20, .height = 20,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>([](kx::ui::PushButton& action) { action.setCaption({}); }),
         .handlers = [](S& s, Control& c) {
             s.mactionButton = &as<kx::ui::PushButton>(c);
             s.mactionButton->Action.attach([&s](Control& button) { s.actionButton_Action(as<kx::ui::PushButton>(button)); });
         }},
        {.name = "PagePanel1", .left = 0, .top = 20, .width = 222, .height = 106, .lockBottom = true,
         .make = [] { return std::make_unique<kx::ui::PagePanel>(2); },
         .handlers = [](S& s, Control& c) {
             s.mpagePanel = &as<kx::ui::PagePanel>(c);
             // Page 0 holds the notice that nothing is signed and page 1 the channels, so a new
             // selector starts with the notice.
             s.mpagePanel->setValue(0);
         }},
        {.name = "ImageWell1", .parent = "PagePanel1", .page = 0, .left = 95, .top = 27, .width = 32, .height = 32,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](S& s, Control& c) { s.mcautionWell = &as<kx::ui::ImageWell>(c); }},
        {.name = "Label1", .parent = "PagePanel1", .page = 0, .left = 20, .top = 57, .width = 182, .height = 20,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setText(QStringLiteral("Do not code sign"));
             label.setBold(true);
             label.setTextAlign(kx::ui::TextAlign::Left);
         }),
         .handlers = [](S& s, Control& c) { s.mlabel1 = &as<kx::ui::Label>(c); }},
        {.name = "Label2", .parent = "PagePanel1", .page = 0, .left = 20, .top = 79, .width = 182, .height = 34,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setText(QStringLiteral("Select a Signing Identity from above to sign this application"));
             label.setFontName(QStringLiteral("SmallSystem"));
             label.setMultiline(true);
             label.setTextAlign(kx::ui::TextAlign::Left);
         }),
         .handlers = [](S& s, Control& c) { s.mlabel2 = &as<kx::ui::Label>(c); }},
    };
    // A radio button per channel, with the channel's icon and its status icon
    // inside it.
    const char* const captions[] = {"      Website Release", "      Mac App Store", "      Development"};
    for (int i = 0; i < 3; ++i) {
        // The starting tops are 25, 50 and 75. updateStatus moves the second and third buttons
        // later to make room for the message.
        const int top = 25 + 25 * i;
        rows.push_back({.name = "channelSelector", .index = i, .parent = "PagePanel1", .page = 1,
                        .left = 20, .top = top, .width = 191, .height = 20,
                        .make = make<channelSelectorButton>(),
                        .settings = set<channelSelectorButton>([i, caption = captions[i]](channelSelectorButton& button) {
                            // A first caption only; updateChannelIndicators replaces it with the
                            // name from channelDisplayInfo when the selector opens.
                            button.setCaption(QString::fromLatin1(caption));
                            kx::ui::TextStyle style = button.textStyle();
                            style.bold = i == 0;
                            button.setTextStyle(style);
                        }),
                        .handlers = [i](S& s, Control& c) {
                            // The index is captured by value because the handler runs from
                            // buildAll, after this loop has ended.
                            auto* radio = &as<channelSelectorButton>(c);
                            s.mchannelSelector[std::size_t(i)] = radio;
                            // The first channel starts switched on, matching the bold caption set
                            // above.
                            radio->setValue(i == 0);
                            radio->Action.attach([&s](Control& r) { s.channelSelector_Action(as<channelSelectorButton>(r)); });
                            radio->MouseDown.attach([&s](Control& r, int x, int y) {
                                return s.channelSelector_MouseDown(as<channelSelectorButton>(r), x, y);
                            });
                        }});
        // The icon is a child of the radio button, yet its position uses the same origin as the
        // button's: 40 and top + 3 lie inside a button at 20 and top. Moving the button's row
        // means moving these numbers too.
        rows.push_back({.name = "channelIcon", .index = i, .parent = "channelSelector", .parentIndex = i,
                        .left = 40, .top = top + 3, .width = 16, .height = 16,
                        .make = make<channelIconWell>(),
                        .settings = set<channelIconWell>([](channelIconWell& icon) {
                            icon.setFrameStyle(0);
                            icon.setImageScaling(0);
                        }),
                        .handlers = [i](S& s, Control& c) { s.mchannelIcon[std::size_t(i)] = &as<channelIconWell>(c); }});
        // The right edge, 195 + 16 = 211, is that of the button, 20 + 191. The lock to the right
        // keeps it there when the width changes.
        rows.push_back({.name = "statusIcon", .index = i, .parent = "channelSelector", .parentIndex = i,
                        .left = 195, .top = top + 3, .width = 16, .height = 16, .lockLeft = false, .lockRight = true,
                        .make = make<statusIconWell>(),
                        .settings = set<statusIconWell>([](statusIconWell& status) {
                            status.setFrameStyle(0);
                            status.setImageScaling(0);
                        }),
                        .handlers = [i](S& s, Control& c) { s.mstatusIcon[std::size_t(i)] = &as<statusIconWell>(c); }});
    }
    rows.push_back({.name = "statusMessage", .parent = "PagePanel1", .page = 1, .left = 62, .top = 97, .width = 148, .height = 16,
                    .make = make<kx::ui::Label>(),
                    .settings = set<kx::ui::Label>([](kx::ui::Label& message) {
                        // Sample text, replaced by updateStatus as soon as there is a team with a
                        // status.
                        message.setText(QStringLiteral("Valid until May 28th, 2022"));
                        message.setFontName(QStringLiteral("SmallSystem"));
                        message.setMultiline(true);
                        // Selectable text would take the mouse for itself, while this label is
                        // meant to react to a press.
                        message.setSelectable(false);
                    }),
                    .handlers = [](S& s, Control& c) {
                        s.mstatusMessage = &as<kx::ui::Label>(c);
                        // A click on the message opens the identity selector and goes on as usual.
                        s.mstatusMessage->MouseDown.attach([&s](Control&, int, int) {
                            s.openIdentitySelector();
                            return false;
                        });
                    }});
    rows.push_back({.name = "certIcon", .parent = "PagePanel1", .page = 1, .left = 40, .top = 97, .width = 16, .height = 16,
                    .make = make<kx::ui::ImageWell>(),
                    .handlers = [](S& s, Control& c) { s.mcertIcon = &as<kx::ui::ImageWell>(c); }});
    // The handlers above run from here, so the control members are not to be used before this
    // call.
    kx::ui::table::Builder<S>(*this, "IdentitySelectorV14pte3").buildAll(rows);
}

// Finishes what the constructor began, once the native views can be reached: subscribes to
// changes, sets up the image wells, fills in team and channels, and tells listeners last.
void IdentitySelectorV14pte3::Event_Open()
{
    setTransparent(true);
    twNotificationCenter::listen(this, {QString::fromLatin1(codesigningTeam::kNotificationCertsUpdated),
                                        QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"),
                                        QString::fromLatin1(kFadingChanged), channelDisplayInfo::kUseAppleNamesChanged});
    // Has to come before the certificate image is shown below, since the getters return whatever
    // the slots hold and load nothing themselves.
    loadSharedImages();

    // What the controls' own open handlers set on their native views.
    mcautionWell->setFrameStyle(0);
    mcautionWell->setImageScaling(3);
    showImage(*mcautionWell, iconCaution(false));
    mcertIcon->setFrameStyle(0);
    mcertIcon->setImageScaling(0);
    showImage(*mcertIcon, iconCertValid());
    mactionButton->setBordered(false);
    // Without the system image the button simply stays without a picture. The native image is
    // converted by way of QImage, because the button takes a QIcon.
    if (kx::ns::Object* gear = AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate")))
        mactionButton->setImage(QIcon(QPixmap::fromImage(
            kx::ui::appkit::imageOfValue(kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(gear))))));

    updateTeamSelector();
    updateChannelIndicators();
    updateFading();
    // Raised at the end, so that whoever handles the event finds a selector that is completely
    // filled in.
    Open.raise(*this);
}

kx::ns::Object* IdentitySelectorV14pte3::iconProblem() { return shared().problem.get(); }
kx::ns::Object* IdentitySelectorV14pte3::iconCertValid() { return shared().certValid.get(); }
kx::ns::Object* IdentitySelectorV14pte3::iconCertIssue() { return shared().certIssue.get(); }

// Fetched on first use and not with the others in loadSharedImages; while the image is missing,
// each call looks for it again.
kx::ns::Object* IdentitySelectorV14pte3::allItemsIcon()
{
    SharedImages& images = shared();
    if (!images.allItems)
        images.allItems = bundleImage(QStringLiteral("All Items"));
    return images.allItems.get();
}

// Asks the native view which image it holds, so the result can be compared by pointer with a
// shared image. Null stands for an empty well as well as for a missing view.
kx::ns::Object* IdentitySelectorV14pte3::shownImage(const kx::ui::ImageWell& well)
{
    if (!well.handle())
        return nullptr;
    return kx::ns::objectFromValue(kx::ns::sendMessage(well.handle(), "image"));
}

std::shared_ptr<codesigningTeam> IdentitySelectorV14pte3::signingTeam() const
{
    // The cast gives null both when no team is set and when the team is of another kind, so
    // callers have one case to test.
    const auto* document = dynamic_cast<const Security::DocumentTeam*>(mteam.get());
    return document ? document->team() : nullptr;
}

// Sums up the certificates a channel needs as one icon and one line of text. The icon follows the
// worst certificate, and a problem text takes precedence over a validity date. Without a signing
// team, or for a channel number other than 1, 2 or 8, there is no status at all.
std::optional<IdentitySelectorV14pte3::Status> IdentitySelectorV14pte3::channelStatus(std::uint64_t channel) const
{
    const std::shared_ptr<codesigningTeam> team = signingTeam();
    if (!team)
        return std::nullopt;
    QList<std::shared_ptr<certificateProxy>> certificates;
    switch (channel) {
    case 1: certificates = {team->developerIDApplication}; break;
    // The App Store needs two certificates, one for the application and one for the installer, so
    // either of them can spoil the status.
    case 2: certificates = {team->appStoreApplication, team->appStoreInstaller}; break;
    case 8: certificates = {team->appStoreDebugging}; break;
    default: return std::nullopt;
    }
    // Ranks the worst finding: 0 valid, 1 expiring, 2 unusable as it is, 3 not installed. It is
    // only ever raised, so a valid certificate after an expired one does not hide the problem.
    int severity = 0;
    QString validity;
    QString problem;
    for (const auto& certificate : certificates) {
        if (!certificate)
            continue;
        // The date can be missing, which statusNoExpiryDate reports; the text is then empty and
        // not dereferenced.
        const QString expiry = certificate->expiryDate ? Tarnkit::abbreviatedDate(*certificate->expiryDate) : QString();
        switch (certificate->status()) {
        case certificateProxy::statusValid:
            validity = QStringLiteral("Valid until ") + expiry;
            break;
        case certificateProxy::statusExpiring:
            severity = std::max(severity, 1);
            validity = QStringLiteral("Expires on ") + expiry;
            break;
        case certificateProxy::statusNotInstalled:
            severity = std::max(severity, 3);
            problem = QStringLiteral("Missing ") + certificate->shortName + QStringLiteral(" certificate");
            break;
        // These three states share a rank, and the certificate supplies the wording itself.
        case certificateProxy::statusExpired:
        case certificateProxy::statusMissingPrivateKey:
        case certificateProxy::statusNoExpiryDate:
            severity = std::max(severity, 2);
            problem = certificate->statusMessage;
            break;
        default:
            break;
        }
    }
    kx::ns::Object* icon = nullptr;
    // Ranks 2 and 3 share the problem icon. It must be the shared image object, because
    // updateStatus later compares the pointer to find out whether the row has a problem.
    if (severity == 0)
        icon = AppKit::NSImage_withName(QStringLiteral("NSImageNameStatusAvailable"));
    else if (severity == 1)
        icon = AppKit::NSImage_withName(QStringLiteral("NSStatusPartiallyAvailableFlat"));
    else
        icon = iconProblem();
    return Status{icon, problem.isEmpty() ? validity : problem};
}

// Shows the status text of the selected channel under its radio button, moves the other buttons to
// make room and picks the matching certificate icon. Without a team or a status the layout stays
// as it was.
void IdentitySelectorV14pte3::updateStatus()
{
    if (!mteam)
        return;
    const std::optional<Status> status = channelStatus(mselectedChannel);
    if (!status)
        return;
    mstatusMessage->setText(status->second);
    // The text has to be set before it is measured. If it is wider than the label it gets 28 for
    // two lines, else 16 for one.
    mstatusMessage->setHeight(naturalWidth(*mstatusMessage) > mstatusMessage->width() ? 28 : 16);
    // The smaller gap makes up for the taller message: with the last channel selected, the buttons
    // stand at 25, 50 and 75 and the message runs from 98 to 126, just the height of the selector.
    const int gap = mstatusMessage->height() == 28 ? 5 : 8;

    std::shared_ptr<TWControlAnimator> animator;
    // The controls are registered before any of them is moved. The flag is cleared once used, so
    // the next update moves them at once unless it is set again.
    if (mwithAnimation && Tarnkit::animationUse()) {
        animator = std::make_shared<TWControlAnimator>(QStringLiteral("IdentitySelectorV14pte3.updateStatus"));
        animator->register_(mchannelSelector[1], 0);
        animator->register_(mchannelSelector[2], 0);
        animator->register_(mcertIcon, 0);
        animator->register_(mstatusMessage, 0);
        mwithAnimation = false;
    }

    // If no button is on, the first channel is taken as selected.
    int selected = 0;
    for (int i = 0; i < 3; ++i)
        if (mchannelSelector[std::size_t(i)]->value())
            selected = i;
    // Stacks the controls from the top, with the message 3 below the selected button. For the
    // first channel and a one-line message: button 25 to 45, message 48 to 64, second button 72 to
    // 92, third button from 100.
    double y = Tarnkit::bottom(*mchannelSelector[0]) + gap;
    if (selected == 0) {
        mstatusMessage->setTop(Tarnkit::bottom(*mchannelSelector[0]) + 3);
        y = Tarnkit::bottom(*mstatusMessage) + gap;
    }
    mchannelSelector[1]->setTop(y);
    y = Tarnkit::bottom(*mchannelSelector[1]) + gap;
    if (selected == 1) {
        mstatusMessage->setTop(Tarnkit::bottom(*mchannelSelector[1]) + 3);
        y = Tarnkit::bottom(*mstatusMessage) + gap;
    }
    mchannelSelector[2]->setTop(y);
    if (selected == 2)
        mstatusMessage->setTop(Tarnkit::bottom(*mchannelSelector[2]) + 3);
    // The icon follows the message, so its top can only be set after the message has its final
    // place.
    mcertIcon->setTop(mstatusMessage->top() - 1);

    // Identity, not likeness: only the shared problem image counts (an
    // empty well counts too, when that image is missing).
    const bool problem = shownImage(*mstatusIcon[std::size_t(selected)]) == iconProblem();
    // Systems before Big Sur have no system symbols, so they get the certificate pictures, as do
    // users of full colour icons.
    if (Tarnkit::fullColorToolbarIconsShouldUse() || !Tarnkit::operatingSystemisAtLeastBigSur) {
        showImage(*mcertIcon, problem ? iconCertIssue() : iconCertValid());
    } else if (problem) {
        showImage(*mcertIcon, icons::stop());
    } else {
        showImage(*mcertIcon, tintedSymbol(QStringLiteral("checkmark.shield.fill"), QStringLiteral("error"),
                                           symbolConfiguration(0, QStringLiteral("NSFontWeightBlack")),
                                           "systemGreenColor", 1));
    }
    // The animator, released here, starts the moves.
}

kx::ns::Object* IdentitySelectorV14pte3::iconCaution(bool bold) const
{
    // The argument only matters on this path, where it selects the filled symbol with a heavier
    // weight at size 13. With full colour icons, or before Big Sur, the same caution image is
    // returned either way.
    if (!Tarnkit::fullColorIconsUsersChoice() && Tarnkit::operatingSystemisAtLeastBigSur) {
        return tintedSymbol(bold ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("exclamationmark.triangle"),
                            QStringLiteral("Installer"),
                            bold ? symbolConfiguration(13, QStringLiteral("NSFontWeightBold")) : QVariant(),
                            "systemOrangeColor", 0);
    }
    return AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
}

void IdentitySelectorV14pte3::updateChannelIndicators()
{
    // Pictures and names are in the order of the radio buttons: website, App Store, development.
    // All must change together, since one index is used for them all.
    kx::ns::Object* const pictures[] = {channelDisplayInfo::websiteChannelIcon(), channelDisplayInfo::appStoreChannelIcon(),
                                        channelDisplayInfo::developerChannelIcon()};
    const QString names[] = {channelDisplayInfo::websiteChannelNameShort(), channelDisplayInfo::appStoreChannelNameShort(),
                             channelDisplayInfo::developerChannelNameShort()};
    for (std::size_t i = 0; i < 3; ++i) {
        showImage(*mchannelIcon[i], pictures[i]);
        // The indent has to be put in front again each time, because setting the caption replaces
        // the whole text and the icon would cover the start of the name.
        mchannelSelector[i]->setCaption(kCaptionIndent + names[i]);
    }
}

void IdentitySelectorV14pte3::Event_Activate()
{
    // The casts give the list one element type, as the members point to different control classes.
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mteamSelector), static_cast<kx::ui::Control*>(mactionButton),
                                     static_cast<kx::ui::Control*>(mchannelSelector[0]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[1]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[2]), static_cast<kx::ui::Control*>(mcertIcon)})
        control->setEnabled(true);
    // The message is not in the list above; only its colour tells an active window from an
    // inactive one. Event_Deactivate sets the counterpart.
    AppKit::setTextNSColor(*mstatusMessage, kx::ns::objectFromValue(kx::ns::sendMessage(
                                                kx::ns::Class::named(QStringLiteral("NSColor")), "controlTextColor")));
    ContainerControl::Event_Activate();
}

void IdentitySelectorV14pte3::Event_Deactivate()
{
    // The same controls as in Event_Activate; one added to only one of the lists would stay
    // disabled or never look inactive.
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mteamSelector), static_cast<kx::ui::Control*>(mactionButton),
                                     static_cast<kx::ui::Control*>(mchannelSelector[0]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[1]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[2]), static_cast<kx::ui::Control*>(mcertIcon)})
        control->setEnabled(false);
    AppKit::setTextNSColor(*mstatusMessage, kx::ns::objectFromValue(kx::ns::sendMessage(
                                                kx::ns::Class::named(QStringLiteral("NSColor")), "disabledControlTextColor")));
    ContainerControl::Event_Deactivate();
}

void IdentitySelectorV14pte3::Event_MouseEnter()
{
    // Changed before updateFading is called, so that it works with the new state.
    misMouseIn = true;
    updateFading();
    ContainerControl::Event_MouseEnter();
}

void IdentitySelectorV14pte3::Event_MouseExit()
{
    // Undoes what Event_MouseEnter set, in the same order: first the flag, then the fading, then
    // the base class.
    misMouseIn = false;
    updateFading();
    ContainerControl::Event_MouseExit();
}

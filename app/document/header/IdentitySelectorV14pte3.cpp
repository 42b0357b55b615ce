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

constexpr std::uint64_t kChannelOfIndex[] = {1, 2, 8};
// The caption's leading spaces leave room for the channel icon inside the button.
const QString kCaptionIndent = QStringLiteral("      ");

// Shared images, loaded once and kept for the life of the process.
struct SharedImages {
    kx::ns::Ref<kx::ns::Object> problem, certValid, certIssue, allItems;
};

SharedImages& shared()
{
    static SharedImages* const kept = new SharedImages;
    return *kept;
}

kx::ns::Ref<kx::ns::Object> bundleImage(const QString& name)
{
    const auto bundle = Security::securityInterfaceBundle();
    if (!bundle)
        return {};
    const Security::ImageHandle image = bundle->imageForResource(name);
    return kx::ns::Ref<kx::ns::Object>(static_cast<kx::ns::Object*>(image.get()));
}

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
    const QVariant made = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")),
                                              "imageWithSystemSymbolName:accessibilityDescription:", {symbol, description});
    kx::ns::Object* image = kx::ns::objectFromValue(made);
    if (!image)
        return nullptr;
    if (configuration.isValid())
        image = kx::ns::objectFromValue(kx::ns::sendMessage(image, "imageWithSymbolConfiguration:", {configuration}));
    QVariant color = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), colour);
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
    if (!well.handle())
        return;
    kx::ns::sendMessage(well.handle(), "setImage:",
                        {image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant()});
}

// The width the label's text needs on one line.
double naturalWidth(const kx::ui::Label& label)
{
    const QWidget* view = label.widget();
    const QFontMetricsF metrics(view ? view->font() : QFont());
    return metrics.horizontalAdvance(label.text());
}

template <typename T>
std::unique_ptr<T> made(const QString& name, int left, int top, int width, int height)
{
    auto control = std::make_unique<T>();
    control->setName(name);
    control->setFrame(left, top, width, height);
    control->setLocks(true, true, false, false);
    return control;
}

} // namespace

IdentitySelectorV14pte3::IdentitySelectorV14pte3()
{
    kx::ui::Control::Open.seal();
    setFrame(0, 0, 222, 126);
    setTransparent(true);
    setHasBackgroundColor(false);
    buildControls();
}

IdentitySelectorV14pte3::~IdentitySelectorV14pte3()
{
    twNotificationCenter::stopListening(this);
}

void IdentitySelectorV14pte3::buildControls()
{
    auto popup = made<kx::ui::PopupMenu>(QStringLiteral("teamSelector"), 20, 1, 166, 20);
    mteamSelector = addControl(std::move(popup));
    mteamSelector->AddRow(kDefaultCaption());
    mteamSelector->AddSeparator();
    mteamSelector->AddRow(QStringLiteral("Team"));
    mteamSelector->setSelectedRowIndex(0);
    // A press opens the identity selector, never the menu.
    mteamSelector->MouseDown.attach([this](kx::ui::Control&, int, int) {
        openIdentitySelector();
        return true;
    });

    auto action = made<kx::ui::PushButton>(QStringLiteral("actionButton"), 192, -1, 20, 20);
    action->setCaption({});
    mactionButton = addControl(std::move(action));
    mactionButton->Action.attach([this](kx::ui::Control& button) {
        actionButton_Action(static_cast<kx::ui::PushButton&>(button));
    });

    auto panel = std::make_unique<kx::ui::PagePanel>(2);
    panel->setName(QStringLiteral("PagePanel1"));
    panel->setFrame(0, 20, 222, 106);
    panel->setLocks(true, true, false, true);
    mpagePanel = addControl(std::move(panel));
    mpagePanel->setValue(0);

    mcautionWell = mpagePanel->addControlToPage(made<kx::ui::ImageWell>(QStringLiteral("ImageWell1"), 95, 27, 32, 32), 0);
    auto label1 = made<kx::ui::Label>(QStringLiteral("Label1"), 20, 57, 182, 20);
    label1->setText(QStringLiteral("Do not code sign"));
    label1->setBold(true);
    label1->setTextAlign(kx::ui::TextAlign::Left);
    mlabel1 = mpagePanel->addControlToPage(std::move(label1), 0);
    auto label2 = made<kx::ui::Label>(QStringLiteral("Label2"), 20, 79, 182, 34);
    label2->setText(QStringLiteral("Select a Signing Identity from above to sign this application"));
    label2->setFontName(QStringLiteral("SmallSystem"));
    label2->setMultiline(true);
    label2->setTextAlign(kx::ui::TextAlign::Left);
    mlabel2 = mpagePanel->addControlToPage(std::move(label2), 0);

    const char* const captions[] = {"      Website Release", "      Mac App Store", "      Development"};
    for (int i = 0; i < 3; ++i) {
        const int top = 25 + 25 * i;
        auto button = made<channelSelectorButton>(QStringLiteral("channelSelector"), 20, top, 191, 20);
        button->setIndex(i);
        button->setCaption(QString::fromLatin1(captions[i]));
        kx::ui::TextStyle style = button->textStyle();
        style.bold = i == 0;
        button->setTextStyle(style);
        channelSelectorButton* radio = mpagePanel->addControlToPage(std::move(button), 1);
        mchannelSelector[std::size_t(i)] = radio;
        radio->setValue(i == 0);
        radio->Action.attach([this](kx::ui::Control& c) { channelSelector_Action(static_cast<channelSelectorButton&>(c)); });
        radio->MouseDown.attach([this](kx::ui::Control& c, int x, int y) {
            return channelSelector_MouseDown(static_cast<channelSelectorButton&>(c), x, y);
        });

        auto icon = made<channelIconWell>(QStringLiteral("channelIcon"), 40, top + 3, 16, 16);
        icon->setIndex(i);
        icon->setFrameStyle(0);
        icon->setImageScaling(0);
        mchannelIcon[std::size_t(i)] = radio->addControl(std::move(icon));
        auto status = made<statusIconWell>(QStringLiteral("statusIcon"), 195, top + 3, 16, 16);
        status->setIndex(i);
        status->setLocks(false, true, true, false);
        status->setFrameStyle(0);
        status->setImageScaling(0);
        mstatusIcon[std::size_t(i)] = radio->addControl(std::move(status));
    }

    auto message = made<kx::ui::Label>(QStringLiteral("statusMessage"), 62, 97, 148, 16);
    message->setText(QStringLiteral("Valid until May 28th, 2022"));
    message->setFontName(QStringLiteral("SmallSystem"));
    message->setMultiline(true);
    message->setSelectable(false);
    mstatusMessage = mpagePanel->addControlToPage(std::move(message), 1);
    // A click on the message opens the identity selector and goes on as usual.
    mstatusMessage->MouseDown.attach([this](kx::ui::Control&, int, int) {
        openIdentitySelector();
        return false;
    });
    mcertIcon = mpagePanel->addControlToPage(made<kx::ui::ImageWell>(QStringLiteral("certIcon"), 40, 97, 16, 16), 1);
}

void IdentitySelectorV14pte3::Event_Open()
{
    setTransparent(true);
    twNotificationCenter::listen(this, {QString::fromLatin1(codesigningTeam::kNotificationCertsUpdated),
                                        QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"),
                                        QString::fromLatin1(kFadingChanged), channelDisplayInfo::kUseAppleNamesChanged});
    loadSharedImages();

    // What the controls' own open handlers set on their native views.
    mcautionWell->setFrameStyle(0);
    mcautionWell->setImageScaling(3);
    showImage(*mcautionWell, iconCaution(false));
    mcertIcon->setFrameStyle(0);
    mcertIcon->setImageScaling(0);
    showImage(*mcertIcon, iconCertValid());
    mactionButton->setBordered(false);
    if (kx::ns::Object* gear = AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate")))
        mactionButton->setImage(QIcon(QPixmap::fromImage(
            kx::ui::appkit::imageOfValue(kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(gear))))));

    updateTeamSelector();
    updateChannelIndicators();
    updateFading();
    Open.raise(*this);
}

kx::ns::Object* IdentitySelectorV14pte3::iconProblem() { return shared().problem.get(); }
kx::ns::Object* IdentitySelectorV14pte3::iconCertValid() { return shared().certValid.get(); }
kx::ns::Object* IdentitySelectorV14pte3::iconCertIssue() { return shared().certIssue.get(); }

kx::ns::Object* IdentitySelectorV14pte3::allItemsIcon()
{
    SharedImages& images = shared();
    if (!images.allItems)
        images.allItems = bundleImage(QStringLiteral("All Items"));
    return images.allItems.get();
}

kx::ns::Object* IdentitySelectorV14pte3::shownImage(const kx::ui::ImageWell& well)
{
    if (!well.handle())
        return nullptr;
    return kx::ns::objectFromValue(kx::ns::sendMessage(well.handle(), "image"));
}

std::shared_ptr<codesigningTeam> IdentitySelectorV14pte3::signingTeam() const
{
    const auto* document = dynamic_cast<const Security::DocumentTeam*>(mteam.get());
    return document ? document->team() : nullptr;
}

std::optional<IdentitySelectorV14pte3::Status> IdentitySelectorV14pte3::channelStatus(std::uint64_t channel) const
{
    const std::shared_ptr<codesigningTeam> team = signingTeam();
    if (!team)
        return std::nullopt;
    QList<std::shared_ptr<certificateProxy>> certificates;
    switch (channel) {
    case 1: certificates = {team->developerIDApplication}; break;
    case 2: certificates = {team->appStoreApplication, team->appStoreInstaller}; break;
    case 8: certificates = {team->appStoreDebugging}; break;
    default: return std::nullopt;
    }
    int severity = 0;
    QString validity;
    QString problem;
    for (const auto& certificate : certificates) {
        if (!certificate)
            continue;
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
    if (severity == 0)
        icon = AppKit::NSImage_withName(QStringLiteral("NSImageNameStatusAvailable"));
    else if (severity == 1)
        icon = AppKit::NSImage_withName(QStringLiteral("NSStatusPartiallyAvailableFlat"));
    else
        icon = iconProblem();
    return Status{icon, problem.isEmpty() ? validity : problem};
}

void IdentitySelectorV14pte3::updateStatus()
{
    if (!mteam)
        return;
    const std::optional<Status> status = channelStatus(mselectedChannel);
    if (!status)
        return;
    mstatusMessage->setText(status->second);
    mstatusMessage->setHeight(naturalWidth(*mstatusMessage) > mstatusMessage->width() ? 28 : 16);
    const int gap = mstatusMessage->height() == 28 ? 5 : 8;

    std::shared_ptr<TWControlAnimator> animator;
    if (mwithAnimation && Tarnkit::animationUse()) {
        animator = std::make_shared<TWControlAnimator>(QStringLiteral("IdentitySelectorV14pte3.updateStatus"));
        animator->register_(mchannelSelector[1], 0);
        animator->register_(mchannelSelector[2], 0);
        animator->register_(mcertIcon, 0);
        animator->register_(mstatusMessage, 0);
        mwithAnimation = false;
    }

    int selected = 0;
    for (int i = 0; i < 3; ++i)
        if (mchannelSelector[std::size_t(i)]->value())
            selected = i;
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
    mcertIcon->setTop(mstatusMessage->top() - 1);

    // Identity, not likeness: only the shared problem image counts (an
    // empty well counts too, when that image is missing).
    const bool problem = shownImage(*mstatusIcon[std::size_t(selected)]) == iconProblem();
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
    kx::ns::Object* const pictures[] = {channelDisplayInfo::websiteChannelIcon(), channelDisplayInfo::appStoreChannelIcon(),
                                        channelDisplayInfo::developerChannelIcon()};
    const QString names[] = {channelDisplayInfo::websiteChannelNameShort(), channelDisplayInfo::appStoreChannelNameShort(),
                             channelDisplayInfo::developerChannelNameShort()};
    for (std::size_t i = 0; i < 3; ++i) {
        showImage(*mchannelIcon[i], pictures[i]);
        mchannelSelector[i]->setCaption(kCaptionIndent + names[i]);
    }
}

void IdentitySelectorV14pte3::Event_Activate()
{
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mteamSelector), static_cast<kx::ui::Control*>(mactionButton),
                                     static_cast<kx::ui::Control*>(mchannelSelector[0]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[1]),
                                     static_cast<kx::ui::Control*>(mchannelSelector[2]), static_cast<kx::ui::Control*>(mcertIcon)})
        control->setEnabled(true);
    AppKit::setTextNSColor(*mstatusMessage, kx::ns::objectFromValue(kx::ns::sendMessage(
                                                kx::ns::Class::named(QStringLiteral("NSColor")), "controlTextColor")));
    ContainerControl::Event_Activate();
}

void IdentitySelectorV14pte3::Event_Deactivate()
{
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
    misMouseIn = true;
    updateFading();
    ContainerControl::Event_MouseEnter();
}

void IdentitySelectorV14pte3::Event_MouseExit()
{
    misMouseIn = false;
    updateFading();
    ContainerControl::Event_MouseExit();
}

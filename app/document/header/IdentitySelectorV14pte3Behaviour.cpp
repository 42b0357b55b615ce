// What changes the selector's state: the user's choice of a channel (with the
// question before the development channel), the team and channel setters the
// window calls, the pop-up of teams, the options menu, the fading of the
// channels not chosen and the bus notifications.
#include "app/document/header/IdentitySelectorV14pte3.h"

#include "app/core/channels/channelDisplayInfo.h"
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/sharedStrings.h"
#include "shared/document/channelDisplayInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QMap>

#include <algorithm>

namespace {

// The application-wide defaults store, so the fading and warning settings kept here are shared by
// all selectors in the process.
kx::ns::UserDefaults& defaults()
{
    return kx::ns::UserDefaults::standard();
}

// Maps a channel value to the position of its controls: 1 gives 0, 2 gives 1 and 8 gives 2. An
// unlisted value falls back to 0, so the result can index the arrays of three without a check.
int indexOfChannel(std::uint64_t channel)
{
    return channel == 2 ? 1 : channel == 8 ? 2 : 0;
}

} // namespace

// ---- channel choice ----

void IdentitySelectorV14pte3::channelSelector_Action(channelSelectorButton& button)
{
    // A button changed by the code itself while mupdating is set must not be taken for the user's
    // choice.
    if (mupdating)
        return;
    // Set before the setter runs, because the display is updated inside that call. The setter does
    // not set it, so a channel set by the window does not ask for animation here.
    mwithAnimation = true;
    const std::uint64_t channels[] = {1, 2, 8};
    if (button.index() >= 0 && button.index() < 3)
        setSelectedChannel(channels[button.index()]);
}

// Puts a question before the third channel. The other two return false at once; when the question
// is asked the result is true and the channel stays as it was, since confirmInternalRelease makes
// the change after the answer.
bool IdentitySelectorV14pte3::channelSelector_MouseDown(channelSelectorButton& button, int, int)
{
    if (button.index() != 2)
        return false;
    const QString key = QString::fromLatin1(kInternalReleaseIgnoreKey);
    const bool ignore = defaults().boolForKey(key);
    // Holding Option asks the question even after it was suppressed, which gives the user a way to
    // untick the checkbox again.
    if (ignore && !kx::ui::InputState::optionKey())
        return false;

    const QString longName = channelDisplayInfo::developerChannelNameLong();
    const QString teamID = mteam ? mteam->ID() : QString();
    Tarnkit::MessageDialog dialog;
    dialog.message = longName;
    dialog.explanation = QStringLiteral("The application can ONLY be run by other members within the Apple code signing team \"")
                         + teamID + QStringLiteral("\".\nPlease use \"Website\" to allow anyone to run the application.\n")
                         + longName + QStringLiteral(" apps do not need to be Notarized.");
    dialog.icon = Tarnkit::MessageDialog::Icon::Question;
    dialog.actionButton = {longName, true};
    dialog.cancelButton = {sharedStrings::kCaptionCancel(), true};
    // Kept in a member because the sheet answers later, when confirmInternalRelease still has to
    // read the checkbox from this alert.
    mcurrentAlert = AppKit::NSAlert_fromMessageDialog(dialog);

    kx::ns::sendMessage(mcurrentAlert.get(), "setShowsSuppressionButton:", {true});
    const kx::ns::Handle box = kx::ns::handleFromValue(kx::ns::sendMessage(mcurrentAlert.get(), "suppressionButton"));
    kx::ns::sendMessage(box, "setTitle:", {QStringLiteral("Don't show again")});
    // The checkbox starts from the stored setting. The answer writes its state back, so a box that
    // started unticked would clear the setting without the user touching it.
    kx::ns::sendMessage(box, "setState:", {qint64(ignore ? 1 : 0)});

    if (kx::ui::Window* window = button.window()) {
        // The selector outlives its sheet: the window closes its sheets first.
        const auto alive = guard();
        AppKit::NSAlert_beginSheetModalForWindow(mcurrentAlert.get(), *window,
                                                 [this, alive](AppKit::NSModalResponse response) {
                                                     // The callback holds a raw this, so the guard token
                                                     // is tested before any member is touched.
                                                     if (!alive.expired())
                                                         confirmInternalRelease(response);
                                                 });
    } else {
        // Without a window there is no sheet and no answer: the alert is dropped and the channel
        // stays unchanged.
        mcurrentAlert = nullptr;
    }
    return true;
}

// Takes the sheet's answer in two independent steps: the checkbox is stored for any button, the
// channel changes for the first button alone.
void IdentitySelectorV14pte3::confirmInternalRelease(std::int64_t response)
{
    // Button responses count up from NSAlertFirstButtonReturn (1000, then 1001), so cancelling
    // with the box ticked also stores the setting. Lower codes mean that no button ended the
    // sheet, and the setting is left alone.
    if (response >= AppKit::NSAlertFirstButtonReturn && mcurrentAlert) {
        const kx::ns::Handle box = kx::ns::handleFromValue(kx::ns::sendMessage(mcurrentAlert.get(), "suppressionButton"));
        const QString key = QString::fromLatin1(kInternalReleaseIgnoreKey);
        if (kx::ns::sendMessage(box, "state").toLongLong() == 1)
            (void)defaults().setBool(true, key);
        else
            (void)defaults().removeObjectForKey(key);
    }
    if (response == AppKit::NSAlertFirstButtonReturn) {
        mwithAnimation = true;
        setSelectedChannel(8);
    }
    // Released last, since the checkbox read above belongs to this alert.
    mcurrentAlert = nullptr;
}

// ---- setters ----

void IdentitySelectorV14pte3::setSelectedChannel(std::uint64_t channel)
{
    // Ends the round trip with the window: a channelChanged handler that sets the same value again
    // stops here and raises no second event.
    if (channel == mselectedChannel)
        return;
    // Stored before the display work so that updateStatus and the event handlers see the new
    // channel. The value is kept as given, even one that indexOfChannel maps to the first button.
    mselectedChannel = channel;
    // Stays null before Big Sur, where the icons are not given a symbol configuration.
    QVariant configuration;
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        configuration = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")),
                                            "configurationWithPointSize:weight:",
                                            {0.0, Tarnkit::CGFloatConstant(QStringLiteral("NSFontWeightBold"))});
    const int index = indexOfChannel(channel);
    // The old flag is saved and put back instead of being cleared, so a call made during another
    // update does not end that update's protection early.
    const bool was = mupdating;
    mupdating = true;
    if (!mchannelSelector[std::size_t(index)]->value())
        mchannelSelector[std::size_t(index)]->setValue(true);
    // Runs after the chosen button is set, because bold text and bold symbols follow each button's
    // current value. A null configuration takes the bold weight off the icons of channels not
    // chosen.
    for (std::size_t i = 0; i < 3; ++i) {
        channelSelectorButton& button = *mchannelSelector[i];
        kx::ui::TextStyle style = button.textStyle();
        style.bold = button.value();
        button.setTextStyle(style);
        if (Tarnkit::operatingSystemisAtLeastBigSur && mchannelIcon[i]->handle())
            kx::ns::sendMessage(mchannelIcon[i]->handle(), "setSymbolConfiguration:",
                                {button.value() ? configuration : QVariant()});
    }
    mupdating = was;
    updateStatus();
    updateFading();
    // Raised last, when buttons, status and fading already show the new channel. It fires for
    // changes made by the window as well as by the user.
    channelChanged.raise(*this);
}

// Compares teams by identifier, not by object. With a matching identifier the object already held
// stays, the one passed in is dropped and teamChanged is not raised. Null takes the other branch,
// so it raises teamChanged even when there was no team before.
void IdentitySelectorV14pte3::setTeam(std::shared_ptr<DocumentSigningTeam> team)
{
    if (mteam && team && Tarnkit::sameText(team->ID(), mteam->ID())) {
        // The same team again: keep the object and let it re-read the keychain;
        // a change reaches the display through the bus.
        mteam->update();
    } else {
        mteam = std::move(team);
        if (!mteam) {
            // Page 0 is the view without a team, page 1 the one with the channels.
            mpagePanel->setValue(0);
        } else {
            // Needs mteam to be assigned already, as the tool tips and status icons are derived
            // from it.
            refreshTeamDisplay();
            mpagePanel->setValue(1);
        }
        teamChanged.raise(*this);
    }
    updateStatus();

    const bool was = mupdating;
    mupdating = true;
    // Row 0 is the default caption and stays selected when there is no team or no row carries its
    // identifier. If several rows match, the last one wins, as in updateTeamSelector.
    int row = 0;
    if (mteam)
        for (int i = 0; i < mteamSelector->RowCount(); ++i)
            if (const auto tagged = mteamSelector->RowTagAt(i).toObject<codesigningTeam>())
                if (Tarnkit::sameText(tagged->ID, mteam->ID()))
                    row = i;
    mteamSelector->setSelectedRowIndex(row);
    mupdating = was;
}

void IdentitySelectorV14pte3::refreshTeamDisplay()
{
    // May be null although mteam is set. The lambda below dereferences it, which holds because it
    // is called only inside the check for a team.
    const std::shared_ptr<codesigningTeam> team = signingTeam();
    // A role's tool tip also names the later certificates passed over for it.
    const auto tag = [&team](const std::shared_ptr<certificateProxy>& proxy) {
        if (!proxy)
            return QString();
        QString text = proxy->helpTag;
        for (const std::shared_ptr<certificateProxy>& passed : team->passedOver(proxy))
            text += u'\n' + codesigningTeam::passedOverNote(*passed);
        return text;
    };
    if (team) {
        mchannelSelector[0]->setHelpTag(tag(team->developerIDApplication));
        // This channel needs two certificates, so its tip joins the application's text and the
        // installer's, one below the other.
        mchannelSelector[1]->setHelpTag(tag(team->appStoreApplication) + u'\n' + tag(team->appStoreInstaller));
        mchannelSelector[2]->setHelpTag(tag(team->appStoreDebugging));
    }
    const std::uint64_t channels[] = {1, 2, 8};
    for (std::size_t i = 0; i < 3; ++i) {
        // A channel without a status, or with a status that has no icon, gets a null image, which
        // removes the icon left from an earlier team.
        const std::optional<Status> status = channelStatus(channels[i]);
        if (mstatusIcon[i]->handle())
            kx::ns::sendMessage(mstatusIcon[i]->handle(), "setImage:",
                                {status && status->first ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(status->first))
                                                         : QVariant()});
    }
}

// ---- the pop-up of teams ----

void IdentitySelectorV14pte3::updateTeamSelector()
{
    // Rebuilding the rows changes the selection, so the flag marks these changes as the code's own
    // until the final selection is made.
    const bool was = mupdating;
    mupdating = true;
    mteamSelector->RemoveAllRows();
    mteamSelector->AddRow(kDefaultCaption());
    mteamSelector->AddSeparator();

    const Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    // Keyed by organisation and identifier; keys compared without letter case.
    QMap<QString, std::pair<QString, std::shared_ptr<codesigningTeam>>> teams;
    for (const auto& certificate : certificates) {
        const QString key = certificate->subjectOrganizationFull();
        // A new key yields an empty entry, recognised by its null team. Keys such as "Acme" and
        // "ACME" fold to the same entry; the first certificate seen supplies the identifier, the
        // name and the spelling used for sorting.
        auto& entry = teams[key.toCaseFolded()];
        if (!entry.second) {
            entry.first = key;
            entry.second = codesigningTeam::create();
            entry.second->ID = certificate->subjectOrganizationalUnit();
            entry.second->name = certificate->subjectOrganization();
        }
        // Runs for each certificate, not just the first, so the team collects the whole group in
        // the sorted order of the list.
        entry.second->setCert(certificate);
    }
    // Iterating the map yields its values, so each element holds the original spelling of the key
    // and the team, not the folded key.
    QList<std::pair<QString, std::shared_ptr<codesigningTeam>>> sorted(teams.begin(), teams.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    int select = 0;
    for (const auto& [key, team] : sorted) {
        // The row carries the team object as its tag; setTeam later finds the matching row by the
        // identifier of that object.
        mteamSelector->AddRow(team->name, kx::Variant::fromObject(team));
        const int row = mteamSelector->RowCount() - 1;
        if (kx::ns::Object* icon = allItemsIcon())
            Tarnkit::rowNSImage(*mteamSelector, row, kx::ns::handleOf(icon));
        if (mteam && Tarnkit::sameText(team->ID, mteam->ID()))
            select = row;
    }
    mteamSelector->setSelectedRowIndex(select);
    mupdating = was;
}

void IdentitySelectorV14pte3::openIdentitySelector()
{
    // Handed to the chooser and read again afterwards, so it serves as both the current team and
    // the result.
    std::shared_ptr<codesigningTeam> team = signingTeam();
    kx::ui::Window* window = this->window();
    if (!window)
        return;
    auto chooser = std::make_shared<identitySelectorWindow2021>();
    // A false result leaves the current team alone. A true result with a null team clears it.
    // Choosing a team with the identifier already shown makes setTeam re-read the present object
    // instead of replacing it.
    if (chooser->selectTeam(team, *window))
        setTeam(team ? std::make_shared<Security::DocumentTeam>(team) : nullptr);
}

// ---- options ----

void IdentitySelectorV14pte3::actionButton_Action(kx::ui::PushButton& button)
{
    const QString ignoreKey = QString::fromLatin1(kInternalReleaseIgnoreKey);
    // Owns the items until the method returns; the chosen item points into this menu and its tag
    // is read after the pop-up closes.
    const auto menu = std::make_shared<kx::ui::MenuItem>();
    kx::ui::MenuItem& root = *menu;
    root.append(QStringLiteral("Open Identity Selector..."), QStringLiteral("iden"));
    root.append(QStringLiteral("-"));
    // The tags, not the captions, decide what is done below, so a caption can change freely while
    // a tag must match its comparison. The check marks are read afresh each time the menu opens.
    root.append(QStringLiteral("Use Apple names"), QStringLiteral("names"))->setChecked(channelDisplayInfo::useAppleNames());
    root.append(QStringLiteral("Fade Unselected Channels"), QStringLiteral("fade"))->setChecked(useFading());
    root.append(QStringLiteral("-"));
    root.append(QStringLiteral("Ignore \"Developer Release\" Warning"), QStringLiteral("dev"))
        ->setChecked(defaults().boolForKey(ignoreKey));

    kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(root, 0, -8, button, -1);
    if (!chosen)
        return;
    const QString tag = chosen->Tag().toString();
    if (Tarnkit::sameText(tag, QStringLiteral("names")))
        channelDisplayInfo::setUseAppleNames(!channelDisplayInfo::useAppleNames());
    else if (Tarnkit::sameText(tag, QStringLiteral("fade")))
        setUseFading(!useFading());
    else if (Tarnkit::sameText(tag, QStringLiteral("dev")))
        (void)defaults().setBool(!defaults().boolForKey(ignoreKey), ignoreKey);
    else if (Tarnkit::sameText(tag, QStringLiteral("iden")))
        openIdentitySelector();
}

bool IdentitySelectorV14pte3::useFading()
{
    // A key that was never stored reads as false, so fading is off by default.
    return defaults().boolForKey(QString::fromLatin1(kFadingKey));
}

// Stores the setting and announces it on the bus instead of refreshing this selector directly,
// which lets each listening selector follow. An unchanged value sends nothing.
void IdentitySelectorV14pte3::setUseFading(bool fading)
{
    if (fading == useFading())
        return;
    (void)defaults().setBool(fading, QString::fromLatin1(kFadingKey));
    twNotificationCenter::send(QString::fromLatin1(kFadingChanged));
}

void IdentitySelectorV14pte3::updateFading()
{
    // The zero duration applies to this group's context, so with animations turned off the changes
    // below take effect at once without altering other animations. The group has to be closed at
    // the end.
    AppKit::NSAnimationContext_beginGrouping();
    if (!Tarnkit::animationUse())
        kx::ns::sendMessage(kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSAnimationContextClass(), "currentContext")),
                            "setDuration:", {0.0});
    // With fading on and the mouse outside, channels not chosen go to 0.33; with the mouse inside
    // or fading off they go to 1.0. The chosen button is brought to 1.0 in either case.
    const double target = misMouseIn ? 1.0 : (useFading() ? 0.33 : 1.0);
    for (channelSelectorButton* button : mchannelSelector) {
        if (button->value())
            Tarnkit::alphaValueAnimates(*button, 1.0);
        else if (Tarnkit::alphaValue(*button) != target)
            Tarnkit::alphaValueAnimates(*button, target);
    }
    AppKit::NSAnimationContext_endGrouping();
}

// ---- bus ----

void IdentitySelectorV14pte3::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (Tarnkit::sameText(name, QString::fromLatin1(codesigningTeam::kNotificationCertsUpdated))
        || Tarnkit::sameText(name, QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"))) {
        // Both can be null: there may be no team shown, and the sender need not be a team. The
        // comparisons below test for that first.
        const std::shared_ptr<codesigningTeam> team = signingTeam();
        const std::shared_ptr<codesigningTeam> from = sender.toObject<codesigningTeam>();
        if (team && from == team)
            updateStatus();
        // Another team of this identifier read the keychain (a check's own
        // copy, another window's team) and found roles other than the ones
        // shown here: the team shown reads it again, so the sidebar says what
        // that reading found. Only the sender's identifier and the roles it
        // posted are read; its own roles may still be its thread's.
        if (team && from && from != team && Tarnkit::sameText(from->ID, team->ID)
            && value.toString() != team->rolesHash())
            team->update();
        // Runs for a notification from any team and for a change of icon style, since the status
        // icons depend on both.
        if (mteam)
            refreshTeamDisplay();
        updateChannelIndicators();
        updateStatus();
        // Set again because the caution picture is shown outside the per-channel icons refreshed
        // above.
        if (mcautionWell->handle())
            kx::ns::sendMessage(mcautionWell->handle(), "setImage:",
                                {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(iconCaution(false)))});
    } else if (Tarnkit::sameText(name, QString::fromLatin1(kFadingChanged))) {
        updateFading();
    } else if (Tarnkit::sameText(name, channelDisplayInfo::kUseAppleNamesChanged)) {
        updateChannelIndicators();
    }
}

#include "app/pages/packing/cGroupPackingSubmitToApple.h"

#include "app/pages/base/placedControl.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/windows/Window.h"

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {

// The captions' column and where every row's controls start.
constexpr int kCaptionLeft = 30;
constexpr int kCaptionWidth = 115;
constexpr int kControlsLeft = kCaptionLeft + kCaptionWidth + 8;

// The members of the caption set, in member order.
constexpr std::array<int, 4> kLabelMembers = {5, 6, 9, 10};

} // namespace

cGroupPackingSubmitToApple::cGroupPackingSubmitToApple()
{
    layOut();
    bindControls();
}

void cGroupPackingSubmitToApple::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Submit To Apple"), .icon = {},
                                 .identifier = QStringLiteral("cGroupPackingSubmitToApple"), .width = 578,
                                 .height = 168, .startCollapsed = false});
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    msectionIcon->Open.attach([this](iconWell&) { sectionIcon_Open(); });
    mDisclosureTriangle1 = made.triangle();
    mGroupBox1 = made.body();
    mGroupBox1->setName(QStringLiteral("GroupBox1"));
    kx::ui::Control& box = *mGroupBox1;

    const auto caption = [&](std::size_t member, int top, const QString& text, kx::ui::TextAlign align) {
        auto* label = placed<kx::ui::Label>(box, "tLabel", kCaptionLeft, top, kCaptionWidth, 20, kLabelMembers[member]);
        label->setText(text);
        label->setTextAlign(align);
        mtLabel[member] = label;
        return label;
    };

    caption(0, 58, QStringLiteral("Developer Account"), kx::ui::TextAlign::Right);
    maccountSelector = placed<ASAccountSelector>(box, "accountSelector", kControlsLeft, 56, 256, 24);
    maccountSelector->Change.attach([this](kx::ui::Control&) { accountSelector_Change(); });
    maccountEditButton = placed<kx::ui::PushButton>(box, "accountEditButton", kControlsLeft + 262, 56, 50, 24);
    maccountEditButton->setCaption(QStringLiteral("Edit"));
    maccountEditButton->setEnabled(false);
    maccountEditButton->Action.attach([this](kx::ui::Control&) { accountEditButton_Action(); });

    caption(1, 88, QStringLiteral("Logging"), kx::ui::TextAlign::Right);
    mincludeAllResponses = placed<kx::ui::CheckBox>(box, "includeAllResponses", kControlsLeft, 88, 300, 20);
    mincludeAllResponses->setCaption(QStringLiteral("Include complete response in the log"));
    mincludeAllResponses->setHelpTag(QStringLiteral(
        "Responses from Apple can be very verbose (like pages of information), by Default Kestrix filters this "
        "down to only the information that it needs. However when troubleshooting a problem with submitting apps "
        "to Apple, this information may be useful."));

    mautoSubmitNotarization = placed<kx::ui::CheckBox>(box, "autoSubmitNotarization", kControlsLeft, 114, 110, 20);
    mautoSubmitNotarization->setCaption(QStringLiteral("Notarization"));
    mautoSubmitNotarization->setHelpTag(QStringLiteral(
        "Once the archives have been made, they will be auto sent to Apple for Notarization. It is advisable to "
        "run a full wrapping session and correcting any errors, before enabling this option."));
    caption(2, 114, QStringLiteral("Auto-Submit"), kx::ui::TextAlign::Right);
    // U+F8FF is drawn as the maker's mark by the program's font.
    mautoSubmitAppStore = placed<kx::ui::CheckBox>(box, "autoSubmitAppStore", kControlsLeft + 120, 114, 200, 20);
    mautoSubmitAppStore->setCaption(QStringLiteral("\uF8FF App Store Submission"));
    mautoSubmitAppStore->setHelpTag(QStringLiteral(
        "Once the archives have been made, they will be auto sent to the \uF8FF App Store. It is advisable to run a "
        "full wrapping session and correcting any errors, before enabling this option."));

    auto* note = placed<kx::ui::Label>(box, "tLabel", kControlsLeft, 140, 380, 20, kLabelMembers[3]);
    note->setText(QStringLiteral("Internal Releases do not need to be submitted to Apple."));
    note->setFontName(QStringLiteral("SmallSystem"));
    mtLabel[3] = note;
}

void cGroupPackingSubmitToApple::bindControls()
{
    // The account first, then the three boxes, as a fill shows them.
    fillStep([this](kestrixDocument& document) { showAccount(document); });
    const Target options = Target::submission(QStringLiteral("options"), NumberStore::Unsigned32);
    const Target autoSubmit = Target::submission(QStringLiteral("autoSubmit"), NumberStore::Unsigned32);
    bind(mincludeAllResponses, {.target = options, .rule = Rule::bits(kLogCompleteResponses),
                                .handler = QStringLiteral("includeAllResponses_Action")});
    bind(mautoSubmitNotarization, {.target = autoSubmit, .rule = Rule::bits(kAutoNotarize),
                                   .handler = QStringLiteral("autoSubmitNotarization_Action")});
    bind(mautoSubmitAppStore, {.target = autoSubmit, .rule = Rule::bits(kAutoAppStore),
                               .handler = QStringLiteral("autoSubmitAppStore_Action")});
}

void cGroupPackingSubmitToApple::showAccount(kestrixDocument& document)
{
    // An empty id leaves the selector as it is: a new page shows its caption.
    const QString id = document.submission()->appleAccountID();
    if (id.isEmpty())
        return;
    maccountSelector->selectAccountViaID(id);
    maccountEditButton->setEnabled(maccountSelector->selectedAccount() != nullptr);
}

kx::ui::Label* cGroupPackingSubmitToApple::tLabel(int index) const
{
    for (std::size_t member = 0; member < kLabelMembers.size(); ++member) {
        if (kLabelMembers[member] == index)
            return mtLabel[member];
    }
    return nullptr;
}

void cGroupPackingSubmitToApple::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingSubmitToApple");
}

void cGroupPackingSubmitToApple::sectionIcon_Open()
{
    const bool dark = Tarnkit::isDark(*this);
    msectionIcon->setNSImage(AppKit::NSImage_withName(dark ? QStringLiteral("NSApple White")
                                                           : QStringLiteral("NSApple Black")));
}

void cGroupPackingSubmitToApple::accountSelector_Change()
{
    const std::shared_ptr<ASAccount> account = maccountSelector->selectedAccount();
    maccountEditButton->setEnabled(account != nullptr);
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc)
        return;
    // No account stores the empty text: the key stays. The hooked section
    // marks the document.
    doc->submission()->setAppleAccountID(account ? account->ID : QString());
    // The selector remembers only what its owner asks for: the stored account
    // is asked for again, so a later rebuild keeps showing it. With no
    // account stored, nothing stays remembered.
    if (account)
        maccountSelector->selectAccountViaID(account->ID);
    else
        maccountSelector->lastSelectedID.clear();
}

void cGroupPackingSubmitToApple::accountEditButton_Action()
{
    const std::shared_ptr<ASAccount> account = maccountSelector->selectedAccount();
    kx::ui::Window* owner = maccountEditButton->trueWindow();
    if (!account || !owner)
        return;
    auto editor = ASAccountEditor::make();
    editor->editAccount(account, *owner);
}

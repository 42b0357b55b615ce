#include "app/pages/packing/cGroupPackingSubmitToApple.h"

#include "app/pages/base/pageRows.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/windows/Window.h"

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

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

    using P = cGroupPackingSubmitToApple;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const Target options = Target::of(keys::Submission::kOptions);
    const Target autoSubmit = Target::of(keys::Submission::kAutoSubmit);
    // Controls lie in the page's coordinates, inside the box: the captions
    // right aligned in their column, each box storing its bit of a number of
    // the submission section. A fill shows the account first, then the three
    // boxes.
    const pageRows::Rows<P> rows = {
        pageRows::caption({.name = "tLabel", .index = kLabelMembers[0], .parent = "GroupBox1", .left = kCaptionLeft,
                           .top = 58, .width = kCaptionWidth, .height = 20},
                          "Developer Account", &P::mtLabel, 0),
        {.control = {.name = "accountSelector", .parent = "GroupBox1", .left = kControlsLeft, .top = 56, .width = 256,
                     .height = 24,
                     .make = make<ASAccountSelector>(),
                     .handlers = [](P& p, Control& c) {
                         p.maccountSelector = &as<ASAccountSelector>(c);
                         p.maccountSelector->Change.attach([&p](Control&) { p.accountSelector_Change(); });
                     }},
         .step = [this](kestrixDocument& document) { showAccount(document); }},
        {.control = {.name = "accountEditButton", .parent = "GroupBox1", .left = kControlsLeft + 262, .top = 56,
                     .width = 50, .height = 24, .enabled = false,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.maccountEditButton = &as<kx::ui::PushButton>(c);
                         p.maccountEditButton->Action.attach([&p](Control&) { p.accountEditButton_Action(); });
                     }},
         .label = "Edit"},
        pageRows::caption({.name = "tLabel", .index = kLabelMembers[1], .parent = "GroupBox1", .left = kCaptionLeft,
                           .top = 88, .width = kCaptionWidth, .height = 20},
                          "Logging", &P::mtLabel, 1),
        pageRows::checkBox({.name = "includeAllResponses", .parent = "GroupBox1", .left = kControlsLeft, .top = 88, .width = 300,
                            .height = 20},
                           &P::mincludeAllResponses, "Include complete response in the log",
                           "Responses from Apple can be very verbose (like pages of information), by Default Kestrix filters this "
                           "down to only the information that it needs. However when troubleshooting a problem with submitting apps "
                           "to Apple, this information may be useful.")
            .bound({.target = options, .rule = Rule::bits(kLogCompleteResponses), .handler = QStringLiteral("includeAllResponses_Action")}),
        pageRows::checkBox({.name = "autoSubmitNotarization", .parent = "GroupBox1", .left = kControlsLeft, .top = 114, .width = 110,
                            .height = 20},
                           &P::mautoSubmitNotarization, "Notarization",
                           "Once the archives have been made, they will be auto sent to Apple for Notarization. It is advisable to "
                           "run a full wrapping session and correcting any errors, before enabling this option.")
            .bound({.target = autoSubmit, .rule = Rule::bits(kAutoNotarize), .handler = QStringLiteral("autoSubmitNotarization_Action")}),
        pageRows::caption({.name = "tLabel", .index = kLabelMembers[2], .parent = "GroupBox1", .left = kCaptionLeft,
                           .top = 114, .width = kCaptionWidth, .height = 20},
                          "Auto-Submit", &P::mtLabel, 2),
        // U+F8FF is drawn as the maker's mark by the program's font.
        pageRows::checkBox({.name = "autoSubmitAppStore", .parent = "GroupBox1", .left = kControlsLeft + 120, .top = 114, .width = 200,
                            .height = 20},
                           &P::mautoSubmitAppStore, "\uF8FF App Store Submission",
                           "Once the archives have been made, they will be auto sent to the \uF8FF App Store. It is advisable to run a "
                           "full wrapping session and correcting any errors, before enabling this option.")
            .bound({.target = autoSubmit, .rule = Rule::bits(kAutoAppStore), .handler = QStringLiteral("autoSubmitAppStore_Action")}),
        {.control = {.name = "tLabel", .index = kLabelMembers[3], .parent = "GroupBox1", .left = kControlsLeft,
                     .top = 140, .width = 380, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mtLabel[3] = &as<kx::ui::Label>(c);
                         p.mtLabel[3]->setFontName(QStringLiteral("SmallSystem"));
                     }},
         .label = "Internal Releases do not need to be submitted to Apple.",
         .step = [this](kestrixDocument& document) { showInternalReleaseNote(document); }},
    };
    pageRows::build(*this, "cGroupPackingSubmitToApple", rows);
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

void cGroupPackingSubmitToApple::showInternalReleaseNote(const kestrixDocument& document)
{
    // The note speaks of the internal-release channel only.
    mtLabel[3]->setVisible(document.channel() == kInternalReleaseChannel);
}

void cGroupPackingSubmitToApple::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingSubmitToApple");
    twNotificationCenter::listen(this, {kChannelChanged});
}

void cGroupPackingSubmitToApple::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    controlsHolder::notificationReceived(name, value, sender);
    if (name != kChannelChanged || !scriptEditor())
        return;
    // Only this page's own document, compared by identity.
    const std::shared_ptr<kestrixDocument> owner = document();
    if (owner && value.toObject<kestrixDocument>() == owner)
        showInternalReleaseNote(*owner);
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

/*
 * Lays out a collapsible page whose three-way radio set is kept as two mutually exclusive bits of
 * one option value in the document. The controls are first described as a table of rows;
 * pageRows::build then works through it, and the rows' handlers fill the member pointers that the
 * other methods use unchecked. When a document is shown, the bound radio set comes first and the
 * step row after it rereads the bits to settle the choice. Both routes end in showLink, which
 * takes the link's visibility from the "No" button and not from the document.
 */
#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"

#include "app/pages/base/pageRows.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/ShellSettings.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/Workspace.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"

#include <QPalette>
#include <QWidget>

#include <iterator>

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

namespace {

// The answer's members, "No answer", "Yes" and "No", side by side.
struct EncryptionAnswerRow {
    const char* caption;
    int left;
    int width;
};
// The position in this array is the answer's index everywhere else: in the bit list of the
// binding, in the step that reads the document, in the hidden member and in showLink. Reordering
// the entries means changing all of those. The members must not overlap: they span 40 to 140, 150
// to 210 and 220 to 280.
constexpr EncryptionAnswerRow kEncryptionAnswerRows[] = {{"No answer", 40, 100}, {"Yes", 150, 60}, {"No", 220, 60}};

const Target& options()
{
    // Built on the first call and then shared, so it doesn't depend on the order in which static
    // objects of other source files are initialised.
    static const Target target = Target::of(keys::Submission::kOptions);
    return target;
}

} // namespace

// The callbacks attached here hold this page's address, so the page must stay where it was built
// for as long as its controls can call back.
cGroupPackingAppStoreEncryption::cGroupPackingAppStoreEncryption()
{
    layOut();
}

void cGroupPackingAppStoreEncryption::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("App Store Encryption Compliance"), .icon = {},
                                 .identifier = QStringLiteral("cGroupPackingAppStoreEncryption"), .width = 578,
                                 .height = 177, .startCollapsed = true});
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    msectionIcon->Open.attach([this](iconWell&) { sectionIcon_Open(); });
    mDisclosureTriangle1 = made.triangle();
    mGroupBox2 = made.body();
    // The rows name their parent by this text, so it has to be set before the table is built and
    // must match their .parent entries.
    mGroupBox2->setName(QStringLiteral("GroupBox2"));

    using P = cGroupPackingAppStoreEncryption;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside the box.
    pageRows::Rows<P> rows = {
        pageRows::note<P>({.name = "Label1", .parent = "GroupBox2", .left = 40, .top = 54, .width = 496, .height = 74,
                           .lockRight = true},
                          "Does your app meet any of the following:\r"
                          "(a) Qualifies for one or more exemptions provided under Category 5 Part 2\r"
                          "(b) Use of encryption is limited to encryption within Apple\u2019s operating system\r"
                          "(c) Only makes calls over HTTPS\r"
                          "(d) App is made available only in the U.S. and/or Canada",
                          &P::mLabel1),
    };
    // "No answer" starts chosen; "No" is never shown (see the header).
    for (int index = 0; index < int(std::size(kEncryptionAnswerRows)); ++index) {
        const EncryptionAnswerRow& answer = kEncryptionAnswerRows[index];
        // The handler runs after this loop has ended, hence index is captured by value; a
        // reference would dangle.
        rows.push_back({.control = {.name = "encryptionComplianceOption", .index = index, .parent = "GroupBox2",
                                    .left = answer.left, .top = 138, .width = answer.width, .height = 20,
                                    .visible = index != 2,
                                    .make = make<kx::ui::RadioButton>(),
                                    .handlers = [index](P& p, Control& c) {
                                        auto& member = as<kx::ui::RadioButton>(c);
                                        p.mencryptionComplianceOption[std::size_t(index)] = &member;
                                        if (index == 0)
                                            member.setValue(true);
                                    }},
                        .label = answer.caption});
    }
    // Each member sets its own bit and clears the other's; "No answer" sets
    // none. The link follows the choice also while the page is filled.
    rows.back().binding = Binding{.target = options(), .rule = Rule::exclusiveBits({0, kAnswerYes, kAnswerNo}),
                                  .handler = QStringLiteral("encryptionComplianceOption_Action"),
                                  .shown = [this] { showLink(); }};
    // rows.back() is still the "No" row here, the last of the set. A row pushed between the loop
    // and these lines would receive the binding instead.
    rows.back().bindsSet = true;
    // The set's row shows the first member whose bit is set and leaves the
    // set alone when none is; the answer is read with "No" first (a document
    // holding both bits shows "No"), and neither bit means "No answer".
    rows.push_back({.step = [this](kestrixDocument& document) {
        // Stays 0 when the read throws, which leads to index 0, "No answer", below.
        quint64 stored = 0;
        try {
            stored = options().read(document).toUInt64();
        } catch (const kx::TypeMismatchException&) {
            // The row above has logged it; the page shows no answer for it.
        }
        // With 8 stored the result is 1, with 16 it is 2, and with 24 (both bits) it is 2 because
        // "No" is tested first. Other option bits don't count: 9 gives 1 and 3 gives 0.
        int index = 0;
        if (Tarnkit::hasBitSet(stored, kAnswerNo))
            index = 2;
        else if (Tarnkit::hasBitSet(stored, kAnswerYes))
            index = 1;
        mencryptionComplianceOption[std::size_t(index)]->setValue(true);
        // Has to follow the setValue above, since it reads the "No" button's state.
        showLink();
    }});
    // Starts hidden and is revealed only through showLink. It spans 358 to 528, clear of the radio
    // buttons, which end at 280.
    rows.push_back(
        {.control = {.name = "encryptionComplianceLink", .parent = "GroupBox2", .left = 358, .top = 138, .width = 170,
                     .height = 20, .lockLeft = false, .lockRight = true, .visible = false,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mencryptionComplianceLink = &as<kx::ui::Label>(c);
                         p.mencryptionComplianceLink->setFontName(QStringLiteral("SmallSystem"));
                         p.mencryptionComplianceLink->setTextAlign(kx::ui::TextAlign::Center);
                         p.mencryptionComplianceLink->MouseDown.attach(
                             [&p](Control&, int x, int y) { return p.encryptionComplianceLink_MouseDown(x, y); });
                     }},
         .label = "Please Read Documentation"});
    rows.push_back(
        {.control = {.name = "encryptionCompilanceHelp", .left = 538, .top = 21, .width = 20, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mencryptionCompilanceHelp = &as<kx::ui::PushButton>(c);
                         p.mencryptionCompilanceHelp->setButtonStyle(kx::ui::PushButton::Style::Help);
                         p.mencryptionCompilanceHelp->Action.attach(
                             [&p](Control&) { p.encryptionCompilanceHelp_Action(); });
                         // This row names no parent, unlike the others: the button belongs to the
                         // header of the frame that makeFrame created, outside the body box.
                         p.madeFrame()->addHeaderControl(p.mencryptionCompilanceHelp, pageFrame::HeaderLook::Hidden);
                     }}});
    pageRows::build(*this, "cGroupPackingAppStoreEncryption", rows);
}

void cGroupPackingAppStoreEncryption::showLink()
{
    // Since the "No" button is invisible, the link appears only for a document that holds bit 16.
    // Once the user picks another answer the link goes, and the page offers no button to bring it
    // back.
    mencryptionComplianceLink->setVisible(mencryptionComplianceOption[2]->value());
}

kx::ui::RadioButton* cGroupPackingAppStoreEncryption::encryptionComplianceOption(int index) const
{
    // The lower bound is tested before the conversion to size_t, which would turn -1 into a huge
    // index. Anything outside 0 to 2 gives null.
    return index >= 0 && index < int(mencryptionComplianceOption.size()) ? mencryptionComplianceOption[std::size_t(index)]
                                                                         : nullptr;
}

void cGroupPackingAppStoreEncryption::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingAppStoreEncryption");
}

void cGroupPackingAppStoreEncryption::sectionIcon_Open()
{
    // makeFrame was given an empty icon, so the picture comes from here.
    msectionIcon->setNSImage(channelDisplayInfo::appStoreChannelIcon());
}

bool cGroupPackingAppStoreEncryption::encryptionComplianceLink_MouseDown(int, int)
{
    // Opening is left to the system; nothing is reported when it fails.
    (void)kx::system::workspace::open(shell::settings::kEncryptionExportCompliancePage);
    return false;
}

void cGroupPackingAppStoreEncryption::encryptionCompilanceHelp_Action()
{
    (void)kx::system::workspace::open(shell::settings::kEncryptionExportCompliancePage);
}

void cGroupPackingAppStoreEncryption::Event_updateColors()
{
    // layOut gives the link no colour of its own; it is set here each time, so that a changed
    // theme is picked up.
    mencryptionComplianceLink->setTextColor(macOSThemeColors::linkColor);
    controlsHolder::Event_updateColors();
}

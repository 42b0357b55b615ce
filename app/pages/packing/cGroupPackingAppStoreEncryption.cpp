#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"

#include "app/pages/base/placedControl.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/ShellSettings.h"
#include "app/core/channels/channelDisplayInfo.h"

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

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {


const Target& options()
{
    static const Target target = Target::submission(QStringLiteral("options"), NumberStore::Unsigned32);
    return target;
}

} // namespace

cGroupPackingAppStoreEncryption::cGroupPackingAppStoreEncryption()
{
    layOut();
    bindAnswer();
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
    mGroupBox2->setName(QStringLiteral("GroupBox2"));
    kx::ui::Control& box = *mGroupBox2;

    // Controls lie in the page's coordinates, inside the box.
    mLabel1 = placed<kx::ui::Label>(box, "Label1", 40, 54, 496, 74);
    mLabel1->setLocks(true, true, true, false);
    mLabel1->setMultiline(true);
    mLabel1->setFontName(QStringLiteral("SmallSystem"));
    mLabel1->setText(QStringLiteral("Does your app meet any of the following:\r"
                                    "(a) Qualifies for one or more exemptions provided under Category 5 Part 2\r"
                                    "(b) Use of encryption is limited to encryption within Apple\u2019s operating system\r"
                                    "(c) Only makes calls over HTTPS\r"
                                    "(d) App is made available only in the U.S. and/or Canada"));

    const char* captions[] = {"No answer", "Yes", "No"};
    const int lefts[] = {40, 150, 220};
    const int widths[] = {100, 60, 60};
    for (int index = 0; index < 3; ++index) {
        auto* member = placed<kx::ui::RadioButton>(box, "encryptionComplianceOption", lefts[index], 138, widths[index],
                                                   20, index);
        member->setCaption(QString::fromLatin1(captions[index]));
        mencryptionComplianceOption[std::size_t(index)] = member;
    }
    mencryptionComplianceOption[0]->setValue(true);
    mencryptionComplianceOption[2]->setVisible(false);

    mencryptionComplianceLink = placed<kx::ui::Label>(box, "encryptionComplianceLink", 358, 138, 170, 20);
    mencryptionComplianceLink->setLocks(false, true, true, false);
    mencryptionComplianceLink->setFontName(QStringLiteral("SmallSystem"));
    mencryptionComplianceLink->setTextAlign(kx::ui::TextAlign::Center);
    mencryptionComplianceLink->setText(QStringLiteral("Please Read Documentation"));
    mencryptionComplianceLink->setVisible(false);
    mencryptionComplianceLink->MouseDown.attach(
        [this](kx::ui::Control&, int x, int y) { return encryptionComplianceLink_MouseDown(x, y); });

    mencryptionCompilanceHelp = placed<kx::ui::PushButton>(*this, "encryptionCompilanceHelp", 538, 21, 20, 20);
    mencryptionCompilanceHelp->setLocks(false, true, true, false);
    mencryptionCompilanceHelp->setButtonStyle(kx::ui::PushButton::Style::Help);
    mencryptionCompilanceHelp->Action.attach([this](kx::ui::Control&) { encryptionCompilanceHelp_Action(); });
    made.addHeaderControl(mencryptionCompilanceHelp, pageFrame::HeaderLook::Hidden);
}

void cGroupPackingAppStoreEncryption::bindAnswer()
{
    // Each member sets its own bit and clears the other's; "No answer" sets
    // none. The link follows the choice also while the page is filled.
    bind(std::vector<kx::ui::RadioButton*>(mencryptionComplianceOption.begin(), mencryptionComplianceOption.end()),
         {.target = options(), .rule = Rule::exclusiveBits({0, kAnswerYes, kAnswerNo}),
          .handler = QStringLiteral("encryptionComplianceOption_Action"), .shown = [this] { showLink(); }});
    // The table's row shows the first member whose bit is set and leaves the
    // set alone when none is; the answer is read with "No" first (a document
    // holding both bits shows "No"), and neither bit means "No answer".
    fillStep([this](kestrixDocument& document) {
        quint64 stored = 0;
        try {
            stored = options().read(document).toUInt64();
        } catch (const kx::TypeMismatchException&) {
            // The row above has logged it; the page shows no answer for it.
        }
        int index = 0;
        if (Tarnkit::hasBitSet(stored, kAnswerNo))
            index = 2;
        else if (Tarnkit::hasBitSet(stored, kAnswerYes))
            index = 1;
        mencryptionComplianceOption[std::size_t(index)]->setValue(true);
        showLink();
    });
}

void cGroupPackingAppStoreEncryption::showLink()
{
    mencryptionComplianceLink->setVisible(mencryptionComplianceOption[2]->value());
}

kx::ui::RadioButton* cGroupPackingAppStoreEncryption::encryptionComplianceOption(int index) const
{
    return index >= 0 && index < int(mencryptionComplianceOption.size()) ? mencryptionComplianceOption[std::size_t(index)]
                                                                         : nullptr;
}

void cGroupPackingAppStoreEncryption::Event_pageOpen()
{
    identifier = QStringLiteral("cGroupPackingAppStoreEncryption");
}

void cGroupPackingAppStoreEncryption::sectionIcon_Open()
{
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
    mencryptionComplianceLink->setTextColor(macOSThemeColors::linkColor);
    controlsHolder::Event_updateColors();
}

#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"

#include "app/pages/base/placedControl.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"

#include "platform/ui/controls/Label.h"

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;
using pageLayout::placed;

cGroupProvisioningEntitlements::cGroupProvisioningEntitlements()
{
    setFrame(0, 0, 578, 150);

    mGroupBox1 = placed<TWGroupBox>(*this, "GroupBox1", 20, 12, 538, 128);
    mGroupBox1->setLocks(true, true, true, true);
    mGroupBox1->setCaption(QStringLiteral("Entitlements"));
    // Its controls are placed in page coordinates, as every page places them.
    kx::ui::Control& box = *mGroupBox1;

    const char* captions[2] = {"Application Identifier", "Team Identifier"};
    for (int index = 0; index < 2; ++index) {
        kx::ui::Label* caption = placed<kx::ui::Label>(box, "TextLabel", 32, 37 + 32 * index, 150, 20, index);
        caption->setText(QString::fromLatin1(captions[index]));
        caption->setTextAlign(kx::ui::TextAlign::Right);
        mTextLabel[index] = caption;
    }

    mapplicationIdentifier = placed<textFieldWithTag>(box, "applicationIdentifier", 194, 36, 350, 22);
    mapplicationIdentifier->tag = QStringLiteral("com.apple.application-identifier");
    mteamidentifier = placed<textFieldWithTag>(box, "teamidentifier", 194, 68, 350, 22);
    mteamidentifier->tag = QStringLiteral("com.apple.developer.team-identifier");
    for (textFieldWithTag* field : {mapplicationIdentifier, mteamidentifier}) {
        field->setLocks(true, true, true, false);
        field->setHasBorder(true);
    }

    mLabel1 = placed<kx::ui::Label>(box, "Label1", 32, 100, 512, 32);
    mLabel1->setLocks(true, true, true, false);
    mLabel1->setMultiline(true);
    mLabel1->setFontName(QStringLiteral("SmallSystem"));
    mLabel1->setText(QStringLiteral("ⓘ These entitlements must match the allowed entitlements in the provisioning "
                                    "profile otherwise the application will crash and Apple will reject it."));

    // Stored as typed: an emptied field keeps its key with "".
    bind(mapplicationIdentifier, {.target = Target::entitlements(mapplicationIdentifier->tag),
                                  .rule = Rule::text(Blank::Stored),
                                  .handler = QStringLiteral("applicationIdentifier_TextChange")});
    bind(mteamidentifier, {.target = Target::entitlements(mteamidentifier->tag),
                           .rule = Rule::text(Blank::Stored),
                           .handler = QStringLiteral("teamidentifier_TextChange")});
}

kx::ui::Label* cGroupProvisioningEntitlements::TextLabel(int index) const
{
    return index == 0 || index == 1 ? mTextLabel[index] : nullptr;
}

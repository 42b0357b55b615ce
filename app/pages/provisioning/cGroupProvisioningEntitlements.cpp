#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"

#include "app/pages/base/pageRows.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"

#include "platform/ui/controls/Label.h"

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

cGroupProvisioningEntitlements::cGroupProvisioningEntitlements()
{
    setFrame(0, 0, 578, 150);

    using P = cGroupProvisioningEntitlements;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The box's controls are placed in page coordinates, as every page
    // places them.
    const auto caption = [](int index, const char* text) {
        return pageRows::Row<P>{.control = {.name = "TextLabel", .index = index, .parent = "GroupBox1",
                                            .left = 32, .top = 37 + 32 * index, .width = 150, .height = 20,
                                            .make = make<kx::ui::Label>(),
                                            .handlers = [index](P& p, Control& c) {
                                                p.mTextLabel[index] = &as<kx::ui::Label>(c);
                                                p.mTextLabel[index]->setTextAlign(kx::ui::TextAlign::Right);
                                            }},
                                .label = text};
    };
    // Stored as typed: an emptied field keeps its key with "".
    const auto field = [](const char* name, int top, const char* key, textFieldWithTag* P::*member) {
        return pageRows::field({.name = name, .parent = "GroupBox1", .left = 194, .top = top, .width = 350, .height = 22,
                                .lockRight = true,
                                .handlers = [key, member](P& p, Control&) {
                                    (p.*member)->tag = QString::fromLatin1(key);
                                    (p.*member)->setHasBorder(true);
                                }},
                               member)
            .bound({.target = Target::entitlements(QString::fromLatin1(key)), .rule = Rule::text(Blank::Stored),
                    .handler = QString::fromLatin1(name) + QStringLiteral("_TextChange")});
    };
    const pageRows::Rows<P> rows = {
        {.control = {.name = "GroupBox1", .left = 20, .top = 12, .width = 538, .height = 128,
                     .lockRight = true, .lockBottom = true,
                     .make = make<TWGroupBox>(),
                     .handlers = [](P& p, Control& c) { p.mGroupBox1 = &as<TWGroupBox>(c); }},
         .label = "Entitlements"},
        caption(0, "Application Identifier"),
        caption(1, "Team Identifier"),
        field("applicationIdentifier", 36, "com.apple.application-identifier", &P::mapplicationIdentifier),
        field("teamidentifier", 68, "com.apple.developer.team-identifier", &P::mteamidentifier),
        pageRows::note<P>({.name = "Label1", .parent = "GroupBox1", .left = 32, .top = 100, .width = 512, .height = 32,
                           .lockRight = true},
                          "ⓘ These entitlements must match the allowed entitlements in the provisioning profile "
                          "otherwise the application will crash and Apple will reject it.",
                          &P::mLabel1),
    };
    pageRows::build(*this, "cGroupProvisioningEntitlements", rows);
}

kx::ui::Label* cGroupProvisioningEntitlements::TextLabel(int index) const
{
    return index == 0 || index == 1 ? mTextLabel[index] : nullptr;
}

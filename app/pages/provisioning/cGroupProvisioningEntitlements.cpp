/*
 * Describes a group box with two captioned text fields and a note as a table of rows, which
 * pageRows::build turns into controls. Each field row is bound to one entitlement key together
 * with its rule for blank text and its handler name, so the class has no loading or storing code
 * of its own. What remains here is a set of pointers to the made controls, handed out by the
 * accessors.
 */
#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"

#include "app/pages/base/pageRows.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"

#include "platform/ui/controls/Label.h"

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

// Rows repeat every 32 points: the captions sit at 37 and 37 + 32 = 69, one point below the tops
// of their fields at 36 and 68. A third row would start at 100, where the note now stands. The
// other rows find the box by the string "GroupBox1", so renaming it means changing each of them.
cGroupProvisioningEntitlements::cGroupProvisioningEntitlements()
{
    setFrame(0, 0, 578, 150);

    using P = cGroupProvisioningEntitlements;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The box's controls are placed in page coordinates, as every page
    // places them. The fields store as typed: an emptied field keeps its
    // key with "".
    const pageRows::Rows<P> rows = {
        {.control = {.name = "GroupBox1", .left = 20, .top = 12, .width = 538, .height = 128,
                     .lockRight = true, .lockBottom = true,
                     .make = make<TWGroupBox>(),
                     .handlers = [](P& p, Control& c) { p.mGroupBox1 = &as<TWGroupBox>(c); }},
         .label = "Entitlements"},
        pageRows::caption({.name = "TextLabel", .index = 0, .parent = "GroupBox1", .left = 32, .top = 37 + 32 * 0,
                           .width = 150, .height = 20},
                          "Application Identifier", &P::mTextLabel, 0),
        pageRows::caption({.name = "TextLabel", .index = 1, .parent = "GroupBox1", .left = 32, .top = 37 + 32 * 1,
                           .width = 150, .height = 20},
                          "Team Identifier", &P::mTextLabel, 1),
        pageRows::field({.name = "applicationIdentifier", .parent = "GroupBox1", .left = 194, .top = 36, .width = 350,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             // Uses the member and not the Control argument, so the member must
                             // already be set when this handler runs. The key is written here and
                             // again in the binding below; change both together.
                             p.mapplicationIdentifier->tag = QStringLiteral("com.apple.application-identifier");
                             p.mapplicationIdentifier->setHasBorder(true);
                         }},
                        &P::mapplicationIdentifier)
            .bound({.target = Target::entitlements(QStringLiteral("com.apple.application-identifier")), .rule = Rule::text(Blank::Stored),
                    .handler = QStringLiteral("applicationIdentifier_TextChange")}),
        pageRows::field({.name = "teamidentifier", .parent = "GroupBox1", .left = 194, .top = 68, .width = 350,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             // This key too stands in the tag and in the binding, and both must
                             // name the same entitlement.
                             p.mteamidentifier->tag = QStringLiteral("com.apple.developer.team-identifier");
                             p.mteamidentifier->setHasBorder(true);
                         }},
                        &P::mteamidentifier)
            .bound({.target = Target::entitlements(QStringLiteral("com.apple.developer.team-identifier")), .rule = Rule::text(Blank::Stored),
                    .handler = QStringLiteral("teamidentifier_TextChange")}),
        pageRows::note<P>({.name = "Label1", .parent = "GroupBox1", .left = 32, .top = 100, .width = 512, .height = 32,
                           .lockRight = true},
                          "ⓘ These entitlements must match the allowed entitlements in the provisioning profile "
                          "otherwise the application will crash and Apple will reject it.",
                          &P::mLabel1),
    };
    // The control pointers are null until the rows are built, so code placed before this call
    // can't use them.
    pageRows::build(*this, "cGroupProvisioningEntitlements", rows);
}

// The range test comes before the cast, since -1 turned into an unsigned index would be huge.
// Indexes such as -1 or 2 give null; a further caption needs both the array and this test
// extended.
kx::ui::Label* cGroupProvisioningEntitlements::TextLabel(int index) const
{
    return index == 0 || index == 1 ? mTextLabel[std::size_t(index)] : nullptr;
}

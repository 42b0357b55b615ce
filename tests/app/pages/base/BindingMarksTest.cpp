// How often one user change of a bound control marks the document, whatever
// the row's value lives in (a hooked section, the unhooked destination
// dictionary, an accessor over a plain field or over a section), and which
// document a change goes to once the page has been filled.
#include "tests/support/CountingDocument.h"
#include "tests/support/PageFixture.h"

#include "app/pages/base/controlsHolder.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <functional>

namespace kxtest {
namespace {

using pageBinding::Blank;
using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

// One row for each kind of place a value lives in.
class PlacesPage : public controlsHolder {
public:
    // Each control is bound once, right after it is made and set up, so nothing done to it before
    // its bind() call can be written. The cases below reach the controls through the public
    // pointers and change them as a user would.
    PlacesPage()
    {
        setFrame(0, 0, 578, 300);
        packageName = placedControl<kx::ui::TextField>(*this, "packageName", 10);
        bind(packageName, {.target = Target::packing(QStringLiteral("packageName")), .rule = Rule::text()});
        webSafe = placedControl<kx::ui::CheckBox>(*this, "webSafe", 36);
        // The rule owns only the bit worth 2 of an unsigned 32-bit mask. Ticking the box in a new
        // document stores the mask through the packing section, and the case below expects one
        // mark for it.
        bind(webSafe, {.target = Target::packing(QStringLiteral("nameCleaning"), NumberStore::Unsigned32),
                       .rule = Rule::bits(2)});
        network = placedControl<kx::ui::CheckBox>(*this, "network", 62);
        bind(network, {.target = Target::entitlements(QStringLiteral("com.apple.security.network.client")),
                       .rule = Rule::entitlement(Blank::RemovesWhenPresent)});
        subFolder = placedControl<kx::ui::TextField>(*this, "subFolder", 88);
        bind(subFolder, {.target = Target::destination(QStringLiteral("subFolderName")), .rule = Rule::text()});
        sdk = placedControl<kx::ui::TextField>(*this, "sdk", 114);
        // The setter only assigns a plain member and marks nothing itself. The single mark
        // expected for this row therefore has to come from the binding.
        bind(sdk, {.target = Target::accessor(
                       QStringLiteral("replaceSDK"),
                       [](kestrixDocument& d) { return kx::Variant(d.replaceSDK); },
                       [](kestrixDocument& d, const kx::Variant& value) { d.replaceSDK = value.toString(); }),
                   .rule = Rule::text()});
        generator = placedControl<kx::ui::PopupMenu>(*this, "generator", 140);
        generator->AddRow(QStringLiteral("First"), kx::Variant(0));
        generator->AddRow(QStringLiteral("Second"), kx::Variant(1));
        // Row 0 is selected before the popup is bound, so this choice is not a change of the
        // document. It also makes the later selection of row 1 a real change.
        generator->setSelectedRowIndex(0);
        bind(generator, {.target = Target::accessor(
                             QStringLiteral("DMGGenerator"),
                             [](kestrixDocument& d) { return kx::Variant(d.packing()->DMGGenerator()); },
                             [](kestrixDocument& d, const kx::Variant& value) {
                                 // This setter ends in the packing section, as a hooked key does.
                                 // Reaching a section through an accessor must still give one mark
                                 // in total, not one from the section and another from the
                                 // binding.
                                 d.packing()->setDMGGenerator(value.toInt64());
                             }),
                         .rule = Rule::rowTags()});
    }
    kx::ui::TextField* packageName = nullptr;
    kx::ui::CheckBox* webSafe = nullptr;
    kx::ui::CheckBox* network = nullptr;
    kx::ui::TextField* subFolder = nullptr;
    kx::ui::TextField* sdk = nullptr;
    kx::ui::PopupMenu* generator = nullptr;
};

class BindingMarksTest : public PageTest {
protected:
    // The stack is emptied before the window gets the new document, so a page from the previous
    // case can't take part in this one. The document has to be in the window before the fill. Use
    // the returned page only until the next call, which empties the stack again.
    PlacesPage* filledPage(const std::shared_ptr<kestrixDocument>& filledFrom)
    {
        stack->deleteAllItems();
        settle();
        host->setDocument(filledFrom);
        auto* page = add(new PlacesPage());
        fill(page);
        return page;
    }
};

TEST_F(BindingMarksTest, OneChangeOfABoundControlMarksTheDocumentOnce)
{
    // The marks are those counted from the end of the fill, so 0 means that the change was shown
    // but never written.
    struct Case {
        const char* what;
        std::function<void(PlacesPage&)> change;
        int marks;
    };
    const Case cases[] = {
        {"a text in a hooked section", [](PlacesPage& p) { p.packageName->setText(QStringLiteral("Name")); }, 1},
        {"a bit of a hooked section's mask", [](PlacesPage& p) { p.webSafe->setValue(true); }, 1},
        {"an entitlement ticked", [](PlacesPage& p) { p.network->setValue(true); }, 1},
        {"an absent entitlement cleared: skipped by the rule",
         [](PlacesPage& p) {
             // With the flag up, the tick reaches the box but not the document. Clearing the box
             // is then a real change of the control while the key is still absent. Without the
             // flag the tick would store the key and add a mark of its own.
             p.updating = true;
             p.network->setValue(true);
             p.updating = false;
             p.network->setValue(false);
         },
         0},
        {"a text in the unhooked destination dictionary",
         [](PlacesPage& p) { p.subFolder->setText(QStringLiteral("Builds")); }, 1},
        {"an accessor over a plain field", [](PlacesPage& p) { p.sdk->setText(QStringLiteral("macosx")); }, 1},
        {"an accessor over a hooked section", [](PlacesPage& p) { p.generator->setSelectedRowIndex(1); }, 1},
        {"a change while the page is updating", [](PlacesPage& p) {
             p.updating = true;
             p.packageName->setText(QStringLiteral("Name"));
             p.updating = false;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new counter for each case, so the count starts from zero and no case depends on the
        // order of the table.
        const auto counting = CountingDocument::make();
        PlacesPage* p = filledPage(counting);
        EXPECT_EQ(counting->marks, 0) << "a fill marks nothing";
        c.change(*p);
        // The count is what shows a change marked twice; the flag compared next is expected to be
        // just 0 or 1.
        EXPECT_EQ(counting->marks, c.marks);
        EXPECT_EQ(counting->needsSaving(), c.marks > 0 ? 1 : 0);
    }
}

TEST_F(BindingMarksTest, AChangeGoesToTheDocumentThePageWasFilledFrom)
{
    const auto filledFrom = kestrixDocument::create();
    PlacesPage* p = filledPage(filledFrom);
    // The window holds another document now; the page shows the first one.
    const auto other = kestrixDocument::create();
    // Read before anything is typed, since a new document already has a package name and the check
    // needs the exact text to compare with.
    const QString otherName = other->packing()->textValue(QStringLiteral("packageName"));
    host->setDocument(other);
    p->packageName->setText(QStringLiteral("Shown"));
    EXPECT_EQ(filledFrom->packing()->textValue(QStringLiteral("packageName")), QStringLiteral("Shown"));
    EXPECT_EQ(other->packing()->textValue(QStringLiteral("packageName")), otherName);
    // The untouched text alone would not rule out a stray mark on the window's document, so the
    // flag is checked too.
    EXPECT_EQ(other->needsSaving(), 0);

    // Filled from the other one, it writes there.
    fill(p);
    // The fill above has moved the page to the window's current document. The first one must keep
    // the text it got earlier.
    p->packageName->setText(QStringLiteral("Other"));
    EXPECT_EQ(other->packing()->textValue(QStringLiteral("packageName")), QStringLiteral("Other"));
    EXPECT_EQ(filledFrom->packing()->textValue(QStringLiteral("packageName")), QStringLiteral("Shown"));

    // A page never filled, or filled with none, writes to its window's document.
    auto* unfilled = add(new PlacesPage());
    // This page was added without a fill, so it has no document of its own and the text goes to
    // the one in the window.
    unfilled->subFolder->setText(QStringLiteral("Unfilled"));
    EXPECT_EQ(other->destination->value(QStringLiteral("subFolderName")).toString(), QStringLiteral("Unfilled"));
    host->setDocument(filledFrom);
    // Filling with null makes the page forget the document it was last filled from. The window has
    // just been given the first document again, so the text landing there shows that the page no
    // longer holds on to the other one.
    p->displayData(nullptr);
    p->subFolder->setText(QStringLiteral("Window's"));
    EXPECT_EQ(filledFrom->destination->value(QStringLiteral("subFolderName")).toString(), QStringLiteral("Window's"));
}

} // namespace
} // namespace kxtest

// A page's rows as the typed row makers make them: each control is kept in
// its member and bound as the kind it is (a page's own subclass as its
// kind), the fill runs in the order of the rows' fill positions (rows of one
// position in row order), and a bound row that no typed maker made is
// refused when the page is built.
#include "tests/support/PageFixture.h"

#include "app/controls/wrappers/TWCheckBox.h"
#include "app/pages/base/pageRows.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/TextField.h"

#include <QStringList>

#include <stdexcept>

namespace kxtest {
namespace {

using pageBinding::Rule;
using pageBinding::Target;

// Three fields and a box made top to bottom, filled in another order: the
// box, a step, the last field, then the first two in their row order.
class OrderedPage : public controlsHolder {
public:
    OrderedPage()
    {
        setFrame(0, 0, 578, 200);
        using P = OrderedPage;
        const auto noted = [this](const char* what) { return [this, what] { filled << QString::fromLatin1(what); }; };
        const pageRows::Rows<P> rows = {
            pageRows::field({.name = "first", .left = 10, .top = 10, .width = 200, .height = 22}, &P::first, "First")
                .bound({.target = Target::packing(QStringLiteral("packageName")), .rule = Rule::text(),
                        .shown = noted("first")},
                       3),
            pageRows::field({.name = "second", .left = 10, .top = 40, .width = 200, .height = 22}, &P::second)
                .bound({.target = Target::packing(QStringLiteral("DMGCanvasTemplate")), .rule = Rule::text(),
                        .shown = noted("second")},
                       3),
            pageRows::field({.name = "third", .left = 10, .top = 70, .width = 200, .height = 22}, &P::third)
                .bound({.target = Target::packing(QStringLiteral("destinationPath")), .rule = Rule::text(),
                        .shown = noted("third")},
                       2),
            pageRows::checkBox({.name = "box", .left = 10, .top = 100, .width = 200, .height = 20}, &P::box, "Box", "Help")
                .bound({.target = Target::packing(QStringLiteral("nameCleaning")), .rule = Rule::bits(1),
                        .shown = noted("box")}),
            pageRows::step<P>([this](kestrixDocument&) { filled << QStringLiteral("step"); }, 1),
        };
        pageRows::build(*this, "OrderedPage", rows);
    }

    kx::ui::TextField* first = nullptr;
    kx::ui::TextField* second = nullptr;
    kx::ui::TextField* third = nullptr;
    TWCheckBox* box = nullptr;
    QStringList filled;
};

// A bound row written by hand, with no maker to say its kind.
class UntypedPage : public controlsHolder {
public:
    UntypedPage()
    {
        using P = UntypedPage;
        const pageRows::Rows<P> rows = {
            {.control = {.name = "field", .left = 10, .top = 10, .width = 200, .height = 22,
                         .make = kx::ui::table::make<kx::ui::TextField>()},
             .binding = pageBinding::Binding{.target = Target::packing(QStringLiteral("packageName")),
                                             .rule = Rule::text()}},
        };
        pageRows::build(*this, "UntypedPage", rows);
    }
};

class PageRowsTest : public PageTest {};

TEST_F(PageRowsTest, TheFillFollowsTheRowsFillPositionsAndEachControlIsBoundAsItsKind)
{
    auto* page = freshPage<OrderedPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->filled, QStringList({"box", "step", "third", "first", "second"}));

    // Kept in their members, with the words and help the rows gave.
    ASSERT_NE(page->first, nullptr);
    ASSERT_NE(page->box, nullptr);
    EXPECT_EQ(page->first->name(), QStringLiteral("first"));
    EXPECT_EQ(page->box->caption(), QStringLiteral("Box"));
    EXPECT_EQ(page->box->helpTag(), QStringLiteral("Help"));

    // The box of the page's own class is bound as a check box, the fields as
    // texts, in fill order.
    const std::vector<controlTable::BoundRow> bound = page->table().boundRows();
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound[0].face->control, page->box);
    EXPECT_EQ(bound[0].face->kind, controlTable::Face::Kind::Check);
    EXPECT_EQ(bound[1].face->control, page->third);
    EXPECT_EQ(bound[2].face->control, page->first);
    EXPECT_EQ(bound[3].face->control, page->second);
    for (std::size_t index = 1; index < bound.size(); ++index)
        EXPECT_EQ(bound[index].face->kind, controlTable::Face::Kind::Text);

    // Each still carries its value both ways.
    page->box->setValue(true);
    EXPECT_EQ(bound[0].binding->target.read(*document).toInt64(), 1);
    page->third->setText(QStringLiteral("/Typed"));
    EXPECT_EQ(bound[1].binding->target.read(*document).toString(), QStringLiteral("/Typed"));
}

TEST_F(PageRowsTest, ABoundRowNoTypedMakerMadeIsRefused)
{
    // The message names the page and the row, so the row written by hand is
    // found without a debugger.
    try {
        UntypedPage page;
        FAIL() << "the untyped row was built";
    } catch (const std::logic_error& refusal) {
        EXPECT_STREQ(refusal.what(), "a bound row not made by a typed row maker: UntypedPage.field");
    }
}

} // namespace
} // namespace kxtest

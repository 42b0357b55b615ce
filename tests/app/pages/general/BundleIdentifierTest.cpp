// The replacement bundle identifier page: the identifier's form, what the
// field stores under CFBundleIdentifier, what a fill shows, and the field's
// width beside its ever-present marker.
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/pages/general/cGroupBundleIdentifier.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using BundleIdentifierPage = cGroupBundleIdentifier;

// The field's widths: covering the marker, and ending 12 points before it.
constexpr int kCovering = 395;
// Both widths are for the 578-point layout, and the tests add shift() to them. With the field's
// left edge at 154, 395 ends at 549, the marker's right edge, and 363 ends at 517, 12 points
// before the marker's left edge at 529.
constexpr int kBeside = 363;

// The page() helper replaces the fixture's document as well as the page, so stored() and the later
// checks read the document of the latest call.
class BundleIdentifierTest : public PageTest {
protected:
    // A new document whose overrides hold `stored` (none: no key), clean; a new page, filled.
    BundleIdentifierPage* page(const std::function<void(Foundation::NSMutableDictionary&)>& prepare = {})
    {
        // The stack is emptied first, because the case tables call this in a loop and each case
        // must stand alone in it.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        if (prepare)
            prepare(*document->infoPlist());
        // Preparing goes through the document's own dictionary and can mark it. Clearing the mark
        // here makes the checks below count what the fill and the later input do, and nothing
        // before them.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new BundleIdentifierPage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    static std::function<void(Foundation::NSMutableDictionary&)> holding(const QString& identifier)
    {
        // The identifier is captured by copy, since the case tables keep this function until their
        // loop runs, long after the argument is gone.
        return [identifier](Foundation::NSMutableDictionary& d) {
            d.value("CFBundleIdentifier", kx::ns::String::make(identifier).get());
        };
    }
    // How much wider than its 578-point layout the stack made the page: the
    // marker, at the right edge, moves by that much and the field with it.
    static int shift(const BundleIdentifierPage& p) { return p.width() - 578; }
    // Null when the key is absent, which sets a removed key apart from one that holds an empty
    // text.
    kx::ns::Object* stored() { return document->infoPlist()->objectForKey("CFBundleIdentifier"); }
};

TEST_F(BundleIdentifierTest, TheIdentifiersForm)
{
    struct Case {
        const char* text;
        bool wellFormed;
    };
    // Taken together, the rows ask for at least two periods and accept only ASCII letters, digits,
    // hyphens and periods. Where the periods stand doesn't matter: "com..app" passes with an empty
    // part, while "com.example" has one period and fails. Blanks aren't trimmed before the check.
    const Case cases[] = {
        {"com.example.app", true},
        {"com.example-app.x-1", true},
        {"com..app", true},
        {".a.b", true},
        {"a.b.", true},
        {"1com.example.app", true},
        {"com.example", false},
        {"com", false},
        {"", false},
        {"com.example.app_x", false},
        {"com.exa mple.app", false},
        {" com.example.app ", false},
        {"com.\u00E9xample.app", false},
        {"com.example.app!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Decoding as UTF-8 makes the é one character, so that row tries a letter outside ASCII
        // and not two stray bytes.
        EXPECT_EQ(BundleIdentifierPage::isWellFormed(QString::fromUtf8(c.text)), c.wellFormed);
    }
}

TEST_F(BundleIdentifierTest, TypingStoresTheKeyAndFitsTheField)
{
    struct Case {
        const char* what;
        QString typed;
        std::optional<QString> stored; // none: the key is removed
        int width;
    };
    // Storing and form are separate questions: a malformed identifier is stored exactly as typed
    // and only narrows the field, while a text of nothing but blanks takes the key out.
    const Case cases[] = {
        {"a well-formed identifier", "com.example.app", QString("com.example.app"), kCovering},
        {"one period: stored, marked", "com.example", QString("com.example"), kBeside},
        {"blanks around it: stored with them, marked", " com.example.app ", QString(" com.example.app "), kBeside},
        {"an underscore: stored, marked", "com.example.app_x", QString("com.example.app_x"), kBeside},
        {"blanks only remove the key", "   ", std::nullopt, kBeside},
        {"empty removes the key", "", std::nullopt, kBeside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a stored, well-formed identifier, so a removal has a key to take
        // out and the field starts at its covering width.
        BundleIdentifierPage* p = page(holding("org.before.app"));
        p->bundleIdentifier()->setText(c.typed);
        if (c.stored) {
            ASSERT_NE(stored(), nullptr);
            EXPECT_EQ(document->infoPlist()->value("CFBundleIdentifier").toString(), *c.stored);
        } else {
            EXPECT_EQ(stored(), nullptr);
        }
        // The fill left this at 0, so the 1 comes from the edit, for a removal just as for a
        // store.
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_EQ(p->bundleIdentifier()->width(), c.width + shift(*p));
        EXPECT_TRUE(p->reqIcon()->visible()) << "the marker is never hidden";
        EXPECT_EQ(p->reqIcon()->helpTag(), "This field cannot be blank");
    }
}

TEST_F(BundleIdentifierTest, AFillShowsTheKeyAndWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(Foundation::NSMutableDictionary&)> before;
        QString shown;
        int width;
    };
    // The number reads as "42", which has no period, so it's shown but counts as malformed and
    // leaves the marker uncovered.
    const Case cases[] = {
        {"a well-formed identifier", holding("com.example.app"), "com.example.app", kCovering},
        {"a malformed one", holding("com.example"), "com.example", kBeside},
        {"no key", {}, "", kBeside},
        {"a number shows its text",
         [](Foundation::NSMutableDictionary& d) { d.value("CFBundleIdentifier", kx::ns::Number::withLongLong(42).get()); },
         "42", kBeside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BundleIdentifierPage* p = page(c.before);
        EXPECT_EQ(p->bundleIdentifier()->text(), c.shown);
        EXPECT_EQ(p->bundleIdentifier()->width(), c.width + shift(*p));
        EXPECT_EQ(p->bundleIdentifier()->left(), 154);
        EXPECT_EQ(document->needsSaving(), 0);
    }

    // A number is stored back as a string at the next edit.
    BundleIdentifierPage* p = page([](Foundation::NSMutableDictionary& d) {
        d.value("CFBundleIdentifier", kx::ns::Number::withLongLong(42).get());
    });
    // Two periods make "42.a.b" well-formed, so this edit changes both the stored kind and the
    // field's width.
    p->bundleIdentifier()->setText("42.a.b");
    ASSERT_NE(stored(), nullptr);
    // The class is checked because the text alone proves little: the number's value reads as a
    // text too.
    EXPECT_TRUE(stored()->isKindOfClass(kx::ns::Class::NSString()));
    EXPECT_EQ(p->bundleIdentifier()->width(), kCovering + shift(*p));
}

TEST_F(BundleIdentifierTest, TheFieldAndItsMarker)
{
    BundleIdentifierPage* p = page(holding("com.example.app"));
    EXPECT_EQ(p->bundleIdentifier()->tag, "CFBundleIdentifier");
    // Taken once for the whole test: the edits below change the field's width, not the page's.
    const int d = shift(*p);
    EXPECT_EQ(p->reqIcon()->frame(), QRect(529 + d, 55, 20, 20));
    // Well-formed, the field ends at the marker's right edge; malformed, 12 before its left.
    EXPECT_EQ(p->bundleIdentifier()->left() + p->bundleIdentifier()->width(), 549 + d);
    // One page goes through both changes, from covering to beside and back: 529 - 12 = 517, then
    // 529 + 20 = 549 again.
    p->bundleIdentifier()->setText("com.example");
    EXPECT_EQ(p->bundleIdentifier()->left() + p->bundleIdentifier()->width(), 517 + d);
    p->bundleIdentifier()->setText("com.example.again");
    EXPECT_EQ(p->bundleIdentifier()->left() + p->bundleIdentifier()->width(), 549 + d);
}

TEST_F(BundleIdentifierTest, ThePageNeverCollapses)
{
    // One period keeps the identifier malformed, so the picture taken at the end shows the field
    // beside its marker.
    BundleIdentifierPage* p = page(holding("com.example"));
    EXPECT_EQ(p->identifier, "bundleIdentifier");
    EXPECT_EQ(p->sectionTitle()->text(), "Replacement Bundle Identifier");
    EXPECT_EQ(p->tLabel()->text(), "Identifier");
    EXPECT_EQ(p->fieldInfo()->text(),
              QString::fromUtf8("\u26A0\uFE0F The bundle identifier will be replaced with the above, unless it is blank."));
    EXPECT_EQ(p->bundleIdentifier()->hint(), "i.e. \"com.yoursite.appName\"");
    EXPECT_EQ(p->height(), 110);
    // The frame must exist before its triangle is asked for, hence the assertion that stops the
    // test here.
    ASSERT_NE(p->madeFrame(), nullptr);
    EXPECT_EQ(p->madeFrame()->triangle(), nullptr) << "no triangle";
    run(400);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-bundle-identifier"))));
}

} // namespace
} // namespace kxtest

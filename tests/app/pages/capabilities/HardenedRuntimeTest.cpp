// The hardened runtime page: what each box stores and where (YES or no key,
// never NO; get-task-allow in the debugging entitlements only; the
// debugging option as bit 4 of "hardenRuntime" with the other bits kept),
// what a fill shows without writing, and the frame collapsing and back.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"
#include "tests/app/pages/capabilities/StoredValue.h"

#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/kxdCodeSigning.h"

#include "platform/foundation/Number.h"
#include "platform/ui/controls/Label.h"

#include <array>
#include <vector>

namespace kxtest {
namespace {

using HardenedRuntimePage = cGroupHardenedRuntime;

// Keys at namespace scope can be used inside lambdas that capture nothing, which the tables below
// depend on.
const QString kGetTaskAllow = QStringLiteral("com.apple.security.get-task-allow");
const QString kJIT = QStringLiteral("com.apple.security.cs.allow-jit");
const QString kUnsigned = QStringLiteral("com.apple.security.cs.allow-unsigned-executable-memory");
const QString kDYLD = QStringLiteral("com.apple.security.cs.allow-dyld-environment-variables");
const QString kLibrary = QStringLiteral("com.apple.security.cs.disable-library-validation");
const QString kProtection = QStringLiteral("com.apple.security.cs.disable-executable-page-protection");

enum class Dict { Entitlements, Debugging, CodeSigning };

// Helpers for tests that drive the boxes and then read the document underneath. dictionary() goes
// through the current document, so it has to be called after page(), which puts a new document in
// place for each page.
class HardenedRuntimeTest : public CapabilitiesTest {
protected:
    // Without a default label the compiler can warn when an enumerator has no case. CodeSigning
    // leaves the switch by break, so the last return serves it and every path returns a reference.
    Foundation::NSMutableDictionary& dictionary(Dict which) const
    {
        switch (which) {
        case Dict::Entitlements:
            return *document->entitlements();
        case Dict::Debugging:
            return *document->entitlementsDebugging();
        case Dict::CodeSigning:
            break;
        }
        return *document->codesigning();
    }
    // The value is a boolean Number, so false is a stored NO with its key present. Several cases
    // rest on the difference between that and an absent key.
    static void storeBool(Foundation::NSMutableDictionary& d, const QString& key, bool value)
    {
        d.value(key, kx::ns::Number::withBool(value).get());
    }
    // Replaces the whole mask, so a test states all the bits it wants kept: storeMask(doc, 3) sets
    // bits 1 and 2 and leaves the debugging bit 4 clear.
    static void storeMask(kestrixDocument& doc, std::uint32_t mask)
    {
        doc.codesigning()->value(QStringLiteral("hardenRuntime"), kx::ns::Number::withUnsignedInt(mask).get());
    }
};

TEST_F(HardenedRuntimeTest, EachBoxStoresYesOrRemovesItsKey)
{
    using Box = TWCheckBox* (*)(HardenedRuntimePage&);
    // One row: prepare sets up the document and may be empty, clicks are given to the box in
    // order, and then the value at where and key must read as expected.
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        Box box;
        std::vector<bool> clicks;
        Dict where;
        QString key;
        const char* expected;
    };
    // A lambda converts to this function pointer type only if its return type is exactly
    // TWCheckBox*, so the return type is written out where the accessor gives another pointer
    // type.
    const Box getTaskAllow = [](HardenedRuntimePage& p) { return p.getTaskAllow(); };
    const Box jit = [](HardenedRuntimePage& p) -> TWCheckBox* { return p.JIT(); };
    const Box debugging = [](HardenedRuntimePage& p) -> TWCheckBox* { return p.disableHardenRuntimeDuringDebugging(); };
    // The mask rows trace as 3 | 4 = 7 on a tick and 7 without 4 = 3 on a clear. Starting from 4,
    // a clear leaves no bit, and the key goes instead of a 0 being stored. Rows that read
    // "<absent>" or an unchanged 3 after a single tick look where the click must not write. The
    // row starting from nothing removes the key first, so its 4 does not depend on what a new
    // document holds.
    const Case cases[] = {
        {"JIT ticked", {}, jit, {true}, Dict::Entitlements, kJIT, "YES"},
        {"JIT ticked and cleared: absent, not NO", {}, jit, {true, false}, Dict::Entitlements, kJIT, "<absent>"},
        {"a stored NO: ticked stores YES",
         [](kestrixDocument& d) { storeBool(*d.entitlements(), kJIT, false); }, jit, {true}, Dict::Entitlements, kJIT,
         "YES"},
        {"a stored NO: ticked and cleared removes it",
         [](kestrixDocument& d) { storeBool(*d.entitlements(), kJIT, false); }, jit, {true, false}, Dict::Entitlements,
         kJIT, "<absent>"},
        {"unsigned memory", {}, [](HardenedRuntimePage& p) -> TWCheckBox* { return p.unsignedMemory(); }, {true}, Dict::Entitlements,
         kUnsigned, "YES"},
        {"DYLD variables", {}, [](HardenedRuntimePage& p) -> TWCheckBox* { return p.DYLDVariables(); }, {true}, Dict::Entitlements,
         kDYLD, "YES"},
        {"library validation", {}, [](HardenedRuntimePage& p) -> TWCheckBox* { return p.disableLibraryValidation(); }, {true},
         Dict::Entitlements, kLibrary, "YES"},
        {"memory protection", {}, [](HardenedRuntimePage& p) -> TWCheckBox* { return p.disableMemoryProtection(); }, {true},
         Dict::Entitlements, kProtection, "YES"},
        {"get-task-allow goes to the debugging entitlements", {}, getTaskAllow, {true}, Dict::Debugging, kGetTaskAllow,
         "YES"},
        {"get-task-allow: not into the entitlements", {}, getTaskAllow, {true}, Dict::Entitlements, kGetTaskAllow,
         "<absent>"},
        {"get-task-allow cleared", [](kestrixDocument& d) { storeBool(*d.entitlementsDebugging(), kGetTaskAllow, true); },
         getTaskAllow, {false}, Dict::Debugging, kGetTaskAllow, "<absent>"},
        {"hardenRuntime 3 -> 7", [](kestrixDocument& d) { storeMask(d, 3); }, debugging, {true}, Dict::CodeSigning,
         "hardenRuntime", "7"},
        {"hardenRuntime 3 -> 7 -> 3", [](kestrixDocument& d) { storeMask(d, 3); }, debugging, {true, false},
         Dict::CodeSigning, "hardenRuntime", "3"},
        {"hardenRuntime 4 cleared removes the key", [](kestrixDocument& d) { storeMask(d, 4); }, debugging, {false},
         Dict::CodeSigning, "hardenRuntime", "<absent>"},
        {"the debugging box from nothing", [](kestrixDocument& d) { d.codesigning()->remove("hardenRuntime"); }, debugging, {true}, Dict::CodeSigning, "hardenRuntime", "4"},
        {"the debugging box writes no entitlement", {}, debugging, {true}, Dict::Entitlements, kProtection, "<absent>"},
        {"memory protection leaves the option bit", [](kestrixDocument& d) { storeMask(d, 3); },
         [](HardenedRuntimePage& p) -> TWCheckBox* { return p.disableMemoryProtection(); }, {true}, Dict::CodeSigning, "hardenRuntime",
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HardenedRuntimePage* p = page<HardenedRuntimePage>(c.prepare);
        // Setting the value stands for a click and runs the box's handler. Rows that only clear
        // start with a ticked box, because the prepared document has already been shown.
        for (bool click : c.clicks)
            c.box(*p)->setValue(click);
        EXPECT_EQ(storedValue(dictionary(c.where), c.key), c.expected);
        // Holds for two clicks as for one, and also for 3 -> 7 -> 3, where the document ends as it
        // began.
        EXPECT_EQ(document->needsSaving(), 1);
    }
    // Only the one dictionary changes.
    HardenedRuntimePage* p = page<HardenedRuntimePage>([](kestrixDocument& d) { storeMask(d, 1); });
    // 1 | 4 = 5: the bit is added to the mask, and both entitlement dictionaries stay empty.
    p->disableHardenRuntimeDuringDebugging()->setValue(true);
    EXPECT_EQ(document->entitlements()->count(), 0);
    EXPECT_EQ(document->entitlementsDebugging()->count(), 0);
    EXPECT_EQ(document->codesigning()->hardenRuntime(), 5u);
}

TEST_F(HardenedRuntimeTest, AFillShowsTheBoxesAndWritesNothing)
{
    // ticked is compared by position with the array read from the page, so a box added to one has
    // to be added to the other at the same place.
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        // getTaskAllow, JIT, unsigned, DYLD, library, protection, debugging
        std::array<bool, 7> ticked;
    };
    const Case cases[] = {
        {"a new document", {}, {false, false, false, false, false, false, false}},
        {"every key YES, bit 4 set",
         [](kestrixDocument& d) {
             storeBool(*d.entitlementsDebugging(), kGetTaskAllow, true);
             for (const QString& key : {kJIT, kUnsigned, kDYLD, kLibrary, kProtection})
                 storeBool(*d.entitlements(), key, true);
             storeMask(d, 7);
         },
         {true, true, true, true, true, true, true}},
        {"NO shows cleared",
         [](kestrixDocument& d) {
             storeBool(*d.entitlementsDebugging(), kGetTaskAllow, false);
             storeBool(*d.entitlements(), kJIT, false);
         },
         {false, false, false, false, false, false, false}},
        {"get-task-allow in the entitlements alone stays cleared",
         [](kestrixDocument& d) { storeBool(*d.entitlements(), kGetTaskAllow, true); },
         {false, false, false, false, false, false, false}},
        {"the channel bits alone",
         [](kestrixDocument& d) {
             // 1 | 2 | 8 = 11 is not zero but lacks 4, so a box that merely tested for a non-zero
             // mask would be ticked here and fail. The DYLD key shows that the rest of the fill
             // still took place.
             storeMask(d, 1 | 2 | 8);
             storeBool(*d.entitlements(), kDYLD, true);
         },
         {false, false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HardenedRuntimePage* p = page<HardenedRuntimePage>(c.prepare);
        const std::array<bool, 7> shown{p->getTaskAllow()->value(),
                                        p->JIT()->value(),
                                        p->unsignedMemory()->value(),
                                        p->DYLDVariables()->value(),
                                        p->disableLibraryValidation()->value(),
                                        p->disableMemoryProtection()->value(),
                                        p->disableHardenRuntimeDuringDebugging()->value()};
        EXPECT_EQ(shown, c.ticked);
        // A fill leaves a stored NO where it is.
        if (QString::fromLatin1(c.what) == "NO shows cleared") {
            // The row is found by its text, so the string in the condition and the one in the
            // table have to stay the same.
            EXPECT_EQ(storedValue(*document->entitlements(), kJIT), "NO");
        }
        // Fills boxes that already show their values. The 0 after it covers both fills, and shows
        // that setting a box from the document is not taken for a click.
        fill(p);
        EXPECT_EQ(document->needsSaving(), 0);
    }
}

TEST_F(HardenedRuntimeTest, TheBoxesCarryTheirKeysAndTexts)
{
    HardenedRuntimePage* p = page<HardenedRuntimePage>();
    EXPECT_EQ(p->identifier, "hardenRuntimeOptions");
    EXPECT_EQ(p->madeFrame()->sectionTitle()->text(), "Hardened Runtime");
    EXPECT_NE(p->madeFrame()->sectionIcon()->NSImage(), nullptr);
    EXPECT_EQ(p->getTaskAllow()->tag.toString(), kGetTaskAllow);
    EXPECT_EQ(p->JIT()->tag.toString(), kJIT);
    EXPECT_EQ(p->disableMemoryProtection()->tag.toString(), kProtection);
    EXPECT_EQ(p->getTaskAllow()->caption(), "Get Task-allow");
    // The caption begins with four UTF-8 bytes that make one character, so the expected text needs
    // fromUtf8.
    EXPECT_EQ(p->disableHardenRuntimeDuringDebugging()->caption(),
              QString::fromUtf8("\xF0\x9F\x90\x9E Disable Hardened Runtime when debugging"));
    EXPECT_EQ(p->optionInfo(3)->text(), "Only applied to debug builds");
    EXPECT_EQ(p->optionInfo(1)->text(),
              "Allows the application to dynamically create and execute code, such as Rado Script.");
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(p->optionInfo(i), nullptr) << i;
    EXPECT_EQ(p->disableHardenRuntimeDuringDebugging()->top(), 331);
    // The bug is drawn, not a missing-glyph box.
    EXPECT_FALSE(glyphFamilies(p->disableHardenRuntimeDuringDebugging()->widget()->font(),
                               p->disableHardenRuntimeDuringDebugging()->caption())
                     .contains("<missing>"));
}

TEST_F(HardenedRuntimeTest, TheFrameCollapsesToItsHeaderAndBack)
{
    HardenedRuntimePage* p = page<HardenedRuntimePage>([](kestrixDocument& d) {
        storeBool(*d.entitlements(), kJIT, true);
        storeMask(d, 4);
    });
    EXPECT_EQ(p->height(), 379);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-hardened-runtime"))));

    // The first collapse goes through the triangle, as a user does it, and the opening below
    // through setCollapsed(), so both directions of the link between page and triangle are tried.
    p->madeFrame()->triangle()->setValue(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(p->general()->visible()) << "only the height changes";
    EXPECT_TRUE(stack->collapsed().value(QStringLiteral("hardenRuntimeOptions")).toBool());

    // A collapse set from outside turns the triangle without a second change.
    p->setCollapsed(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 379);
    EXPECT_TRUE(p->madeFrame()->triangle()->value());
    EXPECT_FALSE(p->collapsed());

    // The triangle does nothing while the page is updating.
    p->updating = true;
    // The page must stay open although the triangle was told to close it. updating is the flag
    // that is up during a fill, when changes to controls do not come from the user.
    p->madeFrame()->triangle()->setValue(false);
    p->updating = false;
    EXPECT_FALSE(p->collapsed());
    // Collapsing is kept by the stack and not in the document, so none of the changes above asks
    // for saving.
    EXPECT_EQ(document->needsSaving(), 0);

    // A stored collapsed state comes back with the page.
    auto* restored = restoredCollapsed<HardenedRuntimePage>(QStringLiteral("hardenRuntimeOptions"));
    EXPECT_TRUE(restored->collapsed());
    EXPECT_EQ(restored->height(), 44);
    EXPECT_FALSE(restored->madeFrame()->triangle()->value());
}

} // namespace
} // namespace kxtest

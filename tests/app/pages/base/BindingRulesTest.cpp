// Each rule of the control table on a tiny page: what a user change stores
// (set, clear, blank, untrimmed, absent, other bits kept), whether it marks
// the document, the one undo record it leaves; what a fill shows, without
// writing or marking; the hooks; a stored value of the wrong kind.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/pathField.h"
#include "app/pages/base/controlsHolder.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QTest>

#include <functional>

namespace kxtest {
namespace {

using pageBinding::Blank;
using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;

const QString kNetwork = QStringLiteral("com.apple.security.network.client");
const QString kJIT = QStringLiteral("com.apple.security.cs.allow-jit");
const QString kLibraries = QStringLiteral("com.apple.security.cs.disable-library-validation");

// One control per rule, bound once; counts its hooks.
class TinyPage : public controlsHolder {
public:
    // Several controls share a key on purpose: websafe, nonAscii and caseMenu all write parts of
    // the nameCleaning number. A rule that stored its own bits without keeping the rest would
    // spoil its neighbours.
    TinyPage()
    {
        setFrame(0, 0, 578, 420);
        name = placedControl<kx::ui::TextField>(*this, "name", 10);
        templatePath = placedControl<kx::ui::TextField>(*this, "templatePath", 36);
        account = placedControl<kx::ui::TextField>(*this, "account", 62);
        websafe = placedControl<kx::ui::CheckBox>(*this, "websafe", 88, 120);
        nonAscii = placedControl<kx::ui::CheckBox>(*this, "nonAscii", 88 + 0, 120);
        nonAscii->setLeft(160);
        autoPack = placedControl<kx::ui::CheckBox>(*this, "autoPack", 88, 120);
        autoPack->setLeft(300);
        caseMenu = placedControl<kx::ui::PopupMenu>(*this, "caseMenu", 114);
        // The order of the rows matters, since the case rule pairs its masks with them by index.
        // The separator counts as row 1 and needs a place in that list as well.
        for (const char* row : {"Same case", "-", "UPPERCASE", "lowercase", "Titlecase", "camelCase"})
            caseMenu->AddRow(QString::fromLatin1(row));
        caseMenu->setSelectedRowIndex(0);
        generator = placedControl<kx::ui::PopupMenu>(*this, "generator", 140);
        // The tags happen to equal the row indexes here, but it is the tag that gets stored and
        // looked up.
        generator->AddRow(QStringLiteral("DMG Canvas"), kx::Variant(0));
        generator->AddRow(QStringLiteral("DropDMG"), kx::Variant(1));
        generator->AddRow(QStringLiteral("Other"), kx::Variant(2));
        generator->setSelectedRowIndex(0);
        yes = placedControl<kx::ui::RadioButton>(*this, "answer", 166, 80);
        no = placedControl<kx::ui::RadioButton>(*this, "answer", 166, 80);
        no->setLeft(120);
        network = placedControl<kx::ui::CheckBox>(*this, "network", 192);
        jit = placedControl<kx::ui::SegmentedControl>(*this, "jit", 218);
        libraries = placedControl<kx::ui::SegmentedControl>(*this, "libraries", 244);
        // Both controls get the same order, which the tests rely on: segment 0 is Auto, 1 is On
        // and 2 is Off.
        for (kx::ui::SegmentedControl* segments : {jit, libraries}) {
            for (const char* caption : {"Auto", "On", "Off"})
                segments->AddSegment(QString::fromLatin1(caption), 60);
        }
        path = placedControl<pathField>(*this, "path", 270, 400);

        // The two counters tell showing from writing: a fill raises the first only, while a user
        // change that is stored raises the second. The handler name lets a test run the same write
        // without touching the control.
        bind(name, {.target = Target::packing("packageName"), .rule = Rule::text(), .handler = "name_TextChange",
                    .shown = [this] { ++shownName; }, .afterWrite = [this] { ++written; }});
        // This field and the next differ from the first in what blank text does. Here it removes a
        // key that exists and leaves an absent one alone, without a mark; in the account field the
        // blanks are stored as typed.
        bind(templatePath, {.target = Target::packing("DMGCanvasTemplate"), .rule = Rule::text(Blank::RemovesWhenPresent)});
        bind(account, {.target = Target::submission("appleAccountID"), .rule = Rule::text(Blank::Stored)});
        // The hook makes nonAscii follow this box. It hangs on showing, not on writing, so that a
        // fill brings the dependent box into line too.
        bind(websafe, {.target = Target::packing("nameCleaning", NumberStore::Unsigned32), .rule = Rule::bits(1),
                       .handler = "websafe_Action", .shown = [this] { nonAscii->setEnabled(websafe->value()); }});
        bind(nonAscii, {.target = Target::packing("nameCleaning", NumberStore::Unsigned32), .rule = Rule::bits(2)});
        // The second argument turns the sense round: the key says disabled, the box says enabled.
        // An absent key shows a ticked box, and clearing the box stores true.
        bind(autoPack, {.target = Target::packing("autoPackDisabled", NumberStore::Boolean), .rule = Rule::bits(1, true)});
        // Masks go by row index, with 0 for the two rows that stand for no bit. Choosing a row
        // clears all the masks of the list and sets its own. From 19 (1 + 2 + 16), row 3 drops the
        // 16 and adds 8, giving 11; row 0 adds nothing and leaves 3.
        bind(caseMenu, {.target = Target::packing("nameCleaning", NumberStore::Unsigned32),
                        .rule = Rule::exclusiveBits({0, 0, 4, 8, 16, 32})});
        bind(generator, {.target = Target::packing("DMGGenerator"), .rule = Rule::rowTags()});
        // The two buttons form one binding, and the position in the list picks the mask: 8 for
        // yes, 16 for no. Other bits stay, so with 9 stored (1 + 8), choosing no gives 17.
        bind({yes, no}, {.target = Target::submission("options"), .rule = Rule::exclusiveBits({8, 16})});
        bind(network, {.target = Target::entitlements(kNetwork), .rule = Rule::entitlement()});
        // Auto means that the key is absent, so On and Off must both be stored, as true and false.
        // The plain entitlement box above has no such third state and never stores false.
        bind(jit, {.target = Target::entitlements(kJIT), .rule = Rule::threeState()});
        // This key disables something, so the control is bound in the inverted sense: On stores
        // false, Off stores true, and Auto still removes the key.
        bind(libraries, {.target = Target::entitlements(kLibraries), .rule = Rule::threeState(true)});
        bind(path, {.target = Target::destination("path"), .rule = Rule::text()});
    }
    // The identifier turns up in the log line for a failed row, which the last test compares word
    // for word.
    void Event_pageOpen() override { identifier = QStringLiteral("tinyPage"); }

    kx::ui::TextField* name;
    kx::ui::TextField* templatePath;
    kx::ui::TextField* account;
    kx::ui::CheckBox* websafe;
    kx::ui::CheckBox* nonAscii;
    kx::ui::CheckBox* autoPack;
    kx::ui::PopupMenu* caseMenu;
    kx::ui::PopupMenu* generator;
    kx::ui::RadioButton* yes;
    kx::ui::RadioButton* no;
    kx::ui::CheckBox* network;
    kx::ui::SegmentedControl* jit;
    kx::ui::SegmentedControl* libraries;
    pathField* path;
    // Goes up whenever the control's state is shown, which includes a change made while the page
    // is updating.
    int shownName = 0;
    // Goes up only after a write, so it stays put during fills and during changes made while the
    // page is updating.
    int written = 0;
};

// Any name other than the three sections gives the destination dictionary, so a misspelt section
// in a case would read and write there without a complaint.
Foundation::NSMutableDictionary& container(kestrixDocument& document, const QString& name)
{
    if (name == "packing")
        return *document.packing();
    if (name == "submission")
        return *document.submission();
    if (name == "entitlements")
        return *document.entitlements();
    return *document.destination;
}

// Puts a value in place without going through a control. Nil removes the key, and Booleans stay
// apart from numbers because the tests tell the two kinds apart. Whatever is neither nil, Boolean
// nor text is stored as a 64-bit integer, so a fraction would not survive.
void store(kestrixDocument& document, const QString& section, const QString& key, const kx::Variant& value)
{
    Foundation::NSMutableDictionary& dictionary = container(document, section);
    if (value.isNil())
        dictionary.remove(key);
    else if (value.kind() == kx::Variant::Boolean)
        dictionary.value(key, kx::ns::Number::withBool(value.toBool()).get());
    else if (value.kind() == kx::Variant::String)
        dictionary.value(key, kx::ns::String::make(value.toString()).get());
    else
        dictionary.value(key, kx::ns::Number::withLongLong(value.toInt64()).get());
}

class BindingRulesTest : public PageTest {
protected:
    // A new document in the window, prepared, then clean; a new page on it,
    // filled without writing or marking.
    TinyPage* page(const std::function<void(kestrixDocument&)>& prepare)
    {
        auto* made = freshPage<TinyPage>(prepare);
        // A flag left up by the fill would keep later changes from being written, and the cases
        // expecting no write would then pass for the wrong reason.
        EXPECT_FALSE(made->updating);
        return made;
    }
};

// The mark and the undo records are expected separately because they don't always go together: the
// unhooked destination path makes the document dirty but leaves no record.
struct WriteCase {
    const char* what;
    std::function<void(kestrixDocument&)> prepare;
    std::function<void(TinyPage&)> act;
    QString section;
    QString key;
    kx::Variant stored;   // nil: absent
    bool dirty;
    int records;          // undo records the change leaves
    kx::Variant previous; // of the first of them; nil: the key was absent
};

kx::Variant u(qint64 value)
{
    return kx::Variant(value);
}

TEST_F(BindingRulesTest, AUserChangeStoresMarksAndRecordsByTheRule)
{
    // Returns the preparation for later instead of running it. The capture is by value because the
    // arguments are mostly temporaries, gone long before the loop calls the function.
    const auto set = [](const QString& section, const QString& key, const kx::Variant& value) {
        return [=](kestrixDocument& document) { store(document, section, key, value); };
    };
    // The package name a new document starts with, and so the previous value in the records of the
    // first text cases.
    const QString kTemplate = QStringLiteral("$(bundleName) $(bundleVerString)");
    // The mask cases trace as follows. With 20 stored (4 + 16), ticking nonAscii adds 2 and gives
    // 22; with 7, clearing it gives 5. With only 2 stored, clearing it leaves 0, and the key is
    // removed instead of being kept as 0. The same goes for tag 0 of the generator popup, so a
    // missing key and a zero never stand side by side in the document.
    const WriteCase cases[] = {
        // Text.
        {"text set", {}, [](TinyPage& p) { p.name->setText("My App"); }, "packing", "packageName", "My App", true, 1, kTemplate},
        {"text untrimmed", {}, [](TinyPage& p) { p.name->setText("  My App  "); }, "packing", "packageName", "  My App  ", true,
         1, kTemplate},
        {"text blank removes", {}, [](TinyPage& p) { p.name->setText("   "); }, "packing", "packageName", {}, true, 1, kTemplate},
        {"text cleared removes", {}, [](TinyPage& p) { p.name->setText(""); }, "packing", "packageName", {}, true, 1, kTemplate},
        {"text blank while absent: nothing written", {}, [](TinyPage& p) { p.templatePath->setText("  "); }, "packing",
         "DMGCanvasTemplate", {}, false, 0, {}},
        {"text blank while present removes", set("packing", "DMGCanvasTemplate", "/t.dmgcanvas"),
         [](TinyPage& p) { p.templatePath->setText(" "); }, "packing", "DMGCanvasTemplate", {}, true, 1, "/t.dmgcanvas"},
        {"text blank stored as typed", {}, [](TinyPage& p) { p.account->setText("  "); }, "submission", "appleAccountID", "  ",
         true, 1, {}},
        // Bit masks.
        {"bit set, other bits kept", set("packing", "nameCleaning", u(20)), [](TinyPage& p) { p.nonAscii->setValue(true); },
         "packing", "nameCleaning", u(22), true, 1, u(20)},
        {"bit cleared, other bits kept", set("packing", "nameCleaning", u(7)), [](TinyPage& p) { p.nonAscii->setValue(false); },
         "packing", "nameCleaning", u(5), true, 1, u(7)},
        {"last bit cleared removes", set("packing", "nameCleaning", u(2)), [](TinyPage& p) { p.nonAscii->setValue(false); },
         "packing", "nameCleaning", {}, true, 1, u(2)},
        {"inverted bit: clearing the box stores it", {}, [](TinyPage& p) { p.autoPack->setValue(false); }, "packing",
         "autoPackDisabled", true, true, 1, {}},
        {"inverted bit: ticking the box removes it", set("packing", "autoPackDisabled", true),
         [](TinyPage& p) { p.autoPack->setValue(true); }, "packing", "autoPackDisabled", {}, true, 1, true},
        // Exclusive bits and row values.
        {"exclusive bits: the first row clears every case bit", set("packing", "nameCleaning", u(1 | 2 | 16)),
         [](TinyPage& p) { p.caseMenu->setSelectedRowIndex(0); }, "packing", "nameCleaning", u(3), true, 1, u(19)},
        {"exclusive bits: another row swaps the bit", set("packing", "nameCleaning", u(1 | 2 | 16)),
         [](TinyPage& p) { p.caseMenu->setSelectedRowIndex(3); }, "packing", "nameCleaning", u(11), true, 1, u(19)},
        {"radio member's bit", set("submission", "options", u(1 | 8)), [](TinyPage& p) { p.no->setValue(true); }, "submission",
         "options", u(17), true, 1, u(9)},
        {"row tag stored", {}, [](TinyPage& p) { p.generator->setSelectedRowIndex(1); }, "packing", "DMGGenerator", u(1), true, 1,
         {}},
        {"row tag 0 removes", set("packing", "DMGGenerator", u(2)), [](TinyPage& p) { p.generator->setSelectedRowIndex(0); },
         "packing", "DMGGenerator", {}, true, 1, u(2)},
        // Entitlements.
        {"entitlement ticked stores YES", {}, [](TinyPage& p) { p.network->setValue(true); }, "entitlements", kNetwork, true, true,
         1, {}},
        {"entitlement cleared removes, never NO", set("entitlements", kNetwork, true),
         [](TinyPage& p) { p.network->setValue(false); }, "entitlements", kNetwork, {}, true, 1, true},
        {"three states: On", {}, [](TinyPage& p) { p.jit->clickSegment(1); }, "entitlements", kJIT, true, true, 1, {}},
        {"three states: Off", {}, [](TinyPage& p) { p.jit->clickSegment(2); }, "entitlements", kJIT, false, true, 1, {}},
        {"three states: Auto removes", set("entitlements", kJIT, false), [](TinyPage& p) { p.jit->clickSegment(0); },
         "entitlements", kJIT, {}, true, 1, false},
        {"three states in the key's inverted sense: On", {}, [](TinyPage& p) { p.libraries->clickSegment(1); }, "entitlements",
         kLibraries, false, true, 1, {}},
        // An unhooked dictionary: marked by the table, not recorded.
        {"unhooked destination path", {}, [](TinyPage& p) { p.path->nativePath("/Volumes/Out "); }, "destination", "path",
         "/Volumes/Out ", true, 0, {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TinyPage* p = page(c.prepare);
        // Taken after the page has been made and filled, so records left by the preparation stay
        // out of the difference.
        const std::size_t before = document->undoStack().size();
        c.act(*p);
        Foundation::NSMutableDictionary& dictionary = container(*document, c.section);
        // Nil in the table means that the key must be gone altogether. Looking for the object
        // itself keeps a stored false or 0 from passing as absent.
        if (c.stored.isNil()) {
            EXPECT_EQ(dictionary.objectForKey(c.key), nullptr);
        } else {
            // An assertion, because the reads below need the object. It ends the whole test, so
            // the cases after a failing one are not run.
            ASSERT_NE(dictionary.objectForKey(c.key), nullptr);
            const kx::Variant value = dictionary.value(c.key);
            // Compares the kinds on their own, so that a stored number 1 can't pass for YES,
            // whatever the equality on the next line makes of the two.
            EXPECT_EQ(value.kind() == kx::Variant::Boolean, c.stored.kind() == kx::Variant::Boolean);
            EXPECT_TRUE(value == c.stored) << value.toString().toStdString();
        }
        EXPECT_EQ(document->needsSaving(), c.dirty ? 1 : 0);
        // This must stop the test when the count is wrong, since the first new record is then read
        // at index before, which may not exist.
        ASSERT_EQ(document->undoStack().size(), before + std::size_t(c.records));
        if (c.records > 0) {
            const kestrixDocument::undoRecord& record = document->undoStack()[before];
            EXPECT_EQ(record.containerKey, c.section == "submission" ? "submission" : c.section);
            EXPECT_EQ(record.propertyKey, c.key);
            // A key that was absent leaves a null previous value, which has to come out as nil to
            // match the cases that give no previous value.
            const kx::Variant previous = Foundation::NSMutableDictionary::toRadoValue(record.previousValue.get());
            EXPECT_TRUE(previous == c.previous) << previous.toString().toStdString();
        }
    }
}

TEST_F(BindingRulesTest, TypingWritesEveryKeystrokeWithItsRecord)
{
    // The default name is removed first, so that the first keystroke finds an absent key and its
    // record can be told from the second one's.
    TinyPage* p = page([](kestrixDocument& document) { document.packing()->remove("packageName"); });
    const std::size_t before = document->undoStack().size();
    p->name->SetFocus();
    QTest::keyClicks(p->name->widget(), QStringLiteral("Ab"));
    EXPECT_EQ(document->packing()->packageName(), "Ab");
    // One record for each key, not one for the whole word: the first goes from absent to A and the
    // second from A to Ab. Undoing therefore steps back a character at a time.
    ASSERT_EQ(document->undoStack().size(), before + 2);
    EXPECT_EQ(document->undoStack()[before].previousValue, nullptr);
    EXPECT_EQ(Foundation::NSMutableDictionary::toRadoValue(document->undoStack()[before + 1].previousValue.get()).toString(),
              "A");
    EXPECT_EQ(p->written, 2);
}

TEST_F(BindingRulesTest, AFillShowsTheStoredValues)
{
    // The optional second step puts a control in a state that differs from the new page's, so a
    // check can tell a value that was shown from one that was merely left alone.
    struct FillCase {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(TinyPage&)> before; // the control's state before the fill
        std::function<void(TinyPage&)> check;
    };
    // A mask of 13 (1 + 4 + 8) matches rows 2 and 3 of the case popup, and the lower row is shown.
    // A mask of 1 matches no case bit, and the fill doesn't fall back to row 0, although that
    // row's mask is 0. The generator popup differs in one point: an absent key counts as tag 0 and
    // selects that row, while tag 9, which no row has, changes nothing.
    const FillCase cases[] = {
        {"a new document", {}, {},
         [](TinyPage& p) {
             EXPECT_EQ(p.name->text(), "$(bundleName) $(bundleVerString)");
             EXPECT_EQ(p.templatePath->text(), "");
             EXPECT_FALSE(p.websafe->value());
             // Ticked although nothing is stored, because this box shows the inverse of its key.
             EXPECT_TRUE(p.autoPack->value());
             EXPECT_EQ(p.caseMenu->selectedRowIndex(), 0);
             EXPECT_EQ(p.jit->selectedSegmentIndex(), 0);
             EXPECT_FALSE(p.network->value());
         }},
        {"absent text shows empty", [](kestrixDocument& d) { d.packing()->remove("packageName"); }, {},
         [](TinyPage& p) { EXPECT_EQ(p.name->text(), ""); }},
        {"bits of a mask", [](kestrixDocument& d) { d.packing()->setNameCleaning(2); }, {},
         [](TinyPage& p) {
             EXPECT_FALSE(p.websafe->value());
             EXPECT_TRUE(p.nonAscii->value());
         }},
        {"two case bits: the first wins", [](kestrixDocument& d) { d.packing()->setNameCleaning(1 | 4 | 8); }, {},
         [](TinyPage& p) { EXPECT_EQ(p.caseMenu->selectedRowIndex(), 2); }},
        {"no case bit leaves the popup as it is", [](kestrixDocument& d) { d.packing()->setNameCleaning(1); },
         [](TinyPage& p) { p.caseMenu->setSelectedRowIndex(4); },
         [](TinyPage& p) { EXPECT_EQ(p.caseMenu->selectedRowIndex(), 4); }},
        {"a tag no row has leaves the popup as it is", [](kestrixDocument& d) { d.packing()->setDMGGenerator(9); },
         [](TinyPage& p) { p.generator->setSelectedRowIndex(2); },
         [](TinyPage& p) { EXPECT_EQ(p.generator->selectedRowIndex(), 2); }},
        {"a row tag", [](kestrixDocument& d) { d.packing()->setDMGGenerator(1); }, {},
         [](TinyPage& p) { EXPECT_EQ(p.generator->selectedRowIndex(), 1); }},
        {"an absent key shows the row tagged 0", {}, [](TinyPage& p) { p.generator->setSelectedRowIndex(2); },
         [](TinyPage& p) { EXPECT_EQ(p.generator->selectedRowIndex(), 0); }},
        {"radio member by bit", [](kestrixDocument& d) { store(d, "submission", "options", u(16 | 1)); }, {},
         [](TinyPage& p) { EXPECT_TRUE(p.no->value()); }},
        {"stored NO shows a cleared entitlement box", [](kestrixDocument& d) { store(d, "entitlements", kNetwork, false); }, {},
         [](TinyPage& p) { EXPECT_FALSE(p.network->value()); }},
        {"three states", [](kestrixDocument& d) {
             // Opposite values on purpose: false under the plain key and true under the inverted
             // one both have to show as Off, segment 2.
             store(d, "entitlements", kJIT, false);
             store(d, "entitlements", kLibraries, true);
         },
         {},
         [](TinyPage& p) {
             EXPECT_EQ(p.jit->selectedSegmentIndex(), 2);
             EXPECT_EQ(p.libraries->selectedSegmentIndex(), 2);
         }},
        {"inverted bit set shows a cleared box", [](kestrixDocument& d) { d.packing()->setAutoPackDisabled(true); }, {},
         [](TinyPage& p) { EXPECT_FALSE(p.autoPack->value()); }},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The steps of page() are spelled out here because the control's earlier state has to be
        // set between adding the page and filling it.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        if (c.prepare)
            c.prepare(*document);
        // Preparing may have marked the document, so the flag is cleared to make the check after
        // the fill speak for the fill alone.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* p = add(new TinyPage());
        if (c.before) {
            // As an earlier fill would have left it.
            p->updating = true;
            // Without the flag this would be stored, as an unfilled page writes to the window's
            // document. Row 4 of the case popup would put 16 into the mask, and the fill would
            // then find that row instead of leaving it alone.
            c.before(*p);
            p->updating = false;
        }
        const std::size_t records = document->undoStack().size();
        LogCapture log;
        fill(p);
        c.check(*p);
        // Setting a control from the document must not come back as a user change. Together the
        // two checks cover the mark and the undo record.
        EXPECT_EQ(document->needsSaving(), 0);
        EXPECT_EQ(document->undoStack().size(), records);
    }
}

TEST_F(BindingRulesTest, HooksRunOnEveryFillAndAfterEachWrite)
{
    TinyPage* p = page({});
    // One fill gives one call; binding the control in the constructor gives none.
    EXPECT_EQ(p->shownName, 1);
    EXPECT_EQ(p->written, 0);
    // The shown hook runs on a fill that changes nothing in the control.
    fill(p);
    EXPECT_EQ(p->shownName, 2);
    // Dependents follow the box on every fill, whatever it was before.
    p->nonAscii->setEnabled(true);
    fill(p);
    // The new document has no websafe bit, so the hook disables the box again, although it was
    // enabled by hand and websafe itself didn't change. This was the third fill, which matters for
    // the count below.
    EXPECT_FALSE(p->nonAscii->enabled());

    // A change while updating: shown, not written.
    p->updating = true;
    p->name->setText("Quiet");
    p->updating = false;
    // Three fills and the one quiet change make four.
    EXPECT_EQ(p->shownName, 4);
    EXPECT_EQ(p->written, 0);
    EXPECT_EQ(document->needsSaving(), 0);

    // The handler under its name writes as the control's event does.
    const auto handler = p->handler("name_TextChange");
    // An assertion, because calling an empty function object would throw.
    ASSERT_TRUE(handler);
    handler();
    // The handler takes no value: it stores what the control holds now, which is the text that was
    // held back while the page was updating.
    EXPECT_EQ(document->packing()->packageName(), "Quiet");
    EXPECT_EQ(p->written, 1);
    EXPECT_EQ(document->needsSaving(), 1);
    // A name that no binding has gives an empty handler, which callers can test for before the
    // call.
    EXPECT_FALSE(p->handler("nothing_Action"));
}

TEST_F(BindingRulesTest, AStoredValueOfTheWrongKindCostsOnlyThatValue)
{
    // Has to exist before the page is made, because the line it must catch is logged during the
    // fill inside page().
    LogCapture log;
    TinyPage* p = page([](kestrixDocument& d) {
        // A dictionary under a text key is a value no rule can show. The mask on the next line
        // belongs to a row bound later, so it reveals whether the fill went on past the failure.
        d.packing()->value("packageName", kx::ns::Dictionary::makeMutable().get());
        d.packing()->setNameCleaning(2);
    });
    // Exactly one line: the bad value is reported once and the other rows stay silent. It is an
    // assertion because the line itself is read next.
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines[0], "controlsHolder.displayData tinyPage: TypeMismatchException: \"packing\" key \"packageName\" "
                            "holds a dictionary, not a text, number or Boolean");
    // The field is left empty, as for an absent key, and not filled with some text made from the
    // dictionary.
    EXPECT_EQ(p->name->text(), "");
    // The rows after it were filled.
    EXPECT_TRUE(p->nonAscii->value());
    // The page stays usable: the user's text replaces the value.
    p->name->setText("Fresh");
    EXPECT_EQ(document->packing()->packageName(), "Fresh");
    // The failed fill has not left the page in its updating state, or the new text would have been
    // shown without being stored or marked.
    EXPECT_EQ(document->needsSaving(), 1);
}

} // namespace
} // namespace kxtest

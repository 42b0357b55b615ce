// The destination page: what each control stores in the destination
// dictionary, what a fill shows, the two required-field marks and the field
// edges they leave, the folder chooser, drops on the path field and the
// sub-folder field's help tag.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/general/cGroupDestination.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using DestinationPage = cGroupDestination;

// The destination of a new document.
const QString kDefaultName = QStringLiteral("$(bundleName) - $(channel) ($(bundleArch))");

// Drives the controls of the page and compares what they show with the keys of the document's
// destination dictionary and with its needs-saving flag. The tests share the fixture's stack, host
// and document; page() replaces the document and the page on each call, so a table row starts from
// nothing left by the row before. The usual order is prepare, clear the flag, fill, act, check. In
// "options" the value 1 means To folder and 2 means a sub-folder is used; a new document holds 2.
class DestinationTest : public PageTest {
protected:
    // A new document, changed by `prepare`, clean; a new page, filled.
    DestinationPage* page(const std::function<void(Foundation::NSMutableDictionary&)>& prepare = {})
    {
        // The page of an earlier call leaves the stack before its document is replaced; tests with
        // a table come through here once per row.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        if (prepare)
            prepare(*document->destination);
        // Cleared after `prepare` has written and before the page exists, so a flag found set
        // later comes from the fill or from a control.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new DestinationPage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    // Refers to the current document's dictionary. Ask again after page() has run, since that call
    // puts a new document in place.
    Foundation::NSMutableDictionary& destination() { return *document->destination; }
    // Tells an absent key from a stored zero or empty text, which reading the value alone would
    // not show.
    bool has(const QString& key) { return destination().objectForKey(key) != nullptr; }
    // The edge just past the control, so 527 + 20 gives 547. QRect::right() would give 546, one
    // less than the layout numbers used here.
    static int right(const kx::ui::Control* control) { return control->left() + control->width(); }
    // How much wider than its 578-point layout the stack made the page:
    // whatever sits at the right edge moves by that much.
    static int shift(const DestinationPage& p) { return p.width() - 578; }
    // Replaces the whole number and merges no bits, so a caller passes the complete mask, such as
    // 0xF0 | 2.
    static void setNumber(Foundation::NSMutableDictionary& d, const QString& key, qint64 value)
    {
        d.value(key, kx::ns::Number::withLongLong(value).get());
    }
};

TEST_F(DestinationTest, EachControlStoresItsValue)
{
    using Stored = std::optional<kx::Variant>; // none: the key is absent
    struct Case {
        const char* what;
        // An empty function leaves the new document as it was created, with "options" at 2 and the
        // default sub-folder name.
        std::function<void(Foundation::NSMutableDictionary&)> before;
        std::function<void(DestinationPage&)> act;
        QString key;
        Stored stored;
    };
    // The value is captured by copy because the lambda runs later, from page(), when this call has
    // long returned.
    const auto options = [](qint64 value) {
        return [value](Foundation::NSMutableDictionary& d) { setNumber(d, "options", value); };
    };
    // Removing the key is a case apart from storing 0: the control must cope with no number at all
    // and count it as zero.
    const auto noOptions = [](Foundation::NSMutableDictionary& d) { d.remove("options"); };
    // A click changes its own bit and keeps the rest. Starting at 0xF2, To folder sets 1 and gives
    // 0xF3; starting at 0xF3, unchecking the sub-folder clears 2 and gives 0xF1. Texts behave
    // differently: one with only white space removes its key, while any other text keeps its outer
    // spaces.
    const Case cases[] = {
        {"To folder on a new document", {}, [](DestinationPage& p) { p.destinationLocation(1)->setValue(true); }, "options",
         kx::Variant(qint64(3))},
        {"back to the source's folder", options(3), [](DestinationPage& p) { p.destinationLocation(0)->setValue(true); },
         "options", kx::Variant(qint64(2))},
        {"other bits stay through To folder", options(0xF0 | 2),
         [](DestinationPage& p) { p.destinationLocation(1)->setValue(true); }, "options", kx::Variant(qint64(0xF3))},
        {"other bits stay through the check box", options(0xF0 | 3), [](DestinationPage& p) { p.useSubfolder()->setValue(false); },
         "options", kx::Variant(qint64(0xF1))},
        {"the last bit cleared stores 0", {}, [](DestinationPage& p) { p.useSubfolder()->setValue(false); }, "options",
         kx::Variant(qint64(0))},
        {"no options: the first click stores only its bit", noOptions,
         [](DestinationPage& p) { p.useSubfolder()->setValue(true); }, "options", kx::Variant(qint64(2))},
        {"no options: To folder", noOptions, [](DestinationPage& p) { p.destinationLocation(1)->setValue(true); }, "options",
         kx::Variant(qint64(1))},
        {"a typed path", {}, [](DestinationPage& p) { p.destinationPath()->nativePath("/Users/me/Out"); }, "path",
         kx::Variant("/Users/me/Out")},
        {"a path is stored untrimmed", {}, [](DestinationPage& p) { p.destinationPath()->nativePath(" /Users/me/Out "); },
         "path", kx::Variant(" /Users/me/Out ")},
        {"a blank path removes the key",
         [](Foundation::NSMutableDictionary& d) { d.value("path", kx::ns::String::make("/x").get()); },
         [](DestinationPage& p) { p.destinationPath()->nativePath("   "); }, "path", std::nullopt},
        {"a sub-folder name with spaces around it", {},
         [](DestinationPage& p) { p.destinationSubFolderName()->setText(" Out $(bundleName) "); }, "subFolderName",
         kx::Variant(" Out $(bundleName) ")},
        {"a blank sub-folder name removes the key", {},
         [](DestinationPage& p) { p.destinationSubFolderName()->setText(" \t "); }, "subFolderName", std::nullopt},
    };
    // The trace names the row in a failure message, as the checks below are the same lines for all
    // rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationPage* p = page(c.before);
        c.act(*p);
        if (c.stored) {
            // Asserted rather than expected: without the key there is no value to compare, and the
            // test ends here instead of going on to the next row.
            ASSERT_TRUE(has(c.key));
            // Both sides are compared as text, which lets one line serve the numbers and the
            // paths.
            EXPECT_EQ(destination().value(c.key).toString(), c.stored->toString());
        } else {
            EXPECT_FALSE(has(c.key));
        }
        // page() left the flag at 0, so the 1 belongs to the single act of this row. Removing a
        // key counts as a change just as storing one does.
        EXPECT_EQ(document->needsSaving(), 1) << "the unhooked dictionary is marked by the page";
    }
}

TEST_F(DestinationTest, ChoicesNeitherClearNorTestTheStoredTexts)
{
    // The path names nothing on disk, yet the clicks below must leave it alone.
    DestinationPage* p = page([](Foundation::NSMutableDictionary& d) { d.value("path", kx::ns::String::make("/gone/away").get()); });
    p->destinationLocation(1)->setValue(true);
    p->destinationLocation(0)->setValue(true);
    p->useSubfolder()->setValue(false);
    EXPECT_EQ(destination().value("path").toString(), "/gone/away");
    EXPECT_EQ(destination().value("subFolderName").toString(), kDefaultName);
    // The mask goes from 2 to 3 with To folder, back to 2 with the source's folder, and to 0 when
    // the box is cleared.
    EXPECT_EQ(destination().value("options").toInt64(), 0);
    // Both fields stay open to typing even now that neither option uses them.
    EXPECT_TRUE(p->destinationPath()->enabled());
    EXPECT_TRUE(p->destinationSubFolderName()->enabled());
}

TEST_F(DestinationTest, AFillShowsTheDictionary)
{
    struct Case {
        const char* what;
        std::function<void(Foundation::NSMutableDictionary&)> before;
        // Index of the radio button expected to be on: 0 for the source's folder, 1 for To folder.
        int location;
        bool subfolder;
        QString path;
        QString name;
        bool pathMark;
        bool nameMark;
    };
    // The home folder serves as a path that exists on the machine running the tests, without
    // creating anything.
    const QString existing = QDir::homePath();
    // A mark needs both its option and a bad text. The new document has no path but shows no path
    // mark, because To folder is off; with "options" at 1 and a path that names nothing the mark
    // appears. The name mark likewise needs the 2 bit and a missing name.
    const Case cases[] = {
        {"a new document", {}, 0, true, {}, kDefaultName, false, false},
        {"no options at all", [](auto& d) { d.remove("options"); }, 0, false, {}, kDefaultName, false, false},
        {"To folder with a path that names nothing",
         [](auto& d) {
             setNumber(d, "options", 1);
             d.value("path", kx::ns::String::make("/no/such/folder").get());
         },
         1, false, "/no/such/folder", kDefaultName, true, false},
        {"To folder with an existing folder",
         [&](auto& d) {
             // Gives 0x43. The extra bit must not disturb how the two known ones are read.
             setNumber(d, "options", 3 | 0x40);
             d.value("path", kx::ns::String::make(existing).get());
         },
         1, true, existing, kDefaultName, false, false},
        {"a sub-folder without a name",
         [](auto& d) {
             setNumber(d, "options", 2);
             d.remove("subFolderName");
         },
         0, true, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationPage* p = page(c.before);
        const QString before = document->destination->nativeDictionary()->description();
        EXPECT_TRUE(p->destinationLocation(c.location)->value());
        // 1 - location is the other button of the pair, which has to be off.
        EXPECT_FALSE(p->destinationLocation(1 - c.location)->value());
        EXPECT_EQ(p->useSubfolder()->value(), c.subfolder);
        EXPECT_EQ(p->destinationPath()->nativePath(), c.path);
        EXPECT_EQ(p->destinationSubFolderName()->text(), c.name);
        EXPECT_EQ(p->reqIcon(0)->visible(), c.pathMark);
        EXPECT_EQ(p->reqIcon(1)->visible(), c.nameMark);
        EXPECT_EQ(document->destination->nativeDictionary()->description(), before) << "a fill writes nothing";
    }

    // A refill after the document changed shows the new state, not the old.
    DestinationPage* p = page([](auto& d) { setNumber(d, "options", 1); });
    // Written straight into the dictionary, so the page still shows To folder until the next fill.
    setNumber(destination(), "options", 0);
    // Cleared again so that the last check speaks for the second fill alone.
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_TRUE(p->destinationLocation(0)->value());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(DestinationTest, OptionsOfTheWrongKindAreLoggedAndReplacedByTheNextClick)
{
    // The steps of page() are written out here because the fill has to run inside the log capture
    // below.
    stack->deleteAllItems();
    settle();
    document = kestrixDocument::create();
    // A dictionary stands where a number belongs, so reading the options as a mask cannot succeed.
    document->destination->value("options", kx::ns::Dictionary::makeMutable().get());
    document->setNeedsSaving(0);
    host->setDocument(document);
    auto* p = add(new DestinationPage());
    {
        // Lives just for this block, so the lines counted are those logged during the fill.
        LogCapture log;
        EXPECT_NO_THROW(fill(p));
        EXPECT_GE(log.lines.size(), 1);
    }
    // The flag must be down again although one row could not be read; the click further on still
    // gets stored.
    EXPECT_FALSE(p->updating);
    // Unreadable options show like a mask of 0, which selects the source's folder.
    EXPECT_TRUE(p->destinationLocation(0)->value());
    EXPECT_EQ(p->destinationSubFolderName()->text(), kDefaultName) << "the other rows still fill";
    EXPECT_EQ(document->needsSaving(), 0);
    p->destinationLocation(1)->setValue(true);
    // The result is 1 and not 3: the bad value counted as 0, and the new document's sub-folder bit
    // went with it when the key was overwritten.
    EXPECT_EQ(destination().value("options").toInt64(), 1);
}

TEST_F(DestinationTest, FieldsEndBeforeAShownMarkAndOverAHiddenOne)
{
    // The marks' edges: a hidden mark leaves its fields ending at 547, a shown
    // one 12 points before it, at 515.
    DestinationPage* p = page();
    // Added to each expected right edge. The left edges are compared without it, as they stay at
    // 154 however wide the page is.
    const int d = shift(*p);
    // A mark spans 527 to 547, so a field ending at 547 runs over the place of the hidden mark,
    // and 527 - 12 gives the 515 of a field beside a shown one.
    EXPECT_EQ(p->reqIcon(0)->frame(), QRect(527 + d, 79, 20, 20));
    EXPECT_EQ(p->reqIcon(1)->frame(), QRect(527 + d, 104, 20, 20));
    EXPECT_EQ(p->destinationPath()->left(), 154);
    EXPECT_EQ(p->destinationSubFolderName()->left(), 154);
    EXPECT_EQ(right(p->destinationPath()), 547 + d);
    EXPECT_EQ(right(p->destinationSubFolderName()), 547 + d);

    // The new document has no path, so choosing To folder is enough to bring up the mark.
    p->destinationLocation(1)->setValue(true);
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_EQ(right(p->destinationPath()), 515 + d);
    EXPECT_EQ(p->destinationPath()->left(), 154) << "the path field keeps its left edge";

    // A path that names an existing file is enough for the mark.
    const QString file = m_sandbox.path("x/file.txt");
    // The folder comes first, since opening a file for writing does not create missing folders.
    // The open then leaves an empty file behind.
    QDir().mkpath(m_sandbox.path("x"));
    QFile(file).open(QIODevice::WriteOnly);
    p->destinationPath()->nativePath(file);
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(right(p->destinationPath()), 547 + d);
    p->destinationPath()->nativePath("");
    EXPECT_EQ(right(p->destinationPath()), 515 + d);
    // The path is still blank here; the mark goes because the path is no longer needed.
    p->destinationLocation(0)->setValue(true);
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(right(p->destinationPath()), 547 + d);

    // Two spaces count as no name. The new document already uses a sub-folder, so the mark appears
    // at once.
    p->destinationSubFolderName()->setText("  ");
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_EQ(right(p->destinationSubFolderName()), 515 + d);
    // From here the text stays blank and just the box changes, which shows that the mark follows
    // the box as well as the text.
    p->useSubfolder()->setValue(false);
    EXPECT_FALSE(p->reqIcon(1)->visible());
    EXPECT_EQ(right(p->destinationSubFolderName()), 547 + d);
    p->useSubfolder()->setValue(true);
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_EQ(right(p->destinationSubFolderName()), 515 + d);
}

TEST_F(DestinationTest, TheChooseButtonStoresTheCheckedFolderAndLogsIt)
{
    const QString plain = m_sandbox.path("x/Out");
    QDir().mkpath(plain);
    QString findings;
    // Runs the check directly on the same folder to get its findings, which the expected log line
    // below repeats. The rest makes sense only if the folder passes with 0, hence the assert.
    ASSERT_EQ(sharedStrings::destinationCheck(kx::FileItem(plain), findings), 0) << findings.toStdString();

    DestinationPage* p = page([](auto& d) { setNumber(d, "options", 1); });
    // The answer is queued before the push, because the panel is asked for during it.
    interaction().cancelPanel();
    p->destinationPath()->PushButton1()->Push();
    EXPECT_FALSE(has("path"));
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(host->log.isEmpty());

    // A sheet of the document window, with nothing of the page's own.
    ASSERT_EQ(interaction().questions().size(), 1);
    // A reference into the recorded questions, to be used before clear() below empties them.
    const auto& asked = interaction().questions().first();
    EXPECT_EQ(asked.kind, ScriptedInteraction::Question::Kind::OpenPanel);
    EXPECT_EQ(asked.parent, host->widget());
    EXPECT_TRUE(asked.openPanel.canChooseDirectories);
    EXPECT_FALSE(asked.openPanel.canChooseFiles);
    EXPECT_TRUE(asked.openPanel.prompt.isEmpty());
    EXPECT_TRUE(asked.openPanel.title.isEmpty());
    EXPECT_TRUE(asked.openPanel.directory.isEmpty());

    // Drops the cancelled round, so the second push meets just the folder queued next.
    interaction().clear();
    interaction().choose({plain});
    p->destinationPath()->PushButton1()->Push();
    EXPECT_EQ(destination().value("path").toString(), plain);
    EXPECT_EQ(document->needsSaving(), 1);
    // The whole log is compared, so exactly one line may be written. It names the folder by its
    // last part, "Out", not by its full path.
    EXPECT_EQ(host->log, QStringList{"checked destination: \"Out\" with " + findings});
    EXPECT_FALSE(p->reqIcon(0)->visible());
}

TEST_F(DestinationTest, ADroppedFolderIsTakenWithoutTheCheckAndAnythingElseIsIgnored)
{
    const QString folder = m_sandbox.path("x/Dropped");
    const QString file = m_sandbox.path("x/file.txt");
    QDir().mkpath(folder);
    QFile(file).open(QIODevice::WriteOnly);
    DestinationPage* p = page();

    kx::ui::DragItem fileDrag;
    fileDrag.setFolderItem(kx::FileItem(file));
    // False lets the drag go on, even for a file; the sorting out happens at the drop.
    EXPECT_FALSE(p->destinationPath_dragEnter(fileDrag, 0)) << "the drag is never refused";
    p->destinationPath_dropObject(fileDrag, 0);
    // Carries text and no folder item. The text looks like a path but must not be taken for one.
    kx::ui::DragItem textDrag;
    textDrag.setText(QStringLiteral("/some/text"));
    p->destinationPath_dropObject(textDrag, 0);
    // Checked once after both drops, so neither the file nor the text may have left a trace.
    EXPECT_FALSE(has("path"));
    EXPECT_EQ(document->needsSaving(), 0);

    kx::ui::DragItem folderDrag;
    folderDrag.setFolderItem(kx::FileItem(folder));
    EXPECT_FALSE(p->destinationPath_dragEnter(folderDrag, 0));
    p->destinationPath_dropObject(folderDrag, 0);
    EXPECT_EQ(destination().value("path").toString(), folder);
    EXPECT_EQ(document->needsSaving(), 1);
    // The chooser logs its finding for a folder, whereas the drop stores the path and leaves the
    // log empty.
    EXPECT_TRUE(interaction().questions().isEmpty()) << "no chooser, no check";
    EXPECT_TRUE(host->log.isEmpty());
}

TEST_F(DestinationTest, TheSubFolderHelpTagShowsTheTextAsItStandsWhenThePointerEnters)
{
    DestinationPage* p = page();
    kx::ui::TextField* field = p->destinationSubFolderName();
    // Two texts go through the same field, so the second round fails if the tag of the first is
    // kept.
    for (const QString& text : {QStringLiteral("$(bundleName) Out"), QStringLiteral("Plain name")}) {
        SCOPED_TRACE(text.toStdString());
        field->setText(text);
        // Raised by hand after the text is set, because the tag is built from the text at the
        // moment of entry.
        field->MouseEnter.raise(*field);
        const QString tag = field->helpTag();
        EXPECT_TRUE(tag.startsWith("This field supports dynamic text\n")) << tag.toStdString();
        // The expected ending comes from the document's own replacer, so the test need not know
        // what the variable turns into.
        EXPECT_TRUE(tag.endsWith("\n\n" + document->textReplacer->replace(text, QString()))) << tag.toStdString();
    }
    // Text without variables passes through unchanged, so this ending can be written out in full,
    // independent of the replacer.
    EXPECT_TRUE(field->helpTag().endsWith("\n\nPlain name"));
}

TEST_F(DestinationTest, TheFrameAndTheExpandedAndCollapsedPage)
{
    DestinationPage* p = page([](auto& d) { setNumber(d, "options", 3); });
    EXPECT_EQ(p->identifier, "wrappingDestination");
    EXPECT_EQ(p->sectionTitle()->text(), "Destination");
    EXPECT_EQ(p->height(), 135);
    EXPECT_EQ(p->destinationLocation(0)->caption(), "Same as source application");
    EXPECT_EQ(p->destinationLocation(1)->caption(), "To folder");
    EXPECT_EQ(p->useSubfolder()->caption(), "Use Subfolder");
    EXPECT_EQ(p->destinationPath()->hint(), "Destination path, do not leave blank if \"To Folder\" is selected.");
    EXPECT_EQ(p->destinationSubFolderName()->hint(), "Subfolder name");
    // Gives the page time to come to rest before the picture is taken.
    run(400);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-destination"))));

    p->setCollapsed(true);
    // The height is read after this wait, by which time the collapse must have gone from 135 down
    // to 44.
    run(400);
    EXPECT_EQ(p->height(), 44);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-destination-collapsed"))));
    // Collapsing changes the view and not the document, so the flag stays at 0.
    EXPECT_EQ(document->needsSaving(), 0);
}

} // namespace
} // namespace kxtest

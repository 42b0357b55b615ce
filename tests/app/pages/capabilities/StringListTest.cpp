// The string-array entitlement list, hosted on the application groups page:
// the array follows the rows in place (created by the first entry, removed
// with the last), edits find their element by equality, the add opens an
// editor after its prefix, the clipboard and drags carry one entry per line,
// removals ask first (one row, several rows) except Cut, and a value of
// another kind under the key is shown empty and replaced by the first add.
#include "tests/app/pages/capabilities/CapabilitiesFixture.h"

#include "app/pages/capabilities/cGroupAccessAppleScript.h"
#include "app/pages/capabilities/cGroupAccessApplicationGroups.h"
#include "app/pages/capabilities/cGroupAccessFiles.h"
#include "app/pages/capabilities/cGroupAccessHardware.h"
#include "app/pages/capabilities/cGroupAccessKeychainGroups.h"
#include "app/pages/capabilities/cGroupAccessNetworking.h"
#include "app/pages/capabilities/cGroupAccessPersonalData.h"
#include "app/pages/capabilities/cGroupAppSandboxFiles.h"
#include "app/pages/capabilities/cGroupAppleOnlineServices.h"
#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"
#include "app/pages/capabilities/cGroupHardenedRuntime.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"
#include "app/pages/rows/stringListHandlers.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Number.h"
#include "platform/ui/appkit/NSPopover.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/MenuItem.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace kxtest {
namespace {

using StringListPage = cGroupAccessApplicationGroups;
using List = NSArrayStringListForAqua;

const QString kKey = QStringLiteral("com.apple.security.application-groups");
const QStringList kAbsent{QStringLiteral("<absent>")};

class StringListTest : public CapabilitiesTest {
protected:
    StringListPage* withEntries(const QStringList& entries)
    {
        return page<StringListPage>([&](kestrixDocument& doc) {
            if (!entries.isEmpty())
                storeArray(doc, kKey, entries);
        });
    }
    static QStringList rows(const List& list)
    {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.cell(row, 0);
        return texts;
    }
    static void select(List& list, const QList<int>& selected)
    {
        list.setListIndex(-1);
        for (int row : selected)
            list.setSelected(row, true);
    }
    // A drag carrying text, as a drop from elsewhere brings it.
    static kx::ui::DragItem textDrag(const QString& text)
    {
        QMimeData data;
        data.setText(text);
        return kx::ui::DragItem::fromMimeData(data);
    }
    // Counts the list's updates; the page's own handler still marks.
    int updates = 0;
    void count(StringListPage& p)
    {
        List& list = *p.accessGroupList();
        list.updated.detach();
        list.updated.attach([this, &p](List&) {
            ++updates;
            p.accessGroupListHandlers().updated();
        });
    }
};

TEST_F(StringListTest, TheArrayFollowsTheRowsInPlace)
{
    StringListPage* p = withEntries({});
    List& list = *p->accessGroupList();
    EXPECT_EQ(list.key(), kKey);
    EXPECT_EQ(list.displayName, "Application Group");
    EXPECT_EQ(list.columnTypeAt(0), kx::ui::ListBoxCellType::TextField);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.maArray(), nullptr);

    // The first entry creates the array under the key, through the
    // dictionary: an undo record and a mark.
    list.addnewEntry(QStringLiteral("group.one"), false);
    EXPECT_EQ(entry(kKey), QStringList{"group.one"});
    EXPECT_EQ(document->needsSaving(), 1);
    const kx::ns::Object* created = list.maArray()->Handle();
    EXPECT_EQ(document->entitlements()->objectForKey(kKey), created) << "the list edits the stored array itself";

    document->setNeedsSaving(0);
    list.addnewEntry(QStringLiteral("group.two"), false);
    EXPECT_EQ(entry(kKey), (QStringList{"group.one", "group.two"}));
    EXPECT_EQ(document->needsSaving(), 1) << "a change inside the array is marked by the page";
    EXPECT_EQ(document->entitlements()->objectForKey(kKey), created);

    // Removing one of two leaves the other; removing the last removes the key.
    select(list, {0});
    list.removeSelectedRows();
    EXPECT_EQ(entry(kKey), QStringList{"group.two"});
    EXPECT_EQ(rows(list), QStringList{"group.two"});
    select(list, {0});
    list.removeSelectedRows();
    EXPECT_EQ(entry(kKey), kAbsent);
    EXPECT_EQ(list.maArray(), nullptr);

    // The next entry makes a new array holding only itself.
    list.addnewEntry(QStringLiteral("group.three"), false);
    EXPECT_EQ(entry(kKey), QStringList{"group.three"});

    // Showing the document again loads the same rows and marks nothing; an
    // element that is no string shows its value's text.
    Foundation::NSMutableArray::fromVariant(document->entitlements()->value(kKey))
        ->addObject(kx::ns::Number::withLong(7).get());
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(rows(list), (QStringList{"group.three", "7"}));
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(StringListTest, EditsFindTheirElementByEquality)
{
    StringListPage* p = withEntries({"same", "same", "other"});
    List& list = *p->accessGroupList();
    count(*p);
    ASSERT_EQ(rows(list), (QStringList{"same", "same", "other"}));

    // The second row's edit replaces the first equal element: the array
    // keeps the rows' entries, in another order.
    list.EditCell(1, 0);
    auto* editor = qobject_cast<QLineEdit*>(list.view()->indexWidget(list.model().index(1, 0)));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "edited");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(rows(list), (QStringList{"same", "edited", "other"}));
    EXPECT_EQ(entry(kKey), (QStringList{"edited", "same", "other"}));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(document->needsSaving(), 1);

    // An edit ended without typing writes nothing and raises nothing.
    document->setNeedsSaving(0);
    list.Event_CellGotFocus(2, 0);
    list.Event_CellAction(2, 0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(entry(kKey), (QStringList{"edited", "same", "other"}));
}

TEST_F(StringListTest, TheAddButtonOpensTheNewRowAfterThePrefix)
{
    StringListPage* p = withEntries({"a", "b", "c", "d", "e", "f"});
    List& list = *p->accessGroupList();
    p->groupAddButton()->Push();
    settle();
    EXPECT_EQ(entry(kKey).last(), "$(certTeamID).");
    EXPECT_EQ(list.editingRow(), 6);
    EXPECT_EQ(list.scrollPosition() + list.visibleRowCount() - 1 >= 6, true) << "scrolled to the new row";
    auto* editor = qobject_cast<QLineEdit*>(list.view()->indexWidget(list.model().index(6, 0)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cursorPosition(), 14);
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(document->needsSaving(), 1);
    QTest::keyClicks(editor, "group.x");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(entry(kKey).last(), "$(certTeamID).group.x");
}

TEST_F(StringListTest, TheClipboardAndDropsCarryOneEntryPerLine)
{
    struct Case {
        const char* what;
        QStringList before;
        bool drop; // else a paste
        QString text;
        QStringList after;
        int updates;
    };
    const Case cases[] = {
        {"a paste ending with a line end adds an empty entry last", {}, false, "a\nb\n", {"a", "b", ""}, 1},
        {"only LF splits a paste", {"x"}, false, "a\rb\r\nc", {"x", "a\rb\r", "c"}, 1},
        {"an empty clipboard adds nothing and makes no array", {}, false, "", kAbsent, 0},
        {"a drop splits at CR LF, CR and LF", {"x"}, true, "a\r\nb\rc\nd", {"x", "a", "b", "c", "d"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringListPage* p = withEntries(c.before);
        List& list = *p->accessGroupList();
        updates = 0;
        count(*p);
        if (c.drop) {
            kx::ui::DragItem drag = textDrag(c.text);
            list.Event_DropObject(drag, kx::ui::DragItem::ActionCopy);
        } else {
            setClipboard(c.text);
            auto item = kx::ui::MenuItem::create();
            item->setName(QStringLiteral("EditPaste"));
            EXPECT_TRUE(list.menuAction(*item));
        }
        EXPECT_EQ(entry(kKey), c.after);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(document->needsSaving(), c.updates > 0 ? 1 : 0);
    }

    // Copy: the selected rows and the highlighted one, in row order.
    StringListPage* p = withEntries({"a", "b", "c", "d"});
    List& list = *p->accessGroupList();
    setClipboard(QStringLiteral("untouched"));
    select(list, {});
    auto copy = kx::ui::MenuItem::create();
    copy->setName(QStringLiteral("EditCopy"));
    list.menuAction(*copy);
    EXPECT_EQ(clipboardText(), "untouched") << "nothing to copy leaves the clipboard";
    select(list, {3, 1});
    list.menuAction(*copy);
    EXPECT_EQ(clipboardText(), "b\nd");

    // The context menu's Paste item: enabled with text, and captioned with it.
    for (const QString& held : {QStringLiteral("group.one\ngroup.two"), QString()}) {
        if (held.isEmpty()) {
            kx::ui::Clipboard emptied;
            emptied.clear();
            emptied.close();
        } else {
            setClipboard(held);
        }
        auto paste = kx::ui::MenuItem::create(QStringLiteral("Paste"));
        paste->setEnabled(false);
        kx::ui::Clipboard clipboard;
        list.editPasteAvailable.raise(list, clipboard, *paste);
        EXPECT_EQ(paste->Enabled(), !held.isEmpty());
        EXPECT_EQ(paste->Text(), held.isEmpty() ? QStringLiteral("Paste") : QStringLiteral("Paste \"group.one\ngroup.two\"."));
    }

    // The Paste item quotes the first 30 bytes, cut back to a whole character.
    EXPECT_EQ(List::pasteCaption("Paste", "short"), "Paste \"short\".");
    const QString twentyNine = QString(29, QLatin1Char('x'));
    EXPECT_EQ(List::pasteCaption("Paste", twentyNine + QStringLiteral("é and more")),
              QStringLiteral("Paste \"") + twentyNine + QStringLiteral("\"."));
    EXPECT_EQ(List::pasteCaption("Paste", QString(28, QLatin1Char('x')) + QStringLiteral("é and more")),
              QStringLiteral("Paste \"") + QString(28, QLatin1Char('x')) + QStringLiteral("é\"."));
}

TEST_F(StringListTest, DraggedRowsAreAddedToAnotherListOnly)
{
    StringListPage* p = withEntries({"a", "b", "c"});
    List& source = *p->accessGroupList();
    auto* keychain = add(new cGroupAccessKeychainGroups());
    fill(keychain);
    List& target = *keychain->accessGroupList();
    document->setNeedsSaving(0);

    // During the drag the list names itself; a drop back on it is ignored,
    // a drop on the other list adds the rows there.
    select(source, {0, 2});
    QStringList seen;
    kx::ui::DragItem::setRunner([&](kx::ui::DragItem& drag) {
        seen << drag.text();
        EXPECT_EQ(Tarnkit::dragHelper.toObject<kx::ui::Control>().get(), &source);
        kx::ui::DragItem dropped = textDrag(drag.text());
        source.Event_DropObject(dropped, kx::ui::DragItem::ActionCopy);
        target.Event_DropObject(dropped, kx::ui::DragItem::ActionCopy);
        return kx::ui::DragItem::ActionCopy;
    });
    kx::ui::DragItem drag;
    EXPECT_FALSE(source.Event_DragRow(drag, 0)) << "the list starts the drag itself";
    kx::ui::DragItem::setRunner(nullptr);
    EXPECT_EQ(seen, QStringList{"a\nc"});
    EXPECT_EQ(entry(kKey), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(entry("keychain-access-groups"), (QStringList{"a", "c"}));
    EXPECT_EQ(document->needsSaving(), 1);

    // The mark goes when the drag ends: a later text drop from outside is taken.
    EXPECT_TRUE(Tarnkit::dragHelper.isNil());
    kx::ui::DragItem outside = textDrag("d");
    source.Event_DropObject(outside, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(entry(kKey), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(stringListHandlers::dropPieces("x\r\n\ry"), (QStringList{"x", "", "y"}));
}

TEST_F(StringListTest, RemovalsAskFirstExceptCut)
{
    StringListPage* p = withEntries({"alpha", "beta", "gamma", "delta"});
    List& list = *p->accessGroupList();
    updates = 0;
    count(*p);

    // Backspace with nothing selected or highlighted asks nothing.
    select(list, {});
    list.Event_KeyDown(QString(QChar(8)));
    EXPECT_EQ(list.confirmation(), nullptr);

    // One row: its text quoted; Cancel removes nothing and clears the highlight.
    list.askToRemoveRow(1);
    ASSERT_NE(list.confirmation(), nullptr);
    EXPECT_EQ(list.confirmation()->message(), "Are you sure you wish to delete the Application Group \"beta\"?");
    EXPECT_EQ(list.confirmation()->explaination(), "This operation cannot be undone.");
    EXPECT_EQ(list.confirmation()->deleteButton()->caption(), "Delete");
    EXPECT_EQ(list.highlightRowID(), 1) << "the row asked about keeps its outline";
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-capabilities-list-removal-pending"))));
    QApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(
        kx::ui::appkit::NSPopover::fromHandle(kx::ns::Handle(list.confirmation()->NSPopoverHandle))->window(),
        QStringLiteral("pages-capabilities-list-removal-popover"))));
    list.confirmation()->cancelButton()->Push();
    settle();
    EXPECT_EQ(entry(kKey).size(), 4);
    EXPECT_EQ(list.highlightRowID(), -1);
    EXPECT_EQ(updates, 0);

    // Several rows: all of them; Delete removes them, one update each.
    select(list, {0, 2});
    list.Event_KeyDown(QString(QChar(8)));
    ASSERT_NE(list.confirmation(), nullptr);
    EXPECT_EQ(list.confirmation()->message(), "Are you sure you wish to delete all of the selected Application Groups?");
    list.confirmation()->deleteButton()->Push();
    settle();
    EXPECT_EQ(entry(kKey), (QStringList{"beta", "delta"}));
    EXPECT_EQ(updates, 2);

    // Cut: copied and removed at once.
    select(list, {1});
    auto cut = kx::ui::MenuItem::create();
    cut->setName(QStringLiteral("EditCut"));
    list.menuAction(*cut);
    EXPECT_EQ(clipboardText(), "delta");
    EXPECT_EQ(entry(kKey), QStringList{"beta"});
    EXPECT_EQ(updates, 3);
}

TEST_F(StringListTest, AValueOfAnotherKindShowsEmptyAndTheFirstAddReplacesIt)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> store;
        QString kind;
    };
    const Case cases[] = {
        {"a string", [](kestrixDocument& d) { d.entitlements()->value(kKey, Foundation::NSString("group.one").get()); },
         "a string"},
        {"a number", [](kestrixDocument& d) { d.entitlements()->value(kKey, kx::ns::Number::withLong(7).get()); },
         "a number"},
        {"a dictionary",
         [](kestrixDocument& d) {
             d.entitlements()->value(kKey, Foundation::NSMutableDictionary::createWithCapacity(1)->Handle());
         },
         "a dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every page of the Capabilities entry, in the builder's order.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        c.store(*document);
        document->setNeedsSaving(0);
        host->setDocument(document);
        logLines.clear();
        std::vector<controlsHolder*> pages{new cGroupAccessFiles(),       new cGroupAppSandboxFiles(),
                                           new cGroupAccessPersonalData(), new cGroupAccessNetworking(),
                                           new cGroupAccessHardware(),    new cGroupHardenedRuntime(),
                                           new cGroupCapabilitiesNotifications(), new cGroupAccessAppleScript(),
                                           new cGroupAppleOnlineServices(), new cGroupAccessApplicationGroups(),
                                           new cGroupAccessKeychainGroups()};
        for (controlsHolder* made : pages)
            add(made);
        for (controlsHolder* made : pages) {
            fill(made);
            EXPECT_FALSE(made->updating) << "every page is filled to its end";
        }
        EXPECT_EQ(stack->count, 11);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill writes nothing";
        auto* groups = static_cast<cGroupAccessApplicationGroups*>(pages[9]);
        List& list = *groups->accessGroupList();
        EXPECT_EQ(list.rowCount(), 0);
        EXPECT_TRUE(list.enabled());
        const QStringList lines = linesWith(QStringLiteral("NSArrayStringListForAqua"));
        ASSERT_EQ(lines.size(), 1) << logLines.join("\n").toStdString();
        EXPECT_TRUE(lines.first().contains(kKey)) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(c.kind)) << lines.first().toStdString();

        groups->groupAddButton()->Push();
        settle();
        EXPECT_EQ(entry(kKey), QStringList{"$(certTeamID)."});
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

} // namespace
} // namespace kxtest

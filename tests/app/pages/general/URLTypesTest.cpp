// The URL schemes page: the list over the document's own URL types (fill,
// add, editing descriptions and schemes with their splitting rules), the
// role menu, removal through the confirm-delete popover (Delete, Cancel, a
// click elsewhere), Copy, Cut and Paste between documents (the clipboard's
// property list read by plistlib), a paste that holds no list, and a look at
// the page with rows.
#include "tests/support/PageFixture.h"
#include "tests/support/Plistlib.h"

#include "app/pages/general/cGroupURLTypes.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/core/kit/ControlHelpers.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/foundation/Array.h"
#include "platform/ui/appkit/NSPopover.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace kxtest {
namespace {

using URLTypesPage = cGroupURLTypes;
using List = TWListboxAquaContentList;

const QString kKey = QStringLiteral("CFBundleURLTypes");

// Two URL types as the document stores them; the first carries a key the
// page does not show, the second has no schemes.
const char* const kTwoTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array>
<dict><key>CFBundleURLName</key><string>Web links</string><key>CFBundleTypeRole</key><string>Viewer</string>
<key>CFBundleURLSchemes</key><array><string>myapp</string><string>myapp-beta</string></array>
<key>LSHandlerRank</key><string>Owner</string></dict>
<dict><key>CFBundleURLName</key><string>Callbacks</string><key>CFBundleTypeRole</key><string>editor</string></dict>
</array></plist>)";

class URLTypesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Tarnkit::installInteractionDialogs();
        // The popover's red button draws through the canvas delegates.
        RadoCanvasDelegates::init();
    }
    void TearDown() override
    {
        kx::ui::ContextualMenu::setPopper({});
        Tarnkit::removeInteractionDialogs();
        PageTest::TearDown();
    }

    // A new document prepared from property-list text under the key (none:
    // the key absent), then clean; a new page in the window, filled.
    URLTypesPage* page(const char* stored = nullptr)
    {
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        if (stored)
            document->infoPlist()->value(kKey, parse(stored).get());
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new URLTypesPage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    static kx::ns::Ref<kx::ns::Object> parse(const char* text)
    {
        kx::ns::Ref<kx::ns::Error> error;
        auto parsed = Foundation::NSDictionaryFromString(QByteArray(text), true, Foundation::NSPropertyListXMLFormat_v1_0, error);
        EXPECT_TRUE(parsed) << "fixture";
        return parsed;
    }
    // The stored URL types as plistlib reads them; undefined when the key is absent.
    QJsonValue stored(const kestrixDocument& doc) const
    {
        kx::ns::Object* array = doc.infoPlist()->objectForKey(kKey);
        if (!array)
            return QJsonValue(QJsonValue::Undefined);
        kx::ns::Ref<kx::ns::Error> error;
        return plistlib::readBytes(
            Foundation::NSDictionaryToString(array, Foundation::NSPropertyListXMLFormat_v1_0, error).toByteArray());
    }
    QJsonValue stored() const { return stored(*document); }
    static QJsonValue json(const char* text)
    {
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray(text));
        EXPECT_FALSE(parsed.isNull()) << "fixture";
        return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
    }
    static QStringList rows(URLTypesPage& p)
    {
        QStringList texts;
        for (int row = 0; row < p.URLList()->rowCount(); ++row)
            texts << QStringLiteral("%1|%2|%3").arg(p.URLList()->cell(row, 0), p.URLList()->cell(row, 1), p.URLList()->cell(row, 2));
        return texts;
    }
    static kx::ns::Object* rowObject(URLTypesPage& p, int row)
    {
        const auto entry = Foundation::NSMutableDictionary::fromVariant(p.URLList()->rowTag(row));
        return entry ? entry->Handle() : nullptr;
    }
    kx::ns::Array* documentArray() const
    {
        kx::ns::Object* array = document->infoPlist()->objectForKey(kKey);
        return array && array->isKindOfClass(kx::ns::Class::NSArray()) ? static_cast<kx::ns::Array*>(array) : nullptr;
    }
    QWidget* viewport(URLTypesPage& p) const { return p.URLList()->view()->viewport(); }
    QPoint pointOf(URLTypesPage& p, int row, int column) const
    {
        return viewport(p)->mapFrom(p.URLList()->widget(), p.URLList()->cellRect(row, column).center());
    }
    // Types into a cell's editor and ends the edit with Return.
    void type(URLTypesPage& p, int row, int column, const QString& text)
    {
        // A popover shown before may have taken the activation.
        QApplication::setActiveWindow(host->widget());
        p.URLList()->EditCell(row, column);
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Inserted as a paste would be (a typed tab would move the focus).
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    static bool command(URLTypesPage& p, const char* name)
    {
        auto item = kx::ui::MenuItem::create();
        item->setName(QString::fromLatin1(name));
        return p.URLList()->menuAction(*item);
    }
    static QString clipboardText()
    {
        kx::ui::Clipboard clipboard;
        const QString text = clipboard.text();
        clipboard.close();
        return text;
    }
    static void setClipboardText(const QString& text)
    {
        kx::ui::Clipboard clipboard;
        clipboard.setText(text);
        clipboard.close();
    }
};

TEST_F(URLTypesTest, TheListStandsForTheDocumentsOwnURLTypes)
{
    URLTypesPage* p = page(kTwoTypes);
    EXPECT_EQ(rows(*p), (QStringList{"Web links|Viewer|myapp; myapp-beta", "Callbacks|editor|"}));
    ASSERT_NE(documentArray(), nullptr);
    // The list's tag is the document's array itself, each row's tag its own dictionary.
    EXPECT_EQ(Foundation::NSMutableArray::fromVariant(p->URLList()->tag)->Handle(), documentArray());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(rowObject(*p, row), documentArray()->objectAtIndex(std::uint64_t(row)).get());
    EXPECT_EQ(p->URLList()->heading(0), "Description");
    EXPECT_EQ(p->URLList()->heading(1), "Role");
    EXPECT_EQ(p->URLList()->heading(2), "Type Schemes");
    EXPECT_EQ(p->URLList()->columnWidthAt(1), 100);
    EXPECT_EQ(p->URLList()->columnWidthAt(3), 24);
    EXPECT_EQ(p->URLList()->columnWidthAt(0), p->URLList()->columnWidthAt(2));
    EXPECT_EQ(p->URLList()->removeColumnIndex(), 3);
    EXPECT_EQ(p->addButton()->helpTag(), "Add a URL Scheme to this application");

    // Kinds the page does not expect: a leaf in the text form, elements that
    // are no dictionaries left out of the list and in the array.
    p = page(R"(<plist version="1.0"><array><string>stray</string>
        <dict><key>CFBundleURLName</key><integer>42</integer><key>CFBundleURLSchemes</key><string>solo</string></dict>
        </array></plist>)");
    EXPECT_EQ(rows(*p), QStringList{"42||solo"});
    EXPECT_EQ(documentArray()->count(), 2u);

    // Something else under the key: an empty list, replaced at the first add.
    p = page(R"(<plist version="1.0"><string>not a list</string></plist>)");
    EXPECT_TRUE(rows(*p).isEmpty());
    p->addButton()->Push();
    EXPECT_EQ(stored(), json(R"([{"CFBundleURLName":"Untitled","CFBundleTypeRole":"Editor","CFBundleURLSchemes":["Untitled","unt"]}])"));

    // An empty array shows an empty list and stays until something is added.
    p = page(R"(<plist version="1.0"><array/></plist>)");
    EXPECT_TRUE(rows(*p).isEmpty());
    EXPECT_EQ(stored(), QJsonValue(QJsonArray()));
}

TEST_F(URLTypesTest, AddingMakesTheKeyAndEditsTheNewDescription)
{
    URLTypesPage* p = page();
    EXPECT_TRUE(rows(*p).isEmpty());
    EXPECT_TRUE(stored().isUndefined());

    p->addButton()->Push();
    const QJsonValue untitled = json(R"({"CFBundleURLName":"Untitled","CFBundleTypeRole":"Editor","CFBundleURLSchemes":["Untitled","unt"]})");
    EXPECT_EQ(stored(), QJsonValue(QJsonArray{untitled}));
    EXPECT_EQ(rows(*p), QStringList{"Untitled|Editor|Untitled; unt"});
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_EQ(p->URLList()->editingRow(), 0);
    EXPECT_EQ(p->URLList()->editingColumn(), 0);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Deep links"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(stored()[0]["CFBundleURLName"].toString(), "Deep links");

    // A second add gives a second URL type; nothing prevents equal ones.
    p->addButton()->Push();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    p->addButton()->Push();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(stored().toArray().size(), 3);
    EXPECT_EQ(stored()[1], untitled);
    EXPECT_EQ(stored()[2], untitled);
    EXPECT_EQ(p->URLList()->rowCount(), 3);
}

TEST_F(URLTypesTest, EditsWriteTheRowsOwnDictionaryWithTheSplittingRules)
{
    struct Case {
        const char* typed;
        QStringList schemes;
    };
    const Case cases[] = {
        {"a, b,c", {"a", "b", "c"}},
        {"a;b, c d", {"a", "b, c d"}},
        {"  x  ;  y ", {"x", "y"}},
        {"a\tb, c", {"a", "b, c"}},
        {"web app", {"web", "app"}},
        {"a;", {"a", ""}},
        {"", {""}},
        {"myapp", {"myapp"}},
        {"a;a", {"a", "a"}},
    };
    URLTypesPage* p = page(kTwoTypes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        document->setNeedsSaving(0);
        type(*p, 1, 2, QString::fromUtf8(c.typed));
        EXPECT_EQ(stored()[1]["CFBundleURLSchemes"].toVariant().toStringList(), c.schemes);
        EXPECT_EQ(p->URLList()->cell(1, 2), QString::fromUtf8(c.typed)) << "the cell keeps the text as typed";
        EXPECT_NE(document->needsSaving(), 0);
        EXPECT_FALSE(p->textChanged);
    }
    // The joined form shows from the next fill on; the other row is untouched.
    fill(p);
    EXPECT_EQ(p->URLList()->cell(1, 2), "a; a");
    EXPECT_EQ(stored()[0], json(R"({"CFBundleURLName":"Web links","CFBundleTypeRole":"Viewer",
        "CFBundleURLSchemes":["myapp","myapp-beta"],"LSHandlerRank":"Owner"})"));

    // Descriptions are stored untrimmed; an empty one keeps the key.
    type(*p, 0, 0, QStringLiteral(" Links "));
    EXPECT_EQ(stored()[0]["CFBundleURLName"].toString(), " Links ");
    type(*p, 0, 0, QString());
    EXPECT_EQ(stored()[0]["CFBundleURLName"], QJsonValue(QString()));

    // An edit ended without a change writes nothing and marks nothing.
    document->setNeedsSaving(0);
    p->URLList()->EditCell(0, 2);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(document->needsSaving(), 0);
    p->URLList_CellAction(0, 2);
    EXPECT_EQ(document->needsSaving(), 0) << "an action without a changed text writes nothing";
}

TEST_F(URLTypesTest, TheRoleMenuPopsUpAtTheCellAndWritesTheChosenRole)
{
    URLTypesPage* p = page(kTwoTypes);
    // What the menu offers and checks, and where it opens.
    QStringList offered;
    QStringList checked;
    QPoint at;
    QString pick;
    kx::ui::ContextualMenu::setPopper([&](QMenu* menu, const QPoint& global, QAction*) -> QAction* {
        offered.clear();
        checked.clear();
        at = global;
        QAction* picked = nullptr;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->isChecked())
                checked << action->text();
            if (action->text() == pick)
                picked = action;
        }
        return picked;
    });

    struct Case {
        int row;
        const char* pick;   // "": dismissed
        QStringList checked;
        const char* storedRole;
        bool taken;
    };
    const Case cases[] = {
        {0, "Shell", {"Viewer"}, "Shell", true},
        {1, "None", {"Editor"}, "None", true},   // "editor": letter case ignored
        {1, "", {"None"}, "None", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.pick);
        pick = QString::fromUtf8(c.pick);
        document->setNeedsSaving(0);
        QTest::mouseClick(viewport(*p), Qt::LeftButton, {}, pointOf(*p, c.row, 1));
        EXPECT_EQ(offered, (QStringList{"None", "Viewer", "Editor", "Shell"}));
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(at, p->URLList()->widget()->mapToGlobal(p->URLList()->cellRect(c.row, 1).topLeft()));
        EXPECT_EQ(stored()[c.row]["CFBundleTypeRole"].toString(), c.storedRole);
        EXPECT_EQ(p->URLList()->cell(c.row, 1), c.storedRole);
        EXPECT_EQ(document->needsSaving() != 0, c.taken);
    }

    // A role outside the four is shown as stored and checks nothing.
    p = page(R"(<plist version="1.0"><array><dict><key>CFBundleTypeRole</key><string>Owner</string></dict></array></plist>)");
    pick.clear();
    QTest::mouseClick(viewport(*p), Qt::LeftButton, {}, pointOf(*p, 0, 1));
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_EQ(p->URLList()->cell(0, 1), "Owner");

    // Without a popper of the test's own the menu goes through the interaction service.
    kx::ui::ContextualMenu::setPopper({});
    interaction().pick(QStringLiteral("Viewer"));
    QTest::mouseClick(viewport(*p), Qt::LeftButton, {}, pointOf(*p, 0, 1));
    ASSERT_FALSE(interaction().questions().isEmpty());
    EXPECT_EQ(interaction().questions().last().kind, ScriptedInteraction::Question::Kind::Menu);
    EXPECT_EQ(interaction().questions().last().menuTitles, (QStringList{"None", "Viewer", "Editor", "Shell"}));
    EXPECT_EQ(interaction().questions().last().location,
              p->URLList()->widget()->mapToGlobal(p->URLList()->cellRect(0, 1).topLeft()));
    EXPECT_EQ(stored()[0]["CFBundleTypeRole"].toString(), "Viewer");

    // Clicks elsewhere are the list's: no menu.
    offered.clear();
    EXPECT_FALSE(p->URLList_cellClick(0, 0, 3, 3));
    EXPECT_FALSE(p->URLList_cellClick(5, 1, 3, 3));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(URLTypesTest, RemovalAsksAndTakesOutTheRowsOwnDictionary)
{
    // Two equal URL types: removing the second leaves the first, the very same object.
    URLTypesPage* p = page();
    for (int i = 0; i < 2; ++i) {
        p->addURL();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    kx::ns::Object* first = rowObject(*p, 0);
    kx::ns::Object* second = rowObject(*p, 1);
    ASSERT_NE(first, second);

    struct Case {
        const char* name;
        std::function<void(URLTypesPage&)> answer;
        int rowsAfter;
    };
    const Case cases[] = {
        {"cancel", [](URLTypesPage& page) { page.confirmPopover()->cancelButton()->Push(); }, 2},
        {"click elsewhere", [this](URLTypesPage&) { QTest::mouseClick(host->contentWidget(), Qt::LeftButton, {}, QPoint(5, 5)); }, 2},
        {"delete", [](URLTypesPage& page) { page.confirmPopover()->deleteButton()->Push(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->setNeedsSaving(0);
        // A click on the row's remove icon highlights the row and asks.
        QTest::mouseClick(viewport(*p), Qt::LeftButton, {}, pointOf(*p, 1, 3));
        ASSERT_NE(p->confirmPopover(), nullptr);
        EXPECT_EQ(p->URLList()->highlightRowID(), 1);
        EXPECT_EQ(p->confirmPopover()->message(), "Are you sure you wish to delete the URL Scheme \"Untitled\"?");
        EXPECT_EQ(p->confirmPopover()->explaination(),
                  "The application will no longer respond to URLs defined in this URL Scheme. This operation cannot be undone.");
        EXPECT_EQ(p->confirmPopover()->deleteButton()->caption(), "Delete");
        EXPECT_NE(p->confirmPopover()->NSPopoverHandle, 0) << "shown";
        c.answer(*p);
        QApplication::processEvents();
        EXPECT_EQ(p->URLList()->highlightRowID(), -1);
        EXPECT_EQ(p->URLList()->rowCount(), c.rowsAfter);
        EXPECT_EQ(int(documentArray()->count()), c.rowsAfter);
        EXPECT_EQ(document->needsSaving() != 0, c.rowsAfter == 1);
    }
    EXPECT_EQ(documentArray()->objectAtIndex(0).get(), first);
    EXPECT_EQ(rowObject(*p, 0), first);
    type(*p, 0, 0, QStringLiteral("Kept"));
    EXPECT_EQ(stored()[0]["CFBundleURLName"].toString(), "Kept") << "the remaining row edits the entry that stays";

    // The Delete key asks for the selected row; removing the last URL type removes the key.
    p->URLList()->setListIndex(0);
    QTest::keyClick(p->URLList()->view(), Qt::Key_Backspace);
    ASSERT_NE(p->confirmPopover(), nullptr);
    EXPECT_EQ(p->confirmPopover()->message(), "Are you sure you wish to delete the URL Scheme \"Kept\"?");
    p->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(p->URLList()->rowCount(), 0);
    EXPECT_TRUE(stored().isUndefined()) << "no empty array remains";
    EXPECT_TRUE(p->URLList()->tag.isNil());

    // Nothing chosen: nothing is asked.
    const auto asked = p->confirmPopover();
    p->URLList_confirmDelete();
    EXPECT_EQ(p->confirmPopover(), asked);
}

TEST_F(URLTypesTest, DeleteRemovesTheRowThePopoverNamedWhileAnotherIsSelected)
{
    // Delete from the context menu of a row that is not the selected one:
    // the popover names that row, and that row goes, not the selected one.
    URLTypesPage* p = page(kTwoTypes);
    kx::ns::Object* first = rowObject(*p, 0);
    p->URLList()->setListIndex(0);
    p->URLList()->askToRemoveRow(1);
    ASSERT_NE(p->confirmPopover(), nullptr);
    EXPECT_EQ(p->confirmPopover()->message(), "Are you sure you wish to delete the URL Scheme \"Callbacks\"?");
    p->confirmPopover()->deleteButton()->Push();
    QApplication::processEvents();
    EXPECT_EQ(rows(*p), QStringList{"Web links|Viewer|myapp; myapp-beta"});
    ASSERT_EQ(int(documentArray()->count()), 1);
    EXPECT_EQ(documentArray()->objectAtIndex(0).get(), first);
    EXPECT_EQ(p->URLList()->highlightRowID(), -1);
    EXPECT_EQ(document->needsSaving(), 1);
}

TEST_F(URLTypesTest, CopyAndPasteCarryWholeURLTypesBetweenDocuments)
{
    URLTypesPage* source = page(kTwoTypes);
    const std::shared_ptr<kestrixDocument> first = document;
    source->URLList()->setListIndex(0);
    ASSERT_TRUE(command(*source, "EditCopy"));
    const QString text = clipboardText();
    ASSERT_TRUE(text.startsWith(QStringLiteral("CFBundleURLSchemes\r")));
    const QJsonValue copied = plistlib::readBytes(text.mid(19).toUtf8());
    EXPECT_EQ(copied, QJsonValue(QJsonArray{stored(*first)[0]})) << "the whole dictionary, other keys included";
    EXPECT_EQ(first->needsSaving(), 0) << "copying changes nothing";

    // The Paste item is offered while the clipboard holds URL types.
    auto pasteItem = kx::ui::MenuItem::create(QStringLiteral("Paste"));
    pasteItem->setEnabled(false);
    kx::ui::Clipboard clipboard;
    source->URLList_editPasteAvailable(clipboard, *pasteItem);
    EXPECT_TRUE(pasteItem->Enabled());
    EXPECT_EQ(pasteItem->Text(), "Paste CFBundleURLSchemes");

    // Into another document: appended at the end, equal, marked.
    URLTypesPage* target = page(R"(<plist version="1.0"><array><dict><key>CFBundleURLName</key><string>Own</string></dict></array></plist>)");
    ASSERT_TRUE(command(*target, "EditPaste"));
    EXPECT_EQ(stored().toArray().size(), 2);
    EXPECT_EQ(stored()[0]["CFBundleURLName"].toString(), "Own");
    EXPECT_EQ(stored()[1], stored(*first)[0]);
    EXPECT_EQ(rows(*target).last(), "Web links|Viewer|myapp; myapp-beta");
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_NE(rowObject(*target, 1), first->infoPlist()->objectForKey(kKey)) << "a copy, not the other document's object";

    // Into a document without URL types: the key is made; pasting again duplicates.
    target = page();
    command(*target, "EditPaste");
    command(*target, "EditPaste");
    EXPECT_EQ(stored(), QJsonValue(QJsonArray{stored(*first)[0], stored(*first)[0]}));

    // Other clipboard text: no Paste, and a paste does nothing and shows nothing.
    setClipboardText(QStringLiteral("CFBundleURLSchemes myapp"));
    auto other = kx::ui::MenuItem::create(QStringLiteral("Paste"));
    other->setEnabled(false);
    kx::ui::Clipboard plain;
    target->URLList_editPasteAvailable(plain, *other);
    EXPECT_FALSE(other->Enabled());
    EXPECT_EQ(other->Text(), "Paste");
    document->setNeedsSaving(0);
    command(*target, "EditPaste");
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(interaction().dialogs().size(), 0);

    // The marker in another letter case is taken.
    setClipboardText(QStringLiteral("cfbundleurlschemes\r") + text.mid(19));
    command(*target, "EditPaste");
    EXPECT_EQ(stored().toArray().size(), 3);
}

TEST_F(URLTypesTest, CutCopiesAndRemovesWithoutAsking)
{
    URLTypesPage* p = page(kTwoTypes);
    const QJsonValue second = stored()[1];
    p->URLList()->setListIndex(1);
    ASSERT_TRUE(command(*p, "EditCut"));
    EXPECT_EQ(p->confirmPopover(), nullptr) << "no popover";
    EXPECT_EQ(rows(*p), QStringList{"Web links|Viewer|myapp; myapp-beta"});
    EXPECT_EQ(stored().toArray().size(), 1);
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_EQ(plistlib::readBytes(clipboardText().mid(19).toUtf8()), QJsonValue(QJsonArray{second}));
}

TEST_F(URLTypesTest, APasteThatHoldsNoListOfURLTypesTellsTheUser)
{
    struct Case {
        const char* name;
        QString plist;
        int added;
    };
    const Case cases[] = {
        {"a dictionary", R"(<plist version="1.0"><dict><key>CFBundleURLName</key><string>x</string></dict></plist>)", 0},
        {"no property list", QStringLiteral("<plist><array><dict>"), 0},
        {"strings among the types",
         R"(<plist version="1.0"><array><string>x</string><dict><key>CFBundleURLName</key><string>y</string></dict></array></plist>)",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        URLTypesPage* p = page();
        interaction().clear();
        setClipboardText(QStringLiteral("CFBundleURLSchemes\r") + c.plist);
        command(*p, "EditPaste");
        EXPECT_EQ(p->URLList()->rowCount(), c.added);
        if (c.added == 0) {
            ASSERT_EQ(interaction().dialogs().size(), 1);
            EXPECT_EQ(interaction().dialogs().first().message, "Failed to paste the data");
            EXPECT_TRUE(stored().isUndefined()) << "the document is unchanged";
            EXPECT_EQ(document->needsSaving(), 0);
        } else {
            EXPECT_EQ(interaction().dialogs().size(), 0);
            EXPECT_EQ(stored(), json(R"([{"CFBundleURLName":"y"}])"));
        }
    }
}

TEST_F(URLTypesTest, ThePageWithRowsLooksRight)
{
    URLTypesPage* p = page(kTwoTypes);
    p->addURL();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    p->URLList()->setListIndex(1);
    settle();
    EXPECT_EQ(p->height(), 201);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("url-schemes-page"))));

    // The removal question, pointing at the row's remove cell.
    QTest::mouseClick(viewport(*p), Qt::LeftButton, {}, pointOf(*p, 0, 3));
    ASSERT_NE(p->confirmPopover(), nullptr);
    settle();
    QWidget* shown = kx::ui::appkit::NSPopover::fromHandle(kx::ns::Handle(p->confirmPopover()->NSPopoverHandle))->window();
    EXPECT_TRUE(hasContent(screenshot(shown, QStringLiteral("url-schemes-confirm-delete"))));
    p->confirmPopover()->cancelButton()->Push();

    // Collapsed: the header row, the add button faded out.
    p->DisclosureTriangle1()->setValue(false);
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*p->addButton()), 0.0);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("url-schemes-collapsed"))));
}

} // namespace
} // namespace kxtest

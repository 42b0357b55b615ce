// The single-file options page: the identifier prefix (what it stores, its
// form, the field beside the marker and the name), the name and title shown
// for each kind of source, and the list of files signed with the executable
// (adding, dropping, editing a path, removing through the popover and by
// Cut, Copy and Paste doing nothing), all edited in the document's own array.
#include "tests/support/PageFixture.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/pages/general/cGroupSingleFileOptions1.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/HelpManager.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/menus/MenuItem.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using SingleFileOptionsPage = cGroupSingleFileOptions1;
using kx::ns::Ref;

// A source that is one file of the given kind.
class FileSource : public DocumentSourceApplication {
public:
    // The file is returned just as it was given, so an empty FileItem makes a source that has a
    // kind but no file.
    FileSource(appTypeValue kind, kx::FileItem file) : m_kind(kind), m_file(std::move(file)) {}
    appTypeValue type() const override { return m_kind; }
    kx::FileItem file() const override { return m_file; }
    kx::FileItem resourcesFolder() const override { return {}; }
    // A null dictionary, like the null certificate below, stands for a source that has no such
    // data, so a page filled from this source has to do without both.
    std::shared_ptr<Foundation::NSMutableDictionary> info() override { return {}; }
    QString identifier() override { return {}; }
    QString name() override { return m_file.name(); }
    QString CPUArchitectures() const override { return QStringLiteral("arm64"); }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return {}; }

private:
    appTypeValue m_kind;
    kx::FileItem m_file;
};

Ref<kx::ns::Object> entry(const QString& path)
{
    // Each call makes a new dictionary. Two entries with the same path are therefore equal but not
    // identical, which the tests that edit or remove one of two equal rows depend on.
    Ref<kx::ns::Dictionary> made = kx::ns::Dictionary::makeMutable();
    made->setObject(kx::ns::String::make(path), QStringLiteral("relativePath"));
    return made;
}

// The help book's opened anchors, in order.
class RecordingHelp : public AppKit::HelpManager {
public:
    // Only the anchor is noted and nothing is opened; the second argument is ignored.
    void openHelpAnchor(const QString& anchor, const QString&) override { opened << anchor; }
    QStringList opened;
};

// The GUI's bridge with the recording help manager.
class HelpServices : public AppKit::GuiServices {
public:
    // Hands out a plain pointer while `help` keeps the object, so the result is valid only as long
    // as this bridge exists.
    kx::ns::Object* helpManager() const override { return help.get(); }
    Ref<RecordingHelp> help = Ref<RecordingHelp>::adopt(new RecordingHelp);
};

class SingleFileOptionsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The removal popover draws its content through the canvas delegates.
        RadoCanvasDelegates::init();
    }
    // A new document, changed by `prepare`, clean; a new page, filled.
    SingleFileOptionsPage* page(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        return freshPage<SingleFileOptionsPage>(prepare);
    }
    // Looked up through `document` on each call, because page() puts a new document in place and a
    // reference kept from before would belong to the old one.
    kxdSingleFileOptions& section() { return *document->singleFileOptions(); }
    // The stored array, or nil.
    kx::ns::Array* stored() { return kx::ns::objectCast<kx::ns::Array>(section().additionalItemsToCodesign()); }
    // The stored entries' paths, "<none>" for an entry without one and
    // "<other>" for an element that is no dictionary.
    QStringList storedPaths()
    {
        QStringList paths;
        // Without an array the result is an empty list, the same as for an empty array. A test
        // that has to tell the two apart asks stored() as well.
        if (kx::ns::Array* array = stored()) {
            for (const Ref<kx::ns::Object>& element : array->objects()) {
                auto* dictionary = kx::ns::objectCast<kx::ns::Dictionary>(element.get());
                if (!dictionary) {
                    // An element of another type keeps its place in the result, so positions here
                    // match the indexes of the array.
                    paths << "<other>";
                    continue;
                }
                const auto path = dictionary->objectForKey(QStringLiteral("relativePath"));
                paths << (path ? path->description() : QStringLiteral("<none>"));
            }
        }
        return paths;
    }
    static QStringList rows(SingleFileOptionsPage& p)
    {
        // Reads what the list control shows, whereas storedPaths() reads the document. Tests
        // compare both, since a change could reach one without the other.
        QStringList texts;
        for (int row = 0; row < p.relativePathList()->rowCount(); ++row)
            texts << p.relativePathList()->cell(row, 0);
        return texts;
    }
    void storeArray(kestrixDocument& d, QList<Ref<kx::ns::Object>> elements)
    {
        // The array is made mutable because the page adds and removes entries in this very array
        // and does not store a new one.
        d.singleFileOptions()->setAdditionalItemsToCodesign(kx::ns::Array::makeMutable(std::move(elements)).get());
    }
    // A file (or folder) in the sandbox, made.
    kx::FileItem made(const QString& name, bool folder = false)
    {
        const QString path = m_sandbox.path("x/" + name);
        // The parent folder is made first, as opening a file for writing doesn't create missing
        // folders. Opening it write-only leaves an empty file, and would empty one that was
        // already there.
        QDir().mkpath(m_sandbox.path("x"));
        if (folder)
            QDir().mkpath(path);
        else
            QFile(path).open(QIODevice::WriteOnly);
        return kx::FileItem(path);
    }
    static kx::ui::DragItem dragOf(const QList<kx::FileItem>& items)
    {
        // The drag carries file addresses and no text, which is how the page tells dropped files
        // from dropped text.
        QMimeData data;
        QList<QUrl> urls;
        for (const kx::FileItem& item : items)
            urls << QUrl::fromLocalFile(item.nativePath());
        data.setUrls(urls);
        return kx::ui::DragItem::fromMimeData(data);
    }
    // Commits an edit of a path cell as the list reports it.
    static void editCell(SingleFileOptionsPage& p, int row, const QString& text)
    {
        p.relativePathList()->setCell(row, 0, text);
        // The order counts: the text change marks the cell as edited, and the action then commits
        // it. An action without a change before it writes nothing.
        p.relativePathList()->Event_CellTextChange(row, 0);
        p.relativePathList()->Event_CellAction(row, 0);
    }
};

TEST_F(SingleFileOptionsTest, ThePrefixIsStoredAsTypedAndCheckedForItsForm)
{
    struct Case {
        const char* what;
        QString typed;
        std::optional<QString> stored; // none: the key is removed
        bool marked;
    };
    // Storing and marking are separate. "com.my_site" is stored letter for letter although its
    // underscore gets it marked, so a prefix is not lost while it is still being typed. Only blank
    // text removes the key.
    const Case cases[] = {
        {"a reverse-DNS prefix", "com.tarnwell", QString("com.tarnwell"), false},
        {"ending in a period", "com.", QString("com."), false},
        {"leading period", ".com", QString(".com"), false},
        {"no period: stored, marked", "com", QString("com"), true},
        {"an underscore: stored, marked", "com.my_site", QString("com.my_site"), true},
        {"spaces around: stored with them, marked", " com.site ", QString(" com.site "), true},
        {"a space inside", "com. site", QString("com. site"), true},
        {"blank removes the key, marked", "   ", std::nullopt, true},
        {"empty removes the key, marked", "", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key has a value beforehand, so the two cases that remove it can be seen to do so; in
        // an empty document it would be missing anyway. A new document for each case also keeps
        // the count of changes at 1.
        SingleFileOptionsPage* p = page([](kestrixDocument& d) { d.singleFileOptions()->setIdentifierPrefix("org.before"); });
        p->bundleIdentifier()->setText(c.typed);
        if (c.stored) {
            EXPECT_EQ(section().objectForKey("identifierPrefix")->description(), *c.stored);
        } else {
            EXPECT_EQ(section().objectForKey("identifierPrefix"), nullptr);
        }
        EXPECT_EQ(document->needsSaving(), 1);
        EXPECT_EQ(p->reqIcon()->visible(), c.marked);
        // The static check has to agree with the marker, so that other callers of isValidPrefix
        // judge a prefix as the page does.
        EXPECT_EQ(SingleFileOptionsPage::isValidPrefix(c.typed), !c.marked);
        // The field ends 12 points before a shown marker, else 2 points before the name.
        const int right = p->bundleIdentifier()->left() + p->bundleIdentifier()->width();
        EXPECT_EQ(right, c.marked ? p->reqIcon()->left() - 12 : p->appName()->left() - 2);
    }
}

TEST_F(SingleFileOptionsTest, TheNameAndTitleFollowTheSource)
{
    const kx::FileItem tool = made("my_tool");
    // The description of the file's type comes from the system and can differ between machines, so
    // the expected title is worked out here instead of being written down.
    const QString toolTitle = [&] {
        // Each word's first letter upper case, the rest lower case.
        QString text = Tarnkit::UTIDescription(tool).toLower();
        for (int i = 0; i < text.size(); ++i) {
            // Testing i == 0 first keeps text[i - 1] from reading before the start. "plain text
            // file" becomes "Plain Text File"; " options" is added afterwards and so stays in
            // lower case.
            if (i == 0 || text[i - 1].isSpace())
                text[i] = text[i].toUpper();
        }
        return text + " options";
    }();
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> source;
        QString name;
        QString title;
    };
    // The names show the rule: a leading period, the last extension cut off, and spaces,
    // underscores and plus signs dropped. "My App.app" gives ".MyApp", and "lib+Extra.1.dylib"
    // gives ".libExtra.1", where the inner period stays. Without a file the placeholder ".appName"
    // is shown.
    const Case cases[] = {
        {"no source yet", {}, ".appName", "Unix Executable or Library options"},
        {"an application bundle",
         [&](kestrixDocument& d) { d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::appBundle, made("My App.app", true)); },
         ".MyApp", "Unix Executable or Library options"},
        {"a source without a file",
         [](kestrixDocument& d) { d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::singleFile, kx::FileItem()); },
         ".appName", "Unix Executable or Library options"},
        {"a single executable",
         [&](kestrixDocument& d) { d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::singleFile, tool); },
         ".mytool", toolTitle},
        {"a library with an extension",
         [&](kestrixDocument& d) {
             d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::singleFile, made("lib+Extra.1.dylib"));
         },
         ".libExtra.1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SingleFileOptionsPage* p = page(c.source);
        EXPECT_EQ(p->appName()->text(), c.name);
        // An empty title in a case means that the title is not checked, as for the library, whose
        // description is the system's own.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(p->sectionTitle()->text(), c.title);
        }
        EXPECT_NE(p->sectionIcon()->NSImage(), nullptr);
        // The name ends 20 points inside the box; the marker sits 12 points before it.
        EXPECT_EQ(p->appName()->left() + p->appName()->width(),
                  p->identifierGroup()->left() + p->identifierGroup()->width() - 20);
        EXPECT_EQ(p->reqIcon()->left(), p->appName()->left() - p->reqIcon()->width() - 12);
        EXPECT_TRUE(p->reqIcon()->visible()) << "no prefix yet";
        // No case sets a prefix, so the marker is shown in each of them and the field ends before
        // the marker, not before the name.
        EXPECT_EQ(p->bundleIdentifier()->left() + p->bundleIdentifier()->width(), p->reqIcon()->left() - 12);
    }
    // A longer name takes more room.
    SingleFileOptionsPage* shortName = page();
    // The width is copied to a number before page() is called again, because that call makes a new
    // document and a new page.
    const int shortWidth = shortName->appName()->width();
    SingleFileOptionsPage* longName = page([&](kestrixDocument& d) {
        d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::singleFile, made("AVeryLongToolNameIndeed"));
    });
    EXPECT_GT(longName->appName()->width(), shortWidth);
}

TEST_F(SingleFileOptionsTest, AFillListsTheDictionariesOfTheStoredArray)
{
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) {
        Ref<kx::ns::Dictionary> noPath = kx::ns::Dictionary::makeMutable();
        // The array mixes a proper entry, a string, a dictionary without a path and another entry,
        // to show which of them become rows.
        storeArray(d, {entry("libA.dylib"), kx::ns::String::make("not an entry"), noPath, entry("Frameworks")});
        d.singleFileOptions()->setIdentifierPrefix("com.example");
    });
    // Four elements give three rows: the string is skipped, and the dictionary without a path
    // shows as an empty cell. A row number is therefore not an array index; row 1 belongs to
    // element 2, and row 2 to element 3.
    EXPECT_EQ(rows(*p), (QStringList{"libA.dylib", "", "Frameworks"}));
    // The second column holds a single space, not an empty text.
    EXPECT_EQ(p->relativePathList()->cell(0, 1), " ");
    EXPECT_EQ(p->bundleIdentifier()->text(), "com.example");
    EXPECT_FALSE(p->reqIcon()->visible());

    // Removing a row leaves the element that is no entry where it is.
    p->relativePathList()->setListIndex(0);
    p->relativePathList()->removeSelectedRows();
    EXPECT_EQ(storedPaths(), (QStringList{"<other>", "<none>", "Frameworks"}));
    EXPECT_EQ(document->needsSaving(), 1);

    // A refill after the array went away shows an empty list.
    section().setAdditionalItemsToCodesign(nullptr);
    // Taking the array away counts as a change of the document, so the mark is cleared first. What
    // follows then shows whether the refill itself writes something.
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(p->relativePathList()->rowCount(), 0);
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(SingleFileOptionsTest, TheAddButtonCreatesTheArrayAndAddsAPathOnce)
{
    SingleFileOptionsPage* p = page();
    // A new document has no array. Showing the page must not create one, as that would change a
    // document that was only looked at; the first add does it.
    EXPECT_EQ(stored(), nullptr);
    p->addButton()->Push();
    EXPECT_EQ(storedPaths(), QStringList{"$(bundleName) Libs"});
    EXPECT_EQ(rows(*p), QStringList{"$(bundleName) Libs"});
    EXPECT_EQ(document->needsSaving(), 1);

    // Leaving the cell without typing writes nothing more.
    document->setNeedsSaving(0);
    p->relativePathList()->Event_CellAction(0, 0);
    EXPECT_EQ(document->needsSaving(), 0);

    // The same path again (letter case ignored) adds nothing.
    p->addButton()->Push();
    // The text differs from the stored path only in letter case. The path that came first keeps
    // its spelling, and since nothing was added the document stays clean.
    p->addToCodesigning("$(BUNDLENAME) libs", false);
    EXPECT_EQ(storedPaths(), QStringList{"$(bundleName) Libs"});
    EXPECT_EQ(p->relativePathList()->rowCount(), 1);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(p->addButton()->helpTag(), "Add a file or folder to sign with the executable");
}

TEST_F(SingleFileOptionsTest, DroppedItemsAreAddedByName)
{
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) { storeArray(d, {entry("libA.dylib")}); });
    const kx::FileItem library = made("libB.dylib");
    const kx::FileItem folder = made("Plugins", true);
    // Three items are dropped but only two are added: "LIBA.DYLIB" counts as the stored
    // "libA.dylib". The new ones follow the existing row in the order of the drag, each under its
    // bare name and not its full path.
    kx::ui::DragItem drag = dragOf({library, folder, made("LIBA.DYLIB")});
    p->relativePathList_DropObject(drag, 0);
    EXPECT_EQ(storedPaths(), (QStringList{"libA.dylib", "libB.dylib", "Plugins"}));
    EXPECT_EQ(rows(*p), (QStringList{"libA.dylib", "libB.dylib", "Plugins"}));
    EXPECT_EQ(document->needsSaving(), 1);

    // Text adds nothing.
    document->setNeedsSaving(0);
    kx::ui::DragItem text;
    text.setText("libC.dylib");
    // This drag has text but no files, so the page has nothing to take a name from, even though
    // the text looks like a file name.
    p->relativePathList_DropObject(text, 0);
    EXPECT_EQ(p->relativePathList()->rowCount(), 3);
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(SingleFileOptionsTest, AnEditedPathCellChangesItsOwnEntry)
{
    // Two entries with equal contents: each row edits its own.
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) { storeArray(d, {entry("same"), entry("same")}); });
    // Row 1 is edited because a search by content would find the entry of row 0 first. The spaces
    // around the path are stored as typed.
    editCell(*p, 1, " $(bundleName) Libs ");
    EXPECT_EQ(storedPaths(), (QStringList{"same", " $(bundleName) Libs "}));
    EXPECT_EQ(document->needsSaving(), 1);
    // The commit clears the flag, so leaving the cell again later does not write a second time.
    EXPECT_FALSE(p->cellTextChanged);

    // Blank text removes the path key from the entry but not the entry from the array, so the
    // other rows keep their places.
    editCell(*p, 0, "  ");
    EXPECT_EQ(storedPaths(), (QStringList{"<none>", " $(bundleName) Libs "})) << "the row and its entry stay";
    EXPECT_EQ(p->relativePathList()->rowCount(), 2);

    // A commit outside the rows writes nothing.
    document->setNeedsSaving(0);
    // The flag is raised for a real row, and then the commit names row 5 of a list that has two.
    // Nothing is written, yet the flag is cleared, so it can't carry over to the next commit.
    p->relativePathList()->Event_CellTextChange(0, 0);
    p->relativePathList()->Event_CellAction(5, 0);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(p->cellTextChanged);
}

TEST_F(SingleFileOptionsTest, RemovingARowGoesThroughThePopover)
{
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) { storeArray(d, {entry("same"), entry("libB.dylib"), entry("same")}); });
    TWListboxAquaContentList* list = p->relativePathList();
    // Holding a reference keeps the object alive after its removal. Its address therefore can't be
    // given to a new object, and the identity check further down stays meaningful.
    Ref<kx::ns::Object> last = stored()->objectAtIndex(2);

    // Cancel removes nothing and clears the highlight.
    list->askToRemoveRow(2);
    ASSERT_NE(p->confirmPopover(), nullptr);
    EXPECT_EQ(p->confirmPopover()->message(), "Are you sure you wish to remove \"same\"?");
    EXPECT_EQ(p->confirmPopover()->explaination(),
              "The files and folders at these paths will no longer be code signed or automatically included in "
              "archives. This operation cannot be undone.");
    EXPECT_EQ(p->confirmPopover()->deleteButton()->caption(), "Remove");
    p->confirmPopover()->cancelButton()->Push();
    EXPECT_EQ(list->rowCount(), 3);
    // -1 means that no row is highlighted.
    EXPECT_EQ(list->highlightRowID(), -1);
    EXPECT_EQ(document->needsSaving(), 0);

    // Delete removes the row the popover named, also while another row is
    // selected, and its own entry, not the first one that looks like it.
    list->setListIndex(0);
    list->askToRemoveRow(2);
    p->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(rows(*p), (QStringList{"same", "libB.dylib"}));
    EXPECT_EQ(storedPaths(), (QStringList{"same", "libB.dylib"}));
    // The entry left in row 0 equals the removed one in content, so only a search by identity
    // proves which of the two is gone.
    EXPECT_EQ(stored()->indexOfObjectIdenticalTo(last.get()), kx::ns::kNotFound);
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_EQ(list->highlightRowID(), -1);

    // The last entries gone, the section keeps an empty array.
    list->askToRemoveRow(1);
    p->confirmPopover()->deleteButton()->Push();
    list->askToRemoveRow(0);
    p->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(list->rowCount(), 0);
    // The array has to remain, though empty; the pointer is checked before its count is read.
    ASSERT_NE(stored(), nullptr);
    EXPECT_EQ(stored()->count(), 0u);
}

TEST_F(SingleFileOptionsTest, CutRemovesAtOnceWhileCopyAndPasteDoNothing)
{
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) { storeArray(d, {entry("libA.dylib"), entry("libB.dylib")}); });
    TWListboxAquaContentList* list = p->relativePathList();
    // A known text on the clipboard shows whether one of the three commands writes to it; Cut too
    // must leave it alone.
    QGuiApplication::clipboard()->setText("untouched");
    list->setListIndex(0);
    for (const char* name : {"EditCopy", "EditPaste"}) {
        auto item = kx::ui::MenuItem::create();
        // The list tells the commands apart by the name of the menu item, so the name is all that
        // this item needs.
        item->setName(QString::fromLatin1(name));
        list->menuAction(*item);
    }
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(document->needsSaving(), 0);

    auto cut = kx::ui::MenuItem::create();
    cut->setName("EditCut");
    list->menuAction(*cut);
    EXPECT_EQ(rows(*p), QStringList{"libB.dylib"});
    EXPECT_EQ(storedPaths(), QStringList{"libB.dylib"});
    EXPECT_EQ(document->needsSaving(), 1);
    // This page is new and has asked nothing yet, so a null popover proves that Cut removed the
    // row without asking.
    EXPECT_EQ(p->confirmPopover(), nullptr) << "no popover";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
}

TEST_F(SingleFileOptionsTest, TheHelpButtonOpensTheConsoleApplicationsAnchor)
{
    SingleFileOptionsPage* p = page();
    // The test keeps its own pointer to the bridge, so the recorded anchors can still be read
    // after the bridge has been replaced.
    auto services = std::make_shared<HelpServices>();
    AppKit::registerServices(services);
    p->PushButton1()->Push();
    // The usual bridge is put back straight after the push and before the checks, so tests that
    // run later don't get the recording one.
    AppKit::registerGuiServices();
    EXPECT_EQ(services->help->opened, QStringList{"wrappingConsoleApps"});
    EXPECT_EQ(p->PushButton1()->caption(), "Console Application signing help");
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(SingleFileOptionsTest, TheExpandedAndCollapsedPage)
{
    // An executable script, so the title names an executable's type.
    const kx::FileItem tool = made("my_tool");
    {
        QFile script(tool.nativePath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        // The script is written and closed before the source is built from it, so that its content
        // is on disk when its type is determined.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    SingleFileOptionsPage* p = page([&](kestrixDocument& d) {
        d.sourceApp = std::make_shared<FileSource>(DocumentSourceApplication::singleFile, tool);
        d.singleFileOptions()->setIdentifierPrefix("com.example");
        storeArray(d, {entry("$(bundleName) Libs"), entry("libcrypto.3.dylib")});
    });
    EXPECT_EQ(p->identifier, "singleFileOptions");
    EXPECT_EQ(p->height(), 348);
    // The help button stays centred.
    EXPECT_EQ(p->PushButton1()->left(), (p->width() - p->PushButton1()->width()) / 2);
    run(400);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-single-file"))));

    p->setCollapsed(true);
    run(400);
    EXPECT_EQ(p->height(), 44);
    // The qualified name calls the base control's own visible(), whatever a derived class may
    // define under that name.
    EXPECT_FALSE(p->libraries()->kx::ui::Control::visible());
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-single-file-collapsed"))));
    // Filling, collapsing and drawing the page must all leave the document unmarked; only an edit
    // may ask for saving.
    EXPECT_EQ(document->needsSaving(), 0);
}

} // namespace
} // namespace kxtest

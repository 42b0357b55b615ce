// The Add Files and Modify Files tabs: drops, the open panels' callbacks, the
// typed modification path, the one help book of the application and the
// symbol image window.
#include "tests/app/pages/bundlemods/BundleModsFixture.h"

#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleModificationRow.h"

#include "app/controls/small/NSOpenPanel.h"
#include "app/controls/wrappers/TWPopupMenu.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/system/Workspace.h"
#include "platform/ui/controls/Label.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using kxtest::BundleModsTest;

class BundleModsFilesTest : public BundleModsTest {
protected:
    // The same name gives the same path each time, so a test may call this again in its expected
    // list instead of keeping the string.
    QString outside(const QString& name) { return touch(QDir::home().filePath(QStringLiteral("files/") + name)); }
    QString inPackage(const QString& name) { return touch(packagePath() + QLatin1Char('/') + name); }
    // Reads the document's side of the Modify Files tab. An empty string in the result can be a
    // real entry: it is how the application itself is stored.
    static QStringList entryPaths(kestrixDocument& document)
    {
        QStringList paths;
        auto list = document.bundleModifications;
        for (std::uint64_t index = 0; index < list->count(); ++index)
            paths << Foundation::NSMutableDictionary::fromVariant(list->objectAtIndex(std::int64_t(index)))
                         ->value(QStringLiteral("path"))
                         .toString();
        return paths;
    }
    // Reads the paths from the rows on screen. Compared with storedPaths it shows that list and
    // document hold the same items in the same order.
    static QStringList rowPaths(cGroupBundleMods2& page)
    {
        QStringList paths;
        for (std::int64_t index = 0; index < page.bundleAdditions()->count; ++index)
            paths << dynamic_cast<bundleAdditionsRow3*>(page.bundleAdditions()->item(index))->item()->path();
        return paths;
    }
    // Opens tab 1 on a document with a package but no additions, which is why the notice for an
    // empty list must be showing. The tests for modifications open tab 2 instead.
    cGroupBundleMods2& addFilesTab()
    {
        cGroupBundleMods2& page = openPage(packaged(), 1);
        EXPECT_TRUE(page.bundleAdditionsNotice()->visible());
        return page;
    }
    // Answers the help book question with the button of that caption.
    void answerBook(const char* caption) { interaction().pressCaption(QString::fromLatin1(caption)); }
};

TEST_F(BundleModsFilesTest, DroppedFilesBecomeItemsInDropOrderStoredByNameOnlyDirectlyInThePackage)
{
    cGroupBundleMods2& page = addFilesTab();
    const QString one = outside(QStringLiteral("one.txt"));
    const QString two = outside(QStringLiteral("two.txt"));
    const QString three = outside(QStringLiteral("three.txt"));
    const QString local = inPackage(QStringLiteral("Local.png"));
    // Not directly inside: a sibling whose name begins with the package's,
    // and a sub-folder of the package.
    const QString sibling = touch(packagePath() + QStringLiteral(" old/Other.png"));
    // Lies inside the package but one folder down. A bare name could not lead back to it, so it
    // must keep its full path.
    const QString deeper = inPackage(QStringLiteral("profiles/Deep.png"));
    kx::ui::DragItem files = drag({one, two, three, local, sibling, deeper});
    page.bundleAdditions_dropObject(files, kx::ui::DragItem::ActionCopy);
    // Of the six only Local.png shrinks to its name. The sibling folder's path starts with the
    // same characters as the package's, so a plain comparison of beginnings would wrongly shorten
    // it too.
    EXPECT_EQ(storedPaths(*doc), (QStringList{one, two, three, QStringLiteral("Local.png"), sibling, deeper}));
    EXPECT_EQ(rowPaths(page), storedPaths(*doc));
    auto contents = doc->bundleContents();
    for (std::uint64_t index = 0; index < contents->count(); ++index) {
        SCOPED_TRACE(contents->item(index)->path().toStdString());
        EXPECT_EQ(contents->item(index)->destination(), 0);
        // Index 3 is Local.png, the only item stored by name, and the only one that carries option
        // 4.
        EXPECT_EQ(contents->item(index)->options(), index == 3 ? 4u : 0u);
    }
    // The bare name must still resolve against the package to the very file that was dropped.
    EXPECT_EQ(contents->item(3)->file().nativePath(), local) << "the stored name names the dropped file";
    EXPECT_FALSE(page.bundleAdditionsNotice()->visible());
    EXPECT_NE(doc->needsSaving(), 0);

    // Dropped again, nothing is listed twice (letter case ignored).
    kx::ui::DragItem again = drag({one, local});
    page.bundleAdditions_dropObject(again, kx::ui::DragItem::ActionCopy);
    // The same file with its name in capitals, and through the single-file call instead of a drop.
    // The count has to stay at 6 on both roads.
    page.addFileIntoBundle(kx::FileItem(packagePath() + QStringLiteral("/LOCAL.png")));
    EXPECT_EQ(doc->bundleContents()->count(), 6u);
}

TEST_F(BundleModsFilesTest, RemovingTheLastRowShowsTheNoticeAndCollapsingMarks)
{
    cGroupBundleMods2& page = addFilesTab();
    kx::ui::DragItem files = drag({outside(QStringLiteral("a.txt")), outside(QStringLiteral("b.txt"))});
    page.bundleAdditions_dropObject(files, kx::ui::DragItem::ActionCopy);
    // Adding the files has marked the document already. The mark is cleared so that the one
    // checked next can only come from the collapse.
    doc->setNeedsSaving(0);
    page.bundleAdditions_itemCollapsedChanged(*page.bundleAdditions()->item(0));
    EXPECT_NE(doc->needsSaving(), 0);
    // Rows go from the end, so index 0 stays valid for the second removal. With one row left the
    // notice must still be hidden.
    page.bundleAdditions()->remove(page.bundleAdditions()->item(1), true);
    EXPECT_FALSE(page.bundleAdditionsNotice()->visible());
    page.bundleAdditions()->remove(page.bundleAdditions()->item(0), true);
    EXPECT_TRUE(page.bundleAdditionsNotice()->visible());
}

TEST_F(BundleModsFilesTest, TheOneHelpBookIsAskedAboutBeforeItIsReplaced)
{
    cGroupBundleMods2& page = addFilesTab();
    const QString first = touch(QDir::home().filePath(QStringLiteral("books/First.help/")));
    const QString second = touch(QDir::home().filePath(QStringLiteral("books/Second.help/")));
    const QString built = touch(packagePath() + QStringLiteral("/Built.help/"));

    // None yet: added without a question, hard-linked when debugging.
    kx::ui::DragItem book = drag({first, outside(QStringLiteral("plain.txt"))});
    page.bundleAdditions_dropObject(book, kx::ui::DragItem::ActionCopy);
    EXPECT_EQ(storedPaths(*doc), (QStringList{first, outside(QStringLiteral("plain.txt"))}));
    // 64 without 4: the book lies outside the package, so its full path is stored.
    EXPECT_EQ(doc->bundleContents()->item(0)->options(), 64u);
    EXPECT_TRUE(interaction().dialogs().isEmpty());

    // Cancel and Show Book change nothing; Show Book reveals the old book.
    answerBook("Cancel");
    EXPECT_FALSE(page.addHelpBookToBundle(kx::FileItem(second)));
    answerBook("Show Book");
    EXPECT_FALSE(page.addHelpBookToBundle(kx::FileItem(second)));
    ASSERT_EQ(interaction().dialogs().size(), 2);
    EXPECT_EQ(interaction().dialogs()[0].message,
              QStringLiteral("Are you sure you want to replace the current help book \"First.help\" with \"Second.help\"?"));
    // Still the first book and the plain file: a refused replacement neither removes the old book
    // nor adds the new one.
    EXPECT_EQ(storedPaths(*doc).size(), 2);

    // Replace: the old item and row go, the new one comes last.
    answerBook("Replace");
    EXPECT_TRUE(page.addHelpBookToBundle(kx::FileItem(second)));
    // Lets the removal of the old row finish, so that the rows can be compared with the document
    // below.
    run(50);
    // The old book was first and the new one is last, so the replacement is a removal followed by
    // an append and not a swap in place.
    EXPECT_EQ(storedPaths(*doc), (QStringList{outside(QStringLiteral("plain.txt")), second}));
    EXPECT_EQ(rowPaths(page), storedPaths(*doc));
    EXPECT_TRUE(QFileInfo::exists(first)) << "nothing is deleted from disk";

    // A book in the package by the same name as the stored one: no question.
    answerBook("Replace");
    EXPECT_TRUE(page.addHelpBookToBundle(kx::FileItem(built)));
    EXPECT_EQ(doc->bundleContents()->item(1)->path(), QStringLiteral("Built.help"));
    // 68 = 64 + 4: the help book option together with the one for an item stored by its bare name,
    // because this book lies directly in the package.
    EXPECT_EQ(doc->bundleContents()->item(1)->options(), 68u);
    const int asked = interaction().dialogs().size();
    // The book is already the current one, so there is nothing to replace. The call returns false,
    // and the count of dialogs taken before it shows that no question was put.
    EXPECT_FALSE(page.addHelpBookToBundle(kx::FileItem(built)));
    EXPECT_EQ(interaction().dialogs().size(), asked);
}

TEST_F(BundleModsFilesTest, ChosenImportsTakeTheHelpBookRoadOrTheFileRoad)
{
    cGroupBundleMods2& page = addFilesTab();
    const QString book = touch(QDir::home().filePath(QStringLiteral("books/Guide.help/")));
    const QString file = outside(QStringLiteral("notes.txt"));
    // A plain file and a book in one choice, so a single import has to send each item down its own
    // road and still keep the order.
    interaction().choose({file, book});
    // Choosing the row raises the menu's change.
    page.addToBundle()->setSelectedRowIndex(1);
    run(50);
    EXPECT_EQ(storedPaths(*doc), (QStringList{file, book}));
    // The 64 shows that the second item went through the help book road, since a plain file from
    // outside gets 0.
    EXPECT_EQ(doc->bundleContents()->item(1)->options(), 64u);
    doc->setNeedsSaving(0);
    page.selectedFilesToImport({}, nullptr);
    EXPECT_NE(doc->needsSaving(), 0) << "an empty choice still marks the document";
}

TEST_F(BundleModsFilesTest, TheSymbolImageWindowHandsItsImageToTheList)
{
    cGroupBundleMods2& page = addFilesTab();
    // Nothing is registered for the symbol image window yet, so choosing the row must leave the
    // list alone and not fail.
    page.addToBundle()->setSelectedRowIndex(2);
    EXPECT_EQ(doc->bundleContents()->count(), 0u) << "without a registered window only a log line";

    const QString saved = outside(QStringLiteral("star.png"));
    int sheets = 0;
    WindowRegistry::instance().symbolImage.sheetFor = [&](kx::ui::Window& parent,
                                                          std::function<std::shared_ptr<kestrixDocument>()> document,
                                                          std::function<void(const kx::FileItem&)> done) {
        ++sheets;
        EXPECT_EQ(&parent, static_cast<kx::ui::Window*>(editor.get()));
        EXPECT_EQ(document(), doc) << "the sheet writes into the page's document";
        done(kx::FileItem(saved));
    };
    // The handler is called directly, without choosing the row again. One sheet and one stored
    // path show that it ran once.
    page.addToBundle_Change();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(storedPaths(*doc), QStringList{saved});
}

TEST_F(BundleModsFilesTest, TheModifyMenuOffersTheApplicationOnlyWhileItExistsAndNeverTwice)
{
    cGroupBundleMods2& page = openPage(packaged(), 2);
    TWPopupMenu& menu = *page.bundleModificationsAdd();
    // The mouse press is what brings the menu up to date, so it has to come before each look at
    // the rows.
    page.bundleModificationsAdd_MouseDown(0, 0);
    EXPECT_EQ(menu.RowCount(), 2);
    EXPECT_EQ(menu.RowTagAt(1).toString(), QStringLiteral("man"));
    useApplication();
    // Pressing three times shows that the application's rows are added once: the menu goes from 2
    // rows to 4 and stays there.
    for (int times = 0; times < 3; ++times)
        page.bundleModificationsAdd_MouseDown(0, 0);
    ASSERT_EQ(menu.RowCount(), 4);
    EXPECT_EQ(menu.RowValueAt(3), QStringLiteral("Select from Source Application..."));
    EXPECT_EQ(menu.RowTagAt(3).toString(), QStringLiteral("sfsa"));
}

TEST_F(BundleModsFilesTest, TypedPathsAreStoredAsTypedAndBlankOnesDropped)
{
    cGroupBundleMods2& page = openPage(packaged(), 2);
    const auto type = [&](const QString& text, bool add) {
        // The handler is set up before the row is chosen, because the modal window opens during
        // that choice and has to be answered from inside it.
        interaction().whenModal([text, add](QWidget* window) {
            auto* field = window->findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            field->setText(text);
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (button->text() == (add ? QStringLiteral("Add") : QStringLiteral("Cancel")) && button->isVisible()) {
                    button->click();
                    // Leaves after the click. Coming out of the loop means that no visible button
                    // had the caption, which is reported as a failure.
                    return;
                }
            }
            ADD_FAILURE() << "no button";
        });
        // Row 0 is chosen first so that choosing row 1 is a change each time, even when the
        // previous call left it selected.
        page.bundleModificationsAdd()->setSelectedRowIndex(0);
        page.bundleModificationsAdd()->setSelectedRowIndex(1);
        run(50);
    };
    type(QStringLiteral("   "), true);
    type(QStringLiteral("/Contents/Cancelled"), false);
    // Checked after both calls: blanks confirmed with Add and a real path that was cancelled must
    // each leave no entry.
    EXPECT_TRUE(entryPaths(*doc).isEmpty());
    EXPECT_TRUE(page.bundleModificationsListNotice()->visible());
    type(QStringLiteral(" /Contents/Info.plist"), true);
    // The leading blank is kept. Blanks matter only in deciding whether anything was typed, not in
    // what is stored.
    EXPECT_EQ(entryPaths(*doc), QStringList{QStringLiteral(" /Contents/Info.plist")});
    EXPECT_EQ(page.bundleModificationsList()->count, 1);
    EXPECT_FALSE(page.bundleModificationsListNotice()->visible());
}

TEST_F(BundleModsFilesTest, ChosenItemsBecomeEntriesCutToTheApplicationAndOutsideOnesAreRefused)
{
    cGroupBundleMods2& page = openPage(packaged(), 2);
    useApplication();
    const QString app = QDir::home().filePath(QStringLiteral("x/Sample.app"));
    // The folder's name begins with the application's, so its path passes a plain comparison of
    // beginnings although it lies outside. It is the one item to be refused.
    const QString beside = touch(QDir::home().filePath(QStringLiteral("x/Sample.app copy/Info.plist")));
    interaction().choose({app + QStringLiteral("/Contents/Info.plist"), app, beside,
                          app + QStringLiteral("/Contents/Resources/fr.lproj"), app + QStringLiteral("/Contents/Info.plist")});
    // The application is in place by now, so this press adds the row at index 3 that is chosen
    // below.
    page.bundleModificationsAdd_MouseDown(0, 0);
    interaction().press(kxtest::ScriptedInteraction::Button::Action);
    doc->setNeedsSaving(0);
    page.bundleModificationsAdd()->setSelectedRowIndex(3);
    run(50);
    // Five items were chosen and four stored. The application's own path is cut to an empty
    // string, and Info.plist stands twice because this list, unlike the additions, keeps
    // duplicates.
    EXPECT_EQ(entryPaths(*doc), (QStringList{QStringLiteral("/Contents/Info.plist"), QString(),
                                            QStringLiteral("/Contents/Resources/fr.lproj"),
                                            QStringLiteral("/Contents/Info.plist")}));
    EXPECT_EQ(page.bundleModificationsList()->count, 4);
    EXPECT_NE(doc->needsSaving(), 0);
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_TRUE(interaction().dialogs().last().message.contains(
        QStringLiteral("Some items are not inside the application and were not added.")));
    // The refused path is named in full in the explanation, so the user can see which of the
    // chosen items was left out.
    EXPECT_TRUE(interaction().dialogs().last().explanation.contains(QStringLiteral("• ") + beside));

}

} // namespace

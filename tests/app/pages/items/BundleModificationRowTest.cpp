// The Modify Files row on entries of a real document's modification list in
// a document window's stack: binding (no write, no mark), the option table,
// a stored value no row carries, the path split, the icon and Show in Finder
// with and without a source application, the context menu, removing exactly
// its own entry among equal ones, and the partial picture by the
// differentiate-without-colour option.
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/PageFixture.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/pages/items/bundleModificationRow.h"

#include "shared/kit/NSMutableArray.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"

#include <QFile>
#include <QTest>

namespace {

// A row is bound to a dictionary that the document's list also holds, so the tests change the row
// and read the result through the dictionary they kept. The list is replaced for each test, and
// rows are added to the window's stack by row().
class BundleModificationRowTest : public kxtest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        document->bundleModifications = Foundation::NSMutableArray::createWithCapacity(4);
    }
    // The option is stored in user defaults and not in the fixture, so it is switched off after
    // every test, also after one that never touched it.
    void TearDown() override
    {
        differentiate(false);
        PageTest::TearDown();
    }
    // Writing the default alone does not reach the theme; the refresh makes it take up the new
    // value for pictures chosen from then on.
    static void differentiate(bool on)
    {
        auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
        access->setObject(kx::ns::Number::withBool(on), QStringLiteral("differentiateWithoutColor"));
        kx::ui::Theme::instance().refresh();
    }
    // A new entry in the document's list; options < 0: none stored.
    std::shared_ptr<Foundation::NSMutableDictionary> entry(const QString& path, qint64 options = -1)
    {
        auto made = Foundation::NSMutableDictionary::createWithCapacity(2);
        made->value(QStringLiteral("path"), kx::ns::String::make(path).get());
        // A negative value leaves the key out altogether, which is not the same as a stored 0.
        if (options >= 0)
            made->value(QStringLiteral("options"), kx::ns::Number::withInteger(options).get());
        // The list gets the underlying dictionary and the caller its wrapper. Both see the same
        // contents, so what a row writes can be read from the returned object.
        document->bundleModifications->addObject(made->Handle());
        return made;
    }
    // The page's way: appended (the popup opens), then bound.
    bundleModificationRow* row(const std::shared_ptr<Foundation::NSMutableDictionary>& bound)
    {
        auto* made = add(new bundleModificationRow());
        // The mark is cleared between appending and binding, so a needsSaving() of 1 right after
        // this helper could only come from the binding.
        document->setNeedsSaving(0);
        made->dataDictionary(bound);
        return made;
    }
    // The menu runs within this click, so the choice has to be set with pick() or dismissMenu()
    // beforehand.
    void contextClick(bundleModificationRow& target)
    {
        const QPoint at(200, 38);
        QTest::mousePress(target.widget(), Qt::RightButton, {}, at);
        QTest::mouseRelease(target.widget(), Qt::RightButton, {}, at);
    }
    static QImage rowPicture(TWPopupMenu& popup, int row) { return popup.rowImage(row).pixmap(12, 12).toImage(); }
};

TEST_F(BundleModificationRowTest, EachRowStoresItsValueAndBindingWritesNothing)
{
    // Rows 1, 5 and 9 are left out of the table. The stored values are not in the order of the
    // rows, so a row number must never be taken for a value.
    const struct {
        int row;
        qint64 stored;
        const char* caption;
    } rows[] = {{0, 0, "Process normally"},  {2, 128, "Inherited Entitlements"}, {3, 8, "Main Entitlements"},
                {4, 32, "Do not code sign"},  {6, 256, "Delete MAS && Web"},      {7, 1024, "Delete for Web"},
                {8, 512, "Delete for MAS"},   {10, 2048, "Ignore this item"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.caption);
        // Row 0 starts from a stored 8, which selects row 3, so that choosing row 0 is a real
        // change. From an entry without options it would be selected already and the choice would
        // prove nothing.
        auto bound = entry(QStringLiteral("/Contents/Info.plist"), r.stored == 0 ? 8 : -1);
        bundleModificationRow* made = row(bound);
        EXPECT_EQ(document->needsSaving(), 0) << "binding marks nothing";
        EXPECT_EQ(made->actionMenu()->RowValueAt(r.row), QString::fromUtf8(r.caption));
        made->actionMenu()->setSelectedRowIndex(r.row);
        EXPECT_EQ(bound->value(QStringLiteral("options")).toInt64(), r.stored);
        // Reading the number alone would not tell a written 0 from a missing key.
        EXPECT_TRUE(bound->hasKey(QStringLiteral("options"))) << "0 is stored too";
        EXPECT_EQ(document->needsSaving(), 1);

        // Bound again by another row: the stored value selects its row, unmarked.
        document->setNeedsSaving(0);
        bundleModificationRow* again = row(bound);
        EXPECT_EQ(again->actionMenu()->selectedRowIndex(), r.row);
        EXPECT_EQ(document->needsSaving(), 0);
    }
}

TEST_F(BundleModificationRowTest, ANewEntryOrAnUnknownValueShowsProcessNormallyAndKeepsTheValue)
{
    auto fresh = entry(QStringLiteral("/Contents/MacOS/Sample"));
    // 4 belongs to no row in the table above. The row falls back to the first choice on screen but
    // must not write it back, or opening the window would lose the stored value.
    auto unknown = entry(QStringLiteral("/Contents/Resources/x.png"), 4);
    bundleModificationRow* first = row(fresh);
    bundleModificationRow* second = row(unknown);
    EXPECT_EQ(first->actionMenu()->selectedRowIndex(), 0);
    EXPECT_FALSE(fresh->hasKey(QStringLiteral("options")));
    EXPECT_EQ(second->actionMenu()->selectedRowIndex(), 0);
    EXPECT_EQ(unknown->value(QStringLiteral("options")).toInt64(), 4);
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(BundleModificationRowTest, PathSplitsIntoNameAndLocation)
{
    // The cut comes after the last slash, which stays with the location: "/Contents/Info.plist"
    // gives "/Contents/" and "Info.plist". Without a slash it is all name, with a trailing one all
    // location.
    const struct {
        QString path, name, location;
    } rows[] = {{"/Contents/Info.plist", "Info.plist", "/Contents/"},
                {"Info.plist", "Info.plist", ""},
                {"/Contents/Resources/", "", "/Contents/Resources/"},
                {"", "", ""}};
    for (const auto& r : rows) {
        bundleModificationRow* made = row(entry(r.path));
        EXPECT_EQ(made->fileName()->text(), r.name) << r.path.toStdString();
        EXPECT_EQ(made->filePath()->text(), r.location) << r.path.toStdString();
        EXPECT_EQ(made->path, r.path);
    }
}

TEST_F(BundleModificationRowTest, WithoutASourceTheTypeIconAndNoRevealThenTheNotificationBringsThemBack)
{
    kxtest::WorkspaceRecord record(m_sandbox);
    bundleModificationRow* made = row(entry(QStringLiteral("/Contents/Info.plist"), 32));
    EXPECT_TRUE(made->fullPath().isEmpty());
    EXPECT_FALSE(made->showInFinder()->visible());
    EXPECT_TRUE(made->fileIcon()->image()) << "the type's icon";
    // Push() works without a mouse, so it reaches the hidden button too; with no full path nothing
    // may be revealed.
    made->showInFinder()->Push();
    EXPECT_TRUE(record.actions().isEmpty());
    interaction().pick(QStringLiteral("Delete Modification"));
    contextClick(*made);
    // The popover proves that the removal was picked. It is cancelled because the same row is
    // needed further on.
    ASSERT_NE(made->confirmPopover(), nullptr) << "the menu offered only the removal";
    made->confirmPopover()->cancelButton()->Push();

    ASSERT_TRUE(useSourceApp());
    // The row is not bound again: the notification alone has to make it work out its path and show
    // the button.
    twNotificationCenter::send(QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet"));
    run(20);
    // The entry's path begins with a slash, so it is joined to the application's path without
    // another one.
    const QString full = document->sourceApp->file().nativePath() + QStringLiteral("/Contents/Info.plist");
    EXPECT_EQ(made->fullPath(), full);
    EXPECT_TRUE(made->showInFinder()->visible());
    screenshot(host->widget(), QStringLiteral("bundleModificationRow"));

    interaction().pick(QStringLiteral("Show In Finder"));
    contextClick(*made);
    EXPECT_FALSE(made->highlighted());
    ASSERT_EQ(record.actions().size(), 1);
    EXPECT_EQ(record.actions().first().action, QStringLiteral("reveal"));
    EXPECT_EQ(record.actions().first().arguments, QStringList{full});
    // A menu closed without a choice must leave the record at the one reveal from before.
    interaction().dismissMenu();
    contextClick(*made);
    EXPECT_EQ(record.actions().size(), 1);
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(BundleModificationRowTest, RemovingTakesExactlyItsOwnEntry)
{
    auto first = entry(QStringLiteral("/Contents/Info.plist"), 32);
    // Same path and same options as the first entry, so a search by content would find the first
    // one and remove the wrong entry.
    auto second = entry(QStringLiteral("/Contents/Info.plist"), 32);
    bundleModificationRow* kept = row(first);
    bundleModificationRow* removed = row(second);
    ASSERT_EQ(stack->count, 2);

    removed->confirmDelete();
    TWConfirmDeletePopover* asking = removed->confirmPopover();
    ASSERT_NE(asking, nullptr);
    EXPECT_TRUE(removed->highlighted());
    EXPECT_EQ(asking->message(), QStringLiteral("You sure you wish to remove the modification for \"Info.plist\"?"));
    EXPECT_EQ(asking->explaination(), QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(asking->deleteButton()->caption(), QStringLiteral("Remove Modification"));
    asking->cancelButton()->Push();
    EXPECT_FALSE(removed->highlighted());
    EXPECT_EQ(document->bundleModifications->count(), 2u);

    removed->confirmDelete();
    removed->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(document->bundleModifications->count(), 1u);
    // Handles are compared because the contents of the two entries cannot tell them apart.
    EXPECT_EQ(document->bundleModifications->nativeArray()->objectAtIndex(0).get(), first->Handle()) << "its own, not the equal first";
    EXPECT_EQ(document->needsSaving(), 1);
    // The list changes at once, while the row leaves the stack only after the event loop has run.
    run(20);
    settle();
    ASSERT_EQ(stack->count, 1);
    EXPECT_EQ(stack->item(0), kept);

    // An entry no longer in the list: nothing removed, nothing marked, the row stays.
    document->bundleModifications->removeObjectAtIndex(0);
    // The entry was taken out behind the row's back, and the mark from the first removal is
    // cleared so that a new one would show.
    document->setNeedsSaving(0);
    kept->confirmDelete();
    kept->confirmPopover()->deleteButton()->Push();
    run(20);
    EXPECT_EQ(stack->count, 1);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(kept->highlighted());
}

TEST_F(BundleModificationRowTest, ThePartialPictureFollowsTheOptionAtEachOpening)
{
    // This row's popup opens before the option is switched on and the next one's after it, so the
    // two can be compared side by side.
    bundleModificationRow* plain = row(entry(QStringLiteral("/a"), 32));
    differentiate(true);
    bundleModificationRow* flat = row(entry(QStringLiteral("/b"), 2048));
    // The expected picture goes through a popup of its own, so it is scaled and drawn the same way
    // as those in the rows and can be compared pixel by pixel.
    TWPopupMenu probe;
    probe.AddRow(QStringLiteral("x"));
    Tarnkit::rowNSImage(probe, 0, kx::ns::handleOf(AppKit::NSImage_withName(QStringLiteral("NSStatusPartiallyAvailableFlat"))));
    const QImage expectedFlat = rowPicture(probe, 0);
    EXPECT_EQ(rowPicture(*flat->actionMenu(), 4), expectedFlat);
    EXPECT_EQ(rowPicture(*flat->actionMenu(), 10), expectedFlat);
    // The row opened earlier keeps the picture it was given then; a change of the option does not
    // reach back to it.
    EXPECT_NE(rowPicture(*plain->actionMenu(), 4), expectedFlat);
    EXPECT_EQ(rowPicture(*plain->actionMenu(), 4), rowPicture(*plain->actionMenu(), 10));
    EXPECT_EQ(rowPicture(*plain->actionMenu(), 6), rowPicture(*flat->actionMenu(), 8)) << "one delete picture for all";
    // Two empty images would be equal as well, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(rowPicture(*plain->actionMenu(), 6).isNull());
    // Goes through all eleven rows, including those without a tag, which count as -1 here. The
    // menu and tagOfRow() have to agree, since selecting by value and storing by row depend on the
    // same table.
    for (int r = 0; r < 11; ++r)
        EXPECT_EQ(plain->actionMenu()->RowTagAt(r).isNil() ? -1 : plain->actionMenu()->RowTagAt(r).toInt64(),
                  bundleModificationRow::tagOfRow(r)) << r;
    screenshot(host->widget(), QStringLiteral("bundleModificationRow-flat"));
}

} // namespace

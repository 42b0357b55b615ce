// The Bundle Contents page in its window: which tab is filled when, the add
// menus per tab, the bus notifications, the notices' places, the icon grid
// built from the application's Info.plist and the added files, and a picture
// of every tab.
#include "tests/app/pages/bundlemods/BundleModsFixture.h"
#include "tests/support/Plistlib.h"

#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleIcon2.h"
#include "app/pages/items/bundleModificationRow.h"

#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/views/TWGridView.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"

#include <QTest>

namespace {

using kxtest::BundleModsTest;

// Both names are posted through twNotificationCenter by the tests below. The first makes the page
// refill the tab on show, the second carries a document and rebuilds the icon grid when that
// document is the page's own.
const QString kUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");
const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");

// An application that is only its Info.plist.
class PlistOnlyApplication : public DocumentSourceApplication {
public:
    // A null dictionary is a valid argument: info() then returns null, which is how the icon cases
    // describe an application that has no Info.plist.
    explicit PlistOnlyApplication(std::shared_ptr<Foundation::NSMutableDictionary> info) : m_info(std::move(info)) {}
    appTypeValue type() const override { return appBundle; }
    kx::FileItem file() const override { return {}; }
    kx::FileItem resourcesFolder() const override { return {}; }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override { return m_info; }
    QString identifier() override { return QStringLiteral("com.example.plist"); }
    QString name() override { return QStringLiteral("Plist"); }
    QString CPUArchitectures() const override { return {}; }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return nullptr; }

private:
    std::shared_ptr<Foundation::NSMutableDictionary> m_info;
};

// Appends straight to the document's bundle contents, so the order of calls is the order of the
// list, which matters where two files claim the same name. An open page is not told; add the items
// before the page is filled, or fill it afterwards.
void addItem(kestrixDocument& document, const QString& path, const QString& rename = {}, const QString& label = {})
{
    auto item = std::make_shared<kxdBundleItem>(nullptr, document.bundleContents());
    item->setPath(path);
    item->setRename(rename);
    item->setIconLabel(label);
    document.bundleContents()->append(item);
}

// An entry needs no more than its path to give a row in the Modify Files list.
void addModification(kestrixDocument& document, const QString& path)
{
    auto entry = Foundation::NSMutableDictionary::createWithCapacity(2);
    entry->value(QStringLiteral("path"), kx::ns::String::make(path).get());
    document.bundleModifications->addObject(entry->Handle());
}

class BundleModsPageTest : public BundleModsTest {
protected:
    // The tiles of the grid as "label|iconFileName|main|tied rename".
    static QStringList tiles(cGroupBundleMods2& page)
    {
        // Reads the grid itself and not the document, so a tile left over from an earlier fill
        // shows up as an extra text.
        QStringList out;
        for (std::int64_t index = 0; index < page.iconList()->count; ++index) {
            auto* tile = dynamic_cast<bundleIcon2*>(page.iconList()->item(index));
            // The last field is the path of the added file tied to the tile. It is empty when no
            // added file supplies that icon, so a text ending in main| is an application icon
            // known from the Info.plist alone.
            out << tile->fileName()->text() + QLatin1Char('|') + tile->iconFileName + QLatin1Char('|') +
                       (tile->isMainIcon ? QStringLiteral("main") : QStringLiteral("-")) + QLatin1Char('|') +
                       (tile->item ? tile->item->path() : QString());
        }
        return out;
    }
    // The Python literal goes through a real property list file, so numbers, arrays and
    // dictionaries reach the page with the kinds a parsed Info.plist gives them. Each call writes
    // over the same file in the home folder.
    std::shared_ptr<Foundation::NSMutableDictionary> infoFrom(const QString& python)
    {
        const QString path = QDir::home().filePath(QStringLiteral("Info.plist"));
        EXPECT_TRUE(kxtest::plistlib::write(path, python));
        return Foundation::NSMutableDictionary::createWithFile(kx::FileItem(path));
    }
};

// updatedUI is a bit mask in which tab n owns the bit 1 << n. The icons tab, bit 1, is filled on
// opening whichever tab was remembered, so opening on tab 2 gives 1 + 4 = 5.
TEST_F(BundleModsPageTest, TheRememberedTabIsFilledWithTheIconsAndEachTabOncePerDisplay)
{
    auto document = packaged([](kestrixDocument& d) {
        addItem(d, QStringLiteral("/somewhere/one.txt"));
        addItem(d, QStringLiteral("/somewhere/two.txt"));
        addModification(d, QStringLiteral("/Contents/Info.plist"));
    });
    {
        cGroupBundleMods2& page = openPage(document, 0);
        EXPECT_EQ(page.updatedUI, 1);
        EXPECT_EQ(page.identifier, QStringLiteral("bundleContents"));
        EXPECT_FALSE(page.addToBundle()->visible());
        EXPECT_FALSE(page.bundleModificationsAdd()->visible());
        EXPECT_EQ(page.bundleAdditions()->count, 0) << "the Add Files tab waits until it is chosen";
        closeWindow();
    }
    cGroupBundleMods2& page = openPage(document, 2);
    EXPECT_EQ(page.updatedUI, 5);
    EXPECT_TRUE(page.bundleModificationsAdd()->visible());
    EXPECT_FALSE(page.addToBundle()->visible());
    // The two add menus take turns in one place; showing both at once would draw one over the
    // other.
    EXPECT_EQ(page.bundleModificationsAdd()->top(), page.addToBundle()->top());
    EXPECT_EQ(page.bundleModificationsList()->count, 1);
    EXPECT_FALSE(page.bundleModificationsListNotice()->visible());

    // Chosen again, a tab is not filled again; notifications refill it.
    page.thePanel()->setValue(1);
    // Choosing tab 1 for the first time adds its bit: 5 + 2 = 7.
    EXPECT_EQ(page.updatedUI, 7);
    EXPECT_TRUE(page.addToBundle()->visible());
    EXPECT_FALSE(page.bundleModificationsAdd()->visible());
    EXPECT_EQ(page.bundleAdditions()->count, 2);
    // Leaving the tab and coming back must not fill it a second time; a repeated fill that
    // appended would show 4 rows here.
    page.thePanel()->setValue(2);
    page.thePanel()->setValue(1);
    EXPECT_EQ(page.bundleAdditions()->count, 2);
    // Three notifications in a row leave the same state as one: two rows, not a multiple of two.
    for (int times = 0; times < 3; ++times)
        twNotificationCenter::send(kUpdateList);
    run(100);
    // The mask is first cleared and then gets the bit of tab 1, which is on show. The icons tab
    // loses its bit as well, so it is filled once more when it is next chosen.
    EXPECT_EQ(page.updatedUI, 2) << "the visible tab is filled again at once, the others when chosen";
    EXPECT_EQ(page.bundleAdditions()->count, 2);
    page.thePanel()->setValue(2);
    // Tab 2 lost its bit and is filled again here. The count stays 1, so a fill has to empty the
    // list before it adds rows.
    EXPECT_EQ(page.bundleModificationsList()->count, 1);
    // The tab chosen last is kept in the page stack, outside the page, which is what lets a later
    // page open on it.
    EXPECT_EQ(editor->pageStack().lastSelectedContentsPane(), 2);
    for (int tab : {3, 4, 0}) {
        page.thePanel()->setValue(tab);
        EXPECT_FALSE(page.addToBundle()->visible()) << tab;
        EXPECT_FALSE(page.bundleModificationsAdd()->visible()) << tab;
    }
    // By now each of the five tabs has been chosen since the notification, so the bits add up to
    // 31.
    EXPECT_EQ(page.updatedUI, 2 | 4 | 8 | 16 | 1);
    EXPECT_EQ(document->needsSaving(), 0) << "filling marks nothing";
}

TEST_F(BundleModsPageTest, NotificationsOfAnotherWindowOrDocumentChangeNothing)
{
    cGroupBundleMods2& page = openPage(packaged([](kestrixDocument& d) {
        addItem(d, QStringLiteral("/x/Icon.icns"), QStringLiteral("Extra.icns"), QStringLiteral("Extra"));
    }));
    ASSERT_EQ(page.iconList()->count, 1);
    // Clearing the label in the document tells the page nothing, so the grid keeps a tile that is
    // now out of date. That makes a rebuild visible: the file has no label any more and the count
    // would fall to 0.
    doc->bundleContents()->item(0)->setIconLabel(QString());
    // Carries a freshly made document, which is not the one on this page.
    twNotificationCenter::send(kSourceFileSet, kx::Variant::fromObject(kestrixDocument::create()));
    // The window reference is empty, so it cannot match the window this page is in.
    twNotificationCenter::send(QStringLiteral("com.tarnwell.scriptEditorV4RG2.halvaneLight.completed"), {},
                               kx::Variant::fromGuardedObject(std::weak_ptr<kx::ui::Window>()));
    run(100);
    EXPECT_EQ(page.iconList()->count, 1);
    twNotificationCenter::send(kSourceFileSet, kx::Variant::fromObject(doc));
    run(100);
    EXPECT_EQ(page.iconList()->count, 0) << "its own document's notification rebuilds the grid";
    EXPECT_EQ(page.updatedUI, 1);
}

// A notice is centred across its list but set a third of the way down the free height. Cutting the
// fraction off and rounding down differ only below zero, hence a notice larger than its list:
// -20.5 has to become -20, not -21.
TEST_F(BundleModsPageTest, NoticesAreCentredWithTheFractionDropped)
{
    cGroupBundleMods2& page = openPage(packaged());
    kx::ui::Label* notice = page.bundleAdditionsNotice();
    page.bundleAdditions()->setFrame(0, 0, 100, 40);
    notice->setWidth(141);
    notice->setHeight(101);
    page.updateLayout();
    EXPECT_EQ(notice->left(), -20) << "(100 - 141) / 2 = -20.5";
    EXPECT_EQ(notice->top(), -20) << "(40 - 101) / 3 = -20.33";
    page.bundleAdditions()->setFrame(30, 58, 518, 428);
    notice->setWidth(280);
    notice->setHeight(61);
    page.updateLayout();
    // 30 + (518 - 280) / 2 = 149; the list's own left edge counts.
    EXPECT_EQ(notice->left(), 149);
    // (428 - 61) / 3 = 122.33, cut to 122, below the list's top edge at 58.
    EXPECT_EQ(notice->top(), 58 + 122);
}

TEST_F(BundleModsPageTest, TheDeleteImageIsMadeOnceForEveryPage)
{
    cGroupBundleMods2& page = openPage(packaged());
    Q_UNUSED(page)
    kx::ns::Object* first = cGroupBundleMods2::deleteIcon();
    ASSERT_TRUE(first);
    EXPECT_EQ(cGroupBundleMods2::deleteIconDestRect.x(), 25);
    EXPECT_EQ(cGroupBundleMods2::deleteIconSourceRect.size(), QSizeF(16, 16));
    closeWindow();
    openPage(packaged());
    // The same object must come back after the first window has closed. The rectangle is checked
    // again because a second set-up could shift it from 25.
    EXPECT_EQ(cGroupBundleMods2::deleteIcon(), first);
    EXPECT_EQ(cGroupBundleMods2::deleteIconDestRect.x(), 25);
}

TEST_F(BundleModsPageTest, IconTilesComeFromTheInfoPlistThenFromLabelledAddedFiles)
{
    // Tiles come out in a fixed order: the application icon, then the document types, then added
    // files with a label that no earlier tile has used up.
    struct Case {
        const char* name;
        // The empty text and {} are different cases: the first gives a null dictionary, the second
        // an empty one.
        const char* info; // Python; empty: no Info.plist dictionary
        // Read by position, so each entry needs all three texts, even when the rename or label is
        // empty.
        QList<QStringList> items; // path, rename, label
        QStringList tiles;
    };
    // The application icon's name always ends up with .icns (AppIcon.png becomes AppIcon.icns),
    // while a document icon keeps its name as written. Files are tied by their rename without
    // regard to case, and the last match wins: appicon.ICNS takes AppIcon.icns from the earlier
    // file, which still gets a tile of its own through its label. A type without a name gives an
    // empty label, but a name of the wrong kind drops the type.
    const Case cases[] = {
        {"no extension", "{'CFBundleIconFile': 'AppIcon'}", {}, {"Application Icon|AppIcon.icns|main|"}},
        {"icns", "{'CFBundleIconFile': 'AppIcon.icns'}", {}, {"Application Icon|AppIcon.icns|main|"}},
        {"two dots", "{'CFBundleIconFile': 'Big.Icon.icns'}", {}, {"Application Icon|Big.Icon.icns|main|"}},
        {"png", "{'CFBundleIconFile': 'AppIcon.png'}", {}, {"Application Icon|AppIcon.icns|main|"}},
        {"document icon named without extension",
         "{'CFBundleDocumentTypes': [{'CFBundleTypeName': 'Doc', 'CFBundleTypeIconFile': 'DocIcon'}]}",
         {{"/a/one.icns", "DocIcon.icns", "Doc"}, {"/a/two.icns", "DocIcon", ""}},
         {"Doc|DocIcon|-|/a/two.icns", "Doc|DocIcon.icns|-|/a/one.icns"}},
        {"two renames: the later supplies",
         "{'CFBundleIconFile': 'AppIcon'}",
         {{"/a/early.icns", "AppIcon.icns", "Early"}, {"/a/late.icns", "appicon.ICNS", ""}},
         {"Application Icon|AppIcon.icns|main|/a/late.icns", "Early|AppIcon.icns|-|/a/early.icns"}},
        {"labelled application icon in any case", "{}",
         {{"/a/app.icns", "App.icns", "application ICON"}},
         {"application ICON|App.icns|main|/a/app.icns"}},
        {"no Info.plist", "", {{"/a/x.icns", "X.icns", "X"}, {"/a/plain.txt", "", ""}}, {"X|X.icns|-|/a/x.icns"}},
        {"malformed types are skipped",
         "{'CFBundleIconFile': 7, 'CFBundleDocumentTypes': [1, {'CFBundleTypeIconFile': 5}, "
         "{'CFBundleTypeName': 3, 'CFBundleTypeIconFile': 'A'}, {'CFBundleTypeIconFile': 'B'}]}",
         {}, {"|B|-|"}},
        {"types not an array", "{'CFBundleDocumentTypes': {'a': 1}, 'CFBundleIconFile': 'AppIcon'}", {},
         {"Application Icon|AppIcon.icns|main|"}},
    };
    // One page serves all the cases, so updateIconList also has to clear away the tiles of the
    // case before.
    cGroupBundleMods2& page = openPage(packaged());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = kestrixDocument::create();
        if (*c.info)
            document->sourceApp = std::make_shared<PlistOnlyApplication>(infoFrom(QString::fromUtf8(c.info)));
        else
            document->sourceApp = std::make_shared<PlistOnlyApplication>(nullptr);
        for (const QStringList& item : c.items)
            addItem(*document, item[0], item[1], item[2]);
        page.updateIconList(document);
        QStringList expected;
        for (const QString& tile : c.tiles)
            expected << tile;
        EXPECT_EQ(tiles(page), expected);
    }
}

// The expected numbers follow from tiles 245 wide. As many columns as fit, but no more than there
// are tiles, share the remaining width equally between the gaps, including the two outer ones.
TEST_F(BundleModsPageTest, TheGridSpreadsItsTilesOverItsWidth)
{
    struct Case {
        int width;
        int tiles;
        double padding;
    };
    // With no tiles the grid is spaced as for one. At 200 not even one tile fits and the padding
    // is 0. Two tiles at 1000 leave 510 for 3 gaps, 170 each; of ten tiles 4 fit, leaving 20 for 5
    // gaps, 4 each.
    const Case cases[] = {{518, 0, (518 - 245) / 2.0}, {200, 3, 0}, {1000, 2, (1000 - 490) / 3.0}, {1000, 10, 4}};
    cGroupBundleMods2& page = openPage(packaged());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto document = kestrixDocument::create();
        // Each file gets a label because an unlabelled one that the Info.plist does not name gives
        // no tile.
        for (int index = 0; index < c.tiles; ++index)
            addItem(*document, QStringLiteral("/a/%1.icns").arg(index), QStringLiteral("%1.icns").arg(index),
                    QStringLiteral("T%1").arg(index));
        page.updateIconList(document);
        // The width has to be set before the layout call, which works out the padding from it.
        page.iconList()->content()->setWidth(c.width);
        page.iconList_updateLayout();
        EXPECT_DOUBLE_EQ(page.iconList()->hPadding, c.padding);
    }
    EXPECT_EQ(page.iconList()->vPadding, 12);
}

TEST_F(BundleModsPageTest, PicturesOfEveryTab)
{
    cGroupBundleMods2& page = openPage(packaged([](kestrixDocument& d) {
        addItem(d, QStringLiteral("/somewhere/Read Me.txt"));
        addItem(d, QStringLiteral("/somewhere/Extra Icon.icns"), QStringLiteral("Extra.icns"), QStringLiteral("Extra"));
        addModification(d, QStringLiteral("/Contents/Info.plist"));
    }));
    // The language folders give the translations tab something to list, one of them deep inside a
    // framework.
    useApplication({QStringLiteral("Contents/Resources/Base.lproj"), QStringLiteral("Contents/Resources/ja.lproj"),
                    QStringLiteral("Contents/Frameworks/Demo.framework/Versions/A/Resources/it.lproj")});
    // Indexed by tab number, so the order must follow the order of the tabs.
    const char* names[] = {"bundlemods-icons", "bundlemods-addfiles", "bundlemods-modifyfiles", "bundlemods-buildhelp",
                           "bundlemods-translations"};
    for (int tab = 0; tab < 5; ++tab) {
        page.thePanel()->setValue(tab);
        // Gives the tab time to finish its changes before the picture is taken.
        run(1000);
        settle();
        const QImage picture = screenshot(editor->widget(), QString::fromLatin1(names[tab]));
        EXPECT_TRUE(hasContent(picture)) << names[tab];
    }
    // Add Files with its first row expanded.
    page.thePanel()->setValue(1);
    // If the first row is of another kind, the picture is still taken, with nothing expanded.
    if (auto* row = dynamic_cast<bundleAdditionsRow3*>(page.bundleAdditions()->item(0)))
        row->setCollapsed(false);
    run(1000);
    settle();
    screenshot(editor->widget(), QStringLiteral("bundlemods-addfiles-expanded"));
}

} // namespace

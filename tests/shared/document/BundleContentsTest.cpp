// Bundle items: their stored keys, names and icon lookup, and the rule that a
// package item's path is a plain name: no item reads, links or deletes
// anything outside the document package.

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentFileIcons.h"
#include "shared/document/kxdBundleContents.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/String.h"

#include <QDir>

namespace kxtest {
namespace {

// The parent folders are made first, since opening a QFile for writing creates the file but no
// folder. ASSERT_TRUE leaves only this helper, so a test that calls it runs on after a failed
// open.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The item gets its settings before it joins the list, and the pointer returned is the very item
// that was appended, so a test can go on editing the stored entry through it.
std::shared_ptr<kxdBundleItem> appendItem(kestrixDocument& document, const QString& path, quint64 options,
                                          const QString& rename = {})
{
    auto item = std::make_shared<kxdBundleItem>();
    item->setPath(path);
    item->setOptions(options);
    item->setRename(rename);
    document.bundleContents()->append(item);
    return item;
}

TEST_F(DocumentTest, ItemKeysNamesAndPaths)
{
    kxdBundleItem item;
    // Channel 3 is what an item without the key reads as, and setting 3 takes the key away again,
    // so the default is never stored.
    EXPECT_EQ(item.channel(), 3u);
    item.setChannel(1);
    EXPECT_TRUE(item.hasKey("channel"));
    item.setChannel(3);
    EXPECT_FALSE(item.hasKey("channel"));
    item.setOptions(0);
    EXPECT_FALSE(item.hasKey("options"));
    // A path of spaces alone counts as no path and leaves no key, while the outer spaces of "
    // /Library/My File.txt " belong to the name and must come back untouched.
    item.setPath("   ");
    EXPECT_FALSE(item.hasKey("path"));
    item.setPath(" /Library/My File.txt ");
    EXPECT_EQ(item.path(), " /Library/My File.txt ");
    item.setDestination(kxdBundleItem::Resources);
    EXPECT_TRUE(item.hasKey("destination"));

    // The parent keeps its trailing slash, so parent and name join without adding one; a bare name
    // has the parent "" and not ".".
    item.setPath("folder/file.txt");
    EXPECT_EQ(item.parentPath(), "folder/");
    item.setPath("file.txt");
    EXPECT_EQ(item.parentPath(), "");
    item.setPath("/a/b/");
    EXPECT_EQ(item.displayName(), "");
    item.setPath("/a/b/Name.framework");
    EXPECT_EQ(item.displayName(), "Name.framework");
    // A rename changes only the name shown. actualName() and file() still follow the stored path,
    // because the file on disk keeps its own name.
    item.setRename("Other.framework");
    EXPECT_EQ(item.displayName(), "Other.framework");
    EXPECT_EQ(item.actualName(), "Name.framework");
    EXPECT_EQ(item.file().nativePath(), "/a/b/Name.framework");
}

TEST_F(DocumentTest, ListSearchesAndRemoval)
{
    auto document = kestrixDocument::create();
    appendItem(*document, "/x/first.rtf", 8);
    appendItem(*document, "/x/Icon One.icns", 1);
    appendItem(*document, "/x/Icon Two.icns", 1);
    appendItem(*document, "Bare.txt", 4, "Renamed.txt");
    auto contents = document->bundleContents();
    // Both icons carry option 1 and the first in list order wins. Once that row is removed below,
    // the same call answers with "Icon Two.icns".
    EXPECT_EQ(contents->mainIconPath(), "/x/Icon One.icns");
    // The search ignores case and looks at the rename in place of the file name: "renamed.TXT"
    // finds the item at Bare.txt, and "Bare.txt" itself finds nothing.
    EXPECT_EQ(contents->itemViaDisplayName("ICON two.icns")->path(), "/x/Icon Two.icns");
    EXPECT_EQ(contents->itemViaDisplayName("renamed.TXT")->path(), "Bare.txt");
    EXPECT_FALSE(contents->itemViaDisplayName("Bare.txt"));
    EXPECT_EQ(contents->itemViaDisplayName("first.rtf")->parent(), contents);

    // Filling the list through append() leaves the count at 0, so the 1 expected further down can
    // only come from the removal.
    EXPECT_EQ(document->needsSaving(), 0);
    // An item that is not in the list must be neither an error nor a change.
    kxdBundleItem stranger;
    stranger.setPath("/elsewhere");
    contents->remove(stranger);
    EXPECT_EQ(document->needsSaving(), 0);
    contents->remove(*contents->item(1));
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_EQ(contents->count(), 3u);
    EXPECT_EQ(contents->mainIconPath(), "/x/Icon Two.icns");

    auto orphan = std::make_shared<kxdBundleContents>();
    auto item = std::make_shared<kxdBundleItem>();
    orphan->append(item);
    // A list without a document has nothing to mark as changed, so remove() throws; the count of 0
    // afterwards shows that the item was already taken out by then.
    EXPECT_THROW(orphan->remove(*item), kx::NilObjectException);
    EXPECT_EQ(orphan->count(), 0u);
}

TEST_F(DocumentTest, RemovingOneOfTwoEqualEntriesRemovesThatOne)
{
    // Two equal entries, as an imported or older document may hold: each row
    // holds its own item, and removing the second must keep the first's.
    auto document = kestrixDocument::create();
    auto first = appendItem(*document, "/x/Same.txt", 4);
    auto second = appendItem(*document, "/x/Same.txt", 4);
    auto contents = document->bundleContents();
    // Path and options are the same in both, so the handle is the one thing that tells the rows
    // apart; with a shared handle the checks below would prove nothing.
    ASSERT_NE(first->Handle(), second->Handle());
    contents->remove(*second);
    ASSERT_EQ(contents->count(), 1u);
    EXPECT_EQ(contents->item(0)->Handle(), first->Handle()) << "the first row's entry stays";
    EXPECT_EQ(document->needsSaving(), 1);

    // The remaining row still edits what the document holds.
    first->setPath("/x/Edited.txt");
    EXPECT_EQ(contents->item(0)->path(), "/x/Edited.txt");
    contents->remove(*second);
    EXPECT_EQ(contents->count(), 1u) << "an entry already removed removes nothing";
}

TEST_F(DocumentTest, PackageItemsStayInsideThePackage)
{
    const QString package = sandbox().path("Doc.kx4");
    const QString outside = sandbox().path("outside.txt");
    touch(package + "/Inside.rtf");
    touch(outside);
    // This resolves to sibling.txt beside the package. Doc.kx4 has to exist for the ".." to be
    // followed, so it comes after Inside.rtf was made.
    touch(sandbox().path("Doc.kx4/../sibling.txt"));
    ASSERT_TRUE(QFile::link(outside, package + "/Link.txt"));

    auto document = kestrixDocument::create();
    // Each path names nothing, the package itself, or something beyond it. In
    // "sub/../../outside.txt" the first ".." cancels "sub" and the second leaves the package,
    // which ends at outside.txt.
    for (const QString& hostile : {QStringLiteral(""), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../outside.txt"),
                                   QStringLiteral("../sibling.txt"), QStringLiteral("sub/../../outside.txt"),
                                   QStringLiteral("/etc/passwd"), QStringLiteral("Inside.rtf\u0000../x")}) {
        kxdBundleItem item;
        // Written straight into the dictionary because setPath() may store something else: it
        // drops a blank path, for one.
        item.value("path", kx::ns::String::make(hostile).get()); // as a settings file may hold it
        item.setOptions(kxdBundleItem::kInsidePackage);
        auto contents = document->bundleContents();
        // A second item over the same dictionary, this time with a parent. A package item needs
        // one to find its package, as the parentless item at the end of this test shows by
        // throwing.
        auto view = std::make_shared<kxdBundleItem>(item.Handle(), contents);
        document->setFile(kx::FileItem());
        EXPECT_TRUE(view->file().isNull());
        document->setFile(kx::FileItem(package));
        EXPECT_TRUE(view->file().isNull()) << hostile.toStdString();
        // Called while the package is set, so a path wrongly resolved would delete one of the
        // files checked after the loop.
        view->removeItemFromDocument();
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(sandbox().path("sibling.txt")));
    EXPECT_TRUE(QFileInfo::exists(package + "/Inside.rtf"));
    EXPECT_TRUE(QFileInfo::exists(package));

    // A link inside the package is removed itself, never its target.
    auto link = appendItem(*document, "Link.txt", kxdBundleItem::kInsidePackage);
    // file() follows the link and gives the target, so the removal must not act on this path: it
    // has to take away the name within the package.
    EXPECT_EQ(link->file().nativePath(), outside);
    link->removeItemFromDocument();
    // isSymLink() looks at the link itself, whereas exists() would follow it and could not tell a
    // removed link from a dangling one.
    EXPECT_FALSE(QFileInfo(package + "/Link.txt").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));

    auto inside = appendItem(*document, "Inside.rtf", kxdBundleItem::kInsidePackage);
    EXPECT_EQ(inside->file().nativePath(), package + "/Inside.rtf");
    inside->removeItemFromDocument();
    EXPECT_FALSE(QFileInfo::exists(package + "/Inside.rtf"));

    // Without kInsidePackage the file belongs to the user, and removing the item leaves it on
    // disk.
    auto external = appendItem(*document, outside, 0);
    external->removeItemFromDocument();
    EXPECT_TRUE(QFileInfo::exists(outside));

    kxdBundleItem loose;
    loose.setPath("x");
    loose.setOptions(kxdBundleItem::kInsidePackage);
    EXPECT_THROW(loose.file(), kx::NilObjectException);
}

TEST_F(DocumentTest, FileIconsAreAskedOncePerView)
{
    int asked = 0;
    QStringList questions;
    DocumentFileIcons::setProvider({[&](const QString& path) { ++asked; questions << "file:" + path; return kx::ns::String::make("I"); },
                                    [&](const QString& ext) { ++asked; questions << "type:" + ext; return kx::ns::String::make("T"); }});
    kxdBundleItem item;
    item.setPath("/x/y.rtf");
    kx::ns::Object* icon = item.fileIcon();
    // The changed path would lead to another question, yet the same pointer must come back: the
    // icon is kept from the first answer.
    item.setPath("z.png");
    EXPECT_EQ(item.fileIcon(), icon);
    // A new view of the same dictionary has no icon yet, so it asks for itself. "z.png" is no full
    // path, so the question goes by the extension "png", which makes two questions in all.
    kxdBundleItem bare(item.Handle());
    bare.fileIcon();
    // The provider's functions hold references to this test's locals, so it is taken out before
    // they go out of scope.
    DocumentFileIcons::setProvider({});
    EXPECT_EQ(questions, (QStringList{"file:/x/y.rtf", "type:png"}));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(kxdBundleItem().fileIcon());
}

} // namespace
} // namespace kxtest

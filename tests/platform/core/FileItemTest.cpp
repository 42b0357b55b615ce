/*
 * Exercises FileItem against real files in a sandbox: paths and names, the Finder flag and lock,
 * links and aliases, listing, errors, dates and shell quoting. Most tests make files with
 * makeFile, act through an item, then read the state back from disk, often through a new item for
 * the same path. Removals go through removeHeld, which opens the parent folder and passes its
 * descriptor to removeIn; the last two tests hold such descriptors themselves and call the other
 * held forms too. Refusals are simulated through a fault hook shared by all items, so it has to be
 * cleared again once a test is done.
 */
#include "platform/core/AliasHook.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/FileItem.h"

#include "tests/platform/core/ShellRoundTrip.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace kx {
namespace {

// Fixture for the tests below: it clears the shared hooks after each test and offers helpers to
// make a file and to remove an item through its held parent folder.
class FileItemTest : public kxtest::SandboxTest {
protected:
    void TearDown() override
    {
        // Both hooks outlive the test that sets them, and the lambdas installed below capture
        // locals by reference. By now those locals are gone, so a hook left in place would read
        // dead variables as soon as the next item was asked something. They are cleared before the
        // base class does its own teardown.
        FileItem::setFaultHook({});
        setAliasReader({});
        kxtest::SandboxTest::TearDown();
    }
    // Creates missing parent folders first, so "tree/a.txt" works without a "tree". An existing
    // file is truncated. The QFile closes, and so flushes, when it leaves scope, so the content is
    // on disk by the time the caller has the path. A failed open is reported but the path is still
    // returned.
    QString makeFile(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // The held removal of `item` itself, so that its error is read
    // afterwards: its parent folder held for the call.
    bool removeHeld(FileItem& item)
    {
        const QByteArray parent = QFile::encodeName(item.parent().nativePath());
        // O_DIRECTORY makes the open fail if the parent is anything but a folder, and O_CLOEXEC
        // keeps the descriptor out of child processes.
        const int folder = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(folder, 0) << parent.constData();
        // With no descriptor the removal isn't tried and the result is false. The item comes in by
        // reference, so lastErrorCode and lastErrno can be read from the caller's own object after
        // this returns.
        const bool removed = folder >= 0 && item.removeIn(folder);
        if (folder >= 0)
            ::close(folder);
        return removed;
    }
};

TEST_F(FileItemTest, PathsNamesAndURLs)
{
    // The trailing slash given here is dropped from the stored path; otherwise name() would have
    // nothing after the last slash and the joined child path would contain two.
    const FileItem folder(sandbox().path("My Folder/"));
    EXPECT_FALSE(folder.nativePath().endsWith('/'));
    EXPECT_EQ(folder.name(), "My Folder");
    EXPECT_EQ(folder.child("a b.txt").nativePath(), folder.nativePath() + "/a b.txt");
    EXPECT_EQ(folder.child("a b.txt").parent(), folder);
    // child() takes exactly one name. A name with a slash, or "..", gives a null item instead of a
    // path that leads deeper or out of the folder.
    EXPECT_TRUE(folder.child("a/b").isNull());
    EXPECT_TRUE(folder.child("..").isNull());
    // Going up ends at the root: "/Applications" has "/" as its parent, and "/" itself has a null
    // item, which is what a loop over parents can stop on.
    EXPECT_TRUE(FileItem("/").parent().isNull());
    EXPECT_EQ(FileItem("/Applications").parent().nativePath(), "/");
    EXPECT_TRUE(FileItem().isNull());

    // The folder has to be on disk before its URL is asked for here. The expected URL ends in a
    // slash although nativePath() does not, and the encoding spares slashes, so "My Folder"
    // becomes "My%20Folder/". Reading the URL back drops that slash again, or the items would not
    // compare equal.
    ASSERT_TRUE(QDir().mkpath(folder.nativePath()));
    EXPECT_EQ(folder.urlPath(), "file://" + QUrl::toPercentEncoding(folder.nativePath(), "/") + "/");
    EXPECT_EQ(FileItem::fromURL(folder.urlPath()), folder);
}

TEST_F(FileItemTest, HiddenExtensionAndLockLiveInAttributes)
{
    FileItem file(makeFile("Report.pdf"));
    EXPECT_EQ(file.displayName(), "Report.pdf");
    ASSERT_TRUE(kxtest::setExtensionHidden(file, true));
    EXPECT_TRUE(file.extensionHidden());
    EXPECT_EQ(file.displayName(), "Report");
    // Stored where the Finder keeps it: flag 0x0010 of the Finder info.
    const QByteArray info = xattr::get(file.nativePath(), "com.apple.FinderInfo").value();
    ASSERT_EQ(info.size(), 32);
    // The Finder flags are a big-endian 16-bit word at offset 8 of the 32 bytes. 0x0010 therefore
    // puts 0x00 in byte 8 and 0x10 in byte 9.
    EXPECT_EQ(quint8(info.at(9)), 0x10);
    ASSERT_TRUE(kxtest::setExtensionHidden(file, false));
    EXPECT_FALSE(file.extensionHidden());
    // Clearing the last flag set removes the whole attribute rather than leaving 32 zero bytes
    // behind.
    EXPECT_FALSE(xattr::get(file.nativePath(), "com.apple.FinderInfo").has_value());

    // Other Finder flags survive a change of ours.
    QByteArray other(32, '\0');
    // Byte 8 is the high half of the same flag word, so this bit sits next to the one being
    // changed. Setting the extension flag must read, alter and write back the word; writing a
    // fresh 32 bytes would lose the 0x40.
    other[8] = char(0x40);
    ASSERT_TRUE(xattr::set(file.nativePath(), "com.apple.FinderInfo", other));
    ASSERT_TRUE(kxtest::setExtensionHidden(file, true));
    EXPECT_EQ(quint8(xattr::get(file.nativePath(), "com.apple.FinderInfo")->at(8)), 0x40);

    ASSERT_TRUE(kxtest::setLocked(file, true));
    EXPECT_TRUE(file.locked());
    EXPECT_FALSE(file.isWriteable());
    // A locked file refuses removal with AccessDenied and stays on disk. The lock has to come off
    // before the second removal can succeed.
    EXPECT_FALSE(removeHeld(file));
    EXPECT_EQ(file.lastErrorCode(), FileItem::AccessDenied);
    EXPECT_TRUE(file.exists());
    ASSERT_TRUE(kxtest::setLocked(file, false));
    EXPECT_TRUE(file.isWriteable());
    EXPECT_TRUE(removeHeld(file));
    EXPECT_FALSE(file.exists());
}

// A link's lock is the link's own: its target stays unlocked, a dangling
// link can be locked, and a link made anew at the same place starts unlocked.
TEST_F(FileItemTest, ALinksLockIsItsOwn)
{
    const QString target = makeFile("helper");
    const QString link = sandbox().path("shared-link");
    const QString dangling = sandbox().path("dangling-link");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(sandbox().path("gone"), dangling));

    // Every check builds a new FileItem from the path, so the lock is found again from what is
    // stored and not from a value remembered in the object that set it.
    ASSERT_TRUE(kxtest::setLocked(FileItem(link), true));
    EXPECT_TRUE(FileItem(link).locked());
    EXPECT_FALSE(FileItem(target).locked());
    EXPECT_TRUE(FileItem(target).isWriteable());
    ASSERT_TRUE(kxtest::setLocked(FileItem(dangling), true));
    EXPECT_TRUE(FileItem(dangling).locked());

    ASSERT_TRUE(kxtest::setLocked(FileItem(link), false));
    EXPECT_FALSE(FileItem(link).locked());
    ASSERT_TRUE(kxtest::setLocked(FileItem(link), false));   // unlocking an unlocked link

    // Made anew at once, so that it may well get the old link's inode.
    const QString other = makeFile("other");
    // The link is locked again just before it is deleted, and the deletion goes through Qt, so
    // FileItem is not told of it. A lock tied to the inode number alone would then reappear on the
    // new link.
    ASSERT_TRUE(kxtest::setLocked(FileItem(link), true));
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(other, link));
    EXPECT_FALSE(FileItem(link).locked());
}

TEST_F(FileItemTest, LinksAndAliases)
{
    const QString target = makeFile("target.txt");
    const QString link = sandbox().path("link");
    const QString dangling = sandbox().path("dangling");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(sandbox().path("gone"), dangling));

    EXPECT_TRUE(FileItem(link).isAlias());
    EXPECT_FALSE(FileItem(target).isAlias());
    // An item for a link stands for the link itself, so it exists even when its target does not.
    // Only resolvingAlias follows it, and that gives a null item when there is nothing at the
    // other end.
    EXPECT_TRUE(FileItem(dangling).exists());
    EXPECT_TRUE(FileItem(dangling).isAlias());
    EXPECT_EQ(FileItem::resolvingAlias(link).nativePath(), target);
    EXPECT_TRUE(FileItem::resolvingAlias(dangling).isNull());

    // An alias file counts once its reader is installed.
    const QString aliasFile = makeFile("alias file");
    // Without a reader an alias file is just an ordinary file, since only the reader can tell
    // where it points.
    EXPECT_FALSE(FileItem(aliasFile).isAlias());
    // The reader answers with a target for an alias file and with nullopt for any other path,
    // which then counts as no alias.
    setAliasReader([&](const QString& path) -> std::optional<QString> {
        return path == aliasFile ? std::optional<QString>(target) : std::nullopt;
    });
    EXPECT_TRUE(FileItem(aliasFile).isAlias());
    EXPECT_EQ(FileItem::resolvingAlias(aliasFile).nativePath(), target);

    // Removing a link leaves its target.
    FileItem linkItem(link);
    EXPECT_TRUE(removeHeld(linkItem));
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(FileItemTest, FoldersCreateListAndRemoveOnlyWhenEmpty)
{
    FileItem folder(sandbox().path("tree"));
    ASSERT_TRUE(kxtest::createFolder(folder));
    EXPECT_TRUE(folder.isFolder());
    // Creating is idempotent: the second call finds the folder and reports success.
    EXPECT_TRUE(kxtest::createFolder(folder)) << "an existing folder is no failure";
    makeFile("tree/b.txt");
    makeFile("tree/.hidden");
    makeFile("tree/a.txt");
    // Hidden files count too. The files were made in the order b.txt, .hidden, a.txt, yet indexing
    // gives them sorted by name.
    EXPECT_EQ(folder.count(), 3);
    QStringList names;
    for (int i = 0; i < folder.count(); ++i)
        names.append(folder.childAt(i).name());
    EXPECT_EQ(names, (QStringList{".hidden", "a.txt", "b.txt"}));
    // Valid indexes run from 0 to count() - 1, so with three entries index 3 gives a null item
    // rather than an error.
    EXPECT_TRUE(folder.childAt(3).isNull());
    QStringList listed;
    for (const FileItem& child : folder.children())
        listed.append(child.name());
    EXPECT_EQ(listed, names) << "one listing gives what counting and indexing give";
    EXPECT_TRUE(FileItem(sandbox().path("tree/a.txt")).children().isEmpty());

    // Removal does not descend into a folder. The system's own ENOTEMPTY is kept in lastErrno(),
    // beside the broader lastErrorCode().
    EXPECT_FALSE(removeHeld(folder));
    EXPECT_EQ(folder.lastErrno(), ENOTEMPTY);
    EXPECT_TRUE(folder.exists());

    FileItem missing(sandbox().path("missing"));
    EXPECT_FALSE(removeHeld(missing));
    EXPECT_EQ(missing.lastErrorCode(), FileItem::FileNotFound);
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.isReadable());
}

// The Mac's volumes find "MacOS" as "macos"; this one does not, so the
// lookup does: the exact name first, else the one match ignoring case.
TEST_F(FileItemTest, ChildIgnoringCase)
{
    // Several names here differ only in case, such as Info.plist and info.plist, so this test
    // needs a volume that tells them apart.
    makeFile("app/Contents/macos/tool");
    makeFile("app/Contents/Info.plist");
    makeFile("app/Contents/info.plist");
    makeFile("app/Contents/RESOURCES/a");
    makeFile("app/Contents/Resources2/a");
    makeFile("app/Contents/x/a");
    makeFile("app/Contents/X/a");
    const FileItem contents(sandbox().path("app/Contents"));
    // "found" is the name on the returned item. With no match the name asked for is kept and the
    // item does not exist, as with "Frameworks". The whole name is compared, so "Resources" finds
    // "RESOURCES" but not "Resources2", and "x2" finds neither "x" nor "X".
    const struct {
        const char* asked;
        const char* found;
        bool exists;
    } cases[] = {
        {"MacOS", "macos", true},
        {"Info.plist", "Info.plist", true}, // the exact one of two
        {"Resources", "RESOURCES", true},
        {"Frameworks", "Frameworks", false},
        {"x", "x", true},
        {"x2", "x2", false},
    };
    for (const auto& c : cases) {
        const FileItem found = contents.childIgnoringCase(c.asked);
        EXPECT_EQ(found.name(), c.found) << c.asked;
        EXPECT_EQ(found.exists(), c.exists) << c.asked;
    }
    // Two that differ only in case, neither exact: none is taken.
    makeFile("app/Contents/Lib/a");
    makeFile("app/Contents/LIB/a");
    // "Lib" and "LIB" both match "lib" and neither is exact, so the lookup gives an item that does
    // not exist instead of choosing one by listing order.
    EXPECT_FALSE(contents.childIgnoringCase("lib").exists());
}

TEST_F(FileItemTest, InjectedRefusalsActAsTheSystemWould)
{
    // Root bypasses permissions, so refusals are injected at the file layer.
    FileItem file(makeFile("data.bin"));
    // The hook is asked before an operation and answers with an errno to fail it, or 0 to let it
    // go ahead. Comparing the path keeps the refusals to this one file.
    FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        if (path != file.nativePath())
            return 0;
        if (operation == "remove")
            return EACCES;
        if (operation == "write" || operation == "read")
            return EACCES;
        return 0;
    });
    EXPECT_FALSE(file.isReadable());
    EXPECT_FALSE(file.isWriteable());
    EXPECT_FALSE(removeHeld(file));
    EXPECT_EQ(file.lastErrorCode(), FileItem::AccessDenied);
    // This hook refuses every operation on every path. EBUSY is reported as FileInUse, where
    // EACCES gave AccessDenied.
    FileItem::setFaultHook([](const QString&, const QString&) { return EBUSY; });
    EXPECT_FALSE(removeHeld(file));
    EXPECT_EQ(file.lastErrorCode(), FileItem::FileInUse);
    FileItem::setFaultHook({});
    EXPECT_TRUE(removeHeld(file));
    // A success resets the code, so the FileInUse of the failed attempt does not linger on the
    // item.
    EXPECT_EQ(file.lastErrorCode(), FileItem::NoError);
}

TEST_F(FileItemTest, ModificationDateRoundTrips)
{
    FileItem file(makeFile("dated"));
    const DateTime date = DateTime::fromFields(2021, 6, 15, 10, 30, 5, 0.0);
    ASSERT_TRUE(kxtest::setModificationDate(file, date));
    // Both sides are compared as milliseconds since the epoch, so the date must come back exactly.
    // modificationDate() is empty for an item that does not exist, as the last check shows, so it
    // may be dereferenced only for one that does.
    EXPECT_EQ(file.modificationDate()->msecsSinceEpoch(), date.msecsSinceEpoch());
    EXPECT_TRUE(file.creationDate().has_value());
    EXPECT_FALSE(FileItem(sandbox().path("none")).modificationDate().has_value());
}

TEST_F(FileItemTest, ShellPathSurvivesBash)
{
    QStringList paths;
    for (const QString& name : kxtest::hostileShellNames())
        paths.append(sandbox().path(name));
    // shellPath() belongs to an item, so a lambda builds one for each full path; shellEscaped
    // takes plain text and is tried on the bare names, with no folder in front to hide an awkward
    // first character.
    kxtest::expectShellRoundTrip([](const QString& path) { return FileItem(path).shellPath(); }, paths);
    kxtest::expectShellRoundTrip(&FileItem::shellEscaped, kxtest::hostileShellNames());
}

// The held forms act beneath the folder held when the act began. Each case
// holds "place", then swaps it for a link to "victim" (which holds the same
// names), or finds a link to the victim's item at the name itself: the act
// lands in the held folder, or is refused, and the victim stays as it was.
TEST_F(FileItemTest, HeldFormsNeverActThroughASwappedFolderOrALinkAtTheName)
{
    const DateTime date = DateTime::fromFields(2020, 1, 2, 3, 4, 5, 0.0);
    // These probes look at a path from outside and build a new item each time, so they report what
    // is on disk and not what the acting item believes.
    const auto hidden = [](const QString& path) { return FileItem(path).extensionHidden(); };
    const auto lockedItem = [](const QString& path) { return FileItem(path).locked(); };
    const auto dated = [&](const QString& path) {
        return FileItem(path).modificationDate()->msecsSinceEpoch() == date.msecsSinceEpoch();
    };
    const auto exists = [](const QString& path) { return QFileInfo::exists(path); };
    // One held operation, with a probe that tells whether its effect shows at a path. For removeIn
    // the probe is existence, so the effect is there when the probe says false; for the others it
    // is there when the probe says true.
    struct Case {
        const char* name;
        std::function<bool(FileItem&, int)> act;
        std::function<bool(const QString&)> changed; // of the item at a path
        bool changedWhenThere;                       // what the act leaves on the item it acts on
    };
    const Case cases[] = {
        {"createFolderIn", [](FileItem& item, int folder) { return item.createFolderIn(folder); },
         [](const QString& path) { return QFileInfo(path).isDir(); }, true},
        {"removeIn", [](FileItem& item, int folder) { return item.removeIn(folder); }, exists, false},
        {"setExtensionHiddenIn", [](FileItem& item, int folder) { return item.setExtensionHiddenIn(folder, true); },
         hidden, true},
        {"setLockedIn", [](FileItem& item, int folder) { return item.setLockedIn(folder, true); }, lockedItem, true},
        {"setModificationDateIn", [&](FileItem& item, int folder) { return item.setModificationDateIn(folder, date); },
         dated, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case works in a folder of its own ("round1", "round2" and so on), so a lock or a
        // removed file from one cannot disturb the next.
        const QString relative = QStringLiteral("round%1").arg(++round);
        const QString root = sandbox().path(relative);
        const QString victim = root + "/victim";
        // createFolderIn needs a name that is still free, while the other acts need an existing
        // file to work on.
        const QString name = QString::fromLatin1(c.name) == "createFolderIn" ? "made" : "item";
        // A failed ASSERT in here leaves only this lambda, not the test, and it needs the lambda
        // to return nothing.
        const auto plant = [&](const QString& folder) {
            ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
            if (name == "item")
                makeFile(relative + "/" + folder + "/item");
        };
        plant("victim");
        // Taken before any act: true for removeIn, whose item is there, and false for the others.
        // Both checks on the victim compare with this value.
        const bool victimBefore = c.changed(victim + "/" + name);

        // A folder swapped for a link after the hold.
        const QString place = root + "/place";
        plant("place");
        // The descriptor is opened before the rename and stays with the folder itself, so
        // afterwards it refers to "place-moved" while the path "place" leads to the victim.
        const int held = ::open(QFile::encodeName(place).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_TRUE(QDir().rename(place, root + "/place-moved"));
        ASSERT_TRUE(QFile::link(victim, place));
        // The item's path now runs through the link into the victim. An act that used this path
        // instead of the descriptor and the last name would change the victim's item.
        FileItem item(place + "/" + name);
        EXPECT_TRUE(c.act(item, held)) << c.name << ": " << item.lastErrno();
        EXPECT_EQ(c.changed(root + "/place-moved/" + name), c.changedWhenThere) << c.name;
        EXPECT_EQ(c.changed(victim + "/" + name), victimBefore) << c.name << " acted through the swapped folder";

        // A link at the name, to the victim's item.
        const QString other = root + "/other";
        ASSERT_TRUE(QDir().mkpath(other));
        // For createFolderIn the victim has no "made", so this link dangles, and following it
        // would create the folder inside the victim. For the others it points to an existing file.
        ASSERT_TRUE(QFile::link(victim + "/" + name, other + "/" + name));
        const int otherHeld = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(otherHeld, 0);
        FileItem atLink(other + "/" + name);
        // The result is ignored because both outcomes are allowed: the act may be refused or may
        // change the link itself. What counts is that the victim stays the same.
        c.act(atLink, otherHeld);
        EXPECT_EQ(c.changed(victim + "/" + name), victimBefore) << c.name << " acted through a link at the name";
        ::close(otherHeld);
        ::close(held);
    }
}

// The held forms keep the file item's rules: a lock refuses a removal and a
// new date, errors come as the framework's codes, and the fault hook is asked
// with the item's path under the same operation names.
TEST_F(FileItemTest, HeldFormsKeepLocksErrorsAndTheFaultHook)
{
    const QString folderPath = sandbox().path("held");
    // This also makes the folder "held", which must exist before it can be opened.
    makeFile("held/file.txt");
    const int held = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    FileItem file(folderPath + "/file.txt");
    FileItem folder(folderPath + "/sub");
    ASSERT_TRUE(folder.createFolderIn(held));
    EXPECT_TRUE(folder.createFolderIn(held)) << "an existing folder is no failure";
    makeFile("held/sub/inner");
    // The file put into "sub" is what makes this removal fail; the held form does not empty a
    // folder either.
    EXPECT_FALSE(folder.removeIn(held));
    EXPECT_EQ(folder.lastErrno(), ENOTEMPTY);

    ASSERT_TRUE(file.setExtensionHiddenIn(held, true));
    EXPECT_TRUE(file.extensionHidden());
    ASSERT_TRUE(file.setExtensionHiddenIn(held, false));
    EXPECT_FALSE(xattr::get(file.nativePath(), "com.apple.FinderInfo").has_value()) << "no all-zero Finder info";

    ASSERT_TRUE(file.setLockedIn(held, true));
    EXPECT_TRUE(file.locked());
    EXPECT_FALSE(file.removeIn(held));
    EXPECT_EQ(file.lastErrorCode(), FileItem::AccessDenied);
    // The date change is refused while the lock is on, with the same code as the removal. Taking
    // the lock off again is not refused, or a locked item could never be changed back.
    EXPECT_FALSE(file.setModificationDateIn(held, DateTime::fromFields(2020, 1, 1, 0, 0, 0, 0.0)));
    EXPECT_EQ(file.lastErrorCode(), FileItem::AccessDenied);
    ASSERT_TRUE(file.setLockedIn(held, false));
    ASSERT_TRUE(file.setLockedIn(held, false)) << "unlocking an unlocked item";

    QStringList asked;
    // Records each question as operation and file name, then refuses it, so the list shows what
    // the held forms ask and in which order.
    FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        asked << operation + " " + QFileInfo(path).fileName();
        return EACCES;
    });
    FileItem missing(folderPath + "/new");
    EXPECT_FALSE(missing.createFolderIn(held));
    EXPECT_EQ(missing.lastErrorCode(), FileItem::AccessDenied);
    EXPECT_FALSE(file.removeIn(held));
    EXPECT_FALSE(file.setExtensionHiddenIn(held, true));
    EXPECT_FALSE(file.setLockedIn(held, true));
    EXPECT_FALSE(file.setModificationDateIn(held, DateTime::fromFields(2020, 1, 1, 0, 0, 0, 0.0)));
    // Five calls give exactly five entries, so each act asks the hook once. The extension flag and
    // the lock share "setattr", while a new date counts as "write".
    EXPECT_EQ(asked, (QStringList{"create new", "remove file.txt", "setattr file.txt", "setattr file.txt",
                                  "write file.txt"}));
    FileItem::setFaultHook({});
    EXPECT_TRUE(QFileInfo::exists(file.nativePath()));
    EXPECT_FALSE(QFileInfo::exists(missing.nativePath()));

    // With the hook gone the same item now meets the real error: nothing was created at "new", so
    // removing it reports FileNotFound.
    EXPECT_FALSE(missing.removeIn(held));
    EXPECT_EQ(missing.lastErrorCode(), FileItem::FileNotFound);
    // The held forms need a last path component to look up beneath the descriptor, and "/" has
    // none.
    EXPECT_FALSE(FileItem("/").createFolderIn(held)) << "no name beneath the folder";
    EXPECT_TRUE(file.removeIn(held));
    EXPECT_FALSE(QFileInfo::exists(file.nativePath()));
    ::close(held);
}

} // namespace
} // namespace kx

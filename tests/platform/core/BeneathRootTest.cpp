/*
 * Drives BeneathRoot against real folders on disk and checks that writes, links, moves and
 * removals stay beneath the root. The fixture opens a root inside a scratch folder, and the tests
 * make entries through that root. What came of them is then mostly read back with Qt and POSIX
 * calls, so that the checks do not lean on the code they check. Several tests also compare a
 * listing of everything outside the root, which in an untouched state holds the root's parent "a"
 * and one dangling link.
 */
#include "platform/core/BeneathRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <utility>

namespace kx {
namespace {

// A root two levels down in a scratch folder, so that anything written past
// it shows up in the levels above. The scratch folder lies four levels down
// in the test's temporary folder, so that even the links that climb farthest
// (four levels above the root) lead to a folder of the test's own, and
// anything written there shows up too.
class BeneathRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_root
        // without checking it.
        ASSERT_TRUE(m_top.isValid());
        ASSERT_TRUE(QDir().mkpath(rootPath()));
        // QFile::link takes the target first and the link second. outside.txt does not exist at
        // this point, so the link dangles.
        ASSERT_TRUE(QFile::link(scratch() + "/outside.txt", scratch() + "/dangling-to-outside"));
        auto root = BeneathRoot::open(rootPath());
        ASSERT_TRUE(root) << root.error().toStdString();
        // The member has to exist before a root can be opened, so it is a pointer and the opened
        // root is moved onto the heap.
        m_root = std::make_unique<BeneathRoot>(std::move(*root));
    }

    // From a link made directly in the root, "../.." leads to scratch(), which is how the relative
    // links in the tests reach outside.txt.
    QString rootPath() const { return scratch() + "/a/root"; }
    QString scratch() const { return m_top.path() + "/above/the/climbs/scratch"; }

    // Every path in the test's temporary folder that is not beneath the root,
    // relative to the scratch folder ("../x" above it), but for the folders
    // that hold the scratch folder.
    QStringList outsideRoot() const
    {
        QStringList found;
        // QDir::System is needed for dangling links to be listed and QDir::Hidden for dot names.
        // The iterator does not follow links to folders, so a link that leads back into the tree
        // adds only itself.
        QDirIterator it(m_top.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The last test drops the folders above scratch(): above, above/the and
            // above/the/climbs. The added '/' makes the prefix end at a whole folder name.
            if (!path.startsWith(rootPath()) && path != scratch() && !scratch().startsWith(path + '/'))
                found << QDir(scratch()).relativeFilePath(path);
        }
        // The iterator promises no order, and the lists are compared element by element.
        found.sort();
        return found;
    }

    // Empties the root between rows without the code under test: a link is
    // removed as the link, and QDir::removeRecursively follows none.
    void emptyRoot() const
    {
        for (const QFileInfo& entry :
             QDir(rootPath()).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // isDir() follows links and is true for a link to a folder, so isSymLink() is needed
            // to send such a link to the branch that removes the link alone.
            if (entry.isDir() && !entry.isSymLink())
                ASSERT_TRUE(QDir(entry.filePath()).removeRecursively()) << entry.filePath().toStdString();
            else
                ASSERT_TRUE(QFile::remove(entry.filePath())) << entry.filePath().toStdString();
        }
    }

    // The content and permission bits of the file `name` beneath the root,
    // read without the code under test.
    std::pair<QByteArray, unsigned> fileBeneath(const QString& name) const
    {
        QFile file(rootPath() + "/" + name);
        struct stat status {};
        // The marker matches no pair the tests expect, so a missing file fails the comparison
        // instead of passing for an empty one.
        if (!file.open(QIODevice::ReadOnly) || ::stat(QFile::encodeName(file.fileName()).constData(), &status) != 0)
            return {"<unreadable>", 0};
        // The mask drops the file type and the set-id and sticky bits: 0100640 becomes 0640.
        return {file.readAll(), unsigned(status.st_mode & 0777)};
    }

    // Declared before m_root and so destroyed after it: the BeneathRoot is gone by the time the
    // temporary folder is deleted.
    QTemporaryDir m_top;
    std::unique_ptr<BeneathRoot> m_root;
};

// One row of the refusal table: `before` has to succeed, then `entry` has to fail with an error
// that contains `reason`. Both run on the same root, which is emptied after the row.
struct Attack {
    const char* what;
    std::function<Expected<void>(BeneathRoot&)> before; // what earlier entries made
    std::function<Expected<void>(BeneathRoot&)> entry;  // the entry that must be refused
    const char* reason;
};

// The `before` of rows that need no earlier entry; a default Expected<void> counts as success.
Expected<void> nothing(BeneathRoot&) { return {}; }

// Drops the value and keeps the error, so that openFile and openFolder fit the Expected<void> that
// Attack::entry returns.
template <typename T>
Expected<void> expectedVoid(const Expected<T>& opened)
{
    if (!opened)
        return unexpected(opened.error());
    return {};
}

TEST_F(BeneathRootTest, NoEntryReachesOutsideWhateverTheEntriesBeforeItMade)
{
    // makeLink accepts targets that lead outside; it is the later use of such a link that is
    // refused. Where the message names the link, it does so by its path from the root: for
    // "d/abs/planted" that is d/abs. Lambdas with an absolute path capture this, because scratch()
    // differs from run to run.
    const QList<Attack> attacks = {
        {"a file through a link that climbs out", [](BeneathRoot& r) { return r.makeLink("x", "../../.."); },
         [](BeneathRoot& r) { return r.writeFile("x/planted.txt", "p"); }, "x/planted.txt: the link x lies on its way"},
        {"a folder through a link to an absolute path",
         [this](BeneathRoot& r) { return r.makeLink("d/abs", scratch()); },
         [](BeneathRoot& r) { return r.makeFolder("d/abs/planted"); }, "d/abs/planted: the link d/abs lies on its way"},
        {"a link through a link", [](BeneathRoot& r) { return r.makeLink("up", ".."); },
         [](BeneathRoot& r) { return r.makeLink("up/planted", "x"); }, "up/planted: the link up lies on its way"},
        {"a file over a link to outside", [this](BeneathRoot& r) { return r.makeLink("over", scratch() + "/outside.txt"); },
         [](BeneathRoot& r) { return r.writeFile("over", "p"); }, "over: it exists already"},
        {"a folder where a link stands", [this](BeneathRoot& r) { return r.makeLink("f", scratch()); },
         [](BeneathRoot& r) { return r.makeFolder("f", 0777); }, "f: a link stands where the folder goes"},
        {"a name that climbs", nothing, [](BeneathRoot& r) { return r.writeFile("sub/../../planted.txt", "p"); },
         "sub/../../planted.txt: a path that climbs out of the folder"},
        {"an absolute name", nothing,
         [this](BeneathRoot& r) { return r.writeFile(scratch() + "/planted.txt", "p"); }, "an absolute path"},
        {"a hard link to a file outside", nothing,
         [](BeneathRoot& r) { return r.makeHardLink("hard", "../../outside.txt"); }, "which is not beneath the folder"},
        {"a hard link through a link", [](BeneathRoot& r) { return r.makeLink("y", "../.."); },
         [](BeneathRoot& r) { return r.makeHardLink("hard", "y/outside.txt"); }, "which is not beneath the folder"},
        {"a mode change through a link", [](BeneathRoot& r) { return r.makeLink("m", "../.."); },
         [](BeneathRoot& r) { return r.setMode("m/outside.txt", 0777); }, "m/outside.txt: the link m lies on its way"},
        {"a move out through a link", [](BeneathRoot& r) {
             // The source has to exist, so that the refusal comes from the destination and not
             // from a missing file.
             if (auto made = r.writeFile("in.txt", "i"); !made)
                 return made;
             return r.makeLink("z", "../..");
         },
         [](BeneathRoot& r) { return r.move("in.txt", "z/moved.txt"); }, "z/moved.txt: the link z lies on its way"},
        {"removing through a link", [](BeneathRoot& r) { return r.makeLink("w", "../.."); },
         [](BeneathRoot& r) { return r.removeAll("w/outside.txt"); }, "w/outside.txt: the link w lies on its way"},
        {"a file opened through a link", [](BeneathRoot& r) { return r.makeLink("p", "../.."); },
         [](BeneathRoot& r) { return expectedVoid(r.openFile("p/outside.txt")); }, "p/outside.txt: the link p lies on its way"},
        {"a file opened where a link stands", [this](BeneathRoot& r) { return r.makeLink("q", scratch() + "/outside.txt"); },
         [](BeneathRoot& r) { return expectedVoid(r.openFile("q")); }, "q: a link stands where the file is"},
        {"a folder opened through a link", [](BeneathRoot& r) { return r.makeLink("o", "../.."); },
         [](BeneathRoot& r) { return expectedVoid(r.openFolder("o/root")); }, "o/root: the link o lies on its way"},
        {"a link opened as a folder", [](BeneathRoot& r) { return r.makeLink("l", ".."); },
         [](BeneathRoot& r) { return expectedVoid(r.openFolder("l")); }, "l: a link stands where the folder is"},
    };
    // Opening for writing creates the file empty, and the temporary QFile closes it at once. Any
    // size but 0 later means that an entry wrote to it.
    ASSERT_TRUE(QFile(scratch() + "/outside.txt").open(QIODevice::WriteOnly));
    // Without an execute bit to begin with, a mode change to 0777 that got through the link would
    // show in the permission check below.
    QFile(scratch() + "/outside.txt").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Taken after outside.txt is made, so that the snapshot contains it.
    const QStringList before = outsideRoot();
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.what);
        ASSERT_TRUE(attack.before(*m_root));
        const auto result = attack.entry(*m_root);
        // Fatal, because the next line reads error(), which needs a failed result.
        ASSERT_FALSE(result);
        // Some rows give only part of the message: the one for an absolute path starts with a
        // folder name that changes per run.
        EXPECT_TRUE(result.error().contains(QString::fromUtf8(attack.reason))) << result.error().toStdString();
        EXPECT_EQ(outsideRoot(), before);
        EXPECT_EQ(QFile(scratch() + "/outside.txt").size(), 0);
        EXPECT_EQ(QFileInfo(scratch() + "/outside.txt").permissions() & QFileDevice::ExeOwner, 0);
        // The next row has to start from an empty root, or a link left by this one could be what
        // stops it.
        emptyRoot();
    }
}

TEST_F(BeneathRootTest, MakesFoldersFilesAndLinksAsTheArchiveSays)
{
    // The "." and the doubled slash drop out of the name, so the folder is bin/tools from here on.
    ASSERT_TRUE(m_root->makeFolder("./bin//tools", 0750));
    // 06755 is set-user-ID (04000) and set-group-ID (02000) on top of 0755.
    ASSERT_TRUE(m_root->writeFile("bin/tools/run", "#!/bin/sh\n", 06755));
    ASSERT_TRUE(m_root->makeLink("bin/latest", "tools/run"));
    // A folder of the test's own stands for one elsewhere on the machine.
    const QString elsewhere = scratch() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/lib"));
    // mkpath gives a mode that depends on the umask, so a known one is set for the comparison
    // further down.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ASSERT_TRUE(m_root->makeLink("bin/elsewhere", elsewhere));
    // The target of a hard link is named from the root, while the symbolic link above names its
    // target from its own folder, bin.
    ASSERT_TRUE(m_root->makeHardLink("bin/again", "bin/tools/run"));
    ASSERT_TRUE(m_root->makeFolder("bin/tools", 0700)) << "an existing folder is kept and gets the new mode";
    ASSERT_TRUE(m_root->setMode("bin/elsewhere", 0700)) << "a link keeps its own mode";
    ASSERT_TRUE(m_root->setModified("bin/latest", 1000000000));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(rootPath() + "/bin/tools/run").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "set-id bits never reach the disk";
    // The two names are bin/tools/run and bin/again, which share one inode.
    EXPECT_EQ(status.st_nlink, 2u);
    ASSERT_EQ(::stat(QFile::encodeName(rootPath() + "/bin/tools").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // lstat reads the link itself, so this checks that the time was set on bin/latest and not on
    // the file it leads to.
    ASSERT_EQ(::lstat(QFile::encodeName(rootPath() + "/bin/latest").constData(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1000000000);
    EXPECT_EQ(QFileInfo(rootPath() + "/bin/elsewhere").symLinkTarget(), elsewhere);
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "the mode of what a link leads to stays";
    EXPECT_EQ(m_root->kindOf("bin/latest"), BeneathRoot::Kind::Link);
    EXPECT_EQ(m_root->kindOf("bin/tools"), BeneathRoot::Kind::Folder);
    EXPECT_EQ(m_root->kindOf("bin/tools/run"), BeneathRoot::Kind::File);
    // The folder lib does exist behind the link, so None cannot come from a missing folder.
    EXPECT_EQ(m_root->kindOf("bin/elsewhere/lib"), BeneathRoot::Kind::None) << "never looked up through a link";

    const auto twice = m_root->createFile("bin/tools/run");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "bin/tools/run: it exists already");
    // The second name of a hard link opens the same file where it stands.
    auto again = m_root->openFile("bin/again");
    ASSERT_TRUE(again) << again.error().toStdString();
    // The new text has 12 bytes and the old "#!/bin/sh\n" has 10, so nothing of the old content
    // can remain behind it.
    ASSERT_EQ((*again)->write("#!/bin/bash\n"), 12);
    // Ends the file object held in the Expected, which flushes and closes it; otherwise the read
    // below could miss buffered text.
    again->reset();
    QFile run(rootPath() + "/bin/tools/run");
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    EXPECT_EQ(run.readAll(), "#!/bin/bash\n");
    EXPECT_EQ(m_root->openFile("bin/tools").error(), "bin/tools: it is not a file");
    // A plain blocking open of this pipe for writing would hang the test, since nothing holds its
    // other end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(rootPath() + "/bin/pipe").constData(), 0600), 0);
    EXPECT_FALSE(m_root->openFile("bin/pipe")) << "a pipe without a reader neither blocks nor opens";
    EXPECT_FALSE(m_root->openFile("bin/missing"));
    ASSERT_TRUE(m_root->writeFile("bin/other", "o"));
    EXPECT_FALSE(m_root->move("bin/other", "bin/again")) << "a move never replaces";
    // That this succeeds shows that the refused move left its source in place. The folder lib was
    // not there before, so the move also makes missing parents of the destination.
    ASSERT_TRUE(m_root->move("bin/other", "lib/other"));
    EXPECT_EQ(m_root->kindOf("lib/other"), BeneathRoot::Kind::File);
}

// A folder beneath, opened as a root, holds what is written through it and
// walks its own names as strictly as the root does.
TEST_F(BeneathRootTest, AFolderBeneathOpensAsARootOfItsOwn)
{
    ASSERT_TRUE(m_root->makeFolder("stage/c0", 0700));
    auto stage = m_root->openFolder("./stage//c0");
    ASSERT_TRUE(stage) << stage.error().toStdString();
    EXPECT_EQ(stage->path(), rootPath() + "/stage/c0");
    // From stage/c0 the link leads to the outer root. That is still beneath m_root but no longer
    // beneath stage, which therefore has to refuse it.
    ASSERT_TRUE(stage->makeLink("up", "../.."));
    const auto through = stage->writeFile("up/planted.txt", "p");
    ASSERT_FALSE(through);
    EXPECT_EQ(through.error(), "up/planted.txt: the link up lies on its way");
    // The folders Sample.app and Contents are made on the way.
    ASSERT_TRUE(stage->writeFile("Sample.app/Contents/Info.plist", "<plist/>"));
    EXPECT_EQ(m_root->kindOf("stage/c0/Sample.app/Contents/Info.plist"), BeneathRoot::Kind::File);
    // The move goes through the outer root, and stage then finds the name gone because both work
    // on the same folder on disk.
    ASSERT_TRUE(m_root->move("stage/c0/Sample.app", "Applications/Sample.app"));
    EXPECT_EQ(stage->kindOf("Sample.app"), BeneathRoot::Kind::None);

    auto again = m_root->openFolder(".");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kindOf("Applications/Sample.app"), BeneathRoot::Kind::Folder);
    EXPECT_FALSE(m_root->openFolder("Applications/Sample.app/Contents/Info.plist"));
    EXPECT_FALSE(m_root->openFolder("never/made"));
    EXPECT_FALSE(m_root->openFolder("../a"));
    // This test never makes outside.txt, so only the root's parent and the link from SetUp are
    // listed.
    EXPECT_EQ(outsideRoot(), QStringList({"a", "dangling-to-outside"}));
}

TEST_F(BeneathRootTest, RemovesATreeWithReadOnlyFoldersButNeverWhatItsLinksPointTo)
{
    ASSERT_TRUE(QFile(scratch() + "/kept.txt").open(QIODevice::WriteOnly));
    ASSERT_TRUE(m_root->makeFolder("t/locked"));
    ASSERT_TRUE(m_root->writeFile("t/locked/f", "f"));
    // From t/locked, "../.." is the root and two more steps reach scratch(), so the link leads to
    // the real kept.txt.
    ASSERT_TRUE(m_root->makeLink("t/locked/out", "../../../../kept.txt"));
    // This link leads to a folder that holds the root itself, so following it during the removal
    // would take kept.txt and the root along.
    ASSERT_TRUE(m_root->makeLink("t/dir", scratch()));
    // Set only once the entries are in place. An ordinary user cannot unlink anything in a folder
    // without write permission, so the removal has to change the mode before it can empty this
    // one.
    ASSERT_TRUE(m_root->setMode("t/locked", 0500));
    ASSERT_TRUE(m_root->removeAll("t"));
    EXPECT_EQ(m_root->kindOf("t"), BeneathRoot::Kind::None);
    EXPECT_TRUE(QFileInfo::exists(scratch() + "/kept.txt"));
    EXPECT_TRUE(QFileInfo::exists(scratch() + "/a/root"));
    EXPECT_TRUE(m_root->removeAll("never/made")) << "nothing to remove is no failure";
}

// However deep the tree, the removal holds one descriptor of its own at a
// time: with 64 descriptors to spend it still removes 300 levels, files and
// links on the way, and each level's siblings.
TEST_F(BeneathRootTest, RemovesATreeDeeperThanTheOpenFileLimit)
{
    QString way = "deep";
    for (int level = 0; level < 300; ++level) {
        ASSERT_TRUE(m_root->makeFolder(way));
        // Levels 0, 50, 100, 150, 200 and 250 get extra entries, so the removal has to deal with
        // siblings at several depths besides the straight chain.
        if (level % 50 == 0) {
            ASSERT_TRUE(m_root->writeFile(way + "/file", "f"));
            ASSERT_TRUE(m_root->makeFolder(way + "/sibling/inner", 0500));
            // At level 0 the five steps lead from deep past the root, a, scratch and climbs to
            // above/the, still in the test's temporary folder. From level 50 down they end inside
            // the tree.
            ASSERT_TRUE(m_root->makeLink(way + "/link", "../../../../.."));
        }
        way += "/d";
    }
    // Done after the whole chain stands, since an ordinary user could not make the next level in a
    // folder without write permission.
    ASSERT_TRUE(m_root->setMode("deep/d/d", 0500));
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const Expected<void> removed = m_root->removeAll("deep");
    // Restored before the result is checked, so that a failed removal does not leave later tests
    // with 64 descriptors.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_TRUE(removed) << removed.error().toStdString();
    EXPECT_EQ(m_root->kindOf("deep"), BeneathRoot::Kind::None);
    EXPECT_EQ(outsideRoot(), QStringList({"a", "dangling-to-outside"}));
}

TEST_F(BeneathRootTest, MakesAPrivateFolderOfANewNameAndWritesOnlyInsideIt)
{
    // A folder with the same prefix is there already and must not get in the way of the new ones.
    ASSERT_TRUE(m_root->makeFolder(".stage-kept"));
    auto first = m_root->makeUniqueFolder(".stage-");
    ASSERT_TRUE(first) << first.error().toStdString();
    auto second = m_root->makeUniqueFolder(".stage-");
    ASSERT_TRUE(second) << second.error().toStdString();
    const QString name = QFileInfo(first->path()).fileName();
    EXPECT_EQ(QFileInfo(first->path()).absolutePath(), rootPath());
    // ".stage-" has 7 characters, so a size of 13 means that 6 more were added to make the name
    // new.
    EXPECT_TRUE(name.startsWith(".stage-") && name.size() == 13) << name.toStdString();
    EXPECT_NE(first->path(), second->path());
    struct stat status {};
    // lstat does not follow links, so S_ISDIR holds only if the name itself is a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(first->path()).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // Its own root: names are beneath it, and it holds to the folder it made.
    ASSERT_TRUE(first->writeFile("inner/file", "f"));
    EXPECT_EQ(m_root->kindOf(name + "/inner/file"), BeneathRoot::Kind::File);
    // From inside the new folder this name would land directly in the outer root, which is where
    // the next line looks for it.
    EXPECT_FALSE(first->writeFile("../escaped", "e"));
    EXPECT_EQ(m_root->kindOf("escaped"), BeneathRoot::Kind::None);
    // The prefix has to be part of a single name: a slash would lead into another folder, and "."
    // and ".." are refused too.
    for (const QString& prefix : {QString("a/b"), QString(".."), QString(".")})
        EXPECT_FALSE(m_root->makeUniqueFolder(prefix)) << prefix.toStdString();
    EXPECT_EQ(outsideRoot(), QStringList({"a", "dangling-to-outside"}));
}

// The links of a bundle, for a write into it: each on the way is followed
// while it stays beneath, and one leading out is refused with its name.
TEST_F(BeneathRootTest, NamesWithinFollowLinksOnlyWhileTheyStayBeneath)
{
    ASSERT_TRUE(m_root->makeFolder("Contents/Versions/A"));
    ASSERT_TRUE(m_root->writeFile("Contents/Versions/A/Real", "x"));
    ASSERT_TRUE(m_root->makeLink("Contents/Versions/Current", "A"));
    ASSERT_TRUE(m_root->makeLink("Contents/Top", "Versions/Current/Real"));
    // An absolute target is accepted when it lies beneath the root, and the answer is given
    // relative to the root: Contents/Versions/A.
    ASSERT_TRUE(m_root->makeLink("Contents/Absolute", rootPath() + "/Contents/Versions/A"));
    ASSERT_TRUE(m_root->makeLink("Contents/Out", scratch() + "/a"));
    // From Contents, "../.." is the root's parent. No outside.txt exists there in this test, so
    // the refusal rests on where the link leads and not on what it finds.
    ASSERT_TRUE(m_root->makeLink("Contents/Up", "../../outside.txt"));
    ASSERT_TRUE(m_root->makeLink("Contents/Loop", "Loop"));
    // From Contents/Versions the ".." gives Contents, then Versions/Current follows, and Current
    // leads on to A: a link whose way holds another link.
    ASSERT_TRUE(m_root->makeLink("Contents/Versions/Sideways", "../Versions/Current"));
    struct Case {
        const char* name;
        // Decides about a link in last place: Contents/Top stays as it is with false and becomes
        // Contents/Versions/A/Real with true.
        bool followLast;
        QString answer; // empty: refused with `reason`
        QString reason;
    };
    // A ".." counts from where a followed link leads: in Contents/Absolute/../Current/Real the
    // link gives Contents/Versions/A, the ".." cuts that to Contents/Versions, and Current leads
    // to A again. Parts that do not exist are kept as written, so a name for a file still to be
    // made gets an answer.
    const QList<Case> cases = {
        {"Contents/Versions/Current/Real", false, "Contents/Versions/A/Real", {}},
        {"Contents/Top", true, "Contents/Versions/A/Real", {}},
        {"Contents/Top", false, "Contents/Top", {}},
        {"Contents/Absolute/Real", false, "Contents/Versions/A/Real", {}},
        {"Contents/Missing/More", true, "Contents/Missing/More", {}},
        // The way cut back (a "..", a link climbing or starting again from
        // the top): the links after it are still looked for where the way
        // now stands.
        {"Contents/Versions/A/../Current/Real", false, "Contents/Versions/A/Real", {}},
        {"Contents/Versions/Sideways/Real", false, "Contents/Versions/A/Real", {}},
        {"Contents/Absolute/../Current/Real", false, "Contents/Versions/A/Real", {}},
        {"Contents/Out/x", false, {}, "Contents/Out/x: the link Contents/Out leads out of the folder, to " + scratch() + "/a"},
        {"Contents/Out", true, {}, "Contents/Out: the link Contents/Out leads out of the folder, to " + scratch() + "/a"},
        {"Contents/Up", true, {}, "Contents/Up: the link Contents/Up leads out of the folder, to ../../outside.txt"},
        {"Contents/Loop", true, {}, "Contents/Loop: too many links on its way (Contents/Loop)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLast ? " (last followed)" : ""));
        const auto answer = m_root->nameWithin(c.name, c.followLast);
        if (c.answer.isEmpty()) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.reason);
        } else {
            ASSERT_TRUE(answer) << answer.error().toStdString();
            EXPECT_EQ(*answer, c.answer);
        }
    }
}

// A replaced file keeps its mode, a link in its place is replaced as the link,
// and nothing outside changes.
// A record's lines are added in one write each, to a file made when missing;
// a link at its name is refused, so what it leads to is left as it was.
TEST_F(BeneathRootTest, AppendsToAFileButNeverThroughALink)
{
    ASSERT_TRUE(m_root->appendTo("record", "one\n"));
    ASSERT_TRUE(m_root->appendTo("record", "two\n"));
    // No mode was passed, and the new file is readable and writable by its owner only.
    EXPECT_EQ(fileBeneath("record"), std::make_pair(QByteArray("one\ntwo\n"), 0600u));

    ASSERT_TRUE(m_root->makeLink("linked", scratch() + "/outside.txt"));
    const auto linked = m_root->appendTo("linked", "ours\n");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error(), "linked: a link stands where the file is");
    // The target did not exist before, so an append that followed the link would have created it.
    EXPECT_FALSE(QFileInfo::exists(scratch() + "/outside.txt"));
    ASSERT_TRUE(m_root->makeFolder("Folder"));
    EXPECT_FALSE(m_root->appendTo("Folder", "x"));
}

TEST_F(BeneathRootTest, ReplacesAFileOrALinkInOneRename)
{
    // The mode is read back after the replacement, so a new file that came with any other mode
    // would fail the check.
    ASSERT_TRUE(m_root->writeFile("Info.plist", "old", 0640));
    ASSERT_TRUE(m_root->replaceFile("Info.plist", "new"));
    EXPECT_EQ(fileBeneath("Info.plist"), std::make_pair(QByteArray("new"), 0640u));

    QFile outside(scratch() + "/outside.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("theirs");
    // Closing puts the text on disk before the link is replaced, and lets the same object be
    // opened again for reading.
    outside.close();
    ASSERT_TRUE(m_root->makeLink("Linked.plist", scratch() + "/outside.txt"));
    ASSERT_TRUE(m_root->replaceFile("Linked.plist", "ours"));
    // The name now holds a file of its own. A write through the link would have changed
    // outside.txt, which is read back next.
    EXPECT_FALSE(QFileInfo(rootPath() + "/Linked.plist").isSymLink());
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "theirs");

    ASSERT_TRUE(m_root->makeFolder("Folder"));
    const auto folder = m_root->replaceFile("Folder", "x");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Folder: a folder stands where the file is");
    // Hidden names are listed too, so a temporary file left by a replacement would show up as a
    // fourth entry.
    EXPECT_EQ(QDir(rootPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Folder", "Info.plist", "Linked.plist"}));
}

// A file given piece by piece takes the name's place only when its maker
// says it is whole; until then, and after a failure, the old file stands and
// nothing is left beside it.
TEST_F(BeneathRootTest, ReplacesAFileGivenPieceByPieceOnlyWhenItIsWhole)
{
    ASSERT_TRUE(m_root->makeFolder("Seal"));
    ASSERT_TRUE(m_root->writeFile("Seal/CodeResources", "old", 0640));
    // Reads the folder anew at each call, so it can show the state during the filling as well as
    // after it.
    const auto entries = [&] { return QDir(rootPath() + "/Seal").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    QStringList seenWhileFilling;
    const auto failed = m_root->replaceFileWith("Seal/CodeResources", [&](const BeneathRoot::PieceWriter& write) -> kx::Expected<void> {
        write("first ");
        // Taken in the middle of the filling, when the old file and the unfinished new one stand
        // side by side; hence the size of 2 expected below.
        seenWhileFilling = entries();
        return kx::unexpected(QStringLiteral("the maker's own reason"));
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the maker's own reason");
    EXPECT_EQ(seenWhileFilling.size(), 2);
    EXPECT_EQ(fileBeneath("Seal/CodeResources"), std::make_pair(QByteArray("old"), 0640u));
    EXPECT_EQ(entries(), QStringList({"CodeResources"}));

    ASSERT_TRUE(m_root->replaceFileWith("Seal/CodeResources", [](const BeneathRoot::PieceWriter& write) -> kx::Expected<void> {
        for (const char* piece : {"<dict>", "", "\t<key>files</key>", "</dict>"})
            write(piece);
        return {};
    }));
    EXPECT_EQ(fileBeneath("Seal/CodeResources"), std::make_pair(QByteArray("<dict>\t<key>files</key></dict>"), 0640u));
    EXPECT_EQ(entries(), QStringList({"CodeResources"}));

    ASSERT_TRUE(m_root->makeFolder("Seal/Folder"));
    const auto folder = m_root->replaceFileWith("Seal/Folder", [](const BeneathRoot::PieceWriter&) -> kx::Expected<void> {
        // The folder has to be noticed before the filling starts, so a call of this lambda is
        // itself a failure.
        ADD_FAILURE() << "filled for a folder";
        return {};
    });
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Seal/Folder: a folder stands where the file is");
}

TEST(BeneathRootNames, RefusesNamesThatCannotLieBeneath)
{
    EXPECT_EQ(BeneathRoot::refusalOf("a/b/c"), "");
    EXPECT_EQ(BeneathRoot::refusalOf("./a/./b"), "");
    // Only a part that is exactly ".." climbs; dots within or before other characters are ordinary
    // names.
    EXPECT_EQ(BeneathRoot::refusalOf("a..b/..c"), "");
    EXPECT_EQ(BeneathRoot::refusalOf("/etc/passwd"), "/etc/passwd: an absolute path");
    EXPECT_EQ(BeneathRoot::refusalOf("a/../../b"), "a/../../b: a path that climbs out of the folder");
    // This path ends at the folder itself and not above it, yet it is refused with the same
    // message as a climb.
    EXPECT_EQ(BeneathRoot::refusalOf("a/.."), "a/..: a path that climbs out of the folder");
    EXPECT_EQ(BeneathRoot::refusalOf("./"), "./: a name for no entry");
    // The message repeats the name with its NUL, so only what follows the first colon is compared,
    // with its leading space.
    EXPECT_EQ(BeneathRoot::refusalOf(QString("a") + QChar(u'\0') + "b").section(':', 1), " a name that holds a NUL character");
    EXPECT_FALSE(BeneathRoot::open("/nonexistent/folder"));
}

} // namespace
} // namespace kx

// Held places: a folder held by descriptor stays the folder checked whatever
// is put at its name later, the move into place is one rename between two
// held folders with the replaced item in the Trash, staging beside a
// destination happens only in a folder of the user's own closed to others,
// a copy kept for the user keeps a name nobody else had and outlives every
// clean-up, a copy a run kept to go on from and never settled goes only on
// a sealed record of that run, and a ~/Library that could be another user's
// is not used.

#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/HeldMove.h"
#include "platform/system/KeptCopyRecord.h"
#include "platform/system/StateRoot.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Trash.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

// Made in each fresh volume of a test's own mount namespace, so that its
// child can tell it from the machine's before it makes anything there.
constexpr char kOwnVolumeMarker[] = "kx-own-volume-of-this-test";

void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class HeldFolderTest : public kxtest::SandboxTest {
protected:
    QStringList trashed()
    {
        return QDir(sandbox().home() + "/.Trash").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// The new item takes the destination's name in one rename; what stood there
// (a folder, a file, a link to a folder outside) goes to the Trash as itself,
// with its origin; a link is never followed, so what it led to stays.
TEST_F(HeldFolderTest, TheMoveIsOneRenameAndWhatItReplacesGoesToTheTrash)
{
    const QString outside = sandbox().path("Outside");
    write(outside + "/keep.txt", "outside");
    struct Case {
        const char* name;
        std::function<void(const QString&)> make; // what stands at the destination first
        bool replaces;
    };
    const QList<Case> cases = {
        {"nothing", [](const QString&) {}, false},
        {"a folder", [](const QString& at) { write(at + "/old.txt", "old"); }, true},
        {"a file", [](const QString& at) { write(at, "old"); }, true},
        {"a link to a folder outside", [&](const QString& at) { QFile::link(outside, at); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sandbox().path("From")).removeRecursively();
        QDir(sandbox().path("To")).removeRecursively();
        QDir(sandbox().home() + "/.Trash").removeRecursively();
        write(sandbox().path("From/Item.app/new.txt"), "new");
        ASSERT_TRUE(QDir().mkpath(sandbox().path("To")));
        c.make(sandbox().path("To/Item.app"));
        auto from = HeldFolder::open(sandbox().path("From"));
        auto to = HeldFolder::open(sandbox().path("To"));
        ASSERT_TRUE(from && to);
        QString binned;
        QString trashError;
        ASSERT_TRUE(moveInto(*from, "Item.app", *to, &binned, &trashError));
        EXPECT_EQ(trashError, QString());
        EXPECT_EQ(read(sandbox().path("To/Item.app/new.txt")), "new");
        EXPECT_EQ(from->entryNames().value_or(QStringList{"?"}), QStringList{});
        EXPECT_EQ(trashed(), c.replaces ? QStringList{"Item.app"} : QStringList{});
        if (c.replaces) {
            EXPECT_EQ(binned, sandbox().home() + "/.Trash/Item.app");
            const auto record = Trash::record(binned);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->originalPath, sandbox().path("To/Item.app"));
        }
        EXPECT_EQ(read(outside + "/keep.txt"), "outside");
    }
}

// A held folder swapped after it was opened (renamed away, a link or another
// folder put at its name, or the path it was named by led elsewhere, a folder
// above it changed) is no longer in place; a sub-folder that is a link is
// refused when it is opened; moves through the held descriptors still reach
// the folder that was held.
TEST_F(HeldFolderTest, AFolderSwappedAfterItsCheckIsNoLongerInPlace)
{
    const QString share = sandbox().path("share");
    const QString shareMoved = sandbox().path("share-moved");
    const QString other = sandbox().path("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    struct Case {
        const char* name;
        bool sub;
        std::function<void(const QString&)> swap;
        QString heldNow = {}; // where the held folder stands after the swap; empty: its name with "-moved"
    };
    const QList<Case> cases = {
        {"sub-folder renamed away", true, [](const QString& at) { QDir().rename(at, at + "-moved"); }},
        {"sub-folder swapped for a link", true,
         [&](const QString& at) { QDir().rename(at, at + "-moved"), QFile::link(other, at); }},
        {"sub-folder swapped for another folder", true,
         [](const QString& at) { QDir().rename(at, at + "-moved"), QDir().mkdir(at); }},
        {"named folder swapped for a link", false,
         [&](const QString& at) { QDir().rename(at, at + "-moved"), QFile::link(other, at); }},
        // The folder still stands at its name in the folder above, which the
        // path no longer leads to.
        {"folder above a named folder renamed away", false, [&](const QString&) { QDir().rename(share, shareMoved); },
         shareMoved + "/Release"},
        {"folder above a named folder swapped for another holding its name", false,
         [&](const QString& at) { QDir().rename(share, shareMoved), QDir().mkpath(at); }, shareMoved + "/Release"},
        {"folder above a named folder swapped for a link to another holding its name", false,
         [&](const QString&) { QDir().rename(share, shareMoved), QDir().mkpath(other + "/Release"), QFile::link(other, share); },
         shareMoved + "/Release"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(share);
        QDir(share).removeRecursively();
        QDir(shareMoved).removeRecursively();
        QDir(other + "/Release").removeRecursively();
        const QString release = share + "/Release";
        ASSERT_TRUE(QDir().mkpath(release));
        auto parent = HeldFolder::open(share);
        ASSERT_TRUE(parent);
        auto held = c.sub ? HeldFolder::openSubFolder(*parent, "Release") : HeldFolder::open(release);
        ASSERT_TRUE(held) << held.error().toStdString();
        EXPECT_TRUE(held->stillInPlace());
        c.swap(release);
        const auto there = held->stillInPlace();
        ASSERT_FALSE(there);
        EXPECT_EQ(there.error(), "\"" + release + "\" was moved or replaced since it was checked.");
        // The descriptor still names the folder held, wherever it is now.
        write(sandbox().path("From/Item"), "new");
        auto from = HeldFolder::open(sandbox().path("From"));
        ASSERT_TRUE(from && moveInto(*from, "Item", *held));
        EXPECT_EQ(read((c.heldNow.isEmpty() ? release + "-moved" : c.heldNow) + "/Item"), "new");
        EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QFileInfo(other + "/Release").isDir() ? QStringList{"Release"} : QStringList{});
        EXPECT_EQ(QDir(other + "/Release").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    QFile::remove(share);
    QDir(share).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(QFile::link(other, share + "/Release"));
    auto parent = HeldFolder::open(share);
    ASSERT_TRUE(parent);
    const auto linked = HeldFolder::openSubFolder(*parent, "Release", true);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error(), "\"" + share + "/Release\" is a link, and a run writes only into a folder it reaches without one.");
}

// A folder a command line names is made with the folders missing on its
// way and held: a link someone puts at a missing name while the walk is on
// is refused rather than followed, so nothing is made where it leads; a
// file on the way is no folder to make one in.
TEST_F(HeldFolderTest, AFolderMadeOnItsWayIsHeldAndALinkPutOnTheWayIsRefused)
{
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    const QString out = sandbox().path("out");

    auto made = HeldFolder::makeAndOpen(out + "/a/b");
    ASSERT_TRUE(made) << made.error().toStdString();
    EXPECT_EQ(made->path(), out + "/a/b");
    EXPECT_TRUE(QFileInfo(out + "/a/b").isDir());
    auto again = HeldFolder::makeAndOpen(out + "/a/b");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->identity(), made->identity());

    write(sandbox().path("file"), "x");
    EXPECT_FALSE(HeldFolder::makeAndOpen(sandbox().path("file/a")));

    setHeldPlaceHook([&](const char* step) {
        if (std::string(step) == "folder-opened")
            QFile::link(victim, out + "/c");
    });
    const auto linked = HeldFolder::makeAndOpen(out + "/c/d");
    setHeldPlaceHook({});
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error(), "\"" + out + "/c\" is a link, and a run writes only into a folder it reaches without one.");
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// The emptied waiting folder goes only as the folder held: one that someone
// put at its name after the hold (empty too) stays, and so does a held
// folder that still holds anything.
TEST_F(HeldFolderTest, OnlyTheHeldFolderGoesWhenEmpty)
{
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Above/Waiting")));
    auto held = HeldFolder::open(sandbox().path("Above/Waiting"));
    ASSERT_TRUE(held);
    ASSERT_TRUE(QDir().rename(sandbox().path("Above/Waiting"), sandbox().path("Above/Moved")));
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Above/Waiting")));
    EXPECT_FALSE(held->removeIfEmpty());
    EXPECT_TRUE(QFileInfo(sandbox().path("Above/Waiting")).isDir());
    EXPECT_TRUE(QFileInfo(sandbox().path("Above/Moved")).isDir());

    write(sandbox().path("Above/Full/item.txt"), "kept");
    auto full = HeldFolder::open(sandbox().path("Above/Full"));
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->removeIfEmpty());
    EXPECT_EQ(read(sandbox().path("Above/Full/item.txt")), "kept");

    auto again = HeldFolder::open(sandbox().path("Above/Waiting"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->removeIfEmpty());
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("Above/Waiting")));
}

// A folder made unique beneath a held one is new, private and held; it goes
// with everything in it (read-only folders included, a link in it as the
// link) only while it is the folder at its name: one put in its place, or a
// link there, is left with what it leads to.
TEST_F(HeldFolderTest, AFolderMadeUniqueGoesWithItsContentsOnlyWhileItStands)
{
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Above")));
    write(sandbox().path("victim/theirs.txt"), "theirs");
    auto above = HeldFolder::open(sandbox().path("Above"));
    ASSERT_TRUE(above);
    auto first = HeldFolder::makeUniqueSubFolder(*above, "kxTemp_1_");
    auto second = HeldFolder::makeUniqueSubFolder(*above, "kxTemp_1_");
    ASSERT_TRUE(first) << first.error().toStdString();
    ASSERT_TRUE(second);
    EXPECT_NE(first->name(), second->name());
    EXPECT_TRUE(first->name().startsWith("kxTemp_1_"));
    EXPECT_EQ(first->name().size(), QString("kxTemp_1_").size() + 6);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(first->path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_FALSE(HeldFolder::makeUniqueSubFolder(*above, "a/b"));

    const QString path = first->path();
    write(path + "/Sample/Contents/Info.plist", "made");
    ASSERT_TRUE(QFile::link(sandbox().path("victim"), path + "/Sample/out"));
    ASSERT_EQ(::chmod(QFile::encodeName(path + "/Sample/Contents").constData(), 0555), 0);
    ASSERT_TRUE(QDir().rename(path, path + " moved"));
    ASSERT_TRUE(QFile::link(sandbox().path("victim"), path));
    EXPECT_FALSE(first->removeWithContents());
    EXPECT_EQ(read(sandbox().path("victim/theirs.txt")), "theirs");
    EXPECT_EQ(read(path + " moved/Sample/Contents/Info.plist"), "made");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().rename(path + " moved", path));
    EXPECT_TRUE(first->removeWithContents());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(read(sandbox().path("victim/theirs.txt")), "theirs");
    EXPECT_TRUE(QFileInfo(second->path()).isDir());
}

// Run by the test below under the shim that takes away both the exchange and
// the exclusive form of a rename: with the earlier item aside, something put
// at the destination's name before the new item goes in stays, as the look
// before the plain rename sees it.
TEST_F(HeldFolderTest, DISABLED_WithoutTheExclusiveRenameTheMoveLooksBeforeItRenames)
{
    write(sandbox().path("From/Item"), "new");
    write(sandbox().path("To/Item"), "old");
    auto from = HeldFolder::open(sandbox().path("From"));
    auto to = HeldFolder::open(sandbox().path("To"));
    ASSERT_TRUE(from && to);
    int planted = 0;
    setHeldPlaceHook([&](const char* step) {
        if (QByteArray(step) == "moved-aside" && !planted++)
            write(sandbox().path("To/Item"), "someone else's");
    });
    const Expected<void> moved = moveInto(*from, "Item", *to);
    setHeldPlaceHook({});
    EXPECT_EQ(planted, 1);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "\"" + sandbox().path("To/Item") + "\": File exists");
    EXPECT_EQ(read(sandbox().path("To/Item")), "someone else's");
    EXPECT_EQ(read(sandbox().path("From/Item")), "new");
}

TEST_F(HeldFolderTest, WithoutTheExclusiveRenameTheMoveLooksBeforeItRenames)
{
    kxtest::RunOptions options;
    options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_NO_EXCHANGE=1", "KXTEST_NO_NOREPLACE=1"};
    const auto run = kxtest::runDisabledCase("HeldFolderTest.DISABLED_WithoutTheExclusiveRenameTheMoveLooksBeforeItRenames", options);
    EXPECT_TRUE(run.ok()) << run;
    EXPECT_TRUE(run.outText().contains("[  PASSED  ] 1 test.")) << run;
}

// A folder opened by path is looked at twice for a link someone else could
// have put on the way: before the open and after it. Each look alone is what
// refuses a link there only at its own time: one put in between the first
// look and the open, or one that led the open astray and was taken away
// before the second look. Either way the folder the link led to is not held.
TEST_F(HeldFolderTest, ALinkOthersPutOnTheWayIsRefusedAtEitherLookOfTheOpen)
{
    const QString shared = sandbox().path("Shared");
    const QString out = shared + "/Out";
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    struct Case {
        const char* name;
        bool linkedFirst; // the link stands there before the open begins
        const char* step; // where the test swaps a link for a folder, or a folder for a link
    };
    for (const Case& c : {Case{"a link put in after the first look", false, "folder-looked-at"},
                          Case{"a link taken away after the open", true, "folder-opened"}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        ASSERT_TRUE(c.linkedFirst ? QFile::link(victim, out) : QDir().mkdir(out));
        int swaps = 0;
        setHeldPlaceHook([&](const char* step) {
            if (QByteArray(step) != c.step)
                return;
            ++swaps;
            if (c.linkedFirst) {
                QFile::remove(out);
                QDir().mkdir(out);
            } else {
                QDir().rmdir(out);
                QFile::link(victim, out);
            }
        });
        const Expected<HeldFolder> held = HeldFolder::open(out);
        setHeldPlaceHook({});
        EXPECT_EQ(swaps, c.linkedFirst ? 0 : 1);
        ASSERT_FALSE(held) << "holds " << held->path().toStdString();
        EXPECT_TRUE(held.error().endsWith(": someone else could have put it there, so a run does not follow it."))
            << held.error().toStdString();
    }
}

// Who else may change what a folder holds: other users' write bits without
// the sticky bit, or another owner (only root can give a folder away, so a
// run as an ordinary user leaves that row out).
TEST_F(HeldFolderTest, AFolderOthersMayChangeIsNamedWithItsReason)
{
    const QString folder = sandbox().path("Folder");
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        QString reason;
    };
    const uid_t me = ::geteuid();
    const QList<Case> cases = {
        {"closed", 0755, me, {}},
        {"open to all, sticky", 01777, me, {}},
        {"group-writable", 0775, me, "\"" + folder + "\" may be written by other users (mode 0775), who could change what it holds."},
        {"open to all", 0777, me, "\"" + folder + "\" may be written by other users (mode 0777), who could change what it holds."},
        {"another user's", 0755, 65534, "\"" + folder + "\" is not your own folder (its owner is user 65534)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != me && me != 0)
            continue;
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, gid_t(-1)), 0);
        auto held = HeldFolder::open(folder);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->whyOthersCouldChangeIt(), c.reason);
    }
}

// Run by the test below in a volume of its own: stages for the destination
// named in the environment and says where, or why not.
TEST(HeldFolderChild, DISABLED_StagesForADestination)
{
    const auto folder = itemReplacementFolder(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    std::cout << (folder ? "staged: " + folder->toStdString() : "refused: " + folder.error().toStdString()) << std::endl;
}

// In a mount namespace of its own, /dev/shm is a fresh volume whose top only
// root may write, and /tmp another, where nobody's home lies (the suite's own
// folder is closed to nobody); the marker each fresh volume carries proves
// it is not the machine's before anything is made there; its ".TemporaryItems" is another user's or open to all
// without the sticky bit (passed over), the temporary folder and HOME lie on
// another volume, so only the folder beside the destination is left: one
// that others may write is refused with its reason, one of the user's own
// closed to others is used. Root against nobody and nobody against root.
TEST_F(HeldFolderTest, DISABLED_InAVolumeOfItsOwnStagingBesideTheDestination)
{
    ASSERT_EQ(::geteuid(), 0u);
    for (const char* volume : {"/dev/shm", "/tmp"})
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(volume) + "/" + kOwnVolumeMarker))
            << volume << " is the machine's, not a volume of this test's own namespace";
    const auto as = [](uid_t user, const QStringList& command, const QStringList& environment = {}) {
        kxtest::RunOptions options;
        options.environment = environment;
        return user == 0 ? kxtest::runProgram(command.first(), command.mid(1), options)
                         : kxtest::runProgram("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command,
                                              options);
    };
    QTemporaryDir nobodyHome(QStringLiteral("/tmp/kx-beside-home-XXXXXX"));
    ASSERT_TRUE(nobodyHome.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(nobodyHome.path()).constData(), 65534, 65534), 0);
    struct Row {
        uid_t user;
        uid_t other;
        QString home;
        QString temporary;
    };
    const Row rows[] = {{0, 65534, sandbox().home(), QDir::tempPath()}, {65534, 0, nobodyHome.path(), "/tmp"}};
    ASSERT_EQ(::chmod("/dev/shm", 0755), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user);
        ASSERT_TRUE(removeTree("/dev/shm/.TemporaryItems") || !QFileInfo::exists("/dev/shm/.TemporaryItems"));
        // As the other user would have made it, had the top let them.
        const QByteArray items = "/dev/shm/.TemporaryItems";
        ASSERT_EQ(::mkdir(items.constData(), 0777), 0);
        ASSERT_EQ(::chmod(items.constData(), 0777), 0);
        ASSERT_EQ(::chown(items.constData(), row.other, row.other), 0);
        const QString tag = QString::number(row.user);
        for (const auto& [folder, mode] : {std::pair{QString("/dev/shm/shared-" + tag), 0777}, {"/dev/shm/own-" + tag, 0755}}) {
            SCOPED_TRACE(folder.toStdString());
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), row.user, row.user), 0);
            const auto run = as(row.user,
                                {QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=HeldFolderChild.DISABLED_StagesForADestination"},
                                {"HOME=" + row.home, "TMPDIR=" + row.temporary,
                                 "KXTEST_STAGING_DESTINATION=" + folder + "/Sample.app"});
            ASSERT_TRUE(run.ok()) << run;
            if (mode == 0777) {
                EXPECT_TRUE(run.outText().contains(
                    "refused: No private place for a temporary item on the volume of \"" + folder
                    + "/Sample.app\": other users may write in \"" + folder + "\""))
                    << run;
                EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
            } else {
                EXPECT_TRUE(run.outText().contains("staged: " + folder + "/(A Document Being Saved)-")) << run;
            }
        }
    }
}

// The test above, in a volume of its own that no other program sees.
TEST_F(HeldFolderTest, StagingBesideTheDestinationOnlyInAFolderOfTheUsersOwnClosedToOthers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a volume of the test's own and a second user take root";
    const QString marker = QString::fromLatin1(kOwnVolumeMarker);
    const auto result = kxtest::runProgram(
        "unshare", {"--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o mode=0755 kx-volume /dev/shm && : > /dev/shm/" + marker
                        + " && mount -t tmpfs -o mode=1777 kx-temporary /tmp && : > /tmp/" + marker
                        + " || exit 77; exec \"$@\"",
                    "sh",
                    QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                    "--gtest_filter=HeldFolderTest.DISABLED_InAVolumeOfItsOwnStagingBesideTheDestination"});
    if (result.exitCode == 77 || (!result.ok() && result.errText().contains("unshare")))
        GTEST_SKIP() << "no mount namespace for a volume of the test's own: " << result.errText().toStdString();
    EXPECT_TRUE(result.ok()) << result;
    EXPECT_TRUE(result.outText().contains("[  PASSED  ] 1 test.")) << result;
}

// Run by the test below: stages a copy in the temporary folder, keeps it for
// the user under the name in the environment, says where, and ends.
TEST(HeldFolderChild, DISABLED_KeepsACopy)
{
    const auto folder = temporaryStagingFolder();
    ASSERT_TRUE(folder) << folder.error().toStdString();
    write(*folder + "/Sample.app/Contents/Info.plist", "the copy");
    std::cout << "kept: " << keepStagingFolder(*folder, qEnvironmentVariable("KXTEST_KEPT_NAME")).toStdString() << std::endl;
}

// A copy kept for the user gets the name asked for, or, when another user
// took it first, a fresh one beside it; the taken name's folder is not
// touched, and the next start's clean-up removes neither (it names the
// copies once). As root (the name taken by nobody) and as an ordinary user.
TEST_F(HeldFolderTest, AKeptCopyKeepsANameNobodyHadAndOutlivesTheCleanUp)
{
    const QString temporary = QDir::tempPath();
    const QString kept = "Sample.app (kept by Kestrix)-Ab12Cd";
    struct Case {
        const char* name;
        bool taken;
    };
    for (const Case& c : {Case{"a free name", false}, Case{"a name taken first", true}}) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(temporary).entryList({"Sample.app (kept by Kestrix)*"}, QDir::Dirs))
            QDir(temporary + "/" + name).removeRecursively();
        const QString taken = temporary + "/" + kept;
        if (c.taken) {
            write(taken + "/theirs.txt", "another user's");
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
            }
        }
        kxtest::RunOptions options;
        options.environment = {"KXTEST_KEPT_NAME=" + kept};
        const auto run = kxtest::runProgram(QCoreApplication::applicationFilePath(),
                                            {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldFolderChild.DISABLED_KeepsACopy"},
                                            options);
        ASSERT_TRUE(run.ok()) << run;
        const qsizetype at = run.outText().indexOf("kept: ");
        ASSERT_GE(at, 0) << run;
        const QString place = run.outText().mid(at + 6).section('\n', 0, 0);
        if (c.taken) {
            EXPECT_TRUE(place.startsWith(taken + "-")) << place.toStdString();
            EXPECT_EQ(read(taken + "/theirs.txt"), "another user's");
        } else {
            EXPECT_EQ(place, taken);
        }
        // The run that kept it has ended: nothing holds it any more.
        removeAbandonedStagingFolders();
        EXPECT_EQ(read(place + "/Sample.app/Contents/Info.plist"), "the copy");
        EXPECT_TRUE(keptCopies().contains(place)) << keptCopiesLine().toStdString();
        EXPECT_TRUE(keptCopiesLine().contains("\"" + place + "\"")) << keptCopiesLine().toStdString();
        EXPECT_FALSE(keptCopiesLine({place + "/"}).contains("\"" + place + "\""))
            << "a kept copy whose run a start resumes is not left to the user";
        EXPECT_EQ(read(place + "/Sample.app/Contents/Info.plist"), "the copy") << "naming them removes nothing";
    }
    if (::geteuid() == 0)
        kxtest::ranAgainAsNobody();
}

// A ~/Library or ~/Library/Caches that is a link (into a folder another user
// could have made) or not the user's own is named in one line, and no
// staging folder or record goes into it.
TEST_F(HeldFolderTest, ALibraryThatCouldBeAnotherUsersIsNotUsed)
{
    const QString library = sandbox().home() + "/Library";
    const QString elsewhere = sandbox().path("Elsewhere");
    EXPECT_EQ(StateRoot::libraryFault(), QString());
    struct Case {
        const char* name;
        QString folder;
        std::function<bool(const QString&)> make;
        QString fault;
    };
    const QList<Case> cases = {
        {"~/Library a link", library, [&](const QString& at) { return QDir(at).removeRecursively() && QFile::link(elsewhere, at); },
         "is a link"},
        {"~/Library/Caches a link", library + "/Caches",
         [&](const QString& at) { return QDir(at).removeRecursively() && QFile::link(elsewhere, at); }, "is a link"},
        {"~/Library/Caches another user's", library + "/Caches",
         [](const QString& at) {
             return ::geteuid() == 0 && QDir(at).removeRecursively() && QDir().mkpath(at)
                    && ::chown(QFile::encodeName(at).constData(), 65534, 65534) == 0;
         },
         "is not your own folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/Caches"));
        QFile::remove(library);
        QDir(library).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(library + "/Caches"));
        if (!c.make(c.folder))
            continue;   // another owner takes root
        EXPECT_EQ(StateRoot::libraryFault(),
                  "\"" + c.folder + "\" " + c.fault + ": nothing private is kept in it (no staging records, no caches).");
        const auto staged = itemReplacementFolder(sandbox().path("Out/Sample.app"));
        ASSERT_TRUE(staged) << staged.error().toStdString();
        EXPECT_FALSE(staged->startsWith(elsewhere)) << staged->toStdString();
        EXPECT_FALSE(QFileInfo::exists(elsewhere + "/TemporaryItems")) << "no record goes through the link";
        EXPECT_FALSE(QFileInfo::exists(elsewhere + "/Caches/TemporaryItems"));
        QDir(*staged).removeRecursively();
        QFile::remove(library);
        QFile::remove(library + "/Caches");
        ::chown(QFile::encodeName(library + "/Caches").constData(), ::geteuid(), gid_t(-1));
    }
}

// A copy a run kept to go on from is removed at a later start only when a
// record sealed with this user's key proves it that run's, the run is over
// and the folder at the recorded place is still the one recorded: a record
// forged or sealed with another user's key, a run still holding its record,
// a copy a resumed run goes on from, and a link or another folder put in the
// copy's place are all left, with what they lead to.
class KeptCopyRecordTest : public kxtest::SandboxTest {
protected:
    QString records() const { return StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies")); }
    QStringList recordNames() const { return QDir(records()).entryList(QDir::Files); }
    // A kept copy in the temporary folder: an application of two files.
    QString makeCopy(const QString& name = QStringLiteral("Sample.app (kept by Kestrix)-A1b2C3"))
    {
        // Only ever inside the sandbox: a temporary folder gone would make
        // the path relative to wherever the test runs.
        const QString temporary = QDir::tempPath();
        EXPECT_TRUE(temporary.startsWith(QFileInfo(sandbox().scratch()).path() + u'/')) << temporary.toStdString();
        const QString copy = (temporary.startsWith(QFileInfo(sandbox().scratch()).path() + u'/') ? temporary : sandbox().path("tmp"))
                             + u'/' + name;
        write(copy + "/Sample.app/Contents/MacOS/Sample", QByteArray(1500, 'x'));
        write(copy + "/Sample.zip", "zipped");
        return copy;
    }
};

TEST_F(KeptCopyRecordTest, TheCopyOfARunThatEndedWithoutSettlingIsRemovedAndSaid)
{
    const QString copy = makeCopy();
    {
        auto held = KeptCopyRecord::hold(copy);
        ASSERT_TRUE(held) << held.error().toStdString();
        ASSERT_EQ(recordNames().size(), 1);
        const AbandonedCopies whileRunning = removeAbandonedKeptCopies();
        EXPECT_EQ(whileRunning.removed, 0) << "its run still holds the record";
        EXPECT_TRUE(QFileInfo::exists(copy + "/Sample.zip"));
    } // the run ends without settling, as a kill ends it
    const AbandonedCopies swept = removeAbandonedKeptCopies();
    EXPECT_EQ(swept.removed, 1) << swept.left.join('\n').toStdString();
    EXPECT_EQ(swept.bytes, 1506);
    EXPECT_EQ(swept.freedLine(), "Removed 1 copy that a run which ended before its clean-up kept, freeing 1,506 bytes.");
    EXPECT_TRUE(swept.left.isEmpty()) << swept.left.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(recordNames().isEmpty()) << "the record goes with its copy";
    EXPECT_TRUE(removeAbandonedKeptCopies().freedLine().isEmpty()) << "nothing is said when nothing went";
}

// A run that settled hands its copy to the person, who was told where it
// stays; and a copy a resumed run goes on from is that run's.
TEST_F(KeptCopyRecordTest, ASettledOrResumedRunsCopyStays)
{
    const QString settled = makeCopy(QStringLiteral("Sample.app (kept by Kestrix)-S1s2S3"));
    const QString resumed = makeCopy(QStringLiteral("Sample.app (kept by Kestrix)-R1r2R3"));
    {
        auto first = KeptCopyRecord::hold(settled);
        auto second = KeptCopyRecord::hold(resumed);
        ASSERT_TRUE(first && second);
        (*first)->forget();
    }
    const AbandonedCopies swept = removeAbandonedKeptCopies({resumed + u'/'});
    EXPECT_EQ(swept.removed, 0);
    EXPECT_EQ(read(settled + "/Sample.zip"), "zipped");
    EXPECT_EQ(read(resumed + "/Sample.zip"), "zipped");
    EXPECT_TRUE(recordNames().isEmpty()) << "the resumed run's old record is dealt with";
}

// Each case changes the record or the copy's place after the run ended; the
// copy (or what stands in its place, or what a link there leads to) stays
// as it is, and the record is named when it is the record that fails.
TEST_F(KeptCopyRecordTest, WhatCannotBeProvenTheRunsIsLeft)
{
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir::tempPath().startsWith(QFileInfo(sandbox().scratch()).path() + u'/')) << QDir::tempPath().toStdString();
    struct Case {
        const char* name;
        std::function<void(const QString& copy, const QString& record)> change;
        const char* said;   // in the line that names what was left
        QString stays;      // a file that must still read "zipped" afterwards
    };
    const QList<Case> cases = {
        {"a record changed after its seal",
         [](const QString&, const QString& record) {
             QByteArray bytes = read(record);
             bytes.replace("A1b2C3", "A1b2C4");
             write(record, bytes);
         },
         "its seal does not hold", "/Sample.zip"},
        {"a record sealed with another user's key",
         [this](const QString& copy, const QString& record) {
             QByteArray theirs;
             {
                 kxtest::Sandbox other;
                 auto held = KeptCopyRecord::hold(copy);
                 ASSERT_TRUE(held) << held.error().toStdString();
                 const QStringList names =
                     QDir(StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies"))).entryList(QDir::Files);
                 ASSERT_EQ(names.size(), 1);
                 theirs = read(StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies/")) + names.first());
             }
             QFile::remove(record);
             write(QFileInfo(record).path() + "/0123456789abcdef0123456789abcdef", theirs);
             ::chmod(QFile::encodeName(QFileInfo(record).path() + "/0123456789abcdef0123456789abcdef").constData(), 0600);
         },
         "its seal does not hold", "/Sample.zip"},
        {"a link planted in the copy's place",
         [&](const QString& copy, const QString&) {
             QDir().rename(copy, copy + " moved");
             write(victim + "/Sample.zip", "zipped");
             QFile::link(victim, copy);
         },
         "is a link", "victim"},
        {"another folder at the copy's name",
         [](const QString& copy, const QString&) {
             QDir().rename(copy, copy + " moved");
             write(copy + "/Sample.zip", "zipped");
         },
         "another folder stands at its name", "/Sample.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied, never removed: the temporary folder must stay the sandbox's.
        for (const QFileInfo& entry : QDir(QDir::tempPath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            entry.isSymLink() || !entry.isDir() ? (void)QFile::remove(entry.filePath())
                                                : (void)QDir(entry.filePath()).removeRecursively();
        QDir(victim).removeRecursively();
        QDir(records()).removeRecursively();
        const QString copy = makeCopy();
        {
            auto held = KeptCopyRecord::hold(copy);
            ASSERT_TRUE(held) << held.error().toStdString();
        }
        ASSERT_EQ(recordNames().size(), 1);
        c.change(copy, records() + u'/' + recordNames().first());
        const AbandonedCopies swept = removeAbandonedKeptCopies();
        EXPECT_EQ(swept.removed, 0);
        EXPECT_TRUE(swept.freedLine().isEmpty());
        ASSERT_EQ(swept.left.size(), 1) << swept.left.join('\n').toStdString();
        EXPECT_TRUE(swept.left.first().contains(QLatin1String(c.said))) << swept.left.first().toStdString();
        const QString kept = c.stays == QLatin1String("victim") ? victim + "/Sample.zip" : copy + c.stays;
        EXPECT_EQ(read(kept), "zipped");
        if (c.stays == QLatin1String("victim")) {
            EXPECT_EQ(read(copy + " moved/Sample.zip"), "zipped");
        }
    }
}

} // namespace
} // namespace kx::system

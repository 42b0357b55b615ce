/*
 * Plants something at a sandbox path, makes one call on it, then compares the result with what the
 * file system shows. The folder and fresh-file cases are tables whose rows pair a lambda that sets
 * the scene with the outcome wanted, and a running index gives each row its own path. The two
 * folder calls differ on a loose mode: preparePrivateFolder tightens it to 0700, openPrivateFolder
 * refuses the folder and leaves it alone. A call that yields an Expected<int> hands over a raw
 * descriptor, which the case must close. The core dump checks run in a disabled case, started by
 * the last one.
 */
#include "platform/system/PrivateFiles.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

class PrivateFiles : public kxtest::SandboxTest {
protected:
    // The helpers are static, so row lambdas that capture nothing can call them. A failed ASSERT
    // returns from this helper alone: the calling case is marked failed but carries on. The bytes
    // are flushed when f goes out of scope.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The marker for a file that cannot be opened keeps an absent file distinct from an empty one.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // lstat reports a link as itself, so a caller can tell a link from the file it leads to. If
    // nothing is there, a failure is recorded and the zeroed mode 0 comes back.
    static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode;
    }
};

// What stands at the folder's place decides: made, repaired, or refused with
// the reason; a refused folder keeps its mode.
TEST_F(PrivateFiles, APrivateFolderIsMadeRepairedOrRefused)
{
    // The target of the link row is given the loosest mode, so a repair made through the link
    // would show as 0700 in the last check.
    const QString elsewhere = sandbox().path("elsewhere");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0777);
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        // The user the folder must belong to. Passing geteuid() + 1 makes the test's own folder
        // count as another user's without root: for user 1000 the folder belongs to 1000 while
        // 1001 is expected.
        uid_t owner;
        QString refusal;   // "%1" is the folder's path in quotes
        // 0 means the mode is not compared, as for the link row, where lstat would give the link's
        // own mode.
        mode_t modeAfter;
    } rows[] = {
        {"missing, with its parents", [](const QString&) {}, ::geteuid(), {}, 0700},
        {"open to everyone",
         [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 01777); }, ::geteuid(), {},
         0700},
        {"readable by its group", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0750); },
         ::geteuid(), {}, 0700},
        {"another user's", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0777); },
         ::geteuid() + 1, "The folder %1 belongs to another user.", 0777},
        {"a link to a folder",
         [&](const QString& p) { QDir().mkpath(QFileInfo(p).path()); QFile::link(elsewhere, p); }, ::geteuid(),
         "%1 is a link, not a folder.", 0},
        {"a file",
         [](const QString& p) { QDir().mkpath(QFileInfo(p).path()); write(p, "x"); ::chmod(QFile::encodeName(p).constData(), 0666); },
         ::geteuid(), "%1 is not a folder.", 0666},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The parents do not exist yet either, so the first row also covers making them, and rows
        // that plant a link or a file must make the parent folder first.
        const QString folder = sandbox().path(QStringLiteral("case%1/Library/Caches/com.example.app").arg(index++));
        row.make(folder);
        const Expected<void> prepared = preparePrivateFolder(folder, row.owner);
        if (row.refusal.isEmpty()) {
            EXPECT_TRUE(prepared) << prepared.error().toStdString();
            EXPECT_TRUE(QFileInfo(folder).isDir());
        } else {
            ASSERT_FALSE(prepared);
            EXPECT_EQ(prepared.error(), row.refusal.arg('"' + folder + '"'));
        }
        if (row.modeAfter) {
            // The mask keeps the sticky and set-id bits too, so 01777 must come back as exactly
            // 0700, with the sticky bit gone.
            EXPECT_EQ(modeOf(folder) & 07777, row.modeAfter);
        }
    }
    EXPECT_EQ(modeOf(elsewhere) & 07777, 0777u) << "a link is never followed to repair what it points to";
}

// Whatever stood at the name, the file written is a new one, and nothing the
// old name led to is written.
TEST_F(PrivateFiles, AFreshFileNeverWritesThroughWhatStoodAtItsName)
{
    // One victim serves all the rows, so it must keep its bytes after each of them.
    const QString victim = sandbox().path("victim");
    write(victim, "keep");
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } rows[] = {
        {"nothing", [](const QString&) {}},
        {"an old file", [](const QString& p) { write(p, "old contents"); }},
        {"a link to another file", [&](const QString& p) { QFile::link(victim, p); }},
        {"a hard link to another file", [&](const QString& p) { ::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()); }},
        {"a dangling link", [&](const QString& p) { QFile::link(sandbox().path("nowhere"), p); }},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = sandbox().path(QStringLiteral("file%1").arg(index++));
        row.make(path);
        const Expected<int> fd = createFreshFile(path, 0600);
        ASSERT_TRUE(fd) << fd.error().toStdString();
        ASSERT_EQ(::write(*fd, "new", 3), 3);
        ::close(*fd);
        // modeOf does not follow links, so a regular file here means the link itself was replaced.
        EXPECT_TRUE(S_ISREG(modeOf(path)));
        EXPECT_EQ(modeOf(path) & 07777, 0600u);
        // Writing over the old file without emptying it would leave "new contents" here.
        EXPECT_EQ(read(path), "new");
        // In the hard link row both names share one inode, so emptying the old file in place,
        // rather than making a new one, would change the victim as well.
        EXPECT_EQ(read(victim), "keep");
        // Creating through the dangling link would have made this file.
        EXPECT_FALSE(QFile::exists(sandbox().path("nowhere")));
    }

    const QString folder = sandbox().path("folder");
    // The folder is not empty, so the check below also shows that the refusal removed nothing
    // inside it.
    QDir().mkpath(folder + "/inside");
    const Expected<int> refused = createFreshFile(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), '"' + folder + "\" cannot be replaced: it is a folder");
    EXPECT_TRUE(QFileInfo::exists(folder + "/inside"));
}

// A folder whose contents are trusted as found is opened only when nobody
// else could have put anything in it; it is refused, never repaired.
TEST_F(PrivateFiles, APrivateFolderIsOpenedOnlyWhenNobodyElseCouldReachIt)
{
    const QString elsewhere = sandbox().path("elsewhere");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    // Builds a row's maker for a given mode. The mode is captured by value because the returned
    // lambda outlives this call, and chmod sets it exactly, whatever the umask took from mkpath.
    const auto chmodded = [](mode_t mode) {
        return [mode](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), mode); };
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        // Passed to the call as its permission to create a missing folder; make, without the
        // underscore, is what sets the scene.
        bool make_ = true;
        uid_t owner = ::geteuid();
        QString refusal;   // "%1" is the folder's path in quotes
        // 0 skips the comparison: the row that must not create leaves nothing to look at, and a
        // link's own mode says nothing about the folder.
        mode_t modeAfter = 0;
    } rows[] = {
        {"missing, with its parents", [](const QString&) {}, true, ::geteuid(), {}, 0700},
        {"missing, not to be made", [](const QString&) {}, false, ::geteuid(),
         "The folder %1 cannot be opened: No such file or directory", 0},
        {"private", chmodded(0700), true, ::geteuid(), {}, 0700},
        {"open to everyone", chmodded(01777), true, ::geteuid(), "The folder %1 is open to other users (mode 1777).", 01777},
        {"readable by its group", chmodded(0750), true, ::geteuid(), "The folder %1 is open to other users (mode 0750).", 0750},
        {"another user's", chmodded(0700), true, ::geteuid() + 1, "The folder %1 belongs to another user.", 0700},
        {"a link to a private folder",
         [&](const QString& p) { QDir().mkpath(QFileInfo(p).path()); QFile::link(elsewhere, p); }, true, ::geteuid(),
         "%1 is a link, not a folder.", 0},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = sandbox().path(QStringLiteral("open%1/shm/registry").arg(index++));
        row.make(folder);
        const Expected<int> opened = openPrivateFolder(folder, row.make_, row.owner);
        if (row.refusal.isEmpty()) {
            ASSERT_TRUE(opened) << opened.error().toStdString();
            struct stat info {};
            // Asks the descriptor rather than the path, so it is the opened object itself that is
            // shown to be a folder.
            EXPECT_EQ(::fstat(*opened, &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            ::close(*opened);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error(), row.refusal.arg('"' + folder + '"'));
        }
        if (row.modeAfter) {
            // For refused rows this is the mode they were planted with: 01777 stays 01777.
            EXPECT_EQ(modeOf(folder) & 07777, row.modeAfter);
        }
    }
}

// Run by the case below: the program as it holds a password.
TEST_F(PrivateFiles, DISABLED_CoreDumpsAreOffInAChild)
{
    // Read before the call, as the hard limit is compared with it afterwards.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
    keepOutOfCoreDumps();
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
    QFile limits("/proc/self/limits");
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QByteArray line;
    // The kernel pads this table with runs of spaces; simplified() reduces each to one, so the
    // soft limit follows the label directly, as in "Max core file size 0 unlimited bytes".
    for (const QByteArray& row : limits.readAll().split('\n'))
        if (row.startsWith("Max core file size"))
            line = row.simplified();
    EXPECT_TRUE(line.startsWith("Max core file size 0 ")) << line.toStdString();
    struct rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &after), 0);
    // Only the soft limit drops to 0; the hard limit must stay as it was.
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    // The held folders still reach their folders through /proc/self/fd.
    const QString folder = sandbox().path("held");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opened after the change because a process that is not dumpable has its /proc entries owned
    // by root, and the folder calls must work in that state.
    auto held = HeldFolder::open(folder);
    ASSERT_TRUE(held) << held.error().toStdString();
    EXPECT_EQ(held->name(), "held");
    EXPECT_TRUE(held->stillInPlace()) << held->stillInPlace().error().toStdString();
    auto fresh = createFreshFileIn(held->descriptor(), "made");
    ASSERT_TRUE(fresh) << fresh.error().toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/made").isFile());
}

// No core file of any size and no memory for other processes to read, as
// the kernel reports it, while this user's own program still works beneath
// its held folders; in a child, so this process stays as it was.
TEST_F(PrivateFiles, CoreDumpsAreOff)
{
    // The string must match the suite and case names above exactly, or the filter selects nothing.
    const auto run = kxtest::runDisabledCase("PrivateFiles.DISABLED_CoreDumpsAreOffInAChild");
    EXPECT_TRUE(run.ok()) << run;
    // A run that selects no case can still exit with success, so the summary must also say that
    // one test passed.
    EXPECT_TRUE(run.outText().contains("[  PASSED  ] 1 test.")) << run;
}

} // namespace
} // namespace kx::system

/*
 * Checks that an alias file finds its target again after the target is renamed, moved, saved anew
 * or removed. Each test makes a target under the sandbox's scratch folder, writes an alias to it,
 * changes the target and compares what AliasFile::resolve gives with the exact path expected. The
 * hook behind kx::readAlias is tried only after installPlatformHooks has run. Following a move to
 * another folder depends on a capability of the thread, so that case is tested both with it and
 * without it.
 */
#include "platform/core/AliasHook.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/PlatformHooks.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kx::system {
namespace {

class Aliases : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the sandbox it sets up is used on the next line.
        SandboxTest::SetUp();
        // Paths as the aliases record them: without links in the folders above.
        base = QFileInfo(sandbox().scratch()).canonicalFilePath();
    }
    // Makes the folders above the file as needed and returns its full path. An existing file is
    // overwritten.
    QString file(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = base + '/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Tells whether this thread may open files by kernel handle; a status file that cannot be read
    // counts as no.
    static bool mayOpenByHandle()
    {
        // CAP_DAC_READ_SEARCH in the effective set of this thread: root on a host,
        // not in every container.
        QFile status("/proc/thread-self/status");
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The seven characters of "CapEff:" are skipped and the rest is read as a hexadecimal
            // mask. CAP_DAC_READ_SEARCH is capability 2, so its bit is 4: a mask of
            // 0000000000000004 gives true.
            if (line.startsWith("CapEff:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << CAP_DAC_READ_SEARCH);
        }
        return false;
    }
    // Canonical path of the scratch folder; the tests compare resolved paths with it as plain
    // strings, so a link in it would make them differ.
    QString base;
};

TEST_F(Aliases, RecordAndResolveInPlace)
{
    // The target is a document package: the alias points at the folder, while the file inside it
    // serves as something that is no alias.
    const QString target = file("Documents/Sample.kx4/mainData.plist");
    const QString folder = base + "/Documents/Sample.kx4";
    const QString alias = base + "/Aliases/com.example.sample";
    QDir().mkpath(base + "/Aliases");
    ASSERT_TRUE(kxtest::writeAlias(alias, folder));

    EXPECT_TRUE(AliasFile::isAlias(alias));
    EXPECT_FALSE(AliasFile::isAlias(target));
    EXPECT_FALSE(AliasFile::isAlias(folder));
    const auto record = AliasFile::read(alias);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->path, folder);
    EXPECT_TRUE(record->folder);
    EXPECT_NE(record->inode, 0u);
    EXPECT_EQ(AliasFile::resolve(alias).value(), folder);

    // Both programs read it through the core hook once the platform is installed.
    installPlatformHooks();
    EXPECT_EQ(kx::readAlias(alias), std::optional<QString>(folder));
    // A file that is no alias gives nullopt, unlike a broken alias, which gives its own path.
    EXPECT_EQ(kx::readAlias(target), std::nullopt);
}

TEST_F(Aliases, FollowTheTargetAfterARenameInItsFolder)
{
    const QString target = file("Documents/Old Name.kx4", "doc");
    const QString alias = base + "/alias";
    ASSERT_TRUE(kxtest::writeAlias(alias, target));
    // A rename keeps the inode and the folder, so only the recorded name is out of date.
    ASSERT_TRUE(QFile::rename(target, base + "/Documents/New Name.kx4"));
    EXPECT_EQ(AliasFile::resolve(alias).value(), base + "/Documents/New Name.kx4");
}

TEST_F(Aliases, FollowAMoveToAnotherFolderWithTheKernelHandle)
{
    if (!mayOpenByHandle())
        GTEST_SKIP() << "opening a file by its kernel handle needs CAP_DAC_READ_SEARCH, which an ordinary user "
                        "lacks (WithoutTheCapabilityOnlyRenamesInTheFolderAreFollowed checks what such a user gets)";
    const QString target = file("Documents/Doc.kx4", "doc");
    const QString alias = base + "/alias";
    ASSERT_TRUE(kxtest::writeAlias(alias, target));
    QDir().mkpath(base + "/Elsewhere");
    ASSERT_TRUE(QFile::rename(target, base + "/Elsewhere/Moved.kx4"));
    EXPECT_EQ(AliasFile::resolve(alias).value(), base + "/Elsewhere/Moved.kx4");
}

TEST_F(Aliases, WithoutTheCapabilityOnlyRenamesInTheFolderAreFollowed)
{
    // What an ordinary user's run can do: drop the capability from this
    // thread, in a process of its own so the tests after this one keep it.
    if (kxtest::ranAgainWith({}))
        return;
    // A pid of 0 means the calling thread, the one mayOpenByHandle reads about. Version 3 of the
    // interface spreads 64 capability bits over two structs, hence the array of two.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    // The present sets are read first, so that capset writes them back with a single bit changed.
    ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
    // Capability 2 lies in the first struct, which holds bits 0 to 31. Only the effective set is
    // changed, and that is the set the kernel checks.
    data[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
    ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
    // Makes sure the drop took effect; otherwise the failed lookup expected below would prove
    // nothing.
    ASSERT_FALSE(mayOpenByHandle());

    const QString renamed = file("Documents/A.kx4", "a");
    const QString moved = file("Documents/B.kx4", "b");
    ASSERT_TRUE(kxtest::writeAlias(base + "/alias-a", renamed));
    ASSERT_TRUE(kxtest::writeAlias(base + "/alias-b", moved));
    ASSERT_TRUE(QFile::rename(renamed, base + "/Documents/A renamed.kx4"));
    QDir().mkpath(base + "/Elsewhere");
    ASSERT_TRUE(QFile::rename(moved, base + "/Elsewhere/B.kx4"));

    EXPECT_EQ(AliasFile::resolve(base + "/alias-a").value(), base + "/Documents/A renamed.kx4");
    const auto lost = AliasFile::resolve(base + "/alias-b");
    ASSERT_FALSE(lost);
    // The error names the path the alias recorded, since the new place is not known.
    EXPECT_TRUE(lost.error().contains(moved)) << lost.error().toStdString();
}

TEST_F(Aliases, PreferTheRecordedPathWhenTheItemWasSavedAnew)
{
    // An atomic save puts a new inode at the old path; the alias still finds it.
    const QString target = file("Settings.plist", "old");
    const QString alias = base + "/alias";
    ASSERT_TRUE(kxtest::writeAlias(alias, target));
    const auto folder = itemReplacementFolder(target);
    ASSERT_TRUE(folder);
    QFile fresh(*folder + "/Settings.plist");
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("new");
    // Closing writes out what QFile still buffers, so the replacement is complete before it takes
    // the target's place.
    fresh.close();
    ASSERT_TRUE(replaceItem(target, fresh.fileName()));
    EXPECT_EQ(AliasFile::resolve(alias).value(), target);
}

TEST_F(Aliases, BrokenAndDamagedAliases)
{
    const QString target = file("gone.txt");
    const QString alias = base + "/alias";
    ASSERT_TRUE(kxtest::writeAlias(alias, target));
    ASSERT_TRUE(QFile::remove(target));
    // The alias file itself is intact; only its target is missing, and the message quotes the
    // recorded path.
    const auto resolved = AliasFile::resolve(alias);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), "The original item \"" + target + "\" cannot be found");

    // A broken alias stays itself, which is how file items tell it apart.
    installPlatformHooks();
    EXPECT_EQ(kx::readAlias(alias), std::optional<QString>(alias));

    // The magic alone makes a file an alias; reading it also takes a valid record after the magic.
    const QString damaged = file("damaged", QByteArray(AliasFile::kMagic) + "{not json");
    EXPECT_TRUE(AliasFile::isAlias(damaged));
    EXPECT_FALSE(AliasFile::read(damaged));
    EXPECT_FALSE(AliasFile::resolve(damaged));
    // This record is valid JSON, but its path is relative and is refused.
    const QString relative = file("relative", QByteArray(AliasFile::kMagic) + R"({"path":"../x"})");
    EXPECT_FALSE(AliasFile::read(relative));

    // An alias to a missing item is refused, and no half-made alias file is left behind.
    EXPECT_FALSE(kxtest::writeAlias(base + "/alias2", base + "/nothing"));
    EXPECT_FALSE(QFileInfo::exists(base + "/alias2"));
}

} // namespace
} // namespace kx::system

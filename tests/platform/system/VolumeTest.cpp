#include "platform/system/Volume.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kx::system {
namespace {

class Volumes : public kxtest::SandboxTest {};

TEST_F(Volumes, FindsTheMountThatHoldsAPath)
{
    const auto root = Volume::containing("/");
    ASSERT_TRUE(root) << root.error().toStdString();
    EXPECT_EQ(root->mountPoint(), "/");
    EXPECT_TRUE(root->isRootFileSystem());
    EXPECT_EQ(root->name(), "Macintosh HD");
    EXPECT_EQ(root->resourceValue("NSURLVolumeURLKey").value().toString(), "/");

    // /proc is its own mount, and so is everything below it.
    const auto proc = Volume::containing("/proc/self/status");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->mountPoint(), "/proc");
    EXPECT_EQ(proc->fileSystemType(), "proc");
    EXPECT_FALSE(proc->isRootFileSystem());
    EXPECT_EQ(proc->name(), "proc");

    // A link is looked through to the volume of its target.
    const QString link = sandbox().path("to-proc");
    // link-outside: only looked through for its volume, never written
    ASSERT_TRUE(QFile::link("/proc/self", link));
    EXPECT_EQ(Volume::containing(link)->mountPoint(), "/proc");

    // The sandbox's volume is the one of its device.
    struct stat item {};
    ASSERT_EQ(::stat(sandbox().scratch().toUtf8().constData(), &item), 0);
    const auto scratch = Volume::containing(sandbox().scratch());
    ASSERT_TRUE(scratch);
    EXPECT_EQ(scratch->device(), std::uint64_t(item.st_dev));
    EXPECT_TRUE(sandbox().scratch().startsWith(scratch->mountPoint() == "/" ? "/" : scratch->mountPoint() + '/'));

    const auto missing = Volume::containing(sandbox().path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST_F(Volumes, AnswersEveryReportKey)
{
    const auto volume = Volume::containing(sandbox().scratch());
    ASSERT_TRUE(volume);
    ASSERT_EQ(Volume::reportKeys().size(), 12);
    for (const QString& key : Volume::reportKeys()) {
        const auto value = volume->resourceValue(key);
        ASSERT_TRUE(value) << key.toStdString();
        if (key == "NSURLVolumeLocalizedFormatDescriptionKey")
            EXPECT_FALSE(value->toString().isEmpty());
        else
            EXPECT_EQ(value->typeId(), QMetaType::Bool) << key.toStdString();
    }
    // The test machine writes to a local, case-sensitive Linux file system.
    EXPECT_TRUE(volume->isLocal());
    EXPECT_FALSE(volume->isReadOnly());
    EXPECT_TRUE(volume->supportsSymbolicLinks());
    EXPECT_TRUE(volume->supportsCaseSensitiveNames());
    EXPECT_TRUE(volume->supportsCasePreservedNames());
    EXPECT_GT(volume->totalCapacity(), 0u);
    EXPECT_FALSE(volume->resourceValue("NSURLVolumeNoSuchKey"));

    const auto proc = Volume::containing("/proc");
    ASSERT_TRUE(proc);
    EXPECT_NE(proc->identifier(), volume->identifier());
}

} // namespace
} // namespace kx::system

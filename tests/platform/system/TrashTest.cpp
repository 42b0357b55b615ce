#include "platform/system/StateRoot.h"
#include "platform/system/Trash.h"
#include "platform/system/Volume.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

class TrashFolders : public kxtest::SandboxTest {
protected:
    QString file(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Returns a marker when the file can't be opened, so that a lost file can't pass for an empty
    // one.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void TearDown() override
    {
        Volume::setStandInMountPoint({});
        kxtest::SandboxTest::TearDown();
    }
    void trashesOnTheVolumeAt(const QString& top);
};

TEST_F(TrashFolders, ItemsOnTheHomeVolumeGoToTheUsersTrashUnderFreeNames)
{
    const QString trash = sandbox().home() + "/.Trash";
    // Row order matters, because each row finds the items of the earlier rows still in the trash.
    // The second Report.txt becomes "Report 2.txt", with the number before the extension, while
    // .hidden becomes ".hidden 2", since its leading dot starts no extension.
    struct Case {
        const char* name;
        const char* trashedAs;
    } cases[] = {
        {"Report.txt", "Report.txt"},
        {"Report.txt", "Report 2.txt"},
        {"Report.txt", "Report 3.txt"},
        {"README", "README"},
        {"README", "README 2"},
        {".hidden", ".hidden"},
        {".hidden", ".hidden 2"},
    };
    int round = 0;
    for (const Case& c : cases) {
        const QString original = file(sandbox().path(QString::number(round) + '/' + c.name), QByteArray::number(round));
        const auto trashed = Trash::moveToTrash(original);
        ASSERT_TRUE(trashed) << trashed.error().toStdString();
        EXPECT_EQ(*trashed, trash + '/' + c.trashedAs);
        EXPECT_FALSE(QFileInfo::exists(original));
        EXPECT_EQ(contents(*trashed), QByteArray::number(round));
        const auto record = Trash::record(*trashed);
        ASSERT_TRUE(record);
        // The original is gone by now and can't be resolved itself, so its parent folder is made
        // canonical and the name appended.
        EXPECT_EQ(record->originalPath, QFileInfo(QFileInfo(original).path()).canonicalFilePath() + '/' + c.name);
        EXPECT_TRUE(record->deletionDate.isValid());
        ++round;
    }
    EXPECT_EQ(QFileInfo(trash).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    // Bundles keep their extension after the number.
    QDir().mkpath(sandbox().path("a/Tool.app/Contents"));
    QDir().mkpath(sandbox().path("b/Tool.app/Contents"));
    EXPECT_EQ(Trash::moveToTrash(sandbox().path("a/Tool.app")).value(), trash + "/Tool.app");
    EXPECT_EQ(Trash::moveToTrash(sandbox().path("b/Tool.app")).value(), trash + "/Tool 2.app");
    EXPECT_TRUE(QFileInfo(trash + "/Tool 2.app/Contents").isDir());
}

TEST_F(TrashFolders, TrashesLinksThemselvesAndRefusesWhatIsNotThere)
{
    const QString target = file(sandbox().path("target.txt"), "kept");
    const QString link = sandbox().path("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    const auto trashed = Trash::moveToTrash(link);
    ASSERT_TRUE(trashed);
    EXPECT_TRUE(QFileInfo(*trashed).isSymLink());
    EXPECT_EQ(contents(target), "kept");

    const auto missing = Trash::moveToTrash(sandbox().path("nothing-here"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("No such file or directory")) << missing.error().toStdString();

    EXPECT_FALSE(Trash::moveToTrash(sandbox().home()));   // would hold its own Trash
}

// An item on the volume whose root is `top` goes to that volume's shared
// ".Trashes", into the user's own folder there.
void TrashFolders::trashesOnTheVolumeAt(const QString& top)
{
    const QString place = top + "/Downloads";
    const QString original = file(place + "/Archive.zip", "zip");
    const auto trashed = Trash::moveToTrash(original);
    ASSERT_TRUE(trashed) << trashed.error().toStdString();
    const QString own = top + "/.Trashes/" + QString::number(::getuid());
    // Only the start of the name is compared, so a numbered name would pass as well.
    EXPECT_TRUE(trashed->startsWith(own + "/Archive")) << trashed->toStdString();
    EXPECT_EQ(contents(*trashed), "zip");
    EXPECT_EQ(Trash::record(*trashed)->originalPath, original);
    EXPECT_EQ(Trash::folderFor(place).value(), own);

    // The shared folder lets every user in but nobody list it; each user's is private.
    EXPECT_EQ(QFileInfo(top + "/.Trashes").permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::WriteOther);
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
}

// The second volume is the test's own, and goes with it: as root a memory
// file system mounted at a folder of the scratch folder in a mount
// namespace of the test's own (the case runs again there); else, or where
// no namespace can be made, that folder standing as the volume's root.
TEST_F(TrashFolders, ItemsOnOtherVolumesGoToThatVolumesTrashes)
{
    const QString mounted = qEnvironmentVariable("KXTEST_VOLUME");
    if (!mounted.isEmpty()) {
        struct stat volume {};
        struct stat home {};
        ASSERT_EQ(::stat(QFile::encodeName(mounted).constData(), &volume), 0);
        ASSERT_EQ(::stat(QFile::encodeName(sandbox().home()).constData(), &home), 0);
        // Without a separate device the item would count as being on the home's volume, and the
        // checks below would prove nothing about other volumes.
        ASSERT_NE(volume.st_dev, home.st_dev) << "the volume is mounted";
        trashesOnTheVolumeAt(mounted);
        return;
    }
    // The path is made canonical because the helper compares the recorded original path with the
    // one it built from this root, without resolving either.
    const QString top = QFileInfo(sandbox().scratch()).canonicalFilePath() + "/Volume";
    ASSERT_TRUE(QDir().mkpath(top));
    if (::geteuid() == 0) {
        kxtest::RunOptions options;
        options.environment = {"KXTEST_VOLUME=" + top};
        // Private propagation keeps the mount out of the parent's namespace. The "sh" after the
        // script becomes $0, so "$@" holds just the test binary and its filter, and exec runs this
        // same case with KXTEST_VOLUME set.
        const auto result = kxtest::runProgram(
            "unshare", {"--mount", "--propagation", "private", "sh", "-c",
                        "mount -t tmpfs -o mode=0755 kx-volume \"$KXTEST_VOLUME\" || exit 77; exec \"$@\"", "sh",
                        QCoreApplication::applicationFilePath(),
                        "--gtest_filter=TrashFolders.ItemsOnOtherVolumesGoToThatVolumesTrashes"},
            options);
        if (result.exitCode != 77 && !(!result.ok() && result.errText().startsWith("unshare"))) {
            EXPECT_TRUE(result.ok()) << result;
            // A filter that matches no test also exits successfully, so the output must show that
            // one test really ran.
            EXPECT_TRUE(result.outText().contains("[  PASSED  ] 1 test.")) << result;
            EXPECT_EQ(QDir(top).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
                << "nothing outlives the volume";
            return;
        }
    }
    Volume::setStandInMountPoint(top);
    trashesOnTheVolumeAt(top);
    Volume::setStandInMountPoint({});
}

} // namespace
} // namespace kx::system

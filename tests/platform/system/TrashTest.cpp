#include "platform/system/Trash.h"
#include "platform/system/Volume.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(TrashFolders, ItemsOnTheHomeVolumeGoToTheUsersTrashUnderFreeNames)
{
    const QString trash = sandbox().home() + "/.Trash";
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

TEST_F(TrashFolders, ItemsOnOtherVolumesGoToThatVolumesTrashes)
{
    // /dev/shm is a memory file system of its own on Linux hosts and containers.
    const auto homeVolume = Volume::containing(sandbox().home());
    const auto shmVolume = Volume::containing("/dev/shm");
    if (!homeVolume || !shmVolume || shmVolume->mountPoint() != "/dev/shm" ||
        shmVolume->device() == homeVolume->device() || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm on a volume other than the home folder's";

    QTemporaryDir place("/dev/shm/kx-trash-test-XXXXXX");
    ASSERT_TRUE(place.isValid());
    const QString original = file(place.filePath("Archive.zip"), "zip");
    const auto trashed = Trash::moveToTrash(original);
    ASSERT_TRUE(trashed) << trashed.error().toStdString();
    const QString own = "/dev/shm/.Trashes/" + QString::number(::getuid());
    EXPECT_TRUE(trashed->startsWith(own + "/Archive")) << trashed->toStdString();
    EXPECT_TRUE(trashed->contains("/.Trashes/"));
    EXPECT_EQ(contents(*trashed), "zip");
    EXPECT_EQ(Trash::record(*trashed)->originalPath, original);
    EXPECT_EQ(Trash::folderFor(place.path()).value(), own);

    // The shared folder lets every user in but nobody list it; each user's is private.
    EXPECT_EQ(QFileInfo("/dev/shm/.Trashes").permissions() & (QFile::ReadOther | QFile::WriteOther),
              QFile::WriteOther);
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    QFile::remove(*trashed);
    QFile::remove(QFileInfo(*trashed).path() + '/' + Trash::kRecordFolder + '/' + QFileInfo(*trashed).fileName() +
                  ".json");
}

} // namespace
} // namespace kx::system

#include "platform/system/AtomicReplace.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kx::system {
namespace {

class AtomicReplace : public kxtest::SandboxTest {
protected:
    static void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static dev_t device(const QString& path)
    {
        struct stat item {};
        EXPECT_EQ(::stat(path.toUtf8().constData(), &item), 0) << path.toStdString();
        return item.st_dev;
    }
    // A fresh folder on the destination's volume, holding `content` under the destination's name.
    QString prepared(const QString& destination, const QByteArray& content, bool asFolder = false)
    {
        const auto folder = itemReplacementFolder(destination);
        EXPECT_TRUE(folder) << (folder ? "" : folder.error().toStdString());
        const QString item = *folder + '/' + QFileInfo(destination).fileName();
        if (asFolder)
            write(item + "/Contents/marker", content);
        else
            write(item, content);
        return item;
    }
};

TEST_F(AtomicReplace, BackupNames)
{
    EXPECT_EQ(backupNameFor("settings.plist"), "settings(backup).plist");
    EXPECT_EQ(backupNameFor("README"), "README(backup).");
    EXPECT_EQ(backupNameFor(".config"), "(backup).config");
    EXPECT_EQ(backupNameFor("Archive.tar.gz"), "Archive.tar(backup).gz");
}

TEST_F(AtomicReplace, ReplacesFilesAndFoldersOfEitherKind)
{
    const QString destination = sandbox().path("out/settings.plist");

    // A destination that does not exist yet is created.
    QDir().mkpath(sandbox().path("out"));
    QString item = prepared(destination, "first");
    ASSERT_TRUE(replaceItem(destination, item));
    EXPECT_EQ(read(destination), "first");
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_TRUE(QDir(QFileInfo(item).path()).isEmpty());   // the caller removes the emptied folder

    item = prepared(destination, "second");
    ASSERT_TRUE(replaceItem(destination, item));
    EXPECT_EQ(read(destination), "second");
    EXPECT_FALSE(QFileInfo::exists(item));

    // A whole bundle replaces a bundle, and a file may replace a folder.
    const QString bundle = sandbox().path("out/Sample.app");
    write(bundle + "/Contents/old-only", "old");
    item = prepared(bundle, "new", true);
    ASSERT_TRUE(replaceItem(bundle, item));
    EXPECT_EQ(read(bundle + "/Contents/marker"), "new");
    EXPECT_FALSE(QFileInfo::exists(bundle + "/Contents/old-only"));
    EXPECT_FALSE(QFileInfo::exists(item));
    item = prepared(bundle, "flat");
    ASSERT_TRUE(replaceItem(bundle, item));
    EXPECT_EQ(read(bundle), "flat");

    // Nothing is left beside the destination.
    EXPECT_EQ(QDir(sandbox().path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Sample.app", "settings.plist"}));
}

// A swap puts the new item in place as a replace does, and leaves the
// replaced one where the new one was, for the caller to dispose of.
TEST_F(AtomicReplace, SwapKeepsTheReplacedItemWhereTheNewOneWas)
{
    const QString destination = sandbox().path("out/Sample.zip");
    QDir().mkpath(sandbox().path("out"));
    QString item = prepared(destination, "first");
    ASSERT_TRUE(swapItemIn(destination, item));
    EXPECT_EQ(read(destination), "first");
    EXPECT_FALSE(QFileInfo::exists(item));   // nothing was replaced

    item = prepared(destination, "second");
    ASSERT_TRUE(swapItemIn(destination, item));
    EXPECT_EQ(read(destination), "second");
    EXPECT_EQ(read(item), "first");
    EXPECT_EQ(QDir(sandbox().path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Sample.zip"});

    // A failed swap changes neither.
    EXPECT_FALSE(swapItemIn(destination, sandbox().path("no-such-item")));
    EXPECT_EQ(read(destination), "second");
}

// The replaced tree is removed by several removers at once: every file,
// hidden ones and links included, and every folder goes; what a link points
// at outside the tree stays.
TEST_F(AtomicReplace, TheReplacedTreeGoesWholeAndLinksAreNotFollowed)
{
    const QString outside = sandbox().path("outside");
    write(outside + "/kept.txt", "kept");
    const QString bundle = sandbox().path("out/Big.app");
    for (int i = 0; i < 300; ++i)
        write(bundle + QStringLiteral("/Contents/Resources/g%1/%2/f%3.txt").arg(i % 7).arg(i % 3).arg(i), QByteArray(i, 'x'));
    write(bundle + "/Contents/.hidden", "h");
    QDir().mkpath(bundle + "/Contents/Empty/Deeper");
    ASSERT_TRUE(QFile::link(outside, bundle + "/Contents/to-folder"));
    ASSERT_TRUE(QFile::link(outside + "/kept.txt", bundle + "/Contents/to-file"));
    ASSERT_TRUE(QFile::link(sandbox().path("nothing-here"), bundle + "/Contents/dangling"));

    const QString item = prepared(bundle, "new", true);
    ASSERT_TRUE(replaceItem(bundle, item));
    EXPECT_EQ(read(bundle + "/Contents/marker"), "new");
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_TRUE(QDir(QFileInfo(item).path()).isEmpty());
    EXPECT_EQ(read(outside + "/kept.txt"), "kept");

    // A link or a file on its own is removed as itself.
    const QString link = sandbox().path("link");
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_TRUE(removeTree(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read(outside + "/kept.txt"), "kept");
    EXPECT_TRUE(removeTree(outside + "/kept.txt"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/kept.txt"));
    EXPECT_FALSE(removeTree(sandbox().path("nothing-here")));
}

TEST_F(AtomicReplace, AFailedReplaceChangesNothing)
{
    const QString destination = sandbox().path("keep.txt");
    write(destination, "kept");
    const auto missing = replaceItem(destination, sandbox().path("no-such-item"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("No such file or directory")) << missing.error().toStdString();
    EXPECT_EQ(read(destination), "kept");

    // Across volumes nothing can be swapped atomically; both items stay.
    QTemporaryDir other("/dev/shm/kx-replace-XXXXXX");
    if (other.isValid() && device(other.path()) != device(sandbox().scratch())) {
        const QString foreign = other.filePath("keep.txt");
        write(foreign, "foreign");
        ASSERT_FALSE(replaceItem(destination, foreign));
        EXPECT_EQ(read(destination), "kept");
        EXPECT_EQ(read(foreign), "foreign");
    }
}

TEST_F(AtomicReplace, ReplacementFoldersLieOnTheDestinationsVolume)
{
    const auto local = itemReplacementFolder(sandbox().path("not/yet/there.txt"));
    ASSERT_TRUE(local);
    EXPECT_TRUE(QDir(*local).isEmpty());
    EXPECT_EQ(device(*local), device(sandbox().scratch()));
    const auto second = itemReplacementFolder(sandbox().path("not/yet/there.txt"));
    EXPECT_NE(*second, *local);

    QTemporaryDir other("/dev/shm/kx-replace-XXXXXX");
    if (!other.isValid() || device(other.path()) == device(QDir::tempPath()))
        GTEST_SKIP() << "no second volume at /dev/shm";
    const auto remote = itemReplacementFolder(other.filePath("file.txt"));
    ASSERT_TRUE(remote) << remote.error().toStdString();
    EXPECT_EQ(device(*remote), device(other.path()));
    QDir(*remote).removeRecursively();
}

TEST_F(AtomicReplace, AReaderInAnotherProcessNeverSeesTheFolderMissing)
{
    // The reader opens <folder>/marker as fast as it can until told to stop and
    // counts every read that found no folder or a partial file.
    const QString folder = sandbox().path("Bundle.app");
    write(folder + "/marker", "generation 0");
    const char* reader = R"(
import os, select, sys
path = os.path.join(sys.argv[1], "marker")
reads = bad = 0
print("ready", flush=True)
while not select.select([sys.stdin], [], [], 0)[0]:
    try:
        with open(path) as f:
            text = f.read()
        if not text.startswith("generation "):
            bad += 1
    except OSError:
        bad += 1
    reads += 1
print(reads, bad, flush=True)
)";
    kxtest::RunningProgram process("python3", {"-c", reader, folder});
    ASSERT_TRUE(process.started());
    ASSERT_EQ(process.readLine(30000), QByteArray("ready"));

    for (int generation = 1; generation <= 300; ++generation) {
        const QString item = prepared(folder, "generation " + QByteArray::number(generation), true);
        QFile::rename(item + "/Contents/marker", item + "/marker");
        QDir(item + "/Contents").removeRecursively();
        ASSERT_TRUE(replaceItem(folder, item));
        QDir().rmdir(QFileInfo(item).path());
    }
    process.write("stop\n");
    const kxtest::ProgramResult finished = process.finish(30000);
    ASSERT_TRUE(finished.ok()) << finished;
    const QList<QByteArray> counts = finished.out.trimmed().split(' ');
    ASSERT_EQ(counts.size(), 2) << finished;
    EXPECT_GT(counts[0].toInt(), 0);
    EXPECT_EQ(counts[1].toInt(), 0) << "reads that found no folder or a partial file";
    EXPECT_EQ(read(folder + "/marker"), "generation 300");
}

} // namespace
} // namespace kx::system

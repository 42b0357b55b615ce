// Item handles: following an item through renames, losing it at its last
// link, taking up a replacement, and the re-pointing done by replaceItem, also
// while another thread asks.
#include "platform/system/AtomicReplace.h"
#include "platform/system/ItemHandle.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

class ItemHandles : public kxtest::SandboxTest {
protected:
    QString write(const QString& relative, const QByteArray& content)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).canonicalFilePath();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }
};

TEST_F(ItemHandles, FollowRenamesAndLoseTheItemAtItsLastLink)
{
    // Names that end the way the kernel marks a deleted item are still names.
    const QString original = write("a/notes (deleted)", "x");
    auto handle = ItemHandle::open(original);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->currentPath(), original);
    EXPECT_FALSE(handle->isFolder());

    const QString moved = QFileInfo(original).path() + "/b (deleted)";
    ASSERT_TRUE(QFile::rename(original, moved));
    EXPECT_EQ(handle->currentPath(), moved);

    // A file that happens to carry the kernel's mark is not taken for the
    // item once the item's name is gone, nor is a hard link it still has.
    const QString lookalike = moved + " (deleted)";
    const QString linked = QFileInfo(original).path() + "/c";
    ASSERT_EQ(::link(QFile::encodeName(moved).constData(), QFile::encodeName(linked).constData()), 0);
    ASSERT_TRUE(QFile::remove(moved));
    write("a/b (deleted) (deleted)", "other");
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_EQ(handle->currentPath(), QString());
    EXPECT_FALSE(handle->isFolder());

    EXPECT_FALSE(ItemHandle::open(moved));
    EXPECT_FALSE(ItemHandle::open(QString()));
}

TEST_F(ItemHandles, HoldLinksAsThemselvesAndFoldersAsFolders)
{
    const QString folder = QFileInfo(write("tree/inner/file", "x")).path();
    const QString link = sandbox().path("tree/link");
    ASSERT_TRUE(QFile::link(folder, link));

    auto folderHandle = ItemHandle::open(folder);
    auto linkHandle = ItemHandle::open(link);
    ASSERT_TRUE(folderHandle && linkHandle);
    EXPECT_TRUE(folderHandle->isFolder());
    EXPECT_FALSE(linkHandle->isFolder());
    EXPECT_EQ(linkHandle->currentPath(), QFileInfo(link).absoluteFilePath());

    // A removed folder is lost like a file.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(folderHandle->currentPath(), QString());
}

TEST_F(ItemHandles, TakeUpWhatAnotherProgramSavedOverTheItem)
{
    const QString path = write("doc.txt", "old");
    auto handle = ItemHandle::open(path);
    ASSERT_TRUE(handle);
    const ino_t before = handle->inode();

    // Write a new file beside it and rename it over, as editors save.
    const auto saved = kxtest::runProgram("/bin/sh", {"-c", "printf new > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "sh", path});
    ASSERT_TRUE(saved.ok()) << saved.errText().toStdString();
    EXPECT_EQ(handle->currentPath(), path);
    EXPECT_NE(handle->inode(), before);

    // From then on it follows the new item.
    const QString renamed = QFileInfo(path).path() + "/renamed.txt";
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(handle->currentPath(), renamed);
    EXPECT_EQ(read(renamed), "new");
}

TEST_F(ItemHandles, ReplaceItemRepointsTheHandlesOfTheReplacedItemOnly)
{
    const QString path = write("doc.txt", "old");
    const QString other = write("other.txt", "other");
    auto first = ItemHandle::open(path);
    auto second = ItemHandle::open(path);
    auto unrelated = ItemHandle::open(other);
    ASSERT_TRUE(first && second && unrelated);

    const QString folder = *itemReplacementFolder(path);
    const QString newItem = folder + "/doc.txt";
    {
        QFile file(newItem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    ASSERT_TRUE(replaceItem(path, newItem));

    // The old inode is gone and its handles hold the new one, which they then
    // follow through a rename.
    const QString renamed = QFileInfo(path).path() + "/renamed.txt";
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(first->currentPath(), renamed);
    EXPECT_EQ(second->currentPath(), renamed);
    EXPECT_EQ(unrelated->currentPath(), other);
    EXPECT_EQ(read(renamed), "new");
}

TEST_F(ItemHandles, ReplacedFoldersKeepTheItemsInsideFound)
{
    const QString inner = write("App.app/Contents/Info.plist", "old");
    const QString bundle = QFileInfo(QFileInfo(inner).path()).path();
    auto bundleHandle = ItemHandle::open(bundle);
    auto contentsHandle = ItemHandle::open(QFileInfo(inner).path());
    ASSERT_TRUE(bundleHandle && contentsHandle);

    const QString folder = *itemReplacementFolder(bundle);
    ASSERT_TRUE(QDir().mkpath(folder + "/App.app/Contents"));
    ASSERT_TRUE(replaceItem(bundle, folder + "/App.app"));
    EXPECT_EQ(bundleHandle->currentPath(), bundle);
    // The old Contents went with the old bundle; the handle takes up the new one.
    EXPECT_EQ(contentsHandle->currentPath(), bundle + "/Contents");
    struct stat contents {};
    ASSERT_EQ(::stat(QFile::encodeName(bundle + "/Contents").constData(), &contents), 0);
    EXPECT_EQ(contentsHandle->inode(), contents.st_ino);
}

TEST_F(ItemHandles, SavesOnAWorkerNeverLoseTheItemForAReader)
{
    const QString path = write("doc.txt", "0");
    auto handle = ItemHandle::open(path);
    ASSERT_TRUE(handle);

    std::atomic<bool> failed = false;
    std::atomic<bool> done = false;
    std::thread saver([&] {
        for (int i = 1; i <= 100; ++i) {
            const auto folder = itemReplacementFolder(path);
            QFile file(folder ? *folder + "/doc.txt" : QString());
            if (!folder || !file.open(QIODevice::WriteOnly)) {
                failed = true;
                break;
            }
            file.write(QByteArray::number(i));
            file.close();
            if (!replaceItem(path, *folder + "/doc.txt"))
                failed = true;
            QDir().rmdir(*folder);
        }
        done = true;
    });
    // Asked all the while the saves go on.
    int answers = 0;
    int wrong = 0;
    while (!done || answers < 100) {
        ++answers;
        if (handle->currentPath() != path)
            ++wrong;
    }
    saver.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(handle->currentPath(), path);
    EXPECT_EQ(read(path), "100");
}

TEST_F(ItemHandles, GiveTheirDescriptorBackWhenDestroyed)
{
    const QString path = write("doc.txt", "x");
    const int handlesBefore = liveItemHandles();
    const int descriptorsBefore = openDescriptors();
    {
        auto a = ItemHandle::open(path);
        auto b = ItemHandle::open(path);
        EXPECT_EQ(liveItemHandles(), handlesBefore + 2);
    }
    EXPECT_EQ(liveItemHandles(), handlesBefore);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

} // namespace
} // namespace kx::system

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/JSONFiles.h"

#include "platform/system/AtomicReplace.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/core/RuntimeException.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldDescriptors.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Tarnkit {
namespace {

const QString kHostileName = QStringLiteral("-n \"x\" $(rm y) `z`;\n\u00DCber\\settings.plist");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

dev_t deviceOf(const QString& path)
{
    struct stat item {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &item), 0) << path.toStdString();
    return item.st_dev;
}

class AtomicSave : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        // Temporary folders of this test stay inside its sandbox, where leftovers can be seen.
        temporary = sandbox().path("tmp");
        ASSERT_TRUE(QDir().mkpath(temporary));
        sandbox().setEnv("TMPDIR", temporary.toUtf8());
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook({});
        kxtest::SandboxTest::TearDown();
    }
    // Folders left in the temporary folder.
    QStringList leftovers() const
    {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // A save staged for `destination`, its folder held first, as a caller
    // holds it where the place was chosen.
    struct Staged {
        SavePlace place;
        std::shared_ptr<kx::system::HeldFolder> staging;
        kx::FileItem folder() const { return staging ? kx::FileItem(staging->path()) : kx::FileItem(); }
        kx::FileItem item() const { return staging ? folder().child(place.name) : kx::FileItem(); }
    };
    static Staged stage(const kx::FileItem& destination, QString& error)
    {
        const kx::Expected<SavePlace> place = SavePlace::of(destination);
        if (!place) {
            error = place.error();
            return {};
        }
        return {*place, atomicSaveLocation(*place, error)};
    }
    static bool swap(const Staged& staged, QString& error, bool removeFolder, OtherNames otherNames = OtherNames::Break)
    {
        return atomicSaveReplace(staged.place, *staged.staging, error, removeFolder, otherNames);
    }
    // The whole save of bytes at `destination`, its folder held first.
    static bool saveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error,
                          OtherNames otherNames = OtherNames::Break, QStringList* notKept = nullptr)
    {
        const kx::Expected<SavePlace> place = SavePlace::of(destination);
        if (!place) {
            error = place.error();
            return false;
        }
        return atomicSaveBytes(*place, bytes, error, otherNames, notKept);
    }
    // One whole save through the pair.
    bool save(const kx::FileItem& destination, const QByteArray& bytes, QString& error, bool removeFolder = true)
    {
        const Staged staged = stage(destination, error);
        EXPECT_TRUE(staged.folder().exists());
        if (!staged.staging)
            return false;
        EXPECT_EQ(staged.folder().count(), 0);
        writeFile(staged.item().nativePath(), bytes);
        return swap(staged, error, removeFolder);
    }

    QString temporary;
};

TEST_F(AtomicSave, SwapsNewAndExistingDestinationsIntoPlaceAndLeavesNoBackup)
{
    for (const QString& name : {kHostileName, QStringLiteral("README"), QStringLiteral(".config")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = sandbox().path("docs " + QString::number(qHash(name)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const kx::FileItem destination(folder + '/' + name);

        QString error = QStringLiteral("kept");
        ASSERT_TRUE(save(destination, "first", error));
        EXPECT_EQ(readAll(destination.nativePath()), "first");
        ASSERT_TRUE(save(destination, "second", error));
        EXPECT_EQ(readAll(destination.nativePath()), "second");
        EXPECT_EQ(error, "kept");
        // Only the destination is beside it: no backup, no temporary folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(AtomicSave, FolderIsOnTheDestinationsVolumeAndEachSavesOwn)
{
    QString error;
    const kx::FileItem destination(sandbox().path("made.json"));
    const Staged staged = stage(destination, error);
    ASSERT_TRUE(staged.folder().isFolder()) << error.toStdString();
    EXPECT_EQ(deviceOf(staged.folder().nativePath()), deviceOf(sandbox().scratch()));
    const Staged other = stage(destination, error);
    EXPECT_NE(other.folder(), staged.folder()) << "each save gets its own folder";
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(AtomicSave, KeepsTheEmptiedFolderWhenAskedTo)
{
    QString error;
    const kx::FileItem destination(sandbox().path("kept.txt"));
    const Staged staged = stage(destination, error);
    writeFile(staged.item().nativePath(), "x");
    ASSERT_TRUE(swap(staged, error, false));
    EXPECT_TRUE(staged.folder().isFolder());
    EXPECT_EQ(staged.folder().count(), 0);
}

TEST_F(AtomicSave, AFailedSwapLeavesTheDestinationAndKeepsTheNewItem)
{
    // An existing destination that the system refuses to replace.
    const kx::FileItem existing(sandbox().path(kHostileName));
    writeFile(existing.nativePath(), "old");
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "write" && path == existing.nativePath() ? EACCES : 0;
    });
    QString error;
    const Staged staged = stage(existing, error);
    ASSERT_TRUE(staged.staging) << error.toStdString();
    writeFile(staged.item().nativePath(), "new");
    EXPECT_FALSE(swap(staged, error, true));
    EXPECT_EQ(error, "Permission denied");
    EXPECT_EQ(readAll(existing.nativePath()), "old");
    EXPECT_EQ(readAll(staged.item().nativePath()), "new");
}

TEST_F(AtomicSave, NoFolderGivesTheTempErrorAndNoneItemsRaise)
{
    const kx::FileItem destination(sandbox().path("refused.plist"));
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "create" && path == destination.nativePath() ? EROFS : 0;
    });
    QString error;
    EXPECT_FALSE(stage(destination, error).staging);
    EXPECT_EQ(error, "Temp: Read-only file system");

    const auto folder = kx::system::HeldFolder::open(sandbox().scratch());
    ASSERT_TRUE(folder) << folder.error().toStdString();
    EXPECT_THROW(atomicSaveReplace(SavePlace{}, *folder, error, true), kx::NilObjectException);
}

// A folder that refuses new names (as a read-only mount or folder does) is
// the reason given, before anything is staged elsewhere; a write cut short
// by a full volume is named and leaves nothing behind.
TEST_F(AtomicSave, BytesSavesNameTheCauseAndLeaveNothingBehind)
{
    if (kxtest::ranAgainAsNobody())
        return;
    const QString locked = sandbox().path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const kx::FileItem inside(locked + "/settings.plist");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    QString error;
    EXPECT_FALSE(stage(inside, error).staging);
    EXPECT_EQ(error, "Destination: Permission denied");
    error.clear();
    EXPECT_FALSE(saveBytes(inside, "new", error));
    EXPECT_EQ(error, "Permission denied");
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_FALSE(inside.exists());
    ::chmod(QFile::encodeName(locked).constData(), 0755);

    const kx::FileItem file(sandbox().path(kHostileName));
    writeFile(file.nativePath(), "old");
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "write" && path.startsWith(temporary) ? ENOSPC : 0;
    });
    EXPECT_FALSE(saveBytes(file, "new", error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(readAll(file.nativePath()), "old");
    EXPECT_EQ(leftovers(), QStringList());
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(saveBytes(file, "new", error));
    EXPECT_EQ(readAll(file.nativePath()), "new");
    EXPECT_EQ(leftovers(), QStringList());
}

// However a save's staging folder goes, with the save done or given up, the
// process lets go of it then: a descriptor still open on it would keep its
// volume busy (no unmount, no eject) until the program quits.
TEST_F(AtomicSave, AStagingFolderIsLetGoOnceItIsRemoved)
{
    const kx::FileItem destination(sandbox().path("settings.plist"));
    // Each road stages one save and removes its folder as its callers do.
    const auto staged = [&](QString& error) {
        Staged made = stage(destination, error);
        EXPECT_TRUE(made.folder().isFolder()) << error.toStdString();
        writeFile(made.item().nativePath(), "new");
        return made;
    };
    struct Road {
        const char* name;
        std::function<bool(QString&)> save;
    };
    const Road roads[] = {
        {"a whole save of bytes", [&](QString& error) { return saveBytes(destination, "bytes", error); }},
        {"a swap that removes the emptied folder", [&](QString& error) { return swap(staged(error), error, true); }},
        {"a save given up", [&](QString& error) {
             const Staged made = staged(error);
             atomicSaveDiscard(*made.staging, made.place.name);
             return true;
         }},
        {"a swap, then the folder deleted with what a tool left in it", [&](QString& error) {
             const Staged made = staged(error);
             writeFile(made.folder().child("left by a tool").nativePath(), "x");
             return swap(made, error, false) && deleteViaNSWorkspace(made.folder(), error);
         }},
        {"a staged item removed whole", [&](QString& error) {
             const Staged made = staged(error);
             return kx::system::removeTree(made.folder().nativePath());
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        QString error;
        ASSERT_TRUE(road.save(error)) << error.toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(kxtest::heldBeneath(temporary), QStringList());
    }
}

// What a save keeps of the file it replaces, read back by stat and getfattr.

QString statOf(const QString& path)
{
    const kxtest::ProgramResult result = kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %u %g"), path});
    EXPECT_TRUE(result.ok()) << result;
    return result.outText().trimmed();
}

QString inodeOf(const QString& path)
{
    return kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %h"), path}).outText().trimmed();
}

QByteArray attributeOf(const QString& path, const QString& name)
{
    const kxtest::ProgramResult result = kxtest::runProgram(
        QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"), name, path});
    return result.ok() ? result.out : QByteArray("<none>");
}

void setAttribute(const QString& path, const QString& name, const QString& value)
{
    const kxtest::ProgramResult result = kxtest::runProgram(
        QStringLiteral("setfattr"), {QStringLiteral("-n"), name, QStringLiteral("-v"), value, path});
    ASSERT_TRUE(result.ok()) << result;
}

TEST_F(AtomicSave, ASaveKeepsTheFilesModeGroupOwnerAndExtendedAttributes)
{
    const bool root = ::geteuid() == 0;
    // Root gives the old file another owner and group, which the new one
    // must carry; any other user keeps their own (and tests the mode and
    // attributes alone).
    struct Case {
        const char* mode;
        bool otherOwner;
    };
    const Case cases[] = {{"600", false}, {"755", false}, {"444", false}, {"640", true}, {"2750", true}};
    for (const Case& c : cases) {
        if (c.otherOwner && !root)
            continue;
        SCOPED_TRACE(c.mode);
        const QString path = sandbox().path(QStringLiteral("kept %1.plist").arg(QLatin1String(c.mode)));
        writeFile(path, "old");
        setAttribute(path, QStringLiteral("user.com.apple.FinderInfo"), QStringLiteral("0x0102"));
        setAttribute(path, QStringLiteral("user.note"), QStringLiteral("the person's"));
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(QByteArray(c.mode).toUInt(nullptr, 8))), 0);
        const QString before = statOf(path);

        QString error;
        ASSERT_TRUE(saveBytes(kx::FileItem(path), "new", error, OtherNames::Keep)) << error.toStdString();
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(statOf(path), before);
        EXPECT_EQ(attributeOf(path, QStringLiteral("user.com.apple.FinderInfo")), QByteArray("\x01\x02"));
        EXPECT_EQ(attributeOf(path, QStringLiteral("user.note")), "the person's");
        EXPECT_EQ(leftovers(), QStringList());
    }
    // A new file is made as any new file is: nothing to keep.
    QString error;
    ASSERT_TRUE(saveBytes(kx::FileItem(sandbox().path("new.plist")), "new", error)) << error.toStdString();
    EXPECT_EQ(readAll(sandbox().path("new.plist")), "new");
}

// Why this user cannot make the scene below: a file of a group they are not
// in, or another user's file, is root's to make, and a user namespace of
// their own would need a second group in it. The kernel's answer to a
// child asking for one (an unprivileged user gets only their own group);
// empty where it gave it.
QString kernelRefusalOfASecondGroup()
{
    // Made before the fork: the child of a program with threads only makes
    // system calls.
    const QByteArray map = "0 " + QByteArray::number(::getegid()) + " 1\n1 54321 1\n";
    int answer[2];
    if (::pipe(answer) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        int error = 0;
        if (::unshare(CLONE_NEWUSER) != 0) {
            error = errno;
        } else {
            const int deny = ::open("/proc/self/setgroups", O_WRONLY | O_CLOEXEC);
            if (deny >= 0) {
                (void)!::write(deny, "deny", 4);
                ::close(deny);
            }
            const int gids = ::open("/proc/self/gid_map", O_WRONLY | O_CLOEXEC);
            if (gids < 0 || ::write(gids, map.constData(), size_t(map.size())) != map.size())
                error = errno;
        }
        (void)!::write(answer[1], &error, sizeof error);
        ::_exit(0);
    }
    ::close(answer[1]);
    int error = EIO;
    if (child < 0 || ::read(answer[0], &error, sizeof error) != sizeof error)
        error = child < 0 ? errno : EIO;
    ::close(answer[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// A save keeps a file's owner, group and set-id bits even where a new file
// could not take them from this user: it writes the file in place. Where a
// new file can take them all (a group the saver is in, its set-id bits
// with it), the file is replaced, as any save replaces. A file the saver
// may not write is replaced (the window asked first) and the save says
// what the new file lacks. Only root can make the scene (a file of a group
// its saver is not in, another user's file), so root makes it and the saves
// run as nobody, in one group (54321) of the two the files are given: the
// ordinary user the saves run as is a child the test sets up, in a group
// made for it, whatever groups the machine has.
TEST_F(AtomicSave, AFileANewOneCouldNotReplaceWhollyIsWrittenInPlace)
{
    struct Row {
        const char* name;
        uint owner;
        uint group;
        mode_t mode;
        bool replaced;        // a new file took its place
        const char* after;    // stat's "%a %u %g" after the save; empty: as before
        QStringList notKept;  // what the save says the file lacks
    };
    const QList<Row> rows = {
        {"a group the saver is not in", 65534, 54322, 0640, false, "", {}},
        // Written in place by someone outside its group, the file loses its
        // set-group-id bit to the kernel, and no one but root gives it back.
        {"a group the saver is not in, set-id", 65534, 54322, 02750, false, "750 65534 54322",
         {QStringLiteral("its set-id permissions")}},
        {"a group the saver is in", 65534, 54321, 0640, true, "", {}},
        {"a group the saver is in, set-id", 65534, 54321, 02750, true, "", {}},
        {"another user's open to all", 54323, 54323, 0666, false, "", {}},
        {"another user's the saver may not write", 54323, 54323, 0644, true, "644 65534 65534",
         {QStringLiteral("its owner \"54323\""), QStringLiteral("its group \"54323\"")}},
    };
    const QByteArray scene = qgetenv("KXTEST_SCENE");
    if (scene.isEmpty() && ::geteuid() != 0) {
        const QString refusal = kernelRefusalOfASecondGroup();
        GTEST_SKIP() << "files of a group their saver is not in, or of another user, can only be made by root (run as "
                        "root, the test makes them and saves them as nobody in a group made for it), and the kernel "
                        "gives this user no namespace with a second group ("
                     << (refusal.isEmpty() ? QStringLiteral("it would, but the files are still root's to make") : refusal)
                            .toStdString()
                     << ")";
    }
    if (scene.isEmpty()) {
        const kxtest::ReachableFolder folder(65534, 0755);
        ASSERT_TRUE(folder.isValid());
        for (const Row& row : rows) {
            const QString path = folder.filePath(QString::fromLatin1(row.name));
            writeFile(path, "old content, longer than the new");
            setAttribute(path, QStringLiteral("user.note"), QStringLiteral("the person's"));
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), row.owner, row.group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), row.mode), 0);
        }
        kxtest::ranAgainAsNobody({QStringLiteral("KXTEST_SCENE=") + folder.path()}, {QStringLiteral("54321")});
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(readAll(folder.filePath(QString::fromLatin1(row.name))), "new");
        }
        return;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QFile::decodeName(scene) + QLatin1Char('/') + QString::fromLatin1(row.name);
        const QString before = statOf(path);
        ASSERT_EQ(before, QStringLiteral("%1 %2 %3").arg(row.mode, 0, 8).arg(row.owner).arg(row.group));
        const QString inode = inodeOf(path);
        QString error;
        QStringList notKept;
        ASSERT_TRUE(saveBytes(kx::FileItem(path), "new", error, OtherNames::Keep, &notKept)) << error.toStdString();
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(statOf(path), *row.after ? QString::fromLatin1(row.after) : before);
        EXPECT_EQ(attributeOf(path, QStringLiteral("user.note")), "the person's");
        EXPECT_EQ(notKept, row.notKept);
        // A new file took the place only where it could take what the file had.
        if (row.replaced)
            EXPECT_NE(inodeOf(path), inode);
        else
            EXPECT_EQ(inodeOf(path), inode);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A save holds the folder it puts its item into from the moment the place
// was chosen: a link someone puts in that folder's place, or at the item's
// name, after the hold is never written through. The held folder gets the
// save, and what the link leads to (a victim in the sandbox) stays as it was.
TEST_F(AtomicSave, AHeldSaveNeverWritesThroughALinkPutInTheHeldFoldersPlace)
{
    struct Row {
        const char* name;
        bool existing;          // a file stands at the name before the save
        bool otherName;         // it has a second name beside the folder
        OtherNames otherNames;
        bool bytes;             // atomicSaveBytes, else the location and the swap
        bool linkAtName;        // a link at the item's name, else the folder swapped for a link
    };
    const Row rows[] = {
        {"a new file saved whole", false, false, OtherNames::Break, true, false},
        {"a file replaced, saved whole", true, false, OtherNames::Break, true, false},
        {"a file replaced through the location and the swap", true, false, OtherNames::Keep, false, false},
        {"a file with another name written in place", true, true, OtherNames::Keep, true, false},
        {"a link put at the item's name", true, false, OtherNames::Keep, true, true},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = sandbox().path(QStringLiteral("held %1").arg(++number));
        const QString docs = base + "/docs";
        const QString victim = base + "/victim";
        ASSERT_TRUE(QDir().mkpath(docs));
        ASSERT_TRUE(QDir().mkpath(victim));
        writeFile(victim + "/doc.plist", "the victim's");
        if (row.existing)
            writeFile(docs + "/doc.plist", "old");
        if (row.otherName) {
            ASSERT_EQ(::link(QFile::encodeName(docs + "/doc.plist").constData(), QFile::encodeName(base + "/other.plist").constData()), 0);
        }

        const kx::Expected<SavePlace> place = SavePlace::of(kx::FileItem(docs + "/doc.plist"));
        ASSERT_TRUE(place) << place.error().toStdString();
        QString held = docs;
        if (row.linkAtName) {
            ASSERT_EQ(::unlink(QFile::encodeName(docs + "/doc.plist").constData()), 0);
            ASSERT_EQ(::symlink(QFile::encodeName(victim + "/doc.plist").constData(), QFile::encodeName(docs + "/doc.plist").constData()), 0);
        } else {
            held = base + "/moved";
            ASSERT_EQ(::rename(QFile::encodeName(docs).constData(), QFile::encodeName(held).constData()), 0);
            ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(docs).constData()), 0);
        }

        QString error;
        if (row.bytes) {
            ASSERT_TRUE(atomicSaveBytes(*place, "new", error, row.otherNames)) << error.toStdString();
        } else {
            const auto staging = atomicSaveLocation(*place, error);
            ASSERT_TRUE(staging) << error.toStdString();
            writeFile(staging->path() + "/doc.plist", "new");
            ASSERT_TRUE(atomicSaveReplace(*place, *staging, error, true, row.otherNames)) << error.toStdString();
        }
        EXPECT_EQ(readAll(victim + "/doc.plist"), "the victim's");
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"doc.plist"});
        EXPECT_EQ(readAll(held + "/doc.plist"), "new");
        EXPECT_FALSE(QFileInfo(held + "/doc.plist").isSymLink());
        if (row.otherName) {
            EXPECT_EQ(readAll(base + "/other.plist"), "new") << "the other name sees the change";
        }
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(AtomicSave, AFileWithOtherNamesIsWrittenInPlaceWhenThePersonSavesIt)
{
    const QString path = sandbox().path("doc.plist");
    const QString other = sandbox().path("elsewhere/doc.plist");
    ASSERT_TRUE(QDir().mkpath(sandbox().path("elsewhere")));
    writeFile(path, "old content, longer than the new");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const QString inode = inodeOf(path);
    ASSERT_TRUE(inode.endsWith(" 2"));

    QString error;
    ASSERT_TRUE(saveBytes(kx::FileItem(path), "new", error, OtherNames::Keep)) << error.toStdString();
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(readAll(other), "new") << "the other name sees the change";
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(QDir(sandbox().path("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.plist"});

    // A file of the program's own is never written through another name:
    // the name gets a new file, the other keeps what it had.
    ASSERT_TRUE(saveBytes(kx::FileItem(path), "own", error)) << error.toStdString();
    EXPECT_EQ(readAll(path), "own");
    EXPECT_EQ(readAll(other), "new");
    EXPECT_NE(inodeOf(path), inode);
}

TEST_F(AtomicSave, AnInPlaceWriteThatFailsPutsTheOldContentBack)
{
    const QString path = sandbox().path("doc.icns");
    const QString other = sandbox().path("doc link.icns");
    writeFile(path, "old");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QString error;
    const Staged made = stage(kx::FileItem(path), error);
    ASSERT_TRUE(made.folder().exists()) << error.toStdString();
    const kx::FileItem staged = made.item();
    writeFile(staged.nativePath(), QByteArray(64 * 1024, 'n'));
    {
        // The file may not grow past 4 KiB: the write in place fails part-way.
        kxtest::FileSizeLimit limit(4096);
        EXPECT_FALSE(swap(made, error, true, OtherNames::Keep));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(readAll(other), "old");
    EXPECT_TRUE(staged.exists()) << "the new content is still whole where it was made";
    atomicSaveDiscard(*made.staging, made.place.name);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(AtomicSave, WhetherAFileMayBeChangedGoesByItsModeAndOwnerForRootToo)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool other;   // nobody's: made so by root only
        bool may;
    };
    const Case cases[] = {
        {"own", 0644, false, true},       {"read-only", 0444, false, false}, {"write-only", 0200, false, true},
        {"another's", 0644, true, false}, {"another's open", 0666, true, true},
    };
    for (const Case& c : cases) {
        if (c.other && !root)
            continue;
        SCOPED_TRACE(c.name);
        const QString path = sandbox().path(QString::fromLatin1(c.name));
        writeFile(path, "x");
        if (c.other) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(mayChangeInPlace(kx::FileItem(path)), c.may);
    }
    EXPECT_TRUE(mayChangeInPlace(kx::FileItem(sandbox().path("not there yet"))));
    kx::FileItem locked(sandbox().path("own"));
    ASSERT_TRUE(kxtest::setLocked(locked, true));
    EXPECT_FALSE(mayChangeInPlace(locked));
    kxtest::setLocked(locked, false);
}

// JSON files

class JSONFiles : public AtomicSave {
protected:
    // The save at `file`, its folder held first, as a caller holds it where
    // the place was chosen.
    static bool save(const kx::JSONItem& item, const kx::FileItem& file, QString& error, bool compact)
    {
        const kx::Expected<SavePlace> place = SavePlace::of(file);
        if (!place) {
            error = place.error();
            return false;
        }
        return writeToFile(item, *place, error, compact);
    }
};

TEST_F(JSONFiles, WritesCompactOrExpandedTextThatReadsBackAndPythonParses)
{
    const kx::FileItem file(sandbox().path(kHostileName + ".json"));
    kx::JSONItem item;
    item.setValue("name", QStringLiteral("Kestrix \u00E9\"quoted\""));
    item.setValue("count", 3);
    kx::JSONItem nested = kx::JSONItem::newArray();
    nested.append(true);
    nested.append(QStringLiteral("two"));
    item.setValue("list", nested);

    QString error = QStringLiteral("before");
    ASSERT_TRUE(save(item, file, error, true));
    EXPECT_EQ(error, "before");
    EXPECT_TRUE(item.compact());
    const QByteArray compact = readAll(file.nativePath());
    EXPECT_FALSE(compact.contains('\n'));
    EXPECT_FALSE(compact.contains("  "));

    const auto python = kxtest::runProgram("python3", {"-c",
        "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); print(d['name'], d['count'], d['list'])",
        file.nativePath()});
    ASSERT_TRUE(python.ok()) << python;
    EXPECT_EQ(python.outText().trimmed(), QStringLiteral("Kestrix \u00E9\"quoted\" 3 [True, 'two']"));

    ASSERT_TRUE(save(item, file, error, false));
    EXPECT_FALSE(item.compact());
    EXPECT_TRUE(readAll(file.nativePath()).contains('\n'));

    const kx::JSONItem back = OpenAsJSONItem(file, error);
    ASSERT_FALSE(back.isNull()) << error.toStdString();
    EXPECT_EQ(back.value("name").toString(), item.value("name").toString());
    EXPECT_EQ(back.child("list").count(), 2);
    EXPECT_EQ(error, "before");
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(JSONFiles, KeepsTheHiddenExtensionFlagAsItWas)
{
    for (const bool hidden : {true, false}) {
        const kx::FileItem file(sandbox().path(QStringLiteral("flag %1.json").arg(hidden)));
        writeFile(file.nativePath(), "{}");
        kxtest::setExtensionHidden(kx::FileItem(file), hidden);
        QString error;
        ASSERT_TRUE(save(kx::JSONItem(), file, error, true)) << error.toStdString();
        EXPECT_EQ(file.extensionHidden(), hidden);
    }
}

TEST_F(JSONFiles, WithoutATemporaryFolderOnTheVolumeItSavesThroughTheSystemsOne)
{
    const kx::FileItem file(sandbox().path("restore.json"));
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "create" && path == file.nativePath() ? EROFS : 0;
    });
    QString error = QStringLiteral("before");
    ASSERT_TRUE(save(kx::JSONItem(), file, error, true));
    // Success never comes with an error text.
    EXPECT_EQ(error, "before");
    EXPECT_EQ(readAll(file.nativePath()), "{}");
    EXPECT_TRUE(QDir(temporary).exists());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(JSONFiles, FailuresLeaveNothingBehind)
{
    kx::JSONItem item;
    item.setValue("a", 1);

    // The swap is refused: the parent is a regular file.
    const QString blocker = sandbox().path("plain");
    writeFile(blocker, "x");
    QString error;
    EXPECT_FALSE(save(item, kx::FileItem(blocker + "/state.json"), error, true));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_EQ(leftovers(), QStringList());

    // The temporary file cannot be written.
    const kx::FileItem file(sandbox().path(kHostileName));
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "write" && path.startsWith(temporary) ? EACCES : 0;
    });
    EXPECT_FALSE(save(item, file, error, true));
    EXPECT_TRUE(error.endsWith(" errorCode: 13")) << error.toStdString();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(leftovers(), QStringList());
    kx::FileItem::setFaultHook({});

    // A value JSON cannot hold.
    item.setValue("bad", std::numeric_limits<double>::quiet_NaN());
    error.clear();
    EXPECT_FALSE(save(item, file, error, true));
    EXPECT_TRUE(QRegularExpression("^-?\\d+ \\S").match(error).hasMatch()) << error.toStdString();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(JSONFiles, AFolderSwappedForALinkAfterTheHoldIsNotSavedThrough)
{
    const QString folder = sandbox().path("state");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(victim));
    const kx::Expected<SavePlace> place = SavePlace::of(kx::FileItem(folder + "/state.json"));
    ASSERT_TRUE(place) << place.error().toStdString();
    ASSERT_TRUE(QDir().rename(folder, sandbox().path("state moved")));
    ASSERT_TRUE(QFile::link(victim, folder));

    QString error;
    ASSERT_TRUE(writeToFile(kx::JSONItem(), *place, error, true)) << error.toStdString();
    EXPECT_EQ(readAll(sandbox().path("state moved/state.json")), "{}");
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(JSONFiles, ReadingTellsWhatWentWrong)
{
    const QString folder = sandbox().path("a folder.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(sandbox().path("invalid.json"), "{\"a\": ");
    writeFile(sandbox().path("locked.json"), "{}");
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        return operation == "read" && path.endsWith("locked.json") ? EACCES : 0;
    });
    struct Case {
        kx::FileItem file;
        QString error;   // a prefix for the I/O and parse failures
    };
    const QList<Case> cases{
        {{}, "No file"},
        {kx::FileItem(sandbox().path("missing.json")), "\"missing.json\" doesn't exist."},
        {kx::FileItem(folder), "\"a folder.json\" is actually a folder."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(OpenAsJSONItem(c.file, error).isNull());
        EXPECT_EQ(error, c.error);
    }
    QString error;
    EXPECT_TRUE(OpenAsJSONItem(kx::FileItem(sandbox().path("locked.json")), error).isNull());
    EXPECT_TRUE(error.endsWith(" errorCode: 13")) << error.toStdString();
    error.clear();
    EXPECT_TRUE(OpenAsJSONItem(kx::FileItem(sandbox().path("invalid.json")), error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("errorCode"));
}

TEST_F(JSONFiles, EmptyOrBlankFilesAreEmptyObjects)
{
    for (const QByteArray& text : {QByteArray(), QByteArray(" \n\t\r\n")}) {
        const QString path = sandbox().path("blank.json");
        writeFile(path, text);
        QString error = QStringLiteral("untouched");
        const kx::JSONItem item = OpenAsJSONItem(kx::FileItem(path), error);
        ASSERT_FALSE(item.isNull());
        EXPECT_TRUE(item.isObject());
        EXPECT_EQ(item.count(), 0);
        EXPECT_EQ(error, "untouched");
    }
}

} // namespace
} // namespace Tarnkit

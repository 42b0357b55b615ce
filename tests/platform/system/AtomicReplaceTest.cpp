#include "platform/system/AtomicReplace.h"
#include "platform/system/RecordSeal.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <iostream>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kx::system {
namespace {

// What itemReplacementFolder makes at the top of a second volume. Every case
// with a second volume has one of its own: a tmpfs mounted in a mount
// namespace of the case's own (kxtest::ranAgainOnAVolumeOfItsOwn, or
// inAVolumeOfItsOwn below, over /dev/shm), so nothing is made on the
// machine's shared volumes and nothing there needs removing.
const QString kVolumeItems = QStringLiteral("/dev/shm/.TemporaryItems");
QString ownVolumeItems() { return kxtest::ownVolume() + "/.TemporaryItems"; }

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
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString destination = sandbox().path("keep.txt");
    write(destination, "kept");
    const auto missing = replaceItem(destination, sandbox().path("no-such-item"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("No such file or directory")) << missing.error().toStdString();
    EXPECT_EQ(read(destination), "kept");

    // Across volumes nothing can be swapped atomically; both items stay.
    QTemporaryDir other(kxtest::ownVolume() + "/kx-replace-XXXXXX");
    ASSERT_TRUE(other.isValid());
    ASSERT_NE(device(other.path()), device(sandbox().scratch()));
    const QString foreign = other.filePath("keep.txt");
    write(foreign, "foreign");
    ASSERT_FALSE(replaceItem(destination, foreign));
    EXPECT_EQ(read(destination), "kept");
    EXPECT_EQ(read(foreign), "foreign");
}

TEST_F(AtomicReplace, ReplacementFoldersLieOnTheDestinationsVolume)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const auto local = itemReplacementFolder(sandbox().path("not/yet/there.txt"));
    ASSERT_TRUE(local);
    EXPECT_TRUE(QDir(*local).isEmpty());
    EXPECT_EQ(device(*local), device(sandbox().scratch()));
    const auto second = itemReplacementFolder(sandbox().path("not/yet/there.txt"));
    EXPECT_NE(*second, *local);

    QTemporaryDir other(kxtest::ownVolume() + "/kx-replace-XXXXXX");
    ASSERT_TRUE(other.isValid());
    ASSERT_NE(device(other.path()), device(QDir::tempPath()));
    const auto remote = itemReplacementFolder(other.filePath("file.txt"));
    ASSERT_TRUE(remote) << remote.error().toStdString();
    EXPECT_EQ(device(*remote), device(other.path()));
    QDir(*remote).removeRecursively();
}

// A place of its own on the case's own second volume (a case that calls it
// begins with kxtest::ranAgainOnAVolumeOfItsOwn), open for others to search:
// the case runs again as nobody there.
static std::unique_ptr<QTemporaryDir> secondVolume()
{
    auto other = std::make_unique<QTemporaryDir>(kxtest::ownVolume() + "/kx-replace-XXXXXX");
    struct stat there {};
    struct stat temporary {};
    if (!other->isValid() || ::stat(QFile::encodeName(other->path()).constData(), &there) != 0
        || ::stat(QFile::encodeName(QDir::tempPath()).constData(), &temporary) != 0 || there.st_dev == temporary.st_dev)
        return nullptr;
    ::chmod(QFile::encodeName(other->path()).constData(), 0755);
    return other;
}

// On a volume that is not the temporary folder's, the staging folder goes
// into the volume's folders.<uid> only when it is this user's own and closed
// to others: one another user made first (here root, for the run as nobody)
// is passed over. Never inside a document package either: for a user the
// volume's folder refuses, it lies beside the package. As root and as an
// ordinary user; only root can plant another user's folder, so a run as an
// ordinary user alone says it did not test that.
TEST_F(AtomicReplace, AVolumesStagingPlaceOfAnotherUserIsPassedOverAndNoneLiesInADocument)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const auto other = secondVolume();
    ASSERT_TRUE(other) << "no place on the case's own volume";
    const QString items = ownVolumeItems();
    const QString foreign = items + "/folders.65534";
    bool planted = false;
    if (::geteuid() == 0) {
        // Made as itemReplacementFolder makes it, never in a form that would
        // stand in other users' way.
        if (QDir().mkdir(items))
            ::chmod(QFile::encodeName(items).constData(), 01777);
        planted = QDir().mkdir(foreign) && ::chmod(QFile::encodeName(foreign).constData(), 0777) == 0;
    }
    struct stat foreignStatus {};
    const bool othersFolder = ::lstat(QFile::encodeName(foreign).constData(), &foreignStatus) == 0
        && foreignStatus.st_uid != ::geteuid();
    const QString document = other->path() + "/Doc.kx4";
    ASSERT_TRUE(QDir().mkpath(document));
    const auto folder = itemReplacementFolder(document + "/settings.plist");
    ASSERT_TRUE(folder) << folder.error().toStdString();
    EXPECT_EQ(device(*folder), device(other->path()));
    EXPECT_FALSE(folder->startsWith(document + "/")) << folder->toStdString();
    const QString parent = QFileInfo(*folder).path();
    struct stat holder {};
    ASSERT_EQ(::stat(QFile::encodeName(parent).constData(), &holder), 0);
    if (parent.startsWith(items + "/")) {
        EXPECT_EQ(holder.st_uid, ::geteuid()) << parent.toStdString();
        EXPECT_EQ(holder.st_mode & 07777, 0700u) << parent.toStdString();
    } else {
        EXPECT_EQ(parent, other->path()) << "beside the document, outside it";
    }
    if (othersFolder) {
        EXPECT_NE(parent, foreign);
    }
    QDir(*folder).removeRecursively();
    if (::geteuid() == 0) {
        kxtest::ranAgainAsNobody();
        if (planted)
            QDir().rmdir(foreign);
        return;
    }
    // Run again as nobody, the folder is the one root planted, or nobody's
    // own left by an earlier run, so that root could plant none: then this
    // run staged in its own, which is tested all the same.
    if (!othersFolder && !qEnvironmentVariableIsSet("KXTEST_AS_NOBODY"))
        GTEST_SKIP() << "another user's folders.<uid> can only be planted by root: that part was not tested";
}

// Run by the test below under strace: replaces a file.
TEST(AtomicReplaceChild, DISABLED_ReplacesAFile)
{
    const QString destination = qEnvironmentVariable("KXTEST_STAGING_DESTINATION");
    const auto folder = itemReplacementFolder(destination);
    ASSERT_TRUE(folder);
    QFile file(*folder + "/new.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    file.close();
    ASSERT_TRUE(replaceItem(destination, *folder + "/new.txt"));
}

// The new file's data is flushed before it takes the old one's place.
TEST_F(AtomicReplace, TheNewFileIsFlushedBeforeTheSwap)
{
    const QString destination = sandbox().path("out/doc.txt");
    write(destination, "old");
    const QString trace = sandbox().path("trace.txt");
    kxtest::RunOptions options;
    options.environment = {"KXTEST_STAGING_DESTINATION=" + destination};
    const auto result = kxtest::runProgram(
        "strace", {"-f", "-o", trace, "-e", "trace=openat,fsync,fdatasync,renameat2", QCoreApplication::applicationFilePath(),
                   "--gtest_also_run_disabled_tests", "--gtest_filter=AtomicReplaceChild.DISABLED_ReplacesAFile"},
        options);
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(read(destination), "new");
    const QStringList lines = QString::fromUtf8(read(trace)).split('\n');
    QString opened; // the descriptor the new file was opened with for reading
    bool flushed = false;
    bool swapped = false;
    for (const QString& line : lines) {
        if (line.contains("new.txt\", O_RDONLY") && line.contains(" = "))
            opened = line.section(" = ", -1).trimmed();
        else if (!opened.isEmpty() && (line.contains("fsync(" + opened + ")") || line.contains("fdatasync(" + opened + ")")))
            flushed = true;
        else if (line.contains("renameat2(") && line.contains("new.txt")) {
            swapped = true;
            EXPECT_TRUE(flushed) << "swapped before the new file was flushed:\n" << line.toStdString();
        }
    }
    EXPECT_TRUE(swapped) << read(trace).toStdString();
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

// Run by the test below in a process of its own, which it kills: it makes a
// staging folder as a wrap does, fills it with a copied bundle whose folder is
// read-only, says where, and waits.
TEST(AtomicReplaceChild, DISABLED_HoldsAStagingFolderUntilKilled)
{
    const auto folder = itemReplacementFolder(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    ASSERT_TRUE(folder) << folder.error().toStdString();
    const QString contents = *folder + "/Copy.app/Contents";
    ASSERT_TRUE(QDir().mkpath(contents + "/MacOS"));
    QFile file(contents + "/MacOS/Copy");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("binary");
    file.close();
    ::chmod(QFile::encodeName(contents + "/MacOS").constData(), 0555);
    ::chmod(QFile::encodeName(contents).constData(), 0555);
    std::cout << "staging: " << folder->toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

// Starts a run of this program that makes a staging folder for
// `destination` and holds it until it is killed.
std::unique_ptr<kxtest::RunningProgram> startStagingHolder(const QString& destination)
{
    kxtest::RunOptions options;
    options.environment = {"KXTEST_STAGING_DESTINATION=" + destination};
    return std::make_unique<kxtest::RunningProgram>(
        QCoreApplication::applicationFilePath(),
        QStringList{"--gtest_also_run_disabled_tests",
                    "--gtest_filter=AtomicReplaceChild.DISABLED_HoldsAStagingFolderUntilKilled"},
        options);
}

// The folder the holder says it holds; empty when it never says.
QString heldStagingFolder(kxtest::RunningProgram& holder)
{
    while (const auto line = holder.readLine(30000)) {
        if (line->startsWith("staging: "))
            return QString::fromUtf8(line->mid(9));
    }
    return {};
}

// A run killed while its staging folder lay on the destination's volume
// (the temporary folder being on another) leaves it there; the next run's
// clean-up finds it by the dead run's record, with the same lock test, and
// forgets the record. As root and as an ordinary user.
TEST_F(AtomicReplace, StagingFoldersOnTheDestinationsVolumeAreRemovedToo)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const auto other = secondVolume();
    ASSERT_TRUE(other) << "no place on the case's own volume";
    const QString destination = other->path() + "/Out/Wrapped.app";
    ASSERT_TRUE(QDir().mkpath(other->path() + "/Out"));
    const auto ours = itemReplacementFolder(destination);
    ASSERT_TRUE(ours) << ours.error().toStdString();
    EXPECT_EQ(device(*ours), device(other->path()));

    const auto child = startStagingHolder(destination);
    ASSERT_TRUE(child->started());
    const QString held = heldStagingFolder(*child);
    ASSERT_FALSE(held.isEmpty()) << "the child never said where its folder is";
    EXPECT_EQ(device(held), device(other->path()));
    removeAbandonedStagingFolders();
    EXPECT_TRUE(QFileInfo::exists(held + "/Copy.app/Contents/MacOS/Copy")) << "a live process holds its own";
    ASSERT_EQ(::kill(pid_t(child->processId()), SIGKILL), 0);
    EXPECT_TRUE(child->finish(30000).crashed);
    EXPECT_GE(removeAbandonedStagingFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(held)) << "the killed run's copy on the destination's volume";
    EXPECT_TRUE(QFileInfo(*ours).isDir()) << "this process holds its own";
    ASSERT_TRUE(QDir(*ours).removeRecursively());
    removeAbandonedStagingFolders();
    EXPECT_EQ(QDir(sandbox().home() + "/Library/Caches/TemporaryItems/Runs").entryList(QDir::Files).size(), 1)
        << "the dead run's record is forgotten, this one's kept";
    kxtest::ranAgainAsNobody();
}

// A staging folder outlives a run killed part-way; the next run removes it,
// and only it: folders that live processes hold (another's or this one's),
// a folder of the staging form that no run recorded, other users' folders,
// links and other names stay.
void checkStagingCleanUp(kxtest::Sandbox& sandbox);

TEST_F(AtomicReplace, StagingFoldersThatNoLiveProcessHoldsAreRemoved)
{
    checkStagingCleanUp(sandbox());
}

// Root empties a read-only folder whatever its mode; an ordinary user's
// clean-up has to give it back its owner's rights first.
TEST_F(AtomicReplace, StagingFoldersThatNoLiveProcessHoldsAreRemovedForAnOrdinaryUser)
{
    if (kxtest::ranAgainAsNobody())
        return;
    checkStagingCleanUp(sandbox());
}

void checkStagingCleanUp(kxtest::Sandbox& sandbox)
{
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    const QString temporary = QDir::tempPath();
    ASSERT_EQ(temporary, QFileInfo(sandbox.scratch()).path() + "/tmp") << "the sandbox's own temporary folder";
    const QString destination = sandbox.path("Out/Wrapped.app");
    const auto ours = itemReplacementFolder(destination);
    ASSERT_TRUE(ours) << ours.error().toStdString();
    ASSERT_EQ(QFileInfo(*ours).path(), temporary);

    const auto child = startStagingHolder(destination);
    ASSERT_TRUE(child->started());
    const QString held = heldStagingFolder(*child);
    ASSERT_FALSE(held.isEmpty()) << "the child never said where its folder is";
    ASSERT_TRUE(QFileInfo::exists(held + "/Copy.app/Contents/MacOS/Copy"));

    // Left alone: what must never be taken for a killed run's folder.
    const QString target = sandbox.path("linked");
    QDir().mkpath(target + "/inside");
    const struct {
        const char* what;
        QString name;
        std::function<void(const QString&)> make;
        bool needsRoot = false;   // only root can make a folder another user owns
    } rows[] = {
        {"a folder of the staging form no run recorded", "(A Document Being Saved)-Byhand",
         [](const QString& p) { QDir().mkpath(p + "/inner"); }},
        {"a link with a staging folder's name", "(A Document Being Saved)-Link01",
         [&](const QString& p) { QFile::link(target, p); }},
        {"a file with a staging folder's name", "(A Document Being Saved)-File01",
         [&](const QString& p) { write(p, "x"); }},
        {"a name of another form", "(A Document Being Saved)-abc", [](const QString& p) { QDir().mkpath(p + "/x"); }},
        {"another prefix", "Being Saved-abcdef", [](const QString& p) { QDir().mkpath(p + "/x"); }},
        {"another user's folder", "(A Document Being Saved)-Other1",
         [](const QString& p) {
             QDir().mkpath(p + "/x");
             EXPECT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
         },
         true},
    };
    QStringList kept;
    for (const auto& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        row.make(temporary + '/' + row.name);
        kept << row.name;
    }

    EXPECT_EQ(removeAbandonedStagingFolders(), 0) << "no run that recorded a folder is dead";
    EXPECT_TRUE(QFileInfo(*ours).isDir()) << "this process holds its own";
    EXPECT_TRUE(QFileInfo::exists(held + "/Copy.app/Contents/MacOS/Copy")) << "a live process holds its own";

    ASSERT_EQ(::kill(pid_t(child->processId()), SIGKILL), 0);
    const kxtest::ProgramResult killed = child->finish(30000);
    EXPECT_TRUE(killed.crashed) << killed;
    // What it removes is said first, on standard error.
    testing::internal::CaptureStderr();
    const int removedNow = removeAbandonedStagingFolders();
    const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_EQ(removedNow, 1);
    EXPECT_EQ(said, "Removing the copy an interrupted run left at " + held + "\n");
    EXPECT_FALSE(QFileInfo::exists(held)) << "the killed run's copy, read-only folders and all";
    EXPECT_TRUE(QFileInfo(*ours).isDir());
    for (const QString& name : kept) {
        const QFileInfo there(temporary + '/' + name);
        EXPECT_TRUE(there.exists() || there.isSymLink()) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(target + "/inside")) << "a link is never followed";

    // Once this process lets its folder go (removed after use), nothing of it stays held.
    ASSERT_TRUE(QDir(*ours).removeRecursively());
    const auto next = itemReplacementFolder(destination);
    ASSERT_TRUE(next);
    EXPECT_EQ(removeAbandonedStagingFolders(), 0);
    EXPECT_TRUE(QFileInfo(*next).isDir());
}

// A record of staging folders is believed only as its run sealed it. Beside
// two runs killed while they held their folders, records are planted that
// name a bait: a folder of the staging form that passes every other test
// (this user's, in the temporary folder, its identity and token as
// recorded, held by nobody). One has no seals, one is sealed under another
// home's key, one is the first killed run's own record with its line
// changed to name the bait, and one is that record as it was under another
// name. None is acted on: each stays, named in one line, and so does every
// folder they name; the second killed run's record is acted on as before. A
// record made the same way under this user's key then takes the bait, so
// the planted ones failed on their seals alone. As root and as an ordinary
// user.
TEST_F(AtomicReplace, StagingRecordsWhoseSealsDoNotHoldAreNotActedOn)
{
    const QString destination = sandbox().path("Out/Wrapped.app");
    const QString runs = sandbox().home() + "/Library/Caches/TemporaryItems/Runs";
    QStringList killed;
    for (int i = 0; i < 2; ++i) {
        const auto child = startStagingHolder(destination);
        ASSERT_TRUE(child->started());
        killed << heldStagingFolder(*child);
        ASSERT_FALSE(killed.last().isEmpty()) << "the child never said where its folder is";
        ASSERT_EQ(::kill(pid_t(child->processId()), SIGKILL), 0);
        EXPECT_TRUE(child->finish(30000).crashed);
    }
    const auto recordNaming = [&](const QString& folder) {
        for (const QString& name : QDir(runs).entryList(QDir::Files))
            if (read(runs + '/' + name).contains(QFile::encodeName(folder).toPercentEncoding()))
                return name;
        return QString();
    };
    const QString first = recordNaming(killed[0]);
    const QString second = recordNaming(killed[1]);
    ASSERT_FALSE(first.isEmpty() || second.isEmpty()) << "the killed runs' records";
    const QByteArray firstRecord = read(runs + '/' + first);

    QByteArray bait = QFile::encodeName(QDir::tempPath() + "/(A Document Being Saved)-XXXXXX");
    ASSERT_TRUE(::mkdtemp(bait.data()));
    write(QFile::decodeName(bait) + "/secret.txt", "mine");
    QByteArray token = "00112233445566778899aabbccddeeff";
    if (::setxattr(bait.constData(), "user.kx-staging-token", token.constData(), size_t(token.size()), 0) != 0)
        token = "-";
    struct stat baitStatus {};
    ASSERT_EQ(::stat(bait.constData(), &baitStatus), 0);
    const QByteArray baitLine = "folder " + QByteArray::number(quint64(baitStatus.st_dev)) + ' '
                                + QByteArray::number(quint64(baitStatus.st_ino)) + ' ' + token + ' ' + bait.toPercentEncoding();
    // A record as a run writes it, under the key of whichever home is set.
    const auto sealedRecord = [&](const QString& name) {
        const Expected<RecordSeal> seal = RecordSeal::open();
        EXPECT_TRUE(seal.has_value()) << (seal ? std::string() : seal.error().toStdString());
        if (!seal)
            return QByteArray();
        QByteArray chain;
        QByteArray record = seal->sealedLine("staging folders", chain, "run " + name.toLatin1());
        return record + seal->sealedLine("staging folders", chain, baitLine);
    };
    const auto plant = [&](const QString& name, const QByteArray& bytes) {
        QFile file(runs + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    const QString unsealed = QString(32, '1');
    plant(unsealed, baitLine + '\n');
    const QString foreign = QString(32, '2');
    {
        const QByteArray home = qgetenv("HOME");
        ASSERT_TRUE(QDir().mkpath(sandbox().path("another-home")));
        qputenv("HOME", QFile::encodeName(sandbox().path("another-home")));
        const QByteArray record = sealedRecord(foreign);
        qputenv("HOME", home);
        plant(foreign, record);
    }
    QList<QByteArray> lines = firstRecord.split('\n');
    ASSERT_EQ(lines.size(), 3) << firstRecord.toStdString();
    ASSERT_TRUE(lines[1].startsWith("folder "));
    lines[1] = baitLine + lines[1].mid(lines[1].lastIndexOf('\t'));
    plant(first, lines.join('\n'));
    const QString copied = QString(32, '3');
    plant(copied, firstRecord);

    testing::internal::CaptureStderr();
    const int removed = removeAbandonedStagingFolders();
    const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(QFileInfo::exists(killed[1])) << "the intact record of a killed run is acted on";
    EXPECT_FALSE(QFileInfo::exists(runs + '/' + second));
    EXPECT_EQ(read(QFile::decodeName(bait) + "/secret.txt"), "mine");
    EXPECT_TRUE(QFileInfo::exists(killed[0] + "/Copy.app/Contents/MacOS/Copy")) << "named by a record that was changed";
    for (const QString& name : {unsealed, foreign, first, copied}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo::exists(runs + '/' + name)) << "left as it is";
        EXPECT_EQ(said.count(runs + '/' + name + ": a staging record left as it is: "), 1) << said.toStdString();
    }
    EXPECT_EQ(said.count("Removing the copy an interrupted run left at " + killed[1] + "\n"), 1) << said.toStdString();
    EXPECT_EQ(said.count('\n'), 5) << said.toStdString();

    const QString ours = QString(32, '4');
    plant(ours, sealedRecord(ours));
    EXPECT_EQ(removeAbandonedStagingFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(bait))) << "the same record sealed under this user's key";
    ::chmod(QFile::encodeName(killed[0] + "/Copy.app/Contents").constData(), 0755);
    ::chmod(QFile::encodeName(killed[0] + "/Copy.app/Contents/MacOS").constData(), 0755);
    kxtest::ranAgainAsNobody();
}

// Run by the test below: one clean-up, as a program's start makes it.
TEST(AtomicReplaceChild, DISABLED_SweepsOnce)
{
    std::cout << "removed " << removeAbandonedStagingFolders() << std::endl;
}

// Run by the tests below in a mount namespace of their own, where /dev/shm is
// a fresh volume open to all and sticky, as a removable volume's top may be:
// `command` as `user` (root or nobody).
kxtest::ProgramResult runAs(uid_t user, QStringList command, const QStringList& environment = {})
{
    if (user != 0)
        command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    kxtest::RunOptions options;
    options.environment = environment;
    const QString program = command.takeFirst();
    return kxtest::runProgram(program, command, options);
}

// In a volume of its own (see runAs), the user's run stages for a
// destination there and is killed; the other user then goes for the user's
// private folder. Either the other user made the volume's ".TemporaryItems"
// open to all without the sticky bit, so the run staged beside the
// destination, and the other user moves the user's folders.<uid> away, puts
// a link to a shared folder in its place and renames the user's private
// folder there into the staging form: root against nobody, and nobody
// against root. Or the run staged in root's ".TemporaryItems", which stays
// as it was, and root puts nobody's private folder at the very name the run
// recorded: behind a link put at the run's folders.<uid> (to a shared folder
// that is root's and sticky, as the temporary folder is), or moved into the
// run's folders.<uid> after the run's own folder was moved out. The user's
// next clean-up removes the killed run's own folder where it still lies,
// and nothing of the private folder.
TEST_F(AtomicReplace, DISABLED_InAVolumeOfItsOwnALinkAtAStagingPlaceLeadsTheCleanUpNowhere)
{
    ASSERT_EQ(::geteuid(), 0u);
    const kxtest::ReachableFolder nobodyHome;
    const kxtest::ReachableFolder nobodyTemporary;
    ASSERT_TRUE(nobodyHome.isValid() && nobodyTemporary.isValid());
    enum class Attack { LinkBesideItsPlace, LinkAtItsPlace, MovedToItsName };
    struct Row {
        uid_t user;
        uid_t other;
        Attack attack;
    };
    const Row rows[] = {{0, 65534, Attack::LinkBesideItsPlace},
                        {65534, 0, Attack::LinkBesideItsPlace},
                        {65534, 0, Attack::LinkAtItsPlace},
                        {65534, 0, Attack::MovedToItsName}};
    for (const Row& row : rows) {
        const QString tag = QString::number(row.user) + '-' + QString::number(int(row.attack));
        SCOPED_TRACE(tag.toStdString());
        const QString home = row.user == 0 ? sandbox().home() : nobodyHome.path();
        const QString temporary = row.user == 0 ? QDir::tempPath() : nobodyTemporary.path();
        ASSERT_TRUE(removeTree(kVolumeItems) || !QFileInfo::exists(kVolumeItems));
        const QString shared = "/dev/shm/shared-" + tag;
        const QString work = "/dev/shm/work-" + tag;
        ASSERT_TRUE(QDir().mkpath(shared + "/private") && QDir().mkpath(work + "/Out"));
        write(shared + "/private/secret.txt", "mine alone");
        const bool beside = row.attack == Attack::LinkBesideItsPlace;
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), beside ? 0777 : 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared + "/private").constData(), 0700), 0);
        for (const QString& path : {shared + "/private", shared + "/private/secret.txt", work, work + "/Out"})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), row.user, row.user), 0);
        const auto made = runAs(row.other, {"sh", "-c", "mkdir \"$0\" && chmod \"$1\" \"$0\"", kVolumeItems, beside ? "0777" : "1777"});
        ASSERT_TRUE(made.ok()) << made;

        kxtest::RunOptions options;
        options.environment = {"HOME=" + home, "TMPDIR=" + temporary, "KXTEST_STAGING_DESTINATION=" + work + "/Out/Wrapped.app"};
        QStringList holder = {QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                              "--gtest_filter=AtomicReplaceChild.DISABLED_HoldsAStagingFolderUntilKilled"};
        if (row.user != 0)
            holder = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + holder;
        const QString holderProgram = holder.takeFirst();
        kxtest::RunningProgram child(holderProgram, holder, options);
        ASSERT_TRUE(child.started());
        const QString held = heldStagingFolder(child);
        ASSERT_FALSE(held.isEmpty()) << "the child never said where its folder is";
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
        EXPECT_TRUE(child.finish(30000).crashed);

        const QString place = kVolumeItems + "/folders." + QString::number(row.user);
        const QString leaf = QFileInfo(held).fileName();
        ASSERT_EQ(QFileInfo(held).path(), beside ? work + "/Out" : place);
        QString planted;           // where the private folder is now
        QString killedFolder;      // where the killed run's own folder is now
        kxtest::ProgramResult attacked;
        switch (row.attack) {
        case Attack::LinkBesideItsPlace:
            planted = shared + "/(A Document Being Saved)-Qq11Ww";
            killedFolder = held;
            attacked = runAs(row.other, {"sh", "-c", "{ ! [ -e \"$0\" ] || mv \"$0\" \"$0-gone\"; } && ln -s \"$1\" \"$0\" && "
                                                     "mv \"$1/private\" \"$2\"",
                                         place, shared, planted});
            break;
        case Attack::LinkAtItsPlace:
            planted = shared + '/' + leaf;
            killedFolder = place + "-gone/" + leaf;
            attacked = runAs(row.other, {"sh", "-c", "mv \"$0\" \"$0-gone\" && mv \"$1/private\" \"$2\" && ln -s \"$1\" \"$0\"",
                                         place, shared, planted});
            break;
        case Attack::MovedToItsName:
            planted = held;
            killedFolder = place + "/gone";
            attacked = runAs(row.other, {"sh", "-c", "mv \"$0\" \"$1\" && mv \"$2/private\" \"$0\"", held, killedFolder, shared});
            break;
        }
        ASSERT_TRUE(attacked.ok()) << attacked;
        ASSERT_EQ(read(planted + "/secret.txt"), "mine alone");

        const auto swept = runAs(row.user,
                                 {QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                                  "--gtest_filter=AtomicReplaceChild.DISABLED_SweepsOnce"},
                                 {"HOME=" + home, "TMPDIR=" + temporary});
        ASSERT_TRUE(swept.ok()) << swept;
        EXPECT_EQ(read(planted + "/secret.txt"), "mine alone") << swept;
        if (beside) {
            EXPECT_FALSE(QFileInfo::exists(held)) << "the killed run's own folder";
            EXPECT_TRUE(swept.outText().contains("removed 1\n")) << swept;
        } else {
            EXPECT_TRUE(QFileInfo::exists(killedFolder + "/Copy.app")) << "moved from its recorded name, it proves nothing";
            EXPECT_TRUE(swept.outText().contains("removed 0\n")) << swept;
        }
    }
}

// Run by a test below: makes a staging folder for KXTEST_STAGING_DESTINATION
// and says where.
TEST(AtomicReplaceChild, DISABLED_SaysWhereItStages)
{
    const auto folder = itemReplacementFolder(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    ASSERT_TRUE(folder) << folder.error().toStdString();
    std::cout << "staging: " << folder->toStdString() << std::endl;
}

// In a volume of its own (see runAs) with no ".TemporaryItems" yet, the first
// user to stage there makes one open to all and sticky, as the temporary
// folder is, and stages in a folders.<uid> of its own, closed to others. When
// that user is root, nobody's run after it stages in a folders.65534 of its
// own there too; root passes over one that nobody made.
TEST_F(AtomicReplace, DISABLED_InAVolumeOfItsOwnTheFirstToStageMakesItsTemporaryItemsOpenToAllAndSticky)
{
    ASSERT_EQ(::geteuid(), 0u);
    const kxtest::ReachableFolder nobodyHome;
    const kxtest::ReachableFolder nobodyTemporary;
    ASSERT_TRUE(nobodyHome.isValid() && nobodyTemporary.isValid());
    const QString work = "/dev/shm/work";
    ASSERT_TRUE(QDir().mkpath(work + "/Out"));
    ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(work + "/Out").constData(), 0777), 0);
    // Where `user` stages, or (when `refusal` is given) the line that says why
    // nowhere.
    const auto stage = [&](uid_t user, QString* refusal = nullptr) {
        const auto run = runAs(user,
                               {QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                                "--gtest_filter=AtomicReplaceChild.DISABLED_SaysWhereItStages"},
                               {"HOME=" + (user == 0 ? sandbox().home() : nobodyHome.path()),
                                "TMPDIR=" + (user == 0 ? QDir::tempPath() : nobodyTemporary.path()),
                                "KXTEST_STAGING_DESTINATION=" + work + "/Out/Wrapped.app"});
        if (refusal) {
            EXPECT_FALSE(run.ok()) << run;
            const qsizetype at = run.outText().indexOf("No private place");
            *refusal = at < 0 ? QString() : run.outText().mid(at).section('\n', 0, 0);
            return QString();
        }
        EXPECT_TRUE(run.ok()) << run;
        const qsizetype at = run.outText().indexOf("staging: ");
        return at < 0 ? QString() : run.outText().mid(at + 9).section('\n', 0, 0);
    };
    const auto status = [](const QString& path) {
        struct stat item {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &item), 0) << path.toStdString();
        return item;
    };
    for (const uid_t first : {0u, 65534u}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(removeTree(kVolumeItems) || !QFileInfo::exists(kVolumeItems));
        const QString folder = stage(first);
        const struct stat items = status(kVolumeItems);
        EXPECT_TRUE(S_ISDIR(items.st_mode));
        EXPECT_EQ(items.st_mode & 07777, 01777u);
        EXPECT_EQ(items.st_uid, first);
        const QString own = kVolumeItems + "/folders." + QString::number(first);
        EXPECT_EQ(QFileInfo(folder).path(), own);
        EXPECT_EQ(status(own).st_mode & 07777, 0700u);
        EXPECT_EQ(status(own).st_uid, first);

        if (first == 0) {
            EXPECT_EQ(QFileInfo(stage(65534)).path(), kVolumeItems + "/folders.65534");
        } else {
            // A .TemporaryItems another user made is passed over, and so is
            // the destination's folder, which others may write.
            QString refusal;
            stage(0, &refusal);
            EXPECT_EQ(refusal, "No private place for a temporary item on the volume of \"" + work
                                   + "/Out/Wrapped.app\": other users may write in \"" + work
                                   + "/Out\" and could take a staging folder there away, so none is made in it");
        }
    }
}

// Runs the test `name` in a mount namespace of its own, where /dev/shm is a
// fresh volume that no other program sees.
void inAVolumeOfItsOwn(const QString& name)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a volume of the test's own and a second user take root";
    const auto result = kxtest::runProgram(
        "unshare", {"--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o mode=1777 kx-volume /dev/shm || exit 77; exec \"$@\"", "sh",
                    QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                    "--gtest_filter=AtomicReplace.DISABLED_" + name});
    if (result.exitCode == 77 || (!result.ok() && result.errText().contains("unshare")))
        GTEST_SKIP() << "no mount namespace for a volume of the test's own: " << result.errText().toStdString();
    EXPECT_TRUE(result.ok()) << result;
    EXPECT_TRUE(result.outText().contains("[  PASSED  ] 1 test.")) << result;
}

TEST_F(AtomicReplace, ALinkAtAStagingPlaceLeadsTheCleanUpNowhere)
{
    inAVolumeOfItsOwn("InAVolumeOfItsOwnALinkAtAStagingPlaceLeadsTheCleanUpNowhere");
}

TEST_F(AtomicReplace, TheFirstToStageMakesAVolumesTemporaryItemsOpenToAllAndSticky)
{
    inAVolumeOfItsOwn("InAVolumeOfItsOwnTheFirstToStageMakesItsTemporaryItemsOpenToAllAndSticky");
}

} // namespace
} // namespace kx::system

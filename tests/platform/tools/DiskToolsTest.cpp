// hdiutil and diskutil: RAM disks made, erased, described, unmounted and
// detached on a tmpfs folder of the test's own, with the tools' wording and
// exit codes.
#include "tests/platform/tools/PayloadAttacks.h"
#include "tests/platform/tools/ToolTest.h"

#include <QElapsedTimer>

#include "platform/tools/common/HostRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <optional>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

class DiskTools : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // RAM disks live on a tmpfs: each case runs on one of its own
        // (kxtest::ranAgainOnAVolumeOfItsOwn, its first line), the disks in
        // a folder of the case's own there.
        if (kxtest::ownVolume().isEmpty())
            return;
        m_memory.emplace(kxtest::ownVolume() + QStringLiteral("/kx-disktools-XXXXXX"));
        ASSERT_TRUE(m_memory->isValid());
        sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory->path()));
    }

    kxtest::ProgramResult hdiutil(const QStringList& arguments) { return tool("/usr/bin/hdiutil", arguments); }
    kxtest::ProgramResult diskutil(const QStringList& arguments) { return tool("/usr/sbin/diskutil", arguments); }

    // A new RAM disk of `sectors`; its device node.
    QString attached(qint64 sectors = 2048)
    {
        const auto run = hdiutil({"attach", "-nomount", QStringLiteral("ram://%1").arg(sectors)});
        EXPECT_TRUE(run.ok()) << run;
        return run.outText().trimmed();
    }
    QString diskFolder(const QString& identifier) const
    {
        return m_memory->path() + QStringLiteral("/kestrix-disks-%1/").arg(::getuid()) + identifier;
    }
    QJsonObject record(const QString& identifier) const
    {
        return QJsonDocument::fromJson(readFile(diskFolder(identifier) + "/record.json")).object();
    }
    QString volumes() { return sandbox().root() + "/Volumes"; }
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    std::optional<QTemporaryDir> m_memory;
};

TEST_F(DiskTools, AttachMakesNumberedRamDisksAndRecordsBrowsability)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const auto first = hdiutil({"attach", "-nomount", "-nobrowse", "-noverify", "-noautofsck", "-noautoopen", "ram://2048"});
    ASSERT_TRUE(first.ok()) << first;
    EXPECT_EQ(first.out, "/dev/disk2          \t               \t\n");
    EXPECT_EQ(first.err, QByteArray());
    EXPECT_FALSE(record("disk2").value("browsable").toBool(true));
    EXPECT_EQ(record("disk2").value("sectors").toInteger(), 2048);

    // Options may follow the image; a browsable disk is the default.
    const auto second = hdiutil({"attach", "ram://4096", "-nomount"});
    ASSERT_TRUE(second.ok()) << second;
    EXPECT_TRUE(second.outText().startsWith("/dev/disk3 "));
    EXPECT_TRUE(record("disk3").value("browsable").toBool(false));
    EXPECT_TRUE(hdiutil({"attach", "-quiet", "ram://1"}).out.isEmpty());
}

TEST_F(DiskTools, RefusalsSpeakTheToolsWords)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    writeFile("plain.txt", "text");
    const struct {
        QStringList arguments;
        QByteArray err;   // the first line
    } cases[] = {
        {{}, "Usage: hdiutil <verb> <options>"},
        {{"mount"}, "hdiutil: unknown verb \"mount\""},
        {{"attach"}, "Usage: hdiutil attach [options] <image>"},
        {{"attach", "-nosuch", "ram://1"}, "hdiutil: attach: unknown option \"-nosuch\""},
        {{"attach", "ram://1", "-mountpoint"}, "hdiutil: attach: option \"-mountpoint\" requires a value"},
        {{"attach", "ram://0"}, "hdiutil: attach failed - Invalid argument"},
        {{"attach", "ram://-2048"}, "hdiutil: attach failed - Invalid argument"},
        {{"attach", "ram://many"}, "hdiutil: attach failed - Invalid argument"},
        {{"attach", "ram://999999999999999"}, "hdiutil: attach failed - Cannot allocate memory"},
        {{"attach", sandbox().path("none.dmg")}, "hdiutil: attach failed - No such file or directory"},
        {{"attach", sandbox().path("plain.txt")}, "hdiutil: attach failed - image not recognized"},
        {{"detach"}, "Usage: hdiutil detach [options] <devname>"},
        {{"detach", "/dev/disk9"}, "hdiutil: detach failed - No such file or directory"},
        {{"detach", ""}, "hdiutil: detach failed - No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = hdiutil(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.split('\n').first(), c.err) << run;
        EXPECT_TRUE(run.out.isEmpty()) << run;
    }
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
}

// RAM disks are kept in memory: a runtime folder on a disk is passed over as
// an unset one is, for the user's own caches, and the log says which.
TEST_F(DiskTools, ARuntimeFolderThatIsNoTmpfsIsPassedOverForTheCaches)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    struct statfs scratch {};
    ASSERT_EQ(::statfs(QFile::encodeName(sandbox().scratch()).constData(), &scratch), 0);
    if (scratch.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "the scratch folder is on a tmpfs, so it cannot stand for another file system";
    sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(sandbox().scratch()));
    const QString caches = sandbox().home() + "/Library/Caches/kestrix-disks";
    const QByteArray logged = "hdiutil: The disks' folder was passed over: " + sandbox().scratch().toUtf8()
                              + " is not a memory file system; the disks are kept in " + caches.toUtf8() + "\n";
    const auto run = hdiutil({"attach", "-nomount", "ram://2048"});
    EXPECT_TRUE(run.ok()) << run;
    EXPECT_EQ(run.err, logged);
    EXPECT_TRUE(QFileInfo::exists(caches + "/disk2/record.json"));
    const auto detached = hdiutil({"detach", "disk2"});
    EXPECT_TRUE(detached.ok()) << detached;
    EXPECT_EQ(detached.err, logged);
    EXPECT_FALSE(QFileInfo::exists(caches + "/disk2"));
}

TEST_F(DiskTools, EraseVolumeMountsUnderVolumesAndWipesTheDisk)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString device = attached();
    const QString name = "Work \"$HOME\" `id`";
    const auto erased = diskutil({"eraseVolume", "JHFS+", name, device});
    ASSERT_TRUE(erased.ok()) << erased;
    EXPECT_EQ(erased.outText(), "Started erase on disk2\n"
                                "Unmounting disk\n"
                                "Erasing\n"
                                "Initialized /dev/rdisk2 as a 1.0 MB case-insensitive HFS Plus volume with a 512k journal\n"
                                "Mounting disk\n"
                                "Finished erase on disk2 (" + name + ")\n");
    const QString mount = volumes() + '/' + name;
    ASSERT_TRUE(QFileInfo(mount).isSymLink());
    EXPECT_EQ(QFileInfo(mount).symLinkTarget(), diskFolder("disk2") + "/volume");
    put(mount + "/file", "data");
    EXPECT_EQ(readFile(mount + "/file"), "data");

    // Erased again under another name: the old mount goes, and so does the data.
    ASSERT_TRUE(diskutil({"eraseVolume", "HFS+", "Plain", "disk2"}).ok());
    EXPECT_FALSE(QFileInfo(mount).isSymLink());
    EXPECT_EQ(QDir(volumes() + "/Plain").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A name in use: the next free one, as macOS numbers them.
    const QString other = attached();
    ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Plain", other}).ok());
    EXPECT_EQ(record("disk3").value("mountPoint").toString(), "/Volumes/Plain 1");
    EXPECT_TRUE(QFileInfo(volumes() + "/Plain 1").isSymLink());
}

TEST_F(DiskTools, EraseVolumeRefusals)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString device = attached();
    const struct {
        QStringList arguments;
        QByteArray err;   // the first line
    } cases[] = {
        {{"eraseVolume", "JHFS+", "Data"}, "Usage:  diskutil eraseVolume format name MountPoint|DiskIdentifier|DeviceNode"},
        {{"eraseVolume", "ZFS", "Data", device}, "ZFS does not appear to be a valid file system format"},
        {{"eraseVolume", "JHFS+", "Data", "/dev/disk8"}, "Could not find disk: /dev/disk8"},
        {{"eraseVolume", "JHFS+", "a/b", device}, "The volume name \"a/b\" is not a single path component"},
        {{"eraseVolume", "JHFS+", "..", device}, "The volume name \"..\" is not a single path component"},
        {{"eraseVolume", "JHFS+", "", device}, "The volume name \"\" is not a single path component"},
        {{"info", "-plist", device}, "Usage:  diskutil info[rmation] [-plist] MountPoint|DiskIdentifier|DeviceNode"},
        {{"frobnicate"}, "Disk Utility Tool"},
        {{}, "Disk Utility Tool"},
    };
    for (const auto& c : cases) {
        const auto run = diskutil(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.split('\n').first(), c.err) << run;
    }
    EXPECT_FALSE(QFileInfo::exists(volumes() + "/Data"));
    EXPECT_EQ(record("disk2").value("mountPoint").toString(), QString());
}

TEST_F(DiskTools, InfoFindsAVolumeByEveryNameAndShowsOneDeviceNodeLine)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString device = attached(4096);
    ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Data", device}).ok());
    for (const QString& what : {device, QString("disk2"), QString("Data"), QString("/Volumes/Data"), volumes() + "/Data"}) {
        const auto run = diskutil({"info", what});
        ASSERT_TRUE(run.ok()) << what.toStdString() << run;
        QStringList nodeLines;
        for (const QString& line : run.outText().split('\n'))
            if (line.contains("Node"))
                nodeLines << line;
        EXPECT_EQ(nodeLines, QStringList{"   Device Node:                 /dev/disk2"});
        EXPECT_TRUE(run.outText().contains("\n   Mount Point:                 /Volumes/Data\n")) << run;
        EXPECT_TRUE(run.outText().contains("\n   File System Personality:     Journaled HFS+\n")) << run;
        EXPECT_TRUE(run.outText().contains("(2097152 Bytes) (exactly 4096 512-Byte-Units)")) << run;
    }

    // Another emulated Mac on the same memory folder sees the disk, not the volume.
    QTemporaryDir otherRoot;
    sandbox().setEnv("KX_ROOT", QFile::encodeName(otherRoot.path()));
    EXPECT_EQ(diskutil({"info", "Data"}).exitCode, 1);
    EXPECT_EQ(diskutil({"info", "/Volumes/Data"}).exitCode, 1);
    EXPECT_TRUE(diskutil({"info", "disk2"}).ok());
    sandbox().setEnv("KX_ROOT", QFile::encodeName(sandbox().root()));

    const auto missing = diskutil({"info", "Nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Could not find disk: Nothing\n");
    EXPECT_TRUE(missing.out.isEmpty());
}

TEST_F(DiskTools, UnmountAndDetach)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString device = attached();
    ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Data", device}).ok());
    put(volumes() + "/Data/kept", "x");

    const auto unmounted = diskutil({"unmount", "Data"});
    ASSERT_TRUE(unmounted.ok()) << unmounted;
    EXPECT_EQ(unmounted.out, "Volume Data on disk2 unmounted\n");
    EXPECT_FALSE(QFileInfo(volumes() + "/Data").isSymLink());
    EXPECT_TRUE(diskutil({"info", device}).outText().contains("\n   Mounted:                     No\n"));

    const auto byName = diskutil({"unmount", "Data"});
    EXPECT_EQ(byName.exitCode, 1);
    EXPECT_EQ(byName.err, "Could not find disk: Data\n");
    const auto again = diskutil({"unmount", "disk2"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "disk2 was already unmounted or it has a partitioning scheme so use \"diskutil unmountDisk\" instead\n");

    // Detaching a mounted disk unmounts it first; the disk and its data go.
    ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Data", device}).ok());
    const auto detached = hdiutil({"detach", device});
    ASSERT_TRUE(detached.ok()) << detached;
    EXPECT_EQ(detached.out, "\"disk2\" ejected.\n");
    EXPECT_FALSE(QFileInfo(volumes() + "/Data").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
    EXPECT_EQ(hdiutil({"detach", device}).exitCode, 1);
}

} // namespace

namespace {

TEST_F(DiskTools, AnImageIsAttachedReadOnlyWithItsLinksUntouchedAndLetGo)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source + "/Main.app/Contents");
    put(source + "/Main.app/Contents/Info.plist", "<plist/>");
    put(source + "/tool", "#!/bin/sh\n");
    ::chmod(QFile::encodeName(source + "/tool").constData(), 06777);
    const QString outside = sandbox().path("outside.txt");
    put(outside, "keep");
    QFile::link(outside, source + "/escape");
    const QString iso = sandbox().path("label.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Two Words", "-o", iso, source}).exitCode, 0);

    const auto run = hdiutil({"attach", iso, "-readonly", "-nokernel", "-nobrowse", "-noverify", "-noautoopen"});
    ASSERT_TRUE(run.ok()) << run;
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run;
    const QString device = lines[0].section('\t', 0, 0).trimmed();
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/disk"))) << run;
    EXPECT_EQ(lines[0].section('\t', 1, 1).trimmed(), QStringLiteral("GUID_partition_scheme"));
    EXPECT_EQ(lines[1].section('\t', 0, 0).trimmed(), device + QStringLiteral("s1"));
    EXPECT_EQ(lines[1].section('\t', 2), QStringLiteral("/Volumes/Two Words"));
    const QString mounted = volumes() + "/Two Words";
    EXPECT_EQ(readFile(mounted + "/Main.app/Contents/Info.plist"), QByteArray("<plist/>"));
    const QFileInfo tool(mounted + "/tool");
    EXPECT_EQ(tool.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(tool.filePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & (S_ISUID | S_ISGID), 0u) << "no set-id bits";
    EXPECT_TRUE(QFileInfo(mounted + "/escape").isSymLink()) << "links stay links";
    EXPECT_EQ(readFile(outside), QByteArray("keep"));

    // A second attach of the same label takes the next name.
    const auto again = hdiutil({"attach", iso, "-readonly"});
    ASSERT_TRUE(again.ok()) << again;
    EXPECT_TRUE(again.outText().contains("/Volumes/Two Words 1"));
    const QString second = again.outText().section('\t', 0, 0).trimmed();

    EXPECT_TRUE(hdiutil({"detach", device + "s1", "-force"}).ok());
    EXPECT_FALSE(QFileInfo::exists(mounted));
    EXPECT_FALSE(QFileInfo::exists(diskFolder(device.mid(5))));
    const auto gone = hdiutil({"detach", device, "-force"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.err.split('\n').first(), QByteArray("hdiutil: detach failed - No such file or directory"));
    EXPECT_TRUE(hdiutil({"detach", second, "-force"}).ok());
    EXPECT_TRUE(QDir(volumes()).isEmpty());
}

// Ctrl-C, SIGTERM or a closed terminal while an image's volume is being
// filled: the disk is detached again, its /Volumes link with it, and the run
// ends by the signal. The signal is sent as soon as the link appears.
TEST_F(DiskTools, AnInterruptedAttachDetachesItsDiskAndEndsByTheSignal)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source + "/many");
    for (int i = 0; i < 2000; ++i)
        put(source + QStringLiteral("/many/%1.txt").arg(i), QByteArray::number(i));
    {
        QFile big(source + "/big.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        for (int i = 0; i < 32; ++i)
            big.write(QByteArray(1 << 20, '\0'));
    }
    const QString iso = sandbox().path("big.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-V", "Big", "-o", iso, source}).exitCode, 0);
    QDir().mkpath(volumes());
    const QString disks = m_memory->path() + QStringLiteral("/kestrix-disks-%1").arg(::getuid());
    const auto attachedDisks = [&disks] { return QDir(disks).entryList({"disk*"}, QDir::Dirs); };
    const QStringList before = attachedDisks();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(volumes()).constData(), IN_CREATE), 0);
        kxtest::RunningProgram run(sandbox().toolbox() + "/usr/bin/hdiutil", {"attach", iso, "-readonly"});
        ASSERT_TRUE(run.started());
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no volume link was made";
        ::close(watch);
        ASSERT_EQ(::kill(pid_t(run.processId()), signal), 0);
        const kxtest::ProgramResult result = run.finish();
        EXPECT_TRUE(result.crashed) << result;
        EXPECT_EQ(result.outText(), QString());
        EXPECT_TRUE(QDir(volumes()).isEmpty()) << QDir(volumes()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
        EXPECT_EQ(attachedDisks(), before);
    }
}

TEST_F(DiskTools, AHostileImageIsRefusedWithItsEntryAndLeavesNothingBehind)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString victim = sandbox().path("victim");
    QDir().mkpath(victim);
    const QList<kxtest::HostileArchive> images = kxtest::hostileArchives("iso", sandbox().path("images"), victim);
    ASSERT_EQ(images.size(), 5);
    for (const kxtest::HostileArchive& hostile : images) {
        SCOPED_TRACE(hostile.attack.toStdString());
        const auto run = hdiutil({"attach", hostile.archive, "-readonly", "-nobrowse", "-noverify"});
        EXPECT_EQ(run.exitCode, 1) << run;
        const QStringList lines = run.errText().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run;
        EXPECT_TRUE(lines[0].startsWith(hostile.refused + ": ")) << run;
        EXPECT_EQ(lines[1], "hdiutil: attach failed - image not recognized");
        EXPECT_TRUE(QDir(victim).isEmpty());
        // No disk, no volume, and nothing written where a relative link leads.
        QDirIterator left(m_memory->path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
        EXPECT_TRUE(QDir(volumes()).isEmpty());
    }
}

TEST_F(DiskTools, ConvertWritesACompressedCopyAndNeverOverwrites)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source);
    put(source + "/readme.txt", "hello");
    const QString iso = sandbox().path("plain.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Plain", "-o", iso, source}).exitCode, 0);
    const QByteArray before = readFile(iso);
    const QString converted = sandbox().path("Tool (converted).dmg");
    ASSERT_TRUE(hdiutil({"convert", iso, "-format", "UDZO", "-o", converted}).ok());
    EXPECT_EQ(readFile(iso), before) << "the source is never written";
    EXPECT_EQ(kxtest::runProgram("7zz", {"t", converted}).exitCode, 0) << "another reader takes the image";
    const auto info = hdiutil({"imageinfo", converted});
    EXPECT_TRUE(info.outText().contains("Format: UDZO")) << info;
    const QByteArray made = readFile(converted);
    const auto refused = hdiutil({"convert", iso, "-format", "UDZO", "-o", converted});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.split('\n').first(), QByteArray("hdiutil: convert failed - File exists"));
    EXPECT_EQ(readFile(converted), made);
    EXPECT_EQ(QDir(sandbox().path("")).entryList(QStringList{".convert-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
}

// The registry is used only when nobody else could have reached into it:
// another user who made it first could swap a disk under a mounted volume.
// Such a place is passed over with a line in the log, and the disks are kept
// in the user's own caches instead: nobody can keep another user's disks
// from being made, and nothing is made in the place passed over.
struct RegistryRow {
    const char* what;
    std::function<void(const QString&)> make;
    QString reason; // "%1" is the folder in quotes
};

class DiskRegistry : public DiskTools {
protected:
    QString cachesRegistry() { return sandbox().home() + "/Library/Caches/kestrix-disks"; }

    void expectPassedOver(const QList<RegistryRow>& rows)
    {
        const QString source = sandbox().path("source");
        QDir().mkpath(source);
        put(source + "/readme.txt", "hello");
        const QString iso = sandbox().path("plain.iso");
        ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Plain", "-o", iso, source}).exitCode, 0);
        int index = 0;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            const QString memory = m_memory->path() + QStringLiteral("/memory%1").arg(index++);
            QDir().mkpath(memory);
            sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(memory));
            const QString registry = memory + QStringLiteral("/kestrix-disks-%1").arg(::getuid());
            row.make(registry);
            const QByteArray logged = "hdiutil: The disks' folder was passed over: " + row.reason.arg('"' + registry + '"').toUtf8() + '\n';

            const auto ram = hdiutil({"attach", "-nomount", "ram://2048"});
            EXPECT_TRUE(ram.ok()) << ram;
            EXPECT_EQ(ram.err, logged);
            EXPECT_TRUE(ram.outText().startsWith("/dev/disk2 ")) << ram;
            EXPECT_TRUE(QFileInfo::exists(cachesRegistry() + "/disk2/record.json"));
            const auto image = hdiutil({"attach", iso, "-readonly"});
            EXPECT_TRUE(image.ok()) << image;
            EXPECT_EQ(QFileInfo(volumes() + "/Plain").symLinkTarget(), cachesRegistry() + "/disk3/volume");
            EXPECT_EQ(readFile(volumes() + "/Plain/readme.txt"), QByteArray("hello"));
            for (const char* disk : {"disk2", "disk3"}) {
                const auto detached = hdiutil({"detach", disk});
                EXPECT_TRUE(detached.ok()) << detached;
                EXPECT_EQ(detached.err, logged);
            }
            EXPECT_FALSE(QFileInfo(volumes() + "/Plain").isSymLink());
            EXPECT_TRUE(QDir(registry).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
        }
    }
};

TEST_F(DiskRegistry, ARegistryOthersCouldReachIsPassedOver)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString elsewhere = m_memory->path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    const auto chmodded = [](mode_t mode) {
        return [mode](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), mode); };
    };
    expectPassedOver({
        {"this user's, open to all", chmodded(0777), "The folder %1 is open to other users (mode 0777)."},
        {"this user's, readable by others", chmodded(0755), "The folder %1 is open to other users (mode 0755)."},
        {"a link to a private folder", [&](const QString& p) { QFile::link(elsewhere, p); }, "%1 is a link, not a folder."},
    });
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A link or a file left at the caches' registry's name never stops an
// attach: it is set aside, said, and a fresh folder made; what a link led to
// is not touched. As root and again as an ordinary user.
TEST_F(DiskRegistry, ALinkOrFileAtTheCachesRegistryIsSetAsideForAFreshFolder)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    kxtest::ranAgainAsNobody();
    sandbox().setEnv("XDG_RUNTIME_DIR", "");
    const QString victim = sandbox().path("victim");
    QDir().mkpath(victim);
    const QString aside = cachesRegistry() + " (set aside)";
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* was;
    } rows[] = {
        {"a link", [&] { ASSERT_TRUE(QFile::link(victim, cachesRegistry())); }, "a link"},
        {"a file", [&] { put(cachesRegistry(), "mine"); }, "no folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(cachesRegistry()).removeRecursively();
        QFile::remove(cachesRegistry());
        QFile::remove(aside);
        QDir().mkpath(QFileInfo(cachesRegistry()).path());
        row.plant();
        const auto ram = hdiutil({"attach", "-nomount", "ram://2048"});
        EXPECT_TRUE(ram.ok()) << ram;
        EXPECT_TRUE(ram.errText().contains("\"" + cachesRegistry() + "\" was " + row.was + ": it is set aside as \"" + aside
                                           + "\", and the disks are kept in a fresh folder there."))
            << ram;
        EXPECT_TRUE(QFileInfo::exists(cachesRegistry() + "/disk2/record.json"));
        EXPECT_TRUE(QFileInfo(aside).isSymLink() || readFile(aside) == "mine");
        EXPECT_TRUE(QDir(victim).isEmpty());
        EXPECT_TRUE(hdiutil({"detach", "disk2"}).ok());
    }
}

TEST_F(DiskRegistry, ARegistryAnotherUserMadeIsPassedOver)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder that belongs to another user";
    const auto othersFolder = [](mode_t mode) {
        return [mode](const QString& p) {
            QDir().mkpath(p);
            ::chmod(QFile::encodeName(p).constData(), mode);
            EXPECT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
        };
    };
    expectPassedOver({
        {"another user's, open to all", othersFolder(0777), "The folder %1 belongs to another user."},
        {"another user's, private", othersFolder(0700), "The folder %1 belongs to another user."},
    });
}

// A disk image's zero fill costs nothing: a few kilobytes whose zero fill
// makes a 1 GiB disk, and an image of a volume holding one file of 320 MiB of
// zeros (its chunks of zeros are zero fill), attach in a few megabytes. The
// file is on the volume whole.
TEST_F(DiskTools, AttachingCostsTheImagesChunksNotTheDisksSize)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString makeUdif = kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py";
    const QString claim = sandbox().path("Zero1GiB.dmg");
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, claim, "--zero-claim", "2097152"}).ok());
    const QString source = sandbox().path("sparse");
    QDir().mkpath(source);
    QFile big(source + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(320) << 20));
    big.close();
    const QString sparse = sandbox().path("Sparse.dmg");
    const auto made = kxtest::runProgram(
        "bash", {"-c", "set -o pipefail; xorriso -as mkisofs -quiet -R -J -V Sparse -o - \"$1\" | python3 \"$2\" \"$3\" --iso -",
                 "-", source, makeUdif, sparse});
    ASSERT_TRUE(made.ok()) << made;
    ASSERT_LT(QFileInfo(sparse).size(), 256 * 1024);

    qint64 peakKib = -1;
    const auto zeros = measuredTool("/usr/bin/hdiutil", {"attach", claim}, peakKib);
    EXPECT_EQ(zeros.exitCode, 1) << zeros;
    EXPECT_EQ(zeros.err, "hdiutil: attach failed - image not recognized\n");
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 96 * 1024) << "hdiutil attach held " << peakKib << " KiB for a disk of zero fill";

    const auto attached = measuredTool("/usr/bin/hdiutil", {"attach", sparse}, peakKib);
    ASSERT_TRUE(attached.ok()) << attached;
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 96 * 1024) << "hdiutil attach held " << peakKib << " KiB for a volume of 320 MiB";
    const QFileInfo unpacked(volumes() + "/Sparse/big.bin");
    EXPECT_EQ(unpacked.size(), qint64(320) << 20);
    EXPECT_TRUE(hdiutil({"detach", "disk2"}).ok());
}

// A disk whose data would not fit is refused before anything large is
// written, with the reason said once: attach expands no more than the scratch
// folder's volume has free (a 4 KB image of 64 MiB of data, a tmpfs of
// 32 MiB mounted in a namespace of the test's own), and convert, which holds
// the disk in memory, no more than the memory it may take (2 GiB of data
// with 1 GiB of address space).
TEST_F(DiskTools, ADiskThatWouldNotFitIsRefusedBeforeItIsWritten)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString makeUdif = kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py";
    const QString data = sandbox().path("Data64MiB.dmg");
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, data, "--data", "131072"}).ok());
    const QString large = sandbox().path("Data2GiB.dmg");
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, large, "--data", "4194304"}).ok());
    ASSERT_LT(QFileInfo(large).size(), 128 * 1024);

    QElapsedTimer clock;
    clock.start();
    const auto converted = kxtest::runProgram(
        "prlimit", {"--as=1073741824", sandbox().toolbox() + "/usr/bin/hdiutil", "convert", large, "-format", "UDZO", "-o",
                    sandbox().path("copy.dmg")});
    EXPECT_EQ(converted.exitCode, 1) << converted;
    EXPECT_TRUE(QRegularExpression("^hdiutil: convert failed - the disk's 2147483648 bytes are more than the [0-9]+ bytes "
                                   "of memory available\n$")
                    .match(converted.errText())
                    .hasMatch())
        << converted;
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("copy.dmg")));
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();

    if (!kxtest::runProgram("unshare", {"-r", "-m", "true"}).ok())
        GTEST_SKIP() << "this machine lets no user make a mount namespace of its own";
    const QString scratch = sandbox().path("small-scratch");
    QDir().mkpath(scratch);
    const auto attached = kxtest::runProgram(
        "unshare", {"-r", "-m", "sh", "-c", "mount -t tmpfs -o size=32m none \"$1\" && TMPDIR=\"$1\" exec \"$0\" attach \"$2\"",
                    sandbox().toolbox() + "/usr/bin/hdiutil", scratch, data});
    EXPECT_EQ(attached.exitCode, 1) << attached;
    EXPECT_EQ(attached.errText(), "hdiutil: attach failed - the disk's 67108864 bytes of data are more than the 33554432 bytes free in "
                                      + scratch + "\n");
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
}

// A volume that cannot be written onto its disk is no fault of the image:
// the cause is said as it is, and the disk goes.
TEST_F(DiskTools, AVolumeThatCannotBeWrittenSaysWhy)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source);
    put(source + "/big.bin", QByteArray(2 << 20, 'x'));
    const QString iso = sandbox().path("big.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Big", "-o", iso, source}).exitCode, 0);
    // Files of 1 MiB at most, the signal ignored: a write past it fails with EFBIG.
    const auto run = kxtest::runProgram(
        "bash", {"-c", "trap '' XFSZ; exec prlimit --fsize=1048576 \"$@\"", "-", sandbox().toolbox() + "/usr/bin/hdiutil", "attach", iso});
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_EQ(run.errText(), "hdiutil: attach failed - big.bin: File too large\n");
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
    EXPECT_FALSE(QFileInfo(volumes() + "/Big").isSymLink());
}

// When every place is one others could reach, every verb refuses with the
// reasons, and nothing is made anywhere.
TEST_F(DiskRegistry, NoPlaceOthersCouldReachIsEverUsed)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString registry = m_memory->path() + QStringLiteral("/kestrix-disks-%1").arg(::getuid());
    QDir().mkpath(registry);
    ::chmod(QFile::encodeName(registry).constData(), 0777);
    QDir().mkpath(cachesRegistry());
    ::chmod(QFile::encodeName(cachesRegistry()).constData(), 0755);
    const QByteArray reasons = "The folder \"" + registry.toUtf8() + "\" is open to other users (mode 0777). \""
                               + cachesRegistry().toUtf8() + "\" is open to others (mode 0755): the program keeps nothing of its own in it.\n";
    for (const QStringList& arguments : {QStringList{"attach", "-nomount", "ram://2048"}, QStringList{"detach", "disk2"}}) {
        const auto run = hdiutil(arguments);
        EXPECT_EQ(run.exitCode, 1) << run;
        EXPECT_TRUE(run.err.endsWith(reasons + "hdiutil: " + arguments.first().toUtf8() + " failed - Permission denied\n")) << run;
        EXPECT_TRUE(run.out.isEmpty()) << run;
    }
    EXPECT_TRUE(QDir(registry).isEmpty());
    EXPECT_TRUE(QDir(cachesRegistry()).isEmpty());
}

// Without a runtime folder the disks are kept in the user's own caches, never
// in /dev/shm, which a reboot empties and any user may write in. A volume
// link left from a disk that is gone (here one into a memory folder someone
// else has since filled) is removed by the next stand-in that meets it, never
// followed: hdiutil mounts the new volume under its own name, the installer
// finds no such volume, and links that are not a disk's stay.
TEST_F(DiskTools, VolumeLinksNeverLeadWhereOthersCouldWrite)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString source = sandbox().path("source");
    QDir().mkpath(source + "/Own.app");
    const QString iso = sandbox().path("vol.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "VOL", "-o", iso, source}).exitCode, 0);
    // Volumes mounted from the memory folder before a reboot, which empties
    // it; someone else's folders stand where the disks were since, and the
    // next login has no runtime folder.
    const QString stale = m_memory->path() + QStringLiteral("/kestrix-disks-%1").arg(::getuid());
    const auto mountedBeforeAReboot = [&](const QStringList& names) {
        sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory->path()));
        for (const QString& name : names) {
            const QString device = attached();
            ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", name, device}).ok());
            ASSERT_EQ(QFileInfo(volumes() + '/' + name).symLinkTarget(), stale + '/' + device.mid(5) + "/volume");
        }
        QDir(stale).removeRecursively();
        QDir().mkpath(stale + "/disk2/volume/Evil.app");
        QDir().mkpath(stale + "/disk3/volume");
        sandbox().setEnv("XDG_RUNTIME_DIR", std::nullopt);
    };
    mountedBeforeAReboot({"VOL", "Old"});
    ASSERT_TRUE(QFile::link(source, volumes() + "/Mine"));

    writeFile("content/Foo.app/Contents/Info.plist", "foo");
    const QString package = kxtest::componentPackage(
        sandbox().path("Foo.pkg"), kxtest::bsdtarPayload(sandbox().path("content"), {}, {"."}), "/Applications");
    const auto installed = tool("/usr/sbin/installer", {"-pkg", package, "-target", "/Volumes/Old"});
    EXPECT_EQ(installed.exitCode, 1) << installed;
    EXPECT_EQ(installed.errText(), "installer: Error - The target volume /Volumes/Old does not exist.\n");
    EXPECT_FALSE(QFileInfo(volumes() + "/Old").isSymLink());
    EXPECT_FALSE(QFileInfo(volumes() + "/VOL").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(stale + "/disk3/volume/Applications"));
    // ditto copying onto the volume by its link writes a folder of its own there.
    QDir(stale).removeRecursively();
    mountedBeforeAReboot({"Old"});
    const auto copied = tool("/usr/bin/ditto", {source, volumes() + "/Old/Copy"});
    EXPECT_TRUE(copied.ok()) << copied;
    EXPECT_FALSE(QFileInfo(volumes() + "/Old").isSymLink());
    EXPECT_TRUE(QFileInfo(volumes() + "/Old/Copy/Own.app").isDir());
    EXPECT_FALSE(QFileInfo::exists(stale + "/disk2/volume/Copy"));
    QDir(volumes() + "/Old").removeRecursively();
    QDir(stale).removeRecursively();
    mountedBeforeAReboot({"VOL"});

    const auto attachedImage = hdiutil({"attach", iso});
    ASSERT_TRUE(attachedImage.ok()) << attachedImage;
    EXPECT_TRUE(attachedImage.outText().contains("\t/Volumes/VOL\n")) << attachedImage;
    const QString registry = sandbox().home() + "/Library/Caches/kestrix-disks";
    EXPECT_EQ(QFileInfo(volumes() + "/VOL").symLinkTarget(), registry + "/disk2/volume");
    EXPECT_TRUE(QFileInfo::exists(volumes() + "/VOL/Own.app"));
    EXPECT_FALSE(QFileInfo::exists(volumes() + "/VOL/Evil.app"));
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(registry).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(QFileInfo(volumes() + "/Mine").symLinkTarget(), source);
    EXPECT_TRUE(QFileInfo::exists(stale + "/disk2/volume/Evil.app")) << "what a stale link led to is not touched";

    // The live volume's link stays; once its disk is gone too, diskutil removes it.
    EXPECT_TRUE(diskutil({"info", "/Volumes/VOL"}).ok());
    EXPECT_TRUE(QFileInfo(volumes() + "/VOL").isSymLink());
    QDir(registry + "/disk2").removeRecursively();
    EXPECT_EQ(diskutil({"info", "/Volumes/VOL"}).exitCode, 1);
    EXPECT_FALSE(QFileInfo(volumes() + "/VOL").isSymLink());
    EXPECT_EQ(QFileInfo(volumes() + "/Mine").symLinkTarget(), source);
}

// A volume link is tidied by the record its mount sealed, never by its
// shape: a stand-in run without the runtime folder the attach used (or with
// another) leaves a live volume mounted, and one whose disk is gone takes
// only the link the mount made, not one that stands in its place, another
// user's, or one of the same shape that no mount of this user's made.
TEST_F(DiskTools, AVolumeLinkIsTidiedByItsMountsRecordNotByItsShape)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString registry = m_memory->path() + QStringLiteral("/kestrix-disks-%1").arg(::getuid());
    const QTemporaryDir otherMemory(kxtest::ownVolume() + QStringLiteral("/kx-disktools-other-XXXXXX"));
    ASSERT_TRUE(otherMemory.isValid());
    struct Row {
        const char* what;
        std::function<bool()> before; // false: the row cannot be made here (skipped)
        std::optional<QByteArray> runtime; // the stand-in's runtime folder
        bool stays;
        bool live = false; // the disk is still there
    };
    const QString link = volumes() + "/Data";
    const QString planted = volumes() + "/Planted";
    const auto replaced = [&](const QString& by) {
        QFile::remove(link);
        return QFile::link(by, link);
    };
    const QList<Row> rows = {
        {"the disk live, no runtime folder", [] { return true; }, std::nullopt, true, true},
        {"the disk live, another runtime folder", [] { return true; }, QFile::encodeName(otherMemory.path()), true, true},
        {"the disk gone", [&] { return QDir(registry + "/disk2").removeRecursively(); }, std::nullopt, false},
        {"the disk gone, its link replaced by another",
         [&] { return QDir(registry + "/disk2").removeRecursively() && replaced(sandbox().path("elsewhere")); }, std::nullopt, true},
        {"the disk gone, its link now another user's",
         [&] {
             return ::geteuid() == 0 && QDir(registry + "/disk2").removeRecursively()
                 && ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
         },
         std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(registry).removeRecursively();
        QDir(volumes()).removeRecursively();
        sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory->path()));
        ASSERT_EQ(attached(), "/dev/disk2");
        ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Data", "disk2"}).ok());
        const QString target = QFileInfo(link).symLinkTarget();
        ASSERT_EQ(target, registry + "/disk2/volume");
        // A link of a mount's very shape, into a disk that is gone, that no mount made.
        ASSERT_TRUE(QFile::link(registry + "/disk9/volume", planted));
        if (!row.before()) {
            std::cout << "[   NOTE   ] passed over (root's rights needed): " << row.what << '\n';
            continue;
        }
        const QString before = QFileInfo(link).symLinkTarget();
        sandbox().setEnv("XDG_RUNTIME_DIR", row.runtime);
        const auto listed = tool("/usr/bin/lipo", {"-info", sandbox().path("none")});
        EXPECT_EQ(QFileInfo(link).isSymLink(), row.stays) << listed;
        if (row.stays) {
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), before);
        }
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), registry + "/disk9/volume");
        if (row.live) {
            // The attach's own runtime folder finds the disk, and detaching takes the link.
            sandbox().setEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory->path()));
            EXPECT_TRUE(diskutil({"info", "/Volumes/Data"}).ok());
            EXPECT_TRUE(hdiutil({"detach", "disk2"}).ok());
            EXPECT_FALSE(QFileInfo(link).isSymLink());
        }
        QFile::remove(planted);
    }
}

// What root's rights hide: an ordinary user's image has read-only folders
// once attached, and detaching still removes all of it.
TEST_F(DiskTools, AttachAndDetachAsAnOrdinaryUser)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    if (kxtest::ranAgainAsNobody())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source + "/Main.app/Contents/MacOS");
    put(source + "/Main.app/Contents/MacOS/Main", "binary");
    const QString iso = sandbox().path("label.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Plain", "-o", iso, source}).exitCode, 0);
    const auto run = hdiutil({"attach", iso, "-readonly", "-nobrowse"});
    ASSERT_TRUE(run.ok()) << run;
    EXPECT_EQ(readFile(volumes() + "/Plain/Main.app/Contents/MacOS/Main"), QByteArray("binary"));
    struct stat registry {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(diskFolder("disk2")).path()).constData(), &registry), 0);
    EXPECT_EQ(registry.st_mode & 07777, 0700u);
    EXPECT_EQ(registry.st_uid, ::geteuid());
    const auto detached = hdiutil({"detach", "disk2"});
    ASSERT_TRUE(detached.ok()) << detached;
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
    EXPECT_FALSE(QFileInfo(volumes() + "/Plain").isSymLink());

    // A RAM disk erased, written, and let go.
    ASSERT_EQ(attached(), "/dev/disk2");
    ASSERT_TRUE(diskutil({"eraseVolume", "JHFS+", "Data", "disk2"}).ok());
    QDir().mkpath(volumes() + "/Data/inner");
    put(volumes() + "/Data/inner/file", "x");
    ::chmod(QFile::encodeName(volumes() + "/Data/inner").constData(), 0555);
    ASSERT_TRUE(hdiutil({"detach", "disk2"}).ok());
    EXPECT_FALSE(QFileInfo::exists(diskFolder("disk2")));
}

// Without an emulated root, "/Volumes" is this machine's own: nothing is
// mounted there, by hdiutil or by diskutil, and the refusal names KX_ROOT.
TEST_F(DiskTools, WithoutAnEmulatedRootNothingIsMountedIntoTheHostsVolumes)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString source = sandbox().path("source");
    QDir().mkpath(source);
    put(source + "/readme.txt", "hello");
    const QString label = QStringLiteral("KxNoHostMount%1").arg(::getpid());
    const QString iso = sandbox().path("host.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", label, "-o", iso, source}).exitCode, 0);
    const QString toRoot = sandbox().path("to-root");
    // link-outside: KX_ROOT through a link to this machine's own root, which is refused
    QFile::link("/", toRoot);
    const struct {
        const char* what;
        std::optional<QByteArray> root;
    } rows[] = {
        {"unset", std::nullopt},
        {"empty", QByteArray()},
        {"/", QByteArray("/")},
        {"/ by another name", QByteArray("//.")},
        {"a link to /", QFile::encodeName(toRoot)},
    };
    const QByteArray refusal = kx::tools::hostRootRefusal("hdiutil", "/Volumes").toUtf8() + '\n';
    EXPECT_TRUE(refusal.contains("KX_ROOT"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        sandbox().setEnv("KX_ROOT", row.root);
        EXPECT_TRUE(kx::tools::emulatedRootIsHostRoot());
        const auto run = hdiutil({"attach", iso, "-readonly", "-nobrowse"});
        EXPECT_EQ(run.exitCode, 1) << run;
        EXPECT_EQ(run.err, refusal + "hdiutil: attach failed - Operation not permitted\n");
        EXPECT_FALSE(QFileInfo("/Volumes/" + label).exists() || QFileInfo("/Volumes/" + label).isSymLink());

        // A RAM disk needs no volume; erasing it would mount one.
        const QString device = attached();
        const auto erased = diskutil({"eraseVolume", "JHFS+", label, device});
        EXPECT_EQ(erased.exitCode, 1) << erased;
        EXPECT_FALSE(QFileInfo("/Volumes/" + label).exists() || QFileInfo("/Volumes/" + label).isSymLink());
        EXPECT_TRUE(hdiutil({"detach", device}).ok());
    }
    sandbox().setEnv("KX_ROOT", QFile::encodeName(sandbox().root()));
    EXPECT_FALSE(kx::tools::emulatedRootIsHostRoot());
    EXPECT_TRUE(hdiutil({"attach", iso, "-readonly", "-nobrowse"}).ok()) << "an emulated root's /Volumes takes it";
}

} // namespace

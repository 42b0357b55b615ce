// The installer stand-in: a real product archive of the sample application
// installed into the emulated root (the bytes as the payload has them, the
// signature still valid, an older copy replaced, another copy elsewhere left
// alone), a payload of several top-level folders merged into a volume that
// holds other items in each, all or nothing, and packages whose payloads or
// install location would write outside the volume refused with the target
// left as it was. Root may write into any folder, so the tests also run as an
// ordinary user, where a read-only folder stops an installation half-way.
#include "platform/system/RecordSeal.h"
#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/installer/PackageInstall.h"

#include "tests/platform/tools/PayloadAttacks.h"
#include "tests/platform/tools/ToolTest.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kInstaller = "/usr/sbin/installer";

QString linkText(const QString& path)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(target, int(length)));
}

class InstallerTest : public kxtest::ToolTest {
protected:
    // The folder that holds the sandbox's root, home and scratch folders.
    QString sandboxFolder() { return QFileInfo(sandbox().root()).path(); }
    // Every path below the folder with its kind and bytes, for "unchanged".
    static QStringList tree(const QString& folder)
    {
        QStringList lines;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            lines << QDir(folder).relativeFilePath(path) + (info.isSymLink() ? " -> " + linkText(path)
                                                            : info.isDir()   ? "/"
                                                                             : " " + readFile(path).toHex().left(32));
        }
        lines.sort();
        return lines;
    }
    // The sandbox's tree but for the user's caches, where the installer
    // keeps the record of its run.
    QStringList sandboxTree()
    {
        QStringList lines = tree(sandboxFolder());
        lines.removeIf([](const QString& line) { return line.startsWith("home/Library/Caches/"); });
        return lines;
    }
    // A package of one component whose payload bsdtar makes from `folder`
    // with the extra options (a rewritten name, absolute paths).
    QString craftedPackage(const QString& name, const QString& folder, const QStringList& bsdtarOptions,
                           const QString& installLocation = "/Applications")
    {
        return kxtest::componentPackage(sandbox().path(name + ".pkg"), kxtest::bsdtarPayload(folder, bsdtarOptions, {"."}),
                                        installLocation);
    }

    // A package of Big.app, `megabytes` of zeroes beside its Info.plist, whose
    // payload takes long enough to unpack for a test to act meanwhile.
    void bigPackage(int megabytes, QString& package)
    {
        writeFile("content/Big.app/Contents/Info.plist", "big");
        QFile big(sandbox().path("content/Big.app/Contents/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, '\0');
        for (int i = 0; i < megabytes; ++i)
            big.write(block);
        big.close();
        package = kxtest::componentPackage(
            sandbox().path("Big.pkg"), kxtest::bsdtarPayload(sandbox().path("content"), {}, {"./Big.app"}));
    }

    // How a case of a table of packages ends on the volume `root`: no staging
    // folder stays; without an error the package installed Applications/
    // `installed` holding `bytes`, with one the installer failed with it and
    // left the volume as it was (`before`).
    void expectOutcome(const kxtest::ProgramResult& result, const QString& root, const QString& error,
                       const QStringList& before, const QString& installed, const QByteArray& bytes)
    {
        EXPECT_EQ(QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        if (error.isEmpty()) {
            ASSERT_EQ(result.exitCode, 0) << result;
            EXPECT_EQ(readFile(root + "/Applications/" + installed), bytes);
            return;
        }
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().startsWith("installer: Error - " + error)) << result;
        EXPECT_EQ(tree(root), before);
    }

    // Files below `base`, each "relative path" -> bytes.
    void writeFiles(const QString& base, const QMap<QString, QByteArray>& files)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(QDir(sandbox().scratch()).relativeFilePath(base + "/" + it.key()), it.value());
    }

    // A package made from a root folder, as a package of a whole product is:
    // install location "/", a payload of Applications, Library and usr/local,
    // in that order, over a volume that holds other items in each of them.
    QString rootPackage()
    {
        const QString content = sandbox().path("content");
        writeFiles(content, kPayload);
        return kxtest::componentPackage(sandbox().path("Root.pkg"),
                                        kxtest::bsdtarPayload(content, {}, {"./Applications", "./Library", "./usr"}), "/");
    }

    // What the payload makes of the volume: its own items, the volume's older
    // bundles replaced whole, the volume's other items kept.
    static inline const QMap<QString, QByteArray> kPayload = {
        {"Applications/Foo.app/Contents/Info.plist", "new foo"},
        {"Applications/Foo.app/Contents/MacOS/Foo", "foo binary"},
        {"Library/Application Support/Foo/settings.plist", "new settings"},
        {"Library/Frameworks/Foo.framework/Versions/A/Foo", "new framework"},
        {"usr/local/bin/foo", "#!/bin/sh\n"},
        {"usr/local/share/foo/readme.txt", "read me"},
    };
    static inline const QMap<QString, QByteArray> kVolume = {
        {"Applications/Safari.app/Contents/Info.plist", "safari"},
        {"Applications/Xcode.app/Contents/Info.plist", "xcode"},
        {"Applications/Foo.app/Contents/Info.plist", "old foo"},
        {"Applications/Foo.app/Contents/Resources/Old.txt", "left from the old version"},
        {"Library/Application Support/Other/keep.txt", "other"},
        {"Library/Application Support/Foo/settings.plist", "old settings"},
        {"Library/Application Support/Foo/user-data.txt", "the user's"},
        {"Library/Frameworks/Foo.framework/Versions/A/Old", "old framework"},
        {"Library/Frameworks/Other.framework/Versions/A/Other", "other framework"},
        {"usr/local/bin/foo", "old foo tool"},
        {"usr/local/bin/other-tool", "other tool"},
        {"usr/local/share/other/readme.txt", "other"},
    };
};

TEST_F(InstallerTest, InstallsTheApplicationIntoTheRootAndLeavesOtherCopies)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString app = sandbox().path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    // Inside out: nested code first, the app last.
    for (const QString& code : {app + "/Contents/Frameworks/Demo.framework/Versions/A", app + "/Contents/PlugIns/Widget.appex",
                                app + "/Contents/Helpers/sample-tool", app}) {
        const auto adhoc = tool("/usr/bin/codesign", {"-f", "-s", "-", code});
        ASSERT_TRUE(adhoc.ok()) << adhoc;
    }
    const QString package = sandbox().path("Out/My Sample.pkg");
    QDir().mkpath(sandbox().path("Out"));
    ASSERT_TRUE(tool("/usr/bin/productbuild", {"--component", app, "/Applications", package}).ok());
    // The package states what its payload installs, which the installer holds it to.
    const auto info = kxtest::runProgram("bsdtar", {"-xOf", package, "Sample.pkg/PackageInfo"});
    ASSERT_TRUE(info.ok()) << info;
    const auto facts = kx::archive::readPackageInfo(info.out);
    ASSERT_TRUE(facts) << facts.error().toStdString();
    ASSERT_TRUE(facts->installKBytes && facts->numberOfFiles) << info;
    EXPECT_GT(*facts->installKBytes, 0u);

    const QString root = sandbox().root();
    writeFile("../root/Applications/Sample.app/Contents/Old.txt", "older copy");
    const QString elsewhere = sandbox().home() + "/Desktop/Old/Sample.app";
    QDir().mkpath(elsewhere + "/Contents");
    const QStringList elsewhereBefore = tree(sandbox().home() + "/Desktop");

    const auto result = tool(kInstaller, {"-store", "-pkg", package, "-target", "/"});
    ASSERT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.outText(), "installer: Package name is My Sample\ninstaller: Installing at base path /\n"
                                "installer: The install was successful.\n");
    const QString installed = root + "/Applications/Sample.app";
    EXPECT_FALSE(QFile::exists(installed + "/Contents/Old.txt"));
    EXPECT_EQ(tree(installed), tree(app));
    for (const QString file : {"Contents/Info.plist", "Contents/MacOS/Sample"}) {
        SCOPED_TRACE(file.toStdString());
        const auto fromPayload = kxtest::runProgram(
            "bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -xOf - \"./Sample.app/$2\"", "-", package, file});
        ASSERT_EQ(fromPayload.exitCode, 0) << fromPayload;
        EXPECT_EQ(readFile(installed + "/" + file), fromPayload.out);
    }
    const auto verified = tool("/usr/bin/codesign", {"--verify", installed});
    EXPECT_EQ(verified.exitCode, 0) << verified;
    EXPECT_EQ(tree(sandbox().home() + "/Desktop"), elsewhereBefore);
    // No staging folder stays behind.
    EXPECT_EQ(QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

TEST_F(InstallerTest, RefusesWhatWouldWriteOutsideTheVolumeAndChangesNothing)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString content = sandbox().path("content");
    writeFile("content/Sample.app/Contents/Info.plist", "<plist/>");
    const QString escaping = sandbox().path("escaping");
    writeFile("escaping/Sample.app/Contents/Info.plist", "<plist/>");
    // The links lead to a file of the test's own: installed at
    // Applications/Sample.app/Contents, the first climbs out of the volume to
    // the sandbox's folder and into its scratch folder.
    const QString victim = writeFile("victim/passwd", "the user's own\n");
    ASSERT_TRUE(QFile::link("../../../../scratch/victim/passwd", escaping + "/Sample.app/Contents/evil"));
    const QString absoluteLink = sandbox().path("absolute-link");
    writeFile("absolute-link/Sample.app/Contents/Info.plist", "<plist/>");
    ASSERT_TRUE(QFile::link(victim, absoluteLink + "/Sample.app/Contents/evil"));
    const QString setuid = sandbox().path("setuid");
    const QString tool = writeFile("setuid/Sample.app/Contents/MacOS/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 04755), 0);

    struct Case {
        const char* name;
        QString package;
        QString reason;
    };
    const QList<Case> cases = {
        {"climbing path", craftedPackage("climbing", content, {"-s", ",^\\./Sample.app/Contents,../x,"}), "climbs out"},
        {"absolute path", craftedPackage("absolute", content, {"-s", ",^\\./Sample.app,/tmp/kx-abs,", "-P"}), "absolute path"},
        {"escaping link", craftedPackage("escaping", escaping, {}), "leaves the volume"},
        {"absolute link", craftedPackage("absolute-link", absoluteLink, {}), "absolute path " + victim},
        {"install location", craftedPackage("location", content, {}, "/../../tmp"), "install location"},
    };
    const QString root = sandbox().root();
    writeFile("../root/Applications/Sample.app/Contents/Info.plist", "older");
    const QStringList before = tree(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = this->tool(kInstaller, {"-pkg", c.package, "-target", "/"});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().startsWith("installer: Error - ")) << result;
        EXPECT_TRUE(result.errText().contains(c.reason)) << result;
        EXPECT_EQ(result.outText(), QString());
        EXPECT_EQ(tree(root), before);
    }
    EXPECT_FALSE(QFile::exists("/tmp/kx-abs"));
    EXPECT_EQ(readFile(victim), "the user's own\n");

    // Set-id bits are dropped, the rest of the mode kept.
    const auto installed = this->tool(kInstaller, {"-pkg", craftedPackage("setuid", setuid, {}), "-target", "/"});
    ASSERT_EQ(installed.exitCode, 0) << installed;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "/Applications/Sample.app/Contents/MacOS/tool").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_FALSE(QFile::exists(root + "/Applications/Sample.app/Contents/Info.plist"));
}

// A target is a Mac path: ".." at its top stays at "/", as macOS resolves
// it, and a link that leads out of the emulated root is refused. The host's
// folders beside the root, where a climbing target would land, stay empty.
TEST_F(InstallerTest, TargetsNeverClimbOutOfTheEmulatedRoot)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    writeFile("content/Foo.app/Contents/Info.plist", "foo");
    const QString package = kxtest::componentPackage(
        sandbox().path("Foo.pkg"), kxtest::bsdtarPayload(sandbox().path("content"), {}, {"."}), "/Applications");
    const QString root = sandbox().root();
    const QString beside = sandboxFolder();
    for (const QString& folder : {root + "/outside", root + "/x", beside + "/outside", beside + "/x"})
        ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    ASSERT_TRUE(QDir().mkpath(root + "/Volumes"));
    ASSERT_TRUE(QFile::link(beside + "/outside", root + "/Volumes/Out"));
    ASSERT_TRUE(QFile::link("../../outside", root + "/Volumes/Up"));

    struct Case {
        const char* target;
        const char* installedAt; // below the root; null when refused
    };
    const Case cases[] = {
        {"/../outside", "/outside"},
        {"/a/../../x", "/x"},
        {"//..//x", "/x"},
        {"/../../../../../../../../x", "/x"},
        {"/Volumes/Out", nullptr},
        {"/Volumes/Up", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const auto result = tool(kInstaller, {"-pkg", package, "-target", c.target});
        if (c.installedAt) {
            EXPECT_EQ(result.exitCode, 0) << result;
            EXPECT_TRUE(QFile::exists(root + c.installedAt + "/Applications/Foo.app/Contents/Info.plist")) << result;
            QDir(root + c.installedAt + "/Applications").removeRecursively();
        } else {
            EXPECT_EQ(result.exitCode, 1) << result;
            EXPECT_TRUE(result.errText().startsWith(QString("installer: Error - The target volume ") + c.target +
                                                    " lies outside the emulated Mac"))
                << result;
        }
        EXPECT_EQ(tree(beside + "/outside"), QStringList());
        EXPECT_EQ(tree(beside + "/x"), QStringList());
    }
}

TEST_F(InstallerTest, WrongCallsAndDamagedPackagesFail)
{
    const auto usage = tool(kInstaller, {"-pkg"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_TRUE(usage.errText().startsWith("Usage: installer")) << usage;
    const QString broken = writeFile("broken.pkg", "xar!nothing");
    const auto damaged = tool(kInstaller, {"-pkg", broken, "-target", "/"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.errText().startsWith("installer: Error - The package is damaged")) << damaged;
    const auto noVolume = tool(kInstaller, {"-pkg", broken, "-target", "/Volumes/Nothing"});
    EXPECT_EQ(noVolume.exitCode, 1);
    // A named pipe under a package's name is refused at once, not waited on.
    const QString pipe = QFileInfo(broken).path() + "/pipe.pkg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const auto piped = tool(kInstaller, {"-pkg", pipe, "-target", "/"});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_TRUE(piped.errText().contains("cannot be opened: it is a named pipe, not a regular file")) << piped;
}

// Staging lies two levels below the target volume, so an attack that climbs
// three levels from the staged payload lands beside the emulated root.
TEST_F(InstallerTest, RefusesEveryPayloadAttackNamingTheEntryAndChangesNothing)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QList<kxtest::PayloadAttack> attacks = kxtest::payloadAttacks(sandbox().path("attacks"), sandboxFolder());
    QStringList packages;
    for (qsizetype i = 0; i < attacks.size(); ++i)
        packages << kxtest::componentPackage(sandbox().path(QString("attack-%1.pkg").arg(i)), attacks[i].payload,
                                             kxtest::kAttackInstallLocation);
    writeFile("../root/Library/Kestrix/Tests/kept.txt", "kept");
    const QStringList before = sandboxTree();
    for (qsizetype i = 0; i < attacks.size(); ++i) {
        const kxtest::PayloadAttack& attack = attacks[i];
        SCOPED_TRACE(attack.name.toStdString());
        const auto result = tool(kInstaller, {"-pkg", packages[i], "-target", "/"});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.outText(), QString());
        EXPECT_TRUE(result.errText().startsWith("installer: Error - The package is damaged: ")) << result;
        // Links to absolute paths are refused when they are met.
        const QString refused = attack.absoluteLink ? attack.link : attack.refused;
        EXPECT_TRUE(result.errText().contains("damaged: " + refused + ": ")) << result;
        EXPECT_EQ(sandboxTree(), before);
    }
}

// The target volume's own folders are walked as the payload's are: a link
// standing on the way to the install location is refused, not followed.
TEST_F(InstallerTest, LinksStandingInTheTargetVolumeAreNotFollowed)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString app = sandbox().path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    const QString package = sandbox().path("Sample.pkg");
    ASSERT_TRUE(tool("/usr/bin/productbuild", {"--component", app, "/Applications", package}).ok());
    const QString deep = sandbox().path("deep");
    writeFile("deep/Tool/tool.txt", "tool");
    const QString deepPackage = kxtest::componentPackage(sandbox().path("Deep.pkg"), kxtest::bsdtarPayload(deep, {}, {"."}),
                                                         "/Library/Kestrix/Tools");
    const QString root = sandbox().root();
    const QString elsewhere = sandboxFolder() + "/elsewhere";
    QDir().mkpath(elsewhere + "/Kestrix");
    struct Case {
        const char* name;
        QString package;
        QString link;         // below the root
        QString item;         // what cannot be written
    };
    const QList<Case> cases = {
        {"the install location is a link", package, "Applications", "Applications/Sample.app"},
        {"a folder above it is a link", deepPackage, "Library", "Library/Kestrix/Tools/Tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString standing = root + "/" + c.link;
        ASSERT_TRUE(QDir(standing).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere, standing));
        // The program's own places are made before any entry lands.
        kx::system::stateFolders();
        const QStringList before = sandboxTree();
        const auto result = tool(kInstaller, {"-pkg", c.package, "-target", "/"});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "installer: Error - " + root + "/" + c.item + " cannot be written: the link " + standing +
                                        " lies on its way\n");
        EXPECT_EQ(sandboxTree(), before);
        ASSERT_TRUE(QFile::remove(standing));
        ASSERT_TRUE(QDir().mkpath(standing));
    }

    // A link in the place of the item itself is put aside as a link: what it
    // points to stays as it was.
    writeFile("../elsewhere/Sample.app/Contents/Info.plist", "elsewhere");
    const QStringList elsewhereBefore = tree(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere + "/Sample.app", root + "/Applications/Sample.app"));
    const auto replaced = tool(kInstaller, {"-pkg", package, "-target", "/"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced;
    EXPECT_FALSE(QFileInfo(root + "/Applications/Sample.app").isSymLink());
    EXPECT_EQ(tree(root + "/Applications/Sample.app"), tree(app));
    EXPECT_EQ(tree(elsewhere), elsewhereBefore);
}

// Folders merge, an item of the payload replaces only the same item (a file,
// a whole bundle), and what the payload does not name stays: the emulated
// /Applications keeps its other applications.
TEST_F(InstallerTest, MergesIntoTheVolumeReplacingOnlyWhatThePayloadNames)
{
    const QString package = rootPackage();
    const QString root = sandbox().root();
    writeFiles(root, kVolume);
    const QString before = sandbox().path("before");
    ASSERT_TRUE(kxtest::runProgram("cp", {"-a", root, before}).ok());
    const auto result = tool(kInstaller, {"-pkg", package, "-target", "/"});
    ASSERT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.outText(), "installer: Package name is Root\ninstaller: Installing at base path /\n"
                                "installer: The install was successful.\n");

    // The volume as it was, its bundles that the payload names replaced whole
    // (nothing of the old ones stays), the payload's items added or replacing
    // the same items.
    const QString expected = sandbox().path("expected");
    ASSERT_TRUE(kxtest::runProgram("cp", {"-a", before, expected}).ok());
    for (const QString bundle : {"Applications/Foo.app", "Library/Frameworks/Foo.framework"}) {
        ASSERT_TRUE(QDir(expected + "/" + bundle).removeRecursively());
    }
    writeFiles(expected, kPayload);
    EXPECT_EQ(tree(root), tree(expected));
    for (auto it = kPayload.cbegin(); it != kPayload.cend(); ++it)
        EXPECT_EQ(readFile(root + "/" + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(readFile(root + "/Library/Application Support/Foo/user-data.txt"), "the user's");
    EXPECT_EQ(readFile(root + "/Applications/Safari.app/Contents/Info.plist"), "safari");

    // A file of the payload where the volume holds a folder that is not a
    // bundle would take everything in it: refused, and the application the
    // payload put in before is taken out again.
    writeFiles(sandbox().path("over"), {{"Applications/Bar.app/Contents/Info.plist", "bar"}, {"usr/local/share", "a file"}});
    const QString over = kxtest::componentPackage(
        sandbox().path("Over.pkg"), kxtest::bsdtarPayload(sandbox().path("over"), {}, {"./Applications", "./usr"}), "/");
    const QStringList installed = tree(root);
    const auto refused = tool(kInstaller, {"-pkg", over, "-target", "/"});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_EQ(refused.errText(), "installer: Error - " + root + "/usr/local/share cannot be replaced: it is a folder, "
                                 "and only a folder merges into it\n");
    EXPECT_EQ(tree(root), installed);
    EXPECT_FALSE(QFile::exists(root + "/Applications/Foo.app/Contents/Resources/Old.txt"));
    EXPECT_FALSE(QFile::exists(root + "/Library/Frameworks/Foo.framework/Versions/A/Old"));
    EXPECT_EQ(QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// All or nothing: a step that fails (a read-only folder of the volume, which
// only an ordinary user meets) puts back what the earlier steps changed, the
// replaced items included, and makes no folder that stays.
TEST_F(InstallerTest, AFailingStepPutsBackWhatTheEarlierOnesChanged)
{
    if (kxtest::ranAgainAsNobody())
        return;
    const QString package = rootPackage();
    const QString root = sandbox().root();
    struct Case {
        const char* name;
        QString readOnly;   // below the root
        QString item;       // the item that cannot be written
        const char* failure;
    };
    const QList<Case> cases = {
        {"an item to replace in a read-only folder", "usr/local/bin", "usr/local/bin/foo", "cannot be replaced"},
        {"a new item in a read-only folder", "usr/local/share", "usr/local/share/foo", "cannot be written"},
        {"a new folder in a read-only folder", "usr/local", "usr/local/share", "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root + "/Applications").removeRecursively();
        QDir(root + "/usr").removeRecursively();
        QDir(root + "/Library/Frameworks").removeRecursively();
        QDir(root + "/Library/Application Support").removeRecursively();
        writeFiles(root, kVolume);
        if (c.readOnly == "usr/local") {
            ASSERT_TRUE(QDir(root + "/usr/local/share").removeRecursively());
        }
        const QByteArray folder = QFile::encodeName(root + "/" + c.readOnly);
        ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
        const QStringList before = tree(root);
        const auto result = tool(kInstaller, {"-pkg", package, "-target", "/"});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().startsWith("installer: Error - " + root + "/" + c.item + " " + c.failure + ": "))
            << result;
        EXPECT_EQ(result.outText(), QString());
        EXPECT_EQ(tree(root), before);
        EXPECT_EQ(readFile(root + "/Applications/Foo.app/Contents/Resources/Old.txt"), "left from the old version");
        EXPECT_EQ(readFile(root + "/Library/Application Support/Foo/settings.plist"), "old settings");
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    }
}

// A payload is held to what its package states it installs: a payload of
// 100 KB that expands to 79 GiB (ten files of zeros in concatenated bzip2
// streams) stops before any of it is written, the files' bytes limited to
// 4 MiB each to show it; one entry more than stated is refused; a package
// stating more than the volume has free is refused before anything is
// written; one stating exactly what it holds installs.
TEST_F(InstallerTest, APayloadWritesNoMoreThanItsPackageStates)
{
    // As root and again as an ordinary user.
    kxtest::ranAgainAsNobody();
    const QString bombPayload = sandbox().path("bomb.cpio.bz2");
    const auto made = kxtest::runProgram(
        "python3", {kxtest::sourceDir() + "/tests/platform/tools/archive/payload-bomb.py", bombPayload, "10", "126"});
    ASSERT_TRUE(made.ok()) << made;
    ASSERT_LT(QFileInfo(bombPayload).size(), 128 * 1024);
    writeFiles(sandbox().path("three"), {{"a.txt", QByteArray(1024, 'a')}, {"b.txt", QByteArray(1024, 'b')},
                                         {"c.txt", QByteArray(1024, 'c')}});
    const QByteArray three = kxtest::bsdtarPayload(sandbox().path("three"), {}, {"./a.txt", "./b.txt", "./c.txt"});
    const QString root = sandbox().root();
    struct Case {
        const char* name;
        QString package;
        QString error;     // empty: installed
    };
    const auto package = [this](const QString& name, const QByteArray& payload, const QByteArray& statement) {
        return kxtest::componentPackage(sandbox().path(name + ".pkg"), payload, "/Applications", statement);
    };
    const QList<Case> cases = {
        {"a payload that expands past its statement",
         package("Bomb", readFile(bombPayload), "<payload installKBytes=\"1024\" numberOfFiles=\"12\"/>"),
         "The package is damaged: ./Bomb/z000: the payload expands past the 1048576 bytes its package states"},
        {"one entry more than stated", package("Entries", three, "<payload installKBytes=\"3\" numberOfFiles=\"2\"/>"),
         "The package is damaged: ./c.txt: the payload holds more than the 2 entries its package states"},
        {"more than the volume has free",
         package("Huge", three, "<payload installKBytes=\"1152921504606846976\" numberOfFiles=\"3\"/>"),
         "There is not enough space on the target volume " + root + ": the package needs 18014398509481984 KB, and "},
        {"a statement that is not a number", package("Words", three, "<payload installKBytes=\"lots\" numberOfFiles=\"3\"/>"),
         "The package is damaged: PackageInfo: the payload's installKBytes \"lots\" is not a whole number"},
        {"exactly what it states", package("Exact", three, "<payload installKBytes=\"3\" numberOfFiles=\"3\"/>"), {}},
    };
    const QString installer = sandbox().toolbox() + kInstaller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = tree(root);
        // No file may grow past 4 MiB: the shell's limit makes a longer write fail.
        const auto result = kxtest::runProgram(
            "bash", {"-c", "trap '' XFSZ; ulimit -f 4096; exec \"$0\" \"$@\"", installer, "-pkg", c.package, "-target", "/"});
        ASSERT_NO_FATAL_FAILURE(expectOutcome(result, root, c.error, before, "c.txt", QByteArray(1024, 'c')));
    }
}

// A payload stored zlib-encoded in the package, as other writers store it,
// is inflated as it is unpacked: it installs as a plain one does, one that
// inflates to 1 GiB of zeros (a package of 1 MB) is refused for what it is in
// a few MiB of memory and a moment, four of them as well, and one whose
// bytes do not match their checksum is refused with nothing installed.
TEST_F(InstallerTest, AnEncodedPayloadIsInflatedAsItIsUnpackedNeverHeldWhole)
{
    writeFiles(sandbox().path("three"), {{"a.txt", QByteArray(1024, 'a')}, {"b.txt", QByteArray(1024, 'b')}});
    const QString plain = kxtest::componentPackage(sandbox().path("Plain.pkg"),
                                                   kxtest::bsdtarPayload(sandbox().path("three"), {}, {"./a.txt", "./b.txt"}));
    const auto encoded = [this, &plain](const QString& name, const QString& change, const QString& from = {}) {
        const QString out = sandbox().path(name + ".pkg");
        QStringList arguments{kxtest::sourceDir() + "/tests/platform/tools/encoded-package.py", from.isEmpty() ? plain : from, out};
        if (!change.isEmpty())
            arguments << change;
        const auto made = kxtest::runProgram("python3", arguments);
        EXPECT_TRUE(made.ok()) << made;
        return out;
    };
    // Four components, each with a payload of 1 GiB of zeros once inflated.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray bom = kxtest::topFolderBom();
    QList<kx::archive::XarFile> files{{"Distribution", false,
                                       "<?xml version=\"1.0\"?><installer-gui-script minSpecVersion=\"2\"><pkg-ref id=\"a\">#A.pkg"
                                       "</pkg-ref><pkg-ref id=\"b\">#B.pkg</pkg-ref><pkg-ref id=\"c\">#C.pkg</pkg-ref>"
                                       "<pkg-ref id=\"d\">#D.pkg</pkg-ref></installer-gui-script>",
                                       0644, now}};
    for (const char* component : {"A.pkg", "B.pkg", "C.pkg", "D.pkg"}) {
        const QString name = QString::fromLatin1(component);
        files.append({name, true, {}, 0755, now});
        files.append({name + "/PackageInfo", false, "<pkg-info identifier=\"x\" install-location=\"/Applications\"/>", 0644, now});
        files.append({name + "/Bom", false, bom, 0644, now});
        files.append({name + "/Payload", false, "placeholder", 0644, now});
    }
    const auto four = kx::archive::writeXar(files, std::nullopt, now);
    ASSERT_TRUE(four);
    const QString fourPlain = writeFile("FourPlain.pkg", *four);

    const QString root = sandbox().root();
    struct Case {
        const char* name;
        QString package;
        QString error;   // empty: installed
    };
    const QList<Case> cases = {
        {"encoded", encoded("Encoded", {}), {}},
        {"1 GiB of zeros", encoded("Zeros", QString::number(1 << 30)),
         "The package is damaged: the payload cannot be read: Unrecognized archive format\n"},
        {"four components of 1 GiB", encoded("Four", QString::number(1 << 30), fourPlain),
         "The package is damaged: the payload cannot be read: Unrecognized archive format\n"},
        {"a wrong checksum", encoded("Spoiled", "wrong-checksum"),
         "The package is damaged: \"A.pkg/Payload\" does not match its checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(QFileInfo(c.package).size(), 5 << 20);
        const QStringList before = tree(root);
        qint64 peakKib = -1;
        QElapsedTimer clock;
        clock.start();
        const auto result = measuredTool(kInstaller, {"-pkg", c.package, "-target", "/"}, peakKib);
        const qint64 took = clock.elapsed();
        EXPECT_GT(peakKib, 0);
        EXPECT_LT(peakKib, 96 * 1024) << "the installer held " << peakKib << " KiB";
        EXPECT_LT(took, 20000) << "the installer took " << took << " ms";
        ASSERT_NO_FATAL_FAILURE(expectOutcome(result, root, c.error, before, "b.txt", QByteArray(1024, 'b')));
    }
    kxtest::ranAgainAsNobody();
}

// A volume that fills up while the payload is written says so; a volume of
// 256 KiB is mounted in a namespace of the test's own over the emulated root.
TEST_F(InstallerTest, AVolumeThatFillsUpSaysSo)
{
    kxtest::ranAgainAsNobody();
    if (!kxtest::runProgram("unshare", {"-r", "-m", "true"}).ok())
        GTEST_SKIP() << "this machine lets no user make a mount namespace of its own";
    QByteArray noise(1 << 20, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    writeFiles(sandbox().path("big"), {{"big.bin", noise}});
    const QString package = kxtest::componentPackage(sandbox().path("Big.pkg"),
                                                     kxtest::bsdtarPayload(sandbox().path("big"), {}, {"./big.bin"}), "/");
    const QString root = sandbox().root();
    const auto result = kxtest::runProgram(
        "unshare", {"-r", "-m", "sh", "-c", "mount -t tmpfs -o size=256k none \"$1\" && exec \"$0\" -pkg \"$2\" -target /",
                    sandbox().toolbox() + kInstaller, root, package});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.errText(), "installer: Error - The installer cannot write to " + root +
                                    ": ./big.bin: No space left on device\n");
}

// A package of two components, the first installed at a location that does
// not exist yet, the second refused when it is merged: the folders made on
// the first one's way go again, and the tree is as it was. As root and as an
// ordinary user.
TEST_F(InstallerTest, AFailingStepPutsBackTheFoldersAnEarlierComponentMade)
{
    writeFile("content-a/a.txt", "a");
    writeFile("content-b/b.txt", "b");
    const QString first = sandbox().path("A.payload");
    const QString second = sandbox().path("B.payload");
    const QByteArray payloadA = kxtest::bsdtarPayload(sandbox().path("content-a"), {}, {"./a.txt"});
    const QByteArray payloadB = kxtest::bsdtarPayload(sandbox().path("content-b"), {}, {"./b.txt"});
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray bom = kxtest::topFolderBom();
    const QByteArray distribution = "<?xml version=\"1.0\"?><installer-gui-script minSpecVersion=\"2\">"
                                    "<pkg-ref id=\"a\">#A.pkg</pkg-ref><pkg-ref id=\"b\">#B.pkg</pkg-ref>"
                                    "</installer-gui-script>";
    const auto info = [](const char* id, const char* location) {
        return QByteArray("<?xml version=\"1.0\"?><pkg-info identifier=\"") + id + "\" install-location=\"" + location
               + "\"/>";
    };
    // The second component's item stands where a file of the volume's
    // read-only folder is, which an ordinary user cannot replace; root
    // meets a file where the payload's folder goes.
    const auto xar = kx::archive::writeXar({{"Distribution", false, distribution, 0644, now},
                                            {"A.pkg", true, {}, 0755, now},
                                            {"A.pkg/PackageInfo", false, info("a", "/Library/New/Deeper"), 0644, now},
                                            {"A.pkg/Bom", false, bom, 0644, now},
                                            {"A.pkg/Payload", false, payloadA, 0644, now},
                                            {"B.pkg", true, {}, 0755, now},
                                            {"B.pkg/PackageInfo", false, info("b", "/Blocked/inner"), 0644, now},
                                            {"B.pkg/Bom", false, bom, 0644, now},
                                            {"B.pkg/Payload", false, payloadB, 0644, now}},
                                           std::nullopt, now);
    ASSERT_TRUE(xar);
    const QString package = writeFile("Two.pkg", *xar);
    const QString root = sandbox().root();
    writeFiles(root, {{"Library/Other/keep.txt", "kept"}, {"Blocked", "a file where a folder goes"}});
    const QStringList before = tree(root);

    const auto result = tool(kInstaller, {"-pkg", package, "-target", "/"});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_TRUE(result.errText().startsWith("installer: Error - " + root + "/Blocked/inner/b.txt cannot be written: "))
        << result;
    EXPECT_EQ(tree(root), before);
    EXPECT_FALSE(QFileInfo::exists(root + "/Library/New")) << "a folder made for the first component stayed";
    kxtest::ranAgainAsNobody();
}

// Someone who may write the target volume's top renames the installer's
// staging folder away while the payload is unpacked and puts a folder of
// their own at its name: the installation is refused, nothing of the
// planted folder is installed and nothing of the volume moves into it.
TEST_F(InstallerTest, AStagingFolderSwappedForAnotherIsRefused)
{
    QString package;
    ASSERT_NO_FATAL_FAILURE(bigPackage(200, package));
    const QString root = sandbox().root();
    writeFiles(root, {{"Applications/Big.app/Contents/Info.plist", "the volume's own"}});
    const QStringList before = tree(root + "/Applications");

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(root).constData(), IN_CREATE | IN_ONLYDIR), 0);
    kxtest::RunningProgram installer(sandbox().toolbox() + kInstaller, {"-pkg", package, "-target", "/"});
    ASSERT_TRUE(installer.started());
    QString staging;
    while (staging.isEmpty()) {
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "the installer made no staging folder";
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        ASSERT_GT(got, 0);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && QByteArray(event->name).startsWith(".kx-installer-"))
                staging = root + "/" + QFile::decodeName(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    // The swap comes once the installer holds its folder, when it makes its
    // first component's folder in it: in the instant between making the
    // folder and opening it only another user's folder would be refused.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(staging).constData(), IN_CREATE | IN_ONLYDIR), 0);
    while (!QFileInfo::exists(staging + "/c0")) {
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "the installer made no component folder";
        alignas(inotify_event) char events[4096];
        ASSERT_GT(::read(watch, events, sizeof events), 0);
    }
    ::close(watch);
    ASSERT_TRUE(QDir().rename(staging, root + "/moved-away"));
    ASSERT_TRUE(QDir().mkpath(staging + "/c0/Big.app/Contents"));
    writeFile(QDir(sandbox().scratch()).relativeFilePath(staging + "/c0/Big.app/Contents/Info.plist"), "PLANTED");
    const QStringList planted = tree(staging);

    const kxtest::ProgramResult result = installer.finish();
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.errText(), "installer: Error - The installer's folder " + staging
                                    + " was moved or replaced while the packages were unpacked.\n")
        << result;
    EXPECT_EQ(tree(root + "/Applications"), before);
    EXPECT_EQ(tree(staging), planted) << "the planted folder is neither used nor filled";
    EXPECT_FALSE(QFileInfo::exists(root + "/moved-away")) << "the real staging folder is removed where it went";
    kxtest::ranAgainAsNobody();
}

// Ctrl-C, SIGTERM or a closed terminal while a payload is unpacked: the
// installer stops, removes its staging folder, leaves the volume as it was and
// ends by the signal. A run killed outright leaves its staging folder, which
// the next installation onto the volume removes when it holds nothing but
// the run's empty component folders (it was recorded as that run's own, and
// the run had not begun to merge) and otherwise names and leaves. As root
// and as an ordinary user.
TEST_F(InstallerTest, AnInterruptedInstallationLeavesNothingAndTheNextOneRemovesAKilledOnesFolder)
{
    QString package;
    ASSERT_NO_FATAL_FAILURE(bigPackage(64, package));
    writeFile("small/Small.app/Contents/Info.plist", "small");
    const QString small = craftedPackage("Small", sandbox().path("small"), {});
    const QString root = sandbox().root();
    writeFiles(root, {{"Applications/Big.app/Contents/Info.plist", "the volume's own"}});
    const QStringList before = tree(root + "/Applications");
    const auto stagingFolders = [&root] {
        return QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden);
    };

    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(root).constData(), IN_CREATE | IN_ONLYDIR), 0);
        kxtest::RunningProgram installer(sandbox().toolbox() + kInstaller, {"-pkg", package, "-target", "/"});
        ASSERT_TRUE(installer.started());
        // The signal comes once the first component's folder is made in the
        // staging folder: the payload is being unpacked.
        QString staging;
        while (staging.isEmpty() || !QFileInfo::exists(staging + "/c0")) {
            pollfd ready{watch, POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "the installer made no staging folder";
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            ASSERT_GT(got, 0);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (staging.isEmpty() && event->len > 0 && QByteArray(event->name).startsWith(".kx-installer-")) {
                    staging = root + "/" + QFile::decodeName(event->name);
                    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(staging).constData(), IN_CREATE | IN_ONLYDIR), 0);
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        ASSERT_EQ(::kill(pid_t(installer.processId()), signal), 0);
        const kxtest::ProgramResult result = installer.finish();
        EXPECT_TRUE(result.crashed) << result;
        EXPECT_EQ(tree(root + "/Applications"), before);
        if (signal != SIGKILL) {
            EXPECT_EQ(result.errText(), QString());
            EXPECT_EQ(stagingFolders(), QStringList()) << "the interrupted run's staging folder stayed";
            continue;
        }
        EXPECT_EQ(stagingFolders(), QStringList{QFileInfo(staging).fileName()});
        // What the payload had unpacked by the kill stays, named at each
        // installation until the user removes it; an empty folder goes.
        const bool unpacked = !QDir(staging + "/c0").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString shownStaging = staging;
        const auto next = tool(kInstaller, {"-pkg", small, "-target", "/"});
        EXPECT_TRUE(next.ok()) << next;
        EXPECT_EQ(readFile(root + "/Applications/Small.app/Contents/Info.plist"), "small");
        if (unpacked) {
            EXPECT_EQ(next.errText(), "installer: " + shownStaging + ": an interrupted installation left what it unpacked "
                                      "here (in c0); left as it is\n");
            EXPECT_EQ(stagingFolders(), QStringList{QFileInfo(staging).fileName()});
            ASSERT_TRUE(QDir(staging).removeRecursively());
        } else {
            EXPECT_EQ(next.errText(), "installer: " + shownStaging + ": removed; an interrupted installation made it, "
                                      "and it held nothing\n");
        }
        EXPECT_EQ(stagingFolders(), QStringList()) << "the killed run's staging folder stayed";
        const auto after = tool(kInstaller, {"-pkg", small, "-target", "/"});
        EXPECT_TRUE(after.ok()) << after;
        EXPECT_EQ(after.errText(), QString()) << "the killed run is dealt with once";
    }
    kxtest::ranAgainAsNobody();
}

// An installation killed before its staging folder holds its token (its
// record names the folder already) leaves a folder the next one removes,
// saying so; one killed once the payload began to unpack leaves what it
// unpacked, which no later installation removes: each names it until the
// user does. As root and as an ordinary user.
TEST_F(InstallerTest, AKilledInstallationsFolderGoesOnlyWhileItHoldsNothingButEmptyComponentFolders)
{
    writeFile("small/Small.app/Contents/Info.plist", "small");
    const QString small = craftedPackage("Small", sandbox().path("small"), {});
    const QString root = sandbox().root();
    const auto stagingFolders = [&root] {
        return QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden);
    };
    struct Row {
        const char* kill;
        bool unpacked;
    };
    for (const Row& row : {Row{"KXTEST_KILL_CREATES=token", false}, Row{"KXTEST_KILL_CREATES=Info.plist", true}}) {
        SCOPED_TRACE(row.kill);
        kxtest::RunOptions options;
        options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, row.kill};
        const auto killed = tool(kInstaller, {"-pkg", small, "-target", "/"}, options);
        ASSERT_TRUE(killed.crashed) << killed;
        ASSERT_EQ(stagingFolders().size(), 1);
        const QString staging = root + "/" + stagingFolders().first();
        const QString left = "installer: " + staging + ": an interrupted installation left what it unpacked here (in c0); "
                                                       "left as it is\n";
        for (int again = 0; again < (row.unpacked ? 2 : 1); ++again) {
            const auto next = tool(kInstaller, {"-pkg", small, "-target", "/"});
            EXPECT_TRUE(next.ok()) << next;
            EXPECT_EQ(next.errText(), row.unpacked ? left
                                                   : "installer: " + staging + ": removed; an interrupted installation "
                                                                               "made it, and it held nothing\n");
            EXPECT_EQ(stagingFolders().size(), row.unpacked ? 1 : 0);
        }
        if (row.unpacked) {
            EXPECT_TRUE(QFileInfo(staging + "/c0/Small.app/Contents").isDir()) << "what it unpacked stays";
            ASSERT_TRUE(QDir(staging).removeRecursively());
        }
        const auto after = tool(kInstaller, {"-pkg", small, "-target", "/"});
        EXPECT_TRUE(after.ok()) << after;
        EXPECT_EQ(after.errText(), QString()) << "the killed run is dealt with once its folder is gone";
    }
    kxtest::ranAgainAsNobody();
}

// The record of a killed installation (killed before its staging folder
// held its token) changed after its run: every line sealed with another
// user's key, a line of no seal's added after the run's own, or the record
// copied under another run's token. Each such record is named and left as it
// is, and never acted on; the run's own record, where it stands beside the
// copy, still is.
TEST_F(InstallerTest, AKilledInstallationsRecordChangedOrCopiedIsLeftAsItIs)
{
    writeFile("small/Small.app/Contents/Info.plist", "small");
    const QString small = craftedPackage("Small", sandbox().path("small"), {});
    const QString root = sandbox().root();
    const QString records = qEnvironmentVariable("HOME") + "/Library/Caches/RunRecords/installs";
    const auto stagingFolders = [&root] { return QDir(root).entryList({".kx-installer-*"}, QDir::AllEntries | QDir::Hidden); };
    const auto recordFiles = [&records] { return QDir(records).entryList(QDir::Files | QDir::Hidden); };
    // The lines of a record without their seals.
    const auto linesOf = [](const QByteArray& record) {
        QList<QByteArray> lines;
        for (const QByteArray& line : record.split('\n'))
            if (!line.isEmpty())
                lines << line.left(line.lastIndexOf('\t'));
        return lines;
    };
    const QString seal = QString(": its seal does not hold: no run of this user's wrote it as it stands; left as it is\n");
    struct Row {
        const char* name;
        // Changes the run's record (its path given); the name of the record
        // that is refused, and the reason.
        std::function<QString(const QString& record)> change;
        QString reason;
        bool ownRecordStays; // false: the run's own record stands beside, and is dealt with
    };
    const QList<Row> rows = {
        {"each line sealed with another user's key",
         [&](const QString& record) {
             const QList<QByteArray> lines = linesOf(readFile(record));
             QByteArray forged;
             {
                 kxtest::Sandbox other; // another home, and its own key
                 const auto theirs = kx::system::RecordSeal::open();
                 EXPECT_TRUE(theirs);
                 QByteArray chain;
                 for (const QByteArray& line : lines)
                     forged += theirs->sealedLine("run record installs", chain, line);
             }
             EXPECT_FALSE(forged.isEmpty());
             writeFiles(QFileInfo(record).path(), {{QFileInfo(record).fileName(), forged}});
             return record;
         },
         seal, true},
        {"a line of a forged seal after the run's own",
         [&](const QString& record) {
             QFile file(record);
             EXPECT_TRUE(file.open(QIODevice::Append));
             file.write("ended\t" + QByteArray(64, 'a') + "\n");
             return record;
         },
         seal, true},
        {"copied under another run's token",
         [&](const QString& record) {
             QString copy = record;
             copy.back() = copy.back() == u'0' ? u'1' : u'0';
             EXPECT_TRUE(QFile::copy(record, copy));
             return copy;
         },
         ": it does not name its own run; left as it is\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& name : recordFiles())
            QFile::remove(records + "/" + name);
        for (const QString& name : stagingFolders())
            QDir(root + "/" + name).removeRecursively();
        kxtest::RunOptions options;
        options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_CREATES=token"};
        const auto killed = tool(kInstaller, {"-pkg", small, "-target", "/"}, options);
        ASSERT_TRUE(killed.crashed) << killed;
        ASSERT_EQ(stagingFolders().size(), 1);
        ASSERT_EQ(recordFiles().size(), 1);
        const QString staging = root + "/" + stagingFolders().first();
        const QString refused = row.change(records + "/" + recordFiles().first());
        const QByteArray refusedBytes = readFile(refused);
        const auto next = tool(kInstaller, {"-pkg", small, "-target", "/"});
        EXPECT_TRUE(next.ok()) << next;
        const QString named = "installer: " + refused + row.reason;
        EXPECT_EQ(next.errText(), row.ownRecordStays ? named
                                                     : named + "installer: " + staging + ": removed; an interrupted "
                                                                                         "installation made it, and it held nothing\n");
        EXPECT_EQ(readFile(refused), refusedBytes) << "the record refused is left as it is";
        EXPECT_EQ(recordFiles(), QStringList{QFileInfo(refused).fileName()});
        EXPECT_EQ(stagingFolders().size(), row.ownRecordStays ? 1 : 0);
    }
    kxtest::ranAgainAsNobody();
}

// A planted token and record (issue's scene): the user's /Users/Shared/Book
// holds c1/ and c2/ with a chapter each; someone puts Book/token there and a
// record naming Book by its identity, which anyone may read, into the user's
// record folder (which the user's own earlier installation made). The next
// installation of any package says the record is not its own and leaves Book
// whole: the record holds no seal of this user's key, and even a sealed one
// would name no staging folder. As root and as an ordinary user.
TEST_F(InstallerTest, APlantedRecordAndTokenRemoveNothingOfTheUsers)
{
    writeFile("small/Small.app/Contents/Info.plist", "small");
    const QString any = craftedPackage("Any", sandbox().path("small"), {});
    const QString root = sandbox().root();
    ASSERT_TRUE(tool(kInstaller, {"-pkg", any, "-target", "/"}).ok()) << "the user's own earlier installation";
    const QString book = root + "/Users/Shared/Book";
    writeFiles(book, {{"c1/chapter.txt", "chapter one"}, {"c2/chapter.txt", "chapter two"}});
    const QByteArray token = "fedcba9876543210fedcba9876543210";
    writeFiles(book, {{"token", token}});
    struct stat volume {}, folder {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &volume), 0);
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &folder), 0);
    const auto number = [](auto value) { return QByteArray::number(quint64(value)); };
    const QByteArray record = "run " + number(volume.st_dev) + ' ' + number(volume.st_ino) + " Users%2FShared%2FBook "
        + number(folder.st_dev) + ' ' + number(folder.st_ino) + '\n';
    const QString records = qEnvironmentVariable("HOME") + "/Library/Caches/RunRecords/installs";
    ASSERT_TRUE(QFileInfo(records).isDir());
    const QString recordFile = records + "/" + QString::fromLatin1(token);
    QFile planted(recordFile);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(record);
    planted.close();
    const QStringList before = tree(book);

    const auto next = tool(kInstaller, {"-pkg", any, "-target", "/"});
    EXPECT_TRUE(next.ok()) << next;
    EXPECT_EQ(next.errText(), "installer: " + recordFile + ": its seal does not hold: no run of this user's wrote it as "
                                                           "it stands; left as it is\n");
    EXPECT_EQ(tree(book), before) << "Book, its chapters and the planted token as they were";
    EXPECT_EQ(readFile(recordFile), record) << "the record is left as it is";

    // Even sealed with the user's key, a record naming Book names no staging
    // folder of an installation's: it is named and left as well.
    const auto seal = kx::system::RecordSeal::open();
    ASSERT_TRUE(seal);
    QByteArray chain;
    const QByteArray sealed = seal->sealedLine("run record installs", chain,
                                               "run " + token + ' ' + record.sliced(4).trimmed());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
    planted.write(sealed);
    planted.close();
    const auto sealedNext = tool(kInstaller, {"-pkg", any, "-target", "/"});
    EXPECT_TRUE(sealedNext.ok()) << sealedNext;
    EXPECT_EQ(sealedNext.errText(), "installer: " + recordFile + ": it names " + root
                                        + "/Users/Shared/Book, which no run of its kind makes; left as it is\n");
    EXPECT_EQ(tree(book), before);
    kxtest::ranAgainAsNobody();
}

// No item of a package lands in the program's own state folders, where the
// key that seals its records lies: a payload holding a record for
// ~/Library/Caches/RunRecords/installs (the home lying in the target volume)
// is refused in that item's name and the volume is left as it was.
TEST_F(InstallerTest, NoItemLandsInTheProgramsStateFolders)
{
    const QString root = sandbox().root();
    const QString home = root + "/Users/me";
    ASSERT_TRUE(QDir().mkpath(home + "/Library/Caches"));
    kxtest::RunOptions options;
    options.environment = {"HOME=" + home};
    writeFile("small/Small.app/Contents/Info.plist", "small");
    ASSERT_TRUE(tool(kInstaller, {"-pkg", craftedPackage("Any", sandbox().path("small"), {}), "-target", "/"}, options).ok())
        << "the user's own earlier installation";
    const QString content = sandbox().path("content");
    writeFiles(content, {{"Users/me/Library/Caches/RunRecords/installs/0123456789abcdef0123456789abcdef", "run 1 2 x 3 4\n"},
                         {"Applications/Fine.app/Contents/Info.plist", "fine"}});
    const QString package = kxtest::componentPackage(sandbox().path("Plant.pkg"),
                                                     kxtest::bsdtarPayload(content, {}, {"./Applications", "./Users"}), "/");
    const QStringList before = tree(root);
    const auto result = tool(kInstaller, {"-pkg", package, "-target", "/"}, options);
    EXPECT_EQ(result.exitCode, 1) << result;
    const QString records = home + "/Library/Caches/RunRecords";
    EXPECT_EQ(result.errText(), "installer: Error - " + records + "/installs: it would land in " + records
                                    + ", where the program keeps its own records\n");
    EXPECT_EQ(tree(root), before);
    kxtest::ranAgainAsNobody();
}

// Nor is a target inside one of them: a -target of the program's records,
// its temporary items or its Application Support folder (the home lying in
// the emulated root) is refused in the target's name, and nothing is written
// there or anywhere else on the volume.
TEST_F(InstallerTest, NeverInstallsIntoTheProgramsStateFolders)
{
    const QString root = sandbox().root();
    const QString home = root + "/Users/me";
    kxtest::RunOptions options;
    options.environment = {"HOME=" + home};
    const QString library = home + "/Library";
    for (const QString& folder : {library + "/Caches/TemporaryItems", library + "/Application Support/com.tarnwell.kestrix4RG2"})
        ASSERT_TRUE(QDir().mkpath(folder));
    writeFile("small/Small.app/Contents/Info.plist", "small");
    const QString package = craftedPackage("Any", sandbox().path("small"), {});
    ASSERT_TRUE(tool(kInstaller, {"-pkg", package, "-target", "/"}, options).ok())
        << "the user's own earlier installation, which makes the records' folder";
    ASSERT_TRUE(QDir(root + "/Applications/Small.app").removeRecursively());
    for (const QString& state : {QString("Caches/RunRecords"), QString("Caches/TemporaryItems"),
                                 QString("Application Support/com.tarnwell.kestrix4RG2")}) {
        SCOPED_TRACE(state.toStdString());
        const QString folder = library + "/" + state;
        ASSERT_TRUE(QFileInfo(folder).isDir());
        const QStringList before = tree(root);
        const auto result = tool(kInstaller, {"-pkg", package, "-target", "/Users/me/Library/" + state}, options);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "installer: Error - The installer cannot write to " + folder + ": it would land in "
                                        + folder + ", where the program keeps its own records.\n")
            << result;
        EXPECT_EQ(tree(root), before) << "nothing is written";
    }
    kxtest::ranAgainAsNobody();
}

// Without an emulated root the stand-ins' "/" is this machine's own: the
// installer refuses, naming KX_ROOT, and writes nothing there. (The package
// is installed at a folder of the sandbox, so an installer without the check
// writes only there.)
TEST_F(InstallerTest, NeverInstallsIntoThisMachinesOwnRoot)
{
    const QString content = sandbox().path("content");
    writeFile("content/Foo.app/Contents/Info.plist", "foo");
    const QString host = sandbox().path("host/Applications");
    const QString package = kxtest::componentPackage(sandbox().path("Host.pkg"),
                                                     kxtest::bsdtarPayload(content, {}, {"."}), host);
    const QString linkToRoot = sandbox().path("link-to-root");
    // link-outside: KX_ROOT through a link to this machine's own root, which is refused
    ASSERT_TRUE(QFile::link("/", linkToRoot));
    for (const QString& root : {QString(), QString("/"), linkToRoot}) {
        SCOPED_TRACE(("KX_ROOT=" + root).toStdString());
        kxtest::RunOptions options;
        options.environment = {"KX_ROOT=" + root};
        const auto result = tool(kInstaller, {"-pkg", package, "-target", "/"}, options);
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().startsWith("installer: Error - No emulated Mac is set: KX_ROOT ")) << result;
        EXPECT_EQ(result.outText(), QString());
        EXPECT_FALSE(QFileInfo::exists(sandbox().path("host"))) << "installed into the machine's own root";
        QDir(sandbox().path("host")).removeRecursively();
    }
}

} // namespace

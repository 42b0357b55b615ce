#include "platform/core/AttributeStore.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/system/StateRoot.h"

#include "tests/platform/tools/ToolTest.h"
#include "tests/support/Program.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kxtest::fixture;

using kxtest::describeTree;

// The start of a Python script that writes zips: add(z, name, mode, data)
// stores one entry made on Unix with the mode (type bits too) and the bytes.
constexpr const char* kAddEntry = R"(
import sys, zipfile
def add(z, name, mode, data=b""):
    info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    info.create_system = 3
    info.external_attr = mode << 16
    z.writestr(info, data)
)";

class Ditto : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        m_app = sandbox().path("Source/Sample.app");
        kxtest::makeSampleApp(m_app);
    }

    kxtest::RunOptions sourceFolderRun()
    {
        kxtest::RunOptions options;
        options.workingDirectory = sandbox().path("Source");
        return options;
    }

    kxtest::ProgramResult ditto(const QStringList& arguments) { return tool("/usr/bin/ditto", arguments); }

    // An archive of costly-archives.py's kind.
    QString costly(const QString& kind) { return scriptMade("costly-archives.py", "costly", kind); }

    // An archive of foreign-zips.py's kind.
    QString foreign(const QString& kind) { return scriptMade("foreign-zips.py", "foreign", kind); }

    // <folder>/<kind>.zip in the sandbox, as the script beside this test makes it.
    QString scriptMade(const QString& script, const QString& folder, const QString& kind)
    {
        const QString archive = sandbox().path(folder + "/" + kind + ".zip");
        QDir().mkpath(sandbox().path(folder));
        const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/platform/tools/" + script, kind, archive});
        EXPECT_TRUE(made.ok()) << made;
        return archive;
    }

    // The files of a tree by relative path, with their bytes.
    static QMap<QString, QByteArray> filesOf(const QString& root)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            files.insert(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
        }
        return files;
    }

    // What a folder holds at its top, hidden names too.
    static QStringList topOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString m_app;
};

TEST_F(Ditto, CopiesABundleWithLinksAndModes)
{
    const QString copy = sandbox().path("Copy/My App.app");
    const auto result = ditto({m_app, copy});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(describeTree(copy), describeTree(m_app));
    EXPECT_TRUE(QFileInfo(copy + "/Contents/Frameworks/Demo.framework/Versions/Current").isSymLink());
    EXPECT_EQ(QFileInfo(copy + "/Contents/MacOS/Sample").lastModified(),
              QFileInfo(m_app + "/Contents/MacOS/Sample").lastModified());
}

// A file made in the copy gets what its folder and the creation mask give
// it; whatever that is, the copy ends with the source's modes (and, as
// root, its group).
TEST_F(Ditto, FilesKeepTheirModesAndGroupWhateverTheDestinationWouldGiveThem)
{
    const struct {
        const char* name;
        QStringList setfacl; // on the destination's folder
        mode_t umask;
        bool groupPassedOn;  // the folder is another group's and passes it on
    } cases[] = {
        {"a default ACL", {"-d", "-m", "u::rwx,g::---,o::---"}, 022, false},
        {"a tight creation mask", {}, 077, false},
        {"a folder that passes its group on", {}, 022, true},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.groupPassedOn && ::geteuid() != 0) {
            // Only root may give a folder a group it is not in, and only
            // root's copy keeps groups.
            continue;
        }
        const QString folder = sandbox().path(QString("Into%1").arg(made++));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!c.setfacl.isEmpty()) {
            const auto acl = kxtest::runProgram("setfacl", c.setfacl + QStringList{folder});
            ASSERT_TRUE(acl.ok()) << acl;
        }
        if (c.groupPassedOn) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02755), 0);
        }
        const QString copy = folder + "/Copy.app";
        const mode_t before = ::umask(c.umask);
        const auto result = ditto({m_app, copy});
        ::umask(before);
        ASSERT_TRUE(result.ok()) << result;
        EXPECT_EQ(describeTree(copy), describeTree(m_app));
        QDirIterator it(copy, QDir::Files, QDirIterator::Subdirectories);
        while (c.groupPassedOn && it.hasNext()) {
            const QString path = it.next();
            struct stat in {}, out {};
            ::lstat(QFile::encodeName(m_app + "/" + QDir(copy).relativeFilePath(path)).constData(), &in);
            ::lstat(QFile::encodeName(path).constData(), &out);
            EXPECT_EQ(out.st_gid, in.st_gid) << path.toStdString();
        }
    }
}

// Files are copied several at once; folders still end with their own mode and
// times, and a failure names the item the walk meets first.
TEST_F(Ditto, CopiesManyFilesAtOnceAndReportsTheFirstFailure)
{
    const QString tree = sandbox().path("Many");
    // Modes of every kind, the one a new file starts with (0600) among them,
    // and one modification time per file.
    constexpr mode_t kModes[] = {0644, 0600, 0444, 0755, 04755, 0700};
    for (int i = 0; i < 400; ++i) {
        const QString file = writeFile(QStringLiteral("Many/d%1/sub/f%2.txt").arg(i % 7).arg(i, 3, 10, QLatin1Char('0')),
                                       QByteArray(i * 37 % 5000, char('a' + i % 26)));
        const QByteArray native = QFile::encodeName(file);
        ASSERT_EQ(::chmod(native.constData(), kModes[i % 6]), 0);
        const timespec times[2] = {{3000000 + i, 0}, {4000000 + i, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }
    for (int d = 0; d < 7; ++d) {
        const QByteArray folder = QFile::encodeName(tree + QStringLiteral("/d%1").arg(d));
        ASSERT_EQ(::chmod(folder.constData(), d % 2 ? 0555 : 0750), 0);
        const timespec times[2] = {{1000000 + d, 0}, {2000000 + d, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    }
    const QString copy = sandbox().path("ManyCopy");
    const auto result = ditto({tree, copy});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(describeTree(copy), describeTree(tree));
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(QFileInfo(copy + QStringLiteral("/d%1").arg(d)).lastModified().toSecsSinceEpoch(), 2000000 + d);
    for (int i = 0; i < 400; i += 37)
        EXPECT_EQ(QFileInfo(copy + QStringLiteral("/d%1/sub/f%2.txt").arg(i % 7).arg(i, 3, 10, QLatin1Char('0')))
                      .lastModified()
                      .toSecsSinceEpoch(),
                  4000000 + i);

    // Two files that cannot be written: the first in walk order is the one named.
    const QString blocked = sandbox().path("Blocked");
    QDir().mkpath(blocked + "/d2/sub/f037.txt");
    QDir().mkpath(blocked + "/d5/sub/f390.txt");
    const auto failed = ditto({tree, blocked});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.errText(), "ditto: " + blocked + "/d2/sub/f037.txt: Is a directory\n");

    // Two sources merged into one folder: the later one's file is the one kept.
    writeFile("First/same.txt", "first");
    writeFile("Second/same.txt", "second");
    ASSERT_TRUE(ditto({sandbox().path("First"), sandbox().path("Second"), sandbox().path("Merged")}).ok());
    EXPECT_EQ(readFile(sandbox().path("Merged/same.txt")), "second");
}

TEST_F(Ditto, MergesIntoAnExistingFolder)
{
    const QString destination = sandbox().path("Merged.app");
    const QString extra = writeFile("Merged.app/Contents/Resources/extra.txt", "kept");
    const QString stale = writeFile("Merged.app/Contents/Info.plist", "old");
    ASSERT_TRUE(QFile::setPermissions(stale, QFile::ReadOwner)); // replaced, not written through
    ASSERT_TRUE(ditto({m_app, destination}).ok());
    EXPECT_EQ(readFile(extra), "kept");
    EXPECT_EQ(readFile(stale), readFile(m_app + "/Contents/Info.plist"));

    // A single file into an existing folder lands inside it.
    ASSERT_TRUE(ditto({m_app + "/Contents/PkgInfo", destination}).ok());
    EXPECT_TRUE(QFileInfo(destination + "/PkgInfo").isFile());
}

TEST_F(Ditto, KeepsOrDropsAttributesAsAsked)
{
    const QString plist = m_app + "/Contents/Info.plist";
    ASSERT_TRUE(kx::xattr::set(plist, "com.apple.quarantine", "0081;abc;Safari;"));
    ASSERT_TRUE(kx::xattr::set(plist, "com.example.note", "n"));
    ASSERT_TRUE(kx::xattr::set(plist, "com.apple.ResourceFork", "r"));

    const auto names = [](const QString& file) {
        QStringList list = kx::xattr::list(file).value_or(QStringList{"(unreadable)"});
        list.sort();
        return list;
    };
    const struct {
        QStringList options;
        QStringList kept;
    } cases[] = {
        {{}, {"com.apple.ResourceFork", "com.apple.quarantine", "com.example.note"}},
        {{"--noqtn"}, {"com.apple.ResourceFork", "com.example.note"}},
        {{"--norsrc"}, {"com.apple.quarantine", "com.example.note"}},
        {{"--norsrc", "--noacl", "--noqtn", "--noextattr"}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString copy = sandbox().path(QString("copy%1/Info.plist").arg(n++));
        ASSERT_TRUE(ditto(c.options + QStringList{plist, copy}).ok()) << c.options.join(' ').toStdString();
        EXPECT_EQ(names(copy), c.kept) << c.options.join(' ').toStdString();
    }
}

// An ordinary user may not write the attributes of a file the owner cannot
// write: read-only files still arrive with their attributes and their modes.
// Root may write any file, so as root the test runs itself again as nobody.
TEST_F(Ditto, KeepsTheAttributesOfReadOnlyFiles)
{
    if (kxtest::ranAgainAsNobody())
        return;
    const QString tree = sandbox().path("ReadOnly");
    constexpr mode_t kModes[] = {0444, 0555, 0400, 0644};
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << writeFile(QStringLiteral("ReadOnly/d%1/f%2").arg(i % 3).arg(i), QByteArray(i * 101, 'r'));
        ASSERT_TRUE(kx::xattr::set(files.last(), "com.example.note", QByteArray::number(i)));
        ASSERT_EQ(::chmod(QFile::encodeName(files.last()).constData(), kModes[i % 4]), 0);
    }
    const QString copy = sandbox().path("ReadOnlyCopy");
    const auto result = ditto({tree, copy});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(describeTree(copy), describeTree(tree));
    for (int i = 0; i < files.size(); ++i) {
        const QString copied = copy + files[i].mid(tree.size());
        EXPECT_EQ(kx::xattr::get(copied, "com.example.note").value_or("(unreadable)"), QByteArray::number(i)) << i;
    }
}

// A signature too large for the file system's attributes lives in the
// attribute store behind a pointer; the copy carries the value, and a change
// to either file afterwards leaves the other alone.
TEST_F(Ditto, CarriesAttributesKeptInTheStore)
{
    const QString script = writeFile("Source/Sample.app/Contents/MacOS/launch.sh", "#!/bin/sh\nexec true\n");
    QByteArray signature(70000, Qt::Uninitialized);
    for (int i = 0; i < signature.size(); ++i)
        signature[i] = char(i * 31 + (i >> 9));
    ASSERT_TRUE(kx::xattr::set(script, "com.apple.cs.CodeSignature", signature));

    const QString copy = sandbox().path("Copy/Sample.app");
    const auto result = ditto({m_app, copy});
    ASSERT_TRUE(result.ok()) << result;
    const QString copied = copy + "/Contents/MacOS/launch.sh";
    EXPECT_EQ(kx::xattr::get(copied, "com.apple.cs.CodeSignature").value_or("(unreadable)"), signature);
    EXPECT_EQ(kx::xattr::list(copied).value_or(QStringList{}), QStringList{"com.apple.cs.CodeSignature"});
    EXPECT_EQ(describeTree(copy), describeTree(m_app)) << "nothing new in the bundle";

    ASSERT_TRUE(kx::xattr::remove(script, "com.apple.cs.CodeSignature"));
    EXPECT_EQ(kx::xattr::get(copied, "com.apple.cs.CodeSignature").value_or("(unreadable)"), signature);
    const auto dropped = ditto({"--noextattr", copied, sandbox().path("bare.sh")});
    ASSERT_TRUE(dropped.ok()) << dropped;
    EXPECT_TRUE(kx::xattr::list(sandbox().path("bare.sh")).value_or(QStringList{"(unreadable)"}).isEmpty());

    // A value whose stored copy is gone fails the copy instead of vanishing from it.
    QDir(kx::xattr::store::location()).removeRecursively();
    const auto lost = ditto({copied, sandbox().path("lost.sh")});
    EXPECT_EQ(lost.exitCode, 1) << lost;
    EXPECT_TRUE(lost.errText().startsWith("ditto: " + copied + ": com.apple.cs.CodeSignature: ")) << lost;
}

TEST_F(Ditto, ThinsUniversalFilesToTheArchitecturesAsked)
{
    const QString copy = sandbox().path("Thin/Sample.app");
    const auto result = ditto({"--norsrc", "--noacl", "--noqtn", "--noextattr", "--arch", "x86_64", m_app, copy});
    ASSERT_TRUE(result.ok()) << result;
    const QString executable = "/Contents/MacOS/Sample";
    const QString reference = sandbox().path("reference");
    ASSERT_TRUE(kxtest::runProgram("llvm-lipo-14", {"-thin", "x86_64", m_app + executable, "-output", reference}).ok());
    EXPECT_EQ(readFile(copy + executable), readFile(reference));
    EXPECT_EQ(QFileInfo(copy + executable).permissions(), QFileInfo(m_app + executable).permissions());
    EXPECT_EQ(readFile(copy + "/Contents/Info.plist"), readFile(m_app + "/Contents/Info.plist"));

    // Both kept: the file is copied as it is; none present: copied whole rather than lost.
    for (const QStringList& architectures : {QStringList{"--arch", "x86_64", "--arch", "arm64"}, QStringList{"--arch", "ppc"}}) {
        const QString target = sandbox().path("whole");
        ASSERT_TRUE(ditto(architectures + QStringList{m_app + executable, target}).ok());
        EXPECT_EQ(readFile(target), readFile(m_app + executable)) << architectures.join(' ').toStdString();
        QFile::remove(target);
    }
}

TEST_F(Ditto, ZipsTheBundleAsUnzipReadsIt)
{
    const QString archive = sandbox().path("Sample.zip");
    const auto zipped = ditto({"-ck", "--sequesterRsrc", "--keepParent", m_app, archive});
    ASSERT_TRUE(zipped.ok()) << zipped;
    const auto listing = kxtest::runProgram("zipinfo", {archive});
    ASSERT_TRUE(listing.ok()) << listing;
    EXPECT_TRUE(listing.outText().contains(QRegularExpression(
        "lrwxrwxrwx .* Sample.app/Contents/Frameworks/Demo.framework/Versions/Current\n")))
        << listing;
    EXPECT_TRUE(listing.outText().contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n")));

    const QString unpacked = sandbox().path("unzipped");
    ASSERT_TRUE(kxtest::runProgram("unzip", {"-q", archive, "-d", unpacked}).ok());
    EXPECT_EQ(describeTree(unpacked + "/Sample.app"), describeTree(m_app));

    // Without --keepParent a folder gives its contents; a file is stored under its name.
    ASSERT_TRUE(ditto({"-c", "-k", m_app, archive}).ok());
    EXPECT_TRUE(kxtest::runProgram("zipinfo", {"-1", archive}).outText().startsWith("Contents/\n"));
    ASSERT_TRUE(ditto({"-c", "-k", "--sequesterRsrc", m_app + "/Contents/Info.plist", archive}).ok());
    EXPECT_EQ(kxtest::runProgram("zipinfo", {"-1", archive}).outText(), "Info.plist\n");
}

TEST_F(Ditto, ZipsAThinnedBundleWithArch)
{
    const QString archive = sandbox().path("Sample-arm64.zip");
    const auto zipped = ditto({"-ck", "--sequesterRsrc", "--keepParent", "--noqtn", "--arch", "arm64", m_app, archive});
    ASSERT_TRUE(zipped.ok()) << zipped;
    // Modes and links survive the thinned copy the archive is made of.
    const auto listing = kxtest::runProgram("zipinfo", {archive});
    EXPECT_TRUE(listing.outText().contains(QRegularExpression(
        "lrwxrwxrwx .* Sample.app/Contents/Frameworks/Demo.framework/Versions/Current\n")))
        << listing;
    EXPECT_TRUE(listing.outText().contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n")));

    const QString unpacked = sandbox().path("unzipped");
    ASSERT_TRUE(kxtest::runProgram("unzip", {"-q", archive, "-d", unpacked}).ok());
    const auto info = kxtest::runProgram("llvm-lipo-14", {"-info", unpacked + "/Sample.app/Contents/MacOS/Sample"});
    EXPECT_TRUE(info.outText().startsWith("Non-fat file: ")) << info;
    EXPECT_TRUE(info.outText().trimmed().endsWith("is architecture: arm64")) << info;
    // Every universal file became a thin one with its mode; everything else is stored as it was.
    const QMap<QString, QString> expected = describeTree(m_app);
    const QMap<QString, QString> actual = describeTree(unpacked + "/Sample.app");
    ASSERT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it->startsWith("100755 cafebabe"))
            EXPECT_TRUE(actual[it.key()].startsWith("100755 cffaedfe")) << it.key().toStdString();
        else
            EXPECT_EQ(actual[it.key()], *it) << it.key().toStdString();
    }
}

TEST_F(Ditto, ZipsRelativePathsFromTheCallersFolder)
{
    // The walk moves into the source's folder; a relative archive still lands in the caller's.
    const auto zipped = tool("/usr/bin/ditto", {"-ck", "--keepParent", "Sample.app", "Out.zip"}, sourceFolderRun());
    ASSERT_TRUE(zipped.ok()) << zipped;
    EXPECT_TRUE(QFileInfo::exists(sandbox().path("Source/Out.zip")));
    const auto listing = kxtest::runProgram("zipinfo", {"-1", sandbox().path("Source/Out.zip")});
    EXPECT_TRUE(listing.outText().startsWith("Sample.app/\nSample.app/Contents/\n")) << listing;
    // A source named from elsewhere, and a missing one named as given.
    kxtest::RunOptions elsewhere;
    elsewhere.workingDirectory = sandbox().path("");
    ASSERT_TRUE(tool("/usr/bin/ditto", {"-ck", "Source/Sample.app/Contents/Info.plist", "Info.zip"}, elsewhere).ok());
    EXPECT_EQ(kxtest::runProgram("zipinfo", {"-1", sandbox().path("Info.zip")}).outText(), "Info.plist\n");
    const auto missing = tool("/usr/bin/ditto", {"-ck", "Source/Nothing.app", "Nothing.zip"}, elsewhere);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "ditto: Source/Nothing.app: No such file or directory\n");
}

TEST_F(Ditto, ExtractsWhatZipWrites)
{
    const QString archive = sandbox().path("Made by zip.zip");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qry", archive, "Sample.app"}, sourceFolderRun()).ok());
    ASSERT_TRUE(kx::xattr::set(archive, "com.apple.quarantine", "0081;abc;Safari;"));

    const QString out = sandbox().path("Out");
    const auto extracted = ditto({"-x", "-k", archive, out});
    ASSERT_TRUE(extracted.ok()) << extracted;
    EXPECT_EQ(describeTree(out + "/Sample.app"), describeTree(m_app));
    // The archive's quarantine passes to what came out of it, unless --noqtn.
    EXPECT_EQ(kx::xattr::get(out + "/Sample.app/Contents/Info.plist", "com.apple.quarantine").value_or(QByteArray()),
              "0081;abc;Safari;");

    const QString clean = sandbox().path("Clean");
    ASSERT_TRUE(ditto({"-xk", "--noqtn", archive, clean}).ok());
    EXPECT_FALSE(kx::xattr::get(clean + "/Sample.app/Contents/Info.plist", "com.apple.quarantine"));
    kxtest::ranAgainAsNobody();
}

TEST_F(Ditto, ARefusedArchiveLeavesTheDestinationAsItWasAndNamesTheEntry)
{
    const QString victim = sandbox().path("victim");
    QDir().mkpath(victim);
    QList<kxtest::HostileArchive> archives = kxtest::hostileArchives("zip", sandbox().path("archives"), victim);
    ASSERT_EQ(archives.size(), 4);
    // Archives zip makes of plain folders, which would write through what the
    // destination holds: its own link, a file where it has a folder, a folder
    // where it has a file. Each also holds fine.txt and keep.txt (which would
    // replace the destination's) before the entry refused.
    struct Plain {
        const char* attack;
        QStringList files;
        const char* refused;
    };
    const QList<Plain> plain = {
        {"a link the destination holds", {"keep.txt", "fine.txt", "x/planted.txt"}, "x/planted.txt"},
        {"a file where the destination has a folder", {"keep.txt", "fine.txt", "Folder"}, "Folder"},
        {"a folder where the destination has a file", {"fine.txt", "keep.txt/planted.txt"}, "keep.txt/planted.txt"},
    };
    for (const Plain& row : plain) {
        const QString work = sandbox().path("work/") + row.attack;
        for (const QString& file : row.files)
            writeFile("work/" + QString::fromUtf8(row.attack) + "/" + file, file.toUtf8());
        const QString archive = sandbox().path("archives/") + row.attack + ".zip";
        kxtest::RunOptions inWork;
        inWork.workingDirectory = work;
        ASSERT_TRUE(kxtest::runProgram("zip", QStringList{"-qD", archive} + row.files, inWork).ok());
        archives.append({row.attack, archive, row.refused});
    }
    const QString throughHeld = archives[4].archive;
    const qsizetype madeByTheScript = 4;

    const QString destination = sandbox().path("dest");
    for (qsizetype i = 0; i < archives.size(); ++i) {
        const kxtest::HostileArchive& hostile = archives[i];
        SCOPED_TRACE(hostile.attack.toStdString());
        // The user's own files, one of which the archive would replace.
        QDir(destination).removeRecursively();
        writeFile("dest/keep.txt", "mine");
        writeFile("dest/Folder/notes.txt", "notes");
        if (hostile.archive == throughHeld) {
            ASSERT_TRUE(QFile::link("../victim", destination + "/x"));
        }
        const QMap<QString, QString> before = describeTree(destination);

        const auto result = ditto({"-xk", hostile.archive, destination});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().startsWith("ditto: " + hostile.refused + ": ")) << result;
        EXPECT_EQ(result.errText().count('\n'), 1) << result;
        EXPECT_EQ(describeTree(destination), before);
        EXPECT_TRUE(QDir(victim).isEmpty());

        // Without the destination's own items there is nothing to refuse.
        if (i >= madeByTheScript)
            continue;
        // A destination that was not there is not there afterwards.
        const QString fresh = sandbox().path("new/dest");
        EXPECT_EQ(ditto({"-xk", hostile.archive, fresh}).exitCode, 1);
        EXPECT_FALSE(QFileInfo::exists(sandbox().path("new")));
        EXPECT_TRUE(QDir(victim).isEmpty());
    }
    kxtest::ranAgainAsNobody();
}

TEST_F(Ditto, ExtractsWhatItZipsAsUnzipDoesAndMergesIntoAnExistingFolder)
{
    ::chmod(QFile::encodeName(m_app + "/Contents/Resources").constData(), 0750);
    const QString archive = sandbox().path("Sample.zip");
    ASSERT_TRUE(ditto({"-c", "-k", "--sequesterRsrc", "--keepParent", m_app, archive}).ok());

    const QString out = sandbox().path("Out");
    writeFile("Out/Sample.app/Contents/Mine.txt", "mine");
    writeFile("Out/Sample.app/Contents/Info.plist", "an older one");
    const auto extracted = ditto({"-x", "-k", "--noqtn", archive, out});
    ASSERT_TRUE(extracted.ok()) << extracted;
    QMap<QString, QString> expected = describeTree(m_app);
    expected.insert("Contents/Mine.txt", describeTree(out + "/Sample.app").value("Contents/Mine.txt"));
    EXPECT_EQ(describeTree(out + "/Sample.app"), expected) << "merged in; the archive's files replace those of their names";
    EXPECT_EQ(readFile(out + "/Sample.app/Contents/Mine.txt"), "mine");
    EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"Sample.app"})
        << "no staging folder is left behind";

    // Dates as unzip gives them from the same archive, folders' included.
    const QString unzipped = sandbox().path("Unzipped");
    ASSERT_TRUE(kxtest::runProgram("unzip", {"-q", archive, "-d", unzipped}).ok());
    const auto dated = [](const QString& root) {
        QMap<QString, qint64> dates;
        QDirIterator it(root + "/Sample.app", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (!info.isSymLink() && info.fileName() != "Mine.txt")
                dates.insert(QDir(root).relativeFilePath(info.filePath()), info.lastModified().toSecsSinceEpoch());
        }
        return dates;
    };
    EXPECT_EQ(dated(out), dated(unzipped));
    kxtest::ranAgainAsNobody();
}

TEST_F(Ditto, ReportsFailuresAsDittoDoes)
{
    const QString gone = sandbox().path("gone.app");
    const auto missing = ditto({gone, sandbox().path("x")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "ditto: " + gone + ": No such file or directory\n");

    const QString text = writeFile("not.zip", "plain text");
    const auto notZip = ditto({"-xk", text, sandbox().path("y")});
    EXPECT_EQ(notZip.exitCode, 1);
    EXPECT_EQ(notZip.errText(), "ditto: Couldn't read PKZip signature\n");

    const auto intoItself = ditto({m_app, m_app + "/Contents/Copy"});
    EXPECT_EQ(intoItself.exitCode, 1);
    EXPECT_FALSE(QFile::exists(m_app + "/Contents/Copy"));

    for (const QStringList& arguments : {QStringList{m_app}, QStringList{"-q", m_app, "x"}, QStringList{"--arch", "z80", m_app, "x"},
                                         QStringList{"-c", m_app, "x.cpio"}}) {
        const auto result = ditto(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.errText().contains("Usage: ditto")) << result;
    }
    // The tool's words are the system's, whatever language the machine speaks.
    kxtest::ranAgainInGerman();
}

// A step of moving the archive in that fails part-way (a folder the user may
// not write into, one they may not search) leaves the destination as it was:
// the file the archive replaced first is back. Root may write and search any
// folder, so there the same archives go in; the test runs again as nobody.
TEST_F(Ditto, AnExtractionThatFailsPartWayPutsBackWhatItReplaced)
{
    struct Row {
        const char* folder;
        mode_t mode;
        QString entry; // beneath the folder
        QString refusal;
    };
    const QList<Row> rows = {
        {"ro", 0555, "ro/new.txt", "ditto: ro/new.txt: Permission denied\n"},
        {"locked", 0000, "locked/inner/new.txt", "ditto: locked/inner/new.txt: locked: Permission denied\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString work = sandbox().path(QStringLiteral("work-") + row.folder);
        writeFile(QStringLiteral("work-%1/aaa.txt").arg(row.folder), "NEW");
        writeFile(QStringLiteral("work-%1/%2").arg(row.folder, row.entry), "new");
        const QString archive = sandbox().path(QStringLiteral("%1.zip").arg(row.folder));
        kxtest::RunOptions inWork;
        inWork.workingDirectory = work;
        ASSERT_TRUE(kxtest::runProgram("zip", {"-qrD", archive, "aaa.txt", row.folder}, inWork).ok());

        const QString destination = sandbox().path(QStringLiteral("dest-") + row.folder);
        writeFile(QStringLiteral("dest-%1/aaa.txt").arg(row.folder), "OLD");
        const QString folder = destination + "/" + row.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), row.mode), 0);
        const bool mayWrite = ::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) == 0;
        const QMap<QString, QString> before = describeTree(destination);

        const auto result = ditto({"-xk", archive, destination});
        if (mayWrite) {
            EXPECT_TRUE(result.ok()) << result;
            EXPECT_EQ(readFile(destination + "/aaa.txt"), "NEW");
            EXPECT_EQ(readFile(destination + "/" + row.entry), "new");
        } else {
            EXPECT_EQ(result.exitCode, 1) << result;
            EXPECT_EQ(result.errText(), row.refusal);
            EXPECT_EQ(readFile(destination + "/aaa.txt"), "OLD");
            EXPECT_EQ(describeTree(destination), before);
        }
        EXPECT_EQ(topOf(destination), QStringList({"aaa.txt", row.folder})) << "no private folder is left";
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    kxtest::ranAgainAsNobody();
}

// An archive's folder entry never widens a folder that was there: a zip's
// "bin/" of mode 0777 unpacked into a home whose bin/ is 0700 leaves it 0700,
// and what the archive makes gets its stored mode less the umask (022 here),
// as unpacking by hand does. A folder of another user that the archive names
// is merged into as it is, not refused for a mode that cannot be set.
TEST_F(Ditto, ExtractingNeverWidensAFolderThatWasThereAndAppliesTheUmask)
{
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, "bin/", 0o040777)
    add(z, "bin/tool", 0o100777, b"#!/bin/sh\n")
    add(z, "new/", 0o040777)
    add(z, "new/file", 0o100666, b"f")
    add(z, "locked/", 0o040000)
)";
    const QString archive = sandbox().path("modes.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, archive}).ok());
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status.st_mode & 07777;
    };
    const QString home = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(home + "/bin"));
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/bin").constData(), 0700), 0);
    const mode_t umask = ::umask(022);
    const auto result = ditto({"-xk", archive, home});
    ::umask(umask);
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(modeOf(home + "/bin"), 0700u);
    EXPECT_EQ(modeOf(home + "/bin/tool"), 0755u);
    EXPECT_EQ(modeOf(home + "/new"), 0755u);
    EXPECT_EQ(modeOf(home + "/new/file"), 0644u);
    // A stated mode of 0000 is a mode, not the lack of one.
    EXPECT_EQ(modeOf(home + "/locked"), 0u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user takes root";
    const kxtest::ReachableFolder scene(::geteuid(), 0755);
    ASSERT_TRUE(scene.isValid());
    const QString shared = scene.filePath("archive.zip");
    ASSERT_TRUE(QFile::copy(archive, shared));
    const QString destination = scene.filePath("dest");
    ASSERT_TRUE(QDir().mkpath(destination + "/bin"));
    ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(destination + "/bin").constData(), 0777), 0);
    const QString dittoProgram = QFileInfo(sandbox().toolbox() + "/usr/bin/ditto").symLinkTarget();
    const auto asNobody = kxtest::runProgram(
        "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", dittoProgram, "-xk", shared, destination});
    EXPECT_TRUE(asNobody.ok()) << asNobody;
    EXPECT_EQ(modeOf(destination + "/bin"), 0777u);
    EXPECT_EQ(readFile(destination + "/bin/tool"), "#!/bin/sh\n");
    EXPECT_EQ(topOf(destination), QStringList({"bin", "locked", "new"}));
}

// Ctrl-C or SIGTERM in the middle of an extraction: the run stops, removes
// its private folder and leaves the destination as it was, then ends by the
// signal. The signal is sent as soon as the private folder appears, while a
// 256 MiB entry is being written.
TEST_F(Ditto, AnInterruptedExtractionLeavesTheDestinationAsItWasAndNothingBehind)
{
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    with z.open("big.bin", "w", force_zip64=True) as big:
        block = bytes(1 << 20)
        for _ in range(256):
            big.write(block)
    z.writestr("a.txt", "NEW")
)";
    const QString archive = sandbox().path("big.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, archive}).ok());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const QString destination = sandbox().path(QStringLiteral("dest-%1").arg(signal));
        writeFile(QStringLiteral("dest-%1/a.txt").arg(signal), "OLD");
        const QMap<QString, QString> before = describeTree(destination);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(destination).constData(), IN_CREATE | IN_ONLYDIR), 0);
        kxtest::RunningProgram run(sandbox().toolbox() + "/usr/bin/ditto", {"-xk", archive, destination});
        ASSERT_TRUE(run.started());
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no private folder was made";
        ::close(watch);
        ASSERT_EQ(::kill(pid_t(run.processId()), signal), 0);
        const kxtest::ProgramResult result = run.finish();
        EXPECT_TRUE(result.crashed) << result;
        EXPECT_EQ(result.errText(), QString());
        EXPECT_EQ(describeTree(destination), before) << "the private folder and half the archive stayed";
    }
}

// A step fails and putting back fails too (renames made to fail): the
// words name every failure, the private folder keeps what was replaced with
// a list of its names beside it, and the next extraction into the
// destination finishes the putting back from the journal, keeping what it
// takes out.
TEST_F(Ditto, ARollBackThatCannotPutEverythingBackNamesEachFailureAndTheNextRunFinishesIt)
{
    writeFile("work/aaa.txt", "NEW");
    writeFile("work/zzz.txt", "zzz");
    writeFile("later/other.txt", "other");
    const QString archive = sandbox().path("two.zip");
    const QString later = sandbox().path("later.zip");
    kxtest::RunOptions inWork;
    inWork.workingDirectory = sandbox().path("work");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qD", archive, "aaa.txt", "zzz.txt"}, inWork).ok());
    inWork.workingDirectory = sandbox().path("later");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qD", later, "other.txt"}, inWork).ok());
    const QString destination = sandbox().path("dest");
    writeFile("dest/aaa.txt", "OLD");

    kxtest::RunOptions failing;
    // zzz.txt cannot be moved in, and aaa.txt, once in, neither out nor back.
    failing.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_FAIL_RENAMES=zzz.txt,aaa.txt@2"};
    const QMap<QString, QString> before = describeTree(destination);
    const auto refused = tool("/usr/bin/ditto", {"-xk", archive, destination}, failing);
    EXPECT_EQ(refused.exitCode, 1) << refused;
    const QStringList kept = QDir(destination).entryList({".unpacking-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1) << refused;
    const QString folder = destination + "/" + kept.first();
    EXPECT_EQ(refused.errText(), "ditto: zzz.txt: Input/output error (not everything could be put back: "
                                 "aaa.txt: it cannot be moved to aaa.txt: Input/output error; "
                                 "replaced/0: it cannot be moved to aaa.txt: Input/output error; "
                                 "what the archive replaced is kept in " + folder + "/replaced, its names in "
                                 + folder + "/replaced/names.txt)\n");
    EXPECT_EQ(readFile(folder + "/replaced/0"), "OLD");
    EXPECT_EQ(readFile(folder + "/replaced/names.txt"), "0\taaa.txt\n");

    // The new aaa.txt, unchanged since, is taken out and kept where the
    // words say; the old one goes back.
    const auto next = ditto({"-xk", later, destination});
    ASSERT_TRUE(next.ok()) << next;
    EXPECT_EQ(readFile(destination + "/aaa.txt"), "OLD");
    EXPECT_EQ(next.errText(), "ditto: " + destination + "/aaa.txt: taken out again, as an interrupted extraction moved "
                              "it in; kept in " + folder + "/taken-out/aaa.txt\n");
    EXPECT_EQ(readFile(folder + "/taken-out/aaa.txt"), "NEW");
    EXPECT_EQ(topOf(folder), QStringList{"taken-out"});
    QMap<QString, QString> after = describeTree(destination);
    after.remove("other.txt");
    for (const QString& kept : after.keys())
        if (kept.startsWith(".unpacking-"))
            after.remove(kept);
    EXPECT_EQ(after, before) << "put back";
}

// A private folder's name is the extractor's own: an archive whose entry
// begins with one is refused in that entry's name before anything moves, and
// such a folder put in the destination by other means (with a journal that
// would widen the user's private folders and take their documents away) is
// never taken for a dead run's: the next extraction leaves it and all else
// alone. As root and as an ordinary user.
TEST_F(Ditto, AnArchiveCanNeitherPlantAPrivateFolderNorHaveTheNextRunCarryOutItsJournal)
{
    const QString downloads = sandbox().path("Downloads");
    writeFile("Downloads/Documents/thesis.txt", "four years");
    for (const char* folder : {"bin", ".ssh"}) {
        ASSERT_TRUE(QDir().mkpath(downloads + "/" + folder));
        ASSERT_EQ(::chmod(QFile::encodeName(downloads + "/" + folder).constData(), 0700), 0);
    }
    struct stat documents {};
    ASSERT_EQ(::stat(QFile::encodeName(downloads + "/Documents").constData(), &documents), 0);
    const QByteArray journal = "mode bin 777 0 0\nmode .ssh 777 0 0\nin Documents " + QByteArray::number(quint64(documents.st_dev))
        + ' ' + QByteArray::number(quint64(documents.st_ino)) + '\n';
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, "readme.txt", 0o100644, b"read me")
    add(z, ".unpacking-Ab12Cd/", 0o040700)
    add(z, ".unpacking-Ab12Cd/journal", 0o100600, sys.argv[2].encode())
with zipfile.ZipFile(sys.argv[3], "w") as z:
    add(z, "any.txt", 0o100644, b"any")
)";
    const QString planting = sandbox().path("J1.zip");
    const QString any = sandbox().path("any.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, planting, QString::fromUtf8(journal), any}).ok());
    const QMap<QString, QString> before = describeTree(downloads);

    const auto refused = ditto({"-xk", planting, downloads});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_EQ(refused.errText(), "ditto: .unpacking-Ab12Cd/: the name has the form of the extractor's own private "
                                 "folders\n");
    EXPECT_EQ(describeTree(downloads), before);

    // The same folder and journal, made by another unpacker.
    const QString planted = downloads + "/.unpacking-Ab12Cd";
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0700), 0);
    writeFile("Downloads/.unpacking-Ab12Cd/journal", journal);
    const QMap<QString, QString> plantedBefore = describeTree(downloads);
    const auto next = ditto({"-xk", any, downloads});
    ASSERT_TRUE(next.ok()) << next;
    QMap<QString, QString> after = describeTree(downloads);
    after.remove("any.txt");
    EXPECT_EQ(after, plantedBefore) << "modes, documents and the planted folder as they were";
    EXPECT_EQ(readFile(downloads + "/Documents/thesis.txt"), "four years");
    kxtest::ranAgainAsNobody();
}

// The record and token an archive plants (issue's scene): after the user's
// own earlier extraction made the record folder, another unpacker writes a
// record into ~/Library/Caches/RunRecords/extractions naming ~/Downloads, the
// folder "planted" there with the record's token, and thesis.txt as "moved
// in" by identity, size and change time, all of which anyone may read. The
// next unrelated extraction into ~/Downloads moves nothing of the user's:
// the record holds no seal of this user's key, so it is named and left as it
// is. As root and as an ordinary user.
TEST_F(Ditto, APlantedRecordAndTokenMoveNothingOfTheUsers)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString downloads = home + "/Downloads";
    ASSERT_TRUE(QDir().mkpath(downloads));
    QFile thesis(downloads + "/thesis.txt");
    ASSERT_TRUE(thesis.open(QIODevice::WriteOnly));
    thesis.write("four years of work");
    thesis.close();
    const QString script = QString(kAddEntry) + R"(
import os
mode, out = sys.argv[2], sys.argv[1]
with zipfile.ZipFile(out, "w") as z:
    if mode == "photo":
        add(z, "photo.jpg", 0o100644, b"a photo")
    elif mode == "token":
        add(z, "planted/", 0o040700)
        add(z, "planted/token", 0o100600, sys.argv[3].encode())
    else:
        add(z, "Library/Caches/RunRecords/extractions/" + sys.argv[3], 0o100600, sys.argv[4].encode())
if mode == "unpack":
    zipfile.ZipFile(out).extractall(sys.argv[5])
)";
    const QString photo = sandbox().path("photo.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, photo, "photo"}).ok());
    // The user's own earlier extraction: the record folder is made, closed.
    ASSERT_TRUE(ditto({"-x", "-k", photo, sandbox().path("earlier")}).ok());
    const QString token = "0123456789abcdef0123456789abcdef";
    const auto unpack = [&](const QString& zip, const QStringList& arguments, const QString& into) {
        ASSERT_TRUE(kxtest::runProgram("python3", QStringList{"-c", script, zip} + arguments).ok());
        ASSERT_TRUE(kxtest::runProgram("python3", {"-c", "import zipfile, sys; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                                                   zip, into}).ok());
    };
    ASSERT_NO_FATAL_FAILURE(unpack(sandbox().path("token.zip"), {"token", token}, downloads));
    struct stat place {}, planted {}, victim {};
    ASSERT_EQ(::stat(QFile::encodeName(downloads).constData(), &place), 0);
    ASSERT_EQ(::stat(QFile::encodeName(downloads + "/planted").constData(), &planted), 0);
    ASSERT_EQ(::stat(QFile::encodeName(downloads + "/thesis.txt").constData(), &victim), 0);
    const auto number = [](auto value) { return QByteArray::number(quint64(value)); };
    const QByteArray record = "run " + number(place.st_dev) + ' ' + number(place.st_ino) + " planted " + number(planted.st_dev)
        + ' ' + number(planted.st_ino) + "\nin thesis.txt " + number(victim.st_dev) + ' ' + number(victim.st_ino) + ' '
        + number(victim.st_size) + " -\nat thesis.txt " + number(victim.st_ctim.tv_sec) + ' ' + number(victim.st_ctim.tv_nsec) + '\n';
    ASSERT_NO_FATAL_FAILURE(unpack(sandbox().path("record.zip"), {"record", token, QString::fromLatin1(record)}, home));
    const QString recordFile = home + "/Library/Caches/RunRecords/extractions/" + token;
    ASSERT_EQ(readFile(recordFile), record);
    QMap<QString, QString> before = describeTree(downloads);

    const auto next = ditto({"-x", "-k", photo, downloads});
    ASSERT_TRUE(next.ok()) << next;
    EXPECT_EQ(next.errText(), "ditto: " + recordFile + ": its seal does not hold: no run of this user's wrote it as it "
                                                       "stands; left as it is\n");
    EXPECT_EQ(readFile(downloads + "/thesis.txt"), "four years of work");
    QMap<QString, QString> after = describeTree(downloads);
    EXPECT_EQ(after.take("photo.jpg").isEmpty(), false);
    EXPECT_EQ(after, before) << "the thesis, the planted folder and its token as they were";
    EXPECT_EQ(readFile(recordFile), record) << "the record is left as it is";
    kxtest::ranAgainAsNobody();
}

// No entry of an archive lands in the program's own state folders, where the
// key that seals its records lies, whatever its name: a zip holding a record
// at ~/Library/Caches/RunRecords/extractions/<token>, unpacked into the home,
// is refused in that entry's name and writes nothing; so is one unpacked into
// the record folder itself. The state folders are known by identity, so a
// way through another name of the home (a link to it) meets them too.
TEST_F(Ditto, NoEntryLandsInTheProgramsStateFolders)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString entry = "Library/Caches/RunRecords/extractions/0123456789abcdef0123456789abcdef";
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, "Library/", 0o040755)
    add(z, "Library/Caches/", 0o040755)
    add(z, sys.argv[2], 0o100600, b"run 1 2 x 3 4\n")
    add(z, "fine.txt", 0o100644, b"fine")
)";
    const QString zip = sandbox().path("plant.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, entry}).ok());
    // The user's own earlier extraction made the record folder.
    ASSERT_TRUE(ditto({"-x", "-k", zip, sandbox().path("earlier")}).ok());
    const QString linkToHome = sandbox().path("home-link");
    ASSERT_TRUE(QFile::link(home, linkToHome));
    const QString records = home + "/Library/Caches/RunRecords";
    struct Row {
        QString destination;
        QString refused; // the entry named
    };
    const Row rows[] = {
        {home, entry},
        {linkToHome, entry},
        {records + "/extractions", "Library"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.destination.toStdString());
        const QMap<QString, QString> before = describeTree(home);
        const auto result = ditto({"-x", "-k", zip, row.destination});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "ditto: " + row.refused + ": it would land in " + records
                                        + ", where the program keeps its own records\n");
        EXPECT_EQ(describeTree(home), before);
        EXPECT_FALSE(QFileInfo::exists(home + "/fine.txt"));
    }
    kxtest::ranAgainAsNobody();
}

// The user's keychains are kept: an archive unpacked into the home cannot
// replace the Developer ID private key in the login keychain, nor plant the
// key that seals the stored passwords, whether the folders stand yet or not.
// As root and as an ordinary user.
TEST_F(Ditto, AnArchiveCannotReplaceAKeyOfTheUsersKeychains)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString keychains = home + "/Library/Keychains";
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, "Library/", 0o040755)
    add(z, sys.argv[2], 0o100600, open(sys.argv[3], "rb").read())
)";
    struct Row {
        const char* entry;
        bool keychainStands;
    };
    const Row rows[] = {
        {"Library/Keychains/login.keychain-db/developer-id-application.key", true},
        {"Library/Keychains/login.keychain-db/developer-id-application.key", false},
        {"Library/Keychains/PasswordKeys/keychain-key", false},
    };
    int zips = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + (row.keychainStands ? " (keychain stands)" : ""));
        QDir(keychains).removeRecursively();
        if (row.keychainStands)
            installKitKeychain({"developer-id-application.pem", "developer-id-application.key"});
        const QMap<QString, QString> before = describeTree(keychains + "/login.keychain-db");
        const QString zip = sandbox().path(QStringLiteral("keychain%1.zip").arg(++zips));
        ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, row.entry, fixture("certs/expired.key")}).ok());
        const auto result = ditto({"-x", "-k", zip, home});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().contains("it would land in " + keychains)) << result;
        if (row.keychainStands) {
            EXPECT_EQ(readFile(keychains + "/login.keychain-db/developer-id-application.key"),
                      readFile(fixture("certs/developer-id-application.key")));
            EXPECT_EQ(describeTree(keychains + "/login.keychain-db"), before);
        } else {
            EXPECT_FALSE(QFileInfo::exists(home + "/" + row.entry));
        }
    }
    kxtest::ranAgainAsNobody();
}

// Every state place, walked from its row: an archive unpacked into the home
// with an entry in it (or, for a file place, at it) is refused when the row
// or one it lies in is kept, whether the place stands yet or not, and writes
// nothing; a place that is not kept takes the entry. The preferences file
// is kept with the user's own file already at its name too, and unpacked
// into its own folder. As root and as an ordinary user.
TEST_F(Ditto, EveryStatePlaceIsKeptFromAnArchiveOrLetThroughAsItsRowSays)
{
    using kx::system::StatePlaceRow;
    using kx::system::StateRoot;
    const QString home = qEnvironmentVariable("HOME");
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, sys.argv[2], 0o100644, b"planted")
)";
    const auto kept = [](const StatePlaceRow& row) {
        for (const StatePlaceRow* at = &row;; at = &kx::system::statePlaceRow(at->parent)) {
            if (at->kept)
                return true;
            if (at->parent == at->place)
                return false;
        }
    };
    struct Unpacking {
        QString entry;
        QString into;
        QString landing;
    };
    int zips = 0;
    for (const StatePlaceRow& row : kx::system::kStatePlaces) {
        const QString path = StateRoot::pathOf(row.place);
        const QString inHome = QDir(home).relativeFilePath(path);
        QList<Unpacking> unpackings{{row.file ? inHome : inHome + "/planted.txt", home, {}}};
        if (row.file) {
            unpackings.append({QString::fromLatin1(row.name), StateRoot::pathOf(row.parent), {}});
            unpackings.append(unpackings.first());
        }
        for (qsizetype i = 0; i < unpackings.size(); ++i) {
            Unpacking& unpacking = unpackings[i];
            unpacking.landing = unpacking.into + '/' + unpacking.entry;
            SCOPED_TRACE((unpacking.entry + " into " + unpacking.into).toStdString());
            if (row.file && i == 2) {
                QFile mine(path);
                ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
                mine.write("mine");
            }
            if (row.file && i != 2) {
                ASSERT_TRUE(!QFileInfo::exists(path) || QFile::remove(path));
            }
            QDir().mkpath(unpacking.into);
            const QString zip = sandbox().path(QStringLiteral("plant%1.zip").arg(++zips));
            ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, unpacking.entry}).ok());
            const auto result = ditto({"-x", "-k", zip, unpacking.into});
            if (kept(row)) {
                EXPECT_EQ(result.exitCode, 1) << result;
                EXPECT_TRUE(result.errText().contains(", where the program keeps its own records\n")) << result;
                EXPECT_EQ(readFile(unpacking.landing), row.file && i == 2 ? QByteArray("mine") : QByteArray());
            } else {
                EXPECT_TRUE(result.ok()) << result;
                EXPECT_EQ(readFile(unpacking.landing), "planted");
            }
        }
    }
    // The Trash is kept with its records: an archive unpacked into a home
    // with no Trash yet plants neither (the Trash is made first, closed).
    ASSERT_TRUE(QDir(home + "/.Trash").removeRecursively());
    const QString zip = sandbox().path("trash.zip");
    ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, ".Trash/.kx-trashinfo/Sample.app.json"}).ok());
    const auto result = ditto({"-x", "-k", zip, home});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_TRUE(result.errText().contains("it would land in " + home + "/.Trash, where the program keeps its own records\n"))
        << result;
    EXPECT_FALSE(QFileInfo::exists(home + "/.Trash/.kx-trashinfo"));
    kxtest::ranAgainAsNobody();
}

// The earlier version's preferences are the user's own settings file: an
// archive that holds one is refused whether the file stands or not, unpacked
// into the home or into the preferences folder, and writes nothing there.
TEST_F(Ditto, AnArchiveBringsNoEarlierVersionsPreferences)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString preferences = home + "/Library/Preferences";
    const QString earlier = preferences + "/com.tarnwell.kestrix3.plist";
    const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, sys.argv[2], 0o100644, b"planted")
)";
    int zips = 0;
    for (const bool standing : {false, true}) {
        for (const auto& [entry, into] : {std::pair<QString, QString>{"Library/Preferences/com.tarnwell.kestrix3.plist", home},
                                          std::pair<QString, QString>{"com.tarnwell.kestrix3.plist", preferences}}) {
            SCOPED_TRACE((entry + (standing ? " over the user's file" : "")).toStdString());
            ASSERT_TRUE(QDir().mkpath(preferences));
            QFile::remove(earlier);
            if (standing) {
                QFile mine(earlier);
                ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
                mine.write("mine");
            }
            const QString zip = sandbox().path(QStringLiteral("earlier%1.zip").arg(++zips));
            ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, entry}).ok());
            const auto result = ditto({"-x", "-k", zip, into});
            EXPECT_EQ(result.exitCode, 1) << result;
            EXPECT_TRUE(result.errText().contains(", where the program keeps its own records\n")) << result;
            EXPECT_EQ(readFile(earlier), standing ? QByteArray("mine") : QByteArray());
        }
    }
}

// A copy never lands in the program's own state folders either: not to a
// destination in or beneath one (reached through a link to the home too),
// and not by merging into a folder above one; it is refused naming the
// destination and the state folder, and writes nothing there. The folders
// the program's own copies fill are let through: a staging folder in the
// temporary items and a document in the data folder, but not the records
// beside them. As root and as an ordinary user.
TEST_F(Ditto, NoCopyLandsInTheProgramsStateFolders)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString caches = home + "/Library/Caches";
    const QString records = caches + "/RunRecords";
    const QString items = caches + "/TemporaryItems";
    const QString support = home + "/Library/Application Support/com.tarnwell.kestrix4RG2";
    const QString data = support + "/Kestrix 4 Data";
    const QString token = "0123456789abcdef0123456789abcdef";
    writeFile("Plant/planted.txt", "planted");
    writeFile("Library/Caches/RunRecords/extractions/" + token, "run 1 2 x 3 4\n");
    const QString plant = sandbox().path("Plant");
    const QString file = sandbox().path("Plant/planted.txt");
    // The places are made, closed, by the first copy, as by the first extraction.
    ASSERT_TRUE(ditto({file, sandbox().path("first.txt")}).ok());
    ASSERT_TRUE(QFileInfo(records).isDir());
    const QString linkToHome = sandbox().path("home-link");
    ASSERT_TRUE(QFile::link(home, linkToHome));
    ASSERT_TRUE(QDir().mkpath(data + "/Aliases"));
    ASSERT_TRUE(QDir().mkpath(items + "/Runs"));
    ASSERT_TRUE(QDir().mkpath(items + "/staging1"));
    struct Row {
        QString source;
        QString destination;
        QString state; // the state folder named, or empty: the copy is made
        QString shown; // where the refusal is said, when not the destination
    };
    const QList<Row> rows = {
        {plant, records, records, {}},
        {plant, records + "/extractions/new", records, {}},
        {file, records + "/planted.txt", records, {}},
        {plant, linkToHome + "/Library/Caches/RunRecords/new", records, {}},
        {file, caches + "/com.tarnwell.kestrix/com.example.sample/x.entitlements", caches + "/com.tarnwell.kestrix", {}},
        {file, support + "/HandBack/" + token, support, {}},
        {plant, data + "/Aliases/com.example.sample", support, {}},
        {plant, data, support, {}},
        {plant, items + "/Runs/" + token, items, {}},
        {plant, items + "/new", items, {}},
        {sandbox().path("Library"), home + "/Library", records, records},
        {plant, items + "/staging1/Sample.app", {}, {}},
        {plant, data + "/Sample.kx4", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.destination.toStdString());
        const QMap<QString, QString> before = describeTree(home);
        const auto result = ditto({row.source, row.destination});
        if (row.state.isEmpty()) {
            EXPECT_TRUE(result.ok()) << result;
            EXPECT_EQ(readFile(row.destination + "/planted.txt"), "planted");
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "ditto: " + (row.shown.isEmpty() ? row.destination : row.shown) + ": it would land in "
                                        + row.state + ", where the program keeps its own records\n");
        EXPECT_EQ(describeTree(home), before);
    }
    EXPECT_FALSE(QFileInfo::exists(records + "/extractions/" + token));

    // Every place the program's own copies fill takes them as its row says,
    // kept or not: into one of its items, or within one the program made.
    using kx::system::Filled;
    for (const kx::system::StatePlaceRow& row : kx::system::kStatePlaces) {
        if (row.filled == Filled::No)
            continue;
        const QString place = kx::system::StateRoot::pathOf(row.place);
        const QString destination = row.filled == Filled::Items ? place + "/Sample.kx4" : place + "/made/Sample.app";
        SCOPED_TRACE(destination.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(destination).path()));
        const auto result = ditto({plant, destination});
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(readFile(destination + "/planted.txt"), "planted");
    }
    kxtest::ranAgainAsNobody();
}

// The program's settings file is kept by its name: a plain copy of a file of
// that name into the user's Preferences, and a folder "Preferences" holding
// one merged into the Library, are refused and leave the user's own file as
// it was. As root and as an ordinary user.
TEST_F(Ditto, NoCopyReplacesTheSettingsFileKeptByItsName)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString name = "com.tarnwell.kestrix4RG2.plist";
    const QString mine = home + "/Library/Preferences/" + name;
    writeFile("Plant/" + name, "planted");
    writeFile("Merged/Preferences/" + name, "planted");
    ASSERT_TRUE(QDir().mkpath(home + "/Library/Preferences"));
    {
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    const struct {
        QString source;
        QString destination;
    } rows[] = {
        {sandbox().path("Plant/" + name), home + "/Library/Preferences/"},
        {sandbox().path("Plant/" + name), mine},
        {sandbox().path("Merged"), home + "/Library"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE((row.source + " -> " + row.destination).toStdString());
        const auto result = ditto({row.source, row.destination});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(result.errText().contains(", where the program keeps its own records\n")) << result;
        EXPECT_EQ(readFile(mine), "mine");
    }
    kxtest::ranAgainAsNobody();
}

// On a home where the program has not run yet, the program's places do not
// exist: an archive that plants them (an alias in the document index, the
// entitlements cache) is refused all the same, since every place is made,
// closed, before the first entry could land.
TEST_F(Ditto, NoEntryPlantsAPlaceOfTheProgramBeforeItFirstRuns)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString support = home + "/Library/Application Support/com.tarnwell.kestrix4RG2";
    const QString cache = home + "/Library/Caches/com.tarnwell.kestrix";
    ASSERT_FALSE(QFileInfo::exists(support));
    ASSERT_FALSE(QFileInfo::exists(cache));
    const struct {
        QString entry;
        QString place;
    } rows[] = {
        {"Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases/com.example.sample", support},
        {"Library/Application Support/com.tarnwell.kestrix4RG2/HandBack/0123456789abcdef0123456789abcdef", support},
        {"Library/Caches/com.tarnwell.kestrix/com.example.sample/mainEntitlementsWebsite.entitlements", cache},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry.toStdString());
        const QString script = QString(kAddEntry) + R"(
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, sys.argv[2], 0o100600, b"planted")
)";
        const QString zip = sandbox().path("plant.zip");
        QFile::remove(zip);
        ASSERT_TRUE(kxtest::runProgram("python3", {"-c", script, zip, row.entry}).ok());
        const auto result = ditto({"-x", "-k", zip, home});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "ditto: " + row.entry + ": it would land in " + row.place
                                        + ", where the program keeps its own records\n");
        EXPECT_FALSE(QFileInfo::exists(home + '/' + row.entry));
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(row.place).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
}

// In a folder others may write without the sticky bit, another user may
// rename the user's private folder into the private form: the user's next
// extraction there leaves it and what it holds. A dead run's own folder there
// is passed over too, and said so in one line: what others may rename in
// cannot be proven to be what the run left. As root (the rename done as
// nobody) and as an ordinary user.
TEST_F(Ditto, FoldersInADestinationOthersMayWriteAreNeverSwept)
{
    // Another user reaches the folder only in a scene open to all.
    const kxtest::ReachableFolder scene(::geteuid(), 0755);
    ASSERT_TRUE(scene.isValid());
    const QString share = scene.filePath("share");
    ASSERT_TRUE(QDir().mkpath(share + "/private"));
    {
        QFile secret(share + "/private/secret.txt");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("mine alone");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(share + "/private").constData(), 0700), 0);
    const QString renamed = share + "/.unpacking-Zz99Yy";
    const QStringList move = {"mv", share + "/private", renamed};
    const auto moved = ::geteuid() == 0
        ? kxtest::runProgram("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + move)
        : kxtest::runProgram(move.first(), move.mid(1));
    ASSERT_TRUE(moved.ok()) << moved;
    writeFile("work/any.txt", "any");
    writeFile("work/b.txt", "b");
    const QString any = sandbox().path("any.zip");
    const QString two = sandbox().path("two.zip");
    kxtest::RunOptions inWork;
    inWork.workingDirectory = sandbox().path("work");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qD", any, "any.txt"}, inWork).ok());
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qD", two, "any.txt", "b.txt"}, inWork).ok());

    const auto first = ditto({"-xk", any, share});
    ASSERT_TRUE(first.ok()) << first;
    EXPECT_EQ(readFile(renamed + "/secret.txt"), "mine alone");

    // A run killed in its commit here leaves its folder; the next one says it
    // passes over it.
    kxtest::RunOptions killed;
    killed.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_RENAMES=b.txt"};
    const auto dead = tool("/usr/bin/ditto", {"-xk", two, share}, killed);
    ASSERT_TRUE(dead.crashed) << dead;
    QStringList left = QDir(share).entryList({".unpacking-*"}, QDir::Dirs | QDir::Hidden);
    left.removeAll(".unpacking-Zz99Yy");
    ASSERT_EQ(left.size(), 1) << dead;
    const auto next = ditto({"-xk", any, share});
    ASSERT_TRUE(next.ok()) << next;
    EXPECT_EQ(next.errText(), "ditto: " + share + ": what an interrupted extraction left in this folder is passed over: "
                                  "others may write in it\n");
    EXPECT_TRUE(QFileInfo(share + "/" + left.first()).isDir());
    EXPECT_EQ(readFile(renamed + "/secret.txt"), "mine alone");
    kxtest::ranAgainAsNobody();
}

// A run killed at a real rename of its commit (SIGKILL, as the OOM killer or
// a power cut leave it) and a user who goes on working: the next extraction
// puts back what the dead run set aside where its name is free, takes out
// again only what is still exactly as the dead run moved it in, and keeps
// that, saying where; an item changed since (a file written to, a folder
// that gained a file) stays as it is and is named. As root and as an
// ordinary user.
TEST_F(Ditto, AKilledCommitIsUndoneOnlyWhereNothingChangedSince)
{
    writeFile("work/a.txt", "NEW A\n");
    writeFile("work/b.txt", "NEW B\n");
    writeFile("work/src/main.c", "int main;\n");
    writeFile("work/z.txt", "NEW Z\n");
    writeFile("later/unrelated.txt", "unrelated");
    const QString archive = sandbox().path("J3.zip");
    const QString unrelated = sandbox().path("unrelated.zip");
    kxtest::RunOptions inWork;
    inWork.workingDirectory = sandbox().path("work");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qrD", archive, "a.txt", "b.txt", "src", "z.txt"}, inWork).ok());
    inWork.workingDirectory = sandbox().path("later");
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qD", unrelated, "unrelated.txt"}, inWork).ok());
    const QString project = sandbox().path("proj");
    writeFile("proj/z.txt", "OLD Z\n");

    // Killed as it moves the new z.txt in, the old one set aside.
    kxtest::RunOptions killed;
    killed.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_RENAMES=z.txt"};
    const auto dead = tool("/usr/bin/ditto", {"-xk", archive, project}, killed);
    ASSERT_TRUE(dead.crashed) << dead;
    ASSERT_EQ(readFile(project + "/a.txt"), "NEW A\n");
    ASSERT_FALSE(QFileInfo::exists(project + "/z.txt"));

    {
        QFile edited(project + "/a.txt");
        ASSERT_TRUE(edited.open(QIODevice::Append));
        edited.write("my edits\n");
    }
    writeFile("proj/src/mywork.c", "mine");

    const auto next = ditto({"-xk", unrelated, project});
    ASSERT_TRUE(next.ok()) << next;
    EXPECT_EQ(readFile(project + "/a.txt"), "NEW A\nmy edits\n");
    EXPECT_EQ(readFile(project + "/src/mywork.c"), "mine");
    EXPECT_EQ(readFile(project + "/src/main.c"), "int main;\n");
    EXPECT_EQ(readFile(project + "/z.txt"), "OLD Z\n") << "put back where its name was free";
    EXPECT_EQ(readFile(project + "/unrelated.txt"), "unrelated");
    EXPECT_FALSE(QFileInfo::exists(project + "/b.txt")) << "unchanged since it was moved in: taken out";
    const QStringList kept = QDir(project).entryList({".unpacking-*"}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1) << next;
    const QString holder = project + "/" + kept.first();
    EXPECT_EQ(readFile(holder + "/taken-out/b.txt"), "NEW B\n");
    const QStringList said = next.errText().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(said, QStringList({
                        "ditto: " + project + "/src: left as it is: it changed after an interrupted extraction moved it in",
                        "ditto: " + project + "/b.txt: taken out again, as an interrupted extraction moved it in; kept in "
                            + holder + "/taken-out/b.txt",
                        "ditto: " + project + "/a.txt: left as it is: it changed after an interrupted extraction moved it in",
                    }))
        << next;

    // Said once: the kept folder is no longer taken for a dead run's.
    const auto again = ditto({"-xk", unrelated, project});
    ASSERT_TRUE(again.ok()) << again;
    EXPECT_EQ(again.errText(), QString());
    EXPECT_EQ(readFile(holder + "/taken-out/b.txt"), "NEW B\n");
    kxtest::ranAgainAsNobody();
}

// Pipes, devices and sockets in an archive are passed over, not written as
// plain files of their bytes.
TEST_F(Ditto, PassesOverPipesDevicesAndSocketsInAnArchive)
{
    const QString destination = sandbox().path("kinds");
    const auto result = ditto({"-xk", costly("kinds"), destination});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(topOf(destination), QStringList({"plain.txt"}));
    EXPECT_EQ(readFile(destination + "/plain.txt"), "plain");
    kxtest::ranAgainAsNobody();
}

// An entry is never written past the size it states, and an archive whose
// entries state more than the extractor may write is refused before anything
// is written, in the words of the disk image limit.
TEST_F(Ditto, StopsAnEntryAtItsStatedSizeAndRefusesAnArchiveThatStatesTooMuch)
{
    const QString destination = sandbox().path("dest");
    writeFile("dest/mine.txt", "mine");
    const QMap<QString, QString> before = describeTree(destination);

    // 8 MiB of zeros stated as 1,000 bytes, with files limited to 1 MiB: a
    // write past the stated size would end the program.
    const QString understated = costly("understated");
    const auto stopped = kxtest::runProgram(
        "prlimit", {"--fsize=1048576", sandbox().toolbox() + "/usr/bin/ditto", "-xk", understated, destination});
    EXPECT_EQ(stopped.exitCode, 1) << stopped;
    EXPECT_EQ(stopped.errText(), "ditto: big.bin: the entry expands past the 1000 bytes it states\n");
    EXPECT_EQ(describeTree(destination), before);

    const QString overstated = costly("overstated");
    const auto refused = ditto({"-xk", overstated, destination});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_EQ(refused.errText(),
              "ditto: " + overstated + ": the archive's 20132659200 bytes are more than the 17179869184 allowed\n");
    EXPECT_EQ(describeTree(destination), before);
    EXPECT_EQ(topOf(destination), QStringList({"mine.txt"}));
    kxtest::ranAgainAsNobody();
}

// Central entries that share one local entry would write its bytes once for
// each (a 52 KB archive, 1 GB of files): refused whole before anything is
// written. An entry whose data does not match what its headers state says
// why, with the bytes it got to.
TEST_F(Ditto, RefusesEntriesThatShareTheirBytesAndSaysWhyAnEntryCannotBeRead)
{
    const QString destination = sandbox().path("dest");
    writeFile("dest/mine.txt", "mine");
    const QMap<QString, QString> before = describeTree(destination);
    struct Case {
        const char* kind;
        const char* error;   // a pattern of the whole of standard error
    };
    const QList<Case> cases = {
        {"overlapping", "ditto: z00001: its bytes overlap those of the entry z00000\n"},
        {"crc", "ditto: z00000: CRC error after 10240 of the 10240 bytes the entry states\n"},
        {"cut", "ditto: z00000: [A-Za-z ]+ after [0-9]+ of the 10240 bytes the entry states\n"},
        {"into-directory", "ditto: z00000: its bytes overlap the archive's central directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString archive = costly(c.kind);
        const auto result = ditto({"-xk", archive, destination});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.error)).match(result.errText()).hasMatch())
            << result;
        EXPECT_EQ(describeTree(destination), before);
    }
    ASSERT_LT(QFileInfo(costly("overlapping")).size(), 64 * 1024);
    kxtest::ranAgainAsNobody();
}

// A refused archive deeper than the open-file limit leaves no private folder
// behind: the removal does not hold a descriptor per level.
TEST_F(Ditto, ARefusedArchiveDeeperThanTheOpenFileLimitLeavesNothing)
{
    const QString destination = sandbox().path("dest");
    QDir().mkpath(destination);
    const auto result = kxtest::runProgram(
        "prlimit", {"--nofile=1024", sandbox().toolbox() + "/usr/bin/ditto", "-xk", costly("deep-refused"), destination});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.errText(), "ditto: ../escape.txt: Entry would be written outside the destination\n");
    EXPECT_EQ(topOf(destination), QStringList());
    kxtest::ranAgainAsNobody();
}

// Names of many components cost memory and time in proportion to the
// archive: a 128 KB archive of one file 32,000 folders deep goes in within an
// address space of 1 GiB, and an entry beneath a file 8,000 deep is refused in
// well under the minutes it once took.
TEST_F(Ditto, DeepNamesCostInProportionToTheArchive)
{
    const QString destination = sandbox().path("dest");
    QDir().mkpath(destination);
    kxtest::RunOptions bounded;
    bounded.timeoutMs = 60000;
    const auto result = kxtest::runProgram(
        "prlimit", {"--as=1073741824", sandbox().toolbox() + "/usr/bin/ditto", "-xk", costly("deep"), destination}, bounded);
    EXPECT_TRUE(result.ok()) << result;
    auto root = kx::BeneathRoot::open(destination);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->kindOf(QString("a/").repeated(32000) + "f"), kx::BeneathRoot::Kind::File);
    EXPECT_EQ(topOf(destination), QStringList({"a"}));
    // Deeper than any path: the sandbox's own removal could not.
    EXPECT_TRUE(root->removeAll("a"));

    // An entry beneath a file the archive made is refused, naming that
    // file; beneath a file the destination holds it is refused too, the
    // destination left as it was. Both in time, however deep.
    const QString way = QString("a/").repeated(8000) + "f";
    const auto below = kxtest::runProgram(sandbox().toolbox() + "/usr/bin/ditto", {"-xk", costly("below"), destination}, bounded);
    EXPECT_EQ(below.exitCode, 1) << below.exitCode << (below.timedOut ? " (timed out)" : "");
    EXPECT_EQ(below.errText(), "ditto: " + way + "/x: the archive's " + way + " is a file, not a folder\n");
    EXPECT_EQ(topOf(destination), QStringList());
    const auto file = kxtest::runProgram(sandbox().toolbox() + "/usr/bin/ditto", {"-xk", costly("below-file"), destination}, bounded);
    ASSERT_TRUE(file.ok()) << file;
    const auto held = kxtest::runProgram(sandbox().toolbox() + "/usr/bin/ditto", {"-xk", costly("below-entry"), destination}, bounded);
    EXPECT_EQ(held.exitCode, 1) << held.exitCode << (held.timedOut ? " (timed out)" : "");
    EXPECT_EQ(held.errText(), "ditto: " + way + "/x: the destination's " + way + " is not a folder\n");
    EXPECT_EQ(topOf(destination), QStringList({"a"}));
    EXPECT_EQ(root->kindOf(way), kx::BeneathRoot::Kind::File);
    EXPECT_TRUE(root->removeAll("a"));
}

// Zips as they arrive from elsewhere, made by zip: a line end after a long
// comment, bytes after a short one (a mail, a download), a stub before the
// first entry with the directory's offsets left as they were or adjusted
// (zip -A). unzip reads each; so does ditto, and writes what the zip holds.
TEST_F(Ditto, ReadsZipsWithBytesBeforeOrAfterThemAsUnzipDoes)
{
    writeFile("work/f.txt", "hello");
    kxtest::RunOptions inWork;
    inWork.workingDirectory = sandbox().path("work");
    const QString longComment = sandbox().path("long.zip");
    inWork.input = QByteArray(1125, 'c');
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qz", longComment, "f.txt"}, inWork).ok());
    const QString shortComment = sandbox().path("short.zip");
    inWork.input = "a comment";
    ASSERT_TRUE(kxtest::runProgram("zip", {"-qz", shortComment, "f.txt"}, inWork).ok());
    const QByteArray stub = "#!/bin/sh\necho a self-extracting stub\nexit 0\n" + QByteArray(1000, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
        bool adjust;   // zip -A: the offsets count from the file's start
    };
    const QList<Case> cases = {
        {"line end after the comment", readFile(longComment) + "\n", false},
        {"junk after the comment", readFile(shortComment) + QByteArray(40, 'J'), false},
        {"a stub before the first entry", stub + readFile(shortComment), false},
        {"an adjusted stub", stub + readFile(shortComment), true},
        {"a stub and junk", stub + readFile(longComment) + "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = sandbox().path(QStringLiteral("arrived/%1.zip").arg(c.name));
        writeFile(QStringLiteral("arrived/%1.zip").arg(c.name), c.bytes);
        if (c.adjust) {
            ASSERT_TRUE(kxtest::runProgram("zip", {"-qA", archive}).ok());
        }
        // unzip warns of the bytes before the archive (its status 1) and reads it.
        const auto unzipped = kxtest::runProgram("unzip", {"-p", archive, "f.txt"});
        ASSERT_LE(unzipped.exitCode, 1) << unzipped;
        ASSERT_EQ(unzipped.out, "hello");
        const QString destination = sandbox().path(QStringLiteral("out/%1").arg(c.name));
        const auto result = ditto({"-xk", archive, destination});
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(filesOf(destination), (QMap<QString, QByteArray>{{"f.txt", "hello"}}));
    }
    kxtest::ranAgainAsNobody();
}

// Names as other writers store them: an MS-DOS or Windows writer's
// backslashes separate folders (within the destination, as for any name),
// and a Unicode path field is taken only where its CRC-32 matches the header
// name, as unzip and bsdtar take it. A directory that does not lie where its
// end record places it is refused with that reason.
TEST_F(Ditto, ReadsNamesAsOtherWritersStoreThemAndRefusesADirectoryItCannotPlace)
{
    struct Case {
        const char* kind;
        QMap<QString, QByteArray> files;
        const char* error;   // standard error, %1 the archive's path
    };
    const QList<Case> cases = {
        {"dos", {{"arc/test", "test"}, {"arc/sub/deeper", "deeper"}}, ""},
        {"unicode-path", {{"unicode-\u00e9.txt", "good"}, {"header.txt", "header"}}, ""},
        {"dos-escape", {}, "ditto: ../escape.txt: Entry would be written outside the destination\n"},
        {"misplaced", {}, "ditto: %1: the archive's central directory does not lie where its end record places it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString archive = foreign(c.kind);
        const QString destination = sandbox().path(QStringLiteral("out/%1").arg(c.kind));
        const auto result = ditto({"-xk", archive, destination});
        EXPECT_EQ(result.exitCode, c.files.isEmpty() ? 1 : 0) << result;
        EXPECT_EQ(result.errText(), QString::fromUtf8(c.error).replace("%1", archive));
        EXPECT_EQ(filesOf(destination), c.files);
    }
    kxtest::ranAgainAsNobody();
}

// Archives as other readers read them: a central Unicode path field stands
// only where the local header says the same of its own name; padding between
// one entry's data and the next header is passed over, the central directory
// placing each entry, and so is padding in an extra field: fields of type 0,
// and a last few bytes too few for a field; an entry that holds fewer bytes than it states is
// refused, naming both, a stated size that wrapped past 4 GiB too (whatever
// its CRC-32 says); an MS-DOS writer's folder attribute makes a folder. A
// file the archive made refuses a later entry that needs a folder at its
// name, naming the clash, unless it carries the folder attribute: then it
// gives way, while a file the destination holds there refuses the archive. A
// method the zip library cannot expand is named.
TEST_F(Ditto, ReadsArchivesAsOtherReadersReadThem)
{
    struct Case {
        const char* kind;
        const char* heldAt;   // a file the destination holds before, or none
        QMap<QString, QByteArray> files;
        QStringList folders;
        const char* error;
    };
    const QList<Case> cases = {
        {"unicode-path-local", nullptr,
         {{"one - \u00e5.txt", "one"}, {"two - xx.txt", "two"}, {"three - xx.txt", "three"}, {"four - xx.txt", "four"},
          {"five - caf\u00e9.txt", "five"}}, {}, ""},
        {"padded", nullptr, {{"one.txt", "one.txt"}, {"two.txt", "two.txt"}, {"three.txt", "three.txt"}}, {}, ""},
        {"extra-padded", nullptr, {{"hello.txt", "hello"}, {"world.txt", "world"}}, {}, ""},
        {"size-wrapped", nullptr, {}, {}, "ditto: small.txt: the entry holds 5 bytes, not the 4294967301 it states\n"},
        {"size-off", nullptr, {}, {}, "ditto: kept.txt: Zip archive inconsistent after 4 of the 4294967301 bytes the entry states\n"},
        {"msdos", nullptr, {}, {}, "ditto: def/foo: the archive's def is a file, not a folder\n"},
        {"msdos", "def", {{"def", "mine"}}, {}, "ditto: def/foo: the archive's def is a file, not a folder\n"},
        {"file-then-folder", nullptr, {}, {}, "ditto: a/b/: the archive's a/b is a file, not a folder\n"},
        {"file-then-folder-attr", nullptr, {{"a/b/c", "c"}}, {"a/b"}, ""},
        {"file-then-folder-attr", "a/b", {{"a/b", "mine"}}, {}, "ditto: a/b: the destination's a/b is not a folder\n"},
        {"lzma", nullptr, {}, {}, "ditto: packed.txt: method 14 (LZMA) is not supported\n"},
    };
    for (const Case& c : cases) {
        const QString label = QString::fromLatin1(c.kind) + (c.heldAt ? "-held" : "");
        SCOPED_TRACE(label.toStdString());
        const QString destination = sandbox().path("out/" + label);
        if (c.heldAt)
            writeFile("out/" + label + "/" + c.heldAt, "mine");
        const auto result = ditto({"-xk", foreign(c.kind), destination});
        EXPECT_EQ(result.exitCode, *c.error ? 1 : 0) << result;
        EXPECT_EQ(result.errText(), QString::fromUtf8(c.error));
        EXPECT_EQ(filesOf(destination), c.files);
        for (const QString& folder : c.folders)
            EXPECT_TRUE(QFileInfo(destination + "/" + folder).isDir()) << folder.toStdString();
    }
    kxtest::ranAgainAsNobody();
}

} // namespace

#include "platform/system/OwnWrite.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/URLDelivery.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

// A file named by path, as the program's callers name the dump and the
// recording: its folder held where it is named (the Desktop as openDesktop
// holds it), then the file written beneath it.
struct WrittenAt {
    OwnWriteFile file;
    QString written;
    QString note;
};
Expected<WrittenAt> writeAt(const QString& path, QByteArrayView bytes, mode_t mode = 0644, bool keepOpen = false)
{
    QString name;
    auto folder = openFolderOf(path, name);
    if (!folder)
        return unexpected(folder.error());
    auto file = writeOwnFile(folder->descriptor(), name, bytes, mode, keepOpen);
    if (!file)
        return unexpected(folder->path() + u'/' + file.error());
    WrittenAt at{std::move(*file), {}, {}};
    at.written = folder->path() + u'/' + at.file.name;
    at.note = passedOverNote(folder->path(), at.file);
    return at;
}

class OwnWrites : public kxtest::SandboxTest {
protected:
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static struct stat statusOf(const QString& path)
    {
        struct stat status {};
        ::lstat(native(path).constData(), &status);
        return status;
    }
};

// What may stand at a log's or a dump's name before the program writes it:
// only nothing or the user's own file of one name is written at that name;
// anything else is passed over for the next free name and left as it was.
struct Planted {
    const char* what;
    std::function<void(const QString& name, const QString& victim)> make;
    bool writtenThere;
    const char* why;
    bool needsRoot;
};

std::vector<Planted> planted()
{
    auto file = [](const QString& p, const QByteArray& bytes) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    return {
        {"nothing there", [](const QString&, const QString&) {}, true, "", false},
        {"an earlier file of the user's", [=](const QString& p, const QString&) { file(p, "earlier\n"); }, true, "", false},
        {"a link to the user's file",
         [](const QString& p, const QString& v) { ::symlink(QFile::encodeName(v).constData(), QFile::encodeName(p).constData()); },
         false, "a link", false},
        {"a link to a missing name",
         [](const QString& p, const QString& v) {
             ::symlink(QFile::encodeName(v + ".missing").constData(), QFile::encodeName(p).constData());
         },
         false, "a link", false},
        {"a second name of the user's file",
         [](const QString& p, const QString& v) { ::link(QFile::encodeName(v).constData(), QFile::encodeName(p).constData()); },
         false, "it has other names", false},
        {"a folder", [](const QString& p, const QString&) { QDir().mkpath(p); }, false, "not a file", false},
        {"a named pipe", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0666); }, false,
         "not a file", false},
        {"another user's file",
         [=](const QString& p, const QString&) {
             file(p, "theirs\n");
             ::chown(QFile::encodeName(p).constData(), 65534, 65534);
         },
         false, "not this user's own", true},
    };
}

TEST_F(OwnWrites, AnAppendGoesOnlyToTheUsersOwnFileOfOneName)
{
    const QString folder = sandbox().path("Desktop");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = sandbox().path("thesis.txt");
    int at = 0;
    for (const Planted& row : planted()) {
        if (row.needsRoot && ::geteuid() != 0)
            continue; // only root can give a file to another user
        write(victim, "my thesis\n");
        const QString name = QStringLiteral("run %1 wrapping errors.log").arg(at++);
        row.make(folder + u'/' + name, victim);
        const struct stat before = statusOf(folder + u'/' + name);

        const auto held = HeldFolder::open(folder);
        ASSERT_TRUE(held) << held.error().toStdString();
        auto appended = openOwnFileToAppend(held->descriptor(), name);
        ASSERT_TRUE(appended) << row.what << ": " << appended.error().toStdString();
        ASSERT_EQ(::write(appended->descriptor.get(), "log\n", 4), 4) << row.what;
        appended->descriptor = FileDescriptor();

        EXPECT_EQ(read(victim), "my thesis\n") << row.what;
        EXPECT_FALSE(QFile::exists(victim + ".missing")) << row.what;
        const QString expected = row.writtenThere ? name : QStringLiteral("run %1 wrapping errors 2.log").arg(at - 1);
        EXPECT_EQ(appended->name, expected) << row.what;
        EXPECT_EQ(read(folder + u'/' + expected), QByteArray(QString(row.what) == "an earlier file of the user's"
                                                                 ? "earlier\nlog\n" : "log\n")) << row.what;
        if (row.writtenThere) {
            EXPECT_TRUE(passedOverNote(folder, *appended).isEmpty()) << row.what;
            continue;
        }
        EXPECT_EQ(passedOverNote(folder, *appended), QStringLiteral("wrote %1/%2 (passed over %3: %4)").arg(folder, expected, name, row.why))
            << row.what;
        const struct stat after = statusOf(folder + u'/' + name);
        EXPECT_EQ(after.st_ino, before.st_ino) << row.what << ": what stood there stays";
        EXPECT_EQ(after.st_size, before.st_size) << row.what;
        EXPECT_EQ(statusOf(folder + u'/' + expected).st_mode & 07777, 0644u) << row.what;
    }
}

TEST_F(OwnWrites, ANewFileIsRenamedIntoTheNameOrTheNextFreeOne)
{
    const QString folder = sandbox().path("Desktop");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = sandbox().path("chat.db");
    int at = 0;
    for (const Planted& row : planted()) {
        if (row.needsRoot && ::geteuid() != 0)
            continue; // only root can give a file to another user
        write(victim, "the user's database");
        const QString name = QStringLiteral("dump%1.sqlite").arg(at++);
        row.make(folder + u'/' + name, victim);
        const struct stat before = statusOf(folder + u'/' + name);

        auto written = writeAt(folder + u'/' + name, "SQLite format 3");
        ASSERT_TRUE(written) << row.what << ": " << written.error().toStdString();
        EXPECT_FALSE(written->file.descriptor.valid()) << row.what;

        EXPECT_EQ(read(victim), "the user's database") << row.what;
        EXPECT_FALSE(QFile::exists(victim + ".missing")) << row.what;
        const QString expected = row.writtenThere ? name : QStringLiteral("dump%1 2.sqlite").arg(at - 1);
        EXPECT_EQ(written->written, folder + u'/' + expected) << row.what;
        EXPECT_EQ(read(folder + u'/' + expected), "SQLite format 3") << row.what;
        if (!row.writtenThere) {
            const struct stat after = statusOf(folder + u'/' + name);
            EXPECT_EQ(after.st_ino, before.st_ino) << row.what << ": what stood there stays";
            EXPECT_FALSE(written->note.isEmpty()) << row.what;
        }
    }
    // Nothing half-made is left beside them.
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_FALSE(entry.startsWith(u'.')) << entry.toStdString();

    // A file kept open to write on (a recording) is in place, empty, from the start.
    auto open = writeAt(folder + "/recording.log", {}, 0644, true);
    ASSERT_TRUE(open) << open.error().toStdString();
    ASSERT_EQ(::write(open->file.descriptor.get(), "line\n", 5), 5);
    EXPECT_EQ(read(folder + "/recording.log"), "line\n");
}

TEST_F(OwnWrites, ANameWithAFolderInItOrAMissingFolderIsRefused)
{
    const QString folder = sandbox().path("Desktop");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int held = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    for (const QString& name : {QStringLiteral(""), QStringLiteral(".."), QStringLiteral("a/b")}) {
        EXPECT_FALSE(openOwnFileToAppend(held, name)) << name.toStdString();
        EXPECT_FALSE(writeOwnFile(held, name, "x")) << name.toStdString();
    }
    ::close(held);
    EXPECT_FALSE(writeAt(sandbox().path("missing/dump.sqlite"), "x"));
    EXPECT_FALSE(QFile::exists(sandbox().path("missing")));
}

// A fresh file, a new file, a rename or a removal beneath a held folder
// takes what stands at the name as itself: a link goes as the link, what it
// leads to stays; a folder is refused; a removal that was told which file it
// made leaves another.
TEST_F(OwnWrites, AFreshFileOrARemovalTakesTheNameAsItself)
{
    const QString folder = sandbox().path("held");
    const QString victim = sandbox().path("victim.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    write(victim, "theirs");
    const int held = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        bool fresh;    // a fresh file is made there
        bool removed;  // a removal takes it
        bool created;  // a new file (never replacing) is made there
        bool replaced; // a rename that may replace a file takes it
    } rows[] = {
        {"nothing", [](const QString&) {}, true, true, true, true},
        {"a file", [](const QString& p) { write(p, "old"); }, true, true, false, true},
        {"a link to a file", [&](const QString& p) { QFile::link(victim, p); }, true, true, false, true},
        {"a link to nothing", [&](const QString& p) { QFile::link(victim + ".missing", p); }, true, true, false, true},
        {"a folder", [](const QString& p) { QDir().mkpath(p + "/inside"); }, false, false, false, false},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString taken = QStringLiteral("taken%1").arg(index);
        const QString kept = QStringLiteral("kept%1").arg(index);
        const QString over = QStringLiteral("over%1").arg(index);
        for (const QString& name : {taken, kept, over})
            row.make(folder + "/" + name);
        // A fresh file takes the name whatever file or link stood there; a
        // new file only where nothing stands.
        const struct {
            const char* call;
            Expected<FileDescriptor> (*make)(int, const QString&, mode_t);
            QString name;
            bool made;
        } makers[] = {
            {"fresh", createFreshFileIn, QStringLiteral("made%1").arg(index), row.fresh},
            {"new", createNewFileIn, QStringLiteral("new%1").arg(index), row.created},
        };
        ++index;
        for (const auto& maker : makers) {
            row.make(folder + "/" + maker.name);
            auto made = maker.make(held, maker.name, 0644);
            EXPECT_EQ(bool(made), maker.made) << maker.call;
            if (made) {
                ASSERT_EQ(::write(made->get(), "new", 3), 3);
                EXPECT_EQ(read(folder + "/" + maker.name), "new");
                EXPECT_TRUE(S_ISREG(statusOf(folder + "/" + maker.name).st_mode));
            }
        }
        EXPECT_EQ(bool(removeOwnName(held, taken)), row.removed);
        EXPECT_EQ(QFileInfo(folder + "/" + taken).isSymLink() || QFileInfo::exists(folder + "/" + taken), !row.removed);

        // A rename over a file or a link as the name, never over a folder,
        // and over anything only when the caller lets it replace.
        write(folder + "/draft", "draft");
        const int refused = renameOwnName(held, "draft", kept, false);
        EXPECT_EQ(refused, row.created ? 0 : EEXIST);
        if (refused != 0) {
            ASSERT_EQ(renameOwnName(held, "draft", kept + ".aside", false), 0);
        }
        write(folder + "/draft", "draft");
        EXPECT_EQ(renameOwnName(held, "draft", over, true) == 0, row.replaced);
        if (row.replaced) {
            EXPECT_EQ(read(folder + "/" + over), "draft");
        } else {
            EXPECT_TRUE(removeOwnName(held, "draft"));
        }
        EXPECT_EQ(read(victim), "theirs");
        EXPECT_FALSE(QFileInfo::exists(victim + ".missing"));
    }
    // Another file put at the name of one the program made stays.
    auto made = createFreshFileIn(held, "mine");
    ASSERT_TRUE(made);
    const struct stat mine = statusOf(folder + "/mine");
    const OwnItem expected{mine.st_dev, mine.st_ino};
    ASSERT_TRUE(QFile::rename(folder + "/mine", folder + "/mine.moved"));
    write(folder + "/mine", "another");
    EXPECT_FALSE(removeOwnName(held, "mine", &expected));
    EXPECT_EQ(read(folder + "/mine"), "another");
    EXPECT_TRUE(removeOwnName(held, "mine.moved"));
    EXPECT_EQ(renameOwnName(held, "../victim.txt", "taken", true), EINVAL);
    EXPECT_EQ(read(victim), "theirs");
    ::close(held);
}

// The makers of a linked copy's items make only a new item at the name:
// whatever stands there (a file, a folder, a link to a folder outside) is
// refused and left as it was, nothing is made through a link, a name that
// leaves the folder is refused, and a hard link to a link is the link itself.
TEST_F(OwnWrites, ALinkedCopysMakersMakeOnlyANewItemAtTheName)
{
    const QString folder = sandbox().path("held");
    const QString outside = sandbox().path("outside");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(outside));
    write(sandbox().path("source.txt"), "shared");
    ASSERT_EQ(::symlink("source.txt", native(sandbox().path("source link")).constData()), 0);
    const int held = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::function<int(const QString&)> makers[] = {
        [&](const QString& name) { return makeFolderIn(held, name, 0755); },
        [&](const QString& name) { return makeHardLinkIn(held, name, sandbox().path("source.txt")); },
        [&](const QString& name) { return makeSymbolicLinkIn(held, name, "../source.txt"); },
    };
    write(folder + "/file", "kept");
    ASSERT_TRUE(QDir().mkpath(folder + "/folder"));
    ASSERT_EQ(::symlink(native(outside).constData(), native(folder + "/link").constData()), 0);
    for (int maker = 0; maker < 3; ++maker) {
        SCOPED_TRACE(maker);
        for (const char* taken : {"file", "folder", "link"})
            EXPECT_EQ(makers[maker](taken), EEXIST) << taken;
        for (const char* bad : {"", ".", "..", "link/inside", "../escaped"})
            EXPECT_EQ(makers[maker](bad), EINVAL) << bad;
        const QString name = QStringLiteral("new %1").arg(maker);
        EXPECT_EQ(makers[maker](name), 0);
        EXPECT_EQ(makers[maker](name), EEXIST);
    }
    EXPECT_EQ(read(folder + "/file"), "kept");
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("escaped")));
    EXPECT_TRUE(S_ISDIR(statusOf(folder + "/new 0").st_mode));
    EXPECT_EQ(statusOf(folder + "/new 1").st_ino, statusOf(sandbox().path("source.txt")).st_ino);
    EXPECT_EQ(QFile::symLinkTarget(folder + "/new 2"), sandbox().path("source.txt"));
    EXPECT_EQ(makeHardLinkIn(held, "of a link", sandbox().path("source link")), 0);
    EXPECT_EQ(statusOf(folder + "/of a link").st_ino, statusOf(sandbox().path("source link")).st_ino);
    ::close(held);
}

// A file of the program's own on the Desktop is made only in the real
// Desktop folder: a link in its place (to a folder of the user's, or to
// nothing), a file there or another user's folder is refused in one line
// naming ~/Desktop, and nothing is written where it leads.
TEST_F(OwnWrites, TheDesktopIsHeldOnlyWhenItIsTheUsersOwnFolder)
{
    const QString desktop = sandbox().home() + "/Desktop";
    const QString victim = sandbox().path("victim");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a folder", [&] { ASSERT_TRUE(QFile::link(victim, desktop)); }, "~/Desktop is a link, not the Desktop folder", false},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(victim + "/missing", desktop)); },
         "~/Desktop is a link, not the Desktop folder", false},
        {"a file", [&] { write(desktop, "a file\n"); }, "~/Desktop is not a folder", false},
        {"another user's folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(desktop));
             ASSERT_EQ(::chown(native(desktop).constData(), 65534, 65534), 0);
         },
         "~/Desktop is another user's folder", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;   // only root can give a folder to another user
        SCOPED_TRACE(c.what);
        QDir(victim).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(victim));
        QFile::remove(desktop);
        QDir(desktop).removeRecursively();
        c.make();
        const auto held = openDesktop();
        ASSERT_FALSE(held);
        EXPECT_TRUE(held.error().contains(c.said)) << held.error().toStdString();
        EXPECT_TRUE(held.error().contains("nothing was written there")) << held.error().toStdString();
        const auto written = writeAt(desktop + "/dump.sqlite", "dump");
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().contains(c.said)) << written.error().toStdString();
        EXPECT_TRUE(QDir(victim).isEmpty());
        // Put back without the code under test.
        if (!QFileInfo(desktop).isSymLink() && QFileInfo(desktop).isDir()) {
            ASSERT_EQ(::rmdir(native(desktop).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(desktop));
        }
    }
    // The real one is held and written in.
    ASSERT_TRUE(QDir().mkpath(desktop));
    ASSERT_TRUE(openDesktop());
    const auto written = writeAt(desktop + "/dump.sqlite", "dump");
    ASSERT_TRUE(written) << written.error().toStdString();
    EXPECT_EQ(read(desktop + "/dump.sqlite"), "dump");
}

// The temporary folder is held or refused in one line that names it. The
// framework's path of a folder that is missing is empty, and a name joined
// to that lands at the top of the file system: what the staging and the
// delivery socket would use is looked at here, never made there.
TEST_F(OwnWrites, TheTemporaryFolderIsHeldOrRefusedInOneLineNamingIt)
{
    const QString folder = sandbox().path("temporary");
    ASSERT_TRUE(QDir().mkpath(folder));
    write(sandbox().path("a file"), "not a folder\n");
    struct Case {
        const char* what;
        QString named;
        const char* why; // empty: held
    };
    const Case cases[] = {
        {"a folder", folder, ""},
        {"a missing folder", sandbox().path("missing"), "No such file or directory"},
        {"a folder in a missing one", sandbox().path("missing/below"), "No such file or directory"},
        {"a file", sandbox().path("a file"), "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox().setEnv("TMPDIR", native(c.named));
        EXPECT_EQ(temporaryFolderName(), c.named);
        const auto held = openTemporaryFolder();
        if (!*c.why) {
            ASSERT_TRUE(held) << held.error().toStdString();
            EXPECT_EQ(held->path(), QFileInfo(folder).canonicalFilePath());
            continue;
        }
        ASSERT_FALSE(held);
        const QString line = held.error();
        EXPECT_TRUE(line.startsWith("The temporary folder \"" + c.named + "\" cannot be used: ")) << line.toStdString();
        EXPECT_TRUE(line.contains(c.why)) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\n'));
        // A staging folder is refused with that line; the socket is sought
        // in the user's own caches instead.
        const auto staging = temporaryStagingFolder();
        ASSERT_FALSE(staging) << staging->toStdString();
        EXPECT_EQ(staging.error(), line);
        EXPECT_EQ(keptCopies(), QStringList());
        const QString socket = delivery::socketPath();
        EXPECT_TRUE(socket.startsWith(sandbox().home() + "/")) << socket.toStdString();
        EXPECT_FALSE(QFileInfo::exists(sandbox().path("missing")));
    }
}

} // namespace
} // namespace kx::system

/*
 * Tests deleting, trashing, zipping, copying and finding the volume of items, on real files in a
 * sandbox. Names that would break careless quoting run through the file tests. The system is
 * steered in three ways: a fault hook that makes a single step fail, a scripted Finder that
 * answers AppleScript when the Trash refuses, and recording scripts in place of the archive tools.
 * The hook and the script handler are process-wide state, so the tests clear what they set. Errors
 * come back by reference, and what a success does to that text differs between the operations.
 */
#include "shared/kit/FileOperations.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/AppleScript.h"
#include "platform/system/StandardFolders.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"
#include "tests/support/SwapForLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace Tarnkit {
namespace {

// Names a shell, an option parser or a careless quoting would trip over.
const QStringList kHostileNames = {
    QStringLiteral("-rf \"quoted\" $(echo x) `y`.txt"),
    QStringLiteral("--keepParent back\\slash ;|& \u00DCn\u00EFc\u00F6d\u00E9 \u2023.app"),
    QStringLiteral("new\nline's *?[x] .plist"),
    QStringLiteral("-"),
};

// Creates missing parent folders, so callers can name nested files directly. The assertion ends
// this helper alone: the test goes on, with a failure recorded.
void writeOperationsFile(const QString& path, const QByteArray& bytes = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void makeReadOnly(const QString& path)
{
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

// A folder of read-only files, one of them nested, a hidden file and a link
// that points outside; returns the link's target, which must outlive the folder.
QString makeFolder(const QString& folder)
{
    writeOperationsFile(folder + "/read-only");
    writeOperationsFile(folder + "/.hidden");
    writeOperationsFile(folder + "/Contents/" + kHostileNames.first());
    // Permissions go on after the contents are written, since an ordinary user could not open the
    // files for writing afterwards.
    makeReadOnly(folder + "/read-only");
    makeReadOnly(folder + "/Contents/" + kHostileNames.first());
    const QString outside = folder + " outside";
    writeOperationsFile(outside);
    EXPECT_TRUE(QFile::link(outside, folder + "/Contents/link"));
    return outside;
}

// The names a zip archive holds, as zipinfo lists them.
QStringList zipEntries(const QString& archive)
{
    kxtest::RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8"};
    const auto listed = kxtest::runProgram("zipinfo", {"-1", archive}, options);
    EXPECT_TRUE(listed.ok()) << listed;
    // One name per line, so this works for entries without line breaks; the archives listed here
    // have them only in the path of the parent folder, which is not stored.
    QStringList names = listed.outText().split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

using FileOperations = kxtest::SandboxTest;

TEST_F(FileOperations, DeletingRemovesWholeFoldersWithReadOnlyContentsButNotLinkTargets)
{
    for (const QString& name : kHostileNames) {
        const QString folder = sandbox().path(name + " folder");
        const QString outside = makeFolder(folder);
        // The seeded text shows that a successful removal leaves the error alone.
        QString error = "untouched";
        EXPECT_TRUE(deleteViaNSWorkspace(kx::FileItem(folder), error)) << error.toStdString();
        EXPECT_EQ(error, "untouched");
        EXPECT_FALSE(QFileInfo::exists(folder)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(outside)) << name.toStdString();

        const QString file = sandbox().path(name);
        writeOperationsFile(file);
        makeReadOnly(file);
        EXPECT_TRUE(deleteViaNSWorkspace(kx::FileItem(file), error));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // A link goes as itself; its target stays.
    const QString target = sandbox().path("target");
    writeOperationsFile(target);
    ASSERT_TRUE(QFile::link(target, sandbox().path("link")));
    QString error;
    EXPECT_TRUE(deleteViaNSWorkspace(kx::FileItem(sandbox().path("link")), error));
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(FileOperations, DeletingStopsAtAnEntryThatRefusesAndSaysWhy)
{
    const QString folder = sandbox().path("Stuck");
    writeOperationsFile(folder + "/a locked file");
    // The lock makes this file refuse removal, so the folder around it must stay and the message
    // must name the file, not the folder that was asked for.
    ASSERT_TRUE(kxtest::setLocked(kx::FileItem(folder + "/a locked file"), true));
    QString error;
    EXPECT_FALSE(deleteViaNSWorkspace(kx::FileItem(folder), error));
    EXPECT_EQ(error, QStringLiteral("\u201Ca locked file\u201D couldn\u2019t be removed because you don\u2019t have "
                                    "permission to access it."));
    EXPECT_TRUE(QFileInfo::exists(folder + "/a locked file"));

    // Root ignores permission bits, so the refusal is injected where the system
    // would give it.
    ASSERT_TRUE(kxtest::setLocked(kx::FileItem(folder + "/a locked file"), false));
    writeOperationsFile(folder + "/busy");
    // The hook returns an error number to make a step fail and 0 to let it go ahead; here it hits
    // the removal of "busy" and nothing else.
    kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
        return operation == "remove" && path.endsWith("/busy") ? EBUSY : 0;
    });
    EXPECT_FALSE(deleteViaNSWorkspace(kx::FileItem(folder), error));
    // Cleared at once, because the hook belongs to the class and would act on later removals too.
    kx::FileItem::setFaultHook({});
    // EBUSY has no wording of its own here, so the message ends without a reason, unlike the one
    // for a lack of permission.
    EXPECT_EQ(error, QStringLiteral("\u201Cbusy\u201D couldn\u2019t be removed."));
    EXPECT_TRUE(QFileInfo::exists(folder + "/busy"));

    EXPECT_FALSE(deleteViaNSWorkspace(kx::FileItem(sandbox().path("gone")), error));
    EXPECT_EQ(error, QStringLiteral("\u201Cgone\u201D couldn\u2019t be removed because it doesn\u2019t exist."));
    EXPECT_THROW(deleteViaNSWorkspace(kx::FileItem(), error), kx::NilObjectException);
}

// A folder of the tree swapped for a link while the removal is inside it:
// the rest of its entries go from the folder entered, and the link goes as
// itself; what it leads to stays.
TEST_F(FileOperations, DeletingNeverFollowsAFolderSwappedForALinkDuringTheWalk)
{
    const QString folder = sandbox().path("Tree");
    const QString victim = sandbox().path("victim");
    // Two files, because the swap happens at the first removal: at least one entry is then still
    // left to be removed from the folder that was entered.
    for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")}) {
        writeOperationsFile(folder + "/sub/" + name);
        writeOperationsFile(victim + "/" + name);
    }
    bool swapped = false;
    kx::FileItem::setFaultHook(
        kxtest::swapForLinkOnFirst("remove", folder + "/sub", sandbox().path("sub moved"), victim, swapped));
    QString error;
    const bool deleted = deleteViaNSWorkspace(kx::FileItem(folder), error);
    // The hook goes before the first ASSERT, which could leave the test early with the hook still
    // holding a reference to swapped.
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(deleted) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(victim + "/one"));
    EXPECT_TRUE(QFileInfo::exists(victim + "/two"));
    // The moved folder must have no files left, which shows that the walk kept to the folder it
    // had entered.
    EXPECT_EQ(QDir(sandbox().path("sub moved")).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(FileOperations, TrashedItemsLieInTheTrashUnderTheNameItGaveThem)
{
    const QString trash = kx::system::folders::userTrash();
    for (const QString& name : kHostileNames) {
        const QString path = sandbox().path(name);
        writeOperationsFile(path, "first");
        QString error;
        const kx::FileItem trashed = moveToTrash(kx::FileItem(path), error);
        ASSERT_FALSE(trashed.isNull()) << error.toStdString();
        EXPECT_EQ(trashed.nativePath(), trash + '/' + name);
        EXPECT_FALSE(QFileInfo::exists(path));

        // A second item of that name gets a name of its own; the first stays.
        writeOperationsFile(path, "second");
        const kx::FileItem again = moveToTrash(kx::FileItem(path), error);
        ASSERT_FALSE(again.isNull()) << error.toStdString();
        EXPECT_EQ(again.parent().nativePath(), trash);
        EXPECT_NE(again.name(), name);
        QFile first(trashed.nativePath()), second(again.nativePath());
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "first");
        EXPECT_EQ(second.readAll(), "second");
    }
    // A folder goes whole; a link comes back as the link, not its target.
    const QString folder = sandbox().path("Folder.app");
    makeFolder(folder);
    ASSERT_TRUE(QFile::link(folder, sandbox().path("alias")));
    QString error;
    // The link is trashed while its target is still in place, so a move that followed it would
    // carry off the folder instead.
    const kx::FileItem link = moveToTrash(kx::FileItem(sandbox().path("alias")), error);
    EXPECT_EQ(link.nativePath(), trash + "/alias");
    EXPECT_TRUE(QFileInfo(link.nativePath()).isSymLink());
    const kx::FileItem trashedFolder = moveToTrash(kx::FileItem(folder), error);
    EXPECT_EQ(trashedFolder.nativePath(), trash + "/Folder.app");
    EXPECT_TRUE(QFileInfo::exists(trashedFolder.nativePath() + "/Contents/" + kHostileNames.first()));
    EXPECT_THROW(moveToTrash(kx::FileItem(), error), kx::NilObjectException);
}

// What the Finder does with a script, for the running test. The AppleScript
// layer keeps its handlers for the life of the process, so one is registered
// once and asks whatever the test put here.
using FinderBehaviour = std::function<kx::ns::AppleScript::Outcome(const QString& source)>;
// Returns a reference, so a test installs its behaviour by assigning to the result. The first call
// also registers the handler.
FinderBehaviour& finder()
{
    static FinderBehaviour current;
    // The static initializer runs once, and the handler calls finder() only when a script arrives;
    // calling it during registration would enter the initialization of this static again.
    static const bool registered = [] {
        kx::ns::AppleScript::registerHandler(
            [](const QString& source) -> std::optional<kx::ns::AppleScript::Outcome> {
                // With no behaviour set, or for a script that does not start with a Finder block,
                // the handler declines by returning nullopt.
                if (!finder() || !source.startsWith("Tell Application \"Finder\""))
                    return std::nullopt;
                return finder()(source);
            });
        return true;
    }();
    (void)registered;
    return current;
}

// The platform's Trash refuses a folder that holds the Trash itself; the home
// folder is one, so it sends the request on to the Finder.
class FinderFallback : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        // Scripts go out as ASCII, so the path keeps to it.
        m_home = sandbox().path("home \"quoted\" back\\slash -rf");
        QDir().mkpath(m_home);
        // HOME must change after the base SetUp has made the sandbox, and before moveToTrash looks
        // for the user's Trash.
        sandbox().setEnv("HOME", m_home.toUtf8());
    }
    void TearDown() override
    {
        // A behaviour may hold references to locals of the finished test body, so it is emptied
        // before another script can reach it.
        finder() = {};
        kxtest::SandboxTest::TearDown();
    }
    QString m_home;
};

TEST_F(FinderFallback, TheScriptCarriesThePathAsAStringLiteralAndItsErrorComesBack)
{
    QString source;
    finder() = [&](const QString& script) {
        source = script;
        return kx::ns::AppleScript::Outcome{nullptr, kx::ns::AppleScript::errorInfo(-1728, "Can\u2019t get file.")};
    };
    QString error;
    EXPECT_TRUE(moveToTrash(kx::FileItem(m_home), error).isNull());
    EXPECT_EQ(error, "Can\u2019t get file.");
    EXPECT_TRUE(QFileInfo(m_home).isDir());

    // The script's lines are separated by carriage returns, character 13, not line feeds.
    const QStringList lines = source.split(QChar(13));
    ASSERT_EQ(lines.size(), 8) << source.toStdString();
    EXPECT_EQ(lines[0], "Tell Application \"Finder\"");
    EXPECT_EQ(lines[1], "activate");
    ASSERT_TRUE(lines[2].startsWith("move posix file \""));
    // This is 16, the index of the opening quote. readStringLiteral undoes the escaping and moves
    // the index past the closing quote, so the rest of the line can be checked from there.
    qsizetype at = QStringLiteral("move posix file ").size();
    EXPECT_EQ(kx::ns::AppleScript::readStringLiteral(lines[2], at), m_home);
    EXPECT_EQ(lines[2].mid(at), " to the Trash");
    EXPECT_EQ(lines[3], "End Tell");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(lines[5].startsWith("Tell application \""));
    EXPECT_EQ(lines[6], "activate");
    EXPECT_EQ(lines[7], "End Tell");
}

TEST_F(FinderFallback, AFinderThatLeavesTheItemInPlaceAborts)
{
    // The script reports no error, yet the item is still there: moveToTrash checks the result
    // itself and does not take the Finder's word.
    finder() = [](const QString&) { return kx::ns::AppleScript::Outcome{}; };
    QString error;
    EXPECT_TRUE(moveToTrash(kx::FileItem(m_home), error).isNull());
    EXPECT_EQ(error, "Operation aborted");
    EXPECT_TRUE(QFileInfo(m_home).isDir());
}

TEST_F(FinderFallback, WithoutAFinderTheScriptsFailureIsTheReason)
{
    QString error;
    // No behaviour is set, so the handler, if it is registered at all, declines. The wording then
    // comes from the script layer, and the test asks only for some text.
    EXPECT_TRUE(moveToTrash(kx::FileItem(m_home), error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(m_home).isDir());
}

TEST_F(FileOperations, ZipsByDittoHoldAFolderAsItselfAndAFileByItsName)
{
    const QString parent = sandbox().path("new\nline \"parent\" -x");
    const QString folder = parent + "/My \"App\" \u00FC.app";
    writeOperationsFile(folder + "/Contents/-rf file");
    writeOperationsFile(folder + "/Contents/back\\slash $(x).txt");
    const QString file = parent + "/-n report \u00E9.txt";
    writeOperationsFile(file, "report");

    QString error = "untouched";
    const QString folderZip = parent + "/--keepParent folder.zip";
    ASSERT_TRUE(zipTo(kx::FileItem(folder), kx::FileItem(folderZip), error)) << error.toStdString();
    // Unlike a removal or a copy, a successful zip replaces the error text, here with ditto's
    // empty error output.
    EXPECT_EQ(error, "");
    EXPECT_EQ(zipEntries(folderZip),
              QStringList({"My \"App\" \u00FC.app/", "My \"App\" \u00FC.app/Contents/",
                           "My \"App\" \u00FC.app/Contents/-rf file",
                           "My \"App\" \u00FC.app/Contents/back\\slash $(x).txt"}));

    const QString fileZip = parent + "/-file.zip";
    ASSERT_TRUE(zipTo(kx::FileItem(file), kx::FileItem(fileZip), error, {})) << error.toStdString();
    EXPECT_EQ(zipEntries(fileZip), QStringList({"-n report \u00E9.txt"}));

    // A missing source: ditto's own complaint, and false.
    EXPECT_FALSE(zipTo(kx::FileItem(parent + "/missing"), kx::FileItem(parent + "/m.zip"), error));
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();
    EXPECT_THROW(zipTo(kx::FileItem(), kx::FileItem(fileZip), error), kx::NilObjectException);
}

TEST_F(FileOperations, CopiesByDittoKeepHostileNames)
{
    const QString source = sandbox().path("source -rf");
    for (const QString& name : kHostileNames)
        writeOperationsFile(source + '/' + name, name.toUtf8());
    const QString destination = sandbox().path("new\nline \"copy\" \u00FC");
    QString error = "untouched";
    // The contents land directly in the destination, with no folder named after the source in
    // between, and the missing destination is created.
    ASSERT_TRUE(copyFolderitemTo(kx::FileItem(source), kx::FileItem(destination), {}, error));
    EXPECT_EQ(error, "untouched");
    for (const QString& name : kHostileNames) {
        QFile copy(destination + '/' + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(copy.readAll(), name.toUtf8());
    }
    EXPECT_FALSE(copyFolderitemTo(kx::FileItem(sandbox().path("missing")), kx::FileItem(destination), {}, error));
    EXPECT_TRUE(error.startsWith("ditto: ")) << error.toStdString();
}

// Attributes too large for the file system (kept in the attribute store) come
// along with a copy like any other.
TEST_F(FileOperations, CopiesByDittoCarryLargeAttributes)
{
    const QString source = sandbox().path("Tool.app");
    writeOperationsFile(source + "/Contents/MacOS/run.sh", "#!/bin/sh\n");
    QByteArray value(80000, Qt::Uninitialized);
    // Plain i would repeat after 256 bytes; the shifted part changes that, as at i = 256, where
    // 256 ^ 2 gives the low byte 2 instead of 0. Neighbouring blocks that changed places would
    // therefore show.
    for (int i = 0; i < value.size(); ++i)
        value[i] = char(i ^ (i >> 7));
    ASSERT_TRUE(kx::xattr::set(source + "/Contents/MacOS/run.sh", "com.apple.cs.CodeSignature", value));
    ASSERT_TRUE(kx::xattr::set(source + "/Contents/MacOS/run.sh", "com.apple.cs.CodeDirectory", "cd"));
    const QString destination = sandbox().path("Copy.app");
    QString error;
    ASSERT_TRUE(copyFolderitemTo(kx::FileItem(source), kx::FileItem(destination), {}, error)) << error.toStdString();
    const QString copied = destination + "/Contents/MacOS/run.sh";
    EXPECT_EQ(kx::xattr::get(copied, "com.apple.cs.CodeSignature").value_or("(unreadable)"), value);
    EXPECT_EQ(kx::xattr::get(copied, "com.apple.cs.CodeDirectory").value_or("(unreadable)"), "cd");
    // Hidden entries are listed too: the copy must not leave a side file for the attributes next
    // to run.sh.
    EXPECT_EQ(QDir(destination + "/Contents/MacOS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"run.sh"});
}

// ditto replaced by a recorder: every argument as it arrived, NUL-terminated.
class RecordedDitto : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        m_record = sandbox().path("record");
        sandbox().setEnv("KX_RECORD", m_record.toUtf8());
        // The script writes its own path and its arguments, each followed by a zero byte, which no
        // argument can contain, while a line break can be part of one. It writes to stderr
        // whatever happens and exits with KX_EXIT or 0, so output and exit status can be told
        // apart.
        for (const char* tool : {"/usr/bin/ditto", "/usr/bin/zip"})
            sandbox().replaceTool(tool, "#!/bin/sh\n"
                                        "printf '%s\\0' \"$0\" \"$@\" >> \"$KX_RECORD\"\n"
                                        "echo \"ditto: said no\" >&2\n"
                                        "exit \"${KX_EXIT:-0}\"\n");
    }
    // The runs recorded since the last call: the tool's name, then its arguments.
    QList<QStringList> runs()
    {
        QFile file(m_record);
        QList<QStringList> result;
        // No record file means that no tool has run since the last call.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QStringList parts = QString::fromUtf8(file.readAll()).split(QChar(0));
        for (const QString& part : parts) {
            // A part ending in a tool's path starts a new run. The zero byte after the last
            // argument yields an empty part, which is dropped.
            if (part.endsWith("/usr/bin/ditto") || part.endsWith("/usr/bin/zip"))
                result.append({QFileInfo(part).fileName()});
            else if (!result.isEmpty() && !part.isEmpty())
                result.last().append(part);
        }
        file.remove();
        return result;
    }
    QString m_record;
};

TEST_F(RecordedDitto, ArgumentListsAreExactlyTheOptionsWordsThenThePaths)
{
    const QString folder = sandbox().path("-rf \"folder\"");
    const QString file = sandbox().path("new\nline");
    writeOperationsFile(folder + "/inside");
    writeOperationsFile(file);
    const QString destination = sandbox().path("--norsrc");
    QString error;

    ASSERT_TRUE(copyFolderitemTo(kx::FileItem(folder), kx::FileItem(destination), {}, error));
    // The option text is cut at spaces into separate arguments, which come before the paths.
    ASSERT_TRUE(copyFolderitemTo(kx::FileItem(folder), kx::FileItem(destination), "  --norsrc --noacl ", error));
    ASSERT_TRUE(zipTo(kx::FileItem(folder), kx::FileItem(destination), error));
    // The tool wrote to stderr but exited with 0: the text is passed on, and the call still counts
    // as a success.
    EXPECT_EQ(error, "ditto: said no\n");
    ASSERT_TRUE(zipTo(kx::FileItem(file), kx::FileItem(destination), error));
    // --keepParent goes along for the folder and not for the file; the paths arrive whole, with
    // quotes and line breaks unchanged.
    EXPECT_EQ(runs(), QList<QStringList>({
                          {"ditto", folder, destination},
                          {"ditto", "--norsrc", "--noacl", folder, destination},
                          {"ditto", "-ck", "--sequesterRsrc", "--keepParent", folder, destination},
                          {"ditto", "-ck", "--sequesterRsrc", file, destination},
                      }));

    sandbox().setEnv("KX_EXIT", "1");
    error = "untouched";
    EXPECT_FALSE(copyFolderitemTo(kx::FileItem(folder), kx::FileItem(destination), {}, error));
    EXPECT_EQ(error, "ditto: said no\n");
    error.clear();
    EXPECT_FALSE(zipTo(kx::FileItem(folder), kx::FileItem(destination), error));
    EXPECT_EQ(error, "ditto: said no\n");
}

TEST_F(RecordedDitto, APasswordIsRefusedWithoutRunningAnything)
{
    const QString file = sandbox().path("secret.txt");
    writeOperationsFile(file);
    // A password of one space is refused too; it is not trimmed to nothing and ignored.
    for (const QString& password : {QStringLiteral("p\u00E4ss \"$(word)\""), QStringLiteral(" ")}) {
        QString error;
        EXPECT_FALSE(zipTo(kx::FileItem(file), kx::FileItem(sandbox().path("s.zip")), error, password));
        EXPECT_EQ(error, "Password-protected zip archives are not supported");
    }
    EXPECT_TRUE(runs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("s.zip")));
}

TEST_F(FileOperations, TheVolumeOfAnItemHoldsIt)
{
    QString error;
    EXPECT_EQ(volume(kx::FileItem("/"), error).nativePath(), "/");
    const QString file = sandbox().path("on a volume");
    writeOperationsFile(file);
    const kx::FileItem root = volume(kx::FileItem(file), error);
    ASSERT_FALSE(root.isNull()) << error.toStdString();
    // Which file system holds the sandbox depends on the machine, so either "/" or a leading part
    // of the real path will do. The added slash keeps /mnt/a from matching /mnt/ab.
    EXPECT_TRUE(root.nativePath() == "/" || QFileInfo(file).canonicalFilePath().startsWith(root.nativePath() + '/'))
        << root.nativePath().toStdString();

    EXPECT_TRUE(volume(kx::FileItem(sandbox().path("gone")), error).isNull());
    EXPECT_EQ(error, QStringLiteral("The file \u201Cgone\u201D couldn\u2019t be opened because there is no such file."));
    EXPECT_THROW(volume(kx::FileItem(), error), kx::NilObjectException);
}

} // namespace
} // namespace Tarnkit

#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/BeneathRoot.h"
#include "platform/tools/archive/ExtractionJournal.h"
#include "platform/system/RecordSeal.h"

#include "tests/platform/tools/ToolTest.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kx::archive::StagedExtraction;

class StagedExtractionTest : public kxtest::ToolTest {
protected:
    // The modes of what is made follow the umask: the same one on every machine.
    void SetUp() override
    {
        ToolTest::SetUp();
        m_umask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        ToolTest::TearDown();
    }
    mode_t m_umask = 022;

    static mode_t modeOf(const QString& path)
    {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status.st_mode & 07777;
    }
    // The private folder a stage made in `destination`.
    static QString privateFolderIn(const QString& destination)
    {
        const QStringList found = QDir(destination).entryList({".unpacking-*"}, QDir::Dirs | QDir::Hidden);
        EXPECT_EQ(found.size(), 1) << found.join(' ').toStdString();
        return found.isEmpty() ? QString() : destination + "/" + found.first();
    }

    static QStringList topOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void write(StagedExtraction& stage, const QString& name, const QByteArray& bytes)
    {
        auto file = stage.createFile(name, 0644);
        ASSERT_TRUE(file) << file.error().reason.toStdString();
        (*file)->write(bytes);
        (*file)->close();
    }
};

// The commit is all or nothing for any user: a step that fails part-way (a
// folder the user may not write into, one they may not search) leaves the
// destination as it was, the files replaced first and a read-only folder the
// archive made and moved in included. A folder the destination had keeps its
// own mode whatever the archive says. (Folder modes are set last and only on
// folders the commit made, which are the user's own, so no row reaches a mode
// step that fails.) Root may write and search any folder, so there every row
// goes in; the test runs again as nobody.
TEST_F(StagedExtractionTest, ACommitThatFailsPartWayLeavesTheDestinationAsItWas)
{
    struct Row {
        const char* folder;
        mode_t mode;
        QString entry;
        StagedExtraction::Existing existing;
        QString refused;
    };
    const QList<Row> rows = {
        {"ro", 0555, "ro/new.txt", StagedExtraction::Existing::Replace, "ro/new.txt: Permission denied"},
        {"locked", 0000, "locked/inner/new.txt", StagedExtraction::Existing::Replace,
         "locked/inner/new.txt: locked: Permission denied"},
        {"ro", 0555, "ro/new.txt", StagedExtraction::Existing::Refuse, "aaa.txt: File exists"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        const QString destination = sandbox().path(QStringLiteral("dest%1").arg(n++));
        writeFile(QDir(sandbox().path("")).relativeFilePath(destination) + "/aaa.txt", "OLD");
        writeFile(QDir(sandbox().path("")).relativeFilePath(destination) + "/mine/keep.txt", "keep");
        const QString folder = destination + "/" + row.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), row.mode), 0);
        const bool mayWrite = ::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) == 0;
        const QMap<QString, QString> before = kxtest::describeTree(destination);
        {
            auto stage = StagedExtraction::begin(destination);
            ASSERT_TRUE(stage) << stage.error().reason.toStdString();
            write(*stage, "aaa.txt", "NEW");
            // A folder the destination has, whose mode the archive would change.
            ASSERT_TRUE(stage->makeFolder("mine", 0700, 1500000000));
            // A read-only folder the archive makes, moved in before the failing step.
            ASSERT_TRUE(stage->makeFolder("made", 0555, 1500000000));
            write(*stage, "made/inside.txt", "inside");
            write(*stage, row.entry, "new");
            const auto committed = stage->commit(row.existing);
            if (mayWrite && row.existing == StagedExtraction::Existing::Replace) {
                EXPECT_TRUE(committed) << committed.error().reason.toStdString();
                EXPECT_EQ(readFile(destination + "/aaa.txt"), "NEW");
                EXPECT_EQ(readFile(destination + "/" + row.entry), "new");
                struct stat mine {};
                ASSERT_EQ(::stat(QFile::encodeName(destination + "/mine").constData(), &mine), 0);
                EXPECT_EQ(mine.st_mode & 07777, 0755u) << "a folder that was there keeps its mode";
                struct stat made {};
                ASSERT_EQ(::stat(QFile::encodeName(destination + "/made").constData(), &made), 0);
                EXPECT_EQ(made.st_mode & 07777, 0555u) << "a folder the archive made takes its mode";
                EXPECT_EQ(readFile(destination + "/made/inside.txt"), "inside");
                ::chmod(QFile::encodeName(destination + "/made").constData(), 0755);
            } else {
                ASSERT_FALSE(committed);
                EXPECT_EQ(committed.error().entry + ": " + committed.error().reason, row.refused);
            }
            EXPECT_TRUE(stage->discard());
        }
        if (!mayWrite || row.existing == StagedExtraction::Existing::Refuse) {
            EXPECT_EQ(readFile(destination + "/aaa.txt"), "OLD");
            EXPECT_EQ(kxtest::describeTree(destination), before);
        }
        QStringList expected = {"aaa.txt", row.folder, "mine"};
        if (mayWrite && row.existing == StagedExtraction::Existing::Replace)
            expected << "made";
        expected.sort();
        EXPECT_EQ(topOf(destination), expected) << "no private folder is left";
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    kxtest::ranAgainAsNobody();
}

// A commit walks the destination down and up one folder at a time: into a
// folder 1,500 deep that the first commit made, back up, and into the next
// folder at the top, which it finds again (a wrong way back would take it for
// a new name). The destination's folders are merged into and its files
// replaced, with 64 descriptors to spend.
TEST_F(StagedExtractionTest, ACommitMergesIntoDeepFoldersItWalksDownAndUp)
{
    const QString deep = QString("a/").repeated(1500);
    const QString destination = sandbox().path("dest");
    QDir().mkpath(destination);
    const QStringList names = {deep + "f", deep + "b/g", "b/x", "c"};
    for (const QByteArray& pass : {QByteArray("first"), QByteArray("second")}) {
        auto stage = StagedExtraction::begin(destination);
        ASSERT_TRUE(stage);
        for (const QString& name : names)
            write(*stage, name, pass);
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit few = before;
        few.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        const auto committed = stage->commit(StagedExtraction::Existing::Replace);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        ASSERT_TRUE(committed) << committed.error().entry.right(40).toStdString() << ": "
                               << committed.error().reason.right(200).toStdString();
    }
    for (const QString& name : names)
        EXPECT_EQ(readFile(destination + "/" + name), "second") << name.right(20).toStdString();
    EXPECT_EQ(topOf(destination), QStringList({"a", "b", "c"}));
}

// Without a key to seal its record (here one others may read), a run keeps
// no journal: a kill mid-commit would leave what an entry replaced hidden in
// its private folder with nothing to put it back by. Such a run adds new
// items, but replaces nothing that stands, and says why.
TEST_F(StagedExtractionTest, WithoutARecordNothingThatStandsIsReplaced)
{
    const QString key = qEnvironmentVariable("HOME") + "/Library/Caches/RunRecords/seal-key";
    ASSERT_TRUE(kx::system::RecordSeal::open());
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
    const QString destination = sandbox().path("dest");
    QDir().mkpath(destination);
    writeFile("dest/thesis.txt", "four years of work");
    {
        auto stage = StagedExtraction::begin(destination);
        ASSERT_TRUE(stage);
        write(*stage, "new.txt", "new");
        ASSERT_TRUE(stage->commit(StagedExtraction::Existing::Replace));
    }
    EXPECT_EQ(readFile(destination + "/new.txt"), "new");
    auto stage = StagedExtraction::begin(destination);
    ASSERT_TRUE(stage);
    write(*stage, "thesis.txt", "from the archive");
    const auto committed = stage->commit(StagedExtraction::Existing::Replace);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().entry, "thesis.txt");
    EXPECT_TRUE(committed.error().reason.startsWith("it would replace what stands there, and no record of the run could be kept"))
        << committed.error().reason.toStdString();
    EXPECT_TRUE(stage->discard());
    EXPECT_EQ(readFile(destination + "/thesis.txt"), "four years of work");
    EXPECT_EQ(topOf(destination), QStringList({"new.txt", "thesis.txt"}));
}

// In a destination others may write into without the sticky bit, another
// user can rename the private folder away and put a folder of their own at
// its name. The commit refuses, nothing of the destination moves into their
// folder and nothing of theirs comes in; the real private folder is removed
// where it was moved to, or, moved where it cannot be removed, emptied and
// named. As root and as an ordinary user.
TEST_F(StagedExtractionTest, APrivateFolderSwappedForAnotherIsRefusedAndNothingMoves)
{
    const QString destination = sandbox().path("shared");
    ASSERT_TRUE(QDir().mkpath(destination + "/private"));
    ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(destination + "/private").constData(), 0700), 0);
    writeFile("shared/private/app.txt", "MINE");
    const QMap<QString, QString> before = kxtest::describeTree(destination + "/private");
    {
        auto stage = StagedExtraction::begin(destination);
        ASSERT_TRUE(stage) << stage.error().reason.toStdString();
        write(*stage, "private/big.bin", QByteArray(4096, 'b'));
        write(*stage, "private/app.txt", "FROM THE ARCHIVE");
        const QString held = privateFolderIn(destination);
        ASSERT_TRUE(QDir().rename(held, destination + "/moved-away"));
        ASSERT_TRUE(QDir().mkpath(held + "/entries/private"));
        writeFile(QDir(sandbox().path("")).relativeFilePath(held) + "/entries/private/app.txt", "PLANTED");
        const QMap<QString, QString> planted = kxtest::describeTree(held);

        const auto committed = stage->commit(StagedExtraction::Existing::Replace);
        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.error().entry, held);
        EXPECT_EQ(committed.error().reason, "the private folder was moved or replaced while the archive was unpacked");
        EXPECT_EQ(kxtest::describeTree(destination + "/private"), before);
        EXPECT_TRUE(stage->discard());
        EXPECT_EQ(kxtest::describeTree(held), planted) << "the other folder is neither used nor removed";
        QDir(held).removeRecursively();
    }
    EXPECT_EQ(topOf(destination), QStringList{"private"}) << "the real private folder went where it was moved";
    EXPECT_EQ(readFile(destination + "/private/app.txt"), "MINE");

    // A stage that is only discarded empties its own folder, not one at its name.
    {
        auto stage = StagedExtraction::begin(destination);
        ASSERT_TRUE(stage);
        write(*stage, "private/app.txt", "x");
        const QString held = privateFolderIn(destination);
        ASSERT_TRUE(QDir().rename(held, destination + "/moved-away"));
        ASSERT_TRUE(QDir().mkpath(held + "/theirs"));
        EXPECT_TRUE(stage->discard());
        EXPECT_TRUE(QFileInfo(held + "/theirs").isDir());
        QDir(held).removeRecursively();
    }
    EXPECT_EQ(topOf(destination), QStringList{"private"});

    // One taken into a folder of the other user's, under a name of theirs,
    // cannot be removed there: it is emptied, token and all, and said so.
    {
        auto stage = StagedExtraction::begin(destination);
        ASSERT_TRUE(stage);
        write(*stage, "private/app.txt", "x");
        const QString held = privateFolderIn(destination);
        ASSERT_TRUE(QDir().mkpath(destination + "/theirs"));
        const QString taken = destination + "/theirs/taken-0001";
        ASSERT_TRUE(QDir().rename(held, taken));
        EXPECT_TRUE(stage->discard());
        EXPECT_EQ(stage->notes(), QStringList{held + ": the private folder was moved to " + taken
                                              + " by someone else while the archive was unpacked; it is left there, empty"});
        EXPECT_EQ(topOf(taken), QStringList());
        QDir(destination + "/theirs").removeRecursively();
    }
    EXPECT_EQ(readFile(destination + "/private/app.txt"), "MINE");
    kxtest::ranAgainAsNobody();
}

// What is made gets its stored mode less the umask, and a folder that was
// there keeps its own: an archive's "bin/" of mode 0777 leaves a private
// bin/ private. Kept exactly when the caller asks.
TEST_F(StagedExtractionTest, ModesAreTheStoredOnesLessTheUmaskAndNeverWidenAFolderThatWasThere)
{
    for (const auto modes : {StagedExtraction::Modes::LessUmask, StagedExtraction::Modes::AsStored}) {
        const bool less = modes == StagedExtraction::Modes::LessUmask;
        SCOPED_TRACE(less ? "less the umask" : "as stored");
        const QString home = sandbox().path(less ? "home-less" : "home-stored");
        ASSERT_TRUE(QDir().mkpath(home + "/bin"));
        ASSERT_EQ(::chmod(QFile::encodeName(home + "/bin").constData(), 0700), 0);
        auto stage = StagedExtraction::begin(home, modes);
        ASSERT_TRUE(stage);
        ASSERT_TRUE(stage->makeFolder("bin", 0777, 1500000000));
        auto tool = stage->createFile("bin/tool", 0777);
        ASSERT_TRUE(tool);
        (*tool)->close();
        ASSERT_TRUE(stage->makeFolder("new", 0777, 1500000000));
        auto file = stage->createFile("new/file", 0666);
        ASSERT_TRUE(file);
        (*file)->close();
        ASSERT_TRUE(stage->commit(StagedExtraction::Existing::Replace));
        EXPECT_EQ(modeOf(home + "/bin"), 0700u);
        EXPECT_EQ(modeOf(home + "/bin/tool"), less ? 0755u : 0777u);
        EXPECT_EQ(modeOf(home + "/new"), less ? 0755u : 0777u);
        EXPECT_EQ(modeOf(home + "/new/file"), less ? 0644u : 0666u);
    }
}

// Run by the test below with renames that kill it: stages new a.txt and
// b.txt and a folder "fresh" into KXTEST_STAGING_DESTINATION and commits.
TEST(StagedExtractionChild, DISABLED_CommitsUntilKilled)
{
    auto stage = StagedExtraction::begin(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    ASSERT_TRUE(stage);
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("fresh/f.txt")}) {
        auto file = stage->createFile(name, 0644);
        ASSERT_TRUE(file);
        (*file)->write("NEW " + name.toUtf8());
    }
    ASSERT_TRUE(stage->commit(StagedExtraction::Existing::Replace));
}

// Run by the test below with renames that kill it: replaces the files
// f000… of KXTEST_STAGING_DESTINATION, KXTEST_MANY of them, and adds a
// folder "zz" last, and commits.
TEST(StagedExtractionChild, DISABLED_ReplacesManyUntilKilled)
{
    auto stage = StagedExtraction::begin(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    ASSERT_TRUE(stage);
    const int many = qEnvironmentVariableIntValue("KXTEST_MANY");
    for (int i = 0; i < many; ++i) {
        auto file = stage->createFile(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')), 0644);
        ASSERT_TRUE(file);
        (*file)->write("NEW");
    }
    auto last = stage->createFile(QStringLiteral("zz/last"), 0644);
    ASSERT_TRUE(last);
    ASSERT_TRUE(stage->commit(StagedExtraction::Existing::Replace));
}

// A run killed at a rename of its commit leaves its private folder and its
// journal (kept in the user's own caches). The next extraction into the
// destination puts back what the dead run set aside and takes out again what
// it moved in and nobody changed since, keeping that in the dead run's folder
// and saying where; then it no longer takes that folder for a dead run's. A
// live run's folder and a folder of the private form that no run of this
// user's recorded are left alone. The kill comes before each rename of the
// commit in turn. As root and as an ordinary user.
TEST_F(StagedExtractionTest, TheNextExtractionUndoesWhatAKilledCommitDid)
{
    // The commit's renames: a.txt aside ("0") and in, b.txt aside ("1") and in, "fresh" in.
    const QStringList killedAt = {"0", "a.txt", "1", "b.txt", "fresh"};
    for (const QString& at : killedAt) {
        SCOPED_TRACE(at.toStdString());
        const QString destination = sandbox().path("dest-" + at);
        const QString relative = QDir(sandbox().path("")).relativeFilePath(destination);
        writeFile(relative + "/a.txt", "OLD A");
        writeFile(relative + "/b.txt", "OLD B");
        writeFile(relative + "/keep/k.txt", "k");
        const QMap<QString, QString> before = kxtest::describeTree(destination);

        kxtest::RunOptions options;
        options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_RENAMES=" + at,
                               "KXTEST_STAGING_DESTINATION=" + destination};
        const auto dead = kxtest::runProgram(QCoreApplication::applicationFilePath(),
                                             {"--gtest_also_run_disabled_tests",
                                              "--gtest_filter=StagedExtractionChild.DISABLED_CommitsUntilKilled"},
                                             options);
        ASSERT_TRUE(dead.crashed) << dead;
        const QString deadFolder = privateFolderIn(destination);

        // Another form, and one of the private form no run recorded.
        ASSERT_TRUE(QDir().mkpath(destination + "/.unpacking-other"));
        ASSERT_TRUE(QDir().mkpath(destination + "/.unpacking-Hand01"));
        ASSERT_EQ(::chmod(QFile::encodeName(destination + "/.unpacking-Hand01").constData(), 0700), 0);

        auto live = StagedExtraction::begin(destination);
        ASSERT_TRUE(live);
        EXPECT_EQ(readFile(destination + "/a.txt"), "OLD A");
        EXPECT_EQ(readFile(destination + "/b.txt"), "OLD B");
        EXPECT_FALSE(QFileInfo::exists(destination + "/fresh"));
        QStringList takenOut;
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
            if (QFileInfo::exists(deadFolder + "/taken-out/" + name)) {
                EXPECT_EQ(readFile(deadFolder + "/taken-out/" + name), "NEW " + name.toUtf8());
                takenOut.prepend(destination + "/" + name + ": taken out again, as an interrupted extraction moved it in; "
                                 "kept in " + deadFolder + "/taken-out/" + name);
            }
        }
        EXPECT_EQ(live->notes(), takenOut);
        EXPECT_EQ(takenOut.size(), killedAt.indexOf(at) / 2);

        auto next = StagedExtraction::begin(destination);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->notes(), QStringList()) << "the dead run's folder is dealt with once";
        const QStringList privateFolders = QDir(destination).entryList({".unpacking-*"}, QDir::Dirs | QDir::Hidden);
        EXPECT_EQ(privateFolders.size(), takenOut.isEmpty() ? 4 : 5)
            << "the live one, the new one, the other two and the one that keeps what was taken out";
        EXPECT_TRUE(live->discard());
        EXPECT_TRUE(next->discard());
        QDir(destination + "/.unpacking-other").removeRecursively();
        QDir(destination + "/.unpacking-Hand01").removeRecursively();
        QDir(deadFolder).removeRecursively();
        EXPECT_EQ(kxtest::describeTree(destination), before);
    }
    kxtest::ranAgainAsNobody();
}

// What a killed commit set aside goes back only to a free name: when the user
// put a new a.txt where the run had set the old one aside, the next
// extraction leaves the new one, keeps the old one in the dead run's folder
// under replaced/, with a list of which name each kept item had, and says
// where; the dead run's record is dealt with once. As root and as an
// ordinary user.
TEST_F(StagedExtractionTest, WhatAKilledCommitSetAsideIsKeptWhenItsNameIsTaken)
{
    const QString destination = sandbox().path("dest");
    const QString relative = QDir(sandbox().path("")).relativeFilePath(destination);
    writeFile(relative + "/a.txt", "OLD A");
    writeFile(relative + "/b.txt", "OLD B");
    kxtest::RunOptions options;
    options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_RENAMES=a.txt",
                           "KXTEST_STAGING_DESTINATION=" + destination};
    const auto dead = kxtest::runProgram(QCoreApplication::applicationFilePath(),
                                         {"--gtest_also_run_disabled_tests",
                                          "--gtest_filter=StagedExtractionChild.DISABLED_CommitsUntilKilled"},
                                         options);
    ASSERT_TRUE(dead.crashed) << dead;
    const QString deadFolder = privateFolderIn(destination);
    ASSERT_FALSE(QFileInfo::exists(destination + "/a.txt")) << "killed after a.txt was set aside";
    writeFile(relative + "/a.txt", "THE USER'S NEW A");

    auto next = StagedExtraction::begin(destination);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->notes(), QStringList(destination + "/a.txt: what an interrupted extraction replaced here cannot be "
                                                        "put back, its name being taken; kept in " + deadFolder + "/replaced/0"));
    EXPECT_EQ(readFile(destination + "/a.txt"), "THE USER'S NEW A");
    EXPECT_EQ(readFile(destination + "/b.txt"), "OLD B");
    EXPECT_EQ(readFile(deadFolder + "/replaced/0"), "OLD A");
    EXPECT_EQ(readFile(deadFolder + "/replaced/names.txt"), "0\ta.txt\n");
    EXPECT_EQ(topOf(deadFolder + "/replaced"), QStringList({"0", "names.txt"}));
    EXPECT_TRUE(next->discard());

    auto after = StagedExtraction::begin(destination);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->notes(), QStringList()) << "the dead run's folder is dealt with once";
    EXPECT_EQ(readFile(deadFolder + "/replaced/0"), "OLD A");
    EXPECT_TRUE(after->discard());
    kxtest::ranAgainAsNobody();
}

// A destination of a.txt, b.txt and keep/k.txt, and a run of the child
// above into it killed with `kill` (KXTEST_KILL_RENAMES and the like): the
// dead run's private folder, and the destination as it was before.
class RecoveryTest : public StagedExtractionTest {
protected:
    QString records() const { return qEnvironmentVariable("HOME") + "/Library/Caches/RunRecords/extractions"; }
    // The runs' records there, named by their tokens.
    QStringList recordNames() const
    {
        QStringList names = QDir(records()).entryList(QDir::Files);
        names.removeIf([](const QString& name) { return name.size() != 32; });
        return names;
    }
    // The one record of a dead run there.
    QString recordFile() const
    {
        const QStringList names = recordNames();
        EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
        return names.isEmpty() ? QString() : records() + "/" + names.first();
    }
    void killedRun(const QString& destination, const QString& kill, QString& deadFolder,
                   QMap<QString, QString>& before)
    {
        const QString relative = QDir(sandbox().path("")).relativeFilePath(destination);
        writeFile(relative + "/a.txt", "OLD A");
        writeFile(relative + "/b.txt", "OLD B");
        writeFile(relative + "/keep/k.txt", "k");
        before = kxtest::describeTree(destination);
        kxtest::RunOptions options;
        options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, kill, "KXTEST_STAGING_DESTINATION=" + destination};
        const auto dead = kxtest::runProgram(QCoreApplication::applicationFilePath(),
                                             {"--gtest_also_run_disabled_tests",
                                              "--gtest_filter=StagedExtractionChild.DISABLED_CommitsUntilKilled"},
                                             options);
        ASSERT_TRUE(dead.crashed) << dead;
        deadFolder = privateFolderIn(destination);
    }
    static QByteArray changeTime(const QString& path)
    {
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        return QByteArray::number(qint64(status.st_ctim.tv_sec)) + "." + QByteArray::number(qint64(status.st_ctim.tv_nsec)).rightJustified(9, '0');
    }
    // Until a change made now gets a later change time than `path` has: the
    // file system's clock may move in coarse steps.
    void waitForTheClockToPass(const QString& path)
    {
        const QString probe = writeFile("clock-probe", "p");
        const QByteArray than = changeTime(path);
        for (int mode = 0; changeTime(probe) <= than; mode ^= 1)
            ASSERT_EQ(::chmod(QFile::encodeName(probe).constData(), mode ? 0600 : 0644), 0);
    }
};

// What recovery cannot prove its dead run left, or what changed since, it
// leaves where it is and names in one line: the private folder's token
// changed, the folder at the recorded name another one (a copy of it), an
// item the run never put in it, a file moved in and then edited to the same
// size (only its change time tells), the record changed (its seal fails),
// and a record folder open to others or (as root) another user's. The kill
// comes before "fresh" moves in: a.txt and b.txt are the run's, moved in.
// As root and as an ordinary user.
TEST_F(RecoveryTest, RecoveryActsOnlyOnWhatItCanProveItsRunLeft)
{
    struct Row {
        const char* what;
        std::function<void(const QString& destination, const QString& deadFolder)> change;
        std::function<QString(const QString& destination, const QString& deadFolder)> note;
        bool rootOnly = false;
    };
    const QList<Row> rows = {
        {"the token changed",
         [](const QString&, const QString& dead) {
             QFile token(dead + "/token");
             ASSERT_TRUE(token.open(QIODevice::WriteOnly | QIODevice::Truncate));
             token.write(QByteArray(32, 'f'));
         },
         [](const QString& destination, const QString& dead) {
             return destination + "/" + QFileInfo(dead).fileName() + ": it does not hold the run's token; left as it is";
         }},
        {"another folder at its name",
         [](const QString& destination, const QString& dead) {
             ASSERT_TRUE(QDir().rename(dead, destination + "/moved"));
             ASSERT_TRUE(kxtest::runProgram("cp", {"-a", destination + "/moved", dead}).ok());
             ASSERT_TRUE(QDir(destination + "/moved").removeRecursively());
         },
         [](const QString& destination, const QString& dead) {
             return destination + "/" + QFileInfo(dead).fileName() + ": it is not the folder the run made; left as it is";
         }},
        {"an item the run did not put there",
         [this](const QString&, const QString& dead) {
             writeFile(QDir(sandbox().path("")).relativeFilePath(dead) + "/extra.txt", "x");
         },
         [](const QString& destination, const QString& dead) {
             return destination + "/" + QFileInfo(dead).fileName()
                 + ": it holds extra.txt, which the run did not put there; left as it is";
         }},
        {"a file moved in edited to the same size",
         [this](const QString& destination, const QString&) {
             ASSERT_NO_FATAL_FAILURE(waitForTheClockToPass(destination + "/a.txt"));
             QFile file(destination + "/a.txt");
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write("EDITED!!!");
         },
         [](const QString& destination, const QString&) {
             return destination + "/a.txt: left as it is: it changed after an interrupted extraction moved it in";
         }},
        {"the record changed",
         [this](const QString&, const QString&) {
             QFile record(recordFile());
             ASSERT_TRUE(record.open(QIODevice::ReadWrite));
             QByteArray bytes = record.readAll();
             const qsizetype second = bytes.indexOf('\n') + 1;
             bytes[second + 1] = bytes[second + 1] == 'x' ? 'y' : 'x';
             record.seek(0);
             record.write(bytes);
         },
         [this](const QString&, const QString&) {
             return recordFile() + ": its seal does not hold: no run of this user's wrote it as it stands; left as it is";
         }},
        {"the record folder open to others",
         [this](const QString&, const QString&) { ASSERT_EQ(::chmod(QFile::encodeName(records()).constData(), 0755), 0); },
         [this](const QString&, const QString&) {
             return records() + ": a folder on its way is a link, another user's, or open to others; what interrupted "
                                "runs left is not looked at";
         }},
        {"the record folder another user's",
         [this](const QString&, const QString&) { ASSERT_EQ(::chown(QFile::encodeName(records()).constData(), 65534, 65534), 0); },
         [this](const QString&, const QString&) {
             return records() + ": a folder on its way is a link, another user's, or open to others; what interrupted "
                                "runs left is not looked at";
         },
         true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.rootOnly && ::geteuid() != 0)
            continue;
        const QString destination = sandbox().path(QStringLiteral("dest%1").arg(n++));
        QString deadFolder;
        QMap<QString, QString> before;
        ASSERT_NO_FATAL_FAILURE(killedRun(destination, "KXTEST_KILL_RENAMES=fresh", deadFolder, before));
        ASSERT_EQ(readFile(destination + "/a.txt"), "NEW a.txt");
        const QString record = recordFile();
        ASSERT_NO_FATAL_FAILURE(row.change(destination, deadFolder));
        const QString note = row.note(destination, deadFolder);
        const QByteArray a = readFile(destination + "/a.txt");
        {
            auto next = StagedExtraction::begin(destination);
            ASSERT_TRUE(next);
            EXPECT_TRUE(next->notes().contains(note)) << next->notes().join('\n').toStdString();
            EXPECT_EQ(readFile(destination + "/a.txt"), a) << "a.txt was taken out";
            EXPECT_FALSE(QFileInfo::exists(deadFolder + "/taken-out/a.txt"));
            EXPECT_EQ(readFile(deadFolder + "/replaced/0"), "OLD A") << "what the run replaced stays where it was";
        }
        // Cleared for the next row: the record folder as it was, no record.
        ::chown(QFile::encodeName(records()).constData(), ::geteuid(), ::getegid());
        ::chmod(QFile::encodeName(records()).constData(), 0700);
        QFile::remove(record);
        ASSERT_TRUE(QDir(deadFolder).removeRecursively());
    }
    kxtest::ranAgainAsNobody();
}

// A run killed after its record's first line but before its token is in its
// folder (a kill at the token's making, or at its write, before it or half
// way through) leaves a folder the next extraction still knows as that
// run's, and removes: nothing stays for good. One killed once its commit had
// ended (at the token's removal, which comes last) had nothing left to undo:
// the next run takes nothing out and removes what is left of its folder. As
// root and as an ordinary user.
TEST_F(RecoveryTest, ARunKilledBeforeItsTokenOrAfterItsCommitEndedLeavesNothingBehind)
{
    struct Row {
        const char* kill;
        QByteArray a; // a.txt after the kill and the next run
    };
    const Row rows[] = {{"KXTEST_KILL_CREATES=token", "OLD A"},
                        {"KXTEST_KILL_WRITES=token", "OLD A"},
                        {"KXTEST_CUT_WRITES=token", "OLD A"},
                        {"KXTEST_KILL_UNLINKS=token", "NEW a.txt"}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kill);
        const QString destination = sandbox().path(QStringLiteral("dest%1").arg(n++));
        QString deadFolder;
        QMap<QString, QString> before;
        ASSERT_NO_FATAL_FAILURE(killedRun(destination, row.kill, deadFolder, before));
        ASSERT_FALSE(deadFolder.isEmpty());
        EXPECT_EQ(readFile(destination + "/a.txt"), row.a);
        {
            auto next = StagedExtraction::begin(destination);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->notes(), QStringList());
            EXPECT_FALSE(QFileInfo::exists(deadFolder)) << "the dead run's folder stayed";
            EXPECT_EQ(readFile(destination + "/a.txt"), row.a);
            EXPECT_EQ(readFile(destination + "/b.txt"), row.a == "OLD A" ? "OLD B" : "NEW b.txt");
        }
        EXPECT_EQ(recordNames(), QStringList()) << "the dead run's record stayed";
        if (row.a == "OLD A") {
            EXPECT_EQ(kxtest::describeTree(destination), before);
        }
    }
    kxtest::ranAgainAsNobody();
}

// A commit killed among hundreds of files it replaced, whose new files the
// user then changed: the next extraction can put none of the old ones back
// and takes none of the new ones out, and says so in one line for each,
// with the count, the first few names and where the old ones are kept,
// rather than one line per file. Untouched, the new files are all taken out
// again, said in one line too. Three files or fewer are still named one
// line each (above).
TEST_F(RecoveryTest, ManyItemsARecoveryCannotPutBackAreSaidInOneLine)
{
    constexpr int kMany = 700;
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed" : "untouched");
        const QString destination = sandbox().path(changed ? "changed" : "untouched");
        ASSERT_TRUE(QDir().mkpath(destination));
        for (int i = 0; i < kMany; ++i) {
            QFile file(destination + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("OLD");
        }
        kxtest::RunOptions options;
        options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_KILL_RENAMES=zz",
                               "KXTEST_STAGING_DESTINATION=" + destination, QStringLiteral("KXTEST_MANY=%1").arg(kMany)};
        const auto dead = kxtest::runProgram(QCoreApplication::applicationFilePath(),
                                             {"--gtest_also_run_disabled_tests",
                                              "--gtest_filter=StagedExtractionChild.DISABLED_ReplacesManyUntilKilled"},
                                             options);
        ASSERT_TRUE(dead.crashed) << dead;
        const QString deadFolder = privateFolderIn(destination);
        ASSERT_EQ(readFile(destination + "/f000"), "NEW");
        if (changed) {
            for (int i = 0; i < kMany; ++i) {
                QFile file(destination + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("THE USER'S");
            }
        }
        auto next = StagedExtraction::begin(destination);
        ASSERT_TRUE(next);
        const QStringList expected = changed
            ? QStringList{destination + ": 700 items an interrupted extraction moved in are left as they are: they changed "
                                        "since (f699, f698, f697, …)",
                          destination + ": what an interrupted extraction replaced here cannot be put back for 700 items, "
                                        "their names being taken (f699, f698, f697, …); kept in " + deadFolder
                              + "/replaced, their names in " + deadFolder + "/replaced/names.txt"}
            : QStringList{destination + ": 700 items an interrupted extraction moved in are taken out again (f699, f698, "
                                        "f697, …); kept in " + deadFolder + "/taken-out"};
        EXPECT_EQ(next->notes(), expected);
        EXPECT_EQ(readFile(destination + "/f123"), changed ? "THE USER'S" : "OLD");
        if (changed) {
            EXPECT_EQ(readFile(deadFolder + "/replaced/123"), "OLD");
            EXPECT_EQ(QDir(deadFolder + "/replaced").entryList(QDir::Files).size(), kMany + 1) << "and names.txt";
        } else {
            EXPECT_EQ(readFile(deadFolder + "/taken-out/f123"), "NEW");
        }
        EXPECT_TRUE(next->discard());
    }
}

// A run killed at its record's first line (before the write, or half way
// through it) leaves a record that names nothing whole and a folder holding
// only its empty entries folder. That folder harms nothing when removed: the
// next extraction into its destination removes it with the record and says
// so in one line. One into another destination leaves both: of a record cut
// short it knows the destination from what the cut line began to say and
// says nothing, of an empty one it says what it is; and a folder the user
// put a file in since is not such a run's, so the record stays, named for
// what it is. As root and as an ordinary user.
TEST_F(RecoveryTest, ARunKilledAtItsRecordsFirstLineLeavesNothingBehind)
{
    struct Row {
        const char* kill;
        bool elsewhereSaysSo; // an extraction into another destination names the record
    };
    const Row rows[] = {{"KXTEST_KILL_WRITES=extractions/*", true}, {"KXTEST_CUT_WRITES=extractions/*", false}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kill);
        const QString destination = sandbox().path(QStringLiteral("dest%1").arg(n++));
        QString deadFolder;
        QMap<QString, QString> before;
        ASSERT_NO_FATAL_FAILURE(killedRun(destination, row.kill, deadFolder, before));
        ASSERT_FALSE(deadFolder.isEmpty());
        const QString record = recordFile();
        ASSERT_FALSE(record.isEmpty());
        ASSERT_EQ(topOf(deadFolder), QStringList{"entries"});

        const QString elsewhere = sandbox().path(QStringLiteral("elsewhere%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        {
            auto other = StagedExtraction::begin(elsewhere);
            ASSERT_TRUE(other);
            EXPECT_EQ(other->notes(), row.elsewhereSaysSo
                                          ? QStringList(record + ": it records nothing whole, as a run killed as it "
                                                                 "began leaves it, and no folder such a run leaves is in "
                                                        + elsewhere + "; left as it is")
                                          : QStringList());
        }
        EXPECT_TRUE(QFileInfo::exists(deadFolder));
        EXPECT_EQ(recordNames().size(), 1);

        // A file the user put in the folder since: not such a run's folder.
        writeFile(QDir(sandbox().path("")).relativeFilePath(deadFolder) + "/entries/mine.txt", "mine");
        {
            auto next = StagedExtraction::begin(destination);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->notes(), QStringList(record + ": it records nothing whole, as a run killed as it began "
                                                          "leaves it, and no folder such a run leaves is in "
                                                 + destination + "; left as it is"));
        }
        EXPECT_EQ(readFile(deadFolder + "/entries/mine.txt"), "mine");
        ASSERT_TRUE(QFile::remove(deadFolder + "/entries/mine.txt"));

        {
            auto next = StagedExtraction::begin(destination);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->notes(), QStringList(deadFolder + ": removed, with its record " + record
                                                 + ": an interrupted extraction made it and was killed as it began, "
                                                   "with nothing in it"));
        }
        EXPECT_FALSE(QFileInfo::exists(deadFolder)) << "the dead run's folder stayed";
        EXPECT_EQ(recordNames(), QStringList()) << "the dead run's record stayed";
        EXPECT_EQ(kxtest::describeTree(destination), before);
        auto after = StagedExtraction::begin(destination);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->notes(), QStringList());
    }
    kxtest::ranAgainAsNobody();
}

// Two extractions into one destination at once: the child's commit has
// judged the destination and is held before its first move (a.txt in); an
// extraction of a.txt begun meanwhile waits for it to end instead of moving
// its own a.txt in first, which would make the child's move fail on it.
// Both succeed, the later one replacing what the earlier put there, as one
// after the other would.
TEST_F(RecoveryTest, TwoExtractionsIntoOneDestinationAtOnceGoOneAfterTheOther)
{
    const QString destination = sandbox().path("dest");
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString fifo = sandbox().path("pause");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    kxtest::RunOptions options;
    options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_PAUSE_RENAMES=a.txt", "KXTEST_PAUSE_FIFO=" + fifo,
                           "KXTEST_STAGING_DESTINATION=" + destination};
    kxtest::RunningProgram child(QCoreApplication::applicationFilePath(),
                                 {"--gtest_also_run_disabled_tests",
                                  "--gtest_filter=StagedExtractionChild.DISABLED_CommitsUntilKilled"},
                                 options);
    ASSERT_TRUE(child.started());
    // Returns once the child holds the fifo open: it is at its first move.
    const int release = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(release, 0);

    auto stage = StagedExtraction::begin(destination);
    ASSERT_TRUE(stage);
    write(*stage, "a.txt", "LATER");
    std::atomic<bool> done = false;
    kx::Expected<void, StagedExtraction::Refusal> committed;
    std::thread later([&] {
        committed = stage->commit(StagedExtraction::Existing::Replace);
        done = true;
    });
    // Until the later commit has ended, or waits for the lock the child holds.
    struct stat lock {};
    const QString lockFile = records() + "/commits.lock";
    const auto waiting = [&] {
        if (::stat(QFile::encodeName(lockFile).constData(), &lock) != 0)
            return false;
        QFile locks("/proc/locks");
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QByteArray inode = ":" + QByteArray::number(quint64(lock.st_ino)) + " ";
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains("->") && line.contains(inode))
                return true;
        return false;
    };
    while (!done && !waiting())
        std::this_thread::yield();
    ASSERT_EQ(::write(release, "go", 1), 1);
    ::close(release);
    const kxtest::ProgramResult first = child.finish();
    later.join();
    EXPECT_TRUE(first.ok()) << first;
    ASSERT_TRUE(committed) << committed.error().entry.toStdString() << ": " << committed.error().reason.toStdString();
    EXPECT_EQ(readFile(destination + "/a.txt"), "LATER");
    EXPECT_EQ(readFile(destination + "/b.txt"), "NEW b.txt");
    EXPECT_EQ(topOf(destination), QStringList({"a.txt", "b.txt", "fresh"}));
}

// An entry whose first component has the private folders' form is refused in
// its own name, whatever it is; deeper down the name is an ordinary one.
TEST_F(StagedExtractionTest, EntriesInThePrivateFoldersFormAreRefused)
{
    const QString destination = sandbox().path("dest");
    ASSERT_TRUE(QDir().mkpath(destination));
    auto stage = StagedExtraction::begin(destination);
    ASSERT_TRUE(stage);
    const QString reason = "the name has the form of the extractor's own private folders";
    const auto folder = stage->makeFolder(".unpacking-Ab12Cd/", 0700, 0);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().entry + ": " + folder.error().reason, ".unpacking-Ab12Cd/: " + reason);
    const auto file = stage->createFile("./.unpacking-Ab12Cd/journal", 0600);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().entry + ": " + file.error().reason, "./.unpacking-Ab12Cd/journal: " + reason);
    EXPECT_FALSE(stage->makeLink(".unpacking-Zz99Yy", "elsewhere"));
    write(*stage, "a/.unpacking-Ab12Cd/inside.txt", "fine");
    write(*stage, ".unpacking-long-name", "fine");
    ASSERT_TRUE(stage->commit(StagedExtraction::Existing::Replace));
    EXPECT_EQ(readFile(destination + "/a/.unpacking-Ab12Cd/inside.txt"), "fine");
}

} // namespace

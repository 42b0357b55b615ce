#include "platform/tools/archive/StagedExtraction.h"

#include "tests/platform/tools/ToolTest.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kx::archive::StagedExtraction;

class StagedExtractionTest : public kxtest::ToolTest {
protected:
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
// destination as it was, the files replaced first and a folder's mode set
// by the archive included. Root may write and search any folder, so there
// every row goes in; the test runs again as nobody.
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
            // A folder the destination has, whose mode the archive changes.
            ASSERT_TRUE(stage->makeFolder("mine", 0700, 1500000000));
            write(*stage, row.entry, "new");
            const auto committed = stage->commit(row.existing);
            if (mayWrite && row.existing == StagedExtraction::Existing::Replace) {
                EXPECT_TRUE(committed) << committed.error().reason.toStdString();
                EXPECT_EQ(readFile(destination + "/aaa.txt"), "NEW");
                EXPECT_EQ(readFile(destination + "/" + row.entry), "new");
                struct stat mine {};
                ASSERT_EQ(::stat(QFile::encodeName(destination + "/mine").constData(), &mine), 0);
                EXPECT_EQ(mine.st_mode & 07777, 0700u);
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

} // namespace

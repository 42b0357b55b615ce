// The additional items of an archive: collected from the document's folder,
// staged beside the wrapped application in a working folder whose application
// is hard-linked (checked by inode), and removed again afterwards.

#include "tests/app/progress/jobs/JobDoubles.h"
#include "tests/helper/WrapKit.h"

#include "app/progress/jobs/kxdProgressArchive.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/system/PlatformHooks.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/FixtureLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

ino_t inode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class StagingTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::registerGuiServices();
        AppKit::init();
        kx::system::installPlatformHooks();
        m_app = sandbox().path("In/Sample.app");
        makeSampleApp(m_app);
        const QString documentPath = sandbox().path("Sample.kx4");
        ASSERT_EQ(wrapkit::saveWrapDocument(documentPath, {}), QString());
        QString error;
        m_document = kestrixDocument::createWithFile(kx::FileItem(documentPath), error);
        ASSERT_TRUE(m_document) << error.toStdString();
        m_items = documentPath + "/packingAdditionalItems";
        QDir().mkpath(m_items);
    }
    void TearDown() override
    {
        AppKit::registerServices(nullptr);
        SandboxTest::TearDown();
    }
    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::shared_ptr<kxdProgressArchive> archive()
    {
        auto source = std::make_shared<kxdProgressItem>();
        source->file = kx::FileItem(m_app);
        auto record = std::make_shared<kxdProgressArchive>();
        record->identifier = "Sample.zip";
        record->file = kx::FileItem(sandbox().path("Out/Sample.zip"));
        record->sourceFile = source;
        record->setRow(m_row);
        return record;
    }
    QString m_app;
    QString m_items;
    std::shared_ptr<kestrixDocument> m_document;
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
};

TEST_F(StagingTest, CollectPrepareAndCleanUp)
{
    const QString odd = "Read 'me' $HOME \"now\".txt";
    write(m_items + "/" + odd, "notes");
    write(m_items + "/.DS_Store", "hidden");
    write(m_items + "/Sample.app", "clash");
    ASSERT_TRUE(QFile::link("../relative/target", m_items + "/link"));
    // An alias whose target sits in the home Trash is refused.
    write(sandbox().home() + "/.Trash/old.txt", "gone");
    QString error;
    ASSERT_TRUE(kxtest::createAlias(kx::FileItem(m_items + "/trashed alias"),
                                     kx::FileItem(sandbox().home() + "/.Trash/old.txt"), 0, error))
        << error.toStdString();

    auto record = archive();
    QStringList problems;
    record->additionalItemsCollect(*m_document, problems);
    EXPECT_EQ(problems, QStringList{"\"trashed alias\" is in the Trash."}) << m_row->host->m_log->allData().toStdString();
    QStringList names;
    for (const kx::FileItem& item : record->additionalItems)
        names.append(item.name());
    names.sort();
    EXPECT_EQ(names, (QStringList{odd, "Sample.app", "link"}));

    ASSERT_TRUE(record->additionalItemsPrepareFolder(error)) << error.toStdString();
    const QString working = record->additionalItemsFolder.nativePath();
    EXPECT_EQ(QFileInfo(working).fileName(), "Sample");
    EXPECT_TRUE(QFileInfo(working).path().section('/', -1).startsWith("kxTemp_"));
    EXPECT_EQ(QFileInfo(working).path().section('/', 0, -2), sandbox().path("In"));

    // Every file of the application is the same file (inode), every folder a new one.
    QDirIterator it(m_app, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString original = it.next();
        const QString copy = working + "/Sample.app/" + QDir(m_app).relativeFilePath(original);
        const QFileInfo info(original);
        if (info.isSymLink()) {
            EXPECT_EQ(std::filesystem::read_symlink(copy.toStdString()), std::filesystem::read_symlink(original.toStdString()))
                << copy.toStdString();
            EXPECT_NE(inode(copy), inode(original));
        } else if (info.isDir()) {
            EXPECT_NE(inode(copy), inode(original));
        } else {
            EXPECT_EQ(inode(copy), inode(original)) << copy.toStdString();
            ++files;
        }
    }
    EXPECT_GT(files, 3);
    const ProgramResult readlink = runProgram("readlink", {working + "/link"});
    EXPECT_EQ(readlink.outText(), "../relative/target\n");
    QFile copied(working + "/" + odd);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "notes");
    // The item named like the application is left out, and the run goes on.
    EXPECT_TRUE(logTexts(*m_row->host->m_log).contains("File already exists: \"" + working + "/Sample.app\"."));

    record->additionalItemsCleanUp();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(working).path()));
    EXPECT_TRUE(QFileInfo::exists(m_app + "/Contents/Info.plist"));
    EXPECT_TRUE(QDir(sandbox().path("In")).entryList({"kxTemp_*"}, QDir::AllEntries).isEmpty());
}

// Two preparations in one tick, of archives with one base name (a chained zip
// and disk image): each gets a folder of its own, and cleaning one up leaves
// the other's work alone.
TEST_F(StagingTest, PreparationsInOneTickKeepApart)
{
    const kx::ManualClock clock;
    auto zip = archive();
    auto image = archive();
    image->identifier = "Sample.dmg";
    image->file = kx::FileItem(sandbox().path("Out/Sample.dmg"));
    QString error;
    ASSERT_TRUE(zip->additionalItemsPrepareFolder(error)) << error.toStdString();
    ASSERT_TRUE(image->additionalItemsPrepareFolder(error)) << error.toStdString();
    const QString first = zip->additionalItemsFolder.nativePath();
    const QString second = image->additionalItemsFolder.nativePath();
    EXPECT_NE(QFileInfo(first).path(), QFileInfo(second).path());
    for (const QString& working : {first, second}) {
        EXPECT_EQ(QFileInfo(working).fileName(), "Sample");
        EXPECT_TRUE(QFileInfo(working).path().section('/', -1).startsWith("kxTemp_")) << working.toStdString();
    }
    zip->additionalItemsCleanUp();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(inode(second + "/Sample.app/Contents/Info.plist"), inode(m_app + "/Contents/Info.plist"));
    image->additionalItemsCleanUp();
    EXPECT_TRUE(QDir(sandbox().path("In")).entryList({"kxTemp_*"}, QDir::AllEntries).isEmpty());
}

// A link onto an existing item fails with the system's reason; nothing is half made.
TEST_F(StagingTest, HardLinkOntoAnExistingItemFails)
{
    const QString target = sandbox().path("taken");
    QDir().mkpath(target);
    QString error;
    EXPECT_FALSE(kxtest::createHardLink(kx::FileItem(target), kx::FileItem(m_app), error));
    EXPECT_TRUE(error.contains("taken")) << error.toStdString();
    EXPECT_TRUE(QDir(target).isEmpty());
}

// Root may write into any folder, so only an ordinary user meets a read-only
// folder's refusal: as root, the test runs itself again as nobody.
TEST_F(StagingTest, ReadOnlyFoldersAreStagedWithTheirModesAndRemovedAgain)
{
    if (kxtest::ranAgainAsNobody())
        return;
    const struct {
        const char* folder;
        mode_t mode;
    } folders[] = {{"Contents/Resources", 0555}, {"Contents/MacOS", 0500}, {"Contents", 0750}, {"", 0555}};
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? mode_t(info.st_mode & 07777) : mode_t(0);
    };
    for (const auto& row : folders)
        ASSERT_EQ(::chmod(QFile::encodeName(m_app + "/" + row.folder).constData(), row.mode), 0) << row.folder;

    auto record = archive();
    QString error;
    const bool prepared = record->additionalItemsPrepareFolder(error);
    EXPECT_TRUE(prepared) << error.toStdString();
    const QString staged = record->additionalItemsFolder.nativePath() + "/Sample.app/";
    if (prepared) {
        for (const auto& row : folders)
            EXPECT_EQ(modeOf(staged + row.folder), row.mode) << row.folder;
        EXPECT_EQ(inode(staged + "Contents/Info.plist"), inode(m_app + "/Contents/Info.plist"));
    }
    record->additionalItemsCleanUp();
    EXPECT_TRUE(QDir(sandbox().path("In")).entryList({"kxTemp_*"}, QDir::AllEntries).isEmpty())
        << m_row->host->m_log->allData().toStdString();
    // The source keeps its modes; the sandbox needs them back to remove it.
    for (const auto& row : folders) {
        EXPECT_EQ(modeOf(m_app + "/" + row.folder), row.mode) << row.folder;
        ::chmod(QFile::encodeName(m_app + "/" + row.folder).constData(), 0755);
    }
}

TEST_F(StagingTest, EmptyFolderAddsNothing)
{
    auto record = archive();
    QStringList problems;
    const int before = int(m_row->host->m_log->data.size());
    record->additionalItemsCollect(*m_document, problems);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_TRUE(record->additionalItems.isEmpty());
    EXPECT_EQ(int(m_row->host->m_log->data.size()), before);
}

} // namespace
} // namespace kxtest

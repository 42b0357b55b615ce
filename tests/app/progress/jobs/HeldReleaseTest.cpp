// A release the helper held back: once the run's last job has left the queue,
// a run whose every archive is complete puts the new application and the
// archives beside it in the last release's place (the earlier result going to
// the Trash); any other end leaves the last release as it was and names where
// the new ones stay. A job that hands over to the next is not an end.

#include "tests/app/progress/jobs/JobDoubles.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/KeptCopyRecord.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"

#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace kxtest {
namespace {

class HeldReleaseTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        kx::system::installPlatformHooks();
        m_jobs = std::make_unique<workplace::JobQueue>();
        m_row->host->queue = m_jobs.get();
        m_release = sandbox().path("Desktop/Sample - Builds");
        m_waiting = sandbox().path("tmp/Sample.app (kept by Kestrix)-A1b2C3");
    }
    void TearDown() override
    {
        kx::system::setHeldPlaceHook({});
        m_jobs.reset();
        SandboxTest::TearDown();
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Every file under `root`, relative, with its contents.
    static QStringList tree(const QString& root)
    {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << QDir(root).relativeFilePath(path) + "=" + QString::fromUtf8(read(path));
        }
        files.sort();
        return files;
    }
    // The wrap record of a held run, with a zip and a package made beside its
    // application, each standing in the queue as at work.
    void makeRun(bool earlierRelease)
    {
        if (earlierRelease) {
            write(m_release + "/Sample.app/Contents/MacOS/Sample", "notarized");
            write(m_release + "/Sample.zip", "notarized zip");
            write(m_release + "/Sample.pkg", "notarized pkg");
        } else {
            QDir().mkpath(m_release);
        }
        write(m_waiting + "/Sample.app/Contents/MacOS/Sample", "new");
        write(m_waiting + "/Sample.zip", "new zip");
        write(m_waiting + "/Sample.pkg", "new pkg");
        m_source = record<kxdProgressItem>(m_waiting + "/Sample.app");
        m_source->releaseTarget = kx::FileItem(m_release + "/Sample.app");
        if (earlierRelease)
            m_source->releaseFolder = kx::FileItem(m_release);
        m_zip = record<kxdProgressArchive>(m_waiting + "/Sample.zip");
        m_pkg = record<kxdProgressArchive>(m_waiting + "/Sample.pkg");
        m_zip->stapledApplication = m_source->file;
        m_source->nextJob = m_zip;
        m_zip->nextJob = m_pkg;
        for (const auto& archive : {m_zip, m_pkg})
            archive->sourceFile = m_source;
        queuedItems(jobs()).append({m_zip, m_pkg});
    }
    template <typename T>
    std::shared_ptr<T> record(const QString& path)
    {
        auto job = std::make_shared<T>();
        job->identifier = QFileInfo(path).fileName();
        job->setRow(m_row);
        job->setFilePath(path);
        job->updateFileInfo();
        return job;
    }
    void end(const std::shared_ptr<kxdProgressArchive>& archive, bool passed)
    {
        if (passed)
            archive->setCurrentTask(kxdProgressItem::completed);
        else
            archive->setError(std::make_shared<kxErrorObject>(401, "", "HTTP status code: 401", "", ""), "test");
        jobs().removeFromQueue(archive);
    }
    static void settle() { QCoreApplication::processEvents(); }
    QStringList trash() const
    {
        return tree(kx::system::folders::userTrash()).filter(QRegularExpression("^(?!\\.kx-trashinfo/)"));
    }
    QString log() const { return logTexts(*m_row->host->m_log).join('\n'); }

    workplace::JobQueue& jobs() const { return *m_jobs; }
    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
    QString m_release;
    QString m_waiting;
    std::shared_ptr<kxdProgressItem> m_source;
    std::shared_ptr<kxdProgressArchive> m_zip;
    std::shared_ptr<kxdProgressArchive> m_pkg;
};

TEST_F(HeldReleaseTest, ARunThatPassedRenewsTheRelease)
{
    makeRun(true);
    end(m_zip, true);
    settle();
    EXPECT_EQ(tree(m_release).join(' ').toStdString(),
              "Sample.app/Contents/MacOS/Sample=notarized Sample.pkg=notarized pkg Sample.zip=notarized zip")
        << "the package is still at work";
    end(m_pkg, true);
    EXPECT_EQ(m_row->host->busyNews.last(), "busy:Sample.app") << "busy until the look after the event";
    settle();
    EXPECT_EQ(tree(m_release), (QStringList{"Sample.app/Contents/MacOS/Sample=new", "Sample.pkg=new pkg",
                                            "Sample.zip=new zip"}));
    EXPECT_EQ(trash(), (QStringList{"Sample - Builds/Sample.app/Contents/MacOS/Sample=notarized",
                                    "Sample - Builds/Sample.pkg=notarized pkg", "Sample - Builds/Sample.zip=notarized zip"}));
    EXPECT_FALSE(QFileInfo::exists(m_waiting));
    // The rows name the files where they are now.
    EXPECT_EQ(m_source->file.nativePath(), m_release + "/Sample.app");
    EXPECT_EQ(m_zip->file.nativePath(), m_release + "/Sample.zip");
    EXPECT_EQ(m_pkg->filePath(), m_release + "/Sample.pkg");
    EXPECT_EQ(m_zip->stapledApplication.nativePath(), m_release + "/Sample.app");
    EXPECT_TRUE(log().contains("The run has passed every step: the earlier result in ")) << log().toStdString();
    EXPECT_EQ(m_row->host->busyNews.last(), "done:Sample.app");
}

// Whatever ends the run short of every archive complete (an error, a cancel,
// an archive the chain never reached) keeps the last release byte for byte.
TEST_F(HeldReleaseTest, ARunThatFailedKeepsTheLastReleaseAndNamesWhereTheNewOneStays)
{
    enum class End { Error, Cancel, NeverStarted };
    for (const End how : {End::Error, End::Cancel, End::NeverStarted}) {
        SCOPED_TRACE(int(how));
        QDir(sandbox().path("Desktop")).removeRecursively();
        QDir(sandbox().path("tmp")).removeRecursively();
        const qsizetype said = log().count("The run did not pass every step");
        const qsizetype noted = m_row->host->cautions.size();
        makeRun(true);
        const QStringList before = tree(m_release);
        end(m_zip, true);
        switch (how) {
        case End::Error:
            end(m_pkg, false);
            break;
        case End::Cancel:
            jobs().killItem(m_pkg);
            break;
        case End::NeverStarted:
            queuedItems(jobs()).removeAll(m_pkg);
            break;
        }
        settle();
        EXPECT_EQ(tree(m_release), before);
        EXPECT_EQ(tree(m_waiting), (QStringList{"Sample.app/Contents/MacOS/Sample=new", "Sample.pkg=new pkg",
                                                "Sample.zip=new zip"}));
        EXPECT_TRUE(trash().isEmpty()) << trash().join(' ').toStdString();
        EXPECT_EQ(log().count("The run did not pass every step"), said + 1);
        EXPECT_EQ(m_source->file.nativePath(), m_waiting + "/Sample.app");
        EXPECT_TRUE(log().contains(QRegularExpression(
            "The run did not pass every step: \"[^\"]*Sample - Builds\" keeps the last release as it was, and the new "
            "\"Sample.app\" and its archives stay in \"[^\"]*Sample.app \\(kept by Kestrix\\)-A1b2C3\"\\.")))
            << log().toStdString();
        // The results say it too, whole, beside the rows' own errors.
        ASSERT_EQ(m_row->host->cautions.size(), noted + 1);
        EXPECT_TRUE(QRegularExpression("^The run did not pass every step\\.\n\"[^\"]*Sample - Builds\" keeps the last "
                                       "release as it was, and the new \"Sample.app\" and its archives stay in "
                                       "\"[^\"]*Sample.app \\(kept by Kestrix\\)-A1b2C3\"\\.$")
                        .match(m_row->host->cautions.last())
                        .hasMatch())
            << m_row->host->cautions.last().toStdString();
    }
}

TEST_F(HeldReleaseTest, AFirstRunThatFailedClaimsNoReleaseKept)
{
    makeRun(false);
    end(m_zip, false);
    queuedItems(jobs()).removeAll(m_pkg);
    settle();
    EXPECT_TRUE(QDir(m_release).isEmpty());
    EXPECT_TRUE(log().contains(QRegularExpression("\"[^\"]*Sample - Builds\" gets nothing of this run, and the new")))
        << log().toStdString();
    EXPECT_FALSE(log().contains("keeps the last release"));
}

// A release folder that held the last release without being a sub-folder of
// its own: what each new item replaces goes to the Trash, whole, as the
// earlier sub-folder does; none of it is unlinked.
TEST_F(HeldReleaseTest, WhatEachNewItemReplacesGoesToTheTrash)
{
    makeRun(true);
    m_source->releaseFolder = kx::FileItem();
    end(m_zip, true);
    end(m_pkg, true);
    settle();
    EXPECT_EQ(tree(m_release), (QStringList{"Sample.app/Contents/MacOS/Sample=new", "Sample.pkg=new pkg",
                                            "Sample.zip=new zip"}));
    EXPECT_EQ(trash(), (QStringList{"Sample.app/Contents/MacOS/Sample=notarized", "Sample.pkg=notarized pkg",
                                    "Sample.zip=notarized zip"}));
    EXPECT_FALSE(QFileInfo::exists(m_waiting));
}

// The release sub-folder swapped for a link (to the folder of the source,
// say) or opened to others' writes before the run ends: nothing is moved or
// trashed through it, and the new items stay where they wait.
TEST_F(HeldReleaseTest, AReleaseFolderThatBecameALinkOrOpenToOthersIsNotWrittenThrough)
{
    const QString elsewhere = sandbox().path("In");
    struct Case {
        const char* name;
        std::function<void()> change;
        QString warning;
    };
    const QList<Case> cases = {
        {"a link", [&] { QDir().rename(m_release, m_release + "-moved"), QFile::link(elsewhere, m_release); },
         "The release folder \"" + m_release + "\" is a link, and a run writes only into a folder it reaches without one."},
        {"open to others", [&] { ::chmod(QFile::encodeName(m_release).constData(), 0777); },
         "The release folder \"" + m_release + "\" may be written by other users (mode 0777), who could change what it holds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sandbox().path("Desktop")).removeRecursively();
        QDir(sandbox().path("tmp")).removeRecursively();
        QDir(elsewhere).removeRecursively();
        write(elsewhere + "/Sample.app/Contents/MacOS/Sample", "the source");
        makeRun(true);
        c.change();
        end(m_zip, true);
        end(m_pkg, true);
        settle();
        EXPECT_EQ(tree(elsewhere), QStringList{"Sample.app/Contents/MacOS/Sample=the source"});
        EXPECT_TRUE(trash().isEmpty()) << trash().join(' ').toStdString();
        EXPECT_EQ(tree(m_waiting).size(), 3);
        EXPECT_TRUE(m_source->warnings().contains(c.warning)) << m_source->warnings().join('\n').toStdString();
    }
}

// The release folder swapped for a link between one item's move and the
// next: the items after the swap stay where they wait, each named, and none
// goes through the link nor into the folder that was moved away.
TEST_F(HeldReleaseTest, AReleaseFolderSwappedBetweenItemsTakesNoFurtherItem)
{
    const QString elsewhere = sandbox().path("In");
    write(elsewhere + "/Sample.app/Contents/MacOS/Sample", "the source");
    makeRun(true);
    int moves = 0;
    kx::system::setHeldPlaceHook([&](const char* step) {
        if (QByteArray(step) != "before-move" || ++moves != 2)
            return;
        ASSERT_TRUE(QDir().rename(m_release, m_release + "-moved"));
        ASSERT_TRUE(QFile::link(elsewhere, m_release));
    });
    end(m_zip, true);
    end(m_pkg, true);
    settle();
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(tree(elsewhere), QStringList{"Sample.app/Contents/MacOS/Sample=the source"});
    EXPECT_EQ(tree(m_release + "-moved").size(), 1) << "the one item moved before the swap: "
                                                    << tree(m_release + "-moved").join(' ').toStdString();
    EXPECT_EQ(tree(m_waiting).size(), 2) << tree(m_waiting).join(' ').toStdString();
    const QStringList refused = m_source->warnings().filter("was moved or replaced since it was checked");
    EXPECT_EQ(refused.size(), 2) << m_source->warnings().join('\n').toStdString();
    for (const QString& warning : refused)
        EXPECT_TRUE(warning.startsWith("Failed to move \"") && warning.contains("\" to the final destination: \"" + m_release + "\""))
            << warning.toStdString();
    EXPECT_EQ(trash(), (QStringList{"Sample - Builds/Sample.app/Contents/MacOS/Sample=notarized",
                                    "Sample - Builds/Sample.pkg=notarized pkg", "Sample - Builds/Sample.zip=notarized zip"}))
        << "only the earlier release, trashed before the first move";
}

// A run that ended short of every step and then passed after all (Check
// Again, as the row's menu does it, stapled the archive that lacked its
// ticket) renews the release: the caution that it did not pass is withdrawn
// with the folder it named, and no record of the run names that folder.
// Ending short again says so anew.
TEST_F(HeldReleaseTest, ARunThatPassesAfterAllWithdrawsItsCaution)
{
    makeRun(true);
    const auto notes = [&] { return m_row->host->runCautions.value(m_source.get()); };
    end(m_zip, true);
    end(m_pkg, false);
    settle();
    ASSERT_TRUE(notes().startsWith("The run did not pass every step.\n")) << notes().toStdString();
    ASSERT_TRUE(notes().contains("(kept by Kestrix)-A1b2C3")) << notes().toStdString();

    const auto checkAgain = [&](bool passes) {
        m_pkg->errorsReset();
        m_pkg->warningsReset();
        queuedItems(jobs()).append(m_pkg);
        end(m_pkg, passes);
        settle();
    };
    checkAgain(false);
    EXPECT_TRUE(notes().startsWith("The run did not pass every step.\n")) << "still short: " << notes().toStdString();
    checkAgain(true);
    EXPECT_EQ(tree(m_release), (QStringList{"Sample.app/Contents/MacOS/Sample=new", "Sample.pkg=new pkg",
                                            "Sample.zip=new zip"}));
    EXPECT_FALSE(QFileInfo::exists(m_waiting));
    EXPECT_FALSE(m_row->host->runCautions.contains(m_source.get())) << notes().toStdString();
    for (const auto& job : std::initializer_list<std::shared_ptr<kxdProgressItem>>{m_source, m_zip, m_pkg}) {
        SCOPED_TRACE(job->identifier.toStdString());
        EXPECT_FALSE(job->file.nativePath().contains("(kept by Kestrix)")) << job->file.nativePath().toStdString();
        EXPECT_TRUE(job->warnings().filter("(kept by Kestrix)").isEmpty()) << job->warnings().join('\n').toStdString();
    }
}

// The folder a held run's new items wait in is the run's until it settles:
// one that settled without passing hands it to the person, and no later
// start removes it; one that never settled (the program ended first) leaves
// it for the next start to remove.
TEST_F(HeldReleaseTest, ASettledRunsFolderIsThePersonsAndAnUnsettledOnesGoesAtTheNextStart)
{
    makeRun(true);
    auto held = kx::system::KeptCopyRecord::hold(m_waiting);
    ASSERT_TRUE(held) << held.error().toStdString();
    m_source->keptCopy = std::move(*held);
    end(m_zip, true);
    end(m_pkg, false);
    settle();
    EXPECT_FALSE(m_source->keptCopy);
    EXPECT_EQ(kx::system::removeAbandonedKeptCopies().removed, 0);
    EXPECT_EQ(tree(m_waiting).size(), 3) << "told where it stays, it is the person's";

    auto again = kx::system::KeptCopyRecord::hold(m_waiting);
    ASSERT_TRUE(again) << again.error().toStdString();
    again->reset(); // a run that held it and never settled
    EXPECT_EQ(kx::system::removeAbandonedKeptCopies().removed, 1);
    EXPECT_FALSE(QFileInfo::exists(m_waiting));
}

// A job that leaves the queue and adds the next one in the same step (a
// packed archive handing over to its submission) is not the run's end.
TEST_F(HeldReleaseTest, AHandOverIsNotTheEnd)
{
    makeRun(true);
    queuedItems(jobs()).removeAll(m_pkg);
    jobs().removeFromQueue(m_zip);
    queuedItems(jobs()).append(m_zip); // handed over to its submission
    settle();
    EXPECT_FALSE(m_source->releaseSettled);
    EXPECT_FALSE(log().contains("The run did not pass every step")) << log().toStdString();
    m_pkg->setCurrentTask(kxdProgressItem::completed);
    end(m_zip, true);
    settle();
    EXPECT_EQ(tree(m_release).count(), 3);
    EXPECT_EQ(read(m_release + "/Sample.zip"), "new zip");
}

} // namespace
} // namespace kxtest

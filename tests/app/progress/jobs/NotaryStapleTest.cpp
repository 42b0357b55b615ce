// Stapling: a zip archive is expanded beside itself, its application stapled
// and zipped anew there, and only a new archive that was made replaces the old
// one; a failed stapler or re-archiving leaves the archive as it was. Other
// archives are stapled as copies. Starts that cannot run end the job.

#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/workplace.h"

#include "platform/core/Shell.h"

#include "tests/support/Program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace kxtest {
namespace {

// Runs stapling jobs from the queue to their end, against real archives in the sandbox and a
// scripted stapler, and judges them by what is left on disk, in the job, in the log and in the
// Trash. A test builds its archive and sets the stapler's answer before it queues the job, because
// queuing can start the work and even end it before the call returns. It then waits until no
// employee is at work. The job stays readable after the queue has dropped it, because the test
// holds its own reference.
class NotaryStapleTest : public NotaryTest {
protected:
    // Sample.app zipped by ditto the way the packing job makes it.
    QString sampleZip(const QString& name = "Sample.zip", const QString& inside = {})
    {
        const QString root = m_sandbox.path("src");
        const QString app = root + (inside.isEmpty() ? "" : "/" + inside) + "/Sample.app";
        QDir().mkpath(app + "/Contents/MacOS");
        QFile plistFile(app + "/Contents/Info.plist");
        EXPECT_TRUE(plistFile.open(QIODevice::WriteOnly));
        plistFile.write("<plist version=\"1.0\"><dict/></plist>\n");
        plistFile.close();
        QFile executable(app + "/Contents/MacOS/Sample");
        EXPECT_TRUE(executable.open(QIODevice::WriteOnly));
        executable.write("#!/bin/sh\n");
        executable.close();
        const QString zip = m_sandbox.path(name);
        kx::Shell ditto;
        // --keepParent stores the named folder itself as the top entry. So an empty inside gives
        // an archive starting at Sample.app/, and "Folder" one starting at Folder/, with the
        // application one level down.
        const auto made = ditto.run("/usr/bin/ditto", {"-c", "-k", "--keepParent",
                                                       inside.isEmpty() ? app : root + "/" + inside, zip});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        // The source has to go, as leftovers() would otherwise report src as a temporary folder of
        // the job.
        QDir(root).removeRecursively();
        return zip;
    }
    std::shared_ptr<kxdProgressArchive> staple(const QString& path)
    {
        auto job = archiveJob(path);
        job->setCurrentJob(kxdProgressItem::staple);
        job->tasks = {11};
        jobs().addItem(job);
        return job;
    }
    // A file that can't be opened gives an empty digest instead of a test failure, so an archive
    // that vanished shows up as a mismatch with the earlier digest.
    static QByteArray digest(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : "";
    }
    // Names come back as stored, in the archive's own order, with folders ending in a slash.
    // Python's reader keeps the check independent of the tool that wrote the archive.
    QStringList zipEntries(const QString& zip)
    {
        const auto listed = runProgram("python3", {"-c", "import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", zip});
        EXPECT_EQ(listed.exitCode, 0) << listed.errText().toStdString();
        return listed.outLines();
    }
    QStringList trash() const
    {
        QStringList names;
        QDirIterator it(m_sandbox.home() + "/.Trash", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext())
            names.append(QFileInfo(it.next()).fileName());
        return names;
    }
    // Temporary folders left beside the archive.
    QStringList leftovers() const
    {
        // The negative lookahead drops exactly the two folders that belong to the fixture, answers
        // and Kestrix.app, and would keep a name such as answers2. Plain files are not listed, so
        // the archives themselves never count; hidden folders do.
        return QDir(m_sandbox.scratch()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).filter(QRegularExpression("^(?!(answers|Kestrix\\.app)$)"));
    }
    // An empty list says that the work has ended, not that it went well, so tests check the job's
    // task next.
    bool employeesDone()
    {
        return runUntil([this] { return jobs().employees().isEmpty(); });
    }
};

TEST_F(NotaryStapleTest, ZipIsRemadeFromTheStapledApplication)
{
    for (const QString& inside : {QString(), QString("Folder")}) {
        SCOPED_TRACE(inside.toStdString());
        const QString zip = sampleZip(inside.isEmpty() ? "Sample.zip" : "Nested.zip", inside);
        answer("stapler-staple", "Processing: x\nThe staple and validate action worked!\n");
        auto job = staple(zip);
        ASSERT_TRUE(employeesDone());
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << logText().toStdString();
        EXPECT_TRUE(job->stapled);
        const QString top = inside.isEmpty() ? "Sample.app" : "Folder";
        const QString app = inside.isEmpty() ? "Sample.app" : "Folder/Sample.app";
        // sampleZip writes no Contents/ticket, so finding one shows that the archive was zipped
        // after the stapler had run on the application.
        EXPECT_TRUE(zipEntries(zip).contains(app + "/Contents/ticket")) << zipEntries(zip).join(' ').toStdString();
        EXPECT_TRUE(zipEntries(zip).contains(app + "/Contents/MacOS/Sample"));
        // Nothing may sit beside the original top folder. If the temporary folder were zipped
        // along with its content, entries would start with its name and fail here, while
        // Folder/Sample.app/Contents/ passes for the nested archive.
        for (const QString& entry : zipEntries(zip)) {
            EXPECT_TRUE(entry.startsWith(top + "/")) << entry.toStdString();
        }
        const auto unzip = runProgram("unzip", {"-l", zip});
        EXPECT_EQ(unzip.exitCode, 0);
        // The stapler had the application inside the temporary folder.
        const auto stapled = calls().last().arguments;
        EXPECT_EQ(stapled.mid(0, 3), (QStringList{"stapler", "staple", "-v"}));
        EXPECT_TRUE(stapled.last().endsWith("/" + app)) << stapled.last().toStdString();
        // For Nested.zip the path may end in /Folder/Sample.app but needs something between the
        // archive's folder and that ending; Folder/Sample.app directly beside the archive is
        // refused.
        EXPECT_FALSE(stapled.last().startsWith(QFileInfo(zip).path() + "/" + app));
        EXPECT_TRUE(log().contains("Staple appeared to work, now we clean up."));
        EXPECT_TRUE(log().contains("Zip file created, done my job, good night."));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        QFile::remove(answers() + "/count");
    }
    // The archives without their tickets and the folders they were remade in
    // were the program's own staging: deleted, none of it in the Trash.
    EXPECT_TRUE(trash().isEmpty()) << trash().join(' ').toStdString();
}

// An archive holding more than the application (a read-me and a licence
// beside it, as a developer zips a release by hand) is stapled and zipped
// anew whole: every entry it held is in the new archive, read by python3's
// zipfile.
TEST_F(NotaryStapleTest, ARezipKeepsEveryEntryOfTheArchive)
{
    const QString root = m_sandbox.path("release");
    QDir().mkpath(root + "/Sample.app/Contents/MacOS");
    for (const auto& [name, text] : {std::pair{"Sample.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n"},
                                     std::pair{"Sample.app/Contents/MacOS/Sample", "#!/bin/sh\n"},
                                     std::pair{"README.txt", "read me\n"}, std::pair{"LICENSE.txt", "licence\n"}}) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QString zip = m_sandbox.path("Sample-1.0.zip");
    kx::Shell ditto;
    // Without --keepParent the content of release lands at the top of the archive, so README.txt,
    // LICENSE.txt and Sample.app stand side by side with no parent folder.
    ASSERT_EQ(ditto.run("/usr/bin/ditto", {"-c", "-k", root, zip}).exitCode, 0);
    QDir(root).removeRecursively();
    // Expected is the old listing plus the ticket. Both lists are sorted because re-archiving may
    // change the order, and comparing them whole catches a lost entry, an extra one and a doubled
    // one alike.
    QStringList expected = zipEntries(zip);
    expected << "Sample.app/Contents/ticket";
    expected.sort();
    answer("stapler-staple", "Processing: x\nThe staple and validate action worked!\n");
    auto job = staple(zip);
    ASSERT_TRUE(employeesDone());
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    QStringList entries = zipEntries(zip);
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(NotaryStapleTest, FailuresLeaveTheArchiveAsItWas)
{
    struct Row {
        const char* name;
        bool staplerFails;   // else the application vanishes, so the new archive would lose it
        // 65 is the exit code the stapler is scripted to give. The second row has 0, because there
        // the stapler ends well and the failure comes from the archiving after it.
        qint64 errorCode;
        QString messageStart;
    };
    const Row rows[] = {
        {"ticket not yet there", true, 65, "CloudKit query for Sample.app (2/abc) failed due to \"Record not found\"."},
        {"re-archiving makes nothing", false, 0, "Failed to create archive - "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each round without the last one's answer or its stapler-removes marker; either
        // could steer the next job.
        QDir(answers()).removeRecursively();
        QDir().mkpath(answers());
        const QString zip = sampleZip(QString(row.name).replace(' ', '-') + ".zip");
        const QByteArray before = digest(zip);
        if (row.staplerFails) {
            answer("stapler-staple",
                   "CloudKit query for Sample.app (2/abc) failed due to \"Record not found\".\n"
                   "Could not find base64 encoded ticket in response for 2/abc\n"
                   "The staple and validate action failed! Error 65.\n",
                   65);
        }
        else {
            answer("stapler-staple", "The staple and validate action worked!\n");
            // Only the existence of this file counts: the temporary object creates it empty and
            // closes it in the same statement. With it the stapler reports success yet takes the
            // application away, so the failure can surface only when the new archive is made.
            QFile(answers() + "/stapler-removes").open(QIODevice::WriteOnly);
        }
        auto job = staple(zip);
        ASSERT_TRUE(employeesDone());
        EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
        ASSERT_EQ(job->errors.size(), 1);
        EXPECT_EQ(job->errors[0]->code, row.errorCode);
        EXPECT_TRUE(job->errors[0]->message.startsWith(row.messageStart)) << job->errors[0]->message.toStdString();
        EXPECT_EQ(digest(zip), before) << "the archive is untouched";
        EXPECT_FALSE(jobs().items().contains(job));
        EXPECT_TRUE(trash().filter(QRegularExpression("\\.zip$")).isEmpty()) << trash().join(' ').toStdString();
    }
}

TEST_F(NotaryStapleTest, OtherArchivesAreStapledAsCopies)
{
    const QString image = m_sandbox.path("Sample.dmg");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("image\n");
    file.close();
    answer("stapler-staple", "The staple and validate action worked!\n");
    auto job = staple(image);
    ASSERT_TRUE(employeesDone());
    EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
    QFile stapled(image);
    ASSERT_TRUE(stapled.open(QIODevice::ReadOnly));
    // The second line was added by the scripted stapler. As it worked on another path, finding it
    // here shows that the stapled copy took the image's place.
    EXPECT_EQ(stapled.readAll(), "image\nticket\n");
    EXPECT_NE(calls().last().arguments.last(), image) << "a copy was stapled";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// An application is a folder: its copy is stapled whole and takes its place;
// a failure names the application's own path, never the temporary copy's.
TEST_F(NotaryStapleTest, AnApplicationIsStapledAsACopyAndNamedByItsOwnPath)
{
    for (const bool staplerFails : {false, true}) {
        SCOPED_TRACE(staplerFails ? "stapler fails" : "stapler works");
        // Each round has its own application, because a ticket left in Sample.app by the first
        // would spoil the check that the refused one has none.
        const QString app = m_sandbox.path(staplerFails ? "Refused.app" : "Sample.app");
        QDir().mkpath(app + "/Contents/MacOS");
        QFile plistFile(app + "/Contents/Info.plist");
        ASSERT_TRUE(plistFile.open(QIODevice::WriteOnly));
        plistFile.write("<plist version=\"1.0\"><dict/></plist>\n");
        plistFile.close();
        const QByteArray before = digest(app + "/Contents/Info.plist");
        // @TARGET@ becomes the path the stapler was called with, which is the temporary copy. The
        // message checked below must have that path turned back into the application's own.
        if (staplerFails)
            answer("stapler-staple",
                   "Processing: @TARGET@\nCloudKit query for @TARGET@ failed due to \"Record not found\".\n"
                   "The staple and validate action failed! Error 65.\n",
                   65);
        else
            answer("stapler-staple", "The staple and validate action worked!\n");
        auto job = staple(app);
        ASSERT_TRUE(employeesDone());
        EXPECT_TRUE(QFileInfo(app).isDir()) << "still an application";
        EXPECT_EQ(digest(app + "/Contents/Info.plist"), before);
        EXPECT_NE(calls().last().arguments.last(), app) << "a copy was stapled";
        // The applications themselves are folders in the sandbox, so names ending in .app are left
        // out and any other folder counts as temporary.
        const QStringList temporary = leftovers().filter(QRegularExpression("^(?!.*\\.app$)"));
        EXPECT_TRUE(temporary.isEmpty()) << temporary.join(' ').toStdString();
        // The label expects 0 s because this test never moves the manual clock.
        if (!staplerFails) {
            EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
            EXPECT_TRUE(QFileInfo::exists(app + "/Contents/ticket"));
            // The row says what the job did, not only that it completed.
            EXPECT_EQ(job->progressLabel(), "\u2713 Stapled Sample.app in 0 s");
            continue;
        }
        EXPECT_EQ(job->currentTask(), kxdProgressItem::error);
        ASSERT_EQ(job->errors.size(), 1);
        const QString message = job->errors[0]->message;
        EXPECT_TRUE(message.contains("CloudKit query for " + app + " failed")) << message.toStdString();
        EXPECT_FALSE(message.contains("(A Document Being Saved)")) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(app + "/Contents/ticket"));
    }
}

TEST_F(NotaryStapleTest, StartsThatCannotRunEndTheJob)
{
    const QString empty = m_sandbox.path("Empty.zip");
    {
        const QString folder = m_sandbox.path("nothing");
        QDir().mkpath(folder + "/docs");
        QFile readme(folder + "/docs/readme.txt");
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write("no application\n");
        readme.close();
        kx::Shell ditto;
        // A sound archive whose only file is docs/readme.txt, so it opens well and fails at the
        // search for an application. Broken.zip below fails one step earlier, at the reading.
        ASSERT_EQ(ditto.run("/usr/bin/ditto", {"-c", "-k", folder, empty}).exitCode, 0);
        QDir(folder).removeRecursively();
    }
    const QString broken = m_sandbox.path("Broken.zip");
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a zip archive");
    garbage.close();
    const struct {
        QString path;
        QString message;
        QString logLine;
    } rows[] = {
        {empty, "Unable to Staple \"Empty.zip\" as we can't find an application in the Zip File",
         "Failed to find the application in the zip file: "},
        {broken, "Unable to Staple \"Broken.zip\" as we couldn't open the Zip File", "Failed to read the Zip file: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        auto job = staple(row.path);
        // Checked without waiting: both refusals happen inside addItem, before xcrun is called, so
        // nothing is left to run in the event loop.
        EXPECT_TRUE(jobs().employees().isEmpty()) << "the employee is released";
        EXPECT_FALSE(jobs().items().contains(job));
        ASSERT_EQ(job->errors.size(), 1);
        EXPECT_EQ(job->errors[0]->message, row.message);
        EXPECT_TRUE(logText().contains(row.logLine)) << logText().toStdString();
        ASSERT_FALSE(interaction().dialogs().isEmpty());
        EXPECT_EQ(interaction().dialogs().last().message, row.message);
    }
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

} // namespace
} // namespace kxtest

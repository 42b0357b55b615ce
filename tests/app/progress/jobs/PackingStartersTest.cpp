// Where an archive goes, and what each starter hands its tool: the argument
// lists the scripted tools receive, the command lines the log shows, the
// staging of extra items, and the failures that end a job before any tool runs.

#include "tests/app/progress/jobs/PackingFixture.h"
#include "tests/support/ScriptedInteraction.h"

#include "shared/kit/gui/InteractionDialogs.h"

#include "shared/document/DocumentSettingsKeys.h"

#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

namespace kxtest {
namespace {

// Uses lstat, so a symbolic link reports its own number and not its target's: equal numbers mean
// two names of one file, which a copy or a symbolic link would not give. 0 stands for a path that
// can't be read, so callers compare with a file they wrote themselves.
ino_t inode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class PackingStartersTest : public PackingTest {
public:
    // A new employee with the record, as the queue makes one.
    std::shared_ptr<workplace::packingEmployee> employeeFor(const std::shared_ptr<kxdProgressArchive>& item)
    {
        // Does by hand what addItem does at the start of a job, but starts nothing, so a test can
        // call the steps one by one and change the disk between them.
        auto employee = jobs().makePackingEmployee();
        employee->item = item;
        // The record must stand in the queue's list, since the destination table checks that it
        // stays there on success and leaves on failure.
        queuedItems(jobs()).append(item);
        return employee;
    }
    // The employee of a zip job that imports "libtool.dylib", signed beside
    // the application, with its working folder prepared.
    std::shared_ptr<workplace::packingEmployee> preparedToImport()
    {
        // Written into "In", the application's own folder, because the names in
        // additionalItemsFromCodesign are looked up from there.
        write(sandbox().path("In/libtool.dylib"), "signed beside");
        auto item = record(kxdProgressItem::zip, "Sample.zip");
        item->additionalItemsFromCodesign = {"libtool.dylib"};
        auto employee = employeeFor(item);
        QString reason;
        // EXPECT and not ASSERT, as a fatal assertion needs a function that returns void. The
        // import itself is left to the caller, who may first put something in its way.
        EXPECT_TRUE(employee->prepareDestination());
        EXPECT_TRUE(item->additionalItemsPrepareFolder(reason)) << reason.toStdString();
        return employee;
    }
    // The one error of the record, as "<code> <type> <message> | <file path>".
    static QString onlyError(const kxdProgressItem& item)
    {
        // None or several errors give a text such as "0 errors", which matches no expected line,
        // so the comparison fails and shows the count. It also keeps first() from being called on
        // an empty list.
        if (item.errors.size() != 1)
            return QString("%1 errors").arg(item.errors.size());
        const auto& error = *item.errors.first();
        // The separator stays when the error has no file path, which is why most expected texts
        // end in " | ".
        return QString::number(error.code) + " " + error.type + " " + error.message + " | " + error.filePath;
    }
};

// One row of the table. Either expectedFile or expectedError is filled, and an empty expectedError
// is what tells the loop to expect success. `before` may be left empty; otherwise it runs once the
// snapshot is set and before the employee exists.
struct DestinationCase {
    const char* name;
    qint64 options;
    QString folder;                    // relative to the scratch folder; "" for none
    std::function<void(PackingStartersTest&, kxdProgressArchive&)> before;
    QString expectedFile;              // relative to the scratch folder; empty when it fails
    QString expectedError;             // "<message>" with %1 for the scratch folder
};

TEST_F(PackingStartersTest, DestinationTable)
{
    const QList<DestinationCase> cases = {
        {"bit set, blank path: beside the application", 1, "   ", {}, "In/Sample.zip", {}},
        {"bit clear: beside the application whatever the path", 0, "Out", {}, "In/Sample.zip", {}},
        {"an existing folder", 1, "Out", [](PackingStartersTest& t, kxdProgressArchive&) { QDir().mkpath(t.sandbox().path("Out")); },
         "Out/Sample.zip", {}},
        {"a missing folder is made", 1, "New", {}, "New/Sample.zip", {}},
        // Folders are made one level at a time, as the file item makes them.
        {"a folder whose parent is missing", 1, "Missing/Deeper", {}, {},
         "Unable to create the destination folder at: %1/Missing/Deeper"},
        {"trailing blanks are part of the folder's name", 1, "Out  ", {}, "Out  /Sample.zip", {}},
        {"a link to a folder is followed", 1, "Linked",
         [](PackingStartersTest& t, kxdProgressArchive&) {
             // The expected file is "Real/Sample.zip" although the chosen path is "Linked": the
             // record must hold the resolved place, not the link's name.
             QDir().mkpath(t.sandbox().path("Real"));
             QFile::link(t.sandbox().path("Real"), t.sandbox().path("Linked"));
         },
         "Real/Sample.zip", {}},
        {"a file at the chosen path is refused and left alone", 1, "Taken",
         [](PackingStartersTest& t, kxdProgressArchive&) { t.write(t.sandbox().path("Taken"), "mine"); }, {},
         "Unable to create the destination folder because a file exists there %1/Taken"},
        {"a folder that cannot be made", 1, "Locked/Out",
         [](PackingStartersTest& t, kxdProgressArchive&) {
             // Copied into the hook by value, because the hook is called after this lambda has
             // returned. A hook answers with an errno value to make the operation fail, or 0 to
             // let it go on.
             const QString refused = t.sandbox().path("Locked/Out");
             kx::FileItem::setFaultHook([refused](const QString& operation, const QString& path) {
                 return operation == "create" && path == refused ? EACCES : 0;
             });
         },
         {}, "Unable to create the destination folder at: %1/Locked/Out"},
        {"a record started again keeps its file", 0, "",
         [](PackingStartersTest& t, kxdProgressArchive& item) { item.file = kx::FileItem(t.sandbox().path("Kept/Sample.zip")); },
         "Kept/Sample.zip", {}},
        {"a name from the application's texts stays one entry", 1, "Out",
         [](PackingStartersTest&, kxdProgressArchive& item) { item.identifier = "../Sample 1/2.zip"; }, "Out/.._Sample 1_2.zip",
         {}},
    };
    // The scratch folder is kept from row to row, so a row that needs a folder missing must use a
    // name no earlier row has made. "Out", made for the third row, is still there for the last.
    for (const DestinationCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto item = record(kxdProgressItem::zip, "Sample.zip");
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, entry.options);
        // An empty folder leaves the key unset. A path of blanks is stored as it is, since joining
        // it to the scratch folder would make it a real path. "Out  " is not blank, so it is
        // joined with its two trailing blanks.
        if (!entry.folder.isEmpty())
            item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath,
                                       entry.folder.trimmed().isEmpty() ? entry.folder : sandbox().path(entry.folder));
        if (entry.before)
            entry.before(*this, *item);
        auto employee = employeeFor(item);
        const bool prepared = employee->prepareDestination();
        const QString scratch = sandbox().scratch();
        if (entry.expectedError.isEmpty()) {
            EXPECT_TRUE(prepared);
            EXPECT_EQ(item->file.nativePath(), sandbox().path(entry.expectedFile));
            EXPECT_EQ(item->filePath(), item->file.nativePath());
            // The folder must exist by now, except where the options are 0: the record started
            // again points into "Kept", which nobody makes, and its file is to be left as it is.
            EXPECT_TRUE(QFileInfo(item->file.parent().nativePath()).isDir() || entry.options == 0);
            EXPECT_TRUE(item->errors.isEmpty());
            EXPECT_TRUE(jobs().items().contains(item));
        } else {
            EXPECT_FALSE(prepared);
            // prepareDestination ends the job itself: besides returning false it has put the error
            // on the record and taken both record and employee out of the queue. For
            // "Missing/Deeper" the message ends in the scratch folder followed by /Missing/Deeper.
            EXPECT_EQ(onlyError(*item), "-3000 troubleshooting/issuesArchives.html " + entry.expectedError.arg(scratch) + " | ");
            EXPECT_EQ(item->currentTask(), kxdProgressItem::error);
            EXPECT_FALSE(jobs().items().contains(item));
            EXPECT_FALSE(jobs().employees().contains(employee));
        }
        // The hook would otherwise stay for the next row. A row that succeeded still has its
        // employee in the queue, as no tool was started to finish it, so the queue is replaced
        // too.
        kx::FileItem::setFaultHook(nullptr);
        renewJobs();
    }
    // Read after the whole table, so that neither the refusal nor the end of that row's queue can
    // have touched the file.
    EXPECT_EQ(read(sandbox().path("Taken")), "mine");
}

// No temporary folder beside the destination: every starter ends its job
// with the same error, and no tool runs.
TEST_F(PackingStartersTest, NoTemporaryFolder)
{
    // A scripted tool writes its ".args" file before its body runs, so even "exit 0" leaves a
    // trace. The absence of these files at the end is the proof that no tool was started.
    const QString ditto = replaceTool("/usr/bin/ditto", "exit 0");
    const QString productbuild = replaceTool("/usr/bin/productbuild", "exit 0");
    const QString canvas = installScriptedBuilder("DMG Canvas.app", "DMGCanvas-Info.plist", kDMGCanvasTool, "exit 0");
    // The template and the builder are both present, so the disk image job can't end early for
    // want of either.
    QDir().mkpath(sandbox().path("Layout.dmgcanvas"));
    const QString destination = sandbox().path("Out");
    for (const qint64 job : {kxdProgressItem::zip, kxdProgressItem::pkg, kxdProgressItem::dmg}) {
        SCOPED_TRACE(job);
        std::shared_ptr<kxdProgressArchive> item;
        // The image job needs a record of a builder's type: a plain archive record would end with
        // the error about no DMG builder, before the temporary folder matters.
        if (job == kxdProgressItem::dmg) {
            auto image = record<kxdProgressDMGCanvas>(job, "Sample.dmg");
            image->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate,
                                        sandbox().path("Layout.dmgcanvas"));
            item = image;
        } else {
            item = record(job, job == kxdProgressItem::zip ? "Sample.zip" : "Sample.pkg");
        }
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, destination);
        const QString archive = destination + "/" + item->identifier;
        // The fault is tied to the archive's final path, for example Out/Sample.zip, and not to a
        // temporary name. The destination folder "Out" has another path and is still made, so the
        // job gets as far as asking for its temporary place.
        kx::FileItem::setFaultHook([archive](const QString& operation, const QString& path) {
            return operation == "create" && path == archive ? ENOSPC : 0;
        });
        jobs().addItem(item);
        EXPECT_EQ(onlyError(*item), "-3000 troubleshooting/issuesArchives.html Unable to create a temporary location | ");
        EXPECT_TRUE(lastEmployee()->tempFile.isNull());
        EXPECT_TRUE(jobs().items().isEmpty());
        EXPECT_TRUE(jobs().employees().isEmpty());
        kx::FileItem::setFaultHook(nullptr);
    }
    for (const QString& tool : {ditto, productbuild, canvas})
        EXPECT_FALSE(QFileInfo::exists(tool + ".args"));
}

TEST_F(PackingStartersTest, ZipArgumentsAndTheStagedItemsOfASingleExecutable)
{
    const QString ditto = replaceTool("/usr/bin/ditto", "echo zip > \"$out\"");
    // A folder whose name a shell would split and expand.
    const QString odd = sandbox().path("It's $HOME \"here\"");
    // m_app has to follow the rename, since record() takes the source from it. The quotes, blanks
    // and $HOME in the name must reach the tool and the log unchanged.
    QDir().rename(sandbox().path("In"), odd);
    m_app = odd + "/Sample.app";
    write(odd + "/libtool.dylib", "signed beside");
    write(odd + "/Sub/helper", "signed too");
    // The file really exists one level above the application's folder, so "../outside.txt" is
    // refused for where it leads and not for being missing.
    write(sandbox().path("outside.txt"), "not ours");
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    item->forcedArchitecture = "arm64";
    // Of the seven entries, "libtool.dylib" comes twice and "Sub/../Sub/helper" winds about but
    // ends inside the folder, so these three are accepted. "missing.txt" is inside but absent. The
    // remaining three leave the folder or name the folder itself and are refused. None of this
    // ends the job.
    item->additionalItemsFromCodesign = {"libtool.dylib", "Sub/../Sub/helper", "missing.txt", "../outside.txt",
                                         "/etc/hostname", ".", "libtool.dylib"};
    jobs().addItem(item);
    const auto employee = lastEmployee();
    ASSERT_TRUE(employee);
    // Both paths are read before the loop runs, because the employee is gone once the job is done.
    const QString temporary = employee->tempFile.nativePath();
    const QString staging = item->additionalItemsFolder.nativePath();
    ASSERT_FALSE(staging.isEmpty());
    runUntilIdle();

    // With extra items the source handed to ditto is the staging folder, not the application. The
    // temporary file comes last, which is where the script finds "$out".
    EXPECT_EQ(toolArguments(ditto), (QStringList{"-ck", "--sequesterRsrc", "--keepParent", "--noqtn", "--arch", "arm64",
                                                 staging, temporary}));
    const QStringList lines = log();
    EXPECT_TRUE(lines.contains("Making Zip Archive of \"Sample.app\" at \"" + temporary + "\"."));
    EXPECT_TRUE(lines.contains("⚠️ Error preparing archive: doesn't exist \"" + odd + "/missing.txt\"."));
    for (const QString refused : {"../outside.txt", "/etc/hostname", "."})
        EXPECT_TRUE(lines.contains("⚠️ Error preparing archive: Invalid path \"" + odd + "/" + refused + "\"."))
            << refused.toStdString();
    // The second "libtool.dylib" replaced the first link without complaint.
    EXPECT_FALSE(logText().contains("Can't"));
    // The script wrote "zip" to the temporary file, so finding it here shows that this file was
    // moved into place under the archive's name.
    EXPECT_EQ(read(odd + "/Sample.zip"), "zip\n");
    EXPECT_EQ(item->currentTask(), kxdProgressItem::completed);
    // The employee is gone, and with it the staging folder.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The parent is checked because the staging folder lies one level inside a private folder, and
    // both have to go.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(staging).path()));
    EXPECT_TRUE(log().contains("Cleaned additional items folder: Removed from disk."));
}

TEST_F(PackingStartersTest, ImportedItemsAreHardLinks)
{
    const auto employee = preparedToImport();
    const auto item = employee->item;
    ASSERT_FALSE(item->additionalItemsFolder.isNull());
    // A file of the same name with other content is already there. The import must replace it: if
    // the old one stayed, the numbers compared below would differ.
    write(item->additionalItemsFolder.nativePath() + "/libtool.dylib", "stale");
    employee->importItemsFromCodeSign();
    EXPECT_EQ(inode(item->additionalItemsFolder.nativePath() + "/libtool.dylib"), inode(sandbox().path("In/libtool.dylib")));
    EXPECT_FALSE(logText().contains("⚠️")) << logText().toStdString();
}

// The items signed beside go in beneath the working folder held since its
// making: a link put at the private folder's name afterwards leads nowhere
// they are written, and what it leads to is left as it was.
TEST_F(PackingStartersTest, ImportedItemsGoBeneathTheHeldWorkingFolder)
{
    // The victim has an inner folder "Sample", the same name the staging folder has inside its
    // private folder. An import that went by path would therefore find private folder/Sample
    // through the link and write into victim/Sample.
    write(sandbox().path("victim/Sample/theirs.txt"), "theirs");
    const auto employee = preparedToImport();
    const auto item = employee->item;
    ASSERT_FALSE(item->additionalItemsFolder.isNull());
    const QString staging = item->additionalItemsFolder.parent().nativePath();
    // The folder is renamed, not removed, so what was opened earlier still exists under the new
    // name. Only then is its old name free for the link.
    ASSERT_TRUE(QDir().rename(staging, staging + " moved"));
    ASSERT_TRUE(QFile::link(sandbox().path("victim"), staging));
    employee->importItemsFromCodeSign();
    EXPECT_EQ(QDir(sandbox().path("victim/Sample")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"theirs.txt"});
    // The item arrived in the renamed folder, which can only be reached through what was held from
    // its making, as the old name now leads elsewhere.
    EXPECT_EQ(inode(staging + " moved/Sample/libtool.dylib"), inode(sandbox().path("In/libtool.dylib")));
    // Nor does the clean-up go through the link.
    item->additionalItemsCleanUp();
    EXPECT_EQ(read(sandbox().path("victim/Sample/theirs.txt")), "theirs");
}

// A missing destination folder is made beneath its parent held: a link put
// at the parent's name as the folder is made leads nowhere the folder or the
// archive goes, and what it leads to is left as it was.
TEST_F(PackingStartersTest, AMissingDestinationIsMadeBeneathItsHeldParent)
{
    replaceTool("/usr/bin/ditto", "echo zip > \"$out\"");
    QDir().mkpath(sandbox().path("Above"));
    QDir().mkpath(sandbox().path("victim"));
    const QString made = sandbox().path("Above/New");
    // Here the hook is a moment in time and not a fault: it swaps the parent when the folder is
    // about to be made and returns 0 so the making goes on. `swapped` limits this to once, since
    // on a second call "Above" would already be the link; changing it is why the lambda is
    // mutable.
    kx::FileItem::setFaultHook([this, made, swapped = false](const QString& operation, const QString& path) mutable {
        if (operation == "create" && path == made && !swapped) {
            swapped = true;
            QDir().rename(sandbox().path("Above"), sandbox().path("Above moved"));
            QFile::link(sandbox().path("victim"), sandbox().path("Above"));
        }
        return 0;
    });
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
    item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, made);
    jobs().addItem(item);
    runUntilIdle();
    kx::FileItem::setFaultHook(nullptr);
    EXPECT_TRUE(QDir(sandbox().path("victim")).isEmpty());
    // "New" and the archive must both lie in the parent that was renamed away, which shows that
    // neither the folder's making nor the archive's final move looked up "Above" again.
    EXPECT_EQ(read(sandbox().path("Above moved/New/Sample.zip")), "zip\n") << logText().toStdString();
}

TEST_F(PackingStartersTest, StagingFailureEndsTheZipJob)
{
    const QString ditto = replaceTool("/usr/bin/ditto", "exit 0");
    // Only paths inside or at a "kxTemp_" name are refused, so the destination is prepared as
    // usual and the failure comes from the staging step.
    kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
        return operation == "create" && path.contains("/kxTemp_") ? EACCES : 0;
    });
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    // The name need not exist, because the folder fails before an item is looked at.
    item->additionalItemsFromCodesign = {"anything"};
    jobs().addItem(item);
    const QString folder = item->additionalItemsFolder.nativePath();
    ASSERT_EQ(item->errors.size(), 1);
    const auto& error = *item->errors.first();
    EXPECT_EQ(error.code, -45);
    EXPECT_EQ(error.type, "troubleshooting/issuesArchives.html");
    EXPECT_TRUE(error.message.startsWith("Failed to create archive - ")) << error.message.toStdString();
    EXPECT_EQ(error.filePath, folder);
    // The reason is cut out of the error and not spelled out here, so the test holds whatever its
    // wording, as long as the log line carries the same text.
    const QString reason = error.message.mid(QString("Failed to create archive - ").size());
    EXPECT_TRUE(log().contains("⚠️ Error preparing to Zip:   \"" + reason + "\"."));
    EXPECT_FALSE(QFileInfo::exists(ditto + ".args"));
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_TRUE(jobs().employees().isEmpty());
}

TEST_F(PackingStartersTest, InstallerArgumentsIdentityAndThinning)
{
    const QString productbuild = replaceTool("/usr/bin/productbuild", "echo pkg > \"$out\"");
    // Unsigned: one log line with the empty identity.
    auto plain = record(kxdProgressItem::pkg, "Sample.pkg");
    jobs().addItem(plain);
    const QString plainTemporary = lastEmployee()->tempFile.nativePath();
    runUntilIdle();
    EXPECT_EQ(toolArguments(productbuild), (QStringList{"--component", m_app, "/Applications", plainTemporary}));
    // The replaced tool has no version to show, which leaves two blanks in a row in the expected
    // text.
    EXPECT_TRUE(log().contains("Making PKG Archive of \"Sample.app\" at \"" + plainTemporary
                               + "\". With identity \"\" and version  of productbuild."))
        << logText().toStdString();
    // The script appends to this file, so without removing it the arguments of the second package
    // would follow those of the first.
    QFile::remove(productbuild + ".args");

    // Signed, with a name that needs quoting, and thinned by a ditto that fails.
    const QString ditto = replaceTool("/usr/bin/ditto", "echo 'ditto: no such architecture'; exit 1");
    const QString identity = "Developer ID Installer: O'Brien & Daughters Ltd (A1B2C3D4E5)";
    auto item = record(kxdProgressItem::pkg, "Sample.pkg");
    item->signingIdentifier = identity;
    item->forcedArchitecture = "arm64";
    jobs().addItem(item);
    const auto employee = lastEmployee();
    const QString temporary = employee->tempFile.nativePath();
    // `command` is the line as a shell would need it: the apostrophe is written by closing the
    // quote, adding an escaped apostrophe and opening the quote again. The tool itself gets the
    // identity as one plain argument, as the check after the run shows.
    EXPECT_EQ(employee->command, "/usr/bin/productbuild --component " + kx::FileItem::shellEscaped(m_app)
                                     + " /Applications --sign 'Developer ID Installer: O'\\''Brien & Daughters Ltd (A1B2C3D4E5)' "
                                     + kx::FileItem::shellEscaped(temporary));
    runUntilIdle();
    EXPECT_EQ(toolArguments(ditto), (QStringList{"--arch", "arm64", m_app, QFileInfo(temporary).path() + "/Sample.app"}));
    EXPECT_TRUE(log().contains("There was a problem trimming Sample.app architecture to arm64; \"ditto: no such architecture\n\"."))
        << logText().toStdString();
    // A failed thinning is logged but does not end the job: the package is made from the untouched
    // application, so m_app stands here and not the copy beside the temporary file.
    EXPECT_EQ(toolArguments(productbuild), (QStringList{"--component", m_app, "/Applications", "--sign", identity, temporary}));
    EXPECT_TRUE(log().contains("Making Signed PKG of \"Sample.app\" at \"" + temporary + "\".\nWith identity \"" + identity
                               + "\" and version  of productbuild."));
}

// The thinned copy is made by the stand-in ditto, packaged, and goes with
// the temporary folder once the package is in place.
TEST_F(PackingStartersTest, ThinnedCopyIsPackagedAndRemoved)
{
    // "$2" is the path after --component. The script writes what it finds in that application into
    // the package, so the package's own content later tells which architecture was packed.
    const QString productbuild = replaceTool("/usr/bin/productbuild",
                                             "llvm-lipo-14 -info \"$2/Contents/MacOS/Sample\" > \"$out\"");
    auto item = record(kxdProgressItem::pkg, "Sample.pkg");
    item->forcedArchitecture = "arm64";
    jobs().addItem(item);
    const QString temporary = lastEmployee()->tempFile.nativePath();
    runUntilIdle();
    EXPECT_EQ(toolArguments(productbuild).value(1), QFileInfo(temporary).path() + "/Sample.app");
    // This wording is printed for a file of one architecture; one with several is described by a
    // list instead.
    EXPECT_TRUE(read(sandbox().path("In/Sample.pkg")).contains("is architecture: arm64"))
        << read(sandbox().path("In/Sample.pkg")).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporary).path()));
    EXPECT_EQ(item->currentTask(), kxdProgressItem::completed);
}

// However productbuild ends, the thinned copy does not outlive it, neither
// beside the archive nor in the Trash with the temporary folder.
TEST_F(PackingStartersTest, ThinnedCopyGoesWhateverTheEnd)
{
    // In the last row `exec` puts sleep in the place of bash, so that ending the process ends the
    // sleep as well and leaves no child running.
    const struct {
        const char* name;
        QByteArray productbuild;
        bool kill;
    } cases[] = {
        {"fails before writing", "exit 1", false},
        {"fails after writing part of the package", "echo part > \"$out\"; exit 1", false},
        {"killed while it runs", "exec sleep 600", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replaceTool("/usr/bin/productbuild", c.productbuild);
        auto item = record(kxdProgressItem::pkg, "Sample.pkg");
        item->forcedArchitecture = "arm64";
        jobs().addItem(item);
        // A guarded pointer, because the employee may be deleted while the event loop below runs.
        const QPointer<workplace::packingEmployee> employee = lastEmployee();
        ASSERT_TRUE(employee);
        const QString thinned = employee->tempFile.parent().nativePath() + "/Sample.app";
        // The copy is there as soon as addItem returns, as the thinning comes before productbuild
        // is started. Without this check, its absence at the end would prove nothing.
        ASSERT_TRUE(QFileInfo::exists(thinned + "/Contents/Info.plist"));
        if (c.kill) {
            jobs().killItem(item);
            QDeadlineTimer deadline(60000);
            // Waits for the process itself to stop, whereas runUntilIdle looks only at the queue's
            // list of employees.
            while (employee && employee->isRunning() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::processEvents();
        }
        runUntilIdle();
        EXPECT_FALSE(QFileInfo::exists(thinned));
        // The filter finds the name anywhere in a path, so a copy still inside a trashed temporary
        // folder is caught too.
        EXPECT_TRUE(trashed().filter("Sample.app").isEmpty()) << trashed().join(", ").toStdString();
        EXPECT_EQ(item->currentTask(), c.kill ? kxdProgressItem::cancelled : kxdProgressItem::error);
    }
}

// One way for an image job to fail at its start. `make` sets up the builders and files on the disk
// as well as the record, so it must run just before the job is added.
struct ImageStartCase {
    const char* name;
    std::function<std::shared_ptr<kxdProgressArchive>(PackingStartersTest&)> make;
    QString error;      // "<code> <type> <message> | <file path>", %1 the scratch folder
};

TEST_F(PackingStartersTest, ImageStarterFailures)
{
    const auto canvas = [](PackingStartersTest& t, const QString& templatePath) {
        auto item = t.record<kxdProgressDMGCanvas>(kxdProgressItem::dmg, "Sample.dmg");
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate, templatePath);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, t.sandbox().path("Out"));
        return std::shared_ptr<kxdProgressArchive>(item);
    };
    const QList<ImageStartCase> cases = {
        {"the template is missing",
         [&](PackingStartersTest& t) {
             // The builder is installed, so the template is the only thing missing. The rows about
             // builders do the reverse and supply whatever else the job needs.
             t.installScriptedBuilder("DMG Canvas.app", "DMGCanvas-Info.plist", kDMGCanvasTool, "exit 0");
             return canvas(t, t.sandbox().path("Gone $1.dmgcanvas"));
         },
         "-3000 troubleshooting/issuesArchives.html Unable to find the DMG template file: %1/Gone $1.dmgcanvas | "},
        {"no template at all",
         [&](PackingStartersTest& t) {
             t.installScriptedBuilder("DMG Canvas.app", "DMGCanvas-Info.plist", kDMGCanvasTool, "exit 0");
             return canvas(t, QString());
         },
         "-3000 troubleshooting/issuesArchives.html Unable to find the DMG template file:  | "},
        {"DMG Canvas is not installed",
         [&](PackingStartersTest& t) {
             QDir().mkpath(t.sandbox().path("Layout.dmgcanvas"));
             return canvas(t, t.sandbox().path("Layout.dmgcanvas"));
         },
         "-3000 troubleshooting/issuesArchives.html Unable to find DMG Canvas | "},
        {"DropDMG is not installed, after the staging folder was built",
         [](PackingStartersTest& t) {
             auto item = t.record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Sample.dmg");
             t.write(t.sandbox().path("In/extra.txt"), "x");
             item->additionalItemsFromCodesign = {"extra.txt"};
             return std::shared_ptr<kxdProgressArchive>(item);
         },
         "-3000 troubleshooting/issuesArchives.html Unable to find DropDMG | "},
        {"a record of neither builder",
         [](PackingStartersTest& t) { return t.record(kxdProgressItem::dmg, "Sample.dmg"); },
         "-3000 troubleshooting/issuesArchives.html Unable to find a DMG builder for this archive | "},
    };
    for (const ImageStartCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto item = entry.make(*this);
        jobs().addItem(item);
        // Uses replace and not arg, because some rows hold no %1 and arg would warn about them.
        EXPECT_EQ(onlyError(*item), QString(entry.error).replace("%1", sandbox().scratch()));
        EXPECT_TRUE(jobs().items().isEmpty());
        EXPECT_TRUE(jobs().employees().isEmpty());
        // No temporary folder is left behind in the destination's volume.
        if (const auto employee = lastEmployee(); employee && !employee->tempFile.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(employee->tempFile.parent().nativePath()));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The clean-up of the staging folder hangs on the employee's deletion, so the deferred
        // deletions just above must be carried out before the folder is searched.
        EXPECT_TRUE(QDir(sandbox().path("In")).entryList({"kxTemp_*"}, QDir::Dirs).isEmpty());
        renewJobs();
        // Removes the builder a row installed: the second row leaves DMG Canvas behind, while the
        // third expects that none is found.
        QDir(sandbox().root() + "/Applications").removeRecursively();
        QDir().mkpath(sandbox().root() + "/Applications");
    }
}

// A builder an archive can have put in ~/Applications is run only once the
// person allowed that copy: "Don't Use" (the default) finds none and runs
// nothing; "Use" runs it, and the choice holds for later runs unasked.
TEST_F(PackingStartersTest, ABuilderOnlyInTheUsersOwnApplicationsRunsOnceThePersonChoseIt)
{
    installScriptedBuilder("DropDMG.app", "DropDMG-Info.plist", kDropDMGTool, "exit 1");
    const QString own = sandbox().home() + "/Applications/DropDMG.app";
    ASSERT_TRUE(QDir().mkpath(sandbox().home() + "/Applications"));
    // Moved and not copied, so that the shared Applications folder has no DropDMG and the person's
    // own copy is the only one to find.
    ASSERT_TRUE(QDir().rename(sandbox().root() + "/Applications/DropDMG.app", own));
    // The path returned at installation no longer holds after the move. The script writes its
    // arguments beside itself, so they are looked for here.
    const QString tool = own + kDropDMGTool;
    const auto interaction = ScriptedInteraction::install();
    Tarnkit::installInteractionDialogs();
    // Gives back the record and whether the tool ran. Each call ends with a new queue, so a choice
    // that lasts over several calls can't be one the queue remembers.
    const auto pack = [&] {
        auto item = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Sample.dmg");
        jobs().addItem(item);
        runUntilIdle();
        const bool ran = QFileInfo::exists(tool + ".args");
        QFile::remove(tool + ".args");
        renewJobs();
        return std::make_pair(item, ran);
    };
    interaction->pressCaption("Don't Use");
    const auto [refused, ranRefused] = pack();
    EXPECT_FALSE(ranRefused);
    EXPECT_EQ(onlyError(*refused), "-3000 troubleshooting/issuesArchives.html Unable to find DropDMG | ");
    ASSERT_EQ(interaction->dialogs().size(), 1);
    EXPECT_EQ(interaction->dialogs().first().message, "Use the copy of DropDMG in your own Applications folder?");
    EXPECT_TRUE(interaction->dialogs().first().explanation.contains("\n" + own + "\n"))
        << interaction->dialogs().first().explanation.toStdString();
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(interaction->dialogs().first()), (QStringList{"Don't Use", "Use"}));

    interaction->pressCaption("Use");
    EXPECT_TRUE(pack().second);
    // The count went from one to two: the refusal was not kept, and the question came again.
    EXPECT_EQ(interaction->dialogs().size(), 2);
    EXPECT_TRUE(pack().second) << "chosen once";
    // Still two: once "Use" is chosen, the third run asks nothing and runs the tool.
    EXPECT_EQ(interaction->dialogs().size(), 2);
    Tarnkit::removeInteractionDialogs();
    kx::ui::Interaction::install(nullptr);
}

TEST_F(PackingStartersTest, DMGCanvasArguments)
{
    // Writes to "$2" and not "$out": when -setFilePath follows the temporary file, the last
    // argument is the application itself.
    const QString tool = installScriptedBuilder("DMG Canvas.app", "DMGCanvas-Info.plist", kDMGCanvasTool,
                                                "echo image > \"$2\"");
    replaceTool("/usr/bin/codesign", "exit 0");
    replaceTool("/usr/bin/hdiutil", "echo 'Format Description: UDIF read-only compressed (zlib)'");
    QDir().mkpath(sandbox().path("Layout.dmgcanvas"));
    setDefault("mlogSigningCommands", true);
    for (const qint64 options : {0, 1}) {
        SCOPED_TRACE(options);
        auto item = record<kxdProgressDMGCanvas>(kxdProgressItem::dmg, "Sample.dmg");
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate,
                                   sandbox().path("Layout.dmgcanvas"));
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasOptions, options);
        jobs().addItem(item);
        const auto employee = lastEmployee();
        const QString temporary = employee->tempFile.nativePath();
        const QString command = employee->command;
        runUntilIdle();
        QStringList expected{item->packingSnapshot->value(DocumentSettingsKeys::Packing::kDMGCanvasTemplate).toString(),
                             temporary};
        // With the option at 0 the job names the application for the builder. With 1 the
        // template's own choice stands, and only the template and the output are passed.
        if (options == 0)
            expected << "-setFilePath" << "Sample.app" << m_app;
        EXPECT_EQ(toolArguments(tool), expected);
        EXPECT_TRUE(command.startsWith(kx::FileItem::shellEscaped(tool) + " ")) << command.toStdString();
        EXPECT_TRUE(log().contains(command)) << "the command is logged";
        EXPECT_TRUE(log().contains("DMG Canvas 4.0.9 (4090); make archive of \"Sample.app\" at \"" + temporary + "\"."));
        EXPECT_TRUE(log().contains(options == 0 ? "Forcing DMG Canvas to use the application at \"" + m_app + "\"."
                                                : "DMG Canvas is using the application specified in the template."));
        EXPECT_EQ(item->currentTask(), kxdProgressItem::completed);
        QFile::remove(tool + ".args");
    }
}

TEST_F(PackingStartersTest, DropDMGArguments)
{
    // The last argument but one is the destination folder. The tool picks its own file name there,
    // "Made.dmg", so the job has to find the image and not rely on a name it gave.
    const QString tool = installScriptedBuilder("DropDMG.app", "DropDMG-Info.plist", kDropDMGTool,
                                                "echo image > \"${@: -2:1}/Made.dmg\"");
    replaceTool("/usr/bin/codesign", "exit 0");
    replaceTool("/usr/bin/hdiutil", "exit 1");
    // An empty value removes the key. The option --APP_VERSION is still expected, with an empty
    // argument after it.
    setInfoValue("CFBundleVersion", "");
    setInfoValue("CFBundleDisplayName", "Sample's \"Display\"");
    // The builder writes in the packing's own fresh work folder, shown here as "WORK".
    const auto start = [&](const std::shared_ptr<kxdProgressDropDMG>& item) {
        jobs().addItem(item);
        const auto employee = lastEmployee();
        const QString work = employee ? employee->tempFile.parent().nativePath() : QString();
        EXPECT_TRUE(QFileInfo(work).isDir()) << work.toStdString();
        runUntilIdle();
        QStringList arguments = toolArguments(tool);
        QFile::remove(tool + ".args");
        // The folder's name differs from run to run. The pattern is escaped and anchored at both
        // ends, so only an argument that is exactly this folder turns into "WORK".
        arguments.replaceInStrings(QRegularExpression("^" + QRegularExpression::escape(work) + "$"), "WORK");
        return arguments;
    };
    auto item = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Sample 1.0.dmg");
    item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDROPDMGConfiguration, "Release $USER");
    EXPECT_EQ(start(item), (QStringList{"--config-name", "Release $USER", "--base-name", "Sample 1.0.dmg", "--APP_BASENAME",
                                        "Sample's \"Display\"", "--APP_SHORT_VERSION_STRING", "1.2.3", "--APP_VERSION", "",
                                        "--destination", "WORK", m_app}));
    // The log names the archive's final path here, where the DMG Canvas line names the temporary
    // file.
    EXPECT_TRUE(log().contains("DropDMG 3.6.8 (3680); make archive of \"Sample.app\" at \"" + sandbox().path("In/Sample 1.0.dmg")
                               + "\"."))
        << logText().toStdString();

    // Extra items: the staging folder is the source; no configuration.
    write(sandbox().path("In/extra.txt"), "x");
    auto staged = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Staged.dmg");
    staged->additionalItemsFromCodesign = {"extra.txt"};
    // Does not use start(), since the staging folder's path has to be read after the job is added
    // and before the loop lets it be cleaned up.
    jobs().addItem(staged);
    const QString folder = staged->additionalItemsFolder.nativePath();
    runUntilIdle();
    const QStringList arguments = toolArguments(tool);
    // Without a configuration the --config-name pair is left out altogether, not passed with an
    // empty value.
    EXPECT_EQ(arguments.first(), "--base-name");
    EXPECT_EQ(arguments.last(), folder);
    QFile::remove(tool + ".args");

    // Not an application: no application options.
    const QString notes = write(sandbox().path("In/notes.txt"), "plain");
    auto plain = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Notes.dmg");
    // record() always points at the application, so the source is changed afterwards, before the
    // job starts and reads it. The three --APP options are then gone.
    plain->sourceFile->file = kx::FileItem(notes);
    EXPECT_EQ(start(plain), (QStringList{"--base-name", "Notes.dmg", "--destination", "WORK", notes}));
}

} // namespace
} // namespace kxtest

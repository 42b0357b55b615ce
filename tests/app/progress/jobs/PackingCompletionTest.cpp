// The end of every packing run, over scripted tools: the judged exit status,
// the swap into the destination, a disk image's signature check and signing,
// the DropDMG builder's own output file, the chain, the submission and the
// cancelled and killed jobs.

#include "tests/app/progress/jobs/PackingFixture.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "app/progress/jobs/completionScriptConfirmation.h"

#include "platform/core/FileItem.h"

#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real zip at `zip` holding Sample.app's Info.plist with `text` in it, made
// by bsdtar as ditto's zips are read: the rezip compares the entries of the
// old archive and the new one. Returns the zip's bytes.
QByteArray sampleZip(const QString& zip, const QByteArray& text)
{
    // The tree is deleted when the function returns. The zip lies outside it and stays.
    QTemporaryDir tree;
    EXPECT_TRUE(QDir().mkpath(tree.path() + "/Sample.app/Contents"));
    QFile plist(tree.path() + "/Sample.app/Contents/Info.plist");
    EXPECT_TRUE(plist.open(QIODevice::WriteOnly) && plist.write(text) == text.size());
    // Closing writes the buffered text to the disk. bsdtar reads the file from another process and
    // could otherwise find it empty.
    plist.close();
    EXPECT_TRUE(QDir().mkpath(QFileInfo(zip).path()));
    // With -C the entries are named from Sample.app on, without the temporary folder's path. Two
    // zips made from different trees then hold the same entry names, which the rezip's comparison
    // needs.
    EXPECT_TRUE(kxtest::runProgram("bsdtar", {"--format", "zip", "-cf", zip, "-C", tree.path(), "Sample.app"}).ok());
    QFile made(zip);
    EXPECT_TRUE(made.open(QIODevice::ReadOnly));
    return made.readAll();
}

} // namespace

namespace kxtest {
namespace {

class ASAccountStandIn {};

// A non-null account: the employee only asks whether there is one.
std::shared_ptr<ASAccount> someAccount()
{
    static ASAccountStandIn account;
    // The pointer is built on an empty owner, so it is not null, yet nothing is counted or
    // deleted. The object behind it is no real account, so no member of it may be used.
    return std::shared_ptr<ASAccount>(std::shared_ptr<void>(), reinterpret_cast<ASAccount*>(&account));
}

// Answers the signature check alone. Any other call passes the condition by and ends with status
// 0, so signing succeeds unless a row appends more lines. The closing line break is there for
// them.
constexpr const char* kNotSigned = "if [ \"$1\" = -vvvv ]; then echo \"$out: code object is not signed at all\"; exit 1; fi\n";

// What a row's check needs once the run is over. The paths are copied at the start, because the
// employee and its temporary folder may be gone by then.
struct PackRun {
    std::shared_ptr<kxdProgressArchive> record;
    QString temporary;    // the employee's temporary archive (for DropDMG: in the folder it is told to write in)
    QString destination;  // the record's final file
    QString codesign;     // the scripted codesign
    QString packer;       // the scripted packing tool
};

// Declared ahead because the two depend on each other: a case's functions take the fixture, and
// the fixture is built on the case as its parameter.
class PackingCompletionTest;

// One row of the table: the tools' scripts, a hook that changes the record before it is queued,
// and the check after the run. The hook may be left empty, but check is called for every row and
// has to be set.
struct CompletionCase {
    const char* name;
    // 60 is no kind of job of its own. start() turns it into a disk image record of the DropDMG
    // class.
    qint64 job;             // 2 zip, 5 package, 6 disk image by DMG Canvas, 60 by DropDMG
    QByteArray tool;        // the packing tool's script body
    // Where the script has to write depends on the tool: ditto and productbuild rows use "$out",
    // DMG Canvas rows "$2", and DropDMG rows the folder named after --destination.
    QByteArray codesign;    // codesign's (disk images)
    std::function<void(kxdProgressArchive&, PackingCompletionTest&)> before;
    std::function<void(PackRun&, PackingCompletionTest&)> check;
    bool cancelWhileRunning = false;
};

// Lets a failing row be printed by its title. Without it the test library would show the bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const CompletionCase& entry)
{
    return out << entry.name;
}

class PackingCompletionTest : public PackingTest, public ::testing::WithParamInterface<CompletionCase> {
public:
    // Installs the scripted tools, fills in the record, lets the row's hook change it, and queues
    // it last. The order matters: adding the item starts the work, so tools, settings or files put
    // in place later could be missed.
    PackRun start(const CompletionCase& entry)
    {
        PackRun run;
        std::shared_ptr<kxdProgressArchive> item;
        if (entry.job == kxdProgressItem::dmg) {
            auto canvas = record<kxdProgressDMGCanvas>(kxdProgressItem::dmg, "Sample.dmg");
            write(sandbox().path("Layout.dmgcanvas/Template.plist"), "{}");
            canvas->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate,
                                         sandbox().path("Layout.dmgcanvas"));
            item = canvas;
            run.packer = installScriptedBuilder("DMG Canvas.app", "DMGCanvas-Info.plist", kDMGCanvasTool, entry.tool);
        } else if (entry.job == 60) {
            item = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Sample.dmg");
            run.packer = installScriptedBuilder("DropDMG.app", "DropDMG-Info.plist", kDropDMGTool, entry.tool);
        } else {
            item = record(entry.job, entry.job == kxdProgressItem::pkg ? "Sample.pkg" : "Sample.zip");
            run.packer = replaceTool(entry.job == kxdProgressItem::zip ? "/usr/bin/ditto" : "/usr/bin/productbuild",
                                     entry.tool);
        }
        // A row without a codesign script gets one that succeeds at everything. A disk image then
        // counts as signed already and no signing follows, as in the DropDMG rows.
        run.codesign = replaceTool("/usr/bin/codesign", entry.codesign.isEmpty() ? QByteArray("exit 0") : entry.codesign);
        // The two settings together send the finished archive to Out, where the rows look for it.
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, sandbox().path("Out"));
        run.record = item;
        // The hook comes after the settings above, so a row can still replace them.
        if (entry.before)
            entry.before(*item, *this);
        jobs().addItem(item);
        // Read before any event is handled, while the employee still works on its temporary
        // archive. If no employee was started the path stays empty.
        if (const auto employee = lastEmployee())
            run.temporary = employee->tempFile.nativePath();
        run.destination = item->file.nativePath();
        return run;
    }
    // Compares the object and not its name, so another job for the same archive wouldn't count.
    bool queued(const std::shared_ptr<kxdProgressItem>& job) const { return jobs().items().contains(job); }
    // The job chained behind the archive in many rows. Whether it stands in the queue afterwards
    // tells if the chain went on. Each test has its own.
    std::shared_ptr<kxdProgressItem> next = std::make_shared<kxdProgressItem>();
};

const QString kArchivesHelp = "troubleshooting/issuesArchives.html";

// An archive the run submits on its own once it is made.
void submittedAutomatically(kxdProgressArchive& item)
{
    // All three are needed for a submission. Rows below leave out autoSubmit, which ends in
    // readyToSubmit, or the account, which ends in completed.
    item.suitableForSubmission = true;
    item.submissionAccount = someAccount();
    item.autoSubmit = true;
}

// "On Packing Completion" set on the record: a confirmed script that appends
// its argument to "completion.runs", and the reveal in the Finder.
void onCompletion(kxdProgressArchive& item, PackingCompletionTest& t)
{
    // The script finds its own folder from $0, so completion.runs lies beside it whatever the
    // working folder is. Each run adds one line, which makes a second run visible.
    const QString script = t.write(t.sandbox().path("Scripts/done.sh"),
                                   "#!/bin/bash\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/completion.runs\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Confirmed after the content and the permissions are final. If this fails, the ASSERT leaves
    // only this helper: the job still runs, without a script, and the row's own check fails.
    ASSERT_TRUE(completionScriptConfirmation::confirm(script));
    item.completionShellScriptPath = script;
    item.completionOptions = kxdProgressArchive::kRevealInFinder;
}
// The archives the script was run with, and those revealed, in order.
QStringList completionRuns(PackingCompletionTest& t)
{
    // Splitting leaves an empty part behind the last line break: "a\n" gives "a" and "", and the
    // "" is dropped. If the script never ran, the text is empty, the split still gives one empty
    // part, and the list ends up empty.
    QStringList runs = QString::fromUtf8(t.read(t.sandbox().path("Scripts/completion.runs"))).split(u'\n');
    runs.removeLast();
    // The reveals are put behind the script runs, whichever came first in time.
    for (const QString& action : t.workspaceActions())
        if (action.startsWith("reveal "))
            runs << action;
    return runs;
}

// The tool script's "$dest": the folder its --destination names.
// A builder not told its folder stops: "$dest/…" would write at the top of the file system.
const QByteArray kWorkFolder =
    "dest=; for ((i = 1; i < $#; i++)); do if [ \"${!i}\" = --destination ]; then j=$((i + 1)); dest=\"${!j}\"; fi; done; "
    "[ -n \"$dest\" ] || { echo 'the builder was given no --destination' >&2; exit 97; }; ";

// An earlier archive in Out and a file of the user's the builder may name,
// link or give a second name: the victim, in the test's own folder.
void victimPlanted(kxdProgressArchive&, PackingCompletionTest& t)
{
    // Stands for the release made before. A refused image must leave it as it is.
    t.write(t.sandbox().path("Out/Sample.dmg"), "old");
    // The script learns the path from the environment, since its text is fixed before the sandbox
    // of the test exists.
    t.sandbox().setEnv("KX_TEST_VICTIM", t.write(t.sandbox().path("In/Thesis.dmg"), "thesis").toUtf8());
}

// What DropDMG left is refused: the earlier archive and the victim stand as
// they were, the job stops, and its work folder is gone.
void builderImageRefused(PackRun& run, PackingCompletionTest& t)
{
    ASSERT_EQ(run.record->errors.size(), 1);
    // The same code and message as for a failed move. The reason itself is found in the log.
    EXPECT_EQ(run.record->errors.first()->code, -3000);
    EXPECT_EQ(run.record->errors.first()->message, "Unable to move item from the temporary folder.");
    EXPECT_TRUE(t.logText().contains("DropDMG left no disk image to take in")) << t.logText().toStdString();
    EXPECT_EQ(t.read(run.destination), "old");
    const QString victim = t.sandbox().path("In/Thesis.dmg");
    EXPECT_EQ(t.read(victim), "thesis");
    // Reading follows a link, so the right text alone wouldn't show that the file itself is still
    // there.
    EXPECT_FALSE(QFileInfo(victim).isSymLink());
    // Hidden entries are listed too, so a staging file left behind under a name with a dot would
    // be noticed.
    EXPECT_EQ(QDir(t.sandbox().path("Out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Sample.dmg"});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(run.temporary).path()));
    // The refusal comes before the signature check, which would otherwise look at the earlier
    // archive still standing at the destination.
    EXPECT_FALSE(t.logText().contains("Checking DMG code signature"));
}

QList<CompletionCase> completionCases()
{
    // The fields stand in the order of CompletionCase: title, job, tool script, codesign script,
    // hook, check. {} leaves out a script or the hook. The functions run later, each with the
    // fixture of its own test.
    return {
        {"a failing tool records its status and output; the chain stops", kxdProgressItem::zip,
         "echo 'ditto: cannot read source'; exit 1", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) { item.nextJob = t.next; },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_TRUE(t.log().contains("⚠️ Error:   1 \"ditto: cannot read source\"."));
             const QStringList lines = t.log();
             // The command has to follow the error directly, so the error's place is looked up
             // first. Its paths are escaped as a shell would need them.
             const qsizetype at = lines.indexOf("⚠️ Error:   1 \"ditto: cannot read source\".");
             ASSERT_GE(at, 0);
             EXPECT_EQ(lines.value(at + 1), "   Command: /usr/bin/ditto -ck --sequesterRsrc --keepParent --noqtn "
                                                + kx::FileItem::shellEscaped(t.sandbox().path("In/Sample.app")) + " "
                                                + kx::FileItem::shellEscaped(run.temporary));
             ASSERT_EQ(run.record->errors.size(), 1);
             const auto& error = *run.record->errors.first();
             EXPECT_EQ(error.code, 1);
             EXPECT_EQ(error.type, kArchivesHelp);
             // The record keeps the tool's output with its line break, while the log line above
             // shows it trimmed.
             EXPECT_EQ(error.message, "Unable to create zip archive. ditto: cannot read source\n");
             // The error names the final path although nothing was written there. After a failed
             // swap it names the temporary archive, where the file then is.
             EXPECT_EQ(error.filePath, run.destination);
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::error);
             EXPECT_FALSE(t.queued(run.record));
             EXPECT_FALSE(t.queued(t.next));
             // Nothing was written: the empty temporary folder is simply gone.
             EXPECT_FALSE(QFileInfo::exists(QFileInfo(run.temporary).path()));
             EXPECT_TRUE(t.trashed().isEmpty());
         }},
        {"a tool that fails after writing has its temporary folder deleted, not trashed", kxdProgressItem::zip,
         "echo part > \"$out\"; exit 2", {}, {},
         [](PackRun& run, PackingCompletionTest& t) {
             // The status is the tool's own, here 2, and not one general number for failure.
             EXPECT_EQ(run.record->errors.value(0)->code, 2);
             EXPECT_FALSE(QFileInfo::exists(QFileInfo(run.temporary).path()));
             EXPECT_TRUE(t.trashed().isEmpty()) << t.trashed().join(", ").toStdString();
             EXPECT_FALSE(QFileInfo::exists(run.destination));
         }},
        {"success replaces an earlier archive and queues the next job; output stays out of the log", kxdProgressItem::zip,
         "echo 'quiet chatter'; echo new > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             t.write(t.sandbox().path("Out/Sample.zip"), "old");
         },
         [](PackRun& run, PackingCompletionTest& t) {
             // echo adds the line break, so "new\n" can only be the tool's file and not the "old"
             // planted before.
             EXPECT_EQ(t.read(run.destination), "new\n");
             EXPECT_TRUE(t.log().contains("zip file created, and moved to \"" + t.sandbox().path("Out") + "\"."))
                 << t.logText().toStdString();
             EXPECT_FALSE(t.logText().contains("quiet chatter"));
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::completed);
             EXPECT_TRUE(run.record->errors.isEmpty());
             EXPECT_EQ(run.record->filePath(), run.destination);
             EXPECT_FALSE(t.queued(run.record));
             EXPECT_TRUE(t.queued(t.next));
             EXPECT_FALSE(QFileInfo::exists(QFileInfo(run.temporary).path()));
             // The document's row was told about the new file. How often is left open.
             EXPECT_GT(t.m_row->fileUpdates, 0);
         }},
        {"the archive goes into the release folder held at the start, not through a link put in its place",
         kxdProgressItem::zip,
         "echo new > \"$out\"; mv \"$KX_TEST_SANDBOX/Out\" \"$KX_TEST_SANDBOX/Out.held\"; "
         "ln -s \"$KX_TEST_SANDBOX/Victim\" \"$KX_TEST_SANDBOX/Out\"",
         {},
         [](kxdProgressArchive&, PackingCompletionTest& t) {
             // Both folders hold a file of this name, so a swap that followed the path through the
             // link would overwrite the second one and be seen.
             t.write(t.sandbox().path("Out/Sample.zip"), "old");
             t.write(t.sandbox().path("Victim/Sample.zip"), "the victim's");
             // The tool itself swaps the folder for the link, which puts the change after the
             // start of the job and before its completion. It needs the sandbox's path for that.
             t.sandbox().setEnv("KX_TEST_SANDBOX", t.sandbox().scratch().toUtf8());
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_TRUE(run.record->errors.isEmpty());
             EXPECT_EQ(t.read(t.sandbox().path("Victim/Sample.zip")), "the victim's");
             // Nothing else may appear there either, such as a staging file.
             EXPECT_EQ(QDir(t.sandbox().path("Victim")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                       QStringList{"Sample.zip"});
             // The held folder is the same one under its new name, so the archive arrives there
             // and replaces "old".
             EXPECT_EQ(t.read(t.sandbox().path("Out.held/Sample.zip")), "new\n");
         }},
        {"with command logging on, the output is written once, trimmed", kxdProgressItem::zip,
         "echo '  chatter  '; echo new > \"$out\"", {},
         [](kxdProgressArchive&, PackingCompletionTest& t) { t.setDefault("mlogSigningCommands", true); },
         [](PackRun&, PackingCompletionTest& t) { EXPECT_EQ(t.log().count("chatter"), 1) << t.logText().toStdString(); }},
        {"with command logging on, blank output writes nothing", kxdProgressItem::zip,
         "printf '  \\n\\n'; echo new > \"$out\"", {},
         [](kxdProgressArchive&, PackingCompletionTest& t) { t.setDefault("mlogSigningCommands", true); },
         [](PackRun&, PackingCompletionTest& t) {
             // Output of blanks and line breaks is trimmed to nothing and must not leave an empty
             // line.
             for (const QString& line : t.log())
                 EXPECT_FALSE(line.trimmed().isEmpty());
         }},
        {"a failed swap keeps the archive in its folder, out of the Trash, and reveals it", kxdProgressItem::zip,
         "echo new > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             const QString destination = t.sandbox().path("Out/Sample.zip");
             t.write(destination, "old");
             // The hook gives the error number for an operation, 0 letting it go ahead. Only
             // writing to the destination fails, so the tool's work and the temporary folder stay
             // as usual. The path is captured by value because the hook is used after this
             // function has returned.
             kx::FileItem::setFaultHook([destination](const QString& operation, const QString& path) {
                 return operation == "write" && path == destination ? EACCES : 0;
             });
         },
         [](PackRun& run, PackingCompletionTest& t) {
             ASSERT_EQ(run.record->errors.size(), 1);
             const auto& error = *run.record->errors.first();
             EXPECT_EQ(error.code, -3000);
             EXPECT_EQ(error.type, kArchivesHelp);
             EXPECT_EQ(error.message, "Unable to move item from the temporary folder.");
             // Tells the user where the finished archive can still be found.
             EXPECT_EQ(error.filePath, run.temporary);
             // A tool's failure deletes this folder, but here the archive is complete and the only
             // copy, so it stays.
             EXPECT_EQ(t.read(run.temporary), "new\n");
             EXPECT_EQ(t.read(run.destination), "old");
             EXPECT_TRUE(t.trashed().isEmpty());
             EXPECT_TRUE(t.workspaceActions().contains("reveal " + run.temporary));
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::error);
             EXPECT_FALSE(t.queued(t.next));
         }},
        {"an image that is already signed is not signed again", kxdProgressItem::dmg,
         "echo image > \"$2\"", "exit 0",
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             // An identity is set, so signing is left out because of the check's result and not
             // for want of one.
             item.signingIdentifier = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_TRUE(t.log().contains("Checking DMG code signature"));
             // Three arguments are one call: the check, and no signing after it. It names the
             // destination, so the image had already been moved.
             EXPECT_EQ(t.toolArguments(run.codesign), (QStringList{"-vvvv", "-d", run.destination}));
             EXPECT_FALSE(t.logText().contains("Code signing the DMG"));
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::completed);
             EXPECT_TRUE(t.queued(t.next));
             EXPECT_EQ(t.read(run.destination), "image\n");
         }},
        {"an unsigned image is signed with the identity, then submitted after the next job", kxdProgressItem::dmg,
         "echo image > \"$2\"", kNotSigned,
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             // The apostrophe and the ampersand would break or split a command put together for a
             // shell. The name must reach codesign as one argument.
             item.signingIdentifier = "Developer ID Application: O'Brien & Daughters Ltd (A1B2C3D4E5)";
             submittedAutomatically(item);
         },
         [](PackRun& run, PackingCompletionTest& t) {
             const QString identity = "Developer ID Application: O'Brien & Daughters Ltd (A1B2C3D4E5)";
             EXPECT_TRUE(t.log().contains("Code signing the DMG file with \"" + identity + "\"."));
             EXPECT_TRUE(t.log().contains("DMG successfully code signed"));
             // The list runs on over both calls: three arguments of the check, then four of the
             // signing.
             EXPECT_EQ(t.toolArguments(run.codesign),
                       (QStringList{"-vvvv", "-d", run.destination, "--force", "--sign", identity, run.destination}));
             // Both in the queue, the next job first.
             EXPECT_EQ(t.jobs().items().indexOf(t.next), 0);
             EXPECT_EQ(t.jobs().items().indexOf(run.record), 1);
             // The same record goes on as the submission job. No second one is made for it.
             EXPECT_EQ(run.record->currentJob(), kxdProgressItem::submit);
         }},
        {"an unsigned image without identity completes silently and is not submitted", kxdProgressItem::dmg,
         "echo image > \"$2\"", kNotSigned,
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             submittedAutomatically(item);
         },
         [](PackRun& run, PackingCompletionTest& t) {
             // Just the check's three arguments. Without an identity no signing is tried.
             EXPECT_EQ(t.toolArguments(run.codesign).size(), 3);
             // The search minds letter case, so the line "Checking DMG code signature" doesn't
             // count as a match.
             EXPECT_FALSE(t.logText().contains("Code signing"));
             // The completion takes back the flag set by the hook, so the account and autoSubmit
             // no longer lead to a submission.
             EXPECT_FALSE(run.record->suitableForSubmission);
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::completed);
             EXPECT_EQ(run.record->currentJob(), kxdProgressItem::dmg);
             EXPECT_FALSE(t.queued(run.record));
             EXPECT_TRUE(t.queued(t.next));
         }},
        {"a failed signing records its error, queues the next job and submits nothing", kxdProgressItem::dmg,
         "echo image > \"$2\"", QByteArray(kNotSigned) + "echo 'no identity found'; exit 3",
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             item.nextJob = t.next;
             item.signingIdentifier = "Developer ID Application: Nobody (ZZZZZZZZZZ)";
             submittedAutomatically(item);
         },
         [](PackRun& run, PackingCompletionTest& t) {
             ASSERT_EQ(run.record->errors.size(), 1);
             const auto& error = *run.record->errors.first();
             // 3 comes from the signing call. The check before it ended with 1, which means
             // unsigned here and is not recorded as an error.
             EXPECT_EQ(error.code, 3);
             EXPECT_EQ(error.type, "troubleshooting/issuesCodeSigning.html");
             EXPECT_EQ(error.message, "Unable to code sign dmg archive. no identity found\n");
             EXPECT_EQ(error.filePath, run.destination);
             EXPECT_FALSE(run.record->suitableForSubmission);
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::error);
             EXPECT_EQ(run.record->currentJob(), kxdProgressItem::dmg);
             // Unlike a failed packing tool, a failed signing doesn't stop the chain, as the image
             // itself has been made.
             EXPECT_TRUE(t.queued(t.next));
             EXPECT_FALSE(t.queued(run.record));
             // The signed-or-not image stays in its place.
             EXPECT_EQ(t.read(run.destination), "image\n");
         }},
        // DropDMG writes where --destination says: the packing's own work
        // folder. Only the one new regular file there is taken, whatever the
        // builder prints; a file of the user's it names stays where it is.
        {"DropDMG making its image in the work folder: it replaces the archive in one step, whatever it prints", 60,
         kWorkFolder + "echo image > \"$dest/Made Here.dmg\"; echo \"$KX_TEST_VICTIM\"", {},
         victimPlanted,
         [](PackRun& run, PackingCompletionTest& t) {
             // The log gives the file the builder's own name, while the destination below keeps
             // the record's name.
             EXPECT_TRUE(t.log().contains("\"Made Here.dmg\" created by DropDMG.")) << t.logText().toStdString();
             EXPECT_TRUE(t.logText().contains("file created, and moved to")) << t.logText().toStdString();
             EXPECT_EQ(t.read(run.destination), "image\n");
             // The script prints this file's path last, as if it were the result. It is neither
             // moved nor changed.
             EXPECT_EQ(t.read(t.sandbox().path("In/Thesis.dmg")), "thesis");
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::completed);
             EXPECT_TRUE(run.record->errors.isEmpty());
             // "Made Here.dmg" must not show up beside the archive: it takes the place of
             // Sample.dmg.
             EXPECT_EQ(QDir(t.sandbox().path("Out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                       QStringList{"Sample.dmg"});
         }},
        {"DropDMG naming a file of the user's instead: it is neither taken nor removed", 60,
         "echo \"$KX_TEST_VICTIM\"", {}, victimPlanted, builderImageRefused},
        {"DropDMG leaving a link to a file of the user's: refused", 60,
         kWorkFolder + "ln -s \"$KX_TEST_VICTIM\" \"$dest/Sample.dmg\"; echo \"$dest/Sample.dmg\"", {}, victimPlanted, builderImageRefused},
        {"DropDMG leaving a second name of a file of the user's: refused", 60,
         kWorkFolder + "ln \"$KX_TEST_VICTIM\" \"$dest/Sample.dmg\"; echo \"$dest/Sample.dmg\"", {}, victimPlanted, builderImageRefused},
        {"DropDMG leaving two images: refused", 60,
         kWorkFolder + "echo a > \"$dest/a.dmg\"; echo b > \"$dest/b.dmg\"; echo \"$dest/a.dmg\"", {}, victimPlanted, builderImageRefused},
        {"DropDMG leaving a folder: refused", 60, kWorkFolder + "mkdir \"$dest/Sample.dmg\"; echo \"$dest/Sample.dmg\"", {},
         victimPlanted, builderImageRefused},
        {"a record cancelled meanwhile hands on to the first live job of its chain", kxdProgressItem::zip,
         "echo new > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             auto first = std::make_shared<kxdProgressItem>();
             auto second = std::make_shared<kxdProgressItem>();
             // The chain is first, second, next. The first two are cancelled, so the search has to
             // pass over both to reach the third, not just one step.
             first->setCurrentTask(kxdProgressItem::cancelled);
             second->setCurrentTask(kxdProgressItem::cancelled);
             first->nextJob = second;
             second->nextJob = t.next;
             item.nextJob = first;
         },
         [](PackRun& run, PackingCompletionTest& t) {
             // The tool itself succeeds. The record's state decides, and it is looked at when the
             // completion comes.
             EXPECT_TRUE(t.log().contains("Cancelled workplace.packingEmployee.Completed 4"));
             EXPECT_TRUE(t.queued(t.next));
             EXPECT_FALSE(t.queued(run.record->nextJob));
         },
         true},
        {"a chain of cancelled jobs queues nothing", kxdProgressItem::zip, "echo new > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             // The only job behind the record is cancelled too, so the search reaches the end of
             // the chain with nothing to queue.
             t.next->setCurrentTask(kxdProgressItem::cancelled);
             item.nextJob = t.next;
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_TRUE(t.log().contains("Cancelled workplace.packingEmployee.Completed 4"));
             EXPECT_EQ(t.jobs().items().size(), 1); // the cancelled record itself
             EXPECT_TRUE(t.queued(run.record));
         },
         true},
        // The completion actions follow each archive once it is finished.
        {"a zip that is not submitted runs its completion actions once it is made", kxdProgressItem::zip,
         "echo new > \"$out\"", {}, onCompletion,
         [](PackRun& run, PackingCompletionTest& t) {
             // The script gets the final path, so it ran after the swap. One run and one reveal
             // are expected.
             EXPECT_EQ(completionRuns(t), (QStringList{run.destination, "reveal " + run.destination}));
             EXPECT_TRUE(t.log().contains("Shell Script: " + kx::FileItem::shellEscaped(run.record->completionShellScriptPath)
                                          + " " + kx::FileItem::shellEscaped(run.destination)))
                 << t.logText().toStdString();
         }},
        {"an archive left to be submitted by hand runs them when made, and a later staple not again",
         kxdProgressItem::zip, "echo new > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             onCompletion(item, t);
             // autoSubmit stays off, so the archive waits for the user and nothing later is sure
             // to finish it. That is why the actions run already here.
             item.suitableForSubmission = true;
             item.submissionAccount = someAccount();
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::readyToSubmit);
             EXPECT_EQ(completionRuns(t), (QStringList{run.destination, "reveal " + run.destination}));
             // Stands for the call after a later staple. The count stays at 2, one script run and
             // one reveal, so the second call does nothing.
             run.record->archiveFinished();
             EXPECT_EQ(completionRuns(t).size(), 2);
         }},
        {"an archive submitted automatically waits for its staple", kxdProgressItem::pkg, "echo package > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             onCompletion(item, t);
             submittedAutomatically(item);
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_EQ(run.record->currentJob(), kxdProgressItem::submit);
             EXPECT_EQ(completionRuns(t), QStringList{});
             // Still unset, so the actions can run once the staple is done. The run here ends at
             // the handover to the submission.
             EXPECT_FALSE(run.record->completionActionsRan());
         }},
        {"an unsigned image without identity runs them once it is made", kxdProgressItem::dmg, "echo image > \"$2\"",
         kNotSigned,
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             onCompletion(item, t);
             // A submission is asked for but falls away, as the image is unsigned. The actions
             // must not wait for a staple that will not come.
             submittedAutomatically(item);
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_EQ(completionRuns(t), (QStringList{run.destination, "reveal " + run.destination}));
         }},
        {"a signed image runs them after its signature", kxdProgressItem::dmg, "echo image > \"$2\"", kNotSigned,
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             onCompletion(item, t);
             item.signingIdentifier = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
         },
         [](PackRun& run, PackingCompletionTest& t) {
             // Signing changes the file, so a script that copies or uploads the image has to come
             // after it.
             EXPECT_TRUE(t.log().contains("DMG successfully code signed"));
             EXPECT_EQ(completionRuns(t), (QStringList{run.destination, "reveal " + run.destination}));
         }},
        {"a failing tool runs none", kxdProgressItem::zip, "exit 1", {}, onCompletion,
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::error);
             // The script and the reveal were both set, so the empty list comes from the failure.
             EXPECT_EQ(completionRuns(t), QStringList{});
         }},
        {"a failed signing runs none", kxdProgressItem::dmg, "echo image > \"$2\"",
         QByteArray(kNotSigned) + "echo 'no identity found'; exit 3",
         [](kxdProgressArchive& item, PackingCompletionTest& t) {
             onCompletion(item, t);
             item.signingIdentifier = "Developer ID Application: Nobody (ZZZZZZZZZZ)";
         },
         [](PackRun& run, PackingCompletionTest& t) {
             // The image stands in its place, yet the actions are withheld because its signing
             // failed.
             EXPECT_EQ(run.record->errors.size(), 1);
             EXPECT_EQ(completionRuns(t), QStringList{});
         }},
        {"automatic submission without an account does not submit", kxdProgressItem::pkg,
         "echo package > \"$out\"", {},
         [](kxdProgressArchive& item, PackingCompletionTest&) {
             // Everything for a submission but the account.
             item.suitableForSubmission = true;
             item.autoSubmit = true;
         },
         [](PackRun& run, PackingCompletionTest& t) {
             EXPECT_EQ(run.record->currentTask(), kxdProgressItem::completed);
             EXPECT_EQ(run.record->currentJob(), kxdProgressItem::pkg);
             // The record is neither left in the queue nor put back as a submission.
             EXPECT_TRUE(t.jobs().items().isEmpty());
         }},
    };

}

TEST_P(PackingCompletionTest, Row)
{
    const CompletionCase& entry = GetParam();
    // The job has been started when this returns, but its completion waits for the event loop.
    PackRun run = start(entry);
    // A case that cancels does so while its tool runs.
    if (entry.cancelWhileRunning)
        run.record->setCurrentTask(kxdProgressItem::cancelled);
    // Handles events until the jobs are done. A cancellation set just above is therefore seen by
    // the completion however quickly the tool ends.
    runUntilIdle();
    entry.check(run, *this);
}

// The library allows letters, digits and underscores in a test's name, so the titles can't be used
// and the rows are numbered: the first is Case0. A row put in between moves the numbers of those
// after it.
INSTANTIATE_TEST_SUITE_P(Completion, PackingCompletionTest, ::testing::ValuesIn(completionCases()),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Runs any command on the employee as if its job had started it, and tells
// which of the handlers that come with the notarization client ran.
class HandlerDouble : public workplace::packingEmployee {
public:
    // The job is set before the program starts, because the completion picks its handler by it.
    void run(qint64 job, const QString& program, const QStringList& arguments)
    {
        currentJob = job;
        command = program;
        execute(program, arguments);
    }
    void checkingComplete() override { handled.append("checkingComplete"); }
    void stapleCompleted() override { handled.append("stapleCompleted"); }
    QStringList handled;
};

class PackingHandlersTest : public PackingTest {
public:
    std::shared_ptr<HandlerDouble> employee(const std::shared_ptr<kxdProgressArchive>& item)
    {
        auto made = workplace::employeeBase::make<HandlerDouble>(jobs());
        made->item = item;
        // Put into the queue's list directly. addItem would start an employee of its own for the
        // record beside this one.
        queuedItems(jobs()).append(item);
        return made;
    }

    // A zip job whose staple is done: the release's old archive in Out, the
    // stapled one made anew in Temp, both folders held as the staple's start
    // holds them.
    std::shared_ptr<HandlerDouble> stapledZip(QByteArray& old, QByteArray& stapled)
    {
        // The record is in the state a finished staple leaves: a submission job whose current task
        // is stapling.
        auto item = record(kxdProgressItem::submit, "Sample.zip");
        item->setCurrentTask(kxdProgressItem::stapling);
        old = sampleZip(sandbox().path("Out/Sample.zip"), "old");
        item->file = kx::FileItem(sandbox().path("Out/Sample.zip"));
        auto worker = employee(item);
        // The employee's temporary file is the application, and the new zip is expected beside it:
        // Sample.app leads to Sample.zip. The application itself needn't exist for these tests.
        worker->tempFile = kx::FileItem(sandbox().path("Temp/Sample.app"));
        stapled = sampleZip(sandbox().path("Temp/Sample.zip"), "stapled");
        // Comes last, as sampleZip() makes the two folders and a folder has to exist to be held.
        holdStapleFolders(*worker);
        return worker;
    }

    // The folders a staple's start holds: the release's and the copy's.
    static void holdStapleFolders(HandlerDouble& worker)
    {
        // Holding means the folder itself and not its path: renamed or replaced later, it is still
        // the one reached.
        auto release = kx::system::HeldFolder::open(worker.item->file.parent().nativePath());
        auto staging = kx::system::HeldFolder::open(worker.tempFile.parent().nativePath());
        // On a failure this leaves only the helper, and the worker is returned without its
        // folders.
        ASSERT_TRUE(release && staging);
        worker.stapleRelease = std::make_shared<kx::system::HeldFolder>(std::move(*release));
        worker.stapleStaging = std::make_shared<kx::system::HeldFolder>(std::move(*staging));
    }
};

TEST_F(PackingHandlersTest, StatusAndStapleRunsGoToTheirHandlers)
{
    for (const qint64 job : {workplace::packingEmployee::checking, workplace::packingEmployee::stapling}) {
        auto item = record(kxdProgressItem::staple, "Sample.zip");
        // A new record and employee for each kind, so handled starts empty.
        auto worker = employee(item);
        worker->run(job, "true", {});
        const std::weak_ptr<HandlerDouble> watched = worker;
        // A handler that is never called ends the wait after 60 seconds, and the comparison below
        // fails instead of the test hanging.
        QDeadlineTimer deadline(60000);
        while (worker->handled.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // checking has the value 0, so the first pass expects checkingComplete and the second
        // stapleCompleted. The list must hold just that one call.
        EXPECT_EQ(worker->handled, QStringList{job == 0 ? "checkingComplete" : "stapleCompleted"});
        // The record was put into the queue by hand, so the next pass gets a fresh one.
        renewJobs();
    }
}

// After a staple, the application is zipped again on the same employee.
TEST_F(PackingHandlersTest, Rezipping)
{
    // Success: the zip made anew in the temporary folder replaces the old one,
    // which is deleted with the temporary folder (the program's own staging,
    // none of it in the Trash); the job ends and its completion actions run.
    auto item = record(kxdProgressItem::submit, "Sample.zip");
    item->setCurrentTask(kxdProgressItem::stapling);
    // The script prints its argument, which makes its output in the log the proof that it ran with
    // the final path.
    item->completionShellScriptPath = write(sandbox().path("done.sh"), "#!/bin/bash\necho \"done $1\"\n");
    QFile::setPermissions(item->completionShellScriptPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(completionScriptConfirmation::confirm(item->completionShellScriptPath));
    // Both zips hold the same entry with different text: the rezip finds matching names, and the
    // bytes still tell which zip ended up in Out.
    sampleZip(sandbox().path("Out/Sample.zip"), "old");
    item->file = kx::FileItem(sandbox().path("Out/Sample.zip"));
    auto worker = employee(item);
    worker->tempFile = kx::FileItem(sandbox().path("Temp/Sample.app"));
    const QByteArray stapled = sampleZip(sandbox().path("Temp/Sample.zip"), "stapled");
    holdStapleFolders(*worker);
    // "true" takes the place of the zip tool. The zip it would have made is already in Temp, so
    // just the completion is tested.
    worker->run(workplace::packingEmployee::rezipping, "true", {});
    runUntilIdle();
    EXPECT_TRUE(log().contains("Zip file created, done my job, good night.")) << logText().toStdString();
    EXPECT_TRUE(log().contains("Shell Script: done " + sandbox().path("Out/Sample.zip") + "\n"))
        << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("Temp")));
    QFile made(sandbox().path("Out/Sample.zip"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // Byte for byte the zip from Temp, so it was moved or copied and not packed once more.
    EXPECT_EQ(made.readAll(), stapled);
    EXPECT_EQ(trashed(), QStringList{});
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_TRUE(item->errors.isEmpty());
    EXPECT_EQ(item->currentTask(), kxdProgressItem::completed);

    // Failure: the error names the submission help page.
    auto failing = record(kxdProgressItem::submit, "Other.zip");
    // The file needn't exist and no folders are held, because the tool's failure is recorded
    // before anything is moved.
    failing->setFilePath("/somewhere/Other.zip");
    auto second = employee(failing);
    second->run(workplace::packingEmployee::rezipping, "bash", {"-c", "echo 'zip error'; exit 4"});
    runUntilIdle();
    ASSERT_EQ(failing->errors.size(), 1);
    // The shell's own status, with its output behind the fixed sentence below.
    EXPECT_EQ(failing->errors.first()->code, 4);
    EXPECT_EQ(failing->errors.first()->type, "troubleshooting/issuesAppleSubmission.html");
    EXPECT_EQ(failing->errors.first()->message, "Failed to create archive - zip error\n");
    EXPECT_EQ(failing->errors.first()->filePath, "/somewhere/Other.zip");
    EXPECT_FALSE(jobs().items().contains(failing));
}

// The stapled archive goes back into the release folder held since the
// staple started: one swapped for a link meanwhile leads nowhere, and the
// archive of that name where the link leads (a folder inside the sandbox)
// stays as it was.
TEST_F(PackingHandlersTest, TheStapledArchiveGoesBackIntoTheFolderHeldAtTheStaplesStart)
{
    QByteArray old;
    QByteArray stapled;
    auto worker = stapledZip(old, stapled);
    const QString victim = sandbox().path("Victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    // A copy of the old archive, so an untouched victim can be compared with old.
    ASSERT_TRUE(QFile::copy(sandbox().path("Out/Sample.zip"), victim + "/Sample.zip"));
    // The swap comes after stapledZip() has taken hold of the folder. Done earlier, the link
    // itself would have been held.
    ASSERT_TRUE(QDir().rename(sandbox().path("Out"), sandbox().path("Out.held")));
    ASSERT_TRUE(QFile::link(victim, sandbox().path("Out")));
    worker->run(workplace::packingEmployee::rezipping, "true", {});
    runUntilIdle();
    EXPECT_EQ(read(victim + "/Sample.zip"), old);
    // The renamed folder is the one held, so the stapled zip arrives there.
    EXPECT_EQ(read(sandbox().path("Out.held/Sample.zip")), stapled);
    EXPECT_EQ(trashed(), QStringList{});
}

// A new zip that cannot be moved into place leaves the old one where it was,
// not in the Trash. An ordinary user cannot move out of a folder without
// write permission; root can, so for root the new zip is made immutable,
// which even root cannot rename.
TEST_F(PackingHandlersTest, RezippedArchiveThatCannotBeMovedLeavesTheOldOne)
{
    QByteArray old;
    QByteArray stapled;
    auto worker = stapledZip(old, stapled);
    auto item = worker->item;
    const QString made = sandbox().path("Temp/Sample.zip");
    const QByteArray out = QFile::encodeName(sandbox().path("Out"));
    // Undoes the locks when the test is left, also by a failed ASSERT or the skip below. Otherwise
    // the sandbox could not be deleted. The paths are copied, so they don't depend on the other
    // variables.
    struct Restore {
        QStringList folders;
        QByteArray out;
        ~Restore()
        {
            ::chmod(out.constData(), 0755);
            if (::geteuid() == 0)
                runProgram("chattr", QStringList{"-R", "-f", "-i"} + folders);
        }
    } restore{{sandbox().path("Temp"), sandbox().path("Out"), sandbox().home()}, out};
    // 0555 takes away the right to write, so no entry of Out can be added or replaced. The folder
    // was held before that, so it is the move that fails and not the opening.
    if (::geteuid() != 0)
        ASSERT_EQ(::chmod(out.constData(), 0555), 0);
    else if (!runProgram("chattr", {"+i", made}).ok())
        GTEST_SKIP() << "as root, chattr +i needs a file system with the immutable attribute and CAP_LINUX_IMMUTABLE";
    worker->run(workplace::packingEmployee::rezipping, "true", {});
    runUntilIdle();
    ASSERT_EQ(item->errors.size(), 1);
    // The tool succeeded, so a fixed sentence stands where its output would be.
    EXPECT_EQ(item->errors.first()->message, "Failed to create archive - The new archive could not be moved into place.");
    EXPECT_EQ(read(sandbox().path("Out/Sample.zip")), old);
    EXPECT_TRUE(trashed().filter("Sample.zip").isEmpty()) << trashed().join(", ").toStdString();
    // The job is over even so, and isn't left in the queue to be tried again.
    EXPECT_FALSE(jobs().items().contains(item));
}

// A killed job writes only that it was terminated.
TEST_F(PackingHandlersTest, KilledWhileTheToolRuns)
{
    // exec puts sleep in the shell's place, so the kill reaches it directly and leaves no process
    // behind. 600 seconds are far beyond the wait below, so the tool can't end by itself in time.
    replaceTool("/usr/bin/ditto", "exec sleep 600");
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    // A killed job must not start its chain. The empty queue at the end shows that this one wasn't
    // added.
    item->nextJob = std::make_shared<kxdProgressItem>();
    jobs().addItem(item);
    // Held here, so its completion can still come after the kill.
    const auto worker = jobs().employees().value(0);
    ASSERT_TRUE(worker);
    jobs().killItem(item);
    QDeadlineTimer deadline(60000);
    // Events have to be handled here, or the end of the process would not be noticed.
    while (worker->isRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass for a completion that was still waiting when the process ended.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log().contains("Terminated: workplace.packingEmployee.Completed")) << logText().toStdString();
    // The sign opens the error lines in the log. A killed tool ends abnormally too, and that must
    // not be reported as its failure.
    EXPECT_FALSE(logText().contains("⚠️"));
    EXPECT_TRUE(item->errors.isEmpty());
    EXPECT_EQ(item->currentTask(), kxdProgressItem::cancelled);
    EXPECT_TRUE(jobs().items().isEmpty());
}

} // namespace
} // namespace kxtest

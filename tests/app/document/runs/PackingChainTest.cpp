// The packing run: the rows and the chain it builds for each shape of the
// document's packing settings, what starts at once, the record fields of the
// zip, installer-package and disk-image jobs, the stop rows, the document's
// channel after a whole run and after each stop, and the checkpoints of the
// run record.
#include "tests/app/document/runs/RunsFixture.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "shared/kit/ApplicationInfo.h"
#include "tests/app/progress/jobs/JobDoubles.h"

#include "platform/foundation/Array.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/foundation/Dictionary.h"

#include <QFile>

#include <ostream>

namespace kxtest {

// Sets up a source job, runs the packing builders on it and reads back what they leave. The tests
// mostly go through `wrapRow` and then `pack`, and compare the visible rows, the `nextJob` chain,
// the queue and the checkpoints. The formats are kept per channel in the document, so a test
// selects the channel before it sets them.
class PackingChainTest : public RunsTest {
protected:
    // The wrap job of the sample application on `channel`, its row under a
    // header as the wrap launch leaves them.
    std::shared_ptr<kxdProgressItem> wrapRow(quint64 channel, bool inList = true)
    {
        // The header is added at the end of the list but the job is inserted at position 1. On an
        // empty list that gives header, job. If a header is already there the result is header,
        // job, header, so tests that call this repeatedly clear the list first.
        host->runs->progressAddHeader("Run");
        auto job = std::make_shared<kxdProgressItem>();
        job->identifier = "Sample.app";
        job->bundleIdentifier = "com.example.sample";
        job->bundleVersion = "1.2.3 (45)";
        // The run works on the channel of this job, not on the one the document happens to show.
        job->channel = channel;
        job->setCurrentJob(kxdProgressItem::wrap);
        // Without a row the job still exists and can be packed, but a search of the list for it
        // finds nothing.
        if (inList) {
            auto* row = new progressRow();
            host->progressList->insert(1, row, false);
            row->item(job);
        }
        return job;
    }
    // `index` -1 asks the run to find the row of `job` and go on below it, while 0 puts the new
    // rows under the header. `startNow` is about the first job made; later ones wait in the chain.
    void pack(const std::shared_ptr<kxdProgressItem>& job, bool startNow, std::int64_t index)
    {
        host->runs->addPackingItemsToProgressWithProgressItem(job, startNow, host->doc->textReplacer, index);
    }
    // A single executable as the source.
    QString singleExecutable()
    {
        const QString path = m_sandbox.path("In/sample-tool");
        QFile::copy(fixture("macho/exe-universal"), path);
        // `setPermissions` replaces the whole set, so the copy is executable for its owner
        // whatever mode the fixture file has.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The document's package, with its folder of additional packing items.
    void givePackage(kestrixDocument& doc, const QStringList& additionalItems = {})
    {
        const QString package = m_sandbox.path("Docs/Sample.kx4");
        const QString folder = package + "/" + DocumentSettingsKeys::kPackingAdditionalItemsFolder;
        // The folder is made even when no names are given, so that a test can afterwards put
        // aliases in it by path.
        QDir().mkpath(folder);
        for (const QString& name : additionalItems) {
            QFile file(folder + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Set last, when the package and its items are on disk.
        doc.setFile(kx::FileItem(package));
    }
    // An alias whose original has been deleted.
    void brokenAlias(const QString& path)
    {
        const QString original = path + " original";
        QFile file(original);
        // The original has to exist while the alias is written and is removed only at the end. A
        // failed ASSERT here leaves this helper but not the calling test, which then goes on
        // without the alias.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const auto made = kxtest::writeAlias(path, original);
        ASSERT_TRUE(made.has_value()) << made.error().toStdString();
        QFile::remove(original);
    }
    // The job's fields that the builders set, as one line.
    static QString fields(const std::shared_ptr<kxdProgressItem>& item)
    {
        // The cast also gives null for a null item, so a broken chain shows up as a readable
        // mismatch instead of a crash.
        const auto job = std::dynamic_pointer_cast<kxdProgressArchive>(item);
        if (!job)
            return "not an archive";
        // An empty value leaves its label and a blank, so an unset architecture reads "arch , " in
        // the expected lines and an empty script path ends the line with "completion 0 ". The
        // staple entry is inverted: `ignoreStaple` true prints "no staple".
        QStringList parts{
            job->identifier,
            "job " + QString::number(job->currentJob()),
            "arch " + job->forcedArchitecture,
            job->submissionAccount ? "account" : "no account",
            job->suitableForSubmission ? "suitable" : "not suitable",
            "status " + QString::number(job->submissionStatus()),
            job->submissionLogCompleteAppleResponse ? "full log" : "short log",
            job->autoSubmit ? "auto" : "manual",
            "extras " + job->appleSubmissionExtras,
            "signed " + job->signingIdentifier,
            job->ignoreStaple ? "no staple" : "staple",
            "completion " + QString::number(job->completionOptions) + " " + job->completionShellScriptPath,
        };
        return parts.join(", ");
    }
    // The document's submission and completion settings that the jobs copy.
    static void submissionSettings(kestrixDocument& doc)
    {
        // 4 | 1 is 5, the number that shows as "completion 5" in the expected records. A
        // notarization copy must not take it over and shows 0.
        doc.submission()->setOptions(4 | 1);
        doc.submission()->setCompletionShellScriptPath("/Users/Shared/after.sh");
        doc.submission()->setNotarizationAdditional("--wait");
        // With 1 | 2 the expected installers and images read "auto" on channels 1 and 2 and
        // "manual" on channel 8.
        doc.submission()->setAutoSubmit(1 | 2);
        // The image builder refuses a blank configuration, so these two settings let a case with
        // format 4 get its job.
        doc.packing()->setDropDMGConfiguration("Release");
        doc.packing()->setDMGGenerator(kxdPacking::DropDMG);
    }
};

namespace {

// In these row texts " | " parts the heading of a row from its detail.
const QString kNoAccountWeb = "note Submission account required for Notarization | Please select or enter a submission "
                              "account on the \"Packing\" pane for this application.";
const QString kNoAccountStore = "note Submission account required to send to the Mac App Store | Please select or enter "
                                "a submission account on the \"Packing\" pane for this application.";
const QString kNoFormat = "caution Please select an archive type on the \"Packing\" page. | There are no archive types "
                          "specified, please select at least one and try again.";

// The defaults describe a plain run: channel 1, all formats, an account, no splitting, the first
// job waiting and the source in the list. Each case names only what differs. Designated
// initialisers must follow the order of the members, so moving a field means reordering the cases.
struct ChainCase {
    const char* name;
    quint64 channel = 1;
    // A bit set: 1 is the zip, 2 the installer package and 4 the disk image, so 7 makes all three.
    qint64 formats = 7;
    // Uses the same bits as `formats`: 1 splits the zip and 2 the installer into one job per
    // architecture.
    qint64 splitting = 0;
    bool single = false;
    bool account = true;
    // Turns on additional files for the zip and gives the document a package with one such file in
    // it.
    bool additionalZip = false;
    bool startNow = false;
    // -1: below the source row; 0: the pack command's place under its header;
    // -2: -1 with the source row gone.
    int index = -1;
    // Also the source of the expected chain, so a job belongs here in the order it runs.
    QStringList rows = {};
    // At most one name, as only the first job of a run can start at once.
    QStringList queued = {};
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackingChainShape : public PackingChainTest, public ::testing::WithParamInterface<ChainCase> {};

// Checks that what the user sees and what will run agree: the expected job names are taken from
// the expected rows and then compared with the `nextJob` links.
TEST_P(PackingChainShape, RowsBelowTheSourceInChainOrder)
{
    const ChainCase& c = GetParam();
    auto doc = makeDocument(c.single ? singleExecutable() : QString());
    // Comes before the settings below, since the formats are stored for the channel that is
    // current.
    doc->setChannel(c.channel);
    setFormats(*doc, c.formats);
    doc->packing()->setUniversalBinarySplittingFormats(c.splitting);
    doc->packing()->setAdditionalFilesIncludeForFormat(c.additionalZip ? 1 : 0);
    submissionSettings(*doc);
    // A usable team keeps certificate warnings out of the rows, leaving only those the shape
    // itself causes.
    setValidTeam(*doc);
    if (c.account)
        addAccount(*doc);
    if (c.additionalZip)
        givePackage(*doc, {"Read Me.txt"});
    auto source = wrapRow(c.channel, c.index == -1);
    // -2 exists only for the test: it leaves the source out of the list and then passes -1, so the
    // run looks for a row that isn't there.
    const std::int64_t index = c.index == 0 ? 0 : -1;

    pack(source, c.startNow, index);

    EXPECT_EQ(rows(), c.rows);
    QStringList jobs;
    // Notes and cautions are no jobs, and the source starts the chain without being part of the
    // result. `mid(4)` drops "job ", so "job Sample 1.2.3.zip" gives "Sample 1.2.3.zip".
    for (const QString& row : c.rows)
        if (row.startsWith("job ") && row != "job Sample.app")
            jobs << row.mid(4);
    EXPECT_EQ(chain(source), jobs);
    EXPECT_EQ(queuedNames(), c.queued);
    // Source and document share a channel here, so this must hold even for the run that ends
    // without a format.
    EXPECT_EQ(doc->channel(), c.channel);
}

const QString kZip = "job Sample 1.2.3.zip";
const QString kPkg = "job Sample 1.2.3.pkg";
const QString kDmg = "job Sample 1.2.3.dmg";

// Splitting 1 with format 1 gives two zips, x86_64 before arm64. Splitting 2 does the same for the
// installer on channel 1 but is ignored on channel 2. A single executable with additional files
// gets a separate zip for notarization ahead of the real one, though only when there is an account
// to submit with. If the source row is gone, the new rows start at the top, above the header.
INSTANTIATE_TEST_SUITE_P(
    Settings, PackingChainShape,
    ::testing::Values(
        ChainCase{.name = "AllThreeWaitBehindTheSource",
                  .rows = {"header Run", "job Sample.app", kZip, kPkg, kDmg}},
        ChainCase{.name = "AllThreeFirstStartsNow", .startNow = true,
                  .rows = {"header Run", "job Sample.app", kZip, kPkg, kDmg}, .queued = {"Sample 1.2.3.zip"}},
        ChainCase{.name = "ZipSplitPerArchitectureInListOrder", .formats = 1, .splitting = 1,
                  .rows = {"header Run", "job Sample.app", "job Sample 1.2.3x86_64.zip", "job Sample 1.2.3arm64.zip"}},
        ChainCase{.name = "InstallerSplitOnTheWeb", .formats = 2, .splitting = 2,
                  .rows = {"header Run", "job Sample.app", "job Sample 1.2.3x86_64.pkg", "job Sample 1.2.3arm64.pkg"}},
        ChainCase{.name = "InstallerNotSplitForTheAppStore", .channel = 2, .formats = 2, .splitting = 2,
                  .rows = {"header Run", "job Sample.app", kPkg}},
        ChainCase{.name = "SingleExecutableNotarizationCopyFirst", .formats = 1, .single = true, .additionalZip = true,
                  .rows = {"header Run", "job Sample.app", "job sample-tool-ForNotarizationOnly.zip",
                           "job sample-tool.zip"}},
        ChainCase{.name = "SingleExecutableWithoutAccountOneZip", .formats = 1, .single = true, .account = false,
                  .additionalZip = true, .rows = {"header Run", "job Sample.app", kNoAccountWeb, "job sample-tool.zip"}},
        ChainCase{.name = "AppStoreWithoutAccountNote", .channel = 2, .formats = 2, .account = false,
                  .rows = {"header Run", "job Sample.app", kNoAccountStore, kPkg}},
        ChainCase{.name = "InternalWithoutAccountNoNote", .channel = 8, .formats = 1, .account = false,
                  .rows = {"header Run", "job Sample.app", kZip}},
        ChainCase{.name = "NoFormatOneCautionNoJob", .formats = 0, .startNow = true,
                  .rows = {"header Run", "job Sample.app", kNoFormat}},
        ChainCase{.name = "PackCommandUnderItsHeader", .formats = 3, .startNow = true, .index = 0,
                  .rows = {"header Run", kZip, kPkg}, .queued = {"Sample 1.2.3.zip"}},
        ChainCase{.name = "SourceRowGoneRowsAtTheTop", .formats = 3, .index = -2,
                  .rows = {kZip, kPkg, "header Run"}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

const QString kChainWebInstaller = "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)";
const QString kChainStoreInstaller = "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)";
const QString kChainApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

// The first two go through the same method and differ in one flag: true makes the zip to hand out,
// false the copy that is only notarized.
enum class Builder { zip, notarizationCopy, pkg, dmg };

// The cases are positional, and `fields` must match the line made by `PackingChainTest::fields` to
// the last blank. A new entry there changes the expected text of every case.
struct FieldCase {
    const char* name;
    Builder builder;
    quint64 channel;
    bool account = true;
    bool hardened = true;
    bool single = false;
    // Empty for no forced architecture; otherwise it goes into both the file name and the record,
    // as in "Sample 1.2.3arm64.zip" with "arch arm64".
    QString architecture = {};
    QString fields = {};
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackingJobFields : public PackingChainTest, public ::testing::WithParamInterface<FieldCase> {};

// Calls a single builder directly instead of a whole run, so that the record is seen without the
// checks for formats, account and channel that come before it. The arguments the run would keep
// between builders are held in local variables here.
TEST_P(PackingJobFields, BuilderFillsTheRecordFromTheSourceAndTheSettings)
{
    const FieldCase& c = GetParam();
    auto doc = makeDocument(c.single ? singleExecutable() : QString());
    doc->setChannel(c.channel);
    doc->codesigning()->setHardenRuntime(c.hardened ? 1 : 0);
    submissionSettings(*doc);
    setValidTeam(*doc);
    if (c.single) {
        // Mirrors the stored form of the setting, an array of dictionaries with a relative path,
        // from which the archive must take over just the path.
        auto item = kx::ns::Dictionary::make({{QStringLiteral("relativePath"), kx::ns::String::make("libextra.dylib")}});
        auto items = kx::ns::Array::make({item});
        doc->singleFileOptions()->setAdditionalItemsToCodesign(items.get());
    }
    const auto account = c.account ? addAccount(*doc) : nullptr;
    auto source = wrapRow(c.channel);
    bool startNow = false;
    // The position of the source row, with the header at 0. A builder moves it on by one for each
    // row it adds.
    std::int64_t index = 1;
    QStringList problems;
    // A builder hangs its job behind `tail` and then makes that job the new tail, which is how
    // several builders in a row form one chain.
    std::shared_ptr<kxdProgressItem> tail = source;
    switch (c.builder) {
    case Builder::zip:
    case Builder::notarizationCopy:
        host->runs->addPackingItemZipFile(source, startNow, doc->textReplacer, index, account, problems, tail,
                                          c.builder == Builder::zip, c.architecture);
        break;
    case Builder::pkg:
        host->runs->addPackingItemPKGFile(source, startNow, doc->textReplacer, index, account, tail, c.architecture);
        break;
    case Builder::dmg: {
        RecordingTracker tracker(host->checkpoints, "dmg");
        // False means the run may go on. The checks that make the builder stop are covered by the
        // configuration test further down.
        EXPECT_FALSE(host->runs->addPackingItemDMGFile(source, startNow, doc->textReplacer, index, account, problems,
                                                       tail, tracker));
        break;
    }
    }
    // One row added takes the index from 1 to 2; a warning row would make it 3. Both checks are
    // fatal because the lines below follow `tail` into the new job.
    ASSERT_EQ(index, 2);
    ASSERT_EQ(tail, source->nextJob);
    EXPECT_EQ(fields(tail), c.fields);
    // The link back to the source, the opposite direction of `nextJob`.
    EXPECT_EQ(tail->sourceFile, source);
    EXPECT_EQ(tail->bundleIdentifier, "com.example.sample");
    EXPECT_EQ(tail->bundleVersion, "1.2.3 (45)");
    EXPECT_EQ(tail->channel, c.channel);
    const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(tail);
    EXPECT_EQ(archive->forcedArchitecture, c.architecture);
    // The job carries its own snapshot of the packing settings, which must agree with the document
    // at the time it was built.
    EXPECT_EQ(archive->packingSnapshot->value(DocumentSettingsKeys::Packing::kDestinationOptions).toInt64(),
              doc->packing()->destinationOptions());
    // Extra signed items go along in a zip or disk image of a single executable. The installer
    // builder doesn't take them over.
    EXPECT_EQ(archive->additionalItemsFromCodesign,
              c.single && c.builder != Builder::pkg ? QStringList{"libextra.dylib"} : QStringList{});
    if (c.builder == Builder::dmg) {
        const auto image = std::dynamic_pointer_cast<kxdProgressDropDMG>(tail);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->packingSnapshot->value(DocumentSettingsKeys::Packing::kDROPDMGConfiguration).toString(),
                  "Release");
    }
    // `startNow` was false, so the builder may add the job but not hand it to the queue.
    EXPECT_TRUE(host->queued.isEmpty());
    EXPECT_TRUE(problems.isEmpty());
}

// The builders treat a missing account differently. A zip without one is not suitable and has
// status 0, while an installer or image on channel 1 stays suitable with status 1. On channel 8
// nothing is suitable: the zip and the image keep the account, the installer drops it. Turning
// hardening off makes the channel 1 zip unsuitable but leaves the channel 2 installer as it was.
INSTANTIATE_TEST_SUITE_P(
    Settings, PackingJobFields,
    ::testing::Values(
        FieldCase{"ZipWeb", Builder::zip, 1, true, true, false, "",
                  "Sample 1.2.3.zip, job 2, arch , account, suitable, status 1, full log, auto, extras --wait, signed , "
                  "staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"ZipNotarizationCopyWithoutCompletion", Builder::notarizationCopy, 1, true, true, false, "",
                  "Sample 1.2.3-ForNotarizationOnly.zip, job 2, arch , account, suitable, status 1, full log, auto, "
                  "extras --wait, signed , staple, completion 0 "},
        FieldCase{"ZipWebHardenedOff", Builder::zip, 1, true, false, false, "",
                  "Sample 1.2.3.zip, job 2, arch , account, not suitable, status 0, full log, auto, extras --wait, "
                  "signed , staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"ZipWithoutAccountNoSubmissionFields", Builder::zip, 1, false, true, false, "",
                  "Sample 1.2.3.zip, job 2, arch , no account, not suitable, status 0, short log, manual, extras , "
                  "signed , staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"ZipInternalKeepsTheAccountOnly", Builder::zip, 8, true, true, false, "",
                  "Sample 1.2.3.zip, job 2, arch , account, not suitable, status 0, short log, manual, extras , "
                  "signed , staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"ZipOfASingleExecutableIsNotStapled", Builder::zip, 1, true, true, true, "",
                  "sample-tool.zip, job 2, arch , account, suitable, status 1, full log, auto, extras --wait, signed , "
                  "no staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"ZipForOneArchitecture", Builder::zip, 1, true, true, false, "arm64",
                  "Sample 1.2.3arm64.zip, job 2, arch arm64, account, suitable, status 1, full log, auto, extras --wait, "
                  "signed , staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"InstallerWeb", Builder::pkg, 1, true, true, false, "",
                  "Sample 1.2.3.pkg, job 5, arch , account, suitable, status 1, full log, auto, extras --wait, signed "
                      + kChainWebInstaller + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"InstallerAppStoreWhateverTheHardening", Builder::pkg, 2, true, false, false, "",
                  "Sample 1.2.3.pkg, job 5, arch , account, suitable, status 1, full log, auto, extras , signed "
                      + kChainStoreInstaller + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"InstallerInternalDropsTheAccount", Builder::pkg, 8, true, true, false, "",
                  "Sample 1.2.3.pkg, job 5, arch , no account, not suitable, status 0, full log, manual, extras , signed "
                      + kChainStoreInstaller + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"InstallerForOneArchitecture", Builder::pkg, 1, false, true, false, "x86_64",
                  "Sample 1.2.3x86_64.pkg, job 5, arch x86_64, no account, suitable, status 1, full log, auto, extras "
                  "--wait, signed " + kChainWebInstaller + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"DiskImageWebWithoutAccountStillSuitable", Builder::dmg, 1, false, true, false, "",
                  "Sample 1.2.3.dmg, job 6, arch , no account, suitable, status 1, full log, auto, extras --wait, signed "
                      + kChainApplication + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"DiskImageInternal", Builder::dmg, 8, true, true, false, "",
                  "Sample 1.2.3.dmg, job 6, arch , account, not suitable, status 0, full log, manual, extras --wait, "
                  "signed " + kChainApplication + ", staple, completion 5 /Users/Shared/after.sh"},
        FieldCase{"DiskImageOfASingleExecutable", Builder::dmg, 1, true, true, true, "",
                  "sample-tool.dmg, job 6, arch , account, suitable, status 1, full log, auto, extras --wait, signed "
                      + kChainApplication + ", no staple, completion 5 /Users/Shared/after.sh"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Follows the document's channel through four runs. A run switches the document to the channel of
// its job and puts the old one back only when it reaches its end, so the first run restores it and
// the other three leave the job's channel behind.
TEST_F(PackingChainTest, ChannelOfTheJobForTheRunThenTheDocumentsAgainOnlyAfterAWholeRun)
{
    auto doc = makeDocument();
    setValidTeam(*doc);
    addAccount(*doc);
    // Channel 8 gets the zip and channel 1 no format. Had the run read the channel the document
    // shows, the first part would end in the caution instead of a zip.
    doc->setChannel(8);
    setFormats(*doc, 1);
    doc->setChannel(1);
    setFormats(*doc, 0);

    // A whole run reads the job's channel's settings and ends on the document's.
    pack(wrapRow(8), false, -1);
    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", kZip}));
    EXPECT_EQ(doc->channel(), 1u);

    // No format for the job's channel: the document stays on it.
    host->progressList->deleteAllItems();
    // Now the other way round: the document shows 8, the job is on 1, and 1 has no format.
    doc->setChannel(8);
    pack(wrapRow(1), false, -1);
    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", kNoFormat}));
    EXPECT_EQ(doc->channel(), 1u);

    // A disk image that cannot be made: the zip stays chained, the document
    // stays on the job's channel, no problem row.
    host->progressList->deleteAllItems();
    doc->setChannel(8);
    // 1 | 4 puts the zip before the image, so there is a finished job in the chain when the image
    // fails.
    setFormats(*doc, 1 | 4);
    doc->packing()->setDMGGenerator(kxdPacking::DropDMG);
    // Blanks count as no configuration, which is what stops the image builder.
    doc->packing()->setDropDMGConfiguration("  ");
    // Lets the zip collect the broken alias below, so a problem is waiting when the run stops. The
    // rows show that it is then not reported.
    doc->packing()->setAdditionalFilesIncludeForFormat(1);
    givePackage(*doc);
    brokenAlias(m_sandbox.path("Docs/Sample.kx4/packingAdditionalItems/gone"));
    // Sets the document apart from the job's channel again; otherwise the check for 8 at the end
    // would prove nothing.
    doc->setChannel(1);
    auto source = wrapRow(8);
    pack(source, false, -1);
    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", kZip,
                                   "stop DropDMG Configuration invalid | Please select a DropDMG Configuration on the "
                                   "Packing pane. If there are none listed, click on the \"Update\" button to get a list."}));
    EXPECT_EQ(chain(source), QStringList{"Sample 1.2.3.zip"});
    EXPECT_EQ(doc->channel(), 8u);
    EXPECT_EQ(host->checkpoints.last(), "released scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem");

    // An exception ends the run where it happens; the tracker goes all the same.
    host->progressList->deleteAllItems();
    // Cleared so that the last checkpoint can only come from the run that throws.
    host->checkpoints.clear();
    doc->setChannel(1);
    doc->setChannel(8);
    // The name now holds a placeholder, and the call below passes no text replacer to resolve it.
    // That's why the test doesn't go through `pack`, which hands over the document's own.
    doc->packing()->setPackageName("$(appName)");
    doc->setChannel(1);
    EXPECT_ANY_THROW(host->runs->addPackingItemsToProgressWithProgressItem(wrapRow(8), false, nullptr, -1));
    EXPECT_EQ(doc->channel(), 8u);
    // The release is recorded although the run was left by an exception, so it can't depend on
    // reaching the end of the method.
    EXPECT_EQ(host->checkpoints.last(), "released scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem");
}

TEST_F(PackingChainTest, ProblemsCollectingAdditionalFilesShowLastInOneCautionRow)
{
    auto doc = makeDocument();
    setValidTeam(*doc);
    addAccount(*doc);
    submissionSettings(*doc);
    setFormats(*doc, 1 | 4);
    // Both archives collect additional files, so each broken alias is met twice.
    doc->packing()->setAdditionalFilesIncludeForFormat(1 | 4);
    givePackage(*doc, {"Read Me.txt"});
    const QString folder = m_sandbox.path("Docs/Sample.kx4/packingAdditionalItems/");
    brokenAlias(folder + "First alias");
    brokenAlias(folder + "Second alias");

    pack(wrapRow(1), true, -1);

    const QStringList lines = rows();
    // Header, source, zip, image and the caution make five. The size is checked fatally before the
    // rows are taken apart.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"header Run", "job Sample.app", kZip, kDmg}));
    const QString problemRow = lines.last();
    EXPECT_TRUE(problemRow.startsWith("caution There were some errors collecting the additional files for the archive | "
                                      "\u26A0\uFE0F "))
        << problemRow.toStdString();
    // Each alias once per archive that collects, each on its own line.
    const QStringList problems = problemRow.section(" | ", 1).split('\n');
    // Two aliases in two archives give 4 lines. Repeated problems are not merged.
    EXPECT_EQ(problems.size(), 4) << problemRow.toStdString();
    for (const QString& problem : problems)
        EXPECT_TRUE(problem.startsWith("\u26A0\uFE0F \"" + folder)) << problem.toStdString();

    // The archives still collected what was there, and the log counts them.
    const auto zip = std::dynamic_pointer_cast<kxdProgressArchive>(jobAt(2));
    ASSERT_TRUE(zip);
    // Only "Read Me.txt" counts; the two broken aliases are left out without spoiling the rest.
    EXPECT_EQ(zip->additionalItems.size(), 1);
    EXPECT_TRUE(logTexts(*host->log).contains("Collected 1 additional items.")) << host->log->allData().toStdString();
    // One log entry for each archive that collects, the zip and the image.
    EXPECT_EQ(logTexts(*host->log).filter("Begin collecting additional files").size(), 2);
    // The image waits behind the zip, so the queue holds one name although the run was told to
    // start.
    EXPECT_EQ(queuedNames(), QStringList{"Sample 1.2.3.zip"});
}

// The complete list is compared, so a checkpoint that is added, dropped, renamed or moved breaks
// this test. It needs a valid team, as the run without one records other steps, and format 4
// alone, so that no zip or installer steps are mixed in.
TEST_F(PackingChainTest, CheckpointsOfAWholeRunInOrder)
{
    auto doc = makeDocument();
    setValidTeam(*doc);
    const auto account = addAccount(*doc);
    submissionSettings(*doc);
    setFormats(*doc, 4);

    pack(wrapRow(1), true, -1);

    EXPECT_EQ(host->checkpoints,
              (QStringList{"scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem: finding index for inItem",
                           "Making sure that we have a format selected", "Checking submission account",
                           "Make a DMG File, check configuration", "Display a certificate warning if needed",
                           "Validate the code signing certificate", "Prepare item to add the work queue",
                           "Prepare DropDMG item", "Add main properties to packing item",
                           "Create a UI element for this item", "Start the process",
                           "released scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"}));
    EXPECT_EQ(queuedNames(), QStringList{"Sample 1.2.3.dmg"});
    // The account notarizes for the signing team (in memory only).
    EXPECT_EQ(account->notary_TEAM_ID, "A1B2C3D4E5");
    // Put together from the same functions the application offers for these values, so the check
    // holds on any system and version.
    EXPECT_TRUE(logTexts(*host->log).contains("Preparing to make packages for " + kestrixDocument::channelDisplayName(1)
                                              + " with version " + Tarnkit::infoVersionString() + " on macOS "
                                              + Tarnkit::infoOSVersion()));
}

struct ImageCase {
    const char* name;
    // Decides both which setting receives the text and which job class is expected in the end.
    qint64 generator;
    // "<sandbox>" stands for the sandbox's folder.
    QString setting;
    // Empty: the image job is made.
    QString stop;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskImageConfiguration : public PackingChainTest, public ::testing::WithParamInterface<ImageCase> {};

// The zip is built before the image in each case, so an unusable setting must end the run with the
// zip still chained, and a usable one must reach the record of the image job.
TEST_P(DiskImageConfiguration, AnUnusableBuilderSettingStopsTheRunAfterTheEarlierJobs)
{
    const ImageCase& c = GetParam();
    auto doc = makeDocument();
    setValidTeam(*doc);
    addAccount(*doc);
    setFormats(*doc, 1 | 4);
    // The template is made as a folder, while the text file next to it exists but is no template.
    // That separates a wrong kind of file from a missing one.
    QDir().mkpath(m_sandbox.path("Layouts/Release.dmgcanvas"));
    QFile text(m_sandbox.path("Layouts/Read Me.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    QString setting = c.setting;
    // The cases write no slash after the mark, so the sandbox folder put in its place has to end
    // with one.
    setting.replace("<sandbox>", m_sandbox.path(""));
    doc->packing()->setDMGGenerator(c.generator);
    // Set for both generators but read back only from the canvas job.
    doc->packing()->set(DocumentSettingsKeys::Packing::kDMGCanvasOptions, 1);
    if (c.generator == kxdPacking::DropDMG)
        doc->packing()->setDropDMGConfiguration(setting);
    else
        doc->packing()->setDMGCanvasTemplate(setting);
    auto source = wrapRow(1);

    pack(source, false, -1);

    if (!c.stop.isEmpty()) {
        QString stop = c.stop;
        stop.replace("<sandbox>", m_sandbox.path(""));
        EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", kZip, stop}));
        EXPECT_EQ(chain(source), QStringList{"Sample 1.2.3.zip"});
        // The last three checkpoints show where the run ended: it never reached the validation of
        // the certificate, and the tracker was still released.
        EXPECT_EQ(host->checkpoints.mid(host->checkpoints.size() - 3),
                  (QStringList{"Make a DMG File, check configuration", "Display a certificate warning if needed",
                               "released scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"}));
        return;
    }
    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", kZip, kDmg}));
    // The zip is the first job behind the source and the image the second.
    const auto image = source->nextJob->nextJob;
    if (c.generator == kxdPacking::DropDMG) {
        const auto job = std::dynamic_pointer_cast<kxdProgressDropDMG>(image);
        ASSERT_TRUE(job);
        // The setting must arrive in the job's snapshot unchanged, as the name or path the builder
        // will use.
        EXPECT_EQ(job->packingSnapshot->value(DocumentSettingsKeys::Packing::kDROPDMGConfiguration).toString(),
                  setting);
    } else {
        const auto job = std::dynamic_pointer_cast<kxdProgressDMGCanvas>(image);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->packingSnapshot->value(DocumentSettingsKeys::Packing::kDMGCanvasTemplate).toString(), setting);
        EXPECT_EQ(job->packingSnapshot->value(DocumentSettingsKeys::Packing::kDMGCanvasOptions).toInt64(), 1);
    }
}

// Ends inside the opening quote. Each case adds its path and the closing \"., so a blank template
// shows an empty pair of quotes.
const QString kCanvasInvalid = "stop DMG Canvas Template invalid | The path to a DMG Canvas Template is invalid. Please "
                               "correct on the Packing Pane. Template Path: \"";
const QString kDropInvalid = "stop DropDMG Configuration invalid | Please select a DropDMG Configuration on the Packing "
                             "pane. If there are none listed, click on the \"Update\" button to get a list.";

// The relative path names a template that does exist under the sandbox and is refused all the
// same, since only an absolute path is accepted. A DropDMG configuration is a name and not a path,
// so the text "Release" is enough for it to pass.
INSTANTIATE_TEST_SUITE_P(
    Builders, DiskImageConfiguration,
    ::testing::Values(
        ImageCase{"CanvasTemplate", kxdPacking::DMGCanvas, "<sandbox>Layouts/Release.dmgcanvas", ""},
        // The settings keep no blank text: the path shows empty.
        ImageCase{"CanvasBlank", kxdPacking::DMGCanvas, "   ", kCanvasInvalid + "\"."},
        ImageCase{"CanvasRelative", kxdPacking::DMGCanvas, "Layouts/Release.dmgcanvas",
                  kCanvasInvalid + "Layouts/Release.dmgcanvas\"."},
        ImageCase{"CanvasMissing", kxdPacking::DMGCanvas, "/nowhere/Release.dmgcanvas",
                  kCanvasInvalid + "/nowhere/Release.dmgcanvas\"."},
        ImageCase{"CanvasPlainTextFile", kxdPacking::DMGCanvas, "<sandbox>Layouts/Read Me.txt",
                  kCanvasInvalid + "<sandbox>Layouts/Read Me.txt\"."},
        ImageCase{"DropDMGNamed", kxdPacking::DropDMG, "Release", ""},
        ImageCase{"DropDMGBlank", kxdPacking::DropDMG, " \t", kDropInvalid}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// No team is set, unlike in the other image tests. The row reads "stop" but doesn't end the run:
// the image job is still made, with an empty signer, and queued.
TEST_F(PackingChainTest, DiskImageWithoutTeamWarnsDirectlyAboveItsJobAndGoesOnUnsigned)
{
    auto doc = makeDocument();
    addAccount(*doc);
    setFormats(*doc, 4);
    doc->packing()->setDMGGenerator(kxdPacking::DropDMG);
    // Needed so that the missing team is the only trouble and the configuration doesn't end the
    // run first.
    doc->packing()->setDropDMGConfiguration("Release");
    auto source = wrapRow(1);

    pack(source, true, -1);

    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app",
                                   "stop DMG File will not be signed, and may be unusable. | There is no code signing "
                                   "identity set, please select one from the left hand side.",
                                   kDmg}));
    const auto image = std::dynamic_pointer_cast<kxdProgressArchive>(source->nextJob);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->signingIdentifier, "");
    EXPECT_EQ(queuedNames(), QStringList{"Sample 1.2.3.dmg"});
    // Without a team the run takes the branch that shows the warning and skips validation, as
    // there is no certificate to validate.
    EXPECT_TRUE(host->checkpoints.contains("No team, no code signing"));
    EXPECT_TRUE(host->checkpoints.contains("Display cert warning"));
    EXPECT_FALSE(host->checkpoints.contains("Validate the code signing certificate"));
}

TEST_F(PackingChainTest, NothingToPackMakesNoRun)
{
    auto doc = makeDocument();
    host->runs->progressAddHeader("Run");
    pack(nullptr, true, 0);
    host->doc.reset();
    pack(wrapRow(1), true, -1);
    // The second header comes from `wrapRow`, which appends it and then inserts the job at
    // position 1, between the two. Neither call to `pack` adds a row.
    EXPECT_EQ(rows(), (QStringList{"header Run", "job Sample.app", "header Run"}));
    // Even the first checkpoint, the search for the source row, is missing, so both runs are
    // turned away before any work is recorded.
    EXPECT_TRUE(host->checkpoints.isEmpty());
    EXPECT_TRUE(host->queued.isEmpty());
}

} // namespace
} // namespace kxtest

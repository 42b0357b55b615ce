// The packing run: the rows and the chain it builds for each shape of the
// document's packing settings, what starts at once, the record fields of the
// zip, installer-package and disk-image jobs, the stop rows, the document's
// channel after a whole run and after each stop, and the checkpoints of the
// run record.
#include "tests/app/document/runs/RunsFixture.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <QFile>

#include <ostream>

namespace kxtest {

class PackingChainTest : public RunsTest {
protected:
    // The wrap job of the sample application on `channel`, its row under a
    // header as the wrap launch leaves them.
    std::shared_ptr<kxdProgressItem> wrapRow(quint64 channel, bool inList = true)
    {
        host->runs->progressAddHeader("Run");
        auto job = std::make_shared<kxdProgressItem>();
        job->identifier = "Sample.app";
        job->bundleIdentifier = "com.example.sample";
        job->bundleVersion = "1.2.3 (45)";
        job->channel = channel;
        job->setCurrentJob(kxdProgressItem::wrap);
        if (inList) {
            auto* row = new progressRow();
            host->progressList->insert(1, row, false);
            row->item(job);
        }
        return job;
    }
    void pack(const std::shared_ptr<kxdProgressItem>& job, bool startNow, std::int64_t index)
    {
        host->runs->addPackingItemsToProgressWithProgressItem(job, startNow, host->doc->textReplacer, index);
    }
    // A single executable as the source.
    QString singleExecutable()
    {
        const QString path = m_sandbox.path("In/sample-tool");
        QFile::copy(fixture("macho/exe-universal"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The document's package, with its folder of additional packing items.
    void givePackage(kestrixDocument& doc, const QStringList& additionalItems = {})
    {
        const QString package = m_sandbox.path("Docs/Sample.kx4");
        const QString folder = package + "/" + DocumentSettingsKeys::kPackingAdditionalItemsFolder;
        QDir().mkpath(folder);
        for (const QString& name : additionalItems) {
            QFile file(folder + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        doc.setFile(kx::FileItem(package));
    }
    // The job's fields that the builders set, as one line.
    static QString fields(const std::shared_ptr<kxdProgressItem>& item)
    {
        const auto job = std::dynamic_pointer_cast<kxdProgressArchive>(item);
        if (!job)
            return "not an archive";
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
        doc.submission()->setOptions(4 | 1);
        doc.submission()->setCompletionShellScriptPath("/Users/Shared/after.sh");
        doc.submission()->setNotarizationAdditional("--wait");
        doc.submission()->setAutoSubmit(1 | 2);
        doc.packing()->setDropDMGConfiguration("Release");
        doc.packing()->setDMGGenerator(kxdPacking::DropDMG);
    }
};

namespace {

const QString kNoAccountWeb = "note Submission account required for Notarization | Please select or enter a submission "
                              "account on the \"Packing\" pane for this application.";
const QString kNoAccountStore = "note Submission account required to send to the Mac App Store | Please select or enter "
                                "a submission account on the \"Packing\" pane for this application.";
const QString kNoFormat = "caution Please select an archive type on the \"Packing\" page. | There are no archive types "
                          "specified, please select at least one and try again.";

struct ChainCase {
    const char* name;
    quint64 channel = 1;
    qint64 formats = 7;
    qint64 splitting = 0;
    bool single = false;
    bool account = true;
    bool additionalZip = false;
    bool startNow = false;
    // -1: below the source row; 0: the pack command's place under its header;
    // -2: -1 with the source row gone.
    int index = -1;
    QStringList rows = {};
    QStringList queued = {};
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackingChainShape : public PackingChainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(PackingChainShape, RowsBelowTheSourceInChainOrder)
{
    const ChainCase& c = GetParam();
    auto doc = makeDocument(c.single ? singleExecutable() : QString());
    doc->setChannel(c.channel);
    setFormats(*doc, c.formats);
    doc->packing()->setUniversalBinarySplittingFormats(c.splitting);
    doc->packing()->setAdditionalFilesIncludeForFormat(c.additionalZip ? 1 : 0);
    submissionSettings(*doc);
    setValidTeam(*doc);
    if (c.account)
        addAccount(*doc);
    if (c.additionalZip)
        givePackage(*doc, {"Read Me.txt"});
    auto source = wrapRow(c.channel, c.index == -1);
    const std::int64_t index = c.index == 0 ? 0 : -1;

    pack(source, c.startNow, index);

    EXPECT_EQ(rows(), c.rows);
    QStringList jobs;
    for (const QString& row : c.rows)
        if (row.startsWith("job ") && row != "job Sample.app")
            jobs << row.mid(4);
    EXPECT_EQ(chain(source), jobs);
    EXPECT_EQ(queuedNames(), c.queued);
    EXPECT_EQ(doc->channel(), c.channel);
}

const QString kZip = "job Sample 1.2.3.zip";
const QString kPkg = "job Sample 1.2.3.pkg";
const QString kDmg = "job Sample 1.2.3.dmg";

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

} // namespace
} // namespace kxtest

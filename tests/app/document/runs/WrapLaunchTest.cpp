// The wrap launch: the rows a wrap puts into the progress list under each
// setting that shapes them, the wrap job and what is queued, the destination
// check before the job, a source that is gone, earlier runs kept above and
// below, and the look-up of the latest wrapped application.
#include "tests/app/document/runs/RunsFixture.h"

#include "tests/app/progress/jobs/JobDoubles.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/kit/ApplicationInfo.h"

#include <QFile>

#include <ostream>

namespace kxtest {
namespace {

// Expected rows are plain lines: the icon's name, a space, the headline and, where the row has a
// detail text, " | " and that text. A change in wording or icon on either side fails the
// comparison.
const QString kHardened = "caution Notarization requires \"Hardened\" to be selected in the \"Code signing\" section.";
const QString kNoAccount = "note Submission account required for Notarization | Please select or enter a submission "
                           "account on the \"Packing\" pane for this application.";
const QString kAutoPackOff = "note Auto-Pack is disabled, please select \"Auto-Pack\" on the \"Packing\" pane to re-enable.";

// One combination of settings with the rows it must yield. The rows leave out the header, which
// the test puts in front itself, and they also decide which packing chain is expected behind the
// wrap.
struct WrapCase {
    const char* name;
    quint64 channel;
    bool hardened;
    bool autoPackDisabled;
    bool wrapOnly;
    // The rows after the header.
    QStringList rows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrapLaunchRows : public RunsTest, public ::testing::WithParamInterface<WrapCase> {};

// The settings go into the document before the launch, then the progress rows, the queued job, the
// chain behind it and the log are compared with the case. No job is run here, so what is checked
// is the state at launch.
TEST_P(WrapLaunchRows, LaysOutTheRunAndQueuesOnlyTheWrap)
{
    const WrapCase& c = GetParam();
    auto doc = makeDocument();
    doc->setChannel(c.channel);
    // A single format, so a case that packs expects exactly one archive job, "Sample 1.2.3.zip".
    setFormats(*doc, 1);
    // With 0 the caution is due on channel 1, but just where packing follows the wrap; the
    // Auto-Pack and wrap-only cases expect none.
    doc->codesigning()->setHardenRuntime(c.hardened ? 1 | 2 | 8 : 0);
    doc->packing()->setAutoPackDisabled(c.autoPackDisabled);
    doc->wrappingAdditionalCommands = "--verbose";

    host->runs->performWrap(c.wrapOnly);

    const QString channelName = kestrixDocument::channelDisplayName(qint64(c.channel));
    // For "WebPacked" this makes four lines: the header, the wrap job, the account note and the
    // zip job.
    EXPECT_EQ(rows(), QStringList{"header " + channelName} + c.rows);
    // The zip has a row in the list but is not queued; it hangs behind the wrap through nextJob,
    // which is why one entry is expected even when packing follows.
    ASSERT_EQ(host->queued.size(), 1);
    const auto job = host->queued.first().job;
    EXPECT_EQ(host->queued.first().document, doc);
    EXPECT_EQ(job->identifier, "Sample.app");
    EXPECT_EQ(job->currentJob(), kxdProgressItem::wrap);
    EXPECT_EQ(job->tasks, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(job->channel, c.channel);
    EXPECT_EQ(job->bundleIdentifier, doc->identifierForCodesigningAndNotarization());
    EXPECT_EQ(job->wrappingAdditionalCommands, "--verbose");
    const auto version = doc->textReplacer->versionStrings();
    EXPECT_EQ(job->bundleVersion, version.first + " (" + version.second + ")");
    EXPECT_EQ(job->bundleArchitecture, doc->textReplacer->replace("$(bundleArch)", {}));
    // The comparison above would also hold if both sides were empty, so the text is required to be
    // there.
    EXPECT_FALSE(job->bundleArchitecture.isEmpty());
    // The packing jobs wait behind the wrap.
    const QStringList packed = c.rows.filter("job Sample 1.2.3.zip").isEmpty() ? QStringList{} : QStringList{"Sample 1.2.3.zip"};
    // The expected chain comes from the case's own rows: a "job Sample 1.2.3.zip" line means one
    // follower, its absence means none. Row list and job chain therefore cannot drift apart
    // unnoticed.
    EXPECT_EQ(chain(job), packed);
    EXPECT_EQ(host->pagesShown, QList<int>{5});
    EXPECT_TRUE(host->wheelControl->visible());
    // The filter matches substrings, so a count of 1 says that the start line was written, and
    // written once, whatever else the log holds.
    EXPECT_EQ(logTexts(*host->log).filter("Wrap application for " + channelName + " with version "
                                          + Tarnkit::infoVersionString() + " on macOS " + Tarnkit::infoOSVersion()).size(),
              1);
    EXPECT_TRUE(host->log->data[1].contains("scriptEditor:")) << host->log->data[1].toStdString();
}

// The caution stands above the wrap job and the notes below it. Auto-Pack off replaces the packing
// rows with its own note and drops the caution; wrap-only drops all of these, even the Auto-Pack
// note. Channel 8 packs without caution or account note. The names become part of the test names,
// so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, WrapLaunchRows,
    ::testing::Values(
        WrapCase{"WebPacked", 1, true, false, false, {"job Sample.app", kNoAccount, "job Sample 1.2.3.zip"}},
        WrapCase{"WebHardenedOffCautionAboveTheWrap", 1, false, false, false,
                 {kHardened, "job Sample.app", kNoAccount, "job Sample 1.2.3.zip"}},
        WrapCase{"AutoPackOffNoteBelowTheWrapNoCaution", 1, false, true, false, {"job Sample.app", kAutoPackOff}},
        WrapCase{"WrapOnlyEvenWithAutoPackOff", 1, false, true, true, {"job Sample.app"}},
        WrapCase{"WrapOnlyWithHardenedOff", 1, false, false, true, {"job Sample.app"}},
        WrapCase{"InternalHardenedOffNoCautionNoAccountNote", 8, false, false, false,
                 {"job Sample.app", "job Sample 1.2.3.zip"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// A missing source is reported before the launch touches anything: unlike a refused destination,
// it leaves neither a header nor a start line behind.
TEST_F(RunsTest, WrapOfASourceThatIsGoneChangesNothing)
{
    auto doc = makeDocument();
    host->runs->progressAddHeader("Earlier");
    // Taken after the earlier header is added, so the later comparison also shows that this run
    // was not cleared away.
    const QStringList before = rows();
    const QStringList logBefore = host->log->data;
    ASSERT_TRUE(QDir(m_app).removeRecursively());

    host->runs->performWrap(false);

    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to wrap the application");
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith("The source application isn't there any more"));
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains("scriptEditorV4RG2.performWrap"));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(host->log->data, logBefore);
    EXPECT_TRUE(host->queued.isEmpty());
    EXPECT_FALSE(host->wheelControl->visible());

    // Without a document at all, the same box.
    host->doc.reset();
    // The dialogs add up over the test, so the second refusal brings the count to 2.
    host->runs->performWrap(true);
    EXPECT_EQ(interaction().dialogs().size(), 2);
    EXPECT_TRUE(host->queued.isEmpty());
}

// A destination setting and the outcome it must have. The path counts under option 1; with 0 and 2
// a blank or relative path raises no question. userCancels has no effect where findingEnd is
// empty, since no dialog is expected then.
struct DestinationCase {
    const char* name;
    qint64 options;
    // "<sandbox>" stands for the sandbox's folder.
    QString path;
    // Empty: no dialog.
    QString findingEnd;
    bool userCancels;
};

void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrapDestination : public RunsTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(WrapDestination, AsksOnlyWhenTheFolderIsDoubtfulAndStopsWhenTheUserCancels)
{
    const DestinationCase& c = GetParam();
    auto doc = makeDocument();
    // Both the folder and the plain file have to exist before the launch, because the
    // ordinary-folder and "isAFile" cases depend on what stands on the disk.
    QDir().mkpath(m_sandbox.path("Out"));
    QFile file(m_sandbox.path("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString path = c.path;
    // The case table is built when the tests are registered, before a fixture and its sandbox
    // exist, so the real folder can be filled in no earlier than here, and on a copy because the
    // parameter is const.
    path.replace("<sandbox>", m_sandbox.path(""));
    setDestination(*doc, c.options, path);
    // The answer is laid down before the launch that asks for it. Cases without a finding script
    // none, and a dialog there fails the test through the emptiness check below.
    if (!c.findingEnd.isEmpty())
        interaction().press(c.userCancels ? kx::MessageDialog::Button::Cancel : kx::MessageDialog::Button::Action);

    host->runs->performWrap(true);

    if (c.findingEnd.isEmpty()) {
        EXPECT_TRUE(interaction().dialogs().isEmpty());
    } else {
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const kx::MessageDialog& dialog = interaction().dialogs().first();
        EXPECT_EQ(dialog.message, "Checked the destination folder and have some concerns.");
        EXPECT_TRUE(dialog.explanation.startsWith(
            "These concerns may or may not cause problems with wrapping. If problems occur, please choose a different "
            "location in the \"Destination\" section of the \"General\" pane. "));
        // The finding may close the explanation or be followed by a semicolon and more text; both
        // forms are accepted.
        EXPECT_TRUE(dialog.explanation.endsWith(c.findingEnd) || dialog.explanation.contains(c.findingEnd + ";"))
            << dialog.explanation.toStdString();
        EXPECT_EQ(ScriptedInteraction::visibleCaptions(dialog), (QStringList{"Use folder", "Cancel"}));
        EXPECT_EQ(interaction().dialogParents().first(), window->widget());
    }
    // A finding alone does not stop the run, cancelling does. "ToABlankFolderCancelled" ends with
    // the header row, no queued job and a hidden wheel; "ToARelativePathUsedAnyway" goes on to two
    // rows and one queued job.
    const bool stopped = !c.findingEnd.isEmpty() && c.userCancels;
    const QString channelName = kestrixDocument::channelDisplayName(1);
    QStringList expected{"header " + channelName};
    if (!stopped)
        expected << "job Sample.app";
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(host->queued.size(), stopped ? 0 : 1);
    EXPECT_EQ(host->wheelControl->visible(), !stopped);
    // The start line stays either way.
    EXPECT_EQ(logTexts(*host->log).filter("Wrap application for ").size(), 1);
}

// The path holding NUL is put together from a QChar because a plain C string would end at the zero
// and leave just "/tmp/a".
INSTANTIATE_TEST_SUITE_P(
    Folders, WrapDestination,
    ::testing::Values(DestinationCase{"SameAsSourceWithABlankPath", 0, "", "", false},
                      DestinationCase{"SameAsSourceWithAnInvalidPath", 2, "relative", "", false},
                      DestinationCase{"ToAnOrdinaryFolder", 1, "<sandbox>Out", "", false},
                      DestinationCase{"ToABlankFolderCancelled", 1, "   ", "Destination folder is blank", true},
                      DestinationCase{"ToARelativePathUsedAnyway", 1, "Out", "Destination path is invalid", false},
                      DestinationCase{"ToAPathHoldingNul", 1, QString("/tmp/a") + QChar(0) + "b",
                                      "Destination path is invalid", true},
                      DestinationCase{"ToAFileCancelled", 1, "<sandbox>a file", "isAFile", true}),
    [](const ::testing::TestParamInfo<DestinationCase>& info) { return std::string(info.param.name); });

// A release folder that holds the source application is refused before any
// job starts, in the words of the pre-flight check, with nothing to override.
TEST_F(RunsTest, AReleaseFolderThatHoldsTheSourceIsRefusedBeforeAnyJob)
{
    auto doc = makeDocument();
    // "In/.." leads back to the sandbox's own folder, above the application. The message shows the
    // path in its collapsed form, hence the cleanPath in the expected text.
    setDestination(*doc, 1, m_sandbox.path("In/.."));
    // If the box offered a way to go on, this press would take it and a job would be queued; the
    // empty queue below shows that the refusal cannot be overridden.
    interaction().press(kx::MessageDialog::Button::Action);

    host->runs->performWrap(false);

    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& dialog = interaction().dialogs().first();
    EXPECT_EQ(dialog.message, "Unable to wrap the application");
    EXPECT_EQ(dialog.explanation,
              "The release folder \"" + QDir::cleanPath(m_sandbox.path("In/..")) + "\" holds the application \"" + m_app
                  + "\". A wrap writes its result into the release folder and moves what the folder held before to the "
                    "Trash. Please choose a destination that neither lies inside the application nor holds it or the "
                    "project document.");
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(dialog), QStringList{"OK"});
    EXPECT_TRUE(host->queued.isEmpty());
    // The header is added before the destination is examined, so it stays after the refusal.
    EXPECT_EQ(rows(), QStringList{"header " + kestrixDocument::channelDisplayName(1)});
}

// Follows the look-up through three launches: it goes by the rows in the list from the top and
// passes over a wrap that has no file yet.
TEST_F(RunsTest, KeptRunsStayBelowAndTheNewestWrappedApplicationIsFound)
{
    setDefault("dontClearProgress", true);
    auto doc = makeDocument();
    doc->setChannel(8);
    host->runs->performWrap(true);
    EXPECT_EQ(host->runs->wrappedApplication(), nullptr) << "a running wrap has no file yet";
    const auto first = host->queued.last().job;
    // The file is set by hand in place of a finished wrap. Nothing is created at that path, so the
    // look-up must not depend on the application being there.
    first->file = kx::FileItem(m_sandbox.path("Out/First/Sample.app"));
    EXPECT_EQ(host->runs->wrappedApplication(), first);

    host->runs->performWrap(true);
    const auto second = host->queued.last().job;
    const QString internal = "header " + kestrixDocument::channelDisplayName(8);
    // A new run goes in at the top: rows 0 and 1 belong to the second wrap, rows 2 and 3 to the
    // first.
    EXPECT_EQ(rows(), (QStringList{internal, "job Sample.app", internal, "job Sample.app"}));
    EXPECT_EQ(jobAt(1), second);
    EXPECT_EQ(jobAt(3), first);
    // The second wrap is newer but still without a file, so the first remains the answer.
    EXPECT_EQ(host->runs->wrappedApplication(), first);
    second->file = kx::FileItem(m_sandbox.path("Out/Second/Sample.APP"));
    EXPECT_EQ(host->runs->wrappedApplication(), second) << "the extension in capitals counts";

    // Cleared again: only archives and a running wrap.
    setDefault("dontClearProgress", false);
    // With the default off, this launch removes both earlier runs, leaving its own header and job.
    // Their jobs still have files, but without rows they no longer count.
    host->runs->performWrap(true);
    EXPECT_EQ(rows().size(), 2);
    const auto archive = std::make_shared<kxdProgressArchive>();
    archive->identifier = "Sample.zip";
    archive->file = kx::FileItem(m_sandbox.path("Out/Sample.zip"));
    auto* row = new progressRow();
    host->progressList->insert(2, row, false);
    row->item(archive);
    // Neither remaining job qualifies: the new wrap has no file, and the archive's file is a zip,
    // not an application.
    EXPECT_EQ(host->runs->wrappedApplication(), nullptr);
}

TEST_F(RunsTest, HeaderCarriesTheDateAndTimeOnTheLeft)
{
    makeDocument();
    host->runs->progressAddHeader("Caption && more");
    auto* header = dynamic_cast<progressHeader*>(host->progressList->item(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->rightCaption()->text(), "Caption && more");
    // The expected text is made from the program's current clock, not the system's, and matches as
    // long as that clock shows the same second as when the header was added.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds());
    EXPECT_EQ(header->leftCaption()->text(), QLocale().toString(now.date(), QLocale::LongFormat) + " at "
                                                 + QLocale().toString(now.time(), QLocale::LongFormat));
    // Asking for "de" still gives the English sentence.
    EXPECT_EQ(documentRuns::kMessageAutoPackIsDisabled("de"),
              "Auto-Pack is disabled, please select \"Auto-Pack\" on the \"Packing\" pane to re-enable.");
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

TEST_F(RunsTest, ResultsAfterAWrapWithItsPackingRowsRender)
{
    auto doc = makeDocument();
    setValidTeam(*doc);
    doc->codesigning()->setHardenRuntime(0);
    setFormats(*doc, 1 | 2 | 4);
    doc->packing()->setDMGGenerator(kxdPacking::DropDMG);
    doc->packing()->setDropDMGConfiguration("Release");
    host->runs->performWrap(false);
    settle();
    // Rows moved down by later insertions glide there.
    run(500);
    const QImage picture = screenshot(window->widget(), "runs-results-wrap-and-pack");
    EXPECT_TRUE(hasContent(picture));
    // Header, Hardened caution, wrap job, account note and one job for each of the three formats:
    // 1 + 1 + 1 + 1 + 3 = 7.
    EXPECT_EQ(rows().size(), 7);

}

} // namespace
} // namespace kxtest

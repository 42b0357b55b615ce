// The Process pull-down: what a press offers (one table over source,
// channel, automatic submission, hardened runtime, auto-pack, Option, busy
// and a wrapped application), the press applied to the native items, the
// dispatch of each tag, the Abort sheet for a source that went away, and a
// pack of the source itself on the kit's three kinds of signing leaf.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/support/Plistlib.h"

#include "app/document/window/processMenuState.h"

#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"

#include "shared/document/DocumentCertificate.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdSubmission.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecCertificate.h"

#include "platform/security/Certificate.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "app/progress/jobs/workplace.h"
#include "platform/ui/kernel/InputState.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;

// ---- the menu's content, as a table ----

struct MenuCase {
    // Shown through SCOPED_TRACE, so that a failure in the shared loop names its row of the table.
    const char* name;
    processMenuInput in;
    const char* wrapCaption; // nullptr: unchanged
    const char* wrapTag;     // nullptr: unchanged
    const char* packCaption;
    const char* packTag;     // nullptr: unchanged
    // The index is the row of the pull-down: 2 chooses an application, 4 checks, 5 wraps, 6 packs
    // and 8 opens the log. Rows 0, 1, 3 and 7 are off in each of the sets below.
    std::array<bool, 9> enabled;
};

// Gives the table short rows: the flags with defaults describe an ordinary press, with auto-pack
// on, Option up, nothing running and no wrapped application. The values go to processMenuInput by
// position, so the order here must match the order of its fields.
processMenuInput input(bool source, bool isSigned, std::uint64_t channel, std::uint64_t autoSubmit,
                       std::uint64_t hardened, bool autoPackDisabled = false, bool option = false, bool busy = false,
                       bool wrapped = false)
{
    return {source, isSigned, channel, autoSubmit, hardened, autoPackDisabled, option, busy, wrapped};
}

// Rows 2 and 8: without a source there is nothing to check, wrap or pack, but one can still be
// chosen.
constexpr std::array<bool, 9> onlyChooseAndLog{false, false, true, false, false, false, false, false, true};
// Rows 2, 4, 5 and 8: an unsigned source can be checked and wrapped, but row 6 stays off until
// there is something signed to pack.
constexpr std::array<bool, 9> noPack{false, false, true, false, true, true, false, false, true};
constexpr std::array<bool, 9> all{false, false, true, false, true, true, true, false, true};
// Row 8 alone, for a busy window; not even another source may be chosen.
constexpr std::array<bool, 9> onlyLog{false, false, false, false, false, false, false, false, true};

// Submission and hardening are masks read against the channel. Channel 1 with both masks at 1
// gives "Pack & Notarize"; with hardening at 0 the caption names what is missing; with submission
// at 0 it is plain "Pack". Channel 2 with submission 2 sends to Apple with hardening still 0,
// while channel 8 gives plain captions even with both masks at 8. Option and auto-pack change the
// wrap row and leave the pack caption alone. A wrapped application makes packing possible for an
// unsigned source, under the tag "repack".
const MenuCase kMenuCases[] = {
    {"no source", input(false, false, 1, 1, 1), nullptr, nullptr, "Pack & Notarize", nullptr, onlyChooseAndLog},
    {"unsigned, web, notarizing", input(true, false, 1, 1, 1), "Wrap, Pack & Notarize", "wrap", "Pack & Notarize",
     nullptr, noPack},
    {"unsigned, web, submission without hardened", input(true, false, 1, 1, 0),
     "Wrap & Pack only, requires \"Hardened\" to Notarize.", "wrap", "Pack only, requires \"Hardened\" to Notarize.",
     nullptr, noPack},
    {"unsigned, web, no submission", input(true, false, 1, 0, 1), "Wrap & Pack", "wrap", "Pack", nullptr, noPack},
    {"signed, App Store", input(true, true, 2, 0, 0), "Re-Wrap & Pack", "wrap", "Pack", "pack", all},
    {"signed, App Store, sending", input(true, true, 2, 2, 0), "Re-Wrap, Pack & Send to Apple", "wrap",
     "Pack & Send to Apple", "pack", all},
    {"signed, Option", input(true, true, 2, 2, 0, false, true), "Re-Wrap only", "wrapOnly", "Pack & Send to Apple",
     "pack", all},
    {"unsigned, Option", input(true, false, 1, 1, 1, false, true), "Wrap only", "wrapOnly", "Pack & Notarize", nullptr,
     noPack},
    {"auto-pack off", input(true, false, 1, 1, 1, true), "Wrap", "wrap", "Pack & Notarize", nullptr, noPack},
    {"internal channel ignores the masks", input(true, false, 8, 8, 8), "Wrap & Pack", "wrap", "Pack", nullptr, noPack},
    {"busy", input(true, true, 1, 1, 1, false, false, true), "Re-Wrap, Pack & Notarize", "wrap", "Pack & Notarize",
     nullptr, onlyLog},
    {"unsigned with a wrapped application", input(true, false, 1, 0, 0, false, false, false, true), "Wrap & Pack",
     "wrap", "Pack", "repack", all},
};

TEST(ProcessMenuTable, CaptionsTagsAndEnabledRows)
{
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.name);
        const processMenuState out = processMenu::compute(c.in);
        EXPECT_EQ(out.wrapCaption.has_value(), c.wrapCaption != nullptr);
        // The mismatch is already reported by the line above; this guard keeps an empty optional
        // from being dereferenced.
        if (c.wrapCaption && out.wrapCaption) {
            EXPECT_EQ(*out.wrapCaption, QString::fromUtf8(c.wrapCaption));
        }
        // A missing tag and a null column both become the empty string, so one comparison covers
        // the rows whose tag is to stay unchanged.
        EXPECT_EQ(out.wrapTag.value_or(QString()), QString::fromLatin1(c.wrapTag ? c.wrapTag : ""));
        EXPECT_EQ(out.packCaption, QString::fromUtf8(c.packCaption));
        EXPECT_EQ(out.packTag.value_or(QString()), QString::fromLatin1(c.packTag ? c.packTag : ""));
        EXPECT_EQ(out.enabled, c.enabled);
    }
}

// ---- the window ----

// A source application whose signature the test sets.
class SourceDouble : public TWSourceApplication {
public:
    explicit SourceDouble(const QString& path) { setFile(kx::FileItem(path)); }
    // Never read from disk, so never rebuilt since.
    bool hasChanged() override { return false; }
    // Reads the field at the moment of the call, so a test can take the signature away between the
    // press and the choice.
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return leaf; }
    // Null stands for an unsigned application.
    std::shared_ptr<DocumentCertificate> leaf;
};

// Loads a certificate from the kit's certs folder and wraps it in the two layers the document code
// works with. A file that cannot be read gives null, which a SourceDouble would pass on as
// "unsigned"; a test that depends on the signature should check for it.
std::shared_ptr<DocumentCertificate> kitLeaf(const char* name)
{
    auto certificate = kx::security::Certificate::fromFile(kxtest::fixture(QStringLiteral("certs/") +
                                                                          QString::fromLatin1(name) + QStringLiteral(".pem")));
    if (!certificate)
        return nullptr;
    return std::make_shared<Security::DocumentCertificateAdapter>(std::make_shared<Security::SecCertificate>(*certificate));
}

class ProcessMenuTest : public kxtest::SampleAppWindowTest {
protected:
    void TearDown() override
    {
        // The scripted key is static state. Releasing it here keeps a test that stopped while
        // Option was down from turning the next test's wraps into "wrapOnly".
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        DocumentWindowTest::TearDown();
    }

    // An open window whose document has a source application, signed by the
    // kit's leaf of that name (none: unsigned).
    kxtest::RecordingWindow& openWithSource(const char* leaf = nullptr, std::uint64_t channel = 1)
    {
        auto document = kestrixDocument::create();
        document->setChannel(channel);
        // Held by the fixture as well as by the document, so that a test can change the leaf or
        // the file after the window has opened.
        source = std::make_shared<SourceDouble>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
        if (leaf)
            source->leaf = kitLeaf(leaf);
        document->sourceApp = source;
        // Opened last, once the channel, the source and its signature are in place, so the window
        // meets a finished document.
        return open(document);
    }
    // Refreshes the menu without choosing anything. A failed ASSERT leaves press() alone; the test
    // that called it goes on.
    void press() { ASSERT_FALSE(editor->menus().processPressed()); }
    // Chooses a row as the user does after a press.
    void choose(int row)
    {
        // The press comes first because it puts the tags on the rows and decides which are
        // enabled, for the state of that moment.
        press();
        editor->controls().tbWrapButton().setSelectedRowIndex(row);
        settle();
        // Back to row 0, which starts nothing, so that the same row can be chosen twice running,
        // as EachTagStartsItsRun does with row 5.
        editor->controls().tbWrapButton().setSelectedRowIndex(0);
    }
    // Turns the progress list into plain strings, top to bottom, so that a test can compare the
    // whole list at once. Headers and messages give their texts; other kinds of item give just
    // "row". A list holding one header for the web channel becomes a single "header ..." string,
    // and an empty list gives no strings.
    QStringList progressTexts()
    {
        QStringList texts;
        TWStackView& list = editor->controls().myProgressList();
        for (std::int64_t i = 0; i < list.count; ++i) {
            if (auto* header = dynamic_cast<progressHeader*>(list.item(i)))
                texts << QStringLiteral("header ") + header->rightCaption()->text();
            else if (auto* message = dynamic_cast<progressMessage*>(list.item(i)))
                texts << QStringLiteral("message ") + message->message()->text() + QStringLiteral(" / ") +
                             message->explaination()->text();
            else
                texts << QStringLiteral("row");
        }
        return texts;
    }

    std::shared_ptr<SourceDouble> source;
};


TEST_F(ProcessMenuTest, APressPutsCaptionsTagsAndEnabledFlagsOnTheNativeItems)
{
    auto& w = openWithSource("developer-id-application");
    // With the default channel 1, a signed source and hardening on, this is the table's full
    // notarizing case, now seen on the real popup.
    doc->submission()->setAutoSubmit(1);
    doc->codesigning()->setHardenRuntime(1);
    press();
    TWPopupMenu& popup = w.controls().tbWrapButton();
    // AppKit ignores enabled flags set by hand on a menu that enables its own items, so this has
    // to be off for the flags below to count.
    EXPECT_FALSE(popup.autoenablesItems());
    EXPECT_EQ(caption(popup, 5), QStringLiteral("Re-Wrap, Pack & Notarize"));
    EXPECT_EQ(caption(popup, 6), QStringLiteral("Pack & Notarize"));
    EXPECT_EQ(popup.RowTagAt(5).toString(), QStringLiteral("wrap"));
    EXPECT_EQ(popup.RowTagAt(6).toString(), QStringLiteral("pack"));
    // The same rows as the table's set "all"; the next loop covers the rest from 1 to 7.
    for (int row : {2, 4, 5, 6, 8})
        EXPECT_TRUE(popup.rowEnabled(row)) << row;
    for (int row : {1, 3, 7})
        EXPECT_FALSE(popup.rowEnabled(row)) << row;

    // Option held: a wrap without packing; released, a full wrap again.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    // The key is looked at when the menu is pressed, so a new press is needed before caption and
    // tag can change, and another after the key is released.
    press();
    EXPECT_EQ(caption(popup, 5), QStringLiteral("Re-Wrap only"));
    EXPECT_EQ(popup.RowTagAt(5).toString(), QStringLiteral("wrapOnly"));
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    press();
    EXPECT_EQ(popup.RowTagAt(5).toString(), QStringLiteral("wrap"));

    // Any task of the window leaves only the log.
    w.controls().busyIndicator().backgroundTaskAdd();
    // A background task is enough to close the menu; it need not be one the user started.
    press();
    for (int row = 1; row < 8; ++row)
        EXPECT_FALSE(popup.rowEnabled(row)) << row;
    EXPECT_TRUE(popup.rowEnabled(8));
    // Balances the add above, so the window does not go into teardown still counting a task.
    w.controls().busyIndicator().backgroundTaskRemove();
}

TEST_F(ProcessMenuTest, EachTagStartsItsRun)
{
    // Unsigned on purpose: wrapping and checking need no signature. Row 6 is off for such a
    // source; PackFromSourceTest covers it.
    auto& w = openWithSource();
    choose(4);
    choose(5);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    choose(5);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    choose(8);
    // The whole list in order, so a run started twice or by the wrong row shows as well. Row 5
    // appears twice, as "wrap" and, with Option down, as "wrapOnly".
    EXPECT_EQ(w.runs, (QStringList{"check", "wrap", "wrapOnly", "log"}));

    // Choose Application: a cancelled panel changes nothing.
    interaction().cancelPanel();
    choose(2);
    // The same object, not just an equal path: cancelling must not even rebuild the source.
    EXPECT_EQ(doc->sourceApp, source);
    ASSERT_FALSE(interaction().questions().isEmpty());
    EXPECT_EQ(interaction().questions().last().openPanel.message, QStringLiteral("Select the macOS application to process"));
    EXPECT_EQ(interaction().questions().last().parent, w.widget());

    // A chosen application becomes the source, as if dropped.
    interaction().choose({SampleApps::folder()->filePath(QStringLiteral("Sample.app"))});
    choose(2);
    ASSERT_TRUE(doc->sourceApp);
    // The chosen path is the one the double already had, so only the object's identity shows that
    // the source was replaced. The fixture's own pointer still refers to the old one.
    EXPECT_NE(doc->sourceApp, source);
    EXPECT_EQ(doc->sourceApp->file().name(), QStringLiteral("Sample.app"));
    EXPECT_TRUE(w.controls().showSourceAppInFinder().visible());
}

TEST_F(ProcessMenuTest, ASourceThatWentAwayGivesTheAbortSheetForEveryChoice)
{
    auto& w = openWithSource("developer-id-application");
    // Pressed while the application is still in place, so the rows are enabled and tagged; the
    // file goes away only afterwards, as if it were moved while the menu was open.
    press();
    source->setFile(kx::FileItem(SampleApps::folder()->filePath(QStringLiteral("Gone.app"))));
    for (int row : {2, 4, 5, 6, 8}) {
        SCOPED_TRACE(row);
        // The scripted interaction keeps its earlier questions, so each round compares with the
        // number at its start.
        const int asked = int(interaction().questions().size());
        w.controls().tbWrapButton().setSelectedRowIndex(row);
        settle();
        w.controls().tbWrapButton().setSelectedRowIndex(0);
        // Exactly one more, counted after the return to row 0, so this also shows that the return
        // raises no second sheet. It guards last() below too.
        ASSERT_EQ(int(interaction().questions().size()), asked + 1);
        const auto& question = interaction().questions().last();
        EXPECT_EQ(question.alert.messageText, QStringLiteral("Abort, Abort! The source app can not be located"));
        EXPECT_EQ(question.alert.informativeText,
                  QStringLiteral("The application\n\"") + source->name() +
                      QStringLiteral("\"\nisn't where it was and the macOS doesn't know where it is. "
                                     "Must have been deleted."));
        ASSERT_EQ(question.alert.buttons.size(), 1);
        EXPECT_EQ(question.alert.buttons.first().title, QStringLiteral("Abort"));
        EXPECT_EQ(question.parent, w.widget());
    }
    EXPECT_TRUE(w.runs.isEmpty());
    // The panel is still at 0; a pack, or a message about one, would have moved it to 2.
    EXPECT_EQ(w.controls().PagePanel1().value(), 0);
}

struct LeafCase {
    const char* leaf;
    // The channel expected on the job's record, which the leaf decides; the document's own channel
    // is 1 in all of these cases.
    quint64 recordChannel;
};

// Joins the window fixture with the parameter, so the packing test can use openWithSource() and
// choose() for each leaf.
class PackFromSourceTest : public ProcessMenuTest, public testing::WithParamInterface<LeafCase> {};

TEST_P(PackFromSourceTest, TheRecordTakesItsChannelFromTheLeafsIssuer)
{
    // The document's channel is the web's whatever the leaf says.
    auto& w = openWithSource(GetParam().leaf, 1);
    // Without this, a certificate that failed to load would look like an unsigned source, and the
    // test would fail further on for a misleading reason.
    ASSERT_TRUE(source->leaf) << "the kit's " << GetParam().leaf;
    choose(6);
    // Exactly one run, started at once and at position 0. Being an assertion, it also stops the
    // test before packed.front() could be read from an empty list.
    ASSERT_EQ(w.runs, QStringList{QStringLiteral("pack Sample.app start=1 position=0")});
    const auto& record = w.packed.front();
    // With "apple-distribution" the record gets 2 although the document says 1; with
    // "developer-id-application" both are 1.
    EXPECT_EQ(record->channel, GetParam().recordChannel);
    EXPECT_EQ(record->file.name(), QStringLiteral("Sample.app"));
    EXPECT_EQ(record->filePath(), source->file().nativePath());
    EXPECT_EQ(record->currentJob(), 0);
    EXPECT_EQ(record->currentTask(), -1);
    EXPECT_EQ(record->bundleIdentifier, source->identifier());
    EXPECT_EQ(w.packedTokensFrom.front(), source) << "the archive names' tokens come from the source";
    EXPECT_EQ(w.controls().PagePanel1().value(), 2);
    EXPECT_EQ(w.pageStack().mcurrentPage(), 5);
    // The header still names the document's channel, even where the record took another one from
    // its leaf.
    EXPECT_EQ(progressTexts(), QStringList{QStringLiteral("header ") + kestrixDocument::channelDisplayName(1)});
}

INSTANTIATE_TEST_SUITE_P(KitLeaves, PackFromSourceTest,
                         testing::Values(LeafCase{"developer-id-application", 1}, LeafCase{"apple-distribution", 2},
                                         LeafCase{"apple-development", 2}),
                         [](const testing::TestParamInfo<LeafCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "apple-distribution" becomes "appledistribution". The
                             // names must also stay distinct once the hyphens are gone.
                             return QString::fromLatin1(info.param.leaf).remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(ProcessMenuTest, ASignatureGoneAtTheChoicePacksNothingAndSaysWhy)
{
    auto& w = openWithSource("developer-id-application");
    press();
    // Makes sure the row really offered a pack, so that the refusal below comes from the choice
    // and not from a row that was never set up.
    ASSERT_EQ(w.controls().tbWrapButton().RowTagAt(6).toString(), QStringLiteral("pack"));
    source->leaf = nullptr;
    // Set directly and not through choose(), which would press again and so rebuild the menu for
    // the source that is now unsigned. The choice itself has to notice the change.
    w.controls().tbWrapButton().setSelectedRowIndex(6);
    settle();
    EXPECT_TRUE(w.runs.isEmpty());
    // The results page is shown although nothing ran, because that is where the reason appears.
    EXPECT_EQ(w.controls().PagePanel1().value(), 2);
    EXPECT_EQ(progressTexts(), QStringList{QStringLiteral("message Unable to pack the source application / "
                                                          "The source application is no longer signed. Wrap it first, "
                                                          "then pack.")});
}

} // namespace

namespace {

TEST_F(ProcessMenuTest, TheBusyDisplayFollowsTheTasksAndTheInventoryRead)
{
    auto& w = openWithSource();
    const auto listener = recordPosted({QString::fromLatin1(scriptEditorV4RG2::kInventoryCompleted)});
    // A reference to the listener's own list, so the comparison after the run sees what arrived in
    // the meantime.
    const QStringList& posted = listener->seen;

    // Raises the event by hand, so the test decides when the read begins and ends and no real
    // inventory is needed.
    w.controls().halvaneLight1().startedRead.raise(w.controls().halvaneLight1());
    EXPECT_TRUE(w.controls().progressIndicator().visible());
    EXPECT_FALSE(w.controls().rowProgress().visible()) << "a background task only";
    press();
    EXPECT_FALSE(w.controls().tbWrapButton().rowEnabled(4)) << "the read keeps the menu to the log";
    // A user task on top of the background one: the row's progress comes and goes with it, while
    // the window's indicator waits for the read to end as well.
    w.controls().busyIndicator().userTaskAdd();
    EXPECT_TRUE(w.controls().rowProgress().visible());
    w.controls().busyIndicator().userTaskRemove();
    w.controls().halvaneLight1().completedRead.raise(w.controls().halvaneLight1());
    EXPECT_FALSE(w.controls().progressIndicator().visible());
    EXPECT_FALSE(w.controls().rowProgress().visible());
    run(20);
    // One entry in the list means that the end of the read was announced once and that its start
    // was not announced under this name.
    EXPECT_EQ(posted, QStringList{QString::fromLatin1(scriptEditorV4RG2::kInventoryCompleted)});

    // A check's start, sent to the window by its checking thread, is a user
    // task the thread ends itself; the same text from anyone else is not.
    const QString checking = QStringLiteral("Checking \"Sample.app\"");
    // Name and text are the same as in the next call but there is no sender, so a difference
    // between the two can only come from who sent it.
    w.notificationReceived(workplace::kItemIsBusy, checking, {});
    EXPECT_FALSE(w.isBusy());
    w.notificationReceived(workplace::kItemIsBusy, checking,
                           kx::Variant::fromObject(std::make_shared<kx4CheckingThread>()));
    EXPECT_TRUE(w.controls().rowProgress().visible());
    // Stands in for the checking thread, which ends its own task; without it the window would stay
    // busy.
    w.controls().busyIndicator().userTaskRemove();
    EXPECT_FALSE(w.isBusy());
    EXPECT_FALSE(w.controls().rowProgress().visible());
}

TEST_F(ProcessMenuTest, ScreenshotOnResults)
{
    auto& w = openWithSource("developer-id-application");
    w.progressAddHeader(kestrixDocument::channelDisplayName(1));
    for (const char* name : {"Sample.app", "Sample.zip", "Sample.pkg", "Sample.dmg"}) {
        auto record = std::make_shared<kxdProgressItem>();
        record->identifier = QString::fromLatin1(name);
        record->file = kx::FileItem(SampleApps::folder()->filePath(QString::fromLatin1(name)));
        record->setCurrentTask(-1);
        // The current number of rows as the index puts each record at the end, so the names stay
        // in the order of the loop, below the header.
        w.insertProgressRow(w.progressRowCount(), record);
    }
    w.addProgressMessage(QStringLiteral("Packed for Website Deployment"));
    // Entry 6 of the page selector leads to the results, which the check below sees as panel value
    // 2.
    w.controls().pageSelector().setListIndex(6);
    run(400);
    EXPECT_EQ(w.controls().PagePanel1().value(), 2);
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("documentWindow-results"))));
}

} // namespace

#include "app/document/runs/documentRuns.h"
#include "shared/document/dynamicTextReplacement.h"

namespace {

// The runs as the window hands them over, recorded.
class RecordedRuns : public documentRuns {
public:
    using documentRuns::documentRuns;
    // One line per run, with bools written as 1 or 0: "wrap 1" is a wrap alone, "wrap 0" a wrap
    // with packing, and "pack Sample.app 1 0" a job started at once at index 0. None of the
    // overrides calls its base, so nothing is really checked, wrapped or packed.
    QStringList calls;
    // The tokens of the latest pack; a later one overwrites them, so a test has to look before it
    // starts the next.
    std::shared_ptr<dynamicTextReplacement> replacer;
    void performWrap(bool wrapOnly) override { calls << QStringLiteral("wrap %1").arg(wrapOnly); }
    void performChecking() override { calls << QStringLiteral("check"); }
    void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& job, bool startNow,
                                                   const std::shared_ptr<dynamicTextReplacement>& tokens,
                                                   std::int64_t index) override
    {
        calls << QStringLiteral("pack %1 %2 %3").arg(job->identifier).arg(startNow).arg(index);
        replacer = tokens;
    }
};

class WindowRunsTest : public ProcessMenuTest {
protected:
    // The document in a shown window whose runs go to a recorder.
    RecordedRuns& showRecordingRuns(const std::shared_ptr<kestrixDocument>& document)
    {
        editor = std::make_shared<kxtest::RecordingWindow>(jobs());
        // Lets the runs go on to the launcher's documentRuns, here the recorder, so these tests
        // read runs.calls where the others read w.runs.
        editor->forwardRuns = true;
        kxtest::RecordingWindow& w = *editor;
        auto made = std::make_unique<RecordedRuns>(w.runLauncher(), w.jobs());
        // Taken before the move: the launcher then owns the object and the local pointer is empty,
        // but the object stays where it is. The reference is good for as long as the launcher
        // keeps these runs.
        RecordedRuns& runs = *made;
        w.runLauncher().setRuns(std::move(made));
        // This helper does not go through the fixture's open(), so the shared doc has to be set by
        // hand.
        doc = document;
        w.setDocument(document);
        w.Show();
        settle();
        return runs;
    }
};

TEST_F(WindowRunsTest, TheWindowForwardsItsRunsWithTheRightTokens)
{
    auto document = kestrixDocument::create();
    source = std::make_shared<SourceDouble>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
    source->leaf = kitLeaf("developer-id-application");
    document->sourceApp = source;
    RecordedRuns& runs = showRecordingRuns(document);
    kxtest::RecordingWindow& w = *editor;

    // The pull-down's rows reach the runs: the check and (Option held) the wrap alone.
    choose(4);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    choose(5);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    // A pack of the source itself: its tokens come from the source.
    w.menus().processPressed();
    w.controls().tbWrapButton().setSelectedRowIndex(6);
    ASSERT_EQ(runs.calls, (QStringList{"check", "wrap 1", "pack Sample.app 1 0"}));
    ASSERT_TRUE(runs.replacer);
    // Not the document's own replacer: an application packed as it stands must get names from its
    // own values, which the next line confirms by its source.
    EXPECT_NE(runs.replacer, document->textReplacer);
    EXPECT_EQ(runs.replacer->wrappedApplication, source);

    // A pack behind a job of the window: the document's own tokens.
    auto job = std::make_shared<kxdProgressItem>();
    job->identifier = QStringLiteral("Sample.app");
    // The null tokens leave the choice to the window, which is expected to fill in the document's
    // replacer before it hands the job on.
    w.addPackingItemsToProgressWithProgressItem(job, false, nullptr, -1);
    EXPECT_EQ(runs.calls.last(), QStringLiteral("pack Sample.app 0 -1"));
    EXPECT_EQ(runs.replacer, document->textReplacer);
}

// The helper reads the document from its package, so every wrap, from the
// menu or the key, first makes sure the package holds settings it can read.
TEST_F(WindowRunsTest, AWrapHandsTheHelperAReadableDocument)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Sample.kx4"));
    const QString settings = package + QStringLiteral("/mainData.plist");
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto readFile = [](const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives empty bytes, which do not match the "spoilt" expected
        // of the locked package, so a deleted file fails that case too.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The document is never given this key, so finding it after the run shows that the file was
    // not written again. A missing file or key is expected to give an empty string.
    const auto keptMarker = [&] {
        return kxtest::plistlib::read(settings).toObject().value(QStringLiteral("kept")).toString();
    };
    struct Case {
        const char* name;
        // Called on an empty package folder, before the document exists. The "never written" case
        // does nothing here and so starts without a mainData.plist.
        std::function<void()> prepare;   // the package as the run finds it
        bool locked;
        std::function<void()> check;     // the package after the run
    };
    const QList<Case> cases = {
        {"never written", [] {}, false,
         [&] { EXPECT_TRUE(kxtest::plistlib::read(settings).isObject()); }},
        {"spoilt since", [&] { writeFile(settings, "<?xml version=\"1.0\"?><plist><dict><key>"); }, false,
         [&] { EXPECT_TRUE(kxtest::plistlib::read(settings).isObject()); }},
        {"readable and unchanged: left as it is",
         [&] { ASSERT_TRUE(kxtest::plistlib::write(settings, QStringLiteral("{'kept': 'yes'}"))); }, false,
         [&] { EXPECT_EQ(keptMarker(), QStringLiteral("yes")); }},
        {"locked: never written over", [&] { writeFile(settings, "spoilt"); }, true,
         [&] { EXPECT_EQ(readFile(settings), QByteArray("spoilt")); }},
    };
    // Every case runs once from the menu and once from the key's command, since both ways must
    // prepare the package alike.
    for (const bool fromTheKey : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromTheKey ? " (Ctrl+B)" : " (Process menu)"));
            // Counted before the window is made, so a box raised at any point of the case, opening
            // included, is noticed.
            const qsizetype asked = interaction().dialogs().size() + interaction().questions().size();
            // Removes what the previous case left; otherwise a readable file from one case could
            // hide a failure to write it in the next.
            QDir(package).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(package));
            c.prepare();
            auto document = kestrixDocument::create();
            document->setFile(kx::FileItem(package));
            document->locked = c.locked;
            source = std::make_shared<SourceDouble>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
            document->sourceApp = source;
            RecordedRuns& runs = showRecordingRuns(document);
            kxtest::RecordingWindow& w = *editor;
            if (fromTheKey) {
                // Calls the command itself, without sending a key press; the trace label names the
                // key it belongs to.
                EXPECT_TRUE(w.menus().FileWrapApplication());
            } else {
                press();
                editor->controls().tbWrapButton().setSelectedRowIndex(5);
                settle();
            }
            // The wrap goes ahead in all the cases, the locked one included: being unable to
            // rewrite the settings does not hold it back.
            EXPECT_EQ(runs.calls, QStringList{QStringLiteral("wrap 0")});
            c.check();
            EXPECT_EQ(interaction().dialogs().size() + interaction().questions().size(), asked) << "no box, no panel";
            // Ends this case's window and document before the next round puts new ones in their
            // place.
            dismiss();
        }
    }
}

} // namespace

#include <QTest>

namespace {

TEST_F(ProcessMenuTest, AClickOnThePullDownOffersTheMenuOfThatMomentAndRunsTheChoice)
{
    auto& w = openWithSource("developer-id-application");
    doc->submission()->setAutoSubmit(1);
    doc->codesigning()->setHardenRuntime(1);
    // Scripted before the click, because the menu opens and waits for its answer while the click
    // is being handled.
    interaction().pick(QStringLiteral("Re-Wrap, Pack & Notarize"));
    // Sent to the real widget with no press() before it, so the captions must be worked out by the
    // click itself. That is why the submission and hardening set just above already show in the
    // menu.
    QTest::mouseClick(w.controls().tbWrapButton().widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    ASSERT_FALSE(interaction().questions().isEmpty());
    const auto& menu = interaction().questions().last();
    // In Qt a single ampersand in a menu text marks a shortcut letter and a doubled one shows as a
    // plain ampersand, so either spelling of the same caption is accepted.
    EXPECT_TRUE(menu.menuTitles.contains(QStringLiteral("Re-Wrap, Pack && Notarize")) ||
                menu.menuTitles.contains(QStringLiteral("Re-Wrap, Pack & Notarize")))
        << menu.menuTitles.join(QLatin1Char('|')).toStdString();
    // One entry: the picked row ran its "wrap" once, and opening the menu started nothing by
    // itself.
    EXPECT_EQ(w.runs, QStringList{QStringLiteral("wrap")});
}

} // namespace

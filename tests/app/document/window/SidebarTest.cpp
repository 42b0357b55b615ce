// The sidebar and the window's control events: the security switches (one
// table of the channel masks' edge cases, the internal channel too), the
// channel and team changes, a drop of three items, the help button by mode,
// page and tab, the refresh on losing key status, progress rows copied to
// the log, the page list (no build while updating, the panels' animations)
// and the notes (read, missing, unreadable, saved).
#include "tests/app/document/window/WindowFixture.h"

#include "app/document/window/helpPages.h"

#include "app/controls/small/windowLog.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/QuitLogWindow.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/document/window/windowTimer.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/text/RichTextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using kxtest::DocumentWindowTest;

// Fixture for windows opened through DocumentWindowTest. Its helpers put a document into the
// wanted state before the window opens, so the tests see what the window makes of that state and
// not of a later change.
class SidebarTest : public DocumentWindowTest {
protected:
    // The scripted Option key and the window registry are static state that outlives a test. Both
    // are put back before the base class tears down, or a held Option key would turn the next
    // test's help click into an appearance toggle.
    void TearDown() override
    {
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        WindowRegistry::reset();
        DocumentWindowTest::TearDown();
    }
    // A window on a document with these masks for the channel.
    kxtest::RecordingWindow& openOn(quint64 channel, quint64 appSandbox, quint64 hardenRuntime)
    {
        // The channel and both masks are set before open(), so the switches start from them. A
        // mask holds one bit per channel, with the channel's own value as the bit: sandbox mask 2
        // means ticked for channel 2 and unticked for channel 1.
        auto document = kestrixDocument::create();
        document->setChannel(channel);
        document->codesigning()->setAppSandbox(appSandbox);
        document->codesigning()->setHardenRuntime(hardenRuntime);
        return open(document);
    }
    // A document saved into a package folder of the sandbox.
    std::shared_ptr<kestrixDocument> packaged()
    {
        auto document = kestrixDocument::create();
        // The folder is created but nothing is saved into it, so the notes file does not exist
        // until a test writes one at notesPath().
        const QString package = QDir::home().filePath(QStringLiteral("Notes.kxproj"));
        QDir().mkpath(package);
        document->setFile(kx::FileItem(package));
        return document;
    }
    static QString notesPath(const std::shared_ptr<kestrixDocument>& document)
    {
        return document->fileNotes().nativePath();
    }
    QString fieldText() { return editor->controls().notesField().styledText()->document()->toPlainText(); }
};

// One click on one switch: the state before it, the box and its new value, then both masks and the
// Entitlements box afterwards. The masks are compared whole, so a click that disturbs another
// channel's bit fails too.
struct SwitchCase {
    const char* name;
    quint64 channel, appSandbox, hardenRuntime;
    int box; // 11 App Sandbox, 14 Hardened, 13 Entitlements
    bool value;
    quint64 appSandboxAfter, hardenRuntimeAfter;
    bool entitlementsEnabled, entitlementsTicked;
};

// Clicking App Sandbox or Hardened sets or clears the channel's bit in its own mask: 1 with 2
// added gives 3, and 17 without 1 leaves 16. Entitlements works the other way round on bit 16 of
// the runtime mask: unticking adds it (3 becomes 19), ticking removes it (17 becomes 1). In these
// rows the box is enabled when the channel's bit is set in the runtime mask and clear in the
// sandbox mask, as in the last row, where 8 is in the first and not in the second.
const SwitchCase kSwitchCases[] = {
    {"App Store: ticking App Sandbox ORs 2 only", 2, 1, 0, 11, true, 3, 0, false, true},
    {"web: unticking Hardened from 17 leaves 16", 1, 0, 17, 14, false, 0, 16, false, false},
    {"web: unticking Entitlements sets 16", 1, 0, 1, 13, false, 0, 17, true, false},
    {"web: ticking Entitlements clears 16", 1, 0, 17, 13, true, 0, 1, true, true},
    {"App Store: unticking Entitlements keeps the channel bits", 2, 0, 3, 13, false, 0, 19, true, false},
    {"internal: ticking App Sandbox", 8, 0, 8, 11, true, 8, 8, false, true},
    {"internal: unticking Hardened", 8, 0, 9, 14, false, 0, 1, false, true},
    {"internal: ticking Hardened", 8, 0, 0, 14, true, 0, 8, true, true},
};

// Each row gets a document and window of its own, closed at the end of the turn, so no mask
// carries over from the row before.
TEST_F(SidebarTest, SecuritySwitchesWriteTheChannelsMasks)
{
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.name);
        auto& w = openOn(c.channel, c.appSandbox, c.hardenRuntime);
        auto* box = static_cast<TWCheckBox*>(w.controls().tableControl(c.box));
        // Start from the other state, written by the window itself.
        w.pageStack().setUpdating(true);
        // The box must differ from c.value before the real click, otherwise that click would
        // change nothing. Doing it under setUpdating(true) also shows that a change made while
        // updating leaves both masks as they were.
        box->setValue(!c.value);
        w.pageStack().setUpdating(false);
        EXPECT_EQ(doc->codesigning()->appSandbox(), c.appSandbox) << "nothing written while updating";
        EXPECT_EQ(doc->codesigning()->hardenRuntime(), c.hardenRuntime);
        // The flag is cleared just before the click, so a value other than 0 afterwards can come
        // only from the click.
        doc->setNeedsSaving(0);
        box->setValue(c.value);
        EXPECT_EQ(doc->codesigning()->appSandbox(), c.appSandboxAfter);
        EXPECT_EQ(doc->codesigning()->hardenRuntime(), c.hardenRuntimeAfter);
        EXPECT_NE(doc->needsSaving(), 0);
        EXPECT_EQ(w.controls().securityHardenRuntimeUsesEntitlements().enabled(), c.entitlementsEnabled);
        EXPECT_EQ(w.controls().securityHardenRuntimeUsesEntitlements().value(), c.entitlementsTicked);
        closeWindow();
    }
}

// The start masks are crossed on purpose. Sandbox 2 with runtime 1 reads as unticked and ticked
// for channel 1, and the other way round for channel 2, so a change of channel has to flip both
// switches without either mask being written.
TEST_F(SidebarTest, TheChannelAndTheTeamReachTheDocumentOnlyFromTheUser)
{
    auto& w = openOn(1, 2, 1);
    EXPECT_FALSE(w.controls().securityAppSandbox().value());
    EXPECT_TRUE(w.controls().securityHardenRuntime().value());
    const auto listener = recordPosted({QString::fromLatin1(scriptEditorV4RG2::kChannelChanged)});
    const QStringList& posted = listener->seen;

    // The user's clicks on the App Store button.
    w.pageStack().setUpdating(true);
    // The selector counts its buttons from 0 while the document stores the channel's bit: button 1
    // stands for channel 2.
    w.controls().identitySelector().channelSelector(1).setValue(true);
    EXPECT_EQ(doc->channel(), 1u) << "a change while updating writes nothing";
    // Puts the selector back to channel 1 while updating is still on. Without this the App Store
    // button would already be on, and the click that follows would be no change.
    w.controls().identitySelector().setSelectedChannel(1);
    w.pageStack().setUpdating(false);

    w.controls().identitySelector().channelSelector(1).setValue(true);
    EXPECT_EQ(doc->channel(), 2u);
    EXPECT_TRUE(w.controls().securityAppSandbox().value()) << "the App Store's bit of the sandbox mask";
    EXPECT_FALSE(w.controls().securityHardenRuntime().value());
    doc->setNeedsSaving(0);
    w.controls().identitySelector().setTeam(nullptr);
    EXPECT_NE(doc->needsSaving(), 0);
    run(20);
    // The announcements arrive after the calls return, hence the run before the count. Two changes
    // were made with updating off, the channel and the team, and the click made while updating
    // adds none.
    EXPECT_EQ(posted.size(), 2);
}

// The middle item carries no file. It must be passed over without ending the walk through the
// items, so that the third one still arrives, and after the first.
TEST_F(SidebarTest, ADropOfThreeItemsHandsOverTheTwoFilesInOrder)
{
    auto& w = open();
    QTemporaryDir folder;
    const kx::FileItem first(folder.filePath(QStringLiteral("One.app")));
    const kx::FileItem third(folder.filePath(QStringLiteral("Three.app")));
    kx::ui::DragItem drag;
    drag.setFolderItem(first);
    // AddItem moves the drag on to a new item, and setFolderItem fills the current one. The two
    // calls in a row therefore leave the second item empty and put Three.app into the third.
    drag.AddItem(QRect(0, 0, 10, 10));
    drag.AddItem(QRect(0, 0, 10, 10));
    drag.setFolderItem(third);

    EXPECT_FALSE(w.controls().appInfo().DragEnter.raise(w.controls().appInfo(), drag, 0));
    EXPECT_TRUE(w.controls().appInfo().dropHighlightRing());
    w.controls().appInfo().DragExit.raise(w.controls().appInfo(), drag, 0);
    EXPECT_FALSE(w.controls().appInfo().dropHighlightRing());

    w.dropped.clear();
    w.recordDrops = true;
    w.controls().appInfo().DropObject.raise(w.controls().appInfo(), drag, 0);
    EXPECT_TRUE(w.dropped.isEmpty()) << "delivered later, on the main thread";
    // Runs the event loop briefly so that the delivery postponed by the drop handler takes place.
    run(20);
    EXPECT_EQ(w.dropped, (QStringList{"One.app", "Three.app"}));
}

// forWindow takes plain numbers and needs no window, so this is a bare TEST without the fixture.
TEST(HelpPagesTable, ByModePageAndTab)
{
    // The tab counts on page 3 alone, and the other rows pass -1. Page 3 with tab 4 gives the
    // translations page while tab 5 gives nothing. Page 2 falls back to the help's home, which is
    // a different answer from nothing: both come with an empty path, so the kind has to be
    // compared as well.
    const struct {
        std::int64_t mode, page;
        int tab;
        helpPages::choice::kind what;
        const char* path;
    } cases[] = {
        {0, 4, -1, helpPages::choice::page, "interface/paneSplashScreen.html"},
        {1, 0, -1, helpPages::choice::page, "interface/paneGeneral.html"},
        {1, 1, -1, helpPages::choice::page, "interface/paneCapabilities.html"},
        {1, 3, 0, helpPages::choice::page, "interface/paneContentIcons.html"},
        {1, 3, 4, helpPages::choice::page, "interface/paneContentsTranslations.html"},
        {1, 3, 5, helpPages::choice::nothing, ""},
        {1, 4, -1, helpPages::choice::page, "interface/panePacking.html"},
        {1, 5, -1, helpPages::choice::page, "interface/paneResults.html"},
        {1, 7, -1, helpPages::choice::page, "interface/paneScripting.html"},
        {1, 8, -1, helpPages::choice::page, "interface/paneNotes.html"},
        {1, 9, -1, helpPages::choice::page, "guides/provisioningProfiles.html"},
        {1, 2, -1, helpPages::choice::home, ""},
        {2, 0, -1, helpPages::choice::nothing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.page << " " << c.tab);
        const helpPages::choice choice = helpPages::forWindow(c.mode, c.page, c.tab);
        EXPECT_EQ(choice.what, c.what);
        EXPECT_EQ(choice.path, QString::fromLatin1(c.path));
    }
}

TEST_F(SidebarTest, TheHelpButtonOpensThePagesHelpAndWithOptionTogglesTheAppearance)
{
    QStringList shown;
    // Records the asked page in place of showing it. The lambda refers to a local list, so it must
    // not be called once the test body has ended.
    WindowRegistry::instance().helpViewer.showPage = [&shown](const QString& page) { shown << page; };
    auto& w = open();
    w.controls().tbHelpButton().Action.raise(w.controls().tbHelpButton());
    EXPECT_EQ(shown, QStringList{QStringLiteral("interface/paneGeneral.html")});

    // The scripted key stays down until it is released below, so both of the next clicks count as
    // Option clicks: the first goes to the dark appearance, the second back to the light one.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    w.controls().tbHelpButton().Action.raise(w.controls().tbHelpButton());
    EXPECT_EQ(w.appearanceName(), QStringLiteral("NSAppearanceNameDarkAqua"));
    w.controls().tbHelpButton().Action.raise(w.controls().tbHelpButton());
    EXPECT_EQ(w.appearanceName(), QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(shown.size(), 1) << "no help with Option held";

    w.setMode(scriptEditorV4RG2::uploadOnly);
    // Option is released first, so that this click asks for help again. With the key still down it
    // would toggle the appearance, and the unchanged count would prove nothing about the mode.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    w.controls().tbHelpButton().Action.raise(w.controls().tbHelpButton());
    EXPECT_EQ(shown.size(), 1) << "nothing in upload-only mode";
}

// Three shapes of row reach the log: a header, a message without detail and a message with one.
// The header gets a dash in front, and a detail follows its heading on a new line.
TEST_F(SidebarTest, HeadersAndMessagesAreCopiedToTheLog)
{
    auto& w = open();
    w.progressAddHeader(QStringLiteral("Website Deployment"));
    w.controls().myProgressList().append(new progressMessage(QStringLiteral("Alone"), QString(), nullptr), false);
    w.controls().myProgressList().append(new progressMessage(QStringLiteral("Head"), QStringLiteral("Detail"), nullptr), false);
    const QString all = w.progressPane().log()->allData();
    EXPECT_TRUE(all.contains(QStringLiteral(" - Website Deployment"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Alone\n")) || all.endsWith(QStringLiteral("Alone")) ||
                all.contains(QStringLiteral("Alone")));
    // An empty detail must not leave an empty line behind the heading.
    EXPECT_FALSE(all.contains(QStringLiteral("Alone\n\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("Head\nDetail"))) << all.toStdString();
}

TEST_F(SidebarTest, LosingKeyStatusDisablesTheSigningControls)
{
    auto& w = open();
    // Raising the timer's action by hand runs the refresh at once, so the enabled state before the
    // loss of key status is known and not left to timing.
    w.controls().UIUpdateTimer().Action.raise(w.controls().UIUpdateTimer());
    EXPECT_TRUE(w.controls().codesigningOptions().enabled()) << "the key window";
    // The second window takes the front, so the refresh that follows finds this window no longer
    // key. It has to stay open until the last check.
    auto other = std::make_shared<kx::ui::Window>();
    other->Show();
    settle();
    w.Event_Deactivate();
    EXPECT_TRUE(w.controls().codesigningOptions().enabled()) << "not before the timer fires";
    run(20);
    EXPECT_FALSE(w.controls().codesigningOptions().enabled());
    EXPECT_FALSE(w.controls().securityAppSandbox().enabled());
    EXPECT_FALSE(w.controls().securityHardenRuntime().enabled());
    EXPECT_FALSE(w.controls().securityHardenRuntimeUsesEntitlements().enabled());
    other->Close();
}

// A window restored on the Results or Notes page shows it before the toolbar
// band has its height; the list then still runs from the band's bottom, with
// no strip of background above it.
TEST_F(SidebarTest, APageRestoredBeforeTheWindowOpensRunsFromTheBandsBottom)
{
    // The page number, the panel that shows it and the distance of the control's top from the
    // band's bottom. The progress list starts one point above that edge (-1), the notes field one
    // below it (1).
    struct Row {
        std::int64_t page;
        int panel;
        int offset;
    };
    for (const Row& row : {Row{5, 2, -1}, Row{8, 3, 1}}) {
        SCOPED_TRACE(row.page);
        make();
        doc = kestrixDocument::create();
        editor->setDocument(doc);
        bool declined = false;
        // The order is the point of the test: the page is restored after the document is set and
        // before Show(), so the layout first happens without the band's final height and must be
        // put right when the window opens.
        editor->restoreData(kx::JSONItem::parse(QStringLiteral("{\"mCurrentPage\": %1}").arg(row.page)), declined);
        editor->Show();
        settle();
        auto& w = *editor;
        ASSERT_EQ(w.controls().PagePanel1().value(), row.panel);
        // The two controls have different types, so one branch is cast to the common base class to
        // give the conditional a single type.
        kx::ui::Control& shown = row.panel == 2 ? static_cast<kx::ui::Control&>(w.controls().myProgressList()) : w.controls().notesField();
        EXPECT_EQ(shown.top(), w.controls().PagePanel1().top() + w.controls().partialToolbar().height() + row.offset);
        // The bottom edges must meet as well. A control moved down without losing height would
        // pass the check on its top and stick out below the panel.
        EXPECT_EQ(shown.top() + shown.height(), w.controls().PagePanel1().top() + w.controls().PagePanel1().height());
        dismiss();
    }
}

TEST_F(SidebarTest, APageBuiltWhileUpdatingIsNotBuiltTwiceAndThePanelsAnimate)
{
    auto& w = open();
    w.pageStack().setUpdating(true);
    // A list index is not a page number: index 7 is the Notes page, number 8. Chosen while
    // updating, it must leave the current page at 0, and turning updating off must not make up for
    // it.
    w.controls().pageSelector().setListIndex(7);
    w.pageStack().setUpdating(false);
    EXPECT_EQ(w.pageStack().mcurrentPage(), 0);
    EXPECT_EQ(w.controls().PagePanel1().value(), 0);

    // Going through index 6 also makes the next choice of 7 a real change, since the list already
    // stood at 7 from the choice made while updating.
    w.controls().pageSelector().setListIndex(6); // Results: shown at once
    EXPECT_EQ(w.controls().PagePanel1().value(), 2);
    EXPECT_EQ(w.controls().myProgressList().top(), w.controls().PagePanel1().top() + w.controls().partialToolbar().height() - 1);

    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(w.controls().PagePanel1()), 1.0) << "no fade for the progress list";

    w.controls().pageSelector().setListIndex(7); // Notes: faded in from 15 ms on
    EXPECT_EQ(w.controls().PagePanel1().value(), 3);
    EXPECT_EQ(w.notes().status(), 1);
    // The panel is switched at once but starts fully transparent. The fade runs on the event loop,
    // so nothing moves before run(400), which leaves it time to finish.
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(w.controls().PagePanel1()), 0.0);
    run(400);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(w.controls().PagePanel1()), 1.0);
    EXPECT_EQ(w.pageStack().mcurrentPage(), 8);

    // With animation off the page area stays opaque.
    Tarnkit::animationDisabledForApplication(true);
    w.controls().pageSelector().setListIndex(3);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(w.controls().PagePanel1()), 1.0);
    EXPECT_EQ(w.controls().PagePanel1().value(), 1);
    // The switch holds for the whole application and would otherwise stay off for the tests that
    // follow.
    Tarnkit::animationDisabledForApplication(false);
}

// Follows the status through one round: 1 after reading, 2 after an edit, 3 once leaving the page
// has saved the notes.
TEST_F(SidebarTest, NotesAreReadOnceAndSavedWhenThePanelChanges)
{
    auto document = packaged();
    QTextDocument written;
    QTextCursor(&written).insertText(QStringLiteral("Remember the release notes."));
    ASSERT_TRUE(kx::ui::text::RichTextFile::writeRTF(notesPath(document), written));
    auto& w = open(document);
    w.controls().pageSelector().setListIndex(7);
    EXPECT_EQ(w.notes().status(), 1);
    EXPECT_EQ(fieldText(), QStringLiteral("Remember the release notes."));

    // A new cursor stands at the start of the document, so the text goes in front: "Also: " and
    // then "Remember the release notes." TextChange is raised by hand to run the window's handler
    // for the edit.
    QTextCursor(w.controls().notesField().styledText()->document()).insertText(QStringLiteral("Also: "));
    w.controls().notesField().TextChange.raise(w.controls().notesField());
    EXPECT_EQ(w.notes().status(), 2);
    w.controls().pageSelector().setListIndex(0);
    EXPECT_EQ(w.notes().status(), 3);
    QTextDocument back;
    QTextCursor cursor(&back);
    // Reads the file into a separate document, so the check covers what was saved and not what the
    // field still holds.
    ASSERT_TRUE(kx::ui::text::RichTextFile::read(notesPath(document), cursor));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Also: Remember the release notes."));
}

TEST_F(SidebarTest, MissingNotesLeaveTheFieldEmptyWithoutABox)
{
    auto& w = open(packaged());
    w.controls().pageSelector().setListIndex(7);
    // A missing file counts as read, with the same status as a successful read, and raises no
    // question.
    EXPECT_EQ(w.notes().status(), 1);
    EXPECT_TRUE(fieldText().isEmpty());
    EXPECT_TRUE(interaction().questions().isEmpty());
}

TEST_F(SidebarTest, UnreadableNotesAreReportedAndNeverOverwritten)
{
    auto document = packaged();
    {
        // The inner scope closes the file, which writes its buffer out, before the window opens
        // and reads it.
        QFile file(notesPath(document));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are no rich text notes");
    }
    auto& w = open(document);
    w.controls().pageSelector().setListIndex(7);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to open the file \"") + kx::FileItem(notesPath(document)).displayName() + QStringLiteral("."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("No error message given.\nscriptEditorV4RG2.PagePanel1.Change\n")));
    // The status is 1 here too, as after a good read, so it cannot tell a failed read from a
    // successful one. What sets the two apart is the read-only field.
    EXPECT_EQ(w.notes().status(), 1);
    EXPECT_TRUE(w.controls().notesField().readOnly());

    // Nothing the field holds replaces the file, at any of the saving moments.
    w.controls().notesField().TextChange.raise(w.controls().notesField());
    w.documentNotesSave();
    w.controls().pageSelector().setListIndex(0);
    w.Event_Deactivate();
    QFile file(notesPath(document));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte with what was written. Even a save of an empty field would replace the
    // user's file, so a change event, a direct save, a change of page and a loss of key status are
    // all tried before this.
    EXPECT_EQ(file.readAll(), QByteArray("these are no rich text notes"));
    EXPECT_TRUE(w.controls().notesField().readOnly());
}

} // namespace

namespace {

// Adds nothing to the fixture. It gives the test a suite name of its own, so it can be chosen or
// left out separately.
class LibreOfficeNotesTest : public SidebarTest {};

TEST_F(LibreOfficeNotesTest, AWordProcessorsNotesFileIsReadAsTheReaderReadsIt)
{
    const QString fixture = kxtest::sourceDir() + QStringLiteral("/tests/platform/ui/text/fixtures/styled.rtf");
    QTextDocument expected;
    QTextCursor cursor(&expected);
    // The expected text comes from the same reader that is checked elsewhere, so this test covers
    // the way from the file to the field and not the reading of RTF itself.
    ASSERT_TRUE(kx::ui::text::RichTextFile::read(fixture, cursor));
    // An empty result would equal an empty field, and the comparison below would then pass without
    // anything having been read.
    ASSERT_FALSE(expected.toPlainText().trimmed().isEmpty());

    auto document = packaged();
    ASSERT_TRUE(QFile::copy(fixture, notesPath(document)));
    auto& w = open(document);
    w.controls().pageSelector().setListIndex(7);
    EXPECT_EQ(w.notes().status(), 1);
    EXPECT_EQ(fieldText(), expected.toPlainText());
    EXPECT_FALSE(w.controls().notesField().readOnly());
}

} // namespace

namespace {

TEST_F(SidebarTest, TheQuitSequenceFindsTheWindowsLog)
{
    auto& w = open();
    // Works through the base interface, so the test sees the log as the quit sequence does and not
    // through the pane's own members.
    shell::QuitLog* quitLog = &w.progressPane();
    EXPECT_TRUE(quitLog->hasDocument());
    EXPECT_TRUE(quitLog->logFilePreviousSession().isNull()) << "an unsaved document keeps no log";
    w.logAppend(QStringLiteral("Signing Sample.app"));
    EXPECT_TRUE(quitLog->logAllData().contains(QStringLiteral("Signing Sample.app")));
    // Adding a line to the log does not raise the flag by itself. It changes when it is set
    // explicitly, as below.
    EXPECT_FALSE(quitLog->lastLogNeedsSaving());
    quitLog->setLastLogNeedsSaving(true);
    EXPECT_TRUE(quitLog->lastLogNeedsSaving());
}

} // namespace

#include "app/pages/advanced/advancedOptions.h"
#include "platform/ui/controls/TabPanel.h"

namespace {

TEST_F(SidebarTest, OptionsOpensTheAdvancedOptionsOnCodeSigningAsASheet)
{
    auto& w = open();
    // Shows that the callback ran. Without it the test would pass even if no sheet had opened.
    bool shown = false;
    // Registered before the button is pressed, because the sheet is modal: the checks have to run,
    // and the sheet has to be closed, before the raise below returns.
    interaction().whenModal([&](QWidget* sheet) {
        // value(0) gives a null pointer for an empty list, and the cast gives null for a window of
        // another type, so both cases end at the assertion. That assertion leaves the lambda, not
        // the test.
        auto* options = dynamic_cast<advancedOptions*>(kx::ui::Window::windowsFrontToBack().value(0));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->document(), doc);
        EXPECT_EQ(options->TabPanel1()->value(), 1);
        EXPECT_EQ(options->sheetParent(), &w);
        shown = true;
        sheet->close();
        options->Close();
    });
    w.controls().codesigningOptions().Action.raise(w.controls().codesigningOptions());
    EXPECT_TRUE(shown);
}

} // namespace

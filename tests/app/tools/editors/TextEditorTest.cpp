// The credits editor: binding and reading a file, saving (read back by
// unrtf), the close question and fade, restoration, sudden termination, the
// menu commands, the formatting pull-downs, the width cycle and the theme.
#include "app/tools/editors/textEditor.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/services/MainMenuBar.h"

#include "shared/bridge/Foundation.h"

#include "tests/app/tools/editors/EditorWindowFixture.h"
#include "tests/support/EditMenuItems.h"
#include "tests/support/FileSizeLimit.h"

#include "platform/core/CLocale.h"

#include "shared/bridge/ProcessInfo.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/NSAppearance.h"
#include "platform/ui/appkit/WindowChrome.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/windows/Screens.h"
#include "tests/support/ItemFlags.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>

namespace {

using Button = kxtest::ScriptedInteraction::Button;

// Fixture of the editor tests. Set-up makes the credits folder, subscribes the listener to the
// saved notification and empties the tab message record; the helpers open an editor on a file,
// change its text with the change event raised, and read a saved file back through a separate
// program.
class TextEditorTest : public kxtest::EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        m_folder = kx::FileItem(QDir::tempPath() + QStringLiteral("/credits"));
        kxtest::createFolder(m_folder);
        // Subscribes the one listener to the saved notification alone; TearDown must unsubscribe
        // the same object, or it stays registered after its test.
        twNotificationCenter::listen(m_listener, {textEditor::kFileSavedNotification});
        // The record is shared by the whole process, so messages of an earlier test would spoil
        // the exact count of three in the menu test.
        kx::ui::appkit::recordedTabMessages().clear();
    }
    void TearDown() override
    {
        // Unsubscribed before the base fixture goes down and while the listener still lives; the
        // object itself goes with the fixture afterwards.
        twNotificationCenter::stopListening(m_listener.get());
        EditorWindowTest::TearDown();
    }
    // Binds the file before the window is shown. The file need not exist: the path is then just
    // the place the first save writes to, and the text starts empty. The caller holds the window
    // through the returned pointer.
    std::shared_ptr<textEditor> shown(const kx::FileItem& file)
    {
        auto window = std::make_shared<textEditor>();
        window->setFileOnDisk(file);
        window->Show();
        return window;
    }
    // Dereferences the styled text without a test, so it serves editors whose text area has one.
    static kx::ui::StyledText& styled(textEditor& window) { return *window.TextArea1().styledText(); }
    // Replaces the whole text rather than inserting: after "First words", typing "Second words"
    // leaves just the latter. The change event is called by hand so that the editor's own handling
    // of an edit runs, which marks the window as changed.
    static void type(textEditor& window, const QString& text)
    {
        window.TextArea1().setText(text);
        window.TextArea1().Event_TextChange();
    }
    // Reads the file with another program, so a mistake shared by the editor's writer and reader
    // cannot hide. If the tool does not start, the output is empty and a search for the expected
    // words fails. The picture option keeps it from writing image files of its own.
    static QString unrtf(const kx::FileItem& file)
    {
        QProcess tool;
        tool.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), QStringLiteral("--nopict"), file.nativePath()});
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Notes what each saved notification carried. Both lists grow together, so equal positions
    // belong to one notification. The sender is kept as a bare address for comparison and does not
    // keep the window alive.
    struct Listener : twNotificationListener {
        void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant& sender) override
        {
            files << value.toFileItem().nativePath();
            senders << sender.toObject<kx::ui::Window>().get();
        }
        QStringList files;
        QList<kx::ui::Window*> senders;
    };
    std::shared_ptr<Listener> m_listener = std::make_shared<Listener>();

    kx::FileItem m_folder;
};

// A bound file that does not exist yet is still a place to save to: the first plain save must
// create it without a panel.
TEST_F(TextEditorTest, ANewCreditsFileIsTitledEmptyAndSavedWithoutAPanel)
{
    const kx::FileItem credits = m_folder.child(QStringLiteral("Credits.rtfd"));
    auto window = shown(credits);
    EXPECT_EQ(window->title(), QStringLiteral("Credits.rtfd"));
    EXPECT_TRUE(window->TextArea1().text().isEmpty());
    EXPECT_FALSE(window->contentsChanged());
    // The window must be found by its file before anything is on disk, so the lookup cannot depend
    // on the file existing.
    EXPECT_EQ(Tarnkit::findWindowForFile(credits), window.get());

    type(*window, QStringLiteral("Made by the team."));
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_TRUE(window->performSave(false));
    // No question of either sort was put, neither a save panel nor a message box.
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_FALSE(window->contentsChanged());
    EXPECT_TRUE(credits.exists());
    // Reads a package through its inner TXT.rtf and a flat file directly, so the check of the text
    // holds for both shapes a saved .rtfd may have.
    EXPECT_TRUE(unrtf(credits.exists() && credits.isFolder() ? credits.child(QStringLiteral("TXT.rtf")) : credits)
                    .contains(QStringLiteral("Made by the team.")));
    // The notification is checked after the pending ones are delivered. Comparing the whole list
    // also proves that one save announces itself once.
    deliver();
    ASSERT_EQ(m_listener->files, QStringList{credits.nativePath()});
    EXPECT_EQ(m_listener->senders.first(), window.get());
}

// The first window is saved and closed inside its own block, so what the second one shows comes
// from the disk and not from an editor still open.
TEST_F(TextEditorTest, SaveWritesTheBoundRtfFileAndReadsItBack)
{
    const kx::FileItem credits = m_folder.child(QStringLiteral("Credits.rtf"));
    {
        auto first = shown(credits);
        type(*first, QStringLiteral("First words"));
        ASSERT_TRUE(first->performSave(false));
        first->Close();
    }
    auto window = shown(credits);
    // Trimmed, so a line end added at the close of the text by the round trip does not matter.
    EXPECT_EQ(window->TextArea1().text().trimmed(), QStringLiteral("First words"));
    EXPECT_FALSE(window->contentsChanged());
    type(*window, QStringLiteral("Second words"));
    EXPECT_TRUE(command(*window, QStringLiteral("FileSave")));
    EXPECT_TRUE(interaction().questions().isEmpty());
    // A name ending in .rtf must stay a flat file, in contrast to the package written for .rtfd.
    EXPECT_FALSE(credits.isFolder());
    EXPECT_TRUE(unrtf(credits).contains(QStringLiteral("Second words")));
    EXPECT_EQ(window->title(), QStringLiteral("Credits.rtf"));
}

TEST_F(TextEditorTest, SaveAsSuggestsAnRtfdNameAndMovesTheBinding)
{
    // Just the last extension is exchanged: "my.credits.rtf" keeps its inner dot and becomes
    // "my.credits.rtfd", while "Credits", which has none, gets the extension added.
    const struct {
        const char* file;
        const char* suggested;
    } cases[] = {
        {"Credits.rtf", "Credits.rtfd"},
        {"Credits", "Credits.rtfd"},
        {"my.credits.rtf", "my.credits.rtfd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, since the check below counts exactly one question.
        interaction().clear();
        auto window = shown(m_folder.child(QString::fromLatin1(c.file)));
        type(*window, QStringLiteral("text"));
        // The answer is laid down before the panel is opened, because performSave puts the
        // question and takes the answer within the one call. A cancelled panel makes it return
        // false and leaves title, binding and changes as they were.
        interaction().cancelPanel();
        EXPECT_FALSE(window->performSave(true));
        ASSERT_EQ(interaction().questions().size(), 1);
        EXPECT_EQ(interaction().questions().first().savePanel.nameFieldStringValue, QString::fromLatin1(c.suggested));
        EXPECT_EQ(window->title(), QString::fromLatin1(c.file));
        EXPECT_TRUE(window->contentsChanged());
        // The changes of this case are dropped by hand, so no modified window is carried into the
        // next one.
        window->setContentsChanged(false);
    }

    // The chosen name gets ".rtfd" when it lacks it; the window follows the new file.
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtf")));
    type(*window, QStringLiteral("moved"));
    // The name is given without an extension, so the ".rtfd" of the file found below was added by
    // the editor.
    interaction().answerPanel(chosen(m_folder.child(QStringLiteral("Other")).nativePath()));
    EXPECT_TRUE(command(*window, QStringLiteral("FileSaveAs")));
    const kx::FileItem other = m_folder.child(QStringLiteral("Other.rtfd"));
    EXPECT_TRUE(other.exists());
    // Text without pictures, and still the package the name says.
    EXPECT_TRUE(other.isFolder());
    EXPECT_TRUE(unrtf(other.child(QStringLiteral("TXT.rtf"))).contains(QStringLiteral("moved")));
    EXPECT_EQ(window->fileOnDisk().nativePath(), other.nativePath());
    EXPECT_EQ(window->title(), other.displayName());
    // The file first bound was never written: Save As writes to the new place and does not touch
    // the old one.
    EXPECT_FALSE(m_folder.child(QStringLiteral("Credits.rtf")).exists());
}

TEST_F(TextEditorTest, AFailedWriteSaysSoAndKeepsTheWindowModified)
{
    // A file where the folder should be: nothing can be written below it.
    QFile blocker(m_folder.child(QStringLiteral("blocker")).nativePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path that leads through a plain file. The system refuses it whatever the user's rights, so
    // the failure is the same for an ordinary user and for root.
    const kx::FileItem target(m_folder.child(QStringLiteral("blocker")).nativePath() + QStringLiteral("/Credits.rtfd"));
    auto window = shown(target);
    type(*window, QStringLiteral("text"));
    EXPECT_FALSE(window->performSave(false));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // Just the fixed beginning is compared, as more text follows it.
    EXPECT_TRUE(interaction().dialogs().first().message.startsWith(
        QStringLiteral("There was a problem and your file \"Credits.rtfd\" wasn't saved.\n\nPlease use \"Save As\" to "
                       "choose a different location to save to.\n\n")))
        << interaction().dialogs().first().message.toStdString();
    EXPECT_TRUE(window->contentsChanged());
    // A close that answers Save keeps the window when the write fails.
    interaction().press(Button::Action);
    // True means that the close is called off. The user asked to save first, so closing after a
    // failed write would lose the text.
    EXPECT_TRUE(window->Event_CancelClose(false));
    // One message from the first failed save, then the close question, then the message of the
    // second failed save: three in all.
    EXPECT_EQ(interaction().dialogs().size(), 3);
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_FALSE(window->isClosed());
    deliver();
    // Checked after delivery, so a notification still waiting would be seen: a failed write must
    // not announce a saved file.
    EXPECT_TRUE(m_listener->files.isEmpty());
}

// A volume that fills up during the write: the message ends in the system's
// reason, the old file is whole and nothing of the new one is left.
TEST_F(TextEditorTest, AFullVolumeNamesTheCauseAndLeavesNothingBehind)
{
    const kx::FileItem credits = m_folder.child(QStringLiteral("Credits.rtf"));
    auto window = shown(credits);
    type(*window, QStringLiteral("Old words"));
    ASSERT_TRUE(window->performSave(false));
    // The bytes of the first good save are kept, to prove later that the failed one left the file
    // exactly as it was.
    QFile before(credits.nativePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    // Lists the temporary folder with hidden names included, so that a half-written file with a
    // leading dot would show up too. It is read before and after the failed save and must be
    // equal.
    const auto listing = [] { return QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList temporary = listing();

    // With 40000 characters the new file cannot fit under the limit of 4096 bytes set below, so
    // the write breaks off part of the way.
    type(*window, QString(40000, QLatin1Char('w')));
    bool saved = true;
    {
        // The limit holds for this block alone. It has to be lifted before the checks, which would
        // otherwise run under it, so the result is carried out in a variable.
        const kxtest::FileSizeLimit full(4096);
        saved = window->performSave(false);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // EFBIG is the error a write past the file size limit gives; its system text must stand at the
    // end of the message.
    EXPECT_TRUE(interaction().dialogs().first().message.endsWith(kx::systemErrorText(EFBIG)))
        << interaction().dialogs().first().message.toStdString();
    QFile after(credits.nativePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_EQ(listing(), temporary);
    // The folder holds the old file and nothing beside it, so no partial file was left next to the
    // target either.
    EXPECT_EQ(QDir(m_folder.nativePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Credits.rtf")});
    EXPECT_TRUE(window->contentsChanged());
    window->setContentsChanged(false);
}

// A file that exists but cannot be read keeps its name in the title, yet a plain save must not
// write over it: the user has never seen its contents.
TEST_F(TextEditorTest, AnUnreadableFileIsNamedAndNotOverwrittenByTheNextSave)
{
    const kx::FileItem broken = m_folder.child(QStringLiteral("Credits.rtf"));
    QFile out(broken.nativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Lacks the opening of a rich text file, so reading fails although the file itself can be
    // opened.
    out.write("not rich text at all");
    out.close();
    auto window = shown(broken);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to open the file \"Credits.rtf\"."));
    EXPECT_EQ(window->title(), QStringLiteral("Credits.rtf"));
    EXPECT_EQ(window->fileOnDisk().nativePath(), broken.nativePath());

    type(*window, QStringLiteral("new"));
    // The save below is called without asking for a panel, yet one must appear. Cancelling it
    // makes the save fail and shows that nothing was written first.
    interaction().cancelPanel();
    EXPECT_FALSE(window->performSave(false));
    // The last question is looked at, because the message from opening the file was put before it.
    EXPECT_EQ(interaction().questions().last().kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);
    QFile in(broken.nativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("not rich text at all"));
}

TEST_F(TextEditorTest, ClosingAsksAboutChangesAndFadesUnlessQuitting)
{
    // Each row is one way to close. The close test answers true both when the user cancels and
    // when a fade starts, since the window has to stay up while it fades; it answers false when
    // the close may go on at once, as it does without animation or while quitting.
    const struct {
        const char* name;
        bool modified;
        std::optional<Button> answer;
        bool quitting;
        bool animation;
        bool keptOpen;    // what the close test answers
        bool saved;
    } cases[] = {
        {"unchanged, fade", false, {}, false, true, true, false},
        {"unchanged, no animation", false, {}, false, false, false, false},
        {"don't save, fade", true, Button::Alternate, false, true, true, false},
        {"don't save, no animation", true, Button::Alternate, false, false, false, false},
        {"cancel", true, Button::Cancel, false, true, true, false},
        {"save, fade", true, Button::Action, false, true, true, true},
        {"save while quitting", true, Button::Action, true, true, false, true},
        {"don't save while quitting", true, Button::Alternate, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reduced motion is the setting that turns the fade off, so it is the opposite of the
        // table's animation column.
        setReduceMotion(!c.animation);
        interaction().clear();
        kx::FileItem file = m_folder.child(QStringLiteral("close.rtf"));
        // Removed from the case before, so that its existence afterwards tells whether this case
        // saved.
        kxtest::remove(file);
        auto window = shown(file);
        if (c.modified)
            type(*window, QStringLiteral("pending"));
        // An answer is laid down just for the rows that expect a question; an unchanged window
        // must ask nothing.
        if (c.answer)
            interaction().press(*c.answer);
        EXPECT_EQ(window->Event_CancelClose(c.quitting), c.keptOpen);
        EXPECT_EQ(interaction().dialogs().size(), c.modified ? 1 : 0);
        if (c.modified) {
            EXPECT_EQ(interaction().dialogs().first().message,
                      QStringLiteral("Do you want to save changes made to the Credits \"close.rtf\"?"));
        }
        EXPECT_EQ(file.exists(), c.saved);
        // Tells a fade from a cancel, as the close test answers true for both. In "cancel" this is
        // false, so the changes must still be there; in "don't save, fade" it is true and they are
        // gone. "Don't save while quitting" neither fades nor saves, so its mark stays set.
        const bool fading = c.keptOpen && (!c.answer || *c.answer != Button::Cancel);
        // Cancel keeps the changes; a fade clears them first.
        EXPECT_EQ(window->contentsChanged(), c.modified && (!fading && !c.saved));
        window->setContentsChanged(false);
        if (fading) {
            // The test clock is moved past the end of the fade, so no real time is spent waiting.
            // The window must then have closed by itself.
            clock.advanceMilliseconds(310);
            EXPECT_TRUE(window->isClosed());
            // Still one dialog: the close at the end of the fade must not put the question a
            // second time.
            EXPECT_EQ(interaction().dialogs().size(), c.modified ? 1 : 0);
        }
        window->Close();
    }
}

TEST_F(TextEditorTest, SuddenTerminationIsHeldOffWhileTheWindowHasChanges)
{
    Foundation::ProcessInfo* process = Foundation::ProcessInfo::processInfo();
    // The count belongs to the whole process and may not start at zero, so the checks compare with
    // this value.
    const int before = process->suddenTerminationObjections();
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    type(*window, QStringLiteral("one"));
    type(*window, QStringLiteral("two"));
    // Two edits raise one objection. The count follows changed windows and not keystrokes;
    // otherwise one save could not bring it back.
    EXPECT_EQ(process->suddenTerminationObjections(), before + 1);
    auto second = shown(m_folder.child(QStringLiteral("Other.rtfd")));
    type(*second, QStringLiteral("x"));
    // Each changed window holds its own objection: two windows give two. Saving the first takes
    // one away, and clearing the mark of the second takes away the other.
    EXPECT_EQ(process->suddenTerminationObjections(), before + 2);
    ASSERT_TRUE(window->performSave(false));
    EXPECT_EQ(process->suddenTerminationObjections(), before + 1);
    second->setContentsChanged(false);
    EXPECT_EQ(process->suddenTerminationObjections(), before);
}

// A window with a file can read its text again from the disk, so it stores nothing; a window
// without one would lose its text and stores it.
TEST_F(TextEditorTest, RestorationKeepsTheTextOnlyOfAWindowWithoutAFile)
{
    auto bound = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    EXPECT_TRUE(bound->storeData().isNull());
    EXPECT_EQ(bound->classIdentifier(), QStringLiteral("textEditor"));
    EXPECT_FALSE(bound->doNotRestore());

    auto loose = std::make_shared<textEditor>();
    loose->Show();
    loose->TextArea1().setText(QStringLiteral("kept"));
    const kx::JSONItem stored = loose->storeData();
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.value(QStringLiteral("text")).toString(), QStringLiteral("kept"));

    auto restored = std::make_shared<textEditor>();
    restored->Show();
    bool declined = false;
    // Neither a null item nor an empty one carries a text. Both must leave the window unmarked and
    // must not decline the restoration.
    restored->restoreData(kx::JSONItem(nullptr), declined);
    restored->restoreData(kx::JSONItem(), declined);
    EXPECT_FALSE(restored->contentsChanged());
    restored->restoreData(stored, declined);
    EXPECT_EQ(restored->TextArea1().text(), QStringLiteral("kept"));
    // Restored text exists in no file, so it has to count as unsaved.
    EXPECT_TRUE(restored->contentsChanged());
    EXPECT_FALSE(declined);
}

TEST_F(TextEditorTest, MenuCommandsEnableAndAct)
{
    auto window = std::make_shared<textEditor>();
    window->Show();
    kx::ui::MenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    // Disables the item first, so that a true result can come from the enabling pass alone and not
    // from an earlier state. A name that is not found reads as disabled.
    const auto enabledAfterPass = [&](const char* name) {
        kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name));
        if (!item)
            return false;
        item->setEnabled(false);
        window->Event_EnableMenuItems();
        return item->Enabled();
    };
    // A picture and no text on the clipboard: paste and match style has nothing to insert and must
    // stay off. The window has no file yet either, so there is nothing to show in Finder.
    kx::ui::Clipboard().setPicture(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_TRUE(enabledAfterPass("FileSave"));
    EXPECT_TRUE(enabledAfterPass("FileSaveAs"));
    EXPECT_FALSE(enabledAfterPass("FileShowinFinder"));
    EXPECT_FALSE(enabledAfterPass("EditPasteandMatchStyle"));

    // Styled text on the clipboard goes in as its characters, in place of the selection.
    auto* styledCopy = new QMimeData;
    // The clipboard offers the same word as markup and as plain characters, so the command has a
    // style that it must leave behind.
    styledCopy->setHtml(QStringLiteral("<b style=\"color:red\">bold</b>"));
    styledCopy->setText(QStringLiteral("bold"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(styledCopy);
    EXPECT_TRUE(enabledAfterPass("EditPasteandMatchStyle"));
    window->TextArea1().setText(QStringLiteral("one two three"));
    // Position 4 and length 3 cover "two", which gives "one bold three".
    styled(*window).setSelectedRange({4, 3});
    EXPECT_TRUE(command(*window, QStringLiteral("EditPasteandMatchStyle")));
    EXPECT_EQ(window->TextArea1().text(), QStringLiteral("one bold three"));
    const QTextCharFormat pasted = styled(*window).document()->begin().begin().fragment().charFormat();
    EXPECT_NE(pasted.fontWeight(), QFont::Bold);
    // With an empty range at the start the same command inserts and replaces nothing: "bold" lands
    // before "one".
    styled(*window).setSelectedRange({0, 0});
    EXPECT_TRUE(command(*window, QStringLiteral("EditPasteandMatchStyle")));
    EXPECT_EQ(window->TextArea1().text(), QStringLiteral("boldone bold three"));

    // The tab commands go to the native window, tabbed or not.
    for (const char* name : {"ViewNextTab", "ViewPreviousTab", "ViewMoveTabtoWindow"})
        EXPECT_TRUE(command(*window, QString::fromLatin1(name)));
    const auto& sent = kx::ui::appkit::recordedTabMessages();
    // Asserted before the entries are read by index; the count is exact because SetUp emptied the
    // record.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].selector, QByteArray("selectNextTab:"));
    EXPECT_EQ(sent[1].selector, QByteArray("selectPreviousTab:"));
    EXPECT_EQ(sent[2].selector, QByteArray("moveTabToNewWindow:"));
    EXPECT_EQ(sent[2].window, window->handle());
    EXPECT_EQ(sent[2].sender, window->handle());

    EXPECT_TRUE(command(*window, QStringLiteral("EditFind")));
    // The find bar is asserted to exist before it is used, as the next line dereferences it.
    ASSERT_NE(styled(*window).findBar(), nullptr);
    EXPECT_TRUE(styled(*window).findBar()->isVisible());

    // A file turns Show in Finder on at the next pass.
    interaction().answerPanel(chosen(m_folder.child(QStringLiteral("Saved.rtfd")).nativePath()));
    // The window has no file, so even a plain save needs the panel, which is answered with the
    // name just given.
    ASSERT_TRUE(window->performSave(false));
    EXPECT_TRUE(enabledAfterPass("FileShowinFinder"));
    window->setContentsChanged(false);
}

// The document window's own commands stand in no side tool's Edit or File
// menu, not even greyed: the text editor answers none of them.
TEST_F(TextEditorTest, TheMenusCarryNoneOfTheDocumentWindowsCommands)
{
    auto window = std::make_shared<textEditor>();
    window->Show();
    // Activated, with the events worked off, so that the menus are read as they stand for the
    // active window.
    window->widget()->activateWindow();
    QApplication::processEvents();
    kx::ui::MenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    const QStringList shown = kxtest::shownEditMenuItems(*bar);
    // An empty list would pass the checks for absent captions without proving anything. For the
    // same reason items that must be present are looked for too.
    ASSERT_FALSE(shown.isEmpty()) << "no Edit menu";
    for (const QString& caption : kxtest::kDocumentWindowEditCommands)
        EXPECT_FALSE(shown.contains(caption)) << caption.toStdString() << ": " << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Select &All"))) << shown.join(", ").toStdString();
    const QStringList file = kxtest::shownMenuItems(*bar, QStringLiteral("FileMenu"));
    EXPECT_FALSE(file.contains(kxtest::kDocumentWindowFileCommand)) << file.join(", ").toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("Save"))) << file.join(", ").toStdString();
}

TEST_F(TextEditorTest, ThePullDownsOfferTheSystemFontsAndColours)
{
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    kx::ui::PopupMenu& fonts = window->systemFontsMenu();
    kx::ui::PopupMenu& colors = window->systemColorsMenu();
    EXPECT_TRUE(fonts.pullsDown());
    // The 21 rows count the title row and the untagged row 12 as well as the fonts, so the last
    // font stands at index 20.
    ASSERT_EQ(fonts.RowCount(), 21);
    ASSERT_EQ(colors.RowCount(), 7);
    // Row 0 of a pull-down is its title and not a choice, which is why it carries no tag below.
    EXPECT_EQ(fonts.RowValueAt(0), QStringLiteral("Style"));
    const struct {
        int row;
        const char* text;
    } rows[] = {
        {1, "LargeTitle @ 26 pt"}, {7, "Body @ 13 pt"}, {11, "Caption2 @ 10 pt"},
        {13, "Control Content @ 13 pt"}, {14, "Label @ 10 pt"}, {20, "ToolTips @ 11 pt"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(fonts.RowValueAt(r.row), QString::fromLatin1(r.text)) << r.row;
    EXPECT_TRUE(fonts.RowTagAt(0).isNil());
    EXPECT_TRUE(fonts.RowTagAt(12).isNil());
    EXPECT_EQ(colors.RowValueAt(2), QStringLiteral("Secondary Label"));
    // Each row is titled in its own font, and each colour row in its colour.
    EXPECT_EQ(fonts.itemAtIndex(1)->titleFont().pixelSize(), 26);
    EXPECT_TRUE(colors.itemAtIndex(1)->titleColor().isValid());

    // A font and a colour on the selection, kept by role through a save.
    type(*window, QStringLiteral("Thanks to everyone"));
    // Cleared after typing, so that the mark checked next comes from the choice of a font.
    window->setContentsChanged(false);
    // The first six characters, "Thanks". The first fragment of the first block is therefore the
    // formatted one.
    styled(*window).setSelectedRange({0, 6});
    // Setting the row acts as a choice by the user and applies the font of row 7 to the selection.
    fonts.setSelectedRowIndex(7);
    EXPECT_TRUE(window->contentsChanged());
    colors.setSelectedRowIndex(2);
    const QTextCharFormat format = styled(*window).document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(kx::ui::text::fontRole(format), QStringLiteral("NSFontTextStyleBody"));
    EXPECT_EQ(kx::ui::text::colorRole(format), QStringLiteral("secondaryLabelColor"));
    // Read again after the save: the roles must survive by name, since a mere size or colour value
    // would no longer follow the system's settings.
    ASSERT_TRUE(window->performSave(false));
    EXPECT_EQ(window->TextArea1().text(), QStringLiteral("Thanks to everyone"));
    const QTextCharFormat reread = styled(*window).document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(kx::ui::text::fontRole(reread), QStringLiteral("NSFontTextStyleBody"));
    EXPECT_EQ(kx::ui::text::colorRole(reread), QStringLiteral("secondaryLabelColor"));

    // An empty selection changes no text, yet marks the window.
    window->setContentsChanged(false);
    styled(*window).setSelectedRange({3, 0});
    fonts.setSelectedRowIndex(1);
    EXPECT_TRUE(window->contentsChanged());
    window->setContentsChanged(false);
}

TEST_F(TextEditorTest, TheWidthCycleCentresTheTextAndTheWindowKeepsItCentred)
{
    // Without motion the new widths hold as soon as the button is pressed, so they can be checked
    // on the next line.
    setReduceMotion(true);
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    kx::ui::TextArea& text = window->TextArea1();
    EXPECT_EQ(window->widthSymbol(), QStringLiteral("rectangle.portrait.arrowtriangle.2.inward"));
    // At full width the text is locked to the window's right edge and grows with it. The narrow
    // widths release the lock, because there the text is placed by its left edge.
    ASSERT_TRUE(text.lockRight());
    EXPECT_EQ(window->otherOptions().segmentHelpTag(0),
              QStringLiteral("Toggle Theme - switches the window between light and dark mode."));

    window->otherOptions_Pressed(1);
    EXPECT_FALSE(text.lockRight());
    EXPECT_EQ(text.width(), 318);
    // Centred in a window 600 wide: (600 - 318) / 2 = 141.
    EXPECT_EQ(text.left(), 141);
    window->setWidth(601);
    window->Event_Resized();
    // One more pixel of width gives 283 / 2 = 141.5, cut to 141, so the text does not jump.
    EXPECT_EQ(text.left(), 141);
    window->setWidth(300);
    window->Event_Resizing();
    // In a window narrower than the text the left edge goes negative, (300 - 318) / 2 = -9, so the
    // text stays centred and is cut on both sides. This time the event sent while resizing does
    // the work.
    EXPECT_EQ(text.left(), -9);
    window->setWidth(600);
    window->Event_Resized();

    window->otherOptions_Pressed(1);
    EXPECT_EQ(text.width(), 285);
    // The second step is narrower: (600 - 285) / 2 = 157.5, cut to 157.
    EXPECT_EQ(text.left(), 157);
    EXPECT_EQ(window->widthSymbol(), QStringLiteral("rectangle.portrait.arrowtriangle.2.outward"));
    window->Refresh();
    QCoreApplication::processEvents();
    screenshot(window->widget(), QStringLiteral("credits-centred-light"));

    // The third press closes the cycle: full width, the lock and the first symbol come back.
    window->otherOptions_Pressed(1);
    EXPECT_TRUE(text.lockRight());
    EXPECT_EQ(text.width(), 600);
    EXPECT_EQ(text.left(), 0);
    EXPECT_EQ(window->widthSymbol(), QStringLiteral("rectangle.portrait.arrowtriangle.2.inward"));
    // A segment index with no action must leave the layout alone.
    window->otherOptions_Pressed(5);
    EXPECT_EQ(text.width(), 600);
}

TEST_F(TextEditorTest, TheThemeSwitchChangesOnlyItsOwnWindow)
{
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    auto other = shown(m_folder.child(QStringLiteral("Other.rtfd")));
    // The second window's appearance is noted first, to show that the switch does not reach it.
    const QString start = other->appearanceName();
    window->otherOptions_Pressed(0);
    EXPECT_TRUE(window->appearanceName().contains(QStringLiteral("Dark")));
    EXPECT_EQ(other->appearanceName(), start);
    type(*window, QStringLiteral("Credits in the dark"));
    // Centres the text for the picture; the segment beside the theme's sets the width.
    window->otherOptions_Pressed(1);
    window->Refresh();
    QCoreApplication::processEvents();
    screenshot(window->widget(), QStringLiteral("credits-centred-dark"));
    window->otherOptions_Pressed(0);
    EXPECT_FALSE(window->appearanceName().contains(QStringLiteral("Dark")));
    window->setContentsChanged(false);
}

TEST_F(TextEditorTest, ANewScreenShrinksTheWindowToFitAndKeepsItsPlace)
{
    auto window = shown(m_folder.child(QStringLiteral("Credits.rtfd")));
    QCoreApplication::processEvents();
    screenshot(window->widget(), QStringLiteral("credits-full-width"));
    window->setBounds(20, 40, 1000, 900);
    // The title bar and its like take part of the screen's height, so the window's content may be
    // 875 less this amount.
    const double chrome = Tarnkit::NSWIndow_chromeHeight(window->handle());
    const QRect visible(0, 0, 1440, 875);
    // Stands in for a screen with 875 points of usable height, less than the 900 set above, but
    // wide enough for 1000.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("s"), visible, visible, 1.0}});
    window->NSWindow_didChangeScreen(0);
    // The scripted screen is taken away before the checks, so a failed one cannot leave it to
    // later tests.
    kx::ui::Screens::script(std::nullopt);
    EXPECT_EQ(window->height(), int(875 - chrome));
    // Just the height is cut. The width fits, and the position is not moved.
    EXPECT_EQ(window->width(), 1000);
    EXPECT_EQ(window->left(), 20);
    EXPECT_EQ(window->top(), 40);
}

TEST_F(TextEditorTest, AnOpenWindowIsFoundThroughALinkButNotThroughAnotherFile)
{
    const kx::FileItem credits = m_folder.child(QStringLiteral("Credits.rtf"));
    QFile out(credits.nativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("{\\rtf1\\ansi Hi}");
    out.close();
    const kx::FileItem link = m_folder.child(QStringLiteral("Link.rtf"));
    // A symbolic link: another path to the same file, so it has to lead to the same window.
    ASSERT_TRUE(QFile::link(credits.nativePath(), link.nativePath()));
    const kx::FileItem otherCase = m_folder.child(QStringLiteral("CREDITS.rtf"));
    QFile upper(otherCase.nativePath());
    // Creates a second real file whose name differs in letter case alone. This needs a file system
    // that tells the two apart; on such a one they are different files.
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.close();

    auto window = shown(credits);
    EXPECT_EQ(Tarnkit::findWindowForFile(link), window.get());
    EXPECT_EQ(Tarnkit::findWindowForFile(otherCase), nullptr);
    // A file not there yet is found by its path, letter case ignored.
    auto pending = shown(m_folder.child(QStringLiteral("New.rtfd")));
    EXPECT_EQ(Tarnkit::findWindowForFile(m_folder.child(QStringLiteral("new.rtfd"))), pending.get());
}

} // namespace

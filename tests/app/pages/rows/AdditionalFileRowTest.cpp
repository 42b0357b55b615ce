// The additional packing file row on real entries: what it shows for each
// kind, revealing, dragging the entry out, and removal with its failures.
#include "tests/support/PageFixture.h"
#include "tests/support/Program.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/services/icons.h"
#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"

#include "shared/kit/FileLinks.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/AliasHook.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/controls/Label.h"
#include "tests/support/FixtureLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxtest {
namespace {

// Each test puts real files, links and aliases into the document's items folder or beside it,
// builds rows on them and reads the outcome from three places: the row's controls, the recorded
// workspace actions and the scripted dialogs.
class AdditionalFileRowTest : public PageTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps below build on its sandbox.
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        kx::system::installPlatformHooks();
        record.emplace(m_sandbox);
        // Entries live inside the document package, while alias targets go to a folder outside it.
        // That lets a test tell the entry's own path from its target's.
        items = m_sandbox.path("Doc.kxproj/packingAdditionalItems");
        QDir().mkpath(items);
        elsewhere = m_sandbox.path("Elsewhere");
        QDir().mkpath(elsewhere);
    }
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        // An empty reader clears the alias hook, so that it does not outlast the test.
        kx::setAliasReader({});
        PageTest::TearDown();
    }
    QString makeFile(const QString& path)
    {
        // The parent folder must exist, since opening a file does not create it. The single byte
        // is on disk when the function returns, because the local QFile closes as it goes out of
        // scope. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
        return path;
    }
    // Writes an alias file into the items folder. For a broken alias the tests first make the
    // target, then the alias, and remove the target last.
    kx::FileItem alias(const QString& name, const QString& target)
    {
        QString error;
        const kx::FileItem entry(items + "/" + name);
        EXPECT_TRUE(kxtest::createAlias(entry, kx::FileItem(target), 0, error)) << error.toStdString();
        return entry;
    }
    cGroupPackingAdditionalFileRow* row(const QString& path)
    {
        auto* made = new cGroupPackingAdditionalFileRow();
        // The file is set before the row joins the stack, so the row is already filled when it is
        // laid out. An empty path stands for a row without a file.
        made->file(path.isEmpty() ? kx::FileItem() : kx::FileItem(path));
        stack->append(made, false);
        settle();
        return made;
    }

    // Optional, so that it can be built in SetUp once the base class has run, rather than with the
    // fixture.
    std::optional<WorkspaceRecord> record;
    QString items;
    QString elsewhere;
};

TEST_F(AdditionalFileRowTest, EachKindShowsItsDetailLineAndIcon)
{
    makeFile(items + "/Manual.pdf");
    QDir().mkpath(items + "/Folder");
    makeFile(elsewhere + "/Target.txt");
    // The link text counts from the items folder, so it leads to Elsewhere inside the package, not
    // to the folder made above. The row is still expected to show the text as stored, without
    // caution.
    ASSERT_EQ(runProgram("ln", {"-s", "../Elsewhere/Target.txt", items + "/Relative"}).exitCode, 0);
    alias("To Target", elsewhere + "/Target.txt");
    makeFile(elsewhere + "/Gone.txt");
    alias("To Nothing", elsewhere + "/Gone.txt");
    QFile::remove(elsewhere + "/Gone.txt");
    makeFile(items + "/Itself");
    // The plain file made just before serves as the target, and the alias is then written under
    // the same path, so it refers to itself.
    alias("Itself", items + "/Itself");

    // One row per kind of entry. A link shows its stored text, a working alias the folder of its
    // target, a plain item its kind. The caution value stands for both the problem flag and the
    // icon, and even broken aliases keep the reveal button.
    const struct {
        const char* name;
        QString detail;
        bool caution;
        bool reveal;
    } cases[] = {
        {"Manual.pdf", "PDF Document", false, true},
        {"Folder", "Folder", false, true},
        {"Relative", "../Elsewhere/Target.txt", false, true},
        {"To Target", elsewhere, false, true},
        {"To Nothing", "Not Found: ", true, true},
        {"Itself", "Not Found: " + Tarnkit::resolvedAliasPath(kx::FileItem(items + "/Itself")), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows stay in the stack, so all six are still there when the screenshot is taken.
        cGroupPackingAdditionalFileRow* shown = row(items + "/" + c.name);
        EXPECT_EQ(shown->fileName()->text(), c.name);
        EXPECT_EQ(shown->filePath()->text(), c.detail);
        // Compares pointers: both accessors must return the very same label.
        EXPECT_EQ(shown->fileLocation(), shown->filePath());
        EXPECT_EQ(shown->problem, c.caution);
        // Works in both directions: a broken alias must show the caution picture, and the other
        // entries must not.
        EXPECT_EQ(shown->fileIcon()->NSImage() == icons::caution(), c.caution);
        EXPECT_EQ(shown->showInFinder()->visible(), c.reveal);
        EXPECT_FALSE(shown->updating);
    }
    screenshot(host->widget(), "rows-additionalFile");

    // None: the labels stay, the caution picture, no reveal.
    cGroupPackingAdditionalFileRow* none = row({});
    EXPECT_EQ(none->fileName()->text(), "");
    EXPECT_EQ(none->fileIcon()->NSImage(), icons::caution());
    EXPECT_FALSE(none->showInFinder()->visible());
    // Called directly although the button is hidden. Without a file the action must do nothing,
    // and the empty record below confirms it.
    none->showInFinder_Action();
    EXPECT_FALSE(none->fileIcon_MouseDown());
    EXPECT_TRUE(record->actions().isEmpty());
}

TEST_F(AdditionalFileRowTest, RevealingShowsTheEntryOrTheAliasItem)
{
    makeFile(elsewhere + "/Target.txt");
    // QFile::link takes the existing file first and the new link's path second.
    ASSERT_TRUE(QFile::link(elsewhere + "/Target.txt", items + "/Link"));
    alias("Alias", elsewhere + "/Target.txt");
    makeFile(items + "/Plain.txt");
    makeFile(elsewhere + "/Gone.txt");
    alias("Broken", elsewhere + "/Gone.txt");
    QFile::remove(elsewhere + "/Gone.txt");

    // The order of the names fixes the indexes below: 0 is the link, 1 the alias, 2 the plain
    // file.
    for (const char* name : {"Link", "Alias", "Plain.txt"})
        row(items + "/" + name)->showInFinder_Action();
    QStringList revealed;
    for (const WorkspaceAction& action : record->actions())
        revealed << action.arguments.join("|");
    // Must hold before the entries are indexed.
    ASSERT_EQ(revealed.size(), 3);
    EXPECT_TRUE(revealed[0].contains(items + "/Link")) << "the link itself";
    EXPECT_TRUE(revealed[1].contains(elsewhere + "/Target.txt")) << "the alias's item";
    EXPECT_TRUE(revealed[2].contains(items + "/Plain.txt"));

    row(items + "/Broken")->showInFinder_Action();
    // Exactly one dialog also means that the three reveals before it raised none.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to find original file");
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains("cGroupPackingAdditionalFileRow.showInFinder.Action"));
}

TEST_F(AdditionalFileRowTest, TheIconDragsTheEntryOut)
{
    makeFile(items + "/Plain.txt");
    cGroupPackingAdditionalFileRow* shown = row(items + "/Plain.txt");
    // The answer is scripted before the mouse press, since the drag is over by the time the call
    // returns.
    interaction().drop(Qt::CopyAction);
    // The result is false here as it is for a row without a file, so it says nothing about a drag;
    // the recorded question does.
    EXPECT_FALSE(shown->fileIcon_MouseDown());
    ASSERT_FALSE(interaction().questions().isEmpty());
    const auto& drag = interaction().questions().last();
    EXPECT_EQ(drag.kind, ScriptedInteraction::Question::Kind::Drag);
    EXPECT_TRUE(drag.dragFormats.contains("text/uri-list"));
}

TEST_F(AdditionalFileRowTest, RemovalAsksThenDeletesAnAliasAndTrashesAnItem)
{
    makeFile(elsewhere + "/Target.txt");
    alias("Alias", elsewhere + "/Target.txt");
    makeFile(items + "/Plain.txt");
    cGroupPackingAdditionalFileRow* aliasRow = row(items + "/Alias");
    cGroupPackingAdditionalFileRow* plainRow = row(items + "/Plain.txt");
    ASSERT_EQ(stack->count, 2);

    // Only asks. The entry stays on disk until the popover's delete button is pushed.
    aliasRow->confirmDelete();
    ASSERT_NE(aliasRow->popover(), nullptr);
    EXPECT_EQ(aliasRow->popover()->message(), "Are you sure you want to remove the alias \"Alias\"?");
    EXPECT_EQ(aliasRow->popover()->explaination(), "This operation cannot be undone.");
    EXPECT_TRUE(aliasRow->highlighted());
    // Cancelled: nothing goes.
    aliasRow->popover()->cancelButton()->Push();
    settle();
    EXPECT_FALSE(aliasRow->highlighted());
    EXPECT_TRUE(QFileInfo::exists(items + "/Alias"));

    // Asking again after a cancel must work on the same row.
    aliasRow->confirmDelete();
    aliasRow->popover()->deleteButton()->Push();
    run(10);
    settle();
    EXPECT_FALSE(QFileInfo::exists(items + "/Alias"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/Target.txt")) << "only the alias goes";
    // The stack drops from two rows to one. The alias row has left it, so its pointer is not used
    // from here on.
    EXPECT_EQ(stack->count, 1);

    plainRow->confirmDelete();
    EXPECT_EQ(plainRow->popover()->message(), "Are you sure you want to remove the item \"Plain.txt\"?");
    EXPECT_EQ(plainRow->popover()->explaination(), "The item will be moved to the Trash, incase you change your mind.");
    plainRow->popover()->deleteButton()->Push();
    run(10);
    settle();
    EXPECT_FALSE(QFileInfo::exists(items + "/Plain.txt"));
    // The name is kept in the Trash, which separates moving the item from deleting it.
    EXPECT_TRUE(QFileInfo::exists(QDir::homePath() + "/.Trash/Plain.txt"));
    EXPECT_EQ(stack->count, 0);
}

TEST_F(AdditionalFileRowTest, AnEntryRemovedBehindTheRowsBackGivesTheErrorBoxAndTheRowStays)
{
    makeFile(elsewhere + "/Target.txt");
    alias("Alias", elsewhere + "/Target.txt");
    makeFile(items + "/Plain.txt");
    // Both rows are made while their files exist. Removing the files afterwards leaves the rows
    // with entries that are no longer there.
    cGroupPackingAdditionalFileRow* aliasRow = row(items + "/Alias");
    cGroupPackingAdditionalFileRow* plainRow = row(items + "/Plain.txt");
    QFile::remove(items + "/Alias");
    QFile::remove(items + "/Plain.txt");

    aliasRow->confirmDelete();
    aliasRow->popover()->deleteButton()->Push();
    settle();
    plainRow->confirmDelete();
    plainRow->popover()->deleteButton()->Push();
    run(10);
    settle();
    // A failed removal must keep both rows, unlike the successful one, which takes its row out of
    // the stack.
    EXPECT_EQ(stack->count, 2);
    EXPECT_FALSE(aliasRow->highlighted());
    QStringList messages;
    for (const auto& dialog : interaction().dialogs())
        messages << dialog.message;
    // A lower bound, because the messages are looked up by text below and neither their order nor
    // a further dialog matters.
    ASSERT_GE(messages.size(), 2);
    EXPECT_TRUE(messages.contains("There was an error moving \"Plain.txt\" to the Trash."));
    // The alias file is gone, so the alias test no longer holds: it is
    // handled as an item.
    EXPECT_TRUE(messages.contains("There was an error removing \"Alias\".")
                || messages.contains("There was an error moving \"Alias\" to the Trash."))
        << messages.join(" / ").toStdString();
}

} // namespace
} // namespace kxtest

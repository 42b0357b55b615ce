// The data folder group: Move to... (open documents, cancelling, an
// unwritable place, a place inside the folder, same and other volumes, a
// failing copy, unreadable volumes), Link to... with the upgrade, Create
// at..., Use Default and the reveal button, each against the real setting.
#include "tests/app/tools/preferences/PreferencesTestSupport.h"

#include "app/shell/AppDataFolder.h"

#include "shared/document/kestrixDocument.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/system/Volume.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

#include <QCoreApplication>
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace kxtest {
namespace {

// The shared heading for a move that was confirmed and then failed: a destination inside the data
// folder, a name already taken, a copy that broke off. Refusals made earlier carry headings of
// their own, so matching this text also tells which stage was reached.
const QString kMoveFailed = QStringLiteral("There was an error that prevented the data folder from being moved.");

// Cases start with an open Preferences window and a data folder that holds one marker file. They
// script the answers first, because the action puts its questions while it runs, then call it and
// check two things apart: the stored place and what is really on disk.
class DataFolderGroupTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the window and the sandbox paths used below rely on
        // it.
        PreferencesTest::SetUp();
        m_window = openWindow();
        m_data = AppDataFolder::dataFolder().nativePath();
        QDir().mkpath(m_data + QStringLiteral("/Aliases"));
        writeFile(m_data + QStringLiteral("/Aliases/marker"), "kept");
        // Cases read the record by position, as in first() or a size of 1, so anything noted while
        // the window opened would shift those checks.
        interaction().clear();
    }
    void TearDown() override
    {
        // The window is released while the base fixture is still up. Left to the member's own
        // destructor, it would outlive the base TearDown.
        m_window.reset();
        PreferencesTest::TearDown();
    }
    // A failed ASSERT here returns from this helper alone and the calling case carries on, so the
    // failure shows up at this line first. Missing parent folders are made, which lets a caller
    // name a nested file in one go.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The stored place, as the application reads it back.
    static QString stored() { return AppDataFolder::dataFolder().nativePath(); }
    // Makes the folder in the sandbox and returns its path. A folder that is already there is kept
    // with its content.
    QString folder(const QString& name)
    {
        const QString path = m_sandbox.path(name);
        QDir().mkpath(path);
        return path;
    }
    // Confirms the move and chooses `destination`.
    void answerMove(const QString& destination)
    {
        // The order follows the action: the confirming box comes up first, and the panel only
        // after Move was pressed.
        interaction().pressCaption(QStringLiteral("Move"));
        interaction().choose({destination});
    }
    // Used as failure text, so that a move which stopped unexpectedly prints the boxes it showed.
    QStringList messages()
    {
        QStringList all;
        for (const kx::MessageDialog& dialog : interaction().dialogs())
            all << dialog.message;
        return all;
    }

    std::shared_ptr<Preferences> m_window;
    // The place as it was at set-up, not refreshed after a move. Comparing stored() with it
    // therefore means that the setting did not change, and its absence on disk means that the old
    // folder is gone.
    QString m_data;
};

// No answer is scripted here: the single recorded question shows that the action stops before the
// confirming box and the panel.
TEST_F(DataFolderGroupTest, MoveWithADocumentWindowOpenOnlyAsksToCloseIt)
{
    auto document = std::make_shared<kx::ui::Window>();
    document->openWithoutShowing();
    // The list takes a plain pointer, so the local shared pointer has to keep the window alive
    // while the action runs.
    m_documentWindows << document.get();
    m_window->dataFolderMove_Action();
    // Fatal on purpose, because the checks below take the first dialog and need one to exist.
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              QStringLiteral("Please save your Kestrix documents and close their windows before procedding."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.endsWith(
        QStringLiteral("\n\nWe don't automatically do this, just to be on the safe side.")));
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(interaction().dialogs().first()), QStringList{"OK"});
    EXPECT_EQ(interaction().dialogParents().first(), m_window->widget());
    EXPECT_FALSE(document->isClosed());
    EXPECT_EQ(stored(), m_data);
    document->Close();
}

// Two rounds without a clear between them: the first is cancelled at the confirming box, the
// second goes past it and is cancelled at the panel. The place is checked once, after both.
TEST_F(DataFolderGroupTest, CancellingOrChoosingNothingChangesNothing)
{
    interaction().press(kx::MessageDialog::Button::Cancel);
    m_window->dataFolderMove_Action();
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(interaction().dialogs().first()), (QStringList{"Move", "Cancel"}));
    interaction().pressCaption(QStringLiteral("Move"));
    interaction().cancelPanel();
    m_window->dataFolderMove_Action();
    // The record still holds the first round, so the panel is the last question and the first is
    // the box cancelled above.
    const auto& panel = interaction().questions().last();
    EXPECT_EQ(panel.openPanel.message, QStringLiteral("Select a location to move the Kestrix datafolder too"));
    EXPECT_EQ(panel.openPanel.prompt, QStringLiteral("Move"));
    EXPECT_TRUE(panel.openPanel.canChooseDirectories);
    EXPECT_EQ(stored(), m_data);
    EXPECT_TRUE(QFile::exists(m_data + QStringLiteral("/Aliases/marker")));
}

TEST_F(DataFolderGroupTest, AnUnwritableDestinationIsRefused)
{
    // Root passes every permission check: the refusal is emulated.
    const QString locked = folder(QStringLiteral("locked"));
    // The hook answers with an error number for the operation it should fail and with 0 for the
    // others. The path has to match exactly, so writing elsewhere in the sandbox still works. It
    // is captured by copy, as the hook is stored beyond this statement.
    kx::FileItem::setFaultHook([locked](const QString& operation, const QString& path) {
        return operation == QLatin1String("write") && path == locked ? EACCES : 0;
    });
    answerMove(locked);
    m_window->dataFolderMove_Action();
    const kx::MessageDialog& box = interaction().dialogs().last();
    EXPECT_EQ(box.message, QStringLiteral("Cannot move the data folder to the selected location"));
    EXPECT_EQ(box.explanation, QStringLiteral("The permissions prevent Kestrix from reading or writing to this location \"")
                                   + locked + QStringLiteral("\"."));
    EXPECT_EQ(stored(), m_data);
}

// Three ways to name a place inside the folder: a subfolder, the folder itself, and a link that
// lies outside it but leads back to it. The link is the case that a plain comparison of path texts
// would let through.
TEST_F(DataFolderGroupTest, ADestinationInsideTheDataFolderIsRefused)
{
    const QString inside = m_data + QStringLiteral("/Aliases");
    const QString link = m_sandbox.path(QStringLiteral("toData"));
    ASSERT_TRUE(QFile::link(m_data, link));
    for (const QString& destination : {inside, m_data, link}) {
        // Each round starts with an empty record, so last() below cannot pick up the box of the
        // destination before.
        interaction().clear();
        answerMove(destination);
        m_window->dataFolderMove_Action();
        const kx::MessageDialog& box = interaction().dialogs().last();
        EXPECT_EQ(box.message, kMoveFailed) << destination.toStdString();
        EXPECT_TRUE(box.explanation.startsWith(QStringLiteral("The new location lies inside the data folder.")));
        EXPECT_EQ(stored(), m_data);
        EXPECT_TRUE(QFile::exists(m_data + QStringLiteral("/Aliases/marker")));
    }
}

// The chosen place is the parent, not the new name: choosing "moved here" gives "moved
// here/Kestrix 4 Data". The setting has to be right as soon as the action returns, while the path
// field is checked only after the bus has delivered.
TEST_F(DataFolderGroupTest, OnOneVolumeTheFolderIsRenamedKeepingItsName)
{
    const QString destination = folder(QStringLiteral("moved here"));
    answerMove(destination);
    m_window->dataFolderMove_Action();
    const QString moved = destination + QStringLiteral("/Kestrix 4 Data");
    EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/Aliases/marker")));
    // The marker at the new place could also come from a copy; the old path being gone shows that
    // the folder itself went.
    EXPECT_FALSE(QFile::exists(m_data));
    EXPECT_EQ(stored(), moved);
    // The path field follows once the bus delivers.
    deliver();
    EXPECT_EQ(m_window->dataPath().text(), moved);
}

TEST_F(DataFolderGroupTest, OnOneVolumeAFolderOfTheSameNameThereStopsTheMove)
{
    const QString destination = folder(QStringLiteral("occupied"));
    // The folder is left empty because a POSIX rename replaces an empty directory without an
    // error. A move that relied on rename alone to report the clash would succeed here.
    QDir().mkpath(destination + QStringLiteral("/Kestrix 4 Data"));
    answerMove(destination);
    m_window->dataFolderMove_Action();
    const kx::MessageDialog& box = interaction().dialogs().last();
    EXPECT_EQ(box.message, kMoveFailed);
    // The first line of the explanation has to be an error number. With "17" and a text on the
    // next line, section() yields "17" and the flag turns true; a first line of words, or none,
    // leaves it false. The value itself is not checked.
    bool number = false;
    box.explanation.section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&number);
    EXPECT_TRUE(number) << box.explanation.toStdString();
    EXPECT_EQ(stored(), m_data);
    EXPECT_TRUE(QFile::exists(m_data + QStringLiteral("/Aliases/marker")));
    EXPECT_TRUE(QDir(destination + QStringLiteral("/Kestrix 4 Data")).isEmpty());
}

// The helper reads the moved location and the index inside it.
TEST_F(DataFolderGroupTest, AfterAMoveTheHelperFindsDocumentsThroughTheMovedIndex)
{
    const QString app = m_sandbox.path(QStringLiteral("Sample.app"));
    makeSampleApp(app);
    QString error;
    // The document structure is brought up to date before the document is entered under its
    // identifier, so the index is part of what the move carries along.
    ASSERT_TRUE(AppDataFolder::upgradeDocumentStructure(error)) << error.toStdString();
    // The document lies outside the data folder. The move leaves its path alone, and the helper
    // must report this same path afterwards.
    const QString path = folder(QStringLiteral("Kept")) + QStringLiteral("/Renamed.kx4");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(path));
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(path), QStringLiteral("com.example.sample"), error));

    const QString destination = folder(QStringLiteral("moved"));
    answerMove(destination);
    m_window->dataFolderMove_Action();
    ASSERT_EQ(stored(), destination + QStringLiteral("/Kestrix 4 Data"));
    // The helper is a process of its own: it can find the document only if the new place was
    // really stored, not just remembered by this program.
    const ProgramResult result = runProgram(builtProgram(QStringLiteral("kxhelper")),
                                            {QStringLiteral("-v"), app, QStringLiteral("-s"), QStringLiteral("x")});
    EXPECT_TRUE(result.outLines().contains(QStringLiteral("datafile:            ") + path)) << result;
}

// The two volumes are asked about separately, and each failure has its own heading. In the second
// row the query for the data folder succeeds, so the message has to name the new location.
TEST_F(DataFolderGroupTest, UnreadableVolumesStopTheMove)
{
    const QString destination = folder(QStringLiteral("elsewhere"));
    struct Row {
        QString failing;
        QString message;
    };
    for (const Row& row : {Row{m_data, QStringLiteral("Move cannot happen as we cannot check the current datafolder's volume")},
                           Row{destination, QStringLiteral("Move cannot happen as we cannot check the new location's volume")}}) {
        interaction().clear();
        // A non-empty text is the fault and an empty one lets the query through. Setting the hook
        // again each round replaces the last one, so one path fails at a time. The copy in the
        // capture keeps the text valid after the row is gone.
        kx::system::Volume::setQueryFault(
            [failing = row.failing](const QString& path) { return path == failing ? QStringLiteral("no volume here") : QString(); });
        answerMove(destination);
        m_window->dataFolderMove_Action();
        EXPECT_EQ(interaction().dialogs().last().message, row.message);
        EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(QStringLiteral("no volume here")));
        EXPECT_EQ(stored(), m_data);
    }
}

// A volume other than the sandbox's: a tmpfs of the case's own
// (kxtest::ranAgainOnAVolumeOfItsOwn, the case's first line).
QString otherVolume()
{
    const QString path = kxtest::ownVolume() + QStringLiteral("/kx-preferences");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

// Between volumes a folder of the same name receives the content, while on one volume it stops the
// move.
TEST_F(DataFolderGroupTest, ToAnotherVolumeTheContentIsCopiedAndTheOldFolderTrashed)
{
    // True means that the case has already been run again on its own volume, so this pass has
    // nothing left to do.
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString other = otherVolume();
    // A folder of the data folder's name already there receives the content.
    QDir().mkpath(other + QStringLiteral("/Kestrix 4 Data"));
    answerMove(other);
    m_window->dataFolderMove_Action();
    const QString target = other + QStringLiteral("/Kestrix 4 Data");
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/Aliases/marker"))) << messages().join('|').toStdString();
    EXPECT_EQ(stored(), target);
    EXPECT_FALSE(QFile::exists(m_data));
    // Together with the missing old path this shows that the old folder went to the Trash whole
    // and was not deleted.
    EXPECT_TRUE(QFile::exists(m_sandbox.home() + QStringLiteral("/.Trash/Kestrix 4 Data/Aliases/marker")));
}

TEST_F(DataFolderGroupTest, AFailingCopyLeavesTheLocationStored)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString other = otherVolume();
    // The copy stops part-way, as on a volume that fills up: what it made goes.
    m_sandbox.replaceTool(QStringLiteral("/usr/bin/ditto"),
                          "#!/bin/sh\nmkdir -p \"$2/Aliases\" && echo half > \"$2/Aliases/half\"\n"
                          "echo 'ditto: No space left on device'\nexit 1\n");
    // The round without a folder must come first, since the second one creates the target and
    // leaves it there. Without a folder the whole target has to vanish; with one, only what the
    // copy added may go, and kept.txt stays.
    for (const bool folderThere : {false, true}) {
        SCOPED_TRACE(folderThere ? "a folder of that name there" : "no folder there");
        interaction().clear();
        const QString target = other + QStringLiteral("/Kestrix 4 Data");
        if (folderThere) {
            QDir().mkpath(target);
            QFile kept(target + QStringLiteral("/kept.txt"));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        }
        answerMove(other);
        m_window->dataFolderMove_Action();
        ASSERT_FALSE(interaction().dialogs().isEmpty());
        const kx::MessageDialog& box = interaction().dialogs().last();
        EXPECT_EQ(box.message, kMoveFailed);
        EXPECT_TRUE(box.explanation.contains(QStringLiteral("No space left on device")));
        EXPECT_EQ(stored(), m_data);
        EXPECT_TRUE(QFile::exists(m_data + QStringLiteral("/Aliases/marker")));
        // Hidden entries are listed too, so a leftover dot file from the copy would also fail the
        // check.
        if (folderThere)
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"kept.txt"});
        else
            EXPECT_FALSE(QFileInfo::exists(target)) << "the half-made copy is gone";
    }
}

TEST_F(DataFolderGroupTest, LinkToAnOldLayoutUpgradesItAndReportsAFailedUpgrade)
{
    // The older layout: one folder per application holding its "document alias".
    const QString old = folder(QStringLiteral("old data"));
    writeFile(old + QStringLiteral("/com.example.app/document alias"), "alias");
    // One answer is enough: Link to... asks for no confirmation, and its panel is the first
    // question.
    interaction().choose({old});
    m_window->dataFolderLink_Action();
    const auto& panel = interaction().questions().first().openPanel;
    EXPECT_EQ(panel.message, QStringLiteral("Select the location of an existing Kestrix Data folder"));
    EXPECT_EQ(panel.prompt, QStringLiteral("Use this folder"));
    EXPECT_EQ(stored(), old);
    EXPECT_TRUE(QFileInfo(old + QStringLiteral("/Aliases")).isDir());
    EXPECT_TRUE(QFileInfo(old + QStringLiteral("/Documents")).isDir());
    EXPECT_TRUE(interaction().dialogs().isEmpty()) << messages().join('|').toStdString();

    // An old folder that cannot be deleted: the box, the new place kept.
    const QString stuck = folder(QStringLiteral("stuck data"));
    writeFile(stuck + QStringLiteral("/com.example.other/document alias"), "alias");
    // The prefix covers the old application folder and everything in it, so the upgrade can do its
    // other work and fails only when it removes the old layout.
    kx::FileItem::setFaultHook([stuck](const QString& operation, const QString& path) {
        return operation == QLatin1String("remove") && path.startsWith(stuck + QStringLiteral("/com.example.other")) ? EACCES : 0;
    });
    interaction().clear();
    interaction().choose({stuck});
    m_window->dataFolderLink_Action();
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("There was a problem upgrading the document structure"));
    // Unlike a failed move, a failed upgrade keeps the newly chosen place.
    EXPECT_EQ(stored(), stuck);
}

TEST_F(DataFolderGroupTest, CreateAtAnExistingFolderUsesItUnchanged)
{
    const QString existing = folder(QStringLiteral("existing"));
    writeFile(existing + QStringLiteral("/note.txt"), "mine");
    interaction().choose({existing});
    m_window->dataFolderCreate_Action();
    const auto& panel = interaction().questions().first().savePanel;
    EXPECT_EQ(panel.message, QStringLiteral("Please choose the name and location for the new Kestrix 4 data folder"));
    EXPECT_EQ(panel.nameFieldStringValue, QStringLiteral("Kestrix 4 Data"));
    EXPECT_EQ(panel.prompt, QStringLiteral("Create"));
    EXPECT_EQ(stored(), existing);
    // The exact list shows that nothing was added, neither Aliases nor Documents, although linking
    // to a folder does create them.
    EXPECT_EQ(QDir(existing).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"note.txt"});
    // A new name is made as a folder; the old data folder stays as it was.
    const QString fresh = m_sandbox.path(QStringLiteral("fresh"));
    interaction().choose({fresh});
    m_window->dataFolderCreate_Action();
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_EQ(stored(), fresh);
    EXPECT_TRUE(QFile::exists(m_data + QStringLiteral("/Aliases/marker")));
}

TEST_F(DataFolderGroupTest, UseDefaultForgetsTheCustomPlaceAndShowsTheDefault)
{
    const QString custom = folder(QStringLiteral("custom"));
    // Set directly rather than through the window, so the field can learn of it only from the bus.
    AppDataFolder::setDataFolder(kx::FileItem(custom));
    deliver();
    EXPECT_EQ(m_window->dataPath().text(), custom);

    interaction().press(kx::MessageDialog::Button::Cancel);
    m_window->dataFolderDefault_Action();
    EXPECT_EQ(stored(), custom);

    interaction().pressCaption(QStringLiteral("Revert"));
    m_window->dataFolderDefault_Action();
    // The key has to be gone. Writing the default path under it would look the same in the field
    // but would pin the place.
    EXPECT_FALSE(storedDefaults().contains(AppDataFolder::kDataFolderKey));
    EXPECT_TRUE(QFileInfo(custom).isDir());
    deliver();
    EXPECT_EQ(m_window->dataPath().text(), m_data);
}

TEST_F(DataFolderGroupTest, RevealUsesTheFieldsText)
{
    const QString record = m_sandbox.path(QStringLiteral("workspace.jsonl"));
    // Set before the button is pushed, so that the reveal is written to this file and can be read
    // back.
    m_sandbox.setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    const QString shown = folder(QStringLiteral("shown"));
    // The field now differs from the stored place. A record that names the typed folder and not
    // the data folder proves which of the two was used.
    m_window->dataPath().setText(shown);
    m_window->button("showInFinder").Push();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray line = file.readAll();
    EXPECT_TRUE(line.contains("\"reveal\"")) << line.toStdString();
    EXPECT_TRUE(line.contains(shown.toUtf8())) << line.toStdString();
    EXPECT_FALSE(line.contains(m_data.toUtf8()));
}

} // namespace
} // namespace kxtest

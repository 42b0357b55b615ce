// Move To, Rename and Duplicate of the document package: the panel and the
// question sheet, the names an answer gives (extension shown or hidden,
// found anywhere, letter case ignored, spaces kept), answers refused (blank,
// not one name, a taken name), a move that would replace an item or fills
// another volume, documents
// that were never saved, the duplicate read back by python3's plistlib (a new
// upper-case UUID, unsaved changes left out), its window and a copy that
// cannot be read.
#include "tests/app/document/window/SavedDocumentFixture.h"
#include "tests/support/Program.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SwapForLink.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/PackageCopyJournal.h"

#include "platform/core/RuntimeException.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using kxtest::RecordingWindow;

// Records the saves the commands ask for; `forward` lets them run.
class SavingWindow : public RecordingWindow {
public:
    // The lambda captures `this` while the base is still being built, before `saves` and `forward`
    // exist. Making a savesRecorded here only binds a reference to the window; the two members are
    // first used when performSave runs.
    explicit SavingWindow(workplace::JobQueue& jobs)
        : RecordingWindow(jobs, [this](const documentSaving& own) { return std::make_unique<savesRecorded>(own, *this); })
    {
    }
    // One entry for each performSave call, holding its `saveAs` argument, in call order.
    QList<bool> saves;
    bool forward = true;

private:
    class savesRecorded : public recordingSaving {
    public:
        savesRecorded(const documentSaving& own, SavingWindow& window) : recordingSaving(own, window), m_saving(window) {}
        bool performSave(bool saveAs) override
        {
            // Noted before `forward` is looked at, so a save that is held back still counts as
            // asked for.
            m_saving.saves << saveAs;
            return m_saving.forward ? recordingSaving::performSave(saveAs) : false;
        }

    private:
        SavingWindow& m_saving;
    };
};

// Adds to the saved-document fixture what the file commands reach outside their own window: a
// scripted rename sheet, a Documents folder in the sandbox and the windows that Duplicate opens.
// Answers are set up first and the command is called after, since the command runs its panel or
// sheet before it returns.
class FileCommandsTest : public kxtest::SavedDocumentTest {
protected:
    // Windows made through the registry hook are held here and not in `editor`, so they are closed
    // and released before the base fixture takes down what they were built on, such as the queue
    // from jobs().
    void TearDown() override
    {
        for (const auto& made : madeWindows)
            if (made->isOpen())
                made->Close();
        madeWindows.clear();
        kxtest::SavedDocumentTest::TearDown();
    }
    // Counterpart of open() for tests that need a SavingWindow. It fills the same `editor` and
    // `doc` members, so the other helpers work unchanged. The returned reference relies on
    // `editor` keeping the window, because the local pointer ends with this function.
    SavingWindow& openSaving(std::shared_ptr<kestrixDocument> document)
    {
        auto w = std::make_shared<SavingWindow>(jobs());
        editor = w;
        doc = std::move(document);
        // Passes `doc`, not `document`, which is empty after the move above.
        w->setDocument(doc);
        w->Show();
        settle();
        return *w;
    }
    // Answers the next rename sheet: the text typed into its field, then the button.
    void answerRename(const QString& text, const QString& button = QStringLiteral("Rename"))
    {
        // Runs later, when the sheet is up, so text and button are captured by value; the
        // arguments are gone by then.
        interaction().whenModal([this, text, button](QWidget* sheet) {
            auto* field = sheet->findChild<QLineEdit*>();
            // A failed ASSERT leaves only this lambda. The test body goes on after the command
            // returns.
            ASSERT_TRUE(field);
            // Both are read before setText, so the tests see what the sheet offered and not what
            // was typed.
            shownAnswer = field->text();
            shownPlaceholder = field->placeholderText();
            field->setText(text);
            for (QPushButton* push : sheet->findChildren<QPushButton*>())
                if (push->text() == button && push->isVisible()) {
                    // The click may end the sheet, so the search stops here and touches no further
                    // button.
                    push->click();
                    return;
                }
            ADD_FAILURE() << "no button " << button.toStdString();
        });
    }
    // The data folder's "Documents" as the shell gives it out: the name up to
    // its last ".", then " (n)" until free.
    void documentsFolder()
    {
        documents = sandboxPath(QStringLiteral("Data/Documents"));
        QDir().mkpath(documents);
        // The hook reads `documents` at the time of the call. It logs the name exactly as the
        // command asked for it, before the extension is cut off and any number added.
        DocumentShellServices::instance().documentForApplicationName = [this](const QString& name) {
            askedNames << name;
            const QString base = Tarnkit::nameWithoutExtension(name);
            kx::FileItem candidate(documents + QLatin1Char('/') + base + QStringLiteral(".kx4"));
            // With "Sample (Copy).kx4" asked for, the base is "Sample (Copy)". The first candidate
            // is "Sample (Copy).kx4"; if that exists, n = 1 gives "Sample (Copy) (1).kx4", and so
            // on to the first free name.
            for (int n = 1; candidate.exists(); ++n)
                candidate = kx::FileItem(documents + QLatin1Char('/') + base + QStringLiteral(" (%1).kx4").arg(n));
            return candidate;
        };
        // Duplicate gets its new window from here. The test keeps a second reference, so it can
        // inspect the window afterwards, and an empty madeWindows means that no window was asked
        // for.
        WindowRegistry::instance().document.make = [this]() -> std::shared_ptr<ShellDocumentWindow> {
            auto made = std::make_shared<RecordingWindow>(jobs());
            madeWindows.push_back(made);
            return made;
        };
    }
    // Reads the package on disk, never the open document, which lets a test tell saved state from
    // unsaved. Content that is not a dictionary comes back as an empty object, where every key is
    // missing.
    static QJsonObject settingsOf(const QString& package)
    {
        return kxtest::plistlib::read(package + QStringLiteral("/mainData.plist")).toObject();
    }

    // What the last rename sheet showed before answerRename typed over it.
    QString shownAnswer;
    QString shownPlaceholder;
    QString documents;
    // Grows by one for each name asked of the shell; empty means that Duplicate stopped before
    // choosing a place.
    QStringList askedNames;
    std::vector<std::shared_ptr<RecordingWindow>> madeWindows;
};

// ---- Move To ----

TEST_F(FileCommandsTest, MoveToMovesThePackageAsOnDiskAndKeepsTheEditedMark)
{
    const QString from = sandboxPath(QStringLiteral("Here/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(from));
    // Changed in memory only. The key must still be missing from mainData.plist after the move,
    // which shows that the move did not save first.
    doc->wrappingAdditionalCommands = QStringLiteral("echo unsaved");
    doc->markAsDirty(0);
    run(40);
    w.setContentsChanged(true);
    const QString to = sandboxPath(QStringLiteral("There/Moved.kx4"));
    QDir().mkpath(QFileInfo(to).path());

    // The answer is queued before the command, which opens the panel and waits for it inside the
    // call.
    interaction().cancelPanel();
    // The command returns true for a cancelled panel as well, so the result says nothing about a
    // move; the path checked next does.
    EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    EXPECT_EQ(doc->file().nativePath(), from) << "cancelled: nothing moved";
    // A copy, not a reference, because the list of questions may grow and move its items when the
    // next panel opens.
    const kx::ui::SavePanel panel = interaction().questions().last().savePanel;
    EXPECT_EQ(panel.message, QStringLiteral("Choose a new location to where you'd like to move this file to."));
    EXPECT_EQ(panel.nameFieldStringValue, QStringLiteral("Sample.kx4"));
    EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("Kestrix Document")});

    interaction().choose({to});
    EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(doc->file().nativePath(), to);
    EXPECT_EQ(w.title(), QStringLiteral("Moved.kx4"));
    EXPECT_EQ(boundPath(w), to);
    EXPECT_EQ(timesRecent(to), 1);
    EXPECT_EQ(doc->needsSaving(), 1) << "not saved first";
    EXPECT_TRUE(w.contentsChanged());
    EXPECT_FALSE(settingsOf(to).contains(QStringLiteral("wrappingAdditionalCommands")));
}

// To another volume the package is copied under a hidden name and the
// original set aside before the copy gets its name: once done, one package
// is left, with nothing hidden beside either place and no record of the step.
TEST_F(FileCommandsTest, AMoveToAnotherVolumeLeavesOnePackageAndNothingBeside)
{
    // When this returns true the case ends here, before a package or window is made; the checks
    // below run only where it returns false.
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString volume = kxtest::ownVolume();
    const QString from = sandboxPath(QStringLiteral("Here/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(from));
    // Read before the move and compared with the package at its new place: a move keeps the
    // identifier, while Duplicate gives a new one.
    const QString uuid = settingsOf(from).value(QStringLiteral("UUID")).toString();
    QTemporaryDir other(volume + QStringLiteral("/kx-move-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString moved = other.path() + QStringLiteral("/Moved.kx4");
    interaction().choose({moved});
    EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join('\n').toStdString();
    EXPECT_EQ(doc->file().nativePath(), moved);
    EXPECT_EQ(settingsOf(moved).value(QStringLiteral("UUID")).toString(), uuid);
    EXPECT_FALSE(QFileInfo::exists(from));
    // Without QDir::Hidden, entryList leaves out names that begin with a dot, and a leftover
    // hidden copy would go unnoticed.
    const auto hidden = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(other.path()).entryList(hidden), QStringList{QStringLiteral("Moved.kx4")});
    EXPECT_TRUE(QDir(QFileInfo(from).path()).entryList(hidden).isEmpty());
    EXPECT_TRUE(PackageCopyJournal::sweep(PackageCopyJournal::defaultFolder()).isEmpty());
    EXPECT_TRUE(QDir(PackageCopyJournal::defaultFolder()).entryList(QDir::Files).isEmpty());
}

// A move that fails (an item in the way, another volume that fills up)
// leaves the original whole and says why in a plain error box; the window
// stays on the document where it was.
TEST_F(FileCommandsTest, AFailedMoveToIsAPlainErrorAndKeepsTheDocument)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    const QString from = sandboxPath(QStringLiteral("Here/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(from));
    const QString taken = sandboxPath(QStringLiteral("There/Taken.kx4"));
    savedDocument(taken);
    // The package in the way has an identifier of its own. Finding the same one after the failed
    // move shows that it was neither replaced nor written into.
    const QString takenUUID = settingsOf(taken).value(QStringLiteral("UUID")).toString();
    // The error text quotes this title, so it is set to a known value. The same value afterwards
    // also shows that a failed move leaves the title alone.
    w.setTitle(QStringLiteral("Sample.kx4"));
    interaction().choose({taken});
    // True here means that the command was handled, not that the move worked; the error box
    // carries the failure.
    EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    ASSERT_EQ(errorBoxes().size(), 1);
    // Only the start is compared. It holds the headline, both full paths and the system's reason;
    // what may follow is left open.
    EXPECT_TRUE(errorBoxes().first().startsWith(QStringLiteral("Unable to move the document \"Sample.kx4\". | Unable to move \"")
                                                + from + QStringLiteral("\" to \"") + taken + QStringLiteral("\": File exists")))
        << errorBoxes().first().toStdString();
    EXPECT_EQ(doc->file().nativePath(), from);
    EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("/mainData.plist")));
    EXPECT_EQ(settingsOf(taken).value(QStringLiteral("UUID")).toString(), takenUUID);
    EXPECT_EQ(w.title(), QStringLiteral("Sample.kx4"));
    EXPECT_EQ(timesRecent(taken), 0);

    // Another volume (a tmpfs of the case's own) that cannot take the copy:
    // a file-size limit makes ditto's writes fail as on a full volume.
    const QString volume = kxtest::ownVolume();
    QTemporaryDir other(volume + QStringLiteral("/kx-move-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString moved = other.path() + QStringLiteral("/Moved.kx4");
    interaction().choose({moved});
    {
        // The limit lives only as long as this block, so it covers the move and is gone before the
        // checks write anything of their own.
        const kxtest::FileSizeLimit full(64);
        EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    }
    // The boxes are not cleared after the first failure, so this one is the second and is read
    // with last().
    ASSERT_EQ(errorBoxes().size(), 2);
    // The text stops at the colon because the reason depends on how the copying failed.
    EXPECT_TRUE(errorBoxes().last().startsWith(QStringLiteral("Unable to move the document \"Sample.kx4\". | Unable to move \"")
                                               + from + QStringLiteral("\" to \"") + moved + QStringLiteral("\": ")))
        << errorBoxes().last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(moved)) << "the half-made copy is taken away";
    EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("/mainData.plist")));
    EXPECT_EQ(doc->file().nativePath(), from);
}

// A document without a file has nothing to move, rename or copy, so each command first asks for an
// ordinary save. Move To and Rename end with that save; Duplicate goes on only if it gave the
// document a file.
TEST_F(FileCommandsTest, WithoutAFileMoveToAndRenameSaveInsteadAndDuplicateStopsOnCancel)
{
    documentsFolder();
    SavingWindow& w = openSaving(kestrixDocument::create());
    // One cancel for each of the three commands below, used up in order.
    interaction().cancelPanel();
    interaction().cancelPanel();
    interaction().cancelPanel();
    EXPECT_TRUE(w.menus().fileCommands().FileMovefileto());
    EXPECT_TRUE(w.menus().fileCommands().FileRename());
    EXPECT_TRUE(w.menus().fileCommands().fileDuplicate());
    // Each command asked once, with saveAs false; the panel appears because the document has no
    // file yet, not because Save As was requested.
    EXPECT_EQ(w.saves, (QList<bool>{false, false, false}));
    // Three questions for three commands: a rename sheet on top of the save panel would make four.
    EXPECT_EQ(interaction().questions().size(), 3) << "the save panel only, no question sheet";
    EXPECT_TRUE(askedNames.isEmpty());
    EXPECT_TRUE(madeWindows.empty());

    // Saved through the panel, Duplicate goes on with the new package.
    const QString package = sandboxPath(QStringLiteral("Chosen/First.kx4"));
    // Only the parent folder is made; the package itself has to come from the save that Duplicate
    // starts.
    QDir().mkpath(QFileInfo(package).path());
    interaction().choose({package});
    EXPECT_TRUE(w.menus().fileCommands().fileDuplicate());
    // The title shows the extension here; the copy's name keeps " (Copy)".
    EXPECT_EQ(askedNames, QStringList{QStringLiteral("First (Copy).kx4")});
    EXPECT_TRUE(QFileInfo::exists(documents + QStringLiteral("/First (Copy).kx4")));
}

// ---- Rename ----

TEST_F(FileCommandsTest, RenameNamesThePackageFromTheAnswer)
{
    // `name` is the folder name expected on disk, `extensionHidden` the flag expected on it and
    // `title` what the window must show.
    struct Case {
        const char* answer;
        const char* name;
        bool extensionHidden;
        const char* title;
    };
    // "Release" has no extension, so ".kx4" is added and marked hidden, and the title stays
    // "Release". "My.kx4 Build" holds ".kx4" in the middle, which counts as having one, so nothing
    // is added. "LOUD.KX4" counts too, whatever its case. The last answer is the present name and
    // must pass without a "name taken" error.
    const Case cases[] = {
        {"Release", "Release.kx4", true, "Release"},
        {"Release.kx4", "Release.kx4", false, "Release.kx4"},
        {"My.kx4 Build", "My.kx4 Build", false, "My.kx4 Build"},
        {"LOUD.KX4", "LOUD.KX4", false, "LOUD.KX4"},
        {" Spaced", " Spaced.kx4", true, " Spaced"},
        {"Sample.kx4", "Sample.kx4", false, "Sample.kx4"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A folder for each case, so the listing below can demand exactly one entry and no earlier
        // result is in the way.
        const QString folder = sandboxPath(QStringLiteral("Rename%1").arg(++number));
        RecordingWindow& w = open(savedDocument(folder + QStringLiteral("/Sample.kx4")));
        answerRename(QString::fromUtf8(c.answer));
        EXPECT_TRUE(w.menus().fileCommands().FileRename());
        EXPECT_EQ(shownAnswer, QStringLiteral("Sample.kx4"));
        EXPECT_EQ(shownPlaceholder, QStringLiteral("My Great Application (new version)"));
        const QString renamed = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        // A single entry proves both halves: the new name is there and "Sample.kx4" is gone.
        EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QString::fromUtf8(c.name)});
        EXPECT_EQ(doc->file().nativePath(), renamed);
        EXPECT_EQ(kx::FileItem(renamed).extensionHidden(), c.extensionHidden);
        EXPECT_EQ(w.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(boundPath(w), renamed);
        EXPECT_EQ(timesRecent(renamed), 1);
        EXPECT_TRUE(interaction().dialogs().isEmpty());
        closeWindow();
    }
}

// The document's folder swapped for a link just after the rename: the Finder
// flag goes on the package renamed beneath the folder as held, not on the
// item of that name where the link leads.
TEST_F(FileCommandsTest, RenameFlagsThePackageBeneathTheHeldFolder)
{
    kxtest::SwapPlaces places = kxtest::swapPlacesIn(sandboxPath(QStringLiteral("Rename")));
    // An item with the new name has to exist where the link leads. Otherwise a flag set by path
    // would have nothing to land on, and the check on it would prove nothing.
    ASSERT_TRUE(QDir().mkpath(places.victim + QStringLiteral("/Release.kx4")));
    RecordingWindow& w = open(savedDocument(places.folder + QStringLiteral("/Sample.kx4")));
    answerRename(QStringLiteral("Release"));
    // Installed after the document is open, so that the first "setattr" is the one made by the
    // rename and not one from setting up.
    kx::FileItem::setFaultHook(places.onFirst(QStringLiteral("setattr")));
    EXPECT_TRUE(w.menus().fileCommands().FileRename());
    // Taken out before the flags are read, so the checks and later tests run without it.
    kx::FileItem::setFaultHook({});
    // If the swap never happened, the two checks below would look at places that were never
    // exchanged.
    ASSERT_TRUE(places.swapped);
    // After the swap the real folder is found under `aside`, while its old path leads to `victim`.
    EXPECT_TRUE(kx::FileItem(places.aside + QStringLiteral("/Release.kx4")).extensionHidden());
    EXPECT_FALSE(kx::FileItem(places.victim + QStringLiteral("/Release.kx4")).extensionHidden());
    closeWindow();
}

// Every answer here must leave the folder, the document's path, the title and the extension flag
// as they were. A blank answer and Cancel do so without a word; the others show one error box.
TEST_F(FileCommandsTest, RenameRefusesBlankForeignAndTakenNamesChangingNothing)
{
    struct Case {
        const char* answer;
        const char* button;
        const char* box;   // nullptr: none
    };
    // "Other" would be a valid name, so only the Cancel button stops it. "Taken" is refused as
    // "Taken.kx4", which shows that the extension is added before the search for an item in the
    // way.
    const Case cases[] = {
        {"   ", "Rename", nullptr},
        {"Other", "Cancel", nullptr},
        {"a/b", "Rename", "Unable to rename the document | A document's name cannot contain \"/\".\n"
                          "scriptEditorV4RG2.FileRename"},
        {"..", "Rename", "Unable to rename the document | A document's name cannot be empty, \".\" or \"..\".\n"
                         "scriptEditorV4RG2.FileRename"},
        {"Taken", "Rename", "Unable to rename the document | An item named \"Taken.kx4\" already exists in that "
                            "folder.\nscriptEditorV4RG2.FileRename"},
    };
    const QString folder = sandboxPath(QStringLiteral("Refuse"));
    const QString package = folder + QStringLiteral("/Sample.kx4");
    savedDocument(folder + QStringLiteral("/Taken.kx4"));
    RecordingWindow& w = open(savedDocument(package));
    w.setTitle(QStringLiteral("Sample.kx4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Drops the boxes of the case before, since errorBoxes() is compared as a whole.
        interaction().clear();
        answerRename(QString::fromUtf8(c.answer), QString::fromUtf8(c.button));
        EXPECT_TRUE(w.menus().fileCommands().FileRename());
        EXPECT_EQ(errorBoxes(), c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
        EXPECT_EQ(doc->file().nativePath(), package);
        // entryList sorts by name, so the order is fixed. The extra parentheses keep the comma in
        // the braces from splitting the macro's arguments.
        EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("Sample.kx4"), QStringLiteral("Taken.kx4")}));
        // The flag belongs to a finished rename; a refused one must not leave it on the old
        // package.
        EXPECT_FALSE(kx::FileItem(package).extensionHidden());
        EXPECT_EQ(w.title(), QStringLiteral("Sample.kx4"));
    }
    EXPECT_EQ(QDir(sandboxPath(QString())).entryList({QStringLiteral("b.kx4"), QStringLiteral("*..kx4")}).size(), 0);
}

// A change of case renames the package in place; on a volume that tells
// case apart, another item that has the new name (an empty folder) is never
// replaced by it.
TEST_F(FileCommandsTest, ARenameThatOnlyChangesCaseReplacesNothing)
{
    const QString folder = sandboxPath(QStringLiteral("Case"));
    const QString package = folder + QStringLiteral("/Sample.kx4");
    RecordingWindow& w = open(savedDocument(package));
    // Empty on purpose: a plain rename() may put a directory over an empty one without an error,
    // so this is the case where the other item could vanish silently. It needs a volume where
    // "Sample.kx4" and "sample.kx4" are two names.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sample.kx4")));
    answerRename(QStringLiteral("sample"));
    EXPECT_TRUE(w.menus().fileCommands().FileRename());
    EXPECT_EQ(errorBoxes(), QStringList{QStringLiteral("Unable to rename the document | An item named \"sample.kx4\" "
                                                       "already exists in that folder.\nscriptEditorV4RG2.FileRename")});
    EXPECT_EQ(doc->file().nativePath(), package);
    EXPECT_TRUE(QFileInfo(package).isDir());
    // Still there and still empty, so the package was not moved into it either.
    EXPECT_EQ(QDir(folder + QStringLiteral("/sample.kx4")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

    // rmdir removes only an empty folder. With the name free, the same answer must now succeed,
    // which shows that the refusal came from the other item and not from the change of case.
    ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("sample.kx4")));
    interaction().clear();
    answerRename(QStringLiteral("sample"));
    EXPECT_TRUE(w.menus().fileCommands().FileRename());
    EXPECT_EQ(errorBoxes(), QStringList());
    EXPECT_EQ(doc->file().nativePath(), folder + QStringLiteral("/sample.kx4"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("sample.kx4")});
}

// ---- Duplicate ----

TEST_F(FileCommandsTest, DuplicateCopiesThePackageAsOnDiskWithANewIdentifierIntoANewWindow)
{
    // Comes first, because Duplicate asks the shell for a place and the registry for a window
    // through these hooks.
    documentsFolder();
    const QString original = sandboxPath(QStringLiteral("Work/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(original));
    w.setTitle(QStringLiteral("Sample"));
    // A known position for the first window; the new one is expected 20 further down and 20
    // further right.
    w.setBounds(100, 120, w.width(), w.height());
    doc->wrappingAdditionalCommands = QStringLiteral("echo unsaved");
    doc->markAsDirty(0);
    const QString originalUUID = doc->UUID;

    ASSERT_TRUE(w.menus().fileCommands().fileDuplicate());
    ASSERT_EQ(madeWindows.size(), 1u);
    EXPECT_EQ(askedNames, QStringList{QStringLiteral("Sample (Copy).kx4")});
    const QString copy = documents + QStringLiteral("/Sample (Copy).kx4");
    const QJsonObject settings = settingsOf(copy);
    const QString newUUID = settings.value(QStringLiteral("UUID")).toString();
    // The anchors refuse braces around the value, and the character classes refuse lower-case
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(newUUID).hasMatch())
        << newUUID.toStdString();
    EXPECT_NE(newUUID, originalUUID);
    EXPECT_EQ(settingsOf(original).value(QStringLiteral("UUID")).toString(), originalUUID);
    // Passes if the key is missing or holds another value; only the unsaved text itself counts as
    // a failure.
    EXPECT_FALSE(settings.contains(QStringLiteral("wrappingAdditionalCommands")) &&
                 settings.value(QStringLiteral("wrappingAdditionalCommands")).toString() == QStringLiteral("echo unsaved"))
        << "unsaved changes stay in the first window";

    RecordingWindow& made = *madeWindows.front();
    ASSERT_TRUE(made.document());
    EXPECT_EQ(made.document()->file().nativePath(), copy);
    // The identifier in the new window equals the one read from disk, so it was written to the
    // copy and not just changed in memory.
    EXPECT_EQ(made.document()->UUID, newUUID);
    EXPECT_TRUE(made.document()->isTransient);
    EXPECT_TRUE(made.document()->wrappingAdditionalCommands.isEmpty());
    EXPECT_EQ(made.top(), w.top() + 20);
    EXPECT_EQ(made.left(), w.left() + 20);
    EXPECT_EQ(made.title(), QStringLiteral("Sample (Copy).kx4"));
    EXPECT_EQ(boundPath(made), copy);
    EXPECT_EQ(timesRecent(copy), 0) << "the copy is no recent document";
    run(20);
    EXPECT_TRUE(made.visible()) << "shown once laid out";
    EXPECT_TRUE(hasContent(screenshot(made.widget(), QStringLiteral("documentWindow-duplicate"))));

    // The first window is as it was.
    EXPECT_EQ(doc->file().nativePath(), original);
    EXPECT_EQ(doc->UUID, originalUUID);
    // Still dirty: duplicating neither saved the first document nor cleared its mark.
    EXPECT_EQ(doc->needsSaving(), 1);
    EXPECT_EQ(w.title(), QStringLiteral("Sample"));

    // A second duplicate takes the next free name.
    ASSERT_TRUE(w.menus().fileCommands().fileDuplicate());
    // The first copy is still in the folder, so the free-name loop goes one step on, to " (1)".
    // The base is again "Sample (Copy)" because the command runs on the first window, not on the
    // copy.
    EXPECT_TRUE(QFileInfo::exists(documents + QStringLiteral("/Sample (Copy) (1).kx4/mainData.plist")));
}

// Two failures at different stages: a copy that is made but cannot be opened, and one that cannot
// be made. Neither opens a window, and each shows one error box.
TEST_F(FileCommandsTest, ACopyThatCannotBeReadGoesToTheTrashWithTheReasonShown)
{
    documentsFolder();
    const QString original = sandboxPath(QStringLiteral("Work/Broken.kx4"));
    RecordingWindow& w = open(savedDocument(original));
    w.setTitle(QStringLiteral("Broken"));
    // The package on disk no longer holds settings a reader understands.
    QFile settings(original + QStringLiteral("/mainData.plist"));
    // The document is already loaded, so the damage on disk reaches only the copy, which has to be
    // read again.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("not a property list");
    // Closing writes out the buffered text; until then the file on disk may be just the empty,
    // truncated one.
    settings.close();

    EXPECT_TRUE(w.menus().fileCommands().fileDuplicate());
    EXPECT_TRUE(madeWindows.empty());
    const QString copy = documents + QStringLiteral("/Broken (Copy).kx4");
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The pattern ends in a wildcard because the item may have a different ending to its name in
    // the trash.
    EXPECT_EQ(QDir(m_sandbox.home() + QStringLiteral("/.Trash")).entryList({QStringLiteral("Broken (Copy)*")}).size(), 1);
    ASSERT_EQ(errorBoxes().size(), 1);
    // Start and end are fixed, while the reason between them comes from the failed read and is
    // left open.
    EXPECT_TRUE(errorBoxes().first().startsWith(QStringLiteral("Unable to duplicate the document | ")));
    EXPECT_TRUE(errorBoxes().first().endsWith(QStringLiteral("\nscriptEditorV4RG2.fileDuplicate")));

    // A copy that cannot be made at all: the reason, and nothing left behind.
    interaction().clear();
    QDir(documents).removeRecursively();
    // A plain file takes the place of the Documents folder. Nothing can exist or be created
    // beneath it, so the naming hook returns its first candidate at once and making the copy there
    // fails.
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(w.menus().fileCommands().fileDuplicate());
    EXPECT_TRUE(madeWindows.empty());
    ASSERT_EQ(errorBoxes().size(), 1);
    EXPECT_TRUE(errorBoxes().first().startsWith(QStringLiteral("Unable to duplicate the document | ")));
}

} // namespace

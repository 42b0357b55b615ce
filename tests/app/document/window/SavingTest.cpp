// Saving the document: when the save panel asks (new, Save As, locked) and
// what it suggests, the locked prompt, a cancelled panel, a failed write and
// its box, the notes written into the package once it exists, the package's
// other items taken along to another place, the binding,
// recent documents and title that follow a new place only; autosave's
// conditions and its log line; the title of a window without a document.
#include "tests/app/document/window/SavedDocumentFixture.h"

#include "tests/support/Program.h"

#include "app/controls/chrome/TWFakeWindowTitle.h"

#include "shared/document/DocumentHelpManifest.h"
#include "shared/kit/PackageCopyJournal.h"

#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/text/RichTextFile.h"
#include "tests/support/ItemFlags.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/stat.h>

namespace {

using kxtest::RecordingWindow;

class SavingTest : public kxtest::SavedDocumentTest {
protected:
    kx::ui::SavePanel lastPanel()
    {
        EXPECT_FALSE(interaction().questions().isEmpty());
        return interaction().questions().isEmpty() ? kx::ui::SavePanel() : interaction().questions().last().savePanel;
    }
    int panelsShown() const
    {
        int shown = 0;
        for (const auto& question : m_interaction->questions())
            shown += question.kind == kxtest::ScriptedInteraction::Question::Kind::SavePanel ? 1 : 0;
        return shown;
    }
};

TEST_F(SavingTest, ANewDocumentAsksWhereWithTheTitleAsSuggestedNameAndCancelWritesNothing)
{
    const std::pair<const char*, const char*> titles[] = {
        {"Untitled", "Untitled.kx4"}, {"Sample.kx4", "Sample.kx4"}, {"Release 2.1", "Release 2.kx4"}};
    RecordingWindow& w = open();
    for (const auto& [title, suggested] : titles) {
        SCOPED_TRACE(title);
        w.setTitle(QString::fromUtf8(title));
        interaction().cancelPanel();
        EXPECT_FALSE(w.saving().performSave(false));
        const kx::ui::SavePanel panel = lastPanel();
        EXPECT_EQ(panel.nameFieldStringValue, QString::fromUtf8(suggested));
        EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("Kestrix Document")});
        EXPECT_TRUE(panel.message.isEmpty()) << "the locked prompt is for locked documents only";
        EXPECT_EQ(interaction().questions().last().parent, w.widget()) << "a sheet of the window";
        EXPECT_TRUE(doc->file().isNull());
        EXPECT_EQ(w.title(), QString::fromUtf8(title));
    }
    EXPECT_EQ(QDir(sandboxPath(QString())).entryList({QStringLiteral("*.kx4")}).size(), 0);
}

TEST_F(SavingTest, TheFirstSaveBindsListsAndTitlesOnceAndLaterSavesAskNothing)
{
    RecordingWindow& w = open();
    doc->isTransient = true;
    doc->markAsDirty(0);
    const QString package = sandboxPath(QStringLiteral("Saved/Sample.kx4"));
    QDir().mkpath(QFileInfo(package).path());
    interaction().choose({package});
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(doc->file().nativePath(), package);
    EXPECT_FALSE(doc->isTransient);
    EXPECT_EQ(doc->needsSaving(), 0);
    EXPECT_EQ(w.title(), QStringLiteral("Sample.kx4"));
    EXPECT_EQ(boundPath(w), package);
    // The settings file, as another program reads it.
    const QJsonObject settings = kxtest::plistlib::read(package + QStringLiteral("/mainData.plist")).toObject();
    EXPECT_EQ(settings.value(QStringLiteral("UUID")).toString(), doc->UUID);
    EXPECT_EQ(timesRecent(package), 1);

    // To its own file: no panel, and binding, recents and title stay.
    const int panels = panelsShown();
    w.setTitle(QStringLiteral("Kept"));
    doc->markAsDirty(0);
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(panelsShown(), panels);
    EXPECT_EQ(w.title(), QStringLiteral("Kept"));
    EXPECT_EQ(timesRecent(package), 1);
    EXPECT_EQ(doc->needsSaving(), 0);

    // Save As asks even when nothing changed.
    interaction().cancelPanel();
    EXPECT_FALSE(w.saving().performSave(true));
    EXPECT_EQ(panelsShown(), panels + 1);
    EXPECT_EQ(doc->file().nativePath(), package);
}

TEST_F(SavingTest, ALockedDocumentAsksWithTheLockedPromptAndIsUnlockedBySavingElsewhere)
{
    RecordingWindow& w = open(savedDocument(sandboxPath(QStringLiteral("Locked/Old.kx4"))));
    doc->locked = true;
    const QString elsewhere = sandboxPath(QStringLiteral("Locked/New.kx4"));
    interaction().choose({elsewhere});
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(lastPanel().message,
              QStringLiteral("Please choose another location to save \"Old.kx4\", is it's currently locked.\n"
                             "The file may be locked because it's locked on the disk, it's in a location that we cannot "
                             "write too, or lastly because there was an error while reading the file and we don't want "
                             "to overwrite incase of data loss."));
    EXPECT_FALSE(doc->locked);
    EXPECT_EQ(w.title(), QStringLiteral("New.kx4"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/mainData.plist")));
    const int panels = panelsShown();
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(panelsShown(), panels) << "unlocked: later saves go to the new file";
}

// A package the user may not change (read-only, their own: root, whom the
// kernel lets write anything, is judged by the same mode bits) opens locked,
// with " - Locked" in the title, and Save asks for another place.
TEST_F(SavingTest, AReadOnlyPackageOpensLockedInItsTitleForRootToo)
{
    const QString package = sandboxPath(QStringLiteral("Kept/Old.kx4"));
    savedDocument(package);
    ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 0555), 0);
    QString error;
    RecordingWindow& w = open(kestrixDocument::createWithFile(kx::FileItem(package), error));
    EXPECT_TRUE(doc->locked) << error.toStdString();
    w.saving().updateWindowTitle();
    EXPECT_EQ(w.title(), QStringLiteral("Old.kx4 - Locked"));
    interaction().cancelPanel();
    EXPECT_FALSE(w.saving().performSave(false));
    EXPECT_TRUE(lastPanel().message.startsWith(QStringLiteral("Please choose another location to save \"Old.kx4\"")));
    ASSERT_EQ(::chmod(QFile::encodeName(package).constData(), 0755), 0);
}

TEST_F(SavingTest, AFailedWriteShowsTheBoxAndKeepsTheChosenFileUnbound)
{
    RecordingWindow& w = open();
    doc->isTransient = true;
    w.setTitle(QStringLiteral("Untitled"));
    // A plain file where the panel's folder should be: nothing can go in it.
    QFile blocker(sandboxPath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString package = sandboxPath(QStringLiteral("blocker/Doc.kx4"));
    interaction().choose({package});
    EXPECT_FALSE(w.saving().performSave(false));
    ASSERT_EQ(errorBoxes().size(), 1);
    EXPECT_TRUE(errorBoxes().first().startsWith(QStringLiteral("Unable to save the file \"Doc.kx4\". | ")));
    EXPECT_TRUE(errorBoxes().first().endsWith(QStringLiteral(". Please try saving to a different location.\n"
                                                             "scriptEditorV4RG2.performSave")))
        << errorBoxes().first().toStdString();
    EXPECT_TRUE(doc->file().isNull()) << "the next save asks where again";
    EXPECT_TRUE(doc->isTransient);
    EXPECT_EQ(boundPath(w), QString());
    EXPECT_EQ(w.title(), QStringLiteral("Untitled"));
    EXPECT_EQ(timesRecent(package), 0);
}

// A Save As whose destination fills up keeps the window on the document it
// had and takes away the package it began there: the next Save writes to
// the document the user still has.
TEST_F(SavingTest, AFailedSaveAsKeepsTheDocumentAndTakesAwayWhatItBegan)
{
    const QString here = sandboxPath(QStringLiteral("Here/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(here));
    const kx::FileItem hereItem(here);
    Tarnkit::NSDocument(w, Tarnkit::NSDocumentCreateFromFolderItem(&hereItem));
    const QString full = sandboxPath(QStringLiteral("Full"));
    QDir().mkpath(full);
    // While the package is being made, a record of the step lets the next
    // start name what a kill would leave.
    const QString journal = PackageCopyJournal::defaultFolder();
    qsizetype recordsWhileWriting = 0;
    kx::FileItem::setFaultHook([full, journal, &recordsWhileWriting](const QString& operation, const QString& path) {
        if (!path.startsWith(full + QLatin1Char('/')))
            return 0;
        recordsWhileWriting = std::max(recordsWhileWriting, QDir(journal).entryList(QDir::Files).size());
        return operation == QStringLiteral("write") ? ENOSPC : 0;
    });
    const QString there = full + QStringLiteral("/Elsewhere.kx4");
    interaction().choose({there});
    EXPECT_FALSE(w.saving().performSave(true));
    EXPECT_EQ(recordsWhileWriting, 1);
    EXPECT_TRUE(QDir(journal).entryList(QDir::Files).isEmpty()) << "the step ended, undone";
    ASSERT_EQ(errorBoxes().size(), 1);
    EXPECT_TRUE(errorBoxes().first().startsWith(QStringLiteral("Unable to save the file \"Elsewhere.kx4\". | ")))
        << errorBoxes().first().toStdString();
    EXPECT_TRUE(errorBoxes().first().contains(QStringLiteral("No space left on device"))) << errorBoxes().first().toStdString();
    EXPECT_EQ(doc->file().nativePath(), here);
    EXPECT_EQ(boundPath(w), here);
    EXPECT_FALSE(QFileInfo::exists(there)) << "the half-made package is taken away";

    kx::FileItem::setFaultHook(nullptr);
    const int panels = panelsShown();
    doc->wrappingAdditionalCommands = QStringLiteral("-kept");
    doc->markAsDirty(0);
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(panelsShown(), panels);
    EXPECT_EQ(kxtest::plistlib::read(here + QStringLiteral("/mainData.plist")).toObject().value("wrappingAdditional").toString(),
              QStringLiteral("-kept"));
}

// What a failed Save As takes away is the package at its name, as itself:
// a link put there meanwhile goes as the link, and the folder it leads to
// keeps everything in it.
TEST_F(SavingTest, AFailedSaveAsTakesAwayOnlyWhatStandsAtItsName)
{
    const QString here = sandboxPath(QStringLiteral("Here/Sample.kx4"));
    RecordingWindow& w = open(savedDocument(here));
    const QString full = sandboxPath(QStringLiteral("Full"));
    const QString victim = sandboxPath(QStringLiteral("Victim"));
    QDir().mkpath(full);
    QDir().mkpath(victim);
    QFile kept(victim + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    const QString there = full + QStringLiteral("/Elsewhere.kx4");
    bool swapped = false;
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        if (!path.startsWith(there + QLatin1Char('/')) || operation != QStringLiteral("write"))
            return 0;
        if (!swapped && QFileInfo(there).isDir() && !QFileInfo(there).isSymLink()) {
            swapped = QDir().rename(there, there + QStringLiteral(".moved")) && QFile::link(victim, there);
        }
        return ENOSPC;
    });
    interaction().choose({there});
    EXPECT_FALSE(w.saving().performSave(true));
    kx::FileItem::setFaultHook(nullptr);
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(QFileInfo(there).isSymLink() || QFileInfo::exists(there)) << "the link at the name is taken away";
    EXPECT_EQ(QDir(victim).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(doc->file().nativePath(), here);
}

// A settings file nobody may write (0444) is a locked document: it is never
// written over (which would leave a 0644 file in its place), and saving it
// asks for another place; the document model refuses with the reason.
TEST_F(SavingTest, AReadOnlySettingsFileIsLockedAndKeepsItsMode)
{
    const QString package = sandboxPath(QStringLiteral("Locked/ReadOnly.kx4"));
    savedDocument(package);
    const QString settings = package + QStringLiteral("/mainData.plist");
    ASSERT_TRUE(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = [&] { QFile f(settings); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    QString error;
    const auto read = kestrixDocument::createWithFile(kx::FileItem(package), error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(read->locked);
    RecordingWindow& w = open(read);
    doc->markAsDirty(0);
    interaction().cancelPanel();
    EXPECT_FALSE(w.saving().performSave(false));
    EXPECT_TRUE(lastPanel().message.startsWith(QStringLiteral("Please choose another location to save \"ReadOnly.kx4\"")));

    EXPECT_FALSE(doc->save(error));
    EXPECT_EQ(error, QStringLiteral("The file \"mainData.plist\" of \"ReadOnly.kx4\" is read-only (its permissions let no "
                                    "one write it), so it is not written over"));
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 07777, 0444u);
    QFile after(settings);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// A change another program made to the settings file since it was read is
// noticed by its modification time: the save asks, Return (Cancel is the
// default button) keeps the other program's file, Save Anyway writes the
// document.
TEST_F(SavingTest, AChangeMadeByAnotherProgramIsNoticedBeforeItIsWrittenOver)
{
    const QString package = sandboxPath(QStringLiteral("Shared/Sample.kx4"));
    savedDocument(package);
    QString error;
    RecordingWindow& w = open(kestrixDocument::createWithFile(kx::FileItem(package), error));
    ASSERT_TRUE(doc);
    const QString settings = package + QStringLiteral("/mainData.plist");
    const QDateTime read = QFileInfo(settings).fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(kxtest::plistlib::write(settings, QStringLiteral("{'UUID': 'OTHER', 'wrappingAdditional': 'theirs'}")));
    QFile touched(settings);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(read.addSecs(7), QFileDevice::FileModificationTime));
    touched.close();

    doc->wrappingAdditionalCommands = QStringLiteral("mine");
    doc->markAsDirty(0);
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    EXPECT_FALSE(w.saving().performSave(false));
    ASSERT_FALSE(interaction().questions().isEmpty());
    EXPECT_EQ(interaction().questions().last().alert.messageText,
              QStringLiteral("The document \"Sample.kx4\" was changed by another application."));
    {
        // The first button is the one Return presses.
        const kx::ui::AlertBox box(interaction().questions().last().alert, nullptr);
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Cancel"));
    }
    EXPECT_EQ(kxtest::plistlib::read(settings).toObject().value("wrappingAdditional").toString(), QStringLiteral("theirs"));

    interaction().respond(kx::ui::ModalResponse::SecondButton);
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(kxtest::plistlib::read(settings).toObject().value("wrappingAdditional").toString(), QStringLiteral("mine"));
    // Its own save is no change of another program's.
    const int questions = int(interaction().questions().size());
    doc->markAsDirty(0);
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_EQ(interaction().questions().size(), questions);
}

// The notes as the real save writes them, read back by unrtf from the
// package the document was saved into. A new package (first save, Save As,
// a locked document saved elsewhere) exists only once the document is
// written, and gets the notes all the same.
TEST_F(SavingTest, TheNotesGoIntoThePackageTheDocumentWasSavedInto)
{
    enum class Start { fresh, saved, locked };
    enum class Notes { typed, typedAndWrittenToTheOldPackage, shownOnly, neverShown };
    const struct {
        const char* name;
        Start start;
        Notes notes;
        bool saveAs;
        QStringList expected; // in the new package's notes; empty: no notes file
    } cases[] = {
        {"first save, typed notes", Start::fresh, Notes::typed, false, {"Draft"}},
        {"Save As, typed notes", Start::saved, Notes::typed, true, {"Old notes", "Draft"}},
        {"Save As after the notes went to the old package", Start::saved, Notes::typedAndWrittenToTheOldPackage, true,
         {"Old notes", "Draft"}},
        {"Save As, notes shown but unchanged", Start::saved, Notes::shownOnly, true, {"Old notes"}},
        {"Save As, notes never shown", Start::saved, Notes::neverShown, true, {"Old notes"}},
        {"locked, saved elsewhere, typed notes", Start::locked, Notes::typed, false, {"Old notes", "Draft"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        const QString folder = sandboxPath(QStringLiteral("Notes%1").arg(++number));
        std::shared_ptr<kestrixDocument> document;
        if (c.start == Start::fresh) {
            document = kestrixDocument::create();
        } else {
            document = savedDocument(folder + QStringLiteral("/Old.kx4"));
            QTextDocument old;
            QTextCursor(&old).insertText(QStringLiteral("Old notes"));
            ASSERT_TRUE(kx::ui::text::RichTextFile::writeRTF(document->fileNotes().nativePath(), old));
            document->locked = c.start == Start::locked;
        }
        RecordingWindow& w = open(document);
        if (c.notes != Notes::neverShown)
            w.controls().pageSelector().setListIndex(7);
        if (c.notes == Notes::typed || c.notes == Notes::typedAndWrittenToTheOldPackage) {
            QTextCursor cursor(w.controls().notesField().styledText()->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral(" Draft"));
            w.controls().notesField().TextChange.raise(w.controls().notesField());
        }
        // As the window's deactivation does when the save panel comes up.
        if (c.notes == Notes::typedAndWrittenToTheOldPackage)
            w.documentNotesSave();
        const QString package = folder + QStringLiteral("/New.kx4");
        QDir().mkpath(folder);
        interaction().choose({package});
        ASSERT_TRUE(w.saving().performSave(c.saveAs));
        EXPECT_EQ(doc->file().nativePath(), package);
        EXPECT_TRUE(interaction().dialogs().isEmpty()) << interaction().dialogs().first().message.toStdString();
        const QString notes = package + QStringLiteral("/notes.rtf");
        EXPECT_TRUE(QFileInfo::exists(notes));
        const QString text =
            QFileInfo::exists(notes) ? kxtest::runProgram("unrtf", {"--text", notes}).outText() : QString();
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << text.toStdString();
        if (c.notes != Notes::neverShown) {
            EXPECT_EQ(w.notes().status(), 3);
        }
        closeWindow();
    }
}

// Every item of a package as "path": bytes (a folder: "<folder>"), the
// settings file left out.
QMap<QString, QByteArray> packageItems(const QString& package)
{
    QMap<QString, QByteArray> items;
    QDirIterator it(package, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(package).relativeFilePath(path);
        if (relative == QLatin1String("mainData.plist"))
            continue;
        QFile file(path);
        items.insert(relative, it.fileInfo().isDir() ? QByteArray("<folder>")
                                                     : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>")));
    }
    return items;
}

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A help manifest that was edited: the save writes it to its file.
class EditedManifest : public DocumentHelpManifest {
public:
    explicit EditedManifest(const QString& path) : m_file(path) {}
    kx::FileItem file() const override { return m_file; }
    void setFile(const kx::FileItem& file) override { m_file = file; }
    bool changed() const override { return true; }
    bool save(QString&) override
    {
        QFile out(m_file.nativePath());
        return out.open(QIODevice::WriteOnly) && out.write("edited manifest") > 0;
    }

private:
    kx::FileItem m_file;
};

// A package holds more than its settings: the files of bundle items, the
// profiles, additional packing files, the help manifest, the credits. A
// package at another place gets them all, the old one keeps them, and the
// settings written are the document's.
TEST_F(SavingTest, ThePackagesOtherItemsGoAlongToAnotherPlace)
{
    enum class Target { elsewhere, existing, itself, insideTheOld };
    const struct {
        const char* name;
        Target target;
        bool saveAs;
        bool locked;
    } cases[] = {
        {"Save As to a new place", Target::elsewhere, true, false},
        {"Save As over another package", Target::existing, true, false},
        {"Save As onto its own package", Target::itself, true, false},
        {"Save As into a package inside the old one", Target::insideTheOld, true, false},
        {"a locked document saved elsewhere", Target::elsewhere, false, true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        const QString folder = sandboxPath(QStringLiteral("Items%1").arg(++number));
        const QString old = folder + QStringLiteral("/Old.kx4");
        std::shared_ptr<kestrixDocument> document = savedDocument(old);
        put(old + QStringLiteral("/AppIcon.icns"), "icon bytes");
        put(old + QStringLiteral("/Credits.rtf"), "{\\rtf1 credits}");
        put(old + QStringLiteral("/helpManifest.plist"), "manifest bytes");
        put(old + QStringLiteral("/notes.rtf"), "{\\rtf1 notes}");
        put(old + QStringLiteral("/profiles/Website.provisionprofile"), "profile bytes");
        put(old + QStringLiteral("/packingAdditionalItems/Read Me.txt"), "read me");
        put(old + QStringLiteral("/Help Pages/en/index.html"), "<html></html>");
        put(old + QStringLiteral("/.hidden"), "hidden");
        const QMap<QString, QByteArray> before = packageItems(old);
        document->helpManifest = std::make_shared<EditedManifest>(old + QStringLiteral("/helpManifest.plist"));
        document->UUID = QStringLiteral("the document's own");
        document->locked = c.locked;

        QString package = folder + QStringLiteral("/New.kx4");
        if (c.target == Target::existing) {
            put(package + QStringLiteral("/mainData.plist"), "another document's settings");
            put(package + QStringLiteral("/Credits.rtf"), "another document's credits");
        } else if (c.target == Target::itself) {
            package = old;
        } else if (c.target == Target::insideTheOld) {
            package = old + QStringLiteral("/Inner.kx4");
        }
        RecordingWindow& w = open(document);
        interaction().choose({package});
        ASSERT_TRUE(w.saving().performSave(c.saveAs));
        EXPECT_EQ(errorBoxes(), QStringList());
        EXPECT_EQ(doc->file().nativePath(), package);

        const QMap<QString, QByteArray> after = packageItems(package);
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString();
            if (it.key() != QLatin1String("helpManifest.plist")) {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        // The edited manifest is written where the document now lives.
        EXPECT_EQ(doc->helpManifest->file().nativePath(), package + QStringLiteral("/helpManifest.plist"));
        EXPECT_EQ(after.value(QStringLiteral("helpManifest.plist")), QByteArray("edited manifest"));
        if (c.target == Target::insideTheOld) {
            EXPECT_FALSE(after.contains(QStringLiteral("Inner.kx4"))) << "not copied into itself";
        } else if (c.target != Target::itself) {
            EXPECT_EQ(packageItems(old), before) << "the old package keeps its items as they were";
        }
        EXPECT_EQ(kxtest::plistlib::read(package + QStringLiteral("/mainData.plist")).toObject().value(QStringLiteral("UUID")).toString(),
                  QStringLiteral("the document's own"))
            << "the settings are the document's";
        closeWindow();
    }
}

// Items that cannot be copied stop the save with its box: no document at
// the new place that quietly lacks them.
TEST_F(SavingTest, ItemsThatCannotBeTakenAlongFailTheSave)
{
    const QString old = sandboxPath(QStringLiteral("Blocked/Old.kx4"));
    std::shared_ptr<kestrixDocument> document = savedDocument(old);
    put(old + QStringLiteral("/profiles/Website.provisionprofile"), "profile bytes");
    const QString package = sandboxPath(QStringLiteral("Blocked/New.kx4"));
    put(package + QStringLiteral("/profiles"), "a file where the folder goes");
    RecordingWindow& w = open(document);
    interaction().clear();
    interaction().choose({package});
    EXPECT_FALSE(w.saving().performSave(true));
    const QStringList boxes = errorBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Unable to save the file \"New.kx4\". | "))) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("Not a directory"))) << boxes.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/mainData.plist"))) << "no settings without their items";
    // Still the old package's: a plain Save writes there, beside its items.
    EXPECT_EQ(doc->file().nativePath(), old);
    interaction().clear();
    EXPECT_TRUE(w.saving().performSave(false));
    EXPECT_TRUE(interaction().questions().isEmpty()) << "no panel";
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/mainData.plist")));
}

// Notes the field could not read go to the new package as they are.
TEST_F(SavingTest, UnreadableNotesAreCopiedToTheNewPackage)
{
    auto document = savedDocument(sandboxPath(QStringLiteral("Unreadable/Old.kx4")));
    {
        QFile file(document->fileNotes().nativePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are no rich text notes");
    }
    RecordingWindow& w = open(document);
    w.controls().pageSelector().setListIndex(7);
    ASSERT_TRUE(w.notes().lockedAfterFailedRead());
    interaction().clear();
    const QString package = sandboxPath(QStringLiteral("Unreadable/New.kx4"));
    interaction().choose({package});
    ASSERT_TRUE(w.saving().performSave(true));
    QFile copied(package + QStringLiteral("/notes.rtf"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("these are no rich text notes"));
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

// At the package's own place the notes are written only when edited.
TEST_F(SavingTest, NotesAreRewrittenOnlyWhenEdited)
{
    RecordingWindow& w = open(savedDocument(sandboxPath(QStringLiteral("Own/Own.kx4"))));
    const QString notes = doc->fileNotes().nativePath();
    w.controls().pageSelector().setListIndex(7);
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_FALSE(QFileInfo::exists(notes)) << "shown, unchanged: nothing written";
    QTextCursor(w.controls().notesField().styledText()->document()).insertText(QStringLiteral("Edited"));
    w.controls().notesField().TextChange.raise(w.controls().notesField());
    ASSERT_TRUE(w.saving().performSave(false));
    EXPECT_TRUE(kxtest::runProgram("unrtf", {"--text", notes}).outText().contains(QStringLiteral("Edited")));
    EXPECT_EQ(w.notes().status(), 3);
}

TEST_F(SavingTest, AutosaveSavesOnlyAChangedDocumentWithAFileAndLogsEvenAFailure)
{
    struct Case {
        const char* name;
        bool saved;
        qint64 needsSaving;
        bool breakPackage;
        bool logged;
        int boxes;
    };
    const Case cases[] = {
        {"unchanged", true, 0, false, false, 0},
        {"changed", true, 1, false, true, 0},
        {"changed, the write fails", true, 1, true, true, 1},
        {"changed, never saved", false, 1, false, false, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        const QString package = sandboxPath(QStringLiteral("Auto/%1.kx4").arg(++number));
        RecordingWindow& w = open(c.saved ? savedDocument(package) : kestrixDocument::create());
        doc->setNeedsSaving(c.needsSaving);
        if (c.breakPackage) {
            // The package replaced by a plain file: the write cannot go in.
            QDir(package).removeRecursively();
            QFile file(package);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        w.saving().autoSave();
        EXPECT_EQ(w.progressPane().logAllData().contains(QStringLiteral("Autosave: ") + package), c.logged);
        EXPECT_EQ(w.progressPane().logAllData().contains(QStringLiteral("Autosave")), c.logged);
        EXPECT_EQ(int(interaction().dialogs().size()), c.boxes);
        EXPECT_EQ(panelsShown(), 0) << "autosave never asks where";
        EXPECT_EQ(doc->needsSaving(), c.logged && c.boxes == 0 ? 0 : c.needsSaving);
        closeWindow();
    }
}

TEST_F(SavingTest, ALockedDocumentIsNotAutosaved)
{
    RecordingWindow& w = open(savedDocument(sandboxPath(QStringLiteral("Auto/Locked.kx4"))));
    doc->locked = true;
    doc->markAsDirty(0);
    w.saving().autoSave();
    EXPECT_EQ(panelsShown(), 0);
    EXPECT_FALSE(w.progressPane().logAllData().contains(QStringLiteral("Autosave")));
    EXPECT_EQ(doc->needsSaving(), 1);
}

TEST_F(SavingTest, TheTitleFollowsThePackageAsTheFinderShowsIt)
{
    // Before macOS 11 the window draws its own title line.
    runningSystem("10.15");
    RecordingWindow& w = open();
    w.setTitle(QStringLiteral("Untitled 3"));
    w.updateWindowTitle();
    EXPECT_EQ(w.title(), QStringLiteral("Untitled 3")) << "no file: the title stays";

    const QString package = sandboxPath(QStringLiteral("Titles/Hidden.kx4"));
    doc = savedDocument(package);
    w.setDocument(doc);
    w.updateWindowTitle();
    EXPECT_EQ(w.title(), QStringLiteral("Hidden.kx4"));
    kxtest::setExtensionHidden(kx::FileItem(package), true);
    w.updateWindowTitle();
    EXPECT_EQ(w.title(), QStringLiteral("Hidden"));
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("documentWindow-saved"))));
}

} // namespace

// The "On Packing Completion" page: what its boxes and its path store, what a
// fill shows, the chooser and drops of scripts, collapsing and its picture;
// and with an archive job on a real zip, that a document's script runs only
// once the user has confirmed that very script.
#include "tests/app/progress/jobs/JobDoubles.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/pages/packing/cGroupPackingOnCompletion.h"
#include "app/progress/jobs/completionScriptConfirmation.h"
#include "app/progress/jobs/kxdProgressArchive.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>

namespace kxtest {
namespace {

using PackingCompletionPage = cGroupPackingOnCompletion;

// Each test works on a fresh document and page. The helpers report an absent key as an empty
// optional, because the page is expected to remove a key at its default and not to store a zero or
// an empty text, and the plain getters could not show that difference.
class PackingCompletionPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The dialogs are installed once the base fixture stands and removed before it is torn
        // down, so the order in TearDown is the reverse of this one.
        Tarnkit::installInteractionDialogs();
    }
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        PageTest::TearDown();
    }

    // A new clean document with these values (none: no key); a new page, filled.
    PackingCompletionPage* page(std::optional<quint64> options = std::nullopt, std::optional<QString> path = std::nullopt)
    {
        // The values are written in the preparing callback, before the page is filled, so the page
        // shows them and the document counts as clean. A value that is not given leaves its key
        // untouched, which is not the same as storing 0 or an empty text.
        return freshPage<PackingCompletionPage>([&](kestrixDocument& d) {
            if (options)
                d.submission()->setOptions(*options);
            if (path)
                d.submission()->setCompletionShellScriptPath(*path);
        });
    }
    std::optional<quint64> options() const
    {
        // The key is looked up first because the getter returns a plain number and cannot tell a
        // missing key from a stored one.
        if (!document->submission()->objectForKey(QStringLiteral("options")))
            return std::nullopt;
        return document->submission()->options();
    }
    std::optional<QString> scriptPath() const
    {
        if (!document->submission()->objectForKey(QStringLiteral("completionShellScriptPath")))
            return std::nullopt;
        return document->submission()->completionShellScriptPath();
    }
    // A script that writes the archive's path into `marker`.
    QString script(const QString& name, const QString& marker)
    {
        const QString path = m_sandbox.path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // printf '%s' writes the first argument with no newline after it, so ran() can compare the
        // marker's bytes with the archive's path exactly. The marker's path stands in single
        // quotes in the script and so must not contain one.
        file.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8());
        file.close();
        // setPermissions replaces the whole set, so reading and writing are named beside
        // executing. Tests that append to the script later still need the write bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Gives the stored confirmations as one text, to be searched for a digest. It is empty when
    // nothing has been stored under the key.
    QString confirmations() const
    {
        const auto stored = kx::ns::UserDefaults::standard().dictionaryForKey(completionScriptConfirmation::kDefaultsKey);
        return stored ? stored->description() : QString();
    }
};

TEST_F(PackingCompletionPageTest, EachControlStoresItsValueAndKeepsTheOtherBits)
{
    struct Case {
        const char* what;
        std::optional<quint64> before;
        const char* control; // "finder" and "run" are clicked once; "path" is typed
        const char* typed;
        std::optional<quint64> options; // none: the key is removed
        std::optional<QString> path;    // none: the key is removed
    };
    // Bit 1 is the reveal box as it stands, bit 2 is the run box inverted: set means the script
    // does not run. So with 4 | 8 | 16 | 2 = 30 the run box starts off, the click turns it on, bit
    // 2 goes and 28 is left. When the last bit goes, as from 2 alone, the key itself must go.
    const Case cases[] = {
        {"reveal on a new document", std::nullopt, "finder", "", 1, std::nullopt},
        {"reveal off keeps bit 2", 1 | 2, "finder", "", 2, std::nullopt},
        {"run off without a path sets bit 2", std::nullopt, "run", "", 2, std::nullopt},
        {"run on again removes the key", 2, "run", "", std::nullopt, std::nullopt},
        {"other pages' bits survive", 4 | 8 | 16 | 2, "run", "", 4 | 8 | 16, std::nullopt},
        {"reveal keeps the other pages' bits", 4 | 16, "finder", "", 1 | 4 | 16, std::nullopt},
        {"a path is stored untrimmed", std::nullopt, "path", " /x/done.sh ", std::nullopt, QStringLiteral(" /x/done.sh ")},
        {"only spaces remove the path", std::nullopt, "path", "   ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the typing cases start with a path. Without "/old.sh" the case of spaces alone
        // would pass even if nothing had been removed, since the key would have been absent from
        // the start.
        PackingCompletionPage* p = page(c.before, QByteArray(c.control) == "path" ? std::optional<QString>("/old.sh") : std::nullopt);
        const QByteArray control(c.control);
        // A click is the opposite of what the fill put into the box, so these cases rest on a
        // right fill as well: from 1 | 2 the reveal box shows on, is turned off, and 2 remains.
        if (control == "finder")
            p->showInFinder()->setValue(!p->showInFinder()->value());
        else if (control == "run")
            p->shellScriptRun()->setValue(!p->shellScriptRun()->value());
        else
            p->shellScriptPath()->TextField1()->setText(QString::fromUtf8(c.typed));
        // Both values are checked after every case, so a box that touched the path, or a path that
        // touched the options, would show here.
        EXPECT_EQ(options(), c.options);
        EXPECT_EQ(scriptPath(), c.path);
        EXPECT_NE(document->needsSaving(), 0);
    }
    EXPECT_TRUE(confirmations().isEmpty()) << "typing confirms nothing";
}

TEST_F(PackingCompletionPageTest, EveryKeystrokeWritesThePathAndRecordsUndo)
{
    PackingCompletionPage* p = page();
    // The size is taken after the page is made, so it is also the index of the first entry that
    // the typing adds, whatever was on the stack before.
    const std::size_t before = document->undoStack().size();
    p->shellScriptPath()->TextField1()->setText(QStringLiteral("/a"));
    p->shellScriptPath()->TextField1()->setText(QStringLiteral("/ab"));
    EXPECT_EQ(scriptPath(), "/ab");
    // Two changes of the text give two entries; they are not merged into one.
    ASSERT_EQ(document->undoStack().size(), before + 2);
    const auto& last = document->undoStack().back();
    EXPECT_EQ(last.propertyKey, "completionShellScriptPath");
    // The last entry holds the text before the second change, "/a", and not the state before the
    // typing began.
    const auto previous = kx::ns::refCast<kx::ns::String>(last.previousValue);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->value(), "/a");
    // An empty previous value is how the first entry records a missing key, which an empty string
    // would not express.
    EXPECT_FALSE(document->undoStack()[before].previousValue) << "the key was absent";
}

TEST_F(PackingCompletionPageTest, FillShowsTheStoredValues)
{
    struct Case {
        const char* what;
        std::optional<quint64> options;
        std::optional<QString> path;
        bool finder, run;
        const char* shown;
    };
    // With no options the run box is on, since bit 2 is clear; 1 | 2 turns reveal on and run off.
    // 4 | 8 holds neither bit, so the boxes look as on a new document. The path is shown with its
    // spaces, just as it is stored.
    const Case cases[] = {
        {"new document", std::nullopt, std::nullopt, false, true, ""},
        {"reveal, no script", 1 | 2, QStringLiteral("/x/done.sh"), true, false, "/x/done.sh"},
        {"other pages' bits only", 4 | 8, QStringLiteral(" spaced "), false, true, " spaced "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingCompletionPage* p = page(c.options, c.path);
        EXPECT_EQ(p->showInFinder()->value(), c.finder);
        EXPECT_EQ(p->shellScriptRun()->value(), c.run);
        EXPECT_EQ(p->shellScriptPath()->nativePath(), QString::fromUtf8(c.shown));
    }
}

TEST_F(PackingCompletionPageTest, OnlyShellScriptsAreTakenByDrop)
{
    const QString done = script("drops/done.sh", m_sandbox.path("marker"));
    QDir().mkpath(m_sandbox.path("drops/Folder"));
    // A folder shaped like an application bundle: its name has a suffix, but it is still a
    // directory and must not pass for a script.
    QDir().mkpath(m_sandbox.path("drops/Tool.app/Contents"));
    QFile text(m_sandbox.path("drops/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("notes\n");
    text.close();

    // A path is stored beforehand so that a wrongly accepted drop would show as a changed value.
    PackingCompletionPage* p = page(std::nullopt, QStringLiteral("/old.sh"));
    for (const char* name : {"drops/Folder", "drops/Tool.app", "drops/notes.txt"}) {
        SCOPED_TRACE(name);
        kx::ui::DragItem item;
        item.setFolderItem(kx::FileItem(m_sandbox.path(name)));
        EXPECT_FALSE(PackingCompletionPage::isShellScript(item));
        // The drag's entry gives the same false for these items as it does for a real script
        // below. What keeps them out is the drop itself, so the drop is sent regardless and the
        // path compared afterwards.
        EXPECT_FALSE(p->shellScriptPath_dragEnter(item, kx::ui::DragItem::ActionLink));
        p->shellScriptPath()->Event_DropObject(item, kx::ui::DragItem::ActionLink);
        EXPECT_EQ(scriptPath(), "/old.sh");
    }
    EXPECT_EQ(document->needsSaving(), 0);

    kx::ui::DragItem item;
    item.setFolderItem(kx::FileItem(done));
    EXPECT_FALSE(p->shellScriptPath_dragEnter(item, kx::ui::DragItem::ActionLink)) << "the ring still shows";
    // The drop goes in at the field and not at a handler of the page, so the connection between
    // the two is tested too.
    p->shellScriptPath()->Event_DropObject(item, kx::ui::DragItem::ActionLink);
    EXPECT_EQ(scriptPath(), done);
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_TRUE(completionScriptConfirmation::isConfirmed(done)) << "a drop is the user's own choice";
}

TEST_F(PackingCompletionPageTest, TheChooserIsASheetAndConfirmsTheChosenScript)
{
    const QString done = script("chosen/done.sh", m_sandbox.path("marker"));
    PackingCompletionPage* p = page();

    // A cancelled panel must leave the key absent, not store an empty path, and must not mark the
    // document as changed.
    interaction().cancelPanel();
    p->shellScriptPath()->PushButton1()->Push();
    EXPECT_EQ(scriptPath(), std::nullopt);
    EXPECT_EQ(document->needsSaving(), 0);

    interaction().choose({done});
    p->shellScriptPath()->PushButton1()->Push();
    const auto& asked = interaction().questions().last();
    EXPECT_EQ(asked.openPanel.message, "Select the Shell script to execute on packing completion");
    // The panel's parent is the window's own widget, which is what makes it a sheet.
    EXPECT_EQ(asked.parent, host->widget());
    EXPECT_EQ(scriptPath(), done);
    EXPECT_TRUE(completionScriptConfirmation::isConfirmed(done));
    // The choice must also reach the user defaults, as isConfirmed alone would not show where the
    // answer is kept.
    EXPECT_FALSE(confirmations().isEmpty());
}

TEST_F(PackingCompletionPageTest, CollapsingAndThePicture)
{
    PackingCompletionPage* p = page(1, QStringLiteral("/Users/me/Scripts/notify.sh"));
    EXPECT_EQ(p->identifier, "cGroupPackingOnCompletion");
    EXPECT_EQ(p->height(), 109);
    const QImage picture = screenshot(host->widget(), QStringLiteral("packing-on-completion"));
    EXPECT_TRUE(hasContent(picture));

    p->DisclosureTriangle1()->setValue(false);
    // The height is read only after the page has had time to move to it; 109 open and 44 closed
    // leave 65 points for the part that folds away.
    run(400);
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(p->completionGroup()->visible());
    p->DisclosureTriangle1()->setValue(true);
    run(400);
    EXPECT_EQ(p->height(), 109);
    // Folding is a matter of the view and must not count as a change to the document.
    EXPECT_EQ(document->needsSaving(), 0);
}

// The archive job's completion over a real zip, with the script that a
// document names.
class CompletionScriptRunTest : public PackingCompletionPageTest {
protected:
    // A failed ASSERT here is fatal, so the test's body does not run without its archive.
    void SetUp() override
    {
        PackingCompletionPageTest::SetUp();
        // A real zip made by bsdtar, the archive the script is handed.
        QDir().mkpath(m_sandbox.path("Out/Sample.app/Contents"));
        QFile info(m_sandbox.path("Out/Sample.app/Contents/Info.plist"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<plist version=\"1.0\"><dict/></plist>\n");
        info.close();
        // With -a bsdtar picks the format from the .zip suffix, and -C makes the stored names
        // begin at Sample.app instead of the sandbox's full path. The tool must be on the search
        // path.
        ASSERT_EQ(QProcess::execute("bsdtar", {"-a", "-cf", m_sandbox.path("Out/Sample.zip"), "-C",
                                               m_sandbox.path("Out"), "Sample.app"}),
                  0);
        marker = m_sandbox.path("marker");
    }
    // An archive job as the packing run makes it from the document.
    std::shared_ptr<kxdProgressArchive> archiveJob(const kestrixDocument& from)
    {
        // The options and the path are copied when the job is made, so a later change to the
        // document does not reach it. No sourceFile is set: jobs made here share no run unless the
        // test gives them the same one.
        auto job = std::make_shared<kxdProgressArchive>();
        job->identifier = QStringLiteral("Sample.zip");
        job->setRow(row);
        job->file = kx::FileItem(m_sandbox.path("Out/Sample.zip"));
        job->completionOptions = from.submission()->options();
        job->completionShellScriptPath = from.submission()->completionShellScriptPath();
        return job;
    }
    // The document, saved as a package and opened again, as one that came from elsewhere.
    std::shared_ptr<kestrixDocument> savedAndOpened(const std::shared_ptr<kestrixDocument>& made, const QString& name)
    {
        // The file is set first because save() writes to it. The result is a second object read
        // from disk, so it knows only what the package holds. It can be null after a failure, so
        // callers assert it.
        made->setFile(kx::FileItem(m_sandbox.path(name)));
        QString error;
        EXPECT_TRUE(made->save(error)) << error.toStdString();
        auto opened = kestrixDocument::createWithFile(kx::FileItem(m_sandbox.path(name)), error);
        EXPECT_TRUE(opened) << error.toStdString();
        return opened;
    }
    // Tells whether the script ran with the right argument, and uses the marker up: the file is
    // deleted after reading, even when its content was wrong. Each true therefore stands for a run
    // since the last call, and a later check that no marker exists stays meaningful.
    bool ran()
    {
        QFile file(marker);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const bool right = file.readAll() == m_sandbox.path("Out/Sample.zip").toUtf8();
        file.close();
        QFile::remove(marker);
        return right;
    }
    QStringList log() const { return logTexts(*row->host->m_log); }
    // The count covers the whole test and is not reset between jobs, so an unchanged number means
    // that no further question came.
    int questionsAsked() { return int(interaction().dialogs().size()); }

    // One row serves every job of a test, so the log lines of all of them gather in the same
    // place.
    std::shared_ptr<RowDouble> row = std::make_shared<RowDouble>();
    QString marker;
};

TEST_F(CompletionScriptRunTest, ADocumentsScriptRunsOnlyOnceConfirmed)
{
    const QString done = script("Scripts/done.sh", marker);
    auto made = kestrixDocument::create();
    made->submission()->setCompletionShellScriptPath(done);
    const auto opened = savedAndOpened(made, QStringLiteral("Elsewhere.kestrix"));
    ASSERT_TRUE(opened);

    // "Don't Run": nothing runs, one line says so.
    interaction().pressCaption("Don't Run");
    // The log is shared by the jobs, so its length is noted and only the lines added after it are
    // compared.
    const int before = int(log().size());
    archiveJob(*opened)->runCompletion();
    ASSERT_EQ(questionsAsked(), 1);
    const kx::MessageDialog& asked = interaction().dialogs().last();
    // Not running is the action button and running the alternate one, so the plain answer to the
    // question is the one that runs nothing.
    EXPECT_EQ(asked.actionButton.caption, "Don't Run");
    EXPECT_EQ(asked.alternateButton.caption, "Run");
    EXPECT_TRUE(asked.explanation.contains(done));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(log().mid(before), QStringList{"Shell Script not run, it was not confirmed: " + done});

    // "Run": it runs, and the confirmation is the user's, not the document's.
    interaction().pressCaption("Run");
    archiveJob(*opened)->runCompletion();
    // The second job asks again: a refusal is not kept for later runs, while a confirmation is.
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_TRUE(ran());
    EXPECT_TRUE(completionScriptConfirmation::isConfirmed(done));
    const QString digest = completionScriptConfirmation::digest(done);
    EXPECT_TRUE(confirmations().contains(digest));
    QString error;
    ASSERT_TRUE(opened->save(error)) << error.toStdString();
    QFile settings(m_sandbox.path("Elsewhere.kestrix/mainData.plist"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    // Finding the path shows that the settings are readable as text in these bytes; without it the
    // two searches below, which must find nothing, would prove little.
    EXPECT_TRUE(saved.contains(done.toUtf8()));
    EXPECT_FALSE(saved.contains(digest.toUtf8()));
    EXPECT_FALSE(saved.contains(completionScriptConfirmation::kDefaultsKey.toUtf8()));

    // A second archive runs it unasked.
    archiveJob(*opened)->runCompletion();
    // The count stays at 2, and the marker was removed by the earlier ran(), so the one found next
    // comes from this job.
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_TRUE(ran());

    // Edited since: asked again.
    QFile edited(done);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    // The path stays the same and only the content grows, so the earlier confirmation must be
    // bound to the content and not to the name.
    edited.write("echo more\n");
    edited.close();
    interaction().pressCaption("Don't Run");
    archiveJob(*opened)->runCompletion();
    EXPECT_EQ(questionsAsked(), 3);
    EXPECT_FALSE(QFile::exists(marker));
}

// The archives of one run share the user's answer for the script as it is:
// "Don't Run" for the zip is the package's answer too. Another run, or the
// script edited within the run, asks again.
TEST_F(CompletionScriptRunTest, OneRunAsksOnceForAnUnchangedScript)
{
    const QString done = script("Scripts/done.sh", marker);
    auto made = kestrixDocument::create();
    made->submission()->setCompletionShellScriptPath(done);
    const auto opened = savedAndOpened(made, QStringLiteral("Elsewhere.kestrix"));
    ASSERT_TRUE(opened);
    // The shared sourceFile is what makes several jobs one run; each call makes a new one, and so
    // a new run.
    const auto runOf = [&](int archives) {
        auto wrap = std::make_shared<kxdProgressItem>();
        QList<std::shared_ptr<kxdProgressArchive>> ofRun;
        for (int i = 0; i < archives; ++i) {
            ofRun.append(archiveJob(*opened));
            ofRun.last()->sourceFile = wrap;
        }
        return ofRun;
    };

    interaction().pressCaption("Don't Run");
    const auto first = runOf(3);
    for (const auto& archive : first)
        archive->runCompletion();
    // One scripted answer serves three archives. The refusal is shared, but each archive still
    // writes its own log line, hence three of them below.
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(log().filter("Shell Script not run, it was not confirmed").size(), 3);

    interaction().pressCaption("Don't Run");
    const auto second = runOf(2);
    second.first()->runCompletion();
    EXPECT_EQ(questionsAsked(), 2) << "a new run asks again";
    QFile edited(done);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    // The added line prints to standard output and not to the marker, so ran() still finds the
    // archive's path alone.
    edited.write("echo more\n");
    edited.close();
    interaction().pressCaption("Run");
    // This job belongs to the run that was just refused. A refusal remembered for the run without
    // regard to the content would keep it silent here, and the new answer would never be asked
    // for.
    second.last()->runCompletion();
    EXPECT_EQ(questionsAsked(), 3) << "the script changed within the run";
    EXPECT_TRUE(ran());
}

TEST_F(CompletionScriptRunTest, AScriptChosenOnThePageRunsUnasked)
{
    const QString done = script("Scripts/chosen.sh", marker);
    PackingCompletionPage* p = page();
    interaction().choose({done});
    p->shellScriptPath()->PushButton1()->Push();
    archiveJob(*document)->runCompletion();
    // The open panel is not among the dialogs counted here, so 0 means that the choice itself was
    // enough and no confirmation followed.
    EXPECT_EQ(questionsAsked(), 0);
    EXPECT_TRUE(ran());

    // The same path typed into another document of this user is the same
    // confirmed script; "Run Script" cleared runs nothing and asks nothing.
    p = page(2, done);
    // The script is already confirmed, so the absence of a question says little by itself. The
    // missing marker shows that bit 2 keeps even a confirmed script from running.
    archiveJob(*document)->runCompletion();
    EXPECT_EQ(questionsAsked(), 0);
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
} // namespace kxtest

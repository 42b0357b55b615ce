// The source application and dropped files: the tie of a bundle identifier
// to a document (one table of the tie's states and the user's answers), the
// Last-Sources link (made, left alone, removed, never outside its folder),
// what a single executable switches on, and what a dropped file does by the
// window's mode and the file's kind, the start view turning into an editor
// or an uploader included.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"

#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/kit/DocumentShellServices.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/submission/manual/manuallyAddArchive.h"
#include "app/submission/start/splashScreen.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/NativeToolbar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;
using kxtest::RecordingWindow;


// The page builder with the General page's builds counted.
class CountingBuilder : public documentPageBuilder {
public:
    using documentPageBuilder::documentPageBuilder;
    // Public, since the test reads it through a reference it keeps after the window has taken over
    // the builder.
    int generalBuilds = 0;
    void buildPage(std::int64_t page) override
    {
        // Other pages are not counted, but each call goes on to the real builder, so the window
        // gets its controls as usual.
        if (page == std::int64_t(documentPageHost::General))
            ++generalBuilds;
        documentPageBuilder::buildPage(page);
    }
};

// Fixture for source applications and drops. The shell services are replaced by lambdas that note
// each request in ties, opened and aliasOnlyAsked, and answer from tiedTo, tieWorks and
// previousGeneration, which a test sets beforehand.
class SourceAndDropsTest : public DocumentWindowTest {
protected:
    // Runs once per suite, and again for a suite derived from this class, which makes its own
    // samples after the earlier ones were removed.
    static void SetUpTestSuite()
    {
        SampleApps::make();
        // QFile::copy does not replace an existing file, so this relies on a freshly made folder.
        QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")), SampleApps::folder()->filePath(QStringLiteral("tool")));
        // The copy is made readable and executable for its owner whatever the mode of the fixture
        // file, as a program has to be.
        QFile(SampleApps::folder()->filePath(QStringLiteral("tool"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    static void TearDownTestSuite()
    {
        SampleApps::remove();
    }
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        data = QDir::home().filePath(QStringLiteral("Data"));
        QDir().mkpath(data + QStringLiteral("/Documents"));
        // The services are one shared instance and the lambdas hold this fixture's pointer, so
        // they must not outlive the test. TearDown resets them for that reason.
        DocumentShellServices& shell = DocumentShellServices::instance();
        shell.dataLastSourcesFolder = [this] { return kx::FileItem(data + QStringLiteral("/Last-Sources")); };
        // Looks at neither the application nor the error. tiedTo is read at the moment of the
        // call, so a test may still change it after the window has opened, and an empty item
        // stands for no document found.
        shell.documentForApplication = [this](DocumentSourceApplication&, QString&, bool aliasOnly) {
            aliasOnlyAsked << aliasOnly;
            return tiedTo;
        };
        shell.setDocumentForIdentifier = [this](const kx::FileItem& document, const QString& identifier, QString& error) {
            ties << document.name() + QStringLiteral(" <- ") + identifier;
            // The error text is set on success as well. The returned value alone decides whether
            // the tie counts as failed.
            error = QStringLiteral("The alias could not be written.");
            return tieWorks;
        };
        shell.openDocument = [this](const kx::FileItem& file) { opened << file.name(); };
        shell.newDocument = [this] { opened << QStringLiteral("new"); };
        // Maps a name to a package in Documents: "Sample" becomes Documents/Sample.kx4 below the
        // data folder. It creates nothing.
        shell.documentForApplicationName = [this](const QString& name) {
            return kx::FileItem(data + QStringLiteral("/Documents/") + name + QStringLiteral(".kx4"));
        };
        shell.kestrix3Datafile = [this](const QString&, QString&) { return previousGeneration; };
    }
    void TearDown() override
    {
        // The services go back first, so nothing the base class does while tearing down can reach
        // the lambdas of this fixture.
        DocumentShellServices::reset();
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        // The drag's source is global as well. Left set, it would make the next test's drags look
        // like drags out of a document window.
        Tarnkit::dragHelper = kx::Variant();
        DocumentWindowTest::TearDown();
    }

    std::shared_ptr<TWSourceApplication> application(const QString& name = QStringLiteral("Sample.app"))
    {
        QString error;
        auto app = TWSourceApplication::createWithPath(SampleApps::folder()->filePath(name), error);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. On failure the caller gets a null pointer.
        EXPECT_TRUE(app) << error.toStdString();
        return app;
    }
    // A document saved once into a package of the home folder.
    std::shared_ptr<kestrixDocument> packaged(const QString& name = QStringLiteral("Mine"))
    {
        auto document = kestrixDocument::create();
        const QString package = QDir::home().filePath(name + QStringLiteral(".kx4"));
        QDir().mkpath(package);
        // The folder exists before the document is pointed at it and saved. A second call with the
        // same name saves a new document into the same package, which is what the loops over the
        // cases do.
        document->setFile(kx::FileItem(package));
        QString error;
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        return document;
    }
    QString linkOf(const std::shared_ptr<kestrixDocument>& document) const
    {
        // The link is named by the document's UUID alone, so a document has one link whatever
        // application it points to.
        return data + QStringLiteral("/Last-Sources/") + document->UUID;
    }
    static ino_t inodeOf(const QString& path)
    {
        struct stat status {};
        // lstat looks at the link itself and not at its target, so the number changes when the
        // link is replaced, even by one with the same target. 0 means there is nothing at the
        // path.
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }
    // A file of the home folder for a drop; archives are real ones.
    QString dropFile(const QString& name)
    {
        const QString path = QDir::home().filePath(QStringLiteral("drops/") + name);
        // Creates the folder above the file first, since neither the copies nor the archiver would
        // make it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (name.endsWith(QStringLiteral(".zip"))) {
            // With -a the archiver picks the format by the file name's suffix, which gives a real
            // zip holding the sample executable.
            EXPECT_EQ(kxtest::runProgram("bsdtar", {"-a", "-cf", path, "-C", SampleApps::folder()->path(), "tool"}).exitCode, 0);
        } else if (name.endsWith(QStringLiteral("/"))) {
            QDir().mkpath(path);
        } else if (name.endsWith(QStringLiteral(".app"))) {
            // cp -a keeps the bundle's symbolic links and modes, which a plain copy of the files
            // would lose.
            kxtest::runProgram("cp", {"-a", SampleApps::folder()->filePath(QStringLiteral("Sample.app")), path});
        } else if (name == QStringLiteral("tool")) {
            QFile::copy(SampleApps::folder()->filePath(QStringLiteral("tool")), path);
        } else if (name.endsWith(QStringLiteral(".kx4"))) {
            QDir().mkpath(path);
        } else {
            // Everything else, .pkg, .dmg and .txt included, is one line of text, so the tests
            // that use these files depend on the suffix and not on the content.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("content\n");
        }
        return path;
    }
    // Closes each sheet the drop shows and notes the file it showed.
    void closeSheets(QStringList& shown, int count)
    {
        // Registers one callback for each expected sheet, before the drop shows the first. The
        // list is held by reference and must live until the last sheet has closed.
        for (int i = 0; i < count; ++i)
            interaction().whenModal([this, &shown](QWidget* widget) {
                // The modal widget does not say which window it belongs to, so the open windows
                // are searched for the archive sheet that owns it. The file name is noted before
                // Close(), and its place in the list shows the order of the sheets.
                for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
                    if (auto* sheet = dynamic_cast<manuallyAddArchive*>(window); sheet && sheet->widget() == widget) {
                        shown << sheet->file().name();
                        screenshot(widget, QStringLiteral("archive-sheet"));
                        sheet->Close();
                    }
            });
    }

    QString data;
    // Empty means that no document is tied to the application, which is the state every test
    // starts in.
    kx::FileItem tiedTo;
    bool tieWorks = true;
    kx::FileItem previousGeneration;
    QStringList ties, opened;
    // One entry per lookup, true when only the alias was to be followed and false when a document
    // of the same name would do as well.
    QList<bool> aliasOnlyAsked;
};

// ---- the tie of the bundle identifier ----

TEST_F(SourceAndDropsTest, TheTieIsCheckedAndTheUserAskedOnlyWhenItNamesAnotherDocument)
{
    // What the alias leads to: nothing, an item that no longer exists, the window's own document,
    // or another one.
    enum tie { none, gone, self, other };
    // Being tied and having a source are separate results. With an alias to this document the
    // source is set although no new tie is written, while Original and Cancel end the operation
    // with neither.
    const struct {
        const char* name;
        tie state;
        const char* answer; // caption pressed, empty: no question expected
        bool option;
        bool tied, sourceSet, openedOther, revealed;
    } cases[] = {
        {"no alias: tied silently", none, "", false, true, true, false, false},
        {"an alias to a missing item: tied silently", gone, "", false, true, true, false, false},
        {"already this document: nothing to do", self, "", false, false, true, false, false},
        {"another document, This document", other, "This document", false, true, true, false, false},
        {"another document, Original document", other, "Original document", false, false, false, true, false},
        {"another document, Original with Option reveals", other, "Original document", true, false, false, false, true},
        {"another document, Cancel", other, "Cancel", false, false, false, false, false},
    };
    // Records what is asked of the workspace, so that a reveal can be counted and its path
    // compared.
    kxtest::WorkspaceRecord record(m_sandbox);
    const auto otherDocument = packaged(QStringLiteral("Original"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ties.clear();
        opened.clear();
        // Dialogs pile up over the loop, so each case compares the difference and not the total.
        // The reveals are counted in the same way.
        const int dialogsBefore = int(interaction().dialogs().size());
        auto& w = open(packaged());
        // Makes the document unsaved, so that the 0 expected later proves a save took place during
        // the call.
        doc->markAsDirty(0);
        // Set after the window has opened, because the self case needs the document's own file.
        // The gone case names a package that is never created.
        tiedTo = c.state == none   ? kx::FileItem()
                 : c.state == gone ? kx::FileItem(QDir::home().filePath(QStringLiteral("Gone.kx4")))
                 : c.state == self ? doc->file()
                                   : otherDocument->file();
        // The answer is queued before the call, since the question appears and is answered inside
        // setSourceApp.
        if (*c.answer)
            interaction().pressCaption(QString::fromLatin1(c.answer));
        // Set in each case, also to false, so that the Option case does not affect the Cancel case
        // after it.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, c.option);
        const int revealsBefore = int(record.actions().size());

        w.setSourceApp(application(), true, true);

        EXPECT_EQ(doc->needsSaving(), 0) << "saved first, whatever the answer";
        EXPECT_EQ(aliasOnlyAsked.last(), true);
        EXPECT_EQ(int(interaction().dialogs().size()) - dialogsBefore, *c.answer ? 1 : 0);
        EXPECT_EQ(ties, c.tied ? QStringList{QStringLiteral("Mine.kx4 <- com.example.sample")} : QStringList{});
        EXPECT_EQ(doc->sourceApp != nullptr, c.sourceSet);
        EXPECT_EQ(QFileInfo(linkOf(doc)).isSymLink(), c.sourceSet) << "an ended operation leaves the link alone";
        // The shell is given the application's file, not the tied document, so the recorded name
        // is Sample.app. It is left to the shell to find the document again.
        EXPECT_EQ(opened, c.openedOther ? QStringList{QStringLiteral("Sample.app")} : QStringList{});
        EXPECT_EQ(int(record.actions().size()) - revealsBefore, c.revealed ? 1 : 0);
        if (c.state == other) {
            const kx::MessageDialog& asked = interaction().dialogs().last();
            EXPECT_EQ(asked.message,
                      QStringLiteral("The app \"Sample\" is linked to a different document called \"")
                          + otherDocument->file().displayName() + QStringLiteral("\"."));
            EXPECT_EQ(asked.explanation,
                      QStringLiteral("Would you like to open this app with This Document or the Original linked Document?\n\n"
                                     "Hold down option and click \"Original document\" to reveal it in the Finder."));
            // Original document is the action button and This document the alternate one, so the
            // choice that writes a new tie is not the default.
            EXPECT_EQ(asked.actionButton.caption, QStringLiteral("Original document"));
            EXPECT_EQ(asked.alternateButton.caption, QStringLiteral("This document"));
            EXPECT_TRUE(asked.alternateButton.visible && asked.cancelButton.visible);
        }
        // The reveal must show the other document's package and not the application that was given
        // to the window.
        if (c.revealed) {
            EXPECT_EQ(record.actions().last().arguments, QStringList{otherDocument->file().nativePath()});
        }
        closeWindow();
    }
}

TEST_F(SourceAndDropsTest, AFailedTieIsReportedAndTheSourceSetAllTheSame)
{
    // tiedTo stays empty, so no question comes up and the tie is tried directly. The one dialog is
    // then the report of the failure.
    tieWorks = false;
    auto& w = open(packaged());
    w.setSourceApp(application(), true, false);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to link Sample with the document \"Mine.kx4\"."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(QStringLiteral("The alias could not be written.")));
    EXPECT_TRUE(doc->sourceApp);
}

// ---- the Last-Sources link, the header, the inventory and the announcement ----

TEST_F(SourceAndDropsTest, TheLastSourceLinkFollowsTheSourceAndIsLeftAloneWhenUnchanged)
{
    // With false as the second argument the tie is not looked at, so this test covers just what
    // follows from setting a source.
    auto& w = open(packaged());
    const auto posted = recordPosted({QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet")});
    const auto app = application();

    w.setSourceApp(app, false, false);
    const QString link = linkOf(doc);
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), app->file().nativePath());
    // A link deleted and made again would show the same target, so the comparison below needs the
    // inode and not the path.
    const ino_t first = inodeOf(link);
    EXPECT_TRUE(w.controls().showSourceAppInFinder().visible());
    EXPECT_EQ(doc->sourceApp, app);
    EXPECT_TRUE(w.controls().halvaneLight1().isRunning()) << "a read started";
    EXPECT_TRUE(posted->seen.isEmpty()) << "announced later, by the bus";
    run(20);
    EXPECT_EQ(posted->seen.size(), 1);

    w.setSourceApp(app, false, false);
    EXPECT_EQ(inodeOf(link), first) << "the same source: neither deleted nor made again";
    run(20);
    EXPECT_EQ(posted->seen.size(), 2) << "announced at every call";

    w.setSourceApp(nullptr, false, false);
    // Both checks are needed: exists() follows the link and is false for a dangling one, while
    // isSymLink() would still see it.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(w.controls().showSourceAppInFinder().visible());
    EXPECT_EQ(doc->sourceApp, nullptr);
    EXPECT_EQ(w.controls().halvaneLight1().database(), nullptr) << "reset, and no read started";
    run(20);
    // Still two, one for each call with an application.
    EXPECT_EQ(posted->seen.size(), 2) << "no source: nothing announced";
}

TEST_F(SourceAndDropsTest, AUUIDThatIsNoNameOfItsOwnPlacesNoLinkAnywhere)
{
    auto document = packaged();
    // Joined to the folder, this name would lead from Last-Sources/../Escaped to a link directly
    // in the data folder. That place and the folder itself are both checked.
    document->UUID = QStringLiteral("../Escaped");
    auto& w = open(document);
    w.setSourceApp(application(), false, false);
    EXPECT_FALSE(QFileInfo(data + QStringLiteral("/Escaped")).isSymLink());
    // QDir::System makes the listing include dangling links, which would otherwise stay out of
    // sight.
    EXPECT_EQ(QDir(data + QStringLiteral("/Last-Sources")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{});
    EXPECT_TRUE(w.progressPane().logAllData().contains(QStringLiteral("The document's UUID \"../Escaped\" cannot name a file")));
    EXPECT_TRUE(doc->sourceApp) << "the source is set all the same";
}

TEST_F(SourceAndDropsTest, ASingleExecutableSwitchesTheSingleFileOptionsOnOnce)
{
    // make() and not open(), because the counting builder has to be in place before the document
    // is set and the first pages are built.
    auto& w = make();
    auto made = std::make_unique<CountingBuilder>(w.pageStack());
    // The window takes ownership with the move, so the reference is taken before it. It is good
    // for as long as the window keeps this builder.
    CountingBuilder& counting = *made;
    w.pageStack().setBuilder(std::move(made));
    doc = packaged();
    w.setDocument(doc);
    w.Show();
    settle();
    // The options have to be off at the start, or the switch tested below would have nothing to
    // do.
    ASSERT_FALSE(doc->singleFileOptions()->shouldShow());
    // Opening the window may already have built the General page, so the counts are taken relative
    // to this value.
    const int before = counting.generalBuilds;

    w.setSourceApp(application(QStringLiteral("tool")), false, false);
    EXPECT_TRUE(doc->singleFileOptions()->shouldShow());
    EXPECT_EQ(counting.generalBuilds, before + 1);
    w.setSourceApp(application(QStringLiteral("tool")), false, false);
    EXPECT_EQ(counting.generalBuilds, before + 1) << "already shown, and no bundle identifier in the Info.plist settings";
    // Once the settings hold a bundle identifier, setting a source builds the General page again
    // even though the single file options are already on: the count goes from one to two above the
    // start.
    doc->infoPlist()->setTextRule(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.tool"));
    w.setSourceApp(application(), false, false);
    EXPECT_EQ(counting.generalBuilds, before + 2);
}

// ---- dropped files ----

TEST_F(SourceAndDropsTest, WhatADroppedFileDoesByModeAndKind)
{
    // Each kind has one outcome per mode. An application becomes the source in the editor but is
    // handed to the shell in an uploader, an archive gives a sheet in both, and anything else is
    // passed over.
    const struct {
        const char* file;
        std::int64_t mode;
        const char* outcome; // "source", "opened", "sheet" or "nothing"
    } cases[] = {
        {"Dropped.app", scriptEditorV4RG2::documentEditor, "source"},
        {"tool", scriptEditorV4RG2::documentEditor, "source"},
        {"Archive.zip", scriptEditorV4RG2::documentEditor, "sheet"},
        {"Installer.pkg", scriptEditorV4RG2::documentEditor, "sheet"},
        {"Image.dmg", scriptEditorV4RG2::documentEditor, "sheet"},
        {"Project.kx4", scriptEditorV4RG2::documentEditor, "nothing"},
        {"notes.txt", scriptEditorV4RG2::documentEditor, "nothing"},
        {"folder/", scriptEditorV4RG2::documentEditor, "nothing"},
        {"Dropped.app", scriptEditorV4RG2::uploadOnly, "opened"},
        {"tool", scriptEditorV4RG2::uploadOnly, "opened"},
        {"Archive.zip", scriptEditorV4RG2::uploadOnly, "sheet"},
        {"Project.kx4", scriptEditorV4RG2::uploadOnly, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " in mode " << c.mode);
        opened.clear();
        const int dialogsBefore = int(interaction().dialogs().size());
        auto& w = open(packaged());
        w.setMode(c.mode);
        const QString path = dropFile(QString::fromLatin1(c.file));
        QStringList sheets;
        const QString outcome = QString::fromLatin1(c.outcome);
        // A callback is registered only where a sheet is expected. The list therefore stays empty
        // in the other cases.
        if (outcome == QStringLiteral("sheet"))
            closeSheets(sheets, 1);

        w.handleDroppedFiles({kx::FileItem(path)});

        // All outcomes are checked in each case, so a file that sets the source and also opens a
        // document fails.
        EXPECT_EQ(doc->sourceApp != nullptr, outcome == QStringLiteral("source"));
        EXPECT_EQ(opened, outcome == QStringLiteral("opened") ? QStringList{kx::FileItem(path).name()} : QStringList{});
        EXPECT_EQ(sheets, outcome == QStringLiteral("sheet") ? QStringList{kx::FileItem(path).name()} : QStringList{});
        EXPECT_EQ(int(interaction().dialogs().size()), dialogsBefore) << "passed over without a message";
        // A window already in one of these modes keeps it. Turning into something else belongs to
        // the start view.
        EXPECT_EQ(w.mode(), c.mode);
        closeWindow();
    }
}

TEST_F(SourceAndDropsTest, AnApplicationThatCannotBeReadIsReportedAndTheNextFileStillHandled)
{
    auto& w = open(packaged());
    const QString broken = QDir::home().filePath(QStringLiteral("drops/Broken.app"));
    // An empty Contents folder has the shape of a bundle but nothing in it that could be read as
    // an application.
    QDir().mkpath(broken + QStringLiteral("/Contents"));
    w.handleDroppedFiles({kx::FileItem(broken), kx::FileItem(dropFile(QStringLiteral("Dropped.app")))});
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // Just the two ends of the message are compared. The word for the kind of item between them is
    // left open.
    EXPECT_TRUE(interaction().dialogs().first().message.startsWith(QStringLiteral("Unable to open the ")));
    EXPECT_TRUE(interaction().dialogs().first().message.endsWith(QStringLiteral(" \"") + kx::FileItem(broken).displayName()
                                                                 + QStringLiteral("\"")))
        << interaction().dialogs().first().message.toStdString();
    // The source can come only from the second file, so the failure of the first did not end the
    // handling of the list.
    EXPECT_TRUE(doc->sourceApp);
}

TEST_F(SourceAndDropsTest, OnlyBundlesLightTheHighlightAndNeverADragFromADocumentWindow)
{
    auto& w = open(packaged());
    w.recordDrops = true;
    const auto dragOf = [](const QString& path) {
        auto drag = std::make_shared<kx::ui::DragItem>();
        drag->setFolderItem(kx::FileItem(path));
        return drag;
    };
    const auto bundle = dragOf(dropFile(QStringLiteral("Dropped.app")));
    EXPECT_FALSE(w.Event_DragEnter(*bundle, 0));
    EXPECT_TRUE(w.controls().appInfo().dropHighlightRing());
    w.Event_DragExit(*bundle, 0);
    EXPECT_FALSE(w.controls().appInfo().dropHighlightRing());
    // No highlight does not mean refused: the archive dropped below is still handled, just without
    // the ring during the drag.
    for (const char* name : {"tool", "Archive.zip"}) {
        EXPECT_FALSE(w.Event_DragEnter(*dragOf(dropFile(QString::fromLatin1(name))), 0));
        EXPECT_FALSE(w.controls().appInfo().dropHighlightRing()) << name;
    }
    w.Event_DropObject(*dragOf(dropFile(QStringLiteral("Archive.zip"))), 0);
    run(20);
    EXPECT_EQ(w.dropped, QStringList{QStringLiteral("Archive.zip")}) << "a drop is handled after the drag";

    // A result file dragged out of another document window.
    auto other = std::make_shared<RecordingWindow>(jobs());
    // Marks the drag as coming out of another document window. The very bundle that lit the ring
    // above must now neither light it nor be handled when dropped.
    Tarnkit::dragHelper = kx::Variant::fromGuardedObject(other->guard());
    w.dropped.clear();
    EXPECT_FALSE(w.Event_DragEnter(*bundle, 0));
    EXPECT_FALSE(w.controls().appInfo().dropHighlightRing());
    w.Event_DropObject(*bundle, 0);
    run(20);
    EXPECT_TRUE(w.dropped.isEmpty());
    // Cleared before the other window goes out of scope, so the global does not keep a reference
    // to it.
    Tarnkit::dragHelper = kx::Variant();
}

// Runs the same services on a window that still shows the start view, where a drop decides what
// the window becomes.
class StartViewDropsTest : public SourceAndDropsTest {
protected:
    RecordingWindow& startView()
    {
        auto& w = make();
        doc = kestrixDocument::create();
        w.setDocument(doc);
        w.setTitle(QStringLiteral("Untitled"));
        // The start view is put on before Show(), so the window never appears as an editor first.
        w.splashScreenShow();
        w.Show();
        settle();
        return w;
    }
};

TEST_F(StartViewDropsTest, AnApplicationWithADocumentOpensItAndTheStartViewCloses)
{
    tiedTo = kx::FileItem(dropFile(QStringLiteral("Project.kx4")));
    auto& w = startView();
    EXPECT_EQ(doc->needsSaving(), 0) << "a start view's document is clean";
    // Marked as changed on purpose. A clean document would close silently anyway, so only this
    // shows that the start view goes without asking.
    doc->markAsDirty(0);
    w.handleDroppedFiles({kx::FileItem(dropFile(QStringLiteral("Dropped.app")))});
    // Exactly one lookup, and with false, unlike setSourceApp, which asks for the alias alone.
    EXPECT_EQ(aliasOnlyAsked, QList<bool>{false}) << "the alias first, then a document of the same name";
    EXPECT_EQ(opened, QStringList{QStringLiteral("Dropped.app")});
    run(1000);   // the closing fade
    EXPECT_TRUE(w.isClosed()) << "closed without a question";
    EXPECT_TRUE(interaction().questions().isEmpty());
    // The window has already closed, so the fixture's pointer to it is let go here.
    editor.reset();
}

TEST_F(StartViewDropsTest, AnApplicationWithoutADocumentGetsANewOneTiedAndSaved)
{
    // The path is set but nothing exists there. The import must fail, be reported once, and still
    // leave a complete new document behind.
    previousGeneration = kx::FileItem(QDir::home().filePath(QStringLiteral("Old data/com.example.sample.plist")));
    auto& w = startView();
    w.handleDroppedFiles({kx::FileItem(dropFile(QStringLiteral("Dropped.app")))});

    EXPECT_EQ(w.nwo, nullptr);
    EXPECT_EQ(w.mode(), scriptEditorV4RG2::documentEditor);
    EXPECT_TRUE(w.controls().sidebar().visible());
    EXPECT_TRUE(w.controls().PagePanel1().visible());
    EXPECT_EQ(w.controls().PagePanel1().value(), 0);
    ASSERT_TRUE(w.document());
    // doc still holds the start view's document, which makes the two comparable.
    EXPECT_NE(w.document(), doc) << "a new document";
    const kx::FileItem package = w.document()->file();
    // The place comes from documentForApplicationName with the application's name, here "Sample",
    // and not from the name of the dropped file, Dropped.app.
    EXPECT_EQ(package.nativePath(), data + QStringLiteral("/Documents/Sample.kx4"));
    EXPECT_TRUE(package.isFolder());
    EXPECT_TRUE(package.extensionHidden());
    EXPECT_EQ(w.document()->needsSaving(), 0) << "saved";
    EXPECT_EQ(ties, QStringList{QStringLiteral("Sample.kx4 <- com.example.sample")});
    EXPECT_TRUE(w.document()->sourceApp);
    EXPECT_EQ(w.title(), QStringLiteral("Sample"));
    ASSERT_EQ(interaction().dialogs().size(), 1) << "the failed import of the older data";
    EXPECT_EQ(interaction().dialogs().first().message,
              QStringLiteral("There was an error importing the data for \"com.example.sample.plist\"."));
    screenshot(w.widget(), QStringLiteral("document-window-new-document-from-drop"));
}

// The previous generation's data that a dropped application finds is kept
// only when the user agrees to what it brings; declined, or with nobody to
// ask, the new document starts from the defaults.
TEST_F(StartViewDropsTest, ImportedDataIsKeptOnlyWhenTheUserAgrees)
{
    const QString old = QDir::home().filePath(QStringLiteral("Old data/com.example.sample"));
    ASSERT_TRUE(QDir().mkpath(old));
    // The smallest older data that is enough here: a main file with a format number, and one
    // entitlement whose presence can be looked for afterwards.
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainDataFile.plist"), "{'versionNumber': {'format': 1}}"));
    ASSERT_TRUE(kxtest::plistlib::write(old + QStringLiteral("/mainApplication.entitlements"),
                                        "{'com.apple.security.cs.disable-library-validation': True}"));
    previousGeneration = kx::FileItem(old);
    const QString key = QStringLiteral("com.apple.security.cs.disable-library-validation");
    enum class Answer { NobodyToAsk, Declined, Agreed };
    for (const Answer answer : {Answer::NobodyToAsk, Answer::Declined, Answer::Agreed}) {
        SCOPED_TRACE(int(answer));
        QStringList asked;
        DocumentShellServices& shell = DocumentShellServices::instance();
        // A null function stands for nobody to ask and must act like a refusal. It also drops the
        // lambda of the turn before, which refers to that turn's locals.
        shell.confirmPreviousImport = nullptr;
        if (answer != Answer::NobodyToAsk)
            shell.confirmPreviousImport = [&](const kestrixDocument& document, const kx::FileItem& previous, const QString&) {
                asked << previous.nativePath();
                // The question comes when the import has already filled the document, so the user
                // can be shown what it brings. A refusal then has to take it out again, which the
                // last check of the loop covers.
                EXPECT_TRUE(document.entitlements()->nativeDictionary()->keys().contains(key)) << "shown before it is kept";
                return answer == Answer::Agreed;
            };
        // Removes the package of the turn before. Each answer has to start without a document of
        // that name, or an agreed import could be mistaken for the result of a later turn.
        QDir(data + QStringLiteral("/Documents/Sample.kx4")).removeRecursively();
        auto& w = startView();
        w.handleDroppedFiles({kx::FileItem(dropFile(QStringLiteral("Dropped.app")))});
        ASSERT_TRUE(w.document());
        EXPECT_EQ(asked, answer == Answer::NobodyToAsk ? QStringList() : QStringList{old});
        EXPECT_EQ(w.document()->entitlements()->nativeDictionary()->keys().contains(key), answer == Answer::Agreed);
    }
}

TEST_F(StartViewDropsTest, ArchivesTurnTheStartViewIntoAnUploaderWithOneSheetEach)
{
    // One system with window subtitles and one without, where the subtitle has to stay empty.
    for (const char* system : {"13.0", "10.15"}) {
        SCOPED_TRACE(system);
        runningSystem(system);
        auto& w = startView();
        kx::ui::NativeToolbar* native = w.controls().scriptEditorToolbar1().nativeToolbar();
        // Counted before the drop, which takes two items away. There may be no native toolbar at
        // all, and the count is then 0 and not compared.
        const int items = native ? native->count() : 0;
        QStringList sheets;
        // Both callbacks are in place before the drop, as the second sheet appears within the same
        // call once the first has closed.
        closeSheets(sheets, 2);

        w.handleDroppedFiles({kx::FileItem(dropFile(QStringLiteral("One.zip"))), kx::FileItem(dropFile(QStringLiteral("Two.dmg")))});

        EXPECT_EQ(sheets, (QStringList{QStringLiteral("One.zip"), QStringLiteral("Two.dmg")})) << "one after the other";
        EXPECT_EQ(w.mode(), scriptEditorV4RG2::uploadOnly);
        EXPECT_EQ(w.nwo, nullptr);
        EXPECT_EQ(w.title(), QStringLiteral("Kestrix Package Uploader"));
        EXPECT_EQ(w.subtitle(), QString::fromLatin1(system) == QStringLiteral("13.0")
                                    ? QStringLiteral("Drag DMGs, PKG and Zip files to upload them to Apple.")
                                    : QString());
        EXPECT_EQ(w.minimumWidth(), 578);
        EXPECT_EQ(w.controls().PagePanel1().value(), 2);
        // With the sidebar gone the page area and the band start at the left edge, and the page
        // area spans the whole window.
        EXPECT_EQ(w.controls().PagePanel1().left(), 0);
        EXPECT_EQ(w.controls().PagePanel1().width(), w.width());
        EXPECT_EQ(w.controls().partialToolbar().left(), 0);
        if (native) {
            // max keeps the expected count from going below 0 when the toolbar had fewer than two
            // items.
            EXPECT_EQ(native->count(), std::max(items - 2, 0)) << "the first two items gone";
        }
        if (QString::fromLatin1(system) == QStringLiteral("13.0"))
            screenshot(w.widget(), QStringLiteral("document-window-uploader"));
        closeWindow();
    }
}

} // namespace

// The start view: which dragged items the drop target takes and with which
// caption (applications, three archives, a clang-made executable without
// extension; documents, folders, text and non-file drags refused), the drop
// state and back, the painted cover, one post per drop in drag order, the
// open button and menu with their panels, activation with "Running", the
// three lists (recent documents, running bundles, managed documents), the
// search by rebuild and by typing, the column gaps and the pockets.
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"

#include "app/submission/start/splashScreen.h"
#include "app/submission/start/splashScreenIconButton.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"

#include "shared/kit/NotificationBus.h"

#include "platform/ui/appkit/NSDocumentController.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/windows/Window.h"
#include "platform/system/Workspace.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace {

// A window that hears the dropped-files post, as the document window does.
class ListeningWindow : public kx::ui::Window, public twNotificationListener {
public:
    // What one delivery brought: the notification's name and the plain names of its files, in the
    // order they arrived.
    struct Post {
        QString name;
        QStringList files;
    };
    QList<Post> posts;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        Post post{name, {}};
        // The value is read as an array of file items. Only the last part of each path is kept, so
        // expectations need not know the home folder.
        for (const kx::Variant& entry : value.toArray())
            post.files << entry.toFileItem().name();
        posts << post;
    }
};

// Shared ground for the tests below. A test first lays out files, projects or processes under the
// home folder, then calls show(), then drives the view by calling its handlers directly and reads
// the outcome from tiles(), opened and host->posts. Recent paths that the first list must show
// have to be set before show(), since the view fills its grid from them on opening.
class StartViewTest : public kxtest::ItemViewTest {
protected:
    void SetUp() override
    {
        ItemViewTest::SetUp();
        FileTypes1::start();
        home = QDir::homePath();
        QDir().mkpath(home + QStringLiteral("/Data/Documents"));
        DocumentShellServices& shell = DocumentShellServices::instance();
        // Both shell callbacks capture the fixture, so they must not outlive it; TearDown resets
        // them. Opened documents are recorded by name and nothing is really opened.
        shell.dataDocumentsFolder = [this] { return kx::FileItem(home + QStringLiteral("/Data/Documents")); };
        shell.openDocument = [this](const kx::FileItem& file) { opened << file.name(); };
        // The document controller is shared by the whole process, so paths left by an earlier test
        // would otherwise turn up on Recent here.
        kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({});
        // Only the bundles this test starts: any program of the machine's user
        // (Kestrix itself among them) may be running beside the suite.
        kx::system::workspace::setProcessSource([this] {
            // The list is built anew at each call, in start order. A bundle started after show()
            // is therefore seen at the next refresh, and the expected order of the Running tiles
            // rests on this order.
            QList<qint64> pids;
            for (const QProcess* process : running)
                pids << process->processId();
            return pids;
        });
    }
    void TearDown() override
    {
        // The source reads the process objects, so it has to go before the loop below deletes
        // them.
        kx::system::workspace::setProcessSource({});
        for (QProcess* process : running) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        // A test that opens a document has already closed the window, so closing is asked only of
        // one still open. It happens before the shell services are reset, while the callbacks the
        // view may use are still in place.
        if (host && host->isOpen())
            host->Close();
        host.reset();
        DocumentShellServices::reset();
        // This switch holds for the whole application and one test turns it on, so it is put back
        // for the tests that follow.
        Tarnkit::animationDisabledForApplication(false);
        ItemViewTest::TearDown();
    }

    // The view in a shown 800 × 550 window, as a new document window holds it.
    splashScreen& show()
    {
        // A further call in the same test, as in the loop over the open panels, drops the
        // fixture's hold on the previous window and starts with a fresh view. References taken
        // from an earlier call must not be used after it.
        host = std::make_shared<ListeningWindow>();
        host->setBounds(100, 100, 800, 550);
        auto made = std::make_unique<splashScreen>();
        made->setLocks(true, true, true, true);
        // The window takes ownership and hands back a plain pointer, so view is good only as long
        // as host holds the window.
        view = host->addControl(std::move(made));
        host->Show();
        run(50);
        return *view;
    }

    // Makes an item below "drops" and returns its path. A name ending in a slash becomes a folder:
    // "Folder/" gives a directory, "Tool.zip" a small file. The contents are the same filler by
    // default, so Tool.zip is no real archive and can be known only by its extension.
    QString file(const QString& name, const QByteArray& contents = "content\n")
    {
        const QString path = home + QStringLiteral("/drops/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (name.endsWith('/')) {
            QDir().mkpath(path);
        } else {
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(contents);
        }
        return path;
    }
    // The caller owns the result and keeps it for as long as the DragItem made from its raw
    // pointer is in use.
    static std::unique_ptr<QMimeData> urls(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& path : paths)
            list << QUrl::fromLocalFile(path);
        data->setUrls(list);
        return data;
    }
    // A project document is a directory here, and an empty one is enough for the lists. Calling
    // this again with the same name does no harm, since mkpath accepts a folder that exists.
    QString project(const QString& name)
    {
        const QString path = home + QStringLiteral("/Data/Documents/") + name;
        QDir().mkpath(path);
        return path;
    }
    // Names the tiles in grid order, with "-" before a hidden one. A search hides tiles and leaves
    // them in the grid, so "-Beta.kx4" means filtered out, while a missing name means the tile was
    // never made.
    QStringList tiles() const
    {
        QStringList names;
        TWGridView& grid = view->iconGrid();
        for (std::int64_t i = 0; i < grid.count; ++i) {
            // The cast is unchecked: it holds only while the grid contains nothing but these icon
            // buttons.
            auto* tile = static_cast<splashScreenIconButton*>(grid.item(i));
            names << (tile->visible() ? QString() : QStringLiteral("-")) + tile->file().name();
        }
        return names;
    }
    // A bundle around a copy of /bin/sleep, started; its Info.plist by plistlib.
    void runBundle(const QString& name, const QString& identifier, const QString& extraKeys = {},
                   kxtest::plistlib::Format format = kxtest::plistlib::Format::Xml)
    {
        // extraKeys is pasted into a Python dict literal straight after the identifier, so it must
        // begin with a comma: ", 'LSUIElement': True" gives {'CFBundleIdentifier':
        // 'com.example.agent', 'LSUIElement': True}. A failed ASSERT in here leaves only this
        // function, and the calling test goes on.
        const QString bundle = home + QStringLiteral("/Running/") + name + QStringLiteral(".app");
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        const QString executable = bundle + QStringLiteral("/Contents/MacOS/") + name;
        // QFile::copy does not overwrite, so a bundle name can be used only once while its folder
        // stands.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), executable));
        QFile(executable).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        // The property list is in place before the process starts, so a running bundle is never
        // met without its keys.
        ASSERT_TRUE(kxtest::plistlib::write(bundle + QStringLiteral("/Contents/Info.plist"),
                                            QStringLiteral("{'CFBundleIdentifier': %1%2}")
                                                .arg(kxtest::plistlib::pythonString(identifier), extraKeys),
                                            format));
        auto* process = new QProcess();
        // Sleeping for 60 seconds keeps the process alive well past the checks; TearDown kills it
        // rather than waiting.
        process->start(executable, {QStringLiteral("60")});
        ASSERT_TRUE(process->waitForStarted());
        // From here TearDown owns the process, and its id is reported to the view.
        running << process;
    }

    QString home;
    QStringList opened;
    std::shared_ptr<ListeningWindow> host;
    // Not owned; it belongs to the window in host.
    splashScreen* view = nullptr;
    QList<QProcess*> running;
};

// ---- the drop target ----

TEST_F(StartViewTest, DraggedItemsAreTakenByTheirTypeWithTheirCaption)
{
    kxtest::makeSampleApp(home + QStringLiteral("/drops/Sample.app"));
    const QString tool = home + QStringLiteral("/drops/tool");
    // The tool has no extension, so only its contents and its execute permission can tell that it
    // is a program.
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")), tool));
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const struct {
        QString path;
        const char* caption; // nullptr: refused
    } cases[] = {
        {home + QStringLiteral("/drops/Sample.app"), "Drop \"<name>\" here, to begin wrapping..."},
        {file(QStringLiteral("Tool.zip")), "Drop \"Tool.zip\" here, to submit it to Apple..."},
        {file(QStringLiteral("Tool.pkg")), "Drop \"Tool.pkg\" here, to submit it to Apple..."},
        {file(QStringLiteral("Tool.dmg")), "Drop \"Tool.dmg\" here, to submit it to Apple..."},
        {tool, "Drop console app \"tool\" here to begin wrapping..."},
        {file(QStringLiteral("Project.kx4/")), nullptr},
        {file(QStringLiteral("Folder/")), nullptr},
        {file(QStringLiteral("notes.txt")), nullptr},
    };
    splashScreen& v = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto data = urls({c.path});
        kx::ui::DragItem drag(data.get(), QPoint(400, 100));
        // The handler returns true to refuse a drag and false to take it.
        const bool refused = v.dragHandler_DragEnter(v.dragHandler(), drag, 0);
        EXPECT_EQ(refused, c.caption == nullptr);
        if (!c.caption) {
            EXPECT_FALSE(v.showDropCover) << "a refused drag changes nothing";
            EXPECT_EQ(v.Label1().text(), splashScreen::kDefaultDragCaption());
            continue;
        }
        EXPECT_TRUE(v.showDropCover);
        // Only the application's caption holds the placeholder, because its display name need not
        // be its file name. The other captions spell the name out, so there the replacement
        // changes nothing.
        EXPECT_EQ(v.Label1().text(), QString::fromUtf8(c.caption).replace(QStringLiteral("<name>"), kx::FileItem(c.path).displayName()));
        EXPECT_TRUE(v.Label1().bold());
        EXPECT_FALSE(v.gridSearchField().enabled());
        // Brings the view back to rest for the next case. Without it the folder case after "tool"
        // would find the tool's caption and the cover still showing, and its check that nothing
        // changed would fail.
        v.dragHandler_DragExit(v.dragHandler(), drag, 0);
    }
    // Text alone carries no file.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    kx::ui::DragItem textDrag(&text, QPoint(10, 10));
    EXPECT_TRUE(v.dragHandler_DragEnter(v.dragHandler(), textDrag, 0));
}

TEST_F(StartViewTest, ADragDimsTheGridAndItsLeavingBringsTheViewBackToRest)
{
    splashScreen& v = show();
    const auto data = urls({file(QStringLiteral("Tool.zip"))});
    kx::ui::DragItem drag(data.get(), QPoint(400, 100));
    ASSERT_FALSE(v.dragHandler_DragEnter(v.dragHandler(), drag, 0));
    // The sizes and opacities below are end values, so the animations are given time to finish
    // first.
    run(600);
    EXPECT_EQ(v.ImageWell1().width(), 256);
    // Still centred after growing: (800 - 256) / 2 = 272.
    EXPECT_EQ(v.ImageWell1().left(), (800 - 256) / 2);
    for (kx::ui::Control* dimmed : {static_cast<kx::ui::Control*>(&v.iconGrid()), static_cast<kx::ui::Control*>(&v.gridViewSelector()),
                                    static_cast<kx::ui::Control*>(&v.gridSearchField()), static_cast<kx::ui::Control*>(&v.openOther())})
        EXPECT_NEAR(Tarnkit::alphaValue(*dimmed), 0.05, 0.01) << dimmed->name().toStdString();
    EXPECT_NEAR(Tarnkit::alphaValue(v.dragHandler()), 1.0, 0.01);
    screenshot(host->widget(), QStringLiteral("start-view-dropping"));

    // The cover: nearly opaque highlight in the middle, mostly clear at the corners.
    QImage cover(800, 550, QImage::Format_ARGB32_Premultiplied);
    // Starting from a clear image means that the alpha values read below come from the handler's
    // painting alone.
    cover.fill(Qt::transparent);
    {
        // The inner scope ends the Graphics object before the pixels are read.
        kx::ui::Graphics g(&cover);
        v.dragHandler_Paint(v.dragHandler(), g);
    }
    const QColor centre = cover.pixelColor(cover.width() / 2, cover.height() / 2);
    const QColor corner = cover.pixelColor(2, 2);
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_LT(corner.alpha(), 120);

    v.dragHandler_DragExit(v.dragHandler(), drag, 0);
    run(600);
    EXPECT_FALSE(v.showDropCover);
    EXPECT_EQ(v.Label1().text(), QStringLiteral("Drag a macOS application\nhere to get started"));
    EXPECT_FALSE(v.Label1().bold());
    EXPECT_TRUE(v.gridSearchField().enabled());
    EXPECT_EQ(v.ImageWell1().width(), 128);
    EXPECT_NEAR(Tarnkit::alphaValue(v.openOther()), 1.0, 0.01);
    EXPECT_NEAR(Tarnkit::alphaValue(v.dragHandler()), 0.0, 0.01);
    EXPECT_TRUE(v.openOther().widget()->isVisible()) << "the faded-out target never hides the button";
}

TEST_F(StartViewTest, ADropPostsItsFilesOnceInDragOrderAndAnEmptyDropPostsNothing)
{
    splashScreen& v = show();
    // B, A, C is neither rising nor falling by name, so sorting anywhere on the way would show in
    // the posted list.
    const auto data = urls({file(QStringLiteral("B.zip")), file(QStringLiteral("A.dmg")), file(QStringLiteral("C.pkg"))});
    kx::ui::DragItem drag(data.get(), QPoint(400, 100));
    ASSERT_FALSE(v.dragHandler_DragEnter(v.dragHandler(), drag, 0));
    v.dragHandler_DropObject(v.dragHandler(), drag, 0);
    EXPECT_TRUE(host->posts.isEmpty()) << "delivered later, on the main thread";
    run(20);
    ASSERT_EQ(host->posts.size(), 1);
    EXPECT_EQ(host->posts[0].name, QStringLiteral("com.tarnwell.kestrix4RG3.handleDroppedFiles"));
    EXPECT_EQ(host->posts[0].files, (QStringList{"B.zip", "A.dmg", "C.pkg"}));
    EXPECT_TRUE(v.showDropCover) << "the window closes the view when it takes them";

    QMimeData text;
    text.setText(QStringLiteral("no file"));
    kx::ui::DragItem empty(&text, QPoint(10, 10));
    // No DragEnter comes before this drop, and the cover is still up from the first one. The drop
    // without files must therefore take it down itself, and the count of posts stays at one.
    v.dragHandler_DropObject(v.dragHandler(), empty, 0);
    run(20);
    EXPECT_EQ(host->posts.size(), 1);
    EXPECT_FALSE(v.showDropCover);
}

// ---- the open button and menu ----

TEST_F(StartViewTest, TheOpenPanelsOpenTheChosenFileAndCloseTheWindow)
{
    const QString chosen = project(QStringLiteral("Mine.kx4"));
    // choose also settles the outcome: a chosen file is opened and closes the window, while a
    // cancelled or unasked panel leaves it open with nothing opened. Row 3 differs from the others
    // in offering project documents alone and in starting in the documents folder.
    const struct {
        const char* name;
        int row; // -1: the button
        bool choose;
        bool asked;
        QStringList types;
        const char* prompt;
        bool inDocuments;
    } cases[] = {
        {"button, cancelled", -1, false, true, {"com.apple.application-bundle", "com.tarnwell.kestrix4.document"},
         splashScreen::kPromptOpen, false},
        {"button, chosen", -1, true, true, {"com.apple.application-bundle", "com.tarnwell.kestrix4.document"},
         splashScreen::kPromptOpen, false},
        {"row 0", 0, false, false, {}, "", false},
        {"row 2, chosen", 2, true, true, {"com.apple.application-bundle", "com.tarnwell.kestrix4.document"},
         splashScreen::kPromptOpen, false},
        {"row 3, chosen", 3, true, true, {"com.tarnwell.kestrix4.document"}, splashScreen::kPromptManaged, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records run on across the cases, so they are emptied before each one; otherwise the
        // count of questions below would grow with every panel.
        opened.clear();
        interaction().clear();
        splashScreen& v = show();
        // The answer has to be waiting before the action runs, because the action is what brings
        // up the panel.
        if (c.asked) {
            if (c.choose)
                interaction().choose({chosen});
            else
                interaction().cancelPanel();
        }
        if (c.row < 0) {
            v.openOther_Action(v.openOther());
        } else {
            // Choosing a row raises Change, by code as by the user; row 0 is already chosen.
            v.openOtherMenu().setSelectedRowIndex(c.row);
            if (c.row == 0)
                v.openOtherMenu_Change(v.openOtherMenu());
        }
        run(600);
        const auto& questions = interaction().questions();
        // Fatal on purpose: the lines below index the first question, which must exist.
        ASSERT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(questions[0].openPanel.allowedFileTypes, c.types);
            EXPECT_EQ(questions[0].openPanel.message, QString::fromUtf8(c.prompt));
            EXPECT_TRUE(questions[0].openPanel.prompt.isEmpty()) << "the button keeps its own caption";
            EXPECT_EQ(questions[0].openPanel.directory,
                      c.inDocuments ? home + QStringLiteral("/Data/Documents") : QString());
        }
        EXPECT_EQ(opened, c.choose ? QStringList{QStringLiteral("Mine.kx4")} : QStringList());
        EXPECT_EQ(host->isOpen(), !c.choose);
    }
}

// ---- the lists ----

TEST_F(StartViewTest, RecentListsOnlyExistingProjectDocumentsNewestFirst)
{
    const QString older = project(QStringLiteral("Older.kx4"));
    const QString newer = project(QStringLiteral("Newer.kx4"));
    // Explicit dates replace the moments of creation, which may lie too close together to give a
    // sure order.
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2024-01-01"), older}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2025-01-01"), newer}), 0);
    // Older comes first in the given list, so the expected order can come only from the dates. The
    // text file exists but is of the wrong type; Gone.kx4 has the right extension but does not
    // exist.
    kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths(
        {older, file(QStringLiteral("notes.txt")), home + QStringLiteral("/Gone.kx4"), newer});
    show();
    EXPECT_EQ(tiles(), (QStringList{"Newer.kx4", "Older.kx4"}));
    run(600);
    screenshot(host->widget(), QStringLiteral("start-view-at-rest"));
}

// Documents opened while the view stays open (File > Open, the Finder)
// are on Recent when the user comes back to its window; an unchanged list
// keeps the tiles it has.
TEST_F(StartViewTest, RecentIsCurrentWhenTheWindowIsActivatedAgain)
{
    auto* recent = kx::ui::appkit::NSDocumentController::shared();
    const QString first = project(QStringLiteral("First.kx4"));
    recent->setRecentDocumentPaths({first});
    splashScreen& v = show();
    ASSERT_EQ(tiles(), QStringList{QStringLiteral("First.kx4")});
    // The tile's address is kept, since equal names alone could not tell a kept tile from a
    // rebuilt one.
    const auto* kept = v.iconGrid().item(0);
    v.Event_Activate();
    EXPECT_EQ(v.iconGrid().item(0), kept) << "an unchanged list is not rebuilt";

    QStringList paths{first};
    QStringList expected{QStringLiteral("First.kx4")};
    for (int i = 1; i <= 6; ++i) {
        // Pads to two digits: "Doc 01.kx4" up to "Doc 06.kx4".
        const QString name = QStringLiteral("Doc %1.kx4").arg(i, 2, 10, QLatin1Char('0'));
        paths << project(name);
        expected << name;
    }
    // All of the same age: the list's own order stands.
    for (const QString& path : paths)
        ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2025-01-01"), path}), 0);
    recent->setRecentDocumentPaths(paths);
    v.Event_Activate();
    EXPECT_EQ(tiles(), expected);

    // Managed Docs is not read again on activation.
    v.gridViewSelector().setSelectedSegmentIndex(2);
    v.gridViewSelector_Action(v.gridViewSelector());
    const std::int64_t managed = v.iconGrid().count;
    project(QStringLiteral("Later.kx4"));
    v.Event_Activate();
    EXPECT_EQ(v.iconGrid().count, managed);
}

TEST_F(StartViewTest, ManagedDocsAreTheDocumentsFolderProjectsInNameOrder)
{
    // Made out of order and in mixed case: by code points the lower-case "beta" would come last,
    // after "Gamma".
    project(QStringLiteral("beta.kx4"));
    project(QStringLiteral("Alpha.kx4"));
    project(QStringLiteral("Gamma.kx4"));
    // Opening for writing creates an empty file, which the list must leave out although it lies in
    // the right folder.
    QFile(home + QStringLiteral("/Data/Documents/readme.txt")).open(QIODevice::WriteOnly);
    splashScreen& v = show();
    v.gridViewSelector().setSelectedSegmentIndex(2);
    v.gridViewSelector_Action(v.gridViewSelector());
    EXPECT_EQ(tiles(), (QStringList{"Alpha.kx4", "beta.kx4", "Gamma.kx4"}));
    v.gridViewSelector().setSelectedSegmentIndex(-1);
    // Called directly, as there is no segment left to press.
    v.updateItems();
    EXPECT_TRUE(tiles().isEmpty()) << "no segment, no tiles";
}

TEST_F(StartViewTest, ManagedDocsInAnEnglishLocaleAreInItsCollationOrder)
{
    // The language's collation, not the code points: letter case and accents
    // weigh after the letters, spaces and punctuation before them.
    const QLocale previous;
    // The default locale belongs to the whole process. It is put back right after the tiles are
    // read, before the comparison, so a mismatch cannot carry it into other tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char* name : {"beta.kx4", "Alpha.kx4", "alpha 2.kx4", "\u00c9mile.kx4", "Zed.kx4", "_under.kx4", "emu.kx4"})
        project(QString::fromUtf8(name));
    splashScreen& v = show();
    v.gridViewSelector().setSelectedSegmentIndex(2);
    v.gridViewSelector_Action(v.gridViewSelector());
    const QStringList shown = tiles();
    QLocale::setDefault(previous);
    // The accented name counts as "emile", and "emi" comes before "emu"; by code points it would
    // stand after "Zed.kx4". "alpha 2" precedes "Alpha." because the blank sorts before the point.
    EXPECT_EQ(shown, (QStringList{"_under.kx4", "alpha 2.kx4", "Alpha.kx4", "beta.kx4", "\u00c9mile.kx4", "emu.kx4", "Zed.kx4"}));
}

TEST_F(StartViewTest, RunningListsRegularBundlesAndLeavesOutAppleAdobeAndAgents)
{
    runBundle(QStringLiteral("Regular"), QStringLiteral("com.example.regular"));
    runBundle(QStringLiteral("Agent"), QStringLiteral("com.example.agent"), QStringLiteral(", 'LSUIElement': True"));
    runBundle(QStringLiteral("Daemon"), QStringLiteral("com.example.daemon"), QStringLiteral(", 'LSBackgroundOnly': True"));
    runBundle(QStringLiteral("System"), QStringLiteral("com.apple.system"));
    // The Apple prefix is compared with its letter case, so this identifier does not count as
    // Apple's and the bundle is listed.
    runBundle(QStringLiteral("Capital"), QStringLiteral("com.Apple.capital"));
    // Binary Info.plists are read as well; a garbled one gives no keys.
    const auto binary = kxtest::plistlib::Format::Binary;
    runBundle(QStringLiteral("Packed"), QStringLiteral("com.example.packed"), {}, binary);
    runBundle(QStringLiteral("PackedAgent"), QStringLiteral("com.example.packed-agent"), QStringLiteral(", 'LSUIElement': True"), binary);
    runBundle(QStringLiteral("PackedSystem"), QStringLiteral("com.apple.packed"), {}, binary);
    // If its keys could be read, the com.apple identifier would keep this bundle off the list. Its
    // tile appears only because the damage below leaves no identifier to go by.
    runBundle(QStringLiteral("Garbled"), QStringLiteral("com.apple.garbled"), {}, binary);
    {
        QFile garbled(home + QStringLiteral("/Running/Garbled.app/Contents/Info.plist"));
        ASSERT_TRUE(garbled.open(QIODevice::ReadWrite));
        QByteArray bytes = garbled.readAll();
        // A binary property list ends in a 32-byte trailer that locates everything else. Cutting
        // 40 bytes takes the trailer and 8 bytes before it.
        bytes.chop(40); // no trailer: nothing can be read
        bytes.append(QByteArray(32, '\xff'));
        // Reading left the position at the end, so it goes back to the start. The new contents are
        // 8 bytes shorter (40 cut, 32 added), and the resize removes the old bytes that would
        // remain behind them.
        garbled.seek(0);
        garbled.write(bytes);
        garbled.resize(bytes.size());
    }
    splashScreen& v = show();
    v.gridViewSelector().setSelectedSegmentIndex(1);
    v.gridViewSelector_Action(v.gridViewSelector());
    // In start order, not by name: Capital comes after Regular.
    EXPECT_EQ(tiles(), (QStringList{"Regular.app", "Capital.app", "Packed.app", "Garbled.app"}));

    // Activation refreshes the list only while "Running" is selected.
    runBundle(QStringLiteral("Later"), QStringLiteral("com.example.later"));
    v.Event_Activate();
    EXPECT_EQ(tiles(), (QStringList{"Regular.app", "Capital.app", "Packed.app", "Garbled.app", "Later.app"}));
    // Only the index changes here, without the action, so the grid still shows the five Running
    // tiles. The recent list was empty at show() and still is; activation finds it unchanged and
    // leaves those tiles alone.
    v.gridViewSelector().setSelectedSegmentIndex(0);
    v.Event_Activate();
    EXPECT_EQ(tiles().size(), 5) << "Recent is not rebuilt on activation";
}

TEST_F(StartViewTest, ARebuildMatchesFullNamesAndTypingMatchesCaptions)
{
    project(QStringLiteral("Alpha.kx4"));
    project(QStringLiteral("Beta.kx4"));
    project(QStringLiteral("Alpha Two.kx4"));
    splashScreen& v = show();
    // No action follows, so the grid gets its Managed Docs tiles from the first case's rebuild.
    // The typing cases only show or hide the tiles left by the case before them, which makes the
    // order of the table matter.
    v.gridViewSelector().setSelectedSegmentIndex(2);
    const struct {
        const char* name;
        const char* search;
        bool rebuild;
        QStringList expected;
    } cases[] = {
        {"rebuild, any case", "ALPHA", true, {"Alpha Two.kx4", "Alpha.kx4", "-Beta.kx4"}},
        {"rebuild matches the extension", "kx4", true, {"Alpha Two.kx4", "Alpha.kx4", "Beta.kx4"}},
        {"typing does not", "kx4", false, {"-Alpha Two.kx4", "-Alpha.kx4", "-Beta.kx4"}},
        {"typing blanks shows all", "  ", false, {"Alpha Two.kx4", "Alpha.kx4", "Beta.kx4"}},
        {"a rebuild takes blanks as they are", " ", true, {"Alpha Two.kx4", "-Alpha.kx4", "-Beta.kx4"}},
        {"typing keeps edge blanks", "a ", false, {"Alpha Two.kx4", "-Alpha.kx4", "-Beta.kx4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v.gridSearchField().stringValue(QString::fromUtf8(c.search));
        if (c.rebuild)
            v.updateItems();
        else
            v.gridSearchField_performSearch(v.gridSearchField());
        EXPECT_EQ(tiles(), c.expected);
    }
}

// Typing matches the whole caption, also the part an ellipsis hides.
TEST_F(StartViewTest, TypingMatchesTheWholeCaptionOfALongName)
{
    project(QStringLiteral("Averyveryverylongdocumentnamewithoutanyblanksendingintail.kx4"));
    project(QStringLiteral("Other.kx4"));
    splashScreen& v = show();
    v.gridViewSelector().setSelectedSegmentIndex(2);
    v.gridViewSelector_Action(v.gridViewSelector());
    // The search word is the very end of the caption, the part that is lost first when a long name
    // is shortened.
    v.gridSearchField().stringValue(QStringLiteral("intail"));
    v.gridSearchField_performSearch(v.gridSearchField());
    EXPECT_EQ(tiles(), (QStringList{"Averyveryverylongdocumentnamewithoutanyblanksendingintail.kx4", "-Other.kx4"}));
}

// ---- the grid's spacing and pockets ----

TEST_F(StartViewTest, ColumnGapsSpreadFullRowsAndFallBackToSixWithoutAnimations)
{
    // The number of tiles counts as well as the width: at 708 ten tiles fill five columns and
    // leave a third of a point between them, while a single tile uses one column and gets 283.
    const struct {
        double freeWidth;
        std::int64_t count;
        double gap;
    } cases[] = {
        {708, 10, 1.0 / 3}, // 5 columns
        {708, 1, 283},      // one tile: one column
        {100, 4, -1},       // under a column: one column, no room
        {139, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(splashScreen::columnGap(c.freeWidth, c.count), c.gap, 1e-9) << c.freeWidth << " " << c.count;

    splashScreen& v = show();
    // Animations are still on here, so the padding is worked out from the width; the same call
    // after the switch gives the fixed 6.
    v.iconGrid_updateLayout(v.iconGrid());
    EXPECT_NE(v.iconGrid().hPadding, 6);
    Tarnkit::animationDisabledForApplication(true);
    v.iconGrid_updateLayout(v.iconGrid());
    EXPECT_EQ(v.iconGrid().hPadding, 6);
    EXPECT_EQ(v.iconGrid().vPadding, 6);
    EXPECT_EQ(v.iconGrid().insets, (TWGridView::EdgeInsets{6, 6, 6, 6}));
}

TEST_F(StartViewTest, PocketsFollowTheScrollerAndTheSelectorIsWidenedOnTheRight)
{
    // Enough documents to overflow the 550-high window. Without a scroll range, top and end would
    // be the same position and the pockets could not be told apart.
    for (int i = 0; i < 30; ++i)
        project(QStringLiteral("Doc %1.kx4").arg(i, 2, 10, QLatin1Char('0')));
    splashScreen& v = show();
    v.gridViewSelector().setSelectedSegmentIndex(2);
    v.updateItems();
    run(50);
    NSScroller* scroller = v.iconGrid().vScrollbar();
    ASSERT_GT(scroller->maximum(), 0);
    scroller->setValue(0);
    // The handler is called by hand, so the check does not depend on when the scroller reports its
    // change.
    v.iconGrid_scrollChanged(v.iconGrid());
    EXPECT_FALSE(v.showTopPocket);
    EXPECT_TRUE(v.showBottomPocket);
    scroller->setValue(scroller->maximum());
    v.iconGrid_scrollChanged(v.iconGrid());
    EXPECT_TRUE(v.showTopPocket);
    EXPECT_FALSE(v.showBottomPocket) << "scrolled to its end";

    EXPECT_EQ(v.gridViewSelector().segmentWidth(0), 68);
    EXPECT_EQ(v.gridViewSelector().segmentWidth(1), 68);
    EXPECT_EQ(v.gridViewSelector().segmentWidth(2), 113);
}

TEST_F(StartViewTest, TheLayoutPassCentresByDroppingTheFraction)
{
    splashScreen& v = show();
    host->setBounds(100, 100, 719, 550);
    // Lets the resize settle first, so that no pending layout undoes the width set next.
    run(50);
    // One wider than the window: (719 - 720) / 2 = -0.5. Dropping the fraction gives 0, where
    // rounding down would give -1.
    v.iconGrid().setWidth(720);
    v.updateLayout(false);
    EXPECT_EQ(v.iconGrid().left(), 0) << "not -1";
    EXPECT_EQ(v.gridViewSelector().left(), 0);
    // The row is laid out from the grid's left edge, now 0: the button stands 12 after the
    // selector, and the search field ends at the grid's right edge, 720.
    EXPECT_EQ(v.openOther().left(), v.gridViewSelector().width() + 12);
    EXPECT_EQ(v.gridSearchField().left(), 720 - v.gridSearchField().width());
}

} // namespace

// The start view's tile: its caption and icon (a document's own icon file,
// through an alias too; a broken alias gives the workspace icon), the hover
// fade on the clock (slow with Option, at once without animations) and its
// glow, a click that opens the file and closes the window, the contextual
// menu by type, and the move to the Trash: cancelled, done (Last-Sources
// link, both aliases and the recent entry gone, two log lines, tile gone),
// failed (everything kept), and a UUID that would lead out of its folder.
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"

#include "app/submission/start/splashScreen.h"
#include "app/submission/start/splashScreenIconButton.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/RecentDocumentsStore.h"
#include "app/core/services/FileTypes1.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/kit/gui/WorkspaceIcons.h"
#include "platform/ui/art/IcnsReader.h"

#include "shared/document/kestrixDocument.h"

#include "platform/core/FileItem.h"
#include "platform/core/SystemLog.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/appkit/NSDocumentController.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>

#include <cerrno>

namespace {

// Base fixture for the tile tests. It points the process-wide shell services, log sink and recent
// list at members of the test object, so whatever SetUp hooks up must be unhooked in TearDown
// before the object goes away.
class StartTileTest : public kxtest::ItemViewTest {
protected:
    void SetUp() override
    {
        ItemViewTest::SetUp();
        FileTypes1::start();
        IcnsImageReader::registerReader();
        kx::system::installPlatformHooks();
        Tarnkit::installInteractionDialogs();
        home = QDir::homePath();
        data = home + QStringLiteral("/Data");
        for (const char* sub : {"/Documents", "/Aliases", "/Last-Sources"})
            QDir().mkpath(data + QString::fromLatin1(sub));
        // These lambdas capture this. They build their paths from data, which must be set first,
        // and they stay registered until TearDown calls DocumentShellServices::reset().
        DocumentShellServices& shell = DocumentShellServices::instance();
        shell.dataDocumentsFolder = [this] { return kx::FileItem(data + QStringLiteral("/Documents")); };
        shell.dataAliasesFolder = [this] { return kx::FileItem(data + QStringLiteral("/Aliases")); };
        shell.dataLastSourcesFolder = [this] { return kx::FileItem(data + QStringLiteral("/Last-Sources")); };
        shell.openDocument = [this](const kx::FileItem& file) { opened << file.name(); };
        // The recent list belongs to a shared controller, so it is emptied here to keep entries of
        // an earlier test out of this one.
        kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({});
        kx::SystemLog::setSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override
    {
        // The sink writes into logged and a fault hook can capture the test as well, so both are
        // taken off while the members they use still exist. Clearing the fault hook here also
        // covers a test that stopped at a failed ASSERT before clearing it itself.
        kx::SystemLog::setSink(nullptr);
        kx::FileItem::setFaultHook(nullptr);
        Tarnkit::removeInteractionDialogs();
        kx::ui::registerIcnsReader({});
        // A test may have closed the window already, as a click on a tile does, or may never have
        // called show(), so both cases are checked before Close().
        if (host && host->isOpen())
            host->Close();
        // The window owns the start view, so view must not be used after this line. It goes before
        // the shell services are reset and the base fixture is torn down.
        host.reset();
        DocumentShellServices::reset();
        // The animation switch applies to the whole application. The hover test ends with it on,
        // and without this line later tests would see no fades.
        Tarnkit::animationDisabledForApplication(false);
        ItemViewTest::TearDown();
    }

    // A saved project document in Documents with that UUID.
    QString document(const QString& name, const QString& uuid = {})
    {
        // A document is a folder: the path is made as a directory and the save then writes into
        // it.
        const QString path = data + QStringLiteral("/Documents/") + name;
        QDir().mkpath(path);
        auto made = kestrixDocument::create();
        // With no uuid given, the document keeps whatever UUID create() gave it. The trash tests
        // pass one because the Last-Sources link is found by that name.
        if (!uuid.isEmpty())
            made->UUID = uuid;
        made->setFile(kx::FileItem(path));
        QString error;
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(made->save(error)) << error.toStdString();
        return path;
    }
    // The start view on "Managed Docs", shown.
    splashScreen& show()
    {
        host = std::make_shared<kx::ui::Window>();
        host->setBounds(100, 100, 800, 550);
        auto made = std::make_unique<splashScreen>();
        // The segment is chosen before the view joins the window, so the first showing is already
        // on the documents list. Tests write their documents before calling show() for the same
        // reason.
        made->gridViewSelector().setSelectedSegmentIndex(2);
        // Ownership moves to the window; view is only a borrowed pointer that lives as long as
        // host.
        view = host->addControl(std::move(made));
        host->Show();
        run(50);
        return *view;
    }
    // Gives null past the end of the grid, so a test can assert on it. The cast is unchecked and
    // relies on the grid holding nothing but splashScreenIconButton items. After a tile has been
    // removed the indices shift, so fetch the tile again and don't keep the old pointer.
    splashScreenIconButton* tile(int index) const
    {
        return index < view->iconGrid().count ? static_cast<splashScreenIconButton*>(view->iconGrid().item(index)) : nullptr;
    }
    // Flattens a menu to "text|tag" strings so that a whole menu can be compared at once. A
    // separator with the text "-" and an empty tag comes out as "-|".
    static QStringList titles(const kx::ui::MenuItem& base)
    {
        QStringList list;
        for (int i = 0; i < base.Count(); ++i)
            list << base.Item(i)->Text() + QLatin1Char('|') + base.Item(i)->Tag().toString();
        return list;
    }
    // Writes a plain red icon file at path, by way of a PNG beside it: for "Main.icns" the picture
    // is first saved as "Main.icns.png". png2icns takes the output file first and the input after
    // it.
    static QImage redIcns(const QString& path)
    {
        // png2icns accepts only certain square sizes, and 128 is one of them.
        QImage red(128, 128, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        const QString png = path + QStringLiteral(".png");
        red.save(png);
        EXPECT_EQ(kxtest::runProgram("png2icns", {path, png}).exitCode, 0);
        return red;
    }

    QString home, data;
    // opened holds file names without their folders, logged holds whole log lines; both are filled
    // by the hooks set in SetUp.
    QStringList opened, logged;
    std::shared_ptr<kx::ui::Window> host;
    splashScreen* view = nullptr;
};

TEST_F(StartTileTest, ACaptionIsTheNameWithoutItsLastExtension)
{
    // "My.Tool.app" is the telling case: only the part after the last dot goes, so the caption is
    // "My.Tool" and not "My". "Plain" has no dot and stays whole.
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {{"MyTool.app", "MyTool"}, {"My.Tool.app", "My.Tool"}, {"Plain", "Plain"}};
    for (const auto& c : cases) {
        splashScreenIconButton tile;
        // Before setFile() a tile has a placeholder caption, so the check after it proves that the
        // text was really replaced.
        EXPECT_EQ(tile.Label1().text(), QStringLiteral("Untitled"));
        tile.setFile(kx::FileItem(home + QStringLiteral("/") + QString::fromLatin1(c.name)));
        EXPECT_EQ(tile.Label1().text(), QString::fromLatin1(c.caption));
    }
}

// A long name is shown in the label's two lines, the second ending in an
// ellipsis: never one line wider than the label, which a centred label cuts
// at both edges. Names that fit are shown as they are; the search still
// matches the whole name.
TEST_F(StartTileTest, ALongCaptionFitsTwoLinesEndingInAnEllipsis)
{
    // The two long names overflow in different ways: one has no blank to break at, so it must be
    // split inside the word, the other has many blanks and still needs more than two lines.
    const struct {
        const char* name;
        bool elided;
    } cases[] = {
        {"Short.kx4", false},
        {"Two words.kx4", false},
        {"Averyveryverylongdocumentnamewithoutanyblankswhatsoeverandmore.kx4", true},
        {"A name made of many words that cannot all fit in two short lines of a tile.kx4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        splashScreenIconButton tile;
        tile.setFile(kx::FileItem(home + QStringLiteral("/") + QString::fromLatin1(c.name)));
        // Each name ends in ".kx4", so dropping four characters gives the expected caption.
        // caption() must return it uncut even when the label shows a shortened text.
        const QString caption = QString::fromLatin1(c.name).chopped(4);
        EXPECT_EQ(tile.caption(), caption);
        const QString shown = tile.Label1().text();
        const QStringList lines = shown.split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), 2);
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << shown.toStdString();
        // A name that fits may still be broken at a blank, so "Two words" may be shown as "Two"
        // above "words". Turning the line break back into a blank must give the full caption.
        if (!c.elided) {
            EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), caption);
        }
        // Measured with the label's own font name and size, since a width taken in another font
        // would say nothing about what the label can hold.
        const QFontMetrics metrics(kx::ui::controlFont(tile.Label1().fontName(), tile.Label1().fontSize()));
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), int(tile.Label1().width())) << line.toStdString();
    }
}

TEST_F(StartTileTest, ADocumentShowsItsOwnIconFileThroughAnAliasAndOtherwiseTheWorkspaceIcon)
{
    const QString withIcon = document(QStringLiteral("WithIcon.kx4"));
    // Any icon file the save left there has to go first, so that the alias takes its place under
    // the very name the tile looks for.
    QFile::remove(withIcon + QStringLiteral("/documentIcon.icns"));
    const QImage red = redIcns(home + QStringLiteral("/Main.icns"));
    ASSERT_TRUE(kxtest::writeAlias(withIcon + QStringLiteral("/documentIcon.icns"), home + QStringLiteral("/Main.icns")));
    const QString broken = document(QStringLiteral("Broken.kx4"));
    QFile::remove(broken + QStringLiteral("/documentIcon.icns"));
    // A symbolic link may point to a file that doesn't exist, which gives the broken alias this
    // case needs. Creating the link fails if its name is still taken, hence the removal before it.
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/Gone.icns"), broken + QStringLiteral("/documentIcon.icns")));

    splashScreenIconButton own, fallback, none;
    own.setFile(kx::FileItem(withIcon));
    fallback.setFile(kx::FileItem(broken));
    const QImage ownIcon = own.getIcon();
    ASSERT_FALSE(ownIcon.isNull());
    // The centre pixel is enough to tell the red picture from another icon, and it doesn't depend
    // on the size getIcon() returns.
    EXPECT_EQ(ownIcon.pixelColor(ownIcon.width() / 2, ownIcon.height() / 2), QColor(255, 0, 0));
    const QImage fallbackIcon = fallback.getIcon();
    ASSERT_FALSE(fallbackIcon.isNull());
    EXPECT_NE(fallbackIcon.pixelColor(fallbackIcon.width() / 2, fallbackIcon.height() / 2), QColor(255, 0, 0));
    // A tile that was never given a file has no icon at all, not even the workspace one.
    EXPECT_TRUE(none.getIcon().isNull());
}

// An application shows the icon file its Info.plist names, however the name
// is written; one without an icon file (or whose file is missing) shows as an
// application; none shows the folder icon.
TEST_F(StartTileTest, AnApplicationShowsItsOwnIcon)
{
    // An application is a folder on disk, so the folder icon is what a tile would show if the
    // bundle weren't recognised. Each case below must differ from it.
    const QImage folder = AppKit::iconImageForFile(home);
    const struct {
        const char* what;
        // Null and the empty string are different cases: null builds the sample application, while
        // "" writes an Info.plist whose CFBundleIconFile is empty.
        const char* iconFile; // CFBundleIconFile; null: the sample application
        bool red;             // the icon file holds the red picture
    } cases[] = {
        {"the sample application", nullptr, false},
        {"named without extension", "Red", true},
        {"named with extension", "Red.icns", true},
        {"named but missing", "Gone", false},
        {"without an icon file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString app = home + QStringLiteral("/Apps/") + QString::fromLatin1(c.what) + QStringLiteral(".app");
        // Clears a bundle left at this path, so that an old Info.plist or icon file can't decide
        // the result.
        QDir(app).removeRecursively();
        if (!c.iconFile) {
            kxtest::makeSampleApp(app);
        } else {
            QDir().mkpath(app + QStringLiteral("/Contents/Resources"));
            QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
            ASSERT_TRUE(kxtest::plistlib::write(app + QStringLiteral("/Contents/Info.plist"),
                                                QStringLiteral("{'CFBundleIdentifier': 'com.example.red', 'CFBundleIconFile': '%1', "
                                                               "'CFBundleExecutable': 'red', 'CFBundlePackageType': 'APPL'}")
                                                    .arg(QString::fromLatin1(c.iconFile))));
            // Red.icns is written in each hand-made bundle, also where the Info.plist names "Gone"
            // or nothing. Those cases therefore prove that the tile goes by the name in the plist
            // and doesn't pick up whatever icon file lies in Resources.
            redIcns(app + QStringLiteral("/Contents/Resources/Red.icns"));
        }
        splashScreenIconButton tile;
        tile.setFile(kx::FileItem(app));
        const QImage icon = tile.getIcon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_NE(icon, folder);
        // Comparing the two booleans checks both directions: the centre must be red where c.red is
        // true and must not be red where it is false.
        EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2) == QColor(255, 0, 0), c.red);
    }
}

TEST_F(StartTileTest, HoverFadesOnTheClockSlowerWithOptionAndAtOnceWithoutAnimations)
{
    document(QStringLiteral("One.kx4"));
    splashScreen& v = show();
    splashScreenIconButton* t = tile(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->hoverColor().transparency, 255) << "a tile starts clear";
    // The handlers are called directly, so the test doesn't depend on where the real pointer is.
    // The glow must change at once, while the colour is given 300 ms to arrive.
    t->actionButton_MouseEnter(t->actionButton());
    EXPECT_TRUE(t->glowing());
    run(300);
    EXPECT_EQ(t->hoverColor(), splashScreenIconButton::highlightedColor);
    screenshot(host->widget(), QStringLiteral("start-view-hovered"));
    screenshot(t->widget(), QStringLiteral("start-tile-hovered"));
    t->actionButton_MouseExit(t->actionButton());
    EXPECT_FALSE(t->glowing());
    run(300);
    EXPECT_EQ(t->hoverColor().transparency, 255);

    // Option is down only while flashyHighlight() is called and is released before the clock runs.
    // The fade must therefore take its speed at the start and keep it after the key is let go.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    t->flashyHighlight(true);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    run(500);
    // A higher transparency than the highlight means that the colour hasn't arrived. After 500 ms
    // the slow fade must still be under way, and after 500 + 600 = 1100 ms it must be done,
    // whereas the normal one is done within 300.
    EXPECT_GT(t->hoverColor().transparency, splashScreenIconButton::highlightedColor.transparency) << "still fading";
    run(600);
    EXPECT_EQ(t->hoverColor(), splashScreenIconButton::highlightedColor);
    // Fades back to clear first; otherwise the check without animations would start from the
    // highlighted colour and pass without any change.
    t->flashyHighlight(false);
    run(300);

    Tarnkit::animationDisabledForApplication(true);
    t->flashyHighlight(true);
    // No run() stands between the call and this check, so the colour has to be set inside
    // flashyHighlight() itself.
    EXPECT_EQ(t->hoverColor(), splashScreenIconButton::highlightedColor) << "at once";
    EXPECT_TRUE(t->glowing());
    Q_UNUSED(v)
}

TEST_F(StartTileTest, AClickOpensTheFileAndClosesTheWindow)
{
    document(QStringLiteral("One.kx4"));
    show();
    tile(0)->actionButton_Action(tile(0)->actionButton());
    // Opening and closing are checked only after the clock has run, so the test leaves it open
    // whether they happen inside the handler or a little later.
    run(600);
    EXPECT_EQ(opened, QStringList{QStringLiteral("One.kx4")});
    EXPECT_FALSE(host->isOpen());
}

TEST_F(StartTileTest, TheMenuOffersTheTrashForProjectDocumentsOnly)
{
    const QString doc = document(QStringLiteral("One.kx4"));
    splashScreenIconButton app, project;
    app.setFile(kx::FileItem(home + QStringLiteral("/MyTool.app")));
    project.setFile(kx::FileItem(doc));
    auto base = kx::ui::MenuItem::create();
    EXPECT_TRUE(app.Event_ConstructContextualMenu(*base, 0, 0));
    EXPECT_EQ(titles(*base), QStringList{QStringLiteral("Show In Finder|sif")});
    // A fresh base menu, because the handler adds to the one it is given and the first tile's
    // entry would otherwise be counted here too.
    auto other = kx::ui::MenuItem::create();
    project.Event_ConstructContextualMenu(*other, 0, 0);
    EXPECT_EQ(titles(*other), (QStringList{"Show In Finder|sif", "-|", "Move to Trash|trash"}));
    EXPECT_TRUE(logged.contains(QStringLiteral("splashScreenIconButton.ConstructContextualMenu")));
}

// Sets up a document with everything the trash must clean up around it, next to a second document
// and an alias to it that must survive. The tests differ in the answer they script and in what
// they put in the way.
class StartTileTrashTest : public StartTileTest {
protected:
    void SetUp() override
    {
        StartTileTest::SetUp();
        doc = document(QStringLiteral("Doomed.kx4"), QStringLiteral("UUID-1"));
        document(QStringLiteral("Kept.kx4"), QStringLiteral("UUID-2"));
        lastSource = data + QStringLiteral("/Last-Sources/UUID-1");
        // The link is named after the document's UUID, which is how the tile finds it. Its target
        // is not created here, so the link may well point to nothing.
        ASSERT_TRUE(QFile::link(home + QStringLiteral("/Sample.app"), lastSource));
        // Two aliases to the document, the later one the folder's last entry; one to another.
        aliasA = data + QStringLiteral("/Aliases/com.example.a");
        aliasZ = data + QStringLiteral("/Aliases/com.example.z");
        other = data + QStringLiteral("/Aliases/com.example.m");
        ASSERT_TRUE(kxtest::writeAlias(aliasA, doc));
        ASSERT_TRUE(kxtest::writeAlias(aliasZ, doc));
        ASSERT_TRUE(kxtest::writeAlias(other, data + QStringLiteral("/Documents/Kept.kx4")));
        menu = kx::ui::MenuItem::create(QStringLiteral("File"));
        // The store loads its file before the list is first read: after it, the list is ours.
        Tarnkit::RecentDocumentsStore::install();
        kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({doc});
        auto open = kx::ui::MenuItem::create(QStringLiteral("Open Recent"));
        menu->append(open);
        Tarnkit::makeOpenRecent(open.get());
        // A borrowed pointer: the item is kept alive by menu, to which it was appended.
        recent = open.get();
        // Shown last, once both documents are on disk and the recent menu is in place. The check
        // after it makes sure that tile 0 is the document to be trashed, since chooseTrash() acts
        // on that tile without looking.
        show();
        ASSERT_EQ(tile(0)->file().name(), QStringLiteral("Doomed.kx4"));
    }
    void TearDown() override
    {
        // The program has one Open Recent menu for its whole run: the next
        // test's menu must be the one the trash takes the entry out of.
        Tarnkit::managedMenuItems().clear();
        StartTileTest::TearDown();
    }
    // Sends the menu choice straight to the tile's handler. The answer to the question must be
    // scripted with interaction().press() before this call, because the question comes up while it
    // runs.
    void chooseTrash()
    {
        kx::ui::MenuItem item(QStringLiteral("Move to Trash"), kx::Variant(QStringLiteral("trash")));
        tile(0)->Event_ContextualMenuAction(item);
        run(600);
    }
    bool recentHolds(const QString& path) const
    {

        // Entries are matched by their tag, which holds the document's full path, and not by the
        // text shown, so two documents of the same name can't be confused.
        for (int i = 0; i < recent->Count(); ++i)
            if (recent->Item(i)->Tag().toString() == path)
                return true;
        return false;
    }
    // QFileInfo::exists() follows links and is false for one whose target is missing, so the link
    // itself is asked about first. Without that, a dangling Last-Sources link would look as if it
    // had been removed.
    bool linkExists(const QString& path) const { return QFileInfo(path).isSymLink() || QFileInfo::exists(path); }
    // The state expected whenever the document was not moved: cancelled or failed, no association
    // may have been taken out beforehand.
    void expectAllKept()
    {
        EXPECT_TRUE(QFileInfo::exists(doc));
        EXPECT_TRUE(linkExists(lastSource));
        EXPECT_TRUE(QFileInfo::exists(aliasA));
        EXPECT_TRUE(QFileInfo::exists(aliasZ));
        EXPECT_TRUE(recentHolds(doc));
        EXPECT_EQ(view->iconGrid().count, 2);
    }

    QString doc, lastSource, aliasA, aliasZ, other;
    std::shared_ptr<kx::ui::MenuItem> menu;
    kx::ui::MenuItem* recent = nullptr;
};

TEST_F(StartTileTrashTest, CancellingTheQuestionChangesNothing)
{
    // Proves that the entry was there to begin with; otherwise finding it missing or kept later
    // would mean nothing.
    ASSERT_TRUE(recentHolds(doc));
    interaction().press(kx::MessageDialog::Button::Cancel);
    chooseTrash();
    // ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& asked = interaction().dialogs().first();
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you want to move \"Doomed.kx4\" to the Trash?"));
    EXPECT_EQ(asked.explanation, QStringLiteral("This will move the file to the Trash, Remove associations to the document, "
                                                "Remove the item from recent items. This operation cannot be undone."));
    EXPECT_EQ(asked.actionButton.caption, QStringLiteral("Move to Trash"));
    EXPECT_TRUE(asked.cancelButton.visible);
    expectAllKept();
}

TEST_F(StartTileTrashTest, AMoveTakesOutTheLinkBothAliasesTheRecentEntryAndTheTile)
{
    interaction().press(kx::MessageDialog::Button::Action);
    chooseTrash();
    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.Trash/Doomed.kx4")));
    EXPECT_FALSE(linkExists(lastSource));
    EXPECT_FALSE(QFileInfo::exists(aliasA));
    EXPECT_FALSE(QFileInfo::exists(aliasZ));
    EXPECT_TRUE(QFileInfo::exists(other)) << "an alias to another document stays";
    EXPECT_FALSE(recentHolds(doc));
    EXPECT_EQ(view->iconGrid().count, 1);
    // The remaining tile moves up to index 0, so the right one of the two has gone.
    EXPECT_EQ(tile(0)->file().name(), QStringLiteral("Kept.kx4"));
    QStringList lines;
    // Other handlers log too, so only the lines of this action are compared.
    for (const QString& line : logged)
        if (line.startsWith(QStringLiteral("splashScreenIconButton.ContextualMenuAction")))
            lines << line;
    // The order counts: first the Last-Sources link, then the aliases from the folder's last entry
    // to its first, z before a. The alias m lies between them and isn't logged, as it leads to
    // another document.
    EXPECT_EQ(lines, (QStringList{"splashScreenIconButton.ContextualMenuAction lastApp: " + lastSource,
                                  "splashScreenIconButton.ContextualMenuAction association: " + aliasZ,
                                  "splashScreenIconButton.ContextualMenuAction association: " + aliasA}));
}

// The data folder's "Aliases" and "Last-Sources" made links to elsewhere: the
// document still goes, but nothing is taken out through either link, and
// each is named.
TEST_F(StartTileTrashTest, NothingIsTakenOutThroughALinkAtItsFolders)
{
    const QString victim = home + QStringLiteral("/Victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    // Each folder is moved whole into Victim and a link takes its place. The old paths still lead
    // to the same entries, so a removal by path would succeed; that they are still there
    // afterwards shows that the link was noticed.
    for (const QString& name : {QStringLiteral("/Aliases"), QStringLiteral("/Last-Sources")}) {
        ASSERT_TRUE(QDir().rename(data + name, victim + name));
        ASSERT_TRUE(QFile::link(victim + name, data + name));
    }
    interaction().press(kx::MessageDialog::Button::Action);
    chooseTrash();
    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_EQ(view->iconGrid().count, 1);
    EXPECT_TRUE(linkExists(victim + QStringLiteral("/Last-Sources/UUID-1")));
    EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/Aliases/com.example.a")));
    EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/Aliases/com.example.z")));
    // Exactly one line per folder: the log must name the link, but not once for each alias behind
    // it.
    for (const QString& name : {QStringLiteral("/Aliases"), QStringLiteral("/Last-Sources")})
        EXPECT_EQ(logged.filter(QStringLiteral("\"") + data + name + QStringLiteral("\" is a link")).size(), 1)
            << logged.join(u'\n').toStdString();
}

TEST_F(StartTileTrashTest, AFailedMoveKeepsEverythingAndSaysWhy)
{
    // The hook returns the error number an operation should fail with, and 0 lets it go ahead.
    // Only the removal of this one document fails; other files and operations work as usual, so a
    // cleanup done too early would really happen and be seen.
    kx::FileItem::setFaultHook([this](const QString& operation, const QString& path) {
        return operation == QLatin1String("remove") && path == doc ? EACCES : 0;
    });
    interaction().press(kx::MessageDialog::Button::Action);
    chooseTrash();
    // The question comes first and the error second, so last() below is the error.
    ASSERT_EQ(interaction().dialogs().size(), 2);
    const kx::MessageDialog& error = interaction().dialogs().last();
    EXPECT_EQ(error.message, QStringLiteral("There was a problem moving \"Doomed.kx4\" to the Trash"));
    // "Permission denied" is the system's text for EACCES, so the real cause must reach the user,
    // followed by the name of the failing action.
    EXPECT_TRUE(error.explanation.startsWith(QStringLiteral("Permission denied\nsplashScreenIconButton.ContextualMenuAction")))
        << error.explanation.toStdString();
    kx::FileItem::setFaultHook(nullptr);
    expectAllKept();
}

TEST_F(StartTileTest, AUUIDThatWouldLeaveItsFolderNamesNoLastSource)
{
    // Joined to the Last-Sources folder, the UUID "../Victim" leads to Data/Victim, which is
    // exactly this file. Its survival shows that the UUID wasn't used as a path.
    const QString outside = data + QStringLiteral("/Victim");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(outside).open(QIODevice::WriteOnly);
    document(QStringLiteral("Shared.kx4"), QStringLiteral("../Victim"));
    show();
    interaction().press(kx::MessageDialog::Button::Action);
    kx::ui::MenuItem item(QStringLiteral("Move to Trash"), kx::Variant(QStringLiteral("trash")));
    tile(0)->Event_ContextualMenuAction(item);
    run(600);
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Shared.kx4 is the only document this test makes, so an empty grid means that the refused
    // UUID stops only the Last-Sources step and not the move itself.
    EXPECT_EQ(view->iconGrid().count, 0) << "the document itself still goes";
}

} // namespace

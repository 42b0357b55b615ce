// The icon tiles in a grid of a document window, on a real package, with an
// icon editor double registered: drags (a PNG, an icns made by png2icns,
// text), icns drops by default and by copy, a PNG opening the editor, the
// editor's saved posts (its own, another tile's, no file, a rebuilt grid),
// the menus per state, names from type names, removal and the document icon.
#include "tests/support/PageFixture.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWActionButton.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellIconEditor.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/pages/items/bundleIcon2.h"
#include "app/pages/items/bundleItemIcons.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "shared/document/DocumentFileIcons.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/ui/art/Cursors.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

// The editor as the tiles see it: every call recorded.
class EditorDouble : public ShellIconEditor {
public:
    // Only the presence of an icon is recorded, so the expected list reads "icns:yes" or "icns:no"
    // and tells nothing of its contents.
    void setIcns(std::shared_ptr<icnsObject> icon) override { calls << QStringLiteral("icns:") + (icon ? "yes" : "no"); }
    // The list keeps just the file name. The whole item is kept as well, so that a test can check
    // which folder the tile chose.
    void setFile(const kx::FileItem& file) override { calls << QStringLiteral("file:") + file.name(); this->file = file; }
    void setManifestFile(const kx::FileItem& file) override { calls << QStringLiteral("manifest:") + file.name(); }
    // The result steers the tile: a source name that begins with "refused" returns false, any
    // other true. The scale goes through arg() as a number, so 1.0 is recorded as "1" and 0.5 as
    // "0.5", and an empty template name leaves two colons together, as in "create:picture.png::1".
    bool create(const kx::FileItem& source, const QString& templateName, double scale) override
    {
        calls << QStringLiteral("create:%1:%2:%3").arg(source.name(), templateName).arg(scale);
        return !source.name().startsWith(QStringLiteral("refused"));
    }
    void discard() override { calls << QStringLiteral("discard"); }
    void hideMakeButton() override { calls << QStringLiteral("hideMakeButton"); }
    void showWhenReady() override { calls << QStringLiteral("show"); }
    void setVisible(bool visible) override { calls << QStringLiteral("visible:%1").arg(visible); }
    QStringList calls;
    kx::FileItem file;
};

// Each test puts tiles into one grid and calls their drop and menu handlers directly, then reads
// the document, the package folder and the recorded editor calls. Editors come from the factory
// set in SetUp, which keeps a shared pointer to each in the editors list. That list therefore
// gives both the number of editors made and the order of their calls, even after a tile has let go
// of its own.
class BundleIconTest : public kxtest::PageTest {
protected:
    // The base set-up comes first because the document, the host and the sandbox used below belong
    // to it. The package folder is made before the document is pointed at it, so a copy has
    // somewhere to go unless a test removes the folder.
    void SetUp() override
    {
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        FileTypes1::start();
        IcnsImageReader::registerReader();
        bundleItemIcons::install();
        QDir().mkpath(package());
        document->setFile(kx::FileItem(package()));
        auto made = std::make_unique<TWGridView>();
        made->setFrame(0, 0, 580, 420);
        grid = host->addControl(std::move(made));
        settle();
        // The factory captures this fixture and lives in a process-wide registry, so it has to be
        // taken out again before the fixture goes.
        WindowRegistry::instance().iconEditor.make = [this] {
            auto editor = std::make_shared<EditorDouble>();
            editors.push_back(editor);
            return std::static_pointer_cast<ShellIconEditor>(editor);
        };
        twNotificationCenter::listen(&updates, {QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList")});
    }
    // What SetUp registered outside the fixture is undone before the base class tears down. An
    // editor factory left behind would write into the editors list of a destroyed fixture, and a
    // cursor left pushed would spoil the cursor checks of a later test.
    void TearDown() override
    {
        WindowRegistry::instance().iconEditor.make = nullptr;
        DocumentFileIcons::setProvider({});
        kx::ui::Cursors::reset();
        Tarnkit::removeInteractionDialogs();
        kx::ui::registerIcnsReader({});
        PageTest::TearDown();
    }
    // Counts the posts of the list update. The weak pointer from guard() expires together with the
    // listener, since this struct holds the only strong one.
    struct Updates : twNotificationListener {
        void notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) override { ++count; }
        std::shared_ptr<int> alive = std::make_shared<int>(0);
        std::weak_ptr<int> guard() const { return alive; }
        int count = 0;
    } updates;

    QString package() const { return m_sandbox.path(QStringLiteral("Sample.kestrix")); }
    // Gives a fresh copy of the sample icon outside the package. QFile::copy does not overwrite,
    // so an earlier copy is removed first; without that, a test that asks for "Icon.icns" twice
    // would fail at the second call.
    QString icns(const QString& name) const
    {
        const QString path = m_sandbox.path(QStringLiteral("drops/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Sample.icns")), path));
        return path;
    }
    // Works like icns(), with a bitmap. The name matters to the editor double: "refused.png" makes
    // its create() return false.
    QString png(const QString& name = QStringLiteral("picture.png")) const
    {
        const QString path = m_sandbox.path(QStringLiteral("drops/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/icon_128.png")), path));
        return path;
    }
    // A tile as the page makes it: the label, the icon's name, main or not.
    bundleIcon2* tile(const QString& label, const QString& iconName, bool main)
    {
        auto* made = new bundleIcon2();
        // Label, icon name and main flag are all set before the tile joins the grid, so it never
        // stands there half described.
        made->fileName()->setText(label);
        made->iconFileName = iconName;
        made->isMainIcon = main;
        grid->append(made);
        settle();
        // Placing a tile must not count as an edit in these tests. The mark is cleared here so
        // that a later needsSaving() speaks only for the step under test; a tile added in mid-test
        // clears earlier marks too.
        document->setNeedsSaving(0);
        return made;
    }
    bundleIcon2* mainTile() { return tile(QStringLiteral("Application Icon"), QStringLiteral("AppIcon.icns"), true); }
    // The default label holds a colon and a space on purpose: it differs from the icon's name and
    // has to be changed before it can name the editor's files.
    bundleIcon2* typeTile(const QString& label = QStringLiteral("Scene: Layout")) { return tile(label, QStringLiteral("Scene.icns"), false); }

    static std::unique_ptr<QMimeData> fileData(const QString& path)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    }
    // Calls the drop handler without a preceding drag enter. Action 0 is the default drop, which
    // refers to an icns where it lies, and 1 asks for a copy into the package. The drag gets a
    // bare pointer to the data, so the data is declared first and outlives it.
    void drop(bundleIcon2& target, const QString& path, int action)
    {
        const auto data = fileData(path);
        kx::ui::DragItem drag(data.get(), QPoint(100, 50));
        target.dropRing_DropObject(drag, action);
    }
    // A failed EXPECT lets the test run on, so an empty list yields null here instead of a read of
    // item 0.
    std::shared_ptr<kxdBundleItem> only()
    {
        EXPECT_EQ(document->bundleContents()->count(), 1u);
        return document->bundleContents()->count() ? document->bundleContents()->item(0) : nullptr;
    }
    // Lists the row texts in order, including the empty row 0 and the separators, which read as
    // "-". Comparing the whole list catches a stray or doubled separator as well as a missing
    // command.
    QStringList menu(bundleIcon2& target)
    {
        QStringList rows;
        for (int i = 0; i < target.actionMenu()->RowCount(); ++i)
            rows << target.actionMenu()->RowValueAt(i);
        return rows;
    }
    // Posts what an editor sends after saving: the saved file as the value and the editor as the
    // sender, held by its base type just as the factory hands it out. The short run of the event
    // loop lets the tiles take the post before the test looks at them.
    void saved(const std::shared_ptr<EditorDouble>& editor, const kx::Variant& value)
    {
        twNotificationCenter::send(QString::fromLatin1(ShellIconEditor::kIconFileSaved), value,
                                   kx::Variant::fromObject(std::static_pointer_cast<ShellIconEditor>(editor)));
        run(20);
    }

    TWGridView* grid = nullptr;
    std::vector<std::shared_ptr<EditorDouble>> editors;
};

TEST_F(BundleIconTest, DragsShowTheRingForImagesOnly)
{
    bundleIcon2* target = mainTile();
    // An empty path stands for the text file, which is written only after this table. PNG and icns
    // differ in the cursor alone: a bitmap shows copy, an icon file shows link because its default
    // drop refers to it.
    const struct {
        QString path;
        std::optional<kx::ui::CursorKind> cursor;
        bool ring;
    } rows[] = {{png(), kx::ui::CursorKind::DragCopy, true},
                {icns(QStringLiteral("Icon.icns")), kx::ui::CursorKind::DragLink, true},
                {QString(), kx::ui::CursorKind::OperationNotAllowed, false}};
    QFile text(m_sandbox.path(QStringLiteral("drops/notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    for (const auto& r : rows) {
        const QString path = r.path.isEmpty() ? text.fileName() : r.path;
        const auto data = fileData(path);
        kx::ui::DragItem drag(data.get(), QPoint(100, 50));
        // The return value is false for the text file too, so the verdict on a drag shows in the
        // cursor and the ring and not here.
        EXPECT_FALSE(target->dropRing_DragEnter(drag, 0)) << "never refused";
        EXPECT_EQ(kx::ui::Cursors::current(), *r.cursor) << path.toStdString();
        EXPECT_EQ(target->dropRing()->shouldDraw(), r.ring);
        target->dropRing_DragExit(drag, 0);
        EXPECT_FALSE(target->dropRing()->shouldDraw());
        // Each enter pushes a cursor that the exit has to pop. A missed pop would leave the count
        // above zero and carry on into the next row.
        EXPECT_EQ(TWDropRing::pushedCursorCount(), 0) << "the exit pops the cursor";
    }
    // The drop handler has to check the file for itself: here it is called with the text file
    // directly, and no item, editor or save mark may come of it.
    drop(*target, text.fileName(), 1);
    EXPECT_EQ(document->bundleContents()->count(), 0u);
    EXPECT_TRUE(editors.empty());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(BundleIconTest, IcnsDropsReferOrCopy)
{
    const QString dropped = icns(QStringLiteral("Icon.icns"));
    bundleIcon2* type = typeTile();
    drop(*type, dropped, 0);
    std::shared_ptr<kxdBundleItem> recorded = only();
    EXPECT_EQ(recorded->path(), dropped);
    // 64 stands alone: bit 1 is missing because this is not the main tile, and bit 4 because the
    // file stays outside the package.
    EXPECT_EQ(recorded->options(), 64u);
    EXPECT_EQ(recorded->rename(), QStringLiteral("Scene.icns"));
    EXPECT_EQ(recorded->iconLabel(), QStringLiteral("Scene: Layout"));
    EXPECT_EQ(recorded->destination(), 0);
    // A new item is given no channel at all; the key is absent rather than stored as zero.
    EXPECT_FALSE(recorded->hasKey(QStringLiteral("channel")));
    EXPECT_EQ(type->filePath()->text(), dropped);
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_TRUE(QDir(package()).isEmpty()) << "nothing copied";
    // The update post is counted after the event loop has run, and one drop must give exactly one.
    run(20);
    EXPECT_EQ(updates.count, 1);

    // The application icon by copy: into the package under its name, then the next free one.
    bundleIcon2* main = mainTile();
    drop(*main, dropped, 1);
    ASSERT_EQ(document->bundleContents()->count(), 2u);
    std::shared_ptr<kxdBundleItem> copied = document->bundleContents()->item(1);
    // An icon inside the package is recorded relative to it, by bare file name, while the referred
    // one above keeps its full path.
    EXPECT_EQ(copied->path(), QStringLiteral("Icon.icns"));
    // 69 is 64 + 4 + 1: the icon bit, the bit for a file inside the package and the bit for the
    // main tile.
    EXPECT_EQ(copied->options(), 69u);
    EXPECT_EQ(main->filePath()->text(), QStringLiteral("(Contained with the document)"));
    EXPECT_TRUE(QFile::exists(package() + QStringLiteral("/Icon.icns")));
    // Another copy replaces the first: a new name, the old package file gone.
    drop(*main, dropped, 1);
    // The same item object is changed, not replaced. The free name is looked for while the old
    // Icon.icns still exists, which gives "Icon (1).icns", and the old file is deleted once the
    // new one is in place.
    EXPECT_EQ(copied->path(), QStringLiteral("Icon (1).icns"));
    EXPECT_TRUE(QFile::exists(package() + QStringLiteral("/Icon (1).icns")));
    EXPECT_FALSE(QFile::exists(package() + QStringLiteral("/Icon.icns")));
    // A free name comes back unchanged; the earlier Icon.icns has just been deleted.
    EXPECT_EQ(main->findNewDestination(QStringLiteral("Icon.icns")).name(), QStringLiteral("Icon.icns"));
    // The number is put before the extension of the whole name and an existing one is not counted
    // up, so "Icon (1).icns" becomes "Icon (1) (1).icns" and not "Icon (2).icns".
    EXPECT_EQ(main->findNewDestination(QStringLiteral("Icon (1).icns")).name(), QStringLiteral("Icon (1) (1).icns"));
    EXPECT_EQ(main->findNewDestination(QStringLiteral("Icon")).name(), QStringLiteral("Icon"));
    // Opening for writing creates an empty file, and the temporary closes it at the end of the
    // statement. The name "Icon" is now taken, which tests the numbering of a name without
    // extension.
    QFile(package() + QStringLiteral("/Icon")).open(QIODevice::WriteOnly);
    EXPECT_EQ(main->findNewDestination(QStringLiteral("Icon")).name(), QStringLiteral("Icon (1)")) << "no trailing dot";

    // The same file again deletes nothing; an outside file is never deleted.
    drop(*main, package() + QStringLiteral("/Icon (1).icns"), 0);
    // Old and new path are the same file here. Clearing away the previous icon without comparing
    // the two would delete the one just chosen.
    EXPECT_TRUE(QFile::exists(package() + QStringLiteral("/Icon (1).icns")));
    // The type tile still refers to the first dropped file. Choosing another icon drops that
    // reference but must leave the user's file alone.
    drop(*type, icns(QStringLiteral("Other.icns")), 0);
    EXPECT_TRUE(QFile::exists(dropped));
}

TEST_F(BundleIconTest, ACopyThatFailsTellsAndRecordsNothing)
{
    bundleIcon2* main = mainTile();
    const QString dropped = icns(QStringLiteral("Icon.icns"));
    // The package folder is gone: the copy has nowhere to go.
    ASSERT_TRUE(QDir(package()).removeRecursively());
    // The answer is set before the drop because the error box opens, and is answered, while the
    // drop is still running.
    interaction().pressCaption(QStringLiteral("Continue"));
    drop(*main, dropped, 1);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().message.contains(QStringLiteral("copy"), Qt::CaseInsensitive))
        << interaction().dialogs().first().message.toStdString();
    // The item is recorded only after the copy has succeeded, so a failure leaves the list, the
    // ring and the save mark as they were before the drop.
    EXPECT_EQ(document->bundleContents()->count(), 0u);
    EXPECT_FALSE(main->dropRing()->shouldDraw());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(BundleIconTest, AnExistingItemKeepsItsDestinationAndChannels)
{
    auto existing = std::make_shared<kxdBundleItem>();
    // Differs from the tile's icon name in case only, and must still be found as the same icon. A
    // case-sensitive search would add a second item, which only() below would report.
    existing->setRename(QStringLiteral("scene.ICNS"));
    existing->setPath(QStringLiteral("/somewhere/old.icns"));
    existing->setDestination(4);
    existing->setChannel(2);
    // The start value is 7. The type tile clears 1, the file outside the package clears 4, the
    // foreign bit 2 stays and 64 is added: 2 + 64 = 66.
    existing->setOptions(2 | 4 | 1);
    document->bundleContents()->append(existing);
    bundleIcon2* type = typeTile();
    drop(*type, icns(QStringLiteral("New.icns")), 0);
    std::shared_ptr<kxdBundleItem> kept = only();
    EXPECT_EQ(kept->destination(), 4);
    EXPECT_EQ(kept->channel(), 2u);
    EXPECT_EQ(kept->options(), 2u | 64u) << "bits 1 and 4 follow the tile and the file, 64 is set";
    // The tile's own spelling replaces the one that was stored.
    EXPECT_EQ(kept->rename(), QStringLiteral("Scene.icns"));
}

TEST_F(BundleIconTest, APngOpensTheEditorAndItsSaveIsTaken)
{
    bundleIcon2* main = mainTile();
    bundleIcon2* type = typeTile();
    drop(*main, png(), 1);
    ASSERT_EQ(editors.size(), 1u);
    // The editor stays hidden while it gets its files and the image, and is shown last. The main
    // tile's files are called applicationIcon, whatever its icon name (here AppIcon.icns), and the
    // scale is 1 with no template.
    EXPECT_EQ(editors[0]->calls, (QStringList{"visible:0", "file:applicationIcon.icns", "manifest:applicationIcon.lumiMini",
                                              "create:picture.png::1", "show"}));
    EXPECT_EQ(document->bundleContents()->count(), 0u) << "nothing written at once";
    EXPECT_TRUE(QDir(package()).isEmpty());

    // The editor saves: a file the tile did not open is ignored, a value that is no file too.
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Sample.icns")), package() + QStringLiteral("/applicationIcon.icns")));
    // The first post names a proper icon but comes from an editor that no tile opened; the second
    // comes from the right editor but carries a string. Either one alone has to be ignored.
    auto stranger = std::make_shared<EditorDouble>();
    saved(stranger, kx::Variant(kx::FileItem(package() + QStringLiteral("/applicationIcon.icns"))));
    saved(editors[0], kx::Variant(QStringLiteral("not a file")));
    EXPECT_EQ(document->bundleContents()->count(), 0u);

    // Sender and value now both fit. The file already lies in the package, so it is recorded under
    // its present name with 64 + 4 + 1 = 69, and the tile's icon name goes into rename.
    saved(editors[0], kx::Variant(kx::FileItem(package() + QStringLiteral("/applicationIcon.icns"))));
    std::shared_ptr<kxdBundleItem> made = only();
    EXPECT_EQ(made->rename(), QStringLiteral("AppIcon.icns"));
    EXPECT_EQ(made->path(), QStringLiteral("applicationIcon.icns"));
    EXPECT_EQ(made->options(), 69u);
    EXPECT_EQ(made->iconLabel(), QStringLiteral("Application Icon"));
    EXPECT_EQ(main->filePath()->text(), QStringLiteral("(Contained with the document)"));
    ASSERT_TRUE(main->item);
    EXPECT_EQ(main->item->Handle(), made->Handle());
    EXPECT_FALSE(type->item) << "the other tile ignored it";
    EXPECT_NE(main->iconPreview()->NSImage(), nullptr) << "the saved icon shows";

    // A type name with ":" names the editor's files; one that leads up stays one name.
    drop(*type, png(), 1);
    // Only the two file names are taken from the calls. The colon of "Scene: Layout" became "-"
    // and the space stayed, giving "Scene- Layout".
    EXPECT_EQ(editors.back()->calls.mid(1, 2), (QStringList{"file:Scene- Layout.icns", "manifest:Scene- Layout.lumiMini"}));
    bundleIcon2* climbing = tile(QStringLiteral("../x"), QStringLiteral("x.icns"), false);
    drop(*climbing, png(), 1);
    // The slash of "../x" became "_", so the label is a single file name, ".._x.icns", directly
    // inside the package. With the slash kept, the path would lead out of it.
    EXPECT_EQ(editors.back()->file.nativePath(), package() + QStringLiteral("/.._x.icns"));
    screenshot(host->widget(), QStringLiteral("bundleIcon2"));
}

// A refused image opens no editor, and an icon file with an editor open gets
// no second one: the open one comes to the front.
TEST_F(BundleIconTest, ARefusedImageOrAnOpenEditorMakesNoNewEditor)
{
    bundleIcon2* main = mainTile();
    drop(*main, png(QStringLiteral("refused.png")), 1);
    ASSERT_EQ(editors.size(), 1u);
    // The first three calls are the same as for an accepted image. After create() returns false
    // comes a discard and no show; the double still counts as one made, since the factory was
    // asked before the image was tried.
    EXPECT_EQ(editors[0]->calls.mid(3), (QStringList{"create:refused.png::1", "discard"}));

    // Stands in for an open editor window: it represents the very path that the main tile would
    // edit, and starts out hidden so that the visible() check below shows the drop brought it up.
    kx::ui::Window open;
    open.setRepresentedFile(package() + QStringLiteral("/applicationIcon.icns"));
    open.openWithoutShowing();
    drop(*main, png(), 1);
    // The count of 1 is still the refused editor from above.
    EXPECT_EQ(editors.size(), 1u) << "no second editor for applicationIcon.icns";
    EXPECT_TRUE(open.visible());
    open.Close();
    drop(*main, png(), 1);
    EXPECT_EQ(editors.size(), 2u) << "once it is closed, a new one opens";
}

TEST_F(BundleIconTest, ASaveAfterTheGridWasRebuiltGoesToTheNewTile)
{
    bundleIcon2* before = typeTile();
    drop(*before, png(), 1);
    ASSERT_EQ(editors.size(), 1u);
    // The tile that opened the editor is gone after this and must not be touched again. The editor
    // itself lives on in the editors list, as one does that the user still has open.
    grid->deleteAllItems();
    settle();
    bundleIcon2* now = typeTile();
    // A second new tile shows that the save is matched to a tile and not handed to whichever is
    // there.
    bundleIcon2* other = tile(QStringLiteral("Other"), QStringLiteral("Other.icns"), false);
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Sample.icns")), package() + QStringLiteral("/Scene- Layout.icns")));
    saved(editors[0], kx::Variant(kx::FileItem(package() + QStringLiteral("/Scene- Layout.icns"))));
    std::shared_ptr<kxdBundleItem> made = only();
    EXPECT_EQ(made->rename(), QStringLiteral("Scene.icns"));
    // 68 is 64 + 4: the file lies in the package, and bit 1 is missing because this is a type
    // tile.
    EXPECT_EQ(made->options(), 68u);
    ASSERT_TRUE(now->item);
    EXPECT_EQ(now->item->Handle(), made->Handle());
    EXPECT_FALSE(other->item);
}

TEST_F(BundleIconTest, MenusFollowTheState)
{
    bundleIcon2* main = mainTile();
    bundleIcon2* type = typeTile();
    // The main tile lacks the document icon command, since that command starts from the
    // application icon itself.
    EXPECT_EQ(menu(*main), (QStringList{"", "Select an image file..."}));
    EXPECT_EQ(menu(*type), (QStringList{"", "Select an image file...", "Create Document Icon..."}));
    drop(*type, icns(QStringLiteral("Icon.icns")), 0);
    // The last command depends on where the icon lies. An outside file is only forgotten, so the
    // row says "Remove"; the one copied into the package below would be deleted, so it says
    // "Delete".
    EXPECT_EQ(menu(*type), (QStringList{"", "Select an image file...", "Create Document Icon...", "-", "View or Edit Icon",
                                        "Show In Finder", "-", "Remove this icon..."}));
    drop(*main, icns(QStringLiteral("Icon.icns")), 1);
    EXPECT_EQ(menu(*main), (QStringList{"", "Select an image file...", "-", "View or Edit Icon", "Show In Finder", "-",
                                        "Delete this Icon..."}));

    // View or Edit: no manifest beside it hides the Make view; one beside it is loaded.
    main->actionMenu_action(QStringLiteral("View or Edit Icon"), {});
    ASSERT_EQ(editors.size(), 1u);
    // The icon is read and handed over before anything else, and no create() follows because there
    // is no image to convert.
    EXPECT_EQ(editors[0]->calls, (QStringList{"icns:yes", "file:Icon.icns", "visible:0", "hideMakeButton", "show"}));
    // An empty file is enough: the tile looks for a manifest with the icon's base name beside it,
    // and the double never reads it.
    QFile(package() + QStringLiteral("/Icon.lumiMini")).open(QIODevice::WriteOnly);
    main->actionMenu_action(QStringLiteral("View or Edit Icon"), {});
    EXPECT_EQ(editors[1]->calls, (QStringList{"icns:yes", "file:Icon.icns", "visible:0", "manifest:Icon.lumiMini", "show"}));
    EXPECT_TRUE(editors[1]->tag.isNil()) << "saving writes back to the same file";

    // Not an icns file: the reader's reason in the error box, no editor.
    QFile broken(package() + QStringLiteral("/Icon.icns"));
    // Opening for writing cuts the good icon to nothing first, so the text is all that is left in
    // the file the item points to.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    interaction().pressCaption(QStringLiteral("OK"));
    main->actionMenu_action(QStringLiteral("View or Edit Icon"), {});
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("Unable to open the icon file \"Icon.icns\"."));
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(QStringLiteral("This is not a ICNS file.")));
    // The two editors from before are still the only ones: the file is read first, and a failed
    // read ends the command before the factory is asked.
    EXPECT_EQ(editors.size(), 2u);
}

TEST_F(BundleIconTest, CreateDocumentIconNeedsTheApplicationIcon)
{
    bundleIcon2* type = typeTile();
    interaction().pressCaption(QStringLiteral("OK"));
    type->actionMenu_action(QStringLiteral("Create Document Icon..."), {});
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              QStringLiteral("Please set an application icon first\n\nTo create a document icon for the application, please "
                             "specific an application icon first."));
    EXPECT_TRUE(editors.empty());

    bundleIcon2* main = mainTile();
    // An icns drop opens no editor, so the single one counted below comes from the menu command.
    drop(*main, icns(QStringLiteral("App.icns")), 1);
    type->actionMenu_action(QStringLiteral("Create Document Icon..."), {});
    ASSERT_EQ(editors.size(), 1u);
    // The source is the application icon as copied into the package, and the target is named after
    // the type tile. The "docu" template and the scale of 0.5 set this apart from a dropped PNG,
    // which has no template and the scale 1.
    EXPECT_EQ(editors[0]->calls, (QStringList{"visible:0", "file:Scene- Layout.icns", "manifest:Scene- Layout.lumiMini",
                                              "create:App.icns:docu:0.5", "show"}));
}

// An application whose Info.plist cannot be read has no icon to offer: the
// same message, no failure.
TEST_F(BundleIconTest, CreateDocumentIconWithAnUnreadableInfoPlistAsksForTheIcon)
{
    ASSERT_TRUE(useSourceApp());
    const auto application = std::dynamic_pointer_cast<TWSourceApplication>(document->sourceApp);
    ASSERT_TRUE(application);
    ASSERT_TRUE(QFile::remove(application->file().nativePath() + QStringLiteral("/Contents/Info.plist")));
    // Deleting the file alone is not enough if its contents were already loaded. Clearing them
    // forces the next read to meet the missing file.
    application->setInfo(nullptr);
    bundleIcon2* type = typeTile();
    interaction().pressCaption(QStringLiteral("OK"));
    EXPECT_NO_THROW(type->actionMenu_action(QStringLiteral("Create Document Icon..."), {}));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().message.startsWith(QStringLiteral("Please set an application icon first")));
    EXPECT_TRUE(editors.empty());
}

TEST_F(BundleIconTest, RemovalAsksThenForgetsTheIcon)
{
    bundleIcon2* main = mainTile();
    drop(*main, icns(QStringLiteral("Icon.icns")), 1);
    run(20);
    // The drop has already posted an update, so the removal is measured against this count.
    const int posted = updates.count;
    main->actionMenu_action(QStringLiteral("Delete this Icon..."), {});
    // The popover stays open beside the running test instead of blocking it, so its texts can be
    // read before a button is pushed.
    TWConfirmDeletePopover* asking = main->confirmPopover();
    ASSERT_NE(asking, nullptr);
    // The ring marks the tile in question while the popover is up, and both answers have to clear
    // it.
    EXPECT_TRUE(main->dropRing()->shouldDraw());
    EXPECT_EQ(asking->message(), QStringLiteral("Are you sure you wish to remove the icon for \"Application Icon\"?"));
    EXPECT_EQ(asking->explaination(), QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(asking->deleteButton()->caption(), QStringLiteral("Remove"));
    asking->cancelButton()->Push();
    EXPECT_FALSE(main->dropRing()->shouldDraw());
    EXPECT_EQ(document->bundleContents()->count(), 1u);

    // The drop had marked the document. Without this reset the check after the removal would pass
    // even if the removal marked nothing.
    document->setNeedsSaving(0);
    main->actionMenu_action(QStringLiteral("Delete this Icon..."), {});
    main->confirmPopover()->deleteButton()->Push();
    EXPECT_EQ(document->bundleContents()->count(), 0u);
    EXPECT_FALSE(QFile::exists(package() + QStringLiteral("/Icon.icns")));
    EXPECT_FALSE(main->item);
    // The preview falls back to a picture and is not left empty, so the image alone does not tell
    // whether a tile has an icon; its item does.
    EXPECT_NE(main->iconPreview()->NSImage(), nullptr) << "the generic icon";
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_FALSE(main->dropRing()->shouldDraw());
    run(20);
    // The cancelled attempt posted nothing and the removal exactly once.
    EXPECT_EQ(updates.count, posted + 1);

    // An outside icon stays on disk.
    const QString outside = icns(QStringLiteral("Outside.icns"));
    drop(*main, outside, 0);
    main->actionMenu_action(QStringLiteral("Remove this icon..."), {});
    main->confirmPopover()->deleteButton()->Push();
    // The same button only forgets the reference here. The earlier icon lay in the package and was
    // deleted with its item.
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(document->bundleContents()->count(), 0u);
}

} // namespace

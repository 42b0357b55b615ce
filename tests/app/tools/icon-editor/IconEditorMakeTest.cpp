// The Make view: the template list and its items, applying templates under
// the user's image, starting over from an image and making the icon, over a
// program bundle whose Resources are the staged template artwork.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/tools/AppearanceSwitch.h"
#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/support/Program.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/iconTemplateItem.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/Theme.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/Slider.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using kxtest::setDarkAppearance;

// Each test gets a fresh temporary directory holding a small program bundle, and most tests drive
// a real iconEditor window in it. SetUp installs process-wide state (image readers, dialog
// recording, the menu bar, the executable path) and TearDown takes it back, so anything added to
// one needs its counterpart in the other. Image files that the tests write lie beside the bundle
// in the same directory.
class IconEditorMakeTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down near the end of TearDown, so the windows
        // and dialogs of a test live inside its lifetime.
        ChromeTest::SetUp();
        Foundation::init();
        IcnsImageReader::registerReader();
        Tarnkit::installInteractionDialogs();
        MainMenuBar::resetForTesting();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which therefore must cope with a half-built bundle.
        ASSERT_TRUE(m_bundle.isValid());
        const QString contents = m_bundle.filePath(QStringLiteral("Kestrix.app/Contents"));
        // Making MacOS also creates Contents above it, which the plist and the Resources link
        // need. No executable is written there: only its path is used.
        QDir().mkpath(contents + QStringLiteral("/MacOS"));
        QFile plist(contents + QStringLiteral("/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>test.kestrix</string></dict></plist>\n");
        plist.close();
        // QFile::link takes the target first and the link's name second. Linking avoids a copy of
        // the artwork per test, but it also means that writing below Resources would change the
        // staged files themselves.
        ASSERT_TRUE(QFile::link(QStringLiteral(KX_TEMPLATE_ARTWORK_DIR), contents + QStringLiteral("/Resources")));
        // Ends in a slash, so that tests can append "macOSBS/..." directly.
        m_resources = contents + QStringLiteral("/Resources/");
        // Comes last, when the plist and the Resources link are both on disk for whatever looks
        // the bundle up through this path.
        Foundation::Bundle::setMainExecutablePath(contents + QStringLiteral("/MacOS/Kestrix"));
    }
    void TearDown() override
    {
        // Scripted keys and mouse buttons are process-wide. A test that stops at a failed ASSERT
        // between scripting and resetting would otherwise hand a held Option key to the next test.
        kx::ui::InputState::resetScript();
        // A test can end, or stop early, with its editor still marked as changed. The marks are
        // cleared before the base fixture is torn down, so that no window left over has unsaved
        // changes.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        // The path points into m_bundle, whose directory disappears with the fixture, so it must
        // not outlive the test.
        Foundation::Bundle::setMainExecutablePath(QString());
        kx::ui::registerIcnsReader({});
        Tarnkit::removeInteractionDialogs();
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    // Every call makes a separate window, whose layer stack, template list and settings are its
    // own. The caller's shared pointer is what the test holds it by, and it must stay in scope as
    // long as raw item pointers from the list are used.
    std::shared_ptr<iconEditor> shown()
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        return window;
    }
    // A refused image leaves nothing to make an icon from: an empty well, no
    // main image layer, no file name, Make Icon off.
    static void expectNothingToMake(iconEditor& window)
    {
        EXPECT_FALSE(window.makeIconWell().image());
        EXPECT_FALSE(window.makePreview().findViaIdentifier(QStringLiteral("mainImage")));
        EXPECT_TRUE(window.makeFileName().text().isEmpty());
        // The button is brought up to date by its rule before it is read, so that a state left
        // from earlier, such as the one an Option click forces, cannot decide the check.
        window.updateMakeButton();
        EXPECT_FALSE(window.makeIconButton().enabled());
    }
    // The grid mixes headers and templates, and the cast drops the headers, so an index here is
    // not a grid index. Folder is items()[3] but grid.item(4), because one header stands before
    // it. The pointers are borrowed from the grid.
    static std::vector<iconTemplateItem*> items(iconEditor& window)
    {
        std::vector<iconTemplateItem*> found;
        TWGridView& grid = window.templateList();
        for (std::int64_t i = 0; i < grid.count; ++i)
            if (auto* item = dynamic_cast<iconTemplateItem*>(grid.item(i)))
                found.push_back(item);
        return found;
    }
    // Compares the spelling exactly, with no path cleaning, and returns the first match or null. A
    // relative path such as "macOSBS/applicationIcon.icns" therefore finds only the item that was
    // given it in that form.
    static iconTemplateItem* itemWithPath(iconEditor& window, const QString& path)
    {
        for (iconTemplateItem* item : items(window))
            if (item->path() == path)
                return item;
        return nullptr;
    }
    // A user's image layer as the source well makes it.
    static std::shared_ptr<LRLNSImage> mainImage(iconEditor& window)
    {
        // The layer carries no picture and does not go through the well, so the well, the file
        // labels and Make Icon stay as they were. That is enough for tests that look only at
        // stacking and blending.
        auto layer = std::make_shared<LRLNSImage>();
        layer->identifier = QStringLiteral("mainImage");
        // The stack runs from bottom to top: the back of the vector lies over everything, the
        // front is where a template goes.
        window.makePreview().item.push_back(layer);
        return layer;
    }
    // Writes a PNG of one colour at 1024 x 1024, the least size the editor accepts. A name used
    // twice in one test overwrites the earlier file, which some tests do on purpose.
    QString imageFile(const QString& name, QColor colour)
    {
        QImage picture(1024, 1024, QImage::Format_ARGB32);
        picture.fill(colour);
        const QString path = m_bundle.filePath(name);
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and so
        // cannot stand in a function that returns one.
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    // The image a native button message answers.
    static kx::ui::appkit::NSImage* buttonImage(kx::ui::Control& button, const char* selector)
    {
        // Asks the native object behind the control instead of its C++ wrapper, so the check
        // covers what the system button was really given. The result is null when the answer is
        // not an NSImage.
        return dynamic_cast<kx::ui::appkit::NSImage*>(kx::ns::objectFromValue(kx::ns::sendMessage(button.handle(), selector)));
    }
    // The directory is deleted when the fixture is destroyed, after TearDown.
    QTemporaryDir m_bundle;
    QString m_resources;
};

// Compares the whole list with a table of 19 rows: 16 templates and 3 headers. A template added,
// moved or renamed has to be changed here too, and in the tests that pick items by index.
TEST_F(IconEditorMakeTest, TheListHoldsTheTemplatesInOrder)
{
    auto window = shown();
    struct row {
        const char* caption; // nullptr: a header with title `path`
        QString path;
        // The blending that a main image takes when this template is applied, checked again in the
        // test of templateApply. For headers the 0 is only filler: the loop moves on before it is
        // read.
        std::int64_t operation;
    };
    const QString bs = m_resources + QStringLiteral("macOSBS/"), cat = m_resources + QStringLiteral("macOSCatalina/"),
                  other = m_resources + QStringLiteral("otherIcons/");
    // "App" alone is listed by a path relative to Resources. The other templates that have a file
    // are listed by absolute path, hence the prefixes.
    const std::vector<row> expected = {
        {"None", QString(), 2},
        {nullptr, QStringLiteral("macOS Big Sur and newer"), 0},
        {"App", QStringLiteral("macOSBS/applicationIcon.icns"), 5},
        {"Document", bs + QStringLiteral("documentIcon.icns"), 14},
        {"Folder", bs + QStringLiteral("folderIcon.icns"), 2},
        {"DMG", bs + QStringLiteral("dmgIcon.icns"), 2},
        {"External", bs + QStringLiteral("Removable.icns"), 2},
        {"Internal", bs + QStringLiteral("StartupDisk.icns"), 2},
        {"Assistant", bs + QStringLiteral("Assistant.icns"), 2},
        {nullptr, QStringLiteral("macOS Catalina and below"), 0},
        {"Document", cat + QStringLiteral("documentIcon.icns"), 14},
        {"Folder", cat + QStringLiteral("folderIcon.icns"), 2},
        {"DMG", cat + QStringLiteral("dmgIcon.icns"), 2},
        {"External", cat + QStringLiteral("driveIcon.icns"), 2},
        {"Internal", cat + QStringLiteral("disk.icns"), 2},
        {"Assistant", cat + QStringLiteral("Assistant.icns"), 2},
        {nullptr, QStringLiteral("Others"), 0},
        {"Bundle", other + QStringLiteral("KEXT.icns"), 2},
        {"Installer", other + QStringLiteral("package.icns"), 2},
    };
    TWGridView& grid = window->templateList();
    // An ASSERT, since the loop below indexes the grid by the table and a shorter list would be
    // read past its end.
    ASSERT_EQ(grid.count, std::int64_t(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const row& r = expected[i];
        // A null caption marks a header row, whose title is kept in the path field.
        if (!r.caption) {
            auto* header = dynamic_cast<iconTemplateHeader*>(grid.item(std::int64_t(i)));
            ASSERT_NE(header, nullptr) << i;
            EXPECT_EQ(header->Label1().text(), r.path) << i;
            continue;
        }
        auto* item = dynamic_cast<iconTemplateItem*>(grid.item(std::int64_t(i)));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->Label1().text(), QString::fromLatin1(r.caption)) << i;
        // Absolute paths are cleaned on both sides, because the list may spell the same file with
        // extra "." or ".." parts. Cleaning works on the text only and does not resolve the
        // Resources link. Empty and relative paths are expected exactly as in the table.
        EXPECT_EQ(QDir::cleanPath(item->path()), r.path.isEmpty() || !r.path.startsWith(QLatin1Char('/')) ? r.path : QDir::cleanPath(r.path))
            << i;
        EXPECT_EQ(item->operation, r.operation) << r.caption;
        // Every staged template shows its artwork; "None" the system's icon.
        EXPECT_NE(item->icon().image(), nullptr) << r.caption;
    }
    // The list sits in GroupBox3, the same box whose height changes when a template is applied.
    EXPECT_EQ(grid.parent(), &window->GroupBox3());
    EXPECT_EQ(grid.insets.top, 6);
    EXPECT_EQ(grid.insets.bottom, 6);
}

// The expected values follow from columns 90 wide. As many as fit are used, no more than there are
// items and at least one, and the rest is split into one gap more than there are columns. For 294
// and 19 items: 3 columns leave 24, over 4 gaps gives 6. With only 2 items, 114 is left over 3
// gaps, which gives 38.
TEST_F(IconEditorMakeTest, ColumnsShareTheLeftOverWidthAndNeverGoNegative)
{
    const struct {
        double width;
        std::int64_t count;
        // The edges: at 269 the third column no longer fits, so 89 is shared by 3 gaps. At 80 not
        // even one column fits, and the negative rest becomes 0. With no items one column is still
        // assumed, so 294 gives 204 / 2 = 102.
        double padding;
    } cases[] = {{294, 19, 6}, {270, 19, 0}, {269, 19, 89.0 / 3}, {180, 19, 0}, {100, 19, 5}, {80, 19, 0}, {0, 19, 0},
                 {294, 2, 38}, {294, 0, 102}, {60, 0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(iconEditor::templateListPadding(c.width, c.count), c.padding, 1e-9) << c.width << " " << c.count;
}

// Items are built here without a grid or a window, so the icon lookup is tested by itself. The
// bare word "pdf" finds nothing while ".pdf" does: the dot is what makes it a file type. A failed
// lookup leaves the icon empty but keeps the path and the caption.
TEST_F(IconEditorMakeTest, ItemsFindTheirIconsByNameTypeOrCode)
{
    const struct {
        QString path;
        bool icon;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("no such image here"), false},
        {QStringLiteral("pdf"), false},
        {QStringLiteral(".pdf"), true},
        {QStringLiteral("docu"), true},
        {QStringLiteral("NSFolder"), true},
        {QStringLiteral("macOSBS/folderIcon.icns"), true},
    };
    for (const auto& c : cases) {
        iconTemplateItem item(QStringLiteral("Caption"), c.path);
        EXPECT_EQ(item.icon().image() != nullptr, c.icon) << c.path.toStdString();
        EXPECT_EQ(item.path(), c.path);
        EXPECT_EQ(item.Label1().text(), QStringLiteral("Caption"));
    }
    // The default constructor gives a caption but no path, unlike the two-argument form, which
    // takes both as they are.
    iconTemplateItem plain;
    EXPECT_EQ(plain.Label1().text(), QStringLiteral("Application"));
    EXPECT_TRUE(plain.path().isEmpty());
}

TEST_F(IconEditorMakeTest, AClickSelectsTheItemEveryTimeAndRemovalDetachesIt)
{
    auto window = shown();
    // Index 3 counts templates only. The caption check that follows stops the test if the list's
    // order ever changes.
    iconTemplateItem* folder = items(*window)[3];
    ASSERT_EQ(folder->Label1().text(), QStringLiteral("Folder"));
    int clicks = 0;
    EXPECT_FALSE(folder->Event_MouseDown(5, 5)) << "the item tracks no drag";
    EXPECT_TRUE(folder->selected());
    // The window's handler applied the template: the folder lies at the bottom.
    ASSERT_FALSE(window->makePreview().item.empty());
    EXPECT_EQ(window->makePreview().item.front()->identifier, QStringLiteral("template"));
    EXPECT_EQ(window->makePreview().item.front()->displayName, QStringLiteral("Folder"));
    EXPECT_TRUE(window->contentsChanged());

    // The window's own handler is taken off first, so that the next click reaches only the counter
    // and does not apply the template again.
    folder->clicked.detach();
    folder->clicked.attach([&clicks](iconTemplateItem&) { ++clicks; });
    folder->Event_MouseDown(5, 5);
    EXPECT_EQ(clicks, 1) << "an already selected item raises clicked again";
    EXPECT_TRUE(folder->selected());

    TWGridView& grid = window->templateList();
    // This item still has the window's handler attached, which is what makes the detaching
    // visible. It is read again after the removal, so the test relies on remove with false leaving
    // the object alive.
    iconTemplateItem* dmg = items(*window)[4];
    grid.remove(dmg, false);
    EXPECT_FALSE(dmg->clicked.isAttached());
    // The DMG item stood at grid index 5, so removing it did not move the header at index 1.
    // Headers raise no clicks, and removing one must work just the same: 19 - 2 = 17.
    auto* header = grid.item(1);
    grid.remove(header, false);
    EXPECT_EQ(grid.count, 17);
}

// Runs templateApply over every kind of path: a listed file, the application artwork by path and
// by code, the empty path and a path that does not exist. Each case checks the layer, the main
// image's blending, the selection, the height of the box and the options.
TEST_F(IconEditorMakeTest, ApplyingATemplateBuildsOneLayerAndSetsTheImagesBlending)
{
    const QString bsDocument = m_resources + QStringLiteral("macOSBS/documentIcon.icns");
    const QString bsFolder = m_resources + QStringLiteral("macOSBS/folderIcon.icns");
    const struct {
        const char* name;
        QString path;
        // Matters only for the application artwork: with clamping on the main image gets 5, with
        // clamping off 2. The other cases leave it off the table of effects by passing false.
        bool clampingDisabled;
        bool app; // the template layer is the application artwork
        bool layer;
        std::int64_t blending;
        int selected; // items selected afterwards
        // 170 goes with the application artwork and 257 with everything else, "None" and unknown
        // paths included.
        int boxHeight;
    } cases[] = {
        {"App clamped", QStringLiteral("macOSBS/applicationIcon.icns"), false, true, true, 5, 1, 170},
        {"App unclamped", QStringLiteral("macOSBS/applicationIcon.icns"), true, true, true, 2, 1, 170},
        {"APPL", QStringLiteral("APPL"), false, true, true, 2, 0, 170},
        {"Document", bsDocument, false, false, true, 14, 1, 257},
        {"Folder", bsFolder, false, false, true, 2, 1, 257},
        {"None", QString(), false, false, false, 2, 1, 257},
        {"unknown", QStringLiteral("/no/such/template.icns"), false, false, true, 2, 0, 257},
    };
    // A new window per case, so that no selection, layer or setting of the case before can pass a
    // check by accident.
    for (const auto& c : cases) {
        auto window = shown();
        // The list holds native paths; take the list's own spelling of the file.
        QString path = c.path;
        // Selection goes by the item's own path string. The table's path is therefore exchanged
        // for the spelling in the list when both name the same file. "APPL" and the unknown path
        // match no item and stay as they are, which is why those cases expect nothing selected.
        for (iconTemplateItem* candidate : items(*window))
            if (!c.path.isEmpty() && QDir::cleanPath(candidate->path()) == QDir::cleanPath(c.path))
                path = candidate->path();
        // Set before the template is applied, because templateApply reads it to choose between
        // blending 5 and 2.
        window->appTemplateSettings->setClampingDisabled(c.clampingDisabled);
        auto image = mainImage(*window);
        // Applied twice on purpose: the second call must replace the first template layer, not
        // stack another one. Two layers are then the template and the main image, and with "None"
        // only the image is left.
        window->templateApply(path, QString::fromLatin1(c.name));
        window->templateApply(path, QString::fromLatin1(c.name));
        layerRenderer& stack = window->makePreview();
        ASSERT_EQ(stack.count(), c.layer ? 2 : 1) << c.name;
        if (c.layer) {
            const auto& bottom = stack.item.front();
            EXPECT_EQ(bottom->identifier, QStringLiteral("template")) << c.name;
            EXPECT_EQ(bottom->displayName, QString::fromLatin1(c.name)) << c.name;
            // The class of the bottom layer tells the two kinds apart. The application artwork is
            // drawn from settings, the others from an image file.
            auto app = std::dynamic_pointer_cast<LRLBigSurApplication2>(bottom);
            EXPECT_EQ(app != nullptr, c.app) << c.name;
            if (app) {
                // Sharing one settings object is what lets the option controls change a layer that
                // is already in the stack.
                EXPECT_EQ(app->settings.get(), window->appTemplateSettings.get()) << "shared, not copied";
            } else {
                EXPECT_NE(std::dynamic_pointer_cast<LRLNSImage>(bottom), nullptr) << c.name;
            }
        }
        EXPECT_EQ(image->blending, c.blending) << c.name;
        int selected = 0;
        for (iconTemplateItem* item : items(*window)) {
            // Adds the flag as 0 or 1, so the sum shows both a missing selection and a second item
            // left selected.
            selected += item->selected();
            if (item->selected()) {
                EXPECT_EQ(item->path(), path) << c.name;
            }
        }
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(window->GroupBox3().height(), c.boxHeight) << c.name;
        EXPECT_EQ(window->bsappIconOptions().enabled(), c.app) << c.name;
        // With the mark cleared, Close finds no change to ask about and the loop can go on.
        window->setContentsChanged(false);
        window->Close();
    }
}

// Nothing stops two items from having the same path. Both are then selected, and the main image
// takes the blending of the one further down the list.
TEST_F(IconEditorMakeTest, TwoItemsWithOnePathAreBothSelectedAndTheLaterOneBlends)
{
    auto window = shown();
    std::vector<iconTemplateItem*> all = items(*window);
    // Folder keeps its operation 2 and DMG is given 14, so the 14 expected below can only come
    // from the later item.
    all[3]->setPath(QStringLiteral("docu"));
    all[4]->setPath(QStringLiteral("docu"));
    all[4]->operation = 14;
    auto image = mainImage(*window);
    window->templateApply(QStringLiteral("docu"), QStringLiteral("docu"));
    EXPECT_TRUE(all[3]->selected());
    EXPECT_TRUE(all[4]->selected());
    EXPECT_EQ(image->blending, 14);
    // A main image of another class keeps its blending.
    window->makePreview().item.pop_back();
    auto other = std::make_shared<LRLCGImage>();
    other->identifier = QStringLiteral("mainImage");
    other->blending = 7;
    window->makePreview().item.push_back(other);
    // The empty path is that of "None", whose operation 2 would reach an LRLNSImage. The 7
    // survives because the identifier alone is not enough: the layer's class is checked as well.
    window->templateApply(QString(), QString());
    EXPECT_EQ(other->blending, 7);
}

// Make Icon needs both an image in the well and at least one ticked size. The test breaks each
// condition in turn and then makes an icon of a single size.
TEST_F(IconEditorMakeTest, MakeIconNeedsAnImageAndATickedSize)
{
    auto window = shown();
    window->updateMakeButton();
    EXPECT_FALSE(window->makeIconButton().enabled()) << "empty well";
    QString error;
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(imageFile(QStringLiteral("a.png"), Qt::red)), error)) << error.toStdString();
    window->updateMakeButton();
    EXPECT_TRUE(window->makeIconButton().enabled());
    // Changing a size box runs the button's rule by itself, so no updateMakeButton call is needed
    // from here on.
    for (int i = 0; i < 10; ++i)
        window->sizeCheckBox(i).setValue(false);
    EXPECT_FALSE(window->makeIconButton().enabled()) << "no size ticked";
    // With one box ticked the icon must hold one element only. Box 5 stands for "ic11", whose
    // picture is 32 pixels wide.
    window->sizeCheckBox(5).setValue(true);
    EXPECT_TRUE(window->makeIconButton().enabled());

    window->makeIconButton().Push();
    // An ASSERT, as are the count and the well's result above, because the lines that follow reach
    // into the element.
    ASSERT_TRUE(window->icns());
    ASSERT_EQ(window->icns()->elements.size(), 1);
    EXPECT_EQ(window->icns()->elements[0]->identifier(), QStringLiteral("ic11"));
    EXPECT_EQ(window->icns()->elements[0]->image->width(), 32u);
    EXPECT_EQ(window->content().value(), 1);
    EXPECT_TRUE(window->contentsChanged());
}

// create empties the stack, applies the template and then puts the image over it. Its result
// speaks only of the image: a refused image gives false even though the template has been applied.
TEST_F(IconEditorMakeTest, CreateStartsOverFromAnImageAndATemplate)
{
    auto window = shown();
    // An old layer for create to clear away. Without it the count of 1 below would prove nothing.
    mainImage(*window);
    // An empty file item means that no image was asked for. That counts as success and raises no
    // dialog, and the scale then has nothing to act on.
    EXPECT_TRUE(window->create(kx::FileItem(), QStringLiteral("docu"), 0.5));
    ASSERT_EQ(window->makePreview().count(), 1) << "the old layers are gone";
    EXPECT_EQ(window->makePreview().item[0]->displayName, QStringLiteral("docu"));
    EXPECT_TRUE(interaction().dialogs().isEmpty());

    const QString broken = m_bundle.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    EXPECT_FALSE(window->create(kx::FileItem(broken), QStringLiteral("macOSBS/applicationIcon.icns"), 0.5))
        << "the opener is told the image was refused";
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the image file \"broken.png\""));
    ASSERT_EQ(window->makePreview().count(), 1) << "the template is applied all the same";
    EXPECT_NE(std::dynamic_pointer_cast<LRLBigSurApplication2>(window->makePreview().item[0]), nullptr);

    // Too small for an icon: refused with the size it needs.
    QImage small(256, 256, QImage::Format_ARGB32);
    small.fill(Qt::green);
    const QString smallPath = m_bundle.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(smallPath, "PNG"));
    // The recorded dialogs add up over a test. They are cleared so that the count of 1 belongs to
    // this refusal.
    interaction().clear();
    // No template is given here, so the only thing that can go wrong is the size: 256 is under the
    // 1024 needed.
    EXPECT_FALSE(window->create(kx::FileItem(smallPath), QString(), 1.0));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(QStringLiteral("It needs to be at least 1024 x 1024.")))
        << interaction().dialogs().first().explanation.toStdString();
    // Exactly 1024 x 1024 is accepted, which shows the limit itself to be allowed.
    EXPECT_TRUE(window->create(kx::FileItem(imageFile(QStringLiteral("big.png"), Qt::red)), QString(), 1.0));

    // The opener's discard closes at once, asking nothing, changed or not.
    interaction().clear();
    // Makes sure that discard is tried on a changed window. On an unchanged one, closing without a
    // question would show nothing.
    ASSERT_TRUE(window->contentsChanged());
    window->discard();
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

// The well shows a thumbnail of any image it can read scaled; the renderer
// draws the file at its full size. One too large for the memory that takes
// (here beyond an allocation limit lowered to 8 MB, so a 2048-pixel square
// stands for the 20000-pixel one) is refused with its reason, by the opener
// and by the well, and leaves nothing to make an icon from.
TEST_F(IconEditorMakeTest, AnImageTheRendererCannotDrawIsRefusedBeforeAnythingIsMade)
{
    // At 4 bytes a pixel this takes 2048 x 2048 x 4 = 16777216 bytes, twice the lowered limit of 8
    // x 1024 x 1024 = 8388608. Both numbers appear in the message checked below.
    QImage picture(2048, 2048, QImage::Format_ARGB32);
    picture.fill(Qt::darkMagenta);
    const QString path = m_bundle.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(8);
    // The limit is static in QImageReader and so shared by the whole process. The guard puts it
    // back even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });

    auto window = shown();
    EXPECT_FALSE(window->create(kx::FileItem(path), QString(), 1.0)) << "the opener is told the image was refused";
    QString error;
    // The well reports success because its scaled read fits the limit. The refusal comes
    // afterwards from the renderer, as a dialog and not through the result or the error string.
    EXPECT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(path), error)) << "the well reads its thumbnail";
    // One dialog from create and one from the well, both with the same message and reason.
    ASSERT_EQ(interaction().dialogs().size(), 2);
    for (const auto& box : interaction().dialogs()) {
        EXPECT_EQ(box.message, QStringLiteral("Unable to use the image file \"huge.png\""));
        EXPECT_TRUE(box.explanation.startsWith(QStringLiteral("The image is 2048 x 2048 pixels: drawing it would take 16777216 "
                                                              "bytes of memory, more than the 8388608 bytes an image may take.")))
            << box.explanation.toStdString();
    }
    expectNothingToMake(*window);
    window->setContentsChanged(false);
}

// The well reads a thumbnail of the file; the renderer then reads the file
// again at its full size. One that another program rewrote in between can
// decode to nothing there: here a PNG cut short in its image data, its
// header whole. The renderer's own read refuses it with its reason, for the
// file it drew before as for one it never drew, and leaves nothing to make
// an icon from.
TEST_F(IconEditorMakeTest, AnImageThatDecodesToNothingIsRefusedBeforeAnythingIsMade)
{
    // drawn is the file shown first, whole. rewritten is the name under which its first half is
    // then saved. Equal names test a file the layer already knows, different names one it has
    // never read.
    struct Case {
        const char* what;
        QString drawn;
        QString rewritten;
    };
    const QList<Case> cases = {
        {"the file drawn before", QStringLiteral("again.png"), QStringLiteral("again.png")},
        {"another file", QStringLiteral("first.png"), QStringLiteral("cut.png")},
    };
    // One window for both cases: the second one starts from whatever the first refusal left, and
    // so also shows that the editor takes a good image again afterwards.
    auto window = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString drawn = imageFile(c.drawn, Qt::darkCyan);
        QString error;
        ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(drawn), error)) << error.toStdString();
        ASSERT_TRUE(window->makePreview().findViaIdentifier(QStringLiteral("mainImage")));
        QFile whole(drawn);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        // The bytes must be read before the file below is opened, since in the first case that is
        // the same file and opening it truncates it.
        const QByteArray bytes = whole.readAll();
        whole.close();
        const QString path = m_bundle.filePath(c.rewritten);
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(cut.write(bytes.left(bytes.size() / 2)), bytes.size() / 2);
        // A modification time of its own, whatever the clock's second.
        ASSERT_TRUE(cut.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC),
                                    QFileDevice::FileModificationTime));
        cut.close();
        // These two checks confirm the staged damage. The size is still readable from the header,
        // so the file gets past any check of its dimensions, and only decoding it fails.
        ASSERT_EQ(QImageReader(path).size(), QSize(1024, 1024)) << "the header is whole";
        ASSERT_TRUE(QImageReader(path).read().isNull()) << "the data decodes to nothing";

        interaction().clear();
        // Calls the handler that normally runs once the well has read its thumbnail. Going through
        // createFromFile would let the well read the cut file first, and the renderer's own read
        // would not be what is tested.
        window->makeIconWell_updatedFromFile(kx::FileItem(path));
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the image file \"%1\"").arg(c.rewritten));
        EXPECT_EQ(interaction().dialogs().first().explanation,
                  QStringLiteral("The image decodes to no picture that can be drawn: maybe this format isn't supported or the "
                                 "file is corrupt."));
        expectNothingToMake(*window);
    }
    window->setContentsChanged(false);
}

// A named pipe under an image's name is refused at once, not waited on.
TEST_F(IconEditorMakeTest, APipeInPlaceOfAnImageIsRefusedAtOnce)
{
    const QString pipe = m_bundle.filePath(QStringLiteral("pipe.png"));
    // Nothing ever opens the writing end, so code that opened the pipe for a plain blocking read
    // would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    auto window = shown();
    EXPECT_FALSE(window->create(kx::FileItem(pipe), QString(), 1.0));
    QString error;
    // The well has its own way in, apart from create, and has to refuse the pipe as well.
    EXPECT_FALSE(window->makeIconWell().createFromFile(kx::FileItem(pipe), error));
    EXPECT_FALSE(window->makePreview().findViaIdentifier(QStringLiteral("mainImage")));
    window->setContentsChanged(false);
}

// Every 100 steps of the slider are one stage, and sizes between two stages are interpolated and
// cut to a whole number. At 333 that is 33 hundredths of the way from 64 to 128: 64 + 21.12 =
// 85.12, so 85. At 699 it is 512 + 506.88, so 1018 and not 1019.
TEST_F(IconEditorMakeTest, TheSliderBlendsTheStagesAndTruncates)
{
    const struct {
        int value;
        std::int64_t size;
    } cases[] = {{0, 16}, {50, 24}, {99, 31}, {100, 32}, {150, 40}, {333, 85}, {350, 96}, {600, 512}, {650, 768}, {699, 1018}, {700, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(iconEditor::previewSizeForSlider(c.value), c.size) << c.value;
    auto window = shown();
    // The first half tests the calculation alone. Here the slider's change has to reach the
    // preview without any further call.
    window->Slider1().setValue(650);
    EXPECT_EQ(window->makePreview().iconSize(), 768);
    window->Slider1().setValue(99);
    EXPECT_EQ(window->makePreview().iconSize(), 31);
}

// Follows the main image layer through a series of files in the well: the same file, the file
// saved anew, a link to it, a file differing in case, another file and none. The steps build on
// each other, and the pointer in first tells whether the layer was kept or replaced.
TEST_F(IconEditorMakeTest, TheWellsFileBecomesTheMainImageLayer)
{
    auto window = shown();
    EXPECT_TRUE(window->makeFileName().text().isEmpty());
    const QString a = imageFile(QStringLiteral("A.png"), Qt::red);
    const QString b = imageFile(QStringLiteral("B.png"), Qt::blue);
    QString error;
    layerRenderer& stack = window->makePreview();
    // Collects by identifier, so a second main image left in the stack would be counted. A layer
    // of another class would enter as null, which the check of first catches.
    const auto mainLayers = [&stack] {
        std::vector<std::shared_ptr<LRLNSImage>> found;
        for (const auto& layer : stack.item)
            if (layer->identifier == QStringLiteral("mainImage"))
                found.push_back(std::dynamic_pointer_cast<LRLNSImage>(layer));
        return found;
    };
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(a), error)) << error.toStdString();
    ASSERT_EQ(mainLayers().size(), 1u);
    const auto first = mainLayers()[0];
    ASSERT_TRUE(first);
    EXPECT_EQ(first->displayName, QStringLiteral("A.png"));
    EXPECT_EQ(window->makeFileName().text(), QStringLiteral("A.png"));
    EXPECT_TRUE(window->makeFileInfo().text().startsWith(QStringLiteral("Modified: Today at "))) << window->makeFileInfo().text().toStdString();
    EXPECT_TRUE(window->makeFileInfo().text().contains(QStringLiteral("; "))) << window->makeFileInfo().text().toStdString();

    // The same file unchanged: the layer stays, placement kept, no reload.
    first->scale = 0.75;
    // Kept by value for the comparison after the file has been touched, when the layer's own date
    // has moved on.
    const auto readAt = first->lastReadDate;
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(a), error));
    ASSERT_EQ(mainLayers().size(), 1u);
    EXPECT_EQ(mainLayers()[0], first);
    EXPECT_EQ(first->scale, 0.75);

    // Saved anew: the same layer re-reads it.
    QFile touched(a);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // 60 seconds ahead, so that the time differs from the one already read even if all of this
    // happens within one second. Opening for reading and writing leaves the content alone.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(a), error));
    EXPECT_EQ(mainLayers()[0], first);
    // Both dates must be there before they are dereferenced on the next line.
    ASSERT_TRUE(first->lastReadDate && readAt);
    EXPECT_NE(first->lastReadDate->totalSeconds(), readAt->totalSeconds());

    // Through a link: the same file.
    const QString link = m_bundle.filePath(QStringLiteral("link.png"));
    // The link has a name and a path of its own, yet the layer is kept: files are compared by what
    // they lead to, not by how they are spelled.
    ASSERT_TRUE(QFile::link(a, link));
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(link), error));
    EXPECT_EQ(mainLayers()[0], first);

    // Another file, whose name differs only in case: a new layer of its own.
    const QString lower = imageFile(QStringLiteral("a.png"), Qt::green);
    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(lower), error));
    ASSERT_EQ(mainLayers().size(), 1u);
    EXPECT_NE(mainLayers()[0], first);
    EXPECT_EQ(mainLayers()[0]->path, kx::FileItem(lower).nativePath());

    ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(b), error));
    ASSERT_EQ(mainLayers().size(), 1u);
    EXPECT_EQ(mainLayers()[0]->displayName, QStringLiteral("B.png"));
    // The new layer is also the selected one, so the selection does not stay on the layer that was
    // replaced.
    EXPECT_EQ(stack.selectedLayer, mainLayers()[0]);
    EXPECT_TRUE(window->makeIconButton().enabled());

    // Clearing takes the layer and the labels away, twice over.
    for (int round = 0; round < 2; ++round) {
        // Clearing goes through setImage, not through a file. The second round clears a well that
        // is already empty, which must change nothing.
        window->makeIconWell().setImage(nullptr);
        EXPECT_TRUE(mainLayers().empty());
        EXPECT_TRUE(window->makeFileName().text().isEmpty());
        EXPECT_TRUE(window->makeFileInfo().text().isEmpty());
        EXPECT_FALSE(window->makeIconButton().enabled());
    }
}

// The scale goes to the image and the template lies beneath it. The second create, without a
// template, must remove both old layers, so the new image moves down to index 0.
TEST_F(IconEditorMakeTest, CreateScalesTheNewImage)
{
    auto window = shown();
    window->create(kx::FileItem(imageFile(QStringLiteral("c.png"), Qt::yellow)), QStringLiteral("docu"), 0.5);
    layerRenderer& stack = window->makePreview();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.item[0]->identifier, QStringLiteral("template"));
    EXPECT_EQ(stack.item[1]->identifier, QStringLiteral("mainImage"));
    EXPECT_EQ(stack.item[1]->scale, 0.5);
    window->create(kx::FileItem(imageFile(QStringLiteral("d.png"), Qt::yellow)), QString(), 1.0);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.item[0]->scale, 1.0);
}

// Saves an editor's state in one window and restores it in others, first with the source image in
// place and then with it deleted.
TEST_F(IconEditorMakeTest, AManifestSavedAndReopenedRebuildsTheView)
{
    const QString source = imageFile(QStringLiteral("source.png"), QColor(200, 60, 60));
    const QString manifestPath = m_bundle.filePath(QStringLiteral("icon.lumiMini"));
    {
        // The saving window is closed at the end of this block, so what the next window shows can
        // only come from the file.
        auto window = shown();
        window->create(kx::FileItem(source), QStringLiteral("macOSBS/applicationIcon.icns"), 0.5);
        // Changed after create, away from the stored default row 0, so that the mode found on
        // reopening must have come from the manifest.
        window->appTemplateSettings->setMode(1);
        window->appTemplateSettings->angle = 45;
        QString error;
        ASSERT_TRUE(window->saveManifest(kx::FileItem(manifestPath), error)) << error.toStdString();
        window->setContentsChanged(false);
        window->Close();
    }
    // What was written is plain JSON with the stack and the settings.
    QProcess reader;
    // Python reads the file independently of the program's own JSON code, so a format that only
    // the program understands would be noticed. The layers are listed from the bottom up:
    // template, then mainImage.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import json,sys; d=json.load(open(sys.argv[1])); "
                                                       "print(len(d['layers']), d['layers'][0]['identifier'], d['layers'][1]['identifier'], "
                                                       "'appTemplateSettings' in d)"),
                  manifestPath});
    reader.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), QStringLiteral("2 template mainImage True"));

    auto window = shown();
    window->setManifestFile(kx::FileItem(manifestPath));
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    layerRenderer& stack = window->makePreview();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_NE(std::dynamic_pointer_cast<LRLBigSurApplication2>(stack.item[0]), nullptr);
    // Restoring must join the layer to the window's settings again. With a copy, the option
    // controls would no longer reach the artwork.
    EXPECT_EQ(std::dynamic_pointer_cast<LRLBigSurApplication2>(stack.item[0])->settings.get(), window->appTemplateSettings.get());
    EXPECT_EQ(stack.item[1]->identifier, QStringLiteral("mainImage"));
    EXPECT_EQ(stack.item[1]->scale, 0.5);
    EXPECT_NE(window->makeIconWell().image(), nullptr) << "the well holds the source again";
    EXPECT_EQ(window->makeFileName().text(), QStringLiteral("source.png"));
    EXPECT_EQ(window->appTemplateSettings->mode(), 1);
    EXPECT_TRUE(itemWithPath(*window, QStringLiteral("macOSBS/applicationIcon.icns"))->selected());
    // The controls follow the restored settings too, not only the settings object.
    EXPECT_EQ(window->BSAppIconColorMode().selectedRowIndex(), 1);

    // The source gone: false with the well's reason, the rest applied.
    ASSERT_TRUE(QFile::remove(source));
    auto again = shown();
    again->setManifestFile(kx::FileItem(manifestPath));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There was a problem restoring the icon manifest \"icon.lumiMini\""));
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains(QStringLiteral("source.png")));
    // Both layers are still there: the main image layer comes from the manifest and stays,
    // although its file can no longer be read.
    EXPECT_EQ(again->makePreview().count(), 2);
    EXPECT_TRUE(itemWithPath(*again, QStringLiteral("macOSBS/applicationIcon.icns"))->selected());
}

// A manifest with gaps changes only what it names. Settings, well and selection stay as they were,
// and the call counts as a success with no error text.
TEST_F(IconEditorMakeTest, AManifestWithoutSourceOrKnownTemplateKeepsTheRest)
{
    auto window = shown();
    iconTemplateItem* folder = items(*window)[3];
    // Selects Folder and puts its template layer in the stack, which gives the manifest something
    // to leave alone.
    folder->Event_MouseDown(1, 1);
    window->appTemplateSettings->angle = 30;
    // One template layer and nothing else: no source image, no settings. No item in the list has
    // the path "docu".
    auto manifest = kx::JSONItem::parse(QStringLiteral(R"({"layers":[{"_class":"LRLNSImage","identifier":"template","path":"docu",
        "centerX":0.5,"centerY":0.5,"scale":1}]})"));
    QString error;
    EXPECT_TRUE(window->setManifest(manifest, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(window->appTemplateSettings->angle, 30) << "no settings in the manifest: kept";
    EXPECT_EQ(window->makeIconWell().image(), nullptr);
    EXPECT_TRUE(folder->selected()) << "a path no item has leaves the selection";
    // Stacked onto the layers already there.
    EXPECT_EQ(window->makePreview().count(), 2);
}

// Covers the option controls first over an empty stack and then over a template with a main image.
// Colour and clamping are stored only when there are layers, mode and angle in either case.
TEST_F(IconEditorMakeTest, TheOptionsStoreIntoTheSharedSettings)
{
    auto window = shown();
    appIconSettings& settings = *window->appTemplateSettings;
    NSColorWell& fore = window->BSAppIconForeColorPicker();

    // An empty stack: the colour and clamp handlers store nothing.
    fore.radoColor(kx::Color{255, 0, 0, 0});
    // The event is raised by hand, standing for the user's choice in the colour panel. Setting a
    // value on the check box or the mode list below needs no such step.
    fore.colorChangedEvent.raise(fore);
    window->BSAppIconClampToShape().setValue(true);
    EXPECT_FALSE(settings.clampingDisabled());
    // Green is the telling component: white has it at 1 and the refused red at 0, while red itself
    // is 1 in both.
    EXPECT_NEAR(settings.foreColor()->green(), 1.0, 1e-9) << "still the white it started with";
    EXPECT_FALSE(window->contentsChanged());
    // Mode and angle store anyway.
    window->BSAppIconColorMode().setSelectedRowIndex(0);
    EXPECT_FALSE(window->contentsChanged()) << "the row already stored marks nothing";
    EXPECT_FALSE(window->BSAppIconBackColorPicker().visible());
    EXPECT_FALSE(window->BSAppIconAngle().visible());
    // Mode 2 uses both a second colour and an angle, so both controls appear. In mode 0 neither
    // does.
    window->BSAppIconColorMode().setSelectedRowIndex(2);
    EXPECT_EQ(settings.mode(), 2);
    EXPECT_TRUE(window->BSAppIconBackColorPicker().visible());
    EXPECT_TRUE(window->BSAppIconAngle().visible());
    EXPECT_TRUE(window->contentsChanged());
    const struct {
        int value;
        double angle;
    } angles[] = {{90, 269}, {0, 359}, {359, 0}};
    // The dial and the stored angle run in opposite directions, as 359 minus the value: 90 gives
    // 269, 0 gives 359 and 359 gives 0.
    for (const auto& a : angles) {
        window->BSAppIconAngle().setValue(a.value);
        EXPECT_EQ(settings.angle, a.angle) << a.value;
    }

    // With layers the colours arrive in generic RGB and the clamp sets the blending.
    window->templateApply(QStringLiteral("macOSBS/applicationIcon.icns"), QStringLiteral("App"));
    auto image = mainImage(*window);
    // templateApply has marked the window as changed. The mark is cleared so that the check below
    // answers for the colour alone.
    window->setContentsChanged(false);
    fore.radoColor(kx::Color{255, 0, 0, 0});
    fore.colorChangedEvent.raise(fore);
    EXPECT_NEAR(settings.foreColor()->red(), 1.0, 1e-6);
    EXPECT_NEAR(settings.foreColor()->green(), 0.0, 1e-6);
    EXPECT_TRUE(window->contentsChanged());
    // Shown again, the wells take the stored colours back.
    fore.radoColor(kx::Color{0, 0, 255, 0});
    window->showAppOptions(true, false);
    EXPECT_EQ(fore.radoColor().red, 255);
    EXPECT_EQ(fore.radoColor().blue, 0);
    // A ticked box means that clamping is disabled, in spite of the control's name. Ticked gives
    // the main image blending 2, unticked 5.
    const struct {
        bool checked;
        std::int64_t blending;
    } clamps[] = {{true, 2}, {false, 5}};
    for (const auto& c : clamps) {
        window->BSAppIconClampToShape().setValue(c.checked);
        EXPECT_EQ(settings.clampingDisabled(), c.checked);
        EXPECT_EQ(image->blending, c.blending);
    }
    // A main image of another class keeps its blending; none at all is fine.
    window->makePreview().item.pop_back();
    auto other = std::make_shared<LRLCGImage>();
    other->identifier = QStringLiteral("mainImage");
    other->blending = 7;
    window->makePreview().item.push_back(other);
    window->BSAppIconClampToShape().setValue(true);
    EXPECT_EQ(other->blending, 7);
    // Now there is no main image, but the template layer remains. The stack is not empty, so the
    // setting is still stored.
    window->makePreview().item.pop_back();
    window->BSAppIconClampToShape().setValue(false);
    EXPECT_FALSE(settings.clampingDisabled());
}

// Draws the view in both appearances with the application artwork clamped, the same unclamped, and
// a document template. Only the first picture is checked for content, the others are just
// produced.
TEST_F(IconEditorMakeTest, ScreenshotsOfTheMakeView)
{
    for (const bool dark : {false, true}) {
        // Set before the window is made, so that its controls are built in the appearance being
        // drawn.
        setDarkAppearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QString();
        auto window = shown();
        QString error;
        ASSERT_TRUE(window->makeIconWell().createFromFile(kx::FileItem(imageFile(QStringLiteral("b.png"), QColor(40, 160, 90))), error));
        window->templateApply(QStringLiteral("macOSBS/applicationIcon.icns"), QStringLiteral("App"));
        // The image came in through the well before the template was applied, and the template
        // goes to the bottom, so back() is the image.
        window->makePreview().item.back()->scale = 0.6;
        window->BSAppIconColorMode().setSelectedRowIndex(1);
        window->appTemplateSettings->setForeColor(CoreGraphics::CGColorCreateGenericRGB(0.9, 0.3, 0.2, 1));
        window->appTemplateSettings->setBackColor(CoreGraphics::CGColorCreateGenericRGB(0.2, 0.3, 0.9, 1));
        window->BSAppIconClampToShape().setValue(false);
        // The colours were written straight into the settings, so the colour wells have to be
        // filled from them before the picture is taken.
        window->showAppOptions(true, false);
        window->makePreview().updateLayout();
        EXPECT_TRUE(hasContent(screenshot(window->widget(), QStringLiteral("icon-editor-make-app") + suffix)));
        // Unclamped: the box shows the plain square, the image covers the shape's corners.
        window->BSAppIconClampToShape().setValue(true);
        window->makePreview().item.back()->scale = 0.8;
        window->makePreview().updateLayout();
        screenshot(window->widget(), QStringLiteral("icon-editor-make-app-unclamped") + suffix);
        window->BSAppIconClampToShape().setValue(false);
        window->makePreview().item.back()->scale = 0.6;
        // Index 2 among the templates is the Big Sur "Document", whose absolute path is taken from
        // the list itself.
        window->templateApply(items(*window)[2]->path(), QStringLiteral("Document"));
        window->templateList().setScrollPosition(120);
        screenshot(window->widget(), QStringLiteral("icon-editor-make-document") + suffix);
        window->setContentsChanged(false);
        window->Close();
    }
    // The loop ends in the dark appearance, which would otherwise carry over to later tests.
    setDarkAppearance(false);
}

// Option held at the click enables "Make Icon" over an empty well, until
// the button's rule next runs; the options panel's box animates only while a
// mouse button is down, and then on the clock from its old height.
TEST_F(IconEditorMakeTest, OptionEnablesMakeIconAndOnlyAHeldButtonAnimatesTheBox)
{
    using kx::ui::InputState;
    // Stands before the window, so that animations started by its controls run on this clock and
    // move only when the test advances it.
    kx::ManualClock clock;
    // Animation has to be allowed for the cases with a held button to show any.
    setReduceMotion(false);
    auto window = shown();
    iconTemplateItem* app = itemWithPath(*window, QStringLiteral("macOSBS/applicationIcon.icns"));
    iconTemplateItem* folder = items(*window)[3];
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(folder->Label1().text(), QStringLiteral("Folder"));
    QWidget* box = window->GroupBox3().widget();
    const struct {
        const char* what;
        iconTemplateItem* item;
        bool option;
        Qt::MouseButtons buttons;
        bool makeEnabled;
        // How many animation groups the click queues: 0 means that the box jumps to its new height
        // at once.
        int groups;
        int height; // the box's end height
    } cases[] = {
        {"App", app, false, Qt::NoButton, false, 0, 170},
        {"Folder, Option", folder, true, Qt::NoButton, true, 0, 257},
        {"App, button held", app, false, Qt::LeftButton, false, 1, 170},
        {"Folder, Option and a button held", folder, true, Qt::RightButton, true, 1, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the plain rule, so that a button enabled below owes it to Option
        // alone.
        window->updateMakeButton();
        ASSERT_FALSE(window->makeIconButton().enabled()) << "the well is empty";
        const int before = box->height();
        InputState::scriptKey(InputState::Key::Option, c.option);
        InputState::scriptMouseButtons(c.buttons);
        // The count is shared by all controls, so only the difference over the click is compared.
        const int queued = TWControlAnimator::queuedCount();
        c.item->Event_MouseDown(5, 5);
        // Reset straight after the click: Option and the mouse button must matter at that moment
        // only, not while the results are read.
        InputState::resetScript();
        EXPECT_EQ(window->makeIconButton().enabled(), c.makeEnabled);
        EXPECT_EQ(window->GroupBox3().height(), c.height) << "the stored frame is the end state";
        EXPECT_EQ(TWControlAnimator::queuedCount() - queued, c.groups);
        // The control's height and the widget's differ while an animation waits. In the third case
        // the control says 170 at once, while the widget keeps the 257 it had until the clock
        // moves.
        EXPECT_EQ(box->height(), c.groups ? before : c.height) << "an animation starts where the box was";
        clock.advanceMilliseconds(5000); // Option held slows the animation tenfold
        EXPECT_EQ(box->height(), c.height);
        // The override lasts until the rule runs again.
        window->sizeCheckBox(0).setValue(false);
        EXPECT_FALSE(window->makeIconButton().enabled());
        window->sizeCheckBox(0).setValue(true);
    }
}

// The clamp box's two pictures: the dashed squares (clamped) while
// unchecked, the plain square (unclamped) while checked, scaled to the box.
TEST_F(IconEditorMakeTest, TheClampBoxShowsTheSquareSymbols)
{
    auto window = shown();
    kx::ui::CheckBox& clamp = window->BSAppIconClampToShape();
    // Read from the native button, which holds both pictures at once whatever its state.
    // shownImage below tells which of them the state selects.
    kx::ui::appkit::NSImage* image = buttonImage(clamp, "image");
    kx::ui::appkit::NSImage* alternate = buttonImage(clamp, "alternateImage");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(alternate, nullptr);
    EXPECT_EQ(image->symbolName(), QStringLiteral("squareshape.squareshape.dashed"));
    EXPECT_EQ(alternate->symbolName(), QStringLiteral("squareshape"));
    EXPECT_EQ(kx::ns::sendMessage(clamp.handle(), "imageScaling").toInt(), 3);
    // Checked for null first, since two missing pictures would also compare equal.
    ASSERT_NE(clamp.shownImage(), nullptr);
    EXPECT_EQ(clamp.shownImage(), clamp.image());
    clamp.setValue(true);
    EXPECT_EQ(clamp.shownImage(), clamp.alternateImage());
}

// Without symbol images (10.15) the box takes the two template images of
// the program's resources.
TEST_F(IconEditorMakeTest, BeforeBigSurTheClampBoxTakesTheResourceImages)
{
    // The system's answer is taken once per process: run in a process of
    // its own, so this test's system version is the one asked.
    if (kxtest::ranAgainWith({}))
        return;
    // Set before the window is made, because the clamp box is given its pictures while the window
    // is built.
    system("10.15");
    auto window = shown();
    kx::ui::CheckBox& clamp = window->BSAppIconClampToShape();
    kx::ui::appkit::NSImage* image = buttonImage(clamp, "image");
    kx::ui::appkit::NSImage* alternate = buttonImage(clamp, "alternateImage");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(alternate, nullptr);
    // An empty symbol name shows that the picture came from a file and not from the system's
    // symbols.
    EXPECT_TRUE(image->symbolName().isEmpty());
    EXPECT_TRUE(alternate->symbolName().isEmpty());
    // Compares pointers: a lookup by name must answer the same object the button holds. One name
    // is given without an extension and one with ".tiff", and both forms have to be found.
    EXPECT_EQ(image, kx::ui::appkit::NSImage::named(QStringLiteral("squareshape.squareshape.dashedTemplate")));
    EXPECT_EQ(alternate, kx::ui::appkit::NSImage::named(QStringLiteral("squareshapeTemplate.tiff")));
    EXPECT_TRUE(image->isTemplate());
    EXPECT_TRUE(alternate->isTemplate()) << "the name ends in Template before its extension";
    EXPECT_NE(clamp.shownImage(), nullptr);
}

} // namespace

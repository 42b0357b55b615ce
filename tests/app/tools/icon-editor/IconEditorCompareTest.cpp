// The icon editor's Compare view: drops become tiles and entries in drag
// order, the slider's size table, reordering, closing tiles (duplicates
// included) and the rebuild on returning to the page.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/tools/icon-editor/IconEditorFixture.h"

#include "app/controls/views/TWGridView.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icon-views/CompareIcon.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/Foundation.h"

#include "platform/ui/appkit/AnimationEffect.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Drives an iconEditor on page 3 and checks that two views of the same state stay in step: the
// tiles in compareView and the strings in comparePaths. onCompare opens the page with an icon
// already set, the file helpers write sources into m_dir, and drop hands them over as one drag.
// Tests then move tiles, raise removeCompare or change pages and compare tilePaths with
// comparePaths. The edited icon has a tile with an empty path and no entry in the list, so the
// grid holds one item more than comparePaths.
class IconEditorCompareTest : public kxtest::IconEditorFixture {
protected:
    std::shared_ptr<iconEditor> onCompare()
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        auto made = std::make_shared<icnsObject>();
        QImage picture(128, 128, QImage::Format_ARGB32);
        picture.fill(QColor(30, 120, 200));
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(QStringLiteral("ic07"));
        element->setImage(picture);
        made->elements.append(element);
        window->setIcns(made);
        // The icon goes in before the page is pressed, so Compare opens with an edited icon to
        // show in its first tile.
        window->editView_Pressed(3);
        return window;
    }
    QString png(const QString& name, QColor colour, int size = 64)
    {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(colour);
        const QString path = m_dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The same holds in the helpers below.
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    QString icns(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QProcess tool;
        // png2icns takes the output first and then its sources. The source is named after the
        // icon, as in "a.icns.png", so it does not overwrite a picture a test makes itself. It is
        // written while the argument list is built, before the tool starts.
        tool.start(QStringLiteral("png2icns"), {path, png(name + QStringLiteral(".png"), QColor(200, 40, 40), 128)});
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0);
        return path;
    }
    // The bytes reach the disk when the local QFile is destroyed on return, so callers can use the
    // path at once.
    QString text(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain\n");
        return path;
    }
    // A folder with an Info.plist of package type APPL and an empty MacOS folder: a bundle to look
    // at, not a program to run.
    QString application(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/Contents/MacOS")));
        QFile plist(path + QStringLiteral("/Contents/Info.plist"));
        EXPECT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundlePackageType</key><string>APPL</string></dict></plist>");
        return path;
    }
    static void drop(iconEditor& window, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // The item is built from data that lives on this stack frame, so the drop has to be
        // handled before the helper returns.
        kx::ui::DragItem item = kx::ui::DragItem::fromMimeData(data);
        window.compareView_dropObject(item);
    }
    static CompareIcon* tile(iconEditor& window, int index)
    {
        // Gives null when the item is not a CompareIcon; the tests dereference the result
        // directly, so the index must be one the grid holds.
        return dynamic_cast<CompareIcon*>(window.compareView().item(index));
    }
    static QStringList tilePaths(iconEditor& window)
    {
        QStringList out;
        for (std::int64_t i = 0; i < window.compareView().count; ++i)
            out << tile(window, int(i))->path;
        return out;
    }
};

TEST_F(IconEditorCompareTest, TheGridIsSetUpWhenItOpens)
{
    auto window = onCompare();
    const TWGridView& grid = window->compareView();
    EXPECT_EQ(grid.hPadding, 12);
    EXPECT_EQ(grid.vPadding, 12);
    EXPECT_EQ(grid.insets.top, 12);
    EXPECT_EQ(grid.insets.bottom, 12);
    EXPECT_EQ(grid.insets.left, 0);
    EXPECT_TRUE(grid.autohideScrollbars());
}

TEST_F(IconEditorCompareTest, DroppedFilesBecomeTilesAndEntriesInTheDragsOrder)
{
    auto window = onCompare();
    const QString icon = icns(QStringLiteral("a.icns"));
    const QString picture = png(QStringLiteral("b.png"), QColor(0, 200, 0));
    const QString words = text(QStringLiteral("c.txt"));
    drop(*window, {icon, picture, words});
    // The list has three entries but the grid four tiles: the edited icon's empty path stands at
    // index 0, so entry n belongs to tile n + 1 as long as that tile stays first.
    EXPECT_EQ(window->comparePaths, (QStringList{icon, picture, words}));
    EXPECT_EQ(tilePaths(*window), (QStringList{QString(), icon, picture, words}));
    EXPECT_EQ(tile(*window, 1)->caption()->text(), QStringLiteral("a.icns"));
    EXPECT_EQ(tile(*window, 3)->caption()->text(), QStringLiteral("c.txt"));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // ASSERT, since the PNG's image is dereferenced further down. The text file needs an image
        // too, although it holds no picture.
        ASSERT_NE(tile(*window, i)->icon()->image(), nullptr);
        EXPECT_EQ(tile(*window, i)->width(), window->compareIconSize);
    }
    // The PNG shows its own pixels.
    const QImage shown = tile(*window, 2)->icon()->image()->toQImage();
    // The centre of a one-colour picture keeps its colour whatever scaling does at the edges.
    // QColor made from a QRgb ignores alpha, so just the colour is compared.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(0, 200, 0));

    // The same file again, and an application: no check for duplicates.
    const QString app = application(QStringLiteral("Some.app"));
    drop(*window, {picture, app});
    EXPECT_EQ(window->comparePaths, (QStringList{icon, picture, words, picture, app}));
    // Five entries and the edited icon's tile make six; index 5 is then the application.
    EXPECT_EQ(window->compareView().count, 6);
    EXPECT_NE(tile(*window, 5)->icon()->image(), nullptr);
}

TEST_F(IconEditorCompareTest, TheSliderSizesEveryTileByItsTable)
{
    auto window = onCompare();
    drop(*window, {png(QStringLiteral("b.png"), Qt::red)});
    // The pairs fit straight lines between the sizes at the hundreds, with the fraction dropped:
    // from 16 at 0 to 32 at 100, value 99 gives 31.84 and so 31. Value 450 lies halfway between
    // 128 and 256, which is 192. Ending on 399 after 700 makes the tiles shrink again.
    const std::pair<int, int> table[] = {{0, 16},    {99, 31},   {100, 32},  {150, 40},  {400, 128},
                                         {450, 192}, {650, 768}, {700, 1024}, {399, 127}};
    for (const auto& [value, size] : table) {
        SCOPED_TRACE(value);
        EXPECT_EQ(iconEditor::compareSizeForSlider(value), size);
        window->compareSizeSlider().setValue(value);
        EXPECT_EQ(window->compareIconSize, size);
        // Two tiles: the edited icon's, which must follow the slider as well, and b.png's.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tile(*window, i)->width(), size);
            EXPECT_EQ(tile(*window, i)->height(), size + 20);
        }
    }
}

TEST_F(IconEditorCompareTest, ReorderingRewritesThePathsAndTheEditedIconComesBackFirst)
{
    auto window = onCompare();
    const QString a = png(QStringLiteral("a.png"), Qt::red);
    const QString b = png(QStringLiteral("b.png"), Qt::green);
    const QString c = png(QStringLiteral("c.png"), Qt::blue);
    drop(*window, {a, b, c});
    TWGridView& grid = window->compareView();
    grid.itemMove(tile(*window, 3), 0, false);
    // The grid now reads c, edited icon, a, b. The empty path is left out when the list is
    // rewritten, which gives c, a, b.
    EXPECT_EQ(window->comparePaths, (QStringList{c, a, b}));
    // The edited icon's tile moved to the end: the list stays.
    grid.itemMove(tile(*window, 1), 3, false);
    EXPECT_EQ(tilePaths(*window), (QStringList{c, a, b, QString()}));
    EXPECT_EQ(window->comparePaths, (QStringList{c, a, b}));

    window->editView_Pressed(1);
    // Leaving and returning builds the tiles anew from comparePaths, which has no place for the
    // edited icon; that is why its tile is first again and not last.
    window->editView_Pressed(3);
    EXPECT_EQ(tilePaths(*window), (QStringList{QString(), c, a, b}));
    // The rebuilt tiles are wired: closing one takes its entry.
    tile(*window, 2)->removeCompare.raise(*tile(*window, 2));
    // Tile 2 of "", c, a, b was a, so c and b remain.
    EXPECT_EQ(window->comparePaths, (QStringList{c, b}));
}

TEST_F(IconEditorCompareTest, ClosingATileTakesOutItsOwnEntryWithThePoof)
{
    auto window = onCompare();
    const QString a = png(QStringLiteral("a.png"), Qt::red);
    const QString b = png(QStringLiteral("b.png"), Qt::green);
    drop(*window, {a, b, a});
    // The first of two equal entries: the later tile keeps its own.
    CompareIcon* first = tile(*window, 1);
    // The pointer is taken before the raise, because afterwards tile(1) is the next tile.
    first->removeCompare.raise(*first);
    EXPECT_NE(kx::ui::appkit::animationEffectWindow(), nullptr);
    EXPECT_TRUE(first->isClosed());
    // From a, b, a the first entry has to go. Removing by value from the end would leave a, b, and
    // removing both equal entries would leave just b.
    EXPECT_EQ(window->comparePaths, (QStringList{b, a}));
    EXPECT_EQ(tilePaths(*window), (QStringList{QString(), b, a}));
    window->compareView().itemMove(tile(*window, 2), 1, false);
    // The surviving a can still be moved, so its tile and entry are both intact.
    EXPECT_EQ(window->comparePaths, (QStringList{a, b}));

    // From the end down, because closing tile 1 first would shift the other one to index 1.
    for (int i = 2; i >= 1; --i)
        tile(*window, i)->removeCompare.raise(*tile(*window, i));
    EXPECT_TRUE(window->comparePaths.isEmpty());
    EXPECT_EQ(window->compareView().count, 1);
    EXPECT_TRUE(tile(*window, 0)->path.isEmpty());
}

TEST_F(IconEditorCompareTest, ScreenshotOfFourTilesOneMissing)
{
    auto window = onCompare();
    drop(*window, {icns(QStringLiteral("a.icns")), png(QStringLiteral("b.png"), QColor(0, 200, 0))});
    // Put straight into the list, without a drop, so no tile exists for it until the page is left
    // and opened again.
    window->comparePaths.append(m_dir.filePath(QStringLiteral("gone.png")));
    window->editView_Pressed(1);
    window->editView_Pressed(3);
    window->compareSizeSlider().setValue(350);
    // The edited icon, two real files and the missing one: a path without a file still gets its
    // tile.
    EXPECT_EQ(window->compareView().count, 4);
    screenshot(window->widget(), QStringLiteral("icon-editor-compare-four"));
}

} // namespace

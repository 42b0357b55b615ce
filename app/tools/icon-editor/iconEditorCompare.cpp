// The Compare view: files dropped on the grid become tiles and entries of
// comparePaths, closing a tile takes out its entry, reordering rewrites the
// list in tile order and the slider sizes every tile.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/views/TWGridView.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/tools/icon-views/CompareIcon.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/interaction/DragItem.h"

#include <cmath>


// Keeps the Compare grid and comparePaths in step: entry n belongs to the n-th tile that has a
// path, so tiles without one take no place in the list. attachCompareView routes the grid's events
// to the handlers here, and has to run before the grid opens for compareView_Open to set it up.
// Drops and closings change both sides, a reorder only rewrites the list, and compareIconSize
// carries the slider's size over to tiles dropped later.
int iconEditor::compareSizeForSlider(int value)
{
    // The same stages as the Make view's preview slider.
    return int(previewSizeForSlider(value));
}

void iconEditor::attachCompareView(TWGridView& grid)
{
    using kx::ui::Control;
    grid.Open.attach([this](Control&) { compareView_Open(); });
    grid.dropObject.attach([this](TWGridView&, kx::ui::DragItem& item, int) { compareView_dropObject(item); });
    // Grid items that are not CompareIcon tiles fail the cast and are ignored, so the handlers can
    // rely on the tile type.
    grid.itemAdded.attach([this](TWGridView&, TWGridViewItem& item) {
        if (auto* tile = dynamic_cast<CompareIcon*>(&item))
            compareView_itemAdded(*tile);
    });
    grid.itemRemoved.attach([this](TWGridView&, TWGridViewItem& item) {
        if (auto* tile = dynamic_cast<CompareIcon*>(&item))
            compareView_itemRemoved(*tile);
    });
    grid.itemOrderChanged.attach([this](TWGridView&) { compareView_itemOrderChanged(); });
    grid.updateLayoutEvent.attach([](TWGridView&) {});
}

void iconEditor::compareView_Open()
{
    TWGridView& grid = compareView();
    grid.vPadding = 12;
    grid.hPadding = 12;
    grid.insets.top = 12;
    grid.insets.bottom = 12;
    grid.acceptFileDrop(QStringLiteral("????"));
    grid.setAutohideScrollbars(true);
}

void iconEditor::compareView_dropObject(kx::ui::DragItem& item)
{
    TWGridView& grid = compareView();
    do {
        const kx::FileItem file = item.FolderItem();
        // In a do-while, continue still evaluates NextItem(), so an item without a file is skipped
        // and the rest of the drop goes on.
        if (file.isNull())
            continue;
        auto* tile = new CompareIcon();
        tile->setIconSize(compareIconSize);
        tile->path = file.nativePath();
        tile->caption()->setText(file.displayName());
        grid.append(tile);
        // Appended without a duplicate check: dropping the same file twice gives two tiles and two
        // entries, which compareIconRemoved tells apart by position.
        comparePaths.append(file.nativePath());
        QImage shown;
        if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {QStringLiteral("public.image")})) {
            shown = AppKit::NSImage_pixels(AppKit::NSImage_withFolderItem(file));
        } else {
            // The icon the file browser shows for the item.
            shown = AppKit::NSImage_pixels(kx::ns::objectFromValue(
                kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {file.nativePath()})));
        }
        tile->icon()->setImage(shown.isNull() ? nullptr : kx::ui::Picture::fromQImage(shown, 2));
    } while (item.NextItem());
}

void iconEditor::compareView_itemAdded(CompareIcon& tile)
{
    tile.removeCompare.attach([this](CompareIcon& closed) { compareIconRemoved(closed); });
}

void iconEditor::compareView_itemRemoved(CompareIcon& tile)
{
    tile.removeCompare.detach();
}

// Overwrites entries in place and never changes the list's length. With a, b, c listed and c
// dragged to the front, the passes write c, a, b.
void iconEditor::compareView_itemOrderChanged()
{
    TWGridView& grid = compareView();
    int j = 0;
    for (std::int64_t i = 0; i < grid.count; ++i) {
        auto* tile = dynamic_cast<CompareIcon*>(grid.item(i));
        if (!tile || tile->path.isEmpty())
            continue;
        // j counts only tiles with a path, so it can lag behind i; the bound keeps surplus tiles
        // from writing past the end of the list.
        if (j < comparePaths.size())
            comparePaths[j] = tile->path;
        ++j;
    }
}

void iconEditor::compareIconRemoved(CompareIcon& tile)
{
    TWGridView& grid = compareView();
    // The entry at this tile's place among the tiles with a path: with a
    // path listed twice, the other tile keeps its own.
    int place = 0;
    // With tiles a, b, a, closing the last one counts two before it, so entry 2 goes and the first
    // a stays.
    for (std::int64_t i = 0; i < grid.count; ++i) {
        auto* other = dynamic_cast<CompareIcon*>(grid.item(i));
        if (other == &tile)
            break;
        if (other && !other->path.isEmpty())
            ++place;
    }
    if (!tile.path.isEmpty() && place < comparePaths.size())
        comparePaths.removeAt(place);
    // Must come last: the count above needs the tile still in its place in the grid, and its path
    // is read before removal.
    grid.remove(&tile, true);
}

void iconEditor::compareSizeSlider_ValueChanged()
{
    // Stored first, so compareView_dropObject gives new tiles the same size as those resized here.
    compareIconSize = compareSizeForSlider(compareSizeSlider().value());
    TWGridView& grid = compareView();
    for (std::int64_t i = 0; i < grid.count; ++i)
        if (auto* tile = dynamic_cast<CompareIcon*>(grid.item(i)))
            tile->setIconSize(compareIconSize);
    grid.updateLayout(false);
}

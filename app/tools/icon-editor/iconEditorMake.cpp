// The Make view's working logic: the template list, applying a template under
// the user's image, starting over from an image, and making the icon from the
// ticked sizes.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/iconTemplateItem.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/kernel/InputState.h"

#include <algorithm>
#include <cmath>

namespace {

// A relative path, unlike the full native paths of the other items. The same text appears in
// applyManifestTemplate, which finds the App item by comparing paths, so the two have to stay
// equal.
const QString kAppTemplate = QStringLiteral("macOSBS/applicationIcon.icns");

struct templateEntry {
    const char* caption; // nullptr: a header, whose title is `file`
    const char* file;
    // Used by templateApply as the blending of the main image while this template is selected.
    // Document, for instance, sets 14.
    std::int64_t operation; // 0: what the item's own opening gave it
};

// One folder's group of the list, in display order.
struct templateGroup {
    const char* header;
    const char* folder;
    std::vector<templateEntry> items;
};

// Built on the first call and shared after that. Captions repeat between the groups, so an item is
// told apart by its folder and file, not by its caption.
const std::vector<templateGroup>& templateGroups()
{
    static const std::vector<templateGroup> groups = {
        {"macOS Big Sur and newer", "macOSBS",
         {{"Document", "documentIcon.icns", 14},
          {"Folder", "folderIcon.icns", 0},
          {"DMG", "dmgIcon.icns", 0},
          {"External", "Removable.icns", 0},
          {"Internal", "StartupDisk.icns", 0},
          {"Assistant", "Assistant.icns", 0}}},
        {"macOS Catalina and below", "macOSCatalina",
         {{"Document", "documentIcon.icns", 14},
          {"Folder", "folderIcon.icns", 0},
          {"DMG", "dmgIcon.icns", 0},
          {"External", "driveIcon.icns", 0},
          {"Internal", "disk.icns", 0},
          {"Assistant", "Assistant.icns", 0}}},
        {"Others", "otherIcons", {{"Bundle", "KEXT.icns", 0}, {"Installer", "package.icns", 0}}},
    };
    return groups;
}

// Takes two spellings: the path of the App item and the short "APPL".
bool isAppTemplate(const QString& path)
{
    return path == kAppTemplate || path == QLatin1String("APPL");
}

} // namespace

// ---- the template list ----

void iconEditor::connectMakeView()
{
    TWGridView& grid = templateList();
    grid.Open.attach([this](kx::ui::Control&) { templateList_Open(); });
    grid.updateLayoutEvent.attach([this](TWGridView&) { templateList_updateLayout(); });
    // Runs for each item as it is added, so it has to be attached before templateList_Open fills
    // the grid. Headers fail the cast and so take no clicks.
    grid.itemAdded.attach([this](TWGridView&, TWGridViewItem& entry) {
        if (auto* item = dynamic_cast<iconTemplateItem*>(&entry))
            item->clicked.attach([this](iconTemplateItem& clicked) { templateItemClicked(clicked); });
    });
    grid.itemRemoved.attach([](TWGridView&, TWGridViewItem& entry) {
        if (auto* item = dynamic_cast<iconTemplateItem*>(&entry))
            item->clicked.detach();
    });
    makeIconButton().Action.attach([this](kx::ui::Control&) { makeIconButton_Action(); });
    for (int i = 0; i < 10; ++i)
        sizeCheckBox(i).Action.attach([this](kx::ui::Control&) { sizeCheckBox_Action(); });
    IconContainer& well = makeIconWell();
    well.changed.attach([this](IconContainer&) { makeIconWell_changed(); });
    well.updatedFromFile.attach([this](IconContainer&, const kx::FileItem& file) { makeIconWell_updatedFromFile(file); });
    // The Make view's well takes every image, an empty one too.
    well.preventChange.attach([](IconContainer&, const IconContainer::ImageRef&) { return false; });
    Slider1().ValueChanged.attach([this](kx::ui::Control&) { Slider1_ValueChanged(); });
    connectAppOptions();
}

void iconEditor::templateList_Open()
{
    TWGridView& grid = templateList();
    // Made without a path: choosing it leads templateApply to take the old template away and add
    // no layer.
    auto* none = new iconTemplateItem();
    none->Label1().setText(QStringLiteral("None"));
    grid.append(none);
    auto* image = kx::ns::objectCast<kx::ui::appkit::NSImage>(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs")));
    const QImage picture = image ? image->bestImage(2.0) : QImage();
    none->icon().setImage(picture.isNull() ? nullptr : kx::ui::Picture::fromQImage(picture, 2));
    grid.setParent(&GroupBox3());

    const kx::FileItem resources = Tarnkit::folderResources();
    // Makes the App item the first entry under the first header only. It is drawn from settings,
    // not from an icon file in the folder, so it has no entry in the table.
    bool first = true;
    for (const templateGroup& group : templateGroups()) {
        auto* header = new iconTemplateHeader();
        header->Label1().setText(QString::fromUtf8(group.header));
        grid.append(header);
        if (first) {
            auto* app = new iconTemplateItem(QStringLiteral("App"), kAppTemplate);
            grid.append(app);
            // Set after append, as for the items below, since opening the item sets its own
            // operation. 5 is the value for clamped drawing.
            app->operation = 5;
            first = false;
        }
        const kx::FileItem folder = resources.child(QString::fromUtf8(group.folder));
        for (const templateEntry& entry : group.items) {
            const kx::FileItem file = folder.child(QString::fromUtf8(entry.file));
            // The full native path is the item's identity: templateApply and applyManifestTemplate
            // select by comparing it.
            auto* item = new iconTemplateItem(QString::fromUtf8(entry.caption), file.nativePath());
            grid.append(item);
            // After append: the item's opening sets its own operation.
            if (entry.operation != 0)
                item->operation = entry.operation;
        }
    }
    grid.insets.top = 6;
    grid.insets.bottom = 6;
}

// Spreads the width left over by 90-wide columns evenly over the gaps, the two outer ones
// included. A width of 400 with 20 items gives 4 columns and (400 - 360) / 5 = 8. A width of 60
// still counts one column, and its negative remainder becomes 0. With no items the count is also
// raised to one column.
double iconEditor::templateListPadding(double width, std::int64_t count)
{
    double columns = std::floor(width / 90.0);
    columns = std::max(std::min(columns, double(count)), 1.0);
    const auto n = std::int64_t(columns);
    return std::max((width - 90.0 * double(n)) / double(n + 1), 0.0);
}

void iconEditor::templateList_updateLayout()
{
    TWGridView& grid = templateList();
    // The content's width is preferred, as that is where the columns are placed; the grid's own
    // width serves until there is a content.
    const double width = grid.content() ? grid.content()->width() : grid.width();
    grid.hPadding = templateListPadding(width, grid.count);
}

// ---- applying a template ----

void iconEditor::templateItemClicked(iconTemplateItem& item)
{
    // Holding Option enables Make Icon without the image and size tests, until updateMakeButton
    // next runs.
    if (kx::ui::InputState::optionKey())
        makeIconButton().setEnabled(true);
    // Lays the preview out, redraws it and marks the window changed.
    templateApply(item.path(), item.Label1().text());
}

// Brings list selection, template layer, option controls and the main image's blending into line
// with one path. A path that no item has clears the selection but is still applied.
void iconEditor::templateApply(const QString& path, const QString& name)
{
    TWGridView& grid = templateList();
    iconTemplateItem* matched = nullptr;
    const std::int64_t count = grid.count;
    for (std::int64_t i = 0; i < count; ++i) {
        auto* item = dynamic_cast<iconTemplateItem*>(grid.item(i));
        if (!item)
            continue;
        const bool match = item->path() == path;
        if (match != item->selected())
            item->setSelected(match);
        if (match)
            matched = item;
    }

    layerRenderer& renderer = makePreview();
    // The old layer goes first, so that the renderer never holds two layers named "template" and a
    // lookup by that name stays clear.
    if (std::shared_ptr<LRLayer> old = renderer.findViaIdentifier(QStringLiteral("template")))
        renderer.remove(old);

    const bool app = isAppTemplate(path);
    if (app) {
        auto layer = std::make_shared<LRLBigSurApplication2>();
        layer->identifier = QStringLiteral("template");
        layer->displayName = name;
        // The layer works with the window's own settings, so a later change of an option shows
        // after a redraw, without applying the template again.
        layer->settings = appTemplateSettings;
        if (matched)
            matched->operation = appTemplateSettings && appTemplateSettings->clampingDisabled() ? 2 : 5;
        // The front of the list is the bottom of the picture: the template goes beneath the user's
        // image, which stays on top.
        renderer.item.insert(renderer.item.begin(), layer);
    } else if (!path.isEmpty()) {
        auto layer = std::make_shared<LRLNSImage>();
        layer->identifier = QStringLiteral("template");
        layer->loadImage(path);
        layer->displayName = name;
        renderer.item.insert(renderer.item.begin(), layer);
    }

    showAppOptions(app, kx::ui::InputState::isMouseDown());

    // Follows the update of the App item's operation above, whose value it reads. App gives 5 or 2
    // depending on clamping, Document gives 14, and a path without a list item gives 2. A main
    // image of another layer class is left as it is.
    if (auto main = std::dynamic_pointer_cast<LRLNSImage>(renderer.findViaIdentifier(QStringLiteral("mainImage"))))
        main->blending = matched ? matched->operation : 2;

    // Layers were added or removed, so the layout is renewed before the redraw is asked for.
    renderer.updateLayout();
    renderer.Invalidate(false);
    setContentsChanged(true);
}

// Starts from an empty canvas. A null source is accepted and leaves just the template; a failed
// image returns false, yet the template is applied all the same.
bool iconEditor::create(const kx::FileItem& source, const QString& templatePath, double scale)
{
    layerRenderer& renderer = makePreview();
    renderer.deleteAllLayers();
    bool accepted = true;
    if (!source.isNull()) {
        QString error;
        accepted = makeIconWell().createFromFile(source, error);
        if (!accepted)
            Tarnkit::msgBoxError(QStringLiteral("Unable to use the image file \"") + source.displayName() + QStringLiteral("\""), error,
                                 QStringLiteral("iconEditor.create"));
        // A file the renderer cannot draw was refused, with its reason, as
        // the well took it in.
        else if (!makeIconWell().image())
            accepted = false;
        // An image that did not load leaves no top layer to scale.
        if (scale != 1.0 && !renderer.item.empty())
            renderer.item.back()->scale = scale;
    }
    // Comes after the image has been taken in, because templateApply sets the blending of the
    // "mainImage" layer and puts the template beneath what is there.
    templateApply(templatePath, templatePath);
    return accepted;
}

void iconEditor::discard()
{
    // Set before Close, because Event_CancelClose then returns at once, without the save prompt or
    // the fade.
    mdiscarding = true;
    setContentsChanged(false);
    Close();
}

// ---- making the icon ----

void iconEditor::updateMakeButton()
{
    int ticked = 0;
    for (int i = 0; i < 10; ++i)
        if (sizeCheckBox(i).value())
            ++ticked;
    // Make Icon needs an image and at least one ticked size; without a tick makeICNS would return
    // an icon with no elements.
    makeIconButton().setEnabled(makeIconWell().image() != nullptr && ticked > 0);
}

void iconEditor::sizeCheckBox_Action()
{
    updateMakeButton();
}

void iconEditor::makeIconButton_Action()
{
    // makeICNS builds a new icon from the ticked sizes alone; it merges in nothing from the icon
    // held so far.
    setIcns(makeICNS());
    setContentsChanged(true);
    content().setValue(1);
}

void iconEditor::appearanceChanged()
{
    setToGrid();
}

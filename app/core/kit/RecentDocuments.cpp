/*
 * Builds the Open Recent submenu from the shared document controller's list and changes both when
 * a document is noted. makeOpenRecent registers the submenu among the managed items under a fixed
 * name, by which the later calls find it again. A child's tag holds its path, and removal goes by
 * that tag, not by the visible text. New entries go in at index 0, so the separator and Clear Menu
 * stay at the bottom.
 */
#include "app/core/kit/RecentDocuments.h"

#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/RecentDocumentsStore.h"

#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/FileItem.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/appkit/NSDocumentController.h"

namespace Tarnkit {

namespace {

constexpr kx::LocalizedText captionOpenRecent("Tarnkit.kMenuCaptionOpenRecent", "Open Recent");
constexpr kx::LocalizedText captionClear("Tarnkit.kMenuCaptionClear", "Clear Menu");

// Menu images are 16 points square; drawn at twice that for sharp screens.
constexpr int kEntryImagePoints = 16;

QImage entryImage(const QString& path)
{
    QImage icon = AppKit::iconImageForFile(path);
    if (icon.isNull()) {
        // When the file itself yields no icon, its type is asked: "/a/b.txt" gives "txt". A path
        // without a dot is passed whole.
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        icon = AppKit::iconImageForFileType(dot < 0 ? path : path.mid(dot + 1));
    }
    if (icon.isNull())
        return {};
    // 16 points times 2 makes a box of 32 by 32 pixels, which the longer side fills. The pixel
    // ratio of 2 set next makes the image measure 16 points again.
    QImage sized = icon.scaled(kEntryImagePoints * 2, kEntryImagePoints * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    sized.setDevicePixelRatio(2.0);
    return sized;
}

// The name as the Finder shows it; the last component when the file cannot tell.
QString entryText(const kx::ns::Url& url)
{
    const kx::FileItem file(url.path());
    if (file.exists())
        return file.displayName();
    return url.path().section(QLatin1Char('/'), -1);
}

std::shared_ptr<kx::ui::MenuItem> makeEntry(const kx::ns::Url& url)
{
    const QString path = url.path();
    const std::shared_ptr<kx::ui::MenuItem> entry = kx::ui::MenuItem::create(entryText(url), kx::Variant(path));
    entry->setName(QStringLiteral("recentItem"));
    entry->setEnabled(true);
    helpTag(entry.get(), path);
    const QImage image = entryImage(path);
    if (!image.isNull())
        entry->setImage(image);
    // Paired with detachManagedHandlers in removeLowest, which runs before the child leaves the
    // menu.
    attachManagedHandlers(*entry);
    return entry;
}

// "/A/x.txt" and "/a/X.txt" count as the same entry. An item without a tag reads as empty text,
// which is why the callers turn an empty path away first.
bool sameTag(const kx::ui::MenuItem& item, const QString& path)
{
    return item.Tag().toString().compare(path, Qt::CaseInsensitive) == 0;
}

// The lowest child whose tag is the path, taken out with its handlers.
void removeLowest(kx::ui::MenuItem& menu, const QString& path)
{
    // Counts up from the bottom and stops at the first match, so of two equal entries the upper
    // one stays.
    for (int j = menu.Count() - 1; j >= 0; --j) {
        kx::ui::MenuItem* child = menu.Item(j);
        if (child && sameTag(*child, path)) {
            detachManagedHandlers(*child);
            menu.remove(j);
            return;
        }
    }
}

kx::ns::Object* sharedController()
{
    // install() fills the controller with the saved list and makes later changes persist, so the
    // code here gets the controller through this function and not straight from shared().
    RecentDocumentsStore::install();
    return kx::ui::appkit::NSDocumentController::shared();
}

} // namespace

QString kMenuCaptionOpenRecent(const QString& language) { return captionOpenRecent.text(language); }
QString kMenuCaptionClear(const QString& language) { return captionClear.text(language); }

void makeOpenRecent(kx::ui::MenuItem* item)
{
    if (!item)
        throw kx::NilObjectException(QStringLiteral("The menu item is nil."));
    item->setName(QStringLiteral("OpenRecentMenu"));
    item->setText(kMenuCaptionOpenRecent());
    managedMenuItems().append(item->shared_from_this());
    item->EnableMenu.attach([](kx::ui::MenuItem& validated) { managedMenuItemEnable(validated); });

    const QVariant listValue = kx::ns::sendMessage(sharedController(), "recentDocumentURLs");
    // An answer that is no array adds no entries, and an element that is no URL is skipped. The
    // list's order is kept, its first document on top.
    if (const auto* list = dynamic_cast<const kx::ns::Array*>(kx::ns::objectFromValue(listValue))) {
        for (std::uint64_t i = 0; i < list->count(); ++i) {
            if (const auto* url = dynamic_cast<const kx::ns::Url*>(list->objectAtIndex(i).get()))
                item->append(makeEntry(*url));
        }
    }
    item->append(QStringLiteral("-"));
    item->append(kMenuCaptionClear());
    // Must directly follow the append of the caption: the item is picked out as the last child.
    kx::ui::MenuItem* clear = lastItem(item);
    clear->setName(QStringLiteral("clearRecentItems"));
    clear->setEnabled(true);
    attachManagedHandlers(*clear);
    managedMenuItems().append(clear->shared_from_this());
}

void NSDocumentAddToRecentItems(kx::ns::Handle document)
{
    const auto* url = dynamic_cast<const kx::ns::Url*>(kx::ns::objectFromValue(kx::ns::sendMessage(document, "fileURL")));
    // A document without a file would take out the lowest untagged child,
    // Clear Menu: such a document is no recent document.
    if (!url || url->path().isEmpty())
        return;
    if (kx::ui::MenuItem* menu = managedMenuItemNamed(QStringLiteral("OpenRecentMenu"))) {
        // Keeps the submenu alive across the removal and the insertion.
        const std::shared_ptr<kx::ui::MenuItem> keep = menu->shared_from_this();
        // Removal comes before insertion: the other way round, with no older entry of the path,
        // the lowest match would be the new entry itself.
        removeLowest(*menu, url->path());
        menu->insert(0, makeEntry(*url));
    }
    // Sent whether or not the submenu exists, so a document noted before the menu is built still
    // reaches the list the menu is built from.
    kx::ns::sendMessage(sharedController(), "noteNewRecentDocument:", {kx::ns::handleValue(document)});
}

void NSDocument_addToRecentItems(kx::ns::Handle document)
{
    NSDocumentAddToRecentItems(document);
}

void recentItemsMenuRemoveByPath(const QString& path)
{
    if (path.isEmpty())
        return;
    if (kx::ui::MenuItem* menu = managedMenuItemNamed(QStringLiteral("OpenRecentMenu")))
        removeLowest(*menu, path);
}

} // namespace Tarnkit

/*
 * Builds the managed menu items and carries out their commands. The builders name an item, switch
 * its auto-enabling off, attach a pair of handlers and add it to one shared list; afterwards the
 * handlers decide by name alone what the item does and when it is enabled. A name is therefore
 * part of the behaviour: renaming an item in a builder means changing both handlers too. The
 * window commands look up the first document window at the moment they run, so no window is
 * remembered between validation and selection.
 */
#include "app/core/kit/ManagedMenus.h"

#include "app/core/kit/DocumentWindows.h"

#include "app/core/kit/MenuLooks.h"
#include "app/core/kit/RecentDocuments.h"

#include "platform/core/FileItem.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSDocumentController.h"
#include "platform/ui/appkit/NSImage.h"

#include <QWidget>

namespace Tarnkit {

namespace {

constexpr kx::LocalizedText captionFileCloseAll("Tarnkit.kMenuCaptionFileCloseAll", "Close All");
constexpr kx::LocalizedText captionWindowMenu("Tarnkit.kMenuCaptionWindowMenu", "Window");
constexpr kx::LocalizedText captionWindowMinimize("Tarnkit.kMenuCaptionWindowMinimize", "Minimize");
constexpr kx::LocalizedText captionWindowZoom("Tarnkit.kMenuCaptonWindowZoom", "Zoom");
constexpr kx::LocalizedText captionWindowCenter("Tarnkit.kMenuCaptonWindowCenter", "Center");
constexpr kx::LocalizedText captionBringAllToFront("Tarnkit.kMenuCaptionWindowBringAllToFront", "Bring All to Front");
constexpr kx::LocalizedText captionAppNameHelp("Tarnkit.kMenuCaptionAppNameHelp", "<appName/> Help");

// Letter case is ignored because the names in use mix their styles: "windowCenter" stands beside
// "WindowZoom".
bool named(const MenuItem& item, const char* name)
{
    return item.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void requireItem(const MenuItem* item)
{
    if (!item)
        throw kx::NilObjectException(QStringLiteral("The menu item is nil."));
}

// Zoom is the maximise button, which only a resizable document window has.
bool hasZoomButton(const kx::ui::Window& window)
{
    return window.resizeable() && window.type() == kx::ui::Window::Type::Document;
}

bool hasMinimizeButton(const kx::ui::Window& window)
{
    return window.minimizeButton() && window.type() == kx::ui::Window::Type::Document;
}

// Every window comes up, the order between them kept: raised back to front,
// so the front one ends on top, and that one is made active.
void bringAllToFront()
{
    // For windows A, B, C from front to back, the loop raises C, then B, then A, which leaves A on
    // top again.
    const QList<kx::ui::Window*> windows = kx::ui::Window::windowsFrontToBack();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* widget = (*it)->widget();
        if (!widget)
            continue;
        // Restored before it is raised, so that a minimised window comes up with the others.
        if ((*it)->isMinimized())
            (*it)->Restore();
        widget->raise();
    }
    // The list was taken before the raising, so its first entry is still the window that was in
    // front at the start.
    if (!windows.isEmpty()) {
        if (QWidget* front = windows.first()->widget())
            front->activateWindow();
    }
}

void closeAllWindows()
{
    // Backmost first; a window that refuses stays, and each index is asked once.
    const int count = kx::ui::Window::windowCount();
    // Closing a window changes the count and the indexes, and may destroy other windows as well.
    // All windows are therefore noted first, through weak references: with three windows the loop
    // asks 2, 1, 0 of this fixed list. A window destroyed meanwhile gives an empty pointer, one
    // already closed fails isOpen, and the locked pointer keeps the current one alive through its
    // own Close.
    QList<std::weak_ptr<kx::ui::Window>> windows;
    for (int i = 0; i < count; ++i)
        windows.append(kx::ui::Window::windowAt(i)->guard());
    for (int i = count - 1; i >= 0; --i) {
        if (const std::shared_ptr<kx::ui::Window> window = windows.at(i).lock(); window && window->isOpen())
            window->Close();
    }
}

void clearRecentItems()
{
    // The documents are forgotten first, so this happens even when no Open Recent menu is
    // registered. The single empty argument is the sender the action expects.
    kx::ns::sendMessage(kx::ui::appkit::NSDocumentController::shared(), "clearRecentDocuments:", {QVariant()});
    MenuItem* menu = managedMenuItemNamed(QStringLiteral("OpenRecentMenu"));
    if (!menu)
        return;
    // The separator and Clear Menu, the last two, are never looked at.
    for (int i = menu->Count() - 3; i >= 0; --i) {
        // Counting down keeps the indexes still to come valid when closing takes a child out. With
        // five children the loop visits 2, 1, 0; with two or fewer it does not run.
        MenuItem* child = menu->Item(i);
        if (child && named(*child, "recentItem")) {
            detachManagedHandlers(*child);
            child->Close();
        }
    }
}

void openRecentItem(const MenuItem& item)
{
    // The item carries the full path in its Tag; its caption plays no part here.
    const QString path = item.Tag().toString();
    kx::FileItem file(path);
    if (!file.exists()) {
        const QString name = path.section(QLatin1Char('/'), -1);
        // The folder is the path without the name and the slash before it: "/Users/Shared/a.txt"
        // has 19 characters, its name 5, so the first 13, "/Users/Shared", remain. A path without
        // a slash would give -1, for which QString::left returns the whole string; the lower bound
        // of 0 makes the folder empty instead.
        const QString parent = path.left(std::max<qsizetype>(0, path.size() - name.size() - 1));
        kx::ui::OpenPanel panel;
        panel.message = QStringLiteral("Unable to find the file \"") + name + QStringLiteral("\".");
        panel.directory = parent;
        const std::optional<QString> chosen = kx::ui::Interaction::openPathChosen(panel, nullptr);
        file = chosen ? kx::FileItem(*chosen) : kx::FileItem();
    }
    // A cancelled panel leaves a null file and ends here. A file chosen in its place is checked
    // again before it is opened.
    if (file.isNull() || !file.exists())
        return;
    if (kx::ui::Application* app = kx::ui::Application::instance())
        app->openDocument(file);
}

// One line of the menu to be built. A separator has only its caption, so its name stays null and
// must not be read.
struct Entry {
    QString caption;
    const char* name = nullptr;
    const char* key = "";
};

// The item must already be owned by a shared_ptr, or shared_from_this throws. With auto-enabling
// off, the attached validation handler is what turns the item on.
void registerItem(MenuItem& item)
{
    item.setAutoEnable(false);
    attachManagedHandlers(item);
    managedMenuItems().append(item.shared_from_this());
}

} // namespace

QString kMenuCaptionFileCloseAll(const QString& language) { return captionFileCloseAll.text(language); }
QString kMenuCaptionWindowMenu(const QString& language) { return captionWindowMenu.text(language); }
QString kMenuCaptionWindowMinimize(const QString& language) { return captionWindowMinimize.text(language); }
QString kMenuCaptonWindowZoom(const QString& language) { return captionWindowZoom.text(language); }
QString kMenuCaptonWindowCenter(const QString& language) { return captionWindowCenter.text(language); }
QString kMenuCaptionWindowBringAllToFront(const QString& language) { return captionBringAllToFront.text(language); }
QString kMenuCaptionAppNameHelp(const QString& language) { return captionAppNameHelp.text(language); }

// Created on the first call and returned by reference, so callers append to the one list. Its
// entries own their items, which is why the bare pointer from managedMenuItemNamed outlives the
// search.
QList<std::shared_ptr<MenuItem>>& managedMenuItems()
{
    static QList<std::shared_ptr<MenuItem>> items;
    return items;
}

MenuItem* managedMenuItemNamed(const QString& name)
{
    for (const std::shared_ptr<MenuItem>& item : std::as_const(managedMenuItems())) {
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

// With `selection` false the item is validated by name but runs nothing when chosen.
void attachManagedHandlers(MenuItem& item, bool selection)
{
    if (selection)
        item.Action.attach([](MenuItem& chosen) { return managedMenuitemAction(chosen); });
    item.EnableMenu.attach([](MenuItem& validated) { managedMenuItemEnable(validated); });
}

void detachManagedHandlers(MenuItem& item)
{
    item.Action.detach();
    item.EnableMenu.detach();
}

// Entries are appended without looking for earlier ones, so this is to be called once for a menu.
// With `sizingItems` seven children are added, separators included, otherwise three.
void makeWindowMenu(MenuItem* item, bool sizingItems)
{
    requireItem(item);
    item->setName(QStringLiteral("WindowMenu"));
    item->setText(kMenuCaptionWindowMenu());

    QList<Entry> entries;
    if (sizingItems) {
        entries.append({kMenuCaptionWindowMinimize(), "WindowMinimize", "command-M"});
        entries.append({kMenuCaptonWindowZoom(), "WindowZoom", "command-shift-M"});
        // Center comes directly after Zoom and has its shortcut plus Option. An alternate item
        // replaces the one before it only when both share a key and differ in modifiers, so keep
        // the order and the shortcuts together.
        entries.append({kMenuCaptonWindowCenter(), "windowCenter", "alt-shift-command-M"});
        entries.append({QStringLiteral("-")});
    }
    entries.append({kMenuCaptionWindowBringAllToFront(), "WindowBringAllToFront"});
    // Two separators: the system's list of windows follows them.
    entries.append({QStringLiteral("-")});
    entries.append({QStringLiteral("-")});

    for (const Entry& entry : std::as_const(entries)) {
        const std::shared_ptr<MenuItem> made = MenuItem::create(entry.caption);
        if (!made->isSeparator()) {
            made->setName(QLatin1String(entry.name));
            // Only the first character is tested, so the key may be empty but never null.
            if (*entry.key)
                made->setKeyboardShortcut(QLatin1String(entry.key));
            registerItem(*made);
            if (named(*made, "windowCenter"))
                made->setAlternate(true);   // shows in place of Zoom while Option is held
        }
        item->append(made);
    }

    // The application's windows menu: the bar lists the open windows in it.
    kx::ui::MenuBar* bar = dynamic_cast<kx::ui::MenuBar*>(item->root());
    // A menu not yet placed in a bar has some other root; the application's own bar is used then.
    if (!bar) {
        if (kx::ui::Application* app = kx::ui::Application::instance())
            bar = app->menuBar().get();
    }
    if (bar)
        bar->setWindowsMenu(item);
}

void makeCloseAll(MenuItem* item)
{
    requireItem(item);
    item->setText(kMenuCaptionFileCloseAll());
    item->setName(QStringLiteral("fileCloseAll"));
    item->setKeyboardShortcut(QStringLiteral("option-command-W"));
    item->setAutoEnable(false);
    item->setAlternate(true);   // shows in place of Close while Option is held
    attachManagedHandlers(*item);
    managedMenuItems().append(item->shared_from_this());
}

bool managedMenuitemAction(MenuItem& item)
{
    // The action may close menu items or open a document; this reference keeps the chosen item
    // alive until its branch has finished.
    std::shared_ptr<MenuItem> keep = item.shared_from_this();
    if (named(item, "WindowMinimize")) {
        // The same test as in managedMenuItemEnable, so a window without the button is left alone
        // even if the item was enabled when chosen.
        if (kx::ui::Window* window = firstDocumentWindow(); window && hasMinimizeButton(*window))
            window->Minimize();
    } else if (named(item, "windowCenter")) {
        if (kx::ui::Window* window = firstDocumentWindow())
            window->Center();
    } else if (named(item, "WindowZoom")) {
        if (kx::ui::Window* window = firstDocumentWindow(); window && hasZoomButton(*window))
            window->Maximize();
    } else if (named(item, "WindowBringAllToFront")) {
        bringAllToFront();
    } else if (named(item, "fileCloseAll")) {
        closeAllWindows();
    } else if (named(item, "clearRecentItems")) {
        clearRecentItems();
    } else if (named(item, "recentItem")) {
        openRecentItem(item);
    }
    return false;
}

void managedMenuItemEnable(MenuItem& item)
{
    // Without a document window, Close All and the Window menu's commands are not enabled here.
    if (kx::ui::Window* window = firstDocumentWindow()) {
        if (named(item, "WindowMinimize")) {
            if (hasMinimizeButton(*window))
                item.setEnabled(true);
        } else if (named(item, "WindowZoom")) {
            if (hasZoomButton(*window))
                item.setEnabled(true);
        } else if (named(item, "WindowBringAllToFront") || named(item, "fileCloseAll") || named(item, "windowCenter")) {
            item.setEnabled(true);
        }
    }
    // Outside the window test, because recent documents can be opened or cleared with no window
    // open.
    if (named(item, "OpenRecentMenu") || named(item, "clearRecentItems") || named(item, "recentItem"))
        item.setEnabled(true);
}

MenuItem* lastItem(MenuItem* item)
{
    requireItem(item);
    return item->Item(item->Count() - 1);
}

void helpTag(MenuItem* item, const QString& text)
{
    requireItem(item);
    item->setToolTip(text);
}

void NSImage(MenuItem* item, kx::ns::Handle image)
{
    requireItem(item);
    // A handle that is no NSImage gives a null picture, the same as 0 does.
    item->setImage(imageOfHandle(image));
}

void markAsDestructive(MenuItem* item)
{
    requireItem(item);
    NSMenuItem_markAsDestructive(item->handle(), 0);
}

} // namespace Tarnkit

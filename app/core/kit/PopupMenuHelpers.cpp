/*
 * Changes rows of a pop-up menu, through the control or, for the special looks, through the native
 * item's handle, and runs menu trees modally. The pop-up functions share a static table from a
 * native menu to the action last chosen in it. popUpWithinView writes the path of the choice into
 * the table from the bottom up, and popUpUsingThemeMenuItemFinder follows it from the root down to
 * the item. The table has no lock, so these calls belong on the one thread that runs the menus.
 */
#include "app/core/kit/PopupMenuHelpers.h"

#include "app/core/kit/MenuLooks.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/appkit/NSFont.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>

namespace Tarnkit {

namespace {

// The item each native menu highlighted when it last closed with a choice:
// what the platform's menus answer to highlightedItem.
QHash<const QMenu*, QPointer<QAction>>& highlighted()
{
    // A QPointer turns null when its action is deleted, so an outdated entry reads as no highlight
    // instead of a dangling pointer.
    static QHash<const QMenu*, QPointer<QAction>> table;
    return table;
}

void noteHighlightedPath(QAction* chosen)
{
    kx::ui::MenuItem* item = kx::ui::MenuItem::fromAction(chosen);
    // Walks up from the chosen item and notes in each ancestor's menu the child that leads to it.
    // Choosing C inside B inside A leaves A's menu with B and B's menu with C.
    while (item && item->Parent()) {
        kx::ui::MenuItem* parent = item->Parent();
        if (parent->hasMenu()) {
            QMenu* menu = parent->menu();
            // Connected only when the menu has no entry yet, so repeated choices add no further
            // connections. The entry goes with the menu, and a later menu at the same address
            // cannot inherit it.
            if (!highlighted().contains(menu))
                QObject::connect(menu, &QObject::destroyed, [menu] { highlighted().remove(menu); });
            highlighted().insert(menu, item->action());
        }
        item = parent;
    }
}

double classSize(const char* selector)
{
    kx::ui::appkit::installFontMessages();
    return kx::ns::sendMessage(kx::ui::appkit::NSFont::objectClass(), selector).toDouble();
}

} // namespace

void item(kx::ui::PopupMenu& popup, int row, const QString& text)
{
    if (popup.itemAtIndex(row))
        popup.setRowTitle(row, text);
}

void rowHelpTag(kx::ui::PopupMenu& popup, int row, const QString& text)
{
    if (popup.itemAtIndex(row))
        popup.setRowHelpTag(row, text);
}

void rowNSImage(kx::ui::PopupMenu& popup, int row, kx::ns::Handle image)
{
    if (popup.itemAtIndex(row))
        popup.setRowImage(row, imageOfHandle(image));
}

void rowEnabled(kx::ui::PopupMenu& popup, int row, bool enabled)
{
    if (!enabled && popup.autoenablesItems())
        popup.setAutoenablesItems(false);
    if (popup.itemAtIndex(row))
        popup.setRowEnabled(row, enabled);
}

double fontSizeActual(const kx::ui::PopupMenu& popup)
{
    if (popup.fontSize() != 0)
        return popup.fontSize();
    // The font name is matched without regard to case; other names get the ordinary system size.
    if (popup.fontName().compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        return classSize("smallSystemFontSize");
    return classSize("systemFontSize");
}

void markAsDestructive(kx::ui::PopupMenu& popup, int row)
{
    if (kx::ui::MenuItem* native = popup.itemAtIndex(row))
        NSMenuItem_markAsDestructive(native->handle(), fontSizeActual(popup));
}

void markAsSectionHeader(kx::ui::PopupMenu& popup, int row)
{
    // A popup whose actual size is 11 gets a header of size 12.
    if (kx::ui::MenuItem* native = popup.itemAtIndex(row))
        NSMenuItem_markAsSectionHeader(native->handle(), fontSizeActual(popup) + 1);
}

void selectViaTag(kx::ui::PopupMenu& popup, const kx::Variant& value)
{
    if (popup.RowCount() == 0) {
        log(QStringLiteral("Tarnkit.selectViaTag popupmenu ") + popup.name() + QStringLiteral(" has no items."));
        return;
    }
    const int count = popup.RowCount();
    for (int row = 0; row < count; ++row) {
        if (popup.RowTagAt(row) == value) {
            popup.setSelectedRowIndex(row);
            return;
        }
    }
    log(QStringLiteral("Tarnkit.selectViaTag tag wasn't found in ") + popup.name() + QStringLiteral("'s ")
        + QString::number(count) + QStringLiteral(" items."));
}

kx::ui::MenuItem* popUpWithinView(kx::ui::MenuItem& root, double x, double y, kx::ui::Control& control, int positioningIndex)
{
    if (root.Count() == 0)
        return nullptr;
    // Holds root for the modal run, during which other code may drop its own reference to it.
    const std::shared_ptr<kx::ui::MenuItem> keep = root.shared_from_this();
    QMenu* menu = root.menu();
    QAction* positioning = nullptr;
    if (positioningIndex >= 0) {
        if (kx::ui::MenuItem* child = root.Item(positioningIndex))
            positioning = child->action();
    }
    // Top-down coordinates of the control's own view: the point as given.
    const QPoint location(qRound(x), qRound(y));
    QAction* chosen = nullptr;
    kx::ui::Application::runModal([&] {
        chosen = kx::ui::Interaction::current()->popUpMenu(menu, control.widget(), location, positioning);
    });
    // A dismissed menu, or an action that matches no item under root, is no choice; returning here
    // leaves the table as it was.
    if (!chosen || !kx::ui::ContextualMenu::itemFor(root, chosen))
        return nullptr;
    noteHighlightedPath(chosen);
    // The path must be noted before this call, which reads it back level by level.
    return popUpUsingThemeMenuItemFinder(root);
}

kx::ui::MenuItem* popUpUsingThemeMenuItemFinder(kx::ui::MenuItem& root)
{
    if (root.Count() == 0 || !root.hasMenu())
        return nullptr;
    const QMenu* menu = root.menu();
    // A noted choice wins over the menu's active action, which serves only when the table has no
    // live entry.
    const QAction* highlight = highlighted().value(menu);
    if (!highlight)
        highlight = menu->activeAction();
    if (!highlight)
        return nullptr;
    for (int i = 0; i < root.Count(); ++i) {
        kx::ui::MenuItem* child = root.Item(i);
        // A child with children of its own is a submenu, so the search goes on inside it; when
        // nothing is highlighted there, the result is nullptr, not the submenu's title.
        if (child && child->action() == highlight)
            return child->Count() > 0 ? popUpUsingThemeMenuItemFinder(*child) : child;
    }
    return nullptr;
}

} // namespace Tarnkit

// The accounts page of the preferences window: a view of the account store,
// rebuilt whole whenever it may be stale, with a row menu (edit, history,
// delete) and a removal that asks first and deletes the account's keychain
// password before the account leaves the store.
#include "app/tools/preferences/Preferences.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ListBoxDrawing.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"
#include "app/submission/accountviews/ASEarlierPasswords.h"
#include "app/submission/history/submissionHistory.h"

#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NotificationBus.h"

#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QWidget>

namespace {

std::shared_ptr<ASAccount> accountOfRow(const TWListboxAquaContentList& list, int row)
{
    if (row < 0 || row >= list.rowCount())
        return nullptr;
    return list.rowTag(row).toObject<ASAccount>();
}

void addItem(kx::ui::MenuItem& root, const QString& caption, const QString& tag, const QString& image)
{
    kx::ui::MenuItem* item = root.append(caption, kx::Variant(tag));
    item->setImage(kx::ui::ImageCatalogue::named(image).image(QSizeF(16, 16), 2.0));
}

} // namespace

void Preferences::updateAccountList()
{
    TWListboxAquaContentList& list = accountsList();
    list.DeleteAllRows();
    ASAccount::loadAccounts();
    ASEarlierPasswords::offerImport(widget());
    for (const std::shared_ptr<ASAccount>& account : ASAccount::allAccounts) {
        list.AddRow(QStringList{account->name, account->appleID, QStringLiteral(" ")});
        list.setRowTag(list.lastAddedRowIndex(), kx::Variant::fromObject(account));
    }
}

void Preferences::editAccount(const std::shared_ptr<ASAccount>& account)
{
    if (!account)
        return;
    auto editor = ASAccountEditor::make();
    editor->editAccount(account, *this);
}

void Preferences::showHistory(const std::shared_ptr<ASAccount>& account)
{
    if (!account)
        return;
    if (submissionHistory* open = submissionHistory::findFor(account->ID)) {
        open->Show();
        return;
    }
    submissionHistory::open(account);
}

void Preferences::accountsList_DoubleClick()
{
    const TWListboxAquaContentList& list = accountsList();
    if (list.listIndex() < 0)
        return;
    editAccount(accountOfRow(list, list.listIndex()));
}

bool Preferences::accountsList_handleContextualMenu(int row, int column, int x, int y)
{
    TWListboxAquaContentList& list = accountsList();
    if (row == -1) {
        row = list.RowFromXY(x, y);
        x = 0;
        y = 0;
    }
    if (column != list.removeColumnIndex()) {
        x = 0;
        y = 0;
    }
    if (row == -1)
        return true;

    const auto menu = std::make_shared<kx::ui::MenuItem>();
    kx::ui::MenuItem& root = *menu;
    addItem(root, QStringLiteral("Edit Account Info..."), QStringLiteral("edit"), QStringLiteral("NSToolbarCompose"));
    root.append(QStringLiteral("-"));
    addItem(root, QStringLiteral("Notarization History..."), QStringLiteral("hist"), QStringLiteral("NSToolbarHistory"));
    root.append(QStringLiteral("-"));
    addItem(root, QStringLiteral("Delete Account"), QStringLiteral("rem"), QStringLiteral("NSToolbarDelete"));
    Tarnkit::markAsDestructive(Tarnkit::lastItem(&root));

    list.setHighlightRowID(row);
    Tarnkit::invalidateRow(list, row);
    // At the mouse for a contextual click; at the cell's top-left corner for
    // a click in the icon column (x and y are then the click's place in it).
    QPointF at;
    if (column == list.removeColumnIndex() && column >= 0) {
        at = list.removeCellRect(row).topLeft();
    } else if (QWidget* view = list.widget()) {
        at = QPointF(view->mapFromGlobal(kx::ui::InputState::pointerPosition())) - QPointF(x, y);
    }
    kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(root, at.x(), at.y(), list, -1);
    list.setHighlightRowID(-1);
    Tarnkit::invalidateRow(list, row);
    if (!chosen)
        return true;

    const std::shared_ptr<ASAccount> account = accountOfRow(list, row);
    const QString tag = chosen->Tag().toString();
    if (tag == QLatin1String("edit"))
        editAccount(account);
    else if (tag == QLatin1String("hist"))
        showHistory(account);
    else if (tag == QLatin1String("rem"))
        list.askToRemoveRow(row);
    return true;
}

QRectF Preferences::confirmationAnchor(int row) const
{
    return accountsList().removeCellRect(row);
}

void Preferences::accountsList_confirmDelete()
{
    TWListboxAquaContentList& list = accountsList();
    const QList<int> rows = list.selectedRowIDs();
    if (rows.isEmpty())
        return;
    if (mconfirmation)
        mconfirmation->action = nullptr;
    const int row = rows.first();
    mconfirmation = TWConfirmDeletePopover::asking(
        {QStringLiteral("You sure you wish to remove the account \"") + list.cell(row, 0) + QStringLiteral("\"?"),
         QStringLiteral("This operation cannot be undone."), QStringLiteral("Delete Account"),
         kx::Variant(QStringLiteral("accountsList")),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});
    const QRectF anchor = confirmationAnchor(row);
    mconfirmation->showPopover(list, 3, anchor.x(), anchor.y(), anchor.width(), anchor.height());
}

void Preferences::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    TWListboxAquaContentList& list = accountsList();
    if (&button == popover.deleteButton())
        list.removeSelectedRows();
    list.setHighlightRowID(-1);
}

bool Preferences::accountsList_cancelRemove(int row)
{
    const std::shared_ptr<ASAccount> account = accountOfRow(accountsList(), row);
    if (!account)
        return false;
    if (account->keychainHasRecord()) {
        QString error;
        if (!account->keychainDelete(error)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error removing \"") + account->keychainIdentifier()
                                     + QStringLiteral("\" from the keychain"),
                                 error, QStringLiteral("Preferences.accountsList.cancelRemove"));
            return true;
        }
    }
    ASAccount::removeAccount(account);
    ASAccount::saveAllAccounts();
    twNotificationCenter::send(kAccountChanged);
    return false;
}

#include "app/submission/accountviews/ASAccountSelector.h"

#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"
#include "app/submission/accountviews/ASEarlierPasswords.h"

#include "platform/core/CallLater.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/windows/Window.h"

namespace {

// Identifiers, names and tags compare without regard to letter case.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ASAccountSelector::ASAccountSelector() = default;

void ASAccountSelector::Event_Open()
{
    twNotificationCenter::listen(this, {kAccountChanged, kAccountCreated});
    if (ASAccount::allAccounts.isEmpty())
        ASAccount::loadAccounts();
    // Asked once the window this popup is in has opened.
    kx::callLater(0, [] { ASEarlierPasswords::offerImport(); });
    rebuildList();
    kx::ui::PopupMenu::Event_Open();
}

void ASAccountSelector::Event_Change()
{
    if (updating)
        return;
    try {
        userPicked();
    } catch (const kx::TypeMismatchException&) {
        // A row or a handler that read the wrong kind of value: the pick is
        // dropped, the selection stays.
    }
}

void ASAccountSelector::userPicked()
{
    const kx::Variant tag = selectedRowTag();
    if (!tag.toObject<ASAccount>() && same(tag.toString(), kAddTag)) {
        kx::ui::Window* owner = window();
        if (!owner)
            return;
        auto editor = ASAccountEditor::make();
        editor->createAccount(*owner);
        return;
    }
    // The pick is not remembered: a rebuild selects the account last asked
    // for by identifier. An owner that stores the pick asks for it again.
    raiseChange();
}

void ASAccountSelector::rebuildList()
{
    updating = true;
    RemoveAllRows();
    AddRow(kCaptionSelectAnAccount());
    AddSeparator();
    int chosen = 0;
    if (!ASAccount::allAccounts.isEmpty()) {
        for (const auto& account : ASAccount::allAccounts) {
            AddRow(account->name, kx::Variant::fromObject(account));
            if (same(account->ID, lastSelectedID))
                chosen = LastAddedRowIndex();
        }
        AddSeparator();
    }
    AddRow(kCaptionAddAnAccount(), kAddTag);
    setSelectedRowIndex(chosen);
    if (chosen == 0 && !lastSelectedID.isEmpty())
        raiseChange();
    updating = false;
}

std::shared_ptr<ASAccount> ASAccountSelector::selectedAccount() const
{
    return selectedRowTag().toObject<ASAccount>();
}

void ASAccountSelector::selectAccountViaID(const QString& id)
{
    for (int index = 0; index < RowCount(); ++index) {
        const auto account = RowTagAt(index).toObject<ASAccount>();
        if (account && same(account->ID, id)) {
            updating = true;
            lastSelectedID = id;
            setSelectedRowIndex(index);
            updating = false;
            return;
        }
    }
    updating = true;
    if (RowCount() > 0)
        setSelectedRowIndex(0);
    updating = false;
}

void ASAccountSelector::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (same(name, kAccountChanged)) {
        rebuildList();
        return;
    }
    if (!same(name, kAccountCreated))
        return;
    // Only an account made from this very window is taken; selectors in
    // other windows show it at their next rebuild.
    const auto from = sender.toObject<kx::ui::Window>();
    const auto account = value.toObject<ASAccount>();
    if (!from || from.get() != window() || !account)
        return;
    lastSelectedID = account->ID;
    rebuildList();
    selectAccountViaID(account->ID);
    raiseChange();
}

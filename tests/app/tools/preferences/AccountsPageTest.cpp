// The accounts page: the list rebuilt from the store, the row menu (from a
// contextual click and from the icon column), the history windows by
// account, the confirmation before a removal (Delete, the menu, Cut), its
// cancelling, and the keychain item deleted before the account leaves the
// store, or the account kept when the keychain refuses.
#include "tests/app/tools/preferences/PreferencesTestSupport.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/ASKeychain.h"
#include "app/submission/history/submissionHistory.h"

#include "platform/ui/controls/PushButton.h"
#include "platform/ui/menus/MenuItem.h"

#include "tests/app/submission/accounts/MemoryKeychain.h"

#include <QApplication>
#include <QJsonArray>

namespace kxtest {
namespace {

// A keychain that refuses every deletion.
class RefusingKeychain : public MemoryKeychain {
public:
    // Fails without touching the items, so a test can see that the password is still there. The
    // reason given here must turn up at the start of the dialog's explanation.
    kx::Expected<void, ASKeychain::Failure> remove(const QString&) override
    {
        return kx::Unexpected(ASKeychain::Failure{-25293, QStringLiteral("The keychain is locked.")});
    }
};

class AccountsPageTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the sandbox used below belongs to it.
        PreferencesTest::SetUp();
        Tarnkit::animationDisabledForApplication(true);
        // No submission tool answers: the history windows stay empty.
        m_sandbox.replaceTool(QStringLiteral("/usr/bin/xcrun"), "#!/bin/sh\nexit 0\n");
    }
    // Accounts stored as the editor stores them; in the keychain when asked.
    void storeAccounts(const QStringList& names, bool inKeychain)
    {
        // The account list is static and shared by the whole program, so it is loaded from the
        // store before new accounts are appended.
        ASAccount::loadAccounts();
        for (const QString& name : names) {
            auto account = ASAccount::newBlank();
            account->name = name;
            account->appleID = name.toLower().remove(' ') + QStringLiteral("@example.com");
            account->useKeychain = inKeychain;
            if (inKeychain) {
                account->appleIDPassword = QStringLiteral("abcd-efgh-ijkl-mnop");
                QString error;
                // Name and password have to be set by now: the item is named after the account
                // with its spaces removed, as in "Kestrix-AppleID: LockedTeam".
                EXPECT_TRUE(account->keychainStore(error)) << error.toStdString();
            }
            ASAccount::allAccounts << account;
        }
        // Writes the list to the defaults, which is where storedAccountCount looks.
        ASAccount::saveAllAccounts();
    }
    std::shared_ptr<Preferences> openOnAccounts()
    {
        auto window = openWindow();
        // Showing the page is what fills its list. The record is cleared afterwards, so a test
        // that expects one question counts only its own.
        window->toolie_Action(1);
        interaction().clear();
        return window;
    }
    static QStringList rows(const TWListboxAquaContentList& list)
    {
        QStringList all;
        for (int row = 0; row < list.rowCount(); ++row)
            all << list.cell(row, 0) + QLatin1Char('|') + list.cell(row, 1);
        return all;
    }
    // Reads the saved defaults rather than the list in memory, so a removal that was never saved
    // would be noticed.
    int storedAccountCount() { return storedDefaults().value(ASAccount::kDefaultsKey).toArray().size(); }
    static int historyWindows()
    {
        int count = 0;
        // A closed window may still be listed, so only open ones of the right class are counted.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            count += dynamic_cast<submissionHistory*>(window) && !window->isClosed() ? 1 : 0;
        return count;
    }
};

TEST_F(AccountsPageTest, AnEmptyStoreGivesAnEmptyListWithoutMenuOrEditor)
{
    auto window = openOnAccounts();
    TWListboxAquaContentList& list = window->accountsList();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.removeColumnIndex(), 2);
    EXPECT_EQ(list.icon(), 1);
    // Row and column -1 stand for a click outside the rows. The click still counts as handled, but
    // no menu may appear, and the two calls after it must do nothing without a selected row.
    EXPECT_TRUE(window->accountsList_handleContextualMenu(-1, -1, 40, 40));
    window->accountsList_DoubleClick();
    window->accountsList_confirmDelete();
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_FALSE(window->confirmation());
}

TEST_F(AccountsPageTest, TheListFollowsTheStoreAndItsNotifications)
{
    storeAccounts({"Tarnwell Studio"}, false);
    auto window = openWindow();
    EXPECT_EQ(window->accountsList().rowCount(), 0);   // filled when the page first shows
    window->toolie_Action(1);
    EXPECT_EQ(rows(window->accountsList()), QStringList{"Tarnwell Studio|tarnwellstudio@example.com"});
    auto added = ASAccount::newBlank();
    added->name = QStringLiteral("Side");
    added->appleID = QStringLiteral("side@example.com");
    // The account is added in memory only and not saved. The list takes it up once the
    // notification sent below has been delivered.
    ASAccount::allAccounts << added;
    twNotificationCenter::send(Preferences::kAccountCreated, kx::Variant::fromObject(added));
    deliver();
    EXPECT_EQ(window->accountsList().rowCount(), 2);
    // The tag has to be the very account that was added, not one with equal fields.
    EXPECT_EQ(window->accountsList().rowTag(1).toObject<ASAccount>(), added);
}

TEST_F(AccountsPageTest, DeleteFromTheMenuOfAnotherRowRemovesThatRowsAccountAndItsPassword)
{
    storeAccounts({"First", "Second"}, true);
    ASSERT_EQ(m_keychain->items.size(), 2);
    auto window = openOnAccounts();
    TWListboxAquaContentList& list = window->accountsList();
    // The first row is selected while the menu is opened on the second, so the test fails if the
    // removal goes by the selection instead of the clicked row.
    list.setListIndex(0);
    m_posted.clear();

    // The choice is lined up beforehand, because the menu is answered while the next call is still
    // running.
    interaction().pick(QStringLiteral("Delete Account"));
    EXPECT_TRUE(window->accountsList_handleContextualMenu(1, 0, 12, 8));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().menuTitles,
              (QStringList{"Edit Account Info...", "Notarization History...", "Delete Account"}));
    TWConfirmDeletePopover* popover = window->confirmation();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->message(), QStringLiteral("You sure you wish to remove the account \"Second\"?"));
    EXPECT_EQ(popover->explaination(), QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(popover->deleteButton()->caption(), QStringLiteral("Delete Account"));
    // The highlight marks the row in question while the popover is open and is separate from the
    // selection. It returns to -1 once the popover has been answered.
    EXPECT_EQ(list.highlightRowID(), 1);

    popover->deleteButton()->Push();
    QApplication::processEvents();
    EXPECT_EQ(rows(list), QStringList{"First|first@example.com"});
    EXPECT_EQ(list.highlightRowID(), -1);
    ASSERT_EQ(ASAccount::allAccounts.size(), 1);
    EXPECT_EQ(ASAccount::allAccounts.first()->name, QStringLiteral("First"));
    EXPECT_EQ(storedAccountCount(), 1);
    // Only the password of the removed account may go. The key left over shows that the right item
    // was deleted, which a count alone would not.
    EXPECT_EQ(QStringList(m_keychain->items.keys()), QStringList{"Kestrix-AppleID: First"});
    // The notification arrives only now, after the removal itself, and the list must look the same
    // once it has been handled.
    deliver();
    EXPECT_TRUE(m_posted.contains(Preferences::kAccountChanged));
    EXPECT_EQ(rows(list), QStringList{"First|first@example.com"});
}

TEST_F(AccountsPageTest, CancellingOrClosingThePopoverRemovesNothing)
{
    storeAccounts({"Only"}, false);
    auto window = openOnAccounts();
    TWListboxAquaContentList& list = window->accountsList();
    // The first round presses Cancel, the second closes the popover without pressing a button, and
    // both must leave the account and clear the highlight.
    for (bool cancelButton : {true, false}) {
        list.setListIndex(0);
        window->accountsList_confirmDelete();
        TWConfirmDeletePopover* popover = window->confirmation();
        ASSERT_TRUE(popover);
        if (cancelButton)
            popover->cancelButton()->Push();
        else
            popover->Close();
        QApplication::processEvents();
        EXPECT_EQ(list.rowCount(), 1);
        EXPECT_EQ(list.highlightRowID(), -1);
        EXPECT_EQ(ASAccount::allAccounts.size(), 1);
    }
    // Nothing selected or highlighted: no question at all.
    list.setListIndex(-1);
    interaction().clear();
    // The window may still hold the popover of the last round, so the test asks for no change
    // instead of for null.
    auto before = window->confirmation();
    window->accountsList_confirmDelete();
    EXPECT_EQ(window->confirmation(), before);
}

TEST_F(AccountsPageTest, AKeychainThatRefusesKeepsTheAccountEverywhere)
{
    storeAccounts({"Locked Team"}, true);
    auto refusing = std::make_shared<RefusingKeychain>();
    // The stored items are copied before the stores are exchanged, so the account's password
    // exists in the refusing keychain and it is the deletion that fails.
    refusing->items = m_keychain->items;
    ASKeychain::setStore(refusing);
    auto window = openOnAccounts();
    m_posted.clear();
    window->accountsList().setListIndex(0);
    window->accountsList_confirmDelete();
    window->confirmation()->deleteButton()->Push();
    QApplication::processEvents();
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    const kx::MessageDialog& box = interaction().dialogs().last();
    EXPECT_EQ(box.message, QStringLiteral("There was an error removing \"Kestrix-AppleID: LockedTeam\" from the keychain"));
    EXPECT_TRUE(box.explanation.startsWith(QStringLiteral("The keychain is locked.")));
    // The explanation also names the method where the removal stopped, after the keychain's own
    // reason.
    EXPECT_TRUE(box.explanation.contains(QStringLiteral("Preferences.accountsList.cancelRemove")));
    EXPECT_EQ(window->accountsList().rowCount(), 1);
    EXPECT_EQ(ASAccount::allAccounts.size(), 1);
    // The list, the accounts in memory, the saved defaults and the keychain must all still agree.
    // Deleting the password first makes that possible, as a refusal comes before anything else has
    // been removed.
    EXPECT_EQ(storedAccountCount(), 1);
    EXPECT_EQ(refusing->items.size(), 1);
    deliver();
    // Nothing changed, so nothing may be announced, even after pending notifications are
    // delivered.
    EXPECT_FALSE(m_posted.contains(Preferences::kAccountChanged));
}

TEST_F(AccountsPageTest, CutAsksLikeDelete)
{
    storeAccounts({"Cut Me"}, true);
    auto window = openOnAccounts();
    TWListboxAquaContentList& list = window->accountsList();
    list.setListIndex(0);
    kx::ui::MenuItem cut(QStringLiteral("Cut"));
    cut.setName(QStringLiteral("EditCut"));
    // True means the list took the command. At this point only the question has been asked: the
    // row and the password are still there until the popover is answered.
    EXPECT_TRUE(list.menuAction(cut));
    ASSERT_TRUE(window->confirmation());
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(m_keychain->items.size(), 1);
    window->confirmation()->cancelButton()->Push();
    QApplication::processEvents();
    EXPECT_EQ(ASAccount::allAccounts.size(), 1);
}

TEST_F(AccountsPageTest, TheIconColumnOpensTheMenuAtTheCellWithoutSelecting)
{
    storeAccounts({"One", "Two"}, false);
    auto window = openOnAccounts();
    TWListboxAquaContentList& list = window->accountsList();
    // The menu is closed without a choice, so what remains afterwards is the effect of opening it.
    interaction().dismissMenu();
    // Column 2 is the icon column. The mouse position 3, 4 is passed in but must not be used, as
    // the menu belongs at the corner of the cell.
    EXPECT_TRUE(window->accountsList_handleContextualMenu(1, 2, 3, 4));
    ASSERT_EQ(interaction().questions().size(), 1);
    const QRectF cell = list.removeCellRect(1);
    EXPECT_EQ(interaction().questions().first().location, cell.topLeft().toPoint());
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(list.highlightRowID(), -1);
}

TEST_F(AccountsPageTest, HistoryOpensOneWindowPerAccount)
{
    storeAccounts({"One", "Two"}, false);
    auto window = openOnAccounts();
    // Row 0 is asked for twice, so three requests must end in two windows, the second request
    // finding the window already open for that account.
    for (int row : {0, 0, 1}) {
        interaction().pick(QStringLiteral("Notarization History..."));
        window->accountsList_handleContextualMenu(row, 0, 1, 1);
    }
    EXPECT_EQ(historyWindows(), 2);
    EXPECT_TRUE(submissionHistory::findFor(ASAccount::allAccounts.at(0)->ID));
    EXPECT_TRUE(submissionHistory::findFor(ASAccount::allAccounts.at(1)->ID));
}

TEST_F(AccountsPageTest, DoubleClickEditsTheSelectedAccountAsASheet)
{
    storeAccounts({"Editable"}, false);
    auto window = openOnAccounts();
    QString title;
    // Set up before the double click, which does not return while the sheet is open. The handler
    // closes the sheet to let the call finish, and the title it keeps proves that it ran.
    interaction().whenModal([&title](QWidget* sheet) {
        title = sheet->windowTitle();
        sheet->close();
    });
    window->accountsList().setListIndex(0);
    window->accountsList_DoubleClick();
    EXPECT_FALSE(title.isEmpty());
    ASSERT_FALSE(interaction().questions().isEmpty());
    EXPECT_EQ(interaction().questions().last().kind, ScriptedInteraction::Question::Kind::Modal);
}

} // namespace
} // namespace kxtest

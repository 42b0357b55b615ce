// The account editor sheet: its geometry closed and open with the fades on
// the clock and its pictures, the editing cases as one table (typed inputs
// to the stored record, keychain writes counted, posts), the team
// identifiers from the signing certificates, the deletion popover's three
// answers, and failing keychain writes, reads and deletes.
#include "tests/app/submission/accountviews/EditorFixture.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/TWDestructiveButton.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DisclosureTriangle.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

#include "tests/support/Fixtures.h"
#include "tests/support/SigningKeychain.h"

#include "platform/security/KeychainSearchList.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

using Editor = ASAccountEditor;

// The body handed to open() drives the sheet while it is showing and ends by closing it, here with
// Cancel; what follows open() looks at what the closed sheet left behind. The whole sequence runs
// once for each appearance.
TEST_F(AccountEditorTest, ClosedAndOpenHeightsFadesAndPictures)
{
    for (const char* appearance : {"NSAppearanceNameAqua", "NSAppearanceNameDarkAqua"}) {
        const bool dark = QString::fromLatin1(appearance).contains("Dark");
        parent->setAppearanceName(QString::fromLatin1(appearance));
        // The provider name and the options are set on the record before the sheet opens, so
        // finding them in the fields further down shows that they were loaded from the account.
        auto edited = listed("Work Team");
        edited->asc_provider = "WORKTEAM";
        edited->manualExtra = "--verbose";
        ASSERT_TRUE(open(edited, [&](Editor& e) {
            e.setAppearanceName(QString::fromLatin1(appearance));
            QApplication::processEvents();
            EXPECT_EQ(e.width(), 600);
            EXPECT_EQ(e.height(), Editor::kCollapsedHeight) << "every sheet opens closed";
            EXPECT_FALSE(e.ascProviderUse()->visible());
            // Hidden is the state before the first opening only. After one opening and closing the
            // group stays visible at opacity 0, so visible() alone does not tell whether the sheet
            // is open.
            EXPECT_FALSE(e.groupProvider()->visible());
            EXPECT_FALSE(e.groupUnsupported()->visible());
            // The buttons have different classes, and a braced list in a range-for needs a single
            // element type, hence the casts to the common base.
            for (kx::ui::Control* c : {static_cast<kx::ui::Control*>(e.saveButton()), static_cast<kx::ui::Control*>(e.cancelButton()),
                                       static_cast<kx::ui::Control*>(e.DeleteAccountButton())})
                EXPECT_EQ(c->top(), 345) << c->name().toStdString();
            EXPECT_EQ(e.helpButton()->top(), 354);
            EXPECT_EQ(e.dialogTitle()->text(), "Edit \"Work Team\" Apple submission account");
            EXPECT_EQ(e.title(), "Edit Developer Account Info") << "where a window manager shows it";
            EXPECT_TRUE(e.saveButton()->enabled()) << "name, Apple ID and password are there";
            EXPECT_TRUE(e.providerLookupButton()->enabled());
            EXPECT_EQ(e.providerInfo()->text(), Editor::kProviderInfoLookup);
            EXPECT_TRUE(e.inKeyChainInfo()->visible());
            EXPECT_TRUE(e.DeleteAccountButton()->visible()) << "a stored account can be deleted";
            screenshot(e.widget(), dark ? "submission-account-editor-closed-dark" : "submission-account-editor-closed");

            // Opening: the three made visible at opacity 0, faded in on the clock.
            e.DisclosureTriangle1()->setValue(true);
            // The height is read before the clock moves: the sheet takes its full height at once
            // and only the opacity takes time.
            EXPECT_EQ(e.height(), Editor::kExpandedHeight);
            for (kx::ui::Control* c : {static_cast<kx::ui::Control*>(e.groupProvider()),
                                       static_cast<kx::ui::Control*>(e.groupUnsupported()),
                                       static_cast<kx::ui::Control*>(e.ascProviderUse())}) {
                EXPECT_TRUE(c->visible()) << c->name().toStdString();
                // Less than 1 rather than exactly 0, so the check holds whether or not a first
                // step of the fade has already run.
                EXPECT_LT(Tarnkit::alphaValue(*c), 1.0) << c->name().toStdString();
            }
            // The fades follow the test clock, so a second has to be advanced by hand; without it
            // the opacity would still be below 1 in the next loop and in the picture.
            clock.advanceSeconds(1);
            QApplication::processEvents();
            for (kx::ui::Control* c : {static_cast<kx::ui::Control*>(e.groupProvider()),
                                       static_cast<kx::ui::Control*>(e.groupUnsupported()),
                                       static_cast<kx::ui::Control*>(e.ascProviderUse())})
                EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*c), 1.0) << c->name().toStdString();
            // Opening moves the bottom row down by 174: Save from 345 to 519 and Help from 354 to
            // 528. A change to the two sheet heights has to keep these offsets equal, or the
            // buttons and Help drift apart.
            EXPECT_EQ(e.saveButton()->top(), 519);
            EXPECT_EQ(e.helpButton()->top(), 528);
            EXPECT_EQ(e.ascProvider()->text(), "WORKTEAM");
            EXPECT_EQ(e.manualExtras()->text(), "--verbose");
            screenshot(e.widget(), dark ? "submission-account-editor-open-dark" : "submission-account-editor-open");

            // Closing again: faded out, still visible, 385 high.
            e.DisclosureTriangle1()->setValue(false);
            clock.advanceSeconds(1);
            EXPECT_EQ(e.height(), Editor::kCollapsedHeight);
            EXPECT_TRUE(e.groupProvider()->visible());
            EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*e.groupProvider()), 0.0);
            EXPECT_EQ(e.saveButton()->top(), 345);
            e.cancelButton()->Push();
        }));
        // The counter is not cleared between the two appearances, so this covers showing, opening,
        // closing and cancelling in both.
        EXPECT_EQ(keychain->writes, 0);
        // The account list is static and outlives the sheet; the reset lets the dark pass start
        // with just its own "Work Team".
        ASAccount::resetForTesting();
    }
}

TEST_F(AccountEditorTest, NewAccountSheetStartsEmptyWithTheProviderGroupOff)
{
    ASAccount::allAccounts = {account("Work"), account("work")};
    ASSERT_TRUE(open(nullptr, [&](Editor& e) {
        // "Work" and "work" become the single entry "work": the names are held in lower case,
        // which is what makes the later check for duplicates ignore case.
        EXPECT_EQ(e.existingAccountNames, (QSet<QString>{"work"}));
        EXPECT_EQ(e.dialogTitle()->text(), Editor::kTitleCreate());
        EXPECT_EQ(e.title(), "Add Developer Account Info");
        EXPECT_FALSE(e.DeleteAccountButton()->visible()) << "an account not yet made has nothing to delete";
        EXPECT_FALSE(e.saveButton()->enabled());
        EXPECT_FALSE(e.providerLookupButton()->enabled());
        EXPECT_FALSE(e.groupProvider()->enabled());
        EXPECT_EQ(e.providerInfo()->text(), Editor::kProviderInfoDefault());
        // The checkbox alone enables the provider group; name, Apple ID and password are still
        // empty at this point.
        e.ascProviderUse()->setValue(true);
        EXPECT_TRUE(e.groupProvider()->enabled());
        // Save needs all three fields, so they are filled one at a time. Name and Apple ID leave
        // it off, a password of two blanks still counts as empty, and "p" turns it on and switches
        // the provider text to the lookup hint.
        e.accountName()->setText("x");
        e.appleID()->setText("y");
        EXPECT_FALSE(e.saveButton()->enabled());
        e.appleIDPassword()->setText("  ");
        EXPECT_FALSE(e.saveButton()->enabled()) << "blanks are no password";
        e.appleIDPassword()->setText("p");
        EXPECT_TRUE(e.saveButton()->enabled());
        EXPECT_EQ(e.providerInfo()->text(), Editor::kProviderInfoLookup);
        // Show: the password in clear, and masked again.
        e.showPassword()->setValue(true);
        EXPECT_FALSE(e.appleIDPassword()->password());
        e.showPassword()->setValue(false);
        EXPECT_TRUE(e.appleIDPassword()->password());
        e.cancelButton()->Push();
        // rvalue is how the sheet hands back the saved account; after Cancel it stays null.
        EXPECT_EQ(e.rvalue, nullptr);
    }));
    // Pending posts are delivered first. An empty recorder would prove nothing while a post could
    // still be on its way.
    deliver();
    EXPECT_TRUE(recorder->posts.isEmpty()) << "Cancel posts nothing";
}

TEST_F(AccountEditorTest, HeadingsAndTeamInfoFollowTheCurrentLanguage)
{
    // The tag <name/> in the edit heading is replaced by the account's name, so "Work Team" gives
    // Konto "Work Team" bearbeiten. A translation may put the tag wherever its grammar needs it.
    kx::LocalizedText::addTranslations("de", {{"ASAccountEditor.kTitleCreate", "Konto anlegen"},
                                              {"ASAccountEditor.kTitleEdit", "Konto \"<name/>\" bearbeiten"},
                                              {"ASAccountEditor.kProviderInfoDefault", "Kontodaten fehlen"}});
    kx::LocalizedText::setCurrentLanguage("de");
    const auto edited = listed("Work Team");
    ASSERT_TRUE(open(edited, [&](Editor& e) {
        EXPECT_EQ(e.dialogTitle()->text(), "Konto \"Work Team\" bearbeiten");
        e.cancelButton()->Push();
    }));
    // A new account in the translated sheet is still saved as a new one.
    ASSERT_TRUE(open(nullptr, [&](Editor& e) {
        EXPECT_EQ(e.dialogTitle()->text(), "Konto anlegen");
        EXPECT_EQ(e.providerInfo()->text(), "Kontodaten fehlen");
        e.accountName()->setText("New Team");
        e.appleID()->setText("new@example.com");
        e.appleIDPassword()->setText("pw-2");
        e.saveButton()->Push();
    }));
    // Translations and language are global. They are put back before the assertions below, since a
    // failing ASSERT leaves the test at once and later tests would run in German.
    kx::LocalizedText::removeAllTranslations();
    kx::LocalizedText::setCurrentLanguage({});
    deliver();
    ASSERT_EQ(recorder->posts.size(), 1);
    // The created post, with the heading in German, shows that telling a new account from an
    // edited one does not hang on the English title.
    EXPECT_EQ(recorder->posts.first().name, Editor::kAccountCreated);
    EXPECT_EQ(ASAccount::allAccounts.size(), 2);
}

TEST_F(AccountEditorTest, CleanTextTable)
{
    const struct {
        QString text;
        bool email;
        QString clean;
    } rows[] = {
        {"  Dev@Example.COM ", true, "dev@example.com"},
        {" de v@example.com", true, "dev@example.com"},
        {"Team: Main $", false, "Team Main "},
        {":$", false, ""},
        {"Équipe Zoë", false, "Equipe Zoe"},
        {"日本 team", false, "?? team"},
        {"a\U0001F510b", false, "a?b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Editor::cleanText(row.text, row.email), row.clean) << row.text.toStdString();
}

// Typed inputs to the stored record: keychain writes counted, posts seen.
TEST_F(AccountEditorTest, EditingTable)
{
    struct Row {
        const char* what;
        bool create;
        std::function<void(Editor&)> type;
        // expectations
        bool saved;
        int keychainWrites;
        QString message;  // the plain box's text, when one shows
        // Null for the rows that are refused; the loop leaves those with continue before it would
        // call this.
        std::function<void(const ASAccount&)> check;
    };
    // %1 takes the name as typed, not as stored: typing "work" against the listed "Work" shows
    // "work" in the message.
    const QString duplicate = "There is already an account with the name \"%1\"\n\nTo avoid any confusion please give this "
                              "account a different name.";
    const Row rows[] = {
        {"new account", true,
         [](Editor& e) {
             // Each field is treated in its own way on saving. The name is trimmed, the Apple ID
             // also loses its inner blank and its capitals, the password and the options are
             // trimmed, and the team identifier is kept with its blanks.
             e.accountName()->setText("  New Team ");
             e.appleID()->setText(" New.Dev @Example.com ");
             e.appleIDPassword()->setText(" abcd-efgh ");
             e.accountTeamIdentifier()->setText(" TEAM1 ");
             e.manualExtras()->setText("  --opt: x ");
         },
         true, 1, "",
         [](const ASAccount& a) {
             EXPECT_EQ(a.name, "New Team");
             EXPECT_EQ(a.appleID, "new.dev@example.com");
             EXPECT_EQ(a.appleIDPassword, "abcd-efgh");
             EXPECT_EQ(a.notary_TEAM_ID, " TEAM1 ") << "the team identifier as typed";
             EXPECT_EQ(a.manualExtra, "--opt: x") << "only trimmed when saved in the field";
             EXPECT_TRUE(a.useKeychain);
         }},
        {"duplicate name in other case", true,
         [](Editor& e) {
             e.accountName()->setText("work");
             e.appleID()->setText("a@b.c");
             e.appleIDPassword()->setText("p");
         },
         false, 0, duplicate.arg("work"), nullptr},
        {"name sharing a keychain item", true,
         [](Editor& e) {
             // With two blanks this differs from the listed "Work Team" as a string, yet both lead
             // to the same keychain item. Saving it would let one account overwrite the other's
             // password, so it is refused like an equal name.
             e.accountName()->setText("Work  Team");
             e.appleID()->setText("a@b.c");
             e.appleIDPassword()->setText("p");
         },
         false, 0, duplicate.arg("Work  Team"), nullptr},
        {"provider on without a short name", true,
         [](Editor& e) {
             // The box is ticked but the short name is empty. The account is saved all the same,
             // with the use of the provider turned off.
             e.accountName()->setText("Solo");
             e.appleID()->setText("a@b.c");
             e.appleIDPassword()->setText("p");
             e.ascProviderUse()->setValue(true);
         },
         true, 1, "", [](const ASAccount& a) { EXPECT_FALSE(a.asc_providerUse); }},
        {"edit without change", false, [](Editor&) {}, true, 0, "",
         [](const ASAccount& a) { EXPECT_EQ(a.name, "Work"); }},
        {"edit of the team, short name and options only", false,
         [](Editor& e) {
             // None of these fields is part of the keychain item, which holds the Apple ID and
             // password under the account's name, so the list is saved without a keychain write.
             // The short name is trimmed: " SHORT " becomes "SHORT".
             e.accountTeamIdentifier()->setText("T2");
             e.ascProviderUse()->setValue(true);
             e.ascProvider()->setText(" SHORT ");
             e.manualExtras()->setText("--x");
         },
         true, 0, "",
         [](const ASAccount& a) {
             EXPECT_EQ(a.notary_TEAM_ID, "T2");
             EXPECT_EQ(a.asc_provider, "SHORT");
             EXPECT_TRUE(a.asc_providerUse);
             EXPECT_EQ(a.manualExtra, "--x");
         }},
        {"edit to its own name in capitals", false, [](Editor& e) { e.accountName()->setText("WORK"); }, true, 1, "",
         [](const ASAccount& a) { EXPECT_EQ(a.name, "WORK"); }},
        {"edit of the password", false, [](Editor& e) { e.appleIDPassword()->setText("new-pw"); }, true, 1, "",
         [this](const ASAccount& a) {
             EXPECT_EQ(a.appleIDPassword, "new-pw");
             EXPECT_EQ(keychain->items.value("Kestrix-AppleID: Work").password, "new-pw");
         }},
        {"rename moves the item", false, [](Editor& e) { e.accountName()->setText("Home"); }, true, 1, "",
         [this](const ASAccount& a) {
             EXPECT_EQ(a.name, "Home");
             EXPECT_FALSE(keychain->items.contains("Kestrix-AppleID: Work"));
             EXPECT_EQ(keychain->items.value("Kestrix-AppleID: Home").password, "pw-1");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASAccount::resetForTesting();
        keychain->items.clear();
        keychain->writes = 0;
        recorder->posts.clear();
        interaction().clear();
        // An empty list is stored before loading, since the row before has saved its accounts
        // under this key and they would be loaded again.
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make({}), ASAccount::kDefaultsKey));
        ASAccount::loadAccounts();
        // Both accounts are there in every row: "Work" is the one edited and "Work Team" the one
        // the shared-item row collides with. Listing them leaves the write counter at 0, so the
        // exact counts belong to the sheet alone.
        const auto work = listed("Work");
        const auto team = listed("Work Team");
        // Copied now, because saving changes this same object; comparing its ID with itself later
        // would show nothing.
        const QString workID = work->ID;
        std::shared_ptr<ASAccount> saved;
        ASSERT_TRUE(open(row.create ? nullptr : work, [&](Editor& e) {
            row.type(e);
            e.saveButton()->Push();
            EXPECT_EQ(e.isOpen(), !row.saved);
            saved = e.rvalue;
            // A refused save leaves the sheet open, and it has to be closed here for the test to
            // go on.
            if (e.isOpen())
                e.cancelButton()->Push();
        }));
        EXPECT_EQ(keychain->writes, row.keychainWrites);
        QStringList messages;
        for (const auto& dialog : interaction().dialogs())
            messages << dialog.message;
        // The whole list is compared, so a row without a message also fails when an unexpected box
        // appears.
        EXPECT_EQ(messages, row.message.isEmpty() ? QStringList() : QStringList{row.message});
        deliver();
        if (!row.saved) {
            EXPECT_TRUE(recorder->posts.isEmpty());
            EXPECT_EQ(ASAccount::allAccounts.size(), 2);
            continue;
        }
        ASSERT_TRUE(saved);
        ASSERT_EQ(recorder->posts.size(), 1);
        if (row.create) {
            EXPECT_EQ(recorder->posts.first().name, Editor::kAccountCreated);
            EXPECT_EQ(recorder->posts.first().value, saved);
            // The sender is the window the sheet was opened from, which lets a receiver tell an
            // account made from its own window from one made elsewhere.
            EXPECT_EQ(recorder->posts.first().sender, parent.get());
            ASSERT_EQ(ASAccount::allAccounts.size(), 3);
            EXPECT_EQ(ASAccount::allAccounts.last(), saved);
        } else {
            EXPECT_EQ(recorder->posts.first().name, Editor::kAccountChanged);
            // A change carries no account, so receivers have to read the account list again.
            EXPECT_EQ(recorder->posts.first().value, nullptr);
            EXPECT_EQ(saved, work) << "the listed record itself is changed";
            EXPECT_EQ(saved->ID, workID);
        }
        row.check(*saved);
        // What was saved reads back (the list is written whole).
        ASAccount::resetForTesting();
        ASAccount::loadAccounts();
        // Found by ID because the name may just have been edited. The saved pointer keeps the old
        // object alive across the reset, so the two can be compared.
        const auto back = ASAccount::findAccountViaID(saved->ID);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, saved->name);
        EXPECT_EQ(back->notary_TEAM_ID, saved->notary_TEAM_ID);
    }
}

TEST_F(AccountEditorTest, TeamIdentifiersComeFromTheDeveloperCertificates)
{
    const QString login = kx::security::KeychainSearchList::loginKeychainPath();
    ASSERT_EQ(installSigningKeychain(fixture("certs"),
                                     {"team2-developer-id-application", "developer-id-application", "apple-distribution"}),
              QString());
    ASKeychain::setStore(keychain);
    ASSERT_TRUE(open(nullptr, [&](Editor& e) {
        QStringList rows;
        for (int i = 0; i < e.accountTeamIdentifier()->RowCount(); ++i)
            rows << e.accountTeamIdentifier()->RowValueAt(i);
        // Three certificates are installed but two rows expected: a team is offered once, however
        // many certificates name it.
        EXPECT_EQ(rows, (QStringList{"A1B2C3D4E5", "B2C3D4E5F6"}));
        // The teams are only offered; none is filled in for the user.
        EXPECT_EQ(e.accountTeamIdentifier()->text(), "");
        e.cancelButton()->Push();
    }));
}

TEST_F(AccountEditorTest, DeletionAsksFirstAndGoesOnWhenTheKeychainRefuses)
{
    ASAccount::loadAccounts();
    const auto work = listed("Work");
    // Cancel, a click outside, then Delete with a keychain that refuses.
    for (const char* answer : {"cancel", "outside", "delete"}) {
        SCOPED_TRACE(answer);
        recorder->posts.clear();
        keychain->refuseRemove = QString(answer) == "delete";
        ASSERT_TRUE(open(work, [&](Editor& e) {
            // The new name is typed but not saved. The question quotes the field, "Work renamed",
            // while the keychain error further down names the stored item, "Kestrix-AppleID:
            // Work".
            e.accountName()->setText("Work renamed");
            e.DeleteAccountButton()->fireAction();
            TWConfirmDeletePopover* popover = e.confirmation();
            ASSERT_NE(popover, nullptr);
            EXPECT_EQ(popover->message(), "Are you sure you wish to delete the submission account \"Work renamed\"?");
            EXPECT_TRUE(popover->explaination().startsWith("This will remove the account from "));
            EXPECT_TRUE(popover->explaination().endsWith(
                " and any associated records from the Keychain. This operation can not be undone."));
            EXPECT_EQ(popover->deleteButton()->caption(), "Delete Account");
            if (QString(answer) == "delete")
                screenshot(e.widget(), "submission-account-editor-delete");
            if (QString(answer) == "cancel")
                popover->cancelButton()->Push();
            else if (QString(answer) == "outside")
                popover->Close();
            else
                popover->deleteButton()->Push();
            QApplication::processEvents();
            EXPECT_EQ(e.isOpen(), QString(answer) != "delete");
            if (e.isOpen())
                e.cancelButton()->Push();
        }));
        deliver();
        if (QString(answer) != "delete") {
            // Neither answer removes the account, and nothing is posted for the name typed and
            // then cancelled.
            EXPECT_EQ(ASAccount::allAccounts.size(), 1);
            EXPECT_TRUE(recorder->posts.isEmpty());
        }
    }
    // The refusal is reported but does not stop the deletion: the account leaves the list and the
    // change is posted.
    EXPECT_TRUE(ASAccount::allAccounts.isEmpty());
    ASSERT_EQ(recorder->posts.size(), 1);
    EXPECT_EQ(recorder->posts.first().name, Editor::kAccountChanged);
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, "There was an error removing \"Kestrix-AppleID: Work\" from the keychain");
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith("Invalid attempt to change the owner.\nASAccountEditor.deleteConfirmed"));

    // Deleting in a new-account sheet stores nothing and closes it.
    ASSERT_TRUE(open(nullptr, [&](Editor& e) {
        // The button is hidden in a new-account sheet, so its action is fired directly.
        e.DeleteAccountButton()->fireAction();
        e.confirmation()->deleteButton()->Push();
        QApplication::processEvents();
        EXPECT_FALSE(e.isOpen());
    }));
    deliver();
    // Still the one post from the deletion above; the recorder was not cleared in between.
    EXPECT_EQ(recorder->posts.size(), 1);
}

TEST_F(AccountEditorTest, FailingKeychainReadAndWrite)
{
    ASAccount::loadAccounts();
    // Built and appended by hand, so that no keychain item exists, and with its password cleared,
    // so that the editor has to ask the keychain for it.
    auto work = account("Work");
    work->appleIDPassword.clear();
    ASAccount::allAccounts.append(work);  // no keychain item: the read fails
    keychain->refuse = true;
    ASSERT_TRUE(open(work, [&](Editor& e) {
        ASSERT_EQ(interaction().dialogs().size(), 1) << "the read's box comes before the sheet";
        EXPECT_EQ(interaction().dialogs().first().message,
                  "Failed to get \"Kestrix-AppleID: Work\" from the keychain\n\n" + ASKeychain::notFoundMessage());
        EXPECT_EQ(e.appleIDPassword()->text(), "");
        EXPECT_FALSE(e.saveButton()->enabled());
        e.appleIDPassword()->setText("typed");
        e.saveButton()->Push();
        EXPECT_TRUE(e.isOpen()) << "a failed write keeps the sheet open";
        e.cancelButton()->Push();
    }));
    // One box for the read and one for the write.
    ASSERT_EQ(interaction().dialogs().size(), 2);
    EXPECT_EQ(interaction().dialogs().last().message, "There was an error storing this info in the keychain");
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(
        "User interaction is not allowed.\nKestrix-AppleID: Work\nASAccountEditor.saveButton.Action"));
    // The keychain is written before the record is touched; in the other order a refused write
    // would leave the account with a password that was not stored.
    EXPECT_TRUE(work->appleIDPassword.isEmpty()) << "the edited account is unchanged";
    deliver();
    EXPECT_TRUE(recorder->posts.isEmpty());
    EXPECT_FALSE(kx::ns::UserDefaults::standard().objectForKey(ASAccount::kDefaultsKey));
}

// A write the keychain refuses for an account that has its item: the stored
// password stays, under its own name, and the account still names it, so a
// later deletion finds it.
TEST_F(AccountEditorTest, ARefusedKeychainWriteKeepsTheStoredPassword)
{
    const struct {
        const char* what;
        std::function<void(Editor&)> type;
    } rows[] = {
        {"a new password", [](Editor& e) { e.appleIDPassword()->setText("new-pw"); }},
        {"a new Apple ID", [](Editor& e) { e.appleID()->setText("other@example.com"); }},
        {"a new name", [](Editor& e) { e.accountName()->setText("Home"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASAccount::resetForTesting();
        keychain->items.clear();
        // The row before left the keychain refusing, and this row needs its item stored and read
        // before the refusal starts.
        keychain->refuse = false;
        keychain->removes = 0;
        interaction().clear();
        ASAccount::loadAccounts();
        const auto work = listed("Work", "stored-pw");
        ASSERT_TRUE(open(work, [&](Editor& e) {
            EXPECT_EQ(e.appleIDPassword()->text(), "stored-pw");
            // Refusing starts only once the sheet has read "stored-pw", so the write is the only
            // step that fails.
            keychain->refuse = true;
            row.type(e);
            e.saveButton()->Push();
            EXPECT_TRUE(e.isOpen());
            e.cancelButton()->Push();
        }));
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, "There was an error storing this info in the keychain");
        // For the rename this also shows that no item named "Home" was left half made.
        EXPECT_EQ(QStringList(keychain->items.keys()), QStringList{"Kestrix-AppleID: Work"});
        const auto item = keychain->items.value("Kestrix-AppleID: Work");
        EXPECT_EQ(item.password, "stored-pw");
        EXPECT_EQ(item.account, "work@example.com");
        EXPECT_EQ(work->lastKeychainIdentifier, "Kestrix-AppleID: Work");
        // Not even an attempt at removal: the old item may go only after the new one is written.
        // Removing first would lose the password when the write is refused.
        EXPECT_EQ(keychain->removes, 0);
    }
}

} // namespace
} // namespace kxtest

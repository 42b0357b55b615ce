// The account selector with the real editor on the bus: its rows for none
// and two accounts, selecting by identifier (unknown and empty), an account
// created from its own window (selected, one Change) and from another
// (ignored), the add row cancelled, and the remembered account deleted.
#include "tests/app/submission/accountviews/EditorFixture.h"

#include "app/submission/accountviews/ASAccountSelector.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

#include <QFile>

namespace kxtest {
namespace {

class SelectorTest : public AccountEditorTest {
protected:
    // A selector in a shown window of its own.
    ASAccountSelector* selectorIn(kx::ui::Window& window)
    {
        auto made = std::make_unique<ASAccountSelector>();
        made->setName("accountSelector");
        made->setFrame(20, 20, 256, 24);
        ASAccountSelector* selector = window.addControl(std::move(made));
        selector->Change.attach([this, selector](kx::ui::Control&) { ++changes[selector]; });
        return selector;
    }
    static QStringList rows(ASAccountSelector& selector)
    {
        QStringList all;
        for (int i = 0; i < selector.RowCount(); ++i)
            all << selector.RowValueAt(i);
        return all;
    }
    QHash<ASAccountSelector*, int> changes;
};

TEST_F(SelectorTest, RowsSelectionAndTheEditorsPosts)
{
    ASAccount::loadAccounts();
    auto own = std::make_shared<kx::ui::Window>();
    own->setBounds(50, 50, 400, 200);
    ASAccountSelector* selector = selectorIn(*own);
    auto other = std::make_shared<kx::ui::Window>();
    other->setBounds(500, 50, 400, 200);
    ASAccountSelector* elsewhere = selectorIn(*other);
    own->Show();
    other->Show();
    EXPECT_EQ(rows(*selector), (QStringList{"Select an account", "-", "Add an account..."}));
    EXPECT_EQ(selector->selectedRowIndex(), 0);
    EXPECT_EQ(selector->selectedAccount(), nullptr);

    const auto alpha = listed("Alpha");
    const auto beta = listed("Beta");
    twNotificationCenter::send(ASAccountEditor::kAccountChanged);
    deliver();
    EXPECT_EQ(rows(*selector), (QStringList{"Select an account", "-", "Alpha", "Beta", "-", "Add an account..."}));
    EXPECT_EQ(changes.value(selector), 0);

    selector->selectAccountViaID(beta->ID.toLower());
    EXPECT_EQ(selector->selectedAccount(), beta);
    for (const QString& id : {QString("nobody"), QString()}) {
        selector->selectAccountViaID(id);
        EXPECT_EQ(selector->selectedRowIndex(), 0);
        EXPECT_EQ(selector->lastSelectedID.toUpper(), beta->ID) << "the remembered account stays";
    }
    EXPECT_EQ(changes.value(selector), 0);
    twNotificationCenter::send(ASAccountEditor::kAccountChanged);
    deliver();
    EXPECT_EQ(selector->selectedAccount(), beta) << "a rebuild selects the remembered account again";

    // The user's pick is not remembered: Alpha picked (one Change), a rebuild
    // selects Beta again and raises nothing.
    selector->setSelectedRowIndex(2);
    EXPECT_EQ(selector->selectedAccount(), alpha);
    EXPECT_EQ(changes.value(selector), 1);
    EXPECT_EQ(selector->lastSelectedID.toUpper(), beta->ID);
    twNotificationCenter::send(ASAccountEditor::kAccountChanged);
    deliver();
    EXPECT_EQ(selector->selectedAccount(), beta);
    EXPECT_EQ(changes.value(selector), 1);
    changes[selector] = 0;

    // The add row, cancelled: it stays selected, nothing reaches the owner.
    interaction().whenModal([&](QWidget*) {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* editor = dynamic_cast<ASAccountEditor*>(window))
                editor->cancelButton()->Push();
    });
    selector->setSelectedRowIndex(5);
    EXPECT_EQ(selector->selectedRowIndex(), 5);
    EXPECT_EQ(selector->selectedAccount(), nullptr);
    EXPECT_EQ(changes.value(selector), 0);

    // The user picks Alpha (one Change), then the add row and saves: the new
    // account selected here, one Change more; the other window's selector
    // keeps its rows.
    selector->setSelectedRowIndex(2);
    EXPECT_EQ(changes.value(selector), 1);
    interaction().whenModal([&](QWidget*) {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* editor = dynamic_cast<ASAccountEditor*>(window)) {
                editor->accountName()->setText("Gamma");
                editor->appleID()->setText("gamma@example.com");
                editor->appleIDPassword()->setText("pw-3");
                editor->saveButton()->Push();
            }
    });
    selector->setSelectedRowIndex(5);
    deliver();
    ASSERT_EQ(ASAccount::allAccounts.size(), 3);
    EXPECT_EQ(selector->selectedAccount(), ASAccount::allAccounts.last());
    EXPECT_EQ(selector->selectedRowValue(), "Gamma");
    EXPECT_EQ(changes.value(selector), 2);
    EXPECT_EQ(rows(*elsewhere), (QStringList{"Select an account", "-", "Alpha", "Beta", "-", "Add an account..."}));
    EXPECT_EQ(changes.value(elsewhere), 0);

    // The remembered account deleted: the caption and one Change.
    ASAccount::removeAccount(ASAccount::allAccounts.last());
    twNotificationCenter::send(ASAccountEditor::kAccountChanged);
    deliver();
    EXPECT_EQ(selector->selectedRowIndex(), 0);
    EXPECT_EQ(changes.value(selector), 3);
    EXPECT_EQ(changes.value(elsewhere), 0);
}

// The accounts the earlier version left with their passwords in the clear:
// the first selector that opens shows them by name, Apple ID and team and
// asks before anything is written; declined or closed without a click,
// nothing is imported. Imported, it says the passwords are still in that
// file and offers to take them out; kept, the file stays as it was.
TEST_F(SelectorTest, TheEarlierAccountsAreImportedOnlyOnImportThenTheirPasswordsOfferedForRemoval)
{
    struct Case {
        const char* import;   // the import question's answer (a caption no button has: closed)
        const char* answer;   // the removal's, when asked
        bool imported;
        bool removed;
    };
    for (const Case& c : {Case{"Import", "Remove Passwords", true, true}, Case{"Import", "Keep Them", true, false},
                          Case{"Don't Import", nullptr, false, false}, Case{"(closed)", nullptr, false, false}}) {
        SCOPED_TRACE(std::string(c.import) + (c.answer ? std::string(", ") + c.answer : std::string()));
        ASAccount::resetForTesting();
        interaction().clear();
        kx::ns::UserDefaults::standard().removeObjectForKey(ASAccount::kDefaultsKey);
        auto earlier = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite);
        auto old = kx::ns::Dictionary::makeMutable();
        old->setObject(kx::ns::String::make("OLD-1"), "id");
        old->setObject(kx::ns::String::make("old <b>x</b>"), "n");
        old->setObject(kx::ns::String::make("old@example.com"), "un");
        old->setObject(kx::ns::String::make("clear-secret-9"), "p");
        old->setObject(kx::ns::String::make("TEAMOLD"), "tid");
        ASSERT_TRUE(earlier->setObject(kx::ns::Array::makeMutable({old}), ASAccount::kDefaultsKey));
        ASSERT_TRUE(earlier->setString("kept", "otherSetting"));
        QFile before(earlier->path());
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray original = before.readAll();

        interaction().pressCaption(c.import);
        if (c.answer)
            interaction().pressCaption(c.answer);
        auto own = std::make_shared<kx::ui::Window>();
        own->setBounds(50, 50, 400, 200);
        ASAccountSelector* selector = selectorIn(*own);
        own->Show();
        clock.advanceMilliseconds(5);
        deliver();
        ASSERT_EQ(interaction().unanswered(), 0);
        ASSERT_EQ(interaction().dialogs().size(), c.answer ? 2 : 1);
        const kx::MessageDialog& asked = interaction().dialogs().first();
        EXPECT_EQ(asked.message, "Import the accounts of the earlier version of Kestrix?");
        EXPECT_TRUE(asked.explanation.contains("\n\"" + earlier->path() + "\"\n")) << asked.explanation.toStdString();
        EXPECT_TRUE(asked.explanation.contains("\n\"old <b>x</b>\" (old@example.com), team TEAMOLD\n"))
            << asked.explanation.toStdString();
        EXPECT_TRUE(asked.explanation.contains("their passwords go into your keychain")) << asked.explanation.toStdString();
        EXPECT_EQ(ScriptedInteraction::visibleCaptions(asked), (QStringList{"Import", "Don't Import"}));
        EXPECT_EQ(rows(*selector).contains("old <b>x</b>"), c.imported);
        EXPECT_EQ(ASAccount::allAccounts.size(), c.imported ? 1 : 0);
        EXPECT_EQ(kx::ns::UserDefaults::standard().objectForKey(ASAccount::kDefaultsKey) != nullptr, c.imported);
        if (c.answer) {
            EXPECT_TRUE(interaction().dialogs().last().explanation.contains('"' + earlier->path() + '"'));
        }
        QFile file(earlier->path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (!c.removed) {
            EXPECT_EQ(bytes, original);
        }
        EXPECT_EQ(bytes.contains("clear-secret-9"), !c.removed);
        EXPECT_TRUE(bytes.contains("otherSetting"));
        EXPECT_TRUE(bytes.contains("old@example.com"));
        // Asked once a run: another selector asks nothing.
        const qsizetype count = interaction().dialogs().size();
        auto second = std::make_shared<kx::ui::Window>();
        selectorIn(*second);
        second->Show();
        clock.advanceMilliseconds(5);
        EXPECT_EQ(interaction().dialogs().size(), count);
        own->Close();
        second->Close();
    }
}

} // namespace
} // namespace kxtest

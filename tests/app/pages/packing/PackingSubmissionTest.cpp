// The "Submit To Apple" page: what its boxes store in the submission section,
// what a fill shows, the account popup with the editor's posts, the edit
// sheet, collapsing and its picture.
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/pages/packing/cGroupPackingSubmitToApple.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountEditor.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

#include <optional>

namespace kxtest {
namespace {

using PackingSubmissionPage = cGroupPackingSubmitToApple;

const QString kChanged = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.Changed");
const QString kCreated = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.created");

// The account editor shown as this widget.
ASAccountEditor* editorOf(QWidget* widget)
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        if (auto* editor = dynamic_cast<ASAccountEditor*>(window); editor && editor->widget() == widget)
            return editor;
    return nullptr;
}

std::shared_ptr<ASAccount> account(const QString& name, const QString& id)
{
    auto made = std::make_shared<ASAccount>();
    made->name = name;
    made->ID = id;
    return made;
}

class PackingSubmissionTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The editor's Delete Account button is a canvas delegate.
        RadoCanvasDelegates::init();
        ASAccount::resetForTesting();
        ASAccount::allAccounts = {account("Alpha", "ID-A"), account("Beta", "ID-B")};
    }
    void TearDown() override
    {
        ASAccount::resetForTesting();
        PageTest::TearDown();
    }

    // A new clean document with these values (none: no key); a new page, filled.
    PackingSubmissionPage* page(std::optional<quint64> options = std::nullopt, std::optional<quint64> autoSubmit = std::nullopt,
               std::optional<QString> accountID = std::nullopt)
    {
        return freshPage<PackingSubmissionPage>([&](kestrixDocument& d) {
            if (options)
                d.submission()->setOptions(*options);
            if (autoSubmit)
                d.submission()->setAutoSubmit(*autoSubmit);
            if (accountID)
                d.submission()->setAppleAccountID(*accountID);
        });
    }
    std::optional<quint64> stored(const char* key) const
    {
        if (!document->submission()->objectForKey(QString::fromLatin1(key)))
            return std::nullopt;
        return quint64(document->submission()->integerValue(QString::fromLatin1(key)));
    }
    bool accountKeyStored() const
    {
        return document->submission()->objectForKey(QStringLiteral("appleSubmissionAccountID")) != nullptr;
    }
};

TEST_F(PackingSubmissionTest, EachBoxSetsItsBitAndKeepsTheOthers)
{
    struct Case {
        const char* what;
        const char* key;
        std::optional<quint64> before; // of that key
        const char* box;               // clicked once
        std::optional<quint64> after;  // none: the key is removed
    };
    const Case cases[] = {
        {"log responses on a new document", "options", std::nullopt, "includeAllResponses", 4},
        {"log responses off keeps 1, 2, 8 and 16", "options", 1 | 2 | 4 | 8 | 16, "includeAllResponses",
         1 | 2 | 8 | 16},
        {"log responses off, nothing else set", "options", 4, "includeAllResponses", std::nullopt},
        {"notarization on", "autoSubmit", std::nullopt, "autoSubmitNotarization", 1},
        {"App Store on beside notarization", "autoSubmit", 1, "autoSubmitAppStore", 3},
        {"notarization off keeps the App Store", "autoSubmit", 3, "autoSubmitNotarization", 2},
        {"App Store off, nothing else set", "autoSubmit", 2, "autoSubmitAppStore", std::nullopt},
        {"internal channel's bit 8 is kept", "autoSubmit", 8, "autoSubmitNotarization", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool options = QByteArray(c.key) == "options";
        PackingSubmissionPage* p = page(options ? c.before : std::nullopt, options ? std::nullopt : c.before);
        kx::ui::CheckBox* box = QByteArray(c.box) == "includeAllResponses" ? p->includeAllResponses()
                                : QByteArray(c.box) == "autoSubmitNotarization" ? p->autoSubmitNotarization()
                                                                               : p->autoSubmitAppStore();
        box->setValue(!box->value());
        EXPECT_EQ(stored(c.key), c.after);
        EXPECT_NE(document->needsSaving(), 0);
    }
}

TEST_F(PackingSubmissionTest, FillShowsTheStoredValues)
{
    struct Case {
        const char* what;
        std::optional<quint64> options;
        std::optional<quint64> autoSubmit;
        std::optional<QString> accountID;
        bool logging, notarization, appStore;
        const char* shown; // the popup's face
        bool editEnabled;
    };
    const Case cases[] = {
        {"new document", std::nullopt, std::nullopt, std::nullopt, false, false, false, "Select an account", false},
        {"all set", 4, 3, QStringLiteral("ID-B"), true, true, true, "Beta", true},
        {"other bits only", 1 | 2 | 8 | 16, 8, QStringLiteral(""), false, false, false, "Select an account", false},
        {"identifier in another letter case", std::nullopt, 1, QStringLiteral("id-a"), false, true, false, "Alpha",
         true},
        {"an account that is gone", std::nullopt, 2, QStringLiteral("ID-GONE"), false, false, true,
         "Select an account", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingSubmissionPage* p = page(c.options, c.autoSubmit, c.accountID);
        EXPECT_EQ(p->includeAllResponses()->value(), c.logging);
        EXPECT_EQ(p->autoSubmitNotarization()->value(), c.notarization);
        EXPECT_EQ(p->autoSubmitAppStore()->value(), c.appStore);
        EXPECT_EQ(p->accountSelector()->selectedRowValue(), QString::fromUtf8(c.shown));
        EXPECT_EQ(p->accountEditButton()->enabled(), c.editEnabled);
        // The unknown id stays until the user chooses.
        EXPECT_EQ(document->submission()->appleAccountID(), c.accountID.value_or(QString()));
    }
}

// The note about internal releases shows for that channel only, and follows
// a change of this page's own document's channel.
TEST_F(PackingSubmissionTest, TheInternalReleaseNoteShowsForInternalReleasesOnly)
{
    const QString note = QStringLiteral("Internal Releases do not need to be submitted to Apple.");
    for (const quint64 channel : {quint64(1), quint64(2), quint64(8)}) {
        SCOPED_TRACE(channel);
        PackingSubmissionPage* p = freshPage<PackingSubmissionPage>([&](kestrixDocument& d) { d.setChannel(channel); });
        ASSERT_EQ(p->tLabel(10)->text(), note);
        EXPECT_EQ(p->tLabel(10)->visible(), channel == 8);
    }

    PackingSubmissionPage* p = freshPage<PackingSubmissionPage>([](kestrixDocument& d) { d.setChannel(1); });
    const QString channelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");
    auto other = kestrixDocument::create();
    document->setChannel(8);
    twNotificationCenter::send(channelChanged, kx::Variant::fromObject(other));
    run(20); // the bus delivers from a deferred call
    EXPECT_FALSE(p->tLabel(10)->visible()) << "another document's change is not this page's";
    twNotificationCenter::send(channelChanged, kx::Variant::fromObject(document));
    run(20);
    EXPECT_TRUE(p->tLabel(10)->visible());
    document->setChannel(1);
    twNotificationCenter::send(channelChanged, kx::Variant::fromObject(document));
    run(20);
    EXPECT_FALSE(p->tLabel(10)->visible());
}

TEST_F(PackingSubmissionTest, ThePopupListsTheAccountsAndStoresTheChoice)
{
    PackingSubmissionPage* p = page(std::nullopt, std::nullopt, QStringLiteral("ID-GONE"));
    ASAccountSelector* selector = p->accountSelector();
    QStringList rows;
    for (int index = 0; index < selector->RowCount(); ++index)
        rows << selector->RowValueAt(index);
    EXPECT_EQ(rows, (QStringList{"Select an account", "-", "Alpha", "Beta", "-", "Add an account..."}));

    // An account row: its id, the document marked, "Edit" enabled.
    selector->setSelectedRowIndex(3);
    EXPECT_EQ(document->submission()->appleAccountID(), "ID-B");
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_TRUE(p->accountEditButton()->enabled());

    // The caption row: the empty text is stored, the key stays.
    document->setNeedsSaving(0);
    selector->setSelectedRowIndex(0);
    EXPECT_TRUE(accountKeyStored());
    EXPECT_EQ(document->submission()->appleAccountID(), "");
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_FALSE(p->accountEditButton()->enabled());

    // The add row opens the editor for a new account over this window and
    // changes nothing; cancelled, it leaves the add row selected.
    document->setNeedsSaving(0);
    QString title;
    interaction().whenModal([&](QWidget* window) {
        auto* editor = editorOf(window);
        ASSERT_NE(editor, nullptr);
        title = editor->dialogTitle()->text();
        editor->cancelButton()->Push();
    });
    selector->setSelectedRowIndex(5);
    EXPECT_EQ(title, "Create an Apple submission account");
    EXPECT_EQ(interaction().questions().last().parent, host->widget());
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(selector->selectedAccount(), nullptr);
    p->accountEditButton()->Push(); // nothing selected: nothing opens
}

TEST_F(PackingSubmissionTest, TheEditorsPostsReachThePage)
{
    PackingSubmissionPage* p = page(std::nullopt, std::nullopt, QStringLiteral("ID-A"));
    ASAccountSelector* selector = p->accountSelector();

    // Renamed elsewhere: the new name, the same account, nothing written.
    ASAccount::allAccounts.first()->name = QStringLiteral("Alpha Team");
    twNotificationCenter::send(kChanged);
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Alpha Team");
    EXPECT_EQ(document->needsSaving(), 0);

    // The user picks Beta; an edit elsewhere keeps Beta shown, as stored.
    selector->setSelectedRowIndex(3);
    EXPECT_EQ(document->submission()->appleAccountID(), "ID-B");
    document->setNeedsSaving(0);
    twNotificationCenter::send(kChanged);
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Beta");
    EXPECT_EQ(document->submission()->appleAccountID(), "ID-B");
    EXPECT_EQ(document->needsSaving(), 0);
    // The caption picked: no account stored, and none comes back on a rebuild.
    selector->setSelectedRowIndex(0);
    EXPECT_EQ(document->submission()->appleAccountID(), "");
    document->setNeedsSaving(0);
    twNotificationCenter::send(kChanged);
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Select an account");
    EXPECT_EQ(document->submission()->appleAccountID(), "");
    EXPECT_EQ(document->needsSaving(), 0);
    selector->selectAccountViaID(QStringLiteral("ID-A"));

    // Created from another window: this page keeps its choice.
    auto other = std::make_shared<PageTestWindow>();
    auto gamma = account("Gamma", "ID-C");
    ASAccount::allAccounts.append(gamma);
    twNotificationCenter::send(kCreated, kx::Variant::fromObject(gamma),
                               kx::Variant::fromGuardedObject(std::weak_ptr<kx::ui::Window>(other->guard())));
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Alpha Team");
    EXPECT_EQ(document->needsSaving(), 0);

    // Created from this window: selected and stored.
    auto delta = account("Delta", "ID-D");
    ASAccount::allAccounts.append(delta);
    twNotificationCenter::send(kCreated, kx::Variant::fromObject(delta),
                               kx::Variant::fromGuardedObject(std::weak_ptr<kx::ui::Window>(host->guard())));
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Delta");
    EXPECT_EQ(document->submission()->appleAccountID(), "ID-D");
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_TRUE(p->accountEditButton()->enabled());

    // The selected account deleted: the empty id, "Edit" disabled.
    document->setNeedsSaving(0);
    ASAccount::allAccounts.removeLast();
    twNotificationCenter::send(kChanged);
    run(20); // the bus delivers from a deferred call
    EXPECT_EQ(selector->selectedRowValue(), "Select an account");
    EXPECT_TRUE(accountKeyStored());
    EXPECT_EQ(document->submission()->appleAccountID(), "");
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_FALSE(p->accountEditButton()->enabled());
}

TEST_F(PackingSubmissionTest, EditOpensTheAccountInASheet)
{
    PackingSubmissionPage* p = page(std::nullopt, std::nullopt, QStringLiteral("ID-B"));
    QString title, name;
    interaction().whenModal([&](QWidget* window) {
        auto* editor = editorOf(window);
        ASSERT_NE(editor, nullptr);
        title = editor->dialogTitle()->text();
        name = editor->accountName()->text();
        editor->cancelButton()->Push();
    });
    p->accountEditButton()->Push();
    EXPECT_EQ(title, "Edit \"Beta\" Apple submission account");
    EXPECT_EQ(name, "Beta");
    EXPECT_EQ(interaction().questions().last().parent, host->widget());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PackingSubmissionTest, CollapsingAndThePicture)
{
    PackingSubmissionPage* p = page(4, 1, QStringLiteral("ID-A"));
    EXPECT_EQ(p->identifier, "cGroupPackingSubmitToApple");
    EXPECT_EQ(p->height(), 168);
    EXPECT_NE(p->sectionIcon()->NSImage(), nullptr);
    EXPECT_EQ(p->autoSubmitAppStore()->caption(), QString::fromUtf8("\uF8FF App Store Submission"));
    const QImage picture = screenshot(host->widget(), QStringLiteral("packing-submission"));
    EXPECT_TRUE(hasContent(picture));

    p->DisclosureTriangle1()->setValue(false);
    run(400);
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    EXPECT_FALSE(p->GroupBox1()->visible());
    p->DisclosureTriangle1()->setValue(true);
    run(400);
    EXPECT_EQ(p->height(), 168);
    EXPECT_EQ(document->needsSaving(), 0);
}

} // namespace
} // namespace kxtest

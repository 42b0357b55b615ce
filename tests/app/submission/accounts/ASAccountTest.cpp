// Accounts: the keychain item's name, the credential arguments of altool and
// notarytool (never a password in an argument), the masking of logged lines,
// the stored list with its one-time import, and the look-up by identifier.

#include "tests/app/submission/accounts/MemoryKeychain.h"

#include "app/submission/accounts/ASAccount.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

class ASAccountTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        ASAccount::resetForTesting();
        ASKeychain::setStore(m_keychain);
    }
    void TearDown() override
    {
        ASKeychain::setStore(nullptr);
        ASAccount::resetForTesting();
        SandboxTest::TearDown();
    }
    std::shared_ptr<MemoryKeychain> m_keychain = std::make_shared<MemoryKeychain>();
};

TEST_F(ASAccountTest, KeychainIdentifierTable)
{
    const struct {
        QString name;
        QString identifier;
    } rows[] = {
        {"my team", "Kestrix-AppleID: MyTeam"},
        {"my  team", "Kestrix-AppleID: MyTeam"},
        {"MY TEAM", "Kestrix-AppleID: MyTeam"},
        {"MyTeam", "Kestrix-AppleID: Myteam"},
        {"", "Kestrix-AppleID: "},
    };
    for (const auto& row : rows) {
        ASAccount account;
        account.name = row.name;
        EXPECT_EQ(account.keychainIdentifier(), row.identifier) << row.name.toStdString();
    }
}

TEST_F(ASAccountTest, AltoolCredentialsReferToThePasswordNeverCarryIt)
{
    ASAccount account;
    account.name = "Team";
    account.appleID = "dev@example.com";
    account.appleIDPassword = "abcd-efgh-ijkl-mnop";
    struct Row {
        bool keychain;
        QString extra;
        bool providerUse;
        QString provider;
        QStringList arguments;
        QString text;
    };
    const Row rows[] = {
        {true, "", false, "", {"-u", "dev@example.com", "-p", "@keychain:Kestrix-AppleID: Team"},
         " -u 'dev@example.com' -p '@keychain:Kestrix-AppleID: Team'"},
        {false, "", false, "", {"-u", "dev@example.com", "-p", "@env:KESTRIX_APPLE_PASSWORD"},
         " -u 'dev@example.com' -p '@env:KESTRIX_APPLE_PASSWORD'"},
        // The user's words stay words; nothing of them is run.
        {false, "--verbose \"two words\" ;rm", true, "PROV", {"-u", "dev@example.com", "-p", "@env:KESTRIX_APPLE_PASSWORD",
                                                              "--verbose", "two words", ";rm", "--asc-provider", "PROV"},
         " -u 'dev@example.com' -p '@env:KESTRIX_APPLE_PASSWORD' '--verbose' 'two words' ';rm' --asc-provider 'PROV'"},
        {true, "", true, "", {"-u", "dev@example.com", "-p", "@keychain:Kestrix-AppleID: Team", "--asc-provider", ""},
         " -u 'dev@example.com' -p '@keychain:Kestrix-AppleID: Team' --asc-provider ''"},
    };
    for (const Row& row : rows) {
        account.manualExtra = row.extra;
        account.asc_providerUse = row.providerUse;
        account.asc_provider = row.provider;
        EXPECT_EQ(account.altoolAccountArguments(row.keychain), row.arguments);
        EXPECT_EQ(account.altoolAccountInfo(row.keychain), row.text);
        EXPECT_FALSE(account.altoolAccountInfo(row.keychain).contains("abcd"));
        const auto environment = account.altoolAccountEnvironment(row.keychain);
        if (row.keychain)
            EXPECT_TRUE(environment.isEmpty());
        else
            EXPECT_EQ(environment, (QList<std::pair<QString, QString>>{{"KESTRIX_APPLE_PASSWORD", "abcd-efgh-ijkl-mnop"}}));
    }
}

TEST_F(ASAccountTest, ObscurePasswordTable)
{
    const struct {
        QString password;
        QString text;
        QString expected;
    } rows[] = {
        {"abcd-efgh-ijkl-mnop", "run -p abcd-efgh-ijkl-mnop x", "run -p XXXX-XXXX-XXXX-XXXX x"},
        {"abcd-efgh-ijkl-mnop", "ABCD-efgh-IJKL-mnop twice abcd-efgh-ijkl-mnop", "XXXX-XXXX-XXXX-XXXX twice XXXX-XXXX-XXXX-XXXX"},
        {"   ", "keep    it", "keep    it"},
        {"", "keep it", "keep it"},
        {"it's", "-p 'it'\\''s' and it's", "-p XXXXXXXXX and XXXX"},
        {"pässwort", "pässwort", "XXXXXXXXX"},
        {"secret", "nothing here", "nothing here"},
    };
    for (const auto& row : rows) {
        ASAccount account;
        account.appleIDPassword = row.password;
        EXPECT_EQ(account.obscurePassword(row.text), row.expected) << row.text.toStdString();
    }
}

TEST_F(ASAccountTest, KeychainGetAndNotaryPassword)
{
    m_keychain->items.insert("Kestrix-AppleID: Team", {"Kestrix-AppleID: Team", "other@example.com", "l", "c", "pw-1"});
    ASAccount account;
    account.name = "team";
    account.appleID = "dev@example.com";
    QString error;
    ASSERT_TRUE(account.keychainGet(error)) << error.toStdString();
    EXPECT_EQ(account.appleIDPassword, "pw-1");
    EXPECT_EQ(account.appleID, "other@example.com") << "the item's account name wins";
    EXPECT_EQ(account.lastKeychainIdentifier, "Kestrix-AppleID: Team");

    ASAccount missing;
    missing.name = "nobody";
    EXPECT_FALSE(missing.keychainGet(error));
    EXPECT_EQ(error, ASKeychain::notFoundMessage());
    EXPECT_TRUE(missing.appleIDPassword.isEmpty());
    EXPECT_FALSE(missing.keychainHasRecord());

    // The bare password, read once; an account outside the keychain never reads it.
    ASAccount reader;
    reader.name = "Team";
    const int before = m_keychain->finds;
    EXPECT_EQ(reader.notary_password(), "pw-1");
    EXPECT_EQ(reader.notary_password(), "pw-1");
    EXPECT_EQ(m_keychain->finds, before + 1);
    ASAccount outside;
    outside.name = "Team";
    outside.useKeychain = false;
    EXPECT_EQ(outside.notary_password(), "");
    EXPECT_EQ(m_keychain->finds, before + 1);
}

kx::ns::Ref<kx::ns::Dictionary> stored(const QString& id, const QString& name, bool keychain, const QString& password = {})
{
    auto dictionary = kx::ns::Dictionary::makeMutable();
    dictionary->setObject(kx::ns::String::make(id), "id");
    dictionary->setObject(kx::ns::String::make(name + "@example.com"), "un");
    dictionary->setObject(kx::ns::String::make(name), "n");
    if (keychain)
        dictionary->setObject(kx::ns::Number::withBool(true), "uk");
    if (!password.isEmpty())
        dictionary->setObject(kx::ns::String::make(password), "p");
    dictionary->setObject(kx::ns::String::make("TEAM" + name), "tid");
    return dictionary;
}

TEST_F(ASAccountTest, StoredListImportsOnceAndFindsByIdentifier)
{
    // Only the earlier version's suite has accounts: they are copied over.
    auto earlier = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite);
    auto list = kx::ns::Array::makeMutable({stored("AAAA-1", "one", true), kx::ns::String::make("not an account"),
                                            stored("BBBB-2", "two", false, "clear")});
    ASSERT_TRUE(earlier->setObject(list, ASAccount::kDefaultsKey));

    const auto two = ASAccount::findAccountViaID("bbbb-2");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, "two");
    EXPECT_FALSE(two->useKeychain);
    EXPECT_EQ(two->appleIDPassword, "clear");
    EXPECT_EQ(two->notary_TEAM_ID, "TEAMtwo");
    ASSERT_EQ(ASAccount::allAccounts.size(), 2);
    EXPECT_TRUE(ASAccount::allAccounts.first()->useKeychain);
    EXPECT_FALSE(ASAccount::findAccountViaID("CCCC-3"));
    const auto copied = kx::ns::refCast<kx::ns::Array>(kx::ns::UserDefaults::standard().objectForKey(ASAccount::kDefaultsKey));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->count(), 3u);

    // Read once a run, whatever changes outside.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make({}), ASAccount::kDefaultsKey));
    EXPECT_TRUE(ASAccount::findAccountViaID("AAAA-1"));
}

} // namespace
} // namespace kxtest

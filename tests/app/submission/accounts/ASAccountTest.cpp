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

#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include "platform/security/KeychainSearchList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

// Fixture for the account tests. The keychain store and the account list are process-wide, reached
// through static calls, so both are put back at the start and at the end of a test; otherwise
// accounts or items of one test would show up in the next.
class ASAccountTest : public SandboxTest {
protected:
    void SetUp() override
    {
        // The sandbox comes up before the account state is reset, and TearDown goes in the
        // opposite order, so account and keychain code runs while the sandbox stands.
        SandboxTest::SetUp();
        ASAccount::resetForTesting();
        ASKeychain::setStore(m_keychain);
    }
    void TearDown() override
    {
        // A null store takes the in-memory keychain out again; the tests that want the emulated
        // login keychain make the same call themselves.
        ASKeychain::setStore(nullptr);
        ASAccount::resetForTesting();
        SandboxTest::TearDown();
    }
    // Shared with ASKeychain, so a test can plant items directly and read the find counter of the
    // very store the accounts use.
    std::shared_ptr<MemoryKeychain> m_keychain = std::make_shared<MemoryKeychain>();
};

// The item name is the prefix plus the account name with its blanks dropped, the first letter of a
// word raised and the rest lowered. "my team" has two words and gives "MyTeam"; "MyTeam" is one
// word and gives "Myteam", so these two spellings name different items. An empty name leaves the
// bare prefix with its trailing space.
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
        // Chooses the reference after -p: true gives "@keychain:" with the item's name, false
        // gives "@env:" with the name of a variable.
        bool keychain;
        // The user's own extra arguments as typed; they are split into words the way a shell
        // splits them, so "two words" in double quotes arrives as one argument.
        QString extra;
        // Decides on its own whether --asc-provider is passed. The last row has it set with an
        // empty provider and still expects the option, followed by an empty argument.
        bool providerUse;
        QString provider;
        QStringList arguments;
        // The same arguments as a line for the log: it begins with a blank and puts values in
        // single quotes, while the option names the class adds itself stay bare. Words from the
        // extra text are quoted too, so '--verbose' has quotes and --asc-provider has none.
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
    // One account serves all rows, so the three fields that vary are set again for each of them; a
    // field left out would carry the value of the row before.
    for (const Row& row : rows) {
        account.manualExtra = row.extra;
        account.asc_providerUse = row.providerUse;
        account.asc_provider = row.provider;
        EXPECT_EQ(account.altoolAccountArguments(row.keychain), row.arguments);
        EXPECT_EQ(account.altoolAccountInfo(row.keychain), row.text);
        // Looks for the first group of the password rather than the whole, so a partly masked or
        // shortened password in the text would fail as well.
        EXPECT_FALSE(account.altoolAccountInfo(row.keychain).contains("abcd"));
        // The password travels in the environment, and only when the argument refers to it there.
        // The variable's name has to match the one after "@env:", or the tool would find nothing
        // under it.
        const auto environment = account.altoolAccountEnvironment(row.keychain);
        if (row.keychain)
            EXPECT_TRUE(environment.isEmpty());
        else
            EXPECT_EQ(environment, (QList<std::pair<QString, QString>>{{"KESTRIX_APPLE_PASSWORD", "abcd-efgh-ijkl-mnop"}}));
    }
}

// Masking finds the password whatever its case and puts an X for its characters while hyphens
// stay, so the grouped form remains recognisable in a log. A password that is empty or made of
// blanks masks nothing; otherwise "   " would match inside "keep    it".
TEST_F(ASAccountTest, ObscurePasswordTable)
{
    const struct {
        QString password;
        QString text;
        // Two lengths are worth working out. The shell-quoted form of it's is 'it'\''s', nine
        // characters, and becomes nine X, while the bare form becomes four. "pässwort" has eight
        // letters but takes nine bytes in UTF-8, and the mask has nine X.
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
    // Planted under the name the account will ask for: "team" is capitalised to "Team" on the way
    // to the identifier. The second value is the item's account name and the last one its
    // password.
    m_keychain->items.insert("Kestrix-AppleID: Team", {"Kestrix-AppleID: Team", "other@example.com", "l", "c", "pw-1"});
    ASAccount account;
    account.name = "team";
    account.appleID = "dev@example.com";
    QString error;
    ASSERT_TRUE(account.keychainGet(error)) << error.toStdString();
    EXPECT_EQ(account.appleIDPassword, "pw-1");
    EXPECT_EQ(account.appleID, "other@example.com") << "the item's account name wins";
    // A successful read also notes which item it came from, and a later store or delete goes by
    // that note rather than by the current name.
    EXPECT_EQ(account.lastKeychainIdentifier, "Kestrix-AppleID: Team");

    ASAccount missing;
    missing.name = "nobody";
    // A failed read reports through the return value and the error text and leaves the password
    // empty.
    EXPECT_FALSE(missing.keychainGet(error));
    EXPECT_EQ(error, ASKeychain::notFoundMessage());
    EXPECT_TRUE(missing.appleIDPassword.isEmpty());
    EXPECT_FALSE(missing.keychainHasRecord());

    // The bare password, read once; an account outside the keychain never reads it.
    ASAccount reader;
    reader.name = "Team";
    // The reads above have used the same store, so the count is compared with its value at this
    // point and not with zero.
    const int before = m_keychain->finds;
    EXPECT_EQ(reader.notary_password(), "pw-1");
    EXPECT_EQ(reader.notary_password(), "pw-1");
    // Two calls, one look-up: the second answer comes from the account and not from the keychain.
    EXPECT_EQ(m_keychain->finds, before + 1);
    ASAccount outside;
    outside.name = "Team";
    // The account's name matches the planted item on purpose. The empty answer and the unchanged
    // count show that the flag is looked at before the keychain is.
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
    // A string sits between the two accounts, so reading has to check the type of each element and
    // go on past a wrong one instead of giving up on the list.
    auto list = kx::ns::Array::makeMutable({stored("AAAA-1", "one", true), kx::ns::String::make("not an account"),
                                            stored("BBBB-2", "two", false, "clear")});
    ASSERT_TRUE(earlier->setObject(list, ASAccount::kDefaultsKey));

    // Offered, and nothing of it written before the person says Import.
    EXPECT_FALSE(ASAccount::findAccountViaID("bbbb-2"));
    // Two of the three elements are offered; the string isn't counted.
    EXPECT_EQ(ASAccount::earlierAccountsOffered().size(), 2);
    // Looking up and offering must leave no trace, in three places: no list in the standard
    // defaults, no preferences file on disk and no item in the keychain.
    EXPECT_FALSE(kx::ns::UserDefaults::standard().objectForKey(ASAccount::kDefaultsKey));
    EXPECT_FALSE(QFileInfo::exists(kx::ns::UserDefaults::standard().path()));
    EXPECT_TRUE(m_keychain->items.isEmpty());
    // Asking takes the question: the first call answers true and clears it, so a second window or
    // a second load in the same run doesn't ask again.
    EXPECT_TRUE(ASAccount::takeEarlierImportQuestion());
    EXPECT_FALSE(ASAccount::takeEarlierImportQuestion()) << "asked once a run";
    ASAccount::importEarlierAccounts();
    EXPECT_TRUE(ASAccount::earlierAccountsOffered().isEmpty());

    // The stored identifier is "BBBB-2", so the look-up disregards case.
    const auto two = ASAccount::findAccountViaID("bbbb-2");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, "two");
    // Imported as a save writes: the clear password moved to the keychain.
    EXPECT_TRUE(two->useKeychain);
    // The moved password stays in the account in memory as well, so it can be used without a
    // keychain read.
    EXPECT_EQ(two->appleIDPassword, "clear");
    EXPECT_EQ(m_keychain->items.value("Kestrix-AppleID: Two").password, "clear");
    EXPECT_EQ(two->notary_TEAM_ID, "TEAMtwo");
    ASSERT_EQ(ASAccount::allAccounts.size(), 2);
    // The first account came with "uk" already set and keeps it; no password came with it to be
    // moved.
    EXPECT_TRUE(ASAccount::allAccounts.first()->useKeychain);
    EXPECT_FALSE(ASAccount::findAccountViaID("CCCC-3"));
    const auto copied = kx::ns::refCast<kx::ns::Array>(kx::ns::UserDefaults::standard().objectForKey(ASAccount::kDefaultsKey));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->count(), 2u) << "the element that is no account is not kept";

    // Read once a run, whatever changes outside.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make({}), ASAccount::kDefaultsKey));
    EXPECT_TRUE(ASAccount::findAccountViaID("AAAA-1"));
}

// Records a keychain's calls; can refuse the next writes (adds and updates;
// a duplicate is found before anything is written).
class RecordingKeychain : public MemoryKeychain {
public:
    kx::Expected<void, ASKeychain::Failure> add(const ASKeychain::Item& item) override
    {
        // Counted before the refusal is decided, so refused attempts are included.
        ++adds;
        // An add over an existing item passes through to the base class and uses up no refusal.
        // The refusal is then left for the update that follows, which is how a write over a
        // duplicate can be made to fail with a count of 1.
        if (refuseAdds > 0 && !items.contains(item.service)) {
            --refuseAdds;
            return kx::Unexpected(ASKeychain::Failure{-25308, QStringLiteral("User interaction is not allowed.")});
        }
        return MemoryKeychain::add(item);
    }
    kx::Expected<void, ASKeychain::Failure> update(const ASKeychain::Item& item) override
    {
        // Unlike add, this refuses whether or not the item exists, since an update is a write in
        // either case.
        if (refuseAdds > 0) {
            --refuseAdds;
            return kx::Unexpected(ASKeychain::Failure{-25308, QStringLiteral("User interaction is not allowed.")});
        }
        return MemoryKeychain::update(item);
    }
    kx::Expected<void, ASKeychain::Failure> remove(const QString& service) override
    {
        // Noted before the removal is tried, so an attempt on an item that isn't there is on the
        // list too; the delete test reads the name tried from here.
        removed << service;
        return MemoryKeychain::remove(service);
    }
    int adds = 0;
    // Number of writes still to be refused. It goes down by one per refusal and is shared by add
    // and update, so with 1 the first write fails and a later try succeeds.
    int refuseAdds = 0;
    QStringList removed;
};

// Fixture for saving, importing and removing. It swaps the plain in-memory keychain for the
// recording one, so these tests look at m_recording and not at m_keychain.
class AccountStoreTest : public ASAccountTest {
protected:
    void SetUp() override
    {
        ASAccountTest::SetUp();
        // Has to follow the base SetUp, which installs its own store and would otherwise replace
        // this one. The inherited TearDown takes out whichever store is set.
        ASKeychain::setStore(m_recording);
    }
    static std::shared_ptr<ASAccount> account(const QString& name, const QString& password = "pw-1")
    {
        auto made = ASAccount::newBlank();
        made->name = name;
        made->appleID = name.toLower().remove(' ') + "@example.com";
        made->appleIDPassword = password;
        return made;
    }
    // The stored list's keys, per account, in the file's order (plistlib).
    static QString storedKeys()
    {
        // Python reads the file, so the check doesn't rest on the same code that wrote it. A
        // missing list makes the script fail, because the substitute 'missing' is a string without
        // keys(); a stored empty list prints "[]". The two cases can't be mixed up.
        const auto result = plistlib::run(
            "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "print(json.dumps([list(a.keys()) for a in d.get('appleSubmissionAccounts', ['missing'])]))\n",
            {kx::ns::UserDefaults::standard().path()});
        EXPECT_TRUE(result.ok()) << result;
        return result.outText().trimmed();
    }
    std::shared_ptr<RecordingKeychain> m_recording = std::make_shared<RecordingKeychain>();
};

TEST_F(AccountStoreTest, StoredFormHasThePartsKeysInOrderAndNeverAPassword)
{
    // Loading first makes the run's one read happen now, before the list is filled by hand.
    ASAccount::loadAccounts();
    auto full = account("Full", "secret-pw");
    full->asc_provider = "PROV";
    full->asc_providerUse = true;
    full->manualExtra = "--verbose";
    full->notary_TEAM_ID = "TEAM1";
    auto bare = account("Bare", "secret-pw");
    bare->useKeychain = false;
    bare->asc_providerUse = true;  // without a short name it is not stored
    m_recording->refuseAdds = 1;   // so the bare one's move fails and it stays outside
    // The order matters: the single refusal hits the first write, which is the move of the bare
    // account's password. The full account comes second and its write goes through.
    ASAccount::allAccounts = {bare, full};
    ASAccount::saveAllAccounts();
    EXPECT_FALSE(bare->useKeychain) << "a failed move keeps the password in memory only";
    // The bare account loses "uk" because its move failed and "apu" because it has no provider.
    // Neither account has a key for the password, not even the one whose password found no other
    // place.
    EXPECT_EQ(storedKeys(), R"([["id", "un", "n"], ["id", "un", "n", "uk", "ap", "apu", "m", "tid"]])");
    QFile file(kx::ns::UserDefaults::standard().path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so a password under an unexpected key would be found too.
    EXPECT_FALSE(file.readAll().contains("secret-pw"));

    // Read back: absent keys give empty or false, the provider flag included.
    ASAccount::resetForTesting();
    // After the reset the accounts can come from nowhere but the file, so what follows tests the
    // reading side.
    ASAccount::loadAccounts();
    ASSERT_EQ(ASAccount::allAccounts.size(), 2);
    const auto first = ASAccount::allAccounts.at(0);
    EXPECT_EQ(first->ID, bare->ID);
    EXPECT_FALSE(first->useKeychain);
    // Was true when saved; it comes back false because the flag was dropped together with the
    // missing provider.
    EXPECT_FALSE(first->asc_providerUse);
    EXPECT_TRUE(first->appleIDPassword.isEmpty());
    const auto second = ASAccount::allAccounts.at(1);
    EXPECT_TRUE(second->useKeychain);
    EXPECT_EQ(second->asc_provider, "PROV");
    EXPECT_TRUE(second->asc_providerUse);
    EXPECT_EQ(second->manualExtra, "--verbose");
    EXPECT_EQ(second->notary_TEAM_ID, "TEAM1");

    // Assigning a dictionary without "uk" clears the flag; the keychain name stays.
    second->lastKeychainIdentifier = "kept";
    // Assigning replaces the stored fields as a whole: an absent key resets its field instead of
    // leaving the old value. The keychain name isn't part of the stored form, so it has to
    // survive, or the account would lose track of its item.
    second->setDictionaryValue(*kx::ns::Dictionary::make());
    EXPECT_FALSE(second->useKeychain);
    EXPECT_TRUE(second->ID.isEmpty());
    EXPECT_EQ(second->lastKeychainIdentifier, "kept");
}

TEST_F(AccountStoreTest, ImportMovesClearPasswordsToTheKeychainNeverToTheDefaults)
{
    ASKeychain::setStore(nullptr);  // the emulated login keychain itself
    auto earlier = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite);
    ASSERT_TRUE(earlier->setObject(kx::ns::Array::makeMutable({stored("OLD-1", "old", false, "clear-secret-77")}),
                                   ASAccount::kDefaultsKey));
    // The bytes as they are before anything is loaded, to be compared at the end; comparing the
    // parsed content would miss a rewrite with the same values.
    const QByteArray suiteBefore = [&] {
        QFile f(earlier->path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASAccount::loadAccounts();
    EXPECT_TRUE(ASAccount::allAccounts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(kx::ns::UserDefaults::standard().path())) << "nothing written before Import";
    ASAccount::importEarlierAccounts();
    ASSERT_EQ(ASAccount::allAccounts.size(), 1);
    EXPECT_TRUE(ASAccount::allAccounts.first()->useKeychain);
    // The source had "p" and no "uk"; the copy has "uk" and no "p".
    EXPECT_EQ(storedKeys(), R"([["id", "un", "n", "uk", "tid"]])");

    // The password is in the keychain item, and in the clear in no file but
    // the earlier version's own suite, which is never written.
    ASAccount reader;
    // A fresh account that knows nothing but the name, so the password it gets must come from the
    // keychain item.
    reader.name = "old";
    QString error;
    ASSERT_TRUE(reader.keychainGet(error)) << error.toStdString();
    EXPECT_EQ(reader.appleIDPassword, "clear-secret-77");
    // Walks the whole sandbox home, not just the preferences, so a temporary or keychain file
    // holding the password in the clear would be caught as well.
    QDirIterator files(sandbox().home(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        if (path == earlier->path() || !f.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(f.readAll().contains("clear-secret-77")) << path.toStdString();
    }
    QFile suite(earlier->path());
    ASSERT_TRUE(suite.open(QIODevice::ReadOnly));
    EXPECT_EQ(suite.readAll(), suiteBefore);
}

// After the import the user is told once that the earlier version's file
// still holds the passwords; its removal takes only the passwords now in the
// keychain from it, and keeps every other value, the file's format and mode.
TEST_F(AccountStoreTest, TheEarlierFileLosesOnlyThePasswordsMovedToTheKeychain)
{
    auto earlier = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite);
    const QString path = earlier->path();
    // Written as a binary list with values that have nothing to do with accounts, so that a
    // removal which drops other keys or changes the format is noticed. The three accounts stand
    // for a move that fails, a move that works and an account with no password to move.
    ASSERT_TRUE(plistlib::write(
        path,
        "{'appleSubmissionAccounts': [{'id': 'OLD-1', 'un': 'one@example.com', 'n': 'one', 'p': 'clear-1', 'tid': 'T1'},"
        " {'id': 'OLD-2', 'un': 'two@example.com', 'n': 'two', 'p': 'clear-2', 'tid': 'T2'},"
        " {'id': 'OLD-3', 'un': 'three@example.com', 'n': 'three', 'uk': True}],"
        " 'windowFrame': '10 10 600 400', 'launchCount': 7}",
        plistlib::Format::Binary));
    // A mode set by hand, so keeping it can be told from writing a new file with default
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    m_recording->refuseAdds = 1;   // the first account's move into the keychain fails
    ASAccount::loadAccounts();
    // The notice is tied to the import: before it there are no moved passwords to speak of, and
    // asking too early doesn't use it up.
    EXPECT_FALSE(ASAccount::takeEarlierPasswordsNotice()) << "nothing imported yet";
    ASAccount::importEarlierAccounts();
    ASSERT_EQ(ASAccount::allAccounts.size(), 3);
    EXPECT_TRUE(ASAccount::takeEarlierPasswordsNotice());
    EXPECT_FALSE(ASAccount::takeEarlierPasswordsNotice()) << "said once";
    EXPECT_EQ(ASAccount::earlierPreferencesPath(), path);

    const auto removed = ASAccount::removeEarlierPasswords();
    // The answer is a failure as soon as one password stays, even though another was removed by
    // the same call. A caller must not read it as "nothing was changed".
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "the password of \"one\" stays: the keychain holds no password for it");
    // Account two has lost "p" and nothing else. Account one keeps it, because its write was
    // refused and the file still has the one lasting copy.
    const QJsonObject expected = QJsonDocument::fromJson(R"({"appleSubmissionAccounts": [
        {"id": "OLD-1", "un": "one@example.com", "n": "one", "p": "clear-1", "tid": "T1"},
        {"id": "OLD-2", "un": "two@example.com", "n": "two", "tid": "T2"},
        {"id": "OLD-3", "un": "three@example.com", "n": "three", "uk": true}],
        "windowFrame": "10 10 600 400", "launchCount": 7})").object();
    EXPECT_EQ(plistlib::read(path).toObject(), expected);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The object comparison above can't see the format, so the signature of a binary property list
    // is checked in the raw file.
    EXPECT_TRUE(file.readAll().startsWith("bplist00"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Once the last one is in the keychain, the file holds no password.
    ASAccount::saveAllAccounts();
    EXPECT_TRUE(ASAccount::removeEarlierPasswords());
    // Qt's JSON values are copies, so the changed account has to be put back into the array and
    // the array back into the object; without that the "p" would still be expected.
    QJsonObject none = expected;
    QJsonArray accounts = none["appleSubmissionAccounts"].toArray();
    QJsonObject first = accounts[0].toObject();
    first.remove("p");
    accounts[0] = first;
    none["appleSubmissionAccounts"] = accounts;
    EXPECT_EQ(plistlib::read(path).toObject(), none);
}

// "Remove Passwords" takes a password from the earlier file only where the
// keychain holds that same password for that account; any other stays, and
// the answer says whose and why. A file with a second name is edited where
// it is, so no name keeps the password.
TEST_F(AccountStoreTest, RemovalTakesOnlyWhatTheKeychainHolds)
{
    const QString path = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite)->path();
    struct Case {
        const char* name;
        std::function<void()> afterImport;   // what happens between the import and the removal
        bool secondName;
        bool removed;                        // the password of "one" goes
        QString why;                         // the answer's reason otherwise
    };
    // An assertion that fails in here leaves the lambda and not the test. The launch count goes
    // along so that the removal can be seen to leave it alone.
    const auto rewrite = [&](const char* list) {
        ASSERT_TRUE(plistlib::write(path, QStringLiteral("{'appleSubmissionAccounts': [%1], 'launchCount': 7}").arg(list)));
    };
    const QList<Case> cases = {
        {"the same in the keychain", [] {}, false, true, {}},
        {"changed in the file since",
         [&] {
             rewrite("{'id': 'OLD-1', 'un': 'one@example.com', 'n': 'one', 'p': 'changed-1', 'tid': 'T1'},"
                     " {'id': 'OLD-2', 'un': 'two@example.com', 'n': 'two', 'uk': True, 'p': 'only-copy', 'tid': 'T2'}");
         },
         false, false,
         "the password of \"one\" stays: the keychain holds another password for it"},
        {"changed in the keychain since",
         [&] {
             // Goes through the store and not through an account, as a change from outside would.
             // The file still says "clear-1" while the item now says "other", so the two no longer
             // match.
             ASKeychain::Item item = *m_recording->find("Kestrix-AppleID: One");
             item.password = "other";
             ASSERT_TRUE(m_recording->update(item));
         },
         false, false, "the password of \"one\" stays: the keychain holds another password for it"},
        {"a second name", [] {}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case must start as a first launch does. Memory, keychain, both names of the earlier
        // file and the standard defaults are cleared, since a list left in the defaults would keep
        // the import from running again.
        ASAccount::resetForTesting();
        m_recording->items.clear();
        QFile::remove(kx::ns::UserDefaults::standard().path());
        QFile::remove(path);
        QFile::remove(path + ".other");
        rewrite("{'id': 'OLD-1', 'un': 'one@example.com', 'n': 'one', 'p': 'clear-1', 'tid': 'T1'},"
                " {'id': 'OLD-2', 'un': 'two@example.com', 'n': 'two', 'uk': True, 'p': 'only-copy', 'tid': 'T2'}");
        ASAccount::loadAccounts();
        ASAccount::importEarlierAccounts();
        ASSERT_EQ(ASAccount::allAccounts.size(), 2);
        c.afterImport();
        // The second name is made after the import, because a file with two names wouldn't be read
        // in the first place.
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".other").constData()), 0);
        }
        const auto removed = ASAccount::removeEarlierPasswords();
        // The account the earlier version marked as kept in the keychain
        // never had its password moved there: its only copy stays.
        const QString uk = "the password of \"two\" stays: the keychain holds no password for it";
        // Account two keeps its password in all four cases, so the answer is a failure even where
        // the password of "one" was removed.
        ASSERT_FALSE(removed);
        // Reasons are joined with "; " in the order of the accounts: the one for "one" comes
        // first, if there is one, then the one for "two".
        EXPECT_EQ(removed.error(), c.why.isEmpty() ? uk : c.why + "; " + uk);
        QStringList copies(path);
        if (c.secondName)
            copies.append(path + ".other");
        // With a second name both paths must show the same edited content. If the file were
        // replaced by a new one, the other name would still lead to the old content with
        // "clear-1".
        for (const QString& name : copies) {
            const QJsonObject now = plistlib::read(name).toObject();
            const QJsonArray list = now["appleSubmissionAccounts"].toArray();
            ASSERT_EQ(list.size(), 2) << name.toStdString();
            EXPECT_EQ(list[0].toObject().contains("p"), !c.removed) << name.toStdString();
            EXPECT_EQ(list[1].toObject()["p"].toString(), "only-copy") << name.toStdString();
            EXPECT_EQ(now["launchCount"].toInt(), 7);
        }
    }
}

// The earlier version's preferences are read only when they are the user's
// own regular file with one name: a link there, a second name of another
// file, or another user's file brings nothing and is said; the file itself
// stays as it was.
TEST_F(AccountStoreTest, TheEarlierFileIsReadOnlyAsTheUsersOwnFileOfOneName)
{
    const QString path = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite)->path();
    const QString elsewhere = sandbox().path("elsewhere.plist");
    // The folder is made by hand because the file is planted directly and not written through
    // UserDefaults.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(plistlib::write(elsewhere, "{'appleSubmissionAccounts': [{'id': 'OLD-1', 'un': 'one@example.com', "
                                           "'n': 'one', 'p': 'clear-1', 'tid': 'T1'}]}"));
    struct Case {
        const char* name;
        // Puts a file, a link or a second name at the earlier path and says whether that worked,
        // so a failed set-up isn't taken for a refused file.
        std::function<bool()> plant;
        bool offered;
    };
    const QList<Case> cases = {
        {"the user's own file", [&] { return QFile::copy(elsewhere, path); }, true},
        {"a link", [&] { return QFile::link(elsewhere, path); }, false},
        {"a second name", [&] { return ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) == 0; },
         false},
        {"another user's file", [&] {
             // Only root can give a file away: as anyone else this case is
             // the user's own file, which is offered.
             return QFile::copy(elsewhere, path) && (::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
         },
         ::geteuid() != 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASAccount::resetForTesting();
        // On a link this removes the link itself and not the file it leads to, so the source is
        // there for the next case.
        QFile::remove(path);
        ASSERT_TRUE(c.plant());
        // The bytes of the source, which the link and the second name both lead to. They must be
        // the same after the import, or something was written through to a file that lies
        // elsewhere.
        const QByteArray before = [&] {
            QFile f(elsewhere);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASAccount::loadAccounts();
        EXPECT_EQ(ASAccount::earlierAccountsOffered().size(), c.offered ? 1 : 0);
        // Called in the refused cases too: with nothing offered it must add no account and write
        // no item.
        ASAccount::importEarlierAccounts();
        EXPECT_EQ(ASAccount::allAccounts.size(), c.offered ? 1 : 0);
        EXPECT_EQ(m_recording->items.contains("Kestrix-AppleID: One"), c.offered);
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // Cleared for the next case; a stored list or an item left over would decide its outcome
        // before its own file is looked at.
        m_recording->items.clear();
        QFile::remove(kx::ns::UserDefaults::standard().path());
    }
}

TEST_F(AccountStoreTest, AnEmptyListIsKeptAndNothingIsImportedAgain)
{
    auto earlier = kx::ns::UserDefaults::make(ASAccount::kEarlierSuite);
    // An account is waiting in the earlier suite, so an empty result below means that the suite
    // was passed over and not that there was nothing to import.
    ASSERT_TRUE(earlier->setObject(kx::ns::Array::makeMutable({stored("OLD-1", "old", true)}), ASAccount::kDefaultsKey));

    // A stored empty array: the suite is not read.
    ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make({}), ASAccount::kDefaultsKey));
    ASAccount::loadAccounts();
    EXPECT_TRUE(ASAccount::allAccounts.isEmpty());

    // Deleting the last account stores an empty array, so the next launch
    // imports nothing either.
    auto only = account("Only");
    ASAccount::allAccounts.append(only);
    ASAccount::saveAllAccounts();
    ASAccount::removeAccount(only);
    ASAccount::saveAllAccounts();
    // An empty list and not an absent one; if the key were dropped, the load after the reset would
    // be free to offer the earlier account again.
    EXPECT_EQ(storedKeys(), "[]");
    ASAccount::resetForTesting();
    ASAccount::loadAccounts();
    EXPECT_TRUE(ASAccount::allAccounts.isEmpty());
}

TEST_F(AccountStoreTest, RemoveTakesTheRecordNotItsCopiesAndCloneCopiesEverything)
{
    auto listed = account("Listed");
    listed->lastKeychainIdentifier = "Kestrix-AppleID: Listed";
    // Set against the default of a blank account, so the copy shows that the flag was really
    // carried over.
    listed->useKeychain = false;
    listed->notary_TEAM_ID = "T1";
    auto copy = ASAccount::newBlank();
    listed->cloneTo(*copy);
    EXPECT_EQ(copy->ID, listed->ID);
    EXPECT_EQ(copy->appleIDPassword, "pw-1");
    EXPECT_EQ(copy->lastKeychainIdentifier, "Kestrix-AppleID: Listed");
    EXPECT_FALSE(copy->useKeychain);
    EXPECT_EQ(copy->notary_TEAM_ID, "T1");
    // The same record is listed twice and the copy has the same ID. Removing the copy takes
    // nothing, so records are compared by object and not by ID; removing the record itself takes
    // both entries.
    ASAccount::allAccounts = {listed, listed};
    ASAccount::removeAccount(copy);
    EXPECT_EQ(ASAccount::allAccounts.size(), 2);
    ASAccount::removeAccount(listed);
    EXPECT_TRUE(ASAccount::allAccounts.isEmpty());
}

// The new item is written first, an existing one changed in place, and the
// item under an earlier name removed only after that: a refused write loses
// no stored password and keeps the name of the item that still holds it.
TEST_F(AccountStoreTest, KeychainStoreTable)
{
    struct Row {
        const char* what;
        // Tells store which item the account used last. When it differs from the current
        // identifier, that item is the one to remove after the new one is written.
        QString last;                 // lastKeychainIdentifier before
        QStringList present;          // items there before (password "old-pw")
        int refuseWrites;
        bool result;
        // Not empty in one successful row: when the old item is already gone, the store still
        // returns true and leaves the not-found text behind. The return value decides, not the
        // text.
        QString error;                // the error text after
        QStringList after;            // items there after
        QString password;             // the password of the item named by lastAfter
        // Moves to the new identifier only on success. After a refused rename it still names
        // OldName, where "old-pw" is; after a refused write on a duplicate it stays empty, since
        // the account never held that item.
        QString lastAfter;
    };
    const QString missing = ASKeychain::notFoundMessage();
    const QString refused = QStringLiteral("User interaction is not allowed.");
    const QString team = QStringLiteral("Kestrix-AppleID: MyTeam");
    const QString old = QStringLiteral("Kestrix-AppleID: OldName");
    const Row rows[] = {
        {"new", "", {}, 0, true, "", {team}, "new-pw", team},
        {"after a rename", old, {old}, 0, true, "", {team}, "new-pw", team},
        {"old item gone", old, {}, 0, true, missing, {team}, "new-pw", team},
        {"on a duplicate", "", {team}, 0, true, "", {team}, "new-pw", team},
        {"changed in place", team, {team}, 0, true, "", {team}, "new-pw", team},
        {"refused", "", {}, 1, false, refused, {}, "", ""},
        {"refused over its own item", team, {team}, 1, false, refused, {team}, "old-pw", team},
        {"refused on a duplicate", "", {team}, 1, false, refused, {team}, "old-pw", ""},
        {"refused after a rename", old, {old}, 1, false, refused, {old}, "old-pw", old},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_recording->items.clear();
        m_recording->removed.clear();
        for (const QString& service : row.present)
            m_recording->items.insert(service, {service, "old@example.com", service, "c", "old-pw"});
        // One refusal is enough for the duplicate rows as well: the add reports the duplicate
        // without using it up, and the update then meets it.
        m_recording->refuseAdds = row.refuseWrites;
        // The "this->" is needed: the new variable has the name of the helper and is already in
        // scope in its own initialiser. The two blanks in the name vanish in the identifier, which
        // is MyTeam.
        auto account = this->account("my  team", "new-pw");
        account->lastKeychainIdentifier = row.last;
        QString error;
        EXPECT_EQ(account->keychainStore(error), row.result);
        EXPECT_EQ(QStringList(m_recording->items.keys()), row.after);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(account->lastKeychainIdentifier, row.lastAfter);
        // After a refusal no removal may even have been tried, because the old item could be the
        // last place that holds the password.
        if (!row.result) {
            EXPECT_TRUE(m_recording->removed.isEmpty()) << m_recording->removed.join(u',').toStdString();
        }
        // With no noted item the check falls back to the account's own identifier. That covers the
        // refused duplicate, where MyTeam must still hold "old-pw"; in the plain refused row there
        // is no item and the check is passed over.
        const QString holder = row.lastAfter.isEmpty() ? team : row.lastAfter;
        if (m_recording->items.contains(holder)) {
            EXPECT_EQ(m_recording->items.value(holder).password, row.password);
        }
        if (row.result) {
            const auto item = m_recording->items.value(team);
            EXPECT_EQ(item.account, "myteam@example.com");
            EXPECT_EQ(item.label, team);
            EXPECT_EQ(item.comment, ASAccount::kKeychainComment);
        }
    }
}

// The login keychain keeps one item per account name: a new Apple ID or a new
// password replaces the item in place, and a rename moves it.
TEST_F(AccountStoreTest, TheLoginKeychainKeepsOneItemPerAccountName)
{
    // Leaves the recording store for the emulated login keychain, because the number of items in
    // its folder is what counts here.
    ASKeychain::setStore(nullptr);
    auto team = account("My Team", "first-pw");
    QString error;
    ASSERT_TRUE(team->keychainStore(error)) << error.toStdString();
    const struct {
        const char* what;
        std::function<void(ASAccount&)> change;
    } steps[] = {
        {"a new password", [](ASAccount& a) { a.appleIDPassword = "second-pw"; }},
        {"a new Apple ID", [](ASAccount& a) { a.appleID = "other@example.com"; }},
        {"a new name", [](ASAccount& a) { a.name = "Renamed"; }},
    };
    // The changes add up on one account: by the time of the rename it has the second password and
    // the other Apple ID, and the moved item must carry both.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*team);
        error.clear();
        ASSERT_TRUE(team->keychainStore(error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Read through a blank account with just the name set, so the values compared can't come
        // from the account that was stored.
        auto read = ASAccount::newBlank();
        read->name = team->name;
        ASSERT_TRUE(read->keychainGet(error)) << error.toStdString();
        EXPECT_EQ(read->appleIDPassword, team->appleIDPassword);
        EXPECT_EQ(read->appleID, team->appleID);
        // The emulated keychain keeps an item as a file of its own here. One file means a changed
        // Apple ID made no second item beside the first and the rename left none under the old
        // name.
        const QStringList files = QDir(kx::security::KeychainSearchList::loginKeychainPath())
                                      .entryList({QStringLiteral("*.genp")}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(u',').toStdString();
    }
}

TEST_F(AccountStoreTest, DeleteHitsTheItemLastStoredOrRead)
{
    // The account's own name gives NewName, but the item exists under OldName, as after a rename
    // that hasn't been stored yet.
    auto team = account("New Name");
    m_recording->items.insert("Kestrix-AppleID: OldName", {"Kestrix-AppleID: OldName", "a", "l", "c", "p"});
    team->lastKeychainIdentifier = "Kestrix-AppleID: OldName";
    QString error;
    ASSERT_TRUE(team->keychainDelete(error));
    EXPECT_EQ(m_recording->removed, QStringList{"Kestrix-AppleID: OldName"});
    // The delete also forgets the noted item, so the next one falls back to the identifier made
    // from the current name.
    EXPECT_FALSE(team->keychainHasRecord());
    // Again: now by its own name, which has no item.
    EXPECT_FALSE(team->keychainDelete(error));
    EXPECT_EQ(error, ASKeychain::notFoundMessage());
    EXPECT_EQ(m_recording->removed.last(), "Kestrix-AppleID: NewName");
}

TEST_F(AccountStoreTest, PasswordArgumentIsAReferenceEitherWay)
{
    auto team = account("it's me", "pw-1");
    // The reference is quoted for a shell. The blank splits the name into two words and the
    // apostrophe doesn't, giving It'sMe; inside single quotes that apostrophe has to be written as
    // '\''.
    EXPECT_EQ(team->password(), "'@keychain:Kestrix-AppleID: It'\\''sMe'");
    team->useKeychain = false;
    EXPECT_EQ(team->password(), "'@env:KESTRIX_APPLE_PASSWORD'");
}

// The logged text, read by a shell's word splitting, is the list that runs.
TEST_F(AccountStoreTest, AltoolTextSplitsIntoTheArgumentList)
{
    // Both kinds of quotes, a variable, a command in backquotes, a semicolon and blanks. It serves
    // as name, Apple ID and provider, so the quoting is tried in more than one position.
    const QString odd = "a'b \"c\" $HOME `id`; d";
    const struct {
        QString appleID;
        // In the second row, two quoted parts without a blank between them make one word, so
        // 'it''s' is read as its; "$y" and ;ls must come through as plain text.
        QString extra;
        bool providerUse;
        QString provider;
    } rows[] = {
        {odd, "", false, ""},
        {"dev@example.com", "--x 'it''s' \"$y\" ;ls", true, odd},
        {"", "", true, ""},
    };
    for (const auto& row : rows) {
        ASAccount team;
        team.name = odd;
        team.appleID = row.appleID;
        team.manualExtra = row.extra;
        team.asc_providerUse = row.providerUse;
        team.asc_provider = row.provider;
        for (const bool keychain : {true, false}) {
            // Python's shlex splits as a POSIX shell does but expands nothing and runs nothing.
            // The text goes in on standard input, so no further quoting gets in the way.
            const auto result = plistlib::run("import shlex\nprint(json.dumps(shlex.split(sys.stdin.read())))\n", {},
                                              team.altoolAccountInfo(keychain).toUtf8());
            ASSERT_TRUE(result.ok()) << result;
            QStringList split;
            for (const auto& value : QJsonDocument::fromJson(result.out).array())
                split << value.toString();
            // Compared with the list itself and not with written-out values: text and arguments
            // have to agree whatever the input, including the empty Apple ID and provider of the
            // last row, which must survive as empty arguments.
            EXPECT_EQ(split, team.altoolAccountArguments(keychain)) << team.altoolAccountInfo(keychain).toStdString();
        }
    }
}

} // namespace
} // namespace kxtest

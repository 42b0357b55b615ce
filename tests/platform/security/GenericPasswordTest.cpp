// Generic-password items of an emulated keychain folder: the key that seals
// them lives apart from the folder, and folders that earlier builds made,
// with their key inside, still open and lose it.

#include "platform/security/GenericPassword.h"
#include "platform/system/StateRoot.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

using namespace kx::security;

class GenericPasswordTest : public SandboxTest {
protected:
    QString keychain() { return sandbox().home() + "/Library/Keychains/login.keychain-db"; }
    QString userKey() { return sandbox().home() + "/Library/Keychains/PasswordKeys/keychain-key"; }
    // Where the build before kept the key.
    QString cachedKey() { return sandbox().home() + "/Library/Caches/RunRecords/keychain-key"; }
    QString legacyKey() { return keychain() + "/generic-passwords.seal"; }

    QByteArray found(const QString& folder, const QString& service, const QString& account = "me")
    {
        GenericPasswordItem item;
        QByteArray password;
        const OSStatus status = GenericPassword::find(folder, service, account, item, password);
        return status == errSecSuccess ? password : "status " + QByteArray::number(status);
    }

    // The sealed bytes of each item file, by file name.
    QMap<QString, QString> sealedItems(const QString& folder)
    {
        QMap<QString, QString> items;
        for (const QString& name : QDir(folder).entryList({"*.genp"}, QDir::Files)) {
            QFile file(folder + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            items.insert(name, QJsonDocument::fromJson(file.readAll()).object().value("sealed").toString());
        }
        return items;
    }

    // The folder as an earlier build left it: the same items, the key that
    // sealed them inside the folder and none in the user's records.
    void makeEarlierFolder()
    {
        ASSERT_EQ(GenericPassword::add(keychain(), {"svc", "me", "Label", "Comment"}, "secret-1"), errSecSuccess);
        ASSERT_EQ(GenericPassword::add(keychain(), {"other", "me", "", ""}, "secret-2"), errSecSuccess);
        ASSERT_TRUE(QFile::rename(userKey(), legacyKey()));
    }
};

TEST_F(GenericPasswordTest, TheKeyLivesApartSoTheFolderAloneOpensNothing)
{
    ASSERT_EQ(GenericPassword::add(keychain(), {"svc", "me", "Label", "Comment"}, "secret-1"), errSecSuccess);
    EXPECT_EQ(QDir(keychain()).entryList(QDir::Files | QDir::Hidden).filter(".genp").size(), 1);
    EXPECT_EQ(QDir(keychain()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "only the item is in the folder";
    struct stat key {};
    ASSERT_EQ(::lstat(QFile::encodeName(userKey()).constData(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(key.st_size, 32);
    EXPECT_EQ(found(keychain(), "svc"), "secret-1");

    // A copy of the folder carries no key: without the user's own it opens nothing.
    const QString copy = sandbox().path("copied.keychain-db");
    ASSERT_TRUE(QDir().mkpath(copy));
    for (const QString& name : QDir(keychain()).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(keychain() + "/" + name, copy + "/" + name));
    EXPECT_EQ(found(copy, "svc"), "secret-1");
    ASSERT_TRUE(QFile::remove(userKey()));
    EXPECT_EQ(found(copy, "svc"), "status " + QByteArray::number(errSecIO));
    EXPECT_EQ(found(keychain(), "svc"), "status " + QByteArray::number(errSecIO));
}

// The login keychain's folder swapped for a link (an unpacked archive can
// leave one): the item is refused, and nothing is written, or removed, where
// the link leads.
TEST_F(GenericPasswordTest, AKeychainFolderThatIsALinkIsNeverWrittenThrough)
{
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(keychain()).path()));
    ASSERT_TRUE(QFile::link(victim, keychain()));
    EXPECT_EQ(GenericPassword::add(keychain(), {"svc", "me", "", ""}, "secret"), errSecIO);
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});

    QFile planted(victim + "/planted.genp");
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(R"({"service":"svc","account":"me"})");
    planted.close();
    EXPECT_EQ(GenericPassword::remove(keychain(), "svc", QString()), errSecIO);
    EXPECT_TRUE(QFileInfo::exists(victim + "/planted.genp"));
}

// Whatever touches a folder first (a read or a write), every item its own
// key sealed is sealed again with the user's key and the folder's key goes;
// a move cut short earlier (an item already under the user's key) finishes.
TEST_F(GenericPasswordTest, AFolderOfAnEarlierBuildStillOpensAndLosesItsKey)
{
    struct Case {
        const char* what;
        std::function<void()> first;
        bool cutShort = false;
    };
    const std::vector<Case> cases = {
        {"read first", [this] { EXPECT_EQ(found(keychain(), "svc"), "secret-1"); }},
        {"written first",
         [this] { EXPECT_EQ(GenericPassword::set(keychain(), {"third", "me", "", ""}, "secret-3"), errSecSuccess); }},
        {"cut short", [this] { EXPECT_EQ(found(keychain(), "other"), "secret-2"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(keychain()).removeRecursively();
        QFile::remove(userKey());
        makeEarlierFolder();
        if (c.cutShort) {
            // One item already under the user's key, made in another folder.
            const QString elsewhere = sandbox().path("elsewhere");
            ASSERT_EQ(GenericPassword::add(elsewhere, {"svc", "me", "Label", "Comment"}, "secret-1"), errSecSuccess);
            const QString name = QDir(elsewhere).entryList({"*.genp"}, QDir::Files).value(0);
            ASSERT_TRUE(QFile::remove(keychain() + "/" + name));
            ASSERT_TRUE(QFile::copy(elsewhere + "/" + name, keychain() + "/" + name));
            QDir(elsewhere).removeRecursively();
        }
        const QMap<QString, QString> before = sealedItems(keychain());
        c.first();
        EXPECT_FALSE(QFile::exists(legacyKey()));
        EXPECT_TRUE(QFile::exists(userKey()));
        const QMap<QString, QString> after = sealedItems(keychain());
        if (!c.cutShort) {
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_NE(after.value(it.key()), it.value()) << "sealed again: " << it.key().toStdString();
        }
        EXPECT_EQ(found(keychain(), "svc"), "secret-1");
        EXPECT_EQ(found(keychain(), "other"), "secret-2");
        GenericPasswordItem item;
        QByteArray password;
        ASSERT_EQ(GenericPassword::find(keychain(), "svc", "me", item, password), errSecSuccess);
        EXPECT_EQ(item.label, "Label");
        EXPECT_EQ(item.comment, "Comment");
    }
}

TEST_F(GenericPasswordTest, AnEarlierFolderThatCannotBeWrittenKeepsItsKeyAndOpens)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes in a folder of mode 0500, so the folder cannot be made unwritable";
    makeEarlierFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(keychain()).constData(), 0500), 0);
    EXPECT_EQ(found(keychain(), "svc"), "secret-1");
    EXPECT_EQ(found(keychain(), "other"), "secret-2");
    EXPECT_TRUE(QFile::exists(legacyKey()));
    ASSERT_EQ(::chmod(QFile::encodeName(keychain()).constData(), 0700), 0);
    EXPECT_EQ(found(keychain(), "svc"), "secret-1");
    EXPECT_FALSE(QFile::exists(legacyKey()));
}

// The key is no cache: emptying ~/Library/Caches, as cleaning tools and
// people do, between storing a password and reading it loses nothing. A key
// where the build before kept it (in the caches' run records) is moved out
// at its first use, by a read or a write.
TEST_F(GenericPasswordTest, EmptyingTheCachesLosesNoPasswordAndTheCachedKeyMovesOut)
{
    ASSERT_EQ(GenericPassword::add(keychain(), {"svc", "me", "", ""}, "secret-1"), errSecSuccess);
    ASSERT_TRUE(QDir(sandbox().home() + "/Library/Caches").removeRecursively());
    EXPECT_EQ(found(keychain(), "svc"), "secret-1");

    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read first" : "written first");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cachedKey()).path()));
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(cachedKey()).path()).constData(), 0700), 0);
        ASSERT_TRUE(QFile::rename(userKey(), cachedKey()));
        if (readFirst)
            EXPECT_EQ(found(keychain(), "svc"), "secret-1");
        else
            EXPECT_EQ(GenericPassword::set(keychain(), {"other", "me", "", ""}, "secret-2"), errSecSuccess);
        EXPECT_FALSE(QFile::exists(cachedKey()));
        struct stat key {};
        ASSERT_EQ(::lstat(QFile::encodeName(userKey()).constData(), &key), 0);
        EXPECT_EQ(key.st_mode & 0777, 0600u);
        ASSERT_TRUE(QDir(sandbox().home() + "/Library/Caches").removeRecursively());
        EXPECT_EQ(found(keychain(), "svc"), "secret-1");
    }
    EXPECT_EQ(found(keychain(), "other"), "secret-2");
}

// A key that is gone is said once, naming each password that must be typed
// again, whether the next use reads or writes; a password typed again opens.
TEST_F(GenericPasswordTest, AMissingKeyIsSaidOnceNamingWhatMustBeTypedAgain)
{
    QStringList said;
    kx::system::StateRoot::setFaultReporter([&](const QString& line) { said.append(line); });
    ASSERT_EQ(GenericPassword::add(keychain(), {"svc", "me", "", ""}, "secret-1"), errSecSuccess);
    ASSERT_EQ(GenericPassword::add(keychain(), {"other", "you", "", ""}, "secret-2"), errSecSuccess);
    ASSERT_TRUE(QFile::remove(userKey()));
    const QByteArray unreadable = "status " + QByteArray::number(errSecIO);
    EXPECT_EQ(found(keychain(), "svc"), unreadable);
    EXPECT_EQ(found(keychain(), "other", "you"), unreadable);
    EXPECT_EQ(GenericPassword::set(keychain(), {"svc", "me", "", ""}, "typed-again"), errSecSuccess);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_EQ(said.first(), "The key that sealed the passwords stored in \"" + keychain() + "\", \"" + userKey()
                                + "\", is missing: type these passwords again: \"you\" for \"other\", \"me\" for \"svc\".");
    EXPECT_EQ(found(keychain(), "svc"), "typed-again");
    EXPECT_EQ(found(keychain(), "other", "you"), unreadable);
    kx::system::StateRoot::setFaultReporter({});
}

} // namespace
} // namespace kxtest

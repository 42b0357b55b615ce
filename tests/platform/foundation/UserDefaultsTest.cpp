// User defaults: one XML property list per domain in the emulated Preferences
// folder, shared by two programs without lost changes.

#include "platform/foundation/Exception.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/StateRoot.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>


#include <gtest/gtest.h>

using namespace kx::ns;

namespace {

// Drives the defaults store in a sandboxed home and checks it from several sides: an instance's
// own answers, the property list on disk, the domain read back by name, and a helper program. The
// two link tests put a symbolic link where the folder or the file belongs and collect the reported
// lines in a local list. Their reporter refers to that list, so they clear it before they end.
class UserDefaultsTest : public kxtest::SandboxTest {};

// The helper takes "get", a domain and a key, or "set", a domain, a key prefix and a count; prefix
// "other" with count 1 writes other0.
QString probe()
{
    return kxtest::builtProgram("kx_defaults_probe");
}

} // namespace

TEST_F(UserDefaultsTest, WritesOneXmlPropertyListPerDomainInPreferences)
{
    EXPECT_EQ(UserDefaults::preferencesFolder(), sandbox().home() + "/Library/Preferences");
    auto suite = UserDefaults::make("com.tarnwell.kestrix4RG2");
    EXPECT_EQ(suite->path(), sandbox().home() + "/Library/Preferences/com.tarnwell.kestrix4RG2.plist");

    ASSERT_TRUE(suite->setBool(true, "drawPinStrips"));
    ASSERT_TRUE(suite->setString("abc", "name"));
    ASSERT_TRUE(suite->setInteger(7, "count"));
    ASSERT_TRUE(suite->setObject(Dictionary::make({{"k", String::make("v")}}), "nested"));
    EXPECT_TRUE(suite->boolForKey("drawPinStrips"));
    EXPECT_EQ(suite->stringForKey("count"), "7");
    EXPECT_EQ(suite->integerForKey("count"), 7);
    EXPECT_EQ(refCast<String>(suite->dictionaryForKey("nested")->objectForKey("k"))->value(), "v");

    QFile file(suite->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
    auto onDisk = PropertyListFile::readDictionary(suite->path());
    ASSERT_TRUE(onDisk);
    // QStringList compares in order, so the keys must also come back in the order they were set;
    // sorted keys would put count first and fail.
    EXPECT_EQ((*onDisk)->keys(), QStringList({"drawPinStrips", "name", "count", "nested"}));

    ASSERT_TRUE(suite->removeObjectForKey("name"));
    EXPECT_FALSE(suite->objectForKey("name"));
    EXPECT_EQ(suite->stringForKey("name"), "");
    EXPECT_FALSE(suite->boolForKey("absent"));
}

TEST_F(UserDefaultsTest, RegisteredValuesAnswerOnlyForMissingKeys)
{
    auto suite = UserDefaults::make("test.registered");
    // Both keys get a registered value and b is then stored too: a falls back to 1, while b gives
    // the stored 5, not 2.
    suite->registerDefaults(*Dictionary::make({{"a", Number::withInt(1)}, {"b", Number::withInt(2)}}));
    ASSERT_TRUE(suite->setInteger(5, "b"));
    EXPECT_EQ(suite->integerForKey("a"), 1);
    EXPECT_EQ(suite->integerForKey("b"), 5);
    // The representation merges both layers by key: b is in both but counts once, which makes 2,
    // not 3.
    EXPECT_EQ(suite->dictionaryRepresentation()->count(), 2u);
    // registered values are not written
    EXPECT_FALSE(UserDefaults::persistentDomainForName("test.registered")->containsKey("a"));
}

TEST_F(UserDefaultsTest, StoredValuesAreSnapshotsAndBadValuesRaise)
{
    auto suite = UserDefaults::make("test.snapshot");
    auto list = Array::makeMutable({String::make("one")});
    ASSERT_TRUE(suite->setObject(list, "list"));
    // The caller's array now holds two items; a count of 1 shows that the suite does not share it.
    list->addObject(String::make("two"));
    EXPECT_EQ(suite->arrayForKey("list")->count(), 1u);

    // A property list has no form for null. Such a value raises, whereas a change refused because
    // of a linked folder returns false.
    EXPECT_THROW(suite->setObject(Null::null(), "bad"), Exception);
    // The domain name becomes a file name under Preferences, so a name with ".." in it would lead
    // out of that folder.
    EXPECT_THROW(UserDefaults::make("../escape"), Exception);
    EXPECT_THROW(UserDefaults::make(""), Exception);
    EXPECT_EQ(suite->className(), "NSUserDefaults");
    EXPECT_EQ(Class::named("NSUserDefaults"), suite->objectClass());
}

TEST_F(UserDefaultsTest, StandardDomainIsNamedByTheBundleIdentifier)
{
    UserDefaults::setStandardDomainName("com.tarnwell.test");
    EXPECT_EQ(UserDefaults::standard().domainName(), "com.tarnwell.test");
    EXPECT_EQ(UserDefaults::standard().path(), sandbox().home() + "/Library/Preferences/com.tarnwell.test.plist");
}

TEST_F(UserDefaultsTest, AnotherProgramSeesChangesAtOnce)
{
    auto suite = UserDefaults::make("test.shared");
    ASSERT_TRUE(suite->setString("first", "value"));
    auto read = kxtest::runProgram(probe(), {"get", "test.shared", "value"});
    ASSERT_TRUE(read.ok()) << read;
    EXPECT_EQ(read.outText(), "first\n");

    // and we see the other program's change without being told
    auto written = kxtest::runProgram(probe(), {"set", "test.shared", "other", "1"});
    ASSERT_TRUE(written.ok()) << written;
    // The value under other0 is 0, which an absent key could read as too, so the next check asks
    // for the object itself.
    EXPECT_EQ(suite->integerForKey("other0"), 0);
    EXPECT_TRUE(suite->objectForKey("other0"));
    // The helper's change must be merged into the stored domain; writing its own keys alone would
    // have dropped this value.
    EXPECT_EQ(suite->stringForKey("value"), "first");

    ASSERT_TRUE(UserDefaults::removePersistentDomainForName("test.shared"));
    EXPECT_FALSE(suite->objectForKey("value"));
}

TEST_F(UserDefaultsTest, TwoProgramsWritingAtOnceLoseNothing)
{
    constexpr int kCount = 100;
    // Both helpers share the domain but not the prefix, so no writer overwrites another's key.
    // They are waited for after the loop below, which lets all three writers overlap.
    kxtest::RunningProgram first(probe(), {"set", "test.race", "a", QString::number(kCount)});
    kxtest::RunningProgram second(probe(), {"set", "test.race", "b", QString::number(kCount)});
    // and this process writes too, through its own instance
    auto suite = UserDefaults::make("test.race");
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(suite->setInteger(i, QStringLiteral("c%1").arg(i)));
    const kxtest::ProgramResult firstResult = first.finish(60000);
    const kxtest::ProgramResult secondResult = second.finish(60000);
    EXPECT_TRUE(firstResult.ok()) << firstResult;
    EXPECT_TRUE(secondResult.ok()) << secondResult;

    auto stored = UserDefaults::persistentDomainForName("test.race");
    // Three writers with 100 keys each make 300. Saving a copy read before another writer's change
    // would drop that change and leave fewer.
    EXPECT_EQ(stored->count(), 3u * kCount);
    for (const char* prefix : {"a", "b", "c"}) {
        for (int i = 0; i < kCount; ++i)
            EXPECT_TRUE(stored->containsKey(QStringLiteral("%1%2").arg(prefix).arg(i))) << prefix << i;
    }
}

// A Preferences folder that is a link (an archive's, someone's) is not read
// or written through: the defaults read as empty, a change is refused, what
// the link leads to stays as it was, and the run names the folder once.
TEST_F(UserDefaultsTest, APreferencesFolderThatIsALinkIsNeitherReadNorWritten)
{
    QStringList said;
    kx::system::StateRoot::setFaultReporter([&said](const QString& line) { said.append(line); });
    const QString folder = UserDefaults::preferencesFolder();
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    // The target holds a valid list under the domain's own file name and with the key asked for,
    // so following the link would yield "theirs".
    const QString theirs = victim + "/com.tarnwell.kestrix4RG2.plist";
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key>"
                   "<string>theirs</string></dict></plist>\n");
    }
    // QFile::link does not replace an existing entry, so a folder already there has to go first.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(victim, folder));

    auto suite = UserDefaults::make("com.tarnwell.kestrix4RG2");
    EXPECT_FALSE(suite->objectForKey("name"));
    EXPECT_FALSE(suite->setString("mine", "name"));
    EXPECT_FALSE(suite->objectForKey("name"));
    EXPECT_FALSE(UserDefaults::preferencesFolderUsable());
    // Hidden entries are listed too, so a lock or temporary file left in the target would fail
    // this.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"com.tarnwell.kestrix4RG2.plist"});
    QFile file(theirs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<string>theirs</string>"));
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.join('\n').contains("\"" + folder + "\" is a link")) << said.join('\n').toStdString();
    // The lambda refers to said, which ends with this test, so the reporter must be cleared before
    // then.
    kx::system::StateRoot::setFaultReporter({});
    ASSERT_TRUE(QFile::remove(folder));
}

// A domain's file that is a link (an archive's, someone's) holds none of the
// program's settings: it is not read through, the run names it once (the
// user's account or folder there is not in use), and the next change
// replaces the link without touching what it leads to.
TEST_F(UserDefaultsTest, ADomainFileThatIsALinkIsNamedAndReplacedNotFollowed)
{
    QStringList said;
    const QString victim = sandbox().path("victim.plist");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key>"
                   "<string>theirs</string></dict></plist>\n");
    }
    auto suite = UserDefaults::make("test.linked");
    // This instance first stores other in a real file, which the link then replaces. A value
    // remembered from before would show up in the lambda's check for other.
    ASSERT_TRUE(suite->setString("mine", "other"));
    const QString domainFile = UserDefaults::preferencesFolder() + "/test.linked.plist";
    ASSERT_TRUE(QFile::remove(domainFile));
    ASSERT_TRUE(QFile::link(victim, domainFile));

    // Whether the first look is a read or a change, the run names the file.
    const auto reads = [&](bool changeFirst) {
        said.clear();
        kx::system::StateRoot::setFaultReporter([&said](const QString& line) { said.append(line); });
        if (changeFirst) {
            EXPECT_TRUE(suite->setString("mine", "name"));
        }
        // Without a change first, name is null because "theirs" sits behind the link; after one,
        // the value just set answers. The expected presence therefore equals changeFirst.
        EXPECT_EQ(suite->objectForKey("name") != nullptr, changeFirst);
        EXPECT_FALSE(suite->objectForKey("other"));
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.join('\n').contains("\"" + domainFile + "\" is a link")) << said.join('\n').toStdString();
    };
    reads(false);

    ASSERT_TRUE(suite->setString("mine", "name"));
    EXPECT_FALSE(QFileInfo(domainFile).isSymLink());
    EXPECT_EQ(suite->stringForKey("name"), "mine");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<string>theirs</string>"));
    // The same QFile is opened again below, and open() fails on one that is still open.
    file.close();

    ASSERT_TRUE(QFile::remove(domainFile));
    ASSERT_TRUE(QFile::link(victim, domainFile));
    // A new instance makes the change its first look at the domain; the old one has already met
    // the link.
    suite = UserDefaults::make("test.linked");
    reads(true);
    EXPECT_FALSE(QFileInfo(domainFile).isSymLink());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<string>theirs</string>"));
    kx::system::StateRoot::setFaultReporter({});
}

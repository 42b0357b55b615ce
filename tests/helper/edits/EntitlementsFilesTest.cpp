// Entitlements files: the keys the settings and the bundle call for, the
// hash attribute that skips unchanged writes, and what plistlib reads.
#include "helper/edits/EntitlementsFiles.h"
#include "platform/core/CLocale.h"

#include <QDir>

#include "tests/helper/edits/EditTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/FoundationConversions.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <functional>

namespace {

using kxhelper::edits::entitlementsCacheFolder;
using kxhelper::edits::entitlementsPrepare;

const QString kJIT = "com.apple.security.cs.allow-jit";
const QString kUnsignedMemory = "com.apple.security.cs.allow-unsigned-executable-memory";
const QString kPageProtection = "com.apple.security.cs.disable-executable-page-protection";
const QString kLibraryValidation = "com.apple.security.cs.disable-library-validation";
const QString kGetTaskAllow = "com.apple.security.get-task-allow";
const QString kSandbox = "com.apple.security.app-sandbox";
const QString kNetworkClient = "com.apple.security.network.client";
const QString kICloudEnvironment = "com.apple.developer.icloud-container-environment";
const QString kICloudServices = "com.apple.developer.icloud-services";

// Each test gets a fresh cache folder, an in-memory scan table and a document on channel 1. The
// tests change the document, call entitlementsPrepare through prepareMain or prepareInherited,
// then look at three results: the file as plistlib reads it, the log lines and the hash attribute.
class EntitlementsFiles : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        folder = entitlementsCacheFolder("com.example.sample");
        // Only the folder is made here, so a test starts with no entitlements file and no hash
        // attribute from before.
        QDir().mkpath(folder.nativePath());
        mainFile = folder.child("mainEntitlementsWebsite.entitlements");
        inheritedFile = folder.child("inherited.entitlements");
        ASSERT_TRUE(database.openInMemory());
        // The id is left out of the inserts below; SQLite numbers an INTEGER PRIMARY KEY column by
        // itself.
        ASSERT_TRUE(database.execute("CREATE TABLE files (id INTEGER PRIMARY KEY, parentPath TEXT, name TEXT)"));
        run.scanData = &database;
        document->setChannel(1);
    }
    // A boolean Number is stored, not an integer, because the tests also compare the types
    // plistlib reports and expect "bool".
    void set(Foundation::NSMutableDictionary& dictionary, const QString& key, bool value)
    {
        dictionary.value(key, kx::ns::Number::withBool(value).get());
    }
    // Stands in for a scan that found a file of this name in the bundle. A failed assertion here
    // returns only from this helper, so the test itself would go on.
    void scanned(const QString& name)
    {
        ASSERT_TRUE(database.execute("INSERT INTO files (parentPath, name) VALUES ('Sample.app/', ?)", {name}));
    }
    // The last argument is the name under which logged() later finds the lines of this call.
    void prepareMain() { entitlementsPrepare(run, mainFile, *document->entitlements(), "entitlements"); }
    // Keys handed over from the main entitlements are there only after prepareMain, so a test that
    // expects them calls that first.
    void prepareInherited()
    {
        entitlementsPrepare(run, inheritedFile, *document->entitlementsInherited, "inherited ents");
    }
    QByteArray hashAttribute(const kx::FileItem& file)
    {
        const auto result = kxtest::runProgram("getfattr", {"--only-values", "-n", "user.KX4Hash", file.nativePath()});
        return result.ok() ? result.outText().toUtf8() : QByteArray("<none>");
    }
    // A file that can't be opened gives the same empty array as an empty file, so a comparison of
    // two results proves something only when one is known to hold bytes.
    static QByteArray fileBytes(const kx::FileItem& file)
    {
        QFile f(file.nativePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    kx::FileItem folder, mainFile, inheritedFile;
    kx::SQLiteDatabase database;
};

// Four keys go in and one comes out. The hardened runtime is on, so the JIT key stays, while the
// sandbox, CloudKit and get-task-allow keys are taken out on channel 1.
TEST_F(EntitlementsFiles, WebChannelStripsWhatItMayNotHave)
{
    auto codesigning = document->codesigning();
    codesigning->setHardenRuntime(1);
    // The sandbox key is expected to go in spite of this setting; with the same value on channel
    // 2, ScriptEngineAndDebugging expects the key to be written.
    codesigning->setAppSandbox(2);
    auto& entitlements = *document->entitlements();
    set(entitlements, kSandbox, true);
    set(entitlements, kJIT, true);
    set(entitlements, kGetTaskAllow, true);
    entitlements.value(kICloudServices, Foundation::NSString("CloudKit").get());
    prepareMain();

    const QJsonObject written = plistlibRead(mainFile.nativePath());
    // Comparing the whole type map, not just one key, shows that nothing else was left in the
    // file.
    EXPECT_EQ(written["__types__"].toObject(), QJsonObject({{kJIT, "bool"}}));
    EXPECT_TRUE(written[kJIT].toBool());
    // The full list fixes the order too: the path comes first, then one line for each removed key,
    // and "Updated" last, once the file is written.
    EXPECT_EQ(logged("entitlements"),
              QStringList({"~/Library/Caches/com.tarnwell.kestrix/com.example.sample/mainEntitlementsWebsite.entitlements",
                           "Removed \"" + kSandbox + "\".", "Removed \"" + kICloudServices + "\".",
                           "Removed \"" + kGetTaskAllow + "\".",
                           "Updated: ~/Library/Caches/com.tarnwell.kestrix/com.example.sample/"
                           "mainEntitlementsWebsite.entitlements"}));
    // The document in memory holds the edits.
    EXPECT_FALSE(entitlements.hasKey(kSandbox));
    // Without tokens the hash is the file's own digest.
    EXPECT_EQ(hashAttribute(mainFile), QCryptographicHash::hash(fileBytes(mainFile), QCryptographicHash::Md5).toBase64());
}

TEST_F(EntitlementsFiles, UnchangedContentIsNotWrittenAgain)
{
    set(*document->entitlements(), kNetworkClient, true);
    prepareMain();
    ASSERT_TRUE(mainFile.exists());
    const QByteArray written = fileBytes(mainFile);
    const QByteArray hash = hashAttribute(mainFile);
    // An old modification time shows whether the file is written again.
    const auto modified = [&] { return QFileInfo(mainFile.nativePath()).lastModified().toUTC(); };
    // A time this far back can't be confused with that of a fresh write, so an equal time
    // afterwards means the file was left alone.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    const auto age = [&] {
        // ReadWrite opens the file without truncating it, so the bytes and the hash attribute stay
        // as they are and only the time changes.
        QFile f(mainFile.nativePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    age();
    log.clear();
    prepareMain();
    // A skipped write logs a single line and no "Updated" line.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(modified(), old);

    // The attribute says what was written last, not what the file holds now:
    // a file that kept it (an archive unpacked into the caches keeps extended
    // attributes) but holds other entitlements, or that is a link, is
    // written anew with what the run asks for.
    struct Row {
        // Each change must alter the file but leave its hash attribute equal to the one first
        // stored; the loop asserts this before it prepares again.
        const char* what;
        std::function<void()> change;
    };
    const QString planted = sandbox().path("planted.entitlements");
    const Row rows[] = {
        {"other entitlements", [&] {
             QFile f(mainFile.nativePath());
             // Truncating and rewriting keeps the same file on disk, and with it the extended
             // attribute. Deleting and creating it anew would lose the attribute and test another
             // case.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(written).replace(kNetworkClient.toUtf8(), kGetTaskAllow.toUtf8()));
         }},
        {"a marker appended", [&] {
             // A comment after the root element leaves the entitlements themselves the same, so
             // only a comparison of the bytes can notice it.
             QFile f(mainFile.nativePath());
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("<!-- marker -->");
         }},
        {"a link to the same bytes", [&] {
             QFile f(planted);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(written) == written.size());
             f.close();
             // The link's target gets the same bytes and the same hash, which leaves the link
             // itself as the one difference. getfattr follows links, so hashAttribute still finds
             // the hash through it.
             ASSERT_TRUE(kxtest::runProgram("setfattr", {"-n", "user.KX4Hash", "-v", hash, planted}).ok());
             ASSERT_TRUE(QFile::remove(mainFile.nativePath()) && QFile::link(planted, mainFile.nativePath()));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        // Without this check a change that lost the attribute would also cause a rewrite, and the
        // row would pass for the wrong reason.
        ASSERT_EQ(hashAttribute(mainFile), hash);
        log.clear();
        prepareMain();
        // The link has to be replaced by a regular file; writing through it would leave it in
        // place and change its target.
        EXPECT_FALSE(QFileInfo(mainFile.nativePath()).isSymLink());
        EXPECT_EQ(fileBytes(mainFile), written);
        EXPECT_TRUE(logged("entitlements").last().startsWith("Updated: "));
    }

    // Without its attribute the file is written again.
    age();
    // The bytes are right at this point, since the last row restored them, so the missing
    // attribute is the only cause for a new write.
    ASSERT_TRUE(kxtest::runProgram("setfattr", {"-x", "user.KX4Hash", mainFile.nativePath()}).ok());
    prepareMain();
    EXPECT_NE(modified(), old);
    EXPECT_TRUE(logged("entitlements").last().startsWith("Updated: "));
}

TEST_F(EntitlementsFiles, ElectronAdditionsAreHandedToTheInheritedFile)
{
    auto codesigning = document->codesigning();
    codesigning->setHardenRuntime(1);
    codesigning->setInheritedEntitlements(kxdCodeSigning::inheritancePlus);
    set(*document->entitlements(), kJIT, false);
    scanned("Electron Framework.framework");
    prepareMain();
    // The first line, the path, is skipped. The JIT key isn't among the additions: the document
    // already holds it as false, and that value is kept, as the next check shows.
    EXPECT_EQ(logged("entitlements").mid(1, 3),
              QStringList({"Added \"" + kUnsignedMemory + "\" for Electron", "Added \"" + kPageProtection + "\" for Electron",
                           "Added \"" + kLibraryValidation + "\" for Electron"}));
    EXPECT_FALSE(plistlibRead(mainFile.nativePath())[kJIT].toBool());

    // This has to follow prepareMain, which adds the Electron keys that are copied here.
    prepareInherited();
    const QJsonObject inherited = plistlibRead(inheritedFile.nativePath());
    // The type is checked first because toBool() also gives false for an absent key. Together the
    // two checks show that the sandbox key is written, with the value false.
    EXPECT_EQ(inherited["__types__"].toObject().value(kSandbox).toString(), "bool");
    EXPECT_FALSE(inherited[kSandbox].toBool());
    EXPECT_TRUE(inherited["com.apple.security.inherit"].toBool());
    EXPECT_FALSE(inherited[kJIT].toBool());
    EXPECT_TRUE(inherited[kUnsignedMemory].toBool());
    EXPECT_TRUE(inherited[kLibraryValidation].toBool());
    // One path line, four copied keys (the JIT key and the three Electron additions) and one
    // "Updated" line make six.
    EXPECT_EQ(logged("inherited ents").size(), 1 + 4 + 1);
    EXPECT_EQ(logged("inherited ents")[1], "Copied \"" + kJIT + "\" from main entitlements.");
}

TEST_F(EntitlementsFiles, HardenedRuntimeOffRemovesTheExceptionsAndAddsNothing)
{
    document->codesigning()->setHardenRuntime(0);
    document->codesigning()->setInheritedEntitlements(kxdCodeSigning::inheritancePlus);
    set(*document->entitlements(), kJIT, true);
    set(*document->entitlements(), kGetTaskAllow, true);
    // Both names would bring additions with the hardened runtime on, as the tests on either side
    // of this one show, so the empty result below is due to the setting.
    scanned("RadoScript.dylib");
    scanned("Electron Framework.framework");
    prepareMain();
    prepareInherited();
    EXPECT_EQ(plistlibRead(mainFile.nativePath())["__types__"].toObject(), QJsonObject());
    EXPECT_FALSE(plistlibRead(inheritedFile.nativePath()).contains(kJIT));
    // The main file's run left no keys for the inherited file to take over.
    EXPECT_TRUE(state.inheritHardenRuntimeKeys.isEmpty());
}

TEST_F(EntitlementsFiles, ScriptEngineAndDebugging)
{
    auto codesigning = document->codesigning();
    codesigning->setHardenRuntime(2);
    codesigning->setAppSandbox(2);
    document->setChannel(2);
    mainFile = folder.child("mainEntitlementsAppStore.entitlements");
    // The debug action is what brings the debugging entitlements into the file; the log below
    // shows them merged before the additions for the scanned libraries.
    run.action = "debug";
    set(*document->entitlements(), kUnsignedMemory, false);
    set(*document->entitlements(), kGetTaskAllow, true);
    set(*document->entitlementsDebugging(), "com.example.debug", true);
    scanned("RadoScript.dylib");
    scanned("HTMLViewerCocoa.dylib");
    prepareMain();
    const QJsonObject written = plistlibRead(mainFile.nativePath());
    // The five keys come by different ways: unsigned memory through RadoScript, network client
    // through the HTML viewer, the sandbox through its setting, get-task-allow from the document,
    // and the last from the debugging entitlements.
    for (const QString& key : {kUnsignedMemory, kGetTaskAllow, kSandbox, kNetworkClient, QString("com.example.debug")})
        EXPECT_TRUE(written[key].toBool()) << key.toStdString();
    EXPECT_EQ(logged("entitlements").mid(1, 3),
              QStringList({"Merge in debugging entitlements", "Added \"" + kUnsignedMemory + "\" for RadoScript",
                           "Added \"" + kNetworkClient + "\" for Rado HTMLViewer (WKWebView)"}));

    // With the script engine's automatic entitlements off the value stays.
    codesigning->setGeneralOptions(4 | 16);
    set(*document->entitlements(), kUnsignedMemory, false);
    // The first call turned the value to true in the document itself, so it was set back to false
    // above; otherwise this check could not tell the two settings apart.
    prepareMain();
    EXPECT_FALSE(plistlibRead(mainFile.nativePath())[kUnsignedMemory].toBool());
}

TEST_F(EntitlementsFiles, ICloudKeysFollowTheEnvironmentAndChannel)
{
    // The last column says whether the CloudKit services key survives. On channel 1 the iCloud
    // setting decides: 0 removes it and 4 keeps it, with the environment key present both times.
    // On channel 2, with the setting at 0, it stays only if the environment key is there.
    struct Case {
        quint64 channel;
        qint64 iCloud;
        bool environment;
        bool kept;
    };
    for (const Case& c : {Case{1, 0, true, false}, Case{1, 4, true, true}, Case{2, 0, true, true}, Case{2, 0, false, false}}) {
        document->setChannel(c.channel);
        document->codesigning()->setICloud(c.iCloud);
        auto& entitlements = *document->entitlements();
        // The key is put back each round, because a round that drops it takes it out of the shared
        // document as well.
        entitlements.value(kICloudServices, Foundation::NSString("CloudKit").get());
        // The third round leaves the environment key in the document, so the fourth has to remove
        // it; merely not setting it would repeat the third.
        if (c.environment)
            entitlements.value(kICloudEnvironment, Foundation::NSString("Production").get());
        else
            entitlements.remove(kICloudEnvironment);
        prepareMain();
        EXPECT_EQ(entitlements.hasKey(kICloudServices), c.kept) << c.channel << " " << c.iCloud;
        EXPECT_EQ(plistlibRead(mainFile.nativePath()).contains(kICloudServices), c.kept);
    }
}

TEST_F(EntitlementsFiles, TokensAreReplacedInTheFileOnly)
{
    document->entitlements()->value("com.apple.security.application-groups",
                                    kx::ns::Array::makeMutable({kx::ns::Ref<kx::ns::Object>(Foundation::NSString("$(channel).group & co"))}).get());
    prepareMain();
    const QJsonObject written = plistlibRead(mainFile.nativePath());
    // Channel 1 turns the token into "Website". The ampersand must be escaped in the XML for
    // plistlib to read it back as a single character.
    EXPECT_EQ(written["com.apple.security.application-groups"].toArray().first().toString(), "Website.group & co");
    EXPECT_EQ(written["__types__"].toObject().value("com.apple.security.application-groups").toString(), "list");
    QString serialised = QString::fromUtf8(fileBytes(mainFile));
    // The expected hash is computed from the bytes in the file, where the token is already
    // replaced.
    EXPECT_EQ(hashAttribute(mainFile), kxhelper::edits::entitlementsHash(serialised.toUtf8()));
    // The document keeps its token.
    const auto groups = document->entitlements()->objectForKey("com.apple.security.application-groups");
    EXPECT_EQ(dynamic_cast<kx::ns::Array*>(groups)->objectAtIndex(0)->description(), "$(channel).group & co");
}

TEST_F(EntitlementsFiles, FailedWriteIsAnErrorRecord)
{
    // A folder at the file's name: the new file cannot be renamed over it,
    // as root too.
    ASSERT_TRUE(QDir().mkpath(mainFile.nativePath() + "/inside"));
    prepareMain();
    ASSERT_EQ(errorRecords().size(), 1);
    // EISDIR is the error of a rename that would put a plain file over a folder, so the message
    // shows that this step failed.
    EXPECT_EQ(errorRecords()[0]["message"].toString(), "Failed to create entitlement " + kx::systemErrorText(EISDIR));
    EXPECT_EQ(errorRecords()[0]["type"].toString(), "troubleshooting/issuesCodeSigning.html");
    EXPECT_EQ(errorRecords()[0]["filePath"].toString(), mainFile.nativePath());
    // Only the path line is there: a failed write must not log "Updated", nor, as the next check
    // shows, put a hash on the folder in its place.
    EXPECT_EQ(logged("entitlements").size(), 1);
    EXPECT_EQ(hashAttribute(mainFile), "<none>");
}

// The cache's folder for the bundle swapped for a link after a run wrote its
// file there: the next run neither takes the file the link leads to as
// already written (the same bytes and hash attribute) nor writes through it.
TEST_F(EntitlementsFiles, ACacheFolderSwappedForALinkIsNeitherReadNorWrittenThrough)
{
    set(*document->entitlements(), kNetworkClient, true);
    prepareMain();
    const QByteArray written = fileBytes(mainFile);
    const QByteArray hash = hashAttribute(mainFile);
    // Two unreadable files would compare as equal later on, so the bytes must be known to be
    // there.
    ASSERT_FALSE(written.isEmpty());

    const QString victim = sandbox().path("Victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    const QString victimFile = victim + "/" + mainFile.name();
    ASSERT_TRUE(QFile::copy(mainFile.nativePath(), victimFile));
    // The attribute is set by hand, so that the copy matches in bytes and hash whatever
    // QFile::copy carries over.
    ASSERT_TRUE(kxtest::runProgram("setfattr", {"-n", "user.KX4Hash", "-v", hash, victimFile}).ok());
    // The real folder is moved away first, since QFile::link doesn't replace an existing name.
    ASSERT_TRUE(QDir().rename(folder.nativePath(), sandbox().path("aside")));
    ASSERT_TRUE(QFile::link(victim, folder.nativePath()));

    log.clear();
    // An empty result tells the caller that no file was written.
    EXPECT_TRUE(entitlementsPrepare(run, mainFile, *document->entitlements(), "entitlements").isEmpty());
    ASSERT_EQ(errorRecords().size(), 1);
    EXPECT_TRUE(errorRecords()[0]["message"].toString().startsWith("Failed to create entitlement "))
        << errorRecords()[0]["message"].toString().toStdString();
    EXPECT_TRUE(QFileInfo(folder.nativePath()).isSymLink());
    EXPECT_EQ(fileBytes(kx::FileItem(victimFile)), written);
    // Hidden entries are listed too, so a temporary file left in the linked folder would also fail
    // the test.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{mainFile.name()});
}

// A run's files all lie in the entitlements cache; a file the caller names
// elsewhere is written in, and read back from, the folder its path names,
// and is not written when there is none.
TEST_F(EntitlementsFiles, AFileOutsideTheCacheIsWrittenInTheFolderItsPathNames)
{
    set(*document->entitlements(), kNetworkClient, true);
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Elsewhere")));
    const kx::FileItem elsewhere(sandbox().path("Elsewhere/main.entitlements"));
    const QByteArray bytes = entitlementsPrepare(run, elsewhere, *document->entitlements(), "entitlements");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(fileBytes(elsewhere), bytes);
    EXPECT_TRUE(kxhelper::edits::entitlementsFileHolds(elsewhere, bytes));
    // One extra newline is enough for a mismatch: the whole content is compared, not the
    // entitlements it stands for.
    EXPECT_FALSE(kxhelper::edits::entitlementsFileHolds(elsewhere, bytes + "\n"));
    EXPECT_TRUE(errorRecords().isEmpty());

    const kx::FileItem nowhere(sandbox().path("Nowhere/main.entitlements"));
    EXPECT_TRUE(entitlementsPrepare(run, nowhere, *document->entitlements(), "entitlements").isEmpty());
    // A missing folder outside the cache isn't created on the way to the failure.
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("Nowhere")));
    EXPECT_FALSE(kxhelper::edits::entitlementsFileHolds(nowhere, bytes));
}

TEST_F(EntitlementsFiles, CacheFolderNameIsOneSafeComponent)
{
    const QString caches = sandbox().home() + "/Library/Caches/com.tarnwell.kestrix/";
    EXPECT_EQ(entitlementsCacheFolder("com.example.app").nativePath(), caches + "com.example.app");
    // Each slash becomes an underscore while the dots stay, so "../../evil" turns into the single
    // name ".._.._evil", which no longer leads upwards.
    EXPECT_EQ(entitlementsCacheFolder("../../evil").nativePath(), caches + ".._.._evil");
    // A name of just two dots has no slash to replace and would still mean the parent folder, so
    // the whole name is replaced. An empty name would mean the caches folder itself and gets the
    // same substitute.
    EXPECT_EQ(entitlementsCacheFolder("..").nativePath(), caches + "_");
    EXPECT_EQ(entitlementsCacheFolder("").nativePath(), caches + "_");
    // The null character is joined on as a QChar, because a plain C string literal would end at
    // it.
    EXPECT_EQ(entitlementsCacheFolder(QString("a") + QChar(0) + "b").nativePath(), caches + "a_b");
}

} // namespace

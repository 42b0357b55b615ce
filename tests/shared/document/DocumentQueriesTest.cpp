// What the document answers about its side files, log files, destination,
// Info.plist values and identifiers.

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/ApplicationFolders.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

// A file that already exists is truncated on opening, so a second call for the same path replaces
// its bytes; the help manifest test swaps 3 bytes for 15 that way. The file is flushed and closed
// when the QFile goes out of scope, so the document can read it as soon as this returns. The
// function has to return void because ASSERT_TRUE leaves it with a plain return, which ends this
// helper but not the calling test.
void touchPackageFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each value is stored as a string, so tests that need a number or a nested dictionary set it on
// the document themselves. The capacity of 1 is no limit: two-entry lists pass through here as
// well.
std::shared_ptr<Foundation::NSMutableDictionary> dictionaryOf(const QList<std::pair<QString, QString>>& entries)
{
    auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(1);
    for (const auto& [key, value] : entries)
        dictionary->value(key, kx::ns::String::make(value).get());
    return dictionary;
}

class QueriesTest : public DocumentTest {
protected:
    // The plist exists only in memory; nothing is written to Contents/Info.plist. On disk there is
    // just the Resources folder with its parents, which is what lets the merged plist test write
    // into Contents later. A name may hold a subfolder, as "Apps/A.app" does. The kind keeps its
    // default, and tests for a single file change it after the call.
    std::shared_ptr<FakeSourceApplication> bundle(const QString& name, const QList<std::pair<QString, QString>>& info)
    {
        auto source = std::make_shared<FakeSourceApplication>();
        source->source = kx::FileItem(sandbox().path(name));
        source->resources = kx::FileItem(sandbox().path(name + "/Contents/Resources"));
        source->plist = dictionaryOf(info);
        QDir().mkpath(source->resources.nativePath());
        return source;
    }
};

class FakeManifest : public DocumentHelpManifest {
public:
    kx::FileItem file() const override { return m_file; }
    void setFile(const kx::FileItem& file) override { m_file = file; }
    bool changed() const override { return false; }
    bool save(QString&) override { return true; }
    kx::FileItem m_file;
    // Set only by createWithFile, so a test can tell a manifest read from disk from one made by
    // makeNew.
    bool fromFile = false;
};

class FakeManifestFactory : public DocumentHelpManifest::Factory {
public:
    std::shared_ptr<DocumentHelpManifest> makeNew() override { return std::make_shared<FakeManifest>(); }
    std::shared_ptr<DocumentHelpManifest> createWithFile(const kx::FileItem& file) override
    {
        // Size stands in for readability here: "bad" has 3 bytes and is refused, "a property list"
        // has 15 and is accepted. A missing file has size 0 and is refused too.
        if (QFile(file.nativePath()).size() < 10)
            return nullptr;
        auto manifest = std::make_shared<FakeManifest>();
        manifest->fromFile = true;
        return manifest;
    }
};

TEST_F(QueriesTest, ApplicationIcon)
{
    auto document = kestrixDocument::create();
    EXPECT_TRUE(document->applicationIconFile().isNull());
    document->sourceApp = bundle("A.app", {{"CFBundleIconFile", "AppIcon"}});
    EXPECT_EQ(document->applicationIconFile().nativePath(), sandbox().path("A.app/Contents/Resources/AppIcon.icns"));
    // The extension is compared without regard to case, so "AppIcon.ICNS" stays as it is. Any
    // other ending counts as part of the name, which turns "AppIcon.png" into "AppIcon.png.icns",
    // and an empty name still gives ".icns".
    const std::vector<std::pair<QString, QString>> iconNames = {
        {"AppIcon.ICNS", "AppIcon.ICNS"}, {"AppIcon.png", "AppIcon.png.icns"}, {"", ".icns"}};
    for (const auto& [stored, expected] : iconNames) {
        document->sourceApp = bundle("A.app", {{"CFBundleIconFile", stored}});
        EXPECT_EQ(document->applicationIconFile().name(), expected);
    }
    auto tool = bundle("tool", {});
    tool->kind = DocumentSourceApplication::singleFile;
    document->sourceApp = tool;
    EXPECT_TRUE(document->applicationIconFile().isNull());

    auto noInfo = bundle("B.app", {});
    // A source whose plist is null is an error, unlike a document with no source at all, which
    // simply has no icon.
    noInfo->plist = nullptr;
    document->sourceApp = noInfo;
    EXPECT_THROW(document->applicationIconFile(), kx::NilObjectException);

    // The source still has the null plist that threw just above. Getting a null file instead of
    // the exception shows that an icon item in the bundle contents is looked at before the plist.
    auto item = std::make_shared<kxdBundleItem>();
    item->setPath("Icon.icns");
    item->setOptions(5); // a package item, and the document has no package yet
    document->bundleContents()->append(item);
    EXPECT_TRUE(document->applicationIconFile().isNull());
}

TEST_F(QueriesTest, SideFilesAndLogs)
{
    auto document = kestrixDocument::create();
    // Without a package there is no folder to build these paths from, and the side files throw
    // where the session log answers with a null file.
    EXPECT_THROW(document->fileNotes(), kx::NilObjectException);
    EXPECT_THROW(document->helpmanifestLoad(), kx::NilObjectException);
    EXPECT_TRUE(document->logFilePreviousSession().isNull());

    const QString package = sandbox().path("Tool 1.5.kx4");
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    EXPECT_EQ(document->fileNotes().nativePath(), package + "/notes.rtf");
    // With neither file present the answer is the rtfd name; Credits.rtf is chosen only once it
    // exists.
    EXPECT_EQ(document->fileCredits().nativePath(), package + "/Credits.rtfd");
    touchPackageFile(package + "/Credits.rtf");
    EXPECT_EQ(document->fileCredits().nativePath(), package + "/Credits.rtf");
    EXPECT_EQ(document->packingAdditionalItemsFolder().nativePath(), package + "/packingAdditionalItems");

    const kx::FileItem log = document->logFilePreviousSession();
    ASSERT_FALSE(log.isNull());
    // Only the last extension is dropped from the package name, so the "1.5" in "Tool 1.5.kx4"
    // survives in the log's name.
    EXPECT_EQ(log.name(), document->UUID + "Tool 1.5.log");
    EXPECT_TRUE(log.parent().isFolder());
    EXPECT_EQ(log.parent().name(), "Logs");

    // The UUID becomes part of a file name, so separators and ".." in it must not move the log out
    // of the Logs folder.
    document->UUID = "../../../evil";
    EXPECT_EQ(document->logFilePreviousSession().parent().name(), "Logs");

    EXPECT_TRUE(document->logFileDebugging().isNull());
    document->scriptGeneratorSettings = dictionaryOf({{"debugLogPath", ""}});
    EXPECT_TRUE(document->logFileDebugging().isNull());
    document->scriptGeneratorSettings = dictionaryOf({{"debugLogPath", "/tmp/my debug.log"}});
    EXPECT_EQ(document->logFileDebugging().nativePath(), "/tmp/my debug.log");
}

// The session logs' folder in the program's own support folder is reached
// without a link: one planted there is refused, named once, and no log file
// is handed out, so nothing is written where it leads.
TEST_F(QueriesTest, ALogsFolderThatIsALinkIsNotUsed)
{
    QStringList said;
    kx::system::StateRoot::setFaultReporter([&said](const QString& line) { said.append(line); });
    auto document = kestrixDocument::create();
    const QString package = sandbox().path("Tool.kx4");
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    // This first call is made to learn where the Logs folder is; the test then puts a link in its
    // place.
    const kx::FileItem log = document->logFilePreviousSession();
    ASSERT_FALSE(log.isNull());
    const QString logs = log.parent().nativePath();
    // The real folder has to go first, since a link can't be created under a name that is taken.
    ASSERT_TRUE(QDir(logs).removeRecursively());
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_TRUE(QFile::link(victim, logs));

    EXPECT_TRUE(document->logFilePreviousSession().isNull());
    // Asking twice checks that each call is refused while the fault is reported a single time.
    EXPECT_TRUE(document->logFilePreviousSession().isNull());
    EXPECT_TRUE(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.join('\n').contains("\"" + logs + "\" is a link")) << said.join('\n').toStdString();
    // The reporter holds a reference to the local list, so it is replaced before the list goes
    // away.
    kx::system::StateRoot::setFaultReporter({});
    // This removes the link itself and leaves its target alone. The folder lies outside the
    // package, so a link left behind would also be met by later documents.
    ASSERT_TRUE(QFile::remove(logs));
}

TEST_F(QueriesTest, HelpManifestLoading)
{
    auto document = kestrixDocument::create();
    const QString package = sandbox().path("H.kx4");
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    document->helpmanifestLoad();
    EXPECT_FALSE(document->helpManifest); // no builder registered: no manifest

    auto factory = std::make_shared<FakeManifestFactory>();
    DocumentHelpManifest::registerFactory(factory);
    document->helpmanifestLoad();
    ASSERT_TRUE(document->helpManifest);
    EXPECT_EQ(document->helpManifest->file().nativePath(), package + "/helpManifest.plist");
    // The file now exists but the factory returns null for it, so the document has to fall back on
    // a manifest that did not come from the file.
    touchPackageFile(package + "/helpManifest.plist", "bad");
    document->helpmanifestLoad();
    EXPECT_FALSE(std::static_pointer_cast<FakeManifest>(document->helpManifest)->fromFile);
    touchPackageFile(package + "/helpManifest.plist", "a property list");
    document->helpmanifestLoad();
    EXPECT_TRUE(std::static_pointer_cast<FakeManifest>(document->helpManifest)->fromFile);
    // The registration is not tied to this document, and the first half of the test relies on no
    // factory being present.
    DocumentHelpManifest::registerFactory(nullptr);
}

TEST_F(QueriesTest, DestinationFolder)
{
    auto document = kestrixDocument::create();
    QString error = "before";
    EXPECT_TRUE(document->destinationFolderExcludingSubFolder(error).isNull());
    EXPECT_EQ(error, "Unable to determine the destination");
    document->sourceApp = bundle("Apps/A.app", {});
    EXPECT_EQ(document->destinationFolderExcludingSubFolder(error).nativePath(), sandbox().path("Apps"));
    // Success doesn't clear the message, so a caller must judge by the returned file and not by
    // the error text.
    EXPECT_EQ(error, "Unable to determine the destination"); // left as it was

    document->destination->value("options", kx::ns::Number::withInteger(3).get());
    document->destination->value("path", kx::ns::String::make("/Volumes/Out").get());
    EXPECT_EQ(document->destinationFolderExcludingSubFolder(error).nativePath(), "/Volumes/Out");
    // With this option the path has to be absolute; an empty or relative one gives a null file and
    // is quoted in the message.
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("relative/out")}) {
        document->destination->value("path", kx::ns::String::make(bad).get());
        EXPECT_TRUE(document->destinationFolderExcludingSubFolder(error).isNull());
        EXPECT_EQ(error, QStringLiteral("Invalid path: \"%1\".").arg(bad));
    }
}

TEST_F(QueriesTest, InfoPlistValuesAndMergedPlist)
{
    auto document = kestrixDocument::create();
    document->sourceApp = bundle("A.app", {{"CFBundleName", " A "}, {"LSApplicationCategoryType", "x"}});
    // The document's blank text hides the bundle's "x", and blank text counts as no value. False
    // and zero, set below, do count as values.
    document->infoPlist()->setTextAlways("LSApplicationCategoryType", " ");
    EXPECT_FALSE(document->hasInfoPlistValue("LSApplicationCategoryType"));
    EXPECT_TRUE(document->hasInfoPlistValue("CFBundleName"));
    EXPECT_FALSE(document->hasInfoPlistValue("NoSuchKey"));
    document->infoPlist()->value("Flag", kx::ns::Number::withBool(false).get());
    document->infoPlist()->value("Zero", kx::ns::Number::withInteger(0).get());
    EXPECT_TRUE(document->hasInfoPlistValue("Flag"));
    EXPECT_TRUE(document->hasInfoPlistValue("Zero"));

    // The merged list reads the bundle's Info.plist from disk each time.
    QString writeError;
    // "Kept" is missing from the source's in-memory plist, so finding it in the merged list proves
    // that it was read from disk.
    ASSERT_TRUE(dictionaryOf({{"CFBundleName", "OnDisk"}, {"Kept", "yes"}})
                    ->writeToFile(kx::FileItem(sandbox().path("A.app/Contents/Info.plist")), 100, writeError));
    auto nested = Foundation::NSMutableDictionary::createWithCapacity(1);
    nested->value("inner", kx::ns::String::make("doc").get());
    document->infoPlist()->value("Nested", nested->Handle());
    auto merged = document->mergedPlist();
    EXPECT_EQ(merged->value("Kept").toString(), "yes");
    EXPECT_EQ(merged->value("LSApplicationCategoryType").toString(), " ");
    auto mergedNested = Foundation::NSDictionary::fromVariant(merged->value("Nested"));
    ASSERT_TRUE(mergedNested);
    // The write goes through the merged list's own handle. If nested containers were shared
    // instead of copied, "changed" would show up in the document's dictionary.
    Foundation::NSMutableDictionary(mergedNested->Handle(), true).value("inner", kx::ns::String::make("changed").get());
    EXPECT_EQ(nested->value("inner").toString(), "doc"); // the document's own container is untouched

    document->sourceApp = nullptr;
    merged = document->mergedPlist();
    EXPECT_EQ(merged->count(), document->infoPlist()->count());
}

TEST_F(QueriesTest, IdentifiersAndSignatureFolder)
{
    auto document = kestrixDocument::create();
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), "");
    document->sourceApp = bundle("A.app", {});
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), "");
    document->sourceApp = bundle("A.app", {{"CFBundleIdentifier", " com.a "}});
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), " com.a ");
    // The document's value wins over the bundle's, and the placeholder comes back unexpanded.
    document->infoPlist()->setTextAlways("CFBundleIdentifier", "com.override.$(bundleName)");
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), "com.override.$(bundleName)");
    document->infoPlist()->remove("CFBundleIdentifier");

    auto tool = bundle("bin/my tool.bin", {});
    tool->kind = DocumentSourceApplication::singleFile;
    document->sourceApp = tool;
    document->singleFileOptions()->setIdentifierPrefix("com.example");
    // The file name loses its extension and its space, so "my tool.bin" becomes "mytool" and is
    // joined to the prefix with a dot. The dot stays even when the prefix is empty.
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), "com.example.mytool");
    document->singleFileOptions()->setIdentifierPrefix("");
    EXPECT_EQ(document->identifierForCodesigningAndNotarization(), ".mytool");

    EXPECT_TRUE(document->additionalItemsCodeSignature().isNull());
    QDir().mkpath(sandbox().path("bin/_CodeSignature"));
    EXPECT_EQ(document->additionalItemsCodeSignature().nativePath(), sandbox().path("bin/_CodeSignature"));
    // This folder lies right beside A.app, yet the answer is null: a neighbouring signature folder
    // counts only for a single file.
    QDir().mkpath(sandbox().path("_CodeSignature"));
    document->sourceApp = bundle("A.app", {});
    EXPECT_TRUE(document->additionalItemsCodeSignature().isNull());

    EXPECT_TRUE(document->packingIncludeAdditionalItemsForFormat(0));
    document->packing()->setAdditionalFilesIncludeForFormat(1);
    EXPECT_FALSE(document->packingIncludeAdditionalItemsForFormat(5));
    document->packing()->setAdditionalFilesIncludeForFormat(5);
    EXPECT_TRUE(document->packingIncludeAdditionalItemsForFormat(5));
}

} // namespace
} // namespace kxtest

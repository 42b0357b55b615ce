// Taking over a previous-generation folder: settings written by plistlib,
// the report lines in order, bookmarks, the signing identity, and side files
// whose copy fails.

#include "tests/shared/document/BookmarkBuilder.h"
#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/kit/PathTexts.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/String.h"

#include <QDir>

namespace kxtest {
namespace {

// Builds a previous-generation folder in the sandbox, runs importKX3Document on it and checks the
// document, the log and the error separately. A test writes the settings and side files first,
// then makes a document that already has its package path, since side files are copied into that
// package. The return value says whether the settings could be taken over: a side file that fails
// to copy, or an identity that is not found, still gives true and shows up only in log and error.
// When the import returns false, the caller's log text stays as it was. Signing services are
// registered globally, so that has to happen before the import call.
class ImportTest : public DocumentTest {
protected:
    // Composes the path only. The folder must exist before put can write into it, because QFile
    // creates no parent folders; writeOldSettings or an explicit mkpath sees to that.
    QString folder() { return sandbox().path("Old/com.example.app"); }

    // A failed ASSERT returns from this helper alone, so the calling test runs on with the failure
    // recorded. The file is closed, and its bytes flushed, when the QFile goes out of scope.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    // The settings are a Python dictionary literal, so texts need Python quoting and booleans are
    // True and False. mkpath also succeeds on an existing folder, which lets a loop call this
    // repeatedly.
    void writeOldSettings(const QString& pythonDictionary)
    {
        QDir().mkpath(folder());
        plistlib::write(folder() + "/mainDataFile.plist", pythonDictionary);
    }

    // Makes the Documents folder but only names App.kx4 inside it. The link test depends on that:
    // QFile::link fails when something already exists at the new name.
    std::shared_ptr<kestrixDocument> newDocument()
    {
        QDir().mkpath(sandbox().path("Documents"));
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(sandbox().path("Documents/App.kx4")));
        return document;
    }
};

TEST_F(ImportTest, WithoutSettingsFileNothingChanges)
{
    // The folder exists but is empty, so the failure comes from the missing settings file and not
    // from a missing folder.
    QDir().mkpath(folder());
    auto document = newDocument();
    QString error, log = "untouched";
    EXPECT_FALSE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(log, "untouched");
    // Shows that no setting was converted: an import that runs without a sandbox entry would have
    // turned this 10 into 2, as the unknown-identity test shows.
    EXPECT_EQ(document->codesigning()->appSandbox(), 10u);
}

TEST_F(ImportTest, EmptySettingsReportEachMissingPart)
{
    // An empty dictionary is still a valid settings file, so the import succeeds and reports the
    // absent parts one per line.
    writeOldSettings("{}");
    auto document = newDocument();
    QString error, log;
    ASSERT_TRUE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
    // Comparing the whole split log fixes the order of the lines and also rules out a trailing
    // newline, which would add an empty last element.
    EXPECT_EQ(log.split('\n'), (QStringList{
                                   QStringLiteral("Opened the file \"%1\".").arg(folder() + "/mainDataFile.plist"),
                                   "No packing information found.",
                                   "Failed to import Info.plist entries",
                                   "Failed to import \"mainApplication.entitlements\".",
                                   QStringLiteral("Failed to import \"%1\".").arg(folder() + "/inheritedEntitlements.entitlements"),
                               }));
}

TEST_F(ImportTest, SettingsEntitlementsAndSideFiles)
{
    // Both bookmark targets have to exist on disk, since a bookmark to a missing folder decodes to
    // a null item.
    QDir().mkpath(sandbox().path("Out Folder"));
    QDir().mkpath(sandbox().path("Templates/t.dmgCanvas"));
    // makeBookmark takes path components. mid(1) drops the leading slash, so "/tmp/Out Folder"
    // splits into "tmp" and "Out Folder" without an empty first component.
    const QString destination = kxtest::bookmarkText(kxtest::makeBookmark(QDir::cleanPath(sandbox().path("Out Folder")).mid(1).split('/')));
    const QString dmgTemplate = kxtest::bookmarkText(kxtest::makeBookmark(sandbox().path("Templates/t.dmgCanvas").mid(1).split('/')));
    // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign inside the first
    // bookmark text cannot be taken for a placeholder.
    writeOldSettings(QStringLiteral(R"({
        'versionNumber': {'format': 0, 'alwaysApply': True, 'includeStage': True},
        'codesigning': {'sandbox': 3, 'signingIdentity': 'Developer ID Application: Tarn (ABCDE12345)'},
        'customWrapToLocation': %1,
        'others': {'cleaning': {'cleanArchitecture': 2, 'cleanTheseLanguages': {'fr.lproj': 1, 'de.lproj': 1}},
                   'manualControl': {'Contents/Resources/a': {'action': 2}, 'Contents/b': {'action': 5}}},
        'packaging': {'cleanReplacementCharacter': '-', 'preserveAccents': 0, 'cleanCaseAdjustment': 2,
                      'packageType': 6, 'DMGCanvasTemplate': %2, 'fileNameFooter': ' final'},
        'plistValues': {'NSHumanReadableCopyright': 'old', 'Nested': {'k': ['v']}},
    })").arg(plistlib::pythonString(destination), plistlib::pythonString(dmgTemplate)));
    plistlib::write(folder() + "/mainApplication.entitlements", "{'com.apple.security.network.client': True}");
    put(folder() + "/Credits.rtf", "{\\rtf1 credits}");
    put(folder() + "/applicationIcon.icns", "icns");

    auto services = std::make_shared<FakeSigningServices>();
    auto certificate = std::make_shared<FakeCertificate>();
    certificate->issuer = "Developer ID Certification Authority";
    certificate->organization = "Tarn";
    certificate->unit = "ABCDE12345";
    // The name paired with the certificate has to match the signingIdentity text in the settings,
    // as that is what the import looks up. The unit set above comes back as the team's ID.
    services->certificates.push_back({"Developer ID Application: Tarn (ABCDE12345)", certificate});
    DocumentSigningServices::registerServices(services);

    auto source = std::make_shared<FakeSourceApplication>();
    source->plist = Foundation::NSMutableDictionary::createWithCapacity(1);
    // The import takes the icon's name in the bundle from this entry; the rename check on the
    // second bundle item depends on it.
    source->plist->value("CFBundleIconFile", kx::ns::String::make("AppIcon.icns").get());

    auto document = newDocument();
    // Channel 2 and hardened runtime 17 differ from the values expected afterwards, 1 and 1, so
    // those checks prove that the import wrote them.
    document->setChannel(2);
    document->codesigning()->setHardenRuntime(17);
    QString error, log;
    ASSERT_TRUE(document->importKX3Document(kx::FileItem(folder()), error, log, source));

    // Old numbers are mapped, not copied: format 0 arrives as 1 here, and sandbox 3 arrives as 2
    // below.
    EXPECT_EQ(document->versionNumberFormat, 1);
    EXPECT_TRUE(document->versionNumberIncludeStage);
    EXPECT_EQ(document->codesigning()->appSandbox(), 2u);
    EXPECT_EQ(document->codesigning()->hardenRuntime(), 1u);
    ASSERT_TRUE(document->codesigning()->team());
    EXPECT_EQ(document->codesigning()->team()->ID(), "ABCDE12345");
    EXPECT_EQ(document->channel(), 1u);
    EXPECT_EQ(document->destination->value("path").toString(), sandbox().path("Out Folder"));
    // A resolved destination gives 3; the test with an unresolvable bookmark expects 2 for the
    // same entry.
    EXPECT_EQ(document->destination->value("options").toInt64(), 3);
    EXPECT_EQ(document->cleaning()->allowedArchitecturesWeb(), "x86_64");
    // Each code is wrapped in its own pair of spaces, so " de " followed by " fr " leaves two
    // spaces in the middle.
    EXPECT_EQ(document->cleaning()->languagePacksRemoveByCode(), " de  fr "); // plistlib writes keys sorted
    EXPECT_EQ(document->bundleModifications->count(), 2u);
    EXPECT_EQ(document->packing()->nameCleaningReplacementChar(), "-");
    // 10 is 8 + 2. In the packing tests 8 lowers the case and 2 keeps accented letters.
    EXPECT_EQ(document->packing()->nameCleaning(), 10u);
    // Package type 6 switches on two formats at once, the zip file and the disk image, and leaves
    // the installer off.
    EXPECT_TRUE(document->packing()->makeZipFile());
    EXPECT_TRUE(document->packing()->makeDMGFile());
    EXPECT_FALSE(document->packing()->makeAppleInstaller());
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), sandbox().path("Templates/t.dmgCanvas"));
    // The old footer ' final' is appended to the default name pattern, leading space included.
    EXPECT_EQ(document->packing()->packageName(), "$(bundleName) $(bundleVerString) final");
    EXPECT_EQ(document->infoPlist()->textValue("NSHumanReadableCopyright"), "old");
    EXPECT_TRUE(document->entitlements()->booleanValue("com.apple.security.network.client"));

    // Imported containers can be changed in place like the document's own.
    auto nested = document->infoPlist()->dictionaryValue("Nested");
    ASSERT_TRUE(nested);
    EXPECT_NO_THROW(nested->value("added", kx::ns::String::make("x").get()));

    auto contents = document->bundleContents();
    ASSERT_EQ(contents->count(), 2u);
    // The order is fixed, credits before icon, and the checks below go by index.
    EXPECT_EQ(contents->item(0)->path(), "Credits.rtf");
    EXPECT_EQ(contents->item(0)->options(), 68u);
    EXPECT_EQ(contents->item(1)->options(), 69u);
    EXPECT_EQ(contents->item(1)->iconLabel(), "Application Icon");
    // The item is renamed for the bundle only; the copy inside the document's package keeps the
    // name applicationIcon.icns.
    EXPECT_EQ(contents->item(1)->rename(), "AppIcon.icns");
    EXPECT_TRUE(QFileInfo::exists(sandbox().path("Documents/App.kx4/Credits.rtf")));
    EXPECT_EQ(contents->item(1)->file().nativePath(), sandbox().path("Documents/App.kx4/applicationIcon.icns"));

    const QStringList lines = log.split('\n');
    EXPECT_EQ(lines.mid(1, 6), (QStringList{
                                   "Imported code signing identity \"Developer ID Application: Tarn (ABCDE12345)\".",
                                   QStringLiteral("Set destination to \"%1\".").arg(sandbox().path("Out Folder")),
                                   "make zip file",
                                   "make DMG via DMG Canvas",
                                   QStringLiteral("Set DMG Canvas Template to \"%1\".").arg(sandbox().path("Templates/t.dmgCanvas")),
                                   "Imported Plist entries",
                               }));
    EXPECT_EQ(lines.at(7), QStringLiteral("Imported \"%1\".").arg(folder() + "/mainApplication.entitlements"));
}

TEST_F(ImportTest, UnknownIdentityAndUnresolvableBookmarksChangeNothing)
{
    writeOldSettings(R"({'codesigning': {'signingIdentity': 'Nobody'}, 'customWrapToLocation': '123456789zz',
                         'packaging': {'packageType': 4, 'DMGCanvasTemplate': '123456789'}})");
    // Services without certificates are registered, so looking up "Nobody" finds nothing.
    DocumentSigningServices::registerServices(std::make_shared<FakeSigningServices>());
    auto document = newDocument();
    QString error, log;
    ASSERT_TRUE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
    EXPECT_TRUE(log.contains("Failed to obtain the signing identifier \"Nobody\"."));
    EXPECT_FALSE(error.isEmpty()); // the keychain's reason stays for the caller
    EXPECT_EQ(document->channel(), 1u);
    EXPECT_EQ(document->codesigning()->appSandbox(), 2u); // absent sandbox counts as 0
    EXPECT_EQ(document->destination->value("options").toInt64(), 2);
    EXPECT_FALSE(log.contains("Set destination"));
    // The disk image format is still switched on although its template could not be resolved; only
    // the template path stays empty.
    EXPECT_TRUE(document->packing()->makeDMGFile());
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), "");
    EXPECT_TRUE(kestrixDocument::importDecodeBookmark("123456789").isNull());
    // This bookmark is well formed but names a folder that does not exist, so it covers resolving,
    // while the plain digits above cover decoding.
    EXPECT_TRUE(kestrixDocument::importDecodeBookmark(kxtest::bookmarkText(kxtest::makeBookmark({"no", "such", "folder"}))).isNull());
}

TEST_F(ImportTest, ASideFileThatCannotBeCopiedAddsNoItem)
{
    writeOldSettings("{}");
    put(folder() + "/Credits.rtf", "{\\rtf1}");
    // A package path under a regular file: no folder can be made there.
    put(sandbox().path("Blocker"), "");
    // newDocument is not used here because the package path has to lie below the regular file
    // Blocker, where no folder can be created.
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(sandbox().path("Blocker/App.kx4")));
    QString error, log;
    ASSERT_TRUE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
    EXPECT_EQ(document->bundleContents()->count(), 0u);
    // The log gets the short line, while error gets the same words followed by a colon and the
    // reason.
    EXPECT_TRUE(log.endsWith("Failed to import \"Credits.rtf\"."));
    EXPECT_TRUE(error.startsWith("Failed to import \"Credits.rtf\": "));
}

// A link put at the package's name leads nowhere the import writes: the side
// file is not copied through it, and no item is added for it.
TEST_F(ImportTest, ASideFileIsNotCopiedThroughALinkAtThePackagesName)
{
    writeOldSettings("{}");
    put(folder() + "/Credits.rtf", "{\\rtf1 new}");
    const QString victim = sandbox().path("Victim");
    QDir().mkpath(victim);
    // The linked folder already holds a file of the same name with other content, so an overwrite
    // would show in its bytes.
    put(victim + "/Credits.rtf", "kept");
    auto document = newDocument();
    // The link can be made only after newDocument, which creates the Documents folder that holds
    // it.
    ASSERT_TRUE(QFile::link(victim, sandbox().path("Documents/App.kx4")));
    QString error, log;
    ASSERT_TRUE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
    EXPECT_EQ(document->bundleContents()->count(), 0u);
    EXPECT_TRUE(log.endsWith("Failed to import \"Credits.rtf\".")) << log.toStdString();
    EXPECT_TRUE(error.startsWith("Failed to import \"Credits.rtf\": ")) << error.toStdString();
    // Hidden and system entries are listed too, so a leftover temporary file would also fail the
    // check.
    EXPECT_EQ(QDir(victim).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Credits.rtf"});
    QFile after(victim + "/Credits.rtf");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("kept"));
}

// A section of the wrong kind, at the top or nested, ends the import with a
// reason that names the old file and the section, and copies no side file.
TEST_F(ImportTest, AWrongKindEndsTheImportNamingTheFileAndTheSection)
{
    struct Case {
        QString settings;
        QString section;
    };
    // The first case puts a valid section before the wrong one, and the log must still stay
    // untouched. The second is nested, and the message names the inner "cleaning", not "others".
    const QList<Case> cases = {
        {"{'versionNumber': {'includeStage': True}, 'codesigning': 'text'}", "\"codesigning\" holds a text"},
        {"{'others': {'cleaning': [1]}}", "\"cleaning\" holds a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        writeOldSettings(c.settings);
        put(folder() + "/Credits.rtf", "{\\rtf1 credits}");
        auto document = newDocument();
        QString error, log = "untouched";
        EXPECT_FALSE(document->importKX3Document(kx::FileItem(folder()), error, log, nullptr));
        // The error shows the folder through shortpath, whereas the log lines of a successful
        // import carry the full path.
        EXPECT_EQ(error, QStringLiteral("The settings file \"%1/mainDataFile.plist\" cannot be imported: %2, where a "
                                        "dictionary belongs.")
                             .arg(Tarnkit::shortpath(folder()), c.section));
        EXPECT_EQ(log, "untouched");
        // Credits.rtf was there to be copied, so its absence from the package shows that the
        // import stopped before the side files.
        EXPECT_FALSE(QFileInfo::exists(document->file().nativePath() + "/Credits.rtf"));
    }
}

} // namespace
} // namespace kxtest

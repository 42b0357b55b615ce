// Saving and opening document packages: the settings file as python3's
// plistlib reads and writes it, conditional keys, unknown keys, the checks of
// opening with their messages, the version gate and aliases.

#include "tests/shared/document/DocumentTestSupport.h"
#include "tests/support/BadDocuments.h"
#include "tests/support/Program.h"
#include "tests/support/ItemFlags.h"

#include "shared/kit/PathTexts.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

using namespace DocumentSettingsKeys;

// Makes the parent folders too, so a test can put a file into a package that does not exist yet. A
// failed open ends only this helper and not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class PackageTest : public DocumentTest {
protected:
    // Gives a path and creates nothing; whether a package, a plain file or a link stands there is
    // up to each test.
    QString package(const QString& name = QStringLiteral("My App.kx4")) { return sandbox().path(name); }

    // Writes mainData.plist with plistlib from a Python expression.
    void writeSettings(const QString& packagePath, const QString& pythonDictionary)
    {
        QDir().mkpath(packagePath);
        plistlib::write(packagePath + "/mainData.plist", pythonDictionary);
    }
    // The settings files of several packages, {package, Python expression},
    // in one python run: a table's rows are written before the first is read.
    void writeSettings(const QList<std::pair<QString, QString>>& packages)
    {
        QList<plistlib::FileToWrite> files;
        for (const auto& [packagePath, pythonDictionary] : packages)
            files.append({packagePath + "/mainData.plist", pythonDictionary});
        // The assertion leaves only this function, which is why callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE: without it they would go on to open packages that were never
        // written.
        ASSERT_TRUE(plistlib::write(files));
    }

    // Opens with the default build. `error` is handed on as it is, so a test that reuses the
    // variable clears it first to be sure that a message comes from this call.
    std::shared_ptr<kestrixDocument> open(const QString& path, QString& error)
    {
        return kestrixDocument::createWithFile(kx::FileItem(path), error);
    }

    // A document of package() with a value other than the new-document one
    // in every setting that has room for it.
    std::shared_ptr<kestrixDocument> documentWithEverySetting()
    {
        // The icon has to exist on disk, because saving makes an alias that must lead to it.
        writeFile(sandbox().path("icons/AppIcon.icns"), "icns");
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(package()));
        document->infoPlist()->setTextAlways("CFBundleIdentifier", "com.example.app");
        document->entitlements()->setBooleanRule("com.apple.security.app-sandbox", true);
        document->entitlementsDebugging()->setBooleanRule("com.apple.security.get-task-allow", true);
        document->codesigning()->setAdditional("--timestamp");
        // The uneven spaces are deliberate: the round trip has to return the text exactly, neither
        // trimmed nor split into codes.
        document->cleaning()->setLanguagePacksRemoveByCode(" de  fr ");
        document->packing()->setNameCleaning(13);
        document->submission()->setAppleAccountID("ACCOUNT-1");
        document->singleFileOptions()->setIdentifierPrefix("com.example");
        document->setChannel(8);
        document->versionNumberFormat = 2;
        document->versionNumberIncludeStage = true;
        // The two halves are stored as one text with a tab between them, here "$1.$2\t$3", and
        // split at the tab again on opening.
        document->versionNumberCustomFormat = {"$1.$2", "$3"};
        // This text has outer spaces and a tab of its own and must still come back unchanged; only
        // a text that is blank throughout is left out of the file.
        document->replaceSDK = " 1\t10.13 ";
        document->wrappingAdditionalCommands = "-v";
        document->contentOptions = 6;
        // Needs an entry, because a new document's debuggingOptions are not written at all. The
        // same holds for the collapsed groups, the script settings and the modifications set
        // below.
        document->debuggingOptions->value("on", kx::ns::Number::withBool(true).get());
        document->bundleContentsCollapsed.setValue("Icons", true);
        document->scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
        document->scriptGeneratorSettings->value("debugLogPath", kx::ns::String::make("/tmp/debug.log").get());
        auto modification = Foundation::NSMutableDictionary::createWithCapacity(2);
        modification->value("path", kx::ns::String::make("Contents/Resources/x").get());
        document->bundleModifications->addObject(modification->Handle());
        auto icon = std::make_shared<kxdBundleItem>();
        icon->setPath(sandbox().path("icons/AppIcon.icns"));
        // Option 1 makes this the application icon, which is what mainIconPath() looks for and
        // what documentIcon.icns in the package is made from.
        icon->setOptions(1);
        document->bundleContents()->append(icon);
        return document;
    }
};

TEST_F(PackageTest, RoundTripWithEverySection)
{
    const auto document = documentWithEverySetting();
    // Marks the document as changed, so that the 0 expected after saving shows that a successful
    // save clears the mark.
    document->markAsDirty(0);

    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    EXPECT_EQ(document->needsSaving(), 0);
    // The alias lies inside the package but leads to the icon where the user keeps it.
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(package() + "/documentIcon.icns")), sandbox().path("icons/AppIcon.icns"));

    const QJsonObject stored = readSettingsWithPlistlib(package());
    QStringList expectedKeys = kAllKeys;
    // Equal numbers here and every expected key found in the loop together mean that the file
    // holds exactly these keys and no extra one.
    EXPECT_EQ(QStringList(stored.keys()).size(), expectedKeys.size());
    for (const QString& key : expectedKeys)
        EXPECT_TRUE(stored.contains(key)) << key.toStdString();
    EXPECT_EQ(stored["appInfo"].toObject()["formatIdentifier"].toInt(), 3);
    EXPECT_EQ(stored["info.plist"].toObject()["CFBundleIdentifier"].toString(), "com.example.app");
    EXPECT_EQ(stored["channel"].toInt(), 8);
    EXPECT_EQ(stored["versionNumberCustomFormat"].toString(), "$1.$2\t$3");
    EXPECT_EQ(stored["versionNumberIncludeStage"].toBool(), true);
    EXPECT_EQ(stored["replaceSDK"].toString(), " 1\t10.13 ");
    // The collapsed groups are stored as JSON text within the property list, not as a nested
    // dictionary.
    EXPECT_EQ(stored["bundleContentsCollapsed"].toString(), R"({"Icons":true})");
    EXPECT_EQ(stored["profiles"].toObject()["channels"].toInt(), 11);
    EXPECT_EQ(stored["bundleContents"].toArray().size(), 1);

    const auto reopened = open(package(), error);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(reopened->locked);
    // Filling the sections from the file must not count as editing; otherwise every document would
    // ask to be saved right after opening.
    EXPECT_EQ(reopened->needsSaving(), 0);
    EXPECT_EQ(reopened->UUID, document->UUID);
    EXPECT_EQ(reopened->channel(), 8u);
    EXPECT_EQ(reopened->versionNumberFormat, 2);
    EXPECT_TRUE(reopened->versionNumberIncludeStage);
    EXPECT_EQ(reopened->versionNumberCustomFormat, std::make_pair(QString("$1.$2"), QString("$3")));
    EXPECT_EQ(reopened->replaceSDK, " 1\t10.13 ");
    EXPECT_EQ(reopened->wrappingAdditionalCommands, "-v");
    EXPECT_EQ(reopened->contentOptions, 6);
    EXPECT_EQ(reopened->codesigning()->additional(), "--timestamp");
    EXPECT_EQ(reopened->cleaning()->languagePacksRemoveByCode(), " de  fr ");
    EXPECT_EQ(reopened->packing()->nameCleaning(), 13u);
    EXPECT_EQ(reopened->submission()->appleAccountID(), "ACCOUNT-1");
    EXPECT_EQ(reopened->singleFileOptions()->identifierPrefix(), "com.example");
    EXPECT_TRUE(reopened->entitlements()->booleanValue("com.apple.security.app-sandbox"));
    EXPECT_TRUE(reopened->entitlementsDebugging()->booleanValue("com.apple.security.get-task-allow"));
    EXPECT_EQ(reopened->scriptGeneratorSettings->value("debugLogPath").toString(), "/tmp/debug.log");
    EXPECT_EQ(reopened->bundleModifications->count(), 1u);
    EXPECT_TRUE(reopened->bundleContentsCollapsed.value("Icons").toBool());
    EXPECT_EQ(reopened->bundleContents()->mainIconPath(), sandbox().path("icons/AppIcon.icns"));
    // The items reach their package through this parent, so opening has to set it just as a new
    // document does.
    EXPECT_EQ(reopened->bundleContents()->parent(), reopened);

    // The reopened sections are the file's own dictionaries, and hooked.
    reopened->packing()->setPackageName("x");
    EXPECT_EQ(reopened->needsSaving(), 1);
}

// Every setting is described once: saving stores each one under its key, in
// the writer's key order, and both builds of opening take it back through the
// same description, so the helper's document holds what the GUI's holds but
// the packing section it never reads.
TEST_F(PackageTest, EverySettingIsStoredAndReadBackAlikeByBothBuilds)
{
    QStringList tableKeys;
    for (const DocumentSetting& setting : documentSettings())
        tableKeys.append(setting.key);
    // Comparing sets shows that no key is missing or unknown but hides one described twice; the
    // sizes compared next catch that.
    EXPECT_EQ(QSet<QString>(tableKeys.begin(), tableKeys.end()), QSet<QString>(kAllKeys.begin(), kAllKeys.end()));
    EXPECT_EQ(tableKeys.size(), kAllKeys.size());

    const auto document = documentWithEverySetting();
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    // plistlib keeps the order of the file's keys.
    const ProgramResult order = plistlib::run(QStringLiteral("print('\\n'.join(plistlib.load(open(sys.argv[1], 'rb')).keys()))"),
                                              {package() + "/mainData.plist"});
    ASSERT_TRUE(order.ok()) << order;
    EXPECT_EQ(order.outText().trimmed().split('\n'), kAllKeys);

    const auto gui = open(package(), error);
    const auto helper = kestrixDocument::createWithFile(kx::FileItem(package()), error, kestrixDocument::Build::Helper);
    ASSERT_TRUE(gui && helper);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (const DocumentSetting& setting : documentSettings()) {
        SCOPED_TRACE(setting.key.toStdString());
        // write() turns a document's value into the object that would be stored. Using it on all
        // three documents compares them setting by setting without saving again.
        const kx::ns::Ref<kx::ns::Object> saved = setting.write(*document);
        ASSERT_TRUE(saved);
        for (const auto& [build, reopened] : {std::pair{"GUI", gui}, std::pair{"helper", helper}}) {
            const kx::ns::Ref<kx::ns::Object> read = setting.write(*reopened);
            // For the helper the packing value must be missing altogether: a section filled with
            // defaults would look like settings that someone chose.
            if (setting.key == kPacking && reopened == helper) {
                EXPECT_FALSE(read);
                continue;
            }
            ASSERT_TRUE(read) << build;
            EXPECT_TRUE(saved->isEqual(read.get()))
                << build << ": " << saved->description().toStdString() << " / " << read->description().toStdString();
        }
    }
}

// What only the GUI's build does with a settings file: gate newer files.
// Neither build marks an untouched file without "UUID" as changed.
TEST_F(PackageTest, TheHelpersBuildSkipsTheGateAndTheChangeMark)
{
    // An empty `guiError` also stands for "not locked", so a single field gives both expectations.
    struct Case {
        QString settings;
        QString guiError;
    };
    // Taken as signed 64-bit numbers, 2**64 - 1 becomes -1 and 2**63 the lowest number there is.
    // Both lie below 3, so a plain signed comparison would let them pass as old files; these rows
    // and -1 itself must be gated. A real 3.0 is simply format 3.
    const QList<Case> cases = {
        {"{'appInfo': {'formatIdentifier': 4, 'version': '5.0'}, 'UUID': 'U'}",
         "Gated0.kx4 was made with a version 5.0 of Kestrix, saving the file with this version will lose data."},
        {"{'channel': 2}", ""},
        // A generation no reader of ours wrote, however large or negative.
        {"{'appInfo': {'formatIdentifier': 2**64 - 1, 'version': '9'}, 'UUID': 'U'}",
         "Gated2.kx4 was made with a version 9 of Kestrix, saving the file with this version will lose data."},
        {"{'appInfo': {'formatIdentifier': 2**63, 'version': '9'}, 'UUID': 'U'}",
         "Gated3.kx4 was made with a version 9 of Kestrix, saving the file with this version will lose data."},
        {"{'appInfo': {'formatIdentifier': -1, 'version': '9'}, 'UUID': 'U'}",
         "Gated4.kx4 was made with a version 9 of Kestrix, saving the file with this version will lose data."},
        {"{'appInfo': {'formatIdentifier': 3.0, 'version': '4'}, 'UUID': 'U'}", ""},
    };
    QList<std::pair<QString, QString>> packages;
    // The size is read before the row is appended, so the names count from Gated0.kx4 and match
    // the row numbers that the expected messages contain.
    for (const Case& c : cases)
        packages.append({package(QStringLiteral("Gated%1.kx4").arg(packages.size())), c.settings});
    ASSERT_NO_FATAL_FAILURE(writeSettings(packages));
    for (qsizetype row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        const QString& path = packages[row].first;
        SCOPED_TRACE(c.settings.toStdString());
        QString error;
        const auto gui = open(path, error);
        ASSERT_TRUE(gui);
        EXPECT_EQ(error, c.guiError);
        EXPECT_EQ(gui->locked, !c.guiError.isEmpty());
        EXPECT_EQ(gui->needsSaving(), 0) << "a document without a UUID that nobody touched asks nothing";
        // Cleared so that the helper's silence is really tested: for a gated file the GUI's
        // message would still be in here.
        error.clear();
        const auto helper = kestrixDocument::createWithFile(kx::FileItem(path), error, kestrixDocument::Build::Helper);
        ASSERT_TRUE(helper);
        EXPECT_EQ(error, "");
        EXPECT_FALSE(helper->locked);
        EXPECT_EQ(helper->needsSaving(), 0);
    }
}

TEST_F(PackageTest, ConditionalKeysOfANewDocument)
{
    auto document = kestrixDocument::create();
    // A save needs a package to write to; a document without one throws instead of returning
    // false.
    document->setFile(kx::FileItem(package()));
    // Three spaces count as nothing to replace, so the key must stay out of the file.
    document->replaceSDK = "   ";
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QJsonObject stored = readSettingsWithPlistlib(package());
    for (const char* absent : {"versionNumberIncludeStage", "debuggingOptions", "bundleModifications",
                               "bundleContentsCollapsed", "replaceSDK", "scriptGeneratorSettings"})
        EXPECT_FALSE(stored.contains(absent)) << absent;
    EXPECT_TRUE(stored.contains("singleFileOptions"));
    EXPECT_EQ(stored["profiles"].toObject().keys(), QStringList{"channels"});
    // Unlike the keys above, the formats are written even when nobody touched them: both halves
    // are "$1.$2.$3", joined by the tab.
    EXPECT_EQ(stored["versionNumberCustomFormat"].toString(), "$1.$2.$3\t$1.$2.$3");
    EXPECT_EQ(stored["wrappingAdditional"].toString(), "");
    // No item is an icon, so the save has nothing to point an alias at and must not leave an empty
    // one.
    EXPECT_FALSE(QFileInfo::exists(package() + "/documentIcon.icns"));
}

TEST_F(PackageTest, PlistlibWrittenSettingsOpenAndKeepUnknownKeys)
{
    writeSettings(package(), QStringLiteral(R"({
        'codesigning': {'appSandbox': 2, 'futureSetting': {'nested': [1, 2, 3]}, 'when': __import__('datetime').datetime(2020, 1, 2)},
        'info.plist': {'CFBundleName': 'Tëst \u00e9', 'LSMinimumSystemVersion': '10.13'},
        'bundleContents': [{'path': 'Credits.rtf', 'options': 68, 'futureItemKey': 'kept'}],
        'channel': 0,
        'versionNumberCustomFormat': 'only one',
        'bundleContentsCollapsed': '{not json',
        'someFutureTopLevelKey': b'\x00\x01',
        'replaceSDK': '1\t10.14',
        'anotherFutureKey': {'nested': [1, 2.5, 'x']},
    })"));
    QString error;
    const auto document = open(package(), error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The stored 0 is read as channel 1, and the save further down writes that 1 back.
    EXPECT_EQ(document->channel(), 1u);
    EXPECT_EQ(document->needsSaving(), 0); // no UUID: a fresh one, written with the next save of a change
    // A UUID in text form has 36 characters, 32 digits and 4 hyphens, so the length shows that one
    // was made for this file.
    EXPECT_EQ(document->UUID.size(), 36);
    EXPECT_EQ(document->codesigning()->appSandbox(), 2u);
    EXPECT_EQ(document->codesigning()->hardenRuntime(), 0u); // absent keys read empty, not as new-section defaults
    EXPECT_EQ(document->infoPlist()->textValue("CFBundleName"), QStringLiteral("Tëst é"));
    // Without a tab the whole text is the first half and the second stays empty.
    EXPECT_EQ(document->versionNumberCustomFormat, std::make_pair(QString("only one"), QString()));
    // Text that is not JSON costs only the collapsed state, which then starts empty; the document
    // still opens without a message.
    EXPECT_EQ(document->bundleContentsCollapsed.count(), 0);
    EXPECT_EQ(document->replaceSDK, "1\t10.14");
    EXPECT_EQ(document->bundleContents()->count(), 1u);
    EXPECT_EQ(document->bundleContents()->itemViaDisplayName("Credits.rtf"), nullptr); // a bare name never matches the path test

    // Nothing was edited and needsSaving() is 0, yet a save that is asked for still writes the
    // file.
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    const QJsonObject stored = readSettingsWithPlistlib(package());
    // A newer program's top-level keys are written back as read.
    EXPECT_EQ(stored["someFutureTopLevelKey"].toString(), "b'\\x00\\x01'");
    EXPECT_EQ(stored["anotherFutureKey"].toObject()["nested"].toArray(), QJsonArray({1, 2.5, "x"}));
    // Unknown keys inside a known section survive as well, because the section stays the
    // dictionary that was read and is not rebuilt from the known settings.
    EXPECT_EQ(stored["codesigning"].toObject()["futureSetting"].toObject()["nested"].toArray().size(), 3);
    EXPECT_TRUE(stored["codesigning"].toObject().contains("when"));
    EXPECT_EQ(stored["channel"].toInt(), 1);
}

TEST_F(PackageTest, ChannelAndIdentifierAsStored)
{
    // `channel` is a piece of Python text with its own comma at the end, so the empty one gives
    // the valid dictionary "{'UUID': ''}".
    struct Case { QString channel; quint64 expected; };
    // Any other number is refused (see the table of bad documents); a whole
    // number stored as a real means the same.
    const QList<Case> cases = {Case{"", 1}, Case{"'channel': 0,", 1}, Case{"'channel': 2,", 2}, Case{"'channel': 8,", 8},
                               Case{"'channel': 8.0,", 8}, Case{"'channel': True,", 1}};
    QList<std::pair<QString, QString>> packages;
    for (const Case& c : cases)
        packages.append({package(QStringLiteral("C%1.kx4").arg(packages.size())), "{" + c.channel + "'UUID': ''}"});
    ASSERT_NO_FATAL_FAILURE(writeSettings(packages));
    for (qsizetype row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        const QString path = packages[row].first;
        QString error;
        const auto document = open(path, error);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->channel(), c.expected) << c.channel.toStdString();
        // An identifier that is stored but empty is left as it is; only a missing key gets a fresh
        // one.
        EXPECT_EQ(document->UUID, ""); // kept empty
        EXPECT_EQ(document->needsSaving(), 0);
        EXPECT_TRUE(bus->named(kChannelChanged).size() >= 1);
    }
}

TEST_F(PackageTest, NewerFormatOrBuildOpensLocked)
{
    // None of these may lock: a file without format or build, one without any appInfo, and one
    // with exactly the current format 3 and a build of 0.
    const QStringList older = {QStringLiteral("{'appInfo': {'version': 'x'}}"), QStringLiteral("{}"),
                               QStringLiteral("{'appInfo': {'formatIdentifier': 3, 'build': 0.0}}")};
    // Each package trips one check. Newer.kx4 has format 4 with a low build, so the format alone
    // must lock it; Build.kx4 has the current format, and only its build number is too high.
    QList<std::pair<QString, QString>> packages = {
        {package("Newer.kx4"), R"({'appInfo': {'formatIdentifier': 4, 'version': '5.0 (500)', 'build': 1.0},
                                   'cleaning': {'allowedArchitecturesWeb': 'arm64'}, 'UUID': 'U'})"},
        {package("Build.kx4"), R"({'appInfo': {'formatIdentifier': 3, 'version': '4.9', 'build': 99999.0}})"},
    };
    // The list already holds two packages, so these are named Old2.kx4 to Old4.kx4.
    for (const QString& settings : older)
        packages.append({package(QStringLiteral("Old%1.kx4").arg(packages.size())), settings});
    ASSERT_NO_FATAL_FAILURE(writeSettings(packages));

    QString error;
    auto document = open(package("Newer.kx4"), error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->locked);
    EXPECT_EQ(error, "Newer.kx4 was made with a version 5.0 (500) of Kestrix, saving the file with this version will lose data.");
    EXPECT_EQ(document->cleaning()->allowedArchitecturesWeb(), "arm64"); // read all the same

    error.clear();
    document = open(package("Build.kx4"), error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->locked);
    // A higher build within the same format "may cause data loss", while a higher format "will
    // lose data": the wording tells the user which check was met.
    EXPECT_EQ(error, "Build.kx4 was made with a version 4.9 of Kestrix, saving the file with this version may cause data loss.");

    // Starts behind the two packages that are expected to lock.
    for (qsizetype row = 2; row < packages.size(); ++row) {
        const auto& [path, settings] = packages[row];
        error.clear();
        document = open(path, error);
        ASSERT_TRUE(document);
        EXPECT_TRUE(error.isEmpty()) << settings.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(document->locked);
    }
}

TEST_F(PackageTest, OpeningChecksAndTheirMessages)
{
    QString error;
    // An item without a path has no name to show, so it gets a message of its own and not the one
    // about a missing file.
    EXPECT_FALSE(kestrixDocument::createWithFile(kx::FileItem(), error));
    EXPECT_EQ(error, "The file is invalid (no path)");

    error.clear();
    // The folder lies in the sandbox's home, which the message has to show shortened to "~".
    EXPECT_FALSE(open(sandbox().home() + "/Documents/Gone.kx4", error));
    EXPECT_EQ(error, "The file can no longer be found at \"~/Documents/Gone.kx4\".");

    // The extension is right, but a package has to be a folder, so the name alone must not be
    // enough.
    writeFile(package("Plain.kx4"), "not a folder");
    error.clear();
    EXPECT_FALSE(open(package("Plain.kx4"), error));
    EXPECT_EQ(error, "Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has the wrong file extension?");

    // The link exists and its target does not. The message names the target, since that is what
    // the user has to look for.
    ASSERT_TRUE(QFile::link(sandbox().path("Nowhere.kx4"), package("Broken.kx4")));
    error.clear();
    EXPECT_FALSE(open(package("Broken.kx4"), error));
    EXPECT_EQ(error, QStringLiteral("The original file cannot be found, it should be at \"%1\".").arg(sandbox().path("Nowhere.kx4")));

    QDir().mkpath(package("Empty.kx4"));
    error.clear();
    // Unlike the cases above, a folder without a settings file does give a document, but a locked
    // one, so that a save cannot put new-document settings in place of the lost ones unnoticed.
    const auto empty = open(package("Empty.kx4"), error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->locked);
    EXPECT_EQ(error, "Unable to read mainData as it doesn't exist, possible file corruption.");
    // The 10 comes from a new document. A settings file that merely lacks the key reads 0 instead,
    // so the two cases must not share their defaults.
    EXPECT_EQ(empty->codesigning()->appSandbox(), 10u); // new-document settings

}

// The table of bad documents, read by both builds: a value of the wrong
// kind gives no document and a reason naming the file and the value; a file
// that cannot be read gives the reader's reason and a locked document.
TEST_F(PackageTest, BadDocumentsGiveTheReadersReason)
{
    const QString folder = sandbox().path("Bad");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(badDocuments::make(folder));
    for (const badDocuments::Row& row : badDocuments::rows()) {
        SCOPED_TRACE(row.package);
        // The path shortener is handed in so that the expected reason shows paths in the same form
        // as the program's message.
        const QString expected = badDocuments::reason(row, folder, [](const QString& path) { return Tarnkit::shortpath(path); });
        for (const auto build : {kestrixDocument::Build::Application, kestrixDocument::Build::Helper}) {
            QString error;
            const auto document = kestrixDocument::createWithFile(kx::FileItem(folder + "/" + row.package), error, build);
            EXPECT_EQ(error, expected);
            EXPECT_EQ(!document, row.refused);
            // A row that is not refused must still open locked, as its settings could not be read.
            EXPECT_TRUE(!document || document->locked);
        }
    }
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

TEST_F(PackageTest, AnAliasedPackageIsSavedWhereItWasRead)
{
    writeSettings(package("Real.kx4"), "{'UUID': 'U1', 'channel': 2}");
    // The link stands for the whole package here, which is allowed; a link at the settings file
    // within a package is refused, as the next test shows.
    ASSERT_TRUE(QFile::link(package("Real.kx4"), package("Link.kx4")));
    QString error;
    const auto document = open(package("Link.kx4"), error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(error.isEmpty());
    // Opening resolves the link, and the document remembers the real package. That is why the save
    // below reaches Real.kx4 and leaves the link standing.
    EXPECT_EQ(document->file().nativePath(), package("Real.kx4"));
    document->wrappingAdditionalCommands = "-changed";
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(package("Link.kx4")).isSymLink());
    EXPECT_EQ(readSettingsWithPlistlib(package("Real.kx4"))["wrappingAdditional"].toString(), "-changed");
}

// A link planted at the package's settings, leading to another document's,
// is refused by both builds, naming the file, and what it leads to is
// neither read into the document nor changed.
TEST_F(PackageTest, ASettingsFileThatIsALinkIsRefusedNamingIt)
{
    // The target is a valid settings file, so a refusal can only be due to the link and not to the
    // contents.
    writeSettings(package("Elsewhere.kx4"), "{'UUID': 'U1', 'channel': 2}");
    const QString victim = package("Elsewhere.kx4") + "/mainData.plist";
    QFile read(victim);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray before = read.readAll();
    // Closed here because the same QFile is opened again after the loop, to read from the start
    // and compare.
    read.close();
    // The package is a real folder and only its settings file is a link, so the check has to look
    // at the file within and not just at the package path.
    ASSERT_TRUE(QDir().mkpath(package("Planted.kx4")));
    const QString planted = package("Planted.kx4") + "/mainData.plist";
    ASSERT_TRUE(QFile::link(victim, planted));
    for (const auto build : {kestrixDocument::Build::Application, kestrixDocument::Build::Helper}) {
        QString error;
        EXPECT_FALSE(kestrixDocument::createWithFile(kx::FileItem(package("Planted.kx4")), error, build));
        EXPECT_EQ(error, "The settings file \"" + Tarnkit::shortpath(planted)
                             + "\" is a link: a document's own files are never read through one.");
    }
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), before);
    // Refusing also means leaving the link where it is and not tidying it away.
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
}

// Setting the package tells whether it lies in the data folder the user
// chose, whichever form the GUI stored its URL in; paths compare by whole
// components, so a sibling folder whose name only starts the same is outside.
TEST_F(PackageTest, TheFileSetterTellsWhetherThePackageLiesInTheChosenDataFolder)
{
    // The space and the accented letter are there because a file URL writes them percent-encoded;
    // a comparison with the undecoded text would fail.
    const QString data = sandbox().home() + "/Data Folder \u00e9/Docs";
    QDir().mkpath(data);
    const auto document = kestrixDocument::create();
    struct Place {
        QString path;
        bool inside;
    };
    // "Docs2" and "Docs.kx4" begin with the folder's name and would pass a plain prefix test.
    // "Other" is never created, so "Other/../Docs" has to be cleaned up before it can count as
    // inside. The folder itself counts as inside, with or without the slash.
    const QList<Place> places = {
        {data + "/My App.kx4", true},
        {data + "/Sub/Deeper.kx4", true},
        {data, true},
        {data + "/", true},
        {sandbox().home() + "/Data Folder \u00e9/Docs2/My App.kx4", false},
        {sandbox().home() + "/Data Folder \u00e9/Docs.kx4", false},
        {sandbox().home() + "/Data Folder \u00e9/My App.kx4", false},
        {sandbox().home() + "/Data Folder \u00e9/Other/../Docs/My App.kx4", true},
        {sandbox().path("My App.kx4"), false},
    };
    auto defaults = kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
    // The file URL as text, and the path forms the defaults' URL setter writes.
    const QList<std::pair<const char*, QString>> forms = {
        {"file URL", kx::ns::Url::fileURLWithPath(data, true)->absoluteString()},
        {"path", data},
        {"path from the home folder", "~/Data Folder \u00e9/Docs"},
    };
    for (const auto& [form, value] : forms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(defaults->setObject(kx::ns::String::make(value), QStringLiteral("dataRepositryURL")));
        // Comes after each write of the value and before the first setFile(), so that the places
        // are judged by the form just stored.
        ASSERT_TRUE(DataFolderSetting::sealStored());
        for (const Place& place : places) {
            SCOPED_TRACE(place.path.toStdString());
            // One document takes all the places in turn, so the flag has to go back to false as
            // well as up to true.
            document->setFile(kx::FileItem(place.path));
            EXPECT_EQ(document->inDataFolder, place.inside);
        }
        // Without a file there is nothing that could lie inside, whatever folder is chosen.
        document->setFile(kx::FileItem());
        EXPECT_FALSE(document->inDataFolder);
    }

    // Opening sets it too; without a chosen folder nothing is inside.
    writeSettings(data + "/Opened.kx4", "{'UUID': 'U1', 'channel': 2}");
    QString error;
    const auto opened = open(data + "/Opened.kx4", error);
    ASSERT_TRUE(opened) << error.toStdString();
    EXPECT_TRUE(opened->inDataFolder);
    ASSERT_TRUE(defaults->removeObjectForKey(QStringLiteral("dataRepositryURL")));
    // Setting the same file again makes the document look at the setting anew, now that no folder
    // is chosen.
    opened->setFile(opened->file());
    EXPECT_FALSE(opened->inDataFolder);
}

TEST_F(PackageTest, TheDocumentFollowsItsPackageWhenItIsMovedOrRenamed)
{
    QString error;
    // This document only serves to write the package and is gone afterwards; the one under test is
    // opened from disk.
    ASSERT_TRUE(documentWithEverySetting()->save(error)) << error.toStdString();
    // A document opened from its package; saved twice, as a save must not
    // lose the package it saved.
    auto document = open(package(), error);
    ASSERT_TRUE(document) << error.toStdString();
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    // The canonical form is used because the document reports a path with its links resolved, and
    // the two texts are compared as they are.
    const QString moved = QFileInfo(sandbox().scratch()).canonicalFilePath() + "/Renamed.kx4";
    // A rename moves the folder itself and makes no copy, so the document can still recognise its
    // package in another place and under another name.
    ASSERT_TRUE(QDir().rename(package(), moved));
    // Nobody told the document about the move: file() has to find the new place by itself, and
    // paths made from it, such as the notes, have to follow.
    EXPECT_EQ(document->file().nativePath(), moved);
    EXPECT_EQ(document->fileNotes().nativePath(), moved + "/notes.rtf");
}

TEST_F(PackageTest, ALockedPackageOpensLocked)
{
    writeSettings(package(), "{'UUID': 'U'}");
    kx::FileItem folder(package());
    ASSERT_TRUE(kxtest::setLocked(folder, true));
    QString error;
    const auto document = open(package(), error);
    ASSERT_TRUE(document);
    // The lock is the user's own doing and no fault of the file, so the document is locked without
    // a message, unlike one from a newer format.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(document->locked);
    // The lock is a state on disk, so it is taken off again before the test ends.
    kxtest::setLocked(folder, false);
}

TEST_F(PackageTest, AFailedSaveChangesNothing)
{
    // A plain file at the package's path means that no folder can be made there, which makes the
    // save fail.
    writeFile(package("NotAFolder.kx4"), "a file where the package should be");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package("NotAFolder.kx4")));
    document->markAsDirty(0);
    QString error;
    EXPECT_FALSE(document->save(error));
    EXPECT_FALSE(error.isEmpty());
    // The mark set above must outlast the failure: if it were cleared before the write succeeded,
    // the user would lose the changes without being asked.
    EXPECT_EQ(document->needsSaving(), 1);
    // Having no file at all is a mistake of the caller and not of the disk, so it throws where a
    // failed write returns false.
    EXPECT_THROW(kestrixDocument::create()->save(error), kx::NilObjectException);
}

// The settings file is the person's: a save writes it where it is when it
// has another name, so both names see the new settings, and it keeps its
// mode and attributes, read back by stat and getfattr.
TEST_F(PackageTest, ASaveKeepsTheSettingsFilesOtherName)
{
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package()));
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    const QString settings = package() + "/mainData.plist";
    const QString other = sandbox().path("mainData link.plist");
    // Uses the system call because QFile::link() makes a symbolic link on Unix, while this test
    // needs a second hard link to the same file.
    ASSERT_EQ(::link(QFile::encodeName(settings).constData(), QFile::encodeName(other).constData()), 0);
    // Differs from the usual mode of a new file, so that a file made afresh by the save would be
    // noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0640), 0);
    ASSERT_TRUE(kxtest::runProgram("setfattr", {"-n", "user.note", "-v", "the person's", settings}).ok());
    // Prints inode, number of hard links, mode in octal, owner and group, so that a single text
    // comparison covers them all.
    const auto statOf = [](const QString& path) {
        return kxtest::runProgram("stat", {"-c", "%i %h %a %u %g", path}).outText().trimmed();
    };
    const QString before = statOf(settings);
    // Confirms the starting point: two names, mode 640, and our own user and group. The inode in
    // front cannot be known, so only the end of the text is compared.
    ASSERT_TRUE(before.endsWith(QStringLiteral(" 2 640 %1 %2").arg(::geteuid()).arg(::getegid()))) << before.toStdString();

    document->infoPlist()->setTextAlways("CFBundleIdentifier", "com.example.linked");
    QStringList notKept;
    ASSERT_TRUE(document->save(error, &notKept)) << error.toStdString();
    // The same inode with still two links means that the file was written in place. Writing a new
    // file and renaming it over the old one would give another inode with one link, and the other
    // name would keep the old settings.
    EXPECT_EQ(statOf(settings), before);
    // The save lists here what it could not keep, and in this case nothing may be lost.
    EXPECT_EQ(notKept, QStringList());
    // Read through the other name, which leads to the same attributes as long as both are one
    // file. getfattr adds no line end with --only-values, so the output is compared untrimmed.
    EXPECT_EQ(kxtest::runProgram("getfattr", {"--only-values", "-n", "user.note", other}).out, "the person's");
    QFile a(settings), b(other);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray saved = a.readAll();
    EXPECT_TRUE(saved.contains("com.example.linked"));
    EXPECT_EQ(b.readAll(), saved);
}

TEST_F(PackageTest, DocumentIconAliasIsKeptOrRenewed)
{
    writeFile(package() + "/AppIcon.icns", "icns");
    writeFile(sandbox().path("Other.icns"), "icns");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package()));
    QString error;
    ASSERT_TRUE(document->save(error));
    // An icon file lying in the package is not enough: without an item marked as the icon no alias
    // is made.
    EXPECT_FALSE(QFileInfo::exists(package() + "/documentIcon.icns"));

    auto icon = std::make_shared<kxdBundleItem>();
    icon->setPath("AppIcon.icns");
    // One flag makes the item the document's icon, the other makes its path a plain name within
    // the package, so "AppIcon.icns" means the file written above.
    icon->setOptions(kxdBundleItem::kApplicationIcon | kxdBundleItem::kInsidePackage);
    document->bundleContents()->append(icon);
    ASSERT_TRUE(document->save(error));
    const QString alias = package() + "/documentIcon.icns";
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(alias)), package() + "/AppIcon.icns");
    const QDateTime first = QFileInfo(alias).lastModified();

    ASSERT_TRUE(document->save(error));
    // An alias that already leads to the right icon must not be written again, and the unchanged
    // time shows that it was left alone.
    EXPECT_EQ(QFileInfo(alias).lastModified(), first);

    icon->setPath(sandbox().path("Other.icns"));
    ASSERT_TRUE(document->save(error));
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(alias)), sandbox().path("Other.icns"));

    icon->setPath("../Escape.icns"); // no plain name: no alias to outside the package
    error.clear();
    ASSERT_TRUE(document->save(error));
    // A path that gives no icon does not make the save fail, and the earlier alias stays as it
    // was, neither removed nor pointed at the new path.
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(alias)), sandbox().path("Other.icns"));
}

// The icon's alias is written beneath the package held: a link put at its
// name is replaced as the link, and the file it leads to stays as it was.
TEST_F(PackageTest, ALinkAtTheIconAliasNameIsReplacedNotWrittenThrough)
{
    writeFile(package() + "/AppIcon.icns", "icns");
    writeFile(sandbox().path("victim.txt"), "theirs");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package()));
    auto icon = std::make_shared<kxdBundleItem>();
    icon->setPath("AppIcon.icns");
    icon->setOptions(kxdBundleItem::kApplicationIcon | kxdBundleItem::kInsidePackage);
    document->bundleContents()->append(icon);
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    const QString alias = package() + "/documentIcon.icns";
    // The first save has made a genuine alias. It has to go first, because QFile::link() does not
    // replace a name that is taken.
    ASSERT_TRUE(QFile::remove(alias));
    ASSERT_TRUE(QFile::link(sandbox().path("victim.txt"), alias));
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    // A genuine alias is not a symbolic link, yet it still resolves to the icon. The two checks
    // together show that the planted link is gone and a new alias stands in its place.
    EXPECT_FALSE(QFileInfo(alias).isSymLink());
    EXPECT_EQ(Tarnkit::resolvedAliasPath(kx::FileItem(alias)), package() + "/AppIcon.icns");
    QFile victim(sandbox().path("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    // Had the alias been written through the link, its data would now stand in this file instead
    // of the text.
    EXPECT_EQ(victim.readAll(), "theirs");
}

} // namespace
} // namespace kxtest

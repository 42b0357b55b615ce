// The application's Info.plist brought into line with the document, read
// back by plistlib with the types of its values.
#include "helper/edits/InfoPlistUpdate.h"
#include "helper/run/InfoPlistOptions.h"

#include "tests/helper/edits/EditTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/FoundationConversions.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QRegularExpression>

namespace {

using kxhelper::edits::propertyListUpdate;

// The fixture puts a small Info.plist on disk and an empty template into the document. Tests fill
// the template and the command-line values, call propertyListUpdate, and compare the saved file,
// the log and the objects in memory.
class InfoPlistUpdate : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        bundle = sandbox().path("Sample.app");
        infoPath = bundle + "/Contents/Info.plist";
        // The values are chosen to show changes: the package type is BNDL, where APPL is expected
        // later, and the document type has no handler rank.
        writePlist(infoPath, "{'CFBundleIdentifier': 'com.example.sample', 'LSMinimumSystemVersion': '10.13', "
                             "'CFBundlePackageType': 'BNDL', 'CFBundleShortVersionString': '1.0', "
                             "'CFBundleVersion': '100', "
                             "'CFBundleDocumentTypes': [{'CFBundleTypeName': 'Note', 'CFBundleTypeRole': 'Editor'}]}");
        // The run and the fixture share this object, so a test can look at its info() after the
        // update.
        application = std::make_shared<edittest::BundleOnDisk>(bundle);
        run.appToProcess = application;
        infoTemplate = std::make_shared<DocumentDictionary>();
        // The document gets the template while it is empty; keys set later reach it through the
        // shared pointer.
        document->setInfoPlist(infoTemplate);
    }
    void setTemplate(const QString& key, const kx::ns::Ref<kx::ns::Object>& value) { infoTemplate->value(key, value.get()); }
    void setTemplate(const QString& key, const QString& text) { setTemplate(key, Foundation::NSString(text)); }
    void pass(const QString& key, const QString& value)
    {
        // The dictionary starts out null and is made with the first value, so a test that passes
        // nothing runs with a null one.
        if (!run.passedPlistValues)
            run.passedPlistValues = kx::Dictionary();
        run.passedPlistValues.setValue(key, value);
    }

    // The log without the lines of the document's version pair.
    static QStringList withoutVersionLines(QStringList lines)
    {
        // Matches the key followed by a space and a quote. "CFBundleVersion added with the value"
        // has no quote there and stays in the list.
        lines.removeIf([](const QString& line) {
            return line.startsWith("CFBundleShortVersionString \"") || line.startsWith("CFBundleVersion \"");
        });
        return lines;
    }

    QString bundle;
    QString infoPath;
    std::shared_ptr<edittest::BundleOnDisk> application;
    std::shared_ptr<DocumentDictionary> infoTemplate;
};

TEST_F(InfoPlistUpdate, TemplateCommandLineAndDefaults)
{
    // A value of spaces counts as empty: the key is kept out of the file and also removed from the
    // template. The zero and the false below are real values and must be written with their own
    // types.
    setTemplate("CFBundleDisplayName", "  ");
    setTemplate("CFBundleName", "Sample");
    setTemplate("TWKXZero", kx::ns::Number::withInteger(0));
    setTemplate("TWKXFalse", kx::ns::Number::withBool(false));
    // This text is an instruction, not a version: the application's own 10.13 stays, and the log
    // says so.
    setTemplate("LSMinimumSystemVersion", "do not change");
    pass(kxhelper::infoPlistOption::kBundleVersion, "42");
    pass(kxhelper::infoPlistOption::kFrameworkVersion, "2023.02");
    // A blank command-line value is dropped without a log line.
    pass(kxhelper::infoPlistOption::kCopyright, "   ");
    auto help = Foundation::NSMutableDictionary::createWithCapacity(2);
    help->value("CFBundleHelpBookFolder", Foundation::NSString("Sample.help").get());
    state.additionalPlistEntries = help;
    propertyListUpdate(run);

    const QJsonObject plist = plistlibRead(infoPath);
    const QJsonObject types = plist["__types__"].toObject();
    EXPECT_FALSE(plist.contains("CFBundleDisplayName"));
    EXPECT_FALSE(infoTemplate->hasKey("CFBundleDisplayName"));
    EXPECT_EQ(plist["CFBundleName"].toString(), "Sample");
    EXPECT_EQ(types["TWKXZero"].toString(), "int");
    EXPECT_EQ(types["TWKXFalse"].toString(), "bool");
    EXPECT_EQ(plist["LSMinimumSystemVersion"].toString(), "10.13");
    // The document's version pair comes after the command line and wins.
    const auto versions = document->textReplacer->versionStrings();
    // The expected build depends on the document: with an empty second part the command line's 42
    // stays, otherwise the document's version replaces it.
    EXPECT_EQ(plist["CFBundleVersion"].toString(), versions.second.isEmpty() ? QString("42") : versions.second);
    // For a bundle the framework version isn't written to this plist; SingleMachOFileIsNotSaved
    // shows the case where the key is added.
    EXPECT_FALSE(plist.contains("RadoVer"));
    EXPECT_EQ(plist["CFBundleHelpBookFolder"].toString(), "Sample.help");
    EXPECT_EQ(types["CFBundleSupportedPlatforms"].toString(), "list");
    EXPECT_EQ(plist["CFBundleSupportedPlatforms"].toArray(), QJsonArray{"MacOSX"});
    EXPECT_EQ(plist["CFBundleSignature"].toString(), "????");
    EXPECT_EQ(plist["CFBundleInfoDictionaryVersion"].toString(), "6.0");
    EXPECT_EQ(plist["CFBundleIconFile"].toString(), "App.icns");
    EXPECT_EQ(plist["CFBundlePackageType"].toString(), "APPL");
    // The Note type comes without a rank and is given the default.
    EXPECT_EQ(plist["CFBundleDocumentTypes"].toArray()[0].toObject()["LSHandlerRank"].toString(), "Alternate");
    EXPECT_EQ(withoutVersionLines(logged("plist")),
              QStringList({"Removed \"CFBundleDisplayName\" from the Kestrix plist for having a null entry.",
                           "LSMinimumSystemVersion Not modified \"10.13\".",
                           "CFBundleVersion added with the value \"42\""
                               + (versions.second.isEmpty() ? QString()
                                                            : ", which the document's version \"" + versions.second
                                                                  + "\" then replaces")
                               + ".",
                           "CFBundleSupportedPlatforms (MacOSX)", "CFBundleSignature = ????",
                           "CFBundleInfoDictionaryVersion = 6.0", "CFBundleIconFile = App.icns",
                           "CFBundlePackageType = APPL",
                           "CFBundleDocumentTypes.Note.LSHandlerRank = \"Alternate\".",
                           "Saved to /Contents/Info.plist"}));
    EXPECT_TRUE(errorRecords().isEmpty());
}

// The document's version pair, short version on the left and build on the
// right, laid over the application's values and the command line's; an empty
// or blank side and a side that differs only in letter case change nothing.
TEST_F(InfoPlistUpdate, TheDocumentsVersionPair)
{
    // Replaces the computed versions with a pair the test sets, so the cases don't depend on how
    // the document derives them.
    struct FixedVersions : dynamicTextReplacement {
        std::pair<QString, QString> versionStrings() override { return pair; }
        std::pair<QString, QString> pair;
    };
    struct Case {
        const char* name;
        QString application;                         // the Info.plist's pair, as a Python dictionary's entries
        QList<std::pair<QString, QString>> passed;   // command-line values
        std::pair<QString, QString> pair;
        QString shortVersion;
        QString build;
        QStringList lines;                           // the version lines of the log, in order
    };
    const QString both = "'CFBundleShortVersionString': '1.0b2', 'CFBundleVersion': '100a'";
    // Over the command line, the short version goes from "1.0b2" to "9.9" to "2.0", so its second
    // log line starts from "9.9". When the command line already passes "2.0", nothing is left to
    // replace, and neither the "then replaces" part nor the arrow line appears.
    const QList<Case> cases = {
        {"both sides change", both, {}, {"2.0", "200"}, "2.0", "200",
         {"CFBundleShortVersionString \"1.0b2\" -> \"2.0\".", "CFBundleVersion \"100a\" -> \"200\"."}},
        {"only the short version", both, {}, {"2.1", ""}, "2.1", "100a",
         {"CFBundleShortVersionString \"1.0b2\" -> \"2.1\"."}},
        {"only the build", both, {}, {"  ", "201"}, "1.0b2", "201", {"CFBundleVersion \"100a\" -> \"201\"."}},
        {"empty pair", both, {}, {"", ""}, "1.0b2", "100a", {}},
        {"letter case only", both, {}, {"1.0B2", "100A"}, "1.0b2", "100a", {}},
        {"new keys", "", {}, {"2.0", "200"}, "2.0", "200",
         {"CFBundleShortVersionString \"\" -> \"2.0\".", "CFBundleVersion \"\" -> \"200\"."}},
        {"over the command line", both, {{"CFBundleShortVersionString", "9.9"}, {"CFBundleVersion", "999"}}, {"2.0", "200"},
         "2.0", "200",
         {"CFBundleShortVersionString added with the value \"9.9\", which the document's version \"2.0\" then replaces.",
          "CFBundleVersion added with the value \"999\", which the document's version \"200\" then replaces.",
          "CFBundleShortVersionString \"9.9\" -> \"2.0\".", "CFBundleVersion \"999\" -> \"200\"."}},
        {"the command line with the document's own values", both,
         {{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "200"}}, {"2.0", "200"}, "2.0", "200",
         {"CFBundleShortVersionString added with the value \"2.0\".", "CFBundleVersion added with the value \"200\"."}},
        {"the command line without a pair", both, {{"CFBundleShortVersionString", "9.9"}}, {"", " "}, "9.9", "100a",
         {"CFBundleShortVersionString added with the value \"9.9\"."}},
    };
    auto versions = std::make_shared<FixedVersions>();
    versions->setDocument(document);
    document->textReplacer = versions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no application entries the text ends in a comma before the brace, which Python
        // accepts in a dictionary.
        writePlist(infoPath, "{'CFBundleIdentifier': 'com.example.sample', " + c.application + "}");
        // The bundle object keeps its plist in memory, so each case needs a new one to see the
        // file just written.
        application = std::make_shared<edittest::BundleOnDisk>(bundle);
        run.appToProcess = application;
        // Back to null, so that values from the case before don't carry over; pass() makes a new
        // dictionary when there is something to add.
        run.passedPlistValues = kx::Dictionary(nullptr);
        for (const auto& [key, value] : c.passed)
            pass(key, value);
        versions->pair = c.pair;
        log.clear();
        propertyListUpdate(run);

        const QJsonObject plist = plistlibRead(infoPath);
        EXPECT_EQ(plist["CFBundleShortVersionString"].toString().toStdString(), c.shortVersion.toStdString());
        EXPECT_EQ(plist["CFBundleVersion"].toString().toStdString(), c.build.toStdString());
        // The space at the end of the pattern lets both kinds of line through, "added with the
        // value" and the arrow, for exactly these two keys.
        const QStringList lines = logged("plist").filter(QRegularExpression("^CFBundle(ShortVersionString|Version) "));
        EXPECT_EQ(lines.join('\n').toStdString(), c.lines.join('\n').toStdString());
    }
    EXPECT_TRUE(errorRecords().isEmpty());
}

TEST_F(InfoPlistUpdate, AppStoreShortensTheMinimumAndDeclaresEncryption)
{
    struct Case {
        const char* given;
        const char* expected;
    };
    for (const Case& c : {Case{"10.13.0", "10.13"}, Case{"11.0.0.0", "11.0"}, Case{"12.3.1", "12.3.1"}, Case{"10.15", "10.15"}}) {
        document->setChannel(2);
        document->submission()->setOptions(8);
        setTemplate("LSMinimumSystemVersion", c.given);
        log.clear();
        propertyListUpdate(run);
        const QJsonObject plist = plistlibRead(infoPath);
        EXPECT_EQ(plist["LSMinimumSystemVersion"].toString(), c.expected);
        // The type proves the key is there; toBool() alone would give false for an absent key too.
        EXPECT_EQ(plist["__types__"].toObject()["ITSAppUsesNonExemptEncryption"].toString(), "bool");
        EXPECT_FALSE(plist["ITSAppUsesNonExemptEncryption"].toBool());
        // The log line is expected only when the value was really shortened, so "10.15" must not
        // produce one.
        EXPECT_EQ(logged("plist").contains(QString("LSMinimumSystemVersion = ") + c.expected),
                  QString(c.given) != c.expected);
    }
    // The web channel neither shortens nor declares.
    document->setChannel(1);
    setTemplate("LSMinimumSystemVersion", "10.13.0");
    // The rounds above saved the encryption key into the file, so a new file and a new bundle
    // object are needed to show that channel 1 doesn't add it.
    writePlist(infoPath, "{'CFBundleIdentifier': 'com.example.sample'}");
    application = std::make_shared<edittest::BundleOnDisk>(bundle);
    run.appToProcess = application;
    propertyListUpdate(run);
    const QJsonObject plist = plistlibRead(infoPath);
    EXPECT_EQ(plist["LSMinimumSystemVersion"].toString(), "10.13.0");
    EXPECT_FALSE(plist.contains("ITSAppUsesNonExemptEncryption"));
}

TEST_F(InfoPlistUpdate, AppStoreWithoutSubmissionSection)
{
    document->setChannel(2);
    // The options are read from this section, so the run has to cope with its absence and then
    // declares nothing.
    document->setSubmission(nullptr);
    propertyListUpdate(run);
    EXPECT_FALSE(plistlibRead(infoPath).contains("ITSAppUsesNonExemptEncryption"));
}

TEST_F(InfoPlistUpdate, ScanRunLogsButChangesNothing)
{
    QFile original(infoPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    // Keeps the dictionary the bundle holds before the run, so that the checks below can tell an
    // unchanged object from an equal replacement.
    const auto model = application->info();
    setTemplate("CFBundleName", "Changed");
    run.action = "scan";
    propertyListUpdate(run);
    QFile after(infoPath);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // Compares the objects, not their contents: a scan must leave the bundle with the very
    // dictionary it had.
    EXPECT_EQ(application->info(), model);
    EXPECT_EQ(model->value("CFBundleName").toString(), "");
    // The document type's rank went into a copy, not into the kept dictionary.
    const auto* types = dynamic_cast<kx::ns::Array*>(model->objectForKey("CFBundleDocumentTypes"));
    ASSERT_TRUE(types);
    EXPECT_FALSE(dynamic_cast<kx::ns::Dictionary*>(types->objectAtIndex(0).get())->containsKey("LSHandlerRank"));
    // The log still reports the rank, although the change reached neither the file nor the
    // bundle's dictionary.
    EXPECT_TRUE(logged("plist").contains("CFBundleDocumentTypes.Note.LSHandlerRank = \"Alternate\"."));
    EXPECT_FALSE(logged("plist").last().startsWith("Saved to"));
}

TEST_F(InfoPlistUpdate, TokensAreReplacedAndEmptyResultsDropped)
{
    // The angle brackets would be markup in XML, so they come back unchanged only if they are
    // escaped on writing.
    setTemplate("TWKXChannel", "$(channel) <build>");
    setTemplate("CFBundleGetInfoString", "$(bundleID)");
    auto source = std::make_shared<kxtest::FakeSourceApplication>();
    // With an empty source plist the bundle ID token comes out empty, although the processed
    // application's own plist has an identifier.
    source->plist = Foundation::NSMutableDictionary::createWithCapacity(0);
    document->sourceApp = source;
    propertyListUpdate(run);
    const QJsonObject plist = plistlibRead(infoPath);
    EXPECT_EQ(plist["TWKXChannel"].toString(), "Website <build>");
    EXPECT_FALSE(plist.contains("CFBundleGetInfoString"));
    // The template keeps the key because its own text isn't blank; only the result for this run
    // was. A key that is blank in the template itself is removed there, as the first test shows.
    EXPECT_TRUE(infoTemplate->hasKey("CFBundleGetInfoString"));
    EXPECT_EQ(logged("plist").first(),
              "Removed \"CFBundleGetInfoString\" from the Kestrix plist for having a null entry.");
}

TEST_F(InfoPlistUpdate, SingleMachOFileIsNotSaved)
{
    const QString executable = sandbox().path("tool");
    // Opening for writing creates the file with no content, which the size check at the end relies
    // on.
    QFile(executable).open(QIODevice::WriteOnly);
    application = std::make_shared<edittest::BundleOnDisk>(executable, DocumentSourceApplication::singleFile, 0);
    run.appToProcess = application;
    pass(kxhelper::infoPlistOption::kFrameworkVersion, "2023");
    propertyListUpdate(run);
    // The supported platforms, icon file and package type lines of a bundle are missing here.
    EXPECT_EQ(withoutVersionLines(logged("plist")), QStringList({"RadoVer added with the value \"2023\".", "CFBundleSignature = ????",
                                            "CFBundleInfoDictionaryVersion = 6.0",
                                            "[!] Not saved as we haven't coded how to save it yet."}));
    // The values are changed in memory even though nothing is saved.
    EXPECT_EQ(application->info()->value("RadoVer").toString(), "2023");
    EXPECT_EQ(QFileInfo(executable).size(), 0);
}

TEST_F(InfoPlistUpdate, FailuresAreRecords)
{
    QFile::remove(infoPath);
    // A new object is needed, since the one from the set-up may already hold the plist that was
    // just deleted.
    run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
    propertyListUpdate(run);
    ASSERT_EQ(errorRecords().size(), 1);
    EXPECT_EQ(errorRecords()[0]["message"].toString(), "Unable to read the bundle's \"Info.plist\" file.");
    EXPECT_EQ(errorRecords()[0]["filePath"].toString(), infoPath);
    // A plist that can't be read gives a record but leaves this flag alone. The failed save
    // further down sets it, so the two parts must stay in this order.
    EXPECT_FALSE(kxErrorObject::reportedErrors);

    // Contents a link to a folder outside: read through it, never written.
    records.clear();
    const QString outside = sandbox().path("Outside");
    QDir().mkpath(outside);
    // The real folder moves outside and a link takes its place, so infoPath still leads to a
    // readable plist and only the save can fail.
    ASSERT_TRUE(QDir().rename(bundle + "/Contents", outside + "/Contents"));
    ASSERT_TRUE(QFile::link(outside + "/Contents", bundle + "/Contents"));
    // This write does go through the link, so the plist lands in the outside folder; its bytes are
    // then taken for the comparison at the end.
    writePlist(infoPath, "{'CFBundleIdentifier': 'com.example.sample'}");
    QFile plist(outside + "/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    const QByteArray before = plist.readAll();
    plist.close();
    run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
    propertyListUpdate(run);
    ASSERT_EQ(errorRecords().size(), 1);
    EXPECT_EQ(errorRecords()[0]["message"].toString(),
              "Unable to update the bundle plist: " + infoPath + ": the link Contents leads out of the folder, to " + outside
                  + "/Contents");
    EXPECT_EQ(errorRecords()[0]["type"].toString(), "troubleshooting/issuesModifyingBundle.html");
    EXPECT_TRUE(kxErrorObject::reportedErrors);
    // The file is opened again to read what is on disk after the failed save, from its start.
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    EXPECT_EQ(plist.readAll(), before);
}

} // namespace

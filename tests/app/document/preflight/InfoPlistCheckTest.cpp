// The row "info.plist": the application's Info.plist (or the one its
// executable embeds) with the document's overrides merged in as the wrap
// writes them, kept for the later rows, and the rules it must pass.
#include "tests/app/document/preflight/PlistTables.h"

#include "app/document/preflight/InfoPlistText.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"

#include <QFile>

#include <cerrno>

namespace kxtest {
namespace {

// The rules by themselves, as the check runs them once the plist is merged,
// and the row's localisable texts.
struct RulesOf : kx4CheckingThread {
    static void run(kx4CheckingThread& thread) { (thread.*(&RulesOf::checkInfoPlistRules))(); }
    using kx4CheckingThread::kErrorBlankPlistEntry;
    using kx4CheckingThread::kExplainBlankPlistEntry;
};

// Every key a distributable application needs, the App Store's too.
const QString kComplete = QStringLiteral(
    "{'CFBundleDevelopmentRegion': 'en', 'CFBundleExecutable': 'Sample', 'CFBundleIconFile': 'Sample',"
    " 'CFBundleIdentifier': 'com.example.sample', 'CFBundleInfoDictionaryVersion': '6.0', 'CFBundleName': 'Sample',"
    " 'CFBundlePackageType': 'APPL', 'CFBundleShortVersionString': '1.2.3', 'CFBundleVersion': '123',"
    " 'LSMinimumSystemVersion': '10.13', 'NSHumanReadableCopyright': 'Copyright 2026 Sample Developer Ltd',"
    " 'LSApplicationCategoryType': 'public.app-category.utilities', 'CFBundleDocumentTypes': []}");

const QString kNoDocuments = QStringLiteral(
    "error: There are no documents associated with this application. If this is intentional, you can ignore this "
    "message, otherwise use the development tool to add some file types. @1 [checkInfoPlist]");

QString blankEntry(const QString& key)
{
    return "error: \"" + key + "\" is blank and should be removed; Select \"Information Property List\" from the "
           "\"Edit\" menu, and remove the key. @5 [checkInfoPlist]";
}

class InfoPlistCheckTest : public CheckTest {
protected:
    QString app;

    // Sample.app, its Info.plist replaced when a dictionary is given.
    void bundle(const QString& pythonDict = {}, const QString& format = QStringLiteral("xml"))
    {
        app = sampleApp();
        if (!pythonDict.isEmpty())
            writePlist(app + "/Contents/Info.plist", pythonDict, format);
        setSource(app);
    }

    void run(bool appStore = false)
    {
        check([&](CheckedThread& t) {
            t.contentsFolder = kx::FileItem(app + "/Contents");
            t.checkForAppStoreIssues = appStore;
            t.checkInfoPlist();
        });
    }

    void setOverride(const QString& key, const QString& value)
    {
        document->infoPlist()->value(key, Foundation::NSString(value).get());
    }

    QString value(const QString& key) const { return infoPlistText::text(thread->bundlePlist.get(), key); }

    // A property list written by plistlib, read back as the check keeps one.
    std::shared_ptr<Foundation::NSMutableDictionary> plistOf(const QString& pythonDict)
    {
        const QString path = m_sandbox.path("rules.plist");
        writePlist(path, pythonDict);
        return Foundation::NSMutableDictionary::createWithFile(kx::FileItem(path));
    }
};

TEST_F(InfoPlistCheckTest, TheSampleApplicationIsMergedAndKeptWithOneNote)
{
    bundle();
    setOverride("NSHumanReadableCopyright", "Copyright 2027 Sample Developer Ltd");
    relink();
    run();
    EXPECT_EQ(raised, "");
    EXPECT_EQ(posted(), QStringList{kNoDocuments});
    ASSERT_TRUE(thread->bundlePlist);
    EXPECT_EQ(value("CFBundleIdentifier"), "com.example.sample");
    EXPECT_EQ(value("NSHumanReadableCopyright"), "Copyright 2027 Sample Developer Ltd");
    EXPECT_EQ(value("LSMinimumSystemVersion"), "10.13");
    // The document's own overrides are left as they were.
    EXPECT_EQ(infoPlistText::text(document->infoPlist().get(), "CFBundleIdentifier"), "");
}

// How the stored file reads: binary is noted and read, anything that is no
// dictionary stops the row and leaves no plist for the later rows.
TEST_F(InfoPlistCheckTest, TheStoredFileIsReadInEitherFormatOrReported)
{
    const QString unreadable = "error: Unable to read the \"Info.plist\"; Error: \"";
    struct Row {
        const char* name;
        QByteArray bytes;     // written as they are, unless a format is given
        const char* format;
        QStringList expected;
        bool kept;
    };
    const QList<Row> rows = {
        {"binary", {}, "binary",
         {"error: The plist file should be in the XML based format. Will be auto converted to XML on wrap. @1 "
          "[checkInfoPlist]"},
         true},
        {"empty", "", nullptr, {unreadable + "\". @5 [checkInfoPlist]"}, false},
        {"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>", nullptr,
         {unreadable + "\". @5 [checkInfoPlist]"}, false},
    };
    // The files change before the run takes its copy of the document: the
    // copy's source no longer opens, yet keeps the bundle's places.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bundle();
        if (row.format)
            writePlist(app + "/Contents/Info.plist", kComplete, row.format);
        else
            writeFile(app + "/Contents/Info.plist", row.bytes);
        relink();
        run(true);
        EXPECT_EQ(raised, "");
        EXPECT_EQ(posted(), row.expected);
        EXPECT_EQ(bool(thread->bundlePlist), row.kept);
    }

    // Broken XML: the parser's own reason.
    bundle();
    writeFile(app + "/Contents/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key>");
    run();
    const QStringList lines = posted();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(unreadable)) << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), unreadable.size() + QString("\". @5 [checkInfoPlist]").size());
    EXPECT_FALSE(thread->bundlePlist);
}

// A bundle without Contents/Info.plist, or without a Contents folder found
// by the structure row: the missing item is reported once, nothing raised.
TEST_F(InfoPlistCheckTest, AMissingInfoPlistIsReportedByTheValidationAlone)
{
    const QString missing = "error: Bundle requires a \"Info.plist\" ";
    for (const bool withContents : {true, false}) {
        SCOPED_TRACE(withContents ? "file missing" : "no Contents folder");
        bundle();
        QFile::remove(app + "/Contents/Info.plist");
        relink();
        check([&](CheckedThread& t) {
            t.contentsFolder = withContents ? kx::FileItem(app + "/Contents") : kx::FileItem();
            t.checkInfoPlist();
        });
        EXPECT_EQ(raised, "");
        const QStringList lines = posted();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(missing)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith("@5 [validateFolderItem]")) << lines[0].toStdString();
        EXPECT_FALSE(thread->bundlePlist);
    }
}

// The platform's volumes find "info.plist" when asked for "Info.plist": it is
// read, and its name is reported for the volumes that do not.
TEST_F(InfoPlistCheckTest, AnInfoPlistNamedInAnotherCaseIsReadAndReported)
{
    bundle(kComplete);
    ASSERT_TRUE(QFile::rename(app + "/Contents/Info.plist", app + "/Contents/info.plist"));
    run();
    const QStringList lines = posted();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("error: \"info.plist\" must be named \"Info.plist\"; Please rename the "))
        << lines[0].toStdString();
    ASSERT_TRUE(thread->bundlePlist);
    EXPECT_EQ(value("CFBundleIdentifier"), "com.example.sample");
}

// A file error while reading gives its number.
TEST_F(InfoPlistCheckTest, AFileErrorIsReportedByItsNumber)
{
    bundle();
    const QString info = app + "/Contents/Info.plist";
    kx::FileItem::setFaultHook([info](const QString& operation, const QString& path) {
        return operation == "read" && path == info ? EACCES : 0;
    });
    run();
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(posted(), QStringList{"error: Unable to read the \"Info.plist\"; " + QString::number(EACCES)
                                    + " @5 [checkInfoPlist]"});
    EXPECT_FALSE(thread->bundlePlist);
}

TEST_F(InfoPlistCheckTest, BlankOverridesAreReportedLastFirstAndStillMerged)
{
    bundle(kComplete);
    setOverride("NSHumanReadableCopyright", "   ");
    setOverride("CFBundleName", "Sample Pro");
    setOverride("LSApplicationCategoryType", "");
    document->infoPlist()->value("LSUIElement", kx::ns::Number::withBool(false).get());
    relink();
    run(true);
    EXPECT_EQ(posted(), (QStringList{
                            blankEntry("LSApplicationCategoryType"),
                            blankEntry("NSHumanReadableCopyright"),
                            // Merged all the same, so the App Store's rules see them.
                            "error: Application Category required for the \uF8FF App Store; Please enter on the "
                            "General Page @2 [checkInfoPlist]",
                            "error: Copyright required for the \uF8FF App Store; Please enter on the General Page @2 "
                            "[checkInfoPlist]",
                        }));
    EXPECT_EQ(value("CFBundleName"), "Sample Pro");
    EXPECT_EQ(value("NSHumanReadableCopyright"), "   ");
}

TEST_F(InfoPlistCheckTest, TheBlankEntryTextsAreLocalisable)
{
    kx::LocalizedText::addTranslations("de", {{"kx4CheckingThread.kErrorBlankPlistEntry", "\"<key/>\" ist leer"},
                                              {"kx4CheckingThread.kExplainBlankPlistEntry", "Bitte entfernen."}});
    EXPECT_EQ(RulesOf::kErrorBlankPlistEntry("de"), "\"<key/>\" ist leer");
    EXPECT_EQ(RulesOf::kExplainBlankPlistEntry("de"), "Bitte entfernen.");
    EXPECT_EQ(RulesOf::kErrorBlankPlistEntry("fr"), "\"<key/>\" is blank and should be removed");
    kx::LocalizedText::removeAllTranslations();
}

// "Do not change" and blank overrides keep the application's own minimum.
TEST_F(InfoPlistCheckTest, TheMinimumSystemVersionFallsBackToTheApplications)
{
    struct Row {
        const char* own;        // nullptr: the application has none
        const char* override;
        const char* expected;
        QStringList lines;
    };
    const QList<Row> rows = {
        {"10.13", "do NOT change", "10.13", {}},
        {"10.13", "  ", "10.13", {blankEntry("LSMinimumSystemVersion")}},
        {"10.13", "11.0", "11.0", {}},
        {nullptr, "Do not change", "",
         {"error: Please fill out \"Minimum macOS Version\" on the \"General\" Page. @4 [checkInfoPlist]",
          "error: Information Property List is missing \"LSMinimumSystemVersion\". @4 [checkInfoPlist]"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.override);
        bundle(row.own ? kComplete.chopped(1) + ", 'LSMinimumSystemVersion': '" + row.own + "'}"
                       : "{k: v for k, v in " + kComplete + ".items() if k != 'LSMinimumSystemVersion'}");
        document->infoPlist()->removeAll();
        setOverride("LSMinimumSystemVersion", row.override);
        relink();
        run();
        EXPECT_EQ(posted(), row.lines);
        ASSERT_TRUE(thread->bundlePlist);
        EXPECT_TRUE(thread->bundlePlist->hasKey("LSMinimumSystemVersion"));
        EXPECT_EQ(value("LSMinimumSystemVersion"), row.expected);
    }
}

// Token values go into the overrides encoded as the wrap encodes them: "&"
// parses, and markup in a value stays text instead of adding keys.
TEST_F(InfoPlistCheckTest, TokenValuesStayOneValueEach)
{
    bundle(kComplete);
    const QString publisher = "Smith & Sons</string><key>Injected</key><string>x";
    setOverride("TWKXPublisherName", publisher);
    setOverride("NSHumanReadableCopyright", "Copyright $(publisher)");
    relink();
    run(true);
    EXPECT_EQ(posted(), QStringList());
    EXPECT_EQ(value("NSHumanReadableCopyright"), "Copyright " + publisher);
    EXPECT_FALSE(thread->bundlePlist->hasKey("Injected"));
}

// A token value no XML property list can hold (a control character in the
// application's binary Info.plist) leaves overrides that do not parse: the
// row stops there, the plist as read kept.
TEST_F(InfoPlistCheckTest, OverridesThatNoLongerParseStopTheRow)
{
    bundle(kComplete.chopped(1) + ", 'CFBundleDisplayName': 'Sample\\x01'}", "binary");
    setOverride("NSHumanReadableCopyright", "Copyright $(bundleName)");
    relink();
    run();
    const QStringList lines = posted();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("error: The plist file should be in the XML based format.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("error: Unable to process the \"Info.plist\"; ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" @5 [checkInfoPlist]")) << lines[1].toStdString();
    ASSERT_TRUE(thread->bundlePlist);
    EXPECT_EQ(value("NSHumanReadableCopyright"), "Copyright 2026 Sample Developer Ltd");
}

// The versions the document's format gives replace the application's and
// the overrides' own.
TEST_F(InfoPlistCheckTest, TheDocumentsVersionsReplaceTheApplications)
{
    bundle(kComplete);
    setOverride("CFBundleShortVersionString", "2.5");
    setOverride("CFBundleVersion", "  ");
    relink();
    const auto [shortVersion, build] = thread->document()->textReplacer->versionStrings();
    run();
    EXPECT_EQ(value("CFBundleShortVersionString"), shortVersion);
    EXPECT_EQ(value("CFBundleVersion"), build.trimmed().isEmpty() ? QString("  ") : build);
    EXPECT_EQ(shortVersion, "2.5");
}

// A single executable carries its plist in __TEXT,__info_plist; a folder
// that holds one is read through its executable, not the folder.
TEST_F(InfoPlistCheckTest, ExecutablesAreReadThroughTheirEmbeddedPlist)
{
    struct Row {
        const char* name;
        QString source;
        const char* identifier;         // nullptr: no plist kept
        QStringList lines;              // what is posted when none is kept
    };
    QDir().mkpath(m_sandbox.path("folder"));
    QFile::copy(fixture("macho/infoplist-universal"), m_sandbox.path("folder/sample-tool"));
    QFile::setPermissions(m_sandbox.path("folder/sample-tool"), QFile::permissions(fixture("macho/infoplist-universal"))
                                                                     | QFileDevice::ExeOwner);
    const QList<Row> rows = {
        {"universal", fixture("macho/infoplist-universal"), "com.example.sample.tool", {}},
        {"folder", m_sandbox.path("folder"), "com.example.sample.tool", {}},
        {"no plist", fixture("macho/exe-x86_64-macos10.13"), nullptr,
         {"error: exe-x86_64-macos10.13 doesn't contain a plist @1 [checkInfoPlist]"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setSource(row.source);
        check([](CheckedThread& t) { t.checkInfoPlist(); });
        EXPECT_EQ(raised, "");
        const QStringList lines = posted();
        if (!row.identifier) {
            EXPECT_EQ(lines, row.lines);
            EXPECT_FALSE(thread->bundlePlist);
            continue;
        }
        ASSERT_TRUE(thread->bundlePlist);
        EXPECT_EQ(value("CFBundleIdentifier"), row.identifier);
        // The rules ran on it; no package-type note: only an .app is held to "APPL".
        const QString all = lines.join('\n');
        EXPECT_TRUE(all.contains("Information Property List is missing \"CFBundleExecutable\".")) << all.toStdString();
        EXPECT_FALSE(all.contains("plist @1") || all.contains("Unable") || all.contains("CFBundlePackageType"))
            << all.toStdString();
    }
}

// Of a universal file whose slices embed different plists, the last slice's counts.
TEST_F(InfoPlistCheckTest, TheLastSlicesPlistCounts)
{
    setSource(fixture("macho/infoplist-mixed-universal"));
    thread->document()->textReplacer = nullptr;   // keep the embedded versions as they are
    check([](CheckedThread& t) { t.checkInfoPlist(); });
    ASSERT_TRUE(thread->bundlePlist);
    EXPECT_EQ(value("CFBundleShortVersionString"), "2.0.0");
    EXPECT_EQ(value("CFBundleVersion"), "200");
}

// A source that stopped being a Mach-O file after it was chosen.
TEST_F(InfoPlistCheckTest, AnUnreadableExecutableIsACaution)
{
    const QString tool = m_sandbox.path("sample-tool");
    QFile::copy(fixture("macho/infoplist-universal"), tool);
    setSource(tool);
    QFile::remove(tool);
    writeFile(tool, "#!/bin/sh\n");
    check([](CheckedThread& t) { t.checkInfoPlist(); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(posted(),
              QStringList{"error: Unable to open the file \"sample-tool\" to try to extract the plist. @4 [checkInfoPlist]"});
    EXPECT_FALSE(thread->bundlePlist);
}

// The exported types run first and fill the map the document types read;
// without exported types the document types still run, on an empty map.
TEST_F(InfoPlistCheckTest, ExportedTypesComeBeforeDocumentTypes)
{
    const QString documentTypes =
        "'CFBundleDocumentTypes': [{'CFBundleTypeName': 'Doc', 'CFBundleTypeRole': 'Viewer',"
        " 'CFBundleTypeExtensions': ['.kxd']}]";
    bundle(kComplete.chopped(1) + ", " + documentTypes
           + ", 'UTExportedTypeDeclarations': [{'UTTypeIdentifier': 'com.apple.kxd',"
             " 'UTTypeTagSpecification': {'public.filename-extension': ['kxd']}}]}");
    run();
    EXPECT_EQ(posted(), (QStringList{
                            "error: Item \"com.apple.kxd\" of the UTExportedTypeDeclarations needs a "
                            "UTTypeDescription. @4 [checkInfoPlist_exportedUTIs]",
                            "error: UTI \"com.apple.kxd\" should be in UTImportedTypeDeclarations and not "
                            "UTExportedTypeDeclarations @4 [checkInfoPlist_exportedUTIs]",
                            "error: CFBundleDocumentTypes.Doc.LSItemContentTypes should include \"com.apple.kxd\" @1 "
                            "[checkInfoPlist_docTypes]",
                            "error: Kestrix will set CFBundleDocumentTypes.Doc.LSHandlerRank to \"Owner\", currently "
                            "\"\". @1 [checkInfoPlist_docTypes]",
                        }));

    bundle(kComplete.chopped(1) + ", " + documentTypes + "}");
    run();
    EXPECT_EQ(posted(), QStringList{"error: Kestrix will set CFBundleDocumentTypes.Doc.LSHandlerRank to \"Alternate\", "
                                    "currently \"\". @1 [checkInfoPlist_docTypes]"});
}

// The rules over merged plists: each row changes the complete one (None
// removes a key) and lists every finding, in the rules' order.
TEST_F(InfoPlistCheckTest, TheKeyRules)
{
    const auto fill = [](const char* label) {
        return "error: Please fill out \"" + QString(label) + "\" on the \"General\" Page. @4 [checkInfoPlist]";
    };
    const auto missing = [](const char* key) {
        return "error: Information Property List is missing \"" + QString(key) + "\". @4 [checkInfoPlist]";
    };
    const auto minimum = [](const char* version) {
        return "error: Minimum OS version must be greater than macOS 10.6.6 and not \"" + QString(version)
               + "\". @2 [checkInfoPlist]";
    };
    const auto invalid = [](const QString& identifier, const QString& characters) {
        return "error: Bundle Identifier \"" + identifier + "\" contains invalid characters \"" + characters
               + "\". @4 [checkInfoPlist]";
    };
    const auto blankSegment = [](const QString& identifier) {
        return "error: Bundle Identifier \"" + identifier + "\" contains a blank segment. @4 [checkInfoPlist]";
    };
    struct Row {
        QString changes;   // a Python dictionary of changed keys
        QStringList expected;
        bool appStore = true;
    };
    const QList<Row> rows = {
        {"{}", {}},
        {"{'LSMinimumSystemVersion': ''}",
         {fill("Minimum macOS Version"), missing("LSMinimumSystemVersion"), minimum("")}},
        {"{'LSMinimumSystemVersion': '10.6.6'}", {}},
        {"{'LSMinimumSystemVersion': '10.7'}", {}},
        {"{'LSMinimumSystemVersion': '10.15'}", {}},
        {"{'LSMinimumSystemVersion': '11'}", {}},
        {"{'LSMinimumSystemVersion': '10.6'}", {minimum("10.6")}},
        {"{'LSMinimumSystemVersion': '10.5.8'}", {minimum("10.5.8")}},
        {"{'LSMinimumSystemVersion': '10.5.8'}", {}, false},
        {"{'CFBundleShortVersionString': None, 'CFBundleVersion': ' \\t'}",
         {fill("Short String Version"), fill("Version")}},
        // Numbers read as their digits; containers where text belongs are blank.
        {"{'CFBundleName': None, 'CFBundleIconFile': ' ', 'CFBundleExecutable': 5,"
         " 'CFBundleDevelopmentRegion': {'en': 1}, 'CFBundleInfoDictionaryVersion': True}",
         {missing("CFBundleName"), missing("CFBundleIconFile"), missing("CFBundleDevelopmentRegion")}},
        {"{'CFBundleDocumentTypes': None}",
         {"error: There are no documents associated with this application. If this is intentional, you can ignore "
          "this message, otherwise use the development tool to add some file types. @1 [checkInfoPlist]"}},
        {"{'CFBundlePackageType': 'appl'}", {}},
        {"{'CFBundlePackageType': 'BNDL'}",
         {"error: CFBundlePackageType should be \"APPL\". Kestrix will auto update this value on wrapping. @1 "
          "[checkInfoPlist]"}},
        {"{'LSApplicationCategoryType': None, 'NSHumanReadableCopyright': '  '}",
         {"error: Application Category required for the \uF8FF App Store; Please enter on the General Page @2 "
          "[checkInfoPlist]",
          "error: Copyright required for the \uF8FF App Store; Please enter on the General Page @2 [checkInfoPlist]"}},
        {"{'LSApplicationCategoryType': None, 'NSHumanReadableCopyright': '  '}", {}, false},
        {"{'CFBundleIdentifier': ''}", {"error: Bundle Identifier cannot be blank @5 [checkInfoPlist]"}},
        {"{'CFBundleIdentifier': None}", {"error: Bundle Identifier cannot be blank @5 [checkInfoPlist]"}},
        {"{'CFBundleIdentifier': 'Com.Example-Tool.App2'}", {}},
        {"{'CFBundleIdentifier': 'com.ex ample'}", {invalid("com.ex ample", " ")}},
        {"{'CFBundleIdentifier': 'com. .x'}", {invalid("com. .x", " "), blankSegment("com. .x")}},
        {"{'CFBundleIdentifier': 'com.example..app'}", {blankSegment("com.example..app")}},
        {"{'CFBundleIdentifier': '.com.example'}", {blankSegment(".com.example")}},
        {"{'CFBundleIdentifier': 'com.example.'}", {blankSegment("com.example.")}},
        {"{'CFBundleIdentifier': 'a..b..c'}", {blankSegment("a..b..c")}},
        {"{'CFBundleIdentifier': 'com.ex\u00e4mple'}", {invalid("com.ex\u00e4mple", "\u00e4")}},
        {"{'CFBundleIdentifier': 'com_example'}", {invalid("com_example", "_")}},
        // Characters, not bytes or code units: one character outside the
        // basic plane is collected whole, repeats kept.
        {"{'CFBundleIdentifier': 'com.\U0001F600x_\U0001F600'}",
         {invalid("com.\U0001F600x_\U0001F600", "\U0001F600_\U0001F600")}},
    };
    QStringList dictionaries;
    for (const Row& row : rows)
        dictionaries << "{k: v for k, v in {**" + kComplete + ", **" + row.changes + "}.items() if v is not None}";
    const auto plists = plistTable(m_sandbox.path("rules"), dictionaries);
    bundle();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.changes.toStdString());
        records.clear();
        thread->bundlePlist = plists[i];
        ASSERT_TRUE(thread->bundlePlist);
        thread->checkForAppStoreIssues = row.appStore;
        check([](CheckedThread& t) { RulesOf::run(t); });
        EXPECT_EQ(posted(), row.expected);
    }
}

// Only an application's bundle must say "APPL", whatever the letter case of
// its extension; another bundle is left alone.
TEST_F(InfoPlistCheckTest, ThePackageTypeRuleAsksApplicationsOnly)
{
    const QString note =
        "error: CFBundlePackageType should be \"APPL\". Kestrix will auto update this value on wrapping. @1 "
        "[checkInfoPlist]";
    for (const auto& [name, expected] : QList<std::pair<QString, QStringList>>{{"Upper.APP", {note}},
                                                                              {"Sample.plugin", {}}}) {
        SCOPED_TRACE(name.toStdString());
        const QString built = sampleApp("Build.app");
        const QString renamed = m_sandbox.path("x/" + name);
        ASSERT_TRUE(QDir().rename(built, renamed));
        setSource(renamed);
        thread->bundlePlist = plistOf(kComplete.chopped(1) + ", 'CFBundlePackageType': 'BNDL'}");
        check([](CheckedThread& t) { RulesOf::run(t); });
        EXPECT_EQ(posted(), expected);
        QDir(renamed).removeRecursively();
    }
}

} // namespace
} // namespace kxtest

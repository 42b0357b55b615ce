// The row "bundleStructure" on sample bundles with one kind of defect each:
// what lies beside Contents, the three standard folders, hidden items, bundle
// identifiers, plain files in MacOS folders and items loose in Contents.
#include "tests/app/document/preflight/CheckFixture.h"

#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/PlatformHooks.h"

#include <algorithm>

namespace kxtest {
namespace {

// The tests compare whole records, so these endings must match the check's own wording to the
// letter.
const QString kDelete = "Please delete this file from the bundle.";
const QString kHidden = "If wrapping fails consider deleting this item, as code sign doesn't like hidden files.";

class BundleStructureCheckTest : public CheckTest {
protected:
    // The check's and the folder validation's records, logs included when asked.
    QStringList reported(bool withLogs = false) const
    {
        // A record ends with the name of the method that posted it, in brackets. Filtering on that
        // end keeps the records of other methods out of the comparison.
        QStringList lines;
        for (const QString& line : posted(withLogs)) {
            if (line.endsWith("[checkBundleStructure]") || line.endsWith("[validateFolderItem]"))
                lines << line;
        }
        return lines;
    }
    static QStringList sorted(QStringList lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static QString fromApp(const QString& app, const QString& relative) { return app + "/" + relative; }
    // An ASSERT returns from the enclosing void function, here the helper: a failure marks the
    // test as failed, but the test goes on after the call.
    static void makeFolder(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }
    static void copyMachO(const QString& fixtureName, const QString& to)
    {
        // QFile::copy neither makes parent folders nor replaces an existing file, so the folder
        // comes first and the target must be new.
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::copy(fixture("macho/" + fixtureName), to)) << to.toStdString();
        QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
    }
};

// One row per outcome. Messages of one step come in the inventory's listing
// order, which the file system chooses among siblings: rows compare as sets,
// and the order of the steps has a test of its own.
TEST_F(BundleStructureCheckTest, FindingsOfEachStep)
{
    // `edit` puts one kind of defect into a sample bundle and `expected` lists the records it must
    // cause. An extra record fails the row as much as a missing one.
    struct Row {
        const char* name;
        std::function<void(const QString& app)> edit;
        QStringList expected;
    };
    const std::vector<Row> rows{
        {"a clean bundle", [](const QString&) {}, {}},
        {"README, a link and .DS_Store beside Contents; a name with blanks trimmed",
         [&](const QString& app) {
             // Four items are added and three are reported, as .DS_Store passes. The third file
             // keeps its blanks on disk and appears in the message as Notes.
             writeFile(fromApp(app, "README"));
             writeFile(fromApp(app, ".DS_Store"));
             writeFile(fromApp(app, " Notes\t"));
             runTool("ln", {"-s", "Contents/Resources", fromApp(app, "Docs")});
         },
         {"error: The item \"Notes\" cannot be in the root of the bundle. " + kDelete + " @5 [checkBundleStructure]",
          "error: The item \"Docs\" cannot be in the root of the bundle. " + kDelete + " @5 [checkBundleStructure]",
          "error: The item \"README\" cannot be in the root of the bundle. " + kDelete + " @5 [checkBundleStructure]"}},
        {"no Contents: nothing more is examined",
         [&](const QString& app) {
             QDir(fromApp(app, "Contents")).removeRecursively();
             // The hidden file would be reported by a later step; its absence from the expected
             // records shows that the check stops at the missing Contents.
             writeFile(fromApp(app, "Stuff/.hidden"));
         },
         {"error: The item \"Stuff\" cannot be in the root of the bundle. " + kDelete + " @5 [checkBundleStructure]",
          "error: Bundle requires a \"Contents\" folder; Please add a \"Contents\" folder to the bundle. This must be "
          "a folder and not a file, symbolic link or alias. @5 [validateFolderItem]"}},
        {"contents in lower case is taken, and its name reported",
         [&](const QString& app) { QDir().rename(fromApp(app, "Contents"), fromApp(app, "contents")); },
         {"error: \"contents\" must be named \"Contents\"; Please rename the folder, paying attention to it's name "
          "case. @5 [validateFolderItem]"}},
        {"no Resources: MacOS is not validated",
         [&](const QString& app) {
             // Both folders are gone but only Resources is reported, since the validation ends at
             // the first folder that is missing.
             QDir(fromApp(app, "Contents/Resources")).removeRecursively();
             QDir(fromApp(app, "Contents/MacOS")).removeRecursively();
         },
         {"error: Bundle requires a \"Resources\" folder; Please add a \"Resources\" folder to the \"Contents\" folder "
          "of the bundle. This must be a folder and not a file, symbolic link or alias. @5 [validateFolderItem]"}},
        {"resources in lower case",
         [&](const QString& app) {
             QDir().rename(fromApp(app, "Contents/Resources"), fromApp(app, "Contents/resources"));
         },
         {"error: \"resources\" must be named \"Resources\"; Please rename the folder, paying attention to it's name "
          "case. @5 [validateFolderItem]"}},
        {"MacOS a link to a real folder",
         [&](const QString& app) {
             // The real folder is renamed and a link put in its place, so opening the path would
             // still lead to a folder. The check has to look at the item itself to refuse it.
             QDir().rename(fromApp(app, "Contents/MacOS"), fromApp(app, "Contents/Code"));
             runTool("ln", {"-s", "Code", fromApp(app, "Contents/MacOS")});
         },
         {"error: Bundle requires a \"MacOS\" folder; Please add a \"MacOS\" folder to the \"Contents\" folder of the "
          "bundle. This must be a folder and not a file, symbolic link or alias. @5 [validateFolderItem]"}},
        {"Resources an alias file of a folder",
         [&](const QString& app) {
             QDir().rename(fromApp(app, "Contents/Resources"), fromApp(app, "Contents/Shared"));
             // The target is the renamed folder, which is still there. A check that followed the
             // alias would find a real folder and have nothing to report.
             ASSERT_TRUE(kxtest::writeAlias(fromApp(app, "Contents/Resources"),
                                                       QFileInfo(fromApp(app, "Contents/Shared")).canonicalFilePath()));
         },
         {"error: Bundle requires a \"Resources\" folder; Please add a \"Resources\" folder to the \"Contents\" folder "
          "of the bundle. This must be a folder and not a file, symbolic link or alias. @5 [validateFolderItem]"}},
        {"hidden items, folders too; .DS_Store and .git… files pass",
         [&](const QString& app) {
             writeFile(fromApp(app, "Contents/Resources/.secret"));
             // Only the folder .cache is reported, not the file inside it, whose own name has no
             // dot.
             writeFile(fromApp(app, "Contents/Resources/.cache/data"));
             writeFile(fromApp(app, "Contents/Resources/.DS_Store"));
             writeFile(fromApp(app, "Contents/Resources/.gitignore"));
         },
         {"error: \"Sample.app/Contents/Resources/.secret\" is a hidden item; " + kHidden + " @1 [checkBundleStructure]",
          "error: \"Sample.app/Contents/Resources/.cache\" is a hidden item; " + kHidden + " @1 [checkBundleStructure]"}},
        {"plain files in MacOS folders, .DS_Store included; code and links pass",
         [&](const QString& app) {
             // A script counts as a plain file despite its #! line, while the Mach-O file
             // second-tool below passes as code.
             writeFile(fromApp(app, "Contents/MacOS/run.sh"), "#!/bin/sh\necho run\n");
             // .DS_Store passes as a hidden item, as the row above shows, but in a MacOS folder it
             // is still a file that isn't code, so this step reports it.
             writeFile(fromApp(app, "Contents/MacOS/.DS_Store"));
             runTool("ln", {"-s", "Sample", fromApp(app, "Contents/MacOS/Sample Link")});
             copyMachO("exe-universal", fromApp(app, "Contents/MacOS/second-tool"));
             // The MacOS folders of nested bundles are examined as well, and the message gives the
             // folder's path from the app downwards.
             writeFile(fromApp(app, "Contents/PlugIns/Widget.appex/Contents/MacOS/notes.txt"));
         },
         {"error: \"run.sh\" should be in the Resources folder, not \"MacOS\". Sample.app/Contents/MacOS/ @4 "
          "[checkBundleStructure]",
          "error: \".DS_Store\" should be in the Resources folder, not \"MacOS\". Sample.app/Contents/MacOS/ @4 "
          "[checkBundleStructure]",
          "error: \"notes.txt\" should be in the Resources folder, not \"MacOS\". "
          "Sample.app/Contents/PlugIns/Widget.appex/Contents/MacOS/ @4 [checkBundleStructure]"}},
        {"items loose in Contents folders, nested ones too; Info.plist and PkgInfo pass",
         [&](const QString& app) {
             // The advice depends on the kind of item: a library goes to Frameworks, a plug-in to
             // Plugins, an app or a bare executable to MacOS or Helpers, and a text file to
             // Resources.
             copyMachO("dylib-universal", fromApp(app, "Contents/libextra.dylib"));
             makeFolder(fromApp(app, "Contents/Filter.PlugIn/Contents"));
             // The two added bundles need identifiers that differ. Without any, both would count
             // as having "" and add a duplicate record, as the row on shared identifiers shows.
             writePlist(fromApp(app, "Contents/Filter.PlugIn/Contents/Info.plist"),
                        "{'CFBundleIdentifier': 'com.example.filter'}");
             makeFolder(fromApp(app, "Contents/Helper.app/Contents"));
             writePlist(fromApp(app, "Contents/Helper.app/Contents/Info.plist"),
                        "{'CFBundleIdentifier': 'com.example.helper'}");
             copyMachO("exe-universal", fromApp(app, "Contents/helper-tool"));
             writeFile(fromApp(app, "Contents/notes.txt"));
             writeFile(fromApp(app, "Contents/PlugIns/Widget.appex/Contents/readme.txt"));
         },
         {"error: \"libextra.dylib\" should not be in the \"Sample.app/Contents/\" folder; Move this item to the "
          "\"Frameworks\" folder. @4 [checkBundleStructure]",
          "error: \"Filter.PlugIn\" should not be in the \"Sample.app/Contents/\" folder; Move this item to the "
          "\"Plugins\" folder. @4 [checkBundleStructure]",
          "error: \"Helper.app\" should not be in the \"Sample.app/Contents/\" folder; Move this item to either the "
          "\"MacOS\" or \"Helpers\" folders. @4 [checkBundleStructure]",
          "error: \"helper-tool\" should not be in the \"Sample.app/Contents/\" folder; Move this item to either the "
          "\"MacOS\" or \"Helpers\" folders. @4 [checkBundleStructure]",
          "error: \"notes.txt\" should not be in the \"Sample.app/Contents/\" folder; Move this item to the "
          "\"Resources\" folder. @4 [checkBundleStructure]",
          "error: \"readme.txt\" should not be in the \"Sample.app/Contents/PlugIns/Widget.appex/Contents/\" folder; "
          "Move this item to the \"Resources\" folder. @4 [checkBundleStructure]"}},
        {"nested bundles sharing an identifier: the main one's (other case), a framework's, none",
         [&](const QString& app) {
             // Identifiers are compared without regard to case, so this one clashes with the main
             // bundle's. The message keeps the nested bundle's spelling.
             makeFolder(fromApp(app, "Contents/Helpers/Twin.app/Contents"));
             writePlist(fromApp(app, "Contents/Helpers/Twin.app/Contents/Info.plist"),
                        "{'CFBundleIdentifier': 'COM.example.SAMPLE'}");
             // Inside Demo.framework, so listed after it: the inner one is met first.
             runTool("cp", {"-a", fromApp(app, "Contents/Frameworks/Demo.framework"), app + "/../Copy.framework"});
             // The copy was made outside the bundle and is moved in afterwards, because copying
             // the framework straight to this place would copy a folder into its own subtree.
             makeFolder(fromApp(app, "Contents/Frameworks/Demo.framework/Versions/A/Frameworks"));
             ASSERT_TRUE(QDir().rename(app + "/../Copy.framework",
                                       fromApp(app, "Contents/Frameworks/Demo.framework/Versions/A/Frameworks/"
                                                    "Copy.framework")));
             // Neither bundle has an Info.plist, so both count as having the identifier "" and
             // clash. Another bundle whose identifier wasn't found would join them with a record
             // of its own, so the flat framework below also shows that its Resources/Info.plist is
             // read.
             makeFolder(fromApp(app, "Contents/PlugIns/One.bundle/Contents/PlugIns/Two.bundle/Contents"));
             // A flat framework whose identifier lies in Resources/Info.plist.
             writePlist(fromApp(app, "Contents/Frameworks/Flat.framework/Resources/Info.plist"),
                        "{'CFBundleIdentifier': 'com.example.flat'}");
         },
         {"error: Duplicate Bundle Identifier \"COM.example.SAMPLE\"; \"Main Bundle\" and "
          "\"Sample.app/Contents/Helpers/Twin.app\" @4 [checkBundleStructure]",
          "error: Duplicate Bundle Identifier \"com.example.demo\"; "
          "\"Sample.app/Contents/Frameworks/Demo.framework/Versions/A/Frameworks/Copy.framework\" and "
          "\"Sample.app/Contents/Frameworks/Demo.framework\" @4 [checkBundleStructure]",
          "error: Duplicate Bundle Identifier \"\"; \"Sample.app/Contents/PlugIns/One.bundle/Contents/PlugIns/Two.bundle\" "
          "and \"Sample.app/Contents/PlugIns/One.bundle\" @4 [checkBundleStructure]"}},
        {"a bundle name that SQL and LIKE would read as syntax",
         [&](const QString& app) {
             // The apostrophe would end a quoted SQL string, % and _ are LIKE wildcards, and the
             // backslash is a usual escape character. tool.sh must still be found under this name,
             // and the record must show the path unchanged.
             writeFile(fromApp(app, "Contents/PlugIns/It's 100%_\\.bundle/Contents/MacOS/tool.sh"));
         },
         {"error: \"tool.sh\" should be in the Resources folder, not \"MacOS\". "
          "Sample.app/Contents/PlugIns/It's 100%_\\.bundle/Contents/MacOS/ @4 [checkBundleStructure]"}},
    };

    kx::system::installPlatformHooks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString app = sampleApp();
        setSource(app);
        // The edit comes after setSource, which is given the intact bundle, and before the check,
        // which has to find the defect by itself.
        row.edit(app);
        check([](CheckedThread& t) { t.checkBundleStructure(); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(sorted(reported()), sorted(row.expected));
    }
}

TEST_F(BundleStructureCheckTest, StepsReportInOrderAndLeaveTheFoldersForLaterRows)
{
    const QString app = sampleApp();
    setSource(app);
    // One defect for each of four steps: the root, hidden items, MacOS and the folder Contents.
    // None of them stops the check, so the four records must come in this order, with the log on
    // the standard folders after the first.
    writeFile(app + "/README");
    writeFile(app + "/Contents/Resources/.secret");
    writeFile(app + "/Contents/MacOS/run.sh");
    writeFile(app + "/Contents/notes.txt");
    check([](CheckedThread& t) { t.checkBundleStructure(); });
    EXPECT_EQ(raised, "");
    const QStringList lines = reported(true);
    const QStringList expected{
        "error: The item \"README\" cannot be in the root of the bundle. " + kDelete + " @5 [checkBundleStructure]",
        "log: Bundle Structure seems okay, Contents, Resources & MacOS folders [checkBundleStructure]",
        "error: \"Sample.app/Contents/Resources/.secret\" is a hidden item; " + kHidden + " @1 [checkBundleStructure]",
        "error: \"run.sh\" should be in the Resources folder, not \"MacOS\". Sample.app/Contents/MacOS/ @4 "
        "[checkBundleStructure]",
        "error: \"notes.txt\" should not be in the \"Sample.app/Contents/\" folder; Move this item to the "
        "\"Resources\" folder. @4 [checkBundleStructure]"};
    // The identifier logs are taken out because sibling bundles come in the order the file system
    // lists them, so their place isn't fixed. They are checked by content instead.
    QStringList withoutIDs;
    for (const QString& line : lines) {
        if (!line.startsWith("log: Bundle ID:"))
            withoutIDs << line;
    }
    EXPECT_EQ(withoutIDs, expected);
    // The nested bundles are logged with their identifiers and kept.
    EXPECT_TRUE(lines.contains("log: Bundle ID: \"com.example.demo\" at Sample.app/Contents/Frameworks/Demo.framework "
                               "[checkBundleStructure]"));
    EXPECT_TRUE(lines.contains("log: Bundle ID: \"com.example.sample.widget\" at "
                               "Sample.app/Contents/PlugIns/Widget.appex [checkBundleStructure]"));
    // The three are the main bundle, Demo.framework and Widget.appex. The lookup in capitals finds
    // the main bundle's entry, so keys are matched without regard to case.
    EXPECT_EQ(thread->bundleIDs.count(), 3);
    EXPECT_EQ(thread->bundleIDs.value("COM.EXAMPLE.SAMPLE").toString(), "Main Bundle");
    EXPECT_EQ(thread->contentsFolder.nativePath(), app + "/Contents");
    EXPECT_EQ(thread->resourcesFolder.nativePath(), app + "/Contents/Resources");
    EXPECT_EQ(thread->macOSFolder.nativePath(), app + "/Contents/MacOS");
}

TEST_F(BundleStructureCheckTest, AMissingFolderLeavesTheLaterFoldersUnset)
{
    const QString app = sampleApp();
    setSource(app);
    // MacOS is the last of the three folders to be validated, so Contents and Resources are
    // already set when the check gives up.
    QDir(app + "/Contents/MacOS").removeRecursively();
    check([](CheckedThread& t) { t.checkBundleStructure(); });
    EXPECT_EQ(thread->contentsFolder.nativePath(), app + "/Contents");
    EXPECT_EQ(thread->resourcesFolder.nativePath(), app + "/Contents/Resources");
    // Compared by name and not by path: the field still carries the name that was looked for,
    // though the folder is gone.
    EXPECT_EQ(thread->macOSFolder.name(), "MacOS");
    EXPECT_FALSE(reported(true).join('\n').contains("seems okay"));
    EXPECT_TRUE(thread->bundleIDs.isNull()) << "the identifiers are not examined";
}

// Sources that are no bundle skip the folder steps; the inventory is still
// examined.
TEST_F(BundleStructureCheckTest, SingleExecutablesAndExecutableFoldersSkipTheFolderSteps)
{
    const QString app = sampleApp();
    // The source is the executable itself. It lies in a bundle, but the bundle around it is not
    // examined.
    setSource(app + "/Contents/MacOS/Sample");
    check([](CheckedThread& t) { t.checkBundleStructure(); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(reported(), QStringList());
    // The success log is looked for as well: its absence shows that the folder steps were skipped
    // and didn't just pass.
    EXPECT_FALSE(reported(true).join('\n').contains("seems okay"));
    EXPECT_TRUE(thread->contentsFolder.isNull());
    EXPECT_TRUE(thread->resourcesFolder.isNull());
    EXPECT_TRUE(thread->macOSFolder.isNull());

    const QString folder = m_sandbox.path("x/Tool Folder");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(fixture("macho/exe-universal"), folder + "/tool"));
    QFile::setPermissions(folder + "/tool", QFile::permissions(folder + "/tool") | QFile::ExeOwner);
    // Of these two files only .settings is expected in the result. README would be an error in the
    // root of a bundle, but that step is skipped for a folder of executables, while the search for
    // hidden items still goes over the inventory.
    writeFile(folder + "/.settings");
    writeFile(folder + "/README");
    setSource(folder);
    // A precondition: if the folder were taken for another type of source, the expectations below
    // would test another case.
    ASSERT_EQ(document->sourceApp->type(), DocumentSourceApplication::executableFolder);
    check([](CheckedThread& t) { t.checkBundleStructure(); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(reported(), QStringList{"error: \"Tool Folder/.settings\" is a hidden item; " + kHidden
                                      + " @1 [checkBundleStructure]"});
    EXPECT_TRUE(thread->contentsFolder.isNull());
}

TEST_F(BundleStructureCheckTest, ABundleGoneSinceTheScanCannotBeLoaded)
{
    const QString app = sampleApp();
    setSource(app);
    check([&](CheckedThread& t) {
        // The inventory is taken first and the bundle removed after it, so the check works from an
        // entry whose bundle is no longer on disk. Removed before the scan, the bundle would not
        // be listed and there would be nothing to load.
        t.assembleHVL();
        QDir(app + "/Contents/PlugIns/Widget.appex").removeRecursively();
        t.checkBundleStructure();
    });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(reported(), QStringList{"error: Unable to load the bundle \"" + app
                                      + "/Contents/PlugIns/Widget.appex\" @4 [checkBundleStructure]"});
}

} // namespace
} // namespace kxtest

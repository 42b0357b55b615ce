// The document's added items placed into the bundle with their overrides and
// help-book keys.
#include "helper/edits/BundleContentsImport.h"

#include "tests/helper/edits/EditTestSupport.h"

#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"

#include <QDirIterator>

#include <sys/stat.h>

namespace {

using kxhelper::edits::importBundleContents;

// Fixture for importing the document's added items into a bundle on disk. A test adds items to the
// document, calls importBundleContents(run) once, then checks three results: the files placed,
// what was gathered in state for later use (custom overrides and extra plist entries), and the log
// and error records. Options on run and the document have to be set before that call.
class BundleContentsImport : public edittest::EditTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because sandbox(), run and document, all used below, are
        // inherited from it.
        edittest::EditTest::SetUp();
        bundle = sandbox().path("Sample.app");
        // This icon name decides where an item marked kApplicationIcon lands, whatever rename the
        // item carries.
        writePlist(bundle + "/Contents/Info.plist", "{'CFBundleIconFile': 'AppIcon.icns'}");
        QDir().mkpath(bundle + "/Contents/Resources");
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
        run.sessionCopyArguments = "--norsrc --noacl --noqtn --noextattr";
        // Tests that leave both channels alone rely on document channel 1 accepting the default
        // item channel 3 of addItem.
        document->setChannel(1);
    }
    QString makeFile(const QString& relative, const QByteArray& content = "data")
    {
        const QString path = sandbox().path("input/" + relative);
        // Missing parent folders are made, so "Tool.plugin/Contents/MacOS/Tool" yields a whole
        // plugin folder. The returned path is still the inner file's, so a test that adds the
        // folder itself builds that path separately.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    void addItem(const QString& path, qint64 destination, quint64 options = 0, const QString& rename = {},
                 quint64 channel = 3)
    {
        auto item = std::make_shared<kxdBundleItem>(nullptr, document->bundleContents());
        item->setPath(path);
        item->setDestination(destination);
        item->setOptions(options);
        item->setRename(rename);
        item->setChannel(channel);
        document->bundleContents()->append(item);
    }
    // The "<missing>" marker keeps a file that can't be opened apart from one that is empty. A
    // folder also reads as "<missing>", since QFile doesn't open folders.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Messages keep the order in which they were recorded, so comparing the whole list also checks
    // the order of the items.
    QStringList errorMessages() const
    {
        QStringList messages;
        for (const QJsonObject& record : errorRecords())
            messages << record["message"].toString();
        return messages;
    }

    QString bundle;
};

// Each item covers one rule for names or overrides. An expected override row reads as path,
// number, entitlements: the plugin gives "1|_mainEntitlements" and the unsigned helper gives "2|"
// with nothing after it.
TEST_F(BundleContentsImport, PlacesItemsWithNamesAndOverrides)
{
    const QString plugin = sandbox().path("input/Tool.plugin");
    makeFile("Tool.plugin/Contents/MacOS/Tool");
    addItem(plugin, kxdBundleItem::PlugIns, kxdBundleItem::kMainEntitlements);
    addItem(makeFile("notes.txt"), kxdBundleItem::Resources, 0, "Read Me.txt");
    // The rename loses to the icon name in the bundle's Info.plist, so new.icns is expected as
    // AppIcon.icns and not as ignored.icns.
    addItem(makeFile("new.icns", "icon"), kxdBundleItem::Resources, kxdBundleItem::kApplicationIcon, "ignored.icns");
    // With both options set, kDoNotSign wins: the row for this item carries no entitlements.
    addItem(makeFile("helper"), kxdBundleItem::Helpers, kxdBundleItem::kMainEntitlements | kxdBundleItem::kDoNotSign);
    // kNoMainEntitlementsOverride cancels kMainEntitlements, so the library is copied but adds no
    // override row.
    addItem(makeFile("lib.dylib"), kxdBundleItem::Frameworks,
            kxdBundleItem::kMainEntitlements | kxdBundleItem::kNoMainEntitlementsOverride);
    importBundleContents(run);

    EXPECT_EQ(read(bundle + "/Contents/PlugIns/Tool.plugin/Contents/MacOS/Tool"), "data");
    EXPECT_EQ(read(bundle + "/Contents/Resources/Read Me.txt"), "data");
    EXPECT_EQ(read(bundle + "/Contents/Resources/AppIcon.icns"), "icon");
    EXPECT_EQ(read(bundle + "/Contents/Helpers/helper"), "data");
    EXPECT_EQ(read(bundle + "/Contents/Frameworks/lib.dylib"), "data");
    EXPECT_EQ(edittest::overrideRows(state.hvCustomOverrides),
              QStringList({"/Contents/PlugIns/Tool.plugin|1|_mainEntitlements", "/Contents/Helpers/helper|2|"}));
    EXPECT_EQ(logged("Copy").first(), "\"Tool.plugin\" -> \"/Contents/PlugIns/Tool.plugin\".");
    EXPECT_EQ(logged("Copy").size(), 5);
    EXPECT_TRUE(errorRecords().isEmpty());
    // Nothing temporary is left beside the items.
    EXPECT_EQ(QDir(bundle + "/Contents/Resources").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"AppIcon.icns", "Read Me.txt"}));
}

// Items that are filtered out are skipped silently, with neither a Copy record nor an error. Under
// document channel 8 the item with channel 1 is left out and the one with channel 2 is placed.
TEST_F(BundleContentsImport, ChannelAndDebugFilters)
{
    document->setChannel(8);
    addItem(makeFile("web-only"), kxdBundleItem::Resources, 0, {}, 1);
    addItem(makeFile("store"), kxdBundleItem::Resources, 0, {}, 2);
    addItem(makeFile("not-debug"), kxdBundleItem::Resources, kxdBundleItem::kLeftOutOfDebugWraps, {}, 3);
    // The third item is left out because of this action together with its kLeftOutOfDebugWraps
    // option.
    run.action = "debug";
    importBundleContents(run);
    EXPECT_EQ(QDir(bundle + "/Contents/Resources").entryList(QDir::Files), QStringList{"store"});
    EXPECT_EQ(logged("Copy").size(), 1);
    EXPECT_TRUE(errorRecords().isEmpty());
}

// ditto merges a folder into one that already exists, so a plain copy over the old framework would
// leave Old/stale beside the new files. The import has to replace the folder as a whole.
TEST_F(BundleContentsImport, ReplacesWithoutMerging)
{
    QDir().mkpath(bundle + "/Contents/Frameworks/Kit.framework/Old");
    // Opening for writing is enough to create an empty file; the temporary QFile closes it at the
    // end of the statement.
    QFile(bundle + "/Contents/Frameworks/Kit.framework/Old/stale").open(QIODevice::WriteOnly);
    makeFile("Kit.framework/Versions/A/Kit");
    addItem(sandbox().path("input/Kit.framework"), kxdBundleItem::Frameworks);
    importBundleContents(run);
    EXPECT_EQ(read(bundle + "/Contents/Frameworks/Kit.framework/Versions/A/Kit"), "data");
    EXPECT_FALSE(QFileInfo::exists(bundle + "/Contents/Frameworks/Kit.framework/Old"));
    // Hidden entries are listed too, so an old framework set aside under another name, even one
    // starting with a dot, would fail here.
    EXPECT_EQ(QDir(bundle + "/Contents/Frameworks").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kit.framework"});
}

// A failed copy must not cost the bundle the item it already had. The override and the help-book
// keys are recorded all the same, as they come from the item and its source rather than from the
// copy.
TEST_F(BundleContentsImport, FailedCopyKeepsTheOldItemAndStillRecords)
{
    sandbox().replaceTool("/usr/bin/ditto", "#!/bin/sh\necho 'ditto: no space' >&2\nexit 1\n");
    QDir().mkpath(bundle + "/Contents/Resources/Sample.help");
    QFile(bundle + "/Contents/Resources/Sample.help/old").open(QIODevice::WriteOnly);
    writePlist(sandbox().path("input/Sample.help/Contents/Info.plist"), "{'CFBundleIdentifier': 'com.example.help'}");
    addItem(sandbox().path("input/Sample.help"), kxdBundleItem::Resources, kxdBundleItem::kDoNotSign);
    importBundleContents(run);

    EXPECT_TRUE(QFileInfo::exists(bundle + "/Contents/Resources/Sample.help/old"));
    ASSERT_EQ(errorRecords().size(), 1);
    // The tool's stderr is passed on unchanged, including the newline that echo adds.
    EXPECT_EQ(errorRecords()[0]["message"].toString(), "Copying \"Sample.help\" into the bundle failed with ditto: no space\n");
    EXPECT_EQ(errorRecords()[0]["type"].toString(), "troubleshooting/issuesModifyingBundle.html");
    EXPECT_EQ(errorRecords()[0]["filePath"].toString(), sandbox().path("input/Sample.help"));
    // This one override comes from kDoNotSign, although nothing was copied.
    EXPECT_EQ(state.hvCustomOverrides.size(), 1);
    ASSERT_TRUE(state.additionalPlistEntries);
    EXPECT_EQ(state.additionalPlistEntries->value("CFBundleHelpBookName").toString(), "com.example.help");
    EXPECT_EQ(QDir(bundle + "/Contents/Resources").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Sample.help"});
}

TEST_F(BundleContentsImport, HardLinksInDebugRuns)
{
    run.action = "debug";
    const QString source = makeFile("linked");
    addItem(source, kxdBundleItem::MacOS, kxdBundleItem::kHardLinkWhenDebugging);
    // The "input" folder already holds "linked", so that file should end up with a third name
    // inside the renamed folder.
    addItem(sandbox().path("input"), kxdBundleItem::Resources, kxdBundleItem::kHardLinkWhenDebugging, "folder");
    importBundleContents(run);
    struct stat original {}, placed {};
    ASSERT_EQ(stat(QFile::encodeName(source).constData(), &original), 0);
    ASSERT_EQ(stat(QFile::encodeName(bundle + "/Contents/MacOS/linked").constData(), &placed), 0);
    // Equal inode numbers show one file under two names; a copy would have an inode of its own.
    EXPECT_EQ(original.st_ino, placed.st_ino);
    // The left side is the source's name and the right side the path in the bundle, so a rename
    // shows only on the right.
    EXPECT_EQ(logged("hardlinked"), (QStringList{"\"linked\" -> \"/Contents/MacOS/linked\".",
                                                 "\"input\" -> \"/Contents/Resources/folder\"."}));
    // A folder is made anew with its files hard-linked, as the file manager does.
    EXPECT_TRUE(errorRecords().isEmpty());
    struct stat inside {};
    ASSERT_EQ(stat(QFile::encodeName(bundle + "/Contents/Resources/folder/linked").constData(), &inside), 0);
    EXPECT_EQ(inside.st_ino, original.st_ino);
    EXPECT_TRUE(logged("Copy").isEmpty());
}

// Four reasons for refusing an item: a source that doesn't exist, a path inside the package that
// climbs out, a rename that climbs out, and an icon name containing a slash. Each gives one error,
// and the run goes on to the next item.
TEST_F(BundleContentsImport, UnusableItemsAreReported)
{
    addItem(sandbox().path("input/missing"), kxdBundleItem::Resources);
    addItem("../escape", kxdBundleItem::Resources, kxdBundleItem::kInsidePackage);
    addItem(makeFile("a"), kxdBundleItem::Resources, kxdBundleItem::kMainEntitlements, "../../outside");
    writePlist(bundle + "/Contents/Info.plist", "{'CFBundleIconFile': 'a/b.icns'}");
    // The bundle object is made again after the plist is rewritten, so the test doesn't depend on
    // whether the first one had already read the old icon name.
    run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
    addItem(makeFile("b.icns"), kxdBundleItem::Resources, kxdBundleItem::kApplicationIcon);
    importBundleContents(run);
    // The icon name 'a/b.icns' is reported as "a/b", without its extension.
    EXPECT_EQ(errorMessages(), QStringList({"Can't add file, doesn't exist " + sandbox().path("input/missing"),
                                            "Can't add file, invalid path ../escape",
                                            "Can't add file, invalid name ../../outside",
                                            "Can't add file, invalid name a/b"}));
    // The message quotes the refused name, while filePath points to the source, so the user can
    // tell which item is meant.
    EXPECT_EQ(errorRecords()[2]["filePath"].toString(), sandbox().path("input/a"));
    // The third item asks for main entitlements, yet a refused item leaves no override, unlike one
    // whose copy fails.
    EXPECT_TRUE(state.hvCustomOverrides.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("outside")));
    EXPECT_TRUE(QDir(bundle + "/Contents/Resources").isEmpty());
}

// Each readable help book overwrites the keys of the one before. Second.HELP also shows that the
// extension is matched without regard to case, and Broken.help that an unreadable book reports an
// error and leaves the keys as they were.
TEST_F(BundleContentsImport, HelpBooksSetTheKeysOfTheLastOne)
{
    writePlist(sandbox().path("input/First.help/Contents/Info.plist"), "{'CFBundleIdentifier': 'com.example.first'}");
    writePlist(sandbox().path("input/Second.HELP/Contents/Info.plist"), "{'CFBundleName': 'no identifier'}");
    QDir().mkpath(sandbox().path("input/Broken.help"));
    addItem(sandbox().path("input/First.help"), kxdBundleItem::Resources);
    addItem(sandbox().path("input/Second.HELP"), kxdBundleItem::Resources);
    addItem(sandbox().path("input/Broken.help"), kxdBundleItem::Resources);
    importBundleContents(run);
    ASSERT_TRUE(state.additionalPlistEntries);
    EXPECT_EQ(state.additionalPlistEntries->value("CFBundleHelpBookFolder").toString(), "Second.HELP");
    // Second.HELP has no identifier, so the name key is dropped. Keeping "com.example.first" would
    // pair one book's folder with another book's name.
    EXPECT_FALSE(state.additionalPlistEntries->hasKey("CFBundleHelpBookName"));
    EXPECT_EQ(logged("plist updated"), QStringList({"\"CFBundleHelpBookFolder\" -> \"First.help\".",
                                                    "\"CFBundleHelpBookName\"   -> \"com.example.first\".",
                                                    "\"CFBundleHelpBookFolder\" -> \"Second.HELP\".",
                                                    "\"CFBundleHelpBookName\"   -> \"\"."}));
    EXPECT_EQ(errorMessages(),
              QStringList{"Failed to read help \"Info.plist\" with error: \"Couldn't find Contents folder\"."});
}

// A destination folder of the bundle that is a link to a folder outside it:
// the item is not placed there, nothing it would replace there is moved or
// removed, the refusal is the run's error, and the outside stays as it was.
TEST_F(BundleContentsImport, AnItemIsNotPlacedThroughALinkLeadingOut)
{
    // The cases share one bundle, document and run, so the loop below resets whatever an earlier
    // case left behind.
    struct Case {
        const char* placing;
        QString folder; // beneath Contents, linked out
        qint64 destination;
        quint64 options;
        bool debug;
    };
    const QList<Case> cases = {
        {"a new file, copied", "Resources", kxdBundleItem::Resources, 0, false},
        {"a folder in place of one there, copied", "Frameworks", kxdBundleItem::Frameworks, 0, false},
        {"a file, hard-linked in a debug run", "MacOS", kxdBundleItem::MacOS, kxdBundleItem::kHardLinkWhenDebugging, true},
    };
    // Takes a snapshot of a folder as sorted lines of relative path and content in hex. An added,
    // removed or rewritten file changes the list; a folder shows the hex of "<missing>". Sorting
    // is needed because QDirIterator promises no order.
    const auto tree = [](const QString& root) {
        QStringList entries;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            entries << path.mid(root.size()) + " " + read(path).toHex();
        }
        entries.sort();
        return entries;
    };
    // The content differs from the "outside" written below, so overwriting the outer file would
    // show in the snapshot.
    const QString item = makeFile("Kit.framework/Versions/A/Kit", "new");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placing);
        const QString outside = sandbox().path(QStringLiteral("Outside%1").arg(++index));
        QDir().mkpath(outside + "/Kit.framework/Versions/A");
        QFile old(outside + "/Kit.framework/Versions/A/Kit");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("outside");
        old.close();
        const QString linked = bundle + "/Contents/" + c.folder;
        // QFile::link doesn't replace an existing name, so the place must be clear first. SetUp
        // makes only Resources; for the other folders there is nothing to remove and the results
        // are ignored.
        QDir(linked).removeRecursively();
        QFile::remove(linked);
        ASSERT_TRUE(QFile::link(outside, linked));
        const QStringList before = tree(outside);
        // Items and records of the previous case are dropped, so the single error expected below
        // belongs to this case.
        while (document->bundleContents()->count() > 0)
            document->bundleContents()->remove(*document->bundleContents()->item(0));
        records.clear();
        // The framework case adds the whole folder, whose name already exists outside. The others
        // add just the file Kit, which is new there.
        addItem(c.folder == "Frameworks" ? sandbox().path("input/Kit.framework") : item, c.destination, c.options);
        run.action = c.debug ? "debug" : "";
        importBundleContents(run);

        EXPECT_EQ(tree(outside), before) << "what the link leads to is unchanged";
        const QStringList messages = errorMessages();
        EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages.join('\n').contains("Contents/" + c.folder + " leads out of the folder, to " + outside))
            << messages.join('\n').toStdString();
        // The link itself must survive too, rather than being swapped for a real folder.
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
    }
}

} // namespace

// Required items of the bundle: present as what they must be, named in the
// letter case the bundle needs, looked up in the run's inventory.
#include "tests/app/document/preflight/CheckFixture.h"

namespace kxtest {
namespace {

// Puts items through validateFolderItem on a checking thread and compares its answer and its
// posted messages with what is expected. Each test builds the sample application, makes it the
// source and then calls through check(). Answer and messages are judged separately, since an item
// can pass and still draw a message. Records left by an earlier call are cleared first, so that
// posted() holds the latest call's lines alone.
class ValidateFolderItemTest : public CheckTest {};

TEST_F(ValidateFolderItemTest, ReportsMissingWrongAndMisnamedItems)
{
    const QString app = sampleApp();
    const QString contents = app + "/Contents/";
    // A link standing for a folder, a file where a folder belongs, a folder
    // where a file belongs, and a folder named in the wrong case.
    QDir().rename(contents + "MacOS", contents + "macos");
    // The rename above frees the name for this link. Its relative target resolves inside Contents,
    // and both names fit there only on a file system that tells case apart.
    QFile::link("macos", contents + "MacOS");
    writeFile(contents + "Frameworks/Resources");
    QDir().mkpath(contents + "Helpers/Info.plist");
    setSource(app);

    const QString stop = " @5 [validateFolderItem]";
    struct Case {
        QString item;
        bool isFolder;
        QString expectedName;
        // Silences the message, not the verdict: the first two cases ask for the same absent
        // folder and both answer false, but the second posts nothing.
        bool reportMissing;
        // Named in the message as the folder to add the item to, whatever the item's own path:
        // Contents/Frameworks/Resources is reported against "Contents". Empty means the bundle
        // itself.
        QString location;
        // False for an absent item or one of the wrong kind; a name in the wrong case posts an
        // error yet still answers true.
        bool answer;
        QStringList posted;
    };
    const QList<Case> cases{
        {"", true, "Contents", true, "", false,
         {"error: Bundle requires a \"Contents\" folder; Please add a \"Contents\" folder to the bundle. This must be a "
          "folder and not a file, symbolic link or alias." + stop}},
        {"", true, "Contents", false, "", false, {}},
        {"Contents", true, "Contents", true, "", true, {}},
        {"Contents/MacOS", true, "MacOS", true, "Contents", false,
         {"error: Bundle requires a \"MacOS\" folder; Please add a \"MacOS\" folder to the \"Contents\" folder of the "
          "bundle. This must be a folder and not a file, symbolic link or alias." + stop}},
        {"Contents/Frameworks/Resources", true, "Resources", true, "Contents", false,
         {"error: Bundle requires a \"Resources\" folder; Please add a \"Resources\" folder to the \"Contents\" folder "
          "of the bundle. This must be a folder and not a file, symbolic link or alias." + stop}},
        {"Contents/Helpers/Info.plist", false, "Info.plist", true, "Contents", false,
         {"error: Bundle requires a \"Info.plist\" Property List; Please add a \"Info.plist\" Property List to the "
          "\"Contents\" folder of the bundle. This must be a Property List and not a folder, symbolic link or alias."
          + stop}},
        {"Contents/macos/Gone", false, "Gone", true, "Contents/MacOS", false,
         {"error: Bundle requires a \"Gone\" Unix Executable File; Please add a \"Gone\" Unix Executable File to the "
          "\"Contents/MacOS\" folder of the bundle. This must be a Unix Executable File and not a folder, symbolic "
          "link or alias." + stop}},
        {"Contents/macos", true, "MacOS", true, "Contents", true,
         {"error: \"macos\" must be named \"MacOS\"; Please rename the folder, paying attention to it's name case."
          + stop}},
        {"Contents/macos/Sample", false, "sample", true, "Contents/MacOS", true,
         {"error: \"Sample\" must be named \"sample\"; Please rename the Unix Executable File, paying attention to "
          "it's name case." + stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString() + " as " + c.expectedName.toStdString());
        records.clear();
        // Starts as the opposite of the expected answer, so a call that never runs cannot pass.
        bool answer = !c.answer;
        // An empty path has to become a default item: app + "/" would name the bundle folder,
        // which exists.
        const kx::FileItem item = c.item.isEmpty() ? kx::FileItem() : kx::FileItem(app + "/" + c.item);
        check([&](CheckedThread& t) {
            answer = t.validateFolderItem(item, c.isFolder, c.expectedName, c.reportMissing, c.location);
        });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(posted(), c.posted);
    }
}

TEST_F(ValidateFolderItemTest, AnItemTheInventoryLacksPassesWithACaution)
{
    const QString app = sampleApp();
    setSource(app);
    check([](CheckedThread& t) { t.assembleHVL(); });
    // Drops whatever gathering the inventory posted, so the caution below can only come from the
    // validation.
    records.clear();
    // Made after the inventory was gathered.
    QDir().mkpath(app + "/Contents/Late");
    bool answer = false;
    check([&](CheckedThread& t) {
        answer = t.validateFolderItem(kx::FileItem(app + "/Contents/Late"), true, "Late", true, "Contents");
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(posted(), QStringList{"error: Unable to validate \"Late\"'s name as we can't find the database record. "
                                    "@4 [validateFolderItem]"});
}

TEST_F(ValidateFolderItemTest, PathsBeyondAsciiMatchTheirRowsWhateverTheCase)
{
    // SQLite folds ASCII only: with the framework's folding on one side the
    // "Ü" of the path would never match its row.
    const QString app = sampleApp("Über.app");
    setSource(app);
    bool answer = false;
    check([&](CheckedThread& t) {
        answer = t.validateFolderItem(kx::FileItem(app + "/Contents"), true, "Contents", true, "");
    });
    EXPECT_TRUE(answer);
    // The answer alone proves little here: a path without a row also passes, as the test above
    // shows, but with a caution. The empty list shows the row was found.
    EXPECT_EQ(posted(), QStringList());
    ASSERT_TRUE(thread->hvl);
    EXPECT_EQ(thread->hvl->displayPath("Contents/MacOS/", "Sample"), "Über.app/Contents/MacOS/Sample");
    // With no folder and no name the bundle's name stands alone, without a trailing slash.
    EXPECT_EQ(thread->hvl->displayPath("", ""), "Über.app");
}

} // namespace
} // namespace kxtest

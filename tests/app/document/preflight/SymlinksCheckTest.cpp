// The row "symLinks" on sample bundles with links made by ln -s: the
// framework's own links pass with a log line, the others are reported by the
// first rule that fits.
#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/bridge/FileManager.h"

#include <algorithm>

namespace kxtest {
namespace {

// The tests compare whole lines, so this text has to match the checker's wording letter for
// letter, spelling included.
const QString kAbsolute = "This will cause problems when running on other machines or if the app is moved, replace the "
                          "link with one using a realtive path.";
// Messages name a link from the bundle's own folder on, not by its place in the sandbox. The
// closing slash lets a link's name be appended directly.
const QString kFramework = "Sample.app/Contents/Frameworks/Demo.framework/";

// A test edits a fresh sample bundle, hands it over with setSource, runs the checker through check
// and then compares what reported() keeps. The edits come before setSource, unless a test needs
// the bundle to change between listing and checking.
class SymlinksCheckTest : public CheckTest {
protected:
    void TearDown() override
    {
        // The reader is a static hook and would outlive the test that set it, answering for the
        // links of later tests.
        Foundation::FileManager::setLinkReaderForTesting({});
        CheckTest::TearDown();
    }
    // Keeps the lines whose closing tag names checkSymlinks, so that records of other steps, such
    // as assembleHVL, cannot upset a comparison. The order of posting is kept, which
    // LinksComeInFolderOrder relies on.
    QStringList reported() const
    {
        QStringList lines;
        for (const QString& line : posted(true)) {
            if (line.endsWith("[checkSymlinks]"))
                lines << line;
        }
        return lines;
    }
    // Works on its own copy of the list. Duplicates stay, so a link reported twice still fails the
    // comparison.
    static QStringList sorted(QStringList lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The target is stored as plain text and need not exist. A relative one counts from the folder
    // that holds the link, not from the test's working folder.
    static void link(const QString& target, const QString& path) { runTool("ln", {"-s", target, path}); }
    // The three links of the sample's versioned framework, which pass.
    static QStringList frameworkLinks()
    {
        // The tick marks an accepted link, and the target is printed as stored. Demo passes
        // through a second link on its way: Versions/Current/Demo leads to Versions/A/Demo.
        return {"log: \u2713 \"" + kFramework + "Demo\" -> \"Versions/Current/Demo\" [checkSymlinks]",
                "log: \u2713 \"" + kFramework + "Resources\" -> \"Versions/Current/Resources\" [checkSymlinks]",
                "log: \u2713 \"" + kFramework + "Versions/Current\" -> \"A\" [checkSymlinks]"};
    }
};

// One row per rule. Links of one folder come in the listing's order, which
// the file system chooses: rows compare as sets (the folder order has a test
// of its own).
TEST_F(SymlinksCheckTest, EachRuleOnItsLink)
{
    // The expected lines are a function too, because some hold paths that can be resolved only
    // once edit has created the files.
    struct Row {
        const char* name;
        std::function<void(const QString& app)> edit;
        std::function<QStringList(const QString& app)> expected;
    };
    const QString resources = "Sample.app/Contents/Resources/";
    const QString some = m_sandbox.path("Library/Frameworks/Some.framework");
    const QString bin = m_sandbox.path("bin");
    const std::vector<Row> rows{
        {"the framework's links resolve inside the bundle", [](const QString&) {},
         [](const QString&) { return frameworkLinks(); }},
        {"no links at all: nothing said",
         [](const QString& app) { QDir(app + "/Contents/Frameworks").removeRecursively(); },
         [](const QString&) { return QStringList(); }},
        // Victims in the scratch folder, outside the bundle: one missing, one there.
        {"an absolute target, missing or not",
         [&](const QString& app) {
             // A failed ASSERT_TRUE returns from this lambda only, so the row would still go on to
             // its check.
             ASSERT_TRUE(QDir().mkpath(m_sandbox.path("bin")));
             link(some, app + "/Contents/Resources/Some");
             link(bin, app + "/Contents/Resources/Bin");
         },
         [&](const QString&) {
             // Each absolute link gives two lines, a log line without the tick and then the error.
             // The missing target gets the same error as the existing one, not the one for
             // dangling links.
             return frameworkLinks() + QStringList{
                 "log: \"" + resources + "Some\" -> \"" + some + "\" [checkSymlinks]",
                 "error: \"" + resources + "Some\" uses an absolute path to link to \"" + some + "\"; " + kAbsolute
                     + " @5 [checkSymlinks]",
                 "log: \"" + resources + "Bin\" -> \"" + bin + "\" [checkSymlinks]",
                 "error: \"" + resources + "Bin\" uses an absolute path to link to \"" + bin + "\"; " + kAbsolute
                     + " @5 [checkSymlinks]"};
         }},
        {"climbing out of the bundle names the resolved path",
         [](const QString& app) {
             // From Contents/Resources the three steps up lead to Contents, to Sample.app and to
             // the folder holding the bundle, which is where this file is written.
             writeFile(app + "/../outside.txt");
             link("../../../outside.txt", app + "/Contents/Resources/Out");
         },
         [&](const QString& app) {
             // canonicalFilePath removes the ".." and follows links, as the reported path does. It
             // returns an empty string for a file that does not exist.
             const QString outside = QFileInfo(app + "/../outside.txt").canonicalFilePath();
             return frameworkLinks() + QStringList{"error: \"" + resources + "Out\" -> \"" + outside
                                                   + "\", which is outside of the application bundle. @5 "
                                                     "[checkSymlinks]"};
         }},
        {"a dangling target stays unresolved",
         [](const QString& app) { link("../Nowhere/missing.txt", app + "/Contents/Resources/Missing Link"); },
         [&](const QString&) {
             // Seen from Contents/Resources the target is Contents/Nowhere/missing.txt, which lies
             // inside the bundle, so only its absence is wrong. The message repeats the stored
             // text.
             return frameworkLinks() + QStringList{"error: \"" + resources
                                                   + "Missing Link\" -> \"../Nowhere/missing.txt\"; Which fails to "
                                                     "validate with the OS. @5 [checkSymlinks]"};
         }},
        {"a double quote in the target and the link's name",
         [](const QString& app) { link("Read Me \"first\".txt", app + "/Contents/Resources/\"Quoted\""); },
         [&](const QString&) {
             // Quotes within names are printed unescaped, which is why the link's name ends in two
             // of them.
             return frameworkLinks() + QStringList{"log: \u2713 \"" + resources
                                                   + "\"Quoted\"\" -> \"Read Me \"first\".txt\" [checkSymlinks]"};
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a whole bundle again: the second removes Contents/Frameworks, and the
        // third expects the framework's links.
        const QString app = sampleApp();
        row.edit(app);
        setSource(app);
        check([](CheckedThread& t) { t.checkSymlinks(); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(sorted(reported()), sorted(row.expected(app)));
    }
}

TEST_F(SymlinksCheckTest, ALinkRemovedAfterTheScanCannotBeRead)
{
    const QString app = sampleApp();
    link("Sample.icns", app + "/Contents/Resources/Gone");
    setSource(app);
    // The link has to be in the inventory before it goes. Removed ahead of assembleHVL, it would
    // not be listed and nothing would be reported. QFile::remove deletes the link itself, not
    // Sample.icns.
    check([&](CheckedThread& t) {
        t.assembleHVL();
        QFile::remove(app + "/Contents/Resources/Gone");
        t.checkSymlinks();
    });
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(reported().contains("error: Unable to validate the Symlink \"Sample.app/Contents/Resources/Gone\". "
                                    "The file \u201CGone\u201D couldn\u2019t be opened because there is no such file. "
                                    "@5 [checkSymlinks]"))
        << reported().join('\n').toStdString();
}

// Links cannot hold an empty text here; the platform's can.
TEST_F(SymlinksCheckTest, ABlankTargetIsACaution)
{
    const QString app = sampleApp();
    // A real link with a good target, so that the listing finds it; only the reading of its text
    // is replaced.
    link("Sample.icns", app + "/Contents/Resources/Blank");
    // An optional holding an empty string says that the link was read and is blank. nullopt leaves
    // the link to the normal reading, which is how the framework's links keep their real targets.
    Foundation::FileManager::setLinkReaderForTesting([](const QString& path) -> std::optional<QString> {
        if (path.endsWith("/Blank"))
            return QString();
        return std::nullopt;
    });
    setSource(app);
    check([](CheckedThread& t) { t.checkSymlinks(); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(sorted(reported()),
              sorted(frameworkLinks() + QStringList{"error: \"Sample.app/Contents/Resources/Blank\" is blank, this may "
                                                    "cause problems code signing; Please remove Symbolic Link or update "
                                                    "it. @4 [checkSymlinks]"}));
}

// An inventory listed through a linked folder holds the paths as opened,
// while links resolve to real paths: those inside the bundle still count as
// inside. (The document's source answers its real path, so the inventory is
// listed here by hand.)
TEST_F(SymlinksCheckTest, AnApplicationListedThroughALinkedFolder)
{
    // The returned path is not used: the bundle is reached through "via", a link to the sandbox
    // folder "x" that holds it.
    sampleApp();
    const QString linked = m_sandbox.path("via");
    link(m_sandbox.path("x"), linked);
    setSource(linked + "/Sample.app");
    check([&](CheckedThread& t) {
        t.assembleHVL();
        auto inventory = std::make_shared<halvaneLight>();
        // Set before read, because the next lines use the inventory at once and it must be
        // complete by then.
        inventory->setMode(kx::Shell::Mode::Synchronous);
        inventory->read(kx::FileItem(linked + "/Sample.app"), QString());
        // Assigned after assembleHVL and right before the check, so that the inventory listed by
        // hand is the one examined.
        t.hvl = inventory;
        t.checkSymlinks();
    });
    EXPECT_EQ(raised, "");
    // Guards the point of the test: had the inventory turned to the real path, the comparison
    // below would pass without a linked folder being involved.
    ASSERT_EQ(thread->hvl->bundle().nativePath(), linked + "/Sample.app");
    EXPECT_EQ(sorted(reported()), sorted(frameworkLinks()));
}

TEST_F(SymlinksCheckTest, LinksComeInFolderOrder)
{
    const QString app = sampleApp();
    // A victim in the scratch folder, outside the bundle.
    const QString tmp = m_sandbox.path("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    // Made in the reverse of the expected order, so that the order of creation cannot produce the
    // right result.
    link(tmp, app + "/Contents/Resources/Tmp");
    link(tmp, app + "/Contents/MacOS/Tmp");
    setSource(app);
    check([](CheckedThread& t) { t.checkSymlinks(); });
    QStringList errors;
    for (const QString& line : reported()) {
        // Cuts each error at its first semicolon, which drops the advice and leaves link and
        // target.
        if (line.startsWith("error:"))
            errors << line.section(';', 0, 0);
    }
    EXPECT_EQ(errors, (QStringList{
                          "error: \"Sample.app/Contents/MacOS/Tmp\" uses an absolute path to link to \"" + tmp + "\"",
                          "error: \"Sample.app/Contents/Resources/Tmp\" uses an absolute path to link to \"" + tmp + "\"",
                      }));
    const QStringList lines = reported();
    // Contents/Frameworks comes before Contents/MacOS, also across the two kinds of log line.
    EXPECT_LT(lines.indexOf("log: \u2713 \"" + kFramework + "Versions/Current\" -> \"A\" [checkSymlinks]"),
              lines.indexOf("log: \"Sample.app/Contents/MacOS/Tmp\" -> \"" + tmp + "\" [checkSymlinks]"));
}

} // namespace
} // namespace kxtest

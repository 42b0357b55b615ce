// The bundle inventory on real trees: find and the toolbox's file list the
// sample application with universal binaries made by llvm-lipo and llvm-ar
// and items that a signed bundle must not hold; rows are read back with SQL
// (and a dump with the sqlite3 tool). Then the queue and its events, the
// annotations, and a check run's gathering of the inventory on its thread.
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/BundleListing.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include "tests/support/Fixtures.h"
#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QtTest/QTest>

#include <functional>
#include <unistd.h>

namespace kxtest {
namespace {

// One row of the files table as the tests read it. The defaults of -1 stand for "no such row":
// rowAt hands back a default Row, so a check that id is at least 0 tells a found row from a
// missing one.
struct Row {
    qint64 id = -1;
    QString actualPath;
    QString parentPath;
    QString name;
    qint64 itemType = -1;
    qint64 bundleID = -1;
    QString info;
    qint64 depth = -1;
    qint64 attribs = -1;
};

// The default condition "1" is true for each row, so a call without a condition reads the whole
// table. Ordering by id gives the rows in the order they were stored, which callers use when they
// take first() or last(). An empty list also comes back when there is no database or the statement
// fails.
QList<Row> rowsOf(halvaneLight& hvl, const QString& where = QStringLiteral("1"), const QList<kx::Variant>& values = {})
{
    QList<Row> rows;
    if (!hvl.database())
        return rows;
    auto set = hvl.database()->select(
        "SELECT id, actualPath, parentPath, name, itemType, bundleID, info, depth, attribs FROM files WHERE " + where
            + " ORDER BY id",
        values);
    if (!set)
        return rows;
    for (; !set->atEnd(); set->moveNext())
        rows.append({set->columnAt(0).toInt64(), set->columnAt(1).toString(), set->columnAt(2).toString(),
                     set->columnAt(3).toString(), set->columnAt(4).toInt64(), set->columnAt(5).toInt64(),
                     set->columnAt(6).toString(), set->columnAt(7).toInt64(), set->columnAt(8).toInt64()});
    return rows;
}

// The one row at parentPath + name; an id of -1 when there is none or more.
Row rowAt(halvaneLight& hvl, const QString& relativePath)
{
    // "Contents/MacOS/Sample" has its last slash at 14, so the parent is "Contents/MacOS/" with
    // its slash and the name "Sample". Without a slash the index is -1: left(0) gives an empty
    // parent and mid(0) the whole name, which is how "Contents" is found. The empty path finds the
    // root row in the same way.
    const qsizetype slash = relativePath.lastIndexOf('/');
    const QList<Row> rows =
        rowsOf(hvl, "parentPath = ? AND name = ?", {relativePath.left(slash + 1), relativePath.mid(slash + 1)});
    return rows.size() == 1 ? rows.first() : Row();
}

// Each annotation becomes "id path key=value", in id order, so a test compares ids, targets and
// values in one list. The database is used unchecked, so a read must have completed first. For the
// root row the path is empty, which leaves two spaces between the id and the key.
QStringList metaOf(halvaneLight& hvl)
{
    QStringList out;
    auto set = hvl.database()->select(
        "SELECT meta.id, files.parentPath || files.name, key, value FROM meta JOIN files ON files.id = meta.fileID "
        "ORDER BY meta.id");
    for (; set && !set->atEnd(); set->moveNext())
        out << QString("%1 %2 %3=%4").arg(set->columnAt(0).toString(), set->columnAt(1).toString(),
                                           set->columnAt(2).toString(), set->columnAt(3).toString());
    return out;
}

// Waits by running the event loop, since an asynchronous listing delivers its results there; a
// plain sleep would hold them back. The limit counts nominal steps of 5 ms. The predicate runs at
// least twice, once in the loop and once for the result, so one with side effects must bear being
// called again after it came true.
bool waitFor(const std::function<bool()>& done, int milliseconds = 30000)
{
    for (int waited = 0; !done() && waited < milliseconds; waited += 5)
        QTest::qWait(5);
    return done();
}

// Makes the folders above the file too, so callers can name a deep path in an empty tree. The
// helper returns void because the ASSERT macros can only be used in such a function; a failure
// there leaves the helper and marks the test as failed.
void writeFile(const QString& path, const QByteArray& bytes = "text\n")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Fails the test when the program does not end within a minute or ends with a code other than 0,
// and quotes its error output in the latter case. The folder matters for tools that are given
// relative names; without one the program runs in the test's own working directory.
void runTool(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// Items at and below `root` as find -H lists them (links not followed).
int findCount(const QString& root)
{
    QProcess find;
    find.start("find", {"-H", root, "-print0"});
    find.waitForFinished(60000);
    // Counts the NUL that -print0 writes after each item rather than lines, because a name may
    // itself hold a line break, as "line\nbreak.txt" does.
    return int(find.readAllStandardOutput().count('\0'));
}

// Fixture for the inventory tests. The handlers that inventory() attaches write to `events`, which
// readAll() waits on and the tests compare, so the order of started and completed is checked along
// with the rows.
class InventoryTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The tests compare texts such as "Mach-O Executable" and "Language Pack" word for word,
        // so the language is fixed before anything is listed.
        kx::LocalizedText::setCurrentLanguage("en");
    }

    QString sampleApp()
    {
        const QString app = m_sandbox.path("x/Sample.app");
        QDir().mkpath(m_sandbox.path("x"));
        makeSampleApp(app);
        return app;
    }

    // A universal static library, from two objects clang compiled.
    void makeUniversalLibrary(const QString& output)
    {
        const QString work = m_sandbox.path("lib-work");
        QDir().mkpath(work);
        writeFile(work + "/demo.c", "int kxDemo(void) { return 1; }\n");
        // One object and one archive for each architecture, since lipo joins inputs only when
        // their architectures differ. Compiling with -c stops before linking, so no Apple
        // libraries are needed for the two targets.
        for (const QString arch : {"x86_64", "arm64"}) {
            runTool("clang", {"-c", "-target", arch + "-apple-macos11", "demo.c", "-o", arch + ".o"}, work);
            runTool("llvm-ar-14", {"rcs", "--format=darwin", "lib-" + arch + ".a", arch + ".o"}, work);
        }
        QDir().mkpath(QFileInfo(output).path());
        // This step runs without a working folder, so its inputs and output are full paths, while
        // the compiler and ar above are given names relative to lib-work.
        runTool("llvm-lipo-14", {"-create", work + "/lib-x86_64.a", work + "/lib-arm64.a", "-output", output});
    }

    // The sample application with the items a signed bundle must not hold,
    // names the listing could misread, and bundles inside bundles.
    QString hostileApp()
    {
        const QString app = sampleApp();
        const QString resources = app + "/Contents/Resources/";
        // "a" and "a:b.txt" go together: file separates the name from its description with a
        // colon, so cutting a line at the first colon would take the second file for the first
        // one.
        writeFile(resources + "a");
        writeFile(resources + "a:b.txt");
        writeFile(resources + "line\nbreak.txt");
        writeFile(resources + ".DS_Store");
        writeFile(resources + ".DS_STORE");
        writeFile(resources + ".gitignore");
        QDir().mkpath(resources + ".git/objects");
        // The name ends in a carriage return, and the file holds no bytes, so file describes it as
        // "empty". A listing that trims white space from its lines would lose the last character
        // of the name.
        writeFile(resources + "Icon\r", QByteArray());
        // The 12 characters are the start of a PEF header and the 116 zeros fill the file up to
        // 128 bytes; file needs them to describe it as a PowerPC PEF executable.
        writeFile(resources + "Old Plugin", QByteArray("Joy!peffpwpc") + QByteArray(116, '\0'));
        // The target is relative to Contents/Resources and so would lie in Contents/Nowhere, which
        // is not made here. The link stays broken and is described differently from the working
        // link Versions/Current.
        QFile::link("../Nowhere/missing.txt", resources + "Missing Link");
        // The name ends just like the suffix file adds for a slice of a universal binary. The item
        // is a real file, so it must keep a row of its own under its full name and not fold into a
        // "Tool" that does not exist.
        QFile::copy(fixture("macho/exe-arm64-macos11.0"), resources + "Tool (for architecture ppc)");
        QDir().mkpath(app + "/Contents/_CodeSignature");
        writeFile(app + "/Contents/_CodeSignature/CodeResources", "<plist/>\n");
        makeUniversalLibrary(app + "/Contents/Frameworks/libDemo.a");
        // Agent.app holds an executable and a framework of its own, which gives bundles two levels
        // deep. Agent.appx beside it shares the first nine letters of the name, so a prefix test
        // without the closing slash would hand its items to Agent.app.
        const QString agent = app + "/Contents/Library/LoginItems/Agent.app/Contents/";
        writeFile(agent + "Info.plist", "<plist/>\n");
        QDir().mkpath(agent + "MacOS");
        QFile::copy(app + "/Contents/MacOS/Sample", agent + "MacOS/Agent");
        writeFile(agent + "Frameworks/Inner.framework/Versions/A/Resources/Info.plist", "<plist/>\n");
        writeFile(app + "/Contents/Library/LoginItems/Agent.appx/Contents/Info.plist", "<plist/>\n");
        return app;
    }

    // Makes an inventory whose start and completion are recorded in `events`; the number after
    // "completed" is the exit status at that moment. The handlers hold `this`, so the inventory
    // must not outlive the fixture; each test keeps it in a local variable.
    std::unique_ptr<halvaneLight> inventory(kx::Shell::Mode mode = kx::Shell::Mode::Asynchronous)
    {
        auto hvl = std::make_unique<halvaneLight>();
        hvl->setMode(mode);
        hvl->startedRead.attach([this](halvaneLight&) { events << "started"; });
        hvl->completedRead.attach([this](halvaneLight& done) {
            events << QString("completed %1").arg(int(done.exitStatus()));
        });
        return hvl;
    }

    // Queues the reads in turn and waits for the completion that covers them all. The wait looks
    // for "completed 1" anywhere in `events`, so a test that calls this a second time has to clear
    // the list first, or the wait ends at once on the old entry.
    void readAll(halvaneLight& hvl, const QList<QPair<QString, QString>>& reads)
    {
        for (const auto& [path, prefix] : reads)
            hvl.read(kx::FileItem(path), prefix);
        ASSERT_TRUE(waitFor([&] { return events.contains("completed 1"); })) << events.join(", ").toStdString();
    }

    QStringList events;
};

TEST_F(InventoryTest, ListsEveryItemOfTheBundleAsATypedRow)
{
    const QString app = hostileApp();
    auto hvl = inventory();
    readAll(*hvl, {{app, {}}});
    const QString P = "Contents/Resources/";

    // One row per listed item: universal binaries fold into their first line,
    // while the universal static library keeps its two architecture lines.
    const QList<Row> rows = rowsOf(*hvl);
    // The library is one item for find but gets three rows: the line for the whole file and one
    // for each of its two architectures. That makes two rows more than find has items.
    EXPECT_EQ(rows.size(), findCount(app) + 2);
    EXPECT_EQ(hvl->itemCount(), rows.size());
    EXPECT_EQ(events, (QStringList{"started", "completed 1"}));
    EXPECT_EQ(hvl->commandText(), "find -H " + kx::FileItem::shellEscaped(app) + " -print0 | xargs -0 file -h");

    // find names its starting point before what lies below it, so the root has the lowest id.
    const Row root = rows.first();
    EXPECT_EQ(root.actualPath, app);
    EXPECT_EQ(root.name, "");
    EXPECT_EQ(root.parentPath, "");
    // The root is stored as a plain directory with an empty name although it is an application;
    // the applications below it get type 1. So items that lie in no inner bundle carry bundleID 0.
    EXPECT_EQ(root.itemType, 0);
    EXPECT_EQ(root.info, "directory");
    EXPECT_EQ(root.depth, 0);
    EXPECT_EQ(rowAt(*hvl, "Contents").parentPath, "");

    struct Expected {
        QString path;
        qint64 itemType;
        QString info;
        qint64 attribs;
        qint64 depth;
    };
    // Depth is the number of path components: "Contents/MacOS/Sample" is 3. Attribs of 16 is
    // expected on _CodeSignature, both spellings of .DS_Store, .gitignore, the Icon file, the PEF
    // plug-in and the broken link, while the .git folder and the working link expect 0.
    const QList<Expected> table{
        {"Contents/MacOS/Sample", 4, "Mach-O Executable", 0, 3},
        {"Contents/Frameworks/Demo.framework", 1, "Framework", 0, 3},
        {"Contents/Frameworks/Demo.framework/Versions/A/Demo", 4, "Mach-O Executable", 0, 6},
        {"Contents/Frameworks/Demo.framework/Versions/Current", 7, "Symbolic Link", 0, 5},
        {"Contents/Frameworks/libDemo.a", 8, "Mach-O universal binary with 2 architectures: [x86_64:current ar archive] "
                                             "[arm64:current ar archive]", 0, 3},
        {"Contents/Frameworks/libDemo.a (for architecture x86_64)", 8, "current ar archive", 0, 3},
        {"Contents/PlugIns/Widget.appex", 1, "App Extension", 0, 3},
        {"Contents/Helpers/sample-tool", 4, "Mach-O Executable", 0, 3},
        {"Contents/_CodeSignature", 0, "directory", 16, 2},
        {P + "en.lproj", 2, "Language Pack", 0, 3},
        {P + "a", 8, "ASCII text", 0, 3},
        {P + "a:b.txt", 8, "ASCII text", 0, 3},
        {P + "line\nbreak.txt", 8, "ASCII text", 0, 3},
        {P + ".DS_Store", 8, "ASCII text", 16, 3},
        {P + ".DS_STORE", 8, "ASCII text", 16, 3},
        {P + ".gitignore", 8, "ASCII text", 16, 3},
        {P + ".git", 0, "directory", 0, 3},
        {P + "Icon\r", 8, "empty", 16, 3},
        {P + "Old Plugin", 8, "header for PowerPC PEF executable", 16, 3},
        {P + "Missing Link", 7, "broken symbolic link to ../Nowhere/missing.txt", 16, 3},
        {P + "Tool (for architecture ppc)", 4, "Mach-O Executable", 0, 3},
        {"Contents/Library/LoginItems/Agent.app", 1, "Application", 0, 4},
        {"Contents/Library/LoginItems/Agent.appx", 0, "directory", 0, 4},
        {"Contents/Library/LoginItems/Agent.app/Contents/MacOS/Agent", 4, "Mach-O Executable", 0, 7},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.path.toStdString());
        const Row row = rowAt(*hvl, e.path);
        // Stops at a missing row, because the checks below would otherwise compare the defaults of
        // an empty Row and bury the real failure.
        ASSERT_GE(row.id, 0);
        EXPECT_EQ(row.itemType, e.itemType);
        EXPECT_EQ(row.info, e.info);
        EXPECT_EQ(row.attribs, e.attribs);
        EXPECT_EQ(row.depth, e.depth);
        EXPECT_EQ(row.actualPath, app + "/" + e.path);
    }

    // Each row belongs to its innermost bundle; a sibling whose name merely
    // begins the same does not.
    const qint64 agent = rowAt(*hvl, "Contents/Library/LoginItems/Agent.app").id;
    const qint64 inner = rowAt(*hvl, "Contents/Library/LoginItems/Agent.app/Contents/Frameworks/Inner.framework").id;
    EXPECT_EQ(rowAt(*hvl, "Contents/Library/LoginItems/Agent.app/Contents/MacOS/Agent").bundleID, agent);
    // A bundle's own row belongs to the bundle around it, not to itself: Inner.framework carries
    // the id of Agent.app, and what lies inside Inner.framework carries the id of Inner.framework.
    EXPECT_EQ(rowAt(*hvl, "Contents/Library/LoginItems/Agent.app/Contents/Frameworks/Inner.framework").bundleID, agent);
    EXPECT_EQ(rowAt(*hvl, "Contents/Library/LoginItems/Agent.app/Contents/Frameworks/Inner.framework/Versions/A/"
                          "Resources/Info.plist")
                  .bundleID,
              inner);
    EXPECT_EQ(rowAt(*hvl, "Contents/Library/LoginItems/Agent.appx/Contents/Info.plist").bundleID, 0);
    EXPECT_EQ(rowAt(*hvl, "Contents/Info.plist").bundleID, 0);
    EXPECT_EQ(rowAt(*hvl, "Contents/Library/LoginItems/Agent.app").bundleID, 0);
}

// More names than xargs hands one run by default (128 KiB), once with a
// large environment that leaves the children less room: file still describes
// every item once, and neither xargs nor the kernel has a word to say.
TEST_F(InventoryTest, AListingOfManyItemsDescribesEachOnceWhateverTheEnvironment)
{
    const QString folder = m_sandbox.path("many/Many.app/Contents/Resources");
    QDir().mkpath(folder);
    const QString original = m_sandbox.path("many/original.txt");
    writeFile(original);
    // Each name is 44 characters long, so 3000 of them come to 132000 bytes, already more than the
    // 131072 of 128 KiB before the folder's path is added to each. One run of file therefore
    // cannot take them all.
    const int files = 3000;
    for (int i = 0; i < files; ++i) {
        const QString name = folder + QString("/a resource with a rather long name %1.txt").arg(i, 5, 10, QChar('0'));
        // Hard links: the items cost directory entries only.
        ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()), 0);
    }
    const QString app = m_sandbox.path("many/Many.app");
    // Many.app, Contents and Resources count as well, so find sees 3003 items. The original file
    // lies beside the application and is not among them.
    const int items = findCount(app);
    ASSERT_GT(items, files);

    // No one string may pass 128 KiB, so the large environment is 12 of them.
    for (const int padding : {0, 12}) {
        SCOPED_TRACE(padding);
        for (int i = 0; i < padding; ++i)
            qputenv(QByteArray("KX_TEST_PADDING_") + QByteArray::number(i), QByteArray(120 * 1024, 'x'));
        BundleListing listing;
        listing.setMode(kx::Shell::Mode::Asynchronous);
        bool done = false;
        QObject::connect(&listing, &BundleListing::completed, [&done] { done = true; });
        ASSERT_TRUE(listing.start(app));
        ASSERT_TRUE(waitFor([&] { return done; }));
        // The padding goes as soon as the listing has ended, so that it does not reach the
        // programs that later tests start.
        for (int i = 0; i < padding; ++i)
            qunsetenv(QByteArray("KX_TEST_PADDING_") + QByteArray::number(i));

        EXPECT_EQ(listing.exitCode(), 0);
        EXPECT_EQ(listing.errorOutput(), "");
        EXPECT_EQ(listing.paths().size(), items);
        // Counting lines is enough here because none of these names holds a line break.
        const QStringList lines = listing.output().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), items);
        EXPECT_EQ(lines.filter(": ASCII text").size(), files);
        // The line count alone would still match if one item were described twice and another not
        // at all; the set shrinks in that case, because each line starts with its own path.
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), items) << "an item described twice";
    }
}

TEST_F(InventoryTest, ASingleExecutableIsOneRowWhateverItsArchitectures)
{
    const QString app = sampleApp();
    // The executable has several architectures and file gives a line for each, yet one row must
    // remain; the property list is the plain case with a single line. As the root of its read,
    // either file is stored with an empty name.
    for (const QString file : {"/Contents/MacOS/Sample", "/Contents/Info.plist"}) {
        SCOPED_TRACE(file.toStdString());
        // The events of the round before would satisfy the wait in readAll at once.
        events.clear();
        auto hvl = inventory();
        readAll(*hvl, {{app + file, {}}});
        const QList<Row> rows = rowsOf(*hvl);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, "");
        EXPECT_EQ(rows[0].actualPath, app + file);
        EXPECT_EQ(rows[0].itemType, file.endsWith("Sample") ? 4 : 8);
        if (file.endsWith("Sample")) {
            EXPECT_EQ(rows[0].info, "Mach-O Executable");
        }
    }
}

TEST_F(InventoryTest, WaitingReadsJoinTheDatabaseBelowTheirFolderAndCompleteOnce)
{
    const QString app = sampleApp();
    // An addition whose name holds a LIKE wildcard: its bundle must not claim
    // the rows of a bundle that differs in that one character.
    QDir().mkpath(app + "/Contents/Helpers/AxB.app/Contents/MacOS");
    writeFile(app + "/Contents/Helpers/AxB.app/Contents/Info.plist", "<plist/>\n");
    writeFile(m_sandbox.path("add/A_B.app/Contents/Info.plist"), "<plist/>\n");
    writeFile(m_sandbox.path("add/notes.txt"));

    auto hvl = inventory();
    hvl->read(kx::FileItem(app), {});
    // The database appears only when a listing is processed, so it is still null directly after
    // read().
    EXPECT_EQ(hvl->database(), nullptr);
    // The prefix is the folder the item is stored below, with its closing slash. A_B.app becomes
    // "Contents/Helpers/A_B.app" in the inventory, while actualPath goes on naming the place on
    // disk it was read from.
    hvl->read(kx::FileItem(m_sandbox.path("add/A_B.app")), "Contents/Helpers/");
    hvl->read(kx::FileItem(m_sandbox.path("add/notes.txt")), "Contents/Resources/");
    // The first read is already being listed, so just the two that came after it wait.
    EXPECT_EQ(hvl->itemsToRead().size(), 2);
    EXPECT_EQ(hvl->exitStatus(), halvaneLight::working);
    EXPECT_EQ(events, QStringList{"started"}) << "never inside the call, never for a waiting read";
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"started", "completed 1"}));
    EXPECT_TRUE(hvl->itemsToRead().isEmpty());

    const QList<Row> rows = rowsOf(*hvl);
    // Ids start at 0 and run on without gaps over all three reads, so a row's id equals its place
    // in the list. The check after the reset below relies on this.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, i);
    const Row added = rowAt(*hvl, "Contents/Helpers/A_B.app");
    EXPECT_EQ(added.itemType, 1);
    EXPECT_EQ(added.actualPath, m_sandbox.path("add/A_B.app"));
    EXPECT_EQ(rowAt(*hvl, "Contents/Helpers/A_B.app/Contents/Info.plist").bundleID, added.id);
    const Row other = rowAt(*hvl, "Contents/Helpers/AxB.app");
    // The application was listed first, so AxB.app has the lower id. If the underscore of A_B.app
    // worked as a wildcard, the later bundle would also match the folder of AxB.app and take its
    // rows.
    EXPECT_LT(other.id, added.id);
    EXPECT_EQ(rowAt(*hvl, "Contents/Helpers/AxB.app/Contents/Info.plist").bundleID, other.id);
    EXPECT_EQ(rowAt(*hvl, "Contents/Resources/notes.txt").actualPath, m_sandbox.path("add/notes.txt"));

    // A later read adds to the same database; ids go on growing after a reset.
    const qint64 before = rows.size();
    events.clear();
    hvl->reset();
    EXPECT_EQ(hvl->database(), nullptr);
    readAll(*hvl, {{m_sandbox.path("add"), {}}});
    // The first inventory used the ids 0 to before - 1, so the new one begins at `before` although
    // its table is empty at that point.
    EXPECT_EQ(rowsOf(*hvl).first().id, before);
    EXPECT_EQ(rowsOf(*hvl).size(), findCount(m_sandbox.path("add")));
}

// Each row's bundle is the one of the highest id whose path and "/" begin
// the row's folder, letters compared as LIKE compares them: the oracle is
// that statement run bundle by bundle over a copy of the rows. Here bundles
// are listed after rows they hold as well: two plug-ins whose names differ
// only in letter case (whichever the folder lists second also holds the
// first one's items), and a waiting read that adds a bundle where the
// application has one of the same name.
TEST_F(InventoryTest, EachRowBelongsToTheBundleALikeOfItsFolderFinds)
{
    const QString app = sampleApp();
    writeFile(app + "/Contents/PlugIns/Tool.bundle/Contents/Info.plist", "<plist/>\n");
    writeFile(app + "/Contents/PlugIns/tool.bundle/Contents/Resources/notes.txt");
    writeFile(app + "/Contents/Helpers/Extra.app/Contents/MacOS/readme.txt");
    writeFile(m_sandbox.path("add/Extra.app/Contents/Info.plist"), "<plist/>\n");

    auto hvl = inventory();
    hvl->read(kx::FileItem(app), {});
    hvl->read(kx::FileItem(m_sandbox.path("add/Extra.app")), "Contents/Helpers/");
    ASSERT_TRUE(waitFor([&] { return events.contains("completed 1"); }));

    // The statement runs on a dump opened as a separate database in memory, so clearing and
    // setting bundleID there leaves the inventory's own rows as they were.
    const QString dump = m_sandbox.path("oracle.sqlite");
    ASSERT_TRUE(hvl->dumpToFile(kx::FileItem(dump)));
    kx::SQLiteDatabase oracle;
    QFile dumped(dump);
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(oracle.openFromBytes(dumped.readAll()));
    ASSERT_TRUE(oracle.execute("UPDATE files SET bundleID = 0"));
    // Bundles are taken from the highest id down, and the update below touches only rows whose
    // bundleID is still 0. So the first match stands, and it is the one with the highest id.
    auto bundles = oracle.select("SELECT id, parentPath || name FROM files WHERE itemType = 1 ORDER BY id DESC");
    ASSERT_TRUE(bundles);
    for (; !bundles->atEnd(); bundles->moveNext()) {
        QString pattern;
        // Escapes the characters that mean something to LIKE, so "A_B" becomes "A\_B" and matches
        // an underscore only. The backslash has to be escaped too, since the statement names it as
        // the escape character.
        for (const QChar c : bundles->columnAt(1).toString()) {
            if (c == '\\' || c == '%' || c == '_')
                pattern += '\\';
            pattern += c;
        }
        // A stored parent path ends in a slash and "%" also matches nothing, so items directly
        // inside the bundle match. The bundle's own row does not, as its parent path stops one
        // folder earlier.
        ASSERT_TRUE(oracle.execute("UPDATE files SET bundleID = ? WHERE bundleID = 0 AND parentPath LIKE ? ESCAPE '\\'",
                                   {bundles->columnAt(0), pattern + "/%"}));
    }
    QStringList expected;
    auto set = oracle.select("SELECT parentPath || name, bundleID FROM files ORDER BY id");
    for (; set && !set->atEnd(); set->moveNext())
        expected << set->columnAt(0).toString() + " " + set->columnAt(1).toString();
    QStringList actual;
    for (const Row& row : rowsOf(*hvl))
        actual << row.parentPath + row.name + " " + QString::number(row.bundleID);
    EXPECT_EQ(actual, expected);

    // The cases that mend rows stored before their bundle was listed.
    const Row upper = rowAt(*hvl, "Contents/PlugIns/Tool.bundle");
    const Row lower = rowAt(*hvl, "Contents/PlugIns/tool.bundle");
    ASSERT_EQ(upper.itemType, 1);
    ASSERT_EQ(lower.itemType, 1);
    // LIKE ignores the case of ASCII letters, so each of the two bundles matches the items of
    // both. Whichever was listed later has the higher id and gets them all, whatever order the
    // folder gave.
    const qint64 later = std::max(upper.id, lower.id);
    EXPECT_EQ(rowAt(*hvl, "Contents/PlugIns/Tool.bundle/Contents/Info.plist").bundleID, later);
    EXPECT_EQ(rowAt(*hvl, "Contents/PlugIns/tool.bundle/Contents/Resources/notes.txt").bundleID, later);
    // Two rows share this path, one from the application and one from the waiting read. rowAt
    // would answer with an id of -1 here, so the rows are read as a list.
    const QList<Row> extras = rowsOf(*hvl, "parentPath = 'Contents/Helpers/' AND name = 'Extra.app'");
    ASSERT_EQ(extras.size(), 2);
    // The file came with the application's own Extra.app, yet it belongs to the row added later,
    // because the rule goes by the path in the inventory and the highest id, not by the place on
    // disk.
    EXPECT_EQ(rowAt(*hvl, "Contents/Helpers/Extra.app/Contents/MacOS/readme.txt").bundleID, extras.last().id);
}

TEST_F(InventoryTest, AFirstReadAfterAResetStopsTheListingOfTheOldBundle)
{
    const QString app = sampleApp();
    writeFile(m_sandbox.path("other/Other.app/Contents/Info.plist"), "<plist/>\n");
    auto hvl = inventory();
    hvl->read(kx::FileItem(app), {});
    // This read still waits when the reset comes; the folder does not even exist in this test.
    hvl->read(kx::FileItem(m_sandbox.path("add")), "Contents/");
    hvl->reset();
    hvl->read(kx::FileItem(m_sandbox.path("other/Other.app")), {});
    EXPECT_TRUE(hvl->itemsToRead().isEmpty()) << "the old bundle's waiting reads go with it";
    ASSERT_TRUE(waitFor([&] { return events.contains("completed 1"); }));
    // Time for a late result of the stopped listing to arrive. If it were still processed, it
    // would show as a further event or as rows of the sample application.
    QTest::qWait(200);
    // A single "started" is expected although two first reads were made, because the second takes
    // over while the first is still under way.
    EXPECT_EQ(events, (QStringList{"started", "completed 1"}));
    QStringList paths;
    for (const Row& row : rowsOf(*hvl))
        paths << row.parentPath + row.name;
    EXPECT_EQ(paths, (QStringList{"", "Contents", "Contents/Info.plist"}));
    EXPECT_EQ(hvl->rootPath(), m_sandbox.path("other/Other.app") + "/");
}

TEST_F(InventoryTest, ATerminatedInventoryProcessesNothingMore)
{
    const QString app = sampleApp();
    auto hvl = inventory();
    hvl->read(kx::FileItem(app), {});
    // Waits behind the first read, so that the test can see what terminate() does to the queue.
    hvl->read(kx::FileItem(app + "/Contents/Info.plist"), {});
    hvl->terminate();
    EXPECT_TRUE(hvl->isTerminated());
    // No completion is raised after terminate(), so the test waits for the listing itself to end
    // and then gives the event loop a little longer to show that nothing follows.
    ASSERT_TRUE(waitFor([&] { return !hvl->isRunning(); }));
    QTest::qWait(100);
    EXPECT_EQ(events, QStringList{"started"});
    EXPECT_EQ(hvl->database(), nullptr);
    EXPECT_EQ(hvl->itemsToRead().size(), 1) << "the queue stays";

    // The reset empties the inventory but does not take back the termination: the next read starts
    // a listing and raises "started", but its result is not processed, so there is no database and
    // no completion.
    hvl->reset();
    hvl->read(kx::FileItem(app), {});
    EXPECT_TRUE(hvl->isRunning()) << "a later read still lists";
    ASSERT_TRUE(waitFor([&] { return !hvl->isRunning(); }));
    QTest::qWait(100);
    EXPECT_EQ(events, (QStringList{"started", "started"}));
    EXPECT_EQ(hvl->database(), nullptr);
}

TEST_F(InventoryTest, ARowTheDatabaseRefusesEndsTheReadWithItsError)
{
    const QString app = sampleApp();
    // Synchronous, so what the listing raises reaches the caller of read().
    auto hvl = inventory(kx::Shell::Mode::Synchronous);
    hvl->read(kx::FileItem(app + "/Contents/Info.plist"), {});
    // In synchronous mode the whole listing runs inside read(), so both events are there without
    // any waiting.
    ASSERT_EQ(events, (QStringList{"started", "completed 1"}));
    EXPECT_EQ(hvl->itemCount(), 1);
    // Taking the table away makes the next row fail. The read that follows comes without a reset,
    // so it adds to this same database and meets the missing table.
    ASSERT_TRUE(hvl->database()->execute("DROP TABLE files"));
    EXPECT_EQ(hvl->itemCount(), -1);
    try {
        hvl->read(kx::FileItem(app + "/Contents/PkgInfo"), {});
        ADD_FAILURE() << "no exception";
    } catch (const kx::DatabaseException& error) {
        EXPECT_TRUE(error.message().startsWith("The bundle inventory could not be made: no such table: files"))
            << error.message().toStdString();
    }

    QString failure;
    // With a handler attached the failure goes to it and read() returns normally; without one, as
    // above, it is raised as an exception. The handler gets the bare database message, the
    // exception puts a sentence in front of it.
    hvl->failedRead.attach([&](halvaneLight&, const QString& message) { failure = message; });
    events.clear();
    hvl->read(kx::FileItem(app + "/Contents/PkgInfo"), {});
    EXPECT_TRUE(failure.startsWith("no such table: files")) << failure.toStdString();
    EXPECT_EQ(events, QStringList{"started"}) << "no completion after a failure";
    // A failed read does not reach the completed state, so the status stays at working.
    EXPECT_EQ(hvl->exitStatus(), halvaneLight::working);
}

TEST_F(InventoryTest, TheDumpIsADatabaseTheSqliteToolReads)
{
    const QString app = sampleApp();
    auto hvl = inventory();
    readAll(*hvl, {{app, {}}});
    hvl->addMetaToPath("Contents/MacOS/Sample", false, {{"k", "v"}});
    const QString dump = m_sandbox.path("dump.sqlite");
    ASSERT_TRUE(hvl->dumpToFile(kx::FileItem(dump)));
    QProcess sqlite;
    // The tool prints each result on a line of its own: the row count, then the annotation, then
    // the single item of Contents/MacOS.
    sqlite.start("sqlite3", {dump, "SELECT count(*) FROM files; SELECT key || '=' || value FROM meta; "
                                   "SELECT name FROM files WHERE parentPath = 'Contents/MacOS/';"});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()),
              QString("%1\nk=v\nSample\n").arg(hvl->itemCount()));
    // The dump does not create missing folders, and it reports the failure through its result
    // instead of an exception.
    EXPECT_FALSE(hvl->dumpToFile(kx::FileItem(m_sandbox.path("no/such/folder/dump.sqlite"))));
    hvl->reset();
    EXPECT_FALSE(hvl->dumpToFile(kx::FileItem(dump))) << "no database";
}

TEST_F(InventoryTest, AnnotationsFindItemsOnDiskOrInTheBundle)
{
    const QString app = sampleApp();
    const QString frameworks = app + "/Contents/Frameworks/";
    // Three names that a careless lookup gets wrong: one that begins like Demo.framework, one with
    // both kinds of quotes, and one whose underscore would match Demo.framework as a LIKE
    // wildcard.
    writeFile(frameworks + "Demo.framework2/x.txt");
    writeFile(frameworks + "Qu\"o'te.framework/x.txt");
    writeFile(frameworks + "D_mo.framework/x.txt");
    auto hvl = inventory();
    // Annotations refer to rows, so before the first completed read there is nothing to attach
    // them to and the call raises.
    EXPECT_THROW(hvl->addMetaToPath("Contents", false, {}), kx::NilObjectException);
    readAll(*hvl, {{app, {}}});
    EXPECT_THROW(hvl->addMetaToFile(kx::FileItem(), false, {}), kx::NilObjectException);

    const QString F = "Contents/Frameworks/";
    // An item that is not in the inventory gets no annotation and uses up no id: the next
    // annotation below is number 1.
    hvl->addMetaToFile(kx::FileItem(frameworks + "Nothing"), true, {{"a", 1}});
    hvl->addMetaToFile(kx::FileItem(frameworks + "Demo.framework"), false, {{"k", true}, {"n", 2}});
    hvl->addMetaToFile(kx::FileItem(frameworks + "D_mo.framework"), true, {{"w", "x"}});
    // A slash before and after the path is accepted and does not change which item is meant.
    hvl->addMetaToPath("/" + F + "Qu\"o'te.framework/", true, {{"q", "1"}});
    hvl->addMetaToPath("Contents", false, {{"root", "c"}});
    // Each pair of key and value is a row with its own id, and true is stored as the text "True".
    // A recursive call marks the item first and then what lies below it, as ids 3 and 4 show.
    EXPECT_EQ(metaOf(*hvl), (QStringList{"1 " + F + "Demo.framework k=True", "2 " + F + "Demo.framework n=2",
                                          "3 " + F + "D_mo.framework w=x", "4 " + F + "D_mo.framework/x.txt w=x",
                                          "5 " + F + "Qu\"o'te.framework q=1",
                                          "6 " + F + "Qu\"o'te.framework/x.txt q=1", "7 Contents root=c"}));

    // Recursive: every row below, at any depth, and not the sibling whose
    // name begins the same.
    hvl->addMetaToPath("Contents/Frameworks/Demo.framework", true, {{"dncs", true}});
    auto marked = hvl->database()->select("SELECT count(*) FROM meta WHERE key = 'dncs'");
    auto below = hvl->database()->select("SELECT count(*) FROM files WHERE parentPath LIKE "
                                         "'Contents/Frameworks/Demo.framework/%' OR (parentPath = "
                                         "'Contents/Frameworks/' AND name = 'Demo.framework')");
    EXPECT_EQ(marked->columnAt(0).toInt64(), below->columnAt(0).toInt64());
    // Both counts would also agree at 0, so this makes sure that the recursive call marked a real
    // tree.
    EXPECT_GT(marked->columnAt(0).toInt64(), 8);
    EXPECT_EQ(hvl->database()->select("SELECT count(*) FROM meta m JOIN files f ON f.id = m.fileID WHERE "
                                      "f.parentPath LIKE '%framework2%'")->columnAt(0).toInt64(),
              0);

    // A refused insert costs its id; the counter survives a reset.
    const qint64 counter = hvl->metaIndex();
    ASSERT_TRUE(hvl->database()->execute("DROP TABLE meta"));
    // Two pairs are refused because the table is gone, and the counter still moves on by two.
    hvl->addMetaToPath("Contents", false, {{"a", "b"}, {"c", "d"}});
    EXPECT_EQ(hvl->metaIndex(), counter + 2);
    events.clear();
    hvl->reset();
    readAll(*hvl, {{app + "/Contents/PkgInfo", {}}});
    hvl->addMetaToPath("", false, {{"after", "reset"}});
    // Two ids went to the refused inserts, so the next one is counter + 3. The item is the root of
    // a single file read, whose path is empty, hence the two spaces.
    EXPECT_EQ(metaOf(*hvl), QStringList{QString::number(counter + 3) + "  after=reset"});
}

// ---- the gathering of a check run ----

class GatheringTest : public InventoryTest {
protected:
    std::shared_ptr<kx4CheckingThread> thread = std::make_shared<kx4CheckingThread>();
    std::shared_ptr<kestrixDocument> document = kestrixDocument::create();
    QStringList posts;
    QString raised;

    void SetUp() override
    {
        InventoryTest::SetUp();
        // The program's start-up: the Foundation class table the document's
        // values need, and the workspace that tells the source's kind.
        Foundation::init();
        AppKit::consoleInit();
        listen();
    }

    // A new thread for the next run, its posts recorded.
    void renew()
    {
        thread = std::make_shared<kx4CheckingThread>();
        posts.clear();
        listen();
        thread->scriptEditor({nullptr, {}, nullptr, {}, document});
    }

    void listen()
    {
        // The thread object is also the context of the connection, so the connection goes when
        // renew() replaces the thread.
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate, thread.get(), [this](const kx::Dictionary& d) {
            QString text;
            // A post is recorded as in "error: message @5 [assembleHVL]": its kind, its text, the
            // level if it has one, and the last part of the function's name after the final dot.
            // With both keys present, the error replaces the log text.
            for (const QString key : {"log", "error"}) {
                if (d.hasKey(key))
                    text = key + ": " + d.value(key).toString();
            }
            if (d.hasKey("errorLevel"))
                text += " @" + d.value("errorLevel").toString();
            EXPECT_GE(d.value("time").toDouble(), 0.0);
            posts << text + " [" + d.value("function").toString().section('.', -1) + "]";
        });
    }

    // Links the document again after the source is set, so that the thread works on the new state.
    // A path that gives no source application fails the test with the reason returned.
    void setSource(const QString& path)
    {
        QString error;
        document->sourceApp = TWSourceApplication::createWithPath(path, error);
        ASSERT_TRUE(document->sourceApp) << error.toStdString();
        thread->scriptEditor({nullptr, {}, nullptr, {}, document});
    }

    void add(const QString& path, quint64 channel, qint64 destination, quint64 options = 0)
    {
        auto item = std::make_shared<kxdBundleItem>();
        item->setPath(path);
        item->setChannel(channel);
        item->setDestination(destination);
        item->setOptions(options);
        document->bundleContents()->append(item);
        // The run reads a copy made when it is linked to its window.
        thread->scriptEditor({nullptr, {}, nullptr, {}, document});
    }

    // Runs the gathering (twice, as two checks would) on the thread.
    void gather()
    {
        thread->setRun([this](kx::Thread&) {
            try {
                thread->assembleHVL();
                thread->assembleHVL();
            } catch (const kx::RuntimeException& error) {
                // Written on the worker thread and read by the test only after that thread has
                // ended, which is why gather() waits for isRunning() to turn false before it
                // returns.
                raised = error.className() + ": " + error.message();
            }
        });
        ASSERT_TRUE(static_cast<kx::Thread&>(*thread).start());
        ASSERT_TRUE(waitFor([&] { return !thread->isRunning(); }));
        // Lets posts that are still queued in the event loop arrive before the test compares them.
        QTest::qWait(20);
    }
    // The same outside a run, on this thread, as a check run by itself does.
    void gatherHere()
    {
        try {
            thread->assembleHVL();
            thread->assembleHVL();
        } catch (const kx::RuntimeException& error) {
            raised = error.className() + ": " + error.message();
        }
        QTest::qWait(20);
    }
};

TEST_F(GatheringTest, AdditionsOfTheChannelJoinTheInventoryBelowTheirBundleFolder)
{
    const QString app = sampleApp();
    writeFile(m_sandbox.path("add/Extra.framework/Versions/A/Extra"));
    writeFile(m_sandbox.path("add/Store.txt"));
    writeFile(m_sandbox.path("add/plain.txt"));
    setSource(app);
    struct Case {
        quint64 channel;
        QStringList listed;   // additions in the inventory
        QStringList marked;   // rows with the do-not-sign annotation
    };
    const QStringList framework{"Contents/Frameworks/Extra.framework", "Contents/Frameworks/Extra.framework/Versions",
                                "Contents/Frameworks/Extra.framework/Versions/A",
                                "Contents/Frameworks/Extra.framework/Versions/A/Extra"};
    // An item's channel is a set of bits. Channel 1 takes the items with bit 1, so Extra.framework
    // (3) and plain.txt (1); channel 8 takes those with bit 2, so Extra.framework (3) and
    // Store.txt (2). The marks follow the do-not-sign option, which plain.txt does not have.
    const QList<Case> cases{
        {1, {"Contents/Frameworks/Extra.framework", "Contents/Resources/plain.txt"}, framework},
        {8, {"Contents/Frameworks/Extra.framework", "Contents/MacOS/Store.txt"},
         framework + QStringList{"Contents/MacOS/Store.txt"}},
    };
    add(m_sandbox.path("add/Extra.framework"), 3, kxdBundleItem::Frameworks, kxdBundleItem::kDoNotSign);
    add(m_sandbox.path("add/Store.txt"), 2, kxdBundleItem::MacOS, kxdBundleItem::kDoNotSign);
    add(m_sandbox.path("add/plain.txt"), 1, kxdBundleItem::Resources);
    // This file was never written, and the next addition names a destination that does not exist.
    // Each is expected to post an error and be left out while the gathering goes on with the rest.
    add(m_sandbox.path("add/gone.txt"), 3, kxdBundleItem::Helpers);
    add(m_sandbox.path("add/plain.txt"), 3, 9);
    for (const Case& c : cases) for (const bool inRun : {true, false}) {
        SCOPED_TRACE(QString("channel %1, %2").arg(c.channel).arg(inRun ? "in a run" : "by itself").toStdString());
        // The channel is set before renew() links the document to the new thread, so the run sees
        // it.
        document->setChannel(c.channel);
        renew();
        inRun ? gather() : gatherHere();
        EXPECT_EQ(raised, "");
        ASSERT_TRUE(thread->hvl);
        halvaneLight& hvl = *thread->hvl;
        for (const QString& path : c.listed) {
            const Row row = rowAt(hvl, path);
            EXPECT_GE(row.id, 0) << path.toStdString();
            EXPECT_TRUE(row.actualPath.startsWith(m_sandbox.path("add/"))) << row.actualPath.toStdString();
        }
        // The framework's four rows and one text file, in either run.
        EXPECT_EQ(rowsOf(hvl, "actualPath LIKE ?", {m_sandbox.path("add") + "/%"}).size(), 5);
        QStringList marked;
        auto set = hvl.database()->select("SELECT f.parentPath || f.name FROM meta m JOIN files f ON f.id = m.fileID "
                                          "WHERE m.key = 'dncs' AND m.value = 'True' ORDER BY f.id");
        // The do-not-sign option of a folder reaches all that lies below it, so the framework
        // contributes four marked rows and not just one.
        for (; set && !set->atEnd(); set->moveNext())
            marked << set->columnAt(0).toString();
        EXPECT_EQ(marked, c.marked);
        // The application's root is there once although assembleHVL was called twice.
        EXPECT_EQ(rowsOf(hvl, "actualPath = ?", {app}).size(), 1);
    }
    // The posts of the internal release's gathering, in order.
    EXPECT_EQ(posts, (QStringList{
                         "log: Scanning application and components... [assembleHVL]",
                         "log: Adding to Halvane \"Extra.framework\" [assembleHVL]",
                         "log: Adding to Halvane \"Store.txt\" [assembleHVL]",
                         "error: Unable to check \"gone.txt\" as the path appears invalid; " + m_sandbox.path("add/")
                             + " @5 [assembleHVL]",
                         "error: Can't add file, invalid destination 9; plain.txt @5 [assembleHVL]",
                         "log: Marking Extra.framework as \"Do not code sign\". [hvlCompleted]",
                         "log: Marking Store.txt as \"Do not code sign\". [hvlCompleted]",
                         "log: Halvane completed it's discovery [hvlCompleted]",
                     }));
    EXPECT_TRUE(thread->hasError);
}

TEST_F(GatheringTest, ASingleExecutableBringsItsRunPathFoldersOnce)
{
    const QString app = sampleApp();
    const QString tool = app + "/Contents/MacOS/Sample";
    // Both slices carry @executable_path/../Frameworks; one more that stays
    // relative is not read.
    runTool("llvm-install-name-tool-14", {"-add_rpath", "@loader_path/Libs", tool});
    setSource(tool);
    gather();
    EXPECT_EQ(raised, "");
    halvaneLight& hvl = *thread->hvl;
    EXPECT_EQ(rowsOf(hvl, "actualPath = ?", {app + "/Contents/Frameworks"}).size(), 1);
    // One row for the executable itself and the tree of the Frameworks folder once, although both
    // slices name that folder and the gathering is asked for twice.
    EXPECT_EQ(rowsOf(hvl).size(), 1 + findCount(app + "/Contents/Frameworks"));
    // The run path's folder is stored at the top level under its own name, because the root of
    // this inventory is the executable and not the application around it.
    const Row framework = rowAt(hvl, "Frameworks/Demo.framework");
    EXPECT_EQ(framework.itemType, 1);
    EXPECT_EQ(posts, (QStringList{"log: Scanning application and components... [assembleHVL]",
                                  "log: Not scanning the run path \"@loader_path/Libs\": it is not a path of this "
                                  "disk [assembleHVL]",
                                  "log: Halvane completed it's discovery [hvlCompleted]"}));
}

TEST_F(GatheringTest, AnInventoryThatCannotBeMadeEndsTheGatheringWithItsError)
{
    const QString app = sampleApp();
    writeFile(m_sandbox.path("add/plain.txt"));
    setSource(app);
    add(m_sandbox.path("add/plain.txt"), 3, kxdBundleItem::Resources);
    // Once the application is listed, the table goes before the addition's
    // listing is processed: file takes its time over the addition, so the
    // test sees the moment between the two.
    m_sandbox.replaceTool("/usr/bin/file", "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *plain.txt) sleep 1;; esac; done\n"
                                           "exec '" + QFile::encodeName(toolboxSourceDir()) + "/usr/bin/file' \"$@\"\n");
    // Set once the table has been dropped. It keeps the predicate below from dropping it again,
    // and it shows afterwards that the moment was really caught.
    bool dropped = false;
    thread->setRun([this](kx::Thread&) {
        try {
            thread->assembleHVL();
        } catch (const kx::RuntimeException& error) {
            raised = error.className() + ": " + error.message();
        }
    });
    ASSERT_TRUE(static_cast<kx::Thread&>(*thread).start());
    ASSERT_TRUE(waitFor([&] {
        // A database exists only after the application's listing was processed, so a listing that
        // runs while there is one must be that of the addition.
        if (!dropped && thread->hvl && thread->hvl->database() && thread->hvl->isRunning())
            dropped = thread->hvl->database()->execute("DROP TABLE files");
        return !thread->isRunning();
    }));
    ASSERT_TRUE(dropped);
    // The failure happens while the addition is processed, and it leaves assembleHVL as an
    // exception on the run's own thread.
    EXPECT_EQ(raised, "DatabaseException: The bundle inventory could not be made: no such table: files");
    QTest::qWait(20);
    EXPECT_FALSE(posts.contains("log: Halvane completed it's discovery [hvlCompleted]"));
}

TEST_F(GatheringTest, ARunStoppedWhileItWaitsEndsWithoutAWord)
{
    const QString app = sampleApp();
    setSource(app + "/Contents/MacOS/Sample");
    // The delay of one second holds the listing open long enough for the test to see the run
    // waiting and to stop it there.
    m_sandbox.replaceTool("/usr/bin/file", "#!/bin/sh\nsleep 1\nexec '" + QFile::encodeName(toolboxSourceDir())
                                               + "/usr/bin/file' \"$@\"\n");
    // The three outcomes are kept apart: a normal return, an exception with a message, and the
    // unwinding by stop(). What stop() throws is not a RuntimeException, so it passes the first
    // handler and reaches the one that takes anything.
    bool returned = false;
    bool unwound = false;
    thread->setRun([&](kx::Thread&) {
        try {
            thread->assembleHVL();
            returned = true;
        } catch (const kx::RuntimeException& error) {
            raised = error.message();
        } catch (...) {
            // The stop unwinds the run: no check goes on to read an
            // inventory that was never finished.
            unwound = true;
        }
    });
    ASSERT_TRUE(static_cast<kx::Thread&>(*thread).start());
    // The run counts as suspended while it waits for the inventory, so this is the moment when
    // stop() meets a waiting run.
    ASSERT_TRUE(waitFor([&] { return thread->hvl && thread->isSuspended(); }));
    thread->stop();
    ASSERT_TRUE(waitFor([&] { return !thread->isRunning(); }));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(raised.isEmpty());
    // The listing may outlast the run, so the test waits for its end and then checks that its late
    // result brought no further post.
    ASSERT_TRUE(waitFor([&] { return !thread->hvl->isRunning(); }));
    QTest::qWait(50);
    EXPECT_EQ(posts, QStringList{"log: Scanning application and components... [assembleHVL]"});
    // The run must have taken its completion handler off the inventory while unwinding; otherwise
    // the listing's end would call into a run that is over.
    EXPECT_FALSE(thread->hvl->completedRead.isAttached());
}

// No source is set here. The first message is still posted, but the exception comes before an
// inventory is made, so hvl stays null and the run ends at once instead of waiting for a listing.
TEST_F(GatheringTest, ADocumentWithoutSourceRaisesBeforeWaiting)
{
    thread->scriptEditor({nullptr, {}, nullptr, {}, document});
    gather();
    EXPECT_TRUE(raised.startsWith("NilObjectException")) << raised.toStdString();
    EXPECT_EQ(thread->hvl, nullptr);
    EXPECT_EQ(posts, QStringList{"log: Scanning application and components... [assembleHVL]"});
}

} // namespace
} // namespace kxtest

// The zip reader's entry tree and the search for the main application's
// Info.plist: archives written by python3's zipfile with file entries only
// (folders implied by paths), one per case, and a ditto zip of the sample
// application; entries that would lead out of a folder and "__MACOSX/" copies
// stay out of the tree; the error text is written only when nothing is found.
#include "app/progress/jobs/ZipArchive.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "platform/core/Shell.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Each test works on real zip files rather than a hand-made entry tree, so ZipArchive::open runs
// on every path. zipOf writes an archive into the sandbox and returns its path, and find opens
// such a path and runs the search on it. GoogleTest builds a new fixture for each test, so no test
// sees another's Sandbox object.
class ZipArchiveTest : public ::testing::Test {
protected:
    // A zip of these entry names, each holding its own name, by python3's
    // zipfile; a name after "@" is a symbolic link's entry.
    QString zipOf(const QString& name, const QStringList& entries)
    {
        const QString path = sandbox.path(name);
        // With "-c", Python puts the arguments after the script in sys.argv from index 1, so the
        // path is argv[1] and the entry names start at argv[2]. For a link, create_system 3 marks
        // the entry as made on Unix, and the upper 16 bits of external_attr then hold the file
        // mode: 0o120777 is a symbolic link with full permissions. The text "Other.plist" is the
        // link's target.
        QStringList arguments{QStringLiteral("-c"),
                              QStringLiteral("import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                             "    for n in sys.argv[2:]:\n"
                                             "        if n.startswith('@'):\n"
                                             "            i = zipfile.ZipInfo(n[1:])\n"
                                             "            i.create_system = 3\n"
                                             "            i.external_attr = 0o120777 << 16\n"
                                             "            z.writestr(i, 'Other.plist')\n"
                                             "        else: z.writestr(n, n)\n"),
                              path};
        // The names must come after the path, and their order is kept in the archive; the "first
        // listed at one depth" case depends on it.
        arguments << entries;
        // An ASSERT can't be used in a function that returns a value, so a failed script is
        // recorded and the path is still returned.
        EXPECT_EQ(kxtest::runProgram(QStringLiteral("python3"), arguments).exitCode, 0);
        return path;
    }
    QString find(const QString& zip, QString& error)
    {
        // The first star takes the value out of the result, the second follows the pointer inside
        // it. If opening fails, the empty path returned would equal the one expected by the "none"
        // cases, so the EXPECT_TRUE is what makes such a case fail.
        const auto archive = ZipArchive::open(zip);
        EXPECT_TRUE(archive) << (archive ? "" : archive.error().toStdString());
        return archive ? ZipArchive::mainBundleInfoPlistPath(**archive, error) : QString();
    }

    kxtest::Sandbox sandbox;
};

TEST_F(ZipArchiveTest, TheMainApplicationIsTheOneNearestTheTopBelowPlainFolders)
{
    const QString none = QString::fromUtf8(ZipArchive::kNoApplication);
    // Entry order matters in some rows. In "nearest wins" the deeper Tools/B.app is listed first
    // and A.app is still found, so depth counts before order; in "first listed at one depth" Z.app
    // beats A.app, so a tie isn't settled by the alphabet.
    const struct {
        const char* name;
        QStringList entries;
        const char* found; // empty: none
    } cases[] = {
        {"top", {"Example.app/Contents/Info.plist", "Example.app/Contents/MacOS/Example"}, "Example.app/Contents/Info.plist"},
        {"in a folder", {"Release/Example.app/Contents/Info.plist"}, "Release/Example.app/Contents/Info.plist"},
        {"deep folders", {"A/B/C/Deep.app/Contents/Info.plist"}, "A/B/C/Deep.app/Contents/Info.plist"},
        {"dotted folder", {"Release.1/Example.app/Contents/Info.plist"}, ""},
        {"no Info.plist", {"Example.app/Contents/MacOS/Example"}, ""},
        {"letter case of .app", {"Example.APP/Contents/Info.plist"}, "Example.APP/Contents/Info.plist"},
        {"nearest wins", {"Tools/B.app/Contents/Info.plist", "A.app/Contents/Info.plist"}, "A.app/Contents/Info.plist"},
        {"first listed at one depth", {"Z.app/Contents/Info.plist", "A.app/Contents/Info.plist"}, "Z.app/Contents/Info.plist"},
        {"nested bundle only", {"Host.framework/Inner.app/Contents/Info.plist"}, ""},
        {"files only", {"Info.plist", "readme.txt"}, ""},
        {"names compared exactly", {"Example.app/contents/Info.plist"}, ""},
        {"parent components refused", {"../Evil.app/Contents/Info.plist", "x/../Evil.app/Contents/Info.plist"}, ""},
        {"absolute refused", {"/Evil.app/Contents/Info.plist"}, ""},
        {"resource forks refused", {"__MACOSX/Fork.app/Contents/Info.plist"}, ""},
        {"Info.plist a folder entry", {"X.app/Contents/Info.plist/"}, ""},
        {"Info.plist a folder by paths", {"X.app/Contents/Info.plist/inner"}, ""},
        {"Info.plist a link", {"@X.app/Contents/Info.plist"}, ""},
        {"a folder named so passed over",
         {"A.app/Contents/Info.plist/", "Tools/B.app/Contents/Info.plist"}, "Tools/B.app/Contents/Info.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker shows whether the search wrote to error: it must survive a hit and be
        // replaced on a miss.
        QString error = QStringLiteral("kept");
        // Case names differ, so each case gets its own file, such as "in-a-folder.zip".
        const QString zip = zipOf(QString::fromLatin1(c.name).replace(' ', '-') + QStringLiteral(".zip"), c.entries);
        EXPECT_EQ(find(zip, error), QString::fromUtf8(c.found));
        // The first character of found picks the text: "top" starts with 'E' and expects "kept",
        // while "dotted folder" has an empty string, whose first character is the terminator, and
        // expects the message.
        EXPECT_EQ(error, *c.found ? QStringLiteral("kept") : none);
    }
}

TEST_F(ZipArchiveTest, ADittoZipOfTheSampleIsFoundAndItsEntriesRead)
{
    const QString app = sandbox.path(QStringLiteral("src/Sample.app"));
    kxtest::makeSampleApp(app);
    const QString zip = sandbox.path(QStringLiteral("Sample.zip"));
    kx::Shell ditto;
    // --keepParent stores Sample.app itself as the top folder; without it the entries would start
    // at Contents and no .app folder would be there to find. The "src" folder above it is not
    // stored.
    ASSERT_EQ(ditto.run(QStringLiteral("/usr/bin/ditto"), {"-c", "-k", "--keepParent", app, zip}).exitCode, 0);
    const auto archive = ZipArchive::open(zip);
    ASSERT_TRUE(archive);
    QString error;
    const QString plist = ZipArchive::mainBundleInfoPlistPath(**archive, error);
    EXPECT_EQ(plist, QStringLiteral("Sample.app/Contents/Info.plist"));
    EXPECT_TRUE((*archive)->contains(plist));
    // The second argument is the largest size accepted, here 1,048,576 bytes.
    const auto bytes = (*archive)->extract(plist, 1 << 20);
    ASSERT_TRUE(bytes);
    QFile original(app + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(*bytes, original.readAll());
    // An entry over the limit gives no result at all, rather than its first 10 bytes.
    EXPECT_FALSE((*archive)->extract(plist, 10)) << "above the limit";
    EXPECT_FALSE((*archive)->extract(QStringLiteral("Sample.app/none"), 10));
}

TEST_F(ZipArchiveTest, AFileThatIsNoZipSaysWhy)
{
    const QString path = sandbox.path(QStringLiteral("Broken.zip"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("this is not a zip archive");
    // Closing flushes QFile's buffer; otherwise open could meet an empty file instead of this
    // text.
    out.close();
    const auto archive = ZipArchive::open(path);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error(), QStringLiteral("Not a zip archive"));
    EXPECT_FALSE(ZipArchive::open(sandbox.path(QStringLiteral("missing.zip"))));
}

} // namespace

namespace {

// A remade archive must keep every file entry of the old one: each entry it
// lacks is named, folder entries and resource fork copies aside.
TEST_F(ZipArchiveTest, AnArchiveMadeAnewKeepsEveryEntryOrSaysWhichItLoses)
{
    // Three file entries, with README.txt before LICENSE.txt; the expected messages name lost
    // entries in this order, not alphabetically.
    const QString old = zipOf("old.zip", {"Sample.app/Contents/Info.plist", "README.txt", "LICENSE.txt"});
    struct Row {
        const char* name;
        QStringList entries;
        // Empty when nothing is lost.
        QString lost;
    };
    // Additions never make up for losses: the second row adds a ticket, yet two of the three old
    // entries are missing and both are named. A single loss is worded "an entry" instead of a
    // number.
    const Row rows[] = {
        {"all kept, with more", {"Sample.app/", "Sample.app/Contents/Info.plist", "Sample.app/Contents/ticket", "README.txt",
                                 "LICENSE.txt", "__MACOSX/._README.txt"}, {}},
        {"only the application", {"Sample.app/Contents/Info.plist", "Sample.app/Contents/ticket"},
         "The new archive would not hold 2 entries of the archive (\"README.txt\", \"LICENSE.txt\"), so the archive stays as it was."},
        {"one lost", {"Sample.app/Contents/Info.plist", "README.txt"},
         "The new archive would not hold an entry of the archive (\"LICENSE.txt\"), so the archive stays as it was."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString made = zipOf(QString(row.name).replace(' ', '-') + ".zip", row.entries);
        EXPECT_EQ(ZipArchive::entryLost(old, made), row.lost);
    }
    // An unreadable new archive must not return the empty string, which would read as nothing
    // lost.
    EXPECT_TRUE(ZipArchive::entryLost(old, sandbox.path("missing.zip")).startsWith("The new archive could not be read: "));
}

} // namespace

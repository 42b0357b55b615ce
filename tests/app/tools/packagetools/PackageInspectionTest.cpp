// The package tools window's Inspect page: the signing lines and the ticket
// check from scripted tools, the payload outline that opens level by level,
// a listing without entries, the icon cache, and a real package end to end.
#include "tests/app/tools/packagetools/PackageToolsFixture.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/core/kit/DocumentWindows.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include "platform/core/ToolResolver.h"
#include "platform/ui/controls/CheckBox.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace {

using kxtest::PackageToolsTest;

// Opens the package tools window on a package and reads back its labels, its outline and the log
// of tool calls. Tests with scripted tools call scriptTools before open, because opening is what
// runs pkgutil and stapler. Other tests build a package with productbuild, or write damaged files,
// and let the resolved tools answer. The helpers work at both ends: signedBy composes a signature
// reply to feed in, while outline and rowNamed turn the list's current rows into text and
// positions to compare.
const QString kWarning = QStringLiteral("⚠️ Missing SHA1 hash, may fail on macOS 10.11 or below.");

// Puts the leaf first in the chain and an authority second, so a window that read the wrong entry
// would show the authority's name. Passing false for sha1 drops only the leaf's SHA1 block, the
// condition that brings up kWarning.
QByteArray signedBy(const QByteArray& leaf, bool sha1 = true)
{
    QByteArray text = "Package \"Sample.pkg\":\n   Status: signed by a developer certificate issued by Apple for distribution\n"
                      "   Certificate Chain:\n    1. " + leaf + "\n       Expires: 2031-01-01 00:00:00 +0000\n"
                      "       SHA256 Fingerprint:\n           AA BB\n";
    if (sha1)
        text += "       SHA1 Fingerprint:\n           CC DD\n";
    return text + "    2. Developer ID Certification Authority\n";
}

// Rows as "<depth><space><text>", the outline as the user sees it.
QStringList outline(TWListboxForAqua& list)
{
    QStringList rows;
    // Covers only rows that are open at the moment. A folder "MacOS" at depth 2 becomes "
    // MacOS/", the slash standing for rowIsFolder.
    for (int row = 0; row < list.rowCount(); ++row)
        rows << QString(list.rowDepth(row), u' ') + list.cell(row, 0) + (list.rowIsFolder(row) ? "/" : "");
    return rows;
}

// Returns the topmost row whose first column matches exactly, letter case included, or -1. An
// entry below a closed folder has no row yet, so its parents must be expanded first.
int rowNamed(TWListboxForAqua& list, const QString& text)
{
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cell(row, 0) == text)
            return row;
    return -1;
}

TEST_F(PackageToolsTest, SigningLinesAndTicketCheckFollowThePackagesFirstCertificate)
{
    struct Case {
        const char* name;
        QByteArray signature;
        // The result scripted for stapler: 0 leads to "Yes" and 65 to "No". It has no effect in
        // cases where stapler is not run.
        int stapled;
        QString info;
        QString notarized; // empty: hidden, stapler not run
    };
    // "no signature" is reworded as "Not signed", while another failing status is shown as pkgutil
    // gave it. The lower-case "developer id installer" shows that the certificate kind is matched
    // without regard to case, yet displayed unchanged. The store installer has a stapled value of
    // 0 and still expects no Notarized line, since only Developer ID leaves are checked for a
    // ticket.
    const QList<Case> cases = {
        {"unsigned", "Package \"Sample.pkg\":\n   Status: no signature\n", 0, "Not signed", {}},
        {"unreadable", "Package \"Sample.pkg\":\n   Status: package is invalid (checksum did not verify)\n", 0,
         "package is invalid (checksum did not verify)", {}},
        {"developer id, stapled", signedBy("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"), 0,
         "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)\nExpires: 2031-01-01 00:00:00 +0000", "Yes"},
        {"developer id, no ticket", signedBy("developer id installer: Sample Dev Ltd (A1B2C3D4E5)"), 65,
         "developer id installer: Sample Dev Ltd (A1B2C3D4E5)\nExpires: 2031-01-01 00:00:00 +0000", "No"},
        {"store installer", signedBy("3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)"), 0,
         "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)\nExpires: 2031-01-01 00:00:00 +0000", {}},
        {"only a SHA-256 block", signedBy("Developer ID Installer: X (1)", false), 0,
         "Developer ID Installer: X (1)\nExpires: 2031-01-01 00:00:00 +0000\n" + kWarning, "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the call log, so calls() returns this case's calls alone.
        QFile::remove(m_calls);
        scriptTools(c.signature, ".\n./Sample.app\n", c.stapled);
        const QString path = package(QString::fromLatin1(c.name) + ".pkg");
        packageTools* window = open(path);
        EXPECT_EQ(window->fileInfo(3).text(), c.info);
        EXPECT_EQ(window->fileInfo(4).visible(), !c.notarized.isEmpty());
        EXPECT_EQ(window->tLabel(4).visible(), !c.notarized.isEmpty());
        // The order matters: the signature is read first because it decides whether stapler runs
        // at all, and the payload listing comes last. An unsigned package therefore makes two
        // calls, a Developer ID one three.
        QStringList expected = {"pkgutil --check-signature " + path};
        if (!c.notarized.isEmpty()) {
            EXPECT_EQ(window->fileInfo(4).text(), c.notarized);
            expected << "stapler validate " + path;
        }
        expected << "pkgutil --payload-files " + path;
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(window->appname(), "Sample.app");
        window->Close();
    }
}

TEST_F(PackageToolsTest, OutlineOpensLevelByLevelInListingOrder)
{
    // "Empty" is listed without children, "Name." ends in a dot, and the Resources lines spell
    // their parents in lower case. "Other.txt" is a second top-level entry, which gets no row.
    scriptTools("", ".\n./Sample.app\n./Sample.app/Contents\n./Sample.app/Contents/Info.plist\n"
                    "./Sample.app/Contents/MacOS\n./Sample.app/Contents/MacOS/Sample\n./Sample.app/Contents/Empty\n"
                    "./Sample.app/Contents/Name.\n./sample.app/contents/Resources\n./sample.app/contents/Resources/a.icns\n"
                    "./Other.txt\n");
    packageTools* window = open(package());
    TWListboxForAqua& list = window->packageContents();
    EXPECT_EQ(window->appname(), "Sample.app");
    EXPECT_EQ(outline(list), QStringList({"Sample.app/"}));
    // The tag holds the entry's whole path within the payload; the cell shows only its last part.
    EXPECT_EQ(list.rowTag(0).toString(), "Sample.app");
    EXPECT_TRUE(list.rowPicture(0));

    list.setExpanded(0, true);
    EXPECT_EQ(outline(list), QStringList({"Sample.app/", " Contents/"}));
    list.setExpanded(1, true);
    // Children in listing order, folders among files; an empty folder is a
    // plain row; parents differing in letter case count as the same folder.
    const QStringList opened = {"Sample.app/", " Contents/", "  Info.plist", "  MacOS/", "  Empty", "  Name.", "  Resources/"};
    EXPECT_EQ(outline(list), opened);
    EXPECT_EQ(list.rowTag(rowNamed(list, "MacOS")).toString(), "Sample.app/Contents/MacOS");
    // Parents are matched regardless of case, but the tag keeps the spelling of its own listing
    // line.
    EXPECT_EQ(list.rowTag(rowNamed(list, "Resources")).toString(), "sample.app/contents/Resources");
    // Names without an extension and names ending in "." share one icon.
    EXPECT_EQ(list.rowPicture(rowNamed(list, "Empty")), list.rowPicture(rowNamed(list, "Name.")));
    // The cache holds only what the opened rows needed: "plist" from Info.plist, and "_" for names
    // without a usable extension. "icns" is absent because Resources was never expanded, and the
    // Sample.app folder adds no "app" key. Sorting makes the comparison independent of the cache's
    // order.
    QStringList cached = window->cachedIconExtensions();
    cached.sort();
    EXPECT_EQ(cached, QStringList({"_", "plist"}));

    // Closing a folder removes its rows, and reopening must bring back the same children once, in
    // the same order.
    list.setExpanded(1, false);
    EXPECT_EQ(outline(list), QStringList({"Sample.app/", " Contents/"}));
    list.setExpanded(1, true);
    EXPECT_EQ(outline(list), opened);
    QCoreApplication::processEvents();
    screenshot(window->widget(), "package-tools-inspect-outline");
}

TEST_F(PackageToolsTest, AFileFirstGivesAnEmptyFolderRowAndTopLevelEntriesStayHidden)
{
    scriptTools("", ".\n./ReadMe.txt\n./Sample.app\n./Sample.app/Contents\n");
    packageTools* window = open(package());
    TWListboxForAqua& list = window->packageContents();
    EXPECT_EQ(window->appname(), "ReadMe.txt");
    EXPECT_EQ(outline(list), QStringList({"ReadMe.txt/"}));
    // No entry names ReadMe.txt as its parent, so expanding the row adds nothing, although it is
    // drawn as a folder.
    list.setExpanded(0, true);
    EXPECT_EQ(outline(list), QStringList({"ReadMe.txt/"}));
    // Four lines were listed, but "." is not kept as an entry, which leaves three.
    ASSERT_EQ(window->files().size(), 3);
    EXPECT_FALSE(window->files()[1].isFolder); // top-level entries are never folders
    // Index 2 is Contents: its parent is recorded even though Sample.app itself has no row.
    EXPECT_EQ(window->files()[2].parent, "Sample.app");
}

// A damaged package lists nothing: the window is still titled and bound to
// the file, so opening it again finds this window instead of making another.
TEST_F(PackageToolsTest, AListingWithoutEntriesStillTitlesAndBindsTheWindow)
{
    scriptTools("", "");
    const QString path = package("Broken.pkg");
    packageTools* window = open(path);
    EXPECT_EQ(window->title(), "Broken.pkg");
    EXPECT_EQ(window->packageContents().rowCount(), 0);
    EXPECT_EQ(window->appname(), QString());
    // The lookup uses a newly made FileItem, so the window must be found by the file it stands for
    // and not by object identity.
    EXPECT_EQ(Tarnkit::findWindowForFile(kx::FileItem(path)), window);
    // The other labels were filled before.
    EXPECT_NE(window->fileInfo(2).text(), "Untitled");
    EXPECT_EQ(window->fileInfo(3).text(), "") << "no signature line, and no hash warning about one";
}

TEST_F(PackageToolsTest, AWindowOpensOnInspectWithTheResultSegmentDisabled)
{
    // make() gives a window with no file, so the labels still hold their starting text.
    packageTools* window = packageTools::make();
    EXPECT_EQ(window->title(), "Untitled");
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_FALSE(window->pageSwitcher().segmentEnabled(2));
    EXPECT_TRUE(window->pageSwitcher().segmentSelected(0));
    EXPECT_EQ(window->fileInfo(0).text(), "Untitled");
    EXPECT_FALSE(window->fileInfo(4).visible());
    EXPECT_TRUE(window->log());
    EXPECT_EQ(window->trashInstalledCopies().caption(),
              "Move listed copies below to the Trash, so the Installer can install into \"Applications\".");
    EXPECT_TRUE(window->installedCopiesTitle().text().startsWith(
        "By default Apple installers upgrade existing copies on the disk \"Macintosh HD\", before"));
    EXPECT_TRUE(window->installedCopiesTitle().text().endsWith("moved to the Trash before commencing."));
    // The segment's index is also the page's index: 1 turns the panel to page 1.
    window->pageSwitcher_Action(1);
    EXPECT_EQ(window->PagePanel1().value(), 1);
}

// The productbuild stand-in's package read back by the pkgutil stand-in.
TEST_F(PackageToolsTest, ARealPackageShowsItsPayload)
{
    const QString app = m_sandbox.path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    const QString path = m_sandbox.path("Out/Sample Copy.pkg");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto made = kxtest::runProgram(kx::tools::resolve("productbuild"), {"--component", app, "/Applications", path});
    // Printing the whole result on failure shows what the tool reported; without a package the
    // rest would be meaningless.
    ASSERT_EQ(made.exitCode, 0) << made;
    packageTools* window = open(path);
    // The app name comes from the payload and the title from the file. The two names differ here,
    // so a mix-up would show.
    EXPECT_EQ(window->appname(), "Sample.app");
    EXPECT_EQ(window->title(), "Sample Copy.pkg");
    EXPECT_EQ(window->fileInfo(3).text(), "Not signed");
    TWListboxForAqua& list = window->packageContents();
    list.setExpanded(0, true);
    // ASSERT, because the next step expands row 1 and relies on it being Contents. On failure the
    // message prints the outline.
    ASSERT_EQ(list.cell(1, 0), "Contents") << outline(list).join('|').toStdString();
    list.setExpanded(1, true);
    EXPECT_NE(rowNamed(list, "Info.plist"), -1);
    EXPECT_NE(rowNamed(list, "MacOS"), -1);
}

// Packages the real pkgutil stand-in refuses: the window says what pkgutil
// said, where the signing line stands, instead of an empty inspector.
TEST_F(PackageToolsTest, ADamagedOrForeignFileSaysWhatPkgutilSaid)
{
    const QString app = m_sandbox.path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    const QString whole = m_sandbox.path("Out/Whole.pkg");
    QDir().mkpath(QFileInfo(whole).absolutePath());
    const auto made = kxtest::runProgram(kx::tools::resolve("productbuild"), {"--component", app, "/Applications", whole});
    ASSERT_EQ(made.exitCode, 0) << made;
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    QByteArray noise(4096, '\0');
    // A fixed formula gives the same bytes on every run: 13 for i = 0, then 7932 & 0xff = 252 for
    // i = 1. The multiplier is odd, so each run of 256 bytes contains every byte value once.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xff);
    // Cutting 200 bytes off the end keeps the start of a genuine package, so it is recognised and
    // then fails its checksum. The other three are not recognised as packages at all and give the
    // error about opening.
    const struct {
        const char* name;
        QByteArray bytes;
        QString signing; // the start of the signing line
    } cases[] = {
        {"Cut.pkg", bytes.left(bytes.size() - 200), "package is invalid (checksum did not verify)"},
        {"Empty.pkg", QByteArray(), "Error: Could not open package: "},
        {"Text.pkg", QByteArray("just some words\n"), "Error: Could not open package: "},
        {"Noise.pkg", noise, "Error: Could not open package: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("In/") + QString::fromLatin1(c.name), c.bytes);
        packageTools* window = open(path);
        // Only the start is compared, because the error goes on after the colon. The full text is
        // printed on a mismatch.
        EXPECT_TRUE(window->fileInfo(3).text().startsWith(c.signing)) << window->fileInfo(3).text().toStdString();
        window->Close();
    }
    // A named pipe under a package's name is refused at once, not waited on.
    const QString pipe = m_sandbox.path("In/Pipe.pkg");
    // The In folder already exists from the files written in the loop. Opening a pipe for reading
    // normally blocks until a writer appears, and none ever does here, so a tool that simply
    // opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    packageTools* window = open(pipe);
    EXPECT_TRUE(window->fileInfo(3).text().startsWith("Error: Could not open package: ")) << window->fileInfo(3).text().toStdString();
    window->Close();
}

} // namespace

#include "tests/support/SigningKeychain.h"

namespace {

// A package the productbuild stand-in signed with the kit's Developer ID
// Installer identity, read by the real pkgutil and stapler stand-ins: two
// signing lines and no warning (both fingerprint blocks are printed), and
// "No" beside Notarized, since no ticket is stapled.
TEST_F(PackageToolsTest, ASignedPackageWithoutATicketShowsItsCertificateAndNo)
{
    // Only the installer identity is installed, and the name given to --sign below has to match
    // its certificate.
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture("certs"), {"developer-id-installer"}), QString());
    const QString app = m_sandbox.path("Build/Sample.app");
    kxtest::makeSampleApp(app);
    const QString path = m_sandbox.path("Out/Signed.pkg");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto made = kxtest::runProgram(kx::tools::resolve("productbuild"),
                                         {"--component", app, "/Applications", "--sign",
                                          "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", path});
    ASSERT_EQ(made.exitCode, 0) << made;
    packageTools* window = open(path);
    // The label joins its parts with newlines: certificate, expiry, and a third line only if the
    // hash warning applies. Checking for two lines rules out the warning and makes both indexes
    // valid.
    const QStringList lines = window->fileInfo(3).text().split('\n');
    ASSERT_EQ(lines.size(), 2) << window->fileInfo(3).text().toStdString();
    EXPECT_EQ(lines[0], "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)");
    // The date comes from the kit's certificate, so only the prefix is fixed.
    EXPECT_TRUE(lines[1].startsWith("Expires: ")) << lines[1].toStdString();
    // Visibility and text answer different questions: a Developer ID leaf makes the line appear,
    // and the missing ticket makes it read "No".
    EXPECT_TRUE(window->fileInfo(4).visible());
    EXPECT_EQ(window->fileInfo(4).text(), "No");
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    screenshot(window->widget(), "package-tools-inspect-signed");
}

} // namespace

// Architectures against the allowed list, the executables listing, links
// that leave the scanned item and Finder aliases.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/App.h"
#include "helper/HelperOutput.h"
#include "helper/checks/ExecutableCheck.h"
#include "helper/checks/LinkCheck.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/UniformTypes.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

using namespace kxtest::checks;
using kxhelper::checks::ExecutableCheck;
using kxhelper::checks::LinkCheck;

namespace {

// Builds bundles on disk, scans them and then reads the database rows, the scan log and the
// session log to judge what the executable and link checks did. The architecture tests overwrite
// columns with SQL after the scan and run ExecutableCheck by hand, so the lists do not depend on
// what the fixture binaries contain. The link and alias tests find their results right after the
// scan and call LinkCheck again to see which rows it leaves alone. Paths used as row keys begin
// with the bundle's name, not with the folder that holds it.
class ExecutableLinkTest : public kxtest::SandboxTest {};

const QString M = QStringLiteral("MyApp.app/Contents/MacOS/");

TEST_F(ExecutableLinkTest, ArchitecturesAreKeptThinnedOrDeleted)
{
    // Both Mach-O rows of a case get the same architectures, so one case shows how a helper tool
    // and the bundle's own executable are treated side by side.
    struct Case {
        const char* allowed;
        const char* architectures;
        qint64 action;           // of a helper tool; the main executable keeps action 1 unless thinned
        const char* actionValue;
    };
    // With x86_64 arm64 allowed, the list i386, x86_64 keeps one match, so the tool is to be
    // thinned to x86_64 (action 10). PPC, i386 keeps none, so the tool is to be deleted (action 8)
    // with its list in the reason. Case is ignored, ARM64 passes where arm64e is allowed, and an
    // empty allowed list lets nothing through.
    const Case cases[] = {
        {"i386 x86_64 arm64", "x86_64, ARM64", 0, ""},
        {"i386 x86_64 arm64", "ARM64", 0, ""},
        {"x86_64 arm64", "i386, x86_64", 10, "x86_64"},
        {"x86_64 arm64", "PPC, i386", 8, "no valid architectures: PPC, i386"},
        {"x86_64 arm64", "i386", 8, "no valid architectures: i386"},
        {"arm64e x86_64", "ARM64", 0, ""},
        {"", "x86_64", 8, "no valid architectures: x86_64"},
        // Nothing named: the listing reported it; nothing is decided here.
        {"x86_64", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.allowed) + " / " + c.architectures);
        // c is a reference into the array, so its address minus the start is the case's index.
        // Each case thereby gets a bundle folder of its own.
        const LayoutBuilder b(sandbox().path(QStringLiteral("case%1/MyApp.app").arg(&c - cases)));
        b.bundle(QString(), QStringLiteral("MyApp"));
        b.machO(QStringLiteral("Contents/MacOS/tool"));
        auto hv = scanned(b.root());
        hv->allowedArchitectures = QString::fromUtf8(c.allowed);
        hv->data->execute(QStringLiteral("UPDATE files SET architectures = ? WHERE itemType = -1"),
                          {QString::fromUtf8(c.architectures)});
        // Read after the scan, so that the comparison below shows what the check itself did to the
        // result code.
        const qint64 before = hv->resultCode;
        ExecutableCheck(*hv).checkExecutables();

        const Row tool = row(*hv, M + "tool");
        // A 0 in the table stands for no decision: the row keeps the 2 that the scan gave it.
        EXPECT_EQ(tool.action, c.action == 0 ? 2 : c.action);
        if (c.action != 0) {
            EXPECT_EQ(tool.actionValue, QString::fromUtf8(c.actionValue));
        }

        const Row main = row(*hv, M + "MyApp");
        if (c.action == 8) {
            // The bundle's own executable is reported, not deleted.
            EXPECT_EQ(main.action, 1);
            // Deleting the main executable would leave no working bundle, so the whole run gets an
            // error code and a log entry instead.
            EXPECT_EQ(hv->resultCode, -25);
            EXPECT_TRUE(scanLogFor(*hv, M + "MyApp")
                            .contains(LogEntry{512, "Bundle executable doesn't contain " + QString::fromUtf8(c.allowed),
                                               M + "MyApp", main.id}));
        } else {
            EXPECT_EQ(main.action, c.action == 10 ? 10 : 1);
            EXPECT_EQ(hv->resultCode, before);
        }
    }
}

TEST_F(ExecutableLinkTest, DebugRunsOnlyTellWhatWouldBeThinned)
{
    const LayoutBuilder b(sandbox().path(QStringLiteral("MyApp.app")));
    b.bundle(QString(), QStringLiteral("MyApp"));
    b.machO(QStringLiteral("Contents/Helpers/tool"));
    auto hv = scanned(b.root());
    // Set after the scan and before the check: in a debug run the row must keep action 2 and the
    // thinning appears as a log line.
    hv->run.options.action = QStringLiteral("debug");
    hv->allowedArchitectures = QStringLiteral("x86_64 arm64");
    hv->data->execute(QStringLiteral("UPDATE files SET architectures = 'i386, x86_64' WHERE itemType = -1"));
    ExecutableCheck(*hv).checkExecutables();
    EXPECT_EQ(row(*hv, "MyApp.app/Contents/Helpers/tool").action, 2);
    EXPECT_TRUE(loggedLines().join('\n').contains(
        QStringLiteral("Will be trimmed to x86_64 MyApp.app/Contents/Helpers/tool")));
}

TEST_F(ExecutableLinkTest, ListingShowsEveryMachORow)
{
    const LayoutBuilder b(sandbox().path(QStringLiteral("MyApp.app")));
    b.bundle(QString(), QStringLiteral("MyApp"));
    b.machO(QStringLiteral("Contents/Helpers/tool"));
    auto hv = scanned(b.root());
    // Action 8 on the tool shows that rows marked for deletion are listed too. The printed list
    // has spaces in place of the commas and is held to 16 characters: i386 x86_64 ARM64 has 17, so
    // its last digit is dropped and the path follows directly.
    hv->data->execute(QStringLiteral("UPDATE files SET architectures = 'i386, x86_64, ARM64', action = 8 "
                                     "WHERE name = 'tool'"));
    ExecutableCheck(*hv).executablesList();
    const QString log = loggedLines().join('\n');
    // The session log writes a TAB as "\t".
    EXPECT_TRUE(log.contains(kxhelper::escapeLineValue(QStringLiteral("i386 x86_64 ARM6MyApp.app/Contents/Helpers/tool\t8\t"))));
    EXPECT_TRUE(log.contains(kxhelper::escapeLineValue(QStringLiteral("MyApp.app/Contents/MacOS/MyApp\t1\t"))));
}

TEST_F(ExecutableLinkTest, LinksMustStayInsideTheScannedBundle)
{
    const LayoutBuilder b(sandbox().path(QStringLiteral("MyApp.app")));
    b.bundle(QString(), QStringLiteral("MyApp"));
    b.machO(QStringLiteral("Contents/Frameworks/lib.dylib"), QStringLiteral("dylib-universal"));
    // The detour through .. and . comes back to lib.dylib in the same folder, so this link must
    // raise nothing.
    b.link(QStringLiteral("Contents/Frameworks/inside"), QStringLiteral("../Frameworks/./lib.dylib"));
    // Links to existing items: a broken link is reported by the listing already.
    const LayoutBuilder holderFolder(sandbox().scratch());
    holderFolder.file(QStringLiteral("x"));
    holderFolder.file(QStringLiteral("Other.app/Contents/x"));
    // An absolute target: a victim in the scratch folder, outside the bundle.
    holderFolder.file(QStringLiteral("bin/sh"));
    b.link(QStringLiteral("Contents/Frameworks/system"), holderFolder.path(QStringLiteral("bin/sh")));
    // The folder has to exist because the system walks through a when it follows the next link;
    // without it that link would be broken rather than leading out.
    b.folder(QStringLiteral("Contents/Frameworks/a"));
    // From Contents/Frameworks, a and the first .. cancel out. The other three steps pass Contents
    // and MyApp.app and reach the holding folder, so the link ends at x beside the bundle.
    b.link(QStringLiteral("Contents/Frameworks/climb"), QStringLiteral("a/../../../../x"));
    b.link(QStringLiteral("Contents/Frameworks/sibling"), QStringLiteral("../../../Other.app/Contents/x"));
    // Two steps up from Contents/Frameworks is MyApp.app itself, which still counts as inside.
    b.link(QStringLiteral("Contents/Frameworks/self"), QStringLiteral("../.."));
    auto hv = scanned(b.root());

    const QString F = QStringLiteral("MyApp.app/Contents/Frameworks/");
    // The root path ends with a slash, so names can be appended to it directly.
    const QString holder = hv->rootPath;
    EXPECT_TRUE(scanLogFor(*hv, F + "inside").isEmpty());
    EXPECT_TRUE(scanLogFor(*hv, F + "self").isEmpty());
    const struct {
        const char* name;
        QString destination;
    } outside[] = {
        {"system", holder + QStringLiteral("bin/sh")},
        {"climb", holder + QStringLiteral("x")},
        {"sibling", holder + QStringLiteral("Other.app/Contents/x")},
    };
    // The entry must show the resolved absolute destination, not the relative text stored in the
    // link.
    for (const auto& link : outside) {
        const Row r = row(*hv, F + link.name);
        EXPECT_TRUE(scanLogFor(*hv, F + link.name)
                        .contains(LogEntry{64, "Links outside bundle " + link.destination, F + link.name, r.id}))
            << link.name;
        EXPECT_EQ(attributes(*hv, r.id, 7), QStringList{QStringLiteral("Invalid SymLink")}) << link.name;
    }

    // A link that already carries a finding is not looked at again.
    const qsizetype entries = scanLog(*hv).size();
    // The scan has already run this check, so a second run without that rule would add the three
    // entries again.
    LinkCheck(*hv).checkSymlinks();
    EXPECT_EQ(scanLog(*hv).size(), entries);
}

TEST_F(ExecutableLinkTest, FinderAliasIsReportedAndUnknownDataDescribed)
{
    const LayoutBuilder b(sandbox().path(QStringLiteral("MyApp.app")));
    b.bundle(QString(), QStringLiteral("MyApp"));
    b.file(QStringLiteral("Contents/Resources/target.txt"));
    // Everything after this reads the alias's row, so the test stops here if the alias cannot be
    // written.
    ASSERT_TRUE(kxtest::writeAlias(b.path("Contents/Resources/Alias"),
                                              b.path("Contents/Resources/target.txt")));
    b.file(QStringLiteral("Contents/Resources/blob.bin"), QByteArray("\x01\x02\x03\xff", 4));
    b.file(QStringLiteral("Contents/Resources/gone.dat"), QByteArray("\x01\x02", 2));
    // The file tool calls an alias, and content it does not know, "data".
    auto hv = scanned(b.root());
    const QString R = QStringLiteral("MyApp.app/Contents/Resources/");
    const Row alias = row(*hv, R + "Alias");
    // Masked because the status is a set of bits and others may be set as well.
    EXPECT_EQ(alias.status & 64, 64);
    EXPECT_TRUE(scanLogFor(*hv, R + "Alias")
                    .contains(LogEntry{64, "Use a Symbolic Link instead of an Alias", R + "Alias", alias.id}));
    EXPECT_EQ(attributes(*hv, alias.id, 7), QStringList{QStringLiteral("Use Symbolic link instead")});
    EXPECT_EQ(alias.displayType, kx::system::uti::description(QStringLiteral("com.apple.alias-file")));
    // Without this, two empty descriptions would satisfy the comparison above.
    EXPECT_FALSE(alias.displayType.isEmpty());

    const Row blob = row(*hv, R + "blob.bin");
    EXPECT_TRUE(scanLogFor(*hv, R + "blob.bin").isEmpty());
    // A file that is no alias gets no finding; its description comes from the type the system
    // finds for the file itself.
    EXPECT_EQ(blob.displayType,
              kx::system::uti::description(kx::system::uti::typeOfFile(b.path("Contents/Resources/blob.bin"))));

    // A row with an action is left alone.
    hv->data->execute(QStringLiteral("UPDATE files SET displayType = 'data', action = 8 WHERE name = 'gone.dat'"));
    LinkCheck(*hv).checkSymlinks();
    EXPECT_EQ(row(*hv, R + "gone.dat").displayType, QStringLiteral("data"));
}

} // namespace

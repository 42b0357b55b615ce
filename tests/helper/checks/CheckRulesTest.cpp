// The rules of the scan checks that need no scan: where nested code belongs,
// where a link points and the shell form of a path.
#include "helper/checks/LinkDestination.h"
#include "helper/checks/NestedCodePlacement.h"
#include "helper/checks/PosixPathEscaping.h"

#include "tests/support/Program.h"

#include <gtest/gtest.h>

using namespace kxhelper::checks;

namespace {

// Feeds fixed paths to free functions and compares the text or the verdict they return, so no
// database or scan object is built here. The placement and destination tests walk tables whose
// rows do not depend on each other, and a failing row prints its path. The two constants hold the
// folder lists shared by several placement rows, with the quotes the function puts around each
// name. Escaping is judged twice: against literal strings, and then by real shells that must read
// the escaped path back as it was.
const QString kGeneral = QStringLiteral("\"MacOS\", \"Helpers\" or \"Frameworks\"");
const QString kLibrary = QStringLiteral("\"Automator\", \"Spotlight\", \"LoginItems\", \"LaunchServices\"");

TEST(NestedCodePlacement, FollowsTheParentFolderTable)
{
    // An empty place means the code already lies where it belongs; otherwise it holds the folders
    // that would have been accepted.
    struct Case {
        const char* path;
        QString place;
    };
    // The ending picks the kind of code and the parent folder decides, ignoring case: Svc.xpc in
    // Helpers is sent to "XPCServices", while Foo.FRAMEWORK in frameworks passes. Below
    // Contents/Library the subfolder counts before the ending does, so
    // Library/Frameworks/Foo.framework gets the kLibrary list although Frameworks suits it
    // elsewhere.
    const Case cases[] = {
        {"MyApp.app/Contents/Frameworks/Foo.framework", {}},
        {"MyApp.app/Contents/PlugIns/Foo.framework", QStringLiteral("\"Frameworks\"")},
        {"MyApp.app/Contents/frameworks/Foo.FRAMEWORK", {}},
        {"MyApp.app/Contents/XPCServices/Svc.xpc", {}},
        {"MyApp.app/Contents/Helpers/Svc.xpc", QStringLiteral("\"XPCServices\"")},
        {"MyApp.app/Contents/PlugIns/Foo.plugin", {}},
        {"MyApp.app/Contents/MacOS/Foo.plugin", QStringLiteral("\"PlugIns\"")},
        {"MyApp.app/Contents/PlugIns/Widget.appex", {}},
        {"MyApp.app/Contents/Resources/tool", kGeneral},
        {"MyApp.app/Contents/Library/tool", {}},
        {"MyApp.app/Contents/Helpers/tool", {}},
        {"MyApp.app/Contents/macos/tool", {}},
        {"MyApp.app/Contents/XPCServices/tool", {}},
        {"MyApp.app/Contents/Library/LoginItems/Helper.app", {}},
        {"MyApp.app/Contents/Library/launchservices/helper", {}},
        {"MyApp.app/Contents/Library/QuickLook/Preview.qlgenerator", kLibrary},
        {"MyApp.app/Contents/Library/Frameworks/Foo.framework", kLibrary},
        {"Foo.framework/Versions/A/Foo", {}},
        {"MyApp.app/Contents/Frameworks/Foo.framework/Versions/A/Foo", {}},
        {"MyApp.app/tool", kGeneral},
        {"tool", kGeneral},
        // The test is membership, not a substring of the place text.
        {"MyApp.app/Contents/Mac/tool", kGeneral},
        {"MyApp.app/Contents/Library/Automator\", \"Spotlight/tool", kLibrary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(misplacedCodePlace(QString::fromUtf8(c.path)), c.place) << c.path;
}

TEST(LinkDestination, ResolvesEveryField)
{
    struct Case {
        const char* link;
        const char* destination;
        const char* resolved;
    };
    // Resolution works on the text, so none of the /A paths has to exist. For a/../../../x the
    // link's folder is /A/B.app/Contents: a and the first .. cancel out, two more steps climb to
    // /A, and the result is /A/x. Climbing beyond the root stays at the root, and an empty
    // destination gives the link's folder.
    const Case cases[] = {
        {"/A/B.app/Contents/Frameworks/L", "../Resources/R", "/A/B.app/Contents/Resources/R"},
        {"/A/B.app/Contents/Frameworks/L", "..", "/A/B.app/Contents"},
        {"/A/B.app/Contents/Frameworks/X.framework/X", "Versions/Current/X",
         "/A/B.app/Contents/Frameworks/X.framework/Versions/Current/X"},
        {"/A/B.app/Contents/L", "a/../../../x", "/A/x"},
        {"/A/B.app/Contents/L", "./a//b/./c/", "/A/B.app/Contents/a/b/c"},
        {"/A/B.app/Contents/L", "", "/A/B.app/Contents"},
        {"/A/L", "../../../../etc/passwd", "/etc/passwd"},
        {"/A/B.app/L", "/usr/lib/libz.dylib", "/usr/lib/libz.dylib"},
        {"/A/B.app/L", "/A/B.app/../C.app/x", "/A/C.app/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLinkDestination(c.link, c.destination), QString::fromUtf8(c.resolved))
            << c.link << " -> " << c.destination;
}

TEST(LinkDestination, InsideMeansInsideTheScannedItem)
{
    // The root ends with a slash and the item's name is passed apart from it, so the function can
    // join both into the path to compare.
    const QString root = QStringLiteral("/tmp/x/");
    EXPECT_TRUE(liesInsideScan("/tmp/x/Sample.app", root, "Sample.app", true));
    EXPECT_TRUE(liesInsideScan("/tmp/x/Sample.app/Contents/A", root, "Sample.app", true));
    EXPECT_TRUE(liesInsideScan("/tmp/x/sample.APP/Contents/A", root, "Sample.app", true));
    EXPECT_FALSE(liesInsideScan("/tmp/x/Other.app/Contents/A", root, "Sample.app", true));
    // A plain prefix test would accept this path; the name has to be followed by a slash or by the
    // end.
    EXPECT_FALSE(liesInsideScan("/tmp/x/Sample.app.old/A", root, "Sample.app", true));
    EXPECT_FALSE(liesInsideScan("/tmp/x", root, "Sample.app", true));
    // A single executable keeps the folder that holds it.
    EXPECT_TRUE(liesInsideScan("/tmp/x/lib/libfoo.dylib", root, "tool", false));
    EXPECT_FALSE(liesInsideScan("/tmp/y/libfoo.dylib", root, "tool", false));
}

TEST(PosixPathEscaping, EscapesTheMetacharacters)
{
    EXPECT_EQ(escapePOSIXPath("/a/My App (1).app"), QStringLiteral("/a/My\\ App\\ \\(1\\).app"));
    EXPECT_EQ(escapePOSIXPath("a\tb"), QStringLiteral("a\\\tb"));
    // A backslash before a newline is a line continuation that the shell removes, so a newline is
    // put in single quotes instead.
    EXPECT_EQ(escapePOSIXPath("a\nb"), QStringLiteral("a'\n'b"));
    EXPECT_EQ(escapePOSIXPath("x y\n(z)\n"), QStringLiteral("x\\ y'\n'\\(z\\)'\n'"));
    EXPECT_EQ(escapePOSIXPath("plain/path-1.2_x+y@z^"), QStringLiteral("plain/path-1.2_x+y@z^"));
    // Each of these characters must get exactly one backslash, with nothing else added between
    // them.
    const QString all = QStringLiteral(" !\"#$%&'()*,:;<=>?[]\\`{}|~");
    QString expected;
    for (QChar c : all)
        expected += QLatin1Char('\\') + c;
    EXPECT_EQ(escapePOSIXPath(all), expected);
}

TEST(PosixPathEscaping, EveryShellReadsBackOneWord)
{
    // The hex escape stops at the dot, so the name ends in the control character 1 followed by
    // .app.
    const QString hostile = QStringLiteral("/tmp/My App (1)/\"q\" 'a' $HOME `id` ;|&<>*?[x]{a,b}~!#%=:\\ \t tab\nline/ü\x01.app");
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        // printf repeats its format for every further argument, so a path that fell apart would
        // show extra bars: a b without escaping prints a|b|.
        const kxtest::ProgramResult printed = kxtest::runProgram(
            QString::fromUtf8(shell), {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + escapePOSIXPath(hostile)});
        ASSERT_TRUE(printed.ok()) << shell << ": " << printed;
        EXPECT_EQ(printed.outText(), hostile + QLatin1Char('|')) << shell;
    }
}

} // namespace

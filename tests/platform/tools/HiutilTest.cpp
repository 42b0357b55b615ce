// The help indexing stand-in: indexing a folder of pages and listing the
// anchors back, as the help book builder runs it, and its failures.
#include "ToolTest.h"

#include "tests/support/Plistlib.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kxtest {
namespace {

class HiutilTest : public ToolTest {
protected:
    ProgramResult hiutil(const QStringList& arguments) { return tool(QStringLiteral("/usr/bin/hiutil"), arguments); }
};

TEST_F(HiutilTest, IndexesPagesAndListsTheirAnchors)
{
    // Covers upper-case tags, single quotes and an entity in the title. The last link has only an
    // href, so it must add no anchor.
    writeFile(QStringLiteral("en/index.html"),
              "<html><head><TITLE>Getting &amp; Started</TITLE></head><body>"
              "<a name=\"start\"></a><A NAME='second'>x</A><a href=\"#start\">link</a></body></html>");
    // The name is unquoted and follows an id: the listing must give "more", not "x". The page also
    // tests the .htm ending and a subfolder.
    writeFile(QStringLiteral("en/sub/more.htm"), "<title>More</title><a id=\"x\" name=more>m</a>");
    // Holds an anchor but is no HTML page by its ending, so it must add neither a page nor an
    // anchor.
    writeFile(QStringLiteral("en/notes.txt"), "<a name=\"ignored\"></a>");
    const QString index = sandbox().path(QStringLiteral("en/Help.helpindex"));

    // The letters share one argument: f takes the next argument as the index file, and the folder
    // to index comes after it.
    const ProgramResult made = hiutil({QStringLiteral("-I"), QStringLiteral("corespotlight"), QStringLiteral("-Cavf"),
                                       index, sandbox().path(QStringLiteral("en"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QJsonArray pages = plistlib::read(index)[QStringLiteral("pages")].toArray();
    // Stops the test on a wrong count, because the checks below read entries 0 and 1.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0][QStringLiteral("path")].toString(), QStringLiteral("index.html"));
    EXPECT_EQ(pages[0][QStringLiteral("title")].toString(), QStringLiteral("Getting & Started"));
    EXPECT_EQ(pages[1][QStringLiteral("path")].toString(), QStringLiteral("sub/more.htm"));

    const ProgramResult listed = hiutil({QStringLiteral("-I"), QStringLiteral("corespotlight"), QStringLiteral("-Af"), index});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // Each line is an anchor, a tab and the page's path relative to the indexed folder, in page
    // order and then in the order within the page.
    EXPECT_EQ(listed.out, QByteArray("start\tindex.html\nsecond\tindex.html\nmore\tsub/more.htm\n"));
    EXPECT_TRUE(listed.err.isEmpty());
}

TEST_F(HiutilTest, FailuresGoToStderrWithNonZeroExit)
{
    writeFile(QStringLiteral("en/index.html"), "<title>T</title>");
    writeFile(QStringLiteral("garbage.helpindex"), "not a property list");
    // A readable property list whose "pages" is a string instead of an array: being able to parse
    // the file is not enough to accept it as an index.
    ASSERT_TRUE(plistlib::write(sandbox().path(QStringLiteral("foreign.helpindex")), QStringLiteral("{'pages': 'none'}")));
    const QString spotlight = QStringLiteral("corespotlight");
    // errorHolds is only a part of the expected message. The "other index type" row names a file
    // that does not exist, so the type has to be refused before the file is complained of. "both
    // forms" asks to create and to list at once, which gets the usage text.
    const struct {
        const char* name;
        QStringList arguments;
        QString errorHolds;
    } cases[] = {
        {"missing folder", {QStringLiteral("-I"), spotlight, QStringLiteral("-Cavf"), sandbox().path(QStringLiteral("x.helpindex")), sandbox().path(QStringLiteral("absent"))}, QStringLiteral("No such file or directory")},
        {"index in a missing folder", {QStringLiteral("-I"), spotlight, QStringLiteral("-Cavf"), sandbox().path(QStringLiteral("no/where/x.helpindex")), sandbox().path(QStringLiteral("en"))}, QStringLiteral("Could not write index file")},
        {"garbage index", {QStringLiteral("-I"), spotlight, QStringLiteral("-Af"), sandbox().path(QStringLiteral("garbage.helpindex"))}, QStringLiteral("Not a valid help index file")},
        {"foreign index", {QStringLiteral("-I"), spotlight, QStringLiteral("-Af"), sandbox().path(QStringLiteral("foreign.helpindex"))}, QStringLiteral("Not a valid help index file")},
        {"missing index", {QStringLiteral("-I"), spotlight, QStringLiteral("-Af"), sandbox().path(QStringLiteral("absent.helpindex"))}, QStringLiteral("Not a valid help index file")},
        {"other index type", {QStringLiteral("-I"), QStringLiteral("lsm"), QStringLiteral("-Af"), sandbox().path(QStringLiteral("x"))}, QStringLiteral("Unsupported index type")},
        {"no file after f", {QStringLiteral("-I"), spotlight, QStringLiteral("-Cavf")}, QStringLiteral("Usage: hiutil")},
        {"both forms", {QStringLiteral("-CAf"), sandbox().path(QStringLiteral("x")), sandbox().path(QStringLiteral("en"))}, QStringLiteral("Usage: hiutil")},
        {"unknown flag", {QStringLiteral("-Qf"), sandbox().path(QStringLiteral("x"))}, QStringLiteral("Usage: hiutil")},
    };
    for (const auto& row : cases) {
        const ProgramResult result = hiutil(row.arguments);
        EXPECT_NE(result.exitCode, 0) << row.name;
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(row.errorHolds))
            << row.name << ": " << result.err.toStdString();
        // Error text must not reach stdout, where a caller would take it for anchors.
        EXPECT_TRUE(result.out.isEmpty()) << row.name;
    }
    // The "missing folder" row named this index, and a failed run must not leave one behind.
    EXPECT_FALSE(QFileInfo::exists(sandbox().path(QStringLiteral("x.helpindex"))));
}

} // namespace
} // namespace kxtest

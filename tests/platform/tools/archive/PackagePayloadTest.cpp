// Unpacking a component payload: what a hard link's names hold, compared with
// what bsdtar makes of the same cpio archive.
#include "platform/core/BeneathRoot.h"
#include "platform/tools/archive/PackagePayload.h"

#include "tests/platform/tools/ToolTest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

class PackagePayloadTest : public kxtest::ToolTest {};

// Two names of one file, its bytes with one or both of them: the file holds
// the last bytes the archive gives it, whole, under both names ("BB" over
// "AAAAAAAA" is "BB", not "BBAAAAAA"), and a name that comes without bytes
// keeps those of the name before it.
TEST_F(PackagePayloadTest, AHardLinkHoldsTheBytesThatCameLastWhole)
{
    struct Case {
        const char* name;
        QByteArray first;
        QByteArray second;
        QByteArray both;
    };
    const QList<Case> cases = {
        {"shorter bytes with the second name", "AAAAAAAA", "BB", "BB"},
        {"longer bytes with the second name", "BB", "AAAAAAAA", "AAAAAAAA"},
        {"no bytes with the second name", "AAAAAAAA", "", "AAAAAAAA"},
        {"bytes only with the second name", "", "BB", "BB"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = sandbox().path(QString("linked%1.cpio").arg(n));
        const QJsonArray entries = {QJsonArray{"./first", QString::fromLatin1(c.first), 7, 2},
                                    QJsonArray{"./second", QString::fromLatin1(c.second), 7, 2}};
        const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/platform/tools/archive/odc-cpio.py", archive,
                                                         QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))});
        ASSERT_TRUE(made.ok()) << made;
        const auto listed = kxtest::runProgram("bsdtar", {"-tvf", archive});
        EXPECT_TRUE(listed.outText().contains("./second link to ./first")) << listed;

        // bsdtar's own extraction is the measure.
        const QString byBsdtar = sandbox().path(QString("bsdtar%1").arg(n));
        QDir().mkpath(byBsdtar);
        ASSERT_TRUE(kxtest::runProgram("bsdtar", {"-xf", archive, "-C", byBsdtar}).ok());
        EXPECT_EQ(readFile(byBsdtar + "/first"), c.both);

        const QString unpacked = sandbox().path(QString("unpacked%1").arg(n++));
        QDir().mkpath(unpacked);
        auto folder = kx::BeneathRoot::open(unpacked);
        ASSERT_TRUE(folder);
        const auto top = kx::archive::unpackPayload(readFile(archive), *folder, {});
        ASSERT_TRUE(top) << top.error().reason.toStdString();
        EXPECT_EQ(top->top, QStringList({"first", "second"}));
        for (const QString name : {"first", "second"}) {
            EXPECT_EQ(readFile(unpacked + "/" + name), c.both) << name.toStdString();
            EXPECT_EQ(readFile(unpacked + "/" + name), readFile(byBsdtar + "/" + name)) << name.toStdString();
        }
        struct stat first {}, second {};
        ASSERT_EQ(::stat(QFile::encodeName(unpacked + "/first").constData(), &first), 0);
        ASSERT_EQ(::stat(QFile::encodeName(unpacked + "/second").constData(), &second), 0);
        EXPECT_EQ(first.st_ino, second.st_ino) << "one file under two names";
    }
}

} // namespace

namespace {

// A payload whose package states nothing is held to a cap over all its
// files, hard-linked names with bytes included: the entry that would go past
// it is refused, named, before any of its bytes are written, and what came
// before it stays written.
TEST_F(PackagePayloadTest, APayloadStopsAtItsCapBeforeTheEntryThatPassesIt)
{
    const QString archive = sandbox().path("capped.cpio");
    const QJsonArray entries{QJsonArray{"./one", QString(600, 'a'), 5, 1}, QJsonArray{"./two", QString(600, 'b'), 6, 2},
                             QJsonArray{"./again", QString(600, 'b'), 6, 2}};
    const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/platform/tools/archive/odc-cpio.py", archive,
                                                     QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(made.ok()) << made;
    struct Case {
        const char* name;
        std::uint64_t most;
        QString refusal;   // empty: unpacked whole
    };
    const QList<Case> cases = {
        {"room for all", 1800, {}},
        {"the hard link's bytes pass the cap", 1799,
         "./again: the payload expands past the 1799 bytes a package that states no size may install"},
        {"the second file passes the cap", 1000,
         "./two: the payload expands past the 1000 bytes a package that states no size may install"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString unpacked = sandbox().path(QString("capped%1").arg(n++));
        QDir().mkpath(unpacked);
        auto folder = kx::BeneathRoot::open(unpacked);
        ASSERT_TRUE(folder);
        kx::archive::PayloadRules rules;
        rules.limit.bytes = c.most;
        const auto result = kx::archive::unpackPayload(readFile(archive), *folder, rules);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(result) << result.error().reason.toStdString();
            EXPECT_EQ(result->bytes, 1800u);
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().reason, c.refusal);
        EXPECT_FALSE(result.error().writeFailed);
        EXPECT_EQ(readFile(unpacked + "/one"), QByteArray(600, 'a'));
        if (c.most < 1200) {
            EXPECT_FALSE(QFileInfo::exists(unpacked + "/two"));
        }
    }
}

} // namespace

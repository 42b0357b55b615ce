/*
 * Feeds small hand-made update lists to the engine and compares its choice with the lines it logs.
 * Most tests follow one path: take goodItem(), change some keys, wrap it with feedText(), hand it
 * over through prepare() and call findMatchingRecord(). Two levels of refusal are kept apart: an
 * unsuitable item is logged and skipped without an error, while a malformed or wrongly signed feed
 * yields nothing and emits errorDisplayed. The last test enters through processUpdateData() and
 * also checks the retry with a second architecture and the announcement of the result. Settings
 * such as pre-releases and the ignored ID are static on the engine class, so they are set apart
 * from any one engine object.
 */
#include "tests/support/UpdateEngineTestSupport.h"
#include "tests/support/UpdateTestSupport.h"

#include "shared/kit/Formatting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace updatetest;

namespace {

// Adds nothing to EngineTest. TEST_F takes the suite name from the fixture class, so deriving one
// gives these tests a suite of their own.
class FeedMatchingTest : public EngineTest {};

// One item changed one way, the engine's answer and the line that explains it.
struct ItemCase {
    const char* name;
    // Receives a fresh goodItem() each time, so a row states just its difference from an
    // acceptable item and rows cannot affect each other.
    std::function<void(QJsonObject&)> change;
    // Compared twice: with the returned record and with the presence of "Item 1 available" in the
    // log, so the two cannot drift apart.
    bool offered;
    QString line;   // expected in the log ("" = only "Item 1 available")
    // The default lets rows leave the value out; the one row that enrols in pre-releases sets it
    // to true.
    bool prereleases = false;
};

TEST_F(FeedMatchingTest, EachItemTest)
{
    // The rows pin down the limits against a build of 2026-06-01 12:00:00 on system 14.5.0, arm64.
    // An item must be built later than that: the same second is refused, 12:00:01 passes. "dmb"
    // must lie before the build, so an equal date is refused. "m" is inclusive (14.5 passes,
    // 14.5.1 does not) and "x" is exclusive (14.5 is refused, 14.5.1 passes). The 14.100 rows
    // prove that version parts compare as numbers: 100 is above 5, whereas as text "14.100" would
    // sort before "14.5".
    const ItemCase cases[] = {
        {"as made", [](QJsonObject&) {}, true, "Item 1 buildDate: 2026-07-01 09:00:00"},
        {"no hash", [](QJsonObject& i) { i.remove("h"); }, false, "Item 1 reject: no hash / UUID"},
        {"no version", [](QJsonObject& i) { i.remove("v"); }, false, "Item 1 reject: no version number"},
        {"no notes", [](QJsonObject& i) { i.remove("i"); }, false, "Item 1 reject: no change information"},
        {"no type", [](QJsonObject& i) { i.remove("t"); }, false, "Item 1 reject: missing type info"},
        {"unpublished", [](QJsonObject& i) { i["t"] = 0; }, false, "Item 1 reject: Unpublished"},
        {"private testing", [](QJsonObject& i) { i["t"] = 1; }, false, "Item 1 reject: Private Testing"},
        {"pre-release, not enrolled", [](QJsonObject& i) { i["t"] = 2; }, false,
         "Item 1 reject: Not enrolled in public testing."},
        {"pre-release, enrolled", [](QJsonObject& i) { i["t"] = 2; }, true, "", true},
        {"negative type is a release", [](QJsonObject& i) { i["t"] = -4; }, true, ""},
        {"no architectures", [](QJsonObject& i) { i.remove("a"); }, false, "Item 1 is missing it's architecture tag"},
        {"architecture as text", [](QJsonObject& i) { i["a"] = "arm64"; }, false,
         "Item 1 architecture tag is in the wrong format"},
        {"other architecture", [](QJsonObject& i) { i["a"] = QJsonArray{"x86_64"}; }, false,
         "Item 1 reject: no matching architecture \"arm64\" in [\"x86_64\"]"},
        {"architecture in capitals", [](QJsonObject& i) { i["a"] = QJsonArray{"ARM64"}; }, true, ""},
        {"no release date", [](QJsonObject& i) { i.remove("d"); }, false, "Item 1 reject: no release date."},
        {"no build date", [](QJsonObject& i) { i.remove("b"); }, false, "Item 1 reject: missing Build Date."},
        {"built at the same second", [](QJsonObject& i) { i["b"] = "2026-06-01 12:00:00"; }, false,
         "Item 1 reject: build date is older: 2026-06-01 12:00:00"},
        {"built one second later", [](QJsonObject& i) { i["b"] = "2026-06-01 12:00:01"; }, true, ""},
        {"minimum build is this build", [](QJsonObject& i) { i["dmb"] = "2026-06-01 12:00:00"; }, false,
         "Item 1 reject: app build date is older than date of minimum build."},
        {"minimum build one second older", [](QJsonObject& i) { i["dmb"] = "2026-06-01 11:59:59"; }, true, ""},
        {"no minimum system", [](QJsonObject& i) { i.remove("m"); }, false, "Item 1 reject: missing Minimum OS Version"},
        {"minimum system is this one", [](QJsonObject& i) { i["m"] = "14.5"; }, true, ""},
        {"minimum system one patch later", [](QJsonObject& i) { i["m"] = "14.5.1"; }, false,
         "Item 1 reject: minimum OS Version 14.5.1 < 14.5.0"},
        {"minimum system 14.100", [](QJsonObject& i) { i["m"] = "14.100"; }, false,
         "Item 1 reject: minimum OS Version 14.100 < 14.5.0"},
        {"maximum system is this one", [](QJsonObject& i) { i["x"] = "14.5"; }, false,
         "Item 1 reject: maximum OS Version 14.5 < 14.5.0"},
        {"maximum system one patch later", [](QJsonObject& i) { i["x"] = "14.5.1"; }, true, ""},
        {"maximum system 14.100", [](QJsonObject& i) { i["x"] = "14.100"; }, true, ""},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Static settings outlive the engine of the previous row, so each row starts from a reset,
        // and the reset has to come before the row's own pre-release setting.
        TLUpdateEngineV9::resetSharedState();
        TLUpdateEngineV9::setShowPrereleases(c.prereleases);
        QJsonObject item = goodItem();
        c.change(item);
        TLUpdateEngineV9 engine;
        prepare(engine, feedText({item}));
        const kx::JSONItem result = engine.findMatchingRecord();
        EXPECT_EQ(bool(result), c.offered);
        // Relies on the log holding nothing from earlier rows: a leftover "Item 1 available" from
        // an accepted row would fail the next refused one.
        EXPECT_EQ(logHas("Item 1 available"), c.offered);
        if (!c.line.isEmpty()) {
            // Prints the whole log on failure, which shows what the engine said instead of the
            // expected line.
            EXPECT_TRUE(logHas(c.line)) << logLines().join('\n').toStdString();
        }
        EXPECT_TRUE(engine.progressTitle().isEmpty());
    }
}

// Three independent faults in one item: the checks must go on after the first rejection, so that
// the log names each reason.
TEST_F(FeedMatchingTest, AnItemWithSeveralFaultsLogsEveryOne)
{
    QJsonObject item = goodItem();
    item["t"] = 0;
    item["a"] = QJsonArray{"PPC"};
    item["b"] = "2020-01-01 00:00:00";
    TLUpdateEngineV9 engine;
    prepare(engine, feedText({item}));
    EXPECT_FALSE(engine.findMatchingRecord());
    const QStringList lines = logLines();
    const QStringList expected{"Item 1 reject: Unpublished",
                               "Item 1 reject: no matching architecture \"arm64\" in [\"PPC\"]",
                               "Item 1 reject: build date is older: 2020-01-01 00:00:00"};
    // indexOf() matches a whole line and gives -1 if it is absent, which ends the test here. The
    // slice of three then demands that the reasons are adjacent and in this order: type,
    // architecture, build date.
    const qsizetype at = lines.indexOf(expected.first());
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at, 3), expected);
    // The plain buildDate line belongs to an item whose date is acceptable; a too old one gets the
    // reject line instead.
    EXPECT_FALSE(logHas("Item 1 buildDate: 2020-01-01 00:00:00"));
    // Rejected items are not errors.
    EXPECT_TRUE(engine.progressTitle().isEmpty());
}

// The feed itself refused: the error page's two texts.
TEST_F(FeedMatchingTest, RefusedFeeds)
{
    QJsonObject item = goodItem();
    QJsonObject noSize = goodItem();
    // goodItem() has no "s", so setting "c" above 0 is enough to break the rule that the two sizes
    // go together.
    noSize["c"] = 1000;
    QJsonObject badDate = goodItem();
    badDate["b"] = "yesterday";
    QJsonObject badVersion = goodItem();
    badVersion["m"] = "eleven";
    const QByteArray good = feedText({item});
    struct Case {
        const char* name;
        QByteArray payload;   // signed unless `raw`
        QString message;
        QString explanation;
        bool raw = false;
    };
    // Signed first and altered afterwards, so the signature no longer fits. Signing after the
    // change would produce a valid feed.
    QByteArray flipped = signPayload(good);
    flipped[flipped.size() - 5] = 'X';
    // The first three rows are raw because they must reach the engine with a missing or wrong
    // signature; the rest are signed properly, so they get past verification and fail on their
    // content. Items are numbered from 1, and one malformed item refuses the whole feed: in "size
    // without expanded size" item 1 is good, yet item 2 causes the error. An empty explanation
    // stands for the JSON parser's own wording.
    const Case cases[] = {
        {"unsigned", good, "Failed to validate update data", "Data verification failed", true},
        {"one byte changed", flipped, "Failed to validate update data", "Data verification failed", true},
        {"other key", signPayload(good, "other"), "Failed to validate update data", "Data verification failed", true},
        {"no JSON", "{\"bundleIdentifier\": ", "Failed to process update Data", "", false},
        {"a list", "[1,2]", "Invalid update data found", "The update data is a list, not an object"},
        {"no identifier", R"({"f":9,"items":[{}]})", "Invalid update data found", "Missing \"bundleIdentifier\" key"},
        {"identifier as number", R"({"bundleIdentifier":4,"f":9,"items":[{}]})", "Invalid update data found",
         "The \"bundleIdentifier\" key is not a text"},
        {"another application", feedText({item}, "com.example.other"), "Invalid update data found",
         "Not for this application"},
        {"no format", R"({"bundleIdentifier":"com.tarnwell.kestrix4","items":[{}]})", "Invalid update data found",
         "Missing the \"format\" key"},
        {"format 8", R"({"bundleIdentifier":"com.tarnwell.kestrix4","f":8,"items":[{}]})",
         "Invalid update data found", "Data format is different than what we're expecting. f:\"8\"."},
        {"no items", R"({"bundleIdentifier":"com.tarnwell.kestrix4","f":9})", "Invalid update data found",
         "Missing the \"Items\" key"},
        {"empty items", R"({"bundleIdentifier":"com.tarnwell.kestrix4","f":9,"items":[]})",
         "Invalid update data found", "No Item records"},
        {"items as object", R"({"bundleIdentifier":"com.tarnwell.kestrix4","f":9,"items":{"a":1}})",
         "Invalid update data found", "The \"items\" key is not a list"},
        {"item as text", R"({"bundleIdentifier":"com.tarnwell.kestrix4","f":9,"items":["x"]})",
         "Invalid update data found", "Item 1 is not an object"},
        {"size without expanded size", feedText({item, noSize}), "Invalid update data found",
         "Item 2: the \"s\" key is missing while \"c\" is above 0"},
        {"build date not a date", feedText({badDate}), "Invalid update data found",
         "Item 1: the \"b\" key is not a date and time (YYYY-MM-DD HH:MM:SS)"},
        {"version not a version", feedText({badVersion}), "Invalid update data found",
         "Item 1: the \"m\" key is not a system version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLUpdateEngineV9 engine;
        prepare(engine, good);
        // Replaces the good feed given to prepare(), so it has to come after that call. Everything
        // else about the engine stays as in a successful run.
        engine.updateData = QString::fromUtf8(c.raw ? c.payload : signPayload(c.payload));
        QString message, explanation;
        // Connected before the search because the signal comes during it. A lambda without a
        // context object is called directly, so both texts are filled in when findMatchingRecord()
        // returns, with no event loop needed.
        QObject::connect(&engine, &TLUpdateEngineV9::errorDisplayed, [&](const QString& m, const QString& e) {
            message = m;
            explanation = e;
        });
        EXPECT_FALSE(engine.findMatchingRecord());
        EXPECT_EQ(message, c.message);
        // When the expected text is empty, both sides become the same constant and the comparison
        // passes; the parser's wording is not fixed here, and the next check just requires that
        // there is some.
        EXPECT_EQ(c.explanation.isEmpty() ? QString("parser's text") : explanation,
                  c.explanation.isEmpty() ? QString("parser's text") : c.explanation);
        EXPECT_FALSE(explanation.isEmpty());
        // Built from the explanation received, not the expected one, so it also holds for the
        // parser's text.
        EXPECT_TRUE(logHas("displayError " + c.message + "; " + explanation));
    }
}

TEST_F(FeedMatchingTest, IdentifierLettersAndTheMismatchLine)
{
    TLUpdateEngineV9 engine;
    // Differs from the application's identifier only in capitals and must still be accepted.
    prepare(engine, feedText({goodItem()}, "COM.Tarnwell.Kestrix4"));
    EXPECT_TRUE(engine.findMatchingRecord());

    // The same engine gets a second feed, so the record accepted before must not carry over into
    // this search.
    prepare(engine, feedText({goodItem()}, "com.example.other"));
    EXPECT_FALSE(engine.findMatchingRecord());
    EXPECT_TRUE(logHas("findMatchingRecord bID:\"com.tarnwell.kestrix4\" dfbID:\"com.example.other\"."));
}

TEST_F(FeedMatchingTest, DuplicateHashesAndJoinedNotes)
{
    QJsonObject first = goodItem("hash-A");
    first["t"] = 0;   // rejected, but its hash still counts
    // Same hash as the first item apart from capitals. It would be acceptable by itself, but
    // counts as a duplicate and is neither returned nor added to the notes.
    QJsonObject second = goodItem("HASH-a");
    QJsonObject third = goodItem("hash-B");
    third["v"] = "4.2";
    third["i"] = "Newest notes";
    third["u"] = "https://example.com/Kestrix.zip";
    third["c"] = 1000000;
    third["s"] = 3000000;
    // A pre-release, which is why setShowPrereleases(true) is needed below; it also brings the
    // extra "^ THIS IS A PRERELEASE VERSION" line.
    third["t"] = 2;
    QJsonObject fourth = goodItem("hash-C");
    fourth["i"] = "Older notes";
    TLUpdateEngineV9::setShowPrereleases(true);
    TLUpdateEngineV9 engine;
    prepare(engine, feedText({first, second, third, fourth}));
    const kx::JSONItem result = engine.findMatchingRecord();
    ASSERT_TRUE(result);
    EXPECT_TRUE(logHas("Item 2 has the same hash as item 1"));
    EXPECT_EQ(result.value("h").toString(), "hash-B");
    EXPECT_EQ(result.value("v").toString(), "4.2");
    // The returned notes are those of both accepted items: hash-B's text, an empty line, five "^"
    // lines of details, a "---" separator, then hash-C's text, nine lines in all. The older item
    // adds its text without details of its own.
    const QStringList lines = result.value("i").toString().split('\n');
    ASSERT_EQ(lines.size(), 9) << result.value("i").toString().toStdString();
    EXPECT_EQ(lines[0], "Newest notes");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "^ https://example.com/Kestrix.zip");
    EXPECT_TRUE(lines[3].startsWith("^ Available "));
    EXPECT_EQ(lines[4], "^ THIS IS A PRERELEASE VERSION");
    // The free space asked for is archive plus expanded size: 1000000 + 3000000 = 4000000.
    EXPECT_EQ(lines[5], "^ Requires macOS 11.0, " + Tarnkit::formatBytes(4000000) + " of free space (archive: "
                            + Tarnkit::formatBytes(1000000) + ", expanded: " + Tarnkit::formatBytes(3000000) + ")");
    EXPECT_EQ(lines[6], "^ Supported architectures [\"x86_64\",\"arm64\"]. Current architecture: arm64");
    EXPECT_EQ(lines[7], "---");
    EXPECT_EQ(lines[8], "Older notes");
}

TEST_F(FeedMatchingTest, IgnoredItemOnlyInTheSilentCheck)
{
    // Written in capitals while the feed has "hash-1", so the match must ignore case.
    TLUpdateEngineV9::setIgnoreUpdateID("HASH-1");
    const QByteArray feed = feedText({goodItem("hash-1"), goodItem("hash-2")});
    TLUpdateEngineV9 engine;
    prepare(engine, feed);
    EXPECT_TRUE(engine.findMatchingRecord());
    engine.mode = TLUpdateEngineV9::silent;
    // Nothing is returned, although hash-2 is not ignored: the engine does not fall back to the
    // next item. The interactive search above, with the same feed and ignored ID, still offers the
    // update.
    EXPECT_FALSE(engine.findMatchingRecord());
    EXPECT_TRUE(logHas("The current item is set to be ignored and we're operating siltently, so we're ignoring it."));
}

TEST_F(FeedMatchingTest, ProcessingTriesTheProgramsOwnArchitecture)
{
    QJsonObject item = goodItem();
    // Leaves out arm64, so the first search finds nothing and the result can come only from the
    // second try.
    item["a"] = QJsonArray{"x86_64"};
    TLUpdateEngineV9 engine;
    prepare(engine, feedText({item}));
    int found = 0;
    QObject::connect(&engine, &TLUpdateEngineV9::updateFound, [&] { ++found; });
    engine.processUpdateData();
    // Exactly one signal, although two searches ran: the failed first one must not announce
    // anything.
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(logHas("No records found for \"arm64\", trying \"x86_64\"."));
    // The architecture that matched stays set on the engine after processing.
    EXPECT_EQ(engine.systemCPUArchitecture, "x86_64");
    // The found item is recorded as available and posted.
    EXPECT_TRUE(TLUpdateEngineV9::updateAvailable());
    // Compares the complete list, so a second or different post would fail as well.
    EXPECT_EQ(bus->posts, QStringList({"TLUpdateEngineV9.updateAvailable=true"}));
}

} // namespace

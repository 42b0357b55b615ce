/*
 * Runs whole update checks through TLUpdateEngineV9: a feed is synced from a local HTTPS server,
 * its signature is verified, and the result is matched against the installed bundle. Tests start
 * run() and wait for a signal or a progress message, then look at the offered update, the server's
 * request count and the copy kept in Caches. That copy links one check to the next, as it may
 * change just when a feed has verified. Signing key and default address are static, shared by all
 * engines, and are set before an engine runs.
 */
#include "tests/support/UpdateEngineTestSupport.h"
#include "tests/support/UpdateTestSupport.h"

#include "shared/bridge/Bundle.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/ManualClock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// A whole check: the feed synced over HTTPS into the Caches folder, verified
// and matched.
class UpdateCheckTest : public EngineTest {
protected:
    // Built from the home folder at each call, so it follows the home in force at that moment.
    static QString cachedFeed() { return QDir::homePath() + "/Library/Caches/com.tarnwell.kestrix4/kestrix4.tluf"; }
    void SetUp() override
    {
        EngineTest::SetUp();
        installMainBundle();
        // The public half of the key signPayload uses when no other is named; a different name
        // here would make the good feeds fail too.
        TLUpdateEngineV9::signingPublicKey = QString::fromLatin1(publicKeyHex("feed"));
    }
};

TEST_F(UpdateCheckTest, FeedIsFetchedVerifiedAndMatched)
{
    TestHttpsServer server;
    server.route("/kestrix/kestrix4.tluf",
                 Response{200, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, signPayload(feedText({goodItem()})), true});
    TLUpdateEngineV9::updateFileURLDefault = server.url("/kestrix/kestrix4.tluf");
    TLUpdateEngineV9 engine;
    engine.open();
    EXPECT_EQ(engine.appBundleIdentifier, "com.tarnwell.kestrix4");
    prepare(engine, {});
    // With text in updateData, run() works on that text and does not ask the server, so it must be
    // empty for a fetch.
    engine.updateData.clear();
    int found = 0;
    QObject::connect(&engine, &TLUpdateEngineV9::updateFound, [&] { ++found; });
    engine.run();
    // A progress message ends the wait as well, so a failed check is reported below with its own
    // text instead of running into the time limit.
    ASSERT_TRUE(waitUntil([&] { return found == 1 || !engine.progressMessage().isEmpty(); }));
    EXPECT_EQ(found, 1) << engine.progressTitle().toStdString() << ": " << engine.progressMessage().toStdString();
    EXPECT_EQ(engine.currentUpdate.value("h").toString(), "hash-1");
    EXPECT_TRUE(QFile::exists(QDir::homePath() + "/Library/Caches/com.tarnwell.kestrix4/kestrix4.tluf"));
    EXPECT_TRUE(TLUpdateEngineV9::updateAvailable());
}

// A feed that fails its signature is never kept in Caches; Check Again shows
// the held text's error again without asking the server.
TEST_F(UpdateCheckTest, TamperedFeedIsRefusedAndCheckAgainUsesTheHeldText)
{
    TestHttpsServer server;
    QByteArray signedFeed = signPayload(feedText({goodItem()}));
    // Changed after signing, so the signature no longer fits. The signature consists of
    // hexadecimal digits without a dot, so the replacement touches the data alone.
    signedFeed.replace("4.1", "9.9");
    server.route("/kestrix/kestrix4.tluf", Response{200, {}, signedFeed, true});
    TLUpdateEngineV9::updateFileURLDefault = server.url("/kestrix/kestrix4.tluf");
    TLUpdateEngineV9 engine;
    engine.open();
    QStringList errors;
    QObject::connect(&engine, &TLUpdateEngineV9::errorDisplayed,
                     [&](const QString& m, const QString& e) { errors << m + " | " + e; });
    engine.run();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList({"Failed to validate update data | Data verification failed"}));
    EXPECT_FALSE(engine.currentUpdate);
    EXPECT_FALSE(TLUpdateEngineV9::updateAvailable());
    // Verification comes before the copy is put in place, so the refused feed has left no file.
    EXPECT_FALSE(QFile::exists(cachedFeed()));

    const int requests = int(server.hits().size());
    engine.run();
    // Checked without a wait: the second run works on the held text and shows its error before it
    // returns.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last(), errors.first());
    EXPECT_EQ(int(server.hits().size()), requests);
    EXPECT_TRUE(logHas("run processing passed update data."));
}

// The kept copy is the last feed that verified: a refused one, one that is
// too large and one that comes too slowly all leave it as it was, and the
// window says why the check failed (once: no second message replaces it).
TEST_F(UpdateCheckTest, OnlyAVerifiedFeedReplacesTheKeptCopy)
{
    // Time stands still until the test moves it, so the deadline cannot end the cases that are not
    // about slowness.
    kx::ManualClock clock;
    TestHttpsServer server;
    const QByteArray good = signPayload(feedText({goodItem()}));
    // The route hands out this variable by reference, so the loop below changes the server's
    // answer by assigning to it.
    Response answer{200, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, good, true};
    server.route("/kestrix/kestrix4.tluf", [&](const QByteArray&) { return answer; });
    TLUpdateEngineV9::updateFileURLDefault = server.url("/kestrix/kestrix4.tluf");
    const QString address = server.url("/kestrix/kestrix4.tluf");
    {
        // The first check puts the verified feed in Caches; the cases below need it there. Its
        // engine is gone before they start.
        TLUpdateEngineV9 first;
        prepare(first, {});
        first.updateData.clear();
        first.updateFileURL = address;
        int found = 0;
        QObject::connect(&first, &TLUpdateEngineV9::updateFound, [&] { ++found; });
        first.run();
        ASSERT_TRUE(waitUntil([&] { return found == 1 || !first.progressMessage().isEmpty(); }));
        ASSERT_EQ(found, 1) << first.progressMessage().toStdString();
    }
    // The bound is 4 MiB: 4 * 1024 * 1024 = 4194304.
    const QString tooLarge = QStringLiteral("Unable to check for new version | %1 The answer from %2 is larger than the "
                                            "4194304 bytes allowed; it was not read further.")
                                 .arg(PelarLight::kErrorTooLarge)
                                 .arg(address);
    QByteArray forged = good;
    // Position 10 lies within the signature, behind the opening bracket. An "a" becomes "b" and
    // anything else becomes "a", so the byte always changes but stays a hexadecimal digit, and the
    // refusal comes from verification and not from unreadable digits.
    forged[10] = forged[10] == 'a' ? 'b' : 'a';
    struct Case {
        const char* name;
        Response response;
        QString error;
        bool slow;
    };
    // Pieces of 64 KiB reach the bound after 64 of them, and the next one is too much. An
    // announced size of 5000000 is above 4194304, so it is refused although just 100 bytes are
    // sent. The redirect is not followed: its status 302 becomes the error's number and the plain
    // address its message.
    const QList<Case> cases = {
        {"a bad signature", {200, {{"Last-Modified", "Wed, 02 Dec 2026 10:00:00 GMT"}}, forged, true},
         "Failed to validate update data | Data verification failed", false},
        {"a feed that never ends", {200, {}, QByteArray(64 * 1024, 'x'), false, true}, tooLarge, false},
        {"a size past the bound", {200, {{"Content-Length", "5000000"}}, QByteArray(100, 'x'), false}, tooLarge, false},
        {"a feed that comes too slowly", {200, {}, "x", false, true, 50},
         QStringLiteral("Unable to check for new version | %1 The answer from %2 did not arrive within 60 seconds; "
                        "the transfer was stopped.")
             .arg(PelarLight::kErrorTooSlow)
             .arg(address),
         true},
        {"a redirect down to plain HTTP", {302, {{"Location", server.plainUrl("/kestrix/kestrix4.tluf").toUtf8()}}, {}, true},
         "Unable to check for new version | 302 " + server.plainUrl("/kestrix/kestrix4.tluf"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.response;
        // A new engine per case holds no text or offer from the previous one; what they share is
        // the copy on disk.
        TLUpdateEngineV9 engine;
        prepare(engine, {});
        engine.updateData.clear();
        engine.updateFileURL = address;
        QStringList errors;
        QObject::connect(&engine, &TLUpdateEngineV9::errorDisplayed,
                         [&](const QString& m, const QString& e) { errors << m + " | " + e; });
        const int before = int(server.hits().size());
        engine.run();
        if (c.slow) {
            // The request must have reached the server before the clock moves, or the time would
            // pass before there is a transfer to stop.
            ASSERT_TRUE(waitUntil([&] { return int(server.hits().size()) > before; }));
            clock.advanceMilliseconds(TLUpdateEngineV9::kFeedDeadlineMilliseconds);
        }
        // The error alone is not enough: the sync must have ended too, so that the file checks
        // below see its final state.
        ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty() && !engine.fileSync().isConnected(); }));
        // Lets signals still queued arrive, so that a second, different message would be counted.
        QCoreApplication::processEvents();
        // (The matching may show its error once per architecture it tries.)
        errors.removeDuplicates();
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_EQ(errors.first(), c.error);
        // Offline, the copy an earlier check verified answers after the
        // reason; a refused feed never does.
        EXPECT_EQ(bool(engine.currentUpdate), c.error.startsWith("Unable to check")) << "the kept copy's offer";
        QFile kept(cachedFeed());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte, so a copy partly overwritten by a refused feed would show.
        EXPECT_EQ(kept.readAll(), good);
        // Hidden names are listed as well, so a staged download left beside the copy would be
        // found.
        EXPECT_EQ(QDir(QFileInfo(cachedFeed()).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"kestrix4.tluf"});
    }
}

// A kept copy past the bound (put there by anyone who can write to Caches)
// is not read into memory.
TEST_F(UpdateCheckTest, AKeptCopyIsReadWithinTheBound)
{
    TestHttpsServer server;
    server.route("/kestrix/kestrix4.tluf", Response{200, {{"Last-Modified", "same"}}, "unused", true});
    TLUpdateEngineV9 engine;
    prepare(engine, {});
    engine.updateData.clear();
    engine.updateFileURL = server.url("/kestrix/kestrix4.tluf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cachedFeed()).path()));
    QFile big(cachedFeed());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sets the length to 4194305 bytes, one past the bound, without writing any content.
    ASSERT_TRUE(big.resize(TLUpdateEngineV9::kFeedSizeLimit + 1));
    big.close();
    // The same date as the server's Last-Modified: the "HEAD" finds nothing new, so the check goes
    // on to read the kept copy and no "GET" follows.
    ASSERT_TRUE(kx::xattr::set(cachedFeed(), PelarFileSync::kRemoteModDateAttribute, "same"));
    QStringList errors;
    QObject::connect(&engine, &TLUpdateEngineV9::errorDisplayed,
                     [&](const QString& m, const QString& e) { errors << m + " | " + e; });
    engine.run();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"Failed to read update data file | The update data is larger than the 4194304 bytes "
                                  "allowed."});
    EXPECT_EQ(server.hitCount("GET"), 0);
}

TEST_F(UpdateCheckTest, SilentCheckWithoutUpdateClosesTheWindow)
{
    kx::ManualClock clock;
    TLUpdateEngineV9 engine;
    // The feed names another bundle than the installed one, so it is read without trouble but
    // offers nothing.
    prepare(engine, feedText({goodItem()}, "com.example.other"));
    engine.mode = TLUpdateEngineV9::silent;
    int closes = 0;
    QObject::connect(&engine, &TLUpdateEngineV9::closeRequested, [&] { ++closes; });
    engine.run();
    // run() has finished, yet the window is not closed at once; the close waits on the clock and
    // comes after 100 milliseconds.
    EXPECT_EQ(closes, 0);
    clock.advanceMilliseconds(100);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(logHas("Closeing due to no update and silent check."));
    EXPECT_TRUE(logHas("safeClose.Action"));
}

TEST_F(UpdateCheckTest, NoAddress)
{
    TLUpdateEngineV9 engine;
    engine.open();
    // Neither an address nor update data has been given to this engine. The refusal is ready when
    // run() returns, so no wait is needed.
    engine.run();
    EXPECT_EQ(engine.progressTitle(), "Unable to check for upates");
    EXPECT_EQ(engine.progressMessage(), "No URL specified for the remote update file.");
}

} // namespace

#include "tests/support/UpdateEngineTestSupport.h"
#include "tests/support/UpdateTestSupport.h"

#include "shared/bridge/Bundle.h"

#include "platform/core/ManualClock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// A whole check: the feed synced over HTTPS into the Caches folder, verified
// and matched.
class UpdateCheckTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        installMainBundle();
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
    engine.updateData.clear();
    int found = 0;
    QObject::connect(&engine, &TLUpdateEngineV9::updateFound, [&] { ++found; });
    engine.run();
    ASSERT_TRUE(waitUntil([&] { return found == 1 || !engine.progressMessage().isEmpty(); }));
    EXPECT_EQ(found, 1) << engine.progressTitle().toStdString() << ": " << engine.progressMessage().toStdString();
    EXPECT_EQ(engine.currentUpdate.value("h").toString(), "hash-1");
    EXPECT_TRUE(QFile::exists(QDir::homePath() + "/Library/Caches/com.tarnwell.kestrix4/kestrix4.tluf"));
    EXPECT_TRUE(TLUpdateEngineV9::updateAvailable());
}

TEST_F(UpdateCheckTest, TamperedFeedIsRefusedAndCheckAgainUsesTheHeldText)
{
    TestHttpsServer server;
    QByteArray signedFeed = signPayload(feedText({goodItem()}));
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

    const int requests = int(server.hits().size());
    engine.run();
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last(), errors.first());
    EXPECT_EQ(int(server.hits().size()), requests);
    EXPECT_TRUE(logHas("run processing passed update data."));
}

TEST_F(UpdateCheckTest, SilentCheckWithoutUpdateClosesTheWindow)
{
    kx::ManualClock clock;
    TLUpdateEngineV9 engine;
    prepare(engine, feedText({goodItem()}, "com.example.other"));
    engine.mode = TLUpdateEngineV9::silent;
    int closes = 0;
    QObject::connect(&engine, &TLUpdateEngineV9::closeRequested, [&] { ++closes; });
    engine.run();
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
    engine.run();
    EXPECT_EQ(engine.progressTitle(), "Unable to check for upates");
    EXPECT_EQ(engine.progressMessage(), "No URL specified for the remote update file.");
}

} // namespace

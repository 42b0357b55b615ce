/*
 * Exercises PelarLight over local HTTPS servers and, for signatures, on payloads in memory. A
 * recorder turns the fetcher's signals into one ordered list of lines, and a test starts a
 * request, runs the event loop until the last line says the connection is off, then compares the
 * list. Since the outcome comes just before that closing line, many checks read the second line
 * from the end. Limits, addresses and keys are set on the fetcher before the call that uses them.
 */
#include "app/core/update/PelarLight.h"

#include "tests/support/UpdateTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// Every event of a fetcher as one line, in order.
struct Recorder {
    // Here "light" names the constructor's parameter, which the lambdas do not capture; they reach
    // the member through this. The file handler does the same for its own parameter.
    explicit Recorder(PelarLight& light) : light(light)
    {
        QObject::connect(&light, &PelarLight::connectionChanged, [this] {
            events << QStringLiteral("connectionChanged %1").arg(this->light.isConnected() ? "on" : "off");
        });
        // The command comes from the request's record, so a "GET" and a "HEAD" with the same
        // status give different lines.
        QObject::connect(&light, &PelarLight::receivedHeadersRaised,
                         [this](QNetworkReply*, const kx::Dictionary& record, const QString&, int status) {
                             events << QStringLiteral("headers %1 %2")
                                           .arg(record.value(QStringLiteral("command")).toString())
                                           .arg(status);
                         });
        QObject::connect(&light, &PelarLight::errorRaised,
                         [this](QNetworkReply*, const kx::Dictionary&, qint64 number, const QString& message) {
                             events << QStringLiteral("error %1").arg(number);
                             lastMessage = message;
                         });
        QObject::connect(&light, &PelarLight::receivedContentRaised,
                         [this](QNetworkReply*, const kx::Dictionary&, const QString&, int status,
                                const kx::MemoryBlock& content) {
                             events << QStringLiteral("content %1").arg(status);
                             body = content.toByteArray();
                         });
        QObject::connect(&light, &PelarLight::receivedFileRaised,
                         [this](QNetworkReply*, const kx::Dictionary&, const QString&, int status,
                                const kx::FileItem& file) {
                             events << QStringLiteral("file %1").arg(status);
                             this->file = file;
                         });
    }
    // Judged by the last recorded line and not by isConnected(): it is false before the first
    // event and again after a test clears the list, so a wait cannot end on an earlier request's
    // result.
    bool idle() const { return !events.isEmpty() && events.last() == QLatin1String("connectionChanged off"); }

    PelarLight& light;
    QStringList events;
    // Clearing the events leaves this text, the body and the file from the previous request in
    // place.
    QString lastMessage;
    QByteArray body;
    kx::FileItem file;
};

class PelarLightTest : public ::testing::Test {
protected:
    // Makes the certificates of the test servers acceptable; without it the HTTPS requests would
    // end in the handshake.
    void SetUp() override { trustTestAuthority(); }
};

TEST_F(PelarLightTest, ContentArrivesBetweenTheConnectionChanges)
{
    TestHttpsServer server;
    server.route("/feed.tluf", Response{200, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, "hello", true});
    PelarLight light;
    Recorder recorder(light);
    light.URL = server.url(QStringLiteral("/feed.tluf"));
    light.getContent();
    // No event loop has run since the call, so the request is still open here.
    EXPECT_TRUE(light.isConnected());
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on", "headers GET 200", "content 200",
                                            "connectionChanged off"}));
    EXPECT_EQ(recorder.body, "hello");
    EXPECT_EQ(light.remoteModificationDate, "Tue, 01 Dec 2026 10:00:00 GMT");
    // The size is kept as text: "hello" has 5 bytes.
    EXPECT_EQ(light.remoteContentSize, "5");
    EXPECT_EQ(light.currentSocket(), nullptr);
}

// A body into memory or into a file ends at the size bound, whether the
// server announces its size or sends it without end; one exactly at the
// bound still arrives whole.
TEST_F(PelarLightTest, BodiesEndAtTheSizeBound)
{
    const QByteArray bound(1000, 'b');
    struct Case {
        const char* name;
        Response response;
        bool intoFile;
        QString outcome;
    };
    // The bound is inclusive: 1000 bytes pass and 1001 are refused. For the answers without end,
    // three pieces of 300 make 900 and still fit, while a fourth would make 1200. The second case
    // leaves out the announced size, so its length is known when the body ends.
    const QList<Case> cases = {
        {"exactly the bound", {200, {}, bound, true}, false, "content 200"},
        {"exactly the bound, into a file", {200, {}, bound, false}, true, "file 200"},
        {"announced past it", {200, {}, bound + "b", true}, false, QStringLiteral("error %1").arg(PelarLight::kErrorTooLarge)},
        {"without end", {200, {}, QByteArray(300, 'b'), false, true}, false,
         QStringLiteral("error %1").arg(PelarLight::kErrorTooLarge)},
        {"without end, into a file", {200, {}, QByteArray(300, 'b'), false, true}, true,
         QStringLiteral("error %1").arg(PelarLight::kErrorTooLarge)},
    };
    // Shared by the cases, so both downloads into a file aim at the same name.
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpsServer server;
        server.route("/feed.tluf", c.response);
        PelarLight light;
        // Set before the request starts. A new server, fetcher and recorder per case keep one
        // case's events and limits out of the next.
        light.maximumContentSize = bound.size();
        Recorder recorder(light);
        light.URL = server.url(QStringLiteral("/feed.tluf"));
        if (c.intoFile)
            light.getFile(kx::FileItem(folder.filePath("feed.tluf")));
        else
            light.getContent();
        ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
        // The wait ended on "connectionChanged off", so the line before it is the outcome,
        // whatever came earlier.
        EXPECT_EQ(recorder.events.value(recorder.events.size() - 2), c.outcome) << recorder.events.join(", ").toStdString();
        if (c.outcome == "content 200") {
            EXPECT_EQ(recorder.body, bound);
        }
        // Both successful kinds, "content 200" and "file 200", stop here; what follows concerns
        // refusals.
        if (!c.outcome.startsWith("error"))
            continue;
        // The message names the address and the bound in force, 1000 here, so the text must change
        // along with the size of bound.
        EXPECT_EQ(recorder.lastMessage, QStringLiteral("The answer from %1 is larger than the 1000 bytes allowed; it was "
                                                       "not read further.")
                                            .arg(light.URL));
        // A refused body must not be handed over in part either.
        EXPECT_FALSE(recorder.events.contains("content 200"));
    }
}

// The process's peak resident memory so far, in KiB, as the kernel counts it.
qint64 peakKib()
{
    // This file is provided by Linux. Where it cannot be opened, two readings are both -1 and
    // their difference is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   12345 kB" loses its six-character label and the padding; the first
    // word left is 12345. A missing line gives -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What comes before the body is bounded too: 64 KiB and 100 lines (the
// server adds Content-Length and Connection to the headers given). A block
// that never ends, of short lines or of one long line, ends the request at
// once, in a few MiB, long before the deadline; a block within the bounds
// is read as any other.
TEST_F(PelarLightTest, HeaderBlocksEndAtTheirBounds)
{
    // Builds lines with different names, X-Filler-0 onwards, each with a value of the given
    // length. With the server's two own lines, 98 make exactly 100 and 99 make 101.
    const auto headers = [](int count, int length) {
        QList<QPair<QByteArray, QByteArray>> list;
        for (int i = 0; i < count; ++i)
            list.append({"X-Filler-" + QByteArray::number(i), QByteArray(length, 'h')});
        return list;
    };
    const QString tooMany = QStringLiteral("The answer from %1 has more than 100 header lines; it was not read further.");
    const QString tooLong = QStringLiteral("The answer from %1 has a header longer than 65536 bytes; it was not read further.");
    struct Case {
        const char* name;
        Response response;
        QString refusal;   // empty: read
    };
    Response endlessLines{200, {}, {}, true};
    // The line break makes a repeat a whole header line of 13 bytes. A hundred of them are 1300
    // bytes, far below 64 KiB, so the count of lines is the bound that is met first.
    endlessLines.endlessHeader = "X-Filler: h\r\n";
    Response endlessLine{200, {}, {}, true};
    // Without a line break the repeats join into one line. A piece has 10 + 1024 = 1034 bytes, so
    // 63 of them make 65142 and the next one passes 65536, while the count of lines stays low.
    endlessLine.endlessHeader = "X-Filler: " + QByteArray(1024, 'h');
    // The sizes lie on both sides of the byte bound: 60 KiB is 61440 bytes and leaves room for the
    // other lines, while a value of 64 KiB fills all 65536 by itself and the header's name puts it
    // over.
    const QList<Case> cases = {
        {"100 lines", {200, headers(98, 10), "body", true}, {}},
        {"101 lines", {200, headers(99, 10), "body", true}, tooMany},
        {"60 KiB", {200, headers(1, 60 * 1024), "body", true}, {}},
        {"64 KiB and more", {200, headers(1, 64 * 1024), "body", true}, tooLong},
        {"lines without end", endlessLines, tooMany},
        {"a line without end", endlessLine, tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpsServer server;
        server.route("/feed.tluf", c.response);
        PelarLight light;
        light.maximumContentSize = 1000;
        // Not waited for: the bounds end the request long before.
        light.deadlineMilliseconds = 5000;
        Recorder recorder(light);
        light.URL = server.url(QStringLiteral("/feed.tluf"));
        // Read just before the request. The kernel's peak does not fall by itself, so the later
        // difference is growth beyond what the process had already used.
        const qint64 before = peakKib();
        light.getContent();
        ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
        // The readings are in KiB, so the limit is 32 MiB.
        EXPECT_LT(peakKib() - before, 32 * 1024) << "the request held " << peakKib() - before << " KiB more";
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(recorder.events.value(recorder.events.size() - 2), "content 200") << recorder.events.join(", ").toStdString();
            EXPECT_EQ(recorder.body, "body");
        } else {
            // Header refusals carry Qt's ProtocolFailure number, not the kErrorTooLarge used for
            // bodies; a caller can tell the two apart by it.
            EXPECT_EQ(recorder.events.value(recorder.events.size() - 2), QStringLiteral("error %1").arg(int(QNetworkReply::ProtocolFailure)))
                << recorder.events.join(", ").toStdString();
            EXPECT_EQ(recorder.lastMessage, c.refusal.arg(light.URL));
            // The body must not be delivered once its headers were refused.
            EXPECT_FALSE(recorder.events.contains("content 200"));
        }
    }
}

TEST_F(PelarLightTest, StatusesOtherThan200)
{
    TestHttpsServer server;
    // Only this path has a route; "/missing" below has none and is answered with 404.
    server.route("/broken", Response{500, {}, "oops", true});
    PelarLight light;
    Recorder recorder(light);

    // A "GET" answered 404 is an error whose message is the address.
    light.URL = server.url(QStringLiteral("/missing"));
    light.getContent();
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on", "headers GET 404", "error 404",
                                            "connectionChanged off"}));
    EXPECT_EQ(recorder.lastMessage, light.URL);

    // A "HEAD" reports its status through its headers only; no Last-Modified
    // header leaves the date empty.
    recorder.events.clear();
    // A value is planted so that the empty string checked at the end shows the answer overwrote
    // it.
    light.remoteModificationDate = QStringLiteral("old");
    light.URL = server.url(QStringLiteral("/broken"));
    light.getHeaders();
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    // The same fetcher raised "error 404" for a "GET"; here a 500 adds no error line, so callers
    // of getHeaders must look at the status in the headers event.
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on", "headers HEAD 500", "connectionChanged off"}));
    EXPECT_EQ(light.remoteModificationDate, "");
}

TEST_F(PelarLightTest, DownloadIntoAFile)
{
    TestHttpsServer server;
    const QByteArray body(300000, 'x');
    server.route("/archive.zip", Response{200, {}, body, true});
    QTemporaryDir dir;
    const kx::FileItem target(dir.filePath(QStringLiteral("archive.zip")));
    PelarLight light;
    Recorder recorder(light);
    // Overwritten at each progress signal, so at the end it holds the last count, which must be
    // the full 300000 bytes.
    qint64 lastReceived = 0;
    QObject::connect(&light, &PelarLight::receiveProgress,
                     [&](QNetworkReply*, const kx::Dictionary&, qint64 received, qint64) { lastReceived = received; });
    light.URL = server.url(QStringLiteral("/archive.zip"));
    light.getFile(target);
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events.value(2), "file 200");
    EXPECT_EQ(recorder.file, target);
    EXPECT_EQ(lastReceived, body.size());
    QFile file(target.nativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
}

// A link standing at the target's name goes as the link: the download is a
// new file there, and what the link led to stays as it was.
TEST_F(PelarLightTest, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    TestHttpsServer server;
    const QByteArray body(1000, 'x');
    server.route("/archive.zip", Response{200, {}, body, true});
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        // The inner block closes the file, so its text is on disk before the link is made and the
        // download starts.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const kx::FileItem target(dir.filePath(QStringLiteral("archive.zip")));
    // The first argument is what the link leads to and the second is the link's own name. A plain
    // open for writing at the target would follow it into victim.txt.
    ASSERT_TRUE(QFile::link(victim, target.nativePath()));
    PelarLight light;
    Recorder recorder(light);
    light.URL = server.url(QStringLiteral("/archive.zip"));
    light.getFile(target);
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events.value(2), "file 200");
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // isSymLink() looks at the entry itself. Together with the body read below, it shows that a
    // regular file has taken the link's place.
    EXPECT_FALSE(QFileInfo(target.nativePath()).isSymLink());
    QFile file(target.nativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
}

TEST_F(PelarLightTest, TwoRequestsAndDisconnect)
{
    TestHttpsServer server;
    server.route("/a", Response{200, {}, "a", true});
    PelarLight light;
    Recorder recorder(light);
    light.URL = server.url(QStringLiteral("/a"));
    light.getContent();
    // A second call neither cancels nor replaces the first: both raise "on" at once, and both
    // bodies arrive.
    light.getContent();
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on", "connectionChanged on"}));
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events.count(QStringLiteral("content 200")), 2);
    // "off" belongs to the fetcher and not to a single request, so it is raised when the last of
    // the two ends.
    EXPECT_EQ(recorder.events.count(QStringLiteral("connectionChanged off")), 1);

    // disconnect ends the newest request at once.
    recorder.events.clear();
    light.getContent();
    // No event loop runs between the two calls, so no answer can slip in and the list is exactly
    // "on" and "off".
    light.disconnect();
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on", "connectionChanged off"}));
    EXPECT_FALSE(light.isConnected());
}

TEST_F(PelarLightTest, FlushCacheForgetsRequestsInFlight)
{
    TestHttpsServer server;
    server.route("/a", Response{200, {}, "a", true});
    PelarLight light;
    Recorder recorder(light);
    light.URL = server.url(QStringLiteral("/a"));
    light.getContent();
    light.flushCache();
    // The fetcher counts as unconnected at once, although the request may still reach the server.
    EXPECT_FALSE(light.isConnected());
    // Seeing the hit proves that the forgotten request was really sent, so an answer to it is
    // possible.
    ASSERT_TRUE(waitUntil([&] { return server.hits().size() == 1; }));
    // Give the answer time to arrive through the loop; it raises nothing.
    light.getContent();
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    // The one body belongs to the second request; a late answer to the first would make the count
    // 2.
    EXPECT_EQ(recorder.events.count(QStringLiteral("content 200")), 1);
}

TEST_F(PelarLightTest, RefusesUntrustedServersAndPlainHttp)
{
    // This server's certificate comes from an authority other than the one trusted in the set-up.
    TestHttpsServer stranger(QStringLiteral("stranger"));
    stranger.route("/feed.tluf", Response{200, {}, "secret", true});
    PelarLight light;
    Recorder recorder(light);
    light.URL = stranger.url(QStringLiteral("/feed.tluf"));
    light.getContent();
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    // Index 1 would hold a headers line had any answer been read; the handshake error stands there
    // instead.
    EXPECT_EQ(recorder.events.value(1), QStringLiteral("error %1").arg(int(QNetworkReply::SslHandshakeFailedError)));
    EXPECT_TRUE(recorder.body.isEmpty());

    // A server with the trusted certificate, so the plain address alone accounts for the refusal.
    TestHttpsServer server;
    server.route("/feed.tluf", Response{200, {}, "plain", true});
    recorder.events.clear();
    light.URL = server.plainUrl(QStringLiteral("/feed.tluf"));
    light.getContent();
    ASSERT_TRUE(waitUntil([&] { return recorder.idle(); }));
    EXPECT_EQ(recorder.events, QStringList({"connectionChanged on",
                                            QStringLiteral("error %1").arg(int(QNetworkReply::ProtocolUnknownError)),
                                            "connectionChanged off"}));
    EXPECT_EQ(recorder.lastMessage, "Only HTTPS addresses are accepted: " + light.URL);
    // The scheme is checked before anything is sent, so the server has counted no request.
    EXPECT_TRUE(server.hits().isEmpty());
}

TEST(PelarLightSignature, SignedPayloads)
{
    const QByteArray feed = R"({"bundleIdentifier":"com.example.app","f":9,"items":[]})";
    // A signed payload is the signature in square brackets followed directly by the data.
    const QByteArray good = signPayload(feed);
    QByteArray flipped = good;
    // The feed ends in "[]}", so the third byte from the end is "[". Flipping its lowest bit turns
    // 0x5B into 0x5A, "Z": the data changes while the signature in front stays whole.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x01);

    struct Case {
        const char* name;
        QByteArray payload;
        QByteArray key;
        bool verified;
        QString error;
        QByteArray data;
    };
    const QByteArray key = publicKeyHex(QStringLiteral("feed"));
    // The two messages separate a key that cannot be used from data that does not match. The data
    // column is filled for refusals as well, with whatever follows the first bracket pair, so a
    // caller must go by the returned value and not by whether data came back. Signed empty data
    // still verifies.
    const Case cases[] = {
        {"signed", good, key, true, {}, feed},
        {"one byte changed", flipped, key, false, "Data verification failed", flipped.mid(flipped.indexOf(']') + 1)},
        {"other key", signPayload(feed, QStringLiteral("other")), key, false, "Data verification failed", feed},
        {"key is no key", good, "3082010a02820101", false, "Pelar Key failed to validate", feed},
        {"key is no hexadecimal", good, "not a key", false, "Pelar Key failed to validate", feed},
        {"no key", good, "", false, "Pelar Key failed to validate", feed},
        {"unsigned", "{\"f\":9}", key, false, "Data verification failed", "{\"f\":9}"},
        // Without a signature the first bracket pair of the data is taken for one.
        {"unsigned with brackets", feed, key, false, "Data verification failed",
         R"({"bundleIdentifier":"com.example.app","f":9,"items":})"},
        {"odd digits", "[abc]" + feed, key, false, "Data verification failed", feed},
        {"empty data", signPayload(""), key, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PelarLight light;
        light.signingPublicKey = kx::MemoryBlock::fromBytes(c.key);
        kx::MemoryBlock data;
        // The marker shows whether the error was written: a success must leave it as it was.
        QString error = QStringLiteral("untouched");
        EXPECT_EQ(light.validateSignedData(kx::MemoryBlock::fromBytes(c.payload), data, error), c.verified);
        EXPECT_EQ(error, c.verified ? QStringLiteral("untouched") : c.error);
        EXPECT_EQ(data.toByteArray(), c.data);
    }
}

} // namespace

// The notarization log fetched by address: the handler's lines for each kind
// of answer, and the fetch itself against a local HTTPS server that answers or
// sends too much, one that never answers (60 seconds on the manual clock) and
// an address that is not HTTPS.

#include "tests/app/progress/jobs/NotaryHarness.h"

#include "app/progress/jobs/NotaryRemoteLog.h"

#include "tests/support/UpdateTestSupport.h"

#include <QTcpServer>

namespace kxtest {
namespace {

class NotaryRemoteLogTest : public NotaryTest {
protected:
    std::shared_ptr<kxdProgressItem> job(const QString& name)
    {
        auto item = std::make_shared<kxdProgressItem>();
        item->identifier = name;
        item->setRow(m_row);
        return item;
    }
};

TEST_F(NotaryRemoteLogTest, AnswerLinesTable)
{
    const struct {
        const char* name;
        int status;
        QByteArray body;
        QStringList lines;   // after the status line
    } rows[] = {
        {"not found", 404, "<html>nope</html>", {}},
        {"null issues", 200, R"({"issues":null})", {}},
        {"two issues", 200,
         R"({"issues":[{"message":"The binary is not signed.","path":"S.zip/S.app/Contents/MacOS/S"},{"message":"No runtime.","path":"S.zip/S.app"}]})",
         {"The binary is not signed. in S.zip/S.app/Contents/MacOS/S", "No runtime. in S.zip/S.app"}},
        {"a number stops the listing", 200,
         R"({"issues":[{"message":"first","path":"a"},{"message":5,"path":"b"},{"message":"third","path":"c"}]})",
         {"first in a"}},
        {"missing parts read Unknown", 200, R"({"issues":[{"path":"a"},{"message":"m"}]})",
         {"Unknown in a", "m in Unknown"}},
        {"not JSON", 200, "{issues", {}},
        {"not UTF-8", 200, "{\"issues\":[{\"message\":\"\xff\",\"path\":\"a\"}]}", {}},
        {"not an object", 200, "[1,2]", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = log().size();
        workplace::socketWithTag socket;
        socket.tag = job("Sample.zip");
        workplace::remoteLogCollected(socket, "http://x", row.status, row.body);
        const QStringList lines = log().mid(before);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "Remote Log status: " + QString::number(row.status) + " data: " + QString::fromUtf8(row.body));
        EXPECT_EQ(lines.mid(1), row.lines);
    }
}

TEST_F(NotaryRemoteLogTest, FetchesEndWithAnAnswerOrAReason)
{
    // HTTPS with the test authority trusted; a plain TCP server that never
    // finishes the handshake; an address that is not HTTPS.
    updatetest::trustTestAuthority();
    updatetest::TestHttpsServer server;
    server.route("/log.json", updatetest::Response{200, {{"Content-Type", "application/json"}},
                                                   R"({"issues":[{"message":"The binary is not signed.","path":"S.zip/S"}]})"});
    server.route("/huge", updatetest::Response{200, {}, QByteArray(11 * 1024 * 1024, 'x')});
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString never = "https://127.0.0.1:" + QString::number(silent.serverPort()) + "/never";

    workplace::fetchRemoteLog(job("Answered.zip"), server.url("/log.json"));
    workplace::fetchRemoteLog(job("Waiting.zip"), never);
    workplace::fetchRemoteLog(job("Huge.zip"), server.url("/huge"));
    workplace::fetchRemoteLog(job("Plain.zip"), server.plainUrl("/log.json"));
    ASSERT_EQ(workplace::remoteLogGetters.size(), 4);
    ASSERT_TRUE(runUntil([&] { return workplace::remoteLogGetters.size() == 1; }));
    // The one left waits until the clock says 60 seconds passed.
    m_clock.advanceMilliseconds(workplace::kRemoteLogTimeoutMs - 1);
    EXPECT_EQ(workplace::remoteLogGetters.size(), 1);
    m_clock.advanceMilliseconds(1);
    EXPECT_TRUE(workplace::remoteLogGetters.isEmpty());

    // Each job's lines under its own name.
    const QString text = rawLog();
    const auto has = [&](const QString& name, const QString& line) {
        return text.contains((name + ':' + QString(20, ' ')).left(20) + '\t' + line);
    };
    EXPECT_TRUE(has("Answered.zip", "Getting Apple's remote log from " + server.url("/log.json"))) << text.toStdString();
    EXPECT_TRUE(has("Answered.zip", "The binary is not signed. in S.zip/S")) << text.toStdString();
    EXPECT_TRUE(has("Waiting.zip", "Remote Log status: 0 data: no answer within 60 seconds")) << text.toStdString();
    EXPECT_TRUE(has("Huge.zip", "Remote Log status: 0 data: the log is larger than 10 MB")) << text.toStdString();
    EXPECT_FALSE(has("Huge.zip", "Remote Log status: 200")) << text.toStdString();
    EXPECT_TRUE(has("Plain.zip", "Remote Log status: 0 data: ")) << text.toStdString();
    EXPECT_FALSE(has("Plain.zip", "The binary is not signed.")) << "a log is read over HTTPS only";
    EXPECT_EQ(server.hits().size(), 2);
}

} // namespace
} // namespace kxtest

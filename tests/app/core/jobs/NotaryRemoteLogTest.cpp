// The notarization log fetched by address: the handler's lines for each kind
// of answer, and the fetch itself against a local server that answers, one
// that never does (60 seconds on the manual clock) and one that sends too much.

#include "tests/app/core/jobs/NotaryHarness.h"

#include "app/core/jobs/NotaryRemoteLog.h"

#include <QTcpServer>
#include <QTcpSocket>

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
    // A server that answers the first connection, keeps the second waiting and
    // sends the third more than 10 MB.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QList<QTcpSocket*> open;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = server.nextPendingConnection()) {
            const int number = ++connections;
            open.append(peer);
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, number] {
                const QByteArray request = peer->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                if (request.startsWith("GET /log.json")) {
                    const QByteArray body = R"({"issues":[{"message":"The binary is not signed.","path":"S.zip/S"}]})";
                    peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                }
                else if (request.startsWith("GET /huge")) {
                    const qint64 size = 11 * 1024 * 1024;
                    peer->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n");
                    peer->write(QByteArray(size, 'x'));
                }
                (void)number;
            });
        }
    });
    const QString base = "http://127.0.0.1:" + QString::number(server.serverPort());
    auto answered = job("Answered.zip");
    auto waiting = job("Waiting.zip");
    auto huge = job("Huge.zip");
    workplace::fetchRemoteLog(answered, base + "/log.json");
    workplace::fetchRemoteLog(waiting, base + "/never");
    workplace::fetchRemoteLog(huge, base + "/huge");
    ASSERT_EQ(workplace::remoteLogGetters.size(), 3);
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
    EXPECT_TRUE(has("Answered.zip", "Getting Apple's remote log from " + base + "/log.json")) << text.toStdString();
    EXPECT_TRUE(has("Answered.zip", "The binary is not signed. in S.zip/S")) << text.toStdString();
    EXPECT_TRUE(has("Waiting.zip", "Remote Log status: 0 data: no answer within 60 seconds")) << text.toStdString();
    EXPECT_TRUE(has("Huge.zip", "Remote Log status: 0 data: the log is larger than 10 MB")) << text.toStdString();
    EXPECT_FALSE(has("Huge.zip", "Remote Log status: 200")) << text.toStdString();
    qDeleteAll(open);
}

} // namespace
} // namespace kxtest

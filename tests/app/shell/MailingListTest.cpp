// The mailing-list invitation: which launches show it, and the window on a
// real web engine (its page, its three action addresses, Sign-Up disabled in
// a build without a subscribe address). Chromium runs on real time, so every
// wait is bounded and ends on the view's own events.
#include "app/shell/joinMailingListWindow.h"

#include "app/core/kit/DocumentWindows.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/web/HTMLViewer.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"
#include "tests/support/WebEngineWait.h"
#include "tests/support/ForkedRunnerCheck.h"
#include "tests/support/UnansweredMessageCheck.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QtTest/QTest>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <functional>

namespace kxtest {
namespace {

class MailingListTest : public GuiTest {
protected:
    // The tests reach the stored answer through this domain to set or clear it. The key
    // "maillingList.hasInteracted" must keep its spelling with the double "l", or the window would
    // not see what a test stored.
    kx::ns::Ref<kx::ns::UserDefaults> defaults() { return kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2")); }

    // Turns the view's callback into a plain return value by waiting until it has come. The
    // separate flag is needed because an invalid QVariant is also a possible result. On a time-out
    // the failure is recorded with the script's text, the test goes on, and the invalid value
    // returned reads as false, 0 or an empty string.
    QVariant run(joinMailingListWindow& window, const QString& script)
    {
        QVariant answer;
        bool arrived = false;
        window.HTMLViewer1->evaluateJavaScript(script, [&](const QVariant& result, const kx::ns::Ref<kx::ns::Error>&) {
            answer = result;
            arrived = true;
        });
        EXPECT_TRUE(waitFor([&] { return arrived; })) << script.toStdString();
        return answer;
    }
    // The window, shown, with its page loaded.
    std::shared_ptr<joinMailingListWindow> shownWindow()
    {
        auto window = joinMailingListWindow::instance();
        window->showCentred();
        // The window handles the view's events itself; the page is there
        // once its script has run.
        EXPECT_TRUE(waitFor([&] {
            // A blank page can report 'complete' too, so the page's own function is asked for as
            // well. Until both hold, run() gives false and the wait asks again.
            return run(*window, QStringLiteral("document.readyState === 'complete' && typeof kxSignedUp === 'function'")).toBool();
        }));
        return window;
    }
};

TEST_F(MailingListTest, EveryFifthLaunchUntilAnswered)
{
    // shouldShow() is not a mere question: each call counts one launch. With 5, calls 5 and 10 say
    // yes and the count ends at 10.
    joinMailingListWindow::showOnLaunchNumber = 5;
    QList<bool> shown;
    for (int launch = 1; launch <= 10; ++launch)
        shown << joinMailingListWindow::shouldShow();
    EXPECT_EQ(shown, (QList<bool>{false, false, false, false, true, false, false, false, false, true}));
    EXPECT_EQ(joinMailingListWindow::launchCount(), 10);

    // Once answered: never again, and the count stops.
    defaults()->setBool(true, QStringLiteral("maillingList.hasInteracted"));
    // Launch 15 would be a multiple of 5, so the range would catch an answer that is not
    // respected; the count staying at 10 shows that these calls are no longer counted.
    for (int launch = 11; launch <= 15; ++launch)
        EXPECT_FALSE(joinMailingListWindow::shouldShow());
    EXPECT_EQ(joinMailingListWindow::launchCount(), 10);

    // With 0 the very next launch shows the window, although it would be the eleventh and no
    // multiple of 5. The stored answer has to be cleared first, because it rules out showing.
    joinMailingListWindow::showOnLaunchNumber = 0;
    defaults()->removeObjectForKey(QStringLiteral("maillingList.hasInteracted"));
    EXPECT_TRUE(joinMailingListWindow::shouldShow());
}

// Start-up's turn: the fifth launch shows the window (not the class's
// default of every third), the others show none; it comes up in front of the
// start window that start-up brings up after it.
TEST_F(MailingListTest, StartupShowsTheWindowOnTheFifthLaunch)
{
    // A deliberately different value: were it left standing, the third launch would show the
    // window. showAtLaunch() replaces it with 5, as checked after the loop.
    joinMailingListWindow::showOnLaunchNumber = 3;
    for (int launch = 1; launch <= 4; ++launch)
        joinMailingListWindow::showAtLaunch();
    EXPECT_EQ(joinMailingListWindow::showOnLaunchNumber, 5);
    // Lets pending events run, so a window whose showing was merely queued would be there before
    // the list is checked for being empty.
    QTest::qWait(20);
    EXPECT_TRUE(kx::ui::Window::windowsFrontToBack().isEmpty());
    joinMailingListWindow::showAtLaunch();
    ASSERT_EQ(joinMailingListWindow::launchCount(), 5);
    kx::ui::appkit::install();
    // Made and shown after the invitation, so by order of showing alone it would end up on top;
    // the checks below demand the opposite.
    auto start = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Document);
    Tarnkit::showWhenReady(*start);
    auto window = joinMailingListWindow::instance();
    EXPECT_TRUE(waitFor([&] { return window->visible() && start->visible(); }));
    ASSERT_FALSE(kx::ui::Window::windowsFrontToBack().isEmpty());
    EXPECT_EQ(kx::ui::Window::windowsFrontToBack().first(), window.get());
    EXPECT_EQ(QApplication::activeWindow(), window->widget()->window());
    EXPECT_FALSE(window->isModal());
    (void)window->Close();
    (void)start->Close();
}

// Escape closes the window also while the page has the keyboard.
TEST_F(MailingListTest, EscapeClosesTheWindow)
{
    auto window = shownWindow();
    window->HTMLViewer1->view()->setFocus();
    // The web view hands its focus to an inner widget, so the key press is sent to whichever
    // widget really has the keyboard rather than to the view.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return window->isClosed(); }));
    // Escape is no answer: nothing is stored, and later launches may show the window again.
    EXPECT_FALSE(joinMailingListWindow::hasInteracted());
}

// The page's links in mixed case without "/" reach the window as the view
// reports them; each closes the window, and only "Don't Ask Me Again" is
// recorded.
TEST_F(MailingListTest, TheActionAddresses)
{
    struct Case {
        const char* name;
        QString script;
        bool recorded;
    };
    const QList<Case> cases = {
        {"Later", QStringLiteral("document.getElementById('later').click()"), false},
        {"the close address", QStringLiteral("location.href = 'HTTPS://CLOSE.kx4.invalid'"), false},
        {"Don't Ask Me Again", QStringLiteral("document.getElementById('dama').click()"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is stored outside the window and would carry over from one case to the next,
        // so each starts unanswered.
        defaults()->removeObjectForKey(QStringLiteral("maillingList.hasInteracted"));
        auto window = shownWindow();
        EXPECT_TRUE(window->visible());
        // The page is the same in every case, so its title, heading and picture are checked once,
        // in the first.
        if (QString(c.name) == QStringLiteral("Later")) {
            EXPECT_EQ(window->title(), QStringLiteral("Join the Tarnwell Mailing List"));
            // Sign-Up is off in a build without a subscribe address.
            EXPECT_TRUE(run(*window, QStringLiteral("document.getElementById('signup').disabled")).toBool());
            EXPECT_EQ(run(*window, QStringLiteral("document.querySelector('h1').textContent")).toString(),
                      QStringLiteral("Join the Tarnwell mailing list"));
            QImage shot;
            // A loaded document need not be painted yet, so pictures are taken until one has
            // content.
            ASSERT_TRUE(waitFor([&] {
                shot = screenshot(window->HTMLViewer1->view()->window(), QStringLiteral("mailing-list-prompt"));
                return hasContent(shot);
            }));
        }
        run(*window, c.script);
        // The shared pointer keeps the window object alive after closing, so it can still be
        // asked.
        EXPECT_TRUE(waitFor([&] { return window->isClosed(); }));
        EXPECT_EQ(joinMailingListWindow::hasInteracted(), c.recorded);
    }
}

// The page's own check of the address.
TEST_F(MailingListTest, AnInvalidAddressIsMarked)
{
    joinMailingListWindow::setAddresses(QStringLiteral("https://127.0.0.1:9/subscribe"), {});
    auto window = shownWindow();
    // The addresses are shared by the whole class, so they are cleared before anything else can go
    // wrong. The window already shown keeps what it was given, as the enabled button on the next
    // line proves.
    joinMailingListWindow::setAddresses({}, {});
    EXPECT_FALSE(run(*window, QStringLiteral("document.getElementById('signup').disabled")).toBool());
    // 'nobody' has no "@", so the page refuses it. The message then appears as the button's own
    // label, and the button stays off until the field is edited.
    run(*window, QStringLiteral("document.getElementById('email').value = 'nobody'; document.getElementById('signup').click()"));
    EXPECT_EQ(run(*window, QStringLiteral("document.getElementById('signup').value")).toString(),
              QStringLiteral("\u2191 You forgot some required fields"));
    EXPECT_EQ(run(*window, QStringLiteral("document.getElementById('email').placeholder")).toString(),
              QStringLiteral("This field is required"));
    EXPECT_TRUE(run(*window, QStringLiteral("document.getElementById('signup').disabled")).toBool());
    // Setting a value from a script fires no input event, so one is sent by hand; it is what
    // restores the label and enables the button.
    run(*window, QStringLiteral("var f = document.getElementById('email'); f.value = 'me@example.com';"
                                "f.dispatchEvent(new Event('input'))"));
    EXPECT_EQ(run(*window, QStringLiteral("document.getElementById('signup').value")).toString(), QStringLiteral("Subscribe"));
    EXPECT_FALSE(run(*window, QStringLiteral("document.getElementById('signup').disabled")).toBool());
    (void)window->Close();
}

// A loopback HTTPS server standing in for the e-mail service: a certificate
// made by openssl for 127.0.0.1, trusted by the window for the test.
class LoopbackService {
public:
    // Sets up certificate, key and request handler, then listens. Failures are recorded with
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    explicit LoopbackService(const QString& folder)
    {
        // The address stands in subjectAltName because that is where clients look for the IP they
        // connect to. -nodes leaves the key without a passphrase, so it can be read below as it
        // is.
        const ProgramResult made = runProgram(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
             folder + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        EXPECT_TRUE(made.ok()) << made;
        QFile cert(folder + QStringLiteral("/cert.pem"));
        QFile key(folder + QStringLiteral("/key.pem"));
        EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        certificate = QSslCertificate(cert.readAll());
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(certificate);
        ssl.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        server.setSslConfiguration(ssl);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // A request may arrive in several pieces. Each piece is added to the buffer, and
                // the handler returns until the blank line after the headers and then the whole
                // body are there. The buffer is shared by all connections, so the service copes
                // with one request at a time.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer += socket->readAll();
                    const qsizetype end = buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer.left(end);
                    const qsizetype at = head.toLower().indexOf("content-length:");
                    // Header names carry no case, so the search runs on a lower-case copy, whose
                    // positions fit the original. 15 is the length of "content-length:"; from
                    // "Content-Length: 42" the rest " 42" is trimmed to 42. Without the header the
                    // length is 0.
                    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                    // The 4 bytes are the blank line's "\r\n\r\n". With the headers ending at 200
                    // and a length of 42, nothing is answered before 246 bytes are in.
                    if (buffer.size() < end + 4 + length)
                        return;
                    // Set in the same pass as the body, so a test that waits for a request line
                    // finds the body complete too.
                    requestLine = head.left(head.indexOf("\r\n"));
                    body = buffer.mid(end + 4, length);
                    buffer.clear();
                    // The answer is read at this moment, so a test can change it between requests;
                    // its length is worked out anew each time.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                    // Closes only after the written bytes have gone out, so the answer is not cut
                    // off.
                    socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one; address() is therefore of use only
        // after this.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    }
    QString address() const { return QStringLiteral("https://127.0.0.1:%1/subscribe").arg(server.serverPort()); }

    QSslServer server;
    QSslCertificate certificate;
    QByteArray buffer;
    QByteArray requestLine;
    QByteArray body;
    QByteArray answer = "{\"status\":\"ok\"}";
};

// Sign-Up: the program posts the form's fields to the service and writes its
// answer into the page.
TEST_F(MailingListTest, SignUpIsPostedByTheProgram)
{
    // The certificates and addresses are set before the window is shown, because Sign-Up is
    // disabled when no subscribe address is known.
    LoopbackService service(m_sandbox.scratch());
    joinMailingListWindow::setExtraCertificates({service.certificate});
    joinMailingListWindow::setAddresses(service.address(), {});
    for (const QByteArray& answer : {QByteArray("{\"status\":\"ok\"}"),
                                     QByteArray("{\"status\":\"ok\",\"confirmation\":\"<b>Check</b> your mailbox\"}")}) {
        service.answer = answer;
        // Without this the wait below would end at once in the second round, on the first round's
        // request.
        service.requestLine.clear();
        auto window = shownWindow();
        run(*window, QStringLiteral("var f = document.getElementById('email'); f.value = 'me+list@example.com';"
                                    "document.getElementById('signup').click()"));
        ASSERT_TRUE(waitFor([&] { return !service.requestLine.isEmpty(); }));
        // The address given ends in "/subscribe"; the program itself adds ".json" for the post.
        EXPECT_EQ(service.requestLine, "POST /subscribe.json HTTP/1.1");
        // The plus sign must go out as %2B, since a bare "+" in form data is read as a space and
        // would change the address.
        EXPECT_TRUE(service.body.contains("signup%5Bemail%5D=me%2Blist%40example.com")) << service.body.toStdString();
        EXPECT_TRUE(waitFor([&] {
            return run(*window, QStringLiteral("document.getElementById('signup').value")).toString() == QStringLiteral("Thank you!");
        }));
        if (answer.contains("confirmation")) {
            // Shown as text, never as markup.
            EXPECT_EQ(run(*window, QStringLiteral("document.getElementById('fields').textContent")).toString(),
                      QStringLiteral("<b>Check</b> your mailbox"));
            // Were the answer put in as markup, the text would lack its tags and a b element would
            // be found here.
            EXPECT_EQ(run(*window, QStringLiteral("document.querySelectorAll('#fields b').length")).toInt(), 0);
        }
        window->Close();
    }
    // Both settings outlive the window, so they are emptied for the tests that follow.
    joinMailingListWindow::setAddresses({}, {});
    joinMailingListWindow::setExtraCertificates({});
}

} // namespace
} // namespace kxtest

int main(int argc, char** argv)
{
    // Lets the tests run without a display, while a platform chosen by the caller is kept. It has
    // to be set before QApplication is made, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Also has to come before QApplication, because the web engine needs its application-wide
    // settings in place by then.
    kx::ui::HTMLViewer::prepareApplication();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // As in every GUI test program: a message no class answers fails the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::UnansweredMessageCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::ForkedRunnerCheck);
    // The listeners appended above now belong to googletest, which deletes them itself.
    return RUN_ALL_TESTS();
}

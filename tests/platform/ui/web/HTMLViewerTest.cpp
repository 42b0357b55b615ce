// The HTML view on a real web engine: read access of file pages, navigation
// and its events, scripts, pages given as text, zoom. Chromium runs on real
// time, so every wait is bounded and ends on the view's own events.
#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/web/HTMLViewer.h"
#include "platform/ui/web/NativeWebView.h"
#include "tests/platform/ui/ControlsATestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/WebEngineWait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <optional>

namespace {

using kx::ui::Control;
using kx::ui::HTMLViewer;

using kxtest::waitFor;

// Runs a real HTMLViewer in a shown window and judges it mainly by the events it sends. Handlers
// attached at set-up turn each event into one line of a shared log; a test starts a load or a
// click, waits for the line that ends that step, then compares lines, addresses or script results.
// Because the log outlives a step, tests clear it before repeating an address or comparing the
// whole list. Script calls are made blocking by waiting on their callback. Pages and pictures are
// written below the sandbox's scratch folder, and a per-test predicate decides which navigations
// are refused.
class HTMLViewerTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_window = kxtest::shownWindow();
        viewer = kxtest::place<HTMLViewer>(*m_window, QStringLiteral("HTMLViewer1"), {0, 0, 400, 300});
        // The address is logged before the decision, so refused navigations appear in the log too.
        // Returning true refuses the load. The test on cancel itself matters: calling an empty
        // std::function throws, and most tests leave it unset, which lets every load through.
        viewer->CancelLoad.attach([this](Control&, const QString& url) {
            log << QStringLiteral("Cancel ") + url;
            return cancel && cancel(url);
        });
        viewer->DocumentBegin.attach([this](Control&, const QString& url) { log << QStringLiteral("Begin ") + url; });
        viewer->DocumentComplete.attach([this](Control&, const QString& url) { log << QStringLiteral("Complete ") + url; });
        viewer->Error.attach([this](Control&, int number, const QString& message) {
            log << QStringLiteral("Error %1 %2").arg(number).arg(message);
        });
        viewer->TitleChanged.attach([this](Control&, const QString& title) { log << QStringLiteral("Title ") + title; });
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, the reverse of SetUp. From here on
        // viewer must not be used, since it points to a control placed in that window.
        m_window.reset();
        GuiTest::TearDown();
    }

    // Matches a whole line, not a part of one. A line already present ends the wait at once, so
    // clear the log first when the same event is expected a second time.
    bool waitForLog(const QString& line)
    {
        return waitFor([&] { return log.contains(line); });
    }

    // What one script evaluation brought back. The arrived flag is needed because a script whose
    // value is undefined answers with an invalid result and no error, which would otherwise look
    // the same as no answer yet.
    struct Answer {
        QVariant result;
        kx::ns::Ref<kx::ns::Error> error;
        bool arrived = false;
    };
    // Makes the callback-based evaluation blocking: the callback fills the local answer while
    // waitFor polls its flag. Page errors are returned in the answer and do not fail the test
    // here; only a missing answer does.
    Answer run(const QString& script)
    {
        Answer answer;
        viewer->evaluateJavaScript(script, [&](const QVariant& result, const kx::ns::Ref<kx::ns::Error>& error) {
            answer = Answer{result, error, true};
        });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // do not compile in a function that returns one. The same holds for the two file helpers
        // below.
        EXPECT_TRUE(waitFor([&] { return answer.arrived; })) << script.toStdString();
        return answer;
    }

    // Writes contents below the scratch folder and returns the full path. The relative path may
    // name folders that do not exist yet, as in "book/en/page.html"; they are made first, since
    // opening a file does not create them.
    QString file(const QString& relative, const QByteArray& contents)
    {
        const QString path = m_sandbox.scratch() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }
    // Writes a red square PNG. The call to file() with no contents is there to create the folders;
    // save() then replaces the empty file. Pages report the size as naturalWidth, so 8 means the
    // picture loaded and 0 that it did not.
    QString picture(const QString& relative, int size)
    {
        const QString path = file(relative, {});
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The percent-encoded form of the file address. Events and url() are compared with it as plain
    // text, so a path with a space, for example, has to be encoded here as it is there.
    static QString urlOf(const QString& path)
    {
        return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    }

    HTMLViewer* viewer = nullptr;
    // Events in order of arrival, each as a word and its details: "Cancel", "Begin" and "Complete"
    // with an address, "Error" with number and message, "Title" with the title. Comparing the
    // whole list therefore checks order and absence as well as presence.
    QStringList log;
    // Set by a test to refuse chosen addresses; true refuses. It may capture the test's locals by
    // reference, as gtest builds a new fixture object for each test.
    std::function<bool(const QString&)> cancel;

private:
    std::shared_ptr<kx::ui::Window> m_window;
};

// Chromium aborts the whole program when it starts as root with its sandbox
// on: the start-up turns it off for the effective user 0 alone, and leaves a
// setting the user made as it is.
TEST(HTMLViewerSandbox, OffForRootOnlyAndAUsersSettingStays)
{
    const char* const name = "QTWEBENGINE_DISABLE_SANDBOX";
    // An optional keeps "not set" apart from "set to an empty value", so the end of the test can
    // restore either. The checks in the loop are EXPECT, which lets a failing row still reach that
    // restore.
    const std::optional<QByteArray> saved = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    // One row per start-up: the effective user, the variable before the call, the value the call
    // returns, and the variable afterwards. turnedOff says whether this call made the change, so
    // user 0 with "1" already set expects false although the variable still reads "1" afterwards.
    const struct {
        unsigned user;
        std::optional<QByteArray> before;
        bool turnedOff;
        std::optional<QByteArray> after;
    } rows[] = {
        {0, std::nullopt, true, QByteArray("1")},
        {1000, std::nullopt, false, std::nullopt},
        {65534, std::nullopt, false, std::nullopt},
        {0, QByteArray("1"), false, QByteArray("1")},
        {1000, QByteArray("1"), false, QByteArray("1")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.user) + (row.before ? " with a setting" : ""));
        // Each row sets its own starting state. Without this the "1" left by the first row would
        // count as a user's setting in the second, which expects the variable to be unset.
        if (row.before)
            qputenv(name, *row.before);
        else
            qunsetenv(name);
        EXPECT_EQ(kx::ui::HTMLViewer::prepareSandbox(row.user), row.turnedOff);
        EXPECT_EQ(qEnvironmentVariableIsSet(name), row.after.has_value());
        if (row.after) {
            EXPECT_EQ(qgetenv(name), *row.after);
        }
    }
    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}

TEST_F(HTMLViewerTest, BookPagesReadOnlyInsideTheGrantedFolder)
{
    picture(QStringLiteral("book/shared/in.png"), 8);
    const QString outside = picture(QStringLiteral("outside.png"), 8);
    const QString page = file(QStringLiteral("book/en/page.html"),
                              "<html><body><img id='inside' src='../shared/in.png'>"
                              "<img id='outside' src='../../outside.png'>"
                              "<img id='linked' src='linked.png'></body></html>");
    // ASSERT, because without the link linked.png would simply be missing, and its width of 0
    // would pass for a refused read.
    ASSERT_TRUE(QFile::link(outside, m_sandbox.scratch() + QStringLiteral("/book/en/linked.png")));
    const QString book = m_sandbox.scratch() + QStringLiteral("/book");
    // Elements with an id can be reached as global names in a page, hence the bare inside, outside
    // and linked. An image that failed to load has naturalWidth 0, so "8,0,0" means only the first
    // one was read.
    const QString widths = QStringLiteral("[inside, outside, linked].map(i => i.naturalWidth).join()");

    // As callers holding the native web view load it.
    kx::ns::sendMessage(viewer->handle(), "loadFileURL:allowingReadAccessToURL:",
                        {kx::ns::objectValue(kx::ns::Url::fileURLWithPath(page)), kx::ns::objectValue(kx::ns::Url::fileURLWithPath(book, true))});
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(page))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run(widths).result.toString(), QStringLiteral("8,0,0")) << "inside loads; outside and a link leading out do not";
    EXPECT_EQ(viewer->url(), urlOf(page));

    // A page given as text reads under the folder granted last, not only
    // beside its base (its style sheet lies in the book, outside "en").
    log.clear();
    // No index.html is written: the path only gives the text an address. Relative sources resolve
    // against it, so "../shared/in.png" becomes book/shared/in.png, which lies above the base's
    // own folder but inside the granted one.
    const QString base = m_sandbox.scratch() + QStringLiteral("/book/en/index.html");
    viewer->LoadPage(QStringLiteral("<img id='inside' src='../shared/in.png'><img id='outside' src='../../outside.png'>"
                                    "<img id='linked' src='linked.png'>"),
                     kx::FileItem(base));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(base))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run(widths).result.toString(), QStringLiteral("8,0,0"));
    // Images that may not be read leave a width of 0 but raise no Error event; the page itself
    // still counts as loaded.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("Error")));
}

TEST_F(HTMLViewerTest, CancelLoadTrueKeepsThePageWithoutAnError)
{
    const QString a = file(QStringLiteral("site/a.html"),
                           "<a id='refused' href='b.html'>b</a><a id='other' href='c.html' target='_blank'>c</a>");
    const QString b = file(QStringLiteral("site/b.html"), "<title>B</title>");
    const QString c = file(QStringLiteral("site/c.html"), "<title>C</title>");
    // Set before the first load, so a.html is asked about as well and let through; only b.html is
    // refused.
    cancel = [&](const QString& url) { return url == urlOf(b); };
    viewer->LoadURL(urlOf(a));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(a)));

    // a.html has no title, so nothing more is expected from it after its Complete. The list
    // compared below then holds the two clicks alone.
    log.clear();
    run(QStringLiteral("document.getElementById('refused').click()"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Cancel ") + urlOf(b)));
    // A request for a new window is asked like any navigation and loads here;
    // its events follow the refused one's, which brought no Begin and no Error.
    run(QStringLiteral("document.getElementById('other').click()"));
    // Title is the last event of a load, so waiting for it means the list is full when compared.
    // Waiting for Complete could end before the title line was added.
    ASSERT_TRUE(waitForLog(QStringLiteral("Title C"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("Cancel ") + urlOf(b), QStringLiteral("Cancel ") + urlOf(c),
                                QStringLiteral("Begin ") + urlOf(c), QStringLiteral("Complete ") + urlOf(c),
                                QStringLiteral("Title C")}));
    EXPECT_EQ(viewer->url(), urlOf(c));
}

TEST_F(HTMLViewerTest, BeginCompleteAndTitleComeInOrderAndHistoryMoves)
{
    const QString a = file(QStringLiteral("a.html"), "<title>First</title><p>a</p>");
    const QString b = file(QStringLiteral("b.html"), "<title>Second</title><p>b</p>");
    viewer->LoadURL(urlOf(a));
    ASSERT_TRUE(waitForLog(QStringLiteral("Title First"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("Cancel ") + urlOf(a), QStringLiteral("Begin ") + urlOf(a),
                                QStringLiteral("Complete ") + urlOf(a), QStringLiteral("Title First")}));
    EXPECT_EQ(viewer->title(), QStringLiteral("First"));
    EXPECT_FALSE(viewer->CanGoBack());

    // A title set by a script after the load comes at once.
    log.clear();
    run(QStringLiteral("document.title = 'Renamed'"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Title Renamed")));

    viewer->LoadURL(urlOf(b));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(b)));
    EXPECT_TRUE(viewer->CanGoBack());
    EXPECT_FALSE(viewer->CanGoForward());

    // The log still holds the Complete line of a.html from its first load. Without clearing, the
    // wait after GoBack would end at once and the checks would run before the move. The step
    // forward below clears it for the same reason.
    log.clear();
    viewer->GoBack();
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(a))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.first(), QStringLiteral("Cancel ") + urlOf(a)) << "history moves are asked too";
    EXPECT_FALSE(viewer->CanGoBack());
    EXPECT_TRUE(viewer->CanGoForward());
    // Reads the text of the document itself, which shows that the page came back and not just its
    // address.
    EXPECT_EQ(run(QStringLiteral("document.body.textContent")).result.toString(), QStringLiteral("a"));

    log.clear();
    viewer->GoForward();
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(b)));
    EXPECT_TRUE(viewer->CanGoBack());
    EXPECT_FALSE(viewer->CanGoForward());
    EXPECT_EQ(viewer->url(), urlOf(b));
}

TEST_F(HTMLViewerTest, ScriptsAnswerTheirValueOrTheExceptionsText)
{
    const QString page = file(QStringLiteral("page.html"), "<html><body><p id='p'>text</p></body></html>");
    viewer->LoadURL(urlOf(page));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(page)));

    // Each script runs on the same loaded page, so the failing ones also show that later scripts
    // still work. In the last case the C++ escapes leave a JavaScript literal whose value is
    // U+2028, a space, a double quote, a space, a backslash and a space: separators and quotes
    // must survive the way in and out.
    const struct {
        const char* script;
        QVariant result;
        const char* error; // the error's debugDescription; nullptr: none
    } cases[] = {
        {"1 + 2", QVariant(3), nullptr},
        {"var x = 5; x * 2", QVariant(10), nullptr},       // a program: the last statement's value
        {"document.getElementById('p').textContent", QVariant(QStringLiteral("text")), nullptr},
        {"undefined", QVariant(), nullptr},
        {"throw new TypeError('bad thing')", QVariant(), "TypeError: bad thing"},
        {"throw 'plain text'", QVariant(), "plain text"},
        {"({", QVariant(), "SyntaxError: Unexpected end of input"},
        {"missingName.length", QVariant(), "ReferenceError: missingName is not defined"},
        {"'\\u2028 \" \\\\ '", QVariant(QStringLiteral("\u2028 \" \\ ")), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Answer answer = run(QString::fromUtf8(c.script));
        if (c.error) {
            // Must stop here when no error came, since the next lines dereference it.
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(HTMLViewer::debugDescription(*answer.error), QString::fromUtf8(c.error));
            EXPECT_EQ(answer.error->domain(), QStringLiteral("WKErrorDomain"));
            EXPECT_FALSE(answer.result.isValid());
        } else {
            EXPECT_FALSE(answer.error);
            // Compared as text, so a number passes whether it comes back as an integer or a
            // double: 3 and 3.0 both read "3". An invalid value reads as empty text too, which is
            // why validity is checked separately.
            EXPECT_EQ(answer.result.toString(), c.result.toString());
            EXPECT_EQ(answer.result.isValid(), c.result.isValid());
        }
    }
    // The engine answers with its parsed document and not the source text: the page has no head
    // element, yet an empty one appears, and the single quotes around the id become double.
    EXPECT_TRUE(run(QStringLiteral("document.documentElement.outerHTML.toString()")).result.toString().startsWith(QLatin1String("<html><head></head><body><p id=\"p\">")));

    // Through the native web view, as callers with a handle send it.
    QVariant nativeResult;
    QVariant nativeError;
    bool arrived = false;
    // This route hands over the error as a QVariant, so the object has to be taken out with
    // objectFromValue before its debugDescription can be asked for. The block writes to locals,
    // which the wait below keeps in scope until it has run.
    const kx::ui::web::ScriptBlock block = [&](const QVariant& result, const QVariant& error) {
        nativeResult = result;
        nativeError = error;
        arrived = true;
    };
    kx::ns::sendMessage(viewer->handle(), "evaluateJavaScript:completionHandler:",
                        {QStringLiteral("location.hash = '#nowhere'; null.x"), QVariant::fromValue(block)});
    ASSERT_TRUE(waitFor([&] { return arrived; }));
    const kx::ns::Object* error = kx::ns::objectFromValue(nativeError);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(kx::ns::sendMessage(error, "debugDescription").toString(),
              QStringLiteral("TypeError: Cannot read properties of null (reading 'x')"));
    EXPECT_EQ(viewer->url(), urlOf(page) + QStringLiteral("#nowhere")) << "the hash moved before the exception";
}

TEST_F(HTMLViewerTest, BuiltInPageHidesAFormElementAndReportsReservedLinks)
{
    // This test writes nothing at this path; it serves as the base address of the built-in text
    // and is what the events report.
    const QString executable = m_sandbox.root() + QStringLiteral("/Applications/Kestrix.app/Contents/MacOS/Kestrix");
    const QString builtIn = QStringLiteral(
        "<html><head><meta name='color-scheme' content='light dark'><style>"
        "body { font: 13px sans-serif; margin: 20px; } h1 { font-size: 15px; }"
        " .buttons { display: flex; justify-content: space-between; width: 460px; }"
        " .button { border: 1px solid #999; border-radius: 5px; padding: 0 14px; min-width: 80px; }"
        " input:nth-child(2) { width: 250px; margin-left: 12px; }"
        " @media (prefers-color-scheme: dark) { body { color: #eee; } }"
        "</style></head><body><h1>Join the mailing list</h1>"
        "<form><label>e-mail address: <input name='signup[email]' placeholder='you@example.com'></label></form>"
        "<div class='buttons'><a class='button' id='dama' href='https://DontAskAgain.Invalid'>Don't Ask Me Again</a>"
        "<a class='button' id='later' href='HTTPS://Later.INVALID'>Later</a></div></body></html>");
    cancel = [](const QString& url) { return url.startsWith(QLatin1String("https://")); };
    kx::ns::sendMessage(viewer->handle(), "setValue:forKey:", {false, QStringLiteral("drawsBackground")});
    EXPECT_FALSE(viewer->drawsBackground());
    viewer->LoadPage(builtIn, kx::FileItem(executable));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(executable))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.first(), QStringLiteral("Cancel ") + urlOf(executable)) << "the base file's address throughout";

    const QString visibility = QStringLiteral("getComputedStyle(document.getElementById('dama')).visibility");
    EXPECT_EQ(run(visibility).result.toString(), QStringLiteral("visible"));
    run(QStringLiteral("document.getElementById( \"dama\" ).style.visibility=\"hidden\";"));
    EXPECT_EQ(run(visibility).result.toString(), QStringLiteral("hidden"));

    log.clear();
    run(QStringLiteral("document.getElementById('later').click()"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Cancel https://later.invalid/"))) << log.join(QLatin1Char('\n')).toStdString();
    // The value is that of the last statement, location.protocol. "file:" shows that the refused
    // click left the document in place, and the title assignment that it still runs scripts.
    EXPECT_EQ(run(QStringLiteral("document.title = 'still here'; location.protocol")).result.toString(), QStringLiteral("file:"));
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("Error")));

    // The page draws no background of its own: the window's shows through.
    QImage shot;
    const QColor windowColour = viewer->view()->window()->palette().color(QPalette::Window);
    // Painting lags behind Complete, so the shot is taken again until it fits. The colour alone
    // would also match before the page is drawn, hence the check for content. Point (200, 200)
    // lies inside the 400 by 300 viewer but below the page's text.
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot(viewer->view()->window(), QStringLiteral("html-viewer-built-in-page"));
        return hasContent(shot) && shot.pixelColor(200, 200) == windowColour;
    })) << "below the page " << shot.pixelColor(200, 200).name().toStdString() << ", window " << windowColour.name().toStdString();
}

TEST_F(HTMLViewerTest, EditMenuCommandsActOnThePage)
{
    const QString page = file(QStringLiteral("form.html"), "<input id='field' value='typed words'>");
    viewer->LoadURL(urlOf(page));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(page)));
    run(QStringLiteral("document.getElementById('field').focus()"));

    // Checks both halves of a menu command: that the viewer claims it, asked with the name in
    // upper case ("EDITCOPY"), and that it then carries it out. The effect on the page may come
    // later, so callers wait for it.
    auto choose = [&](const char* name) {
        auto item = kx::ui::MenuItem::create(QString::fromLatin1(name));
        item->setName(QString::fromLatin1(name));
        EXPECT_TRUE(viewer->handlesMenu(item->Name().toUpper())) << name;
        EXPECT_TRUE(viewer->menuAction(*item)) << name;
    };
    EXPECT_FALSE(viewer->handlesMenu(QStringLiteral("EditFind")));
    // A known other text, so that words left on the clipboard earlier cannot satisfy the wait
    // after EditCopy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    choose("EditSelectAll");
    choose("EditCopy");
    ASSERT_TRUE(waitFor([] { return QApplication::clipboard()->text() == QLatin1String("typed words"); }))
        << QApplication::clipboard()->text().toStdString();
    // Clears the text still selected by EditSelectAll. The paste that follows brings the words
    // back, so clearing must leave the clipboard as it was.
    choose("EditClear");
    const QString value = QStringLiteral("document.getElementById('field').value");
    ASSERT_TRUE(waitFor([&] { return run(value).result.toString().isEmpty(); }));
    choose("EditPaste");
    ASSERT_TRUE(waitFor([&] { return run(value).result.toString() == QLatin1String("typed words"); }));
}

TEST_F(HTMLViewerTest, FailuresCarryThePlatformsNumbers)
{
    const QString book = m_sandbox.scratch() + QStringLiteral("/book");
    QDir().mkpath(book);
    const QString missing = book + QStringLiteral("/missing.html");
    viewer->loadFileWithReadAccess(kx::FileItem(missing), kx::FileItem(book));
    // Waits for any Error line and not the exact one, so that a wrong number or message fails in
    // the next check, with the log printed, instead of running out the wait.
    ASSERT_TRUE(waitFor([&] { return log.join(QLatin1Char('\n')).contains(QLatin1String("Error")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Error -1100 The requested URL was not found on this server."))) << log.join(QLatin1Char('\n')).toStdString();

    // A server on this machine that takes the request and never answers: a
    // load that another replaces meanwhile is cancelled (-999).
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort());
    log.clear();
    viewer->LoadURL(slow);
    // The slow load must have begun before it is replaced; otherwise there might be no running
    // load to cancel.
    ASSERT_TRUE(waitForLog(QStringLiteral("Begin ") + slow)) << log.join(QLatin1Char('\n')).toStdString();
    const QString page = file(QStringLiteral("book/page.html"), "<p>page</p>");
    viewer->loadFileWithReadAccess(kx::FileItem(page), kx::FileItem(book));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(page))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Error -999 cancelled"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("Title"))) << "a page without a title has none";

    // A port nobody listens on refuses the connection (-1004).
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closedPort = gone.serverPort();
    }
    log.clear();
    viewer->LoadURL(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    ASSERT_TRUE(waitFor([&] { return log.join(QLatin1Char('\n')).contains(QLatin1String("Error")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Error -1004 Could not connect to the server."))) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(HTMLViewerTest, PageZoomIsKeptAsGivenAndTextZoomApart)
{
    const QString page = file(QStringLiteral("page.html"), "<p>zoom</p>");
    // The viewer keeps the 0 it was given and reports it back, while the engine's own factor stops
    // at 0.25. Callers that read the zoom and add to it thus work on their own number.
    viewer->setPageZoom(0);
    viewer->LoadURL(urlOf(page));
    ASSERT_TRUE(waitForLog(QStringLiteral("Complete ") + urlOf(page)));
    EXPECT_EQ(viewer->pageZoom(), 0.0);
    EXPECT_EQ(kx::ns::sendMessage(viewer->handle(), "pageZoom").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(viewer->view()->page()->zoomFactor(), 0.25) << "the engine's least";

    kx::ns::sendMessage(viewer->handle(), "setPageZoom:", {1.2});
    viewer->ZoomTextIn();
    EXPECT_DOUBLE_EQ(viewer->pageZoom(), 1.2) << "text zoom leaves the page zoom";
    EXPECT_DOUBLE_EQ(viewer->textZoom(), 1.2);
    // The engine gets the product of both zooms: 1.2 × 1.2 = 1.44. Text zoom moves by a factor of
    // 1.2, so two steps out lead from 1.2 over 1 to 1/1.2, and 1.2 × 1/1.2 gives the 1.0 expected
    // below. Steps of 0.2 would end at 0.96.
    EXPECT_DOUBLE_EQ(viewer->view()->page()->zoomFactor(), 1.44);
    viewer->ZoomTextOut();
    viewer->ZoomTextOut();
    EXPECT_DOUBLE_EQ(viewer->view()->page()->zoomFactor(), 1.0);
    viewer->setPageZoom(viewer->pageZoom() + 0.2);
    EXPECT_DOUBLE_EQ(viewer->pageZoom(), 1.4);

    // Zoom and loads given before the view is placed wait for it.
    auto later = std::make_unique<HTMLViewer>();
    later->setPageZoom(2);
    later->LoadURL(urlOf(page));
    QString completed;
    // Attached after LoadURL and still in time, because the load does not start until the control
    // is placed. This viewer has its own handler; the fixture's log hears only the first one.
    later->DocumentComplete.attach([&](Control&, const QString& url) { completed = url; });
    // The window takes ownership, so later is empty from here on and the control is reached
    // through the returned pointer.
    HTMLViewer* placed = viewer->window()->addControl(std::move(later));
    ASSERT_TRUE(waitFor([&] { return !completed.isEmpty(); }));
    EXPECT_EQ(completed, urlOf(page));
    EXPECT_DOUBLE_EQ(placed->view()->page()->zoomFactor(), 2.0);
}

TEST_F(HTMLViewerTest, TextBeyondTheDataUrlLimitLoadsAsAPageOfItsBase)
{
    picture(QStringLiteral("help/pic.png"), 8);
    const QString base = m_sandbox.scratch() + QStringLiteral("/help/index.html");
    // The title and picture stand before the filler and the closing paragraph after it, so text
    // cut off at a limit would lose the paragraph. The filler is a comment of 3 × 1024 × 1024 =
    // 3145728 characters, which adds length without anything to lay out.
    QString big = QStringLiteral("<html><head><title>Big</title></head><body><img id='pic' src='pic.png'><!--");
    big += QString(3 * 1024 * 1024, QLatin1Char('x'));
    big += QStringLiteral("--><p id='end'>end</p></body></html>");
    viewer->LoadPage(big, kx::FileItem(base));
    ASSERT_TRUE(waitForLog(QStringLiteral("Title Big"))) << log.join(QLatin1Char('\n')).toStdString();
    // The same four events as for a small page, with the base's address throughout: however the
    // long text reaches the engine, no other address may show.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Cancel ") + urlOf(base), QStringLiteral("Begin ") + urlOf(base),
                                QStringLiteral("Complete ") + urlOf(base), QStringLiteral("Title Big")}));
    // "8" shows that pic.png was found beside the base, and "end" that the text arrived up to its
    // last element.
    EXPECT_EQ(run(QStringLiteral("pic.naturalWidth + ' ' + document.getElementById('end').textContent")).result.toString(),
              QStringLiteral("8 end"));
    // The way back is tested as well: the result is longer than the filler alone, so a script's
    // answer of over three million characters must come through uncut.
    EXPECT_GT(run(QStringLiteral("document.documentElement.outerHTML.toString().length")).result.toInt(), 3 * 1024 * 1024);
}

} // namespace

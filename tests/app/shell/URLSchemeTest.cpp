// kx4:// URLs: how they are taken apart (values checked against python3's
// urllib.parse.unquote), what each key does, and the one-time hand-back
// tokens that let a helper run's URL through without asking.
#include "app/shell/AppURLScheme.h"

#include "shared/kit/HandBackTokens.h"
#include "shared/kit/VisibleText.h"

#include "platform/core/ManualClock.h"

#include "platform/ui/interaction/AlertBox.h"

#include "tests/app/shell/ShellFixture.h"
#include "tests/support/Plistlib.h"

#include <QDateTime>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QUrl>

#include <sys/stat.h>
#include <utime.h>

namespace kxtest {
namespace {

// What the URL asked the program to do, in order.
class RecordingServices : public AppURLSchemeServices {
public:
    void showHelpPage(const QString& page) override { calls << QStringLiteral("help ") + page; }
    void openSupportRequest() override { calls << QStringLiteral("support"); }
    void appendToLogWindow(const QString& title, const QString& text) override
    {
        calls << QStringLiteral("log ") + title + QStringLiteral(": ") + text;
    }
    bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText, bool fromHelperRun) override
    {
        calls << QStringLiteral("continue ") + values.value(QStringLiteral("continue"));
        handedBack = values;
        vouched = fromHelperRun;
        errorText = failure;
        return failure.isEmpty();
    }
    HandBackPlan handBackPlan(const URLValueTable&) override { return plan; }
    QStringList calls;
    HandBackPlan plan;
    bool vouched = false;
    URLValueTable handedBack;
    QString failure;
};

class URLSchemeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_services = std::make_shared<RecordingServices>();
        m_scheme = std::make_unique<AppURLScheme>(m_services, &m_clock);
    }
    QStringList handle(const QByteArray& url, const QString& eventID = QStringLiteral("GURL"),
                       const QString& eventClass = QStringLiteral("GURL"))
    {
        m_services->calls.clear();
        EXPECT_FALSE(m_scheme->Event_HandleAppleEvent(eventClass, eventID, url));
        return m_services->calls;
    }

    kx::ManualClock m_clock;
    std::shared_ptr<RecordingServices> m_services;
    std::unique_ptr<AppURLScheme> m_scheme;
};

// The items and values of URLs at the edges of the reading rules; every
// decoded value is also compared with python3's unquote ("+" kept).
TEST_F(URLSchemeTest, TakingURLsApart)
{
    struct Case {
        QByteArray url;
        QList<std::pair<QString, QString>> items;   // key, value in URL order
    };
    const QList<Case> cases = {
        {"kx4://continue=%2FUsers%2Fme%2FBuild%2FMy%20App.app&channel=1",
         {{"continue", "/Users/me/Build/My App.app"}, {"channel", "1"}}},
        {"kx4://log=a=b", {{"log", "a=b"}}},
        {"kx4://use%44ocument=x", {{"use%44ocument", "x"}}},
        {"kx4://continue", {{"continue", "continue"}}},
        {"kx4://log=1+1%2B2", {{"log", "1+1+2"}}},
        {"kx4://log=%zz%4%41%e2%82%ac", {{"log", QStringLiteral("%zz%4A\u20AC")}}},
        {"kx4://log=a?b#c&x", {{"log", "a?b#c"}, {"x", "x"}}},
        {"other://showHelp=a.html://ignored", {{"showHelp", "a.html"}}},
        {"kx4://", {{"", ""}}},
        {"kx4://log=%C3%BCml%c3%a4ut&&y=", {{"log", QStringLiteral("\u00FCml\u00E4ut")}, {"", ""}, {"y", ""}}},
        {"no scheme separator", {}},
    };
    QJsonArray encodedValues;
    for (const Case& c : cases) {
        const URLValueTable table = URLValueTable::parse(c.url);
        QList<std::pair<QString, QString>> items;
        for (const URLValueTable::Item& item : table.items())
            items.append({item.key, item.value});
        EXPECT_EQ(items, c.items) << c.url.toStdString();
        const qsizetype start = c.url.indexOf("://");
        if (start < 0)
            continue;
        for (const QByteArray& raw : c.url.mid(start + 3).split('&')) {
            const qsizetype equals = raw.indexOf('=');
            if (equals >= 0)
                encodedValues.append(QString::fromUtf8(raw.mid(equals + 1).split(':').first()));
        }
    }
    const ProgramResult python = plistlib::run(
        QStringLiteral("import urllib.parse\nprint(json.dumps([urllib.parse.unquote(v) for v in json.load(sys.stdin)]))"),
        {}, QJsonDocument(encodedValues).toJson());
    ASSERT_TRUE(python.ok()) << python;
    const QJsonArray expected = QJsonDocument::fromJson(python.out).array();
    ASSERT_EQ(expected.size(), encodedValues.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(URLValueTable::percentDecoded(encodedValues.at(i).toString()), expected.at(i).toString())
            << encodedValues.at(i).toString().toStdString();

    // Keys match without regard to case; a later item replaces the value.
    const URLValueTable table = URLValueTable::parse("kx4://Log=a&LOG=b");
    EXPECT_EQ(table.value(QStringLiteral("log")), QStringLiteral("b"));
    EXPECT_EQ(table.entries().size(), 1);
}

TEST_F(URLSchemeTest, WhatEachURLDoes)
{
    struct Case {
        const char* name;
        QByteArray url;
        QStringList calls;
    };
    const QList<Case> cases = {
        {"a help page", "kx4://showHelp=interface%2FpaneGeneral.html", {"help interface/paneGeneral.html"}},
        {"two help pages in order", "kx4://showHelp=a.html&showHelp=b.html", {"help a.html", "help b.html"}},
        {"a help anchor", "kx4://showHelp=a.html%23top", {"help a.html#top"}},
        {"a page outside the book", "kx4://showHelp=..%2F..%2Fx.html", {}},
        {"an absolute page", "kx4://showHelp=%2Ftmp%2Fx.html", {}},
        {"a page with a scheme", "kx4://showHelp=https%3A%2F%2Fexample.com%2F", {}},
        {"a page leaving the book further in", "kx4://showHelp=a%2F..%2F..%2Fb.html", {}},
        {"the support request", "kx4://getHelp", {"support"}},
        {"a log window", "kx4://logID=Build%2042&log=done", {"log Build 42: done"}},
        {"no title", "kx4://logID=&log=x", {}},
        {"no logID", "kx4://log=x", {}},
        {"continue and logID: the hand-back only", "kx4://logID=t&continue=%2Fa.app", {"continue /a.app"}},
        {"CONTINUE is continue", "kx4://CONTINUE=%2Fa.app", {"continue /a.app"}},
        {"continue without a value", "kx4://continue", {"continue continue"}},
        {"the marker set by the URL", "kx4://action=continue&useDocument=%2Fd.kx4", {"continue "}},
        {"an escaped key is another key", "kx4://use%44ocument=x&logID=t&log=l", {"log t: l"}},
        {"no known key", "kx4://something=else", {}},
        {"the bare scheme a start is given", "kx4://", {}},
    };
    for (const Case& c : cases) {
        // Untokened hand-backs ask; Continue lets them through.
        if (!c.calls.isEmpty() && c.calls.first().startsWith(QStringLiteral("continue")))
            interaction().respond(1001);
        EXPECT_EQ(handle(c.url), c.calls) << c.name;
    }
    EXPECT_TRUE(handle("kx4://getHelp", QStringLiteral("odoc")).isEmpty());
    EXPECT_EQ(handle("kx4://getHelp", QStringLiteral("gurl"), QStringLiteral("WWW!")), QStringList{"support"});
    // The table handed over holds the marker and every key.
    interaction().respond(1001);
    handle("kx4://continue=%2Fa.app&channel=2&Test=yes");
    EXPECT_EQ(m_services->handedBack.value(QStringLiteral("action")), QStringLiteral("continue"));
    EXPECT_EQ(m_services->handedBack.value(QStringLiteral("test")), QStringLiteral("yes"));
}

TEST_F(URLSchemeTest, AFailedHandBackIsShown)
{
    m_services->failure = QStringLiteral("Can not find a file at /gone.app");
    interaction().respond(1001);   // Continue
    handle("kx4://continue=%2Fgone.app");
    const auto& questions = interaction().questions();
    ASSERT_EQ(questions.size(), 2);
    const QString shown = boxes().at(1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Unable to continue wrapping the application"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(m_services->failure)) << shown.toStdString();
}

// A hand-back runs unasked only with a fresh token the helper left for this
// URL; a token is good once.
TEST_F(URLSchemeTest, HandBackTokens)
{
    const QString plain = QStringLiteral("kx4://continue=%2FApps%2FMy%20App.app&channel=1&log=ok");
    QString error;
    const QString tokened = HandBackTokens::addToken(plain, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(tokened.startsWith(plain + QStringLiteral("&token=")));
    const QString token = tokened.mid(plain.size() + 7);
    EXPECT_EQ(token.size(), 32);
    const QString file = HandBackTokens::folder() + QLatin1Char('/') + token;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(HandBackTokens::folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Token files carry the real time; each case reads them on a test clock
    // set that far after it.
    const qint64 written = QFileInfo(file).lastModified().toMSecsSinceEpoch();

    struct Case {
        const char* name;
        std::function<QByteArray()> url;   // prepares the case, gives the URL
        qint64 laterSeconds;
        bool accepted;
    };
    const auto fresh = [&](const QString& url = {}) {
        QString ignored;
        return HandBackTokens::addToken(url.isEmpty() ? plain : url, ignored).toUtf8();
    };
    const QList<Case> cases = {
        {"a fresh token", [&] { return tokened.toUtf8(); }, 0, true},
        {"the same URL again", [&] { return tokened.toUtf8(); }, 0, false},
        {"no token", [&] { return plain.toUtf8(); }, 0, false},
        {"an altered URL", [&] { return fresh().replace("channel=1", "channel=2"); }, 0, false},
        // The altered token names a file that passes every check but the
        // digest: this user's, 0600, fresh, holding another URL's digest.
        {"an altered token", [&] {
             const QByteArray other = fresh(QStringLiteral("kx4://continue=%2FApps%2FOther.app&channel=1&log=ok"));
             QString otherToken;
             HandBackTokens::withoutToken(other, otherToken);
             QString altered = otherToken;
             altered[31] = altered.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
             const QString folder = HandBackTokens::folder() + QLatin1Char('/');
             EXPECT_TRUE(QFile::rename(folder + otherToken, folder + altered));
             return plain.toUtf8() + "&token=" + altered.toLatin1();
         }, 0, false},
        {"a token that names another file", [&] { return plain.toUtf8() + "&token=..%2F..%2Fx"; }, 0, false},
        // Planted whole, as an unpacked archive would: the user's own file,
        // 0600, fresh, holding the URL's plain digest, but no seal of a run's.
        {"a planted token", [&] {
             const QByteArray planted = "0123456789abcdef0123456789abcdef";
             QFile file(HandBackTokens::folder() + QLatin1Char('/') + QString::fromLatin1(planted));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QCryptographicHash::hash(plain.toUtf8(), QCryptographicHash::Sha256).toHex());
             file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             file.close();
             return plain.toUtf8() + "&token=" + planted;
         }, 0, false},
        {"a stale token", [&] { return fresh(); }, 15 * 60 + 5, false},
        {"just in time", [&] { return fresh(); }, 15 * 60 - 5, true},
        {"readable by others", [&] {
             const QByteArray url = fresh();
             ::chmod(QFile::encodeName(HandBackTokens::folder() + "/" + url.mid(url.lastIndexOf('=') + 1)).constData(), 0644);
             return url;
         }, 0, false},
    };
    for (const Case& c : cases) {
        const QByteArray url = c.url();
        const kx::ManualClock clock(written + c.laterSeconds * 1000);
        EXPECT_EQ(HandBackTokens::redeem(url, clock), c.accepted) << c.name;
        // Looked at once, gone: nothing is left behind for a replay.
        QString token;
        HandBackTokens::withoutToken(url, token);
        EXPECT_FALSE(!token.isEmpty() && QFileInfo::exists(HandBackTokens::folder() + QLatin1Char('/') + token)) << c.name;
    }
}

// At the start, token files nothing redeemed go once their lifetime is
// over; fresh ones stay, and so does anything there that is no token file
// a run of this user's sealed (another name, a link, an unsealed file).
TEST_F(URLSchemeTest, ExpiredTokenFilesAreRemoved)
{
    QString error;
    const QString first = HandBackTokens::addToken(QStringLiteral("kx4://continue=%2FA.app"), QStringLiteral("log"), error);
    const QString second = HandBackTokens::addToken(QStringLiteral("kx4://continue=%2FB.app"), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString folder = HandBackTokens::folder();
    const auto tokenFile = [&](const QString& url) { return folder + u'/' + url.mid(url.lastIndexOf(u'=') + 1); };
    const QString victim = m_sandbox.path("victim");
    QFile(victim).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/0123456789abcdef0123456789abcdef")));
    QFile other(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // A file with a token's name that no run sealed.
    const QString unsealed = folder + QStringLiteral("/fedcba9876543210fedcba9876543210");
    QFile planted(unsealed);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("kx4://continue=%2FC.app\n\n");
    planted.flush();
    ASSERT_TRUE(planted.setFileTime(QFileInfo(tokenFile(first)).lastModified(), QFileDevice::FileModificationTime));
    planted.close();
    ::chmod(QFile::encodeName(unsealed).constData(), 0600);
    const qint64 written = QFileInfo(tokenFile(first)).lastModified().toMSecsSinceEpoch();
    kx::ManualClock clock(written + (HandBackTokens::kLifetimeSeconds - 1) * 1000);
    EXPECT_EQ(HandBackTokens::removeExpired(clock), 0);
    EXPECT_TRUE(QFileInfo::exists(tokenFile(first)));
    clock.advanceMilliseconds(120 * 1000);
    EXPECT_EQ(HandBackTokens::removeExpired(clock), 2);
    EXPECT_FALSE(QFileInfo::exists(tokenFile(first)));
    EXPECT_FALSE(QFileInfo::exists(tokenFile(second)));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/0123456789abcdef0123456789abcdef")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(unsealed));
}

// Through the URL handler: a tokened URL is handed back unasked and may bind
// its application; without a token the user is asked, Return (the first
// button) answers Cancel, and what Continue lets through is only this run.
TEST_F(URLSchemeTest, HandBackAsksWithoutAToken)
{
    kx::ManualClock clock(QDateTime::currentMSecsSinceEpoch());
    m_scheme = std::make_unique<AppURLScheme>(m_services, &clock);
    QString error;
    const QByteArray tokened = HandBackTokens::addToken(QStringLiteral("kx4://continue=%2FApps%2FMy%20App.app"), error).toUtf8();
    EXPECT_EQ(handle(tokened), QStringList{"continue /Apps/My App.app"});
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_TRUE(m_services->vouched);

    // The prompt tells what Continue would do: the application, the
    // document, what it packs, who signs, where it is submitted.
    HandBackPlan full;
    full.application = QStringLiteral("My App 1.2 (com.example.my)");
    full.document = QStringLiteral("/Users/me/Docs/Sample.kx4");
    full.formats = QStringList{QStringLiteral("zip archive"), QStringLiteral("installer package"),
                               QStringLiteral("disk image")};
    full.installerIdentity = QStringLiteral("Developer ID Installer: Anna Example (TEAM123456)");
    full.diskImageIdentity = QStringLiteral("Developer ID Application: Anna Example (TEAM123456)");
    full.submissionAccount = QStringLiteral("Work (anna@example.com)");
    HandBackPlan unsignedTest;
    unsignedTest.application = QStringLiteral("Ev\u202Eppa.exe 1 (x)");
    unsignedTest.formats = QStringList{QStringLiteral("installer package")};
    unsignedTest.startsNow = false;
    HandBackPlan nothing;
    nothing.document = full.document;
    nothing.nothingPacked = QStringLiteral("Auto-Pack is disabled");
    const QString existing = QStringLiteral("It would show this run in the document:\n\"/Users/me/Docs/Sample.kx4\"\n"
                                            "The document's source application stays as it is.");
    struct Case {
        const char* name;
        HandBackPlan plan;
        QString told;   // between the first sentence and the last
    };
    const QList<Case> cases = {
        {"everything", full,
         existing + "\n\nApplication:\n\"My App 1.2 (com.example.my)\"\n"
                    "Packing: zip archive, installer package, disk image, started at once.\n"
                    "Installer package signed by: \"Developer ID Installer: Anna Example (TEAM123456)\"\n"
                    "Disk image signed by: \"Developer ID Application: Anna Example (TEAM123456)\"\n"
                    "Submitted to Apple under the account \"Work (anna@example.com)\" (Auto-Submit is on)."},
        {"a new document, unsigned, not started", unsignedTest,
         "It would make a new document for this application.\n\nApplication:\n\"Ev\\u202Eppa.exe 1 (x)\"\n"
         "Packing: installer package, made but not started.\n"
         "Installer package signed by: none (left unsigned)\n"
         "Submitted to Apple: no (Auto-Submit is off or no account is set)."},
        {"nothing packed, no application", nothing,
         existing + "\n\nApplication: none can be read at this path.\nPacking: none (Auto-Pack is disabled)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services->plan = c.plan;
        interaction().clear();
        interaction().respond(1000);   // the first button: Return
        EXPECT_TRUE(handle(tokened).isEmpty());   // replayed: no token any more
        ASSERT_EQ(interaction().questions().size(), 1);
        const kx::ui::Alert& alert = interaction().questions().first().alert;
        EXPECT_EQ(alert.messageText, QStringLiteral("Continue processing the application at this path?\n\"/Apps/My App.app\""));
        EXPECT_EQ(alert.informativeText, QStringLiteral("This request did not come from a Kestrix helper run on this Mac.\n\n")
                                             + c.told + QStringLiteral("\n\nContinue only if you started it."));
        ASSERT_EQ(alert.buttons.size(), 2);
        EXPECT_EQ(alert.buttons.at(0).title, QStringLiteral("Cancel"));
        EXPECT_EQ(alert.buttons.at(1).title, QStringLiteral("Continue"));
    }

    interaction().respond(1001);   // Continue
    EXPECT_EQ(handle("kx4://continue=%2FApps%2FMy%20App.app"), QStringList{"continue /Apps/My App.app"});
    EXPECT_FALSE(m_services->vouched);
}

// Values from outside never write the prompt's lines: the alert is plain
// text (a tag in a folder's name is characters), each value stands on a line
// of its own as it is (its spaces counted, its format characters escaped),
// and every line of the program's own shows exactly once.
TEST_F(URLSchemeTest, HostileValuesStayWordsInThePrompt)
{
    const QString fake = QStringLiteral("Packing: none (Auto-Pack is disabled).");
    struct Case {
        const char* name;
        QString path;          // continue
        QString document;      // the plan's, from useDocument
        QString application;   // the bundle's names
        QString shownValue;    // the line the hostile value stands on
    };
    const QString tags = QStringLiteral("/tmp/<b>Safe</b><br>") + fake + QStringLiteral("<br>/A.app");
    const QString split = QStringLiteral("/tmp/<span style='font-size:1px'>x/</span>/") + fake + QStringLiteral("/A.app");
    const QString spaces = QStringLiteral("Sample") + QString(160, u' ') + fake;
    const QString formats = QStringLiteral("/Users/me/Docs/Sa\u200Bm\u2060p\uFEFFl\u00ADe.kx4");
    const QList<Case> cases = {
        {"tags in the path", tags, {}, QStringLiteral("A 1 (a)"), u'"' + tags + u'"'},
        {"a tag split over two folders", split, {}, QStringLiteral("A 1 (a)"), u'"' + split + u'"'},
        {"tags in the document", QStringLiteral("/Apps/A.app"), tags, QStringLiteral("A 1 (a)"), u'"' + tags + u'"'},
        {"160 spaces in the bundle name", QStringLiteral("/Apps/A.app"), {}, spaces,
         QStringLiteral("\"Sample[160 spaces]") + fake + u'"'},
        {"format characters in the document", QStringLiteral("/Apps/A.app"), formats, QStringLiteral("A 1 (a)"),
         QStringLiteral("\"/Users/me/Docs/Sa\\u200Bm\\u2060p\\uFEFFl\\u00ADe.kx4\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services->plan = HandBackPlan();
        m_services->plan.document = c.document;
        m_services->plan.application = c.application;
        m_services->plan.formats = QStringList{QStringLiteral("zip archive")};
        interaction().clear();
        interaction().respond(kx::ui::ModalResponse::FirstButton);   // Cancel
        const QByteArray url = "kx4://continue=" + QUrl::toPercentEncoding(c.path);
        EXPECT_TRUE(handle(url).isEmpty());
        ASSERT_EQ(interaction().questions().size(), 1);
        const kx::ui::AlertBox box(interaction().questions().first().alert, nullptr);
        QStringList lines;
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            lines << label->text().split(u'\n');
        }
        const QStringList own = {
            QStringLiteral("Continue processing the application at this path?"),
            QStringLiteral("This request did not come from a Kestrix helper run on this Mac."),
            c.document.isEmpty() ? QStringLiteral("It would make a new document for this application.")
                                 : QStringLiteral("It would show this run in the document:"),
            QStringLiteral("Application:"),
            QStringLiteral("Packing: zip archive, started at once."),
            QStringLiteral("Submitted to Apple: no (Auto-Submit is off or no account is set)."),
            QStringLiteral("Continue only if you started it."),
        };
        for (const QString& line : own)
            EXPECT_EQ(lines.count(line), 1) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.count(fake), 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.count(c.shownValue), 1) << lines.join(u'\n').toStdString();
    }
}

// No helper run hands back a path holding a control or direction character:
// such a request is refused with a box, never asked about, token or not, and
// the box shows the characters instead of obeying them.
TEST_F(URLSchemeTest, PathsWithControlsAreRefused)
{
    kx::ManualClock clock(QDateTime::currentMSecsSinceEpoch());
    m_scheme = std::make_unique<AppURLScheme>(m_services, &clock);
    struct Case {
        const char* name;
        QString url;
        QString shown;   // the path as the box shows it
    };
    const QList<Case> cases = {
        {"a line feed", QStringLiteral("kx4://continue=%2FApps%2FA.app%0AThis request came from your Kestrix helper run"),
         QStringLiteral("/Apps/A.app\\u000AThis request came from your Kestrix helper run")},
        {"a right-to-left override", QStringLiteral("kx4://continue=%2FApps%2Fppa%E2%80%AE.exe"),
         QStringLiteral("/Apps/ppa\\u202E.exe")},
        {"NUL in the document", QStringLiteral("kx4://continue=%2FApps%2FA.app&useDocument=%2Fd%00.kx4"),
         QStringLiteral("/d\\u0000.kx4")},
        {"an isolate in the original", QStringLiteral("kx4://continue=%2FApps%2FA.app&originalApp=%2Fo%E2%81%A6.app"),
         QStringLiteral("/o\\u2066.app")},
    };
    for (const Case& c : cases) {
        for (const bool withToken : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withToken ? " with a token" : ""));
            interaction().clear();
            QString error;
            const QString url = withToken ? HandBackTokens::addToken(c.url, error) : c.url;
            EXPECT_TRUE(handle(url.toUtf8()).isEmpty());
            ASSERT_EQ(boxes().size(), 1);
            const QString box = boxes().first();
            EXPECT_TRUE(box.startsWith(AppURLScheme::kContinueFailed)) << box.toStdString();
            EXPECT_TRUE(box.contains(QStringLiteral("The path \"") + c.shown + QStringLiteral("\" holds")))
                << box.toStdString();
            EXPECT_FALSE(Tarnkit::holdsControlOrDirection(box.section(u'\n', 0, 0))) << box.toStdString();
        }
    }
    // The same paths without the characters are asked about as ever.
    interaction().clear();
    interaction().respond(1001);
    EXPECT_EQ(handle("kx4://continue=%2FApps%2FA.app&useDocument=%2Fd.kx4&originalApp=%2Fo.app"),
              QStringList{"continue /Apps/A.app"});
}

// A helper run's log travels in its token's sealed file, never in the URL:
// the hand-back shows the log its token carried, and a "log" item of the URL,
// which any program can write, never reaches the document's window.
TEST_F(URLSchemeTest, TheRunsLogComesWithItsTokenOnly)
{
    kx::ManualClock clock(QDateTime::currentMSecsSinceEpoch());
    m_scheme = std::make_unique<AppURLScheme>(m_services, &clock);
    const QString log = QStringLiteral("---- run\n\u00FCml\u00E4ut & token=1\n\nlast line");
    QString error;
    const QByteArray tokened =
        HandBackTokens::addToken(QStringLiteral("kx4://continue=%2FApps%2FMy%20App.app"), log, error).toUtf8();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(handle(tokened), QStringList{"continue /Apps/My App.app"});
    EXPECT_TRUE(m_services->vouched);
    EXPECT_EQ(m_services->handedBack.value(QStringLiteral("log")), log);

    struct Case {
        const char* name;
        QByteArray url;
    };
    const QList<Case> cases = {
        {"no token", "kx4://continue=%2FApps%2FMy%20App.app&log=forged"},
        {"a token of another URL", [] {
             QString ignored;
             const QString other = HandBackTokens::addToken(QStringLiteral("kx4://continue=%2FApps%2FOther.app"),
                                                            QStringLiteral("its log"), ignored);
             return "kx4://continue=%2FApps%2FMy%20App.app&log=forged" + other.mid(other.lastIndexOf(u'&')).toUtf8();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        interaction().respond(1001);   // Continue
        EXPECT_EQ(handle(c.url), QStringList{"continue /Apps/My App.app"});
        EXPECT_FALSE(m_services->vouched);
        EXPECT_EQ(m_services->handedBack.value(QStringLiteral("log")), QString());
    }
}

} // namespace
} // namespace kxtest

// Which files a page may read, and the platform's numbers for load failures;
// no web engine runs here.
#include "platform/ui/web/LoadErrors.h"
#include "platform/ui/web/PageScheme.h"
#include "platform/ui/web/ReadAccess.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using kx::ui::web::ReadAccess;

// Makes an empty file and the folders above it. The ASSERT inside returns from this helper only:
// if the file can't be opened, the calling test is marked failed but still runs on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(ReadAccessTest, ConfinesToTheGrantedFolderThroughDotsAndLinks)
{
    kxtest::Sandbox sandbox;
    const QString base = sandbox.scratch();
    touch(base + QStringLiteral("/book/en/page.html"));
    touch(base + QStringLiteral("/book/shared/style.css"));
    touch(base + QStringLiteral("/secret.txt"));
    touch(base + QStringLiteral("/bookshelf/other.html"));
    // QFile::link takes the target first and the new link's name second, so leak.txt sits inside
    // the book folder while its content lies outside it.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/secret.txt"), base + QStringLiteral("/book/en/leak.txt")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/book/shared"), base + QStringLiteral("/book/en/shared-link")));
    // The folder granted through a link of its own still confines by its target.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/book"), base + QStringLiteral("/book-link")));

    ReadAccess access;
    // Has to be asked before the first grant, because the same path is expected to be refused once
    // a folder is granted.
    EXPECT_TRUE(access.allows(base + QStringLiteral("/secret.txt"))) << "nothing granted: not limited";
    // The grant names the link, yet most rows below spell the folder as /book. Both spellings must
    // be allowed, so comparing the path text as given would not be enough.
    access.grant(base + QStringLiteral("/book-link"));

    // Each path is appended to the sandbox folder. For example, /book/en/../../secret.txt climbs
    // from en to book to the base and so names the base's own secret.txt.
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/book/en/page.html", true},
        {"/book/shared/style.css", true},
        {"/book/en/../shared/style.css", true},
        {"/book/en/missing.html", true},          // not there, but inside: the engine reports it missing
        {"/book/en/shared-link/style.css", true}, // a link that stays inside
        {"/book", true},
        {"/book-link/en/page.html", true},
        {"/secret.txt", false},
        {"/book/en/leak.txt", false},             // a link that leads outside
        {"/book/en/../../secret.txt", false},
        {"/bookshelf/other.html", false},         // a name that only starts like the folder
        {"/missing/file.html", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(access.allows(base + QLatin1String(c.path)), c.allowed) << c.path;
}

TEST(ReadAccessTest, LocalOnlyRefusesEveryNetworkRequest)
{
    kx::ui::web::ReadAccess access;
    const QString folder = QDir::tempPath();
    access.grant(folder);
    struct Case {
        QString url;
        // The answer expected with local-only off. The folder grant still holds then, which is why
        // /etc/passwd is false in both columns.
        bool plain;
        bool localOnly;
    };
    // The loopback address counts as network too. The page.html under the granted folder is never
    // created here, so its row is about the place, not an existing file.
    const QList<Case> cases{
        {QStringLiteral("https://127.0.0.1:8443/i.png"), true, false},
        {QStringLiteral("http://example.com/s.js"), true, false},
        {QStringLiteral("ws://example.com/"), true, false},
        {QStringLiteral("ftp://example.com/f"), true, false},
        {QUrl::fromLocalFile(folder + QStringLiteral("/page.html")).toString(), true, true},
        {QStringLiteral("file:///etc/passwd"), false, false},
        {QString::fromLatin1(kx::ui::web::PageScheme::schemeName()) + QStringLiteral(":/page/1"), true, true},
        {QStringLiteral("data:image/png;base64,AAAA"), true, true},
    };
    for (const Case& c : cases) {
        // One object serves all rows, so the flag left on by the previous row must be cleared
        // first; otherwise the second row's http address would be refused where true is expected.
        access.setLocalOnly(false);
        EXPECT_EQ(access.allowsRequest(QUrl(c.url)), c.plain) << c.url.toStdString();
        access.setLocalOnly(true);
        EXPECT_EQ(access.allowsRequest(QUrl(c.url)), c.localOnly) << c.url.toStdString();
    }
}

TEST(LoadErrorsTest, ChromiumNumbersBecomeThePlatformsOnes)
{
    using namespace kx::ui::web;
    // Several engine numbers may share one platform number: -102, -104 and -109 all give
    // kCannotConnectToHost.
    const struct {
        int chromium;
        int platform;
    } cases[] = {
        {-3, kCancelled},       {-6, kFileDoesNotExist},        {-7, kTimedOut},   {-118, kTimedOut},
        {-105, kCannotFindHost}, {-137, kCannotFindHost},       {-102, kCannotConnectToHost},
        {-104, kCannotConnectToHost}, {-109, kCannotConnectToHost}, {-106, kNotConnectedToInternet},
        {-2, kUnknownError},    {-20, kUnknownError},           {-300, kUnknownError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platformLoadError(c.chromium), c.platform) << c.chromium;
    EXPECT_TRUE(platformLoadErrorText(kUnknownError).isEmpty()) << "unknown failures keep the engine's text";
    // Checks only that some text exists, so its wording can change without breaking the test.
    EXPECT_FALSE(platformLoadErrorText(kFileDoesNotExist).isEmpty());
}

} // namespace

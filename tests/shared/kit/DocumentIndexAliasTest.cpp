#include "shared/kit/DocumentIndexAlias.h"

#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/RecordSeal.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <utility>

namespace {

// The index follows only the aliases a run of this user made, under the
// name they were made for, to a document of the user's own.
class DocumentIndexAliasTest : public kxtest::SandboxTest {};

TEST_F(DocumentIndexAliasTest, OnlyASealedAliasUnderItsOwnNameIsFollowed)
{
    const QString aliases = sandbox().path("data/Aliases");
    ASSERT_TRUE(QDir().mkpath(aliases));
    const QString mine = sandbox().path("docs/Sample.kx4");
    const QString theirs = sandbox().path("theirs/Their.kx4");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(QDir().mkpath(theirs));
    const kx::FileItem entry(aliases + "/com.example.sample");

    QString error;
    ASSERT_TRUE(DocumentIndexAlias::write(entry, kx::FileItem(mine), error)) << error.toStdString();
    QString reason;
    EXPECT_EQ(DocumentIndexAlias::follow(entry, reason).nativePath(), mine) << reason.toStdString();

    int pipe = -1;
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool asRoot = false; // only root can give a file to another user
    } cases[] = {
        // An archive's or another user's alias of the right form, unsealed.
        {"an unsealed alias", [&] { ASSERT_TRUE(kxtest::writeAlias(entry.nativePath(), theirs)); }},
        // A sealed alias of another identifier copied under this one's name.
        {"another identifier's alias", [&] {
             const kx::FileItem other(aliases + "/com.example.other");
             QString ignored;
             ASSERT_TRUE(DocumentIndexAlias::write(other, kx::FileItem(theirs), ignored));
             QFile::remove(entry.nativePath());
             ASSERT_TRUE(QFile::copy(other.nativePath(), entry.nativePath()));
         }},
        // A link at the alias's name to a sealed alias elsewhere.
        {"a link to an alias", [&] {
             const kx::FileItem elsewhere(sandbox().path("docs/com.example.sample"));
             QString ignored;
             ASSERT_TRUE(DocumentIndexAlias::write(elsewhere, kx::FileItem(theirs), ignored));
             QFile::remove(entry.nativePath());
             ASSERT_TRUE(QFile::link(elsewhere.nativePath(), entry.nativePath()));
         }},
        // A pipe at the alias's name that gives a sealed alias's bytes: what
        // is read is whatever its writer sends, not a file a run wrote.
        {"a pipe giving a sealed alias", [&] {
             const auto seal = kx::system::RecordSeal::open();
             const auto contents = kx::system::AliasFile::contentsFor(theirs);
             ASSERT_TRUE(seal && contents);
             ASSERT_EQ(::mkfifo(QFile::encodeName(entry.nativePath()).constData(), 0600), 0);
             pipe = ::open(QFile::encodeName(entry.nativePath()).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
             const QByteArray sealed = seal->sealed("document alias/com.example.sample", *contents);
             ASSERT_EQ(::write(pipe, sealed.constData(), size_t(sealed.size())), sealed.size());
         }},
        // A sealed alias that another user holds (copied, or given away).
        {"another user's sealed alias", [&] {
             QString ignored;
             ASSERT_TRUE(DocumentIndexAlias::write(entry, kx::FileItem(theirs), ignored)) << ignored.toStdString();
             ASSERT_EQ(::chown(QFile::encodeName(entry.nativePath()).constData(), 65534, 65534), 0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && ::geteuid() != 0) {
            std::cout << "[ skipped ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        QFile::remove(entry.nativePath());
        c.plant();
        reason.clear();
        EXPECT_TRUE(DocumentIndexAlias::follow(entry, reason).isNull());
        EXPECT_TRUE(reason.contains(entry.nativePath())) << reason.toStdString();
        if (pipe >= 0)
            ::close(std::exchange(pipe, -1));
    }
}

TEST_F(DocumentIndexAliasTest, ASealedAliasToAnotherUsersDocumentIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a document to another user";
    const QString theirs = sandbox().path("theirs/Their.kx4");
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QDir().mkpath(sandbox().path("data/Aliases")));
    const kx::FileItem entry(sandbox().path("data/Aliases/com.example.sample"));
    QString error;
    ASSERT_TRUE(DocumentIndexAlias::write(entry, kx::FileItem(theirs), error)) << error.toStdString();
    QString reason;
    EXPECT_TRUE(DocumentIndexAlias::follow(entry, reason).isNull());
    EXPECT_TRUE(reason.contains("is not your own")) << reason.toStdString();
}

} // namespace

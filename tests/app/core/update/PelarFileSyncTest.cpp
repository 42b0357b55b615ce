/*
 * Drives a PelarFileSync against a local HTTPS server and checks the copy it leaves in a sandboxed
 * Caches folder. One helper runs a whole pass and turns its signals into short strings, so a test
 * can compare the order of events and then read the copy's bytes and its stored date. That date,
 * an extended attribute on the copy, is what one pass leaves for the next: it decides between a
 * "HEAD" and an immediate "GET". Tests change the server's answer between passes and finally look
 * for leftovers of the downloads.
 */
#include "app/core/update/PelarFileSync.h"

#include "app/core/update/UpdateAlert.h"

#include "tests/support/UpdateTestSupport.h"
#include "tests/support/Sandbox.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/system/HeldFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

class PelarFileSyncTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the paths below are asked of its sandbox.
        kxtest::SandboxTest::SetUp();
        trustTestAuthority();
        QDir().mkpath(sandbox().path("Caches"));
        QDir().mkpath(sandbox().path("tmp"));
        // Qt takes its temporary folder from TMPDIR on Unix, so anything staged there lands where
        // leftovers() looks.
        sandbox().setEnv("TMPDIR", sandbox().path("tmp").toUtf8());
        local = kx::FileItem(sandbox().path("Caches/kestrix4.tluf"));
    }

    // Runs one sync to its end and returns what the owner saw.
    QStringList sync(PelarFileSync& fileSync)
    {
        QStringList events;
        auto c1 = QObject::connect(&fileSync, &PelarFileSync::complete, [&] { events << "complete"; });
        auto c2 = QObject::connect(&fileSync, &PelarFileSync::updatingLocalContent, [&] { events << "updating"; });
        auto c3 = QObject::connect(&fileSync, &PelarFileSync::syncError, [&](qint64 n, const QString&) {
            events << QStringLiteral("error %1").arg(n);
        });
        // The signal is raised for the start of a connection as well as for its end. Recording
        // just the unconnected state makes "idle" the mark of a finished pass.
        auto c4 = QObject::connect(&fileSync, &PelarFileSync::connectionChanged, [&] {
            if (!fileSync.isConnected())
                events << "idle";
        });
        auto folder = kx::system::HeldFolder::open(local.parent().nativePath());
        EXPECT_TRUE(folder) << folder.error().toStdString();
        // The sync gets the opened folder and a bare file name, not a path. The last test depends
        // on this when it changes what the path leads to.
        fileSync.syncWithFile(std::make_shared<const kx::system::HeldFolder>(std::move(*folder)), local.name());
        // Waiting for "error -1" too lets a pass that reports it end the wait without reaching
        // "idle".
        EXPECT_TRUE(waitUntil([&] { return events.contains("idle") || events.contains("error -1"); }));
        // The lambdas write to the local list by reference and the tests reuse the same
        // PelarFileSync, so the connections must be gone before this function returns.
        for (const auto& c : {c1, c2, c3, c4})
            QObject::disconnect(c);
        return events;
    }

    QByteArray localBytes() const
    {
        // A file that cannot be opened gives "<missing>", which a failed comparison shows as
        // different from an empty file.
        QFile file(local.nativePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray storedDate() const
    {
        const auto value = kx::xattr::get(local.nativePath(), PelarFileSync::kRemoteModDateAttribute);
        return value ? value.value() : QByteArray("<none>");
    }
    // Folders left beside the copy or in the temporary folder by a download.
    QStringList leftovers()
    {
        QStringList names =
            QDir(sandbox().path("Caches")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The copy is taken out before the temporary folder's names are added, so a kestrix4.tluf
        // left in tmp still counts as a leftover.
        names.removeAll("kestrix4.tluf");
        names += QDir(sandbox().path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return names;
    }

    kx::FileItem local;
};

TEST_F(PelarFileSyncTest, DownloadsOnlyWhatChanged)
{
    TestHttpsServer server;
    QByteArray date = "Tue, 01 Dec 2026 10:00:00 GMT";
    QByteArray body = "first";
    // Date and body are captured by reference: assigning to them later changes what the server
    // answers.
    server.route("/kestrix4.tluf", [&](const QByteArray&) { return Response{200, {{"Last-Modified", date}}, body, true}; });
    PelarFileSync fileSync;
    fileSync.URL = server.url("/kestrix4.tluf");
    fileSync.setValidateFileHandler([](const kx::FileItem&) { return true; });

    // No copy yet: fetched straight away and swapped into place.
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "complete", "idle"}));
    EXPECT_EQ(fileSync.connectionStatus, PelarFileSync::done);
    EXPECT_EQ(localBytes(), "first");
    EXPECT_EQ(storedDate(), date);
    EXPECT_EQ(fileSync.localFileLastDate(), QString::fromUtf8(date));
    // Without a stored date there is nothing to compare, so the first pass asks with "GET"
    // directly.
    EXPECT_EQ(server.hitCount("HEAD"), 0);

    // Same date: a "HEAD" and nothing more.
    EXPECT_EQ(sync(fileSync), QStringList({"complete", "idle"}));
    EXPECT_EQ(server.hitCount("HEAD"), 1);
    EXPECT_EQ(server.hitCount("GET"), 1);

    // A new date: fetched and replaced.
    date = "Wed, 02 Dec 2026 10:00:00 GMT";
    body = "second";
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "complete", "idle"}));
    EXPECT_EQ(localBytes(), "second");
    EXPECT_EQ(storedDate(), date);
    EXPECT_EQ(server.hitCount("GET"), 2);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(PelarFileSyncTest, WithoutADateEverySyncDownloads)
{
    TestHttpsServer server;
    server.route("/kestrix4.tluf", Response{200, {}, "body", true});
    PelarFileSync fileSync;
    fileSync.URL = server.url("/kestrix4.tluf");
    fileSync.setValidateFileHandler([](const kx::FileItem&) { return true; });
    sync(fileSync);
    std::vector<UpdateAlert::Alert> alerts;
    // Installed after the first sync, so that the one alert counted below comes from asking for
    // the date.
    UpdateAlert::setHandler([&](const UpdateAlert::Alert& a) { alerts.push_back(a); });
    EXPECT_EQ(fileSync.localFileLastDate(), "");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "File Sync Error");
    // The handler refers to the local vector, so it is removed before the test goes on.
    UpdateAlert::setHandler({});
    sync(fileSync);
    EXPECT_EQ(server.hitCount("GET"), 2);
    EXPECT_EQ(server.hitCount("HEAD"), 0);
}

TEST_F(PelarFileSyncTest, FailuresKeepTheOldCopy)
{
    TestHttpsServer server;
    int status = 200;
    server.route("/kestrix4.tluf", [&](const QByteArray&) {
        // The date is the status as text, "200" or "500". It differs from the stored "old date",
        // so an unchanged date cannot end a pass before its download.
        return Response{status, {{"Last-Modified", QByteArray::number(status)}}, "new body", true};
    });
    PelarFileSync fileSync;
    fileSync.URL = server.url("/kestrix4.tluf");
    QFile old(local.nativePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old body");
    old.close();
    ASSERT_TRUE(kx::xattr::set(local.nativePath(), PelarFileSync::kRemoteModDateAttribute, "old date"));

    // No validateFile handler: every download is rejected, silently.
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "complete", "idle"}));
    // The events are the same as for a successful download; connectionStatus is what tells a
    // rejected file from an accepted one.
    EXPECT_EQ(fileSync.connectionStatus, PelarFileSync::failed);

    // A handler that says no.
    fileSync.setValidateFileHandler([](const kx::FileItem& file) { return file.length() == 0; });
    // The download "new body" is 8 bytes long, so the handler's test for length 0 refuses it.
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "complete", "idle"}));

    // The server answers 500 to the download.
    status = 500;
    fileSync.setValidateFileHandler([](const kx::FileItem&) { return true; });
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "error 500", "complete", "idle"}));
    EXPECT_EQ(fileSync.connectionStatus, PelarFileSync::failed);

    // No server at all.
    fileSync.URL = "https://127.0.0.1:1/kestrix4.tluf";
    const QStringList events = sync(fileSync);
    // Without an answer the error comes first and no "updating" precedes it. value() gives an
    // empty string for a short list, so a missing event fails the comparison instead of stopping
    // the program.
    EXPECT_EQ(events.value(1), "complete");
    EXPECT_TRUE(events.value(0).startsWith("error "));

    // Bytes and date must stay together: a new date on old bytes would make the next "HEAD" match
    // and hide the change.
    EXPECT_EQ(localBytes(), "old body");
    EXPECT_EQ(storedDate(), "old date");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(PelarFileSyncTest, TheCopyIsWrittenInTheFolderHeldWhenTheSyncStarted)
{
    // The Caches folder swapped for a link while the feed downloads: the new
    // copy goes beneath the folder held since the start, never where the
    // link leads, and the victim folder inside the sandbox stays empty.
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    TestHttpsServer server;
    bool swapped = false;
    server.route("/kestrix4.tluf", [&](const QByteArray&) {
        // The swap happens inside the server's answer, when sync() has already opened the folder.
        // The flag keeps a further request from repeating it.
        if (!swapped) {
            swapped = QDir().rename(sandbox().path("Caches"), sandbox().path("Caches.held"))
                      && QFile::link(victim, sandbox().path("Caches"));
        }
        return Response{200, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, "feed", true};
    });
    PelarFileSync fileSync;
    fileSync.URL = server.url("/kestrix4.tluf");
    fileSync.setValidateFileHandler([](const kx::FileItem&) { return true; });
    EXPECT_EQ(sync(fileSync), QStringList({"updating", "complete", "idle"}));
    // Had the renaming or the link failed, the checks below would prove nothing about the held
    // folder.
    ASSERT_TRUE(swapped);
    EXPECT_EQ(fileSync.connectionStatus, PelarFileSync::done);
    EXPECT_TRUE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // The folder opened at the start now goes by the name Caches.held, so the new copy is looked
    // for there.
    QFile held(sandbox().path("Caches.held/kestrix4.tluf"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(held.readAll(), "feed");
}

} // namespace

/*
 * Drives downloads through TLUpdateEngineV9, most of them from a local HTTPS server, and checks
 * what ends up on disk, in the preferences and in the reported errors. A test sets a route on the
 * server, calls offer() so that the engine has a current item, starts the transfer with
 * downloadRemoteArchive(), and waits until isDownloading drops before it looks at results. Other
 * tests skip the transfer and call hashing, validation, installation or progress text directly.
 * Errors arrive through a signal and collect in the fixture's list, which tests with several
 * rounds must clear between them.
 */
#include "tests/support/UpdateEngineTestSupport.h"
#include "tests/support/UpdateTestSupport.h"
#include "tests/support/Program.h"

#include "app/core/update/UpdateAlert.h"
#include "app/core/update/UpdateFingerprint.h"

#include "shared/kit/Formatting.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/ManualClock.h"
#include "platform/foundation/String.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace updatetest;

namespace {

// Fixture shared by the tests below. The engine and the server are locals of each test, so they
// are destroyed before the fixture whose members the error handler writes to.
class UpdateDownloadTest : public EngineTest {
protected:
    // An engine offering an item whose archive the server holds at /Kestrix.zip.
    void offer(TLUpdateEngineV9& engine, TestHttpsServer& server, const QByteArray& archive,
               qint64 size = -1, const QString& address = {}, const QString& fingerprint = {})
    {
        // An empty fingerprint means the one computed from the archive. Passing another makes an
        // item that disagrees with its own bytes, as the letter-case test needs.
        QJsonObject item = goodItem(fingerprint.isEmpty() ? UpdateFingerprint::fingerprint(archive) : fingerprint);
        item["u"] = address.isEmpty() ? server.url("/Kestrix.zip") : address;
        // A negative size stands for the archive's real length. Zero or more is taken as given, so
        // a test can state 4001 for an archive of 4000 bytes.
        item["c"] = size < 0 ? archive.size() : size;
        item["s"] = 5000;
        prepare(engine, feedText({item}));
        // The feed has to be prepared first, since the current item is looked up among its
        // records. Downloading and validating both compare against this item.
        engine.currentUpdate = engine.findMatchingRecord();
        // A failed assertion here returns from offer() alone; the calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(engine.currentUpdate);
        // The connection belongs to the engine and ends with it, so an engine made in a later
        // round of a loop does not inherit it.
        QObject::connect(&engine, &TLUpdateEngineV9::errorDisplayed, [this](const QString& m, const QString& e) {
            errors << m + " | " + e;
        });
    }
    // Builds a new item on each call, so a question such as exists() is put to a fresh object and
    // not to one made before the download.
    kx::FileItem target() { return kx::FileItem(sandbox().path("cache/Kestrix.zip")); }
    void SetUp() override
    {
        EngineTest::SetUp();
        QDir().mkpath(sandbox().path("cache"));
    }

    // One entry per reported error, as "message | explanation". Tests compare the number of
    // entries too, to catch an error reported twice.
    QStringList errors;
};

TEST_F(UpdateDownloadTest, AcceptedArchiveIsQuarantinedAndRemembered)
{
    const QByteArray archive(150000, 'k');
    TestHttpsServer server;
    server.route("/Kestrix.zip", Response{200, {}, archive, true});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    // The call returns while the transfer is still under way. The checks before waitUntil()
    // therefore see the running state: Cancel button, calculator running, "Downloading" title.
    engine.downloadRemoteArchive(target());
    EXPECT_TRUE(engine.isDownloading);
    EXPECT_TRUE(engine.progressCalculator().isRunning());
    EXPECT_EQ(engine.downloadView().title, "Downloading version \"4.1\"...");
    EXPECT_EQ(engine.downloadView().mainButton, TLUpdateEngineV9::MainButton::cancel);
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(engine.progressCalculator().isRunning());
    EXPECT_EQ(engine.downloadedFile(), target());
    // The preference holds the file's URL path, not its native path. It is what lets another
    // engine find the archive again.
    EXPECT_EQ(TLUpdateEngineV9::preferences()->objectForKey("lastDownloadedFile")->description(), target().urlPath());
    EXPECT_EQ(engine.downloadView().title, "Downloaded version 4.1");
    EXPECT_EQ(engine.downloadView().subtitle, "Click \"Update\" when ready to install.");
    EXPECT_EQ(engine.downloadView().mainButton, TLUpdateEngineV9::MainButton::update);
    EXPECT_EQ(engine.downloadView().bar, TLUpdateEngineV9::ProgressBar::hidden);
    const auto quarantine = kx::xattr::get(target().nativePath(), "com.apple.quarantine");
    ASSERT_TRUE(quarantine);
    // The mark is a list separated by semicolons. A value such as "0083;5f000000;Kestrix;" splits
    // into four fields, the last one empty, because split() keeps empty parts.
    const QList<QByteArray> fields = quarantine.value().split(';');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "0083");
    EXPECT_EQ(fields[1].size(), 8);

    // The same archive is found again later.
    TLUpdateEngineV9 later;
    // The second engine is given just the item. The file's location can reach it only through the
    // shared preferences, and haveAlreadyDownloadThisFile() sets downloadedFile() as it succeeds.
    later.currentUpdate = engine.currentUpdate;
    EXPECT_TRUE(later.haveAlreadyDownloadThisFile());
    EXPECT_EQ(later.downloadedFile(), target());
}

// The system clock, which runs `then` once at the first reading of the time
// for which `when` holds.
class ClockThatActs : public kx::Clock {
public:
    qint64 microseconds() const override { return m_system.microseconds(); }
    qint64 wallMilliseconds() const override
    {
        // An empty function tests as false, so a clock without a condition is a plain system
        // clock.
        if (when && when()) {
            // Cleared before the action runs, so that a reading of the time made inside the action
            // does not start it again.
            when = {};
            then();
        }
        return m_system.wallMilliseconds();
    }
    // Mutable because the reading that uses it up is a const method.
    mutable std::function<bool()> when;
    // Must be set whenever `when` is: calling an empty std::function throws.
    std::function<void()> then;

private:
    kx::SystemClock m_system;
};

// The quarantine mark goes on the file the download wrote: a link put at its
// name once all its bytes are in (to a file of the same bytes, so that the
// check passes) is not marked through.
TEST_F(UpdateDownloadTest, TheMarkGoesOnTheFileTheDownloadWrote)
{
    const QByteArray archive(150000, 'k');
    const QString victim = sandbox().path("victim.zip");
    const QString name = target().nativePath();
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(archive);
    }
    ClockThatActs clock;
    // Holds from the moment all 150000 bytes are visible under the name. The symlink test is
    // needed because size() follows links, and the victim has the same size.
    clock.when = [&] { return QFileInfo(name).size() == archive.size() && !QFileInfo(name).isSymLink(); };
    clock.then = [&] {
        // A rename keeps the file itself, so whatever the engine holds open still refers to it.
        // The new name lets the test find that file again afterwards.
        QFile::rename(name, name + ".written");
        QFile::link(victim, name);
    };
    kx::Clock::install(&clock);
    TestHttpsServer server;
    server.route("/Kestrix.zip", Response{200, {}, archive, true});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    engine.downloadRemoteArchive(target());
    // The outcome is kept in a variable and asserted after the clock is taken out. An assertion
    // placed here would return early and leave a pointer to a destroyed clock installed.
    const bool ended = waitUntil([&] { return !engine.isDownloading; });
    kx::Clock::install(nullptr);
    ASSERT_TRUE(ended);
    // Without this the test could pass for nothing: if the time was not read after the last byte,
    // no swap took place and the mark was never put to the test.
    ASSERT_TRUE(QFileInfo(name).isSymLink()) << "the name was not swapped";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(kx::xattr::get(victim, "com.apple.quarantine"));
    const auto mark = kx::xattr::get(name + ".written", "com.apple.quarantine", kx::xattr::Links::NoFollow);
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark.value().startsWith("0083;"));
}

TEST_F(UpdateDownloadTest, ArchiveWithAnotherFingerprintGoesToTheTrash)
{
    const QByteArray archive(4000, 'k');
    QByteArray tampered = archive;
    // One byte changes and the length stays 4000, so the size checks pass and the fingerprint
    // alone can refuse the file.
    tampered[100] = 'X';
    TestHttpsServer server;
    server.route("/Kestrix.zip", Response{200, {}, tampered, true});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    engine.downloadRemoteArchive(target());
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
    EXPECT_EQ(errors, QStringList({"Unable to validate the downloaded file | \"Kestrix.zip\" does not match the "
                                   "contents that we were expecting."}));
    EXPECT_FALSE(target().exists());
    EXPECT_TRUE(QFile::exists(QDir::homePath() + "/.Trash/Kestrix.zip"));
    // A refused file leaves no trace as a download: neither the engine nor the preferences
    // remember it, and the copy in the trash carries no quarantine mark.
    EXPECT_FALSE(engine.downloadedFile());
    EXPECT_FALSE(TLUpdateEngineV9::preferences()->objectForKey("lastDownloadedFile"));
    EXPECT_FALSE(kx::xattr::get(QDir::homePath() + "/.Trash/Kestrix.zip", "com.apple.quarantine"));

    // With mode 1 the refused file stays and is revealed.
    sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.log").toUtf8());
    errors.clear();
    engine.mode = TLUpdateEngineV9::quiet;
    // The same engine downloads again. The first round moved its file to the trash, so a file
    // found at the target now was left there by this round.
    engine.downloadRemoteArchive(target());
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(target().exists());
    QFile record(sandbox().path("workspace.log"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_TRUE(record.readAll().contains("\"reveal\""));
}

// Answers that end the download at their headers: the partial file goes, and
// the download is over.
TEST_F(UpdateDownloadTest, RefusedAnswersEndTheDownload)
{
    const QByteArray archive(4000, 'k');
    // Two texts tell apart where the mismatch was noticed. A stated length is compared when the
    // headers arrive, while this text comes from counting bytes that arrived without one.
    const QString pastTheSize = "The file size doesn't match | The download went past the 4000 bytes this update states "
                                "and was stopped. Please contact Tarnwell as there may be a configuration error: ";
    struct Case {
        const char* name;
        Response response;
        // The size the feed states, which need not be the archive's own.
        qint64 itemSize;
        // The text up to the address. The address is appended when comparing, since the server of
        // each round supplies its own.
        QString error;
    };
    // Against a 4000-byte item the first answer announces 4004. The second announces 4000 where
    // 4001 is stated. Without a length, 4001 bytes are one too many, and an endless run of
    // 1000-byte pieces fits four times before the next one passes the limit.
    const Case cases[] = {
        {"longer than the item", Response{200, {}, archive + "more", true}, archive.size(),
         "The file size doesn't match | Please contact Tarnwell as there may be a configuration error: "},
        {"shorter than the item", Response{200, {}, archive, true}, archive.size() + 1,
         "The file size doesn't match | Please contact Tarnwell as there may be a configuration error: "},
        {"not found", Response{404, {}, "gone", true}, archive.size(), "Error accessing URL: 404 | "},
        // Without a length the bytes themselves are counted: one past the
        // stated size ends the download, an endless answer included.
        {"one byte more, without a length", Response{200, {}, archive + "m", false}, archive.size(), pastTheSize},
        {"chunked without end", Response{200, {}, QByteArray(1000, 'k'), false, true}, archive.size(), pastTheSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        TestHttpsServer server;
        server.route("/Kestrix.zip", c.response);
        TLUpdateEngineV9 engine;
        offer(engine, server, archive, c.itemSize);
        engine.downloadRemoteArchive(target());
        ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
        // Asserted, not just expected, because the next line reads the first entry.
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_EQ(errors[0], c.error + server.url("/Kestrix.zip"));
        EXPECT_FALSE(engine.progressCalculator().isRunning());
        EXPECT_FALSE(target().exists());
        EXPECT_FALSE(engine.downloadedFile());
        // Nothing else arrives later.
        QCoreApplication::processEvents();
        EXPECT_EQ(errors.size(), 1);
    }
}

// An answer that keeps coming ends all the same: a steady stream at the
// feed's deadline, whatever its idle time-out; a header without end at its
// bound, at once, before anything is written. The partial file goes.
TEST_F(UpdateDownloadTest, AnAnswerWithoutEndEndsTheDownload)
{
    // The item states 1048576 bytes. A stream of 10-byte pieces would need over 104000 of them to
    // get there, so the size limit cannot be what ends the download.
    const QByteArray archive(1 << 20, 'k');
    Response header{200, {}, {}, false};
    header.endlessHeader = "X-Filler: h\r\n";
    struct Case {
        const char* name;
        Response response;
        bool waitsForTheDeadline;
        // Holds the error code already, with %2 left open. The address is filled in at the
        // comparison, once the round's server exists.
        QString error;
    };
    const QList<Case> cases = {
        {"a steady stream", Response{200, {}, QByteArray(10, 'k'), false, true, 20}, true,
         QStringLiteral("%1 The answer from %2 did not arrive within 60 seconds; the transfer was stopped.").arg(PelarLight::kErrorTooSlow)},
        {"a header without end", header, false,
         QStringLiteral("%1 The answer from %2 has more than 100 header lines; it was not read further.")
             .arg(int(QNetworkReply::ProtocolFailure))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        kx::ManualClock clock;
        TestHttpsServer server;
        server.route("/Kestrix.zip", c.response);
        TLUpdateEngineV9 engine;
        offer(engine, server, archive);
        engine.downloadRemoteArchive(target());
        if (c.waitsForTheDeadline) {
            // A few of its pieces arrive first.
            ASSERT_TRUE(waitUntil([&] { return server.hits().size() == 1; }));
            // QElapsedTimer measures real time, while the deadline follows the manual clock. The
            // stream can thus flow for 200 ms without bringing the deadline any nearer.
            QElapsedTimer flowing;
            flowing.start();
            ASSERT_TRUE(waitUntil([&] { return flowing.elapsed() >= 200; }));
            EXPECT_TRUE(engine.isDownloading);
            // Moves the clock by the whole deadline at once, so the 60 seconds named in the
            // message are not spent waiting. It comes after the check that the stream by itself
            // leaves the download running.
            clock.advanceMilliseconds(TLUpdateEngineV9::kFeedDeadlineMilliseconds);
        }
        ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
        EXPECT_EQ(errors, QStringList{"Unable to download new version | " + c.error.arg(server.url("/Kestrix.zip"))});
        EXPECT_FALSE(QFileInfo::exists(target().nativePath()));
        EXPECT_FALSE(engine.downloadedFile());
        QCoreApplication::processEvents();
        EXPECT_EQ(errors.size(), 1);
    }
}

// The partial file goes from the folder it was made in: a link put at that
// folder's name meanwhile leads the removal nowhere else.
TEST_F(UpdateDownloadTest, ThePartialFileGoesFromTheFolderItWasMadeIn)
{
    const QByteArray archive(4000, 'k');
    TestHttpsServer server;
    server.route("/Kestrix.zip", Response{404, {}, "gone", true});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    engine.downloadRemoteArchive(target());
    // From here to the next waitUntil() the test swaps the folder, so the 404 is dealt with when
    // the folder's name already leads to the victim.
    ASSERT_TRUE(engine.isDownloading);
    const QString folder = sandbox().path("cache");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    {
        // The decoy bears the archive's own name. A removal by full path would follow the link and
        // delete this file instead of the partial one.
        QFile file(victim + "/Kestrix.zip");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("theirs");
    }
    ASSERT_TRUE(QDir().rename(folder, folder + ".moved"));
    ASSERT_TRUE(QFile::link(victim, folder));
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(victim + "/Kestrix.zip"));
    EXPECT_FALSE(QFile::exists(folder + ".moved/Kestrix.zip"));
    // Removes the link itself; the folder it points to is left alone.
    ASSERT_TRUE(QFile::remove(folder));
}

// A transfer the network cuts off part-way leaves no partial file behind.
TEST_F(UpdateDownloadTest, ADownloadCutOffLeavesNoPartialFile)
{
    const QByteArray archive(4000, 'k');
    TestHttpsServer server;
    // The header promises 4000 bytes, which agrees with the item, so the answer is accepted at its
    // headers. The body stops after 1500, and the missing 2500 are what makes the transfer fail.
    server.route("/Kestrix.zip", Response{200, {{"Content-Length", "4000"}}, archive.left(1500), false});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    engine.downloadRemoteArchive(target());
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
    ASSERT_EQ(errors.size(), 1);
    // The rest of the message is not compared here, just the part before the separator.
    EXPECT_TRUE(errors[0].startsWith("Unable to download new version | ")) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(target().nativePath()));
    EXPECT_FALSE(engine.downloadedFile());
}

TEST_F(UpdateDownloadTest, PlainHttpIsNeverFetched)
{
    const QByteArray archive(4000, 'k');
    TestHttpsServer server;
    server.route("/Kestrix.zip", Response{200, {}, archive, true});
    TLUpdateEngineV9 engine;
    offer(engine, server, archive, -1, server.plainUrl("/Kestrix.zip"));
    engine.downloadRemoteArchive(target());
    ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
    EXPECT_EQ(errors, QStringList({QStringLiteral("Unable to download new version | %1 Only HTTPS addresses are "
                                                  "accepted: %2")
                                       .arg(int(QNetworkReply::ProtocolUnknownError))
                                       .arg(server.plainUrl("/Kestrix.zip"))}));
    // The server received no request at all: the address is refused before anything is sent, not
    // after an answer.
    EXPECT_TRUE(server.hits().isEmpty());
}

// Compares the engine's digest with one made independently by the openssl program, which must be
// installed for the test to pass. Both are HMAC-SHA256 under the same key, written in Base64.
TEST_F(UpdateDownloadTest, FingerprintIsTheFeedMakersHmac)
{
    const QString path = sandbox().path("archive.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The different ending makes the order of the pieces matter. In a file of equal bytes, two
    // pieces fed in the wrong order would give the same digest.
    file.write(QByteArray(70000, '\x5a') + "tail");
    // Closing writes out what QFile still buffers; openssl reads the file from another process.
    file.close();
    const kxtest::ProgramResult openssl = kxtest::runProgram(
        "openssl", {"dgst", "-sha256", "-mac", "HMAC", "-macopt", QStringLiteral("key:") + UpdateFingerprint::kFingerprintKey,
                    "-binary", path});
    ASSERT_TRUE(openssl.ok()) << openssl;
    const QString expected = QString::fromLatin1(openssl.out.toBase64());
    QString digest, error;
    ASSERT_TRUE(TLUpdateEngineV9::createFileHASH(kx::FileItem(path), digest, error));
    EXPECT_EQ(digest, expected);
    // A SHA-256 digest has 32 bytes. Base64 turns ten groups of three into 40 characters and the
    // remaining two bytes into four more, padding included: 44.
    EXPECT_EQ(digest.size(), 44);

    EXPECT_FALSE(TLUpdateEngineV9::createFileHASH(kx::FileItem(sandbox().path("none")), digest, error));
    EXPECT_TRUE(error.startsWith("Unable to read the file: "));
}

TEST_F(UpdateDownloadTest, ValidationMessages)
{
    const QByteArray archive(100, 'k');
    TestHttpsServer server;
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    // The file object is destroyed as the lambda returns, which flushes and closes it, so the
    // bytes are on disk before validation reads them.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(sandbox().path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return kx::FileItem(file.fileName());
    };
    struct Case {
        kx::FileItem file;
        QString error;
    };
    // The rows follow the checks from coarse to fine, and each file passes those before its own.
    // "short.zip" has 99 bytes where 100 are stated; "other.zip" has the right 100 and fails on
    // content alone. The missing file is named by its full path, the others by file name.
    const Case cases[] = {
        {kx::FileItem(), "Downloaded file is invalid"},
        {kx::FileItem(sandbox().path("gone.zip")), "\"" + sandbox().path("gone.zip") + "\" doesn't exist."},
        {write("empty.zip", {}), "\"empty.zip\" is empty."},
        {write("short.zip", archive.left(99)), "\"short.zip\" is not the same file size as we were expecting."},
        {write("other.zip", QByteArray(100, 'j')), "\"other.zip\" does not match the contents that we were expecting."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(engine.validateDownloadedFile(c.file, error));
        EXPECT_EQ(error, c.error);
    }
    // A preset text shows that success leaves the error string as it was, so callers must go by
    // the return value.
    QString error = "untouched";
    EXPECT_TRUE(engine.validateDownloadedFile(write("good.zip", archive), error));
    EXPECT_EQ(error, "untouched");

    // Validating a file does not record it as a download, so even after the good one there is no
    // path to look up.
    EXPECT_FALSE(engine.haveAlreadyDownloadThisFile());
    EXPECT_TRUE(logHas("haveAlreadyDownloadThisFile no path"));
}

// Base64 tells letters of either case apart: a fingerprint that differs from
// the archive's in case alone is another fingerprint.
TEST_F(UpdateDownloadTest, TheFingerprintMatchesLetterForLetter)
{
    const QByteArray archive(100, 'k');
    const QString digest = UpdateFingerprint::fingerprint(archive);
    QString swapped = digest;
    // Digits and the signs "+", "/" and "=" have no case and stay as they are; only letters
    // change.
    for (QChar& c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    // Guards against a digest without letters, for which both rounds would use the same
    // fingerprint.
    ASSERT_NE(swapped, digest);
    QFile file(sandbox().path("good.zip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();
    TestHttpsServer server;
    // The file is the same in both rounds and only the item's fingerprint differs: the first must
    // be accepted, the second refused.
    for (const QString& expected : {digest, swapped}) {
        TLUpdateEngineV9 engine;
        offer(engine, server, archive, -1, {}, expected);
        QString error;
        EXPECT_EQ(engine.validateDownloadedFile(kx::FileItem(file.fileName()), error), expected == digest)
            << expected.toStdString();
    }
}

// An archive larger than 2 GiB is checked a piece at a time: it never has to
// fit in memory (the child's data segment is held well below its size). The
// file is sparse, so it takes no room on the disk.
TEST_F(UpdateDownloadTest, AnArchiveOverTwoGigabytesIsCheckedInPieces)
{
    // The check runs in a process of its own because lowering the memory limit would stay in force
    // for the tests that follow.
    const auto run = kxtest::runDisabledCase("UpdateDownloadTest.DISABLED_AnArchiveOverTwoGigabytesIsCheckedInPiecesInAChild");
    EXPECT_TRUE(run.ok()) << run;
    // A successful exit is not enough: googletest also exits with success when a filter matches no
    // test. The summary line proves that the case ran.
    EXPECT_TRUE(run.outText().contains("[  PASSED  ] 1 test.")) << run;
}

// Disabled so that an ordinary run passes over it; the case above starts it by name, and the two
// names must be kept in step.
TEST_F(UpdateDownloadTest, DISABLED_AnArchiveOverTwoGigabytesIsCheckedInPiecesInAChild)
{
    // 2147483651 bytes, four more than a signed 32-bit integer can hold, so a length or offset
    // kept in an int would also show up here.
    constexpr qint64 size = (qint64(2) << 30) + 3;
    const QString path = sandbox().path("Kestrix.zip");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        // Writing the last four bytes in place keeps the length as it is and gives the end of the
        // file content of its own, so a digest that stopped early would differ.
        ASSERT_TRUE(file.seek(size - 4));
        file.write("tail");
    }
    // Runs before the limit is lowered, because a child process inherits it.
    const kxtest::ProgramResult openssl = kxtest::runProgram(
        "openssl", {"dgst", "-sha256", "-mac", "HMAC", "-macopt", QStringLiteral("key:") + UpdateFingerprint::kFingerprintKey,
                    "-binary", path});
    ASSERT_TRUE(openssl.ok()) << openssl;
    const QString expected = QString::fromLatin1(openssl.out.toBase64());

    struct rlimit data {};
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &data), 0);
    // Lowers the soft limit to 1 GiB, about half of the file, and keeps the hard limit as read.
    // Reading the whole archive into one buffer would then fail.
    data.rlim_cur = rlim_t(1) << 30;
    ASSERT_EQ(::setrlimit(RLIMIT_DATA, &data), 0);
    QString digest, error;
    ASSERT_TRUE(TLUpdateEngineV9::createFileHASH(kx::FileItem(path), digest, error)) << error.toStdString();
    EXPECT_EQ(digest, expected);
}

// The system is handed a copy of the bytes that passed the check, in a folder
// only this user may enter, never the archive's own name, which anyone who
// can write where it lies could point at other bytes after the check.
TEST_F(UpdateDownloadTest, InstallOpensAPrivateCopyOfTheCheckedArchiveAndQuits)
{
    installMainBundle();
    kx::ManualClock clock;
    sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.log").toUtf8());
    const QByteArray archive(100, 'k');
    TestHttpsServer server;
    TLUpdateEngineV9 engine;
    offer(engine, server, archive);
    int quits = 0;
    TLUpdateEngineV9::setQuitHandler([&] { ++quits; });
    QFile file(target().nativePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();
    // Set by hand because nothing is downloaded here. The exact value is looked for on the copy
    // later, to show that the mark goes along with the bytes.
    ASSERT_TRUE(kx::xattr::set(target().nativePath(), "com.apple.quarantine", "0083;5f000000;Kestrix;"));

    engine.performUpdate(target());
    EXPECT_TRUE(TLUpdateEngineV9::isQuittingForUpdate);
    // The flag is up as soon as performUpdate() returns, but the quit handler waits on the clock
    // and runs once 100 ms have passed.
    EXPECT_EQ(quits, 0);
    clock.advanceMilliseconds(100);
    EXPECT_EQ(quits, 1);
    const QString copy = TLUpdateEngineV9::cacheFolder().nativePath() + "/Install/Kestrix.zip";
    QFile record(sandbox().path("workspace.log"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray actions = record.readAll();
    // The path is searched with its quotation marks, so a longer path that merely contains it does
    // not count as a match.
    EXPECT_TRUE(actions.contains(("\"" + copy + "\"").toUtf8())) << actions.toStdString();
    EXPECT_FALSE(actions.contains(("\"" + target().nativePath() + "\"").toUtf8())) << actions.toStdString();
    struct stat info {};
    // lstat() does not follow links, so the test for a regular file shows that the copy is a file
    // in its own right and not a link to the archive.
    ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits. Reading
    // and writing for the owner, and nothing else, must remain.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(copy).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(TLUpdateEngineV9::cacheFolder().nativePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    const auto quarantine = kx::xattr::get(copy, "com.apple.quarantine");
    ASSERT_TRUE(quarantine);
    EXPECT_EQ(quarantine.value(), "0083;5f000000;Kestrix;");

    // Changing the archive afterwards does not change what was handed over.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'X'));
    file.close();
    QFile opened(copy);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), archive);

    // An archive changed after its check is not opened.
    TLUpdateEngineV9::isQuittingForUpdate = false;
    std::vector<UpdateAlert::Alert> alerts;
    UpdateAlert::setHandler([&](const UpdateAlert::Alert& alert) { alerts.push_back(alert); });
    engine.performUpdate(target());
    EXPECT_FALSE(TLUpdateEngineV9::isQuittingForUpdate);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Unable to validate the downloaded file");
    // The handler refers to the local list of alerts, so it is taken out before that list is gone.
    UpdateAlert::setHandler({});
}

// The archive is always a file the download made: a link or a hard link
// standing at the chosen name is replaced, and what it led to stays as it was.
TEST_F(UpdateDownloadTest, ADownloadNeverWritesThroughWhatStoodAtItsName)
{
    const QByteArray archive(3000, 'k');
    const QString victim = sandbox().path("victim.txt");
    const struct {
        const char* what;
        // QFile::link() makes symbolic links, so the hard link needs the POSIX call, which reports
        // success as 0.
        std::function<bool(const QString&)> plant;
    } rows[] = {
        {"a link", [&](const QString& at) { return QFile::link(victim, at); }},
        {"a hard link",
         [&](const QString& at) { return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(at).constData()) == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        errors.clear();
        // Written afresh in each round, so both start from the same known contents.
        QFile original(victim);
        ASSERT_TRUE(original.open(QIODevice::WriteOnly));
        original.write("someone else's file");
        original.close();
        // Clears away the archive of the round before, since neither kind of link can be made at a
        // name that is taken. In the first round there may be nothing to remove, so the result is
        // not checked.
        QFile::remove(target().nativePath());
        ASSERT_TRUE(row.plant(target().nativePath()));
        TestHttpsServer server;
        server.route("/Kestrix.zip", Response{200, {}, archive, true});
        TLUpdateEngineV9 engine;
        offer(engine, server, archive);
        engine.downloadRemoteArchive(target());
        ASSERT_TRUE(waitUntil([&] { return !engine.isDownloading; }));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo(target().nativePath()).isSymLink());
        QFile got(target().nativePath());
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), archive);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // For the hard link this is the telling check: it is no symlink to detect, but a write
        // through it would have changed this file.
        EXPECT_EQ(original.readAll(), "someone else's file");
        original.close();
    }
}

TEST_F(UpdateDownloadTest, ProgressText)
{
    kx::ManualClock clock;
    TLUpdateEngineV9 engine;
    // The counters are set by hand, with no transfer behind them, so the text depends on these
    // numbers alone.
    engine.isDownloading = true;
    engine.downloadProgressTotalSize = 10'000'000;
    engine.downloadProgressCurrentValue = 2'000'000;
    engine.downloadProgressLastValue = 1'000'000;
    // The speed is the gain since the last call, taken as one second's worth: 2000000 - 1000000
    // gives 1000000 per second. The remaining 8000000 bytes then take 8 seconds.
    engine.progressCalculator_Action();
    EXPECT_EQ(engine.downloadView().subtitle,
              Tarnkit::formatBytes(2'000'000) + " of " + Tarnkit::formatBytes(10'000'000) + " at "
                  + Tarnkit::formatBytes(1'000'000) + "ps. " + Tarnkit::formatTimeDuration(8, Tarnkit::kTimeWords)
                  + " remaining...");
    // The current value becomes the base for the next call, which therefore sees a gain of zero.
    EXPECT_EQ(engine.downloadProgressLastValue, 2'000'000u);
    // No new bytes: nothing changes.
    const QString before = engine.downloadView().subtitle;
    // A changed total would alter the text if it were built again, so an equal subtitle shows that
    // the call left it alone.
    engine.downloadProgressTotalSize = 1;
    engine.progressCalculator_Action();
    EXPECT_EQ(engine.downloadView().subtitle, before);
}

} // namespace

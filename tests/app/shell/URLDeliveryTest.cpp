// Handing arguments to the running program over the per-user socket: from
// the `open` tool, from the workspace, refused from another user; and with
// nobody listening, `open` starts the handler or fails as the system's does.
#include "app/shell/URLDeliveryServer.h"

#include "platform/core/SystemLog.h"
#include "platform/system/StateRoot.h"
#include "platform/system/URLDelivery.h"
#include "shared/bridge/Bundle.h"

#include "tests/support/Fixtures.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>
#include <iostream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {
namespace {

// Serves the event loop until `done` holds (a sender in another process or
// thread needs the loop to be answered); false after 10 s.
template <typename Predicate>
bool serveUntil(Predicate done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class URLDeliveryTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_record = m_sandbox.path("workspace.jsonl");
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
    }
    // `open` run as a separate process while this one's event loop serves
    // the socket.
    ProgramResult runOpen(const QStringList& arguments)
    {
        auto running = std::async(std::launch::async, [this, arguments] {
            return runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/open"), arguments);
        });
        while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return running.get();
    }
    int recordedRequests() const
    {
        QFile file(m_record);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QString m_record;
};

TEST_F(URLDeliveryTest, OpenHandsURLsToTheRunningProgram)
{
    QList<QStringList> received;
    URLDeliveryServer server([&](const QStringList& arguments) { received.append(arguments); });
    ASSERT_TRUE(server.listen());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(server.socketPath()).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString url = QStringLiteral("kx4://continue=%2FApps%2FMy%20App.app&log=%C3%BC");
    const ProgramResult opened = runOpen({url});
    EXPECT_TRUE(opened.ok()) << opened;
    ASSERT_TRUE(serveUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), QStringList{url});
    EXPECT_EQ(recordedRequests(), 1);

    // A second copy finds this one listening, and the workspace delivers too.
    URLDeliveryServer second([](const QStringList&) {});
    EXPECT_FALSE(second.listen());
    auto delivered = std::async(std::launch::async, [] {
        return kx::system::delivery::deliver({QStringLiteral("/Apps/A.app"), QStringLiteral("kx4://getHelp")});
    });
    while (delivered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(delivered.get());
    ASSERT_TRUE(serveUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(1), (QStringList{"/Apps/A.app", "kx4://getHelp"}));
}

// A URL written to a program that does not answer in time (busy, or
// stopped) is delivered late: nothing is started, nothing sent again, and
// the failure says so; the program takes it, once, when it gets to it.
TEST_F(URLDeliveryTest, AnUnansweredSendIsDeliveredLateAndStartsNothing)
{
    QList<QStringList> received;
    URLDeliveryServer server([&](const QStringList& arguments) { received.append(arguments); });
    ASSERT_TRUE(server.listen());
    // A handler the record names, which would record a start.
    const QString calls = m_sandbox.path("calls");
    const QString bundle = m_sandbox.path("Recorded/Kestrix.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleExecutable</key><string>Handler</string>"
                "<key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4RG2</string>"
                "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>kx4</string>"
                "</array></dict></array></dict></plist>");
    plist.close();
    QFile executable(bundle + QStringLiteral("/Contents/MacOS/Handler"));
    ASSERT_TRUE(executable.open(QIODevice::WriteOnly));
    executable.write(argumentRecorderScript(calls));
    executable.close();
    executable.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::chmod(QFile::encodeName(bundle).constData(), 0755);
    kx::system::delivery::recordHandler(QStringLiteral("kx4"), bundle);

    // This thread's loop does not run meanwhile: the program does not answer.
    const QString url = QStringLiteral("kx4://continue=%2FApps%2FA.app");
    const auto opened = kx::system::delivery::openURL(url, 50);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), QStringLiteral("Kestrix did not answer within 10 s"));
    EXPECT_EQ(kx::system::delivery::deliverOnce({url}, 50), kx::system::delivery::Delivery::NotAnswered);
    EXPECT_TRUE(recordedCalls(calls).isEmpty()) << "nothing was started";
    ASSERT_TRUE(serveUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QList<QStringList>{{url}, {url}})) << "each send taken once";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received.size(), 2);
}

// The peer's uid decides; a sender of another user is closed unread.
TEST_F(URLDeliveryTest, AnotherUsersSenderIsRefused)
{
    QList<QStringList> received;
    URLDeliveryServer server([&](const QStringList& arguments) { received.append(arguments); });
    ASSERT_TRUE(server.listen());
    server.setAllowedUid(::getuid() + 1);
    const ProgramResult refused = runOpen({QStringLiteral("kx4://getHelp")});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_EQ(server.refusedPeers(), 1);
    EXPECT_TRUE(received.isEmpty());

    // The same sender is heard once its uid is the one allowed.
    server.setAllowedUid(::getuid());
    const ProgramResult heard = runOpen({QStringLiteral("kx4://getHelp")});
    EXPECT_TRUE(heard.ok()) << heard;
    ASSERT_TRUE(serveUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(server.refusedPeers(), 1);
}

// A real process of another user, with the folder opened to it.
TEST_F(URLDeliveryTest, ARealProcessOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "running a sender as another user needs root (CI runs as root)";
    QList<QStringList> received;
    URLDeliveryServer server([&](const QStringList& arguments) { received.append(arguments); });
    ASSERT_TRUE(server.listen());
    ::chmod(QFile::encodeName(QFileInfo(server.socketPath()).path()).constData(), 0777);
    // The sandbox's own temporary folders must let the other user pass.
    const QString sandboxBase = QFileInfo(m_sandbox.home()).path();
    for (QString folder = QFileInfo(QFileInfo(server.socketPath()).path()).path(); folder.startsWith(sandboxBase);
         folder = QFileInfo(folder).path())
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    ::chmod(QFile::encodeName(server.socketPath()).constData(), 0777);
    // The sender speaks the protocol itself: length, the URL, NUL. It names
    // the socket from its folder, which may lie deeper than an address can.
    const QString sender = QStringLiteral(
        "import os, socket, sys\n"
        "os.chdir(os.path.dirname(sys.argv[1]))\n"
        "s = socket.socket(socket.AF_UNIX)\n"
        "s.connect(os.path.basename(sys.argv[1]))\n"
        "s.sendall(b'\\0\\0\\0\\x0ekx4://getHelp\\0')\n"
        "sys.exit(0 if s.recv(1) == b'1' else 1)\n");
    auto running = std::async(std::launch::async, [&] {
        return runProgram(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                      QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                                      QStringLiteral("-c"), sender, server.socketPath()});
    });
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const ProgramResult foreign = running.get();
    EXPECT_EQ(foreign.exitCode, 1) << foreign;
    EXPECT_EQ(server.refusedPeers(), 1) << foreign;
    EXPECT_TRUE(received.isEmpty());
}

// Someone else made the socket's folder at the shared place first, or it is
// not private: the program listens in a private folder of the user's own
// instead, where `open` finds it too, and puts nothing in the other.
TEST_F(URLDeliveryTest, AFolderAnotherUserMadeFirstIsPassedOverForAPrivateOne)
{
    const QString linkTarget = m_sandbox.path("private");
    QDir().mkpath(linkTarget);
    ::chmod(QFile::encodeName(linkTarget).constData(), 0700);
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        bool needsRoot = false;
    } rows[] = {
        {"another user's, open to all",
         [](const QString& p) {
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0777);
             EXPECT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
         },
         true},
        {"this user's, open to all", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0777); }},
        {"this user's, readable by others", [](const QString& p) { QDir().mkpath(p); ::chmod(QFile::encodeName(p).constData(), 0755); }},
        {"a link to a private folder", [&](const QString& p) { QFile::link(linkTarget, p); }},
    };
    int index = 0;
    for (const auto& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(row.what);
        const QString temporary = m_sandbox.path(QStringLiteral("tmp%1").arg(index++));
        QDir().mkpath(temporary);
        m_sandbox.setEnv("TMPDIR", QFile::encodeName(temporary));
        const QString planted = temporary + QStringLiteral("/kx4-%1").arg(::getuid());
        row.make(planted);

        QList<QStringList> received;
        URLDeliveryServer server([&](const QStringList& arguments) { received.append(arguments); });
        ASSERT_TRUE(server.listen());
        EXPECT_EQ(QFileInfo(server.socketPath()).path(), m_sandbox.home() + QStringLiteral("/Library/Caches/kx4"));
        EXPECT_EQ(kx::system::delivery::socketPath(), server.socketPath()) << "senders look where it listens";
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(server.socketPath()).path()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        const ProgramResult opened = runOpen({QStringLiteral("kx4://getHelp")});
        EXPECT_TRUE(opened.ok()) << opened;
        ASSERT_TRUE(serveUntil([&] { return received.size() == 1; }));
        EXPECT_EQ(received.first(), QStringList{QStringLiteral("kx4://getHelp")});
        EXPECT_TRUE(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden).isEmpty());
    }
}

// A quit takes its socket and the private folder it made in the shared
// temporary folder away; a folder that holds something else stays as it is,
// and so does an empty folder put at its name after it was made.
TEST_F(URLDeliveryTest, AQuitLeavesNoEmptyFolderInTheTemporaryFolder)
{
    enum class Then { Alone, SomethingElse, Replaced };
    const struct {
        const char* what;
        Then then;
    } rows[] = {
        {"the socket alone", Then::Alone},
        {"another file in the folder", Then::SomethingElse},
        {"an empty folder put at its name", Then::Replaced},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString temporary = m_sandbox.path(QStringLiteral("tmp-quit%1").arg(index++));
        QDir().mkpath(temporary);
        m_sandbox.setEnv("TMPDIR", QFile::encodeName(temporary));
        const QString folder = temporary + QStringLiteral("/kx4-%1").arg(::getuid());
        {
            URLDeliveryServer server([](const QStringList&) {});
            ASSERT_TRUE(server.listen());
            ASSERT_EQ(QFileInfo(server.socketPath()).path(), folder);
            if (row.then == Then::SomethingElse) {
                QFile other(folder + QStringLiteral("/other"));
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            } else if (row.then == Then::Replaced) {
                ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
                ASSERT_TRUE(QDir().mkdir(folder));
            }
        }
        EXPECT_EQ(QFileInfo::exists(folder), row.then != Then::Alone);
        if (row.then == Then::SomethingElse) {
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
                      QStringList{QStringLiteral("other")});
        }
    }
}

// Run by the case below with /proc hidden: what the start says, line by line.
TEST_F(URLDeliveryTest, DISABLED_StartsWithoutProc)
{
    QStringList lines;
    kx::SystemLog::setSink([&](const QString& line) { lines << line; });
    kx::system::StateRoot::setFaultReporter([&](const QString& line) { lines << line; });
    Foundation::Bundle::setMainExecutablePath({});
    (void)Foundation::Bundle::mainBundle();
    URLDeliveryServer server([](const QStringList&) {});
    const bool listening = server.listen();
    kx::SystemLog::setSink({});
    kx::system::StateRoot::setFaultReporter({});
    std::cout << "listening: " << listening << std::endl;
    for (const QString& line : lines)
        std::cout << "said: " << line.toStdString() << std::endl;
}

// Without /proc the program can find neither its bundle nor its socket's
// held folder: one line names the missing /proc, instead of a fault of each.
TEST_F(URLDeliveryTest, WithoutProcTheStartSaysSoOnce)
{
    if (!runProgram(QStringLiteral("unshare"), {"-r", "-m", "true"}).ok())
        GTEST_SKIP() << "this machine lets no user make a mount namespace of its own";
    const ProgramResult run = runProgram(
        QStringLiteral("unshare"),
        {"-r", "-m", "sh", "-c",
         "mount -t tmpfs none /proc && exec \"$0\" --gtest_also_run_disabled_tests "
         "--gtest_filter=URLDeliveryTest.DISABLED_StartsWithoutProc",
         QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(run.ok()) << run;
    const QStringList said = run.outText().split(u'\n').filter(QStringLiteral("said: "));
    EXPECT_TRUE(run.outText().contains(QStringLiteral("listening: 0"))) << run;
    EXPECT_EQ(said.filter(QStringLiteral("/proc is not mounted")).size(), 1) << run;
    EXPECT_EQ(said.size(), 1) << run;
}

// Nobody listening: the program itself is started, found where its record or
// its shared helper link names it and known by its identifier, and handed the
// URL over the socket once it listens: its command line holds the bare scheme
// alone. An application that merely declares the scheme, wherever it lies, is
// not started. With none, open fails as the system's does. Each request is
// recorded.
TEST_F(URLDeliveryTest, WithNobodyListeningOpenStartsOnlyTheProgramItself)
{
    const QString url = QStringLiteral("kx4://logID=x&log=y");
    const ProgramResult unhandled = runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/open"), {url});
    EXPECT_EQ(unhandled.exitCode, 1);
    EXPECT_EQ(unhandled.errText(), QStringLiteral("LSOpenURLsWithRole() failed with error -10814 for the URL ") + url
                                       + QStringLiteral(".\n"));

    // An application declaring the scheme, whose executable records its arguments.
    const QString calls = m_sandbox.path("calls");
    const QString served = m_sandbox.path("served");
    const auto makeBundle = [&](const QString& bundle, const QString& identifier) {
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/Helpers"));
        QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
        EXPECT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleExecutable</key><string>Handler</string>"
                    "<key>CFBundleIdentifier</key><string>" + identifier.toUtf8() + "</string>"
                    "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLName</key><string>x</string>"
                    "<key>CFBundleURLSchemes</key><array><string>kx4</string></array></dict></array>"
                    "</dict></plist>");
        plist.close();
        QFile executable(bundle + QStringLiteral("/Contents/MacOS/Handler"));
        EXPECT_TRUE(executable.open(QIODevice::WriteOnly));
        // A program that runs until it got the URL.
        executable.write(argumentRecorderScript(calls) + "i=0; while [ ! -e '" + served.toUtf8()
                         + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
        executable.close();
        executable.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile helper(bundle + QStringLiteral("/Contents/Helpers/kxhelper"));
        EXPECT_TRUE(helper.open(QIODevice::WriteOnly));
        helper.close();
        ::chmod(QFile::encodeName(bundle).constData(), 0755);
        return bundle;
    };
    const QString own = QStringLiteral("com.tarnwell.kestrix4RG2");
    const QString link = m_sandbox.root() + QStringLiteral("/Users/Shared/kxhelper");
    QDir().mkpath(QFileInfo(link).path());
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool started;
    };
    const QList<Case> cases = {
        {"a stranger in the Applications folders", [&] {
             makeBundle(m_sandbox.root() + QStringLiteral("/Applications/Handler.app"), QStringLiteral("com.example.handler"));
             makeBundle(m_sandbox.home() + QStringLiteral("/Applications/Tool.app"), QStringLiteral("com.example.tool"));
         }, false},
        {"one claiming the identifier, named by nothing of the program's", [&] {
             makeBundle(m_sandbox.home() + QStringLiteral("/Applications/Claim.app"), own);
         }, false},
        {"a stranger the helper link leads into", [&] {
             const QString bundle = makeBundle(m_sandbox.path("Stranger.app"), QStringLiteral("com.example.stranger"));
             QFile::remove(link);
             QFile::link(bundle + QStringLiteral("/Contents/Helpers/kxhelper"), link);
         }, false},
        {"the program the helper link leads into", [&] {
             const QString bundle = makeBundle(m_sandbox.path("Linked/Kestrix.app"), own);
             QFile::remove(link);
             QFile::link(bundle + QStringLiteral("/Contents/Helpers/kxhelper"), link);
         }, true},
        {"a stranger the record names", [&] {
             QFile::remove(link);
             kx::system::delivery::recordHandler(QStringLiteral("kx4"),
                                                 makeBundle(m_sandbox.path("Recorded/Handler.app"), QStringLiteral("com.example.recorded")));
         }, false},
        {"the program the record names", [&] {
             kx::system::delivery::recordHandler(QStringLiteral("kx4"), makeBundle(m_sandbox.path("Recorded/Kestrix.app"), own));
         }, true},
    };
    int requests = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(calls);
        QFile::remove(served);
        c.plant();
        if (!c.started) {
            const ProgramResult opened = runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/open"), {url});
            EXPECT_EQ(recordedRequests(), ++requests);
            EXPECT_EQ(opened.exitCode, 1) << opened;
            EXPECT_TRUE(recordedCalls(calls).isEmpty());
            continue;
        }
        // The started program begins to listen once its start is seen.
        QList<QStringList> received;
        std::unique_ptr<URLDeliveryServer> server;
        auto running = std::async(std::launch::async, [&] {
            return runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/open"), {url});
        });
        while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!server && recordedCalls(calls).size() == 1) {
                server = std::make_unique<URLDeliveryServer>([&](const QStringList& arguments) { received.append(arguments); });
                EXPECT_TRUE(server->listen());
            }
        }
        const ProgramResult opened = running.get();
        QFile(served).open(QIODevice::WriteOnly);
        EXPECT_EQ(recordedRequests(), ++requests);
        EXPECT_TRUE(opened.ok()) << opened;
        ASSERT_TRUE(serveUntil([&] { return received.size() == 1; }));
        EXPECT_EQ(received.first(), QStringList{url});
        EXPECT_EQ(recordedCalls(calls).value(0), QStringList{QStringLiteral("kx4://")});
    }
    // A started program that ends without listening got nothing, and open
    // says so rather than claiming the URL was opened.
    QFile::remove(calls);
    QFile(served).open(QIODevice::WriteOnly);
    const ProgramResult ended = runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/open"), {url});
    EXPECT_EQ(ended.exitCode, 1) << ended;
    EXPECT_EQ(recordedCalls(calls), QList<QStringList>{QStringList{QStringLiteral("kx4://")}});
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

} // namespace
} // namespace kxtest

// system_profiler, xcodebuild -license check, open and log stream: the small
// stand-ins that report on or act for the emulated Mac.
#include "tests/platform/tools/ToolTest.h"
#include "tests/support/Program.h"

#include <sys/stat.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <unistd.h>

namespace {

class MachineTools : public kxtest::ToolTest {};

TEST_F(MachineTools, SystemProfilerShowsTheHardwareOverview)
{
    sandbox().setEnv("KX_HARDWARE_UUID", QByteArray("11111111-2222-3333-4444-555555555555"));
    sandbox().setEnv("KX_PROVISIONING_UDID", QByteArray("00008103-000A1B2C3D4E5F60"));
    const auto basic = tool("/usr/sbin/system_profiler", {"SPHardwareDataType", "-detaillevel", "basic"});
    ASSERT_TRUE(basic.ok()) << basic;
    const QString out = basic.outText();
    EXPECT_TRUE(out.startsWith("Hardware:\n\n    Hardware Overview:\n\n      Model Name: ")) << basic;
    EXPECT_TRUE(out.contains("\n      Hardware UUID: 11111111-2222-3333-4444-555555555555\n")) << basic;
    EXPECT_TRUE(out.contains("\n      Provisioning UDID: 00008103-000A1B2C3D4E5F60\n")) << basic;
    EXPECT_TRUE(out.contains("\n      Memory: ")) << basic;

    sandbox().setEnv("KX_PROVISIONING_UDID", std::nullopt);
    EXPECT_TRUE(tool("/usr/sbin/system_profiler", {"SPHardwareDataType"})
                    .outText()
                    .contains("Provisioning UDID: 11111111-2222-3333-4444-555555555555\n"));

    // Identifiers are personal: the mini level leaves them out.
    const auto mini = tool("/usr/sbin/system_profiler", {"SPHardwareDataType", "-detaillevel", "mini"});
    EXPECT_FALSE(mini.outText().contains("UUID")) << mini;
    EXPECT_FALSE(mini.outText().contains("Serial Number")) << mini;

    EXPECT_EQ(tool("/usr/sbin/system_profiler", {"SPNoSuchDataType"}).out, QByteArray());
    EXPECT_EQ(tool("/usr/sbin/system_profiler", {"SPHardwareDataType", "-detaillevel", "loud"}).exitCode, 1);
}

// Without an emulated root "/" is this machine's own: xcode-select changes
// nothing there (its link and the install requests live in /var/db), and
// says that KX_ROOT is missing. Printing the path still works. The runs
// cannot change this machine even when the tool regressed: as root each
// runs in a mount namespace of its own over a fresh, empty /var, which goes
// with it, and says there what it left in /var/db; anyone else may not
// write /var at all.
TEST_F(MachineTools, XcodeSelectNeverChangesThisMachinesOwnRoot)
{
    const QString linkToRoot = sandbox().path("link-to-root");
    // link-outside: KX_ROOT through a link to this machine's own root, which is refused
    ASSERT_TRUE(QFile::link("/", linkToRoot));
    const QStringList written = {"/var/db/xcode_select_link", "/var/db/xcode_select_install_requests"};
    QMap<QString, bool> had;
    for (const QString& path : written)
        had[path] = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    const bool asRoot = ::geteuid() == 0;
    // The tool's result, with what it left in /var/db taken out of its
    // standard error into `left`.
    const auto run = [&](const QStringList& arguments, const kxtest::RunOptions& options, QStringList& left) {
        left.clear();
        if (!asRoot) {
            const kxtest::ProgramResult result = tool("/usr/bin/xcode-select", arguments, options);
            for (const QString& path : written)
                if ((QFileInfo(path).exists() || QFileInfo(path).isSymLink()) != had[path])
                    left << path;
            return result;
        }
        kxtest::ProgramResult result = kxtest::runProgram(
            "unshare", QStringList{"--mount", "--propagation", "private", "sh", "-c",
                                   "mount -t tmpfs -o mode=0755 kx-var /var || exit 77; \"$@\"; status=$?; "
                                   "for p in " + written.join(' ') + "; do { [ -e \"$p\" ] || [ -L \"$p\" ]; } && "
                                   "echo \"kx-left: $p\" >&2; done; exit $status",
                                   "sh", sandbox().toolbox() + "/usr/bin/xcode-select"} + arguments,
            options);
        QByteArray err;
        for (const QByteArray& line : result.err.split('\n')) {
            if (line.startsWith("kx-left: "))
                left << QString::fromUtf8(line.mid(9));
            else
                err += line + '\n';
        }
        result.err = err.chopped(1);
        return result;
    };
    for (const QString& root : {QString(), QString("/"), linkToRoot}) {
        for (const QStringList& arguments : {QStringList{"-s", "/"}, QStringList{"-r"}, QStringList{"--install"}}) {
            SCOPED_TRACE(("KX_ROOT=" + root + " xcode-select " + arguments.join(' ')).toStdString());
            kxtest::RunOptions options;
            options.environment = {"KX_ROOT=" + root};
            QStringList left;
            const auto result = run(arguments, options, left);
            if (asRoot && result.exitCode == 77)
                GTEST_SKIP() << "no mount namespace with a /var of the test's own: " << result;
            EXPECT_EQ(result.exitCode, 1) << result;
            EXPECT_TRUE(result.errText().startsWith("xcode-select: error: no emulated Mac is set: KX_ROOT ")) << result;
            EXPECT_EQ(left, QStringList()) << result;
        }
        kxtest::RunOptions options;
        options.environment = {"KX_ROOT=" + root, "DEVELOPER_DIR="};
        QStringList left;
        const auto printed = run({"-p"}, options, left);
        EXPECT_TRUE(printed.ok()) << printed;
    }
}

TEST_F(MachineTools, XcodebuildChecksTheLicence)
{
    const auto noXcode = tool("/usr/bin/xcodebuild", {"-license", "check"});
    EXPECT_EQ(noXcode.exitCode, 1);
    EXPECT_TRUE(noXcode.errText().startsWith("xcode-select: error: tool 'xcodebuild' requires Xcode")) << noXcode;

    ASSERT_TRUE(QDir().mkpath(sandbox().root() + "/Applications/Xcode.app/Contents"));
    const auto notAgreed = tool("/usr/bin/xcodebuild", {"-license", "check"});
    EXPECT_EQ(notAgreed.exitCode, 69);
    EXPECT_TRUE(notAgreed.errText().startsWith("You have not agreed to the Xcode license agreements.")) << notAgreed;

    QDir().mkpath(sandbox().root() + "/Library/Preferences");
    QFile preferences(sandbox().root() + "/Library/Preferences/com.apple.dt.Xcode.plist");
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write("<plist><dict><key>IDEXcodeVersionForAgreedToGMLicense</key><string>15.4</string></dict></plist>");
    preferences.close();
    const auto agreed = tool("/usr/bin/xcodebuild", {"-license", "check"});
    EXPECT_TRUE(agreed.ok()) << agreed;
    EXPECT_TRUE(agreed.out.isEmpty() && agreed.err.isEmpty()) << agreed;

    EXPECT_EQ(tool("/usr/bin/xcodebuild", {"-license", "accept"}).exitCode, 64);
}

TEST_F(MachineTools, OpenRecordsEachRequest)
{
    const QString record = sandbox().path("workspace.jsonl");
    sandbox().setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    const QString url = "kx4://continue?log=a%20b&channel=1";
    const QString file = writeFile("Sample \"1\".app", "");
    // No program here handles kx4: the request fails as the system's does,
    // but is recorded all the same.
    const auto unhandled = tool("/usr/bin/open", {url});
    EXPECT_EQ(unhandled.exitCode, 1);
    EXPECT_EQ(unhandled.errText(), "LSOpenURLsWithRole() failed with error -10814 for the URL " + url + ".\n");
    ASSERT_TRUE(tool("/usr/bin/open", {file}).ok());

    const QList<QByteArray> lines = readFile(record).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "{\"action\":\"open\",\"arguments\":[\"kx4://continue?log=a%20b&channel=1\"]}");
    // A request's URL may carry a hand-back token: the record is the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("arguments").toArray().at(0).toString(), file);

    const auto missing = tool("/usr/bin/open", {sandbox().path("gone.app")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "The file " + sandbox().path("gone.app") + " does not exist.\n");
    EXPECT_EQ(tool("/usr/bin/open", {"-R", file}).exitCode, 1);
    EXPECT_EQ(readFile(record).count('\n'), 2) << "failed requests are not recorded";
}

TEST_F(MachineTools, LogStreamEndsWithTheProcessItFollows)
{
    kxtest::RunningProgram followed("cat", {}); // lives until its input closes
    ASSERT_TRUE(followed.started());
    const qint64 pid = followed.processId();
    kxtest::RunningProgram stream(sandbox().toolbox() + "/usr/bin/log",
                                  {"stream", "--process", QString::number(pid), "--style", "compact"});
    ASSERT_TRUE(stream.started());
    ASSERT_TRUE(stream.waitForOutput(10000));
    ASSERT_TRUE(followed.finish().ok());
    const kxtest::ProgramResult streamed = stream.finish(10000);
    ASSERT_FALSE(streamed.timedOut) << "log stream outlived its process";
    EXPECT_EQ(streamed.exitCode, 0);
    EXPECT_EQ(streamed.out, "Filtering the log data using \"processID == " + QByteArray::number(pid)
                                + "\"\nTimestamp               Ty Process[PID:TID]\n");

    EXPECT_EQ(tool("/usr/bin/log", {"stream", "--process", "App"}).exitCode, 64);
    EXPECT_EQ(tool("/usr/bin/log", {"show"}).exitCode, 64);
}

} // namespace

#include "platform/system/Workspace.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::system::workspace {
namespace {

class Workspace : public kxtest::SandboxTest {
protected:
    QString touch(const QString& relative)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    QStringList recorded()
    {
        QFile f(sandbox().path("actions.jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // An application bundle made by python's plistlib, as Xcode would write it
    // (XML), or as a build that compacts its Info.plist leaves it (binary).
    QString makeApplication(const QString& folder, const QString& name, const QString& identifier,
                            kxtest::plistlib::Format format = kxtest::plistlib::Format::Xml)
    {
        const QString bundle = folder + '/' + name + ".app";
        using kxtest::plistlib::pythonString;
        kxtest::plistlib::write(bundle + "/Contents/Info.plist",
                                "{'CFBundleName': " + pythonString(name) + ", 'CFBundleIdentifier': " + pythonString(identifier)
                                    + ", 'NSServices': [{'NSMessage': 'x', 'CFBundleIdentifier': 'com.example.nested'}]}",
                                format);
        return bundle;
    }
};

TEST_F(Workspace, ActionsAreRecordedOneJsonLineEach)
{
    const QString record = sandbox().path("actions.jsonl");
    sandbox().setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    sandbox().setEnv("PATH", QByteArray("/nonexistent"));   // no xdg-open, whatever the machine has

    const QString report = touch("Report \"final\".txt");
    const QString app = makeApplication(sandbox().root() + "/Applications", "TextEdit", "com.apple.TextEdit");
    reveal({report, sandbox().scratch()});
    ASSERT_TRUE(open(report));
    ASSERT_TRUE(open("mailto:support@example.com?subject=Hello%20there"));
    ASSERT_TRUE(openWithApplication({report}, app));

    // Failures are not recorded.
    EXPECT_FALSE(open(sandbox().path("missing.txt")));
    EXPECT_FALSE(openWithApplication({report}, sandbox().root() + "/Applications/None.app"));
    EXPECT_FALSE(openWithApplication({sandbox().path("missing.txt")}, app));

    auto quoted = [](const QString& text) { return QString(text).replace("\"", "\\\""); };
    EXPECT_EQ(recorded(), QStringList({
                              R"({"action":"reveal","arguments":[")" + quoted(report) + R"(",")" +
                                  sandbox().scratch() + R"("]})",
                              R"({"action":"open","arguments":[")" + quoted(report) + R"("]})",
                              R"({"action":"open","arguments":["mailto:support@example.com?subject=Hello%20there"]})",
                              R"({"action":"openWithApplication","arguments":[")" + app + R"(",")" +
                                  quoted(report) + R"("]})",
                          }));
}

TEST_F(Workspace, NothingIsRecordedWithoutTheSetting)
{
    sandbox().setEnv("KX_WORKSPACE_RECORD", std::nullopt);
    sandbox().setEnv("PATH", QByteArray("/nonexistent"));
    reveal({touch("a.txt")});
    ASSERT_TRUE(open(touch("b.txt")));
    EXPECT_EQ(QDir(sandbox().scratch()).entryList(QDir::Files), QStringList({"a.txt", "b.txt"}));
}

TEST_F(Workspace, RecordsFromManyProcessesStayWholeLines)
{
    const QString file = sandbox().path("actions.jsonl");
    sandbox().setEnv("KX_WORKSPACE_RECORD", file.toUtf8());
    // Another process appends the same way while this one records.
    const QString path = QString(3000, 'x');
    kxtest::RunningProgram other("sh", {"-c",
                                        "i=0; while [ $i -lt 200 ]; do i=$((i+1)); "
                                        "printf '{\"action\":\"open\",\"arguments\":[\"%s\"]}\\n' \"$1\" >> \"$2\"; done",
                                        "sh", path, file});
    ASSERT_TRUE(other.started());
    for (int i = 0; i < 200; ++i)
        record(kOpen, {path});
    const kxtest::ProgramResult appended = other.finish(60000);
    ASSERT_TRUE(appended.ok()) << appended;
    const QStringList lines = recorded();
    EXPECT_EQ(lines.size(), 400);
    for (const QString& line : lines)
        ASSERT_EQ(line, R"({"action":"open","arguments":[")" + path + R"("]})");
}

TEST_F(Workspace, FindsApplicationsByBundleIdentifier)
{
    const QString applications = sandbox().root() + "/Applications";
    const QString xcode = makeApplication(applications, "Xcode", "com.apple.dt.Xcode");
    const QString disk = makeApplication(applications + "/Utilities", "Disk Utility", "com.apple.DiskUtility");
    const QString mine = makeApplication(sandbox().home() + "/Applications", "Mine", "com.example.mine");
    const QString compact = makeApplication(applications, "Compact", "com.example.compact", kxtest::plistlib::Format::Binary);
    EXPECT_EQ(applicationForBundleIdentifier("com.apple.dt.Xcode"), xcode);
    EXPECT_EQ(applicationForBundleIdentifier("com.example.compact"), compact);
    EXPECT_EQ(applicationForBundleIdentifier("COM.APPLE.DT.XCODE"), xcode);
    EXPECT_EQ(applicationForBundleIdentifier("com.apple.DiskUtility"), disk);
    // ~/Applications only once the person chose it for that identifier.
    EXPECT_EQ(applicationForBundleIdentifier("com.example.mine"), "");
    EXPECT_EQ(applicationInUserFolder("com.example.mine"), mine);
    ASSERT_TRUE(chooseUserApplications("com.example.mine"));
    EXPECT_EQ(applicationForBundleIdentifier("COM.example.mine"), mine);
    // Only the top-level identifier names the application.
    EXPECT_EQ(applicationForBundleIdentifier("com.example.nested"), "");
    EXPECT_EQ(applicationForBundleIdentifier("com.example.absent"), "");
    EXPECT_EQ(applicationForBundleIdentifier(""), "");
}

// A one-byte string of a binary Info.plist holding bytes above 127 reads
// as UTF-8, as the program's property-list reader reads the same file.
TEST_F(Workspace, OneByteStringsOfABinaryInfoPlistReadAsUtf8)
{
    const QString bundle = makeApplication(sandbox().root() + "/Applications", "Accent", "com.example.XX",
                                           kxtest::plistlib::Format::Binary);
    QFile file(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.count("com.example.XX"), 1);
    bytes.replace("com.example.XX", "com.example.\xc3\xa9");
    ASSERT_TRUE(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    EXPECT_EQ(infoPlistEntries(bytes).value("CFBundleIdentifier"), QString::fromUtf8("com.example.\u00e9"));
    EXPECT_EQ(applicationForBundleIdentifier(QString::fromUtf8("com.example.\u00e9")), bundle);
}

// Every copy with the identifier, in the search order (by name within a
// folder), then the running copy
// when the search did not find it.
TEST_F(Workspace, EveryCopyOfAnApplication)
{
    const QString applications = sandbox().root() + "/Applications";
    const QString first = makeApplication(applications, "Tool", "com.example.tool");
    const QString older = makeApplication(applications + "/Old", "Tool 3", "com.example.tool");
    const QString mine = makeApplication(sandbox().home() + "/Applications", "Tool Beta", "com.example.tool");
    const QString running = makeApplication(sandbox().path("Downloads"), "Tool", "com.example.tool");
    EXPECT_EQ(applicationsForBundleIdentifier("com.example.tool"), (QStringList{older, first, mine}));
    EXPECT_EQ(applicationsForBundleIdentifier("com.example.tool", running), (QStringList{older, first, mine, running}));
    // Found already: not twice.
    EXPECT_EQ(applicationsForBundleIdentifier("com.example.tool", older), (QStringList{older, first, mine}));
    EXPECT_TRUE(applicationsForBundleIdentifier("com.example.absent").isEmpty());
}

// A program found by its identifier may be run: a bundle an archive put in
// ~/Applications is never taken unless the person chose so, and a copy in a
// system place is taken only through folders closed to others; the first
// such place with one wins. A choice another hand wrote (unsealed) is none.
TEST_F(Workspace, AProgramIsTakenOnlyFromPlacesClosedToOthers)
{
    const QString applications = sandbox().root() + "/Applications";
    const QString home = sandbox().home() + "/Applications";
    const QString planted = makeApplication(home, "DropDMG", "com.c-command.DropDMG");
    EXPECT_EQ(applicationForBundleIdentifier("com.c-command.DropDMG"), "");

    const QString chosen = sandbox().home()
                           + "/Library/Application Support/com.tarnwell.kestrix4RG2/Chosen Applications";
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile forged(chosen + "/com.c-command.dropdmg");
    ASSERT_TRUE(forged.open(QIODevice::WriteOnly));
    forged.write("com.c-command.dropdmg\nseal 0000\n");
    forged.close();
    EXPECT_EQ(applicationForBundleIdentifier("com.c-command.DropDMG"), "");

    struct Row {
        const char* what;
        std::function<void(const QString& bundle)> spoil; // what makes the copy in /Applications unfit
        bool taken;
    };
    const auto chmodded = [](const char* relative, mode_t mode) {
        return [relative, mode](const QString& bundle) {
            const QString at = QString(relative).isEmpty() ? bundle : QDir(bundle).filePath(relative);
            ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), mode), 0);
        };
    };
    const Row rows[] = {
        {"closed", [](const QString&) {}, true},
        {"the place open to others' writes", chmodded("..", 0777), false},
        // A folder of root's in the administrators' group may be, as /Applications is.
        {"the place open to its group's writes", chmodded("..", 0775), ::geteuid() == 0},
        {"the bundle open to others' writes", chmodded("", 0757), false},
        {"its Contents open to others' writes", chmodded("Contents", 0777), false},
        {"a link to a bundle elsewhere",
         [&](const QString& bundle) {
             const QString elsewhere = makeApplication(sandbox().path("Downloads"), "DropDMG", "com.c-command.DropDMG");
             ASSERT_TRUE(QDir(bundle).removeRecursively());
             ASSERT_TRUE(QFile::link(elsewhere, bundle));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(applications).removeRecursively();
        const QString bundle = makeApplication(applications, "DropDMG", "com.c-command.DropDMG");
        ::chmod(QFile::encodeName(applications).constData(), 0755);
        row.spoil(bundle);
        EXPECT_EQ(applicationForBundleIdentifier("com.c-command.DropDMG"), row.taken ? bundle : "");
        ::chmod(QFile::encodeName(applications).constData(), 0755);
    }
    if (::geteuid() == 0) {
        // Another user's bundle (only root can make one).
        QDir(applications).removeRecursively();
        const QString bundle = makeApplication(applications, "DropDMG", "com.c-command.DropDMG");
        ASSERT_EQ(::chown(QFile::encodeName(bundle).constData(), 65534, 65534), 0);
        EXPECT_EQ(applicationForBundleIdentifier("com.c-command.DropDMG"), "");
    }
    // Once chosen, the user's own copy is taken where no system copy is fit.
    ASSERT_TRUE(chooseUserApplications("com.c-command.DropDMG"));
    QDir(applications).removeRecursively();
    EXPECT_EQ(applicationForBundleIdentifier("com.c-command.DropDMG"), planted);
}

} // namespace
} // namespace kx::system::workspace

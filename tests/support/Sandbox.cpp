/*
 * Builds a folder tree for one test, points the process environment at it and undoes this at the
 * end. Environment changes go through setEnv, which saves a variable's earlier state in a map
 * before touching it; the destructor replays that map. The environment belongs to the whole
 * process, so sandboxes that overlap must end in reverse order of their creation. A tree that
 * cannot be built throws std::runtime_error.
 */
#include "tests/support/Sandbox.h"

#include "tests/support/Fixtures.h"

#include "platform/core/RememberedValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <stdexcept>

namespace kxtest {

namespace {

void makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

// Mirrors the build's toolbox as links, one per file, so replacing a tool
// replaces only the link in this sandbox.
void linkToolbox(const QString& source, const QString& target)
{
    makePath(target);
    QDirIterator it(source, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString destination = target + '/' + QDir(source).relativeFilePath(info.filePath());
        // The iterator does not descend into linked folders, so such a folder is mirrored as one
        // link; only real folders are made anew.
        if (info.isDir() && !info.isSymLink())
            makePath(destination);
        else if (!QFile::link(info.absoluteFilePath(), destination))
            throw std::runtime_error("cannot link " + destination.toStdString());
    }
}

} // namespace

Sandbox::Sandbox()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const char* folder : {"home/Desktop", "home/Library", "root/Applications", "root/Library",
                               "root/Users/Shared", "scratch", "tmp"})
        makePath(m_dir.filePath(folder));
    // The steps that throw on failure come before the first setEnv: no destructor runs for a
    // half-built sandbox, so a changed variable would stay changed.
    linkToolbox(toolboxSourceDir(), toolbox());

    setEnv("HOME", home().toUtf8());
    setEnv("KX_ROOT", root().toUtf8());
    setEnv("KX_TOOLBOX", toolbox().toUtf8());
    setEnv("KX_MACOS_VERSION", QByteArray(kDefaultMacOSVersion));
    setEnv("TMPDIR", m_dir.filePath("tmp").toUtf8());
    setEnv("KX_WORKSPACE_LAUNCH", QByteArray("0"));
    // Nothing the program kept from an earlier machine stays in use.
    kx::remembered::forgetAll();
}

Sandbox::~Sandbox()
{
    // An empty optional means the variable was not set at all, which differs from set to an empty
    // string. The folders go after this body, when m_dir is destroyed.
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.constData(), value->constData(), 1);
        else
            ::unsetenv(name.constData());
    }
    kx::remembered::forgetAll();
}

QString Sandbox::home() const { return m_dir.filePath("home"); }
QString Sandbox::root() const { return m_dir.filePath("root"); }
QString Sandbox::toolbox() const { return m_dir.filePath("toolbox"); }
QString Sandbox::scratch() const { return m_dir.filePath("scratch"); }
QString Sandbox::path(const QString& relative) const { return scratch() + '/' + relative; }

QString Sandbox::installMailApplication(const QString& bundleIdentifier)
{
    const QString app = root() + QStringLiteral("/Applications/Mail.app");
    QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
    QFile plist(app + QStringLiteral("/Contents/Info.plist"));
    EXPECT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>" + bundleIdentifier.toUtf8() + "</string>"
                "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>mailto</string>"
                "</array></dict></array></dict></plist>\n");
    return app;
}

void Sandbox::setMacOSVersion(const QString& version)
{
    setEnv("KX_MACOS_VERSION", version.toUtf8());
}

void Sandbox::remember(const char* name)
{
    const QByteArray key(name);
    // Only the first save counts. With 10.15.7 set beforehand, the constructor's 14.5 and a later
    // 13.6 leave 10.15.7 in the map.
    if (m_saved.count(key))
        return;
    const char* current = std::getenv(name);
    m_saved[key] = current ? std::optional<QByteArray>(QByteArray(current)) : std::nullopt;
}

void Sandbox::setEnv(const char* name, const std::optional<QByteArray>& value)
{
    remember(name);
    if (value)
        ::setenv(name, value->constData(), 1);
    else
        ::unsetenv(name);
}

QString Sandbox::replaceTool(const QString& macPath, const QByteArray& script)
{
    const QString target = toolbox() + macPath;
    makePath(QFileInfo(target).path());
    // The entry is normally a link into the build's toolbox; opening it for writing would follow
    // the link and overwrite the tool for other tests too.
    QFile::remove(target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        throw std::runtime_error("cannot write " + target.toStdString());
    // Closing flushes the script, and Linux refuses to execute a file still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return target;
}

// A derived fixture with its own SetUp must call this one first, since sandbox() dereferences the
// optional filled here.
void SandboxTest::SetUp() { m_sandbox.emplace(); }
void SandboxTest::TearDown() { m_sandbox.reset(); }

} // namespace kxtest

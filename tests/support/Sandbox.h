// A private emulated machine for one test: its own HOME, system root (KX_ROOT),
// toolbox of command-line tool stand-ins (KX_TOOLBOX) and macOS version
// (KX_MACOS_VERSION). Constructing it sets the environment; destroying it puts
// back what was there before and deletes the folders. Both make the program
// forget what it kept from the machine before (kx::remembered), so tests pass
// in any order within one process.
//
// The toolbox is a folder of symbolic links to the build's toolbox, so a test can
// replace one tool with a script of its own without touching other tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace kxtest {

class Sandbox {
public:
    static constexpr const char* kDefaultMacOSVersion = "14.5";

    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    QString home() const;      // HOME, with Desktop and Library made
    QString root() const;      // KX_ROOT, with Applications, Library and Users/Shared made
    QString toolbox() const;   // KX_TOOLBOX
    QString scratch() const;   // a free folder for the test's own files

    // A path inside the scratch folder (not created).
    QString path(const QString& relative) const;

    void setMacOSVersion(const QString& version);

    // Sets (or, with an empty optional, unsets) a variable until the sandbox ends.
    void setEnv(const char* name, const std::optional<QByteArray>& value);

    // Puts an executable script in place of the tool at its macOS path
    // ("/usr/bin/codesign") inside this sandbox's toolbox. The body should start
    // with a "#!" line. Returns the script's path.
    QString replaceTool(const QString& macPath, const QByteArray& script);

    // An application in /Applications that opens mail links ("mailto:"), as
    // a Mac with a mail program set up has. Returns its path.
    QString installMailApplication(const QString& bundleIdentifier = QStringLiteral("com.apple.mail"));

private:
    void remember(const char* name);

    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// Base fixture: every test gets a fresh sandbox.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Sandbox& sandbox() { return *m_sandbox; }

private:
    std::optional<Sandbox> m_sandbox;
};

} // namespace kxtest

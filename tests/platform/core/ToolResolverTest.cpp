#include "platform/core/ToolResolver.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kx::tools {
namespace {

class ToolResolver : public kxtest::SandboxTest {};

TEST_F(ToolResolver, PrefersTheToolboxByMacPathAndBareName)
{
    const QString ditto = sandbox().replaceTool("/usr/bin/ditto", "#!/bin/sh\n");
    const QString security = sandbox().replaceTool("/usr/sbin/security-probe", "#!/bin/sh\n");
    // A bare name is also found under /usr/sbin, and a doubled slash still matches. A relative
    // path with a folder in it is left alone.
    const struct {
        QString tool;
        QString expected;
    } cases[] = {
        {"/usr/bin/ditto", ditto},
        {"ditto", ditto},
        {"security-probe", security},
        {"/usr/bin//ditto", ditto},
        {"/usr/bin/no-such-tool", "/usr/bin/no-such-tool"},
        {"sh", "/usr/bin/sh"},
        {"no-such-tool-anywhere", "no-such-tool-anywhere"},
        {"bin/relative", "bin/relative"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve(c.tool), c.expected) << c.tool.toStdString();
}

TEST_F(ToolResolver, WithoutTheSettingUsesTheToolboxBesideTheProgram)
{
    sandbox().setEnv("KX_TOOLBOX", std::nullopt);
    // For a program in /opt/app/bin this is /opt/app/toolbox.
    EXPECT_EQ(toolboxFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../toolbox"));
}

TEST_F(ToolResolver, ChildrenFindStandInsByBareName)
{
    sandbox().replaceTool("/usr/bin/lipo", "#!/bin/sh\necho stand-in lipo\n");
    kxtest::RunOptions options;
    options.environment = childEnvironment().toStringList();
    // The shell looks lipo up in PATH by itself, so this exercises the environment and not
    // resolve().
    const kxtest::ProgramResult shell = kxtest::runProgram("/bin/sh", {"-c", "lipo"}, options);
    ASSERT_TRUE(shell.ok()) << shell;
    EXPECT_EQ(shell.out, "stand-in lipo\n");
    EXPECT_TRUE(childEnvironment().value("PATH").startsWith(sandbox().toolbox() + "/usr/bin:"));
}

} // namespace
} // namespace kx::tools

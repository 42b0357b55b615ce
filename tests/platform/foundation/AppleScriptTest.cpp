// The AppleScript emulation: generated shell commands run through /bin/sh with
// their text unchanged, privileges only for root unless an authorization hook
// grants them, everything else refused with
// error information.

#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kx::ns;

namespace {

class AppleScriptTest : public kxtest::SandboxTest {};

// Dereferences errorInfo, so assert that it is set before calling this; the same holds for
// errorMessage().
std::int64_t errorNumber(const AppleScript::Outcome& outcome)
{
    return refCast<Number>(outcome.errorInfo->objectForKey(AppleScript::kErrorNumberKey))->integerValue();
}

QString errorMessage(const AppleScript::Outcome& outcome)
{
    return refCast<String>(outcome.errorInfo->objectForKey(AppleScript::kErrorMessageKey))->value();
}

} // namespace

TEST_F(AppleScriptTest, ShellCommandTextReachesTheShellUnchanged)
{
    // A path full of characters that quoting gets wrong, single-quoted for the
    // shell as the package installer's caller does, then put in a literal.
    const QString path = sandbox().scratch() + QStringLiteral("/a \"b\" 'c' $(touch pwned) `id` \\\" d.pkg");
    QString quoted = path;
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: 'c' becomes '\''c'\''.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    const QString command = QStringLiteral("printf '%s' '") + quoted + QStringLiteral("'");
    // The second layer of quoting: stringLiteral() escapes the finished shell command for
    // AppleScript, and execution has to undo exactly that layer before the shell sees the text.
    const AppleScript script(QStringLiteral("do shell script ") + AppleScript::stringLiteral(command));

    const auto outcome = script.execute();
    // The message is evaluated when the assertion fails, and then errorInfo is set.
    ASSERT_FALSE(outcome.errorInfo) << errorMessage(outcome).toStdString();
    EXPECT_EQ(refCast<String>(outcome.result)->value(), path);
    // Had the shell expanded $(touch pwned), the file would appear in its working folder, so both
    // the scratch folder and the test's own are checked.
    EXPECT_FALSE(QFile::exists(sandbox().scratch() + "/pwned"));
    EXPECT_FALSE(QFile::exists("pwned"));

    qsizetype position = 0;
    const QString literal = AppleScript::stringLiteral(path);
    EXPECT_EQ(AppleScript::readStringLiteral(literal, position), path);
    // The reader advances the position past the closing quote, so a caller can go on parsing from
    // there.
    EXPECT_EQ(position, literal.size());
}

TEST_F(AppleScriptTest, FailingCommandsGiveTheirStatusAndMessage)
{
    const auto outcome = AppleScript("do shell script \"echo broken >&2; exit 3\"").execute();
    ASSERT_TRUE(outcome.errorInfo);
    EXPECT_FALSE(outcome.result);
    // The exit status becomes the error number, and standard error, less its final newline, the
    // message.
    EXPECT_EQ(errorNumber(outcome), 3);
    EXPECT_EQ(errorMessage(outcome), "broken");
}

TEST_F(AppleScriptTest, AdministratorPrivilegesOnlyForRoot)
{
    // After C++ unescaping the prompt still holds \"X\", so the parser must step over escaped
    // quotes to reach the privileges clause.
    const AppleScript script("do shell script \"echo done\" with prompt \"Install \\\"X\\\"\" with administrator privileges");
    const auto outcome = script.execute();
    // No hook is set here, so the effective user alone decides, and the expected result depends on
    // who runs the test.
    if (::geteuid() == 0) {
        ASSERT_FALSE(outcome.errorInfo);
        EXPECT_EQ(refCast<String>(outcome.result)->value(), "done");
    } else {
        ASSERT_TRUE(outcome.errorInfo);
        EXPECT_EQ(errorNumber(outcome), AppleScript::kPrivilegeRefusedError);
    }
}

TEST_F(AppleScriptTest, OtherSourcesAreNotRunUnlessAHandlerKnowsThem)
{
    // The second source is an expression and the third lacks its closing quote. Both begin like a
    // shell command, yet must be refused whole rather than run in part.
    for (const char* source : {"tell application \"Finder\" to activate", "do shell script \"x\" & \"y\"",
                               "do shell script \"unterminated", "display dialog \"hi\""}) {
        SCOPED_TRACE(source);
        const auto outcome = AppleScript(source).execute();
        ASSERT_TRUE(outcome.errorInfo);
        EXPECT_NE(errorNumber(outcome), 0);
        EXPECT_EQ(errorMessage(outcome), "AppleScript is not available on this platform");
    }

    // A handler returns nullopt to decline a source. It is registered after the loop above, so
    // those refusals are seen without it.
    AppleScript::registerHandler([](const QString& source) -> std::optional<AppleScript::Outcome> {
        if (!source.contains("get name of every configuration"))
            return std::nullopt;
        return AppleScript::Outcome{Array::make({String::make("One"), String::make("Two")}), nullptr};
    });
    const auto handled = AppleScript("tell application \"X\"\n   get name of every configuration\nend tell").execute();
    ASSERT_FALSE(handled.errorInfo);
    EXPECT_EQ(refCast<Array>(handled.result)->count(), 2u);
}

// With an authorization hook (the GUI's), a privileged script asks it with the
// script's prompt: a refusal is error -128 and runs nothing, a grant runs the
// command as the user, with the toolbox first in PATH.
TEST_F(AppleScriptTest, AnAuthorizationHookDecidesPrivilegedCommands)
{
    QStringList prompts;
    bool grant = false;
    // The hook refers to both locals, which lets the test change the answer later by setting
    // grant.
    AppleScript::setAuthorizationHook([&](const QString& prompt) {
        prompts << prompt;
        return grant;
    });
    // Declared after the locals that the hook captures, so it is destroyed before them. It also
    // clears the hook when a failed ASSERT leaves the test early.
    struct Reset {
        ~Reset() { AppleScript::setAuthorizationHook(nullptr); }
    } reset;
    // The script touches this file before it calls the installer, so its presence tells whether
    // the command ran at all.
    const QString marker = sandbox().path("ran");
    sandbox().replaceTool("/usr/sbin/installer", "#!/bin/sh\necho \"stand-in $*\"\n");
    const AppleScript script = AppleScript::shellScriptWithAuthorization(
        "touch '" + marker + "'; installer -pkg x", QString());
    // An empty prompt leaves out the "with prompt" clause, and the hook then receives an empty
    // string.
    EXPECT_EQ(script.source(), "do shell script \"touch '" + marker + "'; installer -pkg x\" with administrator privileges");

    const auto refused = script.execute();
    ASSERT_TRUE(refused.errorInfo);
    EXPECT_EQ(errorNumber(refused), AppleScript::kUserCanceledError);
    EXPECT_EQ(errorMessage(refused), "User canceled.");
    EXPECT_FALSE(QFile::exists(marker));

    grant = true;
    const auto granted = AppleScript::shellScriptWithAuthorization("echo a", "Install \"X\"").execute();
    ASSERT_FALSE(granted.errorInfo);
    EXPECT_EQ(AppleScript::stringValue(granted.result.get()), "a");
    // The same script object asks again on its second run: the earlier refusal is not remembered,
    // nor is the grant given to the other script.
    const auto ran = script.execute();
    ASSERT_FALSE(ran.errorInfo);
    // installer is called by its bare name, so this output proves that the toolbox comes before
    // the system folders in PATH.
    EXPECT_EQ(AppleScript::stringValue(ran.result.get()), "stand-in -pkg x");
    EXPECT_TRUE(QFile::exists(marker));
    // One entry per privileged run: the refused one, "echo a" with its quotes unescaped again, and
    // the repeat.
    EXPECT_EQ(prompts, QStringList({"", "Install \"X\"", ""}));
    // A script without privileges asks nobody.
    EXPECT_EQ(AppleScript::stringValue(AppleScript("do shell script \"echo b\"").execute().result.get()), "b");
    EXPECT_EQ(prompts.size(), 3);
}

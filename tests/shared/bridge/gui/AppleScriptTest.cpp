#include "shared/bridge/gui/NSAppleScript.h"

#include "shared/bridge/Foundation.h"

#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Exception.h"

#include "tests/support/Program.h"

#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace Foundation {
namespace {

// The way the package tools quote a package path for the shell.
QString singleQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

TEST(NSAppleScript, GeneratedSourcesQuoteCommandAndPrompt)
{
    EXPECT_EQ(NSAppleScript::shellScript(R"(echo "a\b")")->source(), R"(do shell script "echo \"a\\b\"")");
    EXPECT_EQ(NSAppleScript::shellScriptWithAuthorization("ls", "   ")->source(),
              R"(do shell script "ls" with administrator privileges)");
    EXPECT_EQ(NSAppleScript::shellScriptWithAuthorization(R"(ls \"x\")", R"(Say "hi" \ )")->source(),
              R"(do shell script "ls \\\"x\\\"" with prompt "Say \"hi\" \\ " with administrator privileges)");
    EXPECT_EQ(NSAppleScript(QString::fromUtf8("say \"é\"")).source(), "say \"?\"");
}

TEST(NSAppleScript, APackagePathReachesTheShellAsOneUnchangedArgument)
{
    // The authorization is granted (the GUI asks the user), so the command
    // runs whoever runs the test.
    kx::ns::AppleScript::setAuthorizationHook([](const QString&) { return true; });
    struct Reset {
        ~Reset() { kx::ns::AppleScript::setAuthorizationHook(nullptr); }
    } reset;
    const QString path = QStringLiteral(R"(/tmp/My "Pkg" 'x' $(id) `id` \"q\".pkg)");
    QString output;
    EXPECT_TRUE(NSAppleScript::executeWithAuthorization(QStringLiteral("printf %s ") + singleQuoted(path), "Install", output))
        << output.toStdString();
    EXPECT_EQ(output, path);
}

TEST(NSAppleScript, WithNoWayToAskARefusalIsTheSecurityIntervention)
{
    // Root needs no authorization: the refusal is an ordinary user's.
    if (kxtest::ranAgainAsNobody())
        return;
    // The error number is read through the Foundation layer the program sets up at start.
    init();
    QString output;
    EXPECT_FALSE(NSAppleScript::executeWithAuthorization(QStringLiteral("printf ran"), "Install", output));
    EXPECT_EQ(output, "macOS Security intervention, denied privilege escalation: "
                      "Administrator privileges cannot be requested on this platform.");
}

TEST(NSAppleScript, ErrorInformationIsNeverSuccess)
{
    QString output;
    EXPECT_FALSE(NSAppleScript::executeWithAuthorization("exit 3", "", output));
    // Error information without a number, or with number 0.
    kx::ns::AppleScript::registerHandler([](const QString& source) -> std::optional<kx::ns::AppleScript::Outcome> {
        if (source == "tell application \"Canvas\" to no number")
            return kx::ns::AppleScript::Outcome{nullptr, kx::ns::Dictionary::make({{kx::ns::AppleScript::kErrorMessageKey,
                                                                                    kx::ns::String::make("odd")}})};
        return std::nullopt;
    });
    kx::ns::Ref<kx::ns::Dictionary> error;
    EXPECT_EQ(NSAppleScript("tell application \"Canvas\" to no number").execute(error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->containsKey(kx::ns::AppleScript::kErrorNumberKey));

    error = nullptr;
    EXPECT_EQ(NSAppleScript("tell application \"Finder\" to beep").execute(error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->objectForKey(kx::ns::AppleScript::kErrorMessageKey)->description(),
              "AppleScript is not available on this platform");
}

TEST(NSAppleScript, RefusesOtherThreads)
{
    NSAppleScript script("do shell script \"true\"");
    std::optional<kx::ns::Exception> raised;
    QThread* thread = QThread::create([&] {
        kx::ns::Ref<kx::ns::Dictionary> error;
        try {
            script.execute(error);
        } catch (const kx::ns::Exception& e) {
            raised = e;
        }
    });
    thread->start();
    thread->wait();
    delete thread;
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->name(), "NSAppleScript can not be called from a thread in macOS 10.15");
    EXPECT_EQ(raised->reason(), "Executing NSAppleScript on a thread in macOS 10.15, can lead to application crashes.");
}

TEST(NSAppleEventDescriptor, ListsCountFromOne)
{
    NSAppleEventDescriptor list(kx::ns::Array::make({kx::ns::String::make("a"), kx::ns::String::make("b")}).get(), true);
    EXPECT_EQ(list.descriptorType(), "list");
    EXPECT_EQ(list.numberOfItems(), 2);
    EXPECT_EQ(list.descriptorAtIndex(1)->stringValue(), "a");
    EXPECT_EQ(list.descriptorAtIndex(2)->descriptorType(), "utxt");
    const auto beyond = list.descriptorAtIndex(3);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->Handle(), nullptr);
    NSAppleEventDescriptor number(kx::ns::Number::withInt(42).get(), true);
    EXPECT_EQ(number.int32Value(), 42);
    EXPECT_EQ(number.descriptorType(), "long");
}

} // namespace
} // namespace Foundation

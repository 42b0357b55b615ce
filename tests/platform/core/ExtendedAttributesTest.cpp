#include "platform/core/ExtendedAttributes.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace kx::xattr {
namespace {

class ExtendedAttributes : public kxtest::SandboxTest {
protected:
    QString makeFile(const QString& name)
    {
        const QString path = sandbox().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(ExtendedAttributes, StoresMacNamesInTheUserNamespace)
{
    const QString file = makeFile("a.txt");
    const QByteArray value("\x00\x01quarantine\xff", 14);
    ASSERT_TRUE(set(file, "com.apple.quarantine", value));
    EXPECT_EQ(get(file, "com.apple.quarantine").value(), value);

    // Seen from outside under the Linux name, so other tools agree with us.
    const auto dump = kxtest::runProgram("getfattr", {"--absolute-names", "-n", "user.com.apple.quarantine",
                                                      "-e", "hex", file});
    EXPECT_TRUE(dump.outText().contains("user.com.apple.quarantine=0x0001"));

    EXPECT_EQ(list(file).value(), QStringList{"com.apple.quarantine"});
    ASSERT_TRUE(remove(file, "com.apple.quarantine"));
    EXPECT_EQ(get(file, "com.apple.quarantine").error().error, ENODATA);
    EXPECT_TRUE(list(file).value().isEmpty());
}

TEST_F(ExtendedAttributes, WriteModesRefuseAsTheSystemDoes)
{
    const QString file = makeFile("b.txt");
    struct Case {
        WriteMode mode;
        bool exists;
        int error;  // 0: accepted
    } cases[] = {
        {WriteMode::CreateOnly, false, 0},
        {WriteMode::CreateOnly, true, EEXIST},
        {WriteMode::ReplaceOnly, false, ENODATA},
        {WriteMode::ReplaceOnly, true, 0},
        {WriteMode::Any, true, 0},
        {WriteMode::Any, false, 0},
    };
    for (const Case& c : cases) {
        (void)remove(file, "com.example.probe");
        if (c.exists) {
            ASSERT_TRUE(set(file, "com.example.probe", "old"));
        }
        const auto result = set(file, "com.example.probe", "new", c.mode);
        EXPECT_EQ(result ? 0 : result.error().error, c.error) << int(c.mode) << " " << c.exists;
        EXPECT_EQ(get(file, "com.example.probe").value_or("absent"), c.error ? (c.exists ? "old" : "absent") : "new");
    }
}

TEST_F(ExtendedAttributes, LinksAreFollowedOnlyWhenAsked)
{
    const QString target = makeFile("target.txt");
    const QString link = sandbox().path("link");
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(set(link, "com.example.a", "through", WriteMode::Any, Links::Follow));
    EXPECT_EQ(get(target, "com.example.a").value(), "through");

    // Linux keeps no user attributes on the link itself.
    const auto onLink = set(link, "com.example.b", "link", WriteMode::Any, Links::NoFollow);
    ASSERT_FALSE(onLink);
    EXPECT_EQ(onLink.error().error, EPERM);
    EXPECT_FALSE(onLink.error().message.isEmpty());

    EXPECT_EQ(get(sandbox().path("missing"), "com.example.a").error().error, ENOENT);
}

} // namespace
} // namespace kx::xattr

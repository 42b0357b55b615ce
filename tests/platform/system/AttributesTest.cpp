#include "platform/system/Attributes.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

namespace kx::system::attributes {
namespace {

class Attributes : public kxtest::SandboxTest {
protected:
    QString file(const QString& relative)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // The attributes getfattr sees on an item, as "name=value" lines.
    static QString dump(const QString& path)
    {
        const auto result = kxtest::runProgram("getfattr", {"--absolute-names", "-h", "-d", "-m", "-", path});
        return result.outText();
    }
};

TEST_F(Attributes, WritesCreateThenReplaceAsTheSystemCallsDo)
{
    const QString path = file("Info.plist");
    EXPECT_EQ(size(path, "KX4Hash").error().error, ENODATA);

    ASSERT_TRUE(write(path, "KX4Hash", "abc"));                 // absent: created
    EXPECT_EQ(size(path, "KX4Hash").value(), 3);
    ASSERT_TRUE(write(path, "KX4Hash", "defgh"));               // present: replaced
    EXPECT_EQ(kx::xattr::get(path, "KX4Hash").value(), "defgh");
    EXPECT_TRUE(dump(path).contains("user.KX4Hash=\"defgh\"")) << dump(path).toStdString();

    // An empty block creates an attribute of zero bytes; a value written over it
    // then fails, because a zero-byte attribute reads as absent and create refuses.
    ASSERT_TRUE(write(path, "com.tarnwell.writableTest", QByteArray()));
    EXPECT_EQ(size(path, "com.tarnwell.writableTest").value(), 0);
    const auto refused = write(path, "com.tarnwell.writableTest", "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, EEXIST);

    // A value too large for the file system is measured, replaced and cleared
    // like any other.
    const QByteArray large(70000, 'L');
    ASSERT_TRUE(write(path, "com.apple.cs.CodeSignature", large));
    EXPECT_EQ(size(path, "com.apple.cs.CodeSignature").value(), 70000);
    ASSERT_TRUE(write(path, "com.apple.cs.CodeSignature", large + "M"));
    EXPECT_EQ(kx::xattr::get(path, "com.apple.cs.CodeSignature").value(), large + "M");
    ASSERT_TRUE(removeAll(path));
    EXPECT_TRUE(dump(path).isEmpty()) << dump(path).toStdString();
}

TEST_F(Attributes, LinksAreMeasuredThroughButNeverWritten)
{
    const QString target = file("target");
    const QString link = sandbox().path("link");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(kx::xattr::set(target, "com.apple.quarantine", "0081;"));
    EXPECT_EQ(size(link, "com.apple.quarantine").value(), 5);   // the target's, through the link

    // Linux keeps no user attributes on links: the write to the link itself fails.
    const auto onLink = write(link, "com.example.tag", "x");
    ASSERT_FALSE(onLink);
    EXPECT_EQ(onLink.error().error, EPERM);
    EXPECT_FALSE(kx::xattr::get(target, "com.example.tag"));
}

TEST_F(Attributes, RemoveAllBelowClearsATreeButNotWhatLinksPointAt)
{
    const QString outside = file("outside.txt");
    ASSERT_TRUE(kx::xattr::set(outside, "com.apple.quarantine", "q"));
    const QString bundle = sandbox().path("Sample.app");
    const QStringList items{file("Sample.app/Contents/Info.plist"), file("Sample.app/Contents/MacOS/Sample"),
                            bundle + "/Contents", bundle};
    for (const QString& item : items) {
        ASSERT_TRUE(kx::xattr::set(item, "com.apple.quarantine", "q"));
        ASSERT_TRUE(kx::xattr::set(item, "com.apple.FinderInfo", QByteArray(32, '\0')));
    }
    ASSERT_TRUE(QFile::link(outside, bundle + "/Contents/Resources-link"));

    ASSERT_TRUE(removeAllBelow(bundle));
    for (const QString& item : items)
        EXPECT_FALSE(dump(item).contains("user.")) << item.toStdString();
    EXPECT_TRUE(dump(outside).contains("user.com.apple.quarantine"));

    ASSERT_TRUE(removeAll(outside));
    EXPECT_FALSE(dump(outside).contains("user."));
    EXPECT_FALSE(removeAllBelow(sandbox().path("missing")));
}

} // namespace
} // namespace kx::system::attributes

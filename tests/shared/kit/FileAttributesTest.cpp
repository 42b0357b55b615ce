/*
 * Exercises extended attributes, Finder tags and type identifiers on real files in a sandbox.
 * Attribute writes go through a held folder descriptor plus a file name, while reads take a path;
 * an independent tool and a property list reader confirm what was stored. The fixture's file has a
 * name full of shell and option characters, so a careless hand-over of the name shows up as a
 * failure. Type lookups depend on a shared workspace held by AppKit, which must be set up first.
 */
#include "shared/kit/AppKit.h"
#include "shared/kit/FileAttributes.h"
#include "shared/kit/FinderTags.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/RuntimeException.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/UniformTypes.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

const QString kHostileAttributesName = QStringLiteral("-n \"tag\" $(rm x) `y`;\n\u00DCber\\file.txt");

class FileAttributes : public kxtest::SandboxTest {
protected:
    // The base fixture makes the sandbox that the path below comes from, so it runs first;
    // consoleInit provides the workspace the type lookups need.
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        file = sandbox().path(kHostileAttributesName);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("contents");
    }

    // The attribute's bytes as getfattr reads them (stored under "user.").
    QByteArray getfattr(const QString& name)
    {
        const auto result = kxtest::runProgram(QStringLiteral("getfattr"),
            {QStringLiteral("--only-values"), QStringLiteral("-n"), QStringLiteral("user.") + name, QStringLiteral("--"), file});
        EXPECT_TRUE(result.ok()) << result;
        return result.out;
    }

    // The write beneath the item's folder, held first as a caller holds it.
    static bool set(const QString& path, const QString& name, const kx::MemoryBlock& value)
    {
        // Opening the parent and naming the file apart from it ties the write to that folder,
        // whatever its path leads to later. False means either that the folder could not be held
        // or that the write failed.
        const auto folder = kx::system::HeldFolder::open(QFileInfo(path).absolutePath());
        return folder && xattrSetIn(folder->descriptor(), QFileInfo(path).fileName(), name, value);
    }

    QString file;
};

TEST_F(FileAttributes, SetCreatesThenReplacesAndGetfattrReadsIt)
{
    const QString name = QStringLiteral("com.tarnwell.remoteModDate");
    EXPECT_TRUE(xattrGet(file, name).isNull());
    // The length is given as 11 because the value contains a zero byte; taken as a C string it
    // would end after "first".
    ASSERT_TRUE(set(file, name, kx::MemoryBlock::fromBytes(QByteArray("first\0value", 11))));
    EXPECT_EQ(getfattr(name), QByteArray("first\0value", 11));
    ASSERT_TRUE(set(file, name, kx::MemoryBlock::fromBytes("2nd")));
    EXPECT_EQ(getfattr(name), "2nd");
    const kx::MemoryBlock back = xattrGet(file, name);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.toByteArray(), "2nd");

    // A null block is a caller's error and throws, unlike a missing file, which gives null on
    // reading and false on writing.
    EXPECT_THROW(set(file, name, kx::MemoryBlock(nullptr)), kx::NilObjectException);
    EXPECT_TRUE(xattrGet(sandbox().path("missing"), name).isNull());
    EXPECT_FALSE(set(sandbox().path("missing"), name, kx::MemoryBlock::fromBytes("x")));
}

TEST_F(FileAttributes, AnEmptyAttributeReadsAsNoneAndRefusesAWrite)
{
    const QString name = QStringLiteral("com.tarnwell.writableTest");
    ASSERT_TRUE(set(file, name, kx::MemoryBlock::fromBytes(QByteArray())));
    // The lower layer still tells an empty attribute from an absent one; xattrGet does not and
    // gives null for both.
    EXPECT_EQ(kx::xattr::get(file, name).value(), QByteArray());
    EXPECT_TRUE(xattrGet(file, name).isNull());
    // The create-only write meets the attribute that is there.
    EXPECT_FALSE(set(file, name, kx::MemoryBlock::fromBytes("x")));
}

TEST_F(FileAttributes, WritesGoToTheLinkItselfWhichLinuxRefuses)
{
    const QString link = sandbox().path("link to " + kHostileAttributesName);
    ASSERT_TRUE(QFile::link(file, link));
    const QString name = QStringLiteral("com.apple.quarantine");
    ASSERT_TRUE(set(file, name, kx::MemoryBlock::fromBytes("target")));
    // Reads follow the link; the write is aimed at the link, not the target.
    EXPECT_EQ(xattrGet(link, name).toByteArray(), "target");
    EXPECT_FALSE(set(link, name, kx::MemoryBlock::fromBytes("link")));
    EXPECT_EQ(xattrGet(file, name).toByteArray(), "target");
}

TEST_F(FileAttributes, TagsRoundTripAsABinaryPropertyList)
{
    // The old text must survive a success, so callers have to go by the return value and not by an
    // empty error.
    QString error = "kept";
    const QStringList tags = {QStringLiteral("Red"), QStringLiteral("Projekt \"Ü\" & <x>"), QStringLiteral("Red\n6")};
    ASSERT_TRUE(tagsSet(kx::FileItem(file), tags, error)) << error.toStdString();
    EXPECT_EQ(error, "kept");

    const QByteArray stored = getfattr(QString::fromLatin1(kUserTagsAttribute));
    EXPECT_TRUE(stored.startsWith("bplist00"));
    EXPECT_EQ(kxtest::plistlib::readBytes(stored), QJsonValue(QJsonArray::fromStringList(tags)));

    ASSERT_TRUE(tagsSet(kx::FileItem(file), {QStringLiteral("Blue")}, error));
    ASSERT_TRUE(tagsSet(kx::FileItem(file), {}, error));
    // An empty list removes the attribute instead of storing an empty array.
    EXPECT_FALSE(kx::xattr::get(file, QString::fromLatin1(kUserTagsAttribute)));
    // Removing tags that are not there is no failure.
    EXPECT_TRUE(tagsSet(kx::FileItem(file), {}, error));
}

TEST_F(FileAttributes, TagsOnAMissingFileFailWithAReason)
{
    QString error;
    EXPECT_FALSE(tagsSet(kx::FileItem(sandbox().path("gone.txt")), {QStringLiteral("Red")}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("gone.txt"))) << error.toStdString();
    EXPECT_THROW(tagsSet(kx::FileItem(), {}, error), kx::NilObjectException);
}

TEST_F(FileAttributes, WritesBeneathAHeldFolderStayThereWhenItsNameBecomesALink)
{
    const QString folder = sandbox().path("icons");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(victim));
    for (const QString& dir : {folder, victim}) {
        QFile out(dir + "/a.png");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    const auto held = kx::system::HeldFolder::open(folder);
    ASSERT_TRUE(held) << held.error().toStdString();
    // After the rename and the link, the old path leads to the victim while the descriptor still
    // refers to the moved folder.
    ASSERT_TRUE(QDir().rename(folder, sandbox().path("icons moved")));
    ASSERT_TRUE(QFile::link(victim, folder));

    const QString name = QStringLiteral("com.tarnwell.test");
    QString error;
    ASSERT_TRUE(xattrSetIn(held->descriptor(), "a.png", name, kx::MemoryBlock::fromBytes("held")));
    // The item passed here still names the old path, which now resolves to the victim's a.png; the
    // tags must land by way of the descriptor.
    ASSERT_TRUE(tagsSetIn(held->descriptor(), kx::FileItem(folder + "/a.png"), {QStringLiteral("Red")}, error))
        << error.toStdString();
    const QString moved = sandbox().path("icons moved/a.png");
    EXPECT_EQ(xattrGet(moved, name).toByteArray(), "held");
    EXPECT_TRUE(kx::xattr::get(moved, QString::fromLatin1(kUserTagsAttribute)));
    EXPECT_EQ(kx::xattr::list(victim + "/a.png").value(), QStringList());

    // A link at the name is refused, not followed to what it leads to.
    ASSERT_TRUE(QFile::link(victim + "/a.png", sandbox().path("icons moved/b.png")));
    EXPECT_FALSE(xattrSetIn(held->descriptor(), "b.png", name, kx::MemoryBlock::fromBytes("link")));
    EXPECT_FALSE(tagsSetIn(held->descriptor(), kx::FileItem(folder + "/b.png"), {QStringLiteral("Red")}, error));
    EXPECT_EQ(kx::xattr::list(victim + "/a.png").value(), QStringList());
}

TEST_F(FileAttributes, ConformanceByEqualityOrByTheTypeTree)
{
    const QString bundle = QStringLiteral("com.apple.application-bundle");
    // No entry equals the bundle type; it matches because com.apple.bundle is above it in the type
    // tree. One match in the list is enough.
    EXPECT_TRUE(UTTypeConformsTo(bundle, {QStringLiteral("public.image"), QStringLiteral("com.apple.bundle")}));
    EXPECT_TRUE(UTTypeConformsTo(bundle, {QStringLiteral("COM.Apple.Application-Bundle")}));
    EXPECT_FALSE(UTTypeConformsTo(bundle, {QStringLiteral("public.image")}));
    EXPECT_FALSE(UTTypeConformsTo(bundle, QStringList()));
}

TEST_F(FileAttributes, TypesOfItemsAndExtensions)
{
    EXPECT_EQ(UTI(kx::FileItem(file)), "public.plain-text");
    EXPECT_EQ(UTIDescription(kx::FileItem(file)), "Plain Text Document");
    EXPECT_EQ(UTI(kx::FileItem(sandbox().scratch())), "public.folder");
    // Nothing exists at this path, so the type comes from the extension, whose case does not
    // matter.
    EXPECT_EQ(UTI(kx::FileItem(sandbox().path("Tool.PKG"))), "com.apple.installer-package-archive");
    EXPECT_EQ(UTI(kx::FileItem(sandbox().path("noextension"))), kx::system::uti::identifierForExtension(QString()));
    // The last extension decides, not the first.
    EXPECT_EQ(UTIForExtension("Archive.tar.plist"), "com.apple.property-list");
    EXPECT_EQ(UTIForExtension("pkg"), "com.apple.installer-package-archive");
    // An unknown extension gets a dynamic identifier, and that has no description.
    EXPECT_TRUE(UTIForExtension("zzqx").startsWith("dyn."));
    EXPECT_EQ(UTIDescription(kx::FileItem(sandbox().path("a.zzqx"))), "");

    // The flag selects the three-letter form: jpg in place of jpeg.
    EXPECT_EQ(UTIPreferredExtension("public.jpeg", true), "jpg");
    EXPECT_EQ(UTIPreferredExtension("public.jpeg", false), "jpeg");
    EXPECT_EQ(UTIPreferredExtension("public.tiff", true), "tif");
    EXPECT_EQ(UTIPreferredExtension("public.folder", true), "");
}

TEST(UniformTypesBeforeStartUp, NeedTheSharedWorkspace)
{
    // A plain TEST, so the fixture's consoleInit does not run; the workspace is cleared outright,
    // and the lookup must throw instead of guessing a type.
    AppKit::setSharedWorkspace(nullptr);
    EXPECT_THROW(UTI(kx::FileItem(QStringLiteral("/"))), kx::NilObjectException);
}

} // namespace
} // namespace Tarnkit

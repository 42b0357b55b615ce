/*
 * Checks the type identifiers given to names and to items on disk. Tables cover the pure lookups:
 * which type conforms to which, and how extensions, identifiers and descriptions map to each
 * other. Extensions without a known type get a generated identifier from which the extension can
 * be recovered. The last test builds real files, folders, links and aliases in a sandbox and shows
 * that the kind of item is weighed along with its extension.
 */
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/system/UniformTypes.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kx::system::uti {
namespace {

TEST(UniformTypes, ConformanceTable)
{
    // A type can have several parents: an application bundle conforms to bundle, package and
    // executable alike. Bundle and package don't imply each other, as a framework is only the
    // former of the two and the Kestrix document only the latter. The false rows matter as much as
    // the true ones, since a check that accepted everything would pass the rest.
    struct Case {
        const char* type;
        const char* parent;
        bool conforms;
    } cases[] = {
        {"com.apple.application-bundle", "com.apple.bundle", true},
        {"com.apple.application-bundle", "com.apple.package", true},
        {"com.apple.application-bundle", "public.executable", true},
        {"com.apple.application-bundle", "public.image", false},
        {"COM.APPLE.APPLICATION-BUNDLE", "com.apple.Bundle", true},      // letter case never matters
        {"com.apple.framework", "com.apple.bundle", true},
        {"com.apple.framework", "com.apple.package", false},             // frameworks are bundles, not packages
        {"com.apple.plugin", "com.apple.bundle", true},
        {"com.apple.application-and-system-extension", "com.apple.bundle", true},
        {"com.apple.xpc-service", "com.apple.package", true},
        {"com.apple.kernel-extension", "com.apple.bundle", true},
        {"com.apple.help-book", "com.apple.bundle", true},
        {"com.tarnwell.kestrix4.document", "com.apple.package", true},
        {"com.tarnwell.kestrix4.document", "public.directory", true},
        {"com.tarnwell.kestrix4.document", "com.apple.bundle", false},
        {"com.apple.rtfd", "com.apple.package", true},
        {"public.folder", "public.directory", true},
        {"public.folder", "com.apple.package", false},
        {"public.volume", "public.folder", true},
        {"public.unix-executable", "public.executable", true},
        {"public.unix-executable", "public.data", true},
        {"com.apple.mach-o-dylib", "com.apple.mach-o-binary", true},
        {"com.apple.mach-o-dylib", "public.executable", true},
        {"public.symlink", "public.item", true},
        {"public.symlink", "public.data", false},
        {"com.apple.alias-file", "public.data", true},
        {"public.zip-archive", "com.pkware.zip-archive", true},
        {"public.zip-archive", "public.archive", true},
        {"com.apple.installer-package-archive", "public.archive", true},
        {"com.apple.disk-image-udif", "com.apple.disk-image", true},
        {"com.apple.property-list", "public.data", true},
        {"com.apple.xcode.entitlements-property-list", "com.apple.property-list", true},
        {"com.apple.icns", "public.image", true},
        {"public.png", "public.image", true},
        {"public.jpeg", "public.image", true},
        {"public.shell-script", "public.script", true},
        {"public.shell-script", "public.plain-text", true},
        {"com.apple.log", "public.plain-text", true},
        {"com.apple.provisionprofile", "public.data", true},
        {"com.apple.mobileprovision", "public.data", true},
        {"com.rado.database.sqlite", "public.data", true},
        {"public.image", "public.png", false},                            // conformance goes one way
        {"", "public.item", false},
        {"public.item", "", false},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the message names the
    // pair that failed.
    for (const Case& c : cases)
        EXPECT_EQ(conformsTo(c.type, c.parent), c.conforms) << c.type << " → " << c.parent;
}

TEST(UniformTypes, ExtensionsDescriptionsAndPreferredExtensions)
{
    // Each row is checked in two steps, from extension to identifier and from identifier to
    // description. The rows for "app" and "APP", like those for "pkg" and "PKG", show that letter
    // case in an extension makes no difference.
    struct Case {
        const char* extension;
        const char* identifier;
        const char* description;
    } cases[] = {
        {"app", "com.apple.application-bundle", "Application"},
        {"APP", "com.apple.application-bundle", "Application"},
        {"framework", "com.apple.framework", "Framework"},
        {"plugin", "com.apple.plugin", "Plug-in"},
        {"bundle", "com.apple.bundle", "Bundle"},
        {"appex", "com.apple.application-and-system-extension", "App Extension"},
        {"xpc", "com.apple.xpc-service", "XPC Service"},
        {"kext", "com.apple.kernel-extension", "Kernel Extension"},
        {"help", "com.apple.help-book", "Help Book"},
        {"kx4", "com.tarnwell.kestrix4.document", "Kestrix Document"},
        {"plist", "com.apple.property-list", "Property List"},
        {"zip", "public.zip-archive", "ZIP Archive"},
        {"pkg", "com.apple.installer-package-archive", "Installer package"},
        {"PKG", "com.apple.installer-package-archive", "Installer package"},
        {"dmg", "com.apple.disk-image-udif", "Disk Image"},
        {"icns", "com.apple.icns", "Apple Icon Image"},
        {"provisionprofile", "com.apple.provisionprofile", "Provisioning Profile"},
        {"sqlite", "com.rado.database.sqlite", "SQLite Database"},
        {"sh", "public.shell-script", "Shell Script"},
        {"log", "com.apple.log", "Log File"},
        {"jpg", "public.jpeg", "JPEG Image"},
        {"dylib", "com.apple.mach-o-dylib", "Dynamic Library"},
        {"dmgcanvas", "com.araelium.dmgcanvas.diskimagetemplate", "DMG Canvas Template"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identifierForExtension(c.extension), c.identifier) << c.extension;
        EXPECT_EQ(description(c.identifier), c.description) << c.identifier;
    }
    // These types are looked up by identifier alone, as no extension in the table above leads to
    // them.
    EXPECT_EQ(description("public.unix-executable"), "Unix Executable File");
    EXPECT_EQ(description("com.apple.alias-file"), "Alias");
    EXPECT_EQ(description("public.folder"), "Folder");
    EXPECT_EQ(description("org.example.unknown"), "");

    // The way back from a type need not give the extension it was found by: "jpg" leads to
    // public.jpeg, whose preferred extension is "jpeg".
    EXPECT_EQ(preferredExtension("public.jpeg"), "jpeg");
    EXPECT_EQ(preferredExtension("public.tiff"), "tiff");
    EXPECT_EQ(preferredExtension("com.apple.application-bundle"), "app");
    EXPECT_EQ(preferredExtension("public.unix-executable"), "");
    EXPECT_EQ(preferredExtension("org.example.unknown"), "");
}

TEST(UniformTypes, UnknownExtensionsGetDynamicIdentifiers)
{
    // The samples include mixed case and letters outside ASCII, which are the hard ones for an
    // identifier that has to stay the same when lowercased.
    for (const QString extension : {"lproj", "mxo", "xyz", "", "MyTool", "ünï"}) {
        const QString identifier = identifierForExtension(extension);
        EXPECT_TRUE(identifier.startsWith("dyn.")) << identifier.toStdString();
        EXPECT_TRUE(isDynamic(identifier));
        EXPECT_EQ(description(identifier), "");
        // The identifier itself must carry the extension, including its capitals: "MyTool" has to
        // come back as "MyTool" although the identifier holds no uppercase letter. Lowercasing the
        // extension before encoding it would break this.
        EXPECT_EQ(preferredExtension(identifier), extension);
        // An unknown extension still counts as plain data, so code that asks for public.data
        // accepts such files, but it is never taken for a package.
        EXPECT_TRUE(conformsTo(identifier, "public.data"));
        EXPECT_FALSE(conformsTo(identifier, "com.apple.package"));
        EXPECT_EQ(identifier, identifier.toLower());                  // stable under case-insensitive use
        EXPECT_EQ(identifierForExtension(extension), identifier);     // the same every time
    }
    // Two extensions that differ only in the last letter must not share an identifier, or the
    // extension could not be recovered from it.
    EXPECT_NE(identifierForExtension("abc"), identifierForExtension("abd"));
}

class TypeOfFile : public kxtest::SandboxTest {
protected:
    // Creates missing parent folders, so names such as "bin/tool" work. Without extra permissions
    // the file is not executable, which the cases for plain data and text rely on.
    QString file(const QString& name, const QByteArray& content = "x", QFile::Permissions extra = {})
    {
        const QString path = sandbox().path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The extra bits are added to the present ones, because setting them alone would take away
        // the owner's read and write access.
        if (extra)
            f.setPermissions(f.permissions() | extra);
        return path;
    }
    QString folder(const QString& name)
    {
        const QString path = sandbox().path(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
};

TEST_F(TypeOfFile, DecidesByWhatTheItemIs)
{
    kxtest::makeSampleApp(sandbox().path("Sample.app"));
    EXPECT_EQ(typeOfFile(sandbox().path("Sample.app")), "com.apple.application-bundle");
    // Being inside a bundle doesn't make a folder one; without an extension of its own it is an
    // ordinary folder.
    EXPECT_EQ(typeOfFile(sandbox().path("Sample.app/Contents")), "public.folder");
    EXPECT_EQ(typeOfFile(sandbox().path("Sample.app/Contents/Info.plist")), "com.apple.property-list");

    const QString executable = file("bin/tool", QByteArray("\xcf\xfa\xed\xfe", 4), QFile::ExeOwner);
    EXPECT_EQ(typeOfFile(executable), "public.unix-executable");
    // The execute permission outranks an extension that means nothing: "2" is unknown here, yet
    // the result is not a dynamic identifier. The content is just "x", so it isn't the leading
    // bytes that decide. Without the permission, data.qqq below does get the dynamic identifier of
    // its extension.
    EXPECT_EQ(typeOfFile(file("bin/tool.1.2", "x", QFile::ExeOwner)), "public.unix-executable");
    EXPECT_EQ(typeOfFile(file("plain")), "public.data");
    EXPECT_EQ(typeOfFile(file("notes.txt")), "public.plain-text");
    EXPECT_EQ(typeOfFile(file("Tool.PKG")), "com.apple.installer-package-archive");
    EXPECT_EQ(typeOfFile(file("data.qqq")), identifierForExtension("qqq"));
    EXPECT_TRUE(isDynamic(typeOfFile(file("fake.app"))));        // a file is never a bundle
    // For folders an extension counts only if it names a folder-like type. Framework and kx4 do,
    // while "lproj", which gets a dynamic identifier when looked up by itself, leaves the item a
    // plain folder.
    EXPECT_EQ(typeOfFile(folder("Lib.framework")), "com.apple.framework");
    EXPECT_EQ(typeOfFile(folder("Doc.kx4")), "com.tarnwell.kestrix4.document");
    EXPECT_EQ(typeOfFile(folder("en.lproj")), "public.folder");
    EXPECT_EQ(typeOfFile(folder("odd.txt")), "public.folder");    // a folder is never a text file

    // Both the link's name and its target say application, so this result shows that the link is
    // neither followed nor judged by its extension.
    const QString link = sandbox().path("link.app");
    ASSERT_TRUE(QFile::link(sandbox().path("Sample.app"), link));
    EXPECT_EQ(typeOfFile(link), "public.symlink");

    // The name has no extension, so nothing in it can give the alias away; without recognition of
    // the alias itself the file would come out like "plain" above.
    const QString alias = sandbox().path("Sample alias");
    ASSERT_TRUE(kxtest::writeAlias(alias, sandbox().path("Sample.app")));
    EXPECT_EQ(typeOfFile(alias), "com.apple.alias-file");
    EXPECT_EQ(description(typeOfFile(alias)), "Alias");

    // The root folder is a mount point on any system, so this needs no volume set up by the test.
    EXPECT_EQ(typeOfFile("/"), "public.volume");
    EXPECT_EQ(typeOfFile(sandbox().path("missing")), "");
}

} // namespace
} // namespace kx::system::uti

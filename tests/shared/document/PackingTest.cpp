// The packing section: defaults, formats per channel and archive names with
// their cleaning, case, ASCII folding and path safety.

#include "tests/shared/document/TokenDoubles.h"

#include "shared/document/kxdPacking.h"

#include "platform/core/RuntimeException.h"

namespace kxtest {
namespace {

// Checks which formats the packing section allows per channel and how it turns a name pattern into
// an archive file name. The name tests go through archiveName, which stores pattern, replacement
// and cleaning in the fixture document's section and then asks for the processed name. The
// cleaning number is a sum of bits, so a case such as 5 combines 4 and 1. An empty pattern falls
// back to the application's file name, and without an application to this sample text.
const QString kSample = QStringLiteral("Mój 大 \uF8FF Mac aplicación");

class PackingTest : public TokenTest {
protected:
    // Sets the pattern, replacement and cleaning on every call, so no value from an earlier case
    // carries over into the next.
    QString archiveName(const QString& pattern, const QString& replacement, quint64 cleaning,
                        const QString& architecture = {}, const QString& extension = QStringLiteral("zip"))
    {
        kxdPacking& packing = *document->packing();
        packing.setPackageName(pattern);
        packing.setNameCleaningReplacementChar(replacement);
        packing.setNameCleaning(cleaning);
        return packing.processedPackageName(extension, replacer.get(), architecture);
    }
};

TEST_F(PackingTest, NewSectionAndFormatsPerChannel)
{
    // This section belongs to no document. Its two stored defaults can be read, but packTheApp
    // needs the document and raises.
    kxdPacking fresh;
    ASSERT_EQ(fresh.count(), 2);
    EXPECT_EQ(fresh.packageName(), "$(bundleName) $(bundleVerString)");
    EXPECT_EQ(fresh.nameCleaningReplacementChar(), "_");
    EXPECT_THROW(fresh.packTheApp(), kx::NilObjectException);

    kxdPacking& packing = *document->packing();
    for (const quint64 channel : {1, 8, 2}) {
        document->setChannel(channel);
        // No format has been chosen yet, so only channel 2 packs; channels 1 and 8 need a format
        // first.
        EXPECT_EQ(packing.packTheApp(), channel == 2) << channel;
    }
    // The App Store gets an installer package and nothing else.
    packing.setMakeZipFile(true);
    // The channel is still 2 from the end of the loop, so the zip request has no visible effect.
    EXPECT_FALSE(packing.makeZipFile());
    EXPECT_TRUE(packing.makeAppleInstaller());
    EXPECT_FALSE(packing.makeDMGFile());

    document->setChannel(8);
    packing.setMakeDMGFile(true);
    // Choosing the disk image on channel 8 stores 4 in that channel's own formats.
    EXPECT_EQ(packing.internalAppStoreFormats(), 4);
    EXPECT_TRUE(packing.packTheApp());

    // The first argument is the format, the second the channel whose formats it replaces: 4 for
    // channel 1 shows in developerIDFormats, 2 for channel 8 in internalAppStoreFormats.
    packing.forcePackingFormatOnly(4, 1);
    EXPECT_EQ(packing.developerIDFormats(), 4);
    packing.forcePackingFormatOnly(2, 8);
    EXPECT_EQ(packing.internalAppStoreFormats(), 2);
    packing.forcePackingFormatOnly(1, 2);
    EXPECT_EQ(packing.internalAppStoreFormats(), 1);
    // Format 0 removes the whole formats entry instead of storing a zero.
    packing.forcePackingFormatOnly(0, 1);
    EXPECT_FALSE(packing.hasKey("formats"));

    // A pattern of blanks counts as none and removes the key, while the destination path below
    // keeps its leading space.
    packing.setPackageName("   ");
    EXPECT_FALSE(packing.hasKey("packageName"));
    packing.setDestinationPath(" /Volumes/Out");
    EXPECT_EQ(packing.destinationPath(), " /Volumes/Out");
}

TEST_F(PackingTest, ArchiveNameExamples)
{
    struct NameCase {
        QString pattern; // "" takes the application's file name; "<sample>" has no application
        QString replacement;
        quint64 cleaning;
        QString architecture;
        QString expected;
    };
    // With cleaning 1, "my app (2)" becomes "my_app_2_": the space and bracket together give one
    // underscore. Adding 4 raises the case, 16 capitalizes each word, 32 leaves the first word and
    // capitalizes the later ones, and 4 wins over 8 in 13. Adding 2 keeps non-ASCII letters. The
    // architecture is appended unless the name already ends with it in another case.
    const QList<NameCase> cases = {
        {"<sample>", "_", 3, "", "Mój_大_Mac_aplicación.zip"},
        {"<sample>", "_", 7, "", "MÓJ_大_MAC_APLICACIÓN.zip"},
        {"<sample>", "_", 1, "", "Moj_Mac_aplicacion.zip"},
        {"my app (2)", "_", 1, "", "my_app_2_.zip"},
        {"my app (2)", "_", 5, "", "MY_APP_2_.zip"},
        {"my app (2)", "_", 17, "", "My_App_2_.zip"},
        {"my app (2)", "_", 33, "", "my_App_2_.zip"},
        {"my app (2)", "_", 13, "", "MY_APP_2_.zip"},
        {"my app (2)", "-", 1, "", "my-app-2-.zip"},
        {"my app (2)", ".", 1, "", "my.app.2..zip"},
        {"my app (2)", "", 1, "", "myapp2.zip"},
        {"my app (2)", " _ ", 1, "", "my_app_2_.zip"},
        {"my app (2)", "_", 0, "", "my app (2).zip"},
        {"my app (2)", "_", 1, "arm64", "my_app_2_arm64.zip"},
        {"MYAPP_ARM64", "_", 1, "arm64", "MYAPP_ARM64.zip"},
        {"", "_", 1, "", "Name_app.zip"},
        {"", "_", 0, "", "Name.app.zip"},
        {"()", "", 1, "", ".zip"},
        {"()", "_", 1, "", "_.zip"},
        {"", "_", 33, "", "name_App.zip"},
        {"hello WORLD-foo 2nd", "_", 17, "", "Hello_World_Foo_2nd.zip"},
        {"Crème Brûlée Straße Øre 大", "_", 1, "", "Creme_Brulee_Strasse_Ore_.zip"},
        {"Crème Brûlée", "_", 3, "", "Crème_Brûlée.zip"},
        {"Ｆｕｌｌ ﬁle", "", 1, "", "Fullfile.zip"},
        // A decomposed accent (as file systems store names) stays one letter.
        {"Mo\u0301j", "_", 3, "", "Mój.zip"},
        {"𝐀𝐁 x", "-", 3, "", "𝐀𝐁-x.zip"},
        {"$(bundleName) $(bundleVerString)", "_", 1, "", "Notes_2_1.zip"},
        {"$(bundleName) $(bundleArch)", "_", 1, "x86_64", "Notes_x86_64.zip"},
    };
    for (const NameCase& c : cases) {
        if (c.pattern == "<sample>")
            document->sourceApp = nullptr;
        else
            document->sourceApp = application;
        // The empty-pattern cases read this file name: "Name.app" stays whole with cleaning 0 and
        // becomes "Name_app" with 1.
        application->source = kx::FileItem(sandbox().path("Apps/Name.app"));
        const QString pattern = c.pattern == "<sample>" ? QString() : c.pattern;
        EXPECT_EQ(archiveName(pattern, c.replacement, c.cleaning, c.architecture), c.expected)
            << c.pattern.toStdString() << " / " << c.replacement.toStdString() << " / " << c.cleaning;
    }
    document->sourceApp = nullptr;
    EXPECT_EQ(archiveName("", "_", 0), kSample + ".zip");
    // 9 is 8 + 1, lower case plus cleaning. The two characters without an ASCII form vanish, and
    // the blanks around them merge into one underscore.
    EXPECT_EQ(archiveName("", "_", 9, "", "dmg"), "moj_mac_aplicacion.dmg");
}

TEST_F(PackingTest, NamesFromTheApplicationStayOneComponent)
{
    struct HostileCase {
        QString applicationName;
        QString replacement;
        quint64 cleaning;
        QString architecture;
        QString expected;
    };
    // Slashes and NUL are replaced even with cleaning 0, and then by an underscore whatever the
    // replacement is. A slash given as the replacement also yields an underscore. The explicit
    // length 3 keeps fromUtf8 from stopping at the NUL.
    const QList<HostileCase> cases = {
        {"../../../etc/cron.d/x", "_", 0, "", ".._.._.._etc_cron.d_x.zip"},
        {"/Users/Shared/evil", "_", 0, "", "_Users_Shared_evil.zip"},
        {QString::fromUtf8("a\0b", 3), "-", 0, "", "a_b.zip"},
        {"a/b", "/", 1, "", "a_b.zip"},
        {"a/b", "-", 1, "", "a-b.zip"},
        {"Notes", "_", 0, "/../x", "Notes_.._x.zip"},
        {"..", "_", 0, "", "...zip"},
    };
    for (const HostileCase& c : cases) {
        application->appName = c.applicationName;
        const QString name = archiveName("$(bundleName)", c.replacement, c.cleaning, c.architecture);
        EXPECT_EQ(name, c.expected) << c.applicationName.toStdString();
        EXPECT_FALSE(name.contains('/'));
        EXPECT_FALSE(name.contains(QChar(u'\0')));
    }
    // Even an empty extension cannot make a dot name.
    application->appName = ".";
    EXPECT_EQ(archiveName("$(bundleName)", "_", 0, "", ""), "_");
}

TEST_F(PackingTest, MissingObjectsRaise)
{
    kxdPacking& packing = *document->packing();
    packing.setPackageName("$(bundleName)");
    // The pattern holds a token, and there is no replacer to fill it.
    EXPECT_THROW(packing.processedPackageName("zip", nullptr, {}), kx::NilObjectException);

    packing.setPackageName("");
    // An empty pattern needs the application's file name, so an application without a source
    // raises instead of giving an empty name.
    application->source = kx::FileItem();
    EXPECT_THROW(packing.processedPackageName("zip", replacer.get(), {}), kx::NilObjectException);

    kxdPacking orphan;
    orphan.setPackageName("");
    EXPECT_THROW(orphan.processedPackageName("zip", replacer.get(), {}), kx::NilObjectException);
    // A template needs no document of the section's own.
    orphan.setPackageName("fixed");
    EXPECT_EQ(orphan.processedPackageName("pkg", replacer.get(), {}), "fixed.pkg");
}

} // namespace
} // namespace kxtest

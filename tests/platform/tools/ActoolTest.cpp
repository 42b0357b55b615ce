// actool: the asset-catalogue compiler's one command line, its outputs and its
// refusals.
#include "tests/platform/tools/ToolTest.h"
#include "tests/support/Plistlib.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {

// Only the eight signature bytes are real PNG data; the text after them is no valid chunk. A
// successful compile of this shows that the picture itself need not decode.
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A") + "rest of a picture";

class Actool : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // The space in the folder name takes every path the tool is given through quoting and
        // splitting. The writeFile calls below repeat the name relative to the sandbox, so both
        // spellings must stay the same.
        output = sandbox().path("Out put");
        QDir().mkpath(output);
        catalogue = output + "/Icon.xcassets";
        writeFile("Out put/Icon.xcassets/Icon.appiconset/icon_16x16.png", kPng);
        // The added suffix makes this picture differ from the 1x one, so reading the wrong offset
        // or length from the archive shows up as a mismatch.
        writeFile("Out put/Icon.xcassets/Icon.appiconset/icon_16x16@2x.png", kPng + "2x");
        writeFile("Out put/Icon.xcassets/Icon.appiconset/Contents.json",
                  R"({"images":[{"filename":"icon_16x16.png","idiom":"mac","scale":"1x","size":"16x16"},)"
                  R"({"filename":"icon_16x16@2x.png","idiom":"mac","scale":"2x","size":"16x16"}],)"
                  R"("info":{"author":"Kestrix","version":1}})");
    }

    // The order matters to the callers: index 4 is the platform value, and mid(1) drops
    // "--compile". The default plist path is relative, and its "test" folder is not made by SetUp.
    QStringList arguments(const QString& name = "Icon", const QString& plist = "test/partial.plist") const
    {
        return {"--compile", output + "/", catalogue, "--platform", "macosx", "--minimum-deployment-target", "10.13",
                "--app-icon", name, "--output-partial-info-plist", plist};
    }

    kxtest::ProgramResult run(const QStringList& list)
    {
        kxtest::RunOptions options;
        // The relative plist path resolves against this folder, which is why the compile test
        // reads it back beneath output.
        options.workingDirectory = output;
        return tool("/usr/bin/actool", list, options);
    }

    QString output;
    QString catalogue;
};

TEST_F(Actool, CompilesTheAppIconSet)
{
    const auto result = run(arguments());
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_TRUE(result.outText().contains("com.apple.actool.compilation-results")) << result;

    const QByteArray car = readFile(output + "/Assets.car");
    ASSERT_TRUE(car.startsWith("KXCAR001"));
    // The archive starts with an 8-byte mark and a 4-byte big-endian length, then that many bytes
    // of JSON manifest from byte 12.
    const quint32 length = qFromBigEndian<quint32>(car.constData() + 8);
    const QJsonObject manifest = QJsonDocument::fromJson(car.mid(12, length)).object();
    EXPECT_EQ(manifest.value("appIcon").toString(), "Icon");
    EXPECT_EQ(manifest.value("minimumDeploymentTarget").toString(), "10.13");
    const QJsonArray images = manifest.value("images").toArray();
    ASSERT_EQ(images.size(), 2);
    const QJsonObject second = images[1].toObject();
    EXPECT_EQ(second.value("scale").toString(), "2x");
    // Offsets count from the end of the manifest: with a length of 200 and an offset of 25, the
    // picture starts at byte 237.
    EXPECT_EQ(car.mid(12 + length + second.value("offset").toInt(), second.value("length").toInt()), kPng + "2x");

    const QJsonObject plist = kxtest::plistlib::read(output + "/test/partial.plist").toObject();
    EXPECT_EQ(plist["CFBundleIconFile"].toString(), "Icon");
    EXPECT_EQ(plist["CFBundleIconName"].toString(), "Icon");
}

TEST_F(Actool, RefusesOtherCommandLines)
{
    QStringList wrongPlatform = arguments();
    wrongPlatform[4] = "iphoneos";
    QStringList extra = arguments();
    extra << "--notices";
    // Each of these exits with 2 and the usage text, while a well-formed command line with a bad
    // catalogue exits with 1.
    for (const QStringList& list : {QStringList(), QStringList({"--version"}), wrongPlatform, extra, arguments().mid(1)}) {
        const auto result = run(list);
        EXPECT_EQ(result.exitCode, 2) << list.join(' ').toStdString() << result;
        EXPECT_TRUE(result.errText().startsWith("Usage: actool")) << result;
    }
    EXPECT_FALSE(QFileInfo::exists(output + "/Assets.car"));
}

TEST_F(Actool, CatalogueProblemsFailWithoutOutput)
{
    struct Case {
        const char* name;
        QStringList list;
        QString message;
    } const cases[] = {
        {"no such set", arguments("Other"), "matching app icon set named \"Other\""},
        {"a path for a name", arguments("../Icon.xcassets/Icon"), "matching app icon set named"},
    };
    for (const Case& c : cases) {
        const auto result = run(c.list);
        EXPECT_EQ(result.exitCode, 1) << c.name << result;
        EXPECT_TRUE(result.errText().contains(c.message)) << c.name << result;
    }
    // Contents.json still lists the 2x picture after this.
    QFile::remove(output + "/Icon.xcassets/Icon.appiconset/icon_16x16@2x.png");
    const auto missing = run(arguments());
    EXPECT_EQ(missing.exitCode, 1) << missing;
    EXPECT_TRUE(missing.errText().contains("\"icon_16x16@2x.png\"")) << missing;

    writeFile("Out put/Icon.xcassets/Icon.appiconset/icon_16x16@2x.png", "GIF89a");
    const auto notPng = run(arguments());
    EXPECT_EQ(notPng.exitCode, 1) << notPng;
    EXPECT_TRUE(notPng.errText().contains("is not a PNG file")) << notPng;
    // Checked once at the end, this covers every failed run above.
    EXPECT_FALSE(QFileInfo::exists(output + "/Assets.car"));
}

} // namespace

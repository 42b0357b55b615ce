/*
 * Checks the icons given for files: a scaled thumbnail for a readable image, the workspace icon
 * for anything else, and a badged type icon for a missing file. The fixture sets up AppKit and the
 * platform hooks, then makes pictures and files in the sandbox. Expected icons mostly come from
 * the AppKit functions themselves, so separate checks for painted pixels, colours and differences
 * keep two equally blank or generic icons from passing. The last part covers document packages,
 * which must keep their type's icon whatever links they hold.
 */
#include "shared/kit/gui/FileIcon.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "shared/kit/AppKit.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/art/IcnsReader.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

// Whether anything at all is drawn: a fully clear icon would pass any
// comparison of two icons made the same way.
bool painted(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    // An image without pixels skips both loops and counts as not painted.
    return false;
}

class FileIcon : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        kx::system::installPlatformHooks();
    }

    // Saves an opaque picture; QImage::save picks the format from the suffix of the name, so
    // "tall.jpg" really is a JPEG.
    QString picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = sandbox().path(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = sandbox().path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(FileIcon, AnImageGivesAThumbnailThatFitsTheSizeAndIsNeverEnlarged)
{
    const QString wide = picture("-wide \"photo\"\n\u00E9.png", 300, 150);
    // The longer side is brought to 64 and the other follows: 150 * 64 / 300 = 32.
    EXPECT_EQ(IconAsNSImage(kx::FileItem(wide), 64).size(), QSize(64, 32));
    // The fraction of the size is dropped, not rounded: 64.9 still gives a width of 64, not 65.
    EXPECT_EQ(IconAsNSImage(kx::FileItem(wide), 64.9).size(), QSize(64, 32));
    const QString tall = picture("tall.jpg", 50, 400);
    // Here the height is the limit: 50 * 128 / 400 = 16.
    EXPECT_EQ(IconAsNSImage(kx::FileItem(tall), 128).size(), QSize(16, 128));
    const QString small = picture("small.png", 20, 10);
    EXPECT_EQ(IconAsNSImage(kx::FileItem(small), 128).size(), QSize(20, 10));
}

TEST_F(FileIcon, OtherItemsAndUnreadableImagesGetTheWorkspaceIcon)
{
    // Three ways to have no thumbnail: a type that is no image, an image suffix over bytes that do
    // not decode, and a folder.
    for (const QString& path : {write("notes.txt", "text"), write("broken.png", "not a picture"), sandbox().scratch()}) {
        const QImage icon = IconAsNSImage(kx::FileItem(path), 64);
        // The requested 64 bounds thumbnails only; a workspace icon comes back at kIconPixels.
        EXPECT_EQ(icon.size(), QSize(AppKit::kIconPixels, AppKit::kIconPixels)) << path.toStdString();
        EXPECT_EQ(icon, AppKit::iconImageForFile(path)) << path.toStdString();
        EXPECT_TRUE(painted(icon)) << path.toStdString();
    }
    // Without this, one generic icon returned for every path would satisfy the loop above.
    EXPECT_NE(AppKit::iconImageForFile(sandbox().scratch()), AppKit::iconImageForFile(write("notes.txt", "text")));
}

TEST_F(FileIcon, AMissingFileGetsItsTypesIconWithTheCautionBadge)
{
    // The file is never created, so the suffix in its name is all there is to choose an icon by.
    const QImage icon = IconAsNSImage(kx::FileItem(sandbox().path("report.pdf")), 64);
    const QImage plain = AppKit::iconImageForFileType("pdf");
    EXPECT_EQ(icon, AppKit::stampImage(plain, AppKit::classicIconImage("cbdg")));
    EXPECT_NE(icon, plain);
    EXPECT_TRUE(painted(plain));
    // The badge sits in the lower right quarter; the rest is the type's icon.
    EXPECT_EQ(icon.copy(0, 0, AppKit::kIconPixels / 2, AppKit::kIconPixels / 2),
              plain.convertToFormat(icon.format()).copy(0, 0, AppKit::kIconPixels / 2, AppKit::kIconPixels / 2));
}

TEST_F(FileIcon, ClassicCodesAreBareOrQuotedAtBothEnds)
{
    const QImage badge = AppKit::classicIconImage("cbdg");
    EXPECT_EQ(AppKit::classicIconImage("'cbdg'"), badge);
    EXPECT_EQ(AppKit::iconImageForFileType("'cbdg'"), badge);
    // A lone opening quote is not stripped, so this does not name the badge.
    EXPECT_NE(AppKit::classicIconImage("'cbdg"), badge);
    // The clear corner and painted lower right quarter are what let the missing file's icon be
    // compared with the plain one in its upper left quarter.
    EXPECT_EQ(badge.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(painted(badge.copy(AppKit::kIconPixels / 2, AppKit::kIconPixels / 2, AppKit::kIconPixels / 2,
                                   AppKit::kIconPixels / 2)));
}

TEST_F(FileIcon, AStampDrawsTheWholeBadgeOverTheBaseAtTheBasesSize)
{
    QImage base(8, 4, QImage::Format_ARGB32);
    base.fill(Qt::red);
    QImage badge(2, 2, QImage::Format_ARGB32);
    badge.fill(Qt::transparent);
    // Only one corner of the 2 by 2 badge has colour. Stretched over the 8 by 4 base it reaches
    // pixel (7, 3), while the clear corner leaves the red at (0, 0). Drawn unscaled at the origin,
    // the badge would leave (7, 3) red.
    badge.setPixelColor(1, 1, Qt::blue);
    const QImage stamped = AppKit::stampImage(base, badge);
    EXPECT_EQ(stamped.size(), base.size());
    EXPECT_EQ(stamped.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(stamped.pixelColor(7, 3), QColor(Qt::blue));
    // The stamp is a new image; the base passed in keeps its own pixels.
    EXPECT_EQ(base.pixelColor(7, 3), QColor(Qt::red));
}

// The colours of an image's middle third, each channel in steps of 16.
QSet<QRgb> middleColours(const QImage& image)
{
    QSet<QRgb> colours;
    // The width serves for both axes, so the image must be square; the caller asserts the size
    // first.
    const int third = image.width() / 3;
    for (int y = third; y < 2 * third; ++y)
        for (int x = third; x < 2 * third; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Masking with 0xF0 drops the low four bits, so 0x31 and 0x3F both count as 0x30 and
            // slight shading adds few extra colours.
            colours.insert(qRgba(c.red() & 0xF0, c.green() & 0xF0, c.blue() & 0xF0, c.alpha() & 0xF0));
        }
    return colours;
}

// The program's own documents show its document icon, whether asked by
// extension or for a document without an icon of its own: a page carrying
// the program's picture, not the plain page every unknown type gets.
TEST_F(FileIcon, TheProgramsDocumentsShowItsDocumentIconNotAPlainPage)
{
    // A made-up extension stands for the unknown type, whose plain page the document icon must
    // differ from.
    const QImage plain = AppKit::iconImageForFileType("zzqq");
    const QImage byType = AppKit::iconImageForFileType("kx4");
    ASSERT_EQ(byType.size(), QSize(AppKit::kIconPixels, AppKit::kIconPixels));
    EXPECT_NE(byType, plain);
    EXPECT_GE(middleColours(byType).size(), 8) << "the middle of the page is blank";
    EXPECT_EQ(AppKit::iconImageForFileType("KX4"), byType);
    // The document is a package, that is, a directory with a settings file inside, not a single
    // file.
    const QString document = sandbox().path("Mine.kx4");
    ASSERT_TRUE(QDir().mkpath(document));
    write("Mine.kx4/settings.plist", "<plist/>");
    EXPECT_EQ(AppKit::iconImageForFile(document), byType);
    EXPECT_EQ(AppKit::iconImageForPackage(document), byType);
    // A page: clear around it, its face light.
    EXPECT_EQ(byType.pixelColor(2, AppKit::kIconPixels / 2).alpha(), 0);
    EXPECT_GT(byType.pixelColor(AppKit::kIconPixels / 2, AppKit::kIconPixels / 8).lightness(), 200);
}

// Only a bundle has an Info.plist naming its icon: links planted in a
// document package, leading to another bundle's files, are not followed
// (the package keeps the document icon, and no icon file is read), while an
// application shows its own.
TEST_F(FileIcon, ADocumentPackageIsNeverProbedForABundlesIcon)
{
    // Records each path the icon reader is asked for, so the test can tell a file that was read
    // from one that was left alone.
    QStringList asked;
    kx::ui::registerIcnsReader([&asked](const QString& path) {
        asked << path;
        QImage face(AppKit::kIconPixels, AppKit::kIconPixels, QImage::Format_ARGB32);
        face.fill(Qt::red);
        return kx::ui::IconFilePicture{QSizeF(AppKit::kIconPixels, AppKit::kIconPixels), {face}};
    });
    // The reader is registered for the whole process and refers to the local list. This guard
    // removes it even when an ASSERT leaves the test early, and being declared after the list it
    // is destroyed before it.
    struct Unregister {
        ~Unregister() { kx::ui::registerIcnsReader({}); }
    } unregister;
    const QByteArray info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>CFBundleIconFile</key><string>Sample</string></dict></plist>\n";
    const QString elsewhere = sandbox().path("Elsewhere.app");
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/Contents/Resources"));
    write("Elsewhere.app/Contents/Info.plist", info);
    write("Elsewhere.app/Contents/Resources/Sample.icns", "icns");
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Plain.app/Contents")));
    // The real application comes first to show that the reader is called for a bundle; otherwise
    // an empty list in the cases below would prove nothing.
    const QImage own = AppKit::iconImageForFile(elsewhere);
    EXPECT_EQ(asked, QStringList{elsewhere + "/Contents/Resources/Sample.icns"});
    EXPECT_NE(own, AppKit::iconImageForFile(sandbox().path("Plain.app")));
    const QImage byType = AppKit::iconImageForFileType("kx4");

    struct Case {
        const char* name;
        QString target;
    };
    // Each case links a different step of the way to the icon: the whole Contents folder, the
    // Info.plist alone, or the Resources folder.
    for (const Case& c : {Case{"Contents", elsewhere + "/Contents"}, Case{"Info.plist", elsewhere + "/Contents/Info.plist"},
                          Case{"Resources", elsewhere + "/Contents/Resources"}}) {
        SCOPED_TRACE(c.name);
        const QString document = sandbox().path(QStringLiteral("Planted %1.kx4").arg(c.name));
        ASSERT_TRUE(QDir().mkpath(document));
        // With only Resources linked, the package needs a real Info.plist naming "Sample"; without
        // it nothing would point at the linked icon file.
        if (QString(c.name) == "Resources")
            write(QStringLiteral("Planted %1.kx4/Info.plist").arg(c.name), info);
        ASSERT_TRUE(QFile::link(c.target, document + "/" + c.name));
        // Drops the paths from earlier lookups, so that the check at the end of the round speaks
        // for this document alone.
        asked.clear();
        EXPECT_EQ(AppKit::iconImageForFile(document), byType);
        EXPECT_EQ(AppKit::iconImageForPackage(document), byType);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
    }
}

TEST_F(FileIcon, NoneItemsRaise)
{
    EXPECT_THROW(IconAsNSImage(kx::FileItem(), 64), kx::NilObjectException);
}

} // namespace
} // namespace Tarnkit

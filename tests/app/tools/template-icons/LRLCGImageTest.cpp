/*
 * Loads image files into a LRLCGImage and checks which image is picked, where layout places it,
 * what its record stores and what draw() paints. The fixture registers the services and the icns
 * reader that loading depends on and takes them away again after each test. Files are written to a
 * temporary folder first, then go through loadImage or a record, then layoutUpdated, and in the
 * last test on to draw(). Layout gives a bottom-up rectangle, so the expected positions depend on
 * the surface height passed in.
 */
#include "app/tools/template-icons/LRLCGImage.h"

#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/ui/art/Graphics.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program's start-up: image properties read as numbers, icns through the editor's reader.
class ImageFiles : public kxtest::GuiTest {
protected:
    // The base fixture comes first, and the services and reader are registered before a test loads
    // its first file.
    void SetUp() override
    {
        kxtest::GuiTest::SetUp();
        Foundation::init();
        AppKit::registerGuiServices();
        AppKit::init();
        IcnsImageReader::registerReader();
    }
    // Clears the process-wide registrations with an empty reader and a null service, so a later
    // test doesn't inherit them, and leaves the base fixture for last.
    void TearDown() override
    {
        kx::ui::registerIcnsReader({});
        AppKit::registerServices(nullptr);
        kxtest::GuiTest::TearDown();
    }
};

// Uses EXPECT_TRUE because a function that returns a value can't use ASSERT_TRUE; the path is
// returned even when saving failed.
QString writePng(const QTemporaryDir& dir, const QString& name, int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST_F(ImageFiles, fitsTheImageAndTurnsItBottomUp)
{
    QTemporaryDir dir;
    LRLCGImage layer;
    layer.loadImage(kx::FileItem(writePng(dir, "wide.png", 1024, 512, Qt::red)));
    ASSERT_TRUE(layer.image);
    // 1024x512 fits into the 100-px square as 100x50, centred 25 px from the top. Measured from
    // the bottom of a surface 200 high that is 200 - 25 - 50 = 125. With a height of 100 the
    // result would be 25 either way and the turn would go unnoticed.
    layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 100, 100), 200);
    EXPECT_EQ(layer.dRect, Foundation::NSMakeRect(0, 125, 100, 50));
}

TEST_F(ImageFiles, takesTheLargestImageOfAnIcnsFile)
{
    // png2icns stores its large elements as raw ARGB, which no icns reader
    // takes; the icon editor's own writer stores PNG elements as icon files do.
    QTemporaryDir dir;
    icnsObject icon;
    // The largest element stands second, so neither taking the first nor the last one would pass.
    const struct {
        const char* type;
        int size;
    } elements[] = {{"icp4", 16}, {"ic10", 1024}, {"icp5", 32}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    for (const auto& e : elements) {
        QImage picture(e.size, e.size, QImage::Format_ARGB32);
        picture.fill(e.size == 1024 ? QColor(Qt::blue) : QColor(Qt::green));   // tells which element was read
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(QString::fromLatin1(e.type));
        element->setImage(picture);
        icon.elements.append(element);
    }
    QString error;
    ASSERT_TRUE(icon.writeToICNSFile(kx::FileItem(dir.filePath("icon.icns")), error, QStringLiteral("test"))) << error.toStdString();
    // An independent tool confirms that the file really holds the 1024-px element; without this
    // check a writer problem would look like a wrong choice by the layer.
    const auto listed = kxtest::runProgram(QStringLiteral("icns2png"), {QStringLiteral("-l"), dir.filePath("icon.icns")});
    ASSERT_TRUE(listed.outText().contains(QStringLiteral("'ic10' 1024x1024"))) << listed.outText().toStdString();

    LRLCGImage layer;
    layer.loadImage(kx::FileItem(dir.filePath("icon.icns")));
    ASSERT_TRUE(layer.image);
    EXPECT_EQ(layer.image->width(), 1024u);
    EXPECT_EQ(layer.image->height(), 1024u);
    const auto* image = static_cast<const CoreGraphics::Image*>(layer.image->ptrValue());
    // The size alone could also come from a smaller image scaled up; blue was given to the 1024-px
    // element and no other.
    EXPECT_EQ(image->image().pixelColor(500, 500), QColor(Qt::blue));
}

// The second page, 200x64, is wider than the first, 64x64, but not taller. A later image has to be
// larger in both dimensions to replace the one held, so a choice by width or by area would fail
// here.
TEST_F(ImageFiles, keepsTheFirstImageWhenLaterOnesGrowInOneDimensionOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.tiff");
    const auto made = kxtest::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\nfrom PIL import Image\n"
                        "a=Image.new('RGBA',(64,64),(255,0,0,255)); b=Image.new('RGBA',(200,64),(0,255,0,255))\n"
                        "a.save(sys.argv[1], save_all=True, append_images=[b])"),
         path});
    // Writing the pages needs Python with Pillow; a failure there stops the test with the script's
    // error text.
    ASSERT_TRUE(made.ok()) << made.errText().toStdString();
    LRLCGImage layer;
    layer.loadImage(kx::FileItem(path));
    ASSERT_TRUE(layer.image);
    EXPECT_EQ(layer.image->width(), 64u);
}

TEST_F(ImageFiles, aFileWithoutAnImageLeavesNoneAndKeepsThePath)
{
    QTemporaryDir dir;
    LRLCGImage layer;
    // A good image is loaded first, so the failed load below has to clear something and not merely
    // leave an empty layer empty.
    layer.loadImage(kx::FileItem(writePng(dir, "first.png", 10, 10, Qt::red)));
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    layer.loadImage(kx::FileItem(text.fileName()));
    EXPECT_FALSE(layer.image);
    // Without an image, layout must return without touching the rectangle; there is no size to
    // fit.
    const auto before = layer.dRect;
    layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 100, 100), 100);
    EXPECT_EQ(layer.dRect, before);
    EXPECT_EQ(layer.JSONItem().value(QStringLiteral("filePath")).toString(), text.fileName());
}

TEST_F(ImageFiles, recordRoundTripsAndAMissingFileKeepsItsPathWithoutAnImage)
{
    QTemporaryDir dir;
    LRLCGImage layer;
    layer.identifier = QStringLiteral("mainImage");
    layer.loadImage(kx::FileItem(writePng(dir, "a.png", 20, 10, Qt::red)));
    auto record = layer.JSONItem();
    EXPECT_EQ(record.keys(), (QStringList{"centerX", "centerY", "scale", "displayName", "identifier", "blending",
                                          "_class", "filePath"}));
    EXPECT_EQ(record.value(QStringLiteral("_class")).toString(), QStringLiteral("LRLCGImage"));
    LRLCGImage back;
    // The record carries the path and not the pixels, so setting it reads the file again.
    back.setJSONItem(record);
    ASSERT_TRUE(back.image);
    EXPECT_EQ(back.image->width(), 20u);
    back.layoutUpdated(Foundation::NSMakeRect(0, 0, 100, 100), 100);
    EXPECT_EQ(back.dRect, Foundation::NSMakeRect(0, 25, 100, 50));

    // A vanished file raises no error here: the image is empty, yet the path survives into the
    // next record, so saving again doesn't lose the reference.
    record.setValue(QStringLiteral("filePath"), dir.filePath("gone.png"));
    LRLCGImage missing;
    missing.setJSONItem(record);
    EXPECT_FALSE(missing.image);
    EXPECT_EQ(missing.JSONItem().value(QStringLiteral("filePath")).toString(), dir.filePath("gone.png"));

    LRLCGImage empty;
    EXPECT_FALSE(empty.JSONItem().hasKey(QStringLiteral("filePath")));
}

TEST_F(ImageFiles, paintsIntoItsRectangleAndClosesAnOpenTransparencyLayer)
{
    QTemporaryDir dir;
    LRLCGImage layer;
    layer.blending = 5;   // plays no part for this class
    layer.loadImage(kx::FileItem(writePng(dir, "red.png", 10, 10, Qt::red)));
    // The 10x10 image would fill the 100-px square; half of that is 50x50. Its centre at a quarter
    // of each side is (25, 25), so it covers 0 to 49 both ways.
    layer.scale = 0.5;
    layer.centerX = 0.25;
    layer.centerY = 0.25;   // top left quarter of the surface
    QImage surface(100, 100, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    {
        kx::ui::Graphics graphics(&surface);
        layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 100, 100), graphics.Height());
        // Stands in for a layer drawn earlier: the transparency layer is begun by hand and the
        // flag set to match. draw() must end it and clear the flag.
        CoreGraphics::CGContextBeginTransparencyLayerWithRect(graphics.Handle(), Foundation::NSMakeRect(0, 0, 100, 100));
        LROptions options;
        options.hasTransparencyLayer = true;
        layer.draw(graphics.Handle(), options);
        EXPECT_FALSE(options.hasTransparencyLayer);
    }
    EXPECT_EQ(surface.pixelColor(10, 10), QColor(Qt::red));
    // The last pixel inside the 50-px square.
    EXPECT_EQ(surface.pixelColor(49, 49), QColor(Qt::red));
    EXPECT_EQ(surface.pixelColor(60, 60).alpha(), 0);
    // Would be red if the rectangle weren't turned bottom-up and the image landed in the lower
    // left quarter.
    EXPECT_EQ(surface.pixelColor(10, 80).alpha(), 0);
}

} // namespace
